/*
 * Tests the configuration-variable API: defining, reading, levels, removal, copying into a bounded
 * buffer, the revision counter, variables defined by a loaded design, and reset hooks. Resets go
 * through hsa::Session::Get().Reset(). The reset-hook tests share the counter g_resets, and each
 * test sets it to zero before registering.
 */
#include <hsa/core/cfg.h>
#include <hsa/core/reset.h>
#include <hsa/testhost.h>

#include <cstdint>
#include <functional>
#include <string>

#include "helpers.h"

namespace {
using hostest::HostTest;
class CfgTest : public HostTest {};

TEST_F(CfgTest, UndefinedAndEmptyAreDifferentAnswers) {
  wchar_t value[16] = L"untouched";
  // The last argument is the buffer size in wchar_t units and matches value[16].
  EXPECT_EQ(hsaSystem_getCfgVar(value, L"NOPE", 16), HSA_ERROR);
  EXPECT_STREQ(value, L"untouched");  // left alone when undefined
  ASSERT_EQ(hsaSystem_defineCfgVar(L"EMPTY", L""), HSA_SUCCESS);
  EXPECT_EQ(hsaSystem_getCfgVar(value, L"EMPTY", 16), HSA_SUCCESS);
  EXPECT_STREQ(value, L"");
  EXPECT_EQ(hsaSystem_getCfgVar(nullptr, L"EMPTY"), HSA_SUCCESS);  // existence test
  EXPECT_EQ(hsaSystem_getCfgVar(nullptr, L"empty"), HSA_ERROR);    // case counts
  std::wstring w = L"x";
  EXPECT_EQ(hsaSystem_getCfgVar(w, L"EMPTY"), HSA_SUCCESS);
  EXPECT_EQ(w, L"");
  EXPECT_EQ(hsaSystem_undefineCfgVar(L"EMPTY"), HSA_SUCCESS);
  // A second removal of the same name fails, so undefine reports whether anything was there to
  // remove.
  EXPECT_EQ(hsaSystem_undefineCfgVar(L"EMPTY"), HSA_ERROR);
  EXPECT_EQ(hsaSystem_getCfgVar(w, L"EMPTY"), HSA_ERROR);
}

TEST_F(CfgTest, EachNameAnswersItsOwnValue) {
  // Names of one length and of others, prefixes among them, defined in no order.
  const std::wstring names[] = {L"AB", L"BA", L"ABC", L"A", L"ZZ", L"AAAA", L"B", L"ZZZ"};
  // If a lookup matched on a prefix, "A" or "AB" would answer with the value of a longer name.
  for (const std::wstring& name : names)
    ASSERT_EQ(hsaSystem_defineCfgVar(name.c_str(), (L"v:" + name).c_str()), HSA_SUCCESS);
  ASSERT_EQ(hsaSystem_undefineCfgVar(L"BA"), HSA_SUCCESS);
  for (const std::wstring& name : names) {
    std::wstring value;
    // BA was removed above, so its read fails and leaves value empty. Every other name answers
    // "v:" plus itself, for example "ABC" gives "v:ABC".
    const bool defined = name != L"BA";
    EXPECT_EQ(hsaSystem_getCfgVar(value, name.c_str()), defined ? HSA_SUCCESS : HSA_ERROR) << name;
    EXPECT_EQ(value, defined ? L"v:" + name : L"") << name;
    // Removing each name as it is checked leaves none of these names defined when the test ends.
    EXPECT_EQ(hsaSystem_undefineCfgVar(name.c_str()), defined ? HSA_SUCCESS : HSA_ERROR) << name;
  }
}

// The revision moves with each change of the variables, a reset among them, and with nothing else.
TEST_F(CfgTest, RevisionMovesWithEachChangeOnly) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool changes;
  };
  // Defining the same value again still counts as a change, while reads and refused or empty
  // operations do not.
  const Step steps[] = {
      {"a definition", [] { hsaSystem_defineCfgVar(L"R", L"one"); }, true},
      {"reads",
       [] {
         std::wstring value;
         int level = 0;
         hsaSystem_getCfgVar(value, L"R");
         hsaSystem_getCfgVar(nullptr, L"R");
         hsaSystem_getCfgVarLevel(&level, L"R");
       },
       false},
      {"the same value again", [] { hsaSystem_defineCfgVar(L"R", L"one"); }, true},
      {"a refused definition", [] { hsaSystem_defineCfgVar(L"", L"x"); }, false},
      {"a removal", [] { hsaSystem_undefineCfgVar(L"R"); }, true},
      {"a removal of nothing", [] { hsaSystem_undefineCfgVar(L"R"); }, false},
      {"a reset", [] { hsa::Session::Get().Reset(); }, true},
  };
  for (const Step& step : steps) {
    // Only whether the revision moved is checked, not by how much.
    const std::uint64_t before = hsaSystem_getCfgRevision();
    step.act();
    EXPECT_EQ(hsaSystem_getCfgRevision() != before, step.changes) << step.what;
  }
}

