// The save passes over groups: ports at the ends of mechanical elements and the connections between
// exported ones, systems named by data-group values and the structures they serve, systems of
// nested references, the host's named groups, and grid systems on their storeys.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/grids/grids.h>
#include <hsa/port/guid.h>
#include <hsa/testhost.h>
#include <stepkit/instances.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/ElementExport.h"
#include "engine/Grids.h"
#include "engine/HostElements.h"
#include "engine/MechanicalConnections.h"
#include "engine/SpatialStructureData.h"
#include "engine/SystemGroups.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcDistributionPort.h"
#include "ifc2x3/IfcFlowSegment.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcGrid.h"
#include "ifc2x3/IfcGridAxis.h"
#include "ifc2x3/IfcGroup.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelAssignsToGroup.h"
#include "ifc2x3/IfcRelConnectsPortToElement.h"
#include "ifc2x3/IfcRelConnectsPorts.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelServicesBuildings.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcSystem.h"
#include "ifc2x3/IfcWall.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using tarquen::testing::Problems;
using tarquen::testing::Rows;
using tarquen::testing::Scratch;

namespace {

std::string Text(const char* text) { return text ? text : ""; }

// A root's name; the fixture names every product after its host element's id.
std::string NameOf(const IfcRoot* root) { return root ? Text(root->Name()) : "<none>"; }

// A millimetre model with a site and building "Block" of the floors "Ground Floor" (0) and
// "Level 2" (3000), whose elements each find the floor that fits them best; the model's elements,
// further model keys (named groups, grids) and references as given.
std::string PlanText(const std::string& elements, const std::string& modelKeys, const std::string& references) {
  return R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "Default", "units": {"master": 2125,
    "storage": 2075, "uorPerStorage": 1000.0}, "elements": [)" +
         elements + "]" + modelKeys + "}]," + references + R"(
  "spatial": {"project": {"name": ["Plan Project"], "ids": [{"value": 9001}], "site": {"name": ["Site"],
    "ids": [{"value": 9002}], "buildings": [{"name": ["Block"], "ids": [{"value": 9003}], "baseElevation": 0,
      "floors": [
        {"name": ["Ground Floor"], "ids": [{"value": 9004}], "floorType": 1, "elevation": 0, "baseElevation": 0},
        {"name": ["Level 2"], "ids": [{"value": 9005}], "floorType": 1, "elevation": 3000,
         "baseElevation": 3000}]}]}}}})";
}

// A line at height z named after its id (type 3), with further keys.
std::string Line(int id, int pos, double z, const std::string& keys = "") {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(pos) +
         R"(, "type": 3, "vertices": [[0, 0, )" + std::to_string(z) + "], [1000, 0, " + std::to_string(z) + "]]" +
         keys + "}";
}

class Plan : public tarquen::testing::ModelFixture {
 protected:
  // `assignments`: lines of the assignment file beside the master model's, which puts each element
  // on the storey that fits it best.
  void Begin(const std::string& elements, const std::string& modelKeys = "", const std::string& references = "",
             const std::string& assignments = "") {
    const std::string plan = (m_folder.Path() / "plan.plx").string();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(PlanText(elements, modelKeys, references), plan, &error)) << error;
    hsa::Session::Get().DefineCfg(L"KQ_FLOORMASTER_PLX", m_folder.W("plan.plx"));
    std::ofstream(m_folder.Path() / "SpatialAssignment.floors") << "FILE " << plan << "\nDefault\n0 9003 2\n"
                                                                << assignments;
    // The spatial services are read when the model is made: after the design.
    VNTarquenModel_free(&m_model);
    m_model = VNTarquenModel_construct(m_parser);
    ASSERT_NE(m_model, nullptr);
    VNTarquenModel_setScaleUORsToMeters(m_model, 1000.0);
    m_model->viewDefinition->Load();
    OpenAsCurrent("groups");
    // Placements relative to the storeys, as the plug-in exports by default.
    VNTarquenModel_setUseWCS(m_model, 0);
    AddOwnerAndDefaults();
    hsa::TheJournal().Clear();
  }
  // A reference file beside the plan holding one line at height z.
  void ReferenceFile(const char* name, int id, double z) {
    std::ofstream(m_folder.Path() / name) << R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M",
      "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}, "elements": [)" +
                                                 Line(id, 1, z) + "]}]}";
  }
  SpatialStructureData& Spatial() { return *m_model->spatialStructure; }

  // The element at the position of the model exported as an instance of the class (null: none)
  // named after its id and filed into its storey, between the element marks.
  IfcProduct* Export(PlxModelRef* ref, uint32_t position, const wchar_t* ifcClass) {
    KCElementDescr* element = nullptr;
    if (hsaElmdscr_read(&element, position, ref) != 0 || !element) return nullptr;
    m_elements.emplace_back(element);
    VNTarquenModel_elementStartEnd(m_model, element);
    IfcProduct* product = nullptr;
    if (ifcClass) {
      CurrentModelScope scope(m_model, element);
      product = VNTarquenModel::CreateProduct(m_model, ifcClass, L"", L"", false);
      if (product) {
        product->InitGlobalIdAndOwner();
        product->Name(std::to_string(element->el.id));
        VNTarquenModel::AddRoot(m_model, product);
        const Transform identity = Transform::Identity();
        VNTarquenModel::SetObjectPlacement(m_model, product, &identity, Spatial().GetCurrentStructure());
        Spatial().AddToSpatialStructure(product, true);
      }
    }
    VNTarquenModel_elementStartEnd(m_model, nullptr);
    return product;
  }
  // A whole model between the model marks: the elements at the positions, each as the class.
  void Walk(PlxModelRef* ref, const std::vector<std::pair<uint32_t, const wchar_t*>>& elements) {
    VNTarquenModel_modelRefStartEnd(m_model, ref);
    for (const auto& [position, ifcClass] : elements) Export(ref, position, ifcClass);
    VNTarquenModel_modelRefStartEnd(m_model, nullptr);
  }
  // Per group "class name: description", the names of the related objects of its relation.
  std::map<std::string, std::vector<std::string>> Groups() {
    std::map<std::string, std::vector<std::string>> out;
    for (auto* relation : RoseInstancesOf<IfcRelAssignsToGroup>(Design())) {
      IfcGroup* group = relation->RelatingGroup();
      std::vector<std::string>& members = out[std::string(group->RoseObject::Domain()->Name()) + " " + NameOf(group) +
                                              ": " + Text(group->Description())];
      const auto related = relation->RelatedObjects();
      for (size_t i = 0; i < related.size(); ++i) members.push_back(NameOf(related[i]));
    }
    return out;
  }
  // Per system name, the names of the structures its services relate.
  std::map<std::string, std::vector<std::string>> Served() {
    std::map<std::string, std::vector<std::string>> out;
    for (auto* services : RoseInstancesOf<IfcRelServicesBuildings>(Design())) {
      std::vector<std::string>& structures = out[NameOf(services->RelatingSystem())];
      const auto related = services->RelatedBuildings();
      for (size_t i = 0; i < related.size(); ++i) structures.push_back(NameOf(related[i]));
    }
    return out;
  }
  static IfcSpatialStructureElement* ContainerOf(IfcProduct* product) {
    for (RoseObject* user : product->UsedIn(IfcRelContainedInSpatialStructure::Domain(), "RelatedElements"))
      return rose_cast<IfcRelContainedInSpatialStructure>(user)->RelatingStructure();
    return nullptr;
  }

  struct ElementFree {
    void operator()(KCElementDescr* element) const { hsaElmdscr_freeAll(&element); }
  };
  Scratch m_folder{"groups-design"};
  std::vector<std::unique_ptr<KCElementDescr, ElementFree>> m_elements;
};

