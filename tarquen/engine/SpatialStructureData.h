// The spatial side of an export (sub-object 0 of the model): the project with
// its units and the site, made at the start; buildings and storeys made the
// first time an element needs them, following the assignment of host models
// to the host's spatial structure; one containment and one aggregation per
// spatial element. Works on the current model of the interface call.
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include "engine/SiteStoreyQuantities.h"

class PlxModelRef;
struct KCElementDescr;
struct ListModel;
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
struct SpatialRecord {
  Corvane::IFC::CSpatialStructureElement* element = nullptr;
  ifc2x3::IfcSpatialStructureElement* entity = nullptr;
  ifc2x3::IfcRelContainedInSpatialStructure* containment = nullptr;
  ifc2x3::IfcRelAggregates* aggregation = nullptr;
};

class SpatialStructureData final : public SpatialStructureSource {
 public:
  SpatialStructureData();
  ~SpatialStructureData();
  SpatialStructureData(const SpatialStructureData&) = delete;
  SpatialStructureData& operator=(const SpatialStructureData&) = delete;

  // The project with its units, the site and their aggregation.
  void AddDefaultObjects();
  void ModelRefStartEnd(PlxModelRef* model);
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

  std::unique_ptr<Corvane::IFC::CModelRef2Spatial> m_modelAssignments;
  std::unique_ptr<Corvane::IFC::CFloorServices> m_floorServices;
  PlxModelRef* m_currentModel = nullptr;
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
};

// The host data-group properties of a spatial wrapper as a new list of 7
// columns (the receiver destroys it); null when the wrapper has no element.
ListModel* SpatialStructureData_PropertyRows(Corvane::IFC::CSpatialStructureElement* element, double scale);
