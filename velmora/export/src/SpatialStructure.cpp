/*
 * Builds the IFC4 spatial structure (project, site, buildings and storeys) from the host's spatial
 * assignment, and gives each written object one container. CreateProject must run first: it loads
 * the assignment and floor services and makes the site node that buildings hang under. Each node
 * links a host spatial element to its IFC element and placement. FindOrCreateNode makes buildings
 * under the site and storeys under their building on first use. AddToSpatialStructure picks a
 * container in this order: a space listing the object's id path, then the current model's node,
 * then a best-fit storey. It records that choice for GetContainer.
 */
#include <velmora/export/SpatialStructure.h>

#include <cstdio>
#include <optional>
#include <string>

#include <hsa/datagroups/instance.h>
#include <hsa/port/crt.h>
#include <hostdata/Site.h>
#include <hostdata/SpatialAssignment.h>
#include <ifc4/IfcBuilding.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcElementCompositionEnum.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcProject.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcUnitAssignment.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/spaces.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportPropsDG.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/script/ProjectUnits.h>
#include <zephrin/ModelRef2Spatial.h>
#include <zephrin/SpatialStructure.h>
#include <zephrin/VnHelper.h>

namespace {

using Corvane::IFC::CBuilding;
using Corvane::IFC::CFloor;
using Corvane::IFC::CModelRef2Spatial;
using Corvane::IFC::CSpatialStructureElement;

// Buffer length for host names and floor descriptions. Longer names come back cut to this size.
constexpr int kNameSize = 1024;

// Null outside an export. Callers then skip GlobalId assignment instead of failing.
CGlobalIdGenerator* GlobalIds() {
  CExportContext* context = CExportContext::GetCurrent();
  return context ? context->GlobalIds() : nullptr;
}

// Falls back to 1.0, so lengths pass through unscaled when there are no units.
double LengthScale() {
  CExportContext* context = CExportContext::GetCurrent();
  const CProjectUnits* units = context ? context->Units() : nullptr;
  return units ? units->Scale() : 1.0;
}

std::string NameOf(CSpatialStructureElement* host) {
  wchar_t name[kNameSize];
  host->GetName(name, kNameSize);
  return wcs2ifc_Utf8(name);
}

// The host element of a spatial object, or null.
std::unique_ptr<Corvane::Building::Elements::BuildingEditElemHandle> HostElement(CSpatialStructureElement* host) {
  // Null when there is no host, when GetElementDescr returns nonzero, or when it yields no
  // element. The scale it reports is not used.
  KCElementDescr* element = nullptr;
  double scale = 1.0;
  if (!host || host->GetElementDescr(&element, &scale) != 0 || !element) return nullptr;
  return std::make_unique<Corvane::Building::Elements::BuildingEditElemHandle>(element, false, false, false, false);
}

// The data groups of the host element as the object's properties; spatial
// elements read them as stored.
void ExportHostProperties(ifc4::IfcRoot* root, Corvane::Building::Elements::BuildingEditElemHandle* element) {
  // A no-op when either side is null. AssignGlobalId and CreateStorey pass a null element for
  // hosts without one.
  if (root && element) CExportPropsDGofElem(element, false).Export(root, nullptr);
}

// GlobalId from the host element's catalog GUID or, without one, from the
// Description; a spatial object without host element is identified the same
// way as one without catalog GUID, so that it keeps its GlobalId too. Then
// the host element's data groups.
void AssignGlobalId(ifc4::IfcRoot* root, CSpatialStructureElement* host) {
  CGlobalIdGenerator* ids = GlobalIds();
  if (!ids || !root) return;
  // With a host element, the GlobalId comes from its catalog item, and its data groups are
  // exported right after.
  if (auto element = HostElement(host)) {
    ids->AssignForCatalogItem(root, *element);
    ExportHostProperties(root, element.get());
    return;
  }
  // With no Description set, the name passed on is null.
  ids->AssignFromName(root, root->isset_Description() ? root->Description() : nullptr, nullptr);
}

void SetNames(ifc4::IfcSpatialStructureElement* object, const std::string& name) {
  object->Name(name);
  object->Description(name);
  object->LongName(name);
}

// The placement of a level of the structure (with the export origin offset),
// written relative to the parent's, or at the origin without parent.
std::unique_ptr<CLocalPlacement> LevelPlacement(double elevation, CLocalPlacement* parent) {
  // The elevation goes into the placement itself. Without a parent, the placement is written as
  // absolute.
  auto placement = std::make_unique<CLocalPlacement>(elevation, true);
  placement->GetIfcLocalPlacement(parent, parent == nullptr);
  return placement;
}

}  // namespace

