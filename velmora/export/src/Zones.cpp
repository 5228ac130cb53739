/*
 * Builds IfcZone groups of exported spaces from a list of zone names held in each space's
 * properties. Zones_AddElement reads the names at kZoneNamesPath and passes each one to
 * Zones_AssignSpace. Zones_AssignSpace looks the name up in the ZoneMap and calls Zones_CreateZone
 * on the first use of that name. Creation writes an IfcZone and its IfcRelAssignsToGroup into the
 * current export design and stores both in the map under the zone name, so later spaces of that
 * name join the same relation. No zone is made without a current export context that has a design.
 */
#include <velmora/export/Zones.h>

#include <vector>

#include <ifc4/IfcOwnerHistory.h>
#include <ifc4/IfcRelAssignsToGroup.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcZone.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportPropsDG.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr const wchar_t* kZoneNamesPath = L"Space_IfcZone/@IfcZoneNames";
constexpr const wchar_t* kZoneCatalogType = L"IfcZone";

}  // namespace

// Has no effect unless the written object is an IfcSpace and the writer and exporter chain yields
// a property exporter. A space that lists several names is assigned to each of those zones.
void Zones_AddElement(ZoneMap& zones, const WrittenObject& written) {
  auto* space = rose_cast<ifc4::IfcSpace>(written.object);
  CExpKemEntity* exporter = written.writer ? written.writer->GetExporter() : nullptr;
  CExportProps* properties = exporter ? exporter->GetPropertyExporter() : nullptr;
  if (!space || !properties) return;
  std::vector<WString> names;
  CExportProps::GetValueList(properties, kZoneNamesPath, names);
  for (const WString& name : names) Zones_AssignSpace(zones, space, name.c_str());
}

void Zones_AssignSpace(ZoneMap& zones, ifc4::IfcSpace* space, const wchar_t* zoneName) {
  // Null or empty names are ignored, so an empty entry in the list never creates a zone.
  if (!space || !zoneName || !*zoneName) return;
  ZoneRecord* record = nullptr;
  if (const auto found = zones.find(zoneName); found != zones.end()) {
    record = &found->second;
  } else {
    // The space name only reaches the undefined-zone message, so only the first space of a zone is
    // named there. An unset Name decodes as empty.
    const WString spaceName = wcs2ifc_Decode(space->isset_Name() ? space->Name() : "", CP_UTF8);
    record = Zones_CreateZone(zones, zoneName, spaceName.c_str());
  }
  // A null record means there was no design, and the space stays unassigned.
  if (!record || !record->relation) return;
  auto related = record->relation->init_RelatedObjects();
  // A space that names the same zone twice is still held only once in RelatedObjects.
  if (!related.contains(space)) related.push_back(space);
}

ZoneRecord* Zones_CreateZone(ZoneMap& zones, const wchar_t* zoneName, const wchar_t* spaceName) {
  CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  if (!design || !zoneName) return nullptr;
  auto* zone = ifc4::IfcZone::Create(design);
  zone->Name(wcs2ifc_Utf8(zoneName));
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport()) ids->AssignFromName(zone, zone->Name(), nullptr);
  // A zone without a catalog item is still created and grouped; only the error message marks it.
  if (CExportPropsDGofCatItem::CatalogItemExists(kZoneCatalogType, zoneName)) {
    CExportPropsDGofCatItem properties(kZoneCatalogType, zoneName);
    properties.Export(zone, nullptr);
  } else {
    CMessageOut::Show(OutputMessagePriority::Error, MSG_UNDEFINED_ZONE, zoneName, spaceName ? spaceName : L"");
  }
  auto* relation = ifc4::IfcRelAssignsToGroup::Create(design);
  relation->Name(zone->Name());
  if (zone->isset_OwnerHistory()) relation->OwnerHistory(zone->OwnerHistory());
  relation->RelatingGroup(zone);
  // The relation's GlobalId comes from the same name as the zone's, with the zone passed as well.
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport()) ids->AssignFromName(relation, relation->Name(), zone);
  ZoneRecord& record = zones[zoneName];
  record.zone = zone;
  record.relation = relation;
  return &record;
}
