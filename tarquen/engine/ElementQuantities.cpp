// The quantity monitor: host quantity records read once when a product is
// made, answering the base-quantity questions of the entity behaviours.
#include "engine/ElementQuantities.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include <hsa/core/priority.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/quantities.h>
#include <hsa/port/textutil.h>
#include <hsa/core/owned.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/DataGroupListModel.h"

namespace {
// Smaller values, and the -1 of a failed measurement, are never written.
constexpr double kSmallestQuantity = 1.1920928955078125e-7;
// Starting value for the box built in InitFromFormRecipes. The lows start at this value and the
// highs at its negative, so the first range read replaces all six. If no range reads,
// GetRangeExtent gives a negative extent, which AddBaseQuantity would skip.
constexpr double kEmptyRange = 3.4028234663852886e38;
// Tolerance passed to hsaVNElmdscr_getTallyra when a single element is measured.
constexpr double kFeatureTolerance = 1e-4;
// These unit-type keys travel in each Value. AddBaseQuantity hands them to
// DataGroupListModel_addBaseQuantity along with the divisors.
constexpr const wchar_t* kLength = L"bWorkingUnitsType";
constexpr const wchar_t* kArea = L"bAreaUnitsType";
constexpr const wchar_t* kVolume = L"bVolumeUnitsType";

// One read of a feature's measurement: what the body loses by the feature (first minus second);
// -1 when it cannot be measured.
template <class Read>
double FeatureMeasure(vnfeature* feature, Read read) {
  // Owned frees the monitor list when it leaves scope, on either return.
  hsa::Owned<hsaVNTallyraMonitorList_free> monitors;
  if (!feature || hsaVNFeature_getTallyra(feature, monitors.Out()) != 0) return -1.0;
  return read(monitors.get());
}

// The area a feature removes from the top and base faces, or else from the two sides: averaged
// over the two faces when both count.
double FaceArea(vntallyramonitorlist* monitors, bool topAndBase) {
  // Only monitor 0 of the list is read.
  vntallyramonitor* monitor = hsaVNTallyraMonitorList_getTallyraMonitor(monitors, 0);
  double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  const bool read = topAndBase ? hsaVNTallyraMonitor_getAreaTop(monitor, &a1, &a2) == 0 &&
                                     hsaVNTallyraMonitor_getAreaBase(monitor, &b1, &b2) == 0
                               : hsaVNTallyraMonitor_getAreaLeft(monitor, &a1, &a2) == 0 &&
                                     hsaVNTallyraMonitor_getAreaRight(monitor, &b1, &b2) == 0;
  if (!read) return -1.0;
  const double first = a1 - a2;
  const double second = b1 - b2;
  // Example: the top loses 4 and the base loses 6, giving (4 + 6) * 0.5 = 5. If the base loses
  // nothing, the result is 4 + 0 = 4, with no halving.
  return first > kSmallestQuantity && second > kSmallestQuantity ? (first + second) * 0.5 : first + second;
}

double Volume(vntallyramonitorlist* monitors) {
  double first = 0, second = 0;
  if (hsaVNTallyraMonitor_getVolume(hsaVNTallyraMonitorList_getTallyraMonitor(monitors, 0), &first, &second) != 0)
    return -1.0;
  // Unlike FaceArea, there is no averaging: the result is first minus second of monitor 0.
  return first - second;
}

// This table is indexed by the integer value of BaseQuantity, so its order must follow the enum.
// The static_assert below checks only the count.
constexpr const wchar_t* kBaseQuantityNames[] = {L"GrossVolume",
                                                 L"NetVolume",
                                                 L"GrossSideArea",
                                                 L"NetSideArea",
                                                 L"GrossFootprintArea",
                                                 L"NetFootprintArea",
                                                 L"Length",
                                                 L"Width",
                                                 L"Height",
                                                 L"Depth",
                                                 L"GrossSectionArea",
                                                 L"OuterSurfaceArea",
                                                 L"Perimeter",
                                                 L"GrossArea",
                                                 L"NetArea",
                                                 L"AreaOfOpenings",
                                                 L"Area",
                                                 L"Nominal"};
static_assert(std::size(kBaseQuantityNames) == static_cast<size_t>(BaseQuantity::Nominal) + 1);
}  // namespace

// The index is the enum's integer value, read straight from the table with no range check.
const wchar_t* BaseQuantity_name(BaseQuantity quantity) { return kBaseQuantityNames[static_cast<int>(quantity)]; }

// Matching ignores case and covers every table name, including "Nominal". A null text never
// matches.
bool BaseQuantity_isName(const wchar_t* text) {
  if (!text) return false;
  for (const wchar_t* name : kBaseQuantityNames)
    if (pw::EqualNoCase(std::wstring_view(name), std::wstring_view(text))) return true;
  return false;
}

