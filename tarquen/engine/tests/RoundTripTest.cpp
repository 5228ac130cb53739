// Products of a small file imported into a design, exported again and the written file read back,
// all through the engine's C interface: each comes back where and as large as the file has it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/wstring.h>
#include <hsa/testing/owned.h>
#include <stepkit/testing/ifccheck_gtest.h>

#include "engine/ImportCurrent.h"
#include "engine/Model.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcBooleanOperand.h"
#include "ifc2x3/IfcBooleanResult.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcPolygonalBoundedHalfSpace.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "testing/FormDesign.h"
#include "testing/ImportFixture.h"

using hsa::testing::Owned;
using tarquen::testing::FormElement;
using tarquen::testing::ImportFixture;

namespace {

constexpr double kScale = tarquen::testing::UORS_PER_METRE;

template <class... Args>
std::string Printf(const char* format, Args... args) {
  char text[1024];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Lines of a file in metres, numbered from 100 on after the shared lines below.
class FileLines {
 public:
  // The project, the origin, the axes, a 5 x 0.2 m rectangle from the origin swept up 3 m (#12) and the
  // context of the shapes (#13).
  FileLines()
      : m_text(
            "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n"
            "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n"
            "#4=IFCDIRECTION((0.,0.,1.));\n#5=IFCDIRECTION((0.,0.,-1.));\n"
            "#6=IFCDIRECTION((1.,0.,0.));\n#7=IFCDIRECTION((-1.,0.,0.));\n"
            "#8=IFCCARTESIANPOINT((2.5,0.1));\n#9=IFCAXIS2PLACEMENT2D(#8,$);\n"
            "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,#9,5.,0.2);\n#12=IFCEXTRUDEDAREASOLID(#10,#3,#4,3.);\n"
            "#13=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#3,$);\n") {}
  int Add(const std::string& entity) {
    m_text += Printf("#%d=%s;\n", m_next, entity.c_str());
    return m_next++;
  }
  static std::string Ref(int n) { return "#" + std::to_string(n); }
  // A plane through (0, 0, z) or (x, 0, 0) with that normal (#4 to #7).
  int Plane(double x, double z, int normal) {
    const int point = Add(Printf("IFCCARTESIANPOINT((%.17g,0.,%.17g))", x, z));
    // A vertical plane's x axis is the vertical.
    const std::string ref = normal == 6 || normal == 7 ? ",#4" : ",$";
    return Add("IFCPLANE(" + Ref(Add("IFCAXIS2PLACEMENT3D(" + Ref(point) + "," + Ref(normal) + ref + ")")) + ")");
  }
  // A closed polyline around the wall, 1 m off it, in the plane of the half-space's position.
  int Around() {
    std::string points;
    for (const auto& [x, y] : {std::pair{-1.0, -1.0}, {6.0, -1.0}, {6.0, 1.2}, {-1.0, 1.2}, {-1.0, -1.0}})
      points += (points.empty() ? "" : ",") + Ref(Add(Printf("IFCCARTESIANPOINT((%.17g,%.17g))", x, y)));
    return Add("IFCPOLYLINE((" + points + "))");
  }
  // A wall whose body is the item, placed at (0, y, 0).
  void Wall(const char* globalId, double y, int item, const char* type) {
    const int place =
        Add("IFCLOCALPLACEMENT($," +
            Ref(Add("IFCAXIS2PLACEMENT3D(" + Ref(Add(Printf("IFCCARTESIANPOINT((0.,%.17g,0.))", y))) + ",$,$)")) + ")");
    const int shape = Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" +
                          Ref(Add(Printf("IFCSHAPEREPRESENTATION(#13,'Body','%s',(#%d))", type, item))) + "))");
    Add(Printf("IFCWALL('%s',$,'Wall',$,$,#%d,#%d,$)", globalId, place, shape));
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
  int m_next = 100;
};

class RoundTrip : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadMetreDesign();
  }
  // What the import reads of a product: its body's range and the corners of the boundaries of its
  // bounded half-spaces (host units).
  struct Measured {
    DRange3d range = DRange3d::Empty();
    std::vector<DPoint3d> corners;
    // The corners of each boundary, the outermost clip of the chain first.
    std::vector<std::vector<DPoint3d>> boundaries;
  };
  // Imports every product of the file as forms of the active design, and gives what it read of each
  // by GlobalId.
  std::map<std::string, Measured> Import(const std::string& data) {
    Open(data);
    return ReadProducts(true);
  }
  // Exports each form imported as that class to a file of the test, checked, and gives its path.
  std::string Export(const wchar_t* className) {
    Reopen();
    OpenForWrite("back");
    AddOwnerAndDefaults();
    for (uint32_t position : m_positions) {
      FormElement form(position);
      vnformrecipelist* recipes = form.recipes.Release();
      EXPECT_EQ(
          VNTarquenModel_addFormRecipes(m_model, nullptr, &recipes, className, L"ifc", form.element, nullptr, 1.0, 0.0,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false),
          0)
          << position;
      hsaVNFormRecipeList_free(&recipes);
    }
    EXPECT_EQ(VNTarquenModel_save(m_model), 0);
    const std::string path = pw::ToUtf8(m_scratch->W("back.ifc"));
    // web-ifc meshes it below.
    hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
    return path;
  }
  // What the import reads back of the products of a written file, by GlobalId.
  std::map<std::string, Measured> ReadBack(const std::string& path) {
    Reopen();
    EXPECT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(path).c_str(), false), 0);
    EXPECT_EQ(VNTarquenModel_initIterator(m_model, &m_iterator), 0);
    return ReadProducts(false);
  }
  // Metres, the file's.
  static void ExpectRange(const DRange3d& range, const DRange3d& expected, const char* what) {
    const double got[6] = {range.low.x, range.low.y, range.low.z, range.high.x, range.high.y, range.high.z};
    const double want[6] = {expected.low.x,  expected.low.y,  expected.low.z,
                            expected.high.x, expected.high.y, expected.high.z};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i] / kScale, want[i], 1e-3) << what << ", coordinate " << i;
  }

 private:
  std::map<std::string, Measured> ReadProducts(bool save) {
    std::map<std::string, Measured> read;
    for (; !CurrentClass().empty(); VNTarquenModel_nextIterator(m_model, &m_iterator)) {
      ifc2x3::IfcProduct* product = ImportCurrentProduct(m_model, &m_iterator);
      Owned<hsaVNFormRecipeList_free> recipes;
      Owned<hsaVNWStringList_free> name;
      if (!product || VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()) != 0 || !recipes)
        continue;
      Measured& measured = read[product->GlobalId()];
      Owned<hsaVNBrepList_free> body;
      if (hsaVNFormRecipeList_getBrepList(recipes, body.Out()) == 0 && body)
        hsaVNBrepList_getRange(body, &measured.range);
      measured.boundaries = BoundaryCorners(product, m_model->uorScale);
      for (const auto& boundary : measured.boundaries)
        measured.corners.insert(measured.corners.end(), boundary.begin(), boundary.end());
      if (!save) continue;
      EXPECT_TRUE(hsaVNModelRef_saveFormRecipeList(hsaModelRef_getActive(), recipes)) << product->GlobalId();
      m_positions.push_back(hsaModelRef_getEof(hsaModelRef_getActive()) - 1);
    }
    return read;
  }
  // Where the corners of the product's bounded half-spaces lie, seen from above (z 0): each
  // boundary's points without the one closing it, placed by its position and the product's
  // placement; one list per boundary, the outermost first.
  static std::vector<std::vector<DPoint3d>> BoundaryCorners(ifc2x3::IfcProduct* product, double scale) {
    std::vector<std::vector<DPoint3d>> corners;
    Transform placement;
    auto* shape = product->Representation();
    if (!shape || product->GetPlacementTransform(&placement, scale) != 0) return corners;
    const auto representations = shape->Representations();
    for (size_t r = 0; r < representations.size(); ++r) {
      ifc2x3::IfcRepresentation* representation = representations[r];
      if (!representation || representation->Items().empty()) continue;
      auto* result = rose_cast<ifc2x3::IfcBooleanResult>(representation->Items()[0]);
      for (; result; result = result->FirstOperand()._IfcBooleanResult()) {
        auto* half = result->SecondOperand()._IfcHalfSpaceSolid<ifc2x3::IfcPolygonalBoundedHalfSpace>();
        auto* boundary = half ? rose_cast<ifc2x3::IfcPolyline>(half->PolygonalBoundary()) : nullptr;
        Transform position;
        if (!boundary || !half->Position() || half->Position()->GetTransform(&position, scale) != 0) continue;
        const auto points = boundary->Points();
        corners.emplace_back();
        for (size_t i = 0; i + 1 < points.size(); ++i) {
          const auto xy = points[i]->Coordinates();
          DPoint3d corner = (placement * position).Multiply(DPoint3d{xy[0] * scale, xy[1] * scale, 0});
          corner.z = 0;
          corners.back().push_back(corner);
        }
      }
    }
    return corners;
  }
  // The model closed and made again, to be opened anew.
  void Reopen() {
    VNTarquenModel_freeIterator(m_model, &m_iterator);
    m_iterator = nullptr;
    ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
    VNTarquenModel_free(&m_model);
    m_model = VNTarquenModel_construct(m_parser);
    ASSERT_NE(m_model, nullptr);
    VNTarquenModel_setScaleUORsToMeters(m_model, kScale);
  }

  std::vector<uint32_t> m_positions;
};

