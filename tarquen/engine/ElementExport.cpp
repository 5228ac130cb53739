// The element export calls of boundary representations, line lists,
// descriptive proxies and non-product entities, and the steps every call
// shares.
#include "engine/ElementExport.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include <hsa/core/cvx.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <tarquen/TarquenApi.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/EntityAttrAccess.h>
#include <zephrin/VnHelper.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "engine/Products.h"
#include "engine/SpatialStructureData.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcPropertySetDefinition.h"
#include "ifc2x3/IfcProxy.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"

namespace {

// Limit on a Name in characters. setName compares the UTF-16 index of this character count with
// the text's length to decide whether anything has to be cut.
constexpr size_t NAME_CHARS = 255;
// Size of each of the three buffers that ParseClassText fills from a class text.
constexpr int CLASS_CHARS = 512;

// A null text and an empty text both count as absent, so the setters below leave the attribute
// untouched rather than writing an empty value.
bool HasText(const wchar_t* text) { return text && *text; }

// A text in UTF-8 in room kept per thread, valid until the next call: every element's name,
// description and object type pass, each put at once.
std::string_view Utf8InRoom(const wchar_t* text) {
  // Because the room is thread_local, exports running on different threads never share a buffer.
  // On one thread, though, each view must reach its setter before the next call reuses the room.
  thread_local std::string room;
  return wcs2ifc_Encode(room, text, CP_UTF8);
}

// The product a class text names; a standard-case wall made a plain one.
ifc2x3::IfcProduct* CreateProductOfClassText(VNTarquenModel* model, const vnwstring* classText) {
  // ParseClassText splits the class text into the entity class, the type class and the predefined
  // type. CreateProduct receives all three, in that order.
  wchar_t className[CLASS_CHARS];
  wchar_t typeClass[CLASS_CHARS];
  wchar_t predefined[CLASS_CHARS];
  ParseClassText(classText, className, typeClass, predefined);
  return VNTarquenModel::CreateProduct(model, className, typeClass, predefined, true);
}

// The tight range of the bodies as the product's box in its own frame.
void AddBoundingBoxOfBreps(ifc2x3::IfcProduct* product, vnbreplist* breps, double scale) {
  // Reading the range returns 0 on success. On any other result the product gets no box at all.
  // The scale is the model's uorScale passed in by the callers.
  DRange3d range;
  if (hsaVNBrepList_getRangeTighter(breps, &range) == 0) product->AddBoundingBox(&range, scale, false);
}

}  // namespace

// Every add call except addNotAProduct checks this before creating anything. addNotAProduct tests
// only for a model design.
bool ElementExport_isOpenForWriting(const VNTarquenModel* model) { return model && model->open && model->forWrite; }

// catalogType is fetched only because the getter fills both outputs. Only the item is used, and it
// replaces the caller's name even when that name has text.
const wchar_t* ElementExport_effectiveName(ListModel* properties, const wchar_t* name) {
  const wchar_t* catalogType = nullptr;
  const wchar_t* catalogItem = nullptr;
  if (DataGroupListModel_getCatalogTypeAndItem(properties, &catalogType, &catalogItem)) return catalogItem;
  return name;
}

void ElementExport_setName(ifc2x3::IfcRoot* entity, const wchar_t* name) {
  if (!entity || !HasText(name)) return;
  const std::wstring_view text(name);
  // Example: a 200-character name takes the fast path. A 300-character name is cut to 255
  // characters by vnhelper_CutText, which is also given "Name" and the owner's class for its
  // report.
  if (pw::CharIndexOfUtf16(text, NAME_CHARS) == text.size()) {
    // Nothing to cut (most names): nothing to report, and no owner text to make for the report.
    entity->Name(Utf8InRoom(name));
    return;
  }
  // The owner is the entity's schema type name, converted from UTF-8. When the object has no
  // domain, the fixed text "the entity" is used instead.
  const RoseDomain* type = entity->RoseObject::Domain();
  const std::wstring owner = pw::FromUtf8(type ? type->Name() : "the entity");
  entity->Name(wcs2ifc_Utf8(vnhelper_CutText(text, NAME_CHARS, L"Name", owner.c_str()).c_str()));
}

