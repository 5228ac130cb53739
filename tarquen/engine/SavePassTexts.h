// The texts that the save passes read from the entities but the data set does not hold (the
// zone names of spaces, the spaces that elements name), kept in the crash-recovery state so
// that a resumed export makes the same zones and assignments as one that never stopped.
#pragma once

#include <cstdio>

class RoseDesign;

void SavePassTexts_Dump(RoseDesign* design, FILE* stream);
// Gives the texts back to the entities of the restored data set, found by GlobalId; a state
// without the block gives nothing.
void SavePassTexts_Read(RoseDesign* design, FILE* stream);
