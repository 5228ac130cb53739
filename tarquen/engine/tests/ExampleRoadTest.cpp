// The plug-in's road over the example design: the project, the site, the
// building and its storeys, each element filed into a storey; the cells'
// bodies through the engine's brep call, shared among the columns, boxed and
// placed in their storeys; the written files pass the checks.
#include <filesystem>
#include <map>
#include <set>
#include <vector>
#include <string>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/brep.h>
#include <hsa/platform.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>
#include <stepkit/testing/ifccheck_gtest.h>
#include <zephrin/VnHelper.h>

#include "engine/CurrentModel.h"
#include "engine/ElementExport.h"
#include "engine/Model.h"
#include "engine/SpatialStructureData.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingElement.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcObjectPlacement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcSite.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using tarquen::testing::ModelFixture;

namespace {

constexpr const char* HOUSE = HSA_SOURCE_DIR "/examples/house.plx";

class ExampleRoad : public ModelFixture {
 protected:
  // The example as it stands: its own floor master with an assignment file
  // that places the house element by element.
  void OpenHouse() {
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesign(HOUSE, &error)) << error;
    hsa::Session::Get().DefineCfg(L"KQ_FLOORMASTER_PLX", pw::FromUtf8(HOUSE));
    // The spatial services are read when the model is made: after the design.
    VNTarquenModel_free(&m_model);
    m_model = VNTarquenModel_construct(m_parser);
    ASSERT_NE(m_model, nullptr);
    VNTarquenModel_setScaleUORsToMeters(m_model, 1000.0);
    OpenForWrite("house");
    VNTarquenModel_addDefaultObjs(m_model);
  }
};

// Walks the elements of one host model between the marks the plug-in sets.
template <class Visit>
void WalkModel(VNTarquenModel* model, PlxModelRef* ref, Visit visit) {
  VNTarquenModel_modelRefStartEnd(model, ref);
  for (uint32_t position = 1;; ++position) {
    KCElementDescr* element = nullptr;
    if (hsaElmdscr_read(&element, position, ref) != 0 || !element) break;
    VNTarquenModel_elementStartEnd(model, element);
    visit(element);
    VNTarquenModel_elementStartEnd(model, nullptr);
    hsaElmdscr_freeAll(&element);
  }
  VNTarquenModel_modelRefStartEnd(model, nullptr);
}

// The house and its references, the way the plug-in walks them.
template <class Visit>
void WalkHouse(VNTarquenModel* model, Visit visit) {
  HsaModelRefIterator* models = nullptr;
  ASSERT_EQ(hsaModelRefIterator_create(&models, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_ROOT_AND_REFS, -1), 0);
  while (PlxModelRef* ref = hsaModelRefIterator_getNext(models)) WalkModel(model, ref, visit);
  hsaModelRefIterator_free(&models);
}

// Per element a product filed into the spatial structure and placed relative
// to its storey.
void ExportElement(VNTarquenModel* model, KCElementDescr* element, std::vector<ifc2x3::IfcProduct*>& products) {
  CurrentModelScope scope(model, element);
  ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(model, L"", L"", L"", false);
  if (!product) return;
  product->SetGlobalIdFromElement(element);
  product->InitGlobalIdAndOwner();
  const Transform identity = Transform::Identity();
  EXPECT_EQ(
      VNTarquenModel::SetObjectPlacement(model, product, &identity, model->spatialStructure->GetCurrentStructure()), 0);
  VNTarquenModel::AddRoot(model, product);
  model->spatialStructure->AddToSpatialStructure(product, true);
  // A non-graphic element has no range to find its storey by.
  if (element->el.properties & HSA_PROP_GRAPHIC) products.push_back(product);
}

std::vector<RoseObject*> All(RoseDesign* design, RoseDomain* domain) {
  std::vector<RoseObject*> out;
  RoseCursor cursor(design, domain);
  while (RoseObject* object = cursor.Next()) out.push_back(object);
  return out;
}

