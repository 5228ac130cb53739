// Generated classes of both schemas: a wall built through typed accessors
// survives writing, reading and the checker; casts across the hierarchy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ifc2x3/IfcApplication.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcGeometricRepresentationContext.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcOrganization.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcPerson.h"
#include "ifc2x3/IfcPersonAndOrganization.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySingleValue.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcValue.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "ifc4/IfcApplication.h"
#include "ifc4/IfcAxis2Placement.h"
#include "ifc4/IfcAxis2Placement2D.h"
#include "ifc4/IfcAxis2Placement3D.h"
#include "ifc4/IfcCartesianPoint.h"
#include "ifc4/IfcGeometricRepresentationContext.h"
#include "ifc4/IfcLocalPlacement.h"
#include "ifc4/IfcOrganization.h"
#include "ifc4/IfcOwnerHistory.h"
#include "ifc4/IfcPerson.h"
#include "ifc4/IfcPersonAndOrganization.h"
#include "ifc4/IfcPolyline.h"
#include "ifc4/IfcProductDefinitionShape.h"
#include "ifc4/IfcPropertySet.h"
#include "ifc4/IfcPropertySetDefinitionSelect.h"
#include "ifc4/IfcPropertySingleValue.h"
#include "ifc4/IfcRelDefinesByProperties.h"
#include "ifc4/IfcShapeRepresentation.h"
#include "ifc4/IfcSlab.h"
#include "ifc4/IfcValue.h"
#include "ifc4/IfcWall.h"
#include "shared_data.h"
#include "stepkit/typed_runtime.h"

namespace {

// One schema's classes under common names.
#define SCHEMA_TRAITS(NS, IS4)                                     \
  struct NS##_traits {                                             \
    static constexpr bool ifc4 = IS4;                              \
    static constexpr const char* schema = IS4 ? "IFC4" : "IFC2X3"; \
    static bool Install() { return NS::InstallFactories(); }       \
    using Wall = NS::IfcWall;                                      \
    using OwnerHistory = NS::IfcOwnerHistory;                      \
    using PersonAndOrganization = NS::IfcPersonAndOrganization;    \
    using Person = NS::IfcPerson;                                  \
    using Organization = NS::IfcOrganization;                      \
    using Application = NS::IfcApplication;                        \
    using LocalPlacement = NS::IfcLocalPlacement;                  \
    using Axis2Placement3D = NS::IfcAxis2Placement3D;              \
    using Axis2Placement = NS::IfcAxis2Placement;                  \
    using CartesianPoint = NS::IfcCartesianPoint;                  \
    using Context = NS::IfcGeometricRepresentationContext;         \
    using ShapeRepresentation = NS::IfcShapeRepresentation;        \
    using ProductShape = NS::IfcProductDefinitionShape;            \
    using Polyline = NS::IfcPolyline;                              \
    using PropertySet = NS::IfcPropertySet;                        \
    using SingleValue = NS::IfcPropertySingleValue;                \
    using Value = NS::IfcValue;                                    \
    using RelDefines = NS::IfcRelDefinesByProperties;              \
    static constexpr auto kAdded = NS::IfcChangeActionEnum_ADDED;  \
  };
// Each traits struct gathers one schema's generated classes under common names, so one template
// body can build and check the same wall in IFC2X3 or IFC4; `ifc4` drives the `if constexpr`
// branches for steps only one schema has, such as the wall's PredefinedType and the select around
// the property set definition.
SCHEMA_TRAITS(ifc2x3, false)
SCHEMA_TRAITS(ifc4, true)

template <class S>
typename S::CartesianPoint* Point(RoseDesign* d, std::initializer_list<double> xyz) {
  // Fills the new point's coordinate list with the given values in order, so two values make a 2D
  // point and three a 3D one; the polyline uses 2D points and the placements use 3D ones.
  auto* p = S::CartesianPoint::Create(d);
  // Values are pushed through the handle that init_Coordinates returns, and CheckWall later reads
  // them back from the point itself, so that handle writes into the point's list.
  auto c = p->init_Coordinates();
  for (double v : xyz) c.push_back(v);
  return p;
}

