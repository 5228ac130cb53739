#pragma once
// Helpers of the property tests: an export context whose property-set
// definitions are the tests' own (tests/data/psd), and IFC values, properties
// and property sets written out as short texts.

#include <string>
#include <vector>

#include <hsa/testhost.h>
#include <ifc4/IfcObjectDefinition.h>
#include <stepkit/rose.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/IfcPsd.h>

namespace ifc4 {
class IfcProperty;
class IfcPhysicalQuantity;
}  // namespace ifc4

namespace ptest {

// The export context of the fixture, with the tests' definition files and
// filter file (data/settings/IFC_HsaPropsFilter.set: IfcDoorLiningProperties, IfcMaterialList
// and the set Pset_Hidden excluded, one classification, "Zeta codes"
// preferred); the definition cache is dropped before and after each test.
class PropertyFixture : public vtest::ExportContextFixture {
 protected:
  void Configure() override;
  void SetUp() override;
  void TearDown() override;
};

// The property fixture on the design of data/props-design.plx: walls 201
// and 202 (catalog type Wall, item Default) with data groups of lengths,
// areas, texts and codes of the classification systems "Alpha codes" and
// "Zeta codes", and wall 203 whose catalog instance has no item, which is
// also the host project's element.
class DataGroupFixture : public PropertyFixture {
 protected:
  std::string DesignText() const override;
};

// "IfcLengthMeasure:2.5", "IfcText:abc", "$" when unset or null.
std::string ValueText(const RoseSelect* value);
// "single IfcInteger:1", "bounded lower=... upper=... set=...", "enum ...",
// "table x: 1>10; ...", "ref IfcMaterial:Oak", "none" for null; the unit's
// type follows in brackets when there is one: "single IfcLengthMeasure:2 [LENGTHUNIT]".
std::string PropertyText(const ifc4::IfcProperty* property);
// "length Width=2", "area ...", "volume ...", "complex Name(...)".
std::string QuantityText(const ifc4::IfcPhysicalQuantity* quantity);
// The property sets related to an object (type objects: their HasPropertySets)
// as "Set: property text; ..." lines, in relation order; element quantities
// as "Set (quantities): quantity text; ...".
std::vector<std::string> PropertySetTexts(RoseObject* object);

}  // namespace ptest
