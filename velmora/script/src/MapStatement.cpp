#include <velmora/script/MapStatement.h>

#include <stepkit/rose.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/ScriptEngine.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>

#include "ScriptSupport.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::CScriptParser;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr OutputMessagePriority kError = OutputMessagePriority::Error;

// The property-set block that encloses the running statement most closely.
CStmtPropSet* InnermostPropertySet(const CMapRunContext& context) {
  const std::vector<CStmtBase*>& stack = context.CallStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (CStmtPropSet* block = (*it)->AsPropertySet()) return block;
  return nullptr;
}

// "=" list ";" of an assignment.
bool ParseAssigned(CScriptParser& parser, CMapExprList& values) {
  if (!parser.TestChar(L'=')) return script::ShowExpected(parser, L"=");
  if (!CMapExpression::ParseList(values, parser)) return false;
  if (!parser.TestChar(L';')) return script::ShowExpected(parser, L";");
  return true;
}

// The values of a list; false when the evaluation fails or every value is empty.
bool EvaluateNonEmpty(const CMapExprList& list, CMapValueList& values) {
  return CMapExpression::EvaluateList(list, values) && !CMapValueList_AllEmpty(values);
}

}  // namespace

CStmtBase::~CStmtBase() = default;

CMapRunContext& CStmtBase::Context() const { return m_owner->RunContext(); }

bool CStmtBase::Parse(CScriptParser& parser) {
  m_fileName = parser.FileName();
  m_line = parser.CurrentLine();
  m_column = parser.CurrentPos();
  return true;
}

std::unique_ptr<CStmtBase> CStmtBase::ParseStatement(CMapScript* owner, CScriptParser& parser) {
  std::unique_ptr<CStmtBase> statement;
  if (parser.TestKwd(L"PROPERTY_SET", true)) {
    statement = std::make_unique<CStmtPropSet>(owner, nullptr);
  } else if (parser.TestKwd(L"CLASS_MEMBERS", true)) {
    statement = std::make_unique<CStmtPropSet>(owner, L"*");
  } else if (parser.TestKwd(L"TYPE_CLASS_MEMBERS", true)) {
    statement = std::make_unique<CStmtPropSet>(owner, L"^");
  } else if (parser.TestKwd(L"SWITCH", true)) {
    statement = std::make_unique<CStmtSwitch>(owner);
  } else if (parser.TestKwd(L"RETURN", true)) {
    statement = std::make_unique<CStmtReturn>(owner);
  } else if (parser.TestChar(L'$')) {
    statement = std::make_unique<CStmtAssignVar>(owner);
  } else if (parser.TestKwd(L"IF", true)) {
    statement = std::make_unique<CStmtIf>(owner);
  } else {
    CString name;
    if (parser.ExtractIdentifier(name) && parser.TestChar(L'('))
      statement = std::make_unique<CStmtProcCall>(owner, name);
    else
      statement = std::make_unique<CStmtAssignProp>(owner, name);  // an empty name is read by its Parse
  }
  if (!statement->Parse(parser)) {
    statement.reset();
    parser.StepAfter(L';');
  }
  while (parser.TestChar(L';')) {}
  return statement;
}

int CStmtContainer::ReadBlock(CScriptParser& parser, std::initializer_list<const wchar_t*> endKeywords,
                              std::initializer_list<const wchar_t*> stopKeywords) {
  const int line = parser.CurrentLine();
  const int column = parser.CurrentPos();
  script::ParseNesting nesting(parser);
  if (!nesting.Ok()) return -1;
  while (!parser.IsEmpty()) {
    int index = 0;
    for (const wchar_t* keyword : endKeywords) {
      if (parser.TestKwd(keyword, true)) return index;
      ++index;
    }
    for (const wchar_t* keyword : stopKeywords) {
      if (parser.TestKwd(keyword, false)) return index;
      ++index;
    }
    if (std::unique_ptr<CStmtBase> statement = ParseStatement(m_owner, parser))
      m_statements.push_back(std::move(statement));
  }
  Context().ShowMessage(kError, parser.MessageDetails(), 172, *endKeywords.begin(), line, column);
  return -1;
}

// The stop flag is kept per run, so that a procedure that calls itself does
// not stop its caller's blocks.
bool CStmtContainer::Execute() {
  if (m_statements.empty()) return true;  // most else-blocks
  CMapRunContext& context = Context();
  const bool outer = m_stop;
  m_stop = false;
  bool result = true;
  for (const std::unique_ptr<CStmtBase>& statement : m_statements) {
    context.PushCall(statement.get());
    result = statement->Execute();
    context.PopCall();
    if (!result || m_stop) break;
  }
  m_stop = outer;
  return result;
}

