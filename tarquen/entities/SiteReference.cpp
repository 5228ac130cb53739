// The site's geographic reference from its property rows, and the small bodies
// and lines of a site taken as survey points and footprint curves.
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include <hostdata/Units.h>
#include <hsa/core/model.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>

#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcLine.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSite.h"

namespace {

// The list type for which AddSurveyPoints turns each body into a footprint curve; a list of any
// other type whose range is too large for one survey point yields nothing.
constexpr int kLineBodies = 3;

// Largest size, in metres, of the combined body range that still collapses to one survey point;
// AddSurveyPoints scales it by the active model's UORs per metre, so 1.0 at 1000 UORs per metre
// allows a diagonal just under 1000. The switch name is used as it stands.
ConfigDecimal g_maxSurveyPointSize(L"IFC_EXP_MaxSurvayPointSign", 1.0);

// Letters that end the numeric part in CompoundPlaneAngle_parse; only S and W later flip the sign.
bool IsHemisphere(wchar_t c) { return c == L'S' || c == L'N' || c == L'W' || c == L'E'; }

// The items of the site's representation of that identifier and type.
ifc2x3::IfcShapeRepresentation* SiteRepresentation(ifc2x3::IfcSite* site, const char* identifier, const char* type) {
  // The context is set from the identifier on each call, whether the representation was found or
  // just added.
  ifc2x3::IfcShapeRepresentation* representation = site->GetOrAddShapeRepresentation(identifier, type);
  if (representation) representation->SetContextFromIdentifier();
  return representation;
}

// Returns the first item of type Set, or appends a new one, so repeated survey points or footprint
// curves all gather in one shared set.
template <class Set>
Set* FirstSetItem(ifc2x3::IfcShapeRepresentation* representation) {
  auto items = representation->isset_Items() ? representation->Items() : representation->init_Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (auto* set = rose_cast<Set>(items[i])) return set;
  auto* set = Set::Create(representation->Design());
  items.push_back(set);
  return set;
}

}  // namespace

// Three or four integers with an optional hemisphere letter; S and W give the
// whole angle its sign, as a compound angle carries one sign for all parts.
void CompoundPlaneAngle_parse(const wchar_t* text, std::vector<int64_t>* out) {
  // A null output is ignored; a null text yields length 0 and so the three zero parts.
  if (!out) return;
  out->clear();
  size_t position = 0;
  const size_t length = text ? std::wcslen(text) : 0;
  // At most four numbers are read; anything after the fourth is only scanned for the hemisphere
  // letter.
  while (position < length && out->size() < 4) {
    wchar_t* end = nullptr;
    const long long number = std::wcstoll(text + position, &end, 10);
    // A part with no digits becomes 0, so "12 30 S" gives 12, 30 and then 0 from the S before the
    // loop stops.
    out->push_back(end == text + position ? 0 : number);
    const size_t after = static_cast<size_t>(end - text);
    // Stopping on the letter leaves position there for the sign test; "12 30 15S" breaks with
    // position on S and ends as -12, -30, -15.
    if (after >= length || IsHemisphere(text[after])) {
      position = after;
      break;
    }
    // Skips exactly one separator character; wcstoll itself skips further leading whitespace.
    position = after + 1;
  }
  while (out->size() < 3) out->push_back(0);
  while (position < length && std::iswspace(text[position])) ++position;
  // N, E or no letter leave every part positive; the sign is applied to all parts, including
  // padded zeros.
  if (position < length && (text[position] == L'S' || text[position] == L'W'))
    for (int64_t& part : *out) part = -part;
}

