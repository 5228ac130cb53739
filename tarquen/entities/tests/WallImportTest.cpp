// Walls read back as host walls: one linear recipe from a standard wall's axis
// and body, trimmed by its connections' planes or bounded by a shrink
// wrapper, split per layer of its layer set usage (a single material keeps
// the body recipe); a wall of parts gives its parts' recipes; openings
// snapped to exact rectangles; a layered wall exported and read back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>

#include "engine/ConfigSwitch.h"
#include "engine/SweepDescriptor.h"
#include "entities/FreeFunctions.h"
#include "entities/MaterialSelects.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcConnectionCurveGeometry.h"
#include "ifc2x3/IfcCurveOrEdgeCurve.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcMaterial.h"
#include "ifc2x3/IfcMaterialLayer.h"
#include "ifc2x3/IfcMaterialLayerSet.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelConnectsPathElements.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcTrimmingSelect.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "testing/FormDesign.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::FormElement;
using tarquen::testing::ModelFixture;

namespace {

using RecipeList = Owned<hsaVNFormRecipeList_free>;
constexpr double kScale = 10000.0;  // UOR per metre of the fixture's model

Transform Translation(double x, double y, double z) {
  Transform t = Transform::Identity();
  t.form3d[0][3] = x;
  t.form3d[1][3] = y;
  t.form3d[2][3] = z;
  return t;
}

std::vector<std::wstring> FeatureNames(vnformrecipe* recipe) {
  std::vector<std::wstring> out;
  Owned<hsaVNFeatureList_free> features;
  if (hsaVNFormRecipe_getFeatureList(recipe, features.Out()) != 0 || !features) return out;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    wchar_t name[64] = {};
    hsaVNFeature_getName(feature, name, 64);
    out.push_back(name);
  }
  return out;
}

double Thickness(vnformrecipe* recipe) {
  double thickness = 0.0;
  EXPECT_EQ(hsaVNFormRecipe_getThickness(recipe, &thickness), 0);
  return thickness;
}

