// Product helpers around the body export: bounding boxes in local and world
// ranges, the quantity monitor, GlobalIds without a source, materials, named
// shape representations and their contexts; grids read back as host wires.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/geom/brep.h>
#include <hsa/testing/owned.h>
#include "ifccheck_gtest.h"

#include "engine/DataGroupListModel.h"
#include "engine/ElementQuantities.h"
#include "engine/PlacementContext.h"
#include "ifc2x3/IfcBoundingBox.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcGrid.h"
#include "ifc2x3/IfcGridAxis.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentationContext.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcWall.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"
#include "testing/Translation.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;
using tarquen::testing::Translation;

namespace {

// Host ranges are divided by this scale on the way into file units, so a side of 5000 host units
// becomes a box dimension of 0.5, as the XDim check in the round-trip test computes.
constexpr double kScale = 10000.0;  // host units per metre, as the fixture sets

// Compares all six corner components (0 to 2 the low x, y, z, 3 to 5 the high) with an absolute
// tolerance of 1e-6 host units, and tags each failure with the caller's label and the component
// index.
void ExpectRange(const DRange3d& actual, const DRange3d& expected, const std::string& what) {
  const double a[6] = {actual.low.x, actual.low.y, actual.low.z, actual.high.x, actual.high.y, actual.high.z};
  const double e[6] = {expected.low.x,  expected.low.y,  expected.low.z,
                       expected.high.x, expected.high.y, expected.high.z};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], e[i], 1e-6) << what << " component " << i;
}

// Builds on OpenModelFixture, which supplies Design(), m_model and m_scratch. The helpers make
// placed products and find the BoundingBox representations that AddBoundingBox writes.
class ProductExport : public OpenModelFixture {
 protected:
  template <class T>
  T* Placed(const Transform* placement) {
    T* product = T::Create(Design());
    product->InitGlobalIdAndOwner();
    if (placement) product->ObjectPlacement(m_model->placementContext->GetLocalPlacement(placement, nullptr, false));
    return product;
  }
  // Keeps only representations whose RepresentationType is exactly "BoundingBox", skipping null
  // entries and unset types. A product without any representation yields an empty list, so empty
  // means no box was written.
  static std::vector<IfcRepresentation*> BoxRepresentations(IfcProduct* product) {
    std::vector<IfcRepresentation*> out;
    IfcProductRepresentation* shape = product->Representation();
    // A default-constructed list of the same type lets the loop below run zero times when the
    // product has no representation.
    const auto list = shape ? shape->Representations() : decltype(shape->Representations())();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] && list[i]->RepresentationType() && std::string(list[i]->RepresentationType()) == "BoundingBox")
        out.push_back(list[i]);
    return out;
  }
  // Answers a box only when there is exactly one BoundingBox representation holding exactly one
  // item. A second box representation or an extra item therefore makes callers' ASSERT_NE fail,
  // and rose_cast gives null for an item of another class.
  static IfcBoundingBox* OnlyBox(IfcProduct* product) {
    const auto boxes = BoxRepresentations(product);
    if (boxes.size() != 1 || boxes[0]->Items().size() != 1) return nullptr;
    return rose_cast<IfcBoundingBox>(boxes[0]->Items()[0]);
  }
};

// --- bounding box --------------------------------------------------------------

struct BoxCase {
  const char* name;
  // When false the product gets no placement, even though placement is still filled in.
  bool placed;
  Transform placement;
  DRange3d range;
  // True when range is in world coordinates and must be carried into the placement's local frame
  // before it is written.
  bool worldRange;
  // Whether a BoundingBox representation is expected at all; local is read only when this is true.
  bool written;
  DRange3d local;  // expected, read back in host units
};

