// Designs that are wrong in ways the reader cannot refuse, exported through the key-in in both
// engines: nothing of them is lost without a word, and every file passes the checker.
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <hsa/port/text.h>
#include <velmora/testing/ExportFixture.h>

#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::PluginFixture;

// A wall on level 1 along x from (x0, y, z) to (x1, y, z).
std::string Wall(int id, double x0, double x1, double y, double z, double thickness, double height) {
  const auto n = [](double v) { return pw::ToUtf8(pw::FormatW(L"%.17g", v)); };
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id) +
         R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC", "part": "IfcWall"},
    "form": {"recipes": [{"kind": "linear", "floorType": 50, "uniqueId": )" +
         std::to_string(id) + R"(, "base": {"start": [)" + n(x0) + ", " + n(y) + ", " + n(z) + "], \"end\": [" + n(x1) +
         ", " + n(y) + ", " + n(z) + R"(]}, "thickness": )" + n(thickness) + R"(, "height": )" + n(height) +
         R"(, "offsetType": 2}]}})";
}

// A column cell whose transform scales it by `scale`, a cone inside.
std::string ScaledColumn(int id, double scale) {
  const std::string s = pw::ToUtf8(pw::FormatW(L"%.17g", scale));
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id) +
         R"(, "type": 2, "level": 1, "origin": [0, 9000, 0], "matrix": [)" + s + ", 0, 0, 0, " + s + ", 0, 0, 0, " + s +
         R"(], "label": {"kind": "form", "family": "IFC", "part": "IfcColumn"}, "form": {"recipes": [{"kind": "free"}]},
    "components": [{"id": )" +
         std::to_string(id + 1) +
         R"(, "type": 23, "base": [0, 0, 0], "top": [0, 0, 3000], "baseRadius": 500, "topRadius": 500}]})";
}

// A column cell labelled as a form at x, with the form (a JSON key and value, or nothing) and the
// components given.
std::string Column(int id, int x, const std::string& form, const std::string& components) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id) + R"(, "type": 2, "level": 1,
    "origin": [)" +
         std::to_string(x) +
         R"(, 9000, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1],
    "label": {"kind": "form", "family": "IFC", "part": "IfcColumn"}, )" +
         (form.empty() ? "" : form + ", ") + R"("components": )" + components + "}";
}

const std::string kStoreyName(1500, 'G');

// A building of two storeys (9004 at 0, 9005 at 3000 mm) and a wall on each.
class BadDesign : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();  // every case exports
  }
  // Writes house.plx (with the references and elements given) and its storey assignment file,
  // then starts the plug-in on it.
  void Start(const std::string& references, const std::string& elements, const std::string& floors = "") {
    const std::string design = R"({"format": "hsa-design/1",
      "configuration": [{"name": "KQ_FLOORMASTER_PLX", "value": ")" +
                               Path("house.plx") + R"("}],
      "models": [{"name": "Default", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
        "levels": [{"id": 1, "name": "A", "displayed": true}], "elements": [)" +
                               elements + R"(]}],
      "references": [)" + references +
                               R"(],
      "spatial": {"project": {"name": ["P"], "ids": [{"value": 9001}], "site": {"name": ["S"], "ids": [{"value": 9002}],
        "buildings": [{"name": ["House"], "ids": [{"value": 9003}], "floors": [
          {"name": [")" + kStoreyName +
                               R"("], "ids": [{"value": 9004}], "floorType": 1, "elevation": 0},
          {"name": ["First"], "ids": [{"value": 9005}], "floorType": 1, "elevation": 3000}]}]}}}})";
    std::ofstream(Path("house.plx"), std::ios::binary) << design;
    if (!floors.empty())
      std::ofstream(Path("SpatialAssignment.floors"), std::ios::binary) << "FILE " << Path("house.plx") << "\nDefault\n"
                                                                        << floors << "\n";
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesign(Path("house.plx"), &error)) << error;
    DefineFolders();
    ASSERT_TRUE(PluginFixture::Start());
  }
  static std::string TwoWalls() {
    return Wall(1, 0, 4000, 0, 0, 200, 2800) + ", " + Wall(2, 0, 4000, 0, 3000, 200, 2800);
  }
  // Exports to out/<name>.ifc in the view; the file's text, checked. `whole` false: the run writes
  // its file but fails, as one that leaves a body out does.
  std::string Export(const std::string& name, const wchar_t* view, bool whole = true) {
    const std::string file = Path("out/" + name + ".ifc");
    EXPECT_EQ(Keyin(L"ifc export " + pw::FromUtf8(file) + L" " + view), whole);
    hsa::testing::ExpectValidIfcFile(file, view == std::wstring(L"M:IFC2x3_CV") ? "IFC2X3" : "IFC4");
    return otest::ReadFile(file);
  }
  std::string Log(const std::string& name) {
    return pw::ToUtf8(vtest::ReadExportLog(Path("out/" + name + ".ifc.log")));
  }
  static long Count(const std::string& text, const std::string& what) {
    long n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static long Matches(const std::string& text, const char* pattern) {
    const std::regex re(pattern);
    return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
  }
  static constexpr const wchar_t* kViews[] = {L"M:IFC4_RV", L"M:IFC2x3_CV"};
};

