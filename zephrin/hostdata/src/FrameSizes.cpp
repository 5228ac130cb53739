/*
 * Works out a frame's width and height. RecordedSize scales the stored size by the lengths of the
 * frame's local x and z axes. OverallSize keeps each positive recorded value and otherwise takes
 * the body range's x or z extent.
 */
#include <hostdata/FrameSizes.h>

#include <algorithm>

#include <hsa/framework/frames.h>

namespace hostdata {

FrameSize OverallSize(const FrameSize& recorded, const DRange3d& body) {
  const auto span = [](double low, double high) { return std::max(high - low, 0.0); };
  return {recorded.width > 0 ? recorded.width : span(body.low.x, body.high.x),
          recorded.height > 0 ? recorded.height : span(body.low.z, body.high.z)};
}

FrameSize RecordedSize(const vnframe* frame) {
  double width = 0, height = 0;
  Transform own;
  // Any failure to read the size or the local coordinates returns a default-constructed FrameSize.
  if (!frame || hsaVNFrame_getSize(frame, &width, &height, nullptr) != 0 || hsaVNFrame_getLocalCoords(frame, &own) != 0)
    return {};
  const auto length = [&](int axis) {
    return DVec3d{own.form3d[0][axis], own.form3d[1][axis], own.form3d[2][axis]}.Magnitude();
  };
  return {std::max(width, 0.0) * length(0), std::max(height, 0.0) * length(2)};
}

}  // namespace hostdata
