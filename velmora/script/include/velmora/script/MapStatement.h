#pragma once
// Statements of the mapping script: procedures, property-set blocks,
// property, attribute and variable assignments, IF, SWITCH, RETURN and
// procedure calls. A statement that does not parse is dropped and reading
// goes on after the next ";"; a statement that fails when run ends its block.

#include <initializer_list>
#include <memory>
#include <vector>

#include <hsa/port/cstring.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapValue.h>
#include <velmora/script/ScriptApi.h>

class CMapRunContext;
class CMapScript;
class CStmtProc;
class CStmtPropSet;
class RoseDomain;

namespace Corvane::IFC {
class CScriptParser;
}

class VELMORA_SCRIPT_API CStmtBase {
 public:
  using Parser = Corvane::IFC::CScriptParser;

  explicit CStmtBase(CMapScript* owner) : m_owner(owner) {}
  virtual ~CStmtBase();
  CStmtBase(const CStmtBase&) = delete;
  CStmtBase& operator=(const CStmtBase&) = delete;

  // The base records the file, line and column where the statement begins.
  virtual bool Parse(Parser& parser);
  // True lets the enclosing block go on.
  virtual bool Execute() = 0;
  // Stops the blocks of this statement after their current statement (RETURN).
  virtual void Stop() {}
  // The statement as a property-set block or a procedure, else null: assignments
  // and RETURN look for them on the call stack.
  virtual CStmtPropSet* AsPropertySet() { return nullptr; }
  virtual CStmtProc* AsProcedure() { return nullptr; }

  // The statement factory: null when the statement failed to parse (the
  // parser then stands after the next ";").
  static std::unique_ptr<CStmtBase> ParseStatement(CMapScript* owner, Parser& parser);

  const CString& FileName() const { return m_fileName; }
  int Line() const { return m_line; }
  int Column() const { return m_column; }
  // The run context of the script the statement belongs to.
  CMapRunContext& Context() const;

 protected:
  CMapScript* m_owner;
  CString m_fileName;
  int m_line = -1;
  int m_column = -1;
};

// A block of statements.
class VELMORA_SCRIPT_API CStmtContainer : public CStmtBase {
 public:
  using CStmtBase::CStmtBase;

  // Statements until one of the end keywords, which is read; the index of the
  // keyword, or -1 (message 172) when the text ends first. A stop keyword also
  // ends the block but is left for the caller (index: after the end keywords).
  // Failed statements are dropped.
  int ReadBlock(Parser& parser, std::initializer_list<const wchar_t*> endKeywords,
                std::initializer_list<const wchar_t*> stopKeywords = {});
  // Runs the statements in order until one fails or the block is stopped.
  bool Execute() override;
  void Stop() override { m_stop = true; }
  void SetStop() { m_stop = true; }

 protected:
  std::vector<std::unique_ptr<CStmtBase>> m_statements;
  bool m_stop = false;
};

class VELMORA_SCRIPT_API CStmtProc : public CStmtContainer {
 public:
  using CStmtContainer::CStmtContainer;
  // After "PROCEDURE": the name and the body up to "END_PROCEDURE".
  bool Parse(Parser& parser) override;
  bool Execute() override;
  CStmtProc* AsProcedure() override { return this; }
  const CString& Name() const { return m_name; }
  // Exchanges the result (the values of the RETURN that ended the last run).
  void TakeResult(CMapValueList& values) { m_result.swap(values); }

 private:
  CString m_name;
  CMapValueList m_result;
};

// PROPERTY_SET name, CLASS_MEMBERS or TYPE_CLASS_MEMBERS, with an optional
// class of the set after ":".
class VELMORA_SCRIPT_API CStmtPropSet : public CStmtContainer {
 public:
  enum Kind : int { PROPERTY_SET = 0, CLASS_MEMBERS = 1, TYPE_CLASS_MEMBERS = 2 };
  // A name of "*" or "^" (and, by its first character, any name) sets the kind.
  CStmtPropSet(CMapScript* owner, const wchar_t* name);
  bool Parse(Parser& parser) override;
  bool Execute() override;
  CStmtPropSet* AsPropertySet() override { return this; }
  const CString& Name() const { return m_name; }
  Kind GetKind() const { return m_kind; }
  RoseDomain* EntityClass() const { return m_entityClass; }
  // The block's statements, run by the engine once its set is at hand.
  bool RunBlock() { return CStmtContainer::Execute(); }

 private:
  bool m_named;  // the name was given by the keyword
  CString m_name;
  Kind m_kind = PROPERTY_SET;
  RoseDomain* m_entityClass = nullptr;
};

class VELMORA_SCRIPT_API CStmtCase : public CStmtContainer {
 public:
  using CStmtContainer::CStmtContainer;
  bool Parse(Parser& parser) override;
  const CMapExprList& Values() const { return m_values; }

 private:
  CMapExprList m_values;
};

class VELMORA_SCRIPT_API CStmtSwitch : public CStmtContainer {
 public:
  using CStmtContainer::CStmtContainer;
  bool Parse(Parser& parser) override;
  bool Execute() override;
  void Stop() override;

 private:
  bool RunFirstCaseOfOne();

  bool m_hasSelector = false;
  CMapExprList m_selector;
  std::vector<std::unique_ptr<CStmtCase>> m_cases;
};

class VELMORA_SCRIPT_API CStmtIf : public CStmtBase {
 public:
  explicit CStmtIf(CMapScript* owner) : CStmtBase(owner), m_then(owner), m_else(owner) {}
  bool Parse(Parser& parser) override;
  bool Execute() override;
  void Stop() override;

 private:
  CMapExprList m_condition;
  CStmtContainer m_then;
  CStmtContainer m_else;
};

// name [":" valueType] "=" list ";" — a property of the innermost property-set
// block, or an attribute of the object in CLASS_MEMBERS and TYPE_CLASS_MEMBERS.
class VELMORA_SCRIPT_API CStmtAssignProp : public CStmtBase {
 public:
  CStmtAssignProp(CMapScript* owner, const wchar_t* name) : CStmtBase(owner), m_name(name) {}
  bool Parse(Parser& parser) override;
  bool Execute() override;

 private:
  CString m_name;
  CString m_valueType;
  CMapExprList m_values;
};

// "$" path "=" list ";".
class VELMORA_SCRIPT_API CStmtAssignVar : public CStmtBase {
 public:
  using CStmtBase::CStmtBase;
  bool Parse(Parser& parser) override;
  bool Execute() override;

 private:
  std::unique_ptr<CMapVarPath> m_path;
  CMapExprList m_values;
};

class VELMORA_SCRIPT_API CStmtReturn : public CStmtBase {
 public:
  using CStmtBase::CStmtBase;
  bool Parse(Parser& parser) override;
  bool Execute() override;

 private:
  CMapExprList m_values;
};

class VELMORA_SCRIPT_API CStmtProcCall : public CStmtBase {
 public:
  CStmtProcCall(CMapScript* owner, const wchar_t* name) : CStmtBase(owner), m_name(name) {}
  bool Parse(Parser& parser) override;
  bool Execute() override;

 private:
  CString m_name;
  std::unique_ptr<CMapExprFunc> m_call;
};
