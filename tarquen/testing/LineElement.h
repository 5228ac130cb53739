// A line element of the active model, as the export walk hands it over.
#pragma once

#include <cstdint>

#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>

namespace tarquen::testing {

inline KCElementDescr LineElement(uint32_t level, int colour) {
  KCElementDescr element;
  element.modelRef = hsaModelRef_getActive();
  element.el.type = HSA_LINE_ELM;
  element.el.level = level;
  element.el.colour = static_cast<uint8_t>(colour);
  return element;
}

}  // namespace tarquen::testing
