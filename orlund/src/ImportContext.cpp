// The import context class: registered at start, released when the plug-in exits.
#include <orlund/ImportContext.h>

#include "ContextClass.h"

namespace {
vnclassdescr g_importContextClass{};
}  // namespace

vnclassdescr* VNIfcImporter_initContextClass() {
  return VNIfcApp_fillContextClass(g_importContextClass, sizeof(VNIfcImportContext));
}

void VNIfcImporter_releaseContextClass() {
  VNIfcApp_releaseContextClass(g_importContextClass);
  g_importContextClass.active = 0;
}
