// Wall path connections: walls whose plan footprints touch are connected
// once, the wall of the smaller GlobalId related, with the host's joint codes
// as connection types and their common boundary as a curve in each wall's
// placement; walls of different containers never, nothing when the filter
// excludes the relation.
#include <velmora/export/WallConnections.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/topology.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCartesianPointList2D.h>
#include <ifc4/IfcConnectionCurveGeometry.h>
#include <ifc4/IfcConnectionTypeEnum.h>
#include <ifc4/IfcCurveOrEdgeCurve.h>
#include <ifc4/IfcIndexedPolyCurve.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcRelConnectsPathElements.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/ModelCollector.h>
#include <velmora/export/RelationshipCollector.h>
#include <velmora/geometry/SweepBody.h>
#include <velmora/testing/TestExporter.h>

#include "CollectionTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using ifc4::IfcConnectionTypeEnum;
using Relation = ifc4::IfcRelConnectsPathElements;
using BrepList = hsa::Owned<hsaVNBrepList_free>;
using FaceList = hsa::Owned<hsaVNFace2dList_free>;

constexpr IfcConnectionTypeEnum kEnd = ifc4::IfcConnectionTypeEnum_ATEND, kPath = ifc4::IfcConnectionTypeEnum_ATPATH,
                                kUndefined = ifc4::IfcConnectionTypeEnum_NOTDEFINED;

// GlobalIds whose byte order ('B' before 'a') differs from their order ignoring case.
constexpr const char* kGuidA = "0aAAAAAAAAAAAAAAAAAAAA";
constexpr const char* kGuidB = "0BAAAAAAAAAAAAAAAAAAAA";
constexpr const char* kGuidC = "1CAAAAAAAAAAAAAAAAAAAA";

// A wall: its footprint a rectangle of length x thickness in its placement
// (origin and turn about z in world coordinates), its compound form the
// element of that id (0: none).
struct WallLayout {
  const char* guid;
  double x, y, degrees;
  double length, thickness;
  uint64_t form;
  double z = 0;
};

// An L: A along x, B going up in y from A's left end, butting against it;
// their compound forms meet end to end. C meets A's path from above with its end.
constexpr double kOffset = 0;
const WallLayout kWallA{kGuidA, 0, 0, 0, 4000, 200, 11};
const WallLayout kWallB{kGuidB, 200, 200, 90, 2800, 200, 12};
const WallLayout kWallC{kGuidC, 2000, 200, 90, 1800, 200, 13};

std::string Point(double x, double y) {
  std::string text("[");
  text.append(std::to_string(x)).append(", ").append(std::to_string(y)).append(", 0]");
  return text;
}

// A compound-form element of one leaf along the base line; an arc leaf on
// the circle through its ends about their middle.
std::string CompoundForm(int id, int pos, double x0, double y0, double x1, double y1, bool arc = false) {
  std::string base = arc ? R"({"centre": )" + Point((x0 + x1) / 2, (y0 + y1) / 2) + R"(, "radius": )" +
                               std::to_string(std::hypot(x1 - x0, y1 - y0) / 2) + R"(, "start": 0, "sweep": 3.14159})"
                         : R"({"start": )" + Point(x0, y0) + R"(, "end": )" + Point(x1, y1) + "}";
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(pos) +
         R"(, "type": 2, "level": 1, "label": {"kind": "compoundForm", "family": "Wall", "part": "P"},
             "compoundForm": {"id": )" +
         std::to_string(id) + R"(, "corner": "mitre", "leaves": [{"kind": ")" + (arc ? "arc" : "linear") +
         R"(", "floorType": 50, "uniqueId": )" + std::to_string(id) + R"(, "base": )" + base +
         R"(, "thickness": 200, "height": 2800}]}})";
}

// The forms of A, B and C (ids 11, 12, 13), an arc-kind form the host
// cannot qualify (14), and a line giving the model its range; all moved by dx.
std::string Elements(double dx) {
  return CompoundForm(11, 1, dx + 4000, 100, dx + 100, 100) + "," + CompoundForm(12, 2, dx + 100, 3000, dx + 100, 100) +
         "," + CompoundForm(13, 3, dx + 1900, 2000, dx + 1900, 100) + "," +
         CompoundForm(14, 4, dx + 100, 3000, dx + 100, 100, true) +
         R"(, {"id": 15, "pos": 5, "type": 3, "level": 1, "vertices": [)" + Point(dx, 0) + ", " +
         Point(dx + 4000, 3000) + "]}";
}

