/*
 * Keeps one geometric representation context of type "Model" per design, plus a map of
 * sub-contexts keyed by identifier, and creates each instance in the model's design only when it
 * is first asked for. GetSubContext calls EnsureModelContext first. That call drops every held
 * pointer whenever the model's design differs from the one the pointers came from, so a caller
 * never gets a context of another design. RebuildFromDesign instead takes up the contexts already
 * present in a design, so later GetSubContext calls reuse them rather than adding more. A newly
 * made model context is also added to the project's representation contexts when a project exists.
 */
#include "engine/RepresentationContexts.h"

#include <cstring>
#include <string_view>

#include <zephrin/VnHelper.h>

#include "engine/Model.h"
#include "engine/SpatialStructureData.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcGeometricRepresentationContext.h"
#include "ifc2x3/IfcGeometricRepresentationSubContext.h"
#include "ifc2x3/IfcProject.h"

// Exact, case-sensitive match: "Box" gives the sketch view, "Axis" the graph view, and null or any
// other identifier (for example "Body") gives the model view.
int RepresentationContexts::TargetViewFor(const char* identifier) {
  if (identifier && std::strcmp(identifier, "Box") == 0) return ifc2x3::IfcGeometricProjectionEnum_SKETCH_VIEW;
  if (identifier && std::strcmp(identifier, "Axis") == 0) return ifc2x3::IfcGeometricProjectionEnum_GRAPH_VIEW;
  return ifc2x3::IfcGeometricProjectionEnum_MODEL_VIEW;
}

void RepresentationContexts::Clear() {
  m_modelContext = nullptr;
  m_subContexts.clear();
  m_design = nullptr;
}

void RepresentationContexts::EnsureModelContext() {
  RoseDesign* design = m_model ? m_model->design : nullptr;
  // Contexts of a design that was closed or replaced are never handed out.
  if (m_design != design) {
    Clear();
    m_design = design;
  }
  // An existing context ends the call here. Without a design nothing can be created and the
  // context stays null, so GetSubContext then returns null.
  if (m_modelContext || !design) return;
  auto* world = ifc2x3::IfcAxis2Placement3D::Create(design);
  if (!world) return;
  world->SetToWorld();
  auto select = ifc2x3::IfcAxis2Placement::Create(design);
  select._IfcAxis2Placement3D(world);

  // +Y is what gets written if the helper leaves the vector untouched; only x and y go into the
  // direction ratios, giving a direction in the plane.
  DVec3d north{0, 1, 0};
  vnhelper_GetNorthDirection(&north);
  auto* trueNorth = ifc2x3::IfcDirection::Create(design);
  auto ratios = trueNorth->init_DirectionRatios();
  ratios.push_back(north.x);
  ratios.push_back(north.y);

  auto* context = ifc2x3::IfcGeometricRepresentationContext::Create(design);
  context->ContextType("Model");
  context->CoordinateSpaceDimension(3);
  context->Precision(kPrecision);
  context->WorldCoordinateSystem(select);
  context->TrueNorth(trueNorth);
  m_modelContext = context;
  if (ifc2x3::IfcProject* project = m_model->spatialStructure ? m_model->spatialStructure->GetProject() : nullptr)
    project->init_RepresentationContexts().add(context);
}

ifc2x3::IfcRepresentationContext* RepresentationContexts::GetSubContext(const char* identifier) {
  EnsureModelContext();
  if (!m_modelContext) return nullptr;
  // A null identifier is keyed and named as the empty string, so it shares one sub-context with
  // "".
  const char* text = identifier ? identifier : "";
  const std::string_view key = text;
  // The map's std::less<> comparator lets the string_view be looked up without building a
  // std::string.
  if (const auto it = m_subContexts.find(key); it != m_subContexts.end()) return it->second;
  auto* sub = ifc2x3::IfcGeometricRepresentationSubContext::Create(m_design);
  if (!sub) return nullptr;
  sub->ParentContext(m_modelContext);
  sub->ContextIdentifier(key);
  // The sub-context copies the parent's type and precision, so under a context made here it is
  // "Model" at kPrecision, with a target scale of 1.
  if (const char* type = m_modelContext->ContextType()) sub->ContextType(type);
  sub->Precision(m_modelContext->Precision());
  sub->TargetScale(1.0);
  sub->TargetView(static_cast<ifc2x3::IfcGeometricProjectionEnum>(TargetViewFor(text)));
  m_subContexts.emplace(key, sub);
  return sub;
}

void RepresentationContexts::RebuildFromDesign() {
  RoseDesign* design = m_model ? m_model->design : nullptr;
  if (!design) return;
  // A model context from another design must not survive. Within the same design, the held one is
  // kept unless the cursor finds one.
  if (m_design != design) m_modelContext = nullptr;
  m_design = design;
  // A sub-context is a geometric context too: the model context is one that is not.
  RoseCursor contexts(design, ifc2x3::IfcGeometricRepresentationContext::Domain());
  while (RoseObject* object = contexts.Next()) {
    if (rose_isa(object, ifc2x3::IfcGeometricRepresentationSubContext::Domain())) continue;
    m_modelContext = rose_cast<ifc2x3::IfcGeometricRepresentationContext>(object);
    break;
  }
  // All sub-contexts are read again, even for the same design, so the map holds only instances
  // that exist in it.
  m_subContexts.clear();
  RoseCursor subs(design, ifc2x3::IfcGeometricRepresentationSubContext::Domain());
  while (RoseObject* object = subs.Next()) {
    auto* sub = rose_cast<ifc2x3::IfcGeometricRepresentationSubContext>(object);
    const char* identifier = sub ? sub->ContextIdentifier() : nullptr;
    if (identifier) m_subContexts.emplace(identifier, sub);  // the first of an identifier stays
  }
}
