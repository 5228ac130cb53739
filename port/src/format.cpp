#include "hsa/port/format.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <sys/types.h>
#include <type_traits>

#include "hsa/port/text.h"

namespace pw {
namespace {

enum class Want { kSigned, kUnsigned, kDouble, kWStr, kNStr, kPtr, kChar };

enum class Size { kNone, kHH, kH, kL, kLL, kBig /*L*/, kSizeT, kI32 };

// Where the arguments come from: a checked array or a va_list.
class Args {
 public:
  virtual ~Args() = default;
  // Answers false when the argument is missing or of the wrong kind (the
  // conversion is then copied literally); a wrong-kind argument is consumed.
  virtual bool Next(Want want, Size size, FmtArg* out) = 0;
};

class ArrayArgs final : public Args {
 public:
  ArrayArgs(const FmtArg* args, std::size_t n) : args_(args), n_(n) {}
  bool Next(Want want, Size, FmtArg* out) override {
    if (i_ >= n_) return false;
    const FmtArg& a = args_[i_++];
    const bool number = a.kind == FmtArg::kInt || a.kind == FmtArg::kUInt || a.kind == FmtArg::kDouble;
    const bool text = a.kind == FmtArg::kWStr || a.kind == FmtArg::kNStr;
    switch (want) {
      case Want::kSigned:
      case Want::kUnsigned:
      case Want::kDouble:
      case Want::kChar:
        if (!number) return false;
        break;
      case Want::kWStr:
      case Want::kNStr:
        // A null pointer (e.g. nullptr) prints "(null)" as a null string does.
        if (!text && !(a.kind == FmtArg::kPtr && a.p == nullptr)) return false;
        break;
      case Want::kPtr:
        break;
    }
    *out = a;
    return true;
  }

 private:
  const FmtArg* args_;
  std::size_t n_;
  std::size_t i_ = 0;
};

class VaArgs final : public Args {
 public:
  explicit VaArgs(va_list ap) { va_copy(ap_, ap); }
  ~VaArgs() override { va_end(ap_); }
  bool Next(Want want, Size size, FmtArg* out) override {
    FmtArg a;
    switch (want) {
      case Want::kSigned:
      case Want::kChar:
        a.kind = FmtArg::kInt;
        switch (size) {
          case Size::kL:
            a.i = va_arg(ap_, long), a.size = sizeof(long);
            break;
          case Size::kLL:
          case Size::kBig:
            a.i = va_arg(ap_, long long), a.size = 8;
            break;
          case Size::kSizeT:
            a.i = va_arg(ap_, ssize_t), a.size = sizeof(ssize_t);
            break;
          default:
            a.i = va_arg(ap_, int), a.size = 4;
            break;
        }
        break;
      case Want::kUnsigned:
        a.kind = FmtArg::kUInt;
        switch (size) {
          case Size::kL:
            a.u = va_arg(ap_, unsigned long), a.size = sizeof(long);
            break;
          case Size::kLL:
          case Size::kBig:
            a.u = va_arg(ap_, unsigned long long), a.size = 8;
            break;
          case Size::kSizeT:
            a.u = va_arg(ap_, size_t), a.size = sizeof(size_t);
            break;
          default:
            a.u = va_arg(ap_, unsigned int), a.size = 4;
            break;
        }
        break;
      case Want::kDouble:
        a.kind = FmtArg::kDouble;
        a.d = size == Size::kBig ? static_cast<double>(va_arg(ap_, long double)) : va_arg(ap_, double);
        break;
      case Want::kWStr:
        a.kind = FmtArg::kWStr;
        a.ws = va_arg(ap_, const wchar_t*);
        break;
      case Want::kNStr:
        a.kind = FmtArg::kNStr;
        a.ns = va_arg(ap_, const char*);
        break;
      case Want::kPtr:
        a.kind = FmtArg::kPtr;
        a.p = va_arg(ap_, const void*);
        break;
    }
    *out = a;
    return true;
  }

