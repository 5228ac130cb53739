// What the script values and the project units, built a second time into
// this library, ask of their engine: answered from the current model.
#include <cmath>

#include <hostdata/Units.h>
#include <hsa/core/model.h>
#include <stepkit/rose.h>
#include <velmora/script/ScriptEngine.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/ModelViewUnits.h"
#include "engine/ViewDefinitionOptions.h"

namespace {
// Set by ModelViewUnits_Set and read by the scale and unit queries below; it is one flag for the
// whole process, not one per model.
bool g_modelViewUnits = false;
}  // namespace

void ModelViewUnits_Set(bool on) { g_modelViewUnits = on; }
bool ModelViewUnits_IsOn() { return g_modelViewUnits; }

bool ScriptEngine_GetScales(ScriptEngineScales& out) {
  out = ScriptEngineScales{};
  const VNTarquenModel* model = CurrentModelContext_get()->model;
  // A missing model or a non-positive scale returns false with the scales left at their defaults.
  // Example: uorScale 1000 gives length 0.001, area 1e-6 and volume 1e-9.
  const double s = model ? model->uorScale : 0.0;
  if (!(s > 0.0)) return false;
  out.length = 1.0 / s;
  out.area = out.length * out.length;
  out.volume = out.area * out.length;
  // Square and cubic metres whatever the project length unit.
  if (g_modelViewUnits) {
    // Area and volume then come from the active host model's units per metre instead of the model
    // scale.
    const double uorPerMetre = hostdata::UorsPerMetre(hsaModelRef_getActive());
    out.area = 1.0 / (uorPerMetre * uorPerMetre);
    out.volume = out.area / uorPerMetre;
  }
  return true;
}

bool ScriptEngine_AreaVolumeInSquareMetres() { return g_modelViewUnits; }

CProjectUnits* ScriptEngine_ProjectUnits() {
  const VNTarquenModel* model = CurrentModelContext_get()->model;
  return model ? model->projectUnits : nullptr;
}

bool ScriptEngine_IsClassAllowed(const char* className) {
  ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
  const RoseDomain* type = RoseDomain::Find(RoseDesign::Current(), className ? className : "");
  // A class is allowed unless a view definition exists, knows the class and rejects it; an unknown
  // or null class name is allowed.
  return !options || !type || options->IsEntityTypeAllowed(type);
}

bool ScriptEngine_GetDataGroupProperty(ListModel* rows, const wchar_t* path, const wchar_t** value,
                                       const wchar_t** valueType) {
  return DataGroupListModel_getPropertyByPath(rows, path, value, valueType, nullptr, nullptr) == VNTarquen_SUCCESS;
}
