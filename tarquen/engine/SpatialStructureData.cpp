/*
 * Builds the IFC spatial tree of an export and places each exported product in it. The tree is a
 * project over a site, buildings under the site and storeys under buildings, all made from the
 * host's spatial elements. Each host element gets a SpatialRecord, kept in m_recordList and looked
 * up through m_records, and holds its IfcSpatialStructureElement plus the aggregation and
 * containment relationships that are made on first need. The host marks the start and end of each
 * model and element. AddToSpatialStructure then resolves the current record (per model, or per
 * element by best-fit floor) and relates the product to that record. The C entry points set the
 * current model through CurrentModelScope before calling in.
 */
#include "engine/SpatialStructureData.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <optional>
#include <string>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/platform.h>
#include <hsa/port/crt.h>
#include <hostdata/Site.h>
#include <hostdata/SpatialAssignment.h>
#include <stepkit/rose.h>
#include <tarquen/TarquenApi.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/ModelRef2Spatial.h>
#include <zephrin/SpatialStructure.h>
#include <zephrin/VnHelper.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/ProjectUnits.h"
#include "engine/SiteStoreyQuantities.h"
#include "engine/Units.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcElementCompositionEnum.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcSite.h"

using Corvane::IFC::CBuilding;
using Corvane::IFC::CFloor;
using Corvane::IFC::CFloorServices;
using Corvane::IFC::CModelRef2Spatial;
using Corvane::IFC::CSpatialStructureElement;

namespace {

constexpr int NAME_CHARS = 1024;  // 1,023 characters used at most

VNTarquenModel* CurrentModel() { return CurrentModelContext_get()->model; }

// Without a model, or with a model lacking a design, entities go to the current Rose design.
RoseDesign* ModelDesign() {
  VNTarquenModel* model = CurrentModel();
  return model && model->design ? model->design : RoseDesign::Current();
}

// Without a model the scale is 1.0. After AddDefaultObjects it is host units per file length unit.
double ModelScale() {
  VNTarquenModel* model = CurrentModel();
  return model ? model->uorScale : 1.0;
}

std::string NameOf(CSpatialStructureElement* element) {
  // The zeroed buffer makes an element whose GetName writes nothing give an empty string, which
  // callers take as having no name.
  wchar_t name[NAME_CHARS] = {};
  element->GetName(name, NAME_CHARS);
  return wcs2ifc_Utf8(name);
}

// The active design file's name without folder and extension.
std::string DesignFileName() {
  wchar_t path[NAME_CHARS] = {}, name[NAME_CHARS] = {};
  // On failure the name is empty. A path ending in "plan.dat" gives "plan".
  if (hsaModelRef_getFileName(hsaModelRef_getActive(), path, NAME_CHARS) != 0) return {};
  _wsplitpath_s(path, nullptr, 0, nullptr, 0, name, NAME_CHARS, nullptr, 0);
  return wcs2ifc_Utf8(name);
}

// GlobalId and owner history, then into the model.
template <class T>
T* Made(T* entity) {
  entity->InitGlobalIdAndOwner();
  return entity;
}
void AddToModel(ifc2x3::IfcRoot* entity) { VNTarquenModel::AddRoot(CurrentModel(), entity); }

// Rows destroys the list together with its entries (second argument true) on every return path of
// its owner.
struct ListDeleter {
  void operator()(ListModel* list) const { hsaListModel_destroy(list, true); }
};
using Rows = std::unique_ptr<ListModel, ListDeleter>;

}  // namespace

// Null when the element is null, its descriptor cannot be read or the chain is empty. Otherwise
// the caller owns the list and destroys it, either through Rows or by handing it to the site and
// storey quantities. The scale given by the caller is the one applied.
ListModel* SpatialStructureData_PropertyRows(CSpatialStructureElement* element, double scale) {
  KCElementDescr* chain = nullptr;
  double ownScale = 1.0;
  if (!element || element->GetElementDescr(&chain, &ownScale) != 0 || !chain) return nullptr;
  ListModel* rows = hsaListModel_create(7);
  // An element without data groups still gives its (empty) list.
  VNIfcDataGroup_buildListModelFromDataGroup(rows, chain, true, scale, true);
  hsaElmdscr_freeAll(&chain);
  return rows;
}