// The example as it stands: its own floor master with an assignment file that
// places the house element by element, so each graphic element goes to the
// storey that best fits its own range.
TEST_F(ExampleRoad, ProjectSiteBuildingStoreysAndEveryElementInOne) {
  ASSERT_NO_FATAL_FAILURE(OpenHouse());

  // The house and its references, the way the plug-in walks them.
  std::vector<ifc2x3::IfcProduct*> products;
  ASSERT_NO_FATAL_FAILURE(
      WalkHouse(m_model, [&](KCElementDescr* element) { ExportElement(m_model, element, products); }));
  ASSERT_GT(products.size(), 30u);

  RoseDesign* design = m_model->design;
  EXPECT_EQ(All(design, ifc2x3::IfcProject::Domain()).size(), 1u);
  EXPECT_EQ(All(design, ifc2x3::IfcSite::Domain()).size(), 1u);
  const auto buildings = All(design, ifc2x3::IfcBuilding::Domain());
  ASSERT_EQ(buildings.size(), 1u);
  EXPECT_STREQ(rose_cast<ifc2x3::IfcBuilding>(buildings[0])->Name(), "House");
  std::set<RoseObject*> storeys;
  for (RoseObject* object : All(design, ifc2x3::IfcBuildingStorey::Domain())) {
    const std::string name = rose_cast<ifc2x3::IfcBuildingStorey>(object)->Name();
    EXPECT_TRUE(name == "Ground Floor" || name == "First Floor") << name;
    storeys.insert(object);
  }
  EXPECT_EQ(storeys.size(), 2u);

  // Each element in exactly one storey.
  std::map<RoseObject*, RoseObject*> containers;
  for (RoseObject* object : All(design, ifc2x3::IfcRelContainedInSpatialStructure::Domain())) {
    auto* rel = rose_cast<ifc2x3::IfcRelContainedInSpatialStructure>(object);
    EXPECT_TRUE(storeys.count(rel->RelatingStructure()));
    for (size_t i = 0; i < rel->RelatedElements().size(); ++i)
      EXPECT_TRUE(containers.emplace(rel->RelatedElements()[i], rel->RelatingStructure()).second);
  }
  for (ifc2x3::IfcProduct* product : products) EXPECT_TRUE(containers.count(product));

  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("house.ifc")), "IFC2X3", false);
}

// The bodies of the example's cells by the plug-in's road: the breps of the
// element and its cell transform through the engine's brep call, columns
// under one shared name.
struct CellBodies {
  struct Exported {
    ifc2x3::IfcProduct* product;
    std::string family;
    DRange3d range;  // of the element's own bodies, in the world
  };
  std::vector<Exported> exported;
  int failed = 0;
};

std::wstring FamilyOf(KCElementDescr* element) {
  vnlabel* label = nullptr;
  std::wstring family;
  if (hsaVNLabel_getFromElement(&label, element) == 0 && label) {
    vnwstringlist* names = nullptr;
    if (hsaVNLabel_getPartFamilyNameString(label, &names) == 0 && hsaVNWStringList_getFirst(names))
      family = hsaVNWStringList_getFirst(names);
    hsaVNWStringList_free(&names);
  }
  hsaVNLabel_free(&label);
  return family;
}

void ExportCellBodies(VNTarquenModel* model, KCElementDescr* element, CellBodies& out) {
  static const std::map<std::wstring, std::wstring> kClasses = {
      {L"Wall", L"IfcWall"}, {L"Slab", L"IfcSlab"}, {L"Column", L"IfcColumn"}, {L"Beam", L"IfcBeam"}};
  if (element->el.type != HSA_CELL_HEADER_ELM || !(element->el.properties & HSA_PROP_GRAPHIC)) return;
  const std::wstring family = FamilyOf(element);
  const auto mapped = kClasses.find(family);
  if (mapped == kClasses.end()) return;
  hsa::testing::Owned<hsaVNBrepList_free> breps;
  vnhelper_hsaVNBrepList_constructFromElmdscrNested(breps.Out(), element, element->modelRef);
  if (!breps || hsaVNBrepList_getCount(breps) == 0) return;
  bool facetted = false;
  if (hsaVNBrepList_isFacetted(breps, &facetted) == 0 && !facetted) hsaVNBrepList_degrade(breps, 1.0, 0.0);
  DRange3d range;
  if (hsaVNBrepList_getRange(breps, &range) != 0) return;
  Transform transform = Transform::Identity();
  if (hsaElmdscr_extractCellTMatrix(&transform, element) != 0) transform = Transform::Identity();
  // The columns go as the instances of one shared cell would: each with its
  // origin at its own corner, under one shared name.
  hsa::testing::Owned<hsaVNWStringList_free> shared;
  if (family == L"Column") {
    hsaVNWStringList_constructFromWideCharString(shared.Out(), L"C300");
    cvxTransform_setTranslation(&transform, &range.low);
  }
  std::wstring classText = mapped->second;
  std::wstring name = std::to_wstring(element->el.id);
  const VNTarquenResult result =
      VNTarquenModel_addBreps(model, nullptr, breps, element, &transform, 1.0, 0.0, classText.data(), name.data(),
                              nullptr, nullptr, shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (result != 0) {
    ++out.failed;
    return;
  }
  out.exported.push_back(
      {tarquen::testing::Last<ifc2x3::IfcBuildingElement>(model->design), pw::ToUtf8(family), range});
}

// Each product's body, read back and placed, covers its element's own range.
void ExpectBodyInPlace(const CellBodies::Exported& e, double scale) {
  ifc2x3::IfcRepresentation* body = e.product->Representation()->FindRepresentation("Body", nullptr);
  ASSERT_NE(body, nullptr);
  hsa::testing::Owned<hsaVNBrepList_free> read;
  ASSERT_EQ(body->GetBrepList(read.Out(), scale, 1.0), 0);
  Transform placement;
  ASSERT_EQ(e.product->GetPlacementTransform(&placement, scale), 0);
  hsaVNBrepList_transform(read, &placement);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(read, &range), 0);
  const double got[6] = {range.low.x, range.low.y, range.low.z, range.high.x, range.high.y, range.high.z};
  const double want[6] = {e.range.low.x, e.range.low.y, e.range.low.z, e.range.high.x, e.range.high.y, e.range.high.z};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "component " << i;
}