TEST_F(ProductExport, BoundingBoxFromLocalOrWorldRange) {
  const Transform moved = Translation(10000, 20000, 3000);
  // The rotation rows map a local point (x, y) to world (-y + 5000, x) once the x offset below is
  // added.
  Transform turned = Transform::Identity();  // a quarter turn about z, then moved
  turned.form3d[0][0] = 0, turned.form3d[0][1] = -1, turned.form3d[1][0] = 1, turned.form3d[1][1] = 0;
  turned.form3d[0][3] = 5000;
  const DRange3d wall{{0, 0, 0}, {5000, 200, 3000}};
  // Moved world range: subtracting the translation (10000, 20000, 3000) from (10000..15000,
  // 20000..20200, 3000..6000) gives back the wall. Turned: local x 0..5000 lands on world y
  // 0..5000, and local y 0..200 on world x 5000-200..5000, that is 4800..5000. A zero z extent, an
  // empty range or a product without placement each write no box.
  const BoxCase cases[] = {
      {"local range", true, moved, wall, false, true, wall},
      {"world range moved into the local frame",
       true,
       moved,
       {{10000, 20000, 3000}, {15000, 20200, 6000}},
       true,
       true,
       wall},
      {"world range under a turned placement",
       true,
       turned,
       {{4800, 0, 0}, {5000, 5000, 3000}},
       true,
       true,
       {{0, 0, 0}, {5000, 200, 3000}}},
      {"flat range", true, moved, {{0, 0, 0}, {5000, 200, 0}}, false, false, {}},
      {"empty range", true, moved, DRange3d::Empty(), false, false, {}},
      {"no placement", false, moved, wall, false, false, {}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* product = Placed<IfcWall>(c.placed ? &c.placement : nullptr);
    // The call answers 0 whether or not a box is written, so the written flag is checked through
    // the representations instead.
    EXPECT_EQ(product->AddBoundingBox(&c.range, kScale, c.worldRange), 0);
    if (!c.written) {
      EXPECT_TRUE(BoxRepresentations(product).empty());
      continue;
    }
    IfcBoundingBox* box = OnlyBox(product);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(BoxRepresentations(product)[0]->RepresentationIdentifier(), "Box");
    DRange3d read;
    // GetRange multiplies the stored file-unit box back by the same scale, so read is compared
    // with local in host units.
    ASSERT_EQ(box->GetRange(&read, kScale), 0);
    ExpectRange(read, c.local, c.name);
  }
  // A null range pointer is accepted with 0 as well.
  EXPECT_EQ(Placed<IfcWall>(&moved)->AddBoundingBox(nullptr, kScale, false), 0);
}

TEST_F(ProductExport, BoundingBoxWrittenTwiceUpdatesTheOneBox) {
  const Transform identity = Transform::Identity();
  auto* product = Placed<IfcWall>(&identity);
  const DRange3d first{{0, 0, 0}, {1000, 1000, 1000}};
  const DRange3d second{{-500, 0, 0}, {2500, 300, 900}};
  ASSERT_EQ(product->AddBoundingBox(&first, kScale, false), 0);
  IfcBoundingBox* box = OnlyBox(product);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(product->AddBoundingBox(&second, kScale, false), 0);
  // Pointer identity shows that the second call rewrote the existing box rather than adding one.
  EXPECT_EQ(OnlyBox(product), box);
  DRange3d read;
  ASSERT_EQ(box->GetRange(&read, kScale), 0);
  ExpectRange(read, second, "second box");
  // The whole product representation still holds one representation, so the update added nothing
  // beside the box.
  EXPECT_EQ(product->Representation()->Representations().size(), 1u);
}

TEST_F(ProductExport, BoundingBoxRoundTripsAtTheUorScale) {
  // Ordinary, negative and fractional, and large coordinates near 1e7 host units, where precision
  // over the division by the scale matters most.
  const DRange3d ranges[] = {
      {{0, 0, 0}, {5000, 200, 3000}},
      {{-12345.5, -0.25, -3000}, {-12000, 0.75, 0}},
      {{1e7, 2e7, 3e5}, {1.00001e7, 2.00002e7, 3.00003e5}},
  };
  for (const DRange3d& range : ranges) {
    auto* box = IfcBoundingBox::Create(Design());
    ASSERT_EQ(box->SetFromRange(&range, kScale), 0);
    // XDim is the width over the scale; for the first range it is 5000 / 10000 = 0.5.
    EXPECT_NEAR(box->XDim(), (range.high.x - range.low.x) / kScale, 1e-12);
    DRange3d read;
    ASSERT_EQ(box->GetRange(&read, kScale), 0);
    ExpectRange(read, range, "round trip");
  }
  // A box whose corner was never set fails GetRange with 32768, with or without an output.
  // SetFromRange(nullptr) answers 0 but leaves the corner unset.
  auto* unset = IfcBoundingBox::Create(Design());
  DRange3d read;
  EXPECT_EQ(unset->GetRange(&read, kScale), 32768);
  EXPECT_EQ(unset->GetRange(nullptr, kScale), 32768);
  EXPECT_EQ(unset->SetFromRange(nullptr, kScale), 0);
  EXPECT_FALSE(unset->isset_Corner());
}

TEST_F(ProductExport, BoundingBoxDimensionsRound) {
  auto* box = IfcBoundingBox::Create(Design());
  box->XDim(1.23456);
  box->YDim(0.0004999);
  box->ZDim(2.0005);
  // Three decimals: 1.23456 becomes 1.235, 0.0004999 falls below half a thousandth and becomes 0,
  // and 2.0005 becomes 2.001.
  EXPECT_EQ(box->Round(3), 0);
  EXPECT_DOUBLE_EQ(box->XDim(), 1.235);
  EXPECT_DOUBLE_EQ(box->YDim(), 0.0);
  EXPECT_DOUBLE_EQ(box->ZDim(), 2.001);
}

// --- quantity monitor ------------------------------------------------------------

TEST_F(ProductExport, QuantityMonitorIsHandedOverOrDropped) {
  auto* from = Placed<IfcWall>(nullptr);
  auto* to = Placed<IfcWall>(nullptr);
  KCElementDescr element;
  // A default element descriptor is enough to make a monitor on the product.
  from->SetQuantityMonitorFromElement(&element, kScale, nullptr);
  ElementQuantities* monitor = from->GetQuantityMonitor();
  ASSERT_NE(monitor, nullptr);
  // The monitor pointer moves: the receiver gets the donor's object and the donor is left with
  // none.
  IfcProduct::TakeQuantityMonitor(to, from);
  EXPECT_EQ(to->GetQuantityMonitor(), monitor);
  EXPECT_EQ(from->GetQuantityMonitor(), nullptr);
  // From a product without one: the receiver's own is deleted.
  IfcProduct::TakeQuantityMonitor(to, from);
  EXPECT_EQ(to->GetQuantityMonitor(), nullptr);
}

TEST_F(ProductExport, BaseQuantitiesNeedAMonitorAndATargetForTheRowTime) {
  Rows rows(DataGroupListModel_create(false));
  auto* product = Placed<IfcWall>(nullptr);
  // Without a monitor nothing is written to the rows.
  product->ExportBaseQuantities(rows.get());
  EXPECT_EQ(hsaListModel_getRowCount(rows.get()), 0);
  KCElementDescr element;
  product->SetQuantityMonitorFromElement(&element, kScale, nullptr);
  product->ExportBaseQuantities(rows.get());
  // After the export the monitor holds no target list, so quantities added to it later write
  // nowhere, as the case below shows with no target.
  EXPECT_EQ(product->GetQuantityMonitor()->GetTargetList(), nullptr);
}

// Single-precision epsilon is 1.1920928955078125e-7. Zero, negatives and 1.1e-7 just below it are
// dropped, while epsilon itself and larger values give one row.
TEST(ElementQuantitiesRows, OnlyValuesAboveSinglePrecisionEpsilonAreWritten) {
  struct Case {
    double value;
    bool written;
  } cases[] = {{0.0, false}, {-1.0, false}, {1.1e-7, false}, {1.1920928955078125e-7, true}, {1000.0, true}};
  for (const Case& c : cases) {
    Rows rows(DataGroupListModel_create(false));
    KCElementDescr element;
    // The unique_ptr owns the monitor, since here it is attached to no product.
    std::unique_ptr<ElementQuantities> monitor(ElementQuantities::InitFromElement(&element, 1.0));
    monitor->AddBaseQuantity(BaseQuantity::NetVolume, {c.value, L"bVolumeUnitsType"});
    // The first add runs before any target list is set and must add no row.
    EXPECT_EQ(hsaListModel_getRowCount(rows.get()), 0) << "no target list";
    monitor->SetTargetList(rows.get());
    monitor->AddBaseQuantity(BaseQuantity::NetVolume, {c.value, L"bVolumeUnitsType"});
    // Only the second add, made after SetTargetList, can count.
    EXPECT_EQ(hsaListModel_getRowCount(rows.get()), c.written ? 1 : 0) << c.value;
  }
}

// --- identity and material ------------------------------------------------------------

TEST_F(ProductExport, GlobalIdWithoutSourceIsUnknown) {
  auto* fromElement = Placed<IfcWall>(nullptr);
  // A null descriptor fails with 32768 and overwrites the GlobalId that Placed gave with
  // "UNKNOWN"; the recipe path below behaves the same.
  EXPECT_EQ(fromElement->SetGlobalIdFromDescr(nullptr), 32768);
  EXPECT_STREQ(fromElement->GlobalId(), "UNKNOWN");
  auto* fromRecipe = Placed<IfcWall>(nullptr);
  EXPECT_EQ(fromRecipe->SetGlobalIdFromRecipe(nullptr), 32768);
  EXPECT_STREQ(fromRecipe->GlobalId(), "UNKNOWN");
}

TEST_F(ProductExport, ElementsAreTold) {
  // Walls and openings answer true; spaces and sites answer false.
  EXPECT_TRUE(Placed<IfcWall>(nullptr)->IsElement());
  EXPECT_TRUE(Placed<IfcOpeningElement>(nullptr)->IsElement());
  EXPECT_FALSE(Placed<IfcSpace>(nullptr)->IsElement());
  EXPECT_FALSE(Placed<IfcSite>(nullptr)->IsElement());
}

TEST_F(ProductExport, MaterialOnASpaceAddsNoAssociation) {
  auto* space = Placed<IfcSpace>(nullptr);
  // On a space the call still answers 0, but no material becomes reachable through GetMaterial.
  EXPECT_EQ(space->AddMaterial(L"Concrete", L"C30", nullptr), 0);
  EXPECT_FALSE(space->GetMaterial());
  // A null material name on a wall is accepted with 0 too.
  EXPECT_EQ(Placed<IfcWall>(nullptr)->AddMaterial(nullptr, L"C30", nullptr), 0);
}

// --- representations ------------------------------------------------------------

TEST_F(ProductExport, NamedShapeRepresentationIsMadeOnceWithoutContext) {
  auto* site = Placed<IfcSite>(nullptr);
  // With no representation yet, an IfcProductDefinitionShape is made to hold the new one, which
  // carries the given type and no context.
  IfcShapeRepresentation* made = site->GetOrAddShapeRepresentation("FootPrint", "GeometricCurveSet");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(rose_cast<IfcProductDefinitionShape>(site->Representation()), nullptr);
  EXPECT_STREQ(made->RepresentationType(), "GeometricCurveSet");
  EXPECT_EQ(made->ContextOfItems(), nullptr);
  // Lookup is by identifier: asking "FootPrint" again with another type returns the same object
  // and adds none.
  EXPECT_EQ(site->GetOrAddShapeRepresentation("FootPrint", "Curve2D"), made);
  EXPECT_NE(site->GetOrAddShapeRepresentation("Body", "Brep"), made);
  EXPECT_EQ(site->Representation()->Representations().size(), 2u);
}

// A product whose representation is the supertype itself writes into a product shape made in its
// place, which keeps the representations the supertype held.
TEST_F(ProductExport, AShapeMadeInPlaceOfTheSupertypeKeepsItsRepresentations) {
  auto* wall = Placed<IfcWall>(nullptr);
  auto* given = IfcProductRepresentation::Create(Design());
  auto* body = IfcShapeRepresentation::Create(Design());
  body->RepresentationIdentifier("Body");
  given->init_Representations().push_back(body);
  // The wall's representation is the plain supertype here, not an IfcProductDefinitionShape.
  wall->Representation(given);
  IfcShapeRepresentation* made = wall->GetOrAddShapeRepresentation("FootPrint", "GeometricCurveSet");
  ASSERT_NE(made, nullptr);
  auto* shape = rose_cast<IfcProductDefinitionShape>(wall->Representation());
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->Representations().size(), 2u);
  EXPECT_EQ(shape->Representations()[0], body);
  // The order is kept: the supertype's Body first, the new FootPrint appended last.
  EXPECT_EQ(shape->Representations()[1], made);
  // The supertype object is trashed once its representations have been carried over.
  EXPECT_TRUE(given->IsTrashed());
  // GetOrMakeShape then finds the replacement rather than making another.
  EXPECT_EQ(wall->GetOrMakeShape(), shape);
}

