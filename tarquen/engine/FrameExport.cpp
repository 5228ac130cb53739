// The export call of door, window and other frames: doors and windows by
// their own builders when the class asks for them, every other frame as
// bodies; and the conversion of a frame's elements into bodies.
#include <cwchar>
#include <cwctype>
#include <string>

#include <hostdata/FrameLeftovers.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/port/textutil.h>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include "engine/CurrentModel.h"
#include "engine/ElementExport.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "engine/SpatialStructureData.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcSpatialStructureElement.h"
#include "ifc2x3/IfcTypeObject.h"
#include "ifc2x3/IfcWindow.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr int NAME_CHARS = 256;

// DOOR_PART and WINDOW_PART come from FrameTypeOf's name test, and the other values from the host
// type.
enum FrameType : int { OTHER = 36, DOOR = 51, DOOR_PART = 52, WINDOW = 53, WINDOW_PART = 54, FIXED = 57, OPENING = 58 };

// The host type, or a door or window part named by the IFC family.
int FrameTypeOf(vnframe* frame) {
  wchar_t part[NAME_CHARS] = {};
  wchar_t family[NAME_CHARS] = {};
  // A part only counts when both names are read and the family is IFC in any case. Matching is by
  // prefix, so a part named "IfcDoorLining" gives DOOR_PART.
  if (hsaVNFrame_getPartName(frame, part, NAME_CHARS) == 0 &&
      hsaVNFrame_getPartFamilyName(frame, family, NAME_CHARS) == 0 && pw::EqualNoCase(family, L"IFC")) {
    if (pw::StartsWithNoCase(part, L"IfcDoor")) return DOOR_PART;
    if (pw::StartsWithNoCase(part, L"IfcWindow")) return WINDOW_PART;
  }
  // Any other frame keeps the host's own type, which may match none of the values above.
  return hsaVNFrame_getType(frame);
}

// This schema writes a frame's bodies as faceted solids: plain shapes, which give sheets, stay in the
// chain, and an element without a body of its own is faceted.
hostdata::LeftoverRule Leftovers(double tolerance) {
  // Plain shapes are kept out of the leftover conversion, elements without a body are faceted, and
  // the caller's tolerance is passed through.
  return {.shapes = false, .withoutBody = hostdata::LeftoverRule::kFacets, .tolerance = tolerance};
}

}  // namespace

// Converts the chain's elements into bodies appended to `out`, using the model reference of the
// chain's first element. Null `out` or `chain` fails. An empty chain succeeds and adds nothing.
VNTarquenResult ElementChainToBreps(vnbreplist* out, KCElementDescr** chain, double tolerance) {
  if (!out || !chain) return VNTarquen_FAILURE;
  if (*chain) hostdata::ConvertLeftovers(out, *chain, (*chain)->modelRef, Leftovers(tolerance));
  return VNTarquen_SUCCESS;
}

// The framework's bodies come first, then the leftovers that complete them. Only when the
// framework gives none is the frame's raw 3D element converted instead, in the current model's
// reference. `*out` is null on failure, and `leftover` is freed on every path.
VNTarquenResult FrameBreps_build(vnbreplist** out, vnframe* frame, double tolerance) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  KCElementDescr* leftover = nullptr;
  // A failed read or an empty list is freed here, so a non-null `*out` always holds at least one
  // body from the framework.
  if (hsaVNFrame_getBrepList3(frame, 0, 1, 0, 1, out, &leftover) != 0 || hsaVNBrepList_getCount(*out) == 0)
    hsaVNBrepList_free(out);
  // The leftovers complete the framework's bodies; the raw element that stands in for none holds them
  // already.
  if (*out && leftover) ElementChainToBreps(*out, &leftover, tolerance);
  const KCElementDescr* current = CurrentModelContext_get()->element;
  if (!*out && current) {
    KCElementDescr* raw = nullptr;
    if (hsaVNFrame_get3DElmdscr(frame, &raw) == 0 && raw) {
      // The list is dropped only when construction reports failure and also holds no body.
      if (vnhelper_hsaVNBrepList_constructFromElmdscrNested(out, raw, current->modelRef) != 0 &&
          hsaVNBrepList_getCount(*out) == 0)
        hsaVNBrepList_free(out);
      // The bodies take their symbology from the raw element they came from.
      if (*out) vnhelper_CopySymbology(raw, *out);
    }
    // Freed whether or not the read succeeded, since `raw` starts as null.
    hsaElmdscr_freeAll(&raw);
  }
  hsaElmdscr_freeAll(&leftover);
  if (*out) return VNTarquen_SUCCESS;
  CMessageOut::Show(Priority::Error, L"hsaVNFrame_getBrepList3", MSG_NO_BODY);
  return VNTarquen_FAILURE;
}

