// The export key-in on the example design: the IFC4 views with the header fields, the log and
// the example's contents, and the IFC2x3 view.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/port/files.h>
#include <hsa/port/guid.h>
#include <ifc4/IfcArbitraryProfileDefWithVoids.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcBooleanOperand.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcMaterialLayer.h>
#include <ifc4/IfcMaterialLayerSet.h>
#include <ifc4/IfcMaterialLayerSetUsage.h>
#include <ifc4/IfcMaterialSelect.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcPolygonalBoundedHalfSpace.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcRelAssociatesMaterial.h>
#include <ifc4/IfcRelConnectsPathElements.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcRelFillsElement.h>
#include <ifc4/IfcRelVoidsElement.h>
#include <ifc4/IfcRoof.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcWall.h>
#include <orlund/Records.h>
#include <zephrin/MessageNumbers.h>
#include <stepkit/instances.h>
#include <stepkit/rose.h>
#include <velmora/geometry/Representations.h>
#include <velmora/testing/ExportFixture.h>

#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::Cfg;
using otest::PluginFixture;
namespace fs = std::filesystem;

// The instances of an entity in a file's text, by the upper-case form of the name and the
// parenthesis that follows it ("IfcMaterial" is not counted in IfcMaterialList).
long Instances(const std::string& text, std::string entity) {
  for (char& c : entity) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  entity = "=" + entity + "(";
  long count = 0;
  for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) ++count;
  return count;
}

// The items of a product's "Body" representation, read without the schema's classes.
const RoseAggregate* BodyItemList(const RoseObject* product) {
  const RoseObject* shape = product ? product->GetObject("Representation") : nullptr;
  const RoseAggregate* representations = shape ? shape->GetAggregate("Representations") : nullptr;
  for (size_t i = 0; representations && i < representations->Size(); ++i) {
    const RoseObject* representation = representations->GetObject(i);
    const char* id = representation->GetString("RepresentationIdentifier");
    if (id && std::string(id) == "Body") return representation->GetAggregate("Items");
  }
  return nullptr;
}

size_t BodyItems(const RoseObject* product) {
  const RoseAggregate* items = BodyItemList(product);
  return items ? items->Size() : 0;
}

// The classes of the profiles a product's body items sweep ("" for an item that sweeps none).
std::vector<std::string> BodyProfiles(const RoseObject* product) {
  std::vector<std::string> profiles;
  const RoseAggregate* items = BodyItemList(product);
  for (size_t i = 0; items && i < items->Size(); ++i) {
    const RoseObject* item = items->GetObject(i);
    const RoseObject* area = item->FindAttribute("SweptArea") ? item->GetObject("SweptArea") : nullptr;
    profiles.push_back(area ? area->Domain()->UpperName() : "");
  }
  return profiles;
}

// The export key-in on the example design, for the IFC4 view definitions.
class ExampleExport : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    std::string error;
    ASSERT_TRUE(vtest::LoadExampleDesign(&error)) << error;
    DefineFolders();
    ASSERT_TRUE(Start());
    hsa::TheJournal().Clear();
  }
};

// The header fields of the export record in the file, a quoted path with a blank, the log.
TEST_F(ExampleExport, Ifc4ReferenceViewThroughTheKeyin) {
  Define(L"IFC_EXP_FILTER", L"Mine.set");
  VNIfcText_set(g_exportInfo.firstName, L"Ada");
  VNIfcText_set(g_exportInfo.lastName, L"Lovelace");
  g_exportInfo.role = 4;
  VNIfcText_set(g_exportInfo.organization, L"Engines");
  const struct {
    VNIfcAddressField field;
    const wchar_t* value;
  } address[] = {{VNIfcAddress_line1, L""},  {VNIfcAddress_line2, L""},        {VNIfcAddress_town, L"London"},
                 {VNIfcAddress_region, L""}, {VNIfcAddress_postalCode, L"W1"}, {VNIfcAddress_country, L"UK"}};
  for (const auto& a : address) VNIfcText_set(g_exportInfo.personAddress.fields[a.field], a.value);
  VNIfcText_set(g_exportInfo.comment, L"first");
  VNIfcText_set(g_exportInfo.applicationName, L"Tallbrook");
  VNIfcText_set(g_exportInfo.authorization, L"signed");
  const std::string path = Path("out/out house.ifc");
  ASSERT_TRUE(Keyin(L"ifc export \"" + W("out/out house.ifc") + L"\" M:IFC4_RV"));
  hsa::testing::ExpectValidIfcFile(path, "IFC4");
  const std::string text = otest::ReadFile(path);
  EXPECT_NE(text.find("FILE_DESCRIPTION(('ViewDefinition [ReferenceView_V1.2]','Comment [first]',"
                      "'Comment [System: Tallbrook]'),'1');"),
            std::string::npos)
      << text.substr(0, 1000);
  EXPECT_NE(text.find("('Ada Lovelace'),('Engines'),'stepkit 1.0','Tallbrook','signed');"), std::string::npos)
      << text.substr(0, 1000);
  EXPECT_NE(text.find("IFCACTORROLE(.ARCHITECT.,$,$);"), std::string::npos);
  EXPECT_NE(text.find("IFCPOSTALADDRESS($,$,$,$,(''),$,'London','','W1','UK');"), std::string::npos);

  // The log: the run's start with its details, the engine's messages, message 18 last.
  const std::wstring log = vtest::ReadExportLog(path + ".log");
  for (const std::wstring& line :
       {L"Output file: " + W("out/out house.ifc"), std::wstring(L"Schema: IFC4"),
        std::wstring(L"View definition: Reference View"), std::wstring(L"Tolerance: 5000"), VNIfcApp_loadMessage(74)})
    EXPECT_NE(log.find(line), std::wstring::npos) << pw::ToUtf8(line);
  const size_t last = log.rfind(L"@MESSAGE@");
  ASSERT_NE(last, std::wstring::npos);
  EXPECT_NE(log.find(L"IFC export finished ", last), std::wstring::npos) << pw::ToUtf8(log.substr(last));
  // The view's options lasted for the run only, and the log is closed.
  EXPECT_EQ(Cfg(L"IFC_EXP_FILTER"), L"Mine.set");
  hsa::TheJournal().Clear();
  VNIfcApp_logText(VNIfcPriority::Info, 1, L"after the run");
  EXPECT_EQ(Messages(12), std::vector<std::string>{"after the run"});
}

