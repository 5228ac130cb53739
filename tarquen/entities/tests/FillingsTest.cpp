// Voids and fillings of building elements: the voiding relation, one filling
// per opening with the door or window sized from it, containment, the
// element's Tag from its host element and the space the user assigned it to.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/geom/brep.h>
#include <hsa/journal.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>

#include "engine/DataGroupListModel.h"
#include "engine/EntityAttributeOverrides.h"
#include "engine/PlacementContext.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcWindow.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"
#include "testing/Instances.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::Count;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;
using tarquen::testing::Scratch;

namespace {

constexpr double kScale = 10000.0;

using Breps = Owned<hsaVNBrepList_free>;

// The details and brief of the messages shown, as "priority: brief | details".
std::vector<std::string> Shown() {
  std::vector<std::string> out;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    out.push_back(std::to_string(e.Number("priority")) + ": " + e.Get("brief") + " | " + e.Get("details"));
  return out;
}

class Fillings : public OpenModelFixture {
 protected:
  template <class T>
  T* Made(const char* description = nullptr) {
    T* element = T::Create(Design());
    element->InitGlobalIdAndOwner();
    if (description) element->Description(description);
    return element;
  }
  // An opening whose body is a sheet of width x height (host units) in the
  // x-z plane, swept 200 across.
  IfcOpeningElement* Opening(double width, double height) {
    auto* opening = Made<IfcOpeningElement>();
    const DPoint3d points[] = {{0, 0, 0}, {width, 0, 0}, {width, 0, height}, {0, 0, height}};
    vnpolylist* polygons = nullptr;
    Breps sheet;
    EXPECT_EQ(hsaVNPolyList_construct(&polygons, points, 4), 0);
    EXPECT_EQ(hsaVNBrepList_constructFromPolyList(sheet.Out(), &polygons), 0);
    const DVec3d across{0, 200, 0};
    EXPECT_EQ(opening->SetBodyFromBrep(hsaVNBrepList_getBrep(sheet, 0), &across, nullptr), 0);
    return opening;
  }
};

// --- voids ---------------------------------------------------------------------------

TEST_F(Fillings, VoidingRelationAndItsLookUps) {
  auto* wall = Made<IfcWall>();
  auto* first = Opening(900, 2100);
  auto* second = Opening(1200, 1200);
  std::vector<IfcRelVoidsElement*> batch;
  EXPECT_EQ(wall->AddOpening(first, nullptr), 0);
  EXPECT_EQ(wall->AddOpening(second, &batch), 0);
  EXPECT_EQ(wall->AddOpening(nullptr, &batch), VNTarquen_FAILURE);
  ASSERT_EQ(batch.size(), 1u) << "only the relation made with the batch";
  EXPECT_EQ(batch[0]->RelatedOpeningElement(), second);
  EXPECT_NE(batch[0]->GlobalId(), nullptr);
  EXPECT_EQ(Count(Design(), IfcRelVoidsElement::Domain()), 2u);

  SetOfIfcOpeningElement openings;
  wall->GetOpenings(&openings);
  ASSERT_EQ(openings.size(), 2u);
  EXPECT_EQ(openings[0], first);
  EXPECT_EQ(openings[1], second);
  std::vector<IfcElement*> voided;
  EXPECT_EQ(first->GetVoidedElements(&voided), 0);
  EXPECT_EQ(voided, std::vector<IfcElement*>{wall});
  EXPECT_EQ(Opening(100, 100)->GetVoidedElements(&voided), VNTarquen_FAILURE);

  // The thickness comes from a standard-case wall only.
  double thickness = -1.0;
  EXPECT_EQ(first->GetHostThickness(&thickness, kScale), 0);
  EXPECT_EQ(thickness, -1.0);
  EXPECT_EQ(first->GetHostThickness(nullptr, kScale), 0);
}

// --- fillings ------------------------------------------------------------------------

// One filling per opening: a door fills it and takes its size; a window in
// the same opening is refused with message 242, message 241 in its details.
TEST_F(Fillings, OneFillingPerOpening) {
  auto* opening = Opening(900, 2100);
  auto* door = Made<IfcDoor>("Front door");
  auto* window = Made<IfcWindow>("Kitchen");
  EXPECT_TRUE(door->FillOpening(opening));
  EXPECT_NEAR(door->OverallWidth(), 0.09, 1e-9);
  EXPECT_NEAR(door->OverallHeight(), 0.21, 1e-9);
  hsa::TheJournal().Clear();
  EXPECT_FALSE(window->FillOpening(opening));
  EXPECT_EQ(Count(Design(), IfcRelFillsElement::Domain()), 1u);
  EXPECT_FALSE(window->isset_OverallWidth());
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "11: Second filling relation to one opening ignored. | Element IfcWindow Kitchen is detected to be in the "
            "same opening as element IfcDoor Front door. CV-2x3-104 allows only one element to fill an opening.");

