// ISO 10303-21 writer: one instance per line, in design order, through a
// large buffer; files go to a temporary name and are renamed.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <hsa/atomicfile.h>

#include "internal.h"

using namespace stepkit;

namespace {

class Out {
 public:
  // To a file: through a buffer of its own.
  explicit Out(int fd) : fd_(fd), buf_(&own_) { own_.reserve(kSize + 4096); }
  // To a string: straight into it.
  explicit Out(std::string* s) : buf_(s) {}
  ~Out() { Flush(); }
  // The text being written: instances are formatted in place.
  std::string& Text() { return *buf_; }
  void Put(std::string_view s) { buf_->append(s); }
  void EndLine() {
    buf_->push_back('\n');
    if (fd_ >= 0 && buf_->size() >= kSize) Flush();
  }
  bool Flush() {
    if (fd_ < 0 || buf_->empty()) return ok_;
    if (ok_) {
      const char* p = buf_->data();
      size_t n = buf_->size();
      while (n) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
          if (errno == EINTR) continue;
          ok_ = false;
          error_ = errno;
          break;
        }
        p += w;
        n -= static_cast<size_t>(w);
      }
    }
    buf_->clear();
    return ok_;
  }
  // errno of the write that failed, 0 while none did.
  int Error() const { return error_; }

 private:
  static constexpr size_t kSize = 1 << 20;
  int fd_ = -1;
  std::string own_;
  std::string* buf_;
  bool ok_ = true;
  int error_ = 0;
};

}  // namespace

namespace stepkit {

// Shortest text that reads back to the same double, always with a '.'.
void FormatReal(double d, std::string& out) {
  if (d == 0) {
    out += "0.";
    return;
  }
  char tmp[40];
  // Whole numbers below 10^5 (most coordinates and sizes a design writes): their shortest form is
  // their digits, never the exponent form, which is never shorter there.
  if (d > -1e5 && d < 1e5 && d == static_cast<double>(static_cast<int32_t>(d))) {
    auto r = std::to_chars(tmp, tmp + sizeof tmp, static_cast<int32_t>(d));
    out.append(tmp, static_cast<size_t>(r.ptr - tmp));
    out += '.';
    return;
  }
  auto r = std::to_chars(tmp, tmp + sizeof tmp, d);
  std::string_view s(tmp, static_cast<size_t>(r.ptr - tmp));
  size_t e = s.find('e');
  std::string_view mant = s.substr(0, e);
  out += mant;
  if (mant.find('.') == std::string_view::npos) out += '.';
  if (e != std::string_view::npos) {
    out += 'E';
    out += s.substr(e + 1);
  }
}

namespace {
// End of the run from i of printable ASCII bytes other than the apostrophe and the backslash: sixteen
// bytes at a time where the machine can.
size_t PlainRunEnd(std::string_view s, size_t i) {
#if defined(__SSE2__)
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    // Signed bytes below 0x20 are the control bytes and those from 0x80 on.
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(stop))) return i + std::countr_zero(m);
  }
#endif
  while (i < s.size() && s[i] >= 0x20 && s[i] < 0x7F && s[i] != '\'' && s[i] != '\\') ++i;
  return i;
}
}  // namespace

// Encodes UTF-8 text as an ISO 10303-21 string body (without quotes).
// Returns false when invalid UTF-8 was replaced by U+FFFD.
bool EncodeString(std::string_view s, std::string& out) {
  static const char hex[] = "0123456789ABCDEF";
  bool valid = true;
  size_t i = 0;
  int run = 0;  // 0 none, 2 inside \X2\, 4 inside \X4\.
  auto close = [&] {
    if (run) out += "\\X0\\";
    run = 0;
  };
  while (i < s.size()) {
    // A run of bytes written as they are, in one append.
    const size_t plain = PlainRunEnd(s, i);
    if (plain > i) {
      close();
      out.append(s.data() + i, plain - i);
      i = plain;
      if (i == s.size()) break;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      close();
      if (c == '\'')
        out += "''";
      else if (c == '\\')
        out += "\\\\";
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    uint32_t cp;
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n != 0 && i + n <= s.size();
    if (ok) {
      cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
      for (size_t k = 1; k < n; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
                 (cp >= 0xD800 && cp <= 0xDFFF)))
        ok = false;
    }
    if (!ok) {
      valid = false;
      cp = 0xFFFD;
      n = 1;
    }
    i += n;
    int want = cp > 0xFFFF ? 4 : 2;
    if (run != want) {
      close();
      out += want == 2 ? "\\X2\\" : "\\X4\\";
      run = want;
    }
    for (int shift = want == 2 ? 12 : 28; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 0xF];
  }
  close();
  return valid;
}

}  // namespace stepkit

namespace {

class Writer {
 public:
  Writer(RoseDesign* d, Out& out, const std::string& fileName)
      : d_(d), out_(out), fileName_(fileName), line_(out.Text()) {}