// A storey assignment naming a storey that does not exist: the id is named, and the building
// with both storeys stays, each wall on its own.
TEST_F(BadDesign, AnUnknownStoreyIdIsNamedAndTheStructureStays) {
  Start("", TwoWalls(), "0 9999 2");
  for (const wchar_t* view : kViews) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::string text = Export("unknown", view);
    EXPECT_EQ(Count(text, "=IFCBUILDING("), 1);
    EXPECT_EQ(Count(text, "=IFCBUILDINGSTOREY("), 2);
    EXPECT_EQ(Count(text, "=IFCRELCONTAINEDINSPATIALSTRUCTURE("), 2);
    EXPECT_NE(Log("unknown").find("Wrong value 9999 for the spatial structure element of model 0"), std::string::npos);
  }
}

// A storey assignment file beside the floor master that is missing, or that a line keeps from being
// read, leaves the walls to the default (the storey that best fits the whole model: one of two): a
// warning names the file and the line, and the run still finishes. Read whole, it puts each wall on
// its own storey without a word.
TEST_F(BadDesign, AStoreyAssignmentFileNotReadIsNamed) {
  const std::string floors = Path("SpatialAssignment.floors");
  const std::string tail =
      ": a model without an assignment of its own is placed in the first building, on its storey that best fits the "
      "model";
  const struct {
    const char* what;
    std::string file;  // the assignment lines; empty: no file
    long storeys;      // containing a wall
    std::string warning;
  } cases[] = {
      {"no file", "", 1, "The spatial assignment file " + floors + " does not exist" + tail},
      {"a line that is no assignment", "0-\n0 9003 2", 1,
       "The spatial assignment file " + floors +
           ", line 3, is no assignment (attachment path, spatial element id, how to use): this line and the "
           "section's lines after it are not read" +
           tail},
      {"each wall fitted", "0 9003 2", 2, ""},
  };
  for (const auto& c : cases) {
    hsa::Session::Get().Reset();
    std::filesystem::remove(floors);
    Start("", TwoWalls(), c.file);
    if (HasFatalFailure()) return;
    for (const wchar_t* view : kViews) {
      SCOPED_TRACE(std::string(c.what) + " " + pw::ToUtf8(view));
      const std::string text = Export("floors", view);
      EXPECT_EQ(Count(text, "=IFCRELCONTAINEDINSPATIALSTRUCTURE("), c.storeys);
      std::vector<std::string> warnings;
      for (const otest::LogRecord& r : otest::LogRecords(vtest::ReadExportLog(Path("out/floors.ifc.log"))))
        if (r.text.find("spatial assignment file") != std::string::npos) {
          EXPECT_EQ(r.priority, 11);
          warnings.push_back(r.text);
        }
      EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    }
  }
}

// A reference back to the design itself would bring every element in twice.
TEST_F(BadDesign, AReferenceToItselfIsNotExportedAgain) {
  Start(R"({"attachmentId": 7, "file": "house.plx"})", TwoWalls());
  for (const wchar_t* view : kViews) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::string text = Export("itself", view);
    EXPECT_EQ(Count(text, "=IFCWALL("), 2);
  }
  bool warned = false;
  for (const std::string& brief : Messages(11)) warned = warned || brief == "Reference not loaded: house.plx";
  EXPECT_TRUE(warned);
}

// A storey name longer than the engines read is cut, and the log says which, once; IFC4 labels
// hold at most 255 characters (the checker sees the width), so the IFC4 file cuts it again.
TEST_F(BadDesign, ACutStoreyNameIsNamedInTheLog) {
  Start("", TwoWalls());
  for (const wchar_t* view : kViews) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const bool ifc4 = view == std::wstring(L"M:IFC4_RV");
    const size_t written = ifc4 ? 255 : 1023;
    hsa::TheJournal().Clear();
    const std::string text = Export("long", view);
    // The user is told of the cuts, which the log names: the storey's name, and in IFC4 its name
    // and long name again.
    EXPECT_EQ(Messages(11), std::vector<std::string>{Text(kVNIfcMsgTextsCut, ifc4 ? 3 : 1, W("out/long.ifc.log"))});
    EXPECT_NE(text.find("'" + std::string(written, 'G') + "'"), std::string::npos);
    EXPECT_EQ(Count(text, std::string(written + 1, 'G')), 0);
    const std::string log = Log("long");
    EXPECT_EQ(Count(log, "Name of storey 9004 cut to 1023 characters"), 1);
    for (const char* field : {"\nName", "\nLongName"})
      EXPECT_EQ(Count(log, field + std::string(" of IfcBuildingStorey cut to 255 characters")), ifc4 ? 1 : 0) << field;
  }
}

