// The site writer: the element's shape on the project's one IfcSite, as a
// survey point below the limit where the view allows one, else as the wire
// body's footprint or the collected body; the site is never counted.
#include <velmora/export/ExportAsIfcSite.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCurve.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricSetSelect.h>
#include <ifc4/IfcLayeredItem.h>
#include <ifc4/IfcPresentationLayerAssignment.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/geometry/ExportAccess.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/StyleCache.h>
#include <velmora/testing/ExportFixture.h>
#include <velmora/testing/TestExporter.h>

#include "ExportTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using Strings = std::vector<std::string>;
using vtest::TestExporter;

// A new list of a rectangle sheet or of a line from the origin along x, host
// units (millimetres here).
vnbreplist* Sheet(double width, double height) {
  vnbreplist* list = nullptr;
  hsaVNBrepList_constructRectangle(&list, width, height);
  return list;
}
vnbreplist* Line(double length) {
  vnbreplist* list = nullptr;
  const DPoint3d points[2] = {{0, 0, 0}, {length, 0, 0}};
  hsaVNBrepList_constructFromLineStringList(&list, points, 2);
  return list;
}

// The representation identifiers of a set of representations written on a
// new wall, each with the classes of its items ("FootPrint:IfcGeometricCurveSet").
Strings Written(CRepresentations& representations, RoseDesign* design) {
  auto* wall = ifc4::IfcWall::Create(design);
  representations.Write(wall, false, nullptr);
  Strings out;
  const auto* shape = wall->Representation();
  for (size_t i = 0; shape && i < shape->Representations().size(); ++i) {
    const auto* representation = shape->Representations()[i];
    std::string text = representation->RepresentationIdentifier();
    for (size_t j = 0; j < representation->Items().size(); ++j)
      text.append(":").append(static_cast<const RoseObject*>(representation->Items()[j])->Domain()->Name());
    out.push_back(text);
  }
  return out;
}

class SiteWriter : public vtest::ExportContextFixture {
 protected:
  ifc4::IfcSite* TheSite() {
    const auto sites = etest::All<ifc4::IfcSite>(Design());
    EXPECT_EQ(sites.size(), 1u);
    return sites.empty() ? nullptr : sites.front();
  }
};

TEST_F(SiteWriter, SmallBodiesBecomeSurveyPointsWhereAllowed) {
  // The limit is 1 m (1000 host units) unless configured.
  const struct {
    const char* what;
    std::function<vnbreplist*()> body;
    bool allowed;
    const char* limit;  // IFC_EXP_MaxSurvayPointSign, or none
    Strings expected;
  } cases[] = {
      {"small sheet", [] { return Sheet(300, 400); }, true, nullptr, {"SurveyPoints:IfcGeometricCurveSet"}},
      {"small wire", [] { return Line(700); }, true, nullptr, {"SurveyPoints:IfcGeometricCurveSet"}},
      {"small wire, points excluded", [] { return Line(700); }, false, nullptr, {"FootPrint:IfcGeometricCurveSet"}},
      {"wire as long as the limit", [] { return Line(700); }, true, "0.7", {"FootPrint:IfcGeometricCurveSet"}},
      {"large wire", [] { return Line(5000); }, true, nullptr, {"FootPrint:IfcGeometricCurveSet"}},
      {"large sheet", [] { return Sheet(3000, 4000); }, true, nullptr, {"Body:IfcPolygonalFaceSet"}},
      {"no body", [] { return nullptr; }, true, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.limit)
      hsa::Session::Get().DefineCfg(L"IFC_EXP_MaxSurvayPointSign", pw::FromUtf8(c.limit));
    else
      hsa::Session::Get().UndefineCfg(L"IFC_EXP_MaxSurvayPointSign");
    CClassMapping mapping(ifc4::IfcSite::Domain());
    TestExporter exporter(&mapping);
    exporter.makeBreps = c.body;
    exporter.ComputePlacement();
    CRepresentations representations;
    CExportAsIfcSite::CollectSiteShape(&exporter, c.allowed, CExportOptions::GetMaxSurveyPointSign(), representations);
    EXPECT_EQ(Written(representations, Design()), c.expected);
  }
}

