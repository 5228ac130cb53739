// Frames (doors, windows), projections, perforators, ADF cells, cell libraries.
#include <algorithm>
#include <cmath>
#include <utility>

#include <hsa/design/design.h>
#include <hsa/framework/internal/objects.h>

using namespace hsa::fw;
using hsa::core::Data;
using hsa::core::PointJson;
using hsa::core::ReadPoint;
using hsa::core::Utf8;
using hsa::core::Wide;

namespace {
// Returns null when the element has no "frame" record or it is not an object, which tells
// CollectFrames to look in the components instead. The record's "level" overrides the element's
// level only when it is an unsigned number. The element's "ids" record is copied into the frame
// JSON so it goes wherever the frame goes, while the label's family and part are kept in fields
// outside the JSON.
std::unique_ptr<vnframe> FrameOf(const KCElementDescr* d) {
  const ojson* f = Record(d, "frame");
  if (!f || !f->is_object()) return nullptr;
  auto fr = std::make_unique<vnframe>();
  fr->j = *f;
  fr->origin = OriginOf(d);
  if (f->contains("level") && (*f)["level"].is_number_unsigned()) fr->origin.level = (*f)["level"].get<uint32_t>();
  if (const ojson* ids = Record(d, "ids")) fr->j["ids"] = *ids;
  if (const ojson* l = Record(d, "label")) {
    fr->family = WText(*l, "family");
    fr->part = WText(*l, "part");
  }
  return fr;
}

// Searches depth-first: an element that is itself a frame is taken and its components are not
// searched, so a frame nested inside a frame is not collected on its own; any other element has
// its components searched in chain order.
void CollectFrames(const KCElementDescr* d, vnframelist& out) {
  if (auto f = FrameOf(d)) {
    out.items.push_back(std::move(f));
    return;
  }
  for (const KCElementDescr* c = d->components; c; c = c->next) CollectFrames(c, out);
}

// Resets to identity first, so a record with no "localCoords" gives identity and succeeds; only an
// entry that is present but unreadable fails.
bool Local(const ojson& j, Transform& t) {
  t = Transform::Identity();
  return !j.contains("localCoords") || ReadTransform(j["localCoords"], t);
}

// A direction uses the same JSON form as a point; on failure `v` is left unchanged, so callers can
// preset a default.
bool ReadVec(const ojson& j, DVec3d& v) {
  DPoint3d p;
  if (!ReadPoint(j, p)) return false;
  v = DVec3d{p.x, p.y, p.z};
  return true;
}

// A list of fewer than three points fails, so callers get either a real polygon or an error.
bool ReadPolygon(const ojson& j, std::vector<DPoint3d>& pts) {
  return hsa::core::ReadPoints(j, pts) && pts.size() >= 3;
}

// Deletes the object behind a handle and clears the caller's pointer, so freeing the same handle
// twice does nothing; a null handle is ignored.
template <class T>
void FreeHandle(T** p) {
  if (!p) return;
  delete *p;
  *p = nullptr;
}
}  // namespace

// Fails when no frame is found anywhere in the tree, leaving *out unchanged; on success the caller
// owns the list and frees it with hsaVNFrameList_free.
StatusInt hsaVNFrameList_constructFromElmdscr(vnframelist** out, const KCElementDescr* descr) {
  if (!out || !descr) return HSA_ERROR;
  auto l = std::make_unique<vnframelist>();
  CollectFrames(descr, *l);
  if (l->items.empty()) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}

vnframe* hsaVNFrameList_getFrame(vnframelist* list, int index) { return list ? list->At(index) : nullptr; }

// Succeeds whatever each frame's own result is; a frame whose local coordinates cannot be read is
// left as it was.
StatusInt hsaVNFrameList_transform(vnframelist* list, const Transform* t) {
  if (!list || !t) return HSA_ERROR;
  for (auto& f : list->items) hsaVNFrame_transform(f.get(), t);
  return HSA_SUCCESS;
}

