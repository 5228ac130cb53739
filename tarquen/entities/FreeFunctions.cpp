// Default bodies of the helpers until their behaviours are written: they make
// nothing and answer their failure.
#include "entities/FreeFunctions.h"

void GetMaterialPropertyNames(ListModel*, std::vector<std::wstring>*) {}

int FormRecipeList_sortByLength(vnformrecipelist**) { return VNTarquen_FAILURE; }
double FormRecipeList_getMaxHeight(vnformrecipelist*) { return 0.0; }
int FeatureList_snapOpeningRectangles(vnfeaturelist*, double) { return VNTarquen_FAILURE; }
