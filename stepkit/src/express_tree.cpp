// The compact form of an EXPRESS syntax tree ("STEPKIT-TREE 1"): the build writes one per schema
// file, and a process that reads that very text takes the tree from it instead of parsing.
// Layout: the header line, the size and hash of the text it was made from (64 bits each), then the
// tree field by field (texts as a 32-bit length and their bytes, lists as a 32-bit count).
#include <cstring>
#include <cstdio>

#include "stepkit/express.h"
#include "internal.h"

namespace stepkit::express {
namespace {

constexpr std::string_view kMagic = "STEPKIT-TREE 1\n";

// Each field goes out in the order Reader::Tree takes it back. Numbers are copied as the host's
// own bytes, so reading a form back relies on the same byte order and widths.
class Writer {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) { out_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void U64(uint64_t v) { out_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  // A text is its 32-bit length and then its bytes, with no terminator; "ABC" takes 4 + 3 = 7
  // bytes.
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    out_.append(s);
  }
  void Texts(const std::vector<std::string>& v) {
    U32(static_cast<uint32_t>(v.size()));
    for (const std::string& s : v) Text(s);
  }
  // The element reference follows a 0/1 flag and is written the same way, so a list of lists
  // becomes a chain of records, each ending in its flag.
  void Ref(const TypeRef& t) {
    U8(static_cast<uint8_t>(t.kind));
    Text(t.name);
    U32(static_cast<uint32_t>(t.width));
    U8(t.fixed);
    Text(t.lower);
    Text(t.upper);
    U8(t.unique);
    U8(t.optionalElements);
    Texts(t.items);
    U8(t.element != nullptr);
    if (t.element) Ref(*t.element);
  }
  // This field order must match Reader::Tree exactly; a form written in any other order is read
  // into the wrong fields or fails.
  void Tree(const Schema& s) {
    Text(s.name);
    U32(static_cast<uint32_t>(s.types.size()));
    for (const Type& t : s.types) {
      Text(t.name);
      Ref(t.underlying);
      Texts(t.where);
    }
    U32(static_cast<uint32_t>(s.entities.size()));
    for (const Entity& e : s.entities) {
      Text(e.name);
      U8(e.abstract);
      Text(e.supertypeOf);
      Texts(e.subtypeOf);
      U32(static_cast<uint32_t>(e.attributes.size()));
      for (const Attribute& a : e.attributes) {
        Text(a.name);
        Text(a.redeclares);
        Ref(a.type);
        U8(a.optional);
      }
      U32(static_cast<uint32_t>(e.derived.size()));
      for (const Derived& d : e.derived) {
        Text(d.name);
        Text(d.redeclares);
        Ref(d.type);
        Text(d.expression);
      }
      U32(static_cast<uint32_t>(e.inverses.size()));
      for (const Inverse& v : e.inverses) {
        Text(v.name);
        Ref(v.type);
        Text(v.entity);
        Text(v.attribute);
      }
      Texts(e.unique);
      Texts(e.where);
    }
    // Functions, rules and procedures are kept only as counts, not as bodies.
    U32(static_cast<uint32_t>(s.functions));
    U32(static_cast<uint32_t>(s.rules));
    U32(static_cast<uint32_t>(s.procedures));
  }
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

// Every read checks what is left: a damaged form fails, it never reads past its end.
class Reader {
 public:
  // The reader points into `in`, so the viewed bytes must outlive it.
  explicit Reader(std::string_view in) : p_(in.data()), end_(in.data() + in.size()) {}
  bool ok() const { return ok_; }
  // True only when every byte was taken without error; FromCompact uses this to refuse bytes left
  // after the tree.
  bool AtEnd() const { return ok_ && p_ == end_; }
  uint8_t U8() {
    uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    Take(&v, sizeof v);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    Take(&v, sizeof v);
    return v;
  }
  // Only 0 and 1 are accepted; any other byte marks the form damaged and reads as false.
  bool Flag() {
    const uint8_t v = U8();
    if (v > 1) ok_ = false;
    return v == 1;
  }
  void Text(std::string& s) {
    const uint32_t n = U32();
    // The length is checked against the bytes left before any copy, so a damaged length fails
    // instead of allocating.
    if (!ok_ || n > static_cast<size_t>(end_ - p_)) {
      ok_ = false;
      return;
    }
    s.assign(p_, n);
    p_ += n;
  }
  // A count of items that take at least one byte each.
  uint32_t Count() {
    // Each item takes at least one byte, so a count above the bytes left cannot be right; with 10
    // bytes left, a count of 1000 fails and returns 0, and resize allocates nothing.
    const uint32_t n = U32();
    if (n > static_cast<size_t>(end_ - p_)) ok_ = false;
    return ok_ ? n : 0;
  }
  void Texts(std::vector<std::string>& v) {
    v.resize(Count());
    for (std::string& s : v) Text(s);
  }
  // `depth` counts element nesting; past 64 levels the read fails, so a damaged chain cannot make
  // the recursion go deep.
  void Ref(TypeRef& t, int depth) {
    const uint8_t kind = U8();
    if (kind > TypeRef::Generic || depth > 64) ok_ = false;
    t.kind = static_cast<TypeRef::Kind>(kind);
    Text(t.name);
    t.width = static_cast<int>(U32());
    t.fixed = Flag();
    Text(t.lower);
    Text(t.upper);
    t.unique = Flag();
    t.optionalElements = Flag();
    Texts(t.items);
    // A new element is made only while the read is sound, so a failure ends the chain.
    if (Flag() && ok_) {
      t.element = std::make_shared<TypeRef>();
      Ref(*t.element, depth + 1);
    }
  }
  // On failure `s` may be left half filled, which is why FromCompact reads into a schema of its
  // own.
  void Tree(Schema& s) {
    Text(s.name);
    s.types.resize(Count());
    for (Type& t : s.types) {
      Text(t.name);
      Ref(t.underlying, 0);
      Texts(t.where);
    }
    s.entities.resize(Count());
    for (Entity& e : s.entities) {
      Text(e.name);
      e.abstract = Flag();
      Text(e.supertypeOf);
      Texts(e.subtypeOf);
      e.attributes.resize(Count());
      for (Attribute& a : e.attributes) {
        Text(a.name);
        Text(a.redeclares);
        Ref(a.type, 0);
        a.optional = Flag();
      }
      e.derived.resize(Count());
      for (Derived& d : e.derived) {
        Text(d.name);
        Text(d.redeclares);
        Ref(d.type, 0);
        Text(d.expression);
      }
      e.inverses.resize(Count());
      for (Inverse& v : e.inverses) {
        Text(v.name);
        Ref(v.type, 0);
        Text(v.entity);
        Text(v.attribute);
      }
      Texts(e.unique);
      Texts(e.where);
      // Leaves the loop at the first failure rather than walking the remaining entities.
      if (!ok_) return;
    }
    s.functions = static_cast<int>(U32());
    s.rules = static_cast<int>(U32());
    s.procedures = static_cast<int>(U32());
  }

