/*
 * Tests the GUID, text-cutting, angle, configuration and model helpers. The GUID tests feed
 * 22-character global IDs and check the 36-character form written or refused. The cut tests
 * compare the text kept with the single message-centre note each cut posts. The configuration test
 * runs each case in a child process because the helper keeps the value for the life of the
 * process. The model tests use one design with a displayed and a hidden level to check colour
 * fractions and visibility, including visibility along element chains.
 */
#include <zephrin/VnHelper.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/port/guid.h>
#include <hsa/testhost.h>

#include "../src/GeoAngle.h"
#include "DesignFixture.h"
#include "TestSupport.h"

namespace {

// One global ID paired with the text it must decode to.
struct GuidCase {
  const char* globalId;
  const char* guid;  // null: refused
};

TEST(VnHelperGuid, DecodesGlobalIdsAndRefusesMalformedOnes) {
  // Only exactly 22 characters from the helper's alphabet, with a value within 128 bits, are
  // accepted. Each other case breaks one of those rules.
  const GuidCase cases[] = {
      {"0000000000000000000000", "00000000-0000-0000-0000-000000000000"},
      {"0000000000000000000001", "00000000-0000-0000-0000-000000000001"},
      {"1000000000000000000000", "40000000-0000-0000-0000-000000000000"},
      {"3$$$$$$$$$$$$$$$$$$$$$", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
      {"000000000000000000000", nullptr},    // 21 characters
      {"00000000000000000000000", nullptr},  // 23 characters
      {"0000000000-00000000000", nullptr},   // outside the alphabet
      {"4000000000000000000000", nullptr},   // above 128 bits
      {"00000000000000000000\xc3\xa9", nullptr},
      {"", nullptr},
  };
  for (const GuidCase& c : cases) {
    // 36 characters plus the terminator. The "untouched" marker must survive any refused input, so
    // a refusal writes nothing.
    char out[37] = "untouched";
    EXPECT_EQ(vnhelper_IFC2GUID(c.globalId, out), c.guid != nullptr) << c.globalId;
    EXPECT_STREQ(out, c.guid ? c.guid : "untouched") << c.globalId;
  }
  char out[37];
  // A null input or a null output is refused.
  EXPECT_FALSE(vnhelper_IFC2GUID(nullptr, out));
  EXPECT_FALSE(vnhelper_IFC2GUID("0000000000000000000000", nullptr));
}

// Builds global IDs from random GUIDs with the port library and checks the helper decodes each
// back to the same GUID.
TEST(VnHelperGuid, RoundTripsRandomGuids) {
  for (int i = 0; i < 50; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    const std::string ifc = ztest::U8(pw::GuidToIfc22(g));
    std::string expected = ztest::U8(pw::GuidToString(g, true));  // "{UPPER}"
    // Removes the braces from the upper-case string, leaving the 36-character form the helper
    // writes.
    expected = expected.substr(1, 36);
    char out[37];
    ASSERT_TRUE(vnhelper_IFC2GUID(ifc.c_str(), out)) << ifc;
    EXPECT_EQ(std::string(out), expected) << ifc;
  }
}

// Every cut is reported with its field and owner; a UTF-8 text is never cut inside a character.
TEST(VnHelperCut, TextsAreCutAtCharacterBoundsAndEachCutIsReported) {
  hsa::Session::Get().Reset();
  // Each case pairs a byte limit with the prefix expected to survive it. A limit that falls inside
  // a multi-byte character drops that whole character.
  const struct {
    std::string text;
    size_t bytes;
    std::string kept;
    bool reported;
  } cases[] = {
      {"abc", 3, "abc", false},
      {"abcd", 3, "abc", true},
      {"ab\xc3\xa9", 3, "ab", true},  // U+00E9 would be split
      {"\xe2\x82\xac\xe2\x82\xac", 5, "\xe2\x82\xac", true},
      {"", 0, "", false},
  };
  for (const auto& c : cases) {
    hsa::TheJournal().Clear();
    // The field and owner names appear in the message, and a message is posted only when something
    // was cut.
    EXPECT_EQ(vnhelper_CutUtf8(c.text, c.bytes, L"Name", L"IfcWallType"), c.kept) << c.text;
    const auto messages = ztest::MessageCentre();
    ASSERT_EQ(messages.size(), c.reported ? 1u : 0u) << c.text;
    if (c.reported) {
      EXPECT_EQ(messages[0].Get("brief"), "Name of IfcWallType cut to " + std::to_string(c.bytes) + " bytes");
    }
  }
  hsa::TheJournal().Clear();
  wchar_t out[4];
  // A buffer of 4 holds 3 characters plus the terminator, so "abcd" is cut to "abc". The true
  // result marks the cut.
  EXPECT_TRUE(vnhelper_CopyCutText(out, 4, L"abcd", L"Description", L"storey 9004"));
  EXPECT_EQ(std::wstring(out), L"abc");
  EXPECT_EQ(ztest::MessageCentre().at(0).Get("brief"), "Description of storey 9004 cut to 3 characters");
  // A text that already fits returns false and adds no message, so the journal still holds only
  // the first note.
  EXPECT_FALSE(vnhelper_CopyCutText(out, 4, L"abc", L"Description", L"storey 9004"));
  EXPECT_EQ(vnhelper_CutText(L"abc", 3, L"Name", L"x"), L"abc");
  EXPECT_EQ(ztest::MessageCentre().size(), 1u);
}

// Each nonzero part carries the sign of the angle. The fourth part holds millionths of a second,
// so 1.5″ gives 1″ and 500000.
TEST(VnHelperGeoAngle, SplitsDegreesIntoSignedCompoundAngle) {
  struct Case {
    double degrees;
    int expected[4];
  };
  const Case cases[] = {
      {-12.5, {-12, -30, 0, 0}}, {12.5, {12, 30, 0, 0}},  {0.0, {0, 0, 0, 0}},
      {45.75, {45, 45, 0, 0}},   {-0.25, {0, -15, 0, 0}}, {1.0 + 1.0 / 60 + 1.5 / 3600, {1, 1, 1, 500000}},
  };
  for (const Case& c : cases) {
    int out[4] = {99, 99, 99, 99};
    Corvane::IFC::detail::ToCompoundPlaneAngle(c.degrees, out);
    // Only the fourth part may be off by 1, since it is derived from a fraction of a second.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.expected[k], k == 3 ? 1 : 0) << c.degrees << " part " << k;
  }
}

// The switch is cached for the life of the process, so each case runs in a child.
TEST(VnHelperSwitch, IgnoreConstructionElementsIsReadOnce) {
  // Undefined reads as true. "0", "" and "no" read as false; "1" and "7" read as true.
  struct Case {
    const wchar_t* value;  // null: undefined
    bool expected;
  };
  const Case cases[] = {{nullptr, true}, {L"0", false}, {L"1", true}, {L"7", true}, {L"", false}, {L"no", false}};
  // A fresh process per case: other tests of this program may have read the switch already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    // The second read must match the first even after the value is redefined to its opposite,
    // which shows the value is read once.
    EXPECT_EXIT(
        {
          hsa::Session::Get().Reset();
          if (c.value) hsa::Session::Get().DefineCfg(L"IFC_EXP_IgnoreConctructionElems", c.value);
          const bool first = vnhelper_config_IgnoreConstructionElems();
          hsa::Session::Get().DefineCfg(L"IFC_EXP_IgnoreConctructionElems", first ? L"0" : L"1");
          const bool second = vnhelper_config_IgnoreConstructionElems();
          std::exit(first == c.expected && second == first ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (c.value ? ztest::U8(c.value) : "undefined");
  }
}

// Elements 3 and 4 are hidden cells, one with a component on the displayed level. 5 to 7 carry
// form, compound-form and frame labels. Element 8 sits on level 9, which the design does not
// define.
const char* kDesign = R"({"format": "hsa-design/1", "nextElementId": 100,
  "models": [{"id": 0, "name": "M", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
    "colourTable": {"5": [255, 128, 0], "6": [0, 0, 255]},
    "levels": [{"id": 1, "name": "Shown", "displayed": true, "colour": 6},
               {"id": 2, "name": "Hidden", "displayed": false, "colour": 5}],
    "elements": [
      {"id": 1, "type": 3, "level": 1, "vertices": [[0, 0, 0], [1, 0, 0]]},
      {"id": 2, "type": 3, "level": 2, "vertices": [[0, 0, 0], [1, 0, 0]]},
      {"id": 3, "type": 2, "level": 2, "name": "C", "origin": [0, 0, 0], "components": [
          {"id": 31, "type": 3, "level": 2, "vertices": [[0, 0, 0], [1, 0, 0]]},
          {"id": 32, "type": 3, "level": 1, "vertices": [[0, 0, 0], [1, 0, 0]]}]},
      {"id": 4, "type": 2, "level": 2, "name": "C", "origin": [0, 0, 0], "components": [
          {"id": 41, "type": 3, "level": 2, "vertices": [[0, 0, 0], [1, 0, 0]]}]},
      {"id": 5, "type": 2, "level": 2, "name": "W", "origin": [0, 0, 0],
       "label": {"kind": "form", "family": "Wall", "part": "Brick"}, "components": [
          {"id": 51, "type": 3, "level": 2, "vertices": [[0, 0, 0], [1, 0, 0]]}]},
      {"id": 6, "type": 2, "level": 2, "name": "W", "origin": [0, 0, 0],
       "label": {"kind": "compoundForm", "family": "Wall", "part": "Cavity"}, "components": [
          {"id": 61, "type": 3, "level": 2, "vertices": [[0, 0, 0], [1, 0, 0]]}]},
      {"id": 7, "type": 2, "level": 2, "name": "F", "origin": [0, 0, 0],
       "label": {"kind": "frame", "family": "Door", "part": "Single"}, "components": [
          {"id": 71, "type": 3, "level": 2, "vertices": [[0, 0, 0], [1, 0, 0]]}]},
      {"id": 8, "type": 3, "level": 9, "vertices": [[0, 0, 0], [1, 0, 0]]}
    ]}]})";

// Every test of this fixture starts with `kDesign` loaded.
class VnHelperModel : public ztest::DesignFixture {
 protected:
  VnHelperModel() : DesignFixture(kDesign, "helpers.plx") {}
};

TEST_F(VnHelperModel, ColourFractionsAreCutAfterTwelveDecimals) {
  struct Case {
    int colour;
    int level;
    DPoint3d expected;
  };
  const double half = 501960784313.0 / 1e12;  // 128 / 255 cut, not rounded
  // Colour -1 takes the level's colour: level 2 gives colour 5 and level 1 gives colour 6. Colour
  // 300 is not in the table and gives black.
  const Case cases[] = {
      {5, 0, {1.0, half, 0.0}},
      {-1, 2, {1.0, half, 0.0}},  // the level's colour
      {-1, 1, {0.0, 0.0, 1.0}},
      {300, 0, {0.0, 0.0, 0.0}},  // no such colour
  };
  for (const Case& c : cases) {
    DPoint3d rgb{7, 7, 7};
    vnhelper_GetRBGFractions(c.colour, c.level, hsaModelRef_getActive(), &rgb);
    EXPECT_EQ(rgb.x, c.expected.x) << c.colour << "/" << c.level;
    EXPECT_EQ(rgb.y, c.expected.y) << c.colour << "/" << c.level;
    EXPECT_EQ(rgb.z, c.expected.z) << c.colour << "/" << c.level;
  }
  // A null model and a null output must not crash.
  vnhelper_GetRBGFractions(5, 0, nullptr, nullptr);  // no crash without an output
}

TEST_F(VnHelperModel, VisibilityFollowsLevelsComponentsChainAndFormLabels) {
  struct Case {
    uint64_t id;
    bool onVisibleLevel;
    bool visibleForExport;
  };
  // Form and compound-form labels are visible for export even on a hidden level; the frame label
  // is not. A cell is on a visible level when any one of its components is.
  const Case cases[] = {
      {1, true, true},    // displayed level
      {2, false, false},  // hidden level
      {3, true, true},    // hidden cell, one displayed component
      {4, false, false},  // hidden cell, hidden components
      {5, false, true},   // form
      {6, false, true},   // compound form
      {7, false, false},  // other framework label
      {8, false, false},  // unknown level
  };
  for (const Case& c : cases) {
    const KCElementDescr* e = Element(c.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(vnhelper_isOnVisibleLevel(e), c.onVisibleLevel) << c.id;
    EXPECT_EQ(vnhelper_isVisibleForExport(e), c.visibleForExport) << c.id;
  }
  EXPECT_FALSE(vnhelper_isOnVisibleLevel(nullptr));
  EXPECT_FALSE(vnhelper_isVisibleForExport(nullptr));
}

TEST_F(VnHelperModel, OneDisplayedElementLaterInTheChainSuffices) {
  KCElementDescr* hidden = Element(2);
  KCElementDescr* shown = Element(1);
  ASSERT_TRUE(hidden && shown);
  // Links the hidden element to the shown one for the two checks, so the whole chain counts and
  // not just its first element.
  hidden->next = shown;
  const bool chain = vnhelper_isOnVisibleLevel(hidden);
  const bool reversedStart = vnhelper_isOnVisibleLevel(shown);
  // Unlinks before the checks, so the last one sees the hidden element alone.
  hidden->next = nullptr;
  EXPECT_TRUE(chain);
  EXPECT_TRUE(reversedStart);
  EXPECT_FALSE(vnhelper_isOnVisibleLevel(hidden));
}

}  // namespace
