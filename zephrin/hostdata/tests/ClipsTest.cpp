#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <hostdata/Clips.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>

namespace {

using hostdata::BoundaryPiece;

// A bounded clip is a feature of its type, asked of the feature or of the type read once: not a clip
// element's, a form top's, an opening's, nor no feature.
TEST(Clips, ABoundedClipIsAFeatureOfItsType) {
  const struct {
    int type;
    bool clip;
  } cases[] = {{hostdata::kBoundedClipType, true},
               {-100005, false},
               {-100012, false},
               {-100013, false},
               {-100009, false},
               {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(hostdata::IsBoundedClipType(c.type), c.clip);
    hsa::Owned<hsaVNFeature_free> feature(hsaVNFeature_construct(c.type));
    ASSERT_TRUE(feature);
    EXPECT_EQ(hostdata::IsBoundedClip(feature), c.clip);
  }
  EXPECT_FALSE(hostdata::IsBoundedClip(nullptr));
}

// A clip's boundary as its pieces give it: closed where each piece starts where the one before ends
// (within the tolerance, either way round) and the last comes back to the first; a gap a piece left
// out leaves is bridged. The outline runs the first piece's way, its first point not repeated.
TEST(Clips, ABoundaryClosesWhereItsPiecesMeetEndToEnd) {
  using Points = std::vector<DPoint3d>;
  const Points square = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
  const Points arcFarAway = {{400000, 300000, 0}, {399000, 301000, 0}, {398000, 300000, 0}};
  const struct {
    const char* name;
    std::vector<BoundaryPiece> pieces;
    std::optional<Points> outline;
  } cases[] = {
      {"a closed polyline", {{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 0}}}}, square},
      {"a polyline back to within the tolerance",
       {{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0.0009, 0}}}},
       square},
      {"a polyline that stops short of its start",
       {{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0.5, 0}}}},
       std::nullopt},
      {"an open polyline", {{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}}}, std::nullopt},
      {"segments end to end",
       {{{{0, 0, 0}, {4, 0, 0}}}, {{{4, 0, 0}, {4, 3, 0}, {0, 3, 0}}}, {{{0, 3, 0}, {0, 0, 0}}}},
       square},
      {"a segment written the other way round",
       {{{{0, 0, 0}, {4, 0, 0}}}, {{{0, 3, 0}, {4, 3, 0}, {4, 0, 0}}}, {{{0, 3, 0}, {0, 0, 0}}}},
       square},
      {"the first segment written the other way round",
       {{{{4, 0, 0}, {0, 0, 0}}}, {{{0, 0, 0}, {0, 3, 0}, {4, 3, 0}}}, {{{4, 3, 0}, {4, 0, 0}}}},
       Points{{4, 0, 0}, {0, 0, 0}, {0, 3, 0}, {4, 3, 0}}},
      {"an arc far from the lines beside it",
       {{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}}, {arcFarAway}, {{{4, 3, 0}, {0, 3, 0}, {0, 0, 0}}}},
       std::nullopt},
      {"two polylines that meet at one end only",
       {{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}}, {{{4, 3, 0}, {0, 3, 0}}}},
       std::nullopt},
      {"a piece left out between two, bridged",
       {{{{0, 0, 0}, {4, 0, 0}}}, {{{4, 3, 0}, {0, 3, 0}, {0, 0, 0}}, true}},
       Points{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}},
      {"a piece left out at the end, bridged", {{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, true}}, square},
      {"a line there and back", {{{{0, 0, 0}, {4, 0, 0}, {0, 0, 0}}}}, std::nullopt},
      {"no piece", {}, std::nullopt},
      {"a piece of no point", {{{}}, {{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Points> outline = hostdata::ClosedBoundary(c.pieces, 0.001);
    ASSERT_EQ(outline.has_value(), c.outline.has_value());
    if (!outline) continue;
    ASSERT_EQ(outline->size(), c.outline->size());
    for (size_t i = 0; i < outline->size(); ++i) {
      EXPECT_NEAR((*outline)[i].x, (*c.outline)[i].x, 0.001) << i;
      EXPECT_NEAR((*outline)[i].y, (*c.outline)[i].y, 0.001) << i;
    }
  }
}

}  // namespace
