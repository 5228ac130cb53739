// Openings of host elements on export: which features are openings, the
// opening's placement, body (the feature's tool, given breps or a swept
// sheet), name, "Opening" or "Recess" and its base quantities.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <hostdata/Openings.h>
#include <hsa/core/cvx.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/features.h>
#include <velmora/step/StepCodec.h>

#include "engine/CurrentModel.h"
#include "engine/ElementQuantities.h"
#include "engine/PlacementContext.h"
#include "engine/SweepDescriptor.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/OpeningMeasures.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcWall.h"

namespace {

constexpr int kOpeningType = -100006;
constexpr int kWallOpeningType = -100010;
constexpr int kWallCutType = -100009;
constexpr int kWallModeType = -100007;
constexpr int kCutMode = 2;
constexpr double kRectangleTolerance = 1e-4;
constexpr int kSizeChars = 100;  // the size text and its end
// A double fixed to two decimals: 309 digits, the point, two decimals and a sign at most.
constexpr size_t kFixedChars = 320;
constexpr wchar_t kLength[] = L"bWorkingUnitsType";
constexpr wchar_t kArea[] = L"bAreaUnitsType";
constexpr wchar_t kVolume[] = L"bVolumeUnitsType";

double UorScale() { return CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()); }

// The centroid of the feature's tool and its unit direction: where a ray
// tells a recess (it meets the host's faces) from an opening.
// The size an opening is named by: the sides of a rectangular first tool brep (height the
// first), else the feature's range (width its z extent, height its x extent).
struct ToolSize {
  double width = 0.0, height = 0.0;
  bool measured = false;
};

// `pending`: a move of the feature not made yet, made before the feature's range is read.
ToolSize SizeOfTool(vnfeature* feature, vnbreplist* tool, const Transform* pending = nullptr) {
  ToolSize size;
  double x = 0.0, y = 0.0;
  DRange3d range;
  if (vnbrep* first = hsaVNBrepList_getBrep(tool, 0);
      first && hsaVNBrep_isRectangle(first, kRectangleTolerance, &x, &y, nullptr))
    return {y, x, true};
  if (pending) hsaVNFeature_transform(feature, pending);
  if (hsaVNFeature_getRange(feature, &range) == 0)
    size = {range.high.z - range.low.z, range.high.x - range.low.x, true};
  return size;
}

// The feature's own name, else the size text (empty when nothing was measured).
void NameBySize(ifc2x3::IfcOpeningElement* opening, vnfeature* feature, const ToolSize& size) {
  wchar_t own[kSizeChars];
  own[0] = L'\0';
  if (feature && hsaVNFeature_getName(feature, own, kSizeChars) == 0 && own[0]) {
    opening->Name(wcs2ifc_Utf8(own));
    return;
  }
  const double scale = UorScale();
  opening->Name(size.measured ? std::string_view(Opening_sizeText(size.width / scale, size.height / scale))
                              : std::string_view());
}

const char* TypeText(bool recess) { return recess ? "Recess" : "Opening"; }

// A measure as "%4.2lf" writes it: to_chars gives a fixed number as printf does (in the "C"
// locale), without parsing a format per opening.
char* FixedTwoDecimals(char* at, double value) {
  constexpr size_t kWidth = 4;
  char digits[kFixedChars];
  const size_t n =
      static_cast<size_t>(std::to_chars(digits, digits + kFixedChars, value, std::chars_format::fixed, 2).ptr - digits);
  for (size_t pad = n; pad < kWidth; ++pad) *at++ = ' ';
  return std::copy_n(digits, n, at);
}

}  // namespace

const std::string& Opening_sizeText(double width, double height) {
  // Openings come in runs of one size (a design's doors and windows): the last text is kept,
  // for the same bits (-0.0 writes a sign that 0.0 does not).
  struct Last {
    uint64_t width = 0, height = 0;
    std::string text;
    bool set = false;
  };
  thread_local Last last;
  const auto w = std::bit_cast<uint64_t>(width), h = std::bit_cast<uint64_t>(height);
  if (last.set && last.width == w && last.height == h) return last.text;
  char text[2 * kFixedChars + 8];
  char* end = FixedTwoDecimals(text, width);
  end = std::copy_n(" X ", 3, end);
  end = FixedTwoDecimals(end, height);
  last = {w, h, std::string(text, std::min(static_cast<size_t>(end - text), static_cast<size_t>(kSizeChars - 1))),
          true};
  return last.text;
}

