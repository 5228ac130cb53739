/*
 * Tests the geographic coordinate system read from a design's "gcs" section. Each test loads a
 * design text into the shared session and takes the active model's system with PlxGCS::FromModel.
 * It then checks the names, the unit, the local transformer, the latitude and longitude of local
 * offsets, the loader's refusals and SetOrigin. The session is reset before and after each test,
 * so a design loaded in one test never reaches the next.
 */
#include <hsa/gcs/gcs.h>

#include <hsa/core/model.h>
#include <hsa/core/units.h>
#include <hsa/testhost.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Degrees of arc per metre along a great circle of a sphere of radius 6378137 m; the expected
// latitudes and longitudes below are built from it.
constexpr double kDegPerMetre = 180.0 / (std::numbers::pi * 6378137.0);

// Wraps a gcs section in a one-model design; an empty argument leaves the "gcs" key out, so the
// design has no section at all.
std::string Design(const std::string& gcs) {
  return R"({"format": "hsa-design/1",
    "models": [{"name": "M", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000}}])" +
         (gcs.empty() ? std::string() : ",\n  \"gcs\": " + gcs) + "}";
}

class Gcs : public ::testing::Test {
 protected:
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }
  // A failed load is only an EXPECT, so the system is still asked of the active model and a test
  // can check that an absent section yields null.
  PlxGCSPtr Load(const std::string& gcs) {
    std::string error;
    EXPECT_TRUE(hsa::Session::Get().LoadDesignText(Design(gcs), "g.plx", &error)) << error;
    return PlxGCS::FromModel(hsaModelRef_getActive(), true);
  }
};

TEST_F(Gcs, NamesUnitAndTransformerFromTheSection) {
  // Model x runs north, model y west (a quarter turn), origin at easting 500000, northing 4000000.
  auto gcs = Load(R"({"name": "UTM-32N", "datum": "WGS84", "projection": "TM", "unit": {"standardNumber": 2075},
    "transformer": [0, -1, 0, 500000, 1, 0, 0, 4000000, 0, 0, 1, 100]})");
  ASSERT_TRUE(gcs);
  EXPECT_EQ(gcs->GetName(), L"UTM-32N");
  EXPECT_EQ(gcs->GetDatumName(), L"WGS84");
  EXPECT_EQ(gcs->GetProjectionName(), L"TM");
  EXPECT_TRUE(gcs->GetDescription().empty());
  EXPECT_TRUE(gcs->GetVerticalDatumName().empty());
  UnitDefinition unit;
  ASSERT_EQ(gcs->GetUnitDefinition(unit), HSA_SUCCESS);
  EXPECT_EQ(unit.number, HSA_UNIT_METRE);

  const auto* t = gcs->GetLocalTransformer();
  ASSERT_NE(t, nullptr);
  DPoint3d r;
  // Traced through the 3x4 row-major matrix: 2000 UOR at 1000 per storage unit is (2, 0, 0.5), so
  // x = -1*0 + 500000, y = 1*2 + 4000000, z = 0.5 + 100.
  ASSERT_EQ(t->ConvertPoint(r, DPoint3d{2000, 0, 500}), HSA_SUCCESS);  // 2 m along model x, UOR = mm
  EXPECT_DOUBLE_EQ(r.x, 500000);
  EXPECT_DOUBLE_EQ(r.y, 4000002);
  EXPECT_DOUBLE_EQ(r.z, 100.5);
  // A point without origin position has no latitude.
  GeoPoint g;
  EXPECT_EQ(gcs->LatLongFromCartesian2D(DPoint2d{0, 0}, g), HSA_ERROR);
}

TEST_F(Gcs, AbsentPartsAnswerEmptyOrFailure) {
  EXPECT_FALSE(Load(""));
  EXPECT_FALSE(PlxGCS::FromModel(nullptr, true));
  auto gcs = Load(R"({"origin": {"latitude": 10, "longitude": 20}})");
  ASSERT_TRUE(gcs);
  EXPECT_TRUE(gcs->GetName().empty());
  // A section that gives only an origin has no name, no transformer and no unit.
  EXPECT_EQ(gcs->GetLocalTransformer(), nullptr);
  UnitDefinition unit;
  EXPECT_EQ(gcs->GetUnitDefinition(unit), HSA_ERROR);

  // Without model units the transformer cannot take UOR.
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "M"}], "gcs": {"transformer": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0]}})",
      "g.plx", &error))
      << error;
  gcs = PlxGCS::FromModel(hsaModelRef_getActive(), true);
  ASSERT_TRUE(gcs);
  EXPECT_EQ(gcs->GetLocalTransformer(), nullptr);
}

