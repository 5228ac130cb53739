// Wide text (UTF-32 wchar_t) against UTF-8, UTF-16 and Latin-1, and the Win32
// code-page conversions. Where UTF-16 is observable (lengths, fixed buffers,
// 16-bit records, key order) these helpers measure and convert explicitly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "hsa/port/types.h"

namespace pw {

// Invalid code points (surrogates, > U+10FFFF) become U+FFFD.
std::string ToUtf8(std::wstring_view text);
// As ToUtf8, into `out`, whose room is used again (paths probed per element).
void AssignToUtf8(std::string& out, std::wstring_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::wstring FromUtf8(std::string_view bytes);
// As FromUtf8, into `out`, whose room is used again (texts read again and again).
void AssignFromUtf8(std::wstring& out, std::string_view bytes);
// Valid UTF-8 is decoded; every byte that is not part of a valid sequence is
// read as Latin-1, so old 8-bit files keep their accents.
std::wstring FromUtf8OrLatin1(std::string_view bytes);

// Length in UTF-16 units (a character above U+FFFF counts 2); null gives 0.
std::size_t Utf16Length(std::wstring_view text);
std::size_t Utf16Length(const wchar_t* text);

// Copies src into dst of `units` UTF-16 units including the terminator, never
// splitting a character, always terminating (when units > 0). Returns true
// when src did not fit and was truncated. A null src copies "".
bool CopyTruncUtf16(wchar_t* dst, std::size_t units, const wchar_t* src);

// Index in wchar_t of the character holding UTF-16 unit `unit` (clamped to
// text.size()); the inverse counts the UTF-16 units before index `chars`.
std::size_t CharIndexOfUtf16(std::wstring_view text, std::size_t unit);
std::size_t Utf16IndexOfChar(std::wstring_view text, std::size_t chars);

// 16-bit records. Unpaired surrogates and invalid code points become U+FFFD.
std::u16string ToU16(std::wstring_view text);
std::wstring FromU16(std::u16string_view text);

// Without the blanks (space, tab, CR, LF) at either end.
std::string Trim(std::string_view text);
std::wstring Trim(std::wstring_view text);

// Compares in UTF-16 code-unit order (the observable key order): <0, 0, >0.
int CompareUtf16(std::wstring_view a, std::wstring_view b);

// True when the last WideCharToMultiByte / MultiByteToWideChar / Mbstowcs /
// Wcstombs call of this thread met invalid input (thread-local).
bool LastConversionFailed();

// mbstowcs / wcstombs with UTF-8 whatever the process locale. Same contract
// as the C functions: dst null asks for the length; n counts dst elements;
// (size_t)-1 on invalid input.
std::size_t Mbstowcs(wchar_t* dst, const char* src, std::size_t n);
std::size_t Wcstombs(char* dst, const wchar_t* src, std::size_t n);

}  // namespace pw

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

// Code pages 0 (current), 1 (system) and 65001 are UTF-8; others fail (0).
// Counts are in elements of the buffers (wchar_t here, one per character);
// length -1 converts up to and including the terminator; size 0 answers the
// size needed. Invalid input gives U+FFFD (wide) or "?" (narrow, also
// *usedDefault = TRUE) and sets pw::LastConversionFailed(); with the
// *_ERR_INVALID_CHARS flag the call fails (0) instead. A too small buffer
// fails (0) and writes nothing beyond it.
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* in, int length, char* out, int size,
                        const char* defaultChar, BOOL* usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* in, int length, wchar_t* out, int size);
