// Bodies of products of a file as the import reads them, through the C interface: the layers of a
// layered slab, each as thick and where the file puts it; mapped bodies placed and stretched by
// their operators; walls that keep their bodies' outlines; drawings beside a body; solids the
// import has no reading of, named.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/recipegen.h>
#include <hsa/testing/owned.h>

#include "testing/ImportFixture.h"

using hsa::testing::Owned;
using tarquen::testing::ImportFixture;

namespace {

constexpr double kScale = tarquen::testing::UORS_PER_METRE;

template <class... Args>
std::string Printf(const char* format, Args... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// A slab placed at 3 m: a 4 x 3 m rectangle swept along `direction` by `depth` from a position at
// `height` whose axis is `axis`, and a layer set usage of the layers.
std::string LayeredSlab(const char* axis, double height, const char* direction, double depth, const char* usage,
                        const std::vector<double>& layers) {
  std::string data =
      "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
      "#2=IFCCARTESIANPOINT((0.,0.,3.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n#4=IFCLOCALPLACEMENT($,#3);\n"
      "#5=IFCCARTESIANPOINT((2.,1.5));\n#6=IFCAXIS2PLACEMENT2D(#5,$);\n"
      "#7=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,4.,3.);\n#8=IFCDIRECTION((0.,0.,1.));\n#9=IFCDIRECTION((0.,0.,-1.));\n" +
      Printf("#10=IFCCARTESIANPOINT((0.,0.,%.17g));\n#11=IFCAXIS2PLACEMENT3D(#10,%s,$);\n", height, axis) +
      Printf("#12=IFCEXTRUDEDAREASOLID(#7,#11,%s,%.17g);\n", direction, depth) +
      "#13=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#12));\n#14=IFCPRODUCTDEFINITIONSHAPE($,$,(#13));\n"
      "#15=IFCSLAB('15vctVUKr0kugbFTf53O9L',$,'Slab',$,$,#4,#14,$,.FLOOR.);\n";
  std::string refs;
  for (size_t i = 0; i < layers.size(); ++i) {
    const int material = 20 + 2 * static_cast<int>(i), layer = material + 1;
    data += Printf("#%d=IFCMATERIAL('Layer %d');\n#%d=IFCMATERIALLAYER(#%d,%.17g,$);\n", material, static_cast<int>(i),
                   layer, material, layers[i]);
    refs.append(refs.empty() ? "" : ",").append("#").append(std::to_string(layer));
  }
  data += "#16=IFCMATERIALLAYERSET((" + refs + "),'Set');\n" +
          Printf("#17=IFCMATERIALLAYERSETUSAGE(#16,%s);\n", usage) +
          "#18=IFCRELASSOCIATESMATERIAL('18vctVUKr0kugbFTf53O9L',$,$,$,(#15),#17);\n";
  return data;
}

class ImportBodies : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadMetreDesign();
  }
};

// Each layer of a slab keeps its thickness and its place along the axis of the usage: from the
// reference plane at its offset, in its sense, however the extrusion runs. Layers that do not
// fill the body leave it whole.
TEST_F(ImportBodies, LayeredSlabsKeepEachLayerWhereTheFileHasIt) {
  const struct {
    const char* what;
    const char* axis;
    double height;
    const char* direction;
    double depth;
    const char* usage;
    std::vector<double> layers;
    std::vector<std::pair<double, double>> spans;  // of the recipes, in metres up from 0
  } cases[] = {
      {"swept down, layers down",
       "$",
       0.0,
       "#9",
       0.6,
       ".AXIS3.,.NEGATIVE.,0.",
       {0.05, 0.55},
       {{2.95, 3.0}, {2.4, 2.95}}},
      {"swept up, layers up",
       "$",
       0.0,
       "#8",
       0.305,
       ".AXIS3.,.POSITIVE.,0.",
       {0.019, 0.286},
       {{3.0, 3.019}, {3.019, 3.305}}},
      {"a position turned down above the layers",
       "#9",
       0.305,
       "#8",
       0.305,
       ".AXIS3.,.POSITIVE.,0.",
       {0.019, 0.286},
       {{3.0, 3.019}, {3.019, 3.305}}},
      {"layers down from an offset reference",
       "$",
       0.0,
       "#8",
       0.6,
       ".AXIS3.,.NEGATIVE.,0.6",
       {0.05, 0.55},
       {{3.55, 3.6}, {3.0, 3.55}}},
      {"layers that do not fill the body", "$", 0.0, "#8", 0.4, ".AXIS3.,.POSITIVE.,0.", {0.0004}, {{3.0, 3.4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(LayeredSlab(c.axis, c.height, c.direction, c.depth, c.usage, c.layers));
    MoveTo("IfcSlab");
    Owned<hsaVNFormRecipeList_free> recipes;
    Owned<hsaVNWStringList_free> name;
    ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()), 0);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), static_cast<int>(c.spans.size()));
    for (size_t i = 0; i < c.spans.size(); ++i) {
      Owned<hsaVNBrepList_free> body;
      ASSERT_EQ(
          hsaVNFormRecipe_getBrepList(hsaVNFormRecipeList_getFormRecipe(recipes, static_cast<int>(i)), body.Out()), 0);
      DRange3d range;
      ASSERT_EQ(hsaVNBrepList_getRange(body, &range), 0);
      EXPECT_NEAR(range.low.z, c.spans[i].first * kScale, 1e-6 * kScale) << "layer " << i;
      EXPECT_NEAR(range.high.z, c.spans[i].second * kScale, 1e-6 * kScale) << "layer " << i;
      EXPECT_NEAR(range.high.x - range.low.x, 4 * kScale, 1e-6 * kScale) << "layer " << i;
    }
  }
}

