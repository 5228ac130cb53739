/*
 * Converts between wide text, where each wchar_t holds one code point, and UTF-8 or UTF-16, and
 * builds Windows-style conversion functions on the same routines. DecodeUtf8 is the one decoder:
 * it refuses malformed, truncated and overlong sequences and values IsScalar refuses, and each
 * caller decides whether a refused byte becomes U+FFFD, its Latin-1 value or an error. Characters
 * above 0xFFFF count as two UTF-16 units in every length and index function. Mbstowcs, Wcstombs
 * and the two Windows functions clear a per-thread failure flag on entry and set it on a bad
 * character, and LastConversionFailed reads it.
 */
#include "hsa/port/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "text_internal.h"

namespace pw {
namespace detail {

namespace {
// Per thread, so one thread's conversion never changes what another reads.
thread_local bool t_conversionFailed = false;
}

void SetConversionFailed(bool failed) { t_conversionFailed = failed; }

// i must be below s.size(). The result is the sequence's length, or 0 if it is refused. Example:
// C3 A9 gives len 2, c = 3, then (3 << 6) | 0x29 = 0xE9. E0 80 80 decodes to 0, below min 0x800,
// and is refused as overlong.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t* out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  std::size_t len;
  char32_t c;
  char32_t min;
  // Lead bytes C0 and C1 could only start overlong forms, so the two-byte range begins at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of s is refused, not read past the end.
  if (s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || !IsScalar(c)) return 0;
  *out = c;
  return len;
}

void AppendUtf8(std::string& out, char32_t c) {
  // A value IsScalar refuses is written as U+FFFD instead.
  if (!IsScalar(c)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace detail

using detail::DecodeUtf8;
using detail::IsScalar;

namespace {

// Converting to char32_t turns a negative wchar_t into a huge value, so every range test below
// counts it as non-ASCII.
inline char32_t U(wchar_t c) { return static_cast<char32_t>(c); }

// No byte has its top bit set; looked at eight bytes at a time.
bool IsAscii(std::string_view bytes) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    // memcpy reads the eight bytes at any alignment.
    std::memcpy(&word, bytes.data() + i, sizeof word);
    any |= word;
  }
  for (; i < bytes.size(); ++i) any |= static_cast<unsigned char>(bytes[i]);
  return (any & 0x8080808080808080ull) == 0;
}

// Bytes that are not all ASCII, written in place: a text never has more characters than bytes.
void DecodeOther(std::string_view bytes, bool latin1, bool* failed, std::wstring& out) {
  // Every character consumes at least one byte, so the byte count is an upper bound; the text is
  // cut to what was written at the end.
  out.resize(bytes.size());
  wchar_t* at = out.data();
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      *at++ = static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    char32_t c;
    const std::size_t n = DecodeUtf8(bytes, i, &c);
    if (n == 0) {
      if (failed) *failed = true;
      *at++ = latin1 ? static_cast<wchar_t>(b) : L'\xFFFD';
      ++i;
    } else {
      *at++ = static_cast<wchar_t>(c);
      i += n;
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
}

// Most texts are ASCII, which is widened byte for byte into a text made at its size.
std::wstring Decode(std::string_view bytes, bool latin1, bool* failed) {
  if (IsAscii(bytes)) return std::wstring(bytes.begin(), bytes.end());
  std::wstring out;
  DecodeOther(bytes, latin1, failed, out);
  return out;
}

}  // namespace

namespace {

// Most texts are ASCII: found so in one pass, which does not stop early, so that it goes several
// characters at a time. Otherwise the length of the leading ASCII run.
std::size_t AsciiRun(std::wstring_view text) {
  char32_t all = 0;
  for (const wchar_t c : text) all |= U(c);
  if (all < 0x80) return text.size();
  std::size_t i = 0;
  while (U(text[i]) < 0x80) ++i;
  return i;
}

// The characters from `i` on, after the ASCII run already in `out`.
void AppendAfterAsciiRun(std::string& out, std::wstring_view text, std::size_t i) {
  for (; i < text.size(); ++i)
    if (U(text[i]) < 0x80)
      out += static_cast<char>(text[i]);
    else
      detail::AppendUtf8(out, U(text[i]));
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  const std::size_t ascii = AsciiRun(text);
  // Every character in the run is below 0x80, so narrowing each one keeps its value.
  std::string out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii));
  AppendAfterAsciiRun(out, text, ascii);
  return out;
}

// Reuses the capacity out already has, unlike ToUtf8.
void AssignToUtf8(std::string& out, std::wstring_view text) {
  const std::size_t ascii = AsciiRun(text);
  out.resize(ascii);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii), out.begin());
  AppendAfterAsciiRun(out, text, ascii);
}

