// ISO 10303-21 reader: one pass over the bytes with a hand-written lexer;
// values go straight into attribute slots; forward references are fixed up
// at the end through the instance-number table.
#include <charconv>
#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "internal.h"

using namespace stepkit;

namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kMaxString = size_t(256) << 20;
constexpr uint64_t kMaxAggregate = uint64_t(1) << 31;
constexpr int kMaxDetailedErrors = 1000;
// '*' read as unset noted one by one with their places: a file that has them has them throughout.
constexpr uint64_t kListedStars = 20;
// What a text holds where the file's bytes or escapes give no character.
constexpr uint32_t kReplacement = 0xFFFD;

enum class R { Ok, Bad, Syntax };

// Byte classes for the string fast path: 1 = stop (quote, backslash, CR,
// LF, NUL, non-ASCII).
struct StringStops {
  bool stop[256];
  constexpr StringStops() : stop() {
    for (int c = 0; c < 256; ++c) stop[c] = c == '\'' || c == '\\' || c == '\n' || c == '\r' || c == 0 || c >= 0x80;
  }
};
constexpr StringStops kStops;

struct KeywordChars {
  bool in[256];
  constexpr KeywordChars() : in() {
    for (int c = 0; c < 256; ++c)
      in[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }
};
constexpr KeywordChars kKeyword;
inline bool IsKeywordChar(char c) { return kKeyword.in[static_cast<unsigned char>(c)]; }

#if defined(__SSE2__)
// Bytes of v in [lo, hi], as 0xFF (signed compares only: [lo, hi] is moved to the bottom of the range).
inline __m128i InRange(__m128i v, char lo, char hi) {
  const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - lo)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo) + 1)));
}
#endif

// End of the run of keyword characters at p (before e): sixteen bytes at a time where the machine can.
inline const char* KeywordEnd(const char* p, const char* e) {
#if defined(__SSE2__)
  while (e - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i in =
        _mm_or_si128(_mm_or_si128(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), InRange(v, '0', '9')),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
    const unsigned out = ~static_cast<unsigned>(_mm_movemask_epi8(in)) & 0xFFFFu;
    if (out) return p + std::countr_zero(out);
    p += 16;
  }
#endif
  while (p < e && IsKeywordChar(*p)) ++p;
  return p;
}

// End of the run of plain string bytes at p (before e): up to a byte of kStops.
inline const char* StringRunEnd(const char* p, const char* e) {
#if defined(__SSE2__)
  while (e - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                     _mm_cmpeq_epi8(v, _mm_setzero_si128())));
    // The sign bit of a byte is set from 0x80 on.
    const unsigned at = static_cast<unsigned>(_mm_movemask_epi8(stop) | _mm_movemask_epi8(v));
    if (at) return p + std::countr_zero(at);
    p += 16;
  }
#endif
  while (p < e && !kStops.stop[static_cast<unsigned char>(*p)]) ++p;
  return p;
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr uint64_t kPow10[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

// The run of decimal digits at p (before e) and its value (modulo 2^64 beyond 19 digits): eight bytes
// at a time where eight can be read, as numbers of a dozen digits or more are common.
inline const char* ScanDigits(const char* p, const char* e, uint64_t& value) {
  uint64_t v = 0;
  while (e - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    // A byte is a digit when its high nibble is 3 and adding 6 leaves it so (a carry out of a byte
    // only starts at a byte that is no digit, and bytes from there on are not looked at).
    const uint64_t other = ((w & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
                           (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull);
    const unsigned n = other ? static_cast<unsigned>(std::countr_zero(other)) >> 3 : 8;
    if (n == 0) break;
    // The n digits to the top bytes, zeros (leading zero digits) below, then two digits, four, eight.
    w = (w - 0x3030303030303030ull) << (8 * (8 - n));
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    v = v * kPow10[n] + w;
    p += n;
    if (n < 8) {
      value = v;
      return p;
    }
  }
  for (; p < e && *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
  value = v;
  return p;
}

// Equal texts of n bytes, compared eight bytes at a time (names of a few dozen bytes: no call).
inline bool SameBytes(const char* a, const char* b, size_t n) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  uint64_t x, y;
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, a + n - 8, 8);  // the last eight, overlapping
  std::memcpy(&y, b + n - 8, 8);
  return x == y;
}

inline int HexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80)
    s += static_cast<char>(cp);
  else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of a valid UTF-8 sequence at p (0 when invalid).
size_t Utf8Len(const unsigned char* p, const unsigned char* e) {
  unsigned c = p[0];
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || static_cast<size_t>(e - p) < n) return 0;
  uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

// Upper half of ISO 8859-<part> to Unicode, through iconv.
bool Latin(int part, unsigned char c, uint32_t& cp) {
  if (part == 1) {
    cp = c;
    return true;
  }
  std::string name = "ISO-8859-" + std::to_string(part);
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char in = static_cast<char>(c);
  char out[4];
  char* ip = &in;
  char* op = out;
  size_t il = 1, ol = 4;
  bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 0;
  iconv_close(cd);
  if (!ok) return false;
  cp = static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8) |
       (static_cast<unsigned char>(out[2]) << 16) | (static_cast<uint32_t>(static_cast<unsigned char>(out[3])) << 24);
  return true;
}

// A reference to an instance further on, resolved at the end (8 bytes: a big file has millions). It
// names where the reference goes, with the mode in the low bits: 0 entity slot, 1 a select's value (at
// the select's start), 3 aggregate element; 2 end of an aggregate's elements (the aggregate). Until
// then that place holds the number (kLongNumber and up: a position in the reader's list of long
// numbers), with the table position of the expected type in the top 16 bits (modes 0 and 3).
struct Fixup {
  uintptr_t where;
  static constexpr uint64_t kNumberBits = (uint64_t(1) << 48) - 1, kLongNumber = uint64_t(1) << 47;
};

// Append-only list in fixed chunks: growing never copies (a big file has
// millions of forward references).
template <class T>
class ChunkList {
 public:
  void push_back(const T& v) {
    if (size_ == chunks_.size() * kChunk) {
      const size_t bytes = kChunk * sizeof(T);
      chunks_.emplace_back(chunks_.empty() ? std::malloc(bytes) : BigAlloc(bytes));
      if (!chunks_.back()) throw std::bad_alloc();
    }
    T* chunk = static_cast<T*>(chunks_[size_ / kChunk].get());
    if (size_ == ready_) {  // the next pages of the chunk in one call
      ready_ = std::min(size_ + kWindow, (size_ / kChunk + 1) * kChunk);
      PrepareRange(chunk + size_ % kChunk, chunk + (ready_ - 1) % kChunk + 1);
    }
    chunk[size_ % kChunk] = v;
    ++size_;
  }
  size_t size() const { return size_; }
  void truncate(size_t n) { size_ = std::min(size_, n); }  // chunks stay for reuse (and stay mapped)
  const T& operator[](size_t i) const { return static_cast<const T*>(chunks_[i / kChunk].get())[i % kChunk]; }
  size_t Bytes() const { return chunks_.size() * kChunk * sizeof(T); }
  void clear() {
    chunks_.clear();
    size_ = ready_ = 0;
  }

 private:
  // 2 MiB a chunk, aligned as large blocks are; mapped 256 KiB at a time.
  static constexpr size_t kChunk = (size_t(2) << 20) / sizeof(T), kWindow = (size_t(256) << 10) / sizeof(T);
  size_t ready_ = 0;  // entries up to here are mapped
  std::vector<std::unique_ptr<void, BigDelete>> chunks_;
  size_t size_ = 0;
};

// Instance numbers to positions in the design's instance list. Files number their instances nearly in
// order, so the numbers of a group of 32 are read close together: a group holds the position of the
// first of its numbers read and a byte for each number (how many positions later it came, 0 none),
// 1.25 bytes a number where a plain table takes 4. A group where a number comes 255 positions or more
// after the first gets 16 bits a number; one past 65,534 positions, or a number beyond the groups'
// reach, goes to a side table.
class IdMap {
 public:
  // The list the positions are in, before the first Insert.
  void Bind(const std::vector<RoseObject*>* objects) { objects_ = objects; }
  // The entry of the instance list (as the reader keeps it while reading), 0 when none.
  uintptr_t Find(uint64_t id) const {
    if (id < limit_) {
      const Group& g = groups_[id / kGroup];
      const unsigned k = static_cast<unsigned>(id % kGroup);
      const uint32_t d = g.wide ? wide_[size_t(g.wide - 1) * kGroup + k] : g.delta[k];
      if (d) return Entry(g.first + d - 1);
    }
    if (sparse_.empty()) return 0;
    auto it = sparse_.find(id);
    return it == sparse_.end() ? 0 : Entry(it->second);
  }
  void Reserve(size_t n) { groups_.reserve(n * 2 / kGroup + 1); }
  // `seq` is below UINT32_MAX and above that of every earlier Insert.
  bool Insert(uint64_t id, uint32_t seq) {
    if (id < (count_ + 1024) * 4) {
      if (id >= farFrom_ && sparse_.count(id)) return false;  // met beyond the groups' reach before
      Grow(id);
      Group& g = groups_[id / kGroup];
      const unsigned k = static_cast<unsigned>(id % kGroup);
      if (!g.wide && !Empty(g)) {
        if (g.delta[k]) return false;
        if (seq - g.first < 254) {
          g.delta[k] = static_cast<uint8_t>(seq - g.first + 1);
          ++count_;
          return true;
        }
        Widen(g);
      }
      if (!g.wide && Empty(g)) {
        g.first = seq;
        g.delta[k] = 1;
        ++count_;
        return true;
      }
      uint16_t& d = wide_[size_t(g.wide - 1) * kGroup + k];
      if (d) return false;
      if (seq - g.first < 65534) {
        d = static_cast<uint16_t>(seq - g.first + 1);
        ++count_;
        return true;
      }
    } else {
      farFrom_ = std::min(farFrom_, id);
    }
    bool ok = sparse_.emplace(id, seq).second;
    if (ok) ++count_;
    return ok;
  }
  void Free() {
    ready_ = limit_ = count_ = 0;
    farFrom_ = UINT64_MAX;
    std::vector<Group>().swap(groups_);
    std::vector<uint16_t>().swap(wide_);
    std::unordered_map<uint64_t, uint32_t>().swap(sparse_);
  }

