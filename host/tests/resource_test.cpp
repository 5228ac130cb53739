/*
 * Tests of the resource file API: creating, opening, querying, adding, loading, writing back and
 * deleting resources; how their bytes are stored as base64; message lists and malformed files; how
 * the design reader's JSON parsing agrees with the JSON library's; and how the application's own
 * resource file is re-read when it changes. Paths come from the fixture's scratch folder and are
 * widened char by char into wide strings for the API.
 */
#include <hsa/core/internal/designformat.h>
#include <hsa/core/resource.h>
#include <hsa/framework/internal/objects.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "helpers.h"

namespace {
using hostest::HostTest;
class ResourceTest : public HostTest {};

TEST_F(ResourceTest, CreateAddLoadWriteDelete) {
  const std::string p = dir.File("r.rsc");
  // Each char is widened on its own, which keeps an ASCII path unchanged.
  const std::wstring path(p.begin(), p.end());
  // 77 is the file type, which queryFile returns below.
  ASSERT_EQ(hsaResource_createFile(path.c_str(), L"Prefs", 77), HSA_SUCCESS);
  RscFileHandle h = nullptr;
  ASSERT_EQ(hsaResource_openFile(&h, path.c_str(), HSA_RSC_READWRITE), HSA_SUCCESS);
  uint32_t type = 0;
  ASSERT_EQ(hsaResource_queryFile(&type, h, HSA_RSC_QUERY_FILETYPE), HSA_SUCCESS);
  EXPECT_EQ(type, 77u);
  const unsigned char bytes[] = {0, 1, 2, 250, 255};
  // The resource is added under type 5 and id 1; a second add with the same pair fails.
  ASSERT_EQ(hsaResource_add(h, 5, 1, bytes, sizeof bytes), HSA_SUCCESS);
  EXPECT_EQ(hsaResource_add(h, 5, 1, bytes, sizeof bytes), HSA_ERROR);  // exists
  // load returns a pointer to the resource's bytes, which stays valid until hsaResource_free.
  void* r = hsaResource_load(h, 5, 1);
  ASSERT_NE(r, nullptr);
  uint32_t size = 0;
  ASSERT_EQ(hsaResource_query(&size, r, HSA_RSC_QUERY_SIZE), HSA_SUCCESS);
  ASSERT_EQ(size, sizeof bytes);
  EXPECT_EQ(std::memcmp(r, bytes, sizeof bytes), 0);
  // The loaded bytes are changed in place, and write saves them; the reopen below reads back 9.
  static_cast<unsigned char*>(r)[0] = 9;
  ASSERT_EQ(hsaResource_write(r), HSA_SUCCESS);
  hsaResource_free(r);
  hsaResource_closeFile(h);

  ASSERT_EQ(hsaResource_openFile(&h, path.c_str(), HSA_RSC_READ), HSA_SUCCESS);
  r = hsaResource_load(h, 5, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(r)[0], 9);
  // Deleting through a handle opened read-only fails.
  EXPECT_EQ(hsaResource_delete(r), HSA_ERROR);  // read-only handle
  // Type 5 has no id 2, so load returns null.
  EXPECT_EQ(hsaResource_load(h, 5, 2), nullptr);
  hsaResource_free(r);
  hsaResource_closeFile(h);
}

// Resource bytes are kept as base64 text: every length modulo three, padding included, and bytes
// past 127, read back as they went in.
TEST_F(ResourceTest, BytesAreKeptAsBase64Text) {
  // Lengths 0 to 6 give every length mod 3, with two, one or no '=' padding; the last case has
  // bytes 0, 255, 128 and 127.
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\x80\x7f", 4), "AP+Afw=="},
  };
  const std::string p = dir.File("b.rsc");
  const std::wstring path(p.begin(), p.end());
  ASSERT_EQ(hsaResource_createFile(path.c_str(), L"Bytes", 1), HSA_SUCCESS);
  RscFileHandle h = nullptr;
  ASSERT_EQ(hsaResource_openFile(&h, path.c_str(), HSA_RSC_READWRITE), HSA_SUCCESS);
  // Case k is stored under type 3 with id k.
  for (size_t k = 0; k < std::size(cases); ++k)
    ASSERT_EQ(hsaResource_add(h, 3, static_cast<int32_t>(k), cases[k].bytes.data(),
                              static_cast<uint32_t>(cases[k].bytes.size())),
              HSA_SUCCESS);
  hsaResource_closeFile(h);
  // The raw file text is read before reopening, so the stored base64 strings can be looked for
  // directly.
  const std::string text = hostest::ReadAll(p);
  ASSERT_EQ(hsaResource_openFile(&h, path.c_str(), HSA_RSC_READ), HSA_SUCCESS);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].text);
    // Each case must appear as a "data" string with this exact spacing.
    EXPECT_NE(text.find(std::string("\"data\": \"") + cases[k].text + "\""), std::string::npos);
    void* r = hsaResource_load(h, 3, static_cast<int32_t>(k));
    ASSERT_NE(r, nullptr);
    uint32_t size = 0;
    ASSERT_EQ(hsaResource_query(&size, r, HSA_RSC_QUERY_SIZE), HSA_SUCCESS);
    // The size from query bounds the compare, so the empty case and the NUL byte compare exactly.
    EXPECT_EQ(std::string(static_cast<const char*>(r), size), cases[k].bytes);
    hsaResource_free(r);
  }
  hsaResource_closeFile(h);
}

