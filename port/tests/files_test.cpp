#include "hsa/port/files.h"
#include "hsa/port/filebytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hsa/port/crt.h"
#include "hsa/port/text.h"
#include <hsa/owner.h>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Each test works in its own folder, used as $TMPDIR for the temp-file tests.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "port-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const char* old = std::getenv("TMPDIR");
    oldTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  std::wstring W(const std::string& name) const { return pw::FromUtf8((dir_ / name).string()); }
  fs::path dir_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(Files, ReadTextFileKeepsLatin1AmongUtf8) {
  // BOM, UTF-8 "é", a lone Latin-1 "é" and CR LF / LF line ends
  WriteBytes(dir_ / "mixed.set",
             "\xEF\xBB\xBF"
             "caf\xC3\xA9\r\nold caf\xE9\nend");
  std::wstring text;
  ASSERT_TRUE(pw::ReadTextFile(W("mixed.set"), &text));
  EXPECT_EQ(text, L"caf\u00E9\nold caf\u00E9\nend");

  text = L"stale";
  EXPECT_FALSE(pw::ReadTextFile(W("missing.set"), &text));
  EXPECT_EQ(text, L"");
  EXPECT_FALSE(pw::ReadTextFile(pw::FromUtf8(dir_.string()), &text));  // a folder
}

// Every reader of a named file refuses at once, naming the path, what is no
// regular file: a FIFO would block the open for ever, a device read without end.
TEST_F(Files, ReadersRefuseWhatIsNoRegularFileAtOnce) {
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  WriteBytes(dir_ / "held", "held");
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {(dir_ / "pipe").string(), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {(dir_ / "folder").string(), "not a regular file"},
      {(dir_ / "missing").string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes = "stale", why;
    EXPECT_FALSE(pw::ReadFileBytes(c.path, &bytes, &why));
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(why, c.path + ": " + c.reason);
    pw::FileBytes block;
    ASSERT_TRUE(pw::ReadFileBytes((dir_ / "held").string(), &block));  // what a refusal empties
    why.clear();
    EXPECT_FALSE(pw::ReadFileBytes(c.path, &block, &why));
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.size, 0u);
    EXPECT_EQ(why, c.path + ": " + c.reason);
    std::wstring text, error;
    EXPECT_FALSE(pw::ReadTextFile(pw::FromUtf8(c.path), &text, &error));
    EXPECT_EQ(error, pw::FromUtf8(c.path + ": " + c.reason));
    EXPECT_FALSE(CStdioFile().Open(pw::FromUtf8(c.path).c_str(), CFile::modeRead));
    why.clear();
    EXPECT_EQ(pw::OpenRegularFile(c.path, &why), -1);
    EXPECT_EQ(why, c.path + ": " + c.reason);
  }
}

TEST_F(Files, ReadersCapTheSizeOfOneFile) {
  WriteBytes(dir_ / "small", std::string(1000, 'x'));
  const std::string small = (dir_ / "small").string();
  std::string bytes, why;
  EXPECT_TRUE(pw::ReadFileBytes(small, &bytes, &why, 1000));
  EXPECT_EQ(bytes.size(), 1000u);
  EXPECT_FALSE(pw::ReadFileBytes(small, &bytes, &why, 999));
  EXPECT_EQ(why, small + ": too large (over 999 bytes)");
  // A text file just over the cap (sparse: nothing is written) is refused before it is read.
  WriteBytes(dir_ / "big.set", "");
  fs::resize_file(dir_ / "big.set", pw::kMaxTextFileBytes + 1);
  std::wstring text, error;
  EXPECT_FALSE(pw::ReadTextFile(W("big.set"), &text, &error));
  EXPECT_EQ(error, W("big.set") + L": too large (over 64 MiB)");
}

