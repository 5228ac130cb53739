/*
 * Groups written objects into IFC groups or systems by the property values that the export
 * options' system rules name. Each system name paired with each rule path gets its own group. A
 * group gets its IfcRelAssignsToGroup when it is first made, and each later element is appended to
 * it. Port system types must be added for an element before its PerElement, which counts them into
 * distribution systems and then drops them. Finish relates each system to the spatial elements
 * containing its products, then sets a distribution system's PredefinedType to its most counted
 * port type.
 */
#include <velmora/export/SystemGroups.h>

#include <algorithm>
#include <vector>

#include <hostdata/Systems.h>
#include <hsa/port/text.h>
#include <ifc4/IfcDistributionSystem.h>
#include <ifc4/IfcProduct.h>
#include <ifc4/IfcRelAssignsToGroup.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcRelServicesBuildings.h>
#include <ifc4/IfcSpatialElement.h>
#include <ifc4/IfcSystem.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/ExportProps.h>
#include <velmora/export/ExportPropsDG.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/step/StepCodec.h>

namespace {

// The spatial elements that contain each product, each once, in design order.
using Containers = std::map<RoseObject*, std::vector<ifc4::IfcSpatialElement*>>;
// The map is filled once per Finish from every containment relation in the design.
Containers CollectContainers(RoseDesign* design) {
  Containers containers;
  RoseCursor cursor(design, ifc4::IfcRelContainedInSpatialStructure::Domain());
  while (RoseObject* o = cursor.Next()) {
    auto* relation = rose_cast<ifc4::IfcRelContainedInSpatialStructure>(o);
    ifc4::IfcSpatialElement* structure = relation ? relation->RelatingStructure() : nullptr;
    if (!structure) continue;
    const auto elements = relation->RelatedElements();
    // A product listed by several relations collects each of their structures.
    for (size_t i = 0; i < elements.size(); ++i) containers[elements[i]].push_back(structure);
  }
  return containers;
}

}  // namespace

void CSystemGroups::AddPortSystemType(RoseObject* element, int value) {
  // Negative types are ignored. The set counts each type once per element, however often it is
  // added.
  if (element && value >= 0) m_portSystemTypes[element].insert(value);
}

void CSystemGroups::PerElement(const WrittenObject& written) {
  auto* element = rose_cast<ifc4::IfcObjectDefinition>(written.object);
  if (!element) return;
  CExpKemEntity* exporter = written.writer ? written.writer->GetExporter() : nullptr;
  CExportProps* properties = exporter ? exporter->GetPropertyExporter() : nullptr;
  const CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  if (properties && options) {
    for (const SystemRule& rule : options->Systems()) {
      const WString path(static_cast<const wchar_t*>(rule.name));
      CMapValue value;
      // Rules whose property the element lacks, or whose value is empty, add nothing.
      if (!properties->GetValue(path.c_str(), value)) continue;
      const wchar_t* text = value.ToString();
      if (text && *text) AddElement(element, path, text, rule.cls);
    }
  }
  // Dropped after every element, whether or not a rule matched, so the types are never counted for
  // a later element.
  m_portSystemTypes.erase(element);
}

CSystemGroups::Record CSystemGroups::MakeRecord(const WString& name, const WString& key, RoseDomain* cls) {
  Record record;
  const CExportContext* context = CExportContext::GetCurrent();
  // With no class or design, no group is made. The empty record is still stored, so later elements
  // with the same key stop at the missing relation, and MakeRecord is not tried again.
  RoseObject* instance = cls && context && context->Design() ? IfcExp_CreateInstance(cls) : nullptr;
  record.group = rose_cast<ifc4::IfcGroup>(instance);
  if (!record.group) return record;
  ifc4::IfcGroup* group = record.group;
  group->Name(wcs2ifc_Utf8(name));
  group->Description(wcs2ifc_Utf8(key));
  // The group's GlobalId comes from its name.
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport()) ids->AssignFromName(group, group->Name(), nullptr);
  const WString className = pw::FromUtf8(cls->Name());
  // Catalog properties are looked up by the group's class name and system name, and exported only
  // when that catalog item exists.
  if (CExportPropsDGofCatItem::CatalogItemExists(className.c_str(), name.c_str())) {
    CExportPropsDGofCatItem catalogProperties(className.c_str(), name.c_str());
    catalogProperties.Export(group, nullptr);
  }
  auto* relation = ifc4::IfcRelAssignsToGroup::Create(context->Design());
  relation->Name(group->Name());
  relation->RelatingGroup(group);
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport())
    ids->AssignFromName(relation, "IfcRelAssignsToGroup", group);
  record.relation = relation;
  return record;
}