class WallImport : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadDesign();
    OpenAsCurrent("walls");
  }

  // A standard wall along x of that length, thickness and height (UOR),
  // centred on its axis, placed by the transform.
  IfcWallStandardCase* Standard(double length, double thickness, double height,
                                const Transform& placement = Transform::Identity()) {
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations();
    Owned<hsaVNBrepList_free> axis;
    const DPoint3d ends[2] = {{0, 0, 0}, {length, 0, 0}};
    EXPECT_EQ(hsaVNBrepList_constructFromLineStringList(axis.Out(), ends, 2), 0);
    EXPECT_EQ(shape->SetAxisCurve(hsaVNBrepList_getBrep(axis, 0), nullptr, hsaModelRef_getActive()), 0);
    Owned<hsaVNBrepList_free> profile;
    EXPECT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), length, thickness), 0);
    const Transform down = Translation(0, -thickness / 2, 0);
    hsaVNBrepList_transform(profile, &down);
    SweepDescriptor sweep;
    const DVec3d up{0, 0, height};
    sweep.InitFromVector(&up);
    auto* body = IfcShapeRepresentation::Create(Design());
    body->RepresentationIdentifier("Body");
    body->RepresentationType("SweptSolid");
    body->init_Items().push_back(sweep.CreateSweptSolid(profile));
    shape->Representations().push_back(body);
    auto* wall = IfcWallStandardCase::Create(Design());
    wall->InitGlobalIdAndOwner();
    wall->Representation(shape);
    EXPECT_EQ(VNTarquenModel::SetObjectPlacement(m_model, wall, &placement, nullptr), 0);
    return wall;
  }
  // A path connection with the wall as related (or relating) element whose
  // line on the wall runs through the points (UOR); no points: no geometry.
  IfcRelConnectsPathElements* Connect(IfcWallStandardCase* wall, bool relating, const std::vector<DPoint3d>& points) {
    auto* relation = IfcRelConnectsPathElements::Create(Design());
    auto* other = Standard(1000, 100, 1000);
    relation->RelatingElement(relating ? static_cast<IfcElement*>(wall) : other);
    relation->RelatedElement(relating ? static_cast<IfcElement*>(other) : wall);
    if (points.empty()) return relation;
    auto* polyline = IfcPolyline::Create(Design());
    polyline->AddPoints(points.data(), static_cast<int>(points.size()), 3);
    IfcCurveOrEdgeCurve curve = IfcCurveOrEdgeCurve::Create(Design());
    curve._IfcBoundedCurve(polyline);
    auto* geometry = IfcConnectionCurveGeometry::Create(Design());
    if (relating)
      geometry->CurveOnRelatingElement(curve);
    else
      geometry->CurveOnRelatedElement(curve);
    relation->ConnectionGeometry(geometry);
    return relation;
  }
  void Layers(IfcWallStandardCase* wall, const std::vector<std::pair<const char*, double>>& layers,
              IfcDirectionSenseEnum sense = IfcDirectionSenseEnum_POSITIVE, double offset = 0.0) {
    auto* set = IfcMaterialLayerSet::Create(Design());
    set->init_MaterialLayers();
    for (const auto& [name, thickness] : layers) {
      auto* material = IfcMaterial::Create(Design());
      material->Name(name);
      auto* layer = IfcMaterialLayer::Create(Design());
      layer->Material(material);
      layer->LayerThickness(thickness);
      set->MaterialLayers().push_back(layer);
    }
    auto* usage = IfcMaterialLayerSetUsage::Create(Design());
    usage->ForLayerSet(set);
    usage->LayerSetDirection(IfcLayerSetDirectionEnum_AXIS2);
    usage->DirectionSense(sense);
    usage->OffsetFromReferenceLine(offset);
    IfcMaterialSelect select = IfcMaterialSelect::Create(Design());
    select._IfcMaterialLayerSetUsage(usage);
    ASSERT_EQ(wall->SetMaterial(select), 0);
  }
  IfcCartesianPoint* Point2(double x, double y) {
    auto* p = IfcCartesianPoint::Create(Design());
    const DPoint3d at{x / kScale, y / kScale, 0};
    p->SetCoordinates(&at, 2);
    return p;
  }
  // The circle about (0, 0) of that radius (UOR).
  IfcCircle* Circle(double radius) {
    auto* centre = IfcAxis2Placement2D::Create(Design());
    centre->Location(Point2(0, 0));
    IfcAxis2Placement position = IfcAxis2Placement::Create(Design());
    position._IfcAxis2Placement2D(centre);
    auto* circle = IfcCircle::Create(Design());
    circle->Position(position);
    circle->Radius(radius / kScale);
    return circle;
  }
  // A standard wall on an arc axis about (0, 0) of that radius (UOR) from angle `from` to `to`
  // (degrees), counter-clockwise or, reversed, clockwise: an IfcTrimmedCurve of an IfcCircle trimmed by
  // parameters in the angle unit (degrees or radians) or by points. Its body is the outline (UOR, the
  // wall's frame) swept up by the height; placed by the transform.
  IfcWallStandardCase* Curved(double radius, double from, double to, bool clockwise, bool byPoints, bool degrees,
                              const std::vector<DPoint3d>& outline, double height, const Transform& placement) {
    constexpr double kDegree = std::numbers::pi / 180.0;
    const auto point = [&](double x, double y) { return Point2(x, y); };
    auto* arc = IfcTrimmedCurve::Create(Design());
    auto* circle = Circle(radius);
    arc->BasisCurve(circle);
    const double first = clockwise ? to : from, last = clockwise ? from : to;
    for (auto [trims, angle] : {std::pair{arc->init_Trim1(), first}, std::pair{arc->init_Trim2(), last}}) {
      IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
      if (byPoints)
        trim._IfcCartesianPoint(point(radius * std::cos(angle * kDegree), radius * std::sin(angle * kDegree)));
      else
        trim._IfcParameterValue(degrees ? angle : angle * kDegree);
      trims.push_back(trim);
    }
    arc->SenseAgreement(clockwise ? ROSE_FALSE : ROSE_TRUE);
    arc->MasterRepresentation(byPoints ? IfcTrimmingPreference_CARTESIAN : IfcTrimmingPreference_PARAMETER);
    return OnAxis(arc, outline, {}, height, placement);
  }
  // A standard wall whose 'Axis' is the curve and whose body is the outline (UOR, the wall's frame),
  // less the hole, swept up by the height; placed by the transform.
  IfcWallStandardCase* OnAxis(IfcRepresentationItem* curve, const std::vector<DPoint3d>& outline,
                              const std::vector<DPoint3d>& hole, double height, const Transform& placement) {
    auto* axis = IfcShapeRepresentation::Create(Design());
    axis->RepresentationIdentifier("Axis");
    axis->RepresentationType("Curve2D");
    axis->init_Items().push_back(curve);
    vnpolylist* polygons = nullptr;
    EXPECT_EQ(hsaVNPolyList_construct(&polygons, outline.data(), static_cast<int>(outline.size())), 0);
    if (!hole.empty()) {
      EXPECT_EQ(hsaVNPolyList_appendHoleSingle(polygons, hole.data(), static_cast<int>(hole.size())), 0);
    }
    Owned<hsaVNBrepList_free> profile;
    EXPECT_EQ(hsaVNBrepList_constructFromPolyList(profile.Out(), &polygons), 0);
    hsaVNPolyList_free(&polygons);
    SweepDescriptor sweep;
    const DVec3d up{0, 0, height};
    sweep.InitFromVector(&up);
    auto* body = IfcShapeRepresentation::Create(Design());
    body->RepresentationIdentifier("Body");
    body->RepresentationType("SweptSolid");
    body->init_Items().push_back(sweep.CreateSweptSolid(profile));
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations().push_back(axis);
    shape->Representations().push_back(body);
    auto* wall = IfcWallStandardCase::Create(Design());
    wall->InitGlobalIdAndOwner();
    wall->Representation(shape);
    EXPECT_EQ(VNTarquenModel::SetObjectPlacement(m_model, wall, &placement, nullptr), 0);
    return wall;
  }
  // The wall's recipes, held until the test ends.
  vnformrecipelist* Read(IfcWall* wall, VNTarquenResult expected = VNTarquen_SUCCESS, double angleScale = 1.0) {
    m_read.push_back(std::make_unique<RecipeList>());
    EXPECT_EQ(wall->GetFormRecipes(m_read.back()->Out(), kScale, angleScale), expected);
    return *m_read.back();
  }
  std::vector<std::unique_ptr<RecipeList>> m_read;
};

