/*
 * Turns the opening features of an element's form recipes into IfcOpeningElement instances. Run
 * takes a simple path, one opening per opening feature of the first recipe, when the switch is on
 * or the recipes are not flat leaves stacked along y. Otherwise each leaf is sliced along y at
 * leaf and cut boundaries, cut profiles are split per slice, clashing pieces merged, and
 * overlapping pieces chained into columns across slices and leaves; features that are not flat y
 * sweeps become solid bodies, merged where they form one opening. Every opening feature handled is
 * suppressed on the recipes, and the destructor lifts those suppressions and frees the cached
 * feature lists.
 */
#include "engine/FormFeatureOpenings.h"

#include <algorithm>
#include <cmath>

#include <hostdata/Openings.h>
#include <hsa/core/cvx.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include <velmora/step/StepCodec.h>

#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/ElementExport.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProduct.h"

namespace {

using Breps = hsa::Owned<hsaVNBrepList_free>;

constexpr double kPoint = 0.0001;    // positions across the wall, ranges
constexpr double kStraight = 1e-7;   // a direction or plane off the y axis
constexpr double kFlatSheet = 1e-6;  // thickness of a profile sheet in y
constexpr double kAreaRatio = 1e-8;  // a piece larger than the shared profile
constexpr int kOneWay = 2, kBothWays = 3;
constexpr int kUnion = 0, kIntersection = 1;
constexpr int kBodyMode = 3;
constexpr int kNameChars = 512;

ConfigSwitch g_useFirstFormFeatures(L"IFC_EXP_UseFirstFormFeatures", false);

// Values of one leaf's slice boundaries, ascending; a value within the point
// tolerance of one held is that one.
void AddSlice(std::vector<double>* values, double value) {
  // A value within kPoint of one held is dropped; otherwise it is inserted in order, e.g. {0, 0.2}
  // with 0.1 gives {0, 0.1, 0.2}, while 0.20005 is dropped.
  for (double held : *values)
    if (!(value < held - kPoint) && !(held < value - kPoint)) return;
  values->insert(std::upper_bound(values->begin(), values->end(), value), value);
}

// Profiles are flat sheets normal to y, so their 2D range is the x and z of the 3D range, widened
// by kPoint; an empty range is returned when no range can be read.
DRange2d ProfileRange(vnbreplist* profile) {
  DRange2d range;
  DRange3d own;
  if (!profile || hsaVNBrepList_getRangeTighter(profile, &own) != 0) return range;
  range.low = {own.low.x - kPoint, own.low.z - kPoint};
  range.high = {own.high.x + kPoint, own.high.z + kPoint};
  return range;
}

// Translates along y only, as cut profiles are moved between y = 0 and their slice.
void Move(vnbreplist* breps, double y) {
  Transform t = Transform::Identity();
  const DPoint3d by{0, y, 0};
  cvxTransform_setTranslation(&t, &by);
  hsaVNBrepList_transform(breps, &t);
}

// Empty text when there is no feature or its name cannot be read.
std::wstring FeatureName(vnfeature* feature) {
  wchar_t name[kNameChars] = {};
  if (!feature || hsaVNFeature_getName(feature, name, kNameChars) != 0) return {};
  return name;
}

// A sheet boolean's result, null when it failed or is empty.
vnbreplist* SheetBoolean(vnbreplist* a, vnbreplist* b, int op) {
  Breps out;
  // Release hands the result's ownership to the caller.
  if (hsaVNBrepList_sheetBoolean(out.Out(), a, b, op) != 0 || !out || hsaVNBrepList_getCount(out) == 0) return nullptr;
  return out.Release();
}

// The solids the breps make; -1 where they cannot be told.
int LumpCount(const vnbreplist* breps) {
  Breps lumps;
  return hsaVNBrepList_getLumps(breps, lumps.Out()) == 0 && lumps ? hsaVNBrepList_getCount(lumps) : -1;
}

void SetName(ifc2x3::IfcOpeningElement* opening, const std::wstring& name) {
  // An empty name leaves the opening unnamed.
  if (!name.empty()) opening->Name(wcs2ifc_Utf8(name).c_str());
}

}  // namespace