 private:
  va_list ap_;
};

struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  Size size = Size::kNone;
  bool narrowArg = false;  // h / hs / hc
  bool wideArg = false;    // l / w / ls / lc
  char conv = 0;
};

// Output of one element type; lengths of width/precision count UTF-16 units
// for wide output and bytes for narrow output.
template <class Ch>
struct Out;

template <>
struct Out<wchar_t> {
  static std::size_t Length(std::wstring_view s) { return Utf16Length(s); }
  static std::wstring FromNarrow(std::string_view s) { return FromUtf8OrLatin1(s); }
  static std::wstring_view Cut(std::wstring_view s, std::size_t units) {
    return s.substr(0, CharIndexOfUtf16(s, units));
  }
  static std::wstring Char(char32_t c) { return std::wstring(1, static_cast<wchar_t>(c)); }
};

template <>
struct Out<char> {
  static std::size_t Length(std::string_view s) { return s.size(); }
  static std::string FromWide(std::wstring_view s) { return ToUtf8(s); }
  static std::string FromNarrow(std::string_view s) { return std::string(s); }
  static std::string_view Cut(std::string_view s, std::size_t bytes) {
    if (bytes >= s.size()) return s;
    // never end inside a UTF-8 sequence
    while (bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
    return s.substr(0, bytes);
  }
  static std::string Char(char32_t c) { return ToUtf8(std::wstring(1, static_cast<wchar_t>(c))); }
};

template <class Ch>
using Str = std::basic_string<Ch>;

// Appends text, widening ASCII for wide output without a temporary string.
template <class Ch, class B>
void Append(Str<Ch>& out, std::basic_string_view<B> s) {
  if constexpr (std::is_same_v<Ch, B>) {
    out.append(s);
  } else {
    const std::size_t at = out.size();
    out.resize(at + s.size());
    for (std::size_t i = 0; i < s.size(); ++i) out[at + i] = static_cast<Ch>(s[i]);
  }
}

// Pads body (bodyLen units) to the width; zero padding goes after sign and prefix.
template <class Ch, class B>
void Pad(Str<Ch>& out, const Conversion& fields, std::string_view prefix, std::basic_string_view<B> body,
         std::size_t bodyLen, bool zeroPad) {
  const std::size_t len = prefix.size() + bodyLen;
  const std::size_t fill = fields.width > 0 && static_cast<std::size_t>(fields.width) > len ? fields.width - len : 0;
  if (fields.left) {
    Append(out, prefix);
    Append(out, body);
    out.append(fill, Ch(' '));
  } else if (zeroPad) {
    Append(out, prefix);
    out.append(fill, Ch('0'));
    Append(out, body);
  } else {
    out.append(fill, Ch(' '));
    Append(out, prefix);
    Append(out, body);
  }
}

template <class Ch>
void PadAscii(Str<Ch>& out, const Conversion& fields, std::string_view prefix, std::string_view body, bool zeroPad) {
  Pad(out, fields, prefix, body, body.size(), zeroPad);
}

// Text is measured only when a width asks for it.
template <class Ch>
void PadText(Str<Ch>& out, const Conversion& fields, std::type_identity_t<std::basic_string_view<Ch>> body,
             bool zeroPad) {
  Pad(out, fields, std::string_view(), body, fields.width > 0 ? Out<Ch>::Length(body) : 0, zeroPad);
}

template <class Ch>
void FormatInteger(Str<Ch>& out, const Conversion& fields, const FmtArg& a) {
  const bool isSigned = fields.conv == 'd' || fields.conv == 'i';
  bool negative = false;
  unsigned long long mag = 0;
  if (a.kind == FmtArg::kDouble) {
    const double d = std::trunc(a.d);
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
      mag = 0;
    } else {
      const long long v = static_cast<long long>(d);
      negative = isSigned && v < 0;
      mag = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    }
  } else {
    unsigned long long bits = a.kind == FmtArg::kPtr ? reinterpret_cast<std::uintptr_t>(a.p) : a.u;
    // Width of the value: h and hh narrow it; otherwise the argument's own
    // width decides how a negative number reads as unsigned (and back).
    int bytes = a.kind == FmtArg::kPtr ? 8 : a.size;
    if (fields.size == Size::kHH) bytes = 1;
    if (fields.size == Size::kH) bytes = 2;
    if (bytes < 8) bits &= (1ull << (bytes * 8)) - 1;
    if (isSigned) {
      long long v;
      if (bytes < 8) {
        const unsigned long long sign = 1ull << (bytes * 8 - 1);
        v = (bits & sign) ? static_cast<long long>(bits | ~((sign << 1) - 1)) : static_cast<long long>(bits);
      } else {
        v = static_cast<long long>(bits);
      }
      negative = v < 0;
      mag = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    } else {
      mag = bits;
    }
  }
  int base = 10;
  const char* digits = "0123456789abcdef";
  if (fields.conv == 'x' || fields.conv == 'X') base = 16;
  if (fields.conv == 'X') digits = "0123456789ABCDEF";
  if (fields.conv == 'o') base = 8;
  std::string num;
  for (unsigned long long m = mag; m != 0; m /= base) num += digits[m % base];
  const int prec = fields.precision < 0 ? 1 : fields.precision;
  if (static_cast<int>(num.size()) < prec) num.append(prec - num.size(), '0');
  num = std::string(num.rbegin(), num.rend());
  std::string prefix;
  if (negative)
    prefix = "-";
  else if (isSigned && fields.plus)
    prefix = "+";
  else if (isSigned && fields.space)
    prefix = " ";
  if (fields.alt && mag != 0 && base == 16) prefix += fields.conv == 'X' ? "0X" : "0x";
  if (fields.alt && base == 8 && (num.empty() || num[0] != '0')) num = "0" + num;
  PadAscii(out, fields, prefix, num, fields.zero && !fields.left && fields.precision < 0);
}

// Digits of a finite non-negative double: 309 integer digits, the point and
// 350 decimals at most (the precision is bounded to 350).
constexpr std::size_t kDigitsChars = 1100;

char* Chars(char* buf, double v, std::chars_format f, int precision) {
  const auto r = std::to_chars(buf, buf + kDigitsChars, v, f, precision);
  if (r.ec != std::errc()) {
    *buf = '0';
    return buf + 1;
  }
  return r.ptr;
}

// Inserts a point at `at` in [buf, end) and answers the new end.
char* InsertDot(char* at, char* end) {
  std::memmove(at + 1, at, static_cast<std::size_t>(end - at));
  *at = '.';
  return end + 1;
}

char* FindExponent(char* buf, char* end) { return std::find(buf, end, 'e'); }

// %g without '#' from the value's significant digits (n of them, no trailing zero) and its
// decimal exponent x: the C library's shorter style by exponent, trailing zeros dropped.
char* GeneralFromDigits(char* buf, const char* digits, int n, int x, int p) {
  char* out = buf;
  if (x < -4 || x >= p) {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      out = std::copy(digits + 1, digits + n, out);
    }
    *out++ = 'e';
    *out++ = x < 0 ? '-' : '+';
    const int magnitude = x < 0 ? -x : x;
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
  }
  if (x < 0) {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -x - 1, '0');
    return std::copy(digits, digits + n, out);
  }
  const int whole = x + 1;
  out = std::copy(digits, digits + std::min(n, whole), out);
  if (n <= whole) return std::fill_n(out, whole - n, '0');
  *out++ = '.';
  return std::copy(digits + whole, digits + n, out);
}

