/*
 * Exports a host element built from form recipes, either a plain recipe list or the leaves of
 * compound forms, as one IFC element whose members are CExpKemForm objects. The constructors wrap
 * each recipe in a member. ComputePlacement then fixes the list's local placement and moves the
 * source recipes into it through the subclasses' TransformSource. It then sorts the members across
 * their axis and, for walls, closes gaps between layers by thickening a layer or inserting an
 * air-cavity member. After that the members supply material layer names and thicknesses, a single
 * member's body, or one united layered sweep body; with two or more members and no "Body"
 * representation on the product they are written as parts instead. The list owns its members, the
 * handles made for them and the cavity recipes it creates.
 */
#include <velmora/export/ExpKemFormList.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include <hsa/core/owned.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/guid.h>
#include <hsa/port/text.h>
#include <hostdata/Recipes.h>
#include <hostdata/WallClass.h>
#include <hostdata/WallLayers.h>
#include <ifc4/IfcBuildingElementPart.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcMaterialConstituent.h>
#include <ifc4/IfcMaterialLayer.h>
#include <ifc4/IfcMaterialLayerSet.h>
#include <ifc4/IfcProduct.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ColumnOpenings.h>
#include <velmora/export/ExpKemForm.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LayeredProfile.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>
#include <velmora/script/ProjectUnits.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

using Corvane::Building::Elements::BuildingEditElemHandle;
using Corvane::IFC::CMessageOut;

namespace {

// Feature type passed to the host's trimBaseToFeatures and looked for among the members' active
// features before trimming.
constexpr int kBaseTrim = -100016;
// Written to the material list's direction.
constexpr int kAxis2 = 1;
// Alignment passed to changeAlignment when a cavity copy is made.
constexpr int kCentred = 2;
// Mode passed to hsaVNFormRecipe_create after a thickness or alignment change.
constexpr int kRegenerate = 7;

using BrepList = hsa::Owned<hsaVNBrepList_free>;

// Null when no export context is current.
const CProjectUnits* Units() {
  const CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Units() : nullptr;
}

// Project length units per host unit.
double LengthScale() {
  // Falls back to 1 when there are no units or the scale is not positive, so thicknesses stay in
  // host units; with scale 0.001 a thickness of 250 becomes 0.25.
  const CProjectUnits* units = Units();
  return units && units->Scale() > 0 ? units->Scale() : 1.0;
}

// The joint axis of a compound form made again from its leaves alone (a mitre corner), moved by
// `moves` in turn; false without leaves.
bool LeavesAxis(const vncompoundform* form, const std::vector<::Transform>& moves, VNJointAxis& axis) {
  // Fails for a null form, a form without leaves, or a host failure; the axis may then be partly
  // written.
  if (!form || hsaVNCompoundForm_getLeafCount(form) == 0 ||
      hsaVNCompoundForm_getMovedJointAxis(form, moves.data(), static_cast<int>(moves.size()), &axis) != HSA_SUCCESS)
    return false;
  // The axis rebuilt from the leaves is reported as no butt joint, whatever the host set.
  axis.butt = false;
  return true;
}

// The joint axis of the design's compound form (kind 2) or of the first recipe of its form `id`,
// moved by `moves` in turn.
bool ParentJointAxis(PlxModelRef* model, int kind, uint64_t id, const std::vector<::Transform>& moves,
                     VNJointAxis& axis) {
  // Kind 2 reads a compound form by id; any other kind reads a recipe list, and only its first
  // recipe is asked.
  if (kind == 2) {
    vncompoundform* form = nullptr;
    const bool made =
        hsaVNModelRef_readCompoundFormById(model, id, &form) == HSA_SUCCESS && LeavesAxis(form, moves, axis);
    // Freed whether or not reading or the axis succeeded.
    hsaVNCompoundForm_free(&form);
    return made;
  }
  vnformrecipelist* recipes = nullptr;
  bool made = false;
  if (hsaVNModelRef_readFormRecipeListById(model, id, &recipes, 63) == HSA_SUCCESS && recipes)
    if (vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0))
      made =
          hsaVNFormRecipe_getMovedJointAxis(first, moves.data(), static_cast<int>(moves.size()), &axis) == HSA_SUCCESS;
  // An empty or unread list leaves `made` false.
  hsaVNFormRecipeList_free(&recipes);
  return made;
}

}  // namespace

