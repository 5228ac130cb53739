// Type objects of exported occurrences: the choice of the type class, the
// names and catalog rows they take, sharing and the typing relation.
#include <algorithm>
#include <string>
#include <vector>

#include <hsa/port/text.h>

#include "engine/DataGroupListModel.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcDamperType.h"
#include "ifc2x3/IfcFlowController.h"
#include "ifc2x3/IfcFlowTerminal.h"
#include "ifc2x3/IfcFurnishingElement.h"
#include "ifc2x3/IfcFurnitureType.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySingleValue.h"
#include "ifc2x3/IfcRelDefinesByType.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcTypeObject.h"
#include "ifc2x3/IfcTypeProduct.h"
#include "ifc2x3/IfcValue.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "ifc2x3/IfcWallType.h"
#include "ifccheck_gtest.h"
#include "testing/Instances.h"
#include "testing/CatalogFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using tarquen::testing::CatalogFixture;
using tarquen::testing::Count;
using tarquen::testing::GlobalIdOfName;
using tarquen::testing::Messages;
using tarquen::testing::Rows;

namespace {

// Wall: items W1 (with a description and a fire rating) and W2; Damper: item D1.
constexpr const char* kCatalog = R"("catalog": {"types": [
    {"name": "Wall", "items": [
      {"name": "W1", "values": {"ObjectIdentity/@Description": "Load-bearing", "WallData/@FireRating": "F90"}},
      {"name": "W2", "values": {"WallData/@FireRating": "F30"}}],
     "definitions": [{"name": "ObjectIdentity"}, {"name": "WallData"}]},
    {"name": "Damper", "items": [{"name": "D1", "values": {}}], "definitions": [{"name": "WallData"}]}],
   "definitions": {
    "ObjectIdentity": {"displayName": "ObjectIdentity", "items": [
      {"xpath": "ObjectIdentity/@Description", "dataType": "string", "displayName": "Description"}]},
    "WallData": {"displayName": "Wall data", "items": [
      {"xpath": "WallData/@FireRating", "dataType": "string", "displayName": "Fire rating"}]}}})";

// One row that MakeRows turns into a catalog property: the set it belongs to, the property's name
// and its text value.
struct Property {
  const wchar_t* set;
  const wchar_t* name;
  const wchar_t* value;
};

// Fixture whose design is loaded with the catalog above. The name "types" returns as types.ifc,
// the file the save test validates.
class TypeObjects : public CatalogFixture {
 protected:
  TypeObjects() : CatalogFixture(kCatalog, "types") {}
  // Rows of a catalog item (none for a null type) with the given properties.
  static Rows MakeRows(const wchar_t* type, const wchar_t* item, const std::vector<Property>& properties = {}) {
    // Each test builds its own rows, and the Rows object passed back holds them for the test's
    // lifetime.
    Rows rows(DataGroupListModel_create(false));
    // Each property becomes one row under the given catalog type and item. A null type or item is
    // passed as empty text, so even rows with no catalog type still carry their properties.
    for (const Property& p : properties)
      DataGroupListModel_setProperty(rows.get(), p.value, 1.0, L"string", type ? type : L"", item ? item : L"", p.name,
                                     p.set, L"", nullptr);
    // With a type but no properties, one Notes/Remark row is added. The row list then names the
    // catalog type and item, which is what the naming and sharing tests key on.
    if (type && properties.empty())
      DataGroupListModel_setProperty(rows.get(), L"x", 1.0, L"string", type, item, L"Remark", L"Notes", L"", nullptr);
    return rows;
  }
  template <class T>
  T* Occurrence(const char* name) {
    // Created directly in the design. Every test gives its occurrences a GlobalId, owner and name
    // before asking them for a type.
    T* object = T::Create(Design());
    object->InitGlobalIdAndOwner();
    object->Name(name);
    return object;
  }
  // Errors only: a catalog item the host lacks is a warning of the catalog rows.
  static std::vector<std::string> Errors() {
    // The expected errors all begin with "10: ", so only those are kept. Other journal lines, such
    // as warnings about catalog items, do not make the comparisons brittle.
    std::vector<std::string> out;
    // rfind from position 0 is a prefix test. For example, "10: Nonsense is not a class …" is
    // kept.
    for (const std::string& m : Messages())
      if (m.rfind("10: ", 0) == 0) out.push_back(m);
    return out;
  }
  // Maps an unset text to "(unset)" so it can be compared as a string; a W2 type without a
  // description compares equal to "(unset)".
  static std::string Text(const char* text) { return text ? text : "(unset)"; }
};

