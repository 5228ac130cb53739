// The class writer's fixed sequence and the type objects it shares between
// elements, on fixture exporters whose class mappings are set directly.
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/TypeObjects.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/geom/brep.h>
#include <hsa/core/cvx.h>
#include <hsa/geomtypes.h>
#include <hsa/port/text.h>
#include <ifc4/IfcBuildingElementProxy.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelDefinesByType.h>
#include <ifc4/IfcTypeObject.h>
#include <ifc4/IfcWall.h>
#include <ifc4/IfcWallType.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/testing/ExportFixture.h>

#include "ExportTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using etest::FixtureMapping;

// An exporter placed at a point, optionally under its parent's placement,
// with a body of a small slab.
class FixtureExporter : public CExpKemEntity {
 public:
  FixtureExporter(CClassMapping* mapping, double x) : CExpKemEntity(mapping), m_x(x) {}
  vnbreplist* CreateBreps() override {
    vnbreplist* slab = nullptr;
    const DRange3d range{{0, 0, 0}, {1000, 200, 300}};
    hsaVNBrepList_constructSlab(&slab, &range);
    return slab;
  }
  void ComputePlacement() override {
    if (!m_placement) {
      ::Transform t;
      cvxTransform_initIdentity(&t);
      t.form3d[0][3] = m_x;
      m_placement = std::make_unique<CLocalPlacement>(t);
    }
    CExpKemEntity::ComputePlacement();
  }

 private:
  double m_x;
};

// The base writer with a writer key of its own.
class KeyedWriter : public CExportAsIfcEntity {
 public:
  KeyedWriter(CExpKemEntity* exporter, std::wstring key) : CExportAsIfcEntity(exporter), m_key(std::move(key)) {}
  void AppendTypeKey(std::wstring& key) override { key += m_key; }

 private:
  std::wstring m_key;
};

class ClassWriter : public vtest::ExportContextFixture {
 protected:
  // Writes one element of the mapping with the base writer (or a keyed one);
  // its object, null when none was written.
  RoseObject* Write(FixtureMapping& mapping, const wchar_t* key = nullptr) {
    FixtureExporter exporter(&mapping, 1000.0 * m_exporters.size());
    std::unique_ptr<CExportAsIfcEntity> writer(key ? new KeyedWriter(&exporter, key)
                                                   : CExportAsIfcEntity::CreateWriter(&exporter));
    m_exporters.push_back(1);
    if (!writer) return nullptr;
    EXPECT_EQ(exporter.GetWriter(), writer.get());
    return writer->Export() == 1 ? writer->GetObject() : nullptr;
  }
  // The type object the written object is related to, null when none.
  static ifc4::IfcTypeObject* TypeOf(RoseObject* object, RoseDesign* design) {
    for (auto* rel : etest::All<ifc4::IfcRelDefinesByType>(design))
      if (rel->RelatedObjects().contains(rose_cast<ifc4::IfcObject>(object))) return rel->RelatingType();
    return nullptr;
  }
  std::vector<int> m_exporters;
  // The messages of the writers: the note on georeferencing that the first
  // product shape of an export gives is left out.
  static std::vector<std::string> WriterMessages() {
    std::vector<std::string> messages = etest::Briefs();
    // Not the writer's: the design's georeference, and its storey assignment file, which it has none of.
    std::erase_if(messages, [](const std::string& m) {
      return m.rfind("Geographic Coordinate System", 0) == 0 || m.rfind("The spatial assignment file", 0) == 0;
    });
    return messages;
  }
};

// The writer's sequence: class, predefined type, type object, placement.
TEST_F(ClassWriter, ObjectOfTheMappedClassWithItsPredefinedType) {
  struct Case {
    const wchar_t* classText;
    const char* cls;
    const char* predefined;  // nullptr: the class has no PredefinedType
    bool typed;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {L"IfcWall", "IfcWall", "NOTDEFINED", true, {}},
      {L"IfcWall.PARTITIONING", "IfcWall", "PARTITIONING", true, {}},
      {L"IfcWall.Ifc_VOID", "IfcWall", "NOTDEFINED", false, {}},
      {L"IfcAnnotation", "IfcAnnotation", nullptr, false, {}},
      {L"IfcWallType", "IfcWallType", "NOTDEFINED", false, {"Mapping warning: IfcWallType is not an IfcObject"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.classText));
    FixtureMapping mapping(c.classText, L"Default");
    hsa::TheJournal().Clear();
    RoseObject* object = Write(mapping);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->Domain()->Name(), c.cls);
    const RoseAttribute* attribute = object->Domain()->FindAttribute("PredefinedType");
    EXPECT_EQ(attribute != nullptr, c.predefined != nullptr);
    if (attribute && c.predefined) {
      EXPECT_STREQ(attribute->Underlying()->EnumeratorName(object->GetEnum(attribute)), c.predefined);
    }
    ifc4::IfcTypeObject* type = TypeOf(object, Design());
    EXPECT_EQ(type != nullptr, c.typed);
    // Placed where it is a product.
    auto* product = rose_cast<ifc4::IfcProduct>(object);
    EXPECT_EQ(product && product->ObjectPlacement(), product != nullptr);
    EXPECT_EQ(WriterMessages(), c.messages);
  }
}

TEST_F(ClassWriter, NothingWithoutClass) {
  FixtureMapping mapping(L"Ifc_VOID", L"Default");
  FixtureExporter exporter(&mapping, 0.0);
  EXPECT_EQ(CExportAsIfcEntity::CreateWriter(&exporter), nullptr);
  CExportAsIfcEntity writer(&exporter);
  EXPECT_EQ(writer.Export(), 0);
  EXPECT_EQ(writer.GetObject(), nullptr);
}

