// Type objects: the choice of the type class, filling from the occurrence and
// its catalog, sharing of equal types and the typing relation.
#include "entities/TypeObjects.h"

#include <cmath>
#include <cwchar>
#include <string>

#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/MapValue.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CatalogDefaults.h"
#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Products.h"
#include "engine/ViewDefinitionOptions.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcAirTerminalBoxType.h"
#include "ifc2x3/IfcAirTerminalType.h"
#include "ifc2x3/IfcDamperType.h"
#include "ifc2x3/IfcEnergyConversionDevice.h"
#include "ifc2x3/IfcFlowController.h"
#include "ifc2x3/IfcFlowTerminal.h"
#include "ifc2x3/IfcFurnitureType.h"
#include "ifc2x3/IfcLightFixtureType.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcOutletType.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcPropertySetDefinition.h"
#include "ifc2x3/IfcRelDefinesByType.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcSanitaryTerminalType.h"
#include "ifc2x3/IfcSpaceHeaterType.h"
#include "ifc2x3/IfcSwitchingDeviceType.h"
#include "ifc2x3/IfcTypeObject.h"
#include "ifc2x3/IfcTypeProduct.h"
#include "ifc2x3/IfcUnitaryEquipmentType.h"
#include "ifc2x3/IfcValveType.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Bounds the class name built as "Ifc<category>Type" in IfcObject::CreateTypeObject; longer text
// is cut to this many wide characters before the schema lookup.
constexpr size_t CLASS_NAME_CHARS = 255;
// Bounds the occurrence's ObjectType in BoundedObjectType, so both the catalog type and item split
// from it, and a name made from it, come from at most 255 wide characters.
constexpr size_t OBJECT_TYPE_CHARS = 255;
constexpr double SAME_NUMBER = 1e-7;
// The data group that DataValue reads TypeCategory and TypeEnum from.
constexpr const wchar_t* DATA_SET = L"IFC_Data";

// Read through TypeObjectSwitch(); GetCatalogListModel tests its TYPE_OBJECT_NO_CATALOG_ROWS bit.
// Defaults to false.
ConfigSwitch g_typeObjectSwitch(L"IFC_DISABLE_TYPE_PSETS", false);

// Enumerator names per type class. PredefinedTypeTable_lookup matches TypeEnum against them in
// this order and falls back to the last entry, which in each list is "NOTDEFINED"; the index
// returned is the schema's, found by name, not the position here.
constexpr const char* SPACE_HEATER[] = {"SECTIONALRADIATOR", "PANELRADIATOR",   "TUBULARRADIATOR",
                                        "CONVECTOR",         "BASEBOARDHEATER", "FINNEDTUBEUNIT",
                                        "UNITHEATER",        "USERDEFINED",     "NOTDEFINED"};
constexpr const char* UNITARY_EQUIPMENT[] = {"AIRHANDLER", "AIRCONDITIONINGUNIT", "SPLITSYSTEM", "ROOFTOPUNIT",
                                             "NOTDEFINED"};
constexpr const char* AIR_TERMINAL_BOX[] = {"CONSTANTFLOW", "VARIABLEFLOWPRESSUREDEPENDANT",
                                            "VARIABLEFLOWPRESSUREINDEPENDANT", "NOTDEFINED"};
constexpr const char* DAMPER[] = {"CONTROLDAMPER",   "FIREDAMPER",      "SMOKEDAMPER",   "FIRESMOKEDAMPER",
                                  "BACKDRAFTDAMPER", "BLASTDAMPER",     "GRAVITYDAMPER", "GRAVITYRELIEFDAMPER",
                                  "FUMEHOODEXHAUST", "BALANCINGDAMPER", "RELIEFDAMPER",  "NOTDEFINED"};
constexpr const char* SWITCHING_DEVICE[] = {"CONTACTOR",          "EMERGENCYSTOP", "STARTER",
                                            "SWITCHDISCONNECTOR", "TOGGLESWITCH",  "NOTDEFINED"};
constexpr const char* VALVE[] = {
    "AIRRELEASE",  "ANTIVACUUM",       "CHANGEOVER",     "CHECK",      "COMMISSIONING", "DIVERTING", "DRAWOFFCOCK",
    "DOUBLECHECK", "DOUBLEREGULATING", "FAUCET",         "FLUSHING",   "GASCOCK",       "GASTAP",    "ISOLATING",
    "MIXING",      "PRESSUREREDUCING", "PRESSURERELIEF", "REGULATING", "SAFETYCUTOFF",  "STEAMTRAP", "STOPCOCK",
    "USERDEFINED", "NOTDEFINED"};
