#include <gtest/gtest.h>

#include <string>

#include <hostdata/Units.h>
#include <hsa/core/model.h>
#include <hsa/testhost.h>

namespace {

// A metre in units of resolution is the design's; a design without units takes the million both
// roads write and read it at.
TEST(Units, AMetreIsTheDesignsOrAMillionWithoutUnits) {
  const struct {
    const char* what;
    const char* units;  // empty: no units
    double uorsPerMetre;
  } cases[] = {
      {"a unit a millimetre", R"(, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000})", 1000.0},
      {"a unit a metre", R"(, "units": {"master": 2075, "storage": 2075, "uorPerStorage": 1})", 1.0},
      {"stored in millimetres", R"(, "units": {"master": 2125, "storage": 2125, "uorPerStorage": 10})", 10000.0},
      {"without units", "", hostdata::kDefaultUorsPerMetre},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Session::Get().Reset();
    const std::string design =
        R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M")" + std::string(c.units) + "}]}";
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, "", &error)) << error;
    EXPECT_DOUBLE_EQ(hostdata::UorsPerMetre(hsaModelRef_getActive()), c.uorsPerMetre);
  }
  hsa::Session::Get().Reset();
  EXPECT_DOUBLE_EQ(hostdata::UorsPerMetre(nullptr), hostdata::kDefaultUorsPerMetre);
}

}  // namespace
