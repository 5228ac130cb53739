#pragma once
// What each product of an import becomes: the first getter of the engine that yields data decides
// (space, door or window frame, forms, solids, lines, grid profiles, 2D profiles, text), and its
// builder names, labels, colours and levels the new elements, writes them into the model of the
// product's storey and attaches the product's data. Results are summed VNTarquenResult values;
// every call answers 32768 for null settings.
#include <hsa/framework/types.h>
#include <hsa/port/wstring.h>
#include <tarquen/EntityTypes.h>

struct VNIfcImportSettings;
struct ListModel;

// The value the opening gives a file read as IFC2x3; builders compare their openResult with it.
inline constexpr int kVNIfcOpenedAsIfc2x3 = 2;
// Bit 0 of the forms builder's result: the recipe list now belongs to a compound form.
inline constexpr int kVNIfcRecipesTaken = 1;

int VNIfcImporter_importObject(VNIfcImportSettings* settings, void** iterator, int solidFlag, int openResult);
