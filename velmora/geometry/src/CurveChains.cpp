// Pieces of a curve composer joined into chains, and each chain written as
// one IFC curve: a single curve, a composite curve with transition codes, or
// an indexed poly-curve over a point list with line and arc segments.
#include <algorithm>
#include <cmath>
#include <array>
#include <optional>

#include <hsa/core/element.h>
#include <hsa/port/scratch.h>
#include <ifc4/IfcCartesianPointList2D.h>
#include <ifc4/IfcCartesianPointList3D.h>
#include <ifc4/IfcCompositeCurve.h>
#include <ifc4/IfcCompositeCurveSegment.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricSetSelect.h>
#include <ifc4/IfcIndexedPolyCurve.h>
#include <ifc4/IfcSegmentIndexSelect.h>
#include <velmora/geometry/CurveComposer.h>
#include <velmora/geometry/TolerantPointMap.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

namespace {

constexpr double kSameGradient = 0.001;

// Each coordinate within the tolerance, as the point tolerance of the export
// says (in dimension 2 too: pieces there have z 0).
bool Coincide(const DPoint3d& a, const DPoint3d& b, double tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

DVec3d Unit(const DPoint3d& from, const DPoint3d& to) {
  DVec3d v{to.x - from.x, to.y - from.y, to.z - from.z};
  v.Normalize();
  return v;
}

// The start tangent of the host arc through three points; zero when the host
// cannot make the arc.
DVec3d ArcStartTangent(const DPoint3d& a, const DPoint3d& b, const DPoint3d& c) {
  KCElementDescr* arc = nullptr;
  if (hsaArc_createByPoints(&arc, &a, &b, &c, nullptr) != HSA_SUCCESS || !arc) return {};
  vgeo::ElementPtr owned(arc);
  double start = 0, sweep = 0;
  RotMatrix rotation;
  if (hsaArc_extract(nullptr, &start, &sweep, nullptr, nullptr, &rotation, nullptr, nullptr, nullptr, &arc->el) !=
      HSA_SUCCESS)
    return {};
  DPoint3d t =
      sweep < 0 ? DPoint3d{std::sin(start), -std::cos(start), 0} : DPoint3d{-std::sin(start), std::cos(start), 0};
  rotation.multiply(t);
  return DVec3d{t.x, t.y, t.z};
}

}  // namespace

class CCurveComposer::Segment {
 public:
  virtual ~Segment() = default;
  // The start (0) or end (1) point in chain order, in host units.
  virtual std::optional<DPoint3d> EndPoint(int which) = 0;
  // The unit tangent at the start (0) or end (1).
  virtual std::optional<DVec3d> Tangent(int which) = 0;
  // The segment's IFC curve runs against the chain.
  virtual bool IsReversed() const = 0;
  virtual ifc4::IfcCurve* GetIfcCurve(int dimension) = 0;
};

class CCurveComposer::SegmentIfcCurve : public CCurveComposer::Segment {
 public:
  SegmentIfcCurve(ifc4::IfcCurve* curve, bool reversed, const DPoint3d* ends, const DVec3d* tangents)
      : m_curve(curve), m_reversed(reversed) {
    if (ends) m_ends.assign(ends, ends + 2);
    if (tangents) {
      m_tangents.assign(tangents, tangents + 2);
      for (DVec3d& t : m_tangents) t.Normalize();
    }
    // Stored in chain order; a tangent keeps its direction.
    if (reversed) {
      std::reverse(m_ends.begin(), m_ends.end());
      std::reverse(m_tangents.begin(), m_tangents.end());
    }
  }
  std::optional<DPoint3d> EndPoint(int which) override {
    return static_cast<size_t>(which) < m_ends.size() ? std::optional(m_ends[static_cast<size_t>(which)])
                                                      : std::nullopt;
  }
  std::optional<DVec3d> Tangent(int which) override {
    return static_cast<size_t>(which) < m_tangents.size() ? std::optional(m_tangents[static_cast<size_t>(which)])
                                                          : std::nullopt;
  }
  bool IsReversed() const override { return m_reversed; }
  ifc4::IfcCurve* GetIfcCurve(int) override { return m_curve; }

 private:
  ifc4::IfcCurve* m_curve;
  bool m_reversed;
  std::vector<DPoint3d> m_ends;
  std::vector<DVec3d> m_tangents;
};

class CCurveComposer::SegmentPolyArc : public CCurveComposer::Segment {
 public:
  struct Point {
    DPoint3d p;
    bool arcMiddle = false;  // the middle of a three-point arc between its neighbours
  };

