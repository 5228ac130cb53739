#pragma once
// The exporter of one whole host element: placement from its cell matrix or
// its range, its names, description, tag, object type and GlobalId.

#include <memory>

#include <velmora/export/ExpKemEntity.h>

class CExportPropsDGofElem;

class CExpKemElement : public CExpKemEntity {
 public:
  // The element is the export item's; both outlive the exporter.
  CExpKemElement(CClassMapping* classMapping, Corvane::Building::Elements::BuildingEditElemHandle* element);
  ~CExpKemElement() override;

  Corvane::Building::Elements::BuildingEditElemHandle* GetExportItem() override { return m_element; }
  // The element's data groups, their computed properties brought up to date
  // when it is first asked for; null without element.
  CExportProps* GetPropertyExporter() override;
  // The element's index range (an extended element of a reference attachment
  // moved by the attachment's transform); false for an empty one.
  bool GetWorldRange(DRange3d& range) override;
  // The cell's transform, else a translation to the world range's low corner,
  // else the identity; then the parent link.
  void ComputePlacement() override;
  // Name, Description and Tag ("<id path>*<file base name>!<model name>"),
  // ObjectType and the GlobalId, on an IfcRoot.
  void SetIfcAttributes(RoseObject* object) override;
  vnidlist* CreateIdPath() override;
  bool GetSharedCellName(WString& name) override;
  // The first body the host gives of the element (shared cells converted to
  // normal cells first), in the placement's own coordinates.
  vnbreplist* CreateBreps() override;

 private:
  Corvane::Building::Elements::BuildingEditElemHandle* m_element;
  std::unique_ptr<CExportPropsDGofElem> m_propertyExporter;
};
