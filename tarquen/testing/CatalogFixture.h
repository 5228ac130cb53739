// The fixture of the tests of catalog rows: a design of one empty model beside a catalog (and
// what else the test's design holds at its top level), loaded before each test.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <hsa/testhost.h>

#include "testing/ModelFixture.h"

namespace tarquen::testing {

// A design of one empty model beside the given top-level members: the catalog ("catalog":
// {"types": [...], "definitions": {...}}), classification systems, ...
inline void LoadCatalogDesign(const std::string& members) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "m", "elements": []}], )" + members + "}", "", &error))
      << error;
}

class CatalogFixture : public ModelFixture {
 protected:
  // `current`: the model is opened for writing under that name and made the current one.
  explicit CatalogFixture(const char* members, const char* current = nullptr)
      : m_members(members), m_current(current) {}
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadCatalogDesign(m_members);
    if (m_current && !HasFatalFailure()) OpenAsCurrent(m_current);
  }

 private:
  const char* m_members;
  const char* m_current;
};

}  // namespace tarquen::testing