// Builds a 3D axis placement at (x, y, z) and returns it wrapped in the IfcAxis2Placement select,
// by value. The select then holds its 3D member, so reading the 2D member gives null, as CheckWall
// checks.
template <class S>
typename S::Axis2Placement Placement(RoseDesign* d, double x, double y, double z) {
  auto* ap = S::Axis2Placement3D::Create(d);
  ap->Location(Point<S>(d, {x, y, z}));
  auto sel = S::Axis2Placement::Create(d);
  sel._IfcAxis2Placement3D(ap);
  return sel;
}

// A wall with owner history, placement, an axis representation and a
// property set, all through typed accessors.
template <class S>
void BuildWall(RoseDesign* d) {
  // Owner history chain: a person and an organization joined in one PersonAndOrganization, and an
  // application developed by that same organization. Both the wall and the property set below
  // refer to the owner history.
  auto* person = S::Person::Create(d);
  person->FamilyName("Lindqvist");
  auto* org = S::Organization::Create(d);
  org->Name("Atelier");
  auto* po = S::PersonAndOrganization::Create(d);
  po->ThePerson(person);
  po->TheOrganization(org);
  auto* app = S::Application::Create(d);
  app->ApplicationDeveloper(org);
  app->Version("1.0");
  app->ApplicationFullName("Test suite");
  app->ApplicationIdentifier("tests");
  auto* oh = S::OwnerHistory::Create(d);
  oh->OwningUser(po);
  oh->OwningApplication(app);
  oh->ChangeAction(S::kAdded);
  oh->LastModifiedDate(1700000000);  // the change a change action names has a date
  oh->CreationDate(1700000000);

  // The representation context's world coordinate system sits at the origin; the axis
  // representation refers to this context through ContextOfItems.
  auto* ctx = S::Context::Create(d);
  ctx->ContextType("Model");
  ctx->CoordinateSpaceDimension(3);
  ctx->WorldCoordinateSystem(Placement<S>(d, 0, 0, 0));

  auto* wall = S::Wall::Create(d);
  // The typed setter returns 1 when it accepts the value; CheckWall compares this exact id again
  // after the file is read back.
  EXPECT_EQ(wall->GlobalId("2O2Fr$t4X7Zf8NOew3FLOH"), 1);
  wall->OwnerHistory(oh);
  wall->Name("Wall 1");
  // Only the IFC4 wall has PredefinedType, and `if constexpr` keeps the IFC2X3 instantiation from
  // naming it.
  if constexpr (S::ifc4) wall->PredefinedType(ifc4::IfcWallTypeEnum_STANDARD);
  auto* lp = S::LocalPlacement::Create(d);
  // The offsets 1.5, -2 and 0.25 are exact in binary, so CheckWall can compare them with exact
  // equality both before and after the round trip through text.
  lp->RelativePlacement(Placement<S>(d, 1.5, -2, 0.25));
  wall->ObjectPlacement(lp);

  auto* line = S::Polyline::Create(d);
  auto pts = line->init_Points();
  // Two 2D points make an axis running 5 units along x; CheckWall reads the second point's first
  // coordinate back as 5.
  pts.push_back(Point<S>(d, {0, 0}));
  pts.push_back(Point<S>(d, {5, 0}));
  auto* rep = S::ShapeRepresentation::Create(d);
  rep->ContextOfItems(ctx);
  rep->RepresentationIdentifier("Axis");
  rep->RepresentationType("Curve2D");
  rep->init_Items().push_back(line);
  auto* shape = S::ProductShape::Create(d);
  shape->init_Representations().push_back(rep);
  wall->Representation(shape);

  auto* material = S::SingleValue::Create(d);
  material->Name("Material");
  // The IfcValue select is made by value and one member is set: _IfcLabel returns 1 here. In
  // CheckWall, reading the other member, _IfcLengthMeasure, gives ROSE_NULL_REAL.
  auto v1 = S::Value::Create(d);
  EXPECT_EQ(v1._IfcLabel("Concrete"), 1);
  material->NominalValue(v1);
  auto* width = S::SingleValue::Create(d);
  width->Name("Width");
  auto v2 = S::Value::Create(d);
  EXPECT_EQ(v2._IfcLengthMeasure(0.25), 1);
  width->NominalValue(v2);
  auto* pset = S::PropertySet::Create(d);
  pset->GlobalId("3vB2YO$MX4xv5uCqZZG05x");
  pset->OwnerHistory(oh);
  pset->Name("Pset_WallCommon");
  auto props = pset->init_HasProperties();
  props.push_back(material);
  props.push_back(width);
  auto* rel = S::RelDefines::Create(d);
  rel->GlobalId("1kTvXnbbzCWw8lcMd1dR4o");
  rel->OwnerHistory(oh);
  // RelatedObjects is a set, so adding the same wall a second time still returns 1 but leaves the
  // size at 1.
  auto related = rel->init_RelatedObjects();
  EXPECT_EQ(related.add(wall), 1);
  EXPECT_EQ(related.add(wall), 1);  // present: nothing added
  EXPECT_EQ(related.size(), 1u);
  // In IFC4, RelatingPropertyDefinition takes the IfcPropertySetDefinitionSelect, so the property
  // set is wrapped in it first; in IFC2X3 the attribute takes the property set directly.
  if constexpr (S::ifc4) {
    auto def = ifc4::IfcPropertySetDefinitionSelect::Create(d);
    def._IfcPropertySetDefinition(pset);
    rel->RelatingPropertyDefinition(def);
  } else {
    rel->RelatingPropertyDefinition(pset);
  }
}

