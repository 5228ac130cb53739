// The plug-in's road over the example design up to the element marks: the
// project, the site, the building and its storeys, each element filed into a
// storey; the written file passes the checks.
#include <filesystem>
#include <map>
#include <set>
#include <vector>
#include <string>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/platform.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <stepkit/testing/ifccheck_gtest.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/SpatialStructureData.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcObjectPlacement.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcSite.h"
#include "testing/ModelFixture.h"

using tarquen::testing::ModelFixture;

namespace {

constexpr const char* HOUSE = HSA_SOURCE_DIR "/examples/house.plx";

class ExampleRoad : public ModelFixture {};

// Exports the elements of one host model: per element a product filed into
// the spatial structure and placed relative to its storey.
void ExportModel(VNTarquenModel* model, PlxModelRef* ref, std::vector<ifc2x3::IfcProduct*>& products) {
  VNTarquenModel_modelRefStartEnd(model, ref);
  for (uint32_t position = 1;; ++position) {
    KCElementDescr* element = nullptr;
    if (hsaElmdscr_read(&element, position, ref) != 0 || !element) break;
    VNTarquenModel_elementStartEnd(model, element);
    {
      CurrentModelScope scope(model, element);
      if (ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(model, L"", L"", L"", false)) {
        product->SetGlobalIdFromElement(element);
        product->InitGlobalIdAndOwner();
        const Transform identity = Transform::Identity();
        EXPECT_EQ(VNTarquenModel::SetObjectPlacement(model, product, &identity,
                                                     model->spatialStructure->GetCurrentStructure()),
                  0);
        VNTarquenModel::AddRoot(model, product);
        model->spatialStructure->AddToSpatialStructure(product, true);
        // A non-graphic element has no range to find its storey by.
        if (element->el.properties & HSA_PROP_GRAPHIC) products.push_back(product);
      }
    }
    VNTarquenModel_elementStartEnd(model, nullptr);
    hsaElmdscr_freeAll(&element);
  }
  VNTarquenModel_modelRefStartEnd(model, nullptr);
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

  // The house and its references, the way the plug-in walks them.
  std::vector<ifc2x3::IfcProduct*> products;
  HsaModelRefIterator* models = nullptr;
  ASSERT_EQ(hsaModelRefIterator_create(&models, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_ROOT_AND_REFS, -1), 0);
  while (PlxModelRef* ref = hsaModelRefIterator_getNext(models)) ExportModel(m_model, ref, products);
  hsaModelRefIterator_free(&models);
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

}  // namespace
