// Project units: the length unit from the host model, precision, default
// units, lookups by unit type, the duration unit and the read mode.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <velmora/export/ExportContext.h>
#include <velmora/script/ProjectUnits.h>
#include <velmora/testing/ExportFixture.h>

#include "ScriptTestSupport.h"
#include "UnitsTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// The units entry as the small design holds it, matched verbatim by DesignWithUnits; the tests
// treat 2125 as the millimetre and 2075 as the metre.
const std::string kSmallUnits = R"("units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0})";

// The small design with other units ("" leaves the model without units).
std::string DesignWithUnits(const std::string& units) {
  std::string text = vtest::SmallDesign();
  const std::size_t at = text.find(kSmallUnits);
  // The small design must contain kSmallUnits exactly, or the replacement has nowhere to land.
  // When the replacement is empty, the two characters after the match are dropped too, so the
  // design keeps no units entry at all.
  text.replace(at, kSmallUnits.size() + (units.empty() ? 2 : 0), units);
  return text;
}

std::string Units(int master, double uorPerMetre) {
  // Storage stays 2075 (the metre), so the second argument is units of resolution per metre. %.17g
  // writes the double with enough digits to read back the same value.
  return pw::FormatA(R"("units": {"master": %d, "storage": 2075, "uorPerStorage": %.17g})", master, uorPerMetre);
}

// Begins an export of the small design with the given units; the settings
// folder is an empty scratch folder (no unit-assignment file) unless a file
// text is given.
class ProjectUnits : public vtest::DesignFixture {
 public:
  // The export context is destroyed before the base fixture's own teardown runs.
  void TearDown() override {
    m_context.reset();
    vtest::DesignFixture::TearDown();
  }
  // Areas default to square metres, the setting most tests expect.
  void Begin(const std::string& units, bool areaInSquareMetres = true) { BeginFor(units, areaInSquareMetres); }
  // A new export (the previous one ends first).
  void BeginFor(const std::string& units, bool areaInSquareMetres) {
    m_context.reset();
    std::string error;
    // A failed ASSERT only leaves this helper, so callers wrap Begin and BeginFor in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(DesignWithUnits(units), ScratchPath("units.plx"), &error)) << error;
    std::filesystem::create_directories(ScratchPath("settings"));
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", ScratchPathW("settings"));
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FixAreaUnitsToM2", areaInSquareMetres ? L"1" : L"0");
    ASSERT_TRUE(IfcExp_StartToolkit());
    m_context = std::make_unique<CExportContext>(nullptr);
    // Messages are cleared here, so Errors sees only what BeginExport reports.
    stest::ClearMessages();
    m_context->BeginExport(ScratchPathW("units.ifc").c_str(), m_header.Get());
    ASSERT_NE(m_context->Units(), nullptr);
  }
  // Valid only after a successful Begin; before that the context is null.
  CProjectUnits& U() { return *m_context->Units(); }
  Strings Described() { return stest::DescribeUnits(U().UnitSet()); }
  Strings Errors() {
    Strings out;
    // rfind(prefix, 0) == 0 is a prefix test. Read failures are dropped because the settings
    // folder is empty.
    for (const stest::Message& m : stest::Messages())
      if (m.priority == 10 && m.brief.rfind("Failed to read from file", 0) != 0) out.push_back(m.brief);  // filter file
    return out;
  }

  vtest::HeaderList m_header;
  std::unique_ptr<CExportContext> m_context;
};

// These units follow length, area and volume when there is no unit-assignment file, and EXPECT_EQ
// compares them in order. The plane-angle factor is radians per degree, pi/180.
const Strings kDefaults = {"SI TIMEUNIT SECOND", "SI MASSUNIT GRAM",
                           "CONV PLANEANGLEUNIT DEGREE L0 _IfcPlaneAngleMeasure 0.0174532925199 RADIAN", "MONEY USD"};

