/*
 * Gives exported representation items a colour and a layer. StyleFromElement and StyleFromBrep
 * read a level and RGB fractions and hand them to StyleItem. StyleItem adds an IfcStyledItem
 * unless a styled layer already shows that colour, and every item of one colour shares one surface
 * style and one style set. When the filter allows IfcLayeredItem, the item joins its level's layer
 * at once. Otherwise a pending record is queued under the item, and AssignRepresentationLayers
 * must be called later, once representations exist, to put whole representations on layers.
 */
#include <velmora/geometry/StyleCache.h>

#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/level.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brepedit.h>
#include <ifc4/IfcColourRgb.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricSetSelect.h>
#include <ifc4/IfcLayeredItem.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcPresentationLayerWithStyle.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcStyleAssignmentSelect.h>
#include <ifc4/IfcStyledItem.h>
#include <ifc4/IfcSurfaceStyle.h>
#include <ifc4/IfcSurfaceStyleElementSelect.h>
#include <ifc4/IfcSurfaceStyleShading.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/VnHelper.h>
#include <velmora/geometry/ExportAccess.h>

namespace {

// Colours closer than this count as one, both as cache keys and when matched against a level's
// colour.
constexpr double kColourTolerance = 1e-7;
constexpr int kLevelColour = -1;
constexpr int kLevelNameSize = 512;

DPoint3d LevelColour(uint32_t level, PlxModelRef* model) {
  DPoint3d rgb;
  vnhelper_GetRBGFractions(kLevelColour, static_cast<int>(level), model, &rgb);
  return rgb;
}

bool LayersCarryStyles() {
  return vgeo::IsClassAllowed(ifc4::IfcPresentationLayerWithStyle::Domain()) &&
         vgeo::IsClassAllowed(ifc4::IfcLayeredItem::Domain());
}

// A layer's select of a representation item or a whole representation.
template <class T>
void AddToLayer(ifc4::IfcPresentationLayerAssignment* layer, T* object) {
  // A null layer, which Layer gives when creation fails, is skipped. The select branch is chosen
  // at compile time: representations fill the representation branch and everything else fills the
  // item branch.
  if (!layer) return;
  ifc4::IfcLayeredItem select = ifc4::IfcLayeredItem::Create(vgeo::Design());
  if constexpr (std::is_base_of_v<ifc4::IfcRepresentation, T>)
    select._IfcRepresentation(object);
  else
    select._IfcRepresentationItem(object);
  layer->init_AssignedItems().push_back(select);
}

}  // namespace

CStyleCache::CStyleCache() : m_surfaceStyles(kColourTolerance), m_styleSets(kColourTolerance) {}
CStyleCache::~CStyleCache() = default;

void CStyleCache::StyleFromElement(const KCElementDescr* element, ifc4::IfcRepresentationItem* item) {
  while (element && hsaElement_getType(&element->el) == HSA_CELL_HEADER_ELM) element = element->components;
  if (!element || !item) return;
  uint32_t level = 0;
  int colour = 0, weight = 0, style = 0;
  hsaElement_getProperties(&level, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &element->el);
  hsaElement_getSymbology(&colour, &weight, &style, &element->el);
  DPoint3d rgb;
  // The element's own model resolves the colour index when it has one, and the active model does
  // otherwise.
  vnhelper_GetRBGFractions(colour, static_cast<int>(level), element->modelRef ? element->modelRef : vgeo::ActiveModel(),
                           &rgb);
  StyleItem(level, rgb, item);
}

void CStyleCache::StyleFromBrep(const vnbrep* brep, ifc4::IfcRepresentationItem* item) {
  vnsymbologylist* symbologies = nullptr;
  if (!brep || !item || hsaVNBrep_getSymbology2(brep, &symbologies) != HSA_SUCCESS) return;
  // Only the first symbology counts, and the list is freed on both paths. A failed lookup returns
  // before anything is read.
  if (vnsymbology* s = hsaVNSymbologyList_getSymbology(symbologies, 0)) {
    DPoint3d rgb;
    vnhelper_GetRenderingColor(s, vgeo::ActiveModel(), &rgb);
    const uint32_t level = hsaVNSymbology_getLevel(s);
    hsaVNSymbologyList_free(&symbologies);
    StyleItem(level, rgb, item);
    return;
  }
  hsaVNSymbologyList_free(&symbologies);
}

