// Representations of products: lookups by identifier and type, creation
// with a context, presentation layers of host levels, styles of items.
#include <string>
#include <vector>

#include <hsa/core/level.h>
#include <hsa/core/model.h>
#include <hsa/framework/props.h>
#include <hsa/core/element.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/testing/owned.h>

#include "engine/CurrentModel.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcLayeredItem.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurveStyle.h"
#include "ifc2x3/IfcPresentationLayerAssignment.h"
#include "ifc2x3/IfcPresentationStyleAssignment.h"
#include "ifc2x3/IfcPresentationStyleSelect.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentationContext.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcStyledItem.h"
#include "ifc2x3/IfcWall.h"
#include "testing/LineElement.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;

namespace {

// Describes one representation to build. `mapped` is split at its first '/' into the inner
// identifier and type.
struct Rep {
  const char* identifier;  // null: unset
  const char* type;        // null: unset
  const char* mapped;      // "identifier/type" of the representation a mapped item shows, or null
};

class Representations : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(tarquen::testing::LEVELS_DESIGN, "", &error)) << error;
    OpenForWrite("representations");
  }

  // Each attribute is set only when given, so null cases test an unset identifier or type. Items
  // is always initialised, to an empty list.
  IfcShapeRepresentation* Representation(const char* identifier, const char* type) {
    auto* representation = IfcShapeRepresentation::Create(Design());
    if (identifier) representation->RepresentationIdentifier(identifier);
    if (type) representation->RepresentationType(type);
    representation->init_Items();
    return representation;
  }
  // The inner representation sits behind a representation map and a mapped item, inside an outer
  // "Body"/"MappedRepresentation" representation. The outer one is returned, and the inner one is
  // reached through Items()[0], MappingSource() and MappedRepresentation().
  IfcShapeRepresentation* Mapped(const char* identifier, const char* type) {
    auto* map = IfcRepresentationMap::Create(Design());
    map->MappedRepresentation(Representation(identifier, type));
    auto* item = IfcMappedItem::Create(Design());
    item->MappingSource(map);
    auto* outer = Representation("Body", "MappedRepresentation");
    outer->init_Items().push_back(item);
    return outer;
  }
  // A shape of the representations, each kept for the expectation by index.
  IfcProductDefinitionShape* Shape(const std::vector<Rep>& reps, std::vector<IfcRepresentation*>* made) {
    // For a mapped entry, `made` receives the outer representation, so the expected indices count
    // outer representations.
    auto* shape = IfcProductDefinitionShape::Create(Design());
    auto list = shape->init_Representations();
    for (const Rep& r : reps) {
      IfcRepresentation* representation = nullptr;
      if (r.mapped) {
        const std::string text = r.mapped;
        const size_t slash = text.find('/');
        representation = Mapped(text.substr(0, slash).c_str(), text.substr(slash + 1).c_str());
      } else {
        representation = Representation(r.identifier, r.type);
      }
      made->push_back(representation);
      list.push_back(representation);
    }
    return shape;
  }
  // These are the layer assignments whose AssignedItems refer to the representation.
  std::vector<RoseObject*> LayersOf(IfcRepresentation* representation) {
    return representation->UsedIn(IfcPresentationLayerAssignment::Domain(), "AssignedItems");
  }
};