 private:
  static constexpr unsigned kGroup = 32;
  struct Group {
    uint32_t first;  // position of the first number of the group read
    uint32_t wide;   // 0, or 1 + the group's place in wide_
    uint8_t delta[kGroup];
  };
  static bool Empty(const Group& g) {
    uint64_t any = 0;
    for (unsigned i = 0; i < kGroup; i += 8) {
      uint64_t w;
      std::memcpy(&w, g.delta + i, 8);
      any |= w;
    }
    return !any;
  }
  uintptr_t Entry(uint32_t seq) const { return reinterpret_cast<uintptr_t>((*objects_)[seq]); }
  void Grow(uint64_t id) {
    const size_t at = static_cast<size_t>(id / kGroup);
    if (at < groups_.size()) return;
    // By small steps within the reserve: no page beyond the largest number is touched.
    size_t want = at + 1 + 32;
    if (want > groups_.capacity()) want = std::max<size_t>(want, groups_.size() * 3 / 2);
    if (want > ready_ && want <= groups_.capacity()) {  // pages of the reserve in windows
      ready_ = std::min(groups_.capacity(), want + (size_t(128) << 10) / sizeof(Group));
      PrepareRange(groups_.data() + groups_.size(), groups_.data() + ready_);
    }
    groups_.resize(want, Group{});
    limit_ = uint64_t(groups_.size()) * kGroup;
  }
  void Widen(Group& g) {
    wide_.resize(wide_.size() + kGroup, 0);
    uint16_t* w = wide_.data() + wide_.size() - kGroup;
    for (unsigned i = 0; i < kGroup; ++i) w[i] = g.delta[i];
    std::memset(g.delta, 0, sizeof g.delta);
    g.wide = static_cast<uint32_t>(wide_.size() / kGroup);
  }

  const std::vector<RoseObject*>* objects_ = nullptr;
  std::vector<Group> groups_;      // by number / kGroup
  std::vector<uint16_t> wide_;     // kGroup a widened group
  uint64_t limit_ = 0;             // numbers below it fall in a group
  uint64_t farFrom_ = UINT64_MAX;  // the smallest number that went to the side table beyond the groups' reach
  size_t ready_ = 0;               // groups of the reserve up to here are mapped
  std::unordered_map<uint64_t, uint32_t> sparse_;
  uint64_t count_ = 0;
};

}  // namespace

class RoseP21Reader {
 public:
  RoseP21Reader(const char* data, size_t size, std::string file, bool mapped = false)
      : b_(data), p_(data), e_(data + size), file_(std::move(file)), mapped_(mapped) {}

  RoseDesign* Run(const std::string& designName) {
    try {
      design_ = RoseStore::NewDesign(designName, nullptr);
    } catch (const std::exception& ex) {
      RoseErrorReporter::Report(1, file_ + ": " + ex.what());
      return nullptr;
    }
    bool ok = false;
    try {
      ok = Parse();
    } catch (const std::bad_alloc&) {
      Error(p_, "out of memory");
    } catch (const std::exception& ex) {
      Error(p_, std::string("internal error: ") + ex.what());
    }
    if (errors_ > kMaxDetailedErrors || (errors_ && RoseErrorReporter::DetailLevel() < 3))
      RoseErrorReporter::Report(1, file_ + ": " + std::to_string(errors_) + " error(s) in all");
    if (stars_) ReportStars();
    if (!ok) {
      Untag();
      delete design_;
      return nullptr;
    }
    design_->errors_ = errors_;
    design_->problems_ = std::move(problems_);
    design_->modified_ = false;  // its instances are not marked (Construct leaves them unmarked)
    return design_;
  }

 private:
  // ---- the instance list while reading
  // Each entry carries its instance's type (its position in RoseTables::domains) in the top 16 bits,
  // which addresses of user memory leave clear: a reference's type is checked, and instances are
  // listed by type, without a look at the instance itself (a cache miss, most often). ListByType
  // clears the tags, Untag on failure; none are left when anyone else sees the list. An address
  // with those bits set (none on the systems this runs on) ends the tagging for the rest of the read.
  static constexpr unsigned kTypeShift = 48;
  static constexpr uintptr_t kAddressBits = (uintptr_t(1) << kTypeShift) - 1;
  bool tagged_ = true;
  RoseObject* Tagged(RoseObject* o, const RoseDomain* d) {
    const auto a = reinterpret_cast<uintptr_t>(o);
    if (a >> kTypeShift) [[unlikely]]
      Untag();
    if (!tagged_) return o;
    return reinterpret_cast<RoseObject*>(a | (uintptr_t(d->TableIndex()) << kTypeShift));
  }
  RoseObject* ObjectOf(uintptr_t e) const { return reinterpret_cast<RoseObject*>(tagged_ ? e & kAddressBits : e); }
  const RoseDomain* TypeOf(uintptr_t e) const {
    return tagged_ ? RoseTables::domains[e >> kTypeShift] : ObjectOf(e)->Domain();
  }
  void Untag() {
    if (!tagged_ || !design_) return;
    for (RoseObject*& o : design_->impl()->objects) o = ObjectOf(reinterpret_cast<uintptr_t>(o));
    tagged_ = false;
  }

  // ---- reporting
  void Position(const char* at, uint64_t& line, uint64_t& col) {
    size_t off = static_cast<size_t>(std::min(at, e_) - b_);
    if (off < lineOff_) {
      lineOff_ = 0;
      line_ = 1;
      lineStart_ = 0;
    }
    for (const char* q = b_ + lineOff_; q < b_ + off;) {
      const void* nl = std::memchr(q, '\n', static_cast<size_t>(b_ + off - q));
      if (!nl) break;
      q = static_cast<const char*>(nl) + 1;
      ++line_;
      lineStart_ = static_cast<size_t>(q - b_);
    }
    lineOff_ = off;
    line = line_;
    col = off - lineStart_ + 1;
  }
  [[gnu::noinline, gnu::cold]] void Report(int level, const char* at, const std::string& what) {
    // Kept for the caller whatever the detail level (details only where it asks for them).
    if (problems_.size() < kMaxDetailedErrors)
      problems_.push_back({instId_, attr_ ? attr_->Name() : std::string(), level, what});
    // counted, summarised at the end; detail levels below 3 get the summary only
    if (level == 1 && (++errors_ > kMaxDetailedErrors || RoseErrorReporter::DetailLevel() < 3)) return;
    if (level > RoseErrorReporter::DetailLevel() && level != 1) return;
    uint64_t line, col;
    Position(at, line, col);
    std::string msg = file_ + ":" + std::to_string(line) + ":" + std::to_string(col) + ": ";
    if (instId_) msg += "#" + std::to_string(instId_) + ": ";
    RoseErrorReporter::Report(level, msg + what);
  }
  void Error(const char* at, const std::string& what) { Report(1, at, what); }
  void ReportStars() {
    const std::string what = "'*' in " + std::to_string(stars_) +
                             (stars_ == 1 ? " optional attribute that is" : " optional attributes that are") +
                             " not derived: read as unset";
    problems_.push_back({firstStarInstance_, firstStarAttribute_, 2, what, true});
    RoseErrorReporter::Report(2, file_ + ": " + what + " (the first: #" + std::to_string(firstStarInstance_) + " " +
                                     firstStarAttribute_ + ")");
  }
  void Warn(const char* at, const std::string& what) { Report(2, at, what); }

