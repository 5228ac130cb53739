#pragma once
// The spatial structure of one IFC4 export: the project with its units and
// the site, written at the start; buildings and storeys made when the first
// object needs them, from the host's spatial structure and the assignment of
// models to buildings and storeys; the container of every written object and
// the aggregation and containment relationships. One per export, owned by the
// export context.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>
#include <velmora/export/ElementRegistry.h>
#include <velmora/export/WrittenObject.h>

class CExportAsIfcEntity;
class CLocalPlacement;
class PlxModelRef;
class RoseObject;

namespace Corvane::IFC {
class CBuilding;
class CFloor;
class CFloorServices;
class CModelRef2Spatial;
class CSpatialStructureElement;
}  // namespace Corvane::IFC

// One IFC spatial structure element with its placement and the two
// relationships it relates, made on first use. A node without element (its
// host element could not be made into one) contains nothing.
struct SpatialNode {
  ifc4::IfcSpatialStructureElement* element = nullptr;
  std::unique_ptr<CLocalPlacement> placement;
  ifc4::IfcRelAggregates* aggregates = nullptr;
  ifc4::IfcRelContainedInSpatialStructure* containment = nullptr;
  // The host element the node was made for; null for the site of a design
  // without host project.
  Corvane::IFC::CSpatialStructureElement* host = nullptr;

  SpatialNode();
  ~SpatialNode();
  SpatialNode(const SpatialNode&) = delete;
  SpatialNode& operator=(const SpatialNode&) = delete;
};

// A spatial structure element is aggregated under the node's element, any
// other product contained in it; nothing for a node without element.
void SpatialNode_Add(SpatialNode* node, RoseObject* object);

class CSpatialStructure {
 public:
  CSpatialStructure();
  ~CSpatialStructure();
  CSpatialStructure(const CSpatialStructure&) = delete;
  CSpatialStructure& operator=(const CSpatialStructure&) = delete;

  // The project named after the host project with the units assignment, the
  // site with its placement (and latitude and longitude where the design has
  // a geographic coordinate system) and the project-site aggregation. Once,
  // at the start of the export.
  void CreateProject();

  // Puts a written object into the space the host found it in, else into the
  // storey (or other element) of its model or of its own range; the placement of that container (the object's placement
  // parent), or null when it has none.
  CLocalPlacement* AddToSpatialStructure(const WrittenObject& written);
  // A written space (the writer's object, at its exporter's placement): the
  // elements the host finds inside it are contained in it from now on; an
  // element inside two spaces stays with the first.
  void AddSpace(CExportAsIfcEntity& writer);
  // The spatial element containing the object, or null.
  RoseObject* GetContainer(RoseObject* object) const;
  // The object shares the container of `sharesWith`.
  void RecordContainer(RoseObject* object, RoseObject* sharesWith);
  // The node of the host element of that name (any case), else a building's,
  // else the default node.
  SpatialNode* FindNodeByName(const wchar_t* name);

  // The node of a host spatial structure element, made with its IFC element
  // (storeys with their building) on first request. The project stands for its
  // site. Null only for null.
  SpatialNode* FindOrCreateNode(Corvane::IFC::CSpatialStructureElement* host);
  // The host element the objects of a model go to: its assignment (or the
  // default one) and its mode; null when each element is placed by its own
  // range, or when there is nothing to assign to.
  Corvane::IFC::CSpatialStructureElement* GetSpatialElementForModel(PlxModelRef* model, const DRange3d* range);
  // The same with the range asked for only when a storey is fitted to it.
  Corvane::IFC::CSpatialStructureElement* GetSpatialElementForModel(PlxModelRef* model,
                                                                    const std::function<const DRange3d*()>& range);
  // For a model assigned element by element: the node of the storey that best
  // fits the element's world range (without one, the model's range); the
  // assigned building or site when it has no storey; null when the model is
  // not assigned element by element.
  SpatialNode* FindBestFitStorey(const WrittenObject& written);

  ifc4::IfcProject* Project() const { return m_project; }
  Corvane::IFC::CFloorServices* FloorServices() const { return m_floorServices.get(); }

 private:
  void UpdateCurrentModel();
  SpatialNode* SiteNode();
  SpatialNode* NewNode(Corvane::IFC::CSpatialStructureElement* host);
  void CreateBuilding(Corvane::IFC::CBuilding* building, SpatialNode& node);
  void CreateStorey(Corvane::IFC::CFloor* floor, SpatialNode& buildingNode, SpatialNode& node);

  std::unique_ptr<Corvane::IFC::CModelRef2Spatial> m_assignment;
  std::unique_ptr<Corvane::IFC::CFloorServices> m_floorServices;
  ifc4::IfcProject* m_project = nullptr;
  // Nodes in the order they were made, and by host element.
  std::vector<std::unique_ptr<SpatialNode>> m_nodeList;
  std::map<Corvane::IFC::CSpatialStructureElement*, SpatialNode*> m_nodes;
  std::vector<std::unique_ptr<SpatialNode>> m_spaceNodes;
  // Host element id path -> the node of the space that holds it.
  std::map<CIdPath, SpatialNode*, IdPathLess> m_spaceMembers;
  std::unordered_map<RoseObject*, RoseObject*> m_containers;
  // The model whose default node was chosen (none before the first choice).
  std::optional<PlxModelRef*> m_cachedModel;
  SpatialNode* m_defaultNode = nullptr;
  SpatialNode* m_siteNode = nullptr;  // the project's site, written first
};
