#include "hsa/port/pathwatch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hsa/port/text.h"

namespace fs = std::filesystem;

namespace {

class PathWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "port-watch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& name, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary | std::ios::out | mode) << text;
  }
  std::wstring W(const std::string& name) const { return pw::FromUtf8((root_ / name).string()); }
  fs::path root_;
};

// A caller's round: read the count, watch its paths, then (here) something happens; the count
// must move exactly when what the paths name may have changed.
TEST_F(PathWatchTest, ChangesThatDecideTheWatchedPathsMoveTheCount) {
  Write("top/set/a.set", "a\n");
  fs::create_directories(root_ / "elsewhere");
  // The file found, a name before it that is absent, and a file in a folder not made yet; one
  // written with the host's separators.
  std::wstring b = W("top/set/b.set");
  std::replace(b.begin(), b.end(), L'/', L'\\');
  const std::vector<std::wstring> paths = {b, W("top/set/a.set"), W("top/none/c.set")};
  const auto path = [this](const char* name) { return root_ / name; };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool seen;
  };
  const Step steps[] = {
      {"nothing", [] {}, false},
      {"another file in the folder", [&] { Write("top/set/other.txt", "x"); }, false},
      {"another folder beside the way", [&] { fs::create_directories(path("top/beside")); }, false},
      {"the file written", [&] { Write("top/set/a.set", "more\n", std::ios::app); }, true},
      {"the file's mode", [&] { fs::permissions(path("top/set/a.set"), fs::perms::owner_read); }, true},
      {"a second name for the file", [&] { fs::create_hard_link(path("top/set/a.set"), path("elsewhere/a")); }, true},
      {"the file written through it", [&] { Write("elsewhere/a", "again\n", std::ios::app); }, true},
      {"the absent name made", [&] { Write("top/set/b.set", "b\n"); }, true},
      {"it deleted", [&] { fs::remove(path("top/set/b.set")); }, true},
      {"the missing folder made", [&] { fs::create_directories(path("top/none")); }, true},
      {"the file in it made", [&] { Write("top/none/c.set", "c\n"); }, true},
      {"the file renamed away", [&] { fs::rename(path("top/set/a.set"), path("top/set/a.old")); }, true},
      {"another renamed into its place", [&] { fs::rename(path("top/set/a.old"), path("top/set/a.set")); }, true},
      {"the folder's mode", [&] { fs::permissions(path("top/set"), fs::perms::owner_all); }, true},
      {"the folder replaced",
       [&] {
         fs::rename(path("top/set"), path("top/set.old"));
         Write("top/set/a.set", "new\n");
       },
       true},
      {"a folder on the way renamed", [&] { fs::rename(path("top"), path("top.old")); }, true},
      {"and made again", [&] { Write("top/set/a.set", "a\n"); }, true},
      {"a name made in the new folder", [&] { Write("top/set/b.set", "b\n"); }, true},
      {"nothing after all that", [] {}, false},
  };
  pw::PathWatch watch;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::uint64_t before = watch.Changes();
    for (const std::wstring& p : paths) EXPECT_TRUE(watch.Watch(p)) << pw::ToUtf8(p);
    step.change();
    const std::uint64_t after = watch.Changes();
    EXPECT_EQ(after != before, step.seen);
    EXPECT_EQ(watch.Changes(), after);
  }
}

// A folder that holds a watched file, reached again through another spelling on the way to a
// second path ("." in a search folder), still reports a change of its mode.
TEST_F(PathWatchTest, AFolderNamedTwiceKeepsWatchingItsMode) {
  Write("set/a.set", "a\n");
  Write("set/sub/c.set", "c\n");
  pw::PathWatch watch;
  const std::uint64_t before = watch.Changes();
  for (const char* name : {"set/a.set", "set/./sub/c.set"}) EXPECT_TRUE(watch.Watch(W(name))) << name;
  EXPECT_EQ(watch.Changes(), before);
  fs::permissions(root_ / "set", fs::perms::owner_all);
  EXPECT_NE(watch.Changes(), before);
}

// Paths the watch cannot follow exactly are refused, so that the caller asks the system each time.
TEST_F(PathWatchTest, PathsThroughLinksOrRelativeAreRefused) {
  Write("set/a.set", "a\n");
  fs::create_directory_symlink(root_ / "set", root_ / "linked");
  fs::create_symlink(root_ / "set/a.set", root_ / "set/l.set");
  struct Case {
    const char* what;
    std::wstring path;
    bool watched;
  };
  const Case cases[] = {
      {"a file", W("set/a.set"), true},
      {"an absent file", W("set/none.set"), true},
      {"a missing folder", W("none/none.set"), true},
      {"a relative path", L"set/a.set", false},
      {"a link on the way", W("linked/a.set"), false},
      {"a link as the file", W("set/l.set"), false},
      {"a file on the way", W("set/a.set/x"), false},
  };
  pw::PathWatch watch;
  for (const Case& c : cases) EXPECT_EQ(watch.Watch(c.path), c.watched) << c.what;
}

}  // namespace