// A partition wall 4 m long, 2.7 m high and 124 mm thick of three layers (16, 92, 16 mm) whose
// reference line is its face at y = 62 mm, from which the layers run down; a door opening of the
// file's kind (its position turned so that it sweeps down y) 0.9 m wide and 2.1 m high through it
// from that face, 1 m along; a recess 0.5 m square and 16 mm deep into that face (its first layer),
// 2.5 m along and 1 m up.
constexpr const char* kPartitionWithDoorOpening = R"(#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);
#2=IFCCARTESIANPOINT((0.,0.,0.));
#3=IFCAXIS2PLACEMENT3D(#2,$,$);
#4=IFCLOCALPLACEMENT($,#3);
#5=IFCCARTESIANPOINT((2.,0.));
#6=IFCAXIS2PLACEMENT2D(#5,$);
#7=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,4.,0.124);
#8=IFCDIRECTION((0.,0.,1.));
#9=IFCEXTRUDEDAREASOLID(#7,#3,#8,2.7);
#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#9));
#11=IFCCARTESIANPOINT((4.,0.));
#13=IFCCARTESIANPOINT((0.,0.));
#12=IFCPOLYLINE((#13,#11));
#14=IFCSHAPEREPRESENTATION($,'Axis','Curve2D',(#12));
#15=IFCPRODUCTDEFINITIONSHAPE($,$,(#14,#10));
#16=IFCWALLSTANDARDCASE('16vctVUKr0kugbFTf53O9L',$,'Partition',$,$,#4,#15,$);
#20=IFCMATERIAL('Board');
#21=IFCMATERIALLAYER(#20,0.016,$);
#22=IFCMATERIAL('Stud');
#23=IFCMATERIALLAYER(#22,0.092,$);
#24=IFCMATERIALLAYER(#20,0.016,$);
#25=IFCMATERIALLAYERSET((#21,#23,#24),'Partition');
#26=IFCMATERIALLAYERSETUSAGE(#25,.AXIS2.,.NEGATIVE.,0.062);
#27=IFCRELASSOCIATESMATERIAL('27vctVUKr0kugbFTf53O9L',$,$,$,(#16),#26);
#30=IFCCARTESIANPOINT((1.,0.062,0.));
#31=IFCAXIS2PLACEMENT3D(#30,$,$);
#32=IFCLOCALPLACEMENT(#4,#31);
#33=IFCDIRECTION((0.,-1.,0.));
#34=IFCAXIS2PLACEMENT3D(#2,#33,#8);
#36=IFCCARTESIANPOINT((1.05,-0.45));
#37=IFCAXIS2PLACEMENT2D(#36,$);
#38=IFCRECTANGLEPROFILEDEF(.AREA.,$,#37,2.1,0.9);
#39=IFCEXTRUDEDAREASOLID(#38,#34,#8,0.124);
#40=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#39));
#41=IFCPRODUCTDEFINITIONSHAPE($,$,(#40));
#42=IFCOPENINGELEMENT('42vctVUKr0kugbFTf53O9L',$,'Door opening',$,'Opening',#32,#41,$);
#43=IFCRELVOIDSELEMENT('43vctVUKr0kugbFTf53O9L',$,$,$,#16,#42);
#50=IFCCARTESIANPOINT((2.5,0.062,0.));
#51=IFCAXIS2PLACEMENT3D(#50,$,$);
#52=IFCLOCALPLACEMENT(#4,#51);
#53=IFCCARTESIANPOINT((1.25,-0.25));
#54=IFCAXIS2PLACEMENT2D(#53,$);
#55=IFCRECTANGLEPROFILEDEF(.AREA.,$,#54,0.5,0.5);
#56=IFCEXTRUDEDAREASOLID(#55,#34,#8,0.016);
#57=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#56));
#58=IFCPRODUCTDEFINITIONSHAPE($,$,(#57));
#59=IFCOPENINGELEMENT('59vctVUKr0kugbFTf53O9L',$,'Recess',$,'Recess',#52,#58,$);
#60=IFCRELVOIDSELEMENT('60vctVUKr0kugbFTf53O9L',$,$,$,#16,#59);
)";

// The opening goes through every layer where the layers lie, not only as far as the body reached
// before the layers took their place off the axis: each layer loses the whole door's area. The
// recess, which stops inside the body, keeps its depth: only the first layer loses its area.
TEST_F(ImportBodies, AnOpeningCutsEveryLayerOfAWallWhoseReferenceLineIsAFace) {
  Open(kPartitionWithDoorOpening);
  MoveTo("IfcWallStandardCase");
  Owned<hsaVNFormRecipeList_free> recipes;
  Owned<hsaVNWStringList_free> name;
  ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()), 0);
  const std::vector<double> layers{0.016, 0.092, 0.016};
  const std::vector<double> recess{0.25, 0.0, 0.0};
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), static_cast<int>(layers.size()));
  constexpr double kCubic = kScale * kScale * kScale;
  for (size_t i = 0; i < layers.size(); ++i) {
    Owned<hsaVNBrepList_free> body;
    ASSERT_EQ(hsaVNFormRecipe_getBrepList(hsaVNFormRecipeList_getFormRecipe(recipes, static_cast<int>(i)), body.Out()),
              0);
    double volume = 0;
    ASSERT_EQ(hsaVNBrepList_getMassProperties(body, &volume, nullptr, nullptr), 0);
    EXPECT_NEAR(volume / kCubic, layers[i] * (4.0 * 2.7 - 0.9 * 2.1 - recess[i]), 1e-9) << "layer " << i;
  }
}

}  // namespace

