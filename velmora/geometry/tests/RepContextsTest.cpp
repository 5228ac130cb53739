// Representation contexts: the one "Model" context at the export's world
// origin, sub-contexts per identifier with their target views, georeferencing.
#include <gtest/gtest.h>
#include <hsa/testhost.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCoordinateReferenceSystemSelect.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcGeometricRepresentationSubContext.h>
#include <ifc4/IfcMapConversion.h>
#include <ifc4/IfcProject.h>
#include <ifc4/IfcProjectedCRS.h>
#include <ifc4/IfcSIUnit.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/geometry/RepContexts.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::CountOf;
using gtest_geo::InstancesOf;
using gtest_geo::MessageCount;

// The message expected exactly once when the design carries no geographic coordinate system; the
// georeferenced cases expect it zero times.
constexpr const char* kNoSystem = "Geographic Coordinate System is not specified for the project";

// Copies a library value aggregate into a std::vector so a whole coordinate or direction list can
// be checked with one EXPECT_EQ.
std::vector<double> Values(stepkit::typed::ValueAggregate<double> list) {
  std::vector<double> v;
  for (size_t i = 0; i < list.size(); ++i) v.push_back(list[i]);
  return v;
}

// Returns the location of the context's world coordinate system, or an empty vector when that
// placement is not an IfcAxis2Placement3D, so a wrong placement type shows up as a failed
// comparison instead of a null dereference.
std::vector<double> WorldOrigin(const ifc4::IfcGeometricRepresentationContext* context) {
  const auto* axes = context->WorldCoordinateSystem()._IfcAxis2Placement3D();
  return axes ? Values(axes->Location<ifc4::IfcCartesianPoint>()->Coordinates()) : std::vector<double>{};
}

class RepContexts : public gtest_geo::GeometryTest {
 protected:
  CRepContexts& Contexts() { return *Context().RepContexts(); }
  // Counts only contexts proper: after five sub-contexts exist this still reports one, so the
  // false flag keeps subtype instances out of the count.
  size_t ModelContexts() { return CountOf(Design(), ifc4::IfcGeometricRepresentationContext::Domain(), false); }
};

TEST_F(RepContexts, OneModelContextAndSharedSubContexts) {
  EXPECT_EQ(ModelContexts(), 0u);  // none before the first request
  ifc4::IfcProject* project = Project();

  // The first sub-context request is what creates the parent model context as well.
  ifc4::IfcGeometricRepresentationSubContext* body = Contexts().SubContext("Body");
  ASSERT_NE(body, nullptr);
  // "Reference" resolves to the very same sub-context as "Body", and a repeated request returns
  // the existing instance instead of creating another.
  EXPECT_EQ(Contexts().SubContext("Reference"), body);
  EXPECT_EQ(Contexts().SubContext("Body"), body);
  // Each identifier with the projection its sub-context must carry: Box is a sketch view, Axis a
  // graph view, and the others are model views.
  const struct {
    const char* identifier;
    ifc4::IfcGeometricProjectionEnum view;
  } views[] = {{"Body", ifc4::IfcGeometricProjectionEnum_MODEL_VIEW},
               {"Box", ifc4::IfcGeometricProjectionEnum_SKETCH_VIEW},
               {"Axis", ifc4::IfcGeometricProjectionEnum_GRAPH_VIEW},
               {"FootPrint", ifc4::IfcGeometricProjectionEnum_MODEL_VIEW},
               {"Profile", ifc4::IfcGeometricProjectionEnum_MODEL_VIEW}};
  for (const auto& v : views) {
    ifc4::IfcGeometricRepresentationSubContext* sub = Contexts().SubContext(v.identifier);
    ASSERT_NE(sub, nullptr) << v.identifier;
    EXPECT_EQ(sub->TargetView(), v.view) << v.identifier;
    EXPECT_STREQ(sub->ContextIdentifier(), v.identifier);
    EXPECT_STREQ(sub->ContextType(), "Model");
    EXPECT_EQ(sub->TargetScale(), 1.0);
  }
  // Five distinct identifiers give five sub-contexts; "Reference" added none of its own.
  EXPECT_EQ(CountOf(Design(), ifc4::IfcGeometricRepresentationSubContext::Domain()), 5u);
  ASSERT_EQ(ModelContexts(), 1u);
  ifc4::IfcGeometricRepresentationContext* model = Contexts().ModelContext();
  EXPECT_EQ(body->ParentContext(), model);
  EXPECT_STREQ(model->ContextType(), "Model");
  // Only the sub-contexts carry an identifier; the parent model context leaves it unset.
  EXPECT_FALSE(model->isset_ContextIdentifier());
  EXPECT_EQ(model->CoordinateSpaceDimension(), 3);
  EXPECT_DOUBLE_EQ(model->Precision(), 0.001);  // millimetres
  // Without a coordinate system, true north is the model's y axis, given as two ratios.
  EXPECT_EQ(Values(model->TrueNorth()->DirectionRatios()), (std::vector<double>{0, 1}));
  // The project lists only the parent context; sub-contexts are reached through their
  // ParentContext.
  ASSERT_EQ(project->RepresentationContexts().size(), 1u);
  EXPECT_EQ(project->RepresentationContexts()[0], model);
  // The warning is logged once, although the context was asked for many times above, and no map
  // conversion is written without a system.
  EXPECT_EQ(MessageCount(kNoSystem), 1);
  EXPECT_EQ(CountOf(Design(), ifc4::IfcMapConversion::Domain()), 0u);

  // A representation identified as "Reference" is placed in the Body sub-context.
  auto* reference = ifc4::IfcShapeRepresentation::Create(Design());
  reference->RepresentationIdentifier("Reference");
  Contexts().SetContextOfItems(reference);
  EXPECT_EQ(reference->ContextOfItems(), body);
  // A representation with no identifier gets no context at all.
  auto* unnamed = ifc4::IfcShapeRepresentation::Create(Design());
  Contexts().SetContextOfItems(unnamed);
  EXPECT_FALSE(unnamed->isset_ContextOfItems());
  // The two probes are shapes of no product: the file holds the contexts alone.
  reference->MoveToTrash();
  unnamed->MoveToTrash();
  // Saves the design and runs the IFC4 schema checks on the file.
  hsa::testing::ExpectValidIfcFile(Save("contexts.ifc"), "IFC4");
}

