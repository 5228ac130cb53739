// Doors and windows of a file as the import reads them, through the C interface: the frame carries
// each solid of the product's body once, and is shared, by name, only with products whose bodies
// are alike.
#include <string>
#include <vector>

#include <hostdata/FrameBodies.h>
#include <hsa/core/element.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testing/owned.h>

#include "testing/ImportFixture.h"

using hsa::testing::Owned;
using tarquen::testing::ImportFixture;

namespace {

constexpr double kScale = tarquen::testing::UORS_PER_METRE;

// Metres. #13: a window's body map, a pane 1 wide, 0.1 deep and 1 high; #17: the same 2 high;
// #22: a plan symbol's map, a line 1 long; #33: a door's body map of three solids, two jambs 0.05
// wide and 2.1 high and a head 0.05 high between them (1 wide, 0.1 deep).
constexpr const char* kMaps = R"(#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);
#2=IFCCARTESIANPOINT((0.,0.,0.));
#3=IFCAXIS2PLACEMENT3D(#2,$,$);
#4=IFCDIRECTION((0.,0.,1.));
#5=IFCCARTESIANPOINT((0.5,0.05));
#6=IFCAXIS2PLACEMENT2D(#5,$);
#7=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,1.,0.1);
#10=IFCEXTRUDEDAREASOLID(#7,#3,#4,1.);
#11=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#10));
#13=IFCREPRESENTATIONMAP(#3,#11);
#14=IFCEXTRUDEDAREASOLID(#7,#3,#4,2.);
#15=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#14));
#17=IFCREPRESENTATIONMAP(#3,#15);
#18=IFCCARTESIANPOINT((0.,0.));
#19=IFCCARTESIANPOINT((1.,0.));
#20=IFCPOLYLINE((#18,#19));
#21=IFCGEOMETRICSET((#20));
#22=IFCSHAPEREPRESENTATION($,'Plan','GeometricSet',(#21));
#23=IFCREPRESENTATIONMAP(#3,#22);
#24=IFCCARTESIANPOINT((0.025,0.05));
#25=IFCAXIS2PLACEMENT2D(#24,$);
#26=IFCRECTANGLEPROFILEDEF(.AREA.,$,#25,0.05,0.1);
#27=IFCEXTRUDEDAREASOLID(#26,#3,#4,2.1);
#28=IFCCARTESIANPOINT((0.95,0.,0.));
#29=IFCAXIS2PLACEMENT3D(#28,$,$);
#30=IFCEXTRUDEDAREASOLID(#26,#29,#4,2.1);
#31=IFCCARTESIANPOINT((0.,0.,2.05));
#32=IFCAXIS2PLACEMENT3D(#31,$,$);
#34=IFCEXTRUDEDAREASOLID(#7,#32,#4,0.05);
#35=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#27,#30,#34));
#33=IFCREPRESENTATIONMAP(#3,#35);
)";

// Product `n` of a class at x = 2n metres, its instances from #100 + 20n: a body of the map (or, for
// map 0, of its own extrusion of the pane) through an operator of that scale, and with `plan` the
// plan map's line through an operator of its own.
std::string Product(int n, const char* className, int map, double scale, bool plan) {
  const int b = 100 + 20 * n;
  const auto at = [&](int k) { return "#" + std::to_string(b + k); };
  std::string data;
  data += at(0) + "=IFCCARTESIANPOINT((" + std::to_string(2 * n) + ".,0.,0.));\n";
  data += at(1) + "=IFCAXIS2PLACEMENT3D(" + at(0) + ",$,$);\n";
  data += at(2) + "=IFCLOCALPLACEMENT($," + at(1) + ");\n";
  data += at(3) + "=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2," + std::to_string(scale) + ",$);\n";
  if (map != 0) {
    data += at(4) + "=IFCMAPPEDITEM(#" + std::to_string(map) + "," + at(3) + ");\n";
    data += at(5) + "=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(" + at(4) + "));\n";
  } else {
    data += at(4) + "=IFCEXTRUDEDAREASOLID(#7,#3,#4,1.);\n";
    data += at(5) + "=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(" + at(4) + "));\n";
  }
  std::string representations = at(5);
  if (plan) {
    data += at(6) + "=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,1.,$);\n";
    data += at(7) + "=IFCMAPPEDITEM(#23," + at(6) + ");\n";
    data += at(8) + "=IFCSHAPEREPRESENTATION($,'Plan','MappedRepresentation',(" + at(7) + "));\n";
    representations += "," + at(8);
  }
  data += at(9) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + representations + "));\n";
  data += at(10) + "=" + className + "('" + std::to_string(b) + "vctVUKr0kugbFTf53O9L',$,'P" + std::to_string(n) +
          "',$,$," + at(2) + "," + at(9) + ",$,$,$);\n";
  return data;
}

