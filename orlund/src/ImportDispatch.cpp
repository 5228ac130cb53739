// The dispatch of one product of an import.
#include <orlund/ImportDispatch.h>

#include <orlund/Messages.h>

int VNIfcImporter_importObject(VNIfcImportSettings* settings, void**, int, int) {
  if (!settings) return HSA_ERROR;
  // Until the builders stand, no product is reported as imported.
  VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgNotBuiltYet, 1023, L"The import of a product");
  return HSA_ERROR;
}
