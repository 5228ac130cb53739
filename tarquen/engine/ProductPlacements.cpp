// The members of PlacementContext that place products: axis placements filled by the entity
// behaviour (entities/Placements.cpp) and transforms made relative to a product's placement. Kept
// apart from the caches of PlacementContext.cpp, which the entity behaviours use in turn.
#include <hsa/core/cvx.h>

#include "engine/CurrentModel.h"
#include "engine/PlacementContext.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcProduct.h"

ifc2x3::IfcAxis2Placement3D* PlacementContext::CreateAxis2Placement3D(const Transform* transform) {
  auto* axes = ifc2x3::IfcAxis2Placement3D::Create(RoseDesign::Current());
  if (!axes) return nullptr;
  if (axes->SetFromTransform(transform) != 0) {
    axes->MoveToTrash();
    return nullptr;
  }
  return axes;
}

ifc2x3::IfcAxis2Placement3D* PlacementContext::GetAxis2Placement3D(const Transform* transform) {
  if (!transform) return nullptr;
  FollowCurrentDesign();
  if (!m_shareInstances) return CreateAxis2Placement3D(transform);
  const TransformKey key = KeyOf(transform);
  if (const auto it = m_axisPlacements.find(key); it != m_axisPlacements.end() && !it->second->IsTrashed())
    return it->second;
  ifc2x3::IfcAxis2Placement3D* axes = CreateAxis2Placement3D(transform);
  if (axes) m_axisPlacements[key] = axes;
  return axes;
}

const Transform* PlacementContext::MakeRelative(const Transform* transform, ifc2x3::IfcProduct* relativeTo,
                                                Transform* scratch) {
  if (!transform || !relativeTo || !scratch) return nullptr;
  Transform parent;
  const double scale = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  if (relativeTo->GetPlacementTransform(&parent, scale) != 0) return nullptr;
  Transform inverse;
  if (cvxTransform_invertTransform(&inverse, &parent) != 0) return nullptr;
  cvxTransform_multiplyTransformTransform(scratch, &inverse, transform);
  return scratch;
}

ifc2x3::IfcLocalPlacement* PlacementContext::GetLocalPlacement(const Transform* transform,
                                                               ifc2x3::IfcProduct* relativeTo, bool alreadyRelative) {
  if (!transform) return nullptr;
  ifc2x3::IfcProduct* parent = m_useWcs ? nullptr : relativeTo;
  const Transform* own = transform;
  Transform scratch;
  if (parent && !alreadyRelative) {
    own = MakeRelative(transform, parent, &scratch);
    // A parent whose placement cannot be taken leaves the product placed in
    // world coordinates, never relative to a transform it does not have.
    if (!own) {
      own = transform;
      parent = nullptr;
    }
  }
  return GetLocalPlacementFor(GetAxis2Placement3D(own), parent);
}

void PlacementContext::Adopt(RoseDesign* design, double scale) {
  Clear();
  m_design = design;
  if (!design) return;
  // Keys as the instances were made from: points in host units, directions as they stand.
  auto adopt = [](RoseDesign* d, RoseDomain* domain, const char* attribute, double factor, PointCache* caches) {
    RoseCursor cursor(d, domain);
    while (RoseObject* object = cursor.Next()) {
      const RoseAggregate* numbers = object->GetAggregate(attribute);
      const size_t count = numbers ? numbers->Size() : 0;
      if (count < 1 || count > 3) continue;
      double key[3] = {0.0, 0.0, 0.0};
      for (size_t i = 0; i < count; ++i) key[i] = numbers->GetDouble(i) * factor;
      caches[count - 1].Insert(key, object);
    }
  };
  adopt(design, ifc2x3::IfcCartesianPoint::Domain(), "Coordinates", scale, m_points);
  adopt(design, ifc2x3::IfcDirection::Domain(), "DirectionRatios", 1.0, m_directions);
  RoseCursor axes(design, ifc2x3::IfcAxis2Placement3D::Domain());
  while (RoseObject* object = axes.Next()) {
    auto* placement = rose_cast<ifc2x3::IfcAxis2Placement3D>(object);
    Transform transform;
    if (placement && placement->GetTransform(&transform, scale) == VNTarquen_SUCCESS)
      m_axisPlacements.try_emplace(KeyOf(&transform), placement);
  }
}
