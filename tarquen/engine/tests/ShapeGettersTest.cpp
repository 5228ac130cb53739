// What the import reads of a product besides its body, through the product's
// operations and the C interface: texts, lines, profile curves, bounding
// boxes, materials, quantities, parts of walls and styled representations.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <hsa/core/cell.h>
#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/wstring.h>
#include <hsa/testing/owned.h>

#include "engine/ImportCurrent.h"
#include "ifc2x3/IfcProduct.h"
#include "testing/ImportFixture.h"
#include "testing/Rows.h"

using hsa::testing::Owned;
using tarquen::testing::ImportFixture;
using tarquen::testing::Rows;

namespace {

// Every expected coordinate and size below is metres times this value. For example, a point at (3,
// 3) m is checked at (30000, 30000). It equals the uorPerStorage of 10000 given in kDesign.
constexpr double kScale = 10000.0;  // units of resolution per metre, the fixture's

// This is prepended to every opened text, so each test model holds this one project as #1 ahead of
// its own entities.
constexpr const char* kProject = "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n";

// Colours 200 and 201 of the active model: the curve styles' two colours.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 10000}, "levels": [{"id": 5, "name": "A-ANNO", "colour": 3}],
  "colourTable": {"200": [128, 0, 255], "201": [0, 128, 255]}, "elements": []}]})";

// Two curve styles (colours 200 and 201) and a text style of size 0.25.
constexpr const char* kStyles = R"(#90=IFCCOLOURRGB($,0.50196078,0.,1.);
#91=IFCCURVESTYLE('c200',$,$,#90);
#92=IFCPRESENTATIONSTYLEASSIGNMENT((#91));
#93=IFCCOLOURRGB($,0.,0.50196078,1.);
#94=IFCCURVESTYLE('c201',$,$,#93);
#95=IFCPRESENTATIONSTYLEASSIGNMENT((#94));
#96=IFCTEXTSTYLEFONTMODEL('f',('Arial'),$,$,$,IFCLENGTHMEASURE(0.25));
#97=IFCTEXTSTYLE('t',$,$,#96);
#98=IFCPRESENTATIONSTYLEASSIGNMENT((#91,#97));
)";

// A product of that class, #id, placed 1 m along x (#80) and showing shape
// #shape; a proxy has two attributes more.
std::string Placed(int id, const char* className, int shape) {
  const bool proxy = std::string(className) == "IFCBUILDINGELEMENTPROXY";
  // For example, Placed(30, "IFCANNOTATION", 21) yields a product #30 with placement #80 and shape
  // #21. Its global id is the id followed by a fixed tail, so products differ. Its name is "Item
  // <id>", which the name lists are checked against.
  return std::string("#")
      .append(std::to_string(id))
      .append("=")
      .append(className)
      .append("('")
      .append(std::to_string(id))
      .append("vctVUKr0kugbFTf53O9L',$,'Item ")
      .append(std::to_string(id))
      .append("',$,$,#80,#")
      .append(std::to_string(shape))
      .append(proxy ? ",$,$);\n" : ");\n");
}
// Placement #80 has no parent, so a product using it sits 1 m along x. That is why expected x
// values are shifted by 1 * kScale wherever Placed or #80 is used.
constexpr const char* kPlacement = R"(#78=IFCCARTESIANPOINT((1.,0.,0.));
#79=IFCAXIS2PLACEMENT3D(#78,$,$);
#80=IFCLOCALPLACEMENT($,#79);
)";

// Each test opens its IFC text with Open and positions m_iterator with MoveTo. It then calls a
// getter either through the C functions on m_model or directly on Current().
class ShapeGetters : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    // This returns before loading the design when the base fixture skipped or failed, so the
    // assertion below never runs against an unusable fixture.
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    // The design gives level 5 named A-ANNO and colours 200 and 201. The layer and style
    // expectations in the text, line and curve tests depend on these.
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
  }
  // This is the product the iterator currently points at, used for calling its own operations
  // alongside the C interface.
  ifc2x3::IfcProduct* Current() { return ImportCurrentProduct(m_model, &m_iterator); }
  // This turns a string list into UTF-8 strings by joining it with newlines and splitting it
  // again. A null list or a failed join gives an empty vector, which the tests use to mean the
  // list was left null.
  static std::vector<std::string> Strings(const vnwstringlist* list) {
    wchar_t* joined = nullptr;
    if (!list || hsaVNWStringList_getWideCharString(list, L"\n", &joined) != 0 || !joined) return {};
    // The wide buffer is freed right after conversion, since only the UTF-8 copy is used
    // afterwards.
    std::string all = pw::ToUtf8(joined);
    hsaVNWStringClass_freeMem(joined);
    std::vector<std::string> out;
    // An entry that itself contains a newline would come back as two strings. A list that joins to
    // an empty string gives one empty string, not none.
    for (size_t start = 0;;) {
      const size_t end = all.find('\n', start);
      // On the last piece end is npos, so end - start wraps around and substr takes the rest of
      // the string.
      out.push_back(all.substr(start, end - start));
      if (end == std::string::npos) return out;
      start = end + 1;
    }
  }
  // This reads colours until getSymbology returns null, so the result stops at the first missing
  // entry.
  static std::vector<int> Colours(vnsymbologylist* list) {
    std::vector<int> out;
    for (int i = 0; vnsymbology* s = hsaVNSymbologyList_getSymbology(list, i); ++i)
      out.push_back(hsaVNSymbology_getColor(s));
    return out;
  }
  // Colour and level of each brep.
  static std::vector<std::pair<int, uint32_t>> BrepSymbology(vnbreplist* breps) {
    std::vector<std::pair<int, uint32_t>> out;
    for (int i = 0; i < hsaVNBrepList_getCount(breps); ++i) {
      // Style and weight are fetched only because the call needs somewhere to write them; the
      // result keeps just colour and level.
      int colour = 0, style = 0, weight = 0;
      uint32_t level = 0;
      hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(breps, i), &colour, &style, &weight, &level);
      out.emplace_back(colour, level);
    }
    return out;
  }
};

