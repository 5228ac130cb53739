// Doors and windows on import with the example's "IFC_doors" cell library: a
// product without body becomes the library part of its style's operation
// type, fitted to its size or its opening; a product with body carries it, its
// opening as perforator, and a door without plan its swing arcs.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testing/owned.h>

#include "engine/PlacementContext.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCartesianTransformationOperator3D.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcDoorLiningProperties.h"
#include "ifc2x3/IfcDoorPanelProperties.h"
#include "ifc2x3/IfcDoorStyle.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelDefinesByType.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcWindow.h"
#include "ifc2x3/IfcWindowLiningProperties.h"
#include "ifc2x3/IfcWindowStyle.h"
#include "testing/ModelFixture.h"
#include "testing/Translation.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;
using tarquen::testing::Translation;

namespace {

constexpr double kScale = 10000.0;  // host units per metre, as the fixture sets
using Frames = Owned<hsaVNFrameList_free>;
using Breps = Owned<hsaVNBrepList_free>;

struct Arc {
  DPoint3d centre;
  double radius;
};

int CollectArc(KCElement* element, void* data) {
  DPoint3d centre;
  double radius = 0;
  if (element->type == HSA_ARC_ELM &&
      hsaArc_extract(nullptr, nullptr, nullptr, &radius, nullptr, nullptr, &centre, nullptr, nullptr, element) == 0)
    static_cast<std::vector<Arc>*>(data)->push_back({centre, radius});
  return 0;
}

class FrameImport : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesign(HSA_SOURCE_DIR "/examples/house.plx", &error)) << error;
    OpenAsCurrent("frames");
  }
  template <class T>
  T* Placed(const Transform& at) {
    T* product = T::Create(Design());
    product->InitGlobalIdAndOwner();
    product->ObjectPlacement(m_model->placementContext->GetLocalPlacement(&at, nullptr, false));
    return product;
  }
  void Typed(IfcObject* occurrence, IfcTypeObject* type) {
    auto* relation = IfcRelDefinesByType::Create(Design());
    relation->InitGlobalIdAndOwner();
    relation->RelatingType(type);
    relation->init_RelatedObjects().add(occurrence);
  }
  IfcDoor* Door(const Transform& at, int operation, double width = 0, double height = 0) {
    auto* door = Placed<IfcDoor>(at);
    if (width) door->OverallWidth(width);
    if (height) door->OverallHeight(height);
    auto* style = IfcDoorStyle::Create(Design());
    style->InitGlobalIdAndOwner();
    style->OperationType(static_cast<IfcDoorStyleOperationEnum>(operation));
    Typed(door, style);
    return door;
  }
  // An opening the product fills: width x height (UOR) in the x-z plane of
  // its placement, swept `depth` across.
  void Fill(IfcBuildingElement* product, const Transform& at, double width, double height, double depth) {
    auto* opening = Placed<IfcOpeningElement>(at);
    const DPoint3d points[] = {{0, 0, 0}, {width, 0, 0}, {width, 0, height}, {0, 0, height}};
    vnpolylist* polygons = nullptr;
    Breps sheet;
    ASSERT_EQ(hsaVNPolyList_construct(&polygons, points, 4), 0);
    ASSERT_EQ(hsaVNBrepList_constructFromPolyList(sheet.Out(), &polygons), 0);
    const DVec3d across{0, depth, 0};
    ASSERT_EQ(opening->SetBodyFromBrep(hsaVNBrepList_getBrep(sheet, 0), &across, nullptr), 0);
    ASSERT_TRUE(product->FillOpening(opening));
  }
  // A faceted box body of the range, shared through a map when asked.
  void Body(IfcProduct* product, const DRange3d& range, bool mapped = false, bool plan = false) {
    Breps box;
    ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
    auto* body = IfcShapeRepresentation::Create(Design());
    ASSERT_EQ(body->SetBodyFromBreps(box, 1.0, 0.0, hsaModelRef_getActive()), 0);
    if (mapped) {
      auto* map = IfcRepresentationMap::Create(Design());
      map->MappedRepresentation(body);
      auto* item = IfcMappedItem::Create(Design());
      item->MappingSource(map);
      const Transform identity = Transform::Identity();
      item->MappingTarget(IfcCartesianTransformationOperator3D_createFromTransform(&identity));
      body = IfcShapeRepresentation::Create(Design());
      body->RepresentationIdentifier("Body");
      body->RepresentationType("MappedRepresentation");
      body->init_Items().push_back(item);
    }
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations().push_back(body);
    if (plan) {
      // A line across the door.
      auto* line = IfcPolyline::Create(Design());
      for (const double x : {range.low.x, range.high.x}) {
        auto* point = IfcCartesianPoint::Create(Design());
        point->init_Coordinates().push_back(x / kScale);
        point->Coordinates().push_back(0.0);
        line->init_Points().push_back(point);
      }
      auto* symbol = IfcShapeRepresentation::Create(Design());
      symbol->RepresentationIdentifier("Plan");
      symbol->RepresentationType("GeometricCurveSet");
      symbol->init_Items().push_back(line);
      shape->Representations().push_back(symbol);
    }
    product->Representation(shape);
  }
  static std::string PartName(vnframe* frame) {
    wchar_t part[64] = {};
    hsaVNFrame_getPartName(frame, part, 64);
    return pw::ToUtf8(part);
  }
  static DRange3d RecipeRange(vnframe* frame, int index) {
    Owned<hsaVNFormRecipeList_free> recipes;
    DRange3d range = DRange3d::Empty();
    EXPECT_EQ(hsaVNFrame_getFormRecipeList(frame, recipes.Out()), 0);
    EXPECT_EQ(hsaVNFormRecipe_getRange(hsaVNFormRecipeList_getFormRecipe(recipes, index), &range), 0);
    return range;
  }
  // The arcs of the frame's projections, as the frame element holds them.
  static std::vector<Arc> ProjectedArcs(vnframe* frame) {
    Owned<hsaElmdscr_freeAll> element;
    EXPECT_EQ(hsaVNFrame_create(element.Out(), frame, hsaModelRef_getActive()), 0);
    std::vector<Arc> arcs;
    if (element && element->components) hsaElmdscr_operation(element->components, CollectArc, &arcs, 1);
    return arcs;
  }
};

