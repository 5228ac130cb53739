// The mapping tables' property sets of an element and its type object, and
// the script's ExportEntity after them: set markers, conditions, optional and
// missing sources, script values, attribute mappings and a predefined set.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcDoorLiningProperties.h>
#include <ifc4/IfcDoorType.h>
#include <ifc4/IfcPropertySetDefinition.h>
#include <ifc4/IfcWall.h>
#include <ifc4/IfcWallType.h>
#include <velmora/export/ExportPropsDG.h>
#include <zephrin/Mapping.h>

#include "ExportTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using Corvane::Building::Elements::BuildingEditElemHandle;
using Strings = std::vector<std::string>;

// Walls 201 and 202 have the catalog item Wall/Default (FireRating F90 on
// 201, the item's F60 on 202), wall 203 has none.
const char* const kMapping =
    "TYPE Wall\n"
    "  PROPERTY_SET MappedSet\n"
    "    FireRating = WallData/@FireRating\n"
    "    Rating = EVALUATE Map(DG(\"WallData/@FireRating\"), \"F90\", \"high\", \"F60\", \"normal\", \"low\")\n"
    "    Optional = ?WallData/@Nothing\n"
    "    Required = WallData/@Nothing\n"
    "  TYPE_PROPERTY_SET TypeSet\n"
    "    Kind = EVALUATE \"wall type\"\n"
    "  PROPERTY_SET BlockedSet IF 1, 0\n"
    "    A = EVALUATE 1\n"
    "  PROPERTY_SET PassedSet IF 1\n"
    "    B = EVALUATE 2\n"
    "  PROPERTY_SET FailingSet IF $nowhere\n"
    "    C = EVALUATE 3\n"
    "  CLASS_MEMBERS\n"
    "    \"?LongName\" = EVALUATE \"long\"\n"
    "    ObjectType = EVALUATE \"mapped\"\n"
    "  TYPE_CLASS_MEMBERS\n"
    "    ElementType = EVALUATE \"mapped type\"\n";

// ExportEntity leaves a mark on every object it runs for.
const char* const kScript =
    "PROCEDURE ExportEntity\n"
    "  CLASS_MEMBERS\n"
    "    Description = \"script \" ADD $DGCatType;\n"
    "  END_CLASS_MEMBERS\n"
    "  TYPE_CLASS_MEMBERS\n"
    "    Description = \"type script\";\n"
    "  END_CLASS_MEMBERS\n"
    "END_PROCEDURE\n";

// The set is among the type's own sets.
bool DefinesType(const ifc4::IfcPropertySetDefinition* set, const ifc4::IfcTypeObject* type) {
  const auto sets = type->HasPropertySets();
  for (size_t i = 0; i < sets.size(); ++i)
    if (sets[i] == set) return true;
  return false;
}

// A source of a few data-group values under the catalog item Wall/Default,
// without data groups of its own to write.
class WallValues : public CExportProps {
 public:
  bool GetValue(const wchar_t* path, CMapValue& value) override {
    value.SetUndefined();
    if (std::wstring(path) != L"WallData/@FireRating") return false;
    value = CMapValue(L"F90");
    return true;
  }
  void GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) override {
    type = L"Wall";
    item = L"Default";
  }
  const Corvane::PlxPlatform::ElementHandle* GetElement() override { return nullptr; }
};

class MappedPropertySets : public ptest::PropertyFixture {
 protected:
  void Configure() override {
    const auto folder = Scratch().Path() / "settings";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(HSA_SOURCE_DIR "/examples/settings/IFC_DTV4bsFilter.set",
                               folder / "IFC_DTV4bsFilter.set");
    std::ofstream(folder / "IFC_Mapping.set") << kMapping;
    std::ofstream(folder / "IFC_MappingScript.set") << kScript;
    hsa::Session& host = hsa::Session::Get();
    host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/"));
    const std::wstring definitions = pw::FromUtf8(HSA_SOURCE_DIR "/velmora/export/tests/data/psd/");
    host.DefineCfg(L"IFCDIR_PSD4", definitions);
    host.DefineCfg(L"IFCDIR_PSD", definitions);
    host.DefineCfg(L"IFC_EXP_FILTER", L"IFC_DTV4bsFilter.set");
  }
  void SetUp() override {
    Corvane::IFC::CMapping::Refresh();
    ptest::PropertyFixture::SetUp();
  }
  void TearDown() override {
    ptest::PropertyFixture::TearDown();
    Corvane::IFC::CMapping::Refresh();
  }

  static BuildingEditElemHandle Element(uint64_t id) { return BuildingEditElemHandle(id, hsaModelRef_getActive()); }

  // The property sets of the mapping tables only (not the data groups' own).
  static Strings MappedSets(RoseObject* object) {
    Strings out;
    for (const std::string& text : ptest::PropertySetTexts(object))
      if (text.find("Set: ") != std::string::npos) out.push_back(text);
    return out;
  }
  // All briefs of the messages, for a failure's text.
  static std::string AllBriefs(const std::vector<etest::Message>& messages) {
    std::string out;
    for (const etest::Message& m : messages) out.append(m.brief).append(" @ ").append(m.details).append("\n");
    return out;
  }
  // The errors and warnings shown.
  static std::vector<etest::Message> Shown() {
    std::vector<etest::Message> out;
    for (const etest::Message& m : etest::Messages())
      if (m.priority < 12) out.push_back(m);
    return out;
  }
  static std::string Text(const char* text) { return text ? text : "$"; }
};

