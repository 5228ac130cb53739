// The lock of a design: one process at a time imports into or saves it, a lock of a process that
// has ended is taken over, and a design another process saved since it was read here is not
// overwritten.
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