constexpr const char* AIR_TERMINAL[] = {"GRILLE", "REGISTER",     "DIFFUSER",       "EYEBALL",
                                        "IRIS",   "LINEARGRILLE", "LINEARDIFFUSER", "NOTDEFINED"};
constexpr const char* LIGHT_FIXTURE[] = {"POINTSOURCE", "DIRECTIONSOURCE", "NOTDEFINED"};
constexpr const char* OUTLET[] = {"AUDIOVISUALOUTLET", "COMMUNICATIONSOUTLET", "POWEROUTLET", "NOTDEFINED"};
constexpr const char* SANITARY_TERMINAL[] = {
    "BATH",      "BIDET",  "CISTERN",       "SHOWER", "SINK",      "SANITARYFOUNTAIN",
    "TOILETPAN", "URINAL", "WASHHANDBASIN", "WCSEAT", "NOTDEFINED"};

// Table fields in order: the class word, the type class, its enumeration, the entries and
// emptyDefault. With emptyDefault false, as here, a TypeEnum of "NOTDEFINED" matches the last
// entry by its name, and an empty one matches nothing and is reported.
const PredefinedTypeTable SPACE_HEATER_TABLE{L"SpaceHeater", "IfcSpaceHeaterType", "IfcSpaceHeaterTypeEnum",
                                             SPACE_HEATER, false};
const PredefinedTypeTable UNITARY_EQUIPMENT_TABLE{L"UnitaryEquipment", "IfcUnitaryEquipmentType",
                                                  "IfcUnitaryEquipmentTypeEnum", UNITARY_EQUIPMENT, false};
// With emptyDefault true, the last entry is matched by an empty TypeEnum instead of its own name:
// "" picks NOTDEFINED quietly, while the text "NOTDEFINED" matches nothing, is reported, and still
// ends on the last entry.
const PredefinedTypeTable AIR_TERMINAL_BOX_TABLE{L"AirTerminalBox", "IfcAirTerminalBoxType",
                                                 "IfcAirTerminalBoxTypeEnum", AIR_TERMINAL_BOX, true};
const PredefinedTypeTable DAMPER_TABLE{L"Damper", "IfcDamperType", "IfcDamperTypeEnum", DAMPER, true};
const PredefinedTypeTable SWITCHING_DEVICE_TABLE{L"SwitchingDevice", "IfcSwitchingDeviceType",
                                                 "IfcSwitchingDeviceTypeEnum", SWITCHING_DEVICE, true};
// A category matches this table only as "ValveType" or "IfcValveType" (in any case); "Valve"
// matches neither.
const PredefinedTypeTable VALVE_TABLE{L"ValveType", "IfcValveType", "IfcValveTypeEnum", VALVE, true};
const PredefinedTypeTable AIR_TERMINAL_TABLE{L"AirTerminal", "IfcAirTerminalType", "IfcAirTerminalTypeEnum",
                                             AIR_TERMINAL, true};
const PredefinedTypeTable LIGHT_FIXTURE_TABLE{L"LightFixture", "IfcLightFixtureType", "IfcLightFixtureTypeEnum",
                                              LIGHT_FIXTURE, true};
const PredefinedTypeTable OUTLET_TABLE{L"Outlet", "IfcOutletType", "IfcOutletTypeEnum", OUTLET, true};
const PredefinedTypeTable SANITARY_TERMINAL_TABLE{L"SanitaryTerminal", "IfcSanitaryTerminalType",
                                                  "IfcSanitaryTerminalTypeEnum", SANITARY_TERMINAL, true};

// Tried in order by the occurrence classes' CreateTypeObject; CreateFromTables takes the first
// table whose class or word equals the category.
const PredefinedTypeTable* const ENERGY_CONVERSION_TABLES[] = {&UNITARY_EQUIPMENT_TABLE, &SPACE_HEATER_TABLE};
const PredefinedTypeTable* const FLOW_CONTROLLER_TABLES[] = {&AIR_TERMINAL_BOX_TABLE, &DAMPER_TABLE,
                                                             &SWITCHING_DEVICE_TABLE, &VALVE_TABLE};
const PredefinedTypeTable* const FLOW_TERMINAL_TABLES[] = {&SANITARY_TERMINAL_TABLE, &AIR_TERMINAL_TABLE, &OUTLET_TABLE,
                                                           &LIGHT_FIXTURE_TABLE};

// A null text decodes as empty; the bytes are read as UTF-8.
std::wstring Wide(const char* text) { return wcs2ifc_Decode(text ? text : "", CP_UTF8); }