// --- ports and connections ---------------------------------------------------------------------

// One connection end: origin, rotation (rows) and the element end it meets ("null": free).
std::string End(const std::string& origin, const std::string& rotation, const std::string& connected) {
  return R"({"origin": )" + origin + R"(, "rotation": )" + rotation + R"(, "connectedTo": )" + connected + "}";
}
std::string To(int id, int end) {
  return R"({"elementId": )" + std::to_string(id) + R"(, "end": )" + std::to_string(end) + "}";
}
std::string Mechanical(int type, const std::vector<std::string>& ends) {
  std::string text = R"(, "mechanical": {"type": )" + std::to_string(type) + R"(, "ends": [)";
  for (size_t i = 0; i < ends.size(); ++i) text.append(i ? ", " : "").append(ends[i]);
  return text + "]}";
}
const std::string ALONG = "[1, 0, 0, 0, 1, 0, 0, 0, 1]";
const std::string BACK = "[-1, 0, 0, 0, -1, 0, 0, 0, 1]";
const std::string TURNED = "[0, -1, 0, 1, 0, 0, 0, 0, 1]";  // columns (0, 1, 0), (-1, 0, 0), (0, 0, 1)

// A duct segment 21 connected at both ends to the fittings 22 and 23; a pipe 24 connected to 25,
// which is not exported; 26 exported as an annotation, no element.
const std::string DUCTS =
    Line(21, 1, 100, Mechanical(1, {End("[0, 0, 100]", TURNED, To(22, 0)), End("[1000, 0, 100]", ALONG, To(23, 0))})) +
    ", " +
    Line(22, 2, 100, Mechanical(2, {End("[0, 0, 100]", ALONG, To(21, 0)), End("[0, 500, 100]", ALONG, "null")})) +
    ", " +
    Line(23, 3, 100, Mechanical(2, {End("[1000, 0, 100]", BACK, To(21, 1)), End("[1000, 500, 100]", ALONG, "null")})) +
    ", " +
    Line(24, 4, 100, Mechanical(1, {End("[0, 2000, 100]", BACK, "null"), End("[1000, 2000, 100]", ALONG, To(25, 0))})) +
    ", " + Line(25, 5, 100, Mechanical(2, {End("[1000, 2000, 100]", BACK, To(24, 1))})) + ", " +
    Line(26, 6, 100, Mechanical(2, {End("[5000, 0, 100]", ALONG, "null")}));

class Ports : public Plan {
 protected:
  void SetUp() override {
    Plan::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Begin(DUCTS);
  }
  void ExportDucts(bool withAnnotation = true) {
    PlxModelRef* active = hsaModelRef_getActive();
    Walk(active, {{1, L"IfcFlowSegment"},
                  {2, L"IfcFlowFitting"},
                  {3, L"IfcFlowFitting"},
                  {4, L"IfcFlowSegment"},
                  {5, nullptr},
                  {6, withAnnotation ? L"IfcAnnotation" : nullptr}});
  }
  // The name of the element a port belongs to.
  static std::string OwnerOf(RoseObject* port) {
    for (RoseObject* user : port->UsedIn(IfcRelConnectsPortToElement::Domain(), "RelatingPort"))
      return NameOf(rose_cast<IfcRelConnectsPortToElement>(user)->RelatedElement());
    return "<none>";
  }
  std::map<std::string, int> PortsPerElement() {
    std::map<std::string, int> out;
    for (auto* port : RoseInstancesOf<IfcDistributionPort>(Design())) ++out[OwnerOf(port)];
    return out;
  }
  // "relating owner -> related owner" of each connection, in data-set order.
  std::vector<std::string> Connections() {
    std::vector<std::string> out;
    for (auto* connection : RoseInstancesOf<IfcRelConnectsPorts>(Design()))
      out.push_back(OwnerOf(connection->RelatingPort()) + " -> " + OwnerOf(connection->RelatedPort()));
    return out;
  }
};