// One function-local static shared by every member given no mapping of its own, so all of them
// point at the same part mapping.
CClassMapping* FormMemberClassMapping() {
  static CClassMapping mapping(ifc4::IfcBuildingElementPart::Domain());
  return &mapping;
}

CExpKemFormList::CExpKemFormList(CClassMapping* classMapping, BuildingEditElemHandle* exportItem)
    : CExpKemElement(classMapping, exportItem) {}

// Members go before the handles and sources they refer to.
CExpKemFormList::~CExpKemFormList() {
  // Cavity members hold recipes kept in m_ownRecipes, so the members are destroyed before that
  // list is freed.
  m_members.clear();
  hsaVNFormRecipeList_free(&m_ownRecipes);
}

// A negative or too large index gives null.
IFeatureForm* CExpKemFormList::GetMember(int index) {
  return index >= 0 && static_cast<size_t>(index) < m_members.size() ? m_members[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}

void CExpKemFormList::AddMember(vnformrecipe* recipe, CClassMapping* classMapping, BuildingEditElemHandle* exportItem) {
  // A member without a mapping of its own is exported as a building element part.
  if (!classMapping) classMapping = FormMemberClassMapping();
  if (!exportItem) {
    // The handle is made from the recipe's unique id and model and kept in m_memberHandles, so the
    // member's pointer stays valid while the list lives.
    m_memberHandles.push_back(std::make_unique<BuildingEditElemHandle>(hsaVNFormRecipe_getUniqueId(recipe),
                                                                       hsaVNFormRecipe_getModelRef(recipe)));
    exportItem = m_memberHandles.back().get();
  }
  // Each member is built with this list as parent and as no air cavity; its constructor sorts its
  // features at once.
  m_members.push_back(std::make_unique<CExpKemForm>(recipe, classMapping, exportItem, this, false));
}

bool CExpKemFormList::GivesLayers() const {
  // False after a failed base trim, for an empty list, or when any member's recipe is no layer
  // across the axis.
  return !m_untrimmed && !m_members.empty() && std::all_of(m_members.begin(), m_members.end(), [](const auto& member) {
    return hostdata::IsLayerAcrossAxis(member->GetRecipe());
  });
}

bool CExpKemFormList::IsWallList() const {
  // True for IfcWall and its subtypes; a null mapping or class gives false.
  const RoseDomain* cls = m_classMapping ? m_classMapping->IfcClass() : nullptr;
  return cls && cls->IsSubtypeOf(ifc4::IfcWall::Domain());
}

bool CExpKemFormList::WantsParts() const {
  // A single member never becomes a part; with more, parts are wanted only while the written
  // product lacks a "Body" representation.
  if (m_members.size() < 2) return false;
  const auto* product = rose_cast<ifc4::IfcProduct>(m_writer ? m_writer->GetObject() : nullptr);
  return !ProductShape_FindRepresentation(product, "Body");
}

void CExpKemFormList::GetMaterialNames(CMaterialNameList& list) {
  // Parts carry their own materials, so nothing is listed for the element.
  if (WantsParts()) return;
  AppendElementMaterials(list, false);
  if (m_members.empty()) return;
  // The element's own materials are kept only when there is exactly one per member; otherwise the
  // list is cleared and every member is asked below (e.g. 3 members and 2 element names: all 3
  // members are asked).
  if (list.entries.size() != m_members.size()) list.entries.clear();
  const double scale = LengthScale();
  double firstThickness = 0;  // the first member's, when read below
  bool firstRead = false;
  for (size_t i = 0; i < m_members.size(); ++i) {
    CExpKemForm& member = *m_members[i];
    if (i >= list.entries.size()) {
      CMaterialNameList own;
      member.GetMaterialNames(own);
      // A member without any name empties the whole list, so no partial layer set is written.
      if (own.entries.empty()) {
        list.entries.clear();
        return;
      }
      list.entries.push_back(own.entries.front());
    }
    // Only members that build a body get a thickness; others keep the entry's own.
    if (double thickness = 0; vnhelper_FormRecipeBuildsBody(member.GetRecipe()) &&
                              hsaVNFormRecipe_getThickness(member.GetRecipe(), &thickness) == HSA_SUCCESS) {
      // Host thickness times project scale, e.g. 0.2 × 1000 = 200.
      list.entries[i].thickness = thickness * scale;
      if (i == 0) {
        firstThickness = thickness;
        firstRead = true;
      }
    }
  }
  // Sense starts at 0 and becomes 1 only when the first member's range centre lies at a larger y
  // than the last's.
  list.direction = kAxis2;
  list.sense = 0;
  DPoint3d first{}, last{};
  const vnformrecipe* reference = m_members.front()->GetRecipe();
  // The members run across their axis in order (SortMembers): the ranges of an arc's layers, each
  // bending round its centre, tell nothing of their order.
  const bool arc = hsaVNFormRecipe_isArcRecipe(reference);
  // Arcs are skipped (see the comment above); e.g. first centre y 0.3 and last y 0.0 give sense 1.
  if (!arc && m_members.size() >= 2 && hsaVNFormRecipe_getRangeCenter(reference, &first) == HSA_SUCCESS &&
      hsaVNFormRecipe_getRangeCenter(m_members.back()->GetRecipe(), &last) == HSA_SUCCESS && first.y > last.y)
    list.sense = 1;
  // Reuses the first member's thickness from the loop when read, otherwise asks the recipe again;
  // when both fail, the offset is left untouched.
  if (double thickness = firstThickness;
      firstRead || hsaVNFormRecipe_getThickness(reference, &thickness) == HSA_SUCCESS) {
    list.offset = hostdata::RightFaceByOffsetType(hsaVNFormRecipe_getOffsetType(reference), thickness) * scale;
  }
  // A straight or curved wall's layers start where the first one lies across its axis, base offset
  // included (the offset type alone puts a shifted layer set beside its body).
  if (double low = 0, high = 0; IsWallList() && list.sense == 0 && (arc || hsaVNFormRecipe_isLinearRecipe(reference)) &&
                                m_members.front()->GetLayerOffsets(low, high))
    list.offset = low * scale;
}

int CExpKemFormList::GetBodyRange(DRange3d& range) {
  // The list's own body range wins; otherwise it is the union of the members' ranges, each moved
  // by its own placement.
  if (CExpKemEntity::GetBodyRange(range) == HSA_SUCCESS) return HSA_SUCCESS;
  bool any = false;
  DRange3d all = DRange3d::Empty();
  for (const auto& member : m_members) {
    DRange3d own;
    if (member->GetBodyRange(own) != HSA_SUCCESS) continue;
    if (const CLocalPlacement* placement = member->GetPlacement()) Range_Transform(own, placement->Placement());
    all.Extend(own);
    any = true;
  }
  // Members without a range are skipped; when none has one the result is HSA_ERROR and `range` is
  // untouched.
  if (!any) return HSA_ERROR;
  range = all;
  return HSA_SUCCESS;
}

void CExpKemFormList::ComputePlacement() {
  // The placement is made once; later calls keep it.
  if (!m_placement && !m_members.empty()) {
    // Any free-form floor puts the origin at the low corner of the world range (identity when the
    // range is unknown); otherwise the first member's local coordinates are used, and nothing is
    // set when reading them fails.
    const bool fixed = std::any_of(m_members.begin(), m_members.end(),
                                   [](const auto& member) { return hostdata::IsFreeFormFloor(member->GetRecipe()); });
    if (fixed) {
      DRange3d range;
      m_placement = std::make_unique<CLocalPlacement>(GetWorldRange(range)
                                                          ? Transform_Translation(range.low.x, range.low.y, range.low.z)
                                                          : ::Transform::Identity());
    } else if (::Transform local;
               hsaVNFormRecipe_getLocalCoords(m_members.front()->GetRecipe(), &local) == HSA_SUCCESS) {
      m_placement = std::make_unique<CLocalPlacement>(local);
    }
  }
  CExpKemElement::ComputePlacement();
  if (m_placement) {
    ::Transform inverse;
    m_placement->GetGlobalInverse(inverse);
    // Moves the source recipes into the list's coordinates; subclasses decide how.
    TransformSource(inverse);
  }
  // Sorted after the move, since layer offsets are read in local coordinates; CloseLayerGaps
  // relies on this order.
  SortMembers();
  if (IsWallList() && m_members.size() >= 2) CloseLayerGaps();
}

void CExpKemFormList::CloseLayerGaps() {
  const double tolerance = PointTolerance();
  // low and high hold the previous member's offsets across the loop.
  double low = 0, high = 0;
  if (m_members.empty() || !m_members.front()->GetLayerOffsets(low, high)) return;
  for (size_t i = 1; i < m_members.size(); ++i) {
    double nextLow = 0, nextHigh = 0;
    // The first member whose offsets cannot be read ends the pass; later gaps stay open.
    if (!m_members[i]->GetLayerOffsets(nextLow, nextHigh)) return;
    // E.g. previous 0..0.1 and next 0.12..0.3 give a gap of 0.02.
    const double gap = nextLow - high;
    switch (hostdata::FillOfLayerGap(hostdata::LayerGapRule::kLayers, gap, tolerance,
                                     hsaVNFormRecipe_getFloorType(m_members[i - 1]->GetRecipe()))) {
      case hostdata::LayerGapFill::kWiden:
        ThickenLayer(*m_members[i - 1], low, high, gap);
        break;
      case hostdata::LayerGapFill::kAirCavity:
        // The cavity takes index i and pushes the compared member to i+1; the extra step keeps the
        // next pair as that member and the one after it.
        if (InsertAirCavity(i - 1, low, high, nextLow)) ++i;
        break;
      case hostdata::LayerGapFill::kNone:
        break;
    }
    // The next pair starts at this pair's next, with its offsets as they were.
    low = nextLow;
    high = nextHigh;
  }
}

void CExpKemFormList::ThickenLayer(CExpKemForm& previous, double low, double high, double gap) {
  const double tolerance = PointTolerance();
  vnformrecipe* recipe = previous.GetRecipe();
  // New thickness is the old one plus the gap: 0.1 + 0.02 = 0.12.
  if (hsaVNFormRecipe_setThicknessAbsolute(recipe, (high - low) + gap) != HSA_SUCCESS) return;
  hsaVNFormRecipe_create(recipe, kRegenerate);
  double newLow = 0, newHigh = 0;
  if (!previous.GetLayerOffsets(newLow, newHigh)) return;
  // A thickness change can move the low face; d is that shift, and the base is moved back by it.
  const double d = newLow - low;
  if (std::fabs(d) <= tolerance) return;
  // When the low face is still off afterwards, the host moved the other way, and -2d undoes it.
  hsaVNFormRecipe_offsetBase(recipe, d);
  // The host's offset may run the other way.
  if (previous.GetLayerOffsets(newLow, newHigh) && std::fabs(newLow - low) > tolerance)
    hsaVNFormRecipe_offsetBase(recipe, -2 * d);
}

bool CExpKemFormList::InsertAirCavity(size_t previousIndex, double low, double high, double nextLow) {
  CExpKemForm& previous = *m_members[previousIndex];
  const double tolerance = PointTolerance();
  const double gap = nextLow - high;
  // Distance from the middle of the previous layer to the middle of the gap: low 0, high 0.1 and
  // nextLow 0.12 give gap 0.02 and h 0.05 + 0.01 = 0.06.
  const double h = (high - low) / 2 + gap / 2;
  vnformrecipelist* copies = nullptr;
  // On failure nothing is inserted and the caller moves on to the next pair.
  if (hsaVNFormRecipe_duplicate(&copies, previous.GetRecipe()) != HSA_SUCCESS || !copies) {
    hsaVNFormRecipeList_free(&copies);
    return false;
  }
  vnformrecipe* cavity = hsaVNFormRecipeList_getFormRecipe(copies, 0);
  // The openings of the layer before it pass through the cavity as well.
  previous.RestoreOpeningFeatures(cavity);
  hsaVNFormRecipe_changeAlignment(cavity, kCentred);
  hsaVNFormRecipe_setThicknessAbsolute(cavity, gap);
  hsaVNFormRecipe_offsetBase(cavity, h);
  // A failed regeneration returns before any member or handle is added.
  if (hsaVNFormRecipe_create(cavity, kRegenerate) != HSA_SUCCESS) {
    hsaVNFormRecipeList_free(&copies);
    return false;
  }
  // The members keep the cavity pointer, and m_ownRecipes is freed only in the destructor, after
  // them.
  if (!m_ownRecipes) m_ownRecipes = hsaVNFormRecipeList_construct();
  hsaVNFormRecipeList_insertList(m_ownRecipes, &copies);
  hsaVNFormRecipeList_free(&copies);

  // An element of its own, a copy of the layer's before it.
  const auto* item = previous.GetExportItem();
  const KCElementDescr* descriptor = item ? item->GetElementDescrCP() : nullptr;
  KCElementDescr* copy = nullptr;
  // A failed copy is freed, and the handle is then made from id 0 and the previous item's model.
  if (descriptor && hsaElmdscr_duplicate(&copy, descriptor) != HSA_SUCCESS) hsaElmdscr_freeAll(&copy);
  m_memberHandles.push_back(
      copy ? std::make_unique<BuildingEditElemHandle>(copy, false, false, false, false)
           : std::make_unique<BuildingEditElemHandle>(uint64_t{0}, item ? item->GetModelRef() : nullptr));
  BuildingEditElemHandle* handle = m_memberHandles.back().get();
  // Shares the previous layer's mapping and parent list and is flagged as an air cavity, which
  // gives it its own id path and material entry.
  auto form = std::make_unique<CExpKemForm>(cavity, previous.GetClassMapping(), handle, previous.GetParentList(), true);
  CExpKemForm& inserted =
      **m_members.insert(m_members.begin() + static_cast<std::ptrdiff_t>(previousIndex) + 1, std::move(form));

  double cavityLow = 0, cavityHigh = 0;
  // When the cavity's faces miss the previous high or the next low, the base went the other way,
  // and -2h moves it to the gap.
  if (inserted.GetLayerOffsets(cavityLow, cavityHigh) &&
      (std::fabs(cavityLow - high) > tolerance || std::fabs(cavityHigh - nextLow) > tolerance))
    hsaVNFormRecipe_offsetBase(cavity, -2 * h);

  hsaVNFormRecipe_setPartName(cavity, hostdata::AirCavityName(hostdata::LayerGapRule::kLayers).c_str());
  // Its own identity: a GUID of the element's identifier and the name.
  auto& collection = handle->GetCatalogCollection();
  // The identifier is read from the new handle, which copies the previous layer's element when the
  // duplicate succeeded.
  std::wstring identity(collection.GetIdentifier().c_str());
  identity += L"Air Cavity";
  const GUID guid = SkyrnUtil_GUIDfromName(pw::ToUtf8(identity).c_str());
  RPC_WSTR text = nullptr;
  // When the conversion fails, the identifier stays as read.
  if (UuidToStringW(&guid, &text) == RPC_S_OK) collection.SetIdentifier(text);
  RpcStringFreeW(&text);
  return true;
}

void CExpKemFormList::SortMembers() {
  const double tolerance = PointTolerance();
  // A stable sort: layer offsets first; without them, the body range's low y, then its high y,
  // then the id path text; pairs with an unreadable range compare equal and keep their order.
  std::stable_sort(m_members.begin(), m_members.end(), [tolerance](const auto& a, const auto& b) {
    double aLow = 0, aHigh = 0, bLow = 0, bHigh = 0;
    if (a->GetLayerOffsets(aLow, aHigh) && b->GetLayerOffsets(bLow, bHigh)) return aLow < bLow;
    DRange3d ra, rb;
    if (a->GetBodyRange(ra) != HSA_SUCCESS || b->GetBodyRange(rb) != HSA_SUCCESS) return false;
    if (std::fabs(ra.low.y - rb.low.y) > tolerance) return ra.low.y < rb.low.y;
    if (std::fabs(ra.high.y - rb.high.y) > tolerance) return ra.high.y < rb.high.y;
    return std::wstring_view(a->GetIdPathText()) < std::wstring_view(b->GetIdPathText());
  });
}

std::vector<CExpKemForm*> CExpKemFormList::MemberForms() const {
  std::vector<CExpKemForm*> forms;
  // Raw pointers; the list still owns the members.
  for (const auto& member : m_members) forms.push_back(member.get());
  return forms;
}

// Each recipe that belongs to a remaining member is moved together with that member's features and
// taken out of `rest`; other recipes are moved alone.
void CExpKemFormList::MoveRecipes(vnformrecipelist* recipes, const ::Transform& t, std::vector<CExpKemForm*>& rest) {
  const int count = hsaVNFormRecipeList_getCount(recipes);
  for (int i = 0; i < count; ++i) {
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i);
    const auto own =
        std::find_if(rest.begin(), rest.end(), [recipe](const CExpKemForm* m) { return m->GetRecipe() == recipe; });
    if (own == rest.end()) {
      hsaVNFormRecipe_transform(recipe, &t);
      continue;
    }
    (*own)->MoveWithFeatures(t);
    rest.erase(own);
  }
}

