#include "engine/ProjectUnits.h"

#include <velmora/script/ProjectUnits.h>

void ProjectUnits_Free(CProjectUnits*& units) {
  delete units;
  units = nullptr;
}
