#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hostdata/Openings.h>
#include <hsa/core/owned.h>
#include <hsa/geom/brep.h>

#include "Boxes.h"

namespace {

using hostdata::testing::Box;

// A shaft through a slab voids the slab, not the wall below it that it touches, nor the wall above;
// of two hosts the one it shares most with; none when it lies in nothing.
TEST(Openings, AnOpeningVoidsTheElementItSharesMostWith) {
  const DRange3d shaft = Box(5000, 4000, 2800, 7000, 5000, 3000);
  const std::vector<DRange3d> hosts = {
      Box(0, 3900, 0, 8000, 4100, 2800),        // wall below: touches only
      Box(-100, -100, 2800, 8100, 6100, 3000),  // the slab
      Box(0, 3900, 3000, 8000, 4100, 5800),     // wall above: touches only
  };
  EXPECT_EQ(hostdata::VoidedHost(shaft, hosts, 0.1), std::optional<size_t>(1));
  const std::vector<DRange3d> two = {Box(5000, 4000, 2900, 6000, 5000, 3000), Box(5000, 4000, 2800, 7000, 5000, 3000)};
  EXPECT_EQ(hostdata::VoidedHost(shaft, two, 0.1), std::optional<size_t>(1));
  EXPECT_EQ(hostdata::VoidedHost(shaft, {hosts[0], hosts[2]}, 0.1), std::nullopt);
  EXPECT_EQ(hostdata::VoidedHost(shaft, {}, 0.1), std::nullopt);
}

bool Inside(const DRange3d& r, const DPoint3d& p) {
  return p.x > r.low.x && p.x < r.high.x && p.y > r.low.y && p.y < r.high.y && p.z > r.low.z && p.z < r.high.z;
}

// The faces of what is left of an element, as a host's ray test finds them: a ray stepping `step`
// at a time up to `reach` crosses a face wherever it comes into what is left or leaves it.
hostdata::MeetsFace FacesOf(const std::function<bool(const DPoint3d&)>& left, double step, double reach) {
  return [=](const DPoint3d& from, const DVec3d& direction, int* faces) {
    int crossed = 0;
    bool was = left(from);
    for (double t = step; t < reach; t += step) {
      const bool now = left({from.x + t * direction.x, from.y + t * direction.y, from.z + t * direction.z});
      crossed += now != was;
      was = now;
    }
    if (faces) *faces = crossed;
    return crossed > 0;
  };
}

// A cut drawn by its profile, a rectangle of its plane from `low` with sides `a` and `b`, swept by
// `sweep` through a wall 5000 long, 200 thick and 3000 high (the wall's own axes): it goes through
// where it cuts the wall clean across its thickness, whatever it was swept along, or stops within
// the tolerance (1) of its far face; a cut reaching one face is a recess.
TEST(Openings, ACutGoesThroughWhereItCutsItsElementCleanAcross) {
  const DRange3d wall = Box(0, 0, 0, 5000, 200, 3000);
  const struct {
    const char* name;
    DPoint3d low;
    DVec3d a, b, sweep;
    bool through;
  } cases[] = {
      {"a door swept up, flush with both faces", {1000, 0, 0}, {900, 0, 0}, {0, 200, 0}, {0, 0, 2100}, true},
      {"a window swept up beyond both faces", {2500, -50, 900}, {1000, 0, 0}, {0, 300, 0}, {0, 0, 1200}, true},
      {"a window swept across", {100, 0, 900}, {600, 0, 0}, {0, 0, 1200}, {0, 200, 0}, true},
      {"a door swept down from its head", {1000, 0, 2100}, {900, 0, 0}, {0, 200, 0}, {0, 0, -2100}, true},
      {"a window swept across from the far face", {100, 200, 900}, {600, 0, 0}, {0, 0, 1200}, {0, -200, 0}, true},
      {"a niche swept up", {4000, 0, 1000}, {600, 0, 0}, {0, 60, 0}, {0, 0, 1000}, false},
      {"a niche swept across", {4000, 0, 1000}, {600, 0, 0}, {0, 0, 1000}, {0, 60, 0}, false},
      {"a groove the wall's length along one face, swept up",
       {-10, 0, 1000},
       {5020, 0, 0},
       {0, 30, 0},
       {0, 0, 50},
       false},
      {"a wall's section swept along it", {2000, 0, 0}, {0, 200, 0}, {0, 0, 3000}, {124, 0, 0}, true},
      {"a cut without a sweep", {1000, 0, 0}, {900, 0, 0}, {0, 200, 0}, {0, 0, 0}, true},
      {"a window swept across, stopping half the tolerance short of the far face",
       {100, 0, 900},
       {600, 0, 0},
       {0, 0, 1200},
       {0, 199.5, 0},
       true},
      {"a niche swept across, stopping twice the tolerance short of the far face",
       {100, 0, 900},
       {600, 0, 0},
       {0, 0, 1200},
       {0, 198, 0},
       false},
  };
  std::vector<DPoint3d> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(
        {i & 1 ? wall.high.x : wall.low.x, i & 2 ? wall.high.y : wall.low.y, i & 4 ? wall.high.z : wall.low.z});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostdata::CutTool cut;
    hostdata::CutSpan span;
    const DPoint3d& o = c.low;
    span.toolPoints = {o,
                       {o.x + c.a.x, o.y + c.a.y, o.z + c.a.z},
                       {o.x + c.a.x + c.b.x, o.y + c.a.y + c.b.y, o.z + c.a.z + c.b.z},
                       {o.x + c.b.x, o.y + c.b.y, o.z + c.b.z}};
    cut.centroid = {o.x + (c.a.x + c.b.x) / 2, o.y + (c.a.y + c.b.y) / 2, o.z + (c.a.z + c.b.z) / 2};
    cut.sweep = c.sweep;
    for (const DPoint3d& p : span.toolPoints) {
      span.swept.Extend(p);
      span.swept.Extend(DPoint3d{p.x + c.sweep.x, p.y + c.sweep.y, p.z + c.sweep.z});
    }
    span.elementPoints = corners;
    const auto meets =
        FacesOf([&](const DPoint3d& p) { return Inside(wall, p) && !Inside(span.swept, p); }, 0.5, 20000);
    EXPECT_EQ(hostdata::CutGoesThrough(
                  cut, meets, [&] { return span; }, 1.0),
              c.through);
  }
}