TEST_F(ExampleRoad, CellsAndColumnsWithBodiesBoxesAndPlacementsInTheirStoreys) {
  ASSERT_NO_FATAL_FAILURE(OpenHouse());
  ASSERT_EQ(VNTarquenModel_setUseWCS(m_model, 0), 0);  // placed in their storeys
  CellBodies cells;
  ASSERT_NO_FATAL_FAILURE(
      WalkHouse(m_model, [&](KCElementDescr* element) { ExportCellBodies(m_model, element, cells); }));
  EXPECT_EQ(cells.failed, 0);
  std::map<std::string, int> families;
  for (const auto& e : cells.exported) ++families[e.family];
  EXPECT_EQ(families, (std::map<std::string, int>{{"Beam", 2}, {"Column", 4}, {"Slab", 2}, {"Wall", 9}}));

  RoseDesign* design = m_model->design;
  std::map<RoseObject*, RoseObject*> containers;
  for (RoseObject* object : All(design, ifc2x3::IfcRelContainedInSpatialStructure::Domain())) {
    auto* rel = rose_cast<ifc2x3::IfcRelContainedInSpatialStructure>(object);
    for (size_t i = 0; i < rel->RelatedElements().size(); ++i)
      containers.emplace(rel->RelatedElements()[i], rel->RelatingStructure());
  }
  for (const auto& e : cells.exported) {
    SCOPED_TRACE(e.product->Name());
    // Faceted, or mapped for the columns that share one shape.
    ifc2x3::IfcRepresentation* body = e.product->Representation()->FindRepresentation("Body", nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(body->Items().empty());
    const bool column = e.family == "Column";
    for (size_t i = 0; i < body->Items().size(); ++i)
      EXPECT_STREQ(body->Items()[i]->RoseObject::Domain()->Name(), column ? "IfcMappedItem" : "IfcFacetedBrep");
    EXPECT_NE(e.product->Representation()->FindRepresentation("Box", nullptr), nullptr);
    // Contained in a storey and placed relative to it.
    const auto container = containers.find(e.product);
    ASSERT_NE(container, containers.end());
    auto* storey = rose_cast<ifc2x3::IfcBuildingStorey>(container->second);
    ASSERT_NE(storey, nullptr);
    auto* placement = rose_cast<ifc2x3::IfcLocalPlacement>(e.product->ObjectPlacement());
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->PlacementRelTo(), storey->ObjectPlacement());
    ExpectBodyInPlace(e, m_model->uorScale);
  }
  EXPECT_EQ(All(design, ifc2x3::IfcRepresentationMap::Domain()).size(), 1u);

  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  const hsa::testing::IfcFileReport report =
      hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("house.ifc")), "IFC2X3", true);
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.productsWithMesh, static_cast<long>(cells.exported.size()));
  }
}

}  // namespace
