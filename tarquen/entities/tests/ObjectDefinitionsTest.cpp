// Objects filled from their property rows: Name and Description, the entity
// attribute rules, property sets and element quantities made from the rows and
// attached once, the view definition's and the property-set definitions' say
// on which sets an object may carry (messages 236 and 250), and the import's
// look-ups of quantities and decompositions.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <velmora/script/MapValue.h>
#include <zephrin/IfcPsd.h>

#include "engine/DataGroupExport.h"
#include "engine/DataGroupListModel.h"
#include "engine/EntityAttributeOverrides.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifccheck_gtest.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcPhysicalQuantity.h"
#include "ifc2x3/IfcProperty.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcWall.h"
#include "testing/Instances.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"

using tarquen::testing::Count;
using tarquen::testing::Messages;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;
using tarquen::testing::Scratch;

namespace {

// The data group of an object's identity, whose paths the rows name by their
// display names: "Identity" / "Mark", "Instance mark", "Alternative name", "Description".
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "elements": []}],
  "catalog": {"types": [{"name": "Wall", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "ObjectIdentity"}]}],
   "definitions": {"ObjectIdentity": {"displayName": "Identity", "items": [
      {"xpath": "ObjectIdentity/@Mark", "dataType": "string", "displayName": "Mark"},
      {"xpath": "ObjectIdentity/@InstanceMark", "dataType": "string", "displayName": "Instance mark"},
      {"xpath": "ObjectIdentity/@NameAlt", "dataType": "string", "displayName": "Alternative name"},
      {"xpath": "ObjectIdentity/@Description", "dataType": "string", "displayName": "Description"}]}}}})";

struct Row {
  const wchar_t* set;
  const wchar_t* name;
  const wchar_t* value;
  const wchar_t* type = L"string";
};

class ObjectDefinitions : public OpenModelFixture {
 protected:
  void SetUp() override {
    OpenModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
  }
  void TearDown() override {
    VNIfcDataGroup_closeDisplayNameCache();
    OpenModelFixture::TearDown();
  }
  static Rows Make(const std::vector<Row>& rows) {
    Rows list(DataGroupListModel_create(false));
    for (const Row& r : rows)
      DataGroupListModel_setProperty(list.get(), r.value, 1.0, r.type, L"Wall", L"Default", r.name, r.set, L"",
                                     nullptr);
    return list;
  }
  template <class T>
  T* Object(const char* name = "Holder") {
    T* object = T::Create(Design());
    object->InitGlobalIdAndOwner();
    object->Name(name);
    return object;
  }
  // Property-set definition files, "<set>.xml" of the given applicable
  // classes, in a folder of the IFC2x3 or the IFC4 folder variable.
  void Definitions(const std::vector<std::pair<std::string, std::vector<std::string>>>& sets, bool ifc4) {
    m_psd = std::make_unique<Scratch>("psd");
    for (const auto& [set, classes] : sets) {
      std::string text =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PropertySetDef><Name>" + set + "</Name><ApplicableClasses>";
      for (const std::string& c : classes) text.append("<ClassName>").append(c).append("</ClassName>");
      text.append("</ApplicableClasses><PropertyDefs/></PropertySetDef>\n");
      m_psd->Write(set + ".xml", text);
    }
    hsa::Session::Get().DefineCfg(ifc4 ? L"IFCDIR_PSD4" : L"IFCDIR_PSD", m_psd->W() + L"/");
    hsa::Session::Get().DefineCfg(ifc4 ? L"IFCDIR_PSD" : L"IFCDIR_PSD4", m_psd->W() + L"/none/");
  }
  // The messages 236 and 250 shown.
  static std::vector<std::string> Refusals() {
    std::vector<std::string> out;
    for (const std::string& m : Messages())
      if (m.find("is not an IFC class") != std::string::npos || m.find("is not applicable") != std::string::npos)
        out.push_back(m);
    return out;
  }
  // The property set definitions related to the object: "<class> <Name>" with
  // the relation's Name and Description.
  static std::vector<std::string> Related(ifc2x3::IfcObject* object) {
    std::vector<std::string> out;
    for (RoseObject* user : object->UsedIn(ifc2x3::IfcRelDefinesByProperties::Domain(), "RelatedObjects")) {
      auto* relation = rose_cast<ifc2x3::IfcRelDefinesByProperties>(user);
      ifc2x3::IfcPropertySetDefinition* set = relation->RelatingPropertyDefinition();
      out.push_back(std::string(set->RoseObject::Domain()->Name()) + " " + (set->isset_Name() ? set->Name() : "-") +
                    " (" + (relation->isset_Name() ? relation->Name() : "-") + ", " +
                    (relation->isset_Description() ? relation->Description() : "-") + ")");
    }
    return out;
  }
  // "<name>=<value>" of the set's members.
  static std::vector<std::string> Properties(ifc2x3::IfcPropertySet* set) {
    std::vector<std::string> out;
    const auto properties = set->HasProperties();
    for (size_t i = 0; i < properties.size(); ++i) {
      CMapValue value;
      properties[i]->GetValue(value);
      out.push_back(std::string(properties[i]->Name()) + "=" + pw::ToUtf8(value.ToString()));
    }
    return out;
  }
  static std::vector<std::string> QuantityNames(ifc2x3::IfcElementQuantity* set) {
    std::vector<std::string> out;
    const auto quantities = set->Quantities();
    for (size_t i = 0; i < quantities.size(); ++i) out.push_back(quantities[i]->Name());
    return out;
  }