  // The run built from the points: a point closer to the run's last one than
  // the tolerance (compared with the squared distance) is left out; a marker
  // flags the run's last point as an arc middle once the point after the
  // marker's first point has been looked at.
  static std::vector<Point> Run(const DPoint3d* points, size_t count, const uint64_t* markers, size_t markerCount,
                                double tolerance) {
    std::vector<Point> run;
    size_t marker = 0;
    for (size_t i = 0; i < count; ++i) {
      if (run.empty() || points[i].DistanceSquared(run.back().p) > tolerance) run.push_back({points[i]});
      if (marker < markerCount && markers[marker] < i) {
        run.back().arcMiddle = true;
        ++marker;
      }
    }
    return run;
  }

  // The run (in chain order after reversal) joins the segment's end or start;
  // the run's point that coincides with the segment's end is dropped.
  void Merge(std::vector<Point> run, bool prepend, bool reversed) {
    if (reversed) std::reverse(run.begin(), run.end());
    if (m_points.empty()) {
      m_points = std::move(run);
    } else if (prepend) {
      m_points.insert(m_points.begin(), run.begin(), run.end() - 1);
    } else {
      m_points.insert(m_points.end(), run.begin() + 1, run.end());
    }
    m_tangents.reset();
  }

  std::optional<DPoint3d> EndPoint(int which) override {
    if (m_points.empty()) return std::nullopt;
    return which == 0 ? m_points.front().p : m_points.back().p;
  }
  std::optional<DVec3d> Tangent(int which) override {
    if (m_points.size() < 2) return std::nullopt;
    if (!m_tangents) m_tangents = {StartTangent(), EndTangent()};
    return (*m_tangents)[which == 0 ? 0 : 1];
  }
  bool IsReversed() const override { return false; }
  ifc4::IfcCurve* GetIfcCurve(int dimension) override;

 private:
  DVec3d StartTangent() const {
    const auto& p = m_points;
    if (p[1].arcMiddle && p.size() >= 3) return ArcStartTangent(p[0].p, p[1].p, p[2].p);
    return Unit(p[0].p, p[1].p);
  }
  DVec3d EndTangent() const {
    const auto& p = m_points;
    const size_t n = p.size();
    if (p[n - 2].arcMiddle && n - 2 != 0) {
      DVec3d t = ArcStartTangent(p[n - 1].p, p[n - 2].p, p[n - 3].p);
      return DVec3d{-t.x, -t.y, -t.z};
    }
    return Unit(p[n - 2].p, p[n - 1].p);
  }

