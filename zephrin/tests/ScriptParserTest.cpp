/*
 * Tests CScriptParser, a lexer over script text, by loading text with SetString or SetFile and
 * then pulling identifiers, numbers, strings, keywords, tokens or text up to a stop out of it.
 * After each step the tests check what remains (GetRest), the current line and column, and the
 * messages the journal received. The fixture clears the journal before each test, and a few tests
 * clear it again before each case, so message counts start at zero. Copying a parser keeps its
 * place, so a copy works as a bookmark to return to.
 */
#include <zephrin/LogMsg.h>
#include <zephrin/ScriptParser.h>

#include <cmath>
#include <fstream>

#include "TestSupport.h"

using Corvane::IFC::CScriptParser;

namespace {

// Clears the journal in SetUp so that checks such as an empty message centre only see what the
// current test reported.
class ScriptParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMsg_Close(1);
    hsa::TheJournal().Clear();
  }

  static CScriptParser Over(const wchar_t* text) {
    CScriptParser parser;
    parser.SetString(text, L"t.set", 1, 1);
    return parser;
  }
};

TEST_F(ScriptParserTest, NewParserIsEmptyAtLineZero) {
  CScriptParser parser;
  EXPECT_TRUE(parser.IsEmpty());
  EXPECT_EQ(parser.CurrentLine(), 0);
  EXPECT_EQ(parser.CurrentPos(), 0);
  CString out;
  EXPECT_FALSE(parser.ExtractIdentifier(out));
  parser.ExtractToken(out);
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(ScriptParserTest, HashCommentsOnlyAtStartOfLine) {
  CScriptParser parser = Over(L"# first line\n  # not a comment\n");
  EXPECT_STREQ(parser.GetRest(), L"# not a comment\n");
  EXPECT_EQ(parser.CurrentLine(), 2);
  EXPECT_EQ(parser.CurrentPos(), 3);
}

TEST_F(ScriptParserTest, BlockAndLineCommentsAreSkippedWithLineAndColumn) {
  CScriptParser parser = Over(L"a /* b */ c // d\ne");
  const wchar_t* expected[] = {L"a", L"c", L"e"};
  for (const wchar_t* name : expected) {
    if (std::wstring(name) == L"e") {
      EXPECT_EQ(parser.CurrentLine(), 2);
      EXPECT_EQ(parser.CurrentPos(), 1);
    }
    CString out;
    ASSERT_TRUE(parser.ExtractIdentifier(out));
    EXPECT_EQ(out, name);
  }
  EXPECT_TRUE(parser.IsEmpty());

  CScriptParser open = Over(L"x /* never closed\n y");
  CString out;
  ASSERT_TRUE(open.ExtractIdentifier(out));
  EXPECT_TRUE(open.IsEmpty());
}

TEST_F(ScriptParserTest, KeywordTests) {
  struct Case {
    const wchar_t* keyword;
    const wchar_t* input;
    bool match;
    const wchar_t* restAfterConsume;
  };
  // A letter keyword matches only when a character other than a letter, digit or underscore
  // follows it; a non-ASCII letter also continues the word, and a letter keyword at the very end
  // of the text does not match. A symbol keyword matches as a prefix, so == matches inside ===.
  // When the keyword is consumed, the blanks after it go too.
  const Case cases[] = {
      {L"END_IF", L"end_if;", true, L";"},
      {L"END_IF", L"End_If x", true, L"x"},
      {L"END_IF", L"END_IFX", false, nullptr},
      {L"IF", L"IF_A", false, nullptr},
      {L"IF", L"IF", false, nullptr},  // a letter keyword at the very end of the text
      {L"IF", L"IFC", false, nullptr},
      {L"IF", L"IF(a)", true, L"(a)"},
      {L"IF", L"IF\u00e4 ", false, nullptr},  // a letter beyond ASCII continues the word
      {L"==", L"===", true, L"="},
      {L"(", L"(", true, L""},
      {L"END", L"EN", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << ztest::U8(c.keyword) << " over " << ztest::U8(c.input));
    CScriptParser parser = Over(c.input);
    EXPECT_EQ(parser.TestKwd(c.keyword, false), c.match);
    EXPECT_STREQ(parser.GetRest(), c.input);  // never consumed without the flag
    EXPECT_EQ(parser.TestKwd(c.keyword, true), c.match);
    EXPECT_STREQ(parser.GetRest(), c.match ? c.restAfterConsume : c.input);
  }
}

// END does not match END_IF because the underscore continues the word, so the entry at index 1
// wins. A failed call, or one given no keywords, leaves index at -7.
TEST_F(ScriptParserTest, KeywordArrayOrderIsTheTieBreak) {
  const wchar_t* const keywords[] = {L"END", L"END_IF"};
  CScriptParser parser = Over(L"END_IF x");
  int index = -7;
  ASSERT_TRUE(parser.TestKwd(index, keywords, 2));
  EXPECT_EQ(index, 1);
  EXPECT_STREQ(parser.GetRest(), L"x");

  index = -7;
  EXPECT_FALSE(parser.TestKwd(index, keywords, 2));
  EXPECT_FALSE(parser.TestKwd(index, keywords, 0));
  EXPECT_EQ(index, -7);
}

TEST_F(ScriptParserTest, Identifiers) {
  struct Case {
    const wchar_t* input;
    bool ok;
    const wchar_t* value;
    const wchar_t* rest;
  };
  // A quoted identifier yields its inner text, spaces included. A digit or a non-ASCII letter
  // cannot start an identifier; on failure the output and the rest of the text are unchanged.
  const Case cases[] = {
      {L"_a1 b", true, L"_a1", L"b"},
      {L"Wall.Height", true, L"Wall", L".Height"},
      {L"\"two words\" x", true, L"two words", L"x"},
      {L"1a", false, L"", L"1a"},
      {L"\u00c4rger", false, L"", L"\u00c4rger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.input));
    CScriptParser parser = Over(c.input);
    // The leading > shows that extractions append to the output rather than replacing it.
    CString out(L">");  // extractions append
    EXPECT_EQ(parser.ExtractIdentifier(out), c.ok);
    EXPECT_EQ(out, CString(L">") + c.value);
    EXPECT_STREQ(parser.GetRest(), c.rest);
  }
}

TEST_F(ScriptParserTest, NumberLiterals) {
  struct Case {
    const wchar_t* input;
    bool ok;
    double value;
    const wchar_t* rest;
  };
  // D is accepted as an exponent letter like E, so 2D3 gives 2000. An exponent without digits
  // fails the whole number and consumes nothing. A sign must be followed directly by a digit or a
  // dot. Overflow yields HUGE_VAL, and letters after the digits stay in the rest.
  const Case cases[] = {
      {L"+.5", true, 0.5, L""},
      {L"1e", false, 0, L"1e"},
      {L"1e+ x", false, 0, L"1e+ x"},
      {L"2D3", true, 2000, L""},
      {L"-3.25E-2 x", true, -0.0325, L"x"},
      {L"7.", true, 7, L""},
      {L".", false, 0, L"."},
      {L"-", false, 0, L"-"},
      {L"+ 1", false, 0, L"+ 1"},
      {L"1.5", true, 1.5, L""},
      {L"12abc", true, 12, L"abc"},
      {L"1e999", true, HUGE_VAL, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.input));
    CScriptParser parser = Over(c.input);
    // Starting at -1 shows that a failed extraction leaves the value untouched.
    double value = -1;
    EXPECT_EQ(parser.ExtractNumberLiteral(value), c.ok);
    if (c.ok)
      EXPECT_DOUBLE_EQ(value, c.value);
    else
      EXPECT_EQ(value, -1);
    EXPECT_STREQ(parser.GetRest(), c.rest);
  }
}

TEST_F(ScriptParserTest, StringLiterals) {
  struct Case {
    const wchar_t* input;
    bool ok;
    const wchar_t* value;
    const wchar_t* rest;
  };
  // Escapes are kept verbatim in the value. In the third case the backslash before each quote
  // escapes it even after another backslash, so the string runs on to the last quote.
  const Case cases[] = {
      {L"\"a\\\"b\" x", true, L"a\\\"b", L"x"},
      {L"\"\"", true, L"", L""},
      {L"\"a\\\\\" b\"", true, L"a\\\\\" b", L""},  // a backslash before the quote always escapes it
      {L"x\"a\"", false, L"", L"x\"a\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.input));
    CScriptParser parser = Over(c.input);
    CString out;
    EXPECT_EQ(parser.ExtractStringLiteral(out), c.ok);
    EXPECT_EQ(out, c.value);
    EXPECT_STREQ(parser.GetRest(), c.rest);
  }
  EXPECT_TRUE(ztest::MessageCentre().empty());
}

TEST_F(ScriptParserTest, UnterminatedStringReportsAfterTheOpeningQuote) {
  CScriptParser parser = Over(L"x =\n  \"abc\ndef");
  CString out;
  ASSERT_TRUE(parser.ExtractIdentifier(out));
  ASSERT_TRUE(parser.TestChar(L'='));
  out.Empty();
  EXPECT_FALSE(parser.ExtractStringLiteral(out));
  EXPECT_EQ(out, L"abc\ndef");
  EXPECT_TRUE(parser.IsEmpty());
  const auto messages = ztest::MessageCentre();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Number("priority"), 10);
  EXPECT_EQ(messages[0].Get("brief"), "Expected: '\"' ");
  EXPECT_EQ(messages[0].Get("details"), "File t.set, line 2, col. 4");
}

TEST_F(ScriptParserTest, NamesReportEmptyAndMissingNames) {
  struct Case {
    const wchar_t* input;
    bool ok;
    const wchar_t* value;
    const char* message;  // brief text of the error, null for none
    const char* details;
    const wchar_t* rest;
  };
  // A rejected non-name is still consumed as one token, so the rest is x in each case. The empty
  // quoted name is reported at column 2, where its quote follows the leading blank.
  const Case cases[] = {
      {L"Wall x", true, L"Wall", nullptr, nullptr, L"x"},
      {L"\"Wall type\" x", true, L"Wall type", nullptr, nullptr, L"x"},
      {L" \"\" x", false, L"", "Empty name is not allowed", "File t.set, line 1, col. 2", L"x"},
      {L"123 x", false, L"123", "Expected identifier", "File t.set, line 1, col. 1", L"x"},
      {L"; x", false, L";", "Expected identifier", "File t.set, line 1, col. 1", L"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.input));
    hsa::TheJournal().Clear();
    CScriptParser parser = Over(c.input);
    CString out;
    EXPECT_EQ(parser.ExtractNameOrError(out), c.ok);
    EXPECT_EQ(out, c.value);
    EXPECT_STREQ(parser.GetRest(), c.rest);
    const auto messages = ztest::MessageCentre();
    if (!c.message) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Number("priority"), 10);
    EXPECT_EQ(messages[0].Get("brief"), c.message);
    EXPECT_EQ(messages[0].Get("details"), c.details);
  }
}

TEST_F(ScriptParserTest, Tokens) {
  struct Case {
    const wchar_t* input;
    const wchar_t* token;
    const wchar_t* rest;
  };
  // A token is either a run of letters, digits and underscores (non-ASCII letters included) or a
  // single other character. An empty input gives an empty token.
  const Case cases[] = {
      {L"abc_d+e", L"abc_d", L"+e"}, {L"+e", L"+", L"e"}, {L"L\u00e4nge=1", L"L\u00e4nge", L"=1"},
      {L"_x y", L"_x", L"y"},        {L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.input));
    CScriptParser parser = Over(c.input);
    CString out;
    parser.ExtractToken(out);
    EXPECT_EQ(out, c.token);
    EXPECT_STREQ(parser.GetRest(), c.rest);
  }
}

