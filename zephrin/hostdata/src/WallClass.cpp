/*
 * Chooses a wall's export class. A case-insensitive request for IfcWallStandardCase is kept only
 * when every form recipe is a layer across the axis and the united bases make one lump. A layer
 * across the axis is a linear, linestring or arc form with positive thickness swept straight up or
 * down. Otherwise that request becomes IfcWall, and any other class passes through. The arc
 * helpers convert between circle radii and offsets to the left of an arc.
 */
#include <hostdata/WallClass.h>

#include <cmath>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/port/crt.h>

namespace hostdata {

namespace {

constexpr double kUprightTolerance = 1e-7;

// A sweep straight up or down.
bool IsUpright(const DVec3d& d) {
  // z must not be near zero, and x and y may be at most 1e-7 of it: (0, 1e-8, -2) is upright,
  // (0.001, 0, 1) is not.
  return std::fabs(d.z) >= kUprightTolerance && std::fabs(d.x / d.z) <= kUprightTolerance &&
         std::fabs(d.y / d.z) <= kUprightTolerance;
}

// Which way left of an arc runs from its centre out: 1 towards the centre (turning counter-clockwise).
double TowardsCentre(double sweep) { return sweep > 0 ? 1.0 : -1.0; }

}  // namespace

bool IsLayerAcrossAxis(const vnformrecipe* recipe) {
  const int type = hsaVNFormRecipe_getType(recipe);
  if (type != HSA_VN_FORM_LINEAR && type != HSA_VN_FORM_LINESTRING && type != HSA_VN_FORM_ARC) return false;
  double thickness = 0.0;
  DVec3d sweep{0, 0, 0};
  // Both host reads signal success with 0, and a thickness of zero or less is not a layer.
  return hsaVNFormRecipe_getThickness(recipe, &thickness) == 0 && thickness > 0.0 &&
         hsaVNFormRecipe_getSweepDir(recipe, &sweep) == 0 && IsUpright(sweep);
}

double RightFaceByOffsetType(int offsetType, double thickness) {
  // Thickness 0.3 gives -0.3 for type 1, -0.15 for type 2 and 0 for any other type.
  return offsetType == 1 ? -thickness : offsetType == 2 ? -thickness / 2.0 : 0.0;
}

// Radius 10 and offset 2 give 8 for a positive sweep and 12 for a zero or negative one.
double ArcRadiusLeftOf(double radius, double sweep, double offset) { return radius - TowardsCentre(sweep) * offset; }

// Inverse of ArcRadiusLeftOf: radius 10, circle 8 and a positive sweep give 2.
double ArcOffsetLeftOf(double radius, double sweep, double circle) { return TowardsCentre(sweep) * (radius - circle); }

bool ArcLayerAcrossAxis(const vnformrecipe* recipe, double* low, double* high) {
  double radius = 0, sweep = 0, left = 0, right = 0;
  if (!low || !high || !hsaVNFormRecipe_isArcRecipe(recipe, nullptr, &radius, &sweep) ||
      hsaVNFormRecipeArc_getLeftAndRightCylinder(recipe, &left, &right) != 0)
    return false;
  *low = ArcOffsetLeftOf(radius, sweep, right);
  *high = ArcOffsetLeftOf(radius, sweep, left);
  return true;
}

WallForms WallFormsOf(vnformrecipelist* recipes) {
  // An empty list is other, though the loop alone would call it layered.
  if (!hsaVNFormRecipeList_getFormRecipe(recipes, 0)) return WallForms::kOther;
  // Reads by index until the host returns no recipe, and one recipe that is not a layer makes the
  // whole wall other.
  for (int i = 0; const vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i)
    if (!IsLayerAcrossAxis(recipe)) return WallForms::kOther;
  return WallForms::kLayersAcrossAxis;
}

bool IsOneBody(const vnbreplist* unitedBases) {
  hsa::Owned<hsaVNBrepList_free> lumps;
  // One body only when the united bases split into exactly one lump.
  return unitedBases && hsaVNBrepList_getLumps(unitedBases, lumps.Out()) == 0 && hsaVNBrepList_getCount(lumps) == 1;
}

bool IsStandardWallClass(const std::wstring& className) {
  return _wcsicmp(className.c_str(), L"IfcWallStandardCase") == 0;
}

std::wstring WallClassOf(const std::wstring& asked, WallForms forms, bool ownBody) {
  // L"ifcwallstandardcase" with layered forms and one body stays as asked and otherwise becomes
  // IfcWall, while L"IfcSlab" always stays.
  if (!IsStandardWallClass(asked) || (forms == WallForms::kLayersAcrossAxis && ownBody)) return asked;
  return L"IfcWall";
}

}  // namespace hostdata