// Walls beyond bounds: a body the host reports corrupted, one that encloses no volume (a wall 1e-9
// long: its profile would enclose no area) or one 1e308 long, is left out of the wall (written in both views all
// the same), each with message 253, and the run fails; no box or solid with a length of 0 is
// written, and a column scaled by 1e300 has no placement of zero directions (the checker refuses
// them).
TEST_F(BadDesign, WallsBeyondBoundsAreWrittenWithoutTheirBodies) {
  Start("", Wall(1, 0, 4000, 0, 0, 1e308, 2800) + ", " + Wall(2, 0, 4000, 1000, 0, 200, 1e308) + ", " +
                Wall(3, 0, 1e-9, 2000, 0, 200, 2800) + ", " + Wall(4, 0, 4000, 3000, 0, 200, 2800) + ", " +
                ScaledColumn(5, 1e300) + ", " + Wall(7, 0, 1e308, 4000, 0, 200, 2800));
  for (const wchar_t* view : kViews) {
    SCOPED_TRACE(pw::ToUtf8(view));
    hsa::TheJournal().Clear();
    const std::string text = Export("bounds", view, false);
    EXPECT_EQ(Count(text, "=IFCWALL("), 5);
    EXPECT_EQ(Count(text, "=IFCCOLUMN("), 1);
    EXPECT_EQ(Matches(text, R"(IFCSHAPEREPRESENTATION\(#\d+,'Body')"), 2);  // wall 4 and the column
    // (The axis of the wall 1e308 long is written as it is.)
    EXPECT_EQ(Matches(text, R"(=IFC(?!CARTESIANPOINTLIST3D\()[A-Z0-9]*\([^;]*E\+30)"), 0);
    EXPECT_EQ(Count(text, "IFCDIRECTION((0.,0.,0.))"), 0);
    EXPECT_EQ(Matches(text, R"(IFCBOUNDINGBOX\([^)]*,0\.[,)])"), 0);
    const std::string log = Log("bounds");
    EXPECT_GT(Count(log, "ResID 193:"), 0);
    EXPECT_EQ(Count(log, "ResID 253:"), 4);
    EXPECT_EQ(Messages(10), std::vector<std::string>{Text(kVNIfcMsgExportWithErrors, W("out/bounds.ifc"))});
  }
}

// An error of either engine, not only a body left out (253), fails the run, which writes its file all
// the same: a form that gives no body (193: written of its components, the cone), a labelled form of
// nothing, which the IFC2x3 export leaves out (25). Each is the log's error at the element; the last
// word is message 127 as the one error in the message centre.
TEST_F(BadDesign, AnErrorOfEitherEngineFailsTheRun) {
  const std::string kFreeForm = R"("form": {"recipes": [{"kind": "free"}]})";
  const std::string cone =
      R"([{"id": 6, "type": 23, "base": [0, 9000, 0], "top": [0, 9000, 3000], "baseRadius": 500, "topRadius": 500}])";
  const struct {
    const char* what;
    std::string element;
    const wchar_t* view;
    int error;    // the log's error message number
    long bodies;  // the file's Body representations: the wall's and the column's where written
  } cases[] = {
      {"a form of no body, its cone", Column(5, 0, kFreeForm, cone), L"M:IFC4_RV", 193, 2},
      {"a form of no body, its cone", Column(5, 0, kFreeForm, cone), L"M:IFC2x3_CV", 193, 2},
      {"a labelled form of nothing", Column(5, 0, "", "[]"), L"M:IFC2x3_CV", kVNIfcMsgNoBody, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + pw::ToUtf8(c.view));
    hsa::Session::Get().Reset();
    Start("", Wall(1, 0, 4000, 0, 0, 200, 2800) + ", " + c.element);
    if (HasFatalFailure()) return;
    const std::string text = Export("error", c.view, false);
    EXPECT_EQ(Matches(text, R"(IFCSHAPEREPRESENTATION\(#\d+,'Body')"), c.bodies);
    EXPECT_EQ(Messages(10), std::vector<std::string>{Text(kVNIfcMsgExportWithErrors, W("out/error.ifc"))});
    std::vector<std::pair<std::string, int>> errors;  // element, message number
    for (const otest::LogRecord& r : otest::LogRecords(vtest::ReadExportLog(Path("out/error.ifc.log"))))
      if (r.priority == 10 && r.number != kVNIfcMsgExportWithErrors) errors.emplace_back(r.element, r.number);
    EXPECT_FALSE(errors.empty());
    for (const auto& [element, number] : errors) {
      EXPECT_EQ(element, "5");
      EXPECT_EQ(number, c.error);
    }
  }
}

}  // namespace
