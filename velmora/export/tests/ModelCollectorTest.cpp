// Models and elements collected for an export, the three passes over them,
// their completion bars and messages, and what the items hold afterwards.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/labels.h>
#include <hsa/journal.h>
#include <hsa/testhost.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/ModelCollector.h>
#include <velmora/export/RelationshipCollector.h>
#include <zephrin/VnHelper.h>
#include "CollectionTestSupport.h"

namespace {

std::string Wall(int id, int pos, int level = 1) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(pos) + R"(, "type": 2, "level": )" +
         std::to_string(level) + R"(, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
     "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 0, 0], "end": [6000, 0, 0]},
       "thickness": 200, "height": 2800, "offsetType": 2}]}})";
}

// Main: a wall, a space, a door frame, a line, a solid on a hidden level, a
// slab form on the hidden level (forms are always visible for export), a
// hidden solid, and a solid and a door frame whose catalog data map them to
// IfcSpace. References: A with its child B, and C (not displayed) with its
// displayed child D.
const std::string kElements = Wall(101, 1) + R"(,
  {"id": 102, "pos": 2, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"spaceType": 1, "height": 2800, "footprint": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]]}},
  {"id": 103, "pos": 3, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Door", "part": "Single"},
   "frame": {"frameType": 51, "host": 101, "localCoords": [1, 0, 0, 1000, 0, 1, 0, -100, 0, 0, 1, 0],
     "width": 900, "height": 2100, "depth": 200}},
  {"id": 104, "pos": 4, "type": 3, "level": 1, "vertices": [[0, -1000, 0], [6000, -1000, 0]]},
  {"id": 105, "pos": 5, "type": 19, "level": 2,
   "profile": {"type": 6, "vertices": [[0, 0, 0], [500, 0, 0], [500, 500, 0], [0, 500, 0]]}, "extrude": [0, 0, 700]},
  {"id": 106, "pos": 6, "type": 2, "level": 2, "label": {"kind": "form", "family": "Slab", "part": "Concrete"},
   "form": {"recipes": [{"kind": "slab", "floorType": 56,
     "base": {"outline": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]]}, "thickness": 200,
     "sweepDirection": [0, 0, -1]}]}},
  {"id": 107, "pos": 7, "type": 19, "level": 1, "hidden": true,
   "profile": {"type": 6, "vertices": [[0, 0, 0], [500, 0, 0], [500, 500, 0], [0, 500, 0]]}, "extrude": [0, 0, 700]},
  {"id": 108, "pos": 8, "type": 19, "level": 1,
   "dataGroups": {"instances": [{"catalogType": "Room", "catalogItem": "Default"}],
     "values": {"IFC_Override/@Ifc4Override": "IfcSpace"}},
   "profile": {"type": 6, "vertices": [[0, 0, 0], [500, 0, 0], [500, 500, 0], [0, 500, 0]]}, "extrude": [0, 0, 700]},
  {"id": 109, "pos": 9, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Door", "part": "Single"},
   "dataGroups": {"instances": [{"catalogType": "Room", "catalogItem": "Default"}],
     "values": {"IFC_Override/@Ifc4Override": "IfcSpace"}},
   "frame": {"frameType": 51, "host": 101, "localCoords": [1, 0, 0, 3000, 0, 1, 0, -100, 0, 0, 1, 0],
     "width": 900, "height": 2100, "depth": 200}})";
const std::string kLevels =
    R"({"id": 1, "name": "Shown", "displayed": true}, {"id": 2, "name": "Hidden", "displayed": false})";
const std::string kReferences = R"("references": [
    {"attachmentId": 11, "number": 1, "file": "ref-a.plx", "model": "RefA", "displayed": true, "children": [
      {"attachmentId": 12, "number": 2, "file": "ref-b.plx", "model": "RefB", "displayed": true}]},
    {"attachmentId": 13, "number": 3, "file": "ref-c.plx", "model": "RefC", "displayed": false, "children": [
      {"attachmentId": 14, "number": 4, "file": "ref-d.plx", "model": "RefD", "displayed": true}]}])";

