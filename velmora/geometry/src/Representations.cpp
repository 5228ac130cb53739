/*
 * Gathers the IFC items of an element's geometry under representation identifiers and writes them
 * into the product's shape representations. Collect fills body items by trying, in order, sweeps,
 * a shared mapped item, an advanced body and then facetted or face-set bodies from the host
 * B-reps; it also collects footprint, profile and axis curves. Write attaches these to a Body (or
 * Reference) representation, curve-set representations and a bounding box, then assigns layers and
 * sets the representation type. The type is the first row of a fixed table whose classes fit every
 * item, and each item class's row mask is cached per thread.
 */
#include <velmora/geometry/Representations.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <hsa/datagroups/instance.h>
#include <hsa/geom/brep.h>
#include <hostdata/Failure.h>
#include <hsa/port/scratch.h>
#include <ifc4/IfcAdvancedBrep.h>
#include <ifc4/IfcAdvancedFace.h>
#include <ifc4/IfcBSplineSurface.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcBoundingBox.h>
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
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcProductRepresentationSelect.h>
#include <ifc4/IfcRevolvedAreaSolid.h>
#include <ifc4/IfcShapeAspect.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcShellBasedSurfaceModel.h>
#include <ifc4/IfcSweptDiskSolid.h>
#include <velmora/geometry/AdvancedBrep.h>
#include <velmora/geometry/CurveComposer.h>
#include <velmora/geometry/FaceSets.h>
#include <velmora/geometry/FacetedBodies.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/RepContexts.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/VnHelper.h>
#include <velmora/geometry/RepMapCache.h>
#include <velmora/geometry/StyleCache.h>
#include <velmora/geometry/SweptSolids.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>
#include <velmora/geometry/BodySource.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

