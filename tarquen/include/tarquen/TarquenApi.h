// The IFC2x3 engine's exported interface: free functions on two opaque
// handles. A model is one IFC2x3 data set being written (export) or read
// (import); results are VNTarquenResult values (0 success, 32768 failure)
// unless a line says otherwise, and callers add them up.
#pragma once

#include <string>
#include <vector>

#include <tarquen/EntityTypes.h>

class CString;
namespace Corvane {
class WString;
}

struct VNTarquenParser;
struct VNTarquenModel;

// The schema named in a file's header.
enum VNIFCSchemaEnum : int {
  VNIFCSchema_NONE = -1,
  VNIFCSchema_IFC2X = 0,
  VNIFCSchema_IFC2X2 = 1,
  VNIFCSchema_IFC2X3 = 2,
  VNIFCSchema_IFC4 = 3
};

// Progress of the relationship inference: percent, step code, index, count.
using VNTarquenProgressFunc = void (*)(double percent, int step, int index, int count);

// Class set-up, once when the plug-in loads (parser first).
int VNTarquenParserClass_initialize(const wchar_t* schemaDir);
int VNTarquenParserClass_setRoseDir(const wchar_t* dir);
int VNTarquenModelClass_initialize();

// Parser token.
VNTarquenParser* VNTarquenParser_construct();
int VNTarquenParser_free(VNTarquenParser** parser);

// Life cycle.
VNTarquenModel* VNTarquenModel_construct(VNTarquenParser* parser);
int VNTarquenModel_free(VNTarquenModel** model);
VNTarquenResult VNTarquenModel_open(VNTarquenModel* model, const wchar_t* path, bool forWrite);
VNTarquenResult VNTarquenModel_save(VNTarquenModel* model);
VNTarquenResult VNTarquenModel_close(VNTarquenModel* model, wchar_t* spreadsheetPath, bool flagA, bool flagB,
                                     bool* flagC, bool flagD);
int VNTarquenModel_setAccess(VNTarquenModel* model, bool forWrite);
void VNTarquenModel_showWorkspace(wchar_t* title);

// Class decision and filters.
VNTarquenResult VNIfcModel2x3_getIfcClass(VNTarquenModel* model, KCElementDescr* element, ListModel* properties,
                                          vnwstringlist** family, vnwstringlist** part);
// The same for the label's family and part names as texts: the class (family "IFC") on success.
VNTarquenResult VNIfcModel2x3_getIfcClassOfNames(VNTarquenModel* model, KCElementDescr* element, ListModel* properties,
                                                 const wchar_t* family, const wchar_t* part, std::wstring* ifcClass);
bool VNTarquenModel_isToExport(VNTarquenModel* model, const vnwstring* classText, const vnwstring* typeText);
bool VNTarquenModel_isNotAProduct(VNTarquenModel* model, const vnwstring* classText);
// Both questions of an element's export, the class text parsed and its class found once: whether
// isToExport lets it through (asked only when `filter`) and, for a class let through, whether it
// is not a product (with isNotAProduct's messages).
bool VNTarquenModel_isToExportAsProduct(VNTarquenModel* model, const vnwstring* classText, bool filter,
                                        bool* notAProduct);
int VNTarquenModel_cmpIfcClass(const vnwstring* classText, const wchar_t* className);
// The index of the first of `classNames` the class text's class equals (as cmpIfcClass compares),
// the text parsed once; -1 for none.
int VNTarquenModel_findIfcClassOf(const vnwstring* classText, const wchar_t* const* classNames, int count);

// Settings, file header and tests.
VNTarquenResult VNTarquenModel_setScaleUORsToMeters(VNTarquenModel* model, double scale);
VNTarquenResult VNTarquenModel_setScaleAngleToRadians(VNTarquenModel* model, double scale);
double VNTarquenModel_getScaleUORsToMeters(VNTarquenModel* model);
VNTarquenResult VNTarquenModel_computeScaleAngleToRadians(VNTarquenModel* model, double* scale);
VNTarquenResult VNTarquenModel_setUseWCS(VNTarquenModel* model, int useWcs);
VNTarquenResult VNTarquenModel_setUseMVD(VNTarquenModel* model, bool useMvd);
int VNTarquenModel_round(VNTarquenModel* model, int digits);
void VNTarquenModel_setFileInfo(VNTarquenModel* model, const vnwstring* system, const vnwstring* author,
                                const vnwstring* organisation, const vnwstring* authorisation,
                                const vnwstring* comment);
VNTarquenResult VNTarquenModel_transactionData(VNTarquenModel* model, const vnwstring* givenName,
                                               const vnwstring* familyName, const vnwstring* organization,
                                               const vnwstring* identification, const vnwstring* middleNames,
                                               const vnwstring* prefixTitles, const vnwstring* suffixTitles,
                                               const vnwstring** addressTexts, ListModel* header);
