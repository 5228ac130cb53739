/*
 * Wraps the framework's loadable spatial entities in owning objects: a CProject makes one CSite
 * from the site list it is given, the site makes a CBuildingIterator with one CBuilding per
 * building node, and each building makes a CFloorIterator that flattens nested sub-floors into one
 * list. Each object deletes what it created, so the tree lives and dies with its CProject.
 * CFloorServices::Init rebuilds the tree from the application's project, and
 * GetSpatialStructureElement then searches it by id list. Names are copied with a cut reported
 * once per field of an element, and elevations are converted from master units to UORs of the
 * active model.
 */
#include <zephrin/SpatialStructure.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/spatial.h>
#include <hsa/port/text.h>
#include <zephrin/VnHelper.h>

namespace Corvane::IFC {

namespace {

// Floors whose elevations differ by no more than this keep their listed order when GetSortedFloors
// sorts them.
constexpr double SAME_ELEVATION = 1e-7;
// A range at most this tall counts as flat, so FindBestFitFloor places it by containment rather
// than by dividing by its near-zero height.
constexpr double FLAT_HEIGHT = 1e-10;

// What a cut text is reported as: its field, the kind and ids of its element, and whether a cut
// of that field was reported already.
struct CutNote {
  const wchar_t* field;
  const wchar_t* kind;
  vnidlist* ids;
  // Points at the owning element's flag; CopyNames sets it once a cut was reported, and later
  // reads of that field then copy silently.
  bool* reported;
};

// "storey 9004": a spatial structure element in a message.
std::wstring Owner(const wchar_t* kind, vnidlist* ids) {
  std::wstring owner = kind;
  wchar_t* text = nullptr;
  // The id text is appended only when the list yields one; otherwise the owner is the kind alone.
  if (ids && hsaVNIdList_getString(ids, &text) == 0 && text) owner.append(L" ").append(text);
  // The host's text is freed whenever it was returned, whether or not the call reported success.
  if (text) hsaVNIdClass_freeMem(text);
  return owner;
}

// Takes the list over: joins it with ".", copies what fits and frees both. The first cut of a
// field of an element is reported, later reads of it stay quiet.
void CopyNames(vnwstringlist* names, wchar_t* out, int size, const CutNote& note) {
  if (!out || size < 1) return;
  // Emptied first, so a failed join or a null list leaves an empty string rather than stale text.
  out[0] = L'\0';
  if (!names) return;
  wchar_t* text = nullptr;
  if (hsaVNWStringList_getWideCharString(names, L".", &text) == 0 && text) {
    const auto units = static_cast<std::size_t>(size);
    // With size 8, a text of 7 UTF-16 units fits with its terminator and is copied plainly; one of
    // 8 units is cut, and the cut is reported unless one was reported already.
    if (*note.reported || pw::Utf16Length(text) < units)
      pw::CopyTruncUtf16(out, units, text);
    else
      *note.reported = vnhelper_CopyCutText(out, units, text, note.field, Owner(note.kind, note.ids).c_str());
  }
  if (text) hsaVNWStringClass_freeMem(text);
  // The list is freed here in every path past the buffer check, so callers hand it over and never
  // free it themselves.
  hsaVNWStringList_free(&names);
}

template <class Get>
void EntityName(vnloadableentity* entity, Get get, wchar_t* out, int size, const CutNote& note) {
  // The buffer is emptied even for a missing entity, so each GetName leaves a valid string.
  if (out && size >= 1) out[0] = L'\0';
  if (entity) CopyNames(get(entity), out, size, note);
}

template <class Get>
int EntityDescr(vnloadableentity* entity, Get get, KCElementDescr** out, double* scale) {
  // Both outputs are reset before any check, so a caller sees a null descriptor and a scale of 1.0
  // on HSA_ERROR.
  if (out) *out = nullptr;
  if (scale) *scale = 1.0;
  if (!entity || !out) return HSA_ERROR;
  return get(entity, out, scale);
}

double ToUors(double master) {
  double uors = 0.0;
  // A failed conversion yields 0.0, the same value a missing entity gives.
  if (hsaCnv_masterUnitsToUors(&uors, master, hsaModelRef_getActive()) != 0) return 0.0;
  return uors;
}

}  // namespace

// --- CFloor ---------------------------------------------------------------

CFloor::CFloor(vnloadableentity* floor, CBuilding* building) : m_entity(floor), m_building(building) {}

void CFloor::GetName(wchar_t* out, int size) {
  EntityName(m_entity, hsaVNLoadableFloor_getName, out, size, {L"Name", L"storey", GetID(), &m_nameCutReported});
}

void CFloor::GetFloorDescription(wchar_t* out, int size) {
  EntityName(m_entity, hsaVNLoadableFloor_getDescription, out, size,
             {L"Description", L"storey", GetID(), &m_descriptionCutReported});
}

int CFloor::GetElementDescr(KCElementDescr** out, double* scale) {
  return EntityDescr(m_entity, hsaVNLoadableFloor_getElmDscr, out, scale);
}

vnidlist* CFloor::GetID() { return m_entity ? hsaVNLoadableFloor_getIdList(m_entity) : nullptr; }

double CFloor::GetElevationUOR() { return m_entity ? ToUors(hsaVNLoadableFloor_getElevation(m_entity)) : 0.0; }

double CFloor::GetBaseElevationUOR() { return m_entity ? ToUors(hsaVNLoadableFloor_getBaseElevation(m_entity)) : 0.0; }

// --- CFloorIterator -------------------------------------------------------

CFloorIterator::CFloorIterator(vnloadableentitylist* floors, CBuilding* building) : m_list(floors) {
  // The cursor is set only after the list is filled, because push_back may reallocate and
  // invalidate an earlier iterator.
  FillFloorList(floors, building);
  m_cursor = m_floors.begin();
}

CFloorIterator::~CFloorIterator() {
  for (CFloor* floor : m_floors) delete floor;
}

void CFloorIterator::FillFloorList(vnloadableentitylist* floors, CBuilding* building) {
  // Walks the sibling list; each floor's sub-floors are added right after it, depth first.
  for (vnloadableentitylist* node = floors; node; node = hsaVNLoadableFloorList_getNext(node)) {
    vnloadableentity* floor = hsaVNLoadableFloorList_getLoadableFloor(node);
    const int type = hsaVNLoadableFloor_getFloorType(floor);
    // Only floors of type 1 or 4 are kept, but the sub-floors of every floor are still searched.
    if (type == 1 || type == 4) m_floors.push_back(new CFloor(floor, building));
    if (vnloadableentitylist* sub = hsaVNLoadableFloor_getSubFloorList(floor)) FillFloorList(sub, building);
  }
}

CFloor* CFloorIterator::GetItratrFirstFloor() {
  // The cursor belongs to the iterator, so restarting here also restarts any walk in progress over
  // the same iterator.
  m_cursor = m_floors.begin();
  return GetItratrNextFloor();
}

CFloor* CFloorIterator::GetItratrNextFloor() {
  if (m_cursor == m_floors.end()) return nullptr;
  return *m_cursor++;
}

// --- CBuilding ------------------------------------------------------------

CBuilding::CBuilding(vnloadableentitylist* node)
    : m_floors(nullptr), m_entity(node ? hsaVNLoadableBuildingList_getLoadableBuilding(node) : nullptr) {
  // The floor iterator is made even without an entity, so m_floors is never null after
  // construction.
  m_floors = new CFloorIterator(m_entity ? hsaVNLoadableBuilding_getFloorList(m_entity) : nullptr, this);
}

CBuilding::~CBuilding() { delete m_floors; }

void CBuilding::GetName(wchar_t* out, int size) {
  EntityName(m_entity, hsaVNLoadableBuilding_getName, out, size, {L"Name", L"building", GetID(), &m_nameCutReported});
}

int CBuilding::GetElementDescr(KCElementDescr** out, double* scale) {
  return EntityDescr(m_entity, hsaVNLoadableBuilding_getElmDscr, out, scale);
}

vnidlist* CBuilding::GetID() { return m_entity ? hsaVNLoadableBuilding_getIdList(m_entity) : nullptr; }

double CBuilding::GetBaseElevationUOR() {
  return m_entity ? ToUors(hsaVNLoadableBuilding_getBaseElevation(m_entity)) : 0.0;
}

// Appends to out without clearing it; walks the floors with the iterator's cursor.
void CBuilding::GetSortedFloors(CFloorList& out) {
  if (!m_floors) return;
  std::vector<std::pair<CFloor*, double>> floors;
  for (CFloor* floor = m_floors->GetItratrFirstFloor(); floor; floor = m_floors->GetItratrNextFloor())
    floors.emplace_back(floor, floor->GetElevationUOR());
  std::stable_sort(floors.begin(), floors.end(),
                   [](const auto& a, const auto& b) { return a.second - b.second > SAME_ELEVATION; });
  for (const auto& entry : floors) out.Append(entry.first);
}

CFloor* CBuilding::FindBestFitFloor(PlxModelRef* model, const DRange3d* range) {
  CFloorList sorted;
  GetSortedFloors(sorted);
  // Returns null only when the building has no kept floors.
  if (sorted.Floors().empty()) return nullptr;
  // Lowest first from here on.
  std::vector<std::pair<CFloor*, double>> floors;
  for (auto it = sorted.Floors().rbegin(); it != sorted.Floors().rend(); ++it)
    floors.emplace_back(*it, (*it)->GetElevationUOR());
  // The highest floor is the answer when no range is known or no floor fits better.
  CFloor* highest = floors.back().first;

  DRange3d modelRange{};
  if (!range && model && hsaModelRef_getRange(model, &modelRange, -1, nullptr, false) == 0) range = &modelRange;
  // No range given and none from the model: the highest floor.
  if (!range) return highest;

  const double zLow = range->low.z;
  const double zHigh = range->high.z;
  const double height = zHigh - zLow;
  const std::size_t last = floors.size() - 1;
  // Each floor's band runs from its elevation to the next floor's, the lowest unbounded below and
  // the highest unbounded above; the first band holding the flat range wins. With floors at 0,
  // 3000 and 6000, z at 3500 gives the floor at 3000, and z at exactly 3000 gives the floor at 0
  // because both limits are inclusive.
  if (height <= FLAT_HEIGHT) {
    for (std::size_t i = 0; i < floors.size(); ++i) {
      const bool aboveBase = i == 0 || floors[i].second <= zHigh;
      const bool belowNext = i == last || zLow <= floors[i + 1].second;
      if (aboveBase && belowNext) return floors[i].first;
    }
    return highest;
  }
  // Each band is clipped to the range and measured as a fraction of its height; the largest
  // fraction wins, and ties keep the lower floor because the test is strict. With floors at 0,
  // 3000 and 6000 and a range from 2000 to 5000, the fractions are 1/3, 2/3 and negative, so the
  // floor at 3000 is chosen.
  CFloor* best = highest;
  double bestFraction = 0.0;
  for (std::size_t i = 0; i < floors.size(); ++i) {
    double lower = zLow;
    if (i != 0 && floors[i].second > zLow) lower = floors[i].second;
    double upper = zHigh;
    if (i != last && floors[i + 1].second < zHigh) upper = floors[i + 1].second;
    const double fraction = (upper - lower) / height;
    if (fraction > bestFraction) {
      bestFraction = fraction;
      best = floors[i].first;
    }
  }
  return best;
}

// --- CBuildingIterator ----------------------------------------------------

CBuildingIterator::CBuildingIterator(vnloadableentitylist* buildings) : m_list(buildings) {
  // One CBuilding per list node, in list order; each builds its own floor list at once.
  for (vnloadableentitylist* node = buildings; node; node = hsaVNLoadableBuildingList_getNext(node))
    m_buildings.push_back(new CBuilding(node));
  m_cursor = m_buildings.begin();
}

CBuildingIterator::~CBuildingIterator() {
  for (CBuilding* building : m_buildings) delete building;
}

// Shares the cursor with GetNextBuildingObj, so a restart resets any walk in progress.
CBuilding* CBuildingIterator::GetFirstBuildingObj() {
  m_cursor = m_buildings.begin();
  return GetNextBuildingObj();
}

CBuilding* CBuildingIterator::GetNextBuildingObj() {
  if (m_cursor == m_buildings.end()) return nullptr;
  return *m_cursor++;
}

// --- CSite and CProject ---------------------------------------------------

CSite::CSite(vnloadableentitylist* sites)
    : m_entity(sites ? hsaVNLoadableSiteList_getLoadableSite(sites) : nullptr),
      m_buildings(new CBuildingIterator(m_entity ? hsaVNLoadableSite_getBuildingList(m_entity) : nullptr)) {}

CSite::~CSite() { delete m_buildings; }

void CSite::GetName(wchar_t* out, int size) {
  EntityName(m_entity, hsaVNLoadableSite_getName, out, size, {L"Name", L"site", GetID(), &m_nameCutReported});
}

int CSite::GetElementDescr(KCElementDescr** out, double* scale) {
  return EntityDescr(m_entity, hsaVNLoadableSite_getElmDscr, out, scale);
}

vnidlist* CSite::GetID() { return m_entity ? hsaVNLoadableSite_getIdList(m_entity) : nullptr; }

CProject::CProject(vnloadableentitylist* projects) {
  // With no project list no site is created.
  if (!projects) return;
  m_entity = hsaVNLoadableProjectList_getLoadableProject(projects);
  m_sites = m_entity ? hsaVNLoadableProject_getSite(m_entity) : nullptr;
  // The site is made even when the project has no site list; it then has no entity and an empty
  // building list.
  m_site = new CSite(m_sites);
}

CProject::~CProject() { delete m_site; }

void CProject::GetName(wchar_t* out, int size) {
  EntityName(m_entity, hsaVNLoadableProject_getName, out, size, {L"Name", L"project", GetID(), &m_nameCutReported});
}

int CProject::GetElementDescr(KCElementDescr** out, double* scale) {
  return EntityDescr(m_entity, hsaVNLoadableProject_getElmDscr, out, scale);
}

vnidlist* CProject::GetID() { return m_entity ? hsaVNLoadableProject_getIdList(m_entity) : nullptr; }

// --- CFloorServices -------------------------------------------------------

CFloorServices::~CFloorServices() { delete m_project; }

void CFloorServices::Init() {
  // The old tree is deleted first, so any element pointer obtained before this call no longer
  // points into a live tree.
  delete m_project;
  m_project = nullptr;
  m_projects = hsaVNApplication_getProject(hsaVNApplicationClass_getSingleTon());
  m_project = new CProject(m_projects);
}

// Searches the project, the site, then each building followed by its floors, returning the first
// element whose id list compares equal; a null id never matches. It moves the building and floor
// cursors.
CSpatialStructureElement* CFloorServices::GetSpatialStructureElement(const vnidlist* id) {
  if (!m_project) return nullptr;
  auto same = [id](CSpatialStructureElement* e) {
    const vnidlist* own = e->GetID();
    return own && id && hsaVNIdList_compareAssoc(own, id) == 0;
  };
  if (same(m_project)) return m_project;
  CSite* site = m_project->GetSite();
  if (!site) return nullptr;
  if (same(site)) return site;
  CBuildingIterator* buildings = site->GetBuildingIterator();
  for (CBuilding* b = buildings ? buildings->GetFirstBuildingObj() : nullptr; b; b = buildings->GetNextBuildingObj()) {
    if (same(b)) return b;
    CFloorIterator* floors = b->GetFloorIterator();
    for (CFloor* f = floors ? floors->GetItratrFirstFloor() : nullptr; f; f = floors->GetItratrNextFloor())
      if (same(f)) return f;
  }
  return nullptr;
}

}  // namespace Corvane::IFC
