/*
 * Records each whole product during the import walk and, once the models hold the elements made of
 * the parts, gathers those elements into a named group per whole and logs the outcome.
 * VNIfcImporter_noteWhole reads the current product from the Tarquen iterator into a
 * VNIfcImportWhole and appends it to settings->wholes. VNIfcImporter_groupWholes runs afterwards:
 * it maps each part GlobalId to the whole that lists it, then calls Group and LogWhole for every
 * whole. Group looks members up in a per-model index of GlobalId to element id, built on first use
 * and shared across wholes through the map that VNIfcImporter_groupWholes owns.
 */
#include "ImportWholes.h"

#include <map>

#include <hostdata/Identity.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/namedgroup.h>
#include <hsa/core/owned.h>
#include <hsa/framework/ids.h>
#include <hsa/port/crt.h>
#include <hsa/port/guid.h>
#include <orlund/ImportContext.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/VnHelper.h>

#include "ImportBuilders.h"

using importbuild::Names;

namespace {

// The top-level elements of the model by the GlobalId of the product they were made of.
std::map<std::wstring, uint64_t> ElementsByGlobalId(PlxModelRef* model) {
  std::map<std::wstring, uint64_t> out;
  // Every position from 0 up to the model's end is tried; empty positions and elements without an
  // id list or own GUID are skipped. The GUID is turned into text with pw::GuidToIfc22 so the keys
  // can be looked up by the part GlobalIds; emplace keeps the first element when two carry the
  // same one.
  const uint32_t end = hsaModelRef_getEof(model);
  for (uint32_t position = 0; position < end; ++position) {
    const KCElementDescr* element = hsaElmdscr_peek(position, model);
    if (!element) continue;
    hsa::Owned<hsaVNIdList_free> ids;
    if (hsaVNIdList_constructFromElmdscr(ids.Out(), element) != HSA_SUCCESS || !ids) continue;
    if (const std::optional<GUID> guid = hostdata::OwnGuid(ids)) out.emplace(pw::GuidToIfc22(*guid), element->el.id);
  }
  return out;
}

}  // namespace

// Returns false, noting nothing, when the run has no wholes list or the class compares equal to
// IfcSite ignoring case.
bool VNIfcImporter_noteWhole(VNIfcImportSettings* settings, void** iterator, vnwstringlist* storey,
                             vnwstringlist* building, const vnwstringlist* className) {
  // A site holds its buildings: it is no whole of parts to gather.
  if (!settings || !settings->wholes || _wcsicmp(vnhelper_FirstText(className).c_str(), L"IfcSite") == 0) return false;
  VNIfcImportWhole whole;
  VNTarquenModel_getPartGlobalIds(settings->model, iterator, &whole.partIds);
  VNTarquenModel_getOpeningEntities(settings->model, iterator, &whole.openings);
  whole.model = importbuild::StoreyModel(settings, iterator, storey, building);
  whole.className = vnhelper_FirstText(className);
  Corvane::WString name;
  VNTarquenModel_getNameAndType(settings->model, iterator, &name, nullptr);
  // A whole without a name gets its class name, so the group always has a non-empty name.
  whole.name = name.empty() ? whole.className : std::wstring(name.c_str());
  Names globalId;
  VNTarquenModel_getIteratorInfo(settings->model, iterator, &whole.entity, nullptr, globalId.Out());
  whole.globalId = vnhelper_FirstText(globalId);
  settings->wholes->wholes.push_back(std::move(whole));
  return true;
}

namespace {

// "#12, #14" of the openings that void a whole.
std::wstring OpeningList(const std::vector<int>& openings) {
  std::wstring list;
  // Openings {12, 14} give "#12, #14"; no openings give an empty string.
  for (const int entity : openings) list.append(list.empty() ? L"#" : L", #").append(std::to_wstring(entity));
  return list;
}

void LogWhole(int message, const VNIfcImportWhole& whole, const std::wstring& more) {
  // Details are the GlobalId line, then the extra text if any, then the left-out openings line.
  std::wstring details = VNIfcApp_formatMessage(kVNIfcMsgGlobalId, 100, whole.globalId);
  if (!more.empty()) details.append(L"\n").append(more);
  if (!whole.openings.empty())
    details.append(L"\n").append(
        VNIfcApp_formatMessage(kVNIfcMsgWholeOpeningsLeftOut, 1023, OpeningList(whole.openings)));
  VNIfcApp_logText(VNIfcPriority::Info, message, VNIfcApp_formatMessage(message, 100, whole.entity, whole.className),
                   details.c_str());
}

// Makes the group of the whole's elements; false when none of its parts was made there.
bool Group(const VNIfcImportWhole& whole, std::map<PlxModelRef*, std::map<std::wstring, uint64_t>>& made) {
  if (!whole.model) return false;
  // Only the first whole seen for a model pays for the full scan; later wholes in the same model
  // reuse the cached index.
  auto [at, fresh] = made.try_emplace(whole.model);
  if (fresh) at->second = ElementsByGlobalId(whole.model);
  std::vector<uint64_t> members;
  for (const std::wstring& part : whole.partIds)
    if (const auto found = at->second.find(part); found != at->second.end()) members.push_back(found->second);
  // No part found means no group is created and the whole is logged as having none.
  if (members.empty()) return false;
  uint64_t group = 0;
  bool grouped = hsaNamedGroup_create(whole.model, whole.name.c_str(), whole.className.c_str(), &group) == HSA_SUCCESS;
  for (const uint64_t member : members)
    grouped = grouped && hsaNamedGroup_addMember(whole.model, group, member, 0) == HSA_SUCCESS;
  if (!grouped) VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgWholeNotGrouped, 1023, whole.name);
  return true;
}

}  // namespace

void VNIfcImporter_groupWholes(const VNIfcImportWholes& wholes) {
  // The whole each whole is a part of.
  std::map<std::wstring, const VNIfcImportWhole*> partOf;
  for (const VNIfcImportWhole& whole : wholes.wholes)
    for (const std::wstring& part : whole.partIds) partOf.try_emplace(part, &whole);
  std::map<PlxModelRef*, std::map<std::wstring, uint64_t>> made;
  for (const VNIfcImportWhole& whole : wholes.wholes) {
    const auto outer = partOf.find(whole.globalId);
    const std::wstring more =
        outer == partOf.end()
            ? std::wstring()
            : VNIfcApp_formatMessage(kVNIfcMsgWholeInWhole, 1023, outer->second->entity, outer->second->className);
    // A true result from Group logs kVNIfcMsgWholeNotMade, a false one kVNIfcMsgWholeWithoutGroup.
    LogWhole(Group(whole, made) ? kVNIfcMsgWholeNotMade : kVNIfcMsgWholeWithoutGroup, whole, more);
  }
}
