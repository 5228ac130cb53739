// Stand-ins used until the code they stand for is built into the library;
// their bodies are listed in Interim.cpp.
#pragma once

#include <tarquen/EntityTypes.h>

class CProjectUnits;

// The model's project units as its constructor makes them: empty.
CProjectUnits* ProjectUnits_CreateEmpty();
