// What an element exporter gives the representations: its body (made once,
// cleaned, faceted where the view wants facets), the body of a whole element
// in its own coordinates, the section and shared-definition names, shape
// aspects and whether a body is required.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/geom/brep.h>
#include <hsa/journal.h>
#include <hsa/testhost.h>
#include <ifc4/IfcBuildingElementProxy.h>
#include <ifc4/IfcGrid.h>
#include <ifc4/IfcProduct.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcProductRepresentationSelect.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcShapeAspect.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemElement.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportAsShapeAspect.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/ExportPropsBag.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/SweepBody.h>
#include <velmora/script/MapValue.h>
#include <velmora/testing/TestExporter.h>

#include "CollectionTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

constexpr int kSolid = 1, kSheet = 2, kWire = 3;

using BrepList = hsa::testing::Owned<hsaVNBrepList_free>;

// A new list of one B-rep of the type: a slab, a rectangle or a line.
vnbreplist* OneOf(int type) {
  vnbreplist* list = nullptr;
  if (type == kSolid) {
    const DRange3d range{{0, 0, 0}, {1000, 500, 200}};
    hsaVNBrepList_constructSlab(&list, &range);
  } else if (type == kSheet) {
    hsaVNBrepList_constructRectangle(&list, 300, 400);
  } else {
    const DPoint3d points[2] = {{0, 0, 0}, {700, 0, 0}};
    hsaVNBrepList_constructFromLineStringList(&list, points, 2);
  }
  return list;
}

vnbreplist* ListOf(const std::vector<int>& types) {
  vnbreplist* list = nullptr;
  for (int type : types) {
    vnbreplist* one = OneOf(type);
    if (!list)
      list = one;
    else
      hsaVNBrepList_append(list, &one);
  }
  return list;
}

std::vector<int> TypesOf(vnbreplist* list) {
  std::vector<int> types;
  for (vnbrep* b = hsaVNBrepList_getNext(list, nullptr); b; b = hsaVNBrepList_getNext(list, b))
    types.push_back(hsaVNBrep_getType(b));
  return types;
}

using vtest::TestExporter;

class ExporterBody : public vtest::ExportContextFixture {};

