// The model's spatial structure records (project, site, buildings, storeys).
#pragma once

namespace ifc2x3 {
class IfcProject;
class IfcSite;
}  // namespace ifc2x3

class SpatialStructureData {
 public:
  SpatialStructureData() = default;
  ~SpatialStructureData() = default;
  // The site of the data set; null when there is none.
  ifc2x3::IfcSite* GetSite();
  // The project of the data set; null when there is none.
  ifc2x3::IfcProject* GetProject();
};
