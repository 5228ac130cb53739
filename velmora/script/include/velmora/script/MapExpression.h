#pragma once
// Expressions of the mapping script: terms (constants, parenthesised
// expressions, variable references, calls) and operator chains evaluated
// strictly from left to right without precedence, with both operands of
// every operator evaluated. Expression trees own their nodes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <hsa/port/cstring.h>
#include <velmora/script/MapValue.h>
#include <velmora/script/ScriptApi.h>

namespace Corvane::IFC {
class CScriptParser;
}

class CMapExpression;
class CMapExprFunc;
class CStmtProc;

// A comma-separated list of expressions.
using CMapExprList = std::vector<std::unique_ptr<CMapExpression>>;

class VELMORA_SCRIPT_API CMapExpression {
 public:
  using Parser = Corvane::IFC::CScriptParser;

  // Takes the parser's position as the node's location (message 166).
  explicit CMapExpression(Parser& parser);
  virtual ~CMapExpression();
  CMapExpression(const CMapExpression&) = delete;
  CMapExpression& operator=(const CMapExpression&) = delete;

  // The base appends where the fragment ends (message 176) to the location.
  virtual bool Parse(Parser& parser);
  // False when the evaluation failed (a message was normally shown); out is
  // then not to be used.
  virtual bool Evaluate(CMapValue& out) = 0;
  // The value Evaluate would copy out, where it is kept (a literal, a variable), valid until the
  // next evaluation; null when the node makes its value, and then nothing was done or shown.
  virtual const CMapValue* Held() { return nullptr; }

  // "File %s, line %d, col. %d" where the term or chain begins, and for some
  // nodes " (fragment ends at line %d, col. %d)".
  CString Location() const;

  // One term or operator chain; null on failure.
  static std::unique_ptr<CMapExpression> ParseExpression(Parser& parser);
  // Expressions separated by "," appended to the list; false at the first
  // that fails (what was parsed stays in the list).
  static bool ParseList(CMapExprList& list, Parser& parser);
  static std::unique_ptr<CMapExpression> ParseTerm(Parser& parser);
  // One value per expression appended to out; at the first failure out is
  // emptied (also of values it held before) and the result is false.
  static bool EvaluateList(const CMapExprList& list, CMapValueList& out);

 protected:
  // The location is kept as positions and formatted when asked for; nodes
  // read in one go share their file name (for an expression text of a
  // mapping table, the text itself).
  std::shared_ptr<const std::wstring> m_fileName;
  int m_line = 0;
  int m_column = 0;
  int m_endLine = -1;  // -1: no fragment end
  int m_endColumn = -1;
};

// Where the run's variables keep a name (CMapVariables), remembered where the
// program names it: a procedure reads and sets the same few names per element.
struct CMapVarSlot {
  uint64_t store = 0;  // the variables' key when it was found; 0: never
  uint32_t index = 0;
};

// One step of a variable reference: name [. index | .*] [-> step].
struct VELMORA_SCRIPT_API CMapVarPath {
  CString name;
  int index = 0;  // ".N" rounded; ".*" is -1
  std::unique_ptr<CMapVarPath> next;
  mutable CMapVarSlot slot;  // of name, for the first step

  // Null when the name is missing; a bad index (173) or a bad next step
  // leaves the path as far as it was read.
  static std::unique_ptr<CMapVarPath> Parse(Corvane::IFC::CScriptParser& parser);
};

class CMapExprBinOp;

// A binary operator: its text (matched in list order, words without regard to
// case) and the handler that combines right into left.
struct CMapBinOperator {
  const wchar_t* text;
  bool (*handler)(CMapExprBinOp& chain, CMapValue& left, const CMapValue& right);
};

// A built-in function: name, evaluator, argument check at parse time and the
// check's two numbers (range: least and most arguments, -1 for no limit).
struct CMapBuiltinFunc {
  const wchar_t* name;
  bool (*evaluate)(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
  bool (*check)(CMapExprFunc& call, const CMapBuiltinFunc& function);
  int a;
  int b;
};

// A call "name(arguments)": a built-in, else a procedure of the script,
// whose arguments are parsed but neither evaluated nor passed.
class VELMORA_SCRIPT_API CMapExprFunc : public CMapExpression {
 public:
  // After the name and "(" have been read.
  CMapExprFunc(Parser& parser, const wchar_t* name);
  ~CMapExprFunc() override;

  bool Parse(Parser& parser) override;
  bool Evaluate(CMapValue& out) override;

  const CString& Name() const { return m_name; }
  const CMapExprList& Arguments() const { return m_arguments; }

  // Names without regard to case, the first match in table order.
  static const CMapBuiltinFunc* FindBuiltin(const wchar_t* name);
  // The number of arguments lies within a and b (-1: no limit); else 175.
  static bool CheckArgumentRange(CMapExprFunc& call, const CMapBuiltinFunc& function);
  // The number of arguments is a + b, a + 2b, ...; else 175.
  static bool CheckArgumentStep(CMapExprFunc& call, const CMapBuiltinFunc& function);
  // The built-in functions, in matching order.
  static const std::vector<CMapBuiltinFunc>& BuiltinFunctions();

  // Every call of a built-in in a script or expression text, found by its words, without parsing
  // or showing anything: a superset of the calls the text can make, those inside another call's
  // arguments and in text that does not parse included. The arguments are given when each is a
  // string or a bare name, else null. False when visit answers false or a string does not end.
  using CallVisitor = std::function<bool(const CMapBuiltinFunc& function, const std::vector<CString>* arguments)>;
  static bool ScanBuiltinCalls(const wchar_t* text, const CallVisitor& visit);

 private:
  bool CallProcedure(CMapValue& out);

  CString m_name;
  CMapExprList m_arguments;
  const CMapBuiltinFunc* m_builtin = nullptr;
  // The procedure looked up on the first evaluation, kept for the call site.
  bool m_lookedUp = false;
  CStmtProc* m_procedure = nullptr;
};
