#include "engine/ViewDefinitionOptions.h"

namespace {
ViewDefinitionOptions* g_current = nullptr;
}  // namespace

ViewDefinitionOptions::ViewDefinitionOptions(VNTarquenModel* model) : m_model(model) { g_current = this; }

ViewDefinitionOptions::~ViewDefinitionOptions() {
  if (g_current == this) g_current = nullptr;
}

ViewDefinitionOptions* ViewDefinitionOptions::GetCurrent() { return g_current; }
