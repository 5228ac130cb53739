// A space on export: its footprint curves, its base quantities measured from
// the host element (or its own bodies) and the zones it belongs to.
#include <cwchar>
#include <string>

#include <hsa/framework/frames.h>
#include <hsa/framework/handles.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/spaces.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/Rounding.h"
#include "engine/SiteStoreyQuantities.h"
#include "engine/ViewDefinitionOptions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcObjectPlacement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSpace.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// kLength and kArea name the unit types passed to DataGroupListModel_addBaseQuantity; kHeightPath
// is the path of the space height row.
constexpr const wchar_t* kBaseQuantities = L"BaseQuantities";
constexpr const wchar_t* kLength = L"bWorkingUnitsType";
constexpr const wchar_t* kArea = L"bAreaUnitsType";
constexpr const wchar_t* kHeightPath = L"ArchSpace/@height";

// A decimal value of the rows, or the fallback when absent or no number.
double Decimal(ListModel* rows, const wchar_t* propertySet, const wchar_t* name, double fallback, bool* found) {
  // Reads by set and name when propertySet is given, otherwise by path. found becomes true only
  // when a number is parsed, so "abc" returns the fallback with found false.
  const wchar_t* value = nullptr;
  const VNTarquenResult got =
      propertySet ? DataGroupListModel_getProperty(rows, propertySet, name, &value, nullptr, nullptr, nullptr)
                  : DataGroupListModel_getPropertyByPath(rows, name, &value, nullptr, nullptr, nullptr);
  if (found) *found = false;
  if (got != VNTarquen_SUCCESS || !value) return fallback;
  wchar_t* end = nullptr;
  const double number = std::wcstod(value, &end);
  if (end == value) return fallback;
  if (found) *found = true;
  return number;
}

}  // namespace

namespace ifc2x3 {

// Each call appends another footprint curve set before the product adds the bodies; AddFormRecipes
// does the same.
VNTarquenResult IfcSpace::AddBreps(vnbreplist* breps, const BodyRequest& request) {
  AddHostFootprint(request.tolerance, request.maxFacetLength);
  return IfcProduct::AddBreps(breps, request);
}

VNTarquenResult IfcSpace::AddFormRecipes(vnformrecipelist** recipes, const vnwstring* fallbackName, ListModel* rows,
                                         VNTarquenModel* model, double tolerance, double maxFacetLength,
                                         const vnidlist* ids, bool useIds) {
  AddHostFootprint(tolerance, maxFacetLength);
  return IfcProduct::AddFormRecipes(recipes, fallbackName, rows, model, tolerance, maxFacetLength, ids, useIds);
}

// Footprints come only from the host element's space nodes; each sheet list is brought into the
// space's frame and added as curves. An empty set, including the no-element case, is moved to the
// trash.
void IfcSpace::AddHostFootprint(double tolerance, double maxFacetLength) {
  const CurrentModelContext* context = CurrentModelContext_get();
  const double scale = CurrentModelContext_getScaleUORsToMeters(context);
  auto* footprint = IfcGeometricCurveSet::Create(Design());
  if (context->element) {
    // The host gives footprints in the design's coordinates; the curves are the space's own.
    Transform toLocal = Transform::Identity();
    Transform own;
    // Falls back to identity when there is no placement, it cannot be read, or it cannot be
    // inverted.
    if (ObjectPlacement() && GetPlacementTransform(&own, scale) == VNTarquen_SUCCESS && !toLocal.InverseOf(own))
      toLocal = Transform::Identity();
    HostHandle<hsaVNSpaceList_free> spaces;
    if (hsaVNElemHandle_getSpaceNode(Corvane::PlxPlatform::ElementHandle(context->element), spaces.Out()) == 0)
      for (int k = 0; vnspace* space = hsaVNSpaceList_getSpace(spaces, k); ++k) {
        BrepList sheets;
        // Spaces whose footprint cannot be read, or is empty, are skipped.
        if (hsaVNSpace_getFootprintBrepList(space, sheets.Out()) != 0 || !sheets) continue;
        hsaVNBrepList_transform(sheets, &toLocal);
        footprint->AddBrepList(sheets, tolerance, maxFacetLength);
      }
  }
  if (!footprint->isset_Elements() || footprint->Elements().empty()) {
    footprint->MoveToTrash();
    return;
  }
  IfcProductDefinitionShape* shape = GetOrMakeShape();
  if (!shape) {
    footprint->MoveToTrash();
    return;
  }
  if (IfcShapeRepresentation* representation = shape->GetOrAddShapeRepresentation("FootPrint", "GeometricCurveSet"))
    representation->Items().push_back(footprint);
}

// Base quantities are added only when the view allows both IfcElementQuantity and the
// BaseQuantities set for spaces. A found Zones row replaces the zone names, and the named zones
// are appended after a ";", so "A" and "B;C" give "A;B;C".
VNTarquenResult IfcSpace::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  const CurrentModelContext* context = CurrentModelContext_get();
  VNTarquenModel* model = context->model;
  ViewDefinitionOptions* view = model ? model->viewDefinition : nullptr;
  if (properties && view && view->IsEntityTypeAllowed(IfcElementQuantity::Domain()) &&
      view->IsPropertySetAllowed(kBaseQuantities, Domain()))
    AddBaseQuantityRows(properties);

