/*
 * Turns host B-spline curves and surfaces into IFC B-spline entities with knots, using the
 * rational form whenever the host geometry carries weights. Each converter opens host geometry
 * that is flagged or physically closed, reads each direction's knots through ReadKnots into
 * distinct values and multiplicities, and then creates the entity. It writes degree as order minus
 * one and passes every pole, divided by its weight, through the geometry cache. Surface poles and
 * weights are stored with the u index varying fastest (j * nu + i) and are written as nu rows of
 * nv entries. If any control point cannot be made, the half-built entity is moved to the trash and
 * null is returned.
 */
#include <velmora/geometry/Bspline.h>

#include <vector>

#include <hsa/core/bspline.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcRationalBSplineCurveWithKnots.h>
#include <ifc4/IfcRationalBSplineSurfaceWithKnots.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/ExportAccess.h>

namespace {

// Knots closer than this to the cluster's first value count as a repeat of it.
constexpr double kKnotTolerance = 1e-7;
// A weight at or below this, or a NaN weight, leaves the pole undivided.
constexpr double kWeightLimit = 1e-7;
// Starting value of the previous distinct knot, far below real knots, so the first knot read opens
// a new distinct value.
constexpr double kNoKnot = -3.4028234663852886e38;

// Distinct knot values and their multiplicities of one direction.
struct Knots {
  std::vector<double> values;
  // Parallel to values: they sum to the number of knots read.
  std::vector<int64_t> multiplicities;
  // True only when the knots were computed here rather than taken from the host.
  bool uniform = false;
};

// The host's knots (their count stored back), or a uniform vector when the host
// knows no count; values closer than the tolerance to the last distinct value
// add to its multiplicity.
bool ReadKnots(KCBsplineParams& params, const double* hostKnots, Knots& out) {
  // The knot count follows from pole count, order and closure, and it is written back into params.
  const int n = hsaBspline_numberKnots(params.numPoles, params.order, params.closed);
  params.numKnots = n;
  std::vector<double> all;
  // With no host count or no host knots, a uniform vector of order + numPoles entries is computed
  // instead.
  if (n == 0 || !hostKnots) {
    all.resize(static_cast<size_t>(params.order + params.numPoles));
    if (hsaBspline_computeKnotVector(all.data(), params.numPoles, params.order, params.closed) != HSA_SUCCESS)
      return false;
    out.uniform = true;
  } else {
    all.assign(hostKnots, hostKnots + n);
  }
  // The knots 0, 0, 0, 1e-8, 1, 1 give values {0, 1} and multiplicities {4, 2}. Because last moves
  // only on a new value, near-equal knots cannot drift past the tolerance one step at a time.
  double last = kNoKnot;
  for (double k : all) {
    if (k - last >= kKnotTolerance) {
      out.values.push_back(k);
      out.multiplicities.push_back(1);
      last = k;
    } else {
      ++out.multiplicities.back();
    }
  }
  return true;
}

// Pushes each value in order into the aggregate handle.
template <class Aggregate, class Vector>
void Fill(Aggregate aggregate, const Vector& values) {
  for (const auto& v : values) aggregate.push_back(v);
}

// The pole in natural coordinates: divided by its weight when that is above the limit.
DPoint3d Unweighted(const DPoint3d& pole, const double* weights, int index) {
  const double w = weights ? weights[index] : 1.0;
  // Example: a weight of 0 or less returns the pole as stored.
  if (!weights || !(w > kWeightLimit)) return pole;
  // A pole (2, 4, 6) with weight 2 becomes (1, 2, 3).
  return DPoint3d{pole.x / w, pole.y / w, pole.z / w};
}

}  // namespace

ifc4::IfcBSplineCurveWithKnots* BsplineCurve(KCBsplineCurve* curve, int dimension) {
  CGeometryCache* cache = vgeo::Cache();
  if (!curve || !cache) return nullptr;
  // Physical closure is measured before the host curve is opened, so ClosedCurve describes the
  // shape and not the flag.
  const bool closed = hsaBspline_isPhysicallyClosed(curve);
  // The caller's curve is opened in place and stays opened after return.
  if (curve->params.closed && hsaBspline_openCurve(curve, 0) != HSA_SUCCESS) return nullptr;
  const int n = curve->params.numPoles;
  if (n < 2 || !curve->poles) return nullptr;
  Knots knots;
  if (!ReadKnots(curve->params, curve->knots, knots)) return nullptr;
  // Weights are used only for a rational curve. From here, null weights mean a plain entity and
  // undivided poles.
  const double* weights = curve->rational ? curve->weights : nullptr;

  RoseDesign* design = vgeo::Design();
  ifc4::IfcBSplineCurveWithKnots* out = nullptr;
  if (weights) {
    auto* rational = ifc4::IfcRationalBSplineCurveWithKnots::Create(design);
    if (!rational) return nullptr;
    // The n weights are copied in pole order, so weight i pairs with control point i.
    Fill(rational->init_WeightsData(), std::vector<double>(weights, weights + n));
    out = rational;
  } else {
    out = ifc4::IfcBSplineCurveWithKnots::Create(design);
    if (!out) return nullptr;
  }
  Fill(out->init_Knots(), knots.values);
  Fill(out->init_KnotMultiplicities(), knots.multiplicities);
  out->KnotSpec(knots.uniform ? ifc4::IfcKnotType_UNIFORM_KNOTS : ifc4::IfcKnotType_UNSPECIFIED);
  // Example: a host order of 4 gives degree 3.
  out->Degree(curve->params.order - 1);
  out->CurveForm(ifc4::IfcBSplineCurveForm_UNSPECIFIED);
  out->ClosedCurve(closed ? ROSE_TRUE : ROSE_FALSE);
  out->SelfIntersect(ROSE_UNKNOWN);
  auto points = out->init_ControlPointsList();
  for (int i = 0; i < n; ++i) {
    DPoint3d p = Unweighted(curve->poles[i], weights, i);
    ifc4::IfcCartesianPoint* cp = cache->CartesianPoint(p, dimension);
    if (!cp) {
      out->MoveToTrash();
      return nullptr;
    }
    points.push_back(cp);
  }
  return out;
}