namespace ifc2x3 {

// Each of Longitude, Latitude and Elevation is written only when its row is found (the call
// returns 0); the base call then runs the script mapping export.
VNTarquenResult IfcSite::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  wchar_t value[DG_PATH_CHARS];
  std::vector<int64_t> angle;
  if (DataGroupListModel_takePropertyValue(properties, nullptr, L"Longitude", value, false, false, false) == 0) {
    // The parser clears the vector first, so latitude never keeps parts left over from longitude.
    CompoundPlaneAngle_parse(value, &angle);
    auto longitude = init_RefLongitude();
    for (int64_t part : angle) longitude.push_back(part);
  }
  if (DataGroupListModel_takePropertyValue(properties, nullptr, L"Latitude", value, false, false, false) == 0) {
    CompoundPlaneAngle_parse(value, &angle);
    auto latitude = init_RefLatitude();
    for (int64_t part : angle) latitude.push_back(part);
  }
  if (DataGroupListModel_takePropertyValue(properties, nullptr, L"Elevation", value, false, false, false) == 0) {
    wchar_t* end = nullptr;
    const double elevation = std::wcstod(value, &end);
    // Text with no leading number, such as "n/a", leaves RefElevation unset.
    if (end != value) RefElevation(elevation);
  }
  return IfcObject::SetFromListModelWithType(properties, type);
}

// Unions the tight ranges of all bodies, skipping those whose range fails; false when none gives a
// range or when a large list is not of the line-body type.
bool IfcSite::AddSurveyPoints(vnbreplist* breps) {
  DRange3d range = DRange3d::Empty();
  for (int i = 0; vnbrep* brep = hsaVNBrepList_getBrep(breps, i); ++i) {
    DRange3d own;
    if (hsaVNBrep_getRangeTighter(brep, &own) == 0) range.Extend(own);
  }
  if (range.IsEmpty()) return false;
  const double limit = g_maxSurveyPointSize.Value() * hostdata::UorsPerMetre(hsaModelRef_getActive());
  // Strict comparison: a diagonal exactly equal to the limit is treated as too large for a single
  // point.
  if (limit > range.DiagonalDistance()) {
    const DPoint3d centre{(range.low.x + range.high.x) / 2, (range.low.y + range.high.y) / 2,
                          (range.low.z + range.high.z) / 2};
    AddSurveyPoint(&centre);
    return true;
  }
  // Returns true for line-body lists even when no body converts to a curve.
  if (hsaVNBrepList_getType(breps) != kLineBodies) return false;
  for (int i = 0; vnbrep* brep = hsaVNBrepList_getBrep(breps, i); ++i)
    if (IfcCurve* curve = IfcCurve_createFromWireBrep(brep, false)) AddFootprintCurve(curve);
  return true;
}

// The point is scaled from UORs to metres and added to the first IfcGeometricSet of the
// SurveyPoints representation.
void IfcSite::AddSurveyPoint(const DPoint3d* point) {
  if (!point) return;
  auto* vertex = IfcCartesianPoint::Create(Design());
  vertex->SetCoordinatesScaled(point, CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()));
  IfcShapeRepresentation* representation = SiteRepresentation(this, "SurveyPoints", "GeometricSet");
  if (!representation) return;
  auto* set = FirstSetItem<IfcGeometricSet>(representation);
  IfcGeometricSetSelect element = IfcGeometricSetSelect::Create(Design());
  element._IfcPoint(vertex);
  (set->isset_Elements() ? set->Elements() : set->init_Elements()).push_back(element);
}

// The curve joins the first IfcGeometricCurveSet of the FootPrint representation, creating either
// when absent.
void IfcSite::AddFootprintCurve(IfcCurve* curve) {
  if (!curve) return;
  IfcShapeRepresentation* representation = SiteRepresentation(this, "FootPrint", "GeometricCurveSet");
  if (!representation) return;
  auto* set = FirstSetItem<IfcGeometricCurveSet>(representation);
  IfcGeometricSetSelect element = IfcGeometricSetSelect::Create(Design());
  element._IfcCurve(curve);
  (set->isset_Elements() ? set->Elements() : set->init_Elements()).push_back(element);
}

// Each line becomes an IfcLine from its 2D form; lines that fail are moved to the trash and
// skipped, and the result is success even when none convert.
VNTarquenResult IfcSite::AddFootprintLines(vnlinelist* lines) {
  for (vnline* line = hsaVNLineList_getNext(lines, nullptr); line; line = hsaVNLineList_getNext(lines, line)) {
    auto* curve = IfcLine::Create(Design());
    if (curve->SetFromLine2D(line) != VNTarquen_SUCCESS) {
      curve->MoveToTrash();
      continue;
    }
    AddFootprintCurve(curve);
  }
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3