  bool Run() {
    out_.Put("ISO-10303-21;\nHEADER;\n");
    RoseObject* fd = d_->HeaderDescription();
    RoseObject* fn = d_->HeaderName();
    if (!fd || !fn) return false;
    Header(fd, nullptr);
    Header(fn, "file_name");
    out_.Put("FILE_SCHEMA(('");
    out_.Put(d_->Schema()->Name());
    out_.Put("'));");
    out_.EndLine();
    out_.Put("ENDSEC;\nDATA;\n");
    const auto& complexes = RoseStore::ImplOf(d_)->complexes;
    size_t next = 0, seq = 0;
    for (RoseObject* o : RoseStore::ImplOf(d_)->objects) {
      for (; next < complexes.size() && complexes[next].before <= seq; ++next) {
        out_.Put(complexes[next].text);
        out_.EndLine();
      }
      ++seq;
      if (!o) continue;
      cur_ = o;
      line_ += '#';
      Int(o->EntityId());
      line_ += '=';
      line_ += o->Domain()->UpperName();
      Params(o);
      line_ += ';';
      out_.EndLine();
    }
    for (; next < complexes.size(); ++next) {
      out_.Put(complexes[next].text);
      out_.EndLine();
    }
    out_.Put("ENDSEC;\nEND-ISO-10303-21;\n");
    return out_.Flush();
  }

  uint64_t Errors() const { return errors_; }

 private:
  void Int(int64_t v) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    line_.append(tmp, static_cast<size_t>(r.ptr - tmp));
  }
  void Lost(const std::string& what) {
    ++errors_;
    if (errors_ <= 100)
      RoseErrorReporter::Report(
          1, "writing " + fileName_ + ": #" + std::to_string(cur_ ? cur_->EntityId() : 0) + ": " + what);
  }

  void Header(RoseObject* o, const char* kind) {
    cur_ = nullptr;
    line_ += o->Domain()->UpperName();
    if (kind) {
      // FILE_NAME: name and time stamp filled now; empty texts for the rest.
      const auto& attrs = o->Domain()->Attributes();
      line_ += '(';
      for (size_t i = 0; i < attrs.size(); ++i) {
        if (i) line_ += ',';
        std::string_view n = attrs[i]->Name();
        if (n == "name")
          Str(fileName_);
        else if (n == "time_stamp")
          Str(RoseInterface::TimeStamp());
        else if (n == "preprocessor_version" && !o->GetString(attrs[i]))
          Str("stepkit 1.0");
        else if (attrs[i]->Kind() == RoseKind::String)
          Str(o->GetString(attrs[i]) ? o->GetString(attrs[i]) : "");
        else
          TextList(o->GetAggregate(attrs[i]));
      }
      line_ += ')';
    } else {
      const auto& attrs = o->Domain()->Attributes();
      line_ += '(';
      TextList(o->GetAggregate(attrs[0]));
      line_ += ',';
      const char* level = o->GetString(attrs[1]);
      Str(level ? level : "2;1");
      line_ += ')';
    }
    line_ += ';';
    out_.EndLine();
  }
  void TextList(RoseAggregate* a) {
    line_ += '(';
    if (!a || a->Size() == 0) Str("");
    for (size_t i = 0; a && i < a->Size(); ++i) {
      if (i) line_ += ',';
      Str(a->GetString(i) ? a->GetString(i) : "");
    }
    line_ += ')';
  }
  void Str(std::string_view s) {
    line_ += '\'';
    if (!EncodeString(s, line_)) Lost("text not valid UTF-8 written with U+FFFD");
    line_ += '\'';
  }

  void Params(RoseObject* o) {
    const RoseDomain* d = o->Domain();
    const auto& attrs = d->Attributes();
    const uint64_t* slots = o->Slots();
    line_ += '(';
    for (size_t i = 0; i < attrs.size(); ++i) {
      if (i) line_ += ',';
      if (d->IsDerived(i)) {
        line_ += '*';
        continue;
      }
      Value(attrs[i]->Domain(), slots[i], 0);
    }
    line_ += ')';
  }

  // Writes an entity reference; false (nothing written) when it is lost.
  bool Ref(RoseObject* t) {
    if (t->IsUnresolved() && t->Design() == d_ && RoseStore::ImplOf(d_)->IsComplex(t->EntityId())) {
      line_ += '#';
      Int(static_cast<int64_t>(t->EntityId()));
      return true;
    }
    if (t->IsUnresolved()) {
      Lost("unresolved reference #" + std::to_string(t->EntityId()) + " written as unset");
      return false;
    }
    if (t->IsTrashed()) {
      Lost("reference to trashed #" + std::to_string(t->EntityId()) + " written as unset");
      return false;
    }
    if (t->Design() != d_) {
      Lost("reference to an instance of another design written as unset");
      return false;
    }
    line_ += '#';
    Int(static_cast<int64_t>(t->EntityId()));
    return true;
  }

