#pragma once
// The exporter of one whole host element: placement from its cell matrix or
// its range, its names, description, tag, object type and GlobalId.

#include <velmora/export/ExpKemEntity.h>

class CExpKemElement : public CExpKemEntity {
 public:
  // The element is the export item's; both outlive the exporter.
  CExpKemElement(CClassMapping* classMapping, Corvane::Building::Elements::BuildingEditElemHandle* element)
      : CExpKemEntity(classMapping), m_element(element) {}

  Corvane::Building::Elements::BuildingEditElemHandle* GetExportItem() override { return m_element; }
  // The element's index range; false for an empty one.
  bool GetWorldRange(DRange3d& range) override;
  // The cell's transform, else a translation to the world range's low corner,
  // else the identity; then the parent link.
  void ComputePlacement() override;
  // Name, Description and Tag ("<id path>*<file base name>!<model name>"),
  // ObjectType and the GlobalId, on an IfcRoot.
  void SetIfcAttributes(RoseObject* object) override;
  vnidlist* CreateIdPath() override;

 private:
  Corvane::Building::Elements::BuildingEditElemHandle* m_element;
};
