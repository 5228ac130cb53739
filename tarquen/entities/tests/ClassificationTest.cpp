// Classification references of exported objects: the systems of a catalog
// type, the view definition's modes and preferred systems, sharing.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <hsa/datagroups/classification.h>
#include <hsa/port/text.h>

#include "engine/DataGroupListModel.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcClassification.h"
#include "ifc2x3/IfcClassificationNotationSelect.h"
#include "ifc2x3/IfcClassificationReference.h"
#include "ifc2x3/IfcRelAssociatesClassification.h"
#include "ifccheck_gtest.h"
#include "testing/Instances.h"
#include "testing/CatalogFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using tarquen::testing::CatalogFixture;
using tarquen::testing::Count;
using tarquen::testing::Messages;
using tarquen::testing::Rows;
using tarquen::testing::Scratch;

namespace {

// Door: the definition DoorCodes (display name "Codes") with an item code of
// each of three systems; Window: none. The design holds the systems' trees.
constexpr const char* kDesign = R"("catalog": {"types": [
    {"name": "Door", "items": [{"name": "D1", "values": {}}], "definitions": [{"name": "DoorCodes"}]},
    {"name": "Window", "items": [{"name": "W1", "values": {}}], "definitions": []}],
   "definitions": {
    "DoorCodes": {"displayName": "Codes", "items": [
      {"xpath": "DoorCodes/@Uniclass", "dataType": "bClassificationType", "displayName": "Uniclass code",
       "classificationSystem": "Uniclass 2015"},
      {"xpath": "DoorCodes/@OmniClass", "dataType": "bClassificationType", "displayName": "OmniClass code",
       "classificationSystem": "OmniClass"},
      {"xpath": "DoorCodes/@Local", "dataType": "bClassificationType", "displayName": "Local code",
       "classificationSystem": "Local"}]}}},
  "classificationSystems": [
    {"name": "Uniclass 2015", "nodes": [
      {"code": "Pr_30_59_24", "label": "Doors", "table": "Products", "source": "NBS"},
      {"code": "Pr_30_59_98", "label": "Windows", "table": "Products", "source": "NBS"}]},
    {"name": "OmniClass", "nodes": [
      {"code": "23-17 11 00", "label": "Doors", "table": "Table 23", "source": "CSI"}]}])";

// Builds the catalog of kDesign under the name "classified"; each test first calls UseFilter,
// which makes m_options the current view definition and clears the journal, before exporting with
// AddClassificationReferences.
class Classification : public CatalogFixture {
 protected:
  Classification() : CatalogFixture(kDesign, "classified") {}
  // The view definition of a filter file of that text becomes the current one.
  void UseFilter(const std::string& text) {
    // The old options are released before their folder is replaced and before new ones are built,
    // so at most one options object of this fixture exists at a time.
    m_options.reset();
    m_folder = std::make_unique<Scratch>("filter");
    // Binary mode writes the text byte for byte; an empty text gives an empty filter file, which
    // the cases use for "no mode".
    std::ofstream(m_folder->Path() / "IFC_Test.set", std::ios::binary) << text;
    // The folder path needs the trailing slash because IFC_EXP_FILTER names only the file inside
    // it.
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", m_folder->Path().wstring() + L"/");
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_Test.set");
    m_options = std::make_unique<ViewDefinitionOptions>(m_model);
    m_options->Load();
    // The journal starts empty, so Messages() afterwards holds only what the export under test
    // wrote.
    hsa::TheJournal().Clear();
  }
  // Door rows with the three codes (null: no row).
  static Rows DoorRows(const wchar_t* uniclass, const wchar_t* omniclass, const wchar_t* local = nullptr) {
    // One Name row for D1, then one row per non-null code, all in the group "Codes" under the
    // property display names; for example DoorRows(L"Pr_30_59_24", nullptr) gives two rows, Name
    // and "Uniclass code".
    Rows rows(DataGroupListModel_create(false));
    DataGroupListModel_setProperty(rows.get(), L"D1", 1.0, L"string", L"Door", L"D1", L"Name", L"Codes", L"", nullptr);
    const std::pair<const wchar_t*, const wchar_t*> codes[] = {
        {L"Uniclass code", uniclass}, {L"OmniClass code", omniclass}, {L"Local code", local}};
    for (const auto& [name, value] : codes)
      if (value)
        DataGroupListModel_setProperty(rows.get(), value, 1.0, L"string", L"Door", L"D1", name, L"Codes", L"", nullptr);
    return rows;
  }
  IfcBuildingElementProxy* Proxy(const char* name) {
    // Each proxy gets a global id and owner history, which the saved file needs for validation.
    auto* proxy = IfcBuildingElementProxy::Create(Design());
    proxy->InitGlobalIdAndOwner();
    proxy->Name(name);
    return proxy;
  }
  // The references of an object as "table/code".
  static std::vector<std::string> References(RoseObject* object) {
    std::vector<std::string> out;
    // Every relation listing the object in RelatedObjects is read back as its reference's source
    // name and item code, for example "Products/Pr_30_59_24".
    for (RoseObject* user : object->UsedIn(IfcRelAssociatesClassification::Domain(), "RelatedObjects")) {
      auto* reference =
          rose_cast<IfcRelAssociatesClassification>(user)->RelatingClassification()._IfcClassificationReference();
      out.push_back(std::string(reference->ReferencedSource()->Name()) + "/" + reference->ItemReference());
    }
    // Sorting makes the comparison independent of the order in which the relations are found.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Keeps the filter folder alive while m_options may still read from it.
  std::unique_ptr<Scratch> m_folder;
  std::unique_ptr<ViewDefinitionOptions> m_options;
};

}  // namespace

