// Objects filled from their property rows: the chain of the SetFromListModel
// steps, Name and Description, the property sets and element quantities made
// from the rows, and whether a set may be written for an object's class.
#include <array>
#include <string>

#include <hsa/core/list.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/IfcPsd.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/EntityAttributeOverrides.h"
#include "engine/MechanicalConnections.h"
#include "engine/Model.h"
#include "engine/ScriptMapping.h"
#include "engine/SystemGroups.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcRoof.h"

namespace {

using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// The Description is formatted into 1024 characters with its end.
constexpr size_t kDescriptionChars = 1023;

// A mark is written with one leading "*" in the host data.
std::wstring WithoutStar(const wchar_t* mark) {
  // A null mark gives an empty text, and only one leading star is removed: "**A" becomes "*A".
  if (!mark) return {};
  return mark[0] == L'*' ? mark + 1 : mark;
}

// The identity rows an object's Name and Description come from, looked up in one pass: a
// property "Name" of any set, then the identity attributes.
enum IdentityPath { NAME, INSTANCE_MARK, NAME_ALT, MARK, DESCRIPTION, IDENTITY_PATHS };
// The entries are indexed by IdentityPath, so their order must match the enum's order.
constexpr const wchar_t* kIdentityPaths[IDENTITY_PATHS] = {L"&Name", L"ObjectIdentity/@InstanceMark",
                                                           L"ObjectIdentity/@NameAlt", L"ObjectIdentity/@Mark",
                                                           L"ObjectIdentity/@Description"};
using IdentityValues = std::array<const wchar_t*, IDENTITY_PATHS>;

// A null pointer and an empty text both count as no text.
bool HasText(const wchar_t* text) { return text && *text; }

// Returns the first non-empty value among Name, InstanceMark and NameAlt, else the Mark without
// its star. It may be empty, and then SetObjectIdentity leaves Name unset.
std::wstring ObjectName(const IdentityValues& identity) {
  for (const IdentityPath path : {NAME, INSTANCE_MARK, NAME_ALT})
    if (HasText(identity[path])) return identity[path];
  return WithoutStar(identity[MARK]);
}

}  // namespace

namespace ifc2x3 {

// --- the chain of steps ---------------------------------------------------------

VNTarquenResult IfcObject::SetFromListModel(ListModel* properties) {
  // The type object read from the rows goes down the whole chain of SetFromListModelWithType
  // steps.
  IfcTypeObject* type = GetTypeObject(properties);
  return SetFromListModelWithType(properties, type);
}

// The roof's shape type is set first; the rest follows the element's steps.
VNTarquenResult IfcRoof::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  ShapeType(IfcRoofTypeEnum_FREEFORM);
  return IfcElement::SetFromListModelWithType(properties, type);
}

// The steps run in this order: identity, system groups, then port names. Each step that needs a
// model part is skipped when the current model or that part is missing. Port naming runs only for
// objects that are products.
VNTarquenResult IfcObject::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  SetObjectIdentity(properties);
  if (VNTarquenModel* model = CurrentModelContext_get()->model; model && model->systemGroups)
    model->systemGroups->AddElementByDataGroups(this, properties);
  if (VNTarquenModel* model = CurrentModelContext_get()->model; model && model->mechanicalConnections)
    if (auto* product = rose_cast<IfcProduct>(this)) model->mechanicalConnections->NamePorts(product, properties);
  return IfcObjectDefinition::SetFromListModelWithType(properties, type);
}

// Classification references come before the IfcRoot step and property sets after it. The sets are
// added whatever the root step returned, and that result is passed back.
VNTarquenResult IfcObjectDefinition::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  AddClassificationReferences(properties);
  const VNTarquenResult result = IfcRoot::SetFromListModelWithType(properties, type);
  AddPropertySetsFromListModel(properties, type);
  return result;
}

// --- Name and Description ----------------------------------------------------------