void hsaVNFrameList_free(vnframelist** list) { FreeHandle(list); }

// The new frame holds only its type, and the value is not checked here as it is in
// hsaVNFrame_setType; free it with hsaVNFrame_free.
vnframe* hsaVNFrame_construct(int frameType) {
  auto* f = new vnframe;
  f->j = ojson{{"frameType", frameType}};
  return f;
}

void hsaVNFrame_free(vnframe** f) { FreeHandle(f); }

StatusInt hsaVNFrame_duplicate(vnframelist** out, const vnframe* f) {
  if (!out || !f) return HSA_ERROR;
  auto l = std::make_unique<vnframelist>();
  l->items.push_back(std::make_unique<vnframe>(*f));
  *out = l.release();
  return HSA_SUCCESS;
}

int hsaVNFrame_getType(const vnframe* f) { return f ? f->j.value("frameType", 0) : 0; }

StatusInt hsaVNFrame_setType(vnframe* f, int t) {
  // Only the listed type codes are accepted; any other value leaves the frame unchanged.
  if (!f || !(t == 36 || t == 51 || t == 52 || t == 53 || t == 54 || t == 57 || t == 58)) return HSA_ERROR;
  f->j["frameType"] = t;
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_getName(const vnframe* f, wchar_t* buffer, int size) {
  return f ? CopyText(buffer, size, WText(f->j, "name")) : HSA_ERROR;
}

StatusInt hsaVNFrame_setName(vnframe* f, const wchar_t* name) {
  if (!f) return HSA_ERROR;
  // A null or empty name removes the key, so the record never stores an empty name.
  if (!name || !*name)
    f->j.erase("name");
  else
    f->j["name"] = Utf8(name);
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_getPartName(const vnframe* f, wchar_t* buffer, int size) {
  return f ? CopyText(buffer, size, f->part) : HSA_ERROR;
}

StatusInt hsaVNFrame_getPartFamilyName(const vnframe* f, wchar_t* buffer, int size) {
  return f ? CopyText(buffer, size, f->family) : HSA_ERROR;
}

// Family and part live outside the JSON record; FrameElement hands them to the cell builder
// instead.
StatusInt hsaVNFrame_setPart(vnframe* f, const wchar_t* family, const wchar_t* part) {
  if (!f || !family || !part) return HSA_ERROR;
  f->family = family;
  f->part = part;
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_getLocalCoords(const vnframe* f, Transform* t) {
  if (!f || !t) return HSA_ERROR;
  return Local(f->j, *t) ? HSA_SUCCESS : HSA_ERROR;
}

// A null transform clears the entry, so later reads give identity. A near-singular matrix (|det| <
// 1e-12) is rejected here and the old value is kept.
StatusInt hsaVNFrame_setLocalCoords(vnframe* f, const Transform* t) {
  if (!f) return HSA_ERROR;
  if (!t) {
    f->j.erase("localCoords");
    return HSA_SUCCESS;
  }
  if (std::fabs(t->Determinant()) < 1e-12) return HSA_ERROR;
  f->j["localCoords"] = TransformJson(*t);
  return HSA_SUCCESS;
}

// Builds an orthonormal basis. For example, x = (2,0,0) and y = (1,1,0): x becomes (1,0,0), d = 1,
// y becomes (0,1,0) and z = (0,0,1). The stored z column is discarded and z always comes from x ×
// y, so a mirrored basis comes out right-handed. The call fails when x is zero or y is parallel to
// x.
StatusInt hsaVNFrame_rebuildOrigin(vnframe* f) {
  Transform t;
  if (!f || !Local(f->j, t)) return HSA_ERROR;
  // Gram-Schmidt on the columns (x, then y, z = x × y), keeping the origin.
  DVec3d x{t.form3d[0][0], t.form3d[1][0], t.form3d[2][0]};
  DVec3d y{t.form3d[0][1], t.form3d[1][1], t.form3d[2][1]};
  if (x.Normalize() == 0) return HSA_ERROR;
  const double d = x.x * y.x + x.y * y.y + x.z * y.z;
  y = DVec3d{y.x - d * x.x, y.y - d * x.y, y.z - d * x.z};
  if (y.Normalize() == 0) return HSA_ERROR;
  const DVec3d z{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
  Transform r;
  r.InitFromOriginAndVectors(DPoint3d{t.form3d[0][3], t.form3d[1][3], t.form3d[2][3]}, x, y, z);
  f->j["localCoords"] = TransformJson(r);
  return HSA_SUCCESS;
}

// "localCoords" is taken out before the record transform so the matrix is not moved twice. The
// rest is wrapped under "frame" so the shared record transformer sees it keyed by record name, as
// it would be on an element.
StatusInt hsaVNFrame_transform(vnframe* f, const Transform* t) {
  if (!f || !t) return HSA_ERROR;
  Transform m;
  if (!Local(f->j, m)) return HSA_ERROR;
  // Parts, perforator and 3D element are in model coordinates too.
  ojson rest = f->j;
  rest.erase("localCoords");
  ojson wrapper{{"frame", std::move(rest)}};
  TransformFrameworkRecords(wrapper, *t);
  f->j = std::move(wrapper["frame"]);
  // Composes as t * m, so a local point p ends up at t(m(p)): the new transform is applied after
  // the old placement.
  f->j["localCoords"] = TransformJson(*t * m);
  if (f->projections)
    for (auto& p : f->projections->items) hsa::core::TransformDescr(p.chain, *t);  // the chain, each element once
  return HSA_SUCCESS;
}

// A size that is absent reads as 0.
StatusInt hsaVNFrame_getSize(const vnframe* f, double* width, double* height, double* depth) {
  if (!f) return HSA_ERROR;
  if (width) *width = Num(f->j, "width", 0);
  if (height) *height = Num(f->j, "height", 0);
  if (depth) *depth = Num(f->j, "depth", 0);
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_setSize(vnframe* f, double width, double height, double depth) {
  const std::pair<const char*, double> sizes[] = {{"width", width}, {"height", height}, {"depth", depth}};
  if (!f) return HSA_ERROR;
  // Every value is checked before anything is written, so one bad value leaves all three sizes
  // unchanged.
  for (const auto& [key, value] : sizes)
    if (!std::isfinite(value) || value < 0) return HSA_ERROR;
  // A zero size removes its key, so zero and absent read back the same way, as 0 from
  // hsaVNFrame_getSize.
  for (const auto& [key, value] : sizes)
    if (value > 0)
      f->j[key] = value;
    else
      f->j.erase(key);
  return HSA_SUCCESS;
}

// Gives 0 unless "host" is stored as an unsigned number.
uint64_t hsaVNFrame_getHostId(const vnframe* f) {
  return f && f->j.contains("host") && f->j["host"].is_number_unsigned() ? f->j["host"].get<uint64_t>() : 0;
}

StatusInt hsaVNFrame_getIdList(const vnframe* f, vnidlist** out) {
  if (!f || !out) return HSA_ERROR;
  auto l = std::make_unique<vnidlist>();
  if (!RecordIds(f->j, f->origin, *l)) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_setIdList(vnframe* f, const vnidlist* ids) {
  // An empty list is rejected; otherwise the whole "ids" entry is replaced.
  if (!f || !ids || ids->ids.empty()) return HSA_ERROR;
  f->j["ids"] = IdsToJson(*ids);
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_setSymbology(vnframe* f, int colour, int style, int weight, uint32_t level) {
  // Accepted ranges: colour 0 to 255, weight 0 to 31, style -1 to 127; level is not checked. The
  // values go to the origin, not the JSON, and reach the element through FrameworkCell in
  // FrameElement.
  if (!f || colour < 0 || colour > 255 || weight < 0 || weight > 31 || style < -1 || style > 127) return HSA_ERROR;
  f->origin.colour = colour;
  f->origin.style = style;
  f->origin.weight = weight;
  f->origin.level = level;
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_getSymbology(const vnframe* f, int* colour, int* style, int* weight, uint32_t* level) {
  if (!f) return HSA_ERROR;
  if (colour) *colour = f->origin.colour;
  if (style) *style = f->origin.style;
  if (weight) *weight = f->origin.weight;
  if (level) *level = f->origin.level;
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_getFormRecipeList(const vnframe* f, vnformrecipelist** out) {
  // Fails when "parts" is missing, is not an array, or is empty.
  if (!f || !out || !f->j.contains("parts") || !f->j["parts"].is_array() || f->j["parts"].empty()) return HSA_ERROR;
  // Parts are recipes; reuse the form reader through a transient record.
  KCElementDescr* d = hsa::core::NewDescr(2);
  d->modelRef = f->origin.model;
  d->el.id = f->origin.elementId;
  d->el.level = f->origin.level;
  Data(d)["form"] = ojson{{"recipes", f->j["parts"]}};
  const StatusInt s = hsaVNFormRecipeList_constructFromElmdscr(out, d);
  hsa::core::FreeChain(d);
  return s;
}

namespace {
// With add false the parts array is replaced; with add true the new parts are appended, and the
// array is created if missing. Replacing with an empty list leaves an empty array, which
// hsaVNFrame_getFormRecipeList then reports as an error.
StatusInt PutParts(vnframe* f, const vnformrecipelist* parts, bool add) {
  if (!f || !parts) return HSA_ERROR;
  if (!add || !f->j.contains("parts")) f->j["parts"] = ojson::array();
  for (int i = 0; i < parts->Count(); ++i) {
    f->j["parts"].push_back(parts->At(i)->Record());
  }
  return HSA_SUCCESS;
}
}  // namespace

StatusInt hsaVNFrame_setFormRecipeList(vnframe* f, const vnformrecipelist* parts) { return PutParts(f, parts, false); }
StatusInt hsaVNFrame_addFormRecipeList(vnframe* f, const vnformrecipelist* parts) { return PutParts(f, parts, true); }

StatusInt hsaVNFrame_setSenseDistance2(vnframe* f, double distance) {
  // Zero is stored as a real value here, unlike a zero size, which removes its key.
  if (!f || !std::isfinite(distance) || distance < 0) return HSA_ERROR;
  f->j["senseDistance"] = distance;
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_setSharedType(vnframe* f, bool shared) {
  if (!f) return HSA_ERROR;
  f->j["shared"] = shared;
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_setPerforatorList(vnframe* f, const vnperforatorlist* list) {
  if (!f) return HSA_ERROR;
  // A null or empty list removes the perforator entry.
  if (!list || list->items.empty()) {
    f->j.erase("perforator");
    return HSA_SUCCESS;
  }
  // The record holds one perforator: the first.
  const auto& p = list->items.front();
  ojson prof = ojson::array();
  for (const auto& q : p.profile) prof.push_back(PointJson(q));
  f->j["perforator"] = ojson{{"profile", std::move(prof)},
                             {"depth", p.depth},
                             {"direction", ojson::array({p.direction.x, p.direction.y, p.direction.z})}};
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_getPerforatorList(const vnframe* f, vnperforatorlist** out) {
  if (!f || !out) return HSA_ERROR;
  auto l = std::make_unique<vnperforatorlist>();
  vnperforatorlist::Perforator p;
  Transform t;
  if (!Local(f->j, t)) return HSA_ERROR;
  // The default direction is the local y axis, mapped to model space and normalized.
  const DVec3d into = [&] {
    DVec3d y = t.MultiplyVector(DVec3d{0, 1, 0});
    y.Normalize();
    return y;
  }();
  if (f->j.contains("perforator")) {
    const ojson& pj = f->j["perforator"];
    // A stored perforator needs a valid profile polygon. Its depth falls back to the frame's
    // "depth", and a missing or unreadable "direction" keeps the local y axis.
    if (!ReadPolygon(pj.value("profile", ojson()), p.profile)) return HSA_ERROR;
    p.depth = Num(pj, "depth", Num(f->j, "depth", 0));
    p.direction = into;
    if (pj.contains("direction")) ReadVec(pj["direction"], p.direction);
  } else {
    // The opening is the width x height rectangle in the local x-z plane, through the depth.
    const double w = Num(f->j, "width", 0), h = Num(f->j, "height", 0);
    if (w <= 0 || h <= 0) return HSA_ERROR;
    // For example, with w = 900 and h = 2100 the corners are (0,0,0), (900,0,0), (900,0,2100) and
    // (0,0,2100) at local y = 0, each mapped to model space.
    for (const DPoint3d& q : {DPoint3d{0, 0, 0}, DPoint3d{w, 0, 0}, DPoint3d{w, 0, h}, DPoint3d{0, 0, h}})
      p.profile.push_back(t.Multiply(q));
    p.depth = Num(f->j, "depth", 0);
    p.direction = into;
  }
  // Both paths need a positive depth, so a frame with no depth and no perforator depth gives an
  // error.
  if (p.depth <= 0) return HSA_ERROR;
  l->items.push_back(std::move(p));
  *out = l.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_setProjectionList(vnframe* f, vnprojectionlist* list) {
  if (!f) return HSA_ERROR;
  // Takes ownership of the list and frees any previous one; null just clears it.
  f->projections.reset(list);
  return HSA_SUCCESS;
}

vnprojectionlist* hsaVNProjectionList_create(const KCElementDescr* chain, const wchar_t* name, int typeId,
                                             bool visible) {
  if (!chain) return nullptr;
  auto* l = new vnprojectionlist;
  // The chain is copied, so the caller still owns and frees its own; a null name is stored as
  // empty text.
  l->items.push_back({hsa::core::CopyChain(chain), name ? name : L"", typeId, visible});
  return l;
}

void hsaVNProjectionList_free(vnprojectionlist** list) { FreeHandle(list); }

StatusInt hsaVNPerforatorList_construct(vnperforatorlist** out, const DPoint3d* profile, int n, const DVec3d* direction,
                                        double depth) {
  // The profile is copied, the direction is normalized, and a zero direction fails.
  if (!out || !profile || n < 3 || !direction || !std::isfinite(depth) || depth <= 0) return HSA_ERROR;
  DVec3d d = *direction;
  if (d.Normalize() == 0) return HSA_ERROR;
  auto l = std::make_unique<vnperforatorlist>();
  l->items.push_back({std::vector<DPoint3d>(profile, profile + n), d, depth});
  *out = l.release();
  return HSA_SUCCESS;
}

int hsaVNPerforatorList_getCount(const vnperforatorlist* list) { return list ? list->Count() : 0; }

StatusInt hsaVNPerforator_getProfilePoints(const vnperforatorlist* list, int index, DPoint3d* points, int* n,
                                           DVec3d* direction, double* depth) {
  if (!list || index < 0 || index >= list->Count() || !n) return HSA_ERROR;
  const auto& p = list->items[index];
  const int need = static_cast<int>(p.profile.size());
  // Size query: with no buffer or too small a buffer, *n is set to the needed count and the call
  // fails, so callers call again with a big enough array. Direction and depth are written only on
  // success.
  if (!points || *n < need) {
    *n = need;
    return HSA_ERROR;
  }
  std::copy(p.profile.begin(), p.profile.end(), points);
  *n = need;
  if (direction) *direction = p.direction;
  if (depth) *depth = p.depth;
  return HSA_SUCCESS;
}

StatusInt hsaVNPerforatorList_transform(vnperforatorlist* list, const Transform* t) {
  // Each profile point is mapped by t. The direction is mapped and normalized again, and depth is
  // scaled by how much the direction stretched. For example, a uniform scale of 2 maps (0,0,-1) to
  // (0,0,-2), with length 2, so a depth of 100 becomes 200.
  if (!list || !t || std::fabs(t->Determinant()) < 1e-14) return HSA_ERROR;
  for (auto& p : list->items) {
    for (DPoint3d& q : p.profile) q = t->Multiply(q);
    DVec3d d = t->MultiplyVector(p.direction);
    const double stretch = d.Normalize();
    if (stretch == 0) return HSA_ERROR;
    p.direction = d;
    p.depth *= stretch;
  }
  return HSA_SUCCESS;
}

void hsaVNPerforatorList_free(vnperforatorlist** list) { FreeHandle(list); }

// Frame elements.
namespace {
// The frame element of `f` with its record `rec` (a copy of f.j, or f.j moved out).
KCElementDescr* FrameElement(const vnframe& f, ojson rec, PlxModelRef* model) {
  // The element's model defaults to the active model when none is given.
  KCElementDescr* d = FrameworkCell(f.origin, "frame", f.family, f.part);
  d->modelRef = model ? model : hsaModelRef_getActive();
  // The ids belong to the element, not to the record.
  if (rec.contains("ids")) {
    Data(d)["ids"] = rec["ids"];
    rec.erase("ids");
  }
  Data(d)["frame"] = std::move(rec);
  // The projections become the frame cell's components (never used for geometry).
  KCElementDescr** tail = &d->components;
  // Each projection chain is copied and linked to the end of the components. `tail` walks to the
  // end of each copied chain, so chains of several elements stay in order and the next copy links
  // after them.
  if (f.projections)
    for (const auto& p : f.projections->items) {
      *tail = hsa::core::CopyChain(p.chain);
      while (*tail) tail = &(*tail)->next;
    }
  return d;
}

// A frame of the symbology for 3D geometry; null for a symbology out of range.
std::unique_ptr<vnframe> GeometryFrame(const wchar_t* family, const wchar_t* part, int colour, int style, int weight,
                                       uint32_t level) {
  // The symbology is checked by hsaVNFrame_setSymbology, so the ranges match that call.
  auto f = std::make_unique<vnframe>();
  f->j = ojson{{"frameType", 36}};
  if (family) f->family = family;
  if (part) f->part = part;
  if (hsaVNFrame_setSymbology(f.get(), colour, style, weight, level) != HSA_SUCCESS) return nullptr;
  return f;
}

// One element stays as it is; several become the components of one cell. `taken`: the chain is
// the frame's to free, its payloads moved in rather than copied.
void SetGeometry(vnframe& f, const KCElementDescr* chain, KCElementDescr* taken) {
  // With `taken`, a single element's payload is moved out and its descriptor freed. Without it,
  // the chain is only read, so the caller's chain is never changed.
  if (!chain->next) {
    f.j["element"] = taken ? hsa::core::TakeElementJson(taken) : hsa::core::ElementToJson(chain);
    hsa::core::FreeChain(taken);
    return;
  }
  // Several elements go under a new graphic cell, either the taken chain itself or a copy of it,
  // and the cell is freed once its JSON is built.
  KCElementDescr* cell = hsa::core::NewDescr(2);
  cell->el.properties = HSA_PROP_GRAPHIC;
  cell->components = taken ? taken : hsa::core::CopyChain(chain);
  f.j["element"] = taken ? hsa::core::TakeElementJson(cell) : hsa::core::ElementToJson(cell);
  hsa::core::FreeChain(cell);
}
}  // namespace

StatusInt hsaVNFrame_create(KCElementDescr** out, const vnframe* f, PlxModelRef* model) {
  if (!out || !f) return HSA_ERROR;
  *out = FrameElement(*f, f->j, model);
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_constructFrom3DElmdscr(vnframelist** out, const KCElementDescr* chain, const wchar_t* family,
                                            const wchar_t* part, int colour, int style, int weight, uint32_t level) {
  // Works on a copy of the chain, so the caller keeps and frees its own.
  if (!out || !chain) return HSA_ERROR;
  auto f = GeometryFrame(family, part, colour, style, weight, level);
  if (!f) return HSA_ERROR;
  SetGeometry(*f, chain, nullptr);
  auto l = std::make_unique<vnframelist>();
  l->items.push_back(std::move(f));
  *out = l.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNFrame_createFrom3DElmdscr(KCElementDescr** out, KCElementDescr** chain, const wchar_t* family,
                                         const wchar_t* part, int colour, int style, int weight, uint32_t level,
                                         PlxModelRef* model) {
  // If the symbology is out of range, the chain stays with the caller; after that *chain is nulled
  // and the chain belongs to this call.
  if (!out || !chain || !*chain) return HSA_ERROR;
  auto f = GeometryFrame(family, part, colour, style, weight, level);
  if (!f) return HSA_ERROR;
  KCElementDescr* taken = std::exchange(*chain, nullptr);
  SetGeometry(*f, taken, taken);
  *out = FrameElement(*f, std::move(f->j), model);
  return HSA_SUCCESS;
}

namespace {
// The descriptor is freed locally once added. The ids are named and the new model and element id
// are written to the origin only after the add succeeds, so a failed save leaves the origin
// unchanged.
StatusInt Save(PlxModelRef* model, vnframe* f) {
  hsa::core::Model* m = ModelOf(model);
  if (!f || !Writable(m)) return HSA_ERROR;
  KCElementDescr* d = nullptr;
  if (hsaVNFrame_create(&d, f, m) != HSA_SUCCESS) return HSA_ERROR;
  uint64_t id = 0;
  const StatusInt s = hsaElmdscr_add(d, m, &id, nullptr);
  hsa::core::FreeChain(d);
  if (s != HSA_SUCCESS) return HSA_ERROR;
  NameWrittenElementIds(m, id);
  if (f->j.contains("ids")) NameWrittenIds(f->j["ids"], id);
  f->origin.model = m;
  f->origin.elementId = id;
  return HSA_SUCCESS;
}

// Scans the names of frames that are not deleted for the "IfcShared#" prefix (10 characters),
// parses the rest with atoi (non-digits give 0), and returns the largest number plus one. For
// example, IfcShared#3 and IfcShared#7 give 8; no such names give 1.
int NextSharedNumber(hsa::core::Model* m) {
  int most = 0;
  for (const auto& e : m->elements) {
    if (e->deleted) continue;
    const ojson* fr = Record(e->descr, "frame");
    if (!fr || !fr->contains("name") || !(*fr)["name"].is_string()) continue;
    const std::string n = (*fr)["name"].get<std::string>();
    if (n.rfind("IfcShared#", 0) == 0) most = std::max(most, std::atoi(n.c_str() + 10));
  }
  return most + 1;
}
}  // namespace

StatusInt hsaVNModelRef_saveFrame(PlxModelRef* model, vnframe* f) { return Save(model, f); }

StatusInt hsaVNModelRef_addFrameInstance(PlxModelRef* model, vnframe* f) {
  hsa::core::Model* m = ModelOf(model);
  if (!f || !Writable(m)) return HSA_ERROR;
  // Marks the frame shared and names it only if it has no name, so a name set by the caller is
  // kept.
  f->j["shared"] = true;
  if (!f->j.contains("name")) f->j["name"] = "IfcShared#" + std::to_string(NextSharedNumber(m));
  return Save(m, f);
}

// ADF cells.

StatusInt hsaVNAdfCellList_constructFromElmdscr(vnadfcelllist** out, const KCElementDescr* descr) {
  // Reads only the top-level chain through next, not components, unlike CollectFrames; it fails
  // when no element has an "adfCell" record.
  if (!out || !descr) return HSA_ERROR;
  auto l = std::make_unique<vnadfcelllist>();
  for (const KCElementDescr* d = descr; d; d = d->next)
    if (const ojson* a = Record(d, "adfCell"))
      l->items.push_back(std::make_unique<vnadfcell>(vnadfcell{*a, OriginOf(d)}));
  if (l->items.empty()) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}

vnadfcell* hsaVNAdfCellList_getAdfCell(vnadfcelllist* list, int index) { return list ? list->At(index) : nullptr; }

StatusInt hsaVNAdfCell_getPerforatorList(const vnadfcell* cell, vnperforatorlist** out) {
  // A missing or empty "perforators" entry fails. Any entry with a bad profile or a non-positive
  // depth fails the whole call. The direction defaults to (0,0,-1) and is always normalized.
  if (!cell || !out || !cell->j.contains("perforators") || cell->j["perforators"].empty()) return HSA_ERROR;
  auto l = std::make_unique<vnperforatorlist>();
  for (const auto& pj : cell->j["perforators"]) {
    vnperforatorlist::Perforator p;
    if (!ReadPolygon(pj.value("profile", ojson()), p.profile)) return HSA_ERROR;
    p.direction = DVec3d{0, 0, -1};
    if (pj.contains("direction")) ReadVec(pj["direction"], p.direction);
    p.direction.Normalize();
    p.depth = Num(pj, "depth", 0);
    if (p.depth <= 0) return HSA_ERROR;
    l->items.push_back(std::move(p));
  }
  *out = l.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNAdfCell_getOutline(const vnadfcell* cell, DPoint3d* points, int* n) {
  std::vector<DPoint3d> pts;
  // Uses the same size-query rule as hsaVNPerforator_getProfilePoints: a missing or too small
  // buffer gets the needed count in *n and an error.
  if (!cell || !n || !ReadPolygon(cell->j.value("outline", ojson()), pts)) return HSA_ERROR;
  const int need = static_cast<int>(pts.size());
  if (!points || *n < need) {
    *n = need;
    return HSA_ERROR;
  }
  std::copy(pts.begin(), pts.end(), points);
  *n = need;
  return HSA_SUCCESS;
}

StatusInt hsaVNAdfCell_getLocalCoords(const vnadfcell* cell, Transform* t) {
  if (!cell || !t) return HSA_ERROR;
  return Local(cell->j, *t) ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaVNAdfCellList_transform(vnadfcelllist* list, const Transform* t) {
  if (!list || !t) return HSA_ERROR;
  for (auto& c : list->items) {
    Transform m;
    // The record is transformed directly, without the "frame" wrapper frames use, and the
    // placement is composed as t * m in the same way.
    if (!Local(c->j, m)) return HSA_ERROR;
    ojson rest = c->j;
    rest.erase("localCoords");
    TransformRecord(rest, *t);
    rest["localCoords"] = TransformJson(*t * m);
    c->j = std::move(rest);
  }
  return HSA_SUCCESS;
}

void hsaVNAdfCellList_free(vnadfcelllist** list) { FreeHandle(list); }

// Cell libraries.
StatusInt hsaVNCellLibrary_loadFrameListSingle(const wchar_t* library, const wchar_t* part, int, double scale,
                                               vnframelist** out) {
  // Looks in the active file's "cellLibraries" section for a library named `library`, then for a
  // frame named `part` inside it; the first match wins. It fails when there is no active file, no
  // section, or no match. The frame takes its family and part from the arguments.
  if (!library || !part || !out || !std::isfinite(scale) || scale <= 0) return HSA_ERROR;
  const auto* file = hsa::core::H().active.get();
  if (!file) return HSA_ERROR;
  auto it = file->otherSections.find("cellLibraries");
  if (it == file->otherSections.end() || !it->is_array()) return HSA_ERROR;
  for (const auto& lib : *it) {
    if (WText(lib, "name") != library || !lib.contains("frames")) continue;
    for (const auto& fr : lib["frames"]) {
      if (WText(fr, "name") != part || !fr.contains("frame")) continue;
      auto f = std::make_unique<vnframe>();
      f->j = fr["frame"];
      f->family = library;
      f->part = part;
      auto l = std::make_unique<vnframelist>();
      l->items.push_back(std::move(f));
      *out = l.release();
      return HSA_SUCCESS;
    }
  }
  return HSA_ERROR;
}
