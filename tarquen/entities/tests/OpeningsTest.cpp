// Openings of host elements: which features are openings, "Opening" or
// "Recess" by a ray through the host, the name from the feature or the tool
// size, base quantities, the opening's frame, and what an opening gives back
// on import (host features, size).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cvx.h>
#include <hsa/core/list.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/testing/owned.h>
#include <stepkit/instances.h>

#include "engine/DataGroupListModel.h"
#include "engine/ElementQuantities.h"
#include "engine/PlacementContext.h"
#include "entities/OpeningMeasures.h"
#include "ifc2x3/IfcClosedShell.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcFace.h"
#include "ifc2x3/IfcFaceBound.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcObjectPlacement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPolyLoop.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcQuantityLength.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "testing/FormDesign.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"
#include "testing/Shapes.h"
#include "testing/Translation.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;
using tarquen::testing::Translation;
using tarquen::testing::WallRecipe;

namespace {

constexpr double kScale = 10000.0;  // host units per metre, as the fixture sets

using Breps = Owned<hsaVNBrepList_free>;
using Features = Owned<hsaVNFeatureList_free>;

// A planar sheet through the points.
vnbreplist* Sheet(const std::vector<DPoint3d>& points) {
  vnpolylist* polygons = nullptr;
  vnbreplist* sheet = nullptr;
  EXPECT_EQ(hsaVNPolyList_construct(&polygons, points.data(), static_cast<int>(points.size())), 0);
  EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &polygons), 0);
  return sheet;
}

// A rectangle in the wall's plane y = 0: x from a to b, z from c to d.
vnbreplist* Upright(double a, double b, double c, double d) {
  return Sheet({{a, 0, c}, {b, 0, c}, {b, 0, d}, {a, 0, d}});
}

// A feature of that type and mode whose tool is the sheet (taken over), swept by the direction.
vnfeature* MakeFeature(int typeId, int mode, vnbreplist* tool = nullptr, DVec3d direction = {0, 0, 0},
                       const wchar_t* name = nullptr) {
  vnfeature* feature = hsaVNFeature_construct(typeId);
  hsaVNFeature_setTypeId(feature, typeId);
  hsaVNFeature_setMode(feature, mode);
  if (tool) {
    hsaVNFeature_setToolGeom(feature, tool);
    hsaVNFeature_setSweep(feature, 2);
    hsaVNFeature_setDirection(feature, &direction);
    hsaVNBrepList_free(&tool);
  }
  if (name) hsaVNFeature_setName(feature, name);
  return feature;
}

class Openings : public OpenModelFixture {
 protected:
  template <class T>
  T* Made(const Transform* placement = nullptr) {
    T* product = T::Create(Design());
    product->InitGlobalIdAndOwner();
    if (placement) product->ObjectPlacement(m_model->placementContext->GetLocalPlacement(placement, nullptr, false));
    return product;
  }
  // Keeps the feature until the test ends.
  vnfeature* Keep(vnfeature* feature) {
    hsaVNFeatureList_append(m_kept, feature);
    return feature;
  }
  Features m_kept{hsaVNFeatureList_construct()};
};

// --- which features are openings ------------------------------------------------

TEST_F(Openings, OpeningFeatureByHostClassTypeAndMode) {
  IfcProduct* wall = Made<IfcWall>();
  IfcProduct* standardWall = Made<IfcWallStandardCase>();
  IfcProduct* slab = Made<IfcSlab>();
  struct Case {
    const char* name;
    int typeId;
    int mode;
    IfcProduct* host;
    bool opening;
  } cases[] = {
      {"-100006 on a slab", -100006, 2, slab, true},
      {"-100006 without a host", -100006, 1, nullptr, true},
      {"-100009 on a slab", -100009, 2, slab, false},
      {"-100009 on a wall", -100009, 2, wall, true},
      {"-100009 on a subtype of wall", -100009, 2, standardWall, true},
      {"-100010 on a wall", -100010, 1, wall, true},
      {"-100010 on a slab", -100010, 1, slab, false},
      {"-100007 in mode 2 on a wall", -100007, 2, wall, true},
      {"-100007 in mode 3 on a wall", -100007, 3, wall, false},
      {"-100007 in mode 2 on a slab", -100007, 2, slab, false},
      {"-100008 never", -100008, 2, wall, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IfcOpeningElement::IsOpeningFeature(Keep(MakeFeature(c.typeId, c.mode)), c.host), c.opening);
  }
  EXPECT_FALSE(IfcOpeningElement::IsOpeningFeature(nullptr, wall));
}

