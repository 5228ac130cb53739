// The spatial structure: project and site, storeys and buildings made on
// demand, the container of a model's objects in each assignment mode, and no
// relationship without its relating side.
#include <velmora/export/SpatialStructure.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBuilding.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcElementCompositionEnum.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcProject.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcUnitAssignment.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/SpatialStructure.h>

#include "ExportTestSupport.h"

namespace {

using Corvane::IFC::CSpatialStructureElement;

// The small design with the assignment of its active model given as the line
// of the spatial-assignment file ("0 <ids> <mode>"; empty: no file).
class SpatialTest : public vtest::ExportContextFixture {
 protected:
  // Fixtures that test a mode override this with their assignment line; the empty default makes
  // Configure write no file at all, which the "no assignment file" case relies on.
  virtual std::string AssignmentLine() const { return ""; }
  void Configure() override {
    // The file has the same three lines as in the export test: a FILE line naming the scratch
    // small.plx, the model name "Default", then the one assignment line.
    if (const std::string line = AssignmentLine(); !line.empty())
      std::ofstream(ScratchPath("SpatialAssignment.floors")) << "FILE " << ScratchPath("small.plx") << "\nDefault\n"
                                                             << line << "\n";
  }

  // Dereferenced without a check, so every test here assumes the export context has already made
  // its spatial structure.
  CSpatialStructure& Spatial() { return *Context().Spatial(); }
  // Resolves a host id path such as L"9005" to its host spatial element through the floor
  // services; the tests treat 9005 as First Floor and 9004 as Ground Floor, and the result goes
  // straight to FindOrCreateNode.
  CSpatialStructureElement* Host(const wchar_t* ids) {
    return Spatial().FloorServices()->GetSpatialStructureElement(etest::IdPath(ids).get());
  }
  // Builds the WrittenObject handed to the spatial structure; with no zRange, worldRange stays
  // unset, so the object offers no range of its own and the fit falls back as in the "no range"
  // case.
  WrittenObject Written(RoseObject* object, std::optional<std::pair<double, double>> zRange = std::nullopt) {
    WrittenObject written;
    written.object = object;
    if (zRange)
      written.worldRange = [zRange](DRange3d& range) {
        range = DRange3d{{0, 0, zRange->first}, {1000, 1000, zRange->second}};
        return true;
      };
    return written;
  }
  // The class name from the object's domain, compared with strings such as "IfcBuildingStorey" or
  // "IfcBuilding".
  static const char* ClassOf(const RoseObject* object) { return object->Domain()->Name(); }
  static std::string NameOf(const ifc4::IfcRoot* object) {
    return object && object->isset_Name() ? object->Name() : std::string("<none>");
  }
  // Every aggregation and containment of the design relates something.
  void ExpectNoRelationshipWithoutRelatingSide() {
    // A relationship with a null relating side fails here, whichever test produced it.
    for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design())) EXPECT_NE(rel->RelatingObject(), nullptr);
    for (auto* rel : etest::All<ifc4::IfcRelContainedInSpatialStructure>(Design()))
      EXPECT_NE(rel->RelatingStructure(), nullptr);
  }
  // The spatial element containing the product, from the design's relationships.
  RoseObject* ContainerInDesign(ifc4::IfcProduct* product) {
    // Returns the relating structure of the first containment whose related elements include the
    // product; null means the product is contained in nothing.
    for (auto* rel : etest::All<ifc4::IfcRelContainedInSpatialStructure>(Design()))
      if (rel->RelatedElements().contains(product)) return rel->RelatingStructure();
    return nullptr;
  }
};

struct AssignmentCase {
  const char* what;
  const char* line;
  std::optional<std::pair<double, double>> modelZ;  // the model's range in z
  // When null, the test expects no host for the whole model and stops there, so expectedName is
  // unused.
  const char* expectedClass;                        // null: the model is placed element by element
  const char* expectedName;
};

// gtest prints this description in failure messages, because the generated test names are only
// CaseN.
void PrintTo(const AssignmentCase& c, std::ostream* out) { *out << c.what; }

