// The lock of a design: one process at a time imports into or saves it, a lock of a process that
// has ended is taken over, a lock that cannot be taken refuses the design, and a design another
// process saved since it was read here is not overwritten.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <hsa/core/model.h>

#include "helpers.h"

namespace {

using hostest::HostTest;
namespace fs = std::filesystem;

class DesignLockTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    design = dir.Write("m.plx", hostest::Design(""));
    std::string error;
    ASSERT_TRUE(S().LoadDesign(design, &error)) << error;
  }
  void TearDown() override {
    if (holder > 0) {
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
    }
    HostTest::TearDown();
  }
  // Another process that has locked the design and holds it until it is killed.
  pid_t HeldByAnotherProcess() {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      const char answer = hsaSystem_lockDesignFile() == HSA_SUCCESS ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    const bool locked = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    holder = child;
    return locked ? child : -1;
  }
  std::string LastBrief() { return S().Journal("messageCentre").back().Get("brief"); }
  std::string design;
  pid_t holder = -1;
};

TEST_F(DesignLockTest, AnotherProcessHoldingTheDesignRefusesItUntilItEnds) {
  const pid_t other = HeldByAnotherProcess();
  ASSERT_GT(other, 0);
  const std::string before = hostest::ReadAll(design);
  // Refused, naming the design and the process, for an import as for a save.
  EXPECT_EQ(hsaSystem_lockDesignFile(), HSA_ERROR);
  EXPECT_EQ(LastBrief(), "The design " + design + " is being imported into or saved by another process (process " +
                             std::to_string(other) + "): it is left as it is");
  EXPECT_EQ(hsaSystem_saveDesignFile(), HSA_ERROR);
  std::string error;
  EXPECT_FALSE(S().SaveDesign("", &error));
  EXPECT_EQ(hostest::ReadAll(design), before);
  // Killed, it leaves its lock file: the lock itself went with it, and is taken over.
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  holder = -1;
  ASSERT_TRUE(fs::exists(design + ".lock"));
  EXPECT_EQ(hsaSystem_lockDesignFile(), HSA_SUCCESS);
  EXPECT_EQ(hostest::ReadAll(design + ".lock"), std::to_string(::getpid()) + "\n");
  EXPECT_EQ(hsaSystem_saveDesignFile(), HSA_SUCCESS);
  // Given back, it is gone, and another process takes it.
  hsaSystem_releaseDesignFile();
  EXPECT_FALSE(fs::exists(design + ".lock"));
  EXPECT_GT(HeldByAnotherProcess(), 0);
}

// What holds this process's lock: taken once, kept across saves, given back when the design is
// closed, and by another design that is opened.
TEST_F(DesignLockTest, TheLockIsKeptUntilTheDesignIsClosed) {
  ASSERT_EQ(hsaSystem_lockDesignFile(), HSA_SUCCESS);
  ASSERT_EQ(hsaSystem_saveDesignFile(), HSA_SUCCESS);
  std::string error;
  ASSERT_TRUE(S().SaveDesign("", &error)) << error;
  EXPECT_TRUE(fs::exists(design + ".lock"));
  const std::string other = dir.Write("other.plx", hostest::Design(""));
  ASSERT_TRUE(S().LoadDesign(other, &error)) << error;
  EXPECT_FALSE(fs::exists(design + ".lock"));
  ASSERT_EQ(hsaSystem_saveDesignFile(), HSA_SUCCESS);
  EXPECT_TRUE(fs::exists(other + ".lock"));
  S().Reset();
  EXPECT_FALSE(fs::exists(other + ".lock"));
}

