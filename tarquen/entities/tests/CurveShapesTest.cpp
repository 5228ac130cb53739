// Shapes of curves (line lists, footprints, profile curves) and the host's
// own property sets with the lookups of properties by name.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <hsa/core/list.h>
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
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySingleValue.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::Count;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

class CurveShapes : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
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
  Owned<hsaVNLineList_free> lines;
  ASSERT_EQ(hsaVNLineList_construct(lines.Out()), 0);
  IfcBuildingElementProxy* proxy = Proxy();
  EXPECT_EQ(proxy->AddLineList(lines, nullptr, nullptr, nullptr, 1.0, nullptr), 32768);
  EXPECT_EQ(proxy->Representation(), nullptr);
  EXPECT_EQ(proxy->AddLineList(nullptr, nullptr, nullptr, nullptr, 1.0, nullptr), 32768);
  EXPECT_EQ(Count(Design(), IfcProductDefinitionShape::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcShapeRepresentation::Domain()), 0u);
}

// Of several outlines only the largest is drawn: the first of two as large.
TEST_F(CurveShapes, ProfileCurvesOfTheLargestOutline) {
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
  ASSERT_EQ(polyline->Points()[0]->GetPoint3d(&start), 0);
  EXPECT_NEAR(start.x, 0.5, 1e-12);  // 5000 host units: the first of the two large ones
  // A second call adds a representation of its own; nothing without outlines.
  ASSERT_EQ(proxy->AddProfileCurves(polygons), 0);
  EXPECT_EQ(proxy->Representation()->Representations().size(), 2u);
  EXPECT_EQ(proxy->AddProfileCurves(nullptr), 32768);
  EXPECT_EQ(proxy->Representation()->Representations().size(), 2u);
}

TEST_F(CurveShapes, AFootPrintWithoutCurvesIsNotWritten) {
  IfcBuildingElementProxy* proxy = Proxy();
  proxy->AddFootPrint(nullptr);
  EXPECT_EQ(proxy->Representation(), nullptr);
  EXPECT_EQ(Count(Design(), IfcGeometricCurveSet::Domain()), 0u);
}

TEST_F(CurveShapes, PropertiesAreFoundByNameIgnoringCase) {
  auto* set = IfcPropertySet::Create(Design());
  EXPECT_EQ(set->FindProperty("Width"), nullptr);  // no properties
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
  EXPECT_EQ(set->FindProperty(nullptr), nullptr);
}

TEST_F(CurveShapes, RowsOfOtherSetsAddNothing) {
  ListModel* rows = DataGroupListModel_create(false);
  DataGroupListModel_setPropertyByPath(rows, L"Pset_Other/Width", L"2", L"IfcLengthMeasure");
  auto* set = IfcPropertySet::Create(Design());
  set->Name("Pset_Mine");
  EXPECT_EQ(set->AddPropertiesFromRows(rows, nullptr, L"Pset_Mine"), 0);
  EXPECT_EQ(set->AddPropertiesFromRows(nullptr, nullptr, L"Pset_Mine"), 0);
  EXPECT_FALSE(set->isset_HasProperties());
  hsaListModel_destroy(rows);
}

// A host property set that the view definition excludes is left out without
// failure; one that gives no property is not written (a property set holds
// at least one) and says so.
TEST_F(CurveShapes, HostPropertySetsOutsideTheViewOrEmptyAreNotWritten) {
  Scratch folder("filter");
  std::ofstream(folder.Path() / "IFC_Test.set", std::ios::binary) << "EXCLUDE_PROPERTY_SET Excluded*;\n";
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", folder.Path().wstring() + L"/");
  hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_Test.set");
  auto options = std::make_unique<ViewDefinitionOptions>(m_model);
  options->Load();
  ASSERT_EQ(ViewDefinitionOptions::GetCurrent(), options.get());

  IfcBuildingElementProxy* proxy = Proxy();
  vnpropertyset* excluded = hsaVNPropertySet_create(L"ExcludedSet");
  ASSERT_EQ(hsaVNPropertySet_addProperty(excluded, L"Width", nullptr, 4, L"2.5"), 0);
  EXPECT_EQ(proxy->AddHostPropertySet(excluded), 0);
  vnpropertyset* empty = hsaVNPropertySet_create(L"Empty");
  EXPECT_EQ(proxy->AddHostPropertySet(empty), 32768);
  EXPECT_EQ(proxy->AddHostPropertySet(nullptr), 32768);
  EXPECT_EQ(Count(Design(), IfcRelDefinesByProperties::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcPropertySet::Domain()), 0u);
  hsaVNPropertySet_free(&excluded);
  hsaVNPropertySet_free(&empty);
}

}  // namespace