std::string Reference(const std::string& model, int wallId) {
  return R"({"format": "hsa-design/1", "models": [{"id": 0, "name": ")" + model +
         R"(", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "Shown", "displayed": true}], "elements": [)" +
         Wall(wallId, 1) + R"(,
    {"id": )" +
         std::to_string(wallId + 1) +
         R"(, "pos": 2, "type": 3, "level": 1, "vertices": [[-5000, 0, 0], [-4000, 1000, 0]]}]}]})";
}

class Collection : public ctest::ReferencingFixture {
 protected:
  std::string DesignText() const override { return ctest::Design(kElements, kLevels, kReferences); }
  std::vector<std::pair<std::string, std::string>> ReferencedFiles() const override {
    return {{"ref-a.plx", Reference("RefA", 201)},
            {"ref-b.plx", Reference("RefB", 301)},
            {"ref-c.plx", Reference("RefC", 401)},
            {"ref-d.plx", Reference("RefD", 501)}};
  }
  CModelCollector& Collector() { return *Context().Collector(); }
  void Collect() {
    hsa::TheJournal().Clear();
    Collector().CollectModels();
    Collector().CollectElements();
  }
  std::vector<std::wstring> ModelNames() {
    std::vector<std::wstring> names;
    for (const auto& record : Collector().Records()) names.push_back(record->modelName);
    return names;
  }
  // Element id -> IFC class of the items of a model record.
  static std::map<uint64_t, std::string> Items(const CModelRecord& record) {
    std::map<uint64_t, std::string> items;
    for (const auto& item : record.items.GetItems())
      items[item->GetElement()->GetElementId()] = item->GetMapping()->IfcClass()->Name();
    return items;
  }
};

TEST_F(Collection, InvisibleReferenceLeftOutWithEverythingBelowIt) {
  Collect();
  EXPECT_EQ(ModelNames(), (std::vector<std::wstring>{L"Main", L"RefA", L"RefB"}));
  EXPECT_EQ(Collector().Count(), 3);
  const std::vector<std::string> shown = ctest::MessagesStartingWith("Exporting model ");
  ASSERT_EQ(shown.size(), 3u);
  const char* models[] = {"Main", "RefA", "RefB"};
  const char* files[] = {"small.plx", "ref-a.plx", "ref-b.plx"};
  for (size_t i = 0; i < 3; ++i) {
    const std::string start = std::string("Exporting model ") + models[i] + " from ";
    EXPECT_EQ(shown[i].rfind(start, 0), 0u) << shown[i];
    EXPECT_NE(shown[i].find(files[i], start.size()), std::string::npos) << shown[i];
  }
  EXPECT_EQ(Items(**std::next(Collector().Records().begin())), (std::map<uint64_t, std::string>{{201, "IfcWall"}}));
}

// The names an export keeps of each collected model are the host's; a model it has no record of
// (after the records are gone) is asked of the host.
TEST_F(Collection, KeptModelNamesAreTheHostsNames) {
  Collect();
  std::vector<PlxModelRef*> models{nullptr};
  for (const auto& record : Collector().Records()) models.push_back(record->model);
  const auto expectHostNames = [&models](const char* when) {
    for (PlxModelRef* model : models) {
      WString file, base, name, keptFile, keptBase, keptName;
      ModelRef_GetNames(model, file, base, name);
      ModelRef_GetKeptNames(model, keptFile, keptBase, keptName);
      EXPECT_EQ(keptFile, file) << when;
      EXPECT_EQ(keptBase, base) << when;
      EXPECT_EQ(keptName, name) << when;
      EXPECT_EQ(name.empty(), model == nullptr) << when;
    }
  };
  expectHostNames("kept");
  Collector().Clear();
  expectHostNames("asked");
}