SpatialNode::SpatialNode() = default;
SpatialNode::~SpatialNode() = default;

void SpatialNode_Add(SpatialNode* node, RoseObject* object) {
  // A relationship without its relating side is invalid IFC: a node without
  // element relates nothing.
  if (!node || !node->element || !object) return;
  // Every relationship is created in the design of the node's element.
  RoseDesign* design = node->element->Design();
  CGlobalIdGenerator* ids = GlobalIds();
  if (auto* spatial = rose_cast<ifc4::IfcSpatialStructureElement>(object)) {
    // One aggregation per node, created on the first spatial child and extended by later ones. Its
    // GlobalId comes from the parent element's name.
    if (!node->aggregates) {
      node->aggregates = ifc4::IfcRelAggregates::Create(design);
      node->aggregates->RelatingObject(node->element);
      if (ids) ids->AssignFromName(node->aggregates, node->element->Name(), node->element);
    }
    node->aggregates->init_RelatedObjects().push_back(spatial);
  } else if (auto* product = rose_cast<ifc4::IfcProduct>(object)) {
    // One containment per node, created on the first product and shared by every later product.
    if (!node->containment) {
      node->containment = ifc4::IfcRelContainedInSpatialStructure::Create(design);
      node->containment->RelatingStructure(node->element);
      if (ids) ids->AssignFromName(node->containment, "ContainedIn", node->element);
    }
    node->containment->init_RelatedElements().push_back(product);
  }
}

CSpatialStructure::CSpatialStructure() = default;
CSpatialStructure::~CSpatialStructure() = default;

void CSpatialStructure::CreateProject() {
  // The assignment and floor services load even when there is no design, so lookups made later
  // still have them.
  m_assignment = std::make_unique<CModelRef2Spatial>();
  m_assignment->Load(0);
  m_floorServices = std::make_unique<Corvane::IFC::CFloorServices>();
  m_floorServices->Init();

  CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  // Without a design no project or site is made. The site node is then never created, and
  // CreateBuilding makes no buildings.
  if (!design) return;
  CGlobalIdGenerator* ids = context->GlobalIds();

  m_project = ifc4::IfcProject::Create(design);
  // The unit assignment is set only when the units carry a unit set.
  if (const CProjectUnits* units = context->Units(); units && units->UnitSet()) {
    auto* assignment = ifc4::IfcUnitAssignment::Create(design);
    assignment->PutAggregate("Units", units->UnitSet());
    m_project->UnitsInContext(assignment);
  }
  Corvane::IFC::CProject* hostProject = m_floorServices->GetProject();
  if (hostProject) {
    const std::string name = NameOf(hostProject);
    m_project->Name(name);
    m_project->Description(name);
    m_project->LongName(name);
  }
  // Without a host project, the GlobalId comes from the project's Description, which is unset in
  // that case.
  AssignGlobalId(m_project, hostProject);

  auto* site = ifc4::IfcSite::Create(design);
  // The site node is keyed by the host project's site. Without a host project the key is null, and
  // SiteNode will not find it.
  SpatialNode* siteNode = NewNode(hostProject ? hostProject->GetSite() : nullptr);
  m_siteNode = siteNode;
  siteNode->element = site;
  // The site sits at the origin with no parent. Buildings are placed relative to it.
  siteNode->placement = LevelPlacement(0.0, nullptr);
  site->ObjectPlacement(siteNode->placement->IfcPlacement());

  auto* aggregation = ifc4::IfcRelAggregates::Create(design);
  aggregation->RelatingObject(m_project);
  aggregation->init_RelatedObjects().push_back(site);
  // The GlobalId comes from the project's name, or from null when there is no name.
  if (ids) ids->AssignFromName(aggregation, m_project->isset_Name() ? m_project->Name() : nullptr, m_project);

  // The site is named only when there is a host site. The GlobalId is assigned either way.
  if (siteNode->host) SetNames(site, NameOf(siteNode->host));
  AssignGlobalId(site, siteNode->host);
  site->CompositionType(ifc4::IfcElementCompositionEnum_ELEMENT);

  int latitude[4], longitude[4];
  // Latitude and longitude are each written as four integer components, and only when the host
  // gives a geographic position.
  if (vnhelper_GetSiteGeoPosition(latitude, longitude)) {
    auto lat = site->init_RefLatitude();
    auto lon = site->init_RefLongitude();
    for (int i = 0; i < 4; ++i) {
      lat.push_back(static_cast<int64_t>(latitude[i]));
      lon.push_back(static_cast<int64_t>(longitude[i]));
    }
  }
  const CProjectUnits* units = context ? context->Units() : nullptr;
  // The site's elevation is written only when the host gives one and units exist. It is scaled to
  // project length units.
  if (const std::optional<double> elevation = hostdata::SiteElevation(hsaModelRef_getActive()); elevation && units)
    site->RefElevation(*elevation * units->Scale());
}

