// The property bag and the data-group property exporters: first values and
// lookup paths, quantity sets by name and value type, property names from
// paths, classifications with the limit and the preferred systems, and the
// detached type exporter.
#include <velmora/export/ExportPropsBag.h>
#include <velmora/export/ExportPropsDG.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/text.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcProject.h>
#include <ifc4/IfcRelAssociatesClassification.h>
#include <ifc4/IfcWall.h>
#include <ifc4/IfcWallType.h>

#include "ExportTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using Corvane::Building::Elements::BuildingEditElemHandle;
using Strings = std::vector<std::string>;

using ExportPropsBagTest = ptest::PropertyFixture;

// A value's path is its set name, then "/@", then the property name; only the first value added
// for a path is kept.
TEST_F(ExportPropsBagTest, FirstValueStaysAndIsFoundByItsExactPath) {
  CExportPropsBag bag(L"CurtainWallPart", nullptr, nullptr);
  bag.AddValue(L"CurtainWallPart", L"offset.x", L"bWorkingUnitsType", CMapValue(2.0));
  bag.AddValue(L"CurtainWallPart", L"offset.x", L"bWorkingUnitsType", CMapValue(5.0));
  CMapValue value;
  ASSERT_TRUE(bag.GetValue(L"CurtainWallPart/@offset.x", value));
  EXPECT_DOUBLE_EQ(value.ToDouble(), 2.0);
  // Lookup in the bag is case-sensitive, and a failed lookup resets the value to undefined, wiping
  // the 2.0 left from the earlier lookup.
  EXPECT_FALSE(bag.GetValue(L"curtainwallpart/@offset.x", value));
  EXPECT_TRUE(value.IsUndefined());
  const wchar_t* type = nullptr;
  const wchar_t* item = nullptr;
  // A bag built with a null item reports an empty item, not null, and it has no element.
  bag.GetCatalogTypeAndItem(type, item);
  EXPECT_STREQ(type, L"CurtainWallPart");
  EXPECT_STREQ(item, L"");
  EXPECT_EQ(bag.GetElement(), nullptr);
}