// Neither form reports failure: a bad byte becomes U+FFFD in FromUtf8 and its Latin-1 value in
// FromUtf8OrLatin1.
std::wstring FromUtf8(std::string_view bytes) { return Decode(bytes, false, nullptr); }
std::wstring FromUtf8OrLatin1(std::string_view bytes) { return Decode(bytes, true, nullptr); }

void AssignFromUtf8(std::wstring& out, std::string_view bytes) {
  if (!IsAscii(bytes)) return DecodeOther(bytes, false, nullptr, out);
  out.resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.begin());
}

// Example: 'a' followed by U+1F600 gives 2 + 1 = 3 units.
std::size_t Utf16Length(std::wstring_view text) {
  std::size_t n = text.size();
  for (wchar_t c : text)
    if (U(c) > 0xFFFF) ++n;
  return n;
}

std::size_t Utf16Length(const wchar_t* text) { return text ? Utf16Length(std::wstring_view(text)) : 0; }

// units is the room in dst, terminator included. The result is true when src did not fit whole;
// with no dst or no room, nothing is written and the result is whether src is non-empty.
bool CopyTruncUtf16(wchar_t* dst, std::size_t units, const wchar_t* src) {
  if (!src) src = L"";
  if (!dst || units == 0) return *src != 0;
  // A text of at most half the room fits even if every character is a pair: copied whole (the host
  // hands file and model names out so, per element).
  const std::size_t half = (units - 1) / 2;
  // wmemmove allows dst and src to overlap.
  if (const std::size_t n = wcsnlen(src, half + 1); n <= half) {
    std::wmemmove(dst, src, n + 1);
    return false;
  }
  std::size_t used = 0;  // UTF-16 units written, terminator excluded
  std::size_t i = 0;
  // i never exceeds used, and used stays within units - 1, so dst[i], terminator included, is
  // inside the room.
  for (; src[i]; ++i) {
    const std::size_t w = U(src[i]) > 0xFFFF ? 2 : 1;
    if (used + w > units - 1) break;
    used += w;
    dst[i] = src[i];
  }
  dst[i] = 0;
  return src[i] != 0;
}

// Gives the character that holds UTF-16 unit number unit, or text.size() past the end. Example,
// 'a', U+1F600, 'b': units 0, 1, 2, 3 give 0, 1, 1, 2.
std::size_t CharIndexOfUtf16(std::wstring_view text, std::size_t unit) {
  std::size_t u = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t w = U(text[i]) > 0xFFFF ? 2 : 1;
    if (unit < u + w) return i;
    u += w;
  }
  return text.size();
}

std::size_t Utf16IndexOfChar(std::wstring_view text, std::size_t chars) {
  // A count past the end is clamped to the whole text.
  if (chars > text.size()) chars = text.size();
  return Utf16Length(text.substr(0, chars));
}

std::u16string ToU16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    char32_t c = U(wc);
    if (!IsScalar(c)) c = 0xFFFD;
    // Example: U+1F600 becomes 0xF600 after the subtraction, then 0xD800 + 0x3D = 0xD83D and
    // 0xDC00 + 0x200 = 0xDE00.
    if (c > 0xFFFF) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::wstring FromU16(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += L'\xFFFD';
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

int CompareUtf16(std::wstring_view a, std::wstring_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const char32_t x = U(a[i]);
    const char32_t y = U(b[i]);
    // Map to a key preserving UTF-16 order: BMP above the surrogates goes up.
    auto key = [](char32_t c) -> std::uint64_t {
      if (c > 0xFFFF) return (0xD800ull << 32) + c;  // high surrogate region, then by code point
      if (c >= 0xE000) return (0xE000ull << 32) + c;
      return static_cast<std::uint64_t>(c) << 32;
    };
    return key(x) < key(y) ? -1 : 1;
  }
  // With all shared positions equal, the shorter text comes first.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool LastConversionFailed() { return detail::t_conversionFailed; }

// n is the room in dst, in characters; with no dst, only the count is returned. A full dst ends
// the copy with no terminator. A bad sequence returns (size_t)-1 and may leave dst partly written.
std::size_t Mbstowcs(wchar_t* dst, const char* src, std::size_t n) {
  detail::SetConversionFailed(false);
  if (!src) return 0;
  const std::string_view s(src);
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c;
    const std::size_t len = DecodeUtf8(s, i, &c);
    if (len == 0) {
      detail::SetConversionFailed(true);
      return static_cast<std::size_t>(-1);
    }
    if (dst) {
      if (count == n) return count;
      dst[count] = static_cast<wchar_t>(c);
    }
    ++count;
    i += len;
  }
  if (dst && count < n) dst[count] = 0;
  return count;
}

