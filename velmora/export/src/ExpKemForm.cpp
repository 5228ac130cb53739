#include <velmora/export/ExpKemForm.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <hsa/core/owned.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <hsa/geom/recipegen.h>
#include <hostdata/Clips.h>
#include <hostdata/Recipes.h>
#include <hostdata/WallClass.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcOpeningElement.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemFormList.h>
#include <velmora/export/ExpKemVoidElement.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/geometry/LocalPlacement.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr int kBaseTrim = -100016;
// Features that neither cut the body nor open it.
constexpr int kNotSorted[] = {-100002, -100001, -400002, -400001, -100019, kBaseTrim};
constexpr int kClipPlaneKinds = 0x70;
constexpr int kTopFace = 49;
constexpr int kBottomFace = 50;
constexpr int kSideFaces[] = {51, 52, 53, 54, 56};
constexpr double kAngleTolerance = 1e-7;
constexpr int kNameSize = 512;

using BrepList = hsa::Owned<hsaVNBrepList_free>;
using PlaneList = hsa::Owned<hsaVNPlaneList_free>;
using PolyList = hsa::Owned<hsaVNPolyList_free>;
using FeatureList = hsa::Owned<hsaVNFeatureList_free>;

template <size_t N>
bool IsOneOf(int typeId, const int (&ids)[N]) {
  return std::find(std::begin(ids), std::end(ids), typeId) != std::end(ids);
}

// The features of the list in order (the list keeps them).
std::vector<vnfeature*> FeaturesOf(vnfeaturelist* list) {
  std::vector<vnfeature*> features;
  for (int i = 0; list; ++i) {
    vnfeature* f = hsaVNFeatureList_getFeature(list, i);
    if (!f) break;
    features.push_back(f);
  }
  return features;
}

// Whether the list holds a feature of the type (only an unsuppressed one when `activeOnly`), read
// in place: asked per element.
bool HasFeature(vnfeaturelist* list, int typeId, bool activeOnly) {
  for (int i = 0; list; ++i) {
    vnfeature* f = hsaVNFeatureList_getFeature(list, i);
    if (!f) break;
    if (hsaVNFeature_getTypeId(f) == typeId && !(activeOnly && hsaVNFeature_getSuppressed(f))) return true;
  }
  return false;
}

double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Appends a copy of the plane to the list (made when null).
void AppendPlane(vnplanelist*& list, const vnplane& plane) {
  vnplanelist* one = nullptr;
  if (hsaVNPlaneList_construct(&one) != HSA_SUCCESS || !one) return;
  if (vnplane* slot = hsaVNPlaneList_getPlane(one, 0)) *slot = plane;
  hsaVNPlaneList_append(&list, &one);
  hsaVNPlaneList_free(&one);
}

void CopySymbology(const vnformrecipe* recipe, vnbreplist* breps) {
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  vnbrep* first = breps ? hsaVNBrepList_getBrep(breps, 0) : nullptr;
  if (first && hsaVNFormRecipe_getSymbology(recipe, &colour, &style, &weight, &level) == HSA_SUCCESS)
    hsaVNBrep_setSymbology(first, colour, style, weight, level);
}

bool NonEmpty(vnbreplist*& list, StatusInt status) {
  if (status == HSA_SUCCESS && list && hsaVNBrepList_getCount(list) > 0) return true;
  hsaVNBrepList_free(&list);
  return false;
}

// A slab swept along a line: both flat faces exist and every side face runs
// along the line.
bool SlabSidesAlong(const vnformrecipe* recipe, const DVec3d& direction) {
  PolyList polys;
  if (hsaVNFormRecipeSlab_getPolyList(recipe, polys.Out()) != HSA_SUCCESS || !polys) return false;
  bool top = false, bottom = false;
  const int count = hsaVNPolyList_getCount(polys);
  for (int i = 0; i < count; ++i) {
    vnpoly* poly = hsaVNPolyList_getPoly(polys, i);
    const int type = hsaVNPoly_getType(poly);
    top = top || type == kTopFace;
    bottom = bottom || type == kBottomFace;
    if (!IsOneOf(type, kSideFaces)) continue;
    DVec3d normal{0, 0, 0};
    if (hsaVNPoly_getNormal(poly, &normal) != HSA_SUCCESS || std::fabs(Dot(normal, direction)) > kAngleTolerance)
      return false;
  }
  return top && bottom;
}

