// The save passes over names and type objects: unique names by category, the
// filter of unused type objects, and names prefixed by their descriptions.
#include "engine/SavePasses.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/port/crt.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/Model.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcObjectDefinition.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelDefinesByType.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcSystem.h"
#include "ifc2x3/IfcTypeObject.h"
#include "ifc2x3/IfcZone.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// UTF-8 byte limits: NAME_BYTES for names renamed or suffixed by the unique-name pass,
// ID_NAME_BYTES for the description-prefixed names of SavePass_idNames.
constexpr size_t NAME_BYTES = 254;
constexpr size_t ID_NAME_BYTES = 510;

// A configuration variable's integer value; fallback when it is undefined.
int CfgInteger(const wchar_t* name, int fallback) {
  std::wstring value;
  // A zero return means the variable is defined; a non-numeric value reads as 0 through _wtoi.
  return hsaSystem_getCfgVar(value, name) == 0 ? _wtoi(value.c_str()) : fallback;
}

// At most that many bytes, never cutting a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

std::string Text(const char* text) { return text ? text : ""; }

// Each listed class is looked up by name in the design, and a name the design lacks is ignored.
// The check in CategoryOf compares exact classes, so subtypes of a listed class are not left alone
// unless listed themselves.
constexpr const char* TYPE_CLASSES_LEFT_ALONE[] = {"IfcWallType",         "IfcSlabType",
                                                   "IfcBeamType",         "IfcColumnType",
                                                   "IfcMemberType",       "IfcRailingType",
                                                   "IfcStairFlightType",  "IfcCurtainWallType",
                                                   "IfcPlateType",        "IfcRampFlightType",
                                                   "IfcDuctFittingType",  "IfcJunctionBoxType",
                                                   "IfcPipeFittingType",  "IfcCableCarrierSegmentType",
                                                   "IfcCableSegmentType", "IfcDuctSegmentType",
                                                   "IfcPipeSegmentType"};
constexpr const char* ELEMENT_CLASSES_LEFT_ALONE[] = {"IfcWall",
                                                      "IfcWallStandardCase",
                                                      "IfcSlab",
                                                      "IfcBeam",
                                                      "IfcColumn",
                                                      "IfcMember",
                                                      "IfcPlate",
                                                      "IfcRailing",
                                                      "IfcStairFlight",
                                                      "IfcCurtainWall",
                                                      "IfcRampFlight",
                                                      "IfcVirtualElement",
                                                      "IfcFeatureElement",
                                                      "IfcFastener",
                                                      "IfcMechanicalFastener",
                                                      "IfcElementAssembly",
                                                      "IfcBuildingElementPart",
                                                      "IfcReinforcingBar",
                                                      "IfcReinforcingMesh",
                                                      "IfcTendon",
                                                      "IfcTendonAnchor",
                                                      "IfcFooting",
                                                      "IfcPile",
                                                      "IfcRamp",
                                                      "IfcRoof",
                                                      "IfcStair",
                                                      "IfcFlowFitting",
                                                      "IfcFlowSegment"};

// Walks every IfcObjectDefinition once, keeping, per category, the set of names seen so far. The
// first holder of a name keeps it; each later duplicate is renamed with a numeric suffix or, when
// IFC_EXP_MakeUniqueNames is 0, reported.
class UniqueNames {
 public:
  explicit UniqueNames(VNTarquenModel* model) : m_model(model) {
    m_rename = CfgInteger(L"IFC_EXP_MakeUniqueNames", 1) != 0;
    RoseDesign* design = model->design;
    for (const char* name : TYPE_CLASSES_LEFT_ALONE)
      if (RoseDomain* type = RoseDomain::Find(design, name)) m_typesLeftAlone.insert(type);
    for (const char* name : ELEMENT_CLASSES_LEFT_ALONE)
      if (RoseDomain* type = RoseDomain::Find(design, name)) m_elementsLeftAlone.insert(type);
  }

