// The model's project units (sub-object 4): the library's build of the
// script library's units, reached only through these calls so that the
// model block never sees its hidden class.
#pragma once

class CProjectUnits;

// Frees the units (null: nothing) and clears the pointer.
void ProjectUnits_Free(CProjectUnits*& units);
