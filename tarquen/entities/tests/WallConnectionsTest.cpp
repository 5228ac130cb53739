// Path connections of walls: the relating wall by description, the meeting
// line in each wall's frame, connection types from the host's relationship
// codes, one relation per pair; on import the end plane a connection line
// gives a linear wall (degenerate and parallel lines refused) and the clip
// feature of a connection curve.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/port/text.h>
#include <hsa/testing/owned.h>
#include "ifccheck_gtest.h"

#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcConnectionCurveGeometry.h"
#include "ifc2x3/IfcCurveOrEdgeCurve.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcRelConnectsPathElements.h"
#include "ifc2x3/IfcWall.h"
#include "testing/FormDesign.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::ModelFixture;
using tarquen::testing::WallRecipe;

namespace {

// The result expected from GetConnectionPlanes for a line that gives no plane: a line too short,
// one along the wall, or one nearly along it.
constexpr int kDegenerate = -743;

// Starts from the identity and writes x, y and z into column 3 of the first three rows, so only
// the offset changes and the rotation part stays identity.
Transform Translation(double x, double y, double z) {
  Transform t = Transform::Identity();
  t.form3d[0][3] = x;
  t.form3d[1][3] = y;
  t.form3d[2][3] = z;
  return t;
}

// Coordinates are stored divided by the model scale, so multiplying by `scale` gives host units
// again. A point with only two coordinates gets z 0.
std::vector<DPoint3d> PointsOf(IfcPolyline* polyline, double scale) {
  std::vector<DPoint3d> out;
  const auto points = polyline->Points();
  for (size_t i = 0; i < points.size(); ++i) {
    const auto xyz = points[i]->Coordinates();
    out.push_back(DPoint3d{xyz[0] * scale, xyz[1] * scale, xyz.size() > 2 ? xyz[2] * scale : 0.0});
  }
  return out;
}

// ASSERT_EQ inside a void helper returns only from this helper, so a size mismatch skips the point
// checks but not the rest of the test. Each failing point is tagged with its index.
void ExpectPoints(const std::vector<DPoint3d>& actual, const std::vector<DPoint3d>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6) << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6) << i;
    EXPECT_NEAR(actual[i].z, expected[i].z, 1e-6) << i;
  }
}

// A single-form wall 200 thick along y at x, drawn from y0 to y1.
std::string AcrossX(int x, int y0, int y1) {
  // For example, AcrossX(5000, 0, 4000) gives a start of [5000, 0, 0] and an end of [5000, 4000,
  // 0]. That wall starts where the wall at position 1 ends.
  const auto point = [x](int y) {
    return std::string("[").append(std::to_string(x)).append(", ").append(std::to_string(y)).append(", 0]");
  };
  std::string recipe = R"({"kind": "linear", "floorType": 50, "base": {"start": )";
  recipe.append(point(y0)).append(R"(, "end": )").append(point(y1));
  return recipe.append(R"(}, "thickness": 200, "height": 3000, "offsetType": 2, "features": []})");
}

