/*
 * Tests GUID text handling: parsing of plain and braced text, the RPC-style string round trip and
 * its freeing, rejection of malformed text, the 22-character IFC form in wide, UTF-8 and
 * fixed-array variants, name-based version 5 GUIDs and random version 4 GUIDs. Known() parses one
 * fixed value that the first two tests share as their reference.
 */
#include "hsa/port/guid.h"
#include "hsa/port/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

GUID Known() {
  GUID g;
  EXPECT_TRUE(pw::GuidFromString(L"0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f8", &g));
  return g;
}

// Data1, Data2 and Data3 are read as numbers from the first three groups, while Data4 keeps the
// last sixteen digits as bytes in text order, so "8192" gives Data4[0] == 0x81.
TEST(Guid, TextFormsRoundTripAKnownValue) {
  const GUID g = Known();
  EXPECT_EQ(g.Data1, 0x0f2a3b4cu);
  EXPECT_EQ(g.Data2, 0x5d6e);
  EXPECT_EQ(g.Data3, 0x4f70);
  EXPECT_EQ(g.Data4[0], 0x81);
  EXPECT_EQ(g.Data4[7], 0xf8);

  RPC_WSTR text = nullptr;
  ASSERT_EQ(UuidToStringW(&g, &text), RPC_S_OK);
  EXPECT_STREQ(text, L"0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f8");
  GUID back{};
  EXPECT_EQ(UuidFromStringW(text, &back), RPC_S_OK);
  EXPECT_EQ(back, g);
  EXPECT_EQ(RpcStringFreeW(&text), RPC_S_OK);
  // Freeing must also reset the caller's pointer, not only release the string.
  EXPECT_EQ(text, nullptr);

  // Upper-case digits parse to the same value as lower-case ones.
  EXPECT_EQ(UuidFromStringW(L"0F2A3B4C-5D6E-4F70-8192-A3B4C5D6E7F8", &back), RPC_S_OK);
  EXPECT_EQ(back, g);
  // The true flag selects braces and upper-case digits; GuidFromString accepts braces that
  // UuidFromStringW refuses.
  EXPECT_EQ(pw::GuidToString(g, true), L"{0F2A3B4C-5D6E-4F70-8192-A3B4C5D6E7F8}");
  EXPECT_TRUE(pw::GuidFromString(L"{0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f8}", &back));
  EXPECT_EQ(back, g);
}

TEST(Guid, MalformedTextIsRejected) {
  const wchar_t* bad[] = {
      L"{0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f8}",     // braces are not the plain form
      L"0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f",        // short
      L"0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f80",      // long
      L"0f2a3b4c5d6e-4f70-8192-a3b4c5d6e7f8-",       // dashes misplaced
      L"0g2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f8",       // not hexadecimal
      L"0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7fg",       // not hexadecimal, a byte's second digit
      L"0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f\u0130",  // beyond ASCII, its low byte a digit
      L" 0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f8",      // blank
      L"",
  };
  // Each rejected string must leave the output exactly as it was, so g is reset to the known value
  // before every attempt.
  const GUID before = Known();
  for (const wchar_t* t : bad) {
    GUID g = before;
    EXPECT_EQ(UuidFromStringW(t, &g), RPC_S_INVALID_STRING_UUID) << t;
    EXPECT_EQ(g, before) << t;  // untouched
  }
  GUID g = before;
  EXPECT_FALSE(pw::GuidFromString(L"{0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f8", &g));
  // Null text is not an error here; it yields a zero-initialized GUID.
  EXPECT_EQ(UuidFromStringW(nullptr, &g), RPC_S_OK);
  EXPECT_EQ(g, GUID{});
}