// With several members the body is in the parts, so the list itself needs none.
bool CExpKemFormList::IsBodyRequired() { return m_members.size() == 1 ? CExpKemEntity::IsBodyRequired() : false; }

bool CExpKemFormList::HasBodyInParts() { return m_members.size() > 1 || CExpKemEntity::HasBodyInParts(); }

bool CExpKemFormList::LeavesJointAxis(const vncompoundform* form, bool placed, const ::Transform& shift,
                                      VNJointAxis& axis) const {
  return LeavesAxis(form, JointAxisMoves(placed, shift), axis);
}

vnbreplist* CExpKemFormList::GetAxisBreps() {
  if (m_members.empty()) return nullptr;
  // Only the first member's recipe gives the axis.
  const vnformrecipe* recipe = m_members.front()->GetRecipe();
  vnbreplist* axis = nullptr;
  if (hsaVNFormRecipe_getAxis(recipe, &axis) != HSA_SUCCESS || !axis) {
    hsaVNBrepList_free(&axis);
    return nullptr;
  }
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  // Every axis B-rep gets the recipe's second symbology; when reading it fails, the axis keeps its
  // own.
  if (hsaVNFormRecipe_getSymbology2(recipe, &colour, &style, &weight, &level) == HSA_SUCCESS)
    for (vnbrep* b = hsaVNBrepList_getNext(axis, nullptr); b; b = hsaVNBrepList_getNext(axis, b))
      hsaVNBrep_setSymbology(b, colour, style, weight, level);
  return axis;
}

