// The host's wide string: std::wstring with formatting and trimming.
#pragma once

#include <string>
#include <string_view>

#include "hsa/port/format.h"

namespace Corvane {

class WString : public std::wstring {
 public:
  using std::wstring::wstring;
  WString() = default;
  WString(const std::wstring& s) : std::wstring(s) {}
  WString(std::wstring&& s) : std::wstring(std::move(s)) {}
  WString(const wchar_t* s) : std::wstring(s ? s : L"") {}

  // Replaces the text with the formatted one (pw::FormatW semantics).
  template <class... A>
  WString& Sprintf(const wchar_t* fmt, const A&... a) {
    assign(pw::FormatW(fmt, a...));
    return *this;
  }
  // Removes C-locale blanks at both ends.
  WString& Trim();
};

}  // namespace Corvane

using Corvane::WString;
