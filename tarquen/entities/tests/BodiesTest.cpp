// Body representations from host breps: faceted breps, surface models, curve
// sets and shared geometry, with their styles and layers; faceted shells read
// back into host polygons and bodies.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/core/level.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/testing/owned.h>

#include "engine/CurrentModel.h"
#include "engine/Selects.h"
#include "engine/SharedGeometryMap.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcSurfaceStyle.h"
#include "ifc2x3/IfcPresentationStyleSelect.h"
#include "ifc2x3/IfcLayeredItem.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcCartesianTransformationOperator.h"
#include "ifc2x3/IfcCartesianTransformationOperator3D.h"
#include "ifc2x3/IfcClosedShell.h"
#include "ifc2x3/IfcFace.h"
#include "ifc2x3/IfcFaceBasedSurfaceModel.h"
#include "ifc2x3/IfcFaceBound.h"
#include "ifc2x3/IfcFaceOuterBound.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcOpenShell.h"
#include "ifc2x3/IfcPolyLoop.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcPresentationLayerAssignment.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentationContext.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcShell.h"
#include "ifc2x3/IfcShellBasedSurfaceModel.h"
#include "ifc2x3/IfcStyledItem.h"
#include "ifccheck_gtest.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

using BrepList = Owned<hsaVNBrepList_free>;
using PolyList = Owned<hsaVNPolyList_free>;

// Each test opens a model named "bodies" with the levels design loaded; in the cases below, level
// 5 reads back as layer "A-WALL" and level 6 as "A-SLAB". The helpers build brep lists whose
// bodies carry colour 7 and a chosen level.
class Bodies : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // A skipped fixture returns before loading anything, so the tests' own skip check is the only
    // thing run.
    if (IsSkipped()) return;
    std::string error;
    // The design text must load; the error text is shown on failure.
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(tarquen::testing::LEVELS_DESIGN, "", &error)) << error;
    OpenAsCurrent("bodies");
  }
  PlxModelRef* Model() { return hsaModelRef_getActive(); }

  // Appends a copy of a list to out.
  static void Add(BrepList& out, vnbreplist* list) {
    // copy is always made; when out is still empty it gets its own duplicate of list instead and
    // copy is released by its owner. An ASSERT here returns from the helper only, not from the
    // calling test.
    BrepList copy;
    ASSERT_EQ(hsaVNBrepList_duplicate(copy.Out(), list), 0);
    if (!out) {
      ASSERT_EQ(hsaVNBrepList_duplicate(out.Out(), list), 0);
      return;
    }
    ASSERT_EQ(hsaVNBrepList_append(out, copy.Address()), 0);
  }
  // A box of that range on a level.
  static void AddBox(BrepList& out, const DRange3d& range, uint32_t level) {
    BrepList box;
    // A slab spanning the range; one brep, so index 0 is the body given colour 7 and the level.
    ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
    hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(box, 0), 7, 0, 0, level);
    Add(out, box);
  }
  static void AddSheet(BrepList& out, uint32_t level) {
    BrepList sheet;
    // A flat 10000 by 20000 sheet; the thickened-tool case below expects 10000 × 20000 × 2 from
    // it.
    ASSERT_EQ(hsaVNBrepList_constructRectangle(sheet.Out(), 10000.0, 20000.0), 0);
    hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(sheet, 0), 7, 0, 0, level);
    Add(out, sheet);
  }
  static void AddWire(BrepList& out, uint32_t level) {
    BrepList wire;
    const DPoint3d points[] = {{0, 0, 0}, {10000, 0, 0}, {10000, 10000, 0}};
    // An open L of three points: (0,0), (10000,0), (10000,10000).
    ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(wire.Out(), points, 3), 0);
    hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(wire, 0), 7, 0, 0, level);
    Add(out, wire);
  }
  IfcShapeRepresentation* NewRepresentation() {
    auto* representation = IfcShapeRepresentation::Create(Design());
    // Items must exist as an empty aggregate before bodies are set or items pushed onto it.
    representation->init_Items();
    return representation;
  }
  static std::string LayerOf(IfcRepresentation* representation) {
    const auto layers = representation->UsedIn(IfcPresentationLayerAssignment::Domain(), "AssignedItems");
    // A name only for exactly one assignment; zero or several show as "N layers", so a duplicate
    // layer fails the comparison.
    return layers.size() == 1 ? rose_cast<IfcPresentationLayerAssignment>(layers[0])->Name()
                              : std::to_string(layers.size()) + " layers";
  }
  static size_t Count(RoseDesign* design, RoseDomain* type) { return tarquen::testing::Count(design, type); }
  // The styled items whose Item is this object.
  static size_t StyledCount(RoseObject* item) { return item->UsedIn(IfcStyledItem::Domain(), "Item").size(); }
};

