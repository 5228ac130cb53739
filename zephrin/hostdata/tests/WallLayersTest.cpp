#include <gtest/gtest.h>

#include <hostdata/WallLayers.h>

namespace {

using Fill = hostdata::LayerGapFill;

// Slack under 10 widens the layer before it whatever its kind; a wider gap is a cavity only after a
// layer of a kind that holds cavities.
TEST(WallLayers, TheGapDecidesHowItIsClosed) {
  const struct {
    double gap;
    int floorKind;
    Fill fill;
  } cases[] = {
      {-20, 50, Fill::kNone},     {0.001, 50, Fill::kNone},  {0.0011, 50, Fill::kWiden},
      {5, 49, Fill::kWiden},      {9.999, 50, Fill::kWiden}, {10, 50, Fill::kAirCavity},
      {50, 66, Fill::kAirCavity}, {50, 51, Fill::kNone},     {50, 56, Fill::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hostdata::FillOfLayerGap(c.gap, 0.001, c.floorKind), c.fill) << c.gap << " after " << c.floorKind;
}

TEST(WallLayers, AnAirCavityIsNamedByTheCatalogue) { EXPECT_EQ(hostdata::AirCavityName(), L"Air Cavity"); }

}  // namespace
