// End to end: the hsahost program with the test plug-in and a script.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "helpers.h"

namespace {
using hostest::ReadAll;
using hostest::ScratchFolder;

// Runs the built program through the shell and returns its exit code. The command is the optional
// guard (a wrapper such as timeout or prlimit), then "env" with the given assignments, then the
// program, then the arguments as given, then 2>&1, so *out holds stderr and stdout together. The
// arguments go to the shell as they are, so callers wrap paths with Quote.
int RunHost(const std::string& args, std::string* out = nullptr, const std::string& env = "",
            const std::string& guard = "") {
  const std::string cmd = (guard.empty() ? "" : guard + " ") + (env.empty() ? "" : "env " + env + " ") +
                          std::string(HSAHOST_EXE) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // All output has been read to end of file, so pclose waits for the child and gives its status.
  const int status = pclose(p);
  if (out) *out = text;
  // A child ended by a signal has no exit code, and a failed popen has none either; both give -1,
  // which no real exit status can be.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes make the shell take spaces and other special characters literally; the text must
// not itself contain a single quote.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(HsahostTest, RunsTheExampleWithThePluginAndAScript) {
  ScratchFolder dir{"hsahost"};
  // Lines starting with "#" are comments. In the @set and @push lines the numbers are the dialog
  // id and then the item number, which the journal later shows as "item 1", "item 4" and "item 2".
  const std::string script = dir.Write("run.txt",
                                       "# drive the plug-in's dialog\n"
                                       "testplugin dialog\n"
                                       "@set 100 Text 1 renamed\n"
                                       "@set 100 Scale 4 2.5\n"
                                       "@push 100 PushButton 2\n"
                                       "testplugin progress\n"
                                       "testplugin chain\n"
                                       "testplugin cfg VNDIR_HSAAPPS\n");
  const std::string journal = dir.File("journal.jsonl");
  std::string out;
  // "--answer 6" is the reply to the message box that "testplugin ask" shows, and the journal
  // marks that reply as scripted.
  const int rc = RunHost(Quote(std::string(HSA_EXAMPLES_DIR) + "/house.plx") + " --app " + Quote(HSA_TESTPLUGIN) +
                             " --keyin 'testplugin hello there' --keyin 'testplugin ask' --answer 6 --script " +
                             Quote(script) + " --journal " + Quote(journal) + " --quiet",
                         &out);
  ASSERT_EQ(rc, 0) << out;
  const std::string j = ReadAll(journal);
  // In order: start-up, the key-ins, the scripted dialog, the progress bar, the queued key-in.
  const char* expected[] = {
      R"("kind":"design","action":"open")",
      R"("text":"testplugin InitInstance")",
      R"("brief":"testplugin loaded")",
      R"("text":"hello there")",
      R"("boxId":-121,"icon":2,"text":"Proceed?","answer":6,"source":"scripted")",
      R"("text":"answer 6")",
      R"("kind":"dialog","action":"open","dialog":100)",
      R"("text":"hook dialog 100 item 1 message 50 state 0")",
      R"("text":"hook dialog 100 item 0 message 1 state 0")",
      R"("text":"hook dialog 100 item 1 message 61 state 0")",
      R"("text":"hook dialog 100 item 4 message 1935895653 state 0")",
      R"("text":"hook dialog 100 item 2 message 54 state 1")",
      R"("text":"hook dialog 100 item 1 message 51 state 0")",
      R"("kind":"dialog","action":"close","dialog":100)",
      R"("kind":"completionBar","action":"update","text":"Working","percent":100)",
      R"("text":"chain done")",
      R"("text":"hello queued")",
      R"("text":"cfg VNDIR_HSAAPPS = [)",
      R"("text":"testplugin ExitInstance")",
  };
  // Each piece is searched for from where the previous one started, so the pieces must appear in
  // this order. Because at is not moved past the match, two equal pieces in a row would both match
  // the same place.
  size_t at = 0;
  for (const char* e : expected) {
    const size_t found = j.find(e, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << e << "\n" << j;
    at = found;
  }
}

TEST(HsahostTest, ExitCodes) {
  ScratchFolder dir{"hsahost"};
  const std::string bad = dir.Write("bad.plx", "{\"format\": \"hsa-design/1\",\n \"models\": 3}");
  std::string out;
  EXPECT_EQ(RunHost(Quote(bad), &out), 3);
  EXPECT_NE(out.find("bad.plx:2:12: models: must be an array"), std::string::npos) << out;
  const std::string good = dir.Write("good.plx", R"({"format": "hsa-design/1", "models": [{}]})");
  // Exit code 1 is a failure while running, here an application library that does not exist.
  EXPECT_EQ(RunHost(Quote(good) + " --app " + Quote(dir.File("none.so")), &out), 1);
  // Exit code 2 is a bad command line: no arguments at all, or an option the program does not
  // know.
  EXPECT_EQ(RunHost("", &out), 2);
  EXPECT_EQ(RunHost(Quote(good) + " --bogus", &out), 2);
  EXPECT_EQ(RunHost(Quote(good) + " --keyin 'rd=/no/such.plx'", &out), 1);
  // A command that shows an error (or an alert) in the message centre failed: scripts can tell.
  const std::string plugin = " --app " + Quote(HSA_TESTPLUGIN);
  // Report priorities 10 and 17 fail the run and 11 does not, as KeyinTest checks in-process;
  // stderr names the failed key-in.
  EXPECT_EQ(RunHost(Quote(good) + plugin + " --keyin 'testplugin report 10'", &out), 1) << out;
  EXPECT_NE(out.find("hsahost: key-in failed: testplugin report 10"), std::string::npos) << out;
  EXPECT_EQ(RunHost(Quote(good) + plugin + " --keyin 'testplugin report 17'", &out), 1) << out;
  EXPECT_EQ(RunHost(Quote(good) + plugin + " --keyin 'testplugin report 11'", &out), 0) << out;
  // A dialog left open waited for a choice nobody made: its key-in's work did not happen.
  EXPECT_EQ(RunHost(Quote(good) + plugin + " --keyin 'testplugin dialog'", &out), 1) << out;
  // The dialog that "testplugin dialog" opens is never closed, because nothing pushes its button;
  // the run exits with 1 and names the dialog by id and title.
  EXPECT_NE(out.find("hsahost: dialog 100 \"Test settings\" is still open at the end"), std::string::npos) << out;
}

// A key-in given to the run that no command runs did not happen: the run failed, the next key-ins
// still run. A start-up that shows a failure fails the run before any key-in: what they would do
// rests on what did not start. A key-in a command queues for an application that is not there is
// not the run's.
TEST(HsahostTest, UnknownKeyinsAndAFailedStartUpFailTheRun) {
  ScratchFolder dir{"hsahost"};
  const std::string good = Quote(dir.Write("good.plx", R"({"format": "hsa-design/1", "models": [{}]})"));
  const std::string plugin = " --app " + Quote(HSA_TESTPLUGIN);
  const std::string script = Quote(dir.Write("run.txt", "testplugin helo\ntestplugin hello after\n"));
  const struct {
    const char* what;
    std::string args;
    int status;
    std::vector<std::string> said;  // on stderr, in order
    std::vector<std::string> ran;   // in the journal
  } cases[] = {
      {"an unknown key-in",
       plugin + " --keyin 'no such command' --keyin 'testplugin hello next'",
       1,
       {"hsahost: no command runs the key-in: no such command\n"},
       {"hello next"}},
      {"an unknown key-in without an application", " --keyin 'testplugin hello'", 1, {"no command runs"}, {}},
      {"an unknown line of a script",
       plugin + " --script " + script,
       1,
       {"hsahost: " + dir.File("run.txt") + ": line 1: no command runs the key-in: testplugin helo\n"},
       {}},
      {"a queued key-in that nothing runs", plugin + " --keyin 'testplugin chain other app'", 0, {}, {"chain done"}},
      {"a start-up that shows a message box",
       plugin + " --cfg TESTPLUGIN_STARTUP=box --keyin 'testplugin hello'",
       1,
       {"hsahost: the start-up showed a message box: testplugin refuses to start\n",
        "hsahost: the key-ins and the script were not run\n"},
       {}},
      {"a start-up that shows an error",
       plugin + " --cfg TESTPLUGIN_STARTUP=error --keyin 'testplugin hello'",
       1,
       {"hsahost: the start-up showed an error: testplugin start-up error\n", "were not run"},
       {}},
      {"a start-up that shows an error, without key-ins",
       plugin + " --cfg TESTPLUGIN_STARTUP=error",
       1,
       {"the start-up showed an error"},
       {}},
      {"an error as the application exits",
       plugin + " --cfg TESTPLUGIN_STARTUP=exit-error --keyin 'testplugin hello there'",
       1,
       {"hsahost: the application's exit showed an error: testplugin exit error\n"},
       {"hello there"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string journal = dir.File("journal.jsonl");
    std::string out;
    EXPECT_EQ(RunHost(good + c.args + " --journal " + Quote(journal) + " --quiet", &out), c.status) << out;
    size_t at = 0;
    // Each expected text must start at or after the start of the one before, which checks their
    // order in the merged output.
    for (const std::string& said : c.said) {
      at = out.find(said, at);
      ASSERT_NE(at, std::string::npos) << said << "\n" << out;
    }
    // Under --quiet, a run that is expected to report nothing must print nothing at all.
    if (c.said.empty()) {
      EXPECT_EQ(out, "");
    }
    const std::string j = ReadAll(journal);
    for (const std::string& ran : c.ran) EXPECT_NE(j.find("\"text\":\"" + ran), std::string::npos) << ran << "\n" << j;
    // When nothing is expected to run, no journal text may start with "hello". This catches a
    // key-in run after a failed start-up or past the failing script line.
    if (c.ran.empty()) {
      EXPECT_EQ(j.find("\"text\":\"hello"), std::string::npos) << j;
    }
  }
}

// Opening a FIFO to read would wait for a writer for ever: the program
// answers at once. (Should it wait, "timeout" ends it with 124.)
TEST(HsahostTest, AFifoDesignAnswersAtOnceWithAnError) {
  ScratchFolder dir{"hsahost"};
  const std::string fifo = dir.File("pipe.plx");
  // mkfifo makes a named pipe that no process writes to; mode 0600 limits it to the owner.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string out;
  // The guard "timeout 60" bounds the wait. The FIFO is refused with 3, the same status as a
  // design that fails to read.
  EXPECT_EQ(RunHost(Quote(fifo), &out, "", "timeout 60"), 3);
  EXPECT_NE(out.find(fifo + ": not a regular file"), std::string::npos) << out;
}

// The heap asks for a large room of address space at start; under a limit on data below it the
// program runs on with a heap that grows as needed.
TEST(HsahostTest, RunsUnderALimitOnDataBelowTheHeapRoom) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not start under a limit on data";
#endif
  ScratchFolder dir{"hsahost"};
  const std::string journal = dir.File("journal.jsonl");
  std::string out;
  const int rc = RunHost(Quote(std::string(HSA_EXAMPLES_DIR) + "/house.plx") + " --app " + Quote(HSA_TESTPLUGIN) +
                             " --keyin 'testplugin hello there' --journal " + Quote(journal) + " --quiet",
                         &out, "", "prlimit --data=268435456");
  ASSERT_EQ(rc, 0) << out;
  EXPECT_NE(ReadAll(journal).find(R"("text":"hello there")"), std::string::npos) << out;
}

TEST(HsahostTest, SavesOnlyWhenAskedAndChanged) {
  ScratchFolder dir{"hsahost"};
  const std::string text = R"({"format": "hsa-design/1", "models": [{}]})";
  const std::string path = dir.Write("d.plx", text);
  std::string out;
  // --save is given for a design that nothing changes.
  ASSERT_EQ(RunHost(Quote(path) + " --save", &out), 0) << out;
  EXPECT_EQ(ReadAll(path), text);  // unchanged: not rewritten
}

}  // namespace

namespace {

TEST(HsahostTest, ConfigurationFromEnvironmentDesignFileAndCommandLine) {
  ScratchFolder dir{"hsahost"};
  // HSA_T_B and HSA_T_C are set in the design; B is also set in the environment, and C is also set
  // in the cfg file.
  const std::string design = dir.Write("c.plx", R"({"format": "hsa-design/1", "models": [{}],
      "configuration": [{"name": "HSA_T_B", "value": "design"}, {"name": "HSA_T_C", "value": "design"}]})");
  const std::string cfg = dir.Write("c.cfg", "# comment\nHSA_T_C = file\n");
  const std::string journal = dir.File("j.jsonl");
  std::string out;
  ASSERT_EQ(
      RunHost(Quote(design) + " --app " + Quote(HSA_TESTPLUGIN) + " --cfg-file " + Quote(cfg) +
                  " --cfg HSA_T_D=line --keyin 'testplugin cfg HSA_T_A' --keyin 'testplugin cfg HSA_T_B'"
                  " --keyin 'testplugin cfg HSA_T_C' --keyin 'testplugin cfg HSA_T_D' --keyin 'testplugin cfg HSA_T_E'"
                  " --journal " +
                  Quote(journal) + " --quiet",
              &out, "HSA_T_A=env HSA_T_B=env"),
      0)
      << out;
  const std::string j = ReadAll(journal);
  // A comes only from the environment. B shows that the design beats the environment, and C shows
  // that the cfg file beats the design. D shows that --cfg values reach the plug-in, and E, set
  // nowhere, is reported undefined.
  for (const char* e : {"cfg HSA_T_A = [env]", "cfg HSA_T_B = [design]", "cfg HSA_T_C = [file]", "cfg HSA_T_D = [line]",
                        "cfg HSA_T_E undefined"})
    EXPECT_NE(j.find(e), std::string::npos) << e << "\n" << j;
}

}  // namespace