  // ---- lexing
  // Skips blanks and comments; false on an unterminated comment (p_ = end).
  bool Blank() {
    if (p_<e_&& static_cast<unsigned char>(*p_)> ' ' && *p_ != '/') [[likely]]
      return true;
    return BlankRun();
  }
  [[gnu::noinline]] bool BlankRun() {
    for (;;) {
      while (p_ < e_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
      if (p_ + 1 < e_ && p_[0] == '/' && p_[1] == '*') {
        const char* start = p_;
        const char* q = p_ + 2;
        for (;;) {
          q = static_cast<const char*>(std::memchr(q, '*', static_cast<size_t>(e_ - q)));
          if (!q || q + 1 >= e_) {
            Error(start, "unterminated comment");
            p_ = e_;
            return false;
          }
          if (q[1] == '/') break;
          ++q;
        }
        p_ = q + 2;
        continue;
      }
      return true;
    }
  }
  bool Keyword(std::string_view& kw) {
    const char* s = p_;
    if (p_ < e_ && *p_ == '!') ++p_;
    if (p_ >= e_ || !((*p_ >= 'A' && *p_ <= 'Z') || (*p_ >= 'a' && *p_ <= 'z') || *p_ == '_')) {
      p_ = s;
      return false;
    }
    p_ = KeywordEnd(p_, e_);
    kw = std::string_view(s, static_cast<size_t>(p_ - s));
    return true;
  }
  bool Expect(char c) {
    if (!Blank()) return false;
    if (p_ < e_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // Digits [s, e) as a number up to 2^63-1; false beyond.
  static bool Decimal(const char* s, const char* e, uint64_t& v) {
    while (e - s > 1 && *s == '0') ++s;
    v = 0;
    if (e - s <= 18) {  // cannot overflow
      for (; s < e; ++s) v = v * 10 + static_cast<uint64_t>(*s - '0');
      return true;
    }
    if (e - s > 19) return false;
    for (; s < e; ++s) v = v * 10 + static_cast<uint64_t>(*s - '0');  // 19 digits fit in 64 bits unsigned
    return v <= uint64_t(INT64_MAX);
  }

  // "#digits" at p_ (the '#' included). 0 on error (reported).
  uint64_t InstanceName() {
    const char* d = p_ + 1;
    uint64_t v;
    const char* q = ScanDigits(d, e_, v);
    if (q - d > 0 && q - d <= 18 && *d != '0' && (q >= e_ || !(IsKeywordChar(*q) || *q == '.' || *q == '#')))
        [[likely]] {
      p_ = q;
      return v;
    }
    return InstanceNameChecked();
  }
  [[gnu::noinline]] uint64_t InstanceNameChecked() {
    const char* s = p_;
    ++p_;  // '#'
    if (p_ >= e_ || !IsDigit(*p_)) {
      Error(s, "'#' not followed by a digit");
      return 0;
    }
    const char* digits = p_;
    while (p_ < e_ && IsDigit(*p_)) ++p_;
    uint64_t v;
    bool over = !Decimal(digits, p_, v);
    if (over) {
      Error(s, "instance number beyond 2^63-1");
      return 0;
    }
    if (v == 0) {
      Error(s, "instance number 0");
      return 0;
    }
    if (p_ < e_ && (IsKeywordChar(*p_) || *p_ == '.' || *p_ == '#')) {
      Error(s, "malformed instance name");
      return 0;
    }
    return v;
  }

  // Skips one parameter (any shape); false on a syntax fault.
  bool SkipValue(int depth) {
    if (!Blank() || p_ >= e_) return false;
    if (depth > kMaxDepth) {
      Error(p_, "nesting deeper than " + std::to_string(kMaxDepth));
      return false;
    }
    char c = *p_;
    if (c == '\'') {
      std::string tmp;
      return ScanString(tmp);
    }
    if (c == '"') {
      const char* q = static_cast<const char*>(std::memchr(p_ + 1, '"', static_cast<size_t>(e_ - p_ - 1)));
      if (!q) return false;
      p_ = q + 1;
      return true;
    }
    if (c == '(') {
      ++p_;
      if (!Blank()) return false;
      if (p_ < e_ && *p_ == ')') {
        ++p_;
        return true;
      }
      for (;;) {
        if (!SkipValue(depth + 1) || !Blank() || p_ >= e_) return false;
        if (*p_ == ',') {
          ++p_;
          continue;
        }
        if (*p_ == ')') {
          ++p_;
          return true;
        }
        return false;
      }
    }
    if (c == '$' || c == '*') {
      ++p_;
      return true;
    }
    if (c == '#') {
      ++p_;
      while (p_ < e_ && IsDigit(*p_)) ++p_;
      return true;
    }
    if (c == '.') {
      const char* q = p_ + 1;
      while (q < e_ && IsKeywordChar(*q)) ++q;
      if (q >= e_ || *q != '.') return false;
      p_ = q + 1;
      return true;
    }
    if (IsDigit(c) || c == '+' || c == '-') {
      ++p_;
      while (p_ < e_ && (IsDigit(*p_) || *p_ == '.' || *p_ == 'E' || *p_ == 'e' || *p_ == '+' || *p_ == '-')) ++p_;
      return true;
    }
    std::string_view kw;
    if (Keyword(kw)) return Expect('(') && (--p_, SkipValue(depth + 1));
    return false;
  }

  // Reads a quoted string at p_ into `out` as UTF-8. Returns false when it
  // does not end (p_ = end) or is too long. What does not decode (a bad
  // escape, a NUL byte) becomes U+FFFD with a warning.
  bool ScanString(std::string& out) {
    const char* start = p_;
    out.clear();
    ++p_;
    int page = 1;
    for (;;) {
      const char* q = StringRunEnd(p_, e_);
      out.append(p_, static_cast<size_t>(q - p_));
      p_ = q;
      if (p_ >= e_) {
        Error(start, "unterminated string");
        return false;
      }
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '\'') {
        if (p_ + 1 < e_ && p_[1] == '\'') {
          out += '\'';
          p_ += 2;
          continue;
        }
        ++p_;
        break;
      }
      if (c == '\n' || c == '\r') {
        ++p_;
        if (!lineBreakNoted_) {
          Report(3, p_ - 1, "line break inside a string dropped");
          lineBreakNoted_ = true;
        }
        continue;
      }
      if (c == 0) {
        Warn(p_, "NUL byte in a string; replaced by U+FFFD");
        AppendUtf8(out, kReplacement);
        ++p_;
        continue;
      }
      if (c >= 0x80) {
        size_t n = Utf8Len(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(e_));
        if (n) {
          out.append(p_, n);
          p_ += n;
        } else {
          if (!latinNoted_) {
            Warn(p_, "byte not valid UTF-8 in a string, taken as ISO 8859-1");
            latinNoted_ = true;
          }
          AppendUtf8(out, c);
          ++p_;
        }
        continue;
      }
      // backslash
      if (!Escape(out, page)) {
        Error(start, "unterminated string");
        return false;
      }
      if (out.size() > kMaxString) {
        Error(start, "string longer than 256 MiB");
        fatal_ = true;
        return false;
      }
    }
    return true;
  }

  // At a backslash inside a string. A bad escape keeps what decodes: the faulty sequence becomes
  // U+FFFD (the replacement character) with a warning naming it, and the string goes on. False
  // only when the string ends inside the escape (p_ = end).
  bool Escape(std::string& out, int& page) {
    const char* s = p_;
    auto replaced = [&](const char* what) {
      AppendUtf8(out, kReplacement);
      Warn(s, std::string(what) + "; replaced by U+FFFD");
      return p_ < e_;
    };
    auto at = [&](size_t i) -> char { return p_ + i < e_ ? p_[i] : '\0'; };
    if (at(1) == '\\') {
      out += '\\';
      p_ += 2;
      return true;
    }
    if (at(1) == 'S' && at(2) == '\\') {
      char c = at(3);
      if (p_ + 3 >= e_ || c == 0) {
        p_ += 3;
        return replaced("\\S\\ at the end of a string");
      }
      if (c == '\'') {
        if (at(4) != '\'') {
          p_ += 3;
          return replaced("\\S\\ followed by the closing apostrophe");
        }
        p_ += 5;
      } else {
        p_ += 4;
      }
      uint32_t cp;
      if (!Latin(page, static_cast<unsigned char>(static_cast<unsigned char>(c) | 0x80), cp))
        return replaced("\\S\\ character undefined in the code page");
      AppendUtf8(out, cp);
      return true;
    }
    if (at(1) == 'P' && at(3) == '\\') {
      char c = at(2);
      p_ += 4;
      if (c < 'A' || c > 'I') {
        Warn(s, "unknown code page in \\P?\\; the page is kept");
        return true;
      }
      page = c - 'A' + 1;
      return true;
    }
    if (at(1) == 'X' && at(2) == '\\') {
      int h = HexVal(at(3)), l = HexVal(at(4));
      if (h < 0 || l < 0) {
        p_ += 3;
        return replaced("\\X\\ not followed by two hex digits");
      }
      p_ += 5;
      if (h == 0 && l == 0) return replaced("\\X\\00, a NUL character");
      AppendUtf8(out, static_cast<uint32_t>(h * 16 + l));
      return true;
    }
    if (at(1) == 'X' && (at(2) == '2' || at(2) == '4') && at(3) == '\\') return Run(out, at(2) == '2' ? 4 : 8);
    if (at(1) == 'N' && at(2) == '\\') {  // end of a \X2\ run written twice: nothing to keep
      p_ += 3;
      Warn(s, "unknown escape \\N\\; dropped");
      return true;
    }
    ++p_;
    return replaced(p_ >= e_ || *p_ == '\'' ? "lone backslash at the end of a string"
                                            : "unknown escape after a backslash");
  }

  // A \X2\ (digits 4) or \X4\ (digits 8) run at p_, up to its \X0\. Every group that is no
  // character (a group cut short, a surrogate without its pair, a code point beyond U+10FFFF, an
  // encoded NUL) becomes U+FFFD with a warning; a run that stops without \X0\ ends where it stops.
  bool Run(std::string& out, int digits) {
    const char* s = p_;
    const char* kind = digits == 4 ? "\\X2\\" : "\\X4\\";
    auto warn = [&](const std::string& what) {
      AppendUtf8(out, kReplacement);
      Warn(s, std::string(kind) + " " + what + "; replaced by U+FFFD");
    };
    auto at = [&](size_t i) -> char { return p_ + i < e_ ? p_[i] : '\0'; };
    p_ += 4;
    uint32_t high = 0;
    for (;;) {
      if (at(0) == '\\' && at(1) == 'X' && at(2) == '0' && at(3) == '\\') {
        p_ += 4;
        if (high) warn("surrogate without its pair");
        return true;
      }
      if (HexVal(at(0)) < 0) {
        if (high) warn("surrogate without its pair");
        Warn(s, std::string(kind) + " without \\X0\\; the run ends here");
        return p_ < e_;
      }
      uint32_t v = 0;
      int n = 0;
      for (; n < digits && HexVal(at(static_cast<size_t>(n))) >= 0; ++n)
        v = v * 16 + static_cast<uint32_t>(HexVal(at(static_cast<size_t>(n))));
      p_ += n;
      if (n < digits) {
        if (high) warn("surrogate without its pair");
        high = 0;
        warn(std::string("group not of ") + (digits == 4 ? "four" : "eight") + " hex digits");
        continue;
      }
      if (digits == 4 && v >= 0xD800 && v <= 0xDBFF) {
        if (high) warn("surrogate without its pair");
        high = v;
        continue;
      }
      if (digits == 4 && v >= 0xDC00 && v <= 0xDFFF) {
        if (!high) {
          warn("surrogate without its pair");
          continue;
        }
        v = 0x10000 + ((high - 0xD800) << 10) + (v - 0xDC00);
        high = 0;
      } else if (high) {
        warn("surrogate without its pair");
        high = 0;
      }
      if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
        warn("code point out of range");
        continue;
      }
      if (v == 0) {
        warn("NUL character");
        continue;
      }
      AppendUtf8(out, v);
    }
  }

  // Names as written (entities; select members under `scope`) to what they
  // denote: a direct-mapped cache in front of the schema's lookups, since a
  // file repeats a few hundred names millions of times.
  template <class F>
  RoseDomain* Lookup(std::string_view name, const RoseDomain* scope, F&& find) {
    uint64_t h = name.size() * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(scope);
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, name.data() + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    }
    uint64_t w = 0;
    if (name.size() >= 8)  // the last eight bytes, overlapping: a fixed-size load
      std::memcpy(&w, name.data() + name.size() - 8, 8);
    else
      for (; i < name.size(); ++i) w = (w << 8) | static_cast<unsigned char>(name[i]);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    NameEntry& e = names_[(h ^ (h >> 32)) & (kNames - 1)];
    if (e.used && e.scope == scope && e.name.size() == name.size() &&
        SameBytes(e.name.data(), name.data(), name.size()))
      return e.value;
    RoseDomain* v = find();
    e.used = true;
    e.scope = scope;
    e.name.assign(name);
    e.value = v;
    return v;
  }

