#include <hsa/atomicfile.h>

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

}  // namespace