TEST_F(SiteWriter, DrawsOntoTheProjectsSiteAndCountsNothing) {
  ifc4::IfcSite* site = TheSite();
  ASSERT_NE(site, nullptr);
  CClassMapping mapping(ifc4::IfcSite::Domain());
  TestExporter exporter(&mapping);
  exporter.makeBreps = [] { return Sheet(300, 400); };
  std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(&exporter));
  ASSERT_NE(dynamic_cast<CExportAsIfcSite*>(writer.get()), nullptr);
  EXPECT_EQ(writer->Export(), 0);
  EXPECT_EQ(writer->GetObject(), site);
  TheSite();
  // One point at the centre of the body's range, relative to the site.
  ifc4::IfcShapeRepresentation* points = ProductShape_FindRepresentation(site, "SurveyPoints");
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->Items().size(), 1u);
  auto* set = rose_cast<ifc4::IfcGeometricCurveSet>(points->Items()[0]);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Elements().size(), 1u);
  DRange3d range;
  ASSERT_EQ(exporter.GetBodyRange(range), 0);
  auto* point = rose_cast<ifc4::IfcCartesianPoint>(set->Elements()[0]._IfcPoint());
  ASSERT_NE(point, nullptr);
  ASSERT_EQ(point->Coordinates().size(), 3u);
  EXPECT_DOUBLE_EQ(point->Coordinates()[0], (range.low.x + range.high.x) / 2);
  EXPECT_DOUBLE_EQ(point->Coordinates()[1], (range.low.y + range.high.y) / 2);
  EXPECT_DOUBLE_EQ(point->Coordinates()[2], (range.low.z + range.high.z) / 2);
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(SiteWriter, WithoutTheSiteNothingIsWritten) {
  // A class that is no site: the writer finds no IfcSite among its instances.
  ifc4::IfcSite* site = TheSite();
  ASSERT_NE(site, nullptr);
  CClassMapping mapping(ifc4::IfcWall::Domain());
  TestExporter exporter(&mapping);
  exporter.makeBreps = [] { return Sheet(300, 400); };
  auto* wall = ifc4::IfcWall::Create(Design());
  CExportAsIfcSite writer(&exporter);
  EXPECT_EQ(writer.Export(), 0);
  EXPECT_EQ(writer.GetObject(), nullptr);
  EXPECT_EQ(wall->Representation(), nullptr);
  EXPECT_EQ(site->Representation(), nullptr);
}

// The same view with the survey points excluded.
class SiteWithoutSurveyPoints : public SiteWriter {
 protected:
  void Configure() override {
    const auto folder = Scratch().Path() / "settings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_NoSurveyPoints.set") << "VERSION 3.0\nEXCLUDE_REPRESENTATION SurveyPoints;\n";
    hsa::Session& host = hsa::Session::Get();
    host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/;" HSA_SOURCE_DIR "/examples/settings/"));
    host.DefineCfg(L"IFC_EXP_FILTER", L"IFC_NoSurveyPoints.set");
  }
};

TEST_F(SiteWithoutSurveyPoints, SmallWireGivesItsFootprint) {
  CClassMapping mapping(ifc4::IfcSite::Domain());
  TestExporter exporter(&mapping);
  exporter.makeBreps = [] { return Line(700); };
  CExportAsIfcSite writer(&exporter);
  EXPECT_EQ(writer.Export(), 0);
  ifc4::IfcSite* site = TheSite();
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(ProductShape_FindRepresentation(site, "SurveyPoints"), nullptr);
  ifc4::IfcShapeRepresentation* footprint = ProductShape_FindRepresentation(site, "FootPrint");
  ASSERT_NE(footprint, nullptr);
  auto* set = rose_cast<ifc4::IfcGeometricCurveSet>(footprint->Items()[0]);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Elements().size(), 1u);
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Layers hold whole representations: one filter file per fixture.
class SiteWithoutLayeredItems : public SiteWriter {
 protected:
  void Configure() override {
    const auto folder = Scratch().Path() / "settings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_NoLayeredItems.set")
        << "VERSION 3.0\nEXCLUDE_DOMAIN IfcLayeredItem;\nEXCLUDE_DOMAIN IfcPresentationLayerWithStyle;\n";
    hsa::Session& host = hsa::Session::Get();
    host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/;" HSA_SOURCE_DIR "/examples/settings/"));
    host.DefineCfg(L"IFC_EXP_FILTER", L"IFC_NoLayeredItems.set");
  }
};

TEST_F(SiteWithoutLayeredItems, SitesShapeJoinsOneLayerOnly) {
  // Every site element draws onto the one site: its footprint, claimed by a
  // later element of another level, must not join a second layer (a
  // representation is in at most one layer assignment).
  CClassMapping mapping(ifc4::IfcSite::Domain());
  ifc4::IfcShapeRepresentation* footprint = nullptr;
  for (uint32_t level = 0; level <= 2; ++level) {
    if (footprint) {
      // The curve drawn last is pending on this level until the next write claims it.
      auto* set = rose_cast<ifc4::IfcGeometricCurveSet>(footprint->Items()[0]);
      ASSERT_NE(set, nullptr);
      auto* curve = set->Elements()[set->Elements().size() - 1]._IfcCurve();
      ASSERT_NE(curve, nullptr);
      vgeo::Styles()->StyleItem(level, {0.5, 0.5, 0.5}, curve);
    }
    TestExporter exporter(&mapping);
    exporter.makeBreps = [] { return Line(5000); };
    CExportAsIfcSite writer(&exporter);
    EXPECT_EQ(writer.Export(), 0);
    footprint = ProductShape_FindRepresentation(TheSite(), "FootPrint");
    ASSERT_NE(footprint, nullptr);
  }
  size_t memberships = 0;
  for (auto* layer : etest::All<ifc4::IfcPresentationLayerAssignment>(Design()))
    for (size_t i = 0; i < layer->AssignedItems().size(); ++i)
      memberships += layer->AssignedItems()[i]._IfcRepresentation() == footprint;
  EXPECT_EQ(memberships, 1u);
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

}  // namespace