TEST_F(ScriptParserTest, ExtractUntilStops) {
  // ExtractUntil returns the index of the stop string it met (0 for ;, 1 for END) and leaves that
  // stop in the text. The output is trimmed but keeps comments. When no stop occurs it returns -1
  // and consumes everything, trailing blank included.
  CScriptParser parser = Over(L"  x = 1 /* c */ ; y END z");
  CString out;
  EXPECT_EQ(parser.ExtractUntil(out, L";", L"END", nullptr), 0);
  EXPECT_EQ(out, L"x = 1 /* c */");  // trimmed, comments kept
  EXPECT_STREQ(parser.GetRest(), L"; y END z");
  ASSERT_TRUE(parser.TestChar(L';'));

  out.Empty();
  EXPECT_EQ(parser.ExtractUntil(out, L";", L"END", nullptr), 1);
  EXPECT_EQ(out, L"y");
  EXPECT_STREQ(parser.GetRest(), L"END z");

  CScriptParser noStop = Over(L"x = 1 ; y ");
  out.Empty();
  EXPECT_EQ(noStop.ExtractUntil(out, L"#", L"end", nullptr), -1);
  EXPECT_EQ(out, L"x = 1 ; y ");
  EXPECT_TRUE(noStop.IsEmpty());
}

TEST_F(ScriptParserTest, StepAfterIgnoresCharactersInComments) {
  // StepAfter moves past the next semicolon outside comments and the blanks after it. When no
  // semicolon remains it empties the parser.
  CScriptParser parser = Over(L"a /* ; */ b // ;\n ; c");
  parser.StepAfter(L';');
  EXPECT_STREQ(parser.GetRest(), L"c");
  parser.StepAfter(L';');
  EXPECT_TRUE(parser.IsEmpty());
}

