#pragma once
// The receiver of an opening subtracts it from the body of the element it
// voids, so that body is the element's before the opening. A host element can
// already carry the opening's hole in its own outline (a slab drawn with the
// hole of the shaft that is an element of its own): each hole of the element's
// extruded bodies whose prism fills the opening's world range (within the
// point tolerance) is closed, and a profile left without holes becomes the
// profile of its outline. Other bodies, and holes of another extent, stay.

#include <hsa/geomtypes.h>

struct VoidHost;

// True when a hole was closed. Host units for the range and the host's global transform.
bool VoidedBody_CloseHolesOfOpening(const VoidHost& host, const DRange3d& opening);