void CExpKemFormList::ExportComposition(CExportAsIfcEntity* writer) {
  // The gross body is taken as the recipes stand before openings and parts are written (the parts'
  // placements move the recipes). Without either nothing moves them: it is made when first asked.
  if (CColumnOpenings::Wanted() || WantsParts()) GetGrossBody();
  // Built on every call; whether anything is written is left to CColumnOpenings.
  CColumnOpenings(this, writer).Export();
  if (WantsParts()) {
    // With material constituents allowed, parts are shape aspects and get no decomposition
    // relation.
    const bool asShapeAspects = CExportOptions::CurrentlyAllows(ifc4::IfcMaterialConstituent::Domain(), false);
    for (const auto& member : m_members) {
      member->SetParent(writer, asShapeAspects ? nullptr : GetDecompositionRel(writer), true, asShapeAspects);
      std::unique_ptr<CExportAsIfcEntity> partWriter(CExportAsIfcEntity::CreateWriter(member.get()));
      if (!partWriter) continue;
      const auto* element = member->GetExportItem();
      // Host messages raised while a part is written name that part's element.
      CMessageOut::PushCurrentElement(element ? element->GetElementDescrCP() : nullptr);
      partWriter->Export();
      CMessageOut::PopCurrentElement();
    }
  }
  // The base composition runs last, after the openings and parts.
  CExpKemEntity::ExportComposition(writer);
}

