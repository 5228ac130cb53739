// The model's project units (sub-object 4): the library's build of the
// script library's units, reached only through these calls so that the
// model block never sees its hidden class.
#pragma once

class CProjectUnits;
class RoseDesign;
namespace ifc2x3 {
class IfcProject;
}

// Frees the units (null: nothing) and clears the pointer.
void ProjectUnits_Free(CProjectUnits*& units);
// The export set-up: new units made in the design (made current) from the
// unit-assignment file of the IFC2x3 views, the defaults without one; their
// assignment becomes the project's UnitsInContext.
CProjectUnits* ProjectUnits_CreateForExport(RoseDesign* design, ifc2x3::IfcProject* project);
// The units of a data set read back (a resumed export): the unit set of its
// project's assignment, made current with the design.
CProjectUnits* ProjectUnits_FindForProject(RoseDesign* design, ifc2x3::IfcProject* project);