// %g without '#' at precision p when the value's own digits fit in p, so the long rounding is not
// needed: a whole number (its digits are exact), or at most 15 shortest digits of a normal number
// (the grid of 15 digits is coarser than the doubles': the shortest digits lie within half a
// double's step of the value, nearer than half a step of the grid). Null otherwise.
char* ShortGeneral(char* buf, double v, int p) {
  constexpr double kWholeNumbers = 18446744073709551616.0;  // 2^64: those below fit in 64 bits
  char digits[32];
  int n = 0;
  int x = 0;
  const double millionths = std::nearbyint(v * 1e6);
  if (v < kWholeNumbers && v == std::trunc(v)) {
    n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(v)).ptr - digits);
    x = n - 1;
  } else if (p <= 15 && millionths < 1e15 && millionths / 1e6 == v) {
    // Six decimals at most (measures rounded to millionths): the digits of the whole number of
    // millionths, which is the value's nearest decimal of at most 15 digits.
    n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(millionths)).ptr -
                         digits);
    x = n - 7;
  } else if (p <= 15 && v >= DBL_MIN) {
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific).ptr;
    const char* e = FindExponent(text, end);
    for (const char* c = text; c != e; ++c)
      if (*c != '.') digits[n++] = *c;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, x);
  } else {
    return nullptr;
  }
  while (n > 1 && digits[n - 1] == '0') --n;
  return n <= p ? GeneralFromDigits(buf, digits, n, x, p) : nullptr;
}