class ModelAssignment : public SpatialTest, public ::testing::WithParamInterface<AssignmentCase> {
 protected:
  // Each case's line becomes the assignment file's third line.
  std::string AssignmentLine() const override { return GetParam().line; }
};

TEST_P(ModelAssignment, ModelGoesToItsElement) {
  const AssignmentCase& c = GetParam();
  std::optional<DRange3d> range;
  // The model box is 6000 by 4000 in plan with the case's z bounds; without modelZ a null range
  // pointer is passed.
  if (c.modelZ) range = DRange3d{{0, 0, c.modelZ->first}, {6000, 4000, c.modelZ->second}};
  CSpatialStructureElement* host = Spatial().GetSpatialElementForModel(nullptr, range ? &*range : nullptr);
  // Per-element mode yields no host for the model as a whole, so nothing further is checked.
  if (!c.expectedClass) {
    EXPECT_EQ(host, nullptr);
    return;
  }
  // The IFC element behind the host is created here on demand, so its class and name are only
  // known after this call.
  SpatialNode* node = Spatial().FindOrCreateNode(host);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->element, nullptr);
  EXPECT_STREQ(ClassOf(node->element), c.expectedClass);
  EXPECT_EQ(NameOf(node->element), c.expectedName);

  auto* wall = ifc4::IfcWall::Create(Design());
  // Adding a plain element to a node must contain it in the node's element, not aggregate it.
  SpatialNode_Add(node, wall);
  EXPECT_EQ(ContainerInDesign(wall), node->element);
  ExpectNoRelationshipWithoutRelatingSide();
}

// With storeys at 0 and 3000, the range 2000 to 5000 has 1000 on the ground floor and 2000 on the
// first, so First Floor; 2500 to 3500 splits 500 and 500 and goes to the lower storey.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModelAssignment,
    ::testing::Values(AssignmentCase{"floor as assigned", "0 9005 0", std::nullopt, "IfcBuildingStorey", "First Floor"},
                      AssignmentCase{"floor, best fit for the model", "0 9004 1", std::make_pair(3500.0, 6000.0),
                                     "IfcBuildingStorey", "Ground Floor"},
                      AssignmentCase{"building, best fit: larger share", "0 9003 1", std::make_pair(2000.0, 5000.0),
                                     "IfcBuildingStorey", "First Floor"},
                      AssignmentCase{"building, best fit: tie to the lower", "0 9003 1", std::make_pair(2500.0, 3500.0),
                                     "IfcBuildingStorey", "Ground Floor"},
                      AssignmentCase{"building as assigned", "0 9003 0", std::nullopt, "IfcBuilding", "Block"},
                      AssignmentCase{"building, best fit per element", "0 9003 2", std::make_pair(0.0, 2000.0), nullptr,
                                     ""},
                      AssignmentCase{"site", "0 9002 1", std::nullopt, "IfcSite", "Site"},
                      AssignmentCase{"project: its site", "0 9001 0", std::nullopt, "IfcSite", "Site"},
                      // Named in a message; the default building's storey fitted as without assignment.
                      AssignmentCase{"unknown element: the default, best fit", "0 4711 0", std::make_pair(0.0, 2000.0),
                                     "IfcBuildingStorey", "Ground Floor"},
                      AssignmentCase{"no assignment file: the default, best fit", "", std::make_pair(3500.0, 6000.0),
                                     "IfcBuildingStorey", "First Floor"}),
    [](const ::testing::TestParamInfo<AssignmentCase>& info) { return "Case" + std::to_string(info.index); });

struct ElementCase {
  const char* what;
  std::optional<std::pair<double, double>> elementZ;
  const char* expectedStorey;
};

class PerElementAssignment : public SpatialTest {
 protected:
  // Building 9003 in mode 2: the model gets no host, and each element is fitted by its own range.
  std::string AssignmentLine() const override { return "0 9003 2"; }
};