  SetOfIfcOpeningElement filled;
  EXPECT_EQ(door->GetFilledOpenings(&filled, false), 0);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled[0], opening);
  SetOfIfcOpeningElement none;
  EXPECT_EQ(window->GetFilledOpenings(&none, false), 0);
  EXPECT_EQ(none.size(), 0u);
}

// A relation already there without its element names the other "NULL" with
// "???"; this element without Description gives an empty text.
TEST_F(Fillings, ExistingRelationWithoutElement) {
  auto* opening = Opening(900, 2100);
  auto* relation = IfcRelFillsElement::Create(Design());
  relation->InitGlobalIdAndOwner();
  relation->RelatingOpeningElement(opening);
  auto* door = Made<IfcDoor>();
  EXPECT_FALSE(door->FillOpening(opening));
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Element IfcDoor  is detected to be in the same opening as element NULL ???."),
            std::string::npos)
      << shown[0];
}

// Any element may fill an opening; only doors and windows take its size.
TEST_F(Fillings, SizeWrittenForDoorsAndWindowsOnly) {
  auto* window = Made<IfcWindow>();
  EXPECT_TRUE(window->FillOpening(Opening(1200, 1500)));
  EXPECT_NEAR(window->OverallWidth(), 0.12, 1e-9);
  EXPECT_NEAR(window->OverallHeight(), 0.15, 1e-9);
  auto* proxy = Made<IfcBuildingElementProxy>();
  EXPECT_TRUE(proxy->FillOpening(Opening(900, 2100)));
  EXPECT_EQ(Count(Design(), IfcRelFillsElement::Domain()), 2u);
  // An opening without a body has no size: the door keeps its own.
  auto* door = Made<IfcDoor>();
  EXPECT_TRUE(door->FillOpening(Made<IfcOpeningElement>()));
  EXPECT_FALSE(door->isset_OverallWidth());
  EXPECT_FALSE(door->isset_OverallHeight());
  EXPECT_FALSE(Made<IfcDoor>()->FillOpening(nullptr));

  // An opening of zero height (its body a line along x): the width alone.
  auto* line = Made<IfcOpeningElement>();
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  line->Representation(shape);
  auto* polyline = IfcPolyline::Create(Design());
  const double from[3] = {0, 0, 0}, to[3] = {900, 0, 0};
  auto points = polyline->init_Points();
  points.push_back(m_model->placementContext->GetCartesianPoint(from, 3));
  points.push_back(m_model->placementContext->GetCartesianPoint(to, 3));
  shape->GetOrAddShapeRepresentation("Body", "SweptSolid")->Items().push_back(polyline);
  auto* lined = Made<IfcDoor>();
  EXPECT_TRUE(lined->FillOpening(line));
  EXPECT_NEAR(lined->OverallWidth(), 0.09, 1e-9);
  EXPECT_FALSE(lined->isset_OverallHeight());
}

// A size the filler has of its own (its frame's, its body's) stays: the opening gives only what it
// lacks, each size on its own.
TEST_F(Fillings, AFillersOwnSizeStays) {
  auto* door = Made<IfcDoor>();
  door->OverallWidth(0.085);
  door->OverallHeight(0.2);
  EXPECT_TRUE(door->FillOpening(Opening(900, 2100)));
  EXPECT_NEAR(door->OverallWidth(), 0.085, 1e-9);
  EXPECT_NEAR(door->OverallHeight(), 0.2, 1e-9);
  auto* window = Made<IfcWindow>();
  window->OverallWidth(0.125);
  EXPECT_TRUE(window->FillOpening(Opening(1200, 1500)));
  EXPECT_NEAR(window->OverallWidth(), 0.125, 1e-9);
  EXPECT_NEAR(window->OverallHeight(), 0.15, 1e-9);
}

