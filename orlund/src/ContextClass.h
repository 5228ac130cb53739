#pragma once
// The two per-run record classes share their set-up: a pool of 50 records of one size, no idle
// records kept, registered while the plug-in runs.
#include <hsa/framework/ids.h>
#include <orlund/ExportContext.h>

inline vnclassdescr* VNIfcApp_fillContextClass(vnclassdescr& cls, int recordSize) {
  cls.poolSize = kVNIfcContextPoolSize;
  cls.recordSize = recordSize;
  cls.emptyCount = 0;
  cls.active = 1;
  return &cls;
}

inline void VNIfcApp_releaseContextClass(vnclassdescr& cls) {
  hsaVNEntityClass_compress(&cls);
  hsaVNClassRegistry_unRegisterClass(&cls);
}