  std::unique_ptr<Scratch> m_psd;
};

const Row kVolume{L"BaseQuantities", L"GrossVolume", L"3.5", L"bVolumeUnitsType"};
const Row kArea{L"BaseQuantities", L"NetSideArea", L"12.5", L"bAreaUnitsType"};

}  // namespace

// The Name comes from the first row named "Name" with a value, else the
// instance mark, the alternative name or the mark without its star; nothing
// leaves the Name as it was.
TEST_F(ObjectDefinitions, NameFromTheRowsInTheirOrder) {
  const struct {
    const char* name;
    std::vector<Row> rows;
    const char* expected;
  } cases[] = {
      {"a Name row", {{L"Pset_Own", L"Name", L"Wall A"}, {L"Identity", L"Mark", L"*W-1"}}, "Wall A"},
      {"the mark without its one star", {{L"Pset_Own", L"Name", L""}, {L"Identity", L"Mark", L"*A-12"}}, "A-12"},
      {"only one star goes", {{L"Identity", L"Mark", L"**A"}}, "*A"},
      {"the instance mark first",
       {{L"Identity", L"Mark", L"M"}, {L"Identity", L"Alternative name", L"N"}, {L"Identity", L"Instance mark", L"I"}},
       "I"},
      {"then the alternative name", {{L"Identity", L"Mark", L"M"}, {L"Identity", L"Alternative name", L"N"}}, "N"},
      {"a later Name row with a value", {{L"A", L"Name", L""}, {L"B", L"Name", L"Second"}}, "Second"},
      {"nothing to name it by", {{L"Identity", L"Mark", L"*"}}, "Holder"},
      {"Länge keeps its letters", {{L"Pset_Own", L"Name", L"L\u00e4nge"}}, "L\xc3\xa4nge"},
  };
  for (const auto& c : cases) {
    auto* wall = Object<ifc2x3::IfcWall>();
    wall->SetObjectIdentity(Make(c.rows).get());
    EXPECT_STREQ(wall->Name(), c.expected) << c.name;
  }
}