// The same on the walls of the property tests' design.
class MappedDataGroups : public MappedPropertySets {
 protected:
  std::string DesignText() const override {
    return vtest::ReadFile(HSA_SOURCE_DIR "/velmora/export/tests/data/props-design.plx");
  }
};

TEST_F(MappedPropertySets, SetsOfUnsuitableDomainsAreSkipped) {
  std::ofstream(Scratch().Path() / "settings" / "IFC_Mapping.set")
      << "TYPE Wall\n"
         "  PROPERTY_SET Abstract : IfcPropertySetDefinition\n"
         "    A = EVALUATE 1\n"
         "  PROPERTY_SET NoSet : IfcWall\n"
         "    B = EVALUATE 2\n"
         "  PROPERTY_SET Unknown : IfcNothing\n"
         "    C = EVALUATE 3\n";
  Corvane::IFC::CMapping::Refresh();
  auto* wall = ifc4::IfcWall::Create(Design());
  WallValues props;
  props.Export(wall, nullptr);
  EXPECT_EQ(ptest::PropertySetTexts(wall), Strings{});
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 3u) << AllBriefs(shown);
  EXPECT_NE(shown[0].brief.find("IfcPropertySetDefinition"), std::string::npos) << shown[0].brief;
  EXPECT_NE(shown[1].brief.find("IfcWall"), std::string::npos) << shown[1].brief;
  EXPECT_NE(shown[2].brief.find("IfcNothing"), std::string::npos) << shown[2].brief;
}

TEST_F(MappedDataGroups, OccurrenceTakesWhatItsTypeDoesNotCarryEqually) {
  auto* type = ifc4::IfcWallType::Create(Design());
  type->Name("Default");  // named by its catalog item, as the export names it
  CExportPropsDGofCatItem typeProps(L"Wall", L"Default");
  typeProps.Export(type, nullptr);
  EXPECT_EQ(MappedSets(type), (Strings{"TypeSet: Kind single IfcText:wall type",
                                       "MappedSet: FireRating single IfcText:F60; Rating single IfcText:normal",
                                       "PassedSet: B single IfcText:2"}));
  EXPECT_EQ(Text(type->ElementType()), "mapped type");
  EXPECT_EQ(Text(type->Description()), "type script");

  BuildingEditElemHandle rated = Element(201);
  auto* wall = ifc4::IfcWall::Create(Design());
  CExportPropsDGofElem wallProps(&rated, true);
  wallProps.Export(wall, &typeProps);
  EXPECT_EQ(MappedSets(wall), Strings{"MappedSet: FireRating single IfcText:F90; Rating single IfcText:high"});
  EXPECT_EQ(Text(wall->ObjectType()), "mapped");
  EXPECT_EQ(Text(wall->Description()), "script Wall");

  // The item's rating, as the type has it: nothing of the set is left.
  BuildingEditElemHandle plain = Element(202);
  auto* second = ifc4::IfcWall::Create(Design());
  CExportPropsDGofElem secondProps(&plain, true);
  secondProps.Export(second, &typeProps);
  EXPECT_EQ(MappedSets(second), Strings{});
  Save();
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(MappedDataGroups, PredefinedSetTakesItsAttributes) {
  // A door lining belongs to a door type, with its thickness beside its depth;
  // the type is made of the only catalog item of the design.
  std::ofstream(Scratch().Path() / "settings" / "IFC_Mapping.set")
      << "TYPE Wall\n"
         "  PROPERTY_SET Lining : IfcDoorLiningProperties\n"
         "    LiningDepth = EVALUATE 50\n"
         "    LiningThickness = EVALUATE 30\n";
  Corvane::IFC::CMapping::Refresh();
  auto* type = ifc4::IfcDoorType::Create(Design());
  type->Name("Default");
  type->PredefinedType(ifc4::IfcDoorTypeEnum_DOOR);
  type->OperationType(ifc4::IfcDoorTypeOperationEnum_SINGLE_SWING_LEFT);
  CExportPropsDGofCatItem props(L"Wall", L"Default");
  props.Export(type, nullptr);
  const auto linings = etest::All<ifc4::IfcDoorLiningProperties>(Design());
  ASSERT_EQ(linings.size(), 1u);
  EXPECT_EQ(Text(linings[0]->Name()), "Lining");
  EXPECT_DOUBLE_EQ(linings[0]->LiningDepth(), 50.0);
  EXPECT_DOUBLE_EQ(linings[0]->LiningThickness(), 30.0);
  EXPECT_TRUE(DefinesType(linings[0], type));
  Save();
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(MappedPropertySets, MissingSourcesAndFailingConditionsAreReported) {
  auto* wall = ifc4::IfcWall::Create(Design());
  WallValues props;
  props.Export(wall, nullptr);
  EXPECT_EQ(MappedSets(wall), (Strings{"MappedSet: FireRating single IfcText:F90; Rating single IfcText:high",
                                       "PassedSet: B single IfcText:2"}));
  // The optional path and the attribute IfcWall lacks pass silently.
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 2u) << AllBriefs(shown);
  EXPECT_EQ(shown[0].brief, "Mapping variable nowhere is not defined");
  EXPECT_NE(shown[0].details.find("IFC_Mapping.set, line 14"), std::string::npos) << shown[0].details;
  EXPECT_EQ(shown[1].brief, "DataGroup property WallData/@Nothing not found");
  // The mapping's location is the detail text.
  EXPECT_NE(shown[1].details.find("IFC_Mapping.set, line 6"), std::string::npos) << shown[1].details;
}

TEST_F(MappedPropertySets, RequiredAttributeTheClassLacksIsReported) {
  std::ofstream(Scratch().Path() / "settings" / "IFC_Mapping.set") << "TYPE Wall\n"
                                                                      "  CLASS_MEMBERS\n"
                                                                      "    LongName = EVALUATE \"long\"\n";
  Corvane::IFC::CMapping::Refresh();
  auto* wall = ifc4::IfcWall::Create(Design());
  WallValues props;
  props.Export(wall, nullptr);
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u) << AllBriefs(shown);
  EXPECT_NE(shown[0].brief.find("LongName"), std::string::npos) << shown[0].brief;
}

