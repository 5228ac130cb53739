/*
 * Checks CMessageOut: texts formatted from catalogue ids with printf-style arguments, the Show
 * overloads that send them to the message centre, the Alert path that opens a message box first,
 * the stack of current-element sets, and the debug lifetime trace. SetUp closes the log, pops
 * every current element and clears the journal, so each test starts with no messages and no
 * current element. The checks read ztest::MessageCentre and the journal entries.
 */
#include <zephrin/LogMsg.h>
#include <zephrin/MessageOut.h>

#include <cstdint>

#include <hsa/core/element.h>

#include "TestSupport.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::IMessageDetails;
using Corvane::IFC::LogMsgElemSet;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

class MessageOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMsg_Close(1);
    while (CMessageOut::GetCurrentElement()) CMessageOut::PopCurrentElement();
    hsa::TheJournal().Clear();
  }
};

// Each id from 120 to 288 must have a catalogue text, since a missing one formats as ERROR
// RESOURCE IDS. Four wide strings are passed whatever the text needs.
TEST_F(MessageOutTest, EveryCatalogueIdHasItsText) {
  for (int id = 120; id <= 288; ++id) {
    CString text;
    CMessageOut::Format(text, id, L"a", L"b", L"c", L"d");
    EXPECT_NE(text.Left(18), L"ERROR RESOURCE IDS") << id;
  }
  CString text;
  CMessageOut::Format(text, 57344);
  EXPECT_EQ(text, L"IFC Export");
}

// %s takes wide text and %hs narrow text, a 64-bit id prints in full, and a double prints with two
// decimals. An id with no text gives ERROR RESOURCE IDS followed by the id.
TEST_F(MessageOutTest, FormatFollowsTheHostsWidePrintf) {
  CString text;
  CMessageOut::Format(text, 166, L"C:\\set\\a.set", 12, 7);
  EXPECT_EQ(text, L"File C:\\set\\a.set, line 12, col. 7");
  CMessageOut::Format(text, 186, static_cast<int64_t>(1) << 40);
  EXPECT_EQ(text, L"No mapping for element ID=1099511627776, see details");
  CMessageOut::Format(text, 215, "IfcWall", "IfcSlab");  // %hs takes narrow text
  EXPECT_EQ(text, L"Element is expected to be exported as IfcWall but it is mapped to IfcSlab");
  CMessageOut::Format(text, 279, L"Oak", 80);
  EXPECT_EQ(text,
            L"Rendering material 'Oak' uses texture with intensity 80%. IFC color may look different. "
            L"See details.");
  CMessageOut::Format(text, 196, 2.5, L"f.set");
  EXPECT_EQ(text, L"Unsupported version 2.50 of file f.set");
  CMessageOut::Format(text, 120, L"Floor", L"a.plx");
  EXPECT_EQ(text, L"model \"Floor\" from file a.plx");
  CMessageOut::Format(text, 165, L";");
  EXPECT_EQ(text, L"Expected: ';' ");
  CMessageOut::Format(text, 193);
  EXPECT_EQ(text, L"Form is corrupted. Please try key-in \u201Cvnrebuild\u201D and export again.");
  CMessageOut::Format(text, 119, L"ignored");
  EXPECT_EQ(text, L"ERROR RESOURCE IDS 119\n");
  // Arguments that do not fit leave their conversion as it stands instead of reading garbage.
  CMessageOut::Format(text, 162);
  EXPECT_EQ(text, L"Failed to read from file %s");
  CMessageOut::Format(text, 166, 5, L"x", L"y");
  EXPECT_EQ(text, L"File %s, line %d, col. %d");
}

// A caller with its own variable argument list, as the script's run context.
void ShowWithList(const wchar_t* details, int id, ...) {
  va_list args;
  va_start(args, id);
  CMessageOut::ShowV(OutputMessagePriority::Warning, details, id, args);
  va_end(args);
}

void FormatWithList(CString& out, int id, ...) {
  va_list args;
  va_start(args, id);
  CMessageOut::FormatV(out, id, args);
  va_end(args);
}

// ShowV reaches the message centre as a warning, priority 11, with the given details. FormatV only
// fills the string, so exactly one message is recorded.
TEST_F(MessageOutTest, VariableArgumentListEntries) {
  ShowWithList(L"file a; line: 3; col.: 1", 175, 4, L"Max", 1, 2);
  CString text;
  FormatWithList(text, 186, static_cast<int64_t>(-5));
  EXPECT_EQ(text, L"No mapping for element ID=-5, see details");
  const auto messages = ztest::MessageCentre();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Number("priority"), 11);
  EXPECT_EQ(messages[0].Get("brief"), "4 is invalid number of arguments for Max, expected from 1 to 2 arguments");
  EXPECT_EQ(messages[0].Get("details"), "file a; line: 3; col.: 1");
}