TEST_F(Bodies, BodyFromBrepsByKindOfBrep) {
  const DRange3d one{{0, 0, 0}, {10000, 10000, 10000}};
  const DRange3d two{{20000, 0, 0}, {30000, 10000, 5000}};
  // faces is the face count of the first item's shell: a box gives 6 and the sheet 1, so "b s B"
  // gives 6 + 1 + 6 = 13 in one open shell and "s b" gives 1 + 6 = 7. The style and layer come
  // from the first solid or sheet: "s b" gives "A-SLAB" from the sheet's level 6.
  const struct {
    const char* label;
    std::vector<char> breps;  // b box (level 5), B box (level 6), s sheet (level 6), w wire (level 5)
    const char* type;
    size_t items;
    RoseDomain* itemType;
    size_t faces;  // of the first item's shells
    const char* layer;
  } cases[] = {
      {"one solid", {'b'}, "Brep", 1, IfcFacetedBrep::Domain(), 6, "A-WALL"},
      {"two solids", {'b', 'B'}, "Brep", 2, IfcFacetedBrep::Domain(), 6, "A-WALL"},
      {"a sheet among solids: one surface model",
       {'b', 's', 'B'},
       "SurfaceModel",
       1,
       IfcShellBasedSurfaceModel::Domain(),
       13,
       "A-WALL"},
      {"a sheet first gives the style and layer",
       {'s', 'b'},
       "SurfaceModel",
       1,
       IfcShellBasedSurfaceModel::Domain(),
       7,
       "A-SLAB"},
      {"wires only: a curve set", {'w'}, "GeometricCurveSet", 1, IfcGeometricCurveSet::Domain(), 0, "A-WALL"},
  };
  for (const auto& c : cases) {
    BrepList breps;
    // Bodies are appended in the order the case lists them, which decides the layer.
    for (char kind : c.breps) {
      if (kind == 'b') AddBox(breps, one, 5);
      if (kind == 'B') AddBox(breps, two, 6);
      if (kind == 's') AddSheet(breps, 6);
      if (kind == 'w') AddWire(breps, 5);
    }
    IfcShapeRepresentation* representation = NewRepresentation();
    ASSERT_EQ(representation->SetBodyFromBreps(breps, 1.0, 0.0, Model()), 0) << c.label;
    EXPECT_STREQ(representation->RepresentationIdentifier(), "Body") << c.label;
    EXPECT_STREQ(representation->RepresentationType(), c.type) << c.label;
    const auto items = representation->Items();
    ASSERT_EQ(items.size(), c.items) << c.label;
    ASSERT_TRUE(items[0]->RoseObject::Domain()->IsSubtypeOf(c.itemType)) << c.label;
    EXPECT_EQ(LayerOf(representation), c.layer) << c.label;
    // rose_cast gives null for another type, so only the branch of the item's actual kind runs.
    if (auto* brep = rose_cast<IfcFacetedBrep>(items[0])) {
      EXPECT_EQ(brep->Outer()->CfsFaces().size(), c.faces) << c.label;
      // Every brep item, not only the first, has exactly one styled item.
      for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(StyledCount(items[i]), 1u) << c.label;
    }
    if (auto* surface = rose_cast<IfcShellBasedSurfaceModel>(items[0])) {
      ASSERT_EQ(surface->SbsmBoundary().size(), 1u) << c.label;
      // The single boundary holds every face of all the bodies together.
      EXPECT_EQ(surface->SbsmBoundary()[0]._IfcOpenShell()->CfsFaces().size(), c.faces) << c.label;
      EXPECT_EQ(StyledCount(surface), 1u) << c.label;
      EXPECT_TRUE(surface->IsStyled()) << c.label;
    }
    if (auto* set = rose_cast<IfcGeometricCurveSet>(items[0])) {
      EXPECT_EQ(set->Elements().size(), 1u) << c.label;
    }
  }
}

TEST_F(Bodies, WithoutCurveSetsNothingIsMadeFromWires) {
  // A filter file that excludes IfcGeometricCurveSet, found through the two settings below;
  // loading the options must make them current for SetBodyFromBreps to see them.
  Scratch folder("filter");
  std::ofstream(folder.Path() / "IFC_Test.set", std::ios::binary)
      << "VERSION 2.2;\nEXCLUDE_DOMAIN IfcGeometricCurveSet;\n";
  // The directory is given with a trailing slash.
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", folder.Path().wstring() + L"/");
  hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_Test.set");
  auto options = std::make_unique<ViewDefinitionOptions>(m_model);
  options->Load();
  ASSERT_EQ(ViewDefinitionOptions::GetCurrent(), options.get());
  // Cleared so only the entries of this call are counted.
  hsa::TheJournal().Clear();

  BrepList breps;
  AddWire(breps, 5);
  IfcShapeRepresentation* representation = NewRepresentation();
  // With curve sets excluded, a wire-only list makes nothing: the call fails, leaves no items and
  // creates no curve set, with one message and one journal entry giving the reason.
  EXPECT_EQ(representation->SetBodyFromBreps(breps, 1.0, 0.0, Model()), 32768);
  EXPECT_TRUE(representation->Items().empty());
  EXPECT_EQ(Count(Design(), IfcGeometricCurveSet::Domain()), 0u);
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "12: The element ignored, suitable representation is not found");
  const auto entries = hsa::TheJournal().OfKind("messageCentre");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].Get("details").find("wired body is not allowed by Model View Definition"), std::string::npos)
      << entries[0].Get("details");
}

TEST_F(Bodies, NothingToMakeFails) {
  IfcShapeRepresentation* representation = NewRepresentation();
  // A null list fails on each of the three calls and adds no items.
  EXPECT_EQ(representation->SetBodyFromBreps(nullptr, 1.0, 0.0, Model()), 32768);
  EXPECT_TRUE(representation->Items().empty());
  EXPECT_EQ(representation->AssignLayerFromBrepList(nullptr, Model()), 32768);
  EXPECT_EQ(IfcFacetedBrep::Create(Design())->AddStyledItemFromBrepList(nullptr, Model()), 32768);
}

TEST_F(Bodies, StyleAndLayerFromBrepList) {
  BrepList breps;
  AddWire(breps, 5);
  AddSheet(breps, 6);
  IfcShapeRepresentation* representation = NewRepresentation();
  // The wire comes first in the list, yet the layer is taken from the sheet.
  EXPECT_EQ(representation->AssignLayerFromBrepList(breps, Model()), 0);
  EXPECT_EQ(LayerOf(representation), "A-SLAB");  // the sheet, not the wire before it
  auto* item = IfcFacetedBrep::Create(Design());
  // The style is also found from the list with a wire first.
  EXPECT_EQ(item->AddStyledItemFromBrepList(breps, Model()), 0);
  EXPECT_EQ(StyledCount(item), 1u);
}

