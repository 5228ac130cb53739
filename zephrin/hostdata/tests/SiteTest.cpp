#include <gtest/gtest.h>

#include <string>

#include <hostdata/Site.h>
#include <hsa/core/model.h>
#include <hsa/testhost.h>

namespace {

// The site's height is its origin's elevation in the geographic system, in the model's units of
// resolution (millimetres here: 1000 per metre; a million a metre without units).
TEST(Site, ElevationOfTheOriginInUnitsOfResolution) {
  constexpr const char* kMillimetres = R"(, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000})";
  const struct {
    const char* what;
    const char* gcs;  // empty: no section
    bool found;
    double elevation;
    const char* units = kMillimetres;  // empty: none
  } cases[] = {
      {"at 540 m", R"(, "gcs": {"origin": {"latitude": 46.9, "longitude": 7.4, "elevation": 540}})", true, 540000.0},
      {"below the datum", R"(, "gcs": {"origin": {"latitude": 52, "longitude": 4.9, "elevation": -4.5}})", true,
       -4500.0},
      {"no origin", R"(, "gcs": {"name": "LV95"})", false, 0.0},
      {"no system", "", false, 0.0},
      // At the million units a metre a design without units is read and written at.
      {"at 540 m in a design without units",
       R"(, "gcs": {"origin": {"latitude": 46.9, "longitude": 7.4, "elevation": 540}})", true, 540.0e6, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Session::Get().Reset();
    const std::string design =
        R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M")" + std::string(c.units) + "}]" + c.gcs + "}";
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, "/project/site.plx", &error)) << error;
    const std::optional<double> elevation = hostdata::SiteElevation(hsaModelRef_getActive());
    ASSERT_EQ(elevation.has_value(), c.found);
    if (c.found) {
      EXPECT_DOUBLE_EQ(*elevation, c.elevation);
    }
  }
  EXPECT_FALSE(hostdata::SiteElevation(nullptr).has_value());
  hsa::Session::Get().Reset();
}

}  // namespace
