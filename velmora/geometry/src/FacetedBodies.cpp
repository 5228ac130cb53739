/*
 * Converts a host B-rep into a faceted IFC item. The B-rep's prepared polygon list becomes one
 * IfcFace per polygon, with poly-loop bounds whose points come from the geometry cache. The faces
 * form an open or closed shell, which becomes an IfcFacetedBrep when closed and an
 * IfcShellBasedSurfaceModel when open. Any face that cannot be built forces the shell open.
 * Thread-local scratch vectors are reused across calls on one thread, so each builder copies what
 * it needs out of them before the next use.
 */
#include <velmora/geometry/FacetedBodies.h>

#include <algorithm>
#include <vector>

#include <hsa/geom/brep.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcClosedShell.h>
#include <ifc4/IfcFace.h>
#include <ifc4/IfcFaceOuterBound.h>
#include <ifc4/IfcFacetedBrep.h>
#include <ifc4/IfcOpenShell.h>
#include <ifc4/IfcPolyLoop.h>
#include <ifc4/IfcShell.h>
#include <ifc4/IfcShellBasedSurfaceModel.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/PolyListPrep.h>
#include <velmora/geometry/StyleCache.h>
#include <velmora/geometry/ExportAccess.h>

namespace {

// A B-rep whose host type equals this value is exported open, as a surface model rather than a
// solid.
constexpr int kSheet = 2;

// A loop of the export's shared points. A point that is already in the loop
// (vertices closer than the point tolerance share one) is left out: the
// polygon of a poly loop holds each point once. Fewer than 3 points: null.
ifc4::IfcPolyLoop* Poly_ToPolyLoop(const std::vector<DPoint3d>& vertices) {
  CGeometryCache* cache = vgeo::Cache();
  if (!cache || vertices.size() < 3) return nullptr;
  // Reused per thread and cleared on entry; the pointers are copied into the loop's polygon before
  // returning, so the next call can overwrite it.
  thread_local std::vector<ifc4::IfcCartesianPoint*> points;
  points.clear();
  for (DPoint3d v : vertices) {
    ifc4::IfcCartesianPoint* p = cache->CartesianPoint(v, 3);
    // The linear search makes this quadratic in the loop size. Example: a square given as 5
    // vertices whose last repeats the first yields 4 points.
    if (p && std::find(points.begin(), points.end(), p) == points.end()) points.push_back(p);
  }
  // Deduplication can drop a loop below 3 points, for example a triangle whose two vertices fall
  // within the point tolerance.
  if (points.size() < 3) return nullptr;
  auto* loop = ifc4::IfcPolyLoop::Create(vgeo::Design());
  if (!loop) return nullptr;
  auto polygon = loop->init_Polygon();
  for (ifc4::IfcCartesianPoint* p : points) polygon.push_back(p);
  return loop;
}

// A bound (outer or inner) of the loop, oriented as the loop runs; null when the loop fails.
template <class Bound>
Bound* FaceBound_OfLoop(const std::vector<DPoint3d>& vertices) {
  ifc4::IfcPolyLoop* loop = Poly_ToPolyLoop(vertices);
  if (!loop) return nullptr;
  auto* bound = Bound::Create(vgeo::Design());
  if (!bound) return nullptr;
  bound->Bound(loop);
  bound->Orientation(ROSE_TRUE);
  return bound;
}

// Two calls to the host: the first, with no buffer, returns the point count, and the second fills
// the resized vector.
void OuterPoints(const vnpoly* poly, std::vector<DPoint3d>& out) {
  out.resize(static_cast<size_t>(hsaVNPoly_getPoints(poly, nullptr, 0)));
  hsaVNPoly_getPoints(poly, out.data(), static_cast<int>(out.size()));
}

// Same two-call pattern, for hole number `hole` of the polygon.
void HolePoints(const vnpoly* poly, int hole, std::vector<DPoint3d>& out) {
  out.resize(static_cast<size_t>(hsaVNPoly_getHolePoints(poly, hole, nullptr, 0)));
  hsaVNPoly_getHolePoints(poly, hole, out.data(), static_cast<int>(out.size()));
}

// The face of one polygon: its outer bound, then a bound per hole that gives a loop.
ifc4::IfcFace* PolyNode_ToFace(const vnpoly* poly) {
  // One buffer serves the outer loop and every hole; each loop is copied into its IfcPolyLoop
  // before the next call overwrites it.
  thread_local std::vector<DPoint3d> vertices;
  OuterPoints(poly, vertices);
  auto* outer = FaceBound_OfLoop<ifc4::IfcFaceOuterBound>(vertices);
  // Without an outer bound there is no face; PolyList_ToShell then marks the shell open.
  if (!outer) return nullptr;
  auto* face = ifc4::IfcFace::Create(vgeo::Design());
  if (!face) return nullptr;
  auto bounds = face->init_Bounds();
  bounds.push_back(outer);
  // A hole whose loop fails is left out, and the face keeps its other bounds.
  for (int h = 0; h < hsaVNPoly_getHoleCount(poly); ++h) {
    HolePoints(poly, h, vertices);
    if (auto* inner = FaceBound_OfLoop<ifc4::IfcFaceBound>(vertices)) bounds.push_back(inner);
  }
  return face;
}

}  // namespace