// Two ports on the segment, one per end on each fitting, one connection per connected pair of
// exported elements, the lesser element id relating; the pipe whose neighbour is not exported
// keeps its ports without a connection; an annotation, no element, gets no port.
TEST_F(Ports, EachEndAPortAndEachExportedPairAConnection) {
  ExportDucts();
  m_model->mechanicalConnections->SavePass();
  EXPECT_EQ(PortsPerElement(), (std::map<std::string, int>{{"21", 2}, {"22", 2}, {"23", 2}, {"24", 2}}));
  EXPECT_EQ(Connections(), (std::vector<std::string>{"21 -> 22", "21 -> 23"}));
  EXPECT_EQ(RoseInstancesOf<IfcRelConnectsPortToElement>(Design()).size(), 8u);
  EXPECT_FALSE(hsa::TheJournal().OfKind("completionBar").empty());
  for (auto* port : RoseInstancesOf<IfcDistributionPort>(Design()))
    EXPECT_EQ(Text(port->GlobalId()).size(), 22u) << OwnerOf(port);
}

// A port is "Port <end>" until its element's rows are read; then the data group's list values name
// and direct the ports of the ends they reach (SystemType, which IFC2x3 ports lack, is left out); a
// value the enumeration refuses leaves the attribute with message 269. Only the first rows count.
TEST_F(Ports, NamedAndDirectedByTheirElementsDataGroup) {
  ExportDucts();
  IfcProduct* segment = nullptr;
  for (auto* product : RoseInstancesOf<IfcFlowSegment>(Design()))
    if (NameOf(product) == "21") segment = product;
  ASSERT_NE(segment, nullptr);
  auto ports = [this] {
    std::map<std::string, std::vector<std::string>> out;  // owner -> "Name FLOW" of its ports in order
    for (auto* port : RoseInstancesOf<IfcDistributionPort>(Design()))
      out[OwnerOf(port)].push_back(Text(port->Name()) + " " +
                                   (port->isset_FlowDirection() ? std::to_string(port->FlowDirection()) : "-"));
    return out;
  };
  EXPECT_EQ(ports()["21"], (std::vector<std::string>{"Port 0 -", "Port 1 -"}));
  Rows rows(hsaListModel_create(7));
  DataGroupListModel_setPropertyByPath(rows.get(), L"MEP_PortNesting/@PortName", L"Inlet; Outlet; Spare", L"string");
  DataGroupListModel_setPropertyByPath(rows.get(), L"MEP_PortNesting/@Flow", L"SINK, UPWARDS", L"string");
  DataGroupListModel_setPropertyByPath(rows.get(), L"MEP_PortNesting/@SystemType", L"DOMESTICCOLDWATER", L"string");
  hsa::TheJournal().Clear();
  m_model->mechanicalConnections->NamePorts(segment, rows.get());
  m_model->mechanicalConnections->NamePorts(segment, nullptr);
  EXPECT_EQ(ports()["21"],
            (std::vector<std::string>{"Inlet " + std::to_string(IfcFlowDirectionEnum_SINK), "Outlet -"}));
  EXPECT_EQ(Problems(), std::vector<std::string>{"10: Failed to set attribute FlowDirection for port number 1"});
}

