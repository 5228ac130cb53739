// Script statements: reading with recovery, IF, SWITCH, RETURN, property,
// attribute and variable assignments, and procedures calling without end.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>

#include "ScriptFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Fixture whose RunP wraps a body into procedure P, loads it afresh and runs it on a new IfcWall
// item; Number and Defined then read the variables that run left behind.
class MapStatement : public stest::ScriptFixture {
 protected:
  // Runs the procedure P of the script with an item on a new IfcWall.
  bool RunP(const std::string& body) {
    // Each call loads a whole new script through Begin, so cases in one test share no procedures;
    // the body sits on its own lines between the header and END_PROCEDURE.
    Begin("PROCEDURE P\n" + body + "\nEND_PROCEDURE\n");
    // Clearing the load messages here makes Shown afterwards hold only what the run itself
    // reported.
    stest::ClearMessages();
    // The previous item is destroyed when m_item is replaced, so a test must read its IfcObject
    // and added list before the next RunP.
    m_item = std::make_unique<stest::TestItem>(stest::New("IfcWall"));
    // The result is what Execute gives for P: false once a statement fails the procedure, as the
    // cases below expect.
    return Execute(L"P", m_item.get());
  }
  // An undefined variable reads as 0.0 here, so Defined is the way to tell an unset variable from
  // a zero.
  double Number(const wchar_t* name) { return Variable(name).ToDouble(); }
  bool Defined(const wchar_t* name) { return !Variable(name).IsUndefined(); }

  // Kept alive after RunP so a test can inspect the wall's attributes and the property pairs
  // handed to the exporter.
  std::unique_ptr<stest::TestItem> m_item;
};