// The Description of the identity's description text with the mark before it
// and the Description there was after it.
TEST_F(ObjectDefinitions, DescriptionOfMarkTextAndWhatWasThere) {
  const struct {
    const wchar_t* mark;
    const wchar_t* text;
    const char* previous;
    const char* expected;
  } cases[] = {
      {L"D1", L"Door", "old", "D1 - Door :old"},
      {L"*D1", L"Door", nullptr, "D1 - Door"},
      {nullptr, L"Door", "old", "Door :old"},
      {nullptr, L"Door", nullptr, "Door"},
      {L"D1", nullptr, "old", "old"},
      {L"D1", L"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<Row> rows;
    if (c.mark) rows.push_back({L"Identity", L"Mark", c.mark});
    if (c.text) rows.push_back({L"Identity", L"Description", c.text});
    auto* wall = Object<ifc2x3::IfcWall>();
    if (c.previous) wall->Description(c.previous);
    wall->SetObjectIdentity(Make(rows).get());
    const std::string label = pw::ToUtf8(c.text ? c.text : L"(none)") + " / " + (c.previous ? c.previous : "-");
    if (c.expected) {
      EXPECT_STREQ(wall->Description(), c.expected) << label;
    } else {
      EXPECT_FALSE(wall->isset_Description()) << label;
    }
  }
  // The text is cut at 1023 characters.
  auto* wall = Object<ifc2x3::IfcWall>();
  const std::wstring longText(2000, L'x');
  wall->SetObjectIdentity(Make({{L"Identity", L"Description", longText.c_str()}}).get());
  EXPECT_EQ(std::string(wall->Description()), std::string(1023, 'x'));
}

// The rules of the export overrides file are applied to the object after its
// Name: a rule may copy the Name that the rows gave.
TEST_F(ObjectDefinitions, AttributeRulesAfterTheName) {
  Scratch settings("overrides");
  settings.Write("IFC_ExportOverrides.set", "*IfcWall, Tag, *Name\n*IfcSlab, Tag, Slab\n");
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", settings.W() + L"/");
  delete m_model->attributeOverrides;
  m_model->attributeOverrides = new EntityAttributeOverrides(m_model);
  auto* wall = Object<ifc2x3::IfcWall>();
  wall->SetObjectIdentity(Make({{L"Pset_Own", L"Name", L"W-7"}}).get());
  EXPECT_STREQ(wall->Tag(), "W-7");
}

// The rows of each set become one set: "BaseQuantities" and sets of quantity
// rows an element quantity, related as "Quantity" / "Element Quantity", a
// "Pset_" set a property set whatever its rows; a set that takes no row is not
// made.
TEST_F(ObjectDefinitions, RowsOfASetBecomeOneSetOfItsKind) {
  auto* wall = Object<ifc2x3::IfcWall>();
  wall->AddPropertySetsFromListModel(Make({kVolume,
                                           kArea,
                                           {L"Qto_Own", L"Depth", L"0.2", L"bWorkingUnitsType"},
                                           {L"Pset_Own", L"Depth", L"0.2", L"bWorkingUnitsType"}})
                                         .get(),
                                     nullptr);
  EXPECT_EQ(Related(wall), (std::vector<std::string>{"IfcElementQuantity BaseQuantities (Quantity, Element Quantity)",
                                                     "IfcPropertySet Pset_Own (Wall, Default)",
                                                     "IfcElementQuantity Qto_Own (Quantity, Element Quantity)"}));
  ifc2x3::IfcPropertySetDefinition* base =
      wall->FindPropertySet(L"BaseQuantities", ifc2x3::IfcElementQuantity::Domain());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(QuantityNames(rose_cast<ifc2x3::IfcElementQuantity>(base)),
            (std::vector<std::string>{"GrossVolume", "NetSideArea"}));
  EXPECT_EQ(wall->FindPropertySet(L"BaseQuantities", ifc2x3::IfcPropertySet::Domain()), nullptr) << "class exact";
  EXPECT_EQ(wall->FindPropertySet(L"basequantities", ifc2x3::IfcElementQuantity::Domain()), nullptr) << "name exact";
  // A set none of whose rows makes a quantity leaves no set and no relation behind.
  auto* other = Object<ifc2x3::IfcWall>();
  other->AddPropertySetsFromListModel(
      Make({{L"BaseQuantities", L"Count", L"3", L"double"}, {L"BaseQuantities", L"Empty", L"", L"bAreaUnitsType"}})
          .get(),
      nullptr);
  EXPECT_TRUE(Related(other).empty());
  EXPECT_EQ(Count(Design(), ifc2x3::IfcElementQuantity::Domain()), 2u);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcRelDefinesByProperties::Domain()), 3u);
}

// A second list with the same set fills the set the object has and relates
// nothing new; quantities of one name are kept apart.
TEST_F(ObjectDefinitions, ASecondListFillsTheSameSet) {
  auto* wall = Object<ifc2x3::IfcWall>();
  wall->AddPropertySetsFromListModel(Make({kVolume}).get(), nullptr);
  wall->AddPropertySetsFromListModel(Make({kVolume, kArea}).get(), nullptr);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcElementQuantity::Domain()), 1u);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcRelDefinesByProperties::Domain()), 1u);
  auto* base = rose_cast<ifc2x3::IfcElementQuantity>(
      wall->FindPropertySet(L"BaseQuantities", ifc2x3::IfcElementQuantity::Domain()));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(QuantityNames(base), (std::vector<std::string>{"GrossVolume", "GrossVolume", "NetSideArea"}));
  // Another object's set of the same name is its own.
  auto* slab = Object<ifc2x3::IfcSlab>();
  slab->AddPropertySetsFromListModel(Make({kVolume}).get(), nullptr);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcElementQuantity::Domain()), 2u);
}