TEST_F(PerElementAssignment, EachElementGoesToTheStoreyOfItsOwnRange) {
  // From 2800 to 6000 gives 200 below 3000 and 3000 above, so First Floor; a flat range exactly at
  // 3000 counts as the storey below.
  const ElementCase cases[] = {
      {"below the first storey", std::make_pair(0.0, 2500.0), "Ground Floor"},
      {"mostly on the first floor", std::make_pair(2800.0, 6000.0), "First Floor"},
      {"equal shares: the lower", std::make_pair(2500.0, 3500.0), "Ground Floor"},
      {"flat at an elevation: the storey below", std::make_pair(3000.0, 3000.0), "Ground Floor"},
      // Neither the element's range nor a model's: the highest storey.
      {"no range", std::nullopt, "First Floor"},
  };
  for (const ElementCase& c : cases) {
    // Each case creates its own wall, so the containers recorded for one case cannot mask another.
    auto* wall = ifc4::IfcWall::Create(Design());
    const WrittenObject written = Written(wall, c.elementZ);
    // FindBestFitStorey and AddToSpatialStructure are called separately on the same WrittenObject;
    // both must agree on the node, whose placement becomes the wall's parent.
    SpatialNode* node = Spatial().FindBestFitStorey(written);
    CLocalPlacement* parent = Spatial().AddToSpatialStructure(written);
    ASSERT_NE(node, nullptr) << c.what;
    EXPECT_EQ(NameOf(node->element), c.expectedStorey) << c.what;
    EXPECT_EQ(parent, node->placement.get()) << c.what;
    EXPECT_EQ(Spatial().GetContainer(wall), node->element) << c.what;
    EXPECT_EQ(ContainerInDesign(wall), node->element) << c.what;
  }
  // One storey each, one building.
  EXPECT_EQ(etest::All<ifc4::IfcBuildingStorey>(Design()).size(), 2u);
  // Five walls reuse the existing nodes: two storeys and the one building they share.
  EXPECT_EQ(etest::All<ifc4::IfcBuilding>(Design()).size(), 1u);
}

// The building has no storey: its elements go to the building itself.
class PerElementWithoutFloors : public PerElementAssignment {
 protected:
  std::string DesignText() const override {
    std::string text = vtest::SmallDesign();
    const size_t floors = text.find(R"("floors": [)");
    // Replaces everything from the floors key up to the closing brackets with just the key and its
    // opening bracket, leaving an empty floors list.
    text.replace(floors, text.find("]}]}}}", floors) - floors, R"("floors": [)");
    return text;
  }
};

TEST_F(PerElementWithoutFloors, ElementsGoToTheBuilding) {
  auto* wall = ifc4::IfcWall::Create(Design());
  SpatialNode* node = Spatial().FindBestFitStorey(Written(wall, std::make_pair(0.0, 2500.0)));
  ASSERT_NE(node, nullptr);
  // With no storeys to fit, the best fit ends at the building node.
  EXPECT_STREQ(ClassOf(node->element), "IfcBuilding");
  EXPECT_EQ(Spatial().AddToSpatialStructure(Written(wall, std::make_pair(0.0, 2500.0))), node->placement.get());
  EXPECT_EQ(ContainerInDesign(wall), node->element);
  // Placing an element must not create a storey when the host has none.
  EXPECT_TRUE(etest::All<ifc4::IfcBuildingStorey>(Design()).empty());
  ExpectNoRelationshipWithoutRelatingSide();
}

class FloorAssignment : public SpatialTest {
 protected:
  // The First Floor storey assigned to the whole model in mode 0.
  std::string AssignmentLine() const override { return "0 9005 0"; }
};

