/*
 * Parses and evaluates the expressions of the mapping script. ParseExpression reads terms through
 * ParseTerm (a parenthesised expression, a "$" variable path, a literal, a bare name or a call)
 * and joins them into one flat CMapExprBinOp chain that is evaluated strictly left to right, with
 * no precedence. Each expression records where it starts and, once parsed, where it ends; Location
 * formats both for messages. CMapVariables keeps variables in numbered slots found by name. Some
 * names are built-ins whose values come from the run context until a script sets them, and Clear
 * resets the values between runs.
 */
#include <velmora/script/MapExpression.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <set>
#include <string>
#include <string_view>

#include <hsa/port/crt.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/MapScript.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>

#include "ScriptSupport.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::CScriptParser;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr OutputMessagePriority kError = OutputMessagePriority::Error;

// A value fixed when read: a string or number literal, or a bare name.
class CMapExprConst : public CMapExpression {
 public:
  CMapExprConst(CScriptParser& parser, const CMapValue& value) : CMapExpression(parser), m_value(value) {}
  bool Evaluate(CMapValue& out) override {
    out = m_value;
    return true;
  }
  // The address of the stored value, so a comparison can read the literal without a copy.
  const CMapValue* Held() override { return &m_value; }
  const CMapValue& Value() const { return m_value; }

 private:
  CMapValue m_value;
};

// "(" expression ")".
class CMapExprSub : public CMapExpression {
 public:
  using CMapExpression::CMapExpression;
  // ParseTerm has already consumed "(". The line and column taken here place message 172 at the
  // opening parenthesis when ")" is missing. The parse fails when ParseNesting does not report Ok.
  bool Parse(CScriptParser& parser) override {
    const int line = parser.CurrentLine();
    const int column = parser.CurrentPos();
    script::ParseNesting nesting(parser);
    if (!nesting.Ok()) return false;
    m_inner = ParseExpression(parser);
    if (!m_inner) return false;
    if (!parser.TestChar(L')')) {
      CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 172, L")", line, column);
      return false;
    }
    // Records the end after ")", so Location spans the whole parenthesised text.
    return CMapExpression::Parse(parser);
  }
  bool Evaluate(CMapValue& out) override { return m_inner->Evaluate(out); }
  // Forwarded, so that "($x) == "Wall"" still reaches the fast comparison of CMapExprBinOp.
  const CMapValue* Held() override { return m_inner->Held(); }

 private:
  std::unique_ptr<CMapExpression> m_inner;
};

// "$" path: a variable, and through "->" an attribute of the instance it holds.
class CMapExprVar : public CMapExpression {
 public:
  using CMapExpression::CMapExpression;
  // Null when the name cannot be read, which fails the term.
  bool Parse(CScriptParser& parser) override {
    m_path = CMapVarPath::Parse(parser);
    return m_path != nullptr;
  }
  bool Evaluate(CMapValue& out) override;
  // A variable without "->" is read where it is kept.
  const CMapValue* Held() override {
    // A path with "->" gives null, which sends CMapExprBinOp back to a full Evaluate.
    CMapRunContext* context = m_path->next ? nullptr : MapRunContext_Current();
    return context ? context->GetVariables().Held(m_path->name, m_path->slot) : nullptr;
  }

 private:
  std::unique_ptr<CMapVarPath> m_path;
};

// The result is undefined on every failure. A plain variable the store cannot give reports 178.
// With "->", the variable must exist (178) and must hold an entity (202), and the first step's
// name and index then select the attribute.
bool CMapExprVar::Evaluate(CMapValue& out) {
  out.SetUndefined();
  CMapRunContext* context = MapRunContext_Current();
  if (!context) return false;
  const CMapVarPath* attribute = m_path->next.get();
  if (!attribute) {
    if (context->GetVariables().Get(m_path->name, m_path->slot, out)) return true;
    context->ShowMessage(kError, Location(), 178, m_path->name.GetString());
    return false;
  }
  // Only the first "->" step is followed, from the instance where the variable keeps it.
  const CMapValue* holder = context->GetVariables().Held(m_path->name, m_path->slot);
  if (!holder) {
    context->ShowMessage(kError, Location(), 178, m_path->name.GetString());
    return false;
  }
  RoseObject* entity = holder->GetEntity();
  if (!entity) {
    context->ShowMessage(kError, Location(), 202, m_path->name.GetString());
    return false;
  }
  return CEntityAttrAccess(entity).GetValue(attribute->name, attribute->index, out);
}

}  // namespace