// Without body: the part of the style's operation type, mirrored within its
// own width for a right-hand one (the handle of "IFC_AB" is on its lock side,
// 740 to 790 of 900), scaled to the overall size, or to the filled opening,
// or else placed as it is.
TEST_F(FrameImport, DoorWithoutBodyIsTheLibraryPartOfItsOperation) {
  const Transform at = Translation(5000, 0, 0);
  const struct Case {
    const char* name;
    int operation;
    double width, height;  // overall size in metres, 0 unset
    bool opening;          // fills an opening of 1.2 x 2.4 m
    const char* part;
    DRange3d range;     // of the frame
    double handleLowX;  // where the fifth part starts: the handle, or a double door's second leaf
  } cases[] = {
      {"SINGLE_SWING_RIGHT, sized",
       IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT,
       1.8,
       2.4,
       false,
       "IFC_AB",
       {{5000, 0, 0}, {23000, 2000, 24000}},
       5000 + 110 * 20},
      {"SINGLE_SWING_LEFT, sized",
       IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT,
       1.8,
       2.4,
       false,
       "IFC_AB",
       {{5000, 0, 0}, {23000, 2000, 24000}},
       5000 + 740 * 20},
      {"width unset, sized to its opening",
       IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT,
       0,
       2.4,
       true,
       "IFC_AB",
       {{5000, 0, 0}, {17000, 100 * 12000 / 900.0, 24000}},
       5000 + 740 * 12000 / 900.0},
      {"width unset without opening: as the part is",
       IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT,
       0,
       2.4,
       false,
       "IFC_AB",
       {{5000, 0, 0}, {5900, 100, 2100}},
       5740},
      {"REVOLVING: the plain part",
       IfcDoorStyleOperationEnum_REVOLVING,
       0,
       0,
       false,
       "IFC_AA",
       {{5000, 0, 0}, {5900, 100, 2100}},
       5740},
      {"DOUBLE_DOOR_SINGLE_SWING",
       IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING,
       0,
       0,
       false,
       "IFC_AC",
       {{5000, 0, 0}, {6800, 100, 2100}},
       5900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IfcDoor* door = Door(at, c.operation, c.width, c.height);
    if (c.opening) {
      Fill(door, at, 12000, 24000, 3000);
      door->unset_OverallWidth();
    }
    Frames frames;
    bool shared = true;
    ASSERT_EQ(door->GetFrames(frames.Out(), kScale, 1.0, false, &shared, nullptr), 0);
    vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PartName(frame), c.part);
    EXPECT_EQ(hsaVNFrame_getType(frame), 52);
    DRange3d range;
    ASSERT_EQ(hsaVNFrame_getRange(frame, &range), 0);
    for (const auto& [got, expected] : {std::pair{range.low, c.range.low}, std::pair{range.high, c.range.high}}) {
      EXPECT_NEAR(got.x, expected.x, 1e-6);
      EXPECT_NEAR(got.z, expected.z, 1e-6);
    }
    EXPECT_NEAR(RecipeRange(frame, 4).low.x, c.handleLowX, 1e-6) << "the handle";
    // The frame stands where the door does.
    Transform own;
    ASSERT_EQ(hsaVNFrame_getLocalCoords(frame, &own), 0);
    EXPECT_EQ(own.form3d[0][3], 5000);
  }
}