TEST_F(FloorAssignment, ObjectsOfTheModelGoToTheStorey) {
  auto* wall = ifc4::IfcWall::Create(Design());
  CLocalPlacement* parent = Spatial().AddToSpatialStructure(Written(wall));
  auto storeys = etest::All<ifc4::IfcBuildingStorey>(Design());
  ASSERT_EQ(storeys.size(), 1u);
  ASSERT_NE(parent, nullptr);
  // The parent placement is the storey's own ObjectPlacement, so the wall is placed relative to
  // the storey.
  EXPECT_EQ(parent->IfcPlacement(), storeys[0]->ObjectPlacement());
  EXPECT_EQ(Spatial().GetContainer(wall), storeys[0]);
  EXPECT_EQ(ContainerInDesign(wall), storeys[0]);

  // A spatial element is aggregated, not contained.
  auto* space = ifc4::IfcSpace::Create(Design());
  // A space gets the same parent placement as the wall but must stay out of every containment.
  EXPECT_EQ(Spatial().AddToSpatialStructure(Written(space)), parent);
  EXPECT_EQ(ContainerInDesign(space), nullptr);
  bool aggregated = false;
  for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design()))
    aggregated |= rel->RelatingObject() == storeys[0] && rel->RelatedObjects().contains(space);
  EXPECT_TRUE(aggregated);

  // An object shares the container of another; none when that has none.
  auto* opening = ifc4::IfcWall::Create(Design());
  // The opening takes the wall's recorded container; recording against a fresh wall that has no
  // container clears it to null.
  Spatial().RecordContainer(opening, wall);
  EXPECT_EQ(Spatial().GetContainer(opening), storeys[0]);
  Spatial().RecordContainer(opening, ifc4::IfcWall::Create(Design()));
  EXPECT_EQ(Spatial().GetContainer(opening), nullptr);

  // Not assigned element by element: no storey by the element's own range.
  EXPECT_EQ(Spatial().FindBestFitStorey(Written(ifc4::IfcWall::Create(Design()), std::make_pair(0.0, 10.0))), nullptr);

  // Not an IfcObject: nothing.
  EXPECT_EQ(Spatial().AddToSpatialStructure(Written(ifc4::IfcLocalPlacement::Create(Design()))), nullptr);
  ExpectNoRelationshipWithoutRelatingSide();
}

class ProjectAssignment : public SpatialTest {
 protected:
  // Assigning the project (9001) places the model's objects at the site, as the model cases also
  // show.
  std::string AssignmentLine() const override { return "0 9001 0"; }
};

TEST_F(ProjectAssignment, ObjectsGoToTheSite) {
  auto* wall = ifc4::IfcWall::Create(Design());
  CLocalPlacement* parent = Spatial().AddToSpatialStructure(Written(wall));
  auto sites = etest::All<ifc4::IfcSite>(Design());
  ASSERT_EQ(sites.size(), 1u);
  ASSERT_NE(parent, nullptr);
  // The wall is placed relative to the site's placement, and no building is created on the way.
  EXPECT_EQ(parent->IfcPlacement(), sites[0]->ObjectPlacement());
  EXPECT_EQ(ContainerInDesign(wall), sites[0]);
  EXPECT_TRUE(etest::All<ifc4::IfcBuilding>(Design()).empty());
  ExpectNoRelationshipWithoutRelatingSide();
}

// A host element that is neither building nor storey.
class OtherHostElement : public CSpatialStructureElement {
 public:
  // Returns no building, no floor, an empty name and no id, so the spatial structure finds no IFC
  // element to make for this host.
  Corvane::IFC::CBuilding* GetBuilding() override { return nullptr; }
  Corvane::IFC::CFloor* GetFloor() override { return nullptr; }
  void GetName(wchar_t* out, int) override { out[0] = 0; }
  int GetElementDescr(KCElementDescr** out, double*) override {
    *out = nullptr;
    // The descriptor is set to null before returning, so a caller never reads an unset pointer.
    return 32768;
  }
  vnidlist* GetID() override { return nullptr; }
};

TEST_F(SpatialTest, NodeWithoutElementRelatesNothing) {
  OtherHostElement other;
  // The node exists but has a null element, and asking again returns the same cached node.
  SpatialNode* node = Spatial().FindOrCreateNode(&other);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->element, nullptr);
  EXPECT_EQ(Spatial().FindOrCreateNode(&other), node);
  // Adding to an element-less node must create no relationship, neither a containment for the wall
  // nor an aggregation for the space.
  SpatialNode_Add(node, ifc4::IfcWall::Create(Design()));
  SpatialNode_Add(node, ifc4::IfcSpace::Create(Design()));
  EXPECT_TRUE(etest::All<ifc4::IfcRelContainedInSpatialStructure>(Design()).empty());
  // Only the project's aggregation of the site.
  EXPECT_EQ(etest::All<ifc4::IfcRelAggregates>(Design()).size(), 1u);
}

