// Sample files of other tools read back through the import's C interface:
// every product the walk offers, counted by class, against the counts the
// samples' notes give; standard walls measured against the file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/port/wstring.h>
#include <hsa/testing/owned.h>

#include "engine/ImportCurrent.h"
#include "ifc2x3/IfcBooleanOperand.h"
#include "ifc2x3/IfcBooleanResult.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcMaterialLayer.h"
#include "ifc2x3/IfcMaterialLayerSet.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using hsa::testing::Owned;
using tarquen::testing::ModelFixture;
using tarquen::testing::Rows;

namespace {

struct Sample {
  const char* file;
  int storeys;
  std::map<std::string, int> products;  // direct instances of these classes
};

class ImportSamples : public ModelFixture, public ::testing::WithParamInterface<Sample> {
 protected:
  static size_t Count(RoseDesign* design, RoseDomain* domain) {
    RoseCursor cursor(design, domain);
    return cursor.Size();
  }
  // Opens the sample as the import does; false when the samples are not here.
  bool Open() {
    const std::string path = std::string(HSA_SAMPLES_DIR) + "/" + GetParam().file;
    if (!std::filesystem::exists(path)) return false;
    std::wstring wide = pw::FromUtf8(path);
    EXPECT_EQ(VNTarquenModel_preloadFile(wide.data(), nullptr), VNIFCSchema_IFC2X3);
    EXPECT_EQ(VNTarquenModel_open(m_model, wide.c_str(), false), 0);
    return true;
  }
  // Walks every product the import's iterator offers, with its class and number.
  template <class Visit>
  void ForEachProduct(Visit&& visit) {
    void* iterator = nullptr;
    ASSERT_EQ(VNTarquenModel_initIterator(m_model, &iterator), 0);
    size_t walked = 0;
    do {
      Owned<hsaVNWStringList_free> className, globalId;
      int number = 0;
      ASSERT_EQ(VNTarquenModel_getIteratorInfo(m_model, &iterator, &number, className.Out(), globalId.Out()), 0);
      ASSERT_NE(className.get(), nullptr) << "after " << walked << " products";
      ++walked;
      visit(&iterator, pw::ToUtf8(hsaVNWStringList_getFirst(className)), number);
    } while (VNTarquenModel_nextIterator(m_model, &iterator) == 0);
    VNTarquenModel_freeIterator(m_model, &iterator);
  }
};

TEST_P(ImportSamples, EveryProductIsWalkedOnceWithItsClass) {
  const Sample& sample = GetParam();
  if (!Open()) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  EXPECT_EQ(VNTarquenModel_getStoreyCount(m_model), sample.storeys);

  std::map<std::string, int> walked;
  size_t total = 0;
  Rows rows(hsaListModel_create(3));
  ForEachProduct([&](void** iterator, const std::string& className, int number) {
    ++walked[className];
    ++total;
    // The readers of names and attributes take whatever the file holds.
    Owned<hsaVNWStringList_free> storey, building, found, sets;
    EXPECT_EQ(VNTarquenModel_getObjectInfoFromIterator(m_model, iterator, storey.Out(), building.Out(), found.Out(),
                                                       sets.Out()),
              0);
    EXPECT_EQ(VNTarquenModel_getObjectInfoModel(m_model, iterator, rows.get()), 0);
    vnid* id = nullptr;
    EXPECT_EQ(VNTarquenModel_getId(m_model, &id, iterator), 0);
    EXPECT_NE(id, nullptr) << "#" << number;
  });

  for (const auto& [className, count] : sample.products) EXPECT_EQ(walked[className], count) << className;
  for (const char* never : {"IfcBuildingStorey", "IfcBuilding", "IfcOpeningElement"})
    EXPECT_EQ(walked.count(never), 0u) << never;
  RoseDesign* design = Design();
  const size_t left = Count(design, ifc2x3::IfcBuildingStorey::Domain()) +
                      Count(design, ifc2x3::IfcBuilding::Domain()) + Count(design, ifc2x3::IfcOpeningElement::Domain());
  EXPECT_EQ(total + left, static_cast<size_t>(VNTarquenModel_getProductCount(m_model)));
}

// The host volume of recipes or breps: of solids their volume; of sheets the
// volume their faces enclose, since faces meeting at T-junctions (as other
// tools write surface models) stay sheets in the host.
double HostVolume(vnbreplist* breps) {
  Owned<hsaVNBrepList_free> solids, sheets, wires;
  if (!breps || hsaVNBrepList_splitByType(breps, solids.Out(), sheets.Out(), wires.Out()) != 0) return 0.0;
  double volume = 0.0, area = 0.0;
  DPoint3d centroid;
  if (hsaVNBrepList_getCount(solids) > 0 && hsaVNBrepList_getMassProperties(solids, &volume, &area, &centroid) != 0)
    return 0.0;
  Owned<hsaVNPolyList_free> faces;
  double enclosed = 0.0;
  DRange3d range;
  if (hsaVNBrepList_getCount(sheets) > 0 && hsaVNBrepList_getPolyList(sheets, faces.Out(), 0) == 0 &&
      hsaVNBrepList_getRange(sheets, &range) == 0)
    hsaVNPolyList_getVolumeUnChecked(faces, &range.low, &enclosed);
  return volume + std::fabs(enclosed);
}

TEST_P(ImportSamples, EveryBuildingElementAndSpaceHasABody) {
  const Sample& sample = GetParam();
  if (!Open()) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  double angleScale = 0.0;
  ASSERT_EQ(VNTarquenModel_computeScaleAngleToRadians(m_model, &angleScale), 0);
  VNTarquenModel_setScaleAngleToRadians(m_model, angleScale);

  const std::set<std::string> bodies{"IfcWall", "IfcWallStandardCase", "IfcSlab", "IfcDoor", "IfcWindow", "IfcSpace"};
  std::map<std::string, int> read;
  ForEachProduct([&](void** iterator, const std::string& type, int number) {
    if (!bodies.count(type)) return;
    // Recipes whose body the host cannot make (as a clip tool grazing a face
    // can leave it) give way to the breps, as they do on import.
    Owned<hsaVNFormRecipeList_free> recipes;
    Owned<hsaVNWStringList_free> name;
    double volume = 0.0;
    if (VNTarquenModel_getFormRecipe(m_model, recipes.Out(), iterator, name.Out()) == 0) {
      Owned<hsaVNBrepList_free> breps;
      if (hsaVNFormRecipeList_getBrepList(recipes, breps.Out()) == 0) volume = HostVolume(breps);
    }
    if (!(volume > 0.0)) {
      Owned<hsaVNBrepList_free> breps;
      bool shared = false;
      Transform mapping = Transform::Identity();
      EXPECT_EQ(VNTarquenModel_getBrep(m_model, breps.Out(), nullptr, iterator, &shared, &mapping, nullptr), 0)
          << type << " #" << number;
      volume = HostVolume(breps);
    }
    EXPECT_GT(volume, 0.0) << type << " #" << number;
    ++read[type];
  });
  for (const auto& [className, count] : sample.products)
    if (bodies.count(className)) {
      EXPECT_EQ(read[className], count) << className;
    }
}

// A standard wall as the file gives it: the depth of the extrusion its body
// sweeps (clipped or not) and the thicknesses of its layers.
struct WallInTheFile {
  double depth = -1.0;
  std::vector<double> layers;
};

WallInTheFile WallOfTheFile(ifc2x3::IfcProduct* wall) {
  using namespace ifc2x3;
  WallInTheFile out;
  IfcProductRepresentation* shape = wall->Representation();
  const auto representations = shape ? shape->Representations() : decltype(shape->Representations())();
  for (size_t i = 0; i < representations.size(); ++i) {
    IfcRepresentation* body = representations[i];
    if (!body || !body->isset_RepresentationIdentifier() || std::string(body->RepresentationIdentifier()) != "Body" ||
        body->Items().size() != 1)
      continue;
    IfcRepresentationItem* item = body->Items()[0];
    auto* extrusion = rose_cast<IfcExtrudedAreaSolid>(item);
    for (auto* clipped = rose_cast<IfcBooleanResult>(item); clipped && !extrusion;) {
      const IfcBooleanOperand first = clipped->FirstOperand();
      extrusion = first.template _IfcSolidModel<IfcExtrudedAreaSolid>();
      clipped = first._IfcBooleanResult();
    }
    if (extrusion) out.depth = extrusion->Depth();
  }
  IfcMaterialLayerSetUsage* usage = wall->GetMaterial()._IfcMaterialLayerSetUsage();
  if (IfcMaterialLayerSet* set = usage ? usage->ForLayerSet() : nullptr)
    for (size_t i = 0; i < set->MaterialLayers().size(); ++i)
      out.layers.push_back(set->MaterialLayers()[i]->LayerThickness());
  return out;
}

// How far the breps reach along a horizontal direction and up.
std::pair<double, double> ReachAlongAndUp(vnbreplist* breps, const DVec3d& along) {
  DPoint3d* points = nullptr;
  int n = 0;
  if (!breps || hsaVNBrepList_getVertexLocations(breps, &points, &n) != 0 || n == 0) return {0.0, 0.0};
  double low = points[0].x * along.x + points[0].y * along.y, high = low, bottom = points[0].z, top = bottom;
  for (int i = 1; i < n; ++i) {
    const double at = points[i].x * along.x + points[i].y * along.y;
    low = std::min(low, at);
    high = std::max(high, at);
    bottom = std::min(bottom, points[i].z);
    top = std::max(top, points[i].z);
  }
  std::free(points);
  return {high - low, top - bottom};
}

TEST_P(ImportSamples, StandardWallsAreLinearHostWallsOfTheFilesLengthHeightAndLayers) {
  // The editable wall (its recipes' body, with end planes, clips, shrink wrapper and openings)
  // reaches as far along its base line as the file's body does, and as high as the extrusion.
  if (!Open()) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  double angleScale = 0.0;
  ASSERT_EQ(VNTarquenModel_computeScaleAngleToRadians(m_model, &angleScale), 0);
  VNTarquenModel_setScaleAngleToRadians(m_model, angleScale);
  const double scale = m_model->uorScale;
  // The import reads into a design, in whose host units a wall's body is measured against its
  // layers: one of as many a metre as the model's scale makes.
  LoadDesignInUnits(2075, scale / VNTarquenModel::LengthUnitToMeters(m_model));
  // A tenth of a millimetre in a file of metres.
  const double tolerance = 1e-4 * scale;
  int walls = 0;
  ForEachProduct([&](void** iterator, const std::string& type, int number) {
    if (type != "IfcWallStandardCase") return;
    ++walls;
    SCOPED_TRACE(std::string("#").append(std::to_string(number)));
    const WallInTheFile file = WallOfTheFile(ImportCurrentProduct(m_model, iterator));
    ASSERT_GT(file.depth, 0.0);
    Owned<hsaVNFormRecipeList_free> recipes;
    Owned<hsaVNWStringList_free> name;
    ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), iterator, name.Out()), 0);
    // One recipe per layer, in the layers' order, but for a layer the wall's clips take away whole;
    // or the wall's own body without layers.
    const int count = hsaVNFormRecipeList_getCount(recipes);
    ASSERT_GE(count, 1);
    ASSERT_LE(count, std::max<int>(1, static_cast<int>(file.layers.size())));
    size_t layer = 0;
    for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
      ASSERT_TRUE(hsaVNFormRecipe_isLinearRecipe(recipe)) << "recipe " << i;
      double thickness = 0.0;
      if (!file.layers.empty() && hsaVNFormRecipe_getThickness(recipe, &thickness) == 0) {
        while (layer < file.layers.size() && std::fabs(thickness - file.layers[layer] * scale) > tolerance) ++layer;
        EXPECT_LT(layer, file.layers.size()) << "recipe " << i << " of no layer of the file";
        ++layer;
      }
    }
    DPoint3d start, end;
    ASSERT_EQ(hsaVNFormRecipeLinear_getBaseLine(hsaVNFormRecipeList_getFormRecipe(recipes, 0), &start, &end), 0);
    DVec3d along{end.x - start.x, end.y - start.y, 0.0};
    ASSERT_GT(along.Normalize(), 0.0);
    Owned<hsaVNBrepList_free> host, body;
    ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes, host.Out()), 0);
    bool shared = false;
    Transform mapping = Transform::Identity();
    ASSERT_EQ(VNTarquenModel_getBrep(m_model, body.Out(), nullptr, iterator, &shared, &mapping, nullptr), 0);
    if (shared) hsaVNBrepList_transform(body, &mapping);
    const auto [length, height] = ReachAlongAndUp(host, along);
    EXPECT_NEAR(length, ReachAlongAndUp(body, along).first, tolerance);
    EXPECT_NEAR(height, file.depth * scale, tolerance);
  });
  EXPECT_EQ(walls, GetParam().products.at("IfcWallStandardCase"));
}

