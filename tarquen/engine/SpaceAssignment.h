// The first save pass: furnishing, distribution, covering, door and window
// elements move from their storey into the space that holds them (named by the
// element or found by geometry), doors and windows bound the spaces they touch,
// and the spaces' zones are made.
#pragma once

#include <memory>
#include <vector>

#include <hsa/geomtypes.h>

struct HsaCompletionBar;
struct VNTarquenModel;
struct vnbreplist;
namespace Corvane::PlxPlatform {
class ElementHandle;
}
namespace ifc2x3 {
class IfcElement;
class IfcSpace;
class IfcSpatialStructureElement;
}  // namespace ifc2x3

// One space with its geometry, made when first needed.
struct SpaceRecord {
  explicit SpaceRecord(ifc2x3::IfcSpace* space);
  ~SpaceRecord();
  SpaceRecord(const SpaceRecord&) = delete;
  SpaceRecord& operator=(const SpaceRecord&) = delete;

  ifc2x3::IfcSpace* space;
  // The storey, building or site above the space; null when there is none.
  ifc2x3::IfcSpatialStructureElement* container = nullptr;
  std::unique_ptr<Corvane::PlxPlatform::ElementHandle> hostSpace;
  bool hostSpaceDone = false, isHostSpace = false;
  bool geometryDone = false, hasBody = false, bodyDone = false;
  DRange3d range;
  std::vector<DPoint3d> footprint;  // plan outline of a space without body
  vnbreplist* body = nullptr;
};

class SpaceAssignment {
 public:
  // Reads IFC_EXP_NO_SPACE_ELEMS, IFC_EXP_NODOORS2SPACES and IFC_WORKSET.
  SpaceAssignment();
  ~SpaceAssignment();
  SpaceAssignment(const SpaceAssignment&) = delete;
  SpaceAssignment& operator=(const SpaceAssignment&) = delete;

  // The pass over the current model's data set.
  void Run();

 private:
  struct Candidate;
  void Assign(VNTarquenModel* model, ifc2x3::IfcElement* element, ifc2x3::IfcSpatialStructureElement* structure);
  void SpacesByName(ifc2x3::IfcElement* element, std::vector<SpaceRecord*>& found);
  void SpacesByGeometry(VNTarquenModel* model, Candidate& element, ifc2x3::IfcSpatialStructureElement* structure,
                        std::vector<SpaceRecord*>& found);
  bool Holds(VNTarquenModel* model, SpaceRecord& record, Candidate& element,
             ifc2x3::IfcSpatialStructureElement* structure);
  static SpaceRecord* BestSpace(VNTarquenModel* model, Candidate& element, const std::vector<SpaceRecord*>& spaces);

  int m_noSpaceElements = 0;
  bool m_noDoorsToSpaces = false;
  int m_worksetLevel = 0;
  std::vector<std::unique_ptr<SpaceRecord>> m_spaces;
  HsaCompletionBar* m_progressBar = nullptr;
  double m_progressStep = 0.0;
  int m_progressIndex = 0;
};
