// Property values and quantities: each kind of property from its definition
// and values, the IfcValue with its range tests and rounding, units, the
// quantities and the value-type words.
#include <velmora/export/PropertyValues.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcPhysicalSimpleQuantity.h>
#include <ifc4/IfcProperty.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/MapScript.h>
#include <zephrin/PropDef.h>

#include "ExportTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using Corvane::IFC::CMapping;
using Corvane::IFC::CPropDef;

// A property of the tests' definition file, or of a data type without file.
CPropDef Defined(const wchar_t* property) {
  // Passing a null data type with the final true makes the definition come from the Pset_HsaTest
  // definition file. Typed below instead gives the data type itself with false, under a set name
  // that has no file.
  CPropDef definition;
  definition.Construct(CMapping::SchemeIfc4, L"Pset_HsaTest", property, nullptr, true);
  return definition;
}
CPropDef Typed(const wchar_t* dataType, const wchar_t* property = L"Value") {
  CPropDef definition;
  definition.Construct(CMapping::SchemeIfc4, L"Pset_Free", property, dataType, false);
  return definition;
}

// Each test starts with the tests' definitions already loaded and an empty journal.
class PropertyValuesTest : public ptest::PropertyFixture {};

// Pairs one definition and list of values with the expected PropertyText and the ordered message
// briefs.
struct PropertyCase {
  const char* what;
  CPropDef definition;
  CMapValueList values;
  std::string property;               // ptest::PropertyText of the result
  std::vector<std::string> messages;  // briefs, in order
};

