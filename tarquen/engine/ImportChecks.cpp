/*
 * Answers the plug-in's questions about the current object of an import iteration. Each entry
 * point fetches that object through ImportCurrent and narrows it with rose_cast, so a null model,
 * a null iterator or an ended walk reads as no object. The two boolean checks are also free
 * functions of one RoseObject, which the VNTarquenModel_ forms wrap. The list getters clear their
 * vector before filling it, so an object with no parts or no openings gives an empty list and
 * success.
 */
#include "engine/ImportChecks.h"

#include "engine/ImportCurrent.h"
#include "engine/Model.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcObjectDefinition.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcRelDecomposes.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcRoot.h"

bool IsAggregateWithNoGeometry(RoseObject* object) {
  auto* decomposed = rose_cast<ifc2x3::IfcObject>(object);
  // Anything that is not an IfcObject, or that nothing decomposes, is false.
  if (!decomposed || decomposed->GetIsDecomposedBy().empty()) return false;
  auto* product = rose_cast<ifc2x3::IfcProduct>(object);
  // A decomposed IfcObject that is not a product has no Representation attribute at all, so it
  // counts as well.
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

VNTarquenResult VNTarquenModel_getPartGlobalIds(VNTarquenModel* model, void** iterator,
                                                std::vector<std::wstring>* globalIds) {
  auto* whole = rose_cast<ifc2x3::IfcObjectDefinition>(ImportCurrent(model, iterator));
  // Fails for a current object that is not an IfcObjectDefinition, and when there is no vector to
  // fill.
  if (!whole || !globalIds) return VNTarquen_FAILURE;
  globalIds->clear();
  for (ifc2x3::IfcRelDecomposes* relation : whole->GetIsDecomposedBy()) {
    auto related = relation->RelatedObjects();
    for (size_t k = 0; k < related.size(); ++k) {
      auto* part = rose_cast<ifc2x3::IfcRoot>(related[k]);
      // Parts that are not IfcRoot, or that have no GlobalId, are skipped, so the list can be
      // shorter than the related objects.
      const char* id = part && part->isset_GlobalId() ? part->GlobalId() : nullptr;
      // Each byte of the GlobalId becomes one wide character, with no text decoding.
      if (id) globalIds->emplace_back(id, id + std::char_traits<char>::length(id));
    }
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getOpeningEntities(VNTarquenModel* model, void** iterator, std::vector<int>* entities) {
  RoseObject* product = ImportCurrent(model, iterator);
  if (!product || !entities) return VNTarquen_FAILURE;
  entities->clear();
  // Finds the voiding relations whose RelatingBuildingElement is this product; each one gives its
  // opening's entity number, narrowed to int.
  for (RoseObject* object : product->UsedIn(ifc2x3::IfcRelVoidsElement::Domain(), "RelatingBuildingElement"))
    if (auto* relation = rose_cast<ifc2x3::IfcRelVoidsElement>(object); relation && relation->RelatedOpeningElement())
      entities->push_back(static_cast<int>(relation->RelatedOpeningElement()->EntityId()));
  return VNTarquen_SUCCESS;
}
