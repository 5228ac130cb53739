// Sweeps of profiles: the descriptor's kinds and direction, the path a path
// sweep keeps, the solids each kind makes under IFC_ONLY_SIMPLE_SWEPT and the
// view's filter, and curves built from chains of points and arcs.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>
#include <zephrin/PolyArc.h>
#include <zephrin/ScriptParser.h>

#include "engine/ConfigSwitch.h"
#include "engine/PolyArcCurveBuilder.h"
#include "engine/ViewDefinitionOptions.h"
#include "engine/SweepDescriptor.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCompositeCurve.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRevolvedAreaSolid.h"
#include "ifc2x3/IfcSurface.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "testing/FormDesign.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"
#include "ifccheck_gtest.h"

using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::ModelFixture;

namespace {

// Every test in this fixture runs against the model opened as "sweeps". SetUp returns before
// opening it when the base fixture reports the test as skipped.
class Sweeps : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    OpenAsCurrent("sweeps");
  }
};

// Components are compared with an absolute tolerance of 1e-12. Expected directions must therefore
// be exact unit vectors, as the revolution case gives with sqrt(3)/2.
void ExpectDirection(const DVec3d& got, const DVec3d& expected) {
  EXPECT_NEAR(got.x, expected.x, 1e-12);
  EXPECT_NEAR(got.y, expected.y, 1e-12);
  EXPECT_NEAR(got.z, expected.z, 1e-12);
}

TEST_F(Sweeps, KindDirectionAndDepth) {
  const DVec3d up{0, 0, 1};
  // Each case starts from a linear sweep of depth 7 along +z, and init then overrides it. With a
  // null recipe, InitFromRecipe is expected to give kind none and a +z direction, whatever depth
  // is passed. Depth is asserted only for linear cases.
  const struct {
    const char* name;
    void (*init)(SweepDescriptor&);
    int kind;
    DVec3d direction;  // GetDirection
    double depth;
  } cases[] = {
      {"negative depth runs the other way",
       [](SweepDescriptor& s) {
         // Depth -3 along +z is expected to come back as depth 3 along (0, 0, -1), so the sign
         // moves from the depth into the direction.
         const DVec3d z{0, 0, 1};
         s.InitLinear(&z, -3);
       },
       SweepDescriptor::kLinear,
       {0, 0, -1},
       3},
      {"zeroed", [](SweepDescriptor& s) { s.InitFromRecipe(nullptr, 5.0); }, SweepDescriptor::kNone, {0, 0, 1}, 0},
      {"revolution: the tangent at its start",
       [](SweepDescriptor& s) {
         // The axis is left as it is. At a start angle of pi/3, the expected direction (-sin, cos,
         // 0) is (-0.5, sqrt(3)/2, 0), the tangent of a circle about z at that angle.
         s.kind = SweepDescriptor::kRevolution;
         s.startAngle = std::numbers::pi / 3;
       },
       SweepDescriptor::kRevolution,
       {-0.5, std::sqrt(3.0) / 2, 0},
       0},
      {"path: up",
       [](SweepDescriptor& s) {
         // Setting the direction to +x does not change GetDirection for a path sweep; the expected
         // direction stays (0, 0, 1).
         s.kind = SweepDescriptor::kPath;
         s.direction = DVec3d{1, 0, 0};
       },
       SweepDescriptor::kPath,
       {0, 0, 1},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SweepDescriptor sweep;
    sweep.InitLinear(&up, 7.0);
    c.init(sweep);
    EXPECT_EQ(sweep.kind, c.kind);
    ExpectDirection(sweep.GetDirection(), c.direction);
    if (c.kind == SweepDescriptor::kLinear) {
      EXPECT_DOUBLE_EQ(sweep.depth, c.depth);
    }
  }
}

// A path sweep keeps the host's path, for as long as any copy of it lives.
TEST_F(Sweeps, APathSweepKeepsItsPath) {
  // The first recipe is a path sweep of a 200 by 200 square in the y-z plane. Its path runs 4000
  // along x and then 3000 along y. The second recipe is a plain wall, used later to reinitialise
  // the copy.
  LoadForms({R"({"kind": "path", "base": {"profile": [[0, -100, 0], [0, 100, 0], [0, 100, 200], [0, -100, 200]],
    "path": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0]]}})",
             tarquen::testing::WallRecipe(0, 5000, 200, 3000)});
  FormElement path(1), wall(2);
  SweepDescriptor copy;
  {
    // The original sweep dies at the end of this block. Checking the copy afterwards shows that
    // the path outlives the descriptor it was taken from.
    SweepDescriptor sweep;
    sweep.InitFromRecipe(hsaVNFormRecipeList_getFormRecipe(path.recipes, 0), 0.0);
    ASSERT_EQ(sweep.kind, SweepDescriptor::kPath);
    ASSERT_TRUE(sweep.path);
    copy = sweep;
  }
  ASSERT_TRUE(copy.path);
  EXPECT_EQ(hsaVNBrepList_getCount(copy.path.get()), 1);
  DRange3d range;
  // A return of 0 means the range was filled. Its high corner (4000, 3000) is the path's far
  // vertex.
  ASSERT_EQ(hsaVNBrepList_getRange(copy.path.get(), &range), 0);
  EXPECT_NEAR(range.high.x, 4000.0, 1e-9);
  EXPECT_NEAR(range.high.y, 3000.0, 1e-9);
  // Any other sweep keeps none.
  copy.InitFromRecipe(hsaVNFormRecipeList_getFormRecipe(wall.recipes, 0), 0.0);
  EXPECT_EQ(copy.kind, SweepDescriptor::kLinear);
  EXPECT_FALSE(copy.path);
}

