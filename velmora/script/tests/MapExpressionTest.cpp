// Script expressions: operators without precedence, constants, variables and
// attribute access, lists, and the call node with its argument checks.
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/textutil.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>

#include "ScriptFixture.h"

namespace {

using Strings = std::vector<std::string>;
using K = CMapValueKind;

class MapExpression : public stest::ScriptFixture {
 protected:
  void SetUp() override {
    stest::ScriptFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Begin(
        "PROCEDURE MyProc\n"
        "  RETURN $given, 2;\n"
        "END_PROCEDURE\n"
        "PROCEDURE Nothing\n"
        "  RETURN;\n"
        "END_PROCEDURE\n");
    stest::ClearMessages();
  }
};

TEST_F(MapExpression, OperatorsAndConstants) {
  RoseObject* wall = stest::New("IfcWall");
  stest::TestItem item(wall);
  Run().SetCurrentItem(&item);
  const stest::ValueCase cases[] = {
      {L"1 + 2 * 3", K::DOUBLE, 9, nullptr},
      {L"1 + (2 * 3)", K::DOUBLE, 7, nullptr},
      {L"10 - 2 - 3", K::DOUBLE, 5, nullptr},
      {L"1 -5", K::DOUBLE, -4, nullptr},
      {L"2 * -5", K::DOUBLE, -10, nullptr},
      {L"\"a\" ADD 1 + 1", K::DOUBLE, 1, nullptr},
      {L"\"a\" add 1.5", K::STRING, 0, L"a1.5"},
      {L"6 / 2e-11", K::DOUBLE, 3e11, nullptr},
      {L"1 == \"1\"", K::DOUBLE, 1, nullptr},
      {L"1 == \"1.0\"", K::DOUBLE, 0, nullptr},
      {L"\"abc\" EQ \"ABC\"", K::DOUBLE, 1, nullptr},
      {L"$PartName == 0", K::DOUBLE, 1, nullptr},
      {L"1 != 2", K::DOUBLE, 1, nullptr},
      {L"x or y", K::DOUBLE, 1, nullptr},
      {L"0 || 0", K::DOUBLE, 0, nullptr},
      {L"1 AND \"abc\"", K::DOUBLE, 1, nullptr},
      {L"1 && 0", K::DOUBLE, 0, nullptr},
      {L"7 ORDER", K::DOUBLE, 7, nullptr},  // followed by a letter: no operator
      {L"7 OR", K::DOUBLE, 7, nullptr},     // at the very end: no operator
      {L"IfcWall", K::STRING, 0, L"IfcWall"},
      {L"\"quoted text\"", K::STRING, 0, L"quoted text"},
      {L"$PartName", K::UNDEF, 0, nullptr},
      {L"$ifcClass", K::STRING, 0, L"IfcWall"},
      {L"$ifcClass == \"ifcwall\"", K::DOUBLE, 1, nullptr},
      {L"$ifcClass != \"IfcWall\"", K::DOUBLE, 0, nullptr},
      {L"$ifcClass EQ \"IfcWallStandardCase\"", K::DOUBLE, 0, nullptr},
      {L"$ifcClass == \"IfcWall\" + 1", K::DOUBLE, 2, nullptr},
      {L"$PartName != \"\"", K::DOUBLE, 0, nullptr},
      {L"$dgcatitem == \"DEFAULT\"", K::DOUBLE, 1, nullptr},
      {L"(\"abc\") != \"ABC\"", K::DOUBLE, 0, nullptr},
      {L"$DGCatType ADD \"/\" ADD $dgcatitem", K::STRING, 0, L"Wall/Default"},
      {L"Nothing(1, $notEvaluated)", K::UNDEF, 0, nullptr},  // arguments are not evaluated
  };
  ExpectValues(cases);
  EXPECT_EQ(Shown(), Strings{});
}

// A literal operand is read where the compiled chain keeps it: evaluated again and again, with
// other values beside it, it gives what it gave the first time.
TEST_F(MapExpression, LiteralOperandsEvaluatedAgain) {
  Run().SetCurrentItem(nullptr);
  const struct {
    CMapValue v;
    double equal;
    const wchar_t* joined;
  } runs[] = {{CMapValue(5), 1, L"52.5"},
              {CMapValue(L"x"), 0, L"x2.5"},
              {CMapValue(L"5"), 1, L"52.5"},
              {CMapValue(5), 1, L"52.5"}};
  for (const auto& r : runs) {
    Run().GetVariables().Set(L"v", r.v);
    CMapValueList values;
    ASSERT_TRUE(Evaluate(L"$v == 5, $v ADD 2.5, 1 + $v * 2", values));
    EXPECT_DOUBLE_EQ(values[0].ToDouble(), r.equal);
    EXPECT_STREQ(values[1].ToString(), r.joined);
    EXPECT_DOUBLE_EQ(values[2].ToDouble(), (1 + r.v.ToDouble()) * 2);
  }
  EXPECT_EQ(Shown(), Strings{});
}

// A comparison with a literal text answers again for a text it was given before, and only for
// that text: texts made and dropped in turn (often at one address) each get their own answer.
TEST_F(MapExpression, AComparisonWithALiteralTextFollowsItsOperand) {
  Run().SetCurrentItem(nullptr);
  for (int round = 0; round < 3; ++round)
    for (const wchar_t* end : {L"Wall", L"WALL", L"Walk", L"Slab", L"wall", L"Wal", L"Walls", L""}) {
      SCOPED_TRACE(::testing::Message() << round << ' ' << stest::U8(end));
      Run().GetVariables().Set(L"v", CMapValue::Concatenated(CMapValue(L"Ifc"), CMapValue(end)));
      const int same = pw::EqualNoCase(end, L"wall") ? 1 : 0;
      CMapValueList values;
      ASSERT_TRUE(Evaluate(L"$v == \"ifcwall\", $v != \"IfcWall\", $v == IfcWall", values));
      EXPECT_EQ(values[0].ToInt(), same);
      EXPECT_EQ(values[1].ToInt(), 1 - same);
      EXPECT_EQ(values[2].ToInt(), same);
    }
  // A class found by a name's text follows the text in the same way.
  for (int round = 0; round < 3; ++round)
    for (const wchar_t* end : {L"Wall", L"Slab", L"Door", L"Roof", L"Wall"}) {
      SCOPED_TRACE(::testing::Message() << round << ' ' << stest::U8(end));
      Run().GetVariables().Set(L"v", CMapValue::Concatenated(CMapValue(L"Ifc"), CMapValue(end)));
      CMapValueList values;
      ASSERT_TRUE(Evaluate(L"IsKindOf($v, IfcWall), IsKindOf(IfcWall, $v)", values));
      const int wall = std::wcscmp(end, L"Wall") == 0 ? 1 : 0;
      EXPECT_EQ(values[0].ToInt(), wall);
      EXPECT_EQ(values[1].ToInt(), wall);
    }
  // A number or an instance where a text was.
  const struct {
    CMapValue v;
    int equal;
  } others[] = {{CMapValue(5), 1}, {CMapValue(L"5"), 1}, {CMapValue(6), 0}, {CMapValue(), 0}};
  for (const auto& other : others) {
    Run().GetVariables().Set(L"v", other.v);
    CMapValueList values;
    ASSERT_TRUE(Evaluate(L"$v == \"5\"", values));
    EXPECT_EQ(values[0].ToInt(), other.equal);
  }
  EXPECT_EQ(Shown(), Strings{});
}

TEST_F(MapExpression, ProcedureCallsTakeNoArgumentsButShareTheVariables) {
  Run().SetCurrentItem(nullptr);
  Run().GetVariables().Set(L"given", CMapValue(L"passed"));
  CMapValueList values;
  ASSERT_TRUE(Evaluate(L"MyProc(1, 2)", values));
  EXPECT_STREQ(values[0].ToString(), L"passed");  // the first value RETURN gave
  EXPECT_EQ(Shown(), Strings{});
}

TEST_F(MapExpression, FailuresAndTheirMessages) {
  stest::TestItem item(stest::New("IfcWall"));
  Run().SetCurrentItem(&item);
  Run().GetVariables().Set(L"n", CMapValue(5));
  const struct {
    const wchar_t* text;
    Strings messages;
  } cases[] = {
      {L"6 / 0", {"10 Division by 0"}},
      {L"6 / 1e-12", {"10 Division by 0"}},
      {L"$undefinedName", {"10 Mapping variable undefinedName is not defined"}},
      {L"$undefinedName == 1", {"10 Mapping variable undefinedName is not defined"}},
      {L"$n->Name", {"10 n is not an IFC object"}},
      {L"1, $nope, 3", {"10 Mapping variable nope is not defined"}},
      {L"NoSuchProcedure(1)", {"10 Call to undefined procedure: NoSuchProcedure"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(stest::U8(c.text));
    stest::ClearMessages();
    CMapValueList values{CMapValue(L"held before")};
    EXPECT_FALSE(CMapExpression::EvaluateList(Script().CompileExpression(c.text), values));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(Shown(), c.messages);
  }
  // A call site that found no procedure fails silently from then on.
  stest::ClearMessages();
  CMapValueList values;
  EXPECT_FALSE(Evaluate(L"NoSuchProcedure(1)", values));
  EXPECT_EQ(Shown(), Strings{});
  // The division's message names where the chain begins.
  stest::ClearMessages();
  EXPECT_FALSE(Evaluate(L"1 + 6 / 0", values));
  const std::vector<stest::Message> messages = stest::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].details, "File 1 + 6 / 0, line 0, col. 0 (fragment ends at line 0, col. 9)");
}

// Every item starts without variables, however many the one before set, and the built-in
// names answer for the item itself, also when its texts sit where the last item's were.
TEST_F(MapExpression, EachItemStartsAfreshWithItsOwnBuiltIns) {
  wchar_t type[] = L"Wall";
  const struct {
    const char* entity;
    const wchar_t* type;  // null: the buffer above, rewritten to "Slab"
    const wchar_t* item;
    int variables;
    const wchar_t* builtIns;
  } items[] = {
      {"IfcWall", type, L"Default", 3, L"IfcWall Wall/Default"},
      {"IfcSlab", L"Floor", L"Thick", 70, L"IfcSlab Floor/Thick"},  // more names than are kept
      {"IfcWall", L"Wall", L"Default", 2, L"IfcWall Wall/Default"},
      {"IfcSlab", nullptr, L"Default", 1, L"IfcSlab Slab/Default"},
  };
  for (std::size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(i);
    if (!items[i].type) std::wcsncpy(type, L"Slab", std::size(type));
    stest::TestItem item(stest::New(items[i].entity), items[i].type ? items[i].type : type, items[i].item);
    Run().SetCurrentItem(&item);
    CMapValueList values;
    for (const wchar_t* name : {L"$v0", L"$v1", L"$v69", L"$unset"}) {
      stest::ClearMessages();
      EXPECT_FALSE(Evaluate(name, values)) << stest::U8(name);
    }
    for (int v = 0; v < items[i].variables; ++v)
      Run().GetVariables().Set(pw::FormatW(L"v%d", v).c_str(), CMapValue(static_cast<int>(i) * 100 + v));
    Run().GetVariables().Set(L"unset", CMapValue());
    stest::ClearMessages();
    ASSERT_TRUE(Evaluate(L"$v0, $unset, $ifcClass ADD \" \" ADD $DGCatType ADD \"/\" ADD $DGCatItem", values));
    EXPECT_DOUBLE_EQ(values[0].ToDouble(), static_cast<double>(i) * 100);
    EXPECT_TRUE(values[1].IsUndefined());
    EXPECT_STREQ(values[2].ToString(), items[i].builtIns);
    EXPECT_EQ(Shown(), Strings{});
  }
  Run().SetCurrentItem(nullptr);
}

// A reference in the program keeps where the variables hold its name: it reads its own name,
// never another, in the variables of another run and after a run has dropped its names.
TEST(MapVariables, AKeptSlotFollowsItsName) {
  CMapRunContext first, second;
  CMapVariables& a = first.GetVariables();
  CMapVariables& b = second.GetVariables();
  CMapVarSlot x;  // as "$x" in a program keeps it
  CMapValue out;
  a.Set(L"x", x, CMapValue(1));
  b.Set(L"y", CMapValue(2));  // the first name of the other run
  EXPECT_FALSE(b.Get(L"x", x, out));
  EXPECT_TRUE(out.IsUndefined());
  b.Set(L"x", x, CMapValue(3));
  ASSERT_TRUE(a.Get(L"x", x, out));
  EXPECT_EQ(out.ToInt(), 1);
  ASSERT_TRUE(b.Get(L"x", out));
  EXPECT_EQ(out.ToInt(), 3);
  // More names than a run keeps: they are dropped and made again in another order.
  for (int v = 0; v < 70; ++v) a.Set(pw::FormatW(L"v%d", v).c_str(), CMapValue(v));
  a.Clear();
  a.Set(L"other", CMapValue(4));
  EXPECT_FALSE(a.Get(L"x", x, out));
  a.Set(L"x", x, CMapValue(5));
  ASSERT_TRUE(a.Get(L"x", out));
  EXPECT_EQ(out.ToInt(), 5);
  ASSERT_TRUE(a.Get(L"other", out));
  EXPECT_EQ(out.ToInt(), 4);
  // A few names are kept, unset.
  a.Clear();
  EXPECT_FALSE(a.Get(L"x", x, out));
  EXPECT_FALSE(a.Get(L"other", out));
}

TEST_F(MapExpression, ThisOutsideAnElementIsUndefined) {
  Run().SetCurrentItem(nullptr);
  CMapValueList values;
  ASSERT_TRUE(Evaluate(L"$this, $ifcClass, $DGCatType", values));
  for (const CMapValue& value : values) EXPECT_TRUE(value.IsUndefined());
  EXPECT_EQ(Shown(),
            (Strings{"10 Mapping script fails: no current element", "10 Mapping script fails: no current element"}));
}

// The class name is converted once per class and a class found by its text is kept: items of
// several classes in turn read what a fresh conversion and a fresh search give, and a variable of
// the name still comes first.
TEST_F(MapExpression, TheClassNameOfEachItemInTurn) {
  CMapValueList values;
  for (const char* cls : {"IfcWall", "IfcSlab", "IfcWall", "IfcDoor", "IfcSlab"}) {
    SCOPED_TRACE(cls);
    stest::ClearMessages();
    stest::TestItem item(stest::New(cls));
    Run().SetCurrentItem(&item);
    ASSERT_TRUE(Evaluate(L"$ifcClass, $IFCCLASS, IsKindOf($ifcClass, IfcBuildingElement), IsKindOf($ifcClass, IfcWall)",
                         values));
    const CString fresh(item.IfcObject()->Domain()->Name());
    EXPECT_STREQ(values[0].ToString(), fresh.GetString());
    EXPECT_STREQ(values[1].ToString(), fresh.GetString());
    EXPECT_EQ(values[2].ToInt(), 1);
    EXPECT_EQ(values[3].ToInt(), fresh == L"IfcWall" ? 1 : 0);
    // A text that names no class is reported at every call, also once its answer is kept.
    EXPECT_FALSE(Evaluate(L"IsKindOf(IfcNoSuchClass, IfcWall)", values));
    EXPECT_EQ(Shown(), Strings{"10 Error in mapping file: IfcNoSuchClass is not valid IFC class"});
    Run().GetVariables().Set(L"ifcClass", CMapValue(L"set by the script"));
    ASSERT_TRUE(Evaluate(L"$ifcClass, $IfcClass", values));
    EXPECT_STREQ(values[0].ToString(), L"set by the script");
    EXPECT_STREQ(values[1].ToString(), fresh.GetString());
  }
}

TEST_F(MapExpression, AttributesOfInstancesInVariables) {
  RoseObject* wall = stest::New("IfcWall");
  wall->PutString("Name", "Outer wall");
  std::vector<RoseObject*> voids;
  for (int i = 0; i < 3; ++i) {
    voids.push_back(stest::New("IfcRelVoidsElement"));
    voids.back()->PutObject("RelatingBuildingElement", wall);
  }
  Run().SetCurrentItem(nullptr);
  Run().GetVariables().Set(L"v", CMapValue(wall));
  const struct {
    const wchar_t* text;
    CMapValue expected;
    Strings messages;
  } cases[] = {
      {L"$v->Name", CMapValue(L"Outer wall"), {}},
      {L"$v->HasOpenings.2", CMapValue(voids[2]), {}},
      {L"$v->HasOpenings.1.6", CMapValue(voids[2]), {}},  // 1.6 rounds to 2
      {L"$v->HasOpenings.*", CMapValue(), {}},            // -1 is beyond the aggregate
      {L"$v->Name->GlobalId", CMapValue(L"Outer wall"), {}},
      {L"$v.x", CMapValue(wall), {"10 Expected numeric constant"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(stest::U8(c.text));
    stest::ClearMessages();
    CMapValueList values;
    ASSERT_TRUE(Evaluate(c.text, values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].Kind(), c.expected.Kind());
    EXPECT_FALSE(values[0].Differs(c.expected));
    EXPECT_EQ(Shown(), c.messages);
  }
}

TEST_F(MapExpression, ParseErrors) {
  const struct {
    const wchar_t* text;
    Strings messages;
  } cases[] = {
      {L"Foo(1, 2", {"10 Expected ')' (searching from line 0, position 4)", "10 Expected: 'EXPRESSION' "}},
      {L"(1 + 2", {"10 Expected ')' (searching from line 0, position 1)", "10 Expected: 'EXPRESSION' "}},
      {L"1 + ;", {"10 Error in mapping expression, unknown term", "10 Expected: 'EXPRESSION' "}},
      {L"$", {"10 Expected identifier", "10 Expected: 'EXPRESSION' "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(stest::U8(c.text));
    stest::ClearMessages();
    EXPECT_TRUE(Script().CompileExpression(c.text).empty());
    EXPECT_EQ(Shown(), c.messages);
  }
}

TEST_F(MapExpression, NestingIsBounded) {
  const std::wstring deep = std::wstring(100, L'(') + L"1" + std::wstring(100, L')');
  const std::wstring shallow = std::wstring(60, L'(') + L"1" + std::wstring(60, L')');
  CMapValueList values;
  ASSERT_TRUE(Evaluate(shallow.c_str(), values));
  EXPECT_DOUBLE_EQ(values[0].ToDouble(), 1.0);
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_TRUE(Script().CompileExpression(deep.c_str()).empty());
  EXPECT_EQ(Shown(), (Strings{"10 Mapping script nested more than 64 levels deep", "10 Expected: 'EXPRESSION' "}));
  // A long chain is no nesting.
  std::wstring chain = L"0";
  for (int i = 0; i < 100000; ++i) chain += L" + 1";
  ASSERT_TRUE(Evaluate(chain.c_str(), values));
  EXPECT_DOUBLE_EQ(values[0].ToDouble(), 100000.0);
}

TEST_F(MapExpression, ArgumentChecksOfBuiltins) {
  const CMapBuiltinFunc objectProperties{L"SetObjectProperties", nullptr, CMapExprFunc::CheckArgumentStep, 2, 3};
  const CMapBuiltinFunc member{L"GetMember", nullptr, CMapExprFunc::CheckArgumentRange, 1, 4};
  const CMapBuiltinFunc trace{L"TracePrint", nullptr, CMapExprFunc::CheckArgumentRange, 1, -1};
  const struct {
    const CMapBuiltinFunc* function;
    int arguments;
    const char* message;  // null: accepted
  } cases[] = {
      {&objectProperties, 5, nullptr},
      {&objectProperties, 8, nullptr},
      {&objectProperties, 11, nullptr},
      {&objectProperties, 6,
       "6 is invalid number of arguments for SetObjectProperties, expected from 5 to 8 arguments"},
      {&objectProperties, 7,
       "7 is invalid number of arguments for SetObjectProperties, expected from 5 to 8 arguments"},
      {&objectProperties, 3,
       "3 is invalid number of arguments for SetObjectProperties, expected from 5 to 5 arguments"},
      {&objectProperties, 0,
       "0 is invalid number of arguments for SetObjectProperties, expected from 5 to 5 arguments"},
      {&member, 1, nullptr},
      {&member, 4, nullptr},
      {&member, 0, "0 is invalid number of arguments for GetMember, expected from 1 to 4 arguments"},
      {&member, 5, "5 is invalid number of arguments for GetMember, expected from 1 to 4 arguments"},
      {&trace, 9, nullptr},
      {&trace, 0, "0 is invalid number of arguments for TracePrint, expected from 1 to -1 arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.arguments) + " for " + stest::U8(c.function->name));
    std::wstring text = L"F(";
    for (int i = 0; i < c.arguments; ++i) text += i ? L", 1" : L"1";
    text += L")";
    CMapExprList& list = Script().CompileExpression(text.c_str());
    ASSERT_EQ(list.size(), 1u);
    auto* call = dynamic_cast<CMapExprFunc*>(list.front().get());
    ASSERT_NE(call, nullptr);
    stest::ClearMessages();
    EXPECT_EQ(c.function->check(*call, *c.function), c.message == nullptr);
    EXPECT_EQ(Shown(), c.message ? Strings{std::string("10 ") + c.message} : Strings{});
  }
}

}  // namespace
