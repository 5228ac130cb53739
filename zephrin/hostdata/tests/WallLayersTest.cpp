#include <gtest/gtest.h>

#include <hostdata/WallLayers.h>

namespace {

using Fill = hostdata::LayerGapFill;
using Rule = hostdata::LayerGapRule;

// Under both rules a gap within the tolerance is left. Beyond it the leaves' rule makes a cavity of
// every gap; the layers' rule widens the layer before slack under 10 whatever its kind, and makes a
// wider gap a cavity only after a layer of a kind that holds cavities.
TEST(WallLayers, TheGapDecidesHowItIsClosed) {
  const struct {
    double gap;
    int floorKind;
    Fill leaves;
    Fill layers;
  } cases[] = {
      {-20, 50, Fill::kNone, Fill::kNone},          {0.001, 50, Fill::kNone, Fill::kNone},
      {0.0011, 50, Fill::kAirCavity, Fill::kWiden}, {5, 49, Fill::kAirCavity, Fill::kWiden},
      {9.999, 50, Fill::kAirCavity, Fill::kWiden},  {10, 50, Fill::kAirCavity, Fill::kAirCavity},
      {50, 66, Fill::kAirCavity, Fill::kAirCavity}, {50, 51, Fill::kAirCavity, Fill::kNone},
      {50, 56, Fill::kAirCavity, Fill::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostdata::FillOfLayerGap(Rule::kLeaves, c.gap, 0.001, c.floorKind), c.leaves)
        << "leaves: " << c.gap << " after " << c.floorKind;
    EXPECT_EQ(hostdata::FillOfLayerGap(Rule::kLayers, c.gap, 0.001, c.floorKind), c.layers)
        << "layers: " << c.gap << " after " << c.floorKind;
  }
}

TEST(WallLayers, AnAirCavityIsNamedUnderEitherRule) {
  EXPECT_EQ(hostdata::AirCavityName(Rule::kLeaves), L"Air Cavity");
  EXPECT_EQ(hostdata::AirCavityName(Rule::kLayers), L"Air Cavity");
}

}  // namespace
