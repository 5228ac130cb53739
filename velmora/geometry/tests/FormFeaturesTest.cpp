// Form features on a wall's swept solid: clip planes and infinite cuts as
// half-space clippings, cuts along the sweep as polygonal bounded half-spaces,
// feature tools as boolean results by mode, skipped types, the opening test by
// class and features applied as voids; every file written passes the checks.
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBeam.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcBooleanResult.h>
#include <ifc4/IfcColumn.h>
#include <ifc4/IfcCompositeCurve.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcBoundedCurve.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCsgSelect.h>
#include <ifc4/IfcCsgSolid.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcHalfSpaceSolid.h>
#include <ifc4/IfcIndexedPolygonalFaceWithVoids.h>
#include <ifc4/IfcCartesianPointList3D.h>
#include <ifc4/IfcPolygonalBoundedHalfSpace.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcSlabStandardCase.h>
#include <ifc4/IfcTessellatedFaceSet.h>
#include <ifc4/IfcWall.h>
#include <ifc4/IfcWallStandardCase.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/geometry/ExportAccess.h>
#include <velmora/geometry/FormFeatures.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/SweptSolids.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using Points = std::vector<DPoint3d>;

// The wall: 5 m long, 0.2 m thick, 3 m high (millimetres).
const DRange3d kWall{{0, 0, 0}, {5000, 200, 3000}};
const Points kFootprint = {{0, 0, 0}, {5000, 0, 0}, {5000, 200, 0}, {0, 200, 0}};
// A second body beside the wall's end, for gross bodies of two lumps.
const DRange3d kAnnex{{6000, 0, 0}, {7000, 200, 3000}};

using gtest_geo::Plane;
using gtest_geo::Sheet;

// A form exporter as the features see it: a box-shaped wall swept up from its
// footprint, with the clip planes and face features the test gives it.
class WallForm : public CExpKemEntity, public IFeatureForm {
 public:
  WallForm() : CExpKemEntity(nullptr), m_features(hsaVNFeatureList_construct()) {}

  CExpKemEntity* FeatureExporter() override { return this; }
  vnplanelist* GetClipPlanes(bool* unusableEndPlane) override {
    if (unusableEndPlane) *unusableEndPlane = false;
    return gtest_geo::PlaneList(planes);
  }
  int GetFaceFeatureCount() override { return gtest_geo::FeatureCount(m_features); }
  vnfeature* GetFaceFeature(int index) override { return hsaVNFeatureList_getFeature(m_features, index); }
  vnbreplist* GetGrossBreps(bool /*withFeatures*/, bool /*withOpenings*/) override {
    vnbreplist* gross = gtest_geo::Box(body).Release();
    if (annex) {
      vnbreplist* second = gtest_geo::Box(kAnnex).Release();
      EXPECT_EQ(hsaVNBrepList_append(gross, &second), HSA_SUCCESS);
    }
    return gross;
  }
  void CollectSweepBodies(SweepBodyList& bodies) override {
    Breps sheet = Sheet(kFootprint);
    auto* body = new CSweepBody(*sheet.Address(), nullptr);
    body->SetPath(new CSweepBodyPathLine({0, 0, 1}, kWall.high.z));
    bodies.push_back(body);
  }

  // Takes the feature over.
  void Add(vnfeature* feature) { hsaVNFeatureList_append(m_features, feature); }
  vnfeaturelist* Features() { return m_features; }

  std::vector<Plane> planes;
  DRange3d body = kWall;  // the gross body's box
  bool annex = false;     // the gross body has a second lump

 private:
  hsa::Owned<hsaVNFeatureList_free> m_features;
};

using Feature = std::unique_ptr<hsa::Owned<hsaVNFeature_free>>;

