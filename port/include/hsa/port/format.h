// printf-style formatting with the host's (Windows) semantics, independent of
// the C library and of the process locale:
//  - wide format: %s %ls wide string, %hs %S narrow UTF-8 string, %c wide and
//    %hc narrow character; narrow format: %s %hs narrow, %ls %S wide;
//  - %d %i %u %x %X %o, size prefixes h hh l ll I64 I32 I z j t; %f %F %e %E
//    %g %G %a %A (two-digit exponents, "." always); %p; %%; flags "-+ #0",
//    width, precision, "*";
//  - a null string prints "(null)"; an unknown conversion is copied as it
//    stands; the result grows as needed.
// The typed entries (FormatW, FormatA, FormatWN) know every argument's kind:
// a missing argument or a string given to a number conversion (or the reverse)
// copies the conversion text literally instead of reading garbage; numbers are
// converted between integer and floating kinds by value. VFormatW/VFormatA
// read a va_list as the conversions say (C-style callers, no checking).
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace pw {

struct FmtArg {
  enum Kind : unsigned char { kInt, kUInt, kDouble, kWStr, kNStr, kPtr };
  Kind kind = kInt;
  unsigned char size = 4;  // bytes of an integer argument (signedness reinterpretation)
  std::size_t len = npos;  // string length, npos = null-terminated
  union {
    long long i;
    unsigned long long u;
    double d;
    const wchar_t* ws;
    const char* ns;
    const void* p;
  };
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  FmtArg() : i(0) {}
};

namespace detail {

template <class T>
FmtArg MakeFmtArg(const T& v) {
  FmtArg a;
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, std::nullptr_t>) {
    a.kind = FmtArg::kPtr;
    a.p = nullptr;
  } else if constexpr (std::is_same_v<D, bool>) {
    a.kind = FmtArg::kInt;
    a.i = v ? 1 : 0;
  } else if constexpr (std::is_enum_v<D>) {
    a.kind = FmtArg::kInt;
    a.size = sizeof(D);
    a.i = static_cast<long long>(v);
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    a.kind = FmtArg::kInt;
    a.size = sizeof(D);
    a.i = static_cast<long long>(v);
  } else if constexpr (std::is_integral_v<D>) {
    a.kind = FmtArg::kUInt;
    a.size = sizeof(D);
    a.u = static_cast<unsigned long long>(v);
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = FmtArg::kDouble;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_same_v<D, std::wstring> || std::is_same_v<D, std::wstring_view>) {
    a.kind = FmtArg::kWStr;
    a.ws = v.data();
    a.len = v.size();
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    a.kind = FmtArg::kNStr;
    a.ns = v.data();
    a.len = v.size();
  } else if constexpr (std::is_convertible_v<const T&, const wchar_t*>) {
    a.kind = FmtArg::kWStr;  // wchar_t arrays and pointers, CString
    a.ws = static_cast<const wchar_t*>(v);
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    a.kind = FmtArg::kNStr;
    a.ns = static_cast<const char*>(v);
  } else if constexpr (std::is_convertible_v<const T&, std::wstring_view>) {
    const std::wstring_view s(v);  // WString and other wide strings
    a.kind = FmtArg::kWStr;
    a.ws = s.data();
    a.len = s.size();
  } else if constexpr (std::is_pointer_v<D>) {
    a.kind = FmtArg::kPtr;
    a.p = static_cast<const void*>(v);
  } else {
    static_assert(std::is_pointer_v<D>, "pw::Format: argument type cannot be formatted");
  }
  return a;
}

}  // namespace detail

// Cores behind the typed entries: n arguments in args.
std::wstring FormatWArgs(const wchar_t* fmt, const FmtArg* args, std::size_t n);
std::string FormatAArgs(const char* fmt, const FmtArg* args, std::size_t n);

// C-style entries (no argument checking, as the C library's).
std::wstring VFormatW(const wchar_t* fmt, va_list ap);
std::string VFormatA(const char* fmt, va_list ap);

template <class... A>
std::wstring FormatW(const wchar_t* fmt, const A&... a) {
  const std::array<FmtArg, sizeof...(A)> args{detail::MakeFmtArg(a)...};
  return FormatWArgs(fmt, args.data(), args.size());
}

template <class... A>
std::string FormatA(const char* fmt, const A&... a) {
  const std::array<FmtArg, sizeof...(A)> args{detail::MakeFmtArg(a)...};
  return FormatAArgs(fmt, args.data(), args.size());
}

// Formats into buf of `units` UTF-16 units (terminator included), never
// splitting a character. Returns true when the text was truncated.
bool FormatWNArgs(wchar_t* buf, std::size_t units, const wchar_t* fmt, const FmtArg* args, std::size_t n);

template <class... A>
bool FormatWN(wchar_t* buf, std::size_t units, const wchar_t* fmt, const A&... a) {
  const std::array<FmtArg, sizeof...(A)> args{detail::MakeFmtArg(a)...};
  return FormatWNArgs(buf, units, fmt, args.data(), args.size());
}

// The text "%.<precision>g" writes for v (precision 1 to 30), into out, which holds
// kGeneralChars; its length. No string is made: for numbers written many times over.
inline constexpr std::size_t kGeneralChars = 40;
std::size_t FormatGeneral(wchar_t* out, double v, int precision);

}  // namespace pw