::Transform Placement(const WallLayout& layout, double dx) {
  const double a = layout.degrees * std::numbers::pi / 180;
  ::Transform t = ::Transform::Identity();
  t.InitFromOriginAndVectors({layout.x + dx, layout.y, layout.z}, {std::cos(a), std::sin(a), 0},
                             {-std::sin(a), std::cos(a), 0}, {0, 0, 1});
  return t;
}

// The x, y of the points of a 2D curve (indexed poly-curve or polyline).
std::vector<std::pair<double, double>> Points(ifc4::IfcBoundedCurve* curve) {
  std::vector<std::pair<double, double>> out;
  if (auto* poly = rose_cast<ifc4::IfcIndexedPolyCurve>(curve)) {
    if (const auto* list = poly->Points<ifc4::IfcCartesianPointList2D>()) {
      auto coords = list->CoordList();
      for (size_t i = 0; i < coords.size(); ++i) out.emplace_back(coords[i][0], coords[i][1]);
    }
  } else if (auto* line = rose_cast<ifc4::IfcPolyline>(curve)) {
    auto points = line->Points();
    for (size_t i = 0; i < points.size(); ++i)
      out.emplace_back(points[i]->Coordinates()[0], points[i]->Coordinates()[1]);
  }
  return out;
}

// The points of a curve, each rounded to 0.1 and sorted, as text.
std::string Sorted(ifc4::IfcBoundedCurve* curve) {
  auto points = Points(curve);
  std::sort(points.begin(), points.end());
  std::string out;
  char text[64];
  for (const auto& [x, y] : points) {
    std::snprintf(text, sizeof text, "(%.1f,%.1f)", std::round(x * 10) / 10 + 0.0, std::round(y * 10) / 10 + 0.0);
    out += text;
  }
  return out;
}

// The relations written after the first `before` ones.
std::vector<Relation*> NewRelations(RoseDesign* design, size_t before) {
  auto all = etest::All<Relation>(design);
  all.erase(all.begin(), all.begin() + static_cast<long>(std::min(before, all.size())));
  return all;
}

class WallConnectionsTest : public vtest::ExportContextFixture {
 protected:
  std::string DesignText() const override { return ctest::Design(Elements(Offset())); }
  virtual double Offset() const { return kOffset; }

  struct Wall {
    ifc4::IfcWall* wall = nullptr;
    std::unique_ptr<vtest::TestExporter> exporter;
    std::unique_ptr<CExportAsIfcEntity> writer;
    WrittenObject Written() const {
      WrittenObject written;
      written.object = wall;
      written.writer = writer.get();
      return written;
    }
  };

  // A written wall of that layout, its exporter placed and giving its sweep body and forms.
  Wall& MakeWall(const WallLayout& layout) {
    auto w = std::make_unique<Wall>();
    w->wall = ifc4::IfcWall::Create(Design());
    w->wall->GlobalId(layout.guid);
    w->exporter = std::make_unique<vtest::TestExporter>();
    w->exporter->Place(Placement(layout, Offset()));
    w->exporter->makeSweepBodies = [layout](SweepBodyList& bodies) {
      vnbreplist* profile = nullptr;
      hsaVNBrepList_constructRectangle(&profile, layout.length, layout.thickness);
      bodies.push_back(new CSweepBody(profile, L"Body"));
    };
    w->exporter->makeCompoundForms = [layout]() -> vncompoundformlist* {
      if (!layout.form) return nullptr;
      ctest::Descriptor element(ctest::ReadElement(layout.form));
      vncompoundformlist* forms = nullptr;
      hsaVNCompoundFormList_constructFromElmdscr(&forms, element);
      return forms;
    };
    w->writer = std::make_unique<CExportAsIfcEntity>(w->exporter.get());
    m_walls.push_back(std::move(w));
    return *m_walls.back();
  }

  // The walls written in order through the export's relationship collector, which then finishes.
  std::vector<Relation*> Connect(const std::vector<WallLayout>& layouts) {
    for (const WallLayout& layout : layouts) Context().Relationships()->PerElement(MakeWall(layout).Written());
    Context().Relationships()->Finish();
    return etest::All<Relation>(Design());
  }

  // A relation's GlobalId as made from its number and the related wall's GlobalId.
  std::string ExpectedGuid(int number, const char* relatedGuid, ifc4::IfcWall* relating) {
    CGlobalIdGenerator fresh;
    auto* probe = ifc4::IfcRelConnectsPathElements::Create(nullptr);
    fresh.AssignFromName(probe, (std::to_string(number) + ":" + relatedGuid).c_str(), relating);
    std::string guid = probe->GlobalId();
    delete probe;
    return guid;
  }