// Each case sets $x = 2, runs an IF over the listed conditions, then sets $after; the then-branch
// needs every condition true, and evaluation stops at the first false one, as the quiet "0,
// $missing" case shows.
TEST_F(MapStatement, IfWithSeveralConditions) {
  const struct {
    const char* conditions;
    bool then;
    Strings messages;
  } cases[] = {
      {"1, $x == 2", true, {}},
      {"1, $x == 3", false, {}},
      {"0, $missing == 2", false, {}},  // the second condition is not evaluated
      {"1, $missing == 2", false, {"10 Mapping variable missing is not defined"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conditions);
    const bool result =
        RunP(std::string("$x = 2;\nIF (") + c.conditions + ")\n  $then = 1;\nELSE\n  $else = 1;\nEND_IF\n$after = 1;");
    EXPECT_EQ(Defined(L"then"), c.then);
    // ELSE runs only when a condition was false and none failed; in the last case the IF fails
    // before either branch.
    EXPECT_EQ(Defined(L"else"), !c.then && c.messages.empty());
    // A condition that fails to evaluate fails the IF and ends the procedure.
    EXPECT_EQ(result, c.messages.empty());
    // $after follows END_IF, so it is set only when the IF did not end P.
    EXPECT_EQ(Defined(L"after"), c.messages.empty());
    EXPECT_EQ(Shown(), c.messages);
  }
}

TEST_F(MapStatement, IfWithoutEndIfDropsItsProcedure) {
  CMapScript& script = Begin(
      "PROCEDURE Kept $a = 1; END_PROCEDURE\n"
      "PROCEDURE Dropped\n"
      "  IF (x)\n"
      "    $a = 1;\n");
  EXPECT_NE(script.FindProcedure(L"Kept"), nullptr);
  EXPECT_EQ(script.FindProcedure(L"Dropped"), nullptr);
  const Strings shown = Shown();
  ASSERT_GE(shown.size(), 2u);
  // Where the then-block and the procedure's body began.
  EXPECT_EQ(shown[0], "10 Expected 'ELSE' (searching from line 4, position 5)");
  EXPECT_EQ(shown[1], "10 Expected 'END_PROCEDURE' (searching from line 3, position 3)");
}

// $r tells which case ran, and only the first matching case runs. With a selector, each case value
// meets the selector value at its position ("CASE 1" matches ($a, $b) = (1, 7)). Without one, the
// first value must equal 1, not merely be true: "1.0" differs from 1, "1" does not, and CASE 2 is
// not taken. Texts match without case ("X" and "x"). A failing selector runs no case but does not
// fail P.
TEST_F(MapStatement, SwitchCases) {
  const struct {
    const char* what;
    const char* body;
    double r;
  } cases[] = {
      {"conditions without selector",
       "$a = 2; SWITCH CASE $a == 1: $r = 1; CASE $a == 2: $r = 2; CASE 1: $r = 3; END_SWITCH", 2},
      {"one case value against two selector values",
       "$a = 1; $b = 7; SWITCH ($a, $b) CASE 1: $r = 1; CASE 1, 7: $r = 2; END_SWITCH", 1},
      {"both values", "$a = 2; $b = 7; SWITCH ($a, $b) CASE 1: $r = 1; CASE 2, 7: $r = 2; END_SWITCH", 2},
      {"a case block", "$a = \"x\"; SWITCH ($a) CASE \"X\": $r = 4; $r = $r + 1; END_CASE END_SWITCH", 5},
      {"no match", "$r = 9; SWITCH (3) CASE 1: $r = 1; END_SWITCH", 9},
      {"without selector, the first value against 1",
       "$r = 9; SWITCH CASE 0, 1: $r = 1; CASE \"1.0\": $r = 2; CASE \"1\", 0: $r = 3; END_SWITCH", 3},
      {"without selector, no case true", "$r = 9; SWITCH CASE 0: $r = 1; CASE 2: $r = 2; END_SWITCH", 9},
      {"a selector that fails runs no case", "$r = 9; SWITCH ($nope) CASE 1: $r = 1; END_SWITCH", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(RunP(c.body));
    EXPECT_DOUBLE_EQ(Number(L"r"), c.r);
  }
}

// A statement failing inside a case ends that case only; the SWITCH and P go on.
TEST_F(MapStatement, AFailingCaseDoesNotFailTheSwitch) {
  EXPECT_TRUE(
      RunP("SWITCH\n"
           "  CASE 1:\n"
           "    Nope();\n"
           "    $skipped = 1;\n"
           "  END_CASE\n"
           "END_SWITCH\n"
           "$after = 1;"));
  EXPECT_FALSE(Defined(L"skipped"));
  EXPECT_TRUE(Defined(L"after"));
  EXPECT_EQ(Shown(), Strings{"10 Call to undefined procedure: Nope"});
  // A case whose values cannot be evaluated fails the SWITCH, also by a value after the first.
  for (const char* body :
       {"SWITCH CASE $nope: $r = 1; END_SWITCH $after = 1;", "SWITCH CASE 1, $nope: $r = 1; END_SWITCH $after = 1;"}) {
    SCOPED_TRACE(body);
    // In the second body the first value 1 would already match, yet the failing $nope after it
    // still fails the SWITCH and ends P before $after.
    EXPECT_FALSE(RunP(body));
    EXPECT_FALSE(Defined(L"r"));
    EXPECT_FALSE(Defined(L"after"));
  }
}

// RETURN inside a CASE inside an IF unwinds every block and P, and Caller carries on.
TEST_F(MapStatement, ReturnEndsTheProcedureFromInsideBlocks) {
  Begin(
      "PROCEDURE P\n"
      "  IF (1)\n"
      "    SWITCH CASE 1:\n"
      "      RETURN \"early\", 2;\n"
      "      $inCase = 1;\n"
      "    END_CASE END_SWITCH\n"
      "    $inIf = 1;\n"
      "  END_IF\n"
      "  $after = 1;\n"
      "  RETURN \"late\";\n"
      "END_PROCEDURE\n"
      "PROCEDURE Caller\n"
      "  $r = P();\n"
      "  $next = 1;\n"
      "END_PROCEDURE\n");
  stest::ClearMessages();
  EXPECT_TRUE(Execute(L"Caller", nullptr));
  // $r keeps only the first returned value, "early"; the 2 and the later "late" are never seen.
  EXPECT_STREQ(Variable(L"r").ToString(), L"early");
  for (const wchar_t* name : {L"inCase", L"inIf", L"after"}) EXPECT_FALSE(Defined(name)) << stest::U8(name);
  EXPECT_TRUE(Defined(L"next"));
  EXPECT_EQ(Shown(), Strings{});
}

// Variables are shared by every nested call. With $n = 5, Count recurses five times down to $n =
// 0, and the innermost RETURN returns 0. Each of the five outer calls then resumes and adds 1, so
// the outermost returns 5. A RETURN that ended every call would give 0.
TEST_F(MapStatement, ARecursiveReturnStopsOnlyItsOwnRun) {
  Begin(
      "PROCEDURE Count\n"
      "  IF ($n)\n"
      "    $n = $n - 1;\n"
      "    Count();\n"
      "    $calls = $calls + 1;\n"
      "  END_IF\n"
      "  RETURN $calls;\n"
      "END_PROCEDURE\n");
  stest::ClearMessages();
  Run().SetCurrentItem(nullptr);
  Run().GetVariables().Set(L"n", CMapValue(5));
  Run().GetVariables().Set(L"calls", CMapValue(0));
  CMapValueList values;
  // Run as an expression so that the value returned by the outermost call can be read.
  ASSERT_TRUE(CMapExpression::EvaluateList(Script().CompileExpression(L"Count()"), values));
  EXPECT_DOUBLE_EQ(values[0].ToDouble(), 5.0);
  EXPECT_EQ(Shown(), Strings{});
}

// Each line hands the exporter a set.name:type=value pair. An untyped line becomes _IfcText,
// because the earlier typed Width is not remembered. Several values are joined with a comma. An
// all-empty list adds nothing. A failing expression reports and adds nothing while later lines
// still run. A typed set shows its type after @.
TEST_F(MapStatement, PropertyAssignments) {
  EXPECT_TRUE(
      RunP("PROPERTY_SET Pset_X\n"
           "  Width : IfcLengthMeasure = 2.5;\n"
           "  Width = 3;\n"
           "  Empty = \"\", $PartName;\n"
           "  Failing = $nope;\n"
           "  Text = \"a\", 1;\n"
           "END_PROPERTY_SET\n"
           "PROPERTY_SET Qto_X : IfcElementQuantity\n"
           "  Length : IfcLengthMeasure = 4;\n"
           "END_PROPERTY_SET\n"));
  // The exporter gets every given pair; it keeps the first value of a pair.
  EXPECT_EQ(m_item->added,
            (Strings{"Pset_X.Width:_IfcLengthMeasure=2.5", "Pset_X.Width:_IfcText=3", "Pset_X.Text:_IfcText=a,1",
                     "Qto_X.Length:_IfcLengthMeasure@IfcElementQuantity=4"}));
  // (Besides what the property-set definitions say of sets they do not define.)
  Strings script;
  // Keeps only what the script reported, dropping messages from the property-set definitions.
  for (const std::string& shown : Shown())
    if (shown.find("definition") == std::string::npos && shown.find("IFCDIR_PSD") == std::string::npos)
      script.push_back(shown);
  EXPECT_EQ(script, Strings{"10 Mapping variable nope is not defined"});
}

// Name keeps the first of its two values with a code-11 warning; $PartName is empty in this
// fixture, so Description is not written; the failing Tag reports and is skipped; and the block
// still goes on to ObjectType and $after.
TEST_F(MapStatement, ClassMembersWriteAttributes) {
  EXPECT_TRUE(
      RunP("CLASS_MEMBERS\n"
           "  Name = \"A\", \"B\";\n"
           "  Description = $PartName;\n"
           "  Tag = $nope;\n"
           "  ObjectType = \"typed\";\n"
           "END_CLASS_MEMBERS\n"
           "$after = 1;"));
  RoseObject* wall = m_item->IfcObject();
  EXPECT_STREQ(wall->GetString("Name"), "A");
  EXPECT_EQ(wall->GetString("Description"), nullptr);  // all values empty: nothing written
  EXPECT_EQ(wall->GetString("Tag"), nullptr);
  EXPECT_STREQ(wall->GetString("ObjectType"), "typed");
  EXPECT_TRUE(Defined(L"after"));
  EXPECT_EQ(Shown(), (Strings{"11 Single (scalar) value expected for property Name of IfcWall",
                              "10 Mapping variable nope is not defined"}));
  // A refused attribute fails the block.
  EXPECT_FALSE(RunP("CLASS_MEMBERS NoSuch = 1; Name = \"x\"; END_CLASS_MEMBERS"));
  // The attribute the object lacks ends the block before Name is reached, on this new wall.
  EXPECT_EQ(m_item->IfcObject()->GetString("Name"), nullptr);
}

// The same P runs on an occurrence and on a type object: CLASS_MEMBERS writes only the wall and
// TYPE_CLASS_MEMBERS only the type. The set marked with a leading ^ is added for the type alone,
// and the caret is gone from the added name.
TEST_F(MapStatement, ClassMembersForOccurrencesTypeClassMembersForTypes) {
  Begin(
      "PROCEDURE P\n"
      "  CLASS_MEMBERS Description = \"occurrence\"; END_CLASS_MEMBERS\n"
      "  TYPE_CLASS_MEMBERS Description = \"type\"; END_CLASS_MEMBERS\n"
      "  PROPERTY_SET \"^Pset_TypeOnly\" Note = 1; END_PROPERTY_SET\n"
      "END_PROCEDURE\n");
  stest::TestItem wall(stest::New("IfcWall"));
  stest::TestItem type(stest::New("IfcWallType"));
  EXPECT_TRUE(Execute(L"P", &wall));
  EXPECT_TRUE(Execute(L"P", &type));
  EXPECT_STREQ(wall.IfcObject()->GetString("Description"), "occurrence");
  EXPECT_STREQ(type.IfcObject()->GetString("Description"), "type");
  EXPECT_EQ(wall.added, Strings{});
  EXPECT_EQ(type.added, Strings{"Pset_TypeOnly.Note:_IfcText=1"});
}

// Attribute and property lines outside their blocks fail the statement and P without a message,
// and they write nothing to the object or the exporter.
TEST_F(MapStatement, AssignmentsOutsideAPropertySetFailWithoutEffect) {
  EXPECT_FALSE(RunP("Width = 1;\n$after = 1;"));
  EXPECT_FALSE(Defined(L"after"));
  EXPECT_FALSE(RunP("IF (1) Name = \"x\"; END_IF\n$after = 1;"));
  EXPECT_EQ(m_item->IfcObject()->GetString("Name"), nullptr);
  EXPECT_EQ(m_item->added, Strings{});
  EXPECT_EQ(Shown(), Strings{});
}

// $x.1 and $y = 1, 2 each keep one number (5 and the first value, 1) and each gets a scalar
// warning. $z = $nope reports and leaves z undefined. The arrow writes attributes through $this or
// a copy of it, and on the number in $n it reports instead. None of these lines fails P.
TEST_F(MapStatement, VariableAssignments) {
  EXPECT_TRUE(
      RunP("$x.1 = 5;\n"
           "$y = 1, 2;\n"
           "$z = $nope;\n"
           "$this->Description = \"d\";\n"
           "$w = $this;\n"
           "$w->Name = \"named\";\n"
           "$n = 3;\n"
           "$n->Name = \"no\";\n"
           "$after = 1;"));
  EXPECT_DOUBLE_EQ(Number(L"x"), 5.0);
  EXPECT_DOUBLE_EQ(Number(L"y"), 1.0);
  EXPECT_TRUE(Variable(L"z").IsUndefined());
  EXPECT_TRUE(Defined(L"after"));
  EXPECT_STREQ(m_item->IfcObject()->GetString("Description"), "d");
  EXPECT_STREQ(m_item->IfcObject()->GetString("Name"), "named");
  EXPECT_EQ(Shown(), (Strings{"10 Single (scalar) value expected for property THIS of x",
                              "10 Single (scalar) value expected for property THIS of y",
                              "10 Mapping variable nope is not defined", "10 n is not an IFC object"}));
}

// After a syntax error the reader skips past the next ';' and reads on, so a bad statement costs
// only itself. The missing ';' after $c = 1 makes that statement run into $d = 2;, so neither is
// set. The empty statements of ";;;" are accepted.
TEST_F(MapStatement, ReadingRecoversAfterTheNextSemicolon) {
  CMapScript& script = Begin(
      "PROCEDURE P\n"
      "  END_IF;\n"
      "  $a = 1 + @;\n"
      "  $b = (1;\n"
      "  Name : = 2;\n"
      "  Call(1;\n"
      "  $c = 1\n"
      "  $d = 2;\n"
      "  $e = 3;;;\n"
      "END_PROCEDURE\n");
  const Strings shown = Shown();
  // Positions point just past the open parenthesis: in "  $b = (1;" position 9 is the 1. The last
  // two messages come from the load, because this script lacks those two procedures.
  EXPECT_EQ(shown, (Strings{"10 Expected: '=' ", "10 Error in mapping expression, unknown term",
                            "10 Expected ')' (searching from line 4, position 9)", "10 Expected identifier",
                            "10 Expected ')' (searching from line 6, position 8)", "10 Expected: ';' ",
                            "11 Mapping procedure DefineIfcClass is not found in mapping file " + FoundScriptPath(),
                            "11 Mapping procedure ExportEntity is not found in mapping file " + FoundScriptPath()}));
  ASSERT_NE(script.FindProcedure(L"P"), nullptr);
  stest::ClearMessages();
  // P runs and succeeds: dropped statements are simply missing from it, and $e still gets 3.
  EXPECT_TRUE(Execute(L"P", nullptr));
  EXPECT_FALSE(Defined(L"a"));
  EXPECT_FALSE(Defined(L"c"));
  EXPECT_FALSE(Defined(L"d"));
  EXPECT_DOUBLE_EQ(Number(L"e"), 3.0);
}

// Forever calls itself without end. The run refuses the call that would pass kMaxProcedureDepth,
// reports it once, and the failure unwinds every frame, so Execute returns false.
TEST_F(MapStatement, SelfCallingProcedureIsStoppedByTheDepthLimit) {
  Begin(
      "PROCEDURE Forever\n"
      "  $depth = $depth + 1;\n"
      "  Forever();\n"
      "END_PROCEDURE\n"
      "PROCEDURE ExportEntity\n"
      "  Forever();\n"
      "END_PROCEDURE\n");
  stest::ClearMessages();
  stest::TestItem item(stest::New("IfcWall"));
  Run().SetCurrentItem(&item);
  Run().GetVariables().Set(L"depth", CMapValue(0));
  EXPECT_FALSE(Script().GetExportEntityProc()->Execute());
  // ExportEntity takes one level, so with the 64 named in the message, 63 Forever frames each add
  // 1 before the 64th call is refused: $depth ends at 63.
  EXPECT_DOUBLE_EQ(Number(L"depth"), CMapRunContext::kMaxProcedureDepth - 1);
  const std::vector<stest::Message> messages = stest::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].brief, "Mapping procedure Forever not run: procedures call each other more than 64 deep");
  std::size_t frames = 0;
  for (std::size_t at = messages[0].details.find("; line: "); at != std::string::npos;
       at = messages[0].details.find("; line: ", at + 1))
    ++frames;
  // Each of the 64 running procedures contributes its own line and the line of the call it made:
  // 128 frames.
  EXPECT_EQ(frames, 2u * CMapRunContext::kMaxProcedureDepth);  // each procedure and its call
  // Unwinding pops every frame, so the stack is empty for the next element.
  EXPECT_TRUE(Run().CallStack().empty());
  // The next element runs afresh.
  Run().Reset();
  Run().SetCurrentItem(&item);
  // Starting at 60 shows the limit counts call depth, not the variable: the run again goes 63
  // further, to 123.
  Run().GetVariables().Set(L"depth", CMapValue(60));
  stest::ClearMessages();
  EXPECT_FALSE(Script().GetExportEntityProc()->Execute());
  EXPECT_DOUBLE_EQ(Number(L"depth"), 60 + CMapRunContext::kMaxProcedureDepth - 1);
  // Still one message; the refusal is not repeated for each unwound frame.
  EXPECT_EQ(stest::Messages().size(), 1u);
}

}  // namespace
