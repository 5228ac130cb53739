/*
 * Exports the openings that features cut through a layered column form as separate opening
 * elements. CColumnOpenings reads one record per layer. It turns each feature that is swept
 * straight along y from a flat tool into a CColumnOpeningSection, and cuts these sections at every
 * layer and feature level. Band by band, each slice either extends an open CExpKemColOpeningSwept
 * whose profile it meets or starts a new one. Features that cannot be sliced become
 * CExpKemColOpeningBrep solids cut from their layer, and these then absorb swept openings and one
 * another when they form one opening. Export runs Build then Write, or falls back to the first
 * member's own feature openings.
 */
#include <velmora/export/ColumnOpenings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <hostdata/Openings.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include <ifc4/IfcOpeningElement.h>
#include <velmora/export/ExpKemForm.h>
#include <velmora/export/ExpKemFormList.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/geometry/LocalPlacement.h>

namespace {

// Largest x or z share of the normalised sweep direction, and smallest y coefficient of the tool
// plane, still taken as lying along y.
constexpr double kAxisTolerance = 1e-7;
// Largest y extent a tool sheet may have and still count as lying at one level.
constexpr double kFlatTolerance = 1e-6;
// Two cut levels closer than this count as one level.
constexpr double kLevelTolerance = 1e-7;
// A piece is kept beside the current section only when it is larger.
constexpr double kLargerRatio = 1 + 9.999999999999998e-15;
// Operation codes passed to the host's boolean calls.
constexpr int kUnion = 0;
constexpr int kIntersection = 1;
constexpr int kSweepOneWay = 2;
constexpr int kSweepBothWays = 3;
// The values GetOpeningType returns.
constexpr int kOpening = 0;
constexpr int kRecess = 1;

using BrepList = hsa::Owned<hsaVNBrepList_free>;

// A null list counts as empty, as does one with no members.
bool IsEmpty(const vnbreplist* list) { return !list || hsaVNBrepList_getCount(list) == 0; }

// Duplicates the list, freeing any partial copy when the list is null or the host reports failure;
// Copy treats a null result as no piece.
vnbreplist* CopyOf(const vnbreplist* list) {
  vnbreplist* copy = nullptr;
  if (!list || hsaVNBrepList_duplicate(&copy, list) != HSA_SUCCESS) hsaVNBrepList_free(&copy);
  return copy;
}

// Moves the exporter's geometry so that (x, 0, z) becomes its origin, the
// placement taking the move on.
void PlaceAt(CExpKemEntity& opening, double x, double z) {
  // Only x and z move, so sections keep their levels in y.
  opening.Transform(Transform_Translation(-x, 0, -z), Transform_Translation(x, 0, z));
}

// Widens the box by the amount on every side of all three axes; for example, low x 2 and high x 5
// grown by 0.5 give 1.5 and 5.5.
void Grow(DRange3d& range, double by) {
  range.low = {range.low.x - by, range.low.y - by, range.low.z - by};
  range.high = {range.high.x + by, range.high.y + by, range.high.z + by};
}

// Closed intervals on each axis, so boxes that only touch still overlap.
bool Overlap(const DRange3d& a, const DRange3d& b) {
  return a.low.x <= b.high.x && b.low.x <= a.high.x && a.low.y <= b.high.y && b.low.y <= a.high.y &&
         a.low.z <= b.high.z && b.low.z <= a.high.z;
}

// Number of separate solids in the list, or -1 when the host cannot split it.
int LumpCount(const vnbreplist* list) {
  BrepList lumps;
  return hsaVNBrepList_getLumps(list, lumps.Out()) == HSA_SUCCESS && lumps ? hsaVNBrepList_getCount(lumps) : -1;
}

// The opening `into` takes `other` in when their grown ranges overlap and they are pieces of one
// opening (hostdata::PiecesOfOneOpening): the host's clash test answers false for solids that only
// share a face, as the pieces one feature cuts from neighbouring layers do.
bool Absorb(CExpKemEntity& into, CExpKemEntity& other, double tolerance) {
  DRange3d a, b;
  // A failed range on either side keeps the openings apart.
  if (into.GetBodyRange(a) != HSA_SUCCESS || other.GetBodyRange(b) != HSA_SUCCESS) return false;
  DRange3d grownA = a, grownB = b;
  Grow(grownA, tolerance);
  Grow(grownB, tolerance);
  // A cheap box test runs before the host's clash and union calls.
  if (!Overlap(grownA, grownB)) return false;
  vnbreplist* body = into.GetBody();
  vnbreplist* otherBody = other.GetBody();
  bool clash = false;
  // A failing clash test keeps the openings apart; its result goes on to PiecesOfOneOpening.
  if (!body || !otherBody || hsaVNBrepList_clashes(body, otherBody, &clash) != HSA_SUCCESS) return false;
  BrepList united;
  if (hsaVNBrepList_boolean(united.Out(), body, otherBody, kUnion) != HSA_SUCCESS || IsEmpty(united)) return false;
  // When the bodies clash, both lump counts are passed as zero; otherwise the union's count and
  // the parts' summed count are passed, for example 1 and 2 for two pieces that share a face.
  if (!hostdata::PiecesOfOneOpening(a, b, clash, clash ? 0 : LumpCount(united),
                                    clash ? 0 : LumpCount(body) + LumpCount(otherBody), tolerance))
    return false;
  // Only once the host accepts does into take the union; every earlier return leaves both bodies
  // as they were.
  vnbreplist* taken = united.Release();
  into.SetBody(&taken, false);
  return true;
}

}  // namespace

