// The import flow: the entry by extension, the opening with its load modes and schema check, the
// refusal of IFC4 and of files the engine cannot read, the scales, the completion bar, the debug
// warnings, the by-part switches around a run, the import context and the object log.
#include <filesystem>
#include <string>
#include <vector>

#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <orlund/ImportFlow.h>
#include <orlund/Plugin.h>
#include <orlund/Preferences.h>
#include <orlund/Records.h>
#include <tarquen/TarquenApi.h>

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;
namespace fs = std::filesystem;

using otest::ProjectOnlyIfc;

// Builds the path of a sample file by joining HSA_SAMPLES_DIR and `name` with a slash; nothing
// checks that the file is there, which REQUIRE_SAMPLE does.
std::string Sample(const std::string& name) { return std::string(HSA_SAMPLES_DIR) + "/" + name; }

// Skips the test when the schemas are missing or when the named sample is not in HSA_SAMPLES_DIR.
// GTEST_SKIP returns from the enclosing function, so the macro belongs in a test body, and the
// do/while(0) lets it stand as one statement after an if.
#define REQUIRE_SAMPLE(name)                                                                        \
  do {                                                                                              \
    HSA_REQUIRE_SCHEMAS();                                                                          \
    if (!fs::exists(Sample(name))) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR; \
  } while (0)

// Every test starts from a normally started plugin with the floor master defined, the load-file
// mode reset and both debug globals at zero; TearDown restores the mode and the globals, so a
// value set by one test never reaches the next.
class ImportFlow : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    // When the base setup has already failed fatally, nothing more is started on the broken
    // fixture.
    if (HasFatalFailure()) return;
    StartNormally();
    // The engine's model reads the spatial assignment beside the floor master.
    Define(L"KQ_FLOORMASTER_PLX", W("house.plx"));
    // Reset here and again in TearDown; the debug globals are zeroed in both places for the same
    // reason.
    VNIfcImporter_resetLoadFileMode();
    g_debugOnlyEntityId = 0;
    g_debugEntityIdAsPart = 0;
  }
  void TearDown() override {
    VNIfcImporter_resetLoadFileMode();
    g_debugOnlyEntityId = 0;
    g_debugEntityIdAsPart = 0;
    PluginFixture::TearDown();
  }
  // Writes the content in binary, so the bytes land unchanged, and returns the name in the form
  // the key-in takes. The stream is a temporary that closes at the end of the statement, before
  // any import reads the file.
  std::wstring Write(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary) << content;
    return W(name);
  }
  // The key-in's answer (false when the run told of an error).
  bool Import(const std::wstring& path) { return Keyin(L"ifc import \"" + path + L"\""); }
  // Completion-bar entries in the order they were recorded; tests check the first for "open" and
  // the last for "close".
  static std::vector<hsa::JournalEntry> Bar() { return hsa::TheJournal().OfKind("completionBar"); }
  // An empty string when there are no messages, so a comparison fails instead of calling back() on
  // an empty vector.
  static std::string LastMessage() {
    const std::vector<std::string> all = Messages();
    return all.empty() ? std::string() : all.back();
  }
  // Files the header scan left in the private temporary folder of this test.
  std::vector<std::string> TemporaryCopies() const {
    // Collects every file whose name starts with VNDecode anywhere under Scratch()/tmp. The folder
    // must exist, because the recursive iterator throws when it does not.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(Scratch() / "tmp"))
      if (entry.path().filename().string().rfind("VNDecode", 0) == 0) left.push_back(entry.path().string());
    return left;
  }
};