TEST_F(ExporterBody, CleanedToSolidsAndSheetsOrWires) {
  const struct {
    std::vector<int> given, kept;
  } cases[] = {
      {{kSolid, kWire, kWire}, {kSolid}},
      {{kWire, kWire}, {kWire, kWire}},
      {{kSheet, kWire, kSolid}, {kSolid, kSheet}},
      {{kSheet}, {kSheet}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    TestExporter exporter;
    exporter.makeBreps = [&] { return ListOf(c.given); };
    EXPECT_EQ(TypesOf(exporter.GetBody()), c.kept);
  }
}

TEST_F(ExporterBody, MadeOnceAlsoWhenEmpty) {
  TestExporter exporter;
  EXPECT_EQ(exporter.GetBody(), nullptr);
  EXPECT_EQ(exporter.GetBody(), nullptr);
  EXPECT_EQ(exporter.GetGrossBody(), nullptr);
  EXPECT_EQ(exporter.GetGrossBody(), nullptr);
  EXPECT_EQ(exporter.breps, 2);  // once for the body, once for the gross body
}

TEST_F(ExporterBody, SetTakeAndGrossBody) {
  TestExporter exporter;
  exporter.makeBreps = [] { return OneOf(kSolid); };
  vnbreplist* given = ListOf({kSheet, kWire});
  exporter.SetBody(&given, false);
  EXPECT_EQ(given, nullptr);
  EXPECT_EQ(TypesOf(exporter.GetBody()), (std::vector<int>{kSheet}));
  EXPECT_EQ(exporter.breps, 0);
  given = OneOf(kSolid);
  exporter.SetBody(&given, true);
  EXPECT_EQ(TypesOf(exporter.GetBody()), (std::vector<int>{kSheet, kSolid}));
  // The gross body is a copy of the body, not the body itself.
  ASSERT_NE(exporter.GetGrossBody(), nullptr);
  EXPECT_NE(exporter.GetGrossBody(), exporter.GetBody());
  EXPECT_EQ(TypesOf(exporter.GetGrossBody()), (std::vector<int>{kSheet, kSolid}));

  BrepList taken(exporter.TakeBody());
  EXPECT_EQ(TypesOf(taken.get()), (std::vector<int>{kSheet, kSolid}));
  // Taken away, the body is made again from the exporter's B-reps.
  EXPECT_EQ(TypesOf(exporter.GetBody()), (std::vector<int>{kSolid}));
  EXPECT_EQ(exporter.breps, 1);
}

// The base world range is the body's range through the placement.
TEST_F(ExporterBody, WorldRangeAndTransformFollowThePlacement) {
  TestExporter exporter;
  exporter.makeBreps = [] { return OneOf(kSolid); };
  Transform shifted = Transform::Identity();
  shifted.form3d[0][3] = 5000;
  exporter.Place(shifted);
  DRange3d range;
  ASSERT_TRUE(exporter.GetWorldRange(range));
  EXPECT_DOUBLE_EQ(range.low.x, 5000);
  EXPECT_DOUBLE_EQ(range.high.x, 6000);

  Transform up = Transform::Identity(), down = Transform::Identity();
  up.form3d[2][3] = 100;
  down.form3d[2][3] = -100;
  exporter.Transform(up, down);
  ASSERT_EQ(exporter.GetBodyRange(range), 0);
  EXPECT_DOUBLE_EQ(range.low.z, 100);
  // The placement takes the inverse on, so the body stays where it was.
  EXPECT_DOUBLE_EQ(exporter.GetPlacement()->Placement().form3d[2][3], -100);
  ASSERT_TRUE(exporter.GetWorldRange(range));
  EXPECT_DOUBLE_EQ(range.low.z, 0);
}

// Counts the features an exporter's sweep body frees with it.
int g_freedFeatures = 0;
struct CountedFeatures : IFeatures {
  ~CountedFeatures() override { ++g_freedFeatures; }
  ifc4::IfcRepresentationItem* Apply(ifc4::IfcRepresentationItem* item) override { return item; }
};

// The sweep bodies are collected once, move with the exporter and go with it.
TEST_F(ExporterBody, SweepBodiesMoveAndGoWithTheExporter) {
  g_freedFeatures = 0;
  {
    TestExporter exporter;
    int collected = 0;
    exporter.makeSweepBodies = [&collected](SweepBodyList& bodies) {
      ++collected;
      vnbreplist* sheet = OneOf(kSheet);
      auto* body = new CSweepBody(sheet, nullptr);
      body->SetPath(new CSweepBodyPathLine({1, 0, 0}, 200));
      body->SetFeatures(new CountedFeatures);
      bodies.push_back(body);
    };
    ASSERT_EQ(exporter.GetSweepBodies().size(), 1u);
    EXPECT_EQ(&exporter.GetSweepBodies(), &exporter.GetSweepBodies());
    EXPECT_EQ(collected, 1);

    Transform turn = Transform::Identity(), back = Transform::Identity();
    turn.form3d[0][0] = 0, turn.form3d[0][1] = -1, turn.form3d[1][0] = 1, turn.form3d[1][1] = 0;
    turn.form3d[2][3] = 100;
    ASSERT_TRUE(back.InverseOf(turn));
    exporter.Transform(turn, back);
    const CSweepBody* body = exporter.GetSweepBodies()[0];
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(body->Breps(), &range), HSA_SUCCESS);
    EXPECT_DOUBLE_EQ(range.low.z, 100);
    const auto* line = dynamic_cast<const CSweepBodyPathLine*>(body->Path());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->direction, (DVec3d{0, 1, 0}));
    EXPECT_EQ(g_freedFeatures, 0);
  }
  EXPECT_EQ(g_freedFeatures, 1);
}

TEST_F(ExporterBody, RequiredUnlessProxySiteGridOrComposed) {
  const struct {
    RoseDomain* cls;
    bool members, required;
  } cases[] = {
      {ifc4::IfcWall::Domain(), false, true},  {ifc4::IfcBuildingElementProxy::Domain(), false, false},
      {ifc4::IfcSite::Domain(), false, false}, {ifc4::IfcGrid::Domain(), false, false},
      {ifc4::IfcWall::Domain(), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls->Name());
    CClassMapping mapping(c.cls);
    TestExporter exporter(&mapping);
    CExportItemList members;
    if (c.members) {
      members.Append(std::make_unique<CExportItem>());
      exporter.SetMemberItems(&members);
    }
    EXPECT_EQ(exporter.IsBodyRequired(), c.required);
  }
}

