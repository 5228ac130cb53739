// Element export by kind: the label and area rows of a space, and the element cases of an IFC2x3
// export through the key-in (data-group GUIDs, feature solids, a form that fails).
#include <algorithm>
#include <initializer_list>
#include <map>
#include <sstream>
#include <vector>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/labels.h>
#include <hsa/port/text.h>
#include <hsa/framework/ids.h>
#include <orlund/ElementExport.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include "ifccheck_gtest.h"

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;

// "family/part" of a label, "-" without one.
std::string Names(const vnlabel* label) {
  if (!label) return "-";
  return pw::ToUtf8(vnhelper_LabelPartName(label, true) + L"/" + vnhelper_LabelPartName(label, false));
}

class ElementExport : public PluginFixture {};

TEST_F(ElementExport, AreaRowsOfASpace) {
  const struct {
    int kind;
    double area;
    const wchar_t* what;
    std::wstring text;
  } cases[] = {
      {2, 12.5, L"GSA Design Gross Area", L"12.500000"},
      {1, 0.0, L"GSA Net Area", L"0.000000"},
      {0, 3.25, L"GSA Net Area", L"3.250000"},
      // "%f" of a huge area is cut to the cell's 49 characters.
      {1, 1e60, L"GSA Net Area", pw::FormatW(L"%f", 1e60).substr(0, 49)},
  };
  for (const auto& c : cases) {
    VNIfcSpaceData space;
    space.kind = c.kind;
    space.grossArea = c.area;
    ListModel* rows = VNIfcExporter_buildAreaRows(space);
    ASSERT_EQ(hsaListModel_getRowCount(rows), 1);
    const wchar_t* expected[4] = {L"Area", c.what, L"", c.text.c_str()};
    for (int k = 0; k < 4; ++k) {
      const wchar_t* cell = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, 0, k));
      EXPECT_EQ(std::wstring(cell ? cell : L""), expected[k]) << c.area << " column " << k;
    }
    hsaListModel_destroy(rows, true);
  }
}

TEST_F(ElementExport, SpaceLabels) {
  StartNormally("{}", "", R"([
    {"id": 1, "pos": 1, "type": 2, "label": {"kind": "space", "family": "Space", "part": "Room"}},
    {"id": 2, "pos": 2, "type": 2, "label": {"kind": "space", "family": "ifc", "part": "MySpace"}},
    {"id": 3, "pos": 3, "type": 2},
    {"id": 4, "pos": 4, "type": 2, "label": {"kind": "space", "family": "Space", "part": ""}}])");
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* what;
    uint32_t position;
    int kind;
    bool replaced;
    const wchar_t* number;  // space number and label before
    const wchar_t* label;
    const char* result;  // the label exported with
    bool written;        // onto the element
    const wchar_t* numberAfter;
    const wchar_t* labelAfter;
  } cases[] = {
      {"kind 0", 1, 0, false, L"", L"", "IFC/IfcSpace", true, L"", L""},
      {"a replaced space label", 2, 1, true, L"", L"", "IFC/IfcSpace", true, L"", L""},
      {"family IFC kept", 2, 1, false, L"", L"", "ifc/MySpace", false, L"", L""},
      {"other family into the empty number", 1, 1, false, L"", L"Living", "IFC/IfcSpace", false, L"Space--Room",
       L"Living"},
      {"other family into the empty label", 1, 2, false, L"001", L"", "IFC/IfcSpace", false, L"001", L"Space--Room"},
      {"number and label kept", 1, 1, false, L"001", L"Living", "IFC/IfcSpace", false, L"001", L"Living"},
      {"no label", 3, 1, false, L"", L"", "IFC/IfcSpace", false, L"", L""},
      {"empty part", 4, 1, false, L"", L"", "IFC/IfcSpace", false, L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KCElementDescr* element = Read(c.position);
    VNIfcSpaceData space;
    space.kind = c.kind;
    pw::CopyTruncUtf16(space.number, 256, c.number);
    pw::CopyTruncUtf16(space.label, 512, c.label);
    vnlabel* label = hsaVNLabelList_construct();
    VNIfcExporter_labelSpace(&label, element, c.replaced, space);
    EXPECT_EQ(Names(label), c.result);
    vnlabel* onElement = nullptr;
    hsaVNLabel_getFromElement(&onElement, element);
    EXPECT_EQ(Names(onElement) == "IFC/IfcSpace", c.written) << Names(onElement);
    EXPECT_EQ(std::wstring(space.number), c.numberAfter);
    EXPECT_EQ(std::wstring(space.label), c.labelAfter);
    hsaVNLabel_free(&onElement);
    hsaVNLabel_free(&label);
    hsaElmdscr_freeAll(&element);
  }
}

