#include <velmora/export/ClassMapping.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <hsa/datagroups/instance.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/port/textmap.h>
#include <hostdata/ElementTypes.h>
#include <hostdata/WallClass.h>
#include <ifc4/IfcBeam.h>
#include <ifc4/IfcBeamStandardCase.h>
#include <ifc4/IfcBuildingElementProxy.h>
#include <ifc4/IfcColumn.h>
#include <ifc4/IfcColumnStandardCase.h>
#include <ifc4/IfcMember.h>
#include <ifc4/IfcMemberStandardCase.h>
#include <ifc4/IfcPlate.h>
#include <ifc4/IfcPlateStandardCase.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcSlabStandardCase.h>
#include <ifc4/IfcWall.h>
#include <ifc4/IfcWallStandardCase.h>
#include <ifc4/IfcRoot.h>
#include <ifc4/IfcTypeObject.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/Representations.h>
#include <zephrin/Mapping.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

namespace {

using Corvane::Building::CatalogCollection::CCatalogCollection;
using Corvane::Building::CatalogInstance::CCatalogInstanceT;
using Corvane::IFC::CMapping;
using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

constexpr wchar_t kVoid[] = L"Ifc_VOID";
constexpr wchar_t kProxy[] = L"IfcBuildingElementProxy";
constexpr wchar_t kSpace[] = L"IfcSpace";
constexpr size_t kPartBuffer = 512;
constexpr size_t kPartFamilyBuffer = 256;

bool IsEmpty(const wchar_t* text) { return !text || !*text; }

bool IsRefusedHandler(uint32_t handlerId) {
  const uint32_t major = handlerId >> 16;
  return major == 109 || major == 22272;
}

bool IsClassAllowed(const RoseDomain* cls) {
  const CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  return cls && (!options || options->IsClassAllowed(cls));
}

// The value of a schema item of a catalog instance; null when the instance has
// no such item.
const WString* SchemaValue(const CCatalogInstanceT& instance, const wchar_t* path) {
  const auto* item = instance.FindCatalogSchemaItem(path);
  return item ? &item->value : nullptr;
}

// The candidate class text of one catalog instance: its IFC4 override, else
// the mapping tables; an IFC2x3 override alone is reported and never used. It
// points into the instance or the tables (null or empty: none), which hold it
// while the class is decided.
const wchar_t* InstanceClassText(const CCatalogInstanceT& instance) {
  if (const WString* override4 = SchemaValue(instance, L"IFC_Override/@Ifc4Override")) {
    if (!override4->empty()) return override4->c_str();
  }
  const WString* override2 = SchemaValue(instance, L"IFC_Override/@IfcOverride");
  if (override2 && !override2->empty()) {
    CString details;
    CMessageOut::Format(details, 147);
    CMessageOut::Show(OutputMessagePriority::Warning, details, 142);
  }
  return CMapping::GetIfcClassAndType(CMapping::SchemeIfc4, instance.GetCatalogType().c_str(),
                                      instance.GetCatalogItem().c_str(), nullptr, nullptr);
}

// A class text as parsed, with the classes its parts name once they were found. A lookup that
// fails shows its message and is made again when the text comes again; the schema's classes do
// not change in a process.
struct ClassText {
  std::wstring cls, type, predefined;
  RoseDomain* ifcClass = nullptr;
  RoseDomain* typeClass = nullptr;  // of the type part, else of the class (resolved)
  bool typeResolved = false;
};

ClassText& Parsed(const wchar_t* text) {
  // Looked up without a copy of the text: every element's class decision asks it. The two texts
  // asked last are compared before any hashing (the elements of a design take turns between a
  // few classes); the map's nodes, keys and values, stay where they are.
  static pw::WTextMap<ClassText> texts;
  static std::pair<const std::wstring*, ClassText*> recent[2] = {};
  const std::wstring_view key(text);
  for (int i = 0; i < 2; ++i) {
    if (!recent[i].first || *recent[i].first != key) continue;
    if (i == 1) std::swap(recent[0], recent[1]);
    return *recent[0].second;
  }
  auto at = texts.find(key);
  recent[1] = recent[0];
  if (at == texts.end()) {
    at = texts.try_emplace(std::wstring(key)).first;
    // ParseClassAndType terminates each part: nothing to clear beforehand.
    wchar_t cls[kPartBuffer], type[kPartBuffer], predefined[kPartBuffer];
    CMapping::ParseClassAndType(text, cls, type, predefined);
    at->second.cls = cls;
    at->second.type = type;
    at->second.predefined = predefined;
  }
  recent[0] = {&at->first, &at->second};
  return at->second;
}

// Plain graphics (a curve, a text) are never a proxy; other elements are unless proxies are switched
// off.
bool AllowsProxy(const KCElementDescr* descr) {
  if (descr && hostdata::IsMappedOnlyType(hsaElement_getType(&descr->el))) return false;
  return CExportOptions::NoProxies() == 0;
}

}  // namespace

