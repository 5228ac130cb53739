// Grid systems as IfcGrids: the switch, axes sorted by kind, descriptions,
// one footprint curve per written axis, the container the grid names, and a
// grid without any axis curve, or without U or V axes, left out.
#include <velmora/export/Grids.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/grids/grids.h>
#include <hsa/testhost.h>
#include <ifc4/IfcBuildingStorey.h>
#include <hsa/port/text.h>
#include <ifc4/IfcCurve.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricSetSelect.h>
#include <ifc4/IfcGrid.h>
#include <ifc4/IfcGridAxis.h>
#include <ifc4/IfcIndexedPolyCurve.h>
#include <ifc4/IfcObjectPlacement.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcRepresentationContext.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/SpatialStructure.h>

#include "ExportTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

// Three grid systems: "Main" on the first floor (named first) with axes of
// kinds 1, 2 and 7, "Other" on the ground floor (the second and third names
// agree) with a V and a U axis, "OnlyV" with V axes alone.
constexpr const char* kGrids = R"("grids": [
  {"guid": "{0b7f3c52-9d41-4e2a-8f63-5c1d2e3f4a5b}", "name": "Main", "descriptions": ["", "Second"],
   "container": ["First Floor", "Block", "Site"],
   "axes": [{"tag": "A", "kind": 1, "line": [[0, 0, 0], [0, 8000, 0]]},
            {"tag": "1", "kind": 2, "line": [[0, 0, 0], [12000, 0, 0]]},
            {"tag": "D", "kind": 7, "line": [[0, 0, 0], [6000, 6000, 0]]}]},
  {"guid": "{1c8a4d63-0e52-4f3b-9a74-6d2e3f4a5b6c}", "name": "Other", "descriptions": ["A", ""],
   "container": ["Nowhere", "Ground Floor", "Ground Floor"],
   "axes": [{"tag": "X", "kind": 4, "line": [[0, 0, 0], [1000, 0, 0]]},
            {"tag": "Y", "kind": 3, "line": [[0, 0, 0], [0, 1000, 0]]}]},
  {"guid": "{2d9b5e74-1f63-4a4c-8b85-7e3f4a5b6c7d}", "name": "OnlyV", "descriptions": ["", ""],
   "container": ["Ground Floor", "", ""],
   "axes": [{"tag": "V1", "kind": 2, "line": [[0, 0, 0], [1000, 0, 0]]},
            {"tag": "V2", "kind": 6, "line": [[0, 500, 0], [1000, 500, 0]]}]}],
    "levels")";

// Collects each axis's tag in list order, so a test can compare a whole axis list with one vector
// of strings.
std::vector<std::string> Tags(stepkit::typed::EntityAggregate<ifc4::IfcGridAxis> axes) {
  std::vector<std::string> out;
  for (size_t i = 0; i < axes.size(); ++i) out.push_back(axes[i]->AxisTag());
  return out;
}

// Runs the grid export against the small design with the three grid systems above put in ahead of
// its levels.
class Grids : public vtest::ExportContextFixture {
 protected:
  std::string DesignText() const override {
    std::string text = vtest::SmallDesign();
    // The small design must hold the "levels" key; otherwise find gives npos and replace throws
    // std::out_of_range.
    const size_t at = text.find(R"("levels")");
    // Replaces the 8 characters of the quoted key with kGrids. kGrids ends with that same key, so
    // the grids array lands just before the levels and the levels stay intact.
    return text.replace(at, 8, kGrids);
  }

  // Lists the IfcGrid instances in cursor order. The tests read the first one as Main and the
  // second as Other.
  std::vector<ifc4::IfcGrid*> WrittenGrids() {
    std::vector<ifc4::IfcGrid*> out;
    RoseCursor cursor(Design(), ifc4::IfcGrid::Domain(), true);
    while (RoseObject* o = cursor.Next()) out.push_back(rose_cast<ifc4::IfcGrid>(o));
    return out;
  }
  // The storey whose containment holds the object; null when none.
  ifc4::IfcBuildingStorey* StoreyOf(RoseObject* object) {
    // Walks every containment relationship and returns the structure of the first one whose
    // related elements include the object.
    RoseCursor cursor(Design(), ifc4::IfcRelContainedInSpatialStructure::Domain(), true);
    while (RoseObject* o = cursor.Next()) {
      auto* rel = rose_cast<ifc4::IfcRelContainedInSpatialStructure>(o);
      const auto related = rel->RelatedElements();
      for (size_t i = 0; i < related.size(); ++i)
        if (related[i] == object) return rose_cast<ifc4::IfcBuildingStorey>(rel->RelatingStructure());
    }
    return nullptr;
  }
};