// Element cases through the IFC2x3 export of the key-in, each on a design of its own.
class ElementRun : public ElementExport {
 protected:
  void SetUp() override {
    ElementExport::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
  }
  // Exports the elements (on the model's displayed level 1) with the design's catalog; answers
  // the file's text.
  // The variables of `defines` are defined for the run. `whole` false: the run writes its file but
  // fails, as one that logs an error does.
  std::string Export(const std::string& elements, const std::string& name = "run",
                     std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> defines = {}, bool whole = true,
                     const std::wstring& view = L"IFC2x3_CV") {
    hsa::Session::Get().Reset();
    StartNormally("{}", kCatalog, elements + R"(, "levels": [{"id": 1, "name": "A", "displayed": true}])");
    if (HasFatalFailure()) return "";
    for (const auto& [variable, value] : defines) Define(variable, value);
    EXPECT_EQ(Keyin(L"ifc export " + W("out/" + name + ".ifc") + L" M:" + view), whole);
    return otest::ReadFile(Path("out/" + name + ".ifc"));
  }
  // The GUID of the element's first identifier in the design, as the file's GlobalId; empty
  // without one.
  std::string StoredGuid(uint32_t position) {
    KCElementDescr* element = Read(position);
    vnidlist* ids = nullptr;
    std::string text;
    wchar_t guid[64] = {};
    if (hsaVNIdList_constructFromElmdscr(&ids, element) == HSA_SUCCESS &&
        hsaVNId_getGuidString(hsaVNIdList_getId(ids, 0), guid, 64) == HSA_SUCCESS)
      text = pw::ToUtf8(guid);
    hsaVNIdList_free(&ids);
    hsaElmdscr_freeAll(&element);
    return text;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static constexpr const char* kCatalog = R"(, "catalog": {"types": [
    {"name": "Wall", "items": [{"name": "Default", "values": {}}], "definitions": [{"name": "WallData"}]}],
   "definitions": {"WallData": {"displayName": "Wall data", "items": [
      {"xpath": "WallData/@FireRating", "dataType": "string", "displayName": "Fire rating"},
      {"xpath": "WallData/@Mark", "dataType": "string", "displayName": "Mark"}]}}})";
};

// A wall asked for as a standard case is written as one in both schemas where its forms are layers
// across an axis, with the usage of its layers, which the schema asks of it: a straight leaf, and
// one whose body cannot be swept (a cut the sweep cannot carry, written as a plain body); an
// extrusion of an outline gives no layers and is written as a wall of its one material, and so is
// a leaf whose shrink-wrapper, swept along its base, cannot trim it (its axis and layer would reach
// beyond the body the wrapper leaves).
TEST_F(ElementRun, AWallIsTheStandardCaseWhereItsFormsAreLayersInBothSchemas) {
  const std::string walls = R"([
      {"id": 91, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC",
       "part": "IfcWallStandardCase"}, "form": {"recipes": [{"kind": "extrusion", "base": {"profile": [[0, 0, 0],
       [4000, 0, 0], [4000, 200, 0], [0, 200, 0]]}, "height": 3000}]}},
      {"id": 92, "pos": 2, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC",
       "part": "IfcWallStandardCase"}, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 2000, 0],
       "end": [4000, 2000, 0]}, "thickness": 200, "height": 3000}]}},
      {"id": 93, "pos": 3, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC",
       "part": "IfcWallStandardCase"}, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 4000, 0],
       "end": [4000, 4000, 0]}, "thickness": 200, "height": 3000, "features": [{"typeId": 7, "mode": 1,
       "sweep": 3, "direction": [0, 0, 500], "tool": {"profile": [[1000, 3950, 3000], [2000, 3950, 3000],
       [2000, 4050, 3000], [1000, 4050, 3000]]}}]}]}},
      {"id": 94, "pos": 4, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC",
       "part": "IfcWallStandardCase"}, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 6000, 0],
       "end": [4000, 6000, 0]}, "thickness": 200, "height": 3000, "features": [{"typeId": -100016, "mode": 3,
       "sweep": 2, "direction": [2000, 0, 0], "tool": {"profile": [[1000, 5900, 0], [1000, 6100, 0],
       [1000, 6100, 3000], [1000, 5900, 3000]]}}]}]}}])";
  for (const auto& [view, schema] : {std::pair{L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_DTV", "IFC4"}}) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::string text = Export(walls, "walls", {}, true, view);
    // Strictly: a standard case without the usage of its layers is refused.
    hsa::testing::ExpectValidIfcFile(Path("out/walls.ifc"), schema, true, true);
    EXPECT_EQ(Count(text, "=IFCWALL("), 2u);
    EXPECT_EQ(Count(text, "=IFCWALLSTANDARDCASE("), 2u);
    // Each standard case is related to a usage of its layer (equal ones shared).
    std::set<std::string> usages, layered;
    const std::regex usage(R"((#\d+)=IFCMATERIALLAYERSETUSAGE\()");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), usage); it != std::sregex_iterator(); ++it)
      usages.insert((*it)[1]);
    const std::regex relation(R"(IFCRELASSOCIATESMATERIAL\([^;]*\(([#\d,]+)\),(#\d+)\);)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), relation); it != std::sregex_iterator(); ++it)
      if (usages.count((*it)[2])) layered.insert((*it)[1]);
    const std::regex wall(R"((#\d+)=IFCWALLSTANDARDCASE\()");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), wall); it != std::sregex_iterator(); ++it)
      EXPECT_TRUE(std::any_of(layered.begin(), layered.end(), [&](const std::string& list) {
        return std::regex_search(list, std::regex((*it)[1].str() + "(,|$)"));
      })) << (*it)[1];
  }
}