// The example in the Reference View, as the main job (scripts/run-example.sh) writes it.
TEST_F(ExampleExport, TheExampleInTheReferenceView) {
  // Without a filter before the run, none after it.
  Undefine(L"IFC_EXP_FILTER");
  const std::string path = Path("out/house.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house.ifc") + L" M:IFC4_RV"));
  EXPECT_EQ(Cfg(L"IFC_EXP_FILTER"), L"<undefined>");
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(path, "IFC4");
  const std::string text = otest::ReadFile(path);
  EXPECT_NE(text.find("'ViewDefinition [ReferenceView_V1.2]'"), std::string::npos);
  // Bodies: every wall, slab, door, window and space meshes, as do the columns, beams, roof,
  // pipe parts and the canopy; the curtain wall is its 6 panels and 17 mullions and the stair its
  // flight, landing (a slab) and two stringers, each part with its body.
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed.at("IfcWall"), "9/9");
    EXPECT_EQ(report.webIfc.meshed.at("IfcSlab"), "3/3");
    EXPECT_EQ(report.webIfc.meshed.at("IfcDoor"), "2/2");
    EXPECT_EQ(report.webIfc.meshed.at("IfcWindow"), "2/2");
    EXPECT_EQ(report.Count("IfcBeam"), 2);
    EXPECT_EQ(report.Count("IfcPlate"), 6);
    EXPECT_EQ(report.Count("IfcMember"), 17);
    EXPECT_EQ(report.Count("IfcStairFlight"), 1);
    EXPECT_GE(report.webIfc.productsWithMesh, 56);
  }
  for (const char* shape : {"IfcProductDefinitionShape", "IfcShapeRepresentation", "IfcPolygonalFaceSet"})
    EXPECT_GT(Instances(text, shape), 0) << shape;
  // The data groups of the elements and their types, the elements' materials (the compound
  // wall's layers and its air cavity as constituents, with their quantities) and the swept bodies
  // (walls without openings or clip planes, the garden wall as one solid of its layers, slabs,
  // columns, beams and the other swept bodies), as the examples' README counts them; the pipes'
  // ports and their connection, the pipes' system serving the building, the example's named group
  // and the rooms' zone.
  const std::pair<const char*, long> written[] = {
      {"IfcPropertySet", 58},
      {"IfcDoorLiningProperties", 1},
      {"IfcElementQuantity", 11},
      {"IfcClassification", 1},
      {"IfcClassificationReference", 1},
      {"IfcRelAssociatesClassification", 1},
      {"IfcMaterial", 17},
      {"IfcRelAssociatesMaterial", 17},
      {"IfcExtrudedAreaSolid", 14},
      {"IfcDistributionPort", 4},
      {"IfcRelNests", 2},
      {"IfcRelConnectsPorts", 1},
      {"IfcDistributionSystem", 1},
      {"IfcRelServicesBuildings", 1},
      {"IfcGroup", 1},
      {"IfcZone", 1},
      {"IfcRelAssignsToGroup", 3},
  };
  for (const auto& [entity, count] : written) {
    EXPECT_EQ(Instances(text, entity), count) << entity;
    if (report.webIfc.available) {
      EXPECT_EQ(report.Count(entity), count) << entity;
    }
  }
  for (const char* value :
       {"'Inlet',$,$,", ".SOURCE.,$,.DOMESTICCOLDWATER.)",
        "'Cold water','Cold water,MEP_System/@Name',$,$,.DOMESTICCOLDWATER.)", "'Structure','Columns and beams',$)"})
    EXPECT_NE(text.find(value), std::string::npos) << value;
  // The mapping tables' sets, with the values of their script expressions, and the properties the
  // script adds.
  for (const char* property :
       {"'LoadBearing',$,IFCBOOLEAN(.T.)", "'Combustible',$,IFCBOOLEAN(.F.)", "'Reference',$,IFCIDENTIFIER('W-001')",
        "'Mark',$,IFCTEXT('W-101')", "'ExportedName',$,IFCLABEL(", "'Storey',$,IFCLABEL('Ground Floor')",
        "'Storey',$,IFCLABEL('First Floor')", ",'DoorLining',$,200.,40.,", "'Reference',$,IFCIDENTIFIER('CW-1')"})
    EXPECT_NE(text.find(property), std::string::npos) << property;
  // Wall 1102's own property sets in the design (its Reference W-02, a thermal transmittance of
  // 0.24) are no source of the IFC4 export.
  for (const char* own : {"'W-02'", "IFCTHERMALTRANSMITTANCEMEASURE(0.24)"})
    EXPECT_EQ(text.find(own), std::string::npos) << own;
  // The fire rating both catalog walls share with their catalog item is their type's alone: one
  // WallData set, held by the wall type.
  const size_t wallData = text.find(",'WallData',");
  ASSERT_NE(wallData, std::string::npos);
  EXPECT_EQ(text.find(",'WallData',", wallData + 1), std::string::npos);
  const size_t line = text.rfind('\n', wallData) + 1;
  const std::string set = text.substr(line, text.find('=', line) - line);
  const size_t type = text.find("=IFCWALLTYPE(");
  ASSERT_NE(type, std::string::npos);
  const std::string typeLine = text.substr(type, text.find('\n', type) - type);
  EXPECT_TRUE(typeLine.find(set + ",") != std::string::npos || typeLine.find(set + ")") != std::string::npos)
      << set << " " << typeLine;

  // The site's terrain, a large sheet, is the body of the one IfcSite.
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  RoseCursor sites(design, ifc4::IfcSite::Domain());
  const auto* site = rose_cast<ifc4::IfcSite>(sites.Next());
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(sites.Next(), nullptr);
  EXPECT_NE(ProductShape_FindRepresentation(site, "Body"), nullptr);
  // The roof is its two roof planes, a face each, without the volume of its thickness.
  RoseCursor roofs(design, ifc4::IfcRoof::Domain());
  const auto* roof = rose_cast<ifc4::IfcRoof>(roofs.Next());
  ASSERT_NE(roof, nullptr);
  const ifc4::IfcShapeRepresentation* roofBody = ProductShape_FindRepresentation(roof, "Body");
  ASSERT_NE(roofBody, nullptr);
  ASSERT_EQ(roofBody->Items().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto* plane = rose_cast<ifc4::IfcPolygonalFaceSet>(roofBody->Items()[i]);
    ASSERT_NE(plane, nullptr) << i;
    EXPECT_EQ(plane->Faces().size(), 1u) << i;
  }
  // The house is assigned element by element: both storeys, each containing the four walls of its
  // own height among its elements, the ground floor the garden wall too.
  std::map<std::string, std::pair<size_t, size_t>> contained;  // storey -> elements, walls
  RoseCursor storeys(design, ifc4::IfcBuildingStorey::Domain());
  while (const auto* storey = rose_cast<ifc4::IfcBuildingStorey>(storeys.Next())) contained[storey->Name()];
  RoseCursor relations(design, ifc4::IfcRelContainedInSpatialStructure::Domain());
  while (const auto* rel = rose_cast<ifc4::IfcRelContainedInSpatialStructure>(relations.Next())) {
    const auto* storey = rose_cast<ifc4::IfcBuildingStorey>(rel->RelatingStructure());
    if (!storey) continue;
    const auto related = rel->RelatedElements();
    for (size_t i = 0; i < related.size(); ++i) {
      ++contained[storey->Name()].first;
      if (rose_cast<ifc4::IfcWall>(related[i])) ++contained[storey->Name()].second;
    }
  }
  ASSERT_EQ(contained.size(), 2u);
  EXPECT_GT(contained["Ground Floor"].first, 4u);
  EXPECT_EQ(contained["Ground Floor"].second, 5u);
  EXPECT_GT(contained["First Floor"].first, 4u);
  EXPECT_EQ(contained["First Floor"].second, 4u);
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcBuildingStorey"), 2);
  }

  // The log: each collected model, the reading of its elements and the three passes, in order,
  // then the count of every element with a class, the two spaces included, but the text, a proxy
  // without body; message 18 last.
  const std::wstring log = vtest::ReadExportLog(path + ".log");
  size_t at = 0;
  for (const wchar_t* entry :
       {L"Exporting model Building from ", L"Exporting model Structure from ", L"Exporting model Site from ",
        L"Reading elements model 1 of 3 (house; Building)...",
        L"Reading elements model 2 of 3 (structure; Structure)...", L"Reading elements model 3 of 3 (site; Site)...",
        L"Step 1 of 3 processing model 1 of 3 (house; Building)...",
        L"Step 1 of 3 processing model 3 of 3 (site; Site)...",
        L"Step 2 of 3 processing model 1 of 3 (house; Building)...",
        L"Step 3 of 3 processing model 3 of 3 (site; Site)......", L"Exported 30 elements from 3 models",
        L"IFC export finished "}) {
    at = log.find(entry, at);
    ASSERT_NE(at, std::wstring::npos) << pw::ToUtf8(entry) << "\n" << pw::ToUtf8(log);
  }
  EXPECT_EQ(Messages(10), std::vector<std::string>{});
  // Beam B-101's data group overrides its IFC2x3 class only: it stays an IfcBeam here (counted
  // above), with warning 142 once, naming it.
  const std::wstring overrideWarning = L"ResID 142:";
  const size_t warning = log.find(overrideWarning);
  ASSERT_NE(warning, std::wstring::npos);
  EXPECT_EQ(log.find(overrideWarning, warning + 1), std::wstring::npos);
  const size_t message = log.rfind(L"@MESSAGE@", warning);
  ASSERT_NE(message, std::wstring::npos);
  EXPECT_NE(log.substr(message, warning - message).find(L"(element ID: 1452, "), std::wstring::npos)
      << pw::ToUtf8(log.substr(message, warning - message));
}