// A feature of the type and mode cutting with the tool (a box solid or a
// planar profile, swept along the direction when it is one).
Feature MakeFeature(int type, int mode, const Breps& tool, DVec3d direction = {0, 0, 0}, int sweep = 0) {
  auto f = std::make_unique<hsa::Owned<hsaVNFeature_free>>(hsaVNFeature_construct(type));
  if (mode) {
    EXPECT_EQ(hsaVNFeature_setMode(*f, mode), HSA_SUCCESS);
  }
  EXPECT_EQ(hsaVNFeature_setToolGeom(*f, tool), HSA_SUCCESS);
  if (direction.Magnitude() > 0) {
    EXPECT_EQ(hsaVNFeature_setDirection(*f, &direction), HSA_SUCCESS);
  }
  if (sweep) {
    EXPECT_EQ(hsaVNFeature_setSweep(*f, sweep), HSA_SUCCESS);
  }
  return f;
}

// A door-sized hole through the wall.
Breps DoorBox() { return gtest_geo::Box({{1000, -100, 0}, {2000, 300, 2100}}); }
// The same hole as a profile in the wall's face, swept across it both ways.
Breps DoorProfile() { return Sheet({{1000, 100, 0}, {2000, 100, 0}, {2000, 100, 2100}, {1000, 100, 2100}}); }
// A box reaching out of the wall's top.
Breps TopBox() { return gtest_geo::Box({{1000, -100, 2500}, {2000, 300, 3500}}); }
// A box in the gap between the wall and the annex, and one reaching into both.
Breps GapBox() { return gtest_geo::Box({{5200, -100, 500}, {5800, 300, 1500}}); }
Breps BridgeBox() { return gtest_geo::Box({{4500, -100, 500}, {6500, 300, 1500}}); }
// A sloped roof face over the whole wall, 2.5 m high at x = 0 and 3.5 m at the far end.
Breps SlopedFace() { return Sheet({{-100, -100, 2500}, {5100, -100, 3500}, {5100, 300, 3500}, {-100, 300, 2500}}); }

const RoseDomain* ClassOf(const ifc4::IfcBooleanOperand& operand) {
  return operand.get() && operand.get()->GetObject() ? operand.get()->GetObject()->Domain() : nullptr;
}

class FormFeatures : public gtest_geo::GeometryTest {
 protected:
  // The wall's swept solid with the form's features.
  ifc4::IfcRepresentationItem* Solid(WallForm& form) {
    Breps sheet = Sheet(kFootprint);
    CSweepBody body(*sheet.Address(), nullptr);
    body.SetPath(new CSweepBodyPathLine({0, 0, 1}, kWall.high.z));
    body.SetFeatures(new CFormFeatures(&form));
    SweepBodyWork work(body);
    return SweepBody_ToSolid(work);
  }
  // A wall whose body is the item.
  void WriteWall(ifc4::IfcRepresentationItem* item) {
    CRepresentations shape;
    shape.BodyItems().push_back(item);
    shape.SetRange(kWall);
    shape.Write(Placed(ifc4::IfcWall::Create(Design())), false, nullptr);
  }
};

// The boolean result at the root of the item: the item itself or a CSG solid's tree.
ifc4::IfcBooleanResult* Root(ifc4::IfcRepresentationItem* item) {
  if (auto* csg = rose_cast<ifc4::IfcCsgSolid>(item)) return csg->TreeRootExpression()._IfcBooleanResult();
  return rose_cast<ifc4::IfcBooleanResult>(item);
}

// One feature of a case: type, mode, tool, sweep direction and kind, infinite.
struct FeatureMaking {
  int type = 0;  // 0: no feature
  int mode = 0;
  Breps (*tool)() = nullptr;
  DVec3d direction{0, 0, 0};
  int sweep = 0;
  bool infinite = false;
};

// What a case gives: the item's class (null: the extrusion unchanged), the
// root's operator and the class of its second operand.
struct Expected {
  const RoseDomain* result = nullptr;
  int op = -1;
  const RoseDomain* second = nullptr;
};

