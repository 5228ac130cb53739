/*
 * Tests level and colour calls against a design loaded in SetUp. The design has one hidden level 2
 * named A-WALL with colour 3, a colour-table override that makes index 3 the RGB (200, 40, 40),
 * and active level 2 and colour 3. Each test reads the model that this load made active.
 */
#include <hsa/core/level.h>
#include <hsa/core/model.h>

#include "helpers.h"

namespace {
using hostest::HostTest;
class LevelTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(S().LoadDesignText(R"({"format": "hsa-design/1", "session": {"active": {"level": 2, "colour": 3}},
      "models": [{"levels": [{"id": 2, "name": "A-WALL", "displayed": false, "colour": 3}],
                  "colourTable": {"3": [200, 40, 40]}}]})",
                                   "l.plx"));
  }
};

TEST_F(LevelTest, NamesDisplayAndColoursOfLevels) {
  PlxModelRef* m = hsaModelRef_getActive();
  wchar_t name[512] = L"x";
  // An unknown level id fails and leaves an empty name, replacing the "x" put there before.
  EXPECT_EQ(hsaLevel_getName(m, 9, name, 512), HSA_ERROR);
  EXPECT_STREQ(name, L"");
  ASSERT_EQ(hsaLevel_getName(m, 2, name, 512), HSA_SUCCESS);
  EXPECT_STREQ(name, L"A-WALL");
  bool shown = true;
  ASSERT_EQ(hsaLevel_getDisplay(&shown, m, 2), HSA_SUCCESS);
  EXPECT_FALSE(shown);
  EXPECT_EQ(hsaLevel_getElementColor(m, 2), 3);
  uint32_t id = 0;
  ASSERT_EQ(hsaLevel_create(m, L"NEW", &id), HSA_SUCCESS);
  // NEW gets id 3, the one after level 2. Creating the same name again fails, and so does a name
  // with "/".
  EXPECT_EQ(id, 3u);
  EXPECT_EQ(hsaLevel_create(m, L"NEW", &id), HSA_ERROR);
  EXPECT_EQ(hsaLevel_create(m, L"a/b", &id), HSA_ERROR);
  ASSERT_EQ(hsaLevel_getIdByName(m, L"NEW", &id), HSA_SUCCESS);
  EXPECT_EQ(id, 3u);
  EXPECT_EQ(hsaActive_getLevel(), 2u);
  EXPECT_EQ(hsaActive_getColor(), 3);
}

TEST_F(LevelTest, LevelNameCharacters) {
  struct Case {
    const wchar_t* name;
    bool valid;
    const wchar_t* replaced;
    int count;
  } cases[] = {
      {L"A-WALL 1", true, L"A-WALL 1", 0},
      {L"", false, L"", 0},
      {L"a\\b/c", false, L"a_b_c", 2},
      {L"x:y*z?", false, L"x_y_z_", 3},
      {L"\"<>|,", false, L"_____", 5},
      {L"tab\there", false, L"tab_here", 1},
      {L"\u00e9t\u00e9", true, L"\u00e9t\u00e9", 0},
  };
  // Each invalid character becomes "_" and is counted, so "x:y*z?" gives 3. The empty name is
  // invalid even though nothing is replaced, and non-ASCII letters stay valid.
  for (const auto& c : cases) {
    EXPECT_EQ(hsaLevelName_hasValidCharacters(c.name), c.valid) << c.name;
    std::wstring s = c.name;
    EXPECT_EQ(hsaLevelName_replaceInvalidCharacters(s.data()), c.count) << c.name;
    EXPECT_EQ(s, c.replaced);
  }
}

TEST_F(LevelTest, ColourTableWithOverridesBothWays) {
  PlxModelRef* m = hsaModelRef_getActive();
  RgbColorDef c;
  ASSERT_EQ(hsaColor_elementColorToRGB(&c, nullptr, m, 3, 0), HSA_SUCCESS);
  EXPECT_EQ(c.red, 200);  // the file's override
  EXPECT_EQ(c.green, 40);
  // This overload, given no model, uses the default table, where index 3 has red 255.
  ASSERT_EQ(hsaColor_elementColorToRGB(3, nullptr, &c, nullptr, false), HSA_SUCCESS);  // default table
  EXPECT_EQ(c.red, 255);
  // Indexes run from 0 to 255, so 256 and -1 fail.
  EXPECT_EQ(hsaColor_elementColorToRGB(&c, nullptr, m, 256, 0), HSA_ERROR);
  EXPECT_EQ(hsaColor_elementColorToRGB(&c, nullptr, m, -1, 0), HSA_ERROR);
  // Every index maps back to itself or to a lower index of the same colour.
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(hsaColor_elementColorToRGB(&c, nullptr, m, i, 0), HSA_SUCCESS);
    // Going back from RGB gives the lowest index with that colour, so an index whose colour also
    // appears lower maps down, never up.
    const int back = hsaColor_elementColorFromRGB(m, &c);
    RgbColorDef d;
    hsaColor_elementColorToRGB(&d, nullptr, m, back, 0);
    EXPECT_LE(back, i);
    EXPECT_TRUE(d.red == c.red && d.green == c.green && d.blue == c.blue) << i;
  }
  // Nearest colours, in the model's table and in the default one (no model).
  const struct {
    PlxModelRef* model;
    int red, green, blue, index;
  } nearest[] = {{m, 199, 41, 40, 3}, {nullptr, 254, 1, 1, 3}, {nullptr, 250, 250, 250, 0}};
  // The nearest colour wins: (199, 41, 40) is closest to the override at 3. Without a model, the
  // default table is searched.
  for (const auto& n : nearest)
    EXPECT_EQ(hsaColor_elementColorFromRGB(n.red, n.green, n.blue, n.model), n.index) << n.red << " " << n.green;
}

}  // namespace
