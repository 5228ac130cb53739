// The spatial structure of an export: project with units and site at the
// start, buildings and storeys on demand by the assignment of the model, one
// containment and one aggregation per spatial element, and the state tables.
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/crt.h>
#include <hsa/testhost.h>
#include <stepkit/testing/ifccheck_gtest.h>
#include <stepkit/instances.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/SpatialStructureData.h"
#include "engine/Units.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcConversionBasedUnit.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcMonetaryUnit.h"
#include "ifc2x3/IfcSIUnit.h"
#include "ifc2x3/IfcUnitEnum.h"
#include "ifc2x3/IfcObjectPlacement.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelAssignsToGroup.h"
#include "ifc2x3/IfcRelationship.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcUnitAssignment.h"
#include "testing/ModelFixture.h"

using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

// A model in millimetres: a site with building "Block" (floors "Ground Floor"
// at 0 and "First Floor" at 3000) and three lines at the heights 100, 3500
// and 9000, the last one the host project's element.
// With spatialElements the building (17) and its floors (18) have host elements, so that their
// property rows are read.
std::string PlanDesign(bool withSite, int masterUnit, const std::string& references, int buildingBase = 0,
                       bool spatialElements = false) {
  const std::string building = spatialElements ? R"("elementId": 17, )" : "";
  const std::string floor = spatialElements ? R"("elementId": 18, )" : "";
  const std::string site = withSite
                               ? R"(, "site": {"name": ["Site"], "ids": [{"value": 9002}], "buildings": [
      {"name": ["Block"], "ids": [{"value": 9003}], )" +
                                     building + R"("baseElevation": )" + std::to_string(buildingBase) + R"(, "floors": [
        {"name": ["Ground Floor"], "description": "GF", "ids": [{"value": 9004}], "floorType": 1, )" +
                                     floor + R"("elevation": 0, "baseElevation": 0},
        {"name": ["First Floor"], "description": "1F", "ids": [{"value": 9005}], "floorType": 1, )" +
                                     floor + R"("elevation": 3000, "baseElevation": 3000}]}]})"
                               : "";
  return R"({"format": "hsa-design/1",
  "models": [{"id": 0, "name": "Default", "units": {"master": )" +
         std::to_string(masterUnit) + R"(, "storage": 2075, "uorPerStorage": 1000.0},
    "elements": [
      {"id": 17, "pos": 1, "type": 3, "vertices": [[0, 0, 100], [1000, 0, 100]]},
      {"id": 18, "pos": 2, "type": 3, "vertices": [[0, 0, 3500], [1000, 0, 3500]]},
      {"id": 19, "pos": 3, "type": 3, "vertices": [[0, 0, 9000], [1000, 0, 9000]]}]}],)" +
         references + R"(
  "spatial": {"project": {"name": ["Plan Project"], "ids": [{"value": 9001}], "elementId": 19)" +
         site + "}}}";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string NameOf(const ifc2x3::IfcRoot* root) { return root && root->isset_Name() ? root->Name() : "<none>"; }

// The export road of the plug-in up to the element marks, on the plan design
// with the assignment of its model given as a line of the assignment file
// ("0 <ids> <mode>"; empty: no file).
class SpatialRoad : public ModelFixture {
 protected:
  void Begin(const std::string& assignment, bool withSite = true, int masterUnit = 2125,
             const std::string& references = "", int buildingBase = 0, bool spatialElements = false) {
    std::string error;
    const std::string plan = (m_designFolder.Path() / "plan.plx").string();
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
        PlanDesign(withSite, masterUnit, references, buildingBase, spatialElements), plan, &error))
        << error;
    hsa::Session::Get().DefineCfg(L"KQ_FLOORMASTER_PLX", m_designFolder.W("plan.plx"));
    std::filesystem::remove(m_designFolder.Path() / "SpatialAssignment.floors");
    if (!assignment.empty())
      std::ofstream(m_designFolder.Path() / "SpatialAssignment.floors") << "FILE " << plan << "\nDefault\n"
                                                                        << assignment << "\n";
    // The spatial services are read when the model is made: after the design.
    VNTarquenModel_free(&m_model);
    m_model = VNTarquenModel_construct(m_parser);
    ASSERT_NE(m_model, nullptr);
    VNTarquenModel_setScaleUORsToMeters(m_model, 1000.0);
    m_model->viewDefinition->Load();
    OpenForWrite("spatial");
    VNTarquenModel_addDefaultObjs(m_model);
  }
  SpatialStructureData& Spatial() { return *m_model->spatialStructure; }

  // One element through the marks, made a wall (a space when asked) and filed.
  ifc2x3::IfcProduct* Export(uint32_t position, const wchar_t* ifcClass = L"IfcWall") {
    KCElementDescr* element = nullptr;
    if (hsaElmdscr_read(&element, position, hsaModelRef_getActive()) != 0) return nullptr;
    m_elements.emplace_back(element);
    VNTarquenModel_elementStartEnd(m_model, element);
    CurrentModelScope scope(m_model, element);
    ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(m_model, ifcClass, L"", L"", false);
    if (product) {
      product->InitGlobalIdAndOwner();
      VNTarquenModel::AddRoot(m_model, product);
      Spatial().AddToSpatialStructure(product, true);
    }
    m_heights.push_back(Spatial().GetHeightToNextFloor());
    VNTarquenModel_elementStartEnd(m_model, nullptr);
    return product;
  }

  ifc2x3::IfcSpatialStructureElement* ContainerOf(ifc2x3::IfcProduct* product) {
    for (auto* rel : RoseInstancesOf<ifc2x3::IfcRelContainedInSpatialStructure>(Design()))
      if (rel->RelatedElements().contains(product)) return rel->RelatingStructure();
    return nullptr;
  }
  ifc2x3::IfcObjectDefinition* AggregatedBy(ifc2x3::IfcObjectDefinition* object, std::string* relName = nullptr) {
    for (auto* rel : RoseInstancesOf<ifc2x3::IfcRelAggregates>(Design()))
      if (rel->RelatedObjects().contains(object)) {
        if (relName) *relName = NameOf(rel);
        return rel->RelatingObject();
      }
    return nullptr;
  }
  void ExpectNoRelationshipWithoutRelatingSide() {
    for (auto* rel : RoseInstancesOf<ifc2x3::IfcRelAggregates>(Design())) EXPECT_NE(rel->RelatingObject(), nullptr);
    for (auto* rel : RoseInstancesOf<ifc2x3::IfcRelContainedInSpatialStructure>(Design()))
      EXPECT_NE(rel->RelatingStructure(), nullptr);
  }

  struct ElementFree {
    void operator()(KCElementDescr* element) const { hsaElmdscr_freeAll(&element); }
  };
  Scratch m_designFolder{"spatial-design"};
  std::vector<std::unique_ptr<KCElementDescr, ElementFree>> m_elements;
  std::vector<double> m_heights;
};

