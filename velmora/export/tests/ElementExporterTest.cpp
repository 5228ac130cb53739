// The exporter of a whole element: the names, description, tag, object type
// and GlobalId it gives its object, and its placement.
#include <velmora/export/ExpKemElement.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcObject.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportItem.h>
#include <velmora/geometry/LocalPlacement.h>

#include "CollectionTestSupport.h"

namespace {

// A labelled wall without catalog data, a shape of a catalog item and a solid
// with neither.
const std::string kElements = R"(
  {"id": 101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
   "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 0, 0], "end": [6000, 0, 0]},
     "thickness": 200, "height": 2800, "offsetType": 2}]}},
  {"id": 102, "pos": 2, "type": 6, "level": 1,
   "dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"}]},
   "vertices": [[1000, 2000, 0], [1500, 2000, 0], [1500, 2500, 0], [1000, 2500, 0], [1000, 2000, 0]]},
  {"id": 103, "pos": 3, "type": 19, "level": 1,
   "profile": {"type": 6, "vertices": [[0, 0, 0], [500, 0, 0], [500, 500, 0], [0, 500, 0]]}, "extrude": [0, 0, 700]})";

class ElementExporter : public ctest::ReferencingFixture {
 protected:
  std::string DesignText() const override { return ctest::Design(kElements); }
  // The example's settings under a script without procedures, so that the
  // attributes are the writer's own.
  void Configure() override {
    const auto folder = Scratch().Path() / "script";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_MappingScript.set") << "# No procedures.\n";
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING",
                                  pw::FromUtf8(folder.string() + "/;" HSA_SOURCE_DIR "/examples/settings/"));
  }
  // Exports the element of that id with its decided class; its object.
  RoseObject* Write(uint64_t id, CExportItem& item) {
    if (!item.InitFromElement(ctest::ReadElement(id), nullptr)) return nullptr;
    m_exporter = std::make_unique<CExpKemElement>(item.GetMapping(), item.GetElement());
    std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(m_exporter.get()));
    return writer && writer->Export() == 1 ? writer->GetObject() : nullptr;
  }
  std::unique_ptr<CExpKemElement> m_exporter;
};

TEST_F(ElementExporter, NamesDescriptionTagAndObjectType) {
  struct Case {
    uint64_t id;
    const char* name;
    const char* description;
    const char* objectType;  // nullptr: unset
  };
  const Case cases[] = {
      {101, "Brick", "101*small!Main", nullptr},
      {102, "Default", "102*small!Main", "Wall"},
      {103, "Element type: 19", "103*small!Main", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CExportItem item;
    auto* object = rose_cast<ifc4::IfcElement>(Write(c.id, item));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->Name(), c.name);
    EXPECT_STREQ(object->Description(), c.description);
    EXPECT_STREQ(object->Tag(), c.description);
    EXPECT_EQ(object->isset_ObjectType(), c.objectType != nullptr);
    if (c.objectType) {
      EXPECT_STREQ(object->ObjectType(), c.objectType);
    }
    EXPECT_EQ(std::string(object->GlobalId()).size(), 22u);
  }
}

// An element that is no cell is placed at the low corner of its range.
TEST_F(ElementExporter, PlacedAtTheLowCornerOfItsRange) {
  CExportItem item;
  ASSERT_NE(Write(102, item), nullptr);
  DRange3d range;
  ASSERT_TRUE(m_exporter->GetWorldRange(range));
  ASSERT_NE(m_exporter->GetPlacement(), nullptr);
  const Transform& placed = m_exporter->GetPlacement()->HostTransform();
  EXPECT_EQ(placed.form3d[0][3], range.low.x);
  EXPECT_EQ(placed.form3d[1][3], range.low.y);
  EXPECT_EQ(placed.form3d[2][3], range.low.z);
  EXPECT_GT(range.low.x, 0.0);
}

// The id path's text is made once and backs the Description.
TEST_F(ElementExporter, IdPathOfTheElement) {
  CExportItem item;
  ASSERT_NE(Write(101, item), nullptr);
  EXPECT_STREQ(m_exporter->GetIdPathText(), L"101");
  EXPECT_EQ(m_exporter->GetIdList(), m_exporter->GetIdList());
}

// A wall whose three leaves are its members, all of its class.
class Composition : public ElementExporter {
 protected:
  std::string DesignText() const override {
    std::string elements = kElements;
    for (int id : {111, 112, 113})
      elements += R"(,
  {"id": )" + std::to_string(id) +
                  R"(, "pos": )" + std::to_string(id) +
                  R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
   "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 0, 0], "end": [6000, 0, 0]},
     "thickness": 100, "height": 2800, "offsetType": 2}]}})";
    return ctest::Design(elements);
  }
  // Material constituents excluded by the view, or allowed.
  virtual bool Constituents() const { return false; }
  void Configure() override {
    if (Constituents()) return;
    const auto folder = Scratch().Path() / "settings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_NoConstituents.set") << "VERSION 3.0\nEXCLUDE_DOMAIN IfcMaterialConstituent;\n";
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING",
                                  pw::FromUtf8(folder.string() + "/;" HSA_SOURCE_DIR "/examples/settings/"));
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_NoConstituents.set");
  }
  // Exports the wall with its members; the wall.
  ifc4::IfcWall* ExportCompound() {
    CExportItemList list;
    CExportItem* wall = nullptr;
    for (uint64_t id : {101, 111, 112, 113}) {
      auto item = std::make_unique<CExportItem>();
      EXPECT_TRUE(item->InitFromElement(ctest::ReadElement(id), nullptr)) << id;
      CExportItem* added = list.Append(std::move(item));
      if (wall)
        wall->AddMember(added);
      else
        wall = added;
    }
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(wall->GetMembers()->Count(), 3u);
    EXPECT_EQ(ExportItemList_Export(list, kPassAll, nullptr, nullptr, nullptr, false), 1);
    const auto walls = etest::All<ifc4::IfcWall>(Design());
    return walls.empty() ? nullptr : walls.front();
  }
};

TEST_F(Composition, MembersAreObjectsUnderTheElementDecomposition) {
  ifc4::IfcWall* wall = ExportCompound();
  ASSERT_NE(wall, nullptr);
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 4u);
  const auto relations = etest::All<ifc4::IfcRelAggregates>(Design());
  ifc4::IfcRelAggregates* decomposition = nullptr;
  for (auto* rel : relations)
    if (rel->RelatingObject() == wall) decomposition = rel;
  ASSERT_NE(decomposition, nullptr);
  EXPECT_STREQ(decomposition->Description(), "element decomposition");
  EXPECT_STREQ(decomposition->Name(), wall->Name());
  EXPECT_TRUE(decomposition->isset_GlobalId());
  EXPECT_EQ(decomposition->RelatedObjects().size(), 3u);
  for (size_t i = 1; i < walls.size(); ++i) {
    EXPECT_TRUE(decomposition->RelatedObjects().contains(walls[i]));
    EXPECT_EQ(Context().Spatial()->GetContainer(walls[i]), Context().Spatial()->GetContainer(wall));
  }
}

// With material constituents the members become shape aspects, whose writer
// is still to come: nothing but the wall is written.
class ShapeAspectComposition : public Composition {
 protected:
  bool Constituents() const override { return true; }
};

TEST_F(ShapeAspectComposition, MembersAreNoObjectsOfTheirOwn) {
  ASSERT_NE(ExportCompound(), nullptr);
  EXPECT_EQ(etest::All<ifc4::IfcWall>(Design()).size(), 1u);
  for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design()))
    EXPECT_STRNE(rel->Description() ? rel->Description() : "", "element decomposition");
}

}  // namespace