  ifc4::IfcWall* WallOf(const char* guid) {
    for (const auto& w : m_walls)
      if (std::string(w->wall->GlobalId()) == guid) return w->wall;
    return nullptr;
  }

  std::vector<std::unique_ptr<Wall>> m_walls;
};

// Whichever is written first, B (its GlobalId smaller byte-wise) is related:
// one end-to-end relation numbered 0 with the common boundary on both walls.
TEST_F(WallConnectionsTest, RelatedWallHasTheSmallerGlobalIdWhateverTheOrder) {
  for (const bool aFirst : {true, false}) {
    SCOPED_TRACE(aFirst ? "A first" : "B first");
    BeginNewExport();
    m_walls.clear();
    const auto relations =
        Connect(aFirst ? std::vector<WallLayout>{kWallA, kWallB} : std::vector<WallLayout>{kWallB, kWallA});
    ASSERT_EQ(relations.size(), 1u);
    Relation* r = relations[0];
    EXPECT_EQ(r->RelatedElement(), WallOf(kGuidB));
    EXPECT_EQ(r->RelatingElement(), WallOf(kGuidA));
    EXPECT_EQ(r->RelatedConnectionType(), kEnd);
    EXPECT_EQ(r->RelatingConnectionType(), kEnd);
    EXPECT_EQ(r->GlobalId(), ExpectedGuid(0, kGuidB, WallOf(kGuidA)));
    EXPECT_TRUE(r->isset_RelatedPriorities());
    EXPECT_TRUE(r->isset_RelatingPriorities());
    auto* curves = r->ConnectionGeometry<ifc4::IfcConnectionCurveGeometry>();
    ASSERT_NE(curves, nullptr);
    // The shared edge y = 200, x 0..200: in A's placement as it is, in B's turned.
    EXPECT_EQ(Sorted(curves->CurveOnRelatingElement()._IfcBoundedCurve()), "(0.0,200.0)(200.0,200.0)");
    EXPECT_EQ(Sorted(curves->CurveOnRelatedElement()._IfcBoundedCurve()), "(0.0,0.0)(0.0,200.0)");
  }
}

// An L and a T: two relations, the file valid with empty priority lists.
TEST_F(WallConnectionsTest, LAndTJointsWrittenToAValidFile) {
  const auto relations = Connect({kWallA, kWallB, kWallC});
  ASSERT_EQ(relations.size(), 2u);
  int tJoints = 0;
  for (Relation* r : relations) {
    if (r->RelatingElement() != WallOf(kGuidC)) continue;
    ++tJoints;
    EXPECT_EQ(r->RelatedElement(), WallOf(kGuidA));
    EXPECT_EQ(r->RelatedConnectionType(), kPath);
    EXPECT_EQ(r->RelatingConnectionType(), kEnd);
    EXPECT_NE(r->ConnectionGeometry(), nullptr);
  }
  EXPECT_EQ(tJoints, 1);
  ASSERT_TRUE(Save());
  const std::string text = vtest::ReadFile(OutputPath());
  const size_t at = text.find("IFCRELCONNECTSPATHELEMENTS(");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(text.find("(),(),.ATPATH.,.ATEND.)"), std::string::npos) << text.substr(at, 200);
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Without forms (or with forms the host answers -1 for) the walls are still connected.
TEST_F(WallConnectionsTest, WallsTheHostCannotQualifyAreStillConnected) {
  const struct {
    const char* what;
    uint64_t formOfB;
    int number;
  } cases[] = {{"no compound form", 0, 1}, {"a form the host answers -1 for", 14, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BeginNewExport();
    m_walls.clear();
    WallLayout b = kWallB;
    b.form = c.formOfB;
    const auto relations = Connect({kWallA, b});
    ASSERT_EQ(relations.size(), 1u);
    EXPECT_EQ(relations[0]->RelatedConnectionType(), kUndefined);
    EXPECT_EQ(relations[0]->RelatingConnectionType(), kUndefined);
    EXPECT_EQ(relations[0]->GlobalId(), ExpectedGuid(c.number, kGuidB, WallOf(kGuidA)));
    EXPECT_NE(relations[0]->ConnectionGeometry(), nullptr);
  }
}

// Each code that is not 17 gives one relation numbered by its place; only the first has geometry.
TEST_F(WallConnectionsTest, QualifiedCodesGiveTheirRelations) {
  const struct {
    int codes[2];
    std::vector<int> numbers;  // of the relations written
  } cases[] = {{{11, 17}, {0}}, {{17, 4}, {1}}, {{17, 17}, {}}, {{2, 6}, {0, 1}}};
  // Code 11 joins the walls end to end.
  EXPECT_EQ(WallConnections_ConnectionTypes(11), std::make_pair(kEnd, kEnd));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.numbers));
    // A new export each time: the same GlobalId would be handed out again.
    BeginNewExport();
    m_walls.clear();
    Wall& a = MakeWall(kWallA);
    Wall& b = MakeWall(kWallB);
    WallEntry related, relating;
    related.wall = b.wall;
    relating.wall = a.wall;
    related.globalInverse.InverseOf(Placement(kWallB, 0));
    const size_t before = etest::All<Relation>(Design()).size();
    BrepList common;
    const DPoint3d edge[2] = {{0, 200, 0}, {200, 200, 0}};
    ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(common.Out(), edge, 2), HSA_SUCCESS);
    WallConnections_WriteQualified(related, relating, common, c.codes);
    const auto relations = NewRelations(Design(), before);
    ASSERT_EQ(relations.size(), c.numbers.size());
    for (size_t i = 0; i < relations.size(); ++i) {
      const int number = c.numbers[i];
      EXPECT_EQ(relations[i]->GlobalId(), ExpectedGuid(number, kGuidB, a.wall));
      const auto [related, relating] = WallConnections_ConnectionTypes(c.codes[number]);
      EXPECT_EQ(relations[i]->RelatedConnectionType(), related);
      EXPECT_EQ(relations[i]->RelatingConnectionType(), relating);
      EXPECT_EQ(relations[i]->isset_ConnectionGeometry(), number == 0);
    }
  }
}

