// The temporary folder every test process has of its own (host/testing/owntmpdir.cpp): a new test
// process removes the folders of test processes that no longer run, and only those.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "helpers.h"

namespace {

namespace fs = std::filesystem;

// A pid that no process has now: a child's, once it has ended.
pid_t EndedPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST(OwnTemporaryFolder, NewProcessRemovesTheFoldersOfEndedOwnersOnly) {
  // This process's folder is TMPDIR: "hsatest-<pid>-<start time>-XXXXXX".
  const std::string own = fs::temp_directory_path().filename().string();
  const std::string ownPid = std::to_string(getpid());
  ASSERT_EQ(own.rfind("hsatest-" + ownPid + "-", 0), 0u) << own;
  const std::string start = own.substr(8 + ownPid.size() + 1, own.size() - 8 - ownPid.size() - 1 - 7);
  const std::string ended = std::to_string(EndedPid());

  const hostest::ScratchFolder temp("owntmpdir");
  const struct {
    std::string name;
    bool kept;
  } cases[] = {
      {own, true},                                                 // its owner runs (this process)
      {"hsatest-" + ownPid + "-" + start + "1-a1b2c3", false},     // the pid runs, reused by another process
      {"hsatest-" + ended + "-" + start + "-a1b2c3", false},       // crashed or killed
      {"hsatest-a1b2c3", true},                                    // no owner in the name
      {"hsatest-" + ended + "-" + start + "-a1b2c3-notes", true},  // not a name of ours
      {"hsatest-" + ended + "-" + start + "-a1b2c3.txt", true},    // not a folder (below)
      {"hsa-" + ended + "-" + start + "-a1b2c3", true},            // another harness's
  };
  for (const auto& c : cases) {
    if (c.name.ends_with(".txt"))
      temp.Write(c.name, "x");
    else
      fs::create_directories(temp.Path() / c.name / "inner");
  }
  // A test may have made a scratch folder read-only before it crashed.
  fs::permissions(temp.Path() / cases[2].name / "inner", fs::perms::owner_read | fs::perms::owner_exec);

  const std::string command = "TMPDIR='" + temp.Path().string() + "' '" + fs::read_symlink("/proc/self/exe").string() +
                              "' --gtest_list_tests >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  size_t left = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(temp.Path() / c.name), c.kept) << c.name;
    left += c.kept;
  }
  // The new process's own folder went with it.
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator())), left);
}

}  // namespace