void IfcObject::SetObjectIdentity(ListModel* properties) {
  IdentityValues identity;
  DataGroupListModel_getValuesByPaths(properties, kIdentityPaths, identity);
  if (const std::wstring name = ObjectName(identity); !name.empty()) Name(wcs2ifc_Utf8(name));

  // The Description is written only when the rows have one. For example, mark "*W1", description
  // "Door" and an existing Description "Old" give "W1 - Door :Old".
  if (HasText(identity[DESCRIPTION])) {
    const std::wstring described = identity[DESCRIPTION];
    const std::wstring mark = WithoutStar(identity[MARK]);
    // The stored Description is UTF-8, decoded here to be appended behind the new text.
    const std::wstring previous = isset_Description() ? wcs2ifc_Decode(Description(), CP_UTF8).c_str() : L"";
    std::wstring text = mark.empty() ? described : pw::FormatW(L"%s - %s", mark.c_str(), described.c_str());
    if (!previous.empty()) text.append(L" :").append(previous);
    // The cut counts wide characters, not UTF-8 bytes.
    if (text.size() > kDescriptionChars) text.resize(kDescriptionChars);
    Description(wcs2ifc_Utf8(text));
  }

  // The overrides run after Name and Description are set, with the context's element and the same
  // rows.
  const CurrentModelContext* context = CurrentModelContext_get();
  if (context->model && context->model->attributeOverrides)
    context->model->attributeOverrides->Apply(this, context->element, properties);
}

// --- property sets from rows -----------------------------------------------------------

void IfcObjectDefinition::AddPropertySetsFromListModel(ListModel* properties, IfcTypeObject* type) {
  DataGroupSetKinds sets;
  // Each set name from the rows is marked as a quantity set or a property set, which picks its
  // class below.
  DataGroupListModel_classifyQuantitySets(properties, sets);
  for (const auto& [name, quantities] : sets) {
    RoseDomain* setClass = quantities ? IfcElementQuantity::Domain() : IfcPropertySet::Domain();
    IfcPropertySetDefinition* set = nullptr;
    bool created = false;
    // A set that is not allowed, or could not be made, is skipped.
    if (!GetOrCreatePropertySet(name.c_str(), setClass, &set, &created) || !set) continue;
    // Rows are added to found and new sets alike.
    set->AddPropertiesFromRows(properties, type, name.c_str());
    // A found set is already attached. Only a new set is either attached or trashed here.
    if (!created) continue;
    // The schema wants at least one member: a set that took none is not written.
    if (set->IsEmpty())
      set->MoveToTrash();
    else
      AddPropertySet(set, properties);
  }
}

bool IfcObjectDefinition::GetOrCreatePropertySet(const wchar_t* name, RoseDomain* setClass,
                                                 IfcPropertySetDefinition** out, bool* created) {
  // Both outputs are reset first, so every false return leaves null and false.
  if (out) *out = nullptr;
  if (created) *created = false;
  if (!out || !setClass || !IsPropertySetAllowed(name, setClass)) return false;
  // A found set returns true with created left false.
  if ((*out = FindPropertySet(name, setClass))) return true;
  // A new set gets its GlobalId, owner and UTF-8 Name, but is not attached to this object here.
  auto* set = rose_cast<IfcPropertySetDefinition>(RoseObject::Create(setClass, CurrentModelContext_getDesign()));
  if (!set) return false;
  set->InitGlobalIdAndOwner();
  set->Name(wcs2ifc_Utf8(name));
  *out = set;
  if (created) *created = true;
  return true;
}

bool IfcObjectDefinition::IsPropertySetAllowed(const wchar_t* setName, RoseDomain* setClass) {
  // View-definition options can reject the set's class or the set name for this object's class.
  // Those refusals are not reported, while a set that fails the applicability check is reported.
  if (ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent()) {
    if (!options->IsEntityTypeAllowed(setClass)) return false;
    if (!options->IsPropertySetAllowed(setName, RoseObject::Domain())) return false;
  }
  if (IsPropertySetApplicable(setName, RoseObject::Domain())) return true;
  ReportPropertySetNotApplicable(setName);
  return false;
}

