#include "engine/ImportChecks.h"

#include "engine/ImportCurrent.h"
#include "engine/Model.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcRoot.h"

bool IsAggregateWithNoGeometry(RoseObject* object) {
  auto* decomposed = rose_cast<ifc2x3::IfcObject>(object);
  if (!decomposed || decomposed->GetIsDecomposedBy().empty()) return false;
  auto* product = rose_cast<ifc2x3::IfcProduct>(object);
  return !product || !product->isset_Representation();
}

bool IsRepresentationStyled(RoseObject* object) {
  auto* product = rose_cast<ifc2x3::IfcProduct>(object);
  return product && product->IsRepresentationStyled();
}

// Every product the iteration hands out is offered to the plug-in.
bool VNTarquenModel_isToImport(VNTarquenModel*, void**) { return true; }

bool VNTarquenModel_isAggregateWithNoGeometry(VNTarquenModel* model, void** iterator) {
  return IsAggregateWithNoGeometry(ImportCurrent(model, iterator));
}

bool VNTarquenModel_isRepresentationStyled(VNTarquenModel* model, void** iterator) {
  return IsRepresentationStyled(ImportCurrent(model, iterator));
}