// The shaft (1303, a cell of the part family the part mapping makes IfcOpeningElement) voids the
// upper slab (1302) it lies in, with the volume it cuts as its body and no material.
void ExpectTheShaftVoidsTheUpperSlab(const std::string& path) {
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  auto tag = [](const ifc4::IfcElement* element) {
    return std::string(element && element->isset_Tag() ? element->Tag() : "");
  };
  const ifc4::IfcOpeningElement* shaft = nullptr;
  for (auto* opening : RoseInstancesOf<ifc4::IfcOpeningElement>(design))
    if (tag(opening) == "1303*house!Building") shaft = opening;
  ASSERT_NE(shaft, nullptr);
  EXPECT_NE(ProductShape_FindRepresentation(shaft, "Body"), nullptr);
  std::vector<std::string> voided;
  for (auto* rel : RoseInstancesOf<ifc4::IfcRelVoidsElement>(design))
    if (rel->RelatedOpeningElement() == shaft) {
      EXPECT_TRUE(rose_isa(rel->RelatingBuildingElement(), ifc4::IfcSlab::Domain()));
      voided.push_back(tag(rel->RelatingBuildingElement()));
    }
  EXPECT_EQ(voided, std::vector<std::string>{"1302*house!Building"});
  // The slab's body is its body before the shaft, which the receiver cuts: its outline keeps no
  // hole of the shaft (the slab is drawn with one), so that no face is cut twice.
  for (auto* rel : RoseInstancesOf<ifc4::IfcRelVoidsElement>(design)) {
    if (rel->RelatedOpeningElement() != shaft) continue;
    const auto* slab = rose_cast<ifc4::IfcProduct>(rel->RelatingBuildingElement());
    const ifc4::IfcShapeRepresentation* body = ProductShape_FindRepresentation(slab, "Body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Items().size(), 1u);
    const auto* solid = rose_cast<ifc4::IfcExtrudedAreaSolid>(body->Items()[0]);
    ASSERT_NE(solid, nullptr);
    EXPECT_NE(solid->SweptArea<ifc4::IfcArbitraryClosedProfileDef>(), nullptr);
    EXPECT_EQ(solid->SweptArea<ifc4::IfcArbitraryProfileDefWithVoids>(), nullptr);
  }
  for (auto* rel : RoseInstancesOf<ifc4::IfcRelAssociatesMaterial>(design))
    for (size_t i = 0; i < rel->RelatedObjects().size(); ++i)
      EXPECT_NE(rel->RelatedObjects()[i]._IfcObjectDefinition(), shaft);
}

// The three IFC4 views of the example: each passes the checker and meshes every product; the
// design-transfer views add the openings that void the walls (two doors, two windows and the
// niche) and that the doors and windows fill, beside the shaft, an element mapped to
// IfcOpeningElement that voids the upper slab it lies in.
TEST_F(ExampleExport, TheThreeIfc4ViewsWithTheirOpenings) {
  const struct {
    const wchar_t* view;
    const char* definition;
    long openings, voids, fills;
  } views[] = {
      {L"IFC4_RV", "'ViewDefinition [ReferenceView_V1.2]'", 0, 0, 0},
      {L"IFC4_DTV", "'ViewDefinition [DesignTransferView_V1.0]','Option [B-spline geometry: off]'", 6, 6, 4},
      {L"IFC4_DTV_BS", "'ViewDefinition [DesignTransferView_V1.0]','Option [B-spline geometry: on]'", 6, 6, 4},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(pw::ToUtf8(v.view));
    ASSERT_TRUE(Keyin(L"ifc export " + W("out/view.ifc") + L" M:" + v.view + L" Z"));
    const hsa::testing::IfcFileReport report =
        hsa::testing::ExpectValidIfcFile(Path("out/view.ifc"), "IFC4", true, true);
    EXPECT_NE(otest::ReadFile(Path("out/view.ifc")).find(v.definition), std::string::npos);
    EXPECT_TRUE(fs::exists(Path("out/view.zip")));
    fs::remove(Path("out/view.zip"));
    if (v.openings > 0) ExpectTheShaftVoidsTheUpperSlab(Path("out/view.ifc"));
    if (!report.webIfc.available) continue;
    EXPECT_EQ(report.Count("IfcOpeningElement"), v.openings);
    EXPECT_EQ(report.Count("IfcRelVoidsElement"), v.voids);
    EXPECT_EQ(report.Count("IfcRelFillsElement"), v.fills);
    EXPECT_EQ(report.webIfc.meshed.at("IfcWall"), "9/9");
    EXPECT_EQ(report.webIfc.meshed.at("IfcSlab"), "3/3");
    EXPECT_EQ(report.webIfc.meshed.at("IfcDoor"), "2/2");
    EXPECT_EQ(report.webIfc.meshed.at("IfcWindow"), "2/2");
    EXPECT_GE(report.webIfc.productsWithMesh, 56);
  }
}

// The compound wall of the example in the Design Transfer View: one swept solid of its layers,
// the bottom its inner layers lack cut away; its layer set with the air cavity filling the wide
// gap (the narrow one closed by the outer layer); the door through all its layers an opening the
// door fills, the niche of its inner layer a recess; and its joints with the walls it meets.
TEST_F(ExampleExport, TheLayeredWallInTheDesignTransferView) {
  const std::string path = Path("out/dtv.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/dtv.ifc") + L" M:IFC4_DTV"));
  hsa::testing::ExpectValidIfcFile(path, "IFC4");
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  auto tag = [](const ifc4::IfcElement* element) {
    return std::string(element && element->isset_Tag() ? element->Tag() : "");
  };
  std::map<std::string, ifc4::IfcWall*> walls;  // by tag: "1103*house!Building"
  for (auto* wall : RoseInstancesOf<ifc4::IfcWall>(design)) walls[tag(wall)] = wall;
  ifc4::IfcWall* layered = walls["1103*house!Building"];
  ifc4::IfcWall* garden = walls["1105*house!Building"];
  ASSERT_NE(layered, nullptr);
  ASSERT_NE(garden, nullptr);

  // The body: one extrusion from the lowest base to the top, under the clippings of the bottom
  // 200 that the three layers above the outer one lack.
  const ifc4::IfcShapeRepresentation* body = ProductShape_FindRepresentation(layered, "Body");
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->Items().size(), 1u);
  auto* item = rose_cast<ifc4::IfcBooleanClippingResult>(body->Items()[0]);
  int clippings = 0;
  const ifc4::IfcExtrudedAreaSolid* solid = nullptr;
  while (item) {
    ++clippings;
    EXPECT_NE(item->SecondOperand()._IfcHalfSpaceSolid<ifc4::IfcPolygonalBoundedHalfSpace>(), nullptr);
    solid = item->FirstOperand()._IfcSolidModel<ifc4::IfcExtrudedAreaSolid>();
    item = item->FirstOperand()._IfcBooleanResult<ifc4::IfcBooleanClippingResult>();
  }
  EXPECT_EQ(clippings, 3);
  ASSERT_NE(solid, nullptr);
  EXPECT_NEAR(solid->Depth(), 3000.0, 1e-6);

  // The layer set: outer layer thickened by the 5 units behind it, the 50 units before the
  // inner layer a ventilated air cavity.
  const ifc4::IfcMaterialLayerSetUsage* usage = nullptr;
  for (auto* rel : RoseInstancesOf<ifc4::IfcRelAssociatesMaterial>(design))
    for (size_t i = 0; i < rel->RelatedObjects().size(); ++i)
      if (rel->RelatedObjects()[i]._IfcObjectDefinition() == layered)
        usage = rel->RelatingMaterial()._IfcMaterialUsageDefinition<ifc4::IfcMaterialLayerSetUsage>();
  ASSERT_NE(usage, nullptr);
  ASSERT_NE(usage->ForLayerSet(), nullptr);
  // From the outer face, 160 beside the base line, across the wall.
  EXPECT_EQ(usage->DirectionSense(), ifc4::IfcDirectionSenseEnum_POSITIVE);
  EXPECT_NEAR(usage->OffsetFromReferenceLine(), -160.0, 1e-6);
  const auto layers = usage->ForLayerSet()->MaterialLayers();
  const struct {
    const char* material;
    double thickness;
    bool ventilated;
  } expected[] = {
      {"Brick 100", 105, false}, {"Insulation 100", 100, false}, {"Air Cavity", 50, true}, {"Block 165", 165, false}};
  ASSERT_EQ(layers.size(), std::size(expected));
  for (size_t i = 0; i < layers.size(); ++i) {
    ASSERT_NE(layers[i]->Material(), nullptr) << i;
    EXPECT_STREQ(layers[i]->Material()->Name(), expected[i].material) << i;
    EXPECT_NEAR(layers[i]->LayerThickness(), expected[i].thickness, 1e-6) << i;
    EXPECT_EQ(layers[i]->IsVentilated() == ROSE_TRUE, expected[i].ventilated) << i;
  }

  // Its openings: the door's through the whole 420 as OPENING, filled by the door; the niche a
  // RECESS.
  std::map<std::string, const ifc4::IfcOpeningElement*> openings;
  for (auto* rel : RoseInstancesOf<ifc4::IfcRelVoidsElement>(design))
    if (rel->RelatingBuildingElement() == layered) {
      const auto* opening = rel->RelatedOpeningElement<ifc4::IfcOpeningElement>();
      ASSERT_NE(opening, nullptr);
      openings[opening->Name()] = opening;
    }
  ASSERT_EQ(openings.size(), 2u);
  ASSERT_EQ(openings.count("Door 2"), 1u);
  ASSERT_EQ(openings.count("Niche"), 1u);
  EXPECT_EQ(openings["Door 2"]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
  EXPECT_EQ(openings["Niche"]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_RECESS);
  const ifc4::IfcShapeRepresentation* hole = ProductShape_FindRepresentation(openings["Door 2"], "Body");
  ASSERT_NE(hole, nullptr);
  ASSERT_EQ(hole->Items().size(), 1u);
  const auto* sweep = rose_cast<ifc4::IfcExtrudedAreaSolid>(hole->Items()[0]);
  ASSERT_NE(sweep, nullptr);
  EXPECT_NEAR(sweep->Depth(), 420.0, 1e-6);
  ifc4::IfcElement* filling = nullptr;
  for (auto* rel : RoseInstancesOf<ifc4::IfcRelFillsElement>(design))
    if (rel->RelatingOpeningElement() == openings["Door 2"]) filling = rel->RelatedBuildingElement();
  ASSERT_NE(rose_cast<ifc4::IfcDoor>(filling), nullptr);
  EXPECT_EQ(tag(filling), "1204*house!Building");

  // Its joints: with the walls at its ends and, at its middle, the garden wall's start (a T).
  std::map<std::string, const ifc4::IfcRelConnectsPathElements*> joints;  // by the other wall's tag
  for (auto* rel : RoseInstancesOf<ifc4::IfcRelConnectsPathElements>(design)) {
    if (rel->RelatingElement() == layered) joints[tag(rel->RelatedElement())] = rel;
    if (rel->RelatedElement() == layered) joints[tag(rel->RelatingElement())] = rel;
  }
  ASSERT_EQ(joints.size(), 3u);
  EXPECT_EQ(joints.count("1102*house!Building"), 1u);
  EXPECT_EQ(joints.count("1104*house!Building"), 1u);
  const auto* tee = joints["1105*house!Building"];
  ASSERT_NE(tee, nullptr);
  const bool gardenRelates = tee->RelatingElement() == garden;
  EXPECT_EQ(gardenRelates ? tee->RelatingConnectionType() : tee->RelatedConnectionType(),
            ifc4::IfcConnectionTypeEnum_ATSTART);
  EXPECT_EQ(gardenRelates ? tee->RelatedConnectionType() : tee->RelatingConnectionType(),
            ifc4::IfcConnectionTypeEnum_ATPATH);
}