  // ---- values
  R Number(RoseKind k, uint64_t& out) {
    const char* s = p_;
    const char* q = p_;
    bool neg = false;
    if (*q == '+' || *q == '-') neg = *q++ == '-';
    if (q >= e_ || !IsDigit(*q)) {
      Error(s, "malformed number");
      return SkipValue(0) ? R::Bad : R::Syntax;
    }
    const char* digits = q;
    uint64_t whole;
    q = ScanDigits(q, e_, whole);
    bool real = q < e_ && *q == '.';
    if (real || k == RoseKind::Real) {
      bool exponent = false;
      const char* fraction = q + 1;
      const char* fractionEnd = fraction;
      uint64_t part = 0;
      if (real) {
        q = fractionEnd = ScanDigits(fraction, e_, part);
        if (q < e_ && (*q == 'E' || *q == 'e')) {
          exponent = true;
          ++q;
          if (q < e_ && (*q == '+' || *q == '-')) ++q;
          if (q >= e_ || !IsDigit(*q)) {
            p_ = q;
            Error(s, "malformed exponent");
            return R::Syntax;
          }
          while (q < e_ && IsDigit(*q)) ++q;
        }
      }
      if (k != RoseKind::Real) {
        p_ = q;
        Error(s, "real where an integer is declared");
        return R::Bad;
      }
      // Without exponent, digits worth at most 2^53 as an integer divided by
      // a power of ten up to 10^22 are exact operands of one correctly
      // rounded division: the same double as from_chars gives, sooner.
      const size_t intDigits = static_cast<size_t>((real ? fraction - 1 : q) - digits);
      const size_t fracDigits = real ? static_cast<size_t>(fractionEnd - fraction) : 0;
      if (!exponent && intDigits + fracDigits <= 19) {
        static constexpr double kTens[20] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
        // At most 19 digits in all: no wrap.
        const uint64_t m = whole * kPow10[fracDigits] + part;
        if (m <= (uint64_t(1) << 53)) {
          double d = static_cast<double>(m) / kTens[fracDigits];
          p_ = q;
          out = RealBits(neg ? -d : d);
          return R::Ok;
        }
      }
      double d;
      auto res = std::from_chars(digits, q, d);
      p_ = q;
      if (res.ec != std::errc() || res.ptr != q || !std::isfinite(d)) {
        Error(s, "real out of range");
        return R::Bad;
      }
      out = RealBits(neg ? -d : d);
      return R::Ok;
    }
    uint64_t v;
    bool over = !Decimal(digits, q, v);
    p_ = q;
    if (over) {
      Error(s, "integer out of range");
      return R::Bad;
    }
    if (k != RoseKind::Integer) {
      Error(s, "integer where another type is declared");
      return R::Bad;
    }
    out = static_cast<uint64_t>(neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    return R::Ok;
  }

  // Parses a value of declared type `type` into `out`. `slotMode`: the
  // fixup for an entity reference is recorded at `out` (false inside
  // aggregates, whose caller records it after placing the element).
  R Value(const RoseDomain* type, uint64_t& out, int depth, uint64_t* pendingRef) {
    const RoseDomain* r = type->Resolved();
    return ValueAs(type, r, r->Kind(), out, depth, pendingRef);
  }
  // The same with the resolved type and its kind known. The forms most met (references, numbers, unset
  // values) go here without the call.
  [[gnu::always_inline]] R QuickValue(const RoseDomain* type, const RoseDomain* r, RoseKind k, uint64_t& out, int depth,
                                      uint64_t* pendingRef) {
    if (!Blank() || p_ >= e_) return R::Syntax;
    const char c = *p_;
    if (k == RoseKind::Entity && c == '#') return Reference(r, out, pendingRef);
    if (k == RoseKind::Real && (IsDigit(c) || c == '-')) return Number(k, out);
    if (c == '$') {
      ++p_;
      out = UnsetRaw(k);
      return R::Ok;
    }
    return ValueAs(type, r, k, out, depth, pendingRef);
  }
  // "#n" where an entity of type `r` is expected.
  R Reference(const RoseDomain* r, uint64_t& out, uint64_t* pendingRef) {
    const char* s = p_;
    uint64_t id = InstanceName();
    if (!id) return R::Syntax;
    out = 0;
    if (const uintptr_t e = ids_.Find(id)) {
      const RoseDomain* type = TypeOf(e);
      if (!type->IsSubtypeOf(r)) [[unlikely]] {
        Error(s, "#" + std::to_string(id) + " is a " + type->Name() + ", not a " + r->Name());
        return R::Bad;
      }
      out = reinterpret_cast<uint64_t>(ObjectOf(e));
      return R::Ok;
    }
    if (pendingRef)
      *pendingRef = id;
    else
      AddFixup(reinterpret_cast<uintptr_t>(&out), id, r);
    return R::Ok;
  }
  [[gnu::noinline]] R ValueAs(const RoseDomain* type, const RoseDomain* r, RoseKind k, uint64_t& out, int depth,
                              uint64_t* pendingRef) {
    if (!Blank() || p_ >= e_) return R::Syntax;
    char c = *p_;
    if (c == '$') {
      ++p_;
      out = UnsetRaw(k);
      return R::Ok;
    }
    switch (k) {
      case RoseKind::Integer:
      case RoseKind::Real:
        if (IsDigit(c) || c == '+' || c == '-') return Number(k, out);
        break;
      case RoseKind::String:
        if (c == '\'') {
          const char* s = p_;
          // fast path: no escapes, no special bytes
          const char* q = StringRunEnd(p_ + 1, e_);
          if (q < e_ && *q == '\'' && (q + 1 >= e_ || q[1] != '\'')) {
            out = reinterpret_cast<uint64_t>(
                arena_->CopyString(std::string_view(p_ + 1, static_cast<size_t>(q - p_ - 1))));
            p_ = q + 1;
            return R::Ok;
          }
          if (!ScanString(scratch_)) return R::Syntax;
          (void)s;
          out = reinterpret_cast<uint64_t>(arena_->CopyString(scratch_));
          return R::Ok;
        }
        break;
      case RoseKind::Binary:
        if (c == '"') {
          const char* s = p_;
          const char* q = p_ + 1;
          while (q < e_ && HexVal(*q) >= 0) ++q;
          if (q >= e_ || *q != '"') {
            Error(s, "malformed binary");
            return SkipValue(depth) ? R::Bad : R::Syntax;
          }
          std::string_view hex(p_ + 1, static_cast<size_t>(q - p_ - 1));
          p_ = q + 1;
          if (hex.empty() || hex[0] > '3') {
            Error(s, "binary whose first digit is not 0 to 3");
            return R::Bad;
          }
          out = reinterpret_cast<uint64_t>(arena_->CopyString(hex));
          return R::Ok;
        }
        break;
      case RoseKind::Enum:
      case RoseKind::Boolean:
      case RoseKind::Logical:
        if (c == '.') {
          const char* s = p_;
          const char* q = p_ + 1;
          while (q < e_ && IsKeywordChar(*q)) ++q;
          if (q >= e_ || *q != '.' || q == p_ + 1) {
            Error(s, "malformed enumeration");
            return R::Syntax;
          }
          std::string_view name(p_ + 1, static_cast<size_t>(q - p_ - 1));
          p_ = q + 1;
          if (k == RoseKind::Enum) {
            int i = r->EnumeratorIndex(name);
            if (i < 0) {
              Error(s, "." + std::string(name) + ". is no literal of " + type->Name());
              return R::Bad;
            }
            out = static_cast<uint64_t>(i);
            return R::Ok;
          }
          if (name.size() == 1) {
            char t = UpperChar(name[0]);
            if (t == 'T') {
              out = ROSE_TRUE;
              return R::Ok;
            }
            if (t == 'F') {
              out = ROSE_FALSE;
              return R::Ok;
            }
            if (t == 'U' && k == RoseKind::Logical) {
              out = ROSE_UNKNOWN;
              return R::Ok;
            }
          }
          Error(s, "." + std::string(name) + ". is no " + (k == RoseKind::Logical ? "logical" : "boolean") + " value");
          return R::Bad;
        }
        break;
      case RoseKind::Entity:
        if (c == '#') return Reference(r, out, pendingRef);
        break;
      case RoseKind::Select:
        return SelectValue(type, r, out, depth);
      case RoseKind::Aggregate:
        if (c == '(') return AggregateValue(r, out, depth);
        break;
      default:
        break;
    }
    if (c == '*') {
      Error(p_, "'*' where no derived attribute is");
      ++p_;
      return R::Bad;
    }
    const char* s = p_;
    if (!SkipValue(depth)) {
      if (p_ < e_ && *p_ == ';')
        Error(p_, "';' inside a parameter list");
      else
        Error(s, "unexpected text where a value of " + std::string(type->Name()) + " is expected");
      return R::Syntax;
    }
    Error(s, "value does not fit " + std::string(type->Name()));
    return R::Bad;
  }

  R SelectValue(const RoseDomain* type, const RoseDomain* sel, uint64_t& out, int depth) {
    const char* s = p_;
    char c = *p_;
    if (c == '#') {
      uint64_t id = InstanceName();
      if (!id) return R::Syntax;
      RoseSelect* v = RoseStore::NewSelect(design_, const_cast<RoseDomain*>(type));
      out = reinterpret_cast<uint64_t>(v);
      if (const uintptr_t e = ids_.Find(id)) {
        if (!SetEntityMember(v, ObjectOf(e), TypeOf(e))) {
          Error(s, "#" + std::to_string(id) + " (" + TypeOf(e)->Name() + ") is no member of " + type->Name());
          out = 0;
          return R::Bad;
        }
        return R::Ok;
      }
      static_assert(offsetof(RoseSelect, value_) == 0);
      AddFixup(reinterpret_cast<uintptr_t>(&v->value_) | 1, id, nullptr);
      return R::Ok;
    }
    std::string_view kw;
    if (Keyword(kw)) {
      if (depth > kMaxDepth) {
        Error(s, "nesting deeper than " + std::to_string(kMaxDepth));
        return R::Syntax;
      }
      RoseDomain* member = Lookup(kw, sel, [&] {
        std::vector<RoseDomain*> path = sel->FindSelectPath(kw);
        return path.empty() ? nullptr : path.back();
      });
      if (!member) {
        p_ = s;
        if (!SkipValue(depth)) return R::Syntax;
        Error(s, std::string(kw) + " is no member of " + type->Name());
        return R::Bad;
      }
      if (!Expect('(')) {
        Error(s, "'(' expected after a typed parameter");
        return R::Syntax;
      }
      uint64_t v = 0;
      R res = Value(member, v, depth + 1, nullptr);
      if (res == R::Syntax) return res;
      if (!Expect(')')) {
        Error(s, "')' expected after a typed parameter");
        return R::Syntax;
      }
      if (res != R::Ok) return res;
      RoseSelect* sv = RoseStore::NewSelect(design_, const_cast<RoseDomain*>(type));
      sv->SetMemberType(member);
      sv->value_ = v;
      out = reinterpret_cast<uint64_t>(sv);
      // a forward reference recorded inside the member value points at v:
      // only entity members record one, and typed entity members are invalid
      return R::Ok;
    }
    if (c == '*') {
      Error(p_, "'*' where no derived attribute is");
      ++p_;
      return R::Bad;
    }
    if (!SkipValue(depth)) {
      Error(s, "unexpected text where a value of " + std::string(type->Name()) + " is expected");
      return R::Syntax;
    }
    Error(s, "untyped value in a select position of " + std::string(type->Name()));
    return R::Bad;
  }

  static RoseDomain* FirstEntityMember(const RoseDomain* sel) {
    std::vector<const RoseDomain*> stack{sel->Resolved()};
    for (size_t n = 0; !stack.empty() && n < 4096; ++n) {
      const RoseDomain* s = stack.back();
      stack.pop_back();
      for (RoseDomain* m : s->SelectMembers()) {
        if (m->Resolved()->IsEntity()) return m;
        if (m->Resolved()->IsSelect()) stack.push_back(m->Resolved());
      }
    }
    return nullptr;
  }

  bool SetEntityMember(RoseSelect* v, RoseObject* t) { return SetEntityMember(v, t, t->Domain()); }
  bool SetEntityMember(RoseSelect* v, RoseObject* t, const RoseDomain* type) {
    // A direct-mapped cache by the two types' table positions: a file pairs few of them.
    const uint16_t sel = v->domain_, of = type->TableIndex();
    MemberEntry& cached = members_[(sel * 31u + of) & (kMembers - 1)];
    RoseDomain* member;
    if (cached.select == sel && cached.type == of)
      member = cached.member;
    else {
      member = nullptr;
      std::vector<const RoseDomain*> stack{v->Domain()->Resolved()};
      for (size_t n = 0; !stack.empty() && n < 4096 && !member; ++n) {
        const RoseDomain* s = stack.back();
        stack.pop_back();
        for (RoseDomain* m : s->SelectMembers()) {
          const RoseDomain* r = m->Resolved();
          if (r->IsEntity() && type->IsSubtypeOf(r)) {
            member = m;
            break;
          }
          if (r->IsSelect()) stack.push_back(r);
        }
      }
      cached = {sel, of, member};
    }
    if (!member) return false;
    v->SetMemberType(member);
    v->value_ = reinterpret_cast<uint64_t>(t);
    return true;
  }

  R AggregateValue(const RoseDomain* agg, uint64_t& out, int depth) {
    const char* s = p_;
    if (depth >= kMaxDepth) {
      Error(s, "nesting deeper than " + std::to_string(kMaxDepth));
      return R::Syntax;
    }
    ++p_;
    const RoseDomain* elem = agg->ElementType();
    const RoseDomain* elemResolved = elem->Resolved();
    const RoseKind elemKind = elemResolved->Kind();
    if (scratch2_.size() <= static_cast<size_t>(depth)) scratch2_.resize(static_cast<size_t>(depth) + 1);
    // The scratch vector of this depth may move when deeper levels grow the
    // outer vector, so index it each time.
    scratch2_[static_cast<size_t>(depth)].values.clear();
    scratch2_[static_cast<size_t>(depth)].pending.clear();
    bool bad = false;
    const size_t fixMark = fixups_.size();
    if (!Blank()) return R::Syntax;
    if (p_ < e_ && *p_ == ')') {
      ++p_;
    } else {
      for (;;) {
        uint64_t v = 0, pend = 0;
        R res = QuickValue(elem, elemResolved, elemKind, v, depth + 1, &pend);
        if (res == R::Syntax) return res;
        auto& sc = scratch2_[static_cast<size_t>(depth)];
        if (res == R::Ok) {
          if (sc.values.size() >= kMaxAggregate) {
            Error(s, "aggregate of more than 2^31 elements");
            return R::Syntax;
          }
          if ((sc.values.size() & 0xFFFF) == 0xFFFF && sc.values.size() * 8 > memLimit_) {
            Error(s, "aggregate too large for the memory limit of the read");
            fatal_ = true;
            return R::Syntax;
          }
          if (pend) sc.pending.emplace_back(static_cast<uint32_t>(sc.values.size()), pend);
          sc.values.push_back(v);
        } else {
          bad = true;
        }
        if (!Blank() || p_ >= e_) return R::Syntax;
        if (*p_ == ',') {
          ++p_;
          continue;
        }
        if (*p_ == ')') {
          ++p_;
          break;
        }
        Error(p_, *p_ == ';' ? "';' inside a parameter list" : "',' or ')' expected in a list");
        return R::Syntax;
      }
    }
    auto& sc = scratch2_[static_cast<size_t>(depth)];
    RoseAggregate* a = RoseStore::NewAggregate(design_, const_cast<RoseDomain*>(agg), sc.values.data(),
                                               static_cast<uint32_t>(sc.values.size()));
    // Elements still to resolve (direct references, or inside selects and
    // nested lists) are followed by a marker: dangling ones are dropped there.
    for (auto [i, id] : sc.pending) AddFixup(reinterpret_cast<uintptr_t>(&a->Elems()[i]) | 3, id, elemResolved);
    if (fixups_.size() != fixMark) fixups_.push_back({reinterpret_cast<uintptr_t>(a) | 2});
    out = reinterpret_cast<uint64_t>(a);
    (void)bad;  // bad elements were reported and dropped
    return R::Ok;
  }

  // What the reader needs of an entity's attributes, gathered once per type met.
  struct Field {
    const RoseAttribute* attribute;
    const RoseDomain* type;  // declared
    const RoseDomain* resolved;
    RoseKind kind;      // of the resolved type (how the value is read)
    RoseKind slotKind;  // of the attribute (its unset marker)
    bool derived, optional;
  };
  struct Plan {
    std::vector<Field> fields;
    std::vector<uint32_t> owned;  // positions of select and aggregate attributes
    bool made = false;
  };
  const Plan& PlanOf(const RoseDomain* d) {
    if (d->Schema() == schema_ && static_cast<size_t>(d->EntityIndex()) < plans_.size()) [[likely]] {
      const Plan& plan = plans_[static_cast<size_t>(d->EntityIndex())];
      if (plan.made) return plan;
    }
    return MakePlan(d);
  }
  [[gnu::noinline]] const Plan& MakePlan(const RoseDomain* d) {
    Plan* plan = &otherPlan_;  // header entities: a few, gathered each time
    if (d->Schema() == schema_ && d->EntityIndex() >= 0) {
      const auto at = static_cast<size_t>(d->EntityIndex());
      if (plans_.size() <= at) plans_.resize(std::max(schema_->Entities().size(), at + 1));
      plan = &plans_[at];
    }
    plan->fields.clear();
    plan->owned.clear();
    const auto& attrs = d->Attributes();
    for (uint32_t i = 0; i < attrs.size(); ++i) {
      const RoseAttribute* a = attrs[i];
      const RoseDomain* r = a->Domain()->Resolved();
      plan->fields.push_back({a, a->Domain(), r, r->Kind(), a->Kind(), d->IsDerived(i), a->IsOptional()});
      if (a->Kind() == RoseKind::Select || a->Kind() == RoseKind::Aggregate) plan->owned.push_back(i);
    }
    plan->made = true;
    return *plan;
  }

  // '*' where the attribute is not derived breaks the schema. A mandatory attribute is left without
  // its value: an error. An optional one reads as unset, which is what its writer meant (one tool
  // writes '*' for every unset attribute): the first few are noted with their places where warnings
  // are asked for, and the file gets one warning with their count when it has been read.
  [[gnu::noinline, gnu::cold]] void UnsetByStar(const Field& f) {
    const std::string what = std::string("'*' for ") + f.attribute->Name() + ", which is not derived";
    if (!f.optional) return Error(p_ - 1, what);
    if (stars_++ == 0) {
      firstStarInstance_ = instId_;
      firstStarAttribute_ = f.attribute->Name();
    }
    if (stars_ > kListedStars || detail_ < 2) return;
    uint64_t line, col;
    Position(p_ - 1, line, col);
    RoseErrorReporter::Report(2, file_ + ":" + std::to_string(line) + ":" + std::to_string(col) + ": #" +
                                     std::to_string(instId_) + ": " + what + ": read as unset");
  }
  // Parameter list of an instance of `d` into `o`. Returns Ok, Bad (the
  // count is wrong: drop) or Syntax (resynchronise). Every slot is written
  // when it answers Ok.
  R Parameters(RoseDomain* d, RoseObject* o) { return Parameters(d, PlanOf(d), o); }
  R Parameters(RoseDomain* d, const Plan& plan, RoseObject* o) {
    const char* s = p_;
    if (!Expect('(')) {
      Error(s, "'(' expected");
      return R::Syntax;
    }
    const size_t n = plan.fields.size();
    size_t i = 0;
    uint64_t* const slots = o->Slots();
    // Reports name the attribute being read.
    struct AttributeScope {
      const RoseAttribute*& current;
      ~AttributeScope() { current = nullptr; }
    } scope{attr_};
    if (!Blank()) return R::Syntax;
    if (p_ < e_ && *p_ == ')') {
      ++p_;
    } else {
      for (;;) {
        if (!Blank() || p_ >= e_) return R::Syntax;
        if (i >= n) {
          attr_ = nullptr;
          Error(p_, std::string("too many parameters for ") + d->Name() + " (" + std::to_string(n) + " expected)");
          if (!SkipRest()) return R::Syntax;
          return R::Bad;
        }
        const Field& f = plan.fields[i];
        attr_ = f.attribute;
        if (*p_ == '*') {
          ++p_;
          if (!f.derived) [[unlikely]]
            UnsetByStar(f);
          slots[i] = UnsetRaw(f.slotKind);
        } else if (f.derived) [[unlikely]] {
          const char* v = p_;
          if (!SkipValue(0)) return R::Syntax;
          Report(3, v, std::string("value for derived attribute ") + f.attribute->Name() + " ignored");
          slots[i] = UnsetRaw(f.slotKind);
        } else {
          if (*p_ == '$' && !f.optional && detail_ >= 3)
            Report(3, p_, std::string("mandatory attribute ") + f.attribute->Name() + " unset");
          R res = QuickValue(f.type, f.resolved, f.kind, slots[i], 0, nullptr);
          if (res == R::Syntax) return res;
          if (res == R::Bad) slots[i] = UnsetRaw(f.slotKind);
        }
        ++i;
        if (!Blank() || p_ >= e_) return R::Syntax;
        if (*p_ == ',') {
          ++p_;
          continue;
        }
        if (*p_ == ')') {
          ++p_;
          break;
        }
        Error(p_, *p_ == ';' ? "';' inside a parameter list" : "',' or ')' expected");
        return R::Syntax;
      }
    }
    attr_ = nullptr;
    if (i != n) {
      Error(s, std::string("too few parameters for ") + d->Name() + " (" + std::to_string(i) + " of " +
                   std::to_string(n) + ")");
      return R::Bad;
    }
    return R::Ok;
  }

  // Tells the selects and aggregates of an instance just listed at `seq` which instance holds them, as
  // RoseStore::SetOwner does for any instance (the checks it makes hold here by construction).
  static void Own(uint64_t raw, RoseKind k, RoseObject* o, uint32_t seq, uint16_t attr) {
    if (!raw) return;
    if (k == RoseKind::Select) {
      auto* sel = reinterpret_cast<RoseSelect*>(raw);
      sel->owner_ = o;
      sel->ownerAttr_ = attr;
      if (sel->member_) Own(sel->value_, sel->Kind(), o, seq, attr);
    } else if (k == RoseKind::Aggregate) {
      auto* a = reinterpret_cast<RoseAggregate*>(raw);
      a->ownerAt_ = seq + 1;
      a->ownerAttr_ = attr;
      if (a->kind_ == RoseKind::Select || a->kind_ == RoseKind::Aggregate)
        for (uint32_t i = 0; i < a->size_; ++i) Own(a->Elems()[i], a->kind_, o, seq, attr);
    }
  }

  // "(A(...)B(...))" of a complex instance.
  bool SkipComplex() {
    ++p_;
    for (int n = 0;; ++n) {
      if (!Blank() || p_ >= e_) return false;
      if (*p_ == ')') {
        ++p_;
        return n > 0;
      }
      std::string_view kw;
      if (!Keyword(kw) || !Blank() || p_ >= e_ || *p_ != '(' || !SkipValue(0)) return false;
    }
  }

  // After too many parameters: skip to the list's ')'.
  bool SkipRest() {
    for (;;) {
      if (!SkipValue(0) || !Blank() || p_ >= e_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == ')') {
        ++p_;
        return true;
      }
      return false;
    }
  }

  // Skips to the next line that starts with "#digits" or ENDSEC.
  void Resync() {
    while (p_ < e_) {
      const void* nl = std::memchr(p_, '\n', static_cast<size_t>(e_ - p_));
      if (!nl) {
        p_ = e_;
        return;
      }
      p_ = static_cast<const char*>(nl) + 1;
      if (p_ + 1 < e_ && p_[0] == '#' && IsDigit(p_[1])) return;
      if (e_ - p_ >= 6 && std::memcmp(p_, "ENDSEC", 6) == 0) return;
    }
  }

  bool Word(const char* w) {
    if (!Blank()) return false;
    size_t n = std::strlen(w);
    if (static_cast<size_t>(e_ - p_) >= n && std::memcmp(p_, w, n) == 0 && (p_ + n >= e_ || !IsKeywordChar(p_[n]))) {
      p_ += n;
      return true;
    }
    return false;
  }

  // ---- sections
  bool Parse() {
    if (e_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    if (!Blank() || !Word("ISO-10303-21") || !Expect(';')) {
      Error(p_, "not an ISO 10303-21 file: \"ISO-10303-21;\" missing");
      return false;
    }
    if (!Word("HEADER") || !Expect(';')) {
      Error(p_, "HEADER section missing");
      return false;
    }
    if (!Header()) return false;
    if (!ChooseSchema()) return false;
    bool data = false;
    for (;;) {
      if (!Blank()) return false;
      if (p_ >= e_) {
        Error(p_, "file ends before END-ISO-10303-21;");
        return false;
      }
      if (Word("END-ISO-10303-21")) {
        if (!Expect(';')) {
          Error(p_, "';' missing after END-ISO-10303-21");
          return false;
        }
        break;
      }
      if (Word("DATA")) {
        if (!Blank()) return false;
        if (p_ < e_ && *p_ == '(' && !SkipValue(0)) {
          Error(p_, "malformed DATA parameters");
          return false;
        }
        if (!Expect(';')) {
          Error(p_, "';' missing after DATA");
          return false;
        }
        if (!Data()) return false;
        data = true;
        continue;
      }
      std::string_view kw;
      const char* s = p_;
      if (Keyword(kw) && (kw == "ANCHOR" || kw == "REFERENCE" || kw == "SIGNATURE")) {
        Warn(s, std::string(kw) + " section skipped");
        const char* end = FindEndsec();
        if (!end) {
          Error(s, "ENDSEC missing");
          return false;
        }
        continue;
      }
      Error(s, "DATA section or END-ISO-10303-21 expected");
      return false;
    }
    if (!data) {
      Error(p_, "DATA section missing");
      return false;
    }
    if (fatal_) return false;
    Resolve();
    // What the read needed alone goes before the per-type lists are made, so that they add nothing to
    // its peak.
    ids_.Free();
    if (mapped_) DropConsumed(0);
    // Nor do the pages mapped ahead of the store and of its instance list.
    RoseDesign::Impl* im = design_->impl();
    im->arena.ReleaseAhead();
    ReleaseRange(im->objects.data() + im->objects.size(), im->objects.data() + objectsReady_);
    objectsReady_ = 0;
    ListByType();
    return true;
  }

  void ListByType() {
    RoseDesign::Impl* im = design_->impl();
    const auto& entities = schema_->Entities();
    std::vector<uint32_t*> next(typeCounts_.size(), nullptr);  // where the next of each type goes
    for (size_t i = 0; i < typeCounts_.size(); ++i)
      if (typeCounts_[i]) {
        std::vector<uint32_t>& list = im->byDomain[entities[i]].seqs;
        list.reserve(typeCounts_[i]);
        PrepareRange(list.data(), list.data() + typeCounts_[i]);
        list.resize(typeCounts_[i]);
        next[i] = list.data();
      }
    // Each instance's type from its entry (its position is its place in the list, as none was dropped
    // after being listed); the entries lose their tags.
    std::vector<RoseObject*>& objects = im->objects;
    for (size_t i = 0, n = objects.size(); i < n; ++i) {
      const auto e = reinterpret_cast<uintptr_t>(objects[i]);
      *next[static_cast<size_t>(TypeOf(e)->EntityIndex())]++ = static_cast<uint32_t>(i);
      objects[i] = ObjectOf(e);
    }
    tagged_ = false;
  }

  const char* FindEndsec() {
    while (p_ < e_) {
      const char* q = static_cast<const char*>(memmem(p_, static_cast<size_t>(e_ - p_), "ENDSEC", 6));
      if (!q) {
        p_ = e_;
        return nullptr;
      }
      p_ = q + 6;
      if (Expect(';')) return p_;
    }
    return nullptr;
  }

  bool Header() {
    RoseSchema* hs = RoseSchema::Find("HEADER_SECTION_SCHEMA");
    if (!hs) return false;
    arena_ = &design_->impl()->arena;
    for (;;) {
      if (!Blank() || p_ >= e_) {
        Error(p_, "ENDSEC of the header missing");
        return false;
      }
      if (Word("ENDSEC")) {
        if (!Expect(';')) {
          Error(p_, "';' missing after ENDSEC");
          return false;
        }
        return true;
      }
      const char* s = p_;
      std::string_view kw;
      if (!Keyword(kw)) {
        Error(s, "header entity expected");
        return false;
      }
      RoseDomain* d = hs->FindEntityUpper(ToUpper(kw));
      if (!d) {
        Warn(s, "unknown header entity " + std::string(kw) + " skipped");
        if (!SkipValue(0) || !Expect(';')) {
          Error(s, "malformed header entity");
          return false;
        }
        continue;
      }
      RoseObject* o = RoseStore::NewHeader(design_, d->Name());
      R res = Parameters(d, o);
      if (res == R::Syntax || !Expect(';')) {
        Error(s, "malformed header entity " + std::string(kw));
        return false;
      }
      std::string_view n = d->Name();
      if (n == "file_description")
        design_->impl()->fileDescription = o;
      else if (n == "file_name")
        design_->impl()->fileName = o;
      else if (n == "file_schema") {
        if (RoseAggregate* a = o->GetAggregate("schema_identifiers"))
          for (size_t i = 0; i < a->Size(); ++i)
            if (a->GetString(i)) design_->schemaNames_.push_back(a->GetString(i));
        schemaAt_ = s;
      }
    }
  }

  bool ChooseSchema() {
    if (design_->schemaNames_.empty()) {
      Error(p_, "FILE_SCHEMA missing or empty");
      return false;
    }
    std::string n = ToUpper(design_->schemaNames_[0]);
    // "IFC2X3 {1 0 10303 ...}" forms carry an object identifier after a blank.
    if (size_t sp = n.find_first_of(" {"); sp != std::string::npos) n = n.substr(0, sp);
    std::string key;
    if (n == "IFC2X3" || n == "IFC2X3_FINAL" || n == "IFC2X3_TC1")
      key = "IFC2X3";
    else if (n == "IFC2X" || n == "IFC2X2" || n == "IFC2X_FINAL" || n == "IFC2X2_FINAL") {
      Warn(schemaAt_, "schema " + n + " read as IFC2X3");
      key = "IFC2X3";
    } else if (n == "IFC4")
      key = "IFC4";
    if (key.empty()) {
      Error(schemaAt_ ? schemaAt_ : p_, "unsupported schema " + design_->schemaNames_[0]);
      return false;
    }
    schema_ = RoseSchema::Find(key);
    if (!schema_) {
      Error(schemaAt_ ? schemaAt_ : p_, "schema " + key + " not available");
      return false;
    }
    design_->schema_ = schema_;
    return true;
  }

  bool Data() {
    RoseDesign::Impl* im = design_->impl();
    const uint16_t designAt = design_->table_;
    const size_t fileSize = static_cast<size_t>(e_ - b_);
    const size_t memLimit = fileSize * 3 + (size_t(64) << 20);
    memLimit_ = memLimit;
    // Room for the likely instance count (an instance takes 20 bytes or
    // more): pages of the reserve are not resident until used, and the
    // vectors never copy themselves while growing.
    im->objects.reserve(fileSize / 20 + 16);
    ids_.Bind(&im->objects);
    ids_.Reserve(fileSize / 20 + 16);
    im->arena.Expect(fileSize);
    // Parsed pages of the mapping go back in a few steps: each call costs
    // about as much as parsing a megabyte (a flush of the page tables).
    const size_t dropStep = std::clamp(fileSize / 3, size_t(512) << 10, size_t(16) << 20);
    char upper[256];
    std::string_view lastKw;
    RoseDomain* lastKwDomain = nullptr;
    typeCounts_.resize(schema_->Entities().size());
    for (;;) {
      instId_ = 0;
      if (!Blank()) return false;
      if (p_ >= e_) {
        Error(p_, "ENDSEC of the DATA section missing");
        return false;
      }
      if (*p_ != '#') {
        if (Word("ENDSEC")) {
          if (!Expect(';')) {
            Error(p_, "';' missing after ENDSEC");
            return false;
          }
          return true;
        }
        Error(p_, "instance expected");
        Resync();
        continue;
      }
      const char* start = p_;
      if (mapped_ && p_ + kMapAhead / 4 >= mapReady_ && mapReady_ < e_) {  // the file's next pages in one call
        mapReady_ = std::max(mapReady_, p_) + std::min(kMapAhead, static_cast<size_t>(e_ - std::max(mapReady_, p_)));
        PrepareRange(p_, mapReady_, false);
      }
      // The store is at its largest near the end: less of the file stays mapped there.
      if (mapped_ && static_cast<size_t>(p_ - (dropped_ ? dropped_ : b_)) >
                         std::min(dropStep, std::max(kDropLeast, static_cast<size_t>(e_ - p_) / 4)))
        DropConsumed();
      uint64_t id = InstanceName();
      if (!id || !Expect('=')) {
        if (id) Error(p_, "'=' expected after the instance name");
        Resync();
        continue;
      }
      instId_ = id;
      if (!Blank()) return false;
      if (p_ < e_ && *p_ == '(') {
        // IFC has no complex entity types: the instance is kept as its text
        // and written back as it was; references to it stay as they are.
        if (!SkipComplex() || !Expect(';')) {
          Error(start, "malformed complex instance");
          Resync();
          continue;
        }
        if (ids_.Find(id) || complexIds_.count(id)) {
          Error(start, "duplicate instance number, the first definition kept");
          continue;
        }
        Warn(start, "complex instance kept as text");
        complexIds_.insert(id);
        im->complexIds.insert(id);
        im->complexes.push_back({im->objects.size(), id, std::string(start, static_cast<size_t>(p_ - start))});
        if (id > im->maxId) im->maxId = id;
        continue;
      }
      const char* kwAt = p_;
      std::string_view kw;
      if (!Keyword(kw)) {
        Error(kwAt, "entity name expected");
        Resync();
        continue;
      }
      RoseDomain* d = nullptr;
      if (kw.size() == lastKw.size() && SameBytes(kw.data(), lastKw.data(), kw.size())) {
        // runs of one type are common: no hashing then
        d = lastKwDomain;
      } else if (kw.size() < sizeof upper) {
        d = Lookup(kw, nullptr, [&] {
          for (size_t i = 0; i < kw.size(); ++i) upper[i] = UpperChar(kw[i]);
          return schema_->FindEntityUpper(std::string_view(upper, kw.size()));
        });
        lastKw = kw;
        lastKwDomain = d;
      }
      if (!d || d->IsAbstract()) {
        Error(kwAt, (d ? "abstract entity " : "unknown entity ") + std::string(kw) + ", instance dropped");
        if (!SkipValue(0) || !Expect(';')) Resync();
        continue;
      }
      if (fatal_) return false;
      size_t fixMark = fixups_.size();
      const Plan& plan = PlanOf(d);
      RoseObject* o = RoseStore::Construct(d, &im->arena, false);
      R res = Parameters(d, plan, o);
      if (res == R::Ok && !Expect(';')) {
        Error(p_, "';' expected after the instance");
        res = R::Syntax;
      }
      if (res != R::Ok) {
        fixups_.truncate(fixMark);
        delete o;
        if (res == R::Syntax)
          Resync();
        else {
          Report(2, start, "instance dropped");
          if (!Expect(';')) Resync();
        }
        continue;
      }
      if (im->objects.size() >= UINT32_MAX - 1) {
        Error(p_, "more than 2^32 instances");
        return false;
      }
      const auto seq = static_cast<uint32_t>(im->objects.size());
      if (IsComplexId(id) || !ids_.Insert(id, seq)) {
        Error(start, "duplicate instance number, the first definition kept");
        fixups_.truncate(fixMark);
        delete o;
        continue;
      }
      // append (inline of RoseStore::Append with a cached per-type list)
      if (id > im->maxId) im->maxId = id;
      o->design_ = designAt;
      o->SetId(id);
      o->seq_ = seq;
      im->objects.push_back(Tagged(o, d));
      PrepareAhead(im->objects, objectsReady_);
      ++typeCounts_[static_cast<size_t>(d->EntityIndex())];
      // Its selects and aggregates know it by its place, which it has now.
      for (uint32_t i : plan.owned) Own(o->Slots()[i], plan.fields[i].slotKind, o, seq, static_cast<uint16_t>(i));
      ++design_->count_;
      if ((design_->count_ & 1023) == 0 &&
          im->arena.Bytes() + fixups_.Bytes() + im->objects.capacity() * 16 > memLimit) {
        Error(p_, "memory limit of 3 times the file size exceeded");
        return false;
      }
    }
  }

  // Gives the pages already parsed back to the page cache, so that the
  // mapping does not count against the read's memory (they are read again
  // only for the position of a later error message).
  void DropConsumed(size_t keep = 128 << 10) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t from = (reinterpret_cast<uintptr_t>(dropped_ ? dropped_ : b_) + page - 1) & ~(page - 1);
    uintptr_t to = reinterpret_cast<uintptr_t>(p_ - std::min(keep, static_cast<size_t>(p_ - b_))) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    dropped_ = reinterpret_cast<const char*>(to);
  }

  void AddFixup(uintptr_t where, uint64_t id, const RoseDomain* expect) {
    if (id >= Fixup::kLongNumber) {
      longNumbers_.push_back(id);
      id = Fixup::kLongNumber + longNumbers_.size() - 1;
    }
    *reinterpret_cast<uint64_t*>(where & ~uintptr_t(3)) = id | (uint64_t(expect ? expect->TableIndex() : 0) << 48);
    fixups_.push_back({where});
  }

  void Resolve() {
    instId_ = 0;
    std::unordered_map<uint64_t, RoseObject*> placeholders;
    bool aggDirty = false;
    uint64_t dangling = 0, mismatched = 0;
    std::string firstDangling;
    for (size_t fi = 0; fi < fixups_.size(); ++fi) {
      const Fixup& fx = fixups_[fi];
      const unsigned mode = fx.where & 3;
      if (mode == 2) {
        if (aggDirty) {
          auto* a = reinterpret_cast<RoseAggregate*>(fx.where & ~uintptr_t(3));
          uint32_t w = 0;
          const bool selects = a->kind_ == RoseKind::Select;
          uint64_t* e = a->Elems();
          for (uint32_t r = 0; r < a->size_; ++r)
            if (e[r] && !(selects && !reinterpret_cast<RoseSelect*>(e[r])->member_)) e[w++] = e[r];
          a->size_ = w;
          aggDirty = false;
        }
        continue;
      }
      auto* const addr = reinterpret_cast<uint64_t*>(fx.where & ~uintptr_t(3));
      const uint64_t what = *addr, number = what & Fixup::kNumberBits;
      const struct {
        uint64_t* addr;
        uint64_t id;
      } f = {addr, number < Fixup::kLongNumber ? number : longNumbers_[number - Fixup::kLongNumber]};
      const uintptr_t entry = ids_.Find(f.id);
      RoseObject* const t = ObjectOf(entry);
      const RoseDomain* const type = entry ? TypeOf(entry) : nullptr;
      if (mode == 1) {
        auto* sel = reinterpret_cast<RoseSelect*>(f.addr);
        if (!t && IsComplexId(f.id)) {  // kept as text: under the first entity member
          RoseObject*& ph = placeholders[f.id];
          if (!ph) ph = RoseStore::NewPlaceholder(design_, f.id);
          sel->SetMemberType(FirstEntityMember(sel->Domain()));
          sel->value_ = sel->member_ ? reinterpret_cast<uint64_t>(ph) : 0;
          continue;
        }
        if (!t) {
          ++dangling;
          if (firstDangling.empty()) firstDangling = "#" + std::to_string(f.id);
          sel->member_ = 0;
          sel->value_ = 0;
          aggDirty = true;
        } else if (!SetEntityMember(sel, t, type)) {
          ++mismatched;
          Error(b_, "#" + std::to_string(f.id) + " (" + type->Name() + ") is no member of " + sel->Domain()->Name());
          sel->member_ = 0;
          sel->value_ = 0;
          aggDirty = true;
        }
        continue;
      }
      const RoseDomain* expect = RoseTables::domains[what >> 48];
      if (t && type->IsSubtypeOf(expect)) {
        *f.addr = reinterpret_cast<uint64_t>(t);
        continue;
      }
      const bool inAggregate = mode == 3;  // such elements are dropped
      if (!t && IsComplexId(f.id)) {       // kept as text: the reference stays
        RoseObject*& ph = placeholders[f.id];
        if (!ph) ph = RoseStore::NewPlaceholder(design_, f.id);
        *f.addr = reinterpret_cast<uint64_t>(ph);
        continue;
      }
      if (!t) {
        ++dangling;
        if (firstDangling.empty()) firstDangling = "#" + std::to_string(f.id);
        if (inAggregate) {
          *f.addr = 0;
          aggDirty = true;
        } else {
          RoseObject*& ph = placeholders[f.id];
          if (!ph) ph = RoseStore::NewPlaceholder(design_, f.id);
          *f.addr = reinterpret_cast<uint64_t>(ph);
        }
      } else {
        ++mismatched;
        Error(b_, "#" + std::to_string(f.id) + " is a " + type->Name() + ", not a " + expect->Name());
        *f.addr = 0;
        if (inAggregate) aggDirty = true;
      }
    }
    if (dangling) {
      errors_ += dangling;
      if (problems_.size() < kMaxDetailedErrors)
        problems_.push_back(
            {0, std::string(), 1, std::to_string(dangling) + " dangling reference(s), first " + firstDangling});
      RoseErrorReporter::Report(1, file_ + ": " + std::to_string(dangling) + " dangling reference(s), first " +
                                       firstDangling + " (kept as unresolved; dropped inside aggregates)");
    }
    fixups_.clear();
    std::vector<uint64_t>().swap(longNumbers_);
  }

  const char* b_;
  const char* p_;
  const char* e_;
  std::string file_;
  RoseDesign* design_ = nullptr;
  RoseSchema* schema_ = nullptr;
  Arena* arena_ = nullptr;
  uint64_t errors_ = 0, instId_ = 0;
  // '*' read as unset in optional attributes that are not derived, and the first of them.
  uint64_t stars_ = 0, firstStarInstance_ = 0;
  std::string firstStarAttribute_;
  const RoseAttribute* attr_ = nullptr;  // being read, for reports
  const int detail_ = RoseErrorReporter::DetailLevel();
  std::vector<Plan> plans_;  // by entity index in schema_
  Plan otherPlan_;
  std::vector<RoseProblem> problems_;
  size_t lineOff_ = 0, line_ = 1, lineStart_ = 0;
  size_t memLimit_ = size_t(64) << 20;
  bool fatal_ = false;   // a limit was exceeded: the read gives no design
  bool mapped_ = false;  // the input is a file mapping: consumed pages may be dropped
  const char* dropped_ = nullptr;
  static constexpr size_t kDropLeast = size_t(256) << 10, kMapAhead = size_t(256) << 10;
  std::vector<uint32_t> typeCounts_;  // instances read, by entity index
  size_t objectsReady_ = 0;           // the design's instance list is mapped up to here
  const char* mapReady_ = nullptr;    // the file mapping is mapped up to here
  bool lineBreakNoted_ = false, latinNoted_ = false;
  const char* schemaAt_ = nullptr;
  std::string scratch_;
  struct Scratch {
    std::vector<uint64_t> values;
    std::vector<std::pair<uint32_t, uint64_t>> pending;
  };
  std::vector<Scratch> scratch2_;
  ChunkList<Fixup> fixups_;
  std::vector<uint64_t> longNumbers_;  // of fixups, from Fixup::kLongNumber on
  struct NameEntry {
    std::string name;
    const RoseDomain* scope = nullptr;
    RoseDomain* value = nullptr;
    bool used = false;
  };
  static constexpr size_t kNames = 512;
  std::vector<NameEntry> names_ = std::vector<NameEntry>(kNames);
  IdMap ids_;
  std::unordered_set<uint64_t> complexIds_;
  bool IsComplexId(uint64_t id) const { return !complexIds_.empty() && complexIds_.count(id); }
  struct MemberEntry {
    uint16_t select = 0, type = 0;  // table positions (0: none, so never met)
    RoseDomain* member = nullptr;
  };
  static constexpr size_t kMembers = 1024;
  std::vector<MemberEntry> members_ = std::vector<MemberEntry>(kMembers);
};

// ---------------------------------------------------------------------------
RoseDesign* RoseDesign::ReadMemory(const char* data, size_t size, const std::string& name) {
  RoseP21Reader r(data, size, name);
  RoseDesign* d = r.Run(name);
  if (d) RoseStore::Register(d);
  return d;
}

RoseDesign* RoseDesign::Read(const std::string& path) {
  // Never blocks: a FIFO is opened at once and then refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    RoseErrorReporter::Report(1, path + ": cannot open");
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    RoseErrorReporter::Report(1, path + ": not a regular file");
    return nullptr;
  }
  size_t size = static_cast<size_t>(st.st_size);
  std::string name = path, dir;
  if (size_t slash = path.find_last_of('/'); slash != std::string::npos) {
    name = path.substr(slash + 1);
    dir = path.substr(0, slash);
  }
  RoseDesign* d = nullptr;
  if (size == 0) {
    d = ReadMemory("", 0, name);
  } else {
    void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED) {
      ::close(fd);
      RoseErrorReporter::Report(1, path + ": cannot map the file");
      return nullptr;
    }
    madvise(m, size, MADV_SEQUENTIAL);
    RoseP21Reader r(static_cast<const char*>(m), size, path, true);
    d = r.Run(name);
    munmap(m, size);
    if (d) RoseStore::Register(d);
  }
  ::close(fd);
  if (d) d->SetDirectory(dir);
  return d;
}
