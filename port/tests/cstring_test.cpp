/*
 * Checks CString, CStringList and WString::Trim against expected results. CString lengths and
 * positions are ints counting UTF-16 units, and out-of-range arguments clamp instead of failing.
 * Case mapping and trimming touch only ASCII and C-locale characters, and narrow text is read as
 * UTF-8. CStringList hands out POSITION handles that stay valid while other elements are removed,
 * and its accessors answer an empty string when there is no element.
 */
#include "hsa/port/cstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "hsa/port/wstring.h"

namespace {

// Arguments clamp: Left(-1) is empty, Mid(-2, 2) starts at 0 and gives "He", Mid(1, 0x7FFFFFFF)
// stops at the end, and a start past the end gives an empty string.
TEST(CString, EditingOperations) {
  const CString s(L"  Hello, World  ");
  struct Case {
    CString got;
    const wchar_t* want;
  } const cases[] = {
      {CString(s).Trim(), L"Hello, World"},
      {CString(s).TrimLeft(), L"Hello, World  "},
      {CString(s).TrimRight(), L"  Hello, World"},
      {CString(L"\t\r\n x \v\f"), L"\t\r\n x \v\f"},
      {CString(L"\t\r\n x \v\f").Trim(), L"x"},
      {CString(L"\u00A0x\u00A0").Trim(), L"\u00A0x\u00A0"},  // only C-locale blanks
      {CString(L"xxaxx").Trim(L'x'), L"a"},
      {CString(L"Hello").Left(2), L"He"},
      {CString(L"Hello").Left(99), L"Hello"},
      {CString(L"Hello").Left(-1), L""},
      {CString(L"Hello").Mid(1, 3), L"ell"},
      {CString(L"Hello").Mid(3), L"lo"},
      {CString(L"Hello").Mid(9), L""},
      {CString(L"Hello").Mid(1, 0x7FFFFFFF), L"ello"},
      {CString(L"Hello").Mid(-2, 2), L"He"},
      {CString(L"Hello").Right(3), L"llo"},
      {CString(L"Hello").Right(9), L"Hello"},
      {CString(L"\u00C9cole ABC").MakeLower(), L"\u00C9cole abc"},  // ASCII only
      {CString(L"\u00E9cole abc").MakeUpper(), L"\u00E9COLE ABC"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  // Replace and Remove return how many occurrences changed, and an empty search string replaces
  // nothing.
  CString r(L"a.b.c");
  EXPECT_EQ(r.Replace(L'.', L'/'), 2);
  EXPECT_EQ(r, L"a/b/c");
  EXPECT_EQ(r.Replace(L"/", L"::"), 2);
  EXPECT_EQ(r, L"a::b::c");
  EXPECT_EQ(r.Replace(L"", L"x"), 0);
  EXPECT_EQ(r.Remove(L':'), 4);
  EXPECT_EQ(r, L"abc");
  // Insert and Delete return the new length: "XY" inserted at 1 makes "aXYbc" (5), and deleting 2
  // from 0 leaves "Ybc" (3).
  EXPECT_EQ(r.Insert(1, L"XY"), 5);
  EXPECT_EQ(r.Delete(0, 2), 3);
  EXPECT_EQ(r, L"Ybc");
}

TEST(CString, SearchAndCompare) {
  const CString s(L"path\\to/file.ext");
  EXPECT_EQ(s.Find(L'/'), 7);
  // The search from 3 skips the 't' at 2 and finds the one at 5. A start past the end answers -1.
  EXPECT_EQ(s.Find(L't', 3), 5);
  EXPECT_EQ(s.Find(L"file"), 8);
  EXPECT_EQ(s.Find(L"zzz"), -1);
  EXPECT_EQ(s.Find(L"t", 99), -1);
  EXPECT_EQ(s.ReverseFind(L'.'), 12);
  EXPECT_EQ(s.ReverseFind(L'#'), -1);
  EXPECT_EQ(s.FindOneOf(L"/\\"), 4);

  // Compare answers exactly -1, 0 or 1, comparing case-sensitively by code unit.
  EXPECT_EQ(CString(L"abc").Compare(L"abd"), -1);
  EXPECT_EQ(CString(L"abc").Compare(L"abc"), 0);
  EXPECT_EQ(CString(L"b").Compare(L"B"), 1);
  EXPECT_EQ(CString(L"ABC").CompareNoCase(L"abc"), 0);
  EXPECT_EQ(CString(L"[").CompareNoCase(L"a"), -1);  // letters fold to lower case: '[' < 'a'
  EXPECT_TRUE(CString(L"x") == L"x");
  EXPECT_TRUE(L"x" != CString(L"y"));
  EXPECT_EQ(CString(L"a") + L"b" + CString(L"c") + L'd', L"abcd");
  // CString orders by operator<, so it can key a std::map, with "a" before "b".
  std::map<CString, int> ordered{{L"b", 2}, {L"a", 1}};
  EXPECT_EQ(ordered.begin()->second, 1);
}

TEST(CString, PositionsCountUtf16Units) {
  // U+1F600 takes two UTF-16 units, as on the host.
  CString s(L"a\U0001F600b");
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_EQ(s.Find(L'b'), 3);
  EXPECT_EQ(s.Left(s.GetLength() - 1), L"a\U0001F600");
  EXPECT_EQ(s.Left(2), L"a");  // a cut inside the pair drops it
  EXPECT_EQ(s.Mid(1, 2), L"\U0001F600");
  EXPECT_EQ(s.Right(1), L"b");
  EXPECT_EQ(s.Right(2), L"b");
  EXPECT_EQ(s.GetAt(1), wchar_t(0xD83D));
  EXPECT_EQ(s.GetAt(2), wchar_t(0xDE00));
  // GetAt and operator[] answer L'\0' for any index outside 0 to length - 1.
  EXPECT_EQ(s.GetAt(4), L'\0');
  EXPECT_EQ(s.GetAt(-1), L'\0');
  EXPECT_EQ(s[std::size_t{3}], L'b');  // any integer type indexes
  EXPECT_EQ(s[3L], L'b');
  EXPECT_EQ(s[-1], L'\0');
  // copying unit by unit rebuilds the text
  CString copy;
  for (int i = 0; i < s.GetLength(); ++i) copy += s.GetAt(i);
  EXPECT_EQ(copy, s);
}

TEST(CString, BuffersAndConversions) {
  CString s;
  // GetBuffer(10) gives room for ten characters. ReleaseBuffer without a length takes the text up
  // to the first NUL the caller wrote.
  wchar_t* p = s.GetBuffer(10);
  wcscpy(p, L"written");
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"written");
  EXPECT_EQ(s.GetLength(), 7);
  p = s.GetBuffer(0);
  p[3] = L'\0';
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"wri");
  s.GetBuffer(5);
  // An explicit length keeps that many units whatever the buffer holds.
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, L"wr");