// A wall clipped by a half-space of each kind the import reads, the plane's normal either way to
// the material the half-space holds, is clipped alike once exported again.
TEST_F(RoundTrip, EveryKindOfHalfSpaceClipsTheWallItClippedInTheFile) {
  FileLines f;
  const auto clip = [&](int halfSpace) {
    return f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#12," + FileLines::Ref(halfSpace) + ")");
  };
  const auto bounded = [&](double z, int normal, const char* flag) {
    return f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + FileLines::Ref(f.Plane(0, z, normal)) + "," + flag + ",#3," +
                 FileLines::Ref(f.Around()) + ")");
  };
  const struct {
    const char* what;
    const char* globalId;
    int item;
    DRange3d box;  // of the wall at y = 0
  } cases[] = {
      {"unbounded, normal into what it takes",
       "0ClipPlaneUp0000000001",
       clip(f.Add("IFCHALFSPACESOLID(" + FileLines::Ref(f.Plane(0, 2.5, 4)) + ",.F.)")),
       {{0, 0, 0}, {5, 0.2, 2.5}}},
      {"unbounded, normal out of what it takes",
       "0ClipPlaneDown00000001",
       clip(f.Add("IFCHALFSPACESOLID(" + FileLines::Ref(f.Plane(0, 2.5, 5)) + ",.T.)")),
       {{0, 0, 0}, {5, 0.2, 2.5}}},
      {"unbounded, across the sweep",
       "0ClipPlaneEnd000000001",
       clip(f.Add("IFCHALFSPACESOLID(" + FileLines::Ref(f.Plane(4, 0, 6)) + ",.F.)")),
       {{0, 0, 0}, {4, 0.2, 3}}},
      {"boxed",
       "0ClipBoxed000000000001",
       clip(f.Add("IFCBOXEDHALFSPACE(" + FileLines::Ref(f.Plane(0, 2.5, 4)) + ",.F.," +
                  FileLines::Ref(f.Add("IFCBOUNDINGBOX(" + FileLines::Ref(f.Add("IFCCARTESIANPOINT((-1.,-1.,2.))")) +
                                       ",7.,2.2,2.)")) +
                  ")")),
       {{0, 0, 0}, {5, 0.2, 2.5}}},
      {"bounded, normal into what it takes",
       "0ClipBoundedUp00000001",
       clip(bounded(2, 4, ".F.")),
       {{0, 0, 0}, {5, 0.2, 2}}},
      {"bounded, normal out of what it takes",
       "0ClipBoundedDown000001",
       clip(bounded(2, 5, ".T.")),
       {{0, 0, 0}, {5, 0.2, 2}}},
      {"bounded, taking the foot", "0ClipBoundedFoot000001", clip(bounded(0.5, 5, ".F.")), {{0, 0, 0.5}, {5, 0.2, 3}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) f.Wall(cases[i].globalId, 2.0 * i, cases[i].item, "Clipping");

  const std::map<std::string, Measured> imported = Import(f.Text());
  const std::string path = Export(L"IfcWall");
  const std::map<std::string, Measured> back = ReadBack(path);
  const hsa::testing::ProductBoxes boxes = hsa::testing::ReadProductBoxes(path);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    DRange3d expected = c.box;
    expected.low.y += 2.0 * i;
    expected.high.y += 2.0 * i;
    ASSERT_EQ(imported.count(c.globalId), 1u);
    ExpectRange(imported.at(c.globalId).range, expected, "imported");
    ASSERT_EQ(back.count(c.globalId), 1u);
    ExpectRange(back.at(c.globalId).range, expected, "exported again");
    if (!boxes.available) continue;
    ASSERT_EQ(boxes.byGlobalId.count(c.globalId), 1u);
    const double* box = boxes.byGlobalId.at(c.globalId).box;
    ExpectRange(
        {{box[0] * kScale, box[1] * kScale, box[2] * kScale}, {box[3] * kScale, box[4] * kScale, box[5] * kScale}},
        expected, "as web-ifc meshes it");
  }
}

