#include <hostdata/Openings.h>

#include <hostdata/Units.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>

namespace hostdata {

namespace {

// How much of an element beyond where a cut stops counts for nothing: a millimetre.
constexpr double kCutReachMetres = 0.001;

double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A unit axis across the unit sweep: along the tool's first edge that is not along the sweep, else
// any.
DVec3d AxisAcross(const std::vector<DPoint3d>& points, const DVec3d& sweep) {
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    DVec3d edge{points[i + 1].x - points[i].x, points[i + 1].y - points[i].y, points[i + 1].z - points[i].z};
    const double along = Dot(edge, sweep);
    edge = {edge.x - along * sweep.x, edge.y - along * sweep.y, edge.z - along * sweep.z};
    if (edge.Normalize() > 1e-9) return edge;
  }
  DVec3d any = Cross(sweep, std::fabs(sweep.z) < 0.9 ? DVec3d{0, 0, 1} : DVec3d{1, 0, 0});
  any.Normalize();
  return any;
}

// Where the points lie along the unit axis: the lowest and the highest.
struct Span {
  double low = 0, high = 0;
};
Span SpanAlong(const std::vector<DPoint3d>& points, const DVec3d& axis) {
  Span span;
  for (size_t i = 0; i < points.size(); ++i) {
    const double at = Dot({points[i].x, points[i].y, points[i].z}, axis);
    span.low = i == 0 ? at : std::min(span.low, at);
    span.high = i == 0 ? at : std::max(span.high, at);
  }
  return span;
}

// How far the points spread along the unit axis.
double Extent(const std::vector<DPoint3d>& points, const DVec3d& axis) {
  const Span span = SpanAlong(points, axis);
  return span.high - span.low;
}

// How much two spans share; below 0 the gap between them.
double Shared(const Span& a, const Span& b) { return std::min(a.high, b.high) - std::max(a.low, b.low); }

}  // namespace

CutContact ContactOfCut(const std::vector<DPoint3d>& toolPoints, const DVec3d& sweep,
                        const std::vector<DPoint3d>& elementPoints, double tolerance) {
  DVec3d along = sweep;
  const double depth = along.Normalize();
  // Without points there is nothing to turn.
  if (toolPoints.empty() || elementPoints.empty()) return CutContact::kCuts;
  // A tool that cuts as it stands (a solid) misses where the element lies apart from it along one of
  // its own axes: its first edge, the next edge across it, and the axis across both.
  if (depth == 0) {
    const DVec3d any{0, 0, 0};
    const DVec3d first = AxisAcross(toolPoints, any);
    const DVec3d second = AxisAcross(toolPoints, first);
    DVec3d third = Cross(first, second);
    // A point, a line or a flat tool takes nothing: nothing to tell.
    if (third.Normalize() < 0.5 || Extent(toolPoints, third) <= tolerance) return CutContact::kCuts;
    for (const DVec3d& axis : {first, second, third})
      if (Shared(SpanAlong(toolPoints, axis), SpanAlong(elementPoints, axis)) <= tolerance) return CutContact::kMisses;
    return CutContact::kCuts;
  }
  // Across the sweep the tool covers what its profile covers.
  const DVec3d a = AxisAcross(toolPoints, along);
  for (const DVec3d& across : {a, Cross(along, a)})
    if (Shared(SpanAlong(toolPoints, across), SpanAlong(elementPoints, across)) <= tolerance)
      return CutContact::kMisses;
  Span tool = SpanAlong(toolPoints, along);
  tool.high += depth;
  const Span element = SpanAlong(elementPoints, along);
  const double shared = Shared(tool, element);
  if (shared > tolerance) return CutContact::kCuts;
  if (std::fabs(element.high - tool.low) <= tolerance) return CutContact::kTouchesAtStart;
  if (std::fabs(element.low - tool.high) <= tolerance) return CutContact::kTouchesAtEnd;
  return CutContact::kMisses;
}

