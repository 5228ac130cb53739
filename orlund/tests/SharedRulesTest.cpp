// The rules both engines read host data by (the sweep of a form recipe, floor kinds, element type
// families): one design per case exported through the key-in to IFC4 and to IFC2x3, each file
// holding what that engine writes for the case. Where the engines differ (a path of lines is
// breps in both, for reasons of each engine's own) the difference is not the shared reading's.
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <orlund/ElementLog.h>
#include <velmora/testing/ExportFixture.h>

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;

class SharedRules : public PluginFixture {
 protected:
  // The file the key-in writes for the elements in that view.
  // `whole` false: the run fails, as a run that loses a body does.
  std::string Export(const std::string& elements, const wchar_t* view, bool verbose = false, bool whole = true) {
    hsa::Session::Get().Reset();
    StartNormally("{}", "", elements + R"(, "levels": [{"id": 1, "name": "A", "displayed": true}])");
    if (HasFatalFailure()) return "";
    if (verbose) Define(L"IFC_LOG_VERBOSE", L"1");
    const std::wstring file = W("out/case.ifc");
    EXPECT_EQ(Keyin(L"ifc export " + file + L" M:" + view), whole);
    return otest::ReadFile(Path("out/case.ifc"));
  }
};

// A form cell of one recipe, mapped to IfcWall.
std::string Form(const std::string& recipe) {
  return R"([{"id": 100, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "IFC", "part": "IfcWall"},
    "form": {"recipes": [)" +
         recipe + "]}}]";
}

std::string Wall(int floorType) {
  return R"({"kind": "linear", "floorType": )" + std::to_string(floorType) +
         R"(, "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 200, "height": 3000, "offsetType": 2,
    "features": []})";
}

std::string PathRecipe(const std::string& points) {
  return R"({"kind": "path", "floorType": 50, "base": {"profile": [[0, -100, 0], [0, 100, 0], [0, 100, 200],
    [0, -100, 200]], "path": )" +
         points + "}}";
}

// A slab swept down from its outline.
const std::string kSlabDown = R"({"kind": "slab", "floorType": 56, "base": {"outline": [[0, 0, 0], [4000, 0, 0],
    [4000, 3000, 0], [0, 3000, 0]]}, "thickness": 250, "sweepDirection": [0, 0, -1]})";

