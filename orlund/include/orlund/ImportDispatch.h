#pragma once
// What each product of an import becomes: the first getter of the engine that yields data decides
// (space, door or window frame, forms, solids, lines, grid profiles, 2D profiles, text), and its
// builder names, labels, colours and levels the new elements, writes them into the model of the
// product's storey and attaches the product's data. Results are summed VNTarquenResult values;
// every call answers 32768 for null settings.
#include <hsa/framework/types.h>
#include <hsa/port/wstring.h>
#include <tarquen/EntityTypes.h>

#include <string>

struct VNIfcImportSettings;
struct ListModel;

// The value the opening gives a file read as IFC2x3; builders compare their openResult with it.
inline constexpr int kVNIfcOpenedAsIfc2x3 = 2;
// Bit 0 of the forms builder's result: the recipe list now belongs to a compound form.
inline constexpr int kVNIfcRecipesTaken = 1;

int VNIfcImporter_importObject(VNIfcImportSettings* settings, void** iterator, int solidFlag, int openResult);

int VNIfcImporter_createSpace(VNIfcImportSettings* settings, void** iterator, vnspace* space, vnwstringlist* storey,
                              vnwstringlist* building, vnwstringlist* className, vnwstringlist* name, int openResult);
int VNIfcImporter_createFrames(VNIfcImportSettings* settings, void** iterator, vnframe* frame, vnwstringlist* storey,
                               vnwstringlist* building, vnwstringlist* className, vnwstringlist* name, bool sharedFlag,
                               const Transform* transform, int openResult);
int VNIfcImporter_createForms(VNIfcImportSettings* settings, void** iterator, vnformrecipelist* recipes,
                              vnwstringlist* storey, vnwstringlist* building, vnwstringlist* className,
                              vnwstringlist* name, int openResult);
int VNIfcImporter_createSolids(VNIfcImportSettings* settings, void** iterator, vnbreplist* breps,
                               vnwstringlist* className, vnwstringlist* storey, vnwstringlist* building, vnidlist* ids,
                               bool sharedFlag, int solidFlag, vnwstringlist* name, const Transform* transform,
                               int openResult);
int VNIfcImporter_createProfiles(VNIfcImportSettings* settings, void** iterator, vnbreplist* breps,
                                 vnwstringlist* className, vnwstringlist* storey, vnwstringlist* building,
                                 vnidlist* ids, bool sharedFlag, vnwstringlist* name, const Transform* transform,
                                 int openResult);
int VNIfcImporter_createLines(VNIfcImportSettings* settings, void** iterator, vnlinelist* lines,
                              vnwstringlist* className, vnwstringlist* storey, vnwstringlist* building, vnidlist* ids,
                              int openResult);
int VNIfcImporter_createText(VNIfcImportSettings* settings, void** iterator, vnwstringlist* textStrings,
                             vnwstringlist* className, vnwstringlist* storey, vnwstringlist* building, vnidlist* ids,
                             bool sharedFlag, vnwstringlist* name, const Transform* transform,
                             vnsymbologylist* symbology, int openResult);

// A text element of the strings in the active model at the origin, with the size and parameters;
// 0 and no element for null settings or text, 32768 when the element cannot be made.
int VNIfcImporter_buildTextBlock(VNIfcImportSettings* settings, KCElementDescr** out, vnwstringlist* textStrings,
                                 const Transform* transform, const TextSizeParam* textSize,
                                 const TextParamWide* textParams);
// Writes the chain as a new element of the model carrying the first element id (as a shared-cell
// instance with the shared flag); an empty chain is not written. 0 or 32768.
int VNIfcImporter_writeElement(VNIfcImportSettings* settings, KCElementDescr** chain, vnidlist* elementIds,
                               PlxModelRef* model, bool sharedFlag, const Transform* transform);
// The object's Name and ObjectType (both empty when the file was not read as IFC2x3).
void VNIfcImporter_getNameAndType(VNIfcImportSettings* settings, void** iterator, int openResult, WString* name,
                                  WString* type);
// The part's symbology, completed from the host's active settings where the part gives none.
vnsymbologylist* VNIfcImporter_getPartSymbology(const wchar_t* family, const wchar_t* part, PlxModelRef* model,
                                                bool flag);
// Resolves the symbology's level name to a level id of the model; 0, 32768, or the host status.
int VNIfcImporter_applyLevel(vnsymbologylist* symbology, PlxModelRef* model);
// Labels every element of the chain (family, part, external type); 0 or the host status.
int VNIfcImporter_setPartLabel(KCElementDescr* chain, const wchar_t* family, const wchar_t* part, int externalType);
void VNIfcImporter_setSpaceSymbology(vnspace* space, vnsymbologylist* symbology);
bool VNIfcImporter_hasRecipeWithoutBrep(vnformrecipelist* recipes);
// Family "IFC" and the class name as part ("IfcBuildingElementProxy" without one).
void VNIfcImporter_makeFamilyAndPart(const vnwstringlist* className, std::wstring* family, std::wstring* part);