// The port of the segment's first end: at the cursor, z along the cursor's first column, x along
// its third one.
TEST_F(Ports, PortFrameFromTheCursor) {
  ExportDucts();
  m_model->mechanicalConnections->SavePass();
  const auto connections = RoseInstancesOf<IfcRelConnectsPorts>(Design());
  ASSERT_FALSE(connections.empty());
  auto* placement = rose_cast<IfcLocalPlacement>(connections[0]->RelatingPort()->ObjectPlacement());
  ASSERT_NE(placement, nullptr);
  IfcAxis2Placement3D* axes = placement->RelativePlacement()._IfcAxis2Placement3D();
  ASSERT_NE(axes, nullptr);
  auto triple = [](auto list) {
    std::vector<double> out;
    for (size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
  };
  EXPECT_EQ(triple(axes->Location()->Coordinates()), (std::vector<double>{0.0, 0.0, 100.0}));
  EXPECT_EQ(triple(axes->Axis()->DirectionRatios()), (std::vector<double>{0.0, 1.0, 0.0}));
  EXPECT_EQ(triple(axes->RefDirection()->DirectionRatios()), (std::vector<double>{0.0, 0.0, 1.0}));
}

// A port is made with its product, before the product is placed: it waits for that placement and
// is then placed relative to it, at the same frame in the world wherever the product stands.
TEST_F(Ports, PortsRelativeToTheirProductAtTheirFrame) {
  auto portFrames = [this](const Transform& placed) {
    PlxModelRef* active = hsaModelRef_getActive();
    VNTarquenModel_modelRefStartEnd(m_model, active);
    KCElementDescr* element = nullptr;
    EXPECT_EQ(hsaElmdscr_read(&element, 1, active), 0);
    m_elements.emplace_back(element);
    VNTarquenModel_elementStartEnd(m_model, element);
    std::vector<Transform> frames;
    {
      CurrentModelScope scope(m_model, element);
      IfcProduct* product = VNTarquenModel::CreateProduct(m_model, L"IfcFlowSegment", L"", L"", false);
      VNTarquenModel::AddRoot(m_model, product);
      const auto ports = RoseInstancesOf<IfcDistributionPort>(Design());
      EXPECT_EQ(ports.size(), 2u);
      for (auto* port : ports) EXPECT_EQ(port->ObjectPlacement(), nullptr);
      EXPECT_EQ(VNTarquenModel::SetObjectPlacement(m_model, product, &placed, Spatial().GetCurrentStructure()), 0);
      for (auto* port : ports) {
        auto* placement = rose_cast<IfcLocalPlacement>(port->ObjectPlacement());
        EXPECT_NE(placement, nullptr);
        EXPECT_EQ(placement ? placement->PlacementRelTo() : nullptr, product->ObjectPlacement());
        Transform world;
        EXPECT_EQ(port->GetPlacementTransform(&world, m_model->uorScale), 0);
        frames.push_back(world);
      }
    }
    VNTarquenModel_elementStartEnd(m_model, nullptr);
    VNTarquenModel_modelRefStartEnd(m_model, nullptr);
    return frames;
  };
  const std::vector<Transform> atOrigin = portFrames(Transform::Identity());
  TearDown();
  SetUp();
  // A quarter turn about z, moved.
  Transform turned;
  turned.InitFromOriginAndVectors(DPoint3d{4000, 2000, 0}, DVec3d{0, 1, 0}, DVec3d{-1, 0, 0}, DVec3d{0, 0, 1});
  const std::vector<Transform> moved = portFrames(turned);
  ASSERT_EQ(moved.size(), atOrigin.size());
  for (size_t k = 0; k < moved.size(); ++k)
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column)
        EXPECT_NEAR(moved[k].form3d[row][column], atOrigin[k].form3d[row][column], 1e-6) << k;
}

// A product that left the data set takes its ports along, and its connection is not made.
TEST_F(Ports, ADiscardedProductLeavesNoPortAndNoConnection) {
  PlxModelRef* active = hsaModelRef_getActive();
  VNTarquenModel_modelRefStartEnd(m_model, active);
  Export(active, 1, L"IfcFlowSegment");
  Export(active, 2, L"IfcFlowFitting");
  ElementExport_discardProduct(m_model, Export(active, 3, L"IfcFlowFitting"));
  VNTarquenModel_modelRefStartEnd(m_model, nullptr);
  m_model->mechanicalConnections->SavePass();
  EXPECT_EQ(PortsPerElement(), (std::map<std::string, int>{{"21", 2}, {"22", 2}}));
  EXPECT_EQ(Connections(), std::vector<std::string>{"21 -> 22"});
}

// The connections of the models walked before a crash come back from the state file in their
// order, the pipe's with its one place filled (an element of a later model may fill the other); a
// line naming what the data set does not hold fails the read.
TEST_F(Ports, ConnectionsBackFromTheStateFile) {
  ExportDucts(false);
  char* bytes = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&bytes, &size);
  m_model->mechanicalConnections->Dump(out);
  std::fclose(out);
  const std::string dumped(bytes, size);
  std::free(bytes);
  auto read = [](const std::string& text, MechanicalConnections& into) {
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const bool complete = into.Read(in);
    std::fclose(in);
    return complete;
  };
  MechanicalConnections restored;
  EXPECT_TRUE(read(dumped, restored));
  std::map<MechanicalConnections::Key, MechanicalConnections::Record> kept;
  for (const auto& [key, record] : m_model->mechanicalConnections->Connections())
    if (record[0].port || record[1].port) kept.emplace(key, record);
  ASSERT_EQ(kept.size(), 3u);
  ASSERT_EQ(restored.Connections().size(), kept.size());
  for (const auto& [key, record] : kept) {
    const auto found = restored.Connections().find(key);
    ASSERT_NE(found, restored.Connections().end());
    for (size_t side = 0; side < 2; ++side) {
      EXPECT_EQ(found->second[side].product, record[side].product);
      EXPECT_EQ(found->second[side].port, record[side].port);
    }
  }
  std::string damaged = dumped;
  damaged.replace(damaged.rfind(" : ") + 3, 4, "XXXX");
  MechanicalConnections partial;
  EXPECT_FALSE(read(damaged, partial));
  EXPECT_EQ(partial.Connections().size(), 2u);
}

// --- systems from data groups ------------------------------------------------------------------