CutContact ContactOfCutWithElements(const std::vector<DPoint3d>& toolPoints, const DVec3d& sweep,
                                    const std::vector<std::vector<DPoint3d>>& elements, double tolerance) {
  bool atStart = false, atEnd = false, any = false;
  for (const std::vector<DPoint3d>& element : elements) {
    if (element.empty()) continue;
    any = true;
    switch (ContactOfCut(toolPoints, sweep, element, tolerance)) {
      case CutContact::kCuts:
        return CutContact::kCuts;
      case CutContact::kTouchesAtStart:
        atStart = true;
        break;
      case CutContact::kTouchesAtEnd:
        atEnd = true;
        break;
      case CutContact::kMisses:
        break;
    }
  }
  if (!any) return CutContact::kCuts;  // nothing to turn against
  if (atStart != atEnd) return atStart ? CutContact::kTouchesAtStart : CutContact::kTouchesAtEnd;
  return CutContact::kMisses;
}

bool IsRecessAcross(double low, double high, double faceLow, double faceHigh, double tolerance) {
  return low > faceLow + tolerance || high < faceHigh - tolerance;
}

namespace {

// Whether a ray from the origin along the unit direction leaves the element through the cut, which
// reaches `reach` along it from the origin: the ray meets no face, or the point the tolerance past
// that reach lies outside the element (the ray crosses an even number of faces from it on): what it
// met was the element ending where the cut stops.
bool LeavesThroughCut(const MeetsFace& meets, const DPoint3d& origin, const DVec3d& unit, double reach,
                      double tolerance) {
  if (!meets(origin, unit, nullptr)) return true;
  const double past = std::max(reach, 0.0) + tolerance;
  const DPoint3d beyond{origin.x + past * unit.x, origin.y + past * unit.y, origin.z + past * unit.z};
  int faces = 0;
  meets(beyond, unit, &faces);
  return faces % 2 == 0;
}

}  // namespace

bool CutGoesThrough(const CutTool& cut, const MeetsFace& meets, const std::function<CutSpan()>& span,
                    double tolerance) {
  DVec3d sweep = cut.sweep;
  // Without a sweep there is nothing to stop short of.
  const double depth = sweep.Normalize();
  if (depth == 0) return true;
  if (LeavesThroughCut(meets, cut.centroid, sweep, depth, tolerance)) return true;
  const CutSpan s = span();
  if (s.swept.IsEmpty() || s.elementPoints.empty()) return false;
  const DVec3d a = AxisAcross(s.toolPoints, sweep);
  const DVec3d b = Cross(sweep, a);
  const DVec3d across = Extent(s.elementPoints, b) < Extent(s.elementPoints, a) ? b : a;
  const DPoint3d middle{(s.swept.low.x + s.swept.high.x) / 2, (s.swept.low.y + s.swept.high.y) / 2,
                        (s.swept.low.z + s.swept.high.z) / 2};
  // How far the tool reaches either way along that axis from the middle.
  const double at = Dot({middle.x, middle.y, middle.z}, across);
  const Span tool = SpanAlong(s.toolPoints, across);
  return LeavesThroughCut(meets, middle, across, tool.high - at, tolerance) &&
         LeavesThroughCut(meets, middle, DVec3d{-across.x, -across.y, -across.z}, at - tool.low, tolerance);
}

double CutReachTolerance(PlxModelRef* model) { return kCutReachMetres * UorsPerMetre(model); }

bool PiecesOfOneOpening(const DRange3d& a, const DRange3d& b, bool clash, int unitedPieces, int apartPieces,
                        double tolerance) {
  if (clash) return true;
  const bool stacked = std::min(a.high.x, b.high.x) - std::max(a.low.x, b.low.x) > tolerance &&
                       std::min(a.high.z, b.high.z) - std::max(a.low.z, b.low.z) > tolerance;
  return stacked && unitedPieces > 0 && unitedPieces < apartPieces;
}

std::optional<CutTool> CutToolOf(const vnfeature* feature, const vnbreplist* tool) {
  CutTool cut;
  double first = 0, second = 0;
  if (!feature || !tool || hsaVNFeature_getDirection(feature, &cut.sweep) != 0 ||
      hsaVNBrepList_getMassProperties(tool, &first, &second, &cut.centroid) != 0)
    return std::nullopt;
  return cut;
}

CutSpan CutSpanOf(const vnfeature* feature, const vnbreplist* tool, const vnbreplist* element) {
  CutSpan span;
  if (!feature || hsaVNFeature_getRange(feature, &span.swept) != 0) span.swept = DRange3d::Empty();
  span.toolPoints = VerticesOf(tool);
  span.elementPoints = VerticesOf(element);
  return span;
}

