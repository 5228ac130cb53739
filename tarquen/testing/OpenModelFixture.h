// A model open for writing, in a scratch folder named after the test, with
// the current-model scope held as an export call holds it.
#pragma once

#include <memory>

#include "engine/CurrentModel.h"
#include "testing/ModelFixture.h"

namespace tarquen::testing {

class OpenModelFixture : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OpenForWrite(::testing::UnitTest::GetInstance()->current_test_info()->name());
    EnterScope();
  }
  void TearDown() override {
    LeaveScope();
    ModelFixture::TearDown();
  }
  void EnterScope() { m_scope = std::make_unique<CurrentModelScope>(m_model, nullptr); }
  void LeaveScope() { m_scope.reset(); }

 private:
  std::unique_ptr<CurrentModelScope> m_scope;
};

}  // namespace tarquen::testing
