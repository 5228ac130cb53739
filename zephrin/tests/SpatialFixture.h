#pragma once
// A design with a spatial structure: building Tower with storeys at 0, 3000
// and 6000 UOR (the last below an attic that is no storey), building Twins with
// two storeys 5e-8 UOR apart, and building Empty without storeys.

#include <string>

#include <hsa/core/cfg.h>
#include <hsa/testhost.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace ztest {

inline std::string SpatialDesign(const std::string& references, const std::string& modelName = "Default") {
  return R"({"format": "hsa-design/1",
  "models": [{"id": 0, "name": ")" +
         modelName + R"(", "units": {"master": 2125, "storage": 2125, "uorPerStorage": 1}, "elements": []}],
  "references": [)" +
         references + R"(],
  "spatial": {"project": {"name": ["Sample", "Project"], "ids": [{"value": 9001}],
    "site": {"name": ["Site"], "ids": [{"value": 9002}], "buildings": [
      {"name": ["Tower"], "ids": [{"value": 9010}], "baseElevation": 100, "floors": [
        {"name": ["F0"], "ids": [{"value": 9011}], "floorType": 1, "elevation": 0, "baseElevation": 0},
        {"name": ["F3"], "description": "Third floor", "ids": [{"value": 9012}], "floorType": 1,
         "elevation": 3000, "baseElevation": 2900},
        {"name": ["Attic"], "ids": [{"value": 9014}], "floorType": 2, "elevation": 9999,
         "subFloors": [{"name": ["F6"], "ids": [{"value": 9013}], "floorType": 4, "elevation": 6000}]}]},
      {"name": ["Twins"], "ids": [{"value": 9020}], "floors": [
        {"name": ["A"], "ids": [{"value": 9022}], "floorType": 1, "elevation": 3000},
        {"name": ["B"], "ids": [{"value": 9021}], "floorType": 1, "elevation": 3000.00000005}]},
      {"name": ["Empty"], "ids": [{"value": 9030}], "floors": []}]}}}
})";
}

class SpatialTest : public ::testing::Test {
 protected:
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }

  // Loads the design as <scratch>/<file>.
  void Load(const std::string& text, const std::string& file = "tower.plx") {
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, (m_root.Path() / file).string(), &error)) << error;
  }

  ScratchFolder m_root{"spatial"};
};

}  // namespace ztest
