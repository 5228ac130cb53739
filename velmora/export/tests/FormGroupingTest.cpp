// Compound forms and their member forms written once per compound form, after
// the other elements of a model: by the compound form, or as one form list of
// its members when the compound form is not exported; groups wholly on hidden
// levels left out; the completion bar moved group by group.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/core/output.h>
#include <hsa/datagroups/instance.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcBuildingElementPart.h>
#include <ifc4/IfcBuildingElementProxy.h>
#include <ifc4/IfcColumn.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcWall.h>
#include <ifccheck_gtest.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/FormGrouping.h>
#include <velmora/export/ModelCollector.h>
#include <zephrin/LogMsg.h>

#include "CollectionTestSupport.h"
#include "ExportTestSupport.h"

namespace {

using etest::All;

// A linear leaf along x at y of 4 m, 100 thick and 2.8 m high.
std::string Leaf(int uniqueId, int y) {
  return R"({"kind": "linear", "floorType": 50, "uniqueId": )" + std::to_string(uniqueId) +
         R"(, "partFamily": "Wall", "partName": "Brick", "base": {"start": [0, )" + std::to_string(y) +
         R"(, 0], "end": [4000, )" + std::to_string(y) + R"(, 0]}, "thickness": 100, "height": 2800, "offsetType": 3})";
}

// A compound wall of two leaves at y and y + 100 on a level.
std::string Compound(int id, int level, int y) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 200) + R"(, "type": 2, "level": )" +
         std::to_string(level) +
         R"(, "label": {"kind": "compoundForm", "family": "Wall", "part": "Cavity"},
   "compoundForm": {"id": )" +
         std::to_string(id) + R"(, "corner": "mitre", "leaves": [)" + Leaf(id * 10 + 1, y) + ", " +
         Leaf(id * 10 + 2, y + 100) + "]}}";
}

// A form element on a level, a member of the compound form of that id (0: none);
// `extra` adds keys to the element.
std::string Form(int id, int level, int y, int compoundId, const std::string& extra = "") {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 200) + R"(, "type": 2, "level": )" +
         std::to_string(level) + R"(, "label": {"kind": "form", "family": "Wall", "part": "Brick"})" + extra + R"(,
   "form": {"recipes": [)" +
         Leaf(id * 10, y) + "]" + (compoundId ? R"(, "compoundId": )" + std::to_string(compoundId) : "") + "}}";
}

// A form in a graphic group labelled with a class of the family (the import's "IFC", or the
// design's own).
std::string Piece(int id, const std::string& family, const std::string& part = "IfcMember", int group = 3) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 200) +
         R"(, "type": 2, "level": 1, "graphicGroup": )" + std::to_string(group) + R"(, "label": {"kind": "form",
   "family": ")" +
         family + R"(", "part": ")" + part + R"("}, "form": {"recipes": [)" + Leaf(id * 10, 6000 + 200 * (id - 246)) +
         "]}}";
}

// A plain column, no form.
const std::string kColumn = R"({"id": 251, "pos": 51, "type": 19, "level": 1,
   "dataGroups": {"instances": [{"catalogType": "Thing", "catalogItem": "Default"}],
     "values": {"IFC_Override/@Ifc4Override": "IfcColumn"}},
   "profile": {"type": 6, "vertices": [[0, 9000, 0], [300, 9000, 0], [300, 9300, 0], [0, 9300, 0]]},
   "extrude": [0, 0, 2800]})";

const std::string kCatalog = R"("catalog": {"types": [
    {"name": "Thing", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "IFC_Override", "custom": true}]}],
  "definitions": {"IFC_Override": {"displayName": "IFC override", "items": [
      {"xpath": "IFC_Override/@Ifc4Override", "itemType": 4097, "dataType": "string"}]}}})";

// In scan order: groups
// 201 with its members 202, 203, all shown;
// 230 not in the design, its members 205 (written as a column) and 206, met
// before the next group;
// 211 on the hidden level, its member 212 shown, 213 hidden;
// 221 and its member 222 hidden;
// then 241, a form of no compound form, 245 on a level the model does not hold (as the import
// writes compound forms into a design without levels), 246 and 247, the forms of one imported
// product in graphic group 3, 248 a form of the design's own in that group, 249 and 250 the forms
// of an imported proxy in graphic group 4, and a column.
const std::string kElements = Compound(201, 1, 0) + ",\n" + Form(202, 1, 0, 201) + ",\n" + Form(203, 1, 100, 201) +
                              ",\n" + Form(205, 1, 3000, 230, R"(,
   "dataGroups": {"instances": [{"catalogType": "Thing", "catalogItem": "Default"}],
     "values": {"IFC_Override/@Ifc4Override": "IfcColumn"}})") +
                              ",\n" + Form(206, 1, 3100, 230) + ",\n" + Compound(211, 2, 1000) + ",\n" +
                              Form(212, 1, 1000, 211) + ",\n" + Form(213, 2, 1100, 211) + ",\n" +
                              Compound(221, 2, 2000) + ",\n" + Form(222, 2, 2000, 221) + ",\n" + Form(241, 1, 4000, 0) +
                              ",\n" + Compound(245, 7, 5000) + ",\n" + Piece(246, "IFC") + ",\n" + Piece(247, "IFC") +
                              ",\n" + Piece(248, "Wall") + ",\n" + Piece(249, "IFC", "IfcBuildingElementProxy", 4) +
                              ",\n" + Piece(250, "IFC", "IfcBuildingElementProxy", 4) + ",\n" + kColumn;