vnbreplist* CExpKemFormList::CreateBreps() {
  // A list of several members has no B-rep of its own.
  return m_members.size() == 1 ? m_members.front()->CreateBreps() : nullptr;
}

void CExpKemFormList::CollectSweepBodies(SweepBodyList& bodies) {
  // One member gives its own sweep body, a wall of several gives one layered body, and any other
  // list gives none.
  if (m_members.size() == 1)
    m_members.front()->CollectSweepBodies(bodies);
  else if (IsWallList())
    CollectLayeredSweepBody(bodies);
}

void CExpKemFormList::CollectLayeredSweepBody(SweepBodyList& bodies) {
  if (m_members.empty()) return;
  // Several layers need material layers allowed in the export.
  if (m_members.size() > 1 && !CExportOptions::CurrentlyAllows(ifc4::IfcMaterialLayer::Domain(), true)) return;
  // Owns each member's profile until the function returns, since `layers` holds only raw pointers
  // to them.
  const auto profiles = std::make_unique<BrepList[]>(m_members.size());
  std::vector<LayerProfile> layers;
  for (size_t i = 0; i < m_members.size(); ++i) {
    CExpKemForm& member = *m_members[i];
    *profiles[i].Out() = member.GetSweepProfile();
    double height = 0;
    // A failed height read leaves 0 for that layer.
    hsaVNFormRecipe_getHeight(member.GetRecipe(), &height);
    layers.push_back({profiles[i].get(), height});
  }
  auto features = std::make_unique<CFormListFeatures>(this);
  LayeredProfile layered;
  // When no layered profile can be made, no body is added and the members stay as they are.
  if (!LayeredProfile_Make(layers, *features, layered)) return;
  if (m_members.size() > 1 && layered.united && !hostdata::IsOneBody(layered.united)) {
    // Leaves apart: no body of layers but the leaves as they came, without the cavities put between.
    hsaVNBrepList_free(&layered.united);
    // Later queries on the list see only the leaves.
    std::erase_if(m_members, [](const auto& member) { return member->IsAirCavity(); });
    return;
  }
  WString section;
  GetSectionName(section);
  // The body is built from the united profile; a body is added even when the path below turns out
  // null.
  auto* body = new CSweepBody(layered.united, section.c_str());
  bodies.push_back(body);
  std::unique_ptr<CSweepBodyPath> path(GetCommonSweepPath());
  // A layered profile with features cannot be cut without clipping results, so the body gets no
  // path.
  if (layered.hasFeatures && !CExpKemForm::ClippingResultsAllowed()) path.reset();
  // The longest layer falls short of the common extent when the layers are
  // shifted against each other: the extrusion reaches the highest top, the
  // features cut what a layer lacks.
  if (auto* line = dynamic_cast<CSweepBodyPathLine*>(path.get());
      line && line->length < layered.extent - PointTolerance())
    line->length = layered.extent;
  // Path and features are released here and no longer freed by this function.
  body->SetPath(path.release());
  body->SetFeatures(features.release());
}