TEST_F(Representations, LookupsByIdentifierAndType) {
  using Find = VNTarquenResult (IfcProductRepresentation::*)(IfcRepresentation**);
  // Every finder shares one signature, so the cases can hold them as pointers to member functions.
  const Find body = &IfcProductRepresentation::FindBodyRepresentation;
  const Find axis = &IfcProductRepresentation::FindAxisRepresentation;
  const Find box = &IfcProductRepresentation::FindBoundingBoxRepresentation;
  const Find brep = &IfcProductRepresentation::FindBrepRepresentation;
  const struct {
    const char* label;
    Find find;
    std::vector<Rep> reps;
    // The body finder accepts SweptSolid, CSG and Clipping, needs a type but not an identifier,
    // rejects Brep, and looks through a mapped body. A later direct body beats an earlier mapped
    // one. The axis finder accepts "WallAxis"/"GeometricSet" but rejects
    // "Axis"/"GeometricCurveSet". The box is found by type alone, and the brep finder takes
    // SurfaceModel as well as Brep.
    int expected;  // index of the representation found, -1 none
  } cases[] = {
      {"swept body", body, {{"Axis", "Curve2D", nullptr}, {"Body", "SweptSolid", nullptr}}, 1},
      {"slab body", body, {{"SlabBody", "CSG", nullptr}}, 0},
      {"body without identifier", body, {{nullptr, "Clipping", nullptr}}, 0},
      {"no type is never the body", body, {{"Body", nullptr, nullptr}}, -1},
      {"brep is no solid body", body, {{"Body", "Brep", nullptr}}, -1},
      {"mapped body", body, {{nullptr, nullptr, "Body/SweptSolid"}, {"Axis", "Curve2D", nullptr}}, 0},
      {"later direct body wins", body, {{nullptr, nullptr, "Body/SweptSolid"}, {"Body", "Clipping", nullptr}}, 1},
      {"mapped brep is no body", body, {{nullptr, nullptr, "Body/Brep"}}, -1},
      {"axis", axis, {{"Body", "SweptSolid", nullptr}, {"Axis", "Curve2D", nullptr}}, 1},
      {"wall axis", axis, {{"WallAxis", "GeometricSet", nullptr}}, 0},
      {"axis of another type", axis, {{"Axis", "GeometricCurveSet", nullptr}}, -1},
      {"box by type", box, {{"Anything", "BoundingBox", nullptr}}, 0},
      {"surface model", brep, {{"Body", "SweptSolid", nullptr}, {"Body", "SurfaceModel", nullptr}}, 1},
      {"brep", brep, {{"Body", "Brep", nullptr}}, 0},
      {"nothing", brep, {}, -1},
  };
  for (const auto& c : cases) {
    std::vector<IfcRepresentation*> made;
    IfcProductDefinitionShape* shape = Shape(c.reps, &made);
    // `found` starts as a non-null dummy so that a miss is shown to write nullptr rather than
    // leave it unchanged.
    IfcRepresentation* found = reinterpret_cast<IfcRepresentation*>(1);
    const VNTarquenResult result = (shape->*c.find)(&found);
    EXPECT_EQ(result, c.expected < 0 ? 32768 : 0) << c.label;
    EXPECT_EQ(found, c.expected < 0 ? nullptr : made[c.expected]) << c.label;
    // A null out-parameter gives 32768 for every finder.
    EXPECT_EQ((shape->*c.find)(nullptr), 32768) << c.label;
  }

  std::vector<IfcRepresentation*> made;
  IfcProductDefinitionShape* shape = Shape({{"Box", "BoundingBox", nullptr}, {"Body", "Brep", nullptr}}, &made);
  // "Body"/"SweptSolid" returns the "Body"/"Brep" representation here, while "Axis"/"Curve2D",
  // matching neither identifier nor type, gives null.
  EXPECT_EQ(shape->FindRepresentation("Body", "SweptSolid"), made[1]);
  EXPECT_EQ(shape->FindRepresentation("Axis", "Curve2D"), nullptr);
}

TEST_F(Representations, GetOrAddKeepsTheFirstType) {
  CurrentModelScope scope(m_model, nullptr);
  auto* shape = IfcProductDefinitionShape::Create(Design());
  // The new representation gets a ContextOfItems while the scope keeps m_model current.
  IfcShapeRepresentation* first = shape->GetOrAddShapeRepresentation("Body", "SweptSolid");
  ASSERT_NE(first, nullptr);
  // A second request with the same identifier returns the first representation unchanged, and its
  // type stays "SweptSolid".
  EXPECT_EQ(shape->GetOrAddShapeRepresentation("Body", "Brep"), first);
  EXPECT_STREQ(first->RepresentationType(), "SweptSolid");
  EXPECT_NE(first->ContextOfItems(), nullptr);
  IfcShapeRepresentation* axis = shape->GetOrAddShapeRepresentation("Axis", "Curve2D");
  EXPECT_NE(axis, first);
  EXPECT_EQ(shape->Representations().size(), 2u);
}