bool CStmtProc::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  if (!parser.ExtractNameOrError(m_name)) return false;
  return ReadBlock(parser, {L"END_PROCEDURE"}) >= 0;
}

bool CStmtProc::Execute() {
  CMapRunContext& context = Context();
  m_result.clear();
  if (!context.EnterProcedure(*this)) return false;
  context.PushCall(this);
  const bool result = CStmtContainer::Execute();
  context.PopCall();
  context.LeaveProcedure();
  return result;
}

CStmtPropSet::CStmtPropSet(CMapScript* owner, const wchar_t* name)
    : CStmtContainer(owner), m_named(name != nullptr), m_name(name) {}

bool CStmtPropSet::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  if (!m_named && !parser.ExtractNameOrError(m_name)) return false;
#ifdef VELMORA_SCRIPT_IFC2X3
  const bool members = m_name == L"*" || m_name == L"^";
#else
  const bool members = m_name.GetAt(0) == L'*' || m_name.GetAt(0) == L'^';
#endif
  if (members) {
    m_kind = m_name.GetAt(0) == L'*' ? CLASS_MEMBERS : TYPE_CLASS_MEMBERS;
    m_name = m_name.Mid(1);
  }
  if (parser.TestChar(L':')) {
    CString cls;
    if (!parser.ExtractNameOrError(cls)) return false;
    m_entityClass = IfcExp_FindEntity(cls, RoseDomain::Find("IfcPropertySetDefinition"), true);
  }
  return ReadBlock(parser, {L"END_PROPERTY_SET", L"END_CLASS_MEMBERS"}) >= 0;
}

bool CStmtPropSet::Execute() {
  RoseObject* object = Context().GetThisEntity();
  if (!object) return false;
  // The engine writes the set on its model around the block.
  return ScriptEngine_ExecutePropertySet(*this, object);
}

bool CStmtCase::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  const bool block = parser.TestKwd(L"CASE", true);
  if (!CMapExpression::ParseList(m_values, parser)) return false;
  if (!parser.TestChar(L':')) return script::ShowExpected(parser, L":");
  // A case block ends at END_CASE, or where the next case or the end of the
  // SWITCH begins, so that "CASE a: x; CASE b: y; END_SWITCH" reads as written.
  if (block) return ReadBlock(parser, {L"END_CASE"}, {L"CASE", L"END_SWITCH"}) >= 0;
  if (std::unique_ptr<CStmtBase> statement = ParseStatement(m_owner, parser))
    m_statements.push_back(std::move(statement));
  return true;
}

bool CStmtSwitch::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  if (parser.TestChar(L'(')) {
    m_hasSelector = true;
    if (!CMapExpression::ParseList(m_selector, parser)) return false;
    if (!parser.TestChar(L')')) return script::ShowExpected(parser, L")");
  }
  const int line = parser.CurrentLine();
  const int column = parser.CurrentPos();
  script::ParseNesting nesting(parser);
  if (!nesting.Ok()) return false;
  while (!parser.TestKwd(L"END_SWITCH", true)) {
    if (parser.IsEmpty()) {
      Context().ShowMessage(kError, parser.MessageDetails(), 172, L"END_SWITCH", line, column);
      return false;
    }
    auto item = std::make_unique<CStmtCase>(m_owner);
    if (!item->Parse(parser)) return false;
    m_cases.push_back(std::move(item));
  }
  return true;
}

// The first case whose values agree with the selector's runs; a failing case
// block does not fail the SWITCH.
bool CStmtSwitch::Execute() {
  if (!m_hasSelector) return RunFirstCaseOfOne();
  const CMapValueListLoan selectorLoan;
  if (!CMapExpression::EvaluateList(m_selector, *selectorLoan)) return true;
  const CMapValueListLoan valuesLoan;
  CMapValueList& values = *valuesLoan;  // its room serves every case
  for (const std::unique_ptr<CStmtCase>& item : m_cases) {
    values.clear();
    if (!CMapExpression::EvaluateList(item->Values(), values)) return false;
    if (!CMapValueList_Differ(values, *selectorLoan)) {
      item->Execute();
      return true;
    }
  }
  return true;
}

// Without a selector a case's first value is compared with 1. Every value of a case is still
// evaluated in order, each into a fresh value as into a list, but none is kept in one.
bool CStmtSwitch::RunFirstCaseOfOne() {
  const CMapValue one(1);
  for (const std::unique_ptr<CStmtCase>& item : m_cases) {
    const CMapExprList& list = item->Values();
    CMapValue first;
    for (std::size_t i = 0; i < list.size(); ++i) {
      CMapValue later;
      if (!list[i]->Evaluate(i == 0 ? first : later)) return false;
    }
    if (list.empty() || !first.Differs(one)) {
      item->Execute();
      return true;
    }
  }
  return true;
}