TEST_F(FormFeatures, EachFeatureKindGivesItsBooleanResult) {
  const RoseDomain* clipping = ifc4::IfcBooleanClippingResult::Domain();
  const RoseDomain* csg = ifc4::IfcCsgSolid::Domain();
  const RoseDomain* halfSpace = ifc4::IfcHalfSpaceSolid::Domain();
  const RoseDomain* bounded = ifc4::IfcPolygonalBoundedHalfSpace::Domain();
  const RoseDomain* faceSet = ifc4::IfcTessellatedFaceSet::Domain();
  const RoseDomain* boolean = ifc4::IfcBooleanResult::Domain();
  const RoseDomain* extrusion = ifc4::IfcExtrudedAreaSolid::Domain();
  const int kUnion = ifc4::IfcBooleanOperator_UNION, kCommon = ifc4::IfcBooleanOperator_INTERSECTION,
            kCut = ifc4::IfcBooleanOperator_DIFFERENCE;
  const Plane top{{0, 0, 2500}, {0, 0, -1}}, end{{4000, 0, 0}, {-1, 0, 0}};
  const struct {
    const char* name;
    std::vector<Plane> planes;
    FeatureMaking feature;
    Expected expected;
    bool nested = false;  // the root's first operand is a clipping result
    bool annex = false;   // the gross body has a second lump
  } cases[] = {
      {"one clip plane", {top}, {}, {clipping, kCut, halfSpace}},
      {"two clip planes nest", {top, end}, {}, {clipping, kCut, halfSpace}, true},
      {"base trim skipped", {}, {-100016, 2, DoorBox}, {}},
      {"type -100019 skipped", {}, {-100019, 2, DoorBox}, {}},
      {"box opening cuts", {}, {-100010, 2, DoorBox}, {csg, kCut, faceSet}},
      {"swept profile cuts", {}, {-100010, 2, DoorProfile, {0, 200, 0}, 3}, {csg, kCut, extrusion}},
      {"mode 4 cuts", {}, {-100007, 4, DoorBox}, {csg, kCut, faceSet}},
      {"mode 1 adds", {}, {-100007, 1, TopBox}, {csg, kUnion, faceSet}},
      {"mode 3 intersects", {}, {-100007, 3, TopBox}, {csg, kCommon, faceSet}},
      {"mode 5, tool outside the body", {}, {-100007, 5, GapBox}, {csg, kUnion, boolean}, false, true},
      {"mode 5, tool inside the body", {}, {-100007, 5, DoorBox}, {}},
      {"mode 5, tool outside the range", {}, {-100007, 5, TopBox}, {}},
      {"mode 6, one lump: the tool", {}, {-100007, 6, TopBox}, {csg, kCommon, faceSet}},
      {"mode 6, two lumps: the closest result", {}, {-100007, 6, BridgeBox}, {csg, kCommon, boolean}, false, true},
      {"infinite cut clips", {}, {-100007, 2, SlopedFace, {0, 0, 1}, 2, true}, {clipping, kCut, halfSpace}},
      {"cut along the sweep", {}, {-100015, 2, SlopedFace, {0, 0, 1}, 2}, {clipping, kCut, bounded}},
      {"cut against the sweep", {}, {-100018, 2, SlopedFace, {0, 0, -1}, 2}, {clipping, kCut, bounded}},
  };
  for (const auto& c : cases) {
    WallForm form;
    form.planes = c.planes;
    form.annex = c.annex;
    const FeatureMaking& making = c.feature;
    if (making.type) {
      Feature f = MakeFeature(making.type, making.mode, making.tool(), making.direction, making.sweep);
      if (making.infinite) {
        ASSERT_EQ(hsaVNFeature_setInfinite(*f, true), HSA_SUCCESS) << c.name;
      }
      form.Add(f->Release());
    }
    ifc4::IfcRepresentationItem* item = Solid(form);
    ASSERT_NE(item, nullptr) << c.name;
    WriteWall(item);
    const Expected& e = c.expected;
    if (!e.result) {
      EXPECT_NE(rose_cast<ifc4::IfcExtrudedAreaSolid>(item), nullptr) << c.name;
      continue;
    }
    EXPECT_EQ(item->RoseObject::Domain(), e.result) << c.name;
    ifc4::IfcBooleanResult* root = Root(item);
    ASSERT_NE(root, nullptr) << c.name;
    EXPECT_EQ(root->Operator(), e.op) << c.name;
    const RoseDomain* second = ClassOf(root->SecondOperand());
    ASSERT_NE(second, nullptr) << c.name;
    EXPECT_TRUE(second->IsSubtypeOf(e.second)) << c.name << ": " << second->Name();
    if (auto* half = root->SecondOperand()._IfcHalfSpaceSolid()) {
      // The plane's half-space holds the material behind it; a bounded one the material in front.
      EXPECT_EQ(half->AgreementFlag(), !rose_cast<ifc4::IfcPolygonalBoundedHalfSpace>(half)) << c.name;
    }
    auto* first = root->FirstOperand()._IfcBooleanResult();
    if (c.nested) {
      ASSERT_NE(rose_cast<ifc4::IfcBooleanClippingResult>(first), nullptr) << c.name;
      EXPECT_NE(first->FirstOperand()._IfcSolidModel<ifc4::IfcExtrudedAreaSolid>(), nullptr) << c.name;
    } else if (e.result == clipping) {
      EXPECT_NE(root->FirstOperand()._IfcSolidModel<ifc4::IfcExtrudedAreaSolid>(), nullptr) << c.name;
    }
  }
  hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(Save("form-features.ifc"), "IFC4");
  // Every wall's body can be meshed by an independent reader.
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed["IfcWall"],
              std::to_string(std::size(cases)) + "/" + std::to_string(std::size(cases)));
  }
}

