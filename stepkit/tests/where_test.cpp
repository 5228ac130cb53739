// The evaluator of the schema's rule expressions: one table of expressions
// over a few IFC4 instances, with the logical value each gives.
#include "stepkit/where.h"

#include "stepkit/express.h"

#include "test_util.h"

namespace {

using stepkit::where::Truth;
using stepkit::where::Value;

// The test design: #3 leaves RefDirection unset, so its rows give Unknown; #8 aggregates site #7
// under project #6, which gives the project's IsDecomposedBy and the site's Decomposes one member
// each; #10 holds 2.5 as a positive length measure inside a select.
const char* const kData =
    "#1=IFCCARTESIANPOINT((0.,0.,0.));\n"
    "#2=IFCDIRECTION((0.,0.,1.));\n"
    "#3=IFCAXIS2PLACEMENT3D(#1,#2,$);\n"
    "#4=IFCPOLYLINE((#1,#5));\n"
    "#5=IFCCARTESIANPOINT((1.,0.,0.));\n"
    "#6=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
    "#7=IFCSITE('1YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$,$,$,$,$,$);\n"
    "#8=IFCRELAGGREGATES('2YvctVUKr0kugbFTf53O9L',$,$,$,#6,(#7));\n"
    "#9=IFCWALL('3YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,.USERDEFINED.);\n"
    "#10=IFCPROPERTYSINGLEVALUE('W',$,IFCPOSITIVELENGTHMEASURE(2.5),$);\n";

// One row of the table: an expression compiled in the context type, then tested with SELF bound to
// an instance or to a plain value.
struct Case {
  uint64_t self;        // instance, or 0 for a value of `context`
  const char* context;  // entity or defined type
  const char* text;
  // NotEvaluated rows may fail to compile, so their root is not checked, and the test must then
  // report them as not evaluated.
  Truth expected;
};

// Value rows bind SELF to 2.5, so (2.5 + 0.5) * 2 = 6 is True, and {0.0 <= SELF < 2.5} is False
// because its upper bound is strict; '?' makes a comparison Unknown, which OR TRUE and AND FALSE
// still decide.
const Case kCases[] = {
    // comparisons, arithmetic, intervals, indeterminate values
    {0, "IfcPositiveLengthMeasure", "SELF > 0.", Truth::True},
    {0, "IfcPositiveLengthMeasure", "{0.0 <= SELF < 2.5}", Truth::False},
    {0, "IfcPositiveLengthMeasure", "{0.0 <= SELF <= 2.5}", Truth::True},
    {0, "IfcPositiveLengthMeasure", "(SELF + 0.5) * 2 = 6", Truth::True},
    {0, "IfcPositiveLengthMeasure", "ABS(-SELF) = SELF", Truth::True},
    {0, "IfcPositiveLengthMeasure", "7 DIV 2 = 3", Truth::True},
    {0, "IfcPositiveLengthMeasure", "7 MOD 2 = 0", Truth::False},
    {0, "IfcPositiveLengthMeasure", "? = 1", Truth::Unknown},
    {0, "IfcPositiveLengthMeasure", "(? = 1) OR TRUE", Truth::True},
    {0, "IfcPositiveLengthMeasure", "(? = 1) AND FALSE", Truth::False},
    {0, "IfcPositiveLengthMeasure", "NOT (? = 1)", Truth::Unknown},
    {0, "IfcPositiveLengthMeasure", "TRUE XOR FALSE", Truth::True},
    {0, "IfcLabel", "SELF IN ['left', 'right']", Truth::False},
    {0, "IfcPositiveLengthMeasure", "'IFC4.IFCLENGTHMEASURE' IN TYPEOF(SELF)", Truth::True},
    // attributes, derived attributes, indexes, aggregates, QUERY
    {3, "IfcAxis2Placement3D", "NOT ((EXISTS (Axis)) XOR (EXISTS (RefDirection)))", Truth::False},
    {3, "IfcAxis2Placement3D", "SELF\\IfcPlacement.Location.Dim = 3", Truth::True},
    {3, "IfcAxis2Placement3D", "(NOT (EXISTS (RefDirection))) OR (RefDirection.Dim = 3)", Truth::True},
    {3, "IfcAxis2Placement3D", "RefDirection.Dim = 3", Truth::Unknown},
    {3, "IfcAxis2Placement3D", "Axis.DirectionRatios[3] = 1.", Truth::True},
    {3, "IfcAxis2Placement3D", "EXISTS(Axis.DirectionRatios[4])", Truth::False},
    {3, "IfcAxis2Placement3D", "NVL(RefDirection, Axis) :=: Axis", Truth::True},
    {3, "IfcAxis2Placement3D", "SIZEOF(QUERY(Tmp <* Axis.DirectionRatios | Tmp <> 0.0)) = 1", Truth::True},
    {3, "IfcAxis2Placement3D", "HIINDEX(Location.Coordinates) = 3", Truth::True},
    {3, "IfcAxis2Placement3D", "'IFC4.IFCPLACEMENT' IN TYPEOF(SELF)", Truth::True},
    {3, "IfcAxis2Placement3D", "'IFC4.IFCAXIS2PLACEMENT' IN TYPEOF(SELF)", Truth::True},  // a select of it
    {3, "IfcAxis2Placement3D", "SIZEOF(['IFC4.IFCPLACEMENT', 'IFC4.IFCWALL'] * TYPEOF(SELF)) = 1", Truth::True},
    {3, "IfcAxis2Placement3D", "'IFC4.IFCLINE' IN TYPEOF(RefDirection)", Truth::False},
    {4, "IfcPolyline", "SIZEOF(QUERY(Temp <* Points | Temp.Dim <> Points[1].Dim)) = 0", Truth::True},
    // a derived attribute that calls a schema function decides nothing, unless the other operand does
    {4, "IfcPolyline", "Dim = 3", Truth::NotEvaluated},
    {4, "IfcPolyline", "(Dim = 3) OR TRUE", Truth::True},
    {4, "IfcPolyline", "(Dim = 3) AND FALSE", Truth::False},
    {3, "IfcAxis2Placement3D", "IfcCrossProduct(Axis,RefDirection).Magnitude > 0.0", Truth::NotEvaluated},
    // enumerations, inverse attributes, USEDIN
    {9, "IfcWall", "(PredefinedType <> IfcWallTypeEnum.USERDEFINED) OR EXISTS(SELF\\IfcObject.ObjectType)",
     Truth::False},
    {9, "IfcWall", "PredefinedType = USERDEFINED", Truth::True},
    {6, "IfcProject", "EXISTS(SELF\\IfcRoot.Name)", Truth::True},
    {6, "IfcProject", "SIZEOF(IsDecomposedBy) = 1", Truth::True},
    {6, "IfcProject",
     "IsDecomposedBy[1].RelatedObjects[1] :=: USEDIN(SELF, "
     "'IFC4.IFCRELAGGREGATES.RELATINGOBJECT')[1].RelatedObjects[1]",
     Truth::True},
    {7, "IfcSite", "SIZEOF(Decomposes) = 0", Truth::False},
    // select values keep their type
    {10, "IfcPropertySingleValue", "'IFC4.IFCPOSITIVELENGTHMEASURE' IN TYPEOF(NominalValue)", Truth::True},
    {10, "IfcPropertySingleValue", "'IFC4.IFCLABEL' IN TYPEOF(NominalValue)", Truth::False},
    {10, "IfcPropertySingleValue", "NominalValue > 2", Truth::True},
};

// Maps a Truth value to text so failed expectations print readable names; any value other than the
// three listed prints as not evaluated.
const char* Name(Truth t) {
  switch (t) {
    case Truth::False:
      return "FALSE";
    case Truth::True:
      return "TRUE";
    case Truth::Unknown:
      return "UNKNOWN";
    default:
      return "not evaluated";
  }
}

// Every case is compiled before the referents and the evaluator are built from the program, so
// both are built over a program that holds all the expressions.
TEST(Where, ExpressionTable) {
  SK_REQUIRE_SCHEMAS();
  RoseDesign* d = sktest::ReadText(sktest::P21(kData, "IFC4"));
  ASSERT_NE(d, nullptr);
  // A program of its own: the cases add their expressions to it.
  stepkit::express::Schema tree;
  std::string error;
  // Program compiles against this parsed EXPRESS tree together with the design's schema.
  ASSERT_TRUE(stepkit::express::ParseFile(std::string(HSA_SCHEMA_DIR) + "/IFC4_ADD2_TC1.exp", tree, error)) << error;
  stepkit::where::Program program(tree, d->Schema());
  std::vector<int> roots;
  for (const Case& c : kCases) {
    std::string why;
    // Compile returns a root index, negative on failure with the reason in why; it is pushed even
    // when negative, so roots[i] stays paired with kCases[i].
    roots.push_back(program.Compile(c.text, RoseDomain::Find(d->Schema(), c.context), why));
    if (c.expected != Truth::NotEvaluated) {
      EXPECT_GE(roots.back(), 0) << c.text << ": " << why;
    }
  }
  auto referents = stepkit::where::DesignReferents(d, program);
  stepkit::where::Evaluator eval(program, *referents);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    // With self 0, SELF is a plain value of the context type: "center" for IfcLabel, so it is not
    // in ['left', 'right'], and 2.5 for every other context.
    Value self;
    if (c.self) {
      self.kind = Value::Entity;
      // Looks the instance up by the #id it has in kData.
      self.o = d->FindById(c.self);
    } else {
      self.kind = std::string(c.context) == "IfcLabel" ? Value::String : Value::Real;
      if (self.kind == Value::String)
        self.s = "center";
      else
        self.r = 2.5;
      // The type lets TYPEOF(SELF) name the defined type and its underlying types, as the
      // IFCLENGTHMEASURE row expects.
      self.type = RoseDomain::Find(d->Schema(), c.context);
    }
    // The names are compared rather than the enum values, so a mismatch prints both results as
    // text.
    EXPECT_STREQ(Name(eval.Test(roots[i], self)), Name(c.expected)) << c.text;
  }
  // The design is trashed and the trash emptied, which frees the test design.
  RoseInterface::Trash(d);
  RoseInterface::EmptyTrash();
}

TEST(Where, SchemaRulesCompile) {
  SK_REQUIRE_SCHEMAS();
  // Every rule that is not evaluated says why, and only schema functions are the reason.
  for (const char* schema : {"IFC2X3", "IFC4"}) {
    // RulesOf gives the compiled rule program of a schema known to the toolkit, one for each of
    // the two schemas.
    const stepkit::where::Program* p = stepkit::where::RulesOf(RoseSchema::Find(schema));
    ASSERT_NE(p, nullptr);
    for (const auto& r : p->Rules()) {
      // Rules that compiled are skipped; only the ones left uncompiled must explain why.
      if (r->root >= 0) continue;
      // rfind with position 0 matches only at the start, so this is a prefix test for "calls ".
      EXPECT_EQ(r->why.rfind("calls ", 0), 0u)
          << schema << " " << r->owner->Name() << "." << r->label << ": " << r->why << "\n  " << r->text;
    }
  }
}

}  // namespace