// Moves every non-null item to the trash and empties the list, which undoes items that have
// already been built.
void ItemList_Discard(ItemList& items) {
  for (ifc4::IfcRepresentationItem* item : items)
    if (item) item->MoveToTrash();
  items.clear();
}

ifc4::IfcConnectedFaceSet* PolyList_ToShell(vnpolylist* list, bool open) {
  thread_local std::vector<ifc4::IfcFace*> faces;
  faces.clear();
  const int n = hsaVNPolyList_getCount(list);
  // A polygon that gives no face forces an open shell, because a closed shell with a missing face
  // would not enclose a volume.
  for (int i = 0; i < n; ++i) {
    if (ifc4::IfcFace* face = PolyNode_ToFace(hsaVNPolyList_getPoly(list, i)))
      faces.push_back(face);
    else
      open = true;
  }
  // Null when no polygon gave a face, whatever the value of `open`.
  if (faces.empty()) return nullptr;
  RoseDesign* design = vgeo::Design();
  ifc4::IfcConnectedFaceSet* shell = open ? static_cast<ifc4::IfcConnectedFaceSet*>(ifc4::IfcOpenShell::Create(design))
                                          : ifc4::IfcClosedShell::Create(design);
  if (!shell) return nullptr;
  auto cfsFaces = shell->init_CfsFaces();
  for (ifc4::IfcFace* face : faces) cfsFaces.push_back(face);
  return shell;
}

// The polygon list is passed by address so PolyList_PrepareShell can work on it. A false result
// rejects the B-rep, and the list is freed on both paths.
ifc4::IfcConnectedFaceSet* Brep_ToShell(vnbrep* brep, bool open) {
  vnpolylist* polygons = nullptr;
  if (hsaVNBrep_getPolyList(brep, &polygons) != HSA_SUCCESS) return nullptr;
  ifc4::IfcConnectedFaceSet* shell =
      PolyList_PrepareShell(&polygons, open) ? PolyList_ToShell(polygons, open) : nullptr;
  hsaVNPolyList_free(&polygons);
  return shell;
}

ifc4::IfcGeometricRepresentationItem* Brep_ToFacetedSolidOrSurface(vnbrep* brep, bool open) {
  ifc4::IfcConnectedFaceSet* shell = Brep_ToShell(brep, open);
  if (!shell) return nullptr;
  RoseDesign* design = vgeo::Design();
  // The shell is an IfcClosedShell only when `open` was false and every polygon gave a face; it
  // becomes the outer shell of a faceted solid.
  if (auto* closed = rose_cast<ifc4::IfcClosedShell>(shell)) {
    auto* solid = ifc4::IfcFacetedBrep::Create(design);
    if (solid) solid->Outer(closed);
    return solid;
  }
  auto* surface = ifc4::IfcShellBasedSurfaceModel::Create(design);
  if (!surface) return nullptr;
  // The cast failed, so PolyList_ToShell built an IfcOpenShell, which is wrapped in the shell
  // select for the surface model.
  ifc4::IfcShell member = ifc4::IfcShell::Create(design);
  member._IfcOpenShell(static_cast<ifc4::IfcOpenShell*>(shell));
  surface->init_SbsmBoundary().push_back(member);
  return surface;
}

// Returns false and leaves `items` unchanged when no item is built. Otherwise the item is styled
// from the B-rep when a style cache exists, then appended.
bool FacetedBody(vnbrep* brep, ItemList& items) {
  ifc4::IfcGeometricRepresentationItem* item = Brep_ToFacetedSolidOrSurface(brep, hsaVNBrep_getType(brep) == kSheet);
  if (!item) return false;
  if (CStyleCache* styles = vgeo::Styles()) styles->StyleFromBrep(brep, item);
  items.push_back(item);
  return true;
}