// Copies the relation's RelatedObjects into a vector, so tests can compare the members and their
// order with a vector literal or count them.
std::vector<IfcObject*> Typed(IfcRelDefinesByType* relation) {
  std::vector<IfcObject*> out;
  auto related = relation->RelatedObjects();
  for (size_t i = 0; i < related.size(); ++i) out.push_back(related[i]);
  return out;
}

}  // namespace

// Table-driven test. Each case gives an occurrence class, optional IFC_Data rows and an optional
// requested class, then expects a type class, a predefined type and the exact "10: " errors.
// Catalog rows win over the request, and unusable categories fall back to the type derived from
// the occurrence.
TEST_F(TypeObjects, TheTypeClassComesFromTheCategoryTheRequestOrTheOccurrence) {
  struct Case {
    const char* name;
    const char* occurrenceClass;
    std::vector<Property> data;  // rows of the set IFC_Data
    const wchar_t* requestedClass;
    const wchar_t* requestedPredefined;
    const char* typeClass;  // "" for none
    const char* predefined;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
      // clang-format off
      {"derived from the occurrence's supertype", "IfcWallStandardCase", {}, nullptr, nullptr, "IfcWallType", "NOTDEFINED", {}},
      {"derived: a column", "IfcColumn", {}, nullptr, nullptr, "IfcColumnType", "NOTDEFINED", {}},
      {"derived: a type class without a predefined type", "IfcFooting", {}, nullptr, nullptr, "IfcTypeProduct", "", {}},
      {"derived: a wall's again, after another class's", "IfcWall", {}, nullptr, nullptr, "IfcWallType", "NOTDEFINED", {}},
      {"a table word", "IfcFlowController", {{L"IFC_Data", L"TypeCategory", L"Damper"}, {L"IFC_Data", L"TypeEnum", L"firedamper"}}, nullptr, nullptr, "IfcDamperType", "FIREDAMPER", {}},
      {"a table's class name", "IfcFlowController", {{L"IFC_Data", L"TypeCategory", L"ifcvalvetype"}, {L"IFC_Data", L"TypeEnum", L"USERDEFINED"}}, nullptr, nullptr, "IfcValveType", "USERDEFINED", {}},
      {"a value the table lacks", "IfcFlowController", {{L"IFC_Data", L"TypeCategory", L"AirTerminalBox"}, {L"IFC_Data", L"TypeEnum", L"USERDEFINED"}}, nullptr, nullptr, "IfcAirTerminalBoxType", "NOTDEFINED",
       {"10: Wrong value USERDEFINED for enum IfcAirTerminalBoxTypeEnum"}},
      {"an empty value is an entry", "IfcFlowController", {{L"IFC_Data", L"TypeCategory", L"Damper"}, {L"IFC_Data", L"TypeEnum", L""}}, nullptr, nullptr, "IfcDamperType", "NOTDEFINED", {}},
      {"an empty value where no entry is empty", "IfcEnergyConversionDevice", {{L"IFC_Data", L"TypeCategory", L"SpaceHeater"}, {L"IFC_Data", L"TypeEnum", L""}}, nullptr, nullptr, "IfcSpaceHeaterType", "NOTDEFINED",
       {"10: Wrong value  for enum IfcSpaceHeaterTypeEnum"}},
      {"no TypeEnum: the default", "IfcFlowTerminal", {{L"IFC_Data", L"TypeCategory", L"Outlet"}}, nullptr, nullptr, "IfcOutletType", "NOTDEFINED", {}},
      {"the other tables: unitary equipment", "IfcEnergyConversionDevice", {{L"IFC_Data", L"TypeCategory", L"UnitaryEquipment"}, {L"IFC_Data", L"TypeEnum", L"RoofTopUnit"}}, nullptr, nullptr, "IfcUnitaryEquipmentType", "ROOFTOPUNIT", {}},
      {"switching devices, by a flow controller's subtype", "IfcElectricDistributionPoint", {{L"IFC_Data", L"TypeCategory", L"SwitchingDevice"}, {L"IFC_Data", L"TypeEnum", L"TOGGLESWITCH"}}, nullptr, nullptr, "IfcSwitchingDeviceType", "TOGGLESWITCH", {}},
      {"air terminals", "IfcFlowTerminal", {{L"IFC_Data", L"TypeCategory", L"AirTerminal"}, {L"IFC_Data", L"TypeEnum", L"LINEARDIFFUSER"}}, nullptr, nullptr, "IfcAirTerminalType", "LINEARDIFFUSER", {}},
      {"light fixtures", "IfcFlowTerminal", {{L"IFC_Data", L"TypeCategory", L"LightFixture"}, {L"IFC_Data", L"TypeEnum", L"DIRECTIONSOURCE"}}, nullptr, nullptr, "IfcLightFixtureType", "DIRECTIONSOURCE", {}},
      {"sanitary terminals", "IfcFlowTerminal", {{L"IFC_Data", L"TypeCategory", L"SanitaryTerminal"}, {L"IFC_Data", L"TypeEnum", L"WCSEAT"}}, nullptr, nullptr, "IfcSanitaryTerminalType", "WCSEAT", {}},
      {"a category of another class's tables", "IfcFlowTerminal", {{L"IFC_Data", L"TypeCategory", L"Damper"}}, nullptr, nullptr, "IfcDamperType", "NOTDEFINED",
       {"10: Damper is not a class of IfcTypeObject (not implemented) but specified as type for a flow terminal"}},
      {"the base: Ifc%sType", "IfcWall", {{L"IFC_Data", L"TypeCategory", L"Wall"}}, nullptr, nullptr, "IfcWallType", "NOTDEFINED", {}},
      {"an unknown category, then derived", "IfcWall", {{L"IFC_Data", L"TypeCategory", L"Nonsense"}}, nullptr, nullptr, "IfcWallType", "NOTDEFINED",
       {"10: Nonsense is not a class of IfcTypeObject (not implemented) but specified as type for a wall"}},
      {"a class that is no type, then derived", "IfcWall", {{L"IFC_Data", L"TypeCategory", L"IfcWall"}}, nullptr, nullptr, "IfcWallType", "NOTDEFINED",
       {"10: IfcWall is not a class of IfcTypeObject (not implemented) but specified as type for a wall"}},
      {"an abstract class, then derived", "IfcWall", {{L"IFC_Data", L"TypeCategory", L"IfcElementType"}}, nullptr, nullptr, "IfcWallType", "NOTDEFINED",
       {"10: IfcElementType is not a class of IfcTypeObject (not implemented) but specified as type for a wall"}},
      {"an empty category is none", "IfcColumn", {{L"IFC_Data", L"TypeCategory", L""}}, nullptr, nullptr, "IfcColumnType", "NOTDEFINED", {}},
      {"requested with its predefined type", "IfcSlab", {}, L"IfcSlabType", L"ROOF", "IfcSlabType", "ROOF", {}},
      // The request block of the case before is used again: nothing of its texts may be left.
      {"requested without", "IfcSlab", {}, L"IfcSlabType", L"", "IfcSlabType", "NOTDEFINED", {}},
      {"requested: not a type class", "IfcSlab", {}, L"IfcWall", nullptr, "", "",
       {"10: Error in mapping file: IfcWall is not a kind of IfcTypeObject"}},
      {"requested: abstract", "IfcSlab", {}, L"IfcElementType", nullptr, "", "", {"10: Mapping error: class IfcElementType is abstract"}},
      {"requested: a predefined type the class lacks", "IfcSlab", {}, L"IfcSlabType", L"SHELF", "IfcSlabType", "NOTDEFINED",
       {"10: Failed to set attribute (static property) PredefinedType of IfcSlabType as enumeration",
        "10: Failed to set value SHELF to property PredefinedType of IfcSlabType"}},
      {"requested: no type at all", "IfcSlab", {}, L"Ifc_VOID", nullptr, "", "", {}},
      {"a category goes before the request", "IfcSlab", {{L"IFC_Data", L"TypeCategory", L"IfcCoveringType"}}, L"IfcSlabType", nullptr, "IfcCoveringType", "NOTDEFINED", {}},
      // clang-format on
  };
  // Counts cases to give each one its own item name, T1, T2 and so on.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so Errors() sees only the messages of this case.
    hsa::TheJournal().Clear();
    // The occurrence is made from its class name; the assertion stops the case if the schema lacks
    // that name.
    auto* occurrence =
        rose_cast<IfcObject>(RoseObject::Create(RoseDomain::Find(Design(), c.occurrenceClass), Design()));
    ASSERT_NE(occurrence, nullptr);
    occurrence->InitGlobalIdAndOwner();
    const std::string className = c.occurrenceClass;
    // These names appear in the expected messages, as in "specified as type for a wall" and "for a
    // flow terminal".
    occurrence->Name(className == "IfcWall" ? "a wall" : className == "IfcFlowTerminal" ? "a flow terminal" : "object");
    // Set only when the case asks for it. After GetTypeObject the request must be gone, as the
    // check below shows.
    if (c.requestedClass) occurrence->SetRequestedType(c.requestedClass, c.requestedPredefined);
    // A catalog item of its own per case, so that no case shares another's type.
    const std::wstring item = L"T" + std::to_wstring(++n);
    std::vector<Property> data = c.data;
    // With this row the list is never empty. A catalog type and item then reach GetTypeObject even
    // when the case has no IFC_Data rows.
    data.push_back({L"Notes", L"Remark", L"x"});
    // "Nothing" is not one of the catalog's types; any warning about that falls outside Errors().
    Rows rows = MakeRows(L"Nothing", item.c_str(), data);
    // Taken just before the call, so the growth below counts only what GetTypeObject kept.
    const size_t before = Design()->InstanceCount();
    IfcTypeObject* type = occurrence->GetTypeObject(rows.get());
    EXPECT_EQ(occurrence->m_requestedType, nullptr);
    // An empty class name stands for no type, as in the cases that request IfcWall, an abstract
    // class or Ifc_VOID.
    EXPECT_EQ(type ? type->RoseObject::Domain()->Name() : std::string(), c.typeClass);
    if (type) {
      // The attribute may be missing or unset, and both give "". For example, IfcFooting's derived
      // IfcTypeProduct has no PredefinedType, so its expected value is "".
      const RoseAttribute* predefined = type->FindAttribute("PredefinedType");
      const char* value =
          predefined && type->IsSet(predefined) ? predefined->Domain()->EnumeratorName(type->GetEnum(predefined)) : "";
      EXPECT_EQ(std::string(value), c.predefined);
      // The type is named after the catalog item, so case 3 gives "T3".
      EXPECT_EQ(Text(type->Name()), pw::ToUtf8(item));
    }
    // The type and its relation, or nothing: whatever else was made on the way went to the trash.
    EXPECT_EQ(Design()->InstanceCount(), before + (type ? 2 : 0));
    // Compared as a whole vector, so both the number of messages and their order count.
    EXPECT_EQ(Errors(), c.errors);
  }
}

