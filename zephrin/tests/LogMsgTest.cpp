/*
 * Checks the export log end to end: LogMsg_Open names a log after the output path plus ".log",
 * LogMsg_Add and CMessageOut::Show append records to it, and LogMsg_Close finishes it and
 * announces it, either in the message centre or by a key-in to the optimiser add-in. Each record
 * is a @MESSAGE@ line of clock, priority number, element IDs and model tag, then the text, a
 * @DETAILS@ section and a @CATEGORY@ section. The fixture closes any log and pops any current
 * element left behind, then resets session, clock and journal, so each test sees only its own
 * messages and key-ins. LogWithModelsTest adds a loaded design whose attachments tag records with
 * a model.
 */
#include <zephrin/LogMsg.h>
#include <zephrin/MessageOut.h>

#include <fstream>
#include <iterator>

#include <hsa/core/model.h>
#include <hsa/port/system.h>
#include <hsa/testhost.h>

#include "TestSupport.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::LogMsgElemSet;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Fixed session clock set in SetUp; every record's time field is this value in decimal, which lets
// the expected texts spell it out.
constexpr std::time_t CLOCK = 1700000000;

// The bytes of a log holding this text: UTF-8, LF line ends, no BOM.
std::string LogFile(const std::wstring& text) { return ztest::U8(text); }

std::string ReadBytes(const std::filesystem::path& path) {
  // Binary mode keeps line ends exactly as written; a file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LogMsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Closes a log an earlier test may have left open, before the session is reset.
    LogMsg_Close(1);
    while (CMessageOut::GetCurrentElement()) CMessageOut::PopCurrentElement();
    // The session is reset and then given the fixed clock; the journal is cleared so
    // message-centre and key-in checks count only this test's entries.
    hsa::Session::Get().Reset();
    hsa::Session::Get().SetClock(CLOCK);
    hsa::TheJournal().Clear();
  }
  void TearDown() override {
    LogMsg_Close(1);
    // Restores the host clock changed in SetUp.
    pw::ResetClock();
  }

  // Each test's logs are written under this scratch folder.
  ztest::ScratchFolder m_folder{"log"};
};

// Loads a design with attachments 5 (of the active model) and 12 inside 3.
class LogWithModelsTest : public LogMsgTest {
 protected:
  void SetUp() override {
    LogMsgTest::SetUp();
    // A minimal design with one model named R, the target of every reference below.
    const char* ref = R"({"format": "hsa-design/1", "nextElementId": 1, "models": [{"id": 0, "name": "R"}]})";
    std::ofstream(m_folder.Path() / "ref.plx") << ref;
    std::ofstream(m_folder.Path() / "ref2.plx") << ref;  // a chain does not load a design it holds already
    // Attachment 5 sits at the top level; attachment 12 is nested under attachment 3, which gives
    // its records a chained model tag.
    std::ofstream(m_folder.Path() / "main.plx") << R"({
  "format": "hsa-design/1", "nextElementId": 1,
  "models": [{"id": 0, "name": "Main"}],
  "references": [
    {"attachmentId": 5, "number": 1, "file": "ref.plx", "model": "R"},
    {"attachmentId": 3, "number": 2, "file": "ref.plx", "model": "R",
     "children": [{"attachmentId": 12, "number": 1, "file": "ref2.plx", "model": "R"}]}
  ]
})";
    std::string error;
    // The streamed error text explains a failed load in the test output.
    ASSERT_TRUE(hsa::Session::Get().LoadDesign((m_folder.Path() / "main.plx").string(), &error)) << error;
    HsaModelRefIterator* it = nullptr;
    // Walks the active model's references; both attachments, the nested one included, must be
    // found for the asserts below to pass.
    ASSERT_EQ(hsaModelRefIterator_create(&it, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, -1), 0);
    while (PlxModelRef* model = hsaModelRefIterator_getNext(it)) {
      if (hsaModelRef_getAttachmentID(model) == 5) m_model5 = model;
      if (hsaModelRef_getAttachmentID(model) == 12) m_model12 = model;
    }
    hsaModelRefIterator_free(&it);
    ASSERT_NE(m_model5, nullptr);
    ASSERT_NE(m_model12, nullptr);
    // Clears what loading added, so tests count only their own messages.
    hsa::TheJournal().Clear();
  }

  // Set by SetUp from the reference walk; its asserts make both non-null in every test of this
  // fixture.
  PlxModelRef* m_model5 = nullptr;
  PlxModelRef* m_model12 = nullptr;
};

