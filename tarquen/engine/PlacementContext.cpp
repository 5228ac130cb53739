#include "engine/PlacementContext.h"

namespace {
PlacementContext* g_current = nullptr;
}  // namespace

PlacementContext::~PlacementContext() {
  if (g_current == this) g_current = nullptr;
}

PlacementContext* PlacementContext::GetCurrent() { return g_current; }

void PlacementContext::MakeCurrent() { g_current = this; }

void PlacementContext::Release() {
  if (g_current == this) g_current = nullptr;
}