TEST_F(Representations, ARepresentationLandsOnOneLayerOnly) {
  CurrentModelScope scope(m_model, nullptr);
  PlxModelRef* model = hsaModelRef_getActive();
  // One item and two items alike: a second call, even for another level, adds nothing.
  for (int items : {1, 2}) {
    IfcShapeRepresentation* representation = Representation("Body", "Brep");
    for (int i = 0; i < items; ++i) representation->Items().push_back(IfcMappedItem::Create(Design()));
    ASSERT_EQ(representation->AssignLayer(5, model), 0);
    ASSERT_EQ(representation->AssignLayer(5, model), 0);
    ASSERT_EQ(representation->AssignLayer(6, model), 0);
    const std::vector<RoseObject*> layers = LayersOf(representation);
    ASSERT_EQ(layers.size(), 1u) << items << " items";
    auto* layer = rose_cast<IfcPresentationLayerAssignment>(layers[0]);
    EXPECT_STREQ(layer->Name(), "A-WALL");
    size_t named = 0;
    // The representation itself, not its items, must appear exactly once in the layer's
    // AssignedItems.
    for (size_t i = 0; i < layer->AssignedItems().size(); ++i)
      named += layer->AssignedItems()[i]._IfcRepresentation() == representation;
    EXPECT_EQ(named, 1u) << items << " items";
  }
  // Both representations share the level's one layer.
  size_t wallLayers = 0;
  RoseCursor cursor(Design(), IfcPresentationLayerAssignment::Domain());
  while (RoseObject* object = cursor.Next())
    wallLayers += std::string(rose_cast<IfcPresentationLayerAssignment>(object)->Name()) == "A-WALL";
  EXPECT_EQ(wallLayers, 1u);

  // From a brep: its level; a null brep fails.
  Owned<hsaVNBrepList_free> breps;
  const DRange3d range{{0, 0, 0}, {1, 1, 1}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(breps.Out(), &range), 0);
  // The slab brep is put on level 6, so the layer must be named "A-SLAB".
  hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(breps, 0), 0, 0, 0, 6);
  IfcShapeRepresentation* slab = Representation("Body", "Brep");
  EXPECT_EQ(slab->AssignLayerFromBrep(hsaVNBrepList_getBrep(breps, 0), model), 0);
  ASSERT_EQ(LayersOf(slab).size(), 1u);
  EXPECT_STREQ(rose_cast<IfcPresentationLayerAssignment>(LayersOf(slab)[0])->Name(), "A-SLAB");
  // A null brep is only required to give a nonzero result.
  EXPECT_NE(Representation("Body", "Brep")->AssignLayerFromBrep(nullptr, model), 0);
}

TEST_F(Representations, LayerNameBecomesTheHostLevelName) {
  const struct {
    const char* name;  // null: no layer
    int result;
    const wchar_t* level;
  } cases[] = {
      {"A-WALL", 0, L"A-WALL"},
      {"Walls: outer*", 0, L"Walls_ outer_"},
      {"", 32768, nullptr},
      {nullptr, 32768, nullptr},
  };
  PlxModelRef* model = hsaModelRef_getActive();
  for (const auto& c : cases) {
    IfcShapeRepresentation* representation = Representation("Body", "Brep");
    if (c.name) {
      auto* layer = IfcPresentationLayerAssignment::Create(Design());
      layer->Name(c.name);
      IfcLayeredItem item = IfcLayeredItem::Create(Design());
      item._IfcRepresentation(representation);
      layer->init_AssignedItems().push_back(item);
    }
    Owned<hsaVNSymbologyList_free> list;
    ASSERT_EQ(hsaVNSymbologyList_construct(list.Out()), 0);
    EXPECT_EQ(representation->GetLayerSymbology(list), c.result) << (c.name ? c.name : "no layer");
    if (!c.level) continue;
    // The level id is read from the first symbology the representation filled in.
    const uint32_t id = hsaVNSymbology_getLevelId(hsaVNSymbologyList_getSymbology(list, 0), model, 1);
    wchar_t name[512] = {};
    ASSERT_EQ(hsaLevel_getName(model, id, name, 512), 0) << c.name;
    EXPECT_STREQ(name, c.level);
  }
}

