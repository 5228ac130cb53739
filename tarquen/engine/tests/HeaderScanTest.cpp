// The schema of a file from its header, and the re-encoded copy the import
// reads instead of the file.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <hsa/port/crt.h>
#include <hsa/port/files.h>

#include "testing/ModelFixture.h"

using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

// Builds a small file whose schema line sits after FILE_NAME in the header, with one wall in DATA;
// the description is quoted, so a case can put the keyword inside a string that the scan must
// skip.
std::string Header(const std::string& description, const std::string& schema) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('" + description + "'),'2;1');\n" +
         "FILE_NAME('a.ifc','2024-01-01T00:00:00',(''),(''),'','','');\n" + schema +
         "\nENDSEC;\nDATA;\n#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FL9r',$,'W',$,$,$,$,$);\nENDSEC;\nEND-ISO-10303-21;\n";
}

class HeaderScan : public ModelFixture {
 protected:
  // Removes every copy that was recorded before the fixture's own teardown; errors are ignored, so
  // a copy that is already gone does not fail the test.
  void TearDown() override {
    std::error_code ignored;
    for (const std::wstring& copy : m_copies) std::filesystem::remove(pw::NativePath(copy), ignored);
    ModelFixture::TearDown();
  }
  // Scans a file with a copy, the caller's buffer as the plug-in gives it.
  static VNIFCSchemaEnum ScanWithCopyAlone(std::wstring path, std::wstring* copy) {
    // The zero-filled buffer means that if the scan writes no path, *copy comes back empty.
    wchar_t buffer[1023] = {};
    // The path is taken by value so that data() gives the mutable wchar_t* that the C interface
    // takes.
    const VNIFCSchemaEnum schema = VNTarquenModel_preloadFile(path.data(), buffer);
    *copy = buffer;
    return schema;
  }
  // The same, the copy removed at the end.
  VNIFCSchemaEnum ScanWithCopy(const std::wstring& path, std::wstring* copy) {
    // Only a non-empty path is recorded, so teardown removes only copies that a scan reported; the
    // static variant records nothing, which lets threads call it without sharing m_copies.
    const VNIFCSchemaEnum schema = ScanWithCopyAlone(path, copy);
    if (!copy->empty()) m_copies.push_back(*copy);
    return schema;
  }
  static std::string Read(const std::wstring& path) {
    std::string bytes;
    // A read failure is a non-fatal expectation and leaves the result empty.
    EXPECT_TRUE(pw::ReadFileBytes(pw::NativePath(path), &bytes));
    return bytes;
  }

  Scratch m_scratch{"header-scan"};
  std::vector<std::wstring> m_copies;
};

TEST_F(HeaderScan, TheFirstStringAfterTheKeywordOutsideStringsDecides) {
  const struct {
    const char* what;
    std::string description, schema;
    VNIFCSchemaEnum expected;
    std::vector<std::string> messages;
  } cases[] = {
      {"IFC2X3", "ViewDefinition", "FILE_SCHEMA(('IFC2X3'));", VNIFCSchema_IFC2X3, {}},
      {"IFC4", "ViewDefinition", "FILE_SCHEMA(('IFC4'));", VNIFCSchema_IFC4, {}},
      {"IFC2X2", "ViewDefinition", "FILE_SCHEMA(('IFC2X2_FINAL'));", VNIFCSchema_IFC2X2, {}},
      {"IFC2X final", "ViewDefinition", "FILE_SCHEMA(('IFC2X_FINAL'));", VNIFCSchema_IFC2X, {}},
      {"lower case", "ViewDefinition", "FILE_SCHEMA(('ifc2x3'));", VNIFCSchema_NONE, {"10: Unknown IFC schema ifc2x3"}},
      {"keyword inside a string", "says FILE_SCHEMA here", "FILE_SCHEMA(('IFC4'));", VNIFCSchema_IFC4, {}},
      {"only the first string",
       "ViewDefinition",
       "FILE_SCHEMA(('CIS2','IFC4'));",
       VNIFCSchema_NONE,
       {"10: Unknown IFC schema CIS2"}},
      {"no keyword", "ViewDefinition", "FILE_SCHEME(('IFC4'));", VNIFCSchema_NONE, {}},
  };
  // The journal is cleared for each case so Messages() holds only that case's lines, and a.ifc is
  // rewritten each time; no buffer is passed, so only the schema and the messages are checked.
  for (const auto& c : cases) {
    hsa::TheJournal().Clear();
    const std::string path = m_scratch.Write("a.ifc", Header(c.description, c.schema));
    std::wstring wide = pw::FromUtf8(path);
    EXPECT_EQ(VNTarquenModel_preloadFile(wide.data(), nullptr), c.expected) << c.what;
    EXPECT_EQ(Messages(), c.messages) << c.what;
  }
}

// A missing file and a folder both fail with the same message naming the path; the null path is
// checked after the messages, so any message it logs is not compared.
TEST_F(HeaderScan, AFileThatCannotBeReadGivesMessage162) {
  std::wstring missing = m_scratch.W("absent.ifc");
  EXPECT_EQ(VNTarquenModel_preloadFile(missing.data(), nullptr), VNIFCSchema_NONE);
  std::wstring folder = m_scratch.W();
  EXPECT_EQ(VNTarquenModel_preloadFile(folder.data(), nullptr), VNIFCSchema_NONE);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"10: Failed to read from file " + pw::ToUtf8(missing),
                                                  "10: Failed to read from file " + pw::ToUtf8(folder)}));
  EXPECT_EQ(VNTarquenModel_preloadFile(nullptr, nullptr), VNIFCSchema_NONE);
}

