/*
 * Tests, in one process, how the host matches key-ins to commands and runs them. Before each test
 * the fixture clears g_calls and registers an application. That application's start-up binds
 * kTable's handlers to their numbers and loads command table 0 from a resource file written to the
 * scratch folder, which maps word sequences to those numbers. Handlers record calls, send key-ins,
 * report to the message centre or throw, and the tests compare g_calls and the session journal
 * with the expected results.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <hsa/core/element.h>
#include <hsa/core/input.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>

#include "helpers.h"

namespace {
using hostest::HostTest;

// Shared by every handler and kept in call order; SetUp clears it, and so do tests between cases.
std::vector<std::wstring> g_calls;

// A null argument is recorded as <null>, so the tests can see that a key-in with nothing after its
// words passes null.
void Export(const wchar_t* args) { g_calls.push_back(L"export:" + std::wstring(args ? args : L"<null>")); }
void ExportIfc(const wchar_t* args) { g_calls.push_back(L"exportifc:" + std::wstring(args ? args : L"<null>")); }
// Records its return after queueing, so g_calls shows whether the queued key-in ran before or
// after the command ended.
void Queues(const wchar_t*) {
  hsaInput_sendKeyin(L"demo export queued");
  g_calls.push_back(L"queues:returning");
}
void Syncs(const wchar_t*) {
  hsaInput_sendSynchronizedKeyin(L"demo export now", 1, -1, 0);
  g_calls.push_back(L"syncs:returning");
}

// Sends itself synchronously with no end, and Requeues queues itself again each time it runs; the
// host has to stop both.
void Recurses(const wchar_t*) { hsaInput_sendSynchronizedKeyin(L"demo recurse", 1, -1, 0); }
void Requeues(const wchar_t*) { hsaInput_sendKeyin(L"demo requeue"); }
// A message-centre entry at the priority given.
void Reports(const wchar_t* args) { hsaOutput_messageCenter(_wtoi(args ? args : L"0"), L"report", L"", 0); }
// Queues a failing report, to show that the failure counts against the key-in that queued it.
void QueuesAReport(const wchar_t*) { hsaInput_sendKeyin(L"demo report 10"); }
// Makes a work file (the path given), writes the active design's first element into it and into
// the design, then runs out of memory.
void RunsOutOfMemory(const wchar_t* args) {
  PlxModelRef* work = nullptr;
  KCElementDescr* element = nullptr;
  // Writing happens only if both the work file and the element were obtained; the throw happens
  // either way.
  if (hsaWorkPlx_createFile(&work, args, 2, hsaModelRef_getActive()) == HSA_SUCCESS &&
      hsaElmdscr_read(&element, 1, hsaModelRef_getActive()) == HSA_SUCCESS) {
    hsaWorkPlx_write(work, element);
    hsaElmdscr_add(element, hsaModelRef_getActive(), nullptr, nullptr);
  }
  hsaElmdscr_freeAll(&element);
  throw std::bad_alloc();
}

// The command numbers match the "command" values in the resource. Export sits at both 1 and 5, so
// "demo alias" runs it too, and {nullptr, 0} ends the table.
const HsaCommandNumber kTable[] = {{Export, 1},        {ExportIfc, 2},        {Queues, 3},   {Syncs, 4},
                                   {Export, 5},        {Recurses, 6},         {Requeues, 7}, {Reports, 8},
                                   {QueuesAReport, 9}, {RunsOutOfMemory, 10}, {nullptr, 0}};

class KeyinTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    g_calls.clear();
    const std::string rsc = dir.Write("demo.rsc", R"({"commandTables": [{"id": 0, "entries": [
        {"words": "demo export", "command": 1}, {"words": "demo export ifc", "command": 2},
        {"words": "demo queue", "command": 3}, {"words": "demo sync", "command": 4},
        {"words": "demo alias", "command": 5}, {"words": "demo recurse", "command": 6},
        {"words": "demo requeue", "command": 7}, {"words": "demo report", "command": 8},
        {"words": "demo queue report", "command": 9}, {"words": "demo outofmemory", "command": 10}]}]})");
    // The lambda is the application's start-up: it binds the numbers, then loads table 0, the
    // resource's only table.
    S().RegisterApp(
        L"demoapp", nullptr,
        [](int, wchar_t**) {
          hsaSystem_registerCommandNumbers(kTable);
          hsaParse_loadCommandTable(0);
        },
        nullptr, std::wstring(rsc.begin(), rsc.end()));
  }
};

TEST_F(KeyinTest, LongestMatchIgnoringCaseWithTrimmedOrNullArgument) {
  struct Case {
    const wchar_t* keyin;
    const wchar_t* call;
  } cases[] = {
      {L"demo export", L"export:<null>"},
      {L"  DEMO Export   ", L"export:<null>"},
      {L"demo export  a.ifc  ", L"export:a.ifc"},
      {L"demo export ifc", L"exportifc:<null>"},
      {L"demo export ifc \"my file.ifc\"", L"exportifc:\"my file.ifc\""},
      {L"demo exportifc", nullptr},  // words are whole words
      {L"demo alias x", L"export:x"},
  };
  for (const auto& c : cases) {
    g_calls.clear();
    // RunKeyin returns true even for "demo exportifc", which no command runs; the journal and the
    // console record that case instead.
    EXPECT_TRUE(S().RunKeyin(c.keyin));
    if (c.call) {
      ASSERT_EQ(g_calls.size(), 1u) << c.keyin;
      EXPECT_EQ(g_calls[0], c.call);
    } else {
      EXPECT_TRUE(g_calls.empty()) << c.keyin;
    }
  }
  // keyins[3] is the fourth case, "demo export ifc", which command 2 matches over command 1;
  // keyins[5] is the sixth case, "demo exportifc".
  const auto keyins = S().Journal("keyin");
  EXPECT_EQ(keyins[3].Number("command"), 2);
  EXPECT_EQ(keyins[5].Get("handledBy"), "unknown");
  const auto console = S().Journal("console");
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back().Get("text"), "Unknown command: demo exportifc");
}

TEST_F(KeyinTest, QueuedKeyinsRunAfterTheCommandSynchronizedOnesBefore) {
  EXPECT_TRUE(S().RunKeyin(L"demo queue"));
  EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"queues:returning", L"export:queued"}));
  g_calls.clear();
  EXPECT_TRUE(S().RunKeyin(L"demo sync"));
  EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"export:now", L"syncs:returning"}));
  const auto keyins = S().Journal("keyin");
  EXPECT_EQ(keyins.back().Get("text"), "demo export now");
  EXPECT_EQ(keyins.back().Number("synchronized"), 1);
  // The entry before last is "demo sync" itself, which was sent normally, so its synchronized
  // value is 0.
  EXPECT_EQ(keyins[keyins.size() - 2].Number("synchronized"), 0);
}

TEST_F(KeyinTest, SelfSendingCommandsStopWithAnErrorInsteadOfHanging) {
  // Both self-sending commands end with false and a message-centre entry, and the next key-in
  // still runs.
  EXPECT_FALSE(S().RunKeyin(L"demo recurse"));
  EXPECT_EQ(S().Journal("messageCentre").back().Get("brief"), "Key-ins nested too deeply");
  EXPECT_FALSE(S().RunKeyin(L"demo requeue"));
  EXPECT_EQ(S().Journal("messageCentre").back().Get("brief"), "Key-in queue does not empty; the rest is dropped");
  EXPECT_TRUE(S().RunKeyin(L"demo export again"));  // the host goes on
}

// A command tells of its failure in the message centre, as an error or an alert: that fails the
// key-in (hsahost's exit status), also from a key-in the command queued; warnings and
// information do not, nor does an error shown outside a command.
TEST_F(KeyinTest, ACommandThatShowsAnErrorFailsItsKeyin) {
  const struct {
    const wchar_t* keyin;
    bool succeeds;
  } cases[] = {
      {L"demo report 12", true},  {L"demo report 11", true},     {L"demo report 10", false},
      {L"demo report 17", false}, {L"demo queue report", false}, {L"demo export after", true},
  };
  // 12 and 11 succeed and 10 and 17 fail; "demo queue report" fails through the "demo report 10"
  // it queued.
  for (const auto& c : cases) EXPECT_EQ(S().RunKeyin(c.keyin), c.succeeds) << pw::ToUtf8(c.keyin);
  // An error sent here, outside any command, must not fail the next key-in.
  hsaOutput_messageCenter(HSA_MSG_ERROR, L"outside", L"", 0);
  EXPECT_TRUE(S().RunKeyin(L"demo export"));
  std::string error;
  EXPECT_FALSE(S().RunScript("demo export\ndemo report 10\ndemo export never\n", &error));
  EXPECT_EQ(error, "line 2: key-in failed: demo report 10");
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), L"export:never"), 0);
}

// A command that runs out of memory ends with a message, not with the process: its key-in fails,
// what it made is not kept (its work file is removed, its change to the design never saved: the
// file stays as it was), and no other key-in runs after it. (In a child process: the process
// aborted before.)
TEST_F(KeyinTest, ACommandOutOfMemoryIsStoppedAndNothingOfItKept) {
  const std::string design =
      dir.Write("m.plx", hostest::Design(R"({"id": 5, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]})"));
  const std::string before = hostest::ReadAll(design);
  const std::string work = dir.File("w.plx");
  // EXPECT_EXIT runs the block in a child process, so the out-of-memory state never reaches this
  // process. All checks fold into one exit code through std::_Exit, which ends the child without
  // running exit handlers, and the parent then checks the files on disk.
  EXPECT_EXIT(
      {
        std::string error;
        const bool loaded = S().LoadDesign(design, &error);
        const bool failed = !S().RunKeyin(L"demo outofmemory " + pw::FromUtf8(work));
        const auto messages = S().Journal("messageCentre");
        const bool told =
            !messages.empty() && messages.back().Number("priority") == HSA_MSG_ERROR &&
            messages.back().Get("brief") == "Not enough memory: the command was stopped and its changes are not kept";
        const bool nextRefused = !S().RunKeyin(L"demo export after") && g_calls.empty();
        const bool notSaved =
            !S().DesignChanged() && !S().SaveDesign("", &error) && hsaSystem_saveDesignFile() != HSA_SUCCESS;
        std::_Exit(loaded && failed && told && nextRefused && notSaved && !std::filesystem::exists(work) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(hostest::ReadAll(design), before);
  EXPECT_FALSE(std::filesystem::exists(work));
}

TEST_F(KeyinTest, TasksAndHostWords) {
  // "DemoApp" finds the application registered as "demoapp", because task names ignore case.
  EXPECT_EQ(hsaSystem_getTaskStatistics(nullptr, L"DemoApp"), HSA_SUCCESS);  // a started application
  EXPECT_NE(hsaSystem_getTaskStatistics(nullptr, L"BrightpressAddin"), HSA_SUCCESS);
  // "hsa load" starts a task by name; a key-in that then begins with that name is handled by the
  // task.
  EXPECT_TRUE(S().RunKeyin(L"hsa load BrightpressAddin"));
  EXPECT_EQ(hsaSystem_getTaskStatistics(nullptr, L"brightpressaddin"), HSA_SUCCESS);  // ignoring case
  EXPECT_TRUE(S().RunKeyin(L"brightpressaddin exportfinished \"x.log\""));
  EXPECT_EQ(S().Journal("keyin").back().Get("handledBy"), "task");
  EXPECT_TRUE(S().RunKeyin(L"hsa unload BrightpressAddin"));
  EXPECT_NE(hsaSystem_getTaskStatistics(nullptr, L"BrightpressAddin"), HSA_SUCCESS);
  EXPECT_FALSE(S().RunKeyin(L"hsa load /no/such/library.so"));  // a failed load is a failure

  // rd= opens a design and calls the new-design-file callbacks with reason 1.
  static std::vector<std::pair<std::wstring, int>> opened;
  opened.clear();
  SystemCallback::SetNewDesignFileFunction([](const wchar_t* name, int reason) { opened.emplace_back(name, reason); });
  const std::string path = dir.Write("x.plx", hostest::Design(""));
  EXPECT_TRUE(S().RunKeyin(L"rd=" + std::wstring(path.begin(), path.end())));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].second, 1);
  EXPECT_NE(hsaModelRef_getActive(), nullptr);
  // A failed rd= calls no callback, so opened keeps its one entry.
  EXPECT_FALSE(S().RunKeyin(L"rd=/no/such.plx"));
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(KeyinTest, ParseArguments) {
  struct Case {
    const wchar_t* text;
    int max;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"a b  c", 5, {L"a", L"b", L"c"}},
      {L"\"a b\" c", 5, {L"a b", L"c"}},
      {L"\"say \"\"hi\"\"\" x", 5, {L"say \"hi\"", L"x"}},
      {L"a b c d", 2, {L"a", L"b c d"}},
      {L"   ", 3, {}},
  };
  for (const auto& c : cases) {
    // Room for five arguments, the largest max among the cases.
    WString args[5];
    // A doubled quote inside quotes gives one quote. At max, the last argument takes the rest of
    // the text, so "a b c d" with 2 gives "a" and "b c d". Blank text gives 0.
    const int n = CvStringUtilities::ParseArguments(c.text, args, c.max);
    ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.text;
    for (int k = 0; k < n; ++k) EXPECT_EQ(args[k], c.expected[static_cast<size_t>(k)]) << c.text;
  }
}

TEST_F(KeyinTest, QuotableArguments) {
  const struct {
    const wchar_t* text;
    bool quotable;
  } cases[] = {
      {L"/out/house plan \u00e9.ifc", true},
      {L"", true},
      {nullptr, false},
      {L"a\"b", false},
      {L"a\nrd=x", false},
      {L"tab\there", false},
      {L"del\x7F", false},
      {L"c1\x85", false},
      {L"line\u2028sep", false},
  };
  // Plain text, non-ASCII text and the empty string pass. Null fails, as does any text with a
  // double quote, a line break, a tab, DEL, the C1 control U+0085 or the line separator U+2028.
  for (const auto& c : cases)
    EXPECT_EQ(hsaInput_isQuotableArgument(c.text), c.quotable) << (c.text ? pw::ToUtf8(c.text) : "(null)");
}

TEST_F(KeyinTest, ScriptsRunKeyinsAndDirectivesAndReportTheLine) {
  std::string error;
  // The comment line is skipped, and @cfg and @task are directives rather than key-ins. Only "demo
  // export one" reaches a handler, and @task makes the named task known.
  EXPECT_TRUE(S().RunScript("# comment\ndemo export one\n@cfg X=1\n@task Dorvessa\n", &error)) << error;
  EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"export:one"}));
  EXPECT_EQ(hsaSystem_getTaskStatistics(nullptr, L"Dorvessa"), HSA_SUCCESS);
  EXPECT_FALSE(S().RunScript("demo export\n@bogus 1\n", &error));
  EXPECT_EQ(error, "line 2: unknown directive @bogus");
  EXPECT_FALSE(S().RunScript("@push 1 Text\n", &error));
  // rfind with start 0 returning 0 means the error begins with the usage text.
  EXPECT_EQ(error.rfind("line 1: usage: @push", 0), 0u) << error;
}

}  // namespace
