// Interim answers: one line each, removed by the change that builds the real
// operation. An interim answer never reports success for work it did not do:
// it answers the operation's own failure (32768, false, null, no rows); a
// pass or sub-object with nothing to write yet runs and writes nothing.
// clang-format off
#include <algorithm>
#include <cwchar>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/geom/brep.h>
#include <hsa/port/cstring.h>
#include <hsa/port/text.h>
#include <hsa/port/wstring.h>
#include <zephrin/LogMsg.h>
#include <zephrin/Mapping.h>

#include "engine/CurrentModel.h"
#include "engine/ElementQuantities.h"
#include "engine/Interim.h"
#include "engine/MechanicalConnections.h"
#include "engine/Model.h"
#include "engine/SavePasses.h"
#include "engine/ScriptMapping.h"
#include "engine/SystemGroups.h"
#include "engine/Units.h"

using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// Project units (spatial structure issue): the library's build of the units sets them up in the current design when it is made, so the model keeps none until the export set-up of the default objects makes them.
CProjectUnits* ProjectUnits_CreateEmpty() { return nullptr; }

// clang-format on