// The section takes ownership of profile through SetProfile.
CColumnOpeningSection::CColumnOpeningSection(double y0, double y1, vnfeature* feature, vnbreplist* profile)
    : y0(y0), y1(y1), feature(feature) {
  SetProfile(profile);
}

CColumnOpeningSection::~CColumnOpeningSection() { hsaVNBrepList_free(&profile); }

// Takes ownership of newProfile and frees the previous one unless it is the same pointer, so
// passing the current profile only refreshes the cached extents and area after an in-place change.
void CColumnOpeningSection::SetProfile(vnbreplist* newProfile) {
  if (newProfile != profile) {
    hsaVNBrepList_free(&profile);
    profile = newProfile;
  }
  // A missing profile or an empty range leaves all four extents at zero.
  lowX = lowZ = highX = highZ = 0;
  if (DRange3d range; profile && hsaVNBrepList_getRange(profile, &range) == HSA_SUCCESS && !range.IsEmpty()) {
    lowX = range.low.x;
    lowZ = range.low.z;
    highX = range.high.x;
    highZ = range.high.z;
  }
  double first = 0, second = 0;
  DPoint3d centroid{};
  // Area is -1 when there is no profile or mass properties fail, and Extend never keeps such a
  // piece.
  area = profile && hsaVNBrepList_getMassProperties(profile, &first, &second, &centroid) == HSA_SUCCESS ? first : -1.0;
}

// Compares only x and z, since profiles lie in the y=0 plane with their levels held apart;
// touching boxes count.
bool CColumnOpeningSection::RangeOverlaps(const CColumnOpeningSection& other) const {
  return lowX <= other.highX && other.lowX <= highX && lowZ <= other.highZ && other.lowZ <= highZ;
}

// The copy keeps the feature but takes the given levels; it is null when the profile cannot be
// duplicated.
ColumnSection CColumnOpeningSection::Copy(double from, double to) const {
  vnbreplist* copy = CopyOf(profile);
  return copy ? std::make_unique<CColumnOpeningSection>(from, to, feature, copy) : nullptr;
}

// Keeps values sorted and unique within kLevelTolerance. lower_bound finds the first stored value
// not below value minus the tolerance, and a value within tolerance of it is dropped. With 0 and 5
// stored, 5.00000005 finds 5 and is dropped, while 3 goes between them.
void CCutLevels::Add(double value) {
  const auto at = std::lower_bound(m_values.begin(), m_values.end(), value - kLevelTolerance);
  if (at != m_values.end() && std::fabs(*at - value) < kLevelTolerance) return;
  m_values.insert(at, value);
}