// Fixture whose design declares a global origin of (1000, 2000, 0).
class GlobalOrigin : public RepContexts {
  gtest_geo::DesignParts Parts() const override {
    gtest_geo::DesignParts s;
    s.globalOrigin = "[1000, 2000, 0]";
    return s;
  }
};

TEST_F(GlobalOrigin, TheWorldOriginIsTheRelocationLessTheGlobalOrigin) {
  // Worked example: relocation (500, 0, 100) minus global origin (1000, 2000, 0) gives a world
  // origin of (-500, -2000, 100).
  Context().SetRelocationOrigin({500, 0, 100});
  EXPECT_EQ(WorldOrigin(Contexts().ModelContext()), (std::vector<double>{-500, -2000, 100}));
}

class GlobalOriginSwitchedOff : public GlobalOrigin {
  // Switches the global origin off through a configuration variable, before the export options
  // read it.
  void Configure() override { hsa::Session::Get().DefineCfg(L"ORLUND_APPLY_GO", L"0"); }
};

TEST_F(GlobalOriginSwitchedOff, TheWorldOriginIsTheRelocationOrigin) {
  // The switch is read once per process; CTest runs each case in a process of its own.
  if (CExportOptions::ApplyGlobalOrigin() != 0) GTEST_SKIP() << "ORLUND_APPLY_GO was read earlier in this process";
  // With the global origin off and no relocation set, the world origin stays at zero.
  EXPECT_EQ(WorldOrigin(Contexts().ModelContext()), (std::vector<double>{0, 0, 0}));
}

// Fixture whose design is built from a coordinate-system description that each case chooses.
class Georeferenced : public RepContexts {
 protected:
  gtest_geo::DesignParts Parts() const override {
    gtest_geo::DesignParts s;
    s.gcs = m_gcs;
    return s;
  }
  void SetUp() override { HSA_REQUIRE_SCHEMAS(); }  // each case loads its own system
  // Stores the description first, then runs the base SetUp, so Parts() sees this case's system
  // when the design is built.
  void Load(const std::string& gcs) {
    m_gcs = gcs;
    RepContexts::SetUp();
  }
  // Asking for the model context is what writes the georeferencing. Returns the single
  // IfcMapConversion, or null when there is none or more than one.
  ifc4::IfcMapConversion* Conversion() {
    Contexts().ModelContext();
    const auto all = InstancesOf(Design(), ifc4::IfcMapConversion::Domain());
    return all.size() == 1 ? rose_cast<ifc4::IfcMapConversion>(all[0]) : nullptr;
  }

 private:
  std::string m_gcs;
};

