#pragma once
// The form-recipe pass: compound-wall members and forms of graphic groups collected during a
// model's scan (one record per member: group, height, thickness, identifiers, model), sorted by
// thickness and then by group, and exported group by group, the members of one compound form or
// graphic group as one product; and the property sets a form keeps as text in its extra data.
#include <orlund/ModelWalk.h>

struct vnformrecipe;
struct vnformrecipelist;
struct vnpropertysetlist;

// 0; 32768 for a null recipe; 0 without adding when no memory can be had.
int VNIfcExporter_collectFormRecipe(vnformrecipe* recipe, VNIfcFormRecipeCollector* collector);
// Sort keys of a record: the negated thickness, the group number (0.0 for null).
double VNIfcExporter_recipeThicknessKey(const void* record);
double VNIfcExporter_recipeGroupKey(const void* record);
// The pass over the sorted records: the result of the last group's export; 32768 for null
// settings, 0 for an empty collector.
int VNIfcExporter_exportFormRecipePass(VNIfcExportSettings* settings, VNTarquenModel* refModel,
                                       VNIfcFormRecipeCollector* collector, int level);
// The recipes split by compound form, each part exported as one group; the sum of the results.
int VNIfcExporter_exportCompoundForms(VNIfcExportSettings* settings, VNTarquenModel* refModel,
                                      vnformrecipelist** recipes, int level);
// One group through the engine; the engine's code plus 32768 on failure.
int VNIfcExporter_exportFormRecipeList(VNIfcExportSettings* settings, VNTarquenModel* refModel,
                                       vnformrecipelist** recipes, int level);
// "PROPERTYNAME,<set>" and "PROPERTY,<measure type>,<name>,<value>" lines of the recipe's extra
// data 40 as one property set; null without such data.
vnpropertysetlist* VNIfcExporter_addPropertySetsFromExtraData(vnformrecipe* recipe);
// The host property sets written with a form: those the element keeps of its own (`propertySets`),
// then the set of the recipe's extra data 40; null when there are none.
vnpropertysetlist* VNIfcExporter_formPropertySets(const KCElementDescr* element, vnformrecipe* recipe);