// Null when the property lookup fails; otherwise the stored pointer, which can still be null or
// point to empty text.
const wchar_t* DataValue(ListModel* properties, const wchar_t* name) {
  const wchar_t* value = nullptr;
  if (DataGroupListModel_getProperty(properties, DATA_SET, name, &value, nullptr, nullptr, nullptr) != 0)
    return nullptr;
  return value;
}

// The type category of the rows; none for an empty value too.
const wchar_t* TypeCategory(ListModel* properties) {
  const wchar_t* category = DataValue(properties, L"TypeCategory");
  return category && *category ? category : nullptr;
}

// The occurrence must be non-null, as its Name() is read for the message.
void ReportNotATypeClass(const wchar_t* category, ifc2x3::IfcObject* occurrence) {
  CMessageOut::Show(Priority::Error, MSG_NOT_A_TYPE_CLASS, std::wstring(category), Wide(occurrence->Name()));
}

// With no current view definition options, every class is allowed.
bool TypeClassAllowed(const RoseDomain* type) {
  ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
  return !options || options->IsEntityTypeAllowed(type);
}

// An occurrence's type candidate is made outside the design: most are dropped for an equal type,
// and one made in the design would leave its memory there until the design goes. A dropped
// candidate still uses up what it would have taken there (an entity number, and once identified
// the record name of its GlobalId), so that what is made after it is numbered and named alike.
class TypeCandidates {
 public:
  // Only a non-null design makes this scope current; the previous one is saved so nested scopes
  // unwind in order. With a null design, Make keeps using any outer scope.
  explicit TypeCandidates(RoseDesign* design) : m_design(design), m_saved(s_current) {
    if (design) s_current = this;
  }
  // Restores the outer scope only if this one is still current, which holds for scopes made and
  // destroyed in nested order.
  ~TypeCandidates() {
    if (s_current == this) s_current = m_saved;
  }
  // A copy would restore the saved scope a second time on its destruction.
  TypeCandidates(const TypeCandidates&) = delete;
  TypeCandidates& operator=(const TypeCandidates&) = delete;

  // In the current design, or outside it while an occurrence looks for its type.
  static RoseObject* Make(RoseDomain* type) {
    // No scope: the object goes straight into the current model's design and is never tracked as
    // outside.
    if (!s_current) return RoseObject::Create(type, CurrentModelContext_getDesign());
    RoseObject* made = RoseObject::Create(type, nullptr);
    // Only the latest object made is tracked; a second Make in the same scope leaves the first
    // untracked, so Drop would trash it and Keep would leave it where it is.
    if (made) s_current->m_outside = made;
    return made;
  }
  static bool IsOutside(const RoseObject* candidate) {
    // True only for the one object most recently made by Make in the current scope.
    return s_current && candidate && candidate == s_current->m_outside;
  }
  // An outside one is deleted, its entity number used up as in the design; any other is trashed.
  static void Drop(RoseObject* candidate) {
    // Any candidate that is not the tracked one lives in a design and is trashed there; null is
    // passed over.
    if (!IsOutside(candidate)) {
      if (candidate) candidate->MoveToTrash();
      return;
    }
    s_current->m_outside = nullptr;
    delete candidate;
    RoseDesign* design = s_current->m_design;
    // Skips one entity number: where NextEntityId() is 41, the design continues from 42, so the
    // next object gets the number it would have had had the candidate taken 41.
    design->ContinueEntityIdsFrom(design->NextEntityId() + 1);
  }
  // Into the design: nothing was made there since the candidate, so it takes the number it would have had.
  static void Keep(RoseObject* candidate) {
    if (!IsOutside(candidate)) return;
    s_current->m_outside = nullptr;
    // Moved after the tracking is cleared, so a later Drop or Keep of the same object does
    // nothing.
    candidate->MoveTo(s_current->m_design, 0);
  }

 private:
  // One per process, shared by all threads; nested scopes chain through m_saved.
  static inline TypeCandidates* s_current = nullptr;
  RoseDesign* m_design;
  TypeCandidates* m_saved;
  RoseObject* m_outside = nullptr;
};