// Every byte, whatever the size the file reports: /proc files report none and are read on to
// their end, under the same cap.
TEST_F(Files, ReadFileBytesReadsToTheEnd) {
  std::string big(200001, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  WriteBytes(dir_ / "empty", "");
  WriteBytes(dir_ / "one", "x");
  WriteBytes(dir_ / "block", big.substr(0, 65536));
  WriteBytes(dir_ / "big", big);
  const std::string proc = "/proc/self/cmdline";
  const std::string procBytes = ReadBytes(proc);
  ASSERT_GT(procBytes.size(), 2u);
  struct Case {
    std::string path, expected;
  } cases[] = {
      {(dir_ / "empty").string(), ""},
      {(dir_ / "one").string(), "x"},
      {(dir_ / "block").string(), big.substr(0, 65536)},
      {(dir_ / "big").string(), big},
      {proc, procBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes = "stale", why;
    EXPECT_TRUE(pw::ReadFileBytes(c.path, &bytes, &why));
    EXPECT_EQ(bytes, c.expected);
    EXPECT_EQ(why, "");
    // The same bytes in a block of their own, a NUL after them, whatever the block held before.
    pw::FileBytes block;
    ASSERT_TRUE(pw::ReadFileBytes((dir_ / "big").string(), &block));
    ASSERT_TRUE(pw::ReadFileBytes(c.path, &block, &why));
    EXPECT_EQ(block.View(), c.expected);
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(block.data[block.size], '\0');
    EXPECT_EQ(why, "");
  }
  std::string bytes, why;
  EXPECT_FALSE(pw::ReadFileBytes(proc, &bytes, &why, procBytes.size() - 1));
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(why, proc + ": too large (over " + std::to_string(procBytes.size() - 1) + " bytes)");
  pw::FileBytes block;
  why.clear();
  EXPECT_FALSE(pw::ReadFileBytes(proc, &block, &why, procBytes.size() - 1));
  EXPECT_EQ(block.data, nullptr);
  EXPECT_EQ(why, proc + ": too large (over " + std::to_string(procBytes.size() - 1) + " bytes)");
}

TEST_F(Files, StampChangesWithSizeTimeOrReplacement) {
  const std::wstring path = W("table.set");
  pw::FileStamp first, now;
  EXPECT_FALSE(pw::StampFile(path, &first));                         // absent
  EXPECT_FALSE(pw::StampFile(pw::FromUtf8(dir_.string()), &first));  // a folder
  WriteBytes(dir_ / "table.set", "abc");
  const auto time = fs::last_write_time(dir_ / "table.set");
  ASSERT_TRUE(pw::StampFile(path, &first));
  ASSERT_TRUE(pw::StampFile(path, &now));
  EXPECT_EQ(now, first);
  WriteBytes(dir_ / "table.set", "xyz");  // same size, written in place
  fs::last_write_time(dir_ / "table.set", time);
  ASSERT_TRUE(pw::StampFile(path, &now));
  EXPECT_EQ(now, first);  // nothing tells the two apart
  fs::last_write_time(dir_ / "table.set", time + std::chrono::seconds(1));
  ASSERT_TRUE(pw::StampFile(path, &now));
  EXPECT_NE(now, first);
  fs::last_write_time(dir_ / "table.set", time);
  WriteBytes(dir_ / "table.set", "abcd");
  fs::last_write_time(dir_ / "table.set", time);
  ASSERT_TRUE(pw::StampFile(path, &now));
  EXPECT_NE(now, first);
  WriteBytes(dir_ / "other.set", "abc");  // another file renamed onto it
  fs::last_write_time(dir_ / "other.set", time);
  fs::rename(dir_ / "other.set", dir_ / "table.set");
  ASSERT_TRUE(pw::StampFile(path, &now));
  EXPECT_NE(now, first);
}

TEST_F(Files, WriteTextFileReplacesThroughARename) {
  const std::wstring path = W("out.txt");
  ASSERT_TRUE(pw::WriteTextFile(path, L"first \u00E9\n"));
  EXPECT_EQ(ReadBytes(dir_ / "out.txt"), "first \xC3\xA9\n");
  ASSERT_TRUE(pw::WriteTextFile(path, L"second"));
  EXPECT_EQ(ReadBytes(dir_ / "out.txt"), "second");
  // backslashes are accepted as separators
  std::wstring back = path;
  for (auto& c : back)
    if (c == L'/') c = L'\\';
  ASSERT_TRUE(pw::WriteTextFile(back, L"third"));
  EXPECT_EQ(ReadBytes(dir_ / "out.txt"), "third");

  // a failure (the target is a non-empty folder) keeps the old content and
  // leaves no temporary file behind
  fs::create_directory(dir_ / "busy");
  WriteBytes(dir_ / "busy" / "keep", "kept");
  EXPECT_FALSE(pw::WriteTextFile(W("busy"), L"lost"));
  EXPECT_EQ(ReadBytes(dir_ / "busy" / "keep"), "kept");
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_)) entries += e.path().filename() != "hsa" ? 1 : 0;
  EXPECT_EQ(entries, 2);  // out.txt and busy
}

