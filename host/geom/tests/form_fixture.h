#pragma once
// Designs of form elements (one element per recipe text) loaded into the host, and their
// elements read by file position; everything read is freed and the host reset at the end.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/testhost.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace geomtest {

inline std::string Design(const std::vector<std::string>& recipes) {
  std::string els;
  for (size_t i = 0; i < recipes.size(); ++i) {
    if (i) els += ",";
    els +=
        R"({"id": )" + std::to_string(100 + i) + R"(, "pos": )" + std::to_string(i + 1) +
        R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [)" +
        recipes[i] + "]}}";
  }
  return R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M", "type": 0, "is3d": true,
    "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}, "levels": [{"id": 1, "name": "L"}],
    "elements": [)" +
         els + "]}]}";
}

// `design` loaded under `fileName` in the temporary folder.
inline void LoadText(const std::string& design, const std::string& fileName) {
  std::string error;
  const auto path = (std::filesystem::temp_directory_path() / fileName).string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path, &error)) << error;
}

// The repository's example design as text; empty when it is absent.
inline std::string ExampleText() {
  std::ifstream in(std::string(HSA_SOURCE_DIR) + "/examples/house.plx");
  std::stringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// A design of one 3D model holding `elements` (JSON element objects, comma-separated) on levels
// 1 "L" and 3 "C"; `extra` adds model keys (e.g. shared-cell definitions, ending with a comma).
inline void LoadElements(const std::string& elements, const std::string& fileName, const std::string& extra = "") {
  hsa::Session::Get().Reset();
  const std::string design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0,
    "name": "M", "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}, {"id": 3, "name": "C"}], )" +
                             extra + R"("elements": [)" + elements + "]}]}";
  LoadText(design, fileName);
}

class FormFixture : public ::testing::Test {
 protected:
  explicit FormFixture(std::string fileName) : fileName_(std::move(fileName)) {}
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override {
    for (auto* d : read_) hsaElmdscr_freeAll(&d);
    hsa::Session::Get().Reset();
  }
  void Load(const std::vector<std::string>& recipes) { LoadText(Design(recipes), fileName_); }
  void LoadDesign(const std::string& design) { LoadText(design, fileName_); }
  KCElementDescr* Element(uint32_t pos) {
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, pos, hsaModelRef_getActive()) != HSA_SUCCESS) return nullptr;
    read_.push_back(d);
    return d;
  }
  std::vector<KCElementDescr*> read_;

 private:
  std::string fileName_;
};

}  // namespace geomtest
