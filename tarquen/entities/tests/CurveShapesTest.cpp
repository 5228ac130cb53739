// Shapes of curves (line lists, footprints, profile curves) and the host's
// own property sets with the lookups of properties by name.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/core/element.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/testing/owned.h>

#include "engine/DataGroupListModel.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcLine.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySingleValue.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifccheck_gtest.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::Count;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

// Each test gets the design loaded and opened as the current model "curveshapes".
class CurveShapes : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // A skipped base setup leaves nothing to load, so the design is not touched.
    if (IsSkipped()) return;
    LoadDesign();
    OpenAsCurrent("curveshapes");
  }
  IfcBuildingElementProxy* Proxy() {
    auto* proxy = IfcBuildingElementProxy::Create(Design());
    proxy->InitGlobalIdAndOwner();
    return proxy;
  }
};

// The schema asks for at least one item in a representation: an empty list
// leaves the product without shape.
TEST_F(CurveShapes, AnEmptyLineListGivesNoShape) {
  // Owned frees the list with hsaVNLineList_free when it leaves scope.
  Owned<hsaVNLineList_free> lines;
  ASSERT_EQ(hsaVNLineList_construct(lines.Out()), 0);
  IfcBuildingElementProxy* proxy = Proxy();
  // Both an empty list and no list return 32768 and create no shape or representation at all.
  EXPECT_EQ(proxy->AddLineList(lines, nullptr, nullptr, nullptr, 1.0, nullptr), 32768);
  EXPECT_EQ(proxy->Representation(), nullptr);
  EXPECT_EQ(proxy->AddLineList(nullptr, nullptr, nullptr, nullptr, 1.0, nullptr), 32768);
  EXPECT_EQ(Count(Design(), IfcProductDefinitionShape::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcShapeRepresentation::Domain()), 0u);
}

// A product drawn by lines: one line item each in a "Body" curve set of a
// "Feature" shape, named from what is given, replacing an earlier shape.
TEST_F(CurveShapes, ALineListIsTheBodyOfItsProduct) {
  // A given name wins over the fallback; with neither, the name is "VarnelObject"; an empty
  // fallback leaves Name unset.
  const struct {
    const char* label;
    const wchar_t* name;
    const wchar_t* fallback;
    const char* expected;  // null: no Name
  } cases[] = {
      {"no name at all", nullptr, nullptr, "VarnelObject"},
      {"a name", L"Rail \u00e9", L"Fallback", "Rail \xc3\xa9"},
      {"a fallback", nullptr, L"Fallback", "Fallback"},
      {"an empty fallback", nullptr, L"", nullptr},
  };
  for (const auto& c : cases) {
    Owned<hsaVNLineList_free> lines;
    ASSERT_EQ(hsaVNLineList_construct(lines.Out()), 0);
    for (double y : {0.0, 5000.0}) {
      const DPoint3d start{0, y, 0}, end{10000, y, 0};
      vnline* line = nullptr;
      ASSERT_EQ(hsaVNLine_construct(&line, &start, &end), 0);
      ASSERT_EQ(hsaVNLineList_append(lines, &line), 0);
    }
    // An earlier empty shape is put on the product first, so the test can check that AddLineList
    // trashes and replaces it.
    auto* earlier = IfcProductDefinitionShape::Create(Design());
    earlier->init_Representations();
    IfcBuildingElementProxy* proxy = ShowOnProduct(earlier);
    ASSERT_EQ(proxy->AddLineList(lines, c.fallback, c.name, L"Described", 1.0, nullptr), 0) << c.label;
    EXPECT_TRUE(earlier->IsTrashed()) << c.label;
    auto* shape = rose_cast<IfcProductDefinitionShape>(proxy->Representation());
    ASSERT_NE(shape, nullptr) << c.label;
    // The shape's name and description are the same whatever name the product gets.
    EXPECT_STREQ(shape->Name(), "Feature");
    EXPECT_STREQ(shape->Description(), "VarnelObject");
    IfcRepresentation* body = shape->FindRepresentation("Body", nullptr);
    ASSERT_NE(body, nullptr) << c.label;
    EXPECT_STREQ(body->RepresentationType(), "GeometricCurveSet");
    ASSERT_EQ(body->Items().size(), 2u) << c.label;
    EXPECT_NE(rose_cast<IfcLine>(body->Items()[1]), nullptr) << c.label;
    EXPECT_STREQ(proxy->Description(), "Described") << c.label;
    if (c.expected)
      EXPECT_STREQ(proxy->Name(), c.expected) << c.label;
    else
      EXPECT_FALSE(proxy->isset_Name()) << c.label;
    if (!c.expected) proxy->Name("Named");  // a proxy has a name in the schema
  }
  // The model is saved once after all cases, with the four proxies from the loop.
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  hsa::testing::ExpectValidIfcFile((m_scratch->Path() / "curveshapes.ifc").string(), "IFC2X3", false);
}