class DataGroupSystems : public tarquen::testing::ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::filesystem::create_directories(m_folder.Path());
    std::ofstream(m_folder.Path() / "IFC_Systems.set")
        << "VERSION 2.2\nSYSTEMS \"MEP_System/@Name\"; \"MEP_System/@Circuit\"\n";
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", m_folder.Path().wstring() + L"/");
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_Systems.set");
    delete m_model->viewDefinition;
    m_model->viewDefinition = new ViewDefinitionOptions(m_model);
    m_model->viewDefinition->Load();
    OpenAsCurrent("systems");
    for (const char* name : {"Ground Floor", "Level 2"}) {
      auto* storey = IfcBuildingStorey::Create(Design());
      storey->InitGlobalIdAndOwner();
      storey->Name(name);
      m_storeys.push_back(storey);
    }
  }
  // A segment of that name with the two values (empty: no row), in the storey (-1: none).
  IfcFlowSegment* Member(const char* name, const wchar_t* system, const wchar_t* circuit, int storey) {
    auto* segment = IfcFlowSegment::Create(Design());
    segment->InitGlobalIdAndOwner();
    segment->Name(name);
    Rows rows(hsaListModel_create(7));
    if (*system) DataGroupListModel_setPropertyByPath(rows.get(), L"MEP_System/@Name", system, L"string");
    if (*circuit) DataGroupListModel_setPropertyByPath(rows.get(), L"MEP_System/@Circuit", circuit, L"string");
    m_model->systemGroups->AddElementByDataGroups(segment, rows.get());
    if (storey >= 0) {
      IfcRelContainedInSpatialStructure* made = nullptr;
      m_storeys[storey]->AddContainedElement(segment, &made);
      if (made) made->InitGlobalIdAndOwner();
    }
    return segment;
  }

  Scratch m_folder{"systems-filter"};
  std::vector<IfcBuildingStorey*> m_storeys;
};

// Numbered values fold into one system per name and path; one value under two paths makes two
// systems of one name told apart by their descriptions; a system serves every storey that
// contains one of its members, and one whose members are contained nowhere serves nothing.
TEST_F(DataGroupSystems, SystemsByNameAndPathServingTheirStoreys) {
  Member("R1", L"Return-1", L"", 0);
  Member("R2", L"Return-2", L"", 1);
  Member("H", L"HW01", L"HW01", 0);
  Member("N", L"", L"", 0);
  Member("S", L"Supply Air.3*", L"", -1);
  m_model->systemGroups->SavePass();
  std::map<std::string, std::vector<std::string>> systems;
  for (auto* relation : RoseInstancesOf<IfcRelAssignsToGroup>(Design())) {
    auto* system = rose_cast<IfcSystem>(relation->RelatingGroup());
    ASSERT_NE(system, nullptr);
    std::vector<std::string>& members = systems[NameOf(system) + " | " + Text(system->Description())];
    const auto related = relation->RelatedObjects();
    for (size_t i = 0; i < related.size(); ++i) members.push_back(NameOf(related[i]));
  }
  EXPECT_EQ(systems, (std::map<std::string, std::vector<std::string>>{
                         {"HW | HW,MEP_System.MEP_System/@Circuit", {"H"}},
                         {"HW | HW,MEP_System.MEP_System/@Name", {"H"}},
                         {"Return | Return,MEP_System.MEP_System/@Name", {"R1", "R2"}},
                         {"Supply Air | Supply Air,MEP_System.MEP_System/@Name", {"S"}}}));
  std::map<std::string, std::vector<std::string>> served;
  for (auto* services : RoseInstancesOf<IfcRelServicesBuildings>(Design())) {
    std::vector<std::string>& storeys =
        served[NameOf(services->RelatingSystem()) + " | " + Text(services->RelatingSystem()->Description())];
    const auto related = services->RelatedBuildings();
    for (size_t i = 0; i < related.size(); ++i) storeys.push_back(NameOf(related[i]));
  }
  EXPECT_EQ(served, (std::map<std::string, std::vector<std::string>>{
                        {"HW | HW,MEP_System.MEP_System/@Circuit", {"Ground Floor"}},
                        {"HW | HW,MEP_System.MEP_System/@Name", {"Ground Floor"}},
                        {"Return | Return,MEP_System.MEP_System/@Name", {"Ground Floor", "Level 2"}}}));
}

TEST_F(DataGroupSystems, NoneWhenTheSwitchIsOff) {
  hsa::Session::Get().DefineCfg(L"IFC_EXP_UseSystemsDG", L"0");
  Member("R1", L"Return-1", L"", 0);
  if (!RoseInstancesOf<IfcSystem>(Design()).empty())
    GTEST_SKIP() << "IFC_EXP_UseSystemsDG is read once per process: read on before";
  m_model->systemGroups->SavePass();
  EXPECT_TRUE(RoseInstancesOf<IfcRelServicesBuildings>(Design()).empty());
}

// The systems go to the state file and come back as the same relations under the same keys.
TEST_F(DataGroupSystems, SystemsBackFromTheStateFile) {
  Member("R1", L"Return-1", L"Büro 2", 0);
  char* bytes = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&bytes, &size);
  m_model->systemGroups->Dump(out);
  std::fclose(out);
  FILE* in = fmemopen(bytes, size, "r");
  SystemGroups restored;
  EXPECT_TRUE(restored.Read(in));
  std::fclose(in);
  std::free(bytes);
  EXPECT_EQ(restored.Systems(), m_model->systemGroups->Systems());
  EXPECT_EQ(restored.Systems().size(), 2u);
}

// --- systems of nested references --------------------------------------------------------------

// The master model M with reference A (attachment 1), A with B (2), B with C (3); one line in each.
const std::string NESTED = R"("references": [{"attachmentId": 1, "number": 1, "file": "a.plx", "model": "",
  "logicalName": "A", "description": "Ref A", "displayed": true, "children": [
    {"attachmentId": 2, "number": 1, "file": "b.plx", "model": "", "logicalName": "B", "description": "Ref B",
     "displayed": true, "children": [
      {"attachmentId": 3, "number": 1, "file": "c.plx", "model": "", "logicalName": "C", "description": "Ref C",
       "displayed": true, "children": []}]}]}],)";

