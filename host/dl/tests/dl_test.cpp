/*
 * Exercises the library calls against the built test provider: loading by full path and by bare
 * name through VNDIR_HSAAPPS, refusal of relative paths and of files or folders others can write,
 * and a loader failure on a file that is no library. It also reads the provider's fixed rows
 * through its enumerator. Each test checks the answer, GetLastError, the text FormatMessageW gives
 * for it and the newest "library" journal record. The fixture restores the working folder and
 * deletes any temporary copy after each test.
 */
#include <hsa/dl/library.h>

#include <hsa/core/cfg.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include <hsa/dl/provider.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// canonical, so the path compares equal to the resolved path LoadLibraryW journals.
const fs::path kProvider = fs::canonical(HSA_TEST_PROVIDER);

std::wstring W(const fs::path& p) { return pw::FromUtf8(p.string()); }

// Asks for an allocated buffer, so the text is written through the address of text; on failure n
// is 0 and text stays null, which LocalFree accepts.
std::string LastErrorText() {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, GetLastError(), 1024, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n && text ? pw::ToUtf8(text) : std::string();
  EXPECT_EQ(LocalFree(text), nullptr);
  return out;
}

class Dl : public ::testing::Test {
 protected:
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override {
    if (!cwd.empty()) fs::current_path(cwd);
    std::error_code ec;
    if (!temp.empty()) {
      // Owner permissions come back first, so remove_all can enter and delete the folder even
      // after a test changed its mode.
      fs::permissions(temp, fs::perms::owner_all, ec);
      fs::remove_all(temp, ec);
    }
    hsa::Session::Get().Reset();
  }
  // A private copy of the provider in a fresh temporary folder.
  fs::path CopyProvider() {
    std::wstring folder;
    EXPECT_TRUE(pw::CreateTempFolder(L"dltest", &folder));
    temp = pw::NativePath(folder);
    // A private copy, so changing its permissions leaves the shared provider untouched.
    const fs::path copy = temp / "libcopyprovider.so";
    fs::copy_file(kProvider, copy);
    return copy;
  }
  std::string LastJournal(const char* key) {
    const auto entries = hsa::Session::Get().Journal("library");
    // Only the newest record is read, so each check refers to the LoadLibraryW call just made.
    return entries.empty() ? std::string("<no entry>") : entries.back().Get(key);
  }
  fs::path cwd, temp;
};

TEST_F(Dl, AFullPathLoadsTheProviderWhoseRowsAreFixed) {
  HMODULE module = LoadLibraryW(W(kProvider).c_str());
  ASSERT_NE(module, nullptr) << LastErrorText();
  EXPECT_EQ(LastJournal("result"), "loaded");
  EXPECT_EQ(LastJournal("path"), kProvider.string());

  auto create = reinterpret_cast<CreateProviderFunc>(GetProcAddress(module, "CreateProvider"));
  ASSERT_NE(create, nullptr);
  PropertiesProvider* provider = create();
  ASSERT_NE(provider, nullptr);
  // A null element gets no enumerator; any non-null pointer gets one, since the provider never
  // reads it.
  EXPECT_EQ(provider->CreateEnumerator(nullptr), nullptr);
  int dummy = 0;
  PropertiesEnumerator* e = provider->CreateEnumerator(reinterpret_cast<KCElementDescr*>(&dummy));
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->GetCatalogType(), L"HsaTestType");
  EXPECT_STREQ(e->GetCatalogItem(), L"Default");
  std::wstring rows;
  int steps = 0;
  // MoveNext starts before the first row, so three true answers cover the three rows, the last
  // with a null value.
  while (e->MoveNext()) {
    ++steps;
    const wchar_t* value = e->GetValue();
    rows += std::wstring(e->GetPropertySetName()) + L"." + e->GetPropertyName() + L":" + e->GetValueType() + L"=" +
            (value ? value : L"(null)") + L";";
  }
  e->Release();
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(rows,
            L"Pset_HsaTestProvider.Supplier:string=HSA Test Supplies;"
            L"Pset_HsaTestProvider.Length:bWorkingUnitsType=2500;"
            L"Pset_HsaTestProvider.Note:string=(null);");

  EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_NE(LastErrorText().find("NoSuchFunction"), std::string::npos);
  int notAModule = 0;
  // A pointer LoadLibraryW never gave out.
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "CreateProvider"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(FreeLibrary(module), TRUE);
  EXPECT_EQ(LoadLibraryW(W(kProvider).c_str()), module);  // never unloaded: the same module
}

