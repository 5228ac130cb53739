// The property-set dialog driven through the locate tool and its buttons: the located form's set
// shown as rows, rows modified and added, the set written back to that element only, and the
// written set exported as a property set.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/output.h>
#include <hsa/framework/forms.h>
#include <orlund/Plugin.h>
#include <orlund/Records.h>

#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::PluginFixture;

constexpr int kDialog = kVNIfcPropertySetDialog;

// A wall form of the compound form 301 at that position; extra data of kind 40 when lines are given.
std::string Form(int id, int position, const std::string& lines = "") {
  // Each position moves the wall 1000 units along y, so position 2 gives a base from (0, 2000, 0)
  // to (4000, 2000, 0) and the two walls of a test never share a line.
  const std::string y = std::to_string(position * 1000);
  std::string text = R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(position) +
                     R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},)";
  // `lines` is pasted as already quoted JSON strings into the kind-40 array; with no lines the
  // form gets no extra data at all, which is why element 12 starts with an empty set.
  if (!lines.empty()) text += R"( "extraData": {"40": [)" + lines + "]},";
  return text +
         R"( "form": {"compoundId": 301, "recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, )" + y +
         R"(, 0], "end": [4000, )" + y + R"(, 0]}, "thickness": 200, "height": 2800, "offsetType": 2}]}})";
}

// JSON members for Form's kind-40 array, one string per stored line, matching kDoorLines entry for
// entry.
const std::string kDoorSet = R"("PROPERTYNAME,Pset_Door", "PROPERTY,IfcLengthMeasure,Width,0.9", )"
                             R"("PROPERTY,IfcLabel,Finish,Oak")";

class PropertySetDialog : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    // Every test relies on this model: element 11 at position 1 carries the door set, element 12
    // at position 2 carries none.
    StartNormally("{}", "", "[" + Form(11, 1, kDoorSet) + ", " + Form(12, 2) + "]");
  }
  static hsa::DialogDriver& Driver() { return hsa::Session::Get().Dialogs(); }
  static void Locate(const std::string& element) {
    // Starts the tool by keyin, then locates the given element by script; the dialog must be the
    // only one open afterwards.
    ASSERT_TRUE(hsa::Session::Get().RunKeyin(L"ifc attach propertyset"));
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().RunScript("@locate " + element + "\n", &error)) << error;
    ASSERT_EQ(OpenDialogs(), std::vector<int>{kDialog});
  }
  static std::string Title() {
    // Zero-filled so the converted title ends inside the buffer, whose size is passed as the
    // limit.
    wchar_t title[256] = {};
    hsaDialog_getTitle(hsaDialog_find(kDialog), title, 256);
    return pw::ToUtf8(title);
  }
  static std::vector<std::string> Members(const StringList* list) {
    std::vector<std::string> out;
    for (int k = 0; k < hsaStringList_getCount(list); ++k) out.push_back(pw::ToUtf8(hsaStringList_getMember(list, k)));
    return out;
  }
  static std::vector<std::string> Rows() {
    // List box 1 holds two strings per property, its name then "Measure(value)", e.g. "Width" and
    // "IfcLengthMeasure(0.9)".
    return Members(
        hsaListBox_getStringList(hsaDialog_getItemByTypeAndId(hsaDialog_find(kDialog), HSA_ITEM_LISTBOX, 1)));
  }
  // The kind-40 lines of the element at that position of the active model.
  std::vector<std::string> Stored(uint32_t position) {
    // Reads the element again from the active model, so the result shows what was written, not
    // what the dialog holds.
    KCElementDescr* element = Read(position);
    StringList* lines = nullptr;
    // A failed read leaves the list null, so an element without kind-40 data gives an empty
    // result.
    if (hsaVNForm_getExtraData(element, 40, &lines) != HSA_SUCCESS) lines = nullptr;
    std::vector<std::string> out = Members(lines);
    hsaStringList_destroy(lines);
    hsaElmdscr_freeAll(&element);
    return out;
  }
  // Text 4 takes the name and Text 5 the "Measure(value)"; PushButton 5 applies them to the
  // selected row in the dialog only (5 Modify, 6 Attach, 7 Close, as the script test uses them).
  static void Edit(int row, const std::wstring& name, const std::wstring& measureAndValue) {
    ASSERT_TRUE(Driver().Select(kDialog, 1, {row})) << Driver().LastError();
    ASSERT_TRUE(Driver().Set(kDialog, "Text", 4, name)) << Driver().LastError();
    ASSERT_TRUE(Driver().Set(kDialog, "Text", 5, measureAndValue)) << Driver().LastError();
    ASSERT_TRUE(Driver().Push(kDialog, "PushButton", 5));
  }
  static void Attach() { ASSERT_TRUE(Driver().Push(kDialog, "PushButton", 6)); }
  static size_t Rewrites() {
    size_t n = 0;
    // Counts design journal entries whose action is "rewrite"; each comparison adds 0 or 1.
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("design")) n += e.Get("action") == "rewrite";
    return n;
  }
};

