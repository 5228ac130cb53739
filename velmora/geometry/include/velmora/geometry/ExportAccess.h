#pragma once
// What the geometry reads of the current export, in one place: the design the
// instances go into, the geometry cache, the filter's class test, the options,
// the length units and the active model. Declared here and defined by the
// export (export/src/GeometryAccess.cpp), so the geometry includes nothing of
// it. Outside an export, or in a file transformation (which has no options),
// the answers fall back as each line says.

#include <hsa/geomtypes.h>
#include <stepkit/rose.h>

class CGeometryCache;
class CRepContexts;
class CRepMapCache;
class CStyleCache;
class PlxModelRef;

namespace vgeo {

// The toolkit's current design: the export's design during an export.
RoseDesign* Design();
// The current context's geometry cache; null outside an export.
CGeometryCache* Cache();
// The current context's representation contexts, styles and shared maps; null outside an export.
CRepContexts* RepContexts();
CStyleCache* Styles();
CRepMapCache* RepMaps();
// The filter's answer; true when the export has no options (file transformation).
bool IsClassAllowed(const RoseDomain* cls);
// The filter wants a solid for the IFC class; false when the export has no options.
bool WantsSolidFor(const RoseDomain* cls);
// The export's options (IFC_EXP_UseBiArcAppoximation, ORLUND_APPLY_GO,
// IFC_EXP_ByRenderingMaterials), read from the configuration as the options do.
bool UseBiArcApproximation();
bool ApplyGlobalOrigin();
bool ByRenderingMaterials();
// The origin the export moves the model to; zero outside an export.
DPoint3d RelocationOrigin();
// Project length units per host unit (1.0 without units).
double LengthScale();
// The project precision in project length units (1e-5 without units).
double Precision();
// The project precision in host units (precision / scale): the point tolerance.
double PointTolerance();
// The project's length unit when it is a named unit, else null.
RoseObject* ProjectLengthUnit();
// A new length unit of a host standard unit number, as the project units make them.
RoseObject* LengthUnitForHostStandard(int standardNumber);
// The model the export's collector works on; the host's active model outside the collection.
PlxModelRef* ActiveModel();
// The spatial structure's IfcProject (made at the start of the export); null before.
RoseObject* Project();

}  // namespace vgeo
