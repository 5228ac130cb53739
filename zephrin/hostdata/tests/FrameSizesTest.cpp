#include <gtest/gtest.h>

#include <hostdata/FrameSizes.h>
#include <hsa/core/owned.h>
#include <hsa/framework/frames.h>

#include "Boxes.h"

namespace {

using hostdata::testing::Box;

// A size the frame records wins over its body, each on its own; one it does not record is what the
// body spans along that axis of the frame; an empty body spans nothing.
TEST(FrameSizes, ARecordedSizeWinsAndTheBodyGivesTheRest) {
  const DRange3d door = Box(-20, 75, 0, 880, 125, 2100);
  const struct {
    const char* what;
    hostdata::FrameSize recorded;
    DRange3d body;
    double width, height;
  } cases[] = {
      {"both recorded", {800, 2000}, door, 800, 2000},
      {"the width alone", {800, 0}, door, 800, 2100},
      {"the height alone", {0, 2000}, door, 900, 2000},
      {"none: the body", {0, 0}, door, 900, 2100},
      {"none and no body", {0, 0}, DRange3d::Empty(), 0, 0},
      {"recorded, no body", {800, 2000}, DRange3d::Empty(), 800, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const hostdata::FrameSize size = hostdata::OverallSize(c.recorded, c.body);
    EXPECT_DOUBLE_EQ(size.width, c.width);
    EXPECT_DOUBLE_EQ(size.height, c.height);
  }
}

// The record is read along the frame's axes as they are: turned it stays, scaled it grows with them;
// a frame that records nothing, or no frame, has none.
TEST(FrameSizes, TheRecordIsReadAlongTheFramesAxes) {
  hsa::Owned<hsaVNFrame_free> frame(hsaVNFrame_construct(52));
  ASSERT_NE(frame.get(), nullptr);
  EXPECT_DOUBLE_EQ(hostdata::RecordedSize(frame).width, 0);
  EXPECT_DOUBLE_EQ(hostdata::RecordedSize(nullptr).height, 0);
  ASSERT_EQ(hsaVNFrame_setSize(frame, 900, 2100, 0), 0);
  Transform turned;
  turned.InitFromOriginAndVectors(DPoint3d{5000, 2000, 0}, DVec3d{0, 1, 0}, DVec3d{-1, 0, 0}, DVec3d{0, 0, 1});
  Transform scaled;
  scaled.InitFromOriginAndVectors(DPoint3d{0, 0, 0}, DVec3d{0, 0.5, 0}, DVec3d{-0.5, 0, 0}, DVec3d{0, 0, 2});
  const struct {
    const char* what;
    const Transform* own;
    double width, height;
  } cases[] = {{"turned a quarter", &turned, 900, 2100}, {"scaled", &scaled, 450, 4200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(hsaVNFrame_setLocalCoords(frame, c.own), 0);
    const hostdata::FrameSize size = hostdata::RecordedSize(frame);
    EXPECT_DOUBLE_EQ(size.width, c.width);
    EXPECT_DOUBLE_EQ(size.height, c.height);
  }
}

}  // namespace
