// The example house in its Reference View: the class decided for every element
// of its collected models, and what the collection keeps of them.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/datagroups/instance.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ModelCollector.h>
#include "CollectionTestSupport.h"

namespace {

using Corvane::Building::Elements::BuildingEditElemHandle;

struct Decided {
  const char* ifcClass;  // null: not exported
  const char* typeClass;
  const char* predefined;
  bool operator==(const Decided& o) const {
    auto same = [](const char* a, const char* b) { return (!a && !b) || (a && b && std::string(a) == b); };
    return same(ifcClass, o.ifcClass) && same(typeClass, o.typeClass) && same(predefined, o.predefined);
  }
};
std::ostream& operator<<(std::ostream& out, const Decided& d) {
  return out << (d.ifcClass ? d.ifcClass : "-") << " " << (d.typeClass ? d.typeClass : "-") << " "
             << (d.predefined ? d.predefined : "-");
}

const Decided kNone{nullptr, nullptr, nullptr};
const Decided kWall{"IfcWall", "IfcWallType", ""};
const Decided kCatalogWall{"IfcWall", "IfcWallType", "STANDARD"};
const Decided kSlab{"IfcSlab", "IfcSlabType", "FLOOR"};
const Decided kColumn{"IfcColumn", "IfcColumnType", ""};
const Decided kBeam{"IfcBeam", "IfcBeamType", "BEAM"};
const Decided kSpace{"IfcSpace", "IfcSpaceType", "INTERNAL"};
const Decided kWindow{"IfcWindow", "IfcWindowType", ""};
const Decided kProxy{"IfcBuildingElementProxy", "IfcBuildingElementProxyType", ""};

// Every element of the models the export collects, by model and element id.
const std::map<std::string, std::map<uint64_t, Decided>> kDecisions = {
    {"Building",
     {
         {1101, kCatalogWall},
         {1102, kWall},
         {1103, kWall},  // the compound wall
         {1104, kWall},
         {1105, kWall},  // the garden wall of two leaves
         {1111, kCatalogWall},
         {1112, kWall},
         {1113, kWall},
         {1114, kWall},
         {1301, kSlab},
         {1302, kSlab},
         {1401, kColumn},
         {1402, kColumn},
         {1411, kColumn},
         {1412, kColumn},
         {1451, kBeam},
         {1452, kBeam},  // its data group overrides its IFC2x3 class only (warning 142)
         {1501, kSpace},
         {1502, kSpace},
         {1201, {"IfcDoor", "IfcDoorType", ""}},
         {1202, kWindow},
         {1203, kWindow},
         {1204, {"IfcDoor", "IfcDoorType", ""}},  // the door of the compound wall
         {1601, {"IfcStair", "IfcStairType", ""}},
         {1701, {"IfcRoof", "IfcRoofType", ""}},
         {1801, {"IfcCurtainWall", "IfcCurtainWallType", ""}},
         {1901, kNone},   // a line, an arc, a text: plain graphics without mapping
         {1902, kNone},   //
         {1903, kNone},   //
         {1904, kNone},   // a construction line string
         {1905, kNone},   // the named group's element
         {1906, kNone},   // a B-spline curve
         {1907, kNone},   // an elliptic arc
         {1908, kProxy},  // a B-spline surface
         {1303, kNone},   // the shaft, an opening: no openings in this view
         {1951, {"IfcPipeSegment", "IfcPipeSegmentType", "RIGIDSEGMENT"}},
         {1952, {"IfcPipeFitting", "IfcPipeFittingType", "BEND"}},
         {1961, kProxy},  // the table, on a hidden level
         {1991, kNone},   // the storeys' data: elements without graphics
         {1992, kNone},
         {1962, {"IfcFurnishingElement", "IfcFurnishingElementType", ""}},  // the armchair
     }},
    // The foundation outline and its diagonal, the site outline: curves.
    {"Structure", {{3001, kNone}, {3002, kNone}}},
    {"Site", {{4001, {"IfcSite", nullptr, ""}}}},
};

class Example : public ::testing::Test {
 protected:
  void SetUp() override {
    HSA_REQUIRE_SCHEMAS();
    hsa::Session& host = hsa::Session::Get();
    host.Reset();
    std::string error;
    ASSERT_TRUE(vtest::LoadExampleDesign(&error)) << error;
    host.DefineCfg(L"IFC_EXP_FILTER", L"IFC_RV4Filter.set");
    ASSERT_TRUE(IfcExp_StartToolkit());
    m_context = std::make_unique<CExportContext>(nullptr);
    m_context->BeginExport(pw::FromUtf8((m_out.Path() / "house.ifc").string()).c_str(), m_header.Get());
    ASSERT_NE(m_context->Design(), nullptr);
    hsa::TheJournal().Clear();
  }
  void TearDown() override {
    m_context.reset();
    hsa::Session::Get().Reset();
  }
  CModelCollector& Collector() { return *m_context->Collector(); }