// Set names that differ only in letter case name one set, as the rows' sets
// are classified: it keeps the first spelling and takes the rows of every
// spelling in their order (a property it holds in any case is not added
// again), and the rows of every spelling decide whether it holds quantities.
TEST_F(ObjectDefinitions, SpellingsOfASetNameFillOneSet) {
  auto* wall = Object<ifc2x3::IfcWall>();
  wall->AddPropertySetsFromListModel(Make({{L"Wall data", L"Fire rating", L"F90"},
                                           {L"Qto_Own", L"Depth", L"0.2", L"bWorkingUnitsType"},
                                           {L"WALL DATA", L"Colour", L"red"},
                                           {L"wall data", L"FIRE RATING", L"F30"},
                                           {L"QTO_OWN", L"Width", L"0.3", L"bWorkingUnitsType"},
                                           {L"Mixed", L"Length", L"2", L"bWorkingUnitsType"},
                                           {L"MIXED", L"Note", L"x"}})
                                         .get(),
                                     nullptr);
  std::vector<std::string> related = Related(wall);
  std::sort(related.begin(), related.end());
  EXPECT_EQ(related, (std::vector<std::string>{"IfcElementQuantity Qto_Own (Quantity, Element Quantity)",
                                               "IfcPropertySet Mixed (Wall, Default)",
                                               "IfcPropertySet Wall data (Wall, Default)"}));
  auto* data = rose_cast<ifc2x3::IfcPropertySet>(wall->FindPropertySet(L"Wall data", ifc2x3::IfcPropertySet::Domain()));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Properties(data), (std::vector<std::string>{"Fire rating=F90", "Colour=red"}));
  auto* mixed = rose_cast<ifc2x3::IfcPropertySet>(wall->FindPropertySet(L"Mixed", ifc2x3::IfcPropertySet::Domain()));
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(Properties(mixed), (std::vector<std::string>{"Length=2", "Note=x"}));
  auto* own =
      rose_cast<ifc2x3::IfcElementQuantity>(wall->FindPropertySet(L"Qto_Own", ifc2x3::IfcElementQuantity::Domain()));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(QuantityNames(own), (std::vector<std::string>{"Depth", "Width"}));
  EXPECT_EQ(Count(Design(), ifc2x3::IfcPropertySet::Domain()), 2u);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcElementQuantity::Domain()), 1u);
}

// Rows without a set name, with no cell or an empty one, belong to one set of
// the empty name, as the rows classify them: a property set, or an element
// quantity when all its rows are quantities. Its Name is the empty text, which
// the schema's rule that a property set is named takes, and it reads back as
// rows without a set name.
TEST_F(ObjectDefinitions, RowsWithoutASetNameAreOneSetOfTheEmptyName) {
  const struct {
    const char* name;
    std::vector<Row> rows;
    const char* related;
  } cases[] = {
      {"properties",
       {{nullptr, L"Remark", L"north side"}, {nullptr, L"Depth", L"0.2", L"bWorkingUnitsType"}},
       "IfcPropertySet  (Wall, Default)"},
      {"quantities",
       {{nullptr, L"Depth", L"0.2", L"bWorkingUnitsType"}, {nullptr, L"Face", L"1.5", L"bAreaUnitsType"}},
       "IfcElementQuantity  (Quantity, Element Quantity)"},
  };
  std::vector<ifc2x3::IfcWall*> walls;
  for (const auto& c : cases) {
    Rows rows = Make(c.rows);
    // The last row's set cell is there and empty.
    ListRow* last = hsaListModel_getRowAtIndex(rows.get(), hsaListModel_getRowCount(rows.get()) - 1);
    hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(last, DG_PROPERTY_SET), L"");
    auto* wall = Object<ifc2x3::IfcWall>();
    wall->AddPropertySetsFromListModel(rows.get(), nullptr);
    EXPECT_EQ(Related(wall), std::vector<std::string>{c.related}) << c.name;
    walls.push_back(wall);
  }
  Rows back(DataGroupListModel_create(false));
  ASSERT_EQ(walls[0]->GetPropertySetsListModel(back.get()), 0);
  EXPECT_EQ(tarquen::testing::RowLines(back.get(), 6),
            (std::vector<std::string>{"Wall|Default|Remark|north side|IfcText|",
                                      "Wall|Default|Depth|0.200000|IfcLengthMeasure|"}));

  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const std::string path = (m_scratch->Path() / "RowsWithoutASetNameAreOneSetOfTheEmptyName.ifc").string();
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
}

