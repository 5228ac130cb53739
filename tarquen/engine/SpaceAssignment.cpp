/*
 * Moves distribution elements, furnishings, coverings and, unless configured out, doors and
 * windows from the storey, building or site that contains them into the space that holds them. Run
 * gathers the spaces as SpaceRecords, then walks every containment relationship and calls Assign
 * for each candidate. Assign finds spaces by the names in the element's assigned-space text or by
 * geometry through Holds, picks one with BestSpace when several match, and rewrites the
 * containment, possibly deleting the element. Space geometry is computed lazily and cached in each
 * record, and the element's breps are built once per Assign.
 */
#include "engine/SpaceAssignment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include <hsa/core/cfg.h>
#include <hsa/core/cvx.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/spaces.h>
#include <hsa/platform.h>
#include <hsa/port/crt.h>
#include <stepkit/instances.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/ElementExport.h"
#include "engine/Model.h"
#include "engine/Zones.h"
#include "ifc2x3/IfcBoundingBox.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcCovering.h"
#include "ifc2x3/IfcDistributionElement.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcElementCompositionEnum.h"
#include "ifc2x3/IfcFlowSegment.h"
#include "ifc2x3/IfcFurnishingElement.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRelationship.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcWindow.h"

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::ElementHandle;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr const wchar_t* kAssignedSpacePath = L"IfcSpatial_override/@AssignedSpace";
constexpr double kTolerance = 1e-7;
// Overlap given to spaces without a body, so they sort after any real overlap of zero or more.
constexpr double kNoOverlap = -10.0;
// Doors reach further into the room they open to; windows as far on both sides.
constexpr double kDoorBack = 0.6, kDoorFront = 1.2, kWindowSide = 0.6;

using Breps = hsa::Owned<hsaVNBrepList_free>;

// defined reports whether the variable exists; an undefined variable reads as 0.
int CfgInt(const wchar_t* name, bool* defined) {
  std::wstring value;
  *defined = hsaSystem_getCfgVar(value, name) == 0;
  return *defined ? _wtoi(value.c_str()) : 0;
}

// Tags the messages shown meanwhile with the element's host element.
class ElementTag {
 public:
  explicit ElementTag(ifc2x3::IfcElement* element) {
    // The first host id is used when there is one; otherwise 0 is pushed. The model reference
    // falls back to the active one.
    uint64_t id = 0;
    if (vnid* first = element->m_hostIds ? hsaVNIdList_getId(element->m_hostIds, 0) : nullptr)
      hsaVNId_getValueAssoc(first, &id);
    CMessageOut::PushCurrentElement(id, element->m_modelRef ? element->m_modelRef : hsaModelRef_getActive());
  }
  ~ElementTag() { CMessageOut::PopCurrentElement(); }
  ElementTag(const ElementTag&) = delete;
  ElementTag& operator=(const ElementTag&) = delete;
};

std::wstring NotInSpaceDetails() {
  CString details;
  CMessageOut::Format(details, MSG_NOT_IN_A_SPACE_DETAILS, std::wstring(kAssignedSpacePath));
  return std::wstring(static_cast<const wchar_t*>(details));
}

bool IsCandidate(ifc2x3::IfcElement* element, bool noDoors) {
  if (!element) return false;
  if (rose_cast<ifc2x3::IfcDistributionElement>(element) || rose_cast<ifc2x3::IfcFurnishingElement>(element) ||
      rose_cast<ifc2x3::IfcCovering>(element))
    return true;
  return !noDoors && (rose_cast<ifc2x3::IfcDoor>(element) || rose_cast<ifc2x3::IfcWindow>(element));
}

ifc2x3::IfcSpatialStructureElement* ContainerOf(ifc2x3::IfcSpace* space) {
  // Walks up aggregations from the space through enclosing spaces to the first storey, building or
  // site; the seen set stops a cycle.
  std::unordered_set<RoseObject*> seen;
  RoseObject* part = space;
  while (part && seen.insert(part).second) {
    RoseObject* whole = nullptr;
    for (RoseObject* user : part->UsedIn(ifc2x3::IfcRelAggregates::Domain(), "RelatedObjects"))
      if (auto* relation = rose_cast<ifc2x3::IfcRelAggregates>(user)) {
        whole = relation->RelatingObject();
        break;
      }
    if (rose_cast<ifc2x3::IfcBuildingStorey>(whole) || rose_cast<ifc2x3::IfcBuilding>(whole) ||
        rose_cast<ifc2x3::IfcSite>(whole))
      return rose_cast<ifc2x3::IfcSpatialStructureElement>(whole);
    // A whole that is neither a space nor one of those structures ends the walk with null.
    part = rose_cast<ifc2x3::IfcSpace>(whole);
  }
  return nullptr;
}