TEST_F(SpatialRoad, ProjectUnitsAndSiteAtTheStart) {
  Begin("");
  auto projects = RoseInstancesOf<ifc2x3::IfcProject>(Design());
  auto sites = RoseInstancesOf<ifc2x3::IfcSite>(Design());
  ASSERT_EQ(projects.size(), 1u);
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(Spatial().GetProject(), projects[0]);
  EXPECT_EQ(Spatial().GetSite(), sites[0]);
  // Named after the host project (the project's element carries no data groups to rename it).
  EXPECT_EQ(NameOf(projects[0]), "Plan Project");
  EXPECT_STREQ(projects[0]->LongName(), "Plan Project");
  ASSERT_NE(projects[0]->UnitsInContext(), nullptr);
  EXPECT_GE(projects[0]->UnitsInContext()->Units().size(), 3u);
  EXPECT_EQ(AggregatedBy(sites[0]), projects[0]);
  EXPECT_EQ(sites[0]->CompositionType(), ifc2x3::IfcElementCompositionEnum_ELEMENT);
  EXPECT_NE(sites[0]->ObjectPlacement(), nullptr);
  // A design without a geographic coordinate system gives no position and no height.
  EXPECT_FALSE(sites[0]->isset_RefLatitude());
  EXPECT_FALSE(sites[0]->isset_RefElevation());
  // Millimetres: 1000 host units per metre become one per file length unit.
  EXPECT_DOUBLE_EQ(m_model->uorScale, 1.0);
  // Buildings and storeys wait for their first element.
  EXPECT_TRUE(RoseInstancesOf<ifc2x3::IfcBuilding>(Design()).empty());
  EXPECT_TRUE(RoseInstancesOf<ifc2x3::IfcBuildingStorey>(Design()).empty());
}

