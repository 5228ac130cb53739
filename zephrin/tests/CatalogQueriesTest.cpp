// Mapped property sources against the host's real data-group catalog.
#include <zephrin/MappedPropertySource.h>

#include <string>

#include <hsa/datagroups/catalog.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include "../src/CatalogQueries.h"
#include "TestSupport.h"

using Corvane::IFC::MapPropDef;
namespace Queries = Corvane::IFC::CatalogQueries;

namespace {

// Door: two ordinary definitions, one with its own schema name, and a custom one.
// Broken: an ordinary definition the catalog lacks, before one it has.
const char* const kDesign = R"({
  "format": "hsa-design/1", "nextElementId": 10,
  "models": [{"id": 0, "name": "Main"}],
  "catalog": {
    "types": [
      {"name": "Door", "items": [{"name": "Default", "values": {}}],
       "definitions": [{"name": "ArchDoor"}, {"name": "Classification"}, {"name": "IFC_Override", "custom": true}]},
      {"name": "Wall", "items": [{"name": "Default", "values": {}}],
       "definitions": [{"name": "WallData"}]},
      {"name": "Broken", "items": [{"name": "Default", "values": {}}],
       "definitions": [{"name": "NoSuchDefinition"}, {"name": "WallData"}, {"name": "IFC_Override", "custom": true}]}
    ],
    "definitions": {
      "ArchDoor": {"displayName": "Door", "schema": "DoorSchema", "items": [
        {"xpath": "ArchDoor/Dimensions/@width", "dataType": "bWorkingUnitsType", "displayName": "Width"},
        {"xpath": "ArchDoor/@count", "dataType": "integer", "displayName": "Count"}]},
      "Classification": {"displayName": "Classification", "items": [
        {"xpath": "Classification/@Uniclass", "dataType": "bClassificationType", "displayName": "Uniclass",
         "classificationSystem": "Uniclass 2015"}]},
      "WallData": {"displayName": "Wall data", "items": [
        {"xpath": "WallData/@FireRating", "dataType": "string", "displayName": "Fire rating"}]},
      "IFC_Override": {"displayName": "IFC override", "items": [
        {"xpath": "IFC_Override/@Ifc4Override", "dataType": "string"}]}
    }
  }
})";

// Each test starts from a reset session holding kDesign and resets again at the end. A failed load
// stops the test with the host's error text.
class CatalogQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "catalog.plx", &error)) << error;
  }
  void TearDown() override { hsa::Session::Get().Reset(); }
};

// Paths match whatever their case, but only as whole items: a prefix or a trailing space fails.
// Type names must match exactly.
TEST_F(CatalogQueriesTest, TypeHasPathOfItsOrdinaryAndCustomDefinitions) {
  const struct {
    const wchar_t* type;
    const wchar_t* path;
    bool has;
  } cases[] = {
      {L"Door", L"ArchDoor/Dimensions/@width", true},  // schema named apart from its definition
      {L"Door", L"archdoor/DIMENSIONS/@Width", true},
      {L"Door", L"Classification/@Uniclass", true},
      {L"Door", L"IFC_Override/@Ifc4Override", true},  // custom definition
      {L"Door", L"ArchDoor/Dimensions", false},        // a prefix is no item
      {L"Door", L"ArchDoor/Dimensions/@width ", false},
      {L"Door", L"WallData/@FireRating", false},  // another type's definition
      {L"Door", L"", false},
      {L"door", L"ArchDoor/Dimensions/@width", false},  // type names keep their case
      {L"Wall", L"WallData/@FireRating", true},
      {L"Wall", L"IFC_Override/@Ifc4Override", false},
      {L"NoSuchType", L"WallData/@FireRating", false},
      // A definition the catalog lacks ends the walk of the ordinary definitions;
      // the custom ones are still walked.
      {L"Broken", L"WallData/@FireRating", false},
      {L"Broken", L"IFC_Override/@Ifc4Override", true},
  };
  for (const auto& c : cases) {
    // Labels any failure with the row's type and path in UTF-8.
    SCOPED_TRACE(ztest::U8(c.type) + " | " + ztest::U8(c.path));
    EXPECT_EQ(Queries::TypeHasPath(c.type, c.path), c.has);
  }
  // A null type name is answered false, not looked up.
  EXPECT_FALSE(Queries::TypeHasPath(nullptr, L"WallData/@FireRating"));
}

