/*
 * Turns IFC values, properties, quantities and property sets into short texts that tests compare
 * as strings, and prepares the property fixture's context. PropertyText and QuantityText try each
 * concrete subtype in turn with rose_cast and fall back to "other" plus the entity name. SetText
 * builds one line per set from those texts, and PropertySetTexts collects the sets either from a
 * type object's HasPropertySets or from the IfcRelDefinesByProperties relations that list the
 * object. Configure points the host at the tests' definition and filter files, while SetUp and
 * TearDown drop the definition cache around each test and load the definitions before the test
 * body runs.
 */
#include "PropertyTestSupport.h"

#include <cstdio>

#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <ifc4/IfcElementQuantity.h>
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcNamedUnit.h>
#include <ifc4/IfcObjectReferenceSelect.h>
#include <ifc4/IfcPhysicalComplexQuantity.h>
#include <ifc4/IfcPropertyBoundedValue.h>
#include <ifc4/IfcPropertyEnumeratedValue.h>
#include <ifc4/IfcPropertyReferenceValue.h>
#include <ifc4/IfcPropertySet.h>
#include <ifc4/IfcPropertySetDefinitionSelect.h>
#include <ifc4/IfcPropertySingleValue.h>
#include <ifc4/IfcPropertyTableValue.h>
#include <ifc4/IfcQuantityArea.h>
#include <ifc4/IfcQuantityLength.h>
#include <ifc4/IfcQuantityVolume.h>
#include <ifc4/IfcRelDefinesByProperties.h>
#include <ifc4/IfcTypeObject.h>
#include <ifc4/IfcUnit.h>
#include <ifc4/IfcValue.h>
#include <zephrin/PropDef.h>

namespace ptest {

namespace {

// Formats with %g, which keeps at most six significant digits and drops trailing zeros: 2.0 gives
// "2", 2.5 gives "2.5" and 0.1 + 0.2 gives "0.3".
std::string Number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

// Gives a suffix such as " [LENGTHUNIT]" by looking up the unit's UnitType index among the
// enumerator names of the attribute's resolved domain. An index outside that list gives " [?]". A
// null select, or one whose object is not an IfcNamedUnit, gives an empty string, so unitless
// properties print no brackets.
std::string UnitText(const RoseSelect* unit) {
  const RoseObject* object = unit ? unit->GetObject() : nullptr;
  const auto* named = rose_cast<ifc4::IfcNamedUnit>(const_cast<RoseObject*>(object));
  if (!named) return "";
  const int index = static_cast<int>(named->UnitType());
  const RoseAttribute* attribute = named->FindAttribute("UnitType");
  const auto& names = attribute->Domain()->Resolved()->Enumerators();
  return " [" + (index >= 0 && index < static_cast<int>(names.size()) ? names[index] : std::string("?")) + "]";
}

// An unset name prints as "$", the same mark ValueText uses for an unset value.
std::string Name(const char* name) { return name ? name : "$"; }

}  // namespace

void PropertyFixture::Configure() {
  hsa::Session& host = hsa::Session::Get();
  host.DefineCfg(L"IFCDIR_PSD4", pw::FromUtf8(HSA_SOURCE_DIR "/velmora/export/tests/data/psd/"));
  host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(HSA_SOURCE_DIR "/velmora/export/tests/data/settings/"));
  host.DefineCfg(L"IFC_EXP_FILTER", L"IFC_HsaPropsFilter.set");
}

void PropertyFixture::SetUp() {
  // The cache is freed before the base fixture is set up, so this test reads definitions from the
  // files named in Configure.
  Corvane::IFC::CIfcPsd::FreeCache();
  vtest::ExportContextFixture::SetUp();
  // Without a context from the base SetUp, the probe below has nothing to run in.
  if (HasFatalFailure() || IsSkipped()) return;
  // The definition files are read now, so that their loading message is no
  // test's.
  Corvane::IFC::CPropDef probe;
  // These are the same arguments Defined in the value tests uses for Pset_HsaTest, so asking
  // DefinedByPSD makes the definition files load here.
  probe.Construct(Corvane::IFC::CMapping::SchemeIfc4, L"Pset_HsaTest", L"Width", nullptr, true);
  probe.DefinedByPSD();
  hsa::TheJournal().Clear();
}

