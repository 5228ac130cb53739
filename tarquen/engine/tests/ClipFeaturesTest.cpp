// The clips of form recipes: which features, planes and roof polygons become
// clips, in which order, the height clip of lower recipes, and the walk over
// a clip list.
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include "engine/ClipFeatures.h"
#include "engine/SweepDescriptor.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcPlane.h"
#include "ifc2x3/IfcPolygonalBoundedHalfSpace.h"
#include "testing/FormDesign.h"
#include "testing/ModelFixture.h"

using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::ModelFixture;
using tarquen::testing::WallRecipe;
using Clip = ExportClipFeatures::Clip;

namespace {

// Seventeen significant digits let a double survive the JSON text. For example, 3000 - 1e-8 prints
// as 2999.99999999, where the default six digits would print 3000 and erase the difference
// OfARecipeList tests.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A square block 4000 x 4000 swept up by its height, with the keys given.
std::string Extrusion(double height, const std::string& extra) {
  // The extra keys are appended after the height inside the same object, so they must start with a
  // comma, as the clip-plane and roof strings do.
  return std::string(R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [4000, 0, 0], [4000, 4000, 0],
    [0, 4000, 0]]}, "height": )")
      .append(Number(height))
      .append(extra)
      .append("}");
}

// A feature list of one feature.
std::string List(const std::string& feature) { return std::string("[").append(feature).append("]"); }

// Origin and normal go in as JSON array text, such as "[0, 0, 3000]".
std::string Plane(const char* origin, const char* normal) {
  return std::string(R"({"origin": )").append(origin).append(R"(, "normal": )").append(normal).append("}");
}

// A form-top feature on a face, its tool a horizontal square at z.
std::string FormTop(int typeId, int faceId, double z) {
  // Only the type id, face id and z vary; the tool spans x 0 to 5000 and y -100 to 100.
  const std::string h = Number(z);
  return std::string(R"({"typeId": )") + std::to_string(typeId) + R"(, "mode": 2, "sweep": 2, "faceId": )" +
         std::to_string(faceId) + R"(, "direction": [0, 0, 500], "tool": {"profile": [[0, -100, )" + h +
         "], [5000, -100, " + h + "], [5000, 100, " + h + "], [0, 100, " + h + "]]}}";
}

// Polygon i spans x from 1000*i to 1000*i+1000 and rises from z 3000 at y -100 to z 3200 at y 100;
// i = 2 gives x 2000 to 3000. The leading comma lets the result be appended as extra recipe keys.
std::string Roof(int count) {
  std::string polygons;
  for (int i = 0; i < count; ++i) {
    const std::string x0 = std::to_string(i * 1000), x1 = std::to_string(i * 1000 + 1000);
    if (i) polygons += ", ";
    polygons.append("[[").append(x0).append(", -100, 3000], [").append(x1).append(", -100, 3000], [");
    polygons.append(x1).append(", 100, 3200], [").append(x0).append(", 100, 3200]]");
  }
  return std::string(R"(, "roofPolygons": [)").append(polygons).append("]");
}

class ClipFeatures : public ModelFixture {
 protected:
  // Loads the recipes as forms and opens them as the current model; form k, counted from 1, is
  // then the k-th recipe given.
  void Load(const std::vector<std::string>& forms) {
    LoadForms(forms);
    OpenAsCurrent("clips");
  }
  static std::vector<Clip::Kind> Kinds(const ClipList& clips) {
    std::vector<Clip::Kind> kinds;
    for (size_t i = 0; i < clips.size(); ++i) kinds.push_back(clips[i].kind);
    return kinds;
  }
  // Downcasts without a check, so the index must hold a roof.
  static const ExportClipFeatures::VNClipRoof& Roof(const ClipList& clips, size_t i) {
    return static_cast<const ExportClipFeatures::VNClipRoof&>(clips[i]);
  }
  static const ExportClipFeatures::VNClipPlane& PlaneClip(const ClipList& clips, size_t i) {
    return static_cast<const ExportClipFeatures::VNClipPlane&>(clips[i]);
  }
};