// Only "0" and text that is not a number turn grids off. An undefined switch or "1" gives two
// grids: Main and Other, with OnlyV left out.
TEST_F(Grids, TheSwitchWritesGridsUnlessItIsZero) {
  const struct {
    const wchar_t* value;  // null: undefined
    size_t grids;
  } cases[] = {{L"0", 0}, {L"abc", 0}, {nullptr, 2}, {L"1", 2}};
  for (const auto& c : cases) {
    // Grids from an earlier case are trashed, so each count covers only this case's export.
    for (ifc4::IfcGrid* g : WrittenGrids()) g->MoveToTrash();
    if (c.value)
      hsa::Session::Get().DefineCfg(L"IFC_EXP_GRID", c.value);
    else
      hsa::Session::Get().UndefineCfg(L"IFC_EXP_GRID");
    ExportGrids();
    EXPECT_EQ(WrittenGrids().size(), c.grids) << (c.value ? pw::ToUtf8(c.value) : "undefined");
  }
}

TEST_F(Grids, AxesByKindDescriptionsFootprintAndContainer) {
  // The storeys, as the passes make them for the elements on them.
  CSpatialStructure& spatial = *Context().Spatial();
  // The storeys must be made first: a grid goes only into a spatial node that already exists for
  // its container name.
  for (const wchar_t* ids : {L"9004", L"9005"})
    ASSERT_NE(spatial.FindOrCreateNode(spatial.FloorServices()->GetSpatialStructureElement(etest::IdPath(ids).get())),
              nullptr);
  ExportGrids();
  const auto grids = WrittenGrids();
  ASSERT_EQ(grids.size(), 2u);
  ifc4::IfcGrid* main = grids[0];
  ifc4::IfcGrid* other = grids[1];
  EXPECT_STREQ(main->Name(), "Main");
  EXPECT_STREQ(main->Description(), "Second");  // the first text empty: the second alone
  // Both descriptions are joined with ", " when the first is not empty, even if the second is: "A"
  // and "" give "A, ". Main's "" and "Second" give just "Second".
  EXPECT_STREQ(other->Description(), "A, ");
  EXPECT_EQ(Tags(main->UAxes()), std::vector<std::string>{"A"});
  EXPECT_EQ(Tags(main->VAxes()), std::vector<std::string>{"1"});
  EXPECT_EQ(Tags(main->WAxes()), std::vector<std::string>{"D"});
  // Other's kind 4 axis X is expected among the V axes and its kind 3 axis Y among the U axes,
  // just as Main puts kind 1 in U, kind 2 in V and kind 7 in W.
  EXPECT_EQ(Tags(other->VAxes()), std::vector<std::string>{"X"});
  EXPECT_EQ(Tags(other->UAxes()), std::vector<std::string>{"Y"});
  EXPECT_FALSE(other->isset_WAxes());
  EXPECT_EQ(main->UAxes()[0]->SameSense(), ROSE_TRUE);
  // One 2D curve per written axis, in axis order, in the "FootPrint" curve set.
  const auto representations = main->Representation()->Representations();
  ASSERT_EQ(representations.size(), 1u);
  auto* footprint = rose_cast<ifc4::IfcShapeRepresentation>(representations[0]);
  EXPECT_STREQ(footprint->RepresentationIdentifier(), "FootPrint");
  EXPECT_STREQ(footprint->RepresentationType(), "GeometricCurveSet");
  EXPECT_NE(footprint->ContextOfItems(), nullptr);
  auto* set = rose_cast<ifc4::IfcGeometricCurveSet>(footprint->Items()[0]);
  ASSERT_NE(set, nullptr);
  // Main has three axes, so the set holds three curves in U, V, W order. Each curve is the same
  // instance as the axis curve, not a copy.
  ASSERT_EQ(set->Elements().size(), 3u);
  EXPECT_EQ(set->Elements()[0]._IfcCurve(), main->UAxes()[0]->AxisCurve());
  EXPECT_EQ(set->Elements()[1]._IfcCurve(), main->VAxes()[0]->AxisCurve());
  EXPECT_EQ(set->Elements()[2]._IfcCurve(), main->WAxes()[0]->AxisCurve());
  EXPECT_NE(rose_cast<ifc4::IfcIndexedPolyCurve>(set->Elements()[0]._IfcCurve()), nullptr);
  // Contained in the storeys their containers name, placed relative to them.
  ASSERT_NE(StoreyOf(main), nullptr);
  EXPECT_STREQ(StoreyOf(main)->Name(), "First Floor");
  ASSERT_NE(StoreyOf(other), nullptr);
  EXPECT_STREQ(StoreyOf(other)->Name(), "Ground Floor");
  EXPECT_NE(main->ObjectPlacement(), nullptr);
  EXPECT_NE(main->GlobalId(), nullptr);
  // Both axis lists are required and never empty: OnlyV is left out with its axes and curves.
  const std::vector<std::string> briefs = etest::Briefs();
  // Other's first container name, Nowhere, matches no storey, yet it still lands on Ground Floor.
  // OnlyV, with no U axis, leaves a single brief and nothing else.
  EXPECT_EQ(std::count(briefs.begin(), briefs.end(), "Grid OnlyV is not exported: it needs U and V axes"), 1);
  // Five axes (Main's three and Other's two), two curve sets and five curves: nothing of OnlyV's
  // two axes remains.
  EXPECT_EQ(etest::All<ifc4::IfcGridAxis>(Design()).size(), 5u);
  EXPECT_EQ(etest::All<ifc4::IfcGeometricCurveSet>(Design()).size(), 2u);
  EXPECT_EQ(etest::All<ifc4::IfcCurve>(Design()).size(), 5u);
  // The design is saved before validation, because the checker reads the written file.
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// A grid system of the test's own: no axes at all.
class EmptyGrid : public IGridSystem {
 public:
  // Preparation succeeds, so the only thing that keeps this grid out is its lack of axes.
  StatusInt Prepare() override { return HSA_SUCCESS; }
  void GetIdentifier(std::wstring& guid) const override { guid = L"{2d9b5e74-1f63-4a4c-8b85-7e3f4a5b6c7d}"; }
  void GetName(std::wstring& name) const override { name = L"Empty"; }
  void GetDescription1(std::wstring& text) const override { text.clear(); }
  void GetDescription2(std::wstring& text) const override { text.clear(); }
  // The first container name is a storey the small design has, so a container node is found and
  // the export gets as far as the axes.
  void GetContainerInfo(std::wstring& a, std::wstring& b, std::wstring& c) const override {
    a = L"Ground Floor";
    b.clear();
    c = L"x";
  }
  // With no axis list there are no curves to write, which is the case under test.
  IGridAxisList* GetAxes() const override { return nullptr; }
};

// The export returns null and leaves behind neither a grid nor an orphaned curve set.
TEST_F(Grids, AGridWithoutAxisCurvesIsLeftOut) {
  EmptyGrid grid;
  SpatialNode* node = Grid_FindContainer(grid);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Grid_Export(grid, node), nullptr);
  EXPECT_TRUE(WrittenGrids().empty());
  RoseCursor sets(Design(), ifc4::IfcGeometricCurveSet::Domain(), true);
  EXPECT_EQ(sets.Next(), nullptr);
}

