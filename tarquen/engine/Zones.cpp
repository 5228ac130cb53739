/*
 * Gathers the zones that spaces name. The constructor indexes each IfcZone already in the model's
 * design by name, together with the first group assignment relating it. AddSpace then splits a
 * space's zone-name text, finds or makes the zone of each name, and adds the space to that zone's
 * assignment, making one when the zone has none. The name map is the only state; the zones and
 * assignments are made in the design and are not freed here.
 */
#include "engine/Zones.h"

#include <algorithm>

#include <hsa/core/list.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CatalogDefaults.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcRelAssignsToGroup.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcZone.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Only this many leading characters of a space's zone-name text are split; the rest is ignored.
constexpr size_t kZoneNamesChars = 1023;

}  // namespace

std::vector<std::wstring> SplitNameList(std::wstring_view text) {
  std::vector<std::wstring> names;
  // The bound is <= so the piece after the last separator is taken too. For example, "A; ,B" gives
  // "A", then an empty piece that is dropped, then "B"; an empty text gives nothing.
  for (size_t begin = 0; begin <= text.size();) {
    const size_t end = std::min(text.find_first_of(L",;", begin), text.size());
    std::wstring name = pw::Trim(text.substr(begin, end - begin));
    if (!name.empty()) names.push_back(std::move(name));
    begin = end + 1;
  }
  return names;
}

ZoneCollector::ZoneCollector(VNTarquenModel* model) : m_model(model) {
  if (!m_model || !m_model->design) return;
  RoseCursor zones(m_model->design, ifc2x3::IfcZone::Domain());
  while (auto* zone = rose_cast<ifc2x3::IfcZone>(zones.Next())) {
    const std::wstring name = wcs2ifc_Wide(zone->GetName());
    // A later zone whose name was already seen is reported and left out of the map, so the first
    // one keeps the name.
    if (m_zones.count(name)) {
      CMessageOut::Show(Priority::Error, MSG_ZONE_NAME_TAKEN, name);
      continue;
    }
    // A zone is grouped by one assignment at most: one it has already is the one its spaces join.
    ZoneEntry& entry = m_zones[name];
    entry.zone = zone;
    for (RoseObject* user : zone->UsedIn(ifc2x3::IfcRelAssignsToGroup::Domain(), "RelatingGroup"))
      if ((entry.assignment = rose_cast<ifc2x3::IfcRelAssignsToGroup>(user))) break;
  }
}

ZoneCollector::~ZoneCollector() = default;

ZoneCollector::ZoneEntry& ZoneCollector::MakeZone(const std::wstring& name, ifc2x3::IfcSpace* space) {
  ListModel* rows = DataGroupListModel_create(true);
  CatalogDefaultsCollector(m_model->uorScale).Collect(rows, L"IfcZone", name.c_str());
  // The message does not stop the zone from being made.
  if (hsaListModel_getRowCount(rows) == 0)
    CMessageOut::Show(Priority::Error, MSG_UNDEFINED_ZONE, name, wcs2ifc_Wide(space->Name()));
  auto* zone = ifc2x3::IfcZone::Create(m_model->design);
  zone->InitGlobalIdAndOwner();
  zone->Name(wcs2ifc_Utf8(name.c_str()));
  zone->SetFromListModel(rows);
  hsaListModel_destroy(rows, true);
  // MakeZone is reached only for a name not yet in the map, so this adds a new entry.
  ZoneEntry& entry = m_zones[name];
  entry.zone = zone;
  return entry;
}

void ZoneCollector::AddSpace(ifc2x3::IfcSpace* space) {
  if (!space || !m_model || !m_model->design) return;
  const std::wstring_view text = std::wstring_view(space->m_zoneNames).substr(0, kZoneNamesChars);
  for (const std::wstring& name : SplitNameList(text)) {
    const auto found = m_zones.find(name);
    ZoneEntry& entry = found != m_zones.end() ? found->second : MakeZone(name, space);
    // The assignment is made for the first space that joins a zone without one, so all spaces of a
    // zone share one assignment.
    if (!entry.assignment) {
      entry.assignment = ifc2x3::IfcRelAssignsToGroup::Create(m_model->design);
      entry.assignment->InitGlobalIdAndOwner();
      entry.assignment->RelatingGroup(entry.zone);
    }
    (entry.assignment->isset_RelatedObjects() ? entry.assignment->RelatedObjects()
                                              : entry.assignment->init_RelatedObjects())
        .add(space);
  }
}