// The clips of one recipe, in the order the body applies them.
TEST_F(ClipFeatures, OfOneRecipe) {
  // The tilted plane's normal has a z part and the vertical one's has none; only the tilted one
  // adds a clip.
  const std::string tilted = Plane("[0, 0, 3000]", "[0, 0.5, -1]");
  const std::string vertical = Plane("[0, 0, 0]", "[1, 0, 0]");
  const std::string clipPlane = std::string(R"(, "clipPlanes": [)") + R"({"origin": [0, 0, 2500], "normal": [0, 0, -1],
    "kind": 16}])";
  const std::string formTop = List(FormTop(-100013, 4, 2800));
  // Clips come out features first, then planes, then roofs. A wall recipe's Q plane adds no clip
  // while an extrusion's does, and a null or vertical P plane adds none.
  struct Case {
    const char* name;
    std::string recipe;
    std::vector<Clip::Kind> kinds;
  } cases[] = {
      {"clip plane, then the tilted Q plane; a vertical P plane adds nothing",
       Extrusion(3000, clipPlane + R"(, "qPlane": )" + tilted + R"(, "pPlane": )" + vertical),
       {Clip::kPlane, Clip::kPlane}},
      {"a null P plane adds nothing either",
       Extrusion(3000, std::string(R"(, "qPlane": )").append(tilted).append(R"(, "pPlane": null)")),
       {Clip::kPlane}},
      {"end planes count only for extrusions",
       WallRecipe(0, 5000, 200, 3000, "[]", clipPlane + R"(, "qPlane": )" + Plane("[5000, 0, 0]", "[-1, 0, 0.2]")),
       {Clip::kPlane}},
      {"three roof polygons: three roofs",
       WallRecipe(0, 5000, 200, 3000, "[]", ::Roof(3)),
       {Clip::kRoof, Clip::kRoof, Clip::kRoof}},
      {"one roof polygon: one roof", WallRecipe(0, 5000, 200, 3000, "[]", ::Roof(1)), {Clip::kRoof}},
      {"a form top on a face: its tool as roof", WallRecipe(0, 5000, 200, 3000, formTop), {Clip::kRoof}},
      {"a form top without face is a clip feature but adds no clip",
       WallRecipe(0, 5000, 200, 3000, List(FormTop(-100012, 0, 2800))),
       {}},
      {"feature clips first, roofs last",
       WallRecipe(0, 5000, 200, 3000, List(FormTop(-100015, 0, 2800)), clipPlane + ::Roof(1)),
       {Clip::kFeature, Clip::kPlane, Clip::kRoof}},
      {"no clips", WallRecipe(0, 5000, 200, 3000), {}},
  };
  std::vector<std::string> designs;
  for (const Case& c : cases) designs.push_back(c.recipe);
  // All recipes load into one design, so case i is form i + 1.
  Load(designs);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    FormElement form(static_cast<uint32_t>(i + 1));
    ASSERT_TRUE(form.recipes);
    ClipList clips;
    // A recipe yields 0 on success; a null one yields VNTarquen_FAILURE below.
    ASSERT_EQ(ExportClipFeatures::CollectFromRecipe(clips, hsaVNFormRecipeList_getFormRecipe(form.recipes, 0)), 0);
    EXPECT_EQ(Kinds(clips), c.kinds);
  }
  ClipList none;
  EXPECT_EQ(ExportClipFeatures::CollectFromRecipe(none, nullptr), VNTarquen_FAILURE);
}