TEST_F(Georeferenced, ASystemInTheModelsUnitWithoutTransformer) {
  // ASSERT_NO_FATAL_FAILURE stops the case here if the base SetUp run inside Load fails fatally.
  ASSERT_NO_FATAL_FAILURE(
      Load(R"({"name": "Local grid", "description": "Site grid", "datum": "WGS84", "projection": "TM",
           "unit": {"standardNumber": 2125}})"));
  ifc4::IfcMapConversion* conversion = Conversion();
  ASSERT_NE(conversion, nullptr);
  // The chosen system is reported by name once, and the missing-system warning does not appear.
  EXPECT_EQ(MessageCount("Geographic Coordinate System: Local grid"), 1);
  EXPECT_EQ(MessageCount(kNoSystem), 0);
  auto* crs = conversion->TargetCRS<ifc4::IfcProjectedCRS>();
  ASSERT_NE(crs, nullptr);
  EXPECT_STREQ(crs->Name(), "Local grid");
  EXPECT_STREQ(crs->Description(), "Site grid");
  EXPECT_STREQ(crs->GeodeticDatum(), "WGS84");
  EXPECT_STREQ(crs->MapProjection(), "TM");
  // Only fields present in the description are set, so vertical datum and map zone stay unset.
  EXPECT_FALSE(crs->isset_VerticalDatum());
  EXPECT_FALSE(crs->isset_MapZone());
  // The project's own length unit (millimetres) and no scale.
  auto* unit = crs->MapUnit<ifc4::IfcSIUnit>();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Prefix(), ifc4::IfcSIPrefix_MILLI);
  EXPECT_EQ(conversion->Scale(), 1.0);
  // The conversion starts from the model context. Without a transformer, the offsets are zero and
  // the x axis is (1, 0), an identity mapping.
  EXPECT_EQ(conversion->SourceCRS()._IfcGeometricRepresentationContext(), Contexts().ModelContext());
  EXPECT_EQ(conversion->Eastings(), 0.0);
  EXPECT_EQ(conversion->Northings(), 0.0);
  EXPECT_EQ(conversion->OrthogonalHeight(), 0.0);
  EXPECT_EQ(conversion->XAxisAbscissa(), 1.0);
  EXPECT_EQ(conversion->XAxisOrdinate(), 0.0);
  hsa::testing::ExpectValidIfcFile(Save("georeferenced.ifc"), "IFC4");
}

TEST_F(Georeferenced, ASystemInMetresWithATransformer) {
  // Model metres to the system: turned a quarter, moved to (3500000, 5400000, 100).
  ASSERT_NO_FATAL_FAILURE(Load(R"({"name": "Zone 3", "unit": {"standardNumber": 2075},
           "transformer": [0, -1, 0, 3500000, 1, 0, 0, 5400000, 0, 0, 1, 100]})"));
  ifc4::IfcMapConversion* conversion = Conversion();
  ASSERT_NE(conversion, nullptr);
  // A metre unit gives the projected CRS its own SI unit, instead of the project's millimetre
  // unit.
  auto* unit = conversion->TargetCRS<ifc4::IfcProjectedCRS>()->MapUnit<ifc4::IfcSIUnit>();
  ASSERT_NE(unit, nullptr);  // a unit of its own: metres
  EXPECT_FALSE(unit->isset_Prefix());
  EXPECT_DOUBLE_EQ(conversion->Scale(), 0.001);  // millimetres to metres
  // The eastings, northings and height come straight from the transformer's translation column.
  EXPECT_DOUBLE_EQ(conversion->Eastings(), 3500000);
  EXPECT_DOUBLE_EQ(conversion->Northings(), 5400000);
  EXPECT_DOUBLE_EQ(conversion->OrthogonalHeight(), 100);
  // One UOR (a millimetre) along x, not normalised.
  EXPECT_NEAR(conversion->XAxisAbscissa(), 0.0, 1e-9);
  EXPECT_NEAR(conversion->XAxisOrdinate(), 0.001, 1e-9);
  // True north from the transformer: the system's north is the model's x (as long as a UOR).
  const std::vector<double> north = Values(Contexts().ModelContext()->TrueNorth()->DirectionRatios());
  // True north is written in two dimensions even when it is taken from the transformer.
  ASSERT_EQ(north.size(), 2u);
  EXPECT_NEAR(north[0], 0.001, 1e-9);
  EXPECT_NEAR(north[1], 0.0, 1e-9);
  EXPECT_EQ(MessageCount(kNoSystem), 0);
}

}  // namespace
