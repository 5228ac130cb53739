// The STEP string codec: wide text to UTF-8 and back, its error texts.
#include <string>

#include <gtest/gtest.h>
#include <velmora/step/StepCodec.h>

namespace {

// One row of the encode table: the wide text (null in one row), the code page handed to the
// encoder, and the bytes that every encode overload must give back; `what` names the row in
// failure messages.
struct EncodeCase {
  const char* what;
  const wchar_t* text;
  unsigned codePage;
  std::string expected;
};

TEST(StepCodec, EncodeTable) {
  // 600 copies of é, each two UTF-8 bytes (C3 A9), so the expected output is 1200 bytes.
  const std::wstring accents(600, L'\u00e9');
  const std::string accentsUtf8 = [] {
    std::string s;
    for (int i = 0; i < 600; ++i) s += "\xC3\xA9";
    return s;
  }();
  // A high surrogate with nothing after it to pair with; the row expects the replacement
  // character's three bytes and the 'x' kept.
  const wchar_t surrogate[] = {static_cast<wchar_t>(0xD800), L'x', 0};
  const wchar_t beyond[] = {static_cast<wchar_t>(0x110000), 0};
  const EncodeCase cases[] = {
      {"empty text", L"", CP_UTF8, ""},
      {"null text", nullptr, CP_UTF8, "ERROR: wcs2ifc_Encode"},
      {"ASCII", L"IfcWall", CP_UTF8, "IfcWall"},
      {"600 characters outside ASCII", accents.c_str(), CP_UTF8, accentsUtf8},
      {"astral character", L"a\U0001F600b", CP_UTF8,
       "a\xF0\x9F\x98\x80"
       "b"},
      {"lone surrogate", surrogate, CP_UTF8, "\xEF\xBF\xBDx"},
      {"beyond U+10FFFF", beyond, CP_UTF8, "\xEF\xBF\xBD"},
      {"current code page", L"\u00e9", 0, "\xC3\xA9"},
      {"code page without conversion", L"abc", 1252, "ERROR: wcs2ifc_Encode"},
  };
  // Reused across rows without clearing, so each encode must replace its contents, not append,
  // even when the new text is shorter than what an earlier row left.
  std::string room = "what an earlier, longer text left";  // encoded into again and again
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(wcs2ifc_Encode(c.text, c.codePage), c.expected) << c.what;
    std::string out = "previous";
    // The out-parameter overload must return the very string it filled, compared by address.
    EXPECT_EQ(&wcs2ifc_Encode(out, c.text, c.codePage), &out) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
    EXPECT_EQ(wcs2ifc_Encode(room, c.text, c.codePage), c.expected) << c.what;
  }
}

struct DecodeCase {
  const char* what;
  const char* text;
  unsigned codePage;
  std::wstring expected;
};

TEST(StepCodec, DecodeTable) {
  const DecodeCase cases[] = {
      {"empty text", "", CP_UTF8, L""},
      {"null text", nullptr, CP_UTF8, L"ERROR: wcs2ifc_Decode"},
      {"two-byte and astral characters", "\xC3\xA9\xF0\x9F\x98\x80", CP_UTF8, L"\u00e9\U0001F600"},
      {"truncated sequence", "a\xC3", CP_UTF8, L"a\uFFFD"},
      {"stray continuation byte", "\x80z", CP_UTF8, L"\uFFFDz"},
      {"code page without conversion", "abc", 1252, L"ERROR: wcs2ifc_Decode"},
  };
  // The same three checks as the encode table, through the wide-string overloads.
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(wcs2ifc_Decode(c.text, c.codePage), c.expected) << c.what;
    WString out = L"previous";
    EXPECT_EQ(&wcs2ifc_Decode(out, c.text, c.codePage), &out) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(StepCodec, LongTextsRoundTripCompletely) {
  std::wstring text;
  // Alternates U+4E2D (three UTF-8 bytes) with U+1D11E (four), 300 of each, so the encoded text is
  // 900 + 1200 = 2100 bytes and decoding must give back all 600 characters.
  for (int i = 0; i < 600; ++i) text += (i % 2) ? L'\u4e2d' : L'\U0001D11E';
  const std::string narrow = wcs2ifc_Encode(text.c_str(), CP_UTF8);
  EXPECT_EQ(narrow.size(), 300u * 3 + 300u * 4);
  EXPECT_EQ(wcs2ifc_Decode(narrow.c_str(), CP_UTF8), text);
}

}  // namespace