// The planes keep their order and their data; each roof owns its polygons.
TEST_F(ClipFeatures, PlanesAndRoofsKeepTheirData) {
  // One extrusion with a clip plane at z 2500 and the tilted Q plane, then two walls with three
  // and one roof polygons.
  Load({Extrusion(3000, std::string(R"(, "clipPlanes": [{"origin": [0, 0, 2500], "normal": [0, 0, -1], "kind": 32}],
        "qPlane": )") + Plane("[0, 0, 3000]", "[0, 0.5, -1]")),
        WallRecipe(0, 5000, 200, 3000, "[]", ::Roof(3)), WallRecipe(0, 5000, 200, 3000, "[]", ::Roof(1))});
  FormElement planes(1), three(2), one(3);
  ClipList clips;
  ASSERT_EQ(ExportClipFeatures::CollectFromRecipe(clips, hsaVNFormRecipeList_getFormRecipe(planes.recipes, 0)), 0);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_DOUBLE_EQ(PlaneClip(clips, 0).plane.origin.z, 2500.0);
  const DVec3d normal = PlaneClip(clips, 1).plane.normal;
  // The Q plane's normal (0, 0.5, -1) gives y / z = -0.5 whatever its length after collecting.
  EXPECT_NEAR(normal.y / normal.z, -0.5, 1e-12) << "the Q plane";

  ClipList roofs;
  ASSERT_EQ(ExportClipFeatures::CollectFromRecipe(roofs, hsaVNFormRecipeList_getFormRecipe(three.recipes, 0)), 0);
  ASSERT_EQ(roofs.size(), 3u);
  for (size_t i = 0; i < roofs.size(); ++i) {
    EXPECT_EQ(hsaVNPolyList_getCount(Roof(roofs, i).polygons), 1);
    EXPECT_TRUE(Roof(roofs, i).alongSweep);
    DPoint3d first{};
    ASSERT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(Roof(roofs, i).polygons, 0), &first, 1) >= 1, true);
    // Polygon i of Roof begins at x 1000 * i, so the first points show that the roofs keep the
    // given order.
    EXPECT_DOUBLE_EQ(first.x, 1000.0 * static_cast<double>(i)) << "polygon " << i;
  }
  ClipList single;
  ASSERT_EQ(ExportClipFeatures::CollectFromRecipe(single, hsaVNFormRecipeList_getFormRecipe(one.recipes, 0)), 0);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(hsaVNPolyList_getCount(Roof(single, 0).polygons), 1);

  // Roof polygons handed in directly: taken over, against the sweep.
  vnpolylist* given = nullptr;
  const DPoint3d square[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
  ASSERT_EQ(hsaVNPolyList_construct(&given, square, 4), 0);
  vnpolylist* taken = given;
  // AddRoofPolygons takes the list over and nulls the caller's pointer; the new roof holds that
  // very list and is not along the sweep.
  ExportClipFeatures::AddRoofPolygons(single, &given);
  EXPECT_EQ(given, nullptr);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(Roof(single, 1).polygons, taken);
  EXPECT_FALSE(Roof(single, 1).alongSweep);
  ExportClipFeatures::Clear(single);
  EXPECT_TRUE(single.empty());
}

// Which features are clips: form tops while IFC_EXP_FORMTOP allows them, clip
// elements and the clip feature type.
TEST_F(ClipFeatures, ClipFeatureTest) {
  // With IFC_EXP_FORMTOP undefined, both -100013 and -100012 count as form tops and clips,
  // whatever the face. Under "0", -100013 is neither, while the other listed types stay clips
  // without being form tops. Under "1", -100005 is neither.
  const struct {
    const char* formTop;  // IFC_EXP_FORMTOP, null: undefined
    std::string feature;
    bool isFormTop, isClip;
  } cases[] = {
      {nullptr, FormTop(-100013, 0, 2800), true, true}, {nullptr, FormTop(-100012, 4, 2800), true, true},
      {"0", FormTop(-100013, 0, 2800), false, false},   {"0", FormTop(-100015, 0, 2800), false, true},
      {"0", FormTop(-400001, 0, 2800), false, true},    {"1", FormTop(-100005, 0, 2800), false, false},
      {"0", FormTop(-400002, 0, 2800), false, true},    {"0", FormTop(-100001, 0, 2800), false, true},
      {"0", FormTop(-100002, 0, 2800), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.feature << " IFC_EXP_FORMTOP " << (c.formTop ? c.formTop : "undefined"));
    // The session is reset for each case so a variable defined for one case is gone in the next,
    // and the design is loaded again after it.
    hsa::Session::Get().Reset();
    if (c.formTop) hsa::Session::Get().DefineCfg(L"IFC_EXP_FORMTOP", pw::FromUtf8(c.formTop));
    LoadForms({WallRecipe(0, 5000, 200, 3000, List(c.feature))});
    FormElement form(1);
    // Owned frees the feature list with hsaVNFeatureList_free when it goes out of scope.
    hsa::Owned<hsaVNFeatureList_free> features;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(form.recipes, 0), features.Out()), 0);
    vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
    EXPECT_EQ(ExportClipFeatures::IsFormTopFeature(feature), c.isFormTop);
    EXPECT_EQ(ExportClipFeatures::IsClipFeature(feature), c.isClip);
  }
  EXPECT_FALSE(ExportClipFeatures::IsClipFeature(nullptr));
}

