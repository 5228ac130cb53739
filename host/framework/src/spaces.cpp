// Spaces, stairs and roofs.
#include <cmath>

#include <hsa/framework/handles.h>

#include <hsa/framework/internal/objects.h>

using namespace hsa::fw;
using hsa::core::Data;
using hsa::core::PointJson;
using hsa::core::ReadPoint;

// height is filled on demand by hsaVNFlight_getTemplateRiser.
struct vnriser {
  double height = 0;
};
struct vnflight {
  // A copy of one entry of the stair's "flights" array, paired with the staircase's origin.
  ojson j;
  Origin origin;
  vnriser riser;
};
struct vnflightlist : OwningList<vnflight> {};
struct vnlanding {
  ojson j;
  Origin origin;
};
struct vnlandinglist : OwningList<vnlanding> {};

// Nothing is copied per stringer: the list is a view over a JSON array, and Count is that array's
// size.
struct vnstringerlist : ListBase {
  ojson j;  // the stair's stringers
  int Count() const override { return static_cast<int>(j.size()); }
};

struct vnstaircase {
  ojson j;
  Origin origin;
  // flights, landings and stringers are derived from j by Fill and must be refilled after j
  // changes.
  vnflightlist flights;
  vnlandinglist landings;
  vnstringerlist stringers;
};
struct vnstaircaselist : OwningList<vnstaircase> {};

struct vnroof {
  ojson j;
  Origin origin;
};
struct vnrooflist : OwningList<vnroof> {};

namespace {
template <class T>
void FreeHandle(T** p) {
  if (!p) return;
  delete *p;
  *p = nullptr;
}

// Size-query protocol. With a null buffer or a *n that is too small, *n is set to the count needed
// and an error is returned. For example, a 5-point outline with *n of 3 sets *n to 5. A missing or
// unreadable key fails and leaves *n unchanged.
StatusInt Points(const ojson& j, const char* key, DPoint3d* points, int* n) {
  std::vector<DPoint3d> pts;
  if (!n || !j.contains(key) || !hsa::core::ReadPoints(j[key], pts)) return HSA_ERROR;
  const int need = static_cast<int>(pts.size());
  if (!points || *n < need) {
    *n = need;
    return HSA_ERROR;
  }
  std::copy(pts.begin(), pts.end(), points);
  *n = need;
  return HSA_SUCCESS;
}

// A record's own symbology, else that of its element.
StatusInt Symbology(const ojson& j, const Origin& o, int* colour, int* style, int* weight, uint32_t* level) {
  // The fallback is per field: a symbology object without "weight" still takes the weight from the
  // origin.
  const ojson* s = j.contains("symbology") && j["symbology"].is_object() ? &j["symbology"] : nullptr;
  if (colour) *colour = s ? s->value("colour", o.colour) : o.colour;
  if (style) *style = s ? s->value("style", o.style) : o.style;
  if (weight) *weight = s ? s->value("weight", o.weight) : o.weight;
  if (level) *level = s ? s->value("level", o.level) : o.level;
  return HSA_SUCCESS;
}

// Walks the descriptor chain through next and takes every element that carries the key, copying
// its record and origin. If none is found it returns an error and leaves *out unchanged.
template <class List, class Item>
StatusInt Collect(const KCElementDescr* descr, const char* key, List** out) {
  if (!out || !descr) return HSA_ERROR;
  auto l = std::make_unique<List>();
  for (const KCElementDescr* d = descr; d; d = d->next)
    if (const ojson* r = Record(d, key)) {
      auto item = std::make_unique<Item>();
      item->j = *r;
      item->origin = OriginOf(d);
      l->items.push_back(std::move(item));
    }
  if (l->items.empty()) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}
}  // namespace

// Spaces.
StatusInt hsaVNSpaceList_constructFromElmdscr(vnspacelist** out, const KCElementDescr* descr) {
  return Collect<vnspacelist, vnspace>(descr, "space", out);
}

vnspace* hsaVNSpaceList_getSpace(vnspacelist* list, int index) { return list ? list->At(index) : nullptr; }

// The int argument is ignored.
StatusInt hsaVNElmdscr_getSpaceNode(const KCElementDescr* descr, vnspacelist** out, int) {
  return hsaVNSpaceList_constructFromElmdscr(out, descr);
}

StatusInt hsaVNElemHandle_getSpaceNode(const Corvane::PlxPlatform::ElementHandle& element, vnspacelist** out) {
  return hsaVNSpaceList_constructFromElmdscr(out, element.GetElementDescrCP());
}
void hsaVNSpaceList_free(vnspacelist** list) { FreeHandle(list); }

