// GlobalId registration: duplicates repaired from the element, then afresh.
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>
#include <hsa/port/guid.h>
#include <hsa/port/text.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcWall.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using tarquen::testing::ModelFixture;

namespace {

class GlobalIds : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (!IsSkipped()) OpenForWrite("globalids");
  }
};

}  // namespace

TEST_F(GlobalIds, DuplicatesGetDistinctGlobalIds) {
  struct Case {
    const char* what;
    const wchar_t* ids;  // of both entities
    bool withElement;
    uint64_t elementId;
  } cases[] = {
      {"repaired from the element's ids", L"7-1101", true, 55},
      {"element ids collide too: made afresh", L"55", true, 55},
      {"no element: made afresh", L"8", false, 0},
  };
  for (const Case& c : cases) {
    KCElementDescr element;
    element.el.id = c.elementId;
    CurrentModelScope scope(m_model, c.withElement ? &element : nullptr);
    auto* first = ifc2x3::IfcWall::Create(m_model->design);
    auto* second = ifc2x3::IfcWall::Create(m_model->design);
    first->SetHostIdList(Ids(c.ids), false);
    second->SetHostIdList(Ids(c.ids), false);
    ASSERT_STREQ(first->GlobalId(), second->GlobalId()) << c.what;
    const int before = GlobalIdTree_getCount(m_model->globalIds);
    EXPECT_EQ(VNTarquenModel::AddRoot(m_model, first), 0) << c.what;
    EXPECT_EQ(VNTarquenModel::AddRoot(m_model, second), 0) << c.what;
    EXPECT_EQ(GlobalIdTree_getCount(m_model->globalIds), before + 2) << c.what;
    EXPECT_STRNE(first->GlobalId(), second->GlobalId()) << c.what;
    EXPECT_EQ(std::strlen(second->GlobalId()), 22u) << c.what;
  }
}

TEST_F(GlobalIds, AddRootMovesTheEntityWithItsReferences) {
  RoseDesign* side = RoseDesign::Create("side", "Tarquen", false);
  auto* wall = ifc2x3::IfcWall::Create(side);
  wall->Name("moved");
  CurrentModelScope scope(m_model, nullptr);
  EXPECT_EQ(VNTarquenModel::AddRoot(m_model, wall), 0);
  EXPECT_EQ(wall->Design(), m_model->design);
  EXPECT_EQ(VNTarquenModel::AddRoot(m_model, nullptr), 0);
  EXPECT_EQ(VNTarquenModel::AddRoot(nullptr, wall), 32768);
  RoseInterface::Trash(side);
}

// A root is refused exactly when a registered root's id list compares equal to its own: lists of one
// element, paths, GUIDs differing in one byte, named parts, each made twice over.
TEST_F(GlobalIds, RegistrationRefusesExactlyTheListsThatCompareEqual) {
  std::vector<vnidlist*> lists;
  for (const wchar_t* text : {L"7", L"7-1101", L"7-1102", L"1101-7", L"7{01234567-89AB-CDEF-0123-456789ABCDEF}",
                              L"7{01234567-89AB-CDEF-0123-456789ABCDEE}", L"8{01234567-89AB-CDEF-0123-456789ABCDEF}",
                              L"7-1101{01234567-89AB-CDEF-0123-456789ABCDEF}"})
    lists.push_back(Ids(text));
  for (const wchar_t* name : {L"Door", L"Window", L"door"}) {
    vnidlist* named = nullptr;
    ASSERT_EQ(hsaVNIdList_constructFromName(&named, name), 0);
    lists.push_back(named);
    m_lists.push_back(named);
  }
  const size_t kinds = lists.size();
  for (size_t i = 0; i < kinds; ++i) lists.push_back(lists[i]);  // each again, as a second root's copy
  std::vector<vnidlist*> registered;
  for (vnidlist* ids : lists) {
    bool equal = false;
    for (vnidlist* earlier : registered) equal = equal || hsaVNIdList_compare(earlier, ids) == 0;
    auto* wall = ifc2x3::IfcWall::Create(m_model->design);
    ASSERT_EQ(hsaVNIdList_duplicate(&wall->m_hostIds, ids), 0);
    // Past the repair attempts: the answer of the registration alone.
    const int result = VNTarquenModel::RegisterRoot(m_model, wall, 3);
    EXPECT_EQ(result, equal ? HSA_AVL_DUPLICATE : 0) << registered.size();
    if (result == 0) registered.push_back(ids);
  }
  EXPECT_EQ(registered.size(), kinds);
}

