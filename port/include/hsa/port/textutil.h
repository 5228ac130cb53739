// Small text helpers of the C locale: comparisons that fold the ASCII letters only (wide or
// narrow text, whatever the process locale), and the shortest text of a number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "hsa/port/ctype.h"

namespace pw {

namespace detail {
template <class Ch>
constexpr wchar_t Folded(Ch c) {
  return ToLower(static_cast<wchar_t>(static_cast<std::make_unsigned_t<Ch>>(c)));
}
template <class Ch>
constexpr bool SameFolded(std::basic_string_view<Ch> a, std::basic_string_view<Ch> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}
}  // namespace detail

constexpr bool EqualNoCase(std::wstring_view a, std::wstring_view b) { return detail::SameFolded(a, b); }
// Texts ended by a null, compared as they are walked: no length is taken first,
// and only characters that differ are folded.
constexpr bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (!*a) return true;
    } else if (detail::Folded(*a) != detail::Folded(*b)) {
      return false;
    }
  }
}
constexpr bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && detail::SameFolded(text.substr(0, prefix.size()), prefix);
}
constexpr bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && detail::SameFolded(text.substr(text.size() - suffix.size()), suffix);
}
constexpr bool EqualNoCase(std::string_view a, std::string_view b) { return detail::SameFolded(a, b); }
// A wide text and a narrow name of ASCII letters (a table's), both ended by a null.
constexpr bool EqualNoCase(const wchar_t* text, const char* name) {
  for (;; ++text, ++name) {
    if (detail::Folded(*text) != detail::Folded(*name)) return false;
    if (!*text) return true;
  }
}
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && detail::SameFolded(text.substr(0, prefix.size()), prefix);
}
constexpr bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && detail::SameFolded(text.substr(text.size() - suffix.size()), suffix);
}

// The shortest text that reads back as the same number ("0.1", "1e+300", "-0", "inf", "nan").
std::wstring ShortestText(double value);

}  // namespace pw
