// Boolean results and half-spaces: a swept body cut by clip planes, roof
// polygons and clip features is written as a chain of clipping results; on
// import the chain reads back as its extrusion with host clip planes and clip
// features, and other boolean results are evaluated with host booleans.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <hostdata/Clips.h>
#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <zephrin/MessageNumbers.h>

#include "engine/ClipFeatures.h"
#include "engine/ImportRefusals.h"
#include "engine/ReadNotices.h"
#include "engine/SweepDescriptor.h"
#include "entities/ChordTolerance.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/ItemReading.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcBooleanClippingResult.h"
#include "ifc2x3/IfcBooleanOperand.h"
#include "ifc2x3/IfcBooleanResult.h"
#include "ifc2x3/IfcBoxedHalfSpace.h"
#include "ifc2x3/IfcBoundedCurve.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcHalfSpaceSolid.h"
#include "ifc2x3/IfcPlane.h"
#include "ifc2x3/IfcPolygonalBoundedHalfSpace.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcSolidModel.h"
#include "ifc2x3/IfcSweptAreaSolid.h"

namespace ifc2x3 {

namespace {

constexpr int kClipElementType = hostdata::kBoundedClipType;
constexpr int kPlaneClipType = -100005;
constexpr int kAddMode = 1;
constexpr int kCutMode = 2;
constexpr int kKeepInsideMode = 3;
constexpr int kToolAsItIs = 1;
constexpr int kOneWaySweep = 2;
// The feature's tool reaches through any building (host units).
constexpr double kFeatureReach = 1e8;
constexpr double kProjectionReach = 1e9;
// A clip's sweep fitted to a body passes its far side by this share of the body's diagonal.
constexpr double kReachMargin = 1e-3;
// A clip's sheet this close to lying along the sweep (sine) keeps its full reach.
constexpr double kSheetAlongSweep = 1e-6;

// The readers below follow operands: each holds the result it reads, so that a
// reference cycle or a chain deeper than any wall's ends the reading with a
// failure instead of exhausting the stack. One stack per reader, since a
// reader asks others about the result it holds.
enum Reading : size_t { kBreps = 1, kPlanes, kFeatures, kExtrusion };
constexpr size_t kMaxChainDepth = 256;
// Each read of a result evaluates a boolean: a chain reads one result a level, a body of shared
// operands more than this.
constexpr size_t kMaxChainReads = 4 * kMaxChainDepth;

// A chain of boolean results that comes back to itself, goes deeper than the limit, or shares its
// operands so that reading it takes more than the limit, is no shape that any reader can make.
VNTarquenResult RefuseChain(const RoseObject* result, const ItemReading& scope) {
  ImportRefusal_note(result, scope.Exhausted()
                                 ? L"its operands share results so often that reading them takes more than " +
                                       std::to_wstring(kMaxChainReads) + L" boolean operations"
                                 : L"its operands lead back to it, or are nested more than " +
                                       std::to_wstring(kMaxChainDepth) + L" levels deep");
  return VNTarquen_FAILURE;
}

// The answers of the boolean results read since the outermost read began (one thread's).
struct SharedResults {
  struct Answer {
    VNTarquenResult status;
    vnbreplist* bodies;  // owned; null when the read failed
  };
  std::unordered_map<const void*, Answer> answers;
  void Clear() {
    for (auto& [result, answer] : answers) hsaVNBrepList_free(&answer.bodies);
    answers.clear();
  }
  ~SharedResults() { Clear(); }
  // The outermost read clears the answers when it ends.
  class Read {
   public:
    explicit Read(bool outermost) : m_outermost(outermost) {}
    ~Read();
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;

