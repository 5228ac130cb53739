#pragma once
// The lexer of setting files and mapping scripts: a cursor over a wide text
// with small tests and extractions that the readers build their grammars from.
// Every operation either consumes what it recognised and returns true, or
// leaves the cursor alone and returns false (only the named error paths move on).

#include <cstddef>
#include <memory>
#include <string>

#include <hsa/port/cstring.h>

namespace Corvane::IFC {

class CScriptParser {
 public:
  CScriptParser();
  CScriptParser(const CScriptParser& other);
  CScriptParser& operator=(const CScriptParser& other);
  ~CScriptParser();

  // Takes a copy of the text; the cursor goes to its start, past insignificant text.
  void SetString(const wchar_t* text, const wchar_t* fileName, int line, int column);
  // Loads a whole text file (message 170 when read, 162 when missing and asked for).
  bool SetFile(const wchar_t* path, bool reportMissing);

  // The optional "VERSION <number>" header; 1.0 when absent.
  double GetVersion();

  bool TestChar(wchar_t c);
  bool TestKwd(const wchar_t* keyword, bool consume);
  // Tries the keywords in array order; the first match sets index.
  bool TestKwd(int& index, const wchar_t* const* keywords, int count);

  bool ExtractIdentifier(CString& out);
  bool ExtractNameOrError(CString& out);
  bool ExtractStringLiteral(CString& out);
  bool ExtractNumberLiteral(double& out);
  void ExtractToken(CString& out);
  // Stop strings closed by a null pointer; the index of the stop found, -1 at the end.
  int ExtractUntil(CString& out, const wchar_t* stop, ...);
  void StepAfter(wchar_t c);

  // "File %s, line %d, col. %d" for the cursor (message 166).
  CString MessageDetails() const;
  void MessageDetails(CString& out) const { out = MessageDetails(); }

  int CurrentLine() const { return m_line; }
  int CurrentPos() const { return m_column; }
  const wchar_t* GetRest() const;
  bool IsEmpty() const;
  const wchar_t* FileName() const;

 private:
  wchar_t Peek(std::size_t ahead = 0) const;
  bool AtEnd(std::size_t ahead = 0) const;
  void StepChar(std::size_t n);
  void ToSignificant();
  bool CommentedLine() const;
  void ToEndOfLine();
  void ToEndOfComment();
  // Length of the number literal at the cursor, 0 when there is none.
  std::size_t ScanNumber() const;

  // The text never changes once set, so copies (bookmarks) share it.
  std::shared_ptr<const std::wstring> m_text;
  std::size_t m_cursor = 0;
  int m_line = 0;
  int m_column = 0;
  CString m_fileName;
};

}  // namespace Corvane::IFC