CSweepBodyPath* CExpKemFormList::GetCommonSweepPath() {
  if (m_members.empty()) return nullptr;
  // Several layers need material layer sets allowed in the export.
  if (m_members.size() > 1 && !CExportOptions::CurrentlyAllows(ifc4::IfcMaterialLayerSet::Domain(), true))
    return nullptr;
  std::unique_ptr<CSweepBodyPath> path(m_members.front()->GetSweepPath());
  for (size_t i = 1; path && i < m_members.size(); ++i) {
    std::unique_ptr<CSweepBodyPath> other(m_members[i]->GetSweepPath());
    // Any member without a path, or a path that does not merge, leaves no common path.
    if (!other || !path->Merge(*other)) return nullptr;
  }
  return path.release();
}

CExpKemCompoundForm::CExpKemCompoundForm(vncompoundformlist* compoundForms, CClassMapping* classMapping,
                                         BuildingEditElemHandle* exportItem)
    : CExpKemFormList(classMapping, exportItem), m_compoundForms(compoundForms) {
  // The loop stops at the first null compound form; forms without leaves are skipped, and each
  // leaf becomes a part member with a handle of its own.
  for (int i = 0; vncompoundform* form = hsaVNCompoundFormList_getCompoundForm(m_compoundForms, i); ++i) {
    vnformrecipelist* leaves = nullptr;
    if (hsaVNCompoundForm_getLeaves(form, &leaves) != HSA_SUCCESS || !leaves) {
      hsaVNFormRecipeList_free(&leaves);
      continue;
    }
    m_leaves.push_back(leaves);
    for (int j = 0; vnformrecipe* leaf = hsaVNFormRecipeList_getFormRecipe(leaves, j); ++j)
      AddMember(leaf, nullptr, nullptr);
  }
}