const std::string kLevels =
    R"({"id": 1, "name": "Shown", "displayed": true}, {"id": 2, "name": "Hidden", "displayed": false})";

class FormGroups : public ctest::WrittenDesignFixture {
 protected:
  std::string DesignText() const override { return ctest::Design(kElements, kLevels, kCatalog); }
  // Host ids of the written elements (parts left out), in file order.
  std::vector<std::string> Elements() const {
    std::vector<std::string> ids;
    for (ifc4::IfcElement* element : All<ifc4::IfcElement>(m_design))
      if (!rose_isa(element, ifc4::IfcBuildingElementPart::Domain())) ids.push_back(IdOf(element));
    return ids;
  }
};

TEST_F(FormGroups, EachCompoundFormWrittenOnceAfterTheOtherElements) {
  // The plain form and the column in the loop; then the groups by compound
  // id: 201 and 211 by their compound forms, 221 left out, 230 as one list
  // of its members under the first member's class, 245 on a level no model hides; the design's
  // own form of graphic group 3 in the loop, the imported products' forms as one element each last:
  // a proxy too, whose body is that of its forms.
  EXPECT_EQ(Elements(), (std::vector<std::string>{"241", "248", "251", "201", "211", "205", "245", "246", "249"}));
  const auto proxies = All<ifc4::IfcBuildingElementProxy>(m_design);
  ASSERT_EQ(proxies.size(), 1u);
  EXPECT_EQ(IdOf(proxies[0]), "249");
  std::vector<std::string> columns;
  for (ifc4::IfcColumn* column : All<ifc4::IfcColumn>(m_design)) columns.push_back(IdOf(column));
  EXPECT_EQ(columns, (std::vector<std::string>{"251", "205"}));
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Export items of the design's elements, kept for the test.
class Grouping : public ctest::ExportingFixture {
 protected:
  std::string DesignText() const override { return ctest::Design(kElements, kLevels, kCatalog); }
  CExportItem* Item(uint64_t id) {
    m_items.push_back(ItemOf(id));
    return m_items.back().get();
  }
  std::vector<std::unique_ptr<CExportItem>> m_items;
};

TEST_F(Grouping, CompoundFormsAndTheirMembersAreTaken) {
  CFormGrouping grouping;
  struct Case {
    uint64_t id;
    bool taken;
    uint64_t group;  // 0: none
    bool asCompound;
  } cases[] = {
      {251, false, 0, false},   // no framework label
      {241, false, 0, false},   // a form of no compound form
      {202, true, 201, false},  // a member before its compound form
      {201, true, 201, true},   //
      {203, true, 201, false},  //
      {206, true, 230, false},  // a member whose compound form is not exported
  };
  for (const Case& c : cases) {
    CExportItem* item = Item(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_FALSE(item->AddToFormGroup(nullptr)) << c.id;
    EXPECT_EQ(item->AddToFormGroup(&grouping), c.taken) << c.id;
    if (!c.group) continue;
    const auto& group = grouping.Groups().at(c.group);
    if (c.asCompound)
      EXPECT_EQ(group->compoundItem, item);
    else
      EXPECT_EQ(group->memberItems.back(), item) << c.id;
  }
  // The forms of one imported product gather in their graphic group; the design's own stays alone.
  EXPECT_TRUE(Item(246)->AddToFormGroup(&grouping));
  EXPECT_TRUE(Item(247)->AddToFormGroup(&grouping));
  EXPECT_FALSE(Item(248)->AddToFormGroup(&grouping));
  ASSERT_EQ(grouping.GraphicGroups().size(), 1u);
  EXPECT_EQ(grouping.GraphicGroups().at(3)->memberItems.size(), 2u);
  ASSERT_EQ(grouping.Groups().size(), 2u);
  const auto& wall = *grouping.Groups().at(201);
  EXPECT_EQ(wall.memberItems.size(), 2u);
  EXPECT_EQ(grouping.Groups().at(230)->compoundItem, nullptr);

  // A second item of a compound form leaves the first in place.
  CExportItem* again = Item(201);
  EXPECT_TRUE(again->AddToFormGroup(&grouping));
  EXPECT_NE(wall.compoundItem, again);

  // A released item is not taken.
  again->ReleaseElement();
  EXPECT_FALSE(again->AddToFormGroup(&grouping));
  grouping.Clear();
  EXPECT_TRUE(grouping.Groups().empty());
  EXPECT_TRUE(grouping.GraphicGroups().empty());
}

TEST_F(Grouping, ExportedGroupsReleaseTheirItemsAndEmptyTheGrouping) {
  CFormGrouping grouping;
  for (uint64_t id : {202, 201, 203, 212, 211, 213, 221, 222, 205, 206})
    ASSERT_TRUE(Item(id)->AddToFormGroup(&grouping));
  // 201 (compound), 211 (compound), 230 (list); 221 hidden.
  EXPECT_EQ(grouping.ExportGroups(nullptr), 3);
  EXPECT_TRUE(grouping.Groups().empty());
  for (const auto& item : m_items) {
    // The hidden group's items are left as they were.
    const uint64_t id = item->GetElement() ? item->GetElement()->GetElementId() : 0;
    EXPECT_TRUE(id == 0 || id == 221 || id == 222) << id;
  }
  EXPECT_EQ(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i->GetElement() != nullptr; }), 2);
}