VNTarquenResult VNTarquenModel::AddFrameAsBreps(VNTarquenModel* model, vnframe* frame, const ElementCall& call) {
  CurrentModelScope scope(model, call.element);
  if (!ElementExport_isOpenForWriting(model) || !frame) return VNTarquen_FAILURE;
  vnbreplist* bodies = nullptr;
  if (FrameBreps_build(&bodies, frame, call.tolerance) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  // Starts true, so a failed facet query leaves the bodies as built rather than degrading them.
  bool facetted = true;
  if (hsaVNBrepList_isFacetted(bodies, &facetted) == 0 && !facetted)
    hsaVNBrepList_degrade(bodies, call.tolerance, call.maxFacetLength);
  // The bodies are placed by the frame's local coordinates, except under a world-coordinate
  // placement context or when the host read of those coordinates fails; both of those cases fall
  // back to identity.
  Transform local = Transform::Identity();
  const bool world = model->placementContext && model->placementContext->m_useWcs;
  if (!world && hsaVNFrame_getLocalCoords(frame, &local) != 0) local = Transform::Identity();
  // The caller's call stays unchanged; only this copy drops its source element before the bodies
  // are added.
  ElementCall asBodies = call;
  asBodies.sourceElement = nullptr;
  const VNTarquenResult result = ElementExport_addBreps(model, bodies, &local, asBodies);
  // The bodies are freed after the add, whatever its result.
  hsaVNBrepList_free(&bodies);
  return result;
}

// Chooses how the frame is written. A failed range read, or type OTHER, FIXED or OPENING, goes to
// bodies. A type that is neither a door, a window nor one of their parts succeeds with nothing
// written. A door or window whose class text is not IfcDoor or IfcWindow also goes to bodies. Only
// the remaining frames get their own product.
VNTarquenResult VNTarquenModel_addFrame(VNTarquenModel* model, PlxModelRef* refModel, vnframe* frame,
                                        KCElementDescr* element, vnwstring* classText, double tolerance,
                                        double maxFacetLength, wchar_t* name, wchar_t* description,
                                        vnwstringlist* extra, ListModel* properties, vnwstringlist* objectTypes,
                                        vnwstring* materialA, vnwstring* materialB, ListModel*, vnidlist* ids,
                                        bool flag) {
  CurrentModelScope scope(model, element);
  if (!ElementExport_isOpenForWriting(model) || !frame) return VNTarquen_FAILURE;
  const auto asBreps = [&] {
    return VNTarquenModel::AddFrameAsBreps(model, frame,
                                           {element, classText, tolerance, maxFacetLength, name, description, ids,
                                            extra, properties, objectTypes, materialA, materialB, nullptr});
  };
  const int type = FrameTypeOf(frame);
  DRange3d range;
  // A range that cannot be read sends even a door or window to bodies.
  if (hsaVNFrame_getRange(frame, &range) != 0 || type == OTHER || type == FIXED || type == OPENING) return asBreps();
  const bool door = type == DOOR || type == DOOR_PART;
  if (!door && type != WINDOW && type != WINDOW_PART) return VNTarquen_SUCCESS;
  const wchar_t* className = door ? L"IfcDoor" : L"IfcWindow";
  if (VNTarquenModel_cmpIfcClass(classText, className) != 0) return asBreps();

  ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(model, className, nullptr, L"", false);
  // A product that cannot be created ends the call with success and nothing written.
  if (!product) return VNTarquen_SUCCESS;
  product->InitGlobalIdAndOwner();
  Transform placement = Transform::Identity();
  DRange3d body = DRange3d::Empty();
  // The builder fills the product's placement and its body's range in that placement; both feed
  // the steps after success.
  const VNTarquenResult built = door ? rose_cast<ifc2x3::IfcDoor>(product)->AddFrame(
                                           frame, classText, tolerance, maxFacetLength, model, model->sharedGeometry,
                                           extra, properties, ids, flag, &placement, &body)
                                     : rose_cast<ifc2x3::IfcWindow>(product)->AddFrame(
                                           frame, classText, tolerance, maxFacetLength, model, model->sharedGeometry,
                                           extra, properties, ids, flag, &placement, &body);
  // On failure the product is discarded and the builder's status is returned unchanged.
  if (built != VNTarquen_SUCCESS) {
    // The style made for it goes with it.
    if (ifc2x3::IfcTypeObject* style = product->CreateTypeObject(nullptr)) style->MoveToTrash();
    ElementExport_discardProduct(model, product);
    return built;
  }
  product->MoveTo(model->design, 100);
  ElementExport_setName(product, ElementExport_effectiveName(properties, name));
  // Without a reference model the product joins the spatial structure. Its placement is always set
  // relative to the current structure.
  if (!refModel) model->spatialStructure->AddToSpatialStructure(product, true);
  VNTarquenModel::SetObjectPlacement(model, product, &placement, model->spatialStructure->GetCurrentStructure());
  product->ExportBaseQuantities(properties);
  // The box of its body in its own placement: a box of its world range, turned, would hold more.
  if (!body.IsEmpty()) product->AddBoundingBox(&body, model->uorScale, false);
  ElementExport_setDescription(product, description);
  ElementExport_setObjectType(product, objectTypes);
  product->AddMaterial(materialB, materialA, properties);
  product->SetFromListModel(properties);
  VNTarquenModel::AddRoot(model, product);
  return VNTarquen_SUCCESS;
}
