/*
 * Collects plan quantities of the site, buildings and storeys during an export and writes them
 * into the data set when it finishes. Entries are filled from property rows (AddSiteRows,
 * AddBuildingRows, AddStoreyRows) or from descriptive plan shapes, and each entry owns its rows.
 * FinishExport must run last: it sorts the entries, writes elevations, base quantities and
 * property sets, and only then shifts storey and space elevations to be relative to the first
 * building. Dump and Read carry the whole table through a line-based state file whose block layout
 * is driven by kMetricLines, so both sides stay in step.
 */
#include "engine/SiteStoreyQuantities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/output.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/handles.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/spaces.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/RepresentationContexts.h"
#include "engine/Rounding.h"
#include "engine/UnitConversion.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcPhysicalQuantity.h"
#include "ifc2x3/IfcQuantityLength.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelDecomposes.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcSpatialStructureElement.h"

using Corvane::CvConsole;
using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Areas and perimeters at or below this count as not given; the unset value of each is -1.
constexpr double kQuantityEpsilon = 1e-7;
constexpr const wchar_t* kLength = L"bWorkingUnitsType";
constexpr const wchar_t* kArea = L"bAreaUnitsType";

// An elevation is set only when above the sentinel, which is the lowest value a float can hold.
bool IsSet(double elevation) { return elevation > SpatialMetrics::kUnsetElevation; }
bool Given(double value) { return value > kQuantityEpsilon; }

double Number(const wchar_t* text) { return text ? std::wcstod(text, nullptr) : 0.0; }

// Each byte becomes one wide character, with no multi-byte decoding; a null pointer gives an empty
// string.
std::wstring Wide(const char* utf8) {
  std::wstring out;
  for (const char* c = utf8; c && *c; ++c) out += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  return out;
}

// The spatial kind a descriptive shape's rows give: the first row whose catalog type is one.
std::wstring ShapeKind(ListModel* rows) {
  // Null rows count as zero rows, which gives the empty kind.
  const int count = rows ? hsaListModel_getRowCount(rows) : 0;
  for (int r = 0; r < count; ++r) {
    const wchar_t* type = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, r, DG_CATALOG_TYPE));
    if (!type) continue;
    // The first row whose catalog type is one of the four kinds decides; rows of other types are
    // passed over, and the empty string means no kind was found.
    for (const wchar_t* kind : {L"Project", L"Site", L"Building", L"Floor"})
      if (std::wcscmp(type, kind) == 0) return kind;
  }
  return L"";
}

// The decomposition relations of every whole, in design order, found in one pass over the relations:
// asking each structure for its referrers would keep the design's index of them for every instance.
using Decompositions = std::unordered_map<const RoseObject*, std::vector<ifc2x3::IfcRelDecomposes*>>;
// Relations whose relating object is null are left out; each whole keeps its relations in cursor
// order.
Decompositions DecompositionsOf(RoseDesign* design) {
  Decompositions wholes;
  RoseCursor relations(design, ifc2x3::IfcRelDecomposes::Domain());
  while (auto* relation = rose_cast<ifc2x3::IfcRelDecomposes>(relations.Next()))
    if (const RoseObject* whole = relation->RelatingObject()) wholes[whole].push_back(relation);
  return wholes;
}

