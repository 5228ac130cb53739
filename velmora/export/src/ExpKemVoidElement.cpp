/*
 * Exports a host feature as an opening element. The feature's name and a key built from its
 * sequence number give the IFC name and global id, and its id path is its sequence number followed
 * by the parent's path. CExpKemFeature places the feature at the low corner of its tool's range,
 * moves the feature into that local frame once in ComputePlacement, and moves it back in the
 * destructor. Its gross body is the parent's gross body, brought into the same frame and kept only
 * inside the tool. GetOpeningType uses a cut of that body to test whether the cut passes through
 * the parent. ApplyCopy changes only a duplicate, so the source feature's suppression and mode are
 * left as they were.
 */
#include <velmora/export/ExpKemVoidElement.h>

#include <optional>

#include <hostdata/Openings.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/port/format.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcRoot.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/LocalPlacement.h>

namespace {

constexpr int kCrossingOpening = -100006;
constexpr int kCutMode = 2;
constexpr int kVoidMode = 3;  // the host keeps the body's part inside the tool
constexpr int kFeatureNameSize = 512;

using BrepList = hsa::Owned<hsaVNBrepList_free>;
using FeatureList = hsa::Owned<hsaVNFeatureList_free>;

// The body with an unsuppressed copy of the feature, set to the mode, applied.
vnbreplist* ApplyCopy(const vnfeature* feature, int mode, const vnbreplist* body) {
  vnfeature* copy = nullptr;
  // Returns null when there is no body or duplication fails; the body is only read, and callers
  // wrap the result in a BrepList.
  if (!body || hsaVNFeature_duplicate(&copy, feature) != HSA_SUCCESS || !copy) return nullptr;
  hsaVNFeature_setSuppressed(copy, false);
  hsaVNFeature_setMode(copy, mode);
  // The list holds just the copy and is freed when the wrapper leaves scope, so only this one
  // feature is applied.
  FeatureList features(hsaVNFeatureList_construct());
  hsaVNFeatureList_append(features, copy);
  vnbreplist* applied = nullptr;
  if (hsaVNFeatureList_apply(features, body, &applied) != HSA_SUCCESS) hsaVNBrepList_free(&applied);
  return applied;
}

}  // namespace

CClassMapping* OpeningClassMapping() {
  // One mapping is built on first call and shared by every void element.
  static CClassMapping mapping(ifc4::IfcOpeningElement::Domain());
  return &mapping;
}

CExpKemVoidElement::CExpKemVoidElement(vnfeature* source, double position)
    : CExpKemEntity(OpeningClassMapping()), m_source(source), m_position(position) {}

void CExpKemVoidElement::SetIfcAttributes(RoseObject* object) {
  auto* root = rose_cast<ifc4::IfcRoot>(object);
  if (!root) return;
  wchar_t name[kFeatureNameSize] = {};
  if (m_source && hsaVNFeature_getName(m_source, name, kFeatureNameSize) == HSA_SUCCESS)
    root->Name(wcs2ifc_Encode(name, CP_UTF8));
  // Without a source the key and id path use -1.
  const int sequence = m_source ? hsaVNFeature_getSequenceNumber(m_source) : -1;
  // For example, sequence 12 at position 0 gives "Feature 12 at 0"; CExpKemFeature always passes
  // 0, so a feature's key differs only by sequence number, and the id also depends on the owner
  // passed below.
  const std::string key = pw::FormatA("Feature %d at %g", sequence, m_position);
  CExportContext* context = CExportContext::GetCurrent();
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr) {
    RoseObject* owner = m_parentWriter ? m_parentWriter->GetObject() : nullptr;
    ids->AssignFromName(root, key.c_str(), rose_cast<ifc4::IfcRoot>(owner));
  }
}

vnidlist* CExpKemVoidElement::CreateIdPath() {
  vnidlist* path = nullptr;
  const int sequence = m_source ? hsaVNFeature_getSequenceNumber(m_source) : -1;
  // A missing source's -1 sign-extends to the largest 64-bit value.
  if (hsaVNIdList_construct(&path, static_cast<uint64_t>(static_cast<int64_t>(sequence))) != HSA_SUCCESS) {
    hsaVNIdList_free(&path);
    return nullptr;
  }
  // The own id comes first and the parent's path after it; with no parent, or a parent without a
  // path, the path holds just this id.
  if (CExpKemEntity* parent = m_parentWriter ? m_parentWriter->GetExporter() : nullptr)
    if (const vnidlist* parentPath = parent->GetIdList()) hsaVNIdList_append(path, parentPath);
  return path;
}