void CStmtSwitch::Stop() {
  for (const std::unique_ptr<CStmtCase>& item : m_cases) item->Stop();
}

bool CStmtIf::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  if (!parser.TestChar(L'(')) return script::ShowExpected(parser, L"(");
  if (!CMapExpression::ParseList(m_condition, parser)) return false;
  if (!parser.TestChar(L')')) return script::ShowExpected(parser, L")");
  const int end = m_then.ReadBlock(parser, {L"ELSE", L"END_IF"});
  if (end < 0) return false;
  return end == 1 || m_else.ReadBlock(parser, {L"END_IF"}) >= 0;
}

// The conditions act as a conjunction: the first false one selects the
// else-block and the rest are not evaluated.
bool CStmtIf::Execute() {
  for (const std::unique_ptr<CMapExpression>& condition : m_condition) {
    // A variable or literal is tested where it is kept.
    const CMapValue* tested = condition->Held();
    CMapValue value;
    if (!tested) {
      if (!condition->Evaluate(value)) return false;
      tested = &value;
    }
    if (!tested->ToBool()) return m_else.Execute();
  }
  return m_then.Execute();
}

void CStmtIf::Stop() {
  m_then.Stop();
  m_else.Stop();
}

bool CStmtAssignProp::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  if (m_name.IsEmpty() && !parser.ExtractNameOrError(m_name)) return false;
  if (parser.TestChar(L':') && !parser.ExtractNameOrError(m_valueType)) return false;
  return ParseAssigned(parser, m_values);
}

// Outside every property-set block (directly in a procedure, or in an IF or
// SWITCH there) an assignment has no set or object to go to: the statement
// fails without effect and without a message.
bool CStmtAssignProp::Execute() {
  CMapRunContext& context = Context();
  CStmtPropSet* block = InnermostPropertySet(context);
  if (!block) return false;
  const CMapValueListLoan loan;
  CMapValueList& values = *loan;
  if (!block->Name().IsEmpty()) {
    if (!EvaluateNonEmpty(m_values, values)) return true;
    return ScriptEngine_AddProperty(*block, m_name, m_valueType, values);
  }
  RoseObject* object = context.GetThisEntity();
  if (!object) {
    context.ShowMessage(kError, L"", 202, L"THIS");
    return true;
  }
  if (!EvaluateNonEmpty(m_values, values)) return true;
  return CEntityAttrAccess(object).SetValues(m_name, -1, values);
}

bool CStmtAssignVar::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  m_path = CMapVarPath::Parse(parser);
  return m_path && ParseAssigned(parser, m_values);
}

bool CStmtAssignVar::Execute() {
  CMapRunContext& context = Context();
  CMapVariables& variables = context.GetVariables();
  const CMapVarPath* attribute = m_path->next.get();
  if (!attribute) {
    // A variable holds one value.
    if (m_path->index != 0 || m_values.size() > 1)
      context.ShowMessage(kError, L"", 180, L"THIS", m_path->name.GetString());
    CMapValue value;
    if (!m_values.front()->Evaluate(value)) value.SetUndefined();
    variables.Set(m_path->name, m_path->slot, value);
    return true;
  }
  // Only the first "->" step is followed.
  CMapValue holder;
  variables.Get(m_path->name, m_path->slot, holder);
  RoseObject* entity = holder.GetEntity();
  if (!entity) {
    context.ShowMessage(kError, L"", 202, m_path->name.GetString());
    return true;
  }
  CMapValueList values;
  if (!CMapExpression::EvaluateList(m_values, values)) return true;
  return CEntityAttrAccess(entity).SetValues(attribute->name, attribute->index, values);
}

bool CStmtReturn::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  if (parser.TestChar(L';')) return true;
  if (!CMapExpression::ParseList(m_values, parser)) return false;
  if (!parser.TestChar(L';')) return script::ShowExpected(parser, L";");
  return true;
}

// Stops every block up to the innermost running procedure, whose result the
// values become.
bool CStmtReturn::Execute() {
  CMapValueList values;
  if (!CMapExpression::EvaluateList(m_values, values)) return false;
  const std::vector<CStmtBase*>& stack = Context().CallStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    (*it)->Stop();
    if (CStmtProc* procedure = (*it)->AsProcedure()) {
      procedure->TakeResult(values);
      break;
    }
  }
  return true;
}

bool CStmtProcCall::Parse(CScriptParser& parser) {
  CStmtBase::Parse(parser);
  m_call = std::make_unique<CMapExprFunc>(parser, m_name);
  if (!m_call->Parse(parser)) return false;
  if (!parser.TestChar(L';')) return script::ShowExpected(parser, L";");
  return true;
}

bool CStmtProcCall::Execute() {
  CMapValue ignored;
  return m_call->Evaluate(ignored);
}
