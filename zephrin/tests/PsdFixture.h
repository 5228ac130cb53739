#pragma once
// Tests over the property-set definition files of tests/data/psd/: one folder
// per scheme, an empty cache and an empty message centre for each test.

#include <zephrin/IfcPsd.h>
#include <zephrin/LogMsg.h>

#include <filesystem>
#include <string>
#include <vector>

#include <hsa/core/cfg.h>

#include "TestSupport.h"

namespace ztest {

inline std::wstring PsdFixtureFolder(const char* scheme) {
  return (std::filesystem::path(HSA_SOURCE_DIR) / "zephrin" / "tests" / "data" / "psd" / scheme).wstring();
}

class PsdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMsg_Close(1);
    hsaSystem_defineCfgVar(L"IFCDIR_PSD", PsdFixtureFolder("ifc2x3").c_str());
    hsaSystem_defineCfgVar(L"IFCDIR_PSD4", PsdFixtureFolder("ifc4").c_str());
    Corvane::IFC::CIfcPsd::FreeCache();
    hsa::TheJournal().Clear();
  }
  void TearDown() override {
    Corvane::IFC::CIfcPsd::FreeCache();
    hsaSystem_undefineCfgVar(L"IFCDIR_PSD");
    hsaSystem_undefineCfgVar(L"IFCDIR_PSD4");
  }

  // The brief texts shown so far at that priority.
  static std::vector<std::string> Shown(long long priority) {
    std::vector<std::string> out;
    for (const auto& m : MessageCentre())
      if (m.Number("priority") == priority) out.push_back(m.Get("brief"));
    return out;
  }
};

}  // namespace ztest