OpeningMeasures OpeningMeasures_fromFeature(const ElementQuantities& monitor, vnfeature* feature, bool slab,
                                            double width, double height) {
  OpeningMeasures m;
  m.width = width;
  m.height = height;
  m.depth = monitor.GetFeatureDepth(feature);
  // The tool sheet's perimeter, as the brep path measures it.
  const int sweep = feature ? hsaVNFeature_getSweep(feature) : 0;
  BrepList tool;
  double perimeter = 0.0, area = 0.0;
  DPoint3d centroid;
  if ((sweep == 2 || sweep == 3) && hsaVNFeature_getToolGeom(feature, tool.Out()) == 0 && tool &&
      hsaVNBrepList_sheetGetMassProperties(tool, &perimeter, &area, &centroid) == 0)
    m.perimeter = perimeter;
  const ElementQuantities::FeatureMeasures measured = monitor.GetFeatureAreaAndVolume(feature, slab);
  m.area = measured.area;
  m.volume = measured.volume;
  return m;
}

OpeningMeasures OpeningMeasures_fromBrep(vnbrep* tool, const DVec3d* direction, bool recess, double width,
                                         double height) {
  OpeningMeasures m;
  m.width = width;
  m.height = height;
  m.depth = direction ? direction->Magnitude() : 0.0;
  double first = 0.0, second = -1.0, perimeter = -1.0, area = 0.0;
  DPoint3d centroid;
  if (!tool || hsaVNBrep_getMassProperties(tool, &first, &second, &centroid) != 0) second = -1.0;
  if (!tool || hsaVNBrep_sheetGetMassProperties(tool, &perimeter, &area, &centroid) != 0) perimeter = -1.0;
  m.perimeter = perimeter;
  m.area = recess ? second : 2.0 * second;
  m.volume = second * m.depth;
  return m;
}

OpeningMeasures OpeningMeasures_fromBrepList(vnbreplist* breps, double width, double height) {
  OpeningMeasures m;
  m.width = width;
  m.height = height;
  double first = -1.0, second = 0.0;
  DPoint3d centroid;
  if (!breps || hsaVNBrepList_getMassProperties(breps, &first, &second, &centroid) != 0) first = -1.0;
  m.volume = first;
  return m;
}

void OpeningMeasures_addRows(const OpeningMeasures& m, ElementQuantities* monitor) {
  if (!monitor) return;
  monitor->AddBaseQuantity(BaseQuantity::Height, {m.height, kLength});
  monitor->AddBaseQuantity(BaseQuantity::Width, {m.width, kLength});
  monitor->AddBaseQuantity(BaseQuantity::Depth, {m.depth, kLength});
  monitor->AddBaseQuantity(BaseQuantity::Perimeter, {m.perimeter, kLength});
  monitor->AddBaseQuantity(BaseQuantity::Area, {m.area, kArea});
  monitor->AddBaseQuantity(BaseQuantity::Nominal, {m.volume, kVolume});
}

namespace ifc2x3 {

namespace {
// An opening's rows: an empty list of seven columns, emptied again when done. Every opening asks
// for one; the thread's list serves unless an opening's rows are being written already.
class OpeningRows {
 public:
  OpeningRows() : list(t_taken ? hsaListModel_create(7) : Kept()), m_own(t_taken) { t_taken = true; }
  ~OpeningRows() {
    if (m_own) {
      hsaListModel_destroy(list, true);
      return;
    }
    for (int n = hsaListModel_getRowCount(list); n > 0; --n)
      hsaListModel_removeRow(list, hsaListModel_getRowAtIndex(list, n - 1), true);
    t_taken = false;
  }
  OpeningRows(const OpeningRows&) = delete;
  OpeningRows& operator=(const OpeningRows&) = delete;
  ListModel* const list;

