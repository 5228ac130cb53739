// Stairs: the stair without a body of its own, its flights, landings and
// stringers written as parts under its element decomposition, the flight's
// property bag, the part identities, and the stair that cannot be recomputed.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/framework/frames.h>
#include <hsa/port/text.h>
#include <ifc4/IfcBuildingElementProxy.h>
#include <ifc4/IfcProduct.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcMaterialSelect.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelAssociatesMaterial.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcStair.h>
#include <ifc4/IfcStairFlight.h>
#include <velmora/export/ExpKemStair.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/ExportPropsBag.h>
#include <velmora/script/MapValue.h>

#include "CollectionTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

std::string Text(const char* text) { return text ? text : ""; }

std::string Stair(int id, const std::string& record) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 200) +
         R"(, "type": 2, "level": 1, "label": {"kind": "stair", "family": "Stair", "part": "Straight"},
   "dataGroups": {"instances": [{"catalogType": "Stair", "catalogItem": "Default"}]},
   "stair": )" +
         record + "}";
}

// 201: one climbing flight of 16 risers, a landing at its head and two
// stringers; 202: a flat run without riser height (cannot be recomputed);
// 203: one step without carriage (only its tread and riser board); 204: a
// flight modelled by a form (3000 x 1000 x 200 mm), no part of its own, a
// single riser without treads or nosing (so no boards of its own).
const std::string kElements =
    Stair(201, R"({"part": {"family": "Stair", "part": "Straight"},
     "flights": [{"p1": [0, 0, 0], "p2": [3750, 0, 2800], "width": 1000, "risers": 16, "nosing": 20,
       "carriageDepth": 150}],
     "landings": [{"outline": [[3750, -500, 2800], [4750, -500, 2800], [4750, 500, 2800], [3750, 500, 2800]],
       "thickness": 200}],
     "stringers": [{"side": "left", "height": 300, "thickness": 50}, {"side": "right", "height": 300, "thickness": 50}]})") +
    ",\n" + Stair(202, R"({"flights": [{"p1": [0, 3000, 0], "p2": [3000, 3000, 0], "width": 1000, "risers": 10}]})") +
    ",\n" +
    Stair(203, R"({"flights": [{"p1": [0, 6000, 0], "p2": [300, 6000, 200], "width": 1000, "risers": 1, "treads": 1,
       "nosing": 30}]})") +
    ",\n" + Stair(204, R"({"flights": [{"p1": [0, 9000, 0], "p2": [3000, 9000, 200], "width": 1000, "risers": 1,
       "symbology": {"colour": 3, "style": 0, "weight": 2, "level": 1},
       "recipes": [{"kind": "slab", "base": {"outline": [[0, 8500, 0], [3000, 8500, 0], [3000, 9500, 0],
         [0, 9500, 0]]}, "thickness": 200, "partFamily": "Stair", "partName": "Precast"}]}]})");

const std::string kCatalog = R"("catalog": {"types": [
    {"name": "Stair", "items": [{"name": "Default", "values": {}}], "definitions": []}]})";

class Stairs : public ctest::ReferencingFixture {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown"})", kCatalog);
  }
  void Export(uint64_t id) {
    CExportItem item;
    ASSERT_TRUE(item.InitFromElement(ctest::ReadElement(id), nullptr));
    item.Export(nullptr, nullptr, false);
  }
  // The parts under the decomposition of the stair named by its Tag's id,
  // as "<class> <name>".
  std::vector<std::string> Parts(ifc4::IfcStair* stair) {
    std::vector<std::string> out;
    for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design()))
      if (rel->RelatingObject() == stair)
        for (auto* part : etest::Members(rel->RelatedObjects()))
          out.push_back(std::string(static_cast<RoseObject*>(part)->Domain()->Name()) + " " + Text(part->Name()));
    return out;
  }
  template <class T>
  T* Named(const std::string& name) {
    for (T* object : etest::All<T>(Design()))
      if (Text(object->Name()) == name) return object;
    return nullptr;
  }
};

