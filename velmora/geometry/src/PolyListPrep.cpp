#include <velmora/geometry/PolyListPrep.h>

#include <cmath>
#include <vector>

#include <hsa/geom/brep.h>
#include <hsa/port/scratch.h>
#include <zephrin/VnHelper.h>
#include <velmora/geometry/ExportAccess.h>

namespace {

// The points of the polygon being checked, room kept for the next.
struct PointBuffer {
  std::vector<DPoint3d> points;
};

// The normals found while singular faces went, room kept for the next list.
struct NormalBuffer {
  std::vector<vnhelper_PolyNormal> normals;
};

// Distances of the loop's points from the plane all below the tolerance.
bool LoopInPlane(const DPoint3d* points, int n, const DPoint3d& origin, const DVec3d& normal, double tolerance) {
  for (int i = 0; i < n; ++i) {
    const DPoint3d& p = points[i];
    const double d = (p.x - origin.x) * normal.x + (p.y - origin.y) * normal.y + (p.z - origin.z) * normal.z;
    if (!(std::fabs(d) < tolerance)) return false;
  }
  return true;
}

// Poly_IsPlanar with its tolerance given, the points read into `points`; `known` is the polygon's
// normal when the caller has it.
bool IsPlanar(const vnpoly* poly, double tolerance, std::vector<DPoint3d>& points,
              const vnhelper_PolyNormal* known = nullptr) {
  const int holes = hsaVNPoly_getHoleCount(poly);
  const int n = hsaVNPoly_getPoints(poly, nullptr, 0);
  if (n <= 3 && holes == 0) return true;
  DVec3d normal;
  if (known) {
    if (!known->ok) return true;
    normal = known->normal;
  } else if (hsaVNPoly_getNormal(poly, &normal) != HSA_SUCCESS) {
    return true;
  }
  points.resize(static_cast<size_t>(n));
  hsaVNPoly_getPoints(poly, points.data(), n);
  const DPoint3d origin = points.front();
  if (!LoopInPlane(points.data(), n, origin, normal, tolerance)) return false;
  for (int h = 0; h < holes; ++h) {
    const int m = hsaVNPoly_getHolePoints(poly, h, nullptr, 0);
    points.resize(static_cast<size_t>(m));
    hsaVNPoly_getHolePoints(poly, h, points.data(), m);
    if (!LoopInPlane(points.data(), m, origin, normal, tolerance)) return false;
  }
  return true;
}

}  // namespace

bool Poly_IsPlanar(const vnpoly* poly, double tolerance) {
  if (tolerance < 0) tolerance = vgeo::PointTolerance();
  return IsPlanar(poly, tolerance, pw::ThreadScratch<PointBuffer>().points);
}

bool Poly_AppendTriangulation(const vnpoly* poly, vnpolylist** list) {
  vnpolylist* triangles = nullptr;
  if (!list || hsaVNPoly_fixupAndTriangulate(poly, vgeo::PointTolerance(), &triangles) != HSA_SUCCESS) return false;
  if (!*list) {
    *list = triangles;
    return true;
  }
  hsaVNPolyList_append(*list, &triangles);
  return true;
}

namespace {

// PolyList_TriangulateNonPlanar; `normals`, when not empty, holds each polygon's normal in list order.
void TriangulateNonPlanar(vnpolylist* list, const std::vector<vnhelper_PolyNormal>& normals) {
  // The tolerance and the point buffer are the same for every polygon of the list.
  const double tolerance = vgeo::PointTolerance();
  std::vector<DPoint3d>& points = pw::ThreadScratch<PointBuffer>().points;
  const bool known = !normals.empty() && normals.size() == static_cast<size_t>(hsaVNPolyList_getCount(list));
  vnpolylist* triangles = nullptr;
  // A polygon replaced leaves the list: `seen` counts the polygons of the list as it came.
  for (int i = 0, seen = 0; i < hsaVNPolyList_getCount(list); ++seen) {
    vnpoly* poly = hsaVNPolyList_getPoly(list, i);
    if (IsPlanar(poly, tolerance, points, known ? &normals[static_cast<size_t>(seen)] : nullptr)) {
      ++i;
      continue;
    }
    Poly_AppendTriangulation(poly, &triangles);
    vnpoly* removed = hsaVNPolyList_unlinkNode(list, poly);
    hsaVNPoly_free(&removed);
  }
  if (triangles) hsaVNPolyList_append(list, &triangles);
}

}  // namespace

void PolyList_TriangulateNonPlanar(vnpolylist* list) { TriangulateNonPlanar(list, {}); }

bool PolyList_PrepareShell(vnpolylist** list, bool open) { return PolyList_PrepareShell(list, open, nullptr); }

bool PolyList_PrepareShell(vnpolylist** list, bool open, const std::vector<DVec3d>* outerAreas) {
  if (!list || !*list) return false;
  std::vector<vnhelper_PolyNormal>& normals = pw::ThreadScratch<NormalBuffer>().normals;
  if (vnhelper_VNPolyList_removeSingularFaces(list, vgeo::PointTolerance(), !open, &normals, outerAreas) <= 0)
    return false;
  TriangulateNonPlanar(*list, normals);
  if (open) return true;
  DRange3d range;
  double volume = 0;
  if (hsaVNPolyList_getRange(*list, &range) != HSA_SUCCESS || range.IsEmpty()) return true;
  const DPoint3d centre{(range.low.x + range.high.x) / 2, (range.low.y + range.high.y) / 2,
                        (range.low.z + range.high.z) / 2};
  if (hsaVNPolyList_getVolumeUnChecked(*list, &centre, &volume) == HSA_SUCCESS && volume < 0)
    hsaVNPolyList_reverseOrientation(*list);
  return true;
}