TEST_F(Classification, ModesAndPreferredSystemsChooseTheReferences) {
  struct Case {
    const char* name;
    const char* filter;
    const wchar_t* uniclass;
    const wchar_t* omniclass;
    const wchar_t* local;
    std::vector<std::string> references;
    std::vector<std::string> messages;
  };
  // A blank-only code counts as no code, and surrounding blanks and tabs are trimmed. An unknown
  // code or a system missing from the design journals a message but does not stop the other
  // systems. With only one classification, the preferred system wins if its code is usable,
  // otherwise another system is used; without a preference the expected order puts OmniClass
  // before Uniclass 2015.
  const std::vector<Case> cases = {
      // clang-format off
      {"no mode: every usable code", "", L"Pr_30_59_24", L"23-17 11 00", nullptr, {"Products/Pr_30_59_24", "Table 23/23-17 11 00"}, {}},
      {"no mode with a preferred system", "PREFERRED_CLASSIFICATION \"Uniclass 2015\";", L"Pr_30_59_24", L"23-17 11 00", nullptr,
       {"Products/Pr_30_59_24", "Table 23/23-17 11 00"}, {}},
      {"none", "NO_CLASSIFICATION;", L"Pr_30_59_24", L"23-17 11 00", nullptr, {}, {}},
      {"only one: the preferred", "ONLY_ONE_CLASSIFICATION;\nPREFERRED_CLASSIFICATION \"Uniclass 2015\";", L"Pr_30_59_24", L"23-17 11 00", nullptr,
       {"Products/Pr_30_59_24"}, {}},
      {"only one: the first other when the preferred has no code", "ONLY_ONE_CLASSIFICATION;\nPREFERRED_CLASSIFICATION \"Uniclass 2015\";", L"   ", L"23-17 11 00", nullptr,
       {"Table 23/23-17 11 00"}, {}},
      {"only one without a preference: the first in system order", "ONLY_ONE_CLASSIFICATION;", L"Pr_30_59_24", L"23-17 11 00", nullptr,
       {"Table 23/23-17 11 00"}, {}},
      {"codes with blanks around them", "", L"  Pr_30_59_98\t", L" 23-17 11 00 ", nullptr, {"Products/Pr_30_59_98", "Table 23/23-17 11 00"}, {}},
      {"an unknown code; the other system still", "", L"Pr_99", L"23-17 11 00", nullptr, {"Table 23/23-17 11 00"},
       {"10: Classification item code 'Pr_99' is not found in Uniclass 2015 classification system"}},
      {"a system the host lacks", "", nullptr, nullptr, L"L-1", {},
       {"10: Classification item code 'L-1' is not found in Local classification system"}},
      {"an unknown preferred code under only one: the next system", "ONLY_ONE_CLASSIFICATION;\nPREFERRED_CLASSIFICATION OmniClass;", L"Pr_30_59_24", L"23-99", nullptr,
       {"Products/Pr_30_59_24"}, {"10: Classification item code '23-99' is not found in OmniClass classification system"}},
      // clang-format on
  };
  // All cases share one design, but each uses a fresh proxy, so References sees only that case's
  // relations.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reloading the filter per case also clears the journal, so each case's messages are compared
    // alone.
    UseFilter(c.filter);
    IfcBuildingElementProxy* door = Proxy("door");
    Rows rows = DoorRows(c.uniclass, c.omniclass, c.local);
    door->AddClassificationReferences(rows.get());
    EXPECT_EQ(References(door), c.references);
    EXPECT_EQ(Messages(), c.messages);
  }
}

