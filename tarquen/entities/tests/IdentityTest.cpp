// GlobalIds from host ids, GUIDs and names; lookup by GlobalId; the owner
// history and its person, organization and application; materials.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include <hsa/framework/ids.h>
#include <hsa/port/text.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcActorRole.h"
#include "ifc2x3/IfcApplication.h"
#include "ifc2x3/IfcMaterial.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOrganization.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcPerson.h"
#include "ifc2x3/IfcPersonAndOrganization.h"
#include "ifc2x3/IfcRelAssociatesMaterial.h"
#include "ifc2x3/IfcWall.h"
#include "ifccheck_gtest.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using tarquen::testing::GlobalIdOfName;
using tarquen::testing::ModelFixture;

namespace {

constexpr const wchar_t* GUID_TEXT = L"0B6A2F10-6A4E-4C59-9D1A-3F0F2C1B7A01";

class Identity : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (!IsSkipped()) OpenForWrite("identity");
  }
  IfcWall* Wall() { return IfcWall::Create(m_model->design); }
};

}  // namespace

TEST_F(Identity, GlobalIdRules) {
  CurrentModelScope scope(m_model, nullptr);
  const std::wstring withGuid = std::wstring(L"7{") + GUID_TEXT + L"}";

  // A host GUID is kept through InitGlobalIdAndOwner; only the cached list goes.
  auto* kept = Wall();
  ASSERT_EQ(kept->SetHostIdList(Ids(withGuid), false), 0);
  const std::string guidId = kept->GlobalId();
  EXPECT_EQ(guidId.size(), 22u);
  kept->InitGlobalIdAndOwner();
  EXPECT_EQ(kept->GlobalId(), guidId);
  EXPECT_EQ(kept->m_hostIds, nullptr);

  // ignoreGuid: a name-based GlobalId of the list's text, equal for equal lists.
  auto* ignoring = Wall();
  ignoring->SetHostIdList(Ids(withGuid), true);
  EXPECT_NE(ignoring->GlobalId(), guidId);
  wchar_t* text = nullptr;
  hsaVNIdList_getString(Ids(withGuid), &text);
  EXPECT_EQ(ignoring->GlobalId(), GlobalIdOfName(text));
  hsaVNIdClass_freeMem(text);

  // 21 or 23 characters are not taken as a GUID: a "Record" name instead.
  for (const char* odd : {"012345678901234567890", "01234567890123456789012"}) {
    auto* wall = Wall();
    wall->GlobalId(odd);
    const std::wstring record = L"Record " + std::to_wstring(m_model->design->InstanceCount());
    ASSERT_NE(wall->GetHostIdList(), nullptr);
    EXPECT_EQ(wall->GlobalId(), GlobalIdOfName(record.c_str())) << odd;
  }
  // A 22-character GlobalId gives the list back and stays.
  auto* exact = Wall();
  exact->GlobalId(guidId);
  ASSERT_NE(exact->GetHostIdList(), nullptr);
  EXPECT_EQ(exact->GlobalId(), guidId);

  // Different instance counts, different names, different GlobalIds.
  EXPECT_NE(GlobalIdOfName(L"Record 17"), GlobalIdOfName(L"Record 18"));
  auto* a = Wall();
  a->InitGlobalIdAndOwner();
  auto* b = Wall();
  b->InitGlobalIdAndOwner();
  EXPECT_STRNE(a->GlobalId(), b->GlobalId());

  // Trashing lowers the instance count: a record made after it must not take
  // the name of one made before (the count alone named both "Record n").
  auto* spare = Wall();
  auto* first = Wall();
  first->InitGlobalIdAndOwner();
  const auto countAtFirst = m_model->design->InstanceCount();
  spare->MoveToTrash();
  auto* second = Wall();
  ASSERT_EQ(m_model->design->InstanceCount(), countAtFirst);
  second->InitGlobalIdAndOwner();
  EXPECT_STRNE(first->GlobalId(), second->GlobalId());
  // Nor do two records asked for without a creation between them, nor any
  // of a run that trashes as it goes.
  std::set<std::string> ids = {first->GlobalId(), second->GlobalId()};
  auto* twice = Wall();
  twice->InitGlobalIdAndOwner();
  ids.insert(twice->GlobalId());
  twice->GlobalId("");
  twice->InitGlobalIdAndOwner();
  ids.insert(twice->GlobalId());
  for (int i = 0; i < 6; ++i) {
    auto* made = Wall();
    made->InitGlobalIdAndOwner();
    ids.insert(made->GlobalId());
    Wall()->MoveToTrash();
    if (i % 2) made->MoveToTrash();
  }
  EXPECT_EQ(ids.size(), 10u);
}

