/*
 * Provides the host's C runtime routines on POSIX: integer and decimal parsing in the C locale,
 * ASCII-folded comparisons, path splitting and joining with either separator, and wide file access
 * through UTF-8 paths. The parsers share ParseInt and ScanDecimal, and both skip leading blanks
 * and a sign. The split and make entries share SplitPath and MakePath and differ only in how they
 * bound their outputs.
 */
#include "hsa/port/crt.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>
#include <cwchar>

#include "hsa/port/ctype.h"
#include "hsa/port/text.h"
#include "text_internal.h"

namespace {

// Returns the decimal integer at p clamped to [lo, hi], or 0 for null or no digits; digits past an
// overflow are still consumed. With the int bounds, "  -3000000000" gives INT_MIN.
template <class Ch>
std::int64_t ParseInt(const Ch* p, std::int64_t lo, std::int64_t hi) {
  if (!p) return 0;
  while (pw::IsSpace(static_cast<wchar_t>(static_cast<std::make_unsigned_t<Ch>>(*p)))) ++p;
  bool negative = false;
  if (*p == Ch('+') || *p == Ch('-')) negative = *p++ == Ch('-');
  // Accumulate the magnitude as a negative number so INT64_MIN fits.
  std::int64_t v = 0;
  bool saturated = false;
  for (; *p >= Ch('0') && *p <= Ch('9'); ++p) {
    const int d = static_cast<int>(*p - Ch('0'));
    if (!saturated) {
      // The check fires when v*10 - d would drop below INT64_MIN; the magnitude is then past any
      // bound, so only the sign picks lo or hi.
      if (v < (std::numeric_limits<std::int64_t>::min() + d) / 10) {
        saturated = true;
      } else {
        v = v * 10 - d;
      }
    }
  }
  if (saturated) return negative ? lo : hi;
  if (!negative) {
    // INT64_MIN has no positive counterpart, so "9223372036854775808" without a minus lands here
    // and is clamped to hi.
    if (v == std::numeric_limits<std::int64_t>::min()) return hi;
    v = -v;
  }
  return v < lo ? lo : (v > hi ? hi : v);
}

// Scans a decimal number ("C" locale) at p: answers the characters used (0
// when there is none) and the ASCII text of the number without its sign.
template <class Ch>
std::size_t ScanDecimal(const Ch* text, double* value) {
  *value = 0.0;
  if (!text) return 0;
  const Ch* p = text;
  while (pw::IsSpace(static_cast<wchar_t>(static_cast<std::make_unsigned_t<Ch>>(*p)))) ++p;
  bool negative = false;
  if (*p == Ch('+') || *p == Ch('-')) negative = *p++ == Ch('-');
  std::string ascii;
  std::size_t digits = 0;
  for (; *p >= Ch('0') && *p <= Ch('9'); ++p, ++digits) ascii += static_cast<char>(*p);
  if (*p == Ch('.')) {
    const Ch* q = p + 1;
    std::string frac;
    for (; *q >= Ch('0') && *q <= Ch('9'); ++q) frac += static_cast<char>(*q);
    // A dot counts only with a digit on at least one side: "5." and ".5" are numbers, and a lone
    // "." gives no number at all.
    if (digits > 0 || !frac.empty()) {
      ascii += '.';
      ascii += frac;
      digits += frac.size();
      p = q;
    }
  }
  if (digits == 0) return 0;
  if (*p == Ch('e') || *p == Ch('E')) {
    const Ch* q = p + 1;
    std::string exp = "e";
    if (*q == Ch('+') || *q == Ch('-')) exp += static_cast<char>(*q++);
    // An "e" without digits after it is not part of the number, so "1.5e" uses three characters
    // and reads 1.5.
    if (*q >= Ch('0') && *q <= Ch('9')) {
      for (; *q >= Ch('0') && *q <= Ch('9'); ++q) exp += static_cast<char>(*q);
      ascii += exp;
      p = q;
    }
  }
  double v = 0.0;
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::general);
  // from_chars leaves v unchanged on this error, so the sign of the exponent picks the result:
  // "1e999" gives HUGE_VAL and "1e-999" gives 0, both with errno ERANGE.
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow gives HUGE_VAL as strtod does; underflow 0.
    const std::size_t e = ascii.find('e');
    const bool tiny = e != std::string::npos && ascii[e + 1] == '-';
    v = tiny ? 0.0 : HUGE_VAL;
    errno = ERANGE;
  }
  *value = negative ? -v : v;
  // The count runs from text itself and includes the blanks and sign. With no number it is 0, so
  // an end pointer stays at text, as with strtod.
  return static_cast<std::size_t>(p - text);
}