// Loads five walls at positions 1 to 5. Position 1 is the relating wall, running from 0 to 5000
// along x. Positions 2 to 5 run across it, at its end (x 5000) or between its ends (x 2500).
class WallConnections : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // A skipped or failed base setup leaves no model to work with, so the rest is not run.
    if (IsSkipped() || HasFatalFailure()) return;
    // 1: the wall the others meet, along x; then walls of their own that meet it.
    LoadForms({WallRecipe(0, 5000, 200, 3000), AcrossX(5000, 0, 4000), AcrossX(5000, 4000, 0), AcrossX(2500, 3000, 100),
               AcrossX(2500, 100, 3000)});
    OpenAsCurrent("connections");
    ASSERT_EQ(
        VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"", L"", nullptr, nullptr),
        0);
    VNTarquenModel_addDefaultObjs(m_model);
    // Keeps the element at position 1 for the whole test, so Recipe() can return its first form
    // recipe.
    m_form = std::make_unique<FormElement>(1);
    ASSERT_TRUE(m_form->recipes);
    // Clears what setup wrote to the journal before the test body runs.
    hsa::TheJournal().Clear();
  }
  void TearDown() override {
    // The form element is released before the base fixture tears down.
    m_form.reset();
    ModelFixture::TearDown();
  }
  vnformrecipe* Recipe() { return hsaVNFormRecipeList_getFormRecipe(m_form->recipes, 0); }

  // A null description leaves it unset, which the relating rule treats as having none. A failed
  // placement is recorded as a non-fatal failure, and the wall is still returned.
  IfcWall* Wall(const char* description, const Transform& placement) {
    auto* wall = IfcWall::Create(Design());
    wall->InitGlobalIdAndOwner();
    if (description) wall->Description(description);
    EXPECT_EQ(VNTarquenModel::SetObjectPlacement(m_model, wall, &placement, nullptr), 0);
    return wall;
  }
  IfcPolyline* Polyline(const std::vector<DPoint3d>& points) {
    auto* polyline = IfcPolyline::Create(Design());
    polyline->AddPoints(points.data(), static_cast<int>(points.size()), 3);
    return polyline;
  }
  // A relation whose connection curve on both walls runs through the points (UOR).
  IfcRelConnectsPathElements* Connection(const std::vector<DPoint3d>& points) {
    // Each side gets a polyline of its own through the same points. The relation gets no walls,
    // only its geometry.
    auto* geometry = IfcConnectionCurveGeometry::Create(Design());
    IfcCurveOrEdgeCurve relating = IfcCurveOrEdgeCurve::Create(Design());
    relating._IfcBoundedCurve(Polyline(points));
    IfcCurveOrEdgeCurve related = IfcCurveOrEdgeCurve::Create(Design());
    related._IfcBoundedCurve(Polyline(points));
    geometry->CurveOnRelatingElement(relating);
    geometry->CurveOnRelatedElement(related);
    auto* relation = IfcRelConnectsPathElements::Create(Design());
    relation->ConnectionGeometry(geometry);
    return relation;
  }
  // Returns null if construction fails and records a non-fatal failure. The caller owns the list.
  static vnbreplist* Wire(const std::vector<DPoint3d>& points) {
    vnbreplist* wire = nullptr;
    EXPECT_EQ(hsaVNBrepList_constructFromLineStringList(&wire, points.data(), static_cast<int>(points.size())), 0);
    return wire;
  }
  hsa::testing::IfcFileReport SaveAndCheck() {
    EXPECT_EQ(VNTarquenModel_save(m_model), 0);
    return hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("connections.ifc")), "IFC2X3", false);
  }

  std::unique_ptr<FormElement> m_form;
};

// ---------------------------------------------------------------------------
// Export.

// The wall described first in byte order relates, whichever wall exports the
// connection; without both descriptions the exporting wall does.
TEST_F(WallConnections, RelatingWallByDescription) {
  struct Case {
    const char* own;
    const char* other;
    bool ownRelates;
  };
  // Byte order decides which wall relates. With "B"/"A", "A" sorts first, so the other wall
  // relates. When either description is null, the exporting wall relates. In the last case the own
  // string's first byte, 0xC3, is above 'z' (0x7A), so the other wall relates.
  const std::vector<Case> cases = {
      {"B", "A", false}, {"A", "B", true}, {"B", nullptr, true}, {nullptr, "A", true}, {"\xc3\xa9", "z", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.own ? c.own : "-") + " / " + (c.other ? c.other : "-"));
    IfcWall* own = Wall(c.own, Transform::Identity());
    IfcWall* other = Wall(c.other, Transform::Identity());
    // A null line gives no connection geometry, as checked below.
    ASSERT_EQ(own->AddPathConnection(other, nullptr), 0);
    // Each case adds one new pair, so the last relation in the design is this case's.
    auto* relation = tarquen::testing::Last<IfcRelConnectsPathElements>(Design());
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->RelatingElement(), c.ownRelates ? own : other);
    EXPECT_EQ(relation->RelatedElement(), c.ownRelates ? other : own);
    EXPECT_FALSE(relation->isset_ConnectionGeometry());
    // Without host forms the types are not defined; the priorities are empty lists.
    EXPECT_EQ(relation->RelatedConnectionType(), IfcConnectionTypeEnum_NOTDEFINED);
    EXPECT_EQ(relation->RelatingConnectionType(), IfcConnectionTypeEnum_NOTDEFINED);
    EXPECT_TRUE(relation->isset_RelatingPriorities());
    EXPECT_TRUE(relation->RelatingPriorities().empty());
    EXPECT_TRUE(relation->RelatedPriorities().empty());
  }
}

