// The unit-assignment file: SI, SI_CONVERSION, derived and monetary entries,
// their order, and where reading stops.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/testhost.h>
#include <ifc4/IfcDerivedUnit.h>
#include <stepkit/check.h>
#include <velmora/script/ProjectUnits.h>
#include <velmora/testing/ExportFixture.h>

#include "ScriptTestSupport.h"
#include "UnitsTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// The small design (millimetres) with an empty settings folder; each test
// writes its unit-assignment file and makes a second set of units from it.
class UnitsFile : public vtest::ExportContextFixture {
 protected:
  // Runs from DesignFixture::SetUp after the example's settings were defined, so this folder
  // replaces them and CProjectUnits reads only the file a test writes here.
  void Configure() override {
    std::filesystem::create_directories(ScratchPath("settings"));
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", ScratchPathW("settings"));
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // anything reads it.
  void Write(const std::string& text, const std::string& name = "IFC_UnitAssignments.set") {
    std::ofstream(ScratchPath("settings/" + name)) << text;
  }
  // The units read after length, area and volume, with the messages shown meanwhile.
  Strings Read(const std::string& text) {
    Write(text);
    // Cleared first so that Shown lists only the messages of this read.
    stest::ClearMessages();
    // A new CProjectUnits replaces the previous one, so each call reads the file afresh; it is
    // kept so a test can query it afterwards.
    m_units = std::make_unique<CProjectUnits>(true);
    const Strings all = stest::DescribeUnits(m_units->UnitSet());
    EXPECT_GE(all.size(), 3u);
    // With five units the last two are returned; the min keeps the iterator in range when fewer
    // than three came back.
    return Strings(all.begin() + std::min<std::size_t>(3, all.size()), all.end());
  }
  // Messages as "priority brief".
  Strings Shown() {
    Strings out;
    for (const stest::Message& m : stest::Messages()) {
      // rfind(..., 0) == 0 is a prefix test: any brief starting with "Load " is dropped.
      if (m.brief.rfind("Load ", 0) == 0) continue;  // the file was read
      out.push_back(std::to_string(m.priority) + " " + m.brief);
    }
    return out;
  }
  std::unique_ptr<CProjectUnits> m_units;
};

TEST_F(UnitsFile, EmptyOrCommentsOnlyGivesNoDefaults) {
  for (const char* text : {"", "# units\n// none\n/* at all */\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Read(text), Strings{});
    EXPECT_EQ(Shown(), Strings{});
  }
}

TEST_F(UnitsFile, EntriesInTheirOrder) {
  // Units follow the file's order, and the factor is shown to 12 significant digits.
  EXPECT_EQ(Read("TIMEUNIT SI SECOND;\n"
                 "MASSUNIT SI KILO GRAM;\n"
                 "PLANEANGLEUNIT SI_CONVERSION DEGREE 0.0174532925199433 RADIAN;\n"
                 "MONETARYUNIT EUR;\n"),
            (Strings{"SI TIMEUNIT SECOND", "SI MASSUNIT KILO GRAM",
                     "CONV PLANEANGLEUNIT DEGREE L0 _IfcReal 0.0174532925199 RADIAN", "MONEY EUR"}));
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_EQ(stest::DescribeUnit(m_units->FindUnitByType(L"MASSUNIT")->GetObject()), "SI MASSUNIT KILO GRAM");
}

TEST_F(UnitsFile, NamesInAnyCaseQuotedLabelsAndBothCurrencyWords) {
  EXPECT_EQ(
      Read("timeunit si second;\n"
           "\"AREAUNIT\" si_conversion \"square foot\" 929.0304 SQUARE_METRE;\n"
           "IfcMonetaryUnit \"GBP\";\n"),
      (Strings{"SI TIMEUNIT SECOND", "CONV AREAUNIT square foot L0 _IfcReal 929.0304 SQUARE_METRE", "MONEY GBP"}));
  // AREAUNIT is already among the first three units, so its entry is warned about once yet still
  // kept in the list.
  EXPECT_EQ(Shown(), Strings{"11 Units for the unit type are already defined"});
}

TEST_F(UnitsFile, ASecondUnitOfATypeIsWarnedAndKept) {
  // LENGTHUNIT repeats the master's length unit: the entry is kept after the first three, with a
  // warning.
  EXPECT_EQ(Read("LENGTHUNIT SI MILLI METRE;\nTIMEUNIT SI SECOND;\n"),
            (Strings{"SI LENGTHUNIT MILLI METRE", "SI TIMEUNIT SECOND"}));
  const std::vector<stest::Message> messages = stest::Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(Shown(), Strings{"11 Units for the unit type are already defined"});
  EXPECT_NE(messages.back().details.find("line 1"), std::string::npos) << messages.back().details;
}

TEST_F(UnitsFile, DerivedUnitsAndTheirText) {
  // The master unit is the millimetre: its element is written milliMETRE.
  EXPECT_EQ(Read("POWERUNIT SI WATT;\n"
                 "THERMODYNAMICTEMPERATUREUNIT SI KELVIN;\n"
                 "THERMALTRANSMITTANCEUNIT POWERUNIT / LENGTHUNIT^2 * THERMODYNAMICTEMPERATUREUNIT;\n"
                 "LINEARVELOCITYUNIT / LENGTHUNIT;\n"
                 "MASSDENSITYUNIT POWERUNIT^2.9 / LENGTHUNIT^-1 / THERMODYNAMICTEMPERATUREUNIT^-3;\n"),
            (Strings{"SI POWERUNIT WATT", "SI THERMODYNAMICTEMPERATUREUNIT KELVIN",
                     "DERIVED THERMALTRANSMITTANCEUNIT (WATT)/(milliMETRE^2)(KELVIN) WATT^1 METRE^-2 KELVIN^-1",
                     "DERIVED LINEARVELOCITYUNIT 1/(milliMETRE) METRE^-1",
                     "DERIVED MASSDENSITYUNIT (WATT^2)(milliMETRE)/(KELVIN^3) WATT^2 METRE^1 KELVIN^-3"}));
  EXPECT_EQ(Shown(), Strings{});
}

TEST_F(UnitsFile, ConversionBasedElementsAreNamedInCapitals) {
  // Without TIMEUNIT the derived entry is refused and reading stops; after it is defined, the
  // element list keeps the label "degree" while the text uses DEGREE.
  EXPECT_EQ(Read("PLANEANGLEUNIT SI_CONVERSION degree 0.0174532925199433 RADIAN;\n"
                 "ANGULARVELOCITYUNIT PLANEANGLEUNIT / TIMEUNIT;\n"),
            Strings({"CONV PLANEANGLEUNIT degree L0 _IfcReal 0.0174532925199 RADIAN"}));
  EXPECT_EQ(Shown(), (Strings{"10 Units are not defined: TIMEUNIT"}));
  EXPECT_EQ(Read("TIMEUNIT SI SECOND;\n"
                 "PLANEANGLEUNIT SI_CONVERSION degree 0.0174532925199433 RADIAN;\n"
                 "ANGULARVELOCITYUNIT PLANEANGLEUNIT / TIMEUNIT;\n")
                .back(),
            "DERIVED ANGULARVELOCITYUNIT (DEGREE)/(SECOND) degree^1 SECOND^-1");
}

// Each case lists the units read before the bad entry and the messages shown; entries after it are
// never read, as with MASSUNIT SI GRAM in the first case.
TEST_F(UnitsFile, ReadingStopsAtTheFirstBadEntry) {
  const struct {
    const char* what;
    const char* text;
    Strings units;
    Strings messages;
  } cases[] = {
      {"undefined element unit",
       "TIMEUNIT SI SECOND;\nTHERMALTRANSMITTANCEUNIT POWERUNIT / LENGTHUNIT;\nMASSUNIT SI GRAM;\n",
       {"SI TIMEUNIT SECOND"},
       {"10 Units are not defined: POWERUNIT"}},
      {"entry without its \";\"", "TIMEUNIT SI SECOND\nMASSUNIT SI GRAM;\n", {}, {"10 Expected: ';' "}},
      {"unknown unit type (shown twice)",
       "FURLONGUNIT SI METRE;\nTIMEUNIT SI SECOND;\n",
       {},
       {"10 Units are not defined: FURLONGUNIT", "10 Units are not defined: FURLONGUNIT"}},
      {"no unit type", "42;\n", {}, {"10 Expected: 'IFC Unit Type' "}},
      {"neither SI nor SI_CONVERSION", "TIMEUNIT SECOND;\n", {}, {"10 Expected: 'SI' "}},
      {"SI without a name", "TIMEUNIT SI;\n", {}, {"10 Expected: 'IfcSIUnitName' "}},
      {"SI with a prefix and no name", "TIMEUNIT SI MILLI 5;\n", {}, {"10 Expected: 'prefix:IfcSIUnitName' "}},
      {"conversion without label", "PLANEANGLEUNIT SI_CONVERSION 0.017 RADIAN;\n", {}, {"10 Expected: 'label' "}},
      {"conversion without factor",
       "PLANEANGLEUNIT SI_CONVERSION DEGREE RADIAN;\n",
       {},
       {"10 Expected: 'decimal/number' "}},
      {"conversion without SI name",
       "PLANEANGLEUNIT SI_CONVERSION DEGREE 0.017;\n",
       {},
       {"10 Expected: 'IfcSIUnitName' "}},
      {"conversion without \";\"", "PLANEANGLEUNIT SI_CONVERSION DEGREE 0.017 RADIAN\n", {}, {"10 Expected: ';' "}},
      {"exponent without number",
       "POWERUNIT SI WATT;\nHEATFLUXDENSITYUNIT POWERUNIT^ x;\n",
       {"SI POWERUNIT WATT"},
       {"10 Expected: 'decimal/number' "}},
      {"element without name",
       "POWERUNIT SI WATT;\nHEATFLUXDENSITYUNIT POWERUNIT / 3;\n",
       {"SI POWERUNIT WATT"},
       {"10 Expected: 'IfcUnitEnum' "}},
      {"derived unit running to the end",
       "POWERUNIT SI WATT;\nHEATFLUXDENSITYUNIT POWERUNIT",
       {"SI POWERUNIT WATT"},
       {"10 Expected: 'IfcUnitEnum' "}},
      {"derived unit without elements",
       "HEATFLUXDENSITYUNIT ;\nTIMEUNIT SI SECOND;\n",
       {},
       {"10 Expected: 'IfcUnitEnum' "}},
      {"a monetary unit as element",
       "MONETARYUNIT EUR;\nAREADENSITYUNIT MONETARYUNIT / AREAUNIT;\n",
       {"MONEY EUR"},
       {"10 Units are not defined: MONETARYUNIT"}},
      {"currency missing", "MONETARYUNIT ;\n", {}, {"10 Expected: 'IfcCurrencyEnum' "}},
      {"currency without \";\"", "MONETARYUNIT EUR\nTIMEUNIT SI SECOND;\n", {}, {"10 Expected: ';' "}},
  };
  // Each case calls Read, which rewrites the file and builds a new unit set, so the cases do not
  // share units or messages.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.text), c.units);
    EXPECT_EQ(Shown(), c.messages);
  }
}

// ";" at once would give a derived unit without elements, which the schema
// refuses (its Elements are a SET [1:?]), so the file would not be valid:
// the entry is refused like any other derived entry without an element.
TEST_F(UnitsFile, ADerivedUnitWithoutElementsIsRefused) {
  // The refused entry adds nothing, so the design holds no derived unit with an empty Elements
  // set.
  EXPECT_EQ(Read("HEATFLUXDENSITYUNIT ;\n"), Strings{});
  EXPECT_EQ(Shown(), Strings{"10 Expected: 'IfcUnitEnum' "});

  // Counts the checker's lines that name IFCDERIVEDUNIT.Elements.
  auto elementsProblems = [] {
    size_t n = 0;
    for (const std::string& line : stepkit::CheckDesign(RoseDesign::Current()))
      if (line.find("IFCDERIVEDUNIT.Elements") != std::string::npos) ++n;
    return n;
  };
  // The baseline is zero, so the single problem counted at the end comes from the instance built
  // by hand below.
  ASSERT_EQ(elementsProblems(), 0u);
  auto* empty = ifc4::IfcDerivedUnit::Create(RoseDesign::Current());
  ASSERT_NE(empty, nullptr);
  RoseAttribute* elements = empty->FindAttribute("Elements");
  // An empty aggregate of the attribute's own type, which the SET [1:?] bound refuses.
  empty->PutAggregate(elements, RoseAggregate::Create(elements->Domain(), empty->Design()));
  empty->PutEnum("UnitType", "HEATFLUXDENSITYUNIT");
  EXPECT_EQ(elementsProblems(), 1u);
}

TEST_F(UnitsFile, BadEnumeratorsLeaveTheAttributeUnset) {
  // A bad enumerator keeps the unit with that attribute unset: SECONDS leaves the name "$", KILOS
  // drops only the prefix, and METER leaves the inner SI name "$".
  EXPECT_EQ(Read("TIMEUNIT SI SECONDS;\nMASSUNIT SI KILOS GRAM;\nLENGTHUNIT SI_CONVERSION ell 1.143 METER;\n"),
            (Strings{"SI TIMEUNIT $", "SI MASSUNIT GRAM", "CONV LENGTHUNIT ell L0 _IfcReal 1.143 $"}));
  // The LENGTHUNIT line's "already defined" warning comes before its METER message.
  EXPECT_EQ(
      Shown(),
      (Strings{"10 Units are not defined: IfcSIUnitName:SECONDS", "10 Units are not defined: IfcSIPrefix:KILOS",
               "11 Units for the unit type are already defined", "10 Units are not defined: IfcSIUnitName:METER"}));
}

// Both files exist, and only the one named IFC_UnitAssignments.Velmora.set is read.
TEST_F(UnitsFile, TheEnginesOwnNameComesFirst) {
  Write("TIMEUNIT SI SECOND;\n");
  Write("MASSUNIT SI GRAM;\n", "IFC_UnitAssignments.Velmora.set");
  CProjectUnits units(true);
  const Strings all = stest::DescribeUnits(units.UnitSet());
  // Skips the first three units, as Read does, but without its size guard.
  EXPECT_EQ(Strings(all.begin() + 3, all.end()), Strings{"SI MASSUNIT GRAM"});
}

TEST_F(UnitsFile, TheExampleSettingsHoldTheProjectUnits) {
  // Points at the repository's example settings instead of the scratch folder set up by Configure.
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/"));
  stest::ClearMessages();
  CProjectUnits units(true);
  const Strings all = stest::DescribeUnits(units.UnitSet());
  EXPECT_EQ(
      Strings(all.begin() + 3, all.end()),
      (Strings{"SI TIMEUNIT SECOND", "SI MASSUNIT KILO GRAM",
               "CONV PLANEANGLEUNIT DEGREE L0 _IfcReal 0.0174532925199 RADIAN", "MONEY EUR", "SI POWERUNIT WATT",
               "SI THERMODYNAMICTEMPERATUREUNIT KELVIN",
               "DERIVED THERMALTRANSMITTANCEUNIT (WATT)/(SQUARE_METRE)(KELVIN) WATT^1 SQUARE_METRE^-1 KELVIN^-1"}));
  // No message may have a priority below 12.
  for (const stest::Message& m : stest::Messages()) EXPECT_GE(m.priority, 12) << m.brief;
}

}  // namespace
