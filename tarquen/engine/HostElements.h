// The host elements of the products made before a crash-recovery copy, kept in the state file by a
// key that survives the restore (element id and attachment ids from the master model down), so that
// the passes before the save that read a product's element (space containment, wall joints) see it
// in a resumed export as in one that never stopped.
#pragma once

#include <cstdio>

class RoseDesign;

void HostElements_Dump(RoseDesign* design, FILE* stream);
// Gives each product of the restored data set, found by GlobalId, its element and model again; an
// element the host no longer has leaves its product without one. False when the block cannot be read.
bool HostElements_Read(RoseDesign* design, FILE* stream);
