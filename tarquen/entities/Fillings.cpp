// Doors and windows filling openings (one filling per opening, sized from the
// opening where they have no size of their own), the element's containment test, and what every exported element
// carries from its host element: the identity text in Tag and the space the
// user assigned it to.
#include <cstdint>
#include <string>
#include <strings.h>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/priority.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/port/crt.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/EntityAttributeOverrides.h"
#include "engine/Model.h"
#include "ifc2x3/IfcBuildingElement.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcSpatialStructureElement.h"
#include "ifc2x3/IfcWindow.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"

namespace {

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// An opening size at or below this is not copied onto a filling.
constexpr double kSmallest = 1e-7;
// These are buffer sizes in wide characters for the host's file name and model name.
constexpr int kFileChars = 256;
constexpr int kModelChars = 512;
// This is the property path read for the space the user assigned.
constexpr wchar_t kAssignedSpace[] = L"IfcSpatial_override/@AssignedSpace";

std::wstring ClassName(const RoseObject* object) {
  // A null object or a missing domain gives an empty class name.
  const RoseDomain* domain = object ? object->Domain() : nullptr;
  return pw::FromUtf8(domain ? domain->Name() : "");
}

std::wstring DescriptionOf(ifc2x3::IfcRoot* root, const wchar_t* absent) {
  // `absent` is used when there is no root or no description set. A set description is decoded
  // from UTF-8.
  const char* text = root && root->isset_Description() ? root->Description() : nullptr;
  return text ? std::wstring(wcs2ifc_Decode(text, CP_UTF8).c_str()) : std::wstring(absent);
}

// Appends the file name of the element's model without folder and extension, `separator`, and
// the model's name (each left out when the host gives none).
void AppendModelNames(PlxModelRef* model, const wchar_t* separator, std::wstring& out) {
  // The host ends what it copies. Every element of a file asks its stem: the last path's is kept.
  struct Split {
    std::wstring path, stem;
    bool split = false;
  };
  // The stem is split again only when the path differs from the previous call's. A failed split
  // caches an empty stem and leaves the stem out.
  static Split last;
  wchar_t path[kFileChars], own[kModelChars];
  if (model && hsaModelRef_getFileName(model, path, kFileChars) == 0) {
    if (last.path != path) {
      wchar_t stem[kFileChars] = {};
      // Only the file name part is asked for, so a path ending in "plan.dgn" gives "plan".
      last.split = _wsplitpath_s(path, nullptr, 0, nullptr, 0, stem, kFileChars, nullptr, 0) == 0;
      last.stem = last.split ? stem : L"";
      last.path = path;
    }
    if (last.split) out.append(last.stem);
  }
  // The separator is always appended, even when neither name can be read.
  out.append(separator);
  if (model && hsaModelRef_getModelName(model, own, kModelChars) == 0) out.append(own);
}

}  // namespace

