// Bodies of the demonstration's added operations, written as system code
// writes them: out of line, one definition per declared operation.
#include "ifc2x3demo/IfcFacetedBrep.h"
#include "ifc2x3demo/IfcWallStandardCase.h"

int& DemoIdListsFreed() {
  static int freed = 0;
  return freed;
}
std::vector<std::string>& DemoTrace() {
  static std::vector<std::string> trace;
  return trace;
}

DemoIdList* DemoIdList_new() { return new DemoIdList(); }
void DemoIdList_free(DemoIdList* list) {
  ++DemoIdListsFreed();
  delete list;
}

namespace ifc2x3demo {

DemoResult IfcRoot::SetFromListModel(DemoListModel* properties) {
  return SetFromListModelWithType(properties, nullptr);
}

DemoResult IfcRoot::SetFromListModelWithType(DemoListModel* properties, IfcTypeObject* type) {
  // The class's own static Domain() would name IfcRoot: ask the instance.
  if (properties) properties->trace.push_back(std::string("mapping ") + RoseObject::Domain()->Name());
  return 0;
}

bool IfcRoot::HasHostIds() const { return m_hostIds != nullptr; }

DemoResult IfcObject::SetFromListModel(DemoListModel* properties) {
  if (properties) properties->trace.push_back("object");
  return SetFromListModelWithType(properties, nullptr);
}

void IfcWall::AddBaseQuantities() { DemoTrace().push_back("wall quantities"); }

DemoResult IfcWallStandardCase::Display(int mode, double scale, const DemoTransform* transform) { return 0; }

}  // namespace ifc2x3demo