// --- containment -----------------------------------------------------------------------

TEST_F(Fillings, ContainedInAStructure) {
  auto* storey = Made<IfcBuildingStorey>();
  auto* other = Made<IfcBuildingStorey>();
  auto* wall = Made<IfcWall>();
  auto* loose = Made<IfcWall>();
  auto* relation = IfcRelContainedInSpatialStructure::Create(Design());
  relation->InitGlobalIdAndOwner();
  relation->RelatingStructure(storey);
  relation->init_RelatedElements().add(wall);
  auto* detached = IfcWall::Create(nullptr);
  struct Case {
    const char* name;
    IfcElement* element;
    IfcSpatialStructureElement* structure;
    bool contained;
  } cases[] = {
      {"its storey", wall, storey, true},
      {"another storey", wall, other, false},
      {"no structure, contained", wall, nullptr, false},
      {"no structure, not contained", loose, nullptr, false},
      {"no design, no structure", detached, nullptr, true},
      {"no design, a structure", detached, storey, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.element->IsContainedIn(c.structure), c.contained);
  }
  delete detached;
}

// --- shared representation ---------------------------------------------------------

TEST_F(Fillings, SharedRepresentationNumber) {
  const auto withShape = [&](std::vector<IfcRepresentation*> representations) {
    auto* door = Made<IfcDoor>();
    auto* shape = IfcProductDefinitionShape::Create(Design());
    auto list = shape->init_Representations();
    for (IfcRepresentation* r : representations) list.push_back(r);
    door->Representation(shape);
    return door;
  };
  const auto representation = [&](const char* type) {
    auto* r = IfcShapeRepresentation::Create(Design());
    r->RepresentationType(type);
    r->init_Items();
    return r;
  };
  IfcShapeRepresentation* box = representation("BoundingBox");
  IfcShapeRepresentation* body = representation("Brep");
  IfcShapeRepresentation* mapped = representation("MappedRepresentation");
  IfcShapeRepresentation* source = representation("Brep");
  auto* map = IfcRepresentationMap::Create(Design());
  map->MappedRepresentation(source);
  auto* item = IfcMappedItem::Create(Design());
  item->MappingSource(map);
  mapped->Items().push_back(item);
  EXPECT_EQ(Made<IfcDoor>()->GetSharedRepresentationNumber(), 0);
  EXPECT_EQ(withShape({box})->GetSharedRepresentationNumber(), 0);
  EXPECT_EQ(withShape({body, box})->GetSharedRepresentationNumber(), static_cast<int>(body->EntityId()));
  EXPECT_EQ(withShape({box, mapped})->GetSharedRepresentationNumber(), static_cast<int>(source->EntityId()));
}

// --- Tag and assigned space ---------------------------------------------------------

class ElementTags : public OpenModelFixture {
 protected:
  // A design file (plan.plx) whose model "Default" holds one element of that id.
  void Load(uint64_t id, const char* file = "plan.plx") {
    const std::string text = R"({"format": "hsa-design/1", "models": [{"name": "Default", "units": {"master": 2075,
      "storage": 2075, "uorPerStorage": 10000}, "elements": [{"id": )" +
                             std::to_string(id) + R"(, "pos": 1, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}]}]})";
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, (m_scratch->Path() / file).string(), &error)) << error;
    ASSERT_EQ(hsaElmdscr_read(&m_element, 1, hsaModelRef_getActive()), 0);
  }
  void TearDown() override {
    hsaElmdscr_freeAll(&m_element);
    OpenModelFixture::TearDown();
  }
  // The Tag written while the element, or a descriptor of it without ids, is the current one.
  std::string TagOf(bool withIds) {
    KCElementDescr bare;
    bare.modelRef = m_element->modelRef;
    bare.elementRef = m_element->elementRef;
    auto* wall = IfcWall::Create(Design());
    CurrentModelScope scope(m_model, withIds ? m_element : &bare);
    wall->SetTagFromCurrentElement();
    return wall->isset_Tag() ? wall->Tag() : "(none)";
  }
  KCElementDescr* m_element = nullptr;
};