TEST_F(Representations, ItemsReadTheirStyledItems) {
  CurrentModelScope scope(m_model, nullptr);
  Owned<hsaVNBrepList_free> breps;
  const DRange3d range{{0, 0, 0}, {1, 1, 1}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(breps.Out(), &range), 0);
  hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(breps, 0), 7, 0, 0, 5);
  auto* item = IfcMappedItem::Create(Design());
  Owned<hsaVNSymbologyList_free> list;
  ASSERT_EQ(hsaVNSymbologyList_construct(list.Out()), 0);
  EXPECT_EQ(item->IfcRepresentationItem::GetSymbology(list), 32768);
  // Each call adds a styled item, the one with a null brep included, so two refer to the item.
  // Only the last one is read for the symbology.
  EXPECT_EQ(item->AddStyledItemFromBrep(hsaVNBrepList_getBrep(breps, 0), nullptr), 0);
  EXPECT_EQ(item->AddStyledItemFromBrep(nullptr, nullptr), 0);  // always 0, no style kept
  EXPECT_EQ(item->UsedIn(IfcStyledItem::Domain(), "Item").size(), 2u);
  EXPECT_EQ(item->IfcRepresentationItem::GetSymbology(list), 32768);  // the last styled item has no style

  auto* styled = IfcMappedItem::Create(Design());
  styled->AddStyledItemFromBrep(hsaVNBrepList_getBrep(breps, 0), nullptr);
  EXPECT_EQ(styled->IfcRepresentationItem::GetSymbology(list), 0);
  int colour = 0;
  hsaVNSymbology_getAll(hsaVNSymbologyList_getSymbology(list, 0), &colour, nullptr, nullptr, nullptr);
  RgbColorDef written, read;
  // Colours are compared as RGB, not as colour numbers, so reading back any index with the same
  // colour as 7 passes.
  hsaColor_elementColorToRGB(&written, nullptr, hsaModelRef_getActive(), 7, 0);
  hsaColor_elementColorToRGB(&read, nullptr, hsaModelRef_getActive(), colour, 0);
  EXPECT_EQ(read.red, written.red);
  EXPECT_EQ(read.green, written.green);
  EXPECT_EQ(read.blue, written.blue);
}

TEST_F(Representations, RepresentationMapUse) {
  IfcShapeRepresentation* outer = Mapped("Body", "Brep");
  auto* item = rose_cast<IfcMappedItem>(outer->Items()[0]);
  // Only the representation reached through a representation map counts as used by one; the outer
  // representation does not.
  EXPECT_TRUE(item->MappingSource()->MappedRepresentation()->IsUsedByRepresentationMap());
  EXPECT_FALSE(outer->IsUsedByRepresentationMap());
}

TEST_F(Representations, StyleBrepPrefersSolidsAndSheets) {
  Owned<hsaVNBrepList_free> wires, sheet, mixed;
  const DPoint3d points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(wires.Out(), points, 3), 0);
  ASSERT_EQ(hsaVNBrepList_constructRectangle(sheet.Out(), 1.0, 2.0), 0);
  vnbrep* wire = hsaVNBrepList_getBrep(wires, 0);
  // The line string gives a single brep of type 3, which is picked when nothing else is there.
  ASSERT_EQ(hsaVNBrep_getType(wire), 3);
  EXPECT_EQ(PickStyleBrep(wires), wire);
  ASSERT_EQ(hsaVNBrepList_duplicate(mixed.Out(), wires), 0);
  Owned<hsaVNBrepList_free> sheetCopy;
  ASSERT_EQ(hsaVNBrepList_duplicate(sheetCopy.Out(), sheet), 0);
  ASSERT_EQ(hsaVNBrepList_append(mixed, sheetCopy.Address()), 0);
  // With a wire and a sheet together, the sheet is picked, reporting type 2.
  vnbrep* picked = PickStyleBrep(mixed);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(hsaVNBrep_getType(picked), 2);
  EXPECT_EQ(PickStyleBrep(nullptr), nullptr);
}

