/*
 * Turns the units of a STEP design into short texts, so that a whole unit set can be compared as a
 * list of strings. DescribeUnit tests the unit's class in a fixed order (SI, conversion-based,
 * derived, monetary, context-dependent) and falls back to the class name for any other kind. Unset
 * enumerations and strings show as "$". DescribeUnits applies it to each select of a unit-set
 * aggregate, keeping the aggregate's order.
 */
#pragma once
// The units of a unit set as short texts, so that tests compare whole sets:
//   "SI LENGTHUNIT MILLI METRE", "CONV AREAUNIT square foot L2 929.0304 CENTI SQUARE_METRE",
//   "DERIVED THERMALTRANSMITTANCEUNIT (WATT)/(METRE^2)(KELVIN) WATT^1 METRE^-2 KELVIN^-1",
//   "MONEY EUR", "CONTEXT TIMEUNIT years".

#include <string>
#include <vector>

#include <hsa/port/format.h>
#include <stepkit/rose.h>

namespace stest {

inline std::string EnumText(const RoseObject* o, const char* attribute) {
  const RoseAttribute* a = o->FindAttribute(attribute);
  // The name comes from the attribute's underlying enumeration type; a missing attribute, or a
  // value with no enumerator name, gives "$".
  const char* name = a ? a->Underlying()->EnumeratorName(o->GetEnum(a)) : nullptr;
  return name ? name : "$";
}

inline std::string Text(const RoseObject* o, const char* attribute) {
  const char* text = o->GetString(attribute);
  return text ? text : "$";
}

// A null object is never of any class, and the class is looked up in the object's own design, so
// the check follows that design's schema.
inline bool Is(const RoseObject* o, const char* cls) { return o && rose_isa(o, RoseDomain::Find(o->Design(), cls)); }

inline std::string DescribeUnit(const RoseObject* unit) {
  if (!unit) return "null";
  if (Is(unit, "IfcSIUnit")) {
    std::string prefix = EnumText(unit, "Prefix");
    return "SI " + EnumText(unit, "UnitType") + " " + (prefix == "$" ? "" : prefix + " ") + EnumText(unit, "Name");
  }
  if (Is(unit, "IfcConversionBasedUnit")) {
    const RoseObject* dims = unit->GetObject("Dimensions");
    const RoseObject* measure = unit->GetObject("ConversionFactor");
    const RoseSelect* value = measure ? measure->GetSelect("ValueComponent") : nullptr;
    const RoseSelect* si = measure ? measure->GetSelect("UnitComponent") : nullptr;
    std::string text = "CONV " + EnumText(unit, "UnitType") + " " + Text(unit, "Name") + " L" +
                       (dims ? std::to_string(dims->GetInteger("LengthExponent")) : "?") + " ";
    // ActiveMember names the chosen member type (for example _IfcReal); %.12g keeps 12 significant
    // digits, so 0.0174532925199433 becomes 0.0174532925199.
    text += value ? std::string(value->ActiveMember()) + " " + pw::FormatA("%.12g", value->GetDouble()) : "?";
    std::string inner = DescribeUnit(si ? si->GetObject() : nullptr);
    // An SI inner unit loses "SI" and its unit type: "SI PLANEANGLEUNIT RADIAN" becomes "RADIAN",
    // as find(' ', 3) finds the space after the type.
    return text + " " + (inner.rfind("SI ", 0) == 0 ? inner.substr(inner.find(' ', 3) + 1) : inner);
  }
  if (Is(unit, "IfcDerivedUnit")) {
    std::string text = "DERIVED " + EnumText(unit, "UnitType") + " " + Text(unit, "UserDefinedType");
    if (const RoseAggregate* elements = unit->GetAggregate("Elements"))
      for (std::size_t i = 0; i < elements->Size(); ++i) {
        const RoseObject* e = elements->GetObject(i);
        const RoseObject* u = e->GetObject("Unit");
        text += ' ';
        // SI elements show their enumerator name; others show their Name text as stored, such as
        // "degree".
        text += Is(u, "IfcSIUnit") ? EnumText(u, "Name") : Text(u, "Name");
        text += '^';
        text += std::to_string(e->GetInteger("Exponent"));
      }
    return text;
  }
  if (Is(unit, "IfcMonetaryUnit")) return "MONEY " + Text(unit, "Currency");
  if (Is(unit, "IfcContextDependentUnit")) return "CONTEXT " + EnumText(unit, "UnitType") + " " + Text(unit, "Name");
  return unit->Domain()->Name();
}

inline std::vector<std::string> DescribeUnits(const RoseAggregate* set) {
  std::vector<std::string> out;
  // A null set gives an empty list.
  for (std::size_t i = 0; set && i < set->Size(); ++i) out.push_back(DescribeUnit(set->GetSelect(i)->GetObject()));
  return out;
}

}  // namespace stest
