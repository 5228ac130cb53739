// The shared-geometry register of a model and its naming rules.
#include "engine/SharedGeometryMap.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/framework/ids.h>
#include <hsa/mech/mech.h>
#include <stepkit/rose.h>

#include "engine/CatalogDefaults.h"
#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationMap.h"

// These are the xpath prefixes whose catalog default rows decide whether mechanical elements may
// share geometry. The trailing null ends the list for StartsWithAny.
const wchar_t* const SharedGeometryMap_MECHANICAL_PATHS[] = {L"CustomParam", L"EndSpec", L"Properties/@LiningThickness",
                                                             L"Properties/@InsulationThickness", nullptr};

namespace {

bool HasText(const wchar_t* text) { return text && *text; }

// The prefix list must end with null. Matching is by prefix only, so "EndSpec/Left" matches
// "EndSpec".
bool StartsWithAny(const wchar_t* text, const wchar_t* const* prefixes) {
  for (const wchar_t* const* p = prefixes; *p; ++p)
    if (std::wcsncmp(text, *p, std::wcslen(*p)) == 0) return true;
  return false;
}

const wchar_t* Cell(ListModel* list, int row, int column) {
  return hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(list, row, column));
}

// Undefined: on; defined: its integer value.
int ReadShareByDataGroups() {
  std::wstring value;
  // A nonzero return from the configuration read counts as undefined, and sharing is on.
  if (hsaSystem_getCfgVar(value, L"IFC_EXP_SharedGeomByDG") != 0) return 1;
  // "0" turns sharing off. So does text that is not a number, since wcstol reads 0 from it.
  return std::wcstol(value.c_str(), nullptr, 10) != 0 ? 1 : 0;
}

}  // namespace

SharedGeometryMap::~SharedGeometryMap() {
  // Only the cached reference tables are destroyed here.
  for (auto& [name, table] : m_referenceValues) hsaListModel_destroy(table, true);
}

SharedGeometryMap* SharedGeometryMap_construct() { return new SharedGeometryMap(); }

int SharedGeometryMap_free(SharedGeometryMap** map) {
  // The pointer is taken by address so that the caller's pointer is set to null. The result is 0
  // whether or not anything was freed.
  if (!map || !*map) return 0;
  delete *map;
  *map = nullptr;
  return 0;
}

bool SharedGeometryMap::GetSharedName(vnwstringlist* givenName, KCElementDescr* element, ListModel* rows,
                                      wchar_t out[NAME_CHARS]) {
  if (!out) return false;
  // A given name wins. Its first string is cut to NAME_CHARS - 2 characters, and an empty list
  // gives an empty name that is still reported as found.
  if (givenName) {
    const wchar_t* first = hsaVNWStringList_getFirst(givenName);
    std::wcsncpy(out, first ? first : L"", NAME_CHARS - 2);
    out[NAME_CHARS - 2] = L'\0';
    return true;
  }
  if (!element || !rows) return false;
  // Elements whose mechanical type is 0 get no derived name.
  if (hsaBMechElementRef_getType(element->elementRef) == 0) return false;
  return MatchDataGroupValues(rows, SharedGeometryMap_MECHANICAL_PATHS, out);
}

bool SharedGeometryMap::MatchDataGroupValues(ListModel* rows, const wchar_t* const* paths, wchar_t out[NAME_CHARS]) {
  if (!rows || !paths || !out) return false;
  // A negative value means the configuration has not been read yet, so it is read once and then
  // kept.
  if (m_shareByDataGroups < 0) m_shareByDataGroups = ReadShareByDataGroups();
  if (!m_shareByDataGroups) return false;
  const wchar_t* catalogType = nullptr;
  const wchar_t* catalogItem = nullptr;
  if (!DataGroupListModel_getCatalogTypeAndItem(rows, &catalogType, &catalogItem)) return false;
  // For example, item "DN100" of type "Elbow" gives "DN100 (Elbow)". The name also keys the
  // reference cache, so all elements of one catalog item are compared against a single table.
  std::swprintf(out, NAME_CHARS, L"%ls (%ls)", catalogItem, catalogType);
  out[NAME_CHARS - 1] = L'\0';

  ListModel* reference = ReferenceValues(out, rows, catalogType, catalogItem, paths);
  if (!reference) return false;
  const int count = hsaListModel_getRowCount(reference);
  for (int i = 0; i < count; ++i) {
    const wchar_t* stored = Cell(reference, i, DG_VALUE);
    const wchar_t* own = DataGroupListModel_findPropertyValue(rows, Cell(reference, i, DG_PROPERTY_SET),
                                                              Cell(reference, i, DG_PROPERTY), nullptr);
    // An empty stored value requires the element to lack the property. Any other stored value
    // requires an equal own value. For stored "5", own "5" passes but a missing own value fails.
    // On failure out still holds the name.
    if (!HasText(stored) ? own != nullptr : !own || std::wcscmp(own, stored) != 0) return false;
  }
  return true;
}

