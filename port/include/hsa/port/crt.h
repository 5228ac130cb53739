// Windows C runtime stand-ins with their documented Windows behaviour, and
// locale-independent number parsing. Paths accept "\" and "/" and are joined
// with "/"; path texts are UTF-8 on disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "hsa/port/format.h"
#include "hsa/port/types.h"

// Leading blanks, a sign, digits up to the first other character; no digits
// (or null) gives 0; overflow saturates at the type's limits.
int _wtoi(const wchar_t* text);
long _wtol(const wchar_t* text);
std::int64_t _wtoi64(const wchar_t* text);
std::int64_t _atoi64(const char* text);

// Decimal numbers in the "C" locale ("." whatever the user's locale); no
// number (or null) gives 0.0; hexadecimal, "inf" and "nan" are not numbers.
double _wtof(const wchar_t* text);

namespace pw {
// wcstod / atof with the same rules; end (optional) gets the first character
// not used (text itself when there is no number).
double Wcstod(const wchar_t* text, wchar_t** end);
double Strtod(const char* text, char** end);
double Atof(const char* text);
}  // namespace pw

// Tokens with the caller's context, as the C library's wcstok.
inline wchar_t* wcstok_s(wchar_t* text, const wchar_t* delimiters, wchar_t** context) {
  return std::wcstok(text, delimiters, context);
}

// ASCII letters folded to lower case; other characters by UTF-16 code unit.
// Null sorts before any text.
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count);  // count in characters
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);

// drive "X:" when the second character is ":"; dir up to the last "\" or "/"
// inclusive; ext from the last "." of the last component (with the dot);
// name between. Any output may be null. _wsplitpath bounds the outputs by
// _MAX_DRIVE, _MAX_DIR, _MAX_FNAME, _MAX_EXT (truncating, never splitting a
// character); _wsplitpath_s answers EINVAL for a null path or a null output
// with a non-zero size, ERANGE when an output is too small (all outputs then
// empty), else 0. Sizes are in UTF-16 units including the terminator.
void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext);
errno_t _wsplitpath_s(const wchar_t* path, wchar_t* drive, std::size_t driveSize, wchar_t* dir, std::size_t dirSize,
                      wchar_t* fname, std::size_t fnameSize, wchar_t* ext, std::size_t extSize);

// drive + dir (+ "/" when dir does not end with a separator) + fname + ext
// (a "." added when ext does not start with one); any part may be null.
// Output bounded by _MAX_PATH units (truncated, terminated).
void _wmakepath(wchar_t* path, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname, const wchar_t* ext);
errno_t _wmakepath_s(wchar_t* path, std::size_t size, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                     const wchar_t* ext);

namespace pw {
// folder + "/" + name, without doubling a separator ("\" or "/") at the end
// of folder or the start of name; an empty folder gives name.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);
// The path for the operating system: UTF-8 with "\" turned into "/".
std::string NativePath(std::wstring_view path);
// As NativePath, into `out`, whose room is used again (files probed per element).
const std::string& AssignNativePath(std::string& out, std::wstring_view path);
}  // namespace pw

// mode 0 exists, 2 writable, 4 readable, 6 both: 0 yes, -1 no.
int _waccess(const wchar_t* path, int mode);

// fopen with a UTF-8 path ("\" accepted). Modes as the C library's; "t" and
// ",ccs=..." are accepted and dropped (text is UTF-8, lines end with LF).
FILE* _wfopen(const wchar_t* path, const wchar_t* mode);

namespace pw {
// fgetws / fputws / fwprintf on UTF-8 files, whatever the process locale and
// stream orientation: Fgetws reads one line (with its "\n", a CR before it
// dropped) into at most n-1 characters, a longer line continuing at the next
// call (seekable files); null at end of file.
wchar_t* Fgetws(wchar_t* buf, int n, FILE* file);
int Fputws(const wchar_t* text, FILE* file);  // >= 0 success, EOF failure

template <class... A>
int Fwprintf(FILE* file, const wchar_t* fmt, const A&... a) {
  const std::wstring text = FormatW(fmt, a...);
  return Fputws(text.c_str(), file) < 0 ? -1 : static_cast<int>(text.size());
}
}  // namespace pw