// The example's grid, exported with the design-transfer view with B-splines.
class ExampleGrid : public vtest::DesignFixture {
 protected:
  void SetUp() override {
    vtest::DesignFixture::SetUp();
    // A fatal failure or skip in the base setup stops this setup before the example design is
    // loaded.
    if (HasFatalFailure() || IsSkipped()) return;
    std::string error;
    ASSERT_TRUE(vtest::LoadExampleDesign(&error)) << error;
    // The export runs through the named filter setting rather than the default one.
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_DTV4bsFilter.set");
  }
};

TEST_F(ExampleGrid, TheGridWithItsAxesOnTheGroundFloor) {
  const std::string path = ScratchPath("house.ifc");
  vtest::HeaderList header;
  VelmoraAPI_Export(pw::FromUtf8(path).c_str(), 1.0, 1000.0, header.Get(), false, false);
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(path, "IFC4");
  // The count from the external checker is compared only when that checker was available to run.
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcGrid"), 1);
  }
  // Reads the written file back, so the grid is checked as it was stored, not as it sat in memory.
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  const auto grids = etest::All<ifc4::IfcGrid>(design);
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_STREQ(grids[0]->Name(), "Grid");
  EXPECT_STREQ(grids[0]->Description(), "Main grid, Structural");
  EXPECT_EQ(Tags(grids[0]->UAxes()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Tags(grids[0]->VAxes()), (std::vector<std::string>{"1", "2"}));
  bool onGroundFloor = false;
  for (auto* rel : etest::All<ifc4::IfcRelContainedInSpatialStructure>(design)) {
    auto* storey = rose_cast<ifc4::IfcBuildingStorey>(rel->RelatingStructure());
    // The null check skips relationships whose relating structure is not a storey; only one naming
    // Ground Floor and holding the grid counts.
    onGroundFloor |=
        storey && std::string(storey->Name()) == "Ground Floor" && rel->RelatedElements().contains(grids[0]);
  }
  EXPECT_TRUE(onGroundFloor);
  // The read design is trashed so it does not remain in the session after the test.
  RoseInterface::Trash(design);
}

}  // namespace
