// The profiles of other tools' files read into host sheets: the area of each
// sheet is the one its profile's parameters or outline points give.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <hsa/geom/brep.h>
#include <hsa/testing/owned.h>

#include "ifc2x3/IfcArbitraryClosedProfileDef.h"
#include "ifc2x3/IfcArbitraryProfileDefWithVoids.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcCircleHollowProfileDef.h"
#include "ifc2x3/IfcCompositeCurve.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcCompositeProfileDef.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcRectangleHollowProfileDef.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcTrimmingSelect.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using tarquen::testing::ModelFixture;

namespace {

constexpr double kUor = 10000.0;                      // host units per file unit (metres)
// Passed as the angle factor when the profiles are read, since the sample files give angles in
// degrees.
constexpr double kDegree = std::numbers::pi / 180.0;  // the samples' angle unit

// The points of a curve in the profile's plane (file units), arcs sampled
// finely; false for a curve of another class.
bool AppendPoints(IfcCurve* curve, std::vector<DPoint3d>& out) {
  // Points are copied in order, so a closed polyline repeats its first point. The repeat adds a
  // zero term to the shoelace sum, because a.x*a.y - a.x*a.y is 0.
  if (auto* polyline = rose_cast<IfcPolyline>(curve)) {
    const auto points = polyline->Points();
    for (size_t i = 0; i < points.size(); ++i) {
      DPoint3d p{};
      points[i]->GetPoint3d(&p);
      out.push_back(p);
    }
    return true;
  }
  // Only a circle trimmed at parameter values can be sampled here; any other basis or trim makes
  // the area unknown, and the profile is skipped.
  if (auto* trimmed = rose_cast<IfcTrimmedCurve>(curve)) {
    auto* circle = rose_cast<IfcCircle>(trimmed->BasisCurve());
    IfcAxis2Placement2D* position = circle ? circle->Position()._IfcAxis2Placement2D() : nullptr;
    const auto trim1 = trimmed->Trim1(), trim2 = trimmed->Trim2();
    if (!position || trim1.size() < 1 || trim2.size() < 1 || !trim1[0].is__IfcParameterValue() ||
        !trim2[0].is__IfcParameterValue())
      return false;
    Transform frame;
    // The frame comes from the circle's 2-D position at scale 1.0, so the sampled points stay in
    // file units.
    position->GetTransform(&frame, 1.0);
    // Trims in degrees, the sense deciding which way round.
    const double from = trim1[0]._IfcParameterValue(), to = trim2[0]._IfcParameterValue();
    double sweep = trimmed->SenseAgreement() == ROSE_TRUE ? to - from : from - to;
    // Brings the sweep into 0..360: trims 270 to 90 with the sense agreeing give -180, then 180.
    sweep = std::fmod(std::fmod(sweep, 360.0) + 360.0, 360.0);
    // Against the sense the arc runs clockwise: trims 0 to 180 give 0 - 180 = -180, normalised to
    // 180, then turned back to -180.
    if (trimmed->SenseAgreement() != ROSE_TRUE) sweep = -sweep;
    // Giving 721 points, so a half circle is sampled every quarter of a degree.
    constexpr int kSteps = 720;
    for (int i = 0; i <= kSteps; ++i) {
      const double a = (from + sweep * i / kSteps) * std::numbers::pi / 180.0;
      out.push_back(frame.Multiply(DPoint3d{circle->Radius() * std::cos(a), circle->Radius() * std::sin(a), 0}));
    }
    return true;
  }
  if (auto* composite = rose_cast<IfcCompositeCurve>(curve)) {
    const auto segments = composite->Segments();
    for (size_t i = 0; i < segments.size(); ++i) {
      std::vector<DPoint3d> points;
      // A single segment that cannot be sampled makes the whole composite unknown.
      if (!AppendPoints(segments[i]->ParentCurve(), points)) return false;
      // A reversed segment is walked from its end, so the outline stays one continuous loop.
      if (segments[i]->SameSense() != ROSE_TRUE) std::reverse(points.begin(), points.end());
      out.insert(out.end(), points.begin(), points.end());
    }
    return true;
  }
  return false;
}

// The area a curve outlines, in file units.
std::optional<double> OutlineArea(IfcCurve* curve) {
  std::vector<DPoint3d> points;
  // The shoelace sum wraps the last point to the first, so an outline that is not closed is still
  // treated as closed. The absolute value makes its direction irrelevant: the square (0,0), (2,0),
  // (2,2), (0,2) sums 0 + 4 + 4 + 0 = 8, an area of 4.
  if (!AppendPoints(curve, points)) return std::nullopt;
  double twice = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const DPoint3d& a = points[i];
    const DPoint3d& b = points[(i + 1) % points.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

// The area of a profile from its own attributes; none for outlines of other curves.
std::optional<double> ExpectedArea(IfcProfileDef* profile) {
  const double pi = std::numbers::pi;
  // Subclasses are tested before their bases, because rose_cast to the base also succeeds for
  // them: hollow rectangle before rectangle, hollow circle before circle, with voids before
  // closed.
  if (auto* hollow = rose_cast<IfcRectangleHollowProfileDef>(profile)) {
    const double t = 2 * hollow->WallThickness();
    // t is both walls together: 0.4 by 0.3 with walls of 0.05 gives 0.12 - 0.3 * 0.2 = 0.06.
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
    // The loop stops once any hole's area is unknown, and the whole result is then unknown.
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
      // A member whose area cannot be computed makes the composite's unknown too.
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
    // HSA_SAMPLES_DIR is the folder the skip check in the test looks in.
    RoseDesign* design = RoseDesign::Read(path);
    EXPECT_NE(design, nullptr) << path;
    // An unreadable file gives an empty map, so the test's map::at calls throw and fail it.
    if (!design) return read;
    RoseCursor cursor(design, IfcExtrudedAreaSolid::Domain());
    while (RoseObject* object = cursor.Next()) {
      IfcProfileDef* profile = rose_cast<IfcExtrudedAreaSolid>(object)->SweptArea();
      const std::string label = name + " #" + std::to_string(object->EntityId());
      EXPECT_NE(profile, nullptr) << label;
      if (!profile) continue;
      const std::optional<double> expected = ExpectedArea(profile);
      // Profiles whose area cannot be computed here are neither checked nor counted.
      if (!expected) continue;
      hsa::testing::Owned<hsaVNBrepList_free> sheet;
      EXPECT_EQ(profile->GetBrepList(sheet.Out(), kUor, kDegree), 0) << label;
      // A missing sheet is already reported above and is left out of the count.
      if (!sheet) continue;
      double perimeter = 0.0, area = 0.0;
      DPoint3d centroid{};
      EXPECT_EQ(hsaVNBrepList_sheetGetMassProperties(sheet, &perimeter, &area, &centroid), 0) << label;
      // Circles are stroked by the host (at most 5 degrees a chord).
      const double want = *expected * kUor * kUor;
      EXPECT_NEAR(area, want, 2e-3 * want) << label << " " << static_cast<RoseObject*>(profile)->Domain()->Name();
      // Counts are kept under the profile's entity name, which the test looks up.
      ++read[static_cast<RoseObject*>(profile)->Domain()->Name()];
    }
    // The design is trashed and the trash emptied, so the next sample starts from a fresh read.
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
  EXPECT_EQ(duplex.at("IfcArbitraryClosedProfileDef"), 58 + 44);  // polylines, composite curves
  EXPECT_EQ(duplex.at("IfcArbitraryProfileDefWithVoids"), 18);
  const std::map<std::string, int> composite = ReadProfiles("ISSUE_044_test_IFCCOMPOSITEPROFILEDEF.ifc");
  EXPECT_EQ(composite.at("IfcCompositeProfileDef"), 1);
}

}  // namespace