TEST_F(WallConnectionsTest, WallsOfDifferentContainersNeverConnect) {
  auto* ground = ifc4::IfcBuildingStorey::Create(Design());
  auto* first = ifc4::IfcBuildingStorey::Create(Design());
  for (const bool sameStorey : {true, false}) {
    SCOPED_TRACE(sameStorey ? "same storey" : "two storeys");
    const size_t before = etest::All<Relation>(Design()).size();
    WallConnectionMap map;
    Wall& a = MakeWall(kWallA);
    Wall& b = MakeWall(kWallB);
    WallConnections_AddWall(map, a.wall, ground, *a.exporter);
    WallConnections_AddWall(map, b.wall, sameStorey ? ground : first, *b.exporter);
    EXPECT_EQ(map.size(), sameStorey ? 1u : 2u);
    WallConnections_Finish(map);
    EXPECT_EQ(NewRelations(Design(), before).size(), sameStorey ? 1u : 0u);
    WallConnections_Free(map);
    EXPECT_TRUE(map.empty());
  }
}

// The plan body made in full, as the connect step makes it: how many adjacent pairs of faces
// the walls' inside points find.
int AdjacentPairs(WallStoreyRecord& record) {
  WallConnections_Imprint(record);
  if (hsaVNBody2d_inferTopology(record.plan, 0, kWallTopologyTolerance, 0.0) != HSA_SUCCESS ||
      hsaVNBody2d_buildFaceRangeTree(record.plan) != HSA_SUCCESS)
    return -1;
  FaceList faces, firsts, seconds;
  if (hsaVNFace2dList_construct(faces.Out()) != HSA_SUCCESS) return -1;
  for (const auto& entry : record.entries)
    if (vnface2d* face =
            entry->hasInside ? hsaVNBody2d_getSmallestContainingFace(record.plan, &entry->inside) : nullptr)
      hsaVNFace2dList_append(faces, face);
  if (hsaVNFace2dList_getAdjacentPairs(faces, firsts.Out(), seconds.Out()) != HSA_SUCCESS) return -1;
  return hsaVNFace2dList_getCount(firsts);
}