template <class S>
void CheckWall(RoseDesign* d) {
  // CheckWall walks the design's walls with a cursor and expects exactly one, since the second
  // Next gives null. It runs on the built design and again on the one read back, so every value it
  // checks must survive writing and reading.
  RoseCursor cur(d, S::Wall::Domain());
  auto* wall = rose_cast<typename S::Wall>(cur.Next());
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(cur.Next(), nullptr);
  EXPECT_STREQ(wall->GlobalId(), "2O2Fr$t4X7Zf8NOew3FLOH");
  EXPECT_STREQ(wall->Name(), "Wall 1");
  // Description is never set, so isset reports false and the getter gives null rather than an
  // empty string.
  EXPECT_FALSE(wall->isset_Description());
  EXPECT_EQ(wall->Description(), nullptr);
  if constexpr (S::ifc4) {
    EXPECT_EQ(wall->PredefinedType(), ifc4::IfcWallTypeEnum_STANDARD);
  }
  EXPECT_STREQ(wall->OwnerHistory()->OwningUser()->ThePerson()->FamilyName(), "Lindqvist");
  EXPECT_EQ(wall->OwnerHistory()->CreationDate(), 1700000000);
  EXPECT_EQ(wall->OwnerHistory()->ChangeAction(), S::kAdded);

  // The templated getter returns the placement cast to the given class, or null when the instance
  // is of another class.
  auto* lp = wall->template ObjectPlacement<typename S::LocalPlacement>();
  ASSERT_NE(lp, nullptr);
  // PlacementRelTo is never set, so the placement is relative to nothing.
  EXPECT_EQ(lp->PlacementRelTo(), nullptr);
  auto* ap = lp->RelativePlacement()._IfcAxis2Placement3D();
  ASSERT_NE(ap, nullptr);
  EXPECT_EQ(lp->RelativePlacement()._IfcAxis2Placement2D(), nullptr);
  auto c = ap->Location()->Coordinates();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], 1.5);
  EXPECT_EQ(c[1], -2.0);
  EXPECT_EQ(c[2], 0.25);

  auto* shape = wall->template Representation<typename S::ProductShape>();
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->Representations().size(), 1u);
  // Elements of Representations come back as base pointers, and rose_cast narrows them, giving
  // null when the element is of another class.
  auto* rep = rose_cast<typename S::ShapeRepresentation>(shape->Representations()[0]);
  ASSERT_NE(rep, nullptr);
  EXPECT_STREQ(rep->RepresentationType(), "Curve2D");
  ASSERT_EQ(rep->Items().size(), 1u);
  auto* line = rose_cast<typename S::Polyline>(rep->Items()[0]);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->Points().size(), 2u);
  EXPECT_EQ(line->Points()[1]->Coordinates()[0], 5.0);

  RoseCursor rels(d, S::RelDefines::Domain());
  auto* rel = rose_cast<typename S::RelDefines>(rels.Next());
  ASSERT_NE(rel, nullptr);
  EXPECT_TRUE(rel->RelatedObjects().contains(wall));
  typename S::PropertySet* pset;
  if constexpr (S::ifc4) {
    // Reading the property set mirrors BuildWall's branch: through the select's member in IFC4,
    // and by a direct cast in IFC2X3.
    pset = rel->RelatingPropertyDefinition().template _IfcPropertySetDefinition<typename S::PropertySet>();
  } else {
    pset = rose_cast<typename S::PropertySet>(rel->RelatingPropertyDefinition());
  }
  ASSERT_NE(pset, nullptr);
  auto props = pset->HasProperties();
  ASSERT_EQ(props.size(), 2u);
  auto* material = rose_cast<typename S::SingleValue>(props[0]);
  auto* width = rose_cast<typename S::SingleValue>(props[1]);
  ASSERT_TRUE(material && width);
  EXPECT_TRUE(material->NominalValue().is__IfcLabel());
  EXPECT_STREQ(material->NominalValue()._IfcLabel(), "Concrete");
  EXPECT_EQ(material->NominalValue()._IfcLengthMeasure(), ROSE_NULL_REAL);  // not the active member
  EXPECT_EQ(width->NominalValue()._IfcLengthMeasure(), 0.25);
  EXPECT_EQ(width->NominalValue()._IfcLabel(), nullptr);
}

