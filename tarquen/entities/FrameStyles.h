// What door and window styles hold of their element: the frame parameters, and
// what the door's swing is read from.
#pragma once

#include <string>

#include <hsa/geomtypes.h>
#include <velmora/script/MapValue.h>

// The styles first: a class defined after the hidden parameter type would be
// more visible than its member list.
#include "ifc2x3/IfcDoorStyle.h"
#include "ifc2x3/IfcWindowStyle.h"

struct KCElementDescr;
struct ListModel;
struct vnbreplist;
struct vnpolylist;

// One property of the element's rows at its data-group path; hidden in the
// library as the script value it holds is.
struct VELMORA_SCRIPT_API FrameParameter {
  std::wstring m_valueType;  // the row's value type name
  CMapValue m_value;
  std::wstring m_path;
};

// One arc of a door's plan symbol in the door's local system; the y of its
// ends is taken from the centre's y.
struct DoorSwingArc {
  DPoint3d start, end, centre;
  double radius1 = 0.0, radius2 = 0.0;
  double sweep = 0.0;  // radians
};

// A door's geometry while its swing is read: held in the placement's local
// system, moved with the placement when that changes.
struct DoorGeometry {
  KCElementDescr* plan;
  vnpolylist* perforations;
  vnbreplist* breps;
  const Transform* own;
  Transform* placement;
  Transform* inverse;
};

// OverallWidth and OverallHeight of a door or window of that size in host
// units, each when it exceeds 0.0001 in the file's unit.
template <class Filling>
void FrameSize_set(Filling* product, double width, double height, double scale) {
  constexpr double SMALLEST = 0.0001;
  if (height / scale > SMALLEST) product->OverallHeight(height / scale);
  if (width / scale > SMALLEST) product->OverallWidth(width / scale);
}
// The same of a range: its x extent across, its z extent up.
template <class Filling>
void FrameSize_set(Filling* product, const DRange3d& range, double scale) {
  FrameSize_set(product, range.high.x - range.low.x, range.high.z - range.low.z, scale);
}

// The base quantity rows "Width", "Height" and "Area" of a door or window of
// that overall size (file units), when it has an area.
void FrameQuantities_add(ListModel* properties, double width, double height);