// Assignments and floor services are loaded once per data set. Every later lookup
// (ResolveModelElement, PerElementRecord, GetProject) reads them.
SpatialStructureData::SpatialStructureData()
    : m_modelAssignments(std::make_unique<CModelRef2Spatial>()), m_floorServices(std::make_unique<CFloorServices>()) {
  m_modelAssignments->Load(0);
  m_floorServices->Init();
}

SpatialStructureData::~SpatialStructureData() = default;

// Must run before products are placed. It records the host site with the IfcSite made here, so
// FindOrCreateRecord later finds that record and makes no second site.
void SpatialStructureData::AddDefaultObjects() {
  RoseDesign* design = ModelDesign();
  VNTarquenModel* model = CurrentModel();
  m_project = Made(ifc2x3::IfcProject::Create(design));
  m_project->SetRequestedType(kSpatialVoidClass, L"");
  if (model) {
    // Units are made anew for this project.
    ProjectUnits_Free(model->projectUnits);
    model->projectUnits = ProjectUnits_CreateForExport(design, m_project);
    // From host units per metre to host units per file length unit.
    model->uorScale *= VNTarquenModel::LengthUnitToMeters(model);
  }
  Corvane::IFC::CProject* hostProject = m_floorServices->GetProject();
  // A project is named (a rule of the schema): after the host project, else after the design file.
  if (const std::string name = hostProject ? NameOf(hostProject) : std::string(); !name.empty()) {
    m_project->Name(name);
    m_project->Description(name);
    m_project->LongName(name);
  } else {
    m_project->Name(DesignFileName());
  }
  // The host project's rows are applied at the updated scale, and Rows frees them afterwards.
  if (Rows rows{SpatialStructureData_PropertyRows(hostProject, ModelScale())}) m_project->SetFromListModel(rows.get());
  AddToModel(m_project);

  auto* site = Made(ifc2x3::IfcSite::Create(design));
  AddToModel(site);
  site->SetRequestedType(kSpatialVoidClass, L"");
  Corvane::IFC::CSite* hostSite = hostProject ? hostProject->GetSite() : nullptr;
  // The key is the host site even when it is null. The check keeps a record that was already
  // there.
  if (!FindRecord(hostSite)) InsertRecord(hostSite, site);
  // Named as the building is, after the host's site.
  if (const std::string name = hostSite ? NameOf(hostSite) : std::string(); !name.empty()) {
    site->Name(name);
    site->Description(name);
    site->LongName(name);
  }

  auto* aggregation = Made(ifc2x3::IfcRelAggregates::Create(design));
  AddToModel(aggregation);
  aggregation->RelatingObject(m_project);
  aggregation->init_RelatedObjects().add(site);

  // These rows are handed to the site quantities instead of being freed here.
  if (hostSite && model && model->siteStoreyQuantities)
    if (ListModel* rows = SpatialStructureData_PropertyRows(hostSite, ModelScale()))
      model->siteStoreyQuantities->AddSiteRows(rows);
  site->CompositionType(ifc2x3::IfcElementCompositionEnum_ELEMENT);
  // The site has no parent placement, so it is the root of the placement tree.
  VNTarquenModel::SetIdentityPlacement(model, site, nullptr);

  // Latitude and longitude each come as four integers, the parts of an
  // IfcCompoundPlaneAngleMeasure, and are set only when the host gives a position.
  int latitude[4], longitude[4];
  if (vnhelper_GetSiteGeoPosition(latitude, longitude)) {
    auto lat = site->init_RefLatitude();
    auto lon = site->init_RefLongitude();
    for (int i = 0; i < 4; ++i) {
      lat.push_back(static_cast<int64_t>(latitude[i]));
      lon.push_back(static_cast<int64_t>(longitude[i]));
    }
  }
  // The site's own rows (Elevation) may set it again when the export finishes.
  if (const std::optional<double> elevation = hostdata::SiteElevation(hsaModelRef_getActive());
      elevation && model && model->uorScale > 0.0)
    site->SetElevation(*elevation / model->uorScale);
}

// Null when the element has no record. A null element is a valid key.
SpatialRecord* SpatialStructureData::FindRecord(CSpatialStructureElement* element) {
  const auto it = m_records.find(element);
  return it != m_records.end() ? it->second : nullptr;
}

