/*
 * Tests of the host's output layer. They cover message boxes with default and queued answers, and
 * the completion bar's clamping, stale handles, update de-duplication and hooks. They also cover
 * the journal's order, its JSON lines and its packed storage, and the language read from a loaded
 * design. Each test runs on the OutputTest fixture and checks its results mostly through the
 * session's journal, which S().Journal(kind) returns in the order the entries were added.
 */
#include <hsa/core/language.h>
#include <hsa/core/mfc.h>
#include <hsa/core/output.h>
#include <hsa/core/priority.h>
#include <hsa/port/text.h>

#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "helpers.h"

namespace {
// The scoped priorities are the message centre's numbers.
using Corvane::PlxPlatform::OutputMessagePriority;
// The enum's underlying type must be int so that the casts below compare exact values.
static_assert(std::is_same_v<std::underlying_type_t<OutputMessagePriority>, int>);
// Each scoped priority must equal its HSA_MSG_* number, so one can be passed where the other is
// expected; if they differ, the build fails.
static_assert(static_cast<int>(OutputMessagePriority::Error) == HSA_MSG_ERROR &&
              static_cast<int>(OutputMessagePriority::Warning) == HSA_MSG_WARNING &&
              static_cast<int>(OutputMessagePriority::Info) == HSA_MSG_INFO &&
              static_cast<int>(OutputMessagePriority::Alert) == HSA_MSG_ALERT);

using hostest::HostTest;
// The fixture adds nothing; HostTest supplies S() and the scratch folder dir used below.
class OutputTest : public HostTest {};

// Nothing is queued here, so every box answers with the default for its kind, and an unknown box
// id such as -5 still gets an answer.
TEST_F(OutputTest, MessageBoxDefaultsNeverLoopOrDestroy) {
  struct Case {
    int boxId, answer;
  } cases[] = {
      {HSA_MSGBOX_OK, 1}, {HSA_MSGBOX_INFORMATION, 1}, {HSA_MSGBOX_YESNO, 7}, {HSA_MSGBOX_RETRYSTOP, 4}, {-5, 1}};
  // Streaming c.boxId labels a failure with the box kind that gave the wrong answer.
  for (const auto& c : cases) EXPECT_EQ(hsaDialog_openMessageBox(c.boxId, 1, L"?"), c.answer) << c.boxId;
  // With an empty queue, every journalled box must say its answer came from the default.
  for (const auto& e : S().Journal("messageBox")) EXPECT_EQ(e.Get("source"), "default");
}

// Queued answers are used first in, first out, one per box, by hsaDialog_openMessageBox and
// AfxMessageBox alike; once the queue is empty, boxes fall back to their defaults.
TEST_F(OutputTest, ScriptedAnswersAreConsumedInOrder) {
  // Two answers are queued: the first box takes 6 and the second takes 7.
  S().QueueAnswers({6, 7});
  EXPECT_EQ(hsaDialog_openMessageBox(HSA_MSGBOX_YESNO, 2, L"first"), 6);
  EXPECT_EQ(AfxMessageBox(L"second", MB_YESNO), IDNO);
  EXPECT_EQ(AfxMessageBox(L"third", MB_YESNO), IDNO);  // queue empty: the default
  S().QueueAnswer(6);
  EXPECT_EQ(AfxMessageBox(L"fourth", MB_YESNO | MB_ICONQUESTION), IDYES);
  // A box with no style flags and an empty queue answers IDOK.
  EXPECT_EQ(AfxMessageBox(L"ok"), IDOK);
  const auto boxes = S().Journal("messageBox");
  // Five entries, one per box: the AfxMessageBox calls are journalled under the same kind as
  // hsaDialog_openMessageBox.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].Get("source"), "scripted");
  // The box id is journalled as a number, and here it is 0 for the AfxMessageBox call.
  EXPECT_EQ(boxes[1].Number("boxId"), 0);
  EXPECT_EQ(boxes[2].Get("source"), "default");
  EXPECT_EQ(boxes[3].Get("text"), "fourth");
  // A dialog built from id 42 and shown modally answers IDCANCEL.
  CDialog crash(42);
  EXPECT_EQ(crash.DoModal(), IDCANCEL);
}

// Trace: open gives "open Export 0". A null text with 150 keeps "Export" and clamps the percent to
// 100. -3 clamps to 0. Opening a second bar journals the first bar's close with its last text. The
// stale update, the stale close and the null close add nothing.
TEST_F(OutputTest, CompletionBarClampsAndIgnoresStaleBars) {
  HsaCompletionBar* bar = hsaDialog_completionBarOpen(L"Export");
  ASSERT_NE(bar, nullptr);
  // While a bar is open, a dialog with HSA_COMPLETION_BAR_ID can be found.
  EXPECT_NE(hsaDialog_find(HSA_COMPLETION_BAR_ID), nullptr);
  hsaDialog_completionBarUpdate(bar, nullptr, 150);
  hsaDialog_completionBarUpdate(bar, L"Writing", -3);
  HsaCompletionBar* second = hsaDialog_completionBarOpen(L"Again");  // closes the first
  // bar was closed by the second open, so this update and the close after it are ignored.
  hsaDialog_completionBarUpdate(bar, L"stale", 50);
  hsaDialog_completionBarClose(bar);
  hsaDialog_completionBarClose(nullptr);
  hsaDialog_completionBarClose(second);
  // Once the live bar is closed, no completion-bar dialog remains.
  EXPECT_EQ(hsaDialog_find(HSA_COMPLETION_BAR_ID), nullptr);
  std::vector<std::string> seen;
  for (const auto& e : S().Journal("completionBar"))
    seen.push_back(e.Get("action") + " " + e.Get("text") + " " + e.Get("percent"));
  EXPECT_EQ(seen, (std::vector<std::string>{"open Export 0", "update Export 100", "update Writing 0", "close Writing 0",
                                            "open Again 0", "close Again 0"}));
}

// An update showing what the last update showed is not journalled again; the first update always
// is, and a new text or percent is.
TEST_F(OutputTest, CompletionBarJournalsAnUpdateOnlyWhenItShowsSomethingNew) {
  HsaCompletionBar* bar = hsaDialog_completionBarOpen(L"Export");
  // The first update is journalled even though it shows exactly what open showed.
  hsaDialog_completionBarUpdate(bar, nullptr, 0);
  hsaDialog_completionBarUpdate(bar, nullptr, 0);
  // The same text as the current one, from a different pointer, counts as nothing new.
  hsaDialog_completionBarUpdate(bar, L"Export", 0);
  hsaDialog_completionBarUpdate(bar, nullptr, 40);
  hsaDialog_completionBarUpdate(bar, nullptr, 40);
  // 120 clamps to 100, which differs from 40 and is journalled; the 100 after it is not.
  hsaDialog_completionBarUpdate(bar, nullptr, 120);
  hsaDialog_completionBarUpdate(bar, nullptr, 100);
  hsaDialog_completionBarUpdate(bar, L"Writing", 100);
  hsaDialog_completionBarUpdate(bar, L"Writing", 100);
  wchar_t text[] = L"Writing";  // one buffer, then cut short in place: its text as it is now counts
  hsaDialog_completionBarUpdate(bar, text, 100);
  text[4] = L'\0';
  // Same buffer, but it now reads "Writ": the bar compares the text's content, not its pointer, so
  // this update is journalled.
  hsaDialog_completionBarUpdate(bar, text, 100);
  hsaDialog_completionBarUpdate(bar, L"Writ", 100);
  hsaDialog_completionBarClose(bar);
  // A new bar starts with no last update, so its first update is journalled again even though the
  // closed bar's last update looked the same.
  HsaCompletionBar* again = hsaDialog_completionBarOpen(L"Export");
  hsaDialog_completionBarUpdate(again, nullptr, 0);
  hsaDialog_completionBarClose(again);
  std::vector<std::string> seen;
  for (const auto& e : S().Journal("completionBar"))
    seen.push_back(e.Get("action") + " " + e.Get("text") + " " + e.Get("percent"));
  EXPECT_EQ(seen, (std::vector<std::string>{"open Export 0", "update Export 0", "update Export 40", "update Export 100",
                                            "update Writing 100", "update Writ 100", "close Writ 100", "open Export 0",
                                            "update Export 0", "close Export 0"}));
}

// What the hooks heard, each with the bar's journal entries so far.
struct HeardBars {
  // One line per call: the text, the percent and how many completion-bar entries the journal held
  // at that moment.
  std::vector<std::string> heard;
  static void Hear(const wchar_t* text, int percent, void* userData) {
    // userData is the HeardBars the hook was registered with.
    auto* self = static_cast<HeardBars*>(userData);
    // The journal size is taken inside the hook; the test expects "after 1" for the open, which
    // shows the entry is journalled before hooks are called.
    self->heard.push_back(pw::ToUtf8(text) + " " + std::to_string(percent) + " after " +
                          std::to_string(hsa::Session::Get().Journal("completionBar").size()));
  }
  // Takes itself back on its first call.
  static void HearOnce(const wchar_t* text, int percent, void* userData) {
    Hear(text, percent, userData);
    // Unregistering from inside its own call must be allowed; the test shows it hears only one
    // call.
    hsaDialog_unregisterCompletionBarHook(&HearOnce, userData);
  }
};

// Trace: open is heard by both hooks with journal size 1, and HearOnce removes itself. The update
// is heard only by Hear, clamped to 100, with size 2. The stale update and the close are not
// heard. "After" is opened after registration's scope ends, so it is not heard either.
TEST_F(OutputTest, CompletionBarHooksHearEachOpenAndUpdateUntilTakenBack) {
  HeardBars all, once;
  {
    // The registration object registers Hear for all, and takes it back when the block ends.
    hsa::CompletionBarHookRegistration registration(&HeardBars::Hear, &all);
    // all.heard has one line per event, which shows the duplicate pair did not register a second
    // time.
    hsaDialog_registerCompletionBarHook(&HeardBars::Hear, &all);  // a duplicate is ignored
    // A null hook is ignored.
    hsaDialog_registerCompletionBarHook(nullptr, &all);
    hsaDialog_registerCompletionBarHook(&HeardBars::HearOnce, &once);
    HsaCompletionBar* bar = hsaDialog_completionBarOpen(L"Export");
    hsaDialog_completionBarUpdate(bar, L"Writing", 150);
    // A pointer never returned by open is treated as stale: it is neither journalled nor heard.
    hsaDialog_completionBarUpdate(reinterpret_cast<HsaCompletionBar*>(16 * 99), L"stale", 50);
    hsaDialog_completionBarClose(bar);
  }
  HsaCompletionBar* after = hsaDialog_completionBarOpen(L"After");
  hsaDialog_completionBarClose(after);
  EXPECT_EQ(all.heard, (std::vector<std::string>{"Export 0 after 1", "Writing 100 after 2"}));
  EXPECT_EQ(once.heard, std::vector<std::string>{"Export 0 after 1"});
}

// Message-centre calls and console prints are journalled in call order, printing to a FILE goes
// only to that file, and WriteJsonLines writes one JSON object per entry.
TEST_F(OutputTest, JournalHoldsMessagesInOrderAndWritesJsonLines) {
  hsaOutput_messageCenter(HSA_MSG_ERROR, L"Brief \u00e9", L"Details \"quoted\"", 0);
  // %ls takes a wide string and %hs a narrow one, so the journalled text becomes "n=42 narrow".
  Corvane::CvConsole::WPrintf(L"%ls=%d %hs", L"n", 42, "narrow");
  Corvane::CvConsole::Printf("%s", "plain");
  const std::string statePath = dir.File("state.txt");
  FILE* state = std::fopen(statePath.c_str(), "w");
  ASSERT_NE(state, nullptr);
  Corvane::CvConsole::FWPrintf(state, L"*   %d elements \u00e9 *\n", 3);
  std::fclose(state);
  EXPECT_EQ(hostest::ReadAll(statePath), "*   3 elements \u00e9 *\n");  // to the file, not the console
  const auto all = S().Journal();
  // Three entries: the message centre, WPrintf and Printf; FWPrintf to a file adds none.
  ASSERT_EQ(all.size(), 3u);
  // Sequence numbers grow with each entry.
  EXPECT_LT(all[0].seq, all[1].seq);
  EXPECT_EQ(all[1].Get("text"), "n=42 narrow");
  const std::string path = dir.File("journal.jsonl");
  ASSERT_EQ(hsa::TheJournal().WriteJsonLines(path), HSA_SUCCESS);
  const std::string text = hostest::ReadAll(path);
  // The first line shows the key order, the error priority as 10, é written as UTF-8 rather than
  // escaped, and the quotes in details escaped.
  EXPECT_EQ(
      text.substr(0, text.find('\n')),
      R"({"seq":1,"kind":"messageCentre","priority":10,"brief":"Brief é","details":"Details \"quoted\"","alertType":0})");
}