// The element leaves every containment; a containment left empty goes from the data set.
void RemoveFromContainments(ifc2x3::IfcElement* element) {
  // A containment whose element list becomes empty is moved to the trash; Run skips such trashed
  // relationships later.
  for (RoseObject* user : element->UsedIn(ifc2x3::IfcRelContainedInSpatialStructure::Domain(), "RelatedElements")) {
    RoseAggregate* related = user->GetAggregate("RelatedElements");
    if (!related) continue;
    related->RemoveObject(element);
    if (related->Size() == 0) user->MoveToTrash();
  }
}

// The element goes from the data set with what it alone made sense in: it leaves the aggregates
// of every relationship, and a relationship that then relates nothing, or that named it in a
// single reference, goes too, so that the file keeps no dangling or empty relationship.
void DeleteElement(VNTarquenModel* model, ifc2x3::IfcElement* element) {
  // Its openings first, found by the relations that void it by them.
  ElementExport_discardOpenings(model, element);
  // Every relationship that refers to the element is examined attribute by attribute. Aggregates
  // lose the element and mark the relationship as gone when they become empty, and a single
  // reference to the element marks it as gone directly.
  for (RoseObject* user : element->UsedIn(ifc2x3::IfcRelationship::Domain(), "")) {
    bool gone = false;
    for (const RoseAttribute* attribute : user->Domain()->Attributes()) {
      if (attribute->Domain()->IsAggregate()) {
        RoseAggregate* list = user->GetAggregate(attribute);
        if (!list || !list->Contains(element)) continue;
        list->RemoveObject(element);
        gone = gone || list->Size() == 0;
      } else if (attribute->Domain()->IsEntity() && user->GetObject(attribute) == element) {
        gone = true;
      }
    }
    if (gone) user->MoveToTrash();
  }
  // The product itself is discarded last, after all relationships have let go of it.
  ElementExport_discardProduct(model, element);
}

}  // namespace

// The element being assigned with its breps and range, made when first needed.
struct SpaceAssignment::Candidate {
  ifc2x3::IfcElement* element;
  Breps breps;
  DRange3d range;
  bool made = false;

  // The reach of a door or window box, else the body of its recipes or first representation.
  void Make(VNTarquenModel* model) {
    // Breps are built at most once, even when building fails.
    if (made) return;
    made = true;
    const double scale = model->uorScale;
    Transform placement = Transform::Identity();
    // When the placement cannot be read, the geometry stays in local coordinates.
    const bool placed = element->GetPlacementTransform(&placement, scale) == VNTarquen_SUCCESS;
    const bool door = rose_cast<ifc2x3::IfcDoor>(element) != nullptr;
    if (door || rose_cast<ifc2x3::IfcWindow>(element)) {
      ifc2x3::IfcBoundingBox* box = element->FindBoundingBoxItem();
      DRange3d local;
      if (box && box->GetRange(&local, scale) == VNTarquen_SUCCESS) {
        // The box is read at the model's units a metre: its reach too.
        local.low.y -= (door ? kDoorBack : kWindowSide) * scale;
        local.high.y += (door ? kDoorFront : kWindowSide) * scale;
        if (hsaVNBrepList_constructSlab(breps.Out(), &local) == HSA_SUCCESS && placed)
          hsaVNBrepList_transform(breps.get(), &placement);
      }
    } else {
      hsa::Owned<hsaVNFormRecipeList_free> recipes;
      // Form recipes come first; the representations are tried only when those give no breps.
      if (element->GetFormRecipes(recipes.Out(), scale, model->angleScale) == VNTarquen_SUCCESS && recipes.get())
        hsaVNFormRecipeList_getBrepList(recipes.get(), breps.Out());
      ifc2x3::IfcProductRepresentation* shape = element->Representation();
      const auto representations = shape ? shape->Representations() : decltype(shape->Representations())();
      // Bounding-box representations are skipped, and the first other representation that gives a
      // non-empty brep list is placed and taken.
      for (size_t i = 0; !breps.get() && i < representations.size(); ++i) {
        ifc2x3::IfcRepresentation* representation = representations[i];
        const char* type = representation ? representation->RepresentationType() : nullptr;
        if (!representation || (type && std::string_view(type) == "BoundingBox")) continue;
        Breps found;
        if (representation->GetBrepList(found.Out(), scale, model->angleScale) != VNTarquen_SUCCESS || !found.get() ||
            hsaVNBrepList_getCount(found.get()) == 0)
          continue;
        if (placed) hsaVNBrepList_transform(found.get(), &placement);
        *breps.Out() = found.Release();
      }
    }
    // An empty list is treated as no breps, and the range is read only when breps exist.
    if (breps.get() && hsaVNBrepList_getCount(breps.get()) == 0) breps.Reset();
    if (breps.get()) hsaVNBrepList_getRange(breps.get(), &range);
  }
};