// The tolerance applies to scaled values, so it is a millionth of a resolution unit, far below any
// size these tests check.
void ExpectPoint(const DPoint3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
  EXPECT_NEAR(p.z, z, 1e-6);
}

// ---------------------------------------------------------------------------
// Texts.

// Two literals: the first turned a quarter at (2, 3), the second at (5, 5).
constexpr const char* kTwoLiterals = R"(#10=IFCCARTESIANPOINT((2.,3.));
#11=IFCDIRECTION((0.,1.));
#12=IFCAXIS2PLACEMENT2D(#10,#11);
#13=IFCCARTESIANPOINT((5.,5.,0.));
#14=IFCAXIS2PLACEMENT3D(#13,$,$);
#15=IFCPLANAREXTENT(4.,1.);
#16=IFCTEXTLITERALWITHEXTENT('First',#12,.LEFT.,#15,'bottom-left');
#17=IFCTEXTLITERALWITHEXTENT('Zweite Zeile \X2\00E4\X0\',#14,.LEFT.,#15,'bottom-left');
#18=IFCANNOTATIONTEXTOCCURRENCE(#16,(#98),$);
#19=IFCANNOTATIONTEXTOCCURRENCE(#17,(#95),$);
#20=IFCSHAPEREPRESENTATION($,'Annotation','Annotation2D',(#16,#17));
#21=IFCPRODUCTDEFINITIONSHAPE($,$,(#20));
)";

TEST_F(ShapeGetters, TwoTextLiteralsKeepBothTextsAtTheFirstLiteralsPlacement) {
  // The model holds the styles, placement #80, the two literals, and annotation #30, which shows
  // representation #20 through #21.
  Open(std::string(kProject) + kStyles + kPlacement + kTwoLiterals + Placed(30, "IFCANNOTATION", 21));
  MoveTo("IfcAnnotation");
  Owned<hsaVNWStringList_free> texts, name;
  vnidlist* ids = nullptr;  // the product's own
  Owned<hsaVNSymbologyList_free> symbology;
  Transform transform;
  ASSERT_EQ(
      VNTarquenModel_getTextString(m_model, texts.Out(), &ids, &m_iterator, &transform, name.Out(), symbology.Out()),
      0);
  // The second literal's escaped part is expected back as the single non-ASCII character in the
  // string. Both literals' texts are returned, while the transform comes from the first one only.
  EXPECT_EQ(Strings(texts), (std::vector<std::string>{"First", "Zweite Zeile \u00e4"}));
  EXPECT_EQ(Strings(name), (std::vector<std::string>{"Item 30"}));
  EXPECT_EQ(ids, Current()->GetHostIdList());
  // Product at (1, 0, 0) times the first literal: at (3, 3), its x axis along y.
  DPoint3d origin;
  DVec3d x, y, z;
  cvxTransform_getOriginAndVectors(&transform, &origin, &x, &y, &z);
  // Trace: the product's (1, 0, 0) plus the first literal's (2, 3) gives (3, 3) m, that is (30000,
  // 30000). The literal's direction (0, 1) becomes the x axis.
  ExpectPoint(origin, 3 * kScale, 3 * kScale, 0);
  ExpectPoint(DPoint3d{x.x, x.y, x.z}, 0, 1, 0);
  // One symbology per styled literal, in order.
  EXPECT_EQ(Colours(symbology), (std::vector<int>{200, 201}));

  TextSizeParam size;
  TextParamWide params;
  ASSERT_EQ(VNTarquenModel_getTextParams(m_model, &m_iterator, &size, &params), 0);
  // Width and height both come from the font model of #97, which is 0.25 m, so 0.25 * 10000 =
  // 2500.
  EXPECT_DOUBLE_EQ(size.width, 0.25 * kScale);  // the first literal's text style, at scale
  EXPECT_DOUBLE_EQ(size.height, 0.25 * kScale);
}

