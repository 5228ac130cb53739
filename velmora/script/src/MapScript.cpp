/*
 * Reads the mapping script once, keeps each parsed PROCEDURE by name, and hands out the engine's
 * entry procedures after loading on demand. Expression texts are compiled once and found again
 * through a small most-recent-first list of pointers backed by a map of texts. The run context
 * holds the current item, the variables, the call stack and the procedure depth. It also adds the
 * current item and the calling statements' locations to each message it shows.
 */
#include <velmora/script/MapScript.h>

#include <algorithm>

#include <hsa/platform.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/script/MapStatement.h>
#include <velmora/script/ScriptEngine.h>
#include <velmora/script/ScriptItem.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>
#include <zephrin/SetFilePath.h>

#include "ScriptSupport.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::CScriptParser;
using Corvane::IFC::CSetFilePath;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr OutputMessagePriority kError = OutputMessagePriority::Error;

}  // namespace

// Orders texts with case ignored, so "Wall" and "WALL" are equivalent keys under it.
bool CMapScript::NoCaseLess::operator()(const CString& a, const CString& b) const { return _wcsicmp(a, b) < 0; }

CMapScript::CMapScript() : m_runContext(std::make_unique<CMapRunContext>()) {}

CMapScript::~CMapScript() = default;

void CMapScript::Load() {
  // Only the first call does anything: -1 means not tried, while 0 (no file found) and 1 (parsed)
  // make every later call return at once, so message 169 is shown once.
  if (m_loadState != -1) return;
  CString path;
  if (!CSetFilePath::Find(CSetFilePath::MappingScript, script::kScheme, false, path)) {
    CMessageOut::Show(OutputMessagePriority::Info, 169);
    m_loadState = 0;
    return;
  }
  ParseFile(path);
  // Set to 1 even when the parse showed errors; procedures that parsed are still used.
  m_loadState = 1;
  const struct {
    const wchar_t* name;
    CStmtProc** procedure;
    bool reported;
  } engineProcedures[] = {
      {L"DefineIfcClass", &m_defineIfcClass, true},
      {L"ExportEntity", &m_exportEntity, true},
      {L"FinishExportFile", &m_finishExportFile, false},
  };
  // FinishExportFile may be missing without warning 168, while DefineIfcClass and ExportEntity are
  // reported with the script's path.
  for (const auto& p : engineProcedures) {
    *p.procedure = FindProcedure(p.name);
    if (!*p.procedure && p.reported) CMessageOut::Show(OutputMessagePriority::Warning, 168, p.name, path.GetString());
  }
}

// script = { ";" | "INCLUDE" name | "PROCEDURE" name statements "END_PROCEDURE" }.
// An INCLUDE names a file that is not read.
void CMapScript::ParseFile(const wchar_t* path) {
  CScriptParser parser;
  parser.SetFile(path, true);
  m_text = parser.GetRest();
  const script::SourceFile source(parser);
  while (!parser.IsEmpty()) {
    if (parser.TestChar(L';')) continue;
    if (parser.TestKwd(L"INCLUDE", true)) {
      CString ignored;
      parser.ExtractNameOrError(ignored);
      continue;
    }
    if (parser.TestKwd(L"PROCEDURE", true)) {
      auto procedure = std::make_unique<CStmtProc>(this);
      // A procedure that fails to parse is dropped, and so is one whose name is already taken.
      if (procedure->Parse(parser)) AddProcedure(std::move(procedure));
      continue;
    }
    // After message 165 one token is skipped so the loop moves on; without that, the same token
    // would be reported forever.
    CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 165, L"PROCEDURE");
    CString skipped;
    parser.ExtractToken(skipped);
  }
}

CStmtProc* CMapScript::GetExportEntityProc() {
  Load();
  return m_exportEntity;
}

CStmtProc* CMapScript::GetFinishExportFileProc() {
  Load();
  return m_finishExportFile;
}

CStmtProc* CMapScript::GetDefineIfcClassProc() {
  Load();
  return m_defineIfcClass;
}

CStmtProc* CMapScript::FindProcedure(const wchar_t* name) const {
  const auto found = m_procedures.find(CString(name));
  return found == m_procedures.end() ? nullptr : found->second.get();
}

bool CMapScript::AddProcedure(std::unique_ptr<CStmtProc> procedure) {
  if (!procedure) return false;
  // The first procedure of a name wins; message 185 points at where that one was defined.
  const auto found = m_procedures.find(procedure->Name());
  if (found != m_procedures.end()) {
    const CStmtProc& first = *found->second;
    m_runContext->ShowMessage(kError, L"", 185, procedure->Name().GetString(), first.FileName().GetString(),
                              first.Line(), first.Column());
    return false;
  }
  // The name is copied before the procedure is moved into the map, so the key does not refer into
  // the moved object.
  const CString name = procedure->Name();
  m_procedures.emplace(name, std::move(procedure));
  return true;
}