class ReferenceSystems : public Plan {
 protected:
  // B (and C with it) assigned to a spatial element as it stands.
  void BeginNested(const char* assignedTo) {
    ReferenceFile("a.plx", 61, 100);
    ReferenceFile("b.plx", 62, 100);
    ReferenceFile("c.plx", 63, 3500);
    Begin(Line(60, 1, 100), "", NESTED, std::string("1-2 ").append(assignedTo).append(" 0\n"));
  }
  // The plug-in's walk: each model, then its references.
  void WalkAll() {
    HsaModelRefIterator* models = nullptr;
    ASSERT_EQ(hsaModelRefIterator_create(&models, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_ROOT_AND_REFS, -1), 0);
    while (PlxModelRef* ref = hsaModelRefIterator_getNext(models)) Walk(ref, {{1, L"IfcWall"}});
    hsaModelRefIterator_free(&models);
  }
};

// Only a reference two levels down forms a system: the elements of B and of C join B's system,
// those of M and A none; the system serves the structure B is assigned to.
TEST_F(ReferenceSystems, TheSwitchAndTheNesting) {
  const struct {
    const wchar_t* value;  // null: undefined
    std::map<std::string, std::vector<std::string>> groups;
    std::map<std::string, std::vector<std::string>> served;
  } cases[] = {
      {nullptr, {}, {}},
      {L"0", {}, {}},
      {L"1", {{"IfcSystem Ref B: ", {"62", "63"}}}, {{"Ref B", {"Ground Floor"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? pw::ToUtf8(c.value) : "undefined");
    TearDown();
    SetUp();
    if (c.value) hsa::Session::Get().DefineCfg(L"ORLUND_CREATE_SYSTEMS_FROM_REFERENCES", c.value);
    ASSERT_NO_FATAL_FAILURE(BeginNested("9004"));
    WalkAll();
    EXPECT_EQ(Groups(), c.groups);
    EXPECT_EQ(Served(), c.served);
  }
}

// --- host elements in the crash-recovery state ------------------------------------------------

// The products of every model of the nesting get their host elements back by GlobalId from the
// state file, found again by element id under their attachment path; an element the host does
// not hold leaves its product without one; a damaged line fails the read.
TEST_F(ReferenceSystems, HostElementsBackFromTheStateFile) {
  ASSERT_NO_FATAL_FAILURE(BeginNested("9004"));
  WalkAll();
  std::map<std::string, std::pair<ElementRefBase*, PlxModelRef*>> made;
  const std::vector<IfcWall*> walls = RoseInstancesOf<IfcWall>(Design());
  for (IfcWall* wall : walls) {
    ASSERT_NE(wall->m_elementRef, nullptr);
    made[NameOf(wall)] = {wall->m_elementRef, wall->m_modelRef};
  }
  ASSERT_EQ(made.size(), 4u);
  char* bytes = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&bytes, &size);
  HostElements_Dump(Design(), out);
  std::fclose(out);
  const std::string dumped(bytes, size);
  std::free(bytes);
  ASSERT_NE(dumped.find(" 63@1.2.3\n"), std::string::npos) << dumped;
  const auto read = [&](const std::string& text) {
    for (IfcWall* wall : walls) {
      wall->m_elementRef = nullptr;
      wall->m_modelRef = nullptr;
    }
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const bool complete = HostElements_Read(Design(), in);
    std::fclose(in);
    return complete;
  };
  const auto restored = [&](IfcWall* wall) {
    return made[NameOf(wall)] == std::make_pair(wall->m_elementRef, wall->m_modelRef);
  };
  EXPECT_TRUE(read(dumped));
  for (IfcWall* wall : walls) EXPECT_TRUE(restored(wall)) << NameOf(wall);
  std::string gone = dumped;
  gone.replace(gone.find(" 63@"), 4, " 64@");
  EXPECT_TRUE(read(gone));
  for (IfcWall* wall : walls)
    if (NameOf(wall) == "63")
      EXPECT_EQ(wall->m_elementRef, nullptr);
    else
      EXPECT_TRUE(restored(wall)) << NameOf(wall);
  std::string damaged = dumped;
  damaged.replace(damaged.find(" 63@1.2.3"), 9, " 63@1.x.3");
  EXPECT_FALSE(read(damaged));
}

// --- named groups ------------------------------------------------------------------------------

std::string Group(int id, const char* name, const char* description, const char* type, int flags,
                  const std::vector<int>& members) {
  std::string text = R"({"elementId": )" + std::to_string(id) + R"(, "name": ")" + name + R"(", "description": ")" +
                     description + R"(", "type": ")" + type + R"(", "flags": )" + std::to_string(flags) +
                     R"(, "members": [)";
  for (size_t i = 0; i < members.size(); ++i)
    text.append(i ? ", " : "").append(R"({"elementId": )" + std::to_string(members[i]) + R"(, "attachmentId": 0})");
  return text + "]}";
}

// Lines 31 and 32 exported, 33 not; the groups' own elements 40 to 44.
const std::string GROUPED = Line(31, 1, 100) + ", " + Line(32, 2, 100) + ", " + Line(33, 3, 100) + R"(,
  {"id": 40, "pos": 4, "type": 37, "graphic": false}, {"id": 41, "pos": 5, "type": 37, "graphic": false},
  {"id": 42, "pos": 6, "type": 37, "graphic": false}, {"id": 43, "pos": 7, "type": 37, "graphic": false},
  {"id": 44, "pos": 8, "type": 37, "graphic": false})";