// A form whose recipes cannot be written is named as an error (message 22), verbose log or not, and
// fails the run; it is tried again neither as another class nor as its bodies. Here each has an
// opening feature that adds, of which no opening can be made: a wall asked for as the standard case
// whose one leaf the sweep cannot carry (a feature adds to its top), decided a standard case, was
// written as a plain wall of its bodies, with a warning in a verbose log only; so was a plain wall
// with a door as well. A sound standard wall beside them is written.
TEST_F(ElementRun, AFormWhoseRecipesCannotBeWrittenIsNamedAndNotTriedAgain) {
  const auto wall = [](int id, const char* cls, int y, const std::string& features) {
    const std::string at = std::to_string(y);
    return std::string(R"({"id": )") + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 90) +
           R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC", "part": ")" + cls +
           R"("}, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, )" + at + R"(, 0], "end": [4000, )" +
           at + R"(, 0]}, "thickness": 200, "height": 3000, "features": [)" + features + "]}]}}";
  };
  // An opening feature from x `from` 900 wide and 2100 high through the wall at y, cutting or adding.
  const auto opening = [](int type, int from, int y, bool cuts) {
    const std::string a = std::to_string(from), b = std::to_string(from + 900), at = std::to_string(y - 100);
    return R"({"typeId": )" + std::to_string(type) + R"(, "mode": )" + (cuts ? "2" : "1") +
           R"(, "sweep": 3, "direction": [0, 200, 0], "tool": {"profile": [[)" + a + ", " + at + ", 0], [" + b + ", " +
           at + ", 0], [" + b + ", " + at + ", 2100], [" + a + ", " + at + ", 2100]]}}";
  };
  const std::string onTop = R"({"typeId": 7, "mode": 1, "sweep": 3, "direction": [0, 0, 500], "tool": {"profile":
      [[1000, -50, 3000], [2000, -50, 3000], [2000, 50, 3000], [1000, 50, 3000]]}})";
  const std::string walls =
      "[" + wall(91, "IfcWallStandardCase", 0, onTop + ", " + opening(-100006, 2500, 0, false)) + ", " +
      wall(92, "IfcWall", 2000, opening(-100009, 500, 2000, true) + ", " + opening(-100006, 2500, 2000, false)) + ", " +
      wall(93, "IfcWallStandardCase", 4000, opening(-100009, 500, 4000, true)) + "]";
  const std::string text = Export(walls, "failing", {}, false);
  hsa::testing::ExpectValidIfcFile(Path("out/failing.ifc"), "IFC2X3");
  EXPECT_EQ(Count(text, "=IFCWALL("), 0u);
  EXPECT_EQ(Count(text, "=IFCWALLSTANDARDCASE("), 1u);
  EXPECT_NE(text.find("Default:93'"), std::string::npos);
  std::vector<std::tuple<int, std::string, int>> named;  // priority, element, message number
  for (const otest::LogRecord& r : otest::LogRecords(vtest::ReadExportLog(Path("out/failing.ifc.log"))))
    if (r.number == 22 || r.number == 62) named.emplace_back(r.priority, r.element, r.number);
  EXPECT_EQ(named, (std::vector<std::tuple<int, std::string, int>>{{10, "91", 22}, {10, "92", 22}}));
}