namespace {

// The value of hsaVNBrepList_getType that sends a list to curves instead of body items.
constexpr int kWire = 3;
constexpr std::string_view kBody = "Body";
constexpr std::string_view kReference = "Reference";
constexpr std::string_view kBox = "Box";
constexpr std::string_view kFootPrint = "FootPrint";
constexpr std::string_view kProfile = "Profile";
constexpr std::string_view kAxis = "Axis";
constexpr const char* kCurveSetType = "GeometricCurveSet";
constexpr const char* kBoundingBoxType = "BoundingBox";

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

// One row of the representation-type table: the type and the item classes
// (with their subtypes) that fit it.
struct TypeRow {
  const char* type;
  std::vector<RoseDomain*> classes;
};

// This must equal the number of table rows; each row owns one bit of RowMask, hence the
// static_assert.
constexpr size_t kTypeRows = 11;

const std::array<TypeRow, kTypeRows>& RepresentationTypeTable() {
  // Row order decides the type, since the first row fitting every item wins. An extruded solid
  // also fits AdvancedSweptSolid, Clipping and SurfaceOrSolidModel, yet gets "SweptSolid"; a
  // faceted B-rep gets "Brep", and mixed with an advanced B-rep it gets "AdvancedBrep".
  static const std::array<TypeRow, kTypeRows> table = {{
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
  }};
  return table;
}

using RowMask = uint16_t;  // bit r: the item fits row r
static_assert(kTypeRows <= 16);

// The rows an item fits: a matter of its class alone, found once per class met on the thread.
RowMask RowsFitting(const RoseObject* item) {
  // Unresolved items, or items without a domain, fit no row, so any such item leaves the
  // representation without a type.
  if (!item || item->IsUnresolved() || !item->Domain()) return 0;
  struct Known {
    std::vector<std::pair<const RoseDomain*, RowMask>> masks;
  };
  // The cache is per thread and searched linearly; it grows by one entry per distinct class met.
  auto& known = pw::ThreadScratch<Known>().masks;
  const RoseDomain* domain = item->Domain();
  for (const auto& [d, mask] : known)
    if (d == domain) return mask;
  RowMask mask = 0;
  const std::array<TypeRow, kTypeRows>& table = RepresentationTypeTable();
  for (size_t row = 0; row < table.size(); ++row)
    for (RoseDomain* cls : table[row].classes)
      if (domain->IsSubtypeOf(cls)) {
        // One matching class is enough for a row, so the search moves on to the next row.
        mask = static_cast<RowMask>(mask | (1u << row));
        break;
      }
  known.emplace_back(domain, mask);
  return mask;
}

// The representation's item of class T (a curve set, a bounding box): the
// first among its items, else a new one appended.
template <class T>
T* ShapeRepresentation_ItemOf(ifc4::IfcShapeRepresentation* representation) {
  auto items = representation->init_Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (auto* item = rose_cast<T>(items[i])) return item;
  auto* item = T::Create(vgeo::Design());
  if (item) items.push_back(item);
  return item;
}

bool EqualIgnoringCase(std::string_view a, const char* b) {
  // A null text, or one of a different length, is unequal without comparing characters.
  if (!b || a.size() != std::char_traits<char>::length(b)) return false;
  return std::equal(a.begin(), a.end(), b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

void AppendItems(ifc4::IfcShapeRepresentation* representation, const ItemList& items) {
  if (!representation) return;
  auto list = representation->init_Items();
  for (ifc4::IfcRepresentationItem* item : items) list.push_back(item);
}

}  // namespace

ifc4::IfcShapeRepresentation* ProductShape_FindRepresentation(const ifc4::IfcProduct* product,
                                                              std::string_view identifier) {
  const ifc4::IfcProductRepresentation* shape = product ? product->Representation() : nullptr;
  if (!shape) return nullptr;
  const auto representations = shape->Representations();
  for (size_t i = 0; i < representations.size(); ++i) {
    auto* representation = rose_cast<ifc4::IfcShapeRepresentation>(representations[i]);
    const char* id = representation ? representation->RepresentationIdentifier() : nullptr;
    // The match is exact and case-sensitive, and the first matching representation is returned.
    if (id && identifier == id) return representation;
  }
  return nullptr;
}

void ShapeRepresentation_SetType(ifc4::IfcShapeRepresentation* representation) {
  if (!representation) return;
  const std::array<TypeRow, kTypeRows>& table = RepresentationTypeTable();
  // All rows start as candidates and each item narrows them; an item fitting no row clears them
  // and stops the loop.
  RowMask candidates = static_cast<RowMask>((1u << kTypeRows) - 1);
  // Items read untyped: every class of the table is a representation item, so
  // an item of another type fits no row either way, and no cast is paid per row.
  const RoseAggregate* items = representation->Items().get();
  const size_t count = items ? items->Size() : 0;
  for (size_t i = 0; i < count && candidates; ++i) candidates &= RowsFitting(items->GetObject(i));
  // When no row survives, the type is written as an empty string.
  const char* type = "";
  for (size_t row = 0; row < table.size(); ++row)
    if (candidates & (1u << row)) {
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
  // Only non-facetted B-reps try advanced faces; facetted ones go straight to face sets.
  if (AdvancedFacesAllowed() && !hsaVNBrep_isFacetted(brep)) {
    if (AdvancedBodyOfBrep(brep, own)) {
      items.insert(items.end(), own.begin(), own.end());
      return true;
    }
    ItemList_Discard(own);
    // What the advanced faces cannot say is written facetted, from a copy faceted with the export's tolerances.
    vnbreplist* copy = nullptr;
    CGeometryCache* cache = vgeo::Cache();
    if (cache && hsaVNBrep_duplicate(&copy, brep) == HSA_SUCCESS) {
      facetedCopy.reset(copy);
      vnbrep* faceted = hsaVNBrepList_getBrep(copy, 0);
      // If degrading fails, the original B-rep goes on to the facetted writers.
      if (faceted && hsaVNBrep_degrade(faceted, cache->Tolerance(), cache->MaxFacetLength()) == HSA_SUCCESS)
        brep = faceted;
    }
  }
  bool made = false;
  // The polygonal face set is tried first; if it fails, its partial items are discarded before a
  // connected face set is tried.
  if (vgeo::IsClassAllowed(ifc4::IfcPolygonalFaceSet::Domain())) made = FaceSetBodies(brep, wantSolid, own);
  if (!made && vgeo::IsClassAllowed(ifc4::IfcConnectedFaceSet::Domain())) {
    ItemList_Discard(own);
    made = FacetedBody(brep, own);
  }
  if (!made) return false;
  items.insert(items.end(), own.begin(), own.end());
  return true;
}

// The range stays empty until the exporter fills it in Collect, and WriteBoundingBox then skips
// it.
CRepresentations::CRepresentations() : m_range(DRange3d::Empty()) {}
CRepresentations::~CRepresentations() = default;

void CRepresentations::Collect(IBodySource* exporter, bool noSweeps) {
  if (!exporter) return;
  // The body is collected before the range is read and before the missing-body check, which
  // depends on it.
  CollectBody(exporter, noSweeps);
  exporter->GetBodyRange(m_range);
  if (!HasBody() && exporter->IsBodyRequired()) {
    // The host's reason, where its geometry failed, as the details.
    const std::wstring reason = m_noBodyReason.empty() ? hostdata::HostFailureReason() : m_noBodyReason;
    CMessageOut::Show(OutputMessagePriority::Error, reason.empty() ? nullptr : reason.c_str(), MSG_NO_BODY);
  }
  if (KCElementDescr* footprint = exporter->Footprint()) ElementDescr_ToIfcCurves(footprint, 2, ItemsOf(kFootPrint));
  if (vnbreplist* profile = exporter->ProfileBreps()) BrepList_ToIfcCurves(profile, 3, ItemsOf(kProfile));
  // The axis list is owned here and freed after conversion; the profile list is not taken over.
  if (vgeo::BrepListPtr axis(exporter->GetAxisBreps()); axis) BrepList_ToIfcCurves(axis.get(), 3, ItemsOf(kAxis));
}

void CRepresentations::CollectBody(IBodySource* exporter, bool noSweeps) {
  // A true result from CollectSweeps also covers the case of deliberately having no body.
  if (!noSweeps && CollectSweeps(exporter)) return;
  WString name;
  const CLocalPlacement* placement = exporter->GetPlacement();
  if (CRepMapCache* maps = vgeo::RepMaps(); maps && placement && exporter->GetSharedCellName(name))
    if (ifc4::IfcMappedItem* item =
            maps->MappedItem(name.c_str(), *placement, [exporter] { return exporter->GetBody(); })) {
      ItemList_Discard(m_bodyItems);
      m_bodyItems.push_back(item);
      return;
    }
  const auto* element = exporter->GetExportItem();
  if (element && AdvancedBodyOfElement(element->GetElementDescrCP(), placement, m_bodyItems)) return;
  // Partial items left by the advanced attempt are discarded before the host body is converted.
  ItemList_Discard(m_bodyItems);
  vnbreplist* body = exporter->GetBody();
  AddElementBody(body, exporter->BodyClass());
}

bool CRepresentations::CollectSweeps(IBodySource* exporter) {
  const SweepBodyList& bodies = exporter->GetSweepBodies();
  if (bodies.empty()) return false;
  bool enclosesNothing = false;
  // `enclosesNothing` is set by SweptBodies when it fails because a profile encloses no area.
  if (SweptBodies(bodies, m_bodyItems, &enclosesNothing)) return true;
  ItemList_Discard(m_bodyItems);
  // Its faces would bound no volume either: the element goes without a body.
  if (enclosesNothing) {
    // This reason replaces the host's reason in the error that Collect reports.
    m_noBodyReason = L"a swept profile encloses no area";
    return true;
  }
  if (hostdata::IsVerboseLog()) {
    const std::wstring reason = hostdata::HostFailureReason();
    CMessageOut::Show(OutputMessagePriority::Info, reason.empty() ? nullptr : reason.c_str(), MSG_SWEPT_AS_BREP);
  }
  ItemList_Discard(m_bodyItems);
  return false;
}

bool CRepresentations::HasBody() const {
  if (!m_bodyItems.empty()) return true;
  // Wire curves collected under Body also count as a body.
  const auto it = m_itemsById.find(kBody);
  return it != m_itemsById.end() && !it->second.empty();
}

ItemList& CRepresentations::ItemsOf(std::string_view identifier) {
  auto it = m_itemsById.find(identifier);
  if (it == m_itemsById.end()) it = m_itemsById.emplace(std::string(identifier), ItemList{}).first;
  return it->second;
}

void CRepresentations::AddBodies(vnbreplist* breps, bool wantSolid) {
  if (!breps) return;
  // Wire lists become Body curves when curve sets are allowed; otherwise an info message is shown
  // and nothing is added.
  if (hsaVNBrepList_getType(breps) == kWire) {
    if (vgeo::IsClassAllowed(ifc4::IfcGeometricCurveSet::Domain())) {
      BrepList_ToIfcCurves(breps, 3, ItemsOf(kBody));
      return;
    }
    CString details;
    CMessageOut::Format(details, MSG_NO_SOLID_AND_NO_WIRES);
    CMessageOut::Show(OutputMessagePriority::Info, static_cast<const wchar_t*>(details), MSG_ELEMENT_IGNORED);
    return;
  }
  // Each B-rep is converted on its own, so one failure leaves the others' items in place.
  for (vnbrep* b = hsaVNBrepList_getNext(breps, nullptr); b; b = hsaVNBrepList_getNext(breps, b))
    Brep_ToBodyItems(b, wantSolid, m_bodyItems);
}

void CRepresentations::AddElementBody(vnbreplist* body, const RoseDomain* ifcClass) {
  if (!body) return;
  const bool wantSolid = vgeo::WantsSolidFor(ifcClass);
  // A body of one material is what its split would give back as a copy.
  if (wantSolid || !vgeo::ByRenderingMaterials() || vnhelper_HasOneRenderingMaterial(body)) {
    AddBodies(body, wantSolid);
    return;
  }
  std::map<WString, vnbreplist*> byMaterial;
  vnhelper_SplitByRenderingMateraial(body, byMaterial);
  for (auto& [material, breps] : byMaterial) {
    // Each per-material list is owned here and freed after its items are built.
    vgeo::BrepListPtr own(breps);
    AddBodies(own.get(), false);
  }
}

ifc4::IfcShapeRepresentation* CRepresentations::FindOrAddRepresentation(ifc4::IfcProduct* product,
                                                                        std::string_view identifier, const char* type) {
  ifc4::IfcShapeRepresentation* found = ProductShape_FindRepresentation(product, identifier);
  // An existing representation is reused whatever its type; `type` applies only to a new one.
  return found ? found : AddShapeRepresentation(product, identifier, type);
}

ifc4::IfcShapeRepresentation* CRepresentations::AddShapeRepresentation(ifc4::IfcProduct* product,
                                                                       std::string_view identifier, const char* type) {
  ifc4::IfcProductRepresentation* shape = nullptr;
  if (product) {
    shape = product->Representation();
    // A product without a shape gets a new product definition shape; a null product gets an
    // unattached representation.
    if (!shape) {
      auto* definition = ifc4::IfcProductDefinitionShape::Create(vgeo::Design());
      if (!definition) return nullptr;
      product->Representation(definition);
      shape = definition;
    }
  }
  ifc4::IfcShapeRepresentation* representation = NewShapeRepresentation(identifier, type);
  if (representation && shape) shape->init_Representations().push_back(representation);
  return representation;
}

ifc4::IfcShapeRepresentation* CRepresentations::AspectRepresentation(ifc4::IfcProduct* product,
                                                                     ifc4::IfcShapeAspect* aspect,
                                                                     std::string_view identifier) {
  if (!aspect) return nullptr;
  auto representations = aspect->init_ShapeRepresentations();
  for (size_t i = 0; i < representations.size(); ++i) {
    auto* representation = rose_cast<ifc4::IfcShapeRepresentation>(representations[i]);
    // The identifier is matched case-insensitively within the aspect's own representations.
    if (representation && EqualIgnoringCase(identifier, representation->RepresentationIdentifier()))
      return representation;
  }
  ifc4::IfcShapeRepresentation* representation = NewShapeRepresentation(identifier, nullptr);
  if (!representation) return nullptr;
  representations.push_back(representation);
  auto* definition = product ? rose_cast<ifc4::IfcProductDefinitionShape>(product->Representation()) : nullptr;
  // The aspect is linked to the product's definition shape only once, and only if that shape is a
  // product definition shape.
  if (definition && !aspect->isset_PartOfProductDefinitionShape()) {
    ifc4::IfcProductRepresentationSelect part = ifc4::IfcProductRepresentationSelect::Create(vgeo::Design());
    part._IfcProductDefinitionShape(definition);
    aspect->PartOfProductDefinitionShape(part);
  }
  return representation;
}

void CRepresentations::Write(ifc4::IfcProduct* product, bool styleFlag, ifc4::IfcShapeAspect* aspect) {
  if (!product) return;
  std::string_view bodyId = kBody;
  ifc4::IfcShapeRepresentation* aspectRepresentation = nullptr;
  ifc4::IfcShapeRepresentation* body = nullptr;  // the product's first of bodyId, once found or added
  // Body items go under "Body", or under "Reference" for openings when clipping results are
  // excluded.
  if (!m_bodyItems.empty()) {
    // Where clipping results are excluded, an opening's body is no body of its own.
    if (!vgeo::IsClassAllowed(ifc4::IfcBooleanClippingResult::Domain()) &&
        rose_isa(product, ifc4::IfcOpeningElement::Domain()))
      bodyId = kReference;
    body = FindOrAddRepresentation(product, bodyId, nullptr);
    AppendItems(body, m_bodyItems);
    if (aspect) {
      aspectRepresentation = AspectRepresentation(product, aspect, bodyId);
      AppendItems(aspectRepresentation, m_bodyItems);
    }
  }
  for (const auto& [identifier, items] : m_itemsById) {
    if (items.empty()) continue;
    // Body curves follow the body items into the same identifier, so an opening's curves also go
    // under "Reference".
    const std::string_view id = identifier == kBody ? bodyId : std::string_view(identifier);
    ifc4::IfcShapeRepresentation* representation = FindOrAddRepresentation(product, id, kCurveSetType);
    // If no body items were written, the first curve representation under the body identifier
    // becomes the one typed below.
    if (id == bodyId && !body) body = representation;
    AddCurveSetItems(representation, items);
  }
  if (CStyleCache* styles = vgeo::Styles())
    styles->AssignRepresentationLayers(rose_cast<ifc4::IfcProductDefinitionShape>(product->Representation()),
                                       styleFlag);
  WriteBoundingBox(product);
  // Only the body representation and the aspect representation are typed here; the curve-set and
  // box representations keep the type given when they were created.
  ShapeRepresentation_SetType(body ? body : ProductShape_FindRepresentation(product, bodyId));
  if (aspectRepresentation) ShapeRepresentation_SetType(aspectRepresentation);
}

void CRepresentations::WriteBoundingBox(ifc4::IfcProduct* product) const {
  CGeometryCache* cache = vgeo::Cache();
  const double scale = vgeo::LengthScale();
  DRange3d range = m_range;
  const auto positive = [scale](double low, double high) {
    return vnhelper_IsPositiveLength((high - low) * scale, vgeo::Precision());
  };
  // All three extents must scale to positive lengths; a flat or empty range writes no box.
  if (!product || !cache || !positive(range.low.x, range.high.x) || !positive(range.low.y, range.high.y) ||
      !positive(range.low.z, range.high.z))
    return;
  ifc4::IfcShapeRepresentation* representation = FindOrAddRepresentation(product, kBox, kBoundingBoxType);
  ifc4::IfcBoundingBox* box =
      representation ? ShapeRepresentation_ItemOf<ifc4::IfcBoundingBox>(representation) : nullptr;
  if (!box) return;
  const auto* corner = box->Corner<ifc4::IfcCartesianPoint>();
  if (corner && corner->Coordinates().size() == 3) {
    // A second write into the product widens the box it wrote before.
    const auto c = corner->Coordinates();
    // Stored values are divided by the scale to return to host units before merging; for example,
    // an old box starting at x 0 with XDim 2 (scale 1), merged with a new range of x 1..3, becomes
    // 0..3 with XDim 3.
    const double low[3] = {c[0] / scale, c[1] / scale, c[2] / scale};
    const double high[3] = {low[0] + box->XDim() / scale, low[1] + box->YDim() / scale, low[2] + box->ZDim() / scale};
    range.low = {std::min(range.low.x, low[0]), std::min(range.low.y, low[1]), std::min(range.low.z, low[2])};
    range.high = {std::max(range.high.x, high[0]), std::max(range.high.y, high[1]), std::max(range.high.z, high[2])};
  }
  DPoint3d low = range.low;
  box->Corner(cache->CartesianPoint(low, 3));
  box->XDim((range.high.x - range.low.x) * scale);
  box->YDim((range.high.y - range.low.y) * scale);
  box->ZDim((range.high.z - range.low.z) * scale);
}

ifc4::IfcShapeRepresentation* CRepresentations::NewShapeRepresentation(std::string_view identifier, const char* type) {
  auto* representation = ifc4::IfcShapeRepresentation::Create(vgeo::Design());
  if (!representation) return nullptr;
  representation->RepresentationIdentifier(identifier);
  if (type) representation->RepresentationType(type);
  // The context is chosen by identifier through CRepContexts, so the identifier must be set first.
  if (CRepContexts* contexts = vgeo::RepContexts()) contexts->SetContextOfItems(representation);
  return representation;
}

void CRepresentations::AddCurveSetItems(ifc4::IfcShapeRepresentation* representation, const ItemList& items) {
  ifc4::IfcGeometricCurveSet* set =
      representation ? ShapeRepresentation_ItemOf<ifc4::IfcGeometricCurveSet>(representation) : nullptr;
  if (!set) return;
  auto elements = set->init_Elements();
  for (ifc4::IfcRepresentationItem* item : items) {
    ifc4::IfcGeometricSetSelect member = ifc4::IfcGeometricSetSelect::Create(vgeo::Design());
    // Only curves and points can join a curve set; other items are skipped.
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
  // Body items and Body curves share one representation; the curve-set type applies only when
  // there are curves and no body items.
  if (!m_bodyItems.empty()) {
    representation = NewShapeRepresentation(kBody, nullptr);
    if (!representation) return nullptr;
    AppendItems(representation, m_bodyItems);
  }
  const auto curves = m_itemsById.find(kBody);
  if (curves != m_itemsById.end() && !curves->second.empty()) {
    if (!representation) representation = NewShapeRepresentation(kBody, kCurveSetType);
    AddCurveSetItems(representation, curves->second);
  }
  if (!representation) return nullptr;
  // A layer is assigned here only when IfcLayeredItem is excluded.
  if (!vgeo::IsClassAllowed(ifc4::IfcLayeredItem::Domain()))
    if (CStyleCache* styles = vgeo::Styles()) styles->AssignRepresentationLayer(representation, false);
  // The type is set last, after every item has been added.
  ShapeRepresentation_SetType(representation);
  return representation;
}