// Four ways to export nothing: classification switched off, a type (Window) with no definitions,
// rows with no item, and no rows at all.
TEST_F(Classification, NothingIsWrittenWithoutCodesOrWithClassificationOff) {
  UseFilter("NO_CLASSIFICATION;");
  Rows door = DoorRows(L"Pr_30_59_24", L"23-17 11 00");
  Proxy("off")->AddClassificationReferences(door.get());
  // Switching back to no mode shows that the later calls write nothing because of their rows, not
  // because of the filter.
  UseFilter("");
  Rows window(DataGroupListModel_create(false));
  DataGroupListModel_setProperty(window.get(), L"W1", 1.0, L"string", L"Window", L"W1", L"Name", L"Codes", L"",
                                 nullptr);
  Proxy("no systems")->AddClassificationReferences(window.get());
  Rows none(DataGroupListModel_create(false));
  Proxy("no catalog")->AddClassificationReferences(none.get());
  Proxy("no rows")->AddClassificationReferences(nullptr);
  // The counts cover the whole design, so no stray classification, reference or relation was left
  // behind by any of the four calls.
  EXPECT_EQ(Count(Design(), IfcRelAssociatesClassification::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcClassificationReference::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcClassification::Domain()), 0u);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// Both doors carry the same Uniclass code, one with a leading blank that trimming removes; the
// window code is another item of the same table "Products".
TEST_F(Classification, ObjectsOfOneItemShareOneReferenceAndRelation) {
  UseFilter("");
  IfcBuildingElementProxy* first = Proxy("first");
  IfcBuildingElementProxy* second = Proxy("second");
  IfcBuildingElementProxy* window = Proxy("window");
  Rows door = DoorRows(L"Pr_30_59_24", nullptr), otherDoor = DoorRows(L" Pr_30_59_24", nullptr);
  Rows windowRows = DoorRows(L"Pr_30_59_98", nullptr);
  first->AddClassificationReferences(door.get());
  second->AddClassificationReferences(otherDoor.get());
  // Repeating the same code for the same object must not list it twice in RelatedObjects; the size
  // check below expects two objects.
  second->AddClassificationReferences(door.get());  // no second membership
  window->AddClassificationReferences(windowRows.get());

  // One classification per table, one reference and relation per item.
  ASSERT_EQ(Count(Design(), IfcClassification::Domain()), 1u);
  ASSERT_EQ(Count(Design(), IfcClassificationReference::Domain()), 2u);
  ASSERT_EQ(Count(Design(), IfcRelAssociatesClassification::Domain()), 2u);
  // The only classification in the design, so the last one is that one.
  auto* classification = tarquen::testing::Last<IfcClassification>(Design());
  EXPECT_STREQ(classification->Name(), "Products");
  EXPECT_STREQ(classification->Source(), "NBS");
  std::vector<RoseObject*> relations = first->UsedIn(IfcRelAssociatesClassification::Domain(), "RelatedObjects");
  ASSERT_EQ(relations.size(), 1u);
  auto* relation = rose_cast<IfcRelAssociatesClassification>(relations[0]);
  // The relation is named after the table plus " Classification".
  EXPECT_STREQ(relation->Name(), "Products Classification");
  EXPECT_TRUE(relation->isset_GlobalId());
  auto related = relation->RelatedObjects();
  ASSERT_EQ(related.size(), 2u);
  // Objects appear in the order they were added.
  EXPECT_EQ(related[0], first);
  EXPECT_EQ(related[1], second);
  auto* reference = relation->RelatingClassification()._IfcClassificationReference();
  ASSERT_NE(reference, nullptr);
  EXPECT_STREQ(reference->ItemReference(), "Pr_30_59_24");
  EXPECT_STREQ(reference->Name(), "Doors");
  // No Location is written for the reference.
  EXPECT_FALSE(reference->isset_Location());
  EXPECT_EQ(reference->ReferencedSource(), classification);

  // The saved file, named after the fixture's "classified", must validate against IFC2X3.
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  hsa::testing::ExpectValidIfcFile((m_scratch->Path() / "classified.ifc").string(), "IFC2X3", false);
}

TEST_F(Classification, ARelationMatchesItsNodeByEveryText) {
  Corvane::Classification::AbstractOmniClassTreeNode node;
  node.m_code = L"Pr_30_59_24";
  node.m_label = L"Doors";
  node.m_table = L"Products";
  node.m_source = L"NBS";
  // A second findOrCreate for the same node returns the same relation rather than a new one.
  IfcRelAssociatesClassification* relation = ClassificationRelation_findOrCreate(&node);
  ASSERT_NE(relation, nullptr);
  EXPECT_TRUE(ClassificationRelation_matches(relation, &node));
  EXPECT_EQ(ClassificationRelation_findOrCreate(&node), relation);
  struct Case {
    const wchar_t* code;
    const wchar_t* label;
    const wchar_t* table;
  } differing[] = {{L"Pr_30_59_2", L"Doors", L"Products"},
                   {L"Pr_30_59_24", L"doors", L"Products"},
                   {L"Pr_30_59_24", L"Doors", L"Products 2"}};
  // The code, the label and the table are each compared exactly: one character more or less, or
  // another letter case, is enough for no match.
  for (const Case& c : differing) {
    Corvane::Classification::AbstractOmniClassTreeNode other = node;
    other.m_code = c.code;
    other.m_label = c.label;
    other.m_table = c.table;
    EXPECT_FALSE(ClassificationRelation_matches(relation, &other)) << pw::ToUtf8(c.code) << pw::ToUtf8(c.label);
  }
  // An unset label matches no label, not even an empty one.
  relation->RelatingClassification()._IfcClassificationReference()->unset_Name();
  node.m_label = L"";
  EXPECT_FALSE(ClassificationRelation_matches(relation, &node));
}

// Folder and file are taken only when both variables are set and the path is not empty; otherwise
// both come back empty.
TEST_F(Classification, TheSystemsContextComesFromTwoVariables) {
  struct Case {
    const wchar_t* path;  // null: undefined
    const wchar_t* file;
    const char* folder;
    const char* fileName;
  } cases[] = {
      {L"/lib/", L"systems.json", "/lib/", "systems.json"},
      {L"/lib/", nullptr, "", ""},
      {nullptr, L"systems.json", "", ""},
      {L"", L"systems.json", "", ""},
  };
  for (const Case& c : cases) {
    for (const auto& [name, value] :
         {std::pair{L"KQ_CLASSIFICATIONSYSTEM_PATH", c.path}, std::pair{L"KQ_CLASSIFICATIONSYSTEM_FILE", c.file}}) {
      if (value)
        hsa::Session::Get().DefineCfg(name, value);
      else
        hsa::Session::Get().UndefineCfg(name);
    }
    // Starting from "old" shows that both fields are overwritten even when the result is empty.
    Corvane::Classification::ClassificationCacheContext context(L"old", L"old");
    // Undefined or empty variables are not an error: the call still returns 0.
    ASSERT_EQ(ClassificationSystemContext_fromConfiguration(&context), 0);
    EXPECT_EQ(pw::ToUtf8(context.GetFolder()), c.folder);
    EXPECT_EQ(pw::ToUtf8(context.GetFile()), c.fileName);
  }
  // A null context is refused with a nonzero result.
  EXPECT_NE(ClassificationSystemContext_fromConfiguration(nullptr), 0);
}