CColumnOpenings::CColumnOpenings(CExpKemFormList* formList, CExportAsIfcEntity* writer)
    : m_formList(formList), m_writer(writer) {}

CColumnOpenings::~CColumnOpenings() = default;

// Whether the export options let opening elements be written at all.
bool CColumnOpenings::Wanted() { return CExportOptions::CurrentlyAllows(ifc4::IfcOpeningElement::Domain(), true); }

void CColumnOpenings::Export() {
  if (!Wanted()) return;
  // Build fails before following any layer, so the fallback starts with nothing built.
  if (Build())
    Write();
  else if (m_formList && !m_formList->Members().empty())
    m_formList->Members().front()->ExportFeatureOpenings(m_writer);
}

bool CColumnOpenings::Build() {
  // The option to use only the first form's features, or any layer that is not linear, sends the
  // whole column to the fallback.
  if (CExportOptions::UseFirstFormFeatures() || !MakeLayerRecords()) return false;
  // m_open carries across layers, so an opening can run on from one layer into the next.
  for (const LayerRecord& layer : m_layers) FollowLayer(layer);
  // Openings still open after the last layer are finished here so AbsorbIntoBreps and Write see
  // every swept opening.
  FinishAll();
  AbsorbIntoBreps();
  return true;
}

bool CColumnOpenings::MakeLayerRecords() {
  m_layers.clear();
  if (!m_formList) return false;
  for (const auto& member : m_formList->Members()) {
    // One record per form member in list order: its recipe, its opening features and its y
    // offsets.
    LayerRecord layer{member->GetRecipe(), &member->GetOpeningFeatures(), 0, 0};
    if (!layer.recipe || !hsaVNFormRecipe_isLinearRecipe(layer.recipe) ||
        !member->GetLayerOffsets(layer.low, layer.high)) {
      // A single unsuitable member discards all records, so no layer is half followed.
      m_layers.clear();
      return false;
    }
    m_layers.push_back(layer);
  }
  return !m_layers.empty();
}

// Gives a section only for a feature the layer can cut as a straight prism along y: swept one or
// both ways, with a direction along y and a flat planar tool across y. Every other feature gives
// null and is exported as a brep opening.
ColumnSection CColumnOpenings::MakeSlice(vnfeature* feature, double low, double high) {
  if (!feature) return nullptr;
  // The sweep the host cuts the layer with, as the opening's sweep body takes it: a sweep mode
  // stored beside it is no part of the cut, and an imported feature stores none.
  const int mode = hsaVNFeature_getSweep(feature);
  if (mode != kSweepOneWay && mode != kSweepBothWays) return nullptr;
  DVec3d direction{0, 0, 0};
  if (hsaVNFeature_getDirection(feature, &direction) != HSA_SUCCESS) return nullptr;
  const double length = direction.Magnitude();
  // Both components are tested against the normalised direction, so the vector's length does not
  // matter.
  if (!(length > 0) || std::fabs(direction.x / length) > kAxisTolerance ||
      std::fabs(direction.z / length) > kAxisTolerance)
    return nullptr;
  BrepList tool;
  vnplane plane{};
  double a = 0, b = 0, c = 0, d = 0;
  if (hsaVNFeature_getToolGeom(feature, tool.Out()) != HSA_SUCCESS || IsEmpty(tool) ||
      hsaVNBrepList_getSheetIsPlanar(tool, &plane) != HSA_SUCCESS ||
      hsaVNPlane_getParams(&plane, &a, &b, &c, &d) != HSA_SUCCESS)
    return nullptr;
  // Coefficients a and c must vanish and b must not, so the plane's normal lies along y.
  if (std::fabs(a) > kAxisTolerance || std::fabs(c) > kAxisTolerance || std::fabs(b) < kAxisTolerance) return nullptr;
  DRange3d range;
  if (hsaVNBrepList_getRange(tool, &range) != HSA_SUCCESS || range.high.y - range.low.y > kFlatTolerance)
    return nullptr;
  const double yc = (range.low.y + range.high.y) / 2;
  // The depth is the direction's own y component, not the normalised one.
  const double from = mode == kSweepOneWay ? yc : yc - direction.y;
  const double to = yc + direction.y;
  // Example: a tool at yc 10 swept both ways by 5 spans 5 to 15, and clipped to a layer from 0 to
  // 12 it gives 5 to 12; swept one way by -3 it spans 7 to 10.
  const double y0 = std::max(std::min(from, to), low);
  const double y1 = std::min(std::max(from, to), high);
  // Slices thinner than the point tolerance after clipping are dropped, which includes features
  // wholly outside the layer.
  if (y1 - y0 < CExpKemEntity::PointTolerance()) return nullptr;
  // The profile is kept in the y=0 plane; its level lives only in y0 and y1.
  const ::Transform toPlane = Transform_Translation(0, -yc, 0);
  if (hsaVNBrepList_transform(tool, &toPlane) != HSA_SUCCESS) return nullptr;
  return std::make_unique<CColumnOpeningSection>(y0, y1, feature, tool.Release());
}

