// The elevation that buildings, sites, storeys and spaces keep, each in its own attribute.
#include "engine/UnitConversion.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"

namespace ifc2x3 {

namespace {
// An unset length reads as 0.0.
double Length(bool set, double value) { return set ? value : 0.0; }
}  // namespace

void IfcBuilding::SetElevation(double elevation) {
  MarkModified();
  ElevationOfRefHeight(RoundToMicro(elevation));
}
double IfcBuilding::GetElevation() { return Length(isset_ElevationOfRefHeight(), ElevationOfRefHeight()); }

void IfcSite::SetElevation(double elevation) {
  MarkModified();
  RefElevation(RoundToMicro(elevation));
}
double IfcSite::GetElevation() { return Length(isset_RefElevation(), RefElevation()); }

void IfcBuildingStorey::SetElevation(double elevation) {
  MarkModified();
  Elevation(RoundToMicro(elevation));
}
double IfcBuildingStorey::GetElevation() { return Length(isset_Elevation(), Elevation()); }

void IfcSpace::SetElevation(double elevation) {
  MarkModified();
  ElevationWithFlooring(RoundToMicro(elevation));
}
double IfcSpace::GetElevation() { return Length(isset_ElevationWithFlooring(), ElevationWithFlooring()); }

}  // namespace ifc2x3