// ---------------------------------------------------------------------------
// Ends.

// Planes from the connections at the ends they are at; every wall also gets its
// body as a shrink wrapper, which bounds the wall where no plane ends it and which
// the exports trim its base to, as they write no end plane. (Its layer lies where
// its body does: the wall is a standard wall, whose body recipe is read before its
// layer is.)
TEST_F(WallImport, EndsFromConnections) {
  struct Case {
    const char* what;
    std::vector<std::pair<bool, std::vector<DPoint3d>>> connections;  // relating?, line
    bool start, end, wrapper;
  };
  const std::vector<DPoint3d> atStart = {{0, -100, 0}, {0, 100, 0}};
  const std::vector<DPoint3d> atEnd = {{5000, -100, 0}, {5000, 100, 0}};
  const std::vector<DPoint3d> along = {{1000, 0, 0}, {2000, 0, 0}};
  const std::vector<Case> cases = {
      {"none", {}, false, false, true},
      {"one end", {{false, atEnd}}, false, true, true},
      {"both ends, both ways", {{false, atEnd}, {true, atStart}}, true, true, true},
      // The first connections give no plane; the walk goes on to the next.
      {"after one without a plane", {{false, {}}, {false, along}, {false, atEnd}, {true, atStart}}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IfcWallStandardCase* wall = Standard(5000, 200, 3000);
    Layers(wall, {{"Brick", 0.02}}, IfcDirectionSenseEnum_POSITIVE, -0.01);
    for (const auto& [relating, line] : c.connections) Connect(wall, relating, line);
    m_read.push_back(std::make_unique<RecipeList>());
    ASSERT_EQ(wall->GetBodyFormRecipe(m_read.back()->Out(), kScale, 1.0), 0);
    vnformrecipelist* recipes = *m_read.back();
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
    EXPECT_EQ(hsaVNFormRecipe_getPPlane(recipe) != nullptr, c.start);
    EXPECT_EQ(hsaVNFormRecipe_getQPlane(recipe) != nullptr, c.end);
    const std::vector<std::wstring> features = FeatureNames(recipe);
    EXPECT_EQ(std::count(features.begin(), features.end(), L"IfcShrinkWrapper"), c.wrapper ? 1 : 0);
    EXPECT_TRUE(hsaVNFormRecipe_isLinearRecipe(recipe));
    EXPECT_EQ(hsaVNFormRecipe_getOffsetType(recipe), 3);
    wchar_t part[64] = {};
    hsaVNFormRecipe_getPartName(recipe, part, 64);
    EXPECT_STREQ(part, L"IfcWallStandardCase");
  }
}

// Switched off, connections are not read: message 146, no plane, no wrapper.
TEST_F(WallImport, ConnectionsSwitchedOff) {
  hsa::Session::Get().DefineCfg(L"IFC_IMP_IfcRelConnectsElements", L"0");
  ConfigSwitch::ForgetAll();
  IfcWallStandardCase* wall = Standard(5000, 200, 3000);
  Layers(wall, {{"Brick", 0.02}}, IfcDirectionSenseEnum_POSITIVE, -0.01);
  Connect(wall, false, {{5000, -100, 0}, {5000, 100, 0}});
  vnformrecipelist* recipes = Read(wall);
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  ASSERT_NE(recipe, nullptr);
  EXPECT_EQ(hsaVNFormRecipe_getQPlane(recipe), nullptr);
  EXPECT_TRUE(FeatureNames(recipe).empty());
  EXPECT_EQ(tarquen::testing::Messages(),
            std::vector<std::string>{"12: Connection geometry is ignored, you may switch in on by set configuration "
                                     "variable IFC_IMP_IfcRelConnectsElements to 1 and restart"});
}

// A body whose profile covers a square millimetre or less bounds nothing (read before its layer,
// which drops a wrapper its base is already). The millimetre is the design's (ten host units here),
// so that a wall of a design of coarse units is still bounded by its body.
TEST_F(WallImport, NoShrinkWrapperForATinyBody) {
  constexpr double kMillimetre = kScale / 1000.0;
  const struct {
    double length, thickness;
    bool wrapped;
  } cases[] = {
      {kMillimetre, kMillimetre, false},
      {0.5 * kMillimetre, 2.0 * kMillimetre, false},
      {1.5 * kMillimetre, kMillimetre, true},
      {1.0, 1.5, false},  // a square host unit and a half: bounding in the example's units, not here
  };
  for (const auto& c : cases) {
    IfcWallStandardCase* wall = Standard(c.length, c.thickness, 1.0);
    Layers(wall, {{"Brick", c.thickness / kScale}}, IfcDirectionSenseEnum_POSITIVE, -0.5 * c.thickness / kScale);
    m_read.push_back(std::make_unique<RecipeList>());
    ASSERT_EQ(wall->GetBodyFormRecipe(m_read.back()->Out(), kScale, 1.0), 0);
    vnformrecipelist* recipes = *m_read.back();
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1) << c.length;
    EXPECT_EQ(FeatureNames(hsaVNFormRecipeList_getFormRecipe(recipes, 0)).size(), c.wrapped ? 1u : 0u)
        << c.length << " x " << c.thickness;
  }
}