// Compares at most count characters after folding each with pw::ToLower and stops at a shared
// terminator. A null text sorts before any other, and a shorter text sorts first.
template <class Ch>
int FoldedCompare(const Ch* a, const Ch* b, std::size_t count) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (std::size_t i = 0; i < count; ++i) {
    const wchar_t x = pw::ToLower(static_cast<wchar_t>(static_cast<std::make_unsigned_t<Ch>>(a[i])));
    const wchar_t y = pw::ToLower(static_cast<wchar_t>(static_cast<std::make_unsigned_t<Ch>>(b[i])));
    if (x != y) {
      if constexpr (sizeof(Ch) == 1) {
        return x < y ? -1 : 1;
      } else {
        // Differing wide characters are ordered as UTF-16 would order them: U+10000 (a pair
        // starting 0xD800) sorts before U+FF01.
        const int r = pw::CompareUtf16(std::wstring_view(&x, 1), std::wstring_view(&y, 1));
        return r < 0 ? -1 : 1;
      }
    }
    if (x == 0) return 0;
  }
  return 0;
}

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

struct Split {
  std::wstring drive, dir, name, ext;
};

// Splits into the drive (two characters when the second is ':'), the folder up to the last
// separator of either kind, and the extension from the last dot. "C:\a\b.tar.gz" gives "C:",
// "\a\", "b.tar" and ".gz", and ".profile" gives an empty name.
Split SplitPath(std::wstring_view path) {
  Split s;
  if (path.size() >= 2 && path[1] == L':') {
    s.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  std::size_t sep = std::wstring_view::npos;
  for (std::size_t i = path.size(); i-- > 0;)
    if (IsSep(path[i])) {
      sep = i;
      break;
    }
  if (sep != std::wstring_view::npos) {
    s.dir = path.substr(0, sep + 1);
    path.remove_prefix(sep + 1);
  }
  const std::size_t dot = path.rfind(L'.');
  if (dot != std::wstring_view::npos) {
    s.ext = path.substr(dot);
    path = path.substr(0, dot);
  }
  s.name = path;
  return s;
}

// Adds only what a part lacks: a ':' after the drive, a '/' after the folder and a '.' before the
// extension. ("C", "d", "f", "txt") gives "C:d/f.txt", and empty parts are skipped.
std::wstring MakePath(const wchar_t* drive, const wchar_t* dir, const wchar_t* fname, const wchar_t* ext) {
  std::wstring out;
  if (drive && *drive) {
    out += drive;
    if (out.back() != L':') out += L':';
  }
  if (dir && *dir) {
    out += dir;
    if (!IsSep(out.back())) out += L'/';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (*ext != L'.') out += L'.';
    out += ext;
  }
  return out;
}

}  // namespace

int _wtoi(const wchar_t* text) { return static_cast<int>(ParseInt(text, INT_MIN, INT_MAX)); }
long _wtol(const wchar_t* text) {
  // Windows' long is 32 bits: the system's callers expect its range.
  return static_cast<long>(ParseInt(text, INT32_MIN, INT32_MAX));
}
std::int64_t _wtoi64(const wchar_t* text) { return ParseInt(text, INT64_MIN, INT64_MAX); }
std::int64_t _atoi64(const char* text) { return ParseInt(text, INT64_MIN, INT64_MAX); }