ListModel* SharedGeometryMap::ReferenceValues(const wchar_t* name, ListModel* rows, const wchar_t* catalogType,
                                              const wchar_t* catalogItem, const wchar_t* const* paths) {
  // The first element asking for a name fixes that name's reference values. Later elements are
  // only compared against them.
  if (auto found = m_referenceValues.find(name); found != m_referenceValues.end()) return found->second;
  ListModel* table = DataGroupListModel_create(true);
  // Defaults are collected with the scale from the model's units to meters.
  const double scale = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  CatalogDefaultsCollector(scale).Collect(table, catalogType, catalogItem);
  // Without defaults (a type or item the catalog lacks) nothing tells the shapes apart: no sharing.
  if (hsaListModel_getRowCount(table) == 0) {
    hsaListModel_destroy(table, true);
    return nullptr;
  }
  // Rows are walked from the end, so removing one does not shift the rows still to be visited.
  for (int i = hsaListModel_getRowCount(table); i-- > 0;) {
    const wchar_t* xpath = Cell(table, i, DG_XPATH);
    if (!HasText(xpath) || !StartsWithAny(xpath, paths))
      hsaListModel_removeRow(table, hsaListModel_getRowAtIndex(table, i), true);
  }
  const int count = hsaListModel_getRowCount(table);
  for (int i = 0; i < count; ++i) {
    // Copies first: the row is rewritten in place.
    const std::wstring set = HasText(Cell(table, i, DG_PROPERTY_SET)) ? Cell(table, i, DG_PROPERTY_SET) : L"";
    const std::wstring property = HasText(Cell(table, i, DG_PROPERTY)) ? Cell(table, i, DG_PROPERTY) : L"";
    const std::wstring valueType = HasText(Cell(table, i, DG_VALUE_TYPE)) ? Cell(table, i, DG_VALUE_TYPE) : L"";
    const std::wstring xpath = Cell(table, i, DG_XPATH);
    // Each kept row's value becomes this first element's own value for that set and property,
    // which is null when it lacks it.
    const wchar_t* own = DataGroupListModel_findPropertyValue(rows, set.c_str(), property.c_str(), nullptr);
    DataGroupListModel_setProperty(table, own, -1.0, valueType.c_str(), nullptr, nullptr, property.c_str(), set.c_str(),
                                   L"", xpath.c_str());
  }
  // Only tables that have rows are cached. An empty result is collected afresh on the next call
  // with the same name.
  m_referenceValues[name] = table;
  return table;
}

SharedGeometryMap::Entry* SharedGeometryMap::FindRepresentationMap(const wchar_t* name) {
  // A null or unregistered name gives null.
  if (!name) return nullptr;
  auto found = m_maps.find(name);
  return found == m_maps.end() ? nullptr : &found->second;
}

SharedGeometryMap::Entry* SharedGeometryMap::AddRepresentationMap(const wchar_t* name,
                                                                  ifc2x3::IfcRepresentation* representation) {
  if (!name || !representation) return nullptr;
  RoseDesign* design = RoseDesign::Current();
  auto* map = ifc2x3::IfcRepresentationMap::Create(design);
  auto* origin = ifc2x3::IfcAxis2Placement3D::Create(design);
  if (!map || !origin) return nullptr;
  // The map's origin is a world placement, given through the 3D member of the IfcAxis2Placement
  // select.
  origin->SetToWorld();
  auto select = ifc2x3::IfcAxis2Placement::Create(design);
  select._IfcAxis2Placement3D(origin);
  map->MappingOrigin(select);
  map->MappedRepresentation(representation);
  // An existing entry under the same name is overwritten with the new representation and map.
  Entry& entry = m_maps[name];
  entry.representation = representation;
  entry.map = map;
  return &entry;
}
