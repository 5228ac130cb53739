#include <hostdata/Clips.h>

#include <algorithm>
#include <iterator>

#include <hsa/framework/forms.h>

namespace hostdata {

bool IsBoundedClip(const vnfeature* feature) { return feature && IsBoundedClipType(hsaVNFeature_getTypeId(feature)); }

bool IsBoundedClipType(int typeId) { return typeId == kBoundedClipType; }

bool ClipPlaneOf(const vnfeature* feature, vnplane* plane) {
  return feature && plane && !hsaVNFeature_getSuppressed(feature) && hsaVNFeature_isClipPlane(feature) &&
         hsaVNFeature_getClipPlane(feature, plane) == 0;
}

namespace {

bool Meet(const DPoint3d& a, const DPoint3d& b, double tolerance) { return a.Distance(b) <= tolerance; }

// Whether the piece meets the point at either end.
bool Touches(const BoundaryPiece& piece, const DPoint3d& p, double tolerance) {
  return Meet(piece.points.front(), p, tolerance) || Meet(piece.points.back(), p, tolerance);
}

}  // namespace

std::optional<std::vector<DPoint3d>> ClosedBoundary(const std::vector<BoundaryPiece>& pieces, double tolerance) {
  if (pieces.empty() ||
      std::any_of(pieces.begin(), pieces.end(), [](const BoundaryPiece& piece) { return piece.points.empty(); }))
    return std::nullopt;
  std::vector<DPoint3d> outline = pieces.front().points;
  // The first piece runs towards the second: turned when only its start meets it.
  if (pieces.size() > 1 && !pieces[1].afterGap) {
    const BoundaryPiece& second = pieces[1];
    if (!Touches(second, outline.back(), tolerance) && Touches(second, outline.front(), tolerance))
      std::reverse(outline.begin(), outline.end());
  }
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::vector<DPoint3d>& points = pieces[i].points;
    if (pieces[i].afterGap) {
      // Bridged by its chord, in the boundary's direction.
      outline.insert(outline.end(), points.begin(), points.end());
    } else if (Meet(outline.back(), points.front(), tolerance)) {
      outline.insert(outline.end(), std::next(points.begin()), points.end());
    } else if (Meet(outline.back(), points.back(), tolerance)) {
      outline.insert(outline.end(), std::next(points.rbegin()), points.rend());
    } else {
      return std::nullopt;
    }
  }
  // Back to the start, or over a gap at the end.
  if (Meet(outline.back(), outline.front(), tolerance)) {
    if (outline.size() > 1) outline.pop_back();
  } else if (!pieces.front().afterGap) {
    return std::nullopt;
  }
  // Repeated points (a piece of one point, a polyline that repeats a corner) add nothing.
  std::vector<DPoint3d> distinct;
  for (const DPoint3d& p : outline)
    if (distinct.empty() || !Meet(distinct.back(), p, tolerance)) distinct.push_back(p);
  while (distinct.size() > 1 && Meet(distinct.back(), distinct.front(), tolerance)) distinct.pop_back();
  if (distinct.size() < 3) return std::nullopt;
  return distinct;
}

}  // namespace hostdata