TEST_F(Bodies, SharedGeometryIsMappedOnce) {
  // Two boxes of the same size, under the same name "Door A", placed 50000 and 90000 along x, must
  // share one representation map with one mapped item each.
  SharedGeometryMap map;
  EXPECT_EQ(map.FindRepresentationMap(L"Door A"), nullptr);
  const DRange3d range{{0, 0, 0}, {10000, 10000, 10000}};
  Transform placements[2];
  cvxTransform_initIdentity(&placements[0]);
  cvxTransform_initIdentity(&placements[1]);
  // form3d[0][3] is the x translation.
  placements[0].form3d[0][3] = 50000.0;
  placements[1].form3d[0][3] = 90000.0;
  std::vector<IfcShapeRepresentation*> made;
  for (const Transform& placement : placements) {
    BrepList breps;
    // The box already stands at its placement: x from 50000 to 60000 for the first and 90000 to
    // 100000 for the second.
    const DRange3d moved{{range.low.x + placement.form3d[0][3], 0, 0},
                         {range.high.x + placement.form3d[0][3], 10000, 10000}};
    AddBox(breps, moved, 5);
    IfcShapeRepresentation* representation = NewRepresentation();
    ASSERT_EQ(representation->SetMappedBodyFromBreps(breps, 1.0, 0.0, Model(), &map, L"Door A", &placement), 0);
    EXPECT_STREQ(representation->RepresentationIdentifier(), "Body");
    EXPECT_STREQ(representation->RepresentationType(), "MappedRepresentation");
    EXPECT_EQ(LayerOf(representation), "A-WALL");
    // The caller's breps stay where they were.
    DRange3d after;
    ASSERT_EQ(hsaVNBrepList_getRange(breps, &after), 0);
    EXPECT_DOUBLE_EQ(after.low.x, moved.low.x);
    made.push_back(representation);
  }
  // The second call found "Door A" in the map and reused its representation map instead of making
  // another.
  EXPECT_EQ(Count(Design(), IfcRepresentationMap::Domain()), 1u);
  EXPECT_EQ(Count(Design(), IfcMappedItem::Domain()), 2u);
  SharedGeometryMap::Entry* entry = map.FindRepresentationMap(L"Door A");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->map, nullptr);
  IfcAxis2Placement3D* origin = entry->map->MappingOrigin()._IfcAxis2Placement3D();
  ASSERT_NE(origin, nullptr);
  Transform identity;
  ASSERT_EQ(origin->GetTransform(&identity, 1.0), 0);
  EXPECT_TRUE(cvxTransform_isIdentity(&identity));
  // The shared body lies in the element's own frame: the box at the origin.
  IfcRepresentation* shared = entry->representation;
  EXPECT_STREQ(shared->RepresentationType(), "Brep");
  EXPECT_NE(shared->ContextOfItems(), nullptr);
  // The smallest x over every point of every face's first bound must be 0, that is, the shared box
  // starts at the origin and not at 50000.
  double lowest = 1e9;
  auto* brep = rose_cast<IfcFacetedBrep>(shared->Items()[0]);
  const auto faces = brep->Outer()->CfsFaces();
  for (size_t i = 0; i < faces.size(); ++i) {
    auto* loop = rose_cast<IfcPolyLoop>(faces[i]->Bounds()[0]->Bound());
    for (size_t k = 0; k < loop->Polygon().size(); ++k) lowest = std::min(lowest, loop->Polygon()[k]->Coordinates()[0]);
  }
  EXPECT_NEAR(lowest, 0.0, 1e-9);

  // Each mapped item carries its own placement, read back at the scale.
  for (size_t i = 0; i < made.size(); ++i) {
    Transform mapping;
    // Read at scale 10000, the target's translation comes back in host units, 50000 and 90000,
    // equal to each placement.
    EXPECT_TRUE(made[i]->IsSharedGeometry(&mapping, 10000.0));
    EXPECT_NEAR(mapping.form3d[0][3], placements[i].form3d[0][3], 1e-6);
  }
  EXPECT_TRUE(shared->IsSharedGeometry(nullptr, 1.0));  // used by the map
  // A new representation that no map uses is not shared geometry.
  EXPECT_FALSE(NewRepresentation()->IsSharedGeometry(nullptr, 1.0));
  // Null breps fail before the map or the placement is used.
  EXPECT_EQ(NewRepresentation()->SetMappedBodyFromBreps(nullptr, 1.0, 0.0, nullptr, nullptr, L"x", nullptr), 32768);
}

TEST_F(Bodies, ClosedShellsFaceOutwardsSurfaceModelsKeepTheirOrientation) {
  // A 10000 cube, so its volume is 1e12; read with its polygons facing out and then reversed to
  // face in.
  const DRange3d range{{0, 0, 0}, {10000, 10000, 10000}};
  BrepList box;
  ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
  const DPoint3d centre{5000, 5000, 5000};
  for (bool inward : {false, true}) {
    PolyList polygons;
    ASSERT_EQ(hsaVNBrep_getPolyList(hsaVNBrepList_getBrep(box, 0), polygons.Out()), 0);
    if (inward) hsaVNPolyList_reverseOrientation(polygons);
    double given = 0.0;
    // The signed volume about the centre is negative exactly when the faces point inward.
    ASSERT_EQ(hsaVNPolyList_getVolumeUnChecked(polygons, &centre, &given), 0);
    ASSERT_EQ(given < 0.0, inward);
    PolyList copy;
    // Each writer gets its own list.
    ASSERT_EQ(hsaVNPolyList_duplicate(copy.Out(), polygons), 0);

    auto* solid = IfcFacetedBrep::Create(Design());
    ASSERT_EQ(solid->SetFromPolyList(polygons.Address()), 0);
    auto* surface = IfcShellBasedSurfaceModel::Create(Design());
    ASSERT_EQ(surface->SetFromPolyList(copy.Address()), 0);

    // Read back, the solid encloses a positive volume; the surface model keeps the given sense.
    PolyList solidBack, surfaceBack;
    ASSERT_EQ(solid->Outer()->GetPolyList(solidBack.Out(), 10000.0), 0);
    ASSERT_EQ(surface->SbsmBoundary()[0]._IfcOpenShell()->GetPolyList(surfaceBack.Out(), 10000.0), 0);
    ASSERT_EQ(hsaVNPolyList_getCount(solidBack), 6);
    ASSERT_EQ(hsaVNPolyList_getCount(surfaceBack), 6);
    double volume = 0.0;
    ASSERT_EQ(hsaVNPolyList_getVolumeUnChecked(solidBack, &centre, &volume), 0);
    // The closed shell gives +1e12 even from inward polygons.
    EXPECT_NEAR(volume, 1e12, 1.0) << (inward ? "inward" : "outward");
    ASSERT_EQ(hsaVNPolyList_getVolumeUnChecked(surfaceBack, &centre, &volume), 0);
    // The open shell keeps the sign it was given.
    EXPECT_NEAR(volume, inward ? -1e12 : 1e12, 1.0) << (inward ? "inward" : "outward");
  }
  PolyList nothing;
  // An empty owned list and a null pointer both fail.
  EXPECT_EQ(IfcFacetedBrep::Create(Design())->SetFromPolyList(nothing.Address()), 32768);
  EXPECT_EQ(IfcShellBasedSurfaceModel::Create(Design())->SetFromPolyList(nullptr), 32768);
}

