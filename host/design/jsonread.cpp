#include "jsonread.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>
#include <string_view>
#include <unordered_set>

#include <hsa/port/text.h>

namespace hsa::core {

namespace {

// Where a value stands: the loader takes models[k].elements[n] one by one.
enum class At { Other, Root, Models, Model, Elements };

class Reader {
 public:
  Reader(const std::string& text, size_t maxDepth, ElementSink& sink)
      : m_p(text.data()), m_end(text.data() + text.size()), m_maxDepth(maxDepth), m_sink(sink) {}

  bool Document(ojson& doc) {
    if (m_end - m_p >= 3 && std::string_view(m_p, 3) == "\xEF\xBB\xBF") m_p += 3;
    bool ok = false;
    doc = Value(At::Root, ok);
    if (!ok) return false;
    Ws();
    return m_p == m_end;
  }

 private:
  void Ws() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
  }

  // The value at m_p; `ok` false (and the value null) when there is none.
  ojson Value(At at, bool& ok) {
    Ws();
    ok = m_p != m_end;
    if (!ok) return nullptr;
    switch (*m_p) {
      case '{':
        return Object(at, ok);
      case '[':
        return Array(at, ok);
      case '"': {
        ojson out(ojson::value_t::string);
        ok = String(*out.get_ptr<ojson::string_t*>());
        return out;
      }
      case 't':
        return Literal("true", ok, true);
      case 'f':
        return Literal("false", ok, false);
      case 'n':
        return Literal("null", ok, nullptr);
      default:
        return Number(ok);
    }
  }

  template <class T>
  ojson Literal(std::string_view word, bool& ok, T value) {
    ok = static_cast<size_t>(m_end - m_p) >= word.size() && std::string_view(m_p, word.size()) == word;
    if (!ok) return nullptr;
    m_p += word.size();
    return value;
  }

  // An object's members, and an array's items, gather on a stack that the open ones share; each is
  // made at its end in one allocation of its exact size, and keeps no room to grow.
  ojson Object(At at, bool& ok) {
    ok = false;
    if (++m_depth > m_maxDepth) return nullptr;
    ++m_p;
    ojson out(ojson::value_t::object);
    Ws();
    if (m_p != m_end && *m_p == '}') {
      ++m_p;
      --m_depth;
      ok = true;
      return out;
    }
    const size_t base = m_members.size();
    // Most objects hold a few keys: a new key is compared with those before it until they are many.
    // Names are shared, so that equal names are one text.
    constexpr size_t kListed = 16;
    std::unordered_set<const std::string*> many;
    for (;;) {
      Ws();
      if (m_p == m_end || *m_p != '"') return out;
      const std::string* key = Key();
      if (!key) return out;
      if (m_members.size() - base < kListed) {
        for (size_t k = base; k < m_members.size(); ++k)
          if (m_members[k].first == key) return out;
      } else {
        if (many.empty())
          for (size_t k = base; k < m_members.size(); ++k) many.insert(m_members[k].first);
        if (!many.insert(key).second) return out;
      }
      Ws();
      if (m_p == m_end || *m_p != ':') return out;
      ++m_p;
      const At inner = at == At::Root && *key == "models"      ? At::Models
                       : at == At::Model && *key == "elements" ? At::Elements
                                                               : At::Other;
      m_members.emplace_back(key, Value(inner, ok));
      bool more = false;
      if (!ok || !After('}', more)) return ok = false, out;
      if (!more) break;
    }
    auto& members = *out.get_ptr<ojson::object_t*>();
    members.reserve(m_members.size() - base);
    for (size_t k = base; k < m_members.size(); ++k)
      members.emplace_back(SharedName{*m_members[k].first}, std::move(m_members[k].second));
    m_members.erase(m_members.begin() + static_cast<std::ptrdiff_t>(base), m_members.end());
    ok = true;
    return out;
  }

  ojson Array(At at, bool& ok) {
    ok = false;
    if (++m_depth > m_maxDepth) return nullptr;
    ++m_p;
    ojson out(ojson::value_t::array);
    const size_t model = m_model;
    Ws();
    if (m_p != m_end && *m_p == ']') {
      ++m_p;
      --m_depth;
      ok = true;
      return out;
    }
    const size_t base = m_items.size();
    for (size_t n = 0;; ++n) {
      if (at == At::Elements) {
        ojson element = Value(At::Other, ok);
        if (!ok) return out;
        m_sink.TakeElement(model, n, element);
      } else {
        if (at == At::Models) m_model = n;
        m_items.push_back(Value(at == At::Models ? At::Model : At::Other, ok));
        if (!ok) return out;
      }
      bool more = false;
      if (!After(']', more)) return ok = false, out;
      if (!more) break;
    }
    const auto first = m_items.begin() + static_cast<std::ptrdiff_t>(base);
    auto& items = *out.get_ptr<ojson::array_t*>();
    items.reserve(m_items.size() - base);
    items.insert(items.end(), std::make_move_iterator(first), std::make_move_iterator(m_items.end()));
    m_items.erase(first, m_items.end());
    ok = true;
    return out;
  }