 private:
  // After the first failure every read leaves its zeroed default.
  void Take(void* to, size_t n) {
    if (!ok_ || n > static_cast<size_t>(end_ - p_)) {
      ok_ = false;
      return;
    }
    std::memcpy(to, p_, n);
    p_ += n;
  }
  const char* p_;
  const char* end_;
  bool ok_ = true;
};

// Seeded with the length, it mixes each 8-byte word (in host byte order) and folds the high half
// down, then takes the tail bytes; it tells whether a form was made from this very text.
uint64_t TextHash(std::string_view text) {
  // FNV-1a over 8-byte words, the tail byte by byte.
  uint64_t h = 1469598103934665603ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * 1099511628211ull;
    h ^= h >> 32;
  }
  for (; i < text.size(); ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
  return h;
}

}  // namespace

// The text given here must be the exact bytes later handed to FromCompact.
std::string Compact(const Schema& schema, std::string_view text) {
  Writer w;
  w.Out().append(kMagic);
  w.U64(text.size());
  w.U64(TextHash(text));
  w.Tree(schema);
  return std::move(w.Out());
}

// Returns false on a wrong header, a size or hash mismatch, damage or trailing bytes; `out` is
// assigned only on success.
bool FromCompact(std::string_view compact, std::string_view text, Schema& out) {
  if (compact.substr(0, kMagic.size()) != kMagic) return false;
  Reader r(compact.substr(kMagic.size()));
  // The hash is computed only when the sizes match. ok() is checked last because a truncated
  // header reads as zeros, which would match an empty text.
  if (r.U64() != text.size() || r.U64() != TextHash(text) || !r.ok()) return false;
  Schema s;
  r.Tree(s);
  if (!r.AtEnd()) return false;
  out = std::move(s);
  return true;
}

bool ReadFile(const std::string& path, const std::string& compactDir, Schema& out, std::string& error,
              uint64_t* textHash) {
  std::string text;
  if (!ReadBytes(path, text)) {
    error = "cannot open " + path;
    return false;
  }
  // This is the hash of the text as read, given whether or not the compact form is used.
  if (textHash) *textHash = TextHash(text);
  if (!compactDir.empty()) {
    const size_t slash = path.rfind('/');
    std::string compact;
    if (ReadBytes(compactDir + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tree", compact) &&
        FromCompact(compact, text, out))
      return true;
  }
  // A missing or stale compact form is never reported; only parse errors are, prefixed with the
  // path.
  if (!Parse(text, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace stepkit::express

namespace stepkit {

bool ReadBytes(const std::string& path, std::string& text) {
  // Without a stream: a process that reads a schema and a file uses none otherwise, and the stream code
  // would weigh on its memory.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text.clear();
  char buf[65536];
  // Reads in 64 KiB pieces until fread gives 0. An empty file gives true and an empty text; on a
  // read error `text` may hold part of the file.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace stepkit