// A design saved by another process since it was read here (a new file renamed over it, as every
// save does) is not overwritten with what this process holds, nor imported into; one this process
// saved itself goes on.
TEST_F(DesignLockTest, ADesignChangedOnDiskSinceItWasReadIsNotOverwritten) {
  ASSERT_EQ(hsaSystem_saveDesignFile(), HSA_SUCCESS);  // saved here: still its own
  EXPECT_EQ(hsaSystem_lockDesignFile(), HSA_SUCCESS);
  hsaSystem_releaseDesignFile();
  const std::string theirs = hostest::Design(R"({"id": 5, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]})");
  dir.Write("theirs.plx", theirs);
  fs::rename(dir.File("theirs.plx"), design);
  EXPECT_EQ(hsaSystem_lockDesignFile(), HSA_ERROR);
  EXPECT_EQ(LastBrief(),
            "The design " + design + " was changed by another process since it was opened here: it is left as it is");
  EXPECT_EQ(hsaSystem_saveDesignFile(), HSA_ERROR);
  std::string error;
  EXPECT_FALSE(S().SaveDesign("", &error));
  EXPECT_EQ(hostest::ReadAll(design), theirs);
  EXPECT_FALSE(fs::exists(design + ".lock"));  // not kept by a refusal
  // Read again, it is this process's to save.
  ASSERT_TRUE(S().LoadDesign(design, &error)) << error;
  EXPECT_EQ(hsaSystem_saveDesignFile(), HSA_SUCCESS);
}

// Permissions bind this process as they bind a user: a process of root gives up overriding them
// (tests may run as root, which writes in a read-only folder and opens another's file).
void BoundByPermissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2]{};
  if (::syscall(SYS_capget, &header, caps) != 0) return;
  caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
  ::syscall(SYS_capset, &header, caps);
}

// A lock file that cannot serve refuses the design, for an import as for a save, saying why; what
// is at its path is neither followed nor written, and the design is left as it was.
TEST_F(DesignLockTest, ALockThatCannotBeTakenRefusesTheDesignSayingWhy) {
  const std::string other = dir.Write("other.txt", "another file\n");
  const std::string lock = design + ".lock";
  const struct {
    const char* name;
    std::function<void()> put;  // what stands in the lock file's place
    std::string why;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(lock); }, "cannot be opened (Is a directory)"},
      {"a symbolic link to a file", [&] { fs::create_symlink(other, lock); },
       "is a symbolic link, which is not followed"},
      {"a dangling symbolic link", [&] { fs::create_symlink(dir.File("made.txt"), lock); },
       "is a symbolic link, which is not followed"},
      {"a hard link of a file", [&] { fs::create_hard_link(other, lock); },
       "has another name (a hard link), through which it is not written"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, "is not a plain file"},
      {"another user's file", [&] { std::ofstream(lock) << "4242\n", fs::permissions(lock, fs::perms::owner_read); },
       "cannot be opened (Permission denied)"},
      {"a folder that takes no new file",
       [&] { fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec); },
       "cannot be opened (Permission denied)"},
  };
  const std::string before = hostest::ReadAll(design);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.put();
    const fs::file_status put = fs::symlink_status(lock);
    // Tried by a process that permissions bind: its answers to a lock and a save, and its message.
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      BoundByPermissions();
      std::string said(hsaSystem_lockDesignFile() == HSA_ERROR ? "r" : "t");
      said += hsaSystem_saveDesignFile() == HSA_ERROR ? "r" : "s";
      const auto messages = S().Journal("messageCentre");
      if (!messages.empty()) said += messages.back().Get("brief");
      ::_exit(::write(answer[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(answer[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(said, "rrThe design " + design + " cannot be locked: its lock file " + lock + " " + c.why +
                        ": it is left as it is");
    EXPECT_EQ(hostest::ReadAll(design), before);
    EXPECT_EQ(hostest::ReadAll(other), "another file\n");
    EXPECT_FALSE(fs::exists(dir.File("made.txt")));
    EXPECT_EQ(fs::symlink_status(lock).type(), put.type());
    fs::remove(lock);
  }
  // With the path free again the lock is taken.
  EXPECT_EQ(hsaSystem_lockDesignFile(), HSA_SUCCESS);
}

}  // namespace