// The free function takes the address of its argument, so the deleter passes a pointer to its
// local copy.
void ElementQuantities::InfoFree::operator()(vntallyrainfo* info) const { hsaVNTallyraInfo_free(&info); }

// Returns a new monitor owned by the caller, and never null. When it is unmeasured, or when
// building or measuring the info fails, it has no records, so every getter returns 0.
ElementQuantities* ElementQuantities::InitFromElement(KCElementDescr* element, double scale, bool measured) {
  auto* monitor = new ElementQuantities();
  monitor->m_lengthScale = scale;
  monitor->m_measured = measured;
  if (!measured) return monitor;
  vntallyrainfo* info = nullptr;
  if (hsaVNTallyraInfo_construct(&info) != 0 || !info) return monitor;
  Info gross(info);
  // gross already owns the info, so the early return frees it.
  if (!element || hsaVNElmdscr_getTallyra(element, gross.get(), kFeatureTolerance) != 0) return monitor;
  vntallyrainfo* empty = nullptr;
  hsaVNTallyraInfo_construct(&empty);
  // An element gives a single record: the measured info as gross, paired with a freshly
  // constructed, unfilled info as net.
  monitor->m_records.push_back({std::move(gross), Info(empty)});
  return monitor;
}

// With allRecipes false, the loop stops after the first recipe that reads successfully. With it
// true, every recipe is tried.
ElementQuantities* ElementQuantities::InitFromFormRecipes(vnformrecipelist* recipes, double scale, bool allRecipes,
                                                          bool measured) {
  auto* monitor = new ElementQuantities();
  monitor->m_lengthScale = scale;
  monitor->m_measured = measured;
  bool done = false;
  // The loop runs until the list returns null for index i.
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    // done is set only after a successful read. A failing recipe shows an error and the next one
    // is tried, even when allRecipes is false.
    if (done && !allRecipes) break;
    vntallyrainfo* gross = nullptr;
    vntallyrainfo* net = nullptr;
    // Unmeasured, the recipe is only asked whether it could be measured.
    const StatusInt status = measured ? hsaVNFormRecipe_getTallyraGrossAndNet(recipe, &gross, &net)
                                      : hsaVNFormRecipe_getTallyraStatus(recipe);
    // The wrappers are built before the status check, so the infos are freed on continue as well.
    Info g(gross), n(net);
    if (status != 0) {
      Corvane::IFC::CMessageOut::Show(Corvane::PlxPlatform::OutputMessagePriority::Error, MSG_FORM_CORRUPTED);
      continue;
    }
    // A record needs both infos. done is set even when the record is not pushed.
    if (g && n) monitor->m_records.push_back({std::move(g), std::move(n)});
    done = true;
  }
  if (!measured) return monitor;
  // The box is built only when measured. It holds six values: low x, y, z, then high x, y, z.
  monitor->m_range.reset(
      new double[6]{kEmptyRange, kEmptyRange, kEmptyRange, -kEmptyRange, -kEmptyRange, -kEmptyRange});
  // This second pass reads the range of every recipe, regardless of allRecipes or of any earlier
  // failed measurement.
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    DRange3d range;
    if (hsaVNFormRecipe_getRange(recipe, &range) != 0) continue;
    double* box = monitor->m_range.get();
    box[0] = std::min(box[0], range.low.x);
    box[1] = std::min(box[1], range.low.y);
    box[2] = std::min(box[2], range.low.z);
    box[3] = std::max(box[3], range.high.x);
    box[4] = std::max(box[4], range.high.y);
    box[5] = std::max(box[5], range.high.z);
  }
  return monitor;
}

void ElementQuantities::AddBaseQuantity(BaseQuantity quantity, const Value& value) {
  // A value is written only when target rows exist and the value is at least the smallest
  // quantity. The negated comparison also rejects NaN.
  if (!m_targetRows || !(value.value >= kSmallestQuantity)) return;
  const wchar_t* name = BaseQuantity_name(quantity);
  // The export writes a product's quantities without opening another design or changing its units
  // or the model-view switch (set with the settings before): the divisors asked once stay right.
  if (!m_divisors) m_divisors.emplace(m_lengthScale);
  DataGroupListModel_addBaseQuantity(m_targetRows, value.value, *m_divisors, value.unitType, name);
}

// Both modes sum every record's gross volume. Net also subtracts the volume of each opening in the
// gross info, and the net info is not read. Example: records of 2.0 and 3.0 with one opening of
// 0.5 give 5.0 gross and 4.5 net.
ElementQuantities::Value ElementQuantities::GetVolume(bool gross) const {
  double volume = 0.0;
  for (const Record& record : m_records) {
    volume += record.gross->volume;
    if (!gross)
      for (const vntallyraopening& opening : record.gross->openings) volume -= opening.volume;
  }
  return {volume, kVolume};
}