TEST_F(PropertyValuesTest, EachKindFromItsDefinitionAndValues) {
  // Worked cases: a bounded value of {5} gives the upper and set values 5 with no lower value, and
  // {1, 9} sets the lower and upper values with the set value 1. A table of {2.5} uses 2.5 as the
  // expression and pairs defining IfcReal:1 with 2.5. {"x", 1, 10, 2} takes "x" as the expression
  // and the pair (1, 10), and drops the lone 2 with a message.
  const std::vector<PropertyCase> cases = {
      {"list value keeps the first of several",
       Defined(L"Listed"),
       {1, 2, 3},
       "single IfcInteger:1",
       {"Single (scalar) value expected for property Listed of Pset_HsaTest"}},
      {"bounded by one value",
       Defined(L"Bounded"),
       {5},
       "bounded lower=$ upper=IfcLengthMeasure:5 "
       "set=IfcLengthMeasure:5 [LENGTHUNIT]",
       {}},
      {"bounded by two",
       Defined(L"Bounded"),
       {1, 9},
       "bounded lower=IfcLengthMeasure:1 upper=IfcLengthMeasure:9 "
       "set=IfcLengthMeasure:1 [LENGTHUNIT]",
       {}},
      {"bounded by three",
       Defined(L"Bounded"),
       {1, 5, 9},
       "bounded lower=IfcLengthMeasure:1 "
       "upper=IfcLengthMeasure:9 set=IfcLengthMeasure:5 "
       "[LENGTHUNIT]",
       {}},
      {"table of one value", Defined(L"Table"), {2.5}, "table 2.5: IfcReal:1>IfcLengthMeasure:2.5 [LENGTHUNIT]", {}},
      {"table with a lone last value",
       Defined(L"Table"),
       {L"x", 1, 10, 2},
       "table x: IfcReal:1>IfcLengthMeasure:10 [LENGTHUNIT]",
       {"Invalid number of values in list for Pset_HsaTest.Table"}},
      {"date reference", Defined(L"Date"), {L"2020:05:01"}, "single IfcText:2020-05-01", {}},
      {"negative date is no text", Defined(L"Date"), {L"-2020:05:01"}, "none", {}},
      {"organization reference", Defined(L"Organization"), {L"ACME"}, "single IfcText:ACME", {}},
      {"classification reference", Defined(L"Classification"), {L"23-13 35 11"}, "single IfcText:23-13 35 11", {}},
      {"unknown reference type",
       Defined(L"Person"),
       {L"Ann"},
       "single IfcText:Ann",
       {"Unsupported IFC property data type: _IfcPerson"}},
      {"enumerated", Defined(L"Status"), {L"NEW"}, "enum IfcText:NEW", {}},
      {"positive length below the precision dropped silently", Defined(L"Thickness"), {1e-6}, "none", {}},
      {"negative positive length",
       Defined(L"Thickness"),
       {-3},
       "none",
       {"Property Pset_HsaTest.Thickness was not exported, see details"}},
      {"normalised ratio above 1",
       Defined(L"Porosity"),
       {1.5},
       "none",
       {"Property Pset_HsaTest.Porosity was not exported, see details"}},
      {"normalised ratio of 1", Defined(L"Porosity"), {1}, "single IfcNormalisedRatioMeasure:1", {}},
      {"real rounded to 11 digits", Defined(L"Factor"), {0.1 + 0.2}, "single IfcReal:0.3", {}},
      {"unknown data type as text",
       Defined(L"Mystery"),
       {L"m"},
       "single IfcText:m",
       {"Unsupported IFC property data type: IfcValue::_IfcMysteryMeasure"}},
      {"unit type the project lacks",
       Defined(L"Voltage"),
       {230},
       "single IfcElectricVoltageMeasure:230",
       {"Units are not defined: ELECTRICVOLTAGEUNIT"}},
      {"user-defined unit type", Defined(L"Warranty"), {L"A"}, "single IfcLabel:A", {}},
      {"duration unit by name", Typed(L"IfcReal", L"WarrantyPeriod"), {2}, "single IfcReal:2 [TIMEUNIT]", {}},
      {"date member normalised", Defined(L"Opened"), {L"2021:02:03"}, "single IfcDate:2021-02-03", {}},
      {"boolean", Typed(L"IfcBoolean"), {1}, "single IfcBoolean:T", {}},
      {"logical", Defined(L"Tagged"), {L"unknown"}, "single IfcLogical:U", {}},
      {"integer rounded half away from zero", Typed(L"IfcInteger"), {-2.5}, "single IfcInteger:-3", {}},
      {"real read from its text", Typed(L"IfcLengthMeasure"), {L"2.5"}, "single IfcLengthMeasure:2.5 [LENGTHUNIT]", {}},
      {"number as text", Typed(L"IfcLabel"), {7}, "single IfcLabel:7", {}},
      {"empty text", Typed(L"IfcLabel"), {L""}, "none", {}},
      {"no values", Typed(L"IfcLabel"), {}, "none", {}},
  };
  // What a data type becomes in an IfcValue is kept per type: the second pass meets the kept
  // answers and gives what the first, computed afresh, gave, messages included.
  for (const int pass : {1, 2}) {
    // The journal is cleared before each case, so Briefs holds only the messages of that one call;
    // the pass number shows which pass failed.
    for (const PropertyCase& c : cases) {
      hsa::TheJournal().Clear();
      ifc4::IfcProperty* property = IfcExp_CreateProperty(c.definition, c.values);
      EXPECT_EQ(ptest::PropertyText(property), c.property) << c.what << ", pass " << pass;
      if (property) {
        // The name is checked only when a property was made, so cases that expect "none" skip this
        // check.
        EXPECT_EQ(wcs2ifc_Decode(property->Name(), CP_UTF8), c.definition.PropName()) << c.what;
      }
      EXPECT_EQ(etest::Briefs(), c.messages) << c.what << ", pass " << pass;
    }
  }
}

// A rejected value yields no property and one message of priority 11, whose details name the value
// and the measure type.
TEST_F(PropertyValuesTest, OutOfRangeValueNamesItsValueAndMeasure) {
  EXPECT_EQ(IfcExp_CreateProperty(Defined(L"Thickness"), {-3}), nullptr);
  const auto messages = etest::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].priority, 11);
  EXPECT_EQ(messages[0].details, "Value -3 is out of allowed range for IfcPositiveLengthMeasure");
}

