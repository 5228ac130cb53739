// Representations take the model's representation context of their
// identifier; whether any item of a product's representations is styled.
#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/RepresentationContexts.h"
#include "entities/ProductItems.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationContext.h"
#include "ifc2x3/IfcRepresentationItem.h"

namespace ifc2x3 {

void IfcRepresentation::SetContextFromIdentifier() {
  if (ContextOfItems()) return;
  VNTarquenModel* model = CurrentModelContext_get()->model;
  if (!model || !model->representationContexts) return;
  if (IfcRepresentationContext* context = model->representationContexts->GetSubContext(RepresentationIdentifier()))
    ContextOfItems(context);
}

bool IfcProduct::IsRepresentationStyled() {
  return ForEachShapeItem(this, [](IfcRepresentation*, IfcRepresentationItem* item) { return item->IsStyled(); });
}

}  // namespace ifc2x3
