// The openings that void a building element, and an opening's tool as
// breps: what the body readers of the import cut from their host.
#include <hsa/geom/brep.h>

#include "ifc2x3/IfcBuildingElement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"

namespace ifc2x3 {

void IfcBuildingElement::GetOpenings(SetOfIfcOpeningElement* openings) {
  if (!openings) return;
  for (RoseObject* object : UsedIn(IfcRelVoidsElement::Domain(), "RelatingBuildingElement")) {
    auto* relation = rose_cast<IfcRelVoidsElement>(object);
    auto* opening = relation ? rose_cast<IfcOpeningElement>(relation->RelatedOpeningElement()) : nullptr;
    if (opening) openings->add(opening);
  }
}

VNTarquenResult IfcOpeningElement::GetToolBreps(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  auto* shape = rose_cast<IfcProductRepresentation>(Representation());
  IfcRepresentation* brep = nullptr;
  if (!shape || shape->FindBrepRepresentation(&brep) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  const auto items = brep->Items();
  if (items.empty() || !items[0]) return VNTarquen_FAILURE;
  const VNTarquenResult result = items[0]->GetBrepList(out, lengthScale, angleScale);
  Transform placement;
  if (*out && GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS)
    hsaVNBrepList_transform(*out, &placement);
  return result;
}

}  // namespace ifc2x3