// Each case sets or removes IFC_IMP_LoadFileMode and opens one sample in a fresh context.
// Undefined, 0 and 1 open the IFC2x3 sample after a header scan that reports IFC2x3. Modes 0 and 1
// refuse the IFC4 sample with one box. Mode 2 opens it as IFC2x3 without a scan, so no message 42
// appears.
TEST_F(ImportFlow, LoadModesOpenTheFileDirectlyThroughACopyOrWithoutTheSchemaCheck) {
  REQUIRE_SAMPLE("AC20-FZK-Haus.ifc");
  struct Case {
    const wchar_t* mode;  // null: undefined
    const char* sample;
    int opened;
    const char* readAs;  // message 42's argument, null when no header scan runs
  };
  const Case cases[] = {
      {nullptr, "4walls1floorSite.ifc", kVNIfcOpenedAsIfc2x3, "IFC2x3"},
      {L"0", "4walls1floorSite.ifc", kVNIfcOpenedAsIfc2x3, "IFC2x3"},
      {L"1", "4walls1floorSite.ifc", kVNIfcOpenedAsIfc2x3, "IFC2x3"},
      {L"0", "AC20-FZK-Haus.ifc", kVNIfcOpenRefused, "IFC4x"},
      {L"1", "AC20-FZK-Haus.ifc", kVNIfcOpenRefused, "IFC4x"},
      {L"2", "AC20-FZK-Haus.ifc", kVNIfcOpenedAsIfc2x3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " mode " + (c.mode ? pw::ToUtf8(c.mode) : "undefined"));
    if (c.mode)
      Define(L"IFC_IMP_LoadFileMode", c.mode);
    else
      Undefine(L"IFC_IMP_LoadFileMode");
    // Reset after the variable changes and the journal cleared, so each case is judged only on its
    // own open.
    VNIfcImporter_resetLoadFileMode();
    hsa::TheJournal().Clear();
    VNIfcImportContext* context = VNIfcImporter_createContext();
    ASSERT_NE(context, nullptr);
    const std::wstring path = pw::FromUtf8(Sample(c.sample));
    EXPECT_EQ(VNIfcImporter_openFile(&context->settings, path.c_str()), c.opened);
    EXPECT_EQ(VNIfcImporter_freeContext(&context), 0);
    const std::vector<std::string> expected =
        c.readAs ? std::vector<std::string>{Text(42, std::wstring(pw::FromUtf8(c.readAs)))}
                 : std::vector<std::string>{};
    EXPECT_EQ(Messages(12), expected);
    // A refusal shows exactly one message box and a successful open shows none.
    EXPECT_EQ(Boxes().size(), c.opened == kVNIfcOpenRefused ? 1u : 0u);
    // The re-encoded copy of mode 1 is deleted after the open.
    EXPECT_TRUE(TemporaryCopies().empty());
  }
}

// The refusal through the key-in: the run fails, one OK box with icon 4 shows message 92 for the
// path, messages 36 and then 28 are errors, and message 49 is the only message of priority 11. No
// completion bar opens and no element is added.
TEST_F(ImportFlow, AnIfc4FileIsRefusedWithAMessageBoxAndNothingIsImported) {
  REQUIRE_SAMPLE("AC20-FZK-Haus.ifc");
  // Counted before the run, so equality at the end shows the refused file added nothing.
  const int before = hsaVNModelRef_getElementCount(hsaModelRef_getActive());
  const std::wstring path = pw::FromUtf8(Sample("AC20-FZK-Haus.ifc"));
  EXPECT_FALSE(Import(path));  // the refusal is an error of the run
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Number("boxId"), HSA_MSGBOX_OK);
  EXPECT_EQ(boxes[0].Number("icon"), 4);
  EXPECT_EQ(boxes[0].Get("text"), Text(92, path));
  // The run imported nothing of what was asked: it ends as failed, as an error.
  EXPECT_EQ(Messages(10), (std::vector<std::string>{Text(36), Text(28)}));
  EXPECT_EQ(Messages(11), std::vector<std::string>{Text(49, path)});
  EXPECT_EQ(LastMessage(), Text(28));
  EXPECT_TRUE(Bar().empty());
  EXPECT_EQ(hsaVNModelRef_getElementCount(hsaModelRef_getActive()), before);
}

// Three unreadable files: half of a readable sample, plain text, and an empty .stp. Each run fails
// with message 49 for its path among the errors and ends with message 28, and the bar never opens.
TEST_F(ImportFlow, AFileTheEngineCannotReadEndsTheRunWithMessage49AndNoProductLoop) {
  REQUIRE_SAMPLE("4walls1floorSite.ifc");
  // The first case is cut from a readable file, so it differs from a good file only by what is
  // missing.
  const std::string whole = otest::ReadFile(Sample("4walls1floorSite.ifc"));
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"truncated.ifc", whole.substr(0, whole.size() / 2)},
      {"notstep.ifc", "this is no STEP file\n"},
      {"empty.stp", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hsa::TheJournal().Clear();
    const std::wstring path = Write(c.name, c.content);
    EXPECT_FALSE(Import(path));
    const std::vector<std::string> errors = Messages(10);
    EXPECT_NE(std::find(errors.begin(), errors.end(), Text(49, path)), errors.end());
    EXPECT_EQ(LastMessage(), Text(28));
    EXPECT_TRUE(Bar().empty());
  }
}

