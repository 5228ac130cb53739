// Roof planes and bodies, curtain-wall parts, frame plan projections and perforations, against
// values worked out by hand.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/projections.h>
#include <hsa/geom/roofs.h>
#include <hsa/testhost.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace {

// Roofs sit at positions 1, 2, 3 and 9, the curtain wall at 4, frames at 5 to 7 and the adfCell at
// 8; the tests reach them through Element(pos).
const char* kDesign = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
  "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
  "levels": [{"id": 1, "name": "L"}], "elements": [
  {"id": 1701, "pos": 1, "type": 2, "level": 1, "label": {"kind": "roof", "family": "Roof", "part": "Tiles"},
   "roof": {"outline": [[-300, -300, 5900], [6300, -300, 5900], [6300, 4300, 5900], [-300, 4300, 5900]],
     "slopes": [0.6, 0, 0.6, 0], "eaveHeight": 5900, "thickness": 250}},
  {"id": 1702, "pos": 2, "type": 2, "level": 1, "label": {"kind": "roof", "family": "Roof", "part": "Tiles"},
   "roof": {"outline": [[0, 0, 3000], [10000, 0, 3000], [10000, 6000, 3000], [0, 6000, 3000]],
     "slopes": [0.5235987755982988, 0.5235987755982988, 0.5235987755982988, 0.5235987755982988], "thickness": 200}},
  {"id": 1703, "pos": 3, "type": 2, "level": 1, "label": {"kind": "roof", "family": "Roof", "part": "Flat"},
   "roof": {"outline": [[0, 0, 0], [0, 4000, 0], [5000, 4000, 0], [5000, 0, 0]], "slopes": [0, 0, 0, 0],
     "eaveHeight": 2800, "thickness": 300}},
  {"id": 1801, "pos": 4, "type": 2, "level": 1, "label": {"kind": null, "family": "Curtain wall", "part": "Glazing"},
   "curtainWall": {"origin": [0, 0, 3000], "uAxis": [0, 1, 0], "vAxis": [0, 0, 1], "uCells": [1300, 1300, 1400],
     "vCells": [1300, 1400], "defaultPanel": {"offset": [0, 0], "thickness": [12, 12], "type": 1},
     "panels": {"2": {"offset": [0, 0], "thickness": [50, 50], "type": 1}},
     "defaultMullion": {"offset": [0, 0], "thickness": [50, 150], "type": 0}}},
  {"id": 1201, "pos": 5, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Door", "part": "Single 900"},
   "frame": {"frameType": 52, "name": "D01", "localCoords": [1, 0, 0, 1000, 0, 1, 0, -100, 0, 0, 1, 0],
     "width": 900, "height": 2100, "depth": 200, "liningThickness": 50, "leafThickness": 40, "swing": "left"}},
  {"id": 1202, "pos": 6, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Window", "part": "W"},
   "frame": {"frameType": 54, "name": "W01", "localCoords": [0, -1, 0, 6100, 1, 0, 0, 1500, 0, 0, 1, 900],
     "width": 1200, "height": 1200, "depth": 200, "liningThickness": 60, "swing": "none"}},
  {"id": 1203, "pos": 7, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Door", "part": "Double"},
   "frame": {"frameType": 52, "name": "D02", "width": 1800, "height": 2100, "depth": 200, "liningThickness": 50,
     "swing": "double"}},
  {"id": 1901, "pos": 8, "type": 2, "level": 1, "label": {"kind": "adfCell", "family": "Opening", "part": "Shaft"},
   "adfCell": {"outline": [[4000, 2500, 3000], [5000, 2500, 3000], [5000, 3800, 3000], [4000, 3800, 3000]],
     "localCoords": [1, 0, 0, 4000, 0, 1, 0, 2500, 0, 0, 1, 3000], "perforators": [{"profile": [[4000, 2500, 3000],
     [5000, 2500, 3000], [5000, 3800, 3000], [4000, 3800, 3000]], "direction": [0, 0, -1], "depth": 200}]}},
  {"id": 1704, "pos": 9, "type": 2, "level": 1, "label": {"kind": "roof", "family": "Roof", "part": "L"},
   "roof": {"outline": [[0, 0, 0], [10000, 0, 0], [10000, 4000, 0], [4000, 4000, 0], [4000, 8000, 0], [0, 8000, 0]],
     "slopes": [0.5, 0.5, 0.5, 0.5, 0.5, 0.5], "eaveHeight": 2800, "thickness": 200}}
  ]}]})";