// A lower recipe of a list is clipped by its own top: lower by 1e-8 is level,
// lower by 1e-6 is not. Planes come from the first recipe only.
TEST_F(ClipFeatures, OfARecipeList) {
  const std::string clipPlane = R"(, "clipPlanes": [{"origin": [0, 0, 2500], "normal": [0, 0, -1], "kind": 16}])";
  // The list is given the height 3000 and the second recipe's own top decides. 1e-8 below counts
  // as level and adds nothing; 1e-6 below adds one roof per top polygon of the wall, two here.
  const struct {
    const char* name;
    double secondHeight;
    size_t heightClips;
  } cases[] = {{"level", 3000, 0}, {"lower by 1e-8", 3000 - 1e-8, 0}, {"lower by 1e-6", 3000 - 1e-6, 2}};
  std::vector<std::string> designs;
  // Both recipes carry a clip plane but only the first one's is collected; the second recipe's
  // roof polygon is collected, which is why the kinds always begin plane, roof.
  for (const auto& c : cases)
    designs.push_back(WallRecipe(0, 5000, 200, 3000, "[]", clipPlane) + ", " +
                      WallRecipe(0, 5000, 200, c.secondHeight, "[]", clipPlane + ::Roof(1)));
  Load(designs);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    FormElement form(static_cast<uint32_t>(i + 1));
    ClipList clips;
    ASSERT_EQ(ExportClipFeatures::CollectFromRecipeList(clips, form.recipes, 3000), 0);
    std::vector<Clip::Kind> kinds = {Clip::kPlane, Clip::kRoof};
    kinds.insert(kinds.end(), cases[i].heightClips, Clip::kRoof);
    ASSERT_EQ(Kinds(clips), kinds);
    // The top polygons lie at the second recipe's height, bounding along the sweep.
    for (size_t k = 2; k < clips.size(); ++k) {
      EXPECT_TRUE(Roof(clips, k).alongSweep);
      DPoint3d points[8];
      const int count = hsaVNPoly_getPoints(hsaVNPolyList_getPoly(Roof(clips, k).polygons, 0), points, 8);
      ASSERT_GE(count, 3);
      for (int p = 0; p < count; ++p) EXPECT_NEAR(points[p].z, cases[i].secondHeight, 1e-6);
    }
  }
  ClipList clips;
  EXPECT_EQ(ExportClipFeatures::CollectFromRecipeList(clips, nullptr, 3000), VNTarquen_FAILURE);
}

TEST_F(ClipFeatures, TopPolygonsAndHeightClip) {
  Load({WallRecipe(0, 5000, 200, 2000)});
  FormElement form(1);
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(form.recipes, 0);
  hsa::Owned<hsaVNPolyList_free> top(ExportClipFeatures::GetTopPolygons(recipe));
  ASSERT_TRUE(top);
  double area = 0.0;
  // The top comes as triangles at z 2000, and their areas sum to the whole footprint: 5000 x 200 =
  // 1,000,000.
  for (int i = 0; i < hsaVNPolyList_getCount(top); ++i) {
    DPoint3d p[3];
    ASSERT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(top, i), p, 3), 3);
    EXPECT_NEAR(p[0].z, 2000.0, 1e-9);
    area += 0.5 * std::fabs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y));
  }
  EXPECT_NEAR(area, 5000.0 * 200.0, 1e-6) << "the footprint, whole";
  EXPECT_EQ(ExportClipFeatures::GetTopPolygons(nullptr), nullptr);

  ClipList clips;
  // A height equal to the recipe's top adds nothing but still succeeds; 2500 adds one clip per top
  // polygon; a null recipe fails.
  EXPECT_TRUE(ExportClipFeatures::AddHeightClip(clips, recipe, 2000.0));
  EXPECT_TRUE(clips.empty());
  EXPECT_TRUE(ExportClipFeatures::AddHeightClip(clips, recipe, 2500.0));
  EXPECT_EQ(clips.size(), static_cast<size_t>(hsaVNPolyList_getCount(top)));
  EXPECT_FALSE(ExportClipFeatures::AddHeightClip(clips, nullptr, 2500.0));
}

// The walk over a clip list: the first clip, then each in turn; none at once
// for an empty list.
TEST_F(ClipFeatures, Iterator) {
  // On an empty list the iterator starts with no current clip, and Next fails at once.
  ClipList empty;
  ClipFeatureIterator none(empty);
  EXPECT_EQ(none.Current(), nullptr);
  EXPECT_FALSE(none.Next());
  EXPECT_EQ(none.Current(), nullptr);

  ClipList clips;
  const vnplane plane{{0, 0, 0}, {0, 0, 1}};
  clips.Add<ExportClipFeatures::VNClipPlane>(&plane);
  vnpolylist* polygons = nullptr;
  const DPoint3d square[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}};
  ASSERT_EQ(hsaVNPolyList_construct(&polygons, square, 3), 0);
  // The plane was added first and the roof second, so the walk must meet them in that order.
  ExportClipFeatures::AddRoofClips(clips, &polygons, true);
  ClipFeatureIterator walk(clips);
  ASSERT_NE(walk.Current(), nullptr);
  EXPECT_EQ(walk.Current()->kind, Clip::kPlane);
  EXPECT_TRUE(walk.Next());
  ASSERT_NE(walk.Current(), nullptr);
  EXPECT_EQ(walk.Current()->kind, Clip::kRoof);
  // Past the last clip, Next returns false and Current stays null on further calls.
  EXPECT_FALSE(walk.Next());
  EXPECT_EQ(walk.Current(), nullptr);
  EXPECT_FALSE(walk.Next());
}