// Without a named host project the project is named after the design file: a project always has a name.
TEST_F(SpatialRoad, ProjectWithoutHostProjectIsNamedAfterTheDesign) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "Default", "elements": []}]})",
      (m_designFolder.Path() / "bare plan.plx").string(), &error))
      << error;
  VNTarquenModel_free(&m_model);
  m_model = VNTarquenModel_construct(m_parser);
  ASSERT_NE(m_model, nullptr);
  VNTarquenModel_setScaleUORsToMeters(m_model, 1000.0);
  OpenForWrite("bare");
  VNTarquenModel_addDefaultObjs(m_model);
  auto projects = RoseInstancesOf<ifc2x3::IfcProject>(Design());
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(NameOf(projects[0]), "bare plan");
  EXPECT_FALSE(projects[0]->isset_LongName());
}

TEST_F(SpatialRoad, AssignmentModes) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> storeys;  // containers of the elements at 100 and 3500
    size_t storeyCount;
  } cases[] = {
      {"floor as assigned", "0 9005 0", {"First Floor", "First Floor"}, 1},
      {"best fit per element", "0 9003 2", {"Ground Floor", "First Floor"}, 2},
      {"building as assigned", "0 9003 0", {"Block", "Block"}, 0},
      {"no assignment: the first building, best fit for the model", "", {"First Floor", "First Floor"}, 1},
      {"unknown element: the default, best fit for the model", "0 4711 0", {"First Floor", "First Floor"}, 1},
      {"the project: its site", "0 9001 0", {"the site", "the site"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Begin(c.line);
    std::vector<std::string> got;
    for (uint32_t position : {1u, 2u}) {
      ifc2x3::IfcSpatialStructureElement* container = ContainerOf(Export(position));
      got.push_back(container && container == Spatial().GetSite() ? "the site" : NameOf(container));
    }
    EXPECT_EQ(got, c.storeys);
    EXPECT_EQ(RoseInstancesOf<ifc2x3::IfcBuildingStorey>(Design()).size(), c.storeyCount);
    EXPECT_LE(RoseInstancesOf<ifc2x3::IfcBuilding>(Design()).size(), 1u);
    // One containment per spatial element.
    std::set<ifc2x3::IfcSpatialStructureElement*> structures;
    for (auto* rel : RoseInstancesOf<ifc2x3::IfcRelContainedInSpatialStructure>(Design()))
      EXPECT_TRUE(structures.insert(rel->RelatingStructure()).second);
    ExpectNoRelationshipWithoutRelatingSide();
  }
}

TEST_F(SpatialRoad, StoreyBuildingAndAggregationsMadeOnce) {
  Begin("0 9005 0");
  ifc2x3::IfcProduct* first = Export(1);
  ifc2x3::IfcProduct* second = Export(2);
  auto storeys = RoseInstancesOf<ifc2x3::IfcBuildingStorey>(Design());
  auto buildings = RoseInstancesOf<ifc2x3::IfcBuilding>(Design());
  ASSERT_EQ(storeys.size(), 1u);
  ASSERT_EQ(buildings.size(), 1u);
  EXPECT_EQ(RoseInstancesOf<ifc2x3::IfcRelContainedInSpatialStructure>(Design()).size(), 1u);
  // Project-site, site-building, building-storey.
  EXPECT_EQ(RoseInstancesOf<ifc2x3::IfcRelAggregates>(Design()).size(), 3u);
  EXPECT_EQ(ContainerOf(first), storeys[0]);
  EXPECT_EQ(ContainerOf(second), storeys[0]);
  EXPECT_EQ(AggregatedBy(storeys[0]), buildings[0]);
  EXPECT_EQ(AggregatedBy(buildings[0]), Spatial().GetSite());
  EXPECT_EQ(NameOf(storeys[0]), "First Floor");
  EXPECT_EQ(storeys[0]->Description(), std::string("1F"));
  EXPECT_EQ(NameOf(buildings[0]), "Block");
  EXPECT_EQ(buildings[0]->LongName(), std::string("Block"));

  // A space goes into the storey's aggregation, named like the storey.
  ifc2x3::IfcProduct* space = Export(1, L"IfcSpace");
  std::string relName;
  EXPECT_EQ(AggregatedBy(space, &relName), storeys[0]);
  EXPECT_EQ(relName, "First Floor");
  EXPECT_EQ(ContainerOf(space), nullptr);

  EXPECT_EQ(Spatial().FindStructureByName(L"first floor"), storeys[0]);
  EXPECT_EQ(Spatial().FindStructureByName(L"Nowhere"), buildings[0]);
  EXPECT_EQ(Spatial().SetCurrentStructure(buildings[0]), nullptr);
  EXPECT_EQ(Spatial().SetCurrentStructure(nullptr), buildings[0]);
  ExpectNoRelationshipWithoutRelatingSide();
}

TEST_F(SpatialRoad, HeightToNextFloor) {
  Begin("0 9003 2");
  Export(1);
  Export(2);
  Export(3);
  // From 100 up to the floor at 3000; from 3500 and 9000 no floor lies above.
  EXPECT_EQ(m_heights, (std::vector<double>{2900.0, -1.0, -1.0}));
  // Outside an element: 0.0.
  CurrentModelScope scope(m_model, nullptr);
  EXPECT_EQ(Spatial().GetHeightToNextFloor(), 0.0);
}

// A data group on an element that is no space gives space data of kind 1 with the height from the
// element up to the next floor above it.
TEST_F(SpatialRoad, SpaceDataOfAnElementThatIsNoSpace) {
  Begin("0 9003 2", true, 2125, R"("catalog": {"types": [{"name": "Wall", "items": [{"name": "Default", "values": {}}],
      "definitions": []}], "definitions": {}},)");
  KCElementDescr* element = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&element, 1, hsaModelRef_getActive()), 0);
  m_elements.emplace_back(element);
  CInstanceData group;
  ASSERT_EQ(group.Initialize(L"Wall"), 0);
  ASSERT_EQ(group.AttachInternalDOMLinkages(element), 0);
  double height = -1.0;
  int kind = -1;
  VNTarquenModel_elementStartEnd(m_model, element);
  EXPECT_EQ(VNIfcDataGroup_getSpaceData(m_model, nullptr, nullptr, &height, nullptr, nullptr, nullptr, &kind, element),
            0);
  VNTarquenModel_elementStartEnd(m_model, nullptr);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(height, 2900.0) << "from 100 up to the floor at 3000";
}