TEST_F(FrameImport, WindowWithoutBodyIsTheLibraryPartOfItsPanels) {
  const struct Case {
    int operation;
    const char* part;
  } cases[] = {{IfcWindowStyleOperationEnum_DOUBLE_PANEL_HORIZONTAL, "IFC_XY"},
               {IfcWindowStyleOperationEnum_DOUBLE_PANEL_VERTICAL, "IFC_XY"},
               {IfcWindowStyleOperationEnum_SINGLE_PANEL, "IFC_XX"},
               {IfcWindowStyleOperationEnum_NOTDEFINED, "IFC_XX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    auto* window = Placed<IfcWindow>(Translation(0, 0, 9000));
    window->OverallWidth(2.4);
    window->OverallHeight(1.2);
    auto* style = IfcWindowStyle::Create(Design());
    style->InitGlobalIdAndOwner();
    style->OperationType(static_cast<IfcWindowStyleOperationEnum>(c.operation));
    Typed(window, style);
    Frames frames;
    ASSERT_EQ(window->GetFrames(frames.Out(), kScale, 1.0, false, nullptr, nullptr), 0);
    vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PartName(frame), c.part);
    EXPECT_EQ(hsaVNFrame_getType(frame), 54);
    DRange3d range;
    ASSERT_EQ(hsaVNFrame_getRange(frame, &range), 0);
    EXPECT_NEAR(range.high.x - range.low.x, 24000, 1e-6);
    EXPECT_NEAR(range.low.z, 9000, 1e-6);
    EXPECT_NEAR(range.high.z, 21000, 1e-6);
  }
}