// The connect step makes no plan body when no two footprints lie near enough to touch, or those
// that do are alike. A wall B set against A (4000 x 200 along x from the origin) at gaps about
// the host's tolerances and beyond, or stacked on it: wherever the plan body of both finds an
// adjacent pair the step is not skipped, and well apart or stacked alike it is.
TEST_F(WallConnectionsTest, PlanBodySkippedOnlyWhereItHasNoAdjacentPair) {
  const struct {
    const char* what;
    double x, y, z, degrees;  // B's placement; B is 4000 x 200 too
    int pairs;                // the plan body's answer
    bool skipped;
  } cases[] = {
      {"end to end", 4000, 0, 0, 0, 1, false},
      {"a gap within the snapping grid", 4000.04, 0, 0, 0, 1, false},
      {"a gap beyond the topology tolerance", 4000.5, 0, 0, 0, 0, false},
      {"a gap just within the reach", 4004.1, 0, 0, 0, 0, false},
      {"a gap just beyond the reach", 4004.3, 0, 0, 0, 0, true},
      {"side by side", 0, 200, 0, 0, 1, false},
      {"side by side within the snapping grid", 1000, 200.03, 0, 0, 1, false},
      {"corner to corner", 4000, 200, 0, 0, 0, false},
      {"butting at right angles", 200, 200, 0, 90, 1, false},
      {"overlapping at the ends", 3900, 0, 0, 0, 1, false},
      {"far along", 25000, 0, 0, 0, 0, true},
      {"far across", 100, 25000, 0, 90, 0, true},
      {"stacked", 0, 0, 3000, 0, 0, true},
      {"stacked, drawn from the other end", 4000, 200, 3000, 180, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_walls.clear();
    WallConnectionMap map;
    for (const WallLayout& layout :
         {WallLayout{kGuidA, 0, 0, 0, 4000, 200, 0}, WallLayout{kGuidB, c.x, c.y, c.degrees, 4000, 200, 0, c.z}}) {
      Wall& w = MakeWall(layout);
      WallConnections_AddWall(map, w.wall, nullptr, *w.exporter);
    }
    ASSERT_EQ(map.size(), 1u);
    WallStoreyRecord& record = *map[0].second;
    EXPECT_EQ(!WallConnections_MayTouch(record), c.skipped);
    EXPECT_EQ(AdjacentPairs(record), c.pairs);
  }
}

// Two walls stacked alike, the upper one meeting a third end to end: the group is not all alike,
// and the plan body has the pair.
TEST_F(WallConnectionsTest, PlanBodyMadeWhereStackedWallsMeetAnother) {
  WallConnectionMap map;
  for (const WallLayout& layout :
       {WallLayout{kGuidA, 0, 0, 0, 4000, 200, 0}, WallLayout{kGuidB, 0, 0, 0, 4000, 200, 0, 3000},
        WallLayout{kGuidC, 4000, 0, 0, 4000, 200, 0, 3000}}) {
    Wall& w = MakeWall(layout);
    WallConnections_AddWall(map, w.wall, nullptr, *w.exporter);
  }
  ASSERT_EQ(map.size(), 1u);
  EXPECT_TRUE(WallConnections_MayTouch(*map[0].second));
  EXPECT_EQ(AdjacentPairs(*map[0].second), 1);
}

// The filter of the test excludes the relation.
class WallConnectionsExcluded : public WallConnectionsTest {
 protected:
  void Configure() override {
    const auto folder = Scratch().Path() / "filter";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_NoPathFilter.set") << "EXCLUDE_DOMAIN IfcRelConnectsPathElements;\n";
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/"));
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_NoPathFilter.set");
  }
};

TEST_F(WallConnectionsExcluded, NoWallIsCollected) {
  EXPECT_TRUE(Connect({kWallA, kWallB}).empty());
  CWallConnections part;
  part.PerElement(MakeWall(kWallC).Written());
  EXPECT_TRUE(part.Map().empty());
}

// Far from the origin with the origin relocated, the curves still lie on the
// common boundary in each wall's placement.
class WallConnectionsFar : public WallConnectionsTest {
 protected:
  double Offset() const override { return 4.0e9; }
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXP_RELOCATE_ORIGIN", L"1"); }
};

TEST_F(WallConnectionsFar, CurvesStayOnTheCommonBoundary) {
  Context().Collector()->CollectModels();
  Context().CheckFarFromOrigin();
  ASSERT_GT(Context().Centre().x, 1e9);
  const auto relations = Connect({kWallA, kWallB});
  ASSERT_EQ(relations.size(), 1u);
  auto* curves = relations[0]->ConnectionGeometry<ifc4::IfcConnectionCurveGeometry>();
  ASSERT_NE(curves, nullptr);
  EXPECT_EQ(Sorted(curves->CurveOnRelatingElement()._IfcBoundedCurve()), "(0.0,200.0)(200.0,200.0)");
  EXPECT_EQ(Sorted(curves->CurveOnRelatedElement()._IfcBoundedCurve()), "(0.0,0.0)(0.0,200.0)");
}

}  // namespace