// Bounded half-spaces of one wall meeting edge to edge, one around the other's outline, come back
// with the corners the file gives them: they meet where they met, and no sliver of the wall rises
// between them.
TEST_F(RoundTrip, ChainedBoundedHalfSpacesKeepTheCornersOfTheirBoundaries) {
  FileLines f;
  const auto boundary = [&](const std::vector<std::pair<double, double>>& corners) {
    std::string points;
    for (size_t i = 0; i <= corners.size(); ++i) {
      const auto& [x, y] = corners[i % corners.size()];
      points += (points.empty() ? "" : ",") + FileLines::Ref(f.Add(Printf("IFCCARTESIANPOINT((%.17g,%.17g))", x, y)));
    }
    return f.Add("IFCPOLYLINE((" + points + "))");
  };
  const auto bounded = [&](double z, int polyline) {
    return f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + FileLines::Ref(f.Plane(0, z, 4)) + ",.F.,#3," +
                 FileLines::Ref(polyline) + ")");
  };
  // Above 2.5 m right of the line y = x - 2 across the wall, above 2 m left of it: the first
  // boundary runs around the second, whose middle lies within it.
  const int right = bounded(2.5, boundary({{1.8, -0.2}, {6, -0.2}, {6, 1.2}, {3.2, 1.2}}));
  const int around =
      bounded(2, boundary({{-1, -1}, {20, -1}, {20, -0.2}, {1.8, -0.2}, {3.2, 1.2}, {20, 1.2}, {20, 2}, {-1, 2}}));
  const int inner = f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#12," + FileLines::Ref(right) + ")");
  const int outer =
      f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + FileLines::Ref(inner) + "," + FileLines::Ref(around) + ")");
  const char* globalId = "0ClipChainedBounded001";
  f.Wall(globalId, 0, outer, "Clipping");

  const std::map<std::string, Measured> imported = Import(f.Text());
  const std::map<std::string, Measured> back = ReadBack(Export(L"IfcWall"));
  ASSERT_EQ(imported.count(globalId), 1u);
  ASSERT_EQ(back.count(globalId), 1u);
  const DRange3d box{{0, 0, 0}, {5, 0.2, 2.5}};
  ExpectRange(imported.at(globalId).range, box, "imported");
  ExpectRange(back.at(globalId).range, box, "exported again");
  std::vector<DPoint3d> written = back.at(globalId).corners;
  const std::vector<DPoint3d>& given = imported.at(globalId).corners;
  ASSERT_EQ(given.size(), 12u);
  ASSERT_EQ(written.size(), given.size());
  for (const DPoint3d& corner : given) {
    SCOPED_TRACE(testing::Message() << "corner " << corner.x / kScale << ", " << corner.y / kScale);
    const auto match = std::find_if(written.begin(), written.end(), [&](const DPoint3d& p) {
      return std::fabs(p.x - corner.x) < 1e-6 * kScale && std::fabs(p.y - corner.y) < 1e-6 * kScale;
    });
    ASSERT_NE(match, written.end());
    written.erase(match);
  }
}