const std::vector<std::string> kDoorLines = {"PROPERTYNAME,Pset_Door", "PROPERTY,IfcLengthMeasure,Width,0.9",
                                             "PROPERTY,IfcLabel,Finish,Oak"};

TEST_F(PropertySetDialog, TheLocatedElementsSetIsShownAsRows) {
  Locate("11");
  EXPECT_EQ(Title(), "Pset_Door");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Width", "IfcLengthMeasure(0.9)", "Finish", "IfcLabel(Oak)"}));
  EXPECT_EQ(Driver().Value(kDialog, "Text", 4), L"Width");
  EXPECT_EQ(Driver().Value(kDialog, "Text", 5), L"IfcLengthMeasure(0.9)");
  // The selection index counts properties, not strings: row 1 is the Finish pair, the list's third
  // and fourth strings.
  ASSERT_TRUE(Driver().Select(kDialog, 1, {1}));
  EXPECT_EQ(Driver().Value(kDialog, "Text", 4), L"Finish");
  EXPECT_EQ(Driver().Value(kDialog, "Text", 5), L"IfcLabel(Oak)");
  // The tool starts again: the next element located refreshes the open dialog.
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().RunScript("@locate 12\n", &error)) << error;
  EXPECT_EQ(OpenDialogs(), std::vector<int>{kDialog});
  EXPECT_EQ(Title(), "Property Set");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Driver().Value(kDialog, "Text", 4), L"");
}

TEST_F(PropertySetDialog, AModifiedRowIsAttachedWithTheOthersUnchanged) {
  Locate("11");
  // Cleared after locating so Rewrites counts only writes made from here on.
  hsa::TheJournal().Clear();
  Edit(1, L"Finish", L"IfcLabel(Walnut)");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Width", "IfcLengthMeasure(0.9)", "Finish", "IfcLabel(Walnut)"}));
  EXPECT_EQ(Stored(1), kDoorLines);  // nothing written before Attach
  Attach();
  EXPECT_EQ(Rewrites(), 1u);
  EXPECT_EQ(Stored(1), (std::vector<std::string>{"PROPERTYNAME,Pset_Door", "PROPERTY,IfcLengthMeasure,Width,0.9",
                                                 "PROPERTY,IfcLabel,Finish,Walnut"}));
  // The text is attached once.
  Attach();
  EXPECT_EQ(Rewrites(), 1u);
}

TEST_F(PropertySetDialog, AnAddedRowIsAttachedOnlyAfterAModify) {
  Locate("12");
  // PushButton 4 adds a placeholder pair, "Property" and "Units(value)".
  ASSERT_TRUE(Driver().Push(kDialog, "PushButton", 4));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Property", "Units(value)"}));
  Attach();
  // The placeholder alone is not a modification, so nothing is written.
  EXPECT_EQ(Rewrites(), 0u);
  EXPECT_TRUE(Stored(2).empty());
  // An unchanged row is no modification either.
  Edit(0, L"Property", L"Units(value)");
  Attach();
  EXPECT_EQ(Rewrites(), 0u);
  Edit(0, L"Colour", L"IfcLabel(Red)");
  Attach();
  // The dialog's title "Property Set" is the set's name; the placeholder row was replaced by the
  // edit, so only Colour is written.
  EXPECT_EQ(Stored(2), (std::vector<std::string>{"PROPERTYNAME,Property Set", "PROPERTY,IfcLabel,Colour,Red"}));
}