SpatialRecord* SpatialStructureData::InsertRecord(CSpatialStructureElement* element,
                                                  ifc2x3::IfcSpatialStructureElement* entity) {
  // A second insert for the same element replaces its entry in m_records.
  SpatialRecord& record = m_recordList.emplace_back();
  record.element = element;
  record.entity = entity;
  m_records[element] = &record;
  return &record;
}

SpatialRecord* SpatialStructureData::FindOrCreateRecord(CSpatialStructureElement* element) {
  // The order of checks matters: first an existing record, then the project redirected to the
  // site, then floor before building. An element of neither kind gets a record with a null entity,
  // which relates nothing later.
  if (SpatialRecord* record = FindRecord(element)) return record;
  // A model assigned to the project itself goes to the site: the project is no
  // spatial structure element, and a relationship needs its relating side.
  if (Corvane::IFC::CProject* project = m_floorServices->GetProject();
      element && element == project && project->GetSite())
    if (SpatialRecord* site = SiteRecord(true)) return site;
  ifc2x3::IfcSpatialStructureElement* entity = nullptr;
  // Making a storey asks for its building's record, and making a building asks for the site
  // record. A chain with no site entity therefore leaves null entities all the way down.
  if (CFloor* floor = element ? element->GetFloor() : nullptr)
    entity = MakeStorey(floor);
  else if (CBuilding* building = element ? element->GetBuilding() : nullptr)
    entity = MakeBuilding(building);
  return InsertRecord(element, entity);
}

// With create false the site record is only looked up. With create true it is made when missing,
// and a site made that way has no entity.
SpatialRecord* SpatialStructureData::SiteRecord(bool create) {
  Corvane::IFC::CProject* project = m_floorServices->GetProject();
  Corvane::IFC::CSite* site = project ? project->GetSite() : nullptr;
  if (!site) return nullptr;
  return create ? FindOrCreateRecord(site) : FindRecord(site);
}

ifc2x3::IfcSpatialStructureElement* SpatialStructureData::MakeBuilding(CBuilding* host) {
  SpatialRecord* site = SiteRecord(true);
  // Without a site entity the building is not made, and neither are its storeys.
  if (!site || !site->entity) return nullptr;
  VNTarquenModel* model = CurrentModel();
  auto* building = Made(ifc2x3::IfcBuilding::Create(ModelDesign()));
  building->SetRequestedType(kSpatialVoidClass, L"");
  building->CompositionType(ifc2x3::IfcElementCompositionEnum_ELEMENT);
  const std::string name = NameOf(host);
  building->Name(name);
  building->Description(name);
  building->LongName(name);
  // The elevation comes from the host, also for a building without property rows.
  if (model && model->siteStoreyQuantities)
    model->siteStoreyQuantities->AddBuildingRows(building, SpatialStructureData_PropertyRows(host, ModelScale()),
                                                 host->GetBaseElevationUOR());
  // The site's single aggregation collects every building.
  Aggregation(*site)->init_RelatedObjects().add(building);
  VNTarquenModel::SetIdentityPlacement(model, building, site->entity);
  AddToModel(building);
  return building;
}

ifc2x3::IfcSpatialStructureElement* SpatialStructureData::MakeStorey(CFloor* host) {
  // The building record is found or made first. Without its entity the storey would have nothing
  // to aggregate it.
  SpatialRecord* building = host->GetBuilding() ? FindOrCreateRecord(host->GetBuilding()) : nullptr;
  if (!building || !building->entity) return nullptr;
  VNTarquenModel* model = CurrentModel();
  auto* storey = Made(ifc2x3::IfcBuildingStorey::Create(ModelDesign()));
  storey->SetRequestedType(kSpatialVoidClass, L"");
  storey->CompositionType(ifc2x3::IfcElementCompositionEnum_ELEMENT);
  const std::string name = NameOf(host);
  wchar_t description[NAME_CHARS] = {};
  host->GetFloorDescription(description, NAME_CHARS);
  storey->Name(name);
  storey->LongName(name);
  storey->Description(wcs2ifc_Utf8(description));
  // A storey's elevation is the floor level it is placed at, as in the IFC4 views.
  const double elevation = host->GetElevationUOR();
  if (model && model->siteStoreyQuantities)
    model->siteStoreyQuantities->AddStoreyRows(storey, SpatialStructureData_PropertyRows(host, ModelScale()),
                                               elevation);
  Aggregation(*building)->init_RelatedObjects().add(storey);
  Transform up = Transform::Identity();
  // form3d[2][3] is the z translation, so a floor at 3000 host units places the storey 3000 above
  // its building's placement.
  up.form3d[2][3] = elevation;
  VNTarquenModel::SetObjectPlacement(model, storey, &up, building->entity);
  AddToModel(storey);
  return storey;
}

