/*
 * Renders a JSON path as text and finds places in raw JSON text: the first repeated key or U+0000,
 * the offset of the value at a path, a line and column, and the deepest nesting. A Scanner holds
 * the text and an offset `i` that every step moves forward, so each search is one forward walk.
 * Its scanning checks little syntax and steps over a ':' or a closing bracket without looking at
 * it. Its `nul` flag, set while decoding texts, is how the fault search learns of U+0000.
 */
#include <hsa/design/locate.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include <hsa/port/text.h>

namespace hsa::core {

// Keys are joined by dots and indices are put in brackets. For example, {"models", 0, "label"}
// gives "models" (no dot while `out` is empty), then "[0]", then ".label", which is
// "models[0].label".
std::string PathText(const JsonPath& path) {
  std::string out;
  for (const auto& step : path) {
    if (const auto* key = std::get_if<std::string>(&step)) {
      if (!out.empty()) out += '.';
      out += *key;
    } else {
      out += '[' + std::to_string(std::get<size_t>(step)) + ']';
    }
  }
  return out.empty() ? std::string("(document)") : out;
}

namespace {

struct Scanner {
  std::string_view t;
  size_t i = 0;
  bool nul = false;  // a text decoded since the flag was cleared held U+0000
  void Ws() {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  }
  // Escapes are decoded as the parser decodes them, so a key here compares equal to the key as the
  // parser read it. A backslash in the last byte is kept as it is. The scan stops at the closing
  // quote or at the end of the text.
  std::string String() {  // at '"'; answers the content decoded (UTF-8), as the parser reads it
    std::string s;
    ++i;
    while (i < t.size() && t[i] != '"') {
      if (t[i] != '\\' || i + 1 >= t.size()) {
        s += t[i++];
        continue;
      }
      const char e = t[i + 1];
      i += 2;
      if (e == 'u') {
        const unsigned c = CodePoint();
        nul = nul || c == 0;
        s += pw::ToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
        continue;
      }
      static const std::string escaped = "bfnrt", meant = "\b\f\n\r\t";
      const size_t k = escaped.find(e);
      s += k == std::string::npos ? e : meant[k];  // else '"', '\\' or '/'
    }
    ++i;
    return s;
  }
  unsigned Hex4() {  // after "\\u"
    unsigned v = 0;
    for (int k = 0; k < 4 && i < t.size(); ++k, ++i) {
      const char c = t[i];
      // No check is made here. `c | 0x20` turns 'A'..'F' into 'a'..'f', so 'B' gives 11.
      v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
  }
  unsigned CodePoint() {  // a surrogate pair joined
    const unsigned first = Hex4();
    if (first < 0xD800 || first > 0xDBFF || i + 1 >= t.size() || t[i] != '\\' || t[i + 1] != 'u') return first;
    i += 2;
    return 0x10000 + ((first - 0xD800) << 10) + (Hex4() - 0xDC00);
  }
  // Leaves `i` just past the value. A container is walked by recursion, and a key's ':' is stepped
  // over as one byte.
  void SkipValue() {
    Ws();
    if (i >= t.size()) return;
    const char c = t[i];
    if (c == '"') {
      String();
    } else if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i;
      Ws();
      if (i < t.size() && t[i] == close) {
        ++i;
        return;
      }
      for (;;) {
        Ws();
        if (c == '{') {
          String();
          Ws();
          ++i;  // ':'
        }
        SkipValue();
        Ws();
        if (i >= t.size()) return;
        if (t[i] == ',') {
          ++i;
          continue;
        }
        ++i;  // close
        return;
      }
    } else {
      // A number or a literal ends at the next delimiter or white space.
      while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' && t[i] != '\n' && t[i] != '\r' &&
             t[i] != '\t')
        ++i;
    }
  }
  // Walks the value at i; true at the first key that repeats one of its object or the first key
  // or text holding U+0000 (at: its offset, path: its path).
  bool Fault(JsonPath& path, size_t& at, JsonTextFault& fault) {
    // The path grows by one step for each level and is popped on the way back. So when this
    // answers true, `path` names the faulty value, and `at` is the offset of that value or of its
    // key.
    Ws();
    if (i >= t.size()) return false;
    const char open = t[i];
    if (open != '{' && open != '[') {
      const size_t valueAt = i;
      SkipValue();
      if (!nul) return false;
      at = valueAt;
      fault = JsonTextFault::NulCharacter;
      return true;
    }
    const char close = open == '{' ? '}' : ']';
    ++i;
    // Most objects hold a few keys: searched in a list until they are many.
    constexpr size_t kListed = 16;
    std::vector<std::string> keys;
    std::unordered_set<std::string> many;
    for (size_t n = 0;; ++n) {
      Ws();
      if (i >= t.size()) return false;
      if (t[i] == close) {
        ++i;
        return false;
      }
      if (open == '{') {
        const size_t keyAt = i;
        std::string key = String();
        // The key is not pushed yet, so the path is the path of the object that holds it.
        if (nul) {  // its object's path: the key itself would cut the message
          at = keyAt;
          fault = JsonTextFault::NulCharacter;
          return true;
        }
        // Up to 16 keys are searched in the list. The 17th distinct key finds `keys` full, so the
        // list and that key move into `many`, and every later key is looked up in the set.
        const bool seen = many.empty() ? std::find(keys.begin(), keys.end(), key) != keys.end() : many.count(key) > 0;
        path.emplace_back(key);
        if (seen) {
          at = keyAt;
          fault = JsonTextFault::DuplicateKey;
          return true;
        }
        if (!many.empty()) {
          many.insert(std::move(key));
        } else if (keys.size() < kListed) {
          keys.push_back(std::move(key));
        } else {
          many.insert(std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
          many.insert(std::move(key));
        }
        Ws();
        ++i;  // ':'
      } else {
        path.emplace_back(n);
      }
      if (Fault(path, at, fault)) return true;
      path.pop_back();
      Ws();
      // The comma, if there is one, is stepped over. A closer or the end is handled at the top of
      // the loop.
      if (i < t.size() && t[i] == ',') ++i;
    }
  }
};

// Past a UTF-8 byte order mark, which the parser skips too.
size_t Start(std::string_view text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; }

}  // namespace

// When no fault is found, the answer is npos, the path is empty and `fault` stays None.
size_t FindTextFault(std::string_view text, JsonPath& path, JsonTextFault& fault) {
  Scanner s{text, Start(text)};
  size_t at = std::string::npos;
  path.clear();
  fault = JsonTextFault::None;
  if (!s.Fault(path, at, fault)) path.clear();
  return at;
}

// Answers the offset of the first non-space byte of the value at `path`; an empty path gives the
// root value. The answer is npos when a key is missing, an index is past the end, or a step meets
// the wrong kind of container.
size_t LocateJsonPath(std::string_view text, const JsonPath& path) {
  Scanner s{text, Start(text)};
  s.Ws();
  for (const auto& step : path) {
    if (s.i >= text.size()) return std::string::npos;
    if (const auto* key = std::get_if<std::string>(&step)) {
      if (text[s.i] != '{') return std::string::npos;
      ++s.i;
      bool found = false;
      for (;;) {
        s.Ws();
        if (s.i >= text.size() || text[s.i] == '}') break;
        const std::string k = s.String();
        s.Ws();
        ++s.i;  // ':'
        s.Ws();
        // The keys compared are the decoded ones, so a key written with escapes still matches.
        if (k == *key) {
          found = true;
          break;
        }
        s.SkipValue();
        s.Ws();
        if (s.i < text.size() && text[s.i] == ',') ++s.i;
      }
      if (!found) return std::string::npos;
    } else {
      if (text[s.i] != '[') return std::string::npos;
      ++s.i;
      const size_t want = std::get<size_t>(step);
      for (size_t n = 0;; ++n) {
        s.Ws();
        if (s.i >= text.size() || text[s.i] == ']') return std::string::npos;
        if (n == want) break;
        s.SkipValue();
        s.Ws();
        if (s.i < text.size() && text[s.i] == ',') ++s.i;
      }
    }
  }
  s.Ws();
  return s.i;
}

void LineColumn(std::string_view text, size_t offset, size_t& line, size_t& column) {
  line = 1;
  column = 1;
  if (offset > text.size()) offset = text.size();
  for (size_t k = 0; k < offset; ++k) {
    if (text[k] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
      ++column;  // count characters, not UTF-8 continuation bytes
    }
  }
}

// Brackets inside texts are skipped, a backslash skips the byte after it, and a closer at depth 0
// is ignored. The walk stops as soon as the depth passes `limit`. For example, "[{\"a\":[1]}]"
// with limit 2 returns 3 at the third opener.
size_t NestingDepth(std::string_view text, size_t limit) {
  // Only quotes, backslashes and brackets count: every other byte of the design is passed over
  // with one look-up.
  static const auto kCounts = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'"', '\\', '{', '[', '}', ']'}) t[c] = true;
    return t;
  }();
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (!kCounts[static_cast<unsigned char>(c)]) continue;
    if (inString) {
      if (c == '\\')
        ++k;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > limit) return deepest;
      }
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace hsa::core
