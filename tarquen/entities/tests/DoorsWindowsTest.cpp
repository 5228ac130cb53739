// Doors and windows on export: the operation type read from the arcs of a
// door's plan symbol with the placement it implies, and the styles' frame
// parameters, equality and catalog rows.
#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testing/owned.h>

#include "engine/ConfigSwitch.h"
#include "engine/DataGroupListModel.h"
#include "entities/FrameStyles.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcDoorStyle.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcWindowStyle.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;
using tarquen::testing::Rows;

namespace {

constexpr double kPi = std::numbers::pi;

// Plan symbols in the door's local system (x along the wall, y across): arcs
// of the leaves' swings and a circle.
const std::string kPlans = [] {
  struct Arc {
    double cx, radius, start, sweep;
  } arcs[] = {
      {900, 900, kPi / 2, kPi / 2},  // 1: open tip at +y, right of the closed tip
      {900, 900, kPi, kPi / 2},      // 2: the same at -y
      {0, 900, 0, kPi / 2},          // 3: open tip at +y, left of the closed tip
      {0, 900, -0.79, 1.58},         // 4: to both sides, hinge left
      {900, 900, kPi - 0.79, 1.58},  // 5: to both sides, hinge right
      {0, 450, 0, kPi / 2},          // 6: left leaf to +y, closed tip at 450
      {900, 450, kPi, kPi / 2},      // 7: right leaf to -y, closed tip at 450
      {1000, 450, kPi, kPi / 2},     // 8: right leaf to -y, closed tip at 550
      {900, 450, kPi / 2, kPi / 2},  // 9: right leaf to +y
      {0, 450, -kPi / 2, kPi},       // 10: a half turn
  };
  auto number = [](double value) {
    std::ostringstream text;
    text << std::setprecision(17) << value;
    return text.str();
  };
  std::string elements;
  int position = 0;
  for (const Arc& a : arcs) {
    ++position;
    elements += R"({"id": )" + std::to_string(100 + position) + R"(, "pos": )" + std::to_string(position) +
                R"(, "type": 16, "level": 1, "centre": [)" + number(a.cx) + R"(, 0, 0], "axis1": )" + number(a.radius) +
                R"(, "axis2": )" + number(a.radius) + R"(, "start": )" + number(a.start) + R"(, "sweep": )" +
                number(a.sweep) + "},";
  }
  elements += R"({"id": 111, "pos": 11, "type": 15, "level": 1, "centre": [450, 0, 0], "axis1": 450, "axis2": 450})";
  return R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075, "storage": 2075,
    "uorPerStorage": 10000}, "elements": [)" +
         elements + "]}]}";
}();

class DoorsWindows : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kPlans, "", &error)) << error;
    OpenAsCurrent("doors");
  }
  // A plan chain of the elements at those positions, in that order.
  static KCElementDescr* Plan(const std::vector<uint32_t>& positions) {
    KCElementDescr* chain = nullptr;
    KCElementDescr** tail = &chain;
    for (uint32_t position : positions) {
      EXPECT_EQ(hsaElmdscr_read(tail, position, hsaModelRef_getActive()), 0);
      while (*tail) tail = &(*tail)->next;
    }
    return chain;
  }
  // The door's bodies: a leaf 900 wide, 100 deep and 2100 high, at x from `low`.
  static vnbreplist* Leaf(double low) {
    vnbreplist* breps = nullptr;
    const DRange3d box{{low, 0, 0}, {low + 900, 100, 2100}};
    EXPECT_EQ(hsaVNBrepList_constructSlab(&breps, &box), 0);
    return breps;
  }
  IfcDoor* Door() {
    auto* door = IfcDoor::Create(Design());
    door->InitGlobalIdAndOwner();
    return door;
  }
  static Rows RowsOf(const std::vector<std::vector<const wchar_t*>>& paths) {
    Rows rows(DataGroupListModel_create(false));
    for (const auto& row : paths) DataGroupListModel_setPropertyByPath(rows.get(), row[0], row[1], row[2]);
    return rows;
  }
};