// One aggregation per record, reused for every later child and named after the entity when the
// entity has a name.
ifc2x3::IfcRelAggregates* SpatialStructureData::Aggregation(SpatialRecord& record) {
  if (!record.aggregation) {
    record.aggregation = Made(ifc2x3::IfcRelAggregates::Create(ModelDesign()));
    AddToModel(record.aggregation);
    record.aggregation->RelatingObject(record.entity);
    if (record.entity && record.entity->isset_Name()) record.aggregation->Name(record.entity->Name());
  }
  return record.aggregation;
}

// One containment per record, made on first need and reused for every contained product.
ifc2x3::IfcRelContainedInSpatialStructure* SpatialStructureData::Containment(SpatialRecord& record) {
  if (!record.containment) {
    record.containment = Made(ifc2x3::IfcRelContainedInSpatialStructure::Create(ModelDesign()));
    AddToModel(record.containment);
    record.containment->RelatingStructure(record.entity);
  }
  return record.containment;
}

CSpatialStructureElement* SpatialStructureData::ResolveModelElement(PlxModelRef* model) {
  // A model whose assignment is not known is treated as fitted per model.
  return hostdata::SpatialElementOfModel(*m_modelAssignments, *m_floorServices, model, nullptr,
                                         hostdata::OnUnknownAssignment::kBestFitPerModel);
}

// Used only for models assigned best fit per element. The current element's six-integer index
// range (low x, y, z, then high) is the box the building fits to a floor. Null when there is no
// element, no assignment or no building.
SpatialRecord* SpatialStructureData::PerElementRecord(PlxModelRef* model) {
  vnidlist* ids = nullptr;
  CModelRef2Spatial::HowToUse how = CModelRef2Spatial::BestFitPerModel;
  if (!m_modelAssignments->GetAssignment(model, ids, how) || how != CModelRef2Spatial::BestFitPerElement)
    return nullptr;
  CSpatialStructureElement* element = ids ? m_floorServices->GetSpatialStructureElement(ids) : nullptr;
  CBuilding* building = element ? element->GetBuilding() : nullptr;
  if (!building || !m_currentElement) return nullptr;
  int64_t index[6];
  if (Corvane::PlxPlatform::ElementHandle(m_currentElement).GetIndexRange(index) != 0) return nullptr;
  const DRange3d range{{static_cast<double>(index[0]), static_cast<double>(index[1]), static_cast<double>(index[2])},
                       {static_cast<double>(index[3]), static_cast<double>(index[4]), static_cast<double>(index[5])}};
  CFloor* floor = building->FindBestFitFloor(model, &range);
  return floor ? FindOrCreateRecord(floor) : nullptr;
}

SpatialRecord* SpatialStructureData::ResolveCurrentRecord() {
  PlxModelRef* model = m_currentElement ? m_currentElement->modelRef : hsaModelRef_getActive();
  // The model's default record is resolved again only when the model changes. m_lastModelKnown
  // tells a first call apart from a call where the cached model is null. The system group follows
  // the same change.
  if (!m_lastModelKnown || model != m_lastModel) {
    CSpatialStructureElement* element = ResolveModelElement(model);
    m_modelDefaultRecord = element ? FindOrCreateRecord(element) : nullptr;
    m_lastModel = model;
    m_lastModelKnown = true;
    UpdateSystemGroup(model);
  }
  // Without a default record for the model, the per-element floor is worked out on every call,
  // because it depends on the current element.
  m_currentRecord = m_modelDefaultRecord ? m_modelDefaultRecord : PerElementRecord(model);
  return m_currentRecord;
}

void SpatialStructureData::ModelRefStartEnd(PlxModelRef* model) {
  // Only products exported before a model's end can be members of its named groups. The groups of
  // a model not walked are in the data set already (a resumed export's copy) or have none.
  if (!model && m_currentModel && !m_currentModelSkipped) ExportNamedGroups(m_currentModel);
  m_currentModel = model;
  m_currentModelSkipped = false;
  m_currentSystem = nullptr;
  m_pendingSystemReference = nullptr;
}