// Half an ellipse about the origin in the x-y plane, from (1000, 0) to
// (-1000, 0) through (0, r2): a path sweep's path (an ellipse is no revolution).
vnbreplist* HalfEllipse(double r2) {
  // The radii are 1000 along x and r2 along y, and the angles run from 0 to pi, giving the upper
  // half ellipse. Both callers hand the returned list to KeepPath.
  vnbreplist* wire = nullptr;
  const Transform frame = Transform::Identity();
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&wire, &frame, 1000.0, r2, 0.0, std::numbers::pi), 0);
  return wire;
}

// The solid each kind makes: only extrusions with IFC_ONLY_SIMPLE_SWEPT, no
// path sweep where the view leaves that class out.
TEST_F(Sweeps, SolidsOfEachKind) {
  // A profile square to the path at its start: in the x-z plane through (1000, 0, 0).
  hsa::Owned<hsaVNBrepList_free> profile;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), 200.0, 300.0), 0);
  Transform upright = Transform::Identity();
  // The frame maps the profile's x to x, its y to z and its normal to -y, with its origin at
  // (1000, 0, 0). That normal lies along the half ellipse's tangent at its start, whose derivative
  // there is (0, r2). The linear sweep below runs along -y as well.
  upright.InitFromOriginAndVectors(DPoint3d{1000, 0, 0}, DVec3d{1, 0, 0}, DVec3d{0, 0, 1}, DVec3d{0, -1, 0});
  hsaVNBrepList_transform(profile, &upright);

  SweepDescriptor linear, revolution, path;
  const DVec3d along{0, -1, 0};
  linear.InitLinear(&along, 500.0);
  revolution.kind = SweepDescriptor::kRevolution;
  // The axis frame sits at the origin with the identity vectors. An end angle of pi/2 makes a
  // quarter turn from the default start angle.
  revolution.axis.InitFromOriginAndVectors(DPoint3d{0, 0, 0}, DVec3d{1, 0, 0}, DVec3d{0, 1, 0}, DVec3d{0, 0, 1});
  revolution.endAngle = std::numbers::pi / 2;
  path.kind = SweepDescriptor::kPath;
  path.KeepPath(HalfEllipse(800.0));
  ASSERT_TRUE(path.path);
  // Under "1", only the linear sweep yields a solid. When the view excludes
  // IfcSurfaceCurveSweptAreaSolid, the path sweep yields none while the revolution still does.
  struct Case {
    const char* onlySimple;  // IFC_ONLY_SIMPLE_SWEPT
    bool viewExcludesPathSweeps;
    SweepDescriptor* sweep;
    RoseDomain* made;  // null: none
  } cases[] = {
      {"0", false, &linear, ifc2x3::IfcExtrudedAreaSolid::Domain()},
      {"0", false, &revolution, ifc2x3::IfcRevolvedAreaSolid::Domain()},
      {"0", false, &path, ifc2x3::IfcSurfaceCurveSweptAreaSolid::Domain()},
      {"1", false, &linear, ifc2x3::IfcExtrudedAreaSolid::Domain()},
      {"1", false, &revolution, nullptr},
      {"1", false, &path, nullptr},
      {"0", true, &revolution, ifc2x3::IfcRevolvedAreaSolid::Domain()},
      {"0", true, &path, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.sweep->kind << " IFC_ONLY_SIMPLE_SWEPT " << c.onlySimple
                                    << (c.viewExcludesPathSweeps ? ", path sweeps left out by the view" : ""));
    // The switch is redefined for every case, and ConfigSwitch is cleared afterwards so that a
    // value from an earlier case does not carry over.
    hsa::Session::Get().DefineCfg(L"IFC_ONLY_SIMPLE_SWEPT", pw::FromUtf8(c.onlySimple));
    ConfigSwitch::ForgetAll();
    std::unique_ptr<ViewDefinitionOptions> view;
    if (c.viewExcludesPathSweeps) {
      view = std::make_unique<ViewDefinitionOptions>(m_model);
      view->Load();
      Corvane::IFC::CScriptParser parser;
      parser.SetString(L"EXCLUDE_DOMAIN IfcSurfaceCurveSweptAreaSolid;", L"view", 1, 1);
      view->ParseScript(parser);
      // This assertion confirms that the script took effect before any solid is made for the case.
      ASSERT_FALSE(view->IsEntityTypeAllowed(ifc2x3::IfcSurfaceCurveSweptAreaSolid::Domain()));
    }
    ifc2x3::IfcSweptAreaSolid* solid = c.sweep->CreateSweptSolid(profile);
    if (!c.made) {
      EXPECT_EQ(solid, nullptr);
      continue;
    }
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->RoseObject::Domain(), c.made);
  }
}

