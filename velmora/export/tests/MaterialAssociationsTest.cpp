// Material associations: shared layer sets and usages, material lists and
// single materials, profile sets of beams and columns, constituent sets of
// shape aspects, one IfcMaterial per name.
#include <velmora/export/MaterialAssociations.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ifc4/IfcColumn.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcMaterialConstituent.h>
#include <ifc4/IfcMaterialConstituentSet.h>
#include <ifc4/IfcMaterialLayer.h>
#include <ifc4/IfcMaterialLayerSet.h>
#include <ifc4/IfcMaterialLayerSetUsage.h>
#include <ifc4/IfcMaterialList.h>
#include <ifc4/IfcMaterialProfile.h>
#include <ifc4/IfcMaterialProfileSet.h>
#include <ifc4/IfcMaterialSelect.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcRectangleProfileDef.h>
#include <ifc4/IfcRelAssociatesMaterial.h>
#include <ifc4/IfcShapeAspect.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportProps.h>
#include <velmora/step/StepCodec.h>

#include "ExportTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using Strings = std::vector<std::string>;

// Names fills only the name part of a CMaterialSource. Direction and sense default to -1; the
// tests that pass no values for them expect a plain layer set relation and no layer set usage.
CMaterialSource Names(std::vector<CMaterialNameEntry> entries, int direction = -1, int sense = -1) {
  CMaterialSource source;
  source.names.entries = std::move(entries);
  source.names.direction = direction;
  source.names.sense = sense;
  return source;
}

// "Name -> definition class (objects)" per relation, in design order.
Strings Relations(RoseDesign* design) {
  Strings out;
  for (auto* relation : etest::All<ifc4::IfcRelAssociatesMaterial>(design)) {
    RoseSelect* select = relation->RelatingMaterial().get();
    // A relation whose select is null, or whose select holds no object, is written with "$" as its
    // class, so the string can always be built and the comparison fails in a readable way.
    RoseObject* definition = select ? select->GetObject() : nullptr;
    out.push_back(std::string(relation->Name()) + " -> " + (definition ? definition->Domain()->Name() : "$") + " x" +
                  std::to_string(relation->RelatedObjects().size()));
  }
  return out;
}

// One CMaterialAssociations serves every Associate call within a test. Equal sources given to it
// are expected to be found again and shared rather than written twice.
class MaterialAssociationsTest : public vtest::ExportContextFixture {
 protected:
  CMaterialAssociations m_materials;
};

