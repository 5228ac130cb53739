/*
 * Tests material lookup against a design loaded from text, and the loader's refusal of malformed
 * material records. Each fixture test resets the session and loads the three materials from a
 * design at /project/house.plx, so relative library paths resolve under /project. TearDown resets
 * again so no design carries into the next test. The loader test loads one bad record per case and
 * expects the error to contain the given path and message.
 */
#include <hsa/materials/materials.h>

#include <hsa/core/model.h>
#include <hsa/testhost.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Splices the materials text in unchanged, beside one model named M.
std::string Design(const std::string& materials) {
  return R"({"format": "hsa-design/1", "models": [{"name": "M"}], "materials": )" + materials + "}";
}

// Listed with the library's Brick first: the model's palettes must still come first.
const char* const kMaterials = R"([
  {"name": "Brick", "palette": "Standard", "source": "library", "library": "lib/../lib/standard.pal",
   "baseColour": [0.5, 0.5, 0.5]},
  {"name": "Brick", "palette": "Project", "baseColour": [0.8, 0.25, 0.1],
   "maps": [{"type": 1, "enabled": true, "value": 0.9}, {"type": 2, "value": 0.3}]},
  {"name": "Glass", "palette": "Standard", "source": "library", "library": "/materials/standard.pal",
   "baseColour": [0.1, 0.2, 0.3], "maps": [{"type": 1, "enabled": false, "value": 1}]}
])";

class Materials : public ::testing::Test {
 protected:
  void SetUp() override {
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(Design(kMaterials), "/project/house.plx", &error)) << error;
    model = hsaModelRef_getActive();
  }
  void TearDown() override { hsa::Session::Get().Reset(); }
  const MaterialManager& manager = MaterialManager::GetManager();
  PlxModelRef* model = nullptr;
};

TEST_F(Materials, ModelPalettesComeFirstThenLibraries) {
  MaterialList list;
  // The library Brick comes first in the file but must be listed second, because the model pass
  // runs before the library pass.
  ASSERT_EQ(manager.FindMaterialByNameFromAnySource(nullptr, list, L"Brick", model, false), HSA_SUCCESS);
  ASSERT_EQ(list.size(), 2u);
  const PlxBaseMoniker* document = model->GetPlxFileP()->GetDocument()->GetMoniker();
  ASSERT_NE(document, nullptr);

  const PaletteInfo& own = list[0].GetPalette();
  EXPECT_EQ(own.GetName(), L"Project");
  ASSERT_NE(own.GetSource(), nullptr);
  // A model palette's source is the design file's own moniker, and it has no library because the
  // record has no library key.
  EXPECT_EQ(own.GetSource()->Compare(*document), 0);
  EXPECT_EQ(own.GetLibrary(), nullptr);

  const PaletteInfo& lib = list[1].GetPalette();
  EXPECT_EQ(lib.GetName(), L"Standard");
  ASSERT_NE(lib.GetSource(), nullptr);
  ASSERT_NE(lib.GetLibrary(), nullptr);
  EXPECT_NE(lib.GetSource()->Compare(*document), 0);
  // For a library material the source is the library moniker itself, so the two compare equal.
  EXPECT_EQ(lib.GetSource()->Compare(*lib.GetLibrary()), 0);
  EXPECT_EQ(lib.GetLibrary()->GetPath(), L"/project/lib/standard.pal");  // beside the design, normalised
}