// A chain of binary operators, flat and in source order: one operator fewer
// than operands.
class VELMORA_SCRIPT_API CMapExprBinOp : public CMapExpression {
 public:
  using CMapExpression::CMapExpression;
  bool Evaluate(CMapValue& out) override;

  static const CMapBinOperator* FindOperator(CScriptParser& parser);
  static const std::vector<CMapBinOperator>& Operators();

  // Always one more operand than there are operators: m_operands[i + 1] follows m_operators[i].
  CMapExprList m_operands;
  std::vector<const CMapBinOperator*> m_operators;
  // Per operand its literal (null for any other term): read where it is kept, without a copy.
  std::vector<const CMapExprConst*> m_literals;

 private:
  // A comparison with one literal text answered again for the last two texts compared, known by
  // their shared block (kept alive here): the class name of walls and of their openings, say.
  struct TextAnswer {
    // Holding the value keeps its text block alive, so SharesTextWith can still recognise that
    // block later.
    CMapValue text;
    bool differs = false;
  };
  bool DiffersFromLiteral(const CMapValue& value, const CMapValue& literal);
  // Two answers, overwritten in turn.
  std::array<TextAnswer, 2> m_textAnswers;
  // Index of the answer to overwrite next: 0 or 1.
  std::size_t m_nextTextAnswer = 0;
};

namespace {

// Both sides are read as numbers, texts included; the sum replaces the left value.
bool Add(CMapExprBinOp&, CMapValue& left, const CMapValue& right) {
  left = CMapValue(left.ToDouble() + right.ToDouble());
  return true;
}
bool Subtract(CMapExprBinOp&, CMapValue& left, const CMapValue& right) {
  left = CMapValue(left.ToDouble() - right.ToDouble());
  return true;
}
bool Multiply(CMapExprBinOp&, CMapValue& left, const CMapValue& right) {
  left = CMapValue(left.ToDouble() * right.ToDouble());
  return true;
}
// A divisor within 1e-11 of zero counts as zero: dividing by 1e-12 reports message 248 and fails
// the chain.
bool Divide(CMapExprBinOp& chain, CMapValue& left, const CMapValue& right) {
  const double divisor = right.ToDouble();
  if (std::fabs(divisor) < 1e-11) {
    CMessageOut::Show(kError, static_cast<const wchar_t*>(chain.Location()), 248);
    return false;
  }
  left = CMapValue(left.ToDouble() / divisor);
  return true;
}
// Gives 1 or 0, by Differs.
bool Equal(CMapExprBinOp&, CMapValue& left, const CMapValue& right) {
  left = CMapValue(left.Differs(right) ? 0 : 1);
  return true;
}
bool NotEqual(CMapExprBinOp&, CMapValue& left, const CMapValue& right) {
  left = CMapValue(left.Differs(right) ? 1 : 0);
  return true;
}
#ifndef VELMORA_SCRIPT_IFC2X3
// Both operands were already evaluated by the chain, so there is no short-circuit.
bool Or(CMapExprBinOp&, CMapValue& left, const CMapValue& right) {
  const bool a = left.ToBool(), b = right.ToBool();
  left = CMapValue(a || b ? 1 : 0);
  return true;
}
bool And(CMapExprBinOp&, CMapValue& left, const CMapValue& right) {
  const bool a = left.ToBool(), b = right.ToBool();
  left = CMapValue(a && b ? 1 : 0);
  return true;
}
#endif
bool Concatenate(CMapExprBinOp&, CMapValue& left, const CMapValue& right) {
  left = CMapValue::Concatenated(left, right);
  return true;
}

// Names that read as undefined until a script sets them (without regard to case).
const std::set<std::wstring>& ReservedNames() {
  // Stored lower-cased and built once, so a lookup only has to lower-case the name it is given.
  static const std::set<std::wstring> names = [] {
    std::set<std::wstring> lower;
    for (const wchar_t* name : {
             L"PartName",
             L"FamilyName",
             L"PartFamilyName",
             L"FamilyPartname",
             L"DGCatItem",
             L"DGCatType",
#ifdef VELMORA_SCRIPT_IFC2X3
             L"DGCatItemType",
             L"DGCatTypeItem",
#endif
         }) {
      CString text(name);
      lower.insert(text.MakeLower().str());
    }
    return lower;
  }();
  return names;
}

// "partname", "PARTNAME" and "PartName" all match.
bool IsReservedName(const wchar_t* name) {
  CString lower(name);
  return ReservedNames().count(lower.MakeLower().str()) != 0;
}

}  // namespace