namespace {

// A wall whose body is its parts alone (its own representation is an axis): a 12.5 mm panel
// standing on its edge, whose position turns the sweep along x (1.3 m long, 2.1 m high), and a
// 60 mm plate under it swept up.
std::string WallOfParts() {
  return "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
         "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n"
         "#40=IFCCARTESIANPOINT((10.,20.,3.));\n#41=IFCAXIS2PLACEMENT3D(#40,$,$);\n#4=IFCLOCALPLACEMENT($,#41);\n"
         "#42=IFCCARTESIANPOINT((1.3,0.));\n#43=IFCPOLYLINE((#2,#42));\n"
         "#44=IFCSHAPEREPRESENTATION($,'Axis','Curve2D',(#43));\n#45=IFCPRODUCTDEFINITIONSHAPE($,$,(#44));\n"
         "#46=IFCWALL('2AvctVUKr0kugbFTf53O9L',$,'Wall',$,$,#4,#45,$);\n"
         "#47=IFCRELAGGREGATES('2BvctVUKr0kugbFTf53O9L',$,$,$,#46,(#18,#36));\n"
         "#48=IFCLOCALPLACEMENT(#4,#3);\n"
         "#5=IFCCARTESIANPOINT((0.04275,2.1));\n#6=IFCCARTESIANPOINT((0.03025,2.1));\n"
         "#7=IFCCARTESIANPOINT((0.03025,0.));\n#8=IFCCARTESIANPOINT((0.04275,0.));\n"
         "#9=IFCPOLYLINE((#5,#6,#7,#8,#5));\n#10=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,'',#9);\n"
         "#11=IFCDIRECTION((0.,1.,0.));\n#12=IFCDIRECTION((1.,0.,0.));\n#13=IFCAXIS2PLACEMENT3D(#2,#12,#11);\n"
         "#14=IFCDIRECTION((0.,0.,1.));\n#15=IFCEXTRUDEDAREASOLID(#10,#13,#14,1.3);\n"
         "#16=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#15));\n#17=IFCPRODUCTDEFINITIONSHAPE($,$,(#16));\n"
         "#18=IFCBUILDINGELEMENTPART('18vctVUKr0kugbFTf53O9L',$,'Panel',$,$,#48,#17,$);\n"
         "#19=IFCMATERIAL('Board');\n"
         "#20=IFCRELASSOCIATESMATERIAL('20vctVUKr0kugbFTf53O9L',$,$,$,(#18),#19);\n"
         "#30=IFCCARTESIANPOINT((0.65,0.03));\n#31=IFCAXIS2PLACEMENT2D(#30,$);\n"
         "#32=IFCRECTANGLEPROFILEDEF(.AREA.,$,#31,1.3,0.06);\n#50=IFCCARTESIANPOINT((0.,0.,-0.09));\n"
         "#51=IFCAXIS2PLACEMENT3D(#50,$,$);\n#33=IFCEXTRUDEDAREASOLID(#32,#51,#14,0.09);\n"
         "#34=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#33));\n#35=IFCPRODUCTDEFINITIONSHAPE($,$,(#34));\n"
         "#36=IFCBUILDINGELEMENTPART('2CvctVUKr0kugbFTf53O9L',$,'Plate',$,$,#48,#35,$);\n";
}

std::wstring IdText(const vnidlist* ids) {
  wchar_t* text = nullptr;
  if (!ids || hsaVNIdList_getString(ids, &text) != 0 || !text) return L"";
  const std::wstring out = text;
  hsaVNIdClass_freeMem(text);
  return out;
}

// A wall made of parts is one host wall of their forms, each where and as large as its part, a
// sweep in any direction; the wall keeps its own identity, not that of a part, and its parts give
// nothing of their own.
TEST_F(ImportBodies, AWallOfPartsIsItsPartsFormsWithTheWallsIdentity) {
  Open(WallOfParts());
  MoveTo("IfcWall");
  Owned<hsaVNFormRecipeList_free> recipes;
  Owned<hsaVNWStringList_free> name;
  ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()), 0);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 2);
  ASSERT_EQ(hsaVNFormRecipeList_synchronize(recipes), 0);
  const DRange3d expected[] = {{{10, 20.03025, 3}, {11.3, 20.04275, 5.1}}, {{10, 20, 2.91}, {11.3, 20.06, 3}}};
  Owned<hsaVNIdList_free> wall;
  ASSERT_EQ(hsaVNIdList_constructFromGuidString(wall.Out(), L"2AvctVUKr0kugbFTf53O9L"), 0);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, k);
    Owned<hsaVNBrepList_free> body;
    ASSERT_EQ(hsaVNFormRecipe_getBrepList(recipe, body.Out()), 0);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(body, &range), 0);
    const double* got = &range.low.x;
    const double* want = &expected[k].low.x;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i] * kScale, 1e-6 * kScale) << "coordinate " << i;
    Owned<hsaVNIdList_free> ids;
    ASSERT_EQ(hsaVNFormRecipe_getIdList(recipe, ids.Out()), 0);
    EXPECT_EQ(IdText(ids), IdText(wall));
  }
  // Its parts come with it: no recipes of their own.
  MoveTo("IfcBuildingElementPart");
  Owned<hsaVNFormRecipeList_free> none;
  EXPECT_EQ(VNTarquenModel_getFormRecipe(m_model, none.Out(), &m_iterator, name.Out()), 0);
  EXPECT_EQ(none.get(), nullptr);
}

}  // namespace

namespace {

// A beam whose body maps a box 1 m along x, 0.2 m along y and 0.4 m up (a profile in the yz plane
// swept along x) by the operator `target` (#30), from the map's origin `origin` (#22 or #23).
std::string MappedBeam(const char* target, const char* origin) {
  return "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
         "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n#4=IFCLOCALPLACEMENT($,#3);\n"
         "#5=IFCCARTESIANPOINT((0.1,0.2));\n#6=IFCAXIS2PLACEMENT2D(#5,$);\n"
         "#7=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,0.2,0.4);\n#8=IFCDIRECTION((1.,0.,0.));\n"
         "#9=IFCDIRECTION((0.,1.,0.));\n#10=IFCAXIS2PLACEMENT3D(#2,#8,#9);\n#11=IFCDIRECTION((0.,0.,1.));\n"
         "#12=IFCEXTRUDEDAREASOLID(#7,#10,#11,1.);\n#13=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#12));\n"
         "#20=IFCDIRECTION((-1.,0.,0.));\n#21=IFCDIRECTION((1.,1.,0.));\n#24=IFCDIRECTION((0.,-1.,0.));\n"
         "#22=IFCAXIS2PLACEMENT3D(#2,$,$);\n#25=IFCCARTESIANPOINT((5.,0.,0.));\n#23=IFCAXIS2PLACEMENT3D(#25,$,$);\n" +
         Printf("#14=IFCREPRESENTATIONMAP(%s,#13);\n#30=%s;\n", origin, target) +
         "#16=IFCMAPPEDITEM(#14,#30);\n#17=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#16));\n"
         "#18=IFCPRODUCTDEFINITIONSHAPE($,$,(#17));\n#19=IFCBEAM('19vctVUKr0kugbFTf53O9L',$,'Beam',$,$,#4,#18,$);\n";
}

DRange3d RangeOf(vnbreplist* breps) {
  DRange3d range = DRange3d::Empty();
  EXPECT_EQ(hsaVNBrepList_getRange(breps, &range), 0);
  return range;
}

// A mapped body is where and as large as its operator puts it, read as a recipe or as breps alike:
// scales (the second and third the first where unset) stretch the swept solid, depth and profile,
// the axes are the schema's, and the map's origin places what it maps.
TEST_F(ImportBodies, MappedBodiesTakeTheirOperatorsScalesAxesAndOrigin) {
  const struct {
    const char* what;
    const char* target;
    const char* origin;
    DRange3d box;  // metres
  } cases[] = {
      {"a unit sweep stretched along x",
       "IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM($,$,#2,18.,$,1.,1.)",
       "#22",
       {{0, 0, 0}, {18, 0.2, 0.4}}},
      {"second and third scales unset",
       "IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM($,$,#2,2.,$,$,$)",
       "#22",
       {{0, 0, 0}, {2, 0.4, 0.8}}},
      {"a uniform scale", "IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,3.,$)", "#22", {{0, 0, 0}, {3, 0.6, 1.2}}},
      {"turned and stretched",
       "IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM(#9,#20,#2,18.,#11,1.,1.)",
       "#22",
       {{-0.2, 0, 0}, {0, 18, 0.4}}},
      {"a second axis askew", "IFCCARTESIANTRANSFORMATIONOPERATOR3D(#8,#21,#2,$,$)", "#22", {{0, 0, 0}, {1, 0.2, 0.4}}},
      {"a mirror", "IFCCARTESIANTRANSFORMATIONOPERATOR3D(#8,#24,#2,$,$)", "#22", {{0, -0.2, 0}, {1, 0, 0.4}}},
      {"the map's origin moved", "IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,$,$)", "#23", {{5, 0, 0}, {6, 0.2, 0.4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(MappedBeam(c.target, c.origin));
    MoveTo("IfcBeam");
    Owned<hsaVNFormRecipeList_free> recipes;
    Owned<hsaVNWStringList_free> name;
    ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()), 0);
    Owned<hsaVNBrepList_free> body;
    ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes, body.Out()), 0);
    Owned<hsaVNBrepList_free> breps;
    vnidlist* ids = nullptr;  // the product's own
    bool shared = false;
    Transform mapping;
    ASSERT_EQ(VNTarquenModel_getBrep(m_model, breps.Out(), &ids, &m_iterator, &shared, &mapping, nullptr), 0);
    for (vnbreplist* read : {body.get(), breps.get()}) {
      const DRange3d range = RangeOf(read);
      const double* got = &range.low.x;
      const double* want = &c.box.low.x;
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i] * kScale, 1e-6 * kScale)
            << (read == body.get() ? "recipe" : "breps") << ", coordinate " << i;
    }
  }
}

}  // namespace