template <class S>
void RoundTrip() {
  // The schema directory, the fixed time source and the factories are set before the design is
  // created. Install must precede Create and Read, because CheckWall's casts need the instances to
  // be of the generated classes.
  HSA_REQUIRE_SCHEMAS();
  RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);
  RoseInterface::SetTimeSource([] { return std::string("2026-01-01T00:00:00"); });
  ASSERT_TRUE(S::Install());
  RoseDesign* d = RoseDesign::Create(std::string("typed_") + S::schema, S::schema);
  ASSERT_NE(d, nullptr);
  BuildWall<S>(d);
  ASSERT_NO_FATAL_FAILURE(CheckWall<S>(d));

  // The schema name and the process id in the file name keep the two round-trip tests, and
  // concurrent test processes, from writing the same file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            (std::string("stepkit_typed_") + S::schema + "_" + std::to_string(getpid()) + ".ifc"))
                               .string();
  ASSERT_TRUE(d->SaveAs(path));
  RoseDesign* back = RoseDesign::Read(path);
  ASSERT_NE(back, nullptr);
  // The file is read with no errors and the same instance count, so writing neither lost nor added
  // instances.
  EXPECT_EQ(back->ErrorCount(), 0u);
  EXPECT_EQ(back->InstanceCount(), d->InstanceCount());
  ASSERT_NO_FATAL_FAILURE(CheckWall<S>(back));  // read instances are of the generated classes

  // Runs the external tool's `check` command on the written file and expects exit status 0; the
  // command text is printed on failure.
  const std::string cmd = std::string(STEPKIT_TOOL) + " --schemas " + HSA_SCHEMA_DIR + " check " + path;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::remove(path.c_str());
}

}  // namespace

// Each test instantiates the whole round trip with one schema's traits.
TEST(TypedClasses, Ifc2x3WallRoundTrip) { RoundTrip<ifc2x3_traits>(); }
TEST(TypedClasses, Ifc4WallRoundTrip) { RoundTrip<ifc4_traits>(); }

