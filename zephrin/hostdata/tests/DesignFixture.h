// A fresh host session holding one design given as text, emptied again after each test: the host is
// process-wide, as the real one is.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <hsa/testhost.h>

namespace hostdata::testing {

class DesignFixture : public ::testing::Test {
 protected:
  explicit DesignFixture(const char* design) : m_design(design) {}
  void SetUp() override {
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(m_design, "", &error)) << error;
  }
  void TearDown() override { hsa::Session::Get().Reset(); }

 private:
  const char* m_design;
};

}  // namespace hostdata::testing