// The messages go through the script's run context, which tells the mapping
// that gave the property.
TEST_F(PropertyValuesTest, MessagesTellTheMappingThatGaveTheProperty) {
  // The run context exists inside the fixture. Its detail text is added to each message's details:
  // after a newline when the message has details of its own, or as the whole details otherwise. It
  // is reset to null afterwards so later messages do not carry it.
  CMapRunContext* run = MapRunContext_Current();
  ASSERT_NE(run, nullptr);
  run->SetDetailText(L"IFC_Mapping.set, line 7");
  EXPECT_EQ(IfcExp_CreateProperty(Defined(L"Thickness"), {-3}), nullptr);
  IfcExp_CreateProperty(Defined(L"Mystery"), {L"m"});
  run->SetDetailText(nullptr);
  const auto messages = etest::Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].details,
            "Value -3 is out of allowed range for IfcPositiveLengthMeasure\nIFC_Mapping.set, line 7");
  EXPECT_EQ(messages[1].details, "IFC_Mapping.set, line 7");
}

// The lone last table value gives a single message of priority 10, whose details explain the
// expected list layout.
TEST_F(PropertyValuesTest, LoneTableValueExplainsTheList) {
  IfcExp_CreateProperty(Defined(L"Table"), {L"x", 1, 10, 2});
  const auto messages = etest::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].priority, 10);
  EXPECT_EQ(messages[0].details,
            "For IfcTablePropertyValue you can use list Expression follows with list of pairs DefiningValue, "
            "DefinedValue");
}

// A defining value left without its defined value (here the lone last one)
// is a select value held by the design, not an instance of its own: nothing
// unreferenced reaches the file, and the design frees it at clean-up.
TEST_F(PropertyValuesTest, UnusedDefiningValuesAddNoInstance) {
  // The count is taken before the call; exactly one new instance is expected, so the defining and
  // defined values, kept or dropped, add none.
  const uint64_t before = Design()->InstanceCount();
  EXPECT_EQ(ptest::PropertyText(IfcExp_CreateProperty(Defined(L"Table"), {L"x", 1, 10, 2})),
            "table x: IfcReal:1>IfcLengthMeasure:10 [LENGTHUNIT]");
  EXPECT_EQ(Design()->InstanceCount(), before + 1);
}

// "Oak" finds the existing material, and the first "Ash" makes a new one that the second "Ash"
// reuses, giving two materials in total; an empty name gives no property.
TEST_F(PropertyValuesTest, MaterialReferenceFindsOrMakesOneMaterialOfThatName) {
  auto* oak = ifc4::IfcMaterial::Create(Design());
  oak->Name("Oak");
  EXPECT_EQ(ptest::PropertyText(IfcExp_CreateProperty(Defined(L"Material"), {L"Oak"})), "ref IfcMaterial:Oak");
  EXPECT_EQ(ptest::PropertyText(IfcExp_CreateProperty(Defined(L"Material"), {L"Ash"})), "ref IfcMaterial:Ash");
  EXPECT_EQ(ptest::PropertyText(IfcExp_CreateProperty(Defined(L"Material"), {L"Ash"})), "ref IfcMaterial:Ash");
  EXPECT_EQ(etest::All<ifc4::IfcMaterial>(Design()).size(), 2u);
  EXPECT_EQ(IfcExp_CreateProperty(Defined(L"Material"), {L""}), nullptr);
}