std::wstring FileNameOf(PlxModelRef* model) {
  // Zeroed buffer, so the result is empty if nothing is written into it.
  wchar_t buffer[1024] = {};
  hsaModelRef_getFileName(model, buffer, 1024);
  return buffer;
}

TEST_F(LogWithModelsTest, GoldenLogFile) {
  const std::wstring base = m_folder.W() + L"/house.ifc";
  LogMsg_Open(base.c_str());

  // Show with details text, resource 170 and one argument: the record's text is resource 170's
  // template filled with the argument, the details are the second parameter, and the category is
  // "ResID 170: " plus the stored template.
  CMessageOut::Show(OutputMessagePriority::Info, L"C:\\set\\a.set", 170, L"C:\\set\\a.set");
  // A direct add writes the brief verbatim, non-ASCII included; its null details give an empty
  // @DETAILS@ section.
  LogMsg_Add(OutputMessagePriority::Info, L"Load %s", 247, L"Load caf\u00E9 \U0001F600", nullptr, nullptr);

  // Element 1001 with model 5, plus 1002 in the set: the record shows "1001 1002" and "5.0", and
  // the details get "(element ID: 1001 1002, file <name>)" appended.
  CMessageOut::PushCurrentElement(1001, m_model5);
  CMessageOut::AddToCurrentElementSet(1002);
  CMessageOut::Show(OutputMessagePriority::Warning, L"see row 4", 206, L"Pset.Width");
  CMessageOut::PopCurrentElement();

  // Element ID 2^32 + 1 is written as 1, and attachment 12 nested under 3 as "12.3.0"; null
  // details still get the element and file suffix after a blank.
  LogMsg_Add(OutputMessagePriority::Error, L"cat", 0, L"brief", nullptr, (uint64_t(1) << 32) + 1, m_model12);
  // Element ID 0 counts as no element: both tags read as none and no suffix is added, though a
  // model is passed.
  LogMsg_Add(OutputMessagePriority::Warning, L"cat", 0, L"no set", nullptr, 0, m_model12);
  // A null element description still adds a suffix, naming (no elem) and a NULL modelRef.
  CMessageOut::PushCurrentElement(static_cast<const KCElementDescr*>(nullptr));
  CMessageOut::Show(OutputMessagePriority::Error, 253);
  CMessageOut::PopCurrentElement();
  // All null: empty text and category "ResID 0: ".
  LogMsg_Add(OutputMessagePriority::Error, nullptr, 0, nullptr, nullptr, nullptr);
  LogMsg_Close(1);

  // The decimal form of CLOCK; the expected records carry 12 for Info, 11 for Warning and 10 for
  // Error in the priority field.
  const std::wstring t = L"1700000000";
  const std::wstring expected =
      L"@CORVANE IFC EXPORT LOG FILE V2@\n" + base +
      L"\n"
      L"\n@MESSAGE@\n" +
      t +
      L"\t12\t(no elem)\t(no model)\nLoad setting file C:\\set\\a.set"
      L"\n@DETAILS@\nC:\\set\\a.set\n@CATEGORY@\nResID 170: !!!!Load setting file %s"
      L"\n@MESSAGE@\n" +
      t +
      L"\t12\t(no elem)\t(no model)\nLoad caf\u00E9 \U0001F600\n@DETAILS@\n\n@CATEGORY@\nResID 247: Load %s"
      L"\n@MESSAGE@\n" +
      t +
      L"\t11\t1001 1002\t5.0\nDataGroup property Pset.Width not found"
      L"\n@DETAILS@\nsee row 4 (element ID: 1001 1002, file " +
      FileNameOf(m_model5) +
      L")"
      L"\n@CATEGORY@\nResID 206: DataGroup property %s not found"
      L"\n@MESSAGE@\n" +
      t +
      L"\t10\t1\t12.3.0\nbrief"
      L"\n@DETAILS@\n (element ID: 1, file " +
      FileNameOf(m_model12) +
      L")\n@CATEGORY@\nResID 0: cat"
      L"\n@MESSAGE@\n" +
      t +
      L"\t11\t(no elem)\t(no model)\nno set\n@DETAILS@\n\n@CATEGORY@\nResID 0: cat"
      L"\n@MESSAGE@\n" +
      t +
      L"\t10\t(no elem)\t(no model)\nFailed to create body representation"
      L"\n@DETAILS@\n (element ID: (no elem), file NULL modelRef)"
      L"\n@CATEGORY@\nResID 253: Failed to create body representation"
      L"\n@MESSAGE@\n" +
      t + L"\t10\t(no elem)\t(no model)\n\n@DETAILS@\n\n@CATEGORY@\nResID 0: ";
  // Guards that the detail lines really contain a file name rather than nothing.
  EXPECT_FALSE(FileNameOf(m_model5).empty());
  const std::string bytes = ReadBytes(m_folder.Path() / "house.ifc.log");
  EXPECT_EQ(bytes, LogFile(expected));
  // Plain UTF-8 that cat and grep read: the header first, no CR anywhere.
  EXPECT_EQ(bytes.rfind("@CORVANE IFC EXPORT LOG FILE V2@\n", 0), 0u);
  // The é and emoji line as raw UTF-8 bytes, not a wide or escaped form.
  EXPECT_NE(bytes.find("\nLoad caf\xC3\xA9 \xF0\x9F\x98\x80\n"), std::string::npos);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);

  // Batch close: one message-centre entry naming the output file and the log.
  const auto messages = ztest::MessageCentre();
  // This close adds one priority-12 entry naming the output file and its log, and sends no key-in.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Number("priority"), 12);
  EXPECT_EQ(messages[0].Get("brief"), "Batch mode IFC export finished: " + ztest::U8(base));
  EXPECT_EQ(messages[0].Get("details"), "See detailed log in " + ztest::U8(base) + ".log");
  EXPECT_TRUE(ztest::Keyins().empty());
}