// Registration keeps its answers while the registered roots grow past many room sizes: every new
// list is taken, and a list registered before, asked again at each step, is refused.
TEST_F(GlobalIds, RegistrationHoldsWhileTheRootsGrow) {
  constexpr int kRoots = 3000;
  for (int n = 1; n <= kRoots; ++n) {
    auto* wall = ifc2x3::IfcWall::Create(m_model->design);
    ASSERT_EQ(hsaVNIdList_duplicate(&wall->m_hostIds, Ids(std::to_wstring(n) + L"-17")), 0);
    ASSERT_EQ(VNTarquenModel::RegisterRoot(m_model, wall, 3), 0) << n;
    auto* again = ifc2x3::IfcWall::Create(m_model->design);
    ASSERT_EQ(hsaVNIdList_duplicate(&again->m_hostIds, Ids(std::to_wstring(n / 2 + 1) + L"-17")), 0);
    ASSERT_EQ(VNTarquenModel::RegisterRoot(m_model, again, 3), HSA_AVL_DUPLICATE) << n;
  }
  EXPECT_EQ(GlobalIdTree_getCount(m_model->globalIds), kRoots);
}

// Letting the registrations go (as the save does before writing) drops the cached id lists of the
// registered roots, all of them past several room sizes, and of no other root.
TEST_F(GlobalIds, ReleaseDropsTheListsOfTheRegisteredRootsAlone) {
  std::vector<ifc2x3::IfcWall*> registered, others;
  for (int n = 1; n <= 200; ++n) {
    auto* wall = ifc2x3::IfcWall::Create(m_model->design);
    auto* other = ifc2x3::IfcWall::Create(m_model->design);
    ASSERT_EQ(hsaVNIdList_duplicate(&wall->m_hostIds, Ids(std::to_wstring(n) + L"-17")), 0);
    ASSERT_EQ(hsaVNIdList_duplicate(&other->m_hostIds, Ids(std::to_wstring(n) + L"-18")), 0);
    ASSERT_EQ(VNTarquenModel::RegisterRoot(m_model, wall, 3), 0) << n;
    registered.push_back(wall);
    others.push_back(other);
  }
  GlobalIdTree_free(&m_model->globalIds);
  EXPECT_EQ(m_model->globalIds, nullptr);
  for (size_t i = 0; i < registered.size(); ++i) {
    EXPECT_EQ(registered[i]->m_hostIds, nullptr) << i;
    EXPECT_NE(others[i]->m_hostIds, nullptr) << i;
  }
}

// A file read registers every root at once, most by their GlobalId alone: those keep no id list
// until one is asked for, and that list is the one their GlobalId gives. A GlobalId twice is
// repaired as before, and one that is no GUID's text takes a fresh list; a root made later with
// the ids of a read root's GlobalId is refused, and one of other ids taken.
TEST_F(GlobalIds, AFileReadRegistersItsRootsByTheirGlobalIds) {
  const std::string path = (m_scratch->Path() / "read.ifc").string();
  std::ofstream(path) << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                         "FILE_NAME('read.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n"
                         "#1=IFCWALL('2AbCdEfGhIjKlMnOpQrStu',$,'plain',$,$,$,$,$);\n"
                         "#2=IFCWALL('1AbCdEfGhIjKlMnOpQrStu',$,'twice',$,$,$,$,$);\n"
                         "#3=IFCWALL('1AbCdEfGhIjKlMnOpQrStu',$,'twice again',$,$,$,$,$);\n"
                         "#4=IFCWALL('0AbCdEfGhIjKlMnOpQrSt',$,'short',$,$,$,$,$);\n"
                         "#5=IFCWALL('0AbCdEfGhIjKlMnOpQrSt!',$,'not GUID text',$,$,$,$,$);\n"
                         "#6=IFCWALL('2AbCdEfGhIjKlMnOpQrStU',$,'one letter up',$,$,$,$,$);\n"
                         "ENDSEC;\nEND-ISO-10303-21;\n";
  ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(path).c_str(), false), 0);
  CurrentModelScope scope(m_model, nullptr);
  std::vector<ifc2x3::IfcWall*> walls;
  for (uint64_t id = 1; id <= 6; ++id) walls.push_back(rose_cast<ifc2x3::IfcWall>(m_model->design->FindById(id)));
  for (ifc2x3::IfcWall* wall : walls) ASSERT_NE(wall, nullptr);
  EXPECT_EQ(GlobalIdTree_getCount(m_model->globalIds), 6);
  for (int at : {0, 1, 5}) EXPECT_EQ(walls[at]->m_hostIds, nullptr) << at;
  EXPECT_STREQ(walls[1]->GlobalId(), "1AbCdEfGhIjKlMnOpQrStu");
  EXPECT_STRNE(walls[2]->GlobalId(), "1AbCdEfGhIjKlMnOpQrStu");
  for (int at : {3, 4}) {
    EXPECT_EQ(std::strlen(walls[at]->GlobalId()), 22u) << at;
    EXPECT_NE(walls[at]->m_hostIds, nullptr) << at;
  }
  for (int at : {0, 1, 5}) {
    vnidlist* expected = nullptr;
    ASSERT_EQ(hsaVNIdList_constructFromGuidString(&expected, pw::FromUtf8(walls[at]->GlobalId()).c_str()), 0);
    m_lists.push_back(expected);
    EXPECT_EQ(hsaVNIdList_compare(walls[at]->GetHostIdList(), expected), 0) << at;
    auto* again = ifc2x3::IfcWall::Create(m_model->design);
    ASSERT_EQ(hsaVNIdList_duplicate(&again->m_hostIds, expected), 0);
    EXPECT_EQ(VNTarquenModel::RegisterRoot(m_model, again, 3), HSA_AVL_DUPLICATE) << at;
  }
  auto* other = ifc2x3::IfcWall::Create(m_model->design);
  ASSERT_EQ(hsaVNIdList_duplicate(&other->m_hostIds, Ids(L"0{01234567-89AB-CDEF-0123-456789ABCDEF}")), 0);
  EXPECT_EQ(VNTarquenModel::RegisterRoot(m_model, other, 3), 0);
}