namespace ifc2x3 {

bool IfcBuildingElement::FillOpening(IfcOpeningElement* opening) {
  // A relation without an opening would not pass the file check.
  if (!opening) return false;
  IfcRelFillsElement* existing = nullptr;
  // The first fill relation that names this opening is enough to reject a second filling.
  for (RoseObject* object : opening->UsedIn(IfcRelFillsElement::Domain(), "RelatingOpeningElement"))
    if ((existing = rose_cast<IfcRelFillsElement>(object))) break;
  if (existing) {
    IfcElement* other = existing->RelatedBuildingElement();
    CString details;
    CMessageOut::Format(details, MSG_SAME_OPENING, ClassName(this), DescriptionOf(this, L""),
                        other ? ClassName(other) : std::wstring(L"NULL"), DescriptionOf(other, L"???"));
    CMessageOut::Show(Priority::Warning, static_cast<const wchar_t*>(details), MSG_SECOND_FILLING);
    // Nothing is created for a second filling.
    return false;
  }
  auto* relation = IfcRelFillsElement::Create(Design());
  if (!relation) return false;
  relation->InitGlobalIdAndOwner();
  relation->RelatedBuildingElement(this);
  relation->RelatingOpeningElement(opening);
  auto* window = rose_cast<IfcWindow>(this);
  auto* door = rose_cast<IfcDoor>(this);
  // Elements other than windows and doors take only the relation.
  if (!window && !door) return true;
  // A size the filler has (its frame's, its body's) is its own: an opening says only what it lacks.
  const bool hasWidth = window ? window->isset_OverallWidth() : door->isset_OverallWidth();
  const bool hasHeight = window ? window->isset_OverallHeight() : door->isset_OverallHeight();
  if (hasWidth && hasHeight) return true;
  double width = 0.0, height = 0.0;
  // The opening's size is read unscaled. A size at or below kSmallest is skipped, so an opening of
  // zero size leaves the filling's size unset.
  opening->GetSize(&width, &height, 1.0);
  if (window) {
    if (!hasWidth && width > kSmallest) window->OverallWidth(width);
    if (!hasHeight && height > kSmallest) window->OverallHeight(height);
  } else {
    if (!hasWidth && width > kSmallest) door->OverallWidth(width);
    if (!hasHeight && height > kSmallest) door->OverallHeight(height);
  }
  return true;
}

int IfcBuildingElement::GetFilledOpenings(SetOfIfcOpeningElement* out, bool firstOnly) {
  // Only relations that cast are counted, so firstOnly stops after the first real fill relation.
  // The return value is always 0.
  for (RoseObject* object : UsedIn(IfcRelFillsElement::Domain(), "RelatedBuildingElement")) {
    auto* relation = rose_cast<IfcRelFillsElement>(object);
    if (!relation) continue;
    if (IfcOpeningElement* opening = relation->RelatingOpeningElement(); opening && out) out->add(opening);
    if (firstOnly) break;
  }
  return 0;
}

VNTarquenResult IfcBuildingElement::GetFilledOpeningFeatures(vnfeaturelist** out, double lengthScale,
                                                             double angleScale) {
  SetOfIfcOpeningElement openings;
  GetFilledOpenings(&openings, true);
  // Only the first filled opening is used, and its features come from the opening itself.
  if (openings.size() == 0 || !openings[0]) return VNTarquen_FAILURE;
  return openings[0]->GetHostFeatures(out, lengthScale, angleScale);
}

VNTarquenResult IfcBuildingElement::ScaleTransformToFilledOpening(Transform* transform, const DRange3d* partRange,
                                                                  double scale) {
  if (!transform || !partRange) return VNTarquen_FAILURE;
  SetOfIfcOpeningElement openings;
  GetFilledOpenings(&openings, true);
  if (openings.size() == 0 || !openings[0]) return VNTarquen_FAILURE;
  // The width is the part range's x extent and the height its z extent. For example, a range from
  // (0,0,0) to (0.9,0.2,2.1) gives a width of 0.9 and a height of 2.1.
  return openings[0]->ScaleTransformToSize(transform, partRange->high.x - partRange->low.x,
                                           partRange->high.z - partRange->low.z, scale);
}

// The last representation that is not a bounding box wins, and a mapped representation gives way
// to its mapping source's representation. No shape gives 0.
int IfcBuildingElement::GetSharedRepresentationNumber() {
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return 0;
  int number = 0;
  const auto representations = shape->Representations();
  for (size_t i = 0; i < representations.size(); ++i) {
    IfcRepresentation* representation = representations[i];
    if (!representation) continue;
    const char* type = representation->RepresentationType();
    // A representation with no type also sets the number, then skips the mapped-item check.
    if (!type || strcasecmp(type, "BoundingBox") != 0) number = static_cast<int>(representation->EntityId());
    if (!type || strcasecmp(type, "MappedRepresentation") != 0) continue;
    const auto items = representation->Items();
    for (size_t k = 0; k < items.size(); ++k) {
      auto* mapped = rose_cast<IfcMappedItem>(items[k]);
      IfcRepresentationMap* source = mapped ? mapped->MappingSource() : nullptr;
      if (IfcRepresentation* shared = source ? source->MappedRepresentation() : nullptr)
        number = static_cast<int>(shared->EntityId());
    }
  }
  return number;
}

VNTarquenResult IfcBuildingElement::SetHostIdsFromFrame(vnframe* frame) {
  if (!frame) return VNTarquen_FAILURE;
  vnidlist* ids = nullptr;
  // The frame's id list is freed after SetHostIdList has used it.
  hsaVNFrame_getIdList(frame, &ids);
  const VNTarquenResult result = SetHostIdList(ids, false);
  hsaVNIdList_free(&ids);
  return result;
}

bool IfcElement::IsContainedIn(IfcSpatialStructureElement* structure) {
  // An element outside any design counts as contained only in a null structure.
  if (!Design()) return structure == nullptr;
  if (!structure) return false;
  // Any containment relation that lists this element and names this structure is enough.
  for (RoseObject* object : UsedIn(IfcRelContainedInSpatialStructure::Domain(), "RelatedElements"))
    if (auto* relation = rose_cast<IfcRelContainedInSpatialStructure>(object);
        relation && relation->RelatingStructure() == structure)
      return true;
  return false;
}

void IfcElement::SetTagFromCurrentElement() {
  KCElementDescr* element = CurrentModelContext_get()->element;
  // With no current host element the Tag is left as it is.
  if (!element) return;
  // "ids*file!model", else "elementid!file#model"; built in one text in room kept per thread, as
  // its UTF-8 form (every opening asks).
  thread_local std::wstring tag;
  thread_local std::string text;
  tag.clear();
  // If the host cannot give its id string, or gives an empty one, the tag is built again from the
  // element id.
  if (hsaVNIdList_appendElmdscrString(element, tag) == 0 && !tag.empty()) {
    tag.append(L"*");
    AppendModelNames(element->modelRef, L"!", tag);
  } else {
    tag.clear();
    const uint64_t id = element->elementRef ? elementRef_getElementId(element->elementRef) : 0;
    // Only the low 32 bits of the id are kept, read as signed, so an id of 4294967295 is written
    // as -1.
    tag.append(std::to_wstring(static_cast<int32_t>(static_cast<uint32_t>(id)))).append(L"!");
    AppendModelNames(element->modelRef, L"#", tag);
  }
  // The tag is encoded into the thread's UTF-8 buffer, and Tag is given that text.
  Tag(wcs2ifc_Encode(text, tag.c_str(), CP_UTF8).c_str());
}

VNTarquenResult IfcElement::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  // The element's own Tag is not made where an override rule sets another in its place.
  if (const VNTarquenModel* model = CurrentModelContext_get()->model;
      !model || !model->attributeOverrides || !model->attributeOverrides->AlwaysSets(this, "Tag"))
    SetTagFromCurrentElement();
  const wchar_t* space = nullptr;
  // The assigned space is kept only when the property is found and not empty. Otherwise any
  // earlier value stays.
  if (properties &&
      DataGroupListModel_getPropertyByPath(properties, kAssignedSpace, &space, nullptr, nullptr, nullptr) ==
          VNTarquen_SUCCESS &&
      space && *space)
    m_assignedSpace = space;
  return IfcObject::SetFromListModelWithType(properties, type);
}

}  // namespace ifc2x3