// Mandatory in most type classes: a type object never leaves it unset. Every occurrence's type
// candidate takes it: what the quiet attribute access puts in an enumeration is found once for
// the last class (classes live as long as the process, as the attribute access keeps them).
void SetPredefinedTypeQuietly(RoseObject* type) {
  // One cached class per thread: alternating classes A, B, A miss the cache on every call and go
  // through the attribute access.
  thread_local struct {
    const RoseDomain* domain = nullptr;
    const RoseAttribute* enumeration = nullptr;  // null: the attribute access answers each time
    int enumerator = -1;                         // none: nothing is put
  } last;
  const RoseDomain* domain = type ? type->Domain() : nullptr;
  // The fast path needs an enumeration attribute from the last lookup; a class whose
  // PredefinedType is not an enumeration, or has none, goes through the attribute access every
  // time.
  if (domain && domain == last.domain && last.enumeration) {
    // An enumerator of -1 (NOTDEFINED not found in the enumeration) means nothing is put.
    if (last.enumerator >= 0) type->PutEnum(last.enumeration, last.enumerator);
    return;
  }
  // On a cache miss the value is set by text first, then the attribute and the index of NOTDEFINED
  // are stored for the next call with the same class.
  CEntityAttrAccess(type, 0).SetText(L"PredefinedType", L"NOTDEFINED");
  const RoseAttribute* attribute = domain ? domain->FindAttribute("PredefinedType") : nullptr;
  const bool enumeration = attribute && attribute->Kind() == RoseKind::Enum;
  last = {domain, enumeration ? attribute : nullptr,
          enumeration ? attribute->Underlying()->EnumeratorIndex("NOTDEFINED") : -1};
}

// Without a category the generic IfcObject creation runs; a matched table whose class is not in
// the schema, or whose instance is no type object, gives null with no fallback; an unmatched
// category is reported and then tried by the generic creation.
ifc2x3::IfcTypeObject* CreateFromTables(ifc2x3::IfcObject* occurrence, ListModel* properties,
                                        std::span<const PredefinedTypeTable* const> tables) {
  const wchar_t* category = TypeCategory(properties);
  if (!category) return occurrence->IfcObject::CreateTypeObject(properties);
  for (const PredefinedTypeTable* table : tables) {
    // Case-insensitive against either name: "damper" matches the word "Damper", "IFCDAMPERTYPE"
    // matches the class "IfcDamperType".
    if (!pw::EqualNoCase(category, table->typeClass) && _wcsicmp(category, table->classWord) != 0) continue;
    RoseDomain* type = RoseDomain::Find(CurrentModelContext_getDesign(), table->typeClass);
    // Made through TypeCandidates, so outside the design while GetTypeObject's scope is current.
    auto* instance = rose_cast<ifc2x3::IfcTypeObject>(type ? TypeCandidates::Make(type) : nullptr);
    if (!instance) return nullptr;
    const int enumerator = PredefinedTypeTable_lookup(table, properties);
    // A lookup of -1 (enumeration not in the schema or empty table) leaves PredefinedType as Make
    // left it.
    if (enumerator >= 0) instance->PutEnum("PredefinedType", enumerator);
    return instance;
  }
  ReportNotATypeClass(category, occurrence);
  return occurrence->IfcObject::CreateTypeObject(properties);
}

// The same class, PredefinedType and base rule.
template <class T>
bool IsSameTypedType(T* self, ifc2x3::IfcTypeObject* other) {
  // Together with the base check, which compares classes, the other must have exactly this class.
  auto* same = rose_cast<T>(other);
  return same && same->PredefinedType() == self->PredefinedType() && self->ifc2x3::IfcTypeObject::IsSameType(other);
}

// Where a type's identity and name come from.
enum class Identity { None, Catalog, ObjectType };

// The occurrence's ObjectType as wide text, bounded, in room kept per thread: every occurrence asks.
const std::wstring& BoundedObjectType(ifc2x3::IfcObject* occurrence) {
  // The returned reference stays valid only until the next call on this thread; IdentifiedName
  // calls again and so refills it from the same occurrence.
  thread_local std::wstring objectType;
  const char* text = occurrence->ObjectType();
  pw::AssignFromUtf8(objectType, text ? text : "");
  // Cuts at 255 wide characters, before the colon is searched, so a colon beyond that point is not
  // seen.
  if (objectType.size() > OBJECT_TYPE_CHARS) objectType.resize(OBJECT_TYPE_CHARS);
  return objectType;
}

// What a type stands for: the occurrence's class and the catalog type and item, from the catalog
// rows or else the occurrence's ObjectType; None when neither gives the type its name.
Identity IdentifyOccurrence(ifc2x3::IfcTypeObject* type, ListModel* properties, ifc2x3::IfcObject* occurrence) {
  TypeObjectSwitch();
  // Set on both paths and compared by IsSameType, so equal catalog data under different occurrence
  // classes gives different types.
  type->m_occurrenceClass = occurrence ? occurrence->RoseObject::Domain() : nullptr;
  const wchar_t* catalogType = nullptr;
  const wchar_t* catalogItem = nullptr;
  // Catalog rows take precedence over the ObjectType.
  if (DataGroupListModel_getCatalogTypeAndItem(properties, &catalogType, &catalogItem)) {
    type->m_catalogType = catalogType;
    // A null item is stored as empty, which makes LoadCatalogProperties skip the catalog.
    type->m_catalogItem = catalogItem ? catalogItem : L"";
    type->m_catalogOfObjectType = false;
    return Identity::Catalog;
  }
  if (!occurrence || !occurrence->isset_ObjectType()) return Identity::None;
  const std::wstring& objectType = BoundedObjectType(occurrence);
  const size_t colon = objectType.find(L':');
  // Split at the first colon: "Door:Single" gives type "Door" and item "Single", "A:B:C" gives "A"
  // and "B:C", and "Door" with no colon gives type "Door" and an empty item.
  type->m_catalogType.assign(objectType, 0, colon);
  type->m_catalogItem.assign(objectType, colon == std::wstring::npos ? objectType.size() : colon + 1);
  // GetCatalogListModel hands the collector the negation of this flag.
  type->m_catalogOfObjectType = true;
  return Identity::ObjectType;
}