// A set that the view definition leaves out is not made, without a message.
TEST_F(ObjectDefinitions, SetsTheViewDefinitionLeavesOut) {
  Scratch filter("filter");
  filter.Write("IFC_Test.set", "VERSION 2.2\nEXCLUDE_DOMAIN IfcElementQuantity;\n");
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", filter.W() + L"/");
  hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_Test.set");
  auto options = std::make_unique<ViewDefinitionOptions>(m_model);
  options->Load();
  hsa::TheJournal().Clear();
  auto* wall = Object<ifc2x3::IfcWall>();
  ifc2x3::IfcPropertySetDefinition* set = nullptr;
  bool created = true;
  EXPECT_FALSE(wall->GetOrCreatePropertySet(L"BaseQuantities", ifc2x3::IfcElementQuantity::Domain(), &set, &created));
  EXPECT_EQ(set, nullptr);
  EXPECT_FALSE(created);
  wall->AddPropertySetsFromListModel(Make({kVolume}).get(), nullptr);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcElementQuantity::Domain()), 0u);
  EXPECT_TRUE(Refusals().empty());
}

// The property-set definitions name the classes a set applies to, subclasses
// included; a set for other classes is refused with message 250, and a class
// name the schema does not know counts for no class (message 236 when the
// definition came from the IFC2x3 folder).
TEST_F(ObjectDefinitions, ApplicableClassesOfTheSetDefinitions) {
  const struct {
    const char* name;
    bool ifc4Folder;
    const wchar_t* set;
    bool onSlab;
    bool allowed;
    std::vector<std::string> messages;
  } cases[] = {
      {"no definition", false, L"Pset_Free", false, true, {}},
      {"the class itself", false, L"Pset_WallOnly", false, true, {}},
      {"a subclass", false, L"Pset_Building", false, true, {}},
      {"another class",
       false,
       L"Pset_WallOnly",
       true,
       false,
       {"12: Property set Pset_WallOnly is not applicable to IfcSlab and was not exported"}},
      {"unknown classes",
       false,
       L"Pset_Unknown",
       false,
       false,
       {"10: IfcNothing is not an IFC class but specified as applicable for property set Pset_Unknown ",
        "12: Property set Pset_Unknown is not applicable to IfcWall and was not exported"}},
      {"unknown classes of the IFC4 folder",
       true,
       L"Pset_Unknown",
       false,
       false,
       {"12: Property set Pset_Unknown is not applicable to IfcWall and was not exported"}},
      {"an unknown class before a known one",
       false,
       L"Pset_Mixed",
       false,
       true,
       {"10: IfcNothing is not an IFC class but specified as applicable for property set Pset_Mixed "}},
  };
  for (const auto& c : cases) {
    Corvane::IFC::CIfcPsd::FreeCache();
    Definitions({{"Pset_WallOnly", {"IfcWall"}},
                 {"Pset_Building", {"IfcBuildingElement"}},
                 {"Pset_Unknown", {"IfcNothing"}},
                 {"Pset_Mixed", {"IfcNothing", "IfcWall"}}},
                c.ifc4Folder);
    hsa::TheJournal().Clear();
    ifc2x3::IfcObject* object = c.onSlab ? static_cast<ifc2x3::IfcObject*>(Object<ifc2x3::IfcSlab>())
                                         : static_cast<ifc2x3::IfcObject*>(Object<ifc2x3::IfcWall>());
    EXPECT_EQ(object->IsPropertySetAllowed(c.set, ifc2x3::IfcPropertySet::Domain()), c.allowed) << c.name;
    EXPECT_EQ(Refusals(), c.messages) << c.name;
  }
  // Both messages at every call that meets the set, and its rows are dropped.
  hsa::TheJournal().Clear();
  auto* wall = Object<ifc2x3::IfcWall>();
  for (int i = 0; i < 2; ++i)
    wall->AddPropertySetsFromListModel(Make({{L"Pset_Unknown", L"Width", L"3"}}).get(), nullptr);
  EXPECT_EQ(Refusals().size(), 4u);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcPropertySet::Domain()), 0u);
}