// The IFC2x3 view of the key-in: the engine's sequence around the model walk, one message 44 per
// model of the example (the house and its two references) counting the elements in the file, and
// message 18 last. The curtain wall is one body of its panels and mullions, which the log says,
// and the stair one body of its flight, landing and stringers;
// the site, named after the design's, takes the terrain of the site survey as its body; the shaft
// voids the upper slab.
TEST_F(ExampleExport, Ifc2x3CoordinationViewThroughTheKeyin) {
  const std::string path = Path("out/house2x3.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"));
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(path, "IFC2X3", true, true);
  if (report.webIfc.available) {
    // The elements in their mapped classes: by the data groups' catalog types (the walls and
    // beams that carry one; beam B-101 an IfcMember by its data group's override) and else by the
    // part families; no labelled element is left a proxy.
    const std::pair<const char*, long> classes[] = {
        {"IfcProject", 1}, {"IfcSite", 1},   {"IfcBuilding", 1},    {"IfcBuildingStorey", 2},
        {"IfcSlab", 2},    {"IfcColumn", 4}, {"IfcBeam", 1},        {"IfcMember", 1},
        {"IfcStair", 1},   {"IfcRoof", 1},   {"IfcCurtainWall", 1},
    };
    for (const auto& [type, count] : classes) EXPECT_EQ(report.Count(type), count) << type;
    // Nine standard walls: seven of one leaf, and the compound wall and the garden wall, each of
    // its layers.
    EXPECT_EQ(report.Count("IfcWallStandardCase"), 9);
    EXPECT_EQ(report.Count("IfcBuildingElementPart"), 0);
    // The pipe parts in the classes the mapping script's DefineIfcClass gives them; the canopy,
    // which no mapping names, is the proxy.
    EXPECT_EQ(report.Count("IfcFlowSegment"), 1);
    EXPECT_EQ(report.Count("IfcFlowFitting"), 1);
    EXPECT_EQ(report.Count("IfcBuildingElementProxy"), 1);
  }
  // The example exports without an error (priority 10 in the log); its rooms are internal
  // spaces, which IFC2x3 says on the space (the IFC4 space type's INTERNAL is no IFC2x3 space type).
  const std::string logText = otest::ReadFile(path + ".log");
  std::istringstream logLines(logText);
  for (std::string line; std::getline(logLines, line);) EXPECT_EQ(line.find("\t10\t"), std::string::npos) << line;
  const std::string text = otest::ReadFile(path);
  size_t internal = 0;
  for (size_t at = text.find("=IFCSPACE("); at != std::string::npos; at = text.find("=IFCSPACE(", at + 1))
    internal += text.substr(at, text.find('\n', at) - at).find(",.ELEMENT.,.INTERNAL.,") != std::string::npos;
  EXPECT_EQ(internal, 2u);

  // The house's elements in the file (by the host element their Description names; the rooms by
  // their class), the curtain wall's body of its 6 panels and 17 mullions, the site's names and body.
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  std::set<std::string> house;
  size_t curtainWallItems = 0, stairItems = 0;
  const RoseObject* site = nullptr;
  std::string shaftVoids, shaftKind, nicheVoids, nicheKind;
  const RoseObject* shaftHost = nullptr;
  std::map<std::string, std::set<std::string>> bounds;  // room -> the elements that bound it
  const auto attribute = [](const RoseObject* o, const char* name) {
    const char* value = o ? o->GetString(name) : nullptr;
    return std::string(value ? value : "");
  };
  for (RoseObject* object : design->Instances()) {
    const std::string type = object->Domain()->UpperName();
    const char* description = object->FindAttribute("Description") ? object->GetString("Description") : nullptr;
    const std::string text = description ? description : "";
    if (text.rfind("0, house.plx, Building:", 0) == 0) house.insert(text);
    if (type == "IFCSPACE") house.insert(object->GetString("Name"));
    if (type == "IFCSITE") site = object;
    if (type == "IFCCURTAINWALL") curtainWallItems = BodyItems(object);
    if (type == "IFCSTAIR") stairItems = BodyItems(object);
    if (type == "IFCRELSPACEBOUNDARY") {
      const RoseObject* element = object->GetObject("RelatedBuildingElement");
      const std::string named = attribute(element, "Description");
      bounds[attribute(object->GetObject("RelatingSpace"), "Name")].insert(
          named.empty() ? attribute(element, "Name") : named.substr(named.rfind(':') + 1));
    }
    if (type == "IFCRELVOIDSELEMENT") {
      const RoseObject* opening = object->GetObject("RelatedOpeningElement");
      if (attribute(opening, "Description").ends_with(":1303")) {
        shaftHost = object->GetObject("RelatingBuildingElement");
        shaftVoids = attribute(shaftHost, "Description");
        shaftKind = attribute(opening, "ObjectType");
      }
      if (attribute(opening, "Name") == "Niche") {
        nicheVoids = attribute(object->GetObject("RelatingBuildingElement"), "Description");
        nicheKind = attribute(opening, "ObjectType");
      }
    }
  }
  // The shaft, an element mapped to IfcOpeningElement, voids the upper slab it lies in.
  EXPECT_EQ(shaftVoids, "0, house.plx, Building:1302");
  EXPECT_EQ(shaftKind, "Opening");
  // The slab, drawn with the shaft's hole, is written with its outline alone: the receiver cuts the
  // shaft from it once.
  EXPECT_EQ(BodyProfiles(shaftHost), std::vector<std::string>{"IFCARBITRARYCLOSEDPROFILEDEF"});
  // The niche is a recess of the compound wall, which the receiver cuts from its inner leaf.
  EXPECT_EQ(nicheVoids, "0, house.plx, Building:1103");
  EXPECT_EQ(nicheKind, "Recess");
  // The rooms are bounded by their walls and what fills or recesses them; the columns standing free
  // in them lie inside their bodies and bound nothing.
  EXPECT_EQ(bounds, (std::map<std::string, std::set<std::string>>{
                        {"001", {"1101", "1102", "1103", "1104", "1201", "1202", "1204", "Niche"}},
                        {"101", {"1111", "1112", "1113", "1114", "1203"}}}));
  EXPECT_EQ(house.size(), 31u);
  EXPECT_EQ(curtainWallItems, 23u);
  // The stair is one body of all its forms: its flight, its landing and its two stringers.
  EXPECT_EQ(stairItems, 4u);
  ASSERT_NE(site, nullptr);
  EXPECT_STREQ(site->GetString("Name"), "Site");
  EXPECT_NE(site->GetObject("Representation"), nullptr);
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();

  const std::wstring log = vtest::ReadExportLog(path + ".log");
  std::map<std::string, std::string> exported;  // model -> message 44
  std::vector<std::pair<int, std::string>> curtainWall;
  std::vector<int> boundariesInPlan;  // the slabs' boundaries the plan cannot find, said once
  for (const otest::LogRecord& r : otest::LogRecords(log)) {
    if (r.number == 44) exported[r.text.substr(r.text.find(" of ") + 4)] = r.text;
    if (r.number == kVNIfcMsgCurtainWallAsBody) curtainWall.emplace_back(r.priority, r.element);
    if (r.number == MSG_BOUNDARIES_IN_PLAN) boundariesInPlan.push_back(r.priority);
  }
  EXPECT_EQ(exported, (std::map<std::string, std::string>{
                          {"house::Building were exported.", "31 elements of house::Building were exported."},
                          {"structure::Structure were exported.", "0 elements of structure::Structure were exported."},
                          {"site::Site were exported.", "1 elements of site::Site were exported."}}));
  EXPECT_EQ(curtainWall, (std::vector<std::pair<int, std::string>>{{11, "1801"}}));
  EXPECT_EQ(boundariesInPlan, std::vector<int>{12});
  const size_t last = log.rfind(L"@MESSAGE@");
  ASSERT_NE(last, std::wstring::npos);
  EXPECT_NE(log.find(L"IFC export finished ", last), std::wstring::npos);
}

