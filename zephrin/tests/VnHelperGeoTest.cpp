/*
 * Tests the geographic and colour helpers against small designs built from one template. Each test
 * resets the session, then loads a design whose coordinate system or materials section is varied
 * per case. It then checks the north vector, the site latitude and longitude, the material and
 * rendering colours, and any message-centre note. Outputs start at recognisable values so the
 * tests can tell whether a call wrote them.
 */
#include <zephrin/VnHelper.h>

#include <string>

#include <hsa/core/model.h>
#include <hsa/framework/props.h>
#include <hsa/testhost.h>

#include "../src/MaterialColour.h"
#include "TestSupport.h"

namespace {

// Every design has colour 5 as (255, 128, 0), colour 6 as (0, 0, 255), and one displayed level
// whose colour is 6. `sections` is appended as further top-level keys, or omitted when empty.
std::string Design(const std::string& sections) {
  return R"({"format": "hsa-design/1", "nextElementId": 100,
      "models": [{"id": 0, "name": "M", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
        "colourTable": {"5": [255, 128, 0], "6": [0, 0, 255]},
        "levels": [{"id": 1, "name": "L", "displayed": true, "colour": 6}]}])" +
         (sections.empty() ? std::string() : ",\n" + sections) + "}";
}

// Resetting both before and after each test keeps one test's design out of the next.
class VnHelperGeo : public ::testing::Test {
 protected:
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }
  void Load(const std::string& sections) {
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(Design(sections), "/project/geo.plx", &error)) << error;
  }
};

// UOR are millimetres; the transformer works on metres.
TEST_F(VnHelperGeo, NorthExchangesTheFirstTwoComponentsOfTheConvertedXAxis) {
  struct Case {
    const char* name;
    const char* gcs;  // empty: no section
    bool found;
    DVec3d north;
  };
  // The expected vector is the first column of the 3×4 transformer, scaled by 0.001 from
  // millimetres to metres, with x and y exchanged. Identity gives (0.001, 0, 0), then (0, 0.001,
  // 0). The quarter turn's column (0, 1, 0) gives (0.001, 0, 0). The tilted column (0.6, 0.8, 0.5)
  // gives (0.0008, 0.0006, 0.0005).
  const Case cases[] = {
      {"identity", R"("gcs": {"transformer": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0]})", true, {0, 0.001, 0}},
      {"quarter turn and shift",
       R"("gcs": {"transformer": [0, -1, 0, 500000, 1, 0, 0, 4000000, 0, 0, 1, 100]})",
       true,
       {0.001, 0, 0}},
      {"tilted",
       R"("gcs": {"transformer": [0.6, 0, 0, 0, 0.8, 1, 0, 0, 0.5, 0, 1, 0]})",
       true,
       {0.0008, 0.0006, 0.0005}},
      {"no transformer", R"("gcs": {"origin": {"latitude": 10, "longitude": 20}})", false, {0, 1, 0}},
      {"no system", "", false, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hsa::Session::Get().Reset();
    Load(c.gcs);
    // Whether or not a north is found, the output is expected to be overwritten; (0, 1, 0) is
    // returned when it is not.
    DVec3d north{7, 7, 7};
    EXPECT_EQ(vnhelper_GetNorthDirection(&north), c.found);
    EXPECT_NEAR(north.x, c.north.x, 1e-9);  // large shifts cancel
    EXPECT_NEAR(north.y, c.north.y, 1e-9);
    EXPECT_NEAR(north.z, c.north.z, 1e-9);
  }
  // A null output gives no north.
  EXPECT_FALSE(vnhelper_GetNorthDirection(nullptr));
}

TEST_F(VnHelperGeo, SitePositionIsTheOriginAsCompoundAngles) {
  struct Case {
    const char* name;
    const char* gcs;
    bool found;
    int latitude[4];
    int longitude[4];
    bool message;
  };
  // Both parts carry the sign: -12.5 gives -12° -30′ and -0.75 gives 0° -45′. Where no origin is
  // found, the outputs keep their 9s. Only a coordinate system without an origin posts a message.
  const Case cases[] = {
      {"south-east",
       R"("gcs": {"origin": {"latitude": -12.5, "longitude": 130.25}})",
       true,
       {-12, -30, 0, 0},
       {130, 15, 0, 0},
       false},
      {"north-west",
       R"("gcs": {"origin": {"latitude": 51.5, "longitude": -0.75, "elevation": 30}})",
       true,
       {51, 30, 0, 0},
       {0, -45, 0, 0},
       false},
      {"no origin", R"("gcs": {"name": "Local"})", false, {9, 9, 9, 9}, {9, 9, 9, 9}, true},
      {"no system", "", false, {9, 9, 9, 9}, {9, 9, 9, 9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hsa::Session::Get().Reset();
    Load(c.gcs);
    int latitude[4] = {9, 9, 9, 9}, longitude[4] = {9, 9, 9, 9};
    EXPECT_EQ(vnhelper_GetSiteGeoPosition(latitude, longitude), c.found);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(latitude[k], c.latitude[k]) << k;
      EXPECT_EQ(longitude[k], c.longitude[k]) << k;
    }
    // The session is reset at the top of each case, so the journal holds only this load's
    // messages.
    const auto messages = ztest::MessageCentre();
    ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(messages[0].Number("priority"), 10);
      EXPECT_EQ(messages[0].Get("brief"), "Invalid geocoordinate origin, please reapply GCS position");
    }
  }
}

// Stone appears in two palettes with different colours, so the test can show which palette is
// chosen. PatternOff's maps each fail one condition that made Patterned colourless.
const char* kMaterials = R"("materials": [
  {"name": "Plain", "palette": "Project", "baseColour": [0.2, 0.4, 0.6]},
  {"name": "Patterned", "palette": "Project", "baseColour": [0.9, 0.9, 0.9],
   "maps": [{"type": 1, "enabled": true, "value": 0.7}]},
  {"name": "PatternOff", "palette": "Project", "baseColour": [0.3, 0.3, 0.3],
   "maps": [{"type": 1, "enabled": false, "value": 0.9}, {"type": 2, "value": 0.9}, {"type": 1, "value": 0.6}]},
  {"name": "Stone", "palette": "Standard", "source": "library", "library": "lib/standard.pal",
   "baseColour": [0.5, 0.5, 0.5]},
  {"name": "Stone", "palette": "Project", "baseColour": [0.1, 0.7, 0.2]},
  {"name": "Slate", "palette": "Standard", "source": "library", "library": "lib/standard.pal",
   "baseColour": [0.25, 0.25, 0.3]}])";