TEST_F(ExportPropsBagTest, QtoSetsInAnyCaseAreQuantitiesAndFilteredSetsAreLeftOut) {
  auto* wall = ifc4::IfcWall::Create(Design());
  CExportPropsBag bag(L"CurtainWallPart", L"Panel", nullptr);
  bag.AddValue(L"CurtainWallPart", L"offset.x", L"bWorkingUnitsType", CMapValue(2.0));
  // A set name starting with "qTO_" in any case becomes a quantity set; the unit type then picks
  // the quantity kind, length or area.
  bag.AddValue(L"qTO_Panel", L"Width", L"bWorkingUnitsType", CMapValue(1.5));
  bag.AddValue(L"qTO_Panel", L"Area", L"bAreaUnitsType", CMapValue(3.0));
  bag.AddValue(L"Pset_Hidden", L"A", L"string", CMapValue(L"a"));
  bag.Export(wall, nullptr);
  // Pset_Hidden is expected to be absent from the written sets.
  EXPECT_EQ(ptest::PropertySetTexts(wall), (Strings{"CurtainWallPart: offset.x single IfcLengthMeasure:2 [LENGTHUNIT]",
                                                    "qTO_Panel (quantities): area Area=3; "
                                                    "length Width=1.5"}));
  Save();
  // The saved file must also pass the IFC4 check.
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST(DataGroupNames, QuantitiesByNameAndValueType) {
  struct Case {
    const wchar_t* set;
    const wchar_t* word;
    bool quantity;
  };
  // A BaseQuantities prefix makes a quantity whatever the type; a Pset_ prefix never does; any
  // other name, or none, is decided by the value type, where working, area or volume unit types
  // count in any case and "string" does not.
  const Case cases[] = {
      {L"BaseQuantities", L"decimal", true},
      {L"basequantitiesOfWall", L"string", true},
      {L"Pset_WallCommon", L"bWorkingUnitsType", false},
      {L"pset_x", L"bAreaUnitsType", false},
      {L"Dimensions", L"bWorkingUnitsType", true},
      {L"Dimensions", L"BAREAUNITSTYPE", true},
      {L"Dimensions", L"bVolumeUnitsType", true},
      {L"Dimensions", L"string", false},
      {nullptr, L"bWorkingUnitsType", true},
  };
  for (const Case& c : cases) {
    CExportPropsDG::Property property;
    property.valueType = c.word;
    EXPECT_EQ(CExportPropsDG::IsQuantity(c.set, property), c.quantity)
        << (c.set ? pw::ToUtf8(c.set) : "(null)") << " " << pw::ToUtf8(c.word);
  }
}

TEST(DataGroupNames, PropertyNameFromPath) {
  struct Case {
    const wchar_t* path;
    const wchar_t* set;
    const wchar_t* name;
  };
  // The "set/@" prefix is stripped when the set matches case-insensitively, or when no set (or an
  // empty one) is given; for a different set the path stays whole, and "/@Width" with an empty
  // group also gives "Width".
  const Case cases[] = {
      {L"Pset_X/@Width", L"Pset_X", L"Width"},
      {L"PSET_x/@Width", L"Pset_X", L"Width"},
      {L"ArchDoor/Dimensions/@width", L"ArchDoor", L"Dimensions/@width"},
      {L"Other/@Width", L"Pset_X", L"Other/@Width"},
      {L"/@Width", L"Pset_X", L"Width"},
      {L"Group/@Width", nullptr, L"Width"},
      {L"Group/@Width", L"", L"Width"},
      {L"Width", nullptr, L"Width"},
  };
  for (const Case& c : cases) {
    CExportPropsDG::Property property;
    property.path = c.path;
    // Wrapping both sides in WString compares the text rather than the pointers.
    EXPECT_EQ(WString(CExportPropsDG::GetPropertyName(property, c.set)), WString(c.name)) << pw::ToUtf8(c.path);
  }
}

class ExportPropsDGTest : public ptest::DataGroupFixture {
 protected:
  // Builds a handle to the element with this id in the active model.
  static BuildingEditElemHandle Element(uint64_t id) { return BuildingEditElemHandle(id, hsaModelRef_getActive()); }
};

TEST_F(ExportPropsDGTest, DataGroupsBecomePropertySetsAndQuantitySets) {
  BuildingEditElemHandle element = Element(202);
  auto* wall = ifc4::IfcWall::Create(Design());
  CExportPropsDGofElem props(&element, true);
  props.Export(wall, nullptr);
  // A text property makes "Dimensions" a property set; lengths in millimetres,
  // the catalog item's value where the element has none.
  EXPECT_EQ(ptest::PropertySetTexts(wall),
            (Strings{"Dimensions: Length single IfcLengthMeasure:4000 [LENGTHUNIT]; Area single IfcAreaMeasure:11.2 "
                     "[AREAUNIT]; Remark single IfcText:short",
                     "WallData: FireRating single IfcText:F60", "Classification: Zeta single IfcLabel:23-13 35 11"}));

  BuildingEditElemHandle other = Element(201);
  auto* second = ifc4::IfcWall::Create(Design());
  CExportPropsDGofElem secondProps(&other, true);
  secondProps.Export(second, nullptr);
  // Element 201 has no text property in Dimensions, so here Dimensions becomes a quantity set,
  // unlike element 202 above.
  const Strings sets = ptest::PropertySetTexts(second);
  EXPECT_EQ(sets, (Strings{"Pset_WallCommon: Width single IfcLengthMeasure:200 [LENGTHUNIT]; Height single "
                           "IfcLengthMeasure:2800 [LENGTHUNIT]",
                           "Dimensions (quantities): length Length=6000; area Area=16.8",
                           "WallData: FireRating single IfcText:F90",
                           "Classification: Alpha single IfcLabel:A-1; Zeta single IfcLabel:23-13 35 11"}));
  CMapValue value;
  ASSERT_TRUE(secondProps.GetValue(L"dimensions/@length", value));
  EXPECT_DOUBLE_EQ(value.ToDouble(), 6000.0);
  EXPECT_FALSE(secondProps.GetValue(L"Dimensions/@Missing", value));
  EXPECT_TRUE(value.IsUndefined());
  const wchar_t* type = nullptr;
  const wchar_t* item = nullptr;
  secondProps.GetCatalogTypeAndItem(type, item);
  EXPECT_STREQ(type, L"Wall");
  EXPECT_STREQ(item, L"Default");
  // The override replaces only the item the exporter reports; the type stays "Wall".
  secondProps.SetCatalogItemOverride(L"Special");
  secondProps.GetCatalogTypeAndItem(type, item);
  EXPECT_STREQ(item, L"Special");
  Save();
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(ExportPropsDGTest, InstanceWithoutItemStillWritesItsDataGroups) {
  BuildingEditElemHandle element = Element(203);
  auto* wall = ifc4::IfcWall::Create(Design());
  CExportPropsDGofElem props(&element, true);
  const wchar_t* type = nullptr;
  const wchar_t* item = nullptr;
  props.GetCatalogTypeAndItem(type, item);
  EXPECT_STREQ(type, L"Wall");
  // Without a catalog item the item is null, where the bag gave an empty string.
  EXPECT_EQ(item, nullptr);
  props.Export(wall, nullptr);
  EXPECT_EQ(ptest::PropertySetTexts(wall), Strings{"WallData: FireRating single IfcText:F30"});
}

TEST_F(ExportPropsDGTest, HostProjectElementGivesTheProjectItsDataGroups) {
  const auto projects = etest::All<ifc4::IfcProject>(Design());
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(ptest::PropertySetTexts(projects[0]), Strings{"WallData: FireRating single IfcText:F30"});
}

// Gives, for each classification relation, its name plus the number of objects it relates, in the
// order the design returns them.
std::vector<std::string> ClassificationNames(RoseDesign* design) {
  std::vector<std::string> names;
  for (auto* relation : etest::All<ifc4::IfcRelAssociatesClassification>(design))
    names.push_back(std::string(relation->Name()) + " x" + std::to_string(relation->RelatedObjects().size()));
  return names;
}

TEST_F(ExportPropsDGTest, OnlyOneClassificationTakesThePreferredSystemEvenSortingLast) {
  // The tests' filter file: ONLY_ONE_CLASSIFICATION, "Zeta codes" preferred.
  BuildingEditElemHandle element = Element(201);
  auto* wall = ifc4::IfcWall::Create(Design());
  CExportPropsDGofElem props(&element, true);
  props.Export(wall, nullptr);
  // FindClassification answers for every system the element has, whatever the limit, and gives
  // null for a system it lacks.
  EXPECT_STREQ(props.FindClassification(L"Alpha codes"), L"A-1");
  EXPECT_STREQ(props.FindClassification(L"Zeta codes"), L"23-13 35 11");
  EXPECT_EQ(props.FindClassification(L"Omega codes"), nullptr);
  // Only one relation, for the preferred Zeta system, is written, even though "Alpha" would sort
  // first.
  EXPECT_EQ(ClassificationNames(Design()), Strings{"23-13 35 11 ! Table 23 x1"});
}

TEST_F(ExportPropsDGTest, TypeCarriesItsValuesAndCodesOnceDetached) {
  // The type object takes the element's values of its key paths and the
  // catalog's defaults of the others.
  BuildingEditElemHandle element = Element(201);
  const std::set<std::wstring> keys = {L"Classification/@Zeta", L"Pset_WallCommon/@Width"};
  auto* type = ifc4::IfcWallType::Create(Design());
  type->Name("Default");  // named by its catalog item, as the export names it
  auto typeProps = std::make_unique<CExportPropsDGofElemType>(&keys, &element, &element.GetCatalogCollection());
  typeProps->Export(type, nullptr);
  // After Detach the type exporter no longer reads the element: lookups fail and it has no
  // element, yet its sets are already written.
  typeProps->Detach();
  EXPECT_EQ(ptest::PropertySetTexts(type),
            (Strings{"Pset_WallCommon: Width single IfcLengthMeasure:200 [LENGTHUNIT]",
                     "WallData: FireRating single IfcText:F60", "Classification: Zeta single IfcLabel:23-13 35 11"}));
  CMapValue value;
  EXPECT_FALSE(typeProps->GetValue(L"WallData/@FireRating", value));
  EXPECT_EQ(typeProps->GetElement(), nullptr);

  auto* wall = ifc4::IfcWall::Create(Design());
  CExportPropsDGofElem props(&element, true);
  // Passing the type's exporter lets the occurrence leave out values equal to the type's, such as
  // Width 200, and the type's classification code.
  props.Export(wall, typeProps.get());
  // Width equals the type's and is left out; the code is the type's only.
  EXPECT_EQ(ptest::PropertySetTexts(wall),
            (Strings{"Pset_WallCommon: Height single IfcLengthMeasure:2800 [LENGTHUNIT]",
                     "Dimensions (quantities): length Length=6000; area Area=16.8",
                     "WallData: FireRating single IfcText:F90", "Classification: Alpha single IfcLabel:A-1"}));
  // Without the shared code the occurrence takes the next system.
  EXPECT_EQ(ClassificationNames(Design()), (Strings{"23-13 35 11 ! Table 23 x1", "A-1 ! Table A x1"}));
  const auto relations = etest::All<ifc4::IfcRelAssociatesClassification>(Design());
  // The type's relation comes first because the type was exported first; the wall's comes second.
  EXPECT_EQ(relations[0]->RelatedObjects()[0]._IfcObjectDefinition(), type);
  EXPECT_EQ(relations[1]->RelatedObjects()[0]._IfcObjectDefinition(), wall);
  Save();
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(ExportPropsDGTest, CatalogItemDefaults) {
  // Only the pair Wall/Default exists among these catalog items.
  EXPECT_TRUE(CExportPropsDGofCatItem::CatalogItemExists(L"Wall", L"Default"));
  EXPECT_FALSE(CExportPropsDGofCatItem::CatalogItemExists(L"Wall", L"Missing"));
  auto* wall = ifc4::IfcWall::Create(Design());
  CExportPropsDGofCatItem props(L"Wall", L"Default");
  // An exporter for a catalog item has no element and writes the item's own defaults, such as F60.
  EXPECT_EQ(props.GetElement(), nullptr);
  props.Export(wall, nullptr);
  EXPECT_EQ(ptest::PropertySetTexts(wall), Strings{"WallData: FireRating single IfcText:F60"});
}

}  // namespace