class ImportFrames : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadMetreDesign();
  }
  // The frame of the current product, with whether it is shared and its mapping.
  struct Read {
    Owned<hsaVNFrameList_free> frames;
    bool shared = false;
    Transform mapping = Transform::Identity();
    vnframe* Frame() const { return hsaVNFrameList_getFrame(frames.get(), 0); }
    std::string Name() const {
      wchar_t name[64] = {};
      return Frame() && hsaVNFrame_getName(Frame(), name, 64) == 0 ? pw::ToUtf8(name) : std::string();
    }
  };
  void ReadFrame(Read* read) {
    Owned<hsaVNWStringList_free> name;
    ASSERT_EQ(VNTarquenModel_getFrame(m_model, read->frames.Out(), &m_iterator, false, &read->shared, &read->mapping,
                                      name.Out()),
              0);
    ASSERT_NE(read->Frame(), nullptr);
  }
};

// A frame carries the product's body as its 3D elements and takes no form recipes of the same
// solids beside them, which both exports would write again: the bodies a frame gives are the
// body's solids, once each, as large as the file's.
TEST_F(ImportFrames, AFrameCarriesEachSolidOfItsBodyOnce) {
  const struct {
    const char* product;
    int solids;
    double volume;  // cubic metres
  } cases[] = {
      {"IfcDoor #110", 3, 2 * 0.05 * 0.1 * 2.1 + 1.0 * 0.1 * 0.05},
      {"IfcWindow #130", 1, 1.0 * 0.1 * 1.0},
  };
  Open(std::string(kMaps) + Product(0, "IFCDOOR", 33, 1.0, true) + Product(1, "IFCWINDOW", 13, 1.0, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    ASSERT_NO_FATAL_FAILURE(MoveTo(std::string(c.product).substr(0, std::string(c.product).find(' '))));
    ASSERT_EQ(CurrentClass(), c.product);
    Read read;
    ASSERT_NO_FATAL_FAILURE(ReadFrame(&read));
    Owned<hsaVNFormRecipeList_free> recipes;
    if (hsaVNFrame_getFormRecipeList(read.Frame(), recipes.Out()) == 0) {
      EXPECT_EQ(hsaVNFormRecipeList_getCount(recipes), 0);
    }
    Owned<hsaElmdscr_freeAll> elements;
    ASSERT_EQ(hsaVNFrame_get3DElmdscr(read.Frame(), elements.Out()), 0);
    int count = 0;
    for (const KCElementDescr* e = elements; e; e = e->next) ++count;
    EXPECT_EQ(count, c.solids);
    Owned<hsaVNBrepList_free> bodies(hostdata::OwnFrameBodies(read.Frame()));
    ASSERT_NE(bodies.get(), nullptr);
    EXPECT_EQ(hsaVNBrepList_getCount(bodies), c.solids);
    double volume = 0;
    ASSERT_EQ(hsaVNBrepList_getMassProperties(bodies, &volume, nullptr, nullptr), 0);
    EXPECT_NEAR(volume, c.volume * kScale * kScale * kScale, 1e-6 * c.volume * kScale * kScale * kScale);
  }
}

// Windows of one plan symbol share a frame, named by the body they show, only where their bodies
// are alike: those that map one body map without stretching it (the map's frame, moved to each
// by its mapping), a body map of another size or one stretched by its operator each a frame of
// its own. A body of the product's own shares nothing through the plan's map.
TEST_F(ImportFrames, AFrameIsSharedOnlyByProductsOfAlikeBodies) {
  const struct {
    int map;
    double scale;
    const char* name;  // of the frame; empty when it is not shared
    double x;          // of the mapping handed out, metres
  } cases[] = {
      {13, 1.0, "IfcShared#11", 0},   // the pane
      {13, 1.0, "IfcShared#11", 2},   // the same pane two metres on
      {17, 1.0, "IfcShared#15", 4},   // twice as high
      {13, 2.0, "IfcShared#164", 6},  // the pane stretched: its own mapped item
      {0, 1.0, "", 8},                // a body of its own: its own body representation
  };
  std::string data = kMaps;
  for (int n = 0; n < static_cast<int>(std::size(cases)); ++n)
    data += Product(n, "IFCWINDOW", cases[n].map, cases[n].scale, true);
  Open(data);
  for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(MoveTo("IfcWindow"));
    ASSERT_EQ(CurrentClass(), "IfcWindow #" + std::to_string(110 + 20 * n));
    Read read;
    ASSERT_NO_FATAL_FAILURE(ReadFrame(&read));
    EXPECT_EQ(read.Name(), cases[n].name);
    EXPECT_EQ(read.shared, *cases[n].name != 0);
    EXPECT_NEAR(read.mapping.form3d[0][3], cases[n].x * kScale, 1e-6);
    EXPECT_NEAR(read.mapping.form3d[0][0], cases[n].scale, 1e-9);
    if (n + 1 < static_cast<int>(std::size(cases))) {
      ASSERT_EQ(VNTarquenModel_nextIterator(m_model, &m_iterator), 0);
    }
  }
}

}  // namespace
