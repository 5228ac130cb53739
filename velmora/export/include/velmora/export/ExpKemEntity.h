#pragma once
// The element exporter: it stands between one host element (or one part of
// it) and the class writer that creates its IFC object, and knows the host
// side of the element. The export items make one per element through the
// factory `Create`.

#include <ifc4/fwd.h>

class CClassMapping;
class CExportAsIfcEntity;
class CExportItem;
class CExportItemList;

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

class CExpKemEntity {
 public:
  // The mapping is not owned; it outlives the exporter.
  explicit CExpKemEntity(CClassMapping* classMapping) : m_classMapping(classMapping) {}
  virtual ~CExpKemEntity() = default;
  CExpKemEntity(const CExpKemEntity&) = delete;
  CExpKemEntity& operator=(const CExpKemEntity&) = delete;

  // The exporter of an export item, by the kind of its element; null when no
  // exporter takes it (the item then exports nothing). Owned by the caller.
  static CExpKemEntity* Create(CExportItem* item);

  // The host element of the export item; null for parts.
  virtual Corvane::Building::Elements::BuildingEditElemHandle* GetExportItem() { return nullptr; }

  CClassMapping* GetClassMapping() const { return m_classMapping; }
  // Set by the parent exporter for its parts: the parent's writer and the
  // aggregation the written object joins.
  void SetParent(CExportAsIfcEntity* parentWriter, ifc4::IfcRelAggregates* parentRelation, bool placeUnderParent,
                 bool asShapeAspect) {
    m_parentWriter = parentWriter;
    m_parentRelation = parentRelation;
    m_placeUnderParent = placeUnderParent;
    m_asShapeAspect = asShapeAspect;
  }
  CExportAsIfcEntity* GetParentWriter() const { return m_parentWriter; }
  ifc4::IfcRelAggregates* GetParentRelation() const { return m_parentRelation; }
  bool PlaceUnderParent() const { return m_placeUnderParent; }
  bool IsShapeAspect() const { return m_asShapeAspect; }
  // Host elements grouped under this one, written as its parts (not owned).
  void SetMemberItems(CExportItemList* members) { m_memberItems = members; }
  CExportItemList* GetMemberItems() const { return m_memberItems; }

 protected:
  CClassMapping* m_classMapping;
  CExportAsIfcEntity* m_parentWriter = nullptr;
  ifc4::IfcRelAggregates* m_parentRelation = nullptr;
  bool m_placeUnderParent = false;
  bool m_asShapeAspect = false;
  CExportItemList* m_memberItems = nullptr;
};
