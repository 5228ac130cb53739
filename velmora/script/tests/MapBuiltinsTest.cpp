// The built-in functions of the script that do not work on the IFC model:
// data-group values, texts, Map, the environment and the trace printer.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>

#include "ScriptFixture.h"

namespace {

using Strings = std::vector<std::string>;
using K = CMapValueKind;

// The fixture compiles two procedures whose names clash with built-ins, then makes an IfcWall test
// item holding four data-group values and sets it as the current element for every test. Trim
// would set $trimCalled if it ever ran, and the Values test checks that it never does.
class MapBuiltins : public stest::ScriptFixture {
 protected:
  void SetUp() override {
    stest::ScriptFixture::SetUp();
    // If the base SetUp failed fatally or skipped the test, there is no script to compile into, so
    // the rest of SetUp is not run.
    if (HasFatalFailure() || IsSkipped()) return;
    // Procedures named like built-ins are hidden by them.
    Begin(
        "PROCEDURE Trim $trimCalled = 1; RETURN \"procedure\"; END_PROCEDURE\n"
        "PROCEDURE Ten RETURN 10; END_PROCEDURE\n");
    m_item = std::make_unique<stest::TestItem>(stest::New("IfcWall"));
    // The DG cases depend on these four values: B is 5, Zero is 0, Three is 3, and Empty is an
    // empty text. For example, DG("?Empty", "?Zero") gives 0 and DGPositive("Zero", "Three") gives
    // 3.
    m_item->values[L"B"] = CMapValue(5);
    m_item->values[L"Zero"] = CMapValue(0);
    m_item->values[L"Three"] = CMapValue(3);
    m_item->values[L"Empty"] = CMapValue(L"");
    // The run context keeps only a raw pointer to the item. m_item owns the item and lives as long
    // as the fixture, so the pointer stays valid for the whole test.
    Run().SetCurrentItem(m_item.get());
    // Messages from compiling the procedures are dropped, so Shown() in each test reports only
    // that test's own messages.
    stest::ClearMessages();
  }