bool CClassMapping::ResolveClass() {
  if (!m_catalogType) return false;
  const wchar_t* mapped =
      CMapping::GetIfcClassAndType(CMapping::SchemeIfc4, m_catalogType, m_catalogItem, nullptr, nullptr);
  return SetClassAndType(IsEmpty(mapped) ? kProxy : mapped);
}

bool CClassMapping::GetPartNames(WString&, WString&) { return false; }

bool CClassMapping::SetClassAndType(const wchar_t* classText) {
  ClassText& text = Parsed(classText ? classText : L"");
  m_predefinedType = text.predefined;
  if (!text.cls.empty()) {
    if (text.cls == kVoid) {
      m_ifcClass = nullptr;
      return false;
    }
    if (!text.ifcClass) text.ifcClass = IfcExp_FindEntity(text.cls.c_str(), ifc4::IfcRoot::Domain(), true);
    m_ifcClass = text.ifcClass;
  }
  if (!m_ifcClass || !IsClassAllowed(m_ifcClass)) {
    m_ifcClass = nullptr;
    return false;
  }
  if (text.type == kVoid) {
    m_typeClass = nullptr;
  } else if (!text.type.empty()) {
    if (!text.typeClass) text.typeClass = IfcExp_FindEntity(text.type.c_str(), ifc4::IfcTypeObject::Domain(), true);
    m_typeClass = text.typeClass;
  } else if (text.cls.empty()) {
    // The class decided before.
    m_typeClass = ResolveTypeClass(m_ifcClass);
  } else {
    if (!text.typeResolved) text.typeClass = ResolveTypeClass(m_ifcClass);
    text.typeResolved = true;
    m_typeClass = text.typeClass;
  }
  return true;
}

RoseDomain* CClassMapping::ResolveTypeClass(RoseDomain* ifcClass) {
  if (!ifcClass) return nullptr;
  std::string name = ifcClass->Name();
  static constexpr std::string_view kStandardCase = "StandardCase";
  if (name.size() > 15 && name.ends_with(kStandardCase)) name.resize(name.size() - kStandardCase.size());
  name += "Type";
  return RoseDomain::Find(name);
}

bool CClassMapping::CheckMappedClass(RoseDomain* expected) const {
  if (!expected || (m_ifcClass && m_ifcClass->IsSubtypeOf(expected))) return true;
  CMessageOut::Show(OutputMessagePriority::Warning, 215, expected->Name(), m_ifcClass ? m_ifcClass->Name() : "NULL");
  return false;
}

bool CClassMapping::IsKindOf(const RoseDomain* domain) const {
  return m_ifcClass && domain && m_ifcClass->IsSubtypeOf(domain);
}

bool CClassMappingElem::ResolveClass() {
  m_ifcClass = nullptr;
  m_typeClass = nullptr;
  if (!m_element || !IsMappable()) return false;
  // The class text found, pointing into the catalog data, the tables, a name
  // below or a literal: each outlives the decision.
  const wchar_t* candidate = nullptr;
  const auto none = [&candidate] { return IsEmpty(candidate); };
  bool hadNames = false;

  // Catalog instances in the order of their type names; the first that gives
  // a class decides, the names of the last one visited stay.
  const auto visit = [&](const CCatalogInstanceT& instance) {
    m_catalogType = instance.GetCatalogType().c_str();
    m_catalogItem = instance.GetCatalogItem().c_str();
    hadNames = true;
    candidate = InstanceClassText(instance);
    return !none();
  };
  const std::vector<CCatalogInstanceT>& all = m_element->GetCatalogCollection().GetInstances();
  // Most elements have one instance: nothing to sort, and no list made for the sort.
  if (all.size() == 1) {
    visit(all.front());
  } else if (all.size() > 1) {
    std::vector<const CCatalogInstanceT*> instances;
    instances.reserve(all.size());
    for (const CCatalogInstanceT& instance : all) instances.push_back(&instance);
    std::stable_sort(instances.begin(), instances.end(), [](const CCatalogInstanceT* a, const CCatalogInstanceT* b) {
      return a->GetCatalogType() < b->GetCatalogType();
    });
    for (const CCatalogInstanceT* instance : instances)
      if (visit(*instance)) break;
  }

  const KCElementDescr* descr = m_element->GetElementDescrCP();
  if (none() && hsaVNSpaceElmdscr_isSpace(0, descr)) candidate = kSpace;

  WString part, family;
  wchar_t buffer[kPartFamilyBuffer];
  if (none() && GetPartNames(part, family)) {
    hadNames = true;
    if (CMapping::GetIfcClassByPartFam(CMapping::SchemeIfc4, family.c_str(), part.c_str(), buffer)) candidate = buffer;
  }
  if (none() && IfcExp_FindEntity(m_catalogType, ifc4::IfcRoot::Domain(), false)) candidate = m_catalogType;
  if (none() && IfcExp_FindEntity(part.c_str(), ifc4::IfcRoot::Domain(), false)) candidate = part.c_str();

  if (none()) {
    if (hadNames) {
      CString details;
      CMessageOut::Format(details, 192, m_catalogType ? m_catalogType : L"", m_catalogItem ? m_catalogItem : L"",
                          part.c_str(), family.c_str());
      CMessageOut::Show(OutputMessagePriority::Warning, details, 186,
                        static_cast<long long>(m_element->GetElementId()));
    }
    if (AllowsProxy(descr)) candidate = kProxy;
  }
  if (none()) return false;
  return SetClassAndType(candidate);
}