namespace {

// Two beams, #52 placed at 2 m along x and #62 at 20 m, whose bodies hold mapped items (`items` of
// each, #40 and on for the first, #45 and on for the second, `$OP` there the move of each: 3 m for
// the first, 5 m for the second) of the map #30 of a 1 x 1 m square face at its origin, or of the
// map #31 of `inner`, mapped items #33 and on of #30. Moves along x: #21 1 m, #22 3 m, #23 5 m.
std::string BeamsOfCopies(const std::string& inner, const std::vector<std::string> (&items)[2]) {
  std::string data =
      "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
      "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n"
      "#5=IFCCARTESIANPOINT((2.,0.,0.));\n#6=IFCAXIS2PLACEMENT3D(#5,$,$);\n#4=IFCLOCALPLACEMENT($,#6);\n"
      "#18=IFCCARTESIANPOINT((20.,0.,0.));\n#19=IFCAXIS2PLACEMENT3D(#18,$,$);\n#20=IFCLOCALPLACEMENT($,#19);\n"
      "#7=IFCCARTESIANPOINT((1.,0.,0.));\n#8=IFCCARTESIANPOINT((1.,1.,0.));\n#9=IFCCARTESIANPOINT((0.,1.,0.));\n"
      "#10=IFCPOLYLOOP((#2,#7,#8,#9));\n#11=IFCFACEOUTERBOUND(#10,.T.);\n#12=IFCFACE((#11));\n"
      "#13=IFCCONNECTEDFACESET((#12));\n#14=IFCFACEBASEDSURFACEMODEL((#13));\n"
      "#15=IFCSHAPEREPRESENTATION($,'Body','SurfaceModel',(#14));\n#30=IFCREPRESENTATIONMAP(#3,#15);\n"
      "#16=IFCCARTESIANPOINT((3.,0.,0.));\n#17=IFCCARTESIANPOINT((5.,0.,0.));\n"
      "#21=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#7,$,$);\n"
      "#22=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#16,$,$);\n"
      "#23=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#17,$,$);\n";
  if (!inner.empty()) {
    std::string refs;
    for (size_t at = inner.find('#'); at != std::string::npos; at = inner.find(";\n#", at + 1))
      refs.append(refs.empty() ? "" : ",").append(inner.substr(at == 0 ? 0 : at + 2, 3));
    data += inner + "#32=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(" + refs +
            "));\n#31=IFCREPRESENTATIONMAP(#3,#32);\n";
  }
  for (const auto& [beam, first, op, placement, name] :
       {std::tuple{0, 40, "#22", "#4", "52"}, std::tuple{1, 45, "#23", "#20", "62"}}) {
    std::string refs;
    for (size_t k = 0; k < items[beam].size(); ++k) {
      std::string item = items[beam][k];
      if (const size_t at = item.find("$OP"); at != std::string::npos) item.replace(at, 3, op);
      data += Printf("#%d=%s;\n", first + static_cast<int>(k), item.c_str());
      refs.append(refs.empty() ? "#" : ",#").append(std::to_string(first + static_cast<int>(k)));
    }
    data += Printf("#%d=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(%s));\n", first + 8, refs.c_str()) +
            Printf("#%d=IFCPRODUCTDEFINITIONSHAPE($,$,(#%d));\n", first + 9, first + 8) +
            Printf("#%s=IFCBEAM('%svctVUKr0kugbFTf53O9L',$,'Beam',$,$,%s,#%d,$);\n", name, name, placement, first + 9);
  }
  return data;
}

// The import makes a body of a key it made before by copying that one, moved from where the
// mapping handed out with the first puts it to where the one handed out with this one does: every
// body keyed alike lies alike relative to its mapping, in every product, and no product keys two
// bodies alike. Bodies its items place apart lie alike relative to the representation those items
// are in, wherever lone mapped items place it. Every copy is read where its items put it.
TEST_F(ImportBodies, BodiesKeyedAlikeLieAlikeWhereTheirMappingsPutThem) {
  const struct {
    const char* what;
    std::string inner;
    std::vector<std::string> items[2];
    std::vector<double> copies[2];  // the x of each copy of each beam, metres
    size_t alike;                   // keys the beams share
  } cases[] = {
      {"one mapped item", "", {{"IFCMAPPEDITEM(#30,$OP)"}, {"IFCMAPPEDITEM(#30,$OP)"}}, {{5}, {25}}, 1},
      {"a lone item of a map of a lone item, and the map's item",
       "#33=IFCMAPPEDITEM(#30,#21);\n",
       {{"IFCMAPPEDITEM(#31,$OP)"}, {"IFCMAPPEDITEM(#30,$OP)"}},
       {{6}, {25}},
       1},
      {"a map placed twice",
       "",
       {{"IFCMAPPEDITEM(#30,#21)", "IFCMAPPEDITEM(#30,$OP)"}, {"IFCMAPPEDITEM(#30,#21)", "IFCMAPPEDITEM(#30,$OP)"}},
       {{3, 5}, {21, 25}},
       0},
      {"a lone item of a map placed twice",
       "#33=IFCMAPPEDITEM(#30,#21);\n#34=IFCMAPPEDITEM(#30,#23);\n",
       {{"IFCMAPPEDITEM(#31,$OP)"}, {"IFCMAPPEDITEM(#31,$OP)"}},
       {{6, 10}, {26, 30}},
       1},
      {"a map placed twice, and one item of the map",
       "",
       {{"IFCMAPPEDITEM(#30,#21)", "IFCMAPPEDITEM(#30,$OP)"}, {"IFCMAPPEDITEM(#30,$OP)"}},
       {{3, 5}, {25}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(BeamsOfCopies(c.inner, c.items));
    std::map<uint64_t, double> offsets[2];  // of each keyed body from its mapping, by key
    for (int read = 0; read < 2; ++read) {
      if (read == 1) {
        ASSERT_EQ(VNTarquenModel_nextIterator(m_model, &m_iterator), 0);
      }
      MoveTo("IfcBeam");
      const std::string current = CurrentClass();
      SCOPED_TRACE(current);
      const int beam = current == "IfcBeam #62" ? 1 : 0;
      Owned<hsaVNBrepList_free> breps;
      vnidlist* ids = nullptr;  // the product's own
      bool shared = false;
      Transform mapping;
      ASSERT_EQ(VNTarquenModel_getBrep(m_model, breps.Out(), &ids, &m_iterator, &shared, &mapping, nullptr), 0);
      EXPECT_TRUE(shared);
      ASSERT_EQ(hsaVNBrepList_getCount(breps), static_cast<int>(c.copies[beam].size()));
      for (int k = 0; k < hsaVNBrepList_getCount(breps); ++k) {
        const vnbrep* copy = hsaVNBrepList_getBrep(breps, k);
        DRange3d range;
        ASSERT_EQ(hsaVNBrep_getRange(copy, &range), 0);
        EXPECT_NEAR(range.low.x, c.copies[beam][k] * kScale, 1e-6 * kScale) << k;
        EXPECT_NEAR(range.high.x, (c.copies[beam][k] + 1) * kScale, 1e-6 * kScale) << k;
        if (const uint64_t key = hsaVNBrep_getUserData2(copy)) {
          EXPECT_TRUE(offsets[beam].emplace(key, range.low.x - mapping.form3d[0][3]).second) << "key " << key;
        }
      }
    }
    size_t alike = 0;
    for (const auto& [key, offset] : offsets[0])
      if (const auto other = offsets[1].find(key); other != offsets[1].end()) {
        ++alike;
        EXPECT_NEAR(other->second, offset, 1e-6 * kScale) << "key " << key;
      }
    EXPECT_EQ(alike, c.alike);
  }
}

}  // namespace

namespace {

// A standard wall at the origin whose axis runs from (0, 0) to (5, 0) m and whose one layer of
// 0.3 m lies left of it (or, not `layered`, that is of one material), 2.5 m high, with a body swept
// up from an outline drawn as a composite curve of two-point polylines (metres, in order, closing
// back to the first). Given lines across its ends (the first at its start), it meets a wall at each,
// related at its start and relating at its end. The file's lengths are written in units of which
// `perMetre` make a metre.
using Line = std::pair<DPoint2d, DPoint2d>;
std::string OutlinedWall(const std::vector<DPoint2d>& outline, const std::vector<Line>& ends = {}, bool layered = true,
                         double perMetre = 1.0) {
  const auto in = [&](double metres) { return metres * perMetre; };
  std::string data =
      "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
      "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n#4=IFCLOCALPLACEMENT($,#3);\n" +
      Printf("#5=IFCCARTESIANPOINT((0.,0.));\n#6=IFCCARTESIANPOINT((%.17g,0.));\n#7=IFCPOLYLINE((#5,#6));\n", in(5)) +
      "#8=IFCSHAPEREPRESENTATION($,'Axis','Curve2D',(#7));\n#9=IFCDIRECTION((0.,0.,1.));\n"
      "#30=IFCBUILDINGELEMENTPROXY('30vctVUKr0kugbFTf53O9L',$,'Other',$,$,$,$,$,$);\n";
  std::string segments;
  for (size_t i = 0; i < outline.size(); ++i) {
    const DPoint2d& a = outline[i];
    const DPoint2d& b = outline[(i + 1) % outline.size()];
    const int id = 100 + 4 * static_cast<int>(i);
    data += Printf("#%d=IFCCARTESIANPOINT((%.17g,%.17g));\n#%d=IFCCARTESIANPOINT((%.17g,%.17g));\n", id, in(a.x),
                   in(a.y), id + 1, in(b.x), in(b.y)) +
            Printf("#%d=IFCPOLYLINE((#%d,#%d));\n#%d=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#%d);\n", id + 2, id,
                   id + 1, id + 3, id + 2);
    segments.append(segments.empty() ? "" : ",").append("#").append(std::to_string(id + 3));
  }
  for (size_t i = 0; i < ends.size(); ++i) {
    const int id = 200 + 5 * static_cast<int>(i);
    const bool related = i == 0;
    data +=
        Printf("#%d=IFCCARTESIANPOINT((%.17g,%.17g));\n#%d=IFCCARTESIANPOINT((%.17g,%.17g));\n", id,
               in(ends[i].first.x), in(ends[i].first.y), id + 1, in(ends[i].second.x), in(ends[i].second.y)) +
        Printf("#%d=IFCPOLYLINE((#%d,#%d));\n", id + 2, id, id + 1) +
        Printf(related ? "#%d=IFCCONNECTIONCURVEGEOMETRY($,#%d);\n" : "#%d=IFCCONNECTIONCURVEGEOMETRY(#%d,$);\n",
               id + 3, id + 2) +
        Printf("#%d=IFCRELCONNECTSPATHELEMENTS('%dvctVUKr0kugbFTf53O9L',$,$,$,#%d,%s,%s,(),(),.ATSTART.,.ATEND.);\n",
               id + 4, id + 4, id + 3, related ? "#30" : "#15", related ? "#15" : "#30");
  }
  return data + "#10=IFCCOMPOSITECURVE((" + segments + "),.F.);\n" +
         Printf("#11=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#10);\n#12=IFCEXTRUDEDAREASOLID(#11,#3,#9,%.17g);\n",
                in(2.5)) +
         "#13=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#12));\n#14=IFCPRODUCTDEFINITIONSHAPE($,$,(#8,#13));\n"
         "#15=IFCWALLSTANDARDCASE('15vctVUKr0kugbFTf53O9L',$,'Wall',$,$,#4,#14,$);\n" +
         Printf(
             "#20=IFCMATERIAL('Brick');\n#21=IFCMATERIALLAYER(#20,%.17g,$);\n#22=IFCMATERIALLAYERSET((#21),'Set');\n",
             in(0.3)) +
         "#23=IFCMATERIALLAYERSETUSAGE(#22,.AXIS2.,.POSITIVE.,0.);\n" +
         (layered ? "#24=IFCRELASSOCIATESMATERIAL('24vctVUKr0kugbFTf53O9L',$,$,$,(#15),#23);\n"
                  : "#24=IFCRELASSOCIATESMATERIAL('24vctVUKr0kugbFTf53O9L',$,$,$,(#15),#20);\n");
}

double Area(const std::vector<DPoint2d>& outline) {
  double twice = 0.0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const DPoint2d& a = outline[i];
    const DPoint2d& b = outline[(i + 1) % outline.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return 0.5 * std::fabs(twice);
}

// A wall keeps the outline its body has: mitred or notched ends, ends short of or beyond its axis or
// where its connections cut it, a body shifted across its axis. It is made a host standard wall
// (its layer cut by its connections, or bounded by its body) wherever its body lies within its
// layer run along its axis; a body off its layer, or a wall without layers, keeps its outline alone.
TEST_F(ImportBodies, AWallKeepsTheOutlineOfItsBody) {
  const Line square[2] = {{{0, 0}, {0, 0.3}}, {{5, 0}, {5, 0.3}}};
  const Line mitres[2] = {{{0, 0}, {0.3, 0.3}}, {{5, 0}, {4.7, 0.3}}};
  const std::vector<DPoint2d> rectangle = {{0, 0}, {5, 0}, {5, 0.3}, {0, 0.3}};
  const std::vector<DPoint2d> shortOfAxis = {{0.25, 0}, {4.75, 0}, {4.75, 0.3}, {0.25, 0.3}};
  const struct {
    const char* what;
    std::vector<DPoint2d> outline;
    std::vector<Line> ends;
    bool layered, standard;
  } cases[] = {
      {"a rectangle on its axis", rectangle, {}, true, true},
      {"a rectangle cut square at its ends", rectangle, {square[0], square[1]}, true, true},
      {"mitred ends its connections cut alike",
       {{0, 0}, {5, 0}, {4.7, 0.3}, {0.3, 0.3}},
       {mitres[0], mitres[1]},
       true,
       true},
      {"mitred ends beyond its axis, bounded by its body", {{0, 0}, {5, 0}, {5.3, 0.3}, {-0.3, 0.3}}, {}, true, true},
      {"mitred ends beyond where its connections cut it",
       {{0, 0}, {5, 0}, {5.3, 0.3}, {-0.3, 0.3}},
       {square[0], square[1]},
       true,
       true},
      {"short of its axis where its connections cut it at the axis' ends",
       shortOfAxis,
       {square[0], square[1]},
       true,
       true},
      {"short of its axis at its start, beyond at its end",
       {{0.25, 0}, {5.25, 0}, {5.25, 0.3}, {0.25, 0.3}},
       {square[0], square[1]},
       true,
       true},
      {"a notch where another wall meets it",
       {{0, 0}, {5, 0}, {5, 0.3}, {3, 0.3}, {3, 0.15}, {2.7, 0.15}, {2.7, 0.3}, {0, 0.3}},
       {square[0], square[1]},
       true,
       true},
      {"shifted across its axis", {{0, 0.1}, {5, 0.1}, {5, 0.4}, {0, 0.4}}, {}, true, false},
      {"wider than its layer", {{0, -0.1}, {5, -0.1}, {5, 0.3}, {0, 0.3}}, {square[0], square[1]}, true, false},
      {"of one material, on its axis", rectangle, {}, false, false},
      {"of one material, short of its axis", shortOfAxis, {square[0], square[1]}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(OutlinedWall(c.outline, c.ends, c.layered));
    MoveTo("IfcWallStandardCase");
    Owned<hsaVNFormRecipeList_free> recipes;
    Owned<hsaVNWStringList_free> name;
    ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()), 0);
    EXPECT_EQ(hsaVNFormRecipe_isLinearRecipe(hsaVNFormRecipeList_getFormRecipe(recipes, 0)), c.standard);
    Owned<hsaVNBrepList_free> body;
    ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes, body.Out()), 0);
    DRange3d outline = DRange3d::Empty();
    for (const DPoint2d& p : c.outline) outline.Extend(DPoint3d{p.x, p.y, 2.5});
    outline.Extend(DPoint3d{c.outline[0].x, c.outline[0].y, 0});
    const DRange3d range = RangeOf(body);
    const double* got = &range.low.x;
    const double* want = &outline.low.x;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i] * kScale, 1e-6 * kScale) << "coordinate " << i;
    double volume = 0.0, area = 0.0;
    DPoint3d centroid;
    ASSERT_EQ(hsaVNBrepList_getMassProperties(body, &volume, &area, &centroid), 0);
    const double expected = Area(c.outline) * 2.5 * kScale * kScale * kScale;
    EXPECT_NEAR(volume, expected, 1e-6 * expected);
  }
}

