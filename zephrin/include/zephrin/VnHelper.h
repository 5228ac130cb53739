#pragma once
// Plain helper functions shared by both IFC engines and the plug-in.

#include <hsa/geomtypes.h>

class PlxModelRef;
struct KCElementDescr;

extern "C" {

// GUID text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper case) of a
// 22-character IFC GlobalId into out (at least 37 bytes). False for another
// length, a character outside the IFC alphabet or a first character above "3"
// (more than 128 bits); out is then untouched.
bool vnhelper_IFC2GUID(const char* globalId, char* out);

// The element colour (-1: the colour of the level in the model) as RGB
// fractions, each cut after 12 decimals; (0, 0, 0) when it has no RGB value.
void vnhelper_GetRBGFractions(int colour, int level, PlxModelRef* model, DPoint3d* rgb);

// IFC_EXP_IgnoreConctructionElems, read once per process: undefined true,
// else its integer value != 0.
bool vnhelper_config_IgnoreConstructionElems();

// True when the element, or any element after it in its chain or nested in
// one of them, lies on a displayed level.
bool vnhelper_isOnVisibleLevel(const KCElementDescr* element);
// Framework compound forms and form types always; others by their levels.
bool vnhelper_isVisibleForExport(const KCElementDescr* element);

}
