/*
 * Builds one body from several layer profiles, each a planar sheet list with a height along the
 * list's z. The first profile's plane gives a frame whose z runs up the list's z; each profile is
 * copied into it, must lie there as a horizontal sheet, and gets a z span from its base and
 * height. The common extent is recorded, each layer's shortfall against it is added to the
 * features as polygons or swept breps, and then all profiles are moved to the lowest base, united
 * by boolean and taken back to list coordinates. FramedLayers owns the copies until the union
 * takes them.
 */
#include <velmora/geometry/LayeredProfile.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <hsa/core/owned.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <velmora/geometry/FormListFeatures.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/ExportAccess.h>

namespace {

using PolyList = hsa::Owned<hsaVNPolyList_free>;

// The brep list type SheetList_GetPlane requires.
constexpr int kSheet = 2;

// A layer's profile in the frame, with its extent along the frame's z.
struct FramedLayer {
  // Owned through FramedLayers; set to null once the union takes it over.
  vnbreplist* profile = nullptr;
  // Base and top of the layer on the frame's z.
  double z0 = 0, z1 = 0;
};

// The framed copies, freed on every way out.
struct FramedLayers {
  FramedLayers() = default;
  FramedLayers(const FramedLayers&) = delete;
  FramedLayers& operator=(const FramedLayers&) = delete;
  ~FramedLayers() {
    // A profile handed to the union was set to null, so the union's list is not freed here as
    // well.
    for (FramedLayer& f : layers) hsaVNBrepList_free(&f.profile);
  }
  std::vector<FramedLayer> layers;
};

::Transform MirrorZ() {
  ::Transform t = ::Transform::Identity();
  // Negates z alone; the matrix is its own inverse, which lets LayeredProfile_Make mirror both
  // transforms and keep them matched.
  t.form3d[2][2] = -1;
  return t;
}

// The sheets moved along d by the z distance given.
void MoveAlong(vnbreplist* sheets, const DVec3d& d, double dz) {
  // s scales d so that its z part equals dz: d = (1, 0, 2) and dz = -4 give s = -2 and a move of
  // (-2, 0, -4); the caller keeps d.z > 0.
  const double s = dz / d.z;
  const ::Transform move = Transform_Translation(d.x * s, d.y * s, d.z * s);
  hsaVNBrepList_transform(sheets, &move);
}

// The z of a horizontal planar sheet; false for any other.
bool HorizontalSheetZ(const vnbreplist* sheets, double& z) {
  vnplane plane{};
  return SheetList_GetPlane(sheets, &plane) && hsaVNPlane_isHorizontal(&plane) &&
         hsaVNPlane_getZValue(&plane, &z) == HSA_SUCCESS;
}

// What the layer lacks of the common extent: its polygons bounding the cut
// below and above it, else its profile swept over the missing part.
void AddMissingParts(const FramedLayer& layer, const DVec3d& dz, double zmin, double zmax, const ::Transform& toList,
                     CFormListFeatures& features) {
  const double tolerance = vgeo::PointTolerance();
  // A gap smaller than the point tolerance counts as none.
  const bool below = layer.z0 - zmin >= tolerance, above = zmax - layer.z1 >= tolerance;
  if (!below && !above) return;
  PolyList polygons;
  if (hsaVNBrepList_getPolyList(layer.profile, polygons.Out(), 0) == HSA_SUCCESS && polygons &&
      hsaVNPolyList_getCount(polygons) > 0) {
    // With polygons, the base face closes the cut below, and the same face raised by the layer's
    // height along dz closes the cut above: z0 = 1, z1 = 2 and dz = (0, 0, 1) give top (0, 0, 1).
    if (below) features.AddPolyList(polygons, false, &toList, nullptr);
    if (above) {
      const double s = (layer.z1 - layer.z0) / dz.z;
      const DVec3d top{dz.x * s, dz.y * s, dz.z * s};
      features.AddPolyList(polygons, true, &toList, &top);
    }
    return;
  }
  // Without polygons the profile itself is swept: below from its base down by zmin - z0, which is
  // negative, above from its top up by zmax - z1.
  if (below) features.AddSweptBreps(layer.profile, dz, 0, zmin - layer.z0, &toList, 2);
  if (above) features.AddSweptBreps(layer.profile, dz, layer.z1 - layer.z0, zmax - layer.z1, &toList, 2);
}

}  // namespace

