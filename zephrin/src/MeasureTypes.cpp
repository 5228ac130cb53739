/*
 * Looks up IFC measure and value type names in a constant table sorted by name with case ignored,
 * giving each name its value kind and unit enumeration text. CompareNoCase, which folds only ASCII
 * A–Z, is the single ordering behind the compile-time sortedness check, the binary search and the
 * final match, so the three always agree. Find returns a pointer into the table, which lives as
 * long as the program, or null.
 */
#include "MeasureTypes.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace Corvane::IFC::MeasureTypes {

namespace {

// Only ASCII capitals are folded. Every other character, accented letters included, compares by
// its code.
constexpr wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Returns -1, 0 or 1 and needs both pointers non-null. A prefix sorts first because its
// terminating 0 is below any character. "IfcReal" follows "IfcRatioMeasure" because 'e' > 'a' at
// index 4.
constexpr int CompareNoCase(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    const wchar_t x = Lower(*a), y = Lower(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

// Sorted without regard to case: constant data, so it is complete before any
// code of the library runs and needs no place in the start-up order.
constexpr Entry TABLE[] = {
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
    {L"IfcSectionalAreaIntegralMeasure", 2, L"SECTIONAREAINTEGRALUNIT"},
    {L"IfcSectionModulusMeasure", 2, L"SECTIONMODULUSUNIT"},
    {L"IfcShearModulusMeasure", 2, L"SHEARMODULUSUNIT"},
    {L"IfcSolidAngleMeasure", 2, L"SOLIDANGLEUNIT"},
    {L"IfcSoundPowerMeasure", 2, L""},
    {L"IfcSoundPressureMeasure", 2, L""},
    {L"IfcSpecificHeatCapacityMeasure", 2, L"SPECIFICHEATCAPACITYUNIT"},
    {L"IfcTemperatureGradientMeasure", 2, L"TEMPERATUREGRADIENTUNIT"},
    {L"IfcText", 3, L""},
    {L"IfcThermalAdmittanceMeasure", 2, L"THERMALADMITTANCEUNIT"},
    {L"IfcThermalConductivityMeasure", 2, L"THERMALCONDUCTANCEUNIT"},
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

// Strict order also rules out duplicates, since equal names compare 0. Folding matters here:
// "IfcSectionalArea…" precedes "IfcSectionModulus…" because 'a' < 'm', whereas by raw code 'M'
// (0x4D) would come before 'a' (0x61).
constexpr bool IsSorted() {
  for (std::size_t i = 1; i < std::size(TABLE); ++i)
    if (CompareNoCase(TABLE[i - 1].name, TABLE[i].name) >= 0) return false;
  return true;
}
// An entry inserted out of order stops the build instead of making lookups fail silently.
static_assert(IsSorted(), "the lookup is a binary search");
// Adding or removing an entry requires updating this count as well.
static_assert(std::size(TABLE) == 95);

}  // namespace

const Entry* Find(const wchar_t* name) {
  // A null name is unknown rather than a crash in the comparison.
  if (!name) return nullptr;
  const Entry* end = std::end(TABLE);
  // lower_bound gives the first entry not less than the name under the same case-blind order the
  // table is sorted by.
  const Entry* it = std::lower_bound(std::begin(TABLE), end, name,
                                     [](const Entry& e, const wchar_t* n) { return CompareNoCase(e.name, n) < 0; });
  // lower_bound only locates a position, so equality is checked. "ifclengthmeasure" finds
  // "IfcLengthMeasure", while "_IfcLengthMeasure" finds nothing.
  return it != end && CompareNoCase(it->name, name) == 0 ? it : nullptr;
}

}  // namespace Corvane::IFC::MeasureTypes