CExpKemCompoundForm::~CExpKemCompoundForm() {
  // Members first, since they point into the leaf lists freed below.
  m_members.clear();
  for (vnformrecipelist*& leaves : m_leaves) hsaVNFormRecipeList_free(&leaves);
  hsaVNCompoundFormList_free(&m_compoundForms);
}

vnbreplist* CExpKemCompoundForm::GetGrossBreps(bool withFeatures, bool withOpenings) {
  // The members' leaves, as another list's members' recipes: without the openings the members write
  // as objects of their own (the compound form's own copy keeps them, cut into every leaf).
  vnformrecipelist* leaves = m_leaves.empty() ? nullptr : m_leaves.front();
  vnbreplist* breps = nullptr;
  if (!leaves || hsaVNFormRecipeList_getBrepList(leaves, &breps, withFeatures, false, withOpenings) != HSA_SUCCESS)
    hsaVNBrepList_free(&breps);
  return breps;
}

bool CExpKemCompoundForm::GetJointAxis(const ::Transform& shift, VNJointAxis& axis) {
  // Only the first compound form gives the axis, rebuilt from its leaves as placed.
  const vncompoundform* first = m_compoundForms ? hsaVNCompoundFormList_getCompoundForm(m_compoundForms, 0) : nullptr;
  return LeavesJointAxis(first, true, shift, axis);
}