// With body: a double door of two equal panels and no plan symbol gets two
// quarter arcs of half its width, the second mirrored about its middle; other
// panels, a plan symbol or another operation type give none.
TEST_F(FrameImport, DoorWithBodyGetsItsSwingArcs) {
  const struct Case {
    const char* name;
    int operation;
    std::vector<double> panelWidths;
    bool plan;
    std::vector<Arc> arcs;  // in the world
  } cases[] = {
      {"two equal panels",
       IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING,
       {0.5, 0.5},
       false,
       {{{5000, 0, 0}, 9000}, {{23000, 0, 0}, 9000}}},
      {"two unequal panels", IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING, {0.6, 0.4}, false, {}},
      {"a plan representation", IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING, {0.5, 0.5}, true, {}},
      {"one leaf hinged right", IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT, {}, false, {{{23000, 0, 0}, 18000}}},
      // The second leaf mirrored about the door's middle, within the door.
      {"opposite leaves",
       IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT,
       {0.5, 0.5},
       false,
       {{{23000, 0, 0}, 9000}, {{5000, 0, 0}, 9000}}},
      {"revolving", IfcDoorStyleOperationEnum_REVOLVING, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IfcDoor* door = Door(Translation(5000, 0, 0), c.operation);
    Body(door, DRange3d{{0, 0, 0}, {18000, 1000, 21000}}, false, c.plan);
    IfcDoorStyle* style = door->GetStyle();
    ASSERT_NE(style, nullptr);
    for (double width : c.panelWidths) {
      auto* panel = IfcDoorPanelProperties::Create(Design());
      panel->InitGlobalIdAndOwner();
      panel->PanelWidth(width);
      style->init_HasPropertySets().add(panel);
    }
    Frames frames;
    bool shared = true;
    ASSERT_EQ(door->GetFrames(frames.Out(), kScale, 1.0, false, &shared, nullptr), 0);
    EXPECT_FALSE(shared);
    vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(hsaVNFrame_getType(frame), 52);
    // The body as the frame's 3D elements, where the door stands.
    DRange3d range;
    ASSERT_EQ(hsaVNFrame_getRange(frame, &range), 0);
    EXPECT_NEAR(range.low.x, 5000, 1e-6);
    EXPECT_NEAR(range.high.x, 23000, 1e-6);
    // Its origin on the body, in the world.
    Transform own;
    ASSERT_EQ(hsaVNFrame_getLocalCoords(frame, &own), 0);
    EXPECT_GE(own.form3d[0][3], 5000 - 1e-6);
    EXPECT_LE(own.form3d[0][3], 23000 + 1e-6);
    const std::vector<Arc> arcs = ProjectedArcs(frame);
    ASSERT_EQ(arcs.size(), c.arcs.size());
    for (size_t i = 0; i < arcs.size(); ++i) {
      EXPECT_NEAR(arcs[i].radius, c.arcs[i].radius, 1e-6);
      EXPECT_NEAR(arcs[i].centre.x, c.arcs[i].centre.x, 1e-6);
      EXPECT_NEAR(arcs[i].centre.y, c.arcs[i].centre.y, 1e-6);
    }
  }
}

// A door of shared (mapped) geometry is named after the shared representation of its body;
// one filling an opening 0.3 deep gets the opening as its perforator. The curves
// of its plan symbol, read with a mapped body, are no 3D elements of the frame.
TEST_F(FrameImport, SharedNameAndPerforatorOfTheOpening) {
  const Transform at = Translation(5000, 0, 0);
  IfcDoor* door = Door(at, IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT);
  Body(door, DRange3d{{0, 0, 0}, {9000, 1000, 21000}}, true, true);
  Fill(door, at, 9000, 21000, 3000);
  Frames frames;
  bool shared = false;
  Transform mapping = Transform::Identity();
  ASSERT_EQ(door->GetFrames(frames.Out(), kScale, 1.0, false, &shared, &mapping), 0);
  EXPECT_TRUE(shared);
  vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
  ASSERT_NE(frame, nullptr);
  wchar_t name[64] = {};
  ASSERT_EQ(hsaVNFrame_getName(frame, name, 64), 0);
  // Named after the body's mapped representation, not after the plan symbol that comes after it.
  auto* shape = rose_cast<IfcProductDefinitionShape>(door->Representation());
  ASSERT_NE(shape, nullptr);
  auto* mapped = rose_cast<IfcMappedItem>(shape->Representations()[0]->Items()[0]);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(pw::ToUtf8(name), "IfcShared#" + std::to_string(mapped->GetMappedRepresentation()->EntityId()));
  EXPECT_NE(pw::ToUtf8(name), "IfcShared#" + std::to_string(door->GetSharedRepresentationNumber()));
  DRange3d range;
  ASSERT_EQ(hsaVNFrame_getRange(frame, &range), 0);
  EXPECT_NEAR(range.high.z, 21000, 1e-6);
  Owned<hsaVNPerforatorList_free> perforators;
  ASSERT_EQ(hsaVNFrame_getPerforatorList(frame, perforators.Out()), 0);
  DPoint3d points[8];
  int n = 8;
  double depth = 0;
  ASSERT_EQ(hsaVNPerforator_getProfilePoints(perforators, 0, points, &n, nullptr, &depth), 0);
  EXPECT_NEAR(depth, 3000, 1e-3);
  EXPECT_GE(points[0].x, 5000 - 1e-6) << "the opening in the world";
}

// A window's body gives its frame the 3D elements; its opening the perforator.
TEST_F(FrameImport, WindowWithBodyKeepsItInTheWorld) {
  auto* window = Placed<IfcWindow>(Translation(0, 0, 9000));
  Body(window, DRange3d{{0, 0, 0}, {12000, 1000, 12000}});
  Frames frames;
  ASSERT_EQ(window->GetFrames(frames.Out(), kScale, 1.0, false, nullptr, nullptr), 0);
  vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(hsaVNFrame_getType(frame), 54);
  DRange3d range;
  ASSERT_EQ(hsaVNFrame_getRange(frame, &range), 0);
  EXPECT_NEAR(range.low.z, 9000, 1e-6);
  EXPECT_NEAR(range.high.z, 21000, 1e-6);
  // Without body and style nothing is made.
  Frames none;
  EXPECT_EQ(Placed<IfcWindow>(Transform::Identity())->GetFrames(none.Out(), kScale, 1.0, false, nullptr, nullptr), 0);
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(window->GetFrames(nullptr, kScale, 1.0, false, nullptr, nullptr), VNTarquen_FAILURE);
}

// A door's or window's frame that carries its body turns with the product's placement, whatever it
// turns to in plan, so that what the exports measure across and up is what the file measures; it
// keeps the overall size the file gives (host units), and records none where the file gives none.
TEST_F(FrameImport, AFrameWithABodyTurnsWithItsProductAndKeepsTheFilesSize) {
  const struct Case {
    bool window;
    double degrees;
    double width, height;  // the file's, metres; 0 unset
  } cases[] = {{false, 0, 0.85, 2.0}, {false, 30, 0, 0},      {false, 90, 0.85, 2.0}, {false, 200, 0.85, 0},
               {true, 0, 0, 0},       {true, 30, 1.25, 1.15}, {true, 90, 0, 0},       {true, 200, 1.25, 1.15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window ? "window" : "door") + " turned " + std::to_string(c.degrees));
    const double a = c.degrees * 3.14159265358979323846 / 180;
    Transform at;
    at.InitFromOriginAndVectors(DPoint3d{5000, 2000, 0}, DVec3d{std::cos(a), std::sin(a), 0},
                                DVec3d{-std::sin(a), std::cos(a), 0}, DVec3d{0, 0, 1});
    IfcDoor* door = c.window ? nullptr : Door(at, IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT, c.width, c.height);
    IfcWindow* window = c.window ? Placed<IfcWindow>(at) : nullptr;
    if (window && c.width) window->OverallWidth(c.width);
    if (window && c.height) window->OverallHeight(c.height);
    Body(door ? static_cast<IfcProduct*>(door) : window, DRange3d{{0, 750, 0}, {9000, 1250, 21000}});
    Frames frames;
    ASSERT_EQ(door ? door->GetFrames(frames.Out(), kScale, 1.0, false, nullptr, nullptr)
                   : window->GetFrames(frames.Out(), kScale, 1.0, false, nullptr, nullptr),
              0);
    vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
    ASSERT_NE(frame, nullptr);
    Transform own;
    ASSERT_EQ(hsaVNFrame_getLocalCoords(frame, &own), 0);
    for (int row = 0; row < 3; ++row) {
      EXPECT_NEAR(own.form3d[row][0], at.form3d[row][0], 1e-9) << "x, row " << row;
      EXPECT_NEAR(own.form3d[row][2], at.form3d[row][2], 1e-9) << "z, row " << row;
    }
    double width = -1, height = -1, depth = -1;
    ASSERT_EQ(hsaVNFrame_getSize(frame, &width, &height, &depth), 0);
    EXPECT_NEAR(width, c.width * kScale, 1e-6);
    EXPECT_NEAR(height, c.height * kScale, 1e-6);
    EXPECT_EQ(depth, 0) << "no depth: the host makes no body or opening of the size";
  }
}