TEST_F(ElementTags, TagFromTheHostElement) {
  struct Case {
    const char* name;
    uint64_t id;
    bool withIds;
    const char* tag;
    const char* file = "plan.plx";
  } cases[] = {
      {"id text", 1234, true, "1234*plan!Default"},
      {"element id alone", 1234, false, "1234!plan#Default"},
      {"id past 32 bits: its low bits", 4294967301ull, false, "5!plan#Default"},
      {"low bits read signed", 2147483648ull, false, "-2147483648!plan#Default"},
      {"another file", 1234, true, "1234*site!Default", "site.plx"},
      {"and back", 1234, false, "1234!plan#Default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hsaElmdscr_freeAll(&m_element);
    Load(c.id, c.file);
    EXPECT_EQ(TagOf(c.withIds), c.tag);
  }
  auto* untagged = IfcWall::Create(Design());
  untagged->SetTagFromCurrentElement();
  EXPECT_FALSE(untagged->isset_Tag()) << "no current element";
}

// The row "IfcSpatial_override/@AssignedSpace" replaces the assigned space
// when it has a value; the Tag is written on the way.
TEST_F(ElementTags, AssignedSpaceFromTheProperties) {
  Load(1234);
  auto* wall = IfcBuildingElementProxy::Create(Design());
  wall->m_assignedSpace = L"Before";
  struct Case {
    const char* name;
    const wchar_t* value;  // null: no row
    const wchar_t* space;
  } cases[] = {
      {"no row", nullptr, L"Before"},
      {"empty row", L"", L"Before"},
      {"assigned", L"Kitchen", L"Kitchen"},
  };
  CurrentModelScope scope(m_model, m_element);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows(DataGroupListModel_create(false));
    if (c.value)
      DataGroupListModel_setPropertyByPath(rows.get(), L"IfcSpatial_override/@AssignedSpace", c.value, L"IfcLabel");
    wall->SetFromListModelWithType(rows.get(), nullptr);
    EXPECT_EQ(wall->m_assignedSpace, c.space);
    EXPECT_STREQ(wall->Tag(), "1234*plan!Default");
  }
}

// The element's own Tag gives way to an override rule that sets the Tag whatever the element; a
// rule that may fail keeps it, and a rule before that reads the Tag sees it.
TEST_F(ElementTags, TheOwnTagAndTheOverrideRules) {
  Load(1234);
  struct Case {
    const char* rules;
    const char* tag;
    const char* name;
  } cases[] = {
      {"", "1234*plan!Default", "(none)"},
      {"*IfcWall, Tag, T-1\n", "T-1", "(none)"},
      {"*IfcWall, Tag, .Missing\n", "1234*plan!Default", "(none)"},
      {"*IfcWall, Tag, .Missing\n*IfcWall, Tag, T-2\n", "T-2", "(none)"},
      {"*IfcWall, Name, *Tag\n*IfcWall, Tag, T-1\n", "T-1", "1234*plan!Default"},
      {"*IfcDoor, Tag, T-1\n", "1234*plan!Default", "(none)"},
  };
  Scratch settings("tag-overrides");
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", settings.W() + L"/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    settings.Write("IFC_ExportOverrides.set", c.rules);
    delete m_model->attributeOverrides;
    m_model->attributeOverrides = new EntityAttributeOverrides(m_model);
    auto* wall = IfcWall::Create(Design());
    CurrentModelScope scope(m_model, m_element);
    Rows rows(DataGroupListModel_create(false));
    wall->SetFromListModelWithType(rows.get(), nullptr);
    EXPECT_EQ(wall->isset_Tag() ? wall->Tag() : "(none)", std::string(c.tag));
    EXPECT_EQ(wall->isset_Name() ? wall->Name() : "(none)", std::string(c.name));
  }
}

}  // namespace
