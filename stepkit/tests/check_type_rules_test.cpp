// WHERE rules of defined types, as the schema writes them, wherever a value
// of the type stands: an attribute, a select, an aggregate.
#include "test_util.h"

namespace {

struct TypeCase {
  const char* schema;
  const char* data;
  const char* expected;  // "" when the value keeps the rule
};

const TypeCase kTypeCases[] = {
    {"IFC4", "#1=IFCEXTRUDEDAREASOLID($,$,$,0.);",
     "#1 IFCEXTRUDEDAREASOLID.Depth: value 0. breaks IfcPositiveLengthMeasure.WR1: SELF > 0."},
    {"IFC4", "#1=IFCEXTRUDEDAREASOLID($,$,$,250.);", ""},
    {"IFC2X3", "#1=IFCEXTRUDEDAREASOLID($,$,$,-1.);",
     "#1 IFCEXTRUDEDAREASOLID.Depth: value -1. breaks IfcPositiveLengthMeasure.WR1: SELF > 0."},
    {"IFC4", "#1=IFCCOLOURRGB($,0.5,1.,1.5);",
     "#1 IFCCOLOURRGB.Blue: value 1.5 breaks IfcNormalisedRatioMeasure.WR1: {0.0 <= SELF <= 1.0}"},
    {"IFC4", "#1=IFCCOLOURRGB($,0.,1.,0.);", ""},
    {"IFC4", "#1=IFCGEOMETRICREPRESENTATIONCONTEXT($,$,4,$,$,$);",
     "#1 IFCGEOMETRICREPRESENTATIONCONTEXT.CoordinateSpaceDimension: value 4 breaks IfcDimensionCount.WR1: { 0 < SELF "
     "<= 3 }"},
    // in a select, the member's type decides
    {"IFC4", "#1=IFCPROPERTYSINGLEVALUE('W',$,IFCPOSITIVELENGTHMEASURE(-2.5),$);",
     "#1 IFCPROPERTYSINGLEVALUE.NominalValue: value -2.5 breaks IfcPositiveLengthMeasure.WR1: SELF > 0."},
    {"IFC4", "#1=IFCPROPERTYSINGLEVALUE('W',$,IFCLENGTHMEASURE(-2.5),$);", ""},
    // an aggregate type with rules of its own
    {"IFC4", "#1=IFCSITE('1YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$,(46,61,0),$,$,$,$);",
     "#1 IFCSITE.RefLatitude: value (46,61,0) breaks IfcCompoundPlaneAngleMeasure.MinutesInRange: ABS(SELF[2]) < 60"},
    {"IFC4", "#1=IFCSITE('1YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$,(46,56,53,0),$,$,$,$);", ""},
    // text types with a list of values
    {"IFC4", "#1=IFCTEXTSTYLETEXTMODEL($,'upwards',$,$,$,$,$);",
     "#1 IFCTEXTSTYLETEXTMODEL.TextAlign: value 'upwards' breaks IfcTextAlignment.WR1: SELF IN ['left', 'right', "
     "'center', 'justify']"},
};

TEST(CheckTypeRules, ValuesBreakingTheirTypesRule) {
  SK_REQUIRE_SCHEMAS();
  for (const TypeCase& c : kTypeCases) {
    const std::vector<std::string> lines = sktest::CheckLines(c.data, c.schema);
    const std::vector<std::string> broken = sktest::Holding(lines, " breaks ");
    if (*c.expected == 0) {
      EXPECT_TRUE(broken.empty()) << c.data << "\n" << sktest::Joined(broken);
    } else {
      ASSERT_EQ(broken.size(), 1u) << c.data << "\n" << sktest::Joined(lines);
      EXPECT_EQ(broken[0], c.expected);
    }
  }
}

// Texts longer than the width their type declares (STRING(255) for IFC4 labels), counted in
// characters wherever the text stands; a fixed width asks for exactly that many.
TEST(CheckTypeRules, TextsLongerThanTheirTypesWidth) {
  SK_REQUIRE_SCHEMAS();
  const std::string e = "\\X2\\00E9\\X0\\";  // one character of two bytes
  std::string e255;
  for (int i = 0; i < 255; ++i) e255 += e;
  const struct {
    const char* schema;
    std::string data;
    const char* expected;  // "" when the text fits
  } cases[] = {
      {"IFC4", "#1=IFCORGANIZATION($,'" + std::string(255, 'n') + "',$,$,$);", ""},
      {"IFC4", "#1=IFCORGANIZATION($,'" + std::string(256, 'n') + "',$,$,$);",
       "#1 IFCORGANIZATION.Name: text of 256 characters is longer than its width 255"},
      {"IFC4", "#1=IFCORGANIZATION($,'" + e255 + "',$,$,$);", ""},
      {"IFC4", "#1=IFCORGANIZATION($,'" + e255 + "x',$,$,$);",
       "#1 IFCORGANIZATION.Name: text of 256 characters is longer than its width 255"},
      // IFC2x3 labels are unbounded
      {"IFC2X3", "#1=IFCORGANIZATION($,'" + std::string(300, 'n') + "',$,$,$);", ""},
      // in a select and in a list
      {"IFC4", "#1=IFCPROPERTYSINGLEVALUE('W',$,IFCLABEL('" + std::string(300, 'v') + "'),$);",
       "#1 IFCPROPERTYSINGLEVALUE.NominalValue: text of 300 characters is longer than its width 255"},
      {"IFC4", "#1=IFCPOSTALADDRESS($,$,$,$,('a','" + std::string(256, 'b') + "'),$,$,$,$,$);",
       "#1 IFCPOSTALADDRESS.AddressLines: text of 256 characters is longer than its width 255"},
      {"IFC4", "#1=IFCOWNERHISTORY($,$,$,.ADDED.,$,$,$,0);\n#2=IFCPROJECT('0YvctVUKr0kugbFTf53O9',#1,'P',$,$,$,$,$,$);",
       "#2 IFCPROJECT.GlobalId: text of fixed width 22 has another length"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = sktest::Holding(sktest::CheckLines(c.data, c.schema), ": text ");
    if (*c.expected == 0) {
      EXPECT_TRUE(lines.empty()) << c.data.substr(0, 60) << "\n" << sktest::Joined(lines);
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.data.substr(0, 60) << "\n" << sktest::Joined(lines);
      EXPECT_EQ(lines[0], c.expected);
    }
  }
}

}  // namespace