// Splits one layer at its bounds and at every section's y0 and y1, then walks the bands between
// consecutive levels from low to high.
void CColumnOpenings::FollowLayer(const LayerRecord& layer) {
  CCutLevels levels;
  levels.Add(layer.low);
  levels.Add(layer.high);
  std::vector<ColumnSection> sections;
  for (vnfeature* feature : *layer.features) {
    if (ColumnSection slice = MakeSlice(feature, layer.low, layer.high)) {
      levels.Add(slice->y0);
      levels.Add(slice->y1);
      sections.push_back(std::move(slice));
      continue;
    }
    // Features that give no section are cut from the layer solid, and those whose body comes out
    // empty are dropped.
    auto opening = std::make_unique<CExpKemColOpeningBrep>(this, m_writer, layer.recipe, feature, layer.low);
    if (!IsEmpty(opening->GetBody())) m_breps.push_back(std::move(opening));
  }
  const std::vector<double>& values = levels.Values();
  // For each band: take the sections present in it, merge clashing profiles, finish openings that
  // ended below the band, then hand the slices to open openings.
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    std::vector<ColumnSection> slices;
    CutSlices(sections, values[i], values[i + 1], slices);
    MergeSlices(slices);
    CloseOpenings(values[i]);
    AssignSlices(slices);
  }
}

// Moves or copies into slices every section starting at or below level, for the band from level to
// next; sections starting higher wait for a later band. Front insertion reverses the order in
// which sections are met.
void CColumnOpenings::CutSlices(std::vector<ColumnSection>& sections, double level, double next,
                                std::vector<ColumnSection>& slices) const {
  const double tolerance = CExpKemEntity::PointTolerance();
  for (auto it = sections.begin(); it != sections.end();) {
    CColumnOpeningSection& section = **it;
    if (section.y0 > level + tolerance) {
      ++it;
      continue;
    }
    // A section ending at next, within tolerance, is moved whole and leaves sections.
    if (next + tolerance > section.y1) {
      slices.insert(slices.begin(), std::move(*it));
      it = sections.erase(it);
      continue;
    }
    // A longer section gives a copy for this band and keeps the rest from next upward, so 0 to 10
    // cut at band 0 to 4 yields a piece 0 to 4 and leaves 4 to 10. A failed copy only loses this
    // band's piece.
    if (ColumnSection piece = section.Copy(level, next)) slices.insert(slices.begin(), std::move(piece));
    section.y0 = next;
    ++it;
  }
}