// Finish-floor heights below the structure that holds the spaces are taken from the space's own
// elevation above it, never below 0.
void RepairFinishFloorHeights(const Decompositions& wholes, ifc2x3::IfcSpatialStructureElement* structure,
                              double storeyElevation) {
  // A structure that is the whole of no decomposition has no spaces to repair.
  const auto found = wholes.find(structure);
  if (found == wholes.end()) return;
  for (ifc2x3::IfcRelDecomposes* relation : found->second) {
    auto related = relation->RelatedObjects();
    for (size_t k = 0; k < related.size(); ++k) {
      // Related objects that are not spaces, or spaces without a FinishFloorHeight base quantity,
      // are left alone.
      auto* space = rose_cast<ifc2x3::IfcSpace>(related[k]);
      if (!space) continue;
      auto* height = rose_cast<ifc2x3::IfcQuantityLength>(space->FindQuantity("FinishFloorHeight", "BaseQuantities"));
      if (!height) continue;
      double value = RoundToMicro(height->LengthValue());
      // Only a negative height is replaced; zero and positive heights stay as they are.
      if (value >= 0.0) continue;
      // For example, a space at 2.95 under a storey at 3.0 gives -0.05, which is reported and then
      // clamped to 0; a space at 3.5 gives 0.5, kept as it is.
      value = RoundToMicro(space->GetElevation() - storeyElevation);
      if (value < -kSmallestNormalFloat)
        CMessageOut::Show(Priority::Info, MSG_FINISH_FLOOR_HEIGHT, Wide(space->Name()));
      height->LengthValue(std::max(value, 0.0));
    }
  }
}

// The crash-recovery state of the table.
constexpr const wchar_t* kStateHeader = L"** QTO Spatial Elements Data **";
constexpr const wchar_t* kStateSite = L"** QTO Site Data **";
// kStateLineChars is the longest line kept when reading, kStateCountChars the longest count line;
// the line buffer has room for that plus the line feed and the terminator.
constexpr int kStateLineChars = 1023, kStateCountChars = 255;

struct MetricLine {
  const wchar_t* label;
  double SpatialMetrics::*value;
  double unset;
};
// Both the dump and the read walk this table in order, so each metric's line sits at a fixed place
// in a block. A value is written as UNDEFINED when it is not above its unset value plus the
// epsilon, and read back as that unset value.
constexpr MetricLine kMetricLines[] = {
    {L"Elevation:", &SpatialMetrics::elevation, SpatialMetrics::kUnsetElevation},
    {L"TopElevation:", &SpatialMetrics::topElevation, SpatialMetrics::kUnsetElevation},
    {L"GrossPerim:", &SpatialMetrics::grossPerimeter, -1.0},
    {L"NetPerim:", &SpatialMetrics::netPerimeter, -1.0},
    {L"GrossArea:", &SpatialMetrics::grossArea, -1.0},
    {L"NetArea:", &SpatialMetrics::netArea, -1.0},
};

// One line without its line feed; at most `chars` characters are kept, the rest of a longer
// line is passed over so that the next read starts on the next line.
bool ReadStateLine(FILE* stream, std::wstring& line, int chars) {
  line.clear();
  wchar_t buffer[kStateLineChars + 2];
  bool any = false;
  // A line longer than the buffer arrives in several pieces; the loop goes on until a piece ends
  // in a line feed, so the rest is consumed but not kept.
  while (pw::Fgetws(buffer, kStateLineChars + 2, stream)) {
    any = true;
    std::wstring part = buffer;
    const bool ended = !part.empty() && part.back() == L'\n';
    if (ended) part.pop_back();
    // Text is only appended while the line is shorter than chars; later pieces are still read so
    // the stream ends up at the next line.
    if (line.size() < static_cast<size_t>(chars)) line += part.substr(0, chars - line.size());
    if (ended) break;
  }
  // False only when nothing at all was read, for example at the end of the stream.
  return any;
}

}  // namespace