// ---------------------------------------------------------------------------

FormFeatureOpenings::FeatureCut::~FeatureCut() { hsaVNBrepList_free(&profile); }

// Takes ownership of `taken`, freeing the previous profile; area is -1 when mass properties fail,
// which ExtendColumn's ratios then see.
void FormFeatureOpenings::FeatureCut::SetProfile(vnbreplist* taken) {
  hsaVNBrepList_free(&profile);
  profile = taken;
  range = ProfileRange(profile);
  double first = 0.0, second = 0.0;
  DPoint3d centroid;
  area = profile && hsaVNBrepList_getMassProperties(profile, &first, &second, &centroid) == 0 ? first : -1.0;
}

// The copy gets its own duplicated profile, so each piece frees only its own; null when
// duplication fails.
std::unique_ptr<FormFeatureOpenings::FeatureCut> FormFeatureOpenings::FeatureCut::Copy(double from, double to) const {
  Breps copy;
  if (!profile || hsaVNBrepList_duplicate(copy.Out(), profile) != 0 || !copy) return nullptr;
  auto cut = std::make_unique<FeatureCut>();
  cut->low = from;
  cut->high = to;
  cut->name = name;
  cut->profile = copy.Release();
  cut->range = range;
  cut->area = area;
  return cut;
}

FormFeatureOpenings::FeatureBody::~FeatureBody() { hsaVNBrepList_free(&body); }

// Takes ownership and widens the range by kPoint on every axis; the range stays default when it
// cannot be read.
void FormFeatureOpenings::FeatureBody::SetBody(vnbreplist* taken) {
  hsaVNBrepList_free(&body);
  body = taken;
  range = DRange3d();
  if (body && hsaVNBrepList_getRangeTighter(body, &range) == 0) {
    range.low = {range.low.x - kPoint, range.low.y - kPoint, range.low.z - kPoint};
    range.high = {range.high.x + kPoint, range.high.y + kPoint, range.high.z + kPoint};
  }
}

// Runs its work once: later calls return the cached result. A copy of the feature, unsuppressed
// and in body mode, is applied to the whole recipe's breps, so the recipe's own feature is not
// altered.
bool FormFeatureOpenings::FeatureBody::MakeBody() {
  if (made) return body != nullptr;
  made = true;
  vnfeature* copy = nullptr;
  if (hsaVNFeature_duplicate(&copy, feature) != 0 || !copy) return false;
  // The part of the recipe the feature takes away.
  hsaVNFeature_setSuppressed(copy, false);
  hsaVNFeature_setMode(copy, kBodyMode);
  hsa::Owned<hsaVNFeatureList_free> tool(hsaVNFeatureList_construct());
  hsaVNFeatureList_append(tool, copy);
  Breps whole, cut;
  if (hsaVNFormRecipe_generateBreps(recipe, whole.Out()) == 0 && whole &&
      hsaVNFeatureList_apply(tool, whole, cut.Out()) == 0 && cut && hsaVNBrepList_getCount(cut) > 0)
    SetBody(cut.Release());
  return body != nullptr;
}

// ---------------------------------------------------------------------------

FormFeatureOpenings::FormFeatureOpenings(vnformrecipelist* recipes, double tolerance, double maxFacetLength,
                                         ifc2x3::IfcProduct* element)
    : m_recipes(recipes), m_tolerance(tolerance), m_maxFacetLength(maxFacetLength), m_element(element) {}