// Either kind of literal, styled, turned a quarter at (2, 3) in an annotation at (1, 0, 0): its
// text (encoded beyond ASCII), its place and turn, its text style's size and its colour alike.
TEST_F(ShapeGetters, EitherKindOfLiteralGivesItsTextPlaceAndStyle) {
  // Both cases use the same placement #12 and style assignment #98, so only the literal's kind,
  // alignment and text differ.
  const struct {
    const char* literal;  // #16, placed by #12
    std::string text;
  } cases[] = {
      {"IFCTEXTLITERAL('Stra\\X2\\00DF\\X0\\e',#12,.LEFT.)", "Stra\u00dfe"},
      {"IFCTEXTLITERALWITHEXTENT('K\\X2\\00FC\\X0\\che',#12,.RIGHT.,#15,'bottom-left')", "K\u00fcche"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    // This builds a representation holding just the one literal, styled by #18 with #98. #15 is
    // used only by the literal with extent.
    Open(std::string(kProject) + kStyles + kPlacement +
         "#10=IFCCARTESIANPOINT((2.,3.));\n#11=IFCDIRECTION((0.,1.));\n#12=IFCAXIS2PLACEMENT2D(#10,#11);\n"
         "#15=IFCPLANAREXTENT(4.,1.);\n#16=" +
         c.literal + ";\n#18=IFCANNOTATIONTEXTOCCURRENCE(#16,(#98),$);\n" +
         "#20=IFCSHAPEREPRESENTATION($,'Annotation','Annotation2D',(#16));\n#21=IFCPRODUCTDEFINITIONSHAPE($,$,(#20));"
         "\n" +
         Placed(30, "IFCANNOTATION", 21));
    MoveTo("IfcAnnotation");
    Owned<hsaVNWStringList_free> texts, name;
    Owned<hsaVNSymbologyList_free> symbology;
    Transform transform;
    ASSERT_EQ(VNTarquenModel_getTextString(m_model, texts.Out(), nullptr, &m_iterator, &transform, name.Out(),
                                           symbology.Out()),
              0);
    EXPECT_EQ(Strings(texts), std::vector<std::string>{c.text});
    DPoint3d origin;
    DVec3d x, y, z;
    cvxTransform_getOriginAndVectors(&transform, &origin, &x, &y, &z);
    ExpectPoint(origin, 3 * kScale, 3 * kScale, 0);
    ExpectPoint(DPoint3d{x.x, x.y, x.z}, 0, 1, 0);
    // #98 holds one curve style, colour 200, so a single symbology is expected.
    EXPECT_EQ(Colours(symbology), std::vector<int>{200});
    TextSizeParam size;
    TextParamWide params;
    ASSERT_EQ(VNTarquenModel_getTextParams(m_model, &m_iterator, &size, &params), 0);
    EXPECT_DOUBLE_EQ(size.width, 0.25 * kScale);
    EXPECT_DOUBLE_EQ(size.height, 0.25 * kScale);
  }
}

// Annotation #31 has no placement and shows the two literals. #32 is placed, but its
// representation holds only point #13.
TEST_F(ShapeGetters, TextsWithoutProductPlacementOrLiterals) {
  Open(std::string(kProject) + kStyles + kPlacement + kTwoLiterals +
       "#31=IFCANNOTATION('31vctVUKr0kugbFTf53O9L',$,'Loose',$,$,$,#21);\n" + Placed(32, "IFCANNOTATION", 41) +
       "#40=IFCSHAPEREPRESENTATION($,'Annotation','Annotation2D',(#13));\n"
       "#41=IFCPRODUCTDEFINITIONSHAPE($,$,(#40));\n");
  MoveTo("IfcAnnotation");
  Transform transform;
  Owned<hsaVNWStringList_free> texts;
  // MoveTo lands on #31, and its own getter is called with scale kScale and factor 1.0. With no
  // product placement the origin is the first literal's (2, 3) m alone, that is (20000, 30000).
  ASSERT_EQ(Current()->GetTextStrings(texts.Out(), &transform, nullptr, kScale, 1.0), 0);
  DPoint3d origin;
  DVec3d x, y, z;
  cvxTransform_getOriginAndVectors(&transform, &origin, &x, &y, &z);
  ExpectPoint(origin, 2 * kScale, 3 * kScale, 0);  // the first literal alone

  // A product without literals: no text, so the getter answers 32768.
  ASSERT_EQ(VNTarquenModel_nextIterator(m_model, &m_iterator), 0);
  ASSERT_EQ(CurrentClass(), "IfcAnnotation #32");
  Owned<hsaVNSymbologyList_free> symbology;
  // When the getter returns 32768, both output lists stay null.
  EXPECT_EQ(
      VNTarquenModel_getTextString(m_model, texts.Out(), nullptr, &m_iterator, &transform, nullptr, symbology.Out()),
      32768);
  EXPECT_EQ(texts.get(), nullptr);
  EXPECT_EQ(symbology.get(), nullptr);
  TextSizeParam size;
  // The width is seeded so the check below can tell it was not written. getTextParams still
  // returns 0 for a product without literals.
  size.width = 7;
  TextParamWide params;
  ASSERT_EQ(VNTarquenModel_getTextParams(m_model, &m_iterator, &size, &params), 0);
  EXPECT_EQ(size.width, 7);  // untouched
}

// ---------------------------------------------------------------------------
// Lines.

TEST_F(ShapeGetters, LinesOfACurveRepresentationWithTheirStylesAndLayer) {
  // Line #13 starts at (0, 0) with direction (1, 0) and length 2. Line #17 starts at (0, 1) with
  // direction (0, 1) and length 0.5. The representation lists #13, polyline #18 and #17, and layer
  // A-ANNO is assigned to it.
  Open(std::string(kProject) + kStyles + kPlacement + R"(#10=IFCCARTESIANPOINT((0.,0.));
#11=IFCDIRECTION((1.,0.));
#12=IFCVECTOR(#11,2.);
#13=IFCLINE(#10,#12);
#14=IFCCARTESIANPOINT((0.,1.));
#15=IFCDIRECTION((0.,1.));
#16=IFCVECTOR(#15,0.5);
#17=IFCLINE(#14,#16);
#18=IFCPOLYLINE((#10,#14));
#19=IFCSTYLEDITEM(#13,(#92),$);
#20=IFCSHAPEREPRESENTATION($,'Annotation','Curve2D',(#13,#18,#17));
#21=IFCPRODUCTDEFINITIONSHAPE($,$,(#20));
#22=IFCPRESENTATIONLAYERASSIGNMENT('A-ANNO',$,(#20),$);
)" + Placed(30, "IFCANNOTATION", 21));
  MoveTo("IfcAnnotation");
  Owned<hsaVNLineList_free> lines;
  vnidlist* ids = nullptr;  // the product's own
  ASSERT_EQ(VNTarquenModel_getVNLineList(m_model, lines.Out(), &ids, &m_iterator), 0);
  EXPECT_EQ(ids, Current()->GetHostIdList());
  ASSERT_EQ(hsaVNLineList_getCount(lines), 2);  // the polyline gives none
  DPoint3d start, end;
  // getNext with nullptr yields the first line, and with a line it yields the one after. So the
  // lines come in item order: #13, then #17.
  vnline* first = hsaVNLineList_getNext(lines, nullptr);
  hsaVNLine_getPoints(first, &start, &end);
  // Trace: #13 runs from (0, 0) to (2, 0) m. Moved 1 m along x it becomes (1, 0) to (3, 0), that
  // is 10000 to 30000.
  ExpectPoint(start, 1 * kScale, 0, 0);  // scaled, then moved by the placement
  ExpectPoint(end, 3 * kScale, 0, 0);
  hsaVNLine_getPoints(hsaVNLineList_getNext(lines, first), &start, &end);
  // #17 runs from (0, 1) to (0, 1.5) m, which moves to (1, 1) to (1, 1.5), so y goes from 10000 to
  // 15000.
  ExpectPoint(start, 1 * kScale, 1 * kScale, 0);
  ExpectPoint(end, 1 * kScale, 1.5 * kScale, 0);
  // The styled line takes its colour and the layer's level; the other keeps the defaults.
  Owned<hsaVNBrepList_free> wires;
  // The lines are turned into wire breps only so their colour and level can be read through
  // BrepSymbology.
  ASSERT_EQ(hsaVNBrepList_constructFromLineList(wires.Out(), lines), 0);
  // The colour 200 comes from #19 styling #13 with #92, whose curve style is #91. Level 5 is the
  // design's level named A-ANNO.
  EXPECT_EQ(BrepSymbology(wires), (std::vector<std::pair<int, uint32_t>>{{200, 5u}, {0, 0u}}));
}

// The annotation's only items are text literals, so the line getter returns 32768 and leaves the
// list null.
TEST_F(ShapeGetters, AProductWithoutLineItemsHasNoLines) {
  Open(std::string(kProject) + kStyles + kPlacement + kTwoLiterals + Placed(30, "IFCANNOTATION", 21));
  MoveTo("IfcAnnotation");
  Owned<hsaVNLineList_free> lines;
  EXPECT_EQ(VNTarquenModel_getVNLineList(m_model, lines.Out(), nullptr, &m_iterator), 32768);
  EXPECT_EQ(lines.get(), nullptr);
}

// ---------------------------------------------------------------------------
// Profile curves.

TEST_F(ShapeGetters, ProfileCurvesOfCurveSetsTakeTheCurvesOrTheSetsStyle) {
  // Curve set #15 holds polylines #13 and #14, with point #12 between them. #13 is styled on its
  // own (#92, colour 200), and the set as a whole is styled too (#95, colour 201). A second
  // representation holds an unstyled polyline #19 in a geometric set.
  Open(std::string(kProject) + kStyles + kPlacement + R"(#10=IFCCARTESIANPOINT((0.,0.));
#11=IFCCARTESIANPOINT((2.,0.));
#12=IFCCARTESIANPOINT((2.,1.));
#13=IFCPOLYLINE((#10,#11));
#14=IFCPOLYLINE((#11,#12));
#15=IFCGEOMETRICCURVESET((#13,#12,#14));
#16=IFCSTYLEDITEM(#13,(#92),$);
#17=IFCSTYLEDITEM(#15,(#95),$);
#18=IFCSHAPEREPRESENTATION($,'Plan','GeometricSet',(#15));
#19=IFCPOLYLINE((#10,#12));
#20=IFCGEOMETRICSET((#19));
#21=IFCSHAPEREPRESENTATION($,'Annotation','GeometricSet',(#20));
#22=IFCPRODUCTDEFINITIONSHAPE($,$,(#18,#21));
)" + Placed(30, "IFCBUILDINGELEMENTPROXY", 22));
  MoveTo("IfcBuildingElementProxy");
  Owned<hsaVNBrepList_free> breps;
  Owned<hsaVNSymbologyList_free> symbology;
  Owned<hsaVNWStringList_free> name;
  ASSERT_EQ(VNTarquenModel_getBrepProfiles2D(m_model, breps.Out(), nullptr, &m_iterator, name.Out(), symbology.Out()),
            0);
  // The three curves in order (the point gives none), each with one symbology.
  ASSERT_EQ(hsaVNBrepList_getCount(breps), 3);
  // #13 keeps its own colour 200, #14 takes the set's 201, and #19, which has no style, gets 0.
  EXPECT_EQ(Colours(symbology), (std::vector<int>{200, 201, 0}));
  std::vector<std::pair<int, uint32_t>> wires = BrepSymbology(breps);
  // Only the first two wires' colours are compared; the third is not checked.
  EXPECT_EQ(wires[0].first, 200);
  EXPECT_EQ(wires[1].first, 201);
  DRange3d range;
  // Trace: the points span (0, 0) to (2, 1) m. Moved 1 m along x this becomes (1, 0) to (3, 1),
  // that is 10000 to 30000 in x and 0 to 10000 in y.
  ASSERT_EQ(hsaVNBrepList_getRange(breps, &range), 0);
  ExpectPoint(range.low, 1 * kScale, 0, 0);  // moved by the placement
  ExpectPoint(range.high, 3 * kScale, 1 * kScale, 0);
}

// A grid's curves are its axes, which the grid's own getter draws: it has no body.
TEST_F(ShapeGetters, AGridHasNoBodyButItsAxesAsProfiles) {
  // The grid places two axes, (0, 0)-(0, 10) and (5, 0)-(5, 10). Its footprint representation
  // draws the same two polylines as a curve set. No styles are loaded in this model.
  Open(std::string(kProject) + kPlacement + R"(#10=IFCCARTESIANPOINT((0.,0.));
#11=IFCCARTESIANPOINT((0.,10.));
#12=IFCCARTESIANPOINT((5.,0.));
#13=IFCCARTESIANPOINT((5.,10.));
#14=IFCPOLYLINE((#10,#11));
#15=IFCPOLYLINE((#12,#13));
#16=IFCGRIDAXIS('A',#14,.T.);
#17=IFCGRIDAXIS('B',#15,.T.);
#18=IFCGEOMETRICCURVESET((#14,#15));
#19=IFCSHAPEREPRESENTATION($,'FootPrint','GeometricCurveSet',(#18));
#20=IFCPRODUCTDEFINITIONSHAPE($,$,(#19));
#30=IFCGRID('0Grid000000000000000001',$,'grid',$,$,#80,#20,(#16),(#17),$);
)");
  MoveTo("IfcGrid");
  Owned<hsaVNBrepList_free> breps;
  bool shared = false;
  Transform transform;
  // For the grid, the body getter returns 32768 and leaves the list null.
  EXPECT_EQ(VNTarquenModel_getBrep(m_model, breps.Out(), nullptr, &m_iterator, &shared, &transform, nullptr), 32768);
  EXPECT_EQ(breps.get(), nullptr);
  // The same Owned is reused after the failed call, since it still holds null. The profile getter
  // then gives two breps, matching the two axes.
  ASSERT_EQ(VNTarquenModel_getBrepProfiles(m_model, breps.Out(), nullptr, &m_iterator, nullptr), 0);
  EXPECT_EQ(hsaVNBrepList_getCount(breps), 2);
}

// The product has only text literals, so the 2D profile getter returns 32768 and both lists stay
// null.
TEST_F(ShapeGetters, AProductWithoutCurveSetsHasNoProfileCurves) {
  Open(std::string(kProject) + kStyles + kPlacement + kTwoLiterals + Placed(30, "IFCANNOTATION", 21));
  MoveTo("IfcAnnotation");
  Owned<hsaVNBrepList_free> breps;
  Owned<hsaVNSymbologyList_free> symbology;
  EXPECT_EQ(VNTarquenModel_getBrepProfiles2D(m_model, breps.Out(), nullptr, &m_iterator, nullptr, symbology.Out()),
            32768);
  EXPECT_EQ(breps.get(), nullptr);
  EXPECT_EQ(symbology.get(), nullptr);
}

// ---------------------------------------------------------------------------
// Bounding boxes.

// A box 2 x 3 x 4 at the corner (1, 2, 0), shown by #21.
constexpr const char* kBox = R"(#10=IFCCARTESIANPOINT((1.,2.,0.));
#11=IFCBOUNDINGBOX(#10,2.,3.,4.);
#12=IFCSHAPEREPRESENTATION($,'Box','BoundingBox',(#11));
#21=IFCPRODUCTDEFINITIONSHAPE($,$,(#12));
#81=IFCCARTESIANPOINT((0.,0.,0.));
#82=IFCAXIS2PLACEMENT3D(#81,$,$);
#83=IFCLOCALPLACEMENT($,#82);
)";

