#include "jsonread.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>
#include <string_view>
#include <unordered_set>

#include <hsa/port/text.h>

namespace hsa::core {

namespace {

// Where a value stands: the loader takes models[k].elements[n] one by one.
enum class At { Other, Root, Models, Model, Elements };

// Character classes, one lookup per character: the NUL that closes the text is
// in none of them, so that every scan stops at the end without comparing the place with it.
enum : uint8_t { kSpace = 1, kDigit = 2, kPlain = 4, kNotIntegral = 8 };
constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> c{};
  for (const char s : {' ', '\n', '\r', '\t'}) c[static_cast<unsigned char>(s)] = kSpace;
  for (int d = '0'; d <= '9'; ++d) c[d] = kDigit;
  for (int k = 0x20; k < 0x80; ++k)
    if (k != '"' && k != '\\') c[k] |= kPlain;  // a text's character that stands for itself
  for (const char s : {'.', 'e', 'E'}) c[static_cast<unsigned char>(s)] |= kNotIntegral;  // after a number's digits
  return c;
}();
bool Is(char c, uint8_t kind) { return (kClass[static_cast<unsigned char>(c)] & kind) != 0; }

class Reader {
 public:
  Reader(std::string_view text, size_t maxDepth, ElementSink& sink)
      : m_p(text.data()), m_end(text.data() + text.size()), m_maxDepth(maxDepth), m_sink(sink) {}

  bool Document(ojson& doc) {
    if (m_end - m_p >= 3 && std::string_view(m_p, 3) == "\xEF\xBB\xBF") m_p += 3;
    const size_t top = Push();
    if (!Value(At::Root, top)) return false;
    doc = std::move(Slot(top));
    Ws();
    return m_p == m_end;
  }

 private:
  // Scans run on a local copy of the place: a character read could otherwise be the place itself,
  // which would then be stored and loaded again at every character.
  void Ws() {
    const char* p = m_p;
    while (Is(*p, kSpace)) ++p;
    m_p = p;
  }

  // Values gather on a stack that the open objects and arrays share, each built in place in its
  // slot; an object or array is made at its end in one allocation of its exact size (it keeps no
  // room to grow), its members and items moved in from their slots. A slot above the top holds
  // null (what a value leaves when moved), so that a new value is made there without freeing.
  using Item = ElementMember;  // the name is a member's
  size_t Push() {
    if (m_top == m_room) {
      m_stack.emplace_back();
      m_room = m_stack.size();
    }
    return m_top++;
  }
  ojson& Slot(size_t k) { return m_stack[k].value; }
  template <class... A>
  ojson& Make(size_t k, A&&... a) {
    return *new (&Slot(k)) ojson(std::forward<A>(a)...);
  }

  // The value at m_p, made in slot `k`; false when there is none (the reading is then given up).
  bool Value(At at, size_t k) {
    Ws();
    switch (*m_p) {
      case '{':
        return Object(at, k);
      case '[':
        return Array(at, k);
      case '"':
        return String(*Make(k, ojson::value_t::string).get_ptr<ojson::string_t*>());
      case 't':
        return Literal("true", k, true);
      case 'f':
        return Literal("false", k, false);
      case 'n':
        return Literal("null", k, nullptr);
      default:
        return Number(k);
    }
  }

  // A value inside another: a number (the most common), a list or an object is read without the
  // call through Value and its second look for white space.
  bool Nested(size_t k) {
    Ws();
    if (Is(*m_p, kDigit) || *m_p == '-') return Number(k);
    if (*m_p == '[') return Array(At::Other, k);
    if (*m_p == '{') return Object(At::Other, k);
    return Value(At::Other, k);
  }

  template <class T>
  bool Literal(std::string_view word, size_t k, T value) {
    if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word) return false;
    m_p += word.size();
    Make(k, value);
    return true;
  }

  // Objects and arrays are read apart from Value, so that a number or a text is read without the
  // registers and stack the containers' reading needs.
  [[gnu::noinline]] bool Object(At at, size_t k) {
    const size_t base = m_top;
    if (!Members(at)) return false;
    auto& members = *Make(k, ojson::value_t::object).get_ptr<ojson::object_t*>();
    if (m_top == base) return true;
    members.reserve(m_top - base);
    for (size_t n = base; n < m_top; ++n) members.emplace_back(SharedName{*m_stack[n].name}, std::move(Slot(n)));
    m_top = base;
    return true;
  }