   private:
    bool m_outermost;
  };
};

SharedResults& Shared() {
  thread_local SharedResults shared;
  return shared;
}

SharedResults::Read::~Read() {
  if (m_outermost) Shared().Clear();
}

VNTarquenResult EvaluateBreps(IfcBooleanResult* result, vnbreplist** out, double lengthScale, double angleScale);

// The body of a chain whose every operand acts on the extrusion it starts from: its recipe's,
// which the kernel cuts in one run however deep the chain, where the results read one by one
// would each take the body of the one below through the kernel again.
VNTarquenResult RecipeBreps(IfcBooleanResult* result, vnbreplist** out, double lengthScale, double angleScale) {
  double depth = 0.0;
  Transform placement;
  BrepList profile;
  DVec3d direction;
  FeatureList features;
  PlaneList planes;
  RecipeList recipes;
  if (result->GetClippedExtrusion(&depth, &placement, profile.Out(), &direction, lengthScale, angleScale,
                                  features.Out(), planes.Out()) != VNTarquen_SUCCESS ||
      !profile || !ExtrusionDepth_isLength(depth) ||
      SolidRecipes_make(profile, depth, direction, placement, planes, features, recipes.Out()) != VNTarquen_SUCCESS)
    return VNTarquen_FAILURE;
  BrepList body;
  if (hsaVNFormRecipeList_getBrepList(recipes, body.Out()) != 0 || !body) return VNTarquen_FAILURE;
  *out = body.Release();
  return VNTarquen_SUCCESS;
}

// The bodies of one operand: 32768 for a half-space or an operand that is no
// representation item; *isHalfSpace tells the first apart.
VNTarquenResult OperandBreps(const IfcBooleanOperand& operand, vnbreplist** out, double lengthScale, double angleScale,
                             bool* isHalfSpace) {
  *isHalfSpace = false;
  RoseObject* object = operand ? operand.get()->GetObject() : nullptr;
  if (rose_cast<IfcHalfSpaceSolid>(object)) {
    *isHalfSpace = true;
    return VNTarquen_FAILURE;
  }
  auto* item = rose_cast<IfcRepresentationItem>(object);
  return item ? item->GetBrepList(out, lengthScale, angleScale) : VNTarquen_FAILURE;
}

IfcBooleanResult* FirstResult(const IfcBooleanResult* result) {
  return result->isset_FirstOperand() ? result->FirstOperand()._IfcBooleanResult() : nullptr;
}

// The extrusion a chain of results starts from; none when it starts from another solid.
IfcExtrudedAreaSolid* BaseExtrusion(IfcBooleanResult* result) {
  for (size_t depth = 0; result && depth < kMaxChainDepth; ++depth) {
    const IfcBooleanOperand first = result->isset_FirstOperand() ? result->FirstOperand() : IfcBooleanOperand();
    if (!first) return nullptr;
    if (auto* extrusion = first._IfcSolidModel<IfcExtrudedAreaSolid>()) return extrusion;
    result = first._IfcBooleanResult();
  }
  return nullptr;
}

// A half-space by its plane alone: the box of a boxed half-space only bounds where it is looked for.
bool IsPlaneHalfSpace(IfcHalfSpaceSolid* halfSpace) {
  const RoseDomain* type = halfSpace ? halfSpace->RoseObject::Domain() : nullptr;
  return type == IfcHalfSpaceSolid::Domain() || type == IfcBoxedHalfSpace::Domain();
}

// The feature of a solid operand acting on the body: its bodies as the tool, added, kept or cut
// out as the operator says.
VNTarquenResult SolidOperandFeature(IfcRepresentationItem* item, IfcBooleanOperator op, double lengthScale,
                                    double angleScale, vnfeaturelist** out) {
  BrepList tool;
  if (const VNTarquenResult result = item->GetBrepList(tool.Out(), lengthScale, angleScale);
      result != VNTarquen_SUCCESS || !tool || hsaVNBrepList_getCount(tool) == 0)
    return result != VNTarquen_SUCCESS ? result : VNTarquen_FAILURE;
  // Faces that close no solid take nothing away: the host would drop such a tool without a word, so
  // it is left out here and named, and the body keeps the rest of its chain.
  if (op == IfcBooleanOperator_DIFFERENCE && hsaVNBrepList_getType(tool) != 1) {
    ItemLeftOut_show(item, MSG_SOLID_NOT_READ, ProductReading_current());
    return VNTarquen_SUCCESS;
  }
  vnfeature* feature = hsaVNFeature_construct(kSolidOperandType);
  if (!feature) return VNTarquen_FAILURE;
  FeatureList list(hsaVNFeatureList_construct());
  hsaVNFeatureList_append(list, feature);
  hsaVNFeature_setName(feature, L"IfcBooleanResult");
  hsaVNFeature_setMode(feature, op == IfcBooleanOperator_UNION          ? kAddMode
                                : op == IfcBooleanOperator_INTERSECTION ? kKeepInsideMode
                                                                        : kCutMode);
  hsaVNFeature_setSweep(feature, kToolAsItIs);
  if (const StatusInt status = hsaVNFeature_setToolGeom(feature, tool); status != 0) return status;
  *out = list.Release();
  return VNTarquen_SUCCESS;
}

double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Clip features swept only as far as it takes to pass through the range (a body's, reaching no
// farther than needed): a sweep of the full reach, thousands of times the body, leaves the cut
// to the host's tolerance of that size. One whose sheet lies along its sweep keeps its reach. The
// outline stays the file's: clips of one chain meet where the file has them meet.
void FitClipReach(vnfeaturelist* features, const DRange3d& range) {
  if (range.IsEmpty()) return;
  const DPoint3d corners[8] = {{range.low.x, range.low.y, range.low.z},   {range.high.x, range.low.y, range.low.z},
                               {range.low.x, range.high.y, range.low.z},  {range.high.x, range.high.y, range.low.z},
                               {range.low.x, range.low.y, range.high.z},  {range.high.x, range.low.y, range.high.z},
                               {range.low.x, range.high.y, range.high.z}, {range.high.x, range.high.y, range.high.z}};
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    DVec3d along;
    BrepList tool;
    PolyList polygons;
    DVec3d normal;
    if (!hostdata::IsBoundedClip(feature) || hsaVNFeature_getDirection(feature, &along) != 0 ||
        along.Normalize() == 0.0 || hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 || !tool ||
        hsaVNBrep_getPolyList(hsaVNBrepList_getBrep(tool, 0), polygons.Out(), 0) != 0 || !polygons ||
        hsaVNPoly_getNormal(hsaVNPolyList_getPoly(polygons, 0), &normal) != 0)
      continue;
    DPoint3d on;
    if (hsaVNPoly_getPoints(hsaVNPolyList_getPoly(polygons, 0), &on, 1) < 1) continue;
    const double across = Dot(normal, along);
    if (std::fabs(across) < kSheetAlongSweep) continue;
    double reach = 0.0;
    for (const DPoint3d& corner : corners)
      reach = std::max(reach, Dot(normal, DVec3d{corner.x - on.x, corner.y - on.y, corner.z - on.z}) / across);
    reach += kReachMargin * range.DiagonalDistance();
    const DVec3d direction{along.x * reach, along.y * reach, along.z * reach};
    hsaVNFeature_setDirection(feature, &direction);
  }
}

// The range an extrusion sweeps, in its representation's frame: the profile's range and that range
// moved along the sweep, placed when the profile is in the solid's own frame.
DRange3d SweptRange(vnbreplist* profile, const DVec3d& direction, double depth, const Transform* placement) {
  DRange3d range = DRange3d::Empty(), out = DRange3d::Empty();
  if (!profile || hsaVNBrepList_getRange(profile, &range) != 0 || range.IsEmpty()) return out;
  for (int k = 0; k < 16; ++k) {
    DPoint3d p{k & 1 ? range.high.x : range.low.x, k & 2 ? range.high.y : range.low.y,
               k & 4 ? range.high.z : range.low.z};
    if (k & 8) p = DPoint3d{p.x + direction.x * depth, p.y + direction.y * depth, p.z + direction.z * depth};
    out.Extend(placement ? placement->Multiply(p) : p);
  }
  return out;
}

// The feature of a half-space second operand that cuts what it takes away: a plane's clip, or a
// bounded half-space's clip feature, none (and success) where its reader left that clip out; a
// failure for a half-space that is not taken away.
VNTarquenResult HalfSpaceClip(IfcBooleanResult* result, double lengthScale, double angleScale, vnfeaturelist** out) {
  auto* halfSpace = result->isset_SecondOperand() ? result->SecondOperand()._IfcHalfSpaceSolid() : nullptr;
  if (!halfSpace || result->Operator() != IfcBooleanOperator_DIFFERENCE) return VNTarquen_FAILURE;
  if (auto* bounded = rose_cast<IfcPolygonalBoundedHalfSpace>(halfSpace))
    return bounded->GetClipFeature(out, lengthScale, angleScale);
  if (!IsPlaneHalfSpace(halfSpace)) return VNTarquen_FAILURE;
  vnplane plane{};
  if (const VNTarquenResult status = halfSpace->GetPlane(&plane, lengthScale); status != VNTarquen_SUCCESS)
    return status;
  vnfeature* clip = hsaVNFeature_construct(kPlaneClipType);
  if (!clip) return VNTarquen_FAILURE;
  FeatureList list(hsaVNFeatureList_construct());
  hsaVNFeatureList_append(list, clip);
  hsaVNFeature_setName(clip, L"IfcClipElement");
  hsaVNFeature_setMode(clip, kCutMode);
  hsaVNFeature_setSweep(clip, kToolAsItIs);
  hsaVNFeature_setInfinite(clip, true);
  hsaVNFeature_setClipPlane(clip, &plane);
  *out = list.Release();
  return VNTarquen_SUCCESS;
}

// What each result of a chain does to the extrusion at its end, the innermost first: a half-space's
// plane clips, a bounded half-space's feature clips (a clip its reader left out does nothing), a
// solid's feature cuts, adds or keeps. A result whose second operand can be none of these fails the
// chain: its body is then evaluated.
VNTarquenResult ChainCuts(IfcBooleanResult* result, double lengthScale, double angleScale, vnplanelist** planes,
                          vnfeaturelist** features) {
  if (IfcBooleanResult* inner = FirstResult(result))
    if (const VNTarquenResult status = ChainCuts(inner, lengthScale, angleScale, planes, features);
        status != VNTarquen_SUCCESS)
      return status;
  const IfcBooleanOperand second = result->isset_SecondOperand() ? result->SecondOperand() : IfcBooleanOperand();
  RoseObject* operand = second ? second.get()->GetObject() : nullptr;
  const bool difference = result->Operator() == IfcBooleanOperator_DIFFERENCE;
  if (auto* halfSpace = rose_cast<IfcHalfSpaceSolid>(operand)) {
    if (!difference) return VNTarquen_FAILURE;
    if (auto* bounded = rose_cast<IfcPolygonalBoundedHalfSpace>(halfSpace)) {
      FeatureList clip;
      if (const VNTarquenResult status = bounded->GetClipFeature(clip.Out(), lengthScale, angleScale);
          status != VNTarquen_SUCCESS)
        return status;
      if (features && clip) FeatureList_appendTo(features, clip.Address());
      return VNTarquen_SUCCESS;
    }
    if (!IsPlaneHalfSpace(halfSpace)) return VNTarquen_FAILURE;
    PlaneList plane;
    if (hsaVNPlaneList_construct(plane.Out()) != 0) return VNTarquen_FAILURE;
    if (const VNTarquenResult status = halfSpace->GetPlane(hsaVNPlaneList_getPlane(plane, 0), lengthScale);
        status != VNTarquen_SUCCESS)
      return status;
    if (planes) hsaVNPlaneList_append(planes, plane.Address());
    return VNTarquen_SUCCESS;
  }
  auto* item = rose_cast<IfcRepresentationItem>(operand);
  if (!item) return VNTarquen_FAILURE;
  FeatureList solid;
  if (const VNTarquenResult status =
          SolidOperandFeature(item, result->Operator(), lengthScale, angleScale, solid.Out());
      status != VNTarquen_SUCCESS)
    return status;
  if (features && solid) FeatureList_appendTo(features, solid.Address());
  return VNTarquen_SUCCESS;
}

// Steps shared by roof and feature clips: the polygons, oriented along the
// direction, are held in the frame at their lowest vertex along it, flat.
VNTarquenResult SetBoundaryFromPolygons(IfcPolygonalBoundedHalfSpace* halfSpace, const vnpolylist* polygons,
                                        const DVec3d* direction) {
  PolyList local;
  if (hsaVNPolyList_duplicate(local.Out(), polygons) != 0) return VNTarquen_FAILURE;
  if (const StatusInt status = hsaVNPolyList_orient(local, direction); status != 0) return status;
  vnpoly* first = hsaVNPolyList_getPoly(local, 0);
  if (!first) return VNTarquen_FAILURE;
  DPoint3d lowest{};
  if (const VNTarquenResult result = PolyExtremesAlongDirection(first, direction, &lowest, nullptr);
      result != VNTarquen_SUCCESS)
    return result;
  vnplane plane{};
  Transform toLocal, toWorld;
  if (hsaVNPlane_initFromNormalAndOrigin(&plane, direction, &lowest) != 0 ||
      hsaVNPlane_getMatrices(&plane, &toLocal, &toWorld) != 0)
    return VNTarquen_FAILURE;
  if (const StatusInt status = hsaVNPoly_getPlane(first, &plane); status != 0) return status;
  auto* base = IfcPlane::Create(halfSpace->Design());
  base->SetFromPlane(&plane);
  halfSpace->BaseSurface(base);
  hsaVNPolyList_transform(local, &toLocal);
  hsaVNPolyList_setZ(local, 0.0);
  if (const VNTarquenResult result = halfSpace->Position()->SetFromTransform(&toWorld); result != VNTarquen_SUCCESS)
    return result;
  LineStringList lineStrings;
  if (const StatusInt status = hsaVNLineStringList_constructFromPolyList(lineStrings.Out(), local); status != 0)
    return status;
  auto* boundary = IfcPolyline::Create(halfSpace->Design());
  const VNTarquenResult result = boundary->SetFromLineString2D(hsaVNLineStringList_getLineString(lineStrings, 0));
  halfSpace->PolygonalBoundary(boundary);
  return result;
}

IfcAxis2Placement3D* PositionOrNew(IfcPolygonalBoundedHalfSpace* halfSpace) {
  if (IfcAxis2Placement3D* position = halfSpace->Position()) return position;
  auto* position = IfcAxis2Placement3D::Create(halfSpace->Design());
  halfSpace->Position(position);
  return position;
}

// The sheet of a boundary polygon projected onto the plane straight along z: its points are the
// boundary's, as the exports write them back.
VNTarquenResult ProjectedSheet(vnpolylist** polygons, const vnplane* plane, vnbreplist** sheet) {
  const DVec3d up{0, 0, 1};
  for (int i = 0; vnpoly* p = hsaVNPolyList_getPoly(*polygons, i); ++i)
    if (const StatusInt status = hsaVNPoly_projectOnPlane(p, plane, &up, kProjectionReach); status != 0) return status;
  return hsaVNBrepList_constructFromPolyList(sheet, polygons);
}

}  // namespace

// ---------------------------------------------------------------------------
// Export.

VNTarquenResult IfcBooleanClippingResult::SetFromClips(vnbreplist* base, SweepDescriptor* sweep,
                                                       ClipFeatureIterator* clips) {
  ExportClipFeatures::Clip* clip = clips ? clips->Current() : nullptr;
  if (!clip || !sweep || sweep->kind != SweepDescriptor::kLinear) return VNTarquen_FAILURE;
  std::vector<ExportClipFeatures::Clip*> order{clip};
  while (clips->Next()) order.push_back(clips->Current());
  IfcSweptAreaSolid* solid = sweep->CreateSweptSolid(base);
  if (!solid) return VNTarquen_FAILURE;
  // The clips cut in list order, the first the extrusion itself, the last as this result: a chain
  // read from a file is written nested as the file nests it (one reader draws the reversed chain
  // with a sliver the file does not have).
  std::vector<RoseObject*> made{solid};
  IfcBooleanOperand cut = IfcBooleanOperand::Create(Design());
  cut._IfcSolidModel(solid);
  for (size_t i = 0; i < order.size(); ++i) {
    const IfcBooleanOperand second = order[i]->CreateHalfSpace(*sweep);
    if (!second) {
      for (RoseObject* object : made)
        if (object) object->MoveToTrash();
      return VNTarquen_FAILURE;
    }
    IfcBooleanClippingResult* result = i + 1 == order.size() ? this : IfcBooleanClippingResult::Create(Design());
    result->Operator(IfcBooleanOperator_DIFFERENCE);
    result->FirstOperand(cut);
    result->SecondOperand(second);
    made.push_back(second._IfcHalfSpaceSolid());
    if (result == this) break;
    made.push_back(result);
    cut = IfcBooleanOperand::Create(Design());
    cut._IfcBooleanResult(result);
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcHalfSpaceSolid::SetFromPlane(const vnplane* plane) {
  if (!plane) return VNTarquen_FAILURE;
  AgreementFlag(ROSE_TRUE);
  auto* surface = IfcPlane::Create(Design());
  const VNTarquenResult result = surface->SetFromPlane(plane);
  BaseSurface(surface);
  return result;
}

VNTarquenResult IfcPolygonalBoundedHalfSpace::SetFromClipRoof(vnpolylist* polygons, const DVec3d* direction) {
  if (!polygons || !direction) return VNTarquen_FAILURE;
  AgreementFlag(ROSE_FALSE);
  PositionOrNew(this);
  return SetBoundaryFromPolygons(this, polygons, direction);
}

VNTarquenResult IfcPolygonalBoundedHalfSpace::SetFromClipFeature(vnfeature* feature) {
  if (!feature) return VNTarquen_FAILURE;
  DVec3d direction{0, 0, 0};
  hsaVNFeature_getDirection(feature, &direction);
  AgreementFlag(ROSE_FALSE);
  BrepList tool;
  if (const StatusInt status = hsaVNFeature_getToolGeom(feature, tool.Out()); status != 0) return status;
  PolyList polygons;
  if (const StatusInt status = hsaVNBrepList_getPolyList(tool, polygons.Out(), 0); status != 0) return status;
  PositionOrNew(this);
  return SetBoundaryFromPolygons(this, polygons, &direction);
}

}  // namespace ifc2x3

VNTarquenResult PolyExtremesAlongDirection(vnpoly* polygon, const DVec3d* direction, DPoint3d* lowest,
                                           DPoint3d* highest) {
  if (!polygon || !direction) return VNTarquen_FAILURE;
  const int count = hsaVNPoly_getPoints(polygon, nullptr, 0);
  if (count < 1) return VNTarquen_FAILURE;
  std::vector<DPoint3d> points(static_cast<size_t>(count));
  hsaVNPoly_getPoints(polygon, points.data(), count);
  const DPoint3d origin{0, 0, 0};
  size_t low = 0, high = 0;
  double lowParameter = 0.0, highParameter = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    DPoint3d foot;
    const double parameter = cvxGeom_projectPointToRay(&foot, &points[i], &origin, direction);
    // Strict comparisons: among equal parameters the first vertex stays.
    if (i == 0 || parameter < lowParameter) low = i, lowParameter = parameter;
    if (i == 0 || parameter > highParameter) high = i, highParameter = parameter;
  }
  if (lowest) *lowest = points[low];
  if (highest) *highest = points[high];
  return VNTarquen_SUCCESS;
}

namespace ifc2x3 {

// ---------------------------------------------------------------------------
// Import.

VNTarquenResult IfcBooleanResult::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  // A result that several operands share is evaluated once in a read, its answer kept: read path by
  // path, results that each name the one below twice would take 2^depth booleans.
  SharedResults& shared = Shared();
  if (const auto found = shared.answers.find(this); found != shared.answers.end()) {
    if (found->second.status != VNTarquen_SUCCESS) return found->second.status;
    return found->second.bodies && hsaVNBrepList_duplicate(out, found->second.bodies) == 0 ? VNTarquen_SUCCESS
                                                                                           : VNTarquen_FAILURE;
  }
  const ItemReading scope(this, kBreps, kMaxChainDepth, kMaxChainReads);
  if (!scope.Entered()) return RefuseChain(this, scope);
  const SharedResults::Read read(scope.Depth() == 1);
  VNTarquenResult status = RecipeBreps(this, out, lengthScale, angleScale);
  if (status != VNTarquen_SUCCESS) status = EvaluateBreps(this, out, lengthScale, angleScale);
  vnbreplist* kept = nullptr;
  if (status == VNTarquen_SUCCESS && *out) hsaVNBrepList_duplicate(&kept, *out);
  shared.answers[this] = {status, kept};
  return status;
}

namespace {

VNTarquenResult EvaluateBreps(IfcBooleanResult* result, vnbreplist** out, double lengthScale, double angleScale) {
  if (!result->isset_FirstOperand() || !result->isset_SecondOperand()) return VNTarquen_FAILURE;
  BrepList first, second;
  bool halfSpace = false;
  if (OperandBreps(result->FirstOperand(), first.Out(), lengthScale, angleScale, &halfSpace) != VNTarquen_SUCCESS)
    return VNTarquen_FAILURE;
  if (OperandBreps(result->SecondOperand(), second.Out(), lengthScale, angleScale, &halfSpace) != VNTarquen_SUCCESS &&
      !halfSpace)
    return VNTarquen_FAILURE;
  if (!first) return VNTarquen_FAILURE;
  if (halfSpace) {
    // A half-space cuts the bodies as it clips a recipe.
    FeatureList clip;
    BrepList clipped;
    if (const VNTarquenResult status = HalfSpaceClip(result, lengthScale, angleScale, clip.Out());
        status != VNTarquen_SUCCESS)
      return status;
    if (!clip) {
      *out = first.Release();
      return VNTarquen_SUCCESS;
    }
    DRange3d range = DRange3d::Empty();
    if (hsaVNBrepList_getRange(first, &range) == 0) FitClipReach(clip, range);
    if (const StatusInt status = hsaVNFeatureList_apply(clip, first, clipped.Out()); status != 0) return status;
    *out = clipped.Release();
    return VNTarquen_SUCCESS;
  }
  if (!second) return VNTarquen_FAILURE;
  BrepList combined;
  if (const StatusInt status =
          hsaVNBrepList_boolean(combined.Out(), first, second, static_cast<int>(result->Operator()), 1, 1, 0, 0);
      status != 0)
    return status;
  *out = combined.Release();
  return VNTarquen_SUCCESS;
}

}  // namespace

VNTarquenResult IfcBooleanResult::GetClipPlanes(vnplanelist** out, double lengthScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (Operator() != IfcBooleanOperator_DIFFERENCE) return VNTarquen_FAILURE;
  const ItemReading scope(this, kPlanes, kMaxChainDepth, kMaxChainReads);
  if (!scope.Entered()) return RefuseChain(this, scope);
  if (IfcBooleanResult* inner = FirstResult(this)) {
    PlaneList planes;
    // A failed chain (a cycle, too deep) is the answer, whatever this level holds.
    if (const VNTarquenResult inside = inner->GetClipPlanes(planes.Out(), lengthScale); inside != VNTarquen_SUCCESS)
      return inside;
    hsaVNPlaneList_append(out, planes.Address());
  }
  // Bounded half-spaces are no planes: they are read as clip features.
  IfcHalfSpaceSolid* halfSpace = isset_SecondOperand() ? SecondOperand()._IfcHalfSpaceSolid() : nullptr;
  VNTarquenResult result = VNTarquen_SUCCESS;
  if (halfSpace && halfSpace->RoseObject::Domain() == IfcHalfSpaceSolid::Domain()) {
    PlaneList plane;
    if (hsaVNPlaneList_construct(plane.Out()) != 0) return VNTarquen_FAILURE;
    result = halfSpace->GetPlane(hsaVNPlaneList_getPlane(plane, 0), lengthScale);
    if (result == VNTarquen_SUCCESS) hsaVNPlaneList_append(out, plane.Address());
  }
  return result;
}

VNTarquenResult IfcBooleanResult::GetClipFeatures(vnfeaturelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (Operator() != IfcBooleanOperator_DIFFERENCE) return VNTarquen_FAILURE;
  const ItemReading scope(this, kFeatures, kMaxChainDepth, kMaxChainReads);
  if (!scope.Entered()) return RefuseChain(this, scope);
  VNTarquenResult result = VNTarquen_SUCCESS;
  if (IfcBooleanResult* inner = FirstResult(this)) {
    FeatureList features;
    result = inner->GetClipFeatures(features.Out(), lengthScale, angleScale);
    if (result != VNTarquen_SUCCESS) {
      hsaVNFeatureList_free(out);
      return result;
    }
    FeatureList_appendTo(out, features.Address());
  }
  if (auto* bounded =
          isset_SecondOperand() ? SecondOperand()._IfcHalfSpaceSolid<IfcPolygonalBoundedHalfSpace>() : nullptr) {
    FeatureList feature;
    result = bounded->GetClipFeature(feature.Out(), lengthScale, angleScale);
    if (result == VNTarquen_SUCCESS) FeatureList_appendTo(out, feature.Address());
  }
  return result;
}

VNTarquenResult IfcBooleanResult::GetClippedExtrusion(double* depth, Transform* placement, vnbreplist** profile,
                                                      DVec3d* direction, double lengthScale, double angleScale,
                                                      vnfeaturelist** features, vnplanelist** planes) {
  if (!isset_FirstOperand() || !FirstOperand().get()->GetObject()) return VNTarquen_FAILURE;
  if (depth) *depth = 0.0;
  if (features) hsaVNFeatureList_free(features);
  if (planes) hsaVNPlaneList_free(planes);
  if (profile) hsaVNBrepList_free(profile);
  const ItemReading scope(this, kExtrusion, kMaxChainDepth, kMaxChainReads);
  if (!scope.Entered()) return RefuseChain(this, scope);
  VNTarquenResult result = VNTarquen_SUCCESS;
  const IfcBooleanOperand first = FirstOperand();
  if (IfcBooleanResult* inner = first._IfcBooleanResult()) {
    result =
        inner->GetClippedExtrusion(depth, placement, profile, direction, lengthScale, angleScale, nullptr, nullptr);
  } else if (auto* extrusion = first._IfcSolidModel<IfcExtrudedAreaSolid>()) {
    result = extrusion->GetSweepData(depth, placement, profile, direction, lengthScale, angleScale);
  } else {
    // A chain that does not start from an extrusion is no recipe: its body is evaluated.
    return VNTarquen_FAILURE;
  }
  if (result != VNTarquen_SUCCESS || (!planes && !features)) return result;
  // Every operand of the chain acts on the recipe, or the body is evaluated instead.
  PlaneList cutPlanes;
  FeatureList cutFeatures;
  if (const VNTarquenResult cuts = ChainCuts(this, lengthScale, angleScale, cutPlanes.Out(), cutFeatures.Out());
      cuts != VNTarquen_SUCCESS) {
    if (profile) hsaVNBrepList_free(profile);
    return cuts;
  }
  if (cutFeatures) {
    // The clips reach through the extrusion: its sweep read here when the caller did not ask.
    double sweptDepth = depth ? *depth : 0.0;
    DVec3d sweep = direction ? *direction : DVec3d{0, 0, 1};
    BrepList own;
    vnbreplist* swept = profile ? *profile : nullptr;
    if (!depth || !direction || !profile)
      if (IfcExtrudedAreaSolid* base = BaseExtrusion(this))
        base->GetSweepData(&sweptDepth, nullptr, own.Out(), &sweep, lengthScale, angleScale);
    if (own) swept = own;
    FitClipReach(cutFeatures, SweptRange(swept, sweep, sweptDepth, own ? nullptr : placement));
  }
  if (planes) *planes = cutPlanes.Release();
  if (features) *features = cutFeatures.Release();
  return result;
}

VNTarquenResult IfcHalfSpaceSolid::GetPlane(vnplane* out, double lengthScale) {
  auto* surface = BaseSurface<IfcPlane>();
  if (!out || !surface) return VNTarquen_FAILURE;
  const VNTarquenResult result = surface->GetPlane(out, lengthScale);
  // The plane's normal points away from the half-space's material only when
  // the flag agrees; the host keeps the side its normal points to.
  if (result == VNTarquen_SUCCESS && AgreementFlag() == ROSE_FALSE) hsaVNPlane_reverse(out);
  return result;
}

VNTarquenResult IfcPolygonalBoundedHalfSpace::GetClipFeature(vnfeaturelist** out, double lengthScale,
                                                             double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  IfcBoundedCurve* boundary = PolygonalBoundary();
  if (!boundary) return VNTarquen_FAILURE;
  vnplane plane{};
  VNTarquenResult result = GetPlane(&plane, lengthScale);
  if (result != VNTarquen_SUCCESS) return result;
  Transform frame = Transform::Identity();
  IfcAxis2Placement3D* position = Position();
  if (position) {
    if (const VNTarquenResult status = position->GetTransform(&frame, lengthScale); status != VNTarquen_SUCCESS)
      return status;
    Transform inverse;
    if (cvxTransform_invertTransform(&inverse, &frame) != 0) return VNTarquen_FAILURE;
    hsaVNPlane_transform(&plane, &inverse);
  }

  // The boundary's outline, its arcs trimmed by parameters read in the file's angle unit. A
  // boundary that is no closed curve bounds nothing: the clip is left out, and the body it would
  // have cut keeps the rest of its chain. Its pieces meet within the chord tolerance of the curves
  // the import strokes: a millimetre of the design, whatever a host unit is in it.
  std::vector<hostdata::BoundaryPiece> pieces;
  std::optional<std::vector<DPoint3d>> outline;
  if (Curve_boundaryPieces(boundary, lengthScale, angleScale, &pieces))
    outline = hostdata::ClosedBoundary(pieces, CurveChordTolerance());
  if (!outline) {
    ItemLeftOut_show(this, MSG_CLIP_BOUNDARY_NOT_CLOSED, ProductReading_current());
    return VNTarquen_SUCCESS;
  }
  PolyList polygon;
  BrepList sheet;
  // The sheet itself is the tool, swept below: a thickened sheet would be a solid, which the host
  // cuts as it stands, unswept.
  if (hsaVNPolyList_construct(polygon.Out(), outline->data(), static_cast<int>(outline->size())) != 0 || !polygon)
    return VNTarquen_FAILURE;
  if (const StatusInt status = ProjectedSheet(polygon.Address(), &plane, sheet.Out()); status != 0) return status;

  // The tool is swept away from the material side of the plane.
  const double sense = plane.normal.z > 0.0 ? -1.0 : 1.0;
  const DVec3d direction{0, 0, sense * kFeatureReach};
  vnfeature* feature = hsaVNFeature_construct(kClipElementType);
  if (!feature) return VNTarquen_FAILURE;
  hsaVNFeature_setName(feature, L"IfcArbitraryClipElement");
  hsaVNFeature_setMode(feature, kCutMode);
  FeatureList list(hsaVNFeatureList_construct());
  hsaVNFeatureList_append(list, feature);
  hsaVNFeature_setSweep(feature, kOneWaySweep);
  if (const StatusInt status = hsaVNFeature_setToolGeom(feature, sheet); status != 0) return status;
  hsaVNFeature_setDirection(feature, &direction);
  if (position) hsaVNFeatureList_transform(list, &frame);
  *out = list.Release();
  return result;
}

}  // namespace ifc2x3
