// The mapping script: loading, procedures by name, compiled expressions and
// the messages of a run with their call-stack lines.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>

#include "ScriptFixture.h"

namespace {

using Strings = std::vector<std::string>;

class MapScript : public stest::ScriptFixture {};

TEST_F(MapScript, WithoutAFileTheScriptIsOffButExpressionsRun) {
  CMapScript& script = Begin(std::nullopt);
  EXPECT_EQ(Shown(), Strings{"12 Mapping script file is not found, script system is not used"});
  EXPECT_EQ(script.GetExportEntityProc(), nullptr);
  EXPECT_EQ(script.GetFinishExportFileProc(), nullptr);
  EXPECT_EQ(Shown().size(), 1u);  // reported once per export
  CMapValueList values;
  ASSERT_TRUE(Evaluate(L"1 + 2, \"a\"", values));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_DOUBLE_EQ(values[0].ToDouble(), 3.0);
  EXPECT_STREQ(values[1].ToString(), L"a");
}

TEST_F(MapScript, OnlyFinishExportFileRunsBeforeTheSave) {
  CMapScript& script = Begin(
      "PROCEDURE FinishExportFile\n"
      "  $this->Description = \"finished\";\n"
      "END_PROCEDURE\n");
  const std::string path = FoundScriptPath();
  EXPECT_EQ(Shown(), (Strings{"11 Mapping procedure DefineIfcClass is not found in mapping file " + path,
                              "11 Mapping procedure ExportEntity is not found in mapping file " + path}));
  EXPECT_EQ(script.GetExportEntityProc(), nullptr);
  ASSERT_NE(script.GetFinishExportFileProc(), nullptr);
  stest::ClearMessages();
  // No current element there: the attribute assignment says so and goes on.
  EXPECT_TRUE(Save());
  EXPECT_EQ(Shown(), (Strings{"10 Mapping script fails: no current element", "10 this is not an IFC object"}));
  EXPECT_TRUE(std::filesystem::exists(OutputPath()));
}

TEST_F(MapScript, ProcedureNamesIgnoreCaseAndTheFirstStays) {
  CMapScript& script = Begin(
      "PROCEDURE exportentity\n"
      "  RETURN 1;\n"
      "END_PROCEDURE\n"
      "PROCEDURE ExportEntity\n"
      "  RETURN 2;\n"
      "END_PROCEDURE\n"
      "INCLUDE \"more mappings.set\";\n"
      "PROCEDUR DefineIfcClass\n"
      "PROCEDURE DefineIfcClass RETURN 3; END_PROCEDURE\n");
  const std::vector<stest::Message> messages = stest::Messages();
  EXPECT_EQ(Shown(),
            (Strings{"10 Procedure ExportEntity is already defined in file " + FoundScriptPath() + ", line 1, pos 11",
                     "10 Expected: 'PROCEDURE' ", "10 Expected: 'PROCEDURE' "}));
  CStmtProc* exportEntity = script.GetExportEntityProc();
  ASSERT_NE(exportEntity, nullptr);
  EXPECT_EQ(exportEntity->Name(), L"exportentity");
  EXPECT_EQ(script.FindProcedure(L"EXPORTENTITY"), exportEntity);
  EXPECT_NE(script.FindProcedure(L"DefineIfcClass"), nullptr);
  EXPECT_EQ(script.FindProcedure(L"PROCEDUR"), nullptr);
  CMapValueList values;
  ASSERT_TRUE(Evaluate(L"ExportEntity()", values));
  EXPECT_DOUBLE_EQ(values[0].ToDouble(), 1.0);
}

TEST_F(MapScript, ExpressionsAreCompiledOncePerText) {
  CMapScript& script = Begin("");
  stest::ClearMessages();
  CMapExprList& first = script.CompileExpression(L"1 + 2");
  EXPECT_EQ(&script.CompileExpression(L"1 + 2"), &first);
  EXPECT_NE(&script.CompileExpression(L"1 +  2"), &first);  // texts compare exactly
  // A text that does not parse is reported once and keeps what it compiled.
  CMapExprList& bad = script.CompileExpression(L"4, 5 +");
  EXPECT_EQ(&script.CompileExpression(L"4, 5 +"), &bad);
  EXPECT_EQ(bad.size(), 1u);
  const Strings shown = Shown();
  EXPECT_EQ(shown, (Strings{"10 Error in mapping expression, unknown term", "10 Expected: 'EXPRESSION' "}));
  CMapValueList values;
  ASSERT_TRUE(Evaluate(L"4, 5 +", values));
  EXPECT_EQ(values.size(), 1u);
}

// A caller's buffer asked again answers for the text it holds now, also among more texts than
// are kept as the last asked.
TEST_F(MapScript, ACallersBufferIsCompiledForWhatItHolds) {
  CMapScript& script = Begin("");
  const auto number = [&script](const wchar_t* text) {
    CMapValue value;
    CMapExprList& compiled = script.CompileExpression(text);
    EXPECT_EQ(&compiled, &script.CompileExpression(std::wstring(text).c_str()));
    return compiled.size() == 1 && compiled.front()->Evaluate(value) ? value.ToDouble() : -1.0;
  };
  wchar_t buffer[] = L"10 + 1";
  for (const wchar_t last : {L'1', L'2', L'1', L'3'}) {
    buffer[5] = last;
    EXPECT_DOUBLE_EQ(number(buffer), 10 + (last - L'0'));
  }
  std::wstring texts[6] = {L"1", L"2", L"3", L"4", L"5", L"6"};
  for (int round = 0; round < 2; ++round)
    for (std::wstring& text : texts) {
      if (round == 1) text[0] = static_cast<wchar_t>(L'7' - (text[0] - L'0'));  // in place: same buffer
      EXPECT_DOUBLE_EQ(number(text.c_str()), text[0] - L'0');
    }
}

// Inner's assignment runs three statements deep: SWITCH in IF in Inner, which
// Outer calls from its own IF.
TEST_F(MapScript, RunMessagesCarryTheCallStackInnermostFirst) {
  Begin(
      "PROCEDURE Outer\n"               // 1
      "  IF (1)\n"                      // 2
      "    Inner();\n"                  // 3
      "  END_IF\n"                      // 4
      "END_PROCEDURE\n"                 // 5
      "PROCEDURE Inner\n"               // 6
      "  IF (1)\n"                      // 7
      "    SWITCH\n"                    // 8
      "      CASE 1: $x = $missing;\n"  // 9
      "    END_SWITCH\n"                // 10
      "  END_IF\n"                      // 11
      "END_PROCEDURE\n");
  stest::ClearMessages();
  EXPECT_TRUE(Execute(L"Outer", nullptr));
  const std::vector<stest::Message> messages = stest::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].brief, "Mapping variable missing is not defined");
  std::vector<int> lines;
  // The line of each "file ...IFC_MappingScript.set; line: N; col.: M" frame.
  const std::string& details = messages[0].details;
  const std::string script = "IFC_MappingScript.set; line: ";
  std::istringstream frames(details);
  for (std::string frame; std::getline(frames, frame);) {
    const size_t file = frame.find("file ");
    const size_t at = file == std::string::npos ? file : frame.find(script, file);
    if (at != std::string::npos) lines.push_back(std::stoi(frame.substr(at + script.size())));
  }
  // The assignment, SWITCH, IF and Inner, then the call, IF and Outer. Each
  // statement is where its keyword ends and the next token begins (SWITCH:
  // on the line of its first case).
  EXPECT_EQ(lines, (std::vector<int>{9, 9, 7, 6, 3, 2, 1}));
  EXPECT_EQ(details.rfind("File ", 0), 0u) << details;  // where the variable stands, first
}

TEST_F(MapScript, DetailTextGoesWithEveryRunMessage) {
  Begin("PROCEDURE P $x = $nope; END_PROCEDURE");
  stest::ClearMessages();
  const wchar_t* where = L"IFC_Mapping.set, line 7";
  Run().SetDetailText(where);
  Execute(L"P", nullptr);
  Run().SetDetailText(nullptr);
  const std::vector<stest::Message> messages = stest::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].details.find("\nIFC_Mapping.set, line 7\nfile "), std::string::npos) << messages[0].details;
}

}  // namespace