bool VNTarquenModel_isIFC2x3_FinalSchema(VNTarquenModel* model);
void VNTarquenModel_TransfromIFCFile(VNTarquenModel* model, const wchar_t* inPath, const wchar_t* outPath,
                                     const Transform& transform);
VNTarquenResult VNTarquenModel_GetSpatialInfo(wchar_t* projectName, wchar_t* siteName, wchar_t* notFilled,
                                              wchar_t* addressLine, wchar_t* postalBox, wchar_t* city, wchar_t* region,
                                              wchar_t* postalCode, wchar_t* country, int bufferChars);

// Export walk and element export calls.
VNTarquenResult VNTarquenModel_addDefaultObjs(VNTarquenModel* model);
VNTarquenResult VNTarquenModel_modelRefStartEnd(VNTarquenModel* model, PlxModelRef* modelRef);
VNTarquenResult VNTarquenModel_elementStartEnd(VNTarquenModel* model, KCElementDescr* element);
// Each call turns one host element into one product (or IfcRoot entity);
// `extra` of VNTarquenModel_addBreps is the shared-geometry name list, the
// first text of `objectTypes` the ObjectType, `materialA`/`materialB` the
// material texts; `refModel` null files the product into the spatial
// structure (form recipes and frames).
// VNTarquenModel_addBreps answers VNTarquen_NO_PRODUCT where no product could be made (the class
// mapped makes none) and nothing failed.
inline constexpr VNTarquenResult VNTarquen_NO_PRODUCT = 13;
// VNTarquenModel_addFormRecipes answers VNTarquen_OWN_BODY where the recipes give no body and the
// element has one of its own (its components'): no product is made, and the caller writes that body
// instead. Any other answer but 0 is a failure, tried no further.
inline constexpr VNTarquenResult VNTarquen_OWN_BODY = 14;
VNTarquenResult VNTarquenModel_addBreps(VNTarquenModel* model, PlxModelRef* refModel, vnbreplist* breps,
                                        KCElementDescr* element, const Transform* transform, double tolerance,
                                        double maxFacetLength, vnwstring* classText, wchar_t* name,
                                        wchar_t* description, const vnidlist* ids, vnwstringlist* extra,
                                        ListModel* properties, const vnwstringlist* objectTypes, vnwstring* materialA,
                                        vnwstring* materialB, ListModel* ignored, KCElementDescr* sourceElement);
VNTarquenResult VNTarquenModel_addFormRecipes(VNTarquenModel* model, PlxModelRef* refModel, vnformrecipelist** recipes,
                                              const vnwstring* part, const vnwstring* family, KCElementDescr* element,
                                              const vnwstring* extra, double tolerance, double maxFacetLength,
                                              vnpropertysetlist* propertySets, wchar_t* name, wchar_t* description,
                                              ListModel* properties, const vnwstringlist* objectTypes,
                                              ListModel* ignored, vnidlist* ids, bool flag);
VNTarquenResult VNTarquenModel_addFrame(VNTarquenModel* model, PlxModelRef* refModel, vnframe* frame,
                                        KCElementDescr* element, vnwstring* classText, double tolerance,
                                        double maxFacetLength, wchar_t* name, wchar_t* description,
                                        vnwstringlist* extra, ListModel* properties, vnwstringlist* objectTypes,
                                        vnwstring* materialA, vnwstring* materialB, ListModel* ignored, vnidlist* ids,
                                        bool flag);
VNTarquenResult VNTarquenModel_addVNLineList(VNTarquenModel* model, PlxModelRef* refModel, vnlinelist* lines,
                                             KCElementDescr* element, vnwstring* classText, wchar_t* name,
                                             wchar_t* description, vnidlist* ids, vnsymbologylist* symbology,
                                             ListModel* properties, const vnwstringlist* objectTypes,
                                             ListModel* ignored);
VNTarquenResult VNTarquenModel_addNotAProduct(VNTarquenModel* model, KCElementDescr* element,
                                              const vnwstring* classText, wchar_t* name, wchar_t* description,
                                              const vnidlist* ids, ListModel* properties,
                                              const vnwstringlist* objectTypes, vnwstring* materialA,
                                              vnwstring* materialB, ListModel* ignored);
VNTarquenResult VNTarquenModel_addDescr(VNTarquenModel* model, PlxModelRef* refModel, KCElementDescr* element,
                                        vnwstring* classText, wchar_t* name, wchar_t* description);
VNTarquenResult VNTarquenModel_addDescreptiveShape(VNTarquenModel* model, PlxModelRef* refModel, KCElementDescr* shape,
                                                   vnwstring* classText, ListModel* properties, ListModel* ignored);