// The union of a list's faces, each made a sheet (host boolean union); null
// when the host fails.
vnbreplist* UnitedFaces(const vnbreplist* list) {
  hsa::Owned<hsaVNBrepFaceList_free> faces;
  if (hsaVNBrepList_getFaces(list, faces.Out()) != HSA_SUCCESS || !faces) return nullptr;
  BrepList united;
  for (int i = 0, n = hsaVNBrepFaceList_getCount(faces); i < n; ++i) {
    BrepList sheet, result;
    if (hsaVNBrepFace_constructSheetBreps(hsaVNBrepFaceList_getFace(faces, i), sheet.Out()) != HSA_SUCCESS || !sheet)
      return nullptr;
    if (!united) {
      *united.Out() = sheet.Release();
      continue;
    }
    if (hsaVNBrepList_boolean(result.Out(), united, sheet, 0, 1, 1, 0, 0) != HSA_SUCCESS || !result) return nullptr;
    *united.Out() = result.Release();
  }
  return united.Release();
}

}  // namespace

CExpKemForm::CExpKemForm(vnformrecipe* recipe, CClassMapping* classMapping,
                         Corvane::Building::Elements::BuildingEditElemHandle* exportItem, CExpKemFormList* parentList,
                         bool isAirCavity)
    : CExpKemElement(classMapping, exportItem), m_recipe(recipe), m_parentList(parentList), m_isAirCavity(isAirCavity) {
  SortFeatures();
}

CExpKemForm::~CExpKemForm() { hsaVNFeatureList_free(&m_features); }

void CExpKemForm::SortFeatures() {
  if (!m_recipe || hsaVNFormRecipe_getFeatureList(m_recipe, &m_features) != HSA_SUCCESS) {
    hsaVNFeatureList_free(&m_features);
    return;
  }
  const CClassMapping* listMapping = m_parentList ? m_parentList->GetClassMapping() : nullptr;
  const RoseDomain* listClass = listMapping ? listMapping->IfcClass() : nullptr;
  const bool suppressOpenings = OpeningObjectsWritten();
  bool suppressed = false;
  for (vnfeature* f : FeaturesOf(m_features)) {
    if (hsaVNFeature_getSuppressed(f) || IsOneOf(hsaVNFeature_getTypeId(f), kNotSorted)) continue;
    // A clip by a plane of its own is one of the form's clip planes.
    if (vnplane plane{}; hostdata::ClipPlaneOf(f, &plane)) continue;
    if (Feature_IsOpeningFor(f, listClass)) {
      m_openingFeatures.push_back(f);
      if (suppressOpenings) {
        // The body is made without it: the opening is an object of its own.
        hsaVNFeature_setSuppressed(f, true);
        suppressed = true;
      }
    } else if (hsaVNFeature_getFaceId(f) != 0) {
      m_faceFeatures.push_back(f);
    } else if (hostdata::IsBoundedClip(f)) {
      // On no face, as the import makes it: the sweep of a layered wall writes it (GetSweepPath).
      m_faceFeatures.push_back(f);
      ++m_clipsOnNoFace;
    } else {
      ++m_unsortedFeatures;
    }
  }
  if (suppressed) hsaVNFormRecipe_setFeatureList(m_recipe, m_features);
}

bool CExpKemForm::ClippingResultsAllowed() {
  return CExportOptions::CurrentlyAllows(ifc4::IfcBooleanClippingResult::Domain(), true);
}

bool CExpKemForm::OpeningObjectsWritten() {
  return ClippingResultsAllowed() && CExportOptions::CurrentlyAllows(ifc4::IfcOpeningElement::Domain(), true);
}

void CExpKemForm::TransformFeatures(const ::Transform& t) {
  if (m_features) hsaVNFeatureList_transform(m_features, &t);
}

bool CExpKemForm::HasActiveFeature(int typeId) const { return HasFeature(m_features, typeId, true); }

void CExpKemForm::MoveWithFeatures(const ::Transform& t) {
  if (m_recipe) hsaVNFormRecipe_transformWithFeatures(m_recipe, m_features, &t);
}

void CExpKemForm::RestoreOpeningFeatures(vnformrecipe* copy) const {
  hsa::Owned<hsaVNFeatureList_free> features;
  if (!copy || hsaVNFormRecipe_getFeatureList(copy, features.Out()) != HSA_SUCCESS) return;
  // The copy lists the features in the order of this form's own copy.
  const std::vector<vnfeature*> own = FeaturesOf(m_features);
  const std::vector<vnfeature*> copied = FeaturesOf(features);
  if (own.size() != copied.size()) return;
  for (size_t i = 0; i < own.size(); ++i)
    if (std::find(m_openingFeatures.begin(), m_openingFeatures.end(), own[i]) != m_openingFeatures.end())
      hsaVNFeature_setSuppressed(copied[i], false);
  hsaVNFormRecipe_setFeatureList(copy, features);
}