// fromShape is cleared first so that any early return leaves the metrics marked as not measured.
void SpatialMetrics::SetFromShape(KCElementDescr* chain, bool report) {
  fromShape = false;
  KCElementDescr* shape = nullptr;
  // Cell headers and shared cells are entered through their components until the first shape,
  // shape with holes or complex shape. Any other element type stops the search, with a message
  // only when report is set.
  for (KCElementDescr* e = chain; e;) {
    const int type = e->el.type;
    if (hsaVNElmdscr_isShapeWithHoles(e) || type == HSA_SHAPE_ELM || type == HSA_COMPLEX_SHAPE_ELM) {
      shape = e;
      break;
    }
    if (type != HSA_CELL_HEADER_ELM && type != HSA_SHARED_CELL_ELM) {
      if (report) CMessageOut::Show(Priority::Error, MSG_UNEXPECTED_SHAPE_TYPE, type);
      return;
    }
    e = e->components;
  }
  if (!shape) {
    if (report) CMessageOut::Show(Priority::Error, MSG_NO_SHAPE);
    return;
  }
  double area = 0.0, perimeter = 0.0, measuredArea = 0.0, measuredPerimeter = 0.0;
  DPoint3d centroid{};
  // Both measurements must succeed; the net and gross values come from the element-descriptor area
  // and perimeter, and the elevation from the area centroid's z.
  if (hsaMeasure_areaProperties(shape, 1.0, &area, &perimeter, &centroid) != HSA_SUCCESS ||
      hsaMeasure_elmDscrArea(shape, &measuredArea, &measuredPerimeter) != HSA_SUCCESS) {
    CMessageOut::Show(Priority::Error, MSG_NO_FOOTPRINT_QUANTITIES);
    return;
  }
  netArea = grossArea = measuredArea;
  netPerimeter = grossPerimeter = measuredPerimeter;
  elevation = centroid.z;
  // For a shape with holes, every component after the first is taken as a hole. Its area is added
  // to the gross area and its perimeter taken off the gross perimeter, while the net values stay
  // as measured; a hole that cannot be measured is skipped.
  if (hsaVNElmdscr_isShapeWithHoles(shape) && shape->components) {
    for (KCElementDescr* hole = shape->components->next; hole; hole = hole->next) {
      double holeArea = 0.0, holePerimeter = 0.0;
      if (hsaMeasure_elmDscrArea(hole, &holeArea, &holePerimeter) != HSA_SUCCESS) continue;
      grossArea += holeArea;
      grossPerimeter -= holePerimeter;
    }
  }
  fromShape = true;
}

void SpatialMetrics::SetFromBrepList(vnbreplist* sheets) {
  fromShape = false;
  // A null or empty list leaves the metrics unmeasured.
  vnbrep* first = sheets ? hsaVNBrepList_getBrep(sheets, 0) : nullptr;
  double area = 0.0, second = 0.0, perimeter = 0.0, sheetArea = 0.0;
  DPoint3d centroid{}, sheetCentroid{};
  if (!first || hsaVNBrepList_getMassProperties(sheets, &area, &second, &centroid) != HSA_SUCCESS ||
      hsaVNBrep_sheetGetMassProperties(first, &perimeter, &sheetArea, &sheetCentroid) != HSA_SUCCESS)
    return;
  // The area and centroid cover the whole list, but the perimeter comes from the first sheet only.
  netArea = grossArea = area;
  netPerimeter = grossPerimeter = perimeter;
  elevation = centroid.z;
  fromShape = true;
}

void SpatialMetrics::SetFromSpaceFootprint(KCElementDescr* element) {
  if (!element) return;
  vnspacelist* spaces = nullptr;
  // Without a framework space node for the element, nothing is set.
  if (hsaVNElemHandle_getSpaceNode(Corvane::PlxPlatform::ElementHandle(element), &spaces) != HSA_SUCCESS) return;
  // The list getter returning null ends the loop; the first space whose footprint is made sets the
  // metrics, and each sheet list is freed before the next space is tried.
  for (int k = 0; vnspace* space = hsaVNSpaceList_getSpace(spaces, k); ++k) {
    // The host gives the footprint as one planar sheet.
    vnbreplist* sheets = nullptr;
    const bool made = hsaVNSpace_getFootprintBrepList(space, &sheets) == HSA_SUCCESS && sheets;
    if (made) SetFromBrepList(sheets);
    hsaVNBrepList_free(&sheets);
    if (made) break;
  }
  hsaVNSpaceList_free(&spaces);
}

SiteStoreyQuantities::SiteStoreyQuantities(VNTarquenModel* model, SpatialStructureSource* structure)
    : m_model(model), m_structure(structure) {
  std::wstring value;
  // Storey elevations stay absolute only when the configuration variable is defined and reads as a
  // nonzero integer.
  m_absoluteStoreyElevation =
      hsaSystem_getCfgVar(value, L"IFC_EXP_ABSSTOREYELEVATION") == 0 && _wtoi(value.c_str()) != 0;
}

