// Faceted bodies both ways: host polygon lists become faces of closed shells
// (faceted breps, oriented outwards) and open shells (surface models, kept as
// given); faces, shells and surface models read back into host bodies.
#include <span>
#include <vector>

#include <hsa/framework/props.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <stepkit/rose.h>
#include <zephrin/VnHelper.h>

#include "engine/PlacementContext.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcClosedShell.h"
#include "ifc2x3/IfcConnectedFaceSet.h"
#include "ifc2x3/IfcFace.h"
#include "ifc2x3/IfcFaceBasedSurfaceModel.h"
#include "ifc2x3/IfcFaceBound.h"
#include "ifc2x3/IfcFaceOuterBound.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcOpenShell.h"
#include "ifc2x3/IfcPolyLoop.h"
#include "ifc2x3/IfcShell.h"
#include "ifc2x3/IfcShellBasedSurfaceModel.h"
#include "ifc2x3/IfcStyledItem.h"

namespace ifc2x3 {

namespace {

// The bodies of a face set or shell, with the first symbology of the item's styles.
VNTarquenResult ShellBodies(IfcConnectedFaceSet* shell, vnbreplist** out, double lengthScale, double angleScale) {
  // The bodies are read first, and a failure returns at once without reading any styles.
  const VNTarquenResult result = shell->GetBrepList(out, lengthScale, angleScale);
  if (result != VNTarquen_SUCCESS) return result;
  SymbologyList symbology;
  // Styling is best effort: if the list cannot be built or the item yields no symbology, the
  // bodies are still returned, unstyled and with success. Only the first symbology in the list is
  // applied.
  if (hsaVNSymbologyList_construct(symbology.Out()) == 0 && shell->GetSymbology(symbology) == VNTarquen_SUCCESS)
    hsaVNBrepList_setSymbology2(*out, hsaVNSymbologyList_getSymbology(symbology, 0));
  return VNTarquen_SUCCESS;
}

IfcConnectedFaceSet* ShellOf(const IfcShell& shell) {
  // A closed shell is taken before an open one. A select holding neither gives null, which callers
  // skip.
  if (auto* closed = shell._IfcClosedShell()) return closed;
  return shell._IfcOpenShell();
}

// A null item counts as unstyled. Otherwise any styled item that names this object in its Item
// attribute makes it styled.
bool HasStyledItems(RoseObject* item) { return item && !item->UsedIn(IfcStyledItem::Domain(), "Item").empty(); }

// `count` places: the fixed room when they fit (the usual few), else `more` grown to them.
template <class T, size_t N>
std::span<T> Room(T (&few)[N], std::vector<T>& more, size_t count) {
  // The span points into `few` when count is at most N, and into `more` otherwise. For example,
  // with N = 8, a count of 5 gives few[0..5) and a count of 12 grows `more` to 12. The span is
  // only valid while the chosen storage lives and is not resized.
  if (count <= N) return {few, count};
  more.resize(count);
  return more;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loops and faces.

VNTarquenResult IfcPolyLoop::SetFromPoly(const vnpoly* polygon) {
  // The usual few points are read into room on the stack.
  DPoint3d room[8];
  std::vector<DPoint3d> more;
  // The returned count is used as the total number of points, even when only 8 fit. A null polygon
  // or a count of zero or less returns success and leaves the loop untouched.
  const int count = polygon ? hsaVNPoly_getPoints(polygon, room, 8) : 0;
  if (count <= 0) return VNTarquen_SUCCESS;
  const std::span<DPoint3d> points = Room(room, more, static_cast<size_t>(count));
  // Above 8 points the room that was filled first is too small, so the points are read again into
  // the vector that Room grew.
  if (count > 8) hsaVNPoly_getPoints(polygon, points.data(), count);
  // Without a current placement context no points are written, and the call fails even though the
  // polygon was read.
  PlacementContext* context = PlacementContext::GetCurrent();
  if (context) {
    RoseObject* few[8];
    std::vector<RoseObject*> many;
    const std::span<RoseObject*> corners = Room(few, many, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const double xyz[3] = {points[i].x, points[i].y, points[i].z};
      // Each corner is the point entity the context gives for these three coordinates.
      corners[static_cast<size_t>(i)] = context->GetCartesianPoint(xyz, 3);
    }
    // A new loop takes its points in one aggregate; one that has points already adds them.
    if (isset_Polygon()) {
      // Corners are appended after the points the loop already has.
      auto loop = Polygon();
      for (RoseObject* corner : corners) loop.push_back(rose_cast<IfcCartesianPoint>(corner));
    } else {
      // Attribute 0 is written directly. The loop's own design is used, falling back to the
      // current design when the loop has none.
      const RoseAttribute* polygon = stepkit::typed::Attr(this, 0);
      RoseDesign* design = Design() ? Design() : RoseDesign::Current();
      PutAggregate(polygon, RoseAggregate::Create(polygon->Domain(), design, std::span<RoseObject* const>(corners)));
    }
  }
  return context ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcPolyLoop::GetPolyList(vnpolylist** out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  // *out stays null on every failure below, so callers can tell an unread loop apart.
  const auto loop = Polygon();
  std::vector<DPoint3d> points(loop.size());
  for (size_t i = 0; i < loop.size(); ++i) {
    IfcCartesianPoint* point = loop[i];
    // One missing or unreadable point fails the whole loop, and the point's own status is passed
    // on.
    if (!point) return VNTarquen_FAILURE;
    if (const VNTarquenResult status = point->GetScaledPoint3d(&points[i], scale); status != VNTarquen_SUCCESS)
      return status;
  }
  // The status of the construction is not checked.
  hsaVNPolyList_construct(out, points.data(), static_cast<int>(points.size()));
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcFaceBound::SetFromPoly(vnpoly* polygon) {
  // The bound is always marked as running with its loop.
  Orientation(ROSE_TRUE);
  auto* loop = IfcPolyLoop::Create(Design());
  const VNTarquenResult result = loop->SetFromPoly(polygon);
  // The loop is created before its outcome is known, and only a filled loop becomes the bound.
  if (result == VNTarquen_SUCCESS) Bound(loop);
  return result;
}

VNTarquenResult IfcFaceBound::GetPolyList(vnpolylist** out, double lengthScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  IfcLoop* loop = Bound();
  // A bound with no loop reads as success with a null list.
  return loop ? loop->GetPolyList(out, lengthScale) : VNTarquen_SUCCESS;
}

VNTarquenResult IfcFace::SetFromPoly(vnpolylist* polygon) {
  // Only polygon 0 becomes the outer bound. Holes come from the list's hole list, not from its
  // other polygons.
  if (!polygon || hsaVNPolyList_getCount(polygon) < 1) return VNTarquen_FAILURE;
  vnpoly* first = hsaVNPolyList_getPoly(polygon, 0);
  auto* outer = IfcFaceOuterBound::Create(Design());
  VNTarquenResult result = outer->SetFromPoly(first);
  // This is kept apart because `result` is overwritten by each hole below.
  const bool outerMade = result == VNTarquen_SUCCESS;
  std::vector<IfcFaceBound*> inner;  // takes no room for a face without holes
  vnholelist* holes = nullptr;
  // The hole list is read only when the first polygon reports holes, and it is freed after use.
  if (hsaVNPoly_getHoleCount(first) > 0 && hsaVNPolyList_getHoleListSingle(polygon, &holes) == 0) {
    for (int i = 0; i < hsaVNHoleList_getCount(holes); ++i) {
      auto* bound = IfcFaceBound::Create(Design());
      result = bound->SetFromPoly(hsaVNHoleList_getPoly(holes, i));
      // A hole that fails is left out. The face's result is the status of the last bound tried.
      if (result == VNTarquen_SUCCESS) inner.push_back(bound);
    }
    hsaVNHoleList_free(&holes);
  }
  // Bounds are set only after all are made, outer first. If the outer failed, the face holds only
  // its holes.
  auto set = init_Bounds();
  if (outerMade) set.push_back(outer);
  for (IfcFaceBound* bound : inner) set.push_back(bound);
  return result;
}

VNTarquenResult IfcFace::GetPolyList(vnpolylist** out, double lengthScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  const auto bounds = Bounds();
  IfcFaceBound* outer = nullptr;
  for (size_t i = 0; i < bounds.size() && !outer; ++i)
    if (rose_cast<IfcFaceOuterBound>(bounds[i])) outer = bounds[i];
  // A face with no outer bound reads as success with a null list, which the face set skips.
  if (!outer) return VNTarquen_SUCCESS;
  PolyList polygon;
  // The outer bound must yield a list, or the face fails.
  if (outer->GetPolyList(polygon.Out(), lengthScale) != VNTarquen_SUCCESS || !polygon) return VNTarquen_FAILURE;
  for (size_t i = 0; i < bounds.size(); ++i) {
    if (!bounds[i] || bounds[i] == outer) continue;
    PolyList hole;
    if (bounds[i]->GetPolyList(hole.Out(), lengthScale) != VNTarquen_SUCCESS || !hole) return VNTarquen_FAILURE;
    DPoint3d* points = nullptr;
    int count = 0;
    // Only the first polygon of each hole's list is appended. Its point array is freed whether or
    // not the append worked.
    const bool read = hsaVNPoly_getPointArray(hsaVNPolyList_getPoly(hole, 0), &points, &count) == 0;
    const bool added = read && hsaVNPolyList_appendHoleSingle(polygon, points, count) == 0;
    hsaVNPolyClass_freeMem(points);
    if (!added) return VNTarquen_FAILURE;
  }
  // Bounds a little off one plane are put onto the outer polygon's plane.
  vnplane plane;
  DPoint3d origin;
  DVec3d normal;
  // The plane is taken from the whole list, including the holes. If it cannot be found, the
  // polygon is returned as read.
  if (hsaVNPolyList_calculatePlane(polygon, &plane) == 0 && hsaVNPlane_getVector(&plane, &origin, &normal) == 0)
    hsaVNPolyList_projectOnPlaneViaDir(polygon, &plane, &normal);
  *out = polygon.Release();
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Face sets and shells.

VNTarquenResult IfcConnectedFaceSet::SetFromPolyList(vnpolylist** list) {
  // A null list or an empty list fails before any face is made.
  const int count = list && *list ? hsaVNPolyList_getCount(*list) : 0;
  if (count < 1) return VNTarquen_FAILURE;
  IfcFace* room[8];  // the usual few faces
  std::vector<IfcFace*> more;
  const std::span<IfcFace*> faces = Room(room, more, static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A face takes the first polygon of a list and its holes: a list of one polygon is that list.
    PolyList single;
    // A list of several polygons is split into one duplicate per face. Any failure returns early,
    // and faces made so far are not attached.
    if (count > 1 && hsaVNPoly_duplicate(single.Out(), hsaVNPolyList_getPoly(*list, i)) != 0) return VNTarquen_FAILURE;
    auto* face = IfcFace::Create(Design());
    if (const VNTarquenResult result = face->SetFromPoly(count > 1 ? single.get() : *list); result != VNTarquen_SUCCESS)
      return result;
    faces[static_cast<size_t>(i)] = face;
  }
  // The faces are attached only after every one has been made.
  auto set = init_CfsFaces();
  for (IfcFace* face : faces) set.push_back(face);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcConnectedFaceSet::GetPolyList(vnpolylist** out, double lengthScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  const auto faces = CfsFaces();
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!faces[i]) continue;
    PolyList polygon;
    // A failing face frees what was gathered, so *out returns null.
    if (const VNTarquenResult result = faces[i]->GetPolyList(polygon.Out(), lengthScale); result != VNTarquen_SUCCESS) {
      hsaVNPolyList_free(out);
      return result;
    }
    if (!polygon) continue;
    // A face the host finds clockwise is turned round: ending the walk here
    // would silently lose every later face of the body.
    if (hsaVNPolyList_getArea(polygon) < 0.0) hsaVNPolyList_reverseOrientation(polygon);
    vnpolylist* taken = polygon.Release();
    // Ownership of the polygon passes to *out.
    PolyList_appendTo(out, &taken);
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcConnectedFaceSet::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  PolyList polygons;
  if (const VNTarquenResult result = GetPolyList(polygons.Out(), lengthScale); result != VNTarquen_SUCCESS)
    return result;
  // A face set with no readable face fails here.
  if (!polygons) return VNTarquen_FAILURE;
  vnpolylist* taken = polygons.Release();
  if (hsaVNBrepList_constructFromPolyList(out, &taken) != 0 || !*out) {
    hsaVNPolyList_free(&taken);
    return VNTarquen_FAILURE;
  }
  // The polygon list is freed on both paths after the brep list is built from it.
  hsaVNPolyList_free(&taken);
  // The first brep is keyed with this face set's id. The angle scale is not used.
  if (vnbrep* first = hsaVNBrepList_getBrep(*out, 0)) hsaVNBrep_setUserData2(first, EntityId());
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Faceted breps and surface models.

VNTarquenResult IfcFacetedBrep::SetFromPolyList(vnpolylist** list) {
  if (!list || !*list) return VNTarquen_FAILURE;
  // Faces the helper finds singular within 1e-7 are removed: true here, false for a surface model.
  // A zero return fails the call before any shell is made.
  if (vnhelper_VNPolyList_removeSingularFaces(list, 1e-7, true) == 0) return VNTarquen_FAILURE;
  // A closed shell faces outwards: a body given inside out is turned round.
  DRange3d range;
  double volume = 0.0;
  // The signed volume is taken about the centre of the bounding box. For example, a range from
  // (0,0,0) to (2,4,6) gives the centre (1,2,3). If the range cannot be read, orientation is left
  // unchecked.
  if (hsaVNPolyList_getRange(*list, &range) == 0) {
    const DPoint3d centre{(range.low.x + range.high.x) / 2, (range.low.y + range.high.y) / 2,
                          (range.low.z + range.high.z) / 2};
    if (hsaVNPolyList_getVolumeUnChecked(*list, &centre, &volume) == 0 && volume < 0.0)
      hsaVNPolyList_reverseOrientation(*list);
  }
  auto* shell = IfcClosedShell::Create(Design());
  const VNTarquenResult result = shell->SetFromPolyList(list);
  // The shell becomes Outer even when filling it failed, and its status is returned.
  Outer(shell);
  return result;
}

VNTarquenResult IfcFacetedBrep::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  IfcClosedShell* shell = Outer();
  if (!shell) return VNTarquen_SUCCESS;
  // The shell keys its first brep with its own id, and the line below replaces that with the
  // brep's id.
  const VNTarquenResult result = shell->GetBrepList(out, lengthScale, angleScale);
  // A shell read as several sheets keys its first: a key names one body, which the import copies.
  if (vnbrep* first = *out ? hsaVNBrepList_getBrep(*out, 0) : nullptr) hsaVNBrep_setUserData2(first, EntityId());
  return result;
}

VNTarquenResult IfcShellBasedSurfaceModel::SetFromPolyList(vnpolylist** list) {
  if (!list || !*list) return VNTarquen_FAILURE;
  if (vnhelper_VNPolyList_removeSingularFaces(list, 1e-7, false) == 0) return VNTarquen_FAILURE;
  // Each call adds one more open shell, to the existing boundary when there is one.
  auto boundary = isset_SbsmBoundary() ? SbsmBoundary() : init_SbsmBoundary();
  auto* shell = IfcOpenShell::Create(Design());
  const VNTarquenResult result = shell->SetFromPolyList(list);
  IfcShell select = IfcShell::Create(Design());
  select._IfcOpenShell(shell);
  // The shell is added even when filling it failed.
  boundary.push_back(select);
  return result;
}

VNTarquenResult IfcShellBasedSurfaceModel::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  bool read = false;
  const auto boundary = SbsmBoundary();
  for (size_t i = 0; i < boundary.size(); ++i) {
    IfcConnectedFaceSet* shell = ShellOf(boundary[i]);
    if (!shell) continue;
    BrepList bodies;
    if (const VNTarquenResult result = ShellBodies(shell, bodies.Out(), lengthScale, angleScale);
        result != VNTarquen_SUCCESS) {
      // A failing shell frees the bodies joined from earlier shells.
      hsaVNBrepList_free(out);
      return result;
    }
    read = true;
    vnbreplist* taken = bodies.Release();
    vnhelper_BrepList_join(out, &taken);
  }
  // A model with no shell it can read fails, whereas an empty face-based model reads as success.
  return read ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

bool IfcShellBasedSurfaceModel::IsStyled() {
  // The model counts as styled when it, or any shell on its boundary, is the item of a styled
  // item.
  if (HasStyledItems(this)) return true;
  const auto boundary = SbsmBoundary();
  for (size_t i = 0; i < boundary.size(); ++i)
    if (HasStyledItems(ShellOf(boundary[i]))) return true;
  return false;
}

VNTarquenResult IfcFaceBasedSurfaceModel::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  const auto faces = FbsmFaces();
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!faces[i]) continue;
    BrepList bodies;
    // The faces' own brep lists are read, so no style is applied here, unlike the shells of a
    // shell-based model.
    if (const VNTarquenResult result = faces[i]->GetBrepList(bodies.Out(), lengthScale, angleScale);
        result != VNTarquen_SUCCESS) {
      hsaVNBrepList_free(out);
      return result;
    }
    vnbreplist* taken = bodies.Release();
    vnhelper_BrepList_join(out, &taken);
  }
  // With no readable faces this returns success and a null list.
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3
