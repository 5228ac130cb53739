#pragma once
// Maps a JSON path back to a line and column of the text it was parsed from (error messages only).
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hsa::core {

using JsonPathStep = std::variant<std::string, size_t>;
using JsonPath = std::vector<JsonPathStep>;

std::string PathText(const JsonPath& path);  // models[0].elements[2].type
// Byte offset of the value at `path` in valid JSON text; npos when not found.
size_t LocateJsonPath(std::string_view text, const JsonPath& path);
enum class JsonTextFault { None, DuplicateKey, NulCharacter };
// Byte offset of the first fault in valid JSON text, with its path: a key that repeats a key of
// its object, or a text holding U+0000 (where a wide text made from it would end; a key gives the
// path of its object); npos (and an empty path) when none.
size_t FindTextFault(std::string_view text, JsonPath& path, JsonTextFault& fault);
void LineColumn(std::string_view text, size_t offset, size_t& line, size_t& column);
// Deepest nesting of arrays and objects (strings skipped); stops counting past `limit`.
size_t NestingDepth(std::string_view text, size_t limit);

}  // namespace hsa::core