// The style's lining depth becomes the depth of every part of the library frame.
TEST_F(FrameImport, LiningDepthOfTheStyleOnTheParts) {
  const struct Case {
    const char* name;
    bool window;
    double depth;   // LiningDepth in metres, 0 none
    double across;  // the first part's extent across the wall
  } cases[] = {{"door", false, 0.2, 2000}, {"door without lining", false, 0, 100}, {"window", true, 0.15, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IfcBuildingElement* product = nullptr;
    IfcTypeObject* style = nullptr;
    if (c.window) {
      auto* window = Placed<IfcWindow>(Transform::Identity());
      auto* windowStyle = IfcWindowStyle::Create(Design());
      windowStyle->OperationType(IfcWindowStyleOperationEnum_SINGLE_PANEL);
      product = window, style = windowStyle;
      Typed(window, windowStyle);
      if (c.depth) {
        auto* lining = IfcWindowLiningProperties::Create(Design());
        lining->InitGlobalIdAndOwner();
        lining->LiningDepth(c.depth);
        style->init_HasPropertySets().add(lining);
      }
    } else {
      IfcDoor* door = Door(Transform::Identity(), IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT);
      product = door, style = door->GetStyle();
      if (c.depth) {
        auto* lining = IfcDoorLiningProperties::Create(Design());
        lining->InitGlobalIdAndOwner();
        lining->LiningDepth(c.depth);
        style->init_HasPropertySets().add(lining);
      }
    }
    Frames frames;
    auto* door = rose_cast<IfcDoor>(product);
    auto* window = rose_cast<IfcWindow>(product);
    ASSERT_EQ(door ? door->GetFrames(frames.Out(), kScale, 1.0, false, nullptr, nullptr)
                   : window->GetFrames(frames.Out(), kScale, 1.0, false, nullptr, nullptr),
              0);
    vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
    ASSERT_NE(frame, nullptr);
    const DRange3d range = RecipeRange(frame, 0);
    EXPECT_NEAR(range.high.y - range.low.y, c.across, 1e-6);
  }
}

}  // namespace