void CSystemGroups::AddElement(ifc4::IfcObjectDefinition* element, const WString& path, const WString& text,
                               RoseDomain* cls) {
  const WString name(hostdata::SystemName(text));
  WString key = name;
  // For example, name L"Supply" and path L"Pset/System" give the key L"Supply,Pset/System". The
  // same name under another rule path makes a separate group.
  key.append(L",").append(path);
  auto found = m_records.find(key);
  if (found == m_records.end()) found = m_records.emplace(key, MakeRecord(name, key, cls)).first;
  Record& record = found->second;
  if (!record.relation) return;
  auto related = record.relation->init_RelatedObjects();
  // An element reached through several rules with the same key is listed once.
  if (!related.contains(element)) related.push_back(element);
  // Port types are counted only for distribution systems.
  if (!rose_cast<ifc4::IfcDistributionSystem>(record.group)) return;
  if (const auto types = m_portSystemTypes.find(element); types != m_portSystemTypes.end())
    for (const int type : types->second) ++record.portCounts[type];
}

void CSystemGroups::Finish() {
  const CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  if (!design || m_records.empty()) return;
  const Containers containers = CollectContainers(design);
  for (auto& [key, record] : m_records) {
    // Records left empty by MakeRecord are skipped.
    if (!record.group || !record.relation) continue;
    if (auto* system = rose_cast<ifc4::IfcSystem>(record.group)) {
      std::vector<ifc4::IfcSpatialElement*> buildings;
      const auto related = record.relation->RelatedObjects();
      for (size_t i = 0; i < related.size(); ++i) {
        // Only products can be contained; other related objects add no buildings.
        const auto found = rose_cast<ifc4::IfcProduct>(related[i]) ? containers.find(related[i]) : containers.end();
        if (found == containers.end()) continue;
        for (ifc4::IfcSpatialElement* structure : found->second)
          if (std::find(buildings.begin(), buildings.end(), structure) == buildings.end())
            buildings.push_back(structure);
      }
      // No servicing relation is made when none of the system's products is contained.
      if (!buildings.empty()) {
        auto* serviced = ifc4::IfcRelServicesBuildings::Create(design);
        serviced->Name(system->Name());
        serviced->RelatingSystem(system);
        auto targets = serviced->init_RelatedBuildings();
        for (ifc4::IfcSpatialElement* building : buildings) targets.push_back(building);
        if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport())
          ids->AssignFromName(serviced, serviced->Name(), system);
      }
    }
    // A distribution system is also a system, so it can get both a servicing relation and a
    // predefined type.
    auto* distribution = rose_cast<ifc4::IfcDistributionSystem>(record.group);
    if (!distribution || record.portCounts.empty()) continue;
    // Ascending enumeration order: the first of equal counts stays.
    auto best = record.portCounts.begin();
    // The strict comparison keeps the earlier type. For example, counts {2:3, 5:3, 7:1} give type
    // 2.
    for (auto it = record.portCounts.begin(); it != record.portCounts.end(); ++it)
      if (it->second > best->second) best = it;
    distribution->PredefinedType(static_cast<ifc4::IfcDistributionSystemEnum>(best->first));
  }
}