TEST_F(VnHelperGeo, MaterialColourIsTheChosenMaterialsBaseColourUnlessPatterned) {
  Load(kMaterials);
  struct Case {
    const wchar_t* name;
    bool found;
    DPoint3d rgb;
  };
  // Missing, wrongly cased and patterned names leave the output at its 7s and return false.
  const Case cases[] = {
      {L"Plain", true, {0.2, 0.4, 0.6}},
      {L"Patterned", false, {7, 7, 7}},        // an enabled pattern map above 0.6: colourless
      {L"PatternOff", true, {0.3, 0.3, 0.3}},  // disabled, other type, or not above 0.6
      {L"Stone", true, {0.1, 0.7, 0.2}},       // the model's own palette wins
      {L"Slate", true, {0.25, 0.25, 0.3}},
      {L"plain", false, {7, 7, 7}},  // names are exact
      {L"Missing", false, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    DPoint3d rgb{7, 7, 7};
    EXPECT_EQ(Corvane::IFC::detail::MaterialColour(c.name, hsaModelRef_getActive(), &rgb), c.found)
        << ztest::U8(c.name);
    EXPECT_EQ(rgb.x, c.rgb.x) << ztest::U8(c.name);
    EXPECT_EQ(rgb.y, c.rgb.y) << ztest::U8(c.name);
    EXPECT_EQ(rgb.z, c.rgb.z) << ztest::U8(c.name);
  }
  DPoint3d rgb{7, 7, 7};
  // A null model finds no material.
  EXPECT_FALSE(Corvane::IFC::detail::MaterialColour(L"Plain", nullptr, &rgb));
}

// Uses the materials design so the symbology's colour comes from the model's colour table.
TEST_F(VnHelperGeo, RenderingColourWithoutMaterialFallsBackToElementAndLevelColours) {
  Load(kMaterials);
  vnsymbologylist* list = nullptr;
  ASSERT_EQ(hsaVNSymbologyList_construct(&list), HSA_SUCCESS);
  vnsymbology* s = hsaVNSymbologyList_getSymbology(list, 0);
  ASSERT_NE(s, nullptr);
  // 128 / 255 = 0.50196078431372…, cut after twelve decimals to 0.501960784313.
  const double half = 501960784313.0 / 1e12;
  struct Case {
    int colour;
    DPoint3d rgb;
  };
  // Colour 5 is (255, 128, 0) and colour 6 is (0, 0, 255) in the table, divided by 255.
  const Case cases[] = {{5, {1.0, half, 0.0}}, {6, {0.0, 0.0, 1.0}}};
  for (const Case& c : cases) {
    ASSERT_EQ(hsaVNSymbology_setColor(s, c.colour), HSA_SUCCESS);
    DPoint3d rgb{7, 7, 7};
    vnhelper_GetRenderingColor(s, hsaModelRef_getActive(), &rgb);
    EXPECT_EQ(rgb.x, c.rgb.x) << c.colour;
    EXPECT_EQ(rgb.y, c.rgb.y) << c.colour;
    EXPECT_EQ(rgb.z, c.rgb.z) << c.colour;
  }
  hsaVNSymbologyList_free(&list);

  DPoint3d rgb{7, 7, 7};
  // A null symbology still writes black over the 7s.
  vnhelper_GetRenderingColor(nullptr, hsaModelRef_getActive(), &rgb);
  EXPECT_EQ(rgb.x, 0.0);
  EXPECT_EQ(rgb.y, 0.0);
  EXPECT_EQ(rgb.z, 0.0);
  vnhelper_GetRenderingColor(nullptr, nullptr, nullptr);  // no crash without an output
}

}  // namespace
