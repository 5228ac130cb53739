// Units of a data set read back: a named unit followed down to its SI unit,
// the project's length unit in metres and its angle unit.
#include "engine/Units.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcConversionBasedUnit.h"
#include "ifc2x3/IfcMeasureWithUnit.h"
#include "ifc2x3/IfcUnit.h"
#include "ifc2x3/IfcValue.h"
#include "ifc2x3/IfcNamedUnit.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcSIUnit.h"
#include "ifc2x3/IfcUnitEnum.h"
#include "ifc2x3/IfcUnitAssignment.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr double kDegree = 0.017453292519943295;

void ReportUnitTrouble() { CMessageOut::Show(Priority::Error, MSG_UNITS_NOT_CONVERTED); }

// Whether a factor typed as that measure states a number of the kind of a unit of that IfcUnitEnum
// position: a length for a length unit, an area, a volume, a plane angle for theirs, a ratio for any.
bool MeasureOfUnitKind(std::string_view measure, int unitType) {
  static constexpr struct {
    int unitType;  // -1: any unit
    std::string_view measure;
  } kOwnKinds[] = {{ifc2x3::IfcUnitEnum_LENGTHUNIT, "IfcLengthMeasure"},
                   {ifc2x3::IfcUnitEnum_LENGTHUNIT, "IfcPositiveLengthMeasure"},
                   {ifc2x3::IfcUnitEnum_AREAUNIT, "IfcAreaMeasure"},
                   {ifc2x3::IfcUnitEnum_VOLUMEUNIT, "IfcVolumeMeasure"},
                   {ifc2x3::IfcUnitEnum_PLANEANGLEUNIT, "IfcPlaneAngleMeasure"},
                   {ifc2x3::IfcUnitEnum_PLANEANGLEUNIT, "IfcPositivePlaneAngleMeasure"},
                   {-1, "IfcRatioMeasure"},
                   {-1, "IfcPositiveRatioMeasure"},
                   {-1, "IfcNormalisedRatioMeasure"}};
  for (const auto& k : kOwnKinds)
    if (k.measure == measure && (k.unitType < 0 || k.unitType == unitType)) return true;
  return false;
}

// The number a conversion factor of a unit of that IfcUnitEnum position holds: integers, reals and
// measures of the unit's own kind as they are, a measure of another kind reported but used, anything
// else by its first number.
double FactorValue(const RoseSelect* value, int unitType) {
  const RoseDomain* member = value ? value->Member() : nullptr;
  if (!member) return 0.0;
  const std::string_view name = member->Name();
  const RoseKind kind = value->Kind();
  if (name == "IfcInteger") return static_cast<double>(value->GetInteger());
  if (name == "IfcReal") return value->GetDouble();
  if (kind == RoseKind::Real || kind == RoseKind::Integer) {
    if (!MeasureOfUnitKind(name, unitType)) ReportUnitTrouble();
    return kind == RoseKind::Real ? value->GetDouble() : static_cast<double>(value->GetInteger());
  }
  const char* text = kind == RoseKind::String ? value->GetString() : nullptr;
  return text ? std::strtod(text, nullptr) : 0.0;
}

// Powers of ten of the SI prefixes, by name.
double PrefixFactor(const char* prefix) {
  static constexpr struct {
    const char* name;
    int exponent;
  } kPrefixes[] = {{"EXA", 18},  {"PETA", 15},  {"TERA", 12},   {"GIGA", 9},   {"MEGA", 6},   {"KILO", 3},
                   {"HECTO", 2}, {"DECA", 1},   {"DECI", -1},   {"CENTI", -2}, {"MILLI", -3}, {"MICRO", -6},
                   {"NANO", -9}, {"PICO", -12}, {"FEMTO", -15}, {"ATTO", -18}};
  for (const auto& p : kPrefixes)
    if (prefix && std::strcmp(prefix, p.name) == 0) return std::pow(10.0, p.exponent);
  return 1.0;
}

}  // namespace

bool NamedUnit_read(ifc2x3::IfcNamedUnit* unit, int* siName, int* prefix, double* factor) {
  std::unordered_set<const RoseObject*> passed;
  for (;;) {
    *siName = ifc2x3::IfcSIUnitName_METRE;
    *prefix = -1;
    if (!unit || !passed.insert(unit).second) {
      ReportUnitTrouble();
      return false;
    }
    if (auto* si = rose_cast<ifc2x3::IfcSIUnit>(unit)) {
      *siName = si->Name();
      *prefix = si->isset_Prefix() ? static_cast<int>(si->Prefix()) : -1;
      return true;
    }
    auto* converted = rose_cast<ifc2x3::IfcConversionBasedUnit>(unit);
    ifc2x3::IfcMeasureWithUnit* measure = converted ? converted->ConversionFactor() : nullptr;
    const RoseSelect* value = measure ? measure->ValueComponent().get() : nullptr;
    const RoseSelect* component = measure ? measure->UnitComponent().get() : nullptr;
    if (!value || !component) {
      ReportUnitTrouble();
      return false;
    }
    *factor *= FactorValue(value, converted->UnitType());
    unit = rose_cast<ifc2x3::IfcNamedUnit>(rose_resolve(component->GetObject()));
  }
}