// A chain of bounded half-spaces is written back nested as the file nests it, each level cutting
// with the boundary the file gives that level: a reader that cuts one half-space at a time then
// draws the body the file draws (one drew a gable wall of House.ifc 0.19 m too wide from the chain
// written in reverse).
TEST_F(RoundTrip, ChainedBoundedHalfSpacesAreNestedAsTheFileNestsThem) {
  FileLines f;
  const auto bounded = [&](double z, double fromX, double toX) {
    std::string points;
    for (const auto& [x, y] : {std::pair{fromX, -1.0}, {toX, -1.0}, {toX, 1.2}, {fromX, 1.2}, {fromX, -1.0}})
      points += (points.empty() ? "" : ",") + FileLines::Ref(f.Add(Printf("IFCCARTESIANPOINT((%.17g,%.17g))", x, y)));
    return f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + FileLines::Ref(f.Plane(0, z, 4)) + ",.F.,#3," +
                 FileLines::Ref(f.Add("IFCPOLYLINE((" + points + "))")) + ")");
  };
  // Innermost the right end above 2.8 m, then the left end above 2.6 m, outermost the middle above 2.4 m.
  int chain = 12;
  for (const int halfSpace : {bounded(2.8, 4, 6), bounded(2.6, -1, 1), bounded(2.4, 2, 3)})
    chain =
        f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + FileLines::Ref(chain) + "," + FileLines::Ref(halfSpace) + ")");
  const char* globalId = "0ClipChainNested000001";
  f.Wall(globalId, 0, chain, "Clipping");

  const std::map<std::string, Measured> imported = Import(f.Text());
  const std::map<std::string, Measured> back = ReadBack(Export(L"IfcWall"));
  ASSERT_EQ(imported.count(globalId), 1u);
  ASSERT_EQ(back.count(globalId), 1u);
  const DRange3d box{{0, 0, 0}, {5, 0.2, 3}};
  ExpectRange(imported.at(globalId).range, box, "imported");
  ExpectRange(back.at(globalId).range, box, "exported again");
  const auto& given = imported.at(globalId).boundaries;
  const auto& written = back.at(globalId).boundaries;
  ASSERT_EQ(given.size(), 3u);
  ASSERT_EQ(written.size(), given.size());
  for (size_t level = 0; level < given.size(); ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level << " from the outermost");
    ASSERT_EQ(written[level].size(), given[level].size());
    for (const DPoint3d& corner : given[level]) {
      SCOPED_TRACE(testing::Message() << "corner " << corner.x / kScale << ", " << corner.y / kScale);
      EXPECT_TRUE(std::any_of(written[level].begin(), written[level].end(), [&](const DPoint3d& p) {
        return std::fabs(p.x - corner.x) < 1e-6 * kScale && std::fabs(p.y - corner.y) < 1e-6 * kScale;
      }));
    }
  }
}

}  // namespace
