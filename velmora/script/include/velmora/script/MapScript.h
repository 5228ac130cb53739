#pragma once
// The mapping script of one export: its procedures (by name, without regard
// to case), the expression texts of the mapping tables compiled once each, and
// the run context through which expressions and statements reach the element
// being exported, the script's variables and the message output.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <hsa/port/cstring.h>
#include <hsa/port/format.h>
#include <hsa/port/textmap.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapValue.h>
#include <velmora/script/ScriptApi.h>
#include <zephrin/Priority.h>

class CMapRunContext;
class CStmtBase;
class RoseDomain;
class CStmtProc;
class RoseObject;
struct KCElementDescr;
class IScriptItem;
struct ListModel;

// The variables of one run: names with regard to case, one value each. The
// built-in names "ifcClass", "this", "DGCatType" and "DGCatItem" (without
// regard to case) answer when the store has no variable of the name, and the
// reserved names read as undefined until they are set.
class VELMORA_SCRIPT_API CMapVariables {
 public:
  explicit CMapVariables(CMapRunContext& context);
  // False for a name that is neither set, built in nor reserved (out undefined).
  bool Get(const wchar_t* name, CMapValue& out) const;
  void Set(const wchar_t* name, const CMapValue& value);
  // The same through the slot the caller keeps for the name, which is looked up
  // only when these variables have not given it.
  bool Get(const wchar_t* name, CMapVarSlot& kept, CMapValue& out) const;
  void Set(const wchar_t* name, CMapVarSlot& kept, const CMapValue& value);
  // What Get would copy out, where it is kept, valid until the variables or the current item
  // change; null, without a message, where Get gives false.
  const CMapValue* Held(const wchar_t* name, CMapVarSlot& kept) const { return HeldValue(Slot(name, kept)); }
  // No variable set, as at the start of a run. The names are kept (up to a
  // bound) for the next run, which sets the same ones for every element.
  void Clear();

 private:
  // What a name gives while the script has not set it; found once per name.
  enum class Builtin : uint8_t { None, This, IfcClass, CatalogType, CatalogItem, Reserved };
  struct Variable {
    CMapValue value;
    bool set = false;
    Builtin builtin = Builtin::None;
  };
  // The slot of the name, made on its first use.
  uint32_t IndexOf(const wchar_t* name) const;
  Variable& Slot(const wchar_t* name, CMapVarSlot& kept) const {
    if (kept.store != m_key) {
      kept.index = IndexOf(name);
      kept.store = m_key;
    }
    return m_slots[kept.index];
  }
  bool Read(const Variable& variable, CMapValue& out) const;
  const CMapValue* HeldValue(const Variable& variable) const;

  CMapRunContext& m_context;
  // A slot per name used, read or set: a name once looked up keeps its slot
  // (and a reference in the program its index) until Clear drops them all.
  mutable std::map<std::wstring, uint32_t, std::less<>> m_names;  // looked up without a copy of the name
  mutable std::vector<Variable> m_slots;                          // only the variables themselves refer into it
  uint64_t m_key;                                                 // this set of slots, unique in the process
  bool m_anySet = false;                                          // since the last Clear
  // The catalog type and item last answered, handed out again while the texts stay the same.
  mutable CMapValue m_catalogType, m_catalogItem;
  mutable CMapValue m_this;     // the instance "this" last read
  const CMapValue m_undefined;  // what the names without a value read
};

class VELMORA_SCRIPT_API CMapRunContext {
 public:
  using Priority = Corvane::PlxPlatform::OutputMessagePriority;

  CMapRunContext();
  ~CMapRunContext();
  CMapRunContext(const CMapRunContext&) = delete;
  CMapRunContext& operator=(const CMapRunContext&) = delete;

#ifdef VELMORA_SCRIPT_IFC2X3
  // The entity ("this"), its type object, its property rows and its element.
  void SetCurrentItem(RoseObject* entity, RoseObject* typeObject, ListModel* rows, KCElementDescr* element);
  RoseObject* GetTypeObject() const { return m_typeObject; }
  ListModel* GetRows() const { return m_rows; }
#else
  // The property exporter of the element being exported (null: none); the
  // variables start afresh.
  void SetCurrentItem(IScriptItem* item);
  IScriptItem* GetCurrentItem() const { return m_item; }
#endif
  // No current item; the variables are deleted.
  void Reset();
  // A text appended to every message shown through the context (null: none).
  void SetDetailText(const wchar_t* text) { m_detailText = text; }

  // Shows a catalogue message with the details, the detail text and one line
  // (message 179) per statement on the call stack, innermost first.
  template <class... A>
  void ShowMessage(Priority priority, const wchar_t* details, int id, const A&... args) {
    const std::array<pw::FmtArg, sizeof...(A)> packed{pw::detail::MakeFmtArg(args)...};
    ShowArgs(priority, details, id, packed.data(), packed.size());
  }
  void ShowArgs(Priority priority, const wchar_t* details, int id, const pw::FmtArg* args, std::size_t count);

