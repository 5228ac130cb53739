// Representations of products: found by identifier and type, made with their
// context, assigned to the presentation layers of host levels; items styled
// from host breps and read back into host symbology.
#include <cstring>
#include <strings.h>
#include <string>

#include <hsa/core/level.h>
#include <hsa/core/model.h>
#include <hsa/framework/props.h>
#include <hsa/core/element.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/Selects.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcGeometricSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcLayeredItem.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcPresentationLayerAssignment.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcStyledItem.h"

namespace ifc2x3 {

namespace {

// The match is exact and case-sensitive. A null text never matches.
bool Is(const char* text, const char* expected) { return text && std::strcmp(text, expected) == 0; }

// Identifier and type of a solid body, as written here or by other tools.
bool IsBodyIdentifier(const char* identifier) {
  // A representation without an identifier is taken as a body, so only a named non-body identifier
  // excludes it.
  return !identifier || Is(identifier, "Body") || Is(identifier, "SlabBody");
}
// These types are compared exactly; a null type is never a solid body.
bool IsSolidBodyType(const char* type) { return Is(type, "Clipping") || Is(type, "SweptSolid") || Is(type, "CSG"); }

// The first representation accepted by the test, walked in order.
template <class Test>
VNTarquenResult FindFirst(const IfcProductRepresentation* shape, IfcRepresentation** out, Test test) {
  // *out is cleared first, so on failure it is null. Null entries are skipped, and the first
  // representation in order that passes the test wins.
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  const auto representations = shape->Representations();
  for (size_t i = 0; i < representations.size(); ++i) {
    IfcRepresentation* representation = representations[i];
    if (representation && test(representation)) {
      *out = representation;
      return VNTarquen_SUCCESS;
    }
  }
  return VNTarquen_FAILURE;
}

// A mapped item showing a solid body.
bool MapsSolidBody(IfcRepresentationItem* item) {
  // Only one level of mapping is followed: item, mapping source, mapped representation. That
  // representation needs a type, and a null identifier counts as a body.
  auto* mapped = rose_cast<IfcMappedItem>(item);
  IfcRepresentationMap* source = mapped ? mapped->MappingSource() : nullptr;
  IfcRepresentation* inner = source ? source->MappedRepresentation() : nullptr;
  return inner && inner->RepresentationType() && IsBodyIdentifier(inner->RepresentationIdentifier()) &&
         IsSolidBodyType(inner->RepresentationType());
}

// What representations are for, by identifier and type as the writers name them. A drawing is
// curves, points or a box of a plane or a footprint; a body is solids or surfaces.
enum class Drawn { kUnknown, kBody, kDrawing };

struct NamedRole {
  const char* name;
  Drawn drawn;
};

// Every entry here is a drawing, so an identifier can make a representation a drawing but never a
// body.
constexpr NamedRole kIdentifiers[] = {
    {"Axis", Drawn::kDrawing},       {"FootPrint", Drawn::kDrawing},   {"Plan", Drawn::kDrawing},
    {"Annotation", Drawn::kDrawing}, {"Profile", Drawn::kDrawing},     {"Box", Drawn::kDrawing},
    {"Reference", Drawn::kDrawing},  {"Clearance", Drawn::kDrawing},   {"SurveyPoints", Drawn::kDrawing},
    {"CoG", Drawn::kDrawing},        {"WalkingLine", Drawn::kDrawing},
};

// Types are matched without case, so "brep" counts as "Brep".
constexpr NamedRole kTypes[] = {
    {"SweptSolid", Drawn::kBody},
    {"AdvancedSweptSolid", Drawn::kBody},
    {"Clipping", Drawn::kBody},
    {"CSG", Drawn::kBody},
    {"Brep", Drawn::kBody},
    {"SurfaceModel", Drawn::kBody},
    {"SolidModel", Drawn::kBody},
    {"SectionedSpine", Drawn::kBody},
    {"Curve2D", Drawn::kDrawing},
    {"Curve3D", Drawn::kDrawing},
    {"Curve", Drawn::kDrawing},
    {"GeometricSet", Drawn::kDrawing},
    {"GeometricCurveSet", Drawn::kDrawing},
    {"Annotation2D", Drawn::kDrawing},
    {"Point", Drawn::kDrawing},
    {"PointCloud", Drawn::kDrawing},
    {"BoundingBox", Drawn::kDrawing},
};

template <size_t N>
Drawn Lookup(const NamedRole (&table)[N], const char* name) {
  // A linear search without case. A null or unlisted name gives kUnknown.
  if (!name) return Drawn::kUnknown;
  for (const NamedRole& row : table)
    if (strcasecmp(row.name, name) == 0) return row.drawn;
  return Drawn::kUnknown;
}

// Maps are followed this deep to find what they draw.
constexpr int kMaxMapDepth = 8;

// A drawing identifier decides first (a plan of mapped solids is a plan), then the type; a map
// draws what the representations it maps draw, a body when one of them does.
Drawn DrawnBy(IfcRepresentation* representation, int depth) {
  // Depth starts at 0, so a chain of maps is followed through at most nine representations. A map
  // that maps itself ends there as kUnknown instead of recursing forever.
  if (!representation || depth > kMaxMapDepth) return Drawn::kUnknown;
  // With identifier "Plan" and type "SweptSolid", this returns kDrawing before the type is looked
  // at.
  if (Lookup(kIdentifiers, representation->RepresentationIdentifier()) == Drawn::kDrawing) return Drawn::kDrawing;
  const char* type = representation->RepresentationType();
  // Any type except a mapped representation is decided by the table alone, for example "Brep"
  // gives kBody and a null type gives kUnknown.
  if (!type || strcasecmp(type, "MappedRepresentation") != 0) return Lookup(kTypes, type);
  Drawn drawn = Drawn::kUnknown;
  const auto items = representation->Items();
  // The loop stops at the first body. A drawing is kept, but a later body replaces it, and unknown
  // results never overwrite. Items that map Curve2D and then SweptSolid give kBody. Items that are
  // not mapped items give kUnknown.
  for (size_t i = 0; i < items.size() && drawn != Drawn::kBody; ++i) {
    auto* mapped = rose_cast<IfcMappedItem>(items[i]);
    IfcRepresentationMap* source = mapped ? mapped->MappingSource() : nullptr;
    const Drawn inner = DrawnBy(source ? source->MappedRepresentation() : nullptr, depth + 1);
    if (inner != Drawn::kUnknown) drawn = inner;
  }
  return drawn;
}

// The styled items that name this item in their Item attribute.
std::vector<RoseObject*> StyledItemsOf(const IfcRepresentationItem* item) {
  return item->UsedIn(IfcStyledItem::Domain(), "Item");
}

// The layer assignments that list this representation among their AssignedItems.
std::vector<RoseObject*> LayersOf(const IfcRepresentation* representation) {
  return representation->UsedIn(IfcPresentationLayerAssignment::Domain(), "AssignedItems");
}

// The point, curve or surface a geometric set holds.
IfcRepresentationItem* SelectedItem(const IfcGeometricSetSelect& element) {
  // Gives null when the select is empty or holds something other than a representation item.
  RoseSelect* raw = element.get();
  return raw ? rose_cast<IfcRepresentationItem>(raw->GetObject()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lookups.

}  // namespace ifc2x3

// True only for kBody. A drawing, an unknown kind and a null representation all give false.
bool Representation_drawsBody(ifc2x3::IfcRepresentation* representation) {
  return ifc2x3::DrawnBy(representation, 0) == ifc2x3::Drawn::kBody;
}

namespace ifc2x3 {

// The type argument is ignored: the first representation whose identifier matches exactly is
// returned, or null when none matches.
IfcRepresentation* IfcProductRepresentation::FindRepresentation(const char* identifier, const char*) {
  IfcRepresentation* found = nullptr;
  FindFirst(this, &found, [&](IfcRepresentation* r) { return Is(r->RepresentationIdentifier(), identifier); });
  return found;
}

// A representation that is directly a solid body wins at once, even if a mapped one came earlier.
// Failing that, the last mapped representation with an item mapping a solid body is given. For
// example, [Mapped A, Body B] gives B, and [Mapped A, Mapped C] gives C.
VNTarquenResult IfcProductRepresentation::FindBodyRepresentation(IfcRepresentation** out) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  IfcRepresentation* candidate = nullptr;
  const auto representations = Representations();
  for (size_t i = 0; i < representations.size(); ++i) {
    IfcRepresentation* representation = representations[i];
    const char* type = representation ? representation->RepresentationType() : nullptr;
    if (!type) continue;
    if (IsBodyIdentifier(representation->RepresentationIdentifier()) && IsSolidBodyType(type)) {
      *out = representation;
      return VNTarquen_SUCCESS;
    }
    // A mapped representation is only looked into after the direct body test has failed for it.
    if (!Is(type, "MappedRepresentation")) continue;
    const auto items = representation->Items();
    for (size_t k = 0; k < items.size(); ++k)
      if (MapsSolidBody(items[k])) {
        candidate = representation;
        break;
      }
  }
  *out = candidate;
  return candidate ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcProductRepresentation::FindAxisRepresentation(IfcRepresentation** out) {
  // Both texts must match exactly: identifier "WallAxis" or "Axis", and type "Curve2D" or
  // "GeometricSet".
  return FindFirst(this, out, [](IfcRepresentation* r) {
    const char* identifier = r->RepresentationIdentifier();
    const char* type = r->RepresentationType();
    return (Is(identifier, "WallAxis") || Is(identifier, "Axis")) && (Is(type, "Curve2D") || Is(type, "GeometricSet"));
  });
}

VNTarquenResult IfcProductRepresentation::FindBoundingBoxRepresentation(IfcRepresentation** out) {
  // Only the type is tested, whatever the identifier.
  return FindFirst(this, out, [](IfcRepresentation* r) { return Is(r->RepresentationType(), "BoundingBox"); });
}

VNTarquenResult IfcProductRepresentation::FindBrepRepresentation(IfcRepresentation** out) {
  // The first representation of type "Brep" or "SurfaceModel", whatever its identifier, is
  // returned.
  return FindFirst(this, out, [](IfcRepresentation* r) {
    return Is(r->RepresentationType(), "Brep") || Is(r->RepresentationType(), "SurfaceModel");
  });
}

// If the representation found is not a shape representation, rose_cast gives null and no new
// representation is added.
IfcShapeRepresentation* IfcProductDefinitionShape::GetOrAddShapeRepresentation(const char* identifier,
                                                                               const char* type) {
  // An existing representation of the identifier keeps its own type.
  if (IfcRepresentation* found = FindRepresentation(identifier, type)) return rose_cast<IfcShapeRepresentation>(found);
  return AddShapeRepresentation(identifier, type);
}

// Returns null, and adds nothing, when the representation cannot be created. Identifier and type
// are set only when given.
IfcShapeRepresentation* IfcProductDefinitionShape::AddShapeRepresentation(const char* identifier, const char* type) {
  auto* representation = IfcShapeRepresentation::Create(Design());
  if (!representation) return nullptr;
  if (identifier) representation->RepresentationIdentifier(identifier);
  if (type) representation->RepresentationType(type);
  // The items list is set up empty, so callers can push items at once.
  representation->init_Items();
  // The context is chosen from the identifier, so this must come after the identifier is set.
  representation->SetContextFromIdentifier();
  init_Representations().push_back(representation);
  return representation;
}

// ---------------------------------------------------------------------------
// Layers.

IfcPresentationLayerAssignment* IfcPresentationLayerAssignment::FindOrCreateForLevel(uint32_t levelId,
                                                                                     PlxModelRef* model) {
  // Needs the current model's design. Without a current model or design, no layer is found or
  // made.
  VNTarquenModel* current = CurrentModelContext_get()->model;
  RoseDesign* design = current ? current->design : nullptr;
  if (!design) return nullptr;
  wchar_t name[512];  // the host writes the name with its end
  // Uses the given model, or the active one when none is given. If the host fails, the name is
  // emptied, so the layer found or made is the one named "".
  if (hsaLevel_getName(model ? model : hsaModelRef_getActive(), levelId, name, 512) != 0) name[0] = L'\0';
  // The end is forced in case the host fills all 512 characters.
  name[511] = L'\0';
  const std::string utf8 = pw::ToUtf8(name);
  // Every layer assignment in the design is checked in turn, and the first with exactly this name
  // is reused. Otherwise a new one is made with the level's name, so each level name has one
  // layer.
  RoseCursor layers(design, Domain());
  while (RoseObject* object = layers.Next())
    if (auto* layer = rose_cast<IfcPresentationLayerAssignment>(object); layer && Is(layer->Name(), utf8.c_str()))
      return layer;
  auto* layer = Create(design);
  if (layer) layer->Name(utf8);
  return layer;
}

namespace {

// Adds a layered item without checking existing assignments; callers that need that check go
// through AssignLayer.
VNTarquenResult PutOnLayer(IfcRepresentation* representation, uint32_t level, PlxModelRef* model) {
  IfcPresentationLayerAssignment* layer = IfcPresentationLayerAssignment::FindOrCreateForLevel(level, model);
  if (!layer) return VNTarquen_FAILURE;
  IfcLayeredItem item = IfcLayeredItem::Create(representation->Design());
  Select_setEntity(item, IfcRepresentation::Domain(), representation);
  layer->init_AssignedItems().push_back(item);
  return VNTarquen_SUCCESS;
}

}  // namespace

VNTarquenResult IfcRepresentation::AssignLayer(uint32_t level, PlxModelRef* model) {
  // A representation goes onto one layer only, whatever its item count: a
  // second assignment would repeat it in a set or put it on two layers.
  if (!LayersOf(this).empty()) return VNTarquen_SUCCESS;
  return PutOnLayer(this, level, model);
}

VNTarquenResult IfcRepresentation::AssignLayerFromBrep(vnbrep* brep, PlxModelRef* model) {
  return AssignLayerFromBrep(brep, model, false);
}

// The status of reading the brep's symbology is returned when it fails. Once it is read, success
// is returned whatever the layer assignment gives.
VNTarquenResult IfcRepresentation::AssignLayerFromBrep(vnbrep* brep, PlxModelRef* model, bool onNoLayerYet) {
  uint32_t level = 0;
  const StatusInt status = hsaVNBrep_getSymbology(brep, nullptr, nullptr, nullptr, &level);
  if (status != 0) return status;
  // One made just now skips the look-up of its layers: asking for referrers keeps the design's
  // index of them for every instance from then on.
  if (onNoLayerYet)
    PutOnLayer(this, level, model);
  else
    AssignLayer(level, model);
  return VNTarquen_SUCCESS;
}

// A one-entry symbology list is made only to receive the lines' single symbology, and it is freed
// on every path after it is made. The layer is assigned only when that read succeeds, and the
// read's status is returned.
VNTarquenResult IfcRepresentation::AssignLayerFromLineList(vnlinelist* lines, PlxModelRef* model) {
  if (!lines) return VNTarquen_FAILURE;
  vnsymbologylist* symbology = nullptr;
  if (hsaVNSymbologyList_construct(&symbology) != 0) return VNTarquen_FAILURE;
  vnsymbology* single = hsaVNSymbologyList_getSymbology(symbology, 0);
  const StatusInt status = hsaVNLineList_getSymbologySingle(lines, single);
  if (status == 0) AssignLayer(hsaVNSymbology_getLevel(single), model);
  hsaVNSymbologyList_free(&symbology);
  return status;
}

// Only the first layer the representation is on counts. A layer without a name, or an empty one,
// fails.
VNTarquenResult IfcRepresentation::GetLayerSymbology(vnsymbologylist* out) {
  const std::vector<RoseObject*> layers = LayersOf(this);
  auto* layer = layers.empty() ? nullptr : rose_cast<IfcPresentationLayerAssignment>(layers.front());
  const char* name = layer ? layer->Name() : nullptr;
  if (!name || !*name || !out) return VNTarquen_FAILURE;
  std::wstring wide = pw::FromUtf8(name);
  // The name is cut to 512 wide characters, and characters a host level name cannot hold are
  // replaced in place before it is set.
  if (wide.size() > 512) wide.resize(512);
  hsaLevelName_replaceInvalidCharacters(wide.data());
  return hsaVNSymbology_setLevelNameWideCharString(hsaVNSymbologyList_getSymbology(out, 0), wide.c_str());
}

bool IfcRepresentation::IsUsedByRepresentationMap() {
  return !UsedIn(IfcRepresentationMap::Domain(), "MappedRepresentation").empty();
}

// ---------------------------------------------------------------------------
// Styles of items.

VNTarquenResult IfcRepresentationItem::AddStyledItemFromBrep(vnbrep* brep, PlxModelRef* model) {
  // The new styled item refers to this item through Item; success is returned whatever styling the
  // brep gives.
  auto* styled = IfcStyledItem::Create(Design());
  styled->Item(this);
  styled->AddSurfaceStyleFromBrep(brep, model);
  return VNTarquen_SUCCESS;
}

// A styled item is made only when the given type is IfcStyledItem or one of its subtypes. The
// layer step is independent: it needs withLayer and an element. It does not check for an existing
// assignment, so each call appends another layered item.
void IfcRepresentationItem::AddStyleAndLayerFromElement(KCElementDescr* element, RoseDomain* styledItemType,
                                                        bool withLayer) {
  if (styledItemType && styledItemType->IsSubtypeOf(IfcStyledItem::Domain())) {
    if (auto* styled = rose_cast<IfcStyledItem>(RoseObject::Create(styledItemType, Design()))) {
      styled->Item(this);
      styled->AddCurveStyleFromElement(element);
    }
  }
  if (!withLayer || !element) return;
  IfcPresentationLayerAssignment* layer =
      IfcPresentationLayerAssignment::FindOrCreateForLevel(element->el.level, element->modelRef);
  if (!layer) return;
  IfcLayeredItem item = IfcLayeredItem::Create(Design());
  item._IfcRepresentationItem(this);
  layer->init_AssignedItems().push_back(item);
}

// An item is styled when a styled item names it. A geometric set also counts when any of its
// elements is styled, which recurses through nested sets.
bool IfcRepresentationItem::IsStyled() {
  if (!StyledItemsOf(this).empty()) return true;
  auto* set = rose_cast<IfcGeometricSet>(this);
  const auto elements = set ? set->Elements() : decltype(set->Elements())();
  for (size_t i = 0; i < elements.size(); ++i)
    if (auto* element = SelectedItem(elements[i]); element && element->IsStyled()) return true;
  return false;
}

// Only the items of the mapped representation are checked, one level deep, and only for styled
// items that name them directly.
bool IfcMappedItem::IsStyled() {
  IfcRepresentationMap* source = MappingSource();
  IfcRepresentation* inner = source ? source->MappedRepresentation() : nullptr;
  const auto items = inner ? inner->Items() : decltype(inner->Items())();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] && !StyledItemsOf(items[i]).empty()) return true;
  return false;
}

// Each styled item writes into out in turn, and the result of the last one is returned. An item
// without styled items fails.
VNTarquenResult IfcRepresentationItem::GetSymbology(vnsymbologylist* out) {
  VNTarquenResult result = VNTarquen_FAILURE;
  for (RoseObject* object : StyledItemsOf(this))
    if (auto* styled = rose_cast<IfcStyledItem>(object)) result = styled->GetSymbology(out);
  return result;
}

VNTarquenResult IfcRepresentationItem::GetTextParams(TextSizeParam* size, TextParamWide* params) {
  VNTarquenResult result = VNTarquen_FAILURE;
  for (RoseObject* object : StyledItemsOf(this))
    if (auto* styled = rose_cast<IfcStyledItem>(object)) result = styled->GetTextParams(size, params);
  return result;
}

}  // namespace ifc2x3

// The first brep of type 1 or 2 is chosen. If there is none, the list's first brep is used.
vnbrep* PickStyleBrep(vnbreplist* breps) {
  for (vnbrep* brep = hsaVNBrepList_getNext(breps, nullptr); brep; brep = hsaVNBrepList_getNext(breps, brep))
    if (const int type = hsaVNBrep_getType(brep); type == 1 || type == 2) return brep;
  return hsaVNBrepList_getBrep(breps, 0);
}
