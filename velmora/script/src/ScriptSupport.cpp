/*
 * Keeps two parse-time scopes on static state: a depth counter that refuses nesting past the
 * limit, and a chain of source-file scopes whose innermost one shares its file name with nodes
 * read from the same file. Each destructor restores what its constructor changed, so both must be
 * made and destroyed in strict nested order. Expected-token errors go through the current run
 * context when there is one.
 */
#include "ScriptSupport.h"

#include <velmora/script/MapScript.h>
#include <zephrin/MessageOut.h>

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace script {

int ParseNesting::s_depth = 0;
SourceFile* SourceFile::s_current = nullptr;

SourceFile::SourceFile(const Corvane::IFC::CScriptParser& parser)
    : m_outer(s_current), m_raw(parser.FileName()), m_name(std::make_shared<const std::wstring>(m_raw)) {
  s_current = this;
}

SourceFile::~SourceFile() { s_current = m_outer; }

std::shared_ptr<const std::wstring> SourceFile::Of(const Corvane::IFC::CScriptParser& parser) {
  if (s_current && s_current->m_raw == parser.FileName()) return s_current->m_name;
  return std::make_shared<const std::wstring>(parser.FileName());
}

// The counter rises even past the limit and the destructor always lowers it, so Ok stays false at
// every deeper level until those levels unwind.
ParseNesting::ParseNesting(Corvane::IFC::CScriptParser& parser) : m_ok(++s_depth <= kMaxDepth) {
  // Reported where the limit is passed; the levels above fail without a word.
  if (s_depth == kMaxDepth + 1)
    CMessageOut::Show(OutputMessagePriority::Error, static_cast<const wchar_t*>(parser.MessageDetails()), 138,
                      pw::FormatW(L"Mapping script nested more than %d levels deep", kMaxDepth).c_str());
}

bool ShowExpected(Corvane::IFC::CScriptParser& parser, const wchar_t* what) {
  const CString details = parser.MessageDetails();
  if (CMapRunContext* context = MapRunContext_Current())
    context->ShowMessage(OutputMessagePriority::Error, details, 165, what);
  else
    CMessageOut::Show(OutputMessagePriority::Error, static_cast<const wchar_t*>(details), 165, what);
  return false;
}

}  // namespace script