TEST_F(ExporterBody, ShapeAspectsNumberedWithTheirMaterial) {
  TestExporter exporter;
  ASSERT_NE(exporter.AddShapeAspect(L"Concrete"), nullptr);
  CShapeAspectRecord* second = exporter.AddShapeAspect(L"Steel");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->aspect->Name(), "Part 2.Steel");
  EXPECT_EQ(second->aspect->ProductDefinitional(), ROSE_UNKNOWN);
  ASSERT_EQ(exporter.GetShapeAspects().size(), 2u);
  EXPECT_STREQ(exporter.GetShapeAspects()[0].aspect->Name(), "Part 1.Concrete");
  EXPECT_EQ(exporter.GetShapeAspects()[0].name, L"Concrete");
}

// The writer collects the shape of a product, drops a proxy without body,
// writes a standard case without body as its general class (the schema asks a
// standard case for the material usage its parts cannot give), and a standard
// wall whose materials are no layers across it as a wall; it reports a missing
// body of any other product.
TEST_F(ExporterBody, WriterCollectsChecksAndWritesTheShape) {
  const struct {
    const wchar_t* cls;
    bool body, layers, written, reported;
    const char* writtenAs;  // null: as mapped
  } cases[] = {
      {L"IfcBuildingElementProxy", false, false, false, false, nullptr},
      {L"IfcBuildingElementProxy", true, false, true, false, nullptr},
      {L"IfcWall", false, false, true, true, nullptr},
      {L"IfcWall", true, false, true, false, nullptr},
      {L"IfcWallStandardCase", false, true, true, true, "IfcWall"},
      {L"IfcWallStandardCase", true, true, true, false, "IfcWallStandardCase"},
      {L"IfcWallStandardCase", true, false, true, false, "IfcWall"},
      {L"IfcSlabStandardCase", false, false, true, true, "IfcSlab"},
      {L"IfcColumnStandardCase", false, false, true, true, "IfcColumn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cls << (c.body ? " with body" : "") << (c.layers ? " of layers" : ""));
    hsa::TheJournal().Clear();
    CClassMappingElem mapping(nullptr);
    ASSERT_TRUE(mapping.SetClassAndType(c.cls));
    TestExporter exporter(&mapping);
    if (c.body) exporter.makeBreps = [] { return OneOf(kSolid); };
    exporter.layered = c.layers;
    std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(&exporter));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->Export(), c.written ? 1 : 0);
    EXPECT_EQ(mapping.IfcClass() != nullptr, c.written);
    EXPECT_EQ(ctest::MessagesStartingWith("Failed to create body representation").size(), c.reported ? 1u : 0u);
    auto* product = rose_cast<ifc4::IfcProduct>(writer->GetObject());
    EXPECT_EQ(product != nullptr, c.written);
    if (!product) continue;
    if (c.writtenAs) {
      EXPECT_STREQ(product->RoseObject::Domain()->Name(), c.writtenAs);
    }
    EXPECT_EQ(ProductShape_FindRepresentation(product, "Body") != nullptr, c.body);
    EXPECT_EQ(ProductShape_FindRepresentation(product, "Box") != nullptr, c.body);
  }
}

