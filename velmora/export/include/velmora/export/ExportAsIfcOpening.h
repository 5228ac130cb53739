#pragma once
// The writer of an opening: the opening voids its parent element and shares
// its container, and says whether it is an opening or a recess.

#include <velmora/export/ExportAsIfcEntity.h>

class CExportAsIfcOpening : public CExportAsIfcEntity {
 public:
  using CExportAsIfcEntity::CExportAsIfcEntity;

  // Then PredefinedType from the exporter's opening type, with ObjectType
  // "Opening" or "Recess".
  void ExportProperties(CExportTypeObject* typeObject) override;
  // Voids the parent element (IfcRelVoidsElement) and is placed relative to
  // it; without a parent element, contained like any element.
  CLocalPlacement* RelateToContainer() override;
};
