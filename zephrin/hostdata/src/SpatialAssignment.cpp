/*
 * Decides which spatial structure element a model's elements are assigned to. The model's stored
 * assignment is tried first, then the design's default one. If the element found has no floor, the
 * use mode decides: best fit per model asks the element's building for the floor that best fits
 * the model's range, best fit per element yields null, and any other mode keeps the element.
 * Assignment load problems still unreported are reported first, together with whether any building
 * has a storey.
 */
#include <hostdata/SpatialAssignment.h>

#include <zephrin/ModelRef2Spatial.h>
#include <zephrin/SpatialStructure.h>

namespace hostdata {

using Corvane::IFC::CBuilding;
using Corvane::IFC::CBuildingIterator;
using Corvane::IFC::CFloor;
using Corvane::IFC::CFloorIterator;
using Corvane::IFC::CFloorServices;
using Corvane::IFC::CModelRef2Spatial;
using Corvane::IFC::CProject;
using Corvane::IFC::CSite;
using Corvane::IFC::CSpatialStructureElement;

namespace {

// Whether a building of the design has a storey: only then can an assignment change the storey an
// element is placed on.
bool HasStoreys(CFloorServices& services) {
  // Init runs only when there is no project yet, so later calls reuse the project it built.
  if (!services.GetProject()) services.Init();
  CProject* project = services.GetProject();
  CSite* site = project ? project->GetSite() : nullptr;
  CBuildingIterator* buildings = site ? site->GetBuildingIterator() : nullptr;
  for (CBuilding* building = buildings ? buildings->GetFirstBuildingObj() : nullptr; building;
       building = buildings->GetNextBuildingObj())
    if (CFloorIterator* floors = building->GetFloorIterator(); floors && floors->GetItratrFirstFloor()) return true;
  return false;
}

}  // namespace

CSpatialStructureElement* SpatialElementOfModel(CModelRef2Spatial& assignments, CFloorServices& services,
                                                PlxModelRef* model, const ModelRange& range,
                                                OnUnknownAssignment onUnknown) {
  // Where the file could not be read as it should, the storeys differ from what it would give.
  if (assignments.HasUnreportedLoadProblems()) assignments.ReportLoadProblems(HasStoreys(services));
  vnidlist* ids = nullptr;
  CModelRef2Spatial::HowToUse how = CModelRef2Spatial::BestFitPerModel;
  // A model with no stored assignment takes the default one and best fit per model.
  if (!assignments.GetAssignment(model, ids, how)) {
    ids = CModelRef2Spatial::GetDefaultAssignment(services);
    how = CModelRef2Spatial::BestFitPerModel;
  }
  CSpatialStructureElement* element = ids ? services.GetSpatialStructureElement(ids) : nullptr;
  // A stored assignment naming nothing that resolves falls back to the default. The mode switches
  // to best fit per model only when onUnknown asks for it, otherwise the stored mode stays.
  if (!element) {
    ids = CModelRef2Spatial::GetDefaultAssignment(services);
    if (onUnknown == OnUnknownAssignment::kBestFitPerModel) how = CModelRef2Spatial::BestFitPerModel;
    element = ids ? services.GetSpatialStructureElement(ids) : nullptr;
  }
  // An element that has a floor is already as specific as it gets, and null means nothing
  // resolved, so both return unchanged.
  if (!element || element->GetFloor()) return element;
  switch (how) {
    case CModelRef2Spatial::BestFitPerModel:
      if (CBuilding* building = element->GetBuilding()) {
        // The range is computed only when a callable is given. With no fitting floor the building
        // itself is used.
        CFloor* floor = building->FindBestFitFloor(model, range ? range() : nullptr);
        return floor ? static_cast<CSpatialStructureElement*>(floor) : building;
      }
      return element;
    case CModelRef2Spatial::BestFitPerElement:
      // Null even though an element was found.
      return nullptr;
    default:
      return element;
  }
}

}  // namespace hostdata
