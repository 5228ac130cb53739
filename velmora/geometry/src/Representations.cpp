#include <velmora/geometry/Representations.h>

#include <memory>

#include <hsa/geom/brep.h>
#include <ifc4/IfcAdvancedBrep.h>
#include <ifc4/IfcAdvancedFace.h>
#include <ifc4/IfcBSplineSurface.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcConnectedFaceSet.h>
#include <ifc4/IfcCsgSolid.h>
#include <ifc4/IfcCurve.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcFaceBasedSurfaceModel.h>
#include <ifc4/IfcFacetedBrep.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricSetSelect.h>
#include <ifc4/IfcLayeredItem.h>
#include <ifc4/IfcMappedItem.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcRevolvedAreaSolid.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcShellBasedSurfaceModel.h>
#include <ifc4/IfcSweptDiskSolid.h>
#include <velmora/geometry/FaceSets.h>
#include <velmora/geometry/FacetedBodies.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/RepContexts.h>
#include <velmora/geometry/StyleCache.h>

#include "ExportAccess.h"
#include "HostLists.h"

namespace {

constexpr int kWire = 3;
constexpr std::string_view kBody = "Body";
constexpr const char* kCurveSetType = "GeometricCurveSet";

// One row of the representation-type table: the type and the item classes
// (with their subtypes) that fit it.
struct TypeRow {
  const char* type;
  std::vector<RoseDomain*> classes;
};

const std::vector<TypeRow>& RepresentationTypeTable() {
  static const std::vector<TypeRow> table = {
      {"SweptSolid", {ifc4::IfcExtrudedAreaSolid::Domain(), ifc4::IfcRevolvedAreaSolid::Domain()}},
      {"AdvancedSweptSolid", {ifc4::IfcSweptAreaSolid::Domain(), ifc4::IfcSweptDiskSolid::Domain()}},
      {"Clipping",
       {ifc4::IfcBooleanClippingResult::Domain(), ifc4::IfcSweptAreaSolid::Domain(),
        ifc4::IfcSweptDiskSolid::Domain()}},
      {"CSG", {ifc4::IfcCsgSolid::Domain(), ifc4::IfcBooleanResult::Domain()}},
      {"Brep", {ifc4::IfcFacetedBrep::Domain()}},
      {"AdvancedBrep", {ifc4::IfcAdvancedBrep::Domain(), ifc4::IfcFacetedBrep::Domain()}},
      {"Tessellation", {ifc4::IfcTessellatedFaceSet::Domain()}},
      {"SurfaceModel",
       {ifc4::IfcTessellatedItem::Domain(), ifc4::IfcShellBasedSurfaceModel::Domain(),
        ifc4::IfcFaceBasedSurfaceModel::Domain()}},
      {"SurfaceOrSolidModel",
       {ifc4::IfcTessellatedItem::Domain(), ifc4::IfcShellBasedSurfaceModel::Domain(),
        ifc4::IfcFaceBasedSurfaceModel::Domain(), ifc4::IfcSolidModel::Domain()}},
      {"GeometricCurveSet", {ifc4::IfcGeometricCurveSet::Domain()}},
      {"MappedRepresentation", {ifc4::IfcMappedItem::Domain()}},
  };
  return table;
}

bool Fits(const RoseObject* item, const TypeRow& row) {
  for (RoseDomain* cls : row.classes)
    if (rose_isa(const_cast<RoseObject*>(item), cls)) return true;
  return false;
}

bool AdvancedFacesAllowed() {
  return vgeo::IsClassAllowed(ifc4::IfcBSplineSurface::Domain()) &&
         vgeo::IsClassAllowed(ifc4::IfcAdvancedFace::Domain());
}

// The representation's curve set: the first among its items, else a new one appended.
ifc4::IfcGeometricCurveSet* ShapeRepresentation_CurveSet(ifc4::IfcShapeRepresentation* representation) {
  auto items = representation->init_Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (auto* set = rose_cast<ifc4::IfcGeometricCurveSet>(items[i])) return set;
  auto* set = ifc4::IfcGeometricCurveSet::Create(vgeo::Design());
  if (set) items.push_back(set);
  return set;
}

}  // namespace

void ShapeRepresentation_SetType(ifc4::IfcShapeRepresentation* representation) {
  if (!representation) return;
  const std::vector<TypeRow>& table = RepresentationTypeTable();
  std::vector<bool> candidate(table.size(), true);
  size_t left = table.size();
  const auto items = representation->Items();
  for (size_t i = 0; i < items.size() && left > 0; ++i)
    for (size_t row = 0; row < table.size(); ++row)
      if (candidate[row] && !Fits(items[i], table[row])) {
        candidate[row] = false;
        --left;
      }
  const char* type = "";
  for (size_t row = 0; row < table.size(); ++row)
    if (candidate[row]) {
      type = table[row].type;
      break;
    }
  representation->RepresentationType(type);
}

