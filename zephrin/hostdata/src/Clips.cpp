#include <hostdata/Clips.h>

#include <hsa/framework/forms.h>

namespace hostdata {

bool ClipPlaneOf(const vnfeature* feature, vnplane* plane) {
  return feature && plane && !hsaVNFeature_getSuppressed(feature) && hsaVNFeature_isClipPlane(feature) &&
         hsaVNFeature_getClipPlane(feature, plane) == 0;
}

}  // namespace hostdata