// Show is called without details, with a details string, with a null IMessageDetails and with one
// that appends its text. Error is recorded as 10, Warning as 11 and Info as 12, and an id with no
// text still shows. None of these calls opens a message box.
TEST_F(MessageOutTest, WithoutLogMessagesReachTheMessageCentre) {
  struct Details : IMessageDetails {
    void GetDetails(CString& out) override { out += L"from the object"; }
  } object;
  CMessageOut::Show(OutputMessagePriority::Error, 197, L"IFCDIR_SETTING");
  CMessageOut::Show(OutputMessagePriority::Warning, L"C:\\a.set", 162, L"C:\\a.set");
  CMessageOut::Show(OutputMessagePriority::Info, static_cast<IMessageDetails*>(nullptr), 247, L"x");
  CMessageOut::Show(OutputMessagePriority::Info, &object, 247, L"y");
  CMessageOut::Show(OutputMessagePriority::Error, 119, L"ignored");

  const auto messages = ztest::MessageCentre();
  ASSERT_EQ(messages.size(), 5u);
  const struct {
    long long priority;
    const char* brief;
    const char* details;
  } expected[] = {
      {10, "Undefined configuration variable IFCDIR_SETTING", ""},
      {11, "Failed to read from file C:\\a.set", "C:\\a.set"},
      {12, "Load x", ""},
      {12, "Load y", "from the object"},
      {10, "ERROR RESOURCE IDS 119\n", ""},
  };
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(messages[i].Number("priority"), expected[i].priority);
    EXPECT_EQ(messages[i].Get("brief"), expected[i].brief);
    EXPECT_EQ(messages[i].Get("details"), expected[i].details);
  }
  EXPECT_TRUE(hsa::TheJournal().OfKind("messageBox").empty());
}

// Alert writes a messageBox journal entry before the message-centre entry, which is recorded at
// priority 17.
TEST_F(MessageOutTest, AlertOpensAMessageBoxFirst) {
  CMessageOut::Show(OutputMessagePriority::Alert, 140);
  const auto& entries = hsa::TheJournal().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, "messageBox");
  EXPECT_EQ(entries[0].Number("boxId"), -97);
  EXPECT_EQ(entries[0].Number("icon"), 4);
  EXPECT_EQ(entries[0].Get("text"), "Failed to update Floor Master");
  EXPECT_EQ(entries[1].kind, "messageCentre");
  EXPECT_EQ(entries[1].Number("priority"), 17);
}

// Push adds a set holding one model and id, AddToCurrentElementSet appends to the top set only,
// and Pop returns to the set below. A pop on an empty stack, or an add with no set, does nothing.
TEST_F(MessageOutTest, CurrentElementStack) {
  int modelM = 0, modelN = 0;  // only their identity matters here
  auto* m = reinterpret_cast<PlxModelRef*>(&modelM);
  auto* n = reinterpret_cast<PlxModelRef*>(&modelN);

  CMessageOut::PushCurrentElement(7, m);
  // Id 0 is not stored, so the set holds only the two ids added next.
  CMessageOut::PushCurrentElement(0, n);
  LogMsgElemSet* top = CMessageOut::GetCurrentElement();
  CMessageOut::AddToCurrentElementSet(9);
  CMessageOut::AddToCurrentElementSet(11);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(CMessageOut::GetCurrentElement(), top);
  EXPECT_EQ(top->model, n);
  EXPECT_EQ(top->elementIds, (std::vector<uint64_t>{9, 11}));

  CMessageOut::PopCurrentElement();
  top = CMessageOut::GetCurrentElement();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->model, m);
  EXPECT_EQ(top->elementIds, (std::vector<uint64_t>{7}));

  CMessageOut::PopCurrentElement();
  EXPECT_EQ(CMessageOut::GetCurrentElement(), nullptr);
  CMessageOut::PopCurrentElement();  // nothing on an empty stack

  // Sets pushed again (kept from the pushes above) start from their own model and id only.
  CMessageOut::PushCurrentElement(5, n);
  // A null descriptor pushes a set with no model and no ids.
  CMessageOut::PushCurrentElement(static_cast<const KCElementDescr*>(nullptr));
  top = CMessageOut::GetCurrentElement();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->model, nullptr);
  EXPECT_TRUE(top->elementIds.empty());
  CMessageOut::PopCurrentElement();
  top = CMessageOut::GetCurrentElement();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->model, n);
  EXPECT_EQ(top->elementIds, (std::vector<uint64_t>{5}));
  CMessageOut::PopCurrentElement();
  EXPECT_EQ(CMessageOut::GetCurrentElement(), nullptr);
  CMessageOut::AddToCurrentElementSet(5);
  EXPECT_EQ(CMessageOut::GetCurrentElement(), nullptr);

  // A descriptor pushes its modelRef together with its element id.
  KCElementDescr element;
  element.modelRef = m;
  element.el.id = 4242;
  CMessageOut::PushCurrentElement(&element);
  CMessageOut::PushCurrentElement(static_cast<const KCElementDescr*>(nullptr));
  EXPECT_EQ(CMessageOut::GetCurrentElement()->model, nullptr);
  EXPECT_TRUE(CMessageOut::GetCurrentElement()->elementIds.empty());
  CMessageOut::PopCurrentElement();
  EXPECT_EQ(CMessageOut::GetCurrentElement()->model, m);
  EXPECT_EQ(CMessageOut::GetCurrentElement()->elementIds, (std::vector<uint64_t>{4242}));
  CMessageOut::PopCurrentElement();
}

// The name is cut to 79 characters, and assignment copies both the name and the start time.
TEST_F(MessageOutTest, DebugTraceKeepsNameAndMemory) {
  const std::string longName(100, 'n');
  Corvane::IFC::CDebugTraceLifeTime trace(longName.c_str());
  EXPECT_EQ(std::string(trace.Name()), std::string(79, 'n'));
  Corvane::IFC::CDebugTraceLifeTime other("x");
  other = trace;
  EXPECT_STREQ(other.Name(), trace.Name());
  EXPECT_EQ(other.Start(), trace.Start());
  // The current memory use in MB must come out positive.
  EXPECT_GT(DebugTrace_GetMyCurrentMemoryUsageMB(), 0.0);
}

}  // namespace