// The name of a type identified from the unchanged occurrence: asked only of the types that are kept.
std::string IdentifiedName(Identity from, const ifc2x3::IfcTypeObject* type, ifc2x3::IfcObject* occurrence) {
  // From the ObjectType the whole bounded text is the name, not only the item: "Door:Single" names
  // the type "Door:Single".
  return wcs2ifc_Utf8(from == Identity::Catalog ? type->m_catalogItem : BoundedObjectType(occurrence));
}

// The first concrete type class up an occurrence class's supertypes: "<class>Type", else
// "IfcType<rest>". Every occurrence of a class asks; the schema's answer is kept for the last class.
RoseDomain* DerivedTypeClass(RoseDomain* own) {
  // Without a schema nothing is looked up and the cache is left unchanged.
  RoseSchema* schema = FindIfcSchema();
  if (!schema) return nullptr;
  thread_local struct {
    RoseSchema* schema = nullptr;
    RoseDomain* own = nullptr;
    RoseDomain* found = nullptr;
  } last;
  // One entry per thread, keyed by schema and class; a null result is cached as well.
  if (last.schema == schema && last.own == own) return last.found;
  auto usable = [](const std::string& name) {
    RoseDomain* type = FindIfcClass(name);
    return type && !type->IsAbstract() ? type : nullptr;
  };
  RoseDomain* found = nullptr;
  // Stops before IfcRoot. For IfcBeam it tries "IfcBeamType", then "IfcTypeBeam", then the same
  // for each supertype; abstract or unknown classes are passed over.
  for (RoseDomain* cls = own; cls && cls != ifc2x3::IfcRoot::Domain() && !found; cls = cls->Supertype()) {
    const std::string name = cls->Name();
    found = usable(name + "Type");
    if (!found && name.rfind("Ifc", 0) == 0) found = usable("IfcType" + name.substr(3));
  }
  last = {schema, own, found};
  return found;
}

// The occurrence typed by `type`; a new type first takes its catalog's properties.
ifc2x3::IfcTypeObject* Assigned(ifc2x3::IfcTypeObject* type, ifc2x3::IfcObject* occurrence, bool isNew) {
  // An equal type found in the design keeps its properties; only a new one loads its catalog.
  if (isNew) type->LoadCatalogProperties();
  type->AssignTo(occurrence);
  return type;
}

}  // namespace

// The switch value as an int, tested bitwise by its callers.
int TypeObjectSwitch() { return g_typeObjectSwitch.Value(); }

int PredefinedTypeTable_lookup(const PredefinedTypeTable* table, ListModel* properties) {
  // No table or an empty entry list gives -1, as does an enumeration not found in the current
  // design's schema.
  if (!table || table->entries.empty()) return -1;
  const RoseDomain* enumeration = RoseDomain::Find(CurrentModelContext_getDesign(), table->enumeration);
  if (!enumeration) return -1;
  const size_t last = table->entries.size() - 1;
  // The last entry is the default when TypeEnum is absent or matches nothing.
  size_t chosen = last;
  if (const wchar_t* value = DataValue(properties, L"TypeEnum")) {
    size_t i = 0;
    for (; i <= last; ++i)
      if (pw::EqualNoCase(value, table->emptyDefault && i == last ? "" : table->entries[i])) break;
    if (i <= last) {
      chosen = i;
    } else {
      // An unmatched value is reported, and the default last entry is still returned.
      CMessageOut::Show(Priority::Error, MSG_WRONG_VALUE, std::wstring(value), L"enum " + Wide(table->enumeration));
    }
  }
  return enumeration->EnumeratorIndex(table->entries[chosen]);
}

