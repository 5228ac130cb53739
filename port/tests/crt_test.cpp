/*
 * Checks the CRT-style parsing, tokenizing, comparison and path functions of the port against
 * tables of expected results. Integer parsing skips leading blanks, stops at the first character
 * that cannot continue a number, and clamps to the range of the result type. Real parsing follows
 * the C locale and reports how far it read. Tokenizers keep their state in a context the caller
 * owns, and case folding covers ASCII letters only. Path splitting accepts a drive and both
 * separators and bounds every output, while path making, joining and NativePath produce forward
 * slashes.
 */
#include "hsa/port/crt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <string>

namespace {

// Out-of-range values clamp rather than wrap. "2147483648" fits int64 but _wtoi gives INT_MAX, and
// twenty nines exceed int64, so _wtoi64 gives INT64_MAX. "- 3" gives 0 because the sign must touch
// the digits, and "0x1A" stops after its leading 0.
TEST(Crt, IntegersFromText) {
  struct Case {
    const wchar_t* text;
    std::int64_t i64;
    int i;
  } const cases[] = {
      {L" 12abc", 12, 12},
      {L"abc", 0, 0},
      {L"", 0, 0},
      {L"  -7", -7, -7},
      {L"+15", 15, 15},
      {L"\t\n42", 42, 42},
      {L"- 3", 0, 0},
      {L"1,5", 1, 1},
      {L"0x1A", 0, 0},
      {L"2147483648", 2147483648LL, INT_MAX},
      {L"-2147483649", -2147483649LL, INT_MIN},
      {L"99999999999999999999", INT64_MAX, INT_MAX},
      {L"-99999999999999999999", INT64_MIN, INT_MIN},
      {L"-9223372036854775808", INT64_MIN, INT_MIN},
  };
  // The narrow _atoi64 gets the same text with each wchar_t narrowed to char; every case is ASCII,
  // so it must agree with _wtoi64.
  for (const auto& c : cases) {
    EXPECT_EQ(_wtoi(c.text), c.i) << c.text;
    EXPECT_EQ(_wtoi64(c.text), c.i64) << c.text;
    EXPECT_EQ(_atoi64(std::string(c.text, c.text + wcslen(c.text)).c_str()), c.i64);
  }
  EXPECT_EQ(_wtoi(nullptr), 0);
  EXPECT_EQ(_wtol(L"3000000000"), 2147483647L);  // the host's long is 32 bits
}

// Wcstod takes the longest valid prefix. In "  -2.25e2x" it uses 9 characters (two blanks, the
// sign and "2.25e2") and leaves 'x'. "1e" uses only "1" because an exponent needs digits, "0x1A"
// uses just "0", and "inf" and "nan" are not taken. "1e-400" underflows to 0.0 yet uses all six
// characters.
TEST(Crt, RealsFromTextInTheCLocale) {
  struct Case {
    const wchar_t* text;
    double value;
    std::size_t used;  // characters Wcstod takes
  } const cases[] = {
      {L"1.5", 1.5, 3}, {L"1,5", 1.0, 1}, {L"  -2.25e2x", -225.0, 9}, {L".5", 0.5, 2},     {L"5.", 5.0, 2},
      {L"abc", 0.0, 0}, {L"", 0.0, 0},    {L"0x1A", 0.0, 1},          {L"inf", 0.0, 0},    {L"nan", 0.0, 0},
      {L"1e", 1.0, 1},  {L"-.", 0.0, 0},  {L"+3E+02", 300.0, 6},      {L"1e-400", 0.0, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_wtof(c.text), c.value) << c.text;
    wchar_t* end = nullptr;
    EXPECT_EQ(pw::Wcstod(c.text, &end), c.value) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.used) << c.text;
  }
  EXPECT_EQ(_wtof(nullptr), 0.0);
  EXPECT_TRUE(std::isinf(_wtof(L"1e400")));
  EXPECT_EQ(pw::Atof("0.125"), 0.125);
}

// Each call stores its position in the context pointer it is given, so two strings can be split in
// turns. A null first argument resumes from that context, and once the string is used up the call
// returns null.
TEST(Crt, TokensKeepTheCallersContext) {
  wchar_t a[] = L"x;y", b[] = L"1 2";
  wchar_t *ca = nullptr, *cb = nullptr;
  std::wstring seen = wcstok_s(a, L";", &ca);
  seen += wcstok_s(b, L" ", &cb);  // a second tokenizer in between
  seen += wcstok_s(nullptr, L";", &ca);
  seen += wcstok_s(nullptr, L" ", &cb);
  EXPECT_EQ(seen, L"x1y2");
  EXPECT_EQ(wcstok_s(nullptr, L";", &ca), nullptr);
}

// A string that is a prefix of the other compares less. A null argument orders before any string.
TEST(Crt, CaseInsensitiveComparison) {
  EXPECT_EQ(_wcsicmp(L"Excel.EXE", L"excel.exe"), 0);
  EXPECT_LT(_wcsicmp(L"abc", L"ABD"), 0);
  EXPECT_GT(_wcsicmp(L"b", L"A"), 0);
  EXPECT_LT(_wcsicmp(L"ab", L"abc"), 0);
  EXPECT_NE(_wcsicmp(L"\u00E9", L"\u00C9"), 0);  // only ASCII letters fold
  EXPECT_LT(_wcsicmp(L"_", L"a"), 0);            // '_' (0x5F) < 'a' after folding
  EXPECT_EQ(_wcsnicmp(L"ABCx", L"abcy", 3), 0);
  EXPECT_EQ(_stricmp("IFC4", "ifc4"), 0);
  EXPECT_EQ(_strnicmp("IFC2X3", "ifc2x4", 5), 0);
  EXPECT_LT(_wcsicmp(nullptr, L"a"), 0);
}

