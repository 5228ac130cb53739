#include <zephrin/PropDef.h>

#include <memory>
#include <string>
#include <vector>

#include "PsdFixture.h"

using Corvane::IFC::CIfcPsd;
using Corvane::IFC::CMapping;
using Corvane::IFC::CPropDef;

namespace {

struct MeasureRow {
  const wchar_t* name;
  int kind;
  const wchar_t* unit;
};

// Every IFC measure and value type name the definitions know.
const MeasureRow MEASURES[] = {
    {L"IfcAbsorbedDoseMeasure", 2, L"ABSORBEDDOSEUNIT"},
    {L"IfcAccelerationMeasure", 2, L"ACCELERATIONUNIT"},
    {L"IfcAmountOfSubstanceMeasure", 2, L"AMOUNTOFSUBSTANCEUNIT"},
    {L"IfcAngularVelocityMeasure", 2, L"ANGULARVELOCITYUNIT"},
    {L"IfcAreaMeasure", 2, L"AREAUNIT"},
    {L"IfcBoolean", 1, L""},
    {L"IfcComplexNumber", 2, L""},
    {L"IfcCompoundPlaneAngleMeasure", 2, L"COMPOUNDPLANEANGLEUNIT"},
    {L"IfcContextDependentMeasure", 3, L""},
    {L"IfcCountMeasure", 1, L""},
    {L"IfcCurvatureMeasure", 2, L"CURVATUREUNIT"},
    {L"IfcDescriptiveMeasure", 2, L""},
    {L"IfcDoseEquivalentMeasure", 2, L"DOSEEQUIVALENTUNIT"},
    {L"IfcDynamicViscosityMeasure", 2, L"DYNAMICVISCOSITYUNIT"},
    {L"IfcElectricCapacitanceMeasure", 2, L"ELECTRICCAPACITANCEUNIT"},
    {L"IfcElectricChargeMeasure", 2, L"ELECTRICCHARGEUNIT"},
    {L"IfcElectricConductanceMeasure", 2, L"ELECTRICCONDUCTANCEUNIT"},
    {L"IfcElectricCurrentMeasure", 2, L"ELECTRICCURRENTUNIT"},
    {L"IfcElectricResistanceMeasure", 2, L"ELECTRICRESISTANCEUNIT"},
    {L"IfcElectricVoltageMeasure", 2, L"ELECTRICVOLTAGEUNIT"},
    {L"IfcEnergyMeasure", 2, L"ENERGYUNIT"},
    {L"IfcForceMeasure", 2, L"FORCEUNIT"},
    {L"IfcFrequencyMeasure", 2, L"FREQUENCYUNIT"},
    {L"IfcHeatFluxDensityMeasure", 2, L"HEATFLUXDENSITYUNIT"},
    {L"IfcIdentifier", 3, L""},
    {L"IfcIlluminanceMeasure", 2, L""},
    {L"IfcInductanceMeasure", 2, L"INDUCTANCEUNIT"},
    {L"IfcInteger", 1, L""},
    {L"IfcIntegerCountRateMeasure", 1, L"INTEGERCOUNTRATEUNIT"},
    {L"IfcIsothermalMoisturecapacityMeasure", 2, L"ISOTHERMALMOISTURECAPACITYUNIT"},
    {L"IfcKinematicViscosityMeasure", 2, L"KINEMATICVISCOSITYUNIT"},
    {L"IfcLabel", 3, L""},
    {L"IfcLengthMeasure", 2, L"LENGTHUNIT"},
    {L"IfcLinearForceMeasure", 2, L"LINEARFORCEUNIT"},
    {L"IfcLinearMomentMeasure", 2, L"LINEARMOMENTUNIT"},
    {L"IfcLinearStiffnessMeasure", 2, L"LINEARSTIFFNESSUNIT"},
    {L"IfcLinearVelocityMeasure", 2, L"LINEARVELOCITYUNIT"},
    {L"IfcLogical", 3, L""},
    {L"IfcLuminousFluxMeasure", 2, L"LUMINOUSFLUXUNIT"},
    {L"IfcLuminousIntensityDistributionMeasure", 2, L""},
    {L"IfcLuminousIntensityMeasure", 2, L"LUMINOUSINTENSITYUNIT"},
    {L"IfcMagneticFluxDensityMeasure", 2, L"MAGNETICFLUXDENSITYUNIT"},
    {L"IfcMagneticFluxMeasure", 2, L"MAGNETICFLUXUNIT"},
    {L"IfcMassDensityMeasure", 2, L"MASSDENSITYUNIT"},
    {L"IfcMassFlowRateMeasure", 2, L"MASSFLOWRATEUNIT"},
    {L"IfcMassMeasure", 2, L"MASSUNIT"},
    {L"IfcMassPerLengthMeasure", 2, L"MASSPERLENGTHUNIT"},
    {L"IfcModulusOfElasticityMeasure", 2, L"MODULUSOFELASTICITYUNIT"},
    {L"IfcModulusOfLinearSubgradeReactionMeasure", 2, L"MODULUSOFLINEARSUBGRADEREACTIONUNIT"},
    {L"IfcModulusOfRotationalSubgradeReactionMeasure", 2, L"MODULUSOFROTATIONALSUBGRADEREACTIONUNIT"},
    {L"IfcModulusOfSubgradeReactionMeasure", 2, L"MODULUSOFSUBGRADEREACTIONUNIT"},
    {L"IfcMoistureDiffusivityMeasure", 2, L"MOISTUREDIFFUSIVITYUNIT"},
    {L"IfcMolecularWeightMeasure", 2, L"MOLECULARWEIGHTUNIT"},
    {L"IfcMomentOfInertiaMeasure", 2, L"MOMENTOFINERTIAUNIT"},
    {L"IfcMonetaryMeasure", 2, L""},
    {L"IfcNonNegativeLengthMeasure", 2, L""},
    {L"IfcNormalisedRatioMeasure", 2, L""},
    {L"IfcNumericMeasure", 2, L""},
    {L"IfcParameterValue", 2, L""},
    {L"IfcPlanarForceMeasure", 2, L"PLANARFORCEUNIT"},
    {L"IfcPlaneAngleMeasure", 2, L"PLANEANGLEUNIT"},
    {L"IfcPositiveLengthMeasure", 2, L"LENGTHUNIT"},
    {L"IfcPositivePlaneAngleMeasure", 2, L"PLANEANGLEUNIT"},
    {L"IfcPositiveRatioMeasure", 2, L""},
    {L"IfcPowerMeasure", 2, L"POWERUNIT"},
    {L"IfcPressureMeasure", 2, L"PRESSUREUNIT"},
    {L"IfcRadioActivityMeasure", 2, L"RADIOACTIVITYUNIT"},
    {L"IfcRatioMeasure", 2, L""},
    {L"IfcReal", 2, L""},
    {L"IfcRotationalFrequencyMeasure", 2, L"ROTATIONALFREQUENCYUNIT"},
    {L"IfcRotationalMassMeasure", 2, L"ROTATIONALMASSUNIT"},
    {L"IfcRotationalStiffnessMeasure", 2, L"ROTATIONALSTIFFNESSUNIT"},
    {L"IfcSectionalAreaIntegralMeasure", 2, L"SECTIONALAREAINTEGRALUNIT"},
    {L"IfcSectionModulusMeasure", 2, L"SECTIONMODULUSUNIT"},
    {L"IfcShearModulusMeasure", 2, L"SHEARMODULUSUNIT"},
    {L"IfcSolidAngleMeasure", 2, L"SOLIDANGLEUNIT"},
    {L"IfcSoundPowerMeasure", 2, L""},
    {L"IfcSoundPressureMeasure", 2, L""},
    {L"IfcSpecificHeatCapacityMeasure", 2, L"SPECIFICHEATCAPACITYUNIT"},
    {L"IfcTemperatureGradientMeasure", 2, L"TEMPERATUREGRADIENTUNIT"},
    {L"IfcText", 3, L""},
    {L"IfcThermalAdmittanceMeasure", 2, L"THERMALADMITTANCEUNIT"},
    {L"IfcThermalConductivityMeasure", 2, L"THERMALCONDUCTIVITYUNIT"},
    {L"IfcThermalExpansionCoefficientMeasure", 2, L"THERMALEXPANSIONCOEFFICIENTUNIT"},
    {L"IfcThermalResistanceMeasure", 2, L"THERMALRESISTANCEUNIT"},
    {L"IfcThermalTransmittanceMeasure", 2, L"THERMALTRANSMITTANCEUNIT"},
    {L"IfcThermodynamicTemperatureMeasure", 2, L"THERMODYNAMICTEMPERATUREUNIT"},
    {L"IfcTimeMeasure", 2, L"TIMEUNIT"},
    {L"IfcTimeStamp", 2, L""},
    {L"IfcTorqueMeasure", 2, L"TORQUEUNIT"},
    {L"IfcVaporPermeabilityMeasure", 2, L"VAPORPERMEABILITYUNIT"},
    {L"IfcVolumeMeasure", 2, L"VOLUMEUNIT"},
    {L"IfcVolumetricFlowRateMeasure", 2, L"VOLUMETRICFLOWRATEUNIT"},
    {L"IfcWarpingConstantMeasure", 2, L"WARPINGCONSTANTUNIT"},
    {L"IfcWarpingMomentMeasure", 2, L"WARPINGMOMENTUNIT"},
};

TEST(MeasureTypeTable, EveryNameHasItsKindAndUnitType) {
  for (const MeasureRow& row : MEASURES) {
    SCOPED_TRACE(ztest::U8(row.name));
    EXPECT_EQ(CPropDef::getCType(row.name), row.kind);
    // A default definition of that data type reports the table's unit type.
    CPropDef def;
    def.Construct(CMapping::SchemeIfc4, L"Set", L"Prop", row.name, false);
    EXPECT_EQ(std::wstring(def.IfcDataType()), std::wstring(L"_") + row.name);
    EXPECT_EQ(std::wstring(def.IfcUnitType()), row.unit);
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