// Sums the base area of every record, taken from its gross or net info.
ElementQuantities::Value ElementQuantities::GetBaseArea(bool gross) const {
  double area = 0.0;
  for (const Record& record : m_records) area += Infos(record, gross)->baseArea;
  return {area, kArea};
}

// Only the first record's base and the last record's top count. With a single record, the result
// is (base + top) * 0.5.
ElementQuantities::Value ElementQuantities::GetTopBottomArea(bool gross) const {
  if (m_records.empty()) return {0.0, kArea};
  return {(Infos(m_records.front(), gross)->baseArea + Infos(m_records.back(), gross)->topArea) * 0.5, kArea};
}

// factor scales the sum of the first record's left area and the last record's right area. For
// example, 0.5 averages the two.
ElementQuantities::Value ElementQuantities::GetSideArea(bool gross, double factor) const {
  if (m_records.empty()) return {0.0, kArea};
  return {(Infos(m_records.front(), gross)->leftArea + Infos(m_records.back(), gross)->rightArea) * factor, kArea};
}

// Adds area2 of the first record's openings and area1 of the last record's, then halves the sum.
// With one record, each opening contributes the mean of its two areas.
ElementQuantities::Value ElementQuantities::GetOpeningsArea() const {
  if (m_records.empty()) return {0.0, kArea};
  double area = 0.0;
  for (const vntallyraopening& opening : m_records.front().gross->openings) area += opening.area2;
  for (const vntallyraopening& opening : m_records.back().gross->openings) area += opening.area1;
  return {area * 0.5, kArea};
}

// Takes the largest gross length over the records, where GetTotalWidth adds the widths together.
ElementQuantities::Value ElementQuantities::GetMaxLength() const {
  double length = 0.0;
  for (const Record& record : m_records) length = std::max(length, record.gross->length);
  return {length, kLength};
}

// Takes the largest gross path length over the records.
ElementQuantities::Value ElementQuantities::GetLengthAlongRecipes() const {
  double length = 0.0;
  for (const Record& record : m_records) length = std::max(length, record.gross->pathLength);
  return {length, kLength};
}

ElementQuantities::Value ElementQuantities::GetTotalWidth() const {
  double width = 0.0;
  for (const Record& record : m_records) width += record.gross->width;
  return {width, kLength};
}

// Axis 0, 1 or 2 selects x, y or z, and the result is high minus low. It is 0 with no box or an
// axis outside that range.
ElementQuantities::Value ElementQuantities::GetRangeExtent(int axis) const {
  if (!m_range || axis < 0 || axis > 2) return {0.0, kLength};
  return {m_range[axis + 3] - m_range[axis], kLength};
}

double ElementQuantities::GetFeatureFaceArea(vnfeature* feature, bool topAndBase) const {
  return FeatureMeasure(feature,
                        [topAndBase](vntallyramonitorlist* monitors) { return FaceArea(monitors, topAndBase); });
}

// Reads the monitor list once for both values, where calling GetFeatureFaceArea and
// GetFeatureVolume separately would read it twice.
ElementQuantities::FeatureMeasures ElementQuantities::GetFeatureAreaAndVolume(vnfeature* feature,
                                                                              bool topAndBase) const {
  hsa::Owned<hsaVNTallyraMonitorList_free> monitors;
  if (!feature || hsaVNFeature_getTallyra(feature, monitors.Out()) != 0) return {-1.0, -1.0};
  return {FaceArea(monitors.get(), topAndBase), Volume(monitors.get())};
}

// Only sweeps 2 and 3 are measured. The depth is the direction's length, doubled for sweep 3 and
// capped at the total width. Example: length 0.3 with sweep 3 gives 0.6, and a width of 0.5 caps
// it to 0.5.
double ElementQuantities::GetFeatureDepth(vnfeature* feature) const {
  const int sweep = feature ? hsaVNFeature_getSweep(feature) : 0;
  DVec3d direction;
  if ((sweep != 2 && sweep != 3) || hsaVNFeature_getDirection(feature, &direction) != 0) return -1.0;
  double depth = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (sweep == 3) depth *= 2.0;
  return std::min(depth, GetTotalWidth().value);
}

// Only sweeps 2 and 3 are measured. The area is the sheet area of the tool geometry, and Owned
// frees the tool on every return.
double ElementQuantities::GetFeatureToolArea(vnfeature* feature) const {
  const int sweep = feature ? hsaVNFeature_getSweep(feature) : 0;
  if (sweep != 2 && sweep != 3) return -1.0;
  hsa::Owned<hsaVNBrepList_free> tool;
  double perimeter = 0.0, area = 0.0;
  DPoint3d centroid;
  if (hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 || !tool ||
      hsaVNBrepList_sheetGetMassProperties(tool, &perimeter, &area, &centroid) != 0)
    return -1.0;
  return area;
}

// The Volume function itself is the read passed to FeatureMeasure.
double ElementQuantities::GetFeatureVolume(vnfeature* feature) const { return FeatureMeasure(feature, Volume); }
