/*
 * Tells whether elements lie on levels shown in their model; a level counts as hidden only when
 * the host reports it undisplayed.
 */
#include <hostdata/Levels.h>

#include <hsa/core/level.h>

namespace hostdata {

bool IsLevelHidden(PlxModelRef* model, uint32_t level) {
  bool displayed = true;
  return model && hsaLevel_getDisplay(&displayed, model, level) == HSA_SUCCESS && !displayed;
}

// True if any element in the chain, or any component beneath it, lies on such a level.
bool IsOnShownLevel(const KCElementDescr* element) {
  for (const KCElementDescr* e = element; e; e = e->next) {
    if (!IsLevelHidden(e->modelRef, e->el.level)) return true;
    if (e->components && IsOnShownLevel(e->components)) return true;
  }
  return false;
}

}  // namespace hostdata