TEST_F(ProductExport, ContextsReachTheRepresentationsOfMappedItems) {
  auto* wall = Placed<IfcWall>(nullptr);
  IfcShapeRepresentation* outer = wall->GetOrAddShapeRepresentation("Body", "MappedRepresentation");
  auto* inner = IfcShapeRepresentation::Create(Design());
  inner->RepresentationIdentifier("Body");
  inner->RepresentationType("Brep");
  // An empty item list set on the inner representation, so it is complete apart from its context.
  inner->init_Items();
  auto* map = IfcRepresentationMap::Create(Design());
  map->MappedRepresentation(inner);
  auto* item = IfcMappedItem::Create(Design());
  item->MappingSource(map);
  outer->init_Items().push_back(item);
  // Contexts are given to the product's own representations and followed through mapped item, map
  // and mapped representation, so the inner one gets the very same context object.
  wall->SetRepresentationContexts();
  ASSERT_NE(outer->ContextOfItems(), nullptr);
  EXPECT_EQ(inner->ContextOfItems(), outer->ContextOfItems());
}

TEST_F(ProductExport, WrittenBoxesAreValid) {
  // Person and organisation data for the transaction are set first; the test requires this call to
  // succeed before saving.
  ASSERT_EQ(
      VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"", L"", nullptr, nullptr), 0);
  const Transform moved = Translation(10000, 0, 0);
  auto* wall = Placed<IfcWall>(&moved);
  wall->Name("Box wall");
  // In metres this is 5 by 0.2 by 3, placed 1 m along x.
  const DRange3d range{{0, 0, 0}, {50000, 2000, 30000}};
  ASSERT_EQ(wall->AddBoundingBox(&range, kScale, false), 0);
  // Gives the box representation its context before the file is written.
  wall->SetRepresentationContexts();
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The save writes to the scratch folder under the test's own name; the file is checked against
  // IFC2X3.
  hsa::testing::ExpectValidIfcFile((m_scratch->Path() / (name + ".ifc")).string(), "IFC2X3", false);
}

