// Bodies of products of a file as the import reads them, through the C interface: the layers of a
// layered slab, each as thick and where the file puts it.
#include <cstdio>
#include <string>
#include <vector>

#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/testing/owned.h>

#include "testing/ImportFixture.h"

using hsa::testing::Owned;
using tarquen::testing::ImportFixture;

namespace {

constexpr double kScale = tarquen::testing::UORS_PER_METRE;

constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 10000}, "elements": []}]})";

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
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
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

}  // namespace