namespace {

// The general class of a standard case, which the schema asks for the material usage of its layers
// or profile; null for any other class.
RoseDomain* GeneralCaseOf(const RoseDomain* cls) {
  static const std::pair<RoseDomain*, RoseDomain*> kCases[] = {
      {ifc4::IfcSlabStandardCase::Domain(), ifc4::IfcSlab::Domain()},
      {ifc4::IfcBeamStandardCase::Domain(), ifc4::IfcBeam::Domain()},
      {ifc4::IfcColumnStandardCase::Domain(), ifc4::IfcColumn::Domain()},
      {ifc4::IfcMemberStandardCase::Domain(), ifc4::IfcMember::Domain()},
      {ifc4::IfcPlateStandardCase::Domain(), ifc4::IfcPlate::Domain()}};
  for (const auto& [standard, general] : kCases)
    if (cls == standard) return general;
  return nullptr;
}

}  // namespace

// A proxy without body is dropped. A standard case without a body of its own can have no material
// usage, which the schema asks of it: it is written as its general class (a wall by the rule of
// CheckWallClass).
void CClassMappingElem::CheckRepresentations(const CRepresentations& representations, bool bodyInParts) {
  if (!m_ifcClass || representations.HasBody()) return;
  if (RoseDomain* general = GeneralCaseOf(m_ifcClass)) {
    m_ifcClass = general;
    return;
  }
  if (bodyInParts || !IsKindOf(ifc4::IfcBuildingElementProxy::Domain())) return;
  m_ifcClass = nullptr;
  m_typeClass = nullptr;
}

void CClassMappingElem::CheckWallClass(CExpKemEntity* exporter, bool ownBody) {
  if (m_ifcClass != ifc4::IfcWallStandardCase::Domain()) return;
  const hostdata::WallForms forms =
      exporter && exporter->GivesLayers() ? hostdata::WallForms::kLayersAcrossAxis : hostdata::WallForms::kOther;
  if (!hostdata::IsStandardWallClass(hostdata::WallClassOf(L"IfcWallStandardCase", forms, ownBody)))
    m_ifcClass = ifc4::IfcWall::Domain();
}

void CClassMappingElem::LabelFree::operator()(vnlabel* label) const { hsaVNLabel_free(&label); }

const vnlabel* CClassMappingElem::Label() {
  if (m_labelRead) return m_label.get();
  m_labelRead = true;
  vnlabel* label = nullptr;
  if (!m_element || hsaVNLabel_getFromElement(&label, m_element->GetElementDescrCP()) != HSA_SUCCESS) {
    hsaVNLabel_free(&label);
    return nullptr;
  }
  m_label.reset(label);
  return label;
}

void CClassMappingElem::AdoptLabel(vnlabel* label) {
  m_label.reset(label);
  m_labelRead = true;
}

bool CClassMappingElem::GetPartNames(WString& part, WString& family) {
  // Read in place: the names the label's name lists would give first, without making the lists.
  if (const vnlabel* label = Label()) {
    family = hsaVNLabel_getName(label, true);
    part = hsaVNLabel_getName(label, false);
  }
  return !part.empty();
}

bool CClassMappingElem::IsMappable() {
  const KCElementDescr* descr = m_element->GetElementDescrCP();
  if (!descr || hostdata::IsRefusedType(hsaElement_getType(&descr->el))) return false;
  if (IsRefusedHandler(Corvane::PlxPlatform::ElementHandlerManager::GetHandlerId(*m_element))) return false;
  if (!vnhelper_config_IgnoreConstructionElems()) return true;
  const Corvane::PlxPlatform::DisplayHandler* display = m_element->GetHandler().GetDisplayHandler();
  if (!display) return false;
  Corvane::PlxPlatform::ElemDisplayParams params(0);
  display->GetElemDisplayParams(*m_element, params);
  if (params.GetElementClass() == 0) return true;
  return Label() != nullptr;
}

bool CClassMappingElem::SurelyUnmapped(const KCElementDescr* descr, const vnlabel* label) {
  // Without label there are no part names; without catalog instances no catalog names: the
  // decision then finds no class and has no names to report.
  return descr && !label && !AllowsProxy(descr) && !hsaVNSpaceElmdscr_isSpace(0, descr) &&
         CCatalogCollection::TypesOf(descr).GetInstances().empty();
}