// A product read whose GlobalId is no GUID's text (of another length, of a character off the
// alphabet, of a first character past 3, empty or missing, as careless writers give them) comes in
// with a fresh one, named with both; so does any other root, unnamed. No two are alike, nor is any
// the GlobalId of a record name, which the next export gives again to an instance of its own.
TEST_F(GlobalIds, AFileReadGivesAFreshGlobalIdWhereItsOwnIsNoGuids) {
  const struct Case {
    const char* what;
    const char* text;  // null: missing
  } cases[] = {
      {"21 characters", "0AbCdEfGhIjKlMnOpQrSt"},
      {"21 characters again", "0AbCdEfGhIjKlMnOpQrSt"},
      {"23 characters", "0AbCdEfGhIjKlMnOpQrStuv"},
      {"a character off the alphabet", "0AbCdEfGhIjKlMnOpQr-tu"},
      {"a first character past 3", "4AbCdEfGhIjKlMnOpQrStu"},
      {"empty", ""},
      {"missing", nullptr},
  };
  std::string data;
  for (size_t k = 0; k < std::size(cases); ++k)
    data += "#" + std::to_string(k + 1) + "=IFCWALL(" +
            (cases[k].text ? "'" + std::string(cases[k].text) + "'" : std::string("$")) + ",$,'wall',$,$,$,$,$);\n";
  const int relation = static_cast<int>(std::size(cases)) + 1;
  data += "#" + std::to_string(relation) + "=IFCRELAGGREGATES('0AbCdEfGhIjKlMnOpQrSt',$,$,$,#1,(#2));\n";
  const std::string path = (m_scratch->Path() / "careless.ifc").string();
  std::ofstream(path) << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                         "FILE_NAME('careless.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n"
                      << data << "ENDSEC;\nEND-ISO-10303-21;\n";
  hsa::TheJournal().Clear();
  ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(path).c_str(), false), 0);
  CurrentModelScope scope(m_model, nullptr);
  std::set<std::string> records;
  for (int n = 1; n <= 4 * relation; ++n)
    records.insert(tarquen::testing::GlobalIdOfName((L"Record " + std::to_wstring(n)).c_str()));
  std::set<std::string> given;
  std::vector<std::string> expected;
  for (int id = 1; id <= relation; ++id) {
    auto* root = rose_cast<ifc2x3::IfcRoot>(m_model->design->FindById(static_cast<uint64_t>(id)));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->GlobalId(), nullptr) << id;
    const std::string globalId = root->GlobalId();
    GUID guid{};
    EXPECT_TRUE(pw::Ifc22ToGuid(std::string_view(globalId), &guid)) << id << ": " << globalId;
    EXPECT_EQ(records.count(globalId), 0u) << id << " has the GlobalId of a record name";
    EXPECT_TRUE(given.insert(globalId).second) << id << " has the GlobalId of another";
    if (id < relation) {
      const char* text = cases[id - 1].text;
      expected.push_back("11: Product #" + std::to_string(id) + " IfcWall has no valid GlobalId ('" +
                         (text ? text : "") + "'): it comes in with the new GlobalId " + globalId);
    }
  }
  EXPECT_EQ(tarquen::testing::Messages(), expected);
}