// A wall of leaves written as parts: a part that cannot be written is named as an error (message 304,
// with its form's place among the element's forms) and the run fails, the wall written with the
// parts that could be; its placement goes with it. Here the second leaf carries a shrink-wrapper
// swept along its base, which the first leaf's trim of the list's bases cannot follow; the first
// part was left out without a word, its placement left placing nothing.
TEST_F(ElementRun, APartOfAWallThatCannotBeWrittenIsNamed) {
  const std::string walls = R"([{"id": 91, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC",
      "part": "IfcWall"}, "form": {"recipes": [
        {"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 100, "height": 3000},
        {"kind": "linear", "base": {"start": [0, 100, 0], "end": [4000, 100, 0]}, "thickness": 100, "height": 3000,
         "features": [{"typeId": -100016, "mode": 3, "sweep": 2, "direction": [2000, 0, 0], "tool": {"profile":
           [[1000, 0, 0], [1000, 200, 0], [1000, 200, 3000], [1000, 0, 3000]]}}]}]}}])";
  const std::string text = Export(walls, "parts", {}, false);
  hsa::testing::ExpectValidIfcFile(Path("out/parts.ifc"), "IFC2X3", true, true);
  EXPECT_EQ(Count(text, "=IFCWALL("), 1u);
  EXPECT_EQ(Count(text, "=IFCBUILDINGELEMENTPART("), 1u);
  std::vector<std::tuple<int, std::string, std::string>> named;  // priority, element, text
  for (const otest::LogRecord& r : otest::LogRecords(vtest::ReadExportLog(Path("out/parts.ifc.log"))))
    if (r.number == MSG_PART_NOT_WRITTEN) named.emplace_back(r.priority, r.element, r.text);
  EXPECT_EQ(
      named,
      (std::vector<std::tuple<int, std::string, std::string>>{
          {10, "91", "Form 1 of the element could not be written as its part: the element is written without it"}}));
}

// A cylinder with a data group whose instance GUID the element's identifiers lack.
const char* kCylinderWithGuid = R"([{"id": 31, "pos": 1, "type": 23, "level": 1, "base": [0, 0, 0], "top": [0, 0, 3000],
    "baseRadius": 500, "topRadius": 500,
    "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D2F10}",
      "instances": [{"catalogType": "Wall", "catalogItem": "Default"}],
      "values": {"WallData/@FireRating": "F90", "WallData/@Mark": "W-01"}}}])";

TEST_F(ElementRun, DataGroupGuidUnlessSwitchedOff) {
  // Taken from the data group, written into the file and back onto the element.
  std::string text = Export(kCylinderWithGuid);
  hsa::testing::ExpectValidIfcFile(Path("out/run.ifc"), "IFC2X3");
  const std::string guid = StoredGuid(1);
  ASSERT_FALSE(guid.empty());
  EXPECT_NE(text.find("'" + guid + "'"), std::string::npos);
  for (const wchar_t* value : {L"1", L"yes"}) {
    text = Export(kCylinderWithGuid, "run", {{L"IFC_DONT_USE_DGGUID", value}});
    EXPECT_EQ(text.find("'" + guid + "'") == std::string::npos, std::wstring(value) == L"1") << pw::ToUtf8(value);
  }
}

TEST_F(ElementRun, FeatureSolidsAreFacettedTenTimesCoarser) {
  // A ring turned from a square, exact until it is facetted.
  const auto ring = [](const char* flags) {
    return std::string(R"([{"id": 41, "pos": 1, "type": 19, "level": 1, "flags": )") + flags +
           R"(, "profile": {"type": 6, "vertices": [[10000000, 0, 0], [20000000, 0, 0], [20000000, 0, 30000],
             [10000000, 0, 30000]]},
           "revolve": {"point": [0, 0, 0], "axis": [0, 0, 1], "angle": 6.283185307179586}}])";
  };
  const size_t smart = Count(Export(ring(R"(["smart"])"), "smart"), "IFCFACE(");
  const size_t feature = Count(Export(ring(R"(["smart", "featureSolid"])"), "feature"), "IFCFACE(");
  EXPECT_GT(feature, 4u);
  EXPECT_LT(feature, smart);
}

// Its form gives neither a body nor quantities (error 193): the run fails, having written the column
// of its cone.
TEST_F(ElementRun, AFormThatFailsIsExportedAsBreps) {
  const std::string text = Export(R"([{"id": 51, "pos": 1, "type": 2, "name": "f", "origin": [0, 0, 0],
      "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1], "label": {"kind": "form", "family": "IFC", "part": "IfcColumn"},
      "form": {"recipes": [{"kind": "free"}]},
      "components": [{"id": 52, "type": 23, "base": [0, 0, 0], "top": [0, 0, 3000], "baseRadius": 500,
                      "topRadius": 500}]}])",
                                  "run", {{L"IFC_LOG_VERBOSE", L"1"}}, false);
  hsa::testing::ExpectValidIfcFile(Path("out/run.ifc"), "IFC2X3");
  EXPECT_EQ(Count(text, "IFCCOLUMN("), 1u);
  EXPECT_GT(Count(text, "IFCFACETEDBREP("), 0u);
  // Warning 62 when the verbose log is on (read once per process).
  if (VNIfcExporter_isVerboseLog()) {
    EXPECT_NE(vtest::ReadExportLog(Path("out/run.ifc.log")).find(L"ResID 62:"), std::wstring::npos);
  }
}