SiteStoreyQuantities::~SiteStoreyQuantities() {
  for (auto& [entity, entry] : m_entries)
    if (entry.rows) hsaListModel_destroy(entry.rows, true);
  if (m_site.rows) hsaListModel_destroy(m_site.rows, true);
}

void SiteStoreyQuantities::Keep(Entry& entry, ListModel* rows) {
  // Taking the same list again must not destroy it; any other earlier list is destroyed, since the
  // entry owns its rows.
  if (entry.rows && entry.rows != rows) hsaListModel_destroy(entry.rows, true);
  entry.rows = rows;
}

// Linear search by entity pointer, appending a fresh entry when the entity is new. A returned
// reference can be invalidated by a later call that appends, because the vector may grow.
SiteStoreyQuantities::Entry& SiteStoreyQuantities::EntryOf(ifc2x3::IfcSpatialStructureElement* entity) {
  for (auto& [known, entry] : m_entries)
    if (known == entity) return entry;
  return m_entries.emplace_back(entity, Entry{}).second;
}

void SiteStoreyQuantities::AddSiteRows(ListModel* rows) {
  // The site takes the rows over even when no buildable area is found.
  Keep(m_site, rows);
  const wchar_t* area = nullptr;
  // Square metres, as the floor areas of the storeys.
  if (DataGroupListModel_getPropertyByPath(rows, L"Site/@BuildableArea", &area, nullptr, nullptr, nullptr) == 0 &&
      Given(Number(area)))
    m_site.metrics.grossArea = Corvane::Building::MetricToUors<Corvane::Building::AreaUnits>(Number(area));
}

void SiteStoreyQuantities::AddBuildingRows(ifc2x3::IfcBuilding* building, ListModel* rows, double elevation) {
  Entry& entry = EntryOf(building);
  Keep(entry, rows);
  entry.metrics.elevation = elevation;
}

void SiteStoreyQuantities::AddStoreyRows(ifc2x3::IfcBuildingStorey* storey, ListModel* rows, double elevation) {
  Entry& entry = EntryOf(storey);
  Keep(entry, rows);
  entry.metrics.elevation = elevation;
  // The elevation is kept even without rows, so buildings summing their parts still see this
  // storey.
  if (!rows) return;
  const double scale = m_model ? m_model->uorScale : 1.0;
  // The Height property is preferred; when it is missing or empty, the typical floor height of the
  // ArchFloor group is used. Heights are taken as metres times the model's scale, so with an
  // elevation of 3000, height "3" and scale 1000 the top elevation becomes 6000.
  const wchar_t* height = DataGroupListModel_findPropertyValue(rows, nullptr, L"Height", nullptr);
  if (!height || !*height)
    DataGroupListModel_getPropertyByPath(rows, L"ArchFloor/@TypicalFloorHeight", &height, nullptr, nullptr, nullptr);
  if (height && *height && Given(Number(height) * scale))
    entry.metrics.topElevation = entry.metrics.elevation + Number(height) * scale;
  const wchar_t* gross = nullptr;
  const wchar_t* net = nullptr;
  DataGroupListModel_getPropertyByPath(rows, L"Floor/@GrossArea", &gross, nullptr, nullptr, nullptr);
  DataGroupListModel_getPropertyByPath(rows, L"Floor/@NetArea", &net, nullptr, nullptr, nullptr);
  // The rows hold square metres, whatever the project length unit.
  using Corvane::Building::AreaUnits;
  // Missing area texts give 0, which is not Given, so an area only replaces the current value when
  // it is positive after conversion.
  if (const double area = Corvane::Building::MetricToUors<AreaUnits>(Number(gross)); Given(area))
    entry.metrics.grossArea = area;
  if (const double area = Corvane::Building::MetricToUors<AreaUnits>(Number(net)); Given(area))
    entry.metrics.netArea = area;
}

