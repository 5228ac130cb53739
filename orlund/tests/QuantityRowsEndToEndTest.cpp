// The IFC2x3 export leaves the base-quantity rows of an element unwritten, and does not measure
// for them, only where nothing can observe them: the example exported with that allowed and with
// it forced off gives the same file and the same messages, in the same order, for settings that
// read the rows in every way a reader can and for settings that do not; where nothing reads them
// the host measures no body for quantities.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/geom/quantities.h>
#include <hsa/port/text.h>
#include <velmora/testing/ExportFixture.h>

#include "PluginFixture.h"
#include "engine/BaseQuantityReaders.h"

namespace {

namespace fs = std::filesystem;
using otest::PluginFixture;

// Replaces the first `from` of a settings file; false when it has none.
bool Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = otest::ReadFile(file);
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  std::ofstream(file.string(), std::ios::binary) << text.replace(at, from.size(), to);
  return true;
}

// The script reads `expression` into a property "Read" of every object.
std::function<bool(const fs::path&)> ScriptReads(const std::string& expression) {
  return [expression](const fs::path& settings) {
    return Replace(settings / "IFC_MappingScript.set", "PROCEDURE ExportEntity\n",
                   "PROCEDURE ExportEntity\n  $p = \"?&Length\";\n"
                   "  IF (IsKindOf($ifcClass, \"IfcObjectDefinition\"))\n    PROPERTY_SET Example_Read\n"
                   "      Read = " +
                       expression + ";\n    END_PROPERTY_SET\n  END_IF\n");
  };
}

// The mapping tables give walls a set "Example_Read" with these lines.
std::function<bool(const fs::path&)> TablesRead(const std::string& set) {
  return [set](const fs::path& settings) {
    return Replace(settings / "IFC_Mapping.set", "TYPE Wall\n", "TYPE Wall\n  " + set + "\n  END_PROPERTY_SET\n");
  };
}

std::function<bool(const fs::path&)> FileAppends(const char* file, const std::string& text) {
  return [file, text](const fs::path& settings) {
    std::ofstream(settings / file, std::ios::binary | std::ios::app) << text;
    return true;
  };
}

class QuantityRows : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    // The example's paths are relative to the source folder.
    m_cwd = fs::current_path();
    fs::current_path(HSA_SOURCE_DIR);
  }
  void TearDown() override {
    BaseQuantityReaders::AllowSkip(true);
    if (!m_cwd.empty()) fs::current_path(m_cwd);
    PluginFixture::TearDown();
  }

  struct Run {
    std::string file, log;
    std::vector<std::string> messages;
    size_t measures = 0;  // bodies the host measured for quantities
  };
  // The example exported with the settings folder; times masked. `whole` false: the run writes its
  // file but fails, as one whose settings ask what it cannot do does.
  Run Export(const fs::path& settings, bool skipAllowed, bool whole = true) {
    BaseQuantityReaders::AllowSkip(skipAllowed);
    Run run;
    hsa::Session::Get().Reset();
    std::string error;
    EXPECT_TRUE(hsa::Session::Get().LoadDesign("examples/house.plx", &error)) << error;
    DefineFolders();
    Define(L"IFCDIR_SETTING", pw::FromUtf8(settings.string() + "/"));
    if (!Start()) return run;
    const std::string out = Path("out/house.ifc");
    const size_t measures = hsa::geom::TallyraBodyMeasures();
    EXPECT_EQ(Keyin(L"ifc export " + pw::FromUtf8(out) + L" M:IFC2x3_CV"), whole);
    run.measures = hsa::geom::TallyraBodyMeasures() - measures;
    BaseQuantityReaders::AllowSkip(true);
    const std::regex header("FILE_NAME[^;]*;"), history(R"(IFCOWNERHISTORY\(([^,]*,){7}[^)]*\))");
    const std::regex stamp(R"((^|\n)\d+\t)"), date(R"(\w{3} \w{3} +\d+ \d\d:\d\d:\d\d \d{4})");
    run.file = std::regex_replace(std::regex_replace(otest::ReadFile(out), header, "FILE_NAME"), history, "OH");
    run.log = std::regex_replace(std::regex_replace(otest::ReadFile(out + ".log"), stamp, "$1T\t"), date, "DATE");
    run.messages = Messages();
    return run;
  }

 private:
  fs::path m_cwd;
};