bool SheetList_GetPlane(const vnbreplist* sheets, vnplane* plane) {
  if (!sheets || hsaVNBrepList_getType(sheets) != kSheet) return false;
  auto* list = const_cast<vnbreplist*>(sheets);
  bool first = true;
  for (vnbrep* b = hsaVNBrepList_getNext(list, nullptr); b; b = hsaVNBrepList_getNext(list, b)) {
    vnplane own{};
    // One non-planar sheet fails the whole list.
    if (hsaVNBrep_getSheetIsPlanar(b, &own) != HSA_SUCCESS) return false;
    if (first) {
      *plane = own;
      first = false;
      continue;
    }
    // Coplanar, facing either way.
    vnplane reversed = own;
    hsaVNPlane_reverse(&reversed);
    const double tolerance = vgeo::PointTolerance();
    if (!hsaVNPlane_isEqual2(plane, &own, tolerance) && !hsaVNPlane_isEqual2(plane, &reversed, tolerance)) return false;
  }
  // An empty list returns false, since no sheet set the plane.
  return !first;
}

bool LayeredProfile_Make(const std::vector<LayerProfile>& layers, CFormListFeatures& features, LayeredProfile& out) {
  // Reset first, so every false return leaves an empty result.
  out = LayeredProfile{};
  // Layers without a profile are skipped here and in the loops below.
  const auto first = std::find_if(layers.begin(), layers.end(), [](const LayerProfile& l) { return l.profile; });
  vnplane plane{};
  if (first == layers.end() || !SheetList_GetPlane(first->profile, &plane)) return false;
  // Into the plane's frame and back, its z along the list's z.
  ::Transform toFrame, toList;
  if (hsaVNTMatrix_fromPlane(&plane, &toFrame, &toList) != HSA_SUCCESS) return false;
  // dz is the list's up direction seen in the frame; its z part converts list heights to frame z.
  DVec3d dz = toFrame.MultiplyVector(DVec3d{0, 0, 1});
  // A plane facing down is mirrored so that up in the list is +z in the frame; toList takes the
  // mirror on the right so that toList * toFrame still cancels.
  if (dz.z < 0) {
    toFrame = MirrorZ() * toFrame;
    toList = toList * MirrorZ();
    dz.z = -dz.z;
  }
  // dz.z is 0 when the list's z lies in the plane, and then heights cannot be measured on the
  // frame's z; NaN fails this test too.
  if (!(dz.z > 0)) return false;

  FramedLayers own;
  std::vector<FramedLayer>& framed = own.layers;
  for (const LayerProfile& layer : layers) {
    if (!layer.profile) continue;
    FramedLayer& f = framed.emplace_back();
    if (hsaVNBrepList_duplicate(&f.profile, layer.profile) != HSA_SUCCESS || !f.profile) return false;
    hsaVNBrepList_transform(f.profile, &toFrame);
    // Every profile must be a horizontal sheet in this frame, that is, parallel to the first
    // profile's plane.
    if (!HorizontalSheetZ(f.profile, f.z0)) return false;
    // A height along the list's z spans height * dz.z on the frame's z: dz = (0.6, 0, 0.8) and
    // height 10 give 8.
    f.z1 = f.z0 + layer.height * dz.z;
  }
  // framed holds at least the first profile found above, so front() exists.
  double zmin = framed.front().z0, zmax = framed.front().z1;
  for (const FramedLayer& f : framed) {
    zmin = std::min(zmin, f.z0);
    zmax = std::max(zmax, f.z1);
  }
  // Back in list units: a span of 8 with dz.z = 0.8 gives an extent of 10.
  out.extent = (zmax - zmin) / dz.z;

  const double tolerance = vgeo::PointTolerance();
  const size_t before = features.PolygonCount() + features.SweptPartCount();
  for (const FramedLayer& f : framed) AddMissingParts(f, dz, zmin, zmax, toList, features);
  // Taken from the change in counts, so only parts added by this call count.
  out.hasFeatures = features.PolygonCount() + features.SweptPartCount() > before;

  // Every profile at the lowest base, united there.
  vnbreplist* united = nullptr;
  for (FramedLayer& f : framed) {
    // Profiles already at the lowest base are left where they are.
    if (f.z0 - zmin >= tolerance) MoveAlong(f.profile, dz, zmin - f.z0);
    if (!united) {
      united = std::exchange(f.profile, nullptr);
      continue;
    }
    vnbreplist* result = nullptr;
    const StatusInt status = hsaVNBrepList_boolean(&result, united, f.profile, 0, 1, 1, 0, 0);
    // The previous union is freed whatever the outcome; the next operand stays owned by
    // FramedLayers.
    hsaVNBrepList_free(&united);
    if (status != HSA_SUCCESS || !result) {
      // The profiles are dropped; the body stays, empty.
      hsaVNBrepList_free(&result);
      // Extent and hasFeatures are already set, so the call still succeeds, with out.united left
      // null.
      return true;
    }
    united = result;
  }
  // Back to list coordinates before out takes the union.
  hsaVNBrepList_transform(united, &toList);
  out.united = united;
  return true;
}
