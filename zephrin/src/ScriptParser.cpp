#include <zephrin/ScriptParser.h>

#include <zephrin/MessageOut.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <new>
#include <vector>

#include <locale.h>

#include <hsa/port/files.h>

namespace Corvane::IFC {

namespace {

constexpr OutputMessagePriority PRIORITY_ERROR = OutputMessagePriority::Error;
constexpr OutputMessagePriority PRIORITY_INFO = OutputMessagePriority::Info;

// One shared empty text, so a default-constructed parser has a non-null m_text without allocating.
const std::shared_ptr<const std::wstring>& EmptyText() {
  static const auto empty = std::make_shared<const std::wstring>();
  return empty;
}

// The C library's white space in the "C" locale.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Printable ASCII that is neither letter, digit nor space.
bool IsPunct(wchar_t c) { return c > L' ' && c < 0x7F && !IsAsciiLetter(c) && !IsAsciiDigit(c); }

bool IsIdentChar(wchar_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == L'_'; }

// Letters and digits beyond ASCII count too, so that a keyword is not found
// inside a longer word of any language.
bool IsKeywordBoundary(wchar_t c) {
  // ASCII uses identifier characters. Other characters use the locale's alphanumeric test, falling
  // back, when that locale cannot be made, to every code point from 0xC0 except 0xD7 and 0xF7.
  if (c < 0x80) return IsIdentChar(c);
  // Created once per process; a null locale selects the fallback.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (utf8) return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

// Every line of the file followed by one line feed, as a line-by-line read gives.
// Such a read ends a line at a null character: a stray one costs the rest of
// its line, never the lines after it (the text is handed on as a C string).
// False with the reason (naming the path) when the file cannot be read.
bool ReadSettingText(const wchar_t* path, std::wstring& text, std::wstring& error) {
  // For example "a\0b\nc" becomes "a\nc\n": the null drops "b", and a last line without a line
  // feed gets one. An empty file gives empty text.
  std::wstring raw;
  if (!pw::ReadTextFile(path, &raw, &error)) return false;
  text.clear();
  text.reserve(raw.size() + 1);
  for (std::size_t start = 0; start < raw.size();) {
    std::size_t end = raw.find(L'\n', start);
    if (end == std::wstring::npos) end = raw.size();
    const auto line = raw.begin() + static_cast<std::ptrdiff_t>(start);
    const auto cut = std::find(line, raw.begin() + static_cast<std::ptrdiff_t>(end), L'\0');
    text.append(line, cut);
    text.push_back(L'\n');
    start = end + 1;
  }
  return true;
}

// Only ASCII letters are folded, so keyword matching ignores case just for ASCII.
wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }

void AppendRange(CString& out, const std::wstring& text, std::size_t begin, std::size_t end) {
  if (end > begin) out += std::wstring(text, begin, end - begin);
}

}  // namespace

CScriptParser::CScriptParser() : m_text(EmptyText()) {}
CScriptParser::CScriptParser(const CScriptParser& other) = default;
CScriptParser& CScriptParser::operator=(const CScriptParser& other) = default;
CScriptParser::~CScriptParser() = default;

void CScriptParser::SetString(const wchar_t* text, const wchar_t* fileName, int line, int column) {
  // The text is copied into a new shared string, so earlier copies of this parser keep the old
  // text.
  m_text = std::make_shared<const std::wstring>(text ? text : L"");
  m_cursor = 0;
  m_line = line;
  m_column = column;
  m_fileName = fileName ? fileName : L"";
  ToSignificant();
}

bool CScriptParser::SetFile(const wchar_t* path, bool reportMissing) {
  std::wstring text, error;
  const wchar_t* name = path ? path : L"";
  bool opened = false;
  // Only bad_alloc is turned into a message; any other exception leaves this function.
  try {
    opened = path && ReadSettingText(path, text, error);
  } catch (const std::bad_alloc&) {
    error = name + std::wstring(L": too large for the memory left");
  }
  // A failed read leaves the parser empty but still named, so later messages carry the path; the
  // error is shown only when reportMissing is set.
  if (opened)
    CMessageOut::Show(PRIORITY_INFO, name, 170, name);
  else if (reportMissing)
    CMessageOut::Show(PRIORITY_ERROR, error.empty() ? name : error.c_str(), 162, name);
  if (!opened) text.clear();
  SetString(text.c_str(), name, 1, 1);
  return opened;
}

double CScriptParser::GetVersion() {
  // Without VERSION nothing is consumed and 1.0 is returned. After the number, an optional ";",
  // "," and "." are taken in that order.
  if (!TestKwd(L"VERSION", true)) return 1.0;
  double version = 1.0;
  if (!ExtractNumberLiteral(version)) {
    version = 1.0;
    CMessageOut::Show(PRIORITY_ERROR, static_cast<const wchar_t*>(MessageDetails()), 165, L"double");
  }
  TestChar(L';');
  TestChar(L',');
  TestChar(L'.');
  return version;
}

bool CScriptParser::TestChar(wchar_t c) {
  if (AtEnd() || Peek() != c) return false;
  StepChar(1);
  ToSignificant();
  return true;
}

bool CScriptParser::TestKwd(const wchar_t* keyword, bool consume) {
  if (!keyword || !*keyword) return false;
  std::size_t n = 0;
  for (; keyword[n]; ++n) {
    if (AtEnd(n) || FoldAscii(Peek(n)) != FoldAscii(keyword[n])) return false;
  }
  // A keyword ending in a letter or a non-ASCII alphanumeric must be followed by a non-boundary
  // character. So "VERSION" does not match in "VERSIONS", and it is not matched at the very end of
  // the text either. A keyword ending in punctuation matches as a plain prefix.
  if (IsAsciiLetter(keyword[n - 1]) || (keyword[n - 1] >= 0x80 && IsKeywordBoundary(keyword[n - 1]))) {
    if (AtEnd(n) || IsKeywordBoundary(Peek(n))) return false;
  }
  if (consume) {
    StepChar(n);
    ToSignificant();
  }
  return true;
}

// The first match in array order wins, and index is left unchanged when none matches.
bool CScriptParser::TestKwd(int& index, const wchar_t* const* keywords, int count) {
  if (!keywords) return false;
  for (int i = 0; i < count; ++i) {
    if (TestKwd(keywords[i], true)) {
      index = i;
      return true;
    }
  }
  return false;
}

// Appends to out without clearing it. A quoted name is read as a string literal, anything else
// must start with an ASCII letter or "_".
bool CScriptParser::ExtractIdentifier(CString& out) {
  if (!AtEnd() && Peek() == L'"') return ExtractStringLiteral(out);
  if (AtEnd() || !(IsAsciiLetter(Peek()) || Peek() == L'_')) return false;
  std::size_t n = 1;
  while (!AtEnd(n) && IsIdentChar(Peek(n))) ++n;
  AppendRange(out, *m_text, m_cursor, m_cursor + n);
  StepChar(n);
  ToSignificant();
  return true;
}

bool CScriptParser::ExtractNameOrError(CString& out) {
  if (!AtEnd() && Peek() == L'"') {
    // The position is captured before the literal is consumed, so the message points at the
    // opening quote.
    const CString where = MessageDetails();
    CString value;
    const bool closed = ExtractStringLiteral(value);
    out += value;
    if (closed && value.IsEmpty()) {
      CMessageOut::Show(PRIORITY_ERROR, static_cast<const wchar_t*>(where), 177);
      return false;
    }
    if (closed) return true;
  } else if (ExtractIdentifier(out)) {
    return true;
  }
  // After the error, one token is consumed so that the caller's parsing still advances.
  CMessageOut::Show(PRIORITY_ERROR, static_cast<const wchar_t*>(MessageDetails()), 167);
  ExtractToken(out);
  return false;
}

bool CScriptParser::ExtractStringLiteral(CString& out) {
  if (AtEnd() || Peek() != L'"') return false;
  const std::wstring& text = *m_text;
  std::size_t end = m_cursor + 1;
  while (end < text.size() && !(text[end] == L'"' && text[end - 1] != L'\\')) ++end;
  // The character before the first one is the opening quote, never a backslash.
  AppendRange(out, text, m_cursor + 1, end);
  // When the literal is unclosed, its contents up to the end are appended, the message gives the
  // position after the opening quote, and the cursor moves to the end.
  if (end >= text.size()) {
    StepChar(1);
    const CString where = MessageDetails();
    CMessageOut::Show(PRIORITY_ERROR, static_cast<const wchar_t*>(where), 165, L"\"");
    StepChar(text.size() - m_cursor);
    return false;
  }
  StepChar(end + 1 - m_cursor);
  ToSignificant();
  return true;
}

// Returns the length of a number, or 0 when there is none. At least one mantissa digit is needed,
// so ".5" and "5." count. An exponent letter without digits makes the whole result 0, so "1e" and
// "3d" are not numbers, while "-1.5D+3" has length 7.
std::size_t CScriptParser::ScanNumber() const {
  std::size_t n = 0;
  if (!AtEnd(n) && (Peek(n) == L'+' || Peek(n) == L'-')) ++n;
  std::size_t digits = 0;
  while (!AtEnd(n) && IsAsciiDigit(Peek(n))) ++n, ++digits;
  if (!AtEnd(n) && Peek(n) == L'.') {
    ++n;
    while (!AtEnd(n) && IsAsciiDigit(Peek(n))) ++n, ++digits;
  }
  if (digits == 0) return 0;
  if (!AtEnd(n)) {
    const wchar_t e = Peek(n);
    if (e == L'd' || e == L'D' || e == L'e' || e == L'E') {
      std::size_t m = n + 1;
      if (!AtEnd(m) && (Peek(m) == L'+' || Peek(m) == L'-')) ++m;
      std::size_t expDigits = 0;
      while (!AtEnd(m) && IsAsciiDigit(Peek(m))) ++m, ++expDigits;
      if (expDigits == 0) return 0;
      n = m;
    }
  }
  return n;
}

bool CScriptParser::ExtractNumberLiteral(double& out) {
  const std::size_t n = ScanNumber();
  if (n == 0) return false;
  // from_chars is locale-free; it takes no "+" and knows only "e" as exponent.
  std::string ascii;
  ascii.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t c = Peek(i);
    if (i == 0 && c == L'+') continue;
    // For example "+1.5D3" becomes "1.5e3"; a lowercase "e" is already accepted.
    ascii.push_back((c == L'd' || c == L'D' || c == L'E') ? 'e' : static_cast<char>(c));
  }
  double value = 0.0;
  const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the C library's answer (inf or 0),
    // read in the "C" locale whatever the process uses.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    value = strtod_l(ascii.c_str(), nullptr, cLocale);
  } else if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) {
    return false;
  }
  out = value;
  StepChar(n);
  ToSignificant();
  return true;
}