// Loads kDesign afresh before every test, after the fixture's own setup.
class Parts : public geomtest::FormFixture {
 protected:
  Parts() : FormFixture("hsageom-roofs.plx") {}
  void SetUp() override {
    FormFixture::SetUp();
    LoadDesign(kDesign);
  }
};

struct Mass {
  double first = 0, second = 0;
  DPoint3d centroid;
};
// A failed call is recorded as a test failure and the zeroed first and second measures are
// returned.
Mass MassOf(const vnbreplist* l) {
  Mass m;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(l, &m.first, &m.second, &m.centroid), 0);
  return m;
}

TEST_F(Parts, RoofPlanesAndBodies) {
  // Roof 2's slopes of 0.5235987755982988 are pi / 6, which is 30 degrees.
  const double t30 = std::tan(std::numbers::pi / 6), c30 = std::cos(std::numbers::pi / 6);
  struct Case {
    uint32_t pos;
    int faces;
    double planArea, surfaceArea, ridge, volume;
  } cases[] = {
      // Gable: two planes meeting at y = 2000, 2300 from each eave.
      {1, 2, 6600.0 * 4600, 6600.0 * 4600 / std::cos(0.6), 5900 + 2300 * std::tan(0.6),
       6600.0 * 4600 * 250 / std::cos(0.6)},
      // Hip: two triangles (9e6 each) and two trapezoids (21e6 each); ridge 3000 above the eaves' inset.
      {2, 4, 60e6, 60e6 / c30, 3000 + 3000 * t30, 60e6 * 200 / c30},
      // Flat at the eave height, the outline clockwise.
      {3, 1, 20e6, 20e6, 2800, 20e6 * 300},
      // L-shaped hip roof: both wings 4000 wide, a valley from the inner corner; every plane at
      // the one slope, so the surface is the plan over its cosine.
      {9, 6, 56e6, 56e6 / std::cos(0.5), 2800 + 2000 * std::tan(0.5), 56e6 * 200 / std::cos(0.5)},
  };
  // Gable worked: the outline is 6600 by 4600, slopes 0.6 on edges 0 and 2 meet at y = 2000, so
  // the ridge is 5900 + 2300 tan 0.6, about 7473.
  for (const auto& c : cases) {
    vnrooflist* roofs = nullptr;
    ASSERT_EQ(hsaVNRoofList_constructFromElmdscr(&roofs, Element(c.pos)), HSA_SUCCESS);
    const vnroof* r = hsaVNRoofList_getRoof(roofs, 0);
    vnbreplist *faces = nullptr, *body = nullptr;
    ASSERT_EQ(hsaVNRoof_getFaceBrepList(r, &faces), 0) << c.pos;
    EXPECT_EQ(hsaVNBrepList_getCount(faces), c.faces) << c.pos;
    EXPECT_EQ(hsaVNBrepList_getType(faces), 2);
    // The tolerance is 1e-3 times 1e-6 times the area, a relative bound of 1e-9.
    EXPECT_NEAR(MassOf(faces).first, c.surfaceArea, 1e-3 * c.surfaceArea * 1e-6) << c.pos;
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(faces, &range), 0);
    // The highest z of the faces' range is the ridge.
    EXPECT_NEAR(range.high.z, c.ridge, 1e-6) << c.pos;
    double planArea = 0;
    // Each face is duplicated into a list of its own; its area times the normal's z (the cosine of
    // its slope) is its plan area, and the sum must give the outline's area.
    for (int i = 0; i < hsaVNBrepList_getCount(faces); ++i) {
      vnplane plane;
      vnbreplist* one = nullptr;
      ASSERT_EQ(hsaVNBrep_duplicate(&one, hsaVNBrepList_getBrep(faces, i)), 0);
      ASSERT_EQ(hsaVNBrepList_getSheetIsPlanar(one, &plane), 0);
      // A downward normal would make that face's share negative and spoil the sum.
      EXPECT_GT(plane.normal.z, 0);  // up
      planArea += MassOf(one).first * plane.normal.z;
      hsaVNBrepList_free(&one);
    }
    EXPECT_NEAR(planArea, c.planArea, 1e-6 * c.planArea) << c.pos;
    ASSERT_EQ(hsaVNRoof_getBrepList(r, &body), 0);
    EXPECT_EQ(hsaVNBrepList_getType(body), 1);
    // Volume is the surface area times the thickness, for example for the hip roof 60e6 / cos 30
    // degrees times 200.
    EXPECT_NEAR(MassOf(body).first, c.volume, 1e-9 * c.volume) << c.pos;
    hsaVNBrepList_free(&faces);
    hsaVNBrepList_free(&body);
    hsaVNRoofList_free(&roofs);
  }
  EXPECT_EQ(hsaVNRoof_getFaceBrepList(nullptr, nullptr), HSA_ERROR);
}