// "a" prints no unit suffix because Width's definition has no unit type. "b" gets a TIMEUNIT
// despite its length measure because the WarrantyPeriod name decides the unit, as in the "duration
// unit by name" case. Save writes the file so the shared unit objects are validated as IFC4.
TEST_F(PropertyValuesTest, UnitsAreThePropertysOwnSelects) {
  // Two selects of one unit share the unit object; a definition without unit
  // type gives none.
  auto* a = IfcExp_CreateProperty(Defined(L"Width"), {1});
  auto* b = IfcExp_CreateProperty(Typed(L"IfcLengthMeasure", L"WarrantyPeriod"), {2});
  RoseSelect* first = IfcExp_GetPropertyUnit(Typed(L"IfcLengthMeasure"));
  RoseSelect* second = IfcExp_GetPropertyUnit(Typed(L"IfcLengthMeasure"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetObject(), second->GetObject());
  EXPECT_EQ(ptest::PropertyText(a), "single IfcLengthMeasure:1");
  EXPECT_EQ(ptest::PropertyText(b), "single IfcLengthMeasure:2 [TIMEUNIT]");
  Save();
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Only positive length, area and volume values become quantities, named after the definition's
// property ("Value" here). Zero, negative, count-typed or empty input gives null.
// CreatePhysicalQuantity takes Q_ type words, so an IfcMassMeasure type name gives null. None of
// these cases logs a message.
TEST_F(PropertyValuesTest, QuantitiesOfPositiveLengthsAreasAndVolumes) {
  struct QuantityCase {
    const wchar_t* dataType;
    CMapValueList values;
    std::string quantity;
  };
  const std::vector<QuantityCase> cases = {
      {L"IfcLengthMeasure", {2.5}, "length Value=2.5"},
      {L"IfcAreaMeasure", {3}, "area Value=3"},
      {L"IfcVolumeMeasure", {4}, "volume Value=4"},
      {L"IfcLengthMeasure", {0}, "none"},
      {L"IfcLengthMeasure", {-2}, "none"},
      {L"IfcCountMeasure", {5}, "none"},
      {L"IfcLengthMeasure", {}, "none"},
  };
  for (const QuantityCase& c : cases)
    EXPECT_EQ(ptest::QuantityText(IfcExp_CreateQuantity(Typed(c.dataType), c.values)), c.quantity)
        << pw::ToUtf8(c.dataType) << " " << c.values.size();
  EXPECT_EQ(ptest::QuantityText(IfcExp_CreatePhysicalQuantity(L"Width", L"Q_LENGTH", 0.2)), "length Width=0.2");
  EXPECT_EQ(ptest::QuantityText(IfcExp_CreatePhysicalQuantity(L"Area", L"Q_AREA", 2)), "area Area=2");
  EXPECT_EQ(ptest::QuantityText(IfcExp_CreatePhysicalQuantity(L"Volume", L"Q_VOLUME", 3)), "volume Volume=3");
  EXPECT_EQ(IfcExp_CreatePhysicalQuantity(L"Mass", L"IfcMassMeasure", 3), nullptr);
  EXPECT_TRUE(etest::Messages().empty());
}

// Value-type words are matched with their exact case; an unknown, empty or null word falls back to
// IfcText.
TEST(ValueTypeWords, MapToIfcTypes) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"time", L"IfcInteger"},
      {L"bWorkingUnitsType", L"IfcLengthMeasure"},
      {L"bAreaUnitsType", L"IfcAreaMeasure"},
      {L"bVolumeUnitsType", L"IfcVolumeMeasure"},
      {L"bAngleUnitsType", L"IfcPlaneAngleMeasure"},
      {L"bClassificationType", L"IfcLabel"},
      {L"boolean", L"IfcBoolean"},
      {L"bLogical", L"IfcLogical"},
      {L"decimal", L"IfcReal"},
      {L"unsignedLong", L"IfcInteger"},
      {L"", L"IfcText"},
      {nullptr, L"IfcText"},
      {L"Decimal", L"IfcText"},  // words keep their case
      {L"bSomethingElse", L"IfcText"},
  };
  for (const auto& [word, type] : cases)
    EXPECT_STREQ(ValueTypeWord_ToIfcType(word), type) << (word ? pw::ToUtf8(word) : "(null)");
}

// Colons become hyphens, while a leading minus or a null text gives an empty string.
TEST(DateText, Normalised) {
  EXPECT_EQ(IfcExp_NormalizeDateText(L"2020:05:01"), CString(L"2020-05-01"));
  EXPECT_EQ(IfcExp_NormalizeDateText(L"-2020:05:01"), CString(L""));
  EXPECT_EQ(IfcExp_NormalizeDateText(nullptr), CString(L""));
}

}  // namespace
