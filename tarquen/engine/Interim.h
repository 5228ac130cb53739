// Stand-ins used until the code they stand for is built into the library;
// their bodies are listed in Interim.cpp.
#pragma once

#include <tarquen/EntityTypes.h>

class CProjectUnits;
namespace ifc2x3 {
class IfcMaterialSelect;
}  // namespace ifc2x3

// The model's project units as its constructor makes them: empty.
CProjectUnits* ProjectUnits_CreateEmpty();

// The material select of a family and material name; none when it is not made.
ifc2x3::IfcMaterialSelect IfcMaterialSelect_createFromNames(const vnwstring* family, const vnwstring* material,
                                                            ListModel* rows);

// The material select of a form recipe; none when it is not made.
ifc2x3::IfcMaterialSelect IfcMaterialSelect_createFromFormRecipe(vnformrecipe* recipe, ListModel* rows);