  // A value of a declared type; false when the value was lost.
  bool Value(const RoseDomain* type, uint64_t v, int depth) {
    const RoseDomain* r = type->Resolved();
    RoseKind k = r->Kind();
    if (!IsSetRaw(k, v) || depth > 64) {
      line_ += '$';
      return true;
    }
    switch (k) {
      case RoseKind::Integer:
        Int(static_cast<int64_t>(v));
        return true;
      case RoseKind::Real: {
        double x = BitsReal(v);
        if (!std::isfinite(x)) {
          Lost("NaN or infinity written as unset");
          line_ += '$';
          return false;
        }
        FormatReal(x, line_);
        return true;
      }
      case RoseKind::Boolean:
      case RoseKind::Logical:
        line_ += v == ROSE_TRUE ? ".T." : v == ROSE_FALSE ? ".F." : ".U.";
        return true;
      case RoseKind::Enum: {
        const char* n = r->EnumeratorName(static_cast<int>(static_cast<int64_t>(v)));
        if (!n) {
          Lost("enumeration value out of range written as unset");
          line_ += '$';
          return false;
        }
        line_ += '.';
        line_ += n;
        line_ += '.';
        return true;
      }
      case RoseKind::String:
        Str(reinterpret_cast<const char*>(v));
        return true;
      case RoseKind::Binary:
        line_ += '"';
        line_ += reinterpret_cast<const char*>(v);
        line_ += '"';
        return true;
      case RoseKind::Entity:
        if (!Ref(reinterpret_cast<RoseObject*>(v))) {
          line_ += '$';
          return false;
        }
        return true;
      case RoseKind::Select: {
        auto* s = reinterpret_cast<RoseSelect*>(v);
        RoseDomain* m = s->Member();
        if (!m || !s->IsSet()) {
          line_ += '$';
          return true;
        }
        if (m->Resolved()->IsEntity()) {
          if (!Ref(s->GetObject())) {
            line_ += '$';
            return false;
          }
          return true;
        }
        line_ += m->UpperName();
        line_ += '(';
        bool ok = Value(m, s->Raw(), depth + 1);
        line_ += ')';
        return ok;
      }
      case RoseKind::Aggregate: {
        auto* a = reinterpret_cast<RoseAggregate*>(v);
        const RoseDomain* e = r->ElementType();
        line_ += '(';
        bool first = true;
        const RoseKind ek = a->ElementKind();
        const uint64_t* elems = a->Data();
        // Elements written here as Value would write them, without its call: references that are kept
        // and real numbers that are set and finite (most elements of most files).
        const bool quick = depth + 1 <= 64;
        for (size_t i = 0, n = a->Size(); i < n; ++i) {
          uint64_t ev = elems[i];
          if (ek == RoseKind::Entity) {
            auto* t = reinterpret_cast<RoseObject*>(ev);
            if (!t || (t->IsUnresolved() && !RoseStore::ImplOf(d_)->IsComplex(t->EntityId())) || t->IsTrashed() ||
                t->Design() != d_) {
              if (t) Ref(t);  // reports
              continue;       // dropped inside aggregates
            }
            if (quick) {
              line_ += first ? "#" : ",#";
              first = false;
              Int(static_cast<int64_t>(t->EntityId()));
              continue;
            }
          }
          if (!first) line_ += ',';
          first = false;
          if (ek == RoseKind::Real && quick && IsSetRaw(ek, ev) && std::isfinite(BitsReal(ev))) {
            FormatReal(BitsReal(ev), line_);
            continue;
          }
          Value(e, ev, depth + 1);
        }
        line_ += ')';
        return true;
      }
      default:
        line_ += '$';
        return true;
    }
  }

  RoseDesign* d_;
  Out& out_;
  std::string fileName_;
  std::string& line_;  // the output's text: written in place
  RoseObject* cur_ = nullptr;
  uint64_t errors_ = 0;
};

}  // namespace

bool RoseDesign::WriteTo(std::string& out) {
  if (!schema_) return false;
  // Room for the likely size (instances take some 60 bytes each): growing
  // a string of a hundred megabytes by doubling copies it again and again.
  const size_t want = out.size() + static_cast<size_t>(count_) * 80 + 4096;
  if (out.capacity() < want) {
    out.reserve(want);
    AdviseHuge(out.data(), out.capacity());
  }
  Out o(&out);
  Writer w(this, o, name_);
  return w.Run();
}

bool RoseDesign::SaveAs(const std::string& path, std::string* error) {
  if (!schema_) {
    if (error) *error = path + ": the design has no schema";
    return false;
  }
  hsa::AtomicFile file;
  std::string why;
  if (!file.Create(path, &why)) {
    RoseErrorReporter::Report(1, why);
    if (error) *error = why;
    return false;
  }
  std::string base = path;
  if (size_t slash = path.find_last_of('/'); slash != std::string::npos) base = path.substr(slash + 1);
  bool ok;
  {
    Out o(file.Fd());
    Writer w(this, o, base);
    ok = w.Run();
    if (!ok) why = file.TempPath() + ": cannot write" + (o.Error() ? std::string(": ") + std::strerror(o.Error()) : "");
  }
  if (ok && !file.Commit(&why)) ok = false;
  if (!ok) {
    file.Abandon();
    RoseErrorReporter::Report(1, why + "; the old file is unchanged");
    if (error) *error = why;
    return false;
  }
  return true;
}