void CExpKemForm::GetMaterialNames(CMaterialNameList& list) {
  AppendElementMaterials(list);
  if (!list.entries.empty()) return;
  wchar_t part[kNameSize] = {};
  if (!m_recipe || hsaVNFormRecipe_getPartName(m_recipe, part, kNameSize) != HSA_SUCCESS || !part[0]) {
    // A recipe without a part of its own has its element's; the element's
    // first sources were asked above and gave nothing.
    AppendPartNameMaterial(list);
    return;
  }
  CMaterialNameEntry entry;
  entry.name = part;
  entry.ventilated = m_isAirCavity ? 1 : 0;
  list.entries.push_back(std::move(entry));
}

void CExpKemForm::ComputePlacement() {
  if (!m_placement && m_recipe) {
    ::Transform local;
    if (hsaVNFormRecipe_getLocalCoords(m_recipe, &local) == HSA_SUCCESS) {
      m_placement = std::make_unique<CLocalPlacement>(local);
      MoveWithFeatures(m_placement->Inverse());
      // Made in world coordinates.
      hsaVNBrepList_free(&m_body);
      hsaVNBrepList_free(&m_grossBody);
      m_bodyMade = m_grossBodyMade = false;
      SweepBodyList_DeleteBodies(m_sweepBodies);
      m_sweepBodiesMade = false;
    }
  }
  CExpKemElement::ComputePlacement();
}

vnbreplist* CExpKemForm::GetGrossBreps(bool withFeatures, bool withOpenings) {
  vnbreplist* breps = nullptr;
  if (!m_recipe || hsaVNFormRecipe_getBrepList(m_recipe, &breps, withFeatures, false, withOpenings) != HSA_SUCCESS)
    hsaVNBrepList_free(&breps);
  return breps;
}

bool CExpKemForm::GetJointAxis(const ::Transform& shift, VNJointAxis& axis) {
  const std::vector<::Transform> moves = JointAxisMoves(true, shift);
  return m_recipe && hsaVNFormRecipe_getMovedJointAxis(m_recipe, moves.data(), static_cast<int>(moves.size()), &axis) ==
                         HSA_SUCCESS;
}

vnidlist* CExpKemForm::CreateIdPath() {
  vnidlist* path = CExpKemElement::CreateIdPath();
  if (!m_isAirCavity) return path;
  vnidlist* own = nullptr;
  if (hsaVNIdList_construct(&own, static_cast<uint64_t>(-1)) != HSA_SUCCESS) {
    hsaVNIdList_free(&own);
    return path;
  }
  if (path) hsaVNIdList_append(own, path);
  hsaVNIdList_free(&path);
  return own;
}

vnbreplist* CExpKemForm::CreateBreps() {
  vnbreplist* breps = nullptr;
  // With the base's holes (its profile's voids): a body written as faces, its openings cut into it,
  // has every hole of its profile.
  if (m_recipe && NonEmpty(breps, hsaVNFormRecipe_getBrepList(m_recipe, &breps, true, true, true))) {
    CopySymbology(m_recipe, breps);
    return breps;
  }
  const auto* element = GetExportItem();
  CMessageOut::PushCurrentElement(element ? element->GetElementDescrCP() : nullptr);
  CMessageOut::Show(OutputMessagePriority::Error, MSG_FORM_CORRUPTED);
  CMessageOut::PopCurrentElement();
  breps = CExpKemElement::CreateBreps();
  // The element's body is in world coordinates; the list's placement holds it.
  if (breps && !m_placement && m_parentList && m_parentList->GetPlacement()) {
    ::Transform inverse;
    m_parentList->GetPlacement()->GetGlobalInverse(inverse);
    hsaVNBrepList_transform(breps, &inverse);
  }
  return breps;
}

