// Representation contexts: none without a representation, the "Model"
// context with the first one, one sub-context per identifier.

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/RepresentationContexts.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcGeometricRepresentationSubContext.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcWall.h"
#include "ifccheck_gtest.h"
#include "testing/OpenModelFixture.h"

using tarquen::testing::OpenModelFixture;

namespace {

class Contexts : public OpenModelFixture {
 protected:
  // A wall with one shape representation of each identifier, given its contexts.
  ifc2x3::IfcProduct* WallWith(std::initializer_list<const char*> identifiers) {
    auto* wall = VNTarquenModel::CreateProduct(m_model, L"IfcWall", L"", L"", false);
    auto* shape = ifc2x3::IfcProductDefinitionShape::Create(m_model->design);
    // Representations are appended in the order the identifiers are given, so ContextOf(wall, i)
    // reads the context of the i-th identifier.
    auto representations = shape->init_Representations();
    for (const char* identifier : identifiers) {
      auto* representation = ifc2x3::IfcShapeRepresentation::Create(m_model->design);
      representation->RepresentationIdentifier(identifier);
      representation->RepresentationType("SweptSolid");
      representation->init_Items();
      representations.push_back(representation);
    }
    wall->Representation(shape);
    wall->SetRepresentationContexts();
    return wall;
  }
  // Reads the context of the i-th representation as a sub-context; i follows the order of the
  // identifiers passed to WallWith.
  static ifc2x3::IfcGeometricRepresentationSubContext* ContextOf(ifc2x3::IfcProduct* product, size_t i) {
    return product->Representation()
        ->Representations()[i]
        ->ContextOfItems<ifc2x3::IfcGeometricRepresentationSubContext>();
  }
  size_t Count(RoseDomain* domain) {
    RoseCursor cursor(m_model->design, domain);
    return cursor.Size();
  }
};

}  // namespace

// A wall with no shape still calls SetRepresentationContexts, yet no context of any kind is made
// and the model keeps no Model context.
TEST_F(Contexts, NoRepresentationNoContext) {
  VNTarquenModel::CreateProduct(m_model, L"IfcWall", L"", L"", false)->SetRepresentationContexts();
  EXPECT_EQ(Count(ifc2x3::IfcGeometricRepresentationContext::Domain()), 0u);
  EXPECT_EQ(m_model->representationContexts->ModelContext(), nullptr);
}

TEST_F(Contexts, OneModelContextAndOneSubContextPerIdentifier) {
  auto* project = ifc2x3::IfcProject::Create(m_model->design);
  ifc2x3::IfcProduct* first = WallWith({"Body", "Axis"});
  ifc2x3::IfcProduct* second = WallWith({"Body", "Box", "FootPrint", "body"});
  auto* model = m_model->representationContexts->ModelContext();
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->ContextType(), "Model");
  EXPECT_FALSE(model->isset_ContextIdentifier());
  EXPECT_EQ(model->CoordinateSpaceDimension(), 3);
  EXPECT_EQ(model->Precision(), 1e-5);
  auto* world = model->WorldCoordinateSystem()._IfcAxis2Placement3D();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->Location()->Coordinates()[0], 0.0);
  auto* north = model->TrueNorth();
  ASSERT_NE(north, nullptr);
  // TrueNorth has two ratios, (0, 1), while CoordinateSpaceDimension is 3.
  ASSERT_EQ(north->DirectionRatios().size(), 2u);
  EXPECT_EQ(north->DirectionRatios()[0], 0.0);
  EXPECT_EQ(north->DirectionRatios()[1], 1.0);
  EXPECT_TRUE(project->RepresentationContexts().contains(model));

  // One identifier used by two walls resolves to one shared sub-context instance.
  EXPECT_EQ(ContextOf(first, 0), ContextOf(second, 0));  // "Body" twice: one sub-context
  struct Case {
    ifc2x3::IfcProduct* product;
    size_t index;
    const char* identifier;
    ifc2x3::IfcGeometricProjectionEnum view;
  } cases[] = {
      {first, 0, "Body", ifc2x3::IfcGeometricProjectionEnum_MODEL_VIEW},
      {first, 1, "Axis", ifc2x3::IfcGeometricProjectionEnum_GRAPH_VIEW},
      {second, 1, "Box", ifc2x3::IfcGeometricProjectionEnum_SKETCH_VIEW},
      {second, 2, "FootPrint", ifc2x3::IfcGeometricProjectionEnum_MODEL_VIEW},
      {second, 3, "body", ifc2x3::IfcGeometricProjectionEnum_MODEL_VIEW},
  };
  // The expected target views follow the identifier: Body, FootPrint and body give MODEL_VIEW,
  // Axis gives GRAPH_VIEW, Box gives SKETCH_VIEW.
  for (const Case& c : cases) {
    auto* sub = ContextOf(c.product, c.index);
    ASSERT_NE(sub, nullptr) << c.identifier;
    EXPECT_STREQ(sub->ContextIdentifier(), c.identifier);
    EXPECT_STREQ(sub->ContextType(), "Model");
    EXPECT_EQ(sub->TargetView(), c.view) << c.identifier;
    EXPECT_EQ(sub->TargetScale(), 1.0);
    EXPECT_EQ(sub->Precision(), 1e-5);
    EXPECT_EQ(sub->ParentContext(), model);
  }
  EXPECT_NE(ContextOf(second, 3), ContextOf(second, 0));  // "body" is not "Body"
  // The distinct identifiers are Body, Axis, Box, FootPrint and body, which makes 5 sub-contexts;
  // adding the Model context makes 6.
  EXPECT_EQ(Count(ifc2x3::IfcGeometricRepresentationSubContext::Domain()), 5u);
  EXPECT_EQ(Count(ifc2x3::IfcGeometricRepresentationContext::Domain()), 6u);

  // A representation that has its context keeps it.
  ifc2x3::IfcProduct* third = WallWith({"Axis"});
  auto* axis = third->Representation()->Representations()[0];
  axis->ContextOfItems(ContextOf(first, 0));
  third->SetRepresentationContexts();
  EXPECT_EQ(axis->ContextOfItems(), ContextOf(first, 0));

  // Taken again from the design after it was replaced.
  RepresentationContexts rebuilt(m_model);
  rebuilt.RebuildFromDesign();
  EXPECT_EQ(rebuilt.ModelContext(), model);
  EXPECT_EQ(rebuilt.GetSubContext("Box"), ContextOf(second, 1));
  EXPECT_EQ(Count(ifc2x3::IfcGeometricRepresentationSubContext::Domain()), 5u);
}

TEST_F(Contexts, AReopenedModelGetsContextsOfItsOwnDesign) {
  WallWith({"Body"});
  // The scope is left before the model is closed and entered again after reopening, so WallWith
  // works in the new design.
  LeaveScope();
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  OpenForWrite("again");
  EnterScope();
  ifc2x3::IfcProduct* wall = WallWith({"Body"});
  ASSERT_NE(ContextOf(wall, 0), nullptr);
  // Contexts from the closed design are not reused: the sub-context belongs to the reopened
  // design, and only a Model context and one "Body" sub-context exist there.
  EXPECT_EQ(ContextOf(wall, 0)->Design(), m_model->design);
  EXPECT_EQ(Count(ifc2x3::IfcGeometricRepresentationContext::Domain()), 2u);
}