FormFeatureOpenings::~FormFeatureOpenings() {
  // The suppression is lifted on the recipes' own features, not on the
  // copies this object read (the openings moved those into their frames).
  std::sort(m_suppressed.begin(), m_suppressed.end());
  for (size_t i = 0; i < m_suppressed.size();) {
    const int recipeIndex = m_suppressed[i].first;
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(m_recipes, recipeIndex);
    vnfeaturelist* features = nullptr;
    const bool read = recipe && hsaVNFormRecipe_getFeatureList(recipe, &features) == 0 && features;
    for (; i < m_suppressed.size() && m_suppressed[i].first == recipeIndex; ++i)
      if (vnfeature* feature = read ? hsaVNFeatureList_getFeature(features, m_suppressed[i].second) : nullptr)
        hsaVNFeature_setSuppressed(feature, false);
    // The list read here is written back to the recipe and then freed, whether or not it was read.
    if (read) hsaVNFormRecipe_setFeatureList(recipe, features);
    hsaVNFeatureList_free(&features);
  }
  // The lists cached by FeaturesOf are freed here.
  for (vnfeaturelist*& features : m_features) hsaVNFeatureList_free(&features);
}

bool FormFeatureOpenings::UseFirstFormFeatures() { return g_useFirstFormFeatures.On(); }

// Feature lists are fetched on first use and cached per recipe index; the vector grows with nulls
// as needed, and a negative index gives null.
vnfeaturelist* FormFeatureOpenings::FeaturesOf(int recipe) {
  if (recipe < 0) return nullptr;
  if (static_cast<size_t>(recipe) >= m_features.size()) m_features.resize(recipe + 1, nullptr);
  if (!m_features[recipe])
    if (vnformrecipe* own = hsaVNFormRecipeList_getFormRecipe(m_recipes, recipe))
      hsaVNFormRecipe_getFeatureList(own, &m_features[recipe]);
  return m_features[recipe];
}

// Suppresses the feature both in the cached list, so later passes skip it, and in the recipe's own
// list, which is written back; the pair is recorded for the destructor.
void FormFeatureOpenings::Suppress(int recipe, int index) {
  if (vnfeature* feature = hsaVNFeatureList_getFeature(FeaturesOf(recipe), index))
    hsaVNFeature_setSuppressed(feature, true);
  vnformrecipe* own = hsaVNFormRecipeList_getFormRecipe(m_recipes, recipe);
  vnfeaturelist* features = nullptr;
  if (own && hsaVNFormRecipe_getFeatureList(own, &features) == 0 && features)
    if (vnfeature* feature = hsaVNFeatureList_getFeature(features, index)) {
      hsaVNFeature_setSuppressed(feature, true);
      hsaVNFormRecipe_setFeatureList(own, features);
    }
  hsaVNFeatureList_free(&features);
  m_suppressed.emplace_back(recipe, index);
}

void FormFeatureOpenings::Run() {
  if (!m_element) return;
  // The sliced path needs AnalyseLeaves to succeed; any recipe that fails its checks sends all
  // recipes down the simple path.
  if (UseFirstFormFeatures() || !AnalyseLeaves()) {
    MakeSimpleOpenings();
    return;
  }
  SliceLeaves();
  MakeOpenings();
}

// Each recipe must be linear with both faces planes a x + b y + c z + d = 0 where a and c are near
// zero, giving y = -d / b; e.g. b = 1, d = -0.2 gives 0.2. The right face must not lie above the
// left, and each leaf's right face must meet the previous leaf's left within kPoint, so leaves
// stack in rising y.
bool FormFeatureOpenings::AnalyseLeaves() {
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(m_recipes, i); ++i) {
    vnplane leftPlane{}, rightPlane{};
    if (!hsaVNFormRecipe_isLinearRecipe(recipe) ||
        hsaVNFormRecipeLinear_getLeftAndRightPlane(recipe, &leftPlane, &rightPlane) != 0)
      return false;
    double a = 0, b = 0, c = 0, d = 0, ra = 0, rb = 0, rc = 0, rd = 0;
    if (hsaVNPlane_getParams(&leftPlane, &a, &b, &c, &d) != 0 ||
        hsaVNPlane_getParams(&rightPlane, &ra, &rb, &rc, &rd) != 0)
      return false;
    // Both faces are planes y = const.
    if (std::fabs(a) + std::fabs(c) > kPoint || std::fabs(b) < kPoint || std::fabs(ra) + std::fabs(rc) > kPoint ||
        std::fabs(rb) < kPoint)
      return false;
    const double left = -d / b, right = -rd / rb;
    if (right > left) return false;
    if (!m_leaves.empty() && std::fabs(right - m_leaves.back().left) > kPoint) return false;
    m_leaves.push_back({recipe, i, right, left});
  }
  return true;
}

