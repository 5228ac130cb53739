// The process-wide switch of the project units set by the model-view
// definition (off at load): with it an imperial project length unit gets no
// conversion-based area and volume units, square and cubic metres instead.
// It stays as set for later exports of the process.
#pragma once

void ModelViewUnits_Set(bool on);
bool ModelViewUnits_IsOn();