TEST_F(CfgTest, LevelsAreKeptAndRedefinitionReplaces) {
  int level = -1;
  EXPECT_EQ(hsaSystem_getCfgVarLevel(&level, L"V"), HSA_ERROR);
  ASSERT_EQ(hsaSystem_defineCfgVar(L"V", L"one", 2), HSA_SUCCESS);
  ASSERT_EQ(hsaSystem_getCfgVarLevel(&level, L"V"), HSA_SUCCESS);
  EXPECT_EQ(level, 2);
  ASSERT_EQ(hsaSystem_defineCfgVar(L"V", L"two"), HSA_SUCCESS);  // new definitions take level 6
  ASSERT_EQ(hsaSystem_getCfgVarLevel(&level, L"V"), HSA_SUCCESS);
  EXPECT_EQ(level, 6);
  // Level 8, a null name and an empty name are each refused.
  EXPECT_EQ(hsaSystem_defineCfgVar(L"V", L"x", 8), HSA_ERROR);
  EXPECT_EQ(hsaSystem_defineCfgVar(nullptr, L"x"), HSA_ERROR);
  EXPECT_EQ(hsaSystem_defineCfgVar(L"", L"x"), HSA_ERROR);
}

TEST_F(CfgTest, CopiesAtMostMaxCharsMinusOneUtf16Units) {
  // U+1F600 is two UTF-16 units and must not be split.
  ASSERT_EQ(hsaSystem_defineCfgVar(L"LONG", L"ab\U0001F600cd"), HSA_SUCCESS);
  struct Case {
    int maxChars;
    const wchar_t* expected;
  } cases[] = {{1, L""}, {3, L"ab"}, {4, L"ab"}, {5, L"ab\U0001F600"}, {1024, L"ab\U0001F600cd"}};
  for (const auto& c : cases) {
    wchar_t buf[16];
    // The '#' fill means a copy left without a terminator would fail EXPECT_STREQ.
    std::fill(std::begin(buf), std::end(buf), L'#');
    ASSERT_EQ(hsaSystem_getCfgVar(buf, L"LONG", c.maxChars), HSA_SUCCESS);
    EXPECT_STREQ(buf, c.expected) << "maxChars " << c.maxChars;
  }
}

TEST_F(CfgTest, DesignConfigurationIsDefinedAtItsLevels) {
  const std::string text =
      hostest::Design("", R"("configuration": [{"name": "A", "value": "x", "level": 3}, {"name": "B", "value": ""}],)");
  ASSERT_TRUE(S().LoadDesignText(text));
  int level = 0;
  ASSERT_EQ(hsaSystem_getCfgVarLevel(&level, L"A"), HSA_SUCCESS);
  EXPECT_EQ(level, 3);
  ASSERT_EQ(hsaSystem_getCfgVarLevel(&level, L"B"), HSA_SUCCESS);
  EXPECT_EQ(level, 6);
  wchar_t v[8] = L"?";
  EXPECT_EQ(hsaSystem_getCfgVar(v, L"B", 8), HSA_SUCCESS);
  EXPECT_STREQ(v, L"");
}

}  // namespace

namespace {

// Counts reset-hook calls across the tests that register CountReset.
int g_resets = 0;
void CountReset() { ++g_resets; }

// A library's state cached from configuration variables goes with the
// session: its hook runs at every reset until it is taken back, once however
// often it was given.
TEST_F(CfgTest, ResetHooksOfLibrariesRunUntilTakenBack) {
  g_resets = 0;
  // Registered twice but called once per reset, and a single unregister removes it.
  hsaSystem_registerResetHook(&CountReset);
  hsaSystem_registerResetHook(&CountReset);
  hsa::Session::Get().Reset();
  EXPECT_EQ(g_resets, 1);
  hsaSystem_unregisterResetHook(&CountReset);
  hsa::Session::Get().Reset();
  EXPECT_EQ(g_resets, 1);
  // An unregister of a hook no longer registered and a null registration are followed by a reset,
  // with no count expected.
  hsaSystem_unregisterResetHook(&CountReset);
  hsaSystem_registerResetHook(nullptr);
  hsa::Session::Get().Reset();
}

// A hook that takes itself back while the reset calls it (a library unloading on reset) leaves
// the others to run.
void TakeBackOnReset() {
  // Unregisters itself from inside the reset that is calling it.
  ++g_resets;
  hsaSystem_unregisterResetHook(&TakeBackOnReset);
}

TEST_F(CfgTest, AResetHookMayTakeItselfBackWhileCalled) {
  g_resets = 0;
  // TakeBackOnReset is registered first and removes itself mid-reset. A count of 2 shows
  // CountReset still ran; 3 after the next reset shows only CountReset remains.
  hsaSystem_registerResetHook(&TakeBackOnReset);
  hsaSystem_registerResetHook(&CountReset);
  hsa::Session::Get().Reset();
  EXPECT_EQ(g_resets, 2);
  hsa::Session::Get().Reset();
  EXPECT_EQ(g_resets, 3);
  // Unregisters CountReset so it does not run during later resets.
  hsaSystem_unregisterResetHook(&CountReset);
}

}  // namespace