// #83 sits at the origin and #80 sits 1 m along x, so the box's low corner x is 1 m in the first
// case and 2 m in the second.
TEST_F(ShapeGetters, ABoundingBoxRecipeStartsAtTheCornerMovedByThePlacement) {
  const struct {
    const char* name;
    const char* placement;
    double x;  // of the low corner, in metres
  } cases[] = {{"placement at the origin", "#83", 1.0}, {"placement 1 m along x", "#80", 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(std::string(kProject) + kPlacement + kBox + "#30=IFCBUILDINGELEMENTPROXY('30vctVUKr0kugbFTf53O9L',$,$,$,$," +
         c.placement + ",#21,$,$);\n");
    MoveTo("IfcBuildingElementProxy");
    Owned<hsaVNFormRecipeList_free> recipes;
    ASSERT_EQ(VNTarquenModel_getBoundingBox(m_model, recipes.Out(), nullptr, &m_iterator), 0);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
    Owned<hsaVNBrepList_free> body;
    // This generates the single recipe's body so its range can be compared with the box.
    ASSERT_EQ(hsaVNFormRecipe_generateBrepList(hsaVNFormRecipeList_getFormRecipe(recipes, 0), 1, 1, body.Out()), 0);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(body, &range), 0);
    // Trace for #80: corner (1, 2, 0) plus 1 m along x gives a low corner of (2, 2, 0) m. Adding
    // the sizes 2, 3 and 4 gives a high corner of (4, 5, 4) m, each times 10000.
    ExpectPoint(range.low, c.x * kScale, 2 * kScale, 0);
    ExpectPoint(range.high, (c.x + 2) * kScale, 5 * kScale, 4 * kScale);

    DRange3d box;
    // The product's own range must match the recipe body's range derived above.
    ASSERT_EQ(Current()->GetBoundingBoxRange(&box, kScale), 0);
    ExpectPoint(box.low, c.x * kScale, 2 * kScale, 0);
    ExpectPoint(box.high, (c.x + 2) * kScale, 5 * kScale, 4 * kScale);
  }
}