TEST_F(Gcs, LatitudeAndLongitudeOfLocalOffsets) {
  struct Case {
    const char* what;
    int unit;
    double lat0, lon0, east, north;
    double lat, lon;  // NAN: HSA_ERROR expected
  };
  const double foot = 0.3048;
  // At 60 degrees a circle of latitude has cos 60 = 0.5 of the equator's radius, so 1000 m east
  // spans the degrees of 2000 m. The date-line case passes 180 and is expected wrapped by 360.
  // North of 89.999 by about 0.009 degrees passes 90 and must fail, and an east offset at the pole
  // has no longitude.
  const Case cases[] = {
      {"origin itself", 2075, 47, 8, 0, 0, 47, 8},
      {"1 km north", 2075, 47, 8, 0, 1000, 47 + 1000 * kDegPerMetre, 8},
      {"1 km south", 2075, -33.5, 151, 0, -1000, -33.5 - 1000 * kDegPerMetre, 151},
      {"1 km east, shorter circles at 60 degrees", 2075, 60, 8, 1000, 0, 60, 8 + 2000 * kDegPerMetre},
      {"feet", 1100, 0, 0, 0, 1000, 1000 * foot * kDegPerMetre, 0},
      {"across the date line", 2075, 0, 179.9999, 1000, 0, 0, 179.9999 + 1000 * kDegPerMetre - 360},
      {"past the pole", 2075, 89.999, 0, 0, 1000, NAN, NAN},
      {"east of an origin on the pole", 2075, 90, 0, 1, 0, NAN, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char gcs[200];
    // %.17g writes each double with enough digits to read back the same value.
    std::snprintf(
        gcs, sizeof gcs,
        R"({"unit": {"standardNumber": %d}, "origin": {"latitude": %.17g, "longitude": %.17g, "elevation": 12}})",
        c.unit, c.lat0, c.lon0);
    auto sys = Load(gcs);
    ASSERT_TRUE(sys);
    GeoPoint g;
    const StatusInt s = sys->LatLongFromCartesian2D(DPoint2d{c.east, c.north}, g);
    if (std::isnan(c.lat)) {
      EXPECT_EQ(s, HSA_ERROR);
      continue;
    }
    ASSERT_EQ(s, HSA_SUCCESS);
    // Latitude must match to 1e-12 degrees and longitude to 1e-9; the elevation stays the origin's
    // 12 whatever the offset.
    EXPECT_NEAR(g.latitude, c.lat, 1e-12);
    EXPECT_NEAR(g.longitude, c.lon, 1e-9);
    EXPECT_EQ(g.elevation, 12);
  }
}

TEST_F(Gcs, LoaderRefusesBadSections) {
  const struct {
    const char* gcs;
    const char* message;
  } cases[] = {
      {R"({"origin": {"latitude": 91, "longitude": 0}})", "gcs.origin.latitude: must be between -90 and 90"},
      {R"({"origin": {"latitude": 0}})", "gcs.origin: needs longitude"},
      {R"({"transformer": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]})", "gcs.transformer: must be 12 numbers"},
      {R"({"unit": {"standardNumber": 9999}})", "gcs.unit.standardNumber: must be a standard unit number"},
      {R"({"name": 5})", "gcs.name: must be a text"},
      {R"({"zone": "32N"})", "gcs.zone: unknown key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gcs);
    std::string error;
    // Each bad section must fail the whole load, and the error must contain the message naming the
    // key path as a substring.
    EXPECT_FALSE(hsa::Session::Get().LoadDesignText(Design(c.gcs), "g.plx", &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// An origin placed in a file without a section makes one, in one with a section replaces the
// origin alone; a position out of range is refused and changes nothing.
TEST_F(Gcs, AnOriginIsPlacedInTheSection) {
  const struct {
    const char* what;
    std::string gcs;
    GeoPoint origin;
    bool placed;
  } cases[] = {
      {"no section", "", {-87.6, 41.9, 180}, true},
      {"a section of its own",
       R"({"name": "Local", "origin": {"latitude": 1, "longitude": 2}})",
       {7.4, 46.9, 540},
       true},
      {"latitude past a pole", "", {7.4, 91, 0}, false},
      {"longitude out of range", "", {181, 46.9, 0}, false},
      {"elevation not finite", "", {7.4, 46.9, std::nan("")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.gcs);
    EXPECT_EQ(PlxGCS::SetOrigin(hsaModelRef_getActive(), c.origin), c.placed ? HSA_SUCCESS : HSA_ERROR);
    const PlxGCSPtr gcs = PlxGCS::FromModel(hsaModelRef_getActive(), true);
    GeoPoint at;
    if (!c.placed) {
      // A refused origin must leave no system, no position at the model origin, or the section's
      // own origin of latitude 1 and longitude 2.
      EXPECT_TRUE(!gcs || gcs->LatLongFromCartesian2D(DPoint2d{0, 0}, at) != HSA_SUCCESS ||
                  (at.latitude == 1 && at.longitude == 2));
      continue;
    }
    ASSERT_TRUE(gcs);
    ASSERT_EQ(gcs->LatLongFromCartesian2D(DPoint2d{0, 0}, at), HSA_SUCCESS);
    EXPECT_DOUBLE_EQ(at.latitude, c.origin.latitude);
    EXPECT_DOUBLE_EQ(at.longitude, c.origin.longitude);
    EXPECT_DOUBLE_EQ(at.elevation, c.origin.elevation);
    // A section made by SetOrigin has no name, while a section that had one keeps it when its
    // origin is replaced.
    EXPECT_EQ(gcs->GetName(), c.gcs.empty() ? L"" : L"Local");
  }
  EXPECT_EQ(PlxGCS::SetOrigin(nullptr, GeoPoint{}), HSA_ERROR);
}

}  // namespace
