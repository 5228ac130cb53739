// The forms of one product: the import saves a product of several forms (the flights of a stair,
// say) as forms of one graphic group, each labelled with the product's class (part family "IFC"),
// and both engines write such a group as one product, its forms one body. Forms of a graphic group
// the design makes itself (labelled by their part family) stay products of their own.
#pragma once

#include <cstdint>

#include <hsa/core/element.h>

struct vnlabel;

namespace hostdata {

// The graphic group whose forms make one product with this form; 0 when the form is a product of
// its own (no form label, another family than "IFC" in any case, or no graphic group).
uint32_t ProductGraphicGroup(const KCElementDescr& form, const vnlabel* label);

}  // namespace hostdata
