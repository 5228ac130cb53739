// The call term: a built-in function or a procedure of the script.
#include <hsa/port/crt.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>
#include <velmora/script/ScriptEngine.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>

#include "ScriptSupport.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::CScriptParser;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr OutputMessagePriority kError = OutputMessagePriority::Error;

void ShowArgumentCount(CMapExprFunc& call, const CMapBuiltinFunc& function, int from, int to) {
  CMessageOut::Show(kError, static_cast<const wchar_t*>(call.Location()), 175,
                    static_cast<int>(call.Arguments().size()), function.name, from, to);
}

// Whether the string at the cursor ends, by the rule the parser reads strings with.
bool StringEnds(const CScriptParser& parser) {
  const wchar_t* rest = parser.GetRest();
  for (size_t i = 1; rest[i]; ++i)
    if (rest[i] == L'"' && rest[i - 1] != L'\\') return true;
  return false;
}

// A string or bare name at the cursor; false, the cursor moved, when there is none.
bool ReadWord(CScriptParser& parser, CString& out) {
  return parser.GetRest()[0] == L'"' ? StringEnds(parser) && parser.ExtractStringLiteral(out)
                                     : parser.ExtractIdentifier(out);
}

}  // namespace

bool CMapExprFunc::ScanBuiltinCalls(const wchar_t* text, const CallVisitor& visit) {
  CScriptParser parser;
  parser.SetString(text ? text : L"", L"", 0, 0);
  while (!parser.IsEmpty()) {
    CString word;
    if (parser.GetRest()[0] == L'"') {
      if (!ReadWord(parser, word)) return false;
      continue;
    }
    if (!parser.ExtractIdentifier(word)) {
      // One character at a time: a name may begin right after anything that is none.
      parser.TestChar(parser.GetRest()[0]);
      continue;
    }
    const CMapBuiltinFunc* function = FindBuiltin(word);
    if (!function || !parser.TestChar(L'(')) continue;
    std::vector<CString> arguments;
    bool literal = true;
    while (literal && !parser.TestChar(L')')) {
      // A call's argument is left to the scan when it is no single word.
      const CScriptParser mark(parser);
      CString argument;
      if (ReadWord(parser, argument) && (parser.TestChar(L',') || parser.GetRest()[0] == L')')) {
        arguments.push_back(argument);
      } else {
        parser = mark;
        literal = false;
      }
    }
    if (!visit(*function, literal ? &arguments : nullptr)) return false;
  }
  return true;
}

const CMapBuiltinFunc* CMapExprFunc::FindBuiltin(const wchar_t* name) {
  for (const CMapBuiltinFunc& function : BuiltinFunctions())
    if (_wcsicmp(function.name, name) == 0) return &function;
  return nullptr;
}

CMapExprFunc::CMapExprFunc(CScriptParser& parser, const wchar_t* name)
    : CMapExpression(parser), m_name(name), m_builtin(FindBuiltin(name)) {}

CMapExprFunc::~CMapExprFunc() = default;

bool CMapExprFunc::Parse(CScriptParser& parser) {
  if (!parser.TestChar(L')')) {
    const int line = parser.CurrentLine();
    const int column = parser.CurrentPos();
    script::ParseNesting nesting(parser);
    if (!nesting.Ok() || !ParseList(m_arguments, parser)) return false;
    if (!parser.TestChar(L')')) {
      CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 172, L")", line, column);
      return false;
    }
  }
  if (m_builtin && m_builtin->check && !m_builtin->check(*this, *m_builtin)) return false;
  return CMapExpression::Parse(parser);
}

bool CMapExprFunc::CheckArgumentRange(CMapExprFunc& call, const CMapBuiltinFunc& function) {
  const int n = static_cast<int>(call.Arguments().size());
  if ((function.a < 0 || function.a <= n) && (function.b < 0 || n <= function.b)) return true;
  ShowArgumentCount(call, function, function.a, function.b);
  return false;
}

bool CMapExprFunc::CheckArgumentStep(CMapExprFunc& call, const CMapBuiltinFunc& function) {
  const int n = static_cast<int>(call.Arguments().size());
  const int a = function.a, b = function.b;
  const int base = a + b;
  int expected = base;
  if (n > base && b > 0) {
    const int t = n - 1 + (b - a);
    expected = t - (t % b) + a;
  }
  if (n == expected) return true;
  ShowArgumentCount(call, function, base, expected);
  return false;
}

bool CMapExprFunc::Evaluate(CMapValue& out) {
  if (m_builtin) return m_builtin->evaluate(*this, m_arguments, out);
  return CallProcedure(out);
}

// The procedure is looked up once per call site, and an unknown one is
// reported once. Procedures take no arguments: values pass through variables.
bool CMapExprFunc::CallProcedure(CMapValue& out) {
  CMapScript* script = ScriptEngine_CurrentScript();
  if (!script) return false;
  if (!m_lookedUp) {
    m_lookedUp = true;
    m_procedure = script->FindProcedure(m_name);
    if (!m_procedure) script->RunContext().ShowMessage(kError, L"", 184, m_name.GetString());
  }
  if (!m_procedure || !m_procedure->Execute()) return false;
  CMapValueList result;
  m_procedure->TakeResult(result);
  CMapValueList_First(result, out);
  return true;
}
