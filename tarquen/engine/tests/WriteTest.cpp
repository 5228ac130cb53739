// A file written through the exported interface from construction to free:
// checked by our EXPRESS check and the independent readers, read back with
// the same GlobalIds.
#include <filesystem>

#include <hsa/framework/ids.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcWall.h"
#include "ifccheck_gtest.h"
#include "testing/ModelFixture.h"

using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {
class Write : public ModelFixture {};
}  // namespace

TEST_F(Write, ProductsWrittenAndReadBack) {
  Scratch scratch("write");
  const std::wstring path = scratch.W("products");
  ASSERT_EQ(VNTarquenModel_open(m_model, path.c_str(), true), 0);
  ASSERT_EQ(
      VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"Dr", L"", nullptr, nullptr),
      0);
  std::vector<std::string> written;
  const wchar_t* classes[] = {L"IfcWall", L"IfcSlab", L"IfcColumn", L"IfcBuildingElementProxy"};
  uint64_t id = 100;
  for (const wchar_t* cls : classes) {
    KCElementDescr element;
    element.el.id = ++id;
    CurrentModelScope scope(m_model, &element);
    ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(m_model, cls, L"", L"", false);
    ASSERT_NE(product, nullptr);
    product->Name(pw::ToUtf8(cls).substr(3));
    ASSERT_EQ(product->SetGlobalIdFromElement(&element), 0);
    product->InitGlobalIdAndOwner();
    ASSERT_EQ(VNTarquenModel::AddRoot(m_model, product), 0);
    written.push_back(product->GlobalId());
  }
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  ASSERT_EQ(VNTarquenModel_free(&m_model), 0);

  const std::string file = (scratch.Path() / "products.ifc").string();
  ASSERT_TRUE(std::filesystem::exists(file));
  hsa::testing::ExpectValidIfcFile(file, "IFC2X3", false);

  m_model = VNTarquenModel_construct(m_parser);
  ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(file).c_str(), false), 0);
  EXPECT_EQ(GlobalIdTree_getCount(m_model->globalIds), static_cast<int>(written.size()));
  for (const std::string& globalId : written) {
    ifc2x3::IfcRoot* root =
        ifc2x3::IfcRoot::FindByGlobalId(m_model->design, ifc2x3::IfcProduct::Domain(), globalId.c_str());
    ASSERT_NE(root, nullptr) << globalId;
    EXPECT_NE(root->OwnerHistory(), nullptr);
  }
  // Read again after a close, which frees the tree: the file's entities are registered anew.
  ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(file).c_str(), false), 0);
  ASSERT_NE(m_model->globalIds, nullptr);
  EXPECT_EQ(GlobalIdTree_getCount(m_model->globalIds), static_cast<int>(written.size()));
}

// Whatever owner history a root had (none, made before the model's; another one), the save gives
// every root the model's, roots of small and large classes mixed, past the first and last few.
TEST_F(Write, SaveGivesEveryRootTheOwnerHistoryOfTheModel) {
  Scratch scratch("owners");
  ASSERT_EQ(VNTarquenModel_open(m_model, scratch.W("owners").c_str(), true), 0);
  auto* other = ifc2x3::IfcOwnerHistory::Create(m_model->design);
  std::vector<ifc2x3::IfcRoot*> roots;
  for (int i = 0; i < 60; ++i) {
    ifc2x3::IfcRoot* root = i % 2 ? static_cast<ifc2x3::IfcRoot*>(ifc2x3::IfcRelVoidsElement::Create(m_model->design))
                                  : ifc2x3::IfcWall::Create(m_model->design);
    ASSERT_NE(root, nullptr);
    if (i % 3 == 0) root->OwnerHistory(other);
    roots.push_back(root);
  }
  ASSERT_EQ(
      VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"Dr", L"", nullptr, nullptr),
      0);
  ASSERT_NE(m_model->ownerHistory, nullptr);
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  for (size_t i = 0; i < roots.size(); ++i) EXPECT_EQ(roots[i]->OwnerHistory(), m_model->ownerHistory) << i;
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
}