TEST_F(Dl, BareNamesAreLookedUpInTheApplicationFolderOnly) {
  const std::wstring folder = W(kProvider.parent_path());
  // The relative entry is skipped and the trailing "/" is not doubled, so each name below resolves
  // to the provider's own path.
  hsaSystem_defineCfgVar(L"VNDIR_HSAAPPS", (L"relative/folder;" + folder + L"/").c_str());
  for (const wchar_t* name : {L"hsatestprovider", L"hsatestprovider.dll", L"hsatestprovider.DLL",
                              L"libhsatestprovider.so", L"libhsatestprovider"}) {
    SCOPED_TRACE(pw::ToUtf8(name));
    EXPECT_NE(LoadLibraryW(name), nullptr) << LastErrorText();
    EXPECT_EQ(LastJournal("path"), kProvider.string());
  }
  EXPECT_EQ(LoadLibraryW(L"nosuchprovider"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(LastErrorText().find("not found in the application folder"), std::string::npos);
}

TEST_F(Dl, RelativePathsAndTheCurrentFolderAreNeverUsed) {
  cwd = fs::current_path();
  fs::current_path(kProvider.parent_path());  // the library sits right here
  // "." is not absolute, so no folder remains, and bare names fail even though the library sits in
  // the current folder.
  hsaSystem_defineCfgVar(L"VNDIR_HSAAPPS", L".");
  for (const wchar_t* name : {L"./libhsatestprovider.so", L"../testprovider/libhsatestprovider.so",
                              L"sub\\libhsatestprovider.dll", L"libhsatestprovider.so", L"hsatestprovider"}) {
    SCOPED_TRACE(pw::ToUtf8(name));
    EXPECT_EQ(LoadLibraryW(name), nullptr);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(LastJournal("result"), "refused");
    EXPECT_FALSE(LastErrorText().empty());
  }
  hsaSystem_undefineCfgVar(L"VNDIR_HSAAPPS");
  // With the variable undefined, a bare name has no folder to search.
  EXPECT_EQ(LoadLibraryW(L"libhsatestprovider.so"), nullptr);
  // A null name fails before any journal record is made.
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Dl, LibrariesOthersCanWriteAreRefused) {
  const fs::path copy = CopyProvider();
  fs::permissions(copy, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(LoadLibraryW(W(copy).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_NE(LastJournal("error").find("writable by others"), std::string::npos) << LastJournal("error");

  fs::permissions(copy, fs::perms::others_write, fs::perm_options::remove);
  // The file is fixed, but its folder is now world-writable without the sticky bit, so the folder
  // check refuses it.
  fs::permissions(temp, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(LoadLibraryW(W(copy).c_str()), nullptr);
  EXPECT_NE(LastJournal("error").find("folder"), std::string::npos) << LastJournal("error");

  fs::permissions(temp, fs::perms::others_write, fs::perm_options::remove);
  EXPECT_NE(LoadLibraryW(W(copy).c_str()), nullptr) << LastErrorText();
}

TEST_F(Dl, AFileThatIsNoLibraryFailsWithTheLoaderText) {
  // Called for the temporary folder it creates; the copy itself is not loaded here.
  const fs::path copy = CopyProvider();
  std::ofstream(temp / "libbroken.so") << "not a shared object";
  hsaSystem_defineCfgVar(L"VNDIR_HSAAPPS", W(temp).c_str());
  // "broken.dll" becomes the names broken.so and libbroken.so; only the second exists and it
  // passes Trusted, so the failure comes from dlopen.
  EXPECT_EQ(LoadLibraryW(L"broken.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LastJournal("result"), "failed");
  EXPECT_NE(LastErrorText().find("libbroken.so"), std::string::npos);

  // A caller's fixed buffer too small for the text.
  wchar_t small[4];
  // The loader's text is longer than three characters plus the terminator, so nothing is written
  // and the code becomes ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), 1024, small, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