// A body within half a millimetre of the layer the wall's axis and usage give is that standard wall,
// and one further off keeps its outline alone, whatever the file's length unit and the design's:
// half a millimetre is measured in host units of the design read into. In a file in millimetres it
// was half a micrometre, and a body a third of a millimetre off its layer kept its outline.
TEST_F(ImportBodies, AWallsBodyIsMeasuredAgainstItsLayerToHalfAMillimetreInAnyUnits) {
  const struct {
    const char* what;
    int master;
    double hostPerMetre;
  } designs[] = {{"a design in metres", 2075, 10000.0}, {"a design in the example's units", 2125, 1000.0}};
  const struct {
    const char* what;
    double perMetre;
  } files[] = {{"a file in metres", 1.0}, {"a file in millimetres", 1000.0}};
  const struct {
    double across;  // metres the body lies off its layer
    bool standard;
  } shifts[] = {{0.0, true}, {0.0003, true}, {-0.0004, true}, {0.002, false}, {-0.003, false}};
  for (const auto& design : designs) {
    for (const auto& file : files) {
      for (const auto& shift : shifts) {
        SCOPED_TRACE(std::string(design.what) + ", " + file.what + ", " + std::to_string(shift.across) + " m off");
        LoadDesignInUnits(design.master, design.hostPerMetre);
        // Host units a length unit of the file, as the import sets them.
        ASSERT_EQ(VNTarquenModel_setScaleUORsToMeters(m_model, design.hostPerMetre / file.perMetre), 0);
        const double y = shift.across;
        const std::vector<DPoint2d> outline = {{0, y}, {5, y}, {5, 0.3 + y}, {0, 0.3 + y}};
        Open(OutlinedWall(outline, {}, true, file.perMetre));
        MoveTo("IfcWallStandardCase");
        Owned<hsaVNFormRecipeList_free> recipes;
        Owned<hsaVNWStringList_free> name;
        ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()), 0);
        EXPECT_EQ(hsaVNFormRecipe_isLinearRecipe(hsaVNFormRecipeList_getFormRecipe(recipes, 0)), shift.standard);
        // Either way the body lies where the file has it, to within half a millimetre.
        Owned<hsaVNBrepList_free> body;
        ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes, body.Out()), 0);
        const DRange3d range = RangeOf(body);
        const double h = design.hostPerMetre, near = 0.0005 * h;
        EXPECT_NEAR(range.low.x, 0, near);
        EXPECT_NEAR(range.high.x, 5 * h, near);
        EXPECT_NEAR(range.low.y, y * h, near);
        EXPECT_NEAR(range.high.y, (0.3 + y) * h, near);
        EXPECT_NEAR(range.high.z, 2.5 * h, near);
      }
    }
  }
  VNTarquenModel_setScaleUORsToMeters(m_model, kScale);
}

}  // namespace