TEST_F(CurveShapes, AFootPrintOfAnElementChain) {
  const DPoint3d points[] = {{0, 0, 0}, {10000, 0, 0}, {10000, 5000, 0}};
  KCElementDescr* lineString = nullptr;
  // Three vertices, not closed: an open chain of two segments.
  ASSERT_EQ(hsaElmdscr_createFromVertices(&lineString, points, 3, false, nullptr), 0);
  IfcBuildingElementProxy* proxy = Proxy();
  proxy->AddFootPrint(lineString);
  // The descriptor is freed right after the call; the checks below read only the exported
  // entities.
  hsaElmdscr_freeAll(&lineString);
  ASSERT_NE(proxy->Representation(), nullptr);
  IfcRepresentation* footprint = proxy->Representation()->FindRepresentation("FootPrint", nullptr);
  ASSERT_NE(footprint, nullptr);
  EXPECT_STREQ(footprint->RepresentationType(), "GeometricCurveSet");
  ASSERT_EQ(footprint->Items().size(), 1u);
  auto* set = rose_cast<IfcGeometricCurveSet>(footprint->Items()[0]);
  ASSERT_NE(set, nullptr);
  // The whole chain becomes a single element of the curve set.
  EXPECT_EQ(set->Elements().size(), 1u);
}

// Of several outlines only the largest is drawn: the first of two as large.
TEST_F(CurveShapes, ProfileCurvesOfTheLargestOutline) {
  // Areas: small is 1000 x 1000 = 1e6; first and second are 2000 x 2000 = 4e6 each, a tie broken
  // by order.
  const DPoint3d small[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
  const DPoint3d first[] = {{5000, 0, 0}, {7000, 0, 0}, {7000, 2000, 0}, {5000, 2000, 0}};
  const DPoint3d second[] = {{9000, 0, 0}, {11000, 0, 0}, {11000, 2000, 0}, {9000, 2000, 0}};
  Owned<hsaVNPolyList_free> polygons, more;
  ASSERT_EQ(hsaVNPolyList_construct(polygons.Out(), small, 4), 0);
  for (const DPoint3d* outline : {first, second}) {
    ASSERT_EQ(hsaVNPolyList_construct(more.Out(), outline, 4), 0);
    ASSERT_EQ(hsaVNPolyList_append(polygons, more.Address()), 0);
  }
  IfcBuildingElementProxy* proxy = Proxy();
  ASSERT_EQ(proxy->AddProfileCurves(polygons), 0);
  ASSERT_NE(proxy->Representation(), nullptr);
  IfcRepresentation* profile = proxy->Representation()->FindRepresentation("Profile", nullptr);
  ASSERT_NE(profile, nullptr);
  EXPECT_STREQ(profile->RepresentationType(), "GeometricCurveSet");
  ASSERT_EQ(profile->Items().size(), 1u);
  auto* set = rose_cast<IfcGeometricCurveSet>(profile->Items()[0]);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Elements().size(), 1u);
  auto* polyline = rose_cast<IfcPolyline>(set->Elements()[0]._IfcCurve());
  ASSERT_NE(polyline, nullptr);
  DPoint3d start{};
  // The first point of second would read 0.9, so 0.5 proves that first was chosen.
  ASSERT_EQ(polyline->Points()[0]->GetPoint3d(&start), 0);
  EXPECT_NEAR(start.x, 0.5, 1e-12);  // 5000 host units: the first of the two large ones
  // A second call adds a representation of its own; nothing without outlines.
  ASSERT_EQ(proxy->AddProfileCurves(polygons), 0);
  EXPECT_EQ(proxy->Representation()->Representations().size(), 2u);
  EXPECT_EQ(proxy->AddProfileCurves(nullptr), 32768);
  EXPECT_EQ(proxy->Representation()->Representations().size(), 2u);
}