// The matching order of the operators.
const std::vector<CMapBinOperator>& CMapExprBinOp::Operators() {
#ifdef VELMORA_SCRIPT_IFC2X3
  // "OR" and "||" add their operands here, and there is no "AND".
  static const std::vector<CMapBinOperator> operators = {
      {L"+", Add},    {L"OR", Add},   {L"||", Add},   {L"-", Subtract},  {L"*", Multiply},
      {L"/", Divide}, {L"==", Equal}, {L"EQ", Equal}, {L"!=", NotEqual}, {L"ADD", Concatenate},
  };
#else
  // FindOperator takes the first entry TestKwd accepts. In the IFC2x3 table, OR adds its operands,
  // so 1 OR 1 gives 2.
  static const std::vector<CMapBinOperator> operators = {
      {L"+", Add},       {L"-", Subtract}, {L"*", Multiply}, {L"/", Divide}, {L"==", Equal}, {L"EQ", Equal},
      {L"!=", NotEqual}, {L"OR", Or},      {L"||", Or},      {L"AND", And},  {L"&&", And},   {L"ADD", Concatenate},
  };
#endif
  return operators;
}

const CMapBinOperator* CMapExprBinOp::FindOperator(CScriptParser& parser) {
  for (const CMapBinOperator& op : Operators())
    if (parser.TestKwd(op.text, true)) return &op;
  return nullptr;
}

// Example: $x == "Wall". The left operand's Held points at the variable's stored value, and the
// comparison uses it in place. With Equal and no difference, differs (false) equals (handler ==
// NotEqual) (false), so the result is 1.
bool CMapExprBinOp::Evaluate(CMapValue& out) {
  // One comparison with a literal, the most common condition: the first operand is compared
  // where it is kept, and nothing is evaluated between its read and the comparison.
  if (m_operators.size() == 1 && m_literals[1] &&
      (m_operators[0]->handler == Equal || m_operators[0]->handler == NotEqual)) {
    // A call or a nested chain holds no value, so it takes the general path below.
    if (const CMapValue* left = m_operands[0]->Held()) {
      const bool differs = DiffersFromLiteral(*left, m_literals[1]->Value());
      out = CMapValue(differs == (m_operators[0]->handler == NotEqual) ? 1 : 0);
      return true;
    }
  }
  // Strictly left to right, with no precedence: 1 + 2 * 3 gives 9. The first operand or operator
  // that fails stops the chain.
  if (!m_operands.front()->Evaluate(out)) return false;
  for (std::size_t i = 0; i < m_operators.size(); ++i) {
    // A literal operand is used where it is kept and is never evaluated.
    const CMapExprConst* literal = m_literals[i + 1];
    CMapValue evaluated;
    if (!literal && !m_operands[i + 1]->Evaluate(evaluated)) return false;
    if (!m_operators[i]->handler(*this, out, literal ? literal->Value() : evaluated)) return false;
  }
  return true;
}