// Opening features of every recipe are suppressed, but only those of the first recipe become
// openings.
void FormFeatureOpenings::MakeSimpleOpenings() {
  for (int r = 0; hsaVNFormRecipeList_getFormRecipe(m_recipes, r); ++r) {
    vnfeaturelist* features = FeaturesOf(r);
    for (int f = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, f); ++f) {
      if (!ifc2x3::IfcOpeningElement::IsOpeningFeature(feature, m_element) || hsaVNFeature_getSuppressed(feature))
        continue;
      // The opening first: its type comes from a ray through the recipe with the feature cut.
      if (r == 0) OpeningFromFeature(feature);
      Suppress(r, f);
    }
  }
}

ifc2x3::IfcOpeningElement* FormFeatureOpenings::NewOpening(bool fromFeature) {
  auto* opening = ifc2x3::IfcOpeningElement::Create(m_element->Design());
  if (!opening) return nullptr;
  // Its identity before anything it makes takes one: identities follow the count of instances.
  opening->InitGlobalIdAndOwner();
  opening->m_elementRef = m_element->m_elementRef;
  opening->m_fromFeature = fromFeature ? 1 : 0;
  return opening;
}

void FormFeatureOpenings::OpeningFromFeature(vnfeature* feature) {
  ifc2x3::IfcOpeningElement* opening = NewOpening(false);
  if (!opening) return;
  // The tool is read once because the opening moves the feature afterwards.
  Breps tool;  // read once for the ray and the placement, before the opening moves the feature
  const StatusInt read = hsaVNFeature_getToolGeom(feature, tool.Out());
  opening->ClassifyRecessOrOpening(feature, tool, m_recipes);
  FinishOpening(opening, read == 0 && opening->SetFromFeature(feature, tool, m_element, m_tolerance,
                                                              m_maxFacetLength) == VNTarquen_SUCCESS);
}

// On success the opening is attached to the element; otherwise it is discarded.
void FormFeatureOpenings::FinishOpening(ifc2x3::IfcOpeningElement* opening, bool ok) {
  if (ok && m_element->AddOpening(opening, nullptr) == VNTarquen_SUCCESS) return;
  // The placement goes only when no other product uses it.
  ElementExport_discardProduct(CurrentModelContext_get()->model, opening);
}

// ---------------------------------------------------------------------------
// Leaves.

void FormFeatureOpenings::SliceLeaves() {
  // For slice boundaries {0, 0.05, 0.2} the leaf gives two slices, [0, 0.05] and [0.05, 0.2].
  // m_open persists between leaves, so a column can continue into the next leaf.
  for (const LeafSpan& leaf : m_leaves) {
    Cuts cuts;
    std::vector<double> slices;
    CollectLeafCuts(leaf, &cuts, &slices);
    for (size_t i = 0; i + 1 < slices.size(); ++i) {
      Cuts pieces = SplitCuts(&cuts, slices[i], slices[i + 1]);
      MergeClashingCuts(&pieces);
      AssignPieces(&pieces, slices[i]);
    }
  }
}

void FormFeatureOpenings::CollectLeafCuts(const LeafSpan& leaf, Cuts* cuts, std::vector<double>* slices) {
  // Leaf faces are always boundaries, so every slice lies within the leaf.
  AddSlice(slices, leaf.right);
  AddSlice(slices, leaf.left);
  vnfeaturelist* features = FeaturesOf(leaf.index);
  for (int f = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, f); ++f) {
    if (!ifc2x3::IfcOpeningElement::IsOpeningFeature(feature, m_element) || hsaVNFeature_getSuppressed(feature))
      continue;
    if (std::unique_ptr<FeatureCut> cut = CutFromFeature(feature, leaf)) {
      if (!(cut->low > cut->high)) {
        AddSlice(slices, cut->low);
        AddSlice(slices, cut->high);
        cuts->push_back(std::move(cut));
      }
    } else {
      // A feature that gives no cut, including one whose span is thinner than kPoint, is kept as a
      // solid body instead.
      m_bodies.push_back(std::make_unique<FeatureBody>(leaf.recipe, feature));
    }
    // Every opening feature found is suppressed, whether it became a cut or a body.
    Suppress(leaf.index, f);
  }
}

