#pragma once
// The profile of a layered wall written as one swept solid: the layers'
// sweep profiles united at the lowest base, and what a layer lacks below or
// above the common extent (from the lowest base to the highest top) handed to
// the list's features as polygons or swept parts to take away.

#include <vector>

#include <hsa/geomtypes.h>

class CFormListFeatures;
struct vnbreplist;
struct vnplane;

// One layer: its sweep profile (a planar sheet in the list's coordinates, not
// owned) and the height it is swept by along the list's z axis.
struct LayerProfile {
  const vnbreplist* profile = nullptr;
  double height = 0;
};

struct LayeredProfile {
  // The united profile in the list's coordinates (owned by the caller); null
  // when the union failed.
  vnbreplist* united = nullptr;
  // A layer starts above the lowest base or ends below the highest top.
  bool hasFeatures = false;
  // The common extent along the list's z axis: from the lowest base to the
  // highest top.
  double extent = 0;
};

// The frame is the first layer's plane (its z turned to the list's z): every
// profile must be a horizontal planar sheet in it. False (nothing made, the
// features unchanged) when a profile is not. Layers without a profile are
// left out; false when none has one.
bool LayeredProfile_Make(const std::vector<LayerProfile>& layers, CFormListFeatures& features, LayeredProfile& out);
// The planar sheet's plane (every B-rep a planar sheet in one plane); false otherwise.
bool SheetList_GetPlane(const vnbreplist* sheets, vnplane* plane);