TEST_F(PropertySetDialog, TheTextOfTheRows) {
  Locate("12");
  // Each case gives list members and the PROPERTY lines expected after the PROPERTYNAME header: a
  // measure without parentheses gives an empty value, inner parentheses are kept, a missing
  // closing one takes the rest, and an unpaired trailing name takes the placeholder's "Units" and
  // "value".
  const struct {
    std::vector<const wchar_t*> members;
    std::vector<std::string> lines;
  } cases[] = {
      {{L"Width", L"IfcLengthMeasure(0.9)"}, {"PROPERTY,IfcLengthMeasure,Width,0.9"}},
      {{L"Colour", L"IfcLabel"}, {"PROPERTY,IfcLabel,Colour,"}},
      {{L"Note", L"IfcText(a (b))"}, {"PROPERTY,IfcText,Note,a (b)"}},
      {{L"Open", L"IfcLabel(x"}, {"PROPERTY,IfcLabel,Open,x"}},
      {{L"A", L"IfcLabel(1)", L"B"}, {"PROPERTY,IfcLabel,A,1", "PROPERTY,Units,B,value"}},
  };
  for (const auto& c : cases) {
    StringList* rows = hsaStringList_create(0, 2);
    for (const wchar_t* member : c.members) hsaStringList_insertMember(rows, member, -1);
    StringList* text = hsaStringList_create(0, 1);
    // Element 12 has no set, so the header is the default title.
    VNIfcPsetDlg_buildPropertyText(hsaDialog_find(kDialog), rows, text);
    std::vector<std::string> expected{"PROPERTYNAME,Property Set"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    // The first expected line identifies the failing case.
    EXPECT_EQ(Members(text), expected) << c.lines.front();
    hsaStringList_destroy(rows);
    hsaStringList_destroy(text);
  }
  const struct {
    const wchar_t* line;
    std::wstring name, measureAndValue;
  } lines[] = {
      {L"PROPERTY,IfcLengthMeasure,Width,0.9", L"Width", L"IfcLengthMeasure(0.9)"},
      {L"PROPERTY,IfcLabel,Mark", L"Mark", L"IfcLabel()"},
      {L"PROPERTY", L"", L"()"},
  };
  for (const auto& l : lines) {
    std::wstring name, measureAndValue;
    VNIfcPsetDlg_parseLine(l.line, name, measureAndValue);
    EXPECT_EQ(name, l.name) << pw::ToUtf8(l.line);
    EXPECT_EQ(measureAndValue, l.measureAndValue) << pw::ToUtf8(l.line);
  }
}

TEST_F(PropertySetDialog, ACommaInANameOrValueIsRefusedWhenEntered) {
  Locate("11");
  // One case puts the comma in the value, the other in the name; both would break the
  // comma-separated stored line.
  for (const auto& [name, value] :
       {std::pair<std::wstring, std::wstring>{L"Finish", L"IfcReal(1,5)"}, {L"Finish, outer", L"IfcLabel(Oak)"}}) {
    hsa::TheJournal().Clear();
    Edit(1, name, value);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The message quotes the part holding the comma: the name when it has one, else the value.
    EXPECT_EQ(boxes[0].Get("text"),
              Text(kVNIfcMsgCommaInProperty, name.find(L',') != std::wstring::npos ? name : value));
    // The refused edit leaves the rows as they were, so the following Attach has nothing to write.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Width", "IfcLengthMeasure(0.9)", "Finish", "IfcLabel(Oak)"}));
    Attach();
    EXPECT_EQ(Rewrites(), 0u);
  }
  EXPECT_EQ(Stored(1), kDoorLines);
}

TEST_F(PropertySetDialog, AnElementOfAReferenceIsNotAttached) {
  // The reference holds an element of the same id at the same position as the active model's.
  std::ofstream(Path("ref.plx")) << R"({"format": "hsa-design/1", "models": [{"name": "Default", "elements": [)" +
                                        Form(11, 1, R"("PROPERTYNAME,Referenced", "PROPERTY,IfcLabel,Finish,Pine")") +
                                        "]}]}";
  // Restarts with the reference attached as attachment 5 beside an active model holding the door
  // set.
  hsa::Session::Get().Reset();
  StartNormally("{}", R"(, "references": [{"attachmentId": 5, "file": "ref.plx", "displayed": true}])",
                "[" + Form(11, 1, kDoorSet) + "]");
  // "11 5" locates element 11 through attachment 5; the title "Referenced" shows the dialog read
  // the reference's set.
  Locate("11 5");
  EXPECT_EQ(Title(), "Referenced");
  hsa::TheJournal().Clear();
  Edit(0, L"Finish", L"IfcLabel(Walnut)");
  Attach();
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Get("text"), Text(kVNIfcMsgPropertySetReadOnly));
  EXPECT_EQ(Rewrites(), 0u);
  // The active model's element 11 is left alone despite the same id and position.
  EXPECT_EQ(Stored(1), kDoorLines);
}