std::unique_ptr<FormFeatureOpenings::FeatureCut> FormFeatureOpenings::CutFromFeature(vnfeature* feature,
                                                                                     const LeafSpan& leaf) const {
  // Only one-way or both-way sweeps along y (within kStraight) whose tool is one flat sheet normal
  // to y, no thicker than kFlatSheet, give a cut.
  const int sweep = hsaVNFeature_getSweep(feature);
  if (sweep != kOneWay && sweep != kBothWays) return nullptr;
  DVec3d direction;
  if (hsaVNFeature_getDirection(feature, &direction) != 0) return nullptr;
  const double t = direction.y;
  DVec3d unit = direction;
  if (unit.Normalize() == 0.0 || std::fabs(unit.x) > kStraight || std::fabs(unit.z) > kStraight) return nullptr;
  Breps tool;
  vnplane plane{};
  if (hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 || !tool || hsaVNBrepList_getCount(tool) == 0 ||
      hsaVNBrepList_getSheetIsPlanar(tool, &plane) != 0)
    return nullptr;
  double a = 0, b = 0, c = 0, d = 0;
  if (hsaVNPlane_getParams(&plane, &a, &b, &c, &d) != 0 || std::fabs(a) > kStraight || std::fabs(c) > kStraight ||
      std::fabs(b) < kStraight)
    return nullptr;
  DRange3d range;
  if (hsaVNBrepList_getRangeTighter(tool, &range) != 0 || range.high.y - range.low.y > kFlatSheet) return nullptr;
  const double m = 0.5 * (range.low.y + range.high.y);
  // One-way spans [m, m + t], both ways [m - t, m + t]; e.g. m = 0.05, t = 0.2 one-way gives
  // [0.05, 0.25], clamped to a leaf [0, 0.1] as [0.05, 0.1]; t = -0.2 gives [-0.15, 0.05] after
  // the swap, clamped to [0, 0.05].
  double from = sweep == kOneWay ? m : m - t, to = m + t;
  if (from > to) std::swap(from, to);
  from = std::max(from, leaf.right);
  to = std::min(to, leaf.left);
  if (to - from < kPoint) return nullptr;
  // Profiles are kept at y = 0 so pieces compare in one plane; OpeningFromColumn moves each to its
  // own low.
  Move(tool, -m);
  auto cut = std::make_unique<FeatureCut>();
  cut->low = from;
  cut->high = to;
  cut->name = FeatureName(feature);
  cut->SetProfile(tool.Release());
  return cut;
}

// Cuts starting above y0 + kPoint wait for later slices; a cut ending by y1 + kPoint moves whole
// into this slice; a longer one gives a copy for [y0, y1] and keeps [y1, high].
FormFeatureOpenings::Cuts FormFeatureOpenings::SplitCuts(Cuts* cuts, double y0, double y1) {
  Cuts slice;
  for (auto it = cuts->begin(); it != cuts->end();) {
    FeatureCut& cut = **it;
    if (!(cut.low <= y0 + kPoint)) {
      ++it;
      continue;
    }
    if (y1 + kPoint > cut.high) {
      slice.push_back(std::move(*it));
      it = cuts->erase(it);
      continue;
    }
    // If the copy fails the slice gets no piece of this cut, yet the cut is still shortened.
    if (std::unique_ptr<FeatureCut> piece = cut.Copy(y0, y1)) slice.push_back(std::move(piece));
    cut.low = y1;
    ++it;
  }
  return slice;
}