namespace {

// A flow terminal whose body maps a faceted cube of 1 m at the origin, with a drawing beside it
// of the representation `drawing` (#60), which may map its items (#50 ...).
std::string DrawnTerminal(const std::string& drawing, bool withBody = true) {
  std::string data =
      "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
      "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n#4=IFCLOCALPLACEMENT($,#3);\n"
      "#5=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,1.,$);\n";
  const char* corners[] = {"0.,0.,0.", "1.,0.,0.", "1.,1.,0.", "0.,1.,0.",
                           "0.,0.,1.", "1.,0.,1.", "1.,1.,1.", "0.,1.,1."};
  for (int i = 0; i < 8; ++i) data += Printf("#%d=IFCCARTESIANPOINT((%s));\n", 10 + i, corners[i]);
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  std::string faceRefs;
  for (int f = 0; f < 6; ++f) {
    const int id = 20 + 3 * f;
    data += Printf("#%d=IFCPOLYLOOP((#%d,#%d,#%d,#%d));\n#%d=IFCFACEOUTERBOUND(#%d,.T.);\n#%d=IFCFACE((#%d));\n", id,
                   10 + faces[f][0], 10 + faces[f][1], 10 + faces[f][2], 10 + faces[f][3], id + 1, id, id + 2, id + 1);
    faceRefs.append(faceRefs.empty() ? "" : ",").append("#").append(std::to_string(id + 2));
  }
  data +=
      "#40=IFCCLOSEDSHELL((" + faceRefs + "));\n#41=IFCFACETEDBREP(#40);\n" +
      "#42=IFCSHAPEREPRESENTATION($,'Body','Brep',(#41));\n#43=IFCREPRESENTATIONMAP(#3,#42);\n"
      "#44=IFCMAPPEDITEM(#43,#5);\n#45=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#44));\n" +
      drawing +
      (withBody ? "#46=IFCPRODUCTDEFINITIONSHAPE($,$,(#45,#60));\n" : "#46=IFCPRODUCTDEFINITIONSHAPE($,$,(#60));\n") +
      "#47=IFCFLOWTERMINAL('47vctVUKr0kugbFTf53O9L',$,'Terminal',$,$,#4,#46,$);\n";
  return data;
}

// A circle of 0.1 m about (2, 0) and a line from there to (3, 0), as a plan's set mapped into it.
constexpr const char* kMappedPlan =
    "#50=IFCCARTESIANPOINT((2.,0.));\n#51=IFCAXIS2PLACEMENT2D(#50,$);\n#52=IFCCIRCLE(#51,0.1);\n"
    "#53=IFCCARTESIANPOINT((3.,0.));\n#54=IFCPOLYLINE((#50,#53));\n#55=IFCGEOMETRICSET((#52,#54));\n"
    "#56=IFCSHAPEREPRESENTATION($,'Plan','GeometricSet',(#55));\n#57=IFCREPRESENTATIONMAP(#3,#56);\n"
    "#58=IFCMAPPEDITEM(#57,#5);\n#60=IFCSHAPEREPRESENTATION($,'Plan','MappedRepresentation',(#58));\n";
// A footprint of one open composite curve of a single line from (0, 0) to (2.1, 0).
constexpr const char* kFootprint =
    "#50=IFCCARTESIANPOINT((0.,0.));\n#51=IFCCARTESIANPOINT((2.1,0.));\n#52=IFCPOLYLINE((#50,#51));\n"
    "#53=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#52);\n#54=IFCCOMPOSITECURVE((#53),.F.);\n"
    "#55=IFCGEOMETRICCURVESET((#54));\n#60=IFCSHAPEREPRESENTATION($,'FootPrint','GeometricCurveSet',(#55));\n";

// A plan or footprint drawn beside a body is no part of it, whether the body and the drawing are
// mapped or not; a product drawn by nothing else comes in as its drawing.
TEST_F(ImportBodies, DrawingsBesideABodyAreNoPartOfIt) {
  const struct {
    const char* what;
    const char* drawing;
    bool withBody;
    DRange3d box;  // metres
    int type;      // of every brep read: 1 solid, 3 wire
  } cases[] = {
      {"a mapped plan of a circle and a line", kMappedPlan, true, {{0, 0, 0}, {1, 1, 1}}, 1},
      {"a footprint of an open composite curve", kFootprint, true, {{0, 0, 0}, {1, 1, 1}}, 1},
      {"a footprint alone", kFootprint, false, {{0, 0, 0}, {2.1, 0, 0}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(DrawnTerminal(c.drawing, c.withBody));
    MoveTo("IfcFlowTerminal");
    Owned<hsaVNBrepList_free> breps;
    vnidlist* ids = nullptr;  // the product's own
    bool shared = false;
    Transform mapping;
    ASSERT_EQ(VNTarquenModel_getBrep(m_model, breps.Out(), &ids, &m_iterator, &shared, &mapping, nullptr), 0);
    EXPECT_EQ(hsaVNBrepList_getType(breps), c.type);
    const DRange3d range = RangeOf(breps);
    const double* got = &range.low.x;
    const double* want = &c.box.low.x;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i] * kScale, 1e-6 * kScale) << "coordinate " << i;
    EXPECT_EQ(tarquen::testing::Problems(), std::vector<std::string>{});
  }
}

}  // namespace

