// What the import reads of a product besides its body: profile curves of its
// curve sets, its bounding box as a form recipe or a range, its lines, its
// material names and whether it is a part of a wall.
#include <memory>

#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <hsa/geom/recipegen.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/VnHelper.h>

#include "entities/HostHandle.h"
#include "entities/MaterialSelects.h"
#include "entities/ProductItems.h"
#include "ifc2x3/IfcBoundingBox.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcGeometricSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcLine.h"
#include "ifc2x3/IfcMaterialDefinitionRepresentation.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/SetOfIfcRelAggregates.h"

namespace ifc2x3 {

namespace {

// Appends *list to *out, which takes it over (or becomes it when empty).
void SymbologyList_appendTo(vnsymbologylist** out, vnsymbologylist** list) {
  // An empty source leaves *out untouched, so a caller can pass a list that was never built.
  if (!*list) return;
  // When *out is still empty the source pointer is moved over and *list is nulled, so the caller's
  // handle does not free the list that *out now owns.
  if (!*out) {
    *out = *list;
    *list = nullptr;
    return;
  }
  hsaVNSymbologyList_append(*out, list);
}

// The symbology of a curve of a set: the curve's own style, else the set's.
void CurveSymbology(IfcRepresentationItem* curve, IfcGeometricSet* set, vnsymbologylist* out, vnbreplist* breps) {
  // The set's symbology is read only when the curve reports none, and both reads fill the same
  // list. The first entry of that list is then set on the wire breps.
  if (curve->GetSymbology(out) == VNTarquen_SUCCESS || set->GetSymbology(out) == VNTarquen_SUCCESS)
    hsaVNBrepList_setSymbology2(breps, hsaVNSymbologyList_getSymbology(out, 0));
}

// One line of an IfcLine at scale, with the item's style over the layer's.
VNTarquenResult StyledLine(IfcLine* item, IfcRepresentation* representation, double scale, vnlinelist** out) {
  // The handle frees the list on every early return. Release at the end gives it to *out only on
  // success.
  HostHandle<hsaVNLineList_free> lines;
  vnline* line = nullptr;
  // The line starts with both ends at the origin. GetLine sets its real ends below.
  const DPoint3d origin{0, 0, 0};
  if (hsaVNLineList_construct(lines.Out()) != 0 || hsaVNLine_construct(&line, &origin, &origin) != 0)
    return VNTarquen_FAILURE;
  // A line the list failed to take is still owned here, so it is freed before failing.
  if (hsaVNLineList_append(lines, &line) != 0) {
    hsaVNLine_free(&line);
    return VNTarquen_FAILURE;
  }
  // The line is read back from the list so that GetLine, the scale and the style all act on the
  // list's own element.
  line = hsaVNLineList_getNext(lines, nullptr);
  if (item->GetLine(line) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  hsaVNLine_scale(line, scale);
  // The layer symbology goes in first and the item's after it. A style is applied only when the
  // item itself reports one; layer symbology alone leaves the line unstyled.
  SymbologyList symbology;
  // When the symbology list cannot be built, the scaled line is still returned, without a style.
  if (hsaVNSymbologyList_construct(symbology.Out()) == 0) {
    representation->GetLayerSymbology(symbology);
    if (item->GetSymbology(symbology) == VNTarquen_SUCCESS) {
      vnsymbology* first = hsaVNSymbologyList_getSymbology(symbology, 0);
      // A layer gives a level by name: its id in the active model, made when missing.
      hsaVNSymbology_getLevelId(first, nullptr, 1);
      int colour = 0, style = 0, weight = 0;
      uint32_t level = 0;
      if (hsaVNSymbology_getAll(first, &colour, &style, &weight, &level) == 0)
        hsaVNLineList_setSymbology(lines, colour, style, weight, level);
    }
  }
  *out = lines.Release();
  return VNTarquen_SUCCESS;
}

// Callers pass only a list that StyledLine has just built, so unlike SymbologyList_appendTo there
// is no check for an empty source.
void LineList_appendTo(vnlinelist** out, vnlinelist** list) {
  if (!*out) {
    *out = *list;
    *list = nullptr;
    return;
  }
  hsaVNLineList_appendList(*out, list);
}

}  // namespace

// Both outputs are nulled first, so callers see empty results on every path. A null symbology
// pointer only skips collecting styles.
VNTarquenResult IfcProduct::GetProfileBreps2D(vnbreplist** breps, vnsymbologylist** symbology, double lengthScale,
                                              double angleScale) {
  if (breps) *breps = nullptr;
  if (symbology) *symbology = nullptr;
  if (!breps) return VNTarquen_SUCCESS;
  ForEachShapeItem(this, [&](IfcRepresentation*, IfcRepresentationItem* item) {
    auto* set = rose_cast<IfcGeometricSet>(item);
    // Items that are not geometric sets give an empty element list, so the loop skips them.
    const auto elements = set ? set->Elements() : decltype(set->Elements())();
    for (size_t i = 0; i < elements.size(); ++i) {
      IfcCurve* curve = elements[i]._IfcCurve();
      HostHandle<hsaVNBrepList_free> wires;
      // Elements that are not curves, and curves that do not convert, are skipped. The product
      // still answers success.
      if (!curve || curve->GetBrepList(wires.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS || !wires) continue;
      SymbologyList styles;
      // When the style list cannot be built, the wires get no style, and the unbuilt list adds
      // nothing to *symbology.
      if (hsaVNSymbologyList_construct(styles.Out()) == 0) CurveSymbology(curve, set, styles, wires);
      vnhelper_BrepList_join(breps, wires.Address());
      if (symbology) SymbologyList_appendTo(symbology, styles.Address());
    }
  });
  Transform placement;
  // The placement is applied once, after every set is joined. Without a placement the wires stay
  // in the product's local coordinates and the call still succeeds.
  if (*breps && GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS)
    hsaVNBrepList_transform(*breps, &placement);
  return VNTarquen_SUCCESS;
}

// A product whose Representation is an IfcMaterialDefinitionRepresentation has no shape here, so
// ForEachShapeItem and FindBoundingBoxItem find nothing for it.
IfcProductRepresentation* IfcProduct::GetShape() {
  IfcProductRepresentation* given = Representation();
  // Some writers give a product the supertype itself: it holds the same representations.
  return rose_cast<IfcMaterialDefinitionRepresentation>(given) ? nullptr : given;
}

IfcBoundingBox* IfcProduct::FindBoundingBoxItem() {
  IfcProductRepresentation* shape = GetShape();
  IfcRepresentation* representation = nullptr;
  if (!shape || shape->FindBoundingBoxRepresentation(&representation) != VNTarquen_SUCCESS) return nullptr;
  const auto items = representation->Items();
  // Only the first item of the bounding-box representation is looked at. Any other type gives
  // null.
  return items.empty() ? nullptr : rose_cast<IfcBoundingBox>(items[0]);
}

// The box becomes a prism: a host rectangle XDim by YDim with its corner at the origin, extruded
// ZDim along +Z, moved to Corner, then placed. For example, corner (1,2,0) with size 2×3×4 at
// scale 1000 gives a 2000 by 3000 rectangle, 4000 high, moved by (1000,2000,0).
VNTarquenResult IfcProduct::GetBoundingBoxFormRecipes(vnformrecipelist** out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  IfcBoundingBox* box = FindBoundingBoxItem();
  IfcCartesianPoint* corner = box ? box->Corner() : nullptr;
  DPoint3d origin;
  if (!corner || corner->GetScaledPoint3d(&origin, scale) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  HostHandle<hsaVNBrepList_free> rectangle;
  if (hsaVNBrepList_constructRectangle(rectangle.Out(), box->XDim() * scale, box->YDim() * scale) != 0)
    return VNTarquen_FAILURE;
  const DVec3d up{0, 0, 1};
  HostHandle<hsaVNFormRecipeList_free> recipes;
  if (hsaVNFormRecipeSmoothList_constructFromBrep(recipes.Out(), rectangle, box->ZDim() * scale, &up, 1, 1) != 0)
    return VNTarquen_FAILURE;
  Transform move = Transform::Identity();
  cvxTransform_setTranslation(&move, &origin);
  VNTarquenResult result = hsaVNFormRecipeList_transform(recipes, &move);
  Transform placement;
  // A product without a placement keeps the box in local coordinates rather than failing.
  if (GetPlacementTransform(&placement, scale) == VNTarquen_SUCCESS)
    result = hsaVNFormRecipeList_transform(recipes, &placement);
  *out = recipes.Release();
  return result == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// Unlike the form recipes, a missing placement makes this fail. A null out also fails, because the
// box lookup is skipped.
VNTarquenResult IfcProduct::GetBoundingBoxRange(DRange3d* out, double scale) {
  Transform placement;
  IfcBoundingBox* box =
      out && GetPlacementTransform(&placement, scale) == VNTarquen_SUCCESS ? FindBoundingBoxItem() : nullptr;
  DRange3d local;
  if (!box || box->GetRange(&local, scale) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  cvxTransform_multiplyRange(&placement, out, &local);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcProduct::GetLineList(vnlinelist** out, double scale) {
  if (!out) return VNTarquen_SUCCESS;
  *out = nullptr;
  // Each IfcLine item becomes its own styled list, using the layer symbology of the representation
  // that holds it.
  ForEachShapeItem(this, [&](IfcRepresentation* representation, IfcRepresentationItem* item) {
    auto* line = rose_cast<IfcLine>(item);
    vnlinelist* one = nullptr;
    if (line && StyledLine(line, representation, scale, &one) == VNTarquen_SUCCESS) LineList_appendTo(out, &one);
  });
  Transform placement;
  if (*out && GetPlacementTransform(&placement, scale) == VNTarquen_SUCCESS) hsaVNLineList_transform(*out, &placement);
  return VNTarquen_SUCCESS;
}

// A null output pointer, or a product without material, answers success and leaves both outputs
// untouched. The class name is the entity type name from the object's domain, decoded from UTF-8.
VNTarquenResult IfcProduct::GetMaterialInfo(vnwstringlist** className, vnwstringlist** materials) {
  if (!className || !materials) return VNTarquen_SUCCESS;
  const IfcMaterialSelect material = GetMaterial();
  if (!material) return VNTarquen_SUCCESS;
  const char* entity = static_cast<RoseObject*>(this)->Domain()->Name();
  hsaVNWStringList_constructFromWideCharString(className, wcs2ifc_Decode(entity ? entity : "", CP_UTF8).c_str());
  IfcMaterialSelect_getMaterialNames(material, materials);
  return VNTarquen_SUCCESS;
}

bool IfcProduct::IsPartOfWall() {
  // Only building element parts qualify, and only the first Decomposes relation is checked.
  if (!rose_cast<IfcBuildingElementPart>(this)) return false;
  // The set returned by GetDecomposes is owned here and freed on return.
  const std::unique_ptr<SetOfIfcRelAggregates> relations(GetDecomposes());
  IfcRelAggregates* first = relations && relations->size() > 0 ? (*relations)[0] : nullptr;
  return first && rose_cast<IfcWall>(rose_resolve(first->GetObject("RelatingObject")));
}

}  // namespace ifc2x3
