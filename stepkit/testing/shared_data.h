#pragma once
// The published EXPRESS schemas the tests read beside the checkout (HSA_SCHEMA_DIR). A test that
// needs them is skipped with the reason when they are absent. Use the macro in a test body or a
// fixture's SetUp: a skip, like a fatal failure, only leaves the function it is in, so a derived
// SetUp checks IsSkipped() before going on.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace hsa::testing {

// Why a test that needs the schemas cannot run; empty when they are there.
inline std::string SchemasMissing() {
  for (const char* name : {"IFC2X3_TC1.exp", "IFC4_ADD2_TC1.exp"})
    if (!std::filesystem::exists(std::filesystem::path(HSA_SCHEMA_DIR) / name))
      return std::string("EXPRESS schema ").append(name).append(" not found in ").append(HSA_SCHEMA_DIR);
  return {};
}

}  // namespace hsa::testing

#define HSA_REQUIRE_SCHEMAS()                                                                                    \
  do {                                                                                                           \
    if (const std::string missing = ::hsa::testing::SchemasMissing(); !missing.empty()) GTEST_SKIP() << missing; \
  } while (0)