// What cannot be written is named with the reason whether the log is verbose or not, as an error
// that fails the run: a labelled form that gives neither recipes nor a body. A text, plain graphics
// of which no body can be made, is left out by the walk (named when verbose). A sheet labelled as a
// form, which has no recipes (a terrain, say), is written with the sheet as its body. The walk
// counts what it wrote.
TEST_F(ElementRun, ElementsThatCannotBeWrittenAreNamed) {
  const std::string text = Export(R"([
      {"id": 81, "pos": 1, "type": 2, "level": 1, "name": "c", "origin": [0, 0, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1],
       "label": {"kind": "form", "family": "IFC", "part": "IfcColumn"}},
      {"id": 82, "pos": 2, "type": 6, "level": 1, "label": {"kind": "form", "family": "IFC", "part": "IfcSlab"},
       "vertices": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]]},
      {"id": 83, "pos": 3, "type": 17, "level": 1, "text": "t", "origin": [0, 0, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1],
       "size": {"width": 250, "height": 250}, "font": "Arial", "justification": 0}])",
                                  "run", {}, false);
  hsa::testing::ExpectValidIfcFile(Path("out/run.ifc"), "IFC2X3");
  EXPECT_EQ(Count(text, "IFCSLAB("), 1u);
  EXPECT_EQ(Count(text, "IFCCOLUMN("), 0u);
  std::vector<std::tuple<int, std::string, int>> named;  // priority, element, message number
  std::string exported;
  for (const otest::LogRecord& r : otest::LogRecords(vtest::ReadExportLog(Path("out/run.ifc.log")))) {
    if (r.number >= 21 && r.number <= 26)
      named.emplace_back(r.priority, r.element, r.number);  // an element not written
    if (r.number == 44) exported = r.text;
  }
  EXPECT_EQ(named, (std::vector<std::tuple<int, std::string, int>>{{10, "81", 25}}));
  EXPECT_EQ(exported.rfind("1 elements of ", 0), 0u) << exported;
}

// An element mapped to IfcOpeningElement (here a cell that cuts, its body the volume it cuts) voids
// the element it lies in, by which it is placed, and is in no storey; one that lies in no element is
// not written, and the log says so.
TEST_F(ElementRun, AnOpeningOfItsOwnVoidsTheElementItLiesIn) {
  const std::string cell = R"({"id": %d, "pos": %d, "type": 2, "level": 1,
      "label": {"kind": "adfCell", "family": "IFC", "part": "IfcOpeningElement"},
      "adfCell": {"outline": [[%d, 1000, 0], [%d, 1000, 0], [%d, 2000, 0], [%d, 2000, 0]],
        "localCoords": [1, 0, 0, %d, 0, 1, 0, 1000, 0, 0, 1, 0],
        "perforators": [{"profile": [[%d, 1000, 0], [%d, 1000, 0], [%d, 2000, 0], [%d, 2000, 0]],
                         "direction": [0, 0, -1], "depth": 250}]}})";
  const auto at = [&cell](int id, int pos, int x) {
    return pw::FormatA(cell.c_str(), id, pos, x, x + 1000, x + 1000, x, x, x, x + 1000, x + 1000, x);
  };
  const std::string text = Export(R"([{"id": 91, "pos": 1, "type": 2, "level": 1,
      "label": {"kind": "form", "family": "IFC", "part": "IfcSlab"},
      "form": {"recipes": [{"kind": "slab", "floorType": 56, "base": {"outline": [[0, 0, 0], [4000, 0, 0],
        [4000, 3000, 0], [0, 3000, 0]]}, "thickness": 250, "sweepDirection": [0, 0, -1]}]}}, )" +
                                  at(92, 2, 1000) + ", " + at(93, 3, 9000) + "]");
  hsa::testing::ExpectValidIfcFile(Path("out/run.ifc"), "IFC2X3");
  ASSERT_EQ(Count(text, "IFCOPENINGELEMENT("), 1u);
  const std::regex slab(R"(#(\d+)=IFCSLAB\()"),
      opening(R"(#(\d+)=IFCOPENINGELEMENT\('[^']*',#\d+,'[^']*','[^']*:(\d+)',[^,]*,#(\d+),)");
  std::smatch slabId, openingId;
  ASSERT_TRUE(std::regex_search(text, slabId, slab));
  ASSERT_TRUE(std::regex_search(text, openingId, opening)) << text;
  EXPECT_EQ(openingId[2].str(), "92");
  EXPECT_TRUE(std::regex_search(
      text, std::regex("IFCRELVOIDSELEMENT\\([^;]*,#" + slabId[1].str() + ",#" + openingId[1].str() + "\\);")));
  // Placed relative to the slab's placement; contained in nothing.
  const std::smatch slabPlacement = [&] {
    std::smatch m;
    std::regex_search(text, m,
                      std::regex("#" + slabId[1].str() + R"(=IFCSLAB\('[^']*',#\d+,'[^']*','[^']*',[^,]*,#(\d+),)"));
    return m;
  }();
  ASSERT_FALSE(slabPlacement.empty());
  EXPECT_TRUE(std::regex_search(
      text, std::regex("#" + openingId[3].str() + "=IFCLOCALPLACEMENT\\(#" + slabPlacement[1].str() + ",")));
  EXPECT_FALSE(
      std::regex_search(text, std::regex("IFCRELCONTAINEDINSPATIALSTRUCTURE\\([^;]*#" + openingId[1].str() + "[,)]")));
  std::vector<std::pair<int, std::string>> notExported;
  for (const otest::LogRecord& r : otest::LogRecords(vtest::ReadExportLog(Path("out/run.ifc.log"))))
    if (r.number == MSG_OPENING_IN_NO_ELEMENT) notExported.emplace_back(r.priority, r.text);
  CString expected;
  Corvane::IFC::CMessageOut::Format(expected, MSG_OPENING_IN_NO_ELEMENT, std::wstring(L"93"));
  EXPECT_EQ(notExported,
            (std::vector<std::pair<int, std::string>>{{11, pw::ToUtf8(std::wstring(expected.GetString()))}}));
}

}  // namespace