// The scale is units of resolution per file unit: 1,000 per metre times the file unit in metres.
// For example, .CENTI. gives 1000 × 0.01 = 10, $ (plain metre) gives 1000, and .KILO. gives 1000 ×
// 1000 = 1e6.
TEST_F(ImportFlow, TheLengthScaleGivesUnitsOfResolutionPerFileUnit) {
  HSA_REQUIRE_SCHEMAS();
  // Master unit millimetre, 1,000 units of resolution per metre.
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "session": {}, "models": [{"name": "Default", "elements": [],
          "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}}]})",
      Path("house.plx"), &error))
      << error;
  const struct {
    const char* prefix;
    double scale;
  } cases[] = {{"$", 1000.0}, {".MILLI.", 1.0}, {".CENTI.", 10.0}, {".KILO.", 1e6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    VNIfcImportContext* context = VNIfcImporter_createContext();
    ASSERT_NE(context, nullptr);
    // Each case overwrites the same units.ifc with the project written under its own prefix.
    VNIfcImporter_setFileName(&context->settings, Write("units.ifc", ProjectOnlyIfc(c.prefix)).c_str());
    VNIfcImporter_importModel(&context->settings);
    // The tolerance is relative, 1e-12 of the expected scale, so it holds equally for 1 and for
    // 1e6.
    EXPECT_NEAR(VNTarquenModel_getScaleUORsToMeters(context->settings.model), c.scale, c.scale * 1e-12);
    VNIfcImporter_freeContext(&context);
  }
}

// A file with a project and no products still opens and closes the bar, with text 4, and every
// entry stays at 0 percent. The run also logs message 19 and reports IFC2x3 through message 42.
TEST_F(ImportFlow, AFileWithoutProductsLeavesTheBarAtZero) {
  HSA_REQUIRE_SCHEMAS();
  Import(Write("project.ifc", ProjectOnlyIfc("$")));
  const auto bar = Bar();
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.front().Get("action"), "open");
  EXPECT_EQ(bar.front().Get("text"), Text(4));
  EXPECT_EQ(bar.back().Get("action"), "close");
  // With a default of -1, an entry that lacks "percent" fails instead of passing as 0.
  for (const auto& e : bar) EXPECT_EQ(e.Number("percent", -1), 0) << e.ToJson();
  const std::vector<std::string> info = Messages(12);
  EXPECT_NE(std::find(info.begin(), info.end(), Text(19)), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), Text(42, std::wstring(L"IFC2x3"))), info.end());
}

// Exactly two run entries, the start and the end, are chosen by their brief, which is message 19,
// 20 or 28.
TEST_F(ImportFlow, TheRunLogsItsStartAndEndWithTheFileAndTheSettingsOfTheRecord) {
  HSA_REQUIRE_SCHEMAS();
  const std::wstring path = Write("project.ifc", ProjectOnlyIfc("$"));
  Import(path);
  std::vector<hsa::JournalEntry> runs;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    if (e.Get("brief") == Text(19) || e.Get("brief") == Text(20) || e.Get("brief") == Text(28)) runs.push_back(e);
  ASSERT_EQ(runs.size(), 2u);
  for (const hsa::JournalEntry& e : runs) {
    const std::string details = e.Get("details");
    // "Www Mmm dd hh:mm:ss yyyy", then the file.
    ASSERT_GT(details.size(), 24u);
    // In "Www Mmm dd hh:mm:ss yyyy", position 3 is the space after the weekday and position 13 is
    // the colon after the hour; the 24-character stamp is followed by the file name line.
    EXPECT_EQ(details[3], ' ');
    EXPECT_EQ(details[13], ':');
    EXPECT_EQ(details.substr(24), "\nFileName: " + pw::ToUtf8(path));
  }
  // The preferences were saved before the run.
  EXPECT_TRUE(fs::exists(Path("prefs/orlundprefs.rsc")));
}