// The meeting line goes into each wall's frame; two lines give no geometry.
TEST_F(WallConnections, MeetingLineInEachWallsFrame) {
  // The meeting line is in model space. In other's frame (offset 0, 2000, 500), (5000, -100, 0)
  // becomes (5000, -2100, -500). In own's frame (offset 1000, 0, 0) it becomes (4000, -100, 0).
  // The wall "A" (other) relates.
  IfcWall* own = Wall("B", Translation(1000, 0, 0));
  IfcWall* other = Wall("A", Translation(0, 2000, 500));
  Owned<hsaVNBrepList_free> line(Wire({{5000, -100, 0}, {5000, 100, 0}}));
  ASSERT_EQ(own->AddPathConnection(other, line), 0);
  auto* relation = tarquen::testing::Last<IfcRelConnectsPathElements>(Design());
  ASSERT_EQ(relation->RelatingElement(), other);
  auto* geometry = relation->ConnectionGeometry<IfcConnectionCurveGeometry>();
  ASSERT_NE(geometry, nullptr);
  auto* onRelating = geometry->CurveOnRelatingElement()._IfcBoundedCurve<IfcPolyline>();
  auto* onRelated = geometry->CurveOnRelatedElement()._IfcBoundedCurve<IfcPolyline>();
  ASSERT_NE(onRelating, nullptr);
  ASSERT_NE(onRelated, nullptr);
  ExpectPoints(PointsOf(onRelating, m_model->uorScale), {{5000, -2100, -500}, {5000, -1900, -500}});
  ExpectPoints(PointsOf(onRelated, m_model->uorScale), {{4000, -100, 0}, {4000, 100, 0}});

  // The same pair again, either way round, makes no second relation.
  ASSERT_EQ(own->AddPathConnection(other, line), 0);
  ASSERT_EQ(other->AddPathConnection(own, line), 0);
  EXPECT_EQ(tarquen::testing::Count(Design(), IfcRelConnectsPathElements::Domain()), 1u);
  EXPECT_TRUE(own->IsConnectedTo(other));
  EXPECT_TRUE(other->IsConnectedTo(own));
  EXPECT_FALSE(own->IsConnectedTo(nullptr));

  // "B" sorts before "C", so own relates even though third exports. A wire of two separate lines
  // gives no geometry.
  IfcWall* third = Wall("C", Transform::Identity());
  Owned<hsaVNBrepList_free> two(Wire({{0, 0, 0}, {1, 0, 0}}));
  Owned<hsaVNBrepList_free> second(Wire({{0, 5, 0}, {1, 5, 0}}));
  ASSERT_EQ(hsaVNBrepList_append(two, second.Address()), 0);
  ASSERT_EQ(third->AddPathConnection(own, two), 0);
  relation = tarquen::testing::Last<IfcRelConnectsPathElements>(Design());
  EXPECT_EQ(relation->RelatingElement(), own);
  EXPECT_FALSE(relation->isset_ConnectionGeometry());
  SaveAndCheck();
}

// Walls each of a single form meet as the host qualifies their forms: in an L at their ends, in a
// T with one's end on the other's path.
TEST_F(WallConnections, SingleFormWallsMeetAtTheirEndsOrPath) {
  struct Case {
    const char* what;
    // Position 2 starts at wall 1's end, so it is related at its start and wall 1 at its end.
    // Position 3 ends there. Positions 4 and 5 have one end at y 100 and x 2500, between wall 1's
    // ends, so wall 1 is met on its path.
    uint32_t position;  // of the related wall; the relating one is the wall at 1
    IfcConnectionTypeEnum related, relating;
  };
  const Case cases[] = {
      {"L, start on end", 2, IfcConnectionTypeEnum_ATSTART, IfcConnectionTypeEnum_ATEND},
      {"L, end on end", 3, IfcConnectionTypeEnum_ATEND, IfcConnectionTypeEnum_ATEND},
      {"T, end on the path", 4, IfcConnectionTypeEnum_ATEND, IfcConnectionTypeEnum_ATPATH},
      {"T, start on the path", 5, IfcConnectionTypeEnum_ATSTART, IfcConnectionTypeEnum_ATPATH},
  };
  // The walls have no description, so the exporting wall (relating here) relates. The element
  // reference lets the host qualify the wall's form.
  const auto hosted = [this](const FormElement& form) {
    IfcWall* wall = Wall(nullptr, Transform::Identity());
    wall->m_elementRef = form.element->elementRef;
    wall->m_modelRef = hsaModelRef_getActive();
    return wall;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormElement other(c.position);
    ASSERT_NE(other.element, nullptr);
    IfcWall* relating = hosted(*m_form);
    IfcWall* related = hosted(other);
    ASSERT_EQ(relating->AddPathConnection(related, nullptr), 0);
    auto* relation = tarquen::testing::Last<IfcRelConnectsPathElements>(Design());
    ASSERT_EQ(relation->RelatingElement(), relating);
    EXPECT_EQ(relation->RelatedConnectionType(), c.related);
    EXPECT_EQ(relation->RelatingConnectionType(), c.relating);
  }
  SaveAndCheck();
}

