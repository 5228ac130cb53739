// Windows: a host window frame, or a window's element geometry, as an
// IfcWindow with its overall size, style and bounding box.
#include <hostdata/FrameBodies.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "entities/FrameFillings.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcWindow.h"
#include "ifc2x3/IfcWindowStyle.h"

namespace {

// A frame's style is NOTDEFINED, one of element geometry USERDEFINED.
void MakeWindowStyle(ifc2x3::IfcWindow* window, ifc2x3::IfcWindowStyleOperationEnum operation, ListModel* properties) {
  // Only the operation differs between the two callers: AddFrame passes NOTDEFINED, and AddBreps
  // passes USERDEFINED only while m_style is still null; the construction is NOTDEFINED for both.
  FrameStyle_make<ifc2x3::IfcWindowStyle>(window, operation, ifc2x3::IfcWindowStyleConstructionEnum_NOTDEFINED,
                                          properties);
}

}  // namespace

namespace ifc2x3 {

VNTarquenResult IfcWindow::AddFrame(vnframe* frame, vnwstring* classText, double tolerance, double maxFacetLength,
                                    VNTarquenModel* model, SharedGeometryMap* map, vnwstringlist* sharedName,
                                    ListModel* properties, vnidlist* ids, bool useIds, Transform* placement,
                                    DRange3d* body) {
  // A null frame, placement or body fails before any output is touched; past this check body is
  // emptied first, so every later return leaves at least an empty range.
  if (!frame || !placement || !body) return VNTarquen_FAILURE;
  *body = DRange3d::Empty();
  // Without a model the scale comes from the current model context.
  const double scale = model ? model->uorScale : CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  if (useIds)
    SetHostIdList(ids, false);
  else
    SetHostIdsFromFrame(frame);

  // A frame whose local coordinates cannot be read is placed at the identity.
  if (hsaVNFrame_getLocalCoords(frame, placement) != 0) *placement = Transform::Identity();
  // own keeps the frame's placement as read, before normalizing; shape = inverse * own below is
  // what normalizing took out, and it is handed to AddBreps as the body's placement. If the
  // normalized placement has no inverse, both become the identity and shape equals own.
  const Transform own = *placement;
  PlacementContext::NormalizeTransform(placement, false);
  Transform inverse;
  if (!inverse.InverseOf(*placement)) *placement = inverse = Transform::Identity();
  const Transform shape = inverse * own;
  // The frame is moved into the normalized placement before its range is read, so range and the
  // overall size set from it are local.
  hsaVNFrame_transform(frame, &inverse);
  DRange3d range;
  // A range that cannot be read returns its own status, before any style is made.
  if (const StatusInt read = hsaVNFrame_getRange(frame, &range); read != 0) return read;

  BrepList breps(hostdata::OwnFrameBodies(frame));
  MakeWindowStyle(this, IfcWindowStyleOperationEnum_NOTDEFINED, properties);
  // Stays a failure when the frame has no bodies of its own; the overall size is still set below.
  VNTarquenResult result = VNTarquen_FAILURE;
  if (breps) {
    // Degraded first, so the body range and the written breps are of the faceted bodies; a range
    // that cannot be read leaves body empty.
    hsaVNBrepList_degrade(breps, tolerance, maxFacetLength);
    if (hsaVNBrepList_getRange(breps, body) != 0) *body = DRange3d::Empty();
    // This unqualified call inside IfcWindow resolves to IfcWindow::AddBreps, which also sets the
    // size from the body; FrameSize_setFromFrame runs after it.
    result = AddBreps(breps, {.fallbackName = classText,
                              .tolerance = tolerance,
                              .maxFacetLength = maxFacetLength,
                              .sharedName = sharedName,
                              .placement = &shape,
                              .map = map,
                              .hostBreps = breps,
                              .rows = properties});
  }
  // The overall size is the frame's, with a body or without, as a door's is.
  FrameSize_setFromFrame(this, frame, range, scale);
  return result;
}

VNTarquenResult IfcWindow::AddBreps(vnbreplist* breps, const BodyRequest& request) {
  // The size from the body is set whatever the base returns; a USERDEFINED style is added only
  // after a success.
  const VNTarquenResult result = IfcBuildingElement::AddBreps(breps, request);
  FrameSize_setFromBody(this, breps);
  if (result == VNTarquen_SUCCESS && !m_style)
    MakeWindowStyle(this, IfcWindowStyleOperationEnum_USERDEFINED, request.rows);
  return result;
}

VNTarquenResult IfcWindow::AddFormRecipes(vnformrecipelist** recipes, const vnwstring* fallbackName, ListModel* rows,
                                          VNTarquenModel* model, double tolerance, double maxFacetLength,
                                          const vnidlist* ids, bool useIds) {
  return FrameFilling_addFormRecipes(this, recipes, fallbackName, rows, model, tolerance, maxFacetLength, ids, useIds);
}

VNTarquenResult IfcWindow::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  return FrameFilling_setFromListModelWithType(this, properties, type);
}

IfcTypeObject* IfcWindow::CreateTypeObject(ListModel*) { return FrameFilling_takeStyle(this); }

}  // namespace ifc2x3