// The chain's literal is fixed, so a value whose text block matches a stored answer must give the
// same result. Only text-to-text comparisons are stored; a number is compared every time.
bool CMapExprBinOp::DiffersFromLiteral(const CMapValue& value, const CMapValue& literal) {
  for (const TextAnswer& answer : m_textAnswers)
    if (value.SharesTextWith(answer.text)) return answer.differs;
  const bool differs = value.Differs(literal);
  if (value.Kind() == CMapValueKind::STRING && literal.Kind() == CMapValueKind::STRING) {
    m_textAnswers[m_nextTextAnswer] = {value, differs};
    m_nextTextAnswer = (m_nextTextAnswer + 1) % m_textAnswers.size();
  }
  return differs;
}

// Records the start position; ParseTerm overwrites it for literals, names and calls.
CMapExpression::CMapExpression(CScriptParser& parser)
    : m_fileName(script::SourceFile::Of(parser)), m_line(parser.CurrentLine()), m_column(parser.CurrentPos()) {}

CMapExpression::~CMapExpression() = default;

// Called last by each term's Parse; this is where the end of the expression is recorded.
bool CMapExpression::Parse(CScriptParser& parser) {
  m_endLine = parser.CurrentLine();
  m_endColumn = parser.CurrentPos();
  return true;
}

// Message 166 formats the file, line and column. When an end was recorded, message 176 wraps that
// text with the end line and column.
CString CMapExpression::Location() const {
  CString location;
  CMessageOut::Format(location, 166, m_fileName->c_str(), m_line, m_column);
  if (m_endLine < 0) return location;
  CString fragment;
  CMessageOut::Format(fragment, 176, location.GetString(), m_endLine, m_endColumn);
  return fragment;
}

// The order of tests decides the term: "(", then "$", a string, a number, then a name. A name
// directly followed by "(" is a call; otherwise it is kept as text.
std::unique_ptr<CMapExpression> CMapExpression::ParseTerm(CScriptParser& parser) {
  std::unique_ptr<CMapExpression> term;
  if (parser.TestChar(L'(')) {
    term = std::make_unique<CMapExprSub>(parser);
  } else if (parser.TestChar(L'$')) {
    term = std::make_unique<CMapExprVar>(parser);
  } else {
    // The location is where the literal or name begins.
    const int line = parser.CurrentLine();
    const int column = parser.CurrentPos();
    CString text;
    double number = 0.0;
    if (parser.ExtractStringLiteral(text)) {
      term = std::make_unique<CMapExprConst>(parser, CMapValue(text));
    } else if (parser.ExtractNumberLiteral(number)) {
      term = std::make_unique<CMapExprConst>(parser, CMapValue(number));
    } else if (parser.ExtractIdentifier(text)) {
      if (parser.TestChar(L'('))
        term = std::make_unique<CMapExprFunc>(parser, text);
      else
        term = std::make_unique<CMapExprConst>(parser, CMapValue(text));  // a bare name is a text
    } else {
      // Message 174 is shown and one token is skipped, so the parser moves past the bad text; the
      // term is null.
      CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 174);
      CString skipped;
      parser.ExtractToken(skipped);
      return nullptr;
    }
    // The term is constructed after the literal was read, so its start is reset to where the
    // literal began.
    term->m_line = line;
    term->m_column = column;
  }
  // Parse reads a call's arguments and ")", or for a literal records the end; a failure drops the
  // term.
  if (!term->Parse(parser)) return nullptr;
  return term;
}