TEST_F(Grouping, TheBarMovesGroupByGroup) {
  struct Case {
    std::vector<uint64_t> compounds;
    std::vector<long long> percents;
  } cases[] = {
      {{201}, {0}},
      {{201, 211, 221}, {0, 33, 66}},
      {{221, 201, 211}, {0, 33, 66}},
      {{201, 211, 221, 230}, {0, 25, 50, 75}},
  };
  for (const Case& c : cases) {
    CFormGrouping grouping;
    for (uint64_t id : c.compounds) id == 230 ? grouping.AddMember(230, Item(205)) : grouping.AddCompoundForm(Item(id));
    hsa::TheJournal().Clear();
    HsaCompletionBar* bar = hsaDialog_completionBarOpen(L"Grouping");
    grouping.ExportGroups(bar);
    hsaDialog_completionBarClose(bar);
    std::vector<long long> percents;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("completionBar"))
      if (e.Get("action") == "update") percents.push_back(e.Number("percent"));
    EXPECT_EQ(percents, c.percents) << c.compounds.size();
  }
}

// A script whose ExportEntity asks for a value no element has, so that every
// element written leaves message 206 in the log with its current elements.
class GroupMessages : public Grouping {
 protected:
  void Configure() override {
    const auto folder = Scratch().Path() / "settings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_MappingScript.set") << "PROCEDURE ExportEntity\n"
                                                       "  $x = DG(\"Nowhere/@Value\");\n"
                                                       "END_PROCEDURE\n";
    std::wstring settings;
    hsaSystem_getCfgVar(settings, L"IFCDIR_SETTING");
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/;") + settings);
  }
  // The element ids of the log's records of message 206.
  std::set<std::wstring> ElementsOfMissingValues() const {
    const std::wstring log = vtest::ReadExportLog(ScratchPath("groups.log"));
    std::set<std::wstring> sets;
    const std::wstring start = L"@MESSAGE@";
    for (size_t at = log.find(start); at != std::wstring::npos; at = log.find(start, at + 1)) {
      const size_t end = log.find(start, at + 1);
      const std::wstring record = log.substr(at, end == std::wstring::npos ? end : end - at);
      if (record.find(L"ResID 206:") == std::wstring::npos) continue;
      // time, priority, element ids, model chain
      const size_t first = record.find(L'\t'), second = record.find(L'\t', first + 1);
      sets.insert(record.substr(second + 1, record.find(L'\t', second + 1) - second - 1));
    }
    return sets;
  }
};

TEST_F(GroupMessages, TheGroupsElementsAreCurrentWhileItIsWritten) {
  CFormGrouping grouping;
  for (uint64_t id : {202, 201, 203, 205, 206}) ASSERT_TRUE(Item(id)->AddToFormGroup(&grouping));
  LogMsg_Open(ScratchPathW("groups").c_str());
  EXPECT_EQ(grouping.ExportGroups(nullptr), 2);
  LogMsg_Close(0);
  // The compound form with its members in the order met; without the
  // compound form its first member with the others.
  EXPECT_EQ(ElementsOfMissingValues(), (std::set<std::wstring>{L"201 202 203", L"205 206"}));
}

}  // namespace