TEST_F(Materials, BaseColourAndMaps) {
  MaterialList list;
  ASSERT_EQ(manager.FindMaterialByNameFromAnySource(nullptr, list, L"Brick", model), HSA_SUCCESS);
  const MaterialSettings& own = list[0].GetSettings();
  EXPECT_DOUBLE_EQ(own.GetBaseColor().red, 0.8);
  EXPECT_DOUBLE_EQ(own.GetBaseColor().green, 0.25);
  EXPECT_DOUBLE_EQ(own.GetBaseColor().blue, 0.1);
  ASSERT_EQ(own.GetMaps().size(), 2u);
  EXPECT_EQ(own.GetMaps()[0].GetType(), MaterialMap::kPattern);
  EXPECT_TRUE(own.GetMaps()[0].IsEnabled());
  EXPECT_DOUBLE_EQ(own.GetMaps()[0].GetValue(), 0.9);
  EXPECT_TRUE(own.GetMaps()[1].IsEnabled());  // enabled unless the file says otherwise
  // The library Brick has no maps key, so its list is empty.
  EXPECT_TRUE(list[1].GetSettings().GetMaps().empty());

  list.clear();
  ASSERT_EQ(manager.FindMaterialByNameFromAnySource(nullptr, list, L"Glass", model), HSA_SUCCESS);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].GetSettings().GetMaps()[0].IsEnabled());
  // An absolute library path is used as written, not joined to /project.
  EXPECT_EQ(list[0].GetPalette().GetLibrary()->GetPath(), L"/materials/standard.pal");
}

TEST_F(Materials, PaletteFilterMissingNamesAndNullArguments) {
  PaletteInfo standard;
  standard.m_name = L"Standard";
  MaterialList list;
  // Only the library Brick is in a palette named Standard; its red of 0.5 tells it apart from the
  // Project one.
  ASSERT_EQ(manager.FindMaterialByNameFromAnySource(&standard, list, L"Brick", model), HSA_SUCCESS);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_DOUBLE_EQ(list[0].GetSettings().GetBaseColor().red, 0.5);

  // Failures leave the list as it was.
  EXPECT_EQ(manager.FindMaterialByNameFromAnySource(nullptr, list, L"brick", model), HSA_ERROR);  // case counts
  EXPECT_EQ(manager.FindMaterialByNameFromAnySource(nullptr, list, L"Steel", model), HSA_ERROR);
  EXPECT_EQ(manager.FindMaterialByNameFromAnySource(nullptr, list, nullptr, model), HSA_ERROR);
  EXPECT_EQ(manager.FindMaterialByNameFromAnySource(nullptr, list, L"Brick", nullptr), HSA_ERROR);
  // Still the single material from the palette lookup: each failing call left the list as it was.
  EXPECT_EQ(list.size(), 1u);
}

// Messages are matched as substrings, so the source case checks only the start of its message.
TEST(MaterialsLoader, RefusesBadRecords) {
  const struct {
    const char* materials;
    const char* message;
  } cases[] = {
      {R"([{"name": "A", "baseColour": [1, 0, 2]}])", "materials[0].baseColour[2]: must be between 0 and 1"},
      {R"([{"name": "A", "baseColour": [1, 0]}])", "materials[0].baseColour: must be [r, g, b]"},
      {R"([{"name": "A"}])", "materials[0]: needs baseColour"},
      {R"([{"name": "A", "baseColour": [0, 0, 0], "source": "web"}])", "materials[0].source: must be"},
      {R"([{"name": "A", "baseColour": [0, 0, 0], "source": "library"}])",
       "materials[0]: a material from a library needs library"},
      {R"([{"name": "A", "baseColour": [0, 0, 0], "maps": [{"type": 1}]}])", "materials[0].maps[0]: needs value"},
      {R"([{"name": "A", "baseColour": [0, 0, 0], "maps": [{"type": 1, "value": 1, "gain": 2}]}])",
       "materials[0].maps[0].gain: unknown key"},
  };
  // Each case starts from a fresh session so its outcome cannot depend on the previous load.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.materials);
    hsa::Session::Get().Reset();
    std::string error;
    EXPECT_FALSE(hsa::Session::Get().LoadDesignText(Design(c.materials), "m.plx", &error));
    // The message is the section name followed by CheckMaterial's index path, for example
    // materials[0].maps[0]: needs value.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  hsa::Session::Get().Reset();
}

}  // namespace