TEST_F(DoorsWindows, SwingOfThePlanArcs) {
  const struct Case {
    const char* name;
    std::vector<uint32_t> plan;
    int operation;
    bool turned;  // the placement turned half a turn about z
  } cases[] = {
      {"quarter arc opening to +y, open tip right", {1}, IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT, false},
      {"the same opening to -y", {2}, IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT, true},
      {"quarter arc opening to +y, open tip left", {3}, IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT, false},
      {"one arc of sweep 1.58, hinge left", {4}, IfcDoorStyleOperationEnum_DOUBLE_SWING_LEFT, false},
      {"one arc of sweep 1.58, hinge right", {5}, IfcDoorStyleOperationEnum_DOUBLE_SWING_RIGHT, false},
      {"two leaves to opposite sides, closed tips tied: the second decides",
       {6, 7},
       IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT,
       false},
      {"two leaves to opposite sides: the further left decides",
       {6, 8},
       IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT,
       false},
      {"the same in the other order", {8, 6}, IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT, false},
      {"two leaves to +y", {6, 9}, IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING, false},
      {"two leaves to -y", {2, 7}, IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING, true},
      {"a half-turn arc with another", {10, 6}, IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING, false},
      {"four arcs", {6, 7, 9, 3}, IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING, false},
      {"three arcs", {6, 7, 9}, IfcDoorStyleOperationEnum_USERDEFINED, false},
      {"a circle only", {11}, IfcDoorStyleOperationEnum_REVOLVING, false},
      {"no plan", {}, IfcDoorStyleOperationEnum_USERDEFINED, false},
      {"eleven arcs: ten recorded", std::vector<uint32_t>(11, 6), IfcDoorStyleOperationEnum_USERDEFINED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IfcDoor* door = Door();
    Owned<hsaElmdscr_freeAll> plan(Plan(c.plan));
    Owned<hsaVNBrepList_free> breps(Leaf(0));
    const Transform own = Transform::Identity();
    Transform placement = own, inverse = own;
    KCElementDescr* chain = plan.get();
    door->ClassifySwing(c.plan.empty() ? nullptr : &chain, nullptr, breps, &own, &placement, &inverse);
    EXPECT_EQ(door->m_operationType, c.operation);
    // Turned: the x axis reversed about the leaf's middle, the leaf in the
    // same x extent on the other side.
    EXPECT_EQ(placement.form3d[0][0], c.turned ? -1.0 : 1.0);
    EXPECT_EQ(placement.form3d[1][1], c.turned ? -1.0 : 1.0);
    EXPECT_NEAR(placement.form3d[0][3], c.turned ? 900.0 : 0.0, 1e-9);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(breps, &range), 0);
    EXPECT_NEAR(range.low.x, 0.0, 1e-9);
    EXPECT_NEAR(range.high.x, 900.0, 1e-9);
    EXPECT_NEAR(range.low.y, c.turned ? -100.0 : 0.0, 1e-9);
    // The plan is the door's footprint.
    IfcProductDefinitionShape* shape = rose_cast<IfcProductDefinitionShape>(door->Representation());
    EXPECT_EQ(shape && shape->FindRepresentation("FootPrint", nullptr), !c.plan.empty());
  }
}

// A mirrored door: the placement moves to the geometry's least x, so that the
// geometry lies at x >= 0 in it; without reflection nothing moves.
TEST_F(DoorsWindows, MirroredDoorPlacementShiftsToItsGeometry) {
  for (const bool mirrored : {true, false}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "not mirrored");
    Transform own;
    own.InitFromOriginAndVectors(DPoint3d{1000, 0, 0}, DVec3d{mirrored ? -1.0 : 1.0, 0, 0}, DVec3d{0, 1, 0},
                                 DVec3d{0, 0, 1});
    Transform placement = Transform::Identity();
    placement.form3d[0][3] = 1000;
    Transform inverse;
    ASSERT_TRUE(inverse.InverseOf(placement));
    Owned<hsaVNBrepList_free> breps(Leaf(mirrored ? -900 : 0));
    Door()->ClassifySwing(nullptr, nullptr, breps, &own, &placement, &inverse);
    EXPECT_NEAR(placement.form3d[0][3], mirrored ? 100.0 : 1000.0, 1e-9);
    EXPECT_EQ(placement.form3d[0][0], 1.0);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(breps, &range), 0);
    EXPECT_NEAR(range.low.x, 0.0, 1e-9);
    EXPECT_NEAR(range.high.x, 900.0, 1e-9);
  }
}