// Each clip makes its own half-space: a plane an unbounded one that agrees
// with its normal, roofs and clip features bounded ones whose frame points
// along the sweep (against it for roofs that ask so, the feature's own way
// for features); one that cannot be made leaves the operand empty.
TEST_F(ClipFeatures, EachClipMakesItsHalfSpace) {
  const std::string clipPlane = R"(, "clipPlanes": [{"origin": [0, 0, 2500], "normal": [0, 0, -1], "kind": 16}])";
  Load({WallRecipe(0, 5000, 200, 3000, List(FormTop(-100015, 0, 2800)), clipPlane + ::Roof(1))});
  FormElement form(1);
  ClipList clips;
  ASSERT_EQ(ExportClipFeatures::CollectFromRecipe(clips, hsaVNFormRecipeList_getFormRecipe(form.recipes, 0)), 0);
  ASSERT_EQ(Kinds(clips), (std::vector<Clip::Kind>{Clip::kFeature, Clip::kPlane, Clip::kRoof}));
  // Clip 3 becomes a roof against the sweep through AddRoofPolygons, and clip 4 a roof with no
  // polygons.
  vnpolylist* against = nullptr;
  const DPoint3d square[] = {{0, -100, 3000}, {5000, -100, 3000}, {5000, 100, 3000}, {0, 100, 3000}};
  ASSERT_EQ(hsaVNPolyList_construct(&against, square, 4), 0);
  ExportClipFeatures::AddRoofPolygons(clips, &against);
  clips.Add<ExportClipFeatures::VNClipRoof>(nullptr, true);

  SweepDescriptor up, revolution;
  const DVec3d z{0, 0, 1};
  up.InitLinear(&z, 3000);
  // Only the kind and the start angle are set on the revolution; with a start angle of pi/2, the
  // roof frame's z axis comes out as (0, 1, 0).
  revolution.kind = SweepDescriptor::kRevolution;
  revolution.startAngle = std::numbers::pi / 2;
  const struct {
    const char* name;
    size_t clip;
    const SweepDescriptor* sweep;
    bool bounded;
    uint8_t agreement;
    DVec3d axis;  // z axis of a bounded one's position
  } cases[] = {
      {"clip feature", 0, &up, true, ROSE_FALSE, {0, 0, 1}},
      {"plane", 1, &up, false, ROSE_TRUE, {}},
      {"roof along the sweep", 2, &up, true, ROSE_FALSE, {0, 0, 1}},
      {"roof against the sweep", 3, &up, true, ROSE_FALSE, {0, 0, -1}},
      {"roof along a revolution: its start tangent", 2, &revolution, true, ROSE_FALSE, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each operand depends on the sweep passed in, so the same roof, clip 2, gets a different
    // frame under the linear and the revolution sweep.
    const ifc2x3::IfcBooleanOperand operand = clips[c.clip].CreateHalfSpace(*c.sweep);
    ASSERT_TRUE(operand);
    auto* halfSpace = operand._IfcHalfSpaceSolid();
    ASSERT_NE(halfSpace, nullptr);
    // The bounded half-spaces here carry agreement false, and the plane's carries agreement true.
    EXPECT_EQ(halfSpace->AgreementFlag(), c.agreement);
    EXPECT_NE(halfSpace->BaseSurface<ifc2x3::IfcPlane>(), nullptr);
    auto* bounded = rose_cast<ifc2x3::IfcPolygonalBoundedHalfSpace>(halfSpace);
    EXPECT_EQ(bounded != nullptr, c.bounded);
    if (!bounded) continue;
    ASSERT_NE(bounded->Position(), nullptr);
    Transform frame;
    ASSERT_EQ(bounded->Position()->GetTransform(&frame, 1.0), 0);
    // Column 2 of form3d is the z axis of the bounded half-space's position.
    EXPECT_NEAR(frame.form3d[0][2], c.axis.x, 1e-9);
    EXPECT_NEAR(frame.form3d[1][2], c.axis.y, 1e-9);
    EXPECT_NEAR(frame.form3d[2][2], c.axis.z, 1e-9);
  }
  EXPECT_FALSE(clips[4].CreateHalfSpace(up)) << "a roof without polygons";
}

}  // namespace
