/*
 * Tests file-name handling: splitting and building paths, finding a file directly or through a
 * configuration search list, creating numbered files, deleting, making nested folders and the
 * CvFileName path helpers.
 */
#include <hsa/core/cfg.h>
#include <hsa/core/file.h>

#include "helpers.h"

namespace {
using hostest::HostTest;
class FileTest : public HostTest {};

// Widens each byte on its own, so it is only correct for ASCII paths.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST_F(FileTest, ParseAndBuildNames) {
  // The cases expect the device only for a drive letter, a directory that keeps its trailing
  // separator, and an extension taken after the last dot only.
  struct Case {
    const wchar_t *path, *dev, *dir, *name, *ext;
  } cases[] = {
      {L"C:\\data\\house.ifc", L"C:", L"\\data\\", L"house", L"ifc"},
      {L"/tmp/a.b/out.tar.gz", L"", L"/tmp/a.b/", L"out.tar", L"gz"},
      {L"noext", L"", L"", L"noext", L""},
      {L"dir/", L"", L"dir/", L"", L""},
  };
  for (const auto& c : cases) {
    wchar_t dev[3], dir[260], name[260], ext[260];
    ASSERT_EQ(hsaFile_parseName(c.path, dev, dir, name, ext), HSA_SUCCESS);
    EXPECT_STREQ(dev, c.dev) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  wchar_t out[260];
  // The separator between directory and name and the dot before the extension are added when
  // missing, and not doubled when already given.
  ASSERT_EQ(hsaFile_buildName(out, L"", L"/out", L"model", L"zip"), HSA_SUCCESS);
  EXPECT_STREQ(out, L"/out/model.zip");
  ASSERT_EQ(hsaFile_buildName(out, nullptr, L"/out/", L"model", L".ifc"), HSA_SUCCESS);
  EXPECT_STREQ(out, L"/out/model.ifc");
}

TEST_F(FileTest, FindCreateAndDelete) {
  dir.Write("Tarquen.rose", "x");
  wchar_t found[260];
  EXPECT_EQ(hsaFile_find(found, W(dir.File("Tarquen.rose")).c_str(), nullptr, nullptr), HSA_SUCCESS);
  // Without a search variable only the working folder is tried, and the file is not there.
  EXPECT_EQ(hsaFile_find(found, L"Tarquen", nullptr, L".rose"), HSA_ERROR);  // not in the working folder
  // A semicolon-separated folder list; the missing first folder is passed over, and the extension
  // may be given without its dot.
  hsaSystem_defineCfgVar(L"SEARCH", (L"/nonexistent;" + W(dir.Path())).c_str());
  ASSERT_EQ(hsaFile_find(found, L"Tarquen", L"SEARCH", L"rose"), HSA_SUCCESS);
  EXPECT_EQ(std::wstring(found), W(dir.File("Tarquen.rose")));
  EXPECT_EQ(hsaFile_find(nullptr, W(dir.Path()).c_str(), nullptr, nullptr), HSA_ERROR);  // a folder is no file

  hsaSystem_defineCfgVar(L"OUT", W(dir.Path()).c_str());
  wchar_t a[260], b[260];
  // Successive creations with the same base append a counter, 1 then 2, before the extension.
  ASSERT_EQ(hsaFile_create(a, L"KEM.IFC.MapTabe", L"OUT", L".tmp"), HSA_SUCCESS);
  ASSERT_EQ(hsaFile_create(b, L"KEM.IFC.MapTabe", L"OUT", L".tmp"), HSA_SUCCESS);
  EXPECT_EQ(std::wstring(a), W(dir.File("KEM.IFC.MapTabe1.tmp")));
  EXPECT_EQ(std::wstring(b), W(dir.File("KEM.IFC.MapTabe2.tmp")));
  EXPECT_EQ(CvFileName::CvDeleteFile(a), HSA_SUCCESS);
  EXPECT_EQ(CvFileName::CvDeleteFile(a), HSA_SUCCESS);  // absent is fine
  // Missing intermediate folders x and x/y are created as well.
  ASSERT_EQ(hsaFile_mkdir(W(dir.File("x/y/z")).c_str()), HSA_SUCCESS);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("x/y/z")));
  EXPECT_EQ(CvFileName::GetDirectoryName(L"/a/b/c.txt"), L"/a/b/");
  EXPECT_EQ(CvFileName::AppendToPath(L"/a/b", L"c"), L"/a/b/c");
  EXPECT_EQ(CvFileName::AppendExtension(L"/a/c", L"ifc"), L"/a/c.ifc");
}

}  // namespace