// The cache is freed after the base teardown, so the next fixture starts with no definitions from
// these test files.
void PropertyFixture::TearDown() {
  vtest::ExportContextFixture::TearDown();
  Corvane::IFC::CIfcPsd::FreeCache();
}

std::string DataGroupFixture::DesignText() const {
  return vtest::ReadFile(HSA_SOURCE_DIR "/velmora/export/tests/data/props-design.plx");
}

// Produces the select's member type name, a colon and the value, for example
// "IfcLengthMeasure:2.5". Booleans and logicals share one branch: ROSE_TRUE gives "T", ROSE_FALSE
// gives "F" and anything else gives "U". A kind not listed here prints "?" after the type name.
std::string ValueText(const RoseSelect* value) {
  if (!value || !value->Member()) return "$";
  std::string text = std::string(value->Member()->Name()) + ":";
  switch (value->Kind()) {
    case RoseKind::Integer:
      return text + std::to_string(value->GetInteger());
    case RoseKind::Real:
      return text + Number(value->GetDouble());
    case RoseKind::String:
      return text + value->GetString();
    case RoseKind::Boolean:
    case RoseKind::Logical:
      return text + (value->GetBoolean() == ROSE_TRUE ? "T" : value->GetBoolean() == ROSE_FALSE ? "F" : "U");
    default:
      return text + "?";
  }
}

std::string PropertyText(const ifc4::IfcProperty* constProperty) {
  // The object is made non-const because the rose_cast and accessor calls below are used on
  // non-const objects.
  auto* property = const_cast<ifc4::IfcProperty*>(constProperty);
  if (!property) return "none";
  if (auto* single = rose_cast<ifc4::IfcPropertySingleValue>(property))
    return "single " + ValueText(single->NominalValue().get()) + UnitText(single->Unit().get());
  // All three bounds are printed, with "$" for any that is unset, followed by the unit's suffix.
  if (auto* bounded = rose_cast<ifc4::IfcPropertyBoundedValue>(property))
    return "bounded lower=" + ValueText(bounded->LowerBoundValue().get()) +
           " upper=" + ValueText(bounded->UpperBoundValue().get()) +
           " set=" + ValueText(bounded->SetPointValue().get()) + UnitText(bounded->Unit().get());
  if (auto* enumerated = rose_cast<ifc4::IfcPropertyEnumeratedValue>(property)) {
    std::string text = "enum";
    for (size_t i = 0; i < enumerated->EnumerationValues().size(); ++i)
      text.append(" ").append(ValueText(enumerated->EnumerationValues()[i].get()));
    return text;
  }
  // Pairs DefiningValues[i] with DefinedValues[i] as "defining>defined", so the defined list must
  // be at least as long as the defining one. The defining unit's suffix comes first, then the
  // defined unit's. For example, expression "x" with the pair (1, 10) gives "table x:
  // IfcReal:1>IfcLengthMeasure:10 [LENGTHUNIT]".
  if (auto* table = rose_cast<ifc4::IfcPropertyTableValue>(property)) {
    std::string text = "table " + Name(table->Expression()) + ":";
    for (size_t i = 0; i < table->DefiningValues().size(); ++i)
      text.append(" ")
          .append(ValueText(table->DefiningValues()[i].get()))
          .append(">")
          .append(ValueText(table->DefinedValues()[i].get()));
    return text + UnitText(table->DefiningUnit().get()) + UnitText(table->DefinedUnit().get());
  }
  // Only a material target is named. An unset reference, or one pointing to anything else, prints
  // "ref $".
  if (auto* reference = rose_cast<ifc4::IfcPropertyReferenceValue>(property)) {
    const RoseSelect* target = reference->PropertyReference().get();
    auto* material = rose_cast<ifc4::IfcMaterial>(target ? target->GetObject() : nullptr);
    return "ref " + (material ? "IfcMaterial:" + Name(material->Name()) : std::string("$"));
  }
  // Any other property subtype shows as "other" followed by its schema entity name.
  return std::string("other ") + property->RoseObject::Domain()->Name();
}