TEST_F(Bodies, AFaceTheHostFindsNegativeKeepsTheFacesAfterIt) {
  // Five faces; the third has a hole larger than its outline, so the host's
  // signed area of it is negative.
  auto* set = IfcOpenShell::Create(Design());
  PolyList polygons;
  for (int i = 0; i < 5; ++i) {
    // Squares 10000 wide every 20000: x from 0 to 10000, 20000 to 30000, …, 80000 to 90000; the
    // third runs 40000 to 50000.
    const double x = i * 20000.0;
    const DPoint3d square[] = {{x, 0, 0}, {x + 10000, 0, 0}, {x + 10000, 10000, 0}, {x, 10000, 0}};
    PolyList one;
    ASSERT_EQ(hsaVNPolyList_construct(one.Out(), square, 4), 0);
    if (!polygons)
      ASSERT_EQ(hsaVNPolyList_duplicate(polygons.Out(), one), 0);
    else
      ASSERT_EQ(hsaVNPolyList_append(polygons, one.Address()), 0);
  }
  ASSERT_EQ(set->SetFromPolyList(polygons.Address()), 0);
  ASSERT_EQ(set->CfsFaces().size(), 5u);
  // The hole of the third face: a larger loop running the other way.
  IfcFace* third = set->CfsFaces()[2];
  auto* hole = IfcFaceBound::Create(Design());
  // Clockwise, against the squares' counter-clockwise outlines, and 20000 by 30000 around the
  // third square's 10000 by 10000, so the hole's area outweighs the outline's.
  const DPoint3d big[] = {{35000, -10000, 0}, {35000, 20000, 0}, {55000, 20000, 0}, {55000, -10000, 0}};
  PolyList bigList;
  ASSERT_EQ(hsaVNPolyList_construct(bigList.Out(), big, 4), 0);
  ASSERT_EQ(hole->SetFromPoly(hsaVNPolyList_getPoly(bigList, 0)), 0);
  third->Bounds().push_back(hole);
  PolyList face;
  ASSERT_EQ(third->GetPolyList(face.Out(), 1.0), 0);
  // The host gives the third face alone a negative area.
  ASSERT_LT(hsaVNPolyList_getArea(face), 0.0);

  PolyList back;
  ASSERT_EQ(set->GetPolyList(back.Out(), 1.0), 0);
  // Reading the whole set still gives all five faces: the negative third face does not drop the
  // two after it.
  EXPECT_EQ(hsaVNPolyList_getCount(back), 5);
  BrepList bodies;
  EXPECT_EQ(set->GetBrepList(bodies.Out(), 1.0, 1.0), 0);
  EXPECT_GE(hsaVNBrepList_getCount(bodies), 1);
}