TEST_F(Stairs, FlightsLandingsAndStringersUnderTheStair) {
  Export(201);
  const auto stairs = etest::All<ifc4::IfcStair>(Design());
  ASSERT_EQ(stairs.size(), 1u);
  EXPECT_FALSE(stairs[0]->isset_Representation());
  EXPECT_EQ(Parts(stairs[0]),
            (std::vector<std::string>{"IfcStairFlight Flight.1", "IfcSlab Landing.1",
                                      "IfcBuildingElementProxy Stringer.1", "IfcBuildingElementProxy Stringer.2"}));
  for (auto* product : etest::All<ifc4::IfcProduct>(Design())) {
    const std::string name = Text(product->Name());
    if (name.find('.') == std::string::npos) continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(product->isset_Representation());
    // The flight's counts are its property set's, not its attributes.
    if (auto* flight = rose_cast<ifc4::IfcStairFlight>(product)) {
      EXPECT_FALSE(flight->isset_NumberOfRisers());
      EXPECT_FALSE(flight->isset_RiserHeight());
    }
  }
  ASSERT_TRUE(Save());
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  // The parts mesh, the stair has no body of its own.
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.productsWithMesh, 4);
    EXPECT_EQ(report.Count("IfcStairFlight"), 1);
  }
}

TEST_F(Stairs, PropertiesOfEachPart) {
  Export(201);
  Export(203);
  struct Case {
    const char* part;
    std::vector<std::string> sets;  // each beginning of a set's text, in order
  };
  const Case cases[] = {
      {"Flight.1",
       {"Pset_StairFlightCommon: NosingLength single IfcLengthMeasure:20; NumberOfRiser single IfcCountMeasure:16; "
        "NumberOfTreads single IfcCountMeasure:15; RiserHeight single IfcPositiveLengthMeasure:175; "
        "TreadLength single IfcPositiveLengthMeasure:250; WaistThickness single IfcPositiveLengthMeasure:150",
        "Qto_StairFlightBaseQuantities (quantities): length Length=3750; volume NetVolume="}},
      {"Landing.1", {}},
      {"Stringer.1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    auto* product = Named<ifc4::IfcProduct>(c.part);
    ASSERT_NE(product, nullptr);
    const std::vector<std::string> texts = ptest::PropertySetTexts(product);
    ASSERT_EQ(texts.size(), c.sets.size()) << (texts.empty() ? "" : texts[0]);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].rfind(c.sets[i], 0), 0u) << texts[i];
  }
}

TEST_F(Stairs, FlightOfTreadAndRiserBoardsOnly) {
  Export(203);
  auto* flight = Named<ifc4::IfcStairFlight>("Flight.1");
  ASSERT_NE(flight, nullptr);
  const std::vector<std::string> texts = ptest::PropertySetTexts(flight);
  ASSERT_EQ(texts.size(), 2u);
  // 300 x 200 x 1000 mm: the tread block and the riser board add up to the step.
  EXPECT_NE(texts[1].find("NetVolume=0.06"), std::string::npos) << texts[1];
}

// A flight modelled by forms: its body and net volume are the recipes', its
// material the first recipe's part when the stair names none.
TEST_F(Stairs, FlightMadeFromRecipes) {
  Export(204);
  auto* flight = Named<ifc4::IfcStairFlight>("Flight.1");
  ASSERT_NE(flight, nullptr);
  EXPECT_TRUE(flight->isset_Representation());
  const std::vector<std::string> texts = ptest::PropertySetTexts(flight);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("Pset_StairFlightCommon: NosingLength single IfcLengthMeasure:0; NumberOfRiser single "
                           "IfcCountMeasure:1; NumberOfTreads single IfcCountMeasure:0",
                           0),
            0u)
      << texts[0];
  // 3000 x 1000 x 200 mm from the recipe's quantities alone.
  EXPECT_NE(texts[1].find("volume NetVolume=0.6"), std::string::npos) << texts[1];
  std::vector<std::string> materials;
  for (auto* relation : etest::All<ifc4::IfcRelAssociatesMaterial>(Design()))
    for (size_t i = 0; i < relation->RelatedObjects().size(); ++i)
      if (relation->RelatedObjects()[i]._IfcObjectDefinition() == flight) {
        RoseSelect* select = relation->RelatingMaterial().get();
        auto* material = rose_cast<ifc4::IfcMaterial>(select ? select->GetObject() : nullptr);
        materials.push_back(material ? Text(material->Name()) : "?");
      }
  EXPECT_EQ(materials, std::vector<std::string>{"Precast"});
  ASSERT_TRUE(Save());
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.productsWithMesh, 1);
  }
}

