#pragma once
// Host lists, elements, curves and surfaces owned by a scope.

#include <memory>

#include <hsa/core/bspline.h>
#include <hsa/core/element.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>

namespace vgeo {

template <class T, void (*Free)(T**)>
struct HostDeleter {
  void operator()(T* p) const { Free(&p); }
};
template <class T, void (*Free)(T**)>
using HostPtr = std::unique_ptr<T, HostDeleter<T, Free>>;

using BrepListPtr = HostPtr<vnbreplist, hsaVNBrepList_free>;
using PolyListPtr = HostPtr<vnpolylist, hsaVNPolyList_free>;
using LineStringListPtr = HostPtr<vnlinestringlist, hsaVNLineStringList_free>;
using FaceListPtr = HostPtr<vnbrepfacelist, hsaVNBrepFaceList_free>;
using EdgeListPtr = HostPtr<vnbrepedgelist, hsaVNBrepEdgeList_free>;
using ElementPtr = HostPtr<KCElementDescr, hsaElmdscr_freeAll>;
using FeatureListPtr = HostPtr<vnfeaturelist, hsaVNFeatureList_free>;
using PlaneListPtr = HostPtr<vnplanelist, hsaVNPlaneList_free>;

// A curve or surface filled by the host, its arrays freed at the end of the scope.
struct BsplineCurveHolder {
  KCBsplineCurve c;
  BsplineCurveHolder() = default;
  BsplineCurveHolder(const BsplineCurveHolder&) = delete;
  BsplineCurveHolder& operator=(const BsplineCurveHolder&) = delete;
  ~BsplineCurveHolder() { bspcurv_freeCurve(&c); }
};

struct BsplineSurfaceHolder {
  KCBsplineSurface s;
  BsplineSurfaceHolder() = default;
  BsplineSurfaceHolder(const BsplineSurfaceHolder&) = delete;
  BsplineSurfaceHolder& operator=(const BsplineSurfaceHolder&) = delete;
  ~BsplineSurfaceHolder() { hsaBspline_freeSurface(&s); }
};

}  // namespace vgeo
