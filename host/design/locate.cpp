#include <hsa/design/locate.h>

namespace hsa::core {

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
  const std::string& t;
  size_t i = 0;
  void Ws() {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  }
  std::string String() {  // at '"'; answers the raw content (escapes of keys are rare: decoded simply)
    std::string s;
    ++i;
    while (i < t.size() && t[i] != '"') {
      if (t[i] == '\\' && i + 1 < t.size()) {
        s += t[i + 1];
        i += 2;
        continue;
      }
      s += t[i++];
    }
    ++i;
    return s;
  }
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
      while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' && t[i] != '\n' && t[i] != '\r' &&
             t[i] != '\t')
        ++i;
    }
  }
};

}  // namespace

size_t LocateJsonPath(const std::string& text, const JsonPath& path) {
  Scanner s{text};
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

void LineColumn(const std::string& text, size_t offset, size_t& line, size_t& column) {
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

size_t NestingDepth(const std::string& text, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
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