// A space comes in where its body stands and as high as it is: its host space's footprint and
// height span the placed body's range (placed once), and three spaces of duplex.ifc stand within
// a centimetre of their boxes as another reader meshes them (metres).
TEST_P(ImportSamples, SpacesStandWhereTheirBodiesAreAndAsHigh) {
  if (!Open()) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  const double scale = m_model->uorScale;
  const std::map<std::string, DRange3d> known{{"A201", {{6.418, -11.55, 3.119}, {8.383, -6.25, 6.0}}},
                                              {"A105", {{7.3686, -11.825, 0.019}, {8.383, -8.075, 5.7}}},
                                              {"R301", {{0.417, -17.383, 6.0}, {8.383, -0.417, 9.0}}}};
  std::set<std::string> met;
  ForEachProduct([&](void** iterator, const std::string& type, int number) {
    if (type != "IfcSpace") return;
    SCOPED_TRACE(std::string("#").append(std::to_string(number)));
    Owned<hsaVNSpaceList_free> spaces;
    Owned<hsaVNWStringList_free> name;
    ASSERT_EQ(VNTarquenModel_getSpace(m_model, spaces.Out(), iterator, name.Out()), 0);
    vnspace* space = hsaVNSpaceList_getSpace(spaces, 0);
    ASSERT_NE(space, nullptr);
    double height = 0.0;
    int count = 0;
    ASSERT_EQ(hsaVNSpace_getHeight(space, &height), 0);
    hsaVNSpace_getFootprint(space, nullptr, &count);
    std::vector<DPoint3d> footprint(static_cast<size_t>(count));
    ASSERT_EQ(hsaVNSpace_getFootprint(space, footprint.data(), &count), 0);
    DRange3d range = DRange3d::Empty();
    for (const DPoint3d& p : footprint) {
      range.Extend(p);
      range.Extend(DPoint3d{p.x, p.y, p.z + height});
    }
    Owned<hsaVNBrepList_free> body;
    ASSERT_EQ(ImportCurrentProduct(m_model, iterator)->GetBodyBrepList(body.Out(), scale, 1.0, false, nullptr, nullptr),
              0);
    DRange3d placed;
    ASSERT_EQ(hsaVNBrepList_getRange(body, &placed), 0);
    for (const auto& [low, high] : {std::pair{range.low, placed.low}, std::pair{range.high, placed.high}}) {
      EXPECT_NEAR(low.x, high.x, 1e-6 * scale);
      EXPECT_NEAR(low.y, high.y, 1e-6 * scale);
      EXPECT_NEAR(low.z, high.z, 1e-6 * scale);
    }
    const std::string label = name ? pw::ToUtf8(hsaVNWStringList_getFirst(name)) : "";
    if (const auto it = known.find(label); it != known.end()) {
      met.insert(label);
      const DRange3d& box = it->second;
      for (const auto& [ours, theirs] : {std::pair{range.low, box.low}, std::pair{range.high, box.high}}) {
        EXPECT_NEAR(ours.x, theirs.x * scale, 0.01 * scale) << label;
        EXPECT_NEAR(ours.y, theirs.y * scale, 0.01 * scale) << label;
        EXPECT_NEAR(ours.z, theirs.z * scale, 0.01 * scale) << label;
      }
    }
  });
  if (std::string(GetParam().file) == "duplex.ifc") {
    EXPECT_EQ(met.size(), known.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ImportSamples,
    ::testing::Values(
        Sample{"4walls1floorSite.ifc", 1, {{"IfcWall", 0}, {"IfcWallStandardCase", 4}, {"IfcSlab", 1}}},
        Sample{"Roof-01_BCAD.ifc",
               2,
               {{"IfcWall", 2}, {"IfcWallStandardCase", 8}, {"IfcSlab", 6}, {"IfcWindow", 1}, {"IfcRoof", 8}}},
        Sample{"duplex.ifc",
               4,
               {{"IfcWall", 1},
                {"IfcWallStandardCase", 56},
                {"IfcSlab", 21},
                {"IfcDoor", 14},
                {"IfcWindow", 24},
                {"IfcSpace", 21}}}),
    [](const ::testing::TestParamInfo<Sample>& info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
