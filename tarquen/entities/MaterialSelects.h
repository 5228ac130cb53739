// Material selects of exported elements (from material names or from the
// leaves of a layered wall) and what the import reads back from them.
#pragma once

#include <string>
#include <vector>

#include <tarquen/EntityTypes.h>

class RoseDesign;
class RoseObject;
namespace ifc2x3 {
class IfcMaterialSelect;
}  // namespace ifc2x3

// Export. A select from the material text (split at ";" and ","), or from
// the names the property of IFC_EXP_MaterialProperty gives; the same source
// text gives the same materials again. None without a name.
ifc2x3::IfcMaterialSelect IfcMaterialSelect_createFromNames(const vnwstring* family, const vnwstring* material,
                                                            ListModel* rows);
// The select of a recipe's part name and part family name.
ifc2x3::IfcMaterialSelect IfcMaterialSelect_createFromFormRecipe(vnformrecipe* recipe, ListModel* rows);
// The select a source text was made into in the current model's design; none when there is none.
ifc2x3::IfcMaterialSelect IfcMaterialSelect_findByKey(const wchar_t* key);
// Gives the select a new layer set usage of one layer per recipe; every
// entity made is listed in *created, so that the caller can drop them.
VNTarquenResult IfcMaterialSelect_setLayerSetUsage(ifc2x3::IfcMaterialSelect& select, vnformrecipelist* recipes,
                                                   ListModel* rows, std::vector<RoseObject*>* created);
// Another select of the design that holds an equal layer set usage; none otherwise.
ifc2x3::IfcMaterialSelect IfcMaterialSelect_findEqual(const ifc2x3::IfcMaterialSelect& select, RoseDesign* design);
bool IfcMaterialSelect_differs(const ifc2x3::IfcMaterialSelect& a, const ifc2x3::IfcMaterialSelect& b);
// The select to associate after IfcMaterialSelect_setLayerSetUsage: an equal
// select of the design, the made entities going to the trash; else the new
// one, whose layer set gives way to an equal set of the design.
ifc2x3::IfcMaterialSelect IfcMaterialSelect_share(const ifc2x3::IfcMaterialSelect& select, RoseDesign* design,
                                                  std::vector<RoseObject*>* made);

// The names "Wall::Brick+Air" of the property that IFC_EXP_MaterialProperty names: Brick, Air.
void GetMaterialPropertyNames(ListModel* rows, std::vector<std::wstring>* out);

// Import. A held layer set usage gives its layers' names, a held material its
// name; any other member gives 0 and leaves out untouched.
VNTarquenResult IfcMaterialSelect_getMaterialNames(const ifc2x3::IfcMaterialSelect& select, vnwstringlist** out);
// The total layer thickness of a held layer set usage; 32768 otherwise.
VNTarquenResult IfcMaterialSelect_getLayerThickness(const ifc2x3::IfcMaterialSelect& select, double* out);
// A held usage appends one recipe per layer, a held material names the first
// recipe; any other member: 0. `product` is the one whose body the recipes are.
VNTarquenResult IfcMaterialSelect_applyToFormRecipes(const ifc2x3::IfcMaterialSelect& select,
                                                     vnformrecipelist** recipes, const vnwstring* className,
                                                     double scale, RoseObject* product = nullptr);
// The same for a body recipe read from a file (the first of the list): a
// layer set usage that gave layer recipes replaces it by them, any other
// select keeps it.
VNTarquenResult IfcMaterialSelect_applyToBodyRecipe(const ifc2x3::IfcMaterialSelect& select, vnformrecipelist** recipes,
                                                    const vnwstring* className, double scale,
                                                    RoseObject* product = nullptr);
