// Inverse attributes the schema makes mandatory: an opening voids exactly
// one element.
#include "test_util.h"

namespace {

// An IFC4 opening with only its GlobalId set; its id #1 is what each case's IfcRelVoidsElement
// points at through its last attribute, RelatedOpeningElement.
const char* const kOpening = "#1=IFCOPENINGELEMENT('0YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);\n";
const char* const kWall = "#2=IFCWALL('1YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);\n";

// One case: `data` is appended after the opening and the wall, and `expected` is the whole problem
// line, or "" when the opening is voided exactly once.
struct InverseCase {
  const char* data;  // after the opening and the wall
  const char* expected;
};

// The cases walk the [1:1] bound: no relation gives a count of 0, one relation passes, and two
// relations to the same opening give a count of 2.
const InverseCase kInverseCases[] = {
    {"",
     "#1 IFCOPENINGELEMENT.VoidsElements: 0 IfcRelVoidsElement refer to it through RelatedOpeningElement, "
     "IfcFeatureElementSubtraction asks for [1:1]"},
    {"#3=IFCRELVOIDSELEMENT('2YvctVUKr0kugbFTf53O9L',$,$,$,#2,#1);", ""},
    {"#3=IFCRELVOIDSELEMENT('2YvctVUKr0kugbFTf53O9L',$,$,$,#2,#1);\n"
     "#4=IFCRELVOIDSELEMENT('3YvctVUKr0kugbFTf53O9L',$,$,$,#2,#1);",
     "#1 IFCOPENINGELEMENT.VoidsElements: 2 IfcRelVoidsElement refer to it through RelatedOpeningElement, "
     "IfcFeatureElementSubtraction asks for [1:1]"},
};

TEST(CheckInverse, MandatoryInverseCounted) {
  SK_REQUIRE_SCHEMAS();
  for (const InverseCase& c : kInverseCases) {
    const std::vector<std::string> lines = sktest::CheckLines(std::string(kOpening) + kWall + c.data, "IFC4");
    // Only lines about inverses are kept, so other problems these bare instances raise, such as
    // unset attributes, cannot change the count.
    const std::vector<std::string> inverse = sktest::Holding(lines, " refer to it through ");
    if (*c.expected == 0) {
      EXPECT_TRUE(inverse.empty()) << c.data << "\n" << sktest::Joined(lines);
    } else {
      ASSERT_EQ(inverse.size(), 1u) << c.data << "\n" << sktest::Joined(lines);
      EXPECT_EQ(inverse[0], c.expected);
    }
  }
}

// An IFC2X3 opening has eight attributes, with no PredefinedType. Only the start of the line is
// matched, so just the count of 0 and the relation type are fixed here.
TEST(CheckInverse, IfcTwoByThreeOpening) {
  SK_REQUIRE_SCHEMAS();
  const std::vector<std::string> lines =
      sktest::CheckLines("#1=IFCOPENINGELEMENT('0YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$);", "IFC2X3");
  EXPECT_EQ(sktest::Holding(lines, "#1 IFCOPENINGELEMENT.VoidsElements: 0 IfcRelVoidsElement").size(), 1u)
      << sktest::Joined(lines);
}

}  // namespace