// ---------------------------------------------------------------------------
// Layers.

// A layer set usage gives one recipe per layer in place of the body recipe,
// and its openings the layers' depth; a single material names the body
// recipe: without layers to place it, the wall keeps its body's outline.
TEST_F(WallImport, LayersOrOneMaterial) {
  IfcWallStandardCase* layered = Standard(5000, 300, 3000, Translation(1000, 2000, 0));
  // The layers start on the right side of the wall, which is centred on its axis.
  Layers(layered, {{"Brick", 0.01}, {"Insulation", 0.02}}, IfcDirectionSenseEnum_POSITIVE, -0.015);
  double total = 0.0;
  EXPECT_EQ(layered->GetLayerThickness(&total), 0);
  EXPECT_NEAR(total, 0.03, 1e-12);
  // An opening of the wall is as deep as its layers.
  auto* opening = IfcOpeningElement::Create(Design());
  ASSERT_EQ(layered->AddOpening(opening, nullptr), 0);
  double depth = 0.0;
  EXPECT_EQ(opening->GetHostThickness(&depth, kScale), 0);
  EXPECT_NEAR(depth, 300.0, 1e-9);
  vnformrecipelist* layers = Read(layered);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(layers), 2);
  EXPECT_NEAR(Thickness(hsaVNFormRecipeList_getFormRecipe(layers, 0)), 100, 1e-9);
  EXPECT_NEAR(Thickness(hsaVNFormRecipeList_getFormRecipe(layers, 1)), 200, 1e-9);
  DPoint3d start, end;
  ASSERT_EQ(hsaVNFormRecipeLinear_getEndPoints(hsaVNFormRecipeList_getFormRecipe(layers, 0), &start, &end), 0);
  EXPECT_NEAR(start.x, 1000, 1e-6);
  EXPECT_NEAR(end.x, 6000, 1e-6);

  IfcWallStandardCase* single = Standard(5000, 300, 3000);
  auto* concrete = IfcMaterial::Create(Design());
  concrete->Name("Concrete");
  IfcMaterialSelect select = IfcMaterialSelect::Create(Design());
  select._IfcMaterial(concrete);
  ASSERT_EQ(single->SetMaterial(select), 0);
  EXPECT_NE(single->GetLayerThickness(&total), 0);
  auto* through = IfcOpeningElement::Create(Design());
  ASSERT_EQ(single->AddOpening(through, nullptr), 0);
  EXPECT_EQ(through->GetHostThickness(&depth, kScale), VNTarquen_FAILURE);
  vnformrecipelist* body = Read(single);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(body), 1);
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(body, 0);
  EXPECT_FALSE(hsaVNFormRecipe_isLinearRecipe(recipe));
  Owned<hsaVNBrepList_free> outline;
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(recipe, outline.Out()), 0);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(outline, &range), 0);
  EXPECT_NEAR(range.low.y, -150, 1e-6);
  EXPECT_NEAR(range.high.y, 150, 1e-6);
  EXPECT_NEAR(range.high.x - range.low.x, 5000, 1e-6);
  wchar_t part[64] = {};
  hsaVNFormRecipe_getPartName(recipe, part, 64);
  EXPECT_STREQ(part, L"Concrete");
}

