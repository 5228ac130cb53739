#pragma once
// A test that loads one design text into the host and reads elements of it by id; every
// descriptor read is freed and the host reset at the end.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/testhost.h>

namespace ztest {

class DesignFixture : public ::testing::Test {
 protected:
  DesignFixture(const char* design, const char* fileName) : m_design(design), m_fileName(fileName) {}
  void SetUp() override {
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(m_design, m_fileName, &error)) << error;
  }
  void TearDown() override {
    for (KCElementDescr*& d : m_read) hsaElmdscr_freeAll(&d);
    hsa::Session::Get().Reset();
  }
  KCElementDescr* Element(uint64_t id) {
    HsaAssociation a{id, 0};
    KCElementDescr* d = nullptr;
    EXPECT_EQ(hsaAssoc_getElementDescr(&d, &a, hsaModelRef_getActive()), HSA_SUCCESS) << id;
    m_read.push_back(d);
    return d;
  }

 private:
  std::string m_design;
  std::string m_fileName;
  std::vector<KCElementDescr*> m_read;
};

}  // namespace ztest