void ElementExport_setDescription(ifc2x3::IfcProduct* product, const wchar_t* description) {
  if (!product || !HasText(description)) return;
  // An IfcSpace carries the host description in LongName, and its Description stays unset. Every
  // other product takes the text as Description.
  if (auto* space = rose_cast<ifc2x3::IfcSpace>(product))
    space->LongName(Utf8InRoom(description));
  else
    product->Description(Utf8InRoom(description));
}

void ElementExport_setObjectType(ifc2x3::IfcObject* object, const vnwstringlist* objectTypes) {
  // Only the list's first text is ever used; any further texts are ignored.
  const wchar_t* first = hsaVNWStringList_getFirst(objectTypes);
  // An opening keeps the kind its class gave it.
  if (rose_cast<ifc2x3::IfcOpeningElement>(object) && object->isset_ObjectType()) return;
  // With no first text, nothing is written, and any ObjectType set when the object was created
  // stays.
  if (object && first) object->ObjectType(Utf8InRoom(first));
}

// This and discardProduct call each other. Each opening that voids this product is discarded as a
// product in turn, which first discards any openings that void it.
void ElementExport_discardOpenings(VNTarquenModel* model, ifc2x3::IfcProduct* product) {
  if (!product) return;
  // An opening voiding nothing, or a relation voiding or filling what the file lacks, would not
  // pass the file check.
  for (RoseObject* user : product->UsedIn(ifc2x3::IfcRelVoidsElement::Domain(), "RelatingBuildingElement")) {
    auto* voids = rose_cast<ifc2x3::IfcRelVoidsElement>(user);
    // Relations already in the trash are skipped, so a relation reached twice is handled only
    // once.
    if (!voids || voids->IsTrashed()) continue;
    auto* opening = voids->RelatedOpeningElement<ifc2x3::IfcProduct>();
    // The voids relation goes to the trash before the opening is checked. So a relation naming a
    // missing or trashed opening still goes.
    voids->MoveToTrash();
    if (!opening || opening->IsTrashed()) continue;
    for (RoseObject* filling : opening->UsedIn(ifc2x3::IfcRelFillsElement::Domain(), "RelatingOpeningElement"))
      if (auto* fills = rose_cast<ifc2x3::IfcRelFillsElement>(filling); fills && !fills->IsTrashed())
        fills->MoveToTrash();
    ElementExport_discardProduct(model, opening);
  }
}

void ElementExport_discardProduct(VNTarquenModel* model, ifc2x3::IfcProduct* product) {
  // An already trashed product returns at once, which keeps the mutual recursion through openings
  // from trashing anything twice. A site is never discarded.
  if (!product || product->IsTrashed() || rose_cast<ifc2x3::IfcSite>(product)) return;
  ElementExport_discardOpenings(model, product);
  // The placement is read and unset here but released only after the product is trashed. It is
  // released only when the model has a placement context.
  ifc2x3::IfcObjectPlacement* placement = product->ObjectPlacement();
  product->unset_ObjectPlacement();
  ifc2x3::IfcProductRepresentation* shape = product->Representation();
  product->unset_Representation();
  // The representation is unset from the product first and then trashed together with its
  // representations.
  ifc2x3::IfcProductRepresentation::TrashWithRepresentations(shape);
  // The property definitions made for it alone go too: their relation would relate nothing.
  for (RoseObject* user : product->UsedIn(ifc2x3::IfcRelDefinesByProperties::Domain(), "RelatedObjects")) {
    auto* relation = rose_cast<ifc2x3::IfcRelDefinesByProperties>(user);
    // Only relations whose RelatedObjects list holds exactly one entry are taken. A relation
    // shared with other objects is left as it is.
    if (!relation || relation->IsTrashed() || relation->RelatedObjects().size() != 1) continue;
    ifc2x3::IfcPropertySetDefinition* set = relation->RelatingPropertyDefinition();
    relation->MoveToTrash();
    // The set goes only when UsedIn, asked after this relation was trashed, finds no relation
    // naming it. A set also used by another relation stays.
    if (set && !set->IsTrashed() &&
        set->UsedIn(ifc2x3::IfcRelDefinesByProperties::Domain(), "RelatingPropertyDefinition").empty())
      set->MoveToTrash();
  }
  product->MoveToTrash();
  if (placement && model && model->placementContext) model->placementContext->ReleasePlacement(placement);
}