void SpatialStructureData::ElementStartEnd(KCElementDescr* element) {
  // Each element starts without a record, and one is set by resolving or by SetCurrentStructure.
  m_currentElement = element;
  m_currentRecord = nullptr;
}

void SpatialStructureData::AddToSpatialStructure(ifc2x3::IfcProduct* product, bool resolve) {
  if (!product) return;
  // With resolve false, the record chosen through SetCurrentStructure, if any, is used.
  if (resolve) ResolveCurrentRecord();
  auto* spatial = rose_cast<ifc2x3::IfcSpatialStructureElement>(product);
  // A record without entity relates nothing: no relationship without its relating side. A space
  // must be part of a structure all the same: in a design without storeys it is the site's.
  SpatialRecord* record = m_currentRecord && m_currentRecord->entity ? m_currentRecord : nullptr;
  // Only spatial products fall back to the first record whose entity is a site other than the
  // product itself.
  if (!record && spatial)
    for (SpatialRecord& candidate : m_recordList)
      if (rose_cast<ifc2x3::IfcSite>(candidate.entity) && candidate.entity != spatial) {
        record = &candidate;
        break;
      }
  // Spatial elements are aggregated under the record's entity, and other products go into its
  // containment.
  if (spatial && record)
    Aggregation(*record)->init_RelatedObjects().add(spatial);
  else if (record)
    record->elements.Add(Containment(*record)->init_RelatedElements().get(), product);
  // The product joins the current system even when no record was found.
  JoinCurrentSystem(product);
}

ifc2x3::IfcSpatialStructureElement* SpatialStructureData::GetCurrentStructure() {
  SpatialRecord* record = ResolveCurrentRecord();
  return record ? record->entity : nullptr;
}

// Returns the entity that was current before, so a caller can put it back. An entity with no
// record leaves no current record.
ifc2x3::IfcSpatialStructureElement* SpatialStructureData::SetCurrentStructure(
    ifc2x3::IfcSpatialStructureElement* entity) {
  ifc2x3::IfcSpatialStructureElement* before = m_currentRecord ? m_currentRecord->entity : nullptr;
  m_currentRecord = nullptr;
  if (entity)
    for (SpatialRecord& record : m_recordList)
      if (record.entity == entity) {
        m_currentRecord = &record;
        break;
      }
  return before;
}

// The first record whose host name matches, ignoring case, wins. Records without a host element,
// or a null name, match nothing. When nothing matches, the last building in record order is
// returned, else the site.
ifc2x3::IfcSpatialStructureElement* SpatialStructureData::FindStructureByName(const wchar_t* name) {
  ifc2x3::IfcSpatialStructureElement* lastBuilding = nullptr;
  wchar_t own[NAME_CHARS];
  for (SpatialRecord& record : m_recordList) {
    if (record.element) {
      own[0] = L'\0';
      record.element->GetName(own, NAME_CHARS);
      if (name && _wcsicmp(own, name) == 0) return record.entity;
    }
    if (rose_cast<ifc2x3::IfcBuilding>(record.entity)) lastBuilding = record.entity;
  }
  return lastBuilding ? lastBuilding : GetSite();
}

ifc2x3::IfcSite* SpatialStructureData::GetSite() {
  SpatialRecord* site = SiteRecord(false);
  return site ? rose_cast<ifc2x3::IfcSite>(site->entity) : nullptr;
}

// Without a project made here, the first project already in the design is used.
ifc2x3::IfcProject* SpatialStructureData::GetProject() { return m_project ? m_project : FirstProject(ModelDesign()); }