namespace ifc2x3 {

// Candidates made during this call stay outside the design until kept. Order of tries: the class's
// CreateTypeObject, then the requested type if one is set, else the derived class; the requested
// type is dropped whatever the outcome.
IfcTypeObject* IfcObject::GetTypeObject(ListModel* properties) {
  const TypeCandidates candidates(CurrentModelContext_getDesign());
  IfcTypeObject* type = CreateTypeObject(properties);
  // With a requested type set, no derived class is tried, so a requested type that gives nothing
  // leaves the occurrence untyped.
  if (!type) type = m_requestedType ? CreateRequestedTypeObject() : DeriveTypeObject();
  DropRequestedType();
  if (!type) return nullptr;
  // A class the view definition does not allow is discarded, outside or in the design alike.
  if (!TypeClassAllowed(type->RoseObject::Domain())) {
    TypeCandidates::Drop(type);
    return nullptr;
  }
  // An object not tracked as outside is already in the design, for example one made with no scope
  // or returned by an overriding CreateTypeObject.
  if (!TypeCandidates::IsOutside(type)) {
    // Made before (a filling's style): as a candidate in the design.
    type->InitFromOccurrence(properties, this);
    IfcTypeObject* equal = type->isset_Name() ? type->FindEqualType() : nullptr;
    // A named type with no equal is kept and assigned as new; an unnamed one is trashed and gives
    // no type, even when it is not compared.
    if (!equal && type->isset_Name()) return Assigned(type, this, true);
    type->MoveToTrash();
    return equal ? Assigned(equal, this, false) : nullptr;
  }
  // Identity is needed before comparing, as IsSameType reads the occurrence class and catalog
  // fields it sets.
  const Identity identity = IdentifyOccurrence(type, properties, this);
  IfcTypeObject* equal = identity != Identity::None ? type->FindEqualType() : nullptr;
  // With no identity the candidate could not be named, so it is dropped even though nothing was
  // compared.
  if (equal || identity == Identity::None) {
    TypeCandidates::Drop(type);
    IfcRoot::SkipRecordName(1);  // the one its GlobalId would have taken
    return equal ? Assigned(equal, this, false) : nullptr;
  }
  TypeCandidates::Keep(type);
  // GlobalId and owner are set only after the move into the design, so a dropped candidate takes
  // none and the skipped record name stands in for it.
  type->InitGlobalIdAndOwner();
  type->Name(IdentifiedName(identity, type, this));
  return Assigned(type, this, true);
}

// A category is taken as a class name first, then as "Ifc<category>Type": "Wall", not itself a
// class, is tried as "IfcWallType".
IfcTypeObject* IfcObject::CreateTypeObject(ListModel* properties) {
  const wchar_t* category = TypeCategory(properties);
  if (!category) return nullptr;
  RoseDomain* type = FindIfcClass(category);
  if (!type) {
    const std::wstring derived = pw::FormatW(L"Ifc%sType", category).substr(0, CLASS_NAME_CHARS);
    type = FindIfcClass(derived.c_str());
  }
  if (!type) {
    ReportNotATypeClass(category, this);
    return nullptr;
  }
  return InstantiateTypeObject(category, type);
}

IfcTypeObject* IfcObject::InstantiateTypeObject(const wchar_t* typeCategory, RoseDomain* typeClass) {
  // An abstract class gives no instance, like a class that is no type object.
  RoseObject* instance = typeClass && !typeClass->IsAbstract() ? TypeCandidates::Make(typeClass) : nullptr;
  auto* type = rose_cast<IfcTypeObject>(instance);
  if (!type) {
    if (instance) TypeCandidates::Drop(instance);
    ReportNotATypeClass(typeCategory ? typeCategory : L"", this);
    return nullptr;
  }
  SetPredefinedTypeQuietly(type);
  return type;
}

IfcTypeObject* IfcObject::CreateRequestedTypeObject() {
  // An empty class or "Ifc_VOID" gives null without a message, and GetTypeObject then tries
  // nothing else.
  if (!m_requestedType || !m_requestedType->typeClass[0] || std::wcscmp(m_requestedType->typeClass, L"Ifc_VOID") == 0)
    return nullptr;
  RoseDomain* typeClass = FindIfcClass(m_requestedType->typeClass);
  // The class must derive from IfcTypeObject; otherwise it is reported and nothing is made.
  if (!typeClass || !typeClass->IsSubtypeOf(IfcTypeObject::Domain())) {
    CMessageOut::Show(Priority::Error, MSG_NOT_A_KIND_OF, std::wstring(m_requestedType->typeClass),
                      std::wstring(L"IfcTypeObject"));
    return nullptr;
  }
  if (typeClass->IsAbstract()) {
    CMessageOut::Show(Priority::Error, MSG_ABSTRACT, Wide(typeClass->Name()));
    return nullptr;
  }
  auto* type = rose_cast<IfcTypeObject>(TypeCandidates::Make(typeClass));
  if (!type) return nullptr;
  // The requested PredefinedType text is dereferenced, so it must be non-null; an empty one means
  // NOTDEFINED.
  if (const wchar_t* predefined = m_requestedType->predefinedType; *predefined) {
    if (!CEntityAttrAccess(type, 1).SetText(L"PredefinedType", predefined)) {
      CMessageOut::Show(Priority::Error, MSG_SET_VALUE_FAILED, std::wstring(predefined),
                        std::wstring(L"PredefinedType"), Wide(typeClass->Name()));
      // A value the enumeration refuses is reported, then replaced by NOTDEFINED so the attribute
      // is never left unset.
      SetPredefinedTypeQuietly(type);
    }
  } else {
    SetPredefinedTypeQuietly(type);
  }
  return type;
}

IfcTypeObject* IfcObject::DeriveTypeObject() {
  ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
  RoseDomain* own = RoseObject::Domain();
  // The view definition can forbid a type object for this occurrence class before any class is
  // searched.
  if (options && !options->IsTypeObjectAllowed(own)) return nullptr;
  RoseDomain* found = DerivedTypeClass(own);
  if (!found) return nullptr;
  RoseObject* instance = TypeCandidates::Make(found);
  auto* type = rose_cast<IfcTypeObject>(instance);
  if (!type) {
    // The found class is concrete but may not be a type object; such an instance is dropped and no
    // message is shown.
    if (instance) TypeCandidates::Drop(instance);
    return nullptr;
  }
  SetPredefinedTypeQuietly(type);
  return type;
}

IfcTypeObject* IfcEnergyConversionDevice::CreateTypeObject(ListModel* properties) {
  return CreateFromTables(this, properties, ENERGY_CONVERSION_TABLES);
}

IfcTypeObject* IfcFlowController::CreateTypeObject(ListModel* properties) {
  return CreateFromTables(this, properties, FLOW_CONTROLLER_TABLES);
}

IfcTypeObject* IfcFlowTerminal::CreateTypeObject(ListModel* properties) {
  return CreateFromTables(this, properties, FLOW_TERMINAL_TABLES);
}

// GlobalId and owner come first; the name is set only when the catalog or ObjectType identifies
// the type, leaving it unnamed otherwise, which GetTypeObject then trashes.
void IfcTypeObject::InitFromOccurrence(ListModel* properties, IfcObject* occurrence) {
  InitGlobalIdAndOwner();
  if (const Identity identity = IdentifyOccurrence(this, properties, occurrence); identity != Identity::None)
    Name(IdentifiedName(identity, this, occurrence));
}

// Name, GlobalId and the source of the catalog data are not compared: a type from the ObjectType
// "A:B" equals one from catalog type "A", item "B".
bool IfcTypeObject::IsSameType(IfcTypeObject* other) {
  return other && other->RoseObject::Domain() == RoseObject::Domain() &&
         other->m_occurrenceClass == m_occurrenceClass && other->m_catalogType == m_catalogType &&
         other->m_catalogItem == m_catalogItem;
}

// These classes also require equal PredefinedType values.
bool IfcAirTerminalBoxType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcAirTerminalType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcDamperType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcLightFixtureType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcOutletType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcSanitaryTerminalType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcSpaceHeaterType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcSwitchingDeviceType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcUnitaryEquipmentType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }
bool IfcValveType::IsSameType(IfcTypeObject* other) { return IsSameTypedType(this, other); }