// Visibility asked with the label read beforehand is the visibility the element gives, for every
// element of the design (forms on a hidden level, solids on shown and hidden levels, a line).
TEST_F(Collection, VisibilityWithTheLabelReadBeforeIsTheElements) {
  for (uint64_t id = 101; id <= 109; ++id) {
    ctest::Descriptor descriptor(ctest::ReadElement(id));
    ASSERT_NE(descriptor.get(), nullptr) << id;
    vnlabel* label = nullptr;
    if (hsaVNLabel_getFromElement(&label, descriptor.get()) != HSA_SUCCESS) hsaVNLabel_free(&label);
    EXPECT_EQ(vnhelper_isVisibleForExportLabelled(descriptor.get(), label),
              vnhelper_isVisibleForExport(descriptor.get()))
        << id;
    hsaVNLabel_free(&label);
  }
}

TEST_F(Collection, ElementsByVisibilityKindAndSpaceBoundaries) {
  Collect();
  const CModelRecord& main = *Collector().Records().front();
  // The line gives no class, the solid lies on a hidden level, the hidden
  // solid is not scanned; the slab form is visible whatever its level.
  EXPECT_EQ(Items(main), (std::map<uint64_t, std::string>{{101, "IfcWall"},
                                                          {102, "IfcSpace"},
                                                          {103, "IfcDoor"},
                                                          {106, "IfcSlab"},
                                                          {108, "IfcSpace"},
                                                          {109, "IfcSpace"}}));
  // The space came with its boundaries, first, and the scan did not add it again.
  ASSERT_EQ(main.items.Count(), 6u);
  const CExportItem& space = *main.items.GetItems().front();
  EXPECT_EQ(space.GetElement()->GetElementId(), 102u);
  EXPECT_NE(space.GetSpace(), nullptr);
  EXPECT_TRUE(main.items.HoldsPosition(2));
  for (const auto& item : main.items.GetItems()) EXPECT_EQ(item->GetOwner(), &main.items);
  EXPECT_EQ(ItemList_FindByElementId(main.items, 103), std::next(main.items.GetItems().begin(), 2)->get());
  EXPECT_EQ(ItemList_FindByElementId(main.items, 104), nullptr);
  // Between the loops no model is being processed.
  EXPECT_EQ(Context().GetActiveModelRef(), nullptr);
  EXPECT_EQ(Context().GetActiveModelRange(), nullptr);
}

TEST_F(Collection, PassMembership) {
  Collect();
  CExportItemList& items = Collector().Records().front()->items;
  struct Case {
    uint64_t id;
    bool inPass[4];  // -1, 0, 1, 2
  } cases[] = {
      {102, {true, true, false, false}},                                     // a space
      {101, {true, false, true, false}},                                     // an ordinary element
      {103, {true, false, false, true}},                                     // a frame
      {106, {true, false, true, false}}, {108, {true, true, false, false}},  // mapped to IfcSpace, no host space
      {109, {true, true, false, false}},                                     // a frame mapped to IfcSpace
  };
  for (const Case& c : cases) {
    const CExportItem* item = ItemList_FindByElementId(items, c.id);
    ASSERT_NE(item, nullptr) << c.id;
    for (int pass = -1; pass <= 2; ++pass) EXPECT_EQ(item->IsInPass(pass), c.inPass[pass + 1]) << c.id << " " << pass;
    EXPECT_FALSE(item->IsInPass(3)) << c.id;
  }
  // Released, an item is in no pass.
  CExportItem* wall = ItemList_FindByElementId(items, 101);
  wall->ReleaseElement();
  for (int pass = -1; pass <= 2; ++pass) EXPECT_FALSE(wall->IsInPass(pass)) << pass;
}