// The volume a closed polygonal face set encloses and the range of its points.
double Enclosed(const ifc4::IfcPolygonalFaceSet* set, DRange3d& range) {
  range = DRange3d::Empty();
  const auto* points = set ? set->Coordinates<ifc4::IfcCartesianPointList3D>() : nullptr;
  if (!points) return -1;
  const auto coords = points->CoordList();
  const auto at = [&](size_t i) { return DPoint3d{coords[i - 1][0], coords[i - 1][1], coords[i - 1][2]}; };
  for (size_t i = 1; i <= coords.size(); ++i) range.Extend(at(i));
  double six = 0;
  const auto faces = set->Faces();
  for (size_t f = 0; f < faces.size(); ++f) {
    if (rose_cast<ifc4::IfcIndexedPolygonalFaceWithVoids>(faces[f])) return -1;  // not needed here
    const auto loop = faces[f]->CoordIndex();
    const DPoint3d a = at(size_t(loop[0]));
    for (size_t i = 1; i + 1 < loop.size(); ++i) {
      const DPoint3d b = at(size_t(loop[i])), c = at(size_t(loop[i + 1]));
      six += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
  }
  return std::fabs(six) / 6;
}

TEST_F(FormFeatures, AMembersFeatureCombinesTheToolCutToTheMembersBody) {
  // The member: the wall's first 100 of its 200 across; the tool takes 1000 x 500 of its top.
  WallForm member;
  member.body = {{0, 0, 0}, {5000, 100, 3000}};
  const double layer = 5000.0 * 100 * 3000, top = 1000.0 * 100 * 500;
  const struct {
    int mode;  // 0: none read
    int op;    // -1: the item unchanged
    double removed;
  } cases[] = {{2, ifc4::IfcBooleanOperator_DIFFERENCE, top},
               {4, ifc4::IfcBooleanOperator_DIFFERENCE, top},
               // Keeps the member's part inside the tool: the rest of that
               // member goes, the other member stays whole.
               {3, ifc4::IfcBooleanOperator_DIFFERENCE, layer - top},
               {0, -1, 0}};
  for (const auto& c : cases) {
    WallForm form;
    auto* extrusion = rose_cast<ifc4::IfcExtrudedAreaSolid>(Solid(form));
    ASSERT_NE(extrusion, nullptr);
    Feature f = MakeFeature(-100010, c.mode, TopBox());
    ifc4::IfcRepresentationItem* item = Feature_ApplyByMode({&form, &member}, extrusion, *f);
    if (c.op < 0) {
      EXPECT_EQ(item, extrusion) << c.mode;
      continue;
    }
    auto* root = rose_cast<ifc4::IfcBooleanResult>(item);
    ASSERT_NE(root, nullptr) << c.mode;
    EXPECT_EQ(root->Operator(), c.op) << c.mode;
    EXPECT_EQ(root->FirstOperand()._IfcSolidModel(), extrusion) << c.mode;
    const RoseDomain* second = ClassOf(root->SecondOperand());
    ASSERT_NE(second, nullptr) << c.mode;
    EXPECT_TRUE(second->IsSubtypeOf(ifc4::IfcTessellatedFaceSet::Domain())) << second->Name();
    DRange3d range;
    const double removed =
        Enclosed(rose_cast<ifc4::IfcPolygonalFaceSet>(root->SecondOperand().get()->GetObject()), range);
    EXPECT_NEAR(removed, c.removed, 1e-6 * layer) << c.mode;
    EXPECT_NEAR(range.low.y, 0, 1e-6) << c.mode;
    EXPECT_NEAR(range.high.y, 100, 1e-6) << c.mode;  // nothing of the other member
  }

  // Without an exporter's single line sweep, a cut along the sweep goes by its mode.
  WallForm form;
  ifc4::IfcRepresentationItem* extrusion = Solid(form);
  Feature cut = MakeFeature(-100015, 2, SlopedFace(), {0, 0, 1}, 2);
  auto* result = rose_cast<ifc4::IfcBooleanResult>(Feature_Apply({}, extrusion, *cut));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Operator(), ifc4::IfcBooleanOperator_DIFFERENCE);
  EXPECT_EQ(rose_cast<ifc4::IfcBooleanClippingResult>(result), nullptr);
  hsa::testing::ExpectValidIfcFile(Save("member-features.ifc"), "IFC4");
}