// The small design without host spatial structure.
class WithoutHostProject : public SpatialTest {
 protected:
  std::string DesignText() const override {
    std::string text = vtest::SmallDesign();
    // Cuts from the spatial key to the end of the text, then closes the outer object again.
    text.erase(text.find(",\n  \"spatial\""));
    return text + "\n}";
  }
};

TEST_F(WithoutHostProject, SiteOnlyAndObjectsWithoutContainer) {
  EXPECT_EQ(etest::All<ifc4::IfcProject>(Design()).size(), 1u);
  EXPECT_EQ(etest::All<ifc4::IfcSite>(Design()).size(), 1u);
  // A storey of a building whose site has no node is not made.
  Corvane::IFC::CBuilding building(nullptr);
  Corvane::IFC::CFloor floor(nullptr, &building);
  // A node is still returned for the floor, but with a null element and without creating a
  // building or storey.
  SpatialNode* node = Spatial().FindOrCreateNode(&floor);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->element, nullptr);
  EXPECT_TRUE(etest::All<ifc4::IfcBuilding>(Design()).empty());
  EXPECT_TRUE(etest::All<ifc4::IfcBuildingStorey>(Design()).empty());

  // Every object written so far has a GlobalId, although no host element gives one.
  for (auto* root : etest::All<ifc4::IfcRoot>(Design())) EXPECT_TRUE(root->isset_GlobalId());

  auto* wall = ifc4::IfcWall::Create(Design());
  // Without a building or storey the wall gets no parent placement and no container, although it
  // has a range.
  EXPECT_EQ(Spatial().AddToSpatialStructure(Written(wall, std::make_pair(0.0, 10.0))), nullptr);
  EXPECT_EQ(Spatial().GetContainer(wall), nullptr);
  ExpectNoRelationshipWithoutRelatingSide();
}