// The openings of a wall whose layers lie off its axis are swept through the body where the layers
// take it, which needs the body where it lay: where that cannot be built (here end planes that leave
// nothing of it), the openings stay where they were, and the log names the wall, as it names what
// else of a body cannot be read; the layers are made all the same.
TEST_F(WallImport, OpeningsOfAWallWhoseBodyCannotBeBuiltAreNamed) {
  for (const bool built : {true, false}) {
    SCOPED_TRACE(built ? "a body" : "no body");
    IfcWallStandardCase* wall = Standard(5000, 300, 3000);
    Layers(wall, {{"Brick", 0.03}}, IfcDirectionSenseEnum_POSITIVE, -0.015);
    m_read.push_back(std::make_unique<RecipeList>());
    ASSERT_EQ(wall->GetBodyFormRecipe(m_read.back()->Out(), kScale, 1.0), 0);
    vnformrecipelist* recipes = *m_read.back();
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
    // A door through the wall, as an opening of the file comes in.
    const DPoint3d corners[4] = {{1000, -150, 0}, {1900, -150, 0}, {1900, -150, 2100}, {1000, -150, 2100}};
    vnpolylist* polygons = nullptr;
    ASSERT_EQ(hsaVNPolyList_construct(&polygons, corners, 4), 0);
    Owned<hsaVNBrepList_free> tool;
    ASSERT_EQ(hsaVNBrepList_constructFromPolyList(tool.Out(), &polygons), 0);
    hsaVNPolyList_free(&polygons);
    vnfeature* door = hsaVNFeature_construct(-100006);
    hsaVNFeature_setName(door, L"IfcOpeningElement");
    hsaVNFeature_setMode(door, 2);
    hsaVNFeature_setSweep(door, 1);
    const DVec3d across{0, 300, 0};
    hsaVNFeature_setDirection(door, &across);
    hsaVNFeature_setToolGeom(door, tool);
    Owned<hsaVNFeatureList_free> features;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(recipe, features.Out()), 0);
    if (!features) *features.Address() = hsaVNFeatureList_construct();
    hsaVNFeatureList_append(features, door);
    ASSERT_EQ(hsaVNFormRecipe_setFeatureList(recipe, features), 0);
    if (!built) {
      // From x = 4000 on and up to x = 1000: nothing between.
      const vnplane from{{4000, 0, 0}, {1, 0, 0}}, to{{1000, 0, 0}, {-1, 0, 0}};
      hsaVNFormRecipe_setPPlane(recipe, &from);
      hsaVNFormRecipe_setQPlane(recipe, &to);
    }
    hsa::TheJournal().Clear();
    IfcMaterialSelect select = wall->GetMaterial();
    ASSERT_EQ(
        IfcMaterialSelect_applyToBodyRecipe(select, m_read.back()->Address(), L"IfcWallStandardCase", kScale, wall), 0);
    EXPECT_EQ(hsaVNFormRecipeList_getCount(*m_read.back()), 1);
    const std::vector<std::string> problems = tarquen::testing::Problems();
    if (built)
      EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    else
      EXPECT_EQ(problems, std::vector<std::string>{"11: The openings of #" + std::to_string(wall->EntityId()) +
                                                   " IfcWallStandardCase cannot be swept through its layers, whose "
                                                   "body cannot be built: they are left where the file has them"});
  }
}