// The import's look-up of a quantity: in "BaseQuantities" unless a set is
// named, by exact names, through every set of that name.
TEST_F(ObjectDefinitions, FindQuantityInItsSet) {
  auto* wall = Object<ifc2x3::IfcWall>();
  wall->AddPropertySetsFromListModel(Make({kVolume, {L"Qto_Own", L"Depth", L"0.2", L"bWorkingUnitsType"}}).get(),
                                     nullptr);
  ifc2x3::IfcPhysicalQuantity* volume = wall->FindQuantity("GrossVolume", nullptr);
  ASSERT_NE(volume, nullptr);
  EXPECT_STREQ(volume->Name(), "GrossVolume");
  EXPECT_EQ(wall->FindQuantity("grossvolume", nullptr), nullptr);
  EXPECT_EQ(wall->FindQuantity("Depth", nullptr), nullptr);
  EXPECT_NE(wall->FindQuantity("Depth", "Qto_Own"), nullptr);
  EXPECT_EQ(wall->FindQuantity("GrossVolume", "Qto_Own"), nullptr);
  EXPECT_EQ(wall->FindQuantity(nullptr, nullptr), nullptr);
}

// The import's services answer 32768 without an output or without sets, and
// leave the output empty.
TEST_F(ObjectDefinitions, ImportServicesWithoutOutputOrSets) {
  auto* wall = Object<ifc2x3::IfcWall>();
  Rows out(DataGroupListModel_create(false));
  vnwstringlist* given = nullptr;
  hsaVNWStringList_constructFromWideCharString(&given, L"given");
  vnwstringlist* names = given;
  EXPECT_EQ(wall->GetPropertySetsListModel(out.get()), 32768);
  EXPECT_EQ(wall->GetPropertySetsListModel(nullptr), 32768);
  EXPECT_EQ(wall->GetPropertySetNames(&names), 32768);
  EXPECT_EQ(names, nullptr);
  hsaVNWStringList_free(&given);
  EXPECT_EQ(wall->GetPropertySetNames(nullptr), 32768);
  EXPECT_EQ(wall->GetDraughtingSymbology(nullptr), 32768);
  EXPECT_EQ(hsaListModel_getRowCount(out.get()), 0);
  // Element quantities have no rows and no text lines of their own.
  wall->AddPropertySetsFromListModel(Make({kVolume}).get(), nullptr);
  EXPECT_EQ(wall->GetPropertySetsListModel(out.get()), 0);
  EXPECT_EQ(hsaListModel_getRowCount(out.get()), 0);
  ASSERT_EQ(wall->GetPropertySetNames(&names), 0);
  wchar_t* text = nullptr;
  ASSERT_EQ(hsaVNWStringList_getWideCharString(names, L"|", &text), 0);
  EXPECT_EQ(std::wstring(text), L"PROPERTYNAME,BaseQuantities");
  hsaVNWStringClass_freeMem(text);
  hsaVNWStringList_free(&names);
}

// A part of a whole through an aggregation that the whole relates.
TEST_F(ObjectDefinitions, PartOfAWhole) {
  auto* wall = Object<ifc2x3::IfcWall>();
  auto* part = Object<ifc2x3::IfcBuildingElementProxy>("part");
  auto* other = Object<ifc2x3::IfcWall>("other");
  auto* relation = ifc2x3::IfcRelAggregates::Create(Design());
  relation->InitGlobalIdAndOwner();
  relation->RelatingObject(wall);
  relation->init_RelatedObjects().add(part);
  EXPECT_TRUE(ifc2x3::IfcObjectDefinition::IsPartOf(part, wall));
  EXPECT_FALSE(ifc2x3::IfcObjectDefinition::IsPartOf(part, other));
  EXPECT_FALSE(ifc2x3::IfcObjectDefinition::IsPartOf(wall, part));
  EXPECT_FALSE(ifc2x3::IfcObjectDefinition::IsPartOf(part, nullptr));
}