  std::vector<Point> m_points;
  std::optional<std::array<DVec3d, 2>> m_tangents;
};

namespace {

// Kept for the next curve, so that their storage serves again; a curve is made before the next.
struct CurveScratch {
  TolerantPointMap<int64_t> map{0.0};
  std::vector<int64_t> index;
  std::vector<size_t> middles;      // positions in the index sequence
  std::vector<double> coordinates;  // of each point numbered, one after another
};

// The index list of one line segment over positions a ... b - 1 of the index
// sequence (the last taken modulo its length, which closes a closed run).
stepkit::typed::ValueAggregate<int64_t> LineIndex(RoseDomain* type, const std::vector<int64_t>& index, size_t a,
                                                  size_t b) {
  stepkit::typed::ValueAggregate<int64_t> line(RoseAggregate::Create(type, vgeo::Design()));
  for (size_t k = a; k + 1 < b; ++k) line.push_back(index[k]);
  line.push_back(index[(b - 1) % index.size()]);
  return line;
}

}  // namespace

ifc4::IfcCurve* CCurveComposer::SegmentPolyArc::GetIfcCurve(int dimension) {
  const double tolerance = vgeo::PointTolerance();
  if (m_points.size() < 2) return nullptr;
  const DPoint3d& first = m_points.front().p;
  const DPoint3d& last = m_points.back().p;
  bool closed = std::fabs(first.x - last.x) <= tolerance && std::fabs(first.y - last.y) <= tolerance;
  if (dimension >= 3) closed = closed && std::fabs(first.z - last.z) <= tolerance;
  if (closed && m_points.size() < 3) return nullptr;
  const size_t used = closed ? m_points.size() - 1 : m_points.size();

  RoseDesign* design = vgeo::Design();
  const double scale = vgeo::LengthScale();
  RoseObject* pointList = dimension >= 3 ? static_cast<RoseObject*>(ifc4::IfcCartesianPointList3D::Create(design))
                                         : static_cast<RoseObject*>(ifc4::IfcCartesianPointList2D::Create(design));
  if (!pointList) return nullptr;
  // CoordList, of either list; made with its points once they are numbered.
  const RoseAttribute* coordList = stepkit::typed::Attr(pointList, 0);
  CurveScratch& scratch = pw::ThreadScratch<CurveScratch>();
  TolerantPointMap<int64_t>& map = scratch.map;
  std::vector<int64_t>& index = scratch.index;
  std::vector<size_t>& middles = scratch.middles;
  std::vector<double>& coordinates = scratch.coordinates;
  const size_t row = dimension >= 3 ? 3 : 2;
  map.Reset(tolerance);
  index.clear();
  middles.clear();
  coordinates.clear();
  bool repeated = false;
  for (size_t i = 0; i < used; ++i) {
    DPoint3d p = m_points[i].p;
    if (dimension < 3) p.z = 0;
    bool fresh = false;
    const int64_t k = map.FindOrAdd(p.x, p.y, p.z, [&]() {
      const double c[] = {p.x * scale, p.y * scale, p.z * scale};
      coordinates.insert(coordinates.end(), c, c + row);
      fresh = true;
      return static_cast<int64_t>(coordinates.size() / row);
    });
    if (!fresh) repeated = true;
    // An arc needs a point before and after its middle.
    if (m_points[i].arcMiddle && i > 0 && (closed || i + 1 < used)) middles.push_back(index.size());
    index.push_back(k);
  }
  if (coordinates.size() < 2 * row) {
    pointList->MoveToTrash();
    return nullptr;
  }
  pointList->PutAggregate(
      coordList, RoseAggregate::Create(coordList->Domain(), design, std::span<const double>(coordinates), row));
  auto* curve = ifc4::IfcIndexedPolyCurve::Create(design);
  if (!curve) return nullptr;
  curve->Points(static_cast<ifc4::IfcCartesianPointList*>(pointList));
  curve->SelfIntersect(repeated ? ROSE_TRUE : ROSE_FALSE);
  if (!closed && middles.empty() && !repeated) return curve;

  auto segments = curve->init_Segments();
  RoseDomain* lineType = ifc4::detail::Type("IfcLineIndex");
  RoseDomain* arcType = ifc4::detail::Type("IfcArcIndex");
  const size_t n = index.size();
  auto addLine = [&](size_t a, size_t b) {
    if (a + 1 >= b) return;  // fewer than 2 positions
    ifc4::IfcSegmentIndexSelect s = ifc4::IfcSegmentIndexSelect::Create(design);
    s._IfcLineIndex(LineIndex(lineType, index, a, b));
    segments.push_back(s);
  };
  size_t from = 0;
  for (size_t m : middles) {
    addLine(from, m);
    stepkit::typed::ValueAggregate<int64_t> arc(RoseAggregate::Create(arcType, design));
    arc.push_back(index[m - 1]);
    arc.push_back(index[m]);
    arc.push_back(index[(m + 1) % n]);
    ifc4::IfcSegmentIndexSelect s = ifc4::IfcSegmentIndexSelect::Create(design);
    s._IfcArcIndex(arc);
    segments.push_back(s);
    from = m + 1;
  }
  addLine(from, closed ? n + 1 : n);
  return curve;
}

CCurveComposer::CCurveComposer(int dimension) : m_dimension(dimension) {}

CCurveComposer::~CCurveComposer() = default;

CCurveComposer::Place CCurveComposer::FindPlace(const DPoint3d& s, const DPoint3d& e) const {
  Place place;
  if (m_chains.empty()) return place;
  const Chain& chain = m_chains.back();
  if (chain.empty()) return Place{false, false, false};
  const double tolerance = vgeo::PointTolerance();
  if (const auto end = chain.back()->EndPoint(1)) {
    if (Coincide(*end, s, tolerance)) return Place{false, false, false};
    if (Coincide(*end, e, tolerance)) return Place{false, false, true};
  }
  if (const auto start = chain.front()->EndPoint(0)) {
    if (Coincide(*start, e, tolerance)) return Place{false, true, false};
    if (Coincide(*start, s, tolerance)) return Place{false, true, true};
  }
  return place;
}

void CCurveComposer::Put(std::unique_ptr<Segment> segment, const Place& place) {
  if (place.newChain) m_chains.emplace_back();
  Chain& chain = m_chains.back();
  if (place.prepend)
    chain.push_front(std::move(segment));
  else
    chain.push_back(std::move(segment));
}

void CCurveComposer::CloseLastChain() {
  if (m_chains.empty() || m_chains.back().empty()) return;
  const Chain& chain = m_chains.back();
  const auto start = chain.front()->EndPoint(0);
  const auto end = chain.back()->EndPoint(1);
  // A closed chain takes nothing more: the next piece starts a new one.
  if (start && end && Coincide(*start, *end, vgeo::PointTolerance())) m_chains.emplace_back();
}

bool CCurveComposer::AddIfcCurve(ifc4::IfcCurve* curve, const DPoint3d* endPoints, const DVec3d* endTangents) {
  if (!curve) return false;
  const Place place = endPoints ? FindPlace(endPoints[0], endPoints[1]) : Place{};
  Put(std::make_unique<SegmentIfcCurve>(curve, place.reversed, endPoints, endTangents), place);
  CloseLastChain();
  return true;
}

bool CCurveComposer::AddPoints(const DPoint3d* points, size_t count, const uint64_t* markers, size_t markerCount) {
  if (!points || count < 2) return false;
  const Place place = FindPlace(points[0], points[count - 1]);
  std::vector<SegmentPolyArc::Point> run =
      SegmentPolyArc::Run(points, count, markers, markers ? markerCount : 0, vgeo::PointTolerance());
  SegmentPolyArc* target = nullptr;
  if (!place.newChain && !m_chains.back().empty()) {
    Segment* end = place.prepend ? m_chains.back().front().get() : m_chains.back().back().get();
    target = dynamic_cast<SegmentPolyArc*>(end);
  }
  if (target) {
    target->Merge(std::move(run), place.prepend, place.reversed);
  } else {
    auto segment = std::make_unique<SegmentPolyArc>();
    segment->Merge(std::move(run), place.prepend, place.reversed);
    Put(std::move(segment), place);
  }
  CloseLastChain();
  return true;
}

ifc4::IfcCurve* CCurveComposer::ChainCurve(Chain& chain) {
  if (chain.empty()) return nullptr;
  if (chain.size() == 1) return chain.front()->GetIfcCurve(m_dimension);
  RoseDesign* design = vgeo::Design();
  auto* composite = ifc4::IfcCompositeCurve::Create(design);
  if (!composite) return nullptr;
  composite->SelfIntersect(ROSE_UNKNOWN);
  auto segments = composite->init_Segments();
  const double tolerance = vgeo::PointTolerance();
  for (size_t i = 0; i < chain.size(); ++i) {
    Segment& segment = *chain[i];
    ifc4::IfcCurve* curve = segment.GetIfcCurve(m_dimension);
    if (!curve) continue;
    auto* s = ifc4::IfcCompositeCurveSegment::Create(design);
    if (!s) continue;
    s->ParentCurve(curve);
    s->SameSense(segment.IsReversed() ? ROSE_FALSE : ROSE_TRUE);
    s->Transition(ifc4::IfcTransitionCode_DISCONTINUOUS);
    Segment& next = *chain[(i + 1) % chain.size()];
    const auto end = segment.EndPoint(1);
    const auto start = next.EndPoint(0);
    if (end && start && Coincide(*end, *start, tolerance)) {
      const auto t0 = segment.Tangent(1);
      const auto t1 = next.Tangent(0);
      const bool same = t0 && t1 && std::fabs(t0->x - t1->x) <= kSameGradient &&
                        std::fabs(t0->y - t1->y) <= kSameGradient && std::fabs(t0->z - t1->z) <= kSameGradient;
      s->Transition(same ? ifc4::IfcTransitionCode_CONTSAMEGRADIENT : ifc4::IfcTransitionCode_CONTINUOUS);
    }
    segments.push_back(s);
  }
  if (segments.empty()) {
    composite->MoveToTrash();
    return nullptr;
  }
  return composite;
}

bool CCurveComposer::GetCurves(std::vector<ifc4::IfcCurve*>& out) {
  bool any = false;
  for (Chain& chain : m_chains)
    if (ifc4::IfcCurve* curve = ChainCurve(chain)) {
      out.push_back(curve);
      any = true;
    }
  return any;
}

ifc4::IfcGeometricCurveSet* CurveSet_FromElements(ifc4::IfcGeometricCurveSet* set, KCElementDescr* elements,
                                                  int dimension) {
  CCurveComposer composer(dimension);
  std::vector<ifc4::IfcCurve*> curves;
  if (!composer.AddElements(elements) || !composer.GetCurves(curves)) return set;
  RoseDesign* design = vgeo::Design();
  for (ifc4::IfcCurve* curve : curves) {
    if (!set && !(set = ifc4::IfcGeometricCurveSet::Create(design))) return nullptr;
    ifc4::IfcGeometricSetSelect member = ifc4::IfcGeometricSetSelect::Create(design);
    member._IfcCurve(curve);
    set->init_Elements().push_back(member);
  }
  return set;
}