// ---------------------------------------------------------------------------
// Curved walls.

// The band between two circles about (0, 0) from angle `from` to `to` (degrees), its arcs stroked
// as a file's polyline of them is: a closed outline in plan (UOR), each end made of the points given
// across it (two for a radial end).
std::vector<DPoint3d> Band(double inner, double outer, double from, double to,
                           const std::vector<DPoint2d>& startEnd = {}, const std::vector<DPoint2d>& lastEnd = {}) {
  constexpr double kDegree = std::numbers::pi / 180.0;
  constexpr int kChords = 64;  // a chord within 0.1 mm of a 5 m circle over a quarter turn
  std::vector<DPoint3d> out;
  for (int i = 0; i <= kChords; ++i) {
    const double a = (from + (to - from) * i / kChords) * kDegree;
    out.push_back({outer * std::cos(a), outer * std::sin(a), 0});
  }
  for (const DPoint2d& p : lastEnd) out.push_back({p.x, p.y, 0});
  for (int i = kChords; i >= 0; --i) {
    const double a = (from + (to - from) * i / kChords) * kDegree;
    out.push_back({inner * std::cos(a), inner * std::sin(a), 0});
  }
  for (const DPoint2d& p : startEnd) out.push_back({p.x, p.y, 0});
  return out;
}

// A circle about (0, 0) in 256 chords (each within 0.4 mm of a 5 m circle), as a file's polyline of it
// is.
std::vector<DPoint3d> Ring(double radius) {
  std::vector<DPoint3d> out;
  for (int i = 0; i < 256; ++i) {
    const double a = i * 2 * std::numbers::pi / 256;
    out.push_back({radius * std::cos(a), radius * std::sin(a), 0});
  }
  return out;
}