// --- "Opening" or "Recess" ----------------------------------------------------------

// A ray from the tool's centroid along the feature's direction meets the host
// behind a niche, and nothing through a hole; an always-through opening is not
// tested at all.
TEST_F(Openings, RecessWhereARayFromTheToolMeetsTheHost) {
  const std::string through =
      R"({"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0], "tool": {"profile": [[1000, 0, 0],
      [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}})";
  const std::string niche =
      R"({"typeId": -100009, "mode": 2, "sweep": 2, "direction": [0, 60, 0], "tool": {"profile": [[3000, -100, 900],
      [3800, -100, 900], [3800, -100, 1900], [3000, -100, 1900]]}})";
  const std::string always = tarquen::testing::BoxOpening(-100006, 1000, 1900, 0, 2100);
  LoadForms({WallRecipe(0, 5000, 200, 3000, "[" + through + "]"), WallRecipe(0, 5000, 200, 3000, "[" + niche + "]"),
             WallRecipe(0, 5000, 200, 3000, "[" + always + "]")});
  struct Case {
    const char* name;
    uint32_t position;
    const char* type;
    VNTarquenResult result;
  } cases[] = {
      {"through the wall", 1, "Opening", VNTarquen_FAILURE},
      {"niche", 2, "Recess", VNTarquen_SUCCESS},
      {"-100006 is never a recess", 3, "Opening", VNTarquen_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormElement form(c.position);
    ASSERT_TRUE(form.recipes);
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(form.recipes, 0);
    Features features;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(recipe, features.Out()), 0);
    vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
    auto* byRecipes = Made<IfcOpeningElement>();
    EXPECT_EQ(byRecipes->ClassifyRecessOrOpening(feature, form.recipes, kScale), c.result);
    EXPECT_STREQ(byRecipes->ObjectType(), c.type);
    if (c.position == 3) continue;  // host breps do not know the feature types
    Breps host;
    ASSERT_EQ(hsaVNFormRecipe_getBrepList(recipe, host.Out()), 0);
    auto* byBreps = Made<IfcOpeningElement>();
    EXPECT_EQ(byBreps->ClassifyByHostBreps(feature, host), c.result);
    EXPECT_STREQ(byBreps->ObjectType(), c.type);
  }
  auto* noTool = Made<IfcOpeningElement>();
  EXPECT_EQ(noTool->ClassifyByHostBreps(Keep(MakeFeature(-100009, 2)), nullptr), VNTarquen_FAILURE);
  EXPECT_STREQ(noTool->ObjectType(), "Opening");
}

// --- names ---------------------------------------------------------------------------

// An unnamed tool is named by its size, width first, each divided by the UOR
// scale with two decimals: a rectangle by its sides (height the first),
// another tool by its range (width the z extent, height the x extent). The
// text stays within 99 characters however large the tool.
TEST_F(Openings, NamedByTheFeatureOrTheToolSize) {
  struct Case {
    const char* name;
    vnbreplist* tool;
    const wchar_t* own;
    std::string expected;
    double width, height;
  } cases[] = {
      {"rectangle", Upright(1000, 1900, 0, 2100), nullptr, "0.21 X 0.09", 2100, 900},
      {"named feature keeps its name", Upright(1000, 1900, 0, 2100), L"Door 0", "Door 0", 2100, 900},
      {"triangle by its range", Sheet({{0, 0, 0}, {4000, 0, 0}, {0, 0, 1000}}), nullptr, "0.10 X 0.40", 1000, 4000},
      {"no tool", nullptr, nullptr, "", 0, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* opening = Made<IfcOpeningElement>();
    double width = -1, height = -1;
    EXPECT_EQ(opening->SetNameFromFeature(Keep(MakeFeature(-100009, 2, c.tool, {0, 200, 0}, c.own)), &width, &height),
              0);
    EXPECT_EQ(std::string(opening->Name()), c.expected);
    if (c.tool) {
      EXPECT_NEAR(width, c.width, 1e-6);
      EXPECT_NEAR(height, c.height, 1e-6);
    }
  }
  auto* huge = Made<IfcOpeningElement>();
  double width = 0, height = 0;
  ASSERT_EQ(huge->SetNameFromFeature(Keep(MakeFeature(-100009, 2, Upright(0, 1e120, 0, 1e130))), &width, &height), 0);
  const std::string name = huge->Name();
  EXPECT_LE(name.size(), 99u);
  EXPECT_EQ(name.substr(0, 4), "1000") << name;
}

// The size name is what printf writes for "%4.2lf X %4.2lf" into 100 characters: roundings of
// halves, signs, padding, sizes beyond the cut, and what is no number; a size asked again, after
// another height or right after the same one with the other sign, is named anew.
TEST(OpeningSize, TheNameIsThePrintfForm) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double max = std::numeric_limits<double>::max(), min = std::numeric_limits<double>::min();
  const double values[] = {0.0,    -0.0,     0.005,  0.015,  0.025, 1.005,  2.675, 0.125,     0.375, 9.995,
                           2100.0, 1234.565, -0.004, -0.005, -1.5,  1e-300, 1e15,  1e22,      1e120, -1e130,
                           max,    -max,     min,    nan,    -nan,  inf,    -inf,  0.0949999, 210.0};
  for (double width : values)
    for (double height : {0.09, width, 0.09}) {
      char expected[100];
      std::snprintf(expected, sizeof expected, "%4.2lf X %4.2lf", width, height);
      EXPECT_EQ(Opening_sizeText(width, height), expected) << width << " " << height;
    }
}

