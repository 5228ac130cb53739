// Default bodies of the helpers until their behaviours are written: they make
// nothing and answer their failure.
#include "entities/FreeFunctions.h"

int PredefinedTypeTable_lookup(const PredefinedTypeTable*, ListModel*) { return -1; }

ifc2x3::IfcRelAssociatesClassification* ClassificationRelation_findOrCreate(const ClassificationNode*) {
  return nullptr;
}
bool ClassificationRelation_matches(ifc2x3::IfcRelAssociatesClassification*, const ClassificationNode*) {
  return false;
}
ifc2x3::IfcClassification* IfcClassification_findOrCreate(const ClassificationNode*) { return nullptr; }
VNTarquenResult ClassificationSystemContext_fromConfiguration(Corvane::Classification::ClassificationCacheContext*) {
  return VNTarquen_FAILURE;
}

void CompoundPlaneAngle_parse(const wchar_t*, std::vector<int64_t>*) {}
void GetMaterialPropertyNames(ListModel*, std::vector<std::wstring>*) {}

int FormRecipeList_sortByLength(vnformrecipelist**) { return VNTarquen_FAILURE; }
double FormRecipeList_getMaxHeight(vnformrecipelist*) { return 0.0; }
int FeatureList_snapOpeningRectangles(vnfeaturelist*, double) { return VNTarquen_FAILURE; }