// The chain of a path as one curve: polylines between arcs, each arc a
// trimmed circle, the length of the pieces summed.
TEST_F(Sweeps, CurvesOfPointChains) {
  // h is r times sqrt(2)/2, so (h, h, 0) lies on the circle of radius r at 45 degrees.
  const double r = 1000.0, h = 1000.0 * std::numbers::sqrt2 / 2;
  struct Case {
    const char* name;
    std::vector<DPoint3d> points;
    // Each entry in arcs is the index of an arc's first point; the arc runs through that point and
    // the next two. Neighbouring pieces repeat their joining point. For "arc at 2", points 2 to 4
    // make a semicircle of length pi*r, and the polylines 0-1 and 5-6 add 1000 each. The collinear
    // case (-r, 0), (0, 0), (r, 0) makes no arc, so one polyline runs from -2000 to 2000.
    std::vector<uint64_t> arcs;
    std::vector<const char*> pieces;  // entity types, one: the curve itself
    double length;
  } cases[] = {
      {"no arcs: a plain polyline", {{0, 0, 0}, {3000, 0, 0}, {3000, 4000, 0}}, {}, {"IfcPolyline"}, 7000},
      {"a single point is no curve", {{0, 0, 0}}, {}, {}, 0},
      {"P0..P6 with an arc at 2",
       {{-2000, 0, 0}, {-r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {r, 0, 0}, {r, 0, 0}, {2000, 0, 0}},
       {2},
       {"IfcPolyline", "IfcTrimmedCurve", "IfcPolyline"},
       2000 + std::numbers::pi * r},
      {"two quarter arcs of radius 1000: their true length",
       {{r, 0, 0}, {h, h, 0}, {0, r, 0}, {0, r, 0}, {-h, h, 0}, {-r, 0, 0}},
       {0, 3},
       {"IfcTrimmedCurve", "IfcTrimmedCurve"},
       std::numbers::pi * r},
      {"an arc that cannot be made stays in the polyline after it",
       {{-2000, 0, 0}, {-r, 0, 0}, {-r, 0, 0}, {0, 0, 0}, {r, 0, 0}, {r, 0, 0}, {2000, 0, 0}},
       {2},
       {"IfcPolyline"},
       4000},
      {"an arc at 1 leaves no polyline of one point",
       {{r, 0, 0}, {r, 0, 0}, {h, h, 0}, {0, r, 0}, {0, r, 0}, {0, 3000, 0}},
       {1},
       {"IfcTrimmedCurve", "IfcPolyline"},
       std::numbers::pi * r / 2 + 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Corvane::IFC::CPolyArc chain;
    chain.m_points = c.points;
    chain.m_markers = c.arcs;
    // The argument sets how many coordinates each written point has; here it is 3, as the loop
    // below checks.
    PolyArcCurveBuilder builder(3);
    ifc2x3::IfcCurve* curve = builder.BuildCompositeCurve(chain);
    EXPECT_NEAR(builder.length, c.length, 1e-9);
    if (c.pieces.empty()) {
      EXPECT_EQ(curve, nullptr);
      continue;
    }
    ASSERT_NE(curve, nullptr);
    std::vector<ifc2x3::IfcCurve*> pieces = {curve};
    // A composite curve is split into its segments' parent curves. Otherwise the curve itself is
    // the only piece. Every segment but the last is expected to be CONTSAMEGRADIENT, and the last
    // one DISCONTINUOUS.
    if (auto* composite = rose_cast<ifc2x3::IfcCompositeCurve>(curve)) {
      ASSERT_GT(c.pieces.size(), 1u);
      pieces.clear();
      const auto segments = composite->Segments();
      ASSERT_EQ(segments.size(), c.pieces.size());
      for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i]->SameSense(), ROSE_TRUE);
        EXPECT_EQ(segments[i]->Transition(), i + 1 < segments.size() ? ifc2x3::IfcTransitionCode_CONTSAMEGRADIENT
                                                                     : ifc2x3::IfcTransitionCode_DISCONTINUOUS);
        pieces.push_back(segments[i]->ParentCurve());
      }
      EXPECT_EQ(composite->SelfIntersect(), ROSE_UNKNOWN);
    }
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_STREQ(pieces[i]->RoseObject::Domain()->Name(), c.pieces[i]) << "piece " << i;
      if (auto* polyline = rose_cast<ifc2x3::IfcPolyline>(pieces[i])) {
        EXPECT_GE(polyline->Points().size(), 2u) << "piece " << i;
        for (size_t k = 0; k < polyline->Points().size(); ++k)
          EXPECT_EQ(polyline->Points()[k]->Coordinates().size(), 3u);
      }
    }
  }
}