const std::string GROUPS = R"(, "namedGroups": [)" + Group(40, "Frame", "", "Frame type", 0, {31, 33, 32}) + ", " +
                           Group(41, "Quickset1", "Quick", "", 0, {31}) + ", " +
                           Group(42, "Skipped", "Not exported", "", 0, {33}) + ", " +
                           Group(43, "Hidden", "Flagged", "", 0x20, {31}) + ", " +
                           Group(44, "Described", "Own text", "Ignored type", 0, {32}) + "]";

class HostNamedGroups : public Plan {
 protected:
  void SetUp() override {
    Plan::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Begin(GROUPED, GROUPS);
  }
};

// At the model's end: the exported members of each group in member order; the type stands in for
// a missing description; Quickset1, a flagged group and one without exported member make nothing.
TEST_F(HostNamedGroups, GroupsOfTheExportedMembers) {
  Walk(hsaModelRef_getActive(), {{1, L"IfcWall"}, {2, L"IfcWall"}, {3, nullptr}});
  EXPECT_EQ(Groups(), (std::map<std::string, std::vector<std::string>>{{"IfcGroup Described: Own text", {"32"}},
                                                                       {"IfcGroup Frame: Frame type", {"31", "32"}}}));
  for (auto* relation : RoseInstancesOf<IfcRelAssignsToGroup>(Design())) {
    EXPECT_EQ(NameOf(relation), NameOf(relation->RelatingGroup()));
    EXPECT_STREQ(relation->Description(), relation->RelatingGroup()->Description());
    EXPECT_EQ(Text(relation->GlobalId()).size(), 22u);
  }
}

// A model the recovery does not walk (its groups are in the restored data set) exports none.
TEST_F(HostNamedGroups, NoneForAModelNotWalked) {
  PlxModelRef* active = hsaModelRef_getActive();
  VNTarquenModel_modelRefStartEnd(m_model, active);
  Export(active, 1, L"IfcWall");
  Spatial().SkipCurrentModel();
  VNTarquenModel_modelRefStartEnd(m_model, nullptr);
  EXPECT_TRUE(RoseInstancesOf<IfcGroup>(Design()).empty());
  EXPECT_TRUE(RoseInstancesOf<IfcRelAssignsToGroup>(Design()).empty());
}

// --- grids -------------------------------------------------------------------------------------

std::string Axis(const char* tag, int kind, const char* line) {
  return R"({"tag": ")" + std::string(tag) + R"(", "kind": )" + std::to_string(kind) + R"(, "line": )" + line + "}";
}

