#include <gtest/gtest.h>

#include <hostdata/Openings.h>

namespace {

DRange3d Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  DRange3d r;
  r.low = {x0, y0, z0};
  r.high = {x1, y1, z1};
  return r;
}

// A shaft through a slab voids the slab, not the wall below it that it touches, nor the wall above;
// of two hosts the one it shares most with; none when it lies in nothing.
TEST(Openings, AnOpeningVoidsTheElementItSharesMostWith) {
  const DRange3d shaft = Box(5000, 4000, 2800, 7000, 5000, 3000);
  const std::vector<DRange3d> hosts = {
      Box(0, 3900, 0, 8000, 4100, 2800),        // wall below: touches only
      Box(-100, -100, 2800, 8100, 6100, 3000),  // the slab
      Box(0, 3900, 3000, 8000, 4100, 5800),     // wall above: touches only
  };
  EXPECT_EQ(hostdata::VoidedHost(shaft, hosts, 0.1), std::optional<size_t>(1));
  const std::vector<DRange3d> two = {Box(5000, 4000, 2900, 6000, 5000, 3000), Box(5000, 4000, 2800, 7000, 5000, 3000)};
  EXPECT_EQ(hostdata::VoidedHost(shaft, two, 0.1), std::optional<size_t>(1));
  EXPECT_EQ(hostdata::VoidedHost(shaft, {hosts[0], hosts[2]}, 0.1), std::nullopt);
  EXPECT_EQ(hostdata::VoidedHost(shaft, {}, 0.1), std::nullopt);
}

}  // namespace