// A curved wall 200 thick (radii 4900 to 5100 about the origin, from 10 to 100 degrees, 3000 high)
// whose inner face is in chords of half a degree, as a host keeps it, and a box cut 900 wide at 30.25
// degrees (between two corners of the chords), a door's: a box as deep as the wall is thick, flush
// with both faces at its middle, only touches the inner face there, the chord lying a twentieth of a
// unit inside its end, and goes through, as one from beyond the outer face to the inner one or one
// drawn in plan and swept up; one stopping 5 short of the inner face is a recess.
TEST(Openings, ACutFlushWithBothFacesOfACurvedWallGoesThrough) {
  constexpr double kDegree = 3.14159265358979323846 / 180, kInner = 4900, kOuter = 5100, kChord = 0.5 * kDegree;
  const double at = 30.25 * kDegree;
  const DVec3d radial{std::cos(at), std::sin(at), 0}, along{-std::sin(at), std::cos(at), 0};
  const auto wall = [&](const DPoint3d& p) {
    const double r = std::hypot(p.x, p.y), angle = std::atan2(p.y, p.x);
    if (!(p.z > 0 && p.z < 3000 && angle > 10 * kDegree && angle < 100 * kDegree && r < kOuter)) return false;
    // Beyond the chord of the inner circle its angle falls in.
    const double middle = 10 * kDegree + (std::floor((angle - 10 * kDegree) / kChord) + 0.5) * kChord;
    return p.x * std::cos(middle) + p.y * std::sin(middle) > kInner * std::cos(kChord / 2);
  };
  std::vector<DPoint3d> corners;
  for (double angle = 10; angle <= 100; angle += 5)
    for (double r : {kInner, kOuter})
      for (double z : {0.0, 3000.0})
        corners.push_back({r * std::cos(angle * kDegree), r * std::sin(angle * kDegree), z});
  const auto point = [&](double u, double t, double z) {
    return DPoint3d{u * radial.x + t * along.x, u * radial.y + t * along.y, z};
  };
  const struct {
    const char* name;
    double inner, outer;  // where the box lies along the radius through its middle
    bool plan;            // its profile the box's foot, swept up; else its outer side, swept in
    bool through;
  } cases[] = {
      {"flush with both faces", kInner, kOuter, false, true},
      {"from beyond the outer face to the inner one", kInner, kOuter + 100, false, true},
      {"from the outer face to beyond the inner one", kInner - 100, kOuter, false, true},
      {"stopping 5 short of the inner face", kInner + 5, kOuter, false, false},
      {"flush with both faces, drawn in plan and swept up", kInner, kOuter, true, true},
      {"stopping 5 short of the inner face, drawn in plan and swept up", kInner + 5, kOuter, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto box = [&](const DPoint3d& p) {
      const double u = p.x * radial.x + p.y * radial.y, t = p.x * along.x + p.y * along.y;
      return u > c.inner && u < c.outer && std::fabs(t) < 450 && p.z > 0 && p.z < 2100;
    };
    hostdata::CutTool cut;
    hostdata::CutSpan span;
    if (c.plan) {
      span.toolPoints = {point(c.inner, -450, 0), point(c.outer, -450, 0), point(c.outer, 450, 0),
                         point(c.inner, 450, 0)};
      cut.centroid = point((c.inner + c.outer) / 2, 0, 0);
      cut.sweep = {0, 0, 2100};
    } else {
      span.toolPoints = {point(c.outer, -450, 0), point(c.outer, 450, 0), point(c.outer, 450, 2100),
                         point(c.outer, -450, 2100)};
      cut.centroid = point(c.outer, 0, 1050);
      const double depth = c.outer - c.inner;
      cut.sweep = {-radial.x * depth, -radial.y * depth, 0};
    }
    for (const DPoint3d& p : span.toolPoints) {
      span.swept.Extend(p);
      span.swept.Extend(DPoint3d{p.x + cut.sweep.x, p.y + cut.sweep.y, p.z + cut.sweep.z});
    }
    span.elementPoints = corners;
    // Stepped finely enough to find the chord's sliver at the box's middle.
    const auto meets = FacesOf([&](const DPoint3d& p) { return wall(p) && !box(p); }, 0.02, 6000);
    EXPECT_EQ(hostdata::CutGoesThrough(
                  cut, meets, [&] { return span; }, 1.0),
              c.through);
  }
}

// How a cut meets a wall 5000 long, 200 thick and 3000 high (x, y, z), drawn by its profile (a
// rectangle from `low` with sides `a` and `b`) swept by `sweep`; the same wall turned 30 degrees about
// its start, and the cut with it.
TEST(Openings, ACutThatOnlyTouchesItsElementSaysWhichWayItWouldCutIntoIt) {
  using hostdata::CutContact;
  const struct {
    const char* name;
    DPoint3d low;
    DVec3d a, b, sweep;
    CutContact contact;
  } cases[] = {
      {"a door's opening against a face, swept away from it",
       {1000, 0, 0},
       {900, 0, 0},
       {0, 0, 2100},
       {0, -200, 0},
       CutContact::kTouchesAtStart},
      {"a window's opening against the other face, swept away from it",
       {2500, 200, 900},
       {1000, 0, 0},
       {0, 0, 1200},
       {0, 250, 0},
       CutContact::kTouchesAtStart},
      {"an opening swept up to a face, stopping there",
       {1000, -200, 0},
       {900, 0, 0},
       {0, 0, 2100},
       {0, 200, 0},
       CutContact::kTouchesAtEnd},
      {"an opening against the wall's end, swept on along it",
       {5000, 0, 0},
       {0, 200, 0},
       {0, 0, 2100},
       {300, 0, 0},
       CutContact::kTouchesAtStart},
      {"within a thousandth of its depth of the face",
       {1000, 0.1, 0},
       {900, 0, 0},
       {0, 0, 2100},
       {0, -200, 0},
       CutContact::kTouchesAtStart},
      {"a door through the wall", {1000, 0, 0}, {900, 0, 0}, {0, 0, 2100}, {0, 200, 0}, CutContact::kCuts},
      {"a niche", {4000, 0, 1000}, {600, 0, 0}, {0, 0, 1000}, {0, 60, 0}, CutContact::kCuts},
      {"a door swept up, flush with both faces",
       {1000, 0, 0},
       {900, 0, 0},
       {0, 200, 0},
       {0, 0, 2100},
       CutContact::kCuts},
      {"a box beside the face, swept along it",
       {1000, -200, 0},
       {0, 200, 0},
       {0, 0, 2100},
       {900, 0, 0},
       CutContact::kMisses},
      {"a box 50 off the face", {1000, -50, 0}, {900, 0, 0}, {0, 0, 2100}, {0, -200, 0}, CutContact::kMisses},
      {"a box beyond the wall's end", {6000, 0, 0}, {0, 200, 0}, {0, 0, 2100}, {-300, 0, 0}, CutContact::kMisses},
  };
  const double turn = std::acos(-1.0) / 6, c = std::cos(turn), s = std::sin(turn);
  for (const bool turned : {false, true}) {
    const auto place = [&](const DPoint3d& p) {
      return turned ? DPoint3d{c * p.x - s * p.y, s * p.x + c * p.y, p.z} : p;
    };
    const auto turnVector = [&](const DVec3d& v) {
      return turned ? DVec3d{c * v.x - s * v.y, s * v.x + c * v.y, v.z} : v;
    };
    std::vector<DPoint3d> wall;
    for (int i = 0; i < 8; ++i)
      wall.push_back(place({i & 1 ? 5000.0 : 0.0, i & 2 ? 200.0 : 0.0, i & 4 ? 3000.0 : 0.0}));
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (turned ? ", turned" : ""));
      const DPoint3d& o = k.low;
      const std::vector<DPoint3d> tool = {place(o), place({o.x + k.a.x, o.y + k.a.y, o.z + k.a.z}),
                                          place({o.x + k.a.x + k.b.x, o.y + k.a.y + k.b.y, o.z + k.a.z + k.b.z}),
                                          place({o.x + k.b.x, o.y + k.b.y, o.z + k.b.z})};
      EXPECT_EQ(hostdata::ContactOfCut(tool, turnVector(k.sweep), wall, 0.2), k.contact);
    }
    // A tool of faces, cutting as it stands (unswept), from `low` to `high`: it cuts or misses, with
    // no face to be turned from.
    const struct {
      const char* name;
      DPoint3d low, high;
      CutContact contact;
    } solids[] = {
        {"a box of faces flush with both faces", {1000, 0, 900}, {2000, 200, 2100}, CutContact::kCuts},
        {"a box of faces in a niche", {1000, 50, 900}, {2000, 150, 2100}, CutContact::kCuts},
        {"a box of faces beside the face", {1000, -400, 900}, {2000, -100, 2100}, CutContact::kMisses},
        {"a box of faces against the face", {1000, -300, 900}, {2000, 0, 2100}, CutContact::kMisses},
        {"a box of faces above the wall", {1000, 0, 3000}, {2000, 200, 4000}, CutContact::kMisses},
        {"a flat tool", {1000, 0, 900}, {2000, 200, 900}, CutContact::kCuts},
    };
    for (const auto& k : solids) {
      SCOPED_TRACE(std::string(k.name) + (turned ? ", turned" : ""));
      std::vector<DPoint3d> tool;
      for (int i = 0; i < 8; ++i)
        tool.push_back(place({i & 1 ? k.high.x : k.low.x, i & 2 ? k.high.y : k.low.y, i & 4 ? k.high.z : k.low.z}));
      EXPECT_EQ(hostdata::ContactOfCut(tool, {0, 0, 0}, wall, 0.2), k.contact);
    }
  }
  // Nothing to say without points, nor of a single point.
  EXPECT_EQ(hostdata::ContactOfCut({{0, 0, 0}}, {0, 0, 0}, {{1, 1, 1}}, 0.2), CutContact::kCuts);
  EXPECT_EQ(hostdata::ContactOfCut({}, {0, 1, 0}, {{1, 1, 1}}, 0.2), CutContact::kCuts);
}