vnspace* hsaVNSpace_construct(int spaceType, const DPoint3d* footprint, int n, double height) {
  // Requires a type from 1 to 3, at least three footprint points and a finite positive height. The
  // origin stays default, so getModelRef is null until addSpace succeeds.
  if (spaceType < 1 || spaceType > 3 || !footprint || n < 3 || !std::isfinite(height) || height <= 0) return nullptr;
  auto* s = new vnspace;
  ojson pts = ojson::array();
  for (int i = 0; i < n; ++i) pts.push_back(PointJson(footprint[i]));
  s->j = ojson{{"spaceType", spaceType}, {"footprint", std::move(pts)}, {"height", height}};
  return s;
}

void hsaVNSpace_free(vnspace** s) { FreeHandle(s); }
PlxModelRef* hsaVNSpace_getModelRef(const vnspace* s) { return s ? s->origin.model : nullptr; }
uint64_t hsaVNSpace_getElementIdFromPath(const vnspace* s) { return s ? s->origin.elementId : 0; }
// A record without "spaceType" reads as type 1.
int hsaVNSpace_getType(const vnspace* s) { return s ? s->j.value("spaceType", 1) : 0; }

StatusInt hsaVNSpace_getHeight(const vnspace* s, double* height) {
  if (!s || !height || !s->j.contains("height")) return HSA_ERROR;
  *height = Num(s->j, "height", 0);
  return HSA_SUCCESS;
}

StatusInt hsaVNSpace_getFootprint(const vnspace* s, DPoint3d* points, int* n) {
  return s ? Points(s->j, "footprint", points, n) : HSA_ERROR;
}

StatusInt hsaVNSpace_getSymbology(const vnspace* s, int* colour, int* style, int* weight, uint32_t* level) {
  // An empty record is passed, so a space always reports its element's symbology.
  return s ? Symbology(ojson::object(), s->origin, colour, style, weight, level) : HSA_ERROR;
}

// Annotation origin and association are not kept by the substitute: only clearing them is asked for.
StatusInt hsaVNSpace_setAnnotOrigin(vnspace* s, const DPoint3d* origin) {
  // A null origin succeeds, and any non-null origin returns an error.
  return s && !origin ? HSA_SUCCESS : HSA_ERROR;
}
StatusInt hsaVNSpace_setAssociation(vnspace* s, const void* association) {
  return s && !association ? HSA_SUCCESS : HSA_ERROR;
}

// Wraps the record in a new space cell and adds it to the model. The local descriptor chain is
// freed whatever the result. Only on success is the origin updated, so that getModelRef and
// getElementIdFromPath report the added element.
StatusInt hsaVNModelRef_addSpace(PlxModelRef* model, vnspace* s) {
  hsa::core::Model* m = ModelOf(model);
  if (!s || !Writable(m)) return HSA_ERROR;
  KCElementDescr* d = FrameworkCell(s->origin, "space", L"Space", L"Room");
  Data(d)["space"] = s->j;
  uint64_t id = 0;
  const StatusInt st = hsaElmdscr_add(d, m, &id, nullptr);
  hsa::core::FreeChain(d);
  if (st != HSA_SUCCESS) return HSA_ERROR;
  s->origin.model = m;
  s->origin.elementId = id;
  return HSA_SUCCESS;
}

// Stairs.
namespace {
// Rebuilds the derived lists from s.j. Each flight and landing gets its own JSON copy plus the
// staircase origin. Stringers are taken only when "stringers" is an array.
void Fill(vnstaircase& s) {
  s.stringers.j = s.j.contains("stringers") && s.j["stringers"].is_array() ? s.j["stringers"] : ojson::array();
  s.flights.items.clear();
  s.landings.items.clear();
  if (s.j.contains("flights"))
    for (const auto& f : s.j["flights"])
      s.flights.items.push_back(std::make_unique<vnflight>(vnflight{f, s.origin, {}}));
  if (s.j.contains("landings"))
    for (const auto& l : s.j["landings"])
      s.landings.items.push_back(std::make_unique<vnlanding>(vnlanding{l, s.origin}));
}
}  // namespace

namespace hsa::fw {
// Gives callers a mutable record. After editing it, RefillStair must be called, and that refill
// destroys any flight or landing pointers obtained before it.
ojson* StairRecord(vnstaircase* s) { return s ? &s->j : nullptr; }
void RefillStair(vnstaircase* s) {
  if (s) Fill(*s);
}
}  // namespace hsa::fw

StatusInt hsaVNStairCaseList_constructFromElmdscr(vnstaircaselist** out, const KCElementDescr* descr) {
  const StatusInt s = Collect<vnstaircaselist, vnstaircase>(descr, "stair", out);
  if (s == HSA_SUCCESS)
    for (auto& st : (*out)->items) Fill(*st);
  return s;
}

