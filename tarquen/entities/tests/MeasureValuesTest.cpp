// Values of single-value properties: host values written to a file and read
// back as rows and script values, and the values of a file as rows, script
// values and text lines.
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/port/text.h>
#include <hsa/testing/owned.h>
#include <velmora/script/MapValue.h>

#include "engine/DataGroupListModel.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcComplexProperty.h"
#include "ifc2x3/IfcPropertyEnumeratedValue.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySingleValue.h"
#include "ifc2x3/IfcValue.h"
#include "ifccheck_gtest.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;
using tarquen::testing::Rows;

namespace {

std::string Cell(ListModel* rows, int row, int column) {
  const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, row, column));
  return text ? pw::ToUtf8(text) : "";
}

// The script value as "<kind>:<text>".
std::string ScriptText(IfcProperty* property) {
  CMapValue value(L"stale");
  property->GetValue(value);
  if (value.IsUndefined()) return "undef";
  return std::string(value.Kind() == CMapValueKind::DOUBLE ? "number:" : "text:").append(pw::ToUtf8(value.ToString()));
}

class MeasureValues : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OpenAsCurrent("measures");
  }
  // Writes the host set on a proxy, checks the file and reads its property set back.
  IfcPropertySet* WriteAndReadBack(vnpropertyset* host) {
    auto* proxy = IfcBuildingElementProxy::Create(Design());
    proxy->InitGlobalIdAndOwner();
    proxy->Name("Holder");
    EXPECT_EQ(proxy->AddHostPropertySet(host), 0);
    EXPECT_EQ(VNTarquenModel_save(m_model), 0);
    const std::string path = (m_scratch->Path() / "measures.ifc").string();
    hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
    m_read = RoseDesign::Read(path);
    return m_read ? tarquen::testing::Last<IfcPropertySet>(m_read) : nullptr;
  }

  RoseDesign* m_read = nullptr;
};

// Each host value (type 1 text, 2 16-bit, 3 32-bit, 4 double, with its unit
// text) goes into the file as the member its unit names and comes back as a
// row of the same value and type and as a script value.
TEST_F(MeasureValues, HostValuesComeBackAsTheyWereWritten) {
  const struct {
    int type;
    const wchar_t* value;
    const wchar_t* units;  // null: none
    const char* member;    // in the file
    const char* row;       // value cell back
    const char* script;
  } cases[] = {
      {4, L"2.5", L"ifclengthmeasure", "IfcLengthMeasure", "2.500000", "number:2.5"},
      // An integer with a real measure keeps its number.
      {3, L"7", L"IfcLengthMeasure", "IfcLengthMeasure", "7.000000", "number:7"},
      {2, L"-4", L"IfcAreaMeasure", "IfcAreaMeasure", "-4.000000", "number:-4"},
      {1, L"12.5", L"IfcVolumeMeasure", "IfcVolumeMeasure", "12.500000", "number:12.5"},
      {3, L"7", L"IfcTimeStamp", "IfcTimeStamp", "7", "number:7"},
      // A double with an integer measure is rounded.
      {4, L"7.6", L"IfcIntegerCountRateMeasure", "IfcIntegerCountRateMeasure", "8", "number:8"},
      {2, L"-3", nullptr, "IfcInteger", "-3", "number:-3"},
      {3, L"40000", nullptr, "IfcInteger", "40000", "number:40000"},
      {4, L"0.25", nullptr, "IfcReal", "0.250000", "number:0.25"},
      // The three long names whole, and as old data cut them to 30 characters.
      {4, L"1.25", L"IfcThermodynamicTemperatureMeasure", "IfcThermodynamicTemperatureMeasure", "1.250000",
       "number:1.25"},
      {4, L"1.25", L"IfcThermodynamicTemperatureMea", "IfcThermodynamicTemperatureMeasure", "1.250000", "number:1.25"},
      {4, L"0.5", L"IfcIsothermalMoistureCapacityMeasure", "IfcIsothermalMoistureCapacityMeasure", "0.500000",
       "number:0.5"},
      {4, L"0.5", L"IfcIsothermalMoistureCapacityM", "IfcIsothermalMoistureCapacityMeasure", "0.500000", "number:0.5"},
      {4, L"3", L"IfcModulusOfSubgradeReactionMeasure", "IfcModulusOfSubgradeReactionMeasure", "3.000000", "number:3"},
      {4, L"3", L"IfcModulusOfSubgradeReactionMe", "IfcModulusOfSubgradeReactionMeasure", "3.000000", "number:3"},
      {1, L"52;31;12", L"IfcCompoundPlaneAngleMeasure", "IfcCompoundPlaneAngleMeasure", "52;31;12", "undef"},
      {1, L"-13 -24 -36 -500000", L"IfcCompoundPlaneAngleMeasure", "IfcCompoundPlaneAngleMeasure",
       "-13;-24;-36;-500000", "undef"},
      {1, L"Beton C25", L"IfcDescriptiveMeasure", "IfcDescriptiveMeasure", "Beton C25", "text:Beton C25"},
      {1, L"Größe", nullptr, "IfcText", "Größe", "text:Größe"},
      // Measures written as plain reals, and a unit text naming no measure.
      {4, L"4.5", L"IfcHeatingValueMeasure", "IfcReal", "4.500000", "number:4.5"},
      {4, L"2", L"IfcLabel", "IfcReal", "2.000000", "number:2"},
      // "%lf" of 1e300 takes 308 characters: the shortest text instead.
      {4, L"1e300", nullptr, "IfcReal", "1e+300", "number:1e+300"},
  };
  Owned<hsaVNPropertySet_free> host(hsaVNPropertySet_create(L"Measures"));
  for (size_t i = 0; i < std::size(cases); ++i)
    ASSERT_EQ(hsaVNPropertySet_addProperty(host, (L"P" + std::to_wstring(i)).c_str(), cases[i].units, cases[i].type,
                                           cases[i].value),
              0)
        << i;
  IfcPropertySet* set = WriteAndReadBack(host);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->HasProperties().size(), 1u);
  auto* complex = rose_cast<IfcComplexProperty>(set->HasProperties()[0]);
  ASSERT_NE(complex, nullptr);
  ASSERT_EQ(complex->HasProperties().size(), std::size(cases));
  Rows rows(DataGroupListModel_create(false));
  ASSERT_EQ(set->AddToListModel(rows.get(), ""), 0);
  ASSERT_EQ(hsaListModel_getRowCount(rows.get()), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    auto* single = rose_cast<IfcPropertySingleValue>(complex->HasProperties()[i]);
    ASSERT_NE(single, nullptr) << i;
    EXPECT_STREQ(single->NominalValue().ActiveMember() + 1, c.member) << i;
    EXPECT_EQ(Cell(rows.get(), i, DG_PROPERTY), std::string("P").append(std::to_string(i)));
    EXPECT_EQ(Cell(rows.get(), i, DG_VALUE), c.row) << i;
    EXPECT_EQ(Cell(rows.get(), i, DG_VALUE_TYPE), c.member) << i;
    EXPECT_EQ(Cell(rows.get(), i, DG_PROPERTY_SET), "Measures") << i;
    EXPECT_EQ(ScriptText(single), c.script) << i;
  }
}