// A flat chain: term { operator term }. A word operator counts only when
// neither a letter, a digit nor "_" follows it and it does not end the text.
std::unique_ptr<CMapExpression> CMapExpression::ParseExpression(CScriptParser& parser) {
  // The chain's location is set to the first term's start, not to the operator after it.
  const int line = parser.CurrentLine();
  const int column = parser.CurrentPos();
  std::unique_ptr<CMapExpression> term = ParseTerm(parser);
  // A single term is returned unwrapped, without a chain.
  if (!term || parser.IsEmpty()) return term;
  const CMapBinOperator* op = CMapExprBinOp::FindOperator(parser);
  if (!op) return term;
  auto chain = std::make_unique<CMapExprBinOp>(parser);
  chain->m_line = line;
  chain->m_column = column;
  chain->m_operands.push_back(std::move(term));
  while (op) {
    chain->m_operators.push_back(op);
    std::unique_ptr<CMapExpression> next = ParseTerm(parser);
    // Any failing term drops the whole chain.
    if (!next) return nullptr;
    chain->m_operands.push_back(std::move(next));
    op = parser.IsEmpty() ? nullptr : CMapExprBinOp::FindOperator(parser);
  }
  // A chain of more than one operator tells where it ends.
  if (chain->m_operators.size() > 1) chain->CMapExpression::Parse(parser);
  // One entry per operand, so m_literals[i + 1] lines up with m_operands[i + 1]. A parenthesised
  // literal is a CMapExprSub and gets null.
  for (const std::unique_ptr<CMapExpression>& operand : chain->m_operands)
    chain->m_literals.push_back(dynamic_cast<const CMapExprConst*>(operand.get()));
  return chain;
}

// Comma-separated, with at least one expression; the first bad expression fails the list.
bool CMapExpression::ParseList(CMapExprList& list, CScriptParser& parser) {
  do {
    std::unique_ptr<CMapExpression> expression = ParseExpression(parser);
    if (!expression) return false;
    list.push_back(std::move(expression));
  } while (parser.TestChar(L','));
  return true;
}

// Appends to whatever out already holds, and reserves only when out is empty. On failure all of
// out is cleared, including earlier entries.
bool CMapExpression::EvaluateList(const CMapExprList& list, CMapValueList& out) {
  if (out.empty()) out.reserve(list.size());
  for (const std::unique_ptr<CMapExpression>& expression : list) {
    out.emplace_back();
    if (!expression->Evaluate(out.back())) {
      out.clear();
      return false;
    }
  }
  return true;
}

// ".*" sets index -1. ".n" rounds and clamps to int, so 1.6 gives 2 (2.1 truncated). A missing
// number after "." reports message 173 but the parse goes on. "->" continues the path by
// recursion.
std::unique_ptr<CMapVarPath> CMapVarPath::Parse(CScriptParser& parser) {
  auto path = std::make_unique<CMapVarPath>();
  if (!parser.ExtractNameOrError(path->name)) return nullptr;
  if (parser.TestChar(L'.')) {
    double number = 0.0;
    if (parser.TestChar(L'*'))
      path->index = -1;
    else if (parser.ExtractNumberLiteral(number))
      path->index = static_cast<int>(std::clamp(number + 0.5, -2147483648.0, 2147483647.0));
    else
      CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 173);
  }
  if (parser.TestKwd(L"->", true)) path->next = Parse(parser);
  return path;
}