ifc2x3::IfcProject* FirstProject(RoseDesign* design) {
  if (!design) return nullptr;
  RoseCursor projects(design, ifc2x3::IfcProject::Domain());
  return rose_cast<ifc2x3::IfcProject>(projects.Next());
}

ifc2x3::IfcNamedUnit* ProjectNamedUnit(ifc2x3::IfcProject* project, int unitType) {
  auto* assignment = project ? project->UnitsInContext() : nullptr;
  const auto units = assignment ? assignment->Units() : decltype(assignment->Units())();
  for (size_t i = 0; i < units.size(); ++i) {
    const RoseSelect* select = units[i].get();
    auto* named = select ? rose_cast<ifc2x3::IfcNamedUnit>(rose_resolve(select->GetObject())) : nullptr;
    if (named && named->UnitType() == unitType) return named;
  }
  return nullptr;
}

ifc2x3::IfcNamedUnit* FindProjectUnit(RoseDesign* design, int unitType) {
  if (!design) return nullptr;
  RoseCursor projects(design, ifc2x3::IfcProject::Domain());
  while (RoseObject* object = projects.Next()) {
    auto* project = rose_cast<ifc2x3::IfcProject>(object);
    if (project && project->isset_UnitsInContext()) return ProjectNamedUnit(project, unitType);
  }
  return nullptr;
}

double VNTarquenModel::LengthUnitToMeters(VNTarquenModel* model) {
  double factor = 1.0;
  int siName = ifc2x3::IfcSIUnitName_METRE;
  int prefix = -1;
  NamedUnit_read(FindProjectUnit(model ? model->design : nullptr, ifc2x3::IfcUnitEnum_LENGTHUNIT), &siName, &prefix,
                 &factor);
  if (siName != ifc2x3::IfcSIUnitName_METRE) {
    ReportUnitTrouble();
    return factor;
  }
  if (prefix < 0) return factor;
  const RoseDomain* prefixes = RoseDomain::Find(model->design, "IfcSIPrefix");
  return factor * PrefixFactor(prefixes ? prefixes->EnumeratorName(prefix) : nullptr);
}

VNTarquenResult VNTarquenModel_computeScaleAngleToRadians(VNTarquenModel* model, double* scale) {
  if (!model) return VNTarquen_FAILURE;
  auto* unit = rose_cast<ifc2x3::IfcSIUnit>(FindProjectUnit(model->design, ifc2x3::IfcUnitEnum_PLANEANGLEUNIT));
  if (scale) *scale = unit && unit->Name() == ifc2x3::IfcSIUnitName_RADIAN ? 1.0 : kDegree;
  return VNTarquen_SUCCESS;
}

// The host's standard unit for a metre with an SI prefix, and the number of
// those units in one file unit: a decimetre file reports metres and 0.1.
int VNTarquenModel_getKcProjectUnit(VNTarquenModel* model, int unitBase, int* standardUnit, double* scale) {
  constexpr int kKilometres = 2050, kMetres = 2075, kCentimetres = 2100, kMillimetres = 2125, kMicrometres = 2150;
  static constexpr struct {
    int unit;
    double perFileUnit;
  } kByPrefix[] = {{kKilometres, 1e15},  {kKilometres, 1e12},  {kKilometres, 1e9},   {kKilometres, 1e6},
                   {kKilometres, 1e3},   {kKilometres, 1.0},   {kMetres, 100.0},     {kMetres, 10.0},
                   {kMetres, 0.1},       {kCentimetres, 1.0},  {kMillimetres, 1.0},  {kMicrometres, 1.0},
                   {kMicrometres, 1e-3}, {kMicrometres, 1e-6}, {kMicrometres, 1e-9}, {kMicrometres, 1e-12}};
  const int unitType = unitBase == 1   ? ifc2x3::IfcUnitEnum_LENGTHUNIT
                       : unitBase == 2 ? ifc2x3::IfcUnitEnum_PLANEANGLEUNIT
                                       : -1;
  int siName = ifc2x3::IfcSIUnitName_METRE;
  int prefix = -1;
  double factor = 1.0;
  ifc2x3::IfcNamedUnit* unit = unitType < 0 ? nullptr : FindProjectUnit(model ? model->design : nullptr, unitType);
  const bool read = NamedUnit_read(unit, &siName, &prefix, &factor);
  // A project without the unit is read in metres (the reading said so); one whose length unit
  // cannot be followed to a metre of a finite positive size gives no length at all.
  if (unit && unitType == ifc2x3::IfcUnitEnum_LENGTHUNIT &&
      (!read || siName != ifc2x3::IfcSIUnitName_METRE || !std::isfinite(factor) || factor <= 0.0)) {
    if (read) ReportUnitTrouble();
    return VNTarquen_FAILURE;
  }
  if (scale) *scale *= factor;
  if (!standardUnit || siName != ifc2x3::IfcSIUnitName_METRE) return VNTarquen_SUCCESS;
  if (prefix < 0 || prefix >= static_cast<int>(std::size(kByPrefix))) {
    *standardUnit = kMetres;
    return VNTarquen_SUCCESS;
  }
  *standardUnit = kByPrefix[prefix].unit;
  if (scale) *scale *= kByPrefix[prefix].perFileUnit;
  return VNTarquen_SUCCESS;
}