SpaceRecord::SpaceRecord(ifc2x3::IfcSpace* s) : space(s), container(ContainerOf(s)) {}

SpaceRecord::~SpaceRecord() { hsaVNBrepList_free(&body); }

SpaceAssignment::SpaceAssignment() {
  bool defined = false;
  m_noSpaceElements = CfgInt(L"IFC_EXP_NO_SPACE_ELEMS", &defined);
  // Doors and windows are left out only when the variable is defined and nonzero.
  m_noDoorsToSpaces = CfgInt(L"IFC_EXP_NODOORS2SPACES", &defined) != 0 && defined;
  m_worksetLevel = CfgInt(L"IFC_WORKSET", &defined);
}

SpaceAssignment::~SpaceAssignment() {
  m_spaces.clear();
  // The progress bar is closed only if Run left it open.
  if (m_progressBar) hsaDialog_completionBarClose(m_progressBar);
}

void SpaceAssignment::Run() {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  if (!model || !model->design) return;
  m_spaces.clear();
  {
    ZoneCollector zones(model);
    for (auto* space : RoseInstancesOf<ifc2x3::IfcSpace>(model->design)) {
      zones.AddSpace(space);
      if (space->CompositionType() == ifc2x3::IfcElementCompositionEnum_ELEMENT)
        m_spaces.push_back(std::make_unique<SpaceRecord>(space));
    }
  }
  if (m_spaces.empty()) return;

  CString title;
  CMessageOut::Format(title, MSG_RELATING_TO_SPACES);
  m_progressBar = hsaDialog_completionBarOpen(title);
  std::vector<ifc2x3::IfcSpatialStructureElement*> structures;
  // Structures are visited storeys first, then buildings, then sites.
  for (auto* storey : RoseInstancesOf<ifc2x3::IfcBuildingStorey>(model->design)) structures.push_back(storey);
  for (auto* building : RoseInstancesOf<ifc2x3::IfcBuilding>(model->design)) structures.push_back(building);
  for (auto* site : RoseInstancesOf<ifc2x3::IfcSite>(model->design)) structures.push_back(site);
  // Each structure takes an equal share of the progress bar.
  m_progressStep = 1.0 / static_cast<double>(structures.size());
  for (m_progressIndex = 0; m_progressIndex < static_cast<int>(structures.size()); ++m_progressIndex) {
    ifc2x3::IfcSpatialStructureElement* structure = structures[m_progressIndex];
    for (RoseObject* user :
         structure->UsedIn(ifc2x3::IfcRelContainedInSpatialStructure::Domain(), "RelatingStructure")) {
      auto* relation = rose_cast<ifc2x3::IfcRelContainedInSpatialStructure>(user);
      // A relationship emptied by an earlier assignment is gone.
      if (!relation || relation->IsTrashed() || relation->RelatingStructure() != structure) continue;
      std::vector<ifc2x3::IfcElement*> candidates;
      const auto related = relation->RelatedElements();
      for (size_t k = 0; k < related.size(); ++k)
        if (auto* element = rose_cast<ifc2x3::IfcElement>(related[k]); IsCandidate(element, m_noDoorsToSpaces))
          candidates.push_back(element);
      const double n = static_cast<double>(candidates.size());
      for (size_t i = 0; i < candidates.size(); ++i) {
        // For example, with four structures (step 0.25), structure index 1 and 10 candidates,
        // candidate 5 gives 0.125 + 0.25 = 0.375, shown as 38 percent.
        const double done = static_cast<double>(i) * m_progressStep / n + m_progressIndex * m_progressStep;
        hsaDialog_completionBarUpdate(m_progressBar, nullptr, static_cast<int>(done * 100.0 + 0.5));
        Assign(model, candidates[i], structure);
      }
    }
  }
  hsaDialog_completionBarClose(m_progressBar);
  m_progressBar = nullptr;
}

