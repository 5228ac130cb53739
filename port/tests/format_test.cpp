#include "hsa/port/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "hsa/port/cstring.h"
#include "hsa/port/powers.h"
#include "hsa/port/wstring.h"

namespace {

std::wstring ViaVaList(const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::wstring r = pw::VFormatW(fmt, ap);
  va_end(ap);
  return r;
}

std::string ViaVaListA(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string r = pw::VFormatA(fmt, ap);
  va_end(ap);
  return r;
}

// A number through the narrow and the wide formatter (and through a va_list when asked) as the
// C library's snprintf writes it.
void ExpectAsTheCLibrary(const char* format, double v, bool viaVaList) {
  char want[1500];
  std::snprintf(want, sizeof want, format, v);
  const std::string narrow = want;
  const std::wstring wideFormat(format, format + std::strlen(format));
  EXPECT_EQ(pw::FormatA(format, v), narrow) << format << " of " << v;
  EXPECT_EQ(pw::FormatW(wideFormat.c_str(), v), std::wstring(narrow.begin(), narrow.end())) << format << " of " << v;
  if (viaVaList) {
    EXPECT_EQ(ViaVaListA(format, v), narrow) << format << " of " << v;
  }
}

struct Case {
  std::wstring got;
  const wchar_t* want;
};

TEST(Format, WideConversionsFollowTheHostsRules) {
  const std::int64_t two40 = std::int64_t{1} << 40;
  const Case cases[] = {
      // string kinds in a wide format: %s wide, %hs and %S narrow UTF-8
      {pw::FormatW(L"%s|%ls|%hs|%S", L"w", L"l", "h", "S"), L"w|l|h|S"},
      {pw::FormatW(L"%hs", "gr\xC3\xBC\xC3\x9F"), L"gr\u00FC\u00DF"},
      {pw::FormatW(L"[%5s][%-5s][%.2s][%05s]", L"ab", L"ab", L"abcd", L"ab"), L"[   ab][ab   ][ab][000ab]"},
      // widths and precisions count UTF-16 units and never split a character
      {pw::FormatW(L"[%4s][%.2s][%.1s][%3hs][%s]", L"a\U0001F600", L"a\U0001F600", L"\U0001F600b", "\xC3\xA9",
                   std::wstring_view(L"abc", 2)),
       L"[ a\U0001F600][a][][  \u00E9][ab]"},
      {pw::FormatW(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
      {pw::FormatW(L"%hs", static_cast<const char*>(nullptr)), L"(null)"},
      // 64-bit and sized integers
      {pw::FormatW(L"%I64d %lld %I64u %I64x", two40, two40, two40, two40),
       L"1099511627776 1099511627776 1099511627776 10000000000"},
      {pw::FormatW(L"%d %i %u %x %X %o", -42, 7, -1, 255, 255, 8), L"-42 7 4294967295 ff FF 10"},
      {pw::FormatW(L"%hd %hhu %zd %Iu", 70000, 257, std::size_t{12}, std::size_t{13}), L"4464 1 12 13"},
      {pw::FormatW(L"[%5d][%-5d][%05d][%+d][% d][%.3d][%#x][%#o]", 42, 42, -42, 5, 5, 7, 255, 8),
       L"[   42][42   ][-0042][+5][ 5][007][0xff][010]"},
      {pw::FormatW(L"[%*d][%-*d][%.*f]", 4, 1, 4, 2, 2, 3.14159), L"[   1][2   ][3.14]"},
      // reals: C99 forms with two-digit exponents
      {pw::FormatW(L"%f %.2f %e %E", 1.5, 2.345, 12345.678, 0.00012), L"1.500000 2.35 1.234568e+04 1.200000E-04"},
      {pw::FormatW(L"%g %g %g %g %g %G", 0.0001, 0.00001, 123456.0, 1234567.0, 100.0, 1e-10),
       L"0.0001 1e-05 123456 1.23457e+06 100 1E-10"},
      {pw::FormatW(L"%g %.3g %#g %g", 2.5, 3.14159, 1.0, -0.0), L"2.5 3.14 1.00000 -0"},
      {pw::FormatW(L"[%8.3f][%-8.2f][%08.2f][%+.1f]", 3.14159, 2.5, -2.5, 2.0),
       L"[   3.142][2.50    ][-0002.50][+2.0]"},
      {pw::FormatW(L"%lf %f %f", 0.1, 1.0 / 0.0, -1.0 / 0.0), L"0.100000 inf -inf"},
      // characters, pointers, percent
      {pw::FormatW(L"%c%c%hc%%", L'A', wchar_t(0x1F600), 'b'), L"A\U0001F600b%"},
      {pw::FormatW(L"%p", reinterpret_cast<void*>(0x1234)), L"0000000000001234"},
      // unknown conversions and %n are copied as they stand
      {pw::FormatW(L"%y %5k %n|%", 1), L"%y %5k %n|%"},
      // a string to a number conversion (and the reverse) is not read as one
      {pw::FormatW(L"%d|%s", L"text", 5), L"%d|%s"},
      // missing arguments
      {pw::FormatW(L"%d and %s and %*d"), L"%d and %s and %*d"},
      {pw::FormatW(L"%d %d", 1), L"1 %d"},
      // numbers convert by value between integer and real conversions
      {pw::FormatW(L"%d %f", 2.9, 3), L"2 3.000000"},
      // string objects are accepted by value
      {pw::FormatW(L"%s %s %hs", std::wstring(L"ws"), CString(L"cs"), std::string("ns")), L"ws cs ns"},
      {pw::FormatW(L"%s", WString(L"host")), L"host"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, NumbersReadAsTheCLibraryWritesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,     -0.0,         1.0,      -1.0,     0.1,       1.0 / 3,     2.5,    0.5,      1e-5,
                           1e-4,    9.99995e-5,   99999.95, 999999.4, 9999995.0, 123456789.0, 1e15,   1e16,     1e17,
                           1e21,    -1e-300,      4.35,     1e14,     1234.5,    0.00012345,  1e-307, 2.5e-310, DBL_MAX,
                           DBL_MIN, DBL_TRUE_MIN, inf,      -inf,     nan,       -nan};
  const char* const formats[] = {"%g",    "%G",     "%.0g",  "%.1g",  "%.3g",     "%.15g",   "%.17g",
                                 "%.30g", "%.350g", "%#g",   "%#.0g", "%12.4g|",  "%-12g|",  "%012g",
                                 "%+g",   "% G",    "%f",    "%.0f",  "%#.0f",    "%.3f",    "%F",
                                 "%e",    "%.0e",   "%#.0e", "%.12E", "%+010.3e", "v=%.15g;"};
  for (const char* f : formats)
    for (const double v : values) ExpectAsTheCLibrary(f, v, true);
  // '#' keeps the zeros when rounding carries into the next power of ten (the
  // C library here drops them there).
  EXPECT_EQ(pw::FormatW(L"%#.3g|%#g|%g", 999.9, 999999.5, 999999.5), L"1.00e+03|1.00000e+06|1e+06");
}

// The general form takes a value's shortest digits where they are its digits at the precision
// (whole numbers, at most 15 digits of a normal number): generated whole numbers, micro-rounded
// numbers, numbers of 14 to 17 digits and bit patterns of every magnitude, and the edges of both.
TEST(Format, GeneralFormOfGeneratedNumbersAsTheCLibraryWritesIt) {
  std::vector<double> values = {9007199254740991.0, 9007199254740992.0, 9007199254740994.0,
                                999999999999999.0,  1e15 + 1,           123456789012345.0,
                                0.1 + 0.2,          99999.999999,       DBL_MIN,
                                3 * DBL_MIN,        DBL_MIN / 3,        9.99999999999999e-5};
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t r = next();
    const int digits = 1 + static_cast<int>(r % 17);
    const double mantissa = static_cast<double>(next() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
    values.push_back(std::floor(mantissa) / 1e6);
    values.push_back(mantissa * std::pow(10.0, static_cast<int>(next() % 60) - 30));
    values.push_back(static_cast<double>(next() >> (r % 64)));
    double bits;
    const std::uint64_t pattern = next();
    std::memcpy(&bits, &pattern, sizeof bits);
    if (std::isfinite(bits)) values.push_back(bits);
  }
  const char* const formats[] = {"%g", "%G", "%.1g", "%.3g", "%.14g", "%.15g", "%.16g", "%.17g", "%.30g", "%9.2g|"};
  for (const char* f : formats)
    for (const double v : values) {
      ExpectAsTheCLibrary(f, v, false);
      if (HasFailure()) return;
    }
  // The same text without a string, negative and non-finite numbers too.
  values.insert(values.end(), {-0.0, -2.5, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
  char want[1500];
  wchar_t got[pw::kGeneralChars];
  for (const int precision : {1, 6, 15, 16, 30})
    for (const double v : values) {
      std::snprintf(want, sizeof want, "%.*g", precision, v);
      const std::string narrow = want;
      const std::size_t length = pw::FormatGeneral(got, v, precision);
      EXPECT_EQ(std::wstring(got, length), std::wstring(narrow.begin(), narrow.end())) << precision << " of " << v;
      EXPECT_EQ(got[length], L'\0');
      if (HasFailure()) return;
    }
}

TEST(Format, ResultsGrowAsNeeded) {
  // 309 integer digits and 350 decimals
  EXPECT_EQ(pw::FormatW(L"%.350f", 1e308).size(), 309u + 1u + 350u);
  EXPECT_EQ(pw::FormatW(L"%s", std::wstring(100000, L'x')).size(), 100000u);
  EXPECT_EQ(pw::FormatW(L"%3000d|", 1).size(), 3001u);
}

TEST(Format, NarrowFormatSwapsTheStringKinds) {
  EXPECT_EQ(pw::FormatA("%s|%hs|%ls|%S", "n", "h", L"l\u00E9", L"S"), "n|h|l\xC3\xA9|S");
  EXPECT_EQ(pw::FormatA("%5.1f|%-4d|%c", 2.25, 7, 'x'), "  2.2|7   |x");
  // precision never cuts a UTF-8 sequence in two
  EXPECT_EQ(pw::FormatA("%.2s", "a\xC3\xA9"), "a");
}

TEST(Format, VaListReadsWhatTheConversionsSay) {
  const std::int64_t two40 = std::int64_t{1} << 40;
  EXPECT_EQ(ViaVaList(L"%s %hs %S %d %I64d %lld %f %c %u", L"w", "h", "S", -3, two40, two40, 0.5, L'z', 4000000000u),
            L"w h S -3 1099511627776 1099511627776 0.500000 z 4000000000");
  EXPECT_EQ(ViaVaList(L"%s|%hs", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)),
            L"(null)|(null)");
  EXPECT_EQ(ViaVaListA("%s %ls %g", "n", L"w", 0.25), "n w 0.25");
}

TEST(Format, BoundedFormattingNeverSplitsACharacter) {
  wchar_t buf[6];
  // "ab" + U+1F600 (2 units) + "c" = 5 units: fits a 6-unit buffer exactly.
  EXPECT_FALSE(pw::FormatWN(buf, 6, L"%s%c%s", L"ab", wchar_t(0x1F600), L"c"));
  EXPECT_EQ(std::wstring(buf), L"ab\U0001F600c");
  // With 4 units only "ab" fits (3 units + terminator would split the pair).
  EXPECT_TRUE(pw::FormatWN(buf, 4, L"%s%c", L"ab", wchar_t(0x1F600)));
  EXPECT_EQ(std::wstring(buf), L"ab");
  EXPECT_TRUE(pw::FormatWN(buf, 1, L"%d", 12));
  EXPECT_EQ(std::wstring(buf), L"");
}

TEST(Format, FormatOfCStringAndWString) {
  CString s;
  s.Format(L"%d-%s", 3, L"x");
  EXPECT_EQ(s, L"3-x");
  s.AppendFormat(L"/%hs", "y");
  EXPECT_EQ(s, L"3-x/y");
  WString w;
  w.Sprintf(L"%s has %d", L"wall", 2);
  EXPECT_EQ(w, L"wall has 2");
}

// Inside the table and on both sides of it, every power is the one pow gives.
TEST(Format, PowersOfTenAreThoseOfPow) {
  for (int n = -30; n <= 30; ++n) EXPECT_EQ(pw::PowerOfTen(n), std::pow(10.0, n)) << n;
}

}  // namespace
