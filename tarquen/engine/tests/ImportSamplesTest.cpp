// Sample files of other tools read back through the import's C interface:
// every product the walk offers, counted by class, against the counts the
// samples' notes give.
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <hsa/core/list.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/framework/ids.h>
#include <hsa/port/wstring.h>
#include <hsa/testing/owned.h>

#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcOpeningElement.h"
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
