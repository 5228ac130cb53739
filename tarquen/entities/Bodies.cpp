// Body representations from host breps: faceted breps, one surface model of
// all sheets and solids, a curve set when nothing else can be made, or one
// mapped item of geometry shared by name; with their styles and layers.
#include <cstring>

#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/features.h>
#include <hsa/port/scratch.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/ClipFeatures.h"
#include "engine/SharedGeometryMap.h"
#include "engine/SweepDescriptor.h"
#include "engine/ViewDefinitionOptions.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcBooleanClippingResult.h"
#include "ifc2x3/IfcCartesianTransformationOperator.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianTransformationOperator2D.h"
#include "ifc2x3/IfcCartesianTransformationOperator3D.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcShellBasedSurfaceModel.h"
#include "ifc2x3/IfcSweptAreaSolid.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace ifc2x3 {

namespace {

// True as soon as any brep in the list reports type 2. SetBodyFromBreps then builds one surface
// model from every brep in the list; otherwise it makes one faceted brep per brep.
bool HasSheet(vnbreplist* breps) {
  for (vnbrep* brep = hsaVNBrepList_getNext(breps, nullptr); brep; brep = hsaVNBrepList_getNext(breps, brep))
    if (hsaVNBrep_getType(brep) == 2) return true;
  return false;
}

// Curve sets are allowed when there is no current view definition; otherwise only when that view
// admits IfcGeometricCurveSet.
bool CurveSetsAllowed() {
  ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
  return !options || options->IsEntityTypeAllowed(IfcGeometricCurveSet::Domain());
}

// The polygons of a feature's tool B-rep, filled again for each: its storage serves every opening.
struct ToolPolygons {
  // AddFeature reaches this through ThreadScratch, so each thread keeps one list.
  // hsaVNBrep_fillPolyList refills it for each tool brep, and SetFromPolyList reads it before the
  // next fill.
  PolyList list;
};

}  // namespace

// ---------------------------------------------------------------------------
// Bodies from breps.

VNTarquenResult IfcShapeRepresentation::SetBodyFromBreps(vnbreplist* breps, double tolerance, double maxFacetLength,
                                                         PlxModelRef* model) {
  // This is the first brep that yields polygons. It supplies the style of the surface model and
  // the layer of the representation.
  vnbrep* styleBrep = nullptr;
  auto items = isset_Items() ? Items() : init_Items();
  // A single sheet sends the whole list, solids included, into one shell-based surface model.
  if (HasSheet(breps)) {
    RepresentationType("SurfaceModel");
    PolyList all;
    for (vnbrep* brep = hsaVNBrepList_getNext(breps, nullptr); brep; brep = hsaVNBrepList_getNext(breps, brep)) {
      PolyList polygons;
      // Breps that fail to give polygons, or give none, are skipped and add nothing to the model.
      if (hsaVNBrep_getPolyList(brep, polygons.Out()) != 0 || hsaVNPolyList_getCount(polygons) < 1) continue;
      if (!styleBrep) styleBrep = brep;
      // The first non-empty list is released into all, and later ones are appended to it. For
      // example, with breps A, B and C where B gives no polygons, all holds the polygons of A then
      // C, and A styles the surface.
      if (!all) {
        *all.Out() = polygons.Release();
      } else {
        hsaVNPolyList_append(all, polygons.Address());
      }
    }
    auto* surface = IfcShellBasedSurfaceModel::Create(Design());
    // On failure the surface is trashed and its result is passed back. No item is added.
    if (const VNTarquenResult result = surface->SetFromPolyList(all.Address()); result != VNTarquen_SUCCESS) {
      surface->MoveToTrash();
      return result;
    }
    surface->AddStyledItemFromBrep(styleBrep, model);
    items.push_back(surface);
  } else {
    RepresentationType("Brep");
    for (vnbrep* brep = hsaVNBrepList_getNext(breps, nullptr); brep; brep = hsaVNBrepList_getNext(breps, brep)) {
      PolyList polygons;
      if (hsaVNBrep_getPolyList(brep, polygons.Out()) != 0 || hsaVNPolyList_getCount(polygons) < 1) continue;
      auto* solid = IfcFacetedBrep::Create(Design());
      // A brep that cannot become a faceted brep is trashed and skipped. Only an empty Items
      // aggregate leads to the fallback below.
      if (solid->SetFromPolyList(polygons.Address()) != VNTarquen_SUCCESS) {
        solid->MoveToTrash();
        continue;
      }
      solid->AddStyledItemFromBrep(brep, model);
      items.push_back(solid);
      if (!styleBrep) styleBrep = brep;
    }
    // Items may already hold entries from earlier calls, and in that case no curve set is tried
    // even if every brep here failed.
    if (items.empty()) {
      if (CurveSetsAllowed()) {
        RepresentationType("GeometricCurveSet");
        AddCurveSetFromBreps(breps, tolerance, maxFacetLength);
      } else {
        CString details;
        CMessageOut::Format(details, MSG_NO_SOLID_AND_NO_WIRES);
        CMessageOut::Show(Priority::Info, static_cast<const wchar_t*>(details), MSG_ELEMENT_IGNORED);
      }
      // This is checked again because AddCurveSetFromBreps adds its set to Items only when the set
      // got elements. Without the check, a representation with no items would count as success.
      if (items.empty()) return VNTarquen_FAILURE;
    }
  }
  // With no styleBrep, for example when only a curve set was made, the layer comes from
  // PickStyleBrep over the whole list.
  if (model) {
    if (styleBrep)
      AssignLayerFromBrep(styleBrep, model);
    else
      AssignLayerFromBrepList(breps, model);
  }
  RepresentationIdentifier("Body");
  return VNTarquen_SUCCESS;
}