void SpaceAssignment::SpacesByName(ifc2x3::IfcElement* element, std::vector<SpaceRecord*>& found) {
  CMessageOut::Show(Priority::Info, MSG_USER_ASSIGNED, wcs2ifc_Wide(element->Description()), element->m_assignedSpace);
  // Each listed name maps to the first space whose name, long name or description equals it; a
  // name matching nothing is reported and adds no space.
  for (const std::wstring& name : SplitNameList(element->m_assignedSpace)) {
    // The stored texts are UTF-8: decoded so that a name beyond ASCII matches as typed.
    SpaceRecord* match = nullptr;
    for (const auto& record : m_spaces) {
      ifc2x3::IfcSpace* space = record->space;
      if (wcs2ifc_Wide(space->Name()) == name || wcs2ifc_Wide(space->LongName()) == name ||
          wcs2ifc_Wide(space->Description()) == name) {
        match = record.get();
        break;
      }
    }
    if (match)
      found.push_back(match);
    else
      CMessageOut::Show(Priority::Error, MSG_NO_ADJACENT_SPACE, name);
  }
}

void SpaceAssignment::SpacesByGeometry(VNTarquenModel* model, Candidate& element,
                                       ifc2x3::IfcSpatialStructureElement* structure,
                                       std::vector<SpaceRecord*>& found) {
  // With no body for the element, a warning is shown and no space is found, so the element stays
  // in its structure.
  element.Make(model);
  if (!element.breps.get()) {
    CMessageOut::Show(Priority::Warning, MSG_NO_BODY_FOR_CONTAINMENT, wcs2ifc_Wide(element.element->Description()));
    return;
  }
  for (const auto& record : m_spaces)
    if (Holds(model, *record, element, structure)) found.push_back(record.get());
}

