// The import context: one pooled record per import run with the settings the builders read.
#include <orlund/ImportContext.h>

#include <hsa/framework/ids.h>
#include <orlund/ImportTrees.h>
#include <tarquen/TarquenApi.h>

#include "ContextClass.h"

namespace {

// Class descriptor that every import context record is drawn from and returned to.
// VNIfcImporter_initContextClass must fill it before VNIfcImporter_createContext can get records
// from it.
vnclassdescr g_importContextClass{};

// Pointer-to-member store shared by the flag setters below. Any nonzero value is stored as 1 and
// zero as 0, so 5 stores 1 and -1 stores 1. Returns HSA_ERROR for null settings and 0 otherwise.
int StoreFlag(VNIfcImportSettings* settings, unsigned char VNIfcImportSettings::*field, int value) {
  if (!settings) return HSA_ERROR;
  settings->*field = value != 0 ? 1 : 0;
  return 0;
}

}  // namespace

vnclassdescr* VNIfcImporter_initContextClass() {
  return VNIfcApp_fillContextClass(g_importContextClass, sizeof(VNIfcImportContext));
}

void VNIfcImporter_releaseContextClass() {
  VNIfcApp_releaseContextClass(g_importContextClass);
  // The descriptor is marked inactive after its release.
  g_importContextClass.active = 0;
}

// Takes a record from the class pool and gives it its own storey, element and frame trees, parser
// and model. The parser is built first because the model is constructed from it. Returns null when
// the pool yields no record.
VNIfcImportContext* VNIfcImporter_createContext() {
  auto* context = static_cast<VNIfcImportContext*>(hsaVNEntityClass_newRecord(&g_importContextClass));
  if (!context) return nullptr;
  VNIfcImportSettings& s = context->settings;
  s.storeyTree = VNIfcStoreyTree_create();
  s.elementTree = VNIfcElementTree_create();
  s.frameTree = VNIfcFrameTree_create();
  s.parser = VNTarquenParser_construct();
  s.model = VNTarquenModel_construct(s.parser);
  s.wholes = nullptr;
  s.outside = nullptr;
  return context;
}

// Frees a whole chain of contexts linked by next. For each record it releases the parser, model,
// trees and file name, then clears the caller's pointer. A null pointer-to-pointer gives
// HSA_ERROR; a pointer to null only clears it and returns 0.
int VNIfcImporter_freeContext(VNIfcImportContext** context) {
  if (!context) return HSA_ERROR;
  VNIfcImportContext* record = *context;
  while (record) {
    // next is read before the record goes back to the pool, because the record cannot be used
    // after that.
    VNIfcImportContext* next = record->next;
    VNIfcImportSettings& s = record->settings;
    VNTarquenParser_free(&s.parser);
    VNTarquenModel_free(&s.model);
    VNIfcStoreyTree_free(&s.storeyTree);
    VNIfcElementTree_free(&s.elementTree);
    VNIfcFrameTree_free(&s.frameTree);
    hsaVNWStringList_free(&s.fileName);
    // A record the scrap yard does not take is freed outright.
    if (hsaVNEntityClass_addToScrapYard(&g_importContextClass, record) != HSA_SUCCESS) hsaVNEntityClass_freeMem(record);
    record = next;
  }
  *context = nullptr;
  return 0;
}

// Drops any earlier file name before storing the new one. A null fileName leaves the settings with
// no file name.
int VNIfcImporter_setFileName(VNIfcImportSettings* settings, const wchar_t* fileName) {
  if (!settings) return HSA_ERROR;
  hsaVNWStringList_free(&settings->fileName);
  if (fileName) hsaVNWStringList_constructFromWideCharString(&settings->fileName, fileName);
  return 0;
}

int VNIfcImporter_setFrameOption(VNIfcImportSettings* settings, int value) {
  if (!settings) return HSA_ERROR;
  // Only the low 8 bits are kept, so 0x1FF stores 0xFF and 256 stores 0.
  settings->frameOption = static_cast<unsigned char>(value & 0xFF);
  return 0;
}

int VNIfcImporter_setImportOnlyEntityId(VNIfcImportSettings* settings, int value) {
  return StoreFlag(settings, &VNIfcImportSettings::importOnlyEntityId, value);
}
int VNIfcImporter_setEntityIdAsPart(VNIfcImportSettings* settings, int value) {
  return StoreFlag(settings, &VNIfcImportSettings::entityIdAsPart, value);
}
int VNIfcImporter_setMaterialForPartFamily(VNIfcImportSettings* settings, int value) {
  return StoreFlag(settings, &VNIfcImportSettings::materialForPartFamily, value);
}
int VNIfcImporter_setPartFamilySymbology(VNIfcImportSettings* settings, int value) {
  return StoreFlag(settings, &VNIfcImportSettings::partFamilySymbology, value);
}
int VNIfcImporter_setIfcOverride(VNIfcImportSettings* settings, int value) {
  return StoreFlag(settings, &VNIfcImportSettings::ifcOverride, value);
}
int VNIfcImporter_setIgnoreStorey(VNIfcImportSettings* settings, int value) {
  return StoreFlag(settings, &VNIfcImportSettings::ignoreStorey, value);
}