void CScriptParser::ExtractToken(CString& out) {
  if (AtEnd()) return;
  // One punctuation character, or one word of letters, digits, "_" and
  // anything beyond ASCII.
  std::size_t n = 1;
  // For example "abc_d.e" yields "abc_d", and "." alone yields ".". Non-ASCII characters are not
  // punctuation, so they belong to the word.
  if (Peek() == L'_' || !IsPunct(Peek())) {
    while (!AtEnd(n) && (Peek(n) == L'_' || !(IsBlank(Peek(n)) || IsPunct(Peek(n))))) ++n;
  }
  AppendRange(out, *m_text, m_cursor, m_cursor + n);
  StepChar(n);
  ToSignificant();
}

// The stops form a null-terminated variadic list. At each position they are tested in list order,
// so the first listed wins when two match at the same place. Comments are collected verbatim,
// because the scan steps one character at a time.
int CScriptParser::ExtractUntil(CString& out, const wchar_t* stop, ...) {
  std::vector<const wchar_t*> stops;
  va_list args;
  va_start(args, stop);
  for (const wchar_t* s = stop; s; s = va_arg(args, const wchar_t*)) stops.push_back(s);
  va_end(args);

  const std::wstring& text = *m_text;
  std::wstring collected;
  while (!AtEnd()) {
    for (std::size_t i = 0; i < stops.size(); ++i) {
      const std::size_t len = std::wcslen(stops[i]);
      // The stop is left unconsumed and its index is returned. Trim applies to all of out,
      // including what it held before.
      if (len > 0 && text.compare(m_cursor, len, stops[i]) == 0) {
        out += collected;
        out.Trim();
        ToSignificant();
        return static_cast<int>(i);
      }
    }
    collected.push_back(text[m_cursor]);
    StepChar(1);
  }
  // When no stop is found, the untrimmed text up to the end is appended and -1 is returned.
  out += collected;
  return -1;
}

