/*
 * Holds the process-wide Host state, reached through H(), and small text helpers for UTF-8 and
 * wide conversion, ASCII lower-casing and truncating copies into caller buffers.
 */
#include <hsa/core/internal/state.h>

#include <hsa/port/text.h>

namespace hsa::core {

Host& H() {
  static Host host;
  return host;
}

std::string Utf8(const std::wstring& w) { return pw::ToUtf8(w); }
std::wstring Wide(const std::string& s) { return pw::FromUtf8(s); }

std::wstring LowerAscii(std::wstring s) {
  // Only A to Z change; every other character keeps its case.
  for (auto& c : s)
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  return s;
}

StatusInt CopyOut(wchar_t* buffer, int size, const std::wstring& text) {
  if (!buffer || size < 1) return HSA_ERROR;
  pw::CopyTruncUtf16(buffer, static_cast<size_t>(size), text.c_str());
  return HSA_SUCCESS;
}

}  // namespace hsa::core