TEST_F(FormFeatures, ACutAlongTheSweepBoundsOneHalfSpacePerToolFace) {
  WallForm form;
  form.Add(MakeFeature(-100015, 2, SlopedFace(), {0, 0, 1}, 2)->Release());
  auto* root = rose_cast<ifc4::IfcBooleanClippingResult>(Solid(form));
  ASSERT_NE(root, nullptr);
  auto* half = rose_cast<ifc4::IfcPolygonalBoundedHalfSpace>(root->SecondOperand()._IfcHalfSpaceSolid());
  ASSERT_NE(half, nullptr);
  ASSERT_NE(half->PolygonalBoundary(), nullptr);
  // The schema bounds a half-space by a polyline or a composite curve only.
  const RoseDomain* boundary = half->PolygonalBoundary()->RoseObject::Domain();
  EXPECT_TRUE(boundary == ifc4::IfcPolyline::Domain() || boundary == ifc4::IfcCompositeCurve::Domain())
      << boundary->Name();
  // The sloped face seen along the sweep: its four corners, closed.
  auto* polyline = rose_cast<ifc4::IfcPolyline>(half->PolygonalBoundary());
  ASSERT_NE(polyline, nullptr);
  EXPECT_EQ(polyline->Points().size(), 5u);
  ASSERT_NE(half->Position(), nullptr);
  // The boundary is laid across the sweep: the position's z runs with the wall's sweep.
  auto axis = half->Position()->Axis()->DirectionRatios();
  EXPECT_NEAR(axis[2], 1.0, 1e-9);
  EXPECT_NE(root->FirstOperand()._IfcSolidModel<ifc4::IfcExtrudedAreaSolid>(), nullptr);
  WriteWall(root);
  hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(Save("bounded-half-space.ifc"), "IFC4");
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed["IfcWall"], "1/1");
  }
}

// The area a closed polyline of 2D points encloses.
double AreaOf(const ifc4::IfcPolyline* polyline) {
  const auto points = polyline->Points();
  double twice = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const auto a = points[i]->Coordinates(), b = points[i + 1]->Coordinates();
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return std::fabs(twice) / 2;
}