TEST_F(Collection, PassesShowTheirBarsAndMessagesAndReleaseEveryItem) {
  Collect();
  int exported = 0;
  for (int pass : {0, 1, 2}) exported += Collector().ExportPass(pass);
  // Every item: six of the main model with the host space, the walls of A
  // and B.
  EXPECT_EQ(exported, 8);
  for (const auto& record : Collector().Records()) {
    EXPECT_FALSE(record->items.Empty());
    for (const auto& item : record->items.GetItems()) {
      EXPECT_EQ(item->GetElement(), nullptr);
      EXPECT_EQ(item->GetMapping(), nullptr);
      EXPECT_EQ(item->GetMembers(), nullptr);
    }
  }
  // Each bar is opened with its message, closed before the next one opens.
  std::vector<std::string> opened;
  bool open = false;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("completionBar")) {
    const std::string action = e.Get("action");
    if (action == "open") {
      EXPECT_FALSE(open) << e.Get("text");
      opened.push_back(e.Get("text"));
    }
    open = action != "close";
  }
  EXPECT_FALSE(open);
  const std::vector<std::string> expected = {
      "Exporting spaces with boundaries...",
      "Reading elements model 1 of 3 (small; Main)...",
      "Reading elements model 2 of 3 (ref-a; RefA)...",
      "Reading elements model 3 of 3 (ref-b; RefB)...",
      "Step 1 of 3 processing model 1 of 3 (small; Main)...",
      "Step 1 of 3 processing model 2 of 3 (ref-a; RefA)...",
      "Step 1 of 3 processing model 3 of 3 (ref-b; RefB)...",
      "Step 2 of 3 processing model 1 of 3 (small; Main)...",
      "Step 2 of 3 processing model 2 of 3 (ref-a; RefA)...",
      "Step 2 of 3 processing model 3 of 3 (ref-b; RefB)...",
      "Step 3 of 3 processing model 1 of 3 (small; Main)......",
      "Step 3 of 3 processing model 2 of 3 (ref-a; RefA)......",
      "Step 3 of 3 processing model 3 of 3 (ref-b; RefB)......",
  };
  EXPECT_EQ(opened, expected);
  // The per-model texts are also shown as information.
  std::vector<std::string> shown;
  for (const std::string& text : etest::Briefs())
    if (text.rfind("Reading ", 0) == 0 || text.rfind("Step ", 0) == 0) shown.push_back(text);
  EXPECT_EQ(shown, std::vector<std::string>(expected.begin() + 1, expected.end()));

  Collector().Clear();
  EXPECT_EQ(Collector().Count(), 0);
  EXPECT_TRUE(Collector().Records().empty());
  EXPECT_TRUE(Collector().GetRange().IsEmpty());
}

TEST_F(Collection, MembersMoveBetweenListsAndAreReleasedWithTheirItem) {
  Collect();
  CExportItemList& items = Collector().Records().front()->items;
  CExportItem* wall = ItemList_FindByElementId(items, 101);
  CExportItem* slab = ItemList_FindByElementId(items, 106);
  wall->AddMember(slab);
  EXPECT_EQ(items.Count(), 5u);
  ASSERT_NE(wall->GetMembers(), nullptr);
  EXPECT_EQ(slab->GetOwner(), wall->GetMembers());
  EXPECT_EQ(ItemList_FindByElementId(*wall->GetMembers(), 106), slab);
  EXPECT_EQ(ItemList_FindByElementId(items, 106), nullptr);
  // The members go with their item's release; an export of the list takes the rest.
  // The wall (its members are written with the composition), the host space,
  // the door frame and the two items mapped to IfcSpace.
  EXPECT_EQ(ExportItemList_Export(items, kPassAll, nullptr, nullptr, nullptr, false), 5);
  EXPECT_EQ(wall->GetMembers(), nullptr);
}