// n is in bytes. A character that does not fit whole stops the copy, so a multi-byte character is
// never split; a value IsScalar refuses returns (size_t)-1.
std::size_t Wcstombs(char* dst, const wchar_t* src, std::size_t n) {
  detail::SetConversionFailed(false);
  if (!src) return 0;
  std::size_t count = 0;
  std::string one;
  for (const wchar_t* p = src; *p; ++p) {
    if (!IsScalar(U(*p))) {
      detail::SetConversionFailed(true);
      return static_cast<std::size_t>(-1);
    }
    one.clear();
    detail::AppendUtf8(one, U(*p));
    if (dst) {
      if (count + one.size() > n) return count;  // never a partial character
      std::memcpy(dst + count, one.data(), one.size());
    }
    count += one.size();
  }
  if (dst && count < n) dst[count] = 0;
  return count;
}

namespace {
template <class C>
std::basic_string<C> Trimmed(std::basic_string_view<C> text, const C* blanks) {
  // Empty or all-blank text gives an empty string.
  const auto b = text.find_first_not_of(blanks);
  if (b == text.npos) return {};
  return std::basic_string<C>(text.substr(b, text.find_last_not_of(blanks) - b + 1));
}
}  // namespace

std::string Trim(std::string_view text) { return Trimmed(text, " \t\r\n"); }
std::wstring Trim(std::wstring_view text) { return Trimmed(text, L" \t\r\n"); }

}  // namespace pw

namespace {

// The ANSI and OEM code pages are treated as UTF-8; every other page is refused.
bool IsUtf8Page(UINT cp) { return cp == CP_UTF8 || cp == CP_ACP || cp == CP_OEMCP; }

}  // namespace

// length -1 means up to and including the terminator, which is then converted and counted. size 0
// returns the number of bytes needed; output too large for size returns 0 and writes nothing.
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* in, int length, char* out, int size,
                        const char* defaultChar, BOOL* usedDefault) {
  pw::detail::SetConversionFailed(false);
  if (usedDefault) *usedDefault = FALSE;
  if (!IsUtf8Page(codePage) || !in || length < -1 || length == 0 || size < 0 || (size > 0 && !out)) return 0;
  const std::size_t n = length == -1 ? std::wcslen(in) + 1 : static_cast<std::size_t>(length);
  std::string bytes;
  bytes.reserve(n);
  // A non-empty defaultChar replaces each bad character with all of its bytes; otherwise "?" is
  // used.
  const std::string_view replacement = defaultChar && *defaultChar ? std::string_view(defaultChar) : "?";
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<char32_t>(in[i]);
    if (!pw::detail::IsScalar(c)) {
      pw::detail::SetConversionFailed(true);
      if (flags & WC_ERR_INVALID_CHARS) return 0;
      if (usedDefault) *usedDefault = TRUE;
      bytes += replacement;
      continue;
    }
    pw::detail::AppendUtf8(bytes, c);
  }
  if (size == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<std::size_t>(size)) return 0;
  std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

// Each byte DecodeUtf8 refuses becomes one U+FFFD, and decoding picks up again at the next byte;
// with MB_ERR_INVALID_CHARS the call returns 0 instead.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* in, int length, wchar_t* out, int size) {
  pw::detail::SetConversionFailed(false);
  if (!IsUtf8Page(codePage) || !in || length < -1 || length == 0 || size < 0 || (size > 0 && !out)) return 0;
  const std::size_t n = length == -1 ? std::strlen(in) + 1 : static_cast<std::size_t>(length);
  bool failed = false;
  std::wstring text;
  {
    // With length -1, n includes the terminator, so the result counts the decoded NUL as well.
    const std::string_view s(in, n);
    text.reserve(n);
    for (std::size_t i = 0; i < s.size();) {
      char32_t c;
      const std::size_t len = pw::detail::DecodeUtf8(s, i, &c);
      if (len == 0) {
        failed = true;
        text += L'\xFFFD';
        ++i;
      } else {
        text += static_cast<wchar_t>(c);
        i += len;
      }
    }
  }
  if (failed) {
    pw::detail::SetConversionFailed(true);
    if (flags & MB_ERR_INVALID_CHARS) return 0;
  }
  if (size == 0) return static_cast<int>(text.size());
  if (text.size() > static_cast<std::size_t>(size)) return 0;
  std::wmemcpy(out, text.data(), text.size());
  return static_cast<int>(text.size());
}