// A run with both globals at zero gives the baseline. Each case expects its warnings first, with
// ImportOnlyEntityId before useEntityIdAsPart when both are set, followed by the baseline messages
// unchanged.
TEST_F(ImportFlow, TheDebugValuesOnlyAddTheirWarnings) {
  HSA_REQUIRE_SCHEMAS();
  const std::wstring path = Write("project.ifc", ProjectOnlyIfc());
  hsa::TheJournal().Clear();
  Import(path);
  const std::vector<std::string> plain = Messages();
  const struct {
    int32_t onlyEntityId, entityIdAsPart;
    std::vector<std::string> warnings;
  } cases[] = {
      {5, 0, {"IFC IS IN DEBUG MODE: ImportOnlyEntityId"}},
      {0, 8, {"IFC IS IN DEBUG MODE: useEntityIdAsPart"}},
      {5, 8, {"IFC IS IN DEBUG MODE: ImportOnlyEntityId", "IFC IS IN DEBUG MODE: useEntityIdAsPart"}},
  };
  for (const auto& c : cases) {
    g_debugOnlyEntityId = c.onlyEntityId;
    g_debugEntityIdAsPart = c.entityIdAsPart;
    hsa::TheJournal().Clear();
    Import(path);
    // The warnings come with the settings, before the run's first message; the rest is as it was.
    std::vector<std::string> expected = c.warnings;
    expected.insert(expected.end(), plain.begin(), plain.end());
    EXPECT_EQ(Messages(), expected);
  }
}

