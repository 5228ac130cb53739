// Styles and presentation layers: one style per colour, one layer per level,
// the filter's choices, layers of whole representations.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <ifc4/IfcColourRgb.h>
#include <ifc4/IfcFacetedBrep.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricSetSelect.h>
#include <ifc4/IfcLayeredItem.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcPresentationLayerWithStyle.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcStyledItem.h>
#include <ifc4/IfcStyleAssignmentSelect.h>
#include <ifc4/IfcSurfaceStyle.h>
#include <ifc4/IfcSurfaceStyleElementSelect.h>
#include <ifc4/IfcSurfaceStyleShading.h>
#include <velmora/geometry/StyleCache.h>

#include "GeometryFixture.h"

namespace {

using gtest_geo::CountOf;
using gtest_geo::InstancesOf;

constexpr DPoint3d kRed{1, 0, 0};  // the colour of level 1 ("Walls")
// A colour matching neither level's own colour, so an item given it is styled rather than left to
// the layer's style.
constexpr DPoint3d kGrey{0.2, 0.3, 0.4};

class Styles : public gtest_geo::GeometryTest {
 protected:
  // Every style and layer comes from the one cache in the fixture's context, so later calls in a
  // test reuse what earlier ones made.
  CStyleCache& Cache() { return *Context().Styles(); }
  // Each call creates a new faceted B-rep, giving a distinct item to style.
  ifc4::IfcRepresentationItem* Item() { return ifc4::IfcFacetedBrep::Create(Design()); }
  std::vector<ifc4::IfcPresentationLayerAssignment*> Layers() {
    std::vector<ifc4::IfcPresentationLayerAssignment*> out;
    for (RoseObject* o : InstancesOf(Design(), ifc4::IfcPresentationLayerAssignment::Domain()))
      out.push_back(rose_cast<ifc4::IfcPresentationLayerAssignment>(o));
    return out;
  }
  // The objects a layer holds, in order.
  static std::vector<RoseObject*> Assigned(const ifc4::IfcPresentationLayerAssignment* layer) {
    std::vector<RoseObject*> out;
    const auto items = layer->AssignedItems();
    // Each entry is a select; get()->GetObject() yields the object it refers to, item or
    // representation.
    for (size_t i = 0; i < items.size(); ++i) out.push_back(items[i].get()->GetObject());
    return out;
  }
  std::vector<ifc4::IfcStyledItem*> StyledItems() {
    std::vector<ifc4::IfcStyledItem*> out;
    for (RoseObject* o : InstancesOf(Design(), ifc4::IfcStyledItem::Domain()))
      out.push_back(rose_cast<ifc4::IfcStyledItem>(o));
    return out;
  }
  // Items go into the representation in the order given.
  ifc4::IfcShapeRepresentation* Representation(std::initializer_list<ifc4::IfcRepresentationItem*> items) {
    auto* r = ifc4::IfcShapeRepresentation::Create(Design());
    auto list = r->init_Items();
    for (auto* item : items) list.push_back(item);
    return r;
  }
};

TEST_F(Styles, ColoursWithinTheToleranceShareOneStyleAndSet) {
  ifc4::IfcRepresentationItem* a = Item();
  ifc4::IfcRepresentationItem* b = Item();
  Cache().StyleItem(1, kGrey, a);
  // A shift of 5e-8 on two channels still counts as grey, so b reuses a's style.
  Cache().StyleItem(1, {kGrey.x + 5e-8, kGrey.y, kGrey.z - 5e-8}, b);
  // A different colour on level 2 gets a style of its own.
  Cache().StyleItem(2, {0.9, 0.9, 0.9}, Item());
  const auto styled = StyledItems();
  ASSERT_EQ(styled.size(), 3u);
  EXPECT_EQ(styled[0]->Item(), a);
  // The very same styles object, not merely equal colours.
  EXPECT_EQ(styled[0]->Styles().get(), styled[1]->Styles().get());
  EXPECT_NE(styled[0]->Styles().get(), styled[2]->Styles().get());
  // Grey, the other colour, and the two levels' own colours (the layers' styles).
  EXPECT_EQ(CountOf(Design(), ifc4::IfcSurfaceStyle::Domain()), 4u);
  const auto layers = Layers();
  // One layer per level used, named after the level.
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_STREQ(layers[0]->Name(), "Walls");
  // Both grey items sit on level 1.
  EXPECT_EQ(Assigned(layers[0]).size(), 2u);
  EXPECT_STREQ(layers[1]->Name(), "Slabs");
}

TEST_F(Styles, TheFilterDecidesStylesAndLayers) {
  const struct {
    const char* what;
    const char* filter;
    DPoint3d colour;
    size_t styledItems;
    bool layerWithStyle;
    size_t layerStyles;
  } cases[] = {
      {"the layer's own colour needs no styled item", "", kRed, 0, true, 1},
      {"another colour is styled", "", kGrey, 1, true, 1},
      {"plain layers: every item styled", "EXCLUDE_DOMAIN IfcPresentationLayerWithStyle;", kRed, 1, false, 0},
      {"no surface styles: no styled items, the layer keeps its style", "EXCLUDE_DOMAIN IfcSurfaceStyle;", kGrey, 0,
       true, 1},
  };
  for (const auto& c : cases) {
    Begin(c.filter);
    ifc4::IfcRepresentationItem* item = Item();
    Cache().StyleItem(1, c.colour, item);
    // An item in the layer's own colour is left to the layer style; another colour gets a styled
    // item unless surface styles are excluded.
    EXPECT_EQ(StyledItems().size(), c.styledItems) << c.what;
    const auto layers = Layers();
    ASSERT_EQ(layers.size(), 1u) << c.what;
    auto* withStyle = rose_cast<ifc4::IfcPresentationLayerWithStyle>(layers[0]);
    EXPECT_EQ(withStyle != nullptr, c.layerWithStyle) << c.what;
    if (withStyle) {
      EXPECT_EQ(withStyle->LayerStyles().size(), c.layerStyles) << c.what;
      // The layer's on/off state is left unknown.
      EXPECT_EQ(withStyle->LayerOn(), ROSE_UNKNOWN) << c.what;
    }
    // The layer holds the item itself, not a representation.
    EXPECT_EQ(Assigned(layers[0]), std::vector<RoseObject*>{item}) << c.what;
  }
}

TEST_F(Styles, WithoutLayeredItemsLayersHoldWholeRepresentations) {
  // With IfcLayeredItem excluded, items cannot be layer members, so layers take whole
  // representations.
  Begin("EXCLUDE_DOMAIN IfcLayeredItem;");
  ifc4::IfcRepresentationItem* walls = Item();
  ifc4::IfcRepresentationItem* slabs = Item();
  Cache().StyleItem(1, kGrey, walls);
  Cache().StyleItem(2, kGrey, slabs);
  EXPECT_TRUE(Layers().empty());  // nothing is assigned yet
  ifc4::IfcShapeRepresentation* both = Representation({walls, slabs});
  Cache().AssignRepresentationLayer(both, false);
  // One layer per call: the first item's; the second item's record is used up.
  auto layers = Layers();
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_STREQ(layers[0]->Name(), "Walls");
  EXPECT_EQ(Assigned(layers[0]), std::vector<RoseObject*>{both});
  // A second call on the same representation adds nothing, as the records are used up.
  Cache().AssignRepresentationLayer(both, false);
  EXPECT_EQ(Assigned(Layers()[0]).size(), 1u);

  // Once only: a representation joins at most once in the export; curves of a
  // curve set stand for themselves.
  auto* curve = ifc4::IfcPolyline::Create(Design());
  Cache().StyleItem(1, kGrey, curve);
  auto* set = ifc4::IfcGeometricCurveSet::Create(Design());
  ifc4::IfcGeometricSetSelect member = ifc4::IfcGeometricSetSelect::Create(Design());
  member._IfcCurve(curve);
  set->init_Elements().push_back(member);
  ifc4::IfcShapeRepresentation* curves = Representation({set});
  auto* shape = ifc4::IfcProductDefinitionShape::Create(Design());
  shape->init_Representations().push_back(curves);
  // Walks each representation of the shape; the curve set's layer comes from the polyline inside
  // it.
  Cache().AssignRepresentationLayers(shape, true);
  ifc4::IfcRepresentationItem* later = Item();
  Cache().StyleItem(2, kGrey, later);
  curves->init_Items().push_back(later);
  // The representation is already assigned, so `later` on level 2 brings no Slabs layer and no
  // second membership.
  Cache().AssignRepresentationLayers(shape, true);
  layers = Layers();
  ASSERT_EQ(layers.size(), 1u);
  // Both representations end up on the one Walls layer, in the order assigned.
  EXPECT_EQ(Assigned(layers[0]), (std::vector<RoseObject*>{both, curves}));
}

TEST_F(Styles, ElementsAreStyledBelowTheirCellHeaders) {
  KCElementDescr line;  // green on level 2 ("Slabs", blue)
  line.el.type = HSA_LINE_ELM;
  line.el.level = 2;
  line.el.colour = 5;
  KCElementDescr cell;
  cell.el.type = HSA_CELL_HEADER_ELM;
  // The cell takes its style and layer from its component line: colour 5 on level 2.
  cell.components = &line;
  ifc4::IfcRepresentationItem* item = Item();
  Cache().StyleFromElement(&cell, item);
  cell.components = nullptr;  // a cell header without components styles nothing
  Cache().StyleFromElement(&cell, Item());
  const auto styled = StyledItems();
  ASSERT_EQ(styled.size(), 1u);
  EXPECT_EQ(styled[0]->Item(), item);
  const auto* style = styled[0]->Styles()[0]._IfcPresentationStyle<ifc4::IfcSurfaceStyle>();
  ASSERT_NE(style, nullptr);
  const auto* shading = style->Styles()[0]._IfcSurfaceStyleShading();
  ASSERT_NE(shading, nullptr);
  const ifc4::IfcColourRgb* colour = shading->SurfaceColour();
  // Colour 5 comes out as the surface shading colour (0, 1, 0).
  EXPECT_EQ(std::vector<double>({colour->Red(), colour->Green(), colour->Blue()}), std::vector<double>({0, 1, 0}));
  const auto layers = Layers();
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_STREQ(layers[0]->Name(), "Slabs");
}

TEST_F(Styles, LayersOfLevelsWithoutNamesAndTheirElementStyles) {
  // A level with no record still gets a layer, with an empty name.
  Cache().StyleItem(99, kGrey, Item());  // no such level
  const auto layers = Layers();
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_STREQ(layers[0]->Name(), "");
  // A null item gets no styled item, so the count stays at the one from level 99.
  Cache().StyleItem(1, kGrey, nullptr);
  EXPECT_EQ(StyledItems().size(), 1u);
}

}  // namespace