TEST(Guid, IfcTextOfKnownValues) {
  struct Case {
    const wchar_t* plain;
    const wchar_t* ifc;
  } const cases[] = {
      {L"00000000-0000-0000-0000-000000000000", L"0000000000000000000000"},
      {L"ffffffff-ffff-ffff-ffff-ffffffffffff", L"3$$$$$$$$$$$$$$$$$$$$$"},
      {L"0f2a3b4c-5d6e-4f70-8192-a3b4c5d6e7f8", L"0FAZjCNMvFS86IexJ5rkVu"},
      {L"3c0e5d2a-1b4f-4e6a-9d8c-7b6a5f4e3d2c", L"0y3bqg6qzEQfsCUsfVJZqi"},
      // Every byte different, so that a byte or digit out of its place shows.
      {L"00112233-4455-6677-8899-aabbccddeeff", L"004I8pH5LcTuYPghlCtUx$"},
      {L"fedcba98-7654-3210-0123-456789abcdef", L"3_tBgOTbGo404ZHMU9gytl"},
  };
  // Each case checks the wide, UTF-8 and char-array encoders against one expected string, then
  // decodes both the wide and the narrow text back to the same GUID.
  for (const auto& c : cases) {
    GUID g;
    ASSERT_TRUE(pw::GuidFromString(c.plain, &g));
    EXPECT_EQ(pw::GuidToIfc22(g), c.ifc) << c.plain;
    EXPECT_EQ(pw::GuidToIfc22Utf8(g), std::string(c.ifc, c.ifc + 22)) << c.plain;
    const pw::Ifc22Chars chars = pw::GuidToIfc22Chars(g);
    EXPECT_EQ(std::string(chars.begin(), chars.end()), std::string(c.ifc, c.ifc + 22)) << c.plain;
    GUID back, narrow;
    ASSERT_TRUE(pw::Ifc22ToGuid(c.ifc, &back)) << c.ifc;
    EXPECT_EQ(back, g) << c.ifc;
    ASSERT_TRUE(pw::Ifc22ToGuid(std::string_view(pw::GuidToIfc22Utf8(g)), &narrow)) << c.ifc;
    EXPECT_EQ(narrow, g) << c.ifc;
  }
  GUID g;
  // The cases are 21 characters, 23 characters, a '-' outside the alphabet, a first character of
  // '4', and empty text. The 22 six-bit digits give 132 bits for 128, so the first digit holds
  // only 2 bits and may be at most '3'.
  for (const wchar_t* bad : {L"0FAZjCNMvFS86IexJ5rkV", L"0FAZjCNMvFS86IexJ5rkVuu", L"0FAZjCNMvFS86IexJ5rk-u",
                             L"4FAZjCNMvFS86IexJ5rkVu", L""}) {
    EXPECT_FALSE(pw::Ifc22ToGuid(bad, &g)) << bad;
    // The narrow overload must refuse the same strings once they are converted to UTF-8.
    EXPECT_FALSE(pw::Ifc22ToGuid(std::string_view(pw::ToUtf8(bad)), &g)) << bad;
  }
  // A letter of two bytes in UTF-8 makes 22 bytes of 21 characters: no byte of it is a digit.
  EXPECT_FALSE(pw::Ifc22ToGuid(std::string_view("0FAZjCNMvFS86IexJ5rk\xc3\xa9"), &g));
}

TEST(Guid, NameBasedGuidsAreStableVersion5) {
  struct Case {
    const char* name;
    const wchar_t* plain;
  } const cases[] = {
      {"", L"6d019123-797f-5aa7-981a-6892e9fbe464"},
      {nullptr, L"6d019123-797f-5aa7-981a-6892e9fbe464"},
      {"IfcWall.Wall-1.", L"f1749df2-730b-524f-9265-104cd3c029f5"},
      {"\xC3\x84rger", L"1744acee-0629-5d54-9dc2-abc471b05008"},
  };
  // A null name hashes like the empty name, and every result carries version 5 in the first digit
  // of the third group.
  for (const auto& c : cases) EXPECT_EQ(pw::GuidToString(SkyrnUtil_GUIDfromName(c.name), false), c.plain);
  // Names whose padding reaches into a second block (16 bytes of namespace, then 40 or 47), and a
  // name of several blocks.
  const std::pair<std::string, const wchar_t*> padded[] = {
      {std::string(40, 'x'), L"a449780a-953f-51c0-8789-7d35ac0579ae"},
      {std::string(47, 'y'), L"f0a33edb-dfee-571c-838c-77262741900c"},
      {"IfcRelDefinesByProperties." + std::string(100, 'z'), L"1b2d2c39-8491-5e19-ae0a-dd84680a9565"},
      // The longest name hashed in one piece, and one byte more.
      {std::string(512, 'v'), L"f8a2c75a-6272-5416-a02e-b183f9dfad74"},
      {std::string(513, 'w'), L"80efe906-2754-5b76-a36c-8fa9e1fc3c8e"},
  };
  for (const auto& [name, plain] : padded)
    EXPECT_EQ(pw::GuidToString(SkyrnUtil_GUIDfromName(name.c_str()), false), plain) << name.size();
}

TEST(Guid, RandomGuidsAreVersion4AndDistinct) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 100; ++i) {
    GUID g{};
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be 10 for
    // the standard variant.
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    seen.insert(pw::GuidToString(g, false));
  }
  // One hundred distinct strings means no two calls returned the same GUID.
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace
