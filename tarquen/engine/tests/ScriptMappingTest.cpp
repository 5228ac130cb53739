// The script mapping of a model: the class of an element from its override,
// the script and the mapping table; the mapped values of an entity with their
// conditions and sources; the IFC2x3 build's operators and row built-ins.
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/port/text.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/Mapping.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/ScriptMapping.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcBuildingElementProxyType.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcDoorLiningProperties.h"
#include "ifc2x3/IfcDoorStyle.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcProperty.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySingleValue.h"
#include "ifc2x3/IfcValue.h"
#include "ifc2x3/IfcWindowStyle.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using tarquen::testing::Count;
using tarquen::testing::ModelFixture;
using tarquen::testing::Problems;
using tarquen::testing::Rows;
using tarquen::testing::Scratch;

namespace {

constexpr const char* kMapping = R"(TYPE Wall EXPORT_AS IfcWall
TYPE Column EXPORT_AS IfcColumn
TYPE Undefined EXPORT_AS IfcBeam

TYPE Zero
  CLASS_MEMBERS IF 0
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE Small
  CLASS_MEMBERS IF 0.00005
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE Text
  CLASS_MEMBERS IF "text"
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE Always
  CLASS_MEMBERS
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE Broken
  CLASS_MEMBERS IF 1 +
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE HasRemark
  CLASS_MEMBERS IF HasDGprop("&Remark")
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE HasNone
  CLASS_MEMBERS IF HasDGprop("&None")
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE InNotes
  CLASS_MEMBERS IF HasDGgroup("&Notes")
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE InRemark
  CLASS_MEMBERS IF HasDGgroup("&Remark")
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE OrIsASum
  CLASS_MEMBERS IF 0 OR 1
    Description = EVALUATE 1 OR 2
  END_CLASS_MEMBERS
TYPE NoAnd
  CLASS_MEMBERS IF 1 AND 0
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE NoConjunction
  CLASS_MEMBERS IF 0 && 1
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS
TYPE AndInValue
  CLASS_MEMBERS
    Description = EVALUATE 1 AND 2
  END_CLASS_MEMBERS
TYPE NoStrLen
  CLASS_MEMBERS IF StrLen("ab")
    Description = EVALUATE "passed"
  END_CLASS_MEMBERS

TYPE Values
  CLASS_MEMBERS
    Description = &Remark
    ObjectType = ?&Missing
    Tag = &Missing
  END_CLASS_MEMBERS
TYPE Members
  CLASS_MEMBERS
    Description = EVALUATE "occurrence"
  END_CLASS_MEMBERS
  TYPE_CLASS_MEMBERS
    Description = EVALUATE "type"
  END_CLASS_MEMBERS
  TYPE_PROPERTY_SET Example_OnTypes
    Remark = EVALUATE "type"
  END_PROPERTY_SET

TYPE Sets
  PROPERTY_SET Example_Notes
    Remark = EVALUATE "mapped"
    Sizes = EVALUATE 1, 2
  END_PROPERTY_SET
  PROPERTY_SET Example_Empty
    Remark = ?&Missing
  END_PROPERTY_SET
  PROPERTY_SET Example_Quantities : IfcElementQuantity
    Length = EVALUATE 2
  END_PROPERTY_SET
  PROPERTY_SET Example_Wrong : IfcWall
    Remark = EVALUATE "wrong"
  END_PROPERTY_SET

TYPE Doors
  PROPERTY_SET Example_Lining : IfcDoorLiningProperties
    LiningDepth = EVALUATE 200
    LiningThickness = EVALUATE 40
  END_PROPERTY_SET
)";

// The override's data group, so that its path names the rows' set and property.
constexpr const char* kDefinitions = R"({"format": "hsa-design/1", "models": [{"name": "m", "elements": []}],
  "catalog": {"types": [], "definitions": {"IFC_Override": {"displayName": "IFC override", "items": [
    {"xpath": "IFC_Override/@IfcOverride", "dataType": "string", "displayName": "Override class"}]}}}})";

constexpr const char* kScript = R"(PROCEDURE DefineIfcClass
  IF (HasDGcat("&Column"))
    RETURN "IfcMember";
  END_IF
  IF (HasDGcat("&Undefined"))
    RETURN $PartName;
  END_IF
  RETURN;
END_PROCEDURE

PROCEDURE ExportEntity
  IF (HasDGitem("&Tagged"))
    CLASS_MEMBERS
      Name = "tagged " ADD $DGCatType;
    END_CLASS_MEMBERS
  END_IF
  IF (HasDGcat("&Scripted"))
    PROPERTY_SET Example_Script
      Remark = "scripted";
      Sizes = 1, 2;
      Held = "r" ADD HasDG("&Remark") ADD " m" ADD HasDG("&Missing");
    END_PROPERTY_SET
    PROPERTY_SET Example_Nothing
      Remark = DG("?&Missing");
    END_PROPERTY_SET
  END_IF
  IF (HasDGitem("&Removed"))
    $removed = RemoveDataGroup();
  END_IF
END_PROCEDURE
)";

class ScriptMappingFixture : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_settings = std::make_unique<Scratch>("settings");
    std::ofstream(m_settings->Path() / "IFC_Mapping.set", std::ios::binary) << kMapping;
    std::ofstream(m_settings->Path() / "IFC_MappingScript.set", std::ios::binary) << kScript;
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", m_settings->Path().wstring() + L"/");
    for (const wchar_t* psd : {L"IFCDIR_PSD", L"IFCDIR_PSD4"})
      hsa::Session::Get().DefineCfg(psd, pw::FromUtf8(tarquen::testing::SETTINGS_DIR) + L"psd/");
    Corvane::IFC::CMapping::Refresh();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDefinitions, "", &error)) << error;
    OpenAsCurrent("script");
  }
  // Rows of the catalog type and item with a Remark and the given override.
  static Rows MakeRows(const wchar_t* type, const wchar_t* item = L"I1", const wchar_t* override = nullptr) {
    Rows rows(DataGroupListModel_create(false));
    DataGroupListModel_setProperty(rows.get(), L"noted", 1.0, L"string", type, item, L"Remark", L"Notes", L"", nullptr);
    if (override)
      DataGroupListModel_setProperty(rows.get(), override, 1.0, L"string", type, item, L"Override class",
                                     L"IFC override", L"", nullptr);
    return rows;
  }
  ScriptMapping& Mapping() { return *m_model->scriptMapping; }
  static std::string Text(const char* text) { return text ? text : "(unset)"; }
  // The nominal value of a single value, as text.
  static std::string Nominal(IfcProperty* property) {
    auto* single = rose_cast<IfcPropertySingleValue>(property);
    RoseSelect* value = single && single->isset_NominalValue() ? single->NominalValue().get() : nullptr;
    if (!value) return "(unset)";
    switch (value->Kind()) {
      case RoseKind::String:
        return Text(value->GetString());
      case RoseKind::Integer:
        return std::to_string(value->GetInteger());
      case RoseKind::Real: {
        std::ostringstream out;
        out << value->GetDouble();
        return out.str();
      }
      default:
        return "(other)";
    }
  }

  std::unique_ptr<Scratch> m_settings;
};

}  // namespace

TEST_F(ScriptMappingFixture, TheClassComesFromTheOverrideTheScriptOrTheTable) {
  struct Case {
    const char* name;
    const wchar_t* type;  // null: no rows
    const wchar_t* override;
    const char* cls;  // "" for none
  } cases[] = {
      {"an override with blanks before it", L"Wall", L"  \tIfcSlab.IfcSlabType.ROOF", "IfcSlab.IfcSlabType.ROOF"},
      {"an override of blanks only", L"Wall", L"   ", "IfcWall"},
      {"the script before the table", L"Column", nullptr, "IfcMember"},
      {"the script's undefined value", L"Undefined", nullptr, "IfcBeam"},
      {"no source", L"Other", nullptr, ""},
      {"no rows", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows = c.type ? MakeRows(c.type, L"I1", c.override) : Rows();
    wchar_t out[255] = L"untouched";
    const bool found = Mapping().GetIfcClass(rows.get(), nullptr, out);
    EXPECT_EQ(found, *c.cls != '\0');
    EXPECT_EQ(pw::ToUtf8(out), found ? c.cls : "untouched");
  }
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

// The class decision of the model asks the mapping first, with the model
// current for the script (none is current before the call), and the part
// family's mapping only when no mapping source gives a class.
TEST_F(ScriptMappingFixture, TheClassDecisionAsksTheMappingWithItsModelCurrent) {
  std::ofstream(m_settings->Path() / "IFC_PartMapping.set", std::ios::binary) << "Doors\t*\tIfcDoor\n";
  Corvane::IFC::CMapping::Refresh();
  struct Case {
    const wchar_t* type;
    const wchar_t* override;
    const wchar_t* family;
    int result;
    const char* familyOut;
    const char* partOut;
  } cases[] = {
      {L"Wall", L" IfcSlab", L"Doors", 0, "IFC", "IfcSlab"},     {L"Column", nullptr, L"Doors", 0, "IFC", "IfcMember"},
      {L"Wall", nullptr, L"Doors", 0, "IFC", "IfcWall"},         {L"Other", nullptr, L"Doors", 0, "IFC", "IfcDoor"},
      {L"Other", nullptr, L"Chairs", 32768, "Chairs", "Single"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.type) + " " + pw::ToUtf8(c.family));
    Rows rows = MakeRows(c.type, L"I1", c.override);
    vnwstringlist* family = nullptr;
    vnwstringlist* part = nullptr;
    hsaVNWStringList_constructFromWideCharString(&family, c.family);
    hsaVNWStringList_constructFromWideCharString(&part, L"Single");
    std::wstring ofNames = L"untouched";
    {
      CurrentModelScope none(nullptr, nullptr);
      EXPECT_EQ(VNIfcModel2x3_getIfcClassOfNames(m_model, nullptr, rows.get(), c.family, L"Single", &ofNames),
                c.result);
      EXPECT_EQ(VNIfcModel2x3_getIfcClass(m_model, nullptr, rows.get(), &family, &part), c.result);
    }
    EXPECT_EQ(pw::ToUtf8(hsaVNWStringList_getFirst(family)), c.familyOut);
    EXPECT_EQ(pw::ToUtf8(hsaVNWStringList_getFirst(part)), c.partOut);
    EXPECT_EQ(pw::ToUtf8(ofNames), c.result == 0 ? c.partOut : "untouched") << "the names' class is the lists'";
    hsaVNWStringList_free(&family);
    hsaVNWStringList_free(&part);
  }
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

TEST_F(ScriptMappingFixture, ConditionsDecideWhetherAMappingApplies) {
  struct Case {
    const wchar_t* type;
    const char* description;
    std::vector<std::string> messages;
  } cases[] = {
      {L"Zero", "(unset)", {}},
      {L"Small", "(unset)", {}},
      {L"Text", "passed", {}},
      {L"Always", "passed", {}},
      {L"Broken", "passed", {"10: Error in mapping expression, unknown term", "10: Expected: 'EXPRESSION' "}},
      {L"HasRemark", "passed", {}},
      {L"HasNone", "(unset)", {}},
      {L"InNotes", "passed", {}},
      {L"InRemark", "(unset)", {}},  // a property's name is no group
      {L"OrIsASum", "3", {}},
      // No conjunction in this build: the rest of the text is an error, and
      // what parsed before it decides.
      {L"NoAnd", "passed", {"10: Expected: 'EXPRESSION' "}},
      {L"NoConjunction", "(unset)", {"10: Expected: 'EXPRESSION' "}},
      {L"AndInValue", "1", {"10: Expected: 'EXPRESSION' "}},
      // StrLen is none of this build's built-ins: a call of a procedure the
      // script lacks, which fails, and a failed condition holds.
      {L"NoStrLen", "passed", {"10: Call to undefined procedure: StrLen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.type));
    // A second entity of the type: the compiled condition is not reported again.
    for (int round = 0; round < 2; ++round) {
      hsa::TheJournal().Clear();
      auto* proxy = IfcBuildingElementProxy::Create(Design());
      Rows rows = MakeRows(c.type);
      Mapping().ExportEntity(proxy, nullptr, rows.get(), nullptr);
      EXPECT_EQ(Text(proxy->Description()), c.description);
      EXPECT_EQ(Problems(), round == 0 ? c.messages : std::vector<std::string>{});
    }
  }
}

TEST_F(ScriptMappingFixture, SourcesAndMemberBlocks) {
  auto* proxy = IfcBuildingElementProxy::Create(Design());
  Rows values = MakeRows(L"Values");
  hsa::TheJournal().Clear();
  Mapping().ExportEntity(proxy, nullptr, values.get(), nullptr);
  EXPECT_EQ(Text(proxy->Description()), "noted");
  EXPECT_EQ(Text(proxy->ObjectType()), "(unset)");  // "?": missing without a message
  EXPECT_EQ(Text(proxy->Tag()), "(unset)");
  EXPECT_EQ(Problems(), std::vector<std::string>{"10: DataGroup property &Missing not found"});

  // "*" writes occurrences, "^" type objects; a "^" set is not made on an occurrence.
  auto* occurrence = IfcBuildingElementProxy::Create(Design());
  auto* type = IfcBuildingElementProxyType::Create(Design());
  Rows members = MakeRows(L"Members");
  hsa::TheJournal().Clear();
  Mapping().ExportEntity(occurrence, type, members.get(), nullptr);
  EXPECT_EQ(Count(Design(), IfcPropertySet::Domain()), 0u);
  Mapping().ExportEntity(type, nullptr, members.get(), nullptr);
  EXPECT_EQ(Text(occurrence->Description()), "occurrence");
  EXPECT_EQ(Text(type->Description()), "type");
  ASSERT_EQ(Count(Design(), IfcPropertySet::Domain()), 1u);
  ASSERT_TRUE(type->isset_HasPropertySets());
  EXPECT_EQ(Text(type->HasPropertySets()[0]->Name()), "Example_OnTypes");
  EXPECT_EQ(Problems(), std::vector<std::string>{});

  // The script's ExportEntity sees the rows: their item and catalog type.
  auto* tagged = IfcBuildingElementProxy::Create(Design());
  Rows taggedRows = MakeRows(L"Always", L"Tagged");
  Mapping().ExportEntity(tagged, nullptr, taggedRows.get(), nullptr);
  EXPECT_EQ(Text(tagged->Name()), "tagged Always");
  EXPECT_EQ(Text(tagged->Description()), "passed");

  // "*" alone leaves a type object as it is; without an entity a set is reported and writes nothing.
  auto* bare = IfcBuildingElementProxyType::Create(Design());
  Rows always = MakeRows(L"Always");
  hsa::TheJournal().Clear();
  Mapping().ExportEntity(bare, nullptr, always.get(), nullptr);
  EXPECT_EQ(Text(bare->Description()), "(unset)");
  Mapping().ExportEntity(nullptr, nullptr, always.get(), nullptr);
  EXPECT_EQ(Problems(), std::vector<std::string>{"10: Mapping script fails: no current element"});
}

// The property of a set's name is kept (in any letter case); a new set that
// takes nothing is not made; a quantity set takes nothing from a mapping; a
// list of two values for a single value is reported once, by the mapping, and
// the property builder takes the first.
TEST_F(ScriptMappingFixture, MappedPropertySets) {
  auto* kept = IfcBuildingElementProxy::Create(Design());
  kept->InitGlobalIdAndOwner();
  IfcPropertySetDefinition* notes = nullptr;
  bool created = false;
  ASSERT_TRUE(kept->GetOrCreatePropertySet(L"Example_Notes", IfcPropertySet::Domain(), &notes, &created));
  auto* own = IfcPropertySingleValue::Create(Design());
  own->Name("REMARK");
  rose_cast<IfcPropertySet>(notes)->init_HasProperties().push_back(own);
  kept->AddPropertySet(notes, nullptr);
  auto* fresh = IfcBuildingElementProxy::Create(Design());
  fresh->InitGlobalIdAndOwner();

  Rows rows = MakeRows(L"Sets");
  const std::vector<std::string> reported = {
      "11: Single (scalar) value expected for property Sizes of Example_Notes",
      "10: Error in mapping file: IfcWall is not a kind of IfcPropertySetDefinition",
  };
  for (IfcBuildingElementProxy* proxy : {kept, fresh}) {
    hsa::TheJournal().Clear();
    Mapping().ExportEntity(proxy, nullptr, rows.get(), nullptr);
    EXPECT_EQ(Problems(), reported);
  }
  // name -> its properties with their values, of both proxies
  std::map<std::string, std::vector<std::string>> sets;
  RoseCursor cursor(Design(), IfcPropertySet::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* set = rose_cast<IfcPropertySet>(object);
    auto properties = set->HasProperties();
    for (size_t i = 0; i < properties.size(); ++i)
      sets[Text(set->Name())].push_back(std::string(properties[i]->RoseObject::Domain()->Name()) + " " +
                                        Text(properties[i]->Name()) + " " + Nominal(properties[i]));
  }
  EXPECT_EQ(sets, (std::map<std::string, std::vector<std::string>>{
                      {"Example_Notes",
                       {"IfcPropertySingleValue REMARK (unset)", "IfcPropertySingleValue Sizes 1",
                        "IfcPropertySingleValue Remark mapped", "IfcPropertySingleValue Sizes 1"}},
                  }));
  EXPECT_EQ(Count(Design(), IfcElementQuantity::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcRelDefinesByProperties::Domain()), 2u);
}

// The script's property-set blocks write on the model: a set made for the
// object, related to it and kept when it took a property, dropped when it took
// none; found again on a second run, which adds nothing; an entity that is no
// object definition fails the block (148). A list for a single value is
// reported once, by the property builder. RemoveDataGroup empties the rows of
// the element it runs for.
TEST_F(ScriptMappingFixture, ScriptBlocksAndRowsOnTheModel) {
  auto* proxy = IfcBuildingElementProxy::Create(Design());
  proxy->InitGlobalIdAndOwner();
  Rows rows = MakeRows(L"Scripted");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    hsa::TheJournal().Clear();
    Mapping().ExportEntity(proxy, nullptr, rows.get(), nullptr);
    EXPECT_EQ(Problems(), round == 0
                              ? std::vector<std::string>{"11: Single (scalar) value expected for property Sizes of "
                                                         "Example_Script"}
                              : std::vector<std::string>{});
    ASSERT_EQ(Count(Design(), IfcPropertySet::Domain()), 1u);
    ASSERT_EQ(Count(Design(), IfcRelDefinesByProperties::Domain()), 1u);
    auto* set = tarquen::testing::Last<IfcPropertySet>(Design());
    EXPECT_EQ(Text(set->Name()), "Example_Script");
    std::vector<std::string> properties;
    auto held = set->HasProperties();
    for (size_t i = 0; i < held.size(); ++i) properties.push_back(Text(held[i]->Name()) + " " + Nominal(held[i]));
    EXPECT_EQ(properties, (std::vector<std::string>{"Remark scripted", "Sizes 1", "Held r1 m"}));
    auto* relation = tarquen::testing::Last<IfcRelDefinesByProperties>(Design());
    EXPECT_EQ(relation->RelatingPropertyDefinition(), set);
    ASSERT_EQ(relation->RelatedObjects().size(), 1u);
    EXPECT_EQ(relation->RelatedObjects()[0], proxy);
  }
  EXPECT_EQ(hsaListModel_getRowCount(rows.get()), 1);

  auto* set = tarquen::testing::Last<IfcPropertySet>(Design());
  hsa::TheJournal().Clear();
  Mapping().ExportEntity(set, nullptr, rows.get(), nullptr);
  EXPECT_EQ(Problems(),
            std::vector<std::string>{"10: Error in mapping file: IfcPropertySet is not a kind of IfcObjectDefinition"});
  EXPECT_EQ(Count(Design(), IfcPropertySet::Domain()), 1u);

  Rows removed = MakeRows(L"Other", L"Removed");
  Mapping().ExportEntity(proxy, nullptr, removed.get(), nullptr);
  EXPECT_EQ(hsaListModel_getRowCount(removed.get()), 0);
  EXPECT_EQ(hsaListModel_getRowCount(rows.get()), 1);
}

// A door's lining set is offered to the door too, but only a door style may
// hold it: the style's own mapping makes it there; a door gives it to its
// style when that has none, and never takes it itself, nor without a door style.
TEST_F(ScriptMappingFixture, LiningSetsAreTheirDoorStyles) {
  auto root = [this](RoseDomain* type) {
    auto* entity = rose_cast<IfcRoot>(RoseObject::Create(type, Design()));
    entity->InitGlobalIdAndOwner();
    return entity;
  };
  auto* style = rose_cast<IfcTypeObject>(root(IfcDoorStyle::Domain()));
  auto* bare = rose_cast<IfcTypeObject>(root(IfcDoorStyle::Domain()));
  auto* window = rose_cast<IfcTypeObject>(root(IfcWindowStyle::Domain()));
  const struct Case {
    const char* name;
    IfcTypeObject* entity;  // null: a door
    IfcTypeObject* type;
    size_t linings;  // in the design after the case
  } cases[] = {
      {"the style's own mapping", style, nullptr, 1},     {"a door of that style", nullptr, style, 1},
      {"a door of a style without it", nullptr, bare, 2}, {"a door of a window style", nullptr, window, 2},
      {"a door without type", nullptr, nullptr, 2},
  };
  Rows rows = MakeRows(L"Doors");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hsa::TheJournal().Clear();
    Mapping().ExportEntity(c.entity ? c.entity : root(IfcDoor::Domain()), c.type, rows.get(), nullptr);
    EXPECT_EQ(Problems(), std::vector<std::string>{});
    EXPECT_EQ(Count(Design(), IfcDoorLiningProperties::Domain()), c.linings);
  }
  for (IfcTypeObject* holder : {style, bare}) {
    auto sets = holder->HasPropertySets();
    ASSERT_EQ(sets.size(), 1u);
    auto* lining = rose_cast<IfcDoorLiningProperties>(sets[0]);
    ASSERT_NE(lining, nullptr);
    EXPECT_EQ(Text(lining->Name()), "Example_Lining");
    EXPECT_EQ(lining->LiningDepth(), 200.0);
    EXPECT_EQ(lining->LiningThickness(), 40.0);
  }
  EXPECT_EQ(window->HasPropertySets().size(), 0u);
  EXPECT_EQ(Count(Design(), IfcRelDefinesByProperties::Domain()), 0u);
}