bool SiteStoreyQuantities::AddDescriptiveShape(KCElementDescr* shape, ListModel* rows) {
  // Only plain shapes and shapes with holes are taken; false tells the caller the shape was not
  // handled here.
  if (!shape || (shape->el.type != HSA_SHAPE_ELM && !hsaVNElmdscr_isShapeWithHoles(shape))) return false;
  const std::wstring kind = ShapeKind(rows);
  if (kind == L"Site") {
    // A second site shape is reported but still counts as handled, and the first shape's metrics
    // stay.
    if (m_site.metrics.fromShape) {
      CMessageOut::Show(Priority::Error, MSG_SECOND_SITE_SHAPE, std::wstring(L"IfcSite"));
      return true;
    }
    // A copy is kept, so the caller keeps ownership of its own rows.
    Keep(m_site, hsaListModel_copy(rows));
    m_site.metrics.SetFromShape(shape, true);
    return true;
  }
  // A floor shape goes to the storey that is the current structure; with no model, no structure
  // source or a current structure that is not a storey, the shape is not taken.
  if (kind != L"Floor" || !m_model || !m_structure) return false;
  auto* storey = rose_cast<ifc2x3::IfcBuildingStorey>(m_structure->GetCurrentStructure());
  if (!storey) return false;
  Entry& entry = EntryOf(storey);
  if (entry.metrics.fromShape) {
    CMessageOut::Show(Priority::Error, MSG_SECOND_STOREY_SHAPE, Wide(storey->Name()));
    return true;
  }
  Keep(entry, hsaListModel_copy(rows));
  entry.metrics.SetFromShape(shape, true);
  return true;
}

// Every aggregation whose whole is the building is scanned, and only parts already recorded in the
// table count. Parts give the lowest set elevation, the highest top elevation and the sums of
// their given areas.
void SiteStoreyQuantities::CollectFromParts(ifc2x3::IfcSpatialStructureElement* building, SpatialMetrics& metrics) {
  SpatialMetrics parts;
  double gross = 0.0, net = 0.0;
  RoseCursor relations(m_model->design, ifc2x3::IfcRelAggregates::Domain());
  while (RoseObject* object = relations.Next()) {
    auto* relation = rose_cast<ifc2x3::IfcRelAggregates>(object);
    if (!relation || relation->RelatingObject() != building) continue;
    auto related = relation->RelatedObjects();
    for (size_t k = 0; k < related.size(); ++k) {
      auto* part = rose_cast<ifc2x3::IfcSpatialStructureElement>(related[k]);
      const Entry* entry = nullptr;
      for (const auto& [known, e] : m_entries)
        if (part && known == part) entry = &e;
      if (!entry) continue;
      const SpatialMetrics& m = entry->metrics;
      if (IsSet(m.elevation) && (!IsSet(parts.elevation) || m.elevation < parts.elevation))
        parts.elevation = m.elevation;
      if (IsSet(m.topElevation) && m.topElevation > parts.topElevation) parts.topElevation = m.topElevation;
      if (Given(m.grossArea)) gross += m.grossArea;
      if (Given(m.netArea)) net += m.netArea;
    }
  }
  // Only values still unset are filled, so values from the building's own rows or shape win. Areas
  // are filled only while still at their unset -1; for example, storeys with gross areas 100 and
  // 120 give the building 220.
  if (!IsSet(metrics.elevation)) metrics.elevation = parts.elevation;
  if (!IsSet(metrics.topElevation)) metrics.topElevation = parts.topElevation;
  if (metrics.grossArea < -kQuantityEpsilon && Given(gross)) metrics.grossArea = gross;
  if (metrics.netArea < -kQuantityEpsilon && Given(net)) metrics.netArea = net;
}

