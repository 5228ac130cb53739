#pragma once
// The record of one import run, taken from the import context class's pool. The application
// object registers the class at start and releases it at exit; the import run fills the record.
#include <hsa/framework/types.h>

struct AvlTree;
struct VNTarquenModel;
struct VNTarquenParser;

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
  VNTarquenModel* model;
  VNTarquenParser* parser;
};

struct VNIfcImportContext {
  VNIfcImportContext* next;  // the pool's chain
  VNIfcImportSettings settings;
};

vnclassdescr* VNIfcImporter_initContextClass();
void VNIfcImporter_releaseContextClass();
