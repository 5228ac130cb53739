// Which reads of an element's property rows can find a base-quantity row: the data-group paths,
// the mapping script's and tables' texts (their data-group calls found by word, silently) and
// the set-and-name reads of classification locations and overrides.
#include <gtest/gtest.h>

#include "engine/BaseQuantityReaders.h"
#include "testing/ModelFixture.h"

using tarquen::testing::Messages;

namespace {

TEST(BaseQuantityReaders, ScriptAndExpressionTexts) {
  const struct {
    const wchar_t* text;
    bool reads;
  } cases[] = {
      // What the example's settings read.
      {L"IF (HasDG(\"ObjectIdentity/@Mark\")) RETURN 1; END_IF", false},
      {L"Map(DG(\"WallData/@FireRating\"), \"F90\", 0, \"F60\", 0, 1)", false},
      {L"HasDGcat(\"&PipeSegment\")", false},
      {L"DG(\"?ObjectIdentity/@Mark\", \"?WallData/@Mark\")", false},
      {L"HasDGprop(\"&Mark\")", false},
      {L"DG(Mark)", false},
      // A text or a comment is no call.
      {L"$t = \"DG(&Length)\"; // DG(\"&Length\")", false},
      {L"$DebugDGDump = 1", false},
      // Quantity names in any set, the quantity set, empty paths.
      {L"DG(\"&Length\")", true},
      {L"dg(\"&length\")", true},
      {L"DG(\"?&GrossVolume\")", true},
      {L"IF (HasDG(\"&NetSideArea\")) END_IF", true},
      {L"DG(\"BaseQuantities/NetVolume\")", true},
      {L"DG(\"basequantities/Mark\")", true},
      {L"DG(Length)", true},
      {L"DG(\"\")", true},
      {L"DG(\"?WallData/@Mark\", \"&Nominal\")", true},
      {L"FirstDefined(DG(\"?&Mark\"), DG(\"?&Height\"))", true},
      // Column tests: the set, a quantity name, an empty text; a text that is no display name
      // (without data groups here) compares nothing.
      {L"HasDGgroup(\"&BaseQuantities\")", true},
      {L"HasDGprop(\"&Width\")", true},
      {L"HasDGprop(\"Width\")", false},
      {L"HasDGitem(\"&\")", true},
      {L"HasDGcat(\"&\")", true},
      // Paths not known until run, the whole table, texts that do not parse.
      {L"$p = \"?&Depth\"; $v = DG($p);", true},
      {L"DG(\"Wall\" ADD \"Data/@Mark\")", true},
      {L"DG(GetEnv(\"PATH\"))", true},
      {L"DebugDGDump()", true},
      {L"DG(\"&Length\"", true},
      {L"DG(\"&Mark", true},
  };
  for (const auto& c : cases) EXPECT_EQ(BaseQuantityReaders::TextReadsBaseQuantity(c.text), c.reads) << c.text;
  EXPECT_TRUE(Messages().empty()) << "the check shows nothing";
}

TEST(BaseQuantityReaders, PathsAndSetAndNameReads) {
  const struct {
    const wchar_t* path;
    bool reads;
  } paths[] = {
      {L"WallData/@FireRating", false},
      {L"&Mark", false},
      {L"Pset/Length", false},
      {L"Length", true},
      {L"&NetVolume", true},
      {L"BaseQuantities/Anything", true},
      {L"BASEQUANTITIES/x", true},
      {L"", true},
      {L"&", true},
  };
  for (const auto& c : paths) EXPECT_EQ(BaseQuantityReaders::PathReadsBaseQuantity(c.path), c.reads) << c.path;
  const struct {
    const wchar_t *set, *name;
    bool reads;
  } reads[] = {
      {L"Classification", L"Code", false},
      {L"Classification", L"", false},
      {L"", L"Mark", false},
      {nullptr, L"Reference", false},
      {L"BaseQuantities", L"Length", true},
      {L"baseQuantities", L"", true},
      {L"", L"length", true},
      {nullptr, L"AreaOfOpenings", true},
      {nullptr, nullptr, true},
  };
  for (const auto& c : reads)
    EXPECT_EQ(BaseQuantityReaders::ReadsBaseQuantity(c.set, c.name), c.reads)
        << (c.set ? c.set : L"(null)") << " " << (c.name ? c.name : L"(null)");
}

}  // namespace