namespace {

// With the verbose log every element the walk leaves out is named with the reason; what is
// exported is not (a plain cylinder, a proxy named after its element; a space of the design, which
// has no storeys, under the site). A space whose footprint makes no form is named whether verbose
// or not, an error that fails the run. The example's settings with the filter that writes quantity
// sets, which show the space's finish floor.
TEST_F(ElementRun, ElementsLeftOutAreNamedWithTheReason) {
  namespace fs = std::filesystem;
  const fs::path settings = Scratch() / "settings";
  fs::copy(fs::path(HSA_SOURCE_DIR) / "examples" / "settings", settings, fs::copy_options::recursive);
  fs::copy_file(settings / "IFC_CV20-QTOFilter.set", settings / "IFC_CV20Filter.set",
                fs::copy_options::overwrite_existing);
  const std::wstring settingsFolder = pw::FromUtf8(settings.string() + "/");
  const std::string text =
      Export(R"([
      {"id": 61, "pos": 1, "type": 3, "level": 1, "vertices": [[0, 0, 0], [1000, 0, 0]]},
      {"id": 62, "pos": 2, "type": 27, "level": 1, "order": 2, "closed": false, "poles": [[0, 0, 0], [1000, 0, 0]]},
      {"id": 63, "pos": 3, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
       "space": {"spaceType": 1, "height": 2800, "footprint": [[0, 0, 0], [4000, 0, 0], [8000, 0, 0]]}},
      {"id": 64, "pos": 4, "type": 23, "level": 1, "base": [0, 0, 0], "top": [0, 0, 3000], "baseRadius": 500,
       "topRadius": 500},
      {"id": 65, "pos": 5, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
       "space": {"spaceType": 1, "height": 2800,
                 "footprint": [[0, 0, 500], [4000, 0, 500], [4000, 3000, 500], [0, 3000, 500]]}}])",
             "run", {{L"IFC_LOG_VERBOSE", L"1"}, {L"IFCDIR_SETTING", settingsFolder.c_str()}}, false);
  hsa::testing::ExpectValidIfcFile(Path("out/run.ifc"), "IFC2X3");
  ASSERT_EQ(Count(text, "IFCBUILDINGELEMENTPROXY("), 1u);
  const size_t proxy = text.find("IFCBUILDINGELEMENTPROXY(");
  EXPECT_NE(text.substr(proxy, text.find(';', proxy) - proxy).find(",'64',"), std::string::npos);  // its Name
  // The space is the site's part, its finish floor 500 above the site's origin.
  ASSERT_EQ(Count(text, "IFCSPACE("), 1u);
  const std::regex site(R"(#(\d+)=IFCSITE\()"), space(R"(#(\d+)=IFCSPACE\()");
  std::smatch siteId, spaceId;
  ASSERT_TRUE(std::regex_search(text, siteId, site));
  ASSERT_TRUE(std::regex_search(text, spaceId, space));
  EXPECT_TRUE(std::regex_search(
      text, std::regex("IFCRELAGGREGATES\\([^;]*,#" + siteId[1].str() + ",\\(#" + spaceId[1].str() + "\\)\\);")));
  EXPECT_NE(text.find("IFCQUANTITYLENGTH('FinishFloorHeight',$,$,5.E-04);"), std::string::npos) << text.substr(0, 2000);
  if (!VNIfcExporter_isVerboseLog()) GTEST_SKIP() << "IFC_LOG_VERBOSE is read once per process: read off before";
  const std::wstring log = vtest::ReadExportLog(Path("out/run.ifc.log"));
  const struct {
    int number;
    std::string text;
  } expected[] = {
      {kVNIfcMsgLeftOutPlainGraphics, Text(kVNIfcMsgLeftOutPlainGraphics, std::wstring(L"61"), std::wstring(L"3"))},
      {kVNIfcMsgLeftOutType, Text(kVNIfcMsgLeftOutType, std::wstring(L"62"), std::wstring(L"27"))},
      {kVNIfcMsgLeftOutNoSpaceForm, Text(kVNIfcMsgLeftOutNoSpaceForm, std::wstring(L"63"), std::wstring())},
  };
  for (const auto& e : expected) {
    EXPECT_NE(e.text.find("is left out"), std::string::npos) << e.text;
    EXPECT_NE(log.find(L"ResID " + std::to_wstring(e.number) + L": " + pw::FromUtf8(e.text)), std::wstring::npos)
        << e.text;
  }
  EXPECT_EQ(log.find(L"Element 64 is left out"), std::wstring::npos);
}