// A measure value that is no number, and a compound angle that is not three
// or four integers, give no property and say so; the others are written.
TEST_F(MeasureValues, ValuesThatAreNoNumberOfTheirMeasureAreLeftOut) {
  const struct {
    int type;
    const wchar_t* value;
    const wchar_t* units;
  } bad[] = {
      {1, L"north", L"IfcCompoundPlaneAngleMeasure"},
      {1, L"52;31", L"IfcCompoundPlaneAngleMeasure"},
      {1, L"1;2;3;4;5", L"IfcCompoundPlaneAngleMeasure"},
      {1, L"52.5;31;12", L"IfcCompoundPlaneAngleMeasure"},
      // Minutes and seconds below 60, one sign for all parts, as the schema asks.
      {1, L"52;60;12", L"IfcCompoundPlaneAngleMeasure"},
      {1, L"-13;24;36", L"IfcCompoundPlaneAngleMeasure"},
      {4, L"52", L"IfcCompoundPlaneAngleMeasure"},
      {1, L"wide", L"IfcLengthMeasure"},
      {1, L"", L"IfcTimeStamp"},
  };
  Owned<hsaVNPropertySet_free> host(hsaVNPropertySet_create(L"Site"));
  ASSERT_EQ(hsaVNPropertySet_addProperty(host, L"Kept", L"IfcLengthMeasure", 4, L"1.5"), 0);
  for (const auto& b : bad) ASSERT_EQ(hsaVNPropertySet_addProperty(host, L"Bad", b.units, b.type, b.value), 0);
  IfcPropertySet* set = WriteAndReadBack(host);
  ASSERT_NE(set, nullptr);
  auto* complex = rose_cast<IfcComplexProperty>(set->HasProperties()[0]);
  ASSERT_NE(complex, nullptr);
  ASSERT_EQ(complex->HasProperties().size(), 1u);
  EXPECT_STREQ(complex->HasProperties()[0]->Name(), "Kept");
  const std::vector<std::string> messages = tarquen::testing::Problems();
  ASSERT_EQ(messages.size(), std::size(bad));
  EXPECT_EQ(messages[0], "11: Property Site.Bad was not exported, see details");
}

