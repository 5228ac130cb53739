// When a level hides what lies on it, as both engines leave hidden elements out. Only a level the
// model holds and has switched off hides: an element on a level the model does not hold (the forms
// the import writes into a design without levels lie on level 0) is written.
#pragma once

#include <cstdint>

#include <hsa/core/element.h>

namespace hostdata {

// The model holds the level and does not display it.
bool IsLevelHidden(PlxModelRef* model, uint32_t level);

// The element, one of its components, or an element chained after it lies on a level its model does
// not hide.
bool IsOnShownLevel(const KCElementDescr* element);

}  // namespace hostdata