// A standard wall on an arc axis, trimmed by parameters (in radians or degrees) or by points, in
// either sense, comes in as host arc walls, one per layer of its usage, each a band of the layer
// between two circles about the axis' centre as far along the arc as its body reaches, left of the
// axis as it runs (towards the centre where it turns counter-clockwise); a body that is no band of its
// layers (off them, or an end mitred) keeps its outline alone, as a straight wall's does. A round wall,
// its axis a whole IfcCircle and its body a ring, is a full turn of them.
TEST_F(WallImport, ACurvedWallComesInAsArcLayersAsFarAsItsBodyReaches) {
  constexpr double kDegree = std::numbers::pi / 180.0;
  constexpr double kRadius = 50000;  // 5 m
  struct Axis {
    bool clockwise, byPoints, degrees;
    double turn;         // the placement's, degrees
    bool whole = false;  // the whole circle, not a trimmed curve of it
  };
  struct Usage {
    IfcDirectionSenseEnum sense;
    double offset;  // metres, from the axis
  };
  constexpr auto kPositive = IfcDirectionSenseEnum_POSITIVE, kNegative = IfcDirectionSenseEnum_NEGATIVE;
  const struct Case {
    const char* what;
    Axis axis;
    Usage usage;
    std::vector<DPoint3d> outline;  // the body's
    double start, sweep;            // of the recipes, degrees; sweep 0: the outline is kept
    double faces[2][2];             // each layer's faces' radii (UOR), left and right of the arc
    std::vector<DPoint3d> hole = {};
  } cases[] = {
      {"counter-clockwise, by parameters in radians",
       {false, false, false, 0},
       {kPositive, 0.0},
       Band(47000, 50000, 10, 100),
       10,
       90,
       {{49000, 50000}, {47000, 49000}}},
      {"clockwise, by points",
       {true, true, false, 0},
       {kPositive, 0.0},
       Band(50000, 53000, 10, 100),
       100,
       -90,
       {{51000, 50000}, {53000, 51000}}},
      {"counter-clockwise, by parameters in degrees, turned",
       {false, false, true, 30},
       {kPositive, 0.0},
       Band(47000, 50000, 10, 100),
       40,
       90,
       {{49000, 50000}, {47000, 49000}}},
      {"clockwise, by parameters in degrees, across the axis",
       {true, false, true, 0},
       {kNegative, 0.15},
       Band(48500, 51500, 10, 100),
       100,
       -90,
       {{51500, 50500}, {50500, 48500}}},
      {"short of the axis at its start, beyond it at its end",
       {false, false, false, 0},
       {kPositive, 0.0},
       Band(47000, 50000, 20, 110),
       20,
       90,
       {{49000, 50000}, {47000, 49000}}},
      {"off its layers", {false, false, false, 0}, {kPositive, 0.0}, Band(46500, 49500, 10, 100), 0, 0, {}},
      {"mitred at its end",
       {false, true, false, 0},
       {kPositive, 0.0},
       Band(47000, 50000, 10, 95, {}, {{50000 * std::cos(100 * kDegree), 50000 * std::sin(100 * kDegree)}}),
       0,
       0,
       {}},
      {"round",
       {false, false, false, 0, true},
       {kPositive, 0.0},
       Ring(50000),
       0,
       360,
       {{49000, 50000}, {47000, 49000}},
       Ring(47000)},
      {"round, turned",
       {false, false, false, 66.5, true},
       {kPositive, 0.0},
       Ring(50000),
       66.5,
       360,
       {{49000, 50000}, {47000, 49000}},
       Ring(47000)},
      {"round, off its layers", {false, false, false, 0, true}, {kPositive, 0.0}, Ring(49500), 0, 0, {}, Ring(46500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transform placement = Translation(1000, 2000, 500);
    placement.form3d[0][0] = placement.form3d[1][1] = std::cos(c.axis.turn * kDegree);
    placement.form3d[1][0] = std::sin(c.axis.turn * kDegree);
    placement.form3d[0][1] = -placement.form3d[1][0];
    IfcWallStandardCase* wall = c.axis.whole ? OnAxis(Circle(kRadius), c.outline, c.hole, 3000, placement)
                                             : Curved(kRadius, 10, 100, c.axis.clockwise, c.axis.byPoints,
                                                      c.axis.degrees, c.outline, 3000, placement);
    Layers(wall, {{"Brick", 0.1}, {"Block", 0.2}}, c.usage.sense, c.usage.offset);
    vnformrecipelist* recipes = Read(wall, VNTarquen_SUCCESS, c.axis.degrees ? kDegree : 1.0);
    if (c.sweep == 0) {
      ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
      EXPECT_FALSE(hsaVNFormRecipe_isArcRecipe(hsaVNFormRecipeList_getFormRecipe(recipes, 0)));
      continue;
    }
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 2);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      vnformrecipe* layer = hsaVNFormRecipeList_getFormRecipe(recipes, i);
      DPoint3d centre;
      double radius = 0, sweep = 0, start = 0, left = 0, right = 0;
      ASSERT_TRUE(hsaVNFormRecipe_isArcRecipe(layer, &centre, &radius, &sweep, &start));
      EXPECT_NEAR(centre.x, 1000, 1e-6);
      EXPECT_NEAR(centre.y, 2000, 1e-6);
      EXPECT_NEAR(centre.z, 500, 1e-6);
      EXPECT_NEAR(radius, kRadius, 1e-6);
      EXPECT_NEAR(std::remainder(start - c.start * kDegree, 2 * std::numbers::pi), 0, 1e-9);
      EXPECT_NEAR(sweep, c.sweep * kDegree, 1e-9);
      EXPECT_NEAR(Thickness(layer), i == 0 ? 1000 : 2000, 1e-6);
      ASSERT_EQ(hsaVNFormRecipeArc_getLeftAndRightCylinder(layer, &left, &right), 0);
      EXPECT_NEAR(left, c.faces[i][0], 1e-6);
      EXPECT_NEAR(right, c.faces[i][1], 1e-6);
      wchar_t part[64] = {};
      hsaVNFormRecipe_getPartName(layer, part, 64);
      EXPECT_STREQ(part, i == 0 ? L"Brick" : L"Block");
    }
  }
}