const std::string kArcWall = R"({"kind": "arc", "floorType": 50, "base": {"centre": [0, -5000, 0], "radius": 5000,
    "start": 1.5707963267948966, "sweep": -0.5}, "thickness": 100, "height": 2800, "offsetType": 3, "features": []})";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SharedRules, EachEngineWritesWhatItsRulesMakeOfTheHostData) {
  // Entity names each engine writes for the case, and those it must not write.
  struct Written {
    std::vector<std::string> present, absent;
  };
  const struct Case {
    const char* what;
    std::string elements;
    Written ifc4, ifc2x3;
  } cases[] = {
      {"straight sweep",
       Form(Wall(50)),
       {{"IFCWALL(", "IFCEXTRUDEDAREASOLID(", "IFCRECTANGLEPROFILEDEF("}, {"IFCPOLYGONALFACESET("}},
       {{"IFCWALL(", "IFCEXTRUDEDAREASOLID("}, {"IFCFACETEDBREP("}}},
      {"reversed sweep",
       Form(kSlabDown),
       {{"IFCEXTRUDEDAREASOLID("}, {"IFCPOLYGONALFACESET("}},
       {{"IFCEXTRUDEDAREASOLID("}, {"IFCFACETEDBREP("}}},
      {"arc",
       Form(kArcWall),
       {{"IFCEXTRUDEDAREASOLID(", "IFCARBITRARYCLOSEDPROFILEDEF("}, {"IFCPOLYGONALFACESET("}},
       {{"IFCEXTRUDEDAREASOLID(", "IFCARBITRARYCLOSEDPROFILEDEF("}, {"IFCFACETEDBREP("}}},
      {"path of one line",
       Form(PathRecipe("[[0, 0, 0], [4000, 0, 0]]")),
       {{"IFCPOLYGONALFACESET("}, {"IFCEXTRUDEDAREASOLID("}},
       {{"IFCFACETEDBREP("}, {"IFCEXTRUDEDAREASOLID("}}},
      {"path of two lines",
       Form(PathRecipe("[[0, 0, 0], [4000, 0, 0], [4000, 3000, 0]]")),
       {{"IFCPOLYGONALFACESET("}, {"IFCEXTRUDEDAREASOLID("}},
       {{"IFCFACETEDBREP("}, {"IFCEXTRUDEDAREASOLID("}}},
      {"floor kind 72",
       Form(Wall(72)),
       {{"IFCWALL(", "IFCPOLYGONALFACESET("}, {"IFCEXTRUDEDAREASOLID("}},
       {{"IFCWALL(", "IFCFACETEDBREP("}, {"IFCEXTRUDEDAREASOLID("}}},
      {"floor kind 73",
       Form(Wall(73)),
       {{"IFCWALL(", "IFCPOLYGONALFACESET("}, {"IFCEXTRUDEDAREASOLID("}},
       {{"IFCWALL(", "IFCFACETEDBREP("}, {"IFCEXTRUDEDAREASOLID("}}},
      {"refused type",
       R"([{"id": 7, "pos": 1, "type": 37, "level": 1}])",
       {{}, {"IFCBUILDINGELEMENTPROXY(", "IFCPRODUCTDEFINITIONSHAPE("}},
       {{}, {"IFCBUILDINGELEMENTPROXY(", "IFCPRODUCTDEFINITIONSHAPE("}}},
      {"curve without mapping",
       R"([{"id": 7, "pos": 1, "type": 3, "level": 1, "vertices": [[0, 0, 0], [1000, 0, 0]]}])",
       {{}, {"IFCBUILDINGELEMENTPROXY(", "IFCPRODUCTDEFINITIONSHAPE("}},
       {{}, {"IFCBUILDINGELEMENTPROXY(", "IFCPRODUCTDEFINITIONSHAPE("}}},
      {"cell without mapping",
       R"([{"id": 7, "pos": 1, "type": 2, "level": 1, "components": [{"id": 8, "type": 23,
         "base": [0, 0, 0], "top": [0, 0, 3000], "baseRadius": 500, "topRadius": 500}]}])",
       {{"IFCBUILDINGELEMENTPROXY(", "IFCPOLYGONALFACESET("}, {}},
       {{"IFCBUILDINGELEMENTPROXY(", "IFCFACETEDBREP("}, {}}},
  };
  for (const Case& c : cases) {
    for (const bool ifc4 : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (ifc4 ? " IFC4" : " IFC2x3"));
      const std::string text = Export(c.elements, ifc4 ? L"IFC4_RV" : L"IFC2x3_CV");
      ASSERT_FALSE(text.empty());
      const Written& w = ifc4 ? c.ifc4 : c.ifc2x3;
      for (const std::string& name : w.present) EXPECT_GT(Count(text, name), 0u) << name;
      for (const std::string& name : w.absent) EXPECT_EQ(Count(text, name), 0u) << name;
    }
  }
}

// A path sweep whose profile is a line: the host's kernel cannot sweep it ("solid: pipe profile").
// The IFC4 engine writes no body and its message says why; the IFC2x3 loggers end the line of a
// failed element with the reason (here after the host failed to make the form's body).
TEST_F(SharedRules, TheHostsReasonReachesTheLogOfEachEngine) {
  const std::string flat = Form(R"({"kind": "path", "floorType": 50, "base": {"profile": [[0, -100, 0], [0, 0, 0],
    [0, 100, 0]], "path": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0]]}})");
  Export(flat, L"IFC4_RV", false, false);
  const std::wstring ifc4 = vtest::ReadExportLog(Path("out/case.ifc.log"));
  EXPECT_NE(ifc4.find(L"solid: pipe profile (element ID: 100"), std::wstring::npos) << pw::ToUtf8(ifc4);

  KCElementDescr* element = Read(1);
  hsa::Owned<hsaVNFormRecipeList_free> recipes;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element), HSA_SUCCESS);
  hsa::Owned<hsaVNBrepList_free> body;
  EXPECT_NE(hsaVNFormRecipe_getBrepList(hsaVNFormRecipeList_getFormRecipe(recipes, 0), body.Out(), 0, 1, 0),
            HSA_SUCCESS);
  hsa::TheJournal().Clear();
  VNIfcExporter_logElementError(nullptr, element, nullptr, 25);
  hsaElmdscr_freeAll(&element);
  const std::vector<std::string> briefs = Messages(10);
  ASSERT_EQ(briefs.size(), 1u);
  EXPECT_EQ(briefs[0], "Element 100: no body could be made of it. (solid: pipe profile)");
}

}  // namespace
