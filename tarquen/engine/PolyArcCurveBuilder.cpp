#include "engine/PolyArcCurveBuilder.h"

#include <cmath>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/owned.h>
#include <stepkit/rose.h>
#include <zephrin/PolyArc.h>

#include "engine/CurrentModel.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCompositeCurve.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcTrimmedCurve.h"

ifc2x3::IfcCurve* PolyArcCurveBuilder::MakePolyline(const Corvane::IFC::CPolyArc& chain, size_t from, size_t to) {
  const std::vector<DPoint3d>& points = chain.m_points;
  if (to > points.size()) to = points.size();
  // A polyline has two points at least: an arc that starts right after the
  // previous piece leaves a single junction point, which is no piece.
  if (to < from + 2) return nullptr;
  RoseDesign* design = CurrentModelContext_getDesign();
  auto* polyline = ifc2x3::IfcPolyline::Create(design);
  auto list = polyline->init_Points();
  for (size_t i = from; i < to; ++i) {
    auto* point = ifc2x3::IfcCartesianPoint::Create(design);
    point->SetCoordinates(&points[i], dimension);
    list.push_back(point);
    if (i > from) length += points[i].Distance(points[i - 1]);
  }
  return polyline;
}

ifc2x3::IfcCurve* PolyArcCurveBuilder::MakeArc(const Corvane::IFC::CPolyArc& chain, size_t start) {
  const std::vector<DPoint3d>& points = chain.m_points;
  if (points.size() < 3 || start > points.size() - 3) return nullptr;
  hsa::Owned<hsaElmdscr_freeAll> arc;
  if (hsaArc_createByPoints(arc.Out(), &points[start], &points[start + 1], &points[start + 2], nullptr) != 0 || !arc)
    return nullptr;
  double radius = 0.0;
  if (hsaArc_extract(nullptr, nullptr, nullptr, &radius, nullptr, nullptr, nullptr, nullptr, nullptr, &arc->el) != 0)
    return nullptr;
  auto* curve = ifc2x3::IfcTrimmedCurve::Create(CurrentModelContext_getDesign());
  double sweep = 0.0;
  if (curve->SetFromArcElement(arc, dimension, &sweep) != 0) {
    curve->MoveToTrash();
    return nullptr;
  }
  // The arc's length, not its angle: the pieces' lengths add up to the curve's.
  length += radius * std::fabs(sweep);
  return curve;
}

ifc2x3::IfcCurve* PolyArcCurveBuilder::BuildCompositeCurve(const Corvane::IFC::CPolyArc& chain) {
  std::vector<ifc2x3::IfcCurve*> pieces;
  size_t position = 0;
  for (const uint64_t start : chain.m_markers) {
    // The points before an arc become a piece once the arc is made: an arc
    // that cannot be made stays in the points of the next piece.
    ifc2x3::IfcCurve* arc = MakeArc(chain, start);
    if (!arc) continue;
    if (start > position)
      if (ifc2x3::IfcCurve* polyline = MakePolyline(chain, position, start)) pieces.push_back(polyline);
    pieces.push_back(arc);
    position = start + 3;
  }
  if (ifc2x3::IfcCurve* polyline = MakePolyline(chain, position, chain.m_points.size())) pieces.push_back(polyline);
  if (pieces.empty()) return nullptr;
  if (pieces.size() == 1) return pieces.front();

  RoseDesign* design = CurrentModelContext_getDesign();
  auto* composite = ifc2x3::IfcCompositeCurve::Create(design);
  auto segments = composite->init_Segments();
  for (size_t i = 0; i < pieces.size(); ++i) {
    auto* segment = ifc2x3::IfcCompositeCurveSegment::Create(design);
    segment->SameSense(ROSE_TRUE);
    segment->ParentCurve(pieces[i]);
    segment->Transition(i + 1 < pieces.size() ? ifc2x3::IfcTransitionCode_CONTSAMEGRADIENT
                                              : ifc2x3::IfcTransitionCode_DISCONTINUOUS);
    segments.push_back(segment);
  }
  // Mandatory, and not known here.
  composite->SelfIntersect(ROSE_UNKNOWN);
  return composite;
}
