// Texts of an annotation read back: the size and parameters of its literals'
// text styles, and one string per literal with the first literal's placement. Both kinds of
// literal are read alike: a literal with an extent is a literal whose box the host text cannot keep.
#include <hsa/core/cell.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <velmora/step/StepCodec.h>

#include "entities/HostHandle.h"
#include "entities/ProductItems.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcTextLiteral.h"

namespace ifc2x3 {

namespace {

VNTarquenResult LiteralPlacement(IfcTextLiteral* literal, Transform* out, double scale) {
  const IfcAxis2Placement placement = literal->Placement();
  if (auto* planar = placement._IfcAxis2Placement2D()) return planar->GetTransform(out, scale);
  if (auto* spatial = placement._IfcAxis2Placement3D()) return spatial->GetTransform(out, scale);
  return VNTarquen_FAILURE;
}

}  // namespace

VNTarquenResult IfcProduct::GetTextParams(TextSizeParam* size, TextParamWide* params, double scale) {
  if (!size || !params) return VNTarquen_SUCCESS;
  ForEachShapeItem(this, [&](IfcRepresentation*, IfcRepresentationItem* item) {
    auto* literal = rose_cast<IfcTextLiteral>(item);
    if (!literal || literal->GetTextParams(size, params) != VNTarquen_SUCCESS) return;
    size->width *= scale;
    size->height *= scale;
    // The host's text parameters hold no extent, so an extent's SizeInX has no field to go to.
  });
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcProduct::GetTextStrings(vnwstringlist** text, Transform* transform, vnsymbologylist** symbology,
                                           double lengthScale, double) {
  if (text) *text = nullptr;
  Transform first = Transform::Identity();
  bool seen = false;
  ForEachShapeItem(this, [&](IfcRepresentation*, IfcRepresentationItem* item) {
    auto* literal = rose_cast<IfcTextLiteral>(item);
    if (!literal) return;
    if (symbology) {
      HostHandle<hsaVNSymbologyList_free> styles;
      if (hsaVNSymbologyList_construct(styles.Out()) == 0 && literal->GetSymbology(styles) == VNTarquen_SUCCESS) {
        if (!*symbology)
          *symbology = styles.Release();
        else
          hsaVNSymbologyList_append(*symbology, styles.Address());
      }
    }
    if (text) {
      const std::wstring wide = wcs2ifc_Decode(literal->Literal() ? literal->Literal() : "", CP_UTF8);
      if (!*text)
        hsaVNWStringList_constructFromWideCharString(text, wide.c_str());
      else
        hsaVNWStringList_append(*text, wide.c_str());
    }
    // The text stands at its first literal; the others are its further lines.
    if (!seen && LiteralPlacement(literal, &first, lengthScale) != VNTarquen_SUCCESS) first = Transform::Identity();
    seen = true;
  });
  if (!transform) return VNTarquen_SUCCESS;
  Transform placement;
  *transform = GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS ? placement * first : first;
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3