// Both schemas' factories are installed and one design is made per schema, so the casts can be
// tried across schemas as well as within one.
TEST(TypedClasses, CastsAcrossTheHierarchy) {
  HSA_REQUIRE_SCHEMAS();
  RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);
  ASSERT_TRUE(ifc2x3::InstallFactories());
  ASSERT_TRUE(ifc4::InstallFactories());
  RoseDesign* d = RoseDesign::Create("casts", "IFC2X3", false);
  RoseDesign* d4 = RoseDesign::Create("casts4", "IFC4", false);
  RoseObject* wsc = ifc2x3::IfcWallStandardCase::Create(d);
  RoseObject* wall4 = ifc4::IfcWall::Create(d4);
  ASSERT_TRUE(wsc && wall4);
  // Late-bound creation gives the generated class too.
  RoseObject* late = RoseObject::Create(RoseDomain::Find(d, "IfcWallStandardCase"), d);
  EXPECT_NE(dynamic_cast<ifc2x3::IfcWallStandardCase*>(late), nullptr);

  // Each case is evaluated as the array is built and then compared with its expected result.
  // rose_cast succeeds for the object's own class and for its supertypes in the same schema. It
  // gives null for siblings, other branches, a null pointer, and a class of the same name in the
  // other schema.
  struct Case {
    const char* what;
    bool got, want;
  } cases[] = {
      {"same class", rose_cast<ifc2x3::IfcWallStandardCase>(wsc) != nullptr, true},
      {"supertype", rose_cast<ifc2x3::IfcWall>(wsc) != nullptr, true},
      {"abstract supertype", rose_cast<ifc2x3::IfcBuildingElement>(wsc) != nullptr, true},
      {"root", rose_cast<ifc2x3::IfcRoot>(wsc) != nullptr, true},
      {"sibling", rose_cast<ifc2x3::IfcDoor>(wsc) != nullptr, false},
      {"other branch", rose_cast<ifc2x3::IfcOpeningElement>(wsc) != nullptr, false},
      {"geometry", rose_cast<ifc2x3::IfcRepresentationItem>(wsc) != nullptr, false},
      {"null", rose_cast<ifc2x3::IfcWall>(nullptr) != nullptr, false},
      {"other schema's class", rose_cast<ifc2x3::IfcWall>(wall4) != nullptr, false},
      {"other schema's class, reverse", rose_cast<ifc4::IfcWall>(wsc) != nullptr, false},
      {"own schema", rose_cast<ifc4::IfcBuildingElement>(wall4) != nullptr, true},
      {"isa", rose_isa(wsc, ifc2x3::IfcElement::Domain()), true},
      {"isa other branch", rose_isa(wsc, ifc2x3::IfcPropertySet::Domain()), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // A typed entity put refuses an instance that is not of the declared type
  // when reached through a wider pointer (the compiler refuses the rest).
  auto* w = rose_cast<ifc2x3::IfcWall>(wsc);
  // A typed put returns 1 and the getter returns the same object. A late-bound put of a wall into
  // OwnerHistory returns 0 and keeps the previous value, and putting null returns 1 and leaves the
  // attribute unset.
  auto* hist = ifc2x3::IfcOwnerHistory::Create(d);
  EXPECT_EQ(w->OwnerHistory(hist), 1);
  EXPECT_EQ(w->OwnerHistory(), hist);
  EXPECT_EQ(w->RoseObject::PutObject("OwnerHistory", wsc), 0);
  EXPECT_EQ(w->OwnerHistory(), hist);
  EXPECT_EQ(w->OwnerHistory(nullptr), 1);
  EXPECT_FALSE(w->isset_OwnerHistory());
  RoseInterface::Trash(d);
  RoseInterface::Trash(d4);
  RoseInterface::EmptyTrash();
}

// Create gives an instance of its class only: with another class's factory registered for the type
// (another library's), it gives none and trashes what was made.
TEST(TypedClasses, CreateRefusesAnInstanceOfAnotherClass) {
  HSA_REQUIRE_SCHEMAS();
  RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);
  ASSERT_TRUE(ifc4::InstallFactories());
  RoseDesign* d = RoseDesign::Create("misfit", "IFC4", false);
  RoseDomain* wall = ifc4::IfcWall::Domain();
  const RoseFactory own = wall->Factory();
  // Restore's destructor puts IfcWall's own factory back even when an ASSERT leaves the test
  // early, so later tests that create walls are not left with the slab factory.
  struct Restore {
    RoseDomain* domain;
    RoseFactory factory;
    ~Restore() { domain->SetFactory(factory); }
  } restore{wall, own};
  int reports = 0;
  // The handler counts only level-1 reports, adding the bool `level == 1` to the counter passed as
  // context.
  RoseErrorReporter::SetHandler([](int level, const std::string&, void* c) { *static_cast<int*>(c) += level == 1; },
                                &reports);
  // With the slab's factory in place, Create gives null, raises exactly one level-1 report, and
  // leaves no instance in the design.
  wall->SetFactory(ifc4::IfcSlab::Domain()->Factory());
  EXPECT_EQ(ifc4::IfcWall::Create(d), nullptr);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(d->InstanceCount(), 0u);
  wall->SetFactory(own);
  ifc4::IfcWall* w = ifc4::IfcWall::Create(d);
  ASSERT_NE(w, nullptr);
  // The check compares the dynamic type itself, so only exactly IfcWall passes; a subclass would
  // fail it.
  EXPECT_EQ(typeid(*static_cast<RoseObject*>(w)), typeid(ifc4::IfcWall));
  EXPECT_EQ(w->PredefinedType(ifc4::IfcWallTypeEnum_STANDARD), 1);
  EXPECT_EQ(reports, 1);
  RoseErrorReporter::SetHandler(nullptr);
  RoseInterface::Trash(d);
  RoseInterface::EmptyTrash();
}