// The end of the walk: each storey's elevation from its host floor, made relative to the first
// building unless absolute elevations are asked for; spaces always relative; the project keeps
// its model context even when nothing asked for one.
TEST_F(SpatialRoad, FinishExportGivesElevationsRelativeToTheBuilding) {
  struct Case {
    const char* what;
    const wchar_t* absolute;  // IFC_EXP_ABSSTOREYELEVATION, null: undefined
    std::vector<double> storeys;
  } cases[] = {
      {"relative", nullptr, {-1000.0, 2000.0}},
      {"absolute storeys", L"1", {0.0, 3000.0}},
      {"zero is not absolute", L"0", {-1000.0, 2000.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.absolute) hsa::Session::Get().DefineCfg(L"IFC_EXP_ABSSTOREYELEVATION", c.absolute);
    Begin("0 9003 2", true, 2125, "", 1000, true);
    Export(1);
    Export(2);
    auto* space = rose_cast<ifc2x3::IfcSpace>(Export(2, L"IfcSpace"));
    ASSERT_NE(space, nullptr);
    space->SetElevation(3500.0);
    ASSERT_EQ(VNTarquenModel_finishExport(m_model), 0);
    std::vector<double> elevations;
    for (auto* storey : RoseInstancesOf<ifc2x3::IfcBuildingStorey>(Design())) elevations.push_back(storey->Elevation());
    EXPECT_EQ(elevations, c.storeys);
    auto buildings = RoseInstancesOf<ifc2x3::IfcBuilding>(Design());
    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_EQ(buildings[0]->ElevationOfRefHeight(), 1000.0);  // millimetres, the project's unit
    EXPECT_EQ(space->GetElevation(), 2500.0);                 // spaces always relative
    EXPECT_EQ(Spatial().GetProject()->RepresentationContexts().size(), 1u);
  }
  EXPECT_EQ(VNTarquenModel_finishExport(nullptr), 32768);

  // Floors and a building without host elements give no rows: the storeys and the building
  // still take their elevations from the host, without quantities; a space without an elevation
  // of its own keeps none rather than one made up below the building.
  TearDown();
  SetUp();
  Begin("0 9003 2", true, 2125, "", 1000, false);
  Export(1);
  auto* space = rose_cast<ifc2x3::IfcSpace>(Export(2, L"IfcSpace"));
  ASSERT_NE(space, nullptr);
  ASSERT_EQ(VNTarquenModel_finishExport(m_model), 0);
  std::vector<double> elevations;
  for (auto* storey : RoseInstancesOf<ifc2x3::IfcBuildingStorey>(Design())) elevations.push_back(storey->Elevation());
  EXPECT_EQ(elevations, (std::vector<double>{-1000.0, 2000.0}));
  auto buildings = RoseInstancesOf<ifc2x3::IfcBuilding>(Design());
  ASSERT_EQ(buildings.size(), 1u);
  EXPECT_EQ(buildings[0]->ElevationOfRefHeight(), 1000.0);
  EXPECT_TRUE(RoseInstancesOf<ifc2x3::IfcElementQuantity>(Design()).empty());
  EXPECT_FALSE(space->isset_ElevationWithFlooring());
  // Nothing here has a representation: the file still holds the project's model context.
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  hsa::testing::ExpectValidIfcFile(m_scratch->File("spatial.ifc"), "IFC2X3", false);
  EXPECT_NE(ReadText(m_scratch->File("spatial.ifc")).find("IFCGEOMETRICREPRESENTATIONCONTEXT"), std::string::npos);
}

namespace {
std::vector<std::string> g_progress;
void RecordProgress(double percent, int step, int index, int count) {
  g_progress.push_back(std::to_string(step) + ":" + std::to_string(static_cast<int>(percent)) + ":" +
                       std::to_string(index) + "/" + std::to_string(count));
}
}  // namespace

// Relationship inference runs the pass for elements in no storey, then one per storey, each
// announced with step 59; with nothing to relate it answers 0 and adds no relationship.
TEST_F(SpatialRoad, InferenceVisitsEveryStorey) {
  struct Case {
    const char* what;
    std::string assignment;
    bool withSite;
    std::vector<std::string> progress;
  } cases[] = {
      {"two storeys",
       "0 9003 2",
       true,
       {"53:0:0/0", "53:100:0/0", "59:0:1/2", "53:0:0/0", "53:100:0/0", "59:0:2/2", "53:0:0/0", "53:100:0/0"}},
      {"no storey: no step 59", "", false, {"53:0:0/0", "53:100:0/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Begin(c.assignment, c.withSite);
    Export(1);
    Export(2);
    const size_t relationships = RoseInstancesOf<ifc2x3::IfcRelationship>(Design()).size();
    g_progress.clear();
    EXPECT_EQ(VNTarquenModel_inferRelationShips(m_model, RecordProgress), 0);
    EXPECT_EQ(g_progress, c.progress);
    EXPECT_EQ(RoseInstancesOf<ifc2x3::IfcRelationship>(Design()).size(), relationships);
  }
  EXPECT_EQ(VNTarquenModel_inferRelationShips(nullptr, RecordProgress), 32768);
}

TEST_F(SpatialRoad, ProjectWithoutSiteContainsNothing) {
  Begin("", false);
  ASSERT_EQ(RoseInstancesOf<ifc2x3::IfcSite>(Design()).size(), 1u);
  EXPECT_EQ(AggregatedBy(RoseInstancesOf<ifc2x3::IfcSite>(Design())[0]),
            RoseInstancesOf<ifc2x3::IfcProject>(Design())[0]);
  ifc2x3::IfcProduct* wall = Export(1);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(ContainerOf(wall), nullptr);
  EXPECT_TRUE(RoseInstancesOf<ifc2x3::IfcRelContainedInSpatialStructure>(Design()).empty());
  ExpectNoRelationshipWithoutRelatingSide();
}

}  // namespace

namespace {

// The state text of the spatial structure, and a stream to read it from.
std::wstring DumpText(SpatialStructureData& spatial) {
  FILE* stream = std::tmpfile();
  spatial.Dump(stream);
  std::rewind(stream);
  std::wstring text;
  wchar_t line[512];
  while (pw::Fgetws(line, 512, stream)) text += line;
  std::fclose(stream);
  return text;
}

struct StreamClose {
  void operator()(FILE* stream) const { std::fclose(stream); }
};
std::unique_ptr<FILE, StreamClose> StreamOf(const std::wstring& text) {
  FILE* stream = std::tmpfile();
  pw::Fputws(text.c_str(), stream);
  std::rewind(stream);
  return std::unique_ptr<FILE, StreamClose>(stream);
}

constexpr const wchar_t* HEADER_LINE = L"** Spatial Structure Data %d elements (ElementId : GlobalID) **\n";

TEST_F(SpatialRoad, StateDumpAndReadBack) {
  Begin("0 9005 0");
  ifc2x3::IfcProduct* first = Export(1);
  const std::wstring text = DumpText(Spatial());
  auto storeys = RoseInstancesOf<ifc2x3::IfcBuildingStorey>(Design());
  ASSERT_EQ(storeys.size(), 1u);
  // Site, building and storey; no systems.
  EXPECT_NE(text.find(std::wstring(HEADER_LINE) + L"*   3 elements (ElementId : GlobalID) *\n"), std::wstring::npos)
      << pw::ToUtf8(text);
  EXPECT_NE(text.find(L"*   0 systems (idModel1 - idModel2 : GlobalID) *\n"), std::wstring::npos);

  struct Case {
    const char* what;
    bool changedHeader;
    size_t messages;
  } cases[] = {{"as written", false, 0}, {"a changed first line", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring input = text;
    if (c.changedHeader) input[0] = L'#';
    hsa::TheJournal().Clear();
    CurrentModelScope scope(m_model, nullptr);
    Spatial().Read(StreamOf(input).get());
    EXPECT_EQ(Messages().size(), c.messages);
    EXPECT_EQ(Spatial().GetProject(), RoseInstancesOf<ifc2x3::IfcProject>(Design())[0]);
    // The tables are back: the same text, the storey found by name, and a new
    // element of the model filed into the storey's one containment.
    EXPECT_EQ(DumpText(Spatial()), text);
    EXPECT_EQ(Spatial().FindStructureByName(L"First Floor"), storeys[0]);
  }
  ifc2x3::IfcProduct* second = Export(2);
  EXPECT_EQ(RoseInstancesOf<ifc2x3::IfcRelContainedInSpatialStructure>(Design()).size(), 1u);
  EXPECT_EQ(ContainerOf(first), storeys[0]);
  EXPECT_EQ(ContainerOf(second), storeys[0]);
}

TEST_F(SpatialRoad, EmptyStateAndUnreadableEntries) {
  Begin("");
  SpatialStructureData empty;
  EXPECT_EQ(DumpText(empty), std::wstring(HEADER_LINE) + L"*   0 elements (ElementId : GlobalID) *\n" +
                                 L"*   0 systems (idModel1 - idModel2 : GlobalID) *\n");
  struct Case {
    const char* what;
    std::wstring tables;
    size_t messages;
  } cases[] = {
      {"no count line", L"", 1},
      // An unknown wrapper, a missing entry, no systems line: one message each.
      {"an unknown wrapper, then the end", L"*   2 elements (ElementId : GlobalID) *\n       4711 : x\n", 3},
      {"a short system line, an unknown reference",
       L"*   0 elements (ElementId : GlobalID) *\n*   2 systems (idModel1 - idModel2 : GlobalID) *\n       1 -\n"
       L"       4294967296 - 4294967297 : x\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::TheJournal().Clear();
    CurrentModelScope scope(m_model, nullptr);
    Spatial().Read(StreamOf(HEADER_LINE + c.tables).get());
    EXPECT_EQ(Messages().size(), c.messages);
  }
}

}  // namespace

namespace {

TEST_F(SpatialRoad, SpatialInfoWritesOnlyFoundValues) {
  struct Case {
    const char* what;
    bool withProject;
    VNTarquenResult result;
  } cases[] = {
      // The rows carry no values until the data groups are read: every buffer
      // stays as the caller gave it, an empty City among them.
      {"a project without values", true, VNTarquen_SUCCESS},
      {"no host project", false, VNTarquen_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.withProject) {
      Begin("");
    } else {
      hsa::Session::Get().Reset();
      LoadDesign();
    }
    wchar_t buffers[9][63];
    for (auto& buffer : buffers) std::wcscpy(buffer, L"as given");
    EXPECT_EQ(VNTarquenModel_GetSpatialInfo(buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5],
                                            buffers[6], buffers[7], buffers[8], 63),
              c.result);
    for (const auto& buffer : buffers) EXPECT_STREQ(buffer, L"as given");
  }
}

}  // namespace

namespace {

TEST_F(SpatialRoad, ProjectUnitsFromTheUnitFileOrTheDefaults) {
  struct Case {
    const char* what;
    bool unitFile, modelViewUnits;
    int masterUnit;
    const char* currency;
    const char* areaUnit;  // SI name, or the name of a conversion-based unit
    double uorScale;       // host units per file length unit
  } cases[] = {
      {"the example's unit file, millimetres", true, false, 2125, "EUR", "SQUARE_METRE", 1.0},
      {"no unit file: the defaults", false, false, 2125, "USD", "SQUARE_METRE", 1.0},
      {"feet", true, false, 1100, "EUR", "square foot", 1000.0 * 0.3048},
      {"feet with the model-view switch", true, true, 1100, "EUR", "SQUARE_METRE", 1000.0 * 0.3048},
  };
  Scratch noSettings("no-settings");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (!c.unitFile) hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", noSettings.W(""));
    VNTarquenModel_setUseMVD(m_model, c.modelViewUnits);
    Begin("", true, c.masterUnit);
    VNTarquenModel_setUseMVD(m_model, false);
    EXPECT_NEAR(m_model->uorScale, c.uorScale, 1e-9);
    ifc2x3::IfcProject* project = Spatial().GetProject();
    auto monetary = RoseInstancesOf<ifc2x3::IfcMonetaryUnit>(Design());
    ASSERT_EQ(monetary.size(), 1u);
    const RoseAttribute* currency = monetary[0]->FindAttribute("Currency");
    EXPECT_STREQ(currency->Underlying()->EnumeratorName(monetary[0]->GetEnum(currency)), c.currency);
    ifc2x3::IfcNamedUnit* area = ProjectNamedUnit(project, ifc2x3::IfcUnitEnum_AREAUNIT);
    ASSERT_NE(area, nullptr);
    if (auto* si = rose_cast<ifc2x3::IfcSIUnit>(area)) {
      const RoseAttribute* name = si->FindAttribute("Name");
      EXPECT_STREQ(name->Underlying()->EnumeratorName(si->GetEnum(name)), c.areaUnit);
    } else {
      auto* converted = rose_cast<ifc2x3::IfcConversionBasedUnit>(area);
      ASSERT_NE(converted, nullptr);
      EXPECT_STREQ(converted->Name(), c.areaUnit);
    }
  }
}

}  // namespace

namespace {

// The plan with one attachment of a model holding a line at 200 (its
// attachment id above 2^32).
constexpr uint64_t REFERENCE_ID = 4294967297ull;
const std::string REFERENCES = R"("references": [{"attachmentId": 4294967297, "number": 1, "file": "ref.plx",
  "model": "Ref", "logicalName": "REF", "description": "", "displayed": true, "children": []}],)";