// Parts of one material become numbered aspects of their parent's shape with
// their volumes (and the length of a straight sweep); a part without body
// writes nothing.
TEST_F(ExporterBody, PartsAsShapeAspectsOfTheParent) {
  CClassMapping mapping(ifc4::IfcWall::Domain());
  TestExporter parent(&mapping);
  parent.makeBreps = [] { return OneOf(kSolid); };
  std::unique_ptr<CExportAsIfcEntity> parentWriter(CExportAsIfcEntity::CreateWriter(&parent));
  ASSERT_EQ(parentWriter->Export(), 1);
  auto* product = rose_cast<ifc4::IfcProduct>(parentWriter->GetObject());
  ASSERT_NE(product, nullptr);
  int parts = 0;
  for (bool body : {true, true, false}) {
    TestExporter part(&mapping);
    part.material = L"Oak";
    if (body) part.makeBreps = [] { return OneOf(kSolid); };
    // The first part is one straight sweep: its length is known.
    if (parts++ == 0)
      part.makeSweepBodies = [](SweepBodyList& bodies) {
        vnbreplist* sheet = OneOf(kSheet);
        auto* sweep = new CSweepBody(sheet, nullptr);
        sweep->SetPath(new CSweepBodyPathLine({0, 0, 1}, 700));
        bodies.push_back(sweep);
      };
    part.SetParent(parentWriter.get(), nullptr, false, true);
    std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(&part));
    ASSERT_NE(dynamic_cast<CExportAsShapeAspect*>(writer.get()), nullptr);
    EXPECT_EQ(writer->Export(), body ? 1 : 0);
    // Placed where the parent is.
    ASSERT_NE(part.GetPlacement(), nullptr);
    EXPECT_EQ(part.GetPlacement()->Placement(), parent.GetPlacement()->Placement());
  }
  const std::vector<CShapeAspectRecord>& aspects = parent.GetShapeAspects();
  ASSERT_EQ(aspects.size(), 2u);
  for (size_t i = 0; i < aspects.size(); ++i) {
    EXPECT_STREQ(aspects[i].aspect->Name(), i == 0 ? "Part 1.Oak" : "Part 2.Oak");
    EXPECT_EQ(aspects[i].name, L"Oak");
    EXPECT_DOUBLE_EQ(aspects[i].volume, 1000.0 * 500 * 200);
    EXPECT_EQ(aspects[i].length, i == 0 ? 700.0 : -2.0);
    ASSERT_EQ(aspects[i].aspect->ShapeRepresentations().size(), 1u);
    EXPECT_EQ(aspects[i].aspect->PartOfProductDefinitionShape()._IfcProductDefinitionShape(),
              product->Representation());
  }
  // The parent's body and both parts' bodies in the parent's "Body".
  EXPECT_EQ(ProductShape_FindRepresentation(product, "Body")->Items().size(), 3u);
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// With advanced faces excluded an exact body is faceted with the export's tolerances.
class FacetedBody : public ExporterBody {
 protected:
  std::string DesignText() const override {
    return ctest::Design(R"({"id": 301, "pos": 1, "type": 19, "level": 1,
      "profile": {"type": 6, "vertices": [[500, 0, 0], [1000, 0, 0], [1000, 0, 1000], [500, 0, 1000]]},
      "revolve": {"point": [0, 0, 0], "axis": [0, 0, 1], "angle": 1.5}})");
  }
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_RV4Filter.set"); }
  std::pair<double, double> GeometryTolerances() const override { return {1.0, 0.0}; }
};

// A revolved solid: exact until it is faceted.
vnbreplist* Revolved() {
  ctest::Descriptor cone(ctest::ReadElement(301));
  vnbreplist* list = nullptr;
  hsaVNBrepList_constructFromElmdscr2(&list, cone, nullptr);
  return list;
}

TEST_F(FacetedBody, ExactBodiesFaceted) {
  ASSERT_FALSE(CExpKemEntity::AdvancedFacesAllowed());
  bool facetted = true;
  BrepList revolved(Revolved());
  ASSERT_EQ(hsaVNBrepList_isFacetted(revolved.get(), &facetted), 0);
  ASSERT_FALSE(facetted);
  TestExporter exporter;
  exporter.makeBreps = Revolved;
  ASSERT_NE(exporter.GetBody(), nullptr);
  ASSERT_EQ(hsaVNBrepList_isFacetted(exporter.GetBody(), &facetted), 0);
  EXPECT_TRUE(facetted);
  EXPECT_TRUE(ctest::MessagesStartingWith("Can not get facet").empty());
}

// Tolerances the host cannot facet with: message 239 and no body.
class UnfacetableBody : public FacetedBody {
 protected:
  std::pair<double, double> GeometryTolerances() const override {
    return {std::numeric_limits<double>::quiet_NaN(), 1.0};
  }
};

TEST_F(UnfacetableBody, Message239AndNoBody) {
  TestExporter exporter;
  exporter.makeBreps = Revolved;
  EXPECT_EQ(exporter.GetBody(), nullptr);
  EXPECT_EQ(ctest::MessagesStartingWith("Can not get facet representation of the body").size(), 1u);
  // Facetted bodies are left alone.
  TestExporter slab;
  slab.makeBreps = [] { return OneOf(kSolid); };
  EXPECT_NE(slab.GetBody(), nullptr);
}