 private:
  static ListModel* Kept() {
    thread_local const std::unique_ptr<ListModel, void (*)(ListModel*)> kept(
        hsaListModel_create(7), [](ListModel* rows) { hsaListModel_destroy(rows, true); });
    return kept.get();
  }
  static inline thread_local bool t_taken = false;
  const bool m_own;
};

// Whether the host's monitor writes the rows of its openings.
bool MeasuredHost(IfcProduct* host) {
  ElementQuantities* monitor = host ? host->GetQuantityMonitor() : nullptr;
  return monitor && monitor->IsMeasured();
}
}  // namespace

bool IfcOpeningElement::IsOpeningFeature(vnfeature* feature, IfcProduct* host) {
  return IsOpeningFeatureOf(feature, rose_cast<IfcWall>(host) != nullptr);
}

bool IfcOpeningElement::IsOpeningFeatureOf(vnfeature* feature, bool ofWall) {
  if (!feature) return false;
  const int type = hsaVNFeature_getTypeId(feature);
  if (type == kOpeningType) return true;
  if (!ofWall) return false;
  if (type == kWallOpeningType || type == kWallCutType) return true;
  return type == kWallModeType && hsaVNFeature_getMode(feature) == kCutMode;
}

VNTarquenResult IfcOpeningElement::SetFromFeature(vnfeature* feature, IfcProduct* host, double tolerance,
                                                  double maxFacetLength) {
  if (!feature) return VNTarquen_FAILURE;
  BrepList tool;
  if (const StatusInt status = hsaVNFeature_getToolGeom(feature, tool.Out()); status != 0) return status;
  return SetFromFeature(feature, tool, host, tolerance, maxFacetLength);
}

VNTarquenResult IfcOpeningElement::SetFromFeature(vnfeature* feature, vnbreplist* unmovedTool, IfcProduct* host,
                                                  double tolerance, double maxFacetLength, bool dropped) {
  const double scale = UorScale();
  if (!feature) return VNTarquen_FAILURE;
  Transform toLocal = Transform::Identity();
  if (const VNTarquenResult placed = PlaceAtTool(unmovedTool, host, &toLocal); placed != VNTarquen_SUCCESS)
    return placed;
  // Only the tool is read moved unless the feature itself is: by a swept body, a size taken from the
  // feature's range or measured quantities (and by a caller that keeps the feature).
  const int sweep = hsaVNFeature_getSweep(feature);
  const bool moved = !dropped || sweep == 2 || sweep == 3 || MeasuredHost(host);
  if (moved) hsaVNFeature_transform(feature, &toLocal);
  // The moved tool, read once: measured for the name before the body facets it. A caller that drops
  // the feature has its unmoved tool moved in place instead of read again.
  BrepList read;
  vnbreplist* tool = nullptr;
  if (moved || !unmovedTool) {
    if ((moved ? hsaVNFeature_getToolGeom(feature, read.Out())
               : hsaVNFeature_getToolGeomMoved(feature, &toLocal, read.Out())) == 0)
      tool = read;
  } else if (hsaVNFeature_moveToolGeom(feature, &toLocal, unmovedTool) == 0) {
    tool = unmovedTool;
  }
  ToolSize size;
  if (tool) size = SizeOfTool(feature, tool, moved ? nullptr : &toLocal);
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  if (const VNTarquenResult body = shape->AddFeature(feature, tool, tolerance, maxFacetLength, scale);
      body != VNTarquen_SUCCESS) {
    // Never attached: nothing may be left of it in the file.
    IfcProductRepresentation::TrashWithRepresentations(shape);
    return body;
  }
  // Its representations took their contexts as the shape made them.
  Representation(shape);
  NameBySize(this, feature, size);
  SetQuantitiesFromFeature(feature, host, size.width, size.height);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOpeningElement::PlaceAtFeatureTool(vnfeature* feature, IfcProduct* host, Transform* toLocal) {
  if (toLocal) *toLocal = Transform::Identity();
  BrepList tool;
  if (const StatusInt status = hsaVNFeature_getToolGeom(feature, tool.Out()); status != 0) return status;
  return PlaceAtTool(tool, host, toLocal);
}

VNTarquenResult IfcOpeningElement::PlaceAtTool(vnbreplist* tool, IfcProduct* host, Transform* toLocal) {
  if (toLocal) *toLocal = Transform::Identity();
  DRange3d range;
  vnbrep* first = tool ? hsaVNBrepList_getBrep(tool, 0) : nullptr;
  if (!first || hsaVNBrep_getRange(first, &range) != 0) return VNTarquen_SUCCESS;
  return PlaceAtRange(&range, host, toLocal);
}

VNTarquenResult IfcOpeningElement::PlaceAtRange(const DRange3d* range, IfcProduct* host, Transform* toLocal) {
  // Host geometry comes in the host's own frame (the element export moved it
  // there): in world coordinates the opening takes the host's frame as it is,
  // otherwise a frame at the low corner of the range, relative to the host.
  PlacementContext* context = PlacementContext::GetCurrent();
  const bool world = context && context->m_useWcs;
  Transform frame = Transform::Identity();
  if (!world && range) cvxTransform_setTranslation(&frame, &range->low);
  if (toLocal && cvxTransform_invertTransform(toLocal, &frame) != 0) *toLocal = Transform::Identity();
  if (!context || rose_cast<IfcLocalPlacement>(ObjectPlacement())) return VNTarquen_SUCCESS;
  Transform placed = frame;
  if (world && (!host || host->GetPlacementTransform(&placed, UorScale()) != VNTarquen_SUCCESS))
    placed = Transform::Identity();
  if (IfcLocalPlacement* placement = context->GetLocalPlacement(&placed, host, true)) ObjectPlacement(placement);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOpeningElement::SetNameFromFeature(vnfeature* feature, double* width, double* height) {
  ToolSize size{width ? *width : 0.0, height ? *height : 0.0, false};
  BrepList tool;
  if (feature && hsaVNFeature_getToolGeom(feature, tool.Out()) == 0 && tool) size = SizeOfTool(feature, tool);
  if (width) *width = size.width;
  if (height) *height = size.height;
  NameBySize(this, feature, size);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOpeningElement::ClassifyRecessOrOpening(vnfeature* feature, vnformrecipelist* hostRecipes, double) {
  BrepList tool;
  if (feature && hsaVNFeature_getTypeId(feature) != kOpeningType) hsaVNFeature_getToolGeom(feature, tool.Out());
  return ClassifyRecessOrOpening(feature, tool, hostRecipes);
}

VNTarquenResult IfcOpeningElement::ClassifyRecessOrOpening(vnfeature* feature, vnbreplist* tool,
                                                           vnformrecipelist* hostRecipes) {
  const std::optional<hostdata::CutTool> cut =
      feature && hsaVNFeature_getTypeId(feature) != kOpeningType ? hostdata::CutToolOf(feature, tool) : std::nullopt;
  if (!cut) {
    ObjectType(TypeText(false));
    return VNTarquen_FAILURE;
  }
  // Faces are counted over the leaves: a point lies within one at most.
  const auto meets = [&](const DPoint3d& origin, const DVec3d& direction, int* faces) {
    if (faces) *faces = 0;
    bool met = false;
    for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(hostRecipes, i); ++i) {
      int own = 0;
      if (!hsaVNFormRecipe_rayTestFaces(recipe, &origin, &direction, faces ? &own : nullptr)) continue;
      met = true;
      if (!faces) return true;
      *faces += own;
    }
    return met;
  };
  const auto span = [&] {
    BrepList body;
    const bool read = hsaVNFormRecipeList_getBrepList(hostRecipes, body.Out()) == 0;
    return hostdata::CutSpanOf(feature, tool, read ? body.get() : nullptr);
  };
  const bool recess =
      !hostdata::CutGoesThrough(*cut, meets, span, hostdata::CutReachTolerance(hsaModelRef_getActive()));
  ObjectType(TypeText(recess));
  return recess ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcOpeningElement::ClassifyByHostBreps(vnfeature* feature, vnbreplist* hostBreps) {
  BrepList tool;
  if (feature) hsaVNFeature_getToolGeom(feature, tool.Out());
  return ClassifyByHostBreps(feature, tool, hostBreps);
}

VNTarquenResult IfcOpeningElement::ClassifyByHostBreps(vnfeature* feature, vnbreplist* tool, vnbreplist* hostBreps) {
  const std::optional<hostdata::CutTool> cut = hostdata::CutToolOf(feature, tool);
  const auto meets = [&](const DPoint3d& origin, const DVec3d& direction, int* faces) {
    return hsaVNBrepList_rayTestFaces(hostBreps, &origin, &direction, faces);
  };
  const bool recess = cut && hostBreps &&
                      !hostdata::CutGoesThrough(
                          *cut, meets, [&] { return hostdata::CutSpanOf(feature, tool, hostBreps); },
                          hostdata::CutReachTolerance(hsaModelRef_getActive()));
  ObjectType(TypeText(recess));
  return recess ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcOpeningElement::SetFromBrepList(vnbreplist* breps, bool recess, IfcProduct* host, double tolerance,
                                                   double maxFacetLength) {
  DRange3d range;
  if (!breps || hsaVNBrepList_getRangeTighter(breps, &range) != 0) return VNTarquen_FAILURE;
  Transform toLocal;
  PlaceAtRange(&range, host, &toLocal);
  hsaVNBrepList_transform(breps, &toLocal);
  bool faceted = true;
  if (hsaVNBrepList_isFacetted(breps, &faceted) == 0 && !faceted)
    hsaVNBrepList_degrade(breps, tolerance, maxFacetLength);
  if (const VNTarquenResult body =
          AddBreps(breps, {.tolerance = tolerance, .maxFacetLength = maxFacetLength, .hostBreps = breps});
      body != VNTarquen_SUCCESS)
    return body;
  SetRepresentationContexts();
  SetQuantitiesFromBrepList(breps, recess, host, range.high.z - range.low.z, range.high.x - range.low.x);
  ObjectType(TypeText(recess));
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOpeningElement::SetFromBrep(vnbrep* tool, const DVec3d* direction, bool recess, IfcProduct* host,
                                               Transform* toLocal) {
  DRange3d range;
  if (!tool || !toLocal || hsaVNBrep_getRangeTighter(tool, &range) != 0) return VNTarquen_FAILURE;
  *toLocal = Transform::Identity();
  PlaceAtRange(&range, host, toLocal);
  if (const VNTarquenResult body = SetBodyFromBrep(tool, direction, toLocal); body != VNTarquen_SUCCESS) return body;
  SetQuantitiesFromBrep(tool, direction, recess, host, range.high.z - range.low.z, range.high.x - range.low.x);
  ObjectType(TypeText(recess));
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOpeningElement::SetBodyFromBrep(vnbrep* tool, const DVec3d* direction, const Transform* toLocal) {
  if (!tool || !direction) return VNTarquen_FAILURE;
  BrepList copy;
  if (hsaVNBrep_duplicate(copy.Out(), tool) != 0 || !copy) return VNTarquen_FAILURE;
  // The caller's direction stays as it is: it sweeps every brep of a profile.
  DVec3d vector = *direction;
  if (toLocal) {
    hsaVNBrepList_transform(copy, toLocal);
    cvxDVec3d_multiplyTransformDVec3d(toLocal, &vector, direction);
  }
  SweepDescriptor sweep;
  sweep.InitFromVector(&vector);
  auto* solid = IfcExtrudedAreaSolid::Create(Design());
  const VNTarquenResult result = solid->SetFromSweep(copy, &sweep);
  if (result != VNTarquen_SUCCESS) {
    solid->MoveToTrash();
    return result;
  }
  IfcProductDefinitionShape* shape = GetOrMakeShape();
  if (!shape) {
    solid->MoveToTrash();
    return VNTarquen_FAILURE;
  }
  SetRepresentationContexts();
  IfcShapeRepresentation* body = shape->GetOrAddShapeRepresentation("Body", "SweptSolid");
  if (!body) {
    solid->MoveToTrash();
    return VNTarquen_FAILURE;
  }
  (body->isset_Items() ? body->Items() : body->init_Items()).push_back(solid);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOpeningElement::SetQuantitiesFromFeature(vnfeature* feature, IfcProduct* host, double width,
                                                            double height) {
  ElementQuantities* monitor = host ? host->GetQuantityMonitor() : nullptr;
  if (!monitor) return VNTarquen_SUCCESS;
  const OpeningMeasures m =
      monitor->IsMeasured()
          ? OpeningMeasures_fromFeature(*monitor, feature, rose_cast<IfcSlab>(host) != nullptr, width, height)
          : OpeningMeasures{};
  return SetBaseQuantities(host, m.width, m.height, m.depth, m.perimeter, m.area, m.volume);
}

VNTarquenResult IfcOpeningElement::SetQuantitiesFromBrep(vnbrep* tool, const DVec3d* direction, bool recess,
                                                         IfcProduct* host, double width, double height) {
  const OpeningMeasures m =
      MeasuredHost(host) ? OpeningMeasures_fromBrep(tool, direction, recess, width, height) : OpeningMeasures{};
  return SetBaseQuantities(host, m.width, m.height, m.depth, m.perimeter, m.area, m.volume);
}

VNTarquenResult IfcOpeningElement::SetQuantitiesFromBrepList(vnbreplist* breps, bool, IfcProduct* host, double width,
                                                             double height) {
  const OpeningMeasures m = MeasuredHost(host) ? OpeningMeasures_fromBrepList(breps, width, height) : OpeningMeasures{};
  return SetBaseQuantities(host, m.width, m.height, m.depth, m.perimeter, m.area, m.volume);
}

VNTarquenResult IfcOpeningElement::SetBaseQuantities(IfcProduct* host, double width, double height, double depth,
                                                     double perimeter, double area, double volume) {
  ElementQuantities* monitor = host ? host->GetQuantityMonitor() : nullptr;
  if (!monitor) return VNTarquen_SUCCESS;
  OpeningRows held;
  ListModel* rows = held.list;
  if (!rows) return VNTarquen_FAILURE;
  // Without rows when nothing can observe them: the list is passed on all the same, empty.
  if (monitor->IsMeasured()) {
    ListModel* previous = monitor->GetTargetList();
    monitor->SetTargetList(rows);
    OpeningMeasures_addRows({height, width, depth, perimeter, area, volume}, monitor);
    monitor->SetTargetList(previous);
  }
  SetRequestedType(L"Ifc_VOID", L"");
  return SetFromListModel(rows);
}

}  // namespace ifc2x3
