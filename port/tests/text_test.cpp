/*
 * Tests the pw text layer: UTF-8 conversion with U+FFFD or Latin-1 fallback, UTF-16 lengths,
 * truncation and ordering, Win32-style code-page calls, locale-independent mbstowcs and wcstombs,
 * ASCII-only character classes and case folding, and shortest round-trip number text. The Assign*
 * functions are checked by writing again and again into one string pre-filled with longer text,
 * which catches leftover content.
 */
#include "hsa/port/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "hsa/port/ctype.h"
#include "hsa/port/textutil.h"

namespace {

TEST(Text, Utf8RoundTripsNonAsciiAndAstralCharacters) {
  // The NUL case is built with std::wstring because a literal would end at the NUL and lose "after
  // nul".
  const std::wstring cases[] = {L"",
                                L"plain",
                                L"Stra\u00DFe \u00E9\u00E8",
                                L"\u65E5\u672C\u8A9E",
                                L"\U0001F600x\U00010348",
                                std::wstring(1, L'\0') + L"after nul",
                                L"ASCII first, then \u00E9, then ASCII again"};
  std::string room = "what an earlier, longer text left";  // encoded into again and again
  for (const auto& w : cases) {
    EXPECT_EQ(pw::FromUtf8(pw::ToUtf8(w)), w);
    // AssignToUtf8 must replace all of room, shrinking it when the new text is shorter.
    pw::AssignToUtf8(room, w);
    EXPECT_EQ(room, pw::ToUtf8(w));
  }
  EXPECT_EQ(pw::ToUtf8(L"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
  // The literal is split because a hex escape takes every hex digit that follows: written as one
  // piece, the 'c' and 'd' after the first escape would join it.
  EXPECT_EQ(pw::ToUtf8(L"ab\u00E9cd\u65E5e"),
            "ab\xC3\xA9"
            "cd\xE6\x97\xA5"
            "e");
  EXPECT_EQ(pw::FromUtf8("ab\xC3\xA9"
                         "cd\xE6\x97\xA5"
                         "e"),
            L"ab\u00E9cd\u65E5e");
}

// ASCII around one other character, at every place of texts up to past two eight-byte words, both ways.
TEST(Text, Utf8WithOneOtherCharacterAnywhere) {
  // Three odd characters: a valid two-byte UTF-8 sequence, a lone byte that is invalid UTF-8
  // (U+FFFD from FromUtf8, itself from the Latin-1 fallback), and the last ASCII code, 0x7F.
  const struct {
    const char* bytes;
    wchar_t utf8, latin1;
  } others[] = {{"\xC3\xA9", L'\u00E9', L'\u00E9'}, {"\xE9", L'\uFFFD', L'\u00E9'}, {"\x7F", L'\x7F', L'\x7F'}};
  std::wstring room = L"what an earlier, longer text left";  // decoded into again and again
  std::string narrowRoom = "what an earlier, longer text left";
  for (const auto& other : others)
    for (std::size_t length = 0; length <= 18; ++length)
      for (std::size_t at = 0; at <= length; ++at) {
        std::string bytes;
        std::wstring utf8, latin1;
        // Builds `length` letters from 'a' with the odd character inserted before letter `at`; i
        // runs to length inclusive so that at == length puts it at the end.
        for (std::size_t i = 0; i <= length; ++i) {
          if (i == at) {
            bytes += other.bytes;
            utf8 += other.utf8;
            latin1 += other.latin1;
          }
          if (i == length) break;
          const char c = static_cast<char>('a' + i);
          bytes += c;
          utf8 += static_cast<wchar_t>(c);
          latin1 += static_cast<wchar_t>(c);
        }
        SCOPED_TRACE(bytes);
        EXPECT_EQ(pw::FromUtf8(bytes), utf8);
        EXPECT_EQ(pw::FromUtf8OrLatin1(bytes), latin1);
        pw::AssignFromUtf8(room, bytes);
        EXPECT_EQ(room, utf8);
        // The invalid byte has no wide form that encodes back to it, so only the other two cases
        // are checked in the UTF-8 direction.
        if (other.utf8 != L'\uFFFD') {
          EXPECT_EQ(pw::ToUtf8(utf8), bytes);
          pw::AssignToUtf8(narrowRoom, utf8);
          EXPECT_EQ(narrowRoom, bytes);
        }
        // Every other character is one-byte ASCII, so the odd character sits at wide index `at`;
        // cutting it from both sides must leave matching pure ASCII.
        EXPECT_EQ(pw::FromUtf8(bytes.substr(0, at) + bytes.substr(at + std::strlen(other.bytes))),
                  utf8.substr(0, at) + utf8.substr(at + 1));
      }
}

// Each bad byte becomes its own U+FFFD, so the two-byte overlong form gives two and the three-byte
// surrogate and truncated forms give three. FromUtf8OrLatin1 still decodes valid sequences as
// UTF-8 and reads only the bad bytes as Latin-1, as the second case shows.
TEST(Text, InvalidInputIsReplacedNeverPassedOn) {
  struct Case {
    const char* bytes;
    const wchar_t* utf8;    // FromUtf8
    const wchar_t* latin1;  // FromUtf8OrLatin1
  } const cases[] = {
      {"caf\xE9", L"caf\uFFFD", L"caf\u00E9"},                         // Latin-1 byte alone
      {"\xC3\xA9t\xE9", L"\u00E9t\uFFFD", L"\u00E9t\u00E9"},           // valid UTF-8 beside Latin-1
      {"\xC0\xAF", L"\uFFFD\uFFFD", L"\u00C0\u00AF"},                  // overlong "/"
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD", L"\u00ED\u00A0\u0080"},  // encoded surrogate
      {"\xF0\x9F\x98", L"\uFFFD\uFFFD\uFFFD", L"\u00F0\u009F\u0098"},  // truncated sequence
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pw::FromUtf8(c.bytes), c.utf8) << c.bytes;
    EXPECT_EQ(pw::FromUtf8OrLatin1(c.bytes), c.latin1) << c.bytes;
  }
  // Code points that are not characters never reach UTF-8 output.
  EXPECT_EQ(pw::ToUtf8(std::wstring{wchar_t(0xD800), L'a', wchar_t(0x110000)}),
            "\xEF\xBF\xBD"
            "a\xEF\xBF\xBD");
}

TEST(Text, Utf16LengthsAndTruncationKeepPairsWhole) {
  // Lengths count UTF-16 units: a character above U+FFFF counts as 2, so "a" plus the emoji is 3.
  EXPECT_EQ(pw::Utf16Length(L"abc"), 3u);
  EXPECT_EQ(pw::Utf16Length(L"a\U0001F600"), 3u);
  EXPECT_EQ(pw::Utf16Length(static_cast<const wchar_t*>(nullptr)), 0u);

  constexpr const wchar_t* kMixed = L"ab\U0001F600c";
  constexpr const wchar_t* kPairs = L"\U0001F600\U0001F600";
  // units is the room given, including the terminator. For kMixed with 5, four units fit: 'a', 'b'
  // and the pair, but not 'c'.
  struct Case {
    const wchar_t* text;
    std::size_t units;
    const wchar_t* want;
    bool truncated;
  } const cases[] = {
      {kMixed, 9, kMixed, false},                                      // room for every character as a pair
      {kMixed, 8, kMixed, false},         {kMixed, 6, kMixed, false},  // 5 units + terminator
      {kMixed, 5, L"ab\U0001F600", true}, {kMixed, 4, L"ab", true},    // the pair would need units 3 and 4
      {kMixed, 3, L"ab", true},           {kMixed, 1, L"", true},
      {kPairs, 5, kPairs, false},  // two pairs + terminator, exactly
      {kPairs, 4, L"\U0001F600", true},
  };
  for (const auto& c : cases) {
    wchar_t buf[12];
    // Filling with '#' shows whether anything was written at or past buf[c.units].
    std::fill(std::begin(buf), std::end(buf), L'#');
    EXPECT_EQ(pw::CopyTruncUtf16(buf, c.units, c.text), c.truncated) << c.units;
    EXPECT_EQ(std::wstring(buf), c.want) << c.units;
    EXPECT_EQ(buf[c.units], L'#') << c.units;  // nothing written past the room given
  }
  wchar_t buf[2];
  // A null source gives an empty string and does not count as truncated.
  EXPECT_FALSE(pw::CopyTruncUtf16(buf, 2, nullptr));
  EXPECT_EQ(buf[0], L'\0');
}

TEST(Text, SixteenBitRecordsAndOrder) {
  EXPECT_EQ(pw::ToU16(L"a\U0001F600"), (std::u16string{u'a', char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(pw::FromU16(u"a\xD83D\xDE00"), L"a\U0001F600");
  // unpaired surrogates become U+FFFD in either direction
  EXPECT_EQ(pw::FromU16(std::u16string{char16_t(0xDE00), u'x', char16_t(0xD83D)}), L"\uFFFDx\uFFFD");
  EXPECT_EQ(pw::ToU16(std::wstring{wchar_t(0xDC00)}), u"\uFFFD");
  // UTF-16 order puts characters above U+FFFF before U+E000..U+FFFF.
  EXPECT_LT(pw::CompareUtf16(L"\U0001F600", L"\uFF01"), 0);
  EXPECT_GT(pw::CompareUtf16(L"\uFF01", L"\U0001F600"), 0);
  EXPECT_LT(pw::CompareUtf16(L"ab", L"abc"), 0);
  EXPECT_EQ(pw::CompareUtf16(L"\u00E9", L"\u00E9"), 0);
  // An ordinal comparison with no case folding: 'B' (0x42) sorts before 'a' (0x61).
  EXPECT_LT(pw::CompareUtf16(L"B", L"a"), 0);
}

TEST(Text, CodePageConversionsAskSizeAndReportInvalidInput) {
  // size 0 asks for the size; -1 includes the terminator
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00E9a", -1, nullptr, 0, nullptr, nullptr), 4);
  char out[8] = {};
  // CP_ACP gives the same bytes as CP_UTF8 here.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u00E9a", -1, out, sizeof out, nullptr, nullptr), 4);
  EXPECT_STREQ(out,
               "\xC3\xA9"
               "a");
  EXPECT_FALSE(pw::LastConversionFailed());
  // too small a buffer fails
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00E9a", -1, out, 2, nullptr, nullptr), 0);
  // an unpaired surrogate becomes "?" and is reported
  BOOL used = FALSE;
  const wchar_t bad[] = {L'x', wchar_t(0xD800), 0};
  // With an explicit length of 2, no terminator is written or counted, so the output is read back
  // as exactly two bytes.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, bad, 2, out, sizeof out, nullptr, &used), 2);
  EXPECT_EQ(std::string(out, 2), "x?");
  EXPECT_TRUE(used);
  EXPECT_TRUE(pw::LastConversionFailed());
  // WC_ERR_INVALID_CHARS makes the same input fail with 0 instead of being substituted.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, bad, 2, out, sizeof out, nullptr, nullptr), 0);
  // unsupported code page
  EXPECT_EQ(WideCharToMultiByte(1252, 0, L"a", 1, out, sizeof out, nullptr, nullptr), 0);

  wchar_t wide[8] = {};
  // The count is in wchar_t elements: one for the emoji, one for 'z', one for the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80z", -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80z", -1, wide, 8), 3);
  EXPECT_EQ(std::wstring(wide), L"\U0001F600z");
  EXPECT_FALSE(pw::LastConversionFailed());
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, wide, 8), 2);
  EXPECT_EQ(wide[1], L'\uFFFD');
  EXPECT_TRUE(pw::LastConversionFailed());
  // MB_ERR_INVALID_CHARS turns the substitution just tested into a failure.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8), 0);
}

TEST(Text, MbstowcsIsUtf8WhateverTheLocale) {
  wchar_t w[4];
  // A null destination returns the number of characters needed, without the terminator.
  EXPECT_EQ(pw::Mbstowcs(nullptr, "\xC3\xA9t\xC3\xA9", 0), 3u);
  EXPECT_EQ(pw::Mbstowcs(w, "\xC3\xA9t\xC3\xA9", 4), 3u);
  EXPECT_EQ(std::wstring(w), L"\u00E9t\u00E9");
  // Invalid input returns (size_t)-1, as the C mbstowcs does.
  EXPECT_EQ(pw::Mbstowcs(w, "\xFF", 4), static_cast<std::size_t>(-1));
  char n[4];
  // never a partial character at the end of the buffer
  EXPECT_EQ(pw::Wcstombs(n, L"a\u00E9\u00E9", 4), 3u);
  EXPECT_EQ(std::string(n, 3), "a\xC3\xA9");
}

TEST(Text, CharacterClassesAreAscii) {
  struct Case {
    wchar_t c;
    bool space, alpha, digit, punct;
  } const cases[] = {
      {L' ', true, false, false, false},       {L'\t', true, false, false, false},
      {L'a', false, true, false, false},       {L'Z', false, true, false, false},
      {L'7', false, false, true, false},       {L'.', false, false, false, true},
      {L'\u00E9', false, false, false, false}, {L'\u00A0', false, false, false, false},
      {L'\u0663', false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pw::IsSpace(c.c), c.space) << int(c.c);
    EXPECT_EQ(pw::IsAlpha(c.c), c.alpha) << int(c.c);
    EXPECT_EQ(pw::IsDigit(c.c), c.digit) << int(c.c);
    EXPECT_EQ(pw::IsPunct(c.c), c.punct) << int(c.c);
  }
  EXPECT_EQ(pw::ToUpper(L'\u00E9'), L'\u00E9');
  EXPECT_EQ(pw::ToUpper(L'q'), L'Q');
}

TEST(Text, ComparisonsWithoutCaseFoldAsciiLettersOnly) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool equal, starts, ends;  // a equals b, a starts with b, a ends with b
  } const cases[] = {
      {L"IfcWall", L"ifcwall", true, true, true},
      {L"Pset_WallCommon", L"PSET_", false, true, false},
      {L"Door.Width", L"width", false, false, true},
      {L"ab", L"abc", false, false, false},                       // longer than the text
      {L"", L"", true, true, true},                               // empty prefix and suffix
      {L"\u00C9t\u00E9", L"\u00E9T\u00C9", false, false, false},  // non-ASCII letters are not folded
      {L"a[b", L"A{B", false, false, false},                      // '[' and '{' differ by 32 but are no letters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.a) + " / " + pw::ToUtf8(c.b));
    EXPECT_EQ(pw::EqualNoCase(c.a, c.b), c.equal);
    EXPECT_EQ(pw::StartsWithNoCase(c.a, c.b), c.starts);
    EXPECT_EQ(pw::EndsWithNoCase(c.a, c.b), c.ends);
    // Narrow text the same, bytes above 127 never folded.
    EXPECT_EQ(pw::EqualNoCase(pw::ToUtf8(c.a), pw::ToUtf8(c.b)), c.equal);
    EXPECT_EQ(pw::StartsWithNoCase(pw::ToUtf8(c.a), pw::ToUtf8(c.b)), c.starts);
    // A wide text against a narrow ASCII name.
    const std::string name = pw::ToUtf8(c.b);
    // The wide-against-narrow overload is only tested with names that are pure ASCII.
    if (std::all_of(name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 128; })) {
      EXPECT_EQ(pw::EqualNoCase(c.a, name.c_str()), c.equal);
    }
  }
  // The string_view overload is constexpr, so the comparison can be checked at compile time.
  static_assert(pw::EqualNoCase(std::string_view("IFC2X3"), std::string_view("ifc2x3")));
}

}  // namespace

// ShortestText gives the fewest digits that read back as the same double; 1.0/3 needs sixteen, the
// sign of -0 is kept, and infinity is "inf".
TEST(Text, ShortestTextReadsBackAsTheSameNumber) {
  struct Case {
    double value;
    const wchar_t* text;
  } const cases[] = {
      {0.1, L"0.1"},
      {2500.0, L"2500"},
      {-0.0, L"-0"},
      {1e300, L"1e+300"},
      {1.0 / 3, L"0.3333333333333333"},
      {std::numeric_limits<double>::infinity(), L"inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(pw::ShortestText(c.value), c.text);
  // 0.1 + 0.2 is not the double nearest 0.3, so its text must tell them apart, and 5e-324 tests
  // the smallest subnormal.
  for (double v : {0.1 + 0.2, 123456.789e-12, 5e-324})
    EXPECT_EQ(std::strtod(pw::ToUtf8(pw::ShortestText(v)).c_str(), nullptr), v) << v;
}
