/*
 * Keeps one IfcSystem per system name and data-group path, each wrapped in an IfcRelAssignsToGroup
 * that gathers the objects whose data-group rows name it. AddElementByDataGroups fills the table
 * one element at a time. SavePass then links each system to the spatial structures that hold its
 * products. Dump and Read write the table to the crash-recovery state file by the relations'
 * GlobalIds and rebuild it, taking each key back from the system's Description.
 */
#include "engine/SystemGroups.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include <hostdata/Systems.h>
#include <hsa/core/cfg.h>
#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcRelAssignsToGroup.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelServicesBuildings.h"
#include "ifc2x3/IfcSpatialStructureElement.h"
#include "ifc2x3/IfcSystem.h"

using Corvane::CvConsole;

namespace {

// Read parses the header by the prefix of this text, so the two must change together; Dump follows
// it with one GlobalId per line.
constexpr const wchar_t* STATE_COUNT = L"*   %d systems by data groups (GlobalID) *\n";
// Line buffer for Read; the %254ls conversion leaves room for the terminator.
constexpr int LINE_CHARS = 255;

// Read once per process: unset is on.
bool SystemsFromDataGroups() {
  // The lambda runs on the first call only; the switch is off only when the lookup returns 0 and
  // _wtoi reads the value as 0.
  static const bool on = [] {
    std::wstring value;
    return hsaSystem_getCfgVar(value, L"IFC_EXP_UseSystemsDG") != 0 || _wtoi(value.c_str()) != 0;
  }();
  return on;
}

// The spatial structure elements whose containments hold the product, each once, in data-set order.
void AddContainers(ifc2x3::IfcProduct* product, std::vector<ifc2x3::IfcSpatialStructureElement*>& containers) {
  for (RoseObject* user : product->UsedIn(ifc2x3::IfcRelContainedInSpatialStructure::Domain(), "RelatedElements")) {
    auto* containment = rose_cast<ifc2x3::IfcRelContainedInSpatialStructure>(user);
    ifc2x3::IfcSpatialStructureElement* structure =
        containment && !containment->IsTrashed() ? containment->RelatingStructure() : nullptr;
    // A linear search keeps repeats out while preserving first-seen order.
    if (structure && std::find(containers.begin(), containers.end(), structure) == containers.end())
      containers.push_back(structure);
  }
}

}  // namespace

ifc2x3::IfcRelAssignsToGroup* SystemGroups::MakeSystem(const std::wstring& name, const std::wstring& key) {
  RoseDesign* design = CurrentModelContext_getDesign();
  auto* system = ifc2x3::IfcSystem::Create(design);
  system->InitGlobalIdAndOwner();
  system->Name(wcs2ifc_Utf8(name));
  // The Description carries the table key, which is how Read rebuilds the map from a restored data
  // set.
  system->Description(wcs2ifc_Utf8(key));
  auto* relation = ifc2x3::IfcRelAssignsToGroup::Create(design);
  relation->InitGlobalIdAndOwner();
  relation->RelatingGroup(system);
  return relation;
}

void SystemGroups::AddElementByDataGroups(RoseObject* entity, ListModel* rows) {
  auto* object = rose_cast<ifc2x3::IfcObjectDefinition>(entity);
  VNTarquenModel* model = CurrentModelContext_get()->model;
  if (!object || !rows || !model || !model->viewDefinition || !SystemsFromDataGroups()) return;
  if (hsaListModel_getRowCount(rows) == 0) return;  // no path has a value
  for (const std::wstring& path : model->viewDefinition->SystemPaths()) {
    wchar_t group[DG_PATH_CHARS], property[DG_PATH_CHARS];
    DataGroupListModel_splitPath(path.c_str(), group, property);
    const wchar_t* value = DataGroupListModel_findPropertyValue(rows, group, property, nullptr);
    if (!value || !*value) continue;
    const std::wstring name = hostdata::SystemName(value);
    // For a value whose SystemName is Supply, found under group Mech and property Sys, the key is
    // Supply,Mech.Sys; the same name under another path makes a separate system.
    const std::wstring key = std::wstring(name).append(L",").append(group).append(L".").append(property);
    auto found = m_systems.find(key);
    // A system is created only when a value first names it, so none exists without a member.
    if (found == m_systems.end()) found = m_systems.emplace(key, MakeSystem(name, key)).first;
    found->second->init_RelatedObjects().add(object);
  }
}

void SystemGroups::SavePass() {
  // Each call creates new IfcRelServicesBuildings for every system whose members are contained;
  // members that are not live IfcProduct instances are passed over.
  for (const auto& [key, relation] : m_systems) {
    // A relation whose members all left the data set went with them.
    if (!relation || relation->IsTrashed()) continue;
    auto* system = rose_cast<ifc2x3::IfcSystem>(relation->RelatingGroup());
    if (!system) continue;
    std::vector<ifc2x3::IfcSpatialStructureElement*> served;
    const auto members = relation->RelatedObjects();
    for (size_t i = 0; i < members.size(); ++i)
      if (auto* product = rose_cast<ifc2x3::IfcProduct>(members[i]); product && !product->IsTrashed())
        AddContainers(product, served);
    // A system whose products sit in no spatial structure gets no services relation.
    if (served.empty()) continue;
    auto* services = ifc2x3::IfcRelServicesBuildings::Create(relation->Design());
    services->InitGlobalIdAndOwner();
    services->RelatingSystem(system);
    auto buildings = services->init_RelatedBuildings();
    for (ifc2x3::IfcSpatialStructureElement* structure : served) buildings.add(structure);
  }
}

void SystemGroups::Dump(FILE* stream) {
  if (!stream) return;
  CvConsole::FWPrintf(stream, STATE_COUNT, static_cast<int>(m_systems.size()));
  for (const auto& [key, relation] : m_systems)
    CvConsole::FWPrintf(stream, L"       %ls\n", wcs2ifc_Decode(relation->GlobalId(), CP_UTF8).c_str());
}

bool SystemGroups::Read(FILE* stream) {
  // Cleared first, so after a failure the table holds only the entries resolved so far.
  m_systems.clear();
  if (!stream) return false;
  RoseDesign* design = CurrentModelContext_getDesign();
  wchar_t line[LINE_CHARS];
  int count = 0;
  if (!pw::Fgetws(line, LINE_CHARS, stream) || std::swscanf(line, L"*   %d systems by data groups", &count) != 1)
    return false;
  bool complete = true;
  for (int i = 0; i < count; ++i) {
    wchar_t globalId[LINE_CHARS] = {};
    // Leading blanks are skipped and at most 254 characters are taken; a short file or an unknown
    // GlobalId leaves the relation null.
    auto* relation = pw::Fgetws(line, LINE_CHARS, stream) && std::swscanf(line, L" %254ls", globalId) == 1
                         ? rose_cast<ifc2x3::IfcRelAssignsToGroup>(ifc2x3::IfcRoot::FindByGlobalId(
                               design, ifc2x3::IfcRelAssignsToGroup::Domain(), wcs2ifc_Utf8(globalId).c_str()))
                         : nullptr;
    auto* system = relation ? rose_cast<ifc2x3::IfcSystem>(relation->RelatingGroup()) : nullptr;
    // The key is the system's Description.
    if (!system || !system->isset_Description()) {
      complete = false;
      continue;
    }
    // try_emplace keeps the first relation when two systems carry the same Description.
    m_systems.try_emplace(std::wstring(wcs2ifc_Decode(system->Description(), CP_UTF8).c_str()), relation);
  }
  // False when the header is unreadable or any counted entry could not be resolved; the resolved
  // entries stay in the table.
  return complete;
}
