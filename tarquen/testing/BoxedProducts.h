// Products of the current model whose body is a box: its plan outline swept up, with the box as
// their "BoundingBox" representation, placed at the origin.
#pragma once

#include <gtest/gtest.h>
#include <hsa/core/owned.h>
#include <hsa/geom/brep.h>

#include "engine/Model.h"
#include "engine/SweepDescriptor.h"
#include "ifc2x3/IfcProductDefinitionShape.h"

namespace tarquen::testing {

template <class T>
T* BoxedProduct(VNTarquenModel* model, const DRange3d& box) {
  T* product = T::Create(model->design);
  product->InitGlobalIdAndOwner();
  EXPECT_EQ(VNTarquenModel::SetIdentityPlacement(model, product, nullptr), 0);
  const DPoint3d outline[] = {{box.low.x, box.low.y, box.low.z},
                              {box.high.x, box.low.y, box.low.z},
                              {box.high.x, box.high.y, box.low.z},
                              {box.low.x, box.high.y, box.low.z}};
  vnpolylist* polygons = nullptr;
  hsa::Owned<hsaVNBrepList_free> plan;
  EXPECT_EQ(hsaVNPolyList_construct(&polygons, outline, 4), 0);
  EXPECT_EQ(hsaVNBrepList_constructFromPolyList(plan.Out(), &polygons), 0);
  SweepDescriptor sweep;
  const DVec3d up{0, 0, 1};
  sweep.InitLinear(&up, box.high.z - box.low.z);
  auto* shape = ifc2x3::IfcProductDefinitionShape::Create(model->design);
  shape->init_Representations();
  product->Representation(shape);
  EXPECT_EQ(shape->SetBodyFromSweep(plan.get(), &sweep, nullptr, nullptr), 0);
  EXPECT_EQ(product->AddBoundingBox(&box, model->uorScale, true), 0);
  return product;
}

}  // namespace tarquen::testing
