/*
 * Turns the loose elements left in a frame's chain into bodies. ConvertLeftovers walks the chain
 * and recurses into cell components. Each element of a body type, or a shape when the rule allows
 * it, that yields bodies has them joined into the output list, and is then unlinked from the chain
 * and freed. LeftoverBodies first asks the host for bodies of the element alone. Only when none
 * come back does it fall to the rule's fallback: facets, polygons made into bodies, or nothing.
 */
#include <hostdata/FrameLeftovers.h>

#include <hostdata/ElementTypes.h>
#include <hsa/geom/brepedit.h>
#include <zephrin/VnHelper.h>

namespace hostdata {

namespace {

constexpr int WIRE = 3;

bool IsLeftoverBody(int type, const LeftoverRule& rule) {
  return IsBodyType(type) || (rule.shapes && type == HSA_SHAPE_ELM);
}

vnbreplist* WithoutBodyOf(const KCElementDescr& alone, const LeftoverRule& rule) {
  vnbreplist* bodies = nullptr;
  if (rule.withoutBody == LeftoverRule::kNothing) return nullptr;
  if (rule.withoutBody == LeftoverRule::kFacets) {
    if (hsaVNBrepList_constructFacettedFromElmDscr(&bodies, &alone, rule.tolerance) != HSA_SUCCESS)
      hsaVNBrepList_free(&bodies);
    return bodies;
  }
  vnpolylist* polygons = nullptr;
  if (hsaVNPolyList_constructFromDescr(&polygons, &alone, rule.tolerance) != HSA_SUCCESS ||
      hsaVNBrepList_constructFromPolyList(&bodies, &polygons, 0) != HSA_SUCCESS || !bodies ||
      hsaVNBrepList_getCount(bodies) == 0)
    hsaVNBrepList_free(&bodies);
  hsaVNPolyList_free(&polygons);
  return bodies;
}

}  // namespace

vnbreplist* LeftoverBodies(const KCElementDescr& element, PlxModelRef* model, const LeftoverRule& rule) {
  KCElementDescr alone = element;  // the host sees this element only
  alone.next = nullptr;
  vnbreplist* bodies = nullptr;
  if (hsaVNBrepList_constructFromElmdscr2(&bodies, &alone, model) != HSA_SUCCESS) hsaVNBrepList_free(&bodies);
  // For a complex shape, wire bodies are stripped so only surfaces and solids count; if none
  // remain, the fallback applies.
  if (bodies && element.el.type == HSA_COMPLEX_SHAPE_ELM) hsaVNBrepList_stripBrepsByType(bodies, WIRE);
  if (bodies && hsaVNBrepList_getCount(bodies) > 0) return bodies;
  hsaVNBrepList_free(&bodies);
  return WithoutBodyOf(alone, rule);
}

void ConvertLeftovers(vnbreplist*& into, KCElementDescr*& chain, PlxModelRef* model, const LeftoverRule& rule) {
  // link points at the pointer holding the current element, so unlinking it rewrites the chain
  // head or the previous element's next in place.
  KCElementDescr** link = &chain;
  while (KCElementDescr* element = *link) {
    if (element->el.type == HSA_CELL_HEADER_ELM) {
      ConvertLeftovers(into, element->components, model, rule);
    } else if (vnbreplist* bodies =
                   IsLeftoverBody(element->el.type, rule) ? LeftoverBodies(*element, model, rule) : nullptr) {
      vnhelper_BrepList_join(&into, &bodies);
      *link = element->next;
      element->next = nullptr;
      hsaElmdscr_freeAll(&element);
      continue;
    }
    link = &element->next;
  }
}

}  // namespace hostdata