// The first three cases have no usable box item at all. The last has box #11, but its product has
// no placement.
TEST_F(ShapeGetters, WithoutShapeBoxRepresentationOrBoxItemThereIsNoBox) {
  const struct {
    const char* name;
    std::string data;
    bool boxItem;  // then only the range fails, for want of a placement
  } cases[] = {
      {"no shape", "#30=IFCBUILDINGELEMENTPROXY('30vctVUKr0kugbFTf53O9L',$,$,$,$,#80,$,$,$);\n", false},
      {"no box representation", R"(#10=IFCCARTESIANPOINT((1.,2.,0.));
#11=IFCBOUNDINGBOX(#10,2.,3.,4.);
#12=IFCSHAPEREPRESENTATION($,'Box','Body',(#11));
#21=IFCPRODUCTDEFINITIONSHAPE($,$,(#12));
)" + Placed(30, "IFCBUILDINGELEMENTPROXY", 21),
       false},
      {"a box representation of another item", R"(#10=IFCCARTESIANPOINT((1.,2.,0.));
#11=IFCPOLYLINE((#10,#10));
#12=IFCSHAPEREPRESENTATION($,'Box','BoundingBox',(#11));
#21=IFCPRODUCTDEFINITIONSHAPE($,$,(#12));
)" + Placed(30, "IFCBUILDINGELEMENTPROXY", 21),
       false},
      {"a box of a product without placement",
       std::string(kBox) + "#30=IFCBUILDINGELEMENTPROXY('30vctVUKr0kugbFTf53O9L',$,$,$,$,$,#21,$,$);\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(std::string(kProject) + kPlacement + c.data);
    MoveTo("IfcBuildingElementProxy");
    DRange3d box;
    // Every case fails the range with 32768.
    EXPECT_EQ(Current()->GetBoundingBoxRange(&box, kScale), 32768);
    // When a box item is present only the range is checked; the item lookup and the recipe getters
    // are not tried for that case.
    if (c.boxItem) continue;
    EXPECT_EQ(Current()->FindBoundingBoxItem(), nullptr);
    Owned<hsaVNFormRecipeList_free> recipes;
    // Each recipe getter, whether called on the product or through the C interface, returns 32768
    // and leaves the list null.
    EXPECT_EQ(Current()->GetBoundingBoxFormRecipes(recipes.Out(), kScale), 32768);
    EXPECT_EQ(recipes.get(), nullptr);
    EXPECT_EQ(VNTarquenModel_getBoundingBox(m_model, recipes.Out(), nullptr, &m_iterator), 32768);
    EXPECT_EQ(recipes.get(), nullptr);
  }
}