vnstaircase* hsaVNStairCaseList_getStairCase(vnstaircaselist* list, int index) {
  return list ? list->At(index) : nullptr;
}

// Each stair is transformed in its record and then refilled, so flight and landing handles taken
// earlier become dangling.
StatusInt hsaVNStairCaseList_transform(vnstaircaselist* list, const Transform* t) {
  if (!list || !t) return HSA_ERROR;
  for (auto& s : list->items) {
    TransformRecord(s->j, *t);
    Fill(*s);
  }
  return HSA_SUCCESS;
}

namespace {
// Recipes through a transient form element, so that they carry the stair part's symbology and model.
StatusInt RecipesOf(ojson recipes, const Origin& origin, vnformrecipelist** out) {
  // The casts narrow to the element's field widths. A by-level colour or weight of -1 is stored as
  // 255 in the uint8_t fields.
  KCElementDescr* d = hsa::core::NewDescr(2);
  d->modelRef = origin.model;
  d->el.id = origin.elementId;
  d->el.level = origin.level;
  d->el.colour = static_cast<uint8_t>(origin.colour);
  d->el.style = static_cast<int8_t>(origin.style);
  d->el.weight = static_cast<uint8_t>(origin.weight);
  hsa::core::Data(d)["form"] = ojson{{"recipes", std::move(recipes)}};
  const StatusInt s = hsaVNFormRecipeList_constructFromElmdscr(out, d);
  hsa::core::FreeChain(d);
  return s;
}
}  // namespace

void hsaVNStairCaseList_free(vnstaircaselist** list) { FreeHandle(list); }
vnflightlist* hsaVNStairCase_getFlightList(vnstaircase* s) {
  // An empty list is reported as null rather than as a list with no items.
  return s && !s->flights.items.empty() ? &s->flights : nullptr;
}
vnlandinglist* hsaVNStairCase_getLandingList(vnstaircase* s) {
  return s && !s->landings.items.empty() ? &s->landings : nullptr;
}
vnstringerlist* hsaVNStairCase_getStringerList(vnstaircase* s) {
  return s && s->stringers.Count() ? &s->stringers : nullptr;
}

StatusInt hsaVNStringerList_getStringer(const vnstringerlist* list, int index, int* side, double* height,
                                        double* thickness) {
  if (!list || index < 0 || index >= list->Count()) return HSA_ERROR;
  const ojson& st = list->j[index];
  const std::string sd = st.value("side", std::string());
  // "left" maps to 1 and "right" to 2. A missing or any other side maps to 0.
  if (side) *side = sd == "left" ? 1 : sd == "right" ? 2 : 0;
  if (height) *height = Num(st, "height", 0);
  if (thickness) *thickness = Num(st, "thickness", 0);
  return HSA_SUCCESS;
}

namespace {
StatusInt PartOf(const vnstaircase* s, const char* key, vnpartref** out) {
  if (!s || !out || !s->j.contains(key)) return HSA_ERROR;
  *out = new vnpartref{WText(s->j[key], "family"), WText(s->j[key], "part")};
  return HSA_SUCCESS;
}
}  // namespace

StatusInt hsaVNStairCase_getPartRef(const vnstaircase* s, vnpartref** out) { return PartOf(s, "part", out); }
StatusInt hsaVNStairCase_getLandingPartRef(const vnstaircase* s, vnpartref** out) {
  return PartOf(s, "landingPart", out);
}

vnflight* hsaVNFlightList_getFlight(vnflightlist* list, int index) { return list ? list->At(index) : nullptr; }
vnlanding* hsaVNLandingList_getLanding(vnlandinglist* list, int index) { return list ? list->At(index) : nullptr; }

StatusInt hsaVNFlight_getPoints(const vnflight* f, DPoint3d* p1, DPoint3d* p2) {
  DPoint3d a, b;
  // Both points must read. Neither output is written unless both p1 and p2 were read.
  if (!f || !ReadPoint(f->j.value("p1", ojson()), a) || !ReadPoint(f->j.value("p2", ojson()), b)) return HSA_ERROR;
  if (p1) *p1 = a;
  if (p2) *p2 = b;
  return HSA_SUCCESS;
}

double hsaVNFlight_getLength(const vnflight* f) {
  DPoint3d a, b;
  if (hsaVNFlight_getPoints(f, &a, &b) != HSA_SUCCESS) return 0;
  // Only the plan distance is measured: p1 (0,0,0) and p2 (3,4,2) give 5, and the rise in z is
  // ignored.
  return std::hypot(b.x - a.x, b.y - a.y);  // run in plan
}