// The relationship inference's bar shows each step's text as the step goes on (a step reports once
// per item): the openings, windows and doors, the elements in no storey, then each storey.
TEST_F(ExampleExport, Ifc2x3InferenceBarShowsEachStep) {
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"));
  const std::string inferring = pw::ToUtf8(VNIfcApp_loadMessage(53));
  std::vector<std::string> shown;
  bool open = false;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("completionBar")) {
    if (e.Get("action") == "open") open = e.Get("text") == inferring;
    if (open && e.Get("action") == "update" && (shown.empty() || shown.back() != e.Get("text")))
      shown.push_back(e.Get("text"));
  }
  const auto step = [](int number) { return pw::ToUtf8(VNIfcApp_bounded(VNIfcApp_loadMessage(number), 1023)); };
  EXPECT_EQ(shown, (std::vector<std::string>{step(56), step(57), step(58), step(53), Text(59, 1, 2), step(53),
                                             Text(59, 2, 2), step(53)}));
  for (const std::string& text : shown) EXPECT_NE(text.rfind("Message ", 0), 0u) << "a step without text: " << text;
}

// The example in the IFC2x3 view: no two rooted objects share a GlobalId; the project is named;
// the site, the building and its storeys carry the host's elevations, as the IFC4 views do.
TEST_F(ExampleExport, Ifc2x3IdentitiesNamesAndElevations) {
  const std::string path = Path("out/house2x3.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"));
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  const std::string text = otest::ReadFile(path);
  std::map<std::string, std::vector<std::string>> byGlobalId;  // GlobalId -> the instances
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A rooted object: "#<id>=<CLASS>('<GlobalId of 22 characters>',..."
    const size_t equals = line.find('=');
    const size_t open = line.find('(');
    if (line.empty() || line[0] != '#' || equals == std::string::npos || open == std::string::npos || open < equals ||
        line.size() < open + 26 || line.compare(open, 2, "('") != 0 || line.compare(open + 24, 2, "',") != 0)
      continue;
    const std::string globalId = line.substr(open + 2, 22);
    if (globalId.find('\'') == std::string::npos)
      byGlobalId[globalId].push_back(line.substr(0, equals) + " " + line.substr(equals + 1, open - equals - 1));
  }
  for (const auto& [globalId, instances] : byGlobalId)
    EXPECT_EQ(instances.size(), 1u) << globalId << ": " << instances.front() << ", " << instances.back();
  // The owner history: objects added at its creation date, the person of the export record without
  // texts it does not give (no identifier, middle names or titles).
  EXPECT_NE(text.find(".ADDED.,$,$,$,"), std::string::npos);
  EXPECT_NE(text.find("=IFCPERSON($,'Last name','First name',$,$,$,"), std::string::npos);

  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  auto is = [](const RoseObject* object, const char* type) { return object && object->Domain()->UpperName() == type; };
  std::map<std::string, double> elevations;
  for (RoseObject* object : design->Instances()) {
    if (is(object, "IFCPROJECT")) {
      EXPECT_STREQ(object->GetString("Name"), "Sample House");
    } else if (is(object, "IFCSITE")) {
      // The site's height above the geographic system's datum, 540 m, in millimetres.
      elevations["Site"] = object->GetDouble("RefElevation");
    } else if (is(object, "IFCBUILDING")) {
      ASSERT_NE(object->GetString("Name"), nullptr);
      elevations[object->GetString("Name")] = object->GetDouble("ElevationOfRefHeight");
    } else if (is(object, "IFCBUILDINGSTOREY")) {
      ASSERT_NE(object->GetString("Name"), nullptr);
      elevations[object->GetString("Name")] = object->GetDouble("Elevation");
    }
  }
  EXPECT_EQ(elevations, (std::map<std::string, double>{
                            {"Site", 540000.0}, {"House", 0.0}, {"Ground Floor", 0.0}, {"First Floor", 3000.0}}));
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// The example in the IFC2x3 view: occurrences of one type share one type object and one typing
// relation; the two walls of the catalog item Default share an IfcWallType named Default, and an
// element without a catalog item is typed by its label's family and part, as in the IFC4 views,
// without a warning about a catalog item the engine would have made up; the wall type holds the
// mapping tables' Pset_WallCommon. Each element has the material of its part (a standard wall the
// layer set usage of its leaves); no class is a material.
TEST_F(ExampleExport, Ifc2x3OccurrencesShareTheirTypesAndHaveTheMaterialsOfTheirParts) {
  const std::string path = Path("out/house2x3.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"));
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  EXPECT_EQ(vtest::ReadExportLog(path + ".log").find(L"ResID 155:"), std::wstring::npos);
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  RoseDomain* typeObject = RoseDomain::Find(design, "IfcTypeObject");
  std::map<std::string, int> types;                          // "class name" -> type objects of that class and Name
  std::map<const RoseObject*, int> relations;                // type object -> typing relations
  std::map<std::string, std::vector<std::string>> typed;     // "class name" -> classes of its occurrences
  std::map<std::string, std::string> materials;              // element id -> its material's name or layers' names
  std::map<std::string, std::vector<std::string>> typeSets;  // "class name set" -> "property=value" of the set
  auto names = [](const RoseObject* material) {
    std::string out;
    const RoseAggregate* layers = nullptr;
    if (material && material->Domain()->UpperName() == "IFCMATERIALLAYERSETUSAGE")
      layers = material->GetObject("ForLayerSet")->GetAggregate("MaterialLayers");
    for (size_t i = 0; layers && i < layers->Size(); ++i)
      out.append(i ? "|" : "").append(layers->GetObject(i)->GetObject("Material")->GetString("Name"));
    return layers ? out : material && material->GetString("Name") ? material->GetString("Name") : "?";
  };
  for (RoseObject* object : design->Instances()) {
    if (object->Domain()->UpperName() == "IFCMATERIAL") {
      EXPECT_NE(std::string(object->GetString("Name")).rfind("Ifc", 0), 0u) << object->GetString("Name");
    } else if (object->Domain()->UpperName() == "IFCRELASSOCIATESMATERIAL") {
      const RoseAggregate* related = object->GetAggregate("RelatedObjects");
      for (size_t i = 0; related && i < related->Size(); ++i) {
        const char* description = related->GetObject(i)->GetString("Description");
        const std::string text = description ? description : "";
        materials[text.substr(text.rfind(':') + 1)] = names(object->GetObject("RelatingMaterial"));
      }
    }
    if (object->Domain()->IsSubtypeOf(typeObject)) {
      const char* name = object->GetString("Name");
      ++types[std::string(object->Domain()->Name()) + " " + (name ? name : "")];
      relations.try_emplace(object, 0);
      const RoseAggregate* sets = object->GetAggregate("HasPropertySets");
      for (size_t i = 0; sets && i < sets->Size(); ++i) {
        const RoseAggregate* held = sets->GetObject(i)->GetAggregate("HasProperties");
        for (size_t k = 0; held && k < held->Size(); ++k) {
          const RoseSelect* value = held->GetObject(k)->GetSelect("NominalValue");
          const std::string text = !value                               ? "?"
                                   : value->Kind() == RoseKind::String  ? value->GetString()
                                   : value->Kind() == RoseKind::Boolean ? (value->GetBoolean() ? "T" : "F")
                                                                        : "?";
          typeSets[std::string(object->Domain()->Name()) + " " + (name ? name : "") + " " +
                   sets->GetObject(i)->GetString("Name")]
              .push_back(std::string(held->GetObject(k)->GetString("Name")) + "=" + text);
        }
      }
    }
    if (object->Domain()->UpperName() != "IFCRELDEFINESBYTYPE") continue;
    const RoseObject* type = object->GetObject("RelatingType");
    ASSERT_NE(type, nullptr);
    ++relations[type];
    const RoseAggregate* related = object->GetAggregate("RelatedObjects");
    ASSERT_NE(related, nullptr);
    const char* name = type->GetString("Name");
    for (size_t i = 0; i < related->Size(); ++i)
      typed[std::string(type->Domain()->Name()) + " " + (name ? name : "")].push_back(
          related->GetObject(i)->Domain()->Name());
  }
  EXPECT_FALSE(types.empty());
  for (const auto& [type, count] : types) EXPECT_EQ(count, 1) << type;
  for (const auto& [type, count] : relations) EXPECT_EQ(count, 1) << type->Domain()->Name();
  EXPECT_EQ(typed["IfcWallType Default"], (std::vector<std::string>{"IfcWallStandardCase", "IfcWallStandardCase"}));
  // The mapping tables' Pset_WallCommon of the catalog item is its type's, as in the IFC4 views.
  EXPECT_EQ(typeSets["IfcWallType Default Pset_WallCommon"],
            (std::vector<std::string>{"LoadBearing=T", "Combustible=F", "FireRating=F90"}));
  EXPECT_EQ(typed["IfcWallType Wall:Brick 200"], std::vector<std::string>(5, "IfcWallStandardCase"));
  EXPECT_EQ(typed["IfcWallType Wall:Cavity 420"], std::vector<std::string>{"IfcWallStandardCase"});
  EXPECT_EQ(typed["IfcSlabType Slab:Concrete 200"], (std::vector<std::string>{"IfcSlab", "IfcSlab"}));
  EXPECT_EQ(typed["IfcColumnType Column:C300"], std::vector<std::string>(4, "IfcColumn"));
  EXPECT_EQ(typed["IfcFurnishingElementType Furnishing:Armchair"], std::vector<std::string>{"IfcFurnishingElement"});
  for (const auto& [type, occurrences] : typed) EXPECT_EQ(type.find(" IFC:"), std::string::npos) << type;
  // The script's classes of the pipe parts carry their type classes.
  EXPECT_EQ(typed["IfcPipeSegmentType DN50"], (std::vector<std::string>{"IfcFlowSegment"}));
  EXPECT_EQ(typed["IfcPipeFittingType Elbow DN50"], (std::vector<std::string>{"IfcFlowFitting"}));
  const std::pair<std::vector<const char*>, std::string> byPart[] = {
      {{"1101", "1102", "1104", "1111", "1112", "1113", "1114"}, "Brick 200"},
      {{"1103"}, "Brick 100|Air Cavity|Insulation 100|Air Cavity|Block 165"},
      {{"1105"}, "Facing 100|Common 100"},
      {{"1301", "1302"}, "Concrete 200"},
      {{"1401", "1402", "1411", "1412"}, "C300"},
      {{"1451", "1452"}, "B200x400"},
      {{"1201", "1204"}, "Single 900"},
      {{"1202", "1203"}, "Casement 1200"},
      {{"1601"}, "Straight"},
      {{"1701"}, "Tiles"},
      {{"1962"}, "Armchair"},
  };
  for (const auto& [elements, material] : byPart)
    for (const char* element : elements) EXPECT_EQ(materials[element], material) << element;
  // The pipes' parts have no material.
  for (const char* pipe : {"1951", "1952"}) EXPECT_EQ(materials.count(pipe), 0u) << pipe;
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// Beam B-101 (1452) holds "IfcMember.IfcMemberType.PURLIN" in its data group's IFC2x3 override,
// the first source of a class, before the script and the mapping tables, which give the catalog's
// beams IfcBeam typed by an IfcBeamType BEAM: it is an IfcMember typed by an IfcMemberType PURLIN of
// its catalog item, apart from beam B-001 and its type. The member carries the override's data
// group; Pset_BeamCommon, whose definition applies to beams, stays with B-001.
TEST_F(ExampleExport, Ifc2x3ClassOfABeamFromItsOverride) {
  const std::string path = Path("out/house2x3.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"));
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  auto text = [](const RoseObject* object, const char* attribute) {
    const char* value = object ? object->GetString(attribute) : nullptr;
    return std::string(value ? value : "");
  };
  auto beam = [&text](const RoseObject* object) {  // a beam's element id, by its Description; else ""
    const std::string description = text(object, "Description");
    for (const char* id : {"1451", "1452"})
      if (description == std::string("0, house.plx, Building:") + id) return std::string(id);
    return std::string();
  };
  std::map<std::string, std::string> classes, types;     // beam -> its class; -> "class name predefined"
  std::map<std::string, std::vector<std::string>> sets;  // beam -> names of its property sets
  for (RoseObject* object : design->Instances()) {
    if (!beam(object).empty()) classes[beam(object)] = object->Domain()->Name();
    const std::string kind = object->Domain()->UpperName();
    const RoseAggregate* related = object->GetAggregate("RelatedObjects");
    if (kind == "IFCRELDEFINESBYTYPE") {
      const RoseObject* type = object->GetObject("RelatingType");
      ASSERT_NE(type, nullptr);
      const RoseAttribute* predefined = type->FindAttribute("PredefinedType");
      const std::string enumerator =
          predefined ? predefined->Underlying()->EnumeratorName(type->GetEnum(predefined)) : "";
      for (size_t i = 0; related && i < related->Size(); ++i)
        if (!beam(related->GetObject(i)).empty())
          types[beam(related->GetObject(i))] =
              std::string(type->Domain()->Name()) + " " + text(type, "Name") + " " + enumerator;
    } else if (kind == "IFCRELDEFINESBYPROPERTIES") {
      const RoseObject* set = object->GetObject("RelatingPropertyDefinition");
      for (size_t i = 0; related && i < related->Size(); ++i)
        if (!beam(related->GetObject(i)).empty() && rose_isa(set, RoseDomain::Find(design, "IfcPropertySet")))
          sets[beam(related->GetObject(i))].push_back(text(set, "Name"));
    }
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  EXPECT_EQ(classes, (std::map<std::string, std::string>{{"1451", "IfcBeam"}, {"1452", "IfcMember"}}));
  EXPECT_EQ(types, (std::map<std::string, std::string>{{"1451", "IfcBeamType Default BEAM"},
                                                       {"1452", "IfcMemberType Default PURLIN"}}));
  for (auto& [id, names] : sets) std::sort(names.begin(), names.end());
  EXPECT_EQ(sets, (std::map<std::string, std::vector<std::string>>{
                      {"1451", {"Identity", "Pset_BeamCommon", "StructuralFramingCommon"}},
                      {"1452", {"IFC override", "Identity", "StructuralFramingCommon"}},
                  }));
}