// No chain means no representation and no curve set, not an empty one.
TEST_F(CurveShapes, AFootPrintWithoutCurvesIsNotWritten) {
  IfcBuildingElementProxy* proxy = Proxy();
  proxy->AddFootPrint(nullptr);
  EXPECT_EQ(proxy->Representation(), nullptr);
  EXPECT_EQ(Count(Design(), IfcGeometricCurveSet::Domain()), 0u);
}

// The lookup ignores letter case; among "Width" and "WIDTH" the first one added is returned.
TEST_F(CurveShapes, PropertiesAreFoundByNameIgnoringCase) {
  auto* set = IfcPropertySet::Create(Design());
  EXPECT_EQ(set->FindProperty("Width"), nullptr);  // no properties
  // The properties are added through the list that init_HasProperties returns.
  auto properties = set->init_HasProperties();
  for (const char* name : {"Height", "Width", "WIDTH"}) {
    auto* property = IfcPropertySingleValue::Create(Design());
    property->Name(name);
    properties.push_back(property);
  }
  IfcProperty* width = set->FindProperty("width");
  ASSERT_NE(width, nullptr);
  EXPECT_STREQ(width->Name(), "Width");  // the first of that name
  EXPECT_EQ(set->FindProperty("Depth"), nullptr);
  // A null name finds nothing rather than failing.
  EXPECT_EQ(set->FindProperty(nullptr), nullptr);
}

TEST_F(CurveShapes, RowsOfOtherSetsAddNothing) {
  ListModel* rows = DataGroupListModel_create(false);
  DataGroupListModel_setPropertyByPath(rows, L"Pset_Other/Width", L"2", L"IfcLengthMeasure");
  auto* set = IfcPropertySet::Create(Design());
  set->Name("Pset_Mine");
  // Rows only of Pset_Other give nothing to Pset_Mine; both this call and the null-rows call still
  // return 0.
  EXPECT_EQ(set->AddPropertiesFromRows(rows, nullptr, L"Pset_Mine"), 0);
  EXPECT_EQ(set->AddPropertiesFromRows(nullptr, nullptr, L"Pset_Mine"), 0);
  EXPECT_FALSE(set->isset_HasProperties());
  // The rows are not held by an owner here, so they are destroyed by hand.
  hsaListModel_destroy(rows);
}

// A host property set that the view definition excludes is left out without
// failure; one that gives no property is not written (a property set holds
// at least one) and says so.
TEST_F(CurveShapes, HostPropertySetsOutsideTheViewOrEmptyAreNotWritten) {
  Scratch folder("filter");
  // The filter excludes every property set whose name starts with "Excluded".
  std::ofstream(folder.Path() / "IFC_Test.set", std::ios::binary) << "EXCLUDE_PROPERTY_SET Excluded*;\n";
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", folder.Path().wstring() + L"/");
  hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_Test.set");
  auto options = std::make_unique<ViewDefinitionOptions>(m_model);
  options->Load();
  // Loading makes these options the current view definition that AddHostPropertySet consults.
  ASSERT_EQ(ViewDefinitionOptions::GetCurrent(), options.get());

  IfcBuildingElementProxy* proxy = Proxy();
  vnpropertyset* excluded = hsaVNPropertySet_create(L"ExcludedSet");
  ASSERT_EQ(hsaVNPropertySet_addProperty(excluded, L"Width", nullptr, 4, L"2.5"), 0);
  EXPECT_EQ(proxy->AddHostPropertySet(excluded), 0);
  vnpropertyset* empty = hsaVNPropertySet_create(L"Empty");
  // A set with no property, and a null set, both return 32768 and write nothing.
  EXPECT_EQ(proxy->AddHostPropertySet(empty), 32768);
  EXPECT_EQ(proxy->AddHostPropertySet(nullptr), 32768);
  // Neither the excluded nor the empty set leaves a relation or a property set in the design.
  EXPECT_EQ(Count(Design(), IfcRelDefinesByProperties::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcPropertySet::Domain()), 0u);
  hsaVNPropertySet_free(&excluded);
  hsaVNPropertySet_free(&empty);
}

}  // namespace
