/*
 * Holds one file-wide context of the current model and element. Each scope copies the previous
 * context, installs its own, and restores the copy on exit, so nested scopes unwind in order and
 * element tags push and pop in pairs.
 */
#include "engine/CurrentModel.h"

#include <stepkit/rose.h>
#include <zephrin/MessageOut.h>

#include "engine/Model.h"

namespace {
CurrentModelContext g_context;
}  // namespace

CurrentModelContext* CurrentModelContext_get() { return &g_context; }

double CurrentModelContext_getScaleUORsToMeters(const CurrentModelContext* context) {
  return context && context->model ? context->model->uorScale : 1.0;
}

RoseDesign* CurrentModelContext_getDesign() {
  return g_context.model && g_context.model->design ? g_context.model->design : RoseDesign::Current();
}

CurrentModelScope::CurrentModelScope(VNTarquenModel* model, KCElementDescr* element) : m_saved(g_context) {
  g_context = {model, element};
  if (element) Corvane::IFC::CMessageOut::PushCurrentElement(element);
}

CurrentModelScope::~CurrentModelScope() {
  // Inner scopes have already restored this scope's context, so this pops exactly what the
  // constructor pushed.
  if (g_context.element) Corvane::IFC::CMessageOut::PopCurrentElement();
  g_context = m_saved;
}