// Asked per mapped property of every element: a text compiled before is found without a copy.
CMapExprList& CMapScript::CompileExpression(const wchar_t* text) {
  // A pointer asked before is checked against its text, which its owner may have changed since.
  if (text)
    for (std::size_t i = 0; i < m_recentTexts.size(); ++i) {
      // A hit needs the same pointer and the same text; entries 0 to i-1 shift down one and the
      // hit goes to the front. For a hit at i = 2, entries 0 and 1 move to 1 and 2.
      const RecentText recent = m_recentTexts[i];
      if (recent.given != text || recent.key->compare(text) != 0) continue;
      std::move_backward(m_recentTexts.begin(), m_recentTexts.begin() + static_cast<std::ptrdiff_t>(i),
                         m_recentTexts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      m_recentTexts[0] = recent;
      return *recent.compiled;
    }
  // A null text compiles as the empty text but is never put among the recent entries, since there
  // is no text to check it against.
  const std::wstring_view given = text ? text : L"";
  auto entry = m_compiled.find(given);
  if (entry == m_compiled.end()) {
    // The key is stored before parsing so that the parser reads the map's own text, which does not
    // move. A failed parse keeps its entry, so each bad text is reported once.
    entry = m_compiled.try_emplace(std::wstring(given)).first;
    const std::wstring& key = entry->first;
    CScriptParser parser;
    parser.SetString(key.c_str(), key.c_str(), 0, 0);
    const script::SourceFile source(parser);
    if (!CMapExpression::ParseList(entry->second, parser))
      CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 165, L"EXPRESSION");
  }
  if (text) {
    // The last entry drops out and the new one goes to the front.
    std::move_backward(m_recentTexts.begin(), m_recentTexts.end() - 1, m_recentTexts.end());
    m_recentTexts[0] = {text, &entry->first, &entry->second};
  }
  return entry->second;
}

CMapRunContext* MapRunContext_Current() {
  CMapScript* script = ScriptEngine_CurrentScript();
  // Null when no script is current, and every caller must allow for that.
  return script ? &script->RunContext() : nullptr;
}

// ---------------------------------------------------------------------------
// Run context

CMapRunContext::CMapRunContext() = default;
CMapRunContext::~CMapRunContext() = default;

CMapVariables& CMapRunContext::MakeVariables() {
  // Any earlier variables are replaced.
  m_variables = std::make_unique<CMapVariables>(*this);
  return *m_variables;
}

#ifdef VELMORA_SCRIPT_IFC2X3
void CMapRunContext::SetCurrentItem(RoseObject* entity, RoseObject* typeObject, ListModel* rows,
                                    KCElementDescr* element) {
  m_entity = entity;
  m_typeObject = typeObject;
  m_rows = rows;
  m_element = element;
  if (m_variables) m_variables->Clear();
}

void CMapRunContext::Reset() { SetCurrentItem(nullptr, nullptr, nullptr, nullptr); }

RoseObject* CMapRunContext::GetThisEntity() {
  // Message 264 when no entity is current; the caller still gets null.
  if (!m_entity) ShowMessage(kError, L"", 264);
  return m_entity;
}

const KCElementDescr* CMapRunContext::GetCurrentElementDescr() const { return m_element; }

bool CMapRunContext::GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) const {
  // Both outputs are nulled first, so they are null whenever false is returned.
  type = item = nullptr;
  if (!m_rows) return false;
  ScriptEngine_GetCatalogTypeAndItem(m_rows, type, item);
  return true;
}
#else
// The variables of the previous item are dropped: a run starts afresh.
void CMapRunContext::SetCurrentItem(IScriptItem* item) {
  m_item = item;
  if (m_variables) m_variables->Clear();
}

void CMapRunContext::Reset() { SetCurrentItem(nullptr); }

RoseObject* CMapRunContext::GetThisEntity() {
  RoseObject* object = m_item ? m_item->IfcObject() : nullptr;
  if (!object) ShowMessage(kError, L"", 264);
  return object;
}

const KCElementDescr* CMapRunContext::GetCurrentElementDescr() const {
  const Corvane::PlxPlatform::ElementHandle* element = m_item ? m_item->GetElement() : nullptr;
  return element ? element->GetElementDescrCP() : nullptr;
}

bool CMapRunContext::GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) const {
  type = item = nullptr;
  if (!m_item) return false;
  m_item->GetCatalogTypeAndItem(type, item);
  return true;
}
#endif

const CMapValue& CMapRunContext::FindClassName(const RoseDomain* cls) {
  // The name is made only on the first request for a class, and a null class gets the empty name.
  const auto [entry, made] = m_classNames.try_emplace(cls);
  if (made) entry->second = CMapValue(cls ? CString(cls->Name()) : CString());
  m_lastClass = cls;
  m_lastClassName = &entry->second;  // the map's values stay where they are
  return entry->second;
}

void CMapRunContext::ShowArgs(Priority priority, const wchar_t* details, int id, const pw::FmtArg* args,
                              std::size_t count) {
  CString text(details);
  // The message text is the details, then the detail text, then one line (message 179) per running
  // statement from innermost outward, each on its own line.
  if (m_detailText) {
    if (!text.IsEmpty()) text += L"\n";
    text += m_detailText;
  }
  for (auto it = m_callStack.rbegin(); it != m_callStack.rend(); ++it) {
    if (!text.IsEmpty()) text += L"\n";
    CString line;
    CMessageOut::Format(line, 179, (*it)->FileName().GetString(), (*it)->Line(), (*it)->Column());
    text += line;
  }
  CMessageOut::ShowArgs(priority, text, id, args, count);
}

bool CMapRunContext::EnterProcedure(const CStmtProc& procedure) {
  // A refused entry leaves the depth unchanged; CStmtProc::Execute then returns at once without
  // calling LeaveProcedure, so the count stays balanced.
  if (m_procedureDepth >= kMaxProcedureDepth) {
    ShowMessage(kError, L"", 138,
                pw::FormatW(L"Mapping procedure %s not run: procedures call each other more than %d deep",
                            procedure.Name().GetString(), kMaxProcedureDepth)
                    .c_str());
    return false;
  }
  ++m_procedureDepth;
  return true;
}