// Covers both a hit and a miss with caching off and then on. Each time, TypeHasPath must leave the
// caching switch as it was set.
TEST_F(CatalogQueriesTest, CatalogCachingIsRestoredAfterTheWalk) {
  for (const bool caching : {false, true}) {
    quillstore_enableCatalogCaching(caching);
    EXPECT_TRUE(Queries::TypeHasPath(L"Door", L"IFC_Override/@Ifc4Override"));
    EXPECT_FALSE(Queries::TypeHasPath(L"Door", L"ArchDoor/@missing"));
    EXPECT_EQ(quillstore_isEnabledCatalogCaching(), caching);
  }
}

TEST_F(CatalogQueriesTest, TypesOfCatalogFilesAndOfTheNextDesign) {
  const std::string file = std::string(HSA_DATAGROUPS_TESTDATA) + "/catalogs/extra-catalog.json";
  // The configured catalog file adds the Space type next to the design's own types.
  hsa::Session::Get().DefineCfg(HSA_CFG_DATAGROUP_CATALOGS, pw::FromUtf8(file));
  EXPECT_TRUE(Queries::TypeHasPath(L"Space", L"ArchSpace/Area/@actualGross"));
  // The design's Wall shadows the file's.
  EXPECT_TRUE(Queries::TypeHasPath(L"Wall", L"WallData/@FireRating"));
  // Undefining the variable takes the file's types away again.
  hsa::Session::Get().UndefineCfg(HSA_CFG_DATAGROUP_CATALOGS);
  EXPECT_FALSE(Queries::TypeHasPath(L"Space", L"ArchSpace/Area/@actualGross"));

  std::string error;
  // A design without a catalog replaces kDesign, so Door and its definitions are gone.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(R"({"format": "hsa-design/1", "nextElementId": 1,
        "models": [{"id": 0, "name": "Main"}]})",
                                                 "plain.plx", &error))
      << error;
  EXPECT_FALSE(Queries::TypeHasPath(L"Door", L"ArchDoor/Dimensions/@width"));
}

// DisplayName answers for a whole item path or a definition name, in any case. On false it must
// leave name as it was, which the "untouched" sentinel checks.
TEST_F(CatalogQueriesTest, DisplayNamesOfPathsAndDefinitions) {
  const struct {
    const wchar_t* path;
    bool known;
    const wchar_t* name;
  } cases[] = {
      {L"ArchDoor/Dimensions/@width", true, L"Width"},
      {L"ARCHDOOR/dimensions/@WIDTH", true, L"Width"},
      {L"ArchDoor", true, L"Door"},
      {L"ArchDoor/Dimensions", false, L""},
      {L"Nowhere/@x", false, L""},
      {L"", false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ztest::U8(c.path));
    std::wstring name = L"untouched";
    EXPECT_EQ(Queries::DisplayName(c.path, name), c.known);
    if (c.known)
      EXPECT_EQ(name, c.name);
    else
      EXPECT_EQ(name, L"untouched");
  }
}

