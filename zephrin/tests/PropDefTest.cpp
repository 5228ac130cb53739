#include <zephrin/PropDef.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <shared_data.h>

#include "PsdFixture.h"

using Corvane::IFC::CIfcPsd;
using Corvane::IFC::CMapping;
using Corvane::IFC::CPropDef;

namespace {

// The TYPE declarations of a published EXPRESS schema: name -> what it is declared as, blanks squeezed.
std::map<std::string, std::string> SchemaTypes(const char* file) {
  std::ifstream in(std::filesystem::path(HSA_SCHEMA_DIR) / file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> types;
  for (size_t at = text.find("\nTYPE "); at != std::string::npos; at = text.find("\nTYPE ", at + 1)) {
    std::istringstream words(text.substr(at + 6, text.find(';', at) - at - 6));
    std::string name, equals, word, declared;
    words >> name >> equals;
    while (words >> word) declared += (declared.empty() ? "" : " ") + word;
    types[name] = declared;
  }
  return types;
}

// The names between the parentheses of a SELECT or an ENUMERATION.
std::vector<std::string> Listed(const std::string& declared) {
  std::vector<std::string> names;
  std::istringstream list(declared.substr(declared.find('(') + 1, declared.rfind(')') - declared.find('(') - 1));
  for (std::string name; std::getline(list, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

// The defined types a select reaches, through the selects it lists.
void Selected(const std::map<std::string, std::string>& types, const std::string& name, std::set<std::string>* out) {
  const std::string& declared = types.at(name);
  if (declared.rfind("SELECT", 0) != 0) {
    out->insert(name);
    return;
  }
  for (const std::string& member : Listed(declared)) Selected(types, member, out);
}

// A value type's kind and unit type as its schema gives them: the kind of the simple type it is defined on (a
// whole number or a truth value 1, a number 2, a text or a logical 3, any other 0); the unit type named after
// the measure it is, or is defined as, when the unit enumerations hold it.
struct Expected {
  int kind;
  std::string unit;
};
Expected FromSchema(const std::map<std::string, std::string>& types, const std::set<std::string>& units,
                    std::string name) {
  while (types.count(types.at(name)) != 0) name = types.at(name);
  const std::string& simple = types.at(name);
  const auto is = [&simple](const char* word) { return simple.rfind(word, 0) == 0; };
  const int kind = is("INTEGER") || is("BOOLEAN")  ? 1
                   : is("REAL") || is("NUMBER")    ? 2
                   : is("STRING") || is("LOGICAL") ? 3
                                                   : 0;
  std::string unit = name.substr(3, name.size() - 3 - (name.ends_with("Measure") ? 7 : 0)) + "UNIT";
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {kind, units.count(unit) != 0 ? unit : ""};
}

// Where the table departs from the schemas, as the definitions have always read these types.
const struct {
  const char* name;
  int kind;
  const char* unit;
} DEPARTURES[] = {
    // Kinds other than their simple type's.
    {"IfcCountMeasure", 1, ""},
    {"IfcComplexNumber", 2, ""},
    {"IfcCompoundPlaneAngleMeasure", 2, "COMPOUNDPLANEANGLEUNIT"},
    {"IfcDescriptiveMeasure", 2, ""},
    {"IfcTimeStamp", 2, ""},
    {"IfcContextDependentMeasure", 3, ""},
    // Unit types that the unit enumerations name otherwise than their measure.
    {"IfcSectionalAreaIntegralMeasure", 2, "SECTIONAREAINTEGRALUNIT"},
    {"IfcThermalConductivityMeasure", 2, "THERMALCONDUCTANCEUNIT"},
    // No unit type where the schemas have one.
    {"IfcIlluminanceMeasure", 2, ""},
    {"IfcLuminousIntensityDistributionMeasure", 2, ""},
    {"IfcNonNegativeLengthMeasure", 2, ""},
    {"IfcSoundPowerMeasure", 2, ""},
    {"IfcSoundPressureMeasure", 2, ""},
};

// Value types of the schemas that the table does not hold: text without a unit type.
const char* const NOT_IN_TABLE[] = {
    "IfcAreaDensityMeasure",
    "IfcBinary",
    "IfcDate",
    "IfcDateTime",
    "IfcDuration",
    "IfcHeatingValueMeasure",
    "IfcIonConcentrationMeasure",
    "IfcPHMeasure",
    "IfcPositiveInteger",
    "IfcSoundPowerLevelMeasure",
    "IfcSoundPressureLevelMeasure",
    "IfcTemperatureRateOfChangeMeasure",
    "IfcTime",
};

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Every value type of the two published schemas (the members of IfcValue) has the kind and the unit type its
// schema gives, apart from the departures and the types the table does not hold; a default definition of that
// type reports the same unit type.
TEST(MeasureTypeTable, EveryValueTypeOfTheSchemasHasItsKindAndUnitType) {
  HSA_REQUIRE_SCHEMAS();
  const std::map<std::string, std::string> schemas[] = {SchemaTypes("IFC4_ADD2_TC1.exp"),
                                                        SchemaTypes("IFC2X3_TC1.exp")};
  std::set<std::string> units, values;
  for (const auto& types : schemas) {
    for (const char* enumeration : {"IfcUnitEnum", "IfcDerivedUnitEnum"})
      for (const std::string& unit : Listed(types.at(enumeration))) units.insert(unit);
    Selected(types, "IfcValue", &values);
  }
  ASSERT_TRUE(units.count("LENGTHUNIT") && units.count("THERMALTRANSMITTANCEUNIT"));
  ASSERT_TRUE(values.count("IfcLengthMeasure") && values.count("IfcBoolean") && values.count("IfcLabel"));

  std::map<std::string, Expected> expected;
  for (const std::string& name : values) {
    const auto& types = schemas[0].count(name) ? schemas[0] : schemas[1];
    expected[name] = FromSchema(types, units, name);
  }
  for (const auto& departure : DEPARTURES) {
    EXPECT_EQ(values.count(departure.name), 1u) << departure.name << " is a value type of the schemas";
    expected[departure.name] = {departure.kind, departure.unit};
  }
  for (const char* name : NOT_IN_TABLE) {
    EXPECT_EQ(values.count(name), 1u) << name << " is a value type of the schemas";
    expected[name] = {3, ""};
  }
  for (const auto& [name, row] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CPropDef::getCType(Wide(name).c_str()), row.kind);
    CPropDef def;
    def.Construct(CMapping::SchemeIfc4, L"Set", L"Prop", Wide(name).c_str(), false);
    EXPECT_EQ(std::wstring(def.IfcDataType()), L"_" + Wide(name));
    EXPECT_EQ(std::wstring(def.IfcUnitType()), Wide(row.unit));
  }
}

TEST(MeasureTypeTable, LookupIgnoresCaseAndOneUnderscore) {
  const struct {
    const wchar_t* name;
    int kind;
  } cases[] = {
      {L"_IfcLengthMeasure", 2},
      {L"IfcLengthMeasure", 2},
      {L"ifclengthmeasure", 2},
      {L"_IFCBOOLEAN", 1},
      {L"IfcBoolean", 1},
      {L"IfcLogical", 3},
      {nullptr, 3},
      {L"", 3},
      {L"_", 3},
      {L"IfcUnknownMeasure", 3},
      {L"__IfcReal", 3},
      {L"IfcReal ", 3},
      {L"IfcLengthMeasur", 3},
      {L"IfcTimeStamp", 2},
      {L"IfcComplexNumber", 2},
      {L"IfcDescriptiveMeasure", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CPropDef::getCType(c.name), c.kind) << (c.name ? ztest::U8(c.name) : "null");
}

class PropDefTest : public ztest::PsdTest {};

TEST_F(PropDefTest, DefaultDefinition) {
  const struct {
    const wchar_t* dataType;
    const wchar_t* reported;
    const wchar_t* unit;
  } cases[] = {
      {L"IfcBoolean", L"_IfcBoolean", L""},
      {L"_IfcAreaMeasure", L"_IfcAreaMeasure", L"AREAUNIT"},
      {L"IfcFrequencyMeasure", L"_IfcFrequencyMeasure", L"FREQUENCYUNIT"},
      {L"IfcRotationalFrequencyMeasure", L"_IfcRotationalFrequencyMeasure", L"ROTATIONALFREQUENCYUNIT"},
      {L"X", L"_IfcText", L""},  // too short to be a type name
      {nullptr, L"_IfcText", L""},
      {L"IfcOwnType", L"_IfcOwnType", L""},  // unknown names are kept, without unit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataType ? ztest::U8(c.dataType) : "null");
    CPropDef def;
    def.Construct(CMapping::SchemeIfc4, L"MySet", L"Prop", c.dataType, true);
    EXPECT_STREQ(def.IfcPropertyType(), L"IfcPropertySingleValue");
    EXPECT_STREQ(def.IfcDataType(), c.reported);
    EXPECT_STREQ(def.IfcUnitType(), c.unit);
    EXPECT_FALSE(def.DefinedByPSD());
  }
}

TEST_F(PropDefTest, DefinitionFileWinsOverTheCallersTypeOnlyWhenAskedFor) {
  CPropDef fromPsd;
  fromPsd.Construct(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Width", L"IfcBoolean", true);
  EXPECT_STREQ(fromPsd.IfcPropertyType(), L"IfcPropertySingleValue");
  EXPECT_STREQ(fromPsd.IfcDataType(), L"_IfcPositiveLengthMeasure");
  EXPECT_STREQ(fromPsd.IfcUnitType(), L"LENGTHUNIT");
  EXPECT_TRUE(fromPsd.DefinedByPSD());

  CPropDef given;
  given.Construct(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Range", L"IfcBoolean", false);
  EXPECT_STREQ(given.IfcPropertyType(), L"IfcPropertySingleValue");
  EXPECT_STREQ(given.IfcDataType(), L"_IfcBoolean");
  EXPECT_STREQ(given.IfcUnitType(), L"");
  EXPECT_FALSE(given.DefinedByPSD());

  // A definition read from the other scheme's file is used but not "defined".
  CPropDef other;
  other.Construct(CMapping::SchemeIfc4, L"Pset_Only2x3", L"IsExternal", nullptr, true);
  EXPECT_STREQ(other.IfcDataType(), L"_IfcBoolean");
  EXPECT_FALSE(other.DefinedByPSD());
}

TEST_F(PropDefTest, TableColumnsSwitchTypeAndUnit) {
  CPropDef def;
  def.Construct(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"PowerCurve", nullptr, true);
  EXPECT_STREQ(def.IfcPropertyType(), L"IfcPropertyTableValue");
  EXPECT_STREQ(def.IfcDataType(), L"_IfcPowerMeasure");
  def.SetTableColoumn(CPropDef::DefiningValue);
  EXPECT_STREQ(def.IfcDataType(), L"_IfcThermodynamicTemperatureMeasure");
  EXPECT_STREQ(def.IfcUnitType(), L"THERMODYNAMICTEMPERATUREUNIT");
  def.SetTableColoumn(CPropDef::DefinedValue);
  EXPECT_STREQ(def.IfcDataType(), L"_IfcPowerMeasure");
  EXPECT_STREQ(def.IfcUnitType(), L"POWERUNIT");
}

TEST_F(PropDefTest, CopiesOwnTheirDefinition) {
  auto source = std::make_unique<CPropDef>();
  source->Construct(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"PowerCurve", nullptr, true);
  source->SetTableColoumn(CPropDef::DefiningValue);
  CPropDef copy(*source);
  CPropDef assigned;
  assigned = *source;
  EXPECT_STREQ(copy.IfcDataType(), L"_IfcThermodynamicTemperatureMeasure");
  copy.SetTableColoumn(CPropDef::DefinedValue);
  EXPECT_STREQ(source->IfcDataType(), L"_IfcThermodynamicTemperatureMeasure");
  source.reset();
  EXPECT_STREQ(copy.IfcDataType(), L"_IfcPowerMeasure");
  EXPECT_STREQ(assigned.IfcUnitType(), L"THERMODYNAMICTEMPERATUREUNIT");
  EXPECT_STREQ(assigned.PsetName(), L"Pset_KindsCommon");
  EXPECT_STREQ(assigned.PropName(), L"PowerCurve");
}

// Definitions of one default data type, or of one entry of a definition file, are alike:
// what one of them changes, the others keep.
TEST_F(PropDefTest, AlikeDefinitionsChangeOneByOne) {
  const struct {
    const char* what;
    const wchar_t* set;
    const wchar_t* property;
    const wchar_t* dataType;
    bool lookUpPsd;
    const wchar_t* defined[2];  // data type, unit type
    const wchar_t* defining[2];
  } cases[] = {
      {"default", L"MySet", L"Prop", L"IfcLengthMeasure", false, {L"_IfcLengthMeasure", L"LENGTHUNIT"}, {L"_", L""}},
      {"definition file",
       L"Pset_KindsCommon",
       L"PowerCurve",
       nullptr,
       true,
       {L"_IfcPowerMeasure", L"POWERUNIT"},
       {L"_IfcThermodynamicTemperatureMeasure", L"THERMODYNAMICTEMPERATUREUNIT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto make = [&c] {
      CPropDef def;
      def.Construct(CMapping::SchemeIfc4, c.set, c.property, c.dataType, c.lookUpPsd);
      return def;
    };
    std::vector<CPropDef> defs;
    for (int i = 0; i < 4; ++i) defs.push_back(make());
    defs[0].SetTableColoumn(CPropDef::DefiningValue);
    defs.push_back(defs[1]);  // a copy of one not yet changed
    defs[1].SetTableColoumn(CPropDef::DefiningValue);
    for (std::size_t i = 0; i < defs.size(); ++i) {
      SCOPED_TRACE(i);
      const wchar_t* const* expected = i < 2 ? c.defining : c.defined;
      EXPECT_STREQ(defs[i].IfcDataType(), expected[0]);
      EXPECT_STREQ(defs[i].IfcUnitType(), expected[1]);
    }
    const CPropDef later = make();
    EXPECT_STREQ(later.IfcDataType(), c.defined[0]);
    EXPECT_STREQ(later.IfcUnitType(), c.defined[1]);
  }
}

TEST_F(PropDefTest, DefinitionFilesAreReadOnlyWhenADefinitionIsNeeded) {
  CPropDef def;
  def.Construct(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Width", nullptr, true);
  CPropDef copy(def);
  EXPECT_TRUE(ztest::MessageCentre().empty());
  EXPECT_STREQ(copy.IfcUnitType(), L"LENGTHUNIT");
  EXPECT_EQ(Shown(12).size(), 1u);
}

TEST_F(PropDefTest, ConstructAppendsTheDataTypeAndKeepsNamesNotGiven) {
  CPropDef def;
  def.Construct(CMapping::SchemeIfc4, L"MySet", L"Depth", L"IfcLength", true);
  EXPECT_STREQ(def.IfcDataType(), L"_IfcLength");
  def.Construct(CMapping::SchemeIfc4, nullptr, nullptr, L"Measure", true);
  EXPECT_STREQ(def.PsetName(), L"MySet");
  EXPECT_STREQ(def.PropName(), L"Depth");
  // The definition made before is dropped and made again from the joined text.
  EXPECT_STREQ(def.IfcDataType(), L"_IfcLengthMeasure");
  EXPECT_STREQ(def.IfcUnitType(), L"LENGTHUNIT");
  // New names look the definition file up again.
  def.Construct(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Layers", nullptr, true);
  EXPECT_STREQ(def.IfcPropertyType(), L"IfcPropertyListValue");
}

TEST_F(PropDefTest, NewDefinitionIsEmpty) {
  CPropDef def;
  EXPECT_STREQ(def.PsetName(), L"");
  EXPECT_STREQ(def.PropName(), L"");
  // Without names nothing is looked up: the default definition.
  EXPECT_STREQ(def.IfcDataType(), L"_IfcText");
  EXPECT_TRUE(ztest::MessageCentre().empty());
}

}  // namespace