// The cursor ends after the first c outside comments, because each step also skips comments.
// Without such a c it ends at the end of the text.
void CScriptParser::StepAfter(wchar_t c) {
  while (!AtEnd()) {
    const bool found = Peek() == c;
    StepChar(1);
    ToSignificant();
    if (found) return;
  }
}

CString CScriptParser::MessageDetails() const {
  CString details;
  CMessageOut::Format(details, 166, static_cast<const wchar_t*>(m_fileName), m_line, m_column);
  return details;
}

const wchar_t* CScriptParser::GetRest() const { return m_text->c_str() + m_cursor; }
bool CScriptParser::IsEmpty() const { return AtEnd(); }
const wchar_t* CScriptParser::FileName() const { return m_fileName; }

// Returns L'\0' past the end, so look-ahead needs no separate bounds check.
wchar_t CScriptParser::Peek(std::size_t ahead) const { return AtEnd(ahead) ? L'\0' : (*m_text)[m_cursor + ahead]; }

bool CScriptParser::AtEnd(std::size_t ahead) const { return m_cursor + ahead >= m_text->size(); }

// A line feed starts a new line at column 1; stepping stops at the end of the text.
void CScriptParser::StepChar(std::size_t n) {
  const std::wstring& text = *m_text;
  for (; n > 0 && m_cursor < text.size(); --n) {
    if (text[m_cursor++] == L'\n') {
      ++m_line;
      m_column = 1;
    } else {
      ++m_column;
    }
  }
}

bool CScriptParser::CommentedLine() const {
  // "#" starts a comment only as the first character of a line; elsewhere it is ordinary text.
  return !AtEnd() && Peek() == L'#' && (m_cursor == 0 || (*m_text)[m_cursor - 1] == L'\n');
}

void CScriptParser::ToEndOfLine() {
  while (!AtEnd() && Peek() != L'\n') StepChar(1);
}

void CScriptParser::ToEndOfComment() {
  StepChar(2);
  while (!AtEnd() && !(Peek() == L'*' && Peek(1) == L'/')) StepChar(1);
  StepChar(2);
}

void CScriptParser::ToSignificant() {
  while (!AtEnd()) {
    const wchar_t c = Peek();
    if (IsBlank(c))
      StepChar(1);
    else if (CommentedLine() || (c == L'/' && Peek(1) == L'/'))
      ToEndOfLine();
    else if (c == L'/' && Peek(1) == L'*')
      ToEndOfComment();
    else
      return;
  }
}

}  // namespace Corvane::IFC