// Values as a file holds them: the row cells, the script value and the text line.
TEST_F(MeasureValues, FileValuesBecomeRowsScriptValuesAndLines) {
  const struct {
    const char* member;
    double real;          // for real and integer members
    const char* text;     // for text members, or "T"/"F"/"U" for truth values
    const char* row;      // value cell
    const char* rowType;  // value-type cell
    const char* script;
    const char* line;
  } cases[] = {
      {"IfcLengthMeasure", 1.5, nullptr, "1.500000", "IfcLengthMeasure", "number:1.5", ""},
      {"IfcPositiveLengthMeasure", 1.5, nullptr, "1.500000", "IfcPositiveLengthMeasure", "number:1.5",
       "PROPERTY,IfcPositiveLengthMeasure,W,1.500000"},
      {"IfcCountMeasure", 3, nullptr, "3.000000", "IfcCountMeasure", "number:3", ""},
      {"IfcPHMeasure", 6.5, nullptr, "6.500000", "IfcPHMeasure", "number:6.5", ""},
      {"IfcInteger", 42, nullptr, "42", "IfcInteger", "number:42", "PROPERTY,IfcInteger,W,42"},
      {"IfcReal", 1e300, nullptr, "1e+300", "IfcReal", "number:1e+300", "PROPERTY,IfcReal,W,1e+300"},
      {"IfcBoolean", 0, "T", "true", "IfcBoolean", "number:1", ""},
      {"IfcBoolean", 0, "F", "false", "IfcBoolean", "number:0", ""},
      {"IfcLogical", 0, "T", "", "", "number:1", ""},
      {"IfcLogical", 0, "U", "", "", "undef", ""},
      {"IfcLabel", 0, "Länge", "Länge", "IfcLabel", "text:Länge", "PROPERTY,IfcLabel,W,Länge"},
      {"IfcDescriptiveMeasure", 0, "rough", "rough", "IfcDescriptiveMeasure", "text:rough",
       "PROPERTY,IfcDescriptiveMeasure,W,rough"},
  };
  for (const auto& c : cases) {
    auto* property = IfcPropertySingleValue::Create(Design());
    property->Name("W");
    IfcValue value = IfcValue::Create(Design());
    ASSERT_EQ(value.get()->SetMember(std::string("_") + c.member), 1) << c.member;
    switch (value.get()->Kind()) {
      case RoseKind::Real:
        value.get()->PutDouble(c.real);
        break;
      case RoseKind::Integer:
        value.get()->PutInteger(static_cast<int64_t>(c.real));
        break;
      case RoseKind::Boolean:
      case RoseKind::Logical:
        value.get()->PutBoolean(*c.text == 'T' ? ROSE_TRUE : *c.text == 'F' ? ROSE_FALSE : ROSE_UNKNOWN);
        break;
      default:
        value.get()->PutString(c.text);
        break;
    }
    property->NominalValue(value);
    Rows rows(DataGroupListModel_create(false));
    ASSERT_EQ(property->AddToListModel(rows.get(), "Pset_Test$Item", "Pset_Test"), 0) << c.member;
    ASSERT_EQ(hsaListModel_getRowCount(rows.get()), 1) << c.member;
    EXPECT_EQ(Cell(rows.get(), 0, DG_VALUE), c.row) << c.member;
    EXPECT_EQ(Cell(rows.get(), 0, DG_VALUE_TYPE), c.rowType) << c.member;
    EXPECT_EQ(ScriptText(property), c.script) << c.member;
    Owned<hsaVNWStringList_free> lines;
    ASSERT_EQ(property->GetAsStrings(lines.Out()), 0) << c.member;
    ASSERT_NE(hsaVNWStringList_getFirst(lines), nullptr) << c.member;
    EXPECT_EQ(pw::ToUtf8(hsaVNWStringList_getFirst(lines)), c.line) << c.member;
  }
  // Without a value: no row, no line, an undefined script value.
  auto* empty = IfcPropertySingleValue::Create(Design());
  Rows rows(DataGroupListModel_create(false));
  EXPECT_EQ(empty->AddToListModel(rows.get(), "", "S"), 32768);
  EXPECT_EQ(hsaListModel_getRowCount(rows.get()), 0);
  Owned<hsaVNWStringList_free> lines;
  EXPECT_EQ(empty->GetAsStrings(lines.Out()), 32768);
  EXPECT_EQ(lines.get(), nullptr);
  EXPECT_EQ(empty->GetAsStrings(nullptr), 32768);
  EXPECT_EQ(ScriptText(empty), "undef");
  // Kinds without a script value of their own have none.
  IfcProperty* others[] = {IfcPropertyEnumeratedValue::Create(Design()), IfcComplexProperty::Create(Design())};
  for (IfcProperty* other : others) EXPECT_EQ(ScriptText(other), "undef") << other->RoseObject::Domain()->Name();
}

}  // namespace