// A part joins its parent's aggregation, is placed under the parent and is
// contained where the parent is.
TEST_F(ClassWriter, PartJoinsItsParent) {
  FixtureMapping wall(L"IfcWall", L"Default");
  FixtureExporter parentExporter(&wall, 5000.0);
  CExportAsIfcEntity parentWriter(&parentExporter);
  ASSERT_EQ(parentWriter.Export(), 1);
  auto* parent = rose_cast<ifc4::IfcWall>(parentWriter.GetObject());
  auto* aggregate = ifc4::IfcRelAggregates::Create(Design());
  aggregate->RelatingObject(parent);

  FixtureMapping proxy(L"IfcBuildingElementProxy", nullptr);
  FixtureExporter partExporter(&proxy, 6000.0);
  partExporter.SetParent(&parentWriter, aggregate, true, false);
  CExportAsIfcEntity partWriter(&partExporter);
  ASSERT_EQ(partWriter.Export(), 1);
  auto* part = rose_cast<ifc4::IfcBuildingElementProxy>(partWriter.GetObject());
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(aggregate->RelatedObjects().contains(part));
  EXPECT_EQ(part->ObjectPlacement<ifc4::IfcLocalPlacement>()->PlacementRelTo(), parent->ObjectPlacement());
  EXPECT_EQ(partExporter.GetPlacement()->Parent(), parentExporter.GetPlacement());
  ASSERT_NE(Context().Spatial()->GetContainer(parent), nullptr);
  EXPECT_EQ(Context().Spatial()->GetContainer(part), Context().Spatial()->GetContainer(parent));
}

// Which elements share a type object, and its name.
TEST_F(ClassWriter, TypeObjectsSharedByKeyAndNamed) {
  // Two walls of one catalog item: one type, one relation holding both.
  FixtureMapping wall(L"IfcWall", L"Default");
  RoseObject* first = Write(wall);
  RoseObject* second = Write(wall);
  ifc4::IfcTypeObject* wallType = TypeOf(first, Design());
  ASSERT_NE(wallType, nullptr);
  EXPECT_STREQ(static_cast<RoseObject*>(wallType)->Domain()->Name(), "IfcWallType");
  EXPECT_STREQ(wallType->Name(), "Default");
  EXPECT_EQ(TypeOf(second, Design()), wallType);
  EXPECT_EQ(etest::All<ifc4::IfcRelDefinesByType>(Design()).size(), 1u);
  auto* relation = etest::All<ifc4::IfcRelDefinesByType>(Design())[0];
  EXPECT_EQ(relation->RelatedObjects().size(), 2u);
  EXPECT_STREQ(relation->Name(), "Default");
  EXPECT_TRUE(wallType->isset_GlobalId());
  EXPECT_TRUE(relation->isset_GlobalId());

  // No catalog item: family and part; neither: no type object.
  FixtureMapping byPart(L"IfcWall", nullptr, L"Brick 240", L"Masonry");
  EXPECT_STREQ(TypeOf(Write(byPart), Design())->Name(), "Masonry:Brick 240");
  FixtureMapping unnamed(L"IfcWall", nullptr);
  EXPECT_EQ(TypeOf(Write(unnamed), Design()), nullptr);

  // One name under two type classes: two types, neither with a suffix.
  FixtureMapping slab(L"IfcSlab", L"Default");
  ifc4::IfcTypeObject* slabType = TypeOf(Write(slab), Design());
  ASSERT_NE(slabType, nullptr);
  EXPECT_NE(slabType, wallType);
  EXPECT_STREQ(slabType->Name(), "Default");
  EXPECT_EQ(Context().TypeObjects()->Count(), 3u);
}

TEST_F(ClassWriter, WriterKeysNumberTheTypesOfOneName) {
  FixtureMapping wall(L"IfcWall", L"Default");
  std::vector<std::string> names;
  std::vector<ifc4::IfcTypeObject*> types;
  for (const wchar_t* key : {L"900x2100", L"1000x2100", L"1200x2100", L"900x2100"}) {
    types.push_back(TypeOf(Write(wall, key), Design()));
    ASSERT_NE(types.back(), nullptr);
    names.push_back(types.back()->Name());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Default", "Default (1)", "Default (2)", "Default"}));
  EXPECT_EQ(types[3], types[0]);
  // Distinct names give distinct GlobalIds.
  EXPECT_STRNE(types[0]->GlobalId(), types[1]->GlobalId());
}

// A catalog item the catalog does not hold: 155 once, the type still made.
TEST_F(ClassWriter, MissingCatalogItemWarnedOnce) {
  FixtureMapping wall(L"IfcWall", L"Lost");
  hsa::TheJournal().Clear();
  RoseObject* first = Write(wall);
  RoseObject* second = Write(wall);
  EXPECT_EQ(WriterMessages(), std::vector<std::string>{"Catalog item Lost or DataGroup type Wall not found"});
  ifc4::IfcTypeObject* type = TypeOf(first, Design());
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(TypeOf(second, Design()), type);
  EXPECT_STREQ(type->Name(), "Lost");
  EXPECT_TRUE(type->isset_GlobalId());
}

// Type objects and writers end up in a valid file.
TEST_F(ClassWriter, WrittenFileIsValid) {
  FixtureMapping wall(L"IfcWall.PARTITIONING", L"Default");
  Write(wall);
  Write(wall);
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

}  // namespace
