// The export of the example building writes its project with the units
// assignment and its site with placement and geographic position, and the
// file passes the IFC checks.
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcMapConversion.h>
#include <ifc4/IfcProject.h>
#include <ifc4/IfcProjectedCRS.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcTypeObject.h>
#include <ifc4/IfcUnitAssignment.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/testing/ExportFixture.h>

#include "ExportTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

class ExampleProject : public vtest::DesignFixture {
 protected:
  void SetUp() override {
    vtest::DesignFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    std::string error;
    ASSERT_TRUE(vtest::LoadExampleDesign(&error)) << error;
  }
  std::string OutputPath() const { return ScratchPath("house.ifc"); }
};

TEST_F(ExampleProject, ProjectUnitsSiteAndTheirAggregation) {
  vtest::HeaderList header;
  VelmoraAPI_Export(pw::FromUtf8(OutputPath()).c_str(), 1.0, 1000.0, header.Get(), false, false);
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcProject"), 1);
    EXPECT_EQ(report.Count("IfcSite"), 1);
    // The elements of the examples' README, each as its mapped class.
    EXPECT_EQ(report.Count("IfcBuilding"), 1);
    EXPECT_EQ(report.Count("IfcWall"), 9);
    EXPECT_EQ(report.Count("IfcSlab"), 3);  // the floor slabs and the stair's landing
    EXPECT_EQ(report.Count("IfcDoor"), 2);
    EXPECT_EQ(report.Count("IfcWindow"), 2);
  }

  RoseDesign* design = RoseDesign::Read(OutputPath());
  ASSERT_NE(design, nullptr);
  const auto projects = etest::All<ifc4::IfcProject>(design);
  const auto sites = etest::All<ifc4::IfcSite>(design);
  ASSERT_EQ(projects.size(), 1u);
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_STREQ(projects[0]->Name(), "Sample House");
  ASSERT_NE(projects[0]->UnitsInContext(), nullptr);
  EXPECT_GE(projects[0]->UnitsInContext()->Units().size(), 3u);

  ifc4::IfcSite* site = sites[0];
  EXPECT_STREQ(site->Name(), "Site");
  auto* placement = site->ObjectPlacement<ifc4::IfcLocalPlacement>();
  ASSERT_NE(placement, nullptr);
  EXPECT_NE(placement->RelativePlacement()._IfcAxis2Placement3D(), nullptr);
  // The design's geographic origin: 46.9481 N, 7.4474 E, 540 m high (in millimetres, the project's
  // length unit).
  EXPECT_DOUBLE_EQ(site->RefElevation(), 540000.0);
  const auto latitude = site->RefLatitude();
  const auto longitude = site->RefLongitude();
  ASSERT_EQ(latitude.size(), 4u);
  ASSERT_EQ(longitude.size(), 4u);
  EXPECT_EQ(latitude[0], 46);
  EXPECT_EQ(latitude[1], 56);
  EXPECT_EQ(longitude[0], 7);
  EXPECT_EQ(longitude[1], 26);

  bool aggregated = false;
  for (auto* rel : etest::All<ifc4::IfcRelAggregates>(design))
    aggregated |= rel->RelatingObject() == projects[0] && rel->RelatedObjects().contains(site);
  EXPECT_TRUE(aggregated);
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// Degrees of an IFC compound plane angle (degrees, minutes, seconds, millionths).
template <class Angle>
double Degrees(const Angle& angle) {
  return angle[0] + angle[1] / 60.0 + (angle[2] + angle[3] / 1e6) / 3600.0;
}

// Easting and northing in the Swiss grid LV95 of a WGS84 position, by
// swisstopo's approximate formulas (within about a metre of the projection).
std::pair<double, double> Lv95(double latitude, double longitude) {
  const double p = (latitude * 3600 - 169028.66) / 10000, l = (longitude * 3600 - 26782.5) / 10000;
  return {2600072.37 + 211455.93 * l - 10938.51 * l * p - 0.36 * l * p * p - 44.54 * l * l * l,
          1200147.07 + 308807.95 * p + 3745.25 * l * l + 76.63 * p * p - 194.56 * l * l * p + 119.79 * p * p * p};
}

// The map conversion and the site name one point: the grid coordinates of the
// model origin are those of the site's latitude and longitude in LV95.
TEST_F(ExampleProject, MapConversionPutsTheOriginAtTheSitesGridCoordinates) {
  vtest::HeaderList header;
  VelmoraAPI_Export(pw::FromUtf8(OutputPath()).c_str(), 1.0, 1000.0, header.Get(), false, false);
  RoseDesign* design = RoseDesign::Read(OutputPath());
  ASSERT_NE(design, nullptr);
  const auto sites = etest::All<ifc4::IfcSite>(design);
  const auto conversions = etest::All<ifc4::IfcMapConversion>(design);
  ASSERT_EQ(sites.size(), 1u);
  ASSERT_EQ(conversions.size(), 1u);
  ASSERT_EQ(sites[0]->RefLatitude().size(), 4u);
  ASSERT_EQ(sites[0]->RefLongitude().size(), 4u);
  const auto [easting, northing] = Lv95(Degrees(sites[0]->RefLatitude()), Degrees(sites[0]->RefLongitude()));
  const ifc4::IfcMapConversion* conversion = conversions[0];
  EXPECT_NEAR(conversion->Eastings(), easting, 1.5);
  EXPECT_NEAR(conversion->Northings(), northing, 1.5);
  EXPECT_DOUBLE_EQ(conversion->OrthogonalHeight(), 540);
  // The model's x axis 30 degrees north of east (a millimetre long: not normalised).
  EXPECT_NEAR(std::atan2(conversion->XAxisOrdinate(), conversion->XAxisAbscissa()) * 180 / std::numbers::pi, 30, 1e-3);
  const auto* crs = conversion->TargetCRS<ifc4::IfcProjectedCRS>();
  ASSERT_NE(crs, nullptr);
  EXPECT_STREQ(crs->Name(), "LV95");
  EXPECT_STREQ(crs->GeodeticDatum(), "CH1903+");
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// GlobalIds of elements, type objects and storeys stay from export to export.
TEST_F(ExampleProject, GlobalIdsEqualInTwoExports) {
  auto globalIds = [this](const std::string& name) {
    const std::string path = ScratchPath(name);
    vtest::HeaderList header;
    VelmoraAPI_Export(pw::FromUtf8(path).c_str(), 1.0, 1000.0, header.Get(), false, false);
    std::map<std::string, std::string> ids;  // Description or Name -> GlobalId
    RoseDesign* design = RoseDesign::Read(path);
    EXPECT_NE(design, nullptr);
    if (!design) return ids;
    // Openings have no Description; they go by their Name.
    for (auto* element : etest::All<ifc4::IfcElement>(design))
      ids[element->isset_Description() ? element->Description() : element->Name()] = element->GlobalId();
    for (auto* type : etest::All<ifc4::IfcTypeObject>(design)) ids[type->Name()] = type->GlobalId();
    for (auto* storey : etest::All<ifc4::IfcBuildingStorey>(design)) ids[storey->Name()] = storey->GlobalId();
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
    return ids;
  };
  const auto first = globalIds("first.ifc");
  EXPECT_GE(first.size(), 20u);
  EXPECT_EQ(globalIds("second.ifc"), first);
}

}  // namespace