ifc4::IfcBSplineSurfaceWithKnots* BsplineSurface(KCBsplineSurface* surface, bool* closed) {
  CGeometryCache* cache = vgeo::Cache();
  if (!surface || !cache) return nullptr;
  bool uClosed = false, vClosed = false;
  hsaBspline_isPhysicallyClosedSurface(surface, &uClosed, &vClosed);
  // Reports true only when both directions are physically closed.
  if (closed) *closed = uClosed && vClosed;
  // Each direction that is closed by shape or by flag is opened in place.
  if ((uClosed || surface->uParams.closed) && hsaBspline_openSurface(surface, 0) != HSA_SUCCESS) return nullptr;
  if ((vClosed || surface->vParams.closed) && hsaBspline_openSurface(surface, 1) != HSA_SUCCESS) return nullptr;
  const int nu = surface->uParams.numPoles, nv = surface->vParams.numPoles;
  if (nu < 2 || nv < 2 || !surface->poles) return nullptr;
  Knots uKnots, vKnots;
  if (!ReadKnots(surface->uParams, surface->uKnots, uKnots) || !ReadKnots(surface->vParams, surface->vKnots, vKnots))
    return nullptr;
  const double* weights = surface->rational ? surface->weights : nullptr;

  RoseDesign* design = vgeo::Design();
  ifc4::IfcBSplineSurfaceWithKnots* out = nullptr;
  if (weights) {
    auto* rational = ifc4::IfcRationalBSplineSurfaceWithKnots::Create(design);
    if (!rational) return nullptr;
    auto rows = rational->init_WeightsData();
    for (int i = 0; i < nu; ++i) {
      stepkit::typed::ValueAggregate<double> row(RoseAggregate::Create(rows.get()->ElementType(), design));
      // Row i takes every v entry for one u index. With nu = 3 and nv = 2, row 0 holds weights[0]
      // and weights[3].
      for (int j = 0; j < nv; ++j) row.push_back(weights[j * nu + i]);
      rows.push_back(row);
    }
    out = rational;
  } else {
    out = ifc4::IfcBSplineSurfaceWithKnots::Create(design);
    if (!out) return nullptr;
  }
  Fill(out->init_UKnots(), uKnots.values);
  Fill(out->init_UMultiplicities(), uKnots.multiplicities);
  Fill(out->init_VKnots(), vKnots.values);
  Fill(out->init_VMultiplicities(), vKnots.multiplicities);
  // The knots are uniform only if both directions were computed.
  out->KnotSpec(uKnots.uniform && vKnots.uniform ? ifc4::IfcKnotType_UNIFORM_KNOTS : ifc4::IfcKnotType_UNSPECIFIED);
  out->UDegree(surface->uParams.order - 1);
  out->VDegree(surface->vParams.order - 1);
  out->SurfaceForm(ifc4::IfcBSplineSurfaceForm_UNSPECIFIED);
  out->UClosed(uClosed ? ROSE_TRUE : ROSE_FALSE);
  out->VClosed(vClosed ? ROSE_TRUE : ROSE_FALSE);
  out->SelfIntersect(ROSE_UNKNOWN);
  auto rows = out->init_ControlPointsList();
  for (int i = 0; i < nu; ++i) {
    stepkit::typed::EntityAggregate<ifc4::IfcCartesianPoint> row(
        RoseAggregate::Create(rows.get()->ElementType(), design));
    for (int j = 0; j < nv; ++j) {
      DPoint3d p = Unweighted(surface->poles[j * nu + i], weights, j * nu + i);
      // Surface control points are always made in three dimensions.
      ifc4::IfcCartesianPoint* cp = cache->CartesianPoint(p, 3);
      if (!cp) {
        out->MoveToTrash();
        return nullptr;
      }
      row.push_back(cp);
    }
    rows.push_back(row);
  }
  return out;
}