std::vector<DPoint3d> VerticesOf(const vnbreplist* body) {
  DPoint3d* points = nullptr;
  int n = 0;
  if (!body || hsaVNBrepList_getVertexLocations(body, &points, &n) != 0) return {};
  std::vector<DPoint3d> out(points, points + std::max(n, 0));
  std::free(points);
  return out;
}

std::optional<size_t> FilledOpening(size_t count, const std::function<double(size_t)>& within) {
  if (count == 1) return 0;
  std::optional<size_t> best;
  double most = 0;
  for (size_t i = 0; i < count; ++i)
    if (const double volume = within(i); volume > most) {
      most = volume;
      best = i;
    }
  return best;
}

double VolumeWithin(const DRange3d& range, const vnbreplist* solids) {
  hsa::Owned<hsaVNBrepList_free> box, common;
  double volume = 0;
  if (!solids || hsaVNBrepList_getCount(solids) == 0 || hsaVNBrepList_constructSlab(box.Out(), &range) != 0 ||
      hsaVNBrepList_commonSolids(common.Out(), box.get(), solids) != 0 || !common.get())
    return -1;
  if (hsaVNBrepList_getCount(common.get()) == 0) return 0;
  return hsaVNBrepList_getMassProperties(common.get(), &volume, nullptr, nullptr) == 0 ? volume : -1;
}

void AppendArcBounds(const DPoint3d& start, const DPoint3d& middle, const DPoint3d& end, std::vector<DPoint3d>& out) {
  out.push_back(start);
  // The centre where the perpendicular bisectors of the two chords meet.
  const double ax = middle.x - start.x, ay = middle.y - start.y, bx = end.x - start.x, by = end.y - start.y;
  const double d = 2 * (ax * by - ay * bx);
  const double scale = std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)});
  if (std::fabs(d) <= 1e-12 * scale * scale) {
    out.push_back(middle);
    out.push_back(end);
    return;
  }
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  const DPoint3d centre{start.x + (by * a2 - ay * b2) / d, start.y + (ax * b2 - bx * a2) / d, 0};
  const double radius = std::hypot(start.x - centre.x, start.y - centre.y);
  constexpr double kTurn = 2 * 3.14159265358979323846;
  const auto angle = [&](const DPoint3d& p) { return std::atan2(p.y - centre.y, p.x - centre.x); };
  const auto turned = [&](double from, double to) {  // counter-clockwise, in [0, 2 pi)
    const double a = std::fmod(to - from, kTurn);
    return a < 0 ? a + kTurn : a;
  };
  const double a0 = angle(start), sweep = turned(a0, angle(end));
  // Counter-clockwise where the middle comes before the end that way round.
  const bool counter = turned(a0, angle(middle)) < sweep;
  for (int k = 0; k < 4; ++k) {
    const double q = k * kTurn / 4;
    if (counter ? turned(a0, q) < sweep : turned(q, a0) < kTurn - sweep)
      out.push_back({centre.x + radius * std::cos(q), centre.y + radius * std::sin(q), 0});
  }
  out.push_back(end);
}

std::optional<size_t> VoidedHost(const DRange3d& opening, const std::vector<DRange3d>& hosts, double tolerance) {
  std::optional<size_t> best;
  double most = 0;
  for (size_t i = 0; i < hosts.size(); ++i) {
    const DRange3d& host = hosts[i];
    const double dx = std::min(host.high.x, opening.high.x) - std::max(host.low.x, opening.low.x);
    const double dy = std::min(host.high.y, opening.high.y) - std::max(host.low.y, opening.low.y);
    const double dz = std::min(host.high.z, opening.high.z) - std::max(host.low.z, opening.low.z);
    if (dx <= tolerance || dy <= tolerance || dz <= tolerance) continue;
    if (dx * dy * dz > most) {
      most = dx * dy * dz;
      best = i;
    }
  }
  return best;
}

bool IsHoleOfOpening(const std::vector<DPoint3d>& hole, const Transform& toWorld, const DVec3d& sweep,
                     const DRange3d& opening, double tolerance) {
  DRange3d prism = DRange3d::Empty();
  for (const DPoint3d& p : hole) {
    prism.Extend(toWorld.Multiply(p));
    prism.Extend(toWorld.Multiply(DPoint3d{p.x + sweep.x, p.y + sweep.y, p.z + sweep.z}));
  }
  if (prism.IsEmpty()) return false;
  const double a[6] = {prism.low.x, prism.low.y, prism.low.z, prism.high.x, prism.high.y, prism.high.z};
  const double b[6] = {opening.low.x, opening.low.y, opening.low.z, opening.high.x, opening.high.y, opening.high.z};
  for (int i = 0; i < 6; ++i)
    if (std::fabs(a[i] - b[i]) > tolerance) return false;
  return true;
}