// --- base quantities ---------------------------------------------------------------

std::vector<std::pair<std::wstring, double>> RowsOf(ListModel* rows) {
  std::vector<std::pair<std::wstring, double>> out;
  for (int i = 0; i < hsaListModel_getRowCount(rows); ++i) {
    const wchar_t* name = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, i, DG_PROPERTY));
    const wchar_t* value = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, i, DG_VALUE));
    out.emplace_back(name ? name : L"", value ? std::wcstod(value, nullptr) : -1.0);
  }
  return out;
}

// An opening made from a planar tool has both its faces as "Area"; a recess
// one. The rows come in their order, one for each value delivered.
TEST_F(Openings, BaseQuantityRowsOfASweptTool) {
  Breps tool(Upright(0, 1000, 0, 2000));
  const DVec3d direction{0, 200, 0};
  struct Case {
    const char* name;
    bool recess;
    double area;
  } cases[] = {{"opening", false, 4e6}, {"recess", true, 2e6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpeningMeasures m =
        OpeningMeasures_fromBrep(hsaVNBrepList_getBrep(tool, 0), &direction, c.recess, 2000, 1000);
    EXPECT_NEAR(m.depth, 200, 1e-9);
    EXPECT_NEAR(m.perimeter, 6000, 1e-6);
    EXPECT_NEAR(m.area, c.area, 1e-3);
    EXPECT_NEAR(m.volume, 2e6 * 200, 1.0);
    ElementQuantities monitor;
    Rows rows(DataGroupListModel_create(false));
    monitor.SetTargetList(rows.get());
    OpeningMeasures_addRows(m, &monitor);
    const auto written = RowsOf(rows.get());
    const std::vector<std::wstring> names{L"Height", L"Width", L"Depth", L"Perimeter", L"Area", L"Nominal"};
    ASSERT_EQ(written.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(written[i].first, names[i]);
    EXPECT_NEAR(written[4].second, c.area, 1e-3);
  }
  // Given bodies deliver their volume alone.
  Breps box;
  const DRange3d range{{0, 0, 0}, {1000, 200, 2000}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
  const OpeningMeasures bodies = OpeningMeasures_fromBrepList(box, 2000, 1000);
  ElementQuantities monitor;
  Rows rows(DataGroupListModel_create(false));
  monitor.SetTargetList(rows.get());
  OpeningMeasures_addRows(bodies, &monitor);
  const auto written = RowsOf(rows.get());
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[2].first, L"Nominal");
  EXPECT_NEAR(written[2].second, 4e8, 1.0);
}

// Each opening's element quantity holds the rows of its own values, one after another on a thread:
// a later opening delivering fewer values (no depth, perimeter or area) has only its three.
TEST_F(Openings, EachOpeningTakesTheRowsOfItsOwnValues) {
  auto* host = Made<IfcWall>();
  KCElementDescr element;
  host->SetQuantityMonitorFromElement(&element, kScale, nullptr);
  ASSERT_TRUE(host->GetQuantityMonitor() && host->GetQuantityMonitor()->IsMeasured());
  struct Case {
    const char* name;
    double width, height, depth, perimeter, area, volume;
    std::vector<std::string> rows;
  } cases[] = {
      {"all six", 2100, 900, 200, 6000, 1.89e6, 3.78e8, {"Height", "Width", "Depth", "Perimeter", "Area", "Nominal"}},
      {"three", 1000, 1200, 0, 0, 0, 2.4e8, {"Height", "Width", "Nominal"}},
      {"all six again",
       2100,
       900,
       200,
       6000,
       1.89e6,
       3.78e8,
       {"Height", "Width", "Depth", "Perimeter", "Area", "Nominal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* opening = Made<IfcOpeningElement>();
    ASSERT_EQ(opening->SetBaseQuantities(host, c.width, c.height, c.depth, c.perimeter, c.area, c.volume), 0);
    IfcElementQuantity* set = nullptr;
    for (auto* relation : RoseInstancesOf<IfcRelDefinesByProperties>(Design()))
      if (relation->RelatedObjects().size() == 1 && relation->RelatedObjects()[0] == opening)
        set = relation->RelatingPropertyDefinition<IfcElementQuantity>();
    ASSERT_NE(set, nullptr);
    const auto quantities = set->Quantities();
    std::vector<std::string> names;
    for (size_t i = 0; i < quantities.size(); ++i) names.emplace_back(quantities[i]->Name());
    EXPECT_EQ(names, c.rows);
    ASSERT_GE(quantities.size(), 2u);
    EXPECT_NEAR(rose_cast<IfcQuantityLength>(quantities[0])->LengthValue(), c.height / kScale, 1e-12);
    EXPECT_NEAR(rose_cast<IfcQuantityLength>(quantities[1])->LengthValue(), c.width / kScale, 1e-12);
  }
}

// The faceted body of a tool has the tool's faces, tool after tool: a box's six, then sheets of
// five and three corners, then the box again (the polygons of one are no part of the next).
TEST_F(Openings, FacetedBodiesOfToolsOneAfterAnother) {
  const DRange3d box{{0, -100, 0}, {900, 100, 2100}};
  const auto Box = [&box] {
    vnbreplist* solid = nullptr;
    EXPECT_EQ(hsaVNBrepList_constructSlab(&solid, &box), 0);
    return solid;
  };
  struct Case {
    const char* name;
    vnbreplist* tool;
    std::vector<size_t> corners;  // of each face, in order
  } cases[] = {
      {"box", Box(), {4, 4, 4, 4, 4, 4}},
      {"pentagon", Sheet({{0, 0, 0}, {900, 0, 0}, {900, 0, 2100}, {450, 0, 2500}, {0, 0, 2100}}), {5}},
      {"triangle", Sheet({{0, 0, 0}, {900, 0, 0}, {450, 0, 2100}}), {3}},
      {"box again", Box(), {4, 4, 4, 4, 4, 4}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Breps tool(c.tool);
    vnfeature* feature = Keep(MakeFeature(-100006, 2));
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations();
    ASSERT_EQ(shape->AddFeature(feature, tool, 1.0, 0.0, kScale), 0);
    ASSERT_EQ(shape->Representations().size(), 1u);
    auto* brep = rose_cast<IfcFacetedBrep>(shape->Representations()[0]->Items()[0]);
    ASSERT_NE(brep, nullptr);
    const auto faces = brep->Outer()->CfsFaces();
    std::vector<size_t> corners;
    for (size_t i = 0; i < faces.size(); ++i)
      corners.push_back(rose_cast<IfcPolyLoop>(faces[i]->Bounds()[0]->Bound())->Polygon().size());
    EXPECT_EQ(corners, c.corners);
  }
}

// --- frame --------------------------------------------------------------------------

// The tool comes in the host's frame. In world coordinates the opening's
// frame is its host's; otherwise it sits at the low corner of the tool's range.
TEST_F(Openings, FrameOfTheHostOrAtTheToolCorner) {
  const Transform hostPlacement = Translation(1000, 2000, 300);
  const DRange3d tool{{500, -100, 0}, {1400, 100, 2100}};
  struct Case {
    const char* name;
    bool world;
    DPoint3d origin;  // of the opening's frame, in the world
    DPoint3d corner;  // the tool's low corner in the opening's frame
  } cases[] = {{"world", true, {1000, 2000, 300}, {500, -100, 0}},
               {"relative to the host", false, {1500, 1900, 300}, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_model->placementContext->m_useWcs = c.world;
    auto* host = Made<IfcWall>(&hostPlacement);
    auto* opening = Made<IfcOpeningElement>();
    Transform toLocal;
    ASSERT_EQ(opening->PlaceAtRange(&tool, host, &toLocal), 0);
    Transform placed;
    ASSERT_EQ(opening->GetPlacementTransform(&placed, kScale), 0);
    EXPECT_NEAR(placed.form3d[0][3], c.origin.x, 1e-6);
    EXPECT_NEAR(placed.form3d[1][3], c.origin.y, 1e-6);
    EXPECT_NEAR(placed.form3d[2][3], c.origin.z, 1e-6);
    const DPoint3d corner = toLocal.Multiply(tool.low);
    EXPECT_NEAR(corner.x, c.corner.x, 1e-9);
    EXPECT_NEAR(corner.y, c.corner.y, 1e-9);
    EXPECT_NEAR(corner.z, c.corner.z, 1e-9);
    // A placed opening keeps its placement.
    IfcObjectPlacement* kept = opening->ObjectPlacement();
    ASSERT_EQ(opening->PlaceAtRange(&tool, nullptr, &toLocal), 0);
    EXPECT_EQ(opening->ObjectPlacement(), kept);
  }
}

// An opening from a feature: framed at the low corner of the tool as the feature stood, its body
// the tool moved into that frame (swept or faceted), named by the tool's size. The tool read once
// by the caller for the classification and the placement gives the opening the opening's own
// read gives. A read that succeeded without a list leaves a swept opening (whose body is the
// feature's own) unmoved and without a frame of its own, but made.
TEST_F(Openings, FromAFeatureFramedAtTheToolCornerWithTheBodyThere) {
  const Transform hostPlacement = Translation(1000, 2000, 300);
  m_model->placementContext->m_useWcs = false;
  enum class Read { ByTheOpening, ByTheCaller, ByTheCallerNoList };
  struct Case {
    const char* name;
    int sweep;
    Read read;
    bool framed;
    DPoint3d low, high;  // of the body in the world (x and z)
  } cases[] = {
      {"swept, read by the opening", 2, Read::ByTheOpening, true, {1500, 0, 300}, {2400, 0, 2400}},
      {"swept, read by the caller", 2, Read::ByTheCaller, true, {1500, 0, 300}, {2400, 0, 2400}},
      {"faceted, read by the opening", 1, Read::ByTheOpening, true, {1500, 0, 300}, {2400, 0, 2400}},
      {"faceted, read by the caller", 1, Read::ByTheCaller, true, {1500, 0, 300}, {2400, 0, 2400}},
      {"swept, the caller's read gave no list", 2, Read::ByTheCallerNoList, false, {500, 0, 0}, {1400, 0, 2100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* host = Made<IfcWall>(&hostPlacement);
    vnfeature* feature = Keep(MakeFeature(
        -100009, 2, Sheet({{500, -100, 0}, {1400, -100, 0}, {1400, -100, 2100}, {500, -100, 2100}}), {0, 200, 0}));
    ASSERT_EQ(hsaVNFeature_setSweep(feature, c.sweep), 0);
    auto* opening = Made<IfcOpeningElement>();
    if (c.read == Read::ByTheCaller) {
      Breps tool;
      ASSERT_EQ(hsaVNFeature_getToolGeom(feature, tool.Out()), 0);
      ASSERT_EQ(opening->SetFromFeature(feature, tool, host, 1.0, 0.0), 0);
    } else if (c.read == Read::ByTheCallerNoList) {
      ASSERT_EQ(opening->SetFromFeature(feature, nullptr, host, 1.0, 0.0), 0);
    } else {
      ASSERT_EQ(opening->SetFromFeature(feature, host, 1.0, 0.0), 0);
    }
    if (c.framed) {
      Transform placed;
      ASSERT_EQ(opening->GetPlacementTransform(&placed, kScale), 0);
      EXPECT_NEAR(placed.form3d[0][3], 1500, 1e-6);
      EXPECT_NEAR(placed.form3d[1][3], 1900, 1e-6);
      EXPECT_NEAR(placed.form3d[2][3], 300, 1e-6);
    } else {
      EXPECT_EQ(opening->ObjectPlacement(), nullptr);
    }
    // The body read back in the world: where the tool was on the host.
    DRange3d body;
    if (c.sweep == 2) {
      Features features;
      ASSERT_EQ(opening->GetHostFeatures(features.Out(), kScale, 1.0), 0);
      ASSERT_EQ(hsaVNFeature_getRange(hsaVNFeatureList_getFeature(features, 0), &body), 0);
    } else {
      Breps breps;
      ASSERT_EQ(opening->GetToolBreps(breps.Out(), kScale, 1.0), 0);
      ASSERT_EQ(hsaVNBrepList_getRange(breps, &body), 0);
    }
    EXPECT_NEAR(body.low.x, c.low.x, 1e-6);
    EXPECT_NEAR(body.low.z, c.low.z, 1e-6);
    EXPECT_NEAR(body.high.x, c.high.x, 1e-6);
    EXPECT_NEAR(body.high.z, c.high.z, 1e-6);
    EXPECT_STREQ(opening->Name(), "0.21 X 0.09");
  }
}

// A caller that drops the feature afterwards gets the opening a caller that keeps it gets: the
// same frame, name and body, bit for bit, for a rectangular tool (read moved without moving the
// feature), a tool of another outline (named by the feature's range) and a swept feature.
TEST_F(Openings, AFeatureDroppedAfterwardsGivesTheSameOpening) {
  const Transform hostPlacement = Translation(1000.5, 2000.25, 300.125);
  m_model->placementContext->m_useWcs = false;
  struct Case {
    const char* name;
    std::vector<DPoint3d> outline;
    int sweep;
  } cases[] = {
      {"rectangle", {{500.3, -100, 0.7}, {1400.1, -100, 0.7}, {1400.1, -100, 2100.9}, {500.3, -100, 2100.9}}, 1},
      {"triangle", {{500.3, -100, 0.7}, {1400.1, -100, 0.7}, {900.6, -100, 2100.9}}, 1},
      {"swept rectangle", {{500.3, -100, 0.7}, {1400.1, -100, 0.7}, {1400.1, -100, 2100.9}, {500.3, -100, 2100.9}}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* host = Made<IfcWall>(&hostPlacement);
    IfcOpeningElement* openings[2] = {};
    for (bool dropped : {false, true}) {
      vnfeature* feature = Keep(MakeFeature(-100009, 2, Sheet(c.outline), {0, 200, 0}));
      ASSERT_EQ(hsaVNFeature_setSweep(feature, c.sweep), 0);
      Breps tool;
      ASSERT_EQ(hsaVNFeature_getToolGeom(feature, tool.Out()), 0);
      openings[dropped] = Made<IfcOpeningElement>();
      ASSERT_EQ(openings[dropped]->SetFromFeature(feature, tool, host, 1.0, 0.0, dropped), 0);
    }
    Transform placed[2];
    DRange3d body[2];
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(openings[i]->GetPlacementTransform(&placed[i], kScale), 0);
      if (c.sweep == 2) {
        Features features;
        ASSERT_EQ(openings[i]->GetHostFeatures(features.Out(), kScale, 1.0), 0);
        ASSERT_EQ(hsaVNFeature_getRange(hsaVNFeatureList_getFeature(features, 0), &body[i]), 0);
      } else {
        Breps breps;
        ASSERT_EQ(openings[i]->GetToolBreps(breps.Out(), kScale, 1.0), 0);
        ASSERT_EQ(hsaVNBrepList_getRange(breps, &body[i]), 0);
      }
    }
    EXPECT_EQ(std::memcmp(&placed[0], &placed[1], sizeof placed[0]), 0);
    EXPECT_EQ(std::memcmp(&body[0], &body[1], sizeof body[0]), 0);
    EXPECT_STREQ(openings[0]->Name(), openings[1]->Name());
  }
}

// --- import --------------------------------------------------------------------------

// The opening's body as host features: named after the class, cutting (mode
// 2); a swept body sweeps one way as -100009, a body without direction is a
// plain -100007.
TEST_F(Openings, HostFeaturesOfTheBody) {
  const Transform placement = Translation(0, 0, 1000);
  auto* swept = Made<IfcOpeningElement>(&placement);
  Breps sheet(Upright(0, 900, 0, 2100));
  const DVec3d direction{0, 200, 0};
  ASSERT_EQ(swept->SetBodyFromBrep(hsaVNBrepList_getBrep(sheet, 0), &direction, nullptr), 0);
  // A faceted sheet reads back as one tool thickened from it, without direction.
  auto* faceted = Made<IfcOpeningElement>(&placement);
  Breps face(Upright(0, 900, 0, 2100));
  ASSERT_EQ(faceted->AddBreps(face, {.tolerance = 1.0}), 0);
  struct Case {
    const char* name;
    IfcOpeningElement* opening;
    int typeId;
    int sweep;
  } cases[] = {{"swept", swept, -100009, 2}, {"faceted", faceted, -100007, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Features features;
    ASSERT_EQ(c.opening->GetHostFeatures(features.Out(), kScale, 1.0), 0);
    vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(hsaVNFeature_getTypeId(feature), c.typeId);
    EXPECT_EQ(hsaVNFeature_getSweep(feature), c.sweep);
    EXPECT_EQ(hsaVNFeature_getMode(feature), 2);
    wchar_t name[64] = {};
    hsaVNFeature_getName(feature, name, 64);
    EXPECT_STREQ(name, L"IfcOpeningElement");
    DRange3d read;
    ASSERT_EQ(hsaVNFeature_getRange(feature, &read), 0);
    EXPECT_NEAR(read.low.z, 1000, 3.0) << "moved by the opening's placement";
  }
  EXPECT_EQ(Made<IfcOpeningElement>()->GetHostFeatures(nullptr, kScale, 1.0), VNTarquen_FAILURE);
  Features none;
  EXPECT_EQ(Made<IfcOpeningElement>()->GetHostFeatures(none.Out(), kScale, 1.0), VNTarquen_FAILURE);
}

// A door's opening against the face y = 0 of a wall 0.2 m thick, swept away from it: the door it
// holds says the wall is open there, so its cut is turned into the wall from that face, whatever
// voids it besides (a lining beside the wall, read first) and whatever the wall's body (swept, or
// faces that the hole is cut into and the opening named with). An opening whose elements' bodies give
// nothing, or that voids nothing, stays as the file has it, named; one of a whole without a shape of
// its own is named with the whole.
TEST_F(Openings, AFilledOpeningThatOnlyTouchesItsElementsIsTurnedIntoThem) {
  const Transform identity = Transform::Identity();
  const auto solid = [&](IfcProduct* product, RoseObject* item, const char* type) {
    auto* shape = IfcProductDefinitionShape::Create(Design());
    auto items = shape->AddShapeRepresentation("Body", type)->init_Items();
    if (item) items.push_back(rose_cast<IfcRepresentationItem>(item));
    product->Representation(shape);
  };
  const auto faces = [&](double y0, double y1) -> RoseObject* {
    Breps box;
    Owned<hsaVNPolyList_free> polygons;
    EXPECT_EQ(tarquen::testing::Block(50000, y1 - y0, 30000, {0, y0, 0})->GetBrepList(box.Out(), kScale, 1.0), 0);
    EXPECT_EQ(hsaVNBrepList_getRangePoly(box, polygons.Out()), 0);
    auto* brep = IfcFacetedBrep::Create(Design());
    EXPECT_EQ(brep->SetFromPolyList(polygons.Address()), 0);
    return brep;
  };
  const auto wall = [&](RoseObject* body, const char* type) {
    auto* made = Made<IfcWall>(&identity);
    if (type) solid(made, body, type);
    return made;
  };
  const struct {
    const char* what;
    std::vector<IfcWall*> voided;
    double turned;  // the sweep along y afterwards
    bool faces;
    std::vector<std::string> named;
  } cases[] = {
      {"a swept wall", {wall(tarquen::testing::Block(50000, 2000, 30000), "SweptSolid")}, 2000, false, {}},
      {"a lining it misses, read first, and the wall",
       {wall(tarquen::testing::Block(50000, 1000, 30000, {0, 2000, 0}), "SweptSolid"),
        wall(tarquen::testing::Block(50000, 2000, 30000), "SweptSolid")},
       2000,
       false,
       {}},
      {"a wall of faces", {wall(faces(0, 2000), "Brep")}, 2000, true, {"is cut into the body"}},
      {"a wall whose body gives nothing", {wall(nullptr, "SweptSolid")}, -2000, false, {"The cut of opening"}},
      {"nothing it voids", {}, -2000, false, {"The cut of opening"}},
      // A whole of parts names the openings voiding it.
      {"a whole without a shape of its own", {wall(nullptr, nullptr)}, -2000, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Transform at = Translation(10000, 0, 0);
    auto* opening = Made<IfcOpeningElement>(&at);
    Breps sheet(Upright(0, 9000, 0, 21000));
    const DVec3d away{0, -2000, 0};
    ASSERT_EQ(opening->SetBodyFromBrep(hsaVNBrepList_getBrep(sheet, 0), &away, nullptr), 0);
    for (IfcWall* voided : c.voided) ASSERT_EQ(voided->AddOpening(opening, nullptr), 0);
    auto* fills = IfcRelFillsElement::Create(Design());
    fills->RelatingOpeningElement(opening);
    fills->RelatedBuildingElement(Made<IfcDoor>(&at));
    hsa::TheJournal().Clear();

    Features features;
    ASSERT_EQ(opening->GetHostFeatures(features.Out(), kScale, 1.0), 0);
    DVec3d sweep{};
    ASSERT_EQ(hsaVNFeature_getDirection(hsaVNFeatureList_getFeature(features, 0), &sweep), 0);
    EXPECT_NEAR(sweep.y, c.turned, 1e-3);
    // A wall of faces is read with its openings cut into it: the door's hole through it.
    if (c.faces) {
      Breps body;
      ASSERT_EQ(c.voided.back()->GetBodyBrepList(body.Out(), kScale, 1.0, true, nullptr, nullptr), 0);
      double volume = 0, area = 0;
      DPoint3d centroid;
      ASSERT_EQ(hsaVNBrepList_getMassProperties(body, &volume, &area, &centroid), 0);
      EXPECT_NEAR(volume, (5.0 * 0.2 * 3.0 - 0.9 * 0.2 * 2.1) * 1e12, 1e6);
    }
    std::vector<std::string> shown = tarquen::testing::Messages();
    ASSERT_EQ(shown.size(), c.named.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_NE(shown[i].find(c.named[i]), std::string::npos) << shown[i];
  }
}

// The size of the body's profile: an upright one by its z extent and its x (or
// y) extent, a flat one by its x and y extents.
TEST_F(Openings, SizeOfTheBody) {
  struct Case {
    const char* name;
    vnbreplist* sheet;
    DVec3d direction;
    double width, height;
  } cases[] = {
      {"upright along x", Upright(0, 900, 0, 2100), {0, 200, 0}, 900, 2100},
      {"upright along y", Sheet({{0, 0, 0}, {0, 800, 0}, {0, 800, 2000}, {0, 0, 2000}}), {200, 0, 0}, 800, 2000},
      {"flat", Sheet({{0, 0, 0}, {1200, 0, 0}, {1200, 600, 0}, {0, 600, 0}}), {0, 0, 250}, 1200, 600},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Breps sheet(c.sheet);
    auto* opening = Made<IfcOpeningElement>();
    ASSERT_EQ(opening->SetBodyFromBrep(hsaVNBrepList_getBrep(sheet, 0), &c.direction, nullptr), 0);
    double width = -1, height = -1;
    ASSERT_EQ(opening->GetSize(&width, &height, kScale), 0);
    EXPECT_NEAR(width, c.width, 1e-6);
    EXPECT_NEAR(height, c.height, 1e-6);
    // Fitting a part of half the size scales the frame by a half.
    Transform fit = Transform::Identity();
    ASSERT_EQ(opening->ScaleTransformToSize(&fit, c.width / 2, c.height / 2, kScale), 0);
    EXPECT_NEAR(fit.form3d[0][0], 0.5, 1e-9);
    EXPECT_NEAR(fit.form3d[2][2], 0.5, 1e-9);
  }
  double width = 0, height = 0;
  auto* bodiless = Made<IfcOpeningElement>();
  EXPECT_EQ(bodiless->GetSize(&width, &height, kScale), VNTarquen_FAILURE);
  EXPECT_EQ(bodiless->GetSize(nullptr, &height, kScale), VNTarquen_FAILURE);
  Transform fit = Transform::Identity();
  EXPECT_EQ(bodiless->ScaleTransformToSize(&fit, 1, 1, kScale), VNTarquen_FAILURE);
}

}  // namespace
