/*
 * Closes the holes that an opening's range covers in a host element's extruded Body solids.
 * VoidedBody_CloseHolesOfOpening walks the Body representations. For each extruded solid with
 * voids, CloseHolesOfSolid takes the bounding points of every inner curve into host units and asks
 * hostdata::IsHoleOfOpening whether the placed sweep lies on the opening. A matched hole is
 * removed from InnerCurves and trashed. A profile left with no holes is swapped for an arbitrary
 * closed profile with the same outer curve, in the solid and in every material profile that used
 * it.
 */
#include <velmora/export/VoidedBodies.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <hostdata/Openings.h>
#include <ifc4/IfcArbitraryProfileDefWithVoids.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCartesianPointList.h>
#include <ifc4/IfcCartesianPointList2D.h>
#include <ifc4/IfcCircle.h>
#include <ifc4/IfcAxis2Placement.h>
#include <ifc4/IfcAxis2Placement2D.h>
#include <ifc4/IfcSegmentIndexSelect.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcIndexedPolyCurve.h>
#include <ifc4/IfcMaterialProfile.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcRepresentation.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/VoidHosts.h>
#include <velmora/geometry/ExportAccess.h>

namespace {

// The points bounding a profile curve (project units, z = 0): a polyline's corners, an indexed poly
// curve's points with each arc's turning points (AppendArcBounds), a circle's four quadrant points;
// none for another curve.
std::vector<DPoint3d> ProfileCurvePoints(ifc4::IfcCurve* curve) {
  std::vector<DPoint3d> points;
  if (auto* indexed = rose_cast<ifc4::IfcIndexedPolyCurve>(curve)) {
    std::vector<DPoint3d> listed;
    if (const auto* list = indexed->Points<ifc4::IfcCartesianPointList2D>()) {
      const auto coords = list->CoordList();
      // A point with fewer than two coordinates still takes a slot, at the origin, so that the
      // one-based segment indices stay aligned with listed.
      for (size_t i = 0; i < coords.size(); ++i)
        listed.push_back(coords[i].size() >= 2 ? DPoint3d{coords[i][0], coords[i][1], 0} : DPoint3d{0, 0, 0});
    }
    const auto segments = indexed->isset_Segments() ? indexed->Segments()
                                                    : stepkit::typed::SelectAggregate<ifc4::IfcSegmentIndexSelect>();
    // Maps a one-based IFC index to its point, or to null when out of range. For example, with
    // three points index 1 gives listed[0], while 0 or 4 gives null.
    const auto at = [&](int64_t index) -> const DPoint3d* {
      return index >= 1 && static_cast<size_t>(index) <= listed.size() ? &listed[static_cast<size_t>(index - 1)]
                                                                       : nullptr;
    };
    for (size_t i = 0; i < segments.size(); ++i) {
      const ifc4::IfcSegmentIndexSelect segment = segments[i];
      const auto indices = segment.is__IfcArcIndex() ? segment._IfcArcIndex() : segment._IfcLineIndex();
      // The three points of an arc are read only when the segment has exactly three indices.
      const DPoint3d* a = indices.size() == 3 ? at(indices[0]) : nullptr;
      const DPoint3d* m = indices.size() == 3 ? at(indices[1]) : nullptr;
      const DPoint3d* b = indices.size() == 3 ? at(indices[2]) : nullptr;
      // A complete arc adds its bounding points from AppendArcBounds instead of its three defining
      // points.
      if (segment.is__IfcArcIndex() && a && m && b) {
        hostdata::AppendArcBounds(*a, *m, *b, points);
        continue;
      }
      // Line segments, and arcs with a bad index, add each valid indexed point. An endpoint shared
      // by consecutive segments is added twice.
      for (size_t k = 0; k < indices.size(); ++k)
        if (const DPoint3d* p = at(indices[k])) points.push_back(*p);
    }
    // Without segments, the points in a line.
    if (segments.size() == 0) points = listed;
  } else if (auto* polyline = rose_cast<ifc4::IfcPolyline>(curve)) {
    const auto corners = polyline->Points();
    for (size_t i = 0; i < corners.size(); ++i)
      if (const ifc4::IfcCartesianPoint* p = corners[i]; p && p->Coordinates().size() >= 2)
        points.push_back({p->Coordinates()[0], p->Coordinates()[1], 0});
  } else if (auto* circle = rose_cast<ifc4::IfcCircle>(curve)) {
    const auto* placed = circle->Position()._IfcAxis2Placement2D();
    const auto* location = placed ? placed->Location<ifc4::IfcCartesianPoint>() : nullptr;
    const auto c = location ? location->Coordinates() : stepkit::typed::ValueAggregate<double>();
    const double x = c.size() >= 2 ? c[0] : 0, y = c.size() >= 2 ? c[1] : 0, r = circle->Radius();
    // The four quadrant points of the circle. For example, centre (2,3) with radius 1 gives (3,3),
    // (2,4), (1,3) and (2,2). A position that is not an Axis2Placement2D gives no points, and a
    // location with fewer than two coordinates puts the centre at the origin.
    if (placed) points = {{x + r, y, 0}, {x, y + r, 0}, {x - r, y, 0}, {x, y - r, 0}};
  }
  return points;
}

// A removed hole's curve goes with its point list, which no other curve shares.
void Discard(ifc4::IfcCurve* curve) {
  // The point list is trashed before the curve that references it.
  if (auto* indexed = rose_cast<ifc4::IfcIndexedPolyCurve>(curve))
    if (auto* points = indexed->Points<ifc4::IfcCartesianPointList>()) points->MoveToTrash();
  if (curve) curve->MoveToTrash();
}

// The profile of the outline alone in the place of one whose holes are all closed.
void ReplaceByOutline(ifc4::IfcExtrudedAreaSolid* solid, ifc4::IfcArbitraryProfileDefWithVoids* profile) {
  auto* outline = ifc4::IfcArbitraryClosedProfileDef::Create(profile->Design());
  outline->ProfileType(profile->ProfileType());
  if (profile->isset_ProfileName()) outline->ProfileName(profile->ProfileName());
  outline->OuterCurve(profile->OuterCurve());
  solid->SweptArea(outline);
  // Every material profile that pointed at the old profile is re-pointed, so none refers to the
  // profile trashed below.
  for (RoseObject* user : profile->UsedIn(ifc4::IfcMaterialProfile::Domain(), "Profile"))
    if (auto* material = rose_cast<ifc4::IfcMaterialProfile>(user)) material->Profile(outline);
  profile->MoveToTrash();
}

// Up to three reals of an aggregate, divided by the scale; `fallback` when it has none.
DVec3d Triple(stepkit::typed::ValueAggregate<double> list, double scale, const DVec3d& fallback) {
  // For example, {1000, 2000} with scale 1000 gives (1, 2, 0). Entries past the third are ignored.
  if (list.empty()) return fallback;
  double v[3] = {0, 0, 0};
  for (size_t i = 0; i < list.size() && i < 3; ++i) v[i] = list[i] / scale;
  return {v[0], v[1], v[2]};
}

// The host transform of a solid's position (host units), its axes as written or the defaults.
::Transform PositionOf(const ifc4::IfcAxis2Placement3D* placed, double scale) {
  ::Transform t = ::Transform::Identity();
  if (!placed) return t;
  const auto* location = placed->Location<ifc4::IfcCartesianPoint>();
  const DVec3d o = location ? Triple(location->Coordinates(), scale, {0, 0, 0}) : DVec3d{0, 0, 0};
  // Directions are read with scale 1, because only lengths are converted.
  const DVec3d z = placed->Axis() ? Triple(placed->Axis()->DirectionRatios(), 1.0, {0, 0, 1}) : DVec3d{0, 0, 1};
  DVec3d x =
      placed->RefDirection() ? Triple(placed->RefDirection()->DirectionRatios(), 1.0, {1, 0, 0}) : DVec3d{1, 0, 0};
  const auto unit = [](DVec3d v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0 ? DVec3d{v.x / n, v.y / n, v.z / n} : v;
  };
  const DVec3d Z = unit(z);
  // Removes from x its component along Z, which makes X perpendicular to Z. For example, Z =
  // (0,0,1) and x = (1,0,1) give along = 1 and X = (1,0,0). The unit lambda leaves a zero vector
  // unchanged.
  const double along = x.x * Z.x + x.y * Z.y + x.z * Z.z;
  const DVec3d X = unit({x.x - along * Z.x, x.y - along * Z.y, x.z - along * Z.z});
  // Y = Z × X, completing a right-handed frame.
  const DVec3d Y{Z.y * X.z - Z.z * X.y, Z.z * X.x - Z.x * X.z, Z.x * X.y - Z.y * X.x};
  t.InitFromOriginAndVectors({o.x, o.y, o.z}, X, Y, Z);
  return t;
}

bool CloseHolesOfSolid(ifc4::IfcExtrudedAreaSolid* solid, const ::Transform& hostGlobal, const DRange3d& opening) {
  auto* profile = solid->SweptArea<ifc4::IfcArbitraryProfileDefWithVoids>();
  const ifc4::IfcDirection* direction = solid->ExtrudedDirection();
  // IFC lengths are divided by this scale to get host units, so a scale of zero or less is
  // refused.
  const double scale = vgeo::LengthScale();
  if (!profile || !direction || scale <= 0) return false;
  double d[3] = {0, 0, 0};
  const auto ratios = direction->DirectionRatios();
  for (size_t i = 0; i < ratios.size() && i < 3; ++i) d[i] = ratios[i];
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length <= 0) return false;
  const ::Transform toWorld = hostGlobal * PositionOf(solid->Position(), scale);
  // Depth is measured along the normalised direction, so it is divided by the ratio length before
  // multiplying the raw ratios. For example, direction (0,0,2), Depth 3000 and scale 1000 give
  // depth 1.5 and sweep (0,0,3), which is 3 host units long.
  const double depth = solid->Depth() / scale / length;
  const DVec3d sweep{d[0] * depth, d[1] * depth, d[2] * depth};
  auto inner = profile->InnerCurves();
  bool closed = false;
  // Walks backwards so that Remove(i) only shifts entries that have already been visited.
  for (size_t i = inner.size(); i-- > 0;) {
    std::vector<DPoint3d> points;
    // Profile points are scaled to host units with z set to 0. IsHoleOfOpening places them with
    // toWorld and sweeps them by sweep.
    for (const DPoint3d& p : ProfileCurvePoints(inner[i])) points.push_back({p.x / scale, p.y / scale, 0});
    if (!hostdata::IsHoleOfOpening(points, toWorld, sweep, opening, CExpKemEntity::PointTolerance())) continue;
    ifc4::IfcCurve* hole = inner[i];
    inner.get()->Remove(i);
    Discard(hole);
    closed = true;
  }
  // The outline-only profile is used only when this call closed a hole and none remain.
  if (closed && inner.empty()) ReplaceByOutline(solid, profile);
  return closed;
}

}  // namespace

bool VoidedBody_CloseHolesOfOpening(const VoidHost& host, const DRange3d& opening) {
  const auto* shape = host.element ? host.element->Representation<ifc4::IfcProductDefinitionShape>() : nullptr;
  if (!shape) return false;
  const auto representations = shape->Representations();
  bool closed = false;
  for (size_t r = 0; r < representations.size(); ++r) {
    const ifc4::IfcRepresentation* body = representations[r];
    // Only representations whose identifier is exactly "Body" are searched.
    if (!body || !body->isset_RepresentationIdentifier() || std::strcmp(body->RepresentationIdentifier(), "Body") != 0)
      continue;
    const auto items = body->Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (auto* solid = rose_cast<ifc4::IfcExtrudedAreaSolid>(items[i]))
        closed = CloseHolesOfSolid(solid, host.global, opening) || closed;
  }
  return closed;
}