class ReferencedPlan : public SpatialRoad {
 protected:
  void BeginWithReference(const std::string& assignment) {
    std::ofstream(m_designFolder.Path() / "ref.plx") << R"({"format": "hsa-design/1", "models": [{"id": 0,
      "name": "Ref", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}, "elements": [
      {"id": 31, "pos": 1, "type": 3, "vertices": [[0, 0, 200], [1000, 0, 200]]}]}]})";
    Begin(assignment, true, 2125, REFERENCES);
  }
  PlxModelRef* Reference() {
    PlxModelRef* found = nullptr;
    HsaModelRefIterator* models = nullptr;
    if (hsaModelRefIterator_create(&models, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_ROOT_AND_REFS, -1) != 0)
      return nullptr;
    while (PlxModelRef* ref = hsaModelRefIterator_getNext(models))
      if (hsaModelRef_getAttachmentID(ref) == REFERENCE_ID) found = ref;
    hsaModelRefIterator_free(&models);
    return found;
  }
  ifc2x3::IfcProduct* ExportFromReference() {
    PlxModelRef* ref = Reference();
    KCElementDescr* element = nullptr;
    if (!ref || hsaElmdscr_read(&element, 1, ref) != 0) return nullptr;
    m_elements.emplace_back(element);
    VNTarquenModel_modelRefStartEnd(m_model, ref);
    VNTarquenModel_elementStartEnd(m_model, element);
    CurrentModelScope scope(m_model, element);
    ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(m_model, L"IfcWall", L"", L"", false);
    product->InitGlobalIdAndOwner();
    VNTarquenModel::AddRoot(m_model, product);
    Spatial().AddToSpatialStructure(product, true);
    return product;
  }
};