// This is the C entry point. It drops the model ref and the last ListModel, and packs the
// remaining arguments into an ElementCall in the struct's field order.
VNTarquenResult VNTarquenModel_addBreps(VNTarquenModel* model, PlxModelRef*, vnbreplist* breps, KCElementDescr* element,
                                        const Transform* transform, double tolerance, double maxFacetLength,
                                        vnwstring* classText, wchar_t* name, wchar_t* description, const vnidlist* ids,
                                        vnwstringlist* extra, ListModel* properties, const vnwstringlist* objectTypes,
                                        vnwstring* materialA, vnwstring* materialB, ListModel*,
                                        KCElementDescr* sourceElement) {
  return ElementExport_addBreps(model, breps, transform,
                                {element, classText, tolerance, maxFacetLength, name, description, ids, extra,
                                 properties, objectTypes, materialA, materialB, sourceElement});
}

VNTarquenResult ElementExport_addBreps(VNTarquenModel* model, vnbreplist* breps, const Transform* transform,
                                       const ElementCall& call) {
  // The scope is built before any check, so its lifetime covers every return path below.
  CurrentModelScope scope(model, call.element);
  // A null body list or a model not open for writing fails before anything is created.
  if (!breps || !ElementExport_isOpenForWriting(model)) return VNTarquen_FAILURE;
  ifc2x3::IfcProduct* product = CreateProductOfClassText(model, call.classText);
  // No product for the class text is reported with its own code. The line-list call treats the
  // same case as success.
  if (!product) return VNTarquen_NO_PRODUCT;
  auto* site = rose_cast<ifc2x3::IfcSite>(product);
  // A site whose bodies are taken as survey points is finished here, with no global id, placement,
  // box or root added.
  if (site && site->AddSurveyPoints(breps)) return VNTarquen_SUCCESS;
  if (!site) product->InitGlobalIdAndOwner();

  // The placement frame is the orthonormal part of the transform; the bodies
  // move into it and the rest of the transform goes with them.
  Transform frame = Transform::Identity();
  Transform toFrame = Transform::Identity();
  if (!site && transform) {
    frame = *transform;
    PlacementContext::NormalizeTransform(&frame, false);
    // When the frame cannot be inverted, both transforms fall back to identity. The bodies then
    // stay in model coordinates, and the whole transform is carried by residual.
    if (!toFrame.InverseOf(frame)) frame = toFrame = Transform::Identity();
    // The bodies move into frame coordinates before the door or AddBreps reads them. Both of those
    // therefore see geometry relative to the placement.
    hsaVNBrepList_transform(breps, &toFrame);
  }
  // frame and toFrame are passed by pointer, so the door may change them. That is why residual is
  // built from toFrame only after this call.
  if (auto* door = rose_cast<ifc2x3::IfcDoor>(product))
    door->AddFrameFromElement(call.sourceElement, nullptr, breps, transform, &frame, &toFrame, model, call.tolerance,
                              call.maxFacetLength);
  // After the door's placement moved to its geometry.
  const Transform residual = transform ? toFrame * *transform : toFrame;
  // A named site keeps its names: the terrain gives it a body, not its own names.
  const bool keepNames = site && site->isset_Name();
  // Residual example: if the transform is the frame followed by a scale S, toFrame undoes the
  // frame and residual is S alone. With no transform, residual is toFrame, which is identity
  // unless the door changed it.
  const VNTarquenResult built = product->AddBreps(breps, {.fallbackName = keepNames ? nullptr : call.classText,
                                                          .name = keepNames ? nullptr : call.name,
                                                          .description = keepNames ? nullptr : call.description,
                                                          .tolerance = call.tolerance,
                                                          .maxFacetLength = call.maxFacetLength,
                                                          .sharedName = call.extra,
                                                          .placement = &residual,
                                                          .map = model->sharedGeometry,
                                                          .hostBreps = breps,
                                                          .rows = call.properties,
                                                          .element = call.sourceElement});
  // A failed build discards the product together with its openings, placement and own property
  // sets, and returns the build's result. A site passes through discardProduct untouched.
  if (built != VNTarquen_SUCCESS) {
    ElementExport_discardProduct(model, product);
    return built;
  }
  VNTarquenResult result = VNTarquen_SUCCESS;
  // A site gets only its box and representation contexts. It receives no texts, host ids or
  // placement here, and no AddRoot, so the result stays success.
  if (site) {
    AddBoundingBoxOfBreps(site, breps, model->uorScale);
    site->SetRepresentationContexts();
  } else {
    product->SetHostIdList(call.ids, false);
    ElementExport_setDescription(product, call.description);
    // The texts are set after AddBreps. A non-empty effective name therefore replaces any name
    // AddBreps wrote, while an empty one leaves that name in place.
    ElementExport_setName(product, ElementExport_effectiveName(call.properties, call.name));
    ElementExport_setObjectType(product, call.objectTypes);
    // A material is added only when both texts are present. They are passed in the order B, then
    // A.
    if (call.materialA && call.materialB) product->AddMaterial(call.materialB, call.materialA, call.properties);
    // An opening of its own voids the element it lies in, which the relationships find; it is
    // no element of a storey.
    if (!rose_cast<ifc2x3::IfcOpeningElement>(product)) model->spatialStructure->AddToSpatialStructure(product, true);
    // The placement is set after the product joins the spatial structure, relative to the
    // structure that is current at that point.
    VNTarquenModel::SetObjectPlacement(model, product, &frame, model->spatialStructure->GetCurrentStructure());
    // The quantity monitor is set from the host element before the base quantities and the rows
    // are written.
    product->SetQuantityMonitorFromElement(call.element, model->uorScale, call.properties);
    product->ExportBaseQuantities(call.properties);
    product->SetFromListModel(call.properties);
    AddBoundingBoxOfBreps(product, breps, model->uorScale);
    // The result of AddRoot becomes the call's result. The move into the design below happens
    // whatever that result is.
    result = VNTarquenModel::AddRoot(model, product);
  }
  product->MoveTo(model->design, 100);
  return result;
}