 private:
  vtest::ScratchFolder m_out{"velmora-example-collection"};
  vtest::HeaderList m_header;
  std::unique_ptr<CExportContext> m_context;
};

Decided Decide(KCElementDescr* descriptor) {
  BuildingEditElemHandle element(descriptor, true, true, true, false);
  CClassMappingElem mapping(&element);
  static std::set<std::string> names;  // keeps the texts the decision points into
  if (!mapping.ResolveClass()) return kNone;
  const auto keep = [](const char* text) { return text ? names.insert(text).first->c_str() : nullptr; };
  return {keep(mapping.IfcClass()->Name()), keep(mapping.TypeClass() ? mapping.TypeClass()->Name() : nullptr),
          keep(pw::ToUtf8(mapping.PredefinedType()).c_str())};
}

TEST_F(Example, ClassOfEveryElement) {
  Collector().CollectModels();
  std::map<std::string, std::map<uint64_t, Decided>> decided;
  for (const auto& record : Collector().Records()) {
    auto& elements = decided[pw::ToUtf8(record->modelName)];
    const uint32_t eof = hsaModelRef_getEof(record->model);
    for (uint32_t position = 0; position < eof; ++position) {
      KCElementDescr* d = nullptr;
      if (hsaElmdscr_read(&d, position, record->model) != 0 || !d) continue;
      const uint64_t id = d->el.id;
      elements[id] = Decide(d);  // takes the descriptor over
    }
  }
  EXPECT_EQ(decided, kDecisions);
  // Every element has a class or is refused silently; beam 1452's IFC2x3 override without an IFC4
  // one is the one warning.
  std::vector<std::string> warnings;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    if (e.Number("priority") != 12) warnings.push_back(std::to_string(e.Number("priority")) + " " + e.Get("brief"));
  EXPECT_EQ(warnings, std::vector<std::string>{"11 Please check IFC4 override value for the element."});
}

TEST_F(Example, CollectedModelsAndItems) {
  Collector().CollectModels();
  Collector().CollectElements();
  std::vector<std::string> models;
  std::map<std::string, std::set<uint64_t>> items;
  for (const auto& record : Collector().Records()) {
    models.push_back(pw::ToUtf8(record->modelName));
    for (const auto& item : record->items.GetItems()) items[models.back()].insert(item->GetElement()->GetElementId());
  }
  // The switched-off survey attachment is not collected.
  EXPECT_EQ(models, (std::vector<std::string>{"Building", "Structure", "Site"}));
  // Every element with a class, but the hidden construction line string (not
  // drawn), the named group's element and the table on its hidden level.
  std::set<uint64_t> expected;
  for (const auto& [id, decision] : kDecisions.at("Building"))
    if (decision.ifcClass && id != 1961) expected.insert(id);
  EXPECT_EQ(items["Building"], expected);
  EXPECT_TRUE(items["Structure"].empty());
  EXPECT_EQ(items["Site"], std::set<uint64_t>{4001});
  EXPECT_EQ(ctest::MessagesStartingWith("Exporting model ").size(), 3u);
}

}  // namespace