TEST_F(Collection, RangesOfTheCollectedModels) {
  Collect();
  const DRange3d range = Collector().GetRange();
  ASSERT_FALSE(range.IsEmpty());
  DRange3d expected = DRange3d::Empty();
  for (const auto& record : Collector().Records()) {
    // Asked of the host when first needed, and what the host gives.
    DRange3d host;
    ASSERT_EQ(hsaModelRef_getRange(record->model, &host, -1, nullptr, false), HSA_SUCCESS);
    const DRange3d& kept = record->Range();
    EXPECT_EQ(std::vector<double>({kept.low.x, kept.low.y, kept.low.z, kept.high.x, kept.high.y, kept.high.z}),
              std::vector<double>({host.low.x, host.low.y, host.low.z, host.high.x, host.high.y, host.high.z}));
    expected.Extend(record->Range());
  }
  EXPECT_EQ(range.low.x, expected.low.x);
  EXPECT_EQ(range.high.y, expected.high.y);
  EXPECT_EQ(Collector().FindRecord(hsaModelRef_getActive()), Collector().Records().front().get());
  EXPECT_EQ(Collector().FindRecord(nullptr), nullptr);
}

// The group collector's named-group pass sees every collected model, in order.
TEST_F(Collection, NamedGroupsOfEveryModel) {
  struct ModelsSeen : CRelationshipPart {
    explicit ModelsSeen(std::vector<PlxModelRef*>& seen) : m_seen(seen) {}
    void PerElement(const WrittenObject&) override {}
    void PerModel(PlxModelRef* model) override { m_seen.push_back(model); }
    std::vector<PlxModelRef*>& m_seen;
  };
  std::vector<PlxModelRef*> seen;
  Context().Relationships()->SetPart(CRelationshipCollector::Groups, std::make_unique<ModelsSeen>(seen));
  Collect();
  Collector().ExportNamedGroups();
  std::vector<PlxModelRef*> models;
  for (const auto& record : Collector().Records()) models.push_back(record->model);
  EXPECT_EQ(seen, models);
  EXPECT_EQ(seen.size(), 3u);
}

class ExcludedReferences : public Collection {
 protected:
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXP_EXCLUDE_REFERENCES", L"1"); }
};

TEST_F(ExcludedReferences, OnlyTheActiveModelWithoutMessage) {
  Collect();
  EXPECT_EQ(ModelNames(), std::vector<std::wstring>{L"Main"});
  EXPECT_TRUE(ctest::MessagesStartingWith("Exporting model ").empty());
  EXPECT_EQ(Collector().Records().front()->items.Count(), 6u);
}

// Without space boundaries in the view the space comes from the scan, as an
// element (no host space record).
class NoSpaceBoundaries : public Collection {
 protected:
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_RV4Filter.set"); }
};

TEST_F(NoSpaceBoundaries, SpacesComeFromTheScan) {
  Collect();
  const CModelRecord& main = *Collector().Records().front();
  const CExportItem* space = ItemList_FindByElementId(main.items, 102);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->GetSpace(), nullptr);
  EXPECT_TRUE(space->IsInPass(kPassSpaces));
  EXPECT_TRUE(ctest::MessagesStartingWith("Exporting spaces").empty());
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("completionBar"))
    EXPECT_NE(e.Get("text"), "Exporting spaces with boundaries...");
}

// With a selection set only the selected elements and spaces are collected.
struct SelectionCase {
  const char* name;
  const char* selection;
  std::set<uint64_t> collected;
};

// Named in test listings.
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class Selection : public Collection, public ::testing::WithParamInterface<SelectionCase> {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, kLevels, kReferences,
                         std::string(R"("selection": [)") + GetParam().selection + "]");
  }
};

TEST_P(Selection, OnlySelectedElementsAndSpaces) {
  Collect();
  std::set<uint64_t> ids;
  for (const auto& record : Collector().Records())
    for (const auto& item : record->items.GetItems()) ids.insert(item->GetElement()->GetElementId());
  EXPECT_EQ(ids, GetParam().collected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Selection,
                         ::testing::Values(SelectionCase{"WallOnly", "101", {101}},
                                           SelectionCase{"SpaceOnly", "102", {102}},
                                           SelectionCase{"SpaceAndFrame", "102, 103", {102, 103}},
                                           SelectionCase{"HiddenSolid", "105", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