TEST_F(Representations, StyleAndLayerFromElement) {
  CurrentModelScope scope(m_model, nullptr);
  // The layer expected below, "A-WALL", is level 5 of the design.
  KCElementDescr element = tarquen::testing::LineElement(5, 3);
  const struct {
    const char* label;
    RoseDomain* type;
    bool layer;
    size_t styled, layers;
  } cases[] = {
      {"styled item and layer", IfcStyledItem::Domain(), true, 1, 1},
      {"no styled-item type", nullptr, true, 0, 1},
      {"not a styled item", IfcWall::Domain(), false, 0, 0},
  };
  // A styled-item domain gives one styled item whose first style holds a curve style, plus the
  // layer. A null domain gives the layer only. IfcWall's domain, with the layer flag off, gives
  // neither.
  for (const auto& c : cases) {
    auto* item = IfcCartesianPoint::Create(Design());
    item->AddStyleAndLayerFromElement(&element, c.type, c.layer);
    const auto styled = item->UsedIn(IfcStyledItem::Domain(), "Item");
    ASSERT_EQ(styled.size(), c.styled) << c.label;
    if (c.styled) {
      EXPECT_NE(rose_cast<IfcStyledItem>(styled[0])->Styles()[0]->Styles()[0]._IfcCurveStyle(), nullptr);
    }
    const auto layers = item->UsedIn(IfcPresentationLayerAssignment::Domain(), "AssignedItems");
    ASSERT_EQ(layers.size(), c.layers) << c.label;
    if (c.layers) {
      EXPECT_STREQ(rose_cast<IfcPresentationLayerAssignment>(layers[0])->Name(), "A-WALL");
    }
    // IsStyled follows whether a styled item refers to the item.
    EXPECT_EQ(item->IsStyled(), c.styled != 0) << c.label;
  }
}

TEST_F(Representations, StyledThroughMappedRepresentations) {
  IfcShapeRepresentation* outer = Mapped("Body", "Brep");
  auto* mapped = rose_cast<IfcMappedItem>(outer->Items()[0]);
  EXPECT_FALSE(mapped->IsStyled());
  auto* inner = IfcCartesianPoint::Create(Design());
  // An unstyled inner item leaves the mapped item unstyled. A styled item on the inner point makes
  // both the point and the mapped item styled, so IsStyled looks through the mapped
  // representation's items.
  mapped->MappingSource()->MappedRepresentation()->Items().push_back(inner);
  EXPECT_FALSE(mapped->IsStyled());
  IfcStyledItem::Create(Design())->Item(inner);
  EXPECT_TRUE(inner->IsStyled());
  EXPECT_TRUE(mapped->IsStyled());
}

TEST_F(Representations, LayerFromLineList) {
  CurrentModelScope scope(m_model, nullptr);
  Owned<hsaVNLineList_free> lines;
  ASSERT_EQ(hsaVNLineList_construct(lines.Out()), 0);
  IfcShapeRepresentation* representation = Representation("FootPrint", "GeometricCurveSet");
  // An empty list is only required to give a nonzero result, while a null list gives 32768.
  EXPECT_NE(representation->AssignLayerFromLineList(lines, hsaModelRef_getActive()), 0);  // empty
  EXPECT_EQ(representation->AssignLayerFromLineList(nullptr, hsaModelRef_getActive()), 32768);
  vnline* line = nullptr;
  const DPoint3d a{0, 0, 0}, b{1, 0, 0};
  ASSERT_EQ(hsaVNLine_construct(&line, &a, &b), 0);
  ASSERT_EQ(hsaVNLineList_append(lines, &line), 0);
  // The single line is put on level 6, so the layer must be named "A-SLAB".
  ASSERT_EQ(hsaVNLineList_setSymbology(lines, 0, 0, 0, 6), 0);
  EXPECT_EQ(representation->AssignLayerFromLineList(lines, hsaModelRef_getActive()), 0);
  ASSERT_EQ(LayersOf(representation).size(), 1u);
  EXPECT_STREQ(rose_cast<IfcPresentationLayerAssignment>(LayersOf(representation)[0])->Name(), "A-SLAB");
}

}  // namespace
