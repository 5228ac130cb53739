// Small product operations around the body export: the quantity monitor and
// base quantities, the bounding-box representation, the material from names,
// GlobalIds from a host element or form recipe, and representation contexts.
#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <stepkit/rose.h>
#include <zephrin/VnHelper.h>

#include "engine/BaseQuantityReaders.h"
#include "engine/CurrentModel.h"
#include "engine/ElementQuantities.h"
#include "engine/Model.h"
#include "engine/RepresentationContexts.h"
#include "entities/MaterialSelects.h"
#include "ifc2x3/IfcBoundingBox.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"

namespace ifc2x3 {

namespace {

constexpr const char* UNKNOWN_GLOBAL_ID = "UNKNOWN";

// Whether anything can observe the base-quantity rows of a product with these property rows (null:
// a list of its own): only then is it measured for them.
bool QuantityRowsObservable(ListModel* rows) {
  // With no current model or no readers of base quantities, the product is measured anyway;
  // otherwise the readers decide for these rows.
  VNTarquenModel* model = CurrentModelContext_get()->model;
  return !model || !model->baseQuantityReaders || model->baseQuantityReaders->RowsObservable(rows);
}

// A box needs three positive lengths: a range flat or beyond bounds along an axis has none.
bool HasPositiveDimensions(const DRange3d& range, double scale) {
  // Each bound is divided by scale before subtracting, so the precision test sees scaled lengths:
  // with scale 1000, a range from 0 to 500 gives 0.5.
  const double sizes[3] = {range.high.x / scale - range.low.x / scale, range.high.y / scale - range.low.y / scale,
                           range.high.z / scale - range.low.z / scale};
  for (const double size : sizes)
    if (!vnhelper_IsPositiveLength(size, RepresentationContexts::kPrecision)) return false;
  return true;
}

}  // namespace

// A given representation that is already a product definition shape is returned as it is; any
// other is replaced and the replacement is set on the product.
IfcProductDefinitionShape* IfcProduct::GetOrMakeShape() {
  IfcProductRepresentation* given = Representation();
  if (auto* shape = rose_cast<IfcProductDefinitionShape>(given)) return shape;
  auto* shape = IfcProductDefinitionShape::Create(Design());
  if (!shape) return nullptr;
  // The new shape's list is made before anything is pushed, so the shape holds a list even when
  // there is nothing to carry over.
  auto representations = shape->init_Representations();
  // The supertype's representations are the product's: they go on in the shape that takes its place.
  if (IfcProductRepresentation* read = GetShape()) {
    const auto held = read->Representations();
    for (size_t i = 0; i < held.size(); ++i)
      if (held[i]) representations.push_back(held[i]);
    // The old representation is trashed only after its representations were copied into the new
    // shape.
    read->MoveToTrash();
  }
  Representation(shape);
  return shape;
}

// --- quantity monitor --------------------------------------------------------

ElementQuantities* IfcProduct::GetQuantityMonitor() { return m_quantityMonitor; }

void IfcProduct::SetQuantityMonitorFromElement(KCElementDescr* element, double scale, ListModel* rows) {
  // The product owns its monitor: replacing it frees the previous one.
  delete m_quantityMonitor;
  m_quantityMonitor = ElementQuantities::InitFromElement(element, scale, QuantityRowsObservable(rows));
}

void IfcProduct::SetQuantityMonitorFromFormRecipes(vnformrecipelist* recipes, double scale, bool allRecipes,
                                                   ListModel* rows) {
  delete m_quantityMonitor;
  m_quantityMonitor = ElementQuantities::InitFromFormRecipes(recipes, scale, allRecipes, QuantityRowsObservable(rows));
}

bool IfcProduct::MeasuresQuantities(ListModel* rows) { return QuantityRowsObservable(rows); }

void IfcProduct::TakeQuantityMonitor(IfcProduct* to, IfcProduct* from) {
  // Returning when both are the same keeps the product from deleting the monitor it would take; a
  // null source leaves the target without a monitor.
  if (!to || to == from) return;
  delete to->m_quantityMonitor;
  to->m_quantityMonitor = from ? from->m_quantityMonitor : nullptr;
  // The source is cleared so that the moved monitor is not freed twice.
  if (from) from->m_quantityMonitor = nullptr;
}

void IfcProduct::ExportBaseQuantities(ListModel* rows) {
  // An absent or unmeasured monitor adds nothing.
  if (!m_quantityMonitor || !m_quantityMonitor->IsMeasured()) return;
  // The rows are the target only while the quantities are added, then reset to null so later
  // additions do not land in them.
  m_quantityMonitor->SetTargetList(rows);
  AddBaseQuantities();
  m_quantityMonitor->SetTargetList(nullptr);
}

void IfcProduct::AddBaseQuantities() {
  if (!m_quantityMonitor) return;
  // The true argument gives the gross volume, false the net one.
  m_quantityMonitor->AddBaseQuantity(BaseQuantity::GrossVolume, m_quantityMonitor->GetVolume(true));
  m_quantityMonitor->AddBaseQuantity(BaseQuantity::NetVolume, m_quantityMonitor->GetVolume(false));
}

// --- bounding box ------------------------------------------------------------

VNTarquenResult IfcProduct::AddBoundingBox(const DRange3d* range, double scale, bool worldRange) {
  if (!range) return VNTarquen_SUCCESS;
  // A product without a placement that can be read gets no box; a range in its own frame needs no transform.
  Transform placement;
  // A world range needs a placement that can be read, to map it back into the product's frame; a
  // range already in that frame only needs a placement to exist. Either way a missing one ends
  // with success and no box.
  if (worldRange ? GetPlacementTransform(&placement, scale) != VNTarquen_SUCCESS : !HasPlacementTransform())
    return VNTarquen_SUCCESS;
  DRange3d local = *range;
  if (worldRange) {
    Transform inverse;
    // A placement that cannot be inverted also gives no box, still with success.
    if (cvxTransform_invertTransform(&inverse, &placement) != 0) return VNTarquen_SUCCESS;
    cvxTransform_multiplyRange(&inverse, &local, range);
  }
  // A flat range, for example one whose low and high z are equal, gives no box.
  if (!HasPositiveDimensions(local, scale)) return VNTarquen_SUCCESS;
  return SetBoundingBoxRepresentation(&local, scale);
}

VNTarquenResult IfcProduct::SetBoundingBoxRepresentation(const DRange3d* localRange, double scale) {
  IfcProductDefinitionShape* shape = GetOrMakeShape();
  if (!shape) return VNTarquen_SUCCESS;
  shape->init_Representations();
  IfcRepresentation* found = nullptr;
  shape->FindBoundingBoxRepresentation(&found);
  // An existing bounding-box representation is reused and relabelled rather than a second one
  // being added.
  IfcRepresentation* representation = found;
  if (!representation) {
    representation = IfcShapeRepresentation::Create(Design());
    if (!representation) return VNTarquen_SUCCESS;
    shape->init_Representations().push_back(representation);
  }
  representation->RepresentationIdentifier("Box");
  representation->RepresentationType("BoundingBox");
  auto items = representation->init_Items();
  // A box in the first item is updated in place; otherwise a new box is appended after whatever
  // items are already there. Every failure here still returns success.
  if (auto* box = items.size() ? rose_cast<IfcBoundingBox>(items[0]) : nullptr) {
    box->SetFromRange(localRange, scale);
    return VNTarquen_SUCCESS;
  }
  if (auto* box = IfcBoundingBox::Create(Design())) {
    box->SetFromRange(localRange, scale);
    items.push_back(box);
  }
  return VNTarquen_SUCCESS;
}

// --- material, GlobalIds -------------------------------------------------------

bool IfcProduct::IsElement() { return RoseObject::Domain()->IsSubtypeOf(IfcElement::Domain()); }

VNTarquenResult IfcProduct::AddMaterial(const vnwstring* family, const vnwstring* material, ListModel* rows) {
  // Missing names or a product that is not an element give success with no material.
  if (!family || !material || !IsElement()) return VNTarquen_SUCCESS;
  const IfcMaterialSelect select = IfcMaterialSelect_createFromNames(family, material, rows);
  if (select.get()) SetMaterial(select);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcProduct::SetGlobalIdFromDescr(KCElementDescr* element) {
  if (!element) {
    // Without an element the GlobalId is marked as unknown and failure is reported.
    GlobalId(UNKNOWN_GLOBAL_ID);
    return VNTarquen_FAILURE;
  }
  return SetGlobalIdFromElement(element);
}

VNTarquenResult IfcProduct::SetGlobalIdFromRecipe(vnformrecipe* recipe) {
  if (!recipe) {
    GlobalId(UNKNOWN_GLOBAL_ID);
    return VNTarquen_FAILURE;
  }
  vnidlist* ids = nullptr;
  // The status of the read is not checked; the list is freed once the ids are set.
  hsaVNFormRecipe_getIdList(recipe, &ids);
  const int result = SetHostIdList(ids, false);
  hsaVNIdList_free(&ids);
  return result;
}

// --- representations ------------------------------------------------------------

void IfcProduct::SetRepresentationContexts() {
  IfcProductRepresentation* shape = Representation();
  if (!shape) return;
  const auto representations = shape->Representations();
  for (size_t i = 0; i < representations.size(); ++i) {
    IfcRepresentation* representation = representations[i];
    if (!representation) continue;
    // Each representation takes the context its identifier names, and so does each representation
    // reached through a mapped item's source, which the shape's list does not hold.
    representation->SetContextFromIdentifier();
    const auto items = representation->Items();
    for (size_t k = 0; k < items.size(); ++k) {
      auto* mapped = rose_cast<IfcMappedItem>(items[k]);
      IfcRepresentationMap* source = mapped ? mapped->MappingSource() : nullptr;
      if (IfcRepresentation* inner = source ? source->MappedRepresentation() : nullptr)
        inner->SetContextFromIdentifier();
    }
  }
}

IfcShapeRepresentation* IfcProduct::GetOrAddShapeRepresentation(const char* identifier, const char* type) {
  IfcProductDefinitionShape* shape = GetOrMakeShape();
  if (!shape) return nullptr;
  // A representation found by identifier is returned whatever its type; the cast gives null when
  // it is not a shape representation.
  if (IfcRepresentation* found = shape->FindRepresentation(identifier, nullptr))
    return rose_cast<IfcShapeRepresentation>(found);
  auto* representation = IfcShapeRepresentation::Create(Design());
  if (!representation) return nullptr;
  if (identifier) representation->RepresentationIdentifier(identifier);
  if (type) representation->RepresentationType(type);
  // A new representation starts with an empty list of items before it joins the shape.
  representation->init_Items();
  shape->init_Representations().push_back(representation);
  return representation;
}

}  // namespace ifc2x3