// A record's GlobalId is the one of its name ("Record " and the count) whether the entity keeps
// its ids or only the GlobalId; a name's GlobalId is the host's text of the GUID it keeps.
TEST_F(Identity, RecordsAndNamesGetTheGlobalIdOfTheHostsText) {
  CurrentModelScope scope(m_model, nullptr);
  for (bool keepsIds : {true, false, true, false}) {
    auto* wall = Wall();
    const uint64_t count = std::max(m_model->design->InstanceCount(), m_model->lastRecordName + 1);
    if (keepsIds)
      ASSERT_NE(wall->GetHostIdList(), nullptr);
    else
      wall->InitGlobalIdAndOwner();
    EXPECT_EQ(wall->GlobalId(), GlobalIdOfName((L"Record " + std::to_wstring(count)).c_str())) << keepsIds;
    EXPECT_EQ(m_model->lastRecordName, count);
  }
  for (const wchar_t* name : {L"Record 17", L"R\u00e4ume \u6a13", L"", static_cast<const wchar_t*>(nullptr)}) {
    auto* probe = IfcWall::Create(nullptr);
    probe->SetGlobalIdFromName(name);
    wchar_t text[23] = {};
    ASSERT_EQ(hsaVNId_getGuidString(hsaVNIdList_getId(probe->m_hostIds, 0), text, 23), 0);
    EXPECT_EQ(probe->GlobalId(), pw::ToUtf8(text));
    EXPECT_EQ(std::strlen(probe->GlobalId()), 22u);
    delete probe;
  }
  EXPECT_EQ(GlobalIdOfName(L""), GlobalIdOfName(nullptr));
}