TEST_F(ScriptParserTest, VersionHeader) {
  struct Case {
    const wchar_t* input;
    double version;
    const wchar_t* rest;
    bool message;
  };
  // The VERSION keyword is matched without regard to case, and the punctuation after the number is
  // consumed in these cases. Without a header the version is 1.0 and nothing is consumed. A
  // non-number also gives 1.0, reported at column 9 where abc begins.
  const Case cases[] = {
      {L"VERSION 2.2; PROCEDURE", 2.2, L"PROCEDURE", false},
      {L"version 3 , . x", 3.0, L"x", false},
      {L"VERSION abc", 1.0, L"abc", true},
      {L"PROCEDURE x", 1.0, L"PROCEDURE x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.input));
    hsa::TheJournal().Clear();
    CScriptParser parser = Over(c.input);
    EXPECT_DOUBLE_EQ(parser.GetVersion(), c.version);
    EXPECT_STREQ(parser.GetRest(), c.rest);
    const auto messages = ztest::MessageCentre();
    ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(messages[0].Get("brief"), "Expected: 'double' ");
      EXPECT_EQ(messages[0].Get("details"), "File t.set, line 1, col. 9");
    }
  }
}

TEST_F(ScriptParserTest, CopyIsABookmark) {
  CScriptParser parser = Over(L"a\nb c");
  CString out;
  ASSERT_TRUE(parser.ExtractIdentifier(out));
  // The copy keeps the rest of the text, line, column and file name, so assigning it back returns
  // the parser to that point.
  const CScriptParser mark(parser);
  ASSERT_TRUE(parser.ExtractIdentifier(out));
  ASSERT_TRUE(parser.ExtractIdentifier(out));
  EXPECT_TRUE(parser.IsEmpty());
  parser = mark;
  EXPECT_STREQ(parser.GetRest(), L"b c");
  EXPECT_EQ(parser.CurrentLine(), 2);
  EXPECT_EQ(parser.CurrentPos(), 1);
  EXPECT_STREQ(parser.FileName(), L"t.set");
  EXPECT_EQ(parser.MessageDetails(), L"File t.set, line 2, col. 1");
  CString details(L"old");
  // Unlike the extractions, this overload replaces the old contents of its argument.
  parser.MessageDetails(details);
  EXPECT_EQ(details, L"File t.set, line 2, col. 1");
}