// --- grids ------------------------------------------------------------

TEST_F(ProductExport, GridAxesWithoutCurvesGiveNoWires) {
  auto* axis = IfcGridAxis::Create(Design());
  axis->AxisTag("A");
  // Any non-null value would do: starting from one proves the call below resets the output to
  // null.
  vnbreplist* wires = reinterpret_cast<vnbreplist*>(this);  // must be reset
  // An axis with no curve fails with 32768 and still clears the output.
  EXPECT_EQ(axis->GetBrepList(&wires, kScale, 1.0), 32768);
  EXPECT_EQ(wires, nullptr);

  const Transform moved = Translation(1000, 0, 0);
  auto* grid = Placed<IfcGrid>(&moved);
  grid->init_UAxes().push_back(axis);
  grid->init_VAxes().push_back(IfcGridAxis::Create(Design()));
  wires = reinterpret_cast<vnbreplist*>(this);
  // A grid whose axes all lack curves answers 0 but gives no wires.
  EXPECT_EQ(grid->GetBrepList(&wires, kScale, 1.0), 0);
  EXPECT_EQ(wires, nullptr);
  // A null output pointer is accepted with 0.
  EXPECT_EQ(grid->GetBrepList(nullptr, kScale, 1.0), 0);
}

// A grid's wires are its shape representation's when it has one, else its
// axes'; placed by its own placement when it has one.
TEST_F(ProductExport, GridWiresFromItsRepresentationPlacedByItsPlacement) {
  const DRange3d slab{{0, 0, 0}, {5000, 200, 3000}};
  struct Case {
    const char* name;
    bool withRepresentation;
    bool placed;
    // Zero means the output must stay null, and lowX is then not read.
    int breps;    // wires answered, 0 for none
    double lowX;  // of their range
  } cases[] = {
      {"representation, placed", true, true, 1, 1000},
      {"representation, in its own coordinates", true, false, 1, 0},
      {"axes only, none with a curve", false, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 1000 host units along x, which shifts the expected range's x by the same amount.
    const Transform moved = Translation(1000, 0, 0);
    auto* grid = Placed<IfcGrid>(c.placed ? &moved : nullptr);
    // Three axes without curves: read only when there is no representation.
    grid->init_UAxes().push_back(IfcGridAxis::Create(Design()));
    grid->init_VAxes().push_back(IfcGridAxis::Create(Design()));
    grid->init_WAxes().push_back(IfcGridAxis::Create(Design()));
    if (c.withRepresentation) {
      Owned<hsaVNBrepList_free> breps;
      // The slab spans 0..5000, 0..200 and 0..3000 host units, the extent compared at the end.
      ASSERT_EQ(hsaVNBrepList_constructSlab(breps.Out(), &slab), 0);
      auto* body = IfcShapeRepresentation::Create(Design());
      // Written at scale 1.0, so the body keeps the slab's coordinates unscaled.
      ASSERT_EQ(body->SetBodyFromBreps(breps, 1.0, 0.0, nullptr), 0);
      auto* shape = IfcProductDefinitionShape::Create(Design());
      shape->init_Representations().push_back(body);
      grid->Representation(shape);
    }
    Owned<hsaVNBrepList_free> wires;
    EXPECT_EQ(grid->GetBrepList(wires.Out(), kScale, 1.0), 0);
    if (!c.breps) {
      EXPECT_EQ(wires.get(), nullptr);
      continue;
    }
    ASSERT_NE(wires.get(), nullptr);
    EXPECT_EQ(hsaVNBrepList_getCount(wires), c.breps);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(wires, &range), 0);
    // Placed, the slab reads 1000..6000 in x; unplaced it reads 0..5000; y and z are never moved.
    ExpectRange(range, {{c.lowX, 0, 0}, {c.lowX + 5000, 200, 3000}}, c.name);
  }
}

}  // namespace
