// The spatial structure element that holds the elements of a model, as both engines assign them.
#pragma once

#include <functional>

struct DRange3d;
class PlxModelRef;

namespace Corvane::IFC {
class CFloorServices;
class CModelRef2Spatial;
class CSpatialStructureElement;
}  // namespace Corvane::IFC

namespace hostdata {

// Where the model's assignment names no element the host knows, the default element is taken; the
// engines differ in how they use it then: as the assignment said, or as best fit per model.
enum class OnUnknownAssignment : int { kKeepHow, kBestFitPerModel };

// The model's own or inherited assignment, else the default one (the first building, else the site).
// A storey is taken as it stands; assigned best fit per model, a building gives its storey that best
// fits the model within range (null: the model's range), else itself; assigned best fit per element,
// null (each element finds its storey); assigned as it stands, the element itself. The range is asked
// for only when a storey is fitted (no function: the model's range): measuring a model is costly.
// The first call shows what the assignments' file could not give (ReportLoadProblems) where the
// design has storeys.
using ModelRange = std::function<const DRange3d*()>;
Corvane::IFC::CSpatialStructureElement* SpatialElementOfModel(Corvane::IFC::CModelRef2Spatial& assignments,
                                                              Corvane::IFC::CFloorServices& services,
                                                              PlxModelRef* model, const ModelRange& range,
                                                              OnUnknownAssignment onUnknown);

}  // namespace hostdata