Strings With(Strings head, const Strings& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(ProjectUnits, MillimetreInSquareMetres) {
  ASSERT_NO_FATAL_FAILURE(Begin(Units(2125, 10000)));
  // Scale is 1 / (units per metre × length factor): 1 / (10000 × 0.001) = 0.1.
  EXPECT_DOUBLE_EQ(U().Scale(), 0.1);
  EXPECT_DOUBLE_EQ(U().LengthFactor(), 0.001);
  EXPECT_NEAR(U().Precision(), 0.001, 1e-15);
  // In square metres the area scale is Scale² × lengthFactor² = 0.01 × 1e-6 = 1e-8. Likewise the
  // volume scale is 0.001 × 1e-9 = 1e-12.
  EXPECT_NEAR(U().AreaScale(), 1e-8, 1e-22);
  EXPECT_NEAR(U().VolumeScale(), 1e-12, 1e-26);
  // Without a unit-assignment file the defaults follow, in this order.
  EXPECT_EQ(Described(),
            With({"SI LENGTHUNIT MILLI METRE", "SI AREAUNIT SQUARE_METRE", "SI VOLUMEUNIT CUBIC_METRE"}, kDefaults));
  // Beyond the filtered filter-file reads, there are no priority-10 messages.
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ProjectUnits, MillimetreInItsOwnAreaUnits) {
  ASSERT_NO_FATAL_FAILURE(Begin(Units(2125, 10000), false));
  const Strings units = Described();
  // This guards the slice of the first three entries below.
  ASSERT_GE(units.size(), 3u);
  EXPECT_EQ(
      Strings(units.begin(), units.begin() + 3),
      (Strings{"SI LENGTHUNIT MILLI METRE", "SI AREAUNIT MILLI SQUARE_METRE", "SI VOLUMEUNIT MILLI CUBIC_METRE"}));
  // In its own units the area scale is just Scale² = 0.1² = 0.01, and the volume scale is Scale³ =
  // 0.001.
  EXPECT_NEAR(U().AreaScale(), 0.01, 1e-16);
  EXPECT_NEAR(U().VolumeScale(), 0.001, 1e-17);
}

struct MasterCase {
  int master;
  double lengthFactor;
  double precision;
  // The expected described strings for length, area and volume, in that order.
  Strings units;  // length, area, volume
};

// The area switch is read once per process, so each value has its table.
void CheckMasterUnits(ProjectUnits& test, bool areaInSquareMetres, const std::vector<MasterCase>& cases) {
  for (const MasterCase& c : cases) {
    SCOPED_TRACE(c.master);
    // Units per metre are 1000 / lengthFactor, so Scale = 1 / ((1000 / lf) × lf) = 0.001 for every
    // master unit. For the foot that is about 3280.84 units per metre.
    ASSERT_NO_FATAL_FAILURE(test.BeginFor(Units(c.master, 1000.0 / c.lengthFactor), areaInSquareMetres));
    EXPECT_DOUBLE_EQ(test.U().LengthFactor(), c.lengthFactor);
    EXPECT_NEAR(test.U().Scale(), 0.001, 1e-15);  // a thousand units of resolution per master unit
    // The tolerance is relative, since the precisions range from 1e-3 down to 1e-9.
    EXPECT_NEAR(test.U().Precision(), c.precision, c.precision * 1e-9);
    const Strings units = test.Described();
    ASSERT_GE(units.size(), 3u);
    EXPECT_EQ(Strings(units.begin(), units.begin() + 3), c.units);
  }
}

TEST_F(ProjectUnits, MasterUnitsWithTheirOwnAreaUnits) {
  CheckMasterUnits(
      *this, false,
      {{1100,
        0.3048,
        1e-5,
        {"CONV LENGTHUNIT foot L1 _IfcReal 30.48 CENTI METRE",
         "CONV AREAUNIT square foot L2 _IfcReal 929.0304 CENTI SQUARE_METRE",
         "CONV VOLUMEUNIT cubic foot L3 _IfcReal 28316.846592 CENTI CUBIC_METRE"}},
       {1050,
        1609.0,
        1e-9,
        {"CONV LENGTHUNIT mile L1 _IfcReal 1609 METRE", "CONV AREAUNIT square mile L2 _IfcReal 2588881 SQUARE_METRE",
         "CONV VOLUMEUNIT cubic mile L3 _IfcReal 4165509529 CUBIC_METRE"}},
       {1125,
        0.0254,
        1e-4,
        {"CONV LENGTHUNIT inch L1 _IfcReal 25.4 MILLI METRE",
         "CONV AREAUNIT square inch L2 _IfcReal 645.16 MILLI SQUARE_METRE",
         "CONV VOLUMEUNIT cubic inch L3 _IfcReal 16387.064 MILLI CUBIC_METRE"}},
       {2050,
        1000.0,
        1e-9,
        {"SI LENGTHUNIT KILO METRE", "SI AREAUNIT KILO SQUARE_METRE", "SI VOLUMEUNIT KILO CUBIC_METRE"}}});
}

TEST_F(ProjectUnits, MasterUnitsInSquareMetres) {
  // With areas fixed to square metres, only the length entry varies; area and volume stay the
  // plain SI units.
  const Strings si = {"SI AREAUNIT SQUARE_METRE", "SI VOLUMEUNIT CUBIC_METRE"};
  CheckMasterUnits(*this, true,
                   {{1100, 0.3048, 1e-5, With({"CONV LENGTHUNIT foot L1 _IfcReal 30.48 CENTI METRE"}, si)},
                    {1075, 0.9144, 1e-5, With({"CONV LENGTHUNIT yard L1 _IfcReal 0.9144 METRE"}, si)},
                    {2075, 1.0, 1e-6, With({"SI LENGTHUNIT METRE"}, si)},
                    {2090, 0.1, 1e-5, With({"SI LENGTHUNIT DECI METRE"}, si)},
                    {2100, 0.01, 1e-4, With({"SI LENGTHUNIT CENTI METRE"}, si)},
                    {2125, 0.001, 1e-3, With({"SI LENGTHUNIT MILLI METRE"}, si)}});
  // A master unit the table lacks (micrometre): metre.
  ASSERT_NO_FATAL_FAILURE(BeginFor(Units(2150, 1000.0), true));
  EXPECT_DOUBLE_EQ(U().LengthFactor(), 1.0);
  EXPECT_EQ(Described().front(), "SI LENGTHUNIT METRE");
}

TEST_F(ProjectUnits, WithoutHostUnits) {
  // No units at all: the master unit call fails (metre) and so does the
  // units-per-metre call (one million per metre).
  ASSERT_NO_FATAL_FAILURE(Begin(""));
  // Both failed calls produce this single entry, not one each.
  EXPECT_EQ(Errors(), Strings{"Units are not defined: UOR"});
  EXPECT_DOUBLE_EQ(U().LengthFactor(), 1.0);
  // With the fallback of one million units per metre and a length factor of 1, Scale = 1e-6.
  EXPECT_DOUBLE_EQ(U().Scale(), 1e-6);
  EXPECT_EQ(Described().front(), "SI LENGTHUNIT METRE");
  // Far below one unit of resolution per metre: the same fallback, before the
  // division by the length factor of the millimetre.
  ASSERT_NO_FATAL_FAILURE(BeginFor(R"("units": {"master": 2125, "storage": 2075, "uorPerStorage": 1e-9})", true));
  EXPECT_EQ(Errors(), Strings{"Units are not defined: UOR"});
  // The fallback million per metre, divided by the millimetre factor, gives 1 / (1e6 × 0.001) =
  // 1e-3.
  EXPECT_DOUBLE_EQ(U().Scale(), 1e-3);
  EXPECT_EQ(Described().front(), "SI LENGTHUNIT MILLI METRE");
}

TEST_F(ProjectUnits, FindUnitByType) {
  ASSERT_NO_FATAL_FAILURE(Begin(kSmallUnits));
  // The unit set's order here is length, area, volume, time, mass, plane angle, money, so index 5
  // is the plane angle and index 6 is money.
  RoseAggregate* set = U().UnitSet();
  // Messages are cleared, so only the lookups below are counted.
  stest::ClearMessages();
  const struct {
    const wchar_t* type;
    RoseSelect* expected;
  } cases[] = {
      {L"LENGTHUNIT", set->GetSelect(0)},      {L"lengthunit", set->GetSelect(0)},
      {L"VOLUMEUNIT", set->GetSelect(2)},      {L"PLANEANGLEUNIT", set->GetSelect(5)},
      {L"MONETARYUNIT", set->GetSelect(6)},    {L"IfcMonetaryUnit", set->GetSelect(6)},
      {L"IFCMONETARYUNIT", set->GetSelect(6)}, {L"THERMALTRANSMITTANCEUNIT", nullptr},
      {L"ELECTRICCURRENTUNIT", nullptr},       {L"FURLONG", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(stest::U8(c.type));
    EXPECT_EQ(U().FindUnitByType(c.type), c.expected);
  }
  const std::vector<stest::Message> messages = stest::Messages();
  // Exactly one message is expected: only FURLONG reports.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].priority, 10);
  EXPECT_EQ(messages[0].brief, "Units are not defined: FURLONG");
  EXPECT_EQ(messages[0].details, "");
}

TEST_F(ProjectUnits, DurationUnitIsMadeOnce) {
  ASSERT_NO_FATAL_FAILURE(Begin(kSmallUnits));
  const std::size_t units = U().UnitSet()->Size();
  // The first call makes the duration unit; later matching names return the same object.
  RoseSelect* years = U().GetDurationUnit(L"warrantyperiod");
  ASSERT_NE(years, nullptr);
  EXPECT_EQ(stest::DescribeUnit(years->GetObject()), "CONTEXT TIMEUNIT years");
  EXPECT_EQ(U().GetDurationUnit(L"WarrantyPeriod"), years);
  EXPECT_EQ(U().GetDurationUnit(L"ServiceLifeDuration"), years);
  EXPECT_EQ(U().GetDurationUnit(L"WARRANTYDURATIONLABOR"), years);
  // Whole names only.
  for (const wchar_t* other : std::initializer_list<const wchar_t*>{L"Width", L"Warranty", L"WarrantyPeriods",
                                                                    L"WarrantyDurationPart", L"", nullptr})
    EXPECT_EQ(U().GetDurationUnit(other), nullptr) << (other ? other : L"(null)");
  // The set's size is unchanged, so the duration unit is not added to the unit set.
  EXPECT_EQ(U().UnitSet()->Size(), units);
  const RoseObject* dims = years->GetObject()->GetObject("Dimensions");
  ASSERT_NE(dims, nullptr);
  EXPECT_EQ(dims->GetInteger("TimeExponent"), 0);
}

// Read mode: the units of a file already read.
class ProjectUnitsRead : public vtest::DesignFixture {
 protected:
  void TearDown() override {
    // Every design read by the test goes to the trash, and the trash is emptied before the base
    // teardown runs.
    for (RoseDesign* design : m_designs) RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
    vtest::DesignFixture::TearDown();
  }
  // A file whose unit assignment holds the given instances (#10 and on).
  RoseDesign* Read(const std::string& units, const std::string& assigned) {
    // This is a minimal IFC4 exchange file. The unit assignment is #1 and lists the given
    // instances; it is left out entirely when assigned is empty.
    const std::string text =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
        "FILE_NAME('u.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n" +
        units + (assigned.empty() ? "" : "#1=IFCUNITASSIGNMENT((" + assigned + "));\n") +
        "ENDSEC;\nEND-ISO-10303-21;\n";
    RoseDesign* design = RoseDesign::ReadMemory(text.data(), text.size(), "u.ifc");
    if (design) {
      m_designs.push_back(design);
      // CProjectUnits in read mode is constructed without a design, so the design just read is
      // made current.
      design->MakeCurrent();
    }
    return design;
  }
  std::vector<RoseDesign*> m_designs;
};

TEST_F(ProjectUnitsRead, LengthUnitDownToTheMetre) {
  // The toolkit is started once, before all the cases.
  ASSERT_TRUE(IfcExp_StartToolkit());
  const struct {
    const char* what;
    std::string units;
    std::string assigned;
    double lengthFactor;
    Strings errors;
  } cases[] = {
      {"metre", "#10=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n", "#10", 1.0, {}},
      {"millimetre",
       "#10=IFCSIUNIT(*,.TIMEUNIT.,$,.SECOND.);\n#11=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n",
       "#10,#11",
       0.001,
       {}},
      {"foot of 0.3048 metre",
       "#10=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n#11=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.3048),#10);\n"
       "#12=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n#13=IFCCONVERSIONBASEDUNIT(#12,.LENGTHUNIT.,'FOOT',#11);\n",
       "#13",
       0.3048,
       {}},
      {"inch of a twelfth foot",
       "#10=IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.);\n#11=IFCMEASUREWITHUNIT(IFCREAL(30.48),#10);\n"
       "#12=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n#13=IFCCONVERSIONBASEDUNIT(#12,.LENGTHUNIT.,'FOOT',#11);\n"
       "#14=IFCMEASUREWITHUNIT(IFCREAL(0.0833333333333333),#13);\n"
       "#15=IFCCONVERSIONBASEDUNIT(#12,.LENGTHUNIT.,'INCH',#14);\n",
       "#15",
       0.0254,
       {}},
      {"a length unit that is no metre", "#10=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.SECOND.);\n", "#10", 1.0, {}},
      {"no length unit",
       "#10=IFCSIUNIT(*,.TIMEUNIT.,$,.SECOND.);\n",
       "#10",
       1.0,
       {"Units are not defined: IfcUnitEnum_LENGTHUNIT"}},
      {"no unit assignment", "", "", 1.0, {"Units are not defined: IfcUnitEnum_LENGTHUNIT"}},
      {"a unit converted by itself",
       "#11=IFCMEASUREWITHUNIT(IFCREAL(2.0),#13);\n#12=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n"
       "#13=IFCCONVERSIONBASEDUNIT(#12,.LENGTHUNIT.,'LOOP',#11);\n",
       "#13",
       1.0,
       {"Failed to convert project units"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(Read(c.units, c.assigned), nullptr);
    stest::ClearMessages();
    // false selects read mode, which takes the units from the current design.
    CProjectUnits units(false);
    EXPECT_NEAR(units.LengthFactor(), c.lengthFactor, 1e-12);
    // The small design: 1000 units of resolution per metre.
    EXPECT_NEAR(units.Scale(), 0.001 / c.lengthFactor, 1e-12);
    // The precision is 1e-5 in every case, whatever the length unit.
    EXPECT_DOUBLE_EQ(units.Precision(), 1e-5);
    // All message briefs are compared in full and in order, not just errors.
    EXPECT_EQ(stest::Briefs(), c.errors);
  }
}

}  // namespace