double hsaVNFlight_getWidth(const vnflight* f) { return f ? Num(f->j, "width", 0) : 0; }
int hsaVNFlight_getRiserCount(const vnflight* f) { return f ? f->j.value("risers", 0) : 0; }
// Without a count, a flight has one tread fewer than risers (the top riser lands on the floor).
int hsaVNFlight_getTreadCount(const vnflight* f) {
  if (!f) return 0;
  // For example, 12 risers and no "treads" give 11 treads. Zero risers give 0 through the max.
  return f->j.contains("treads") ? f->j["treads"].get<int>() : std::max(0, hsaVNFlight_getRiserCount(f) - 1);
}
vnriser* hsaVNFlight_getTemplateRiser(vnflight* f) {
  if (!f || !f->j.contains("riserHeight")) return nullptr;
  // Re-read from the record on each call. The returned pointer lives inside the flight and stays
  // valid only as long as the flight.
  f->riser.height = Num(f->j, "riserHeight", 0);
  return &f->riser;
}
double hsaVNRiser_getActualHeight(const vnriser* r) { return r ? r->height : 0; }
double hsaVNFlight_getTreadDepth(const vnflight* f) { return f ? Num(f->j, "treadDepth", 0) : 0; }
double hsaVNFlight_getNosingDistance(const vnflight* f) { return f ? Num(f->j, "nosing", 0) : 0; }
double hsaVNFlight_getCarriageDepth(const vnflight* f) { return f ? Num(f->j, "carriageDepth", 0) : 0; }
StatusInt hsaVNFlight_getSymbology(const vnflight* f, int* colour, int* style, int* weight, uint32_t* level) {
  return f ? Symbology(f->j, f->origin, colour, style, weight, level) : HSA_ERROR;
}

StatusInt hsaVNFlight_getFormRecipeList(const vnflight* f, vnformrecipelist** out) {
  // A missing, non-array or empty "recipes" is an error, and no recipe list is built.
  if (!f || !out || !f->j.contains("recipes") || !f->j["recipes"].is_array() || f->j["recipes"].empty())
    return HSA_ERROR;
  return RecipesOf(f->j["recipes"], f->origin, out);
}

StatusInt hsaVNLanding_getOutline(const vnlanding* l, DPoint3d* points, int* n) {
  return l ? Points(l->j, "outline", points, n) : HSA_ERROR;
}
double hsaVNLanding_getThickness(const vnlanding* l) { return l ? Num(l->j, "thickness", 0) : 0; }

StatusInt hsaVNLanding_getFormRecipeList(const vnlanding* l, vnformrecipelist** out) {
  if (!l || !out || !l->j.contains("outline") || !l->j.contains("thickness")) return HSA_ERROR;
  // Without a stored recipe, a landing's form is synthesised as a slab from its outline and
  // thickness, swept along -Z, which is downward from the outline.
  ojson rec{{"kind", "slab"},
            {"floorType", 56},
            {"base", ojson{{"outline", l->j["outline"]}}},
            {"thickness", l->j["thickness"]},
            {"sweepDirection", ojson::array({0, 0, -1})}};
  // The landing's own symbology, when present, goes into the synthesised recipe.
  if (l->j.contains("symbology")) rec["symbology"] = l->j["symbology"];
  return RecipesOf(ojson::array({std::move(rec)}), l->origin, out);
}
StatusInt hsaVNLanding_getSymbology(const vnlanding* l, int* colour, int* style, int* weight, uint32_t* level) {
  return l ? Symbology(l->j, l->origin, colour, style, weight, level) : HSA_ERROR;
}

// Roofs.
StatusInt hsaVNRoofList_constructFromElmdscr(vnrooflist** out, const KCElementDescr* descr) {
  return Collect<vnrooflist, vnroof>(descr, "roof", out);
}
vnroof* hsaVNRoofList_getRoof(vnrooflist* list, int index) { return list ? list->At(index) : nullptr; }
StatusInt hsaVNRoof_getOutline(const vnroof* r, DPoint3d* points, int* n) {
  return r ? Points(r->j, "outline", points, n) : HSA_ERROR;
}
double hsaVNRoof_getSlope(const vnroof* r, int edge) {
  // Slopes are indexed by edge. A missing array or an out-of-range edge returns 0, which cannot be
  // told apart from a flat edge.
  if (!r || !r->j.contains("slopes") || edge < 0 || edge >= static_cast<int>(r->j["slopes"].size())) return 0;
  return r->j["slopes"][edge].get<double>();
}
// Missing fields read as 0.
double hsaVNRoof_getEaveHeight(const vnroof* r) { return r ? Num(r->j, "eaveHeight", 0) : 0; }
double hsaVNRoof_getThickness(const vnroof* r) { return r ? Num(r->j, "thickness", 0) : 0; }
void hsaVNRoofList_free(vnrooflist** list) { FreeHandle(list); }
