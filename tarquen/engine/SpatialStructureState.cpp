// The spatial structure tables in the crash-recovery state file, and their
// reading back on the restored data set.
#include <cstdint>
#include <cwchar>
#include <string>

#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/ids.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/SpatialStructure.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/SpatialStructureData.h"
#include "engine/Units.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelAssignsToGroup.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcSpatialStructureElement.h"

using Corvane::CvConsole;
using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Only the header line is read with at most LINE_CHARS characters; every later line uses
// ENTRY_CHARS, which is also the size of Read's buffer.
constexpr int LINE_CHARS = 255;
constexpr int ENTRY_CHARS = 2048;
// Dump writes this with Fputws, not as a format, so the file holds the literal %d and Read
// compares the line against this exact text.
constexpr const wchar_t* HEADER = L"** Spatial Structure Data %d elements (ElementId : GlobalID) **\n";
constexpr const wchar_t* RECORD_COUNT = L"*   %d elements (ElementId : GlobalID) *\n";
constexpr const wchar_t* SYSTEM_COUNT = L"*   %d systems (idModel1 - idModel2 : GlobalID) *\n";
constexpr const wchar_t* UNKNOWN_ID = L"???";

void ReportFailure() { CMessageOut::Show(Priority::Error, MSG_RECOVERY_FAILED); }

std::wstring GlobalIdOf(const ifc2x3::IfcRoot* root) {
  const char* id = root ? root->GlobalId() : nullptr;
  return id && *id ? std::wstring(wcs2ifc_Decode(id, CP_UTF8).c_str()) : std::wstring(UNKNOWN_ID);
}

bool ReadLine(FILE* stream, wchar_t* line, int chars) { return pw::Fgetws(line, chars, stream) != nullptr; }

// Uses the current model context's design, or the current Rose design when there is no model or
// the model has no design.
RoseDesign* ModelDesign() {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  return model && model->design ? model->design : RoseDesign::Current();
}

// The first relationship of the class whose relating side is the entity.
template <class Relation, class Relating>
Relation* FirstRelating(RoseDesign* design, const RoseObject* entity, Relating relating) {
  RoseCursor cursor(design, Relation::Domain());
  while (RoseObject* object = cursor.Next())
    if (auto* relation = rose_cast<Relation>(object); relation && relating(relation) == entity) return relation;
  return nullptr;
}

}  // namespace

// Writes the header, the record count and one line per record in creation order, then the system
// count and one line per system with its parent's and its own attachment ids; Read parses the same
// layout.
void SpatialStructureData::Dump(FILE* stream) {
  if (!stream) return;
  pw::Fputws(HEADER, stream);
  CvConsole::FWPrintf(stream, RECORD_COUNT, static_cast<int>(m_recordList.size()));
  for (SpatialRecord& record : m_recordList) {
    wchar_t* ids = nullptr;
    // A record without a wrapper is written with an empty id text.
    if (record.element) hsaVNIdList_getString(record.element->GetID(), &ids);
    CvConsole::FWPrintf(stream, L"       %ls : %ls\n", ids ? ids : L"", GlobalIdOf(record.entity).c_str());
    hsaVNIdClass_freeMem(ids);
  }
  CvConsole::FWPrintf(stream, SYSTEM_COUNT, static_cast<int>(m_systems.size()));
  // Attachment ids are 64-bit: cut to 32 bits, a resumed export would lose the systems.
  for (const auto& [ref, system] : m_systems)
    CvConsole::FWPrintf(stream, L"       %llu - %llu : %ls\n",
                        static_cast<unsigned long long>(hsaModelRef_getAttachmentID(hsaModelRef_getParent(ref))),
                        static_cast<unsigned long long>(hsaModelRef_getAttachmentID(ref)), GlobalIdOf(system).c_str());
}