TEST_F(Files, Utf8WriterWritesTextAsItStandsWithoutBom) {
  const std::wstring path = W("log.txt");
  {
    pw::Utf8FileWriter w;
    ASSERT_TRUE(w.Open(path));
    EXPECT_TRUE(w.WriteLine(L"A\u00E9"));
    EXPECT_TRUE(w.Write(L"\U0001F600\n"));
    EXPECT_TRUE(w.Close());
  }
  EXPECT_EQ(ReadBytes(dir_ / "log.txt"), "A\xC3\xA9\n\xF0\x9F\x98\x80\n");
  {
    pw::Utf8FileWriter w;  // a new open replaces
    ASSERT_TRUE(w.Open(path));
  }
  EXPECT_EQ(ReadBytes(dir_ / "log.txt"), "");

  pw::Utf8FileWriter w;
  EXPECT_FALSE(w.Open(W("no/such/folder/log.txt")));
  EXPECT_FALSE(w.Write(L"x"));
}

// The file is written under a temporary name and put in place when closed: until then the old
// file stands, and a link in its place is replaced, never written through.
TEST_F(Files, Utf8WriterPutsItsFileInPlaceWhenClosed) {
  WriteBytes(dir_ / "theirs.txt", "theirs");
  fs::create_symlink(dir_ / "theirs.txt", dir_ / "run.log");
  pw::Utf8FileWriter w;
  ASSERT_TRUE(w.Open(W("run.log")));
  ASSERT_TRUE(w.Write(L"record\n"));
  ASSERT_TRUE(w.Flush());
  EXPECT_TRUE(fs::is_symlink(dir_ / "run.log"));
  EXPECT_EQ(ReadBytes(dir_ / "theirs.txt"), "theirs");
  ASSERT_TRUE(w.Close());
  EXPECT_FALSE(fs::is_symlink(dir_ / "run.log"));
  EXPECT_EQ(ReadBytes(dir_ / "run.log"), "record\n");
  EXPECT_EQ(ReadBytes(dir_ / "theirs.txt"), "theirs");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"run.log", "theirs.txt"}));
}

// The folders of ended processes go, those of a process that runs and any other stay: an owner
// that exited, a pid that another process took since (its start time differs), this process,
// a name of another form, a link of the owned form and a plain file of it.
TEST_F(Files, FoldersOfEndedOwnersAreRemovedOthersStay) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  std::wstring mine;
  ASSERT_TRUE(pw::CreateOwnedFolderIn(W(""), L"Unz.", &mine));
  const std::string own = fs::path(pw::ToUtf8(mine)).filename().string();
  ASSERT_EQ(own.rfind("Unz." + hsa::OwnerTag(), 0), 0u) << own;
  const std::string exited = "Unz." + hsa::OwnerTagOf(child, 1) + "abcdef";
  const std::string taken = "Unz." + hsa::OwnerTagOf(getpid(), 1) + "abcdef";
  for (const std::string& name : {exited, taken, std::string("Unz.keep"), std::string("Other.1-1-abcdef")}) {
    fs::create_directories(dir_ / name / "sub");
    WriteBytes(dir_ / name / "sub" / "a.ifc", "x");
  }
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / ("Unz." + hsa::OwnerTagOf(child, 2) + "abcdef"));
  WriteBytes(dir_ / ("Unz." + hsa::OwnerTagOf(child, 3) + "abcdef"), "a file");
  pw::RemoveFoldersOfEndedOwners(W(""), L"Unz.");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{own,
                                    "Other.1-1-abcdef",
                                    "Unz." + hsa::OwnerTagOf(child, 2) + "abcdef",
                                    "Unz." + hsa::OwnerTagOf(child, 3) + "abcdef",
                                    "Unz.keep",
                                    "elsewhere"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// A claimed name is taken at once and never over a file; the claims of an ended owner go, those of
// a running one (this process), files that only look alike and links stay.
TEST_F(Files, ClaimsOfEndedOwnersAreRemovedOthersStay) {
  EXPECT_EQ(pw::ClaimFile(W("mine.plx")), pw::Claim::Made);
  EXPECT_EQ(pw::ClaimFile(W("mine.plx")), pw::Claim::Exists);
  EXPECT_EQ(pw::ClaimFile(W("missing/x.plx")), pw::Claim::Failed);
  EXPECT_EQ(ReadBytes(dir_ / "mine.plx"), "hsa-claim " + hsa::OwnerTag() + "\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(pw::ClaimFile(W("ended.plx")) == pw::Claim::Made ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  WriteBytes(dir_ / "notes.txt", "hsa-claim " + hsa::OwnerTagOf(child, 1) + "and more\n");
  WriteBytes(dir_ / "written.plx", "{\"format\": \"hsa-design/1\"}\n");
  fs::create_symlink(dir_ / "ended.plx", dir_ / "link.plx");
  pw::RemoveClaimsOfEndedOwners(W(""));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"link.plx", "mine.plx", "notes.txt", "written.plx"}));
}