  wchar_t zones[DG_PATH_CHARS];
  if (DataGroupListModel_takePropertyValue(properties, nullptr, L"Zones", zones, true, false, false) == 0)
    m_zoneNames = zones;
  const wchar_t* named = nullptr;
  if (DataGroupListModel_getPropertyByPath(properties, L"Space_IfcZone/@IfcZoneNames", &named, nullptr, nullptr,
                                           nullptr) == 0 &&
      named && *named) {
    if (!m_zoneNames.empty()) m_zoneNames += L";";
    m_zoneNames += named;
  }
  return IfcObject::SetFromListModelWithType(properties, type);
}

void IfcSpace::AddBaseQuantityRows(ListModel* properties) {
  const CurrentModelContext* context = CurrentModelContext_get();
  VNTarquenModel* model = context->model;
  const double scale = CurrentModelContext_getScaleUORsToMeters(context);
  if (!DataGroupListModel_findRow(properties, kBaseQuantities, L"FinishFloorHeight"))
    DataGroupListModel_addBaseQuantity(properties, -1.0, -1.0, kLength, L"FinishFloorHeight");
  bool found = false;
  const double height = Decimal(properties, nullptr, kHeightPath, -1.0, &found);
  // A height that is missing, not a number, or not above kSmallestNormalFloat raises an error
  // message and adds no FinishCeilingHeight.
  if (!found || height <= kSmallestNormalFloat)
    CMessageOut::Show(Priority::Error, MSG_DATAGROUP_PROPERTY_NOT_FOUND, std::wstring(kHeightPath));
  else
    DataGroupListModel_addBaseQuantity(properties, height, -1.0, kLength, L"FinishCeilingHeight");
  // A height of 3.5 stays 3.5: the row is a decimal number.
  const double rowHeight = Decimal(properties, kBaseQuantities, L"Height", -1.0, nullptr);
  // Height is the larger of the row and the path value, so a row of 2.7 with a missing path value
  // still gives 2.7, and two missing values add nothing.
  if (const double larger = rowHeight > height ? rowHeight : height; larger > kSmallestNormalFloat)
    DataGroupListModel_addBaseQuantity(properties, larger, -1.0, kLength, L"Height");

  // Metrics are taken from the host shape, then from the host space footprint, then from the
  // space's own placed bodies. If all three fail, a warning is shown and no footprint quantities
  // are added.
  SpatialMetrics metrics;
  if (context->element) {
    metrics.SetFromShape(context->element, false);
    if (!metrics.fromShape) metrics.SetFromSpaceFootprint(context->element);
  }
  if (!metrics.fromShape && model) {
    BrepList placed;
    if (GetPlacedBrepList(placed.Out(), model->uorScale, model->angleScale, true, nullptr) == 0 && placed)
      metrics.SetFromBrepList(placed);
  }
  if (!metrics.fromShape) {
    CMessageOut::Show(Priority::Warning, MSG_NO_FOOTPRINT_QUANTITIES);
    return;
  }
  // SetElevation gets the elevation divided by scale, while the rows get the raw value together
  // with scale; the heights above pass -1.0 in that place.
  SetElevation(metrics.elevation / scale);
  DataGroupListModel_addBaseQuantity(properties, metrics.elevation, scale, kLength, L"AbsoluteElevation");
  DataGroupListModel_addBaseQuantity(properties, metrics.grossPerimeter, scale, kLength, L"GrossPerimeter");
  DataGroupListModel_addBaseQuantity(properties, metrics.netPerimeter, scale, kLength, L"NetPerimeter");
  DataGroupListModel_addBaseQuantity(properties, metrics.grossArea, scale, kArea, L"GrossFloorArea");
  DataGroupListModel_addBaseQuantity(properties, metrics.netArea, scale, kArea, L"NetFloorArea");
}

}  // namespace ifc2x3