VNTarquenResult VNTarquenModel_addVNLineList(VNTarquenModel* model, PlxModelRef*, vnlinelist* lines,
                                             KCElementDescr* element, vnwstring* classText, wchar_t* name,
                                             wchar_t* description, vnidlist* ids, vnsymbologylist* symbology,
                                             ListModel* properties, const vnwstringlist* objectTypes, ListModel*) {
  CurrentModelScope scope(model, element);
  if (!ElementExport_isOpenForWriting(model)) return VNTarquen_FAILURE;
  ifc2x3::IfcProduct* product = CreateProductOfClassText(model, classText);
  // Unlike addBreps, a class text that yields no product counts as success here, with nothing
  // written.
  if (!product) return VNTarquen_SUCCESS;
  // A site takes the lines as its footprint, and the footprint's result is returned. No id, texts
  // or placement are set.
  if (auto* site = rose_cast<ifc2x3::IfcSite>(product)) return site->AddFootprintLines(lines);
  product->InitGlobalIdAndOwner();
  // Only the first symbology entry is used, and it is applied to the whole list. It is applied
  // only when all four values read back with a result of 0.
  if (vnsymbology* first = hsaVNSymbologyList_getSymbology(symbology, 0)) {
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    if (hsaVNSymbology_getAll(first, &colour, &style, &weight, &level) == 0)
      hsaVNLineList_setSymbology(lines, colour, style, weight, level);
  }
  const VNTarquenResult built =
      product->AddLineList(lines, classText, name, description, model->uorScale, element ? element->modelRef : nullptr);
  if (built != VNTarquen_SUCCESS) {
    ElementExport_discardProduct(model, product);
    return built;
  }
  product->SetHostIdList(ids, false);
  ElementExport_setDescription(product, description);
  ElementExport_setName(product, ElementExport_effectiveName(properties, name));
  ElementExport_setObjectType(product, objectTypes);
  // Joining the spatial structure and taking the rows depend on AddRoot succeeding. The call's
  // result, however, is that of SetIdentityPlacement, which runs in every case.
  if (VNTarquenModel::AddRoot(model, product) == VNTarquen_SUCCESS) {
    model->spatialStructure->AddToSpatialStructure(product, true);
    product->SetFromListModel(properties);
  }
  // The lines keep model coordinates: the product gets an identity placement relative to the
  // current structure.
  return VNTarquenModel::SetIdentityPlacement(model, product, model->spatialStructure->GetCurrentStructure());
}