TEST_F(Stairs, PartIdentityFromItsNameAndParent) {
  Export(201);
  Export(203);
  std::vector<ifc4::IfcStairFlight*> flights = etest::All<ifc4::IfcStairFlight>(Design());
  ASSERT_EQ(flights.size(), 2u);
  for (auto* flight : flights) {
    EXPECT_EQ(Text(flight->Tag()), Text(flight->Description()));
    EXPECT_EQ(Text(flight->Description()).rfind("Flight.1-", 0), 0u) << Text(flight->Description());
  }
  // One name under two stairs: two identities.
  EXPECT_STRNE(flights[0]->GlobalId(), flights[1]->GlobalId());
}

TEST_F(Stairs, StairThatCannotBeRecomputedIsAnOrdinaryElement) {
  CExportItem item;
  ASSERT_TRUE(item.InitFromElement(ctest::ReadElement(202), nullptr));
  std::unique_ptr<CExpKemEntity> exporter(CExpKemEntity::Create(&item));
  ASSERT_NE(exporter, nullptr);
  EXPECT_EQ(dynamic_cast<CExpKemStair*>(exporter.get()), nullptr);
  EXPECT_EQ(ctest::MessagesStartingWith("Failed to recompute stair").size(), 1u);
  std::unique_ptr<CExpKemEntity> stair(CExpKemEntity::Create(&item));
  EXPECT_EQ(ctest::MessagesStartingWith("Failed to recompute stair").size(), 2u);
  ASSERT_TRUE(item.InitFromElement(ctest::ReadElement(201), nullptr));
  std::unique_ptr<CExpKemEntity> recomputed(CExpKemEntity::Create(&item));
  EXPECT_NE(dynamic_cast<CExpKemStair*>(recomputed.get()), nullptr);
  // Written, it is the stair alone: no flights or other parts under it.
  Export(202);
  const auto stairs = etest::All<ifc4::IfcStair>(Design());
  ASSERT_EQ(stairs.size(), 1u);
  EXPECT_TRUE(Parts(stairs[0]).empty());
  EXPECT_TRUE(etest::All<ifc4::IfcStairFlight>(Design()).empty());
  EXPECT_EQ(ctest::MessagesStartingWith("Failed to recompute stair").size(), 3u);
}

// The bag of a flight as the host gives it, without recomputation: a flight
// without riser height has no template riser.
TEST_F(Stairs, FlightValuesWrittenAboveTheTolerance) {
  KCElementDescr* element = ctest::ReadElement(202);
  ASSERT_NE(element, nullptr);
  vnstaircaselist* list = nullptr;
  ASSERT_EQ(hsaVNStairCaseList_constructFromElmdscr(&list, element), HSA_SUCCESS);
  vnflight* flight =
      hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(hsaVNStairCaseList_getStairCase(list, 0)), 0);
  ASSERT_NE(flight, nullptr);
  CExportPropsBag bag(L"IfcStair_Flight", L"default", nullptr);
  CExpKemStair::AddFlightProperties(flight, bag);
  struct Case {
    const wchar_t* path;
    bool present;
    double value;
  };
  const Case cases[] = {
      {L"Pset_StairFlightCommon/@NumberOfRiser", true, 10},   {L"Pset_StairFlightCommon/@NumberOfTreads", true, 9},
      {L"Pset_StairFlightCommon/@RiserHeight", false, 0},     {L"Pset_StairFlightCommon/@TreadLength", false, 0},
      {L"Pset_StairFlightCommon/@NosingLength", true, 0},     {L"Pset_StairFlightCommon/@WaistThickness", false, 0},
      {L"Qto_StairFlightBaseQuantities/@Length", true, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.path));
    CMapValue value;
    ASSERT_EQ(bag.GetValue(c.path, value), c.present);
    if (c.present) {
      EXPECT_DOUBLE_EQ(value.ToDouble(), c.value);
    }
  }
  hsaVNStairCaseList_free(&list);
  hsaElmdscr_freeAll(&element);
}

}  // namespace
