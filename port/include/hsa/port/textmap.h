// Tables keyed by wide texts that are searched with a view of the text, so that a lookup on a hot
// path makes no copy of its key.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pw {

struct WTextHash {
  using is_transparent = void;
  std::size_t operator()(std::wstring_view text) const noexcept { return std::hash<std::wstring_view>()(text); }
};

template <class T>
using WTextMap = std::unordered_map<std::wstring, T, WTextHash, std::equal_to<>>;

}  // namespace pw