// %g without '#' of a finite non-negative value at precision p (at least 1).
char* GeneralChars(char* buf, double v, int p) {
  char* end = ShortGeneral(buf, v, p);
  return end ? end : Chars(buf, v, std::chars_format::general, p);
}

template <class Ch>
void FormatDouble(Str<Ch>& out, const Conversion& fields, const FmtArg& a) {
  double v = a.kind == FmtArg::kDouble ? a.d
             : a.kind == FmtArg::kInt  ? static_cast<double>(a.i)
                                       : static_cast<double>(a.u);
  const char c = fields.conv;
  const bool upper = c == 'E' || c == 'G' || c == 'F' || c == 'A';
  char prefix[4];
  std::size_t prefixLen = 0;
  if (std::signbit(v))
    prefix[prefixLen++] = '-';
  else if (fields.plus)
    prefix[prefixLen++] = '+';
  else if (fields.space)
    prefix[prefixLen++] = ' ';
  v = std::fabs(v);
  if (!std::isfinite(v)) {
    const char* body = std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    PadAscii(out, fields, std::string_view(prefix, prefixLen), body, false);
    return;
  }
  int prec = fields.precision < 0 ? 6 : fields.precision;
  if (prec > 350) prec = 350;
  char buf[kDigitsChars + 1];  // one more for an inserted point
  char* end = buf;
  switch (c) {
    case 'f':
    case 'F':
      end = Chars(buf, v, std::chars_format::fixed, prec);
      if (fields.alt && prec == 0) *end++ = '.';
      break;
    case 'e':
    case 'E':
      end = Chars(buf, v, std::chars_format::scientific, prec);
      if (fields.alt && prec == 0) end = InsertDot(FindExponent(buf, end), end);
      break;
    case 'g':
    case 'G': {
      const int p = prec == 0 ? 1 : prec;
      // The general form with a precision is the C library's %g: the shorter of
      // the two styles by exponent, trailing zeros dropped.
      if (!fields.alt) {
        end = GeneralChars(buf, v, p);
        break;
      }
      // '#' keeps the zeros and always shows the point.
      end = Chars(buf, v, std::chars_format::scientific, p - 1);
      const char* e = FindExponent(buf, end) + 1;
      if (*e == '+') ++e;
      int x = 0;
      std::from_chars(e, end, x);
      if (p > x && x >= -4) end = Chars(buf, v, std::chars_format::fixed, p - 1 - x);
      if (std::find(buf, end, '.') == end) end = InsertDot(FindExponent(buf, end), end);
      break;
    }
    default: {  // 'a', 'A'
      if (fields.precision < 0) {
        const auto r = std::to_chars(buf, buf + kDigitsChars, v, std::chars_format::hex);
        end = r.ptr;
      } else {
        end = Chars(buf, v, std::chars_format::hex, prec);
      }
      prefix[prefixLen++] = '0';
      prefix[prefixLen++] = 'x';
      break;
    }
  }
  if (upper) {
    for (char* ch = buf; ch != end; ++ch)
      if (*ch >= 'a' && *ch <= 'z') *ch = static_cast<char>(*ch - 32);
    for (std::size_t i = 0; i < prefixLen; ++i)
      if (prefix[i] == 'x') prefix[i] = 'X';
  }
  PadAscii(out, fields, std::string_view(prefix, prefixLen), std::string_view(buf, static_cast<std::size_t>(end - buf)),
           fields.zero && !fields.left);
}

template <class Ch>
void FormatString(Str<Ch>& out, const Conversion& fields, const FmtArg& a) {
  // A string of the output's width is padded as it stands; only the other
  // width (and "(null)") is converted into a string of its own.
  Str<Ch> converted;
  std::basic_string_view<Ch> body;
  if (a.kind == FmtArg::kWStr && a.ws) {
    const std::wstring_view s = a.len == FmtArg::npos ? std::wstring_view(a.ws) : std::wstring_view(a.ws, a.len);
    if constexpr (std::is_same_v<Ch, wchar_t>)
      body = s;
    else
      body = converted = Out<Ch>::FromWide(s);
  } else if (a.kind == FmtArg::kNStr && a.ns) {
    const std::string_view s = a.len == FmtArg::npos ? std::string_view(a.ns) : std::string_view(a.ns, a.len);
    if constexpr (std::is_same_v<Ch, char>)
      body = s;
    else
      body = converted = Out<Ch>::FromNarrow(s);
  } else {
    body = converted = Out<Ch>::FromNarrow("(null)");
  }
  if (fields.precision >= 0) body = Out<Ch>::Cut(body, static_cast<std::size_t>(fields.precision));
  PadText(out, fields, body, fields.zero && !fields.left);
}