// The drive is only a leading letter and colon. The directory runs through the last separator of
// either kind. The extension starts at the last dot of the final component, so ".hidden" is all
// extension and "dir.d/noext" has none.
TEST(Crt, SplitPathWithDrivesAndBothSeparators) {
  struct Case {
    const wchar_t* path;
    const wchar_t *drive, *dir, *name, *ext;
  } const cases[] = {
      {L"C:\\data\\model.ifc", L"C:", L"\\data\\", L"model", L".ifc"},
      {L"/home/u/model.v2.ifc", L"", L"/home/u/", L"model.v2", L".ifc"},
      {L"d:rel/sub\\file", L"d:", L"rel/sub\\", L"file", L""},
      {L"C:/mixed\\dir/", L"C:", L"/mixed\\dir/", L"", L""},
      {L"plain", L"", L"", L"plain", L""},
      {L".hidden", L"", L"", L"", L".hidden"},
      {L"dir.d/noext", L"", L"dir.d/", L"noext", L""},
      {L"", L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _wsplitpath(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    // Given the real buffer sizes, the bounded variant returns 0 whenever every part fits.
    EXPECT_EQ(_wsplitpath_s(c.path, drive, _MAX_DRIVE, dir, _MAX_DIR, name, _MAX_FNAME, ext, _MAX_EXT), 0);
    EXPECT_STREQ(name, c.name) << c.path;
  }
  // outputs may be null
  wchar_t name[_MAX_FNAME];
  _wsplitpath(L"a/b.c", nullptr, nullptr, name, nullptr);
  EXPECT_STREQ(name, L"b");
}

// The buffer has one slot beyond _MAX_FNAME. It holds a '#' sentinel, which must survive the call.
TEST(Crt, SplitPathBoundsItsOutputs) {
  // a name longer than _MAX_FNAME is truncated, never overflows
  const std::wstring longName(400, L'n');
  const std::wstring path = L"/d/" + longName + L".x";
  wchar_t name[_MAX_FNAME + 1];
  name[_MAX_FNAME] = L'#';
  _wsplitpath(path.c_str(), nullptr, nullptr, name, nullptr);
  // The 400-character name is cut to _MAX_FNAME - 1 characters plus its terminator.
  EXPECT_EQ(wcslen(name), static_cast<std::size_t>(_MAX_FNAME - 1));
  EXPECT_EQ(name[_MAX_FNAME], L'#');

  wchar_t drive[3], dir[4], fname[8], ext[8];
  // A dir buffer of 4 cannot hold "/long/", so the call fails with ERANGE. It then leaves drive
  // and name empty even though "C:" and "x" would have fit.
  EXPECT_EQ(_wsplitpath_s(L"C:/long/x.y", drive, 3, dir, 4, fname, 8, ext, 8), ERANGE);
  EXPECT_STREQ(drive, L"");
  EXPECT_STREQ(fname, L"");
  // A null path, or a null output given a nonzero size, is EINVAL.
  EXPECT_EQ(_wsplitpath_s(nullptr, drive, 3, dir, 4, fname, 8, ext, 8), EINVAL);
  EXPECT_EQ(_wsplitpath_s(L"x", nullptr, 3, dir, 4, fname, 8, ext, 8), EINVAL);
}

TEST(Crt, MakeAndJoinPathsWithSlash) {
  wchar_t path[_MAX_PATH];
  // A colon follows the drive, a slash follows a directory that lacks a final separator, and a dot
  // precedes an extension without one.
  _wmakepath(path, L"C", L"\\data", L"model", L"ifc");
  EXPECT_STREQ(path, L"C:\\data/model.ifc");
  _wmakepath(path, nullptr, L"/tmp/", L"a", L".b");
  EXPECT_STREQ(path, L"/tmp/a.b");
  _wmakepath(path, nullptr, nullptr, L"a", nullptr);
  EXPECT_STREQ(path, L"a");
  wchar_t small[4];
  // small holds three characters plus a terminator, but "dir/x" needs five, so ERANGE.
  EXPECT_EQ(_wmakepath_s(small, 4, nullptr, L"dir", L"x", nullptr), ERANGE);

  // JoinPath adds one slash unless the directory already ends in either separator, drops a leading
  // separator of the name, and returns the name alone for an empty directory.
  EXPECT_EQ(pw::JoinPath(L"/a/b", L"c.set"), L"/a/b/c.set");
  EXPECT_EQ(pw::JoinPath(L"/a/b/", L"c.set"), L"/a/b/c.set");
  EXPECT_EQ(pw::JoinPath(L"C:\\a\\", L"/c.set"), L"C:\\a\\c.set");
  EXPECT_EQ(pw::JoinPath(L"", L"c.set"), L"c.set");
  struct {
    const wchar_t* path;
    const char* native;
  } const paths[] = {
      {L"\\\\server\\share\\settings\\IFC_PartMapping.set\\", "//server/share/settings/IFC_PartMapping.set/"},
      {L"C:\\a\\\u00E9.txt", "C:/a/\xC3\xA9.txt"},
      {L"a\\b", "a/b"},
      {L"", ""},
  };
  std::string room = "what an earlier, longer path left";  // made into again and again
  // Backslashes become slashes and the text is encoded as UTF-8. AssignNativePath must replace the
  // whole content of room, not keep the tail of a longer earlier value.
  for (const auto& p : paths) {
    EXPECT_EQ(pw::NativePath(p.path), p.native);
    EXPECT_EQ(pw::AssignNativePath(room, p.path), p.native);
  }
}

}  // namespace
