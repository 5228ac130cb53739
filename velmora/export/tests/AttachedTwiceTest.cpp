// One design attached twice: its wall is written once per attachment with the
// same catalog instance GUID, and still every GlobalId of the file is unique
// and each wall keeps its own from export to export.
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <ifc4/IfcRoot.h>
#include <ifc4/IfcWall.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/testing/ExportFixture.h>

#include "ExportTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

const char* kWallGuid = "{0b6f5a44-6a1d-4c59-9d0e-2f7a3c1e8b01}";

// The attached design: one wall of catalog type Wall with its own GUID.
std::string AttachedDesign() {
  return std::string(R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "Wing",
    "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "Walls", "displayed": true}], "elements": [
      {"id": 301, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
       "dataGroups": {"guid": ")") +
         kWallGuid + R"(", "instances": [{"catalogType": "Wall", "catalogItem": "Default"}]},
       "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 0, 0], "end": [4000, 0, 0]},
         "thickness": 200, "height": 2800, "offsetType": 2}]}}]}]})";
}

// The small design with the wing attached twice, side by side.
std::string MasterDesign() {
  std::string text = vtest::SmallDesign();
  const std::string references = R"(
  "references": [
    {"attachmentId": 21, "number": 1, "file": "wing.plx", "model": "Wing", "logicalName": "EAST",
     "transform": [1, 0, 0, 10000, 0, 1, 0, 0, 0, 0, 1, 0], "displayed": true},
    {"attachmentId": 22, "number": 2, "file": "wing.plx", "model": "Wing", "logicalName": "WEST",
     "transform": [1, 0, 0, -10000, 0, 1, 0, 0, 0, 0, 1, 0], "displayed": true}],)";
  text.insert(text.find(R"(  "spatial")"), references.substr(1) + "\n");
  return text;
}

class AttachedTwice : public vtest::DesignFixture {
 protected:
  void SetUp() override {
    std::ofstream(ScratchPath("wing.plx")) << AttachedDesign();
    vtest::DesignFixture::SetUp();
  }
  std::string DesignText() const override { return MasterDesign(); }

  // GlobalId of every wall by its Tag (its id path), and all GlobalIds of the file.
  struct Ids {
    std::map<std::string, std::string> walls;
    std::multiset<std::string> all;
  };
  Ids Export(const std::string& name) {
    const std::string path = ScratchPath(name);
    vtest::HeaderList header;
    VelmoraAPI_Export(pw::FromUtf8(path).c_str(), 1.0, 1000.0, header.Get(), false, false);
    hsa::testing::ExpectValidIfcFile(path, "IFC4");
    Ids ids;
    RoseDesign* design = RoseDesign::Read(path);
    EXPECT_NE(design, nullptr);
    if (!design) return ids;
    for (auto* wall : etest::All<ifc4::IfcWall>(design)) ids.walls[wall->Tag()] = wall->GlobalId();
    for (auto* root : etest::All<ifc4::IfcRoot>(design)) ids.all.insert(root->GlobalId());
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
    return ids;
  }
};

TEST_F(AttachedTwice, DistinctGlobalIdsThatStay) {
  const Ids first = Export("first.ifc");
  // The master's own wall and the wing's wall of each attachment.
  ASSERT_EQ(first.walls.size(), 3u);
  std::set<std::string> wallIds;
  for (const auto& [tag, id] : first.walls) wallIds.insert(id);
  EXPECT_EQ(wallIds.size(), 3u);
  // The first written keeps the GUID of its catalog instance.
  GUID guid{};
  ASSERT_EQ(hsaVNWString_setVNGUID(&guid, pw::FromUtf8(kWallGuid).c_str()), HSA_SUCCESS);
  EXPECT_EQ(wallIds.count(CGlobalIdGenerator::Compress(guid)), 1u);
  EXPECT_EQ(std::set<std::string>(first.all.begin(), first.all.end()).size(), first.all.size());

  const Ids second = Export("second.ifc");
  EXPECT_EQ(second.walls, first.walls);
}

}  // namespace