// m_nodeList owns every node and m_nodes indexes it by host. Making a second node for the same
// host would redirect the lookup to the newer node.
SpatialNode* CSpatialStructure::NewNode(CSpatialStructureElement* host) {
  auto node = std::make_unique<SpatialNode>();
  node->host = host;
  SpatialNode* made = node.get();
  m_nodeList.push_back(std::move(node));
  m_nodes[host] = made;
  return made;
}

SpatialNode* CSpatialStructure::SiteNode() {
  Corvane::IFC::CProject* project = m_floorServices ? m_floorServices->GetProject() : nullptr;
  Corvane::IFC::CSite* site = project ? project->GetSite() : nullptr;
  // Null when there is no project or site, or when the site has no node, as after CreateProject
  // ran without a host project.
  const auto it = site ? m_nodes.find(site) : m_nodes.end();
  return it != m_nodes.end() ? it->second : nullptr;
}

SpatialNode* CSpatialStructure::FindOrCreateNode(CSpatialStructureElement* host) {
  // A null host gets no node. Callers take a null return as "no container".
  if (!host) return nullptr;
  // A model assigned to the project goes to its site: the project itself is
  // no spatial structure element to contain anything.
  if (Corvane::IFC::CProject* project = m_floorServices ? m_floorServices->GetProject() : nullptr;
      project && host == project && project->GetSite())
    host = project->GetSite();
  // Hosts already seen return their node, so each building and storey is created once.
  if (const auto it = m_nodes.find(host); it != m_nodes.end()) return it->second;
  if (CFloor* floor = host->GetFloor()) {
    // The building is resolved first, recursively, so that the storey can be placed relative to
    // the building's placement.
    SpatialNode* buildingNode = FindOrCreateNode(floor->GetBuilding());
    SpatialNode* node = NewNode(host);
    // A storey under a building without IFC element would hang in the air.
    if (buildingNode && buildingNode->element) CreateStorey(floor, *buildingNode, *node);
    // The storey node is returned even when its building has no IFC element. It then has no
    // element of its own, and AddToSpatialStructure treats it as no container.
    return node;
  }
  SpatialNode* node = NewNode(host);
  // Any host with no floor gets a node. It holds an IFC building only when the host has a
  // building, and it is built from that building.
  if (CBuilding* building = host->GetBuilding()) CreateBuilding(building, *node);
  return node;
}

void CSpatialStructure::CreateBuilding(CBuilding* host, SpatialNode& node) {
  SpatialNode* siteNode = SiteNode();
  CExportContext* context = CExportContext::GetCurrent();
  // Without a site element the node stays without an element, so nothing is contained in it.
  if (!siteNode || !siteNode->element || !context || !context->Design()) return;
  auto* building = ifc4::IfcBuilding::Create(context->Design());
  building->CompositionType(ifc4::IfcElementCompositionEnum_ELEMENT);
  // Buildings sit at zero elevation relative to the site. Their height appears only in
  // ElevationOfRefHeight.
  node.placement = LevelPlacement(0.0, siteNode->placement.get());
  building->ObjectPlacement(node.placement->IfcPlacement());
  SetNames(building, NameOf(host));
  // Converts the host's base elevation with the length scale.
  building->ElevationOfRefHeight(host->GetBaseElevationUOR() * LengthScale());
  AssignGlobalId(building, host);
  node.element = building;
  SpatialNode_Add(siteNode, building);
}