  std::unique_ptr<stest::TestItem> m_item;
};

// x2 holds the double 2.0, and Map($x2, ...) still matches the constant 2. x3 matches no case, so
// the odd last argument "other" is returned.
TEST_F(MapBuiltins, Values) {
  Run().GetVariables().Set(L"x3", CMapValue(3));
  Run().GetVariables().Set(L"x2", CMapValue(2.0));
  const stest::ValueCase cases[] = {
      {L"dg(\"?A\", \"B\")", K::DOUBLE, 5, nullptr},
      {L"DG(\"?Empty\", \"?Zero\")", K::DOUBLE, 0, nullptr},  // 0 is a defined, non-empty text
      {L"DG(\"?Empty\")", K::UNDEF, 0, nullptr},
      {L"DG()", K::UNDEF, 0, nullptr},
      {L"DGPositive(\"Zero\", \"Three\")", K::DOUBLE, 3, nullptr},
      {L"DGPositive(\"Zero\")", K::UNDEF, 0, nullptr},
      {L"HasDG(\"B\")", K::DOUBLE, 1, nullptr},
      {L"HasDG(\"A\")", K::UNDEF, 0, nullptr},
      {L"FirstDefined($nope, \"\", Ten(), 4)", K::DOUBLE, 10, nullptr},
      {L"FirstDefined($PartName)", K::UNDEF, 0, nullptr},
      {L"Map($x3, 1, one, 2, two, other)", K::STRING, 0, L"other"},
      {L"Map($x2, 1, one, 2, two, other)", K::STRING, 0, L"two"},
      {L"Map(1, 1, Ten(), $nope)", K::DOUBLE, 10, nullptr},  // later arguments are not evaluated
      {L"ToUpperCase(\"Mixed case 1\")", K::STRING, 0, L"MIXED CASE 1"},
      {L"ToUpperCase(12)", K::STRING, 0, L"12"},
      {L"StrLen(\"\")", K::DOUBLE, 0, nullptr},
      {L"StrLen(\"a\U0001F600b\")", K::DOUBLE, 4, nullptr},  // beyond the basic plane: two units
      {L"Trim(\" \t a b \n\")", K::STRING, 0, L"a b"},
      {L"Trim(\"   \")", K::STRING, 0, L""},
      {L"GuidDecode(\"0000000000000000000000\")", K::STRING, 0, L"00000000-0000-0000-0000-000000000000"},
      {L"GetEnv(\"HSA_SCRIPT_TEST_UNSET\")", K::UNDEF, 0, nullptr},
      {L"FormType()", K::UNDEF, 0, nullptr},  // no host element
      {L"DebugDGDump()", K::UNDEF, 0, nullptr},
      {L"ExportDGItem($nope, $nope)", K::UNDEF, 0, nullptr},  // arguments not evaluated
  };
  ExpectValues(cases);
  // Only FirstDefined evaluates its failing argument.
  EXPECT_EQ(Shown(), Strings{"10 Mapping variable nope is not defined"});
  // The variable is still undefined, which shows that Trim(...) called the built-in and never ran
  // the procedure of the same name.
  EXPECT_TRUE(Variable(L"trimCalled").IsUndefined());
}

TEST_F(MapBuiltins, EnvironmentAndConfiguration) {
  setenv("HSA_SCRIPT_TEST_SET", "from the environment", 1);
  // GetCfgVar reads this session-wide configuration variable, not the process environment that
  // GetEnv reads.
  hsa::Session::Get().DefineCfg(L"HSA_SCRIPT_TEST_CFG", L"configured");
  CMapValueList values;
  ASSERT_TRUE(Evaluate(L"GetEnv(\"HSA_SCRIPT_TEST_SET\"), GetCfgVar(\"HSA_SCRIPT_TEST_CFG\")", values));
  EXPECT_STREQ(values[0].ToString(), L"from the environment");
  EXPECT_STREQ(values[1].ToString(), L"configured");
  // An undefined configuration variable leaves the value as it was.
  CMapValue out(L"kept");
  // The expression is compiled twice. The first compile only checks that it gives one expression,
  // and the second is evaluated into a value that already holds "kept".
  ASSERT_EQ(Script().CompileExpression(L"GetCfgVar(\"HSA_SCRIPT_TEST_NONE\")").size(), 1u);
  EXPECT_TRUE(Script().CompileExpression(L"GetCfgVar(\"HSA_SCRIPT_TEST_NONE\")").front()->Evaluate(out));
  EXPECT_STREQ(out.ToString(), L"kept");
  unsetenv("HSA_SCRIPT_TEST_SET");
}

// Each case must make Evaluate return false with exactly the listed messages. The GuidDecode and
// HasDG* cases fail without any message.
TEST_F(MapBuiltins, Failures) {
  const struct {
    const wchar_t* text;
    Strings messages;
  } cases[] = {
      {L"DG(\"A\", \"?C\", $nope)", {"10 DataGroup property A not found", "10 Mapping variable nope is not defined"}},
      {L"Map(3, 1, one)", {"10 Function MAP did not find matched case for value 3"}},
      {L"Map($nope, 1, one)", {"10 Mapping variable nope is not defined"}},
      {L"GuidDecode(\"\")", {}},
      {L"GuidDecode(\"not a GlobalId\")", {}},
      {L"GuidDecode(\"4000000000000000000000\")", {}},  // more than 128 bits
      {L"HasDGcat(\"Wall\")", {}},
      {L"HasDGitem(\"Default\")", {}},
      {L"HasDGgroup(\"G\")", {}},
      {L"HasDGprop(\"P\")", {}},
      {L"RemoveDataGroup()", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(stest::U8(c.text));
    // Messages are cleared for every case, so Shown() holds only what that single expression
    // reported.
    stest::ClearMessages();
    CMapValueList values;
    EXPECT_FALSE(Evaluate(c.text, values));
    EXPECT_EQ(Shown(), c.messages);
  }
  // A missing path is no failure: the value is undefined.
  stest::ClearMessages();
  CMapValueList values;
  // A missing path on its own still succeeds, unlike the first Failures case, where the undefined
  // $nope argument turns the call into a failure.
  ASSERT_TRUE(Evaluate(L"DG(\"A\")", values));
  EXPECT_TRUE(values[0].IsUndefined());
  EXPECT_EQ(Shown(), Strings{"10 DataGroup property A not found"});
  // Without an element the data-group built-ins fail without a word.
  Run().SetCurrentItem(nullptr);
  stest::ClearMessages();
  EXPECT_FALSE(Evaluate(L"DG(\"B\")", values));
  EXPECT_FALSE(Evaluate(L"HasDG(\"B\")", values));
  EXPECT_EQ(Shown(), Strings{});
}

// HasDG("A") gives undefined, and the IF treats that as false: it takes the ELSE branch without
// failing or reporting anything.
TEST_F(MapBuiltins, HasDGInConditions) {
  Begin(
      "PROCEDURE P\n"
      "  IF (HasDG(\"B\")) $b = 1; END_IF\n"
      "  IF (HasDG(\"A\")) $a = 1; ELSE $a = 0; END_IF\n"
      "END_PROCEDURE\n");
  stest::ClearMessages();
  ASSERT_TRUE(Execute(L"P", m_item.get()));
  EXPECT_DOUBLE_EQ(Variable(L"b").ToDouble(), 1.0);
  EXPECT_DOUBLE_EQ(Variable(L"a").ToDouble(), 0.0);
  EXPECT_EQ(Shown(), Strings{});
}

// A bad argument count is caught by CompileExpression, which returns an empty list. The count
// message is followed by the parser's own "Expected: 'EXPRESSION'". An upper bound of -1, as for
// TracePrint, leaves the count unbounded above.
TEST_F(MapBuiltins, ArgumentCountsAreCheckedWhenParsed) {
  const struct {
    const wchar_t* text;
    const char* message;
  } cases[] = {
      {L"Trim()", "0 is invalid number of arguments for Trim, expected from 1 to 1 arguments"},
      {L"FORMTYPE(1)", "1 is invalid number of arguments for FormType, expected from 0 to 0 arguments"},
      {L"TracePrint()", "0 is invalid number of arguments for TracePrint, expected from 1 to -1 arguments"},
      {L"ExportDGItem(1)", "1 is invalid number of arguments for ExportDGItem, expected from 2 to 2 arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(stest::U8(c.text));
    stest::ClearMessages();
    EXPECT_TRUE(Script().CompileExpression(c.text).empty());
    EXPECT_EQ(Shown(), (Strings{std::string("10 ") + c.message, "10 Expected: 'EXPRESSION' "}));
  }
}

// TracePrint gives an undefined value and writes each argument to the "console" journal with its
// kind. An argument that cannot be evaluated is printed as CAN'T EVALUATE with its position: col.
// 18 is where the name follows the "$" at 17. Its error is also reported as a message.
TEST_F(MapBuiltins, TracePrintWritesToTheConsole) {
  CMapValueList values;
  ASSERT_TRUE(Evaluate(L"TracePrint(1, a, $undefinedVariable)", values));
  EXPECT_TRUE(values[0].IsUndefined());
  std::string console;
  // The text of every console journal entry is joined in order, so the check compares the
  // printer's whole output at once.
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("console")) console += e.Get("text");
  EXPECT_EQ(console,
            "IFC Mapping Trace Print:\n DOUBLE: 1\nSTRING: a\n"
            "CAN'T EVALUATE!!File TracePrint(1, a, $undefinedVariable), line 0, col. 18"
            "FINISGED - IFC Mapping Trace Print\n ");
  EXPECT_EQ(Shown(), Strings{"10 Mapping variable undefinedVariable is not defined"});
}

}  // namespace