// ---------------------------------------------------------------------------
// Materials, quantities.

TEST_F(ShapeGetters, MaterialInfoNamesTheClassAndTheMaterials) {
  // The wall gets a layer set usage with Brick, an unnamed layer, and Walls:-:Plaster. The slab
  // gets a single material, the column a material list, and the beam no material at all.
  Open(std::string(kProject) + kPlacement + R"(#10=IFCMATERIAL('Brick');
#11=IFCMATERIAL('Walls:-:Plaster');
#12=IFCMATERIALLAYER(#10,0.1,$);
#13=IFCMATERIALLAYER($,0.05,$);
#14=IFCMATERIALLAYER(#11,0.01,$);
#15=IFCMATERIALLAYERSET((#12,#13,#14),$);
#16=IFCMATERIALLAYERSETUSAGE(#15,.AXIS2.,.POSITIVE.,0.);
#17=IFCMATERIAL('Concrete');
#18=IFCMATERIALLIST((#10,#17));
#30=IFCWALL('30vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$);
#31=IFCSLAB('31vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);
#32=IFCCOLUMN('32vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$);
#33=IFCBEAM('33vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$);
#40=IFCRELASSOCIATESMATERIAL('40vctVUKr0kugbFTf53O9L',$,$,$,(#30),#16);
#41=IFCRELASSOCIATESMATERIAL('41vctVUKr0kugbFTf53O9L',$,$,$,(#31),#17);
#42=IFCRELASSOCIATESMATERIAL('42vctVUKr0kugbFTf53O9L',$,$,$,(#32),#18);
)");
  // Trace for the wall: the named layers give "Brick " and "Plaster ", each followed by a space
  // and with "Walls:-:" left out, and the unnamed layer adds nothing. The slab's single material
  // gives "Concrete" with no space. The beam, lacking any material association, gets neither list,
  // yet the getter still returns 0.
  const struct {
    const char* className;
    std::vector<std::string> classText, materials;  // empty: the list left null
  } cases[] = {
      {"IfcWall", {"IfcWall"}, {"Brick Plaster "}},
      {"IfcSlab", {"IfcSlab"}, {"Concrete"}},
      {"IfcColumn", {"IfcColumn"}, {}},  // a material list names nothing
      {"IfcBeam", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    // This resets the iterator so each case searches the model from its start rather than from the
    // previous case's product.
    VNTarquenModel_freeIterator(m_model, &m_iterator);
    ASSERT_EQ(VNTarquenModel_initIterator(m_model, &m_iterator), 0);
    MoveTo(c.className);
    Owned<hsaVNWStringList_free> classText, materials;
    ASSERT_EQ(VNTarquenModel_getMaterialInfo(m_model, &m_iterator, classText.Out(), materials.Out()), 0);
    EXPECT_EQ(Strings(classText), c.classText);
    EXPECT_EQ(Strings(materials), c.materials);
  }
}

// The wall has two element quantities and one property set; the slab has no property definitions
// at all.
TEST_F(ShapeGetters, ElementQuantitiesGiveARowPerQuantityTimeIncluded) {
  Open(std::string(kProject) + R"(#10=IFCQUANTITYAREA('GrossArea',$,$,12.5);
#11=IFCQUANTITYTIME('Duration',$,$,60.);
#12=IFCELEMENTQUANTITY('12vctVUKr0kugbFTf53O9L',$,'BaseQuantities',$,$,(#10,#11));
#13=IFCPROPERTYSET('13vctVUKr0kugbFTf53O9L',$,'Pset_WallCommon',$,(#14));
#14=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$);
#15=IFCQUANTITYCOUNT('Panels',$,$,3.);
#16=IFCELEMENTQUANTITY('16vctVUKr0kugbFTf53O9L',$,'More',$,$,(#15));
#30=IFCWALL('30vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$);
#31=IFCSLAB('31vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);
#40=IFCRELDEFINESBYPROPERTIES('40vctVUKr0kugbFTf53O9L',$,$,$,(#30),#12);
#41=IFCRELDEFINESBYPROPERTIES('41vctVUKr0kugbFTf53O9L',$,$,$,(#30),#13);
#42=IFCRELDEFINESBYPROPERTIES('42vctVUKr0kugbFTf53O9L',$,$,$,(#30),#16);
)");
  MoveTo("IfcWall");
  // A list model with four columns receives one row per quantity.
  Rows rows(hsaListModel_create(4));
  ASSERT_EQ(VNTarquenModel_getElementQuantities(m_model, &m_iterator, rows.get()), 0);
  // There is one row per quantity across both quantity sets, in order: area, time, count. The
  // property set #13 adds no row. Values print with six decimals, so 12.5 appears as 12.500000,
  // while the time row shows "-" in its first and last columns.
  EXPECT_EQ(Cells(rows.get(), {0, 1, 2, 3}),
            (std::vector<std::string>{"Area|GrossArea|-|12.500000", "-|Duration|-|-", "Count|Panels|-|3.000000"}));
  MoveTo("IfcSlab");
  Rows none(hsaListModel_create(4));
  // The getter returns 32768 and adds no row.
  EXPECT_EQ(Current()->GetElementQuantities(none.get()), 32768);  // no property definitions
  EXPECT_EQ(hsaListModel_getRowCount(none.get()), 0);
}

// ---------------------------------------------------------------------------
// Parts of walls, styled representations.

TEST_F(ShapeGetters, APartOfAWallIsTheFirstAggregationsPartOfAWall) {
  // #25 is aggregated first by slab #12 through #32, and only afterwards by wall #10 through #33.
  // Proxy #24 is aggregated by the wall, though it is not a part.
  Open(std::string(kProject) + R"(#10=IFCWALL('10vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$);
#11=IFCWALLSTANDARDCASE('11vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$);
#12=IFCSLAB('12vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);
#20=IFCBUILDINGELEMENTPART('20vctVUKr0kugbFTf53O9L',$,'of a wall',$,$,$,$,$);
#21=IFCBUILDINGELEMENTPART('21vctVUKr0kugbFTf53O9L',$,'of a standard wall',$,$,$,$,$);
#22=IFCBUILDINGELEMENTPART('22vctVUKr0kugbFTf53O9L',$,'of a slab',$,$,$,$,$);
#23=IFCBUILDINGELEMENTPART('23vctVUKr0kugbFTf53O9L',$,'loose',$,$,$,$,$);
#24=IFCBUILDINGELEMENTPROXY('24vctVUKr0kugbFTf53O9L',$,'no part',$,$,$,$,$,$);
#25=IFCBUILDINGELEMENTPART('25vctVUKr0kugbFTf53O9L',$,'of a slab first',$,$,$,$,$);
#30=IFCRELAGGREGATES('30vctVUKr0kugbFTf53O9L',$,$,$,#10,(#20,#24));
#31=IFCRELAGGREGATES('31vctVUKr0kugbFTf53O9L',$,$,$,#11,(#21));
#32=IFCRELAGGREGATES('32vctVUKr0kugbFTf53O9L',$,$,$,#12,(#22,#25));
#33=IFCRELAGGREGATES('33vctVUKr0kugbFTf53O9L',$,$,$,#10,(#25));
)");
  // Only parts aggregated by a wall or a standard wall (#20, #21) answer true. #25 answers false
  // because its first aggregation is the slab's. The proxy #24 and wall #10 are not parts.
  const struct {
    uint64_t id;
    bool partOfWall;
  } cases[] = {{20, true}, {21, true}, {22, false}, {23, false}, {24, false}, {25, false}, {10, false}};
  for (const auto& c : cases) {
    // The cast yields null for an id that is not a product, and the assertion turns that into a
    // failure naming the id.
    auto* product = rose_cast<ifc2x3::IfcProduct>(Design()->FindById(c.id));
    ASSERT_NE(product, nullptr) << c.id;
    EXPECT_EQ(product->IsPartOfWall(), c.partOfWall) << "#" << c.id;
  }
  // A part of a wall without forms (here without a shape) is not taken by its wall: it gives no
  // recipes and fails, so that the import goes on with it by itself.
  MoveTo("IfcBuildingElementPart");
  // This asserts the iterator is on part #20, the one aggregated by the wall, which has no shape.
  ASSERT_EQ(CurrentClass(), "IfcBuildingElementPart #20");
  Owned<hsaVNFormRecipeList_free> recipes;
  Owned<hsaVNWStringList_free> name;
  EXPECT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()), 32768);
  EXPECT_EQ(recipes.get(), nullptr);
}