VNTarquenResult VNTarquenModel_addNotAProduct(VNTarquenModel* model, KCElementDescr* element,
                                              const vnwstring* classText, wchar_t* name, wchar_t* description,
                                              const vnidlist* ids, ListModel* properties, const vnwstringlist*,
                                              vnwstring*, vnwstring*, ListModel*) {
  CurrentModelScope scope(model, element);
  // This call checks only for a model with a design, not the open-for-writing test. Several of its
  // parameters are unused.
  if (!model || !model->design) return VNTarquen_FAILURE;
  // These buffers are zero-filled, so predefined reads as empty when ResolveRootClass leaves it
  // unset. Note that they are passed in the order predefined, then typeClass, unlike the order
  // ParseClassText uses.
  wchar_t predefined[CLASS_CHARS] = {};
  wchar_t typeClass[CLASS_CHARS] = {};
  RoseDomain* type = ResolveRootClass(classText, predefined, typeClass);
  if (!type) return VNTarquen_FAILURE;
  // The class is resolved before the export filter is asked. An unknown class therefore fails,
  // while a known class not selected for export returns success with nothing created.
  if (!VNTarquenModel_isToExport(model, classText, nullptr)) return VNTarquen_SUCCESS;
  auto* entity = rose_cast<ifc2x3::IfcRoot>(RoseObject::Create(type, RoseDesign::Current()));
  if (!entity) return VNTarquen_FAILURE;
  entity->InitGlobalIdAndOwner();
  // When the entity takes PredefinedType itself, the text is cleared, so SetRequestedType then
  // receives an empty predefined type.
  if (*predefined && CEntityAttrAccess(entity, 1).SetText(L"PredefinedType", predefined)) predefined[0] = L'\0';
  if (auto* object = rose_cast<ifc2x3::IfcObject>(entity)) object->SetRequestedType(typeClass, predefined);
  entity->SetHostIdList(ids, false);
  // The description goes straight to Description, because this entity gets no IfcSpace LongName
  // treatment.
  if (HasText(description)) entity->Description(wcs2ifc_Utf8(description));
  ElementExport_setName(entity, ElementExport_effectiveName(properties, name));
  // The result of AddRoot is not checked, so from here on the call always returns success.
  VNTarquenModel::AddRoot(model, entity);
  entity->SetFromListModel(properties);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_addDescr(VNTarquenModel* model, PlxModelRef*, KCElementDescr* element, vnwstring*,
                                        wchar_t* name, wchar_t* description) {
  CurrentModelScope scope(model, element);
  if (!ElementExport_isOpenForWriting(model)) return VNTarquen_FAILURE;
  // The proxy is created in the current design and moved into the model's design only at the end.
  auto* proxy = ifc2x3::IfcProxy::Create(RoseDesign::Current());
  if (!proxy) return VNTarquen_FAILURE;
  proxy->InitGlobalIdAndOwner();
  proxy->ProxyType(ifc2x3::IfcObjectTypeEnum_NOTDEFINED);
  // The id is taken from the element descriptor after the owner has been set. If that fails, the
  // proxy, which has no placement or shape yet, is discarded as any product would be.
  if (const VNTarquenResult identity = proxy->SetGlobalIdFromDescr(element); identity != VNTarquen_SUCCESS) {
    ElementExport_discardProduct(model, proxy);
    return identity;
  }
  if (HasText(description)) proxy->Description(wcs2ifc_Utf8(description));
  // No rows are passed to this call, so there is no catalog lookup and the caller's name is used
  // as given.
  ElementExport_setName(proxy, name);
  const VNTarquenResult result = VNTarquenModel::AddRoot(model, proxy);
  // The proxy moves into the model's design whatever AddRoot returned.
  proxy->MoveTo(model->design, 100);
  return result;
}