// A door's opening against the face of a wall at y = 0, swept away from it (-y) by 300, and the
// elements it voids: where it cuts any it cuts; it touches where the others it touches are touched
// from the same side (turned, it cuts into each by its depth); it misses them all, or it stands
// between two it touches from either side; an element whose body could not be read has no say.
TEST(Openings, ACutTouchingOneOfTheElementsItVoidsIsTurnedIntoThem) {
  using hostdata::CutContact;
  const auto box = [](double y0, double y1) {
    std::vector<DPoint3d> points;
    for (int i = 0; i < 8; ++i) points.push_back({i & 1 ? 5000.0 : 0.0, i & 2 ? y1 : y0, i & 4 ? 3000.0 : 0.0});
    return points;
  };
  const std::vector<DPoint3d> tool = {{1000, 0, 0}, {1900, 0, 0}, {1900, 0, 2100}, {1000, 0, 2100}};
  const DVec3d sweep{0, -300, 0};
  const std::vector<DPoint3d> wall = box(0, 200), lining = box(200, 300), before = box(-600, -300),
                              through = box(-100, 100), far = box(4000, 4200), none;
  const struct {
    const char* name;
    std::vector<std::vector<DPoint3d>> elements;
    CutContact contact;
  } cases[] = {
      {"the wall alone", {wall}, CutContact::kTouchesAtStart},
      {"its lining read first, then the wall", {lining, wall}, CutContact::kTouchesAtStart},
      {"the wall, and one it cuts", {wall, through}, CutContact::kCuts},
      {"one it cuts, then the wall", {through, wall}, CutContact::kCuts},
      {"an element it stops at, read first, and the wall", {before, wall}, CutContact::kMisses},
      {"an element it stops at alone", {before, far}, CutContact::kTouchesAtEnd},
      {"elements it misses", {lining, far}, CutContact::kMisses},
      {"an element that could not be read, and the wall", {none, wall}, CutContact::kTouchesAtStart},
      {"no element that could be read", {none, none}, CutContact::kCuts},
      {"no element", {}, CutContact::kCuts},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hostdata::ContactOfCutWithElements(tool, sweep, c.elements, 0.3), c.contact) << c.name;
}