vnplanelist* CExpKemForm::GetClipPlanes(bool* unusableEndPlane) {
  if (unusableEndPlane) *unusableEndPlane = false;
  vnplanelist* planes = nullptr;
  if (!m_recipe) return nullptr;
  DVec3d sweep{0, 0, 0};
  // A linear recipe is swept along its direction as an extrusion is, and the
  // host cuts it by its end planes too.
  const bool linear = hsaVNFormRecipe_isLinearRecipe(m_recipe);
  if ((linear || hsaVNFormRecipe_isExtrusionRecipe(m_recipe)) &&
      hsaVNFormRecipe_getSweepDir(m_recipe, &sweep) == HSA_SUCCESS) {
    for (const vnplane* end : {hsaVNFormRecipe_getQPlane(m_recipe), hsaVNFormRecipe_getPPlane(m_recipe)}) {
      if (!end) continue;
      if (linear) {
        if (hsaVNPlane_isVertical(end)) continue;
        if (!(Dot(end->normal, sweep) < kAngleTolerance)) {
          if (unusableEndPlane) *unusableEndPlane = true;
          continue;
        }
      }
      AppendPlane(planes, *end);
    }
  }
  vnplanelist* clips = nullptr;
  if (hsaVNFormRecipe_getClipPlanes(m_recipe, kClipPlaneKinds, &clips) == HSA_SUCCESS && clips &&
      hsaVNPlaneList_getCount(clips) > 0)
    hsaVNPlaneList_append(&planes, &clips);
  hsaVNPlaneList_free(&clips);
  // The form's features lie where the form does; the recipe's are read when it has none yet.
  FeatureList read;
  if (!m_features && hsaVNFormRecipe_getFeatureList(m_recipe, read.Out()) != HSA_SUCCESS) read.Reset();
  for (vnfeature* f : FeaturesOf(m_features ? m_features : read.get()))
    if (vnplane plane{}; hostdata::ClipPlaneOf(f, &plane)) AppendPlane(planes, plane);
  return planes;
}

bool CExpKemForm::GetLayerOffsets(double& low, double& high) {
  if (!m_recipe) return false;
  // Most walls are straight: asked first (a recipe is of one kind).
  if (hsaVNFormRecipe_isLinearRecipe(m_recipe)) {
    vnplane left{}, right{};
    if (hsaVNFormRecipeLinear_getLeftAndRightPlane(m_recipe, &left, &right) != HSA_SUCCESS) return false;
    double offsets[2] = {};
    const vnplane* sides[2] = {&left, &right};
    for (int i = 0; i < 2; ++i) {
      double a = 0, b = 0, c = 0, d = 0;
      if (hsaVNPlane_getParams(sides[i], &a, &b, &c, &d) != HSA_SUCCESS) return false;
      // Only a plane across the local y axis gives an offset.
      if (std::fabs(a) + std::fabs(c) > kAngleTolerance || std::fabs(b) < kAngleTolerance) return false;
      offsets[i] = -d / b;
    }
    low = offsets[0];
    high = offsets[1];
  } else if (hsaVNFormRecipe_isArcRecipe(m_recipe)) {
    if (!hostdata::ArcLayerAcrossAxis(m_recipe, &low, &high)) return false;
  } else {
    low = high = 0;
    if (DRange3d range; hsaVNFormRecipe_getRange(m_recipe, &range) == HSA_SUCCESS) {
      low = range.low.y;
      high = range.high.y;
    }
  }
  if (low > high) std::swap(low, high);
  return true;
}

vnbreplist* CExpKemForm::GetSweepProfile() {
  if (!m_recipe) return nullptr;
  vnbreplist* profile = nullptr;
  FeatureList features;
  // The form's copy of the recipe's features tells whether any is a trim (placements move features,
  // they keep their types): most recipes have none, and their features are not read again for it.
  const bool trims = !m_features || HasFeature(m_features, kBaseTrim, false);
  if (trims && hsaVNFormRecipe_getFeatureList(m_recipe, features.Out()) != HSA_SUCCESS) features.Reset();
  for (vnfeature* f : FeaturesOf(features)) {
    BrepList tool;
    if (hsaVNFeature_getTypeId(f) != kBaseTrim || hsaVNFeature_getToolGeom(f, tool.Out()) != HSA_SUCCESS || !tool)
      continue;
    BrepList copy;
    if (hsaVNBrepList_duplicate(copy.Out(), tool) != HSA_SUCCESS) continue;
    if (!profile)
      profile = copy.Release();
    else
      hsaVNBrepList_append(profile, copy.Address());
  }
  if (!profile) {
    // The base without the features that cut the body. The host clips the base
    // by its trim features alone, so only active trims are suppressed for it:
    // most recipes have none and are not written at all.
    std::vector<vnfeature*> held;
    for (vnfeature* f : FeaturesOf(features))
      if (!hsaVNFeature_getSuppressed(f) && hsaVNFeature_getTypeId(f) == kBaseTrim) {
        hsaVNFeature_setSuppressed(f, true);
        held.push_back(f);
      }
    if (!held.empty()) hsaVNFormRecipe_setFeatureList(m_recipe, features);
    if (!NonEmpty(profile, hsaVNFormRecipe_generateBaseBrepClipped(m_recipe, 1, &profile))) profile = nullptr;
    if (!held.empty()) {
      for (vnfeature* f : held) hsaVNFeature_setSuppressed(f, false);
      hsaVNFormRecipe_setFeatureList(m_recipe, features);
      hsaVNFormRecipe_synchronize(m_recipe);
    }
  }
  if (!profile) return nullptr;
  if (hsaVNBrepList_getFaceCount(profile) >= 2) {
    // The faces as sheets, united into one where they touch.
    if (vnbreplist* united = UnitedFaces(profile)) {
      hsaVNBrepList_free(&profile);
      profile = united;
    }
  }
  CopySymbology(m_recipe, profile);
  return profile;
}