void CStyleCache::StyleItem(uint32_t level, const DPoint3d& rgb, ifc4::IfcRepresentationItem* item) {
  if (!item) return;
  PlxModelRef* model = vgeo::ActiveModel();
  // A layer with style gives its items its level's colour already.
  const bool sameAsLayer = LayersCarryStyles() && LevelColour(level, model).Distance(rgb) < kColourTolerance;
  // Example: with styled layers allowed, an item on level 5 whose colour is within 1e-7 of level
  // 5's colour gets no IfcStyledItem, while any other colour gets one.
  if (!sameAsLayer) {
    if (RoseAggregate* styles = StyleSet(rgb)) {
      if (auto* styled = ifc4::IfcStyledItem::Create(vgeo::Design())) {
        styled->Item(item);
        styled->Styles(stepkit::typed::SelectAggregate<ifc4::IfcStyleAssignmentSelect>(styles));
      }
    }
  }
  // Items go on the active model's layer for their level. Without IfcLayeredItem the level is
  // queued under the item instead, and an item styled twice queues two records.
  if (vgeo::IsClassAllowed(ifc4::IfcLayeredItem::Domain()))
    AddToLayer(Layer(model, level), item);
  else
    m_pending[item].push_back(Pending{level, model});
}

ifc4::IfcSurfaceStyle* CStyleCache::SurfaceStyle(const DPoint3d& rgb) {
  // FindOrAdd is keyed by the three fractions. Its lambda builds an RGB colour, a shading pointing
  // to it and a style for both sides, or returns null if any of the three fails to create.
  return m_surfaceStyles.FindOrAdd(rgb.x, rgb.y, rgb.z, [&]() -> ifc4::IfcSurfaceStyle* {
    RoseDesign* design = vgeo::Design();
    auto* colour = ifc4::IfcColourRgb::Create(design);
    auto* shading = ifc4::IfcSurfaceStyleShading::Create(design);
    auto* style = ifc4::IfcSurfaceStyle::Create(design);
    if (!colour || !shading || !style) return nullptr;
    colour->Red(rgb.x);
    colour->Green(rgb.y);
    colour->Blue(rgb.z);
    shading->SurfaceColour(colour);
    style->Side(ifc4::IfcSurfaceSide_BOTH);
    ifc4::IfcSurfaceStyleElementSelect element = ifc4::IfcSurfaceStyleElementSelect::Create(design);
    element._IfcSurfaceStyleShading(shading);
    style->init_Styles().push_back(element);
    return style;
  });
}

RoseAggregate* CStyleCache::StyleSet(const DPoint3d& rgb) {
  // Returns null when surface styles are filtered out, and StyleItem then writes no IfcStyledItem.
  // The set takes its type from IfcStyledItem's Styles attribute, looked up once, and holds one
  // select for the colour's surface style.
  if (!vgeo::IsClassAllowed(ifc4::IfcSurfaceStyle::Domain())) return nullptr;
  return m_styleSets.FindOrAdd(rgb.x, rgb.y, rgb.z, [&]() -> RoseAggregate* {
    ifc4::IfcSurfaceStyle* style = SurfaceStyle(rgb);
    if (!style) return nullptr;
    RoseDesign* design = vgeo::Design();
    static RoseDomain* const setType = ifc4::IfcStyledItem::Domain()->FindAttribute("Styles")->Domain();
    RoseAggregate* set = RoseAggregate::Create(setType, design);
    ifc4::IfcStyleAssignmentSelect member = ifc4::IfcStyleAssignmentSelect::Create(design);
    if (!set || !member) return nullptr;
    member._IfcPresentationStyle(style);
    set->AppendSelect(member.get());
    return set;
  });
}

