// Named units of a data set read back.
#pragma once

class RoseDesign;
namespace ifc2x3 {
class IfcNamedUnit;
class IfcProject;
}  // namespace ifc2x3

// Follows a unit through its conversion factors down to the SI unit: siName
// and prefix get that unit's IfcSIUnitName and IfcSIPrefix positions (15,
// METRE, and -1, none, when the chain breaks, with message 158), and factor
// is multiplied by every conversion factor on the way (a factor typed as a
// measure of another kind than its unit's, a length for an angle, is used
// and shows message 158). A chain that comes
// back to a unit it passed stops there with message 158. False where it
// showed that message for a chain that breaks (a null unit included).
bool NamedUnit_read(ifc2x3::IfcNamedUnit* unit, int* siName, int* prefix, double* factor);
// The project's unit of that IfcUnitEnum position; null when it has none.
ifc2x3::IfcNamedUnit* ProjectNamedUnit(ifc2x3::IfcProject* project, int unitType);
// The first project of the design.
ifc2x3::IfcProject* FirstProject(RoseDesign* design);
// The unit of that IfcUnitEnum position of the first project of the design
// that has units; null when there is none.
ifc2x3::IfcNamedUnit* FindProjectUnit(RoseDesign* design, int unitType);
