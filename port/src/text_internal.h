// Shared helpers of the port sources (not installed).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pw::detail {

inline bool IsScalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Decodes one valid UTF-8 sequence at s[i]; answers its length (0 = invalid).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t* out);
void AppendUtf8(std::string& out, char32_t c);
// Sets the thread's conversion-failure flag.
void SetConversionFailed(bool failed);

}  // namespace pw::detail
