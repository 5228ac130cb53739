// Curved standard walls read back as host arc walls: the arc recipe made from a wall's arc axis runs as
// far along its arc as the wall's body reaches, or the wall keeps its outline where its body is no band
// of its layers (ArcWallFootprints.h).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <hostdata/WallClass.h>
#include <hsa/framework/forms.h>

#include "entities/ArcWallFootprints.h"
#include "entities/ChordTolerance.h"
#include "entities/WallFootprints.h"
#include "entities/WallReading.h"
#include "ifc2x3/IfcWallStandardCase.h"

namespace wallimport {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

struct Band {
  DPoint2d centre;
  double radii[2];  // inner, outer
  double tolerance, chord;

  // Which circle the point lies on: 0 inner, 1 outer, -1 neither.
  int CircleOf(const DPoint2d& p) const {
    const double d = PlanDistance(centre, p);
    for (int k : {0, 1})
      if (std::fabs(d - radii[k]) <= tolerance) return k;
    return -1;
  }
  // An edge between two points of one circle that runs along it: its middle lies within the chord
  // tolerance inside the circle (a chord of the arc it strokes), never outside.
  bool Chord(const DPoint2d& a, const DPoint2d& b, int circle) const {
    const double d = PlanDistance(centre, DPoint2d{(a.x + b.x) / 2, (a.y + b.y) / 2});
    return d <= radii[circle] + tolerance && d >= radii[circle] - chord - tolerance;
  }
};

// A closed loop whose every point lies on the one circle, each edge a chord of it.
bool LoopAlong(const Band& band, const std::vector<DPoint2d>& loop, int circle) {
  if (loop.size() < 3) return false;
  for (size_t i = 0; i < loop.size(); ++i)
    if (band.CircleOf(loop[i]) != circle || !band.Chord(loop[i], loop[(i + 1) % loop.size()], circle)) return false;
  return true;
}

}  // namespace

ArcWallRoad RoadOfArcWallBody(const ArcWallFootprints& footprints, double tolerance, double chord) {
  const double sense = footprints.sweep > 0 ? 1.0 : -1.0;
  const double span = std::fabs(footprints.sweep);
  const double low = hostdata::ArcRadiusLeftOf(footprints.radius, footprints.sweep, footprints.low);
  const double high = hostdata::ArcRadiusLeftOf(footprints.radius, footprints.sweep, footprints.high);
  const Band band{footprints.centre, {std::min(low, high), std::max(low, high)}, tolerance, chord};
  const std::vector<DPoint2d> outline = DistinctPoints(footprints.outline, tolerance);
  const std::vector<DPoint2d> hole = DistinctPoints(footprints.hole, tolerance);
  if (!(band.radii[0] > tolerance) || !(band.radii[1] - band.radii[0] > tolerance) || outline.size() < 3) return {};
  // A full turn: the ring between the circles, its outside the outer one and its hole the inner one.
  if (span >= kTurn) {
    if (LoopAlong(band, outline, 1) && LoopAlong(band, hole, 0)) return {true, 0.0, span};
    return {};
  }
  if (!footprints.hole.empty()) return {};
  // Angles along the axis from its start, in its sense, read about the middle of the axis so that a
  // body running beyond either end reads on from it.
  std::vector<double> along;
  for (const DPoint2d& p : outline) {
    const double turned = sense * (std::atan2(p.y - band.centre.y, p.x - band.centre.x) - footprints.start);
    along.push_back(span / 2 + std::remainder(turned - span / 2, kTurn));
  }
  const double from = *std::min_element(along.begin(), along.end());
  const double to = *std::max_element(along.begin(), along.end());
  // Every edge runs along one circle or is a radial end: the band from one end to the other.
  int ends[2] = {0, 0};  // radial edges at the first end and at the last
  for (size_t i = 0; i < outline.size(); ++i) {
    const size_t j = (i + 1) % outline.size();
    const int a = band.CircleOf(outline[i]), b = band.CircleOf(outline[j]);
    if (a < 0 || b < 0) return {};
    if (a == b) {
      if (!band.Chord(outline[i], outline[j], a)) return {};
      continue;
    }
    bool radial = false;
    for (int end : {0, 1}) {
      const double at = end == 0 ? from : to;
      if (std::fabs(along[i] - at) * band.radii[a] <= tolerance &&
          std::fabs(along[j] - at) * band.radii[b] <= tolerance) {
        ++ends[end];
        radial = true;
      }
    }
    if (!radial) return {};
  }
  if (ends[0] != 1 || ends[1] != 1 || !((to - from) * band.radii[1] > tolerance)) return {};
  // Ends within the tolerance of the axis' are the axis'.
  const double slack = tolerance / band.radii[1];
  return {true, std::fabs(from) <= slack ? 0.0 : from, std::fabs(to - span) <= slack ? span : to};
}

}  // namespace wallimport

namespace {

// The plan of the wall's body and of its arc recipe, in the wall's frame. False where there is
// nothing to compare: a body that is no upright sweep of one flat polygon (with one hole at most),
// layers that do not run across the axis.
bool ArcFootprintsOf(ifc2x3::IfcWallStandardCase* wall, vnformrecipe* recipe, double thickness, double tolerance,
                     double lengthScale, double angleScale, wallimport::ArcWallFootprints* out) {
  DPoint3d centre;
  if (!hsaVNFormRecipe_isArcRecipe(recipe, &centre, &out->radius, &out->sweep, &out->start) ||
      wallimport::LayerFacesOf(wall, thickness, lengthScale, &out->low, &out->high) !=
          wallimport::LayerUsage::kAcrossAxis)
    return false;
  out->centre = DPoint2d{centre.x, centre.y};
  return wallimport::BodyPlanOf(wall, lengthScale, angleScale, tolerance, &out->outline, &out->hole);
}

}  // namespace

namespace ifc2x3 {

VNTarquenResult IfcWallStandardCase::FitArcToBody(vnformrecipe* recipe, double thickness, double tolerance,
                                                  double lengthScale, double angleScale, bool* outline) {
  if (!recipe || !outline) return VNTarquen_FAILURE;
  *outline = false;
  wallimport::ArcWallFootprints footprints;
  // Without a footprint to compare the wall runs along its axis, as a straight one does.
  if (!ArcFootprintsOf(this, recipe, thickness, tolerance, lengthScale, angleScale, &footprints))
    return VNTarquen_SUCCESS;
  const wallimport::ArcWallRoad road = wallimport::RoadOfArcWallBody(footprints, tolerance, CurveChordTolerance());
  if (!road.standard) {
    *outline = true;
    return VNTarquen_SUCCESS;
  }
  if (road.from == 0.0 && road.to == std::fabs(footprints.sweep)) return VNTarquen_SUCCESS;
  DPoint3d centre;
  hsaVNFormRecipe_isArcRecipe(recipe, &centre);
  const double sense = footprints.sweep > 0 ? 1.0 : -1.0;
  return hsaVNFormRecipeArc_setBase(recipe, &centre, footprints.radius, footprints.start + sense * road.from,
                                    sense * (road.to - road.from));
}

}  // namespace ifc2x3