  void Run() {
    RoseCursor cursor(m_model->design, ifc2x3::IfcObjectDefinition::Domain());
    while (RoseObject* object = cursor.Next())
      if (auto* definition = rose_cast<ifc2x3::IfcObjectDefinition>(object)) Handle(definition);
  }

 private:
  // NONE shares its value with CATEGORY_COUNT, so it is never a valid index into m_sets; Handle
  // returns before indexing with it.
  enum Category { STOREYS, SPACES, ZONES, SYSTEMS, TYPES, ELEMENTS, CATEGORY_COUNT, NONE = CATEGORY_COUNT };
  struct NameSet {
    std::unordered_set<std::string> names;
    // Per name, the suffix to try first: every smaller one is taken, and taken stays.
    std::unordered_map<std::string, unsigned> nextSuffix;
  };

  // The first matching supertype in this order decides, and type objects and elements of a
  // left-alone class give NONE rather than falling through.
  Category CategoryOf(const ifc2x3::IfcObjectDefinition* object) const {
    const RoseDomain* type = object->RoseObject::Domain();
    if (type->IsSubtypeOf(ifc2x3::IfcBuildingStorey::Domain())) return STOREYS;
    if (type->IsSubtypeOf(ifc2x3::IfcSpace::Domain())) return SPACES;
    if (type->IsSubtypeOf(ifc2x3::IfcZone::Domain())) return ZONES;
    if (type->IsSubtypeOf(ifc2x3::IfcSystem::Domain())) return SYSTEMS;
    if (type->IsSubtypeOf(ifc2x3::IfcTypeObject::Domain())) return m_typesLeftAlone.count(type) ? NONE : TYPES;
    if (type->IsSubtypeOf(ifc2x3::IfcElement::Domain())) return m_elementsLeftAlone.count(type) ? NONE : ELEMENTS;
    return NONE;
  }

  // Only the first containment relation that uses the element is examined; if its structure is not
  // a space, the result is null.
  static ifc2x3::IfcSpace* ContainingSpace(ifc2x3::IfcElement* element) {
    for (RoseObject* user : element->UsedIn(ifc2x3::IfcRelContainedInSpatialStructure::Domain(), "RelatedElements")) {
      auto* relation = rose_cast<ifc2x3::IfcRelContainedInSpatialStructure>(user);
      return relation ? relation->RelatingStructure<ifc2x3::IfcSpace>() : nullptr;
    }
    return nullptr;
  }

  // The first free "name-n" from n = 2; a name too long for its suffix is
  // shortened before it, so every candidate differs and the search ends.
  static std::string FreeName(NameSet& set, const std::string& name) {
    // The reference keeps the per-name counter inside the set, so the next duplicate of the same
    // name starts after the last suffix handed out. Example: with "Door" taken, two more "Door"
    // give "Door-2" and "Door-3"; if "Door-2" already existed as a name of its own, the first
    // duplicate gets "Door-3" and the counter moves to 4.
    unsigned& n = set.nextSuffix.try_emplace(name, 2u).first->second;
    for (;; ++n) {
      const std::string suffix = std::string("-").append(std::to_string(n));
      // The base is cut so that base plus suffix fits in NAME_BYTES; a 254-byte name with "-2"
      // keeps 252 bytes.
      std::string candidate(Utf8Prefix(name, NAME_BYTES - suffix.size()));
      candidate.append(suffix);
      if (set.names.insert(candidate).second) {
        ++n;
        return candidate;
      }
    }
  }