// ---------------------------------------------------------------------------
// Import.

struct PlaneCase {
  const char* what;
  std::vector<DPoint3d> line;
  VNTarquenResult result;
  // The line's position along wall 1 decides which plane is filled. Lines at x 0 fill the start,
  // lines at x 5000 fill the end, and other cases fill neither.
  int filled;           // 0 none, 1 start, 2 end
  double normalAlongX;  // the filled plane's normal x
};

TEST_F(WallConnections, EndPlanesFromConnectionLines) {
  // 1/√2 is the normal's x for a line at 45 degrees. Normals point back into the wall: -1 at the
  // end, +1 at the start, whichever way the line is drawn.
  const double s = 0.7071067811865476;
  const std::vector<PlaneCase> cases = {
      {"square at the end", {{5000, -100, 0}, {5000, 100, 0}}, 0, 2, -1.0},
      {"square at the end, drawn the other way", {{5000, 100, 0}, {5000, -100, 0}}, 0, 2, -1.0},
      {"square at the start", {{0, -100, 0}, {0, 100, 0}}, 0, 1, 1.0},
      {"square at the start, drawn the other way", {{0, 100, 0}, {0, -100, 0}}, 0, 1, 1.0},
      {"mitred at the end", {{4900, -100, 0}, {5100, 100, 0}}, 0, 2, -s},
      {"mitred at the end, drawn the other way", {{5100, 100, 0}, {4900, -100, 0}}, 0, 2, -s},
      {"zero length", {{5000, 0, 0}, {5000, 0.0005, 0}}, kDegenerate, 0, 0.0},
      {"along the wall", {{1000, 0, 0}, {2000, 0, 0}}, kDegenerate, 0, 0.0},
      {"against the wall", {{2000, 100, 0}, {1000, 100.05, 0}}, kDegenerate, 0, 0.0},
      {"three points", {{5000, -100, 0}, {5000, 0, 0}, {5000, 100, 0}}, 0, 0, 0.0},
  };
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(c.what);
    IfcRelConnectsPathElements* relation = Connection(c.line);
    vnplane start, end;
    EXPECT_EQ(relation->GetConnectionPlanes(nullptr, Recipe(), &start, &end, true, m_model->uorScale), c.result);
    EXPECT_EQ(!hsaVNPlane_isNull(&start), c.filled == 1);
    EXPECT_EQ(!hsaVNPlane_isNull(&end), c.filled == 2);
    if (c.filled) {
      const vnplane& plane = c.filled == 1 ? start : end;
      EXPECT_NEAR(plane.normal.x, c.normalAlongX, 1e-9);
      // The origin lies at the line's first point. In the mitred cases it moves from 4900 to 5100
      // when the line is drawn the other way.
      EXPECT_NEAR(plane.origin.x, c.line[0].x, 1e-6);
    }
  }
  // None of these cases writes a message, unlike the far connection below.
  EXPECT_TRUE(tarquen::testing::Messages().empty());
}