// Pieces with overlapping ranges and clashing profiles are united into the earlier one; j is not
// advanced after an erase, so the next piece moves into that slot and is checked against the grown
// profile.
void FormFeatureOpenings::MergeClashingCuts(Cuts* pieces) {
  for (size_t i = 0; i < pieces->size(); ++i)
    for (size_t j = i + 1; j < pieces->size();) {
      FeatureCut& a = *(*pieces)[i];
      FeatureCut& b = *(*pieces)[j];
      bool clash = false;
      vnbreplist* merged = nullptr;
      if (cvxDRange2d_checkOverlap(&a.range, &b.range) && hsaVNBrepList_clashes(a.profile, b.profile, &clash) == 0 &&
          clash && (merged = SheetBoolean(a.profile, b.profile, kUnion))) {
        a.SetProfile(merged);
        pieces->erase(pieces->begin() + static_cast<std::ptrdiff_t>(j));
        continue;
      }
      ++j;
    }
}

// Columns whose last piece ends below y0 - kPoint are finished; the rest may each take one piece
// in this slice.
void FormFeatureOpenings::AssignPieces(Cuts* pieces, double y0) {
  for (auto it = m_open.begin(); it != m_open.end();) {
    if ((*it)->last->high < y0 - kPoint) {
      m_finished.push_back(std::move(*it));
      it = m_open.erase(it);
      continue;
    }
    (*it)->extended = false;
    ++it;
  }
  // A piece joins the first open column not yet extended here whose last profile overlaps it;
  // otherwise it starts a new column.
  for (std::unique_ptr<FeatureCut>& piece : *pieces) {
    bool taken = false;
    for (std::unique_ptr<OpeningColumn>& column : m_open) {
      if (column->extended) continue;
      if (vnbreplist* overlap = Overlap(*column->last, *piece)) {
        ExtendColumn(column.get(), std::move(piece), overlap);
        taken = true;
        break;
      }
    }
    if (taken) continue;
    auto column = std::make_unique<OpeningColumn>();
    column->last = std::move(piece);
    m_open.push_back(std::move(column));
  }
}

// The range test skips the boolean for pieces that cannot meet; the caller owns the returned
// intersection.
vnbreplist* FormFeatureOpenings::Overlap(const FeatureCut& a, const FeatureCut& b) {
  if (!cvxDRange2d_checkOverlap(&a.range, &b.range)) return nullptr;
  return SheetBoolean(a.profile, b.profile, kIntersection);
}

// The shared piece spans from the column's last low to the new piece's high, with the intersection
// profile and the new piece's name.
void FormFeatureOpenings::ExtendColumn(OpeningColumn* column, std::unique_ptr<FeatureCut> piece, vnbreplist* overlap) {
  auto shared = std::make_unique<FeatureCut>();
  shared->low = column->last->low;
  shared->high = piece->high;
  shared->name = piece->name;
  shared->SetProfile(overlap);
  // What a piece has beyond the shared profile is kept as a piece of its own.
  if (piece->area / shared->area - kAreaRatio > 1.0) column->extra.push_back(std::move(piece));
  if (column->last->area / shared->area - kAreaRatio > 1.0) column->extra.push_back(std::move(column->last));
  column->last = std::move(shared);
  column->extended = true;
}

// ---------------------------------------------------------------------------
// Openings.

void FormFeatureOpenings::MakeOpenings() {
  // Columns still open are finished, then body openings are created before column openings.
  for (std::unique_ptr<OpeningColumn>& column : m_open) m_finished.push_back(std::move(column));
  m_open.clear();
  MergeFeatureBodies();
  for (std::unique_ptr<FeatureBody>& body : m_bodies) OpeningFromFeatureBody(body.get());
  for (std::unique_ptr<OpeningColumn>& column : m_finished) OpeningFromColumn(column.get());
}

void FormFeatureOpenings::MergeFeatureBodies() {
  // Passes repeat until one makes no merge, since a grown body can reach bodies passed before.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < m_bodies.size(); ++i)
      for (size_t j = i + 1; j < m_bodies.size();) {
        FeatureBody& b = *m_bodies[j];
        // The body of j is made here and that of i inside MergeInto; a merged j is erased and its
        // own body freed.
        if (b.MakeBody() && MergeInto(m_bodies[i].get(), b.body, b.range)) {
          m_bodies.erase(m_bodies.begin() + static_cast<std::ptrdiff_t>(j));
          changed = true;
          continue;
        }
        ++j;
      }
  }
}