// A bounded clip's half-space runs the way the clip's own tool is swept: along the wall's sweep for a
// face over its top, across it for an upright face at its end (the import's clip of a half-space
// bounded across the wall), whose boundary seen along the sweep would be a line.
TEST_F(FormFeatures, ABoundedClipIsBoundedAlongItsOwnDirection) {
  const double scale = vgeo::LengthScale();
  const struct {
    const char* what;
    Breps (*tool)();
    DVec3d direction;
    double seen;  // the face's area seen along the direction, square millimetres
  } cases[] = {
      {"a sloping face over the top", SlopedFace, {0, 0, 1}, 5200.0 * 400},
      {"an upright face at the end",
       [] {
         return Sheet({{4000, -100, -100}, {4000, 300, -100}, {4000, 300, 1500}, {4000, -100, 1500}});
       },
       {1, 0, 0},
       400.0 * 1600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WallForm form;
    form.Add(MakeFeature(-100015, 2, c.tool(), c.direction, 2)->Release());
    auto* root = rose_cast<ifc4::IfcBooleanClippingResult>(Solid(form));
    ASSERT_NE(root, nullptr);
    auto* half = rose_cast<ifc4::IfcPolygonalBoundedHalfSpace>(root->SecondOperand()._IfcHalfSpaceSolid());
    ASSERT_NE(half, nullptr);
    ASSERT_NE(half->Position(), nullptr);
    const auto axis = half->Position()->Axis()->DirectionRatios();
    EXPECT_NEAR(axis[0], c.direction.x, 1e-9);
    EXPECT_NEAR(axis[1], c.direction.y, 1e-9);
    EXPECT_NEAR(axis[2], c.direction.z, 1e-9);
    auto* polyline = rose_cast<ifc4::IfcPolyline>(half->PolygonalBoundary());
    ASSERT_NE(polyline, nullptr);
    const double seen = c.seen * scale * scale;
    EXPECT_NEAR(AreaOf(polyline), seen, 1e-6 * seen);
    WriteWall(root);
  }
  hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(Save("bounded-clips.ifc"), "IFC4");
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed["IfcWall"], "2/2");
  }
}

// Two clips of a body meeting along an edge (two roof faces over a valley, their highest corners at
// either end) are written about one origin, so that the edge is the same points in both boundaries:
// each written about its own highest corner, with its points rounded and shared with the export's
// within the point tolerance, the two edges drifted apart by up to that tolerance, and a reader drew
// a sliver up to the wall's top between them.
TEST_F(FormFeatures, BoundedClipsMeetingAlongAnEdgeShareItsPoints) {
  WallForm form;
  const DVec3d up{0, 0, 1};
  form.Add(MakeFeature(-100015, 2,
                       Sheet({{-100, -100, 2900}, {2500, -100, 2500}, {2500, 300, 2500}, {-100, 300, 2900}}), up, 2)
               ->Release());
  form.Add(MakeFeature(-100015, 2,
                       Sheet({{2500, -100, 2500}, {5100, -100, 2800}, {5100, 300, 2800}, {2500, 300, 2500}}), up, 2)
               ->Release());
  auto* outer = rose_cast<ifc4::IfcBooleanClippingResult>(Solid(form));
  ASSERT_NE(outer, nullptr);
  auto* inner = rose_cast<ifc4::IfcBooleanClippingResult>(outer->FirstOperand()._IfcBooleanResult());
  ASSERT_NE(inner, nullptr);
  std::vector<ifc4::IfcPolygonalBoundedHalfSpace*> halves;
  for (auto* result : {inner, outer})
    halves.push_back(rose_cast<ifc4::IfcPolygonalBoundedHalfSpace>(result->SecondOperand()._IfcHalfSpaceSolid()));
  ASSERT_NE(halves[0], nullptr);
  ASSERT_NE(halves[1], nullptr);
  const auto location = [](ifc4::IfcPolygonalBoundedHalfSpace* half) {
    return half->Position()->Location<ifc4::IfcCartesianPoint>()->Coordinates();
  };
  EXPECT_DOUBLE_EQ(location(halves[0])[0], location(halves[1])[0]);
  EXPECT_DOUBLE_EQ(location(halves[0])[1], location(halves[1])[1]);
  std::set<const ifc4::IfcCartesianPoint*> first, shared;
  const auto a = rose_cast<ifc4::IfcPolyline>(halves[0]->PolygonalBoundary())->Points();
  const auto b = rose_cast<ifc4::IfcPolyline>(halves[1]->PolygonalBoundary())->Points();
  for (size_t i = 0; i < a.size(); ++i) first.insert(a[i]);
  for (size_t i = 0; i < b.size(); ++i)
    if (first.count(b[i])) shared.insert(b[i]);
  EXPECT_EQ(shared.size(), 2u);
  WriteWall(outer);
  hsa::testing::ExpectValidIfcFile(Save("valley.ifc"), "IFC4");
}