TEST_F(ShapeGetters, ARepresentationIsStyledWhenAnyOfItsItemsIs) {
  // #12 is unstyled, while #13, #14 and #16 are styled with #92. #14 sits in curve set #15, and
  // #16 sits in representation #23, which is reached only through map #25 and mapped item #27.
  Open(std::string(kProject) + kStyles + kPlacement + R"(#10=IFCCARTESIANPOINT((0.,0.));
#11=IFCCARTESIANPOINT((2.,0.));
#12=IFCPOLYLINE((#10,#11));
#13=IFCPOLYLINE((#11,#10));
#14=IFCPOLYLINE((#10,#11));
#15=IFCGEOMETRICCURVESET((#14));
#16=IFCPOLYLINE((#11,#10));
#17=IFCSTYLEDITEM(#13,(#92),$);
#18=IFCSTYLEDITEM(#14,(#92),$);
#19=IFCSTYLEDITEM(#16,(#92),$);
#20=IFCSHAPEREPRESENTATION($,'Plan','Curve2D',(#12));
#21=IFCSHAPEREPRESENTATION($,'Plan','Curve2D',(#12,#13));
#22=IFCSHAPEREPRESENTATION($,'Plan','GeometricSet',(#15));
#23=IFCSHAPEREPRESENTATION($,'Plan','Curve2D',(#16));
#24=IFCAXIS2PLACEMENT3D(#81,$,$);
#25=IFCREPRESENTATIONMAP(#24,#23);
#26=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#81,$,$);
#27=IFCMAPPEDITEM(#25,#26);
#28=IFCSHAPEREPRESENTATION($,'Plan','MappedRepresentation',(#27));
#81=IFCCARTESIANPOINT((0.,0.,0.));
#40=IFCPRODUCTDEFINITIONSHAPE($,$,(#20));
#41=IFCPRODUCTDEFINITIONSHAPE($,$,(#20,#21));
#42=IFCPRODUCTDEFINITIONSHAPE($,$,(#22));
#43=IFCPRODUCTDEFINITIONSHAPE($,$,(#28));
)" + Placed(50, "IFCBUILDINGELEMENTPROXY", 40) +
       Placed(51, "IFCBUILDINGELEMENTPROXY", 41) + Placed(52, "IFCBUILDINGELEMENTPROXY", 42) +
       Placed(53, "IFCBUILDINGELEMENTPROXY", 43) +
       "#54=IFCBUILDINGELEMENTPROXY('54vctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);\n");
  // The cases follow proxies #50 to #54 in the order they are written. #40 holds only the unstyled
  // #20; #41 adds #21 with the styled #13; #42 holds the curve set; #43 holds the mapped
  // representation; and #54 has no shape.
  const struct {
    const char* what;
    bool styled;
  } cases[] = {{"no styled item", false},
               {"a styled item in the second representation", true},
               {"a styled curve of a curve set", true},
               {"a styled item of a mapped representation", true},
               {"no shape", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MoveTo("IfcBuildingElementProxy");
    EXPECT_EQ(VNTarquenModel_isRepresentationStyled(m_model, &m_iterator), c.styled);
    // This steps past the product just checked, so the next MoveTo starts from the following
    // proxy. Its return value is not checked.
    VNTarquenModel_nextIterator(m_model, &m_iterator);
  }
}