// A wall of parts gives its parts' recipes; parts that give none fail it.
TEST_F(WallImport, WallOfParts) {
  auto* whole = IfcWall::Create(Design());
  whole->InitGlobalIdAndOwner();
  auto* relation = IfcRelAggregates::Create(Design());
  relation->InitGlobalIdAndOwner();
  relation->RelatingObject(whole);
  relation->init_RelatedObjects();
  auto* empty = IfcBuildingElementPart::Create(Design());
  relation->RelatedObjects().add(empty);
  vnformrecipelist* none = Read(whole, VNTarquen_FAILURE);
  EXPECT_EQ(none, nullptr);

  auto* part = IfcBuildingElementPart::Create(Design());
  part->Representation(Standard(4000, 100, 3000)->Representation());
  const Transform identity = Transform::Identity();
  EXPECT_EQ(VNTarquenModel::SetObjectPlacement(m_model, part, &identity, nullptr), 0);
  relation->RelatedObjects().add(part);
  vnformrecipelist* recipes = Read(whole);
  EXPECT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
}

// An opening's profile that is a rectangle within 0.001 but not within 1e-7
// becomes the exact rectangle of its size, where it was.
TEST_F(WallImport, OpeningsSnapToRectangles) {
  const Transform at = Translation(1000, 0, 500);
  struct Case {
    const char* name;
    double skew;
    bool snapped;
  };
  const std::vector<Case> cases = {{"IfcOpeningElement", 1e-4, true},
                                   {"IfcOpeningElement", 0.0, false},
                                   {"IfcOpeningElement", 0.1, false},
                                   {"Niche", 1e-4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.skew));
    // A sheet of the rectangle with one corner moved by the skew.
    const DPoint3d corners[4] = {{0, 0, 0}, {900, 0, 0}, {900 + c.skew, 2100, 0}, {0, 2100, 0}};
    vnpolylist* polygons = nullptr;
    ASSERT_EQ(hsaVNPolyList_construct(&polygons, corners, 4), 0);
    Owned<hsaVNBrepList_free> tool;
    ASSERT_EQ(hsaVNBrepList_constructFromPolyList(tool.Out(), &polygons), 0);
    hsaVNPolyList_free(&polygons);
    hsaVNBrepList_transform(tool, &at);
    vnfeature* feature = hsaVNFeature_construct(-100006);
    hsaVNFeature_setName(feature, pw::FromUtf8(c.name).c_str());
    hsaVNFeature_setToolGeom(feature, tool);
    Owned<hsaVNFeatureList_free> features(hsaVNFeatureList_construct());
    hsaVNFeatureList_append(features, feature);
    EXPECT_EQ(FeatureList_snapOpeningRectangles(features, 1e-7), 0);
    Owned<hsaVNBrepList_free> after;
    ASSERT_EQ(hsaVNFeature_getToolGeom(hsaVNFeatureList_getFeature(features, 0), after.Out()), 0);
    double width = 0.0, height = 0.0;
    Transform placed;
    EXPECT_EQ(hsaVNBrep_isRectangle(hsaVNBrepList_getBrep(after, 0), 1e-7, &width, &height, &placed),
              c.snapped || c.skew == 0.0);
    if (c.snapped) {
      EXPECT_NEAR(width * height, 900.0 * 2100.0, 1.0);
      DRange3d range;
      ASSERT_EQ(hsaVNBrepList_getRange(after, &range), 0);
      EXPECT_NEAR(range.low.x, 1000, 1e-3);
      EXPECT_NEAR(range.low.z, 500, 1e-3);
    }
  }
}

// A wall without shape gives no recipe; nor does it display.
TEST_F(WallImport, WithoutShape) {
  auto* wall = IfcWallStandardCase::Create(Design());
  vnformrecipelist* recipes = Read(wall, VNTarquen_FAILURE);
  EXPECT_EQ(recipes, nullptr);
  EXPECT_EQ(wall->Display(0, kScale, nullptr), VNTarquen_FAILURE);
  EXPECT_EQ(wall->GetFormRecipes(nullptr, kScale, 1.0), VNTarquen_FAILURE);
}

}  // namespace