bool Brep_ToBodyItems(vnbrep* brep, bool wantSolid, ItemList& items) {
  if (!brep) return false;
  // The items of this B-rep alone: a kind that fails discards only its own.
  ItemList own;
  vgeo::BrepListPtr facetedCopy;
  if (AdvancedFacesAllowed() && !hsaVNBrep_isFacetted(brep)) {
    // Exact B-reps are written facetted, from a copy faceted with the export's tolerances.
    vnbreplist* copy = nullptr;
    CGeometryCache* cache = vgeo::Cache();
    if (cache && hsaVNBrep_duplicate(&copy, brep) == HSA_SUCCESS) {
      facetedCopy.reset(copy);
      vnbrep* faceted = hsaVNBrepList_getBrep(copy, 0);
      if (faceted && hsaVNBrep_degrade(faceted, cache->Tolerance(), cache->MaxFacetLength()) == HSA_SUCCESS)
        brep = faceted;
    }
  }
  bool made = false;
  if (vgeo::IsClassAllowed(ifc4::IfcPolygonalFaceSet::Domain())) made = FaceSetBodies(brep, wantSolid, own);
  if (!made && vgeo::IsClassAllowed(ifc4::IfcConnectedFaceSet::Domain())) {
    ItemList_Discard(own);
    made = FacetedBody(brep, own);
  }
  if (!made) return false;
  items.insert(items.end(), own.begin(), own.end());
  return true;
}

CRepresentations::CRepresentations() : m_range(DRange3d::Empty()) {}
CRepresentations::~CRepresentations() = default;

bool CRepresentations::HasBody() const {
  if (!m_bodyItems.empty()) return true;
  const auto it = m_itemsById.find(kBody);
  return it != m_itemsById.end() && !it->second.empty();
}

ItemList& CRepresentations::ItemsOf(std::string_view identifier) {
  auto it = m_itemsById.find(identifier);
  if (it == m_itemsById.end()) it = m_itemsById.emplace(std::string(identifier), ItemList{}).first;
  return it->second;
}

void CRepresentations::AddBodies(vnbreplist* breps, bool wantSolid) {
  if (!breps || hsaVNBrepList_getType(breps) == kWire) return;
  for (vnbrep* b = hsaVNBrepList_getNext(breps, nullptr); b; b = hsaVNBrepList_getNext(breps, b))
    Brep_ToBodyItems(b, wantSolid, m_bodyItems);
}

ifc4::IfcShapeRepresentation* CRepresentations::NewShapeRepresentation(std::string_view identifier, const char* type) {
  auto* representation = ifc4::IfcShapeRepresentation::Create(vgeo::Design());
  if (!representation) return nullptr;
  representation->RepresentationIdentifier(identifier);
  if (type) representation->RepresentationType(type);
  if (CRepContexts* contexts = vgeo::RepContexts()) contexts->SetContextOfItems(representation);
  return representation;
}

void CRepresentations::AddCurveSetItems(ifc4::IfcShapeRepresentation* representation, const ItemList& items) {
  ifc4::IfcGeometricCurveSet* set = representation ? ShapeRepresentation_CurveSet(representation) : nullptr;
  if (!set) return;
  auto elements = set->init_Elements();
  for (ifc4::IfcRepresentationItem* item : items) {
    ifc4::IfcGeometricSetSelect member = ifc4::IfcGeometricSetSelect::Create(vgeo::Design());
    if (auto* curve = rose_cast<ifc4::IfcCurve>(item))
      member._IfcCurve(curve);
    else if (auto* point = rose_cast<ifc4::IfcCartesianPoint>(item))
      member._IfcPoint(point);
    else
      continue;
    elements.push_back(member);
  }
}

ifc4::IfcShapeRepresentation* CRepresentations::MakeBodyRepresentation() {
  ifc4::IfcShapeRepresentation* representation = nullptr;
  if (!m_bodyItems.empty()) {
    representation = NewShapeRepresentation(kBody, nullptr);
    if (!representation) return nullptr;
    auto items = representation->init_Items();
    for (ifc4::IfcRepresentationItem* item : m_bodyItems) items.push_back(item);
  }
  const auto curves = m_itemsById.find(kBody);
  if (curves != m_itemsById.end() && !curves->second.empty()) {
    if (!representation) representation = NewShapeRepresentation(kBody, kCurveSetType);
    AddCurveSetItems(representation, curves->second);
  }
  if (!representation) return nullptr;
  if (!vgeo::IsClassAllowed(ifc4::IfcLayeredItem::Domain()))
    if (CStyleCache* styles = vgeo::Styles()) styles->AssignRepresentationLayer(representation, false);
  ShapeRepresentation_SetType(representation);
  return representation;
}