TEST_F(PropertySetDialog, AnElementNoLongerThereIsNotAttached) {
  Locate("11");
  Edit(1, L"Finish", L"IfcLabel(Walnut)");
  // Another design in its place: its element at that position is another one.
  LoadDesign("{}", "", "[" + Form(21, 1, kDoorSet) + "]");
  hsa::TheJournal().Clear();
  Attach();
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Get("text"), Text(kVNIfcMsgPropertySetElementGone));
  EXPECT_EQ(Rewrites(), 0u);
  EXPECT_EQ(Stored(1), kDoorLines);
}

TEST_F(PropertySetDialog, ASetBuiltForOneElementIsNeverAttachedToTheNext) {
  Locate("11");
  Edit(1, L"Finish", L"IfcLabel(Walnut)");
  std::string error;
  // Locating element 12 refreshes the dialog, dropping the edit made for element 11.
  ASSERT_TRUE(hsa::Session::Get().RunScript("@locate 12\n", &error)) << error;
  Attach();
  EXPECT_EQ(Rewrites(), 0u);
  EXPECT_TRUE(Stored(2).empty());
}

// As a script of hsahost drives it: locate, choose the row, type its value, Modify, Attach, Close.
TEST_F(PropertySetDialog, TheAttachedSetIsExported) {
  HSA_REQUIRE_SCHEMAS();
  // The export reads its settings from the example settings in the source tree.
  Define(L"IFCDIR_SETTING", pw::FromUtf8(std::string(HSA_SOURCE_DIR) + "/examples/settings/"));
  std::string error;
  // Only Text 5 is set: selecting row 1 already fills Text 4 with "Finish", so Modify keeps the
  // name.
  ASSERT_TRUE(
      hsa::Session::Get().RunScript("ifc attach propertyset\n"
                                    "@locate 11\n"
                                    "@select 4 ListBox 1 1\n"
                                    "@set 4 Text 5 IfcLabel(Walnut)\n"
                                    "@push 4 PushButton 5\n"
                                    "@push 4 PushButton 6\n"
                                    "@push 4 PushButton 7\n",
                                    &error))
      << error;
  // PushButton 7 closes the dialog.
  EXPECT_TRUE(OpenDialogs().empty());
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/sets.ifc") + L" M:IFC2x3_CV"));
  hsa::testing::ExpectValidIfcFile(Path("out/sets.ifc"), "IFC2X3");
  const std::string file = otest::ReadFile(Path("out/sets.ifc"));
  const size_t finish = file.find("IFCPROPERTYSINGLEVALUE('Finish',");
  ASSERT_NE(finish, std::string::npos);
  // Looks for Walnut only up to the end of the Finish property's own line.
  EXPECT_NE(file.substr(finish, file.find('\n', finish) - finish).find("('Walnut')"), std::string::npos);
  EXPECT_NE(file.find("IFCPROPERTYSET('"), std::string::npos);
  EXPECT_NE(file.find("'Pset_Door'"), std::string::npos);
  // The old value is replaced in the exported set, not kept beside the new one.
  EXPECT_EQ(file.find("'Oak'"), std::string::npos);
}

}  // namespace