void CExpKemCompoundForm::TransformSource(const ::Transform& inverse) {
  // The compound forms themselves move first, then each leaf list is trimmed and moved.
  for (int i = 0; vncompoundform* form = hsaVNCompoundFormList_getCompoundForm(m_compoundForms, i); ++i)
    hsaVNCompoundForm_transform(form, &inverse);
  std::vector<CExpKemForm*> rest = MemberForms();
  for (vnformrecipelist* leaves : m_leaves) {
    // A failed trim marks the list untrimmed, so GivesLayers is false from then on.
    if (hsaVNFormRecipeList_trimBaseToFeatures(leaves, kBaseTrim) != HSA_SUCCESS) m_untrimmed = true;
    MoveRecipes(leaves, inverse, rest);
  }
  // Members whose recipes were in no leaf list get only their features moved.
  for (CExpKemForm* member : rest) member->TransformFeatures(inverse);
}

CExpKemVNFormList::CExpKemVNFormList(vnformrecipelist* recipes, CClassMapping* classMapping,
                                     BuildingEditElemHandle* exportItem)
    : CExpKemFormList(classMapping, exportItem), m_recipes(recipes) {
  const int count = hsaVNFormRecipeList_getCount(m_recipes);
  // A single recipe takes the element's mapping and handle and is exported as the element itself;
  // with several, each becomes a part with a handle of its own.
  for (int i = 0; i < count; ++i)
    if (vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(m_recipes, i))
      count == 1 ? AddMember(recipe, classMapping, exportItem) : AddMember(recipe, nullptr, nullptr);
}

CExpKemVNFormList::~CExpKemVNFormList() {
  m_members.clear();
  hsaVNFormRecipeList_free(&m_recipes);
}

vnbreplist* CExpKemVNFormList::GetGrossBreps(bool withFeatures, bool withOpenings) {
  vnbreplist* breps = nullptr;
  if (!m_recipes ||
      hsaVNFormRecipeList_getBrepList(m_recipes, &breps, withFeatures, false, withOpenings) != HSA_SUCCESS)
    hsaVNBrepList_free(&breps);
  return breps;
}

bool CExpKemVNFormList::GetJointAxis(const ::Transform& shift, VNJointAxis& axis) {
  // Runs the deferred query at once.
  return GetJointAxisLater(shift)(axis);
}

CExpKemEntity::JointAxisQuery CExpKemVNFormList::GetJointAxisLater(const ::Transform& shift) {
  const auto* element = GetExportItem();
  const KCElementDescr* descriptor = element ? element->GetElementDescrCP() : nullptr;
  PlxModelRef* model = element ? element->GetModelRef() : nullptr;
  int kind = 0;
  uint64_t id = 0;
  // Without a descriptor, element reference or parent id, the query always returns false.
  if (!descriptor || !descriptor->elementRef ||
      hsaVNElementRef_getFormOrCompoundFormParentId(descriptor->elementRef, &kind, &id) != HSA_SUCCESS || id == 0)
    return [](VNJointAxis&) { return false; };
  // The export leaves the design as it is: read later, the parent gives the same axis.
  return [model, kind, id, moves = JointAxisMoves(false, shift)](VNJointAxis& axis) {
    // Model, kind, id and moves are captured by value; the moves are computed now from `shift`, as
    // unplaced.
    return ParentJointAxis(model, kind, id, moves, axis);
  };
}

void CExpKemVNFormList::TransformSource(const ::Transform& inverse) {
  // The trim changes only recipes with an active base trim. Each recipe has its member, whose
  // features are the recipe's as it holds them now (nothing writes them before the placement).
  std::vector<CExpKemForm*> rest = MemberForms();
  // The trim runs only when members and recipes differ in count or some member has an active base
  // trim; otherwise m_untrimmed keeps its value.
  if (static_cast<int>(rest.size()) != hsaVNFormRecipeList_getCount(m_recipes) ||
      std::any_of(rest.begin(), rest.end(), [](const CExpKemForm* m) { return m->HasActiveFeature(kBaseTrim); }))
    m_untrimmed = hsaVNFormRecipeList_trimBaseToFeatures(m_recipes, kBaseTrim) != HSA_SUCCESS;
  MoveRecipes(m_recipes, inverse, rest);
  // Members whose recipes were not in m_recipes get only their features moved.
  for (CExpKemForm* member : rest) member->TransformFeatures(inverse);
}