void SpatialStructureData::Read(FILE* stream) {
  // The tables and the project are cleared before the stream is checked, so a null stream leaves
  // an empty state.
  m_project = nullptr;
  m_records.clear();
  m_recordList.clear();
  m_systems.clear();
  // What pointed into the old tables or the replaced data set is worked out afresh.
  ForgetCurrent();
  if (!stream) return;
  RoseDesign* design = ModelDesign();

  wchar_t line[ENTRY_CHARS];
  // A wrong or missing header is reported, but reading still goes on.
  if (!ReadLine(stream, line, LINE_CHARS) || std::wcscmp(line, HEADER) != 0) ReportFailure();
  m_project = FirstProject(design);
  // When the restored design has no project, a failure is reported and a new project with a fresh
  // global id and owner is made, so GetProject still returns one.
  if (!m_project) {
    ReportFailure();
    m_project = ifc2x3::IfcProject::Create(design);
    m_project->InitGlobalIdAndOwner();
  }

  int count = 0;
  // Without a record count nothing after it can be placed, so reading stops and the systems stay
  // empty.
  if (!ReadLine(stream, line, ENTRY_CHARS) || std::swscanf(line, L"*   %d elements", &count) != 1) {
    ReportFailure();
    return;
  }
  for (int i = 0; i < count; ++i) {
    wchar_t idText[1024] = {}, globalId[256] = {};
    // A malformed entry is reported and skipped but still counts toward the total, so the next
    // line is taken for the next index.
    if (!ReadLine(stream, line, ENTRY_CHARS) || std::swscanf(line, L"       %1023ls : %255ls", idText, globalId) != 2) {
      ReportFailure();
      continue;
    }
    vnidlist* ids = nullptr;
    hsaVNIdList_constructFromString(&ids, idText);
    // The id text is rebuilt into a host id list to look up the wrapper through the floor
    // services, and the list is freed either way.
    Corvane::IFC::CSpatialStructureElement* element = ids ? m_floorServices->GetSpatialStructureElement(ids) : nullptr;
    hsaVNIdList_free(&ids);
    auto* entity = rose_cast<ifc2x3::IfcSpatialStructureElement>(ifc2x3::IfcRoot::FindByGlobalId(
        design, ifc2x3::IfcSpatialStructureElement::Domain(), wcs2ifc_Encode(globalId, CP_UTF8).c_str()));
    // Both the wrapper and a restored entity with the saved global id must exist, or the entry is
    // dropped.
    if (!element || !entity) {
      ReportFailure();
      continue;
    }
    // A wrapper already recorded keeps its first entry, and later duplicates are ignored.
    if (FindRecord(element)) continue;
    // The request for no type object is the entity's own, which the saved copy does not hold.
    entity->SetRequestedType(kSpatialVoidClass, L"");
    SpatialRecord* record = InsertRecord(element, entity);
    // Relationships are not saved; each is found again as the first one in the design whose
    // relating side is this entity, and stays null when there is none.
    record->containment = FirstRelating<ifc2x3::IfcRelContainedInSpatialStructure>(
        design, entity, [](auto* r) -> RoseObject* { return r->RelatingStructure(); });
    record->aggregation = FirstRelating<ifc2x3::IfcRelAggregates>(
        design, entity, [](auto* r) -> RoseObject* { return r->RelatingObject(); });
  }

  if (!ReadLine(stream, line, ENTRY_CHARS) || std::swscanf(line, L"*   %d systems", &count) != 1) {
    ReportFailure();
    return;
  }
  for (int i = 0; i < count; ++i) {
    unsigned long long parentId = 0, id = 0;
    wchar_t globalId[256] = {};
    if (!ReadLine(stream, line, ENTRY_CHARS) ||
        std::swscanf(line, L"       %llu - %llu : %255ls", &parentId, &id, globalId) != 3) {
      ReportFailure();
      continue;
    }
    // A reference that is no longer found in the active model drops its system without a report.
    PlxModelRef* ref = FindNestedReference(parentId, id);
    if (!ref) continue;
    auto* system = rose_cast<ifc2x3::IfcRelAssignsToGroup>(ifc2x3::IfcRoot::FindByGlobalId(
        design, ifc2x3::IfcRelAssignsToGroup::Domain(), wcs2ifc_Encode(globalId, CP_UTF8).c_str()));
    if (!system) {
      ReportFailure();
      continue;
    }
    // When two lines name the same reference, try_emplace keeps the first system.
    m_systems.try_emplace(ref, system);
  }
}