CSweepBodyPath* CExpKemForm::GetSweepPath() {
  if (!m_recipe) return nullptr;
  const bool clippings = ClippingResultsAllowed();
  if (!clippings && !m_faceFeatures.empty()) return nullptr;
  // Openings that are no objects of their own are holes of the B-rep.
  if (!m_openingFeatures.empty() && !OpeningObjectsWritten()) return nullptr;
  // Features that the sweep's features do not write stay in the B-rep.
  if (m_unsortedFeatures > 0) return nullptr;
  // A bounded clip on no face stays there too where the form is on its own: its host body has it.
  // The layers of a wall of several have no body but their common sweep (without it they go to parts,
  // the usage of the layers lost): its features write the clip as bounded half-spaces, as the IFC2x3
  // export does.
  if (m_clipsOnNoFace > 0 && !(m_parentList && m_parentList->GetMemberCount() > 1)) return nullptr;
  bool unusable = false;
  PlaneList planes(GetClipPlanes(&unusable));
  if (unusable || (hsaVNPlaneList_getCount(planes) > 0 && !clippings)) return nullptr;
  if (hostdata::IsNeverSwept(m_recipe)) return nullptr;
  const int floorType = hsaVNFormRecipe_getFloorType(m_recipe);
  std::unique_ptr<CSweepBodyPath> path(SweepBodyPath_FromFormRecipe(m_recipe));
  if (!path || floorType != hostdata::kSlabFloor) return path.release();
  const auto* line = dynamic_cast<const CSweepBodyPathLine*>(path.get());
  if (!line || !SlabSidesAlong(m_recipe, line->direction)) return nullptr;
  return path.release();
}

void CExpKemForm::CollectSweepBodies(SweepBodyList& bodies) {
  if (!vnhelper_FormRecipeBuildsBody(m_recipe)) return;
  vnbreplist* profile = GetSweepProfile();
  if (!profile) return;
  WString section;
  GetSectionName(section);
  auto* body = new CSweepBody(profile, section.c_str());
  bodies.push_back(body);
  IFeatures* features = MakeFeatures();
  CSweepBodyPath* path = GetSweepPath();
  if (!features && HasCuts()) {
    // Swept without its cuts it would be wrong: the body goes its other ways.
    delete path;
    path = nullptr;
  }
  body->SetPath(path);
  body->SetFeatures(features);
}

IFeatures* CExpKemForm::MakeFeatures() { return new CFormFeatures(this); }

bool CExpKemForm::HasCuts() {
  if (!m_faceFeatures.empty()) return true;
  PlaneList planes(GetClipPlanes(nullptr));
  return hsaVNPlaneList_getCount(planes) > 0;
}

void CExpKemForm::ExportFeatureOpenings(CExportAsIfcEntity* writer) {
  // Not where the export's view has no opening objects.
  if (!CExportOptions::CurrentlyAllows(ifc4::IfcOpeningElement::Domain(), true)) return;
  for (vnfeature* feature : m_openingFeatures) {
    CExpKemFeature opening(feature, m_recipe, writer);
    std::unique_ptr<CExportAsIfcEntity> openingWriter(CExportAsIfcEntity::CreateWriter(&opening));
    if (openingWriter) openingWriter->Export();
  }
}