// "Main" on the storey whose second and third texts agree (any case), axes of kinds 1, 2, 7 and 3;
// "Second" on the first text's storey with empty first description; "OnlyU" with U axes alone.
const std::string GRIDS =
    R"(, "grids": [
  {"guid": "{0b7f3c52-9d41-4e2a-8f63-5c1d2e3f4a5b}", "name": "Main", "descriptions": ["A", "B"],
   "container": ["Ground Floor", "level 2", "level 2"], "axes": [)" +
    Axis("A", 1, "[[0, 0, 0], [0, 8000, 0]]") + ", " + Axis("1", 2, "[[0, 0, 0], [12000, 0, 0]]") + ", " +
    Axis("D", 7, "[[0, 0, 0], [6000, 6000, 0]]") + ", " + Axis("B", 3, "[[6000, 0, 0], [6000, 8000, 0]]") + R"(]},
  {"guid": "1c8a4d63-0e52-4f3b-9a74-6d2e3f4a5b6c", "name": "Second", "descriptions": ["", "B"],
   "container": ["Ground Floor", "x", "y"], "axes": [)" +
    Axis("X", 5, "[[0, 0, 0], [0, 1000, 0]]") + ", " + Axis("Y", 6, "[[0, 0, 0], [1000, 0, 0]]") + R"(]},
  {"guid": "2d9b5e74-1f63-4a4c-8b85-7e3f4a5b6c7d", "name": "OnlyU", "descriptions": ["", ""],
   "container": ["Ground Floor", "", ""], "axes": [)" +
    Axis("U", 1, "[[0, 0, 0], [0, 1000, 0]]") + "]}]";

class GridSystems : public Plan {
 protected:
  void SetUp() override {
    Plan::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The storeys are made by the elements on them: 71 on the ground floor, 72 on level 2.
    Begin(Line(71, 1, 100) + ", " + Line(72, 2, 3500), GRIDS);
    Walk(hsaModelRef_getActive(), {{1, L"IfcWall"}, {2, L"IfcWall"}});
  }
  std::map<std::string, IfcGrid*> Written() {
    std::map<std::string, IfcGrid*> out;
    for (auto* grid : RoseInstancesOf<IfcGrid>(Design())) out[NameOf(grid)] = grid;
    return out;
  }
  static std::vector<std::string> Tags(stepkit::typed::EntityAggregate<IfcGridAxis> axes) {
    std::vector<std::string> out;
    for (size_t i = 0; i < axes.size(); ++i) out.push_back(Text(axes[i]->AxisTag()));
    return out;
  }
};

TEST_F(GridSystems, TheSwitch) {
  const struct {
    const wchar_t* value;  // null: undefined
    size_t grids;
  } cases[] = {{L"0", 0}, {nullptr, 2}, {L"1", 2}};
  for (const auto& c : cases) {
    for (auto* grid : RoseInstancesOf<IfcGrid>(Design())) grid->MoveToTrash();
    if (c.value)
      hsa::Session::Get().DefineCfg(L"IFC_EXP_GRID", c.value);
    else
      hsa::Session::Get().UndefineCfg(L"IFC_EXP_GRID");
    ExportGridSystems();
    EXPECT_EQ(RoseInstancesOf<IfcGrid>(Design()).size(), c.grids) << (c.value ? pw::ToUtf8(c.value) : "undefined");
  }
}

// Axes by kind, SameSense set, descriptions joined, the storey by name in any case, contained in
// and placed on it, the grid system's GUID as GlobalId; a grid without V axes is left out with a
// warning, its curves and axes with it.
TEST_F(GridSystems, AxesDescriptionsStoreyAndIdentity) {
  ExportGridSystems();
  const auto grids = Written();
  ASSERT_EQ(grids.size(), 2u);
  IfcGrid* main = grids.at("Main");
  IfcGrid* second = grids.at("Second");
  EXPECT_EQ(Tags(main->UAxes()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Tags(main->VAxes()), std::vector<std::string>{"1"});
  EXPECT_EQ(Tags(main->WAxes()), std::vector<std::string>{"D"});
  EXPECT_FALSE(second->isset_WAxes());
  for (auto* axis : RoseInstancesOf<IfcGridAxis>(Design())) EXPECT_EQ(axis->SameSense(), ROSE_TRUE);
  EXPECT_STREQ(main->Description(), "A, B");
  EXPECT_STREQ(second->Description(), "B");
  EXPECT_EQ(NameOf(ContainerOf(main)), "Level 2");
  EXPECT_EQ(NameOf(ContainerOf(second)), "Ground Floor");
  auto* placement = rose_cast<IfcLocalPlacement>(main->ObjectPlacement());
  ASSERT_NE(placement, nullptr);
  EXPECT_EQ(placement->PlacementRelTo(), ContainerOf(main)->ObjectPlacement());
  GUID guid{};
  ASSERT_TRUE(pw::GuidFromString(L"0b7f3c52-9d41-4e2a-8f63-5c1d2e3f4a5b", &guid));
  EXPECT_EQ(Text(main->GlobalId()), pw::ToUtf8(pw::GuidToIfc22(guid)));
  // One 2D curve per axis in the FootPrint curve set.
  IfcRepresentation* footprint = main->Representation()->Representations()[0];
  EXPECT_STREQ(footprint->RepresentationIdentifier(), "FootPrint");
  EXPECT_STREQ(footprint->RepresentationType(), "GeometricCurveSet");
  auto* curves = rose_cast<IfcGeometricCurveSet>(footprint->Items()[0]);
  ASSERT_NE(curves, nullptr);
  EXPECT_EQ(curves->Elements().size(), 4u);
  EXPECT_EQ(RoseInstancesOf<IfcGridAxis>(Design()).size(), 6u);
  EXPECT_EQ(RoseInstancesOf<IfcGeometricCurveSet>(Design()).size(), 2u);
  const std::vector<std::string> problems = Problems();
  EXPECT_EQ(problems, std::vector<std::string>{"11: Grid OnlyU is not exported: it needs U and V axes"});
}

// An axis whose geometry gives two curves takes the last one as its curve; both stay in the set.
TEST_F(GridSystems, AnAxisOfTwoCurvesTakesTheLast) {
  struct TwoLines : IGridAxis {
    void GetTag(std::wstring& tag) const override { tag = L"T"; }
    int GetKind() const override { return 4; }
    KCElementDescr* GetGeometry() const override {
      KCElementDescr *first = nullptr, *second = nullptr;
      if (hsaElmdscr_read(&first, 1, hsaModelRef_getActive()) != 0 ||
          hsaElmdscr_read(&second, 2, hsaModelRef_getActive()) != 0)
        return first;
      first->next = second;
      return first;
    }
  } axis;
  auto* grid = IfcGrid::Create(Design());
  auto* curves = IfcGeometricCurveSet::Create(Design());
  ASSERT_TRUE(AddGridAxis(grid, curves, axis));
  ASSERT_EQ(curves->Elements().size(), 2u);
  ASSERT_EQ(grid->VAxes().size(), 1u);
  EXPECT_EQ(grid->VAxes()[0]->AxisCurve(), curves->Elements()[1]._IfcCurve());
  EXPECT_STREQ(grid->VAxes()[0]->AxisTag(), "T");
}

// The storey of a grid system: the second text when the third equals it, else the first; an
// unknown name gives the last building.
TEST_F(GridSystems, StoreyOfAGridSystem) {
  struct Texts : IGridSystem {
    std::wstring first, second, third;
    StatusInt Prepare() override { return 0; }
    void GetIdentifier(std::wstring&) const override {}
    void GetName(std::wstring&) const override {}
    void GetDescription1(std::wstring&) const override {}
    void GetDescription2(std::wstring&) const override {}
    void GetContainerInfo(std::wstring& a, std::wstring& b, std::wstring& c) const override {
      a = first;
      b = second;
      c = third;
    }
    IGridAxisList* GetAxes() const override { return nullptr; }
  };
  const struct {
    const wchar_t *first, *second, *third;
    const char* storey;
  } cases[] = {{L"Ground Floor", L"LEVEL 2", L"LEVEL 2", "Level 2"},
               {L"ground floor", L"Level 2", L"Block", "Ground Floor"},
               {L"Nowhere", L"x", L"y", "Block"},
               {L"", L"", L"", "Block"}};
  for (const auto& c : cases) {
    Texts grid;
    grid.first = c.first;
    grid.second = c.second;
    grid.third = c.third;
    EXPECT_EQ(NameOf(GridStructure(grid)), c.storey) << pw::ToUtf8(c.first);
  }
}

}  // namespace