// A polyline needs two points: none from a single one.
TEST_F(Sweeps, PolylinePieces) {
  Corvane::IFC::CPolyArc chain;
  chain.m_points = {{0, 0, 0}, {10000, 0, 0}, {10000, 20000, 0}};
  PolyArcCurveBuilder flat(2);
  // The end index is exclusive. Range 0 to 1 holds one point and 2 to 2 holds none, so neither
  // makes a polyline and neither adds to the length.
  EXPECT_EQ(flat.MakePolyline(chain, 0, 1), nullptr);
  EXPECT_EQ(flat.MakePolyline(chain, 2, 2), nullptr);
  EXPECT_EQ(flat.length, 0.0);
  // Range 1 to 3 takes points 1 and 2, and their distance of 20000 host units is added to the
  // length. The written coordinate is scaled, so host y 20000 becomes 2.0.
  auto* polyline = rose_cast<ifc2x3::IfcPolyline>(flat.MakePolyline(chain, 1, 3));
  ASSERT_NE(polyline, nullptr);
  ASSERT_EQ(polyline->Points().size(), 2u);
  const auto last = polyline->Points()[1]->Coordinates();
  ASSERT_EQ(last.size(), 2u);
  EXPECT_DOUBLE_EQ(last[1], 2.0) << "metres";
  EXPECT_DOUBLE_EQ(flat.length, 20000.0) << "host units";
  // An arc starting at 1 needs points 1, 2 and 3, but the chain ends at point 2.
  EXPECT_EQ(flat.MakeArc(chain, 1), nullptr) << "the arc would run past the end";
}

// A profile swept along half an ellipse that is all but a circle: the
// directrix is arcs of the path, its end parameter the path's length in
// metres, and the file is valid.
TEST_F(Sweeps, APathSweepIsWrittenWithItsLength) {
  SweepDescriptor path;
  path.kind = SweepDescriptor::kPath;
  // With radii 1000 and 1000.001, the half ellipse's length is about pi*1000.0005 host units. The
  // end parameter pi*0.10000005 is that length under the scale PolylinePieces shows.
  path.KeepPath(HalfEllipse(1000.001));
  ASSERT_TRUE(path.path);
  hsa::Owned<hsaVNBrepList_free> profile;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), 200.0, 300.0), 0);
  auto* shape = ifc2x3::IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  ShowOnProduct(shape);
  // A return of 0 means the body was set. The solid is then found as the last
  // IfcSurfaceCurveSweptAreaSolid in the design.
  ASSERT_EQ(shape->SetBodyFromSweep(profile, &path, nullptr, hsaModelRef_getActive()), 0);
  auto* solid = tarquen::testing::Last<ifc2x3::IfcSurfaceCurveSweptAreaSolid>(Design());
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->StartParam(), 0.0);
  EXPECT_NEAR(solid->EndParam(), std::numbers::pi * 0.10000005, 1e-6);
  ASSERT_NE(solid->ReferenceSurface(), nullptr);
  // The model is saved, and the file sweeps.ifc in the scratch folder is then checked against the
  // IFC2X3 schema.
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  hsa::testing::ExpectValidIfcFile((m_scratch->Path() / "sweeps.ifc").string(), "IFC2X3", false);
}

}  // namespace