bool SpaceAssignment::Holds(VNTarquenModel* model, SpaceRecord& record, Candidate& element,
                            ifc2x3::IfcSpatialStructureElement* structure) {
  ifc2x3::IfcSpace* space = record.space;
  const double scale = model->uorScale;
  // The space's geometry is read once and cached. A bounding-box representation gives the range, a
  // solid-type representation marks the space as having a body, and a surface or curve
  // representation serves as the outline.
  if (!record.geometryDone) {
    record.geometryDone = true;
    Transform placement = Transform::Identity();
    space->GetPlacementTransform(&placement, scale);
    ifc2x3::IfcProductRepresentation* shape = space->Representation();
    const auto representations = shape ? shape->Representations() : decltype(shape->Representations())();
    ifc2x3::IfcRepresentation* outline = nullptr;
    for (size_t i = 0; i < representations.size(); ++i) {
      ifc2x3::IfcRepresentation* representation = representations[i];
      const std::string_view type =
          representation && representation->RepresentationType() ? representation->RepresentationType() : "";
      if (type == "BoundingBox")
        space->GetBoundingBoxRange(&record.range, scale);
      else if (type == "SweptSolid" || type == "Clipping" || type == "Brep")
        record.hasBody = true;
      else if (type == "SurfaceModel" || type == "GeometricCurveSet")
        outline = representation;
    }
    Breps sheets;
    // The outline is used only for spaces without a body; its vertices become the footprint
    // polygon and its range is flattened to z = 0.
    if (!record.hasBody && outline &&
        outline->GetBrepList(sheets.Out(), scale, model->angleScale) == VNTarquen_SUCCESS && sheets.get()) {
      hsaVNBrepList_transform(sheets.get(), &placement);
      DPoint3d* points = nullptr;
      int n = 0;
      if (hsaVNBrepList_getVertexLocations(sheets.get(), &points, &n) == HSA_SUCCESS && points) {
        record.footprint.assign(points, points + n);
        std::free(points);
      }
      if (hsaVNBrepList_getRange(sheets.get(), &record.range) == HSA_SUCCESS)
        record.range.low.z = record.range.high.z = 0.0;
    }
  }
  DRange3d range = record.range;
  // A space without a body only holds elements of its own structure, and its range borrows the
  // element's z extent so that only plan overlap is tested.
  if (!record.hasBody) {
    if (record.container != structure) return false;
    range.low.z = element.range.low.z;
    range.high.z = element.range.high.z;
  }
  if (!range.IntersectsWith(element.range)) return false;
  if (!record.hasBody) {
    if (record.footprint.empty() || !element.breps.get()) return false;
    DPoint3d* points = nullptr;
    int n = 0;
    if (hsaVNBrepList_getVertexLocations(element.breps.get(), &points, &n) != HSA_SUCCESS || !points) return false;
    bool inside = true;
    // Every vertex of the element must lie inside or on the footprint, within kTolerance; one
    // vertex outside makes the result false.
    for (int k = 0; k < n && inside; ++k)
      inside = cvxGeom_XYPolygonParity(&points[k], record.footprint.data(), static_cast<int>(record.footprint.size()),
                                       kTolerance) >= 0;
    std::free(points);
    return inside;
  }
  // The space body is built from its form recipes once.
  if (!record.bodyDone) {
    record.bodyDone = true;
    hsa::Owned<hsaVNFormRecipeList_free> recipes;
    if (space->GetFormRecipes(recipes.Out(), scale, model->angleScale) == VNTarquen_SUCCESS && recipes.get())
      hsaVNFormRecipeList_getBrepList(recipes.get(), &record.body);
  }
  // With both bodies, the element is held when the solids clash.
  if (record.body && element.breps.get()) {
    // A body that cannot be made solid is taken to be inside rather than dropped.
    if (hsaVNBrepList_upgradeToBody(element.breps.get()) != HSA_SUCCESS) return true;
    bool clash = false;
    return hsaVNBrepList_clashes(element.breps.get(), record.body, &clash) == HSA_SUCCESS && clash;
  }
  // Without a body to test, the host element is asked instead. A space that is not a host space
  // holds every element whose range overlaps, and a host space holds an element only at
  // containment level 2 or more.
  if (!record.hostSpaceDone) {
    record.hostSpaceDone = true;
    record.hostSpace = std::make_unique<ElementHandle>(space->m_elementRef, space->m_modelRef);
    record.isHostSpace = space->m_elementRef && hsaVNElemHandle_isSpace(*record.hostSpace);
  }
  if (!record.isHostSpace) return true;
  const ElementHandle handle(element.element->m_elementRef, element.element->m_modelRef);
  return hsaVNElemHandle_isContained(*record.hostSpace, handle) >= 2;
}