// A form that carries no label is a proxy of its body, which its recipes make as a cell's would (the
// nested bodies come first, and a form cell has none), as in the IFC4 views: its bounding box is its
// form's, in metres.
TEST_F(ElementRun, AnUnlabelledFormIsAProxyOfItsBody) {
  const std::string slab = R"("form": {"recipes": [{"kind": "slab", "base": {"outline": [[0, 0, 0], [4000000, 0, 0],
      [4000000, 3000000, 0], [0, 3000000, 0]]}, "thickness": 200000, "sweepDirection": [0, 0, -1]}]})";
  const std::string wall = R"("form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 0, 0],
      "end": [5000000, 0, 0]}, "thickness": 200000, "height": 2800000, "offsetType": 2}]})";
  const struct {
    const char* what;
    std::string element;
    double box[3];  // the bounding box's dimensions
  } cases[] = {
      {"a slab", R"({"id": 21, "pos": 1, "type": 2, "level": 1, )" + slab + "}", {4, 3, 0.2}},
      {"a wall", R"({"id": 21, "pos": 1, "type": 2, "level": 1, )" + wall + "}", {5, 0.2, 2.8}},
      {"a smart slab", R"({"id": 21, "pos": 1, "type": 2, "level": 1, "flags": ["smart"], )" + slab + "}", {4, 3, 0.2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Export("[" + c.element + "]");
    hsa::testing::ExpectValidIfcFile(Path("out/run.ifc"), "IFC2X3");
    EXPECT_EQ(Count(text, "=IFCBUILDINGELEMENTPROXY("), 1u);
    EXPECT_EQ(Count(text, "IFCSHAPEREPRESENTATION(#"), 2u) << "its body and its box";
    std::smatch box;
    ASSERT_TRUE(std::regex_search(text, box, std::regex(R"(IFCBOUNDINGBOX\(#\d+,([^,]+),([^,]+),([^)]+)\))")));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::stod(box[k + 1].str()), c.box[k], 1e-6) << k;
    for (const otest::LogRecord& r : otest::LogRecords(vtest::ReadExportLog(Path("out/run.ifc.log"))))
      EXPECT_NE(r.number, kVNIfcMsgNoBody);
  }
}

// A space without a data group of the space's type (as the import makes them) is swept by its own
// height, not raised to the export tolerance (5000 UOR), which with the host's units would make a
// space reach into the storey above.
TEST_F(ElementRun, ASpaceWithoutDataGroupIsSweptByItsOwnHeight) {
  const std::string text = Export(R"([
      {"id": 71, "pos": 1, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
       "space": {"spaceType": 1, "height": 2800,
                 "footprint": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]]}}])");
  hsa::testing::ExpectValidIfcFile(Path("out/run.ifc"), "IFC2X3");
  ASSERT_EQ(Count(text, "IFCSPACE("), 1u);
  // 2800 UOR in the file's length unit (5000 would be 0.005).
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(IFCEXTRUDEDAREASOLID\([^;]*,0\.0028\);)"))) << text.substr(0, 3000);
}

}  // namespace

