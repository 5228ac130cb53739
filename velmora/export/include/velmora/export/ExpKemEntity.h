#pragma once
// The element exporter: it stands between one host element (or one part of
// it) and the class writer that creates its IFC object, and knows the host
// side of the element. The export items make one per element through the
// factory `Create`.

#include <memory>

#include <hsa/geomtypes.h>
#include <hsa/port/wstring.h>
#include <ifc4/fwd.h>
#include <stepkit/rose.h>

class CClassMapping;
class CExportAsIfcEntity;
class CExportItem;
class CExportItemList;
class CExportProps;
class CLocalPlacement;
struct CMaterialNameList;
struct vnidlist;

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

class CExpKemEntity {
 public:
  // The mapping is not owned; it outlives the exporter.
  explicit CExpKemEntity(CClassMapping* classMapping);
  virtual ~CExpKemEntity();
  CExpKemEntity(const CExpKemEntity&) = delete;
  CExpKemEntity& operator=(const CExpKemEntity&) = delete;

  // The exporter of an export item, by the kind of its element; null when no
  // exporter takes it (the item then exports nothing). Owned by the caller.
  static CExpKemEntity* Create(CExportItem* item);

  // The host element of the export item; null for parts.
  virtual Corvane::Building::Elements::BuildingEditElemHandle* GetExportItem() { return nullptr; }
  // The property exporter of the element (owned by the exporter); none here.
  virtual CExportProps* GetPropertyExporter() { return nullptr; }
  // Appends the element's material names, from the first source that gives
  // any: the data-group property named by IFC_EXP_MaterialProperty
  // ("...::A+B"), the rendering materials of its part (unless
  // IFC_EXP_UseRenderingMaterial is 0), its part name.
  virtual void GetMaterialNames(CMaterialNameList& list);
  // The element's range in world coordinates (host units); false without one.
  // Bodies give it with the representations; none here.
  virtual bool GetWorldRange(DRange3d& /*range*/) { return false; }
  // Links the placement (made first by the overrides) to the parent
  // exporter's placement when the exporter is placed under its parent.
  virtual void ComputePlacement();
  // Names, description, identity and the other attributes of the created
  // object; every concrete exporter has its own.
  virtual void SetIfcAttributes(RoseObject* /*object*/) {}
  // The member items as parts of the writer's object: shape aspects when
  // material constituents are allowed and every member has this exporter's
  // class, else objects of their own under the element decomposition.
  virtual void ExportComposition(CExportAsIfcEntity* writer);
  // The host id path of the exported element (owned by the caller); every
  // concrete exporter has its own.
  virtual vnidlist* CreateIdPath() { return nullptr; }

  // The id path, made once; a fallback naming the element's id when the host
  // gives none. Its text form, made once.
  const vnidlist* GetIdList();
  const wchar_t* GetIdPathText();

  // Set by the writer's constructor; not owned.
  void SetWriter(CExportAsIfcEntity* writer) { m_writer = writer; }
  CExportAsIfcEntity* GetWriter() const { return m_writer; }
  // Null before ComputePlacement.
  CLocalPlacement* GetPlacement() const { return m_placement.get(); }
  // The aggregation of the parts under the writer's object ("element
  // decomposition"), made once; null when the object is no IfcObject.
  ifc4::IfcRelAggregates* GetDecompositionRel(CExportAsIfcEntity* writer);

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
  std::unique_ptr<CLocalPlacement> m_placement;
  CExportAsIfcEntity* m_writer = nullptr;
  ifc4::IfcRelAggregates* m_decompositionRel = nullptr;
  vnidlist* m_idList = nullptr;
  bool m_idListMade = false;
  WString m_idPathText;
  bool m_idPathTextMade = false;
  CExportAsIfcEntity* m_parentWriter = nullptr;
  ifc4::IfcRelAggregates* m_parentRelation = nullptr;
  bool m_placeUnderParent = false;
  bool m_asShapeAspect = false;
  CExportItemList* m_memberItems = nullptr;
};
