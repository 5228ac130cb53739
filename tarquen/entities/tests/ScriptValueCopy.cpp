// The tests' own copy of the IFC2x3 build of the script values (the library
// keeps its copy hidden), with what that copy asks of its engine: no scales,
// and the rows' property at a path as the engine finds it.
#include <velmora/script/ScriptEngine.h>

#include "engine/DataGroupListModel.h"

bool ScriptEngine_GetScales(ScriptEngineScales& out) {
  out = ScriptEngineScales{};
  return false;
}

bool ScriptEngine_GetDataGroupProperty(ListModel* rows, const wchar_t* path, const wchar_t** value,
                                       const wchar_t** valueType) {
  return DataGroupListModel_getPropertyByPath(rows, path, value, valueType, nullptr, nullptr) == VNTarquen_SUCCESS;
}
