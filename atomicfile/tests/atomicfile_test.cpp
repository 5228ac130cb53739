#include <hsa/atomicfile.h>
#include <hsa/owner.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomicfile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(AtomicFileTest, AReplacementKeepsTheOldModeANewFileTakesTheUmask) {
  struct Case {
    const char* name;
    std::optional<unsigned> oldMode;  // none: a new file
    mode_t umask;
    unsigned want;
  } cases[] = {
      {"new under 022", std::nullopt, 022, 0644}, {"new under 027", std::nullopt, 027, 0640},
      {"new under 077", std::nullopt, 077, 0600}, {"private kept", 0600, 022, 0600},
      {"executable kept", 0755, 077, 0755},       {"read-only kept", 0444, 022, 0444},
      {"group-writable kept", 0664, 022, 0664},
  };
  for (const Case& c : cases) {
    const fs::path target = dir_ / (std::string(c.name) + ".ifc");
    if (c.oldMode) {
      std::ofstream(target) << "old";
      ASSERT_EQ(::chmod(target.c_str(), *c.oldMode), 0);
    }
    const mode_t before = ::umask(c.umask);
    std::string error;
    const bool written = hsa::WriteFileAtomic(target.string(), "new", &error);
    ::umask(before);
    ASSERT_TRUE(written) << c.name << ": " << error;
    EXPECT_EQ(ReadBytes(target), "new") << c.name;
    EXPECT_EQ(ModeOf(target), c.want) << c.name << std::oct << ": mode " << ModeOf(target);
  }
}

// Root gives the replacement the old owner and group; another user only a group it is a member of.
TEST_F(AtomicFileTest, AReplacementKeepsTheOldOwnerWhereTheSystemMay) {
  uid_t owner = ::geteuid();
  gid_t group = ::getegid();
  if (::geteuid() == 0) {
    owner = 4242;
    group = 4343;
  } else {
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
    if (other == groups.end()) GTEST_SKIP() << "neither root nor a member of a second group";
    group = *other;
  }
  const fs::path target = dir_ / "theirs.ifc";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(hsa::WriteFileAtomic(target.string(), "new", &error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(target), "new");
}

// A link in the target's place, to a file or to nowhere, is replaced by the new file: what it
// names keeps its content and mode, or is never made.
TEST_F(AtomicFileTest, ALinkInTheTargetsPlaceIsReplacedNeverWrittenThrough) {
  const fs::path named = dir_ / "named.txt";
  std::ofstream(named) << "theirs";
  ASSERT_EQ(::chmod(named.c_str(), 0604), 0);
  for (const fs::path& to : {named, dir_ / "nowhere.txt"}) {
    SCOPED_TRACE(to.string());
    const fs::path target = dir_ / "out.ifc.log";
    fs::remove(target);
    fs::create_symlink(to, target);
    const mode_t before = ::umask(022);
    std::string error;
    const bool written = hsa::WriteFileAtomic(target.string(), "new", &error);
    ::umask(before);
    ASSERT_TRUE(written) << error;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(ModeOf(target), 0644u);
  }
  EXPECT_EQ(ReadBytes(named), "theirs");
  EXPECT_EQ(ModeOf(named), 0604u);
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt"));
}

TEST_F(AtomicFileTest, ATemporaryFileIsNeverWiderThanTheFileItReplaces) {
  const fs::path target = dir_ / "secret.txt";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const mode_t before = ::umask(0);
  hsa::AtomicFile file;
  const bool created = file.Create(target.string());
  ::umask(before);
  ASSERT_TRUE(created);
  EXPECT_EQ(ModeOf(file.TempPath()), 0600u);
  file.Abandon();
}

TEST_F(AtomicFileTest, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
  const fs::path target = dir_ / "a.ifc";
  std::ofstream(target) << "old";
  std::string error;
  {
    // Abandoned (or destroyed) before the commit.
    hsa::AtomicFile file;
    ASSERT_TRUE(file.Create(target.string(), &error)) << error;
    ASSERT_EQ(::write(file.Fd(), "part", 4), 4);
    EXPECT_EQ(Names().size(), 2u);
  }
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.ifc"});

  // The rename fails: a folder of that name is in the way.
  fs::create_directories(dir_ / "busy" / "inside");
  EXPECT_FALSE(hsa::WriteFileAtomic((dir_ / "busy").string(), "lost", &error));
  EXPECT_NE(error.find((dir_ / "busy").string() + ": cannot replace: "), std::string::npos) << error;
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.ifc", "busy"}));

  // The folder vanished.
  EXPECT_FALSE(hsa::WriteFileAtomic((dir_ / "gone" / "b.ifc").string(), "lost", &error));
  EXPECT_NE(error.find("/gone/b.ifc.tmp"), std::string::npos) << error;
  EXPECT_NE(error.find(": cannot create: No such file or directory"), std::string::npos) << error;
}

// The child writes half a file and is killed by the signal: it ends by that signal, and neither
// the temporary file nor a part of the new content is left.
TEST_F(AtomicFileTest, SigtermAndSigintRemoveTheTemporaryFile) {
  for (int signal : {SIGTERM, SIGINT}) {
    const fs::path target = dir_ / "killed.ifc";
    std::ofstream(target) << "old";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      hsa::AtomicFile file;
      if (!file.Create(target.string()) || ::write(file.Fd(), "half", 4) != 4) ::_exit(3);
      ::kill(::getpid(), signal);
      ::_exit(4);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ", status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Names(), std::vector<std::string>{"killed.ifc"}) << "signal " << signal;
    EXPECT_EQ(ReadBytes(target), "old");
  }
}

// A temporary name takes no more room than its file's name, or 96 bytes: a legal name (up to the
// 255 bytes of a name in a folder) always gets one, cut between characters, never in one.
TEST_F(AtomicFileTest, ATemporaryNameNeedsNoMoreRoomThanItsFilesName) {
  std::string euros;
  for (int k = 0; k < 83; ++k) euros += "\u20ac";
  for (const std::string& name : {std::string("a"), std::string(90, 'n') + ".ifc", std::string(236, 'n') + ".ifc",
                                  std::string(251, 'n') + ".log", euros + ".ifc", "h\u00e9\u00e9" + euros}) {
    SCOPED_TRACE(name.size());
    const fs::path target = dir_ / name;
    hsa::AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.Create(target.string(), &error)) << error;
    const std::string temp = fs::path(file.TempPath()).filename().string();
    EXPECT_LE(temp.size(), std::max<size_t>(name.size(), 96));
    const size_t kept = temp.find(".tmp.");
    ASSERT_NE(kept, std::string::npos);
    EXPECT_EQ(name.compare(0, kept, temp, 0, kept), 0) << temp;
    // The name's part ends where a character ends.
    EXPECT_TRUE(kept == name.size() || (static_cast<unsigned char>(name[kept]) & 0xC0) != 0x80) << temp;
    ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
    ASSERT_TRUE(file.Commit(&error)) << error;
    EXPECT_EQ(ReadBytes(target), "new");
  }
}