void SiteStoreyQuantities::WriteQuantities(ifc2x3::IfcSpatialStructureElement* entity, Entry& entry) {
  SpatialMetrics& m = entry.metrics;
  const double scale = m_model->uorScale;
  // Only buildings fall back to their parts, and only when some value is missing.
  if (rose_cast<ifc2x3::IfcBuilding>(entity) &&
      (!IsSet(m.elevation) || !IsSet(m.topElevation) || !Given(m.grossArea) || !Given(m.netArea)))
    CollectFromParts(entity, m);
  // The entity's elevation is set in host units divided by the scale, before the relative shift of
  // MakeElevationsRelative.
  if (IsSet(m.elevation)) entity->SetElevation(m.elevation / scale);
  // Quantities and property sets only for elements with property rows of their own.
  if (!entry.rows) return;
  if (IsSet(m.elevation)) {
    // NominalHeight is added only when the top lies strictly above the elevation, so a missing or
    // lower top adds nothing.
    DataGroupListModel_addBaseQuantity(entry.rows, m.elevation, scale, kLength, L"AbsoluteElevation");
    if (m.topElevation > m.elevation)
      DataGroupListModel_addBaseQuantity(entry.rows, m.topElevation - m.elevation, scale, kLength, L"NominalHeight");
  }
  if (Given(m.grossPerimeter))
    DataGroupListModel_addBaseQuantity(entry.rows, m.grossPerimeter, scale, kLength, L"GrossPerimeter");
  if (Given(m.grossArea)) DataGroupListModel_addBaseQuantity(entry.rows, m.grossArea, scale, kArea, L"GrossArea");
  if (Given(m.netArea)) DataGroupListModel_addBaseQuantity(entry.rows, m.netArea, scale, kArea, L"NetArea");
  // The base quantities are added to the rows first, so the property sets written from them
  // include the quantities.
  entity->SetFromListModel(entry.rows);
}

void SiteStoreyQuantities::MakeElevationsRelative() {
  // The base is the elevation of the first building the cursor gives, or 0 when there is none.
  RoseDesign* design = m_model->design;
  double base = 0.0;
  RoseCursor buildings(design, ifc2x3::IfcBuilding::Domain());
  if (auto* building = rose_cast<ifc2x3::IfcBuilding>(buildings.Next())) base = building->GetElevation();
  const Decompositions wholes = DecompositionsOf(design);
  RoseCursor storeys(design, ifc2x3::IfcBuildingStorey::Domain());
  while (auto* storey = rose_cast<ifc2x3::IfcBuildingStorey>(storeys.Next())) {
    const double elevation = storey->GetElevation();
    // Finish-floor heights are repaired with the storey's absolute elevation, so this must come
    // before the storey is shifted.
    RepairFinishFloorHeights(wholes, storey, elevation);
    // An elevation never given stays unknown, rather than becoming the building's below zero.
    if (!m_absoluteStoreyElevation && storey->isset_Elevation()) storey->SetElevation(elevation - base);
  }
  // Spaces of a design without storeys are the site's, which lies at the model's origin.
  RoseCursor sites(design, ifc2x3::IfcSite::Domain());
  while (auto* site = rose_cast<ifc2x3::IfcSite>(sites.Next())) RepairFinishFloorHeights(wholes, site, 0.0);
  // Only spaces with an elevation with flooring are shifted by the base.
  RoseCursor spaces(design, ifc2x3::IfcSpace::Domain());
  while (auto* space = rose_cast<ifc2x3::IfcSpace>(spaces.Next()))
    if (space->isset_ElevationWithFlooring()) space->SetElevation(space->GetElevation() - base);
}

void SiteStoreyQuantities::SortEntries() {
  // Map order: by exact GlobalId. GlobalIds are case-sensitive base-64, so two elements whose ids
  // differ only in case are two entries in a fixed order.
  std::stable_sort(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
    // Null entities and null ids sort as empty strings; the stable sort keeps equal ids in
    // insertion order.
    const char* x = a.first ? a.first->GlobalId() : nullptr;
    const char* y = b.first ? b.first->GlobalId() : nullptr;
    return std::strcmp(x ? x : "", y ? y : "") < 0;
  });
}

