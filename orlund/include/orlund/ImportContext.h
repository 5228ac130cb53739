#pragma once
// The record of one import run, taken from the import context class's pool. The application
// object registers the class at start and releases it at exit; the import run fills the record.
#include <hsa/framework/types.h>

struct AvlTree;
struct VNTarquenModel;
struct VNTarquenParser;

struct VNIfcImportWholes;
struct VNIfcOutsideStoreys;

struct VNIfcImportSettings {
  vnwstringlist* fileName;
  AvlTree** storeyTree;
  AvlTree** elementTree;
  AvlTree** frameTree;
  // Each 1 when the import record's field or the debug value is non-zero.
  unsigned char frameOption;
  unsigned char importOnlyEntityId;
  unsigned char entityIdAsPart;
  unsigned char materialForPartFamily;
  unsigned char partFamilySymbology;
  unsigned char ifcOverride;
  unsigned char ignoreStorey;
  // 1 when the active design had no spatial structure as the run began: each storey the import
  // makes a work file for becomes a floor of the design, so that an export finds its storeys.
  unsigned char makeFloors;
  // 1 after an object of which nothing was made without a failure (a whole without a shape of its
  // own, a product without a representation): the run does not count it as imported.
  unsigned char nothingMade;
  // The wholes without a shape met so far, while a run gathers them into groups; null otherwise.
  VNIfcImportWholes* wholes;
  // What holds the products met in no storey, while a run gives a design without a spatial
  // structure the file's; null otherwise.
  VNIfcOutsideStoreys* outside;
  VNTarquenModel* model;
  VNTarquenParser* parser;
};

struct VNIfcImportContext {
  VNIfcImportContext* next;  // the pool's chain
  VNIfcImportSettings settings;
};

vnclassdescr* VNIfcImporter_initContextClass();
void VNIfcImporter_releaseContextClass();

// A record of the pool with empty trees, a parser and a model; null when the pool has none.
VNIfcImportContext* VNIfcImporter_createContext();
// Frees every record of the chain (engine handles, trees, file name) and nulls the pointer;
// 32768 for a null argument.
int VNIfcImporter_freeContext(VNIfcImportContext** context);

// Each 32768 for null settings, else 0. The file name is replaced by a copy of the text; the
// option bytes become 1 for a non-zero value.
int VNIfcImporter_setFileName(VNIfcImportSettings* settings, const wchar_t* fileName);
int VNIfcImporter_setFrameOption(VNIfcImportSettings* settings, int value);
int VNIfcImporter_setImportOnlyEntityId(VNIfcImportSettings* settings, int value);
int VNIfcImporter_setEntityIdAsPart(VNIfcImportSettings* settings, int value);
int VNIfcImporter_setMaterialForPartFamily(VNIfcImportSettings* settings, int value);
int VNIfcImporter_setPartFamilySymbology(VNIfcImportSettings* settings, int value);
int VNIfcImporter_setIfcOverride(VNIfcImportSettings* settings, int value);
int VNIfcImporter_setIgnoreStorey(VNIfcImportSettings* settings, int value);