// Frame parameters: found rows in the order of the style's paths, numbers of
// length, area and volume rounded to 6 decimals, booleans 1 unless "false".
TEST_F(DoorsWindows, FrameParametersInTableOrder) {
  struct Expected {
    const wchar_t* path;
    const wchar_t* valueType;
    const char* value;  // the value's text
  };
  const struct Case {
    const char* name;
    bool window;
    std::vector<std::vector<const wchar_t*>> rows;  // path, value, value type
    std::vector<Expected> parameters;
  } cases[] = {
      {"one door parameter, rounded",
       false,
       {{L"ArchDoor/Frame/@depth", L"0.1234567", L"bWorkingUnitsType"}},
       {{L"ArchDoor/Frame/@depth", L"bWorkingUnitsType", "0.123457"}}},
      {"door parameters of every kind",
       false,
       {{L"ElevatorDoor/Parametrics/@FrameDepth", L"FALSE", L"boolean"},
        {L"ArchDoor/Frame/@thickness", L"", L"bWorkingUnitsType"},
        {L"ArchDoor/Other/@depth", L"7", L"bWorkingUnitsType"},
        {L"ElevatorDoor/Parametrics/@FrameThickness", L"Oak", L"string"}},
       {{L"ArchDoor/Frame/@thickness", L"bWorkingUnitsType", ""},
        {L"ElevatorDoor/Parametrics/@FrameThickness", L"string", "Oak"},
        {L"ElevatorDoor/Parametrics/@FrameDepth", L"boolean", "1"}}},
      {"louver parameters after the window's",
       true,
       {{L"Louver/Dimension/@RoughOpeningOffset", L"25", L"bWorkingUnitsType"},
        {L"Louver/Dimension/@MullionSpacing", L"300", L"bWorkingUnitsType"},
        {L"Louver/Dimension/@FrameThickness", L"false", L"boolean"},
        {L"ArchWindow/Frame/@depth", L"2.5", L"bAreaUnitsType"}},
       {{L"ArchWindow/Frame/@depth", L"bAreaUnitsType", "2.5"},
        {L"Louver/Dimension/@FrameThickness", L"boolean", "0"},
        {L"Louver/Dimension/@MullionSpacing", L"bWorkingUnitsType", "300"},
        {L"Louver/Dimension/@RoughOpeningOffset", L"bWorkingUnitsType", "25"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows = RowsOf(c.rows);
    std::vector<FrameParameter>* parameters = nullptr;
    if (c.window) {
      auto* style = IfcWindowStyle::Create(Design());
      EXPECT_EQ(style->SetFrameParameters(rows.get()), 0);
      parameters = style->m_frameParameters;
    } else {
      auto* style = IfcDoorStyle::Create(Design());
      EXPECT_EQ(style->SetFrameParameters(rows.get()), 0);
      parameters = style->m_frameParameters;
    }
    ASSERT_NE(parameters, nullptr);
    ASSERT_EQ(parameters->size(), c.parameters.size());
    for (size_t i = 0; i < c.parameters.size(); ++i) {
      const FrameParameter& p = (*parameters)[i];
      EXPECT_EQ(p.m_path, c.parameters[i].path);
      EXPECT_EQ(p.m_valueType, c.parameters[i].valueType);
      EXPECT_EQ(pw::ToUtf8(p.m_value.IsUndefined() ? L"" : p.m_value.ToString()), c.parameters[i].value);
    }
  }
}

// Styles are the same by operation type (doors only) and frame parameters;
// construction type and flags do not count.
TEST_F(DoorsWindows, StylesOfEqualParametersAreTheSame) {
  using Paths = std::vector<std::vector<const wchar_t*>>;
  const Paths depth{{L"ArchDoor/Frame/@depth", L"0.1", L"bWorkingUnitsType"},
                    {L"ArchWindow/Frame/@depth", L"0.1", L"bWorkingUnitsType"}};
  const Paths nearly{{L"ArchDoor/Frame/@depth", L"0.10000004", L"bWorkingUnitsType"},
                     {L"ArchWindow/Frame/@depth", L"0.10000004", L"bWorkingUnitsType"}};
  const Paths deeper{{L"ArchDoor/Frame/@depth", L"0.2", L"bWorkingUnitsType"},
                     {L"ArchWindow/Frame/@depth", L"0.2", L"bWorkingUnitsType"}};
  const Paths texts{{L"ArchDoor/Frame/@depth", L"0.1", L"string"}, {L"ArchWindow/Frame/@depth", L"0.1", L"string"}};
  const Paths none;
  const struct Case {
    const char* name;
    bool window;
    const Paths& other;
    int otherOperation;  // of the other style; the first is 1
    bool same;
  } cases[] = {
      {"door: construction types differ", false, depth, 1, true}, {"door: numbers within 1e-7", false, nearly, 1, true},
      {"door: operation types differ", false, depth, 0, false},   {"door: values differ", false, deeper, 1, false},
      {"door: value types differ", false, texts, 1, false},       {"door: one parameter fewer", false, none, 1, false},
      {"window: operation types differ", true, depth, 0, true},   {"window: values differ", true, deeper, 1, false},
  };
  Rows first = RowsOf(depth);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows second = RowsOf(c.other);
    IfcTypeObject *a = nullptr, *b = nullptr;
    if (c.window) {
      auto* x = IfcWindowStyle::Create(Design());
      auto* y = IfcWindowStyle::Create(Design());
      x->OperationType(static_cast<IfcWindowStyleOperationEnum>(1));
      y->OperationType(static_cast<IfcWindowStyleOperationEnum>(c.otherOperation));
      x->SetFrameParameters(first.get());
      y->SetFrameParameters(second.get());
      a = x, b = y;
    } else {
      auto* x = IfcDoorStyle::Create(Design());
      auto* y = IfcDoorStyle::Create(Design());
      x->OperationType(static_cast<IfcDoorStyleOperationEnum>(1));
      y->OperationType(static_cast<IfcDoorStyleOperationEnum>(c.otherOperation));
      x->ConstructionType(IfcDoorStyleConstructionEnum_USERDEFINED);
      y->ConstructionType(IfcDoorStyleConstructionEnum_ALUMINIUM);
      x->SetFrameParameters(first.get());
      y->SetFrameParameters(second.get());
      a = x, b = y;
    }
    EXPECT_EQ(a->IsSameType(b), c.same);
    EXPECT_EQ(b->IsSameType(a), c.same);
  }
  // A door style is never a window style of the same parameters.
  auto* door = IfcDoorStyle::Create(Design());
  auto* window = IfcWindowStyle::Create(Design());
  EXPECT_FALSE(door->IsSameType(window));
  EXPECT_FALSE(window->IsSameType(door));
}

// The catalog rows of a style are its frame parameters at their paths;
// IFC_DISABLE_TYPE_PSETS with the bit of value 2 leaves out every row.
TEST_F(DoorsWindows, CatalogRowsOfAStyleFollowTheSwitch) {
  const struct Case {
    const wchar_t* setting;  // null: undefined
    int rows;
  } cases[] = {{nullptr, 2}, {L"1", 2}, {L"2", 0}, {L"3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? pw::ToUtf8(c.setting) : "undefined");
    if (c.setting)
      hsa::Session::Get().DefineCfg(L"IFC_DISABLE_TYPE_PSETS", c.setting);
    else
      hsa::Session::Get().UndefineCfg(L"IFC_DISABLE_TYPE_PSETS");
    ConfigSwitch::ForgetAll();
    Rows rows = RowsOf({{L"ArchDoor/Frame/@depth", L"0.1234567", L"bWorkingUnitsType"},
                        {L"ArchDoor/Frame/@thickness", L"0.05", L"bWorkingUnitsType"}});
    auto* door = IfcDoorStyle::Create(Design());
    door->SetFrameParameters(rows.get());
    auto* window = IfcWindowStyle::Create(Design());
    Rows windowRows = RowsOf({{L"ArchWindow/Frame/@depth", L"0.1", L"bWorkingUnitsType"},
                              {L"Louver/Dimension/@MullionSpacing", L"300", L"bWorkingUnitsType"}});
    window->SetFrameParameters(windowRows.get());
    for (IfcTypeObject* style : {static_cast<IfcTypeObject*>(door), static_cast<IfcTypeObject*>(window)}) {
      Rows out(DataGroupListModel_create(false));
      style->GetCatalogListModel(out.get());
      EXPECT_EQ(hsaListModel_getRowCount(out.get()), c.rows);
    }
    if (c.rows == 0) continue;
    Rows out(DataGroupListModel_create(false));
    door->GetCatalogListModel(out.get());
    const wchar_t *value = nullptr, *type = nullptr;
    ASSERT_EQ(
        DataGroupListModel_getPropertyByPath(out.get(), L"ArchDoor/Frame/@depth", &value, &type, nullptr, nullptr), 0);
    EXPECT_EQ(pw::ToUtf8(value), "0.123457");
    EXPECT_EQ(pw::ToUtf8(type), "bWorkingUnitsType");
  }
}

}  // namespace