TEST_F(SpatialTest, ProjectAndSiteAreWrittenAtTheStart) {
  auto projects = etest::All<ifc4::IfcProject>(Design());
  auto sites = etest::All<ifc4::IfcSite>(Design());
  ASSERT_EQ(projects.size(), 1u);
  ASSERT_EQ(sites.size(), 1u);
  ifc4::IfcProject* project = projects[0];
  ifc4::IfcSite* site = sites[0];
  // The project's Name, Description and LongName all come from the design's project name.
  EXPECT_EQ(NameOf(project), "Small Project");
  EXPECT_STREQ(project->Description(), "Small Project");
  EXPECT_STREQ(project->LongName(), "Small Project");
  ASSERT_NE(project->UnitsInContext(), nullptr);
  // At least three units must be assigned; the exact set is not checked.
  EXPECT_GE(project->UnitsInContext()->Units().size(), 3u);

  EXPECT_EQ(NameOf(site), "Site");
  EXPECT_STREQ(site->LongName(), "Site");
  EXPECT_EQ(site->CompositionType(), ifc4::IfcElementCompositionEnum_ELEMENT);
  EXPECT_FALSE(site->isset_RefLatitude());  // the small design has no geographic coordinate system
  auto* placement = site->ObjectPlacement<ifc4::IfcLocalPlacement>();
  ASSERT_NE(placement, nullptr);
  // The site placement has no PlacementRelTo, so it is absolute, at the origin as checked below.
  EXPECT_FALSE(placement->isset_PlacementRelTo());
  auto* axes = placement->RelativePlacement()._IfcAxis2Placement3D();
  ASSERT_NE(axes, nullptr);
  const auto location = axes->Location()->Coordinates();
  ASSERT_EQ(location.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(location[i], 0.0);

  auto aggregations = etest::All<ifc4::IfcRelAggregates>(Design());
  // At the start the only aggregation is the project's aggregation of the site.
  ASSERT_EQ(aggregations.size(), 1u);
  EXPECT_EQ(aggregations[0]->RelatingObject(), project);
  ASSERT_EQ(aggregations[0]->RelatedObjects().size(), 1u);
  EXPECT_EQ(aggregations[0]->RelatedObjects()[0], site);
  for (ifc4::IfcRoot* root : {static_cast<ifc4::IfcRoot*>(project), static_cast<ifc4::IfcRoot*>(site),
                              static_cast<ifc4::IfcRoot*>(aggregations[0])}) {
    ASSERT_TRUE(root->isset_GlobalId());
    // An IFC GlobalId is the 22-character compressed form of a 128-bit GUID.
    EXPECT_EQ(std::string(root->GlobalId()).size(), 22u);
  }
  // Nothing below the site until an object needs it.
  EXPECT_TRUE(etest::All<ifc4::IfcBuilding>(Design()).empty());
  EXPECT_TRUE(etest::All<ifc4::IfcBuildingStorey>(Design()).empty());
}

// The small design whose host project has a host element: the wall with its
// catalog GUID.
class ProjectWithHostElement : public SpatialTest {
 protected:
  std::string DesignText() const override {
    std::string text = vtest::SmallDesign();
    const std::string project = R"("project": {"name": ["Small Project"], )";
    // Inserts the host element id 101 right after the project's name list, so the project takes
    // the GlobalId of that element.
    text.insert(text.find(project) + project.size(), R"("elementId": 101, )");
    return text;
  }
};

TEST_F(ProjectWithHostElement, CatalogGuidGivesTheGlobalId) {
  GUID guid{};
  // Parses the wall's catalog GUID string; the test stops if that fails, since the comparison
  // below would be meaningless.
  ASSERT_EQ(hsaVNWString_setVNGUID(&guid, vtest::kSmallWallGuid), HSA_SUCCESS);
  auto projects = etest::All<ifc4::IfcProject>(Design());
  ASSERT_EQ(projects.size(), 1u);
  // The project's GlobalId must equal the compressed catalog GUID rather than a generated one.
  EXPECT_EQ(std::string(projects[0]->GlobalId()), CGlobalIdGenerator::Compress(guid));
}

TEST_F(SpatialTest, StoreysAreMadeWhenAskedForWithTheirBuilding) {
  // Asking for one storey creates it together with its building.
  SpatialNode* upper = Spatial().FindOrCreateNode(Host(L"9005"));
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(etest::All<ifc4::IfcBuildingStorey>(Design()).size(), 1u);
  EXPECT_EQ(etest::All<ifc4::IfcBuilding>(Design()).size(), 1u);
  SpatialNode* lower = Spatial().FindOrCreateNode(Host(L"9004"));
  // A second request for 9005 returns the cached node and makes no second storey.
  EXPECT_EQ(Spatial().FindOrCreateNode(Host(L"9005")), upper);
  EXPECT_EQ(etest::All<ifc4::IfcBuildingStorey>(Design()).size(), 2u);
  auto buildings = etest::All<ifc4::IfcBuilding>(Design());
  ASSERT_EQ(buildings.size(), 1u);
  ifc4::IfcBuilding* building = buildings[0];

  auto* storey = rose_cast<ifc4::IfcBuildingStorey>(upper->element);
  ASSERT_NE(storey, nullptr);
  EXPECT_EQ(NameOf(storey), "First Floor");
  EXPECT_STREQ(storey->LongName(), "First Floor");
  EXPECT_STREQ(storey->Description(), "1F");
  EXPECT_DOUBLE_EQ(storey->Elevation(), 3000.0);  // millimetres per host unit: 1
  EXPECT_EQ(storey->CompositionType(), ifc4::IfcElementCompositionEnum_ELEMENT);
  EXPECT_EQ(NameOf(building), "Block");
  EXPECT_DOUBLE_EQ(building->ElevationOfRefHeight(), 0.0);
  EXPECT_EQ(building->CompositionType(), ifc4::IfcElementCompositionEnum_ELEMENT);

  // Storeys relative to their building at their elevation, the building to the site.
  const auto located = [](ifc4::IfcProduct* product, ifc4::IfcObjectPlacement* expectedParent, double z) {
    auto* placement = product->ObjectPlacement<ifc4::IfcLocalPlacement>();
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->PlacementRelTo(), expectedParent);
    // Only the z of each placement's location is checked, against the elevation relative to the
    // parent.
    const auto location = placement->RelativePlacement()._IfcAxis2Placement3D()->Location()->Coordinates();
    ASSERT_EQ(location.size(), 3u);
    EXPECT_DOUBLE_EQ(location[2], z);
  };
  auto* site = etest::All<ifc4::IfcSite>(Design())[0];
  located(building, site->ObjectPlacement(), 0.0);
  located(storey, building->ObjectPlacement(), 3000.0);
  located(rose_cast<ifc4::IfcProduct>(lower->element), building->ObjectPlacement(), 0.0);

  // Aggregated: the site under the project, the building under the site, both storeys under the building.
  std::vector<std::pair<RoseObject*, size_t>> aggregations;
  for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design()))
    aggregations.emplace_back(rel->RelatingObject(), rel->RelatedObjects().size());
  const std::vector<std::pair<RoseObject*, size_t>> expected{
      {etest::All<ifc4::IfcProject>(Design())[0], 1}, {site, 1}, {building, 2}};
  EXPECT_EQ(aggregations, expected);
}