// .ifc in either case and .stp run; .txt, .ifcxml and a name without an extension are refused,
// with message 120 as their only message. Either way no dialog stays open, dependencies are
// processed once, and views are logged.
TEST_F(ImportFlow, OnlyZipStpAndIfcFilesAreImported) {
  HSA_REQUIRE_SCHEMAS();
  const std::string project = ProjectOnlyIfc("$");
  const struct {
    const char* name;
    bool runs;
  } cases[] = {{"model.ifc", true},  {"model.IFC", true},     {"model.stp", true},
               {"model.txt", false}, {"model.ifcxml", false}, {"model", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hsa::TheJournal().Clear();
    const std::wstring path = Write(c.name, project);
    // Another file is refused: the key-in fails and says why.
    EXPECT_EQ(Import(path), c.runs);
    const std::vector<std::string> info = Messages(12);
    // Message 19 is logged exactly when the file runs.
    EXPECT_EQ(std::find(info.begin(), info.end(), Text(19)) != info.end(), c.runs);
    if (!c.runs) {
      EXPECT_EQ(Messages(), std::vector<std::string>{Text(120, path)});
    }
    EXPECT_TRUE(OpenDialogs().empty());
    // Dependencies are processed and the views fitted whatever the file was.
    EXPECT_EQ(hsa::TheJournal().OfKind("dependency").size(), 1u);
    EXPECT_FALSE(hsa::TheJournal().OfKind("view").empty());
  }
}

// Only the value "1" stops the fitting. "0" and "yes" both give four view entries, two fits
// followed by two updateFitted.
TEST_F(ImportFlow, ViewsAreNotFittedUnderIfcDontFitViews) {
  HSA_REQUIRE_SCHEMAS();
  const std::wstring path = Write("project.ifc", ProjectOnlyIfc("$"));
  for (const wchar_t* value : {L"1", L"0", L"yes"}) {
    Define(L"IFC_DONT_FIT_VIEWS", value);
    hsa::TheJournal().Clear();
    Import(path);
    const auto views = hsa::TheJournal().OfKind("view");
    if (std::wstring(value) == L"1") {
      EXPECT_TRUE(views.empty());
    } else {
      // The visible views fitted, then updated together.
      ASSERT_EQ(views.size(), 4u) << pw::ToUtf8(value);
      EXPECT_EQ(views[0].Get("action"), "fit");
      EXPECT_EQ(views[1].Get("action"), "fit");
      EXPECT_EQ(views[2].Get("action"), "updateFitted");
      EXPECT_EQ(views[3].Get("action"), "updateFitted");
    }
  }
}

// The four by-part switches are on while the products are imported, and as they were afterwards.
TEST_F(ImportFlow, TheByPartSwitchesAreOnDuringTheRunOnly) {
  HSA_REQUIRE_SCHEMAS();
  // A mixed pattern that differs from all-on, so the check afterwards shows that the switches were
  // restored rather than left on.
  hsaVNActiveLabel_setByPart(false, true, false, true);
  struct Seen {
    bool colour = false, style = false, weight = false, level = false;
    int calls = 0;
  } seen;
  // The hook runs on each completion-bar call during the import and reads the switches into `seen`
  // through its data pointer. A capture-less lambda is needed here because it has to convert to a
  // function pointer.
  hsa::CompletionBarHookRegistration hook(
      [](const wchar_t*, int, void* data) {
        auto* s = static_cast<Seen*>(data);
        hsaVNActiveLabel_getByPart(&s->colour, &s->style, &s->weight, &s->level);
        ++s->calls;
      },
      &seen);
  Import(Write("project.ifc", ProjectOnlyIfc("$")));
  ASSERT_GT(seen.calls, 0);
  EXPECT_TRUE(seen.colour && seen.style && seen.weight && seen.level);
  // Each starting value is the opposite of the one expected, so every expectation depends on the
  // getter having written it.
  bool colour = true, style = false, weight = true, level = false;
  hsaVNActiveLabel_getByPart(&colour, &style, &weight, &level);
  EXPECT_FALSE(colour);
  EXPECT_TRUE(style);
  EXPECT_FALSE(weight);
  EXPECT_TRUE(level);
}

// Each entry point rejects null settings with HSA_ERROR. Every flag setter stores a nonzero value
// as 1 (8 becomes 1) and 0 as 0. The frame option keeps its low byte (0x108 becomes 8), a second
// file name replaces the first, and freeing the context nulls the caller's pointer.
TEST_F(ImportFlow, ContextAndSettersRefuseNullAndStoreFlags) {
  EXPECT_EQ(VNIfcImporter_freeContext(nullptr), HSA_ERROR);
  EXPECT_EQ(VNIfcImporter_importModel(nullptr), HSA_ERROR);
  EXPECT_EQ(VNIfcImporter_importWithPartSymbology(nullptr), HSA_ERROR);
  EXPECT_EQ(VNIfcImporter_setFileName(nullptr, L"x"), HSA_ERROR);
  using Setter = int (*)(VNIfcImportSettings*, int);
  const struct {
    Setter set;
    // A pointer to member, so one loop can check each setter against its own field.
    unsigned char VNIfcImportSettings::*field;
  } flags[] = {
      {VNIfcImporter_setImportOnlyEntityId, &VNIfcImportSettings::importOnlyEntityId},
      {VNIfcImporter_setEntityIdAsPart, &VNIfcImportSettings::entityIdAsPart},
      {VNIfcImporter_setMaterialForPartFamily, &VNIfcImportSettings::materialForPartFamily},
      {VNIfcImporter_setPartFamilySymbology, &VNIfcImportSettings::partFamilySymbology},
      {VNIfcImporter_setIfcOverride, &VNIfcImportSettings::ifcOverride},
      {VNIfcImporter_setIgnoreStorey, &VNIfcImportSettings::ignoreStorey},
  };
  VNIfcImportContext* context = VNIfcImporter_createContext();
  ASSERT_NE(context, nullptr);
  VNIfcImportSettings& s = context->settings;
  EXPECT_NE(s.model, nullptr);
  EXPECT_NE(s.parser, nullptr);
  EXPECT_NE(s.storeyTree, nullptr);
  EXPECT_NE(s.elementTree, nullptr);
  EXPECT_NE(s.frameTree, nullptr);
  // No file name is set until setFileName is called.
  EXPECT_EQ(s.fileName, nullptr);
  for (const auto& f : flags) {
    EXPECT_EQ(f.set(nullptr, 1), HSA_ERROR);
    EXPECT_EQ(f.set(&s, 8), 0);
    EXPECT_EQ(s.*f.field, 1);
    EXPECT_EQ(f.set(&s, 0), 0);
    EXPECT_EQ(s.*f.field, 0);
  }
  EXPECT_EQ(VNIfcImporter_setFrameOption(nullptr, 1), HSA_ERROR);
  EXPECT_EQ(VNIfcImporter_setFrameOption(&s, 0x108), 0);
  EXPECT_EQ(s.frameOption, 8);  // the low byte
  EXPECT_EQ(VNIfcImporter_setFileName(&s, L"a.ifc"), 0);
  EXPECT_EQ(VNIfcImporter_setFileName(&s, L"b.ifc"), 0);
  EXPECT_STREQ(hsaVNWStringList_getFirst(s.fileName), L"b.ifc");
  EXPECT_EQ(VNIfcImporter_freeContext(&context), 0);
  EXPECT_EQ(context, nullptr);
}

// Without an iterator, message 12 is logged as its plain text. Then, for each object of the opened
// sample, an error-priority log returns HSA_ERROR and an info log returns 0. A site gets only
// message 16, while any other object gets 16 at priority 10 and 12 with its global id in message
// 13.
TEST_F(ImportFlow, TheObjectLogNamesTheObjectAndLeavesSitesOut) {
  REQUIRE_SAMPLE("4walls1floorSite.ifc");
  EXPECT_EQ(VNIfcImporter_logObjectMessage(nullptr, nullptr, VNIfcPriority::Info, 12, 13, 2), HSA_ERROR);
  VNIfcImportContext* context = VNIfcImporter_createContext();
  ASSERT_NE(context, nullptr);
  VNIfcImportSettings* s = &context->settings;
  // Without an iterator the texts stand as they are.
  hsa::TheJournal().Clear();
  EXPECT_EQ(VNIfcImporter_logObjectMessage(s, nullptr, VNIfcPriority::Error, 12, 13, 2), 0);
  EXPECT_EQ(Messages(10), std::vector<std::string>{pw::ToUtf8(VNIfcApp_loadMessage(12))});

  const std::wstring path = pw::FromUtf8(Sample("4walls1floorSite.ifc"));
  ASSERT_EQ(VNIfcImporter_openFile(s, path.c_str()), kVNIfcOpenedAsIfc2x3);
  // The iterator starts null and is set by initIterator; the do/while reads the first object
  // before any advance.
  void* iterator = nullptr;
  VNTarquenModel_initIterator(s->model, &iterator);
  bool sawSite = false, sawOther = false;
  do {
    int number = 0;
    vnwstringlist* cls = nullptr;
    vnwstringlist* guid = nullptr;
    ASSERT_EQ(VNTarquenModel_getIteratorInfo(s->model, &iterator, &number, &cls, &guid), 0);
    // The first entries are copied into wstrings before their lists are freed, so the names
    // outlive the lists.
    const std::wstring className = hsaVNWStringList_getFirst(cls), globalId = hsaVNWStringList_getFirst(guid);
    hsaVNWStringList_free(&cls);
    hsaVNWStringList_free(&guid);
    const bool site = className == L"IfcSite";
    hsa::TheJournal().Clear();
    // A site is not named for what it lacks, but it is for what failed.
    EXPECT_EQ(VNIfcImporter_logObjectMessage(s, &iterator, VNIfcPriority::Error, 16, 13, 2), HSA_ERROR);
    EXPECT_EQ(VNIfcImporter_logObjectMessage(s, &iterator, VNIfcPriority::Info, 12, 13, 2), 0);
    if (site) {
      EXPECT_EQ(Messages(), std::vector<std::string>{Text(16, number, className)});
      sawSite = true;
      // In a do/while, continue jumps to the condition, so the iterator still advances past a
      // site.
      continue;
    }
    sawOther = true;
    const auto entries = hsa::TheJournal().OfKind("messageCentre");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Get("brief"), Text(16, number, className));
    EXPECT_EQ(entries[0].Number("priority"), 10);
    EXPECT_EQ(entries[1].Get("brief"), Text(12, number, className));
    EXPECT_EQ(entries[1].Get("details"), Text(13, globalId));
  } while (VNTarquenModel_nextIterator(s->model, &iterator) == 0);
  // The loop ends when nextIterator returns nonzero, and the iterator is freed only after that.
  VNTarquenModel_freeIterator(s->model, &iterator);
  EXPECT_TRUE(sawSite);
  EXPECT_TRUE(sawOther);
  VNIfcImporter_freeContext(&context);
}

}  // namespace