TEST_F(MappedDataGroups, ElementWithoutItemRunsOnlyTheScript) {
  BuildingEditElemHandle element = Element(203);
  auto* wall = ifc4::IfcWall::Create(Design());
  CExportPropsDGofElem props(&element, true);
  props.Export(wall, nullptr);
  EXPECT_EQ(MappedSets(wall), Strings{});
  EXPECT_EQ(Text(wall->ObjectType()), "$");
  EXPECT_EQ(Text(wall->Description()), "script Wall");
  EXPECT_EQ(Shown().size(), 0u);
}

// The example's mapping tables and script on its own elements.
class ExampleMapping : public vtest::ExportContextFixture {
 protected:
  void Configure() override {
    std::string error;
    ASSERT_TRUE(vtest::LoadExampleDesign(&error)) << error;
  }
};

TEST_F(ExampleMapping, WallsTypesAndDoorsTakeTheExampleSets) {
  auto* type = ifc4::IfcWallType::Create(Design());
  type->Name("Default");  // named by its catalog item, as the export names it
  CExportPropsDGofCatItem typeProps(L"Wall", L"Default");
  typeProps.Export(type, nullptr);
  EXPECT_EQ(ptest::PropertySetTexts(type).front(),
            "Pset_WallCommon: LoadBearing single IfcBoolean:T; Combustible "
            "single IfcBoolean:F; FireRating single IfcLabel:F90");

  BuildingEditElemHandle rated(1101, hsaModelRef_getActive());
  auto* wall = ifc4::IfcWall::Create(Design());
  wall->Name("Brick 200");
  CExportPropsDGofElem wallProps(&rated, true);
  wallProps.Export(wall, &typeProps);
  const Strings sets = ptest::PropertySetTexts(wall);
  EXPECT_EQ(Strings(sets.begin(), sets.begin() + std::min<size_t>(sets.size(), 2)),
            (Strings{"Example_Location: Mark single IfcText:W-001; ExportedName single IfcLabel:W-001",
                     "Pset_WallCommon: Reference single IfcIdentifier:W-001"}));
  EXPECT_STREQ(wall->ObjectType(), "Example wall");
  EXPECT_STREQ(wall->Name(), "W-001");  // the mapping tables name a marked element by its mark

  // The door's lining goes to its type: the occurrence's equal values are left out.
  auto* doorType = ifc4::IfcDoorType::Create(Design());
  doorType->Name("Default");
  doorType->PredefinedType(ifc4::IfcDoorTypeEnum_DOOR);
  doorType->OperationType(ifc4::IfcDoorTypeOperationEnum_NOTDEFINED);
  CExportPropsDGofCatItem doorTypeProps(L"Door", L"Default");
  doorTypeProps.Export(doorType, nullptr);
  BuildingEditElemHandle door(1201, hsaModelRef_getActive());
  auto* object = ifc4::IfcDoor::Create(Design());
  CExportPropsDGofElem doorProps(&door, true);
  doorProps.Export(object, &doorTypeProps);
  const auto linings = etest::All<ifc4::IfcDoorLiningProperties>(Design());
  ASSERT_EQ(linings.size(), 1u);
  EXPECT_TRUE(DefinesType(linings[0], doorType));
  EXPECT_STREQ(linings[0]->Name(), "DoorLining");
  EXPECT_DOUBLE_EQ(linings[0]->LiningDepth(), 200.0);
  EXPECT_DOUBLE_EQ(linings[0]->LiningThickness(), 40.0);
  // Nothing of the mapping tables or the script is reported.
  for (const etest::Message& m : etest::Messages()) EXPECT_GE(m.priority, 12) << m.brief << "\n" << m.details;
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

}  // namespace