TEST_F(FormFeatures, AHalfSpaceOnAFaceSetIsAPlainBooleanResult) {
  Breps box = gtest_geo::Box(kWall);
  ItemList items;
  ASSERT_TRUE(Brep_ToBodyItems(hsaVNBrepList_getBrep(box, 0), true, items));
  ASSERT_EQ(items.size(), 1u);
  ASSERT_NE(rose_cast<ifc4::IfcTessellatedFaceSet>(items[0]), nullptr);
  vnplane plane{};
  const DPoint3d origin{0, 0, 2500};
  const DVec3d normal{0, 0, -1};
  ASSERT_EQ(hsaVNPlane_initFromNormalAndOrigin(&plane, &normal, &origin), HSA_SUCCESS);
  ifc4::IfcRepresentationItem* item = Feature_ClipByPlane({}, items[0], &plane);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->RoseObject::Domain(), ifc4::IfcBooleanResult::Domain());
  EXPECT_FALSE(Item_IsClippingOperand(items[0]));

  // An open face set cannot be an operand (the schema wants operands closed).
  auto* faceSet = rose_cast<ifc4::IfcPolygonalFaceSet>(items[0]);
  ASSERT_NE(faceSet, nullptr);
  faceSet->Closed(ROSE_FALSE);
  EXPECT_EQ(Feature_ClipByPlane({}, faceSet, &plane), faceSet);
  EXPECT_FALSE(BooleanOperand_Of(faceSet));
  faceSet->Closed(ROSE_TRUE);
  hsa::testing::ExpectValidIfcFile(Save("face-set-clip.ifc"), "IFC4");
}

TEST_F(FormFeatures, AnItemThatCannotBeAnOperandStaysAsItIs) {
  auto* plane = ifc4::IfcHalfSpaceSolid::Create(Design());  // a half-space is no boolean operand on its own
  EXPECT_EQ(BooleanResult_Make(plane, nullptr, ifc4::IfcBooleanOperator_UNION), plane);
  EXPECT_FALSE(BooleanOperand_Of(plane));
  EXPECT_EQ(gtest_geo::CountOf(Design(), ifc4::IfcBooleanResult::Domain()), 0u);
  plane->MoveToTrash();
  EXPECT_EQ(BrepList_ToCsgSolid(nullptr), nullptr);
}