TEST_F(Bodies, FaceSetsKeepEveryFaceLoopAndPoint) {
  // A square loop of that side with its corner at (x, y), reversed for a hole.
  auto square = [](double x, double y, double side, bool reversed) {
    std::vector<DPoint3d> loop{{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
    if (reversed) std::reverse(loop.begin(), loop.end());
    return loop;
  };
  std::vector<DPoint3d> twelve;  // more points than a face's usual few
  // A zigzag: i = 0 gives (2000, 0), i = 1 gives (3000, 500), i = 6 gives (-2000, 3000) and i = 11
  // gives (-3000, 5500).
  for (int i = 0; i < 12; ++i) twelve.push_back({1000.0 * (i % 2 ? 3 : 2) * (i < 6 ? 1 : -1), 500.0 * i, 0});
  struct Face {
    std::vector<DPoint3d> outline;
    std::vector<std::vector<DPoint3d>> holes;
  };
  std::vector<Face> tenSquares;
  for (int i = 0; i < 10; ++i) tenSquares.push_back({square(20000.0 * i, 0, 10000, false), {}});
  const struct {
    const char* name;
    std::vector<Face> faces;
  } cases[] = {
      {"one square", {{square(0, 0, 10000, false), {}}}},
      {"two holes", {{square(0, 0, 10000, false), {square(1000, 1000, 2000, true), square(5000, 5000, 2000, true)}}}},
      {"twelve points", {{twelve, {}}}},
      {"ten faces", tenSquares},
  };
  // Points are read back at the current model's scale and compared in host units.
  const double scale = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PolyList polygons;
    for (const Face& face : c.faces) {
      PolyList one;
      ASSERT_EQ(hsaVNPolyList_construct(one.Out(), face.outline.data(), static_cast<int>(face.outline.size())), 0);
      // Each hole is added to its own face's polygon before the face joins the list.
      for (const auto& hole : face.holes)
        ASSERT_EQ(hsaVNPolyList_appendHoleSingle(one, hole.data(), static_cast<int>(hole.size())), 0);
      if (!polygons)
        ASSERT_EQ(hsaVNPolyList_duplicate(polygons.Out(), one), 0);
      else
        ASSERT_EQ(hsaVNPolyList_append(polygons, one.Address()), 0);
    }
    auto* set = IfcOpenShell::Create(Design());
    ASSERT_EQ(set->SetFromPolyList(polygons.Address()), 0);
    const auto faces = set->CfsFaces();
    ASSERT_EQ(faces.size(), c.faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
      const auto bounds = faces[f]->Bounds();
      // One outer bound, typed IfcFaceOuterBound, plus one bound per hole, in the order given.
      ASSERT_EQ(bounds.size(), 1 + c.faces[f].holes.size());
      EXPECT_TRUE(rose_cast<IfcFaceOuterBound>(bounds[0]));
      for (size_t b = 0; b < bounds.size(); ++b) {
        // Bound 0 is checked against the outline, bound b against hole b − 1.
        const std::vector<DPoint3d>& expected = b == 0 ? c.faces[f].outline : c.faces[f].holes[b - 1];
        auto* loop = rose_cast<IfcPolyLoop>(bounds[b]->Bound());
        ASSERT_TRUE(loop);
        const auto points = loop->Polygon();
        ASSERT_EQ(points.size(), expected.size());
        for (size_t k = 0; k < points.size(); ++k) {
          DPoint3d point{};
          ASSERT_EQ(points[k]->GetScaledPoint3d(&point, scale), 0);
          // Every point of every loop comes back in order within 1e-6.
          EXPECT_NEAR(point.Distance(expected[k]), 0.0, 1e-6) << "face " << f << " bound " << b << " point " << k;
        }
      }
    }
  }
}

TEST_F(Bodies, ASelectSetByItsMemberTypeIsAsByItsName) {
  // Each select given the same instance by the member's type and by the typed setter (its name).
  auto* shape = IfcShapeRepresentation::Create(Design());
  auto* style = IfcSurfaceStyle::Create(Design());
  auto* axes = IfcAxis2Placement3D::Create(Design());
  const struct {
    const char* name;
    stepkit::typed::SelectView byType, byName;
    RoseDomain* member;
    RoseObject* value;
    bool isMember;
  } cases[] = {
      {"layered representation", IfcLayeredItem::Create(Design()), IfcLayeredItem::Create(Design()),
       IfcRepresentation::Domain(), shape, true},
      {"surface style", IfcPresentationStyleSelect::Create(Design()), IfcPresentationStyleSelect::Create(Design()),
       IfcSurfaceStyle::Domain(), style, true},
      {"placement axes", IfcAxis2Placement::Create(Design()), IfcAxis2Placement::Create(Design()),
       IfcAxis2Placement3D::Domain(), axes, true},
      {"no member", IfcLayeredItem::Create(Design()), IfcLayeredItem::Create(Design()), IfcSurfaceStyle::Domain(),
       style, false},
  };
  // Only the first three cases' byName selects are set; in "no member" both sides stay unset, so
  // the checks compare empty with empty.
  IfcLayeredItem(cases[0].byName.get())._IfcRepresentation(shape);
  IfcPresentationStyleSelect(cases[1].byName.get())._IfcSurfaceStyle(style);
  IfcAxis2Placement(cases[2].byName.get())._IfcAxis2Placement3D(axes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 1 when the value's type is a member of the select and is set, 0 otherwise.
    EXPECT_EQ(Select_setEntity(c.byType, c.member, c.value), c.isMember ? 1 : 0);
    const char* active = c.byType.ActiveMember();
    const char* expected = c.byName.ActiveMember();
    // A null active member is shown as "none" so it can be compared.
    EXPECT_EQ(std::string(active ? active : "none"), std::string(expected ? expected : "none"));
    EXPECT_EQ(c.byType.get()->GetObject(), c.byName.get()->GetObject());
    // Only an accepted member holds the value.
    EXPECT_EQ(c.byType.get()->GetObject() == c.value, c.isMember);
  }
}

TEST_F(Bodies, AxisCurveReplacesTheAxisItems) {
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  // Two calls on levels 5 and 6 must leave one axis representation.
  for (int call = 0; call < 2; ++call) {
    BrepList wire;
    AddWire(wire, call == 0 ? 5 : 6);
    ASSERT_EQ(shape->SetAxisCurve(hsaVNBrepList_getBrep(wire, 0), nullptr, Model()), 0);
  }
  ASSERT_EQ(shape->Representations().size(), 1u);
  IfcRepresentation* axis = nullptr;
  ASSERT_EQ(shape->FindAxisRepresentation(&axis), 0);
  EXPECT_STREQ(axis->RepresentationIdentifier(), "Axis");
  EXPECT_STREQ(axis->RepresentationType(), "Curve2D");
  ASSERT_EQ(axis->Items().size(), 1u);
  auto* polyline = rose_cast<IfcPolyline>(axis->Items()[0]);
  ASSERT_NE(polyline, nullptr);
  // The wire's three points, each with two coordinates.
  ASSERT_EQ(polyline->Points().size(), 3u);
  EXPECT_EQ(polyline->Points()[1]->Coordinates().size(), 2u);
  // The wire's 10000 host units come back as 1.0.
  EXPECT_DOUBLE_EQ(polyline->Points()[1]->Coordinates()[0], 1.0);
  EXPECT_EQ(LayerOf(axis), "A-WALL");  // the first call's level; a representation stays on one layer
  // A wire representation in "WallAxis" is taken over.
  auto* other = IfcProductDefinitionShape::Create(Design());
  // An existing Curve2D representation named "WallAxis" takes the new curve instead of a second
  // representation being added.
  IfcShapeRepresentation* wallAxis = NewRepresentation();
  wallAxis->RepresentationIdentifier("WallAxis");
  wallAxis->RepresentationType("Curve2D");
  other->init_Representations().push_back(wallAxis);
  BrepList wire;
  AddWire(wire, 5);
  ASSERT_EQ(other->SetAxisCurve(hsaVNBrepList_getBrep(wire, 0), nullptr, Model()), 0);
  EXPECT_EQ(other->Representations().size(), 1u);
  // The axis curve is its single item.
  EXPECT_EQ(wallAxis->Items().size(), 1u);
}

TEST_F(Bodies, WrittenBodiesAreValid) {
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  // ShowOnProduct puts the shape on a product (an IfcBuildingElementProxy, as the reader case
  // below uses).
  ShowOnProduct(shape);
  const DRange3d range{{0, 0, 0}, {10000, 20000, 30000}};
  // A box alone gives a faceted brep; a box with a sheet gives a shell-based surface model.
  for (const char* kinds : {"b", "bs"}) {
    BrepList breps;
    for (const char* k = kinds; *k; ++k) {
      if (*k == 'b') AddBox(breps, range, 5);
      if (*k == 's') AddSheet(breps, 6);
    }
    IfcShapeRepresentation* representation = NewRepresentation();
    ASSERT_EQ(representation->SetBodyFromBreps(breps, 1.0, 0.0, Model()), 0);
    // Each representation gets its context from its identifier before the file is written.
    representation->SetContextFromIdentifier();
    shape->Representations().push_back(representation);
  }
  SharedGeometryMap map;
  BrepList breps;
  AddBox(breps, range, 5);
  IfcShapeRepresentation* mapped = NewRepresentation();
  // A mapped body may be made without a placement.
  ASSERT_EQ(mapped->SetMappedBodyFromBreps(breps, 1.0, 0.0, Model(), &map, L"Box", nullptr), 0);
  mapped->SetContextFromIdentifier();
  shape->Representations().push_back(mapped);
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const std::string path = (m_scratch->Path() / "bodies.ifc").string();
  // The file written as bodies.ifc in the scratch folder must be valid IFC2X3.
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Each entity kind and the "A-WALL" layer assignment must appear in the saved text.
  for (const char* expected : {"IFCFACETEDBREP(", "IFCSHELLBASEDSURFACEMODEL(", "IFCMAPPEDITEM(", "IFCSTYLEDITEM(",
                               "IFCPRESENTATIONLAYERASSIGNMENT('A-WALL'"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

}  // namespace

namespace {

class BodyReaders : public Bodies {
 protected:
  static double Volume(vnbreplist* breps) {
    double volume = 0.0, area = 0.0;
    DPoint3d centroid{};
    // The status is checked; the area and centroid are not used.
    EXPECT_EQ(hsaVNBrepList_getMassProperties(breps, &volume, &area, &centroid), 0);
    return volume;
  }
};

TEST_F(BodyReaders, FacetedBodiesComeBackWithTheirColourAndVolume) {
  const DRange3d range{{0, 0, 0}, {10000, 20000, 30000}};
  BrepList breps;
  AddBox(breps, range, 5);
  IfcShapeRepresentation* representation = NewRepresentation();
  ASSERT_EQ(representation->SetBodyFromBreps(breps, 1.0, 0.0, Model()), 0);
  BrepList back;
  // Written then read at scale 10000: one body, within 0.1 % of the written volume.
  ASSERT_EQ(representation->GetBrepList(back.Out(), 10000.0, 1.0), 0);
  ASSERT_EQ(hsaVNBrepList_getCount(back), 1);
  EXPECT_NEAR(Volume(back), Volume(breps), 1e-3 * Volume(breps));
  // -2 shows whether a colour was written; the colours are compared by RGB, not by index.
  int colour = -2;
  ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(back, 0), &colour, nullptr, nullptr, nullptr), 0);
  RgbColorDef written, read;
  hsaColor_elementColorToRGB(&written, nullptr, Model(), 7, 0);
  hsaColor_elementColorToRGB(&read, nullptr, Model(), colour, 0);
  EXPECT_EQ(read.red, written.red);
  EXPECT_EQ(read.green, written.green);
  EXPECT_EQ(read.blue, written.blue);
  // A null output fails.
  EXPECT_EQ(representation->GetBrepList(nullptr, 1.0, 1.0), 32768);
  // Without items: nothing, and no failure.
  BrepList none;
  // An empty representation succeeds and leaves the output null.
  EXPECT_EQ(NewRepresentation()->GetBrepList(none.Out(), 1.0, 1.0), 0);
  EXPECT_EQ(none, nullptr);
  // Displaying an empty representation fails.
  EXPECT_EQ(NewRepresentation()->Display(0, 1.0, nullptr), 32768);
}

TEST_F(BodyReaders, MappedItemsPlaceTheSharedBodyAndStopAtACycle) {
  SharedGeometryMap map;
  const DRange3d range{{0, 0, 0}, {10000, 10000, 10000}};
  Transform placement;
  cvxTransform_initIdentity(&placement);
  // form3d[2][3] is the z translation: the box is lifted 40000.
  placement.form3d[2][3] = 40000.0;
  BrepList breps;
  AddBox(breps, range, 5);
  // The breps are moved to the placement first, so the map holds them at the origin and the item's
  // target brings them back to z 40000 to 50000.
  hsaVNBrepList_transform(breps, &placement);
  IfcShapeRepresentation* representation = NewRepresentation();
  ASSERT_EQ(representation->SetMappedBodyFromBreps(breps, 1.0, 0.0, Model(), &map, L"Box", &placement), 0);
  BrepList back;
  ASSERT_EQ(representation->GetBrepList(back.Out(), 10000.0, 1.0), 0);
  DRange3d read;
  ASSERT_EQ(hsaVNBrepList_getRange(back, &read), 0);
  EXPECT_NEAR(read.low.z, 40000.0, 1e-3);
  EXPECT_NEAR(read.high.z, 50000.0, 1e-3);

  // A representation whose mapped item maps the representation itself.
  IfcShapeRepresentation* cyclic = NewRepresentation();
  auto* selfMap = IfcRepresentationMap::Create(Design());
  selfMap->MappedRepresentation(cyclic);
  auto* item = IfcMappedItem::Create(Design());
  item->MappingSource(selfMap);
  item->MappingTarget(rose_cast<IfcMappedItem>(representation->Items()[0])->MappingTarget());
  cyclic->Items().push_back(item);
  BrepList none;
  // Read on its own, the looping item fails and gives nothing.
  EXPECT_EQ(item->GetBrepList(none.Out(), 10000.0, 1.0), 32768);
  EXPECT_EQ(none, nullptr);
  // Read through the representation, the loop is skipped: success, but no bodies.
  EXPECT_EQ(cyclic->GetBrepList(none.Out(), 10000.0, 1.0), 0);
  EXPECT_EQ(none, nullptr);
  // A mapped item without target or source fails.
  auto* bare = IfcMappedItem::Create(Design());
  // An item with neither source nor target fails, as does a null output on the looping item.
  EXPECT_EQ(bare->GetBrepList(none.Out(), 1.0, 1.0), 32768);
  EXPECT_EQ(item->GetBrepList(nullptr, 1.0, 1.0), 32768);
}

// A mapped item that cannot be placed, for a link of its chain that is missing (a map's item without
// a target, deeper down; an item without a map; a target that cannot be read), is left out and named
// with its product; the sound item beside them keeps its body.
TEST_F(BodyReaders, AMappedItemThatCannotBePlacedIsLeftOutAndNamed) {
  // One sound mapped item, beside which three broken ones are pushed onto the same body
  // representation.
  SharedGeometryMap map;
  BrepList box;
  AddBox(box, DRange3d{{0, 0, 0}, {10000, 10000, 10000}}, 5);
  IfcShapeRepresentation* body = NewRepresentation();
  ASSERT_EQ(body->SetMappedBodyFromBreps(box, 1.0, 0.0, Model(), &map, L"Box", nullptr), 0);
  // Identifier and type are set explicitly so the product's body reading picks this
  // representation.
  body->RepresentationIdentifier("Body");
  body->RepresentationType("MappedRepresentation");
  auto* sound = rose_cast<IfcMappedItem>(body->Items()[0]);
  ASSERT_NE(sound, nullptr);
  // Builds a mapped item with only the parts given.
  const auto item = [&](IfcRepresentationMap* source, RoseObject* target) {
    auto* made = IfcMappedItem::Create(Design());
    if (source) made->MappingSource(source);
    if (target) made->MappingTarget(rose_cast<IfcCartesianTransformationOperator>(target));
    return made;
  };
  // A map with the sound map's origin, mapping the given representation.
  const auto mapOf = [&](IfcRepresentation* representation) {
    auto* made = IfcRepresentationMap::Create(Design());
    made->MappingOrigin(sound->MappingSource()->MappingOrigin());
    made->MappedRepresentation(representation);
    return made;
  };
  IfcShapeRepresentation* inner = NewRepresentation();
  // The missing link lies one level down: inner's item has a map but no target, and inner is
  // reached through a map whose own item is complete.
  IfcMappedItem* withoutTarget = item(sound->MappingSource(), nullptr);
  inner->Items().push_back(withoutTarget);
  IfcMappedItem* withoutMap = item(nullptr, sound->MappingTarget());
  // A fresh 3D operator whose target cannot be read.
  IfcMappedItem* unreadTarget = item(sound->MappingSource(), IfcCartesianTransformationOperator3D::Create(Design()));
  for (IfcMappedItem* broken : {item(mapOf(inner), sound->MappingTarget()), withoutMap, unreadTarget})
    body->Items().push_back(broken);
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations().push_back(body);
  IfcBuildingElementProxy* product = ShowOnProduct(shape);

  hsa::TheJournal().Clear();
  BrepList read;
  // Only the sound box is read, with its 1e12 volume; the broken items do not fail the call.
  ASSERT_EQ(product->GetBodyBrepList(read.Out(), 10000.0, 1.0, true, nullptr, nullptr), 0);
  ASSERT_EQ(hsaVNBrepList_getCount(read), 1);
  EXPECT_NEAR(Volume(read), 1e12, 1e6);
  std::vector<std::string> named;
  // Each message names the item whose own link is missing, so for the nested case it is
  // withoutTarget, not the item that maps inner; all three name the product.
  for (IfcMappedItem* broken : {withoutTarget, withoutMap, unreadTarget})
    named.push_back("11: Mapped item #" + std::to_string(broken->EntityId()) + " IfcMappedItem of #" +
                    std::to_string(product->EntityId()) +
                    " IfcBuildingElementProxy cannot be placed and was left out: its map, the representation it "
                    "maps or its target is missing or cannot be read; the items beside it are kept");
  EXPECT_EQ(tarquen::testing::Messages(), named);
}

// A mapped representation is read once, at the first item that maps it, and its bodies are copied
// for each item after it: every item's bodies are those a fresh reading gives, placed by its own
// target; another scale reads it again.
TEST_F(BodyReaders, AMappedRepresentationIsReadOnceForAllItsItems) {
  SharedGeometryMap map;
  // The first item stays at the identity; the second, lifted 40000, is made under the same name.
  Transform placement;
  cvxTransform_initIdentity(&placement);
  BrepList breps;
  AddBox(breps, DRange3d{{0, 0, 0}, {10000, 10000, 10000}}, 5);
  IfcShapeRepresentation* first = NewRepresentation();
  ASSERT_EQ(first->SetMappedBodyFromBreps(breps, 1.0, 0.0, Model(), &map, L"Box", &placement), 0);
  auto* item = rose_cast<IfcMappedItem>(first->Items()[0]);
  ASSERT_NE(item, nullptr);
  IfcRepresentation* mapped = item->GetMappedRepresentation();
  ASSERT_NE(mapped, nullptr);
  // A second item of the same map, lifted by 40 m.
  placement.form3d[2][3] = 40000.0;
  IfcShapeRepresentation* second = NewRepresentation();
  ASSERT_EQ(second->SetMappedBodyFromBreps(breps, 1.0, 0.0, Model(), &map, L"Box", &placement), 0);
  auto* other = rose_cast<IfcMappedItem>(second->Items()[0]);
  ASSERT_NE(other, nullptr);
  // Both items map the same representation.
  ASSERT_EQ(other->GetMappedRepresentation(), mapped);
  // What tells bodies apart: each body's key, faces, range, measures and colour.
  const auto text = [](vnbreplist* l) {
    std::ostringstream t;
    t.precision(17);
    for (int k = 0; k < hsaVNBrepList_getCount(l); ++k) {
      const vnbrep* b = hsaVNBrepList_getBrep(l, k);
      DRange3d r;
      double volume = 0, area = 0;
      DPoint3d centroid{};
      int colour = -2;
      hsaVNBrep_getRange(b, &r);
      hsaVNBrep_getMassProperties(b, &volume, &area, &centroid);
      hsaVNBrep_getSymbology(b, &colour, nullptr, nullptr, nullptr);
      t << hsaVNBrep_getUserData2(b) << ' ' << hsaVNBrep_getFaceCount(b) << ' ' << r.low.x << ' ' << r.low.y << ' '
        << r.low.z << ' ' << r.high.x << ' ' << r.high.y << ' ' << r.high.z << ' ' << volume << ' ' << area << ' '
        << centroid.x << ' ' << centroid.y << ' ' << centroid.z << ' ' << colour << ';';
    }
    return t.str();
  };
  // A fresh reading: the mapped representation read at that scale, then moved by the item's own
  // target.
  const auto fresh = [&](IfcMappedItem* i, double scale) {
    BrepList own;
    Transform target;
    EXPECT_EQ(i->GetMappingTransform(&target, scale), 0);
    EXPECT_EQ(mapped->GetBrepList(own.Out(), scale, 1.0), 0);
    hsaVNBrepList_transform(own, &target);
    return text(own);
  };
  for (double scale : {10000.0, 1000.0}) {
    // The first item is read again after the other, so a copy that the other item's placement had
    // changed would show; after every read the cache holds the scale just used.
    for (IfcMappedItem* i : {item, other, item}) {
      BrepList read;
      ASSERT_EQ(i->GetBrepList(read.Out(), scale, 1.0), 0);
      EXPECT_EQ(text(read), fresh(i, scale)) << scale;
      EXPECT_EQ(mapped->m_mappedLengthScale, scale);
    }
  }
  // After the loop the cache holds the 1000 reading.
  ASSERT_NE(mapped->m_mappedBreps, nullptr);
  // What is kept is the representation's own reading, not an item's placed copy.
  BrepList kept;
  ASSERT_EQ(hsaVNBrepList_duplicate(kept.Out(), mapped->m_mappedBreps), 0);
  BrepList own;
  ASSERT_EQ(mapped->GetBrepList(own.Out(), 1000.0, 1.0), 0);
  // The cache equals the unplaced reading, not one item's placed copy.
  EXPECT_EQ(text(kept), text(own));
}

TEST_F(BodyReaders, ASurfaceModelGivesOneThickenedTool) {
  BrepList breps;
  AddSheet(breps, 6);
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  IfcShapeRepresentation* representation = NewRepresentation();
  ASSERT_EQ(representation->SetBodyFromBreps(breps, 1.0, 0.0, Model()), 0);
  ASSERT_STREQ(representation->RepresentationType(), "SurfaceModel");
  vnfeaturelist* features = nullptr;
  // With no representation the call fails and leaves features null.
  EXPECT_EQ(shape->GetFeatureList(&features, 10000.0, 1.0), 32768);  // no representation yet
  EXPECT_EQ(features, nullptr);
  shape->Representations().push_back(representation);
  ASSERT_EQ(shape->GetFeatureList(&features, 10000.0, 1.0), 0);
  Owned<hsaVNFeatureList_free> owned(features);
  ASSERT_NE(hsaVNFeatureList_getFeature(features, 0), nullptr);
  // Exactly one feature.
  EXPECT_EQ(hsaVNFeatureList_getFeature(features, 1), nullptr);
  BrepList tool;
  ASSERT_EQ(hsaVNFeature_getToolGeom(hsaVNFeatureList_getFeature(features, 0), tool.Out()), 0);
  // 10000 × 20000 × 2 = 4e8.
  EXPECT_NEAR(Volume(tool), 10000.0 * 20000.0 * 2.0, 1.0);  // the sheet two host units thick
  // The supertype itself, as some writers give a product's representation, reads the same tool.
  auto* supertype = IfcProductRepresentation::Create(Design());
  supertype->init_Representations().push_back(representation);
  vnfeaturelist* plain = nullptr;
  EXPECT_EQ(supertype->GetFeatureList(&plain, 10000.0, 1.0), 0);
  Owned<hsaVNFeatureList_free> ownedPlain(plain);
  BrepList itemTool;
  ASSERT_EQ(hsaVNFeature_getToolGeom(hsaVNFeatureList_getFeature(plain, 0), itemTool.Out()), 0);
  EXPECT_NEAR(Volume(itemTool), 10000.0 * 20000.0 * 2.0, 1.0);
  // No axis: no axis wires.
  BrepList axis;
  // With no axis representation the call fails, also with a null output, and Display fails too.
  EXPECT_EQ(shape->GetAxisBrepList(axis.Out(), 1.0, 1.0), 32768);
  EXPECT_EQ(shape->GetAxisBrepList(nullptr, 1.0, 1.0), 32768);
  EXPECT_EQ(shape->Display(0, 1.0, nullptr), 32768);
}

TEST_F(BodyReaders, SurfaceModelsReadTheirShells) {
  const DRange3d range{{0, 0, 0}, {10000, 10000, 10000}};
  BrepList box;
  AddBox(box, range, 5);
  auto shell = [&]() {
    PolyList polygons;
    EXPECT_EQ(hsaVNBrep_getPolyList(hsaVNBrepList_getBrep(box, 0), polygons.Out()), 0);
    auto* open = IfcOpenShell::Create(Design());
    EXPECT_EQ(open->SetFromPolyList(polygons.Address()), 0);
    return open;
  };
  // Shell-based: a shell's own style colours its bodies.
  auto* surface = IfcShellBasedSurfaceModel::Create(Design());
  BrepList none;
  // A shell-based model without a shell fails.
  EXPECT_EQ(surface->GetBrepList(none.Out(), 10000.0, 1.0), 32768);  // no shell
  IfcOpenShell* styledShell = shell();
  // The shell select wraps the open shell.
  IfcShell select = IfcShell::Create(Design());
  select._IfcOpenShell(styledShell);
  surface->init_SbsmBoundary().push_back(select);
  // Styled counts a style on a shell, not only one on the model.
  EXPECT_FALSE(surface->IsStyled());
  styledShell->AddStyledItemFromBrep(hsaVNBrepList_getBrep(box, 0), Model());
  EXPECT_TRUE(surface->IsStyled());
  BrepList bodies;
  ASSERT_EQ(surface->GetBrepList(bodies.Out(), 10000.0, 1.0), 0);
  ASSERT_EQ(hsaVNBrepList_getCount(bodies), 1);
  EXPECT_NEAR(Volume(bodies), 1e12, 1.0);
  // A non-zero id, so the user data check cannot pass on zero; the body carries the id of the
  // shell it came from.
  EXPECT_NE(styledShell->EntityId(), 0u);
  EXPECT_EQ(hsaVNBrep_getUserData2(hsaVNBrepList_getBrep(bodies, 0)), styledShell->EntityId());
  int colour = -2;
  ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(bodies, 0), &colour, nullptr, nullptr, nullptr), 0);
  // A colour was set from the shell's style.
  EXPECT_NE(colour, -2);

  // Face-based: the bodies of every face set, in order.
  auto* faces = IfcFaceBasedSurfaceModel::Create(Design());
  BrepList empty;
  // A face-based model without face sets succeeds with nothing.
  EXPECT_EQ(faces->GetBrepList(empty.Out(), 10000.0, 1.0), 0);
  EXPECT_EQ(empty, nullptr);
  faces->init_FbsmFaces().push_back(shell());
  faces->FbsmFaces().push_back(shell());
  BrepList both;
  ASSERT_EQ(faces->GetBrepList(both.Out(), 10000.0, 1.0), 0);
  // One body per face set, in order.
  EXPECT_EQ(hsaVNBrepList_getCount(both), 2);

  // A faceted brep without a shell reads as nothing.
  BrepList nothing;
  // A faceted brep without a shell succeeds and leaves the output null.
  EXPECT_EQ(IfcFacetedBrep::Create(Design())->GetBrepList(nothing.Out(), 1.0, 1.0), 0);
  EXPECT_EQ(nothing, nullptr);
}

}  // namespace