namespace {

// Each set of variable slots gets its own key, so that a slot kept by the
// program is never taken for one of another store or of names since dropped.
uint64_t NewVariablesKey() {
  // Atomic, so stores made on different threads still get distinct keys. The first key handed out
  // is 1.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

CMapVariables::CMapVariables(CMapRunContext& context) : m_context(context), m_key(NewVariablesKey()) {}

// A name not yet known gets a new slot even when it is only being read. That is why Clear caps the
// number of slots.
uint32_t CMapVariables::IndexOf(const wchar_t* name) const {
  const std::wstring_view key(name ? name : L"");
  if (const auto found = m_names.find(key); found != m_names.end()) return found->second;
  // A built-in name matches without regard to case; the length is compared first.
  using namespace std::string_view_literals;
  const auto is = [&key](std::wstring_view builtin) {
    return key.size() == builtin.size() && _wcsicmp(key.data(), builtin.data()) == 0;
  };
  Variable& made = m_slots.emplace_back();
  // DGCatType and DGCatItem are in the reserved set too, but they are matched first here and
  // become catalog built-ins.
  if (is(L"this"sv))
    made.builtin = Builtin::This;
  else if (is(L"ifcClass"sv))
    made.builtin = Builtin::IfcClass;
  else if (is(L"DGCatType"sv))
    made.builtin = Builtin::CatalogType;
  else if (is(L"DGCatItem"sv))
    made.builtin = Builtin::CatalogItem;
  else if (IsReservedName(key.data()))
    made.builtin = Builtin::Reserved;
  const auto index = static_cast<uint32_t>(m_slots.size() - 1);
  m_names.emplace(key, index);
  return index;
}

// A value the script set always wins over a built-in. m_this is rebuilt on each read. A catalog
// text is replaced only when it changes, so the held value keeps its text block and the chain's
// text answers can still match it. An ordinary unset name gives null.
const CMapValue* CMapVariables::HeldValue(const Variable& variable) const {
  if (variable.set) return &variable.value;
  switch (variable.builtin) {
    case Builtin::This:
      m_this = CMapValue(m_context.GetThisEntity());
      return &m_this;
    case Builtin::IfcClass:
      if (const RoseObject* entity = m_context.GetThisEntity()) return &m_context.ClassName(entity->Domain());
      return &m_undefined;
    case Builtin::CatalogType:
    case Builtin::CatalogItem: {
      const bool type = variable.builtin == Builtin::CatalogType;
      const wchar_t* catalogType = nullptr;
      const wchar_t* catalogItem = nullptr;
      const wchar_t* text =
          m_context.GetCatalogTypeAndItem(catalogType, catalogItem) ? (type ? catalogType : catalogItem) : nullptr;
      if (!text || !*text) return &m_undefined;
      CMapValue& last = type ? m_catalogType : m_catalogItem;
      if (std::wcscmp(last.ToString(), text) != 0) last = CMapValue(text);
      return &last;
    }
    case Builtin::Reserved:
      return &m_undefined;
    default:
      return nullptr;
  }
}

// The result is undefined but true for a built-in without data or a reserved name. It is false
// only for an ordinary variable never set, which CMapExprVar reports as message 178.
bool CMapVariables::Read(const Variable& variable, CMapValue& out) const {
  const CMapValue* held = HeldValue(variable);
  if (held && held != &m_undefined) {
    out = *held;
    return true;
  }
  out.SetUndefined();
  return held != nullptr;
}

bool CMapVariables::Get(const wchar_t* name, CMapValue& out) const { return Read(m_slots[IndexOf(name)], out); }

bool CMapVariables::Get(const wchar_t* name, CMapVarSlot& kept, CMapValue& out) const {
  return Read(Slot(name, kept), out);
}

// m_anySet tells Clear that there are values to reset.
void CMapVariables::Set(const wchar_t* name, const CMapValue& value) {
  Variable& variable = m_slots[IndexOf(name)];
  variable.value = value;
  variable.set = true;
  m_anySet = true;
}

void CMapVariables::Set(const wchar_t* name, CMapVarSlot& kept, const CMapValue& value) {
  Variable& variable = Slot(name, kept);
  variable.value = value;
  variable.set = true;
  m_anySet = true;
}

// Beyond 64 slots, all names are dropped and the store takes a new key, so slots kept from the old
// names cannot be mistaken for new ones. Otherwise the names and built-in kinds stay, and only the
// values are reset.
void CMapVariables::Clear() {
  // Names made up while running (a procedure's variable named by a text) could
  // otherwise pile up from element to element.
  constexpr std::size_t kKeptNames = 64;
  if (m_slots.size() > kKeptNames) {
    m_names.clear();
    m_slots.clear();
    m_key = NewVariablesKey();
    m_anySet = false;
    return;
  }
  if (!m_anySet) return;  // a run ends and the next begins with a Clear each
  for (Variable& variable : m_slots) {
    variable.value = CMapValue();
    variable.set = false;
  }
  m_anySet = false;
}
