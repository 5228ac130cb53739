/*
 * Makes the units of a project on a design, and makes that design current first: for export, a new
 * unit assignment becomes the project's, holding the units' set when there is one; the finding
 * call only makes the units object.
 */
#include "engine/ProjectUnits.h"

#include <stepkit/rose.h>
#include <velmora/script/ProjectUnits.h>

#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcUnitAssignment.h"

// Nulls the caller's pointer, so a second call deletes nothing.
void ProjectUnits_Free(CProjectUnits*& units) {
  delete units;
  units = nullptr;
}

CProjectUnits* ProjectUnits_CreateForExport(RoseDesign* design, ifc2x3::IfcProject* project) {
  if (!design || !project) return nullptr;
  // The units are made in the current design.
  design->MakeCurrent();
  auto* units = new CProjectUnits(true);
  auto* assignment = ifc2x3::IfcUnitAssignment::Create(design);
  if (RoseAggregate* set = units->UnitSet()) assignment->PutAggregate("Units", set);
  project->UnitsInContext(assignment);
  return units;
}

CProjectUnits* ProjectUnits_FindForProject(RoseDesign* design, ifc2x3::IfcProject* project) {
  if (!design || !project) return nullptr;
  design->MakeCurrent();
  return new CProjectUnits(false);
}
