// The overall size both engines write for a door or window frame: what the frame records of it (the
// host's own size of a frame it makes, the size an imported door or window had in its file), else what
// its body measures in the frame's own axes, whatever they turn to in the world.
#pragma once

#include <hsa/geomtypes.h>

struct vnframe;

namespace hostdata {

// Across the frame (its x axis) and up it (its z axis).
struct FrameSize {
  double width = 0.0, height = 0.0;
};

// Each size the frame records (above 0) is its size; one it does not record is what its body spans
// along that axis, `body` being the range of its bodies in the frame's own axes (empty: 0).
FrameSize OverallSize(const FrameSize& recorded, const DRange3d& body);

// The sizes the frame records, in its coordinates as they are (along its axes, however long they are
// now); 0 for one it does not record, and for no frame.
FrameSize RecordedSize(const vnframe* frame);

}  // namespace hostdata
