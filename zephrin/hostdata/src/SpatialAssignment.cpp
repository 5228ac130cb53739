#include <hostdata/SpatialAssignment.h>

#include <zephrin/ModelRef2Spatial.h>
#include <zephrin/SpatialStructure.h>

namespace hostdata {

using Corvane::IFC::CBuilding;
using Corvane::IFC::CFloor;
using Corvane::IFC::CFloorServices;
using Corvane::IFC::CModelRef2Spatial;
using Corvane::IFC::CSpatialStructureElement;

CSpatialStructureElement* SpatialElementOfModel(CModelRef2Spatial& assignments, CFloorServices& services,
                                                PlxModelRef* model, const ModelRange& range,
                                                OnUnknownAssignment onUnknown) {
  vnidlist* ids = nullptr;
  CModelRef2Spatial::HowToUse how = CModelRef2Spatial::BestFitPerModel;
  if (!assignments.GetAssignment(model, ids, how)) {
    ids = CModelRef2Spatial::GetDefaultAssignment(services);
    how = CModelRef2Spatial::BestFitPerModel;
  }
  CSpatialStructureElement* element = ids ? services.GetSpatialStructureElement(ids) : nullptr;
  if (!element) {
    ids = CModelRef2Spatial::GetDefaultAssignment(services);
    if (onUnknown == OnUnknownAssignment::kBestFitPerModel) how = CModelRef2Spatial::BestFitPerModel;
    element = ids ? services.GetSpatialStructureElement(ids) : nullptr;
  }
  if (!element || element->GetFloor()) return element;
  switch (how) {
    case CModelRef2Spatial::BestFitPerModel:
      if (CBuilding* building = element->GetBuilding()) {
        CFloor* floor = building->FindBestFitFloor(model, range ? range() : nullptr);
        return floor ? static_cast<CSpatialStructureElement*>(floor) : building;
      }
      return element;
    case CModelRef2Spatial::BestFitPerElement:
      return nullptr;
    default:
      return element;
  }
}

}  // namespace hostdata