// Catalog rows name the type and win over ObjectType. Otherwise ObjectType is split at its first
// colon into catalog type and item, as "Door:D1:left" gives "Door" and "D1:left". With neither, no
// type is made.
TEST_F(TypeObjects, NamesAndCatalogsComeFromTheRowsOrTheObjectType) {
  struct Case {
    const char* name;
    const wchar_t* catalogType;  // null: no catalog rows
    const wchar_t* catalogItem;
    const char* objectType;  // null: unset
    bool typed;
    const char* typeName;
    const char* catalog;  // "type|item"
  } cases[] = {
      {"catalog rows", L"Wall", L"W2", "Ignored:here", true, "W2", "Wall|W2"},
      {"a type without an item: an empty name", L"Wall", L"", nullptr, true, "", "Wall|"},
      {"ObjectType with a colon", nullptr, nullptr, "Door:D1", true, "Door:D1", "Door|D1"},
      {"ObjectType with two", nullptr, nullptr, "Door:D1:left", true, "Door:D1:left", "Door|D1:left"},
      {"ObjectType without", nullptr, nullptr, "Door", true, "Door", "Door|"},
      {"neither: no type object", nullptr, nullptr, nullptr, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* proxy = Occurrence<IfcBuildingElementProxy>("proxy");
    if (c.objectType) proxy->ObjectType(c.objectType);
    // Without a catalog type the rows are empty, so only ObjectType can name the type.
    Rows rows = c.catalogType ? MakeRows(c.catalogType, c.catalogItem) : Rows(DataGroupListModel_create(false));
    IfcTypeObject* type = proxy->GetTypeObject(rows.get());
    ASSERT_EQ(type != nullptr, c.typed);
    if (!type) continue;
    // The class follows the occurrence, not the name: "Door" still gives an
    // IfcBuildingElementProxyType.
    EXPECT_STREQ(type->RoseObject::Domain()->Name(), "IfcBuildingElementProxyType");
    EXPECT_EQ(Text(type->Name()), c.typeName);
    EXPECT_EQ(pw::ToUtf8(type->m_catalogType + L"|" + type->m_catalogItem), c.catalog);
    // The occurrence class is recorded on the type; the sharing test shows that it keeps types
    // apart.
    EXPECT_EQ(type->m_occurrenceClass, IfcBuildingElementProxy::Domain());
    EXPECT_TRUE(type->isset_GlobalId());
  }
}

// Occurrences of one class and one catalog item get the same type and join its single relation.
// Another class or another item gets a type of its own.
TEST_F(TypeObjects, OccurrencesOfOneCatalogItemShareTheirTypeAndRelation) {
  auto* first = Occurrence<IfcWallStandardCase>("first");
  auto* second = Occurrence<IfcWallStandardCase>("second");
  auto* plain = Occurrence<IfcWall>("plain");
  auto* other = Occurrence<IfcWallStandardCase>("other");
  // Both row lists come from MakeRows without properties, so each carries only its Remark row plus
  // the catalog type and item.
  Rows w1 = MakeRows(L"Wall", L"W1"), w2 = MakeRows(L"Wall", L"W2");
  IfcTypeObject* type = first->GetTypeObject(w1.get());
  ASSERT_NE(type, nullptr);
  // Same class and same item, so the same pointer comes back.
  EXPECT_EQ(second->GetTypeObject(w1.get()), type);
  // Made for another occurrence class, or of another item: a type of its own.
  IfcTypeObject* plainType = plain->GetTypeObject(w1.get());
  IfcTypeObject* otherType = other->GetTypeObject(w2.get());
  EXPECT_NE(plainType, type);
  EXPECT_NE(otherType, type);
  // Three wall types (shared W1, plain W1 and W2), each with one relation of its own.
  EXPECT_EQ(Count(Design(), IfcWallType::Domain()), 3u);
  ASSERT_EQ(Count(Design(), IfcRelDefinesByType::Domain()), 3u);
  ASSERT_NE(type->m_definesByType, nullptr);
  EXPECT_EQ(type->m_definesByType->RelatingType(), type);
  // Members are kept in order of assignment: first, then second.
  EXPECT_EQ(Typed(type->m_definesByType), (std::vector<IfcObject*>{first, second}));
  // Assigned again, an occurrence stays once.
  type->AssignTo(first);
  EXPECT_EQ(Typed(type->m_definesByType).size(), 2u);

  // The catalog's rows stay with the type; its description comes from them.
  ASSERT_NE(type->m_catalogList, nullptr);
  // The catalog gives W1 two values, its description and its fire rating, so the type keeps two
  // rows. W2 has no description, so its type's Description stays unset.
  EXPECT_EQ(hsaListModel_getRowCount(type->m_catalogList), 2);
  EXPECT_EQ(Text(type->Description()), "Load-bearing");
  EXPECT_EQ(Text(otherType->Description()), "(unset)");
}

// A type candidate is made outside the design, yet what is made after it is numbered and named as
// if it had been an instance there: a dropped one uses up an entity number (each instance a type
// class choice tried) and, once identified, the record name of its GlobalId.
TEST_F(TypeObjects, CandidatesUseUpTheNumbersAndRecordNamesOfInstancesOfTheDesign) {
  // Each case runs on the same design as the cases before it, so "an equal type" finds the W1 type
  // the first case made.
  struct Case {
    const char* name;
    const char* occurrenceClass;
    const wchar_t* category;  // TypeCategory; null: none
    const wchar_t* item;      // catalog item of type Wall; null: no catalog rows
    bool isNew;               // a type made (else: an equal one or none)
    // The fourth and fifth cases take 2 numbers, because the category IfcWall is tried as a type
    // class before the derived IfcWallType.
    uint64_t numbers;         // entity numbers the candidates took
  } cases[] = {
      {"a new type", "IfcWallStandardCase", nullptr, L"W1", true, 1},
      {"an equal type", "IfcWallStandardCase", nullptr, L"W1", false, 1},
      {"no name: no type", "IfcBuildingElementProxy", nullptr, nullptr, false, 1},
      {"a class that is no type, then an equal type", "IfcWallStandardCase", L"IfcWall", L"W1", false, 2},
      {"a class that is no type, then a new type", "IfcWallStandardCase", L"IfcWall", L"W2", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* occurrence =
        rose_cast<IfcObject>(RoseObject::Create(RoseDomain::Find(Design(), c.occurrenceClass), Design()));
    ASSERT_NE(occurrence, nullptr);
    occurrence->InitGlobalIdAndOwner();
    // More instances than record names, so that the candidate's place in the count shows.
    for (int i = 0; i < 3; ++i) RoseObject::Create(RoseDomain::Find(Design(), "IfcCartesianPoint"), Design());
    std::vector<Property> data;
    if (c.category) data.push_back({L"IFC_Data", L"TypeCategory", c.category});
    Rows rows = c.item ? MakeRows(L"Wall", c.item, data) : Rows(DataGroupListModel_create(false));
    // The number the first candidate should take.
    const uint64_t number = Design()->NextEntityId();
    // The record name the candidate should take comes after both the instance count and the last
    // record name. With 7 instances and last record name 4, it is "Record 8".
    const uint64_t recordName = std::max(Design()->InstanceCount() + 1, m_model->lastRecordName + 1);
    // Counting type objects shows whether the call kept a new one.
    const size_t types = Count(Design(), IfcTypeObject::Domain());

    IfcTypeObject* type = occurrence->GetTypeObject(rows.get());
    EXPECT_EQ(Count(Design(), IfcTypeObject::Domain()), types + (c.isNew ? 1 : 0));
    // Only the proxy case has neither rows nor an ObjectType, and only that case gets no type.
    EXPECT_EQ(type != nullptr, c.item != nullptr);
    if (c.isNew) {
      ASSERT_NE(type, nullptr);
      // The kept type holds the last number used. For example, starting from N with 2 numbers, the
      // dropped IfcWall candidate took N and the type took N+1.
      EXPECT_EQ(type->EntityId(), number + c.numbers - 1);
      // The GlobalId is the one derived from the record name worked out above.
      EXPECT_EQ(Text(type->GlobalId()), GlobalIdOfName((L"Record " + std::to_wstring(recordName)).c_str()));
      continue;  // the relation and the catalog's sets came after it
    }
    // Even when nothing new is kept, the entity counter and the last record name have moved on as
    // if the candidates had stayed.
    EXPECT_EQ(Design()->NextEntityId(), number + c.numbers);
    EXPECT_EQ(m_model->lastRecordName, recordName);
  }
}

// With IFC_DISABLE_TYPE_PSETS set, types are still made and shared, but they keep no catalog rows,
// description or property sets.
TEST_F(TypeObjects, WithoutCatalogRowsTypesAreStillMadeAndShared) {
  hsa::Session::Get().DefineCfg(L"IFC_DISABLE_TYPE_PSETS", L"1");
  auto* first = Occurrence<IfcWallStandardCase>("first");
  auto* second = Occurrence<IfcWallStandardCase>("second");
  Rows w1 = MakeRows(L"Wall", L"W1");
  IfcTypeObject* type = first->GetTypeObject(w1.get());
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(second->GetTypeObject(w1.get()), type);
  // A null list is read as zero rows.
  EXPECT_EQ(type->m_catalogList ? hsaListModel_getRowCount(type->m_catalogList) : 0, 0);
  EXPECT_FALSE(type->isset_Description());
  EXPECT_FALSE(type->isset_HasPropertySets());
}

TEST_F(TypeObjects, PredefinedTypesAndAssemblyPlacesKeepTypesApart) {
  // The rows differ only in TypeEnum, so any split between types comes from the predefined type
  // alone.
  auto damperRows = [this](const wchar_t* kind) {
    return MakeRows(L"Damper", L"D1", {{L"IFC_Data", L"TypeCategory", L"Damper"}, {L"IFC_Data", L"TypeEnum", kind}});
  };
  Rows fire = damperRows(L"FIREDAMPER"), smoke = damperRows(L"SMOKEDAMPER");
  // a and c use the same rows and get the same type. b differs only in SMOKEDAMPER and gets a
  // second IfcDamperType.
  IfcTypeObject* a = Occurrence<IfcFlowController>("a")->GetTypeObject(fire.get());
  IfcTypeObject* b = Occurrence<IfcFlowController>("b")->GetTypeObject(smoke.get());
  IfcTypeObject* c = Occurrence<IfcFlowController>("c")->GetTypeObject(fire.get());
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(Count(Design(), IfcDamperType::Domain()), 2u);

  // A furniture type of another assembly place is another type.
  auto* chair = IfcFurnitureType::Create(Design());
  auto* equal = IfcFurnitureType::Create(Design());
  for (IfcFurnitureType* t : {chair, equal}) {
    t->m_catalogType = L"Chair";
    t->m_catalogItem = L"Office";
    t->m_occurrenceClass = IfcFurnishingElement::Domain();
    t->AssemblyPlace(IfcAssemblyPlaceEnum_FACTORY);
  }
  EXPECT_TRUE(chair->IsSameType(equal));
  equal->AssemblyPlace(IfcAssemblyPlaceEnum_SITE);
  EXPECT_FALSE(chair->IsSameType(equal));
  // Another class never equals, even with equal catalog names.
  EXPECT_FALSE(a->IsSameType(chair));
  EXPECT_FALSE(chair->IsSameType(a));
}

TEST_F(TypeObjects, AProductTypeGathersTheMapsOfItsOccurrencesMappedItems) {
  auto* map = IfcRepresentationMap::Create(Design());
  // Each call makes a new mapped item, representation and shape, but all of them point to the one
  // map.
  auto shapeWithMap = [&]() {
    auto* item = IfcMappedItem::Create(Design());
    item->MappingSource(map);
    auto* representation = IfcShapeRepresentation::Create(Design());
    representation->init_Items().push_back(item);
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations().push_back(representation);
    return shape;
  };
  auto* first = Occurrence<IfcBuildingElementProxy>("first");
  auto* second = Occurrence<IfcBuildingElementProxy>("second");
  auto* bare = Occurrence<IfcBuildingElementProxy>("bare");
  first->Representation(shapeWithMap());
  second->Representation(shapeWithMap());
  auto* type = IfcTypeProduct::Create(Design());
  // bare has no representation, so nothing is gathered and RepresentationMaps stays unset.
  type->AssignTo(bare);
  EXPECT_FALSE(type->isset_RepresentationMaps());
  // Two occurrences map the same IfcRepresentationMap, and it is gathered only once.
  type->AssignTo(first);
  type->AssignTo(second);
  ASSERT_EQ(type->RepresentationMaps().size(), 1u);
  EXPECT_EQ(type->RepresentationMaps()[0], map);
  // bare is still typed: having no maps does not keep it out of the relation.
  EXPECT_EQ(Typed(type->m_definesByType).size(), 3u);
}

TEST_F(TypeObjects, SharedTypesMakeAValidFile) {
  Rows w1 = MakeRows(L"Wall", L"W1");
  // The Damper category makes IfcDamperType for the flow controllers and, with a message, for the
  // flow terminal too.
  Rows damper = MakeRows(L"Damper", L"D1", {{L"IFC_Data", L"TypeCategory", L"Damper"}});
  // "a" and "b" share one wall type and one damper type.
  for (const char* name : {"a", "b"}) {
    Occurrence<IfcWall>(name)->GetTypeObject(w1.get());
    Occurrence<IfcFlowController>(name)->GetTypeObject(damper.get());
  }
  Occurrence<IfcFlowTerminal>("c")->GetTypeObject(damper.get());  // message 152, then IfcDamperType
  // The flow terminal's damper type is a separate third type, because its occurrence class
  // differs.
  EXPECT_EQ(Count(Design(), IfcTypeObject::Domain()), 3u);
  // Saving must succeed before the written types.ifc is validated as IFC2X3.
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  hsa::testing::ExpectValidIfcFile((m_scratch->Path() / "types.ifc").string(), "IFC2X3", false);
}

// An occurrence leaves to its type what the type already holds: a row's
// property is not made when the type's set of that name (exact) holds the
// property with an equal value, numbers within 1e-7 (the text "true" counting
// as 1) and texts in any case.
TEST_F(TypeObjects, ATypeHoldingAnEqualPropertySpeaksForItsOccurrences) {
  // The type's Pset_WallCommon holds Width as a real 0.3, LoadBearing as the integer 1 and
  // Reference as the label "Brick".
  auto* type = IfcWallType::Create(Design());
  auto* typeSet = IfcPropertySet::Create(Design());
  typeSet->Name("Pset_WallCommon");
  auto properties = typeSet->init_HasProperties();
  // put fills the select value with the case's kind of value before it becomes the property's
  // NominalValue.
  auto add = [&](const char* name, auto put) {
    auto* property = IfcPropertySingleValue::Create(Design());
    property->Name(name);
    IfcValue value = IfcValue::Create(Design());
    put(value);
    property->NominalValue(value);
    properties.push_back(property);
  };
  add("Width", [](IfcValue& v) { v._IfcReal(0.3); });
  add("LoadBearing", [](IfcValue& v) { v._IfcInteger(1); });
  add("Reference", [](IfcValue& v) { v._IfcLabel("Brick"); });
  type->AddPropertySet(typeSet, nullptr);

  // added is what AddPropertyFromRow should return: 0 when the type already speaks for the row, 1
  // when the property is made.
  const struct {
    const char* set;  // of the occurrence
    const wchar_t* property;
    const wchar_t* value;
    const wchar_t* valueType;
    int added;
  } cases[] = {
      {"Pset_WallCommon", L"Width", L"0.30000005", L"real", 0},
      {"Pset_WallCommon", L"Width", L"0.3001", L"real", 1},
      {"Pset_WallCommon", L"LoadBearing", L"1", L"integer", 0},
      {"Pset_WallCommon", L"LoadBearing", L"true", L"string", 0},
      {"Pset_WallCommon", L"LoadBearing", L"TRUE", L"string", 1},
      {"Pset_WallCommon", L"Reference", L"BRICK", L"string", 0},
      {"Pset_WallCommon", L"Reference", L"Block", L"string", 1},
      {"Pset_WallCommon", L"Missing", L"Brick", L"string", 1},
      {"pset_wallcommon", L"Reference", L"Brick", L"string", 1},
      {"Pset_Other", L"Reference", L"Brick", L"string", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " " + pw::ToUtf8(c.property) + " " + pw::ToUtf8(c.value));
    Rows rows(DataGroupListModel_create(false));
    // A single row, so index 0 is always the case's property.
    DataGroupListModel_setProperty(rows.get(), c.value, 1.0, c.valueType, L"Wall", L"W1", c.property,
                                   pw::FromUtf8(c.set).c_str(), L"", nullptr);
    auto* set = IfcPropertySet::Create(Design());
    // The occurrence's set takes the name of the case, which is compared exactly with the type's
    // set name.
    set->Name(c.set);
    EXPECT_EQ(set->AddPropertyFromRow(hsaListModel_getRowAtIndex(rows.get(), 0), type), c.added);
    // Without the type the row always gives its property.
    EXPECT_EQ(IfcPropertySet::Create(Design())->AddPropertyFromRow(hsaListModel_getRowAtIndex(rows.get(), 0), nullptr),
              1);
  }
}