// A shape of a brick part, a cell of a brick and a plaster part, and an
// instance of a shared definition.
const std::string kElements = R"(
  {"id": 201, "pos": 1, "type": 6, "level": 1, "part": {"family": "Wall", "part": "Brick"},
   "dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"}]},
   "vertices": [[1000, 2000, 0], [1500, 2000, 0], [1500, 2500, 0], [1000, 2500, 0], [1000, 2000, 0]]},
  {"id": 202, "pos": 2, "type": 2, "level": 1, "name": "C", "origin": [0, 0, 0], "components": [
    {"id": 211, "type": 6, "level": 1, "part": {"family": "Wall", "part": "Brick"},
     "vertices": [[0, 0, 0], [100, 0, 0], [100, 100, 0], [0, 100, 0], [0, 0, 0]]},
    {"id": 212, "type": 6, "level": 1, "part": {"family": "Wall", "part": "Plaster"},
     "vertices": [[0, 0, 10], [100, 0, 10], [100, 100, 10], [0, 100, 10], [0, 0, 10]]}]},
  {"id": 203, "pos": 3, "type": 35, "level": 1, "name": "BOX", "origin": [3000, 0, 0]})";

const std::string kParts = R"("parts": [{"family": "Wall", "part": "Brick", "renderMaterial": "Brick"},
            {"family": "Wall", "part": "Plaster", "renderMaterial": "Plaster"}])";
const std::string kDefinitions = R"("sharedCellDefinitions": [{"name": "BOX", "label": "", "components": [
    {"type": 6, "level": 1, "vertices": [[0, 0, 0], [400, 0, 0], [400, 400, 0], [0, 400, 0], [0, 0, 0]]}]}])";

// A whole element whose property values are the test's.
class ElementWithProperties : public CExpKemElement {
 public:
  using CExpKemElement::CExpKemElement;
  CExportProps* GetPropertyExporter() override { return &bag; }
  CExportPropsBag bag{L"", L"", nullptr};
};

class ElementBody : public ctest::ReferencingFixture {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown"})", kParts, "", kDefinitions);
  }
  // The exporter of the element of that id, placed.
  ElementWithProperties& Exporter(uint64_t id) {
    m_item = std::make_unique<CExportItem>();
    EXPECT_TRUE(m_item->InitFromElement(ctest::ReadElement(id), nullptr));
    m_exporter = std::make_unique<ElementWithProperties>(m_item->GetMapping(), m_item->GetElement());
    m_exporter->ComputePlacement();
    return *m_exporter;
  }
  std::unique_ptr<CExportItem> m_item;
  std::unique_ptr<ElementWithProperties> m_exporter;
};

// Bodies are in the element's own coordinates: the shape is placed at its low corner.
TEST_F(ElementBody, BodyInTheElementsOwnCoordinates) {
  CExpKemEntity& exporter = Exporter(201);
  ASSERT_NE(exporter.GetBody(), nullptr);
  EXPECT_EQ(hsaVNBrepList_getType(exporter.GetBody()), kSheet);
  DRange3d range;
  ASSERT_EQ(exporter.GetBodyRange(range), 0);
  EXPECT_NEAR(range.low.x, 0, 1e-9);
  EXPECT_NEAR(range.high.y, 500, 1e-9);
  WString name;
  EXPECT_FALSE(exporter.GetSharedCellName(name));
}

TEST_F(ElementBody, SharedDefinitionConvertedForItsBody) {
  CExpKemEntity& exporter = Exporter(203);
  WString name;
  ASSERT_TRUE(exporter.GetSharedCellName(name));
  EXPECT_EQ(name, L"BOX");
  ASSERT_NE(exporter.GetBody(), nullptr);
  DRange3d range;
  ASSERT_EQ(exporter.GetBodyRange(range), 0);
  EXPECT_NEAR(range.high.x - range.low.x, 400, 1e-9);
  EXPECT_NEAR(range.low.x, 0, 1e-9);
}

TEST_F(ElementBody, SectionNameFromTheProperties) {
  ElementWithProperties& exporter = Exporter(201);
  WString section = L"old";
  exporter.GetSectionName(section);
  EXPECT_EQ(section, L"");
  exporter.bag.AddValue(L"StructuralFramingCommon", L"sectionname", L"", CMapValue(L"HEA 200"));
  exporter.GetSectionName(section);
  EXPECT_EQ(section, L"HEA 200");
}

}  // namespace