TEST_F(ResourceTest, MessageListsAndMalformedFiles) {
  // List 1, entry 6 holds one message.
  const std::string p = dir.Write("m.rsc", R"({"messageLists": {"1": {"6": "Variable %ls is not defined"}}})");
  const std::wstring path(p.begin(), p.end());
  RscFileHandle h = nullptr;
  ASSERT_EQ(hsaResource_openFile(&h, path.c_str(), HSA_RSC_READ), HSA_SUCCESS);
  wchar_t text[1024];
  ASSERT_EQ(hsaResource_loadFromStringList(text, h, 1, 6), HSA_SUCCESS);
  EXPECT_STREQ(text, L"Variable %ls is not defined");
  // A missing entry fails and leaves the buffer empty rather than stale.
  EXPECT_EQ(hsaResource_loadFromStringList(text, h, 1, 7), HSA_ERROR);
  EXPECT_STREQ(text, L"");
  hsaResource_closeFile(h);
  const std::string bad = dir.Write("bad.rsc", R"({"messageLists": {"1": {"6": 5}}})");
  const std::wstring badPath(bad.begin(), bad.end());
  // A non-string message value makes the whole open fail, and the reason goes to the message
  // centre's details.
  EXPECT_EQ(hsaResource_openFile(&h, badPath.c_str(), HSA_RSC_READ), HSA_ERROR);
  EXPECT_NE(S().Journal("messageCentre").back().Get("details").find("must be a string"), std::string::npos);
  // The trailing comma makes this invalid JSON; the reported details carry the library's
  // parse_error text.
  const std::string broken = dir.Write("broken.rsc", R"({"messageLists": {"1": {"6": "a"},}})");
  EXPECT_EQ(hsaResource_openFile(&h, std::wstring(broken.begin(), broken.end()).c_str(), HSA_RSC_READ), HSA_ERROR);
  EXPECT_NE(S().Journal("messageCentre").back().Get("details").find("invalid JSON: [json.exception.parse_error"),
            std::string::npos);
}

// Resource files are read by the design reader where it reads a text as the JSON library does, and
// by the library where it cannot tell: the same values of the same types either way.
TEST_F(ResourceTest, TextsReadAsTheJsonLibraryReadsThem) {
  // readJson is the design format's reader; it returns false for a text it leaves to the library.
  const auto read = hsa::core::TheDesignFormat().readJson;
  ASSERT_NE(read, nullptr);
  // kDesignReader means the design reader must accept the text, kLibrary means it must decline it,
  // and kEither allows both, as for numbers at the edges of the integer and floating kinds.
  enum Reader { kDesignReader, kLibrary, kEither };
  const struct {
    const char* name;
    std::string text;
    Reader by;
  } cases[] = {
      {"a resource file",
       R"({"fileType": 1, "title": "IFC plug-in", "resources": [], "messageLists": {"1": {"2": "Text %s",)"
       R"( "3": "tab\there \"quoted\" \\ \/ \u00e9 \ud83d\ude00"}}, "commandTables": [{"id": 0, "entries":)"
       R"( [{"words": "ifc export", "command": 4294967295}]}], "dialogs": [], "types": {}})",
       kDesignReader},
      {"numbers", "[0, -0, 7, -7, 1.5, -0.0, 2.5e-3, 1E2, 0.1, 1e-7, 4294967296]", kDesignReader},
      {"numbers at the ends of the kinds",
       "[9223372036854775807, 9223372036854775808, 18446744073709551615, 18446744073709551616, "
       "-9223372036854775808, -9223372036854775809, 123456789012345678901234567890, 1e308, 4.9e-324]",
       kEither},
      {"texts beyond ASCII", "{\"\xC3\xA9\": \"\xE2\x82\xAC\xF0\x9F\x98\x80\", \"b\": [true, false, null]}",
       kDesignReader},
      {"a byte order mark", "\xEF\xBB\xBF{\"a\": 1}", kDesignReader},
      {"white space and empty values", " \n\t{ \"a\" :\r\n[ ] , \"b\" : { }, \"c\": \"\" }\n ", kDesignReader},
      {"keys in the file's order", R"({"b": 1, "a": 2, "c": {"z": [1, {"y": 2}], "y": 3}})", kDesignReader},
      {"a value alone", R"("text")", kDesignReader},
      {"a repeated key", R"({"a": 1, "a": 2})", kLibrary},
      {"elements of models", R"({"models": [{"elements": [{"id": 1}]}]})", kLibrary},
      {"nested deeper than the reader goes", std::string(300, '[') + std::string(300, ']'), kLibrary},
      {"a comma too many", R"({"a": 1,})", kLibrary},
      {"something after the value", R"({"a": 1} x)", kLibrary},
      {"malformed UTF-8", "{\"a\": \"\xC0\xAF\"}", kLibrary},
      {"U+0000 in a text", R"({"a": "\u0000"})", kLibrary},
  };
  for (const auto& c : cases) {
    hsa::core::ojson doc;
    const bool byDesignReader = read(c.text, doc);
    // kEither cases only check agreement, and only when the design reader accepts them.
    if (c.by != kEither) {
      EXPECT_EQ(byDesignReader, c.by == kDesignReader) << c.name;
    }
    // The library parse runs only for texts the design reader accepted, so texts the library would
    // reject never reach ojson::parse.
    if (byDesignReader) {
      // The values, their types and the key order must match the library's parse; the dump shows
      // what the design reader made.
      EXPECT_TRUE(hsa::fw::SameJson(doc, hsa::core::ojson::parse(c.text))) << c.name << ": " << doc.dump();
    }
  }
}