CExpKemFeature::CExpKemFeature(vnfeature* feature, vnformrecipe* recipe, CExportAsIfcEntity* parentWriter)
    : CExpKemVoidElement(feature, 0.0), m_recipe(recipe) {
  SetParent(parentWriter, nullptr, true, false);
}

CExpKemFeature::~CExpKemFeature() {
  // Undoes the Inverse move made in ComputePlacement, so the host feature ends export where it
  // started; m_moved limits this to features that were actually moved.
  if (m_moved && m_source && m_placement) hsaVNFeature_transform(m_source, &m_placement->Placement());
}

vnbreplist* CExpKemFeature::ParentGrossBreps() {
  CExpKemEntity* parent = m_parentWriter ? m_parentWriter->GetExporter() : nullptr;
  vnbreplist* gross = parent ? parent->GetGrossBreps(true, false) : nullptr;
  // Brings the parent's body into this feature's local frame, the same frame the feature was moved
  // into by ComputePlacement, so the two line up.
  if (gross && m_placement) hsaVNBrepList_transform(gross, &m_placement->Inverse());
  return gross;
}

int CExpKemFeature::GetOpeningType() {
  // Returns 0 for features of type kCrossingOpening, with no source or with no parent writer, and
  // whenever a later step fails; it returns 1 only when the cut is found not to go through.
  if (!m_source || hsaVNFeature_getTypeId(m_source) == kCrossingOpening || !m_parentWriter) return 0;
  CExpKemEntity* parent = m_parentWriter->GetExporter();
  if (!parent || !parent->GetGrossBody()) return 0;
  // The parent's body with this feature cut out (openings are suppressed in its recipe).
  BrepList gross(ParentGrossBreps());
  BrepList cut(ApplyCopy(m_source, kCutMode, gross));
  BrepList tool;
  if (!cut || hsaVNFeature_getToolGeom(m_source, tool.Out()) != HSA_SUCCESS || !tool) return 0;
  const std::optional<hostdata::CutTool> reach = hostdata::CutToolOf(m_source, tool);
  if (!reach) return 0;
  const auto meets = [&](const DPoint3d& origin, const DVec3d& direction, int* faces) {
    int hits = 0;
    const bool met = hsaVNBrepList_rayTestFaces(cut, &origin, &direction, &hits) && hits > 0;
    if (faces) *faces = hits;
    return met;
  };
  // CutGoesThrough decides from ray tests against the cut body and a span supplied as a callable,
  // within the active model's tolerance; true maps to 0 and false to 1.
  return hostdata::CutGoesThrough(
             *reach, meets, [&] { return hostdata::CutSpanOf(m_source, tool, cut); },
             hostdata::CutReachTolerance(hsaModelRef_getActive()))
             ? 0
             : 1;
}

void CExpKemFeature::ComputePlacement() {
  // The placement is made once; later calls reuse it.
  if (!m_placement) {
    ::Transform transform = ::Transform::Identity();
    BrepList tool;
    DRange3d range;
    if (m_source && hsaVNFeature_getToolGeom(m_source, tool.Out()) == HSA_SUCCESS && tool &&
        hsaVNBrepList_getCount(tool) > 0 && hsaVNBrep_getRange(hsaVNBrepList_getBrep(tool, 0), &range) == HSA_SUCCESS)
      transform = Transform_Translation(range.low.x, range.low.y, range.low.z);
    m_placement = std::make_unique<CLocalPlacement>(transform);
  }
  CExpKemEntity::ComputePlacement();
  if (m_source && !m_moved) {
    // The feature is moved into the local frame only once, since later calls see m_moved set.
    hsaVNFeature_transform(m_source, &m_placement->Inverse());
    m_moved = true;
  }
}

vnbreplist* CExpKemVoidElement::CutVolume(const vnfeature* feature, const vnbreplist* body) {
  return ApplyCopy(feature, kVoidMode, body);
}

vnbreplist* CExpKemFeature::GetGrossBreps(bool /*withFeatures*/, bool /*withOpenings*/) {
  BrepList gross(ParentGrossBreps());
  // Both flags are ignored: the result is the parent's gross body restricted by void mode, and the
  // intermediate gross list is freed on return.
  return CutVolume(m_source, gross);
}

vnbreplist* CExpKemFeature::CreateBreps() {
  vnbreplist* tool = nullptr;
  if (!m_source || hsaVNFeature_getToolGeometry(m_source, nullptr, &tool) != HSA_SUCCESS) hsaVNBrepList_free(&tool);
  return tool;
}

void CExpKemFeature::CollectSweepBodies(SweepBodyList& bodies) {
  // Nothing is added when MakeSweepBody gives null.
  if (CSweepBody* body = MakeSweepBody(m_source)) bodies.push_back(body);
}
