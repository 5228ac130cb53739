/*
 * Builds the IFC property sets, element quantities and predefined attribute values of one exported
 * object. Export stores the object and the type's exporter, then runs the mapped property sets,
 * which feed values through AddProperty and AddPropertyByDef. Each set and property pair is
 * recorded on its first offer. That offer is written only if its values are not all empty and the
 * type does not already give the same values. It then goes to a property set, a quantity set or an
 * attribute of another class. Sets are found or created per class and unmarked name through
 * m_records, and each is related to the object once, when it is created.
 */
#include <velmora/export/ExportProps.h>

#include <algorithm>

#include <hostdata/Systems.h>
#include <hsa/port/crt.h>
#include <hsa/port/textutil.h>
#include <ifc4/IfcElementQuantity.h>
#include <ifc4/IfcObjectDefinition.h>
#include <ifc4/IfcPhysicalSimpleQuantity.h>
#include <ifc4/IfcProperty.h>
#include <ifc4/IfcPropertySet.h>
#include <ifc4/IfcPropertySetDefinitionSelect.h>
#include <ifc4/IfcRelDefinesByProperties.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcTypeObject.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/export/PropertyValues.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/EntityAttrAccess.h>
#include <zephrin/PropDef.h>
#include <zephrin/VnHelper.h>

#include "ScriptMessage.h"

namespace {

using Corvane::IFC::CMapping;
using Corvane::IFC::CPropDef;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// Largest number of characters of text that GetValueList splits; longer text is cut.
constexpr int kValueListLength = 2047;

// Null when no export is running, in which case no option filters apply.
const CExportOptions* Options() {
  CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Options() : nullptr;
}

// The set's name without its marker of occurrence ("*") or type ("^") sets.
const wchar_t* WithoutMarker(const wchar_t* name) {
  if (!name) return L"";
  return *name == L'*' || *name == L'^' ? name + 1 : name;
}

}  // namespace

CExportProps::CExportProps() = default;
CExportProps::~CExportProps() = default;

// Both members must be set before the mapped sets run, since every add path reads them.
void CExportProps::Export(RoseObject* object, const CExportProps* typeProperties) {
  m_object = object;
  m_typeProperties = typeProperties;
  RunMappedPropertySets();
}

// The value type word, when given, becomes the IFC type in the property definition.
void CExportProps::AddProperty(const wchar_t* setName, const wchar_t* propertyName, RoseDomain* target,
                               const CMapValueList& values, const wchar_t* valueTypeWord) {
  CPropDef definition;
  definition.Construct(CMapping::SchemeIfc4, setName, propertyName,
                       valueTypeWord ? ValueTypeWord_ToIfcType(valueTypeWord) : nullptr, true);
  AddPropertyByDef(definition, target, values);
}

void CExportProps::AddPropertyByDef(const CPropDef& definition, RoseDomain* target, const CMapValueList& values) {
  const CPropertyRecords::Pair pair(definition.PsetName(), definition.PropName());
  const bool given = m_records.Find(pair) != nullptr;
  // Skipped when the pair was offered before, when the type exporter has equal values for it, or
  // when all values are empty. A null target or IfcPropertySet means a property,
  // IfcElementQuantity means a quantity, and any other class means an attribute of an instance of
  // that class.
  if (!given && !IsGivenByType(pair, values) && !CMapValueList_AllEmpty(values)) {
    if (!target || target == ifc4::IfcPropertySet::Domain())
      AddToPropertySet(definition, values);
    else if (target == ifc4::IfcElementQuantity::Domain())
      AddToElementQuantity(definition, values);
    else
      SetPredefinedAttribute(definition, target, values);
  }
  // The first offer decides the pair, whatever became of it.
  if (!given) m_records.Add(pair, values);
}

// Lets an occurrence leave out values its type already exports with the same content.
bool CExportProps::IsGivenByType(const CPropertyRecords::Pair& pair, const CMapValueList& values) const {
  if (!m_typeProperties) return false;
  const CMapValueList* found = m_typeProperties->m_records.Find(pair);
  return found && CMapValueList_Equal(*found, values);
}

// A set name starting with '*' is only for occurrences, and one starting with '^' is only for type
// objects. With the OnlyDefinedProperties switch on, property sets take only properties defined by
// a PSD.
bool CExportProps::IsPropertyAllowed(const CPropDef& definition, RoseDomain* target) const {
  const CExportOptions* options = Options();
  if (options) {
    if (!options->IsClassAllowed(target)) return false;
    if (!options->IsPropertySetAllowed(definition.PsetName(), m_object)) return false;
  }
  const wchar_t* setName = definition.PsetName();
  const bool typeObject = rose_isa(m_object, ifc4::IfcTypeObject::Domain());
  if (setName && *setName == L'*' && typeObject) return false;
  if (setName && *setName == L'^' && !typeObject) return false;
  if (target && target->IsSubtypeOf(ifc4::IfcPropertySet::Domain()) && CExportOptions::OnlyDefinedProperties() &&
      !definition.DefinedByPSD())
    return false;
  return true;
}

// The property is made before its set, so a property that cannot be created leaves no empty set
// behind.
void CExportProps::AddToPropertySet(const CPropDef& definition, const CMapValueList& values) {
  RoseDomain* cls = ifc4::IfcPropertySet::Domain();
  if (!m_object || !IsPropertyAllowed(definition, cls)) return;
  ifc4::IfcProperty* property = IfcExp_CreateProperty(definition, values);
  if (!property) return;
  if (auto* set = rose_cast<ifc4::IfcPropertySet>(FindOrCreatePropertySet(definition.PsetName(), cls)))
    set->init_HasProperties().push_back(property);
}