bool IfcFurnitureType::IsSameType(IfcTypeObject* other) {
  auto* same = rose_cast<IfcFurnitureType>(other);
  // Furniture types also require the same AssemblyPlace.
  return same && same->AssemblyPlace() == AssemblyPlace() && IfcTypeObject::IsSameType(other);
}

// Scans every object the cursor yields for this class in the current design and returns the first
// equal one; a candidate outside the design is not among them, and one inside is skipped by the
// identity check.
IfcTypeObject* IfcTypeObject::FindEqualType() {
  RoseCursor cursor(CurrentModelContext_getDesign(), RoseObject::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* other = rose_cast<IfcTypeObject>(object);
    if (other && other != this && IsSameType(other)) return other;
  }
  return nullptr;
}

void IfcTypeObject::LoadCatalogProperties() {
  // Both must be set: an ObjectType without a colon leaves the item empty, so no catalog is read
  // for it.
  if (m_catalogType.empty() || m_catalogItem.empty()) return;
  // Made once per type and filled again on each load.
  if (!m_catalogList) m_catalogList = DataGroupListModel_create(true);
  GetCatalogListModel(m_catalogList);
  SetDescriptionFromListModel(m_catalogList);
  SetFromListModelWithType(m_catalogList, nullptr);
}

void IfcTypeObject::GetCatalogListModel(ListModel* out) {
  // With the switch's bit set, no catalog rows are added and the list keeps what it had.
  if (TypeObjectSwitch() & TYPE_OBJECT_NO_CATALOG_ROWS) return;
  // A catalog read from the ObjectType (an element's family and part) is a guess: one the catalog
  // does not hold is no fault of the element.
  CatalogDefaultsCollector(CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()), !m_catalogOfObjectType)
      .Collect(out, m_catalogType.c_str(), m_catalogItem.empty() ? L"Default" : m_catalogItem.c_str());
}

