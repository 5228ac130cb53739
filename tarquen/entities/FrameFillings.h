// What doors and windows do alike on export around the building-element behaviours: the style each
// holds from its body until the type step takes it, the overall size from its frame, the body or the
// form recipes it was given, and the base quantities of that size. Filling is IfcDoor or IfcWindow.
#pragma once

#include <utility>

#include <hostdata/FrameSizes.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "entities/FrameStyles.h"
#include "ifc2x3/IfcBuildingElement.h"

// A new style of the filling's own, neither sizeable nor taking precedence over its parameters,
// holding the frame parameters of the rows.
template <class Style, class Filling, class Operation, class Construction>
void FrameStyle_make(Filling* filling, Operation operation, Construction construction, ListModel* properties) {
  auto* style = Style::Create(CurrentModelContext_getDesign());
  if (!style) return;
  filling->m_style = style;
  style->OperationType(operation);
  style->ConstructionType(construction);
  style->ParameterTakesPrecedence(ROSE_FALSE);
  style->Sizeable(ROSE_FALSE);
  style->SetFrameParameters(properties);
}

// The overall size of a frame moved into the filling's placement, `range` the range of its bodies
// there: what it records, else what they span (the rule both engines write by).
template <class Filling>
void FrameSize_setFromFrame(Filling* filling, const vnframe* frame, const DRange3d& range, double scale) {
  const hostdata::FrameSize size = hostdata::OverallSize(hostdata::RecordedSize(frame), range);
  FrameSize_set(filling, size.width, size.height, scale);
}

// The overall size from the tighter range of a body in host units.
template <class Filling>
void FrameSize_setFromBody(Filling* filling, vnbreplist* breps) {
  DRange3d range;
  if (hsaVNBrepList_getRangeTighter(breps, &range) == 0)
    FrameSize_set(filling, range, CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()));
}

// The building element's form recipes, then the overall size from their range.
template <class Filling>
VNTarquenResult FrameFilling_addFormRecipes(Filling* filling, vnformrecipelist** recipes, const vnwstring* fallbackName,
                                            ListModel* rows, VNTarquenModel* model, double tolerance,
                                            double maxFacetLength, const vnidlist* ids, bool useIds) {
  const VNTarquenResult result = filling->ifc2x3::IfcBuildingElement::AddFormRecipes(
      recipes, fallbackName, rows, model, tolerance, maxFacetLength, ids, useIds);
  DRange3d range;
  if (result == VNTarquen_SUCCESS && model && recipes && hsaVNFormRecipeList_getRange(*recipes, &range) == 0)
    FrameSize_set(filling, range, model->uorScale);
  return result;
}

// The base quantities of the overall size join the rows before the element reads them.
template <class Filling>
VNTarquenResult FrameFilling_setFromListModelWithType(Filling* filling, ListModel* properties,
                                                      ifc2x3::IfcTypeObject* type) {
  FrameQuantities_add(properties, filling->OverallWidth(), filling->OverallHeight());
  return filling->ifc2x3::IfcElement::SetFromListModelWithType(properties, type);
}

// The type step takes the style the body made, once.
template <class Filling>
ifc2x3::IfcTypeObject* FrameFilling_takeStyle(Filling* filling) {
  return std::exchange(filling->m_style, nullptr);
}