  // At '{': the object's members read into slots from m_top up.
  [[gnu::always_inline]] bool Members(At at) {
    if (++m_depth > m_maxDepth) return false;
    ++m_p;
    Ws();
    if (*m_p == '}') {
      ++m_p;
      --m_depth;
      return true;
    }
    const size_t base = m_top;
    // Most objects hold a few keys: a new key is compared with those before it until they are many.
    // Names are shared, so that equal names are one text.
    constexpr size_t kListed = 16;
    std::optional<std::unordered_set<const std::string*>> many;  // made only then (a set's end clears it)
    for (;;) {
      Ws();
      if (*m_p != '"') return false;
      const std::string* key = Key();
      if (!key) return false;
      if (m_top - base < kListed) {
        for (size_t n = base; n < m_top; ++n)
          if (m_stack[n].name == key) return false;
      } else {
        if (!many) {
          many.emplace();
          for (size_t n = base; n < m_top; ++n) many->insert(m_stack[n].name);
        }
        if (!many->insert(key).second) return false;
      }
      Ws();
      if (*m_p != ':') return false;
      ++m_p;
      const At inner = at == At::Root && *key == "models"      ? At::Models
                       : at == At::Model && *key == "elements" ? At::Elements
                                                               : At::Other;
      const size_t member = Push();
      m_stack[member].name = key;
      bool more = false;
      if (!(inner == At::Other ? Nested(member) : Value(inner, member)) || !After('}', more)) return false;
      if (!more) return true;
    }
  }

  [[gnu::noinline]] bool Array(At at, size_t k) {
    if (++m_depth > m_maxDepth) return false;
    ++m_p;
    const size_t model = m_model;
    Ws();
    if (*m_p == ']') {
      ++m_p;
      --m_depth;
      Make(k, ojson::value_t::array);
      return true;
    }
    const size_t base = m_top;
    if (at == At::Other) {
      // Nearly every array, most of them a few numbers (points, directions, matrices): those are
      // read into room on the stack and made the array at once, without slots. At the first item
      // that is no number, or past that room, they go to slots and the array is read as any other.
      constexpr size_t kHeld = 16;
      alignas(ojson) unsigned char room[kHeld * sizeof(ojson)];
      auto* held = reinterpret_cast<ojson*>(room);  // numbers: nothing to free when given up
      // An integer of up to 19 digits is read here, the place kept in a register; any other
      // number by Number.
      size_t n = 0;
      const auto put = [&](auto value) { new (held + n) ojson(value); };
      const char* p = m_p;
      for (;;) {
        if (n == kHeld) break;
        const char* start = p;
        const bool negative = *p == '-';
        p += negative;
        unsigned d = Digit(*p);
        if (d > 9) {
          p = start;
          break;
        }
        uint64_t magnitude = d;
        const char* digits = p++;
        if (d != 0)
          for (; (d = Digit(*p)) < 10; ++p) magnitude = magnitude * 10 + d;
        if (Is(*p, kNotIntegral) || p - digits > 19 || !Integral(negative, magnitude, put)) {
          m_p = start;
          if (!Number(put)) return false;
          p = m_p;
        }
        ++n;
        while (Is(*p, kSpace)) ++p;
        if (*p == ']') {
          m_p = p + 1;
          --m_depth;
          auto& items = *Make(k, ojson::value_t::array).get_ptr<ojson::array_t*>();
          items.reserve(n);
          for (size_t i = 0; i < n; ++i) items.emplace_back(std::move(held[i]));
          return true;
        }
        if (*p != ',') return false;
        ++p;
        while (Is(*p, kSpace)) ++p;
      }
      m_p = p;
      for (size_t i = 0; i < n; ++i) Make(Push(), std::move(held[i]));
      for (bool more = true; more;)
        if (!Nested(Push()) || !After(']', more)) return false;
      return Close(k, base);
    }
    for (size_t n = 0;; ++n) {
      if (at == At::Elements) {
        // Each element goes to the loader as its members, which moves its payload out of them; the
        // model keeps none. An element that is no object is refused the library's way.
        const size_t first = m_top;
        Ws();
        if (*m_p != '{' || !Members(At::Other)) return false;
        m_sink.TakeElement(model, n, std::span(m_stack.data() + first, m_top - first));
        Release(first);
      } else {
        const size_t item = Push();
        if (at == At::Models) m_model = n;
        if (!Value(at == At::Models ? At::Model : At::Other, item)) return false;
      }
      bool more = false;
      if (!After(']', more)) return false;
      if (!more) break;
    }
    return Close(k, base);
  }