TEST_F(LogMsgTest, OpeningAgainClosesTheOpenLogFirst) {
  const std::wstring first = m_folder.W() + L"/a.ifc", second = m_folder.W() + L"/b.ifc";
  LogMsg_Open(first.c_str());
  LogMsg_Add(OutputMessagePriority::Info, L"c", 1, L"in a", nullptr, nullptr);
  // The second Open closes the first log before it takes any record, and the first file is not
  // touched again.
  LogMsg_Open(second.c_str());
  // The first log is complete and closed before the second one takes the records.
  const std::wstring firstText = L"@CORVANE IFC EXPORT LOG FILE V2@\n" + first +
                                 L"\n\n@MESSAGE@\n1700000000\t12\t(no elem)\t(no model)\nin a"
                                 L"\n@DETAILS@\n\n@CATEGORY@\nResID 1: c";
  // a.ifc.log is already complete before any Close, so Open must have finished it.
  EXPECT_EQ(ReadBytes(m_folder.Path() / "a.ifc.log"), LogFile(firstText));
  LogMsg_Add(OutputMessagePriority::Info, L"c", 2, L"in b", nullptr, nullptr);
  LogMsg_Close(1);
  EXPECT_EQ(ReadBytes(m_folder.Path() / "a.ifc.log"), LogFile(firstText));
  const std::string secondBytes = ReadBytes(m_folder.Path() / "b.ifc.log");
  // Records added after the second Open go to b only.
  EXPECT_NE(secondBytes.find(LogFile(L"in b")), std::string::npos);
  EXPECT_EQ(secondBytes.find(LogFile(L"in a")), std::string::npos);
}