VNTarquenResult VNTarquenModel_finishExport(VNTarquenModel* model);
VNTarquenResult VNTarquenModel_inferRelationShips(VNTarquenModel* model, VNTarquenProgressFunc progress);

// Import: header scan, units, iterator and getters.
VNIFCSchemaEnum VNTarquenModel_preloadFile(wchar_t* path, wchar_t* tempPathOut);
// 32768, with message 158, for a project length unit that cannot be used (a chain that breaks, no
// metre at its end, a factor that is not a finite positive number); 0 otherwise, also for a
// project without one (read in metres).
int VNTarquenModel_getKcProjectUnit(VNTarquenModel* model, int unitBase, int* standardUnit, double* scale);
int VNTarquenModel_getProductCount(VNTarquenModel* model);
int VNTarquenModel_getStoreyCount(const VNTarquenModel* model);
int VNTarquenModel_initIterator(VNTarquenModel* model, void** iterator);
VNTarquenResult VNTarquenModel_nextIterator(VNTarquenModel* model, void** iterator);
int VNTarquenModel_freeIterator(VNTarquenModel* model, void** iterator);
bool VNTarquenModel_isToImport(VNTarquenModel* model, void** iterator);
bool VNTarquenModel_isAggregateWithNoGeometry(VNTarquenModel* model, void** iterator);
// The GlobalIds of the parts the current product aggregates, in the file's order.
VNTarquenResult VNTarquenModel_getPartGlobalIds(VNTarquenModel* model, void** iterator,
                                                std::vector<std::wstring>* globalIds);
// The instance numbers of the openings that void the current product, in the file's order.
VNTarquenResult VNTarquenModel_getOpeningEntities(VNTarquenModel* model, void** iterator, std::vector<int>* entities);
bool VNTarquenModel_isRepresentationStyled(VNTarquenModel* model, void** iterator);
// The current product has a Representation in the file (also one whose reference could not be
// resolved: that is noted as a refusal of the product).
bool VNTarquenModel_hasRepresentation(VNTarquenModel* model, void** iterator);
// The reasons the readers noted since the last call for which the current product cannot be made,
// each naming the instance at fault, in a new list (null when there are none); the call clears them.
VNTarquenResult VNTarquenModel_takeRefusals(VNTarquenModel* model, vnwstringlist** reasons);
// The current product's bodies. A body keyed (its second user-data value: the item it was read
// of, or for the first body of a representation whose items place copies apart, that
// representation) lies relative to `*transform` (the product's placement after the mapping of its
// body) as every body of its key does, so that the import may copy a body of a key it made before.
// `*shared`: the body maps a representation, or a map maps it.
VNTarquenResult VNTarquenModel_getBrep(VNTarquenModel* model, vnbreplist** bodies, vnidlist** ids, void** iterator,
                                       bool* shared, Transform* transform, vnwstringlist** name);
VNTarquenResult VNTarquenModel_getBrepProfiles2D(VNTarquenModel* model, vnbreplist** bodies, vnidlist** ids,
                                                 void** iterator, vnwstringlist** name, vnsymbologylist** symbology);
VNTarquenResult VNTarquenModel_getBrepProfiles(VNTarquenModel* model, vnbreplist** bodies, vnidlist** ids,
                                               void** iterator, vnwstringlist** name);
VNTarquenResult VNTarquenModel_getFormRecipe(VNTarquenModel* model, vnformrecipelist** recipes, void** iterator,
                                             vnwstringlist** name);
VNTarquenResult VNTarquenModel_getFrame(VNTarquenModel* model, vnframelist** frames, void** iterator, bool frameOption,
                                        bool* shared, Transform* transform, vnwstringlist** name);
VNTarquenResult VNTarquenModel_getVNLineList(VNTarquenModel* model, vnlinelist** lines, vnidlist** ids,
                                             void** iterator);
VNTarquenResult VNTarquenModel_getTextString(VNTarquenModel* model, vnwstringlist** texts, vnidlist** ids,
                                             void** iterator, Transform* transform, vnwstringlist** name,
                                             vnsymbologylist** symbology);
VNTarquenResult VNTarquenModel_getTextParams(VNTarquenModel* model, void** iterator, TextSizeParam* size,
                                             TextParamWide* params);
VNTarquenResult VNTarquenModel_getSpace(VNTarquenModel* model, vnspacelist** spaces, void** iterator,
                                        vnwstringlist** name);
VNTarquenResult VNTarquenModel_getBoundingBox(VNTarquenModel* model, vnformrecipelist** box, vnidlist** ignored,
                                              void** iterator);
