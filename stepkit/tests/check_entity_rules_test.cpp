// WHERE rules of entities: attribute tests, TYPEOF, QUERY over what an
// instance refers to; rules calling schema functions are counted, not guessed.
#include "test_util.h"

namespace {

// An advanced face on a plane bounded by one edge whose geometry is `edge`.
std::string AdvancedFace(const std::string& edge) {
  return "#1=IFCCARTESIANPOINT((0.,0.,0.));\n"
         "#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
         "#3=IFCPLANE(#2);\n"
         "#4=IFCVERTEXPOINT(#1);\n"
         "#5=IFCCARTESIANPOINT((1.,0.,0.));\n"
         "#6=IFCVERTEXPOINT(#5);\n"
         "#7=IFCPOLYLINE((#1,#5));\n"
         "#8=IFCCARTESIANPOINT((0.,0.));\n"
         "#9=IFCCARTESIANPOINT((1.,0.));\n"
         "#10=IFCPOLYLINE((#8,#9));\n"
         "#11=IFCPCURVE(#3,#10);\n"
         "#12=IFCSURFACECURVE(#7,(#11),.CURVE3D.);\n"
         "#13=IFCEDGECURVE(#4,#6," +
         edge +
         ",.T.);\n"
         "#14=IFCORIENTEDEDGE(*,*,#13,.T.);\n"
         "#15=IFCEDGELOOP((#14));\n"
         "#16=IFCFACEOUTERBOUND(#15,.T.);\n"
         "#17=IFCADVANCEDFACE((#16),#3,.T.);";
}

struct EntityCase {
  const char* schema;
  std::string data;
  const char* rule;      // the rule, as the problem names it
  const char* expected;  // the whole line, or "" when the rule holds
};

TEST(CheckEntityRules, PlainAttributeTests) {
  SK_REQUIRE_SCHEMAS();
  const EntityCase cases[] = {
      {"IFC2X3", "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);", "IfcProject.WR31",
       "#1 IFCPROJECT: rule IfcProject.WR31 is false: EXISTS(SELF\\IfcRoot.Name); Name = $"},
      {"IFC2X3", "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'House',$,$,$,$,$,$);", "IfcProject.WR31", ""},
      {"IFC4", "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);", "IfcProject.HasName",
       "#1 IFCPROJECT: rule IfcProject.HasName is false: EXISTS(SELF\\IfcRoot.Name); Name = $"},
      {"IFC4", "#1=IFCWALL('0YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,.USERDEFINED.);", "IfcWall.CorrectPredefinedType",
       "#1 IFCWALL: rule IfcWall.CorrectPredefinedType is false: NOT(EXISTS(PredefinedType)) OR (PredefinedType <> "
       "IfcWallTypeEnum.USERDEFINED) OR ((PredefinedType = IfcWallTypeEnum.USERDEFINED) AND EXISTS "
       "(SELF\\IfcObject.ObjectType)); PredefinedType = .USERDEFINED., ObjectType = $"},
      {"IFC4", "#1=IFCWALL('0YvctVUKr0kugbFTf53O9L',$,$,$,'Niche',$,$,$,.USERDEFINED.);",
       "IfcWall.CorrectPredefinedType", ""},
      // TYPEOF through QUERY over the face's edges: a surface curve is no edge geometry of an advanced face
      {"IFC4", AdvancedFace("#12"), "IfcAdvancedFace.ApplicableEdgeCurves",
       "#17 IFCADVANCEDFACE: rule IfcAdvancedFace.ApplicableEdgeCurves is false: SIZEOF(QUERY (ElpFbnds <* QUERY (Bnds "
       "<* "
       "SELF\\IfcFace.Bounds | 'IFC4.IFCEDGELOOP' IN TYPEOF(Bnds.Bound)) | NOT (SIZEOF (QUERY (Oe <* "
       "ElpFbnds.Bound\\IfcEdgeLoop.EdgeList | NOT (SIZEOF (['IFC4.IFCLINE', 'IFC4.IFCCONIC', 'IFC4.IFCPOLYLINE', "
       "'IFC4.IFCBSPLINECURVE'] * TYPEOF(Oe\\IfcOrientedEdge.EdgeElement\\IfcEdgeCurve.EdgeGeometry)) = 1 ) )) = 0 "
       "))) = 0; Bounds = (#16)"},
      {"IFC4", AdvancedFace("#7"), "IfcAdvancedFace.ApplicableEdgeCurves", ""},
  };
  for (const EntityCase& c : cases) {
    const std::vector<std::string> lines = sktest::CheckLines(c.data, c.schema);
    const std::vector<std::string> broken = sktest::Holding(lines, std::string("rule ") + c.rule + " ");
    if (*c.expected == 0) {
      EXPECT_TRUE(broken.empty()) << c.data << "\n" << sktest::Joined(lines);
    } else {
      ASSERT_EQ(broken.size(), 1u) << c.data << "\n" << sktest::Joined(lines);
      EXPECT_EQ(broken[0], c.expected);
    }
  }
}

TEST(CheckEntityRules, RulesCallingSchemaFunctionsAreCounted) {
  SK_REQUIRE_SCHEMAS();
  stepkit::CheckSummary summary;
  const std::vector<std::string> lines = sktest::CheckLines(AdvancedFace("#7"), "IFC4", &summary);
  EXPECT_TRUE(lines.empty()) << sktest::Joined(lines);
  EXPECT_EQ(summary.instances, 17u);
  EXPECT_GT(summary.rulesEvaluated, 5u);
  // IfcEdgeLoop.IsContinuous calls IfcLoopHeadToTail; IfcPolyline.SameDim reads the points' Dim, which is plain.
  const auto& skipped = summary.notEvaluated;
  EXPECT_NE(std::find(skipped.begin(), skipped.end(), "IfcEdgeLoop.IsContinuous"), skipped.end());
  EXPECT_EQ(std::find(skipped.begin(), skipped.end(), "IfcPolyline.SameDim"), skipped.end());
}

}  // namespace