void CSpatialStructure::CreateStorey(CFloor* host, SpatialNode& buildingNode, SpatialNode& node) {
  CExportContext* context = CExportContext::GetCurrent();
  if (!context || !context->Design()) return;
  const double elevation = host->GetElevationUOR();
  auto* storey = ifc4::IfcBuildingStorey::Create(context->Design());
  storey->CompositionType(ifc4::IfcElementCompositionEnum_ELEMENT);
  // The Elevation attribute is scaled to project units, while the placement below takes the host's
  // unscaled elevation.
  storey->Elevation(elevation * LengthScale());
  node.placement = LevelPlacement(elevation, buildingNode.placement.get());
  storey->ObjectPlacement(node.placement->IfcPlacement());
  const std::string name = NameOf(host);
  wchar_t description[kNameSize];
  host->GetFloorDescription(description, kNameSize);
  const std::string descriptionText = wcs2ifc_Utf8(description);
  storey->Name(name);
  storey->LongName(name);
  storey->Description(descriptionText);
  // Stable while name, description and elevation stay.
  if (CGlobalIdGenerator* ids = context->GlobalIds()) {
    char number[64];
    // %g gives six significant digits. For example, 3000 becomes "3000" but 1234567 becomes
    // "1.23457e+06", so elevations that differ only past the sixth digit give the same text.
    std::snprintf(number, sizeof number, "%g", elevation);
    std::string text("Floor ");
    text.append(name).append(" (").append(descriptionText).append(") at ").append(number);
    ids->AssignFromName(storey, text.c_str(), nullptr);
  }
  // Storeys without a host element export no host properties.
  ExportHostProperties(storey, HostElement(host).get());
  node.element = storey;
  SpatialNode_Add(&buildingNode, storey);
}

CSpatialStructureElement* CSpatialStructure::GetSpatialElementForModel(PlxModelRef* model, const DRange3d* range) {
  // Wraps the fixed range in a callable, so both overloads share one lookup.
  return GetSpatialElementForModel(model, [range] { return range; });
}

CSpatialStructureElement* CSpatialStructure::GetSpatialElementForModel(PlxModelRef* model,
                                                                       const std::function<const DRange3d*()>& range) {
  // Returns null until CreateProject has loaded the assignment and floor services.
  if (!m_assignment || !m_floorServices) return nullptr;
  return hostdata::SpatialElementOfModel(*m_assignment, *m_floorServices, model, range,
                                         hostdata::OnUnknownAssignment::kKeepHow);
}

void CSpatialStructure::UpdateCurrentModel() {
  CExportContext* context = CExportContext::GetCurrent();
  PlxModelRef* model = context ? context->GetActiveModelRef() : nullptr;
  // Skips the lookup only while the active model is unchanged. The first call always runs, even
  // for a null model.
  if (m_cachedModel && *m_cachedModel == model) return;
  CSpatialStructureElement* element = GetSpatialElementForModel(
      model, [context]() -> const DRange3d* { return context ? context->GetActiveModelRange() : nullptr; });
  // Stays null when the model has no spatial element. AddToSpatialStructure then tries a best-fit
  // storey per element.
  m_defaultNode = element ? FindOrCreateNode(element) : nullptr;
  m_cachedModel = model;
}

SpatialNode* CSpatialStructure::FindBestFitStorey(const WrittenObject& written) {
  if (!m_assignment || !m_floorServices) return nullptr;
  CExportContext* context = CExportContext::GetCurrent();
  PlxModelRef* model = context ? context->GetActiveModelRef() : nullptr;
  vnidlist* ids = nullptr;
  CModelRef2Spatial::HowToUse how = CModelRef2Spatial::BestFitPerModel;
  // Applies only to models assigned best-fit per element. Every other assignment gives null here.
  if (!m_assignment->GetAssignment(model, ids, how) || how != CModelRef2Spatial::BestFitPerElement) return nullptr;
  CSpatialStructureElement* element = ids ? m_floorServices->GetSpatialStructureElement(ids) : nullptr;
  if (!element) return nullptr;
  // An element is never left out of the structure: one without range goes to
  // the storey of its model's range, and where no storey can be chosen it
  // goes to the assigned element itself, as a whole model would.
  CBuilding* building = element->GetBuilding();
  if (!building) return FindOrCreateNode(element);
  DRange3d range;
  // A missing range callable, or one that returns false, leaves the floor choice to the model's
  // range.
  const bool ranged = written.worldRange && written.worldRange(range);
  CFloor* floor = building->FindBestFitFloor(model, ranged ? &range : nullptr);
  // Falls back to the building node when no floor fits.
  return FindOrCreateNode(floor ? static_cast<CSpatialStructureElement*>(floor) : building);
}