// The example in the IFC2x3 view, its walls mapped to standard walls (the IFC2x3 settings'
// wall rows): each wall one IfcWallStandardCase with its axis and a layer set usage of its leaves
// and cavity, no parts; path connections at the corners, the garden wall meeting the compound
// wall's path with its start.
TEST_F(ExampleExport, Ifc2x3StandardWallsWithLayersAxesAndPathConnections) {
  const std::string path = Path("out/walls2x3.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/walls2x3.ifc") + L" M:IFC2x3_CV"));
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  const std::string text = otest::ReadFile(path);
  EXPECT_EQ(Instances(text, "IfcWallStandardCase"), 9);
  EXPECT_EQ(Instances(text, "IfcWall"), 0);
  EXPECT_EQ(Instances(text, "IfcBuildingElementPart"), 0);

  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  auto is = [](const RoseObject* object, const char* type) { return object && object->Domain()->UpperName() == type; };
  auto element = [](const RoseObject* wall) {  // "...:<element id>" of the wall's Description
    const char* description = wall ? wall->GetString("Description") : nullptr;
    const std::string text = description ? description : "";
    return text.substr(text.rfind(':') + 1);
  };
  std::map<std::string, std::vector<double>> layers;  // element id -> thickness of each layer of the wall's usage
  std::map<std::string, int> axes, connections;
  std::vector<std::string> tee;
  for (RoseObject* object : design->Instances()) {
    if (is(object, "IFCWALLSTANDARDCASE")) {
      const RoseObject* shape = object->GetObject("Representation");
      const RoseAggregate* representations = shape ? shape->GetAggregate("Representations") : nullptr;
      for (size_t i = 0; representations && i < representations->Size(); ++i) {
        const char* id = representations->GetObject(i)->GetString("RepresentationIdentifier");
        axes[element(object)] += id && std::string(id) == "Axis";
      }
    } else if (is(object, "IFCRELASSOCIATESMATERIAL")) {
      const RoseObject* usage = object->GetObject("RelatingMaterial");
      const RoseObject* set = is(usage, "IFCMATERIALLAYERSETUSAGE") ? usage->GetObject("ForLayerSet") : nullptr;
      const RoseAggregate* related = object->GetAggregate("RelatedObjects");
      const RoseAggregate* materialLayers = set ? set->GetAggregate("MaterialLayers") : nullptr;
      std::vector<double> thicknesses;
      for (size_t i = 0; materialLayers && i < materialLayers->Size(); ++i)
        thicknesses.push_back(materialLayers->GetObject(i)->GetDouble("LayerThickness"));
      for (size_t i = 0; set && related && i < related->Size(); ++i)
        layers[element(related->GetObject(i))] = thicknesses;
    } else if (is(object, "IFCRELCONNECTSPATHELEMENTS")) {
      const RoseObject* relating = object->GetObject("RelatingElement");
      const RoseObject* related = object->GetObject("RelatedElement");
      ASSERT_TRUE(is(relating, "IFCWALLSTANDARDCASE") && is(related, "IFCWALLSTANDARDCASE"));
      ASSERT_NE(relating, related);
      ++connections[element(relating)];
      ++connections[element(related)];
      const auto type = [object](const char* attribute) {
        const RoseAttribute* a = object->FindAttribute(attribute);
        return std::string(a->Underlying()->EnumeratorName(object->GetEnum(a)));
      };
      // Every joint has its place on each wall, single-form walls' L joints too.
      EXPECT_NE(type("RelatingConnectionType"), "NOTDEFINED") << element(relating) << "-" << element(related);
      EXPECT_NE(type("RelatedConnectionType"), "NOTDEFINED") << element(relating) << "-" << element(related);
      // The garden wall (1105) meets the compound wall (1103) with its start, at the other's path.
      if (element(relating) == "1105" && element(related) == "1103")
        tee = {type("RelatingConnectionType"), type("RelatedConnectionType")};
      else if (element(relating) == "1103" && element(related) == "1105")
        tee = {type("RelatedConnectionType"), type("RelatingConnectionType")};
    }
  }
  ASSERT_EQ(axes.size(), 9u);
  for (const auto& [wall, count] : axes) {
    EXPECT_EQ(count, 1) << wall;
    // The compound wall: its three leaves and an air cavity in each of the two gaps between them,
    // the narrow one too.
    EXPECT_EQ(layers[wall].size(), wall == "1103" ? 5u : wall == "1105" ? 2u : 1u) << wall;
  }
  EXPECT_EQ(layers["1103"], (std::vector<double>{100, 5, 100, 50, 165}));
  EXPECT_EQ(connections["1103"], 3);
  EXPECT_EQ(tee, (std::vector<std::string>{"ATSTART", "ATPATH"}));
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// The example's doors and windows in the IFC2x3 view: IfcDoor and IfcWindow with their overall
// sizes; both doors (left-hand swings) share one door style of their catalog item with its
// operation type, both windows one window style; each door has its plan symbol as footprint and
// its opening's outline as profile.
TEST_F(ExampleExport, Ifc2x3DoorsAndWindowsWithTheirStyles) {
  const std::string path = Path("out/house2x3.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"));
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcDoor"), 2);
    EXPECT_EQ(report.Count("IfcWindow"), 2);
    EXPECT_EQ(report.webIfc.meshed.at("IfcDoor"), "2/2");
    EXPECT_EQ(report.webIfc.meshed.at("IfcWindow"), "2/2");
  }
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  auto is = [](const RoseObject* object, const char* type) { return object && object->Domain()->UpperName() == type; };
  std::map<std::string, std::vector<std::string>> sizes;  // class -> "width x height" of each
  std::map<std::string, std::string> styles;              // "class name" -> the operation type's text
  std::map<std::string, std::vector<std::string>> typed;  // "class name" -> classes of its occurrences
  std::map<std::string, int> curves;                      // "identifier" -> door representations
  std::map<std::string, std::vector<std::string>> held;   // "class name" -> "class name" of its sets
  int linings = 0;
  for (RoseObject* object : design->Instances()) {
    const std::string type = object->Domain()->UpperName();
    if (type == "IFCDOOR" || type == "IFCWINDOW") {
      sizes[type].push_back(std::to_string(std::lround(object->GetDouble("OverallWidth"))) + " x " +
                            std::to_string(std::lround(object->GetDouble("OverallHeight"))));
      const RoseObject* shape = object->GetObject("Representation");
      const RoseAggregate* representations = shape ? shape->GetAggregate("Representations") : nullptr;
      for (size_t i = 0; type == "IFCDOOR" && representations && i < representations->Size(); ++i)
        if (const char* identifier = representations->GetObject(i)->GetString("RepresentationIdentifier"))
          ++curves[identifier];
    } else if (type == "IFCDOORSTYLE" || type == "IFCWINDOWSTYLE") {
      const char* name = object->GetString("Name");
      const RoseDomain* operations = RoseDomain::Find(
          design, type == "IFCDOORSTYLE" ? "IfcDoorStyleOperationEnum" : "IfcWindowStyleOperationEnum");
      const char* operation = operations ? operations->EnumeratorName(object->GetEnum("OperationType")) : nullptr;
      styles[type + " " + (name ? name : "")] = operation ? operation : "";
      const RoseAggregate* sets = object->GetAggregate("HasPropertySets");
      for (size_t i = 0; sets && i < sets->Size(); ++i) {
        const char* set = sets->GetObject(i)->GetString("Name");
        held[type + " " + (name ? name : "")].push_back(std::string(sets->GetObject(i)->Domain()->Name()) + " " +
                                                        (set ? set : ""));
      }
    } else if (is(object, "IFCDOORLININGPROPERTIES")) {
      ++linings;
    } else if (is(object, "IFCRELDEFINESBYTYPE")) {
      const RoseObject* style = object->GetObject("RelatingType");
      const RoseAggregate* related = object->GetAggregate("RelatedObjects");
      if (!style || !related || style->Domain()->UpperName().find("STYLE") == std::string::npos) continue;
      const char* name = style->GetString("Name");
      for (size_t i = 0; i < related->Size(); ++i)
        typed[style->Domain()->UpperName() + " " + (name ? name : "")].push_back(
            related->GetObject(i)->Domain()->Name());
    }
  }
  EXPECT_EQ(sizes, (std::map<std::string, std::vector<std::string>>{{"IFCDOOR", {"900 x 2100", "900 x 2100"}},
                                                                    {"IFCWINDOW", {"1200 x 1200", "1200 x 1200"}}}));
  EXPECT_EQ(styles, (std::map<std::string, std::string>{{"IFCDOORSTYLE Default", "SINGLE_SWING_LEFT"},
                                                        {"IFCWINDOWSTYLE Casement", "NOTDEFINED"}}));
  EXPECT_EQ(typed,
            (std::map<std::string, std::vector<std::string>>{{"IFCDOORSTYLE Default", {"IfcDoor", "IfcDoor"}},
                                                             {"IFCWINDOWSTYLE Casement", {"IfcWindow", "IfcWindow"}}}));
  EXPECT_EQ(curves["FootPrint"], 2);
  EXPECT_EQ(curves["Profile"], 2);
  // The mapping's lining set is the door style's, once: the doors offered it
  // too, and the schema allows it only in a style.
  EXPECT_EQ(held["IFCDOORSTYLE Default"], std::vector<std::string>{"IfcDoorLiningProperties DoorLining"});
  EXPECT_EQ(linings, 1);
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// The example's groups in the IFC2x3 view: the named group Structure of the ground floor's columns
// and beam (its member in the structure reference is exported after the house ends, too late to
// join), a port at each of the four ends of the pipe and the elbow, named and directed by their data
// group, with the pipe's outlet connected to the elbow's inlet, their system Cold water serving the ground floor, and the grid on the
// ground floor with its U and V axes and the grid system's GUID as GlobalId.
TEST_F(ExampleExport, Ifc2x3GroupsPortsSystemAndGrid) {
  const std::string path = Path("out/house2x3.ifc");
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"));
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  if (report.webIfc.available) {
    const std::pair<const char*, long> counts[] = {
        {"IfcGroup", 1}, {"IfcSystem", 1},           {"IfcRelServicesBuildings", 1},     {"IfcDistributionPort", 4},
        {"IfcGrid", 1},  {"IfcRelConnectsPorts", 1}, {"IfcRelConnectsPortToElement", 4}, {"IfcGridAxis", 4}};
    for (const auto& [type, count] : counts) EXPECT_EQ(report.Count(type), count) << type;
  }
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  auto is = [](const RoseObject* object, const char* type) { return object && object->Domain()->UpperName() == type; };
  auto text = [](const RoseObject* object, const char* attribute) {
    const char* value = object ? object->GetString(attribute) : nullptr;
    return std::string(value ? value : "");
  };
  // The host element id that ends an element's Description ("0, house.plx, Building:1951").
  auto host = [&text](const RoseObject* element) {
    const std::string description = text(element, "Description");
    return description.substr(description.rfind(':') + 1);
  };
  auto members = [](const RoseObject* relation, const char* attribute, auto name) {
    std::vector<std::string> out;
    const RoseAggregate* related = relation->GetAggregate(attribute);
    for (size_t i = 0; related && i < related->Size(); ++i) out.push_back(name(related->GetObject(i)));
    return out;
  };
  std::map<std::string, std::vector<std::string>> groups;  // "class name: description" -> members' host ids
  std::map<std::string, std::vector<std::string>> served;  // system name -> storey names
  std::map<const RoseObject*, std::string> portOf;         // port -> its element's host id
  std::vector<const RoseObject*> connections;
  std::map<const RoseObject*, std::string> containerOf;  // product -> name of its spatial structure
  const RoseObject* grid = nullptr;
  for (RoseObject* object : design->Instances()) {
    if (is(object, "IFCRELASSIGNSTOGROUP")) {
      const RoseObject* group = object->GetObject("RelatingGroup");
      groups[group->Domain()->Name() + (" " + text(group, "Name")) + ": " + text(group, "Description")] =
          members(object, "RelatedObjects", host);
    } else if (is(object, "IFCRELSERVICESBUILDINGS")) {
      served[text(object->GetObject("RelatingSystem"), "Name")] =
          members(object, "RelatedBuildings", [&text](const RoseObject* o) { return text(o, "Name"); });
    } else if (is(object, "IFCRELCONNECTSPORTTOELEMENT")) {
      portOf[object->GetObject("RelatingPort")] = host(object->GetObject("RelatedElement"));
    } else if (is(object, "IFCRELCONNECTSPORTS")) {
      connections.push_back(object);
    } else if (is(object, "IFCRELCONTAINEDINSPATIALSTRUCTURE")) {
      const RoseAggregate* related = object->GetAggregate("RelatedElements");
      for (size_t i = 0; related && i < related->Size(); ++i)
        containerOf[related->GetObject(i)] = text(object->GetObject("RelatingStructure"), "Name");
    } else if (is(object, "IFCGRID")) {
      grid = object;
    }
  }
  // The rooms' zone groups them too (spaces have no description); the pipe and its elbow lie in
  // the living room, which they moved into at save, so that their system serves that room.
  EXPECT_EQ(groups, (std::map<std::string, std::vector<std::string>>{
                        {"IfcGroup Structure: Columns and beams", {"1401", "1402", "1451"}},
                        {"IfcSystem Cold water: Cold water,System.System name", {"1951", "1952"}},
                        {"IfcZone Dwelling: ", {"", ""}}}));
  EXPECT_EQ(served, (std::map<std::string, std::vector<std::string>>{{"Cold water", {"001"}}}));
  // Each port named and directed by its element's data group (MEP_PortNesting), as in the IFC4
  // views; IFC2x3 ports have no system type.
  std::map<std::string, std::multiset<std::string>> ports;  // host id -> "Name FLOW" of its ports
  for (const auto& [port, element] : portOf) {
    const RoseAttribute* flow = port->FindAttribute("FlowDirection");
    ports[element].insert(text(port, "Name") + " " +
                          (port->IsSet(flow) ? flow->Underlying()->EnumeratorName(port->GetEnum(flow)) : "-"));
  }
  const std::multiset<std::string> ends = {"Inlet SINK", "Outlet SOURCE"};
  EXPECT_EQ(ports, (std::map<std::string, std::multiset<std::string>>{{"1951", ends}, {"1952", ends}}));
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(portOf[connections[0]->GetObject("RelatingPort")], "1951");
  EXPECT_EQ(portOf[connections[0]->GetObject("RelatedPort")], "1952");
  ASSERT_NE(grid, nullptr);
  GUID guid{};
  ASSERT_TRUE(pw::GuidFromString(L"3f2504e0-4f89-41d3-9a0c-0305e82c3301", &guid));
  EXPECT_EQ(text(grid, "GlobalId"), pw::ToUtf8(pw::GuidToIfc22(guid)));
  EXPECT_EQ(text(grid, "Name"), "Grid");
  EXPECT_EQ(text(grid, "Description"), "Main grid, Structural");
  auto tag = [&text](const RoseObject* axis) { return text(axis, "AxisTag"); };
  EXPECT_EQ(members(grid, "UAxes", tag), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(members(grid, "VAxes", tag), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(containerOf[grid], "Ground Floor");
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// The example in both schemas, as a coordinator links the two deliveries: every element of the
// house has one GlobalId in the IFC4 Reference View and in the IFC2x3 file (its own or its data
// group's GUID, else one made from its ids), whatever its class in each schema. A marked element
// has its mark for a name in both (the mapping tables name it so); an element without a data
// group is named by each engine's own rule. The windows' U-value is a thermal transmittance in
// their common set.
TEST_F(ExampleExport, ElementsHaveOneGlobalIdAndNameInBothSchemas) {
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house.ifc") + L" M:IFC4_RV"));
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"));
  struct Identity {
    std::string globalId, name;
  };
  // Element id -> GlobalId and Name, by the Descriptions of the products of host elements: IFC4's
  // "<id>*house!Building", IFC2x3's "0, house.plx, Building:<id>".
  auto identities = [](const std::string& path, const std::string& prefix, const std::string& suffix) {
    std::map<std::string, Identity> out;
    RoseDesign* design = RoseDesign::Read(path);
    EXPECT_NE(design, nullptr) << path;
    if (!design) return out;
    RoseDomain* product = RoseDomain::Find(design, "IfcProduct");
    for (RoseObject* object : design->Instances()) {
      const RoseAttribute* key = object->Domain()->FindAttribute("Description");
      const char* text = key && object->Domain()->IsSubtypeOf(product) ? object->GetString(key) : nullptr;
      const std::string value = text ? text : "";
      if (value.size() <= prefix.size() + suffix.size() || value.compare(0, prefix.size(), prefix) != 0 ||
          value.compare(value.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      const char* name = object->GetString("Name");
      out[value.substr(prefix.size(), value.size() - prefix.size() - suffix.size())] = {object->GetString("GlobalId"),
                                                                                        name ? name : ""};
    }
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
    return out;
  };
  const std::map<std::string, Identity> ifc4 = identities(Path("out/house.ifc"), "", "*house!Building");
  const std::map<std::string, Identity> ifc2x3 = identities(Path("out/house2x3.ifc"), "0, house.plx, Building:", "");
  // The walls, slabs, columns, beams, doors, windows, stair, roof, pipes, canopy, curtain wall (the
  // data group of one property: its GUID is its only row's) and armchair (the
  // IFC2x3 spaces have no Description).
  size_t shared = 0;
  for (const auto& [element, identity] : ifc2x3) {
    if (!ifc4.count(element)) continue;
    ++shared;
    EXPECT_EQ(ifc4.at(element).globalId, identity.globalId) << element;
  }
  EXPECT_EQ(shared, 28u);
  // The ports of the pipe and the elbow as well, whose GlobalIds follow their elements'.
  auto ports = [](const std::string& path) {
    std::set<std::string> out;
    RoseDesign* design = RoseDesign::Read(path);
    EXPECT_NE(design, nullptr) << path;
    if (!design) return out;
    for (RoseObject* object : design->Instances())
      if (object->Domain()->UpperName() == "IFCDISTRIBUTIONPORT") out.insert(object->GetString("GlobalId"));
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
    return out;
  };
  const std::set<std::string> ports4 = ports(Path("out/house.ifc"));
  EXPECT_EQ(ports4.size(), 4u);
  EXPECT_EQ(ports(Path("out/house2x3.ifc")), ports4);
  const struct {
    const char* element;
    const char* ifc4;
    const char* ifc2x3;
  } names[] = {
      {"1101", "W-001", "W-001"},
      {"1111", "W-101", "W-101"},
      {"1451", "B-001", "B-001"},
      {"1452", "B-101", "B-101"},
      {"1202", "Casement", "Casement"},
      {"1201", "Default", "Default"},
      {"1102", "Brick 200", "Wall--Brick 200"},
      {"1962", "Armchair", "Furnishing--Armchair"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(ifc4.count(n.element) ? ifc4.at(n.element).name : "", n.ifc4) << n.element;
    EXPECT_EQ(ifc2x3.count(n.element) ? ifc2x3.at(n.element).name : "", n.ifc2x3) << n.element;
  }
  for (const char* file : {"out/house.ifc", "out/house2x3.ifc"})
    EXPECT_NE(otest::ReadFile(Path(file)).find("'ThermalTransmittance',$,IFCTHERMALTRANSMITTANCEMEASURE(0.7)"),
              std::string::npos)
        << file;
}

}  // namespace