template <class Ch>
void FormatChar(Str<Ch>& out, const Conversion& fields, const FmtArg& a, bool narrowChar) {
  long long code = a.kind == FmtArg::kDouble ? static_cast<long long>(a.d) : a.i;
  Str<Ch> body;
  if (narrowChar) code &= 0xFF;  // one byte, read as Latin-1
  if (code > 0 && code <= 0x10FFFF) body = Out<Ch>::Char(static_cast<char32_t>(code));
  PadText(out, fields, body, false);
}

template <class Ch>
void FormatPointer(Str<Ch>& out, const Conversion& fields, const FmtArg& a) {
  const std::uintptr_t v = a.kind == FmtArg::kPtr ? reinterpret_cast<std::uintptr_t>(a.p) : a.u;
  std::string num(sizeof(void*) * 2, '0');
  for (std::size_t i = num.size(); i-- > 0;) num[i] = "0123456789ABCDEF"[(v >> ((num.size() - 1 - i) * 4)) & 0xF];
  Conversion widened = fields;
  widened.zero = false;
  PadAscii(out, widened, "", num, false);
}

template <class Ch>
Str<Ch> Run(const Ch* fmt, Args& args) {
  Str<Ch> out;
  if (!fmt) return out;
  const bool wideFormat = sizeof(Ch) == sizeof(wchar_t);
  const Ch* p = fmt;
  while (*p) {
    if (*p != Ch('%')) {
      const Ch* q = p;
      while (*q && *q != Ch('%')) ++q;
      out.append(p, q);
      p = q;
      continue;
    }
    const Ch* start = p++;
    if (*p == Ch('%')) {
      out += Ch('%');
      ++p;
      continue;
    }
    auto literal = [&](const Ch* end) { out.append(start, end); };
    Conversion fields;
    for (;; ++p) {
      if (*p == Ch('-'))
        fields.left = true;
      else if (*p == Ch('+'))
        fields.plus = true;
      else if (*p == Ch(' '))
        fields.space = true;
      else if (*p == Ch('#'))
        fields.alt = true;
      else if (*p == Ch('0'))
        fields.zero = true;
      else
        break;
    }
    bool ok = true;
    auto number = [&](int* v) {
      long long n = 0;
      while (*p >= Ch('0') && *p <= Ch('9')) {
        n = n * 10 + (*p - Ch('0'));
        if (n > 100000) n = 100000;  // bounded: a huge width is a fault, not a request
        ++p;
      }
      *v = static_cast<int>(n);
    };
    if (*p == Ch('*')) {
      ++p;
      FmtArg w;
      if (args.Next(Want::kSigned, Size::kNone, &w)) {
        long long v = w.kind == FmtArg::kDouble ? static_cast<long long>(w.d) : w.i;
        if (v < 0) fields.left = true, v = -v;
        fields.width = static_cast<int>(v > 100000 ? 100000 : v);
      } else {
        ok = false;
      }
    } else {
      number(&fields.width);
    }
    if (*p == Ch('.')) {
      ++p;
      if (*p == Ch('*')) {
        ++p;
        FmtArg w;
        if (args.Next(Want::kSigned, Size::kNone, &w)) {
          const long long v = w.kind == FmtArg::kDouble ? static_cast<long long>(w.d) : w.i;
          fields.precision = v < 0 ? -1 : static_cast<int>(v > 100000 ? 100000 : v);
        } else {
          ok = false;
        }
      } else {
        number(&fields.precision);
      }
    }
    // size prefixes
    if (*p == Ch('h')) {
      ++p;
      fields.narrowArg = true;
      fields.size = Size::kH;
      if (*p == Ch('h')) ++p, fields.size = Size::kHH;
    } else if (*p == Ch('l')) {
      ++p;
      fields.wideArg = true;
      fields.size = Size::kL;
      if (*p == Ch('l')) ++p, fields.size = Size::kLL;
    } else if (*p == Ch('w')) {
      ++p;
      fields.wideArg = true;
    } else if (*p == Ch('L')) {
      ++p;
      fields.size = Size::kBig;
    } else if (*p == Ch('z') || *p == Ch('t')) {
      ++p;
      fields.size = Size::kSizeT;
    } else if (*p == Ch('j') || *p == Ch('q')) {
      ++p;
      fields.size = Size::kLL;
    } else if (*p == Ch('I')) {
      ++p;
      if (p[0] == Ch('6') && p[1] == Ch('4'))
        p += 2, fields.size = Size::kLL;
      else if (p[0] == Ch('3') && p[1] == Ch('2'))
        p += 2, fields.size = Size::kI32;
      else
        fields.size = Size::kSizeT;
    }
    if (!*p) {  // the format ends inside a conversion
      literal(p);
      break;
    }
    const Ch c = *p++;
    fields.conv = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : 0;
    FmtArg a;
    switch (fields.conv) {
      case 'd':
      case 'i':
        if (ok && args.Next(Want::kSigned, fields.size, &a))
          FormatInteger(out, fields, a);
        else
          literal(p);
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        if (ok && args.Next(Want::kUnsigned, fields.size, &a))
          FormatInteger(out, fields, a);
        else
          literal(p);
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (ok && args.Next(Want::kDouble, fields.size, &a))
          FormatDouble(out, fields, a);
        else
          literal(p);
        break;
      case 's':
      case 'S': {
        // Wide format: s wide, S narrow; narrow format: s narrow, S wide.
        // h forces narrow, l/w force wide.
        bool wideStr = (fields.conv == 's') == wideFormat;
        if (fields.narrowArg) wideStr = false;
        if (fields.wideArg) wideStr = true;
        if (ok && args.Next(wideStr ? Want::kWStr : Want::kNStr, fields.size, &a))
          FormatString(out, fields, a);
        else
          literal(p);
        break;
      }
      case 'c':
      case 'C': {
        bool wideChar = (fields.conv == 'c') == wideFormat;
        if (fields.narrowArg) wideChar = false;
        if (fields.wideArg) wideChar = true;
        if (ok && args.Next(Want::kChar, Size::kNone, &a))
          FormatChar(out, fields, a, !wideChar);
        else
          literal(p);
        break;
      }
      case 'p':
        if (ok && args.Next(Want::kPtr, fields.size, &a))
          FormatPointer(out, fields, a);
        else
          literal(p);
        break;
      default:  // unknown conversion (and %n): copied as it stands
        literal(p);
        break;
    }
  }
  return out;
}

}  // namespace