TEST_F(Files, StdioFileReadsLinesAndWritesUtf8) {
  const std::wstring path = W("lines.txt");
  {
    CStdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::typeText));
    f.WriteString(L"one \u00E9\n");
    f.WriteString("two\r\n");
  }
  {
    CStdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate));
    f.WriteString(L"thr\u00E9e");  // no final line end
  }
  CStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead | CFile::typeText));
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, L"one \u00E9");
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, L"two");
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, L"thr\u00E9e");
  EXPECT_FALSE(f.ReadString(line));
  EXPECT_FALSE(CStdioFile().Open(W("missing").c_str(), CFile::modeRead));
}

TEST_F(Files, FopenAccessAndLinesWithUtf8Paths) {
  const std::wstring path = W("\u00E9t\u00E9.txt");
  FILE* f = _wfopen(path.c_str(), L"wt, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  EXPECT_GE(pw::Fwprintf(f, L"%s=%d\r\n%s", L"cl\u00E9", 5, L"last"), 0);
  fclose(f);
  EXPECT_EQ(ReadBytes(dir_ / "\xC3\xA9t\xC3\xA9.txt"), "cl\xC3\xA9=5\r\nlast");
  EXPECT_EQ(_waccess(path.c_str(), 0), 0);
  EXPECT_EQ(_waccess(path.c_str(), 6), 0);
  EXPECT_EQ(_waccess(W("missing").c_str(), 0), -1);

  f = _wfopen(path.c_str(), L"rt");
  ASSERT_NE(f, nullptr);
  wchar_t buf[4];
  std::wstring all;
  while (pw::Fgetws(buf, 4, f)) all += std::wstring(buf) + L"|";
  fclose(f);
  // CR LF reads as LF; a line longer than the buffer continues next call
  EXPECT_EQ(all, L"cl\u00E9|=5\n|las|t|");
  EXPECT_EQ(_wfopen(path.c_str(), L"q"), nullptr);
}

TEST_F(Files, TempFilesAreCreatedPrivately) {
  std::wstring path;
  ASSERT_TRUE(pw::CreateTempFile(L"KEM.IFC.MapTabe", L".tmp", &path));
  const std::string native = pw::ToUtf8(path);
  const std::string folder = (dir_ / ("hsa-" + std::to_string(geteuid()))).string();
  EXPECT_EQ(native.rfind(folder + "/KEM.IFC.MapTabe", 0), 0u) << native;
  EXPECT_EQ(native.substr(native.size() - 4), ".tmp");
  struct stat st {};
  ASSERT_EQ(lstat(native.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::wstring second;
  ASSERT_TRUE(pw::CreateTempFile(L"KEM.IFC.MapTabe", L".tmp", &second));
  EXPECT_NE(second, path);
  // separators in a prefix cannot leave the private folder
  ASSERT_TRUE(pw::CreateTempFile(L"../x/", L"", &second));
  EXPECT_EQ(pw::ToUtf8(second).rfind(folder + "/.._x_", 0), 0u);

  std::wstring sub;
  ASSERT_TRUE(pw::CreateTempFolder(L"IfcUnZip", &sub));
  ASSERT_EQ(lstat(pw::ToUtf8(sub).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A process killed before it removed its temporary file (an import's decoded copy of its file)
// leaves it: the next file of that prefix and extension removes it, never the file of a process
// that runs (this one), of another prefix or extension, of another place, nor a link.
TEST_F(Files, TempFilesOfEndedOwnersGoWithTheNextOfTheirKind) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::wstring ignored;
    _exit(pw::CreateTempFile(L"VNDecode", L".ifc", &ignored) && pw::CreateTempFile(L"Merge", L".set", &ignored) ? 0
                                                                                                                : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  const auto names = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const fs::path folder = dir_ / ("hsa-" + std::to_string(geteuid()));
  const std::vector<std::string> killed = names(folder);  // its decoded copy and its merge file
  ASSERT_EQ(killed.size(), 2u);
  ASSERT_EQ(killed[1].rfind("VNDecode" + std::to_string(child) + "-", 0), 0u) << killed[1];
  std::string elsewhere = hsa::OwnerTagOf(child, 1);
  elsewhere[elsewhere.size() - 9] = elsewhere[elsewhere.size() - 9] == '0' ? '1' : '0';
  WriteBytes(folder / ("VNDecode" + elsewhere + "abcdef.ifc"), "theirs");
  WriteBytes(folder / ("VNDecode" + hsa::OwnerTagOf(child, 1) + "abcdef.ifcx"), "theirs");
  fs::create_symlink(folder / "target", folder / ("VNDecode" + hsa::OwnerTagOf(child, 2) + "abcdef.ifc"));
  std::vector<std::string> expected = names(folder);
  ASSERT_EQ(expected.size(), 5u);

  std::wstring mine, next;
  ASSERT_TRUE(pw::CreateTempFile(L"VNDecode", L".ifc", &mine));
  ASSERT_TRUE(pw::CreateTempFile(L"VNDecode", L".ifc", &next));
  std::erase(expected, killed[1]);
  for (const std::wstring& made : {mine, next}) expected.push_back(fs::path(pw::ToUtf8(made)).filename().string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(folder), expected);
}

TEST_F(Files, FoldersInAGivenFolderAreFreshAndPrivate) {
  const fs::path parent = dir_ / "extract";
  fs::create_directory(parent);
  // an existing name of the pattern's form is never taken over
  fs::create_directory(parent / "IfcUnZip.");
  std::wstring first, second;
  ASSERT_TRUE(pw::CreateFolderIn(pw::FromUtf8(parent.string() + "/"), L"IfcUnZip.", &first));
  ASSERT_TRUE(pw::CreateFolderIn(pw::FromUtf8(parent.string()), L"IfcUnZip.", &second));
  EXPECT_NE(first, second);
  for (const std::wstring& made : {first, second}) {
    const std::string native = pw::ToUtf8(made);
    EXPECT_EQ(native.rfind(parent.string() + "/IfcUnZip.", 0), 0u) << native;
    struct stat st {};
    ASSERT_EQ(lstat(native.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(native));
  }
  std::wstring none;
  EXPECT_FALSE(pw::CreateFolderIn(pw::FromUtf8((dir_ / "missing").string()), L"IfcUnZip.", &none));
}

TEST_F(Files, TempFolderRefusesALinkAWritableOrAForeignFolder) {
  const fs::path priv = dir_ / ("hsa-" + std::to_string(geteuid()));
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, priv);
  std::wstring path;
  EXPECT_FALSE(pw::CreateTempFile(L"x", L"", &path));
  EXPECT_FALSE(pw::CreateTempFolder(L"x", &path));
  EXPECT_TRUE(fs::is_empty(elsewhere));

  fs::remove(priv);
  fs::create_directory(priv);
  fs::permissions(priv, fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
  EXPECT_FALSE(pw::CreateTempFile(L"x", L"", &path));
  fs::permissions(priv, fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec);
  EXPECT_FALSE(pw::PrivateTempFolder(&path));

  fs::permissions(priv, fs::perms::owner_all);
  if (geteuid() == 0) {  // only root can hand the folder to another user
    ASSERT_EQ(chown(priv.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(pw::PrivateTempFolder(&path));
    ASSERT_EQ(chown(priv.c_str(), 0, 0), 0);
  }
  EXPECT_TRUE(pw::PrivateTempFolder(&path));
  EXPECT_EQ(path, pw::FromUtf8(priv.string()));
}

}  // namespace
