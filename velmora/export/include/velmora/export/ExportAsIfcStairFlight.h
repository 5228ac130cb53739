#pragma once
// The writer of a stair flight: the flight's counts and sizes are the
// exporter's to give, so the class attributes start without value.

#include <velmora/export/ExportAsIfcEntity.h>

class CExportAsIfcStairFlight : public CExportAsIfcEntity {
 public:
  using CExportAsIfcEntity::CExportAsIfcEntity;

  void InitClassAttributes() override;
};