namespace {

// A plate whose body holds a revolution of a 10 x 30 rectangle about an axis far off (as one writer
// draws a bent plate), beside an extrusion of the same rectangle when asked.
// A plate of the unread solid #31 (whose lines `unread` gives), alone or beside an extrusion 2 high.
std::string PlateWith(const std::string& unread, bool withExtrusion) {
  return std::string(
             "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
             "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n#4=IFCLOCALPLACEMENT($,#3);\n"
             "#5=IFCCARTESIANPOINT((0.,0.));\n#6=IFCAXIS2PLACEMENT2D(#5,$);\n"
             "#7=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,0.01,0.03);\n#8=IFCDIRECTION((0.,1.,0.));\n"
             "#9=IFCCARTESIANPOINT((1350.,0.,0.));\n#10=IFCAXIS1PLACEMENT(#9,#8);\n"
             "#12=IFCDIRECTION((0.,0.,1.));\n#13=IFCEXTRUDEDAREASOLID(#7,#3,#12,2.);\n") +
         unread +
         (withExtrusion ? "#14=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#31,#13));\n"
                        : "#14=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#31));\n") +
         "#15=IFCPRODUCTDEFINITIONSHAPE($,$,(#14));\n"
         "#16=IFCDISCRETEACCESSORY('16vctVUKr0kugbFTf53O9L',$,'Plate',$,$,#4,#15,$);\n";
}

struct UnreadSolidCase {
  const char* what;
  const char* lines;  // #31 and what it needs
  const char* named;  // as message 293 names it
};

// Swept solids the import has no reading of, and extrusions of profiles that draw no area.
const UnreadSolidCase kUnreadSolids[] = {
    {"revolution", "#31=IFCREVOLVEDAREASOLID(#7,#3,#10,0.0089);\n", "#31 IfcRevolvedAreaSolid"},
    {"trapezium profile",
     "#32=IFCTRAPEZIUMPROFILEDEF(.AREA.,$,#6,0.01,0.005,0.03,0.);\n#31=IFCEXTRUDEDAREASOLID(#32,#3,#12,2.);\n",
     "#31 IfcExtrudedAreaSolid of #32 IfcTrapeziumProfileDef"},
    {"derived profile",
     "#33=IFCCARTESIANTRANSFORMATIONOPERATOR2D($,$,#5,$);\n#32=IFCDERIVEDPROFILEDEF(.AREA.,$,#7,#33,$);\n"
     "#31=IFCEXTRUDEDAREASOLID(#32,#3,#12,2.);\n",
     "#31 IfcExtrudedAreaSolid of #32 IfcDerivedProfileDef"},
    {"centre-line profile",
     "#35=IFCCARTESIANPOINT((0.01,0.));\n#34=IFCPOLYLINE((#5,#35));\n"
     "#32=IFCCENTERLINEPROFILEDEF(.CURVE.,$,#34,0.001);\n#31=IFCEXTRUDEDAREASOLID(#32,#3,#12,2.);\n",
     "#31 IfcExtrudedAreaSolid of #32 IfcCenterLineProfileDef"},
};

// A solid the import has no reading of is left out of its body, and the log names it (and the
// profile that draws no area); what is beside it comes in, and a body of nothing else gives the
// product nothing.
TEST_F(ImportBodies, AnUnreadSolidIsNamedAndLeftOut) {
  for (const UnreadSolidCase& unread : kUnreadSolids) {
    // The same file read again is named again: what was shown belongs to the file that was read.
    for (const bool withExtrusion : {false, true, true}) {
      SCOPED_TRACE(std::string(unread.what) + (withExtrusion ? " beside an extrusion" : " alone"));
      Open(PlateWith(unread.lines, withExtrusion));
      MoveTo("IfcDiscreteAccessory");
      Owned<hsaVNFormRecipeList_free> recipes;
      Owned<hsaVNWStringList_free> name;
      const VNTarquenResult read = VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out());
      if (withExtrusion) {
        ASSERT_EQ(read, 0);
        ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
        Owned<hsaVNBrepList_free> body;
        ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes, body.Out()), 0);
        EXPECT_NEAR(RangeOf(body).high.z, 2 * kScale, 1e-6 * kScale);
      } else {
        EXPECT_EQ(recipes.get(), nullptr);
        Owned<hsaVNBrepList_free> breps;
        vnidlist* ids = nullptr;  // the product's own
        bool shared = false;
        Transform mapping;
        EXPECT_EQ(VNTarquenModel_getBrep(m_model, breps.Out(), &ids, &m_iterator, &shared, &mapping, nullptr), 32768);
      }
      EXPECT_EQ(tarquen::testing::Problems(),
                std::vector<std::string>{std::string("11: Solid ") + unread.named +
                                         " cannot be read and was left out; the items beside it are kept"});
    }
  }
}

}  // namespace