TEST_F(ReferencedPlan, AReferenceInheritsTheAssignmentOfItsParent) {
  BeginWithReference("0 9005 0");
  ASSERT_NE(Reference(), nullptr);
  ifc2x3::IfcProduct* own = Export(1);
  ifc2x3::IfcProduct* referenced = ExportFromReference();
  ASSERT_NE(referenced, nullptr);
  EXPECT_EQ(NameOf(ContainerOf(own)), "First Floor");
  EXPECT_EQ(ContainerOf(referenced), ContainerOf(own));
}

TEST_F(ReferencedPlan, SystemsOfReferencesComeBackWithTheirWholeAttachmentIds) {
  BeginWithReference("");
  ASSERT_NE(Reference(), nullptr);
  auto* system = ifc2x3::IfcRelAssignsToGroup::Create(Design());
  {
    CurrentModelScope scope(m_model, nullptr);
    system->InitGlobalIdAndOwner();
  }
  const std::wstring line = L"       0 - 4294967297 : " + pw::FromUtf8(system->GlobalId()) + L"\n";
  const std::wstring text = std::wstring(HEADER_LINE) + L"*   0 elements (ElementId : GlobalID) *\n" +
                            L"*   1 systems (idModel1 - idModel2 : GlobalID) *\n" + line;
  hsa::TheJournal().Clear();
  CurrentModelScope scope(m_model, nullptr);
  Spatial().Read(StreamOf(text).get());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(DumpText(Spatial()), text);
}

}  // namespace