// A writer that runs until the test says; its pid once its temporary file holds a part.
pid_t StartWriter(const fs::path& target) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    hsa::AtomicFile file;
    if (!file.Create(target.string()) || ::write(file.Fd(), "part", 4) != 4 || ::write(ready[1], "r", 1) != 1)
      ::_exit(1);
    for (;;) ::pause();
  }
  char byte = 0;
  ::close(ready[1]);
  const bool started = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  return started ? child : -1;
}

void Kill(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// A writer killed outright (nothing of it runs) leaves its temporary file; the first file another
// process writes in that folder removes it, never the temporary file of a writer that runs, nor a
// file of another form, a link, or one of another place (another machine sharing the folder).
TEST_F(AtomicFileTest, TheTemporaryFilesOfKilledWritersGoWithTheNextWriteThere) {
  struct Writer {
    pid_t pid;
    ~Writer() {
      if (pid > 0) Kill(pid);
    }
  } running{StartWriter(dir_ / "running.ifc")};
  ASSERT_GT(running.pid, 0);
  const pid_t killed = StartWriter(dir_ / "killed.ifc");
  ASSERT_GT(killed, 0);
  Kill(killed);
  const std::string ended = hsa::OwnerTagOf(killed, 1);
  ASSERT_FALSE(ended.empty());
  std::string elsewhere = ended;
  elsewhere[elsewhere.size() - 9] = elsewhere[elsewhere.size() - 9] == '0' ? '1' : '0';
  std::ofstream(dir_ / "theirs.ifc.tmp.notes") << "theirs";
  std::ofstream(dir_ / ("there.ifc.tmp." + elsewhere + "0123abcd")) << "theirs";
  std::ofstream(dir_ / "old.ifc.tmp0123abcd") << "theirs";
  fs::create_symlink(dir_ / "theirs.ifc.tmp.notes", dir_ / ("link.ifc.tmp." + ended + "0123abcd"));
  const std::vector<std::string> before = Names();
  ASSERT_EQ(before.size(), 6u);
  std::string killedTemp, runningTemp;
  for (const std::string& name : before)
    if (name.rfind("killed.ifc.tmp.", 0) == 0)
      killedTemp = name;
    else if (name.rfind("running.ifc.tmp.", 0) == 0)
      runningTemp = name;
  ASSERT_FALSE(killedTemp.empty());
  ASSERT_FALSE(runningTemp.empty());

  ASSERT_TRUE(hsa::WriteFileAtomic((dir_ / "next.ifc").string(), "new"));
  std::vector<std::string> expected = before;
  std::erase(expected, killedTemp);
  expected.push_back("next.ifc");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);

  // Killed too: the next process that writes there removes its file.
  Kill(running.pid);
  running.pid = 0;
  const pid_t later = ::fork();
  if (later == 0) ::_exit(hsa::WriteFileAtomic((dir_ / "later.ifc").string(), "new") ? 0 : 1);
  int status = -1;
  ASSERT_EQ(::waitpid(later, &status, 0), later);
  EXPECT_EQ(status, 0);
  std::erase(expected, runningTemp);
  expected.push_back("later.ifc");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}

// An owner tag tells an ended owner only: this process runs; a pid gone, or taken by a process
// started at another time, has ended; a tag of another place, or not a tag, never has.
TEST(OwnerTag, EndedOnlyForAProcessOfThisPlaceThatNoLongerRuns) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string own = hsa::OwnerTag();
  ASSERT_FALSE(own.empty());
  ASSERT_EQ(own.rfind(std::to_string(::getpid()) + "-", 0), 0u) << own;
  std::string elsewhere = hsa::OwnerTagOf(child, 1);
  elsewhere[elsewhere.size() - 9] = elsewhere[elsewhere.size() - 9] == '0' ? '1' : '0';
  const struct {
    std::string text;
    bool ended;
  } cases[] = {
      {own + "abcdef", false},
      {hsa::OwnerTagOf(child, 1) + "abcdef", true},
      {hsa::OwnerTagOf(::getpid(), 1) + "abcdef", true},
      {elsewhere + "abcdef", false},
      {hsa::OwnerTagOf(child, 1) + "abcde", false},
      {hsa::OwnerTagOf(child, 1), false},
      {std::to_string(child) + "-1-abcdef", false},
      {"notes", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hsa::OwnerHasEnded(c.text, 6), c.ended) << c.text;
}

}  // namespace