// Unites each slice with every later one whose box overlaps and whose profile clashes with it,
// erasing the later one; the growing slice is tested against the rest in turn.
void CColumnOpenings::MergeSlices(std::vector<ColumnSection>& slices) const {
  for (size_t i = 0; i < slices.size(); ++i) {
    CColumnOpeningSection& a = *slices[i];
    for (size_t j = i + 1; j < slices.size();) {
      CColumnOpeningSection& b = *slices[j];
      bool clash = false;
      if (!a.RangeOverlaps(b) || hsaVNBrepList_clashes(a.profile, b.profile, &clash) != HSA_SUCCESS || !clash) {
        ++j;
        continue;
      }
      vnbreplist* united = nullptr;
      // When the host's sheet union fails or comes out empty, the second profile is appended to
      // the first's list instead, and SetProfile refreshes the cached range and area.
      if (hsaVNBrepList_sheetBoolean(&united, a.profile, b.profile, kUnion) == HSA_SUCCESS && !IsEmpty(united)) {
        a.SetProfile(united);
      } else {
        hsaVNBrepList_free(&united);
        hsaVNBrepList_append(a.profile, &b.profile);
        a.SetProfile(a.profile);
      }
      // j is not advanced, because the erase brings the next slice into place.
      slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
}

// Finishes every open opening whose current section ends more than the tolerance below level. The
// rest have their extended flag cleared, so each can take one slice in the coming band.
void CColumnOpenings::CloseOpenings(double level) {
  const double tolerance = CExpKemEntity::PointTolerance();
  for (auto it = m_open.begin(); it != m_open.end();) {
    if (level - tolerance > (*it)->Current().y1) {
      m_finished.push_back(std::move(*it));
      it = m_open.erase(it);
      continue;
    }
    (*it)->SetExtended(false);
    ++it;
  }
}

// Each slice goes to the first open opening, in opening order, that has not taken a slice in this
// band and whose current profile meets it in a non-empty intersection; otherwise the slice starts
// a new opening.
void CColumnOpenings::AssignSlices(std::vector<ColumnSection>& slices) {
  for (ColumnSection& slice : slices) {
    CExpKemColOpeningSwept* taker = nullptr;
    vnbreplist* intersection = nullptr;
    for (const auto& opening : m_open) {
      if (opening->IsExtended() || !opening->Current().RangeOverlaps(*slice)) continue;
      if (hsaVNBrepList_sheetBoolean(&intersection, opening->Current().profile, slice->profile, kIntersection) ==
              HSA_SUCCESS &&
          !IsEmpty(intersection)) {
        taker = opening.get();
        break;
      }
      // A failed or empty intersection is freed before the next opening is tried.
      hsaVNBrepList_free(&intersection);
    }
    // The taker gets the intersection as its new profile together with its ownership.
    if (taker)
      taker->Extend(std::move(slice), intersection);
    else
      m_open.push_back(std::make_unique<CExpKemColOpeningSwept>(this, m_writer, std::move(slice)));
  }
}

void CColumnOpenings::FinishAll() {
  for (auto& opening : m_open) m_finished.push_back(std::move(opening));
  m_open.clear();
}

// First each brep opening takes in the finished swept openings that form one opening with it, then
// brep openings take in one another.
void CColumnOpenings::AbsorbIntoBreps() {
  const double tolerance = CExpKemEntity::PointTolerance();
  for (const auto& brep : m_breps)
    for (auto it = m_finished.begin(); it != m_finished.end();)
      it = Absorb(*brep, **it, tolerance) ? m_finished.erase(it) : it + 1;
  // The later into the earlier, until a pass joins none.
  for (bool changed = true; changed;) {
    changed = false;
    // Repeated passes catch pairs that only join once a third has been absorbed.
    for (size_t i = 0; i < m_breps.size(); ++i)
      for (size_t j = i + 1; j < m_breps.size();) {
        if (Absorb(*m_breps[i], *m_breps[j], tolerance)) {
          m_breps.erase(m_breps.begin() + static_cast<std::ptrdiff_t>(j));
          changed = true;
        } else {
          ++j;
        }
      }
  }
}

// Each opening gets its own writer, freed after export; brep openings are written first, then
// swept ones.
void CColumnOpenings::Write() {
  auto write = [](CExpKemEntity& opening) {
    std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(&opening));
    if (writer) writer->Export();
  };
  for (const auto& opening : m_breps) write(*opening);
  for (const auto& opening : m_finished) write(*opening);
}

// Gives the first record's low and the last record's high; with no records the range is inverted,
// from FLT_MAX to -FLT_MAX.
void CColumnOpenings::GetLayerThicknessRange(double& low, double& high) const {
  if (m_layers.empty()) {
    low = FLT_MAX;
    high = -FLT_MAX;
    return;
  }
  low = m_layers.front().low;
  high = m_layers.back().high;
}

// Chooses recess or opening by hostdata::IsRecessAcross, comparing the span y0 to y1 with the
// whole layer range.
int CColumnOpenings::OpeningTypeOf(double y0, double y1) const {
  double low = 0, high = 0;
  GetLayerThicknessRange(low, high);
  const double tolerance = CExpKemEntity::PointTolerance();
  return hostdata::IsRecessAcross(y0, y1, low, high, tolerance) ? kRecess : kOpening;
}

// Takes ownership of the section as its current one and passes its feature and y0 to the void
// element base.
CExpKemColOpeningSwept::CExpKemColOpeningSwept(CColumnOpenings* columnOpenings, CExportAsIfcEntity* writer,
                                               ColumnSection section)
    : CExpKemVoidElement(section->feature, section->y0),
      m_columnOpenings(columnOpenings),
      m_current(std::move(section)) {
  SetParent(writer, nullptr, true, false);
}

// The new current section runs from the current start to the slice's end, with the intersection as
// profile and the slice's feature. Pieces larger than the intersection stay as extra sections. For
// example, with current area 4, slice area 6 and intersection area 4, the slice is kept (6/4 =
// 1.5) and the old current is dropped (4/4 = 1).
void CExpKemColOpeningSwept::Extend(ColumnSection slice, vnbreplist* intersection) {
  auto next = std::make_unique<CColumnOpeningSection>(m_current->y0, slice->y1, slice->feature, intersection);
  auto keepIfLarger = [&](ColumnSection& piece) {
    if (piece->area > 0 && next->area > 0 && piece->area / next->area > kLargerRatio)
      m_extra.push_back(std::move(piece));
  };
  keepIfLarger(slice);
  keepIfLarger(m_current);
  m_current = std::move(next);
  m_extended = true;
}

// The box of every section's x-z extents and level span; it never fails.
int CExpKemColOpeningSwept::GetBodyRange(DRange3d& range) {
  range = DRange3d::Empty();
  auto extend = [&range](const CColumnOpeningSection& s) {
    range.Extend(DPoint3d{s.lowX, s.y0, s.lowZ});
    range.Extend(DPoint3d{s.highX, s.y1, s.highZ});
  };
  extend(*m_current);
  for (const ColumnSection& section : m_extra) extend(*section);
  return HSA_SUCCESS;
}

// The type is taken from the current section's span only.
int CExpKemColOpeningSwept::GetOpeningType() { return m_columnOpenings->OpeningTypeOf(m_current->y0, m_current->y1); }

// Sections keep profiles in y=0 with their levels apart, so only the translation of t reaches
// them: its y goes to y0 and y1, and its x and z go to the profiles, after which SetProfile
// refreshes the cached extents.
void CExpKemColOpeningSwept::Transform(const ::Transform& t, const ::Transform& inverse) {
  CExpKemVoidElement::Transform(t, inverse);
  const double dx = t.form3d[0][3], dy = t.form3d[1][3], dz = t.form3d[2][3];
  const ::Transform across = Transform_Translation(dx, 0, dz);
  auto move = [&](CColumnOpeningSection& s) {
    s.y0 += dy;
    s.y1 += dy;
    if (s.profile) hsaVNBrepList_transform(s.profile, &across);
    s.SetProfile(s.profile);
  };
  move(*m_current);
  for (ColumnSection& section : m_extra) move(*section);
}

// Only on the first call does it start from an identity placement, let the base compute, then move
// the geometry so the current section's low x-z corner is the origin.
void CExpKemColOpeningSwept::ComputePlacement() {
  const bool first = !m_placement;
  if (first) m_placement = std::make_unique<CLocalPlacement>(::Transform::Identity());
  CExpKemVoidElement::ComputePlacement();
  if (first) PlaceAt(*this, m_current->lowX, m_current->lowZ);
}

// Makes one sweep body per section: a copy of its profile lifted to y0 and swept along y by y1 -
// y0. If the current section fails, no body is added at all; a failing extra section is only
// skipped.
void CExpKemColOpeningSwept::CollectSweepBodies(SweepBodyList& bodies) {
  auto add = [&bodies](const CColumnOpeningSection& s) {
    vnbreplist* profile = nullptr;
    const ::Transform toStart = Transform_Translation(0, s.y0, 0);
    if (!s.profile || hsaVNBrepList_duplicate(&profile, s.profile) != HSA_SUCCESS || !profile ||
        hsaVNBrepList_transform(profile, &toStart) != HSA_SUCCESS) {
      hsaVNBrepList_free(&profile);
      return false;
    }
    CSweepBodyPathLine* path = SweepBodyPath_MakeLine(DVec3d{0, s.y1 - s.y0, 0});
    if (!path) {
      hsaVNBrepList_free(&profile);
      return false;
    }
    auto* body = new CSweepBody(profile, nullptr);
    body->SetPath(path);
    bodies.push_back(body);
    return true;
  };
  if (!add(*m_current)) return;
  for (const ColumnSection& section : m_extra) add(*section);
}

// Both flags are ignored; the body is the whole opening.
vnbreplist* CExpKemColOpeningSwept::GetGrossBreps(bool /*withFeatures*/, bool /*withOpenings*/) {
  return CopyOf(GetBody());
}

// Sweeps each body by its line path and unites the solids; a body whose sweep or union fails is
// left out and the result so far is kept. The sweep bodies are deleted before returning.
vnbreplist* CExpKemColOpeningSwept::CreateBreps() {
  SweepBodyList bodies;
  CollectSweepBodies(bodies);
  BrepList result;
  for (CSweepBody* body : bodies) {
    const auto* line = dynamic_cast<const CSweepBodyPathLine*>(body->Path());
    if (!line) continue;
    const DVec3d vector{line->direction.x * line->length, line->direction.y * line->length,
                        line->direction.z * line->length};
    BrepList solid;
    if (hsaVNBrepList_sweepByVector(solid.Out(), body->Breps(), &vector) != HSA_SUCCESS || IsEmpty(solid)) continue;
    if (!result) {
      *result.Address() = solid.Release();
      continue;
    }
    BrepList united;
    if (hsaVNBrepList_boolean(united.Out(), result, solid, kUnion) != HSA_SUCCESS || !united) continue;
    result.Reset();
    *result.Address() = united.Release();
  }
  SweepBodyList_DeleteBodies(bodies);
  return result.Release();
}

CExpKemColOpeningBrep::CExpKemColOpeningBrep(CColumnOpenings* columnOpenings, CExportAsIfcEntity* writer,
                                             vnformrecipe* recipe, vnfeature* feature, double layerLow)
    : CExpKemVoidElement(feature, layerLow), m_columnOpenings(columnOpenings), m_recipe(recipe) {
  SetParent(writer, nullptr, true, false);
}

vnbreplist* CExpKemColOpeningBrep::GetGrossBreps(bool /*withFeatures*/, bool /*withOpenings*/) {
  return CopyOf(GetBody());
}

// Regenerates the layer solid from its recipe and returns the part of it cut by the feature.
vnbreplist* CExpKemColOpeningBrep::CreateBreps() {
  BrepList layer;
  if (!m_recipe || hsaVNFormRecipe_generateBrepList(m_recipe, 0, 0, layer.Out()) != HSA_SUCCESS) return nullptr;
  return CutVolume(m_source, layer);
}

// The type is taken from the body's y extent, and a failing range makes it an opening.
int CExpKemColOpeningBrep::GetOpeningType() {
  DRange3d range;
  if (GetBodyRange(range) != HSA_SUCCESS) return kOpening;
  return m_columnOpenings->OpeningTypeOf(range.low.y, range.high.y);
}

// Works as for swept openings, but the origin is the low x-z corner of the body's range, and only
// when that range is not empty.
void CExpKemColOpeningBrep::ComputePlacement() {
  const bool first = !m_placement;
  if (first) m_placement = std::make_unique<CLocalPlacement>(::Transform::Identity());
  CExpKemVoidElement::ComputePlacement();
  if (DRange3d range; first && GetBodyRange(range) == HSA_SUCCESS && !range.IsEmpty())
    PlaceAt(*this, range.low.x, range.low.z);
}