void CExportProps::AddToElementQuantity(const CPropDef& definition, const CMapValueList& values) {
  RoseDomain* cls = ifc4::IfcElementQuantity::Domain();
  if (!m_object || !IsPropertyAllowed(definition, cls)) return;
  ifc4::IfcPhysicalSimpleQuantity* quantity = IfcExp_CreateQuantity(definition, values);
  if (!quantity) return;
  if (auto* set = rose_cast<ifc4::IfcElementQuantity>(FindOrCreatePropertySet(definition.PsetName(), cls)))
    set->init_Quantities().push_back(quantity);
}

void CExportProps::SetPredefinedAttribute(const CPropDef& definition, RoseDomain* target, const CMapValueList& values) {
  if (!m_object || !IsPropertyAllowed(definition, target)) return;
  if (RoseObject* set = FindOrCreatePropertySet(definition.PsetName(), target))
    CEntityAttrAccess(set).SetValues(definition.PropName(), -1, values);
}

// Reuses the first element quantity set whose name starts with 'Qto_' and ends with
// 'BaseQuantities' in any case, such as 'Qto_WallBaseQuantities'. Otherwise it creates
// 'Qto_SlabBaseQuantities' for slabs and 'BaseQuantities' for everything else.
void CExportProps::AddBaseQuantity(ifc4::IfcPhysicalQuantity* quantity) {
  if (!m_object || !quantity) return;
  RoseDomain* cls = ifc4::IfcElementQuantity::Domain();
  RoseObject* set = m_records.FirstSet(cls, [](std::wstring_view name) {
    return pw::StartsWithNoCase(name, L"Qto_") && pw::EndsWithNoCase(name, L"BaseQuantities");
  });
  if (!set)
    set = FindOrCreatePropertySet(
        rose_isa(m_object, ifc4::IfcSlab::Domain()) ? L"Qto_SlabBaseQuantities" : L"BaseQuantities", cls);
  if (auto* quantities = rose_cast<ifc4::IfcElementQuantity>(set)) quantities->init_Quantities().push_back(quantity);
}

// The key is the class plus the name without its marker, so '*Pset_A' and 'Pset_A' fill the same
// set.
RoseObject* CExportProps::FindOrCreatePropertySet(const wchar_t* name, RoseDomain* cls) {
  if (!m_object || !cls) return nullptr;
  const wchar_t* plain = WithoutMarker(name);
  RoseObject* set = nullptr;
  if (m_records.FindSet(cls, plain, set)) return set;
  set = CreatePropertySet(plain, cls);
  m_records.AddSet(cls, plain, set);
  return set;
}

// A class that is no property set definition is reported, discarded and replaced by an
// IfcPropertySet in the current design. The set then gets its name in UTF-8, a GlobalId derived
// from that name and the object when a generator exists, and its relation to the object.
RoseObject* CExportProps::CreatePropertySet(const wchar_t* name, RoseDomain* cls) {
  RoseObject* set = IfcExp_CreateInstance(cls);
  if (set && !rose_isa(set, ifc4::IfcPropertySetDefinition::Domain())) {
    ScriptMessage_Show(Priority::Error, nullptr, 148, wcs2ifc_Decode(cls->Name(), CP_UTF8).c_str(),
                       L"IfcPropertySetDefintion");
    set->MoveToTrash();
    set = nullptr;
  }
  if (!set) set = ifc4::IfcPropertySet::Create(RoseDesign::Current());
  auto* definition = rose_cast<ifc4::IfcPropertySetDefinition>(set);
  if (!definition) return nullptr;
  const std::string utf8 = wcs2ifc_Encode(name, CP_UTF8);
  definition->Name(utf8);
  CExportContext* context = CExportContext::GetCurrent();
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr)
    ids->AssignFromName(definition, utf8.c_str(), rose_cast<ifc4::IfcRoot>(m_object));
  RelatePropertySet(definition, utf8);
  return definition;
}

// A type object lists the set in HasPropertySets. Any other object definition gets a new
// IfcRelDefinesByProperties named like the set, with its id drawn from the same name and object.
void CExportProps::RelatePropertySet(RoseObject* set, const std::string& name) {
  auto* definition = rose_cast<ifc4::IfcPropertySetDefinition>(set);
  if (auto* type = rose_cast<ifc4::IfcTypeObject>(m_object)) {
    type->init_HasPropertySets().push_back(definition);
    return;
  }
  auto* object = rose_cast<ifc4::IfcObjectDefinition>(m_object);
  if (!object || !definition) return;
  auto* relation = ifc4::IfcRelDefinesByProperties::Create(m_object->Design());
  if (!relation) return;
  CExportContext* context = CExportContext::GetCurrent();
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr)
    ids->AssignFromName(relation, name.c_str(), object);
  relation->Name(name);
  auto relating = ifc4::IfcPropertySetDefinitionSelect::Create(m_object->Design());
  relating._IfcPropertySetDefinition(definition);
  relation->RelatingPropertyDefinition(relating);
  relation->init_RelatedObjects().push_back(object);
}

const CMapValueList* CExportProps::FindGivenValues(const wchar_t* setName, const wchar_t* propertyName) const {
  return m_records.Find(CPropertyRecords::Pair(setName, propertyName));
}

// Appends the split values of the text at path to out without clearing it; a null exporter or
// unknown path adds nothing. The owner text labels any message about cutting.
void CExportProps::GetValueList(CExportProps* exporter, const wchar_t* path, std::vector<WString>& out) {
  CMapValue value;
  if (!exporter || !exporter->GetValue(path, value)) return;
  const std::wstring owner = std::wstring(L"property ").append(path);
  const std::wstring text =
      vnhelper_CutText(value.ToString(), static_cast<size_t>(kValueListLength), L"Value list", owner.c_str());
  for (std::wstring& value : hostdata::ValueList(text)) out.emplace_back(value.c_str());
}