  // After an item of an object or array: true, with `more` at ',' and without it at `close`.
  bool After(char close, bool& more) {
    Ws();
    if (m_p == m_end || (*m_p != ',' && *m_p != close)) return false;
    more = *m_p++ == ',';
    if (!more) --m_depth;
    return true;
  }

  // Numbers as the library reads them: an integer that fits is kept as one (unsigned without a
  // sign), every other number is a double.
  ojson Number(bool& ok) {
    ok = false;
    const char* start = m_p;
    const bool negative = *m_p == '-';
    if (negative) ++m_p;
    if (m_p == m_end || !IsDigit(*m_p)) return nullptr;
    bool integral = true;
    if (*m_p == '0')
      ++m_p;
    else
      while (m_p != m_end && IsDigit(*m_p)) ++m_p;
    if (m_p != m_end && *m_p == '.') {
      integral = false;
      if (++m_p == m_end || !IsDigit(*m_p)) return nullptr;
      while (m_p != m_end && IsDigit(*m_p)) ++m_p;
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
      integral = false;
      ++m_p;
      if (m_p != m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
      if (m_p == m_end || !IsDigit(*m_p)) return nullptr;
      while (m_p != m_end && IsDigit(*m_p)) ++m_p;
    }
    if (integral) {
      uint64_t magnitude = 0;
      const char* digits = start + (negative ? 1 : 0);
      auto [end, ec] = std::from_chars(digits, m_p, magnitude);
      if (ec == std::errc() && end == m_p) {
        if (!negative) {
          ok = true;
          return magnitude;
        }
        constexpr uint64_t kMostNegative = uint64_t{1} << 63;
        if (magnitude <= kMostNegative) {
          ok = true;
          return static_cast<int64_t>(magnitude == kMostNegative ? INT64_MIN : -static_cast<int64_t>(magnitude));
        }
      }
    }
    // Correctly rounded, as the library's strtod; overflow and underflow go the library's way.
    double value = 0;
    auto [end, ec] = std::from_chars(start, m_p, value);
    if (ec != std::errc() || end != m_p || !std::isfinite(value)) return nullptr;
    ok = true;
    return value;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // At '"': the member name, shared. A plain name is looked up in the text itself.
  const std::string* Key() {
    const char* start = m_p + 1;
    const char* end = start;
    while (end != m_end && static_cast<unsigned char>(*end) >= 0x20 && *end != '"' && *end != '\\' &&
           static_cast<unsigned char>(*end) < 0x80)
      ++end;
    if (end != m_end && *end == '"') {
      m_p = end + 1;
      return &MemberName(std::string_view(start, static_cast<size_t>(end - start)));
    }
    m_key.clear();
    return String(m_key) ? &MemberName(m_key) : nullptr;
  }

  // At '"'; the text decoded into `out`, checked as UTF-8 as the library checks it.
  bool String(std::string& out) {
    ++m_p;
    for (;;) {
      const char* run = m_p;
      while (m_p != m_end && static_cast<unsigned char>(*m_p) >= 0x20 && *m_p != '"' && *m_p != '\\' &&
             static_cast<unsigned char>(*m_p) < 0x80)
        ++m_p;
      out.append(run, m_p);
      if (m_p == m_end) return false;
      const auto c = static_cast<unsigned char>(*m_p);
      if (c == '"') {
        ++m_p;
        return true;
      }
      if (c == '\\') {
        if (!Escape(out)) return false;
      } else if (c >= 0x80) {
        const size_t length = Utf8Length();
        if (length == 0) return false;
        out.append(m_p, length);
        m_p += length;
      } else {
        return false;  // a control character
      }
    }
  }

  // Length of the well-formed UTF-8 sequence at m_p (no overlong forms, surrogates or code points
  // past U+10FFFF); 0 when there is none.
  size_t Utf8Length() const {
    const auto* s = reinterpret_cast<const unsigned char*>(m_p);
    const size_t left = static_cast<size_t>(m_end - m_p);
    auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return k < left && s[k] >= lo && s[k] <= hi; };
    const unsigned c = s[0];
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
  }

  bool Escape(std::string& out) {
    if (++m_p == m_end) return false;
    const char e = *m_p++;
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    unsigned code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      unsigned low = 0;
      if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return false;
      m_p += 2;
      if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code == 0) return false;  // refused with its place by the caller's slower reading
    const auto wide = static_cast<wchar_t>(code);
    out += pw::ToUtf8(std::wstring_view(&wide, 1));
    return true;
  }

  bool Hex4(unsigned& code) {
    if (m_end - m_p < 4) return false;
    for (int k = 0; k < 4; ++k, ++m_p) {
      const char c = *m_p;
      unsigned digit = 0;
      if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
      code = code * 16 + digit;
    }
    return true;
  }

  const char* m_p;
  const char* m_end;
  size_t m_maxDepth;
  size_t m_depth = 0;
  size_t m_model = 0;
  ElementSink& m_sink;
  std::vector<std::pair<const std::string*, ojson>> m_members;
  std::string m_key;  // a name with escapes or beyond ASCII, decoded
  std::vector<ojson> m_items;
};

}  // namespace

bool ReadDesignJson(const std::string& text, size_t maxDepth, ojson& doc, ElementSink& sink) {
  return Reader(text, maxDepth, sink).Document(doc);
}

}  // namespace hsa::core
