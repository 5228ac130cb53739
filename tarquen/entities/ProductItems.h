// Every item of every representation of a product's shape, in file order.
#pragma once

#include <type_traits>

#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"

// Calls visit(representation, item) for each item until visit answers true
// (a void visit walks them all); answers whether a visit answered true.
template <class Visit>
bool ForEachShapeItem(ifc2x3::IfcProduct* product, Visit visit) {
  ifc2x3::IfcProductRepresentation* shape = product ? product->GetShape() : nullptr;
  if (!shape) return false;
  const auto representations = shape->Representations();
  for (size_t i = 0; i < representations.size(); ++i) {
    ifc2x3::IfcRepresentation* representation = representations[i];
    if (!representation) continue;
    const auto items = representation->Items();
    for (size_t k = 0; k < items.size(); ++k) {
      ifc2x3::IfcRepresentationItem* item = items[k];
      if (!item) continue;
      if constexpr (std::is_void_v<decltype(visit(representation, item))>)
        visit(representation, item);
      else if (visit(representation, item))
        return true;
    }
  }
  return false;
}