// Does nothing without a model and design. The order matters: quantities are written with absolute
// elevations, and only afterwards are they made relative.
void SiteStoreyQuantities::FinishExport() {
  if (!m_model || !m_model->design) return;
  SortEntries();
  for (auto& [entity, entry] : m_entries)
    if (entity) WriteQuantities(entity, entry);
  ifc2x3::IfcSite* site = m_structure ? m_structure->GetSite() : nullptr;
  // Site quantities are written only when both site rows and a site entity exist; the site's gross
  // perimeter and area become its nominal perimeter and area.
  if (m_site.rows && site) {
    const double scale = m_model->uorScale;
    if (Given(m_site.metrics.grossPerimeter))
      DataGroupListModel_addBaseQuantity(m_site.rows, m_site.metrics.grossPerimeter, scale, kLength,
                                         L"NominalPerimeter");
    if (Given(m_site.metrics.grossArea))
      DataGroupListModel_addBaseQuantity(m_site.rows, m_site.metrics.grossArea, scale, kArea, L"NominalArea");
    site->SetFromListModel(m_site.rows);
  }
  MakeElevationsRelative();
}

namespace {

// Writes one block: the from-shape mark, one line per kMetricLines entry, a PROPS line with the
// row and column counts, then every cell's display text on its own line, row by row. Null texts
// are written as empty lines.
void DumpEntry(FILE* stream, const SpatialMetrics& metrics, ListModel* rows) {
  CvConsole::FWPrintf(stream, L"Metrics(from shape: %lc)\n", metrics.fromShape ? L'Y' : L'N');
  for (const MetricLine& line : kMetricLines) {
    const double value = metrics.*line.value;
    if (value > line.unset + kQuantityEpsilon)
      CvConsole::FWPrintf(stream, L"%ls%40.20lg\n", line.label, value);
    else
      CvConsole::FWPrintf(stream, L"%lsUNDEFINED\n", line.label);
  }
  const int rowCount = rows ? hsaListModel_getRowCount(rows) : 0;
  const int columnCount = rows ? hsaListModel_getColumnCount(rows) : 0;
  CvConsole::FWPrintf(stream, L"PROPS RowCount %d, ColumnCount %d\n", rowCount, columnCount);
  for (int r = 0; r < rowCount; ++r)
    for (int c = 0; c < columnCount; ++c) {
      const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, r, c));
      CvConsole::FWPrintf(stream, L"%ls\n", text ? text : L"");
    }
}

// A block into the metrics and a new row list (null without rows).
void ReadEntry(FILE* stream, SpatialMetrics& metrics, ListModel** rows) {
  std::wstring line;
  wchar_t mark = L'N';
  ReadStateLine(stream, line, kStateLineChars);
  // A first line that does not match leaves fromShape false.
  metrics.fromShape = std::swscanf(line.c_str(), L"Metrics(from shape: %lc)", &mark) == 1 && mark == L'Y';
  for (const MetricLine& entry : kMetricLines) {
    ReadStateLine(stream, line, kStateLineChars);
    const size_t length = std::wcslen(entry.label);
    double value = entry.unset;
    // A line with a different label, or with UNDEFINED, gives the unset value for that metric.
    if (line.compare(0, length, entry.label) == 0 && line.compare(length, 9, L"UNDEFINED") != 0)
      value = _wtof(line.c_str() + length);
    metrics.*entry.value = value;
  }
  int rowCount = 0, columnCount = 0;
  ReadStateLine(stream, line, kStateLineChars);
  *rows = nullptr;
  // A malformed PROPS line or a zero count leaves *rows null and reads no cell lines, so a block
  // without rows uses exactly the lines DumpEntry wrote for it.
  if (std::swscanf(line.c_str(), L"PROPS RowCount %d, ColumnCount %d", &rowCount, &columnCount) != 2 || rowCount <= 0 ||
      columnCount <= 0)
    return;
  *rows = hsaListModel_create(columnCount);
  for (int r = 0; r < rowCount; ++r) {
    ListRow* row = hsaListRow_create(*rows);
    for (int c = 0; c < columnCount; ++c) {
      // A cell is one line, whatever its length, so that a long value never shifts the lines after it.
      ReadStateLine(stream, line, std::numeric_limits<int>::max());
      hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, c), line.c_str());
    }
    hsaListModel_insertRow(*rows, row, -1);
  }
}

}  // namespace