  void Handle(ifc2x3::IfcObjectDefinition* object) {
    const Category category = CategoryOf(object);
    if (category == NONE) return;
    auto* element = rose_cast<ifc2x3::IfcElement>(object);
    if (m_rename && element) {
      // When renaming is on, an element contained in a space is first renamed "element.space"
      // within NAME_BYTES, so equal element names in different spaces stop colliding.
      if (ifc2x3::IfcSpace* space = ContainingSpace(element)) {
        const std::string name = Text(element->Name()).append(".").append(Text(space->Name()));
        element->Name(Utf8Prefix(name, NAME_BYTES));
      }
    }
    // An unset name is set to "Type", so unnamed objects of one category collide with each other
    // and get suffixes.
    if (!object->isset_Name()) object->Name("Type");
    const std::string name = Text(object->Name());
    NameSet& set = m_sets[category];
    // The first object seen with a name keeps it unchanged.
    if (set.names.insert(name).second) return;
    if (m_rename) {
      object->Name(FreeName(set, name));
      return;
    }
    // Duplicates among type objects and among objects of exactly IfcOpeningElement are never
    // reported.
    const bool reported = category != TYPES && !(category == ELEMENTS &&
                                                 object->RoseObject::Domain() == ifc2x3::IfcOpeningElement::Domain());
    if (!reported) return;
    // The names are written as the design gives them, which the report mode asked for: a warning.
    const char* detail = element && element->isset_Tag() ? element->Tag() : object->Description();
    CMessageOut::Show(Priority::Warning, MSG_NAME_NOT_UNIQUE, wcs2ifc_Decode(name.c_str(), CP_UTF8),
                      wcs2ifc_Decode(Text(detail).c_str(), CP_UTF8));
  }

  VNTarquenModel* m_model;
  bool m_rename = true;
  std::unordered_set<const RoseDomain*> m_typesLeftAlone, m_elementsLeftAlone;
  NameSet m_sets[CATEGORY_COUNT];
};

}  // namespace

void SavePass_uniqueNames(VNTarquenModel* model) {
  // The pass runs only when ORLUND_UNIQUE_NAMES is non-zero; IFC_EXP_MakeUniqueNames then only
  // chooses between renaming and warning.
  if (!model || !model->design || CfgInteger(L"ORLUND_UNIQUE_NAMES", 0) == 0) return;
  UniqueNames(model).Run();
}

void SavePass_filterTypes(VNTarquenModel* model) {
  if (!model || !model->design || CfgInteger(L"IFC_EXP_FILTER_TYPES", 0) == 0) return;
  // Unused types are collected and moved to the trash only after the cursor has visited every type
  // object.
  std::vector<RoseObject*> unused;
  RoseCursor cursor(model->design, ifc2x3::IfcTypeObject::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* type = rose_cast<ifc2x3::IfcTypeObject>(object);
    if (!type) continue;
    bool used = false;
    for (RoseObject* user : type->UsedIn(ifc2x3::IfcRelDefinesByType::Domain(), "RelatingType")) {
      auto* relation = rose_cast<ifc2x3::IfcRelDefinesByType>(user);
      if (!relation) continue;
      // A relation that defines no objects is trashed, clearing the type's m_definesByType if it
      // pointed there. A type whose relations all define nothing, or that has none, counts as
      // unused.
      if (relation->RelatedObjects().size() > 0) {
        used = true;
      } else {
        if (type->m_definesByType == relation) type->m_definesByType = nullptr;
        relation->MoveToTrash();
      }
    }
    if (!used) {
      unused.push_back(type);
    } else if (type->HasPropertySets().size() == 0) {
      type->unset_HasPropertySets();
    }
  }
  for (RoseObject* type : unused) type->MoveToTrash();
}

void SavePass_idNames(VNTarquenModel* model) {
  if (!model || !model->design || CfgInteger(L"IFC_EXP_ID_NAME", 0) == 0) return;
  RoseCursor cursor(model->design, ifc2x3::IfcRoot::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* root = rose_cast<ifc2x3::IfcRoot>(object);
    if (!root) continue;
    // Every IfcRoot becomes "description-name": description "D12" and name "Door" give "D12-Door",
    // and with both unset the name becomes "-".
    const std::string name = Text(root->Description()).append("-").append(Text(root->Name()));
    root->Name(Utf8Prefix(name, ID_NAME_BYTES));
  }
}