TEST_F(SpatialTest, FindNodeByName) {
  // Nothing of that name and no building yet: the default element (the
  // building's highest storey, without a model range).
  SpatialNode* byDefault = Spatial().FindNodeByName(L"Roof");
  ASSERT_NE(byDefault, nullptr);
  EXPECT_EQ(NameOf(byDefault->element), "First Floor");
  SpatialNode* ground = Spatial().FindOrCreateNode(Host(L"9004"));
  // Names are matched regardless of case: "ground FLOOR" finds the Ground Floor node.
  EXPECT_EQ(Spatial().FindNodeByName(L"ground FLOOR"), ground);
  // Once a storey and its building exist, an unknown name gives the building node instead of the
  // default storey.
  SpatialNode* building = Spatial().FindNodeByName(L"Roof");
  ASSERT_NE(building, nullptr);
  EXPECT_STREQ(ClassOf(building->element), "IfcBuilding");
}

// The GlobalIds of the spatial objects in one export of the small design.
std::vector<std::string> SpatialGlobalIds(const std::wstring& path) {
  CGeometryCache cache(1.0, 1.0);
  CExportContext context(&cache);
  // Each call starts its own export context, so the two exports share no state through a context.
  context.BeginExport(path.c_str(), nullptr);
  CSpatialStructure& spatial = *context.Spatial();
  // Creating First Floor also creates its building, giving the seven spatial objects counted by
  // the test.
  spatial.FindOrCreateNode(spatial.FloorServices()->GetSpatialStructureElement(etest::IdPath(L"9005").get()));
  std::vector<std::string> ids;
  // Ids are gathered class by class in this fixed order, so equal vectors mean equal ids for the
  // same objects.
  for (RoseDomain* cls : {ifc4::IfcProject::Domain(), ifc4::IfcSite::Domain(), ifc4::IfcBuilding::Domain(),
                          ifc4::IfcBuildingStorey::Domain(), ifc4::IfcRelAggregates::Domain()}) {
    RoseCursor cursor(context.Design(), cls);
    while (RoseObject* o = cursor.Next()) ids.push_back(rose_cast<ifc4::IfcRoot>(o)->GlobalId());
  }
  // The context is cleaned up before returning, so the second export starts afresh.
  context.CleanUp();
  return ids;
}

class TwoExports : public vtest::DesignFixture {};

TEST_F(TwoExports, SpatialGlobalIdsAreEqual) {
  // The toolkit is started once before either export.
  ASSERT_TRUE(IfcExp_StartToolkit());
  const std::vector<std::string> first = SpatialGlobalIds(ScratchPathW("first.ifc"));
  const std::vector<std::string> second = SpatialGlobalIds(ScratchPathW("second.ifc"));
  // The three aggregations are project to site, site to building and building to storey.
  ASSERT_EQ(first.size(), 7u);  // project, site, building, storey and three aggregations
  // Two exports of the same design must give identical spatial GlobalIds.
  EXPECT_EQ(first, second);
  for (const std::string& id : first) EXPECT_EQ(id.size(), 22u) << id;
  // Converting to a set drops duplicates, so equal sizes show that all seven ids differ.
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size());
}

}  // namespace