// The journal keeps its entries packed: every entry comes back as it was added, field by field, and
// the written lines are each entry's own JSON.
TEST_F(OutputTest, JournalGivesBackEveryEntryAsAdded) {
  // 300 chars with a NUL first checks that text is kept by length and not cut at the NUL.
  std::string longText(300, 'x');
  longText[0] = '\0';
  hsa::JournalRecord manyKeys("keys");
  // 200 number fields, from k=0 giving -90000000 up to k=199 giving 199000597-90000000 =
  // 109000597, so one entry holds many keys and both signs.
  for (int k = 0; k < 200; ++k) manyKeys.Num("key" + std::to_string(k), k * 1000003LL - 90000000LL);
  // The edge cases: a 12-digit number, an empty text, an embedded NUL in "a\0b", the long long
  // extremes, a key "k" used twice with different types, an empty kind, and the many-keyed record.
  std::vector<hsa::JournalRecord> records = {
      hsa::JournalRecord("design").Text("action", "rewrite").Num("elementId", 123456789012LL).Num("pos", 7),
      hsa::JournalRecord("messageCentre").Num("priority", 10).Text("brief", "Brief \u00e9").Text("details", ""),
      hsa::JournalRecord("console").Text("text", std::string_view("a\0b", 3)).Text("long", longText),
      hsa::JournalRecord("numbers")
          .Num("min", std::numeric_limits<long long>::min())
          .Num("max", std::numeric_limits<long long>::max())
          .Num("minusOne", -1)
          .Num("zero", 0),
      hsa::JournalRecord("design").Text("k", "first").Num("k", 2).Text("action", "write"),
      hsa::JournalRecord(""),
      manyKeys,
  };
  hsa::Journal journal;
  for (int round = 0; round < 2; ++round) {  // again after Clear: the numbering and names start anew
    journal.Clear();
    std::string lines;
    for (size_t i = 0; i < records.size(); ++i) {
      // Add returns the new entry's sequence number, starting from 1 again after each Clear.
      ASSERT_EQ(journal.Add(records[i]), i + 1);
      // The expected entry is given the same seq, so its ToJson gives exactly the line the journal
      // should write.
      records[i].entry.seq = i + 1;
      lines += records[i].entry.ToJson() + "\n";
    }
    // ASSERT inside the lambda returns only from the lambda, so a size mismatch skips that entry's
    // field loop and the test moves on.
    auto same = [](const hsa::JournalEntry& got, const hsa::JournalEntry& added) {
      EXPECT_EQ(got.seq, added.seq);
      EXPECT_EQ(got.kind, added.kind);
      ASSERT_EQ(got.fields.size(), added.fields.size()) << added.seq;
      for (size_t f = 0; f < added.fields.size(); ++f) {
        EXPECT_EQ(got.fields[f].key, added.fields[f].key) << added.seq;
        EXPECT_EQ(got.fields[f].text, added.fields[f].text) << added.seq;
        EXPECT_EQ(got.fields[f].isNumber, added.fields[f].isNumber) << added.seq;
        EXPECT_EQ(got.fields[f].number, added.fields[f].number) << added.seq;
      }
    };
    const auto all = journal.Entries();
    ASSERT_EQ(all.size(), records.size());
    // Entries come back in order, field by field: the keys, the text, the number flag and the
    // number.
    for (size_t i = 0; i < records.size(); ++i) same(all[i], records[i].entry);
    // OfKind keeps the journal's order: records 0 and 4 are the two design entries.
    const auto design = journal.OfKind("design");
    ASSERT_EQ(design.size(), 2u);
    same(design[0], records[0].entry);
    same(design[1], records[4].entry);
    EXPECT_TRUE(journal.OfKind("absent").empty());
    const std::string path = dir.File("packed.jsonl");
    ASSERT_EQ(journal.WriteJsonLines(path), HSA_SUCCESS);
    // The file must equal the concatenated lines, so each entry's JSON is exactly its own ToJson.
    EXPECT_EQ(hostest::ReadAll(path), lines);
  }
}

}  // namespace

namespace {
// The default language is "English" until a design is loaded, and then it comes from the design's
// session.language.
TEST_F(OutputTest, LanguageComesFromTheDesignAndLoadingIsJournalled) {
  EXPECT_EQ(Corvane::KcadPlatform::LanguageUtility::GetDefaultLanguage(), L"English");
  ASSERT_TRUE(S().LoadDesignText(hostest::Design("", R"("session": {"language": "Deutsch"},)")));
  EXPECT_EQ(Corvane::KcadPlatform::LanguageUtility::GetDefaultLanguage(), L"Deutsch");
  CLanguageSupport support;
  support.SetAbbrevNameFromLanguage(L"English");
  // English gives the abbreviation "ENU".
  EXPECT_EQ(support.GetAbbrevName(), L"ENU");
  EXPECT_FALSE(support.LoadBestLanguage());
  // These calls journal two language entries.
  EXPECT_EQ(S().Journal("language").size(), 2u);
}
}  // namespace