TEST_F(MaterialAssociationsTest, EqualLayersShareOneLayerSetAndUsage) {
  auto* first = ifc4::IfcWall::Create(Design());
  auto* second = ifc4::IfcWall::Create(Design());
  auto* third = ifc4::IfcWall::Create(Design());
  // The two Brick entries agree in name and thickness, so both layers must point at one
  // IfcMaterial (checked at 80), giving two materials in all. The third field, 1 on Air, shows up
  // as IsVentilated true.
  const std::vector<CMaterialNameEntry> layers = {{L"Brick", 115.0, 0}, {L"Air", 40.0, 1}, {L"Brick", 115.0, 0}};
  // Direction 1 and sense 0 ask for a usage. The two walls with equal layers and equal parameters
  // share one usage, whose name is "Axis2+" plus the offset, 0 here, then ":" and the layer set
  // name.
  m_materials.Associate(first, Names(layers, 1, 0));
  m_materials.Associate(second, Names(layers, 1, 0));
  // Without usage parameters the layer set's own relation.
  m_materials.Associate(third, Names(layers));
  const auto sets = etest::All<ifc4::IfcMaterialLayerSet>(Design());
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_STREQ(sets[0]->LayerSetName(), "Brick:115, Air:40, Brick:115");
  EXPECT_EQ(sets[0]->MaterialLayers().size(), 3u);
  EXPECT_EQ(sets[0]->MaterialLayers()[0]->Material(), sets[0]->MaterialLayers()[2]->Material());
  EXPECT_EQ(sets[0]->MaterialLayers()[1]->IsVentilated(), ROSE_TRUE);
  EXPECT_EQ(etest::All<ifc4::IfcMaterialLayerSetUsage>(Design()).size(), 1u);
  EXPECT_EQ(etest::All<ifc4::IfcMaterial>(Design()).size(), 2u);
  // Relations are listed in design order: the usage relation made by the first wall comes before
  // the layer set relation made by the third wall.
  EXPECT_EQ(Relations(Design()), (Strings{"Axis2+0:Brick:115, Air:40, Brick:115 -> IfcMaterialLayerSetUsage x2",
                                          "Brick:115, Air:40, Brick:115 -> IfcMaterialLayerSet x1"}));
  EXPECT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Thicknesses and offsets name the shared layer sets and usages as the C library's "%g" writes them.
TEST_F(MaterialAssociationsTest, NumbersInNamesAreWrittenInTheGeneralStyle) {
  // Traced through "%g": 123456789.0 keeps six significant digits, giving 1.23457e+08; 999999.5
  // rounds up to 1e+06; 0.30000000000000004 prints as 0.3; and -0.0 keeps its sign, giving "+-0".
  const struct {
    double thickness, offset;
    const char* layerSet;
    const char* usage;
  } cases[] = {
      {115.0, 0.0, "Brick:115", "Axis2+0:Brick:115"},
      {0.1, -0.0575, "Brick:0.1", "Axis2+-0.0575:Brick:0.1"},
      {0.30000000000000004, -0.0, "Brick:0.3", "Axis2+-0:Brick:0.3"},
      {1e-05, 2.5e-07, "Brick:1e-05", "Axis2+2.5e-07:Brick:1e-05"},
      {123456789.0, 100000.0, "Brick:1.23457e+08", "Axis2+100000:Brick:1.23457e+08"},
      {999999.5, 1000000.0, "Brick:1e+06", "Axis2+1e+06:Brick:1e+06"},
      {99999.95, 0.00001234, "Brick:99999.9", "Axis2+1.234e-05:Brick:99999.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layerSet);
    // A fresh CMaterialAssociations per case stops a set from an earlier case being reused. Layer
    // sets still pile up in the design, so the newest one is read with sets.back().
    CMaterialAssociations materials;
    CMaterialSource source = Names({{L"Brick", c.thickness, 0}}, 1, 0);
    source.names.offset = c.offset;
    materials.Associate(ifc4::IfcWall::Create(Design()), source);
    const auto sets = etest::All<ifc4::IfcMaterialLayerSet>(Design());
    ASSERT_FALSE(sets.empty());
    EXPECT_STREQ(sets.back()->LayerSetName(), c.layerSet);
    EXPECT_EQ(Relations(Design()), Strings{std::string(c.usage) + " -> IfcMaterialLayerSetUsage x1"});
    // Only the relations are trashed, so that Relations at the next case sees that case's single
    // usage relation alone.
    for (auto* relation : etest::All<ifc4::IfcRelAssociatesMaterial>(Design())) relation->MoveToTrash();
  }
}

TEST_F(MaterialAssociationsTest, NamesWithoutThicknessesAndSplitNames) {
  struct Case {
    const char* what;
    RoseDomain* cls;
    std::vector<CMaterialNameEntry> entries;
    Strings relations;
  };
  // Several names without thicknesses give an IfcMaterialList, and one name gives an IfcMaterial.
  // A single entry holding "; " is split and trimmed, and a trailing "," leaves one name.
  const std::vector<Case> cases = {
      {"wall without thicknesses, two names",
       ifc4::IfcWall::Domain(),
       {{L"Brick"}, {L"Plaster"}},
       {"Brick;Plaster -> IfcMaterialList x1"}},
      {"wall without thickness, one name", ifc4::IfcWall::Domain(), {{L"Brick"}}, {"Brick -> IfcMaterial x1"}},
      {"slab of two names in one",
       ifc4::IfcSlab::Domain(),
       {{L"Concrete; Screed"}},
       {"Concrete;Screed -> IfcMaterialList x1"}},
      {"trailing separator", ifc4::IfcSlab::Domain(), {{L"Concrete,"}}, {"Concrete -> IfcMaterial x1"}},
  };
  for (const Case& c : cases) {
    CMaterialAssociations materials;
    // The object is created from the case's domain, so one loop covers both walls and slabs.
    RoseObject* object = RoseObject::Create(c.cls, Design());
    materials.Associate(object, Names(c.entries));
    EXPECT_EQ(Relations(Design()), c.relations) << c.what;
    // Relations are trashed between cases so each expectation lists only its own case's relation.
    for (auto* relation : etest::All<ifc4::IfcRelAssociatesMaterial>(Design())) relation->MoveToTrash();
  }
}

TEST_F(MaterialAssociationsTest, EqualNamesGiveOneMaterialAndNothingForAnEmptySource) {
  auto* wall = ifc4::IfcWall::Create(Design());
  auto* slab = ifc4::IfcSlab::Create(Design());
  m_materials.Associate(wall, Names({{L"Oak"}}));
  // The same name on a second element reuses both the IfcMaterial and the relation, which is why
  // the relation counts two objects.
  m_materials.Associate(slab, Names({{L"Oak"}}));
  // An empty source adds nothing, so the slab is not counted a second time.
  m_materials.Associate(slab, Names({}));
  // Only elements take materials.
  m_materials.Associate(ifc4::IfcShapeAspect::Create(Design()), Names({{L"Ash"}}));
  // The shape aspect named Ash made no material, so Oak stays the only one.
  EXPECT_EQ(etest::All<ifc4::IfcMaterial>(Design()).size(), 1u);
  EXPECT_EQ(Relations(Design()), Strings{"Oak -> IfcMaterial x2"});
}

// A column whose body is one extruded rectangle.
ifc4::IfcColumn* SweptColumn(RoseDesign* design) {
  // A 0.3 by 0.3 rectangle swept by one IfcExtrudedAreaSolid, inside a "Body" representation, is
  // the swept body that leads to a profile set.
  auto* profile = ifc4::IfcRectangleProfileDef::Create(design);
  profile->XDim(0.3);
  profile->YDim(0.3);
  auto* solid = ifc4::IfcExtrudedAreaSolid::Create(design);
  solid->SweptArea(profile);
  auto* body = ifc4::IfcShapeRepresentation::Create(design);
  body->RepresentationIdentifier("Body");
  body->init_Items().push_back(solid);
  auto* shape = ifc4::IfcProductDefinitionShape::Create(design);
  shape->init_Representations().push_back(body);
  auto* column = ifc4::IfcColumn::Create(design);
  column->Representation(shape);
  return column;
}

TEST_F(MaterialAssociationsTest, ColumnsGetProfileSetsOfTheirOwn) {
  auto* first = SweptColumn(Design());
  auto* second = SweptColumn(Design());
  // Unlike layer sets, equal names on swept columns give two profile sets and two relations, while
  // the material Steel is still written once.
  m_materials.Associate(first, Names({{L"Steel"}}));
  m_materials.Associate(second, Names({{L"Steel"}}));
  // A column without a swept body takes the default path.
  m_materials.Associate(ifc4::IfcColumn::Create(Design()), Names({{L"Steel"}}));
  const auto profiles = etest::All<ifc4::IfcMaterialProfile>(Design());
  ASSERT_EQ(profiles.size(), 2u);
  for (auto* profile : profiles) {
    EXPECT_EQ(profile->Priority(), 50);
    EXPECT_STREQ(profile->Category(), "LoadBearing");
    EXPECT_STREQ(profile->Name(), "Steel");
  }
  EXPECT_EQ(etest::All<ifc4::IfcMaterialProfileSet>(Design()).size(), 2u);
  EXPECT_EQ(etest::All<ifc4::IfcMaterial>(Design()).size(), 1u);
  EXPECT_EQ(Relations(Design()), (Strings{"Steel -> IfcMaterialProfileSet x1", "Steel -> IfcMaterialProfileSet x1",
                                          "Steel -> IfcMaterial x1"}));
  const auto relations = etest::All<ifc4::IfcRelAssociatesMaterial>(Design());
  // The two profile set relations must be distinct objects with distinct GlobalIds, not one
  // relation reused.
  EXPECT_STRNE(relations[0]->GlobalId(), relations[1]->GlobalId());
}

// Shape aspects of the given names and volumes.
std::vector<CShapeAspectRecord> Aspects(RoseDesign* design, std::vector<std::pair<const wchar_t*, double>> parts) {
  std::vector<CShapeAspectRecord> aspects;
  for (const auto& [name, volume] : parts) {
    auto* aspect = ifc4::IfcShapeAspect::Create(design);
    // The wide name is encoded as UTF-8 before it is stored as the aspect's IFC Name.
    aspect->Name(wcs2ifc_Encode(name, CP_UTF8));
    // Every record carries the aspect, its wide name, its volume and -2.0 as the fourth field.
    aspects.push_back({aspect, name, volume, -2.0});
  }
  return aspects;
}

TEST_F(MaterialAssociationsTest, AspectsGiveASharedConstituentSet) {
  auto* first = ifc4::IfcWall::Create(Design());
  auto* second = ifc4::IfcWall::Create(Design());
  // Both walls get equal aspects, and each call builds new IfcShapeAspect objects, yet one
  // constituent set must result.
  for (auto* wall : {first, second}) {
    // When aspects are given, the name entries give no material of their own: only Core and Finish
    // are counted at 224.
    CMaterialSource source = Names({{L"Ignored"}});
    source.aspects = Aspects(Design(), {{L"Core", 3.0}, {L"Finish", 1.0}});
    m_materials.Associate(wall, std::move(source));
  }
  const auto sets = etest::All<ifc4::IfcMaterialConstituentSet>(Design());
  ASSERT_EQ(sets.size(), 1u);
  // Fractions are the share of total volume, 3/(3+1) = 0.75 and 1/4 = 0.25, and they also appear
  // in the set's name.
  EXPECT_STREQ(sets[0]->Name(), "Core:0.75;Finish:0.25");
  ASSERT_EQ(sets[0]->MaterialConstituents().size(), 2u);
  EXPECT_DOUBLE_EQ(sets[0]->MaterialConstituents()[0]->Fraction(), 0.75);
  EXPECT_STREQ(sets[0]->MaterialConstituents()[1]->Name(), "Finish");
  EXPECT_EQ(Relations(Design()), Strings{"Core:0.75;Finish:0.25 -> IfcMaterialConstituentSet x2"});
  EXPECT_EQ(etest::All<ifc4::IfcMaterial>(Design()).size(), 2u);
  EXPECT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(MaterialAssociationsTest, TheCollectorAsksTheWriterForItsMaterials) {
  CRelationshipCollector collector;
  WrittenObject written;
  written.object = ifc4::IfcWall::Create(Design());
  written.hasAggregatingObject = true;
  // Without a materials callback, PerElement makes no relation.
  collector.PerElement(written);  // a writer that offers no materials
  // The callback fills the source and returns true. The second PerElement call turns that into one
  // IfcMaterial relation.
  written.materials = [](CMaterialSource& source) {
    source.names.entries = {{L"Brick"}};
    return true;
  };
  collector.PerElement(written);
  EXPECT_EQ(Relations(Design()), Strings{"Brick -> IfcMaterial x1"});
}

// With IfcMaterialList excluded, several names become one material.
using MaterialListExcluded = ptest::PropertyFixture;

TEST_F(MaterialListExcluded, NamesAreJoinedIntoOneMaterial) {
  CMaterialAssociations materials;
  auto* slab = ifc4::IfcSlab::Create(Design());
  materials.Associate(slab, Names({{L"A;B"}}));
  // No list is written. "A;B" stays one IfcMaterial with its separator kept as given, instead of
  // being split as in the slab case above.
  EXPECT_TRUE(etest::All<ifc4::IfcMaterialList>(Design()).empty());
  const auto all = etest::All<ifc4::IfcMaterial>(Design());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_STREQ(all[0]->Name(), "A;B");
  EXPECT_EQ(Relations(Design()), Strings{"A;B -> IfcMaterial x1"});
}

}  // namespace