  // The slots from `base` up made null again, what they hold freed (a number holds nothing).
  void Release(size_t base) {
    for (size_t n = base; n < m_top; ++n) {
      ojson& value = Slot(n);
      if (value.is_structured() || value.is_string())
        value = nullptr;
      else
        new (&value) ojson();
    }
    m_top = base;
  }

  // The array of the items from `base` up, made in slot `k`.
  bool Close(size_t k, size_t base) {
    auto& items = *Make(k, ojson::value_t::array).get_ptr<ojson::array_t*>();
    items.reserve(m_top - base);
    for (size_t n = base; n < m_top; ++n) items.emplace_back(std::move(Slot(n)));
    m_top = base;
    return true;
  }

  // After an item of an object or array: true, with `more` at ',' and without it at `close`.
  bool After(char close, bool& more) {
    Ws();
    if (*m_p != ',' && *m_p != close) return false;
    more = *m_p++ == ',';
    if (!more) --m_depth;
    return true;
  }

  // Numbers as the library reads them: an integer that fits is kept as one (unsigned without a
  // sign), every other number is a double.
  bool Number(size_t k) {
    return Number([&](auto value) { Make(k, value); });
  }
  // The number at m_p handed to `put` as the value it is (uint64_t, int64_t or double).
  template <class Put>
  bool Number(Put&& put) {
    const char* start = m_p;
    const bool negative = *m_p == '-';
    if (negative) ++m_p;
    if (!Is(*m_p, kDigit)) return false;
    const char* digits = m_p;
    uint64_t magnitude = 0;  // exact up to 19 digits
    if (*m_p == '0') {
      ++m_p;
    } else {
      const char* p = m_p;
      for (unsigned d; (d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0') < 10; ++p)
        magnitude = magnitude * 10 + d;
      m_p = p;
    }
    bool integral = true;
    if (*m_p == '.') {
      integral = false;
      if (!Is(*++m_p, kDigit)) return false;
      while (Is(*m_p, kDigit)) ++m_p;
    }
    if (*m_p == 'e' || *m_p == 'E') {
      integral = false;
      ++m_p;
      if (*m_p == '+' || *m_p == '-') ++m_p;
      if (!Is(*m_p, kDigit)) return false;
      while (Is(*m_p, kDigit)) ++m_p;
    }
    if (integral) {
      bool fits = m_p - digits <= 19;
      if (!fits) {
        auto [end, ec] = std::from_chars(digits, m_p, magnitude);
        fits = ec == std::errc() && end == m_p;
      }
      if (fits && Integral(negative, magnitude, put)) return true;
    }
    // Correctly rounded, as the library's strtod; overflow and underflow go the library's way.
    double value = 0;
    auto [end, ec] = std::from_chars(start, m_p, value);
    if (ec != std::errc() || end != m_p || !std::isfinite(value)) return false;
    put(value);
    return true;
  }

  // An integer's value handed to `put` as the library keeps it: unsigned without a sign, else signed;
  // false (nothing handed) for one below the least signed integer, which the library reads as a double.
  template <class Put>
  static bool Integral(bool negative, uint64_t magnitude, Put& put) {
    if (!negative) {
      put(magnitude);
      return true;
    }
    constexpr uint64_t kMostNegative = uint64_t{1} << 63;
    if (magnitude > kMostNegative) return false;
    put(static_cast<int64_t>(magnitude == kMostNegative ? INT64_MIN : -static_cast<int64_t>(magnitude)));
    return true;
  }
  static unsigned Digit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

  // At '"': the member name, shared. A plain name is looked up in the text itself.
  const std::string* Key() {
    const char* start = m_p + 1;
    Followers& followers = FollowersOf(m_last);
    if (followers.after == m_last && m_end - start > static_cast<std::ptrdiff_t>(Follower::kLongest))
      for (const Follower& f : followers.next) {
        if (!f.name) break;
        if (Follows(f, start)) {
          m_p = start + f.name->size() + 1;
          return m_last = f.name;
        }
      }
    const char* end = start;
    while (Is(*end, kPlain)) ++end;
    if (*end == '"') {
      m_p = end + 1;
      const std::string& name = Name(start, static_cast<size_t>(end - start));
      if (name.size() <= Follower::kLongest) followers.Add(m_last, name);
      return m_last = &name;
    }
    m_key.clear();
    return m_last = String(m_key) ? &MemberName(m_key) : nullptr;
  }

  // A design writes its keys in the same order again and again: the plain keys that followed a key
  // are compared with the text first, 16 bytes at once, before the text is scanned and looked up.
  struct Follower {
    static constexpr size_t kLongest = 16;
    Follower() = default;
    // Letter by letter: a library call for a copy of a few letters cost more than the copy.
    explicit Follower(const std::string& key) : name(&key) {
      std::array<char, kLongest> bytes{};
      std::array<unsigned char, kLongest> mask{};
      for (size_t i = 0; i < key.size(); ++i) {
        bytes[i] = key[i];
        mask[i] = 0xFF;
      }
      std::memcpy(word, bytes.data(), kLongest);
      std::memcpy(wordMask, mask.data(), kLongest);
    }
    const std::string* name = nullptr;  // the key
    uint64_t word[2] = {};              // its bytes, and which of the 16 are its
    uint64_t wordMask[2] = {};
  };
  // The last few keys that followed a key, the latest first. What follows a key may hang on the
  // element's type (an element's "level" is followed by "label", "form", "vertices" or "centre" as
  // the types take turns): one follower alone was missed on about a quarter of the keys.
  struct Followers {
    static constexpr size_t kWays = 4;
    const std::string* after = nullptr;  // the key read before
    std::array<Follower, kWays> next{};
    void Add(const std::string* before, const std::string& key) {
      if (after != before || !next[0].name) *this = Followers{before, {}};
      std::move_backward(next.begin(), next.end() - 1, next.end());
      next[0] = Follower(key);
    }
  };
  // The followers of a key: its own slot, found by probing from the slot of the key's address, or an
  // empty slot to take. Keys are known by address, and their slots would otherwise collide as the
  // addresses fall: the reading's cost would hang on where the names happen to lie. A design holds
  // a few dozen keys: the probing goes on to a free slot (a run of eight taken slots was met).
  Followers& FollowersOf(const std::string* last) {
    const size_t home = (reinterpret_cast<uintptr_t>(last) * 0x9E3779B97F4A7C15ull) >> 57;
    for (size_t k = 0, s = home; k < m_followers.size(); ++k, s = (s + 1) % m_followers.size())
      if (Followers& f = m_followers[s]; f.after == last || !f.next[0].name) return f;
    return m_followers[home];  // every slot taken: the home slot changes hands
  }
  // Whether the text at `start`, which has more than 16 bytes, is the follower's name and its
  // closing quote.
  static bool Follows(const Follower& f, const char* start) {
    uint64_t text[2];
    std::memcpy(text, start, sizeof text);
    return (((text[0] & f.wordMask[0]) ^ f.word[0]) | ((text[1] & f.wordMask[1]) ^ f.word[1])) == 0 &&
           start[f.name->size()] == '"';
  }

  // The shared name of a plain key. A design repeats a few dozen keys: the name last read with the
  // same length and first and last characters is compared in place before the shared table is asked.
  const std::string& Name(const char* start, size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(start);
    const size_t slot = size == 0 ? 0 : (size * 31 + s[0] * 7 + s[size - 1]) % m_names.size();
    if (const std::string* name = m_names[slot]; name && name->size() == size) {
      const char* n = name->data();
      size_t i = 0;
      while (i < size && n[i] == start[i]) ++i;
      if (i == size) return *name;
    }
    const std::string& name = MemberName(std::string_view(start, size));
    m_names[slot] = &name;
    return name;
  }

  // At '"'; the text decoded into `out`, checked as UTF-8 as the library checks it.
  bool String(std::string& out) {
    ++m_p;
    for (;;) {
      const char* run = m_p;
      const char* p = m_p;
      while (Is(*p, kPlain)) ++p;
      m_p = p;
      out.append(run, p);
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
  std::vector<Item> m_stack;
  size_t m_room = 0;  // m_stack's size
  size_t m_top = 0;
  std::string m_key;  // a name with escapes or beyond ASCII, decoded
  std::array<const std::string*, 256> m_names{};
  const std::string* m_last = nullptr;  // the key read last
  std::array<Followers, 128> m_followers{};
};

}  // namespace

bool ReadDesignJson(std::string_view text, size_t maxDepth, ojson& doc, ElementSink& sink) {
  return Reader(text, maxDepth, sink).Document(doc);
}

bool ReadJsonText(std::string_view text, ojson& doc) {
  struct Refuse final : ElementSink {
    bool met = false;
    void TakeElement(size_t, size_t, std::span<ElementMember>) override { met = true; }
  } refuse;
  constexpr size_t kMaxDepth = 256;  // the reader goes one call deeper per level: deeper texts go to the library
  return Reader(text, kMaxDepth, refuse).Document(doc) && !refuse.met;
}

}  // namespace hsa::core