std::string QuantityText(const ifc4::IfcPhysicalQuantity* constQuantity) {
  auto* quantity = const_cast<ifc4::IfcPhysicalQuantity*>(constQuantity);
  if (!quantity) return "none";
  const std::string name = Name(quantity->Name());
  if (auto* length = rose_cast<ifc4::IfcQuantityLength>(quantity))
    return "length " + name + "=" + Number(length->LengthValue());
  if (auto* area = rose_cast<ifc4::IfcQuantityArea>(quantity)) return "area " + name + "=" + Number(area->AreaValue());
  if (auto* volume = rose_cast<ifc4::IfcQuantityVolume>(quantity))
    return "volume " + name + "=" + Number(volume->VolumeValue());
  // Nested quantities are written recursively, separated by "; " and enclosed in parentheses after
  // the name and the discrimination.
  if (auto* complex = rose_cast<ifc4::IfcPhysicalComplexQuantity>(quantity)) {
    std::string text = "complex " + name + " " + Name(complex->Discrimination()) + "(";
    for (size_t i = 0; i < complex->HasQuantities().size(); ++i)
      text.append(i ? "; " : "").append(QuantityText(complex->HasQuantities()[i]));
    return text + ")";
  }
  return std::string("other ") + quantity->RoseObject::Domain()->Name();
}

namespace {

// A property set prints as "Name: prop text; prop text", where the first property follows a space
// and the rest follow "; ". Element quantities print the same way with " (quantities)" after the
// name. Any other definition prints its name and entity, and a null definition prints "none".
std::string SetText(ifc4::IfcPropertySetDefinition* definition) {
  if (auto* set = rose_cast<ifc4::IfcPropertySet>(definition)) {
    std::string text = Name(set->Name()) + ":";
    for (size_t i = 0; i < set->HasProperties().size(); ++i)
      text.append(i ? "; " : " ")
          .append(Name(set->HasProperties()[i]->Name()))
          .append(" ")
          .append(PropertyText(set->HasProperties()[i]));
    return text;
  }
  if (auto* quantities = rose_cast<ifc4::IfcElementQuantity>(definition)) {
    std::string text = Name(quantities->Name()) + " (quantities):";
    for (size_t i = 0; i < quantities->Quantities().size(); ++i)
      text.append(i ? "; " : " ").append(QuantityText(quantities->Quantities()[i]));
    return text;
  }
  return definition ? Name(definition->Name()) + " (" + definition->RoseObject::Domain()->Name() + ")" : "none";
}

}  // namespace

std::vector<std::string> PropertySetTexts(RoseObject* object) {
  std::vector<std::string> out;
  // A type object holds its sets directly, so no relations are searched for it.
  if (auto* type = rose_cast<ifc4::IfcTypeObject>(object)) {
    for (size_t i = 0; i < type->HasPropertySets().size(); ++i) out.push_back(SetText(type->HasPropertySets()[i]));
    return out;
  }
  // UsedIn returns the relations whose RelatedObjects contain this object; each relation's set is
  // added in the order they are returned.
  for (RoseObject* user : object->UsedIn(ifc4::IfcRelDefinesByProperties::Domain(), "RelatedObjects"))
    if (auto* relation = rose_cast<ifc4::IfcRelDefinesByProperties>(user))
      out.push_back(SetText(relation->RelatingPropertyDefinition()._IfcPropertySetDefinition()));
  return out;
}

}  // namespace ptest