// A cut across a wall's layers stops short of a face by more than the tolerance or reaches both.
TEST(Openings, ACutAcrossTheLayersIsARecessWhereItStopsShortOfAFace) {
  const struct {
    double low, high;
    bool recess;
  } cases[] = {{0, 200, false}, {-50, 250, false}, {0.05, 199.95, false},
               {0, 60, true},   {140, 200, true},  {0.2, 200, true}};
  for (const auto& c : cases) EXPECT_EQ(hostdata::IsRecessAcross(c.low, c.high, 0, 200, 0.1), c.recess) << c.low;
}

// Pieces that cuts take from a wall's layers (x along the wall, y across it, z up) make one opening
// where they share volume, or where they lie one behind the other across the wall and their union is
// fewer pieces than they were; a door between two windows, sharing a jamb, keeps its own.
TEST(Openings, PiecesCutFromNeighbouringLayersMakeOneOpening) {
  const struct {
    const char* name;
    DRange3d a, b;
    bool clash;
    int united, apart;
    bool one;
  } cases[] = {
      {"the pieces of one door from two layers", Box(1000, 0, 0, 1900, 100, 2100), Box(1000, 100, 0, 1900, 200, 2100),
       false, 1, 2, true},
      {"pieces sharing volume", Box(1000, 0, 0, 1900, 120, 2100), Box(1000, 100, 0, 1900, 200, 2100), true, 0, 0, true},
      {"a door and a window sharing a jamb", Box(1000, 0, 0, 1900, 200, 2100), Box(1900, 0, 900, 2900, 200, 2100),
       false, 1, 2, false},
      {"behind each other, their union not joined", Box(1000, 0, 0, 1900, 100, 2100),
       Box(1000, 100, 0, 1900, 200, 2100), false, 2, 2, false},
      {"behind each other, their union unknown", Box(1000, 0, 0, 1900, 100, 2100), Box(1000, 100, 0, 1900, 200, 2100),
       false, -1, 2, false},
      {"only their edges behind each other", Box(1000, 0, 0, 1900, 100, 2100), Box(1899.5, 100, 0, 2800, 200, 2100),
       false, 1, 2, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hostdata::PiecesOfOneOpening(c.a, c.b, c.clash, c.united, c.apart, 1.0), c.one) << c.name;
}

// The points bounding an arc by three of its points span the arc's own range, whichever way round it
// runs: its ends and where it turns along x or y between them.
TEST(Openings, AnArcIsBoundedWhereItTurns) {
  const auto at = [](double degrees) {
    const double a = degrees * std::acos(-1.0) / 180;
    return DPoint3d{10 + 5 * std::cos(a), 20 + 5 * std::sin(a), 0};
  };
  const struct {
    const char* name;
    DPoint3d start, middle, end;
    DRange3d range;
  } cases[] = {
      {"within a quarter", at(10), at(40), at(80), Box(at(80).x, at(10).y, 0, at(10).x, at(80).y, 0)},
      {"over the top, counter-clockwise", at(30), at(90), at(150), Box(at(150).x, at(30).y, 0, at(30).x, 25, 0)},
      {"over the top, clockwise", at(150), at(90), at(30), Box(at(150).x, at(30).y, 0, at(30).x, 25, 0)},
      {"the long way round", at(30), at(270), at(150), Box(5, 15, 0, 15, at(30).y, 0)},
      {"points in a line", {0, 0, 0}, {1, 1, 0}, {3, 3, 0}, Box(0, 0, 0, 3, 3, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DPoint3d> points;
    hostdata::AppendArcBounds(c.start, c.middle, c.end, points);
    DRange3d range = DRange3d::Empty();
    for (const DPoint3d& p : points) range.Extend(p);
    EXPECT_NEAR(range.low.x, c.range.low.x, 1e-9);
    EXPECT_NEAR(range.low.y, c.range.low.y, 1e-9);
    EXPECT_NEAR(range.high.x, c.range.high.x, 1e-9);
    EXPECT_NEAR(range.high.y, c.range.high.y, 1e-9);
  }
}

// The corners of a box, turned about the z axis through the origin by `turn` radians.
std::vector<DPoint3d> Corners(const DRange3d& box, double turn = 0) {
  std::vector<DPoint3d> out;
  for (int k = 0; k < 8; ++k) {
    const double x = k & 1 ? box.high.x : box.low.x, y = k & 2 ? box.high.y : box.low.y;
    out.push_back({x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn),
                   k & 4 ? box.high.z : box.low.z});
  }
  return out;
}

// A wall 4000 long, 300 thick across y, 2700 high, has holes a boolean result took away; an opening's
// outline on its face y = 0 (or inside it) is swept across it. A hole lies within the cut where the cut
// takes all of it that lies in the wall, however far beyond the wall the hole reaches; one wider than
// the cut, beside it, or through a wall the cut only recesses is no hole of that opening.
TEST(Openings, AHoleTheBodyHasIsTheOpeningsWhereItLiesWithinItsCut) {
  const DRange3d wall = Box(0, 0, 0, 4000, 300, 2700);
  const auto outline = [](double x0, double x1, double y, double z0, double z1) {
    return std::vector<DPoint3d>{{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
  };
  const struct {
    const char* what;
    DRange3d hole;
    std::vector<DPoint3d> profile;
    DVec3d sweep;
    bool bothWays;
    bool within;
  } cases[] = {
      {"the window's own solid",
       Box(400, 0, 900, 1600, 300, 2100),
       outline(400, 1600, 0, 900, 2100),
       {0, 300, 0},
       false,
       true},
      {"a hole smaller than the cut",
       Box(500, 0, 1000, 1500, 300, 2000),
       outline(400, 1600, 0, 900, 2100),
       {0, 300, 0},
       false,
       true},
      {"a hole longer than the wall is thick",
       Box(400, -100, 900, 1600, 400, 2100),
       outline(400, 1600, 0, 900, 2100),
       {0, 300, 0},
       false,
       true},
      {"a door's hole reaching below the wall",
       Box(2350, 0, -50, 3250, 300, 2100),
       outline(2350, 3250, 0, 0, 2100),
       {0, 300, 0},
       false,
       true},
      {"the cut swept both ways from the middle",
       Box(400, 0, 900, 1600, 300, 2100),
       outline(400, 1600, 150, 900, 2100),
       {0, 160, 0},
       true,
       true},
      {"the cut swept back from the far face",
       Box(400, 0, 900, 1600, 300, 2100),
       outline(400, 1600, 300, 900, 2100),
       {0, -300, 0},
       false,
       true},
      {"within a millimetre",
       Box(399.5, 0, 899.5, 1600.5, 300, 2100.5),
       outline(400, 1600, 0, 900, 2100),
       {0, 300, 0},
       false,
       true},
      {"wider than the cut",
       Box(398, 0, 900, 1600, 300, 2100),
       outline(400, 1600, 0, 900, 2100),
       {0, 300, 0},
       false,
       false},
      {"beside the cut",
       Box(2000, 0, 900, 2500, 300, 2100),
       outline(400, 1600, 0, 900, 2100),
       {0, 300, 0},
       false,
       false},
      {"through the wall the cut only recesses",
       Box(400, 0, 900, 1600, 300, 2100),
       outline(400, 1600, 0, 900, 2100),
       {0, 100, 0},
       false,
       false},
      {"a cut swept along the wall's face",
       Box(400, 0, 900, 1600, 300, 2100),
       outline(400, 1600, 0, 900, 2100),
       {300, 0, 0},
       false,
       false},
      {"a cut of no outline",
       Box(400, 0, 900, 1600, 300, 2100),
       {{400, 0, 900}, {1600, 0, 900}},
       {0, 300, 0},
       false,
       false},
      {"a cut of no depth",
       Box(400, 0, 900, 1600, 300, 2100),
       outline(400, 1600, 0, 900, 2100),
       {0, 0, 0},
       false,
       false},
  };
  for (const double turn : {0.0, 0.5235987755982988}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (turn != 0 ? ", turned" : ""));
      // The whole case turned about z.
      std::vector<DPoint3d> profile;
      for (const DPoint3d& p : c.profile)
        profile.push_back(
            {p.x * std::cos(turn) - p.y * std::sin(turn), p.x * std::sin(turn) + p.y * std::cos(turn), p.z});
      const DVec3d sweep{c.sweep.x * std::cos(turn) - c.sweep.y * std::sin(turn),
                         c.sweep.x * std::sin(turn) + c.sweep.y * std::cos(turn), c.sweep.z};
      EXPECT_EQ(hostdata::IsHoleWithinCut(Corners(c.hole, turn), profile, sweep, c.bothWays, Corners(wall, turn), 1.0),
                c.within);
    }
  }
  // Nothing to measure is no hole of the opening.
  const std::vector<DPoint3d> window = outline(400, 1600, 0, 900, 2100);
  EXPECT_FALSE(hostdata::IsHoleWithinCut({}, window, {0, 300, 0}, false, Corners(wall), 1.0));
  EXPECT_FALSE(
      hostdata::IsHoleWithinCut(Corners(Box(400, 0, 900, 1600, 300, 2100)), window, {0, 300, 0}, false, {}, 1.0));
}

// A door or window fills the opening whose cut holds the most of its range, not the one whose range
// box holds it: of a wedge (in plan from its apex at the origin out to x 10000, 2000 wide there, 3000
// high) and a box cut beside it, a window in the box fills the box though the wedge's range holds
// it, a door in the wedge the wedge, and one across both the one holding more of it. A filler meeting
// one opening's range fills it unmeasured; one no cut holds leaves the choice to the ranges.
TEST(Openings, AFillerFillsTheOpeningWhoseCutHoldsTheMostOfIt) {
  const DPoint3d plan[] = {{0, 0, 0}, {10000, -1000, 0}, {10000, 1000, 0}};
  const DVec3d up{0, 0, 1};
  vnpolylist* profile = nullptr;
  vnpolylist* faces = nullptr;
  hsa::Owned<hsaVNBrepList_free> wedge, box;
  ASSERT_EQ(hsaVNPolyList_construct(&profile, plan, 3), 0);
  ASSERT_EQ(hsaVNPolyList_constructLinearExtrusion(profile, &up, 3000, &faces), 0);
  hsaVNPolyList_free(&profile);
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(wedge.Out(), &faces), 0);
  const DRange3d boxCut = Box(2400, 400, 900, 3600, 1000, 2100);
  ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &boxCut), 0);
  const std::vector<const vnbreplist*> cuts = {wedge.get(), box.get()};
  const struct {
    const char* name;
    DRange3d filler;
    std::vector<size_t> meeting;  // the cuts whose ranges it meets
    std::vector<double> volumes;  // within each of them
    std::optional<size_t> fills;
  } cases[] = {
      {"a window beside the wedge, in its range", Box(2500, 500, 1000, 3500, 900, 2000), {0, 1}, {0, 4e8}, 1},
      {"a door in the wedge", Box(8000, -200, 0, 9000, 200, 2100), {0, 1}, {8.4e8, 0}, 0},
      // In the wedge from x 3400 (where it is 680 wide) to 3600 its part of y 0 to 600: a
      // trapezium of 200 by 340 to 360, 1000 high; in the box the rest of x 3400 to 3600 above y 400.
      {"across both", Box(3400, 0, 1000, 3600, 600, 2000), {0, 1}, {0.7e8, 0.4e8}, 0},
      {"in neither cut", Box(5000, 1200, 0, 5500, 1500, 1000), {0, 1}, {0, 0}, std::nullopt},
      {"meeting one range", Box(8000, -200, 0, 9000, 200, 2100), {0}, {-1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.meeting.size() && c.volumes[i] >= 0; ++i)
      EXPECT_NEAR(hostdata::VolumeWithin(c.filler, cuts[c.meeting[i]]), c.volumes[i], 1e-6 * 8.4e8);
    int asked = 0;
    EXPECT_EQ(hostdata::FilledOpening(c.meeting.size(),
                                      [&](size_t i) {
                                        ++asked;
                                        return hostdata::VolumeWithin(c.filler, cuts[c.meeting[i]]);
                                      }),
              c.fills);
    EXPECT_EQ(asked, c.meeting.size() > 1 ? static_cast<int>(c.meeting.size()) : 0);
  }
  EXPECT_EQ(hostdata::VolumeWithin(Box(8000, 0, 0, 9000, 0, 2100), wedge.get()), -1) << "a flat range";
  EXPECT_EQ(hostdata::VolumeWithin(Box(8000, -200, 0, 9000, 200, 2100), nullptr), -1) << "no cut";
  EXPECT_EQ(hostdata::FilledOpening(0, [](size_t) { return 1.0; }), std::nullopt);
}

}  // namespace