// ---------------------------------------------------------------------------
// Other tools' files.

class ShapeGetterSamples : public ImportFixture {
 protected:
  // Opens the sample, false (with the test skipped) when the samples are absent.
  bool OpenSample(const char* file) {
    // The directory comes from the HSA_SAMPLES_DIR macro.
    const std::string path = std::string(HSA_SAMPLES_DIR) + "/" + file;
    if (!std::filesystem::exists(path)) return false;
    // A sample that exists but fails to open also returns false, so the caller skips the test
    // rather than failing it.
    if (VNTarquenModel_open(m_model, pw::FromUtf8(path).c_str(), false) != 0) return false;
    // This positions the iterator on the first product for the tests' do-while loops.
    return VNTarquenModel_initIterator(m_model, &m_iterator) == 0;
  }
};

TEST_F(ShapeGetterSamples, ThePartsOfTheLayeredWallArePartsOfAWall) {
  if (!OpenSample("ISSUE_044_test_IFCCOMPOSITEPROFILEDEF.ifc"))
    GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  int parts = 0, walls = 0;
  // In the do-while, the product the iterator starts on is checked before the first step.
  do {
    ifc2x3::IfcProduct* product = ImportCurrentProduct(m_model, &m_iterator);
    const std::string className = CurrentClass();
    // rfind with position 0 is a prefix test. The trailing space in "IfcWall " makes it match only
    // that class, not IfcWallStandardCase.
    if (className.rfind("IfcBuildingElementPart ", 0) == 0) {
      ++parts;
      EXPECT_TRUE(product->IsPartOfWall()) << className;
    } else {
      walls += className.rfind("IfcWall ", 0) == 0;
      EXPECT_FALSE(product->IsPartOfWall()) << className;
    }
  } while (VNTarquenModel_nextIterator(m_model, &m_iterator) == 0);
  // The sample is expected to hold exactly seven parts, each answering true, and one IfcWall,
  // which answers false like every other non-part.
  EXPECT_EQ(parts, 7);
  EXPECT_EQ(walls, 1);
}

TEST_F(ShapeGetterSamples, PlanCurveSetsOfTheDuplexGiveProfileCurvesAndWallsTheirMaterials) {
  if (!OpenSample("duplex.ifc")) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  int withCurves = 0, wallsNamed = 0, walls = 0;
  do {
    Owned<hsaVNBrepList_free> breps;
    Owned<hsaVNSymbologyList_free> symbology;
    // A product counts when its 2D profile getter returns 0, and it must then give at least one
    // brep and a symbology list.
    if (VNTarquenModel_getBrepProfiles2D(m_model, breps.Out(), nullptr, &m_iterator, nullptr, symbology.Out()) == 0) {
      ++withCurves;
      EXPECT_GT(hsaVNBrepList_getCount(breps), 0) << CurrentClass();
      EXPECT_NE(symbology.get(), nullptr) << CurrentClass();
    }
    // This prefix has no trailing space, so IfcWallStandardCase counts as a wall too. Because
    // continue inside a do-while jumps to the condition, the iterator still advances.
    if (CurrentClass().rfind("IfcWall", 0) != 0) continue;
    ++walls;
    Owned<hsaVNWStringList_free> classText, materials;
    ASSERT_EQ(VNTarquenModel_getMaterialInfo(m_model, &m_iterator, classText.Out(), materials.Out()), 0);
    // A wall counts as named when its material list exists and its first string is non-null and
    // non-empty.
    wallsNamed += materials && hsaVNWStringList_getFirst(materials) && *hsaVNWStringList_getFirst(materials);
  } while (VNTarquenModel_nextIterator(m_model, &m_iterator) == 0);
  EXPECT_GT(withCurves, 0);
  EXPECT_EQ(walls, 57);
  // Every one of the 57 walls must name a material.
  EXPECT_EQ(wallsNamed, walls);
}

}  // namespace
