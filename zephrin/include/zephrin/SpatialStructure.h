#pragma once
// A read-only view of the building framework's spatial structure: one project
// with its site, the site's buildings and each building's storeys (nested
// storeys included). Heights are in units of resolution of the active model.
// Each owner deletes what it owns; wrappers never own framework entities.

#include <list>

struct vnloadableentity;
struct vnloadableentitylist;
struct vnidlist;
struct KCElementDescr;
struct DRange3d;
class PlxModelRef;

namespace Corvane::IFC {

class CBuilding;
class CFloor;
class CSite;
class CBuildingIterator;
class CFloorIterator;

class CSpatialStructureElement {
 public:
  virtual ~CSpatialStructureElement() = default;
  // The building of a building or storey; null for project and site.
  virtual CBuilding* GetBuilding() = 0;
  // Itself for a storey, else null.
  virtual CFloor* GetFloor() = 0;
  // Names joined by "."; at most size-1 characters (the first cut reported); empty without an
  // entity. size >= 1.
  virtual void GetName(wchar_t* out, int size) = 0;
  // 0 with the element, 32768 without an entity; *out null and *scale 1.0 first.
  virtual int GetElementDescr(KCElementDescr** out, double* scale) = 0;
  // Owned by the framework; null without an entity.
  virtual vnidlist* GetID() = 0;

 protected:
  CSpatialStructureElement() = default;
  CSpatialStructureElement(const CSpatialStructureElement&) = delete;
  CSpatialStructureElement& operator=(const CSpatialStructureElement&) = delete;

  bool m_nameCutReported = false;
};

// A list of storeys with one cursor; does not own them.
class CFloorList {
 public:
  void Append(CFloor* floor) { m_floors.push_back(floor); }
  std::list<CFloor*>& Floors() { return m_floors; }

 private:
  std::list<CFloor*> m_floors;
};

class CFloor : public CSpatialStructureElement {
 public:
  CFloor(vnloadableentity* floor, CBuilding* building);
  CBuilding* GetBuilding() override { return m_building; }
  CFloor* GetFloor() override { return this; }
  void GetName(wchar_t* out, int size) override;
  int GetElementDescr(KCElementDescr** out, double* scale) override;
  vnidlist* GetID() override;

  double GetElevationUOR();
  double GetBaseElevationUOR();
  void GetFloorDescription(wchar_t* out, int size);
  // Storeys are listed flat: never a parent.
  CFloor* GetParentFloor() { return nullptr; }

 private:
  vnloadableentity* m_entity;
  CBuilding* m_building;
  bool m_descriptionCutReported = false;
};

// Floors of types 1 and 4, depth first through sub-floor lists. One cursor,
// shared by every user of the iterator.
class CFloorIterator {
 public:
  CFloorIterator(vnloadableentitylist* floors, CBuilding* building);
  ~CFloorIterator();
  CFloorIterator(const CFloorIterator&) = delete;
  CFloorIterator& operator=(const CFloorIterator&) = delete;

  CFloor* GetItratrFirstFloor();
  CFloor* GetItratrNextFloor();

 private:
  void FillFloorList(vnloadableentitylist* floors, CBuilding* building);

  vnloadableentitylist* m_list;
  std::list<CFloor*> m_floors;
  std::list<CFloor*>::iterator m_cursor;
};

class CBuilding : public CSpatialStructureElement {
 public:
  // node: a node of the framework's building list.
  explicit CBuilding(vnloadableentitylist* node);
  ~CBuilding() override;
  CBuilding* GetBuilding() override { return this; }
  CFloor* GetFloor() override { return nullptr; }
  void GetName(wchar_t* out, int size) override;
  int GetElementDescr(KCElementDescr** out, double* scale) override;
  vnidlist* GetID() override;

  CFloorIterator* GetFloorIterator() { return m_floors; }
  // The storey holding the largest share of the range's height (of equal
  // shares the lower); a flat range goes to the storey whose band holds it.
  // Without range the model's; without either the highest storey. Null
  // only for a building without storeys. Runs the floor iterator's cursor.
  CFloor* FindBestFitFloor(PlxModelRef* model, const DRange3d* range);
  double GetBaseElevationUOR();

 private:
  // Highest first; storeys within 1e-7 UOR keep their iterator order.
  void GetSortedFloors(CFloorList& out);

  CFloorIterator* m_floors;
  vnloadableentity* m_entity;
};

class CBuildingIterator {
 public:
  explicit CBuildingIterator(vnloadableentitylist* buildings);
  ~CBuildingIterator();
  CBuildingIterator(const CBuildingIterator&) = delete;
  CBuildingIterator& operator=(const CBuildingIterator&) = delete;

  CBuilding* GetFirstBuildingObj();
  CBuilding* GetNextBuildingObj();

 private:
  vnloadableentitylist* m_list;
  std::list<CBuilding*> m_buildings;
  std::list<CBuilding*>::iterator m_cursor;
};

class CSite : public CSpatialStructureElement {
 public:
  explicit CSite(vnloadableentitylist* sites);
  ~CSite() override;
  CBuilding* GetBuilding() override { return nullptr; }
  CFloor* GetFloor() override { return nullptr; }
  void GetName(wchar_t* out, int size) override;
  int GetElementDescr(KCElementDescr** out, double* scale) override;
  vnidlist* GetID() override;

  CBuildingIterator* GetBuildingIterator() { return m_buildings; }

 private:
  vnloadableentity* m_entity;
  CBuildingIterator* m_buildings;
};

class CProject : public CSpatialStructureElement {
 public:
  explicit CProject(vnloadableentitylist* projects);
  ~CProject() override;
  CBuilding* GetBuilding() override { return nullptr; }
  CFloor* GetFloor() override { return nullptr; }
  void GetName(wchar_t* out, int size) override;
  int GetElementDescr(KCElementDescr** out, double* scale) override;
  vnidlist* GetID() override;

  CSite* GetSite() { return m_site; }

 private:
  vnloadableentity* m_entity = nullptr;
  vnloadableentitylist* m_sites = nullptr;
  CSite* m_site = nullptr;
};

class CFloorServices {
 public:
  CFloorServices() = default;
  ~CFloorServices();
  CFloorServices(const CFloorServices&) = delete;
  CFloorServices& operator=(const CFloorServices&) = delete;

  // Builds the tree from the framework; a second call builds it anew.
  void Init();
  CProject* GetProject() { return m_project; }
  // The project, site, building or storey with that identity, or null.
  // Runs the cursors of the iterators it walks.
  CSpatialStructureElement* GetSpatialStructureElement(const vnidlist* id);

 private:
  vnloadableentitylist* m_projects = nullptr;
  CProject* m_project = nullptr;
};

}  // namespace Corvane::IFC
