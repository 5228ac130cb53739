// GlobalId registration: duplicates repaired from the element, then afresh.
#include <cstring>

#include <hsa/framework/ids.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcWall.h"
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
    const int before = hsaAvlTree_getCount(m_model->globalIds);
    EXPECT_EQ(VNTarquenModel::AddRoot(m_model, first), 0) << c.what;
    EXPECT_EQ(VNTarquenModel::AddRoot(m_model, second), 0) << c.what;
    EXPECT_EQ(hsaAvlTree_getCount(m_model->globalIds), before + 2) << c.what;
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