// InstallClasses compares each row with the IFC2X3 dictionary and refuses a row whose entity is
// unknown, is not an entity, or whose attributes differ in order or number.
TEST(TypedClasses, ClassesRefuseADictionaryThatDiffers) {
  HSA_REQUIRE_SCHEMAS();
  RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);
  int reports = 0;
  RoseErrorReporter::SetHandler([](int level, const std::string&, void* c) { *static_cast<int*>(c) += level == 1; },
                                &reports);
  struct Case {
    const char* what;
    // A row names an entity and lists all its explicit attributes, inherited ones included, in
    // dictionary order, followed by their count (8 for IfcWall).
    stepkit::typed::EntityRow row;
  } cases[] = {
      {"unknown entity", {"IfcNoSuchThing", "", 0, 0, nullptr, false}},
      {"attribute order",
       {"IfcWall", "OwnerHistory GlobalId Name Description ObjectType ObjectPlacement Representation Tag", 8, 0,
        nullptr, false}},
      {"attribute missing",
       {"IfcWall", "GlobalId OwnerHistory Name Description ObjectType ObjectPlacement Representation", 7, 0, nullptr,
        false}},
      {"not an entity", {"IfcLabel", "", 0, 0, nullptr, false}},
  };
  for (const Case& c : cases) {
    const stepkit::typed::EntityRow* chunk[] = {&c.row};
    const size_t sizes[] = {1};
    // The domain out-parameter starts as a non-null value, so the check after a refusal proves
    // that InstallClasses wrote null into it.
    RoseDomain* domain = reinterpret_cast<RoseDomain*>(1);
    EXPECT_FALSE(stepkit::typed::InstallClasses("IFC2X3", chunk, sizes, 1, &domain, true)) << c.what;
    EXPECT_EQ(domain, nullptr) << c.what;
  }
  // Each of the four refused rows raises exactly one level-1 report.
  EXPECT_EQ(reports, 4);
  const stepkit::typed::EntityRow good{
      "IfcWall", "GlobalId OwnerHistory Name Description ObjectType ObjectPlacement Representation Tag", 8, 0, nullptr,
      false};
  const stepkit::typed::EntityRow* chunk[] = {&good};
  const size_t sizes[] = {1};
  RoseDomain* domain = nullptr;
  // A row matching the dictionary is accepted, and the domain returned is the one the generated
  // IfcWall class already uses.
  EXPECT_TRUE(stepkit::typed::InstallClasses("IFC2X3", chunk, sizes, 1, &domain, false));
  EXPECT_EQ(domain, ifc2x3::IfcWall::Domain());
  RoseErrorReporter::SetHandler(nullptr);
}