// The set is filled from every brep in the list. A set with no elements is trashed, so an empty
// curve set never joins the items.
void IfcShapeRepresentation::AddCurveSetFromBreps(vnbreplist* breps, double tolerance, double maxFacetLength) {
  auto* set = IfcGeometricCurveSet::Create(Design());
  set->AddBrepList(breps, tolerance, maxFacetLength);
  if (!set->isset_Elements() || set->Elements().empty()) {
    set->MoveToTrash();
    return;
  }
  (isset_Items() ? Items() : init_Items()).push_back(set);
}

// The first call for a name builds the shared representation and registers it. Later calls with
// the same name only add a mapped item with their own placement. Their breps then serve only for
// the layer.
VNTarquenResult IfcShapeRepresentation::SetMappedBodyFromBreps(vnbreplist* breps, double tolerance,
                                                               double maxFacetLength, PlxModelRef* model,
                                                               SharedGeometryMap* map, const wchar_t* name,
                                                               const Transform* placement) {
  if (!map || !name) return VNTarquen_FAILURE;
  SharedGeometryMap::Entry* entry = map->FindRepresentationMap(name);
  if (!entry) {
    // The shared geometry lives in the element's own frame. A copy is moved,
    // so that the caller's breps stay where they are for a plain body when
    // sharing fails.
    HostHandle<hsaVNBrepList_free> local;
    // If duplication fails, nothing has been created yet, so the caller can still fall back to a
    // plain body.
    if (hsaVNBrepList_duplicate(local.Out(), breps) != 0) return VNTarquen_FAILURE;
    if (placement) {
      Transform inverse;
      if (cvxTransform_invertTransform(&inverse, placement) != 0) return VNTarquen_FAILURE;
      // Moving the copy by the inverse placement brings it into the element's frame. The mapping
      // target built from the same placement below moves it back, so the mapped body lands where
      // the breps were.
      hsaVNBrepList_transform(local, &inverse);
    }
    auto* shared = IfcShapeRepresentation::Create(Design());
    shared->init_Items();
    // On failure no map entry is added, so a later call with the same name tries to build the
    // shared geometry again.
    if (shared->SetBodyFromBreps(local, tolerance, maxFacetLength, model) != VNTarquen_SUCCESS) {
      shared->MoveToTrash();
      return VNTarquen_FAILURE;
    }
    // A representation without context is not valid on its own in the file.
    shared->SetContextFromIdentifier();
    entry = map->AddRepresentationMap(name, shared);
    if (!entry) return VNTarquen_FAILURE;
  }
  auto* item = IfcMappedItem::Create(Design());
  item->MappingSource(entry->map);
  item->MappingTarget(IfcCartesianTransformationOperator3D_createFromTransform(placement));
  (isset_Items() ? Items() : init_Items()).push_back(item);
  RepresentationIdentifier("Body");
  RepresentationType("MappedRepresentation");
  // The layer comes from this element's breps, not from the shared representation.
  if (model) AssignLayerFromBrepList(breps, model);
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Swept bodies, axes and feature tools.

VNTarquenResult IfcProductDefinitionShape::SetBodyFromSweep(vnbreplist* base, SweepDescriptor* sweep, ClipList* clips,
                                                            PlxModelRef* model) {
  if (!base || !sweep) return VNTarquen_FAILURE;
  // Breps of several faces are swept face by face.
  HostHandle<hsaVNBrepList_free> sheets;
  // The first brep with two or more faces causes the faces of the whole list to be rebuilt as
  // sheet breps, and the loop then stops. If no brep qualifies, or getFaces fails, sheets stays
  // empty and base is swept as it is.
  for (vnbrep* brep = hsaVNBrepList_getNext(base, nullptr); brep; brep = hsaVNBrepList_getNext(base, brep))
    if (hsaVNBrep_getFaceCount(brep) >= 2) {
      HostHandle<hsaVNBrepFaceList_free> faces;
      if (hsaVNBrepList_getFaces(base, faces.Out()) == 0) hsaVNBrepFaceList_constructSheetBreps(faces, sheets.Out());
      break;
    }
  vnbreplist* profile = sheets ? static_cast<vnbreplist*>(sheets) : base;
  // A clipped sweep is the extrusion cut by one half-space per clip, the first
  // clip innermost.
  IfcRepresentationItem* item = nullptr;
  const char* type = "SweptSolid";
  // The clips are handed to IfcBooleanClippingResult through the iterator. Any failure there
  // trashes the result and fails the whole body.
  if (clips && !clips->empty()) {
    ClipFeatureIterator iterator(*clips);
    auto* result = IfcBooleanClippingResult::Create(Design());
    if (result->SetFromClips(profile, sweep, &iterator) != VNTarquen_SUCCESS) {
      result->MoveToTrash();
      return VNTarquen_FAILURE;
    }
    item = result;
    type = "Clipping";
  } else {
    item = sweep->CreateSweptSolid(profile);
    if (!item) return VNTarquen_FAILURE;
  }
  item->AddStyledItemFromBrep(PickStyleBrep(profile), model);
  // An existing Body representation of the same type is reused, so several sweeps of one product
  // gather in one representation.
  IfcRepresentation* existing = FindRepresentation("Body", type);
  IfcShapeRepresentation* body =
      existing ? rose_cast<IfcShapeRepresentation>(existing) : AddShapeRepresentation("Body", type);
  if (!body) return VNTarquen_FAILURE;
  // The layer comes from the first profile brep. The third argument tells whether the
  // representation was just made here.
  body->AssignLayerFromBrep(hsaVNBrepList_getBrep(profile, 0), model, !existing);
  (body->isset_Items() ? body->Items() : body->init_Items()).push_back(item);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcProductDefinitionShape::SetAxisCurve(vnbrep* wire, void*, PlxModelRef* model) {
  IfcRepresentation* axis = nullptr;
  const auto representations = Representations();
  // The first representation identified as WallAxis or Axis with type Curve2D is taken. Otherwise
  // a new Axis/Curve2D representation is appended.
  for (size_t i = 0; i < representations.size() && !axis; ++i) {
    IfcRepresentation* r = representations[i];
    const char* identifier = r ? r->RepresentationIdentifier() : nullptr;
    const char* type = r ? r->RepresentationType() : nullptr;
    if (identifier && type && (std::strcmp(identifier, "WallAxis") == 0 || std::strcmp(identifier, "Axis") == 0) &&
        std::strcmp(type, "Curve2D") == 0)
      axis = r;
  }
  if (!axis) {
    auto* made = IfcShapeRepresentation::Create(Design());
    made->RepresentationIdentifier("Axis");
    made->RepresentationType("Curve2D");
    (isset_Representations() ? Representations() : init_Representations()).push_back(made);
    axis = made;
  }
  auto items = axis->isset_Items() ? axis->Items() : axis->init_Items();
  // The items are cleared first, so a repeated call replaces the axis curve instead of adding a
  // second one. When no curve is made, the representation is left with no items.
  if (RoseAggregate* list = items.get()) list->Clear();
  IfcCurve* curve = wire ? IfcCurve_createFromWireBrep(wire, false) : nullptr;
  if (curve) items.push_back(curve);
  axis->AssignLayerFromBrep(wire, model);
  return curve ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcProductRepresentation::AddFeature(vnfeature* feature, double tolerance, double maxFacetLength,
                                                     double scale) {
  const int sweep = feature ? hsaVNFeature_getSweep(feature) : 0;
  BrepList tool;  // a swept feature's body is made from the feature itself
  // For sweep kinds 2 and 3 the tool list stays empty, because the overload builds those from the
  // feature itself. The BrepList is released when this call returns.
  if (feature && sweep != 2 && sweep != 3) hsaVNFeature_getToolGeom(feature, tool.Out());
  return AddFeature(feature, tool, tolerance, maxFacetLength, scale);
}

VNTarquenResult IfcProductRepresentation::AddFeature(vnfeature* feature, vnbreplist* tool, double tolerance,
                                                     double maxFacetLength, double scale) {
  auto* shape = rose_cast<IfcProductDefinitionShape>(this);
  const int mode = feature ? hsaVNFeature_getMode(feature) : 0;
  // A null feature gives mode 0 and fails here, so hsaVNFeature_getSweep below never sees null.
  if (!shape || (mode != 2 && mode != 4)) return VNTarquen_FAILURE;
  const int sweep = hsaVNFeature_getSweep(feature);
  if (sweep == 2 || sweep == 3) {
    auto* solid = IfcExtrudedAreaSolid::Create(Design());
    const VNTarquenResult result = solid->SetFromFeature(feature, tolerance, maxFacetLength, scale);
    IfcShapeRepresentation* body =
        result == VNTarquen_SUCCESS ? shape->GetOrAddShapeRepresentation("Body", "SweptSolid") : nullptr;
    if (!body) {
      solid->MoveToTrash();
      // A failing SetFromFeature returns its own result. A success without a body representation
      // becomes VNTarquen_FAILURE.
      return result == VNTarquen_SUCCESS ? VNTarquen_FAILURE : result;
    }
    (body->isset_Items() ? body->Items() : body->init_Items()).push_back(solid);
    return VNTarquen_SUCCESS;
  }
  if (!tool) return VNTarquen_FAILURE;
  bool added = false;
  for (vnbrep* brep = hsaVNBrepList_getNext(tool, nullptr); brep; brep = hsaVNBrepList_getNext(tool, brep)) {
    // Tool breps of type 2 or 3 are skipped, and each other one becomes its own faceted brep in
    // the Body/Brep representation.
    if (hsaVNBrep_getType(brep) == 3) continue;
    bool faceted = true;
    // The facet check runs inside the loop but applies to the whole tool list, not just this brep.
    if (hsaVNBrepList_isFacetted(tool, &faceted) == 0 && !faceted)
      hsaVNBrepList_degrade(tool, tolerance, maxFacetLength);
    vnpolylist** polygons = pw::ThreadScratch<ToolPolygons>().list.Address();
    if (hsaVNBrep_fillPolyList(brep, polygons) != 0 || hsaVNPolyList_getCount(*polygons) < 1) continue;
    auto* solid = IfcFacetedBrep::Create(Design());
    IfcShapeRepresentation* body = nullptr;
    if (solid->SetFromPolyList(polygons) != VNTarquen_SUCCESS ||
        !(body = shape->GetOrAddShapeRepresentation("Body", "Brep"))) {
      solid->MoveToTrash();
      continue;
    }
    (body->isset_Items() ? body->Items() : body->init_Items()).push_back(solid);
    added = true;
  }
  // Success needs at least one faceted brep added. A tool of only skipped or failing breps fails.
  return added ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// ---------------------------------------------------------------------------
// Styles and layers from brep lists.

VNTarquenResult IfcRepresentation::AssignLayerFromBrepList(vnbreplist* breps, PlxModelRef* model) {
  // A null list, or one where PickStyleBrep finds nothing, fails without touching the layer.
  vnbrep* brep = breps ? PickStyleBrep(breps) : nullptr;
  return brep ? AssignLayerFromBrep(brep, model) : VNTarquen_FAILURE;
}

VNTarquenResult IfcRepresentationItem::AddStyledItemFromBrepList(vnbreplist* breps, PlxModelRef* model) {
  vnbrep* brep = breps ? PickStyleBrep(breps) : nullptr;
  return brep ? AddStyledItemFromBrep(brep, model) : VNTarquen_FAILURE;
}

// ---------------------------------------------------------------------------
// Shared geometry.

IfcRepresentation* IfcMappedItem::GetMappedRepresentation() {
  // A mapped item without a source has no representation.
  IfcRepresentationMap* source = MappingSource();
  return source ? source->MappedRepresentation() : nullptr;
}

// The target operator of either kind, after the map's origin: the mapped representation is drawn
// in the frame of that origin.
VNTarquenResult IfcMappedItem::GetMappingTransform(Transform* out, double scale) {
  // The target must be a 3D or 2D operator; any other target fails.
  if (!out) return VNTarquen_FAILURE;
  RoseObject* target = MappingTarget();
  VNTarquenResult result = VNTarquen_FAILURE;
  if (auto* solid = rose_cast<IfcCartesianTransformationOperator3D>(target))
    result = solid->GetTransform(out, scale);
  else if (auto* flat = rose_cast<IfcCartesianTransformationOperator2D>(target))
    result = flat->GetTransform(out, scale);
  if (result != VNTarquen_SUCCESS) return result;
  IfcRepresentationMap* source = MappingSource();
  // Without a source, the target alone is the transform.
  if (!source) return VNTarquen_SUCCESS;
  const IfcAxis2Placement origin = source->MappingOrigin();
  Transform placed = Transform::Identity();
  // When the origin is neither kind, placed stays the identity and result keeps the earlier
  // success.
  if (auto* axes = origin._IfcAxis2Placement3D())
    result = axes->GetTransform(&placed, scale);
  else if (auto* flatAxes = origin._IfcAxis2Placement2D())
    result = flatAxes->GetTransform(&placed, scale);
  if (result != VNTarquen_SUCCESS) return result;
  *out = *out * placed;
  return VNTarquen_SUCCESS;
}

bool IfcRepresentation::IsSharedGeometry(Transform* mapping, double scale) {
  const auto items = Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (rose_cast<IfcMappedItem>(items[i])) {
      // The mapping is set to the composed chain of lone mapped items. When that chain cannot be
      // followed, because it is too deep or a transform fails, it is set to the identity.
      if (mapping && !FollowLoneMappings(mapping, scale)) *mapping = Transform::Identity();
      return true;
    }
  // A representation with no mapped item still counts as shared when a representation map uses it.
  return IsUsedByRepresentationMap();
}

// Mappings are followed only while the representation holds exactly one item and that item is a
// mapped item. For example, A mapping to B by T1, and B mapping to C by T2, where C holds solids,
// returns C with mapping T1*T2.
IfcRepresentation* IfcRepresentation::FollowLoneMappings(Transform* mapping, double scale) {
  Transform composed = Transform::Identity();
  IfcRepresentation* representation = this;
  // As deep as the body readers follow maps: the representation they read last is reached.
  for (size_t followed = 0; representation; ++followed) {
    const auto items = representation->Items();
    auto* mapped = items.size() == 1 ? rose_cast<IfcMappedItem>(items[0]) : nullptr;
    if (!mapped) {
      if (mapping) *mapping = composed;
      return representation;
    }
    // Once kMaxMappingDepth mappings have been followed, a further mapped item gives null rather
    // than a partial chain.
    if (followed == kMaxMappingDepth) return nullptr;
    Transform target;
    if (mapped->GetMappingTransform(&target, scale) != VNTarquen_SUCCESS) return nullptr;
    composed = composed * target;
    // A mapped item without a representation ends the loop, and null is returned.
    representation = mapped->GetMappedRepresentation();
  }
  return nullptr;
}

// Unlike FollowLoneMappings, this accepts a mapped item among other items and computes no
// transform.
bool IfcRepresentation::MapsAnything() {
  const auto items = Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (rose_cast<IfcMappedItem>(items[i])) return true;
  return false;
}

}  // namespace ifc2x3