CLocalPlacement* CSpatialStructure::AddToSpatialStructure(const WrittenObject& written) {
  auto* object = rose_cast<ifc4::IfcObject>(written.object);
  if (!object) return nullptr;
  // Objects listed as members of a space go into that space before any model-based choice. Spaces
  // themselves never do.
  if (!m_spaceMembers.empty() && !rose_cast<ifc4::IfcSpace>(object) && written.idPath)
    if (const auto member = m_spaceMembers.find(CIdPath(written.idPath)); member != m_spaceMembers.end()) {
      SpatialNode_Add(member->second, object);
      // Recorded so that GetContainer and RecordContainer can return the space later.
      m_containers[object] = member->second->element;
      // Placed relative to the space's copied placement, or to no parent when the space had none.
      return member->second->placement.get();
    }
  UpdateCurrentModel();
  // A model-wide node takes priority over a per-element best fit.
  SpatialNode* node = m_defaultNode ? m_defaultNode : FindBestFitStorey(written);
  // A space must be part of a structure all the same: in a design without
  // storeys it is the site's.
  if ((!node || !node->element) && rose_cast<ifc4::IfcSpace>(object)) node = m_siteNode;
  // Without element a node is no container: the object stays without
  // containment and without placement parent.
  if (!node || !node->element) return nullptr;
  SpatialNode_Add(node, object);
  // Recorded only for objects that were actually contained.
  m_containers[object] = node->element;
  return node->placement.get();
}

void CSpatialStructure::AddSpace(CExportAsIfcEntity& writer) {
  auto* space = rose_cast<ifc4::IfcSpace>(writer.GetObject());
  CExpKemEntity* exporter = writer.GetExporter();
  // Nothing happens without a space and its exporter. The space's node is still added before
  // member lookup can fail.
  if (!space || !exporter) return;
  auto node = std::make_unique<SpatialNode>();
  node->element = space;
  if (const CLocalPlacement* placement = exporter->GetPlacement())
    node->placement = std::make_unique<CLocalPlacement>(*placement);
  // Space nodes are kept apart from m_nodes, so FindOrCreateNode never returns them.
  SpatialNode* added = m_spaceNodes.emplace_back(std::move(node)).get();

  auto* element = exporter->GetExportItem();
  PlxModelRef* active = hsaModelRef_getActive();
  if (!element || !element->GetElementDescrCP() || !active) return;
  int n = 0;
  // The first call passes no buffer and only asks for the count.
  if (hsaVNModelRef_findSpaceMembers(active, element->GetElementDescrCP(), 0, 0, nullptr, &n) != HSA_SUCCESS && n <= 0)
    return;
  std::vector<uint64_t> ids(static_cast<size_t>(n));
  // The second call fills the buffer. A failure here adds no members.
  if (n <= 0 ||
      hsaVNModelRef_findSpaceMembers(active, element->GetElementDescrCP(), 0, 0, ids.data(), &n) != HSA_SUCCESS)
    return;
  // Trimmed to the count that the filling call reports.
  ids.resize(static_cast<size_t>(n));
  for (const uint64_t id : ids) {
    const Corvane::Building::Elements::BuildingEditElemHandle member(id, active);
    vnidlist* path = nullptr;
    if (member.GetElementDescrCP() &&
        hsaVNIdList_constructFromElmdscr(&path, member.GetElementDescrCP()) == HSA_SUCCESS)
      m_spaceMembers.emplace(CIdPath(path), added);
    // Freed on every member, including ones whose id list was not built.
    hsaVNIdList_free(&path);
  }
}

// Null for objects never recorded.
RoseObject* CSpatialStructure::GetContainer(RoseObject* object) const {
  const auto it = m_containers.find(object);
  return it != m_containers.end() ? it->second : nullptr;
}

void CSpatialStructure::RecordContainer(RoseObject* object, RoseObject* sharesWith) {
  // The object takes the other object's container, or null when that one has none recorded.
  m_containers[object] = GetContainer(sharesWith);
}

// Matches host names without regard to case. With no match, or no name, it returns the first node
// holding an IFC building.
SpatialNode* CSpatialStructure::FindNodeByName(const wchar_t* name) {
  if (name) {
    wchar_t hostName[kNameSize];
    for (const auto& node : m_nodeList) {
      if (!node->host) continue;
      node->host->GetName(hostName, kNameSize);
      if (_wcsicmp(hostName, name) == 0) return node.get();
    }
  }
  for (const auto& node : m_nodeList)
    if (rose_cast<ifc4::IfcBuilding>(node->element)) return node.get();
  // With no building yet, the node of the spatial element assigned to a null model is used, which
  // may be null.
  return FindOrCreateNode(GetSpatialElementForModel(nullptr, nullptr));
}