void IfcTypeObject::SetDescriptionFromListModel(ListModel* properties) {
  const wchar_t* description = nullptr;
  // Only a non-empty description replaces the current one.
  if (DataGroupListModel_getPropertyByPath(properties, L"ObjectIdentity/@Description", &description, nullptr, nullptr,
                                           nullptr) == 0 &&
      description && *description)
    Description(wcs2ifc_Utf8(description));
}

void IfcTypeObject::AssignTo(IfcObject* occurrence) {
  if (!occurrence) return;
  // One relation per type, made on the first assignment and reused by later ones; if it cannot be
  // made, nothing is assigned and the next call tries again.
  if (!m_definesByType) {
    m_definesByType = IfcRelDefinesByType::Create(CurrentModelContext_getDesign());
    if (!m_definesByType) return;
    m_definesByType->RelatingType(this);
    m_definesByType->InitGlobalIdAndOwner();
  }
  m_occurrences.Add(m_definesByType->init_RelatedObjects().get(), occurrence);  // thousands of one type
}

void IfcTypeProduct::AssignTo(IfcObject* occurrence) {
  IfcTypeObject::AssignTo(occurrence);
  // After the relation, the representation maps of the occurrence's mapped items are added to the
  // type; a non-product or shapeless occurrence adds none.
  auto* product = rose_cast<IfcProduct>(occurrence);
  IfcProductRepresentation* shape = product ? product->GetShape() : nullptr;
  if (!shape) return;
  auto representations = shape->Representations();
  for (size_t r = 0; r < representations.size(); ++r) {
    IfcRepresentation* representation = representations[r];
    if (!representation) continue;
    auto items = representation->Items();
    for (size_t i = 0; i < items.size(); ++i) {
      // Each item cast once, to the mapped item it may be.
      auto* mapped = rose_cast<IfcMappedItem>(items.get()->GetObject(i));
      if (IfcRepresentationMap* source = mapped ? mapped->MappingSource() : nullptr)
        init_RepresentationMaps().add(source);
    }
  }
}

// A null name finds the first set with no Name; a non-null one needs an equal UTF-8 Name. A given
// set class must equal the set's class exactly.
IfcPropertySetDefinition* IfcTypeObject::FindPropertySet(const wchar_t* name, RoseDomain* setClass) {
  const std::string wanted = name ? wcs2ifc_Utf8(name) : std::string();
  auto sets = HasPropertySets();
  for (size_t i = 0; i < sets.size(); ++i) {
    IfcPropertySetDefinition* set = sets[i];
    if (!set || (setClass && set->RoseObject::Domain() != setClass)) continue;
    if (!name ? !set->isset_Name() : set->isset_Name() && wanted == set->Name()) return set;
  }
  return nullptr;
}

void IfcTypeObject::AddPropertySet(IfcPropertySetDefinition* set, ListModel*) {
  // A null set is passed over.
  if (set) init_HasPropertySets().add(set);
}

bool IfcTypeObject::HasEqualProperty(const wchar_t* setName, const wchar_t* propertyName, const CMapValue* value) {
  IfcPropertySetDefinition* set = FindPropertySet(setName, nullptr);
  if (!set) return false;
  CMapValue own;
  set->GetPropertyValue(wcs2ifc_Utf8(propertyName ? propertyName : L"").c_str(), own);
  // A property the set lacks, or a missing set, is never equal.
  if (own.IsUndefined()) return false;
  // With no value to compare, the property's presence is enough.
  if (!value || value->IsUndefined()) return true;
  if (own.Kind() == CMapValueKind::DOUBLE) {
    const bool isTrue = value->Kind() == CMapValueKind::STRING && std::wcscmp(value->ToString(), L"true") == 0;
    const double given = isTrue ? 1.0 : value->ToDouble();
    return std::abs(own.ToDouble() - given) < SAME_NUMBER;
  }
  // Values that are not numbers use the value's own difference test.
  return !own.Differs(*value);
}

}  // namespace ifc2x3
