// Shapes of curves: a product drawn by host lines, and the footprint and
// profile curve sets of a product shape.
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcLine.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcShapeRepresentation.h"

namespace ifc2x3 {

namespace {

// A curve set appended to the product's shape (made when absent) as a
// representation of its own; an empty set goes to the trash.
bool AddCurveSetRepresentation(IfcProduct* product, IfcGeometricCurveSet* set, const char* identifier) {
  if (!set->isset_Elements() || set->Elements().empty()) {
    set->MoveToTrash();
    return false;
  }
  RoseDesign* design = product->Design();
  auto* representation = IfcShapeRepresentation::Create(design);
  representation->RepresentationIdentifier(identifier);
  representation->RepresentationType("GeometricCurveSet");
  representation->init_Items().push_back(set);
  representation->SetContextFromIdentifier();
  IfcProductDefinitionShape* shape = product->GetOrMakeShape();
  if (!shape) {
    representation->MoveToTrash();
    set->MoveToTrash();
    return false;
  }
  shape->init_Representations().push_back(representation);
  return true;
}

}  // namespace

// The schema asks for at least one item in a representation, so a product
// without lines keeps no shape.
VNTarquenResult IfcProduct::AddLineList(vnlinelist* lines, const vnwstring* fallbackName, const wchar_t* name,
                                        const wchar_t* description, double, PlxModelRef* model) {
  if (!lines || hsaVNLineList_getCount(lines) == 0) return VNTarquen_FAILURE;
  RoseDesign* design = Design();
  auto* shape = IfcProductDefinitionShape::Create(design);
  shape->Name("Feature");
  shape->Description("VarnelObject");
  IfcShapeRepresentation* body = shape->GetOrAddShapeRepresentation("Body", "GeometricCurveSet");
  if (!body) {
    shape->MoveToTrash();
    return VNTarquen_FAILURE;
  }
  VNTarquenResult result = VNTarquen_SUCCESS;
  auto items = body->Items();
  for (vnline* line = hsaVNLineList_getNext(lines, nullptr); line; line = hsaVNLineList_getNext(lines, line)) {
    auto* curve = IfcLine::Create(design);
    result = curve->SetFromLine(line);
    if (result != VNTarquen_SUCCESS) {
      curve->MoveToTrash();
      IfcProductRepresentation::TrashWithRepresentations(shape);
      return result;
    }
    items.push_back(curve);
  }
  // The layer after the lines, so that a shape given up is in no layer.
  body->AssignLayerFromLineList(lines, model);
  if (IfcProductRepresentation* earlier = Representation()) IfcProductRepresentation::TrashWithRepresentations(earlier);
  Representation(shape);
  if (description) Description(wcs2ifc_Encode(description, CP_UTF8));
  if (name)
    Name(wcs2ifc_Encode(name, CP_UTF8));
  else if (fallbackName && *fallbackName)
    Name(wcs2ifc_Encode(fallbackName, CP_UTF8));
  else if (fallbackName)
    unset_Name();
  else
    Name("VarnelObject");
  return result;
}

void IfcProduct::AddFootPrint(KCElementDescr* element) {
  auto* set = IfcGeometricCurveSet::Create(Design());
  set->AddElementChain(element, 3, nullptr);
  AddCurveSetRepresentation(this, set, "FootPrint");
}

// Only the outline of largest area: the first of them when several are as large.
VNTarquenResult IfcProduct::AddProfileCurves(vnpolylist* polygons) {
  const int count = polygons ? hsaVNPolyList_getCount(polygons) : 0;
  if (count == 0) return VNTarquen_FAILURE;
  HostHandle<hsaVNPolyList_free> largest;
  if (count > 1) {
    double area = -1.0;
    vnpoly* chosen = nullptr;
    for (int i = 0; i < count; ++i) {
      vnpoly* polygon = hsaVNPolyList_getPoly(polygons, i);
      if (const double a = hsaVNPoly_getArea(polygon); a > area) {
        area = a;
        chosen = polygon;
      }
    }
    if (hsaVNPoly_duplicate(largest.Out(), chosen) != 0) return VNTarquen_FAILURE;
  }
  auto* set = IfcGeometricCurveSet::Create(Design());
  set->AddPolyList(largest ? static_cast<vnpolylist*>(largest) : polygons);
  return AddCurveSetRepresentation(this, set, "Profile") ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

}  // namespace ifc2x3
