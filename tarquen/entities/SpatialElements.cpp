// The elevation that buildings, sites, storeys and spaces keep, each in its own attribute; the
// elements a spatial element contains; a space read back as a host space and its boundaries.
#include <cmath>
#include <string>

#include <hsa/core/element.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/spaces.h>
#include <hsa/port/text.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/ReadNotices.h"
#include "engine/UnitConversion.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelSpaceBoundary.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcZone.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace ifc2x3 {

namespace {
constexpr int kBoundarySymbology = 3;

ConfigSwitch g_spaceImport(L"IFC_IMP_SPACES", true);

// An unset length reads as 0.0.
double Length(bool set, double value) { return set ? value : 0.0; }

// Share of the body's volume by which the host space may differ from it.
constexpr double kSpaceVolumeShare = 1e-3;

// A host space is its plan outline swept over its height: a body that is no such prism (a sloped or
// clipped top, lumps beside its largest) comes in as that prism, and the log names the space.
void NoteSpaceOutline(IfcSpace* space, vnbreplist* body, vnspace* host) {
  double volume = 0.0, area = 0.0, plan = 0.0, perimeter = 0.0, height = 0.0;
  DPoint3d centroid;
  BrepList outline;
  if (hsaVNBrepList_getMassProperties(body, &volume, &area, &centroid) != 0 ||
      hsaVNSpace_getFootprintBrepList(host, outline.Out()) != 0 || !outline ||
      hsaVNBrepList_getMassProperties(outline, &plan, &perimeter, &centroid) != 0 ||
      hsaVNSpace_getHeight(host, &height) != 0)
    return;
  if (std::fabs(plan * height - volume) > kSpaceVolumeShare * volume) ItemLeftOut_show(space, MSG_SPACE_AS_OUTLINE);
}
}  // namespace

void IfcBuilding::SetElevation(double elevation) {
  MarkModified();
  ElevationOfRefHeight(RoundToMicro(elevation));
}
double IfcBuilding::GetElevation() { return Length(isset_ElevationOfRefHeight(), ElevationOfRefHeight()); }

void IfcSite::SetElevation(double elevation) {
  MarkModified();
  RefElevation(RoundToMicro(elevation));
}
double IfcSite::GetElevation() { return Length(isset_RefElevation(), RefElevation()); }

void IfcBuildingStorey::SetElevation(double elevation) {
  MarkModified();
  Elevation(RoundToMicro(elevation));
}
double IfcBuildingStorey::GetElevation() { return Length(isset_Elevation(), Elevation()); }

void IfcSpace::SetElevation(double elevation) {
  MarkModified();
  ElevationWithFlooring(RoundToMicro(elevation));
}
double IfcSpace::GetElevation() { return Length(isset_ElevationWithFlooring(), ElevationWithFlooring()); }

// --- containment ---------------------------------------------------------------

void IfcSpatialStructureElement::GetContainmentRelations(std::vector<IfcRelContainedInSpatialStructure*>* out) {
  if (!out) return;
  out->clear();
  for (RoseObject* object : UsedIn(IfcRelContainedInSpatialStructure::Domain(), "RelatingStructure"))
    if (auto* relation = rose_cast<IfcRelContainedInSpatialStructure>(object)) out->push_back(relation);
}

VNTarquenResult IfcSpatialStructureElement::AddContainedElement(IfcProduct* element,
                                                                IfcRelContainedInSpatialStructure** made) {
  if (made) *made = nullptr;
  if (!element) return VNTarquen_FAILURE;
  std::vector<IfcRelContainedInSpatialStructure*> relations;
  GetContainmentRelations(&relations);
  IfcRelContainedInSpatialStructure* relation = relations.empty() ? nullptr : relations.front();
  if (!relation) {
    relation = IfcRelContainedInSpatialStructure::Create(Design());
    relation->RelatingStructure(this);
    if (made) *made = relation;
  }
  (relation->isset_RelatedElements() ? relation->RelatedElements() : relation->init_RelatedElements()).add(element);
  return VNTarquen_SUCCESS;
}

const char* IfcZone::GetName() { return Name(); }

// --- spaces on import ------------------------------------------------------------

bool IfcSpace::IsSpaceImportEnabled() { return g_spaceImport.On(); }

VNTarquenResult IfcSpace::GetSpaces(vnspacelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (!IsSpaceImportEnabled()) return VNTarquen_FAILURE;
  *out = CreateHostSpace(lengthScale, angleScale);
  if (*out) return VNTarquen_SUCCESS;
  const char* id = GlobalId();
  CMessageOut::Show(Priority::Error, MSG_NO_HOST_SPACE, pw::FromUtf8(id ? id : ""));
  return VNTarquen_FAILURE;
}

vnspacelist* IfcSpace::CreateHostSpace(double lengthScale, double angleScale) {
  // The whole bodies, placed (the body reader places them): a swept body's profile alone would
  // give the space no height, and bodies of faces none at all.
  BrepList placed;
  if (GetBodyBrepList(placed.Out(), lengthScale, angleScale, false, nullptr, nullptr) != VNTarquen_SUCCESS || !placed)
    return nullptr;
  KCElementDescr* element = nullptr;
  vnspacelist* spaces = nullptr;
  if (hsaVNBrepList_getElmdscr(&element, placed, 1) == 0 && element) hsaVNElmdscr_getSpaceNode(element, &spaces, 1);
  hsaElmdscr_freeAll(&element);
  vnspace* first = spaces ? hsaVNSpaceList_getSpace(spaces, 0) : nullptr;
  if (!first) {
    hsaVNSpaceList_free(&spaces);
    return nullptr;
  }
  // The space stands on its own: no label origin, no element it follows.
  hsaVNSpace_setAnnotOrigin(first, nullptr);
  hsaVNSpace_setAssociation(first, nullptr);
  NoteSpaceOutline(this, placed, first);
  return spaces;
}

// --- space boundaries --------------------------------------------------------------

IfcRelSpaceBoundary* IfcSpace::AddSpaceBoundary(VNTarquenModel* model, IfcElement* element, vnbreplist* boundary) {
  if (boundary) hsaVNBrepList_setSymbology(boundary, kBoundarySymbology, kBoundarySymbology);
  auto* relation = IfcRelSpaceBoundary::Create(CurrentModelContext_getDesign());
  relation->SetFromSpaceAndElement(model, element, this, boundary);
  return relation;
}

}  // namespace ifc2x3