// The entries are sorted first, so the same table always dumps in the same order. The file holds
// the header, the entry count, then per entry its GlobalId line and block, and finally the site
// header and the site's block.
void SiteStoreyQuantities::Dump(FILE* stream) {
  if (!stream) return;
  SortEntries();
  CvConsole::FWPrintf(stream, L"%ls\n%d\n", kStateHeader, static_cast<int>(m_entries.size()));
  for (const auto& [entity, entry] : m_entries) {
    const char* globalId = entity ? entity->GlobalId() : nullptr;
    CvConsole::FWPrintf(stream, L"%ls\n", Wide(globalId).c_str());
    DumpEntry(stream, entry.metrics, entry.rows);
  }
  CvConsole::FWPrintf(stream, L"%ls\n", kStateSite);
  DumpEntry(stream, m_site.metrics, m_site.rows);
}

void SiteStoreyQuantities::Read(FILE* stream) {
  if (!stream) return;
  std::wstring line;
  // The header line is read and not checked; the count comes from the next line, and a non-number
  // gives 0 entries.
  ReadStateLine(stream, line, kStateLineChars);
  ReadStateLine(stream, line, kStateCountChars);
  const int count = _wtoi(line.c_str());
  RoseDesign* design = m_model ? m_model->design : nullptr;
  for (int i = 0; i < count; ++i) {
    ReadStateLine(stream, line, kStateLineChars);
    // Each GlobalId is looked up in the restored design; without a design every entity is null.
    auto* entity = design ? rose_cast<ifc2x3::IfcSpatialStructureElement>(ifc2x3::IfcRoot::FindByGlobalId(
                                design, ifc2x3::IfcSpatialStructureElement::Domain(), pw::ToUtf8(line).c_str()))
                          : nullptr;
    SpatialMetrics metrics;
    ListModel* rows = nullptr;
    // The block is read even for an unknown entity, so the lines of later entries stay in step.
    ReadEntry(stream, metrics, &rows);
    if (!entity) {
      if (rows) hsaListModel_destroy(rows, true);
      continue;
    }
    Entry& entry = EntryOf(entity);
    Keep(entry, rows);
    // The metrics read back replace those held, and the rows go to the entry through Keep.
    entry.metrics = metrics;
  }
  // The site header line is consumed without a check, then the site's block is read.
  ReadStateLine(stream, line, kStateLineChars);
  ListModel* rows = nullptr;
  ReadEntry(stream, m_site.metrics, &rows);
  Keep(m_site, rows);
}

VNTarquenResult VNTarquenModel_addDescreptiveShape(VNTarquenModel* model, PlxModelRef*, KCElementDescr* shape,
                                                   vnwstring*, ListModel* properties, ListModel*) {
  // The scope is opened before the null checks, so it also covers the failure returns.
  CurrentModelScope scope(model, shape);
  if (!model || !model->siteStoreyQuantities) return VNTarquen_FAILURE;
  // FAILURE both when the model has no quantities table and when the shape was not taken.
  return model->siteStoreyQuantities->AddDescriptiveShape(shape, properties) ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult VNTarquenModel_finishExport(VNTarquenModel* model) {
  CurrentModelScope scope(model, nullptr);
  // Quantities are written only when the model has a table; the model context is ensured either
  // way.
  if (!model) return VNTarquen_FAILURE;
  if (model->siteStoreyQuantities) model->siteStoreyQuantities->FinishExport();
  // An IFC2x3 project needs its model context even when no representation asked for one.
  if (model->representationContexts) model->representationContexts->EnsureModelContext();
  return VNTarquen_SUCCESS;
}