// The application's own file is parsed once for its handles and its messages, and read again when
// it changes or goes: no answer from a file as it was.
std::string g_ownFile;
std::vector<std::wstring> g_ownAnswers;

// The text is put in unescaped, so it must not contain quotes or backslashes.
std::string OwnMessages(const std::string& text) { return R"({"messageLists": {"1": {"6": ")" + text + "\"}}}"; }

// Each call adds two answers: one through a handle opened with a null path, meaning the
// application's own file, or "not opened" if that fails; and one looked up with a null handle, or
// "none".
void AnswerFromOwnFile() {
  wchar_t text[64];
  RscFileHandle h = nullptr;
  if (hsaResource_openFile(&h, nullptr, HSA_RSC_READ) != HSA_SUCCESS) {
    g_ownAnswers.push_back(L"not opened");
  } else {
    g_ownAnswers.push_back(hsaResource_loadFromStringList(text, h, 1, 6) == HSA_SUCCESS ? text : L"none");
    hsaResource_closeFile(h);
  }
  g_ownAnswers.push_back(hsaResource_loadFromStringList(text, nullptr, 1, 6) == HSA_SUCCESS ? text : L"none");
}

TEST_F(ResourceTest, TheApplicationsOwnFileIsReadAgainWhenItChangesOrGoes) {
  g_ownFile = dir.Write("own.rsc", OwnMessages("first"));
  g_ownAnswers.clear();
  // The last argument makes g_ownFile the application's own resource file.
  S().RegisterApp(
      L"ownrsc", nullptr,
      [](int, wchar_t**) {
        // Answers 1 and 2: "first", both ways.
        AnswerFromOwnFile();
        // Another file created and saved leaves the application's file as it is.
        const std::string other = g_ownFile + ".prefs";
        hsaResource_createFile(std::wstring(other.begin(), other.end()).c_str(), L"Prefs", 1);
        // Answers 3 and 4: still "first"; creating another file did not make the application's
        // file be read again.
        AnswerFromOwnFile();
        // A handle keeps the file as it was when opened.
        RscFileHandle before = nullptr;
        hsaResource_openFile(&before, nullptr, HSA_RSC_READ);
        // The temporary stream is closed at the end of the statement, so the new text is on disk
        // before the next read.
        std::ofstream(g_ownFile, std::ios::trunc) << OwnMessages("second, longer");
        // Answers 5 and 6: "second, longer", since the changed file is read again.
        AnswerFromOwnFile();
        wchar_t text[64];
        // Answer 7: "first", because a handle opened before the change keeps the file's old
        // contents.
        g_ownAnswers.push_back(hsaResource_loadFromStringList(text, before, 1, 6) == HSA_SUCCESS ? text : L"none");
        hsaResource_closeFile(before);
        std::filesystem::remove(g_ownFile);
        // Answers 8 and 9: with the file gone, the open fails and the null-handle lookup finds
        // nothing, rather than answering from the old contents.
        AnswerFromOwnFile();
      },
      nullptr, std::wstring(g_ownFile.begin(), g_ownFile.end()));
  EXPECT_EQ(g_ownAnswers, (std::vector<std::wstring>{L"first", L"first", L"first", L"first", L"second, longer",
                                                     L"second, longer", L"first", L"not opened", L"none"}));
}

}  // namespace