SpaceRecord* SpaceAssignment::BestSpace(VNTarquenModel*, Candidate& element, const std::vector<SpaceRecord*>& spaces) {
  struct Overlap {
    SpaceRecord* record;
    double volume, area;
  };
  std::vector<Overlap> overlaps;
  // Spaces without a body get kNoOverlap. A space whose body or the element's breps cannot be
  // duplicated is left out of the choice entirely.
  for (SpaceRecord* record : spaces) {
    if (!record->hasBody || !record->body) {
      overlaps.push_back({record, kNoOverlap, kNoOverlap});
      continue;
    }
    Breps a, b, common;
    if (hsaVNBrepList_duplicate(a.Out(), element.breps.get()) != HSA_SUCCESS ||
        hsaVNBrepList_duplicate(b.Out(), record->body) != HSA_SUCCESS)
      continue;
    double volume = kNoOverlap, area = kNoOverlap;
    DPoint3d centroid{};
    if (hsaVNBrepList_commonSolids(common.Out(), a.get(), b.get()) != HSA_SUCCESS || !common.get() ||
        hsaVNBrepList_getMassProperties(common.get(), &volume, &area, &centroid) != HSA_SUCCESS)
      volume = area = kNoOverlap;
    // A positive common volume with no area is counted as no overlap at all, ranking as 0.
    if (volume > kTolerance && area < kTolerance) volume = area = 0.0;
    overlaps.push_back({record, volume, area});
  }
  // Larger common volume first, then larger area; ties keep their order.
  const auto before = [](const Overlap& x, const Overlap& y) {
    if (std::fabs(x.volume - y.volume) > kTolerance) return x.volume > y.volume;
    return x.area > y.area;
  };
  // Insertion sort with the comparison above, so ties keep the order in which the spaces were
  // found.
  for (size_t i = 1; i < overlaps.size(); ++i)
    for (size_t j = i; j > 0 && before(overlaps[j], overlaps[j - 1]); --j) std::swap(overlaps[j], overlaps[j - 1]);
  if (overlaps.empty()) return nullptr;
  // A covering goes to a space only when that space clearly holds more of it.
  if (rose_cast<ifc2x3::IfcCovering>(element.element) && overlaps.size() > 1) {
    const Overlap& first = overlaps[0];
    const Overlap& second = overlaps[1];
    const bool byVolume = first.volume - second.volume > kTolerance;
    const double a = byVolume ? first.volume : first.area;
    const double b = byVolume ? second.volume : second.area;
    if ((a - b) / std::max(a, 1.0) < 0.9) return nullptr;
  }
  return overlaps.front().record;
}

void SpaceAssignment::Assign(VNTarquenModel* model, ifc2x3::IfcElement* element,
                             ifc2x3::IfcSpatialStructureElement* structure) {
  const ElementTag tag(element);
  // Breps are only built on the geometry path; a named assignment leaves them empty.
  Candidate candidate{element, {}, {}, false};
  std::vector<SpaceRecord*> spaces;
  if (!element->m_assignedSpace.empty())
    SpacesByName(element, spaces);
  else
    SpacesByGeometry(model, candidate, structure, spaces);

  // A door or window that fills no opening bounds every found space of its own structure; bounding
  // three or more is warned about.
  if ((rose_cast<ifc2x3::IfcDoor>(element) || rose_cast<ifc2x3::IfcWindow>(element)) &&
      element->UsedIn(ifc2x3::IfcRelFillsElement::Domain(), "RelatedBuildingElement").empty()) {
    int bounded = 0;
    for (SpaceRecord* record : spaces)
      if (record->container == structure) {
        record->space->AddSpaceBoundary(model, element, nullptr);
        ++bounded;
      }
    if (bounded >= 3)
      CMessageOut::Show(Priority::Warning, NotInSpaceDetails().c_str(), MSG_BOUNDS_MORE_SPACES,
                        wcs2ifc_Wide(element->Name()), wcs2ifc_Wide(element->Description()));
  }

  SpaceRecord* chosen = nullptr;
  if (spaces.empty()) {
    // Elements in no space are reported only at workset level 2 or above.
    if (m_worksetLevel >= 2)
      CMessageOut::Show(Priority::Warning, NotInSpaceDetails().c_str(), MSG_NOT_IN_A_SPACE,
                        wcs2ifc_Wide(element->Name()), wcs2ifc_Wide(element->Description()));
  } else if (spaces.size() == 1 || !candidate.breps.get()) {
    chosen = spaces.front();
  } else if (!rose_cast<ifc2x3::IfcFlowSegment>(element)) {
    chosen = BestSpace(model, candidate, spaces);
  }
  // The element's breps are released before the containment is rewritten.
  candidate.breps.Reset();

  if (chosen) {
    RemoveFromContainments(element);
    // With IFC_EXP_NO_SPACE_ELEMS set to 1, an element that lies in a space is deleted instead of
    // being moved.
    if (m_noSpaceElements == 1) {
      DeleteElement(model, element);
      return;
    }
    ifc2x3::IfcRelContainedInSpatialStructure* made = nullptr;
    chosen->space->AddContainedElement(element, &made);
    // A containment made for the space gets its GlobalId and owner history here.
    if (made) made->InitGlobalIdAndOwner();
  } else if (m_noSpaceElements == 2 && !rose_cast<ifc2x3::IfcCovering>(element)) {
    RemoveFromContainments(element);
    DeleteElement(model, element);
  }
}