double _wtof(const wchar_t* text) {
  double v;
  ScanDecimal(text, &v);
  return v;
}

namespace pw {

double Wcstod(const wchar_t* text, wchar_t** end) {
  double v;
  const std::size_t n = ScanDecimal(text, &v);
  if (end) *end = const_cast<wchar_t*>(text) + n;
  return v;
}

double Strtod(const char* text, char** end) {
  double v;
  const std::size_t n = ScanDecimal(text, &v);
  if (end) *end = const_cast<char*>(text) + n;
  return v;
}

double Atof(const char* text) { return Strtod(text, nullptr); }

// Leading separators of name are dropped so none doubles up: ("/a", "\b") gives "/a/b", and an
// empty folder gives the name alone.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  while (!name.empty() && IsSep(name.front())) name.remove_prefix(1);
  std::wstring out(folder);
  if (!out.empty() && !IsSep(out.back())) out += L'/';
  out += name;
  return out;
}

namespace {
void ToSlashes(std::string& path) {
  // Stored back unconditionally, so that the loop goes several characters at a time.
  for (char& c : path) c = c == '\\' ? '/' : c;
}
}  // namespace

std::string NativePath(std::wstring_view path) {
  std::string out = ToUtf8(path);
  ToSlashes(out);
  return out;
}

const std::string& AssignNativePath(std::string& out, std::wstring_view path) {
  AssignToUtf8(out, path);
  ToSlashes(out);
  return out;
}

}  // namespace pw

int _wcsicmp(const wchar_t* a, const wchar_t* b) { return FoldedCompare(a, b, static_cast<std::size_t>(-1)); }
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count) { return FoldedCompare(a, b, count); }
int _stricmp(const char* a, const char* b) { return FoldedCompare(a, b, static_cast<std::size_t>(-1)); }
int _strnicmp(const char* a, const char* b, std::size_t count) { return FoldedCompare(a, b, count); }

void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext) {
  const Split s = SplitPath(path ? path : L"");
  if (drive) pw::CopyTruncUtf16(drive, _MAX_DRIVE, s.drive.c_str());
  if (dir) pw::CopyTruncUtf16(dir, _MAX_DIR, s.dir.c_str());
  if (fname) pw::CopyTruncUtf16(fname, _MAX_FNAME, s.name.c_str());
  if (ext) pw::CopyTruncUtf16(ext, _MAX_EXT, s.ext.c_str());
}

errno_t _wsplitpath_s(const wchar_t* path, wchar_t* drive, std::size_t driveSize, wchar_t* dir, std::size_t dirSize,
                      wchar_t* fname, std::size_t fnameSize, wchar_t* ext, std::size_t extSize) {
  struct Out {
    wchar_t* buf;
    std::size_t size;
    const std::wstring* text;
  };
  auto clearAll = [&](std::initializer_list<Out> outs) {
    for (const Out& o : outs)
      if (o.buf && o.size > 0) o.buf[0] = 0;
  };
  const Split s = SplitPath(path ? path : L"");
  const std::initializer_list<Out> outs = {
      {drive, driveSize, &s.drive}, {dir, dirSize, &s.dir}, {fname, fnameSize, &s.name}, {ext, extSize, &s.ext}};
  // The checks run in order, and each clears every output that has room. A null path, or a buffer
  // and size that disagree on zero, gives EINVAL. Then any part whose UTF-16 length plus
  // terminator exceeds its buffer gives ERANGE. Nothing is copied unless every part fits.
  bool invalid = !path;
  for (const Out& o : outs)
    if ((!o.buf && o.size != 0) || (o.buf && o.size == 0)) invalid = true;
  if (invalid) {
    clearAll(outs);
    return EINVAL;
  }
  for (const Out& o : outs)
    if (o.buf && pw::Utf16Length(*o.text) + 1 > o.size) {
      clearAll(outs);
      return ERANGE;
    }
  for (const Out& o : outs)
    if (o.buf) pw::CopyTruncUtf16(o.buf, o.size, o.text->c_str());
  return 0;
}