std::wstring FormatWArgs(const wchar_t* fmt, const FmtArg* args, std::size_t n) {
  ArrayArgs a(args, n);
  return Run<wchar_t>(fmt, a);
}

std::string FormatAArgs(const char* fmt, const FmtArg* args, std::size_t n) {
  ArrayArgs a(args, n);
  return Run<char>(fmt, a);
}

std::wstring VFormatW(const wchar_t* fmt, va_list ap) {
  VaArgs a(ap);
  return Run<wchar_t>(fmt, a);
}

std::string VFormatA(const char* fmt, va_list ap) {
  VaArgs a(ap);
  return Run<char>(fmt, a);
}

std::size_t FormatGeneral(wchar_t* out, double v, int precision) {
  char buf[kDigitsChars + 1];
  char* end = buf;
  if (std::signbit(v)) *end++ = '-';
  const double magnitude = std::fabs(v);
  if (std::isnan(magnitude))
    end = std::copy_n("nan", 3, end);
  else if (std::isinf(magnitude))
    end = std::copy_n("inf", 3, end);
  else
    end = GeneralChars(end, magnitude, std::clamp(precision, 1, 30));
  const auto length = static_cast<std::size_t>(end - buf);
  std::copy(buf, end, out);
  out[length] = L'\0';
  return length;
}

bool FormatWNArgs(wchar_t* buf, std::size_t units, const wchar_t* fmt, const FmtArg* args, std::size_t n) {
  const std::wstring text = FormatWArgs(fmt, args, n);
  return CopyTruncUtf16(buf, units, text.c_str());
}

}  // namespace pw