// Both bodies must exist, their ranges overlap and the clash query succeed; a successful merge
// gives `a` the united body and its range.
bool FormFeatureOpenings::MergeInto(FeatureBody* a, vnbreplist* body, const DRange3d& range) {
  bool clash = false;
  if (!a->MakeBody() || !cvxDRange3d_checkOverlap(&a->range, &range) ||
      hsaVNBrepList_clashes(a->body, body, &clash) != 0)
    return false;
  // Bodies are solids: the sheet boolean would not unite them.
  Breps merged;
  if (hsaVNBrepList_boolean(merged.Out(), a->body, body, kUnion) != 0 || !merged || hsaVNBrepList_getCount(merged) == 0)
    return false;
  // Pieces that only share a face (what one feature takes from neighbouring leaves) are one
  // opening where they lie across the wall from each other.
  if (!hostdata::PiecesOfOneOpening(a->range, range, clash, clash ? 0 : LumpCount(merged),
                                    clash ? 0 : LumpCount(a->body) + LumpCount(body), kPoint))
    return false;
  a->SetBody(merged.Release());
  return true;
}

// The test spans the whole stack, from the first leaf's right face to the last leaf's left face;
// false without leaves.
bool FormFeatureOpenings::IsRecess(double low, double high) const {
  return !m_leaves.empty() && hostdata::IsRecessAcross(low, high, m_leaves.front().right, m_leaves.back().left, kPoint);
}

void FormFeatureOpenings::OpeningFromFeatureBody(FeatureBody* body) {
  if (!body->MakeBody()) return;
  ifc2x3::IfcOpeningElement* opening = NewOpening(true);
  if (!opening) return;
  const bool recess = IsRecess(body->range.low.y, body->range.high.y);
  const bool ok =
      opening->SetFromBrepList(body->body, recess, m_element, m_tolerance, m_maxFacetLength) == VNTarquen_SUCCESS;
  // The name comes from the first body's feature, as merged bodies are folded into it.
  if (ok) SetName(opening, FeatureName(body->feature));
  FinishOpening(opening, ok);
}

// The last piece comes first, then the extras; each profile is moved from y = 0 to its low and
// swept along y by its height.
void FormFeatureOpenings::OpeningFromColumn(OpeningColumn* column) {
  if (!column->last) return;
  const bool recess = IsRecess(column->last->low, column->last->high);
  Transform toLocal = Transform::Identity();
  ifc2x3::IfcOpeningElement* opening = nullptr;
  bool ok = true;
  std::vector<FeatureCut*> pieces{column->last.get()};
  for (std::unique_ptr<FeatureCut>& extra : column->extra) pieces.push_back(extra.get());
  for (size_t p = 0; p < pieces.size() && ok; ++p) {
    FeatureCut& piece = *pieces[p];
    Move(piece.profile, piece.low);
    const DVec3d vector{0, piece.high - piece.low, 0};
    for (int i = 0; vnbrep* brep = hsaVNBrepList_getBrep(piece.profile, i); ++i) {
      if (!opening) {
        if (!(opening = NewOpening(true))) return;
        // The first brep creates the opening and fills toLocal; later breps add bodies in that
        // frame.
        ok = opening->SetFromBrep(brep, &vector, recess, m_element, &toLocal) == VNTarquen_SUCCESS;
      } else {
        ok = opening->SetBodyFromBrep(brep, &vector, &toLocal) == VNTarquen_SUCCESS;
      }
      if (!ok) break;
    }
  }
  // No brep at all leaves no opening to finish.
  if (!opening) return;
  // The name is that of the column's last piece, taken from the most recent piece joined.
  if (ok) SetName(opening, column->last->name);
  FinishOpening(opening, ok);
}