void _wmakepath(wchar_t* path, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname, const wchar_t* ext) {
  if (!path) return;
  pw::CopyTruncUtf16(path, _MAX_PATH, MakePath(drive, dir, fname, ext).c_str());
}

errno_t _wmakepath_s(wchar_t* path, std::size_t size, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                     const wchar_t* ext) {
  if (!path || size == 0) return EINVAL;
  const std::wstring text = MakePath(drive, dir, fname, ext);
  if (pw::Utf16Length(text) + 1 > size) {
    path[0] = 0;
    return ERANGE;
  }
  pw::CopyTruncUtf16(path, size, text.c_str());
  return 0;
}

int _waccess(const wchar_t* path, int mode) {
  if (!path) return -1;
  int how;
  // Only the host's modes are known: 0 (exists), 2 (write), 4 (read) and 6 (both). Any other mode
  // fails with EINVAL.
  switch (mode) {
    case 0:
      how = F_OK;
      break;
    case 2:
      how = W_OK;
      break;
    case 4:
      how = R_OK;
      break;
    case 6:
      how = R_OK | W_OK;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  // Every exported element probes the part mapping's override file: its path in kept room.
  thread_local std::string native;
  return access(pw::AssignNativePath(native, path).c_str(), how) == 0 ? 0 : -1;
}

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
  if (!path || !mode) return nullptr;
  std::string m;
  // Keeps only the mode letters r, w, a, +, b and x, up to the first comma, so L"rt, ccs=UTF-8"
  // becomes "r" and then "re".
  for (const wchar_t* p = mode; *p && *p != L','; ++p) {
    if (*p == L'r' || *p == L'w' || *p == L'a' || *p == L'+' || *p == L'b' || *p == L'x') m += static_cast<char>(*p);
  }
  // The first kept letter must choose the open mode, so "+r" or "b" alone is rejected.
  if (m.empty() || (m[0] != 'r' && m[0] != 'w' && m[0] != 'a')) {
    errno = EINVAL;
    return nullptr;
  }
  m += 'e';  // close on exec: the host never hands files to other programs
  return std::fopen(pw::NativePath(path).c_str(), m.c_str());
}

namespace pw {

wchar_t* Fgetws(wchar_t* buf, int n, FILE* file) {
  if (!buf || n <= 0 || !file) return nullptr;
  const long start = std::ftell(file);
  std::string bytes;
  int c;
  while ((c = std::getc(file)) != EOF) {
    bytes += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (bytes.empty()) return nullptr;
  // Decode, remembering the byte offset after each character, so a line
  // longer than the buffer continues at the next call.
  std::wstring text;
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t ch;
    std::size_t len = detail::DecodeUtf8(bytes, i, &ch);
    if (len == 0) ch = static_cast<unsigned char>(bytes[i]), len = 1;  // Latin-1
    if (ch == U'\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      i += len;
      continue;  // CR LF reads as LF
    }
    text += static_cast<wchar_t>(ch);
    i += len;
    ends.push_back(i);
  }
  const std::size_t max = static_cast<std::size_t>(n - 1);
  if (text.size() > max) {
    text.resize(max);
    // With n = 4, the line "héllo\n" keeps "hél" and seeks to start + 4, the byte after é, so the
    // next call reads "lo\n". With n = 1 nothing is kept and the position returns to start.
    if (start >= 0) std::fseek(file, start + static_cast<long>(max ? ends[max - 1] : 0), SEEK_SET);
  }
  std::wmemcpy(buf, text.data(), text.size());
  buf[text.size()] = 0;
  return buf;
}

int Fputws(const wchar_t* text, FILE* file) {
  if (!text || !file) return EOF;
  // Writes UTF-8 bytes with no line-end translation and returns 0 only when every byte was
  // written, else EOF.
  const std::string bytes = ToUtf8(text);
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() ? 0 : EOF;
}

}  // namespace pw
