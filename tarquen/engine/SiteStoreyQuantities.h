// Site, building and storey outlines and quantities recorded during an export.
#pragma once

struct ListModel;
struct VNTarquenModel;
namespace ifc2x3 {
class IfcBuilding;
class IfcBuildingStorey;
}  // namespace ifc2x3

class SiteStoreyQuantities {
 public:
  explicit SiteStoreyQuantities(VNTarquenModel* model) : m_model(model) {}

  // The property rows of the site, a building or a storey, kept for the end of
  // the export; each takes the rows over.
  void AddSiteRows(ListModel* rows);
  void AddBuildingRows(ifc2x3::IfcBuilding* building, ListModel* rows, double baseElevation);
  void AddStoreyRows(ifc2x3::IfcBuildingStorey* storey, ListModel* rows, double baseElevation);

 private:
  VNTarquenModel* m_model;
};