namespace {

// The arguments of entity #id of a STEP text, split at their top-level commas; empty when absent.
std::vector<std::string> Arguments(const std::string& text, const std::string& id) {
  const std::string head = id + "=";
  size_t at = text.find("\n" + head);
  if (at == std::string::npos) return {};
  at = text.find('(', at);
  std::vector<std::string> out(1);
  int depth = 0;
  for (size_t k = at + 1; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\'') {  // a string, its quotes doubled inside
      const size_t end = text.find('\'', k + 1);
      out.back() += text.substr(k, end - k + 1);
      k = end;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) break;
    if (c == ',' && depth == 0) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

std::vector<double> Numbers(const std::string& list) {
  std::vector<double> out;
  std::istringstream in(list.substr(list.find('(') + 1));
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stod(item));
  return out;
}

// Where a product stands: its placement's location, summed up its chain (the site's, building's
// and storey's placements do not turn), and the x axis of its own placement.
struct Standing {
  double x = 0, y = 0, z = 0, axisX = 1, axisY = 0;
};
Standing StandingOf(const std::string& text, const std::string& placement) {
  Standing s;
  bool own = true;
  for (std::string p = placement; p.rfind('#', 0) == 0; own = false) {
    const std::vector<std::string> local = Arguments(text, p);
    const std::vector<std::string> axes = Arguments(text, local.at(1));
    const std::vector<double> at = Numbers(Arguments(text, axes.at(0)).at(0));
    s.x += at.at(0);
    s.y += at.at(1);
    s.z += at.size() > 2 ? at[2] : 0;
    if (own && axes.size() > 2 && axes[2].rfind('#', 0) == 0) {
      const std::vector<double> direction = Numbers(Arguments(text, axes[2]).at(0));
      s.axisX = direction.at(0);
      s.axisY = direction.at(1);
    }
    p = local.at(0);
  }
  return s;
}

// A shared-cell instance stands for one product (the import makes one of each product that shares
// its body with others): each instance of a definition that holds a frame is its own product, with
// its instance's GlobalId, standing where its instance does, on the one body its definition gives.
TEST_F(ElementRun, EachInstanceOfASharedFrameIsItsOwnProductWhereItStands) {
  const std::string text = Export(R"([
      {"id": 81, "pos": 1, "type": 35, "level": 1, "name": "#IFC#-7", "origin": [0, 0, 0],
       "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1], "ids": [{"value": 0, "guid": "3ab8ee1d-07ad-41b9-8f24-a55884e7e655"}],
       "label": {"kind": "frame", "family": "IFC", "part": "IfcFurnishingElement", "externalType": 60}},
      {"id": 82, "pos": 2, "type": 35, "level": 1, "name": "#IFC#-7", "origin": [5000, 3000, 0],
       "matrix": [0, -1, 0, 1, 0, 0, 0, 0, 1], "ids": [{"value": 0, "guid": "3ab8ee1d-07ad-41b9-8f24-a55884e7c598"}],
       "label": {"kind": "frame", "family": "IFC", "part": "IfcFurnishingElement", "externalType": 60}}],
     "sharedCellDefinitions": [{"name": "#IFC#-7", "label": "", "components": [{"type": 2, "level": 1,
       "name": "#IFC#-7", "label": {"kind": "frame", "family": "IFC", "part": "IfcFurnishingElement"},
       "frame": {"frameType": 36, "element": {"type": 2, "level": 1, "components": [
         {"type": 18, "level": 1, "flags": ["embeddedBrep"], "components": [
           {"type": 6, "level": 1, "vertices": [[100, 200, 0], [1100, 200, 0], [1100, 700, 0], [100, 700, 0]]},
           {"type": 6, "level": 1, "vertices": [[100, 200, 900], [1100, 200, 900], [1100, 700, 900],
                                                [100, 700, 900]]}]}]}}}]}])");
  hsa::testing::ExpectValidIfcFile(Path("out/run.ifc"), "IFC2X3");
  EXPECT_EQ(Count(text, "=IFCREPRESENTATIONMAP("), 1u);
  EXPECT_EQ(Count(text, "=IFCMAPPEDITEM("), 2u);
  const std::regex product(R"(\n(#\d+)=IFCFURNISHINGELEMENT\()");
  std::map<std::string, Standing> byGlobalId;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), product); it != std::sregex_iterator(); ++it) {
    const std::vector<std::string> args = Arguments(text, (*it)[1].str());
    byGlobalId[args.at(0)] = StandingOf(text, args.at(5));
  }
  ASSERT_EQ(byGlobalId.size(), 2u) << text.substr(0, 3000);
  const Standing first = byGlobalId["'" + StoredGuid(1) + "'"], second = byGlobalId["'" + StoredGuid(2) + "'"];
  // The second stands 5000 x 3000 units of resolution from the first, turned by a quarter.
  const double unit = second.x - first.x;
  EXPECT_GT(unit, 0.0);
  EXPECT_NEAR(second.y - first.y, unit * 3000.0 / 5000.0, 1e-9);
  EXPECT_NEAR(first.axisX, 1.0, 1e-9);
  EXPECT_NEAR(second.axisX, 0.0, 1e-9);
  EXPECT_NEAR(second.axisY, 1.0, 1e-9);
}

}  // namespace