TEST_F(HeaderScan, TheCopyRewritesLatinEscapesAndDropsPageDirectives) {
  const std::string data =
      "#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FL9r',$,'Stra\\S\\_e \\S\\D',$,'\\PA\\Tag',$,$,'it''s');\n"
      "#2=IFCWALL('2O2Fr$t4X7Zf8NOew3FL9s',$,'back\\\\S\\lash',$,$,$,$,'cut \\S\\');\n";
  const std::string text =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
      "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" +
      data + "ENDSEC;\nEND-ISO-10303-21;\n";
  const std::string path = m_scratch.Write("latin.ifc", text);
  std::wstring copy;
  ASSERT_EQ(ScanWithCopy(pw::FromUtf8(path), &copy), VNIFCSchema_IFC2X3);
  const std::string expected =
      "#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FL9r',$,'Stra\\X\\DFe \\X\\C4',$,'Tag',$,$,'it''s');\n"
      "#2=IFCWALL('2O2Fr$t4X7Zf8NOew3FL9s',$,'back\\\\S\\lash',$,$,$,$,'cut ');\n";
  EXPECT_EQ(Read(copy),
            "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
            "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" +
                expected + "ENDSEC;\nEND-ISO-10303-21;\n");
  EXPECT_TRUE(Messages().empty());
}

// Two concurrent scans of the same file must each get their own copy.
TEST_F(HeaderScan, EveryScanGetsAFreshPrivateCopy) {
  const std::wstring path =
      pw::FromUtf8(m_scratch.Write("a.ifc", Header("ViewDefinition", "FILE_SCHEMA(('IFC2X3'));")));
  std::wstring first, second;
  VNIFCSchemaEnum schemas[2] = {};
  std::thread a([&] { schemas[0] = ScanWithCopyAlone(path, &first); });
  std::thread b([&] { schemas[1] = ScanWithCopyAlone(path, &second); });
  a.join();
  b.join();
  // The copies are recorded only after both joins, because the threads used the variant that
  // records nothing.
  m_copies = {first, second};
  EXPECT_EQ(schemas[0], VNIFCSchema_IFC2X3);
  EXPECT_EQ(schemas[1], VNIFCSchema_IFC2X3);
  ASSERT_FALSE(first.empty());
  ASSERT_NE(first, second);
  std::wstring folder;
  ASSERT_TRUE(pw::PrivateTempFolder(&folder));
  for (const std::wstring& copy : {first, second}) {
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(folder)) << pw::ToUtf8(copy);
    EXPECT_EQ(std::filesystem::path(copy).extension(), ".ifc");
    struct stat st {};
    // lstat is used so that a symbolic link would fail the S_ISREG check instead of being
    // followed.
    ASSERT_EQ(lstat(pw::NativePath(copy).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The source has no escapes, so each copy must match it byte for byte.
    EXPECT_EQ(Read(copy), Read(path));
  }
}

TEST_F(HeaderScan, AnUnknownSchemaEndsTheCopyAfterItsString) {
  const std::string text = Header("ViewDefinition", "FILE_SCHEMA(('STEP214'));");
  std::wstring copy;
  ASSERT_EQ(ScanWithCopy(pw::FromUtf8(m_scratch.Write("a.ifc", text)), &copy), VNIFCSchema_NONE);
  // The copy stops just after the schema string's closing quote: "STEP214" is 7 characters plus 1
  // for the quote, so 8 characters past the start of the name.
  EXPECT_EQ(Read(copy), text.substr(0, text.find("STEP214'") + 8));
  EXPECT_EQ(Messages(), std::vector<std::string>{"10: Unknown IFC schema STEP214"});
}

TEST_F(HeaderScan, NoPrivateTemporaryFolderGivesMessage160AndNoCopy) {
  // A temporary folder that is a file: no private folder can be made in it.
  const std::string notAFolder = m_scratch.Write("tmp", "");
  const char* saved = std::getenv("TMPDIR");
  const std::string old = saved ? saved : "";
  // TMPDIR names a regular file, so no private folder can be made inside it.
  setenv("TMPDIR", notAFolder.c_str(), 1);
  // The value is preset so the check at the end proves the scan cleared it to empty.
  std::wstring copy = L"untouched";
  const VNIFCSchemaEnum schema =
      ScanWithCopy(pw::FromUtf8(m_scratch.Write("a.ifc", Header("ViewDefinition", "FILE_SCHEMA(('IFC2X3'));"))), &copy);
  // The old TMPDIR is put back right after the scan, before any expectation, so later tests see
  // the environment unchanged.
  if (saved)
    setenv("TMPDIR", old.c_str(), 1);
  else
    unsetenv("TMPDIR");
  // A valid IFC2X3 header still gives NONE when no copy can be made.
  EXPECT_EQ(schema, VNIFCSchema_NONE);
  EXPECT_EQ(copy, L"");
  EXPECT_EQ(Messages(), std::vector<std::string>{"10: Failed to create temporary file"});
}

}  // namespace