  // The IFC object of the current item; null after message 264.
  RoseObject* GetThisEntity();
  // The host element of the current item; null when none.
  const KCElementDescr* GetCurrentElementDescr() const;
  // The catalog type and item of the current item; false when there is no item.
  bool GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) const;
  // The variables of the run, made on first use.
  CMapVariables& GetVariables() { return m_variables ? *m_variables : MakeVariables(); }
  // The name of a class as the script reads it ("ifcClass"): converted once per class, since
  // every element's procedure asks it several times. The empty text for no class.
  const CMapValue& ClassName(const RoseDomain* cls) {
    return m_lastClassName && cls == m_lastClass ? *m_lastClassName : FindClassName(cls);
  }

  // The statements that are executing, innermost last.
  void PushCall(CStmtBase* statement) { m_callStack.push_back(statement); }
  void PopCall() { m_callStack.pop_back(); }
  const std::vector<CStmtBase*>& CallStack() const { return m_callStack; }

  // Procedures nest at most this deep, so that a script calling procedures
  // without end cannot exhaust the host's stack.
  static constexpr int kMaxProcedureDepth = 64;
  // False (after a message with the call-stack lines) when the limit is reached.
  bool EnterProcedure(const CStmtProc& procedure);
  void LeaveProcedure() { --m_procedureDepth; }

 private:
  CMapVariables& MakeVariables();
  const CMapValue& FindClassName(const RoseDomain* cls);

#ifdef VELMORA_SCRIPT_IFC2X3
  RoseObject* m_entity = nullptr;
  RoseObject* m_typeObject = nullptr;
  ListModel* m_rows = nullptr;
  KCElementDescr* m_element = nullptr;
#else
  IScriptItem* m_item = nullptr;
#endif
  std::unique_ptr<CMapVariables> m_variables;
  std::unordered_map<const RoseDomain*, CMapValue> m_classNames;
  const RoseDomain* m_lastClass = nullptr;  // and its name, asked again while the item stays
  const CMapValue* m_lastClassName = nullptr;
  std::vector<CStmtBase*> m_callStack;
  const wchar_t* m_detailText = nullptr;
  int m_procedureDepth = 0;
};

class VELMORA_SCRIPT_API CMapScript {
 public:
  CMapScript();
  ~CMapScript();
  CMapScript(const CMapScript&) = delete;
  CMapScript& operator=(const CMapScript&) = delete;

  // Reads the script file once ("IFC_MappingScript.set" of the engine's
  // scheme); later calls do nothing. Without a file the script stays off.
  void Load();
  // The three procedures the engines ask for, loading the script first; null
  // when the script has none.
  CStmtProc* GetExportEntityProc();
  CStmtProc* GetFinishExportFileProc();
  CStmtProc* GetDefineIfcClassProc();

  // The compiled form of a comma-separated expression text, kept for the life
  // of the script; a text that does not parse is reported once (165) and keeps
  // what was compiled before the error. Does not load the script file.
  CMapExprList& CompileExpression(const wchar_t* text);

  // Whether the script file was looked for, and the text read from it (empty without one).
  bool IsLoaded() const { return m_loadState != -1; }
  const std::wstring& Text() const { return m_text; }

  CStmtProc* FindProcedure(const wchar_t* name) const;
  // False (message 185, the first definition kept) for a second procedure of
  // a name; the script owns the procedure either way.
  bool AddProcedure(std::unique_ptr<CStmtProc> procedure);

  CMapRunContext& RunContext() { return *m_runContext; }

 private:
  void ParseFile(const wchar_t* path);

  struct NoCaseLess {
    bool operator()(const CString& a, const CString& b) const;
  };

  int m_loadState = -1;  // -1 not tried, 0 no script file, 1 loaded
  std::wstring m_text;
  std::map<CString, std::unique_ptr<CStmtProc>, NoCaseLess> m_procedures;
  CStmtProc* m_defineIfcClass = nullptr;
  CStmtProc* m_exportEntity = nullptr;
  CStmtProc* m_finishExportFile = nullptr;
  std::unique_ptr<CMapRunContext> m_runContext;
  pw::WTextMap<CMapExprList> m_compiled;  // never erased: its nodes stay where they are
  // The texts compiled last, by the caller's pointer, newest first: the export asks the same few
  // texts of its tables for every element. An entry answers only for its pointer and its text.
  struct RecentText {
    const wchar_t* given = nullptr;
    const std::wstring* key = nullptr;
    CMapExprList* compiled = nullptr;
  };
  std::array<RecentText, 4> m_recentTexts{};
};

// The run context of the engine's current script; null outside an export.
VELMORA_SCRIPT_API CMapRunContext* MapRunContext_Current();
