// Character classes of the C locale (ASCII only), whatever the process locale.
#pragma once

namespace pw {

// Besides the space, the range \t to \r takes in the five control blanks \t \n \v \f \r (codes 9
// to 13).
constexpr bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
constexpr bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
constexpr bool IsUpper(wchar_t c) { return c >= L'A' && c <= L'Z'; }
constexpr bool IsLower(wchar_t c) { return c >= L'a' && c <= L'z'; }
constexpr bool IsAlpha(wchar_t c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsAlnum(wchar_t c) { return IsAlpha(c) || IsDigit(c); }
constexpr bool IsXDigit(wchar_t c) { return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }
// The printable ASCII characters from '!' to '~' (space and DEL excluded) that are neither letters
// nor digits.
constexpr bool IsPunct(wchar_t c) { return c > L' ' && c < 0x7F && !IsAlnum(c); }
// Only ASCII letters shift, by 32: 'a' (97) gives 'A' (65); anything else comes back unchanged.
constexpr wchar_t ToUpper(wchar_t c) { return IsLower(c) ? static_cast<wchar_t>(c - 32) : c; }
constexpr wchar_t ToLower(wchar_t c) { return IsUpper(c) ? static_cast<wchar_t>(c + 32) : c; }

}  // namespace pw