TEST_F(Identity, GlobalIdsFromElements) {
  CurrentModelScope scope(m_model, nullptr);
  KCElementDescr element;
  element.el.id = 42;
  KCElementDescr withoutIds;
  struct Case {
    const KCElementDescr* element;
    VNTarquenResult result;
    std::string globalId;  // empty: a 22-character one
  } cases[] = {
      {&element, 0, ""},
      {&withoutIds, 32768, "UNKNOWN#2"},
      {nullptr, 32768, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    auto* wall = Wall();
    EXPECT_EQ(wall->SetGlobalIdFromElement(c.element), c.result);
    if (c.globalId.empty())
      EXPECT_EQ(std::strlen(wall->GlobalId()), 22u);
    else
      EXPECT_STREQ(wall->GlobalId(), c.globalId.c_str());
  }
  // Outside an export (no model, no design) the identity is globally unique.
  CurrentModelScope none(nullptr, nullptr);
  auto* loose = IfcWall::Create(nullptr);
  ASSERT_NE(loose->GetHostIdList(), nullptr);
  EXPECT_EQ(std::strlen(loose->GlobalId()), 22u);
  delete loose;
}

TEST_F(Identity, FindByGlobalId) {
  CurrentModelScope scope(m_model, nullptr);
  auto* wall = Wall();
  wall->GlobalId("2O2Fr$t4X7Zf8NOew3FLOH");
  EXPECT_EQ(IfcRoot::FindByGlobalId(m_model->design, IfcWall::Domain(), "2O2Fr$t4X7Zf8NOew3FLOH"), wall);
  EXPECT_EQ(IfcRoot::FindByGlobalId(m_model->design, IfcRoot::Domain(), "2O2Fr$t4X7Zf8NOew3FLOH"), wall);
  EXPECT_EQ(IfcRoot::FindByGlobalId(m_model->design, IfcWall::Domain(), "2o2Fr$t4X7Zf8NOew3FLOH"), nullptr);
  EXPECT_EQ(IfcRoot::FindByGlobalId(m_model->design, IfcWall::Domain(), nullptr), nullptr);
}

TEST_F(Identity, OwnerHistoryFromEmptyTexts) {
  ASSERT_EQ(VNTarquenModel_transactionData(m_model, L"", L"", L"", L"", L"", L"", L"", nullptr, nullptr), 0);
  IfcOwnerHistory* history = m_model->ownerHistory;
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(VNTarquenModel_transactionData(m_model, L"B", L"B", L"B", L"B", L"B", L"B", L"B", nullptr, nullptr), 0);
  EXPECT_EQ(m_model->ownerHistory, history);  // the first one stays

  // Objects written anew at their creation date; empty texts leave the person's fields unset.
  EXPECT_EQ(history->ChangeAction(), IfcChangeActionEnum_ADDED);
  EXPECT_FALSE(history->isset_LastModifiedDate());
  EXPECT_GT(history->CreationDate(), 0);
  IfcPerson* person = history->OwningUser()->ThePerson();
  ASSERT_NE(person, nullptr);
  EXPECT_FALSE(person->isset_Id());
  EXPECT_FALSE(person->isset_MiddleNames());
  EXPECT_FALSE(person->isset_PrefixTitles());
  EXPECT_FALSE(person->isset_SuffixTitles());
  ASSERT_EQ(person->Roles().size(), 1u);
  EXPECT_EQ(person->Roles()[0]->Role(), IfcRoleEnum_ARCHITECT);
  EXPECT_STREQ(history->OwningUser()->TheOrganization()->Name(), "Corvane Systems Inc.");
  IfcApplication* application = history->OwningApplication();
  EXPECT_STREQ(application->ApplicationFullName(), "Tallbrook Designer");
  EXPECT_STREQ(application->ApplicationIdentifier(), "KEM");
  EXPECT_EQ(application->ApplicationDeveloper(), history->OwningUser()->TheOrganization());

  // Written with a rooted entity, the file is valid.
  {
    CurrentModelScope scope(m_model, nullptr);
    auto* wall = Wall();
    wall->InitGlobalIdAndOwner();
    EXPECT_EQ(wall->OwnerHistory(), history);
  }
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  hsa::testing::ExpectValidIfcFile((m_scratch->Path() / "identity.ifc").string(), "IFC2X3", false);
}

TEST_F(Identity, OwnerHistoryNames) {
  ASSERT_EQ(VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"Augusta", L"Lady", L"",
                                           nullptr, nullptr),
            0);
  IfcPerson* person = m_model->ownerHistory->OwningUser()->ThePerson();
  EXPECT_STREQ(person->GivenName(), "Ada");
  EXPECT_STREQ(person->FamilyName(), "Lovelace");
  EXPECT_STREQ(person->Id(), "AL");
  ASSERT_EQ(person->MiddleNames().size(), 1u);
  EXPECT_STREQ(person->MiddleNames()[0], "Augusta");
  EXPECT_STREQ(person->PrefixTitles()[0], "Lady");
  EXPECT_FALSE(person->isset_SuffixTitles());
  EXPECT_EQ(VNTarquenModel_transactionData(nullptr, L"", L"", L"", L"", L"", L"", L"", nullptr, nullptr), 32768);
  // A model that is not open has no data set to keep an owner history in.
  VNTarquenModel* closed = VNTarquenModel_construct(m_parser);
  EXPECT_EQ(VNTarquenModel_transactionData(closed, L"", L"", L"", L"", L"", L"", L"", nullptr, nullptr), 32768);
  EXPECT_EQ(closed->ownerHistory, nullptr);
  VNTarquenModel_free(&closed);
}

TEST_F(Identity, MaterialAssociation) {
  CurrentModelScope scope(m_model, nullptr);
  auto* wall = Wall();
  EXPECT_FALSE(wall->GetMaterial());
  EXPECT_EQ(wall->SetMaterial(IfcMaterialSelect()), 32768);
  EXPECT_EQ(RoseCursor(m_model->design, IfcRelAssociatesMaterial::Domain()).Size(), 0u);

  auto* brick = IfcMaterial::Create(m_model->design);
  brick->Name("Brick");
  auto first = IfcMaterialSelect::Create(m_model->design);
  first._IfcMaterial(brick);
  ASSERT_EQ(wall->SetMaterial(first), 0);
  EXPECT_EQ(wall->GetMaterial()._IfcMaterial(), brick);

  auto* stone = IfcMaterial::Create(m_model->design);
  auto second = IfcMaterialSelect::Create(m_model->design);
  second._IfcMaterial(stone);
  ASSERT_EQ(wall->SetMaterial(second), 0);  // the relation is reused
  EXPECT_EQ(wall->GetMaterial()._IfcMaterial(), stone);
  RoseCursor relations(m_model->design, IfcRelAssociatesMaterial::Domain());
  EXPECT_EQ(relations.Size(), 1u);
  auto* relation = rose_cast<IfcRelAssociatesMaterial>(relations.Next());
  EXPECT_EQ(std::strlen(relation->GlobalId()), 22u);
}
