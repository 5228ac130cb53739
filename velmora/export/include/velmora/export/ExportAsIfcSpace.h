#pragma once
// The writer of spaces: besides the base sequence it writes the space's
// boundaries at the level the export allows and registers the space, so that
// the elements inside it are contained in it.

#include <map>

#include <ifc4/fwd.h>
#include <velmora/export/ExportAsIfcEntity.h>

struct vnbreplist;
struct vnspace;
struct vnspaceboundary;

class CExportAsIfcSpace : public CExportAsIfcEntity {
 public:
  using CExportAsIfcEntity::CExportAsIfcEntity;

  // 1 when an IfcSpace was written.
  int Export() override;

 private:
  void ExportBoundaries(vnspace* space);
  void ExportBoundary(vnspaceboundary* boundary, int level);
  // The boundary's sheets (the host's geometry of it) in the space's
  // coordinates as a surface model on both sides; null without geometry.
  ifc4::IfcConnectionSurfaceGeometry* BoundarySurface(const vnbreplist* geometry);

  // First- and second-level boundaries by host record, for their parents.
  std::map<const vnspaceboundary*, ifc4::IfcRelSpaceBoundary1stLevel*> m_boundaries;
};
