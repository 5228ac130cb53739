#pragma once
// Helpers shared by the interpreter's sources.

#include <memory>
#include <string>

#include <velmora/script/ScriptApi.h>
#include <zephrin/Mapping.h>
#include <zephrin/ScriptParser.h>

namespace script {

#ifdef VELMORA_SCRIPT_IFC2X3
inline constexpr Corvane::IFC::CMapping::Scheme kScheme = Corvane::IFC::CMapping::SchemeIfc2x3;
#else
inline constexpr Corvane::IFC::CMapping::Scheme kScheme = Corvane::IFC::CMapping::SchemeIfc4;
#endif

// Parentheses, argument lists and blocks nest at most kMaxDepth deep while a
// script is read, so that a script cannot exhaust the host's stack (and its
// evaluation, which follows the same nesting, cannot either).
class VELMORA_SCRIPT_API ParseNesting {
 public:
  static constexpr int kMaxDepth = 64;
  // Message 138 with the parser's position when the limit is passed.
  explicit ParseNesting(Corvane::IFC::CScriptParser& parser);
  ~ParseNesting() { --s_depth; }
  ParseNesting(const ParseNesting&) = delete;
  ParseNesting& operator=(const ParseNesting&) = delete;
  bool Ok() const { return m_ok; }

 private:
  static int s_depth;
  bool m_ok;
};

// While a text is read in one go, the nodes made from it share one copy of
// its file name.
class VELMORA_SCRIPT_API SourceFile {
 public:
  explicit SourceFile(const Corvane::IFC::CScriptParser& parser);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  // The file name of the parser: the shared copy while its text is read.
  static std::shared_ptr<const std::wstring> Of(const Corvane::IFC::CScriptParser& parser);

 private:
  static SourceFile* s_current;
  SourceFile* m_outer;
  const wchar_t* m_raw;  // the parser's own text of the name, alive while the scope is
  std::shared_ptr<const std::wstring> m_name;
};

// Message 165 ("Expected: '%s' ") with the parser's position, through the
// current run context; false, so that a parse can return it.
VELMORA_SCRIPT_API bool ShowExpected(Corvane::IFC::CScriptParser& parser, const wchar_t* what);

}  // namespace script