// An optional expression (leading '?') asks the catalog whether the type has the path, while a
// plain one applies to every type. A HasDG condition is checked against the catalog in any case,
// and a Value condition is not a catalog question. In the sixth row the condition holds for Door
// but the optional path is missing, so neither type applies.
TEST_F(CatalogQueriesTest, MappingApplicabilityToCatalogTypes) {
  const struct {
    const wchar_t* condition;
    const wchar_t* expression;
    bool door, wall;
  } cases[] = {
      {L"", L"?ArchDoor/Dimensions/@width", true, false},
      {L"", L"?IFC_Override/@Ifc4Override", true, false},
      {L"", L"ArchDoor/Dimensions/@width", true, true},  // not optional: no catalog question
      {L"HasDG(\"WallData/@FireRating\")", L"WallData/@FireRating", false, true},
      {L"hasdg(\"classification/@uniclass\")", L"?ArchDoor/@count", true, false},
      {L"HasDG(\"Classification/@Uniclass\")", L"?ArchDoor/@missing", false, false},
      {L"Value(\"Nowhere/@x\") = 1", L"x", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ztest::U8(c.condition) + " | " + ztest::U8(c.expression));
    // A fresh definition per row keeps one row's condition from carrying into the next.
    MapPropDef def(16, L"Door", nullptr);
    def.SetCondition(c.condition);
    def.SetExpression(c.expression, false);
    EXPECT_EQ(def.IsApplicable(L"Door"), c.door);
    EXPECT_EQ(def.IsApplicable(L"Wall"), c.wall);
  }
}

TEST_F(CatalogQueriesTest, SourceTextWithCatalogDisplayNames) {
  const struct {
    bool evaluated;
    const wchar_t* expression;
    const wchar_t* target;
    const wchar_t* text;
  } cases[] = {
      {false, L"?WallData/@FireRating", L"FireRating", L"Fire rating"},
      // Named like the target: qualified by the display name of its definition.
      {false, L"ArchDoor/@count", L" Count", L"Door Count"},
      {false, L"WallData/@FireRating", L"Fire rating", L"Wall data Fire rating"},
      // The part before "/@" is no definition: it shows as written.
      {false, L"ArchDoor/Dimensions/@width", L"Width", L"ArchDoor/Dimensions Width"},
      {false, L"Nowhere/@x", L"Width", L"Nowhere/@x"},
      {true, L"Value(\"WallData/@FireRating\") + Value(\"?ArchDoor/@count\")", L"Width", L"Count, Fire rating"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ztest::U8(c.expression));
    MapPropDef def(16, L"Door", nullptr);
    // The second argument marks the expression as evaluated. In that form the source text lists
    // the display names of its paths, as the last row expects.
    def.SetExpression(c.expression, c.evaluated);
    WString out;
    EXPECT_EQ(std::wstring(def.GetSourceText(out, c.target).c_str()), c.text);
  }
}

// The example design's catalog: classification on walls, a custom override on doors.
TEST(CatalogQueriesExample, MappingsApplyToTheExampleCatalogTypes) {
  // This test has no fixture, so it resets the session itself and loads the example design from
  // the source tree.
  const std::string path = std::string(HSA_SOURCE_DIR) + "/examples/house.plx";
  hsa::Session::Get().Reset();
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(path, &error)) << error;
  const struct {
    const wchar_t* type;
    const wchar_t* expression;
    bool applicable;
  } cases[] = {
      {L"Wall", L"?Classification/@Uniclass", true},   {L"Door", L"?Classification/@Uniclass", false},
      {L"Door", L"?IFC_Override/@Ifc4Override", true}, {L"Wall", L"?IFC_Override/@Ifc4Override", false},
      {L"Door", L"?ArchDoor/Dimensions/@width", true},
  };
  for (const auto& c : cases) {
    MapPropDef def(16, c.type, nullptr);
    def.SetExpression(c.expression, false);
    EXPECT_EQ(def.IsApplicable(c.type), c.applicable) << ztest::U8(c.type) << " " << ztest::U8(c.expression);
  }
  MapPropDef uniclass(16, L"Wall", nullptr);
  uniclass.SetExpression(L"Classification/@Uniclass", false);
  WString text;
  // The plain path is qualified by its definition's display name, "Classification".
  EXPECT_EQ(std::wstring(uniclass.GetSourceText(text, L"Uniclass").c_str()), L"Classification Uniclass");
  // Resets so later tests do not see the example design.
  hsa::Session::Get().Reset();
}

}  // namespace