// The L roof's valley: the planes of the inner corner's two edges meet on the diagonal from
// (4000, 4000) into the corner square, height 2800 + (4000 - x) tan 0.5 there.
TEST_F(Parts, LShapedRoofHasItsValley) {
  vnrooflist* roofs = nullptr;
  ASSERT_EQ(hsaVNRoofList_constructFromElmdscr(&roofs, Element(9)), HSA_SUCCESS);
  vnbreplist* faces = nullptr;
  ASSERT_EQ(hsaVNRoof_getFaceBrepList(hsaVNRoofList_getRoof(roofs, 0), &faces), 0);
  // Each probe's height is 2800 plus k times its run from the eave of the plane it lies on, for
  // example (9500, 2000) is 500 from the hip end at x = 10000, and (3000, 3500) is 1000 from the
  // inner edge x = 4000.
  const double k = std::tan(0.5);
  struct Probe {
    double x, y, z;
  } probes[] = {
      {3000, 3000, 2800 + 1000 * k},  // on the valley
      {3000, 3500, 2800 + 1000 * k},  // on the inner edge's plane x = 4000 side
      {3500, 3000, 2800 + 1000 * k},  // on the other inner edge's plane
      {2000, 2000, 2800 + 2000 * k},  // the corner square's peak
      {8000, 1000, 2800 + 1000 * k},  // a wing's side
      {9500, 2000, 2800 + 500 * k},   // the hip end
  };
  for (const Probe& p : probes) {
    const DPoint3d origin{p.x, p.y, 10000};
    const DVec3d down{0, 0, -1};
    double nearest = 0;
    // With a unit downward direction from z = 10000, nearest is the drop to the first face hit.
    ASSERT_TRUE(hsaVNBrepList_rayTestFaces(faces, &origin, &down, nullptr, &nearest)) << p.x << "," << p.y;
    EXPECT_NEAR(10000 - nearest, p.z, 1e-6) << p.x << "," << p.y;
  }
  hsaVNBrepList_free(&faces);
  hsaVNRoofList_free(&roofs);
}

// The cells add to 4000 along u and 2700 along v; the list holds the panels first, then the
// mullions.
TEST_F(Parts, CurtainWallPanelsAndMullions) {
  Corvane::PlxPlatform::ElementHandle wall(Element(4));
  vnbreplist* parts = nullptr;
  ASSERT_EQ(hsaVNCurtainWall_getBrepList(wall, &parts), 0);
  // 3 x 2 panels, then (3 + 1) x 2 vertical and (2 + 1) x 3 horizontal mullions.
  ASSERT_EQ(hsaVNBrepList_getCount(parts), 6 + 8 + 9);
  EXPECT_EQ(hsaVNBrepList_getType(parts), 1);
  double panels = 0, mullions = 0;
  for (int i = 0; i < hsaVNBrepList_getCount(parts); ++i) {
    double v = 0, a = 0;
    DPoint3d c;
    ASSERT_EQ(hsaVNBrep_getMassProperties(hsaVNBrepList_getBrep(parts, i), &v, &a, &c), 0);
    (i < 6 ? panels : mullions) += v;
  }
  // Panels use thickness 12, except panel "2", a 1300 by 1300 cell, at 50.
  EXPECT_NEAR(panels, 12.0 * (4000 * 2700 - 1300 * 1300) + 50.0 * 1300 * 1300, 1e-3);
  // Mullions have a 50 by 150 section: 4 vertical lines of 2700 and 3 horizontal lines of 4000.
  EXPECT_NEAR(mullions, 50.0 * 150 * (4 * 2700 + 3 * 4000), 1e-3);
  hsaVNBrepList_free(&parts);
  // They are the element's body.
  ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(&parts, Element(4)), 0);
  EXPECT_EQ(hsaVNBrepList_getCount(parts), 6 + 8 + 9);
  hsaVNBrepList_free(&parts);
  Corvane::PlxPlatform::ElementHandle roof(Element(1));
  // A roof element is not a curtain wall, so the call is refused.
  EXPECT_EQ(hsaVNCurtainWall_getBrepList(roof, &parts), HSA_ERROR);
}

