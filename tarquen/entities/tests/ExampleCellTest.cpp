// A cell of the example design exported with a faceted body, its style and its
// layer, written, checked and read back into host breps.
#include <filesystem>
#include <string>

#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/SpatialStructureData.h"
#include "ifc2x3/IfcPresentationLayerAssignment.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSpatialStructureElement.h"
#include "ifc2x3/IfcStyledItem.h"
#include "ifccheck_gtest.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;

namespace {

// Path of the example design file that the test loads before it searches for the cell.
constexpr const char* HOUSE = HSA_SOURCE_DIR "/examples/house.plx";
// Element id the search loop compares with each element read from the active model.
constexpr uint64_t PIPE_CELL = 1951;

class ExampleCell : public ModelFixture {};

// Returns the volume from the brep list's mass properties and discards the area and centroid; a
// nonzero status only records a failure, and the volume is still returned.
double Volume(vnbreplist* breps) {
  double volume = 0.0, area = 0.0;
  DPoint3d centroid{};
  EXPECT_EQ(hsaVNBrepList_getMassProperties(breps, &volume, &area, &centroid), 0);
  return volume;
}

// Turns the breps into polygons and measures the enclosed volume about the world origin, so the
// value is that of the facets the body is written from; the polygon list is freed when it goes out
// of scope.
double FacetVolume(vnbreplist* breps) {
  Owned<hsaVNPolyList_free> polygons;
  EXPECT_EQ(hsaVNBrepList_getPolyList(breps, polygons.Out(), 0), 0);
  const DPoint3d origin{0, 0, 0};
  double volume = 0.0;
  EXPECT_EQ(hsaVNPolyList_getVolumeUnChecked(polygons, &origin, &volume), 0);
  return volume;
}

TEST_F(ExampleCell, PipeCellAsAFacetedBodyRoundTrips) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(HOUSE, &error)) << error;
  // Frees the fixture's model and builds a new one from the same parser after the design is
  // loaded; the scale is set before the file is opened for writing.
  VNTarquenModel_free(&m_model);
  m_model = VNTarquenModel_construct(m_parser);
  ASSERT_NE(m_model, nullptr);
  VNTarquenModel_setScaleUORsToMeters(m_model, 1000.0);
  OpenForWrite("cell");
  VNTarquenModel_addDefaultObjs(m_model);

  PlxModelRef* ref = hsaModelRef_getActive();
  Owned<hsaElmdscr_freeAll> cell;
  // Reads elements at positions 1, 2, … until the id matches; a failed read ends the test, and
  // elements that do not match are freed at once.
  for (uint32_t position = 1; !cell; ++position) {
    KCElementDescr* element = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&element, position, ref), 0) << "no cell " << PIPE_CELL;
    if (element && element->el.id == PIPE_CELL)
      *cell.Out() = element;
    else
      hsaElmdscr_freeAll(&element);
  }
  ASSERT_EQ(cell->el.type, HSA_CELL_HEADER_ELM);
  Owned<hsaVNBrepList_free> breps;
  // Builds breps from the whole descriptor chain, so the components under the cell header supply
  // the bodies.
  ASSERT_EQ(hsaVNBrepList_constructFromElmdscrChain(breps.Out(), cell), 0);
  ASSERT_GT(hsaVNBrepList_getCount(breps), 0);
  // The cell's bodies come from its components; they take the cell's level and colour.
  ASSERT_EQ(hsaVNBrepList_setSymbology(breps, cell->el.colour, HSA_VN_KEEP, HSA_VN_KEEP, cell->el.level), 0);
  // The volume of the facets the body is written from.
  const double volume = FacetVolume(breps);
  ASSERT_GT(volume, 0.0);

  // Both values are set inside the export block and used after reopening: the id finds the product
  // again, and the scale converts file lengths back to host units.
  std::string globalId;
  double fileScale = 0.0;  // host units per file length unit
  {
    // Opens the element bracket that the call with nullptr closes after the export.
    VNTarquenModel_elementStartEnd(m_model, cell);
    CurrentModelScope scope(m_model, cell);
    IfcProduct* product = VNTarquenModel::CreateProduct(m_model, L"", L"", L"", false);
    ASSERT_NE(product, nullptr);
    // The global id comes from the element before InitGlobalIdAndOwner runs, so the product can be
    // found by that id in the written file.
    product->SetGlobalIdFromElement(cell);
    product->InitGlobalIdAndOwner();
    const Transform identity = Transform::Identity();
    ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, product, &identity,
                                                 m_model->spatialStructure->GetCurrentStructure()),
              0);
    VNTarquenModel::AddRoot(m_model, product);
    m_model->spatialStructure->AddToSpatialStructure(product, true);
    auto* shape = IfcProductDefinitionShape::Create(m_model->design);
    shape->init_Representations();
    auto* body = IfcShapeRepresentation::Create(m_model->design);
    body->init_Items();
    ASSERT_EQ(body->SetBodyFromBreps(breps, 1.0, 0.0, cell->modelRef), 0);
    body->SetContextFromIdentifier();
    shape->Representations().push_back(body);
    product->Representation(shape);
    EXPECT_STREQ(body->RepresentationIdentifier(), "Body");
    EXPECT_STREQ(body->RepresentationType(), "Brep");
    ASSERT_FALSE(body->Items().empty());
    // Exactly one style on the first item and one layer on the body, both taken from the symbology
    // set on the breps.
    EXPECT_EQ(body->Items()[0]->UsedIn(IfcStyledItem::Domain(), "Item").size(), 1u);
    EXPECT_EQ(body->UsedIn(IfcPresentationLayerAssignment::Domain(), "AssignedItems").size(), 1u);
    globalId = product->GlobalId();
    // Taken while the model is still open, because the model is freed before reading back.
    fileScale = m_model->uorScale;
    VNTarquenModel_elementStartEnd(m_model, nullptr);
  }
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  const std::string file = pw::ToUtf8(m_scratch->W("cell.ifc"));
  // Checks the saved file against the IFC2X3 schema before it is read again.
  hsa::testing::ExpectValidIfcFile(file, "IFC2X3", true);

  // Read back: the body gives the cell's volume again, with one layer.
  VNTarquenModel_free(&m_model);
  m_model = VNTarquenModel_construct(m_parser);
  ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(file).c_str(), false), 0);
  auto* product =
      rose_cast<IfcProduct>(IfcRoot::FindByGlobalId(m_model->design, IfcProduct::Domain(), globalId.c_str()));
  ASSERT_NE(product, nullptr);
  auto* shape = rose_cast<IfcProductDefinitionShape>(product->Representation());
  ASSERT_NE(shape, nullptr);
  IfcRepresentation* body = nullptr;
  ASSERT_EQ(shape->FindBrepRepresentation(&body), 0);
  Owned<hsaVNBrepList_free> back;
  // Converts with the scale recorded at export, so the volumes compare in host units.
  ASSERT_EQ(body->GetBrepList(back.Out(), fileScale, 1.0), 0);
  // The tolerance is relative: a volume of 2e9 allows a difference of 2000.
  EXPECT_NEAR(FacetVolume(back), volume, 1e-6 * volume);
  EXPECT_NEAR(Volume(back), volume, 1e-6 * volume);
  Owned<hsaVNSymbologyList_free> symbology;
  ASSERT_EQ(hsaVNSymbologyList_construct(symbology.Out()), 0);
  EXPECT_EQ(body->GetLayerSymbology(symbology), 0);
  // The level of the first layer symbology, resolved in the active model reference.
  const uint32_t level =
      hsaVNSymbology_getLevelId(hsaVNSymbologyList_getSymbology(symbology, 0), hsaModelRef_getActive(), 1);
  // The cell is still owned here, so its level can be compared after the model was rebuilt.
  EXPECT_EQ(level, cell->el.level);
}

}  // namespace