// Returns the smallest non-negative rise from the element's lowest z to any floor of its building.
// With low z at 2500 and floors at 0, 3000 and 6000, the heights are -2500, 500 and 3500, so the
// result is 500. Returns 0 when nothing resolves and -1 when every floor lies below.
double SpatialStructureData::GetHeightToNextFloor() {
  if (!m_currentElement || !ResolveCurrentRecord() || !m_currentRecord->element) return 0.0;
  CBuilding* building = m_currentRecord->element->GetBuilding();
  Corvane::IFC::CFloorIterator* floors = building ? building->GetFloorIterator() : nullptr;
  if (!floors) return 0.0;
  DPoint3d low{}, high{};
  hsaElmdscr_computeRange(&low, &high, m_currentElement);
  double best = -1.0;
  for (CFloor* floor = floors->GetItratrFirstFloor(); floor; floor = floors->GetItratrNextFloor()) {
    const double height = floor->GetElevationUOR() - low.z;
    if (height >= 0.0 && (best < 0.0 || height < best)) best = height;
  }
  return best;
}

// After this, the next resolve works out the model's record and system again.
void SpatialStructureData::ForgetCurrent() {
  m_lastModel = nullptr;
  m_lastModelKnown = false;
  m_modelDefaultRecord = nullptr;
  m_currentRecord = nullptr;
  m_currentSystem = nullptr;
  m_pendingSystemReference = nullptr;
}

VNTarquenResult VNTarquenModel_addDefaultObjs(VNTarquenModel* model) {
  // CurrentModelScope makes the model current, so CurrentModel and ModelDesign inside the call see
  // it.
  CurrentModelScope scope(model, nullptr);
  // Only a model that is open for writing and holds spatial data gets the default objects.
  if (model && model->open && model->forWrite && model->spatialStructure) model->spatialStructure->AddDefaultObjects();
  return VNTarquen_FAILURE;
}

VNTarquenResult VNTarquenModel_modelRefStartEnd(VNTarquenModel* model, PlxModelRef* modelRef) {
  CurrentModelScope scope(model, nullptr);
  if (!model || !model->spatialStructure) return VNTarquen_FAILURE;
  model->spatialStructure->ModelRefStartEnd(modelRef);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_elementStartEnd(VNTarquenModel* model, KCElementDescr* element) {
  CurrentModelScope scope(model, element);
  if (!model || !model->spatialStructure) return VNTarquen_FAILURE;
  model->spatialStructure->ElementStartEnd(element);
  return VNTarquen_SUCCESS;
}

namespace {

// The value of the row at that path into the buffer, only when there is one.
void CopyRowValue(ListModel* rows, const wchar_t* path, wchar_t* out, int chars) {
  // The buffer is left unchanged when the row is missing or empty.
  const wchar_t* value = nullptr;
  if (!out || chars <= 0 || DataGroupListModel_getPropertyByPath(rows, path, &value, nullptr, nullptr, nullptr) != 0 ||
      !value || !*value)
    return;
  // Truncates to fit the buffer: a 10-character value with chars 5 copies 4 characters and the
  // terminator.
  const size_t n = std::min(std::wcslen(value), static_cast<size_t>(chars - 1));
  std::wmemcpy(out, value, n);
  out[n] = L'\0';
}

}  // namespace

VNTarquenResult VNTarquenModel_GetSpatialInfo(wchar_t* projectName, wchar_t* siteName, wchar_t*, wchar_t* address1,
                                              wchar_t* postalBox, wchar_t* city, wchar_t* region, wchar_t* postalCode,
                                              wchar_t* country, int bufferChars) {
  // Uses floor services of its own, independent of any export in progress, and reads the rows at
  // scale 1.0.
  CFloorServices services;
  services.Init();
  Corvane::IFC::CProject* project = services.GetProject();
  Rows projectRows{project ? SpatialStructureData_PropertyRows(project, 1.0) : nullptr};
  // Fails only when the project has no rows. Buffers without a row stay as the caller filled them.
  if (!projectRows) return VNTarquen_FAILURE;
  CopyRowValue(projectRows.get(), L"ProjectName", projectName, bufferChars);
  // A site without rows leaves all the site and address buffers untouched, while the call still
  // succeeds.
  if (Rows siteRows{SpatialStructureData_PropertyRows(project->GetSite(), 1.0)}) {
    const struct {
      const wchar_t* path;
      wchar_t* out;
    } fields[] = {{L"&SiteName", siteName}, {L"Address1", address1},     {L"PostalBox", postalBox}, {L"City", city},
                  {L"Region", region},      {L"PostalCode", postalCode}, {L"Country", country}};
    for (const auto& field : fields) CopyRowValue(siteRows.get(), field.path, field.out, bufferChars);
  }
  return VNTarquen_SUCCESS;
}