TEST_F(QuantityRows, SameFileAndMessagesWithTheRowsLeftOutWhereNothingReadsThem) {
  const struct {
    const char* what;
    std::function<bool(const fs::path&)> change;
    const char* seen;      // in the file where the reader found quantity rows ("": not checked)
    bool skipped = false;  // no body measured for quantities
    bool whole = true;     // false: the run fails (an override it cannot apply, error 157)
  } cases[] = {
      {"the example's settings", [](const fs::path&) { return true; }, "", true},
      {"plain walls of parts",
       [](const fs::path& s) {
         fs::remove_all(s);
         return otest::CopyExampleSettingsWithPlainWalls(s).empty();
       },
       "", true},
      {"a script path of the wall's data", ScriptReads("DG(\"?WallData/@FireRating\")"), "", true},
      {"a script quantity in any set", ScriptReads("DG(\"?&Length\")"), "IFCPROPERTYSINGLEVALUE('Read'"},
      {"a script path in a variable", ScriptReads("DG($p)"), "IFCPROPERTYSINGLEVALUE('Read'"},
      {"a script test of an empty item", ScriptReads("HasDGitem(\"&\")"), ""},
      {"a table path of a bare name", TablesRead("PROPERTY_SET Example_Read\n    Read = ?Length"),
       "IFCPROPERTYSINGLEVALUE('Read'"},
      {"a table expression", TablesRead("PROPERTY_SET Example_Read\n    Read = EVALUATE DG(\"?&GrossVolume\")"),
       "IFCPROPERTYSINGLEVALUE('Read'"},
      {"a table condition", TablesRead("PROPERTY_SET Example_Read IF HasDG(\"&NetSideArea\")\n    Read = EVALUATE 1"),
       "IFCPROPERTYSINGLEVALUE('Read'"},
      {"an override from a quantity",
       FileAppends("IFC_ExportOverrides.set", "*IfcOpeningElement, Description, .Width\n"), "", false, false},
      {"a system path of a quantity",
       [](const fs::path& s) {
         return Replace(s / "IFC_CV20Filter.set", "SYSTEMS \"MEP_System/@Name\"", "SYSTEMS \"&Length\"");
       },
       "IFCSYSTEM("},
      {"a filter that writes quantity sets",
       [](const fs::path& s) {
         fs::copy_file(s / "IFC_CV20-QTOFilter.set", s / "IFC_CV20Filter.set", fs::copy_options::overwrite_existing);
         return true;
       },
       "IFCELEMENTQUANTITY("},
  };
  // The process's first export shows what it shows once (the preferences file made, the part
  // mapping read): not a case of its own.
  Export(fs::path(HSA_SOURCE_DIR) / "examples" / "settings", true);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path settings = Scratch() / ("settings-" + std::to_string(n++));
    fs::copy(fs::path(HSA_SOURCE_DIR) / "examples" / "settings", settings, fs::copy_options::recursive);
    ASSERT_TRUE(c.change(settings));
    const Run allowed = Export(settings, true, c.whole);
    const Run measured = Export(settings, false, c.whole);
    ASSERT_FALSE(measured.file.empty());
    EXPECT_NE(measured.log.find(settings.string()), std::string::npos) << "the settings of the case are read";
    EXPECT_TRUE(allowed.file == measured.file);
    EXPECT_EQ(allowed.log, measured.log);
    EXPECT_EQ(allowed.messages, measured.messages);
    EXPECT_GT(measured.measures, 0u);
    if (c.skipped) {
      EXPECT_EQ(allowed.measures, 0u);
    }
    if (*c.seen) {
      EXPECT_NE(measured.file.find(c.seen), std::string::npos);
    }
  }
}

}  // namespace