// A connection far from both ends still gives its plane, with message 145;
// one without geometry, or a recipe that is no straight wall, gives none.
TEST_F(WallConnections, PlanesOfConnectionsThatCannotTrim) {
  vnplane start, end;
  // x 20000 lies far past wall 1's end at 5000. The end plane is still filled, and one message is
  // written.
  IfcRelConnectsPathElements* far = Connection({{20000, -100, 0}, {20000, 100, 0}});
  EXPECT_EQ(far->GetConnectionPlanes(nullptr, Recipe(), &start, &end, false, m_model->uorScale), 0);
  EXPECT_FALSE(hsaVNPlane_isNull(&end));
  EXPECT_EQ(tarquen::testing::Messages(),
            std::vector<std::string>{
                "11: Connection geometry may be wrong in the IFC-file, in case you will see wrong results, switch it "
                "off by set configuration variable IFC_IMP_IfcRelConnectsElements to 0 and restart"});

  // A relation without connection geometry returns 0 and leaves both planes null.
  auto* bare = IfcRelConnectsPathElements::Create(Design());
  EXPECT_EQ(bare->GetConnectionPlanes(nullptr, Recipe(), &start, &end, true, m_model->uorScale), 0);
  EXPECT_TRUE(hsaVNPlane_isNull(&start) && hsaVNPlane_isNull(&end));
  // A slab recipe is not a linear wall, so the same square line fills no plane.
  LoadForms({R"({"kind": "slab", "floorType": 56, "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0],
    [0, 3000, 0]]}, "thickness": 250, "sweepDirection": [0, 0, -1]})"});
  FormElement slab(1);
  IfcRelConnectsPathElements* square = Connection({{5000, -100, 0}, {5000, 100, 0}});
  EXPECT_EQ(square->GetConnectionPlanes(nullptr, hsaVNFormRecipeList_getFormRecipe(slab.recipes, 0), &start, &end, true,
                                        m_model->uorScale),
            0);
  EXPECT_TRUE(hsaVNPlane_isNull(&start) && hsaVNPlane_isNull(&end));
  // A null start output is accepted.
  EXPECT_EQ(square->GetConnectionPlanes(nullptr, Recipe(), nullptr, &end, true, m_model->uorScale), 0);
}

// An open connection curve bounds a clip feature across the wall's range; a
// closed one gives none, one of more than three points a suppressed one.
TEST_F(WallConnections, ClipFeatureOfAConnectionCurve) {
  struct Case {
    const char* what;
    std::vector<DPoint3d> curve;
    bool made;
    bool suppressed;
  };
  // The closing point equals the first, which makes the curve closed. Three points give a feature
  // that is not suppressed, and four give a suppressed one.
  const std::vector<Case> cases = {
      {"three points", {{4000, -500, 0}, {4200, 0, 0}, {4000, 500, 0}}, true, false},
      {"four points", {{4000, -500, 0}, {4200, -50, 0}, {4200, 50, 0}, {4000, 500, 0}}, true, true},
      {"closed", {{4000, -500, 0}, {4200, 0, 0}, {4000, 500, 0}, {4000, -500, 0}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vnfeaturelist* made = nullptr;
    // Returns 0 even when no feature is made, so `made` tells whether a feature was made.
    ASSERT_EQ(Connection(c.curve)->GetConnectionFeature(nullptr, Recipe(), &made, true, m_model->uorScale), 0);
    Owned<hsaVNFeatureList_free> features(made);
    ASSERT_EQ(made != nullptr, c.made);
    if (!made) continue;
    vnfeature* feature = hsaVNFeatureList_getFeature(made, 0);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(hsaVNFeature_getTypeId(feature), -100014);
    EXPECT_EQ(hsaVNFeature_getMode(feature), 2);
    EXPECT_EQ(hsaVNFeature_getSweep(feature), 3);
    EXPECT_EQ(hsaVNFeature_getSuppressed(feature), c.suppressed);
    wchar_t name[64] = {};
    hsaVNFeature_getName(feature, name, 64);
    EXPECT_EQ(std::wstring(name), L"IfcRelConnectsPathElements");
    DVec3d direction;
    ASSERT_EQ(hsaVNFeature_getDirection(feature, &direction), 0);
    // Across the plane of the curve, as far as the wall is high.
    EXPECT_NEAR(std::fabs(direction.z), 3000.0, 1e-6);
    Owned<hsaVNBrepList_free> tool;
    EXPECT_EQ(hsaVNFeature_getToolGeom(feature, tool.Out()), 0);
    EXPECT_NE(tool.get(), nullptr);
  }
}

}  // namespace