TEST_F(ScriptParserTest, SetFileReadsLinesAndReportsMissingFiles) {
  ztest::ScratchFolder folder("lexer-file");
  const std::wstring path = folder.W() + L"/a.set";
  { std::ofstream(folder.Path() / "a.set", std::ios::binary) << "# head\r\nVERSION 2;\r\nx"; }
  CScriptParser parser;
  ASSERT_TRUE(parser.SetFile(path.c_str(), true));
  EXPECT_STREQ(parser.GetRest(), L"VERSION 2;\nx\n");  // CR LF read as one line end; last line ends too
  EXPECT_EQ(parser.CurrentLine(), 2);
  auto messages = ztest::MessageCentre();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Number("priority"), 12);
  EXPECT_EQ(messages[0].Get("brief"), "Load setting file " + ztest::U8(path));
  EXPECT_EQ(messages[0].Get("details"), ztest::U8(path));

  // A stray null character ends its line only; the lines after it are still read.
  { std::ofstream(folder.Path() / "nul.set", std::ios::binary) << std::string("TYPE A\0junk\r\nTYPE B\n\0\n", 22); }
  hsa::TheJournal().Clear();
  ASSERT_TRUE(parser.SetFile((folder.W() + L"/nul.set").c_str(), true));
  EXPECT_STREQ(parser.GetRest(), L"TYPE A\nTYPE B\n\n");

  const std::wstring missing = folder.W() + L"/missing.set";
  for (bool report : {false, true}) {
    hsa::TheJournal().Clear();
    CScriptParser none = Over(L"old text");
    EXPECT_FALSE(none.SetFile(missing.c_str(), report));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.CurrentLine(), 1);
    EXPECT_EQ(none.CurrentPos(), 1);
    messages = ztest::MessageCentre();
    ASSERT_EQ(messages.size(), report ? 1u : 0u);
    if (report) {
      EXPECT_EQ(messages[0].Number("priority"), 10);
      EXPECT_EQ(messages[0].Get("brief"), "Failed to read from file " + ztest::U8(missing));
      EXPECT_EQ(messages[0].Get("details"), ztest::U8(missing) + ": No such file or directory");
    }
  }
}

}  // namespace
