// The spatial side of an export (sub-object 0 of the model): the project with
// its units and the site, made at the start; buildings and storeys made the
// first time an element needs them, following the assignment of host models
// to the host's spatial structure; one containment and one aggregation per
// spatial element. Works on the current model of the interface call. Beside them the groups it
// drives: the systems of nested references and the host's named groups.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include "engine/SetMembers.h"
#include "engine/SiteStoreyQuantities.h"

class PlxModelRef;
struct KCElementDescr;
struct ListModel;
struct NamedGroup;
namespace Corvane::IFC {
class CBuilding;
class CFloor;
class CFloorServices;
class CModelRef2Spatial;
class CSpatialStructureElement;
}  // namespace Corvane::IFC
namespace ifc2x3 {
class IfcProduct;
class IfcProject;
class IfcRelAggregates;
class IfcRelAssignsToGroup;
class IfcRelContainedInSpatialStructure;
class IfcSite;
class IfcSpatialStructureElement;
}  // namespace ifc2x3

// One host spatial element that was needed, with its IFC entity (none for a
// wrapper that is neither site, building nor floor) and its two relationships.
// The type class the spatial structure elements request: none (they get no type object).
inline constexpr const wchar_t* kSpatialVoidClass = L"Ifc_VOID";

struct SpatialRecord {
  Corvane::IFC::CSpatialStructureElement* element = nullptr;
  ifc2x3::IfcSpatialStructureElement* entity = nullptr;
  ifc2x3::IfcRelContainedInSpatialStructure* containment = nullptr;
  ifc2x3::IfcRelAggregates* aggregation = nullptr;
  SetMembers elements;  // of the containment, a storey's thousands
};

class SpatialStructureData final : public SpatialStructureSource {
 public:
  SpatialStructureData();
  ~SpatialStructureData();
  SpatialStructureData(const SpatialStructureData&) = delete;
  SpatialStructureData& operator=(const SpatialStructureData&) = delete;

  // The project with its units, the site and their aggregation.
  void AddDefaultObjects();
  // A model begins (its system found when its first element is filed), or with null the model
  // ends: its named groups are exported unless it was skipped.
  void ModelRefStartEnd(PlxModelRef* model);
  // The current model is not walked (a resumed export has it in its copy, or it is skipped).
  void SkipCurrentModel() { m_currentModelSkipped = true; }
  void ElementStartEnd(KCElementDescr* element);
  // Files the product into the current spatial element (a spatial element
  // into its aggregation, anything else into its containment).
  void AddToSpatialStructure(ifc2x3::IfcProduct* product, bool resolve);
  ifc2x3::IfcSpatialStructureElement* GetCurrentStructure() override;
  // Makes the record of that entity current; the entity current before.
  ifc2x3::IfcSpatialStructureElement* SetCurrentStructure(ifc2x3::IfcSpatialStructureElement* entity);
  // The entity of the host element of that name (any case), else of the
  // last building, else the site.
  ifc2x3::IfcSpatialStructureElement* FindStructureByName(const wchar_t* name);
  ifc2x3::IfcSite* GetSite() override;
  ifc2x3::IfcProject* GetProject();
  // Host units from the bottom of the current element up to the next floor of
  // its building: 0.0 without one, -1.0 above every floor.
  double GetHeightToNextFloor();

  // The state-file tables, and their inverse on the restored data set.
  void Dump(FILE* stream);
  void Read(FILE* stream);

  Corvane::IFC::CFloorServices* FloorServices() const { return m_floorServices.get(); }

  // With ORLUND_CREATE_SYSTEMS_FROM_REFERENCES on, the system of the reference two levels below
  // the master model that holds the model becomes current (made with its first product).
  void UpdateSystemGroup(PlxModelRef* model);
  void JoinCurrentSystem(ifc2x3::IfcProduct* product);
  ifc2x3::IfcRelAssignsToGroup* CreateSystemGroup(PlxModelRef* reference);
  // The reference of the active model (one or two levels down) with that attachment id under a
  // parent with the other; null when none.
  static PlxModelRef* FindNestedReference(uint64_t parentAttachmentId, uint64_t attachmentId);
  // Callbacks of the named-group walks of a model that ends: one group, and one member of it; the
  // data of both is the model's NamedGroupMembers.
  static int ExportNamedGroup(KCElementDescr* groupElement, void* data);
  static int AddNamedGroupMember(NamedGroup* group, int memberIndex, void* data);

 private:
  SpatialRecord* FindRecord(Corvane::IFC::CSpatialStructureElement* element);
  SpatialRecord* FindOrCreateRecord(Corvane::IFC::CSpatialStructureElement* element);
  SpatialRecord* InsertRecord(Corvane::IFC::CSpatialStructureElement* element,
                              ifc2x3::IfcSpatialStructureElement* entity);
  SpatialRecord* SiteRecord(bool create);
  ifc2x3::IfcSpatialStructureElement* MakeBuilding(Corvane::IFC::CBuilding* building);
  ifc2x3::IfcSpatialStructureElement* MakeStorey(Corvane::IFC::CFloor* floor);
  ifc2x3::IfcRelAggregates* Aggregation(SpatialRecord& record);
  ifc2x3::IfcRelContainedInSpatialStructure* Containment(SpatialRecord& record);
  Corvane::IFC::CSpatialStructureElement* ResolveModelElement(PlxModelRef* model);
  SpatialRecord* PerElementRecord(PlxModelRef* model);
  SpatialRecord* ResolveCurrentRecord();
  void ForgetCurrent();
  // The named groups of the model as IfcGroups of the products exported for their members.
  void ExportNamedGroups(PlxModelRef* model);
  struct NamedGroupMembers;

  std::unique_ptr<Corvane::IFC::CModelRef2Spatial> m_modelAssignments;
  std::unique_ptr<Corvane::IFC::CFloorServices> m_floorServices;
  PlxModelRef* m_currentModel = nullptr;
  bool m_currentModelSkipped = false;
  KCElementDescr* m_currentElement = nullptr;
  ifc2x3::IfcProject* m_project = nullptr;
  // Records in the order they were made (stable addresses), and by wrapper.
  std::deque<SpatialRecord> m_recordList;
  std::map<Corvane::IFC::CSpatialStructureElement*, SpatialRecord*> m_records;
  std::map<PlxModelRef*, ifc2x3::IfcRelAssignsToGroup*> m_systems;
  PlxModelRef* m_lastModel = nullptr;
  bool m_lastModelKnown = false;
  SpatialRecord* m_modelDefaultRecord = nullptr;
  SpatialRecord* m_currentRecord = nullptr;
  ifc2x3::IfcRelAssignsToGroup* m_currentSystem = nullptr;
  PlxModelRef* m_pendingSystemReference = nullptr;
};

// The host data-group properties of a spatial wrapper as a new list of 7
// columns (the receiver destroys it); null when the wrapper has no element.
ListModel* SpatialStructureData_PropertyRows(Corvane::IFC::CSpatialStructureElement* element, double scale);