bool IfcObjectDefinition::IsPropertySetApplicable(const wchar_t* setName, RoseDomain* objectClass) {
  using Corvane::IFC::CIfcPsd;
  // A null set name is looked up as an empty name.
  CIfcPsd::IFCClasses& classes =
      CIfcPsd::GetCache()->GetApplicableClasses(Corvane::IFC::CMapping::SchemeIfc2x3, setName ? setName : L"");
  // An empty class list means the set applies to any class.
  if (classes.entries.empty()) return true;
  // Falls back to the current model's design when the object has none.
  const RoseDesign* design = Design() ? Design() : CurrentModelContext_getDesign();
  const RoseSchema* schema = design ? design->Schema() : nullptr;
  // The entries are a reference into the cache, so a domain found by name is stored there and not
  // looked up again.
  for (CIfcPsd::IFCClass& entry : classes.entries) {
    if (!entry.domain && schema) {
      RoseDomain* found = schema->FindType(wcs2ifc_Utf8(static_cast<const wchar_t*>(entry.name)));
      if (found && found->IsEntity()) entry.domain = found;
    }
    if (!entry.domain) {
      // A class name that cannot be resolved is reported only when the list was read for Ifc2x3;
      // in any case that entry is skipped.
      if (classes.readScheme == Corvane::IFC::CMapping::SchemeIfc2x3)
        Corvane::IFC::CMessageOut::Show(Priority::Error, MSG_NOT_AN_IFC_CLASS, entry.name,
                                        std::wstring(setName ? setName : L""));
      continue;
    }
    // The set applies when the object's class is a subtype of any resolved entry.
    if (objectClass && objectClass->IsSubtypeOf(static_cast<RoseDomain*>(entry.domain))) return true;
  }
  return false;
}

// --- the sets attached to an object -----------------------------------------------------

IfcPropertySetDefinition* IfcObject::FindPropertySet(const wchar_t* name, RoseDomain* setClass) {
  // Names are compared as UTF-8. The class must match exactly, not as a subtype, and unnamed sets
  // never match. The first match is returned.
  const std::string wanted = wcs2ifc_Utf8(name);
  for (IfcPropertySetDefinition* set : m_propertySets)
    if (set && set->RoseObject::Domain() == setClass && set->isset_Name() && wanted == set->Name()) return set;
  return nullptr;
}

void IfcObject::AddPropertySet(IfcPropertySetDefinition* set, ListModel* properties) {
  if (!set) return;
  m_propertySets.push_back(set);
  auto* relation = IfcRelDefinesByProperties::Create(CurrentModelContext_getDesign());
  if (!relation) return;
  relation->InitGlobalIdAndOwner();
  const wchar_t* catalogType = nullptr;
  const wchar_t* catalogItem = nullptr;
  // Quantity sets get a fixed relation name and description. Property sets take the catalog type
  // and item when the rows have them; otherwise both are left unset.
  if (rose_cast<IfcElementQuantity>(set)) {
    relation->Name("Quantity");
    relation->Description("Element Quantity");
  } else if (DataGroupListModel_getCatalogTypeAndItem(properties, &catalogType, &catalogItem)) {
    relation->Name(wcs2ifc_Utf8(catalogType));
    relation->Description(wcs2ifc_Utf8(catalogItem));
  }
  // The relation links this object to the set; it is made in the current model's design.
  relation->init_RelatedObjects().push_back(this);
  relation->RelatingPropertyDefinition(set);
}

void IfcObject::ReportPropertySetNotApplicable(const wchar_t* setName) {
  // Shown as an Info message with the set name and this object's class name, decoded from UTF-8.
  Corvane::IFC::CMessageOut::Show(Priority::Info, MSG_SET_NOT_APPLICABLE, std::wstring(setName ? setName : L""),
                                  wcs2ifc_Decode(RoseObject::Domain()->Name(), CP_UTF8));
}

}  // namespace ifc2x3