TEST_F(FormFeatures, OpeningsOfWallsAndSlabsByTypeAndMode) {
  const struct {
    int type;
    int mode;
    const RoseDomain* cls;
    bool opening;
  } cases[] = {
      {-100006, 1, ifc4::IfcBeam::Domain(), true},
      {-100006, 2, ifc4::IfcColumn::Domain(), true},
      {-100007, 2, ifc4::IfcWall::Domain(), true},
      {-100007, 2, ifc4::IfcWallStandardCase::Domain(), true},
      {-100007, 1, ifc4::IfcWall::Domain(), false},
      {-100007, 4, ifc4::IfcWall::Domain(), false},
      {-100007, 2, ifc4::IfcBeam::Domain(), false},
      {-100010, 1, ifc4::IfcSlab::Domain(), true},
      {-100009, 2, ifc4::IfcSlabStandardCase::Domain(), true},
      {-100009, 2, ifc4::IfcColumn::Domain(), false},
      {-100016, 2, ifc4::IfcWall::Domain(), false},
      {-100010, 2, nullptr, false},
      {-100010, 2, ifc4::IfcDoor::Domain(), false},
      {-100007, 3, ifc4::IfcWall::Domain(), false},
      {-100015, 2, ifc4::IfcWall::Domain(), false},
  };
  Breps tool = DoorBox();
  for (const auto& c : cases) {
    Feature f = MakeFeature(c.type, c.mode, tool);
    EXPECT_EQ(Feature_IsOpeningFor(*f, c.cls), c.opening)
        << c.type << " mode " << c.mode << " " << (c.cls ? c.cls->Name() : "no class");
  }
  EXPECT_FALSE(Feature_IsOpeningFor(nullptr, ifc4::IfcWall::Domain()));
}

double Volume(const vnbreplist* breps) {
  double volume = 0, area = 0;
  DPoint3d centroid{};
  EXPECT_EQ(hsaVNBrepList_getMassProperties(breps, &volume, &area, &centroid), HSA_SUCCESS);
  return volume;
}

TEST_F(FormFeatures, FeaturesAppliedAsVoidsAreWhatTheyCutFromTheGrossBody) {
  WallForm form;
  // Suppressed and adding: as a void it is unsuppressed and gives the hole.
  Feature door = MakeFeature(-100010, 1, DoorBox());
  ASSERT_EQ(hsaVNFeature_setSuppressed(*door, true), HSA_SUCCESS);
  form.Add(door->Release());
  Breps result(FormFeatures_ApplyAsVoids(form.Features(), &form));
  ASSERT_NE(result.get(), nullptr);
  const double hole = 1000.0 * 200 * 2100;
  EXPECT_NEAR(Volume(result), hole, 1e-6 * hole);
  // The form's own feature is unchanged.
  EXPECT_TRUE(hsaVNFeature_getSuppressed(form.GetFaceFeature(0)));
  EXPECT_EQ(hsaVNFeature_getMode(form.GetFaceFeature(0)), 1);

  // A tool reaching into the wall and its annex cuts two pieces, returned in one list.
  WallForm split;
  split.annex = true;
  split.Add(MakeFeature(-100010, 2, BridgeBox())->Release());
  Breps pieces(FormFeatures_ApplyAsVoids(split.Features(), &split));
  ASSERT_NE(pieces.get(), nullptr);
  EXPECT_NEAR(Volume(pieces), 2 * 500.0 * 200 * 1000, 1e-6 * hole);

  EXPECT_EQ(FormFeatures_ApplyAsVoids(nullptr, &form), nullptr);
  EXPECT_EQ(FormFeatures_ApplyAsVoids(form.Features(), nullptr), nullptr);
}

TEST_F(FormFeatures, AFeatureSweptOneOrBothWaysHasASweepBody) {
  const struct {
    int sweep;
    bool body;
    double low;  // of the body's range along y
    double length;
  } cases[] = {{0, false, 0, 0}, {1, false, 0, 0}, {2, true, 100, 200}, {3, true, -100, 400}};
  for (const auto& c : cases) {
    Feature f = MakeFeature(-100010, 2, DoorProfile(), {0, 200, 0}, c.sweep);
    std::unique_ptr<CSweepBody> body(SweepBody_OfFeature(*f));
    ASSERT_EQ(body != nullptr, c.body) << c.sweep;
    if (!body) continue;
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(body->Breps(), &range), HSA_SUCCESS);
    EXPECT_NEAR(range.low.y, c.low, 1e-9) << c.sweep;
    auto* line = dynamic_cast<CSweepBodyPathLine*>(body->Path());
    ASSERT_NE(line, nullptr) << c.sweep;
    EXPECT_NEAR(line->length, c.length, 1e-9) << c.sweep;
    EXPECT_NEAR(line->direction.y, 1, 1e-12) << c.sweep;
  }
}

}  // namespace