struct Piece {
  int type;
  std::vector<DPoint3d> points;  // shape and line vertices; arc: start, end
  double radius = 0;
};

// Walks the descriptor chain through next; type code 16 is read as an arc, anything else as a
// linear element of at most 16 vertices, n going in as the buffer size and coming back as the
// count.
std::vector<Piece> Pieces(const KCElementDescr* chain) {
  std::vector<Piece> out;
  for (const KCElementDescr* d = chain; d; d = d->next) {
    Piece p{hsaElement_getType(&d->el), {}};
    if (p.type == 16) {
      DPoint3d se[2], centre, s, e;
      double start = 0, sweep = 0, r1 = 0, r2 = 0;
      RotMatrix rot;
      EXPECT_EQ(hsaArc_extract(se, &start, &sweep, &r1, &r2, &rot, &centre, &s, &e, &d->el), 0);
      p.points = {s, e};
      p.radius = r1;
    } else {
      DPoint3d pts[16];
      int n = 16;
      EXPECT_EQ(hsaLinear_extract(pts, &n, &d->el, hsaModelRef_getActive()), 0);
      p.points.assign(pts, pts + n);
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Checks each coordinate within 1e-6.
void ExpectNear(const DPoint3d& a, const DPoint3d& b) {
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
  EXPECT_NEAR(a.z, b.z, 1e-6);
}

TEST_F(Parts, FramePlanProjections) {
  const DVec3d down{0, 0, -1};
  // Builds the frame list for one element, projects its first frame along dir, frees the list and
  // returns the status; the chain written to out belongs to the caller.
  auto project = [&](uint32_t pos, const DVec3d& dir, KCElementDescr** out) {
    vnframelist* frames = nullptr;
    EXPECT_EQ(hsaVNFrameList_constructFromElmdscr(&frames, Element(pos)), HSA_SUCCESS);
    const StatusInt s = hsaVNFrame_getProjectionDescrByDir2(hsaVNFrameList_getFrame(frames, 0), &dir, 1, 0, out);
    hsaVNFrameList_free(&frames);
    return s;
  };
  // The door: outline 900 x 200 on the wall, the leaf (clear width 800) open square to it on the
  // inner side, hinged at the left lining, and its quarter swing.
  KCElementDescr* chain = nullptr;
  // The door's local origin is (1000, -100, 0) with unrotated axes; with 50 linings the clear
  // width is 900 - 2 x 50 = 800, so the hinge is at x = 1050 and the closed leaf tip at 1850.
  ASSERT_EQ(project(5, down, &chain), 0);
  auto pieces = Pieces(chain);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].type, 6);
  ASSERT_GE(pieces[0].points.size(), 4u);
  ExpectNear(pieces[0].points[0], {1000, -100, 0});
  ExpectNear(pieces[0].points[2], {1900, 100, 0});
  EXPECT_EQ(pieces[1].type, 3);
  ExpectNear(pieces[1].points[0], {1050, 100, 0});
  ExpectNear(pieces[1].points[1], {1050, 900, 0});
  EXPECT_EQ(pieces[2].type, 16);
  EXPECT_NEAR(pieces[2].radius, 800, 1e-6);
  ExpectNear(pieces[2].points[0], {1850, 100, 0});
  ExpectNear(pieces[2].points[1], {1050, 900, 0});
  hsaElmdscr_freeAll(&chain);

  // A double door: two leaves of 850; a window: the outline only.
  ASSERT_EQ(project(7, down, &chain), 0);
  pieces = Pieces(chain);
  // The double door has no localCoords, so its outline starts at the origin; clear width 1800 -
  // 100 = 1700 gives two leaves of 850, the right one hinged at 1750 and closing to 900.
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_NEAR(pieces[2].radius, 850, 1e-6);
  EXPECT_NEAR(pieces[4].radius, 850, 1e-6);
  ExpectNear(pieces[4].points[0], {900, 200, 0});  // the right leaf closes towards -x
  hsaElmdscr_freeAll(&chain);
  ASSERT_EQ(project(6, DVec3d{0, 0, 1}, &chain), 0);
  pieces = Pieces(chain);
  ASSERT_EQ(pieces.size(), 1u);
  // The window's localCoords put its origin at (6100, 1500, 900); it is projected along +z and its
  // swing is none.
  ExpectNear(pieces[0].points[0], {6100, 1500, 900});
  hsaElmdscr_freeAll(&chain);
  // Not along the frame's z axis: not available.
  EXPECT_EQ(project(5, DVec3d{1, 0, 0}, &chain), HSA_ERROR);
  // A refused projection leaves the caller's chain null.
  EXPECT_EQ(chain, nullptr);
}

TEST_F(Parts, PerforationsAndProfiles) {
  vnframelist* frames = nullptr;
  ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(&frames, Element(5)), HSA_SUCCESS);
  vnbreplist* cut = nullptr;
  ASSERT_EQ(hsaVNFrame_getPerforationBrepList(hsaVNFrameList_getFrame(frames, 0), &cut), 0);
  Mass m = MassOf(cut);
  // Volume is width times height times depth; the centroid is x 1000 + 450, y -100 + 100, z half
  // of 2100.
  EXPECT_NEAR(m.first, 900.0 * 2100 * 200, 1e-3);
  ExpectNear(m.centroid, {1450, 0, 1050});  // through the wall from its outer face
  hsaVNBrepList_free(&cut);
  hsaVNFrameList_free(&frames);

  vnadfcelllist* cells = nullptr;
  ASSERT_EQ(hsaVNAdfCellList_constructFromElmdscr(&cells, Element(8)), HSA_SUCCESS);
  ASSERT_EQ(hsaVNAdfCell_getPerforationBrepList(hsaVNAdfCellList_getAdfCell(cells, 0), &cut), 0);
  m = MassOf(cut);
  // The cell's profile is 1000 by 1300, swept 200 along (0, 0, -1).
  EXPECT_NEAR(m.first, 1000.0 * 1300 * 200, 1e-3);
  EXPECT_NEAR(m.centroid.z, 2900, 1e-6);  // 200 down from the cell
  hsaVNBrepList_free(&cut);
  hsaVNAdfCellList_free(&cells);
  // What the cell cuts is its body.
  ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(&cut, Element(8)), 0);
  EXPECT_NEAR(MassOf(cut).first, 1000.0 * 1300 * 200, 1e-3);
  hsaVNBrepList_free(&cut);

  // Perforators from a tool sheet; the profile comes back as a sheet.
  vnbreplist* tool = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&tool, 900, 2100), 0);
  const DVec3d along{0, 0, 2};
  vnperforatorlist* perf = nullptr;
  // The tool is a 900 by 2100 sheet; the expected volume shows the depth comes from the 150
  // argument and not from the length 2 of the direction vector.
  ASSERT_EQ(hsaVNPerforatorList_constructFromBrepList(&perf, tool, &along, 150), 0);
  ASSERT_EQ(hsaVNPerforatorList_getCount(perf), 1);
  vnbreplist* profile = nullptr;
  ASSERT_EQ(hsaVNPerforator_getProfile2(perf, 0, &profile), 0);
  EXPECT_NEAR(MassOf(profile).first, 900.0 * 2100, 1e-6);
  ASSERT_EQ(hsaVNPerforatorList_getBrepList(perf, &cut), 0);
  EXPECT_NEAR(MassOf(cut).first, 900.0 * 2100 * 150, 1e-3);
  // With one perforator, index 1 is out of range.
  EXPECT_EQ(hsaVNPerforator_getProfile2(perf, 1, &profile), HSA_ERROR);
  // A depth of zero is refused.
  EXPECT_EQ(hsaVNPerforatorList_constructFromBrepList(&perf, tool, &along, 0), HSA_ERROR);
  hsaVNBrepList_free(&profile);
  hsaVNBrepList_free(&cut);
  hsaVNBrepList_free(&tool);
  hsaVNPerforatorList_free(&perf);
}

}  // namespace