TEST_F(LogMsgTest, LogThatCannotBeCreatedLeavesMessagesInTheMessageCentre) {
  const std::wstring base = m_folder.W() + L"/missing/house.ifc";
  // The folder "missing" is never created, so the log cannot be opened.
  LogMsg_Open(base.c_str());
  CMessageOut::Show(OutputMessagePriority::Warning, 197, L"X");
  LogMsg_Close(0);  // no log open: nothing is announced
  const auto messages = ztest::MessageCentre();
  // The failure entry comes first, at priority 10, and the Show that follows lands in the message
  // centre as its own entry.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].Number("priority"), 10);
  EXPECT_EQ(messages[0].Get("brief"), "Failed to write to file " + ztest::U8(base) + ".log");
  EXPECT_EQ(messages[1].Get("brief"), "Undefined configuration variable X");
  EXPECT_TRUE(ztest::Keyins().empty());
}

TEST_F(LogMsgTest, CloseHandsTheLogToTheOptimiserAddin) {
  const std::wstring base = m_folder.W() + L"/house.ifc";
  const std::string finished = "brightpress exportfinished \"" + ztest::U8(base) + ".log\"";
  // One pass without and one with the add-in loaded; each pass resets the session before it may
  // load the add-in.
  for (bool running : {false, true}) {
    SCOPED_TRACE(running);
    hsa::Session::Get().Reset();
    if (running) hsa::Session::Get().RunKeyin(L"hsa load BrightpressAddin");
    hsa::TheJournal().Clear();
    LogMsg_Open(base.c_str());
    LogMsg_Close(0);
    const auto keyins = ztest::Keyins();
    std::vector<std::string> texts;
    for (const auto& k : keyins) texts.push_back(k.Get("text"));
    // Without the add-in, Close first sends the key-in that loads it, then the finished key-in
    // with the quoted log path.
    if (running)
      EXPECT_EQ(texts, (std::vector<std::string>{finished}));
    else
      EXPECT_EQ(texts, (std::vector<std::string>{"hsa load Corvane.Building.Brightpress", finished}));
    EXPECT_TRUE(ztest::MessageCentre().empty());
    // A second close finds no open log and sends nothing more.
    LogMsg_Close(0);  // already closed: no further key-in
    EXPECT_EQ(ztest::Keyins().size(), keyins.size());
  }
}

TEST_F(LogMsgTest, PathThatCouldInjectKeyinTextIsNotSent) {
  // A quote, a line break and a tab in the path: each could end the quoted argument or the key-in
  // line.
  for (const wchar_t* name : {L"/a\" ; rd=x.plx \".ifc", L"/line\nhsa unload x.ifc", L"/tab\there.ifc"}) {
    SCOPED_TRACE(ztest::U8(name));
    hsa::TheJournal().Clear();
    const std::wstring base = m_folder.W() + name;
    LogMsg_Open(base.c_str());
    LogMsg_Close(0);
    // The log itself is still written under that name.
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(base + L".log")));
    EXPECT_TRUE(ztest::Keyins().empty());
    const auto messages = ztest::MessageCentre();
    // In place of the key-in, one priority-10 entry mentions the optimiser add-in and gives the
    // log path as its details.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Number("priority"), 10);
    EXPECT_NE(messages[0].Get("brief").find("optimiser add-in"), std::string::npos);
    EXPECT_EQ(messages[0].Get("details"), ztest::U8(base) + ".log");
  }
}

TEST_F(LogMsgTest, AlertWithLogOpensABoxAndWritesTheRecord) {
  const std::wstring base = m_folder.W() + L"/house.ifc";
  LogMsg_Open(base.c_str());
  // An Alert shows a message box with the brief and is also written like other records, with 17 in
  // the priority field and "d" as details.
  LogMsg_Add(OutputMessagePriority::Alert, L"c", 5, L"stop", L"d", nullptr);
  LogMsg_Close(1);
  const auto boxes = hsa::TheJournal().OfKind("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Get("text"), "stop");
  const std::string bytes = ReadBytes(m_folder.Path() / "house.ifc.log");
  EXPECT_NE(bytes.find(LogFile(L"\t17\t(no elem)\t(no model)\nstop\n@DETAILS@\nd\n")), std::string::npos);
}

}  // namespace