  const wchar_t* raw = s;
  EXPECT_STREQ(raw, L"wr");
  EXPECT_EQ(CString("gr\xC3\xBC\xC3\x9F"), L"gr\u00FC\u00DF");  // narrow text is UTF-8
  EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)), L"");
  EXPECT_TRUE(CString().IsEmpty());
}

TEST(CStringList, IterationAndEditing) {
  CStringList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(L"b");
  list.AddTail(L"c");
  list.AddHead(L"a");
  EXPECT_EQ(list.GetCount(), 3);

  std::wstring seen;
  // GetNext returns the element at pos and advances pos, which becomes null after the tail.
  for (POSITION pos = list.GetHeadPosition(); pos;) seen += list.GetNext(pos).GetString();
  EXPECT_EQ(seen, L"abc");

  const POSITION b = list.Find(L"b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(list.Find(L"B"), nullptr);  // exact
  // The list becomes b, b2, c, so RemoveHead answers "b" and leaves two elements.
  list.InsertAfter(b, L"b2");
  list.RemoveAt(list.Find(L"a"));
  EXPECT_EQ(list.GetHead(), L"b");  // positions of other elements stay valid
  EXPECT_EQ(list.GetAt(b), L"b");
  EXPECT_EQ(list.GetTail(), L"c");
  EXPECT_EQ(list.RemoveHead(), L"b");
  EXPECT_EQ(list.GetCount(), 2);

  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  // accessors without an element answer an empty string, never crash
  POSITION none = nullptr;
  EXPECT_EQ(list.GetNext(none), L"");
  EXPECT_EQ(list.GetHead(), L"");
  EXPECT_EQ(list.RemoveTail(), L"");
}

// Trim strips blanks at both ends and returns the string itself, so c_str shows the trimmed text.
// A null pointer builds an empty WString.
TEST(WString, TrimAndUse) {
  WString w(L" \t item code \n");
  EXPECT_EQ(w.Trim(), L"item code");
  EXPECT_STREQ(w.c_str(), L"item code");
  EXPECT_EQ(WString(static_cast<const wchar_t*>(nullptr)), L"");
}

}  // namespace
