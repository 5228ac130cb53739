// The profiles of other tools' files read into host sheets: the area of each
// sheet is the one its profile's parameters or outline points give.
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>

#include <hsa/geom/brep.h>
#include <hsa/testing/owned.h>

#include "ifc2x3/IfcArbitraryClosedProfileDef.h"
#include "ifc2x3/IfcArbitraryProfileDefWithVoids.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircleHollowProfileDef.h"
#include "ifc2x3/IfcCompositeProfileDef.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcRectangleHollowProfileDef.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using tarquen::testing::ModelFixture;

namespace {

constexpr double kUor = 10000.0;  // host units per file unit (metres)

// The area a polyline outlines, in file units.
std::optional<double> OutlineArea(IfcCurve* curve) {
  auto* polyline = rose_cast<IfcPolyline>(curve);
  if (!polyline) return std::nullopt;
  const auto points = polyline->Points();
  double twice = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    DPoint3d a{}, b{};
    points[i]->GetPoint3d(&a);
    points[(i + 1) % points.size()]->GetPoint3d(&b);
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

// The area of a profile from its own attributes; none for outlines of other curves.
std::optional<double> ExpectedArea(IfcProfileDef* profile) {
  const double pi = std::numbers::pi;
  if (auto* hollow = rose_cast<IfcRectangleHollowProfileDef>(profile)) {
    const double t = 2 * hollow->WallThickness();
    return hollow->XDim() * hollow->YDim() - (hollow->XDim() - t) * (hollow->YDim() - t);
  }
  if (auto* rectangle = rose_cast<IfcRectangleProfileDef>(profile)) return rectangle->XDim() * rectangle->YDim();
  if (auto* hollow = rose_cast<IfcCircleHollowProfileDef>(profile)) {
    const double r = hollow->Radius(), inner = r - hollow->WallThickness();
    return pi * (r * r - inner * inner);
  }
  if (auto* circle = rose_cast<IfcCircleProfileDef>(profile)) return pi * circle->Radius() * circle->Radius();
  if (auto* voids = rose_cast<IfcArbitraryProfileDefWithVoids>(profile)) {
    std::optional<double> area = OutlineArea(voids->OuterCurve());
    const auto inner = voids->InnerCurves();
    for (size_t i = 0; i < inner.size() && area; ++i) {
      const std::optional<double> hole = OutlineArea(inner[i]);
      area = hole ? std::optional<double>(*area - *hole) : std::nullopt;
    }
    return area;
  }
  if (auto* closed = rose_cast<IfcArbitraryClosedProfileDef>(profile)) return OutlineArea(closed->OuterCurve());
  if (auto* composite = rose_cast<IfcCompositeProfileDef>(profile)) {
    double sum = 0.0;
    const auto members = composite->Profiles();
    for (size_t i = 0; i < members.size(); ++i) {
      const std::optional<double> area = ExpectedArea(members[i]);
      if (!area) return std::nullopt;
      sum += *area;
    }
    return sum;
  }
  return std::nullopt;
}

class ProfileSamples : public ModelFixture {
 protected:
  // Reads every extrusion's profile of the sample; the number read per profile class.
  std::map<std::string, int> ReadProfiles(const std::string& name) {
    std::map<std::string, int> read;
    const std::string path = std::string(HSA_SAMPLES_DIR) + "/" + name;
    RoseDesign* design = RoseDesign::Read(path);
    EXPECT_NE(design, nullptr) << path;
    if (!design) return read;
    RoseCursor cursor(design, IfcExtrudedAreaSolid::Domain());
    while (RoseObject* object = cursor.Next()) {
      IfcProfileDef* profile = rose_cast<IfcExtrudedAreaSolid>(object)->SweptArea();
      const std::string label = name + " #" + std::to_string(object->EntityId());
      EXPECT_NE(profile, nullptr) << label;
      if (!profile) continue;
      const std::optional<double> expected = ExpectedArea(profile);
      if (!expected) continue;
      hsa::testing::Owned<hsaVNBrepList_free> sheet;
      EXPECT_EQ(profile->GetBrepList(sheet.Out(), kUor, 1.0), 0) << label;
      if (!sheet) continue;
      double perimeter = 0.0, area = 0.0;
      DPoint3d centroid{};
      EXPECT_EQ(hsaVNBrepList_sheetGetMassProperties(sheet, &perimeter, &area, &centroid), 0) << label;
      // Circles are stroked by the host (at most 5 degrees a chord).
      const double want = *expected * kUor * kUor;
      EXPECT_NEAR(area, want, 2e-3 * want) << label << " " << static_cast<RoseObject*>(profile)->Domain()->Name();
      ++read[static_cast<RoseObject*>(profile)->Domain()->Name()];
    }
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
    return read;
  }
};

TEST_F(ProfileSamples, ExtrusionProfilesOfOtherToolsGiveTheirAreas) {
  if (!std::filesystem::exists(std::string(HSA_SAMPLES_DIR) + "/duplex.ifc"))
    GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  const std::map<std::string, int> duplex = ReadProfiles("duplex.ifc");
  EXPECT_EQ(duplex.at("IfcRectangleProfileDef"), 293);
  EXPECT_EQ(duplex.at("IfcCircleProfileDef"), 8);
  EXPECT_EQ(duplex.at("IfcArbitraryClosedProfileDef"), 58);
  EXPECT_EQ(duplex.at("IfcArbitraryProfileDefWithVoids"), 18);
  const std::map<std::string, int> composite = ReadProfiles("ISSUE_044_test_IFCCOMPOSITEPROFILEDEF.ifc");
  EXPECT_EQ(composite.at("IfcCompositeProfileDef"), 1);
}

}  // namespace