ifc4::IfcPresentationLayerAssignment* CStyleCache::Layer(PlxModelRef* model, uint32_t level) {
  // This is a reference into the two-level map, so the assignments below fill the cache. A failed
  // creation leaves the slot null and is retried on the next call.
  ifc4::IfcPresentationLayerAssignment*& layer = m_layers[model][level];
  if (layer) return layer;
  RoseDesign* design = vgeo::Design();
  PlxModelRef* active = vgeo::ActiveModel();
  if (vgeo::IsClassAllowed(ifc4::IfcPresentationLayerWithStyle::Domain())) {
    auto* styled = ifc4::IfcPresentationLayerWithStyle::Create(design);
    if (!styled) return nullptr;
    styled->LayerOn(ROSE_UNKNOWN);
    styled->LayerFrozen(ROSE_UNKNOWN);
    styled->LayerBlocked(ROSE_UNKNOWN);
    // The level's style is made whatever the filter says of surface styles.
    auto styles = styled->init_LayerStyles();
    // The colour is the level's colour in the active model, even for a layer keyed to another
    // model.
    if (ifc4::IfcSurfaceStyle* style = SurfaceStyle(LevelColour(level, active))) styles.add(style);
    layer = styled;
  } else {
    layer = ifc4::IfcPresentationLayerAssignment::Create(design);
    if (!layer) return nullptr;
  }
  wchar_t name[kLevelNameSize] = L"";
  if (hsaLevel_getName(active, level, name, kLevelNameSize) != HSA_SUCCESS) name[0] = L'\0';
  layer->Name(wcs2ifc_Encode(name, CP_UTF8));
  return layer;
}

void CStyleCache::AssignRepresentationLayers(ifc4::IfcProductDefinitionShape* shape, bool onceOnly) {
  // Acts only on the queued path. When IfcLayeredItem is allowed, items were layered directly and
  // nothing is pending.
  if (!shape || vgeo::IsClassAllowed(ifc4::IfcLayeredItem::Domain())) return;
  const auto representations = shape->Representations();
  for (size_t i = 0; i < representations.size(); ++i)
    AssignRepresentationLayer(rose_cast<ifc4::IfcShapeRepresentation>(representations[i]), onceOnly);
}

void CStyleCache::ClaimPending(RoseObject* item, ifc4::IfcShapeRepresentation* representation, bool onceOnly,
                               bool& stillToAssign) {
  const auto it = m_pending.find(item);
  if (it == m_pending.end()) return;
  // Records are used first in, first out. One is consumed every time the item is met, even after
  // the representation has its layer, so the next representation sharing the item takes the next
  // record.
  const Pending record = it->second.front();
  it->second.erase(it->second.begin());
  if (it->second.empty()) m_pending.erase(it);
  if (!stillToAssign) return;
  // The whole representation goes on the layer of its first item that has a record. Clearing
  // stillToAssign keeps later items from adding it again.
  AddToLayer(Layer(record.model, record.level), representation);
  if (onceOnly) m_assigned.insert(representation);
  stillToAssign = false;
}

void CStyleCache::AssignRepresentationLayer(ifc4::IfcShapeRepresentation* representation, bool onceOnly) {
  if (!representation) return;
  // With onceOnly, a representation layered by an earlier call only consumes records.
  bool stillToAssign = !(onceOnly && m_assigned.count(representation));
  const auto items = representation->Items();
  for (size_t i = 0; i < items.size(); ++i) {
    ifc4::IfcRepresentationItem* item = items[i];
    // For a curve set, records are looked up under its members, reached through each select,
    // rather than under the set itself.
    if (auto* curves = rose_cast<ifc4::IfcGeometricCurveSet>(item)) {
      const auto elements = curves->Elements();
      for (size_t k = 0; k < elements.size(); ++k)
        if (RoseSelect* member = elements[k].get())
          ClaimPending(member->GetObject(), representation, onceOnly, stillToAssign);
    } else {
      ClaimPending(item, representation, onceOnly, stillToAssign);
    }
  }
}