VNTarquenResult VNTarquenModel_getId(VNTarquenModel* model, vnid** id, void** iterator);
VNTarquenResult VNTarquenModel_getIteratorInfo(VNTarquenModel* model, void** iterator, int* entityNumber,
                                               vnwstringlist** className, vnwstringlist** globalId);
// The Elevation of the storey that holds the current product, in UOR (0 when unset); 32768 and 0
// when the product is in no storey.
VNTarquenResult VNTarquenModel_getStoreyElevation(VNTarquenModel* model, void** iterator, double* elevation);
// The instance number in the file of the storey that holds the current product, which tells two
// storeys of one name apart; 32768 and 0 when the product is in no storey.
VNTarquenResult VNTarquenModel_getStoreyNumber(VNTarquenModel* model, void** iterator, int* number);
// What holds the current product: a storey, a building (in no storey of it) or a site (in no
// building of it); with the storey's or building's name, as a new list (null for a site or none).
// None for a site, building or storey itself, which holds what is in it.
enum class VNTarquenHolder : int { kNone, kStorey, kBuilding, kSite };
VNTarquenHolder VNTarquenModel_getHolder(VNTarquenModel* model, void** iterator, vnwstringlist** name);
VNTarquenResult VNTarquenModel_getObjectInfoFromIterator(VNTarquenModel* model, void** iterator, vnwstringlist** storey,
                                                         vnwstringlist** building, vnwstringlist** className,
                                                         vnwstringlist** propertySets);
void VNTarquenModel_getNameAndType(VNTarquenModel* model, void** iterator, Corvane::WString* name,
                                   Corvane::WString* type);
// The geographic reference of the current product when it is a site: latitude and longitude in
// degrees, elevation in metres (0 when unset); 32768 for another product or a site without both
// angles.
VNTarquenResult VNTarquenModel_getSiteReference(VNTarquenModel* model, void** iterator, double* latitude,
                                                double* longitude, double* elevation);
VNTarquenResult VNTarquenModel_getMaterialInfo(VNTarquenModel* model, void** iterator, vnwstringlist** className,
                                               vnwstringlist** materials);
VNTarquenResult VNTarquenModel_getDataGroupListModelFromPropertySet(VNTarquenModel* model, void** iterator,
                                                                    ListModel* rows);
VNTarquenResult VNTarquenModel_getSymbologyFromPropertySet(VNTarquenModel* model, void** iterator, vnsymbology* out);
VNTarquenResult VNTarquenModel_getElementQuantities(VNTarquenModel* model, void** iterator, ListModel* rows);
VNTarquenResult VNTarquenModel_getObjectInfoModel(VNTarquenModel* model, void** iterator, ListModel* rows);
VNTarquenResult VNTarquenModel_getObjectInfo(VNTarquenModel* model, void** iterator, ListModel* rows);

// Data groups.
int VNIfcDataGroup_attachToElmdscr(KCElementDescr** element, PlxModelRef* model, unsigned long position,
                                   ListModel* rows, ListModel* spaceRows, const wchar_t* catalogType,
                                   const wchar_t* text, const wchar_t* catalogItem, bool applyImportOverrides,
                                   ListModel* objectInfo, double scale);
int VNIfcDataGroup_buildListModelFromDataGroup(ListModel* out, KCElementDescr* element, bool applyOverrides,
                                               double scale, bool alternativeReader);
void VNIfcDataGroup_initialDataGroupCatalogTypes();
void VNIfcDataGroup_freeDataGroupCatalogTypesString();
void VNIfcDataGroup_getCatalogItem(ListModel* rows, wchar_t type[256], wchar_t item[256]);
const wchar_t* VNIfcDataGroup_getCatalogTypesFromIfcObject(vnwstringlist* className);
VNTarquenResult VNIfcDataGroup_getSpaceData(VNTarquenModel* model, wchar_t* number, wchar_t* label, double* height,
                                            double* perimeter, double* programArea, double* grossArea, int* kind,
                                            KCElementDescr* space);
int VNIfcDataGroup_openDisplayNameCache();
int VNIfcDataGroup_closeDisplayNameCache();
int VNIfcDataGroup_getDisplayName(const wchar_t* xpath, wchar_t* out, size_t size);
void VNIfcDataGroup_getDataGroupOverridesFile(CString& path);
VNTarquenResult VNIfcDataGroup_OverrideListModelOnImport(ListModel* rows);

// Crash recovery.
void CrashRecover_CheckMemoryUsage(const wchar_t* scope, bool begin, int limit);
bool CrashRecover_exportModel(VNTarquenModel* model, int index, const wchar_t* fileName, const wchar_t* modelName);
void CrashRecover_finishStep(VNTarquenModel* model);