namespace {

// Whether the point lies within the polygon or within the tolerance of its outline (both in one plane,
// as coordinates along two axes).
bool InsidePolygon(const std::vector<std::pair<double, double>>& polygon, double x, double y, double tolerance) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const auto [ax, ay] = polygon[j];
    const auto [bx, by] = polygon[i];
    const double ex = bx - ax, ey = by - ay, length2 = ex * ex + ey * ey;
    const double t = length2 > 0 ? std::clamp(((x - ax) * ex + (y - ay) * ey) / length2, 0.0, 1.0) : 0.0;
    if (std::hypot(x - (ax + t * ex), y - (ay + t * ey)) <= tolerance) return true;
    if ((ay > y) != (by > y) && x < ax + (y - ay) * ex / ey) inside = !inside;
  }
  return inside;
}

}  // namespace

bool IsHoleWithinCut(const std::vector<DPoint3d>& hole, const std::vector<DPoint3d>& profile, const DVec3d& sweep,
                     bool bothWays, const std::vector<DPoint3d>& body, double tolerance) {
  DVec3d along = sweep;
  const double depth = along.Normalize();
  if (depth == 0 || hole.empty() || body.empty() || profile.size() < 3) return false;
  // The outline's plane (its normal by Newell's sum) and a frame in it from its first edge.
  const DPoint3d& origin = profile.front();
  DVec3d normal{0, 0, 0};
  for (size_t i = 0; i < profile.size(); ++i) {
    const DPoint3d& a = profile[i];
    const DPoint3d& b = profile[(i + 1) % profile.size()];
    normal = {normal.x + (a.y - b.y) * (a.z + b.z), normal.y + (a.z - b.z) * (a.x + b.x),
              normal.z + (a.x - b.x) * (a.y + b.y)};
  }
  if (normal.Normalize() == 0) return false;
  const double slant = Dot(along, normal);
  if (std::fabs(slant) < 1e-9) return false;  // swept in its own plane, the outline sweeps nothing
  DVec3d first{0, 0, 0};
  for (size_t i = 1; i < profile.size() && first.Magnitude() == 0; ++i) {
    first = {profile[i].x - origin.x, profile[i].y - origin.y, profile[i].z - origin.z};
    const double off = Dot(first, normal);
    first = {first.x - off * normal.x, first.y - off * normal.y, first.z - off * normal.z};
    if (first.Normalize() == 0) first = {0, 0, 0};
  }
  if (first.Magnitude() == 0) return false;
  const DVec3d second = Cross(normal, first);
  // A point's place: along the sweep from the outline's plane, and where the sweep brings it to the
  // plane, along the first edge and across it.
  struct Place {
    double x, y, t;
  };
  const auto placeOf = [&](const DPoint3d& p) {
    const DVec3d d{p.x - origin.x, p.y - origin.y, p.z - origin.z};
    const double t = Dot(d, normal) / slant;
    const DVec3d onPlane{d.x - t * along.x, d.y - t * along.y, d.z - t * along.z};
    return Place{Dot(onPlane, first), Dot(onPlane, second), t};
  };
  Place low = placeOf(body.front()), high = low;
  for (const DPoint3d& p : body) {
    const Place at = placeOf(p);
    low = {std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.t, at.t)};
    high = {std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.t, at.t)};
  }
  std::vector<std::pair<double, double>> outline;
  for (const DPoint3d& p : profile) {
    const Place at = placeOf(p);
    outline.emplace_back(at.x, at.y);
  }
  const double from = bothWays ? -depth : 0.0;
  for (const DPoint3d& corner : hole) {
    const Place at = placeOf(corner);
    const Place within{std::clamp(at.x, low.x, high.x), std::clamp(at.y, low.y, high.y),
                       std::clamp(at.t, low.t, high.t)};
    if (within.t < from - tolerance || within.t > depth + tolerance ||
        !InsidePolygon(outline, within.x, within.y, tolerance))
      return false;
  }
  return true;
}

}  // namespace hostdata
