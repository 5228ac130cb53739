// UNIQUE rules: a value held twice is a problem naming both instances.
#include "test_util.h"

namespace {

// One case: the schema, the instances to check, and the single expected UNIQUE problem line.
struct UniqueCase {
  const char* schema;
  const char* data;
  const char* expected;  // "" when the file is clean
};

// The first two cases give the same GlobalId to two different subtypes of IfcRoot, so the rule is
// kept across types. The later instance, #2, is the one reported, and it names the earlier #1. In
// the last case, #1 and #2 share 'Tool' and version '2', while #3 differs in version and is not
// reported. The values are listed in the rule's order: ApplicationFullName, then Version.
const UniqueCase kUniqueCases[] = {
    {"IFC4",
     "#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$);\n"
     "#2=IFCBUILDINGELEMENTPART('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$);",
     "#2 IFCBUILDINGELEMENTPART.GlobalId: rule IfcRoot.UR1 (UNIQUE GlobalId): '2O2Fr$t4X7Zf8NOew3FLOH' is also held by "
     "#1 IFCWALL"},
    {"IFC2X3",
     "#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$);\n"
     "#2=IFCBUILDINGELEMENTPART('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$);",
     "#2 IFCBUILDINGELEMENTPART.GlobalId: rule IfcRoot.UR1 (UNIQUE GlobalId): '2O2Fr$t4X7Zf8NOew3FLOH' is also held by "
     "#1 IFCWALL"},
    // ids differing in case only are different ids
    {"IFC4",
     "#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$);\n"
     "#2=IFCWALL('2o2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$);",
     ""},
    // a rule over two attributes: both must repeat
    {"IFC4",
     "#1=IFCAPPLICATION($,'2','Tool','t');\n#2=IFCAPPLICATION($,'2','Tool','u');\n"
     "#3=IFCAPPLICATION($,'3','Tool','v');",
     "#2 IFCAPPLICATION.ApplicationFullName: rule IfcApplication.UR2 (UNIQUE ApplicationFullName, Version): 'Tool', "
     "'2' is also held by #1 IFCAPPLICATION"},
};

TEST(CheckUnique, RepeatedValuesNameBothInstances) {
  SK_REQUIRE_SCHEMAS();
  for (const UniqueCase& c : kUniqueCases) {
    const std::vector<std::string> lines = sktest::CheckLines(c.data, c.schema);
    // Lines are filtered by "(UNIQUE " so that other problems of these sparse instances are
    // ignored.
    const std::vector<std::string> unique = sktest::Holding(lines, "(UNIQUE ");
    if (*c.expected == 0) {
      // A clean case needs no UNIQUE line at all.
      EXPECT_TRUE(unique.empty()) << sktest::Joined(unique);
    } else {
      ASSERT_EQ(unique.size(), 1u) << c.data << "\n" << sktest::Joined(lines);
      EXPECT_EQ(unique[0], c.expected);
    }
  }
}

}  // namespace
