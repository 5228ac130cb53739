// Form recipes, features and compound forms.
#include <hsa/core/list.h>
#include <hsa/framework/bodycache.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include <hsa/framework/internal/objects.h>

using namespace hsa::fw;
using hsa::core::Data;
using hsa::core::PointJson;
using hsa::core::ReadPoint;
using hsa::core::Utf8;
using hsa::core::Wide;

namespace hsa::fw {
// Every parameter edit both raises the stale flag and bumps the generation. A caller comparing
// ParameterGeneration sees every edit, even one that writes the same value, and ClearBodyStale
// resets only the flag.
void MarkStale(vnformrecipe* r) {
  r->stale = true;
  ++r->generation;
}

namespace {
// A value of one kind written over another of that kind, in the room it has.
template <class T>
void SameKind(ojson& to, const ojson& from) {
  *to.get_ptr<T*>() = *from.get_ptr<const T*>();
}

// `to` made equal to `from` in the blocks it has: arrays of one length and objects of the same
// names in one order are written item by item, texts into the room they have, numbers and flags of
// one kind in place; any other value is copied whole.
void AssignInPlace(ojson& to, const ojson& from) {
  using V = ojson::value_t;
  // Storage is reused only when both values have the same type; every mismatch, and every `break`
  // below, ends in the whole copy at the bottom.
  if (to.type() == from.type()) switch (from.type()) {
      case V::array: {
        auto& items = *to.get_ptr<ojson::array_t*>();
        const auto& other = *from.get_ptr<const ojson::array_t*>();
        // An array of another length is copied whole instead of being resized.
        if (items.size() != other.size()) break;
        for (size_t i = 0; i < other.size(); ++i) AssignInPlace(items[i], other[i]);
        return;
      }
      case V::object: {
        auto& members = *to.get_ptr<ojson::object_t*>();
        const auto& other = *from.get_ptr<const ojson::object_t*>();
        // Names are compared by the address of their text, not by their letters. This relies on
        // member names being one shared text per name (as FeatureKeys below also relies on). A
        // pair of objects whose names are not the same texts, even with equal letters, is copied
        // whole.
        if (members.size() != other.size() ||
            !std::equal(members.begin(), members.end(), other.begin(),
                        [](const auto& a, const auto& b) { return &a.first == &b.first; }))
          break;
        // Both objects are walked in step, since their names were just found to match one for one.
        auto k = other.begin();
        for (auto& member : members) AssignInPlace(member.second, (k++)->second);
        return;
      }
      case V::string:
        return SameKind<ojson::string_t>(to, from);
      case V::number_float:
        return SameKind<ojson::number_float_t>(to, from);
      case V::number_integer:
        return SameKind<ojson::number_integer_t>(to, from);
      case V::number_unsigned:
        return SameKind<ojson::number_unsigned_t>(to, from);
      case V::boolean:
        return SameKind<ojson::boolean_t>(to, from);
      // Null over null leaves nothing to write.
      case V::null:
        return;
      default:  // binary, discarded
        break;
    }
  // Reached on a type change, a size or name mismatch, or a binary value.
  to = from;
}

// The record kept for the thread's next copy. A recipe may be freed after it is gone, as the thread
// or the process ends (values freed in the reverse order of their making): the flag, which is never
// freed, tells so, and such a recipe frees its record itself.
constinit thread_local bool t_freedRecordGone = false;
// One record slot per thread. Its destructor raises t_freedRecordGone, so that calls made during
// later destruction neither read nor write the destroyed slot.
struct FreedRecord {
  std::shared_ptr<ojson> record;
  ~FreedRecord() { t_freedRecordGone = true; }
};
thread_local FreedRecord t_freedRecord;
}  // namespace

// Takes the thread's kept record, which empties the slot, and overwrites it with `rec` in place,
// so its texts and arrays reuse their storage. With no kept record (the first call, or after the
// slot is gone at thread end) a new shared copy is made. The kept record is written over, so what
// KeepFreedRecord was given must be something nothing else still reads.
std::shared_ptr<ojson> CopyRecord(const ojson& rec) {
  std::shared_ptr<ojson> copy = t_freedRecordGone ? nullptr : std::move(t_freedRecord.record);
  if (!copy) return core::SharedJson(rec);
  AssignInPlace(*copy, rec);
  return copy;
}

// Keeps at most one record; a second call releases the first. Once the slot is gone, `rec` is not
// moved from and stays with its caller to free.
void KeepFreedRecord(std::shared_ptr<ojson>&& rec) {
  if (!t_freedRecordGone) t_freedRecord.record = std::move(rec);
}

// Built once, on first use; the same instance serves every caller.
const RecipeKeys& RKeys() {
  static const RecipeKeys keys;
  return keys;
}

// Exact structural equality. Object members must match in order, and floats are compared by their
// bits, so 0.0 and -0.0 differ while two identical NaNs match, unlike with ==.
bool SameJson(const ojson& a, const ojson& b) {
  if (&a == &b) return true;  // one value: a feature read from a recipe holds its place in the record
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    // Members, items and numbers are read in place; a member name is most often the one shared text.
    case ojson::value_t::object: {
      const auto &x = *a.get_ptr<const ojson::object_t*>(), &y = *b.get_ptr<const ojson::object_t*>();
      if (x.size() != y.size()) return false;
      for (auto i = x.begin(), k = y.begin(); i != x.end(); ++i, ++k)
        if ((&i->first != &k->first && i->first != k->first) || !SameJson(i->second, k->second)) return false;
      return true;
    }
    case ojson::value_t::array: {
      const auto &x = *a.get_ptr<const ojson::array_t*>(), &y = *b.get_ptr<const ojson::array_t*>();
      return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), SameJson);
    }
    case ojson::value_t::number_float: {
      const double x = *a.get_ptr<const ojson::number_float_t*>(), y = *b.get_ptr<const ojson::number_float_t*>();
      // Bitwise comparison gives the float rule described above for SameJson.
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:  // texts, booleans, integers, binary, null
      return a == b;
  }
}
}  // namespace hsa::fw

namespace hsa::framework {
// A null recipe is never stale and has generation 0.
bool BodyStale(const vnformrecipe* r) { return r && r->stale; }
void ClearBodyStale(vnformrecipe* r) {
  if (r) r->stale = false;
}
uint64_t ParameterGeneration(const vnformrecipe* r) { return r ? r->generation : 0; }
}  // namespace hsa::framework

namespace {
// Read in place: asked several times for every recipe a body or a frame is made of.
std::string_view Kind(const vnformrecipe* r) {
  // The view points into the recipe's own record and lasts only until that record is edited. A
  // recipe without a kind counts as "free".
  const ojson* kind = NamedMember(r->Record(), RKeys().kind);
  return kind ? std::string_view(kind->get_ref<const std::string&>()) : std::string_view("free");
}

// Path and extrusion recipes share FREE with free recipes, so telling them apart needs
// isPathRecipe or isExtrusionRecipe.
int TypeOfKind(std::string_view k) {
  if (k == "linear") return HSA_VN_FORM_LINEAR;
  if (k == "lineString") return HSA_VN_FORM_LINESTRING;
  if (k == "arc") return HSA_VN_FORM_ARC;
  if (k == "slab") return HSA_VN_FORM_SLAB;
  return HSA_VN_FORM_FREE;  // "free", and extrusion and path recipes
}

// Fails on a null recipe or output, on a missing key, and on a value that is not a number;
// integers are read as doubles.
StatusInt GetNum(const vnformrecipe* r, const std::string& key, double* out) {
  if (!r || !out) return HSA_ERROR;
  const ojson* v = NamedMember(r->Record(), key);
  if (!v || !v->is_number()) return HSA_ERROR;
  *out = v->get<double>();
  return HSA_SUCCESS;
}

// The start and end of a linear recipe's base object.
bool ReadBaseLine(const ojson& base, DPoint3d& a, DPoint3d& b) {
  // Both ends must be present and readable.
  const ojson *start = NamedMember(base, RKeys().start), *end = NamedMember(base, RKeys().end);
  return start && end && ReadPoint(*start, a) && ReadPoint(*end, b);
}

// Only linear recipes have a base line.
bool BaseLine(const vnformrecipe* r, DPoint3d& a, DPoint3d& b) {
  if (!r || Kind(r) != "linear") return false;
  const ojson* base = NamedMember(r->Record(), RKeys().base);
  return base && base->is_object() && ReadBaseLine(*base, a, b);
}

bool ReadVec(const ojson& j, DVec3d& v) {
  DPoint3d p;
  if (!ReadPoint(j, p)) return false;
  v = DVec3d{p.x, p.y, p.z};
  return true;
}

// Needs an object with both members and a normal of non-zero length; the stored normal is unit
// length. `p.origin` may already have been written when false is returned for a bad normal.
bool ReadPlane(const ojson& j, vnplane& p) {
  DVec3d n;
  if (!j.is_object() || !j.contains("origin") || !j.contains("normal") || !ReadPoint(j["origin"], p.origin) ||
      !ReadVec(j["normal"], n) || n.Normalize() == 0)
    return false;
  p.normal = n;
  return true;
}

// The normal is written as given; every caller here normalizes it first.
ojson PlaneJson(const vnplane& p) {
  return ojson{{"origin", PointJson(p.origin)}, {"normal", ojson::array({p.normal.x, p.normal.y, p.normal.z})}};
}

// `owner`: the payload `j` lies in, shared instead of copied.
std::unique_ptr<vnformrecipe> NewRecipe(const ojson& j, const Origin& o, std::shared_ptr<ojson> owner = nullptr) {
  // With an owner, the recipe reads `j` in place inside that shared payload; without one, it takes
  // its own copy of `j`. Symbology members present in the record override the element's symbology
  // in `origin`, and missing ones keep it.
  auto r = std::make_unique<vnformrecipe>();
  if (owner)
    r->ShareRecord(std::move(owner), j);
  else
    r->Edit() = j;
  r->origin = o;
  if (const ojson* symbology = NamedMember(j, RKeys().symbology); symbology && symbology->is_object()) {
    const ojson& s = *symbology;
    r->origin.colour = s.value("colour", r->origin.colour);
    r->origin.style = s.value("style", r->origin.style);
    r->origin.weight = s.value("weight", r->origin.weight);
    r->origin.level = s.value("level", r->origin.level);
  }
  return r;
}

// Decides in getFeatureList whether the kept feature host still matches the recipe's model,
// element and symbology.
bool SameOrigin(const Origin& a, const Origin& b) {
  return a.model == b.model && a.elementId == b.elementId && a.level == b.level && a.colour == b.colour &&
         a.style == b.style && a.weight == b.weight;
}

// A copy of `r` (made from it) sharing its record until either is edited.
template <class Ptr>
Ptr Copied(Ptr c, const vnformrecipe& r) {
  c->key.value = r.key.value;  // the same record
  c->keyHash.value = r.keyHash.value;
  // The plane slots are buffers that PlaneOf fills and hands out pointers to. Clearing them keeps
  // the copy from handing out the source's last reading; the copy also starts with no graphic
  // group and builds its own feature host.
  c->pPlane = c->qPlane = vnplane{};
  c->graphicGroup = 0;
  c->featureHost.reset();
  return c;
}
std::unique_ptr<vnformrecipe> CopyRecipe(const vnformrecipe& r) { return Copied(std::make_unique<vnformrecipe>(r), r); }
// The copy features carry, shared: made with its count in one block.
std::shared_ptr<vnformrecipe> SharedCopy(const vnformrecipe& r) { return Copied(std::make_shared<vnformrecipe>(r), r); }

// Unique ids of recipes made in this session; kept above those the design holds.
uint64_t NextUniqueId() {
  // Each call returns the next number, starting at 2^30 = 1073741824.
  static uint64_t next = 1u << 30;
  return next++;
}

// Appends to `out`. `first` marks where this descriptor's recipes begin, so the later steps touch
// only those.
void AddRecipes(const KCElementDescr* d, vnformrecipelist& out) {
  const Origin o = OriginOf(d);
  // The records lie in the element's payload: the recipes share it.
  const std::shared_ptr<ojson> payload = d->el.payload ? d->el.payload->data : nullptr;
  const size_t first = out.items.size();
  // A form record whose recipes member is not an array adds nothing.
  if (const ojson* f = Record(d, EKeys().form))
    if (const ojson* recipes = NamedMember(*f, EKeys().recipes); recipes && recipes->is_array())
      for (const auto& rj : *recipes) out.items.push_back(NewRecipe(rj, o, payload));
  // Recipes without an identity of their own have their element's (with the GUID it keeps).
  if (const ojson* ids = Record(d, EKeys().ids))
    for (size_t k = first; k < out.items.size(); ++k)
      if (!NamedMember(out.items[k]->Record(), EKeys().ids)) out.items[k]->Edit()["ids"] = *ids;
  // A compound form's leaves are its recipes too.
  if (const ojson* c = Record(d, EKeys().compoundForm))
    if (const ojson* leaves = NamedMember(*c, EKeys().leaves); leaves && leaves->is_array())
      for (const auto& rj : *leaves) out.items.push_back(NewRecipe(rj, o, payload));
  // The form's extra data (what hsaVNForm_setExtraData writes) is its recipes' too.
  if (const ojson* extra = Record(d, EKeys().extraData))
    for (size_t k = first; k < out.items.size(); ++k) out.items[k]->elementExtraData = *extra;
}
}  // namespace

// Recipe lists.
vnformrecipelist* hsaVNFormRecipeList_construct() { return new vnformrecipelist; }

// Fails when the descriptor yields no recipe at all; `*out` is set only on success.
StatusInt hsaVNFormRecipeList_constructFromElmdscr(vnformrecipelist** out, const KCElementDescr* descr) {
  if (!out || !descr) return HSA_ERROR;
  auto l = std::make_unique<vnformrecipelist>();
  AddRecipes(descr, *l);
  if (l->items.empty()) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}

vnformrecipe* hsaVNFormRecipeList_getFormRecipe(vnformrecipelist* list, int index) {
  return list ? list->At(index) : nullptr;
}

// Linear search for `r`. Null is returned when `r` is last, is not in the list, or the list is
// null. Walking a whole list this way costs time quadratic in its length.
vnformrecipe* hsaVNFormRecipeList_getNext(vnformrecipelist* list, vnformrecipe* r) {
  if (!list) return nullptr;
  for (size_t i = 0; i + 1 < list->items.size(); ++i)
    if (list->items[i].get() == r) return list->items[i + 1].get();
  return nullptr;
}

int hsaVNFormRecipeList_getCount(const vnformrecipelist* list) { return list ? list->Count() : 0; }

// The list takes ownership of `r`; the caller must not free it afterwards.
StatusInt hsaVNFormRecipeList_append(vnformrecipelist* list, vnformrecipe* r) {
  if (!list || !r) return HSA_ERROR;
  list->items.emplace_back(r);
  return HSA_SUCCESS;
}

// Moves all of `other`'s recipes into `list` after `after`, or at the end when `after` is null,
// then deletes `other` and nulls it. Inserting a list into itself, or an `after` not in `list`, is
// an error that leaves `other` as it was.
StatusInt hsaVNFormRecipeList_insertList(vnformrecipelist* list, vnformrecipelist** other, const vnformrecipe* after) {
  if (!list || !other || !*other || *other == list) return HSA_ERROR;
  auto at = list->items.end();
  if (after) {
    at = std::find_if(list->items.begin(), list->items.end(), [after](const auto& r) { return r.get() == after; });
    if (at == list->items.end()) return HSA_ERROR;
    // Steps past the match so that the insertion falls after it.
    ++at;
  }
  list->items.insert(at, std::make_move_iterator((*other)->items.begin()),
                     std::make_move_iterator((*other)->items.end()));
  delete *other;
  *other = nullptr;
  return HSA_SUCCESS;
}

void hsaVNFormRecipeList_free(vnformrecipelist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

// Each recipe is marked stale by hsaVNFormRecipe_transform.
StatusInt hsaVNFormRecipeList_transform(vnformrecipelist* list, const Transform* t) {
  if (!list || !t) return HSA_ERROR;
  for (auto& r : list->items) hsaVNFormRecipe_transform(r.get(), t);
  return HSA_SUCCESS;
}

// Only the record's symbology2 member changes; `origin`, which getSymbology reads, does not, and
// no recipe is marked stale.
StatusInt hsaVNFormRecipeList_setSymbology2(vnformrecipelist* list, int colour, int style, int weight, uint32_t level) {
  if (!list) return HSA_ERROR;
  for (auto& r : list->items)
    r->Edit()["symbology2"] = ojson{{"colour", colour}, {"style", style}, {"weight", weight}, {"level", level}};
  return HSA_SUCCESS;
}

// Kind.
int hsaVNFormRecipe_getType(const vnformrecipe* r) {
  // An explicit integer "type" wins over the kind: {"kind": "arc", "type": 9} gives 9.
  if (!r) return 0;
  if (r->Record().contains("type") && r->Record()["type"].is_number_integer()) return r->Record()["type"].get<int>();
  return TypeOfKind(Kind(r));
}

bool hsaVNFormRecipe_isLinearRecipe(const vnformrecipe* r) { return r && Kind(r) == "linear"; }

bool hsaVNFormRecipe_isArcRecipe(const vnformrecipe* r, DPoint3d* centre, double* radius, double* sweep,
                                 double* start) {
  // Needs the arc kind and a base object with a readable centre. Radius, sweep and start default
  // to 0, and every output is optional.
  if (!r || Kind(r) != "arc" || !r->Record().contains("base") || !r->Record()["base"].is_object()) return false;
  const ojson& b = r->Record()["base"];
  DPoint3d c;
  if (!b.contains("centre") || !ReadPoint(b["centre"], c)) return false;
  if (centre) *centre = c;
  if (radius) *radius = Num(b, "radius", 0);
  if (sweep) *sweep = Num(b, "sweep", 0);
  if (start) *start = Num(b, "start", 0);
  return true;
}

bool hsaVNFormRecipe_isPathRecipe(const vnformrecipe* r) { return r && Kind(r) == "path"; }
bool hsaVNFormRecipe_isExtrusionRecipe(const vnformrecipe* r) { return r && Kind(r) == "extrusion"; }
bool hsaVNFormRecipe_isStructural(const vnformrecipe* r) {
  return r && r->Record().contains("structural") && r->Record()["structural"].is_boolean() &&
         r->Record()["structural"].get<bool>();
}

// Only structural recipes that carry a section name have one.
StatusInt hsaVNFormRecipe_getSectionName(const vnformrecipe* r, wchar_t* buffer, int size) {
  if (!hsaVNFormRecipe_isStructural(r) || !r->Record().contains("sectionName")) return HSA_ERROR;
  return CopyText(buffer, size, WText(r->Record(), "sectionName"));
}

int hsaVNFormRecipe_getFloorType(const vnformrecipe* r) {
  const ojson* type = r ? NamedMember(r->Record(), RKeys().floorType) : nullptr;
  return type && type->is_number_integer() ? type->get<int>() : 0;
}

// A recipe with no sweep direction is swept along +z. An explicit null or an unreadable value is
// an error. The vector is returned as stored, not normalized.
StatusInt hsaVNFormRecipe_getSweepDir(const vnformrecipe* r, DVec3d* dir) {
  if (!r || !dir) return HSA_ERROR;
  const int ft = hsaVNFormRecipe_getFloorType(r);
  if (ft == 72 || ft == 73) return HSA_ERROR;  // never swept
  const ojson* sweep = NamedMember(r->Record(), RKeys().sweepDirection);
  if (!sweep) {
    *dir = DVec3d{0, 0, 1};
    return HSA_SUCCESS;
  }
  DVec3d v;
  if (sweep->is_null() || !ReadVec(*sweep, v)) return HSA_ERROR;
  *dir = v;
  return HSA_SUCCESS;
}

// Parameters.
StatusInt hsaVNFormRecipe_getHeight(const vnformrecipe* r, double* h) {
  // A slab is swept by its thickness: that is its height.
  if (r && Kind(r) == "slab" && !NamedMember(r->Record(), RKeys().height)) return GetNum(r, RKeys().thickness, h);
  // Also used for a slab that stores its own height.
  return GetNum(r, RKeys().height, h);
}
StatusInt hsaVNFormRecipe_getThickness(const vnformrecipe* r, double* t) { return GetNum(r, RKeys().thickness, t); }
StatusInt hsaVNFormRecipeLinear_getThickness(const vnformrecipe* r, double* t) {
  return hsaVNFormRecipe_isLinearRecipe(r) ? GetNum(r, RKeys().thickness, t) : HSA_ERROR;
}
StatusInt hsaVNFormRecipeLineString_getThickness(const vnformrecipe* r, double* t) {
  return r && Kind(r) == "lineString" ? GetNum(r, RKeys().thickness, t) : HSA_ERROR;
}
StatusInt hsaVNFormRecipeArc_getThickness(const vnformrecipe* r, double* t) {
  return r && Kind(r) == "arc" ? GetNum(r, RKeys().thickness, t) : HSA_ERROR;
}

namespace {
// Rejects NaN, infinities, zero and negative values.
StatusInt SetPositive(vnformrecipe* r, const char* key, double v) {
  if (!r || !std::isfinite(v) || v <= 0) return HSA_ERROR;
  r->Edit()[key] = v;
  MarkStale(r);
  return HSA_SUCCESS;
}
}  // namespace

StatusInt hsaVNFormRecipe_setThicknessAbsolute(vnformrecipe* r, double t) { return SetPositive(r, "thickness", t); }
StatusInt hsaVNFormRecipe_setTopFixedHeight(vnformrecipe* r, double h) { return SetPositive(r, "height", h); }
// Writes the same "height" member as setTopFixedHeight, so the record cannot tell the two setters
// apart.
StatusInt hsaVNFormRecipe_setFloorHeightRelative(vnformrecipe* r, double h) { return SetPositive(r, "height", h); }

// Offsets accumulate: a baseOffset of 0.1 moved by 0.05 becomes 0.15.
StatusInt hsaVNFormRecipe_offsetBase(vnformrecipe* r, double distance) {
  if (!r || !std::isfinite(distance)) return HSA_ERROR;
  r->Edit()["baseOffset"] = Num(r->Record(), "baseOffset", 0) + distance;
  MarkStale(r);
  return HSA_SUCCESS;
}

// Alignments 1 to 3 put the base on the body's left side (+y), its centre line or its right side
// (offset types 1, 2, 3) and keep the body where it is; a later thickness change grows about that line.
StatusInt hsaVNFormRecipe_changeAlignment(vnformrecipe* r, int alignment) {
  // Example: thickness 0.3, offset type 2, baseOffset 0 give lo = -0.15. Alignment 1 then sets
  // offset type 1 and baseOffset = -0.15 + 0.3 = 0.15, and SideOffsets still puts the right face
  // at -0.3 + 0.15 = -0.15. With an alignment outside 1 to 3, or no positive thickness, only
  // "alignment" is written.
  if (!r) return HSA_ERROR;
  r->Edit()["alignment"] = alignment;
  const double t = Num(r->Record(), "thickness", 0);
  if (alignment >= 1 && alignment <= 3 && t > 0) {
    const int ot = hsaVNFormRecipe_getOffsetType(r);
    // lo is the right face's offset under the current type, as in SideOffsets.
    const double lo = (ot == 1 ? -t : ot == 2 ? -t / 2 : 0) + Num(r->Record(), "baseOffset", 0);
    r->Edit()["offsetType"] = alignment;
    r->Edit()["baseOffset"] = alignment == 1 ? lo + t : alignment == 2 ? lo + t / 2 : lo;
  }
  MarkStale(r);
  return HSA_SUCCESS;
}

// A missing or non-integer offset type reads as 0, which SideOffsets treats like 3.
int hsaVNFormRecipe_getOffsetType(const vnformrecipe* r) {
  return r && r->Record().contains("offsetType") && r->Record()["offsetType"].is_number_integer()
             ? r->Record()["offsetType"].get<int>()
             : 0;
}

// Unlike changeAlignment, baseOffset is not adjusted, so the body moves to the new side.
StatusInt hsaVNFormRecipe_setOffsetType(vnformrecipe* r, int offsetType) {
  if (!r || offsetType < 1 || offsetType > 3) return HSA_ERROR;
  r->Edit()["offsetType"] = offsetType;
  MarkStale(r);
  return HSA_SUCCESS;
}

namespace {
// The recipe's first base point and direction of its base, when it has them.
bool BaseFrame(const vnformrecipe* r, DPoint3d& origin, DVec3d& x) {
  const std::string_view k = Kind(r);
  const ojson* b = NamedMember(r->Record(), RKeys().base);
  if (!b || !b->is_object()) return false;
  std::vector<DPoint3d> pts;
  // The direction is flattened onto XY; a base that is vertical in plan fails.
  if (k == "linear") {
    DPoint3d a, e;
    if (!ReadBaseLine(*b, a, e)) return false;
    origin = a;
    x = DVec3d{e.x - a.x, e.y - a.y, 0};
    return x.Normalize() > 0;
  } else if (k == "arc") {
    DPoint3d c;
    if (!ReadPoint(b->value("centre", ojson()), c)) return false;
    const double rad = Num(*b, "radius", 0), s = Num(*b, "start", 0), sw = Num(*b, "sweep", 0);
    origin = DPoint3d{c.x + rad * std::cos(s), c.y + rad * std::sin(s), c.z};
    x = DVec3d{-std::sin(s), std::cos(s), 0};
    if (sw < 0) x = DVec3d{-x.x, -x.y, 0};
    return true;
  } else {
    // Other kinds use the first of these members present; the base's first segment gives the
    // frame.
    for (const char* key : {"points", "outline", "profile"})
      if (b->contains(key)) {
        hsa::core::ReadPoints((*b)[key], pts);
        break;
      }
  }
  if (pts.size() < 2) return false;
  origin = pts[0];
  x = DVec3d{pts[1].x - pts[0].x, pts[1].y - pts[0].y, 0};
  return x.Normalize() > 0;
}
}  // namespace

// A stored localCoords member wins, even when it cannot be read (that is an error). Otherwise the
// frame comes from the base: y is x turned a quarter turn in plan, and z is up. For x = (1,0,0), y
// is (0,1,0).
StatusInt hsaVNFormRecipe_getLocalCoords(const vnformrecipe* r, Transform* t) {
  if (!r || !t) return HSA_ERROR;
  if (const ojson* own = NamedMember(r->Record(), RKeys().localCoords))
    return ReadTransform(*own, *t) ? HSA_SUCCESS : HSA_ERROR;
  DPoint3d o;
  DVec3d x;
  if (!BaseFrame(r, o, x)) return HSA_ERROR;
  t->InitFromOriginAndVectors(o, x, DVec3d{-x.y, x.x, 0}, DVec3d{0, 0, 1});
  return HSA_SUCCESS;
}

// Removes any stored frame so that getLocalCoords derives a fresh one from the base, stores that
// result, and puts the old frame back on failure. The recipe is not marked stale.
StatusInt hsaVNFormRecipe_initLocalCoords(vnformrecipe* r, Transform* t) {
  if (!r) return HSA_ERROR;
  ojson saved;
  if (r->Record().contains("localCoords")) {
    saved = r->Record()["localCoords"];
    r->Edit().erase("localCoords");
  }
  Transform m;
  if (hsaVNFormRecipe_getLocalCoords(r, &m) != HSA_SUCCESS) {
    if (!saved.is_null()) r->Edit()["localCoords"] = saved;
    return HSA_ERROR;
  }
  r->Edit()["localCoords"] = TransformJson(m);
  if (t) *t = m;
  return HSA_SUCCESS;
}

// Identity and symbology.
uint32_t hsaVNFormRecipe_getLevel(const vnformrecipe* r) { return r ? r->origin.level : 0; }
PlxModelRef* hsaVNFormRecipe_getModelRef(const vnformrecipe* r) { return r ? r->origin.model : nullptr; }
uint64_t hsaVNFormRecipe_getElementId(const vnformrecipe* r) { return r ? r->origin.elementId : 0; }

// Nothing is allocated into `*out` when the ids cannot be read.
StatusInt hsaVNFormRecipe_getIdList(const vnformrecipe* r, vnidlist** out) {
  if (!r || !out) return HSA_ERROR;
  auto l = std::make_unique<vnidlist>();
  if (!RecordIds(r->Record(), r->origin, *l)) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}

// An empty id list is rejected.
StatusInt hsaVNFormRecipe_setIdList(vnformrecipe* r, const vnidlist* ids) {
  if (!r || !ids || ids->ids.empty()) return HSA_ERROR;
  r->Edit()["ids"] = IdsToJson(*ids);
  return HSA_SUCCESS;
}

// Only an unsigned integer counts; anything else reads as 0.
uint64_t hsaVNFormRecipe_getUniqueId(const vnformrecipe* r) {
  return r && r->Record().contains("uniqueId") && r->Record()["uniqueId"].is_number_unsigned()
             ? r->Record()["uniqueId"].get<uint64_t>()
             : 0;
}

// Read from `origin` (the element's symbology, overridden by the record's symbology member when
// the recipe was made), not from symbology2.
StatusInt hsaVNFormRecipe_getSymbology(const vnformrecipe* r, int* colour, int* style, int* weight, uint32_t* level) {
  if (!r) return HSA_ERROR;
  if (colour) *colour = r->origin.colour;
  if (style) *style = r->origin.style;
  if (weight) *weight = r->origin.weight;
  if (level) *level = r->origin.level;
  return HSA_SUCCESS;
}

// Members missing from symbology2 read as 0.
StatusInt hsaVNFormRecipe_getSymbology2(const vnformrecipe* r, int* colour, int* style, int* weight, uint32_t* level) {
  if (!r || !r->Record().contains("symbology2") || !r->Record()["symbology2"].is_object()) return HSA_ERROR;
  const ojson& s = r->Record()["symbology2"];
  if (colour) *colour = s.value("colour", 0);
  if (style) *style = s.value("style", 0);
  if (weight) *weight = s.value("weight", 0);
  if (level) *level = s.value("level", 0u);
  return HSA_SUCCESS;
}

StatusInt hsaVNFormRecipe_getPartName(const vnformrecipe* r, wchar_t* buffer, int size) {
  return r ? CopyText(buffer, size, WText(r->Record(), "partName")) : HSA_ERROR;
}
StatusInt hsaVNFormRecipe_getPartFamilyName(const vnformrecipe* r, wchar_t* buffer, int size) {
  return r ? CopyText(buffer, size, WText(r->Record(), "partFamily")) : HSA_ERROR;
}
// Stored as UTF-8.
StatusInt hsaVNFormRecipe_setPartName(vnformrecipe* r, const wchar_t* part) {
  if (!r || !part) return HSA_ERROR;
  r->Edit()["partName"] = Utf8(part);
  return HSA_SUCCESS;
}
// The narrow text is widened and then stored through the wide setter.
StatusInt hsaVNFormRecipe_setPartNameCharString(vnformrecipe* r, const char* part) {
  return part ? hsaVNFormRecipe_setPartName(r, Wide(part).c_str()) : HSA_ERROR;
}
StatusInt hsaVNFormRecipe_setPartFamilyName(vnformrecipe* r, const wchar_t* family) {
  if (!r || !family) return HSA_ERROR;
  r->Edit()["partFamily"] = Utf8(family);
  return HSA_SUCCESS;
}
StatusInt hsaVNFormRecipe_setSymbology2(vnformrecipe* r, int colour, int style, int weight, uint32_t level) {
  if (!r) return HSA_ERROR;
  r->Edit()["symbology2"] = ojson{{"colour", colour}, {"style", style}, {"weight", weight}, {"level", level}};
  return HSA_SUCCESS;
}
// A part name is required; the family may be empty and is then stored as empty text.
StatusInt hsaVNFormRecipe_setPartRef(vnformrecipe* r, const vnpartref* ref) {
  if (!r || !ref || ref->part.empty()) return HSA_ERROR;
  r->Edit()["partName"] = Utf8(ref->part.c_str());
  r->Edit()["partFamily"] = Utf8(ref->family.c_str());
  return HSA_SUCCESS;
}
// The caller owns the new part reference.
StatusInt hsaVNFormRecipe_getPartRef(const vnformrecipe* r, vnpartref** out) {
  if (!r || !out || !r->Record().contains("partName")) return HSA_ERROR;
  *out = new vnpartref{WText(r->Record(), "partFamily"), WText(r->Record(), "partName")};
  return HSA_SUCCESS;
}

// Recipe properties.
struct vnrecipeproperty {
  std::wstring name;
  int unitType = 0;
  // Only string values are kept; other values are dropped when the list is built.
  std::vector<std::wstring> values;
};
struct vnrecipepropertylist : OwningList<vnrecipeproperty> {};

// Fails when the record has no properties array. Each entry's values are copied as wide texts, and
// the caller owns the list.
StatusInt hsaVNFormRecipe_getPropertyList(const vnformrecipe* r, vnrecipepropertylist** out) {
  if (!r || !out || !r->Record().contains("properties") || !r->Record()["properties"].is_array()) return HSA_ERROR;
  auto l = std::make_unique<vnrecipepropertylist>();
  for (const auto& p : r->Record()["properties"]) {
    auto e = std::make_unique<vnrecipeproperty>();
    e->name = WText(p, "name");
    e->unitType = p.value("unitType", 0);
    if (p.contains("values") && p["values"].is_array())
      for (const auto& v : p["values"])
        if (v.is_string()) e->values.push_back(Wide(v.get<std::string>()));
    l->items.push_back(std::move(e));
  }
  *out = l.release();
  return HSA_SUCCESS;
}

vnrecipeproperty* hsaVNRecipePropertyList_getProperty(vnrecipepropertylist* list, int index) {
  return list ? list->At(index) : nullptr;
}
const wchar_t* hsaVNRecipeProperty_getName(const vnrecipeproperty* p) { return p ? p->name.c_str() : nullptr; }
int hsaVNRecipeProperty_getUnitType(const vnrecipeproperty* p) { return p ? p->unitType : 0; }
const wchar_t* hsaVNRecipeProperty_getValue(const vnrecipeproperty* p, int index) {
  return p && index >= 0 && index < static_cast<int>(p->values.size()) ? p->values[index].c_str() : nullptr;
}
void hsaVNRecipePropertyList_free(vnrecipepropertylist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

// Extra data.
namespace {
// The kind's number, written as text, is the key: kind 3 reads "3". Non-string lines are skipped,
// and the caller owns the new StringList.
StatusInt ExtraLines(const ojson* extra, int kind, StringList** out) {
  if (!out || !extra || !extra->is_object()) return HSA_ERROR;
  auto it = extra->find(std::to_string(kind));
  if (it == extra->end() || !it->is_array()) return HSA_ERROR;
  StringList* l = hsaStringList_create(0, 1);
  if (!l) return HSA_ERROR;
  for (const auto& s : *it)
    if (s.is_string()) hsaStringList_insertMember(l, Wide(s.get<std::string>()).c_str(), -1);
  *out = l;
  return HSA_SUCCESS;
}
}  // namespace

StatusInt hsaVNFormRecipe_getExtraData(const vnformrecipe* r, int kind, StringList** out) {
  if (!r) return HSA_ERROR;
  // The recipe's own lines of the kind, else its element's.
  auto it = r->Record().find("extraData");
  // When the recipe's own extra data lacks this kind, the element's lines of that kind are used.
  if (it != r->Record().end() && ExtraLines(&*it, kind, out) == HSA_SUCCESS) return HSA_SUCCESS;
  return r->elementExtraData.is_null() ? HSA_ERROR : ExtraLines(&r->elementExtraData, kind, out);
}

// Reads the element payload directly, not through a recipe.
StatusInt hsaVNForm_getExtraData(const KCElementDescr* d, int kind, StringList** out) {
  return ExtraLines(Record(d, "extraData"), kind, out);
}

namespace {
// Replaces the lines of a kind in the record's extra data (none removes them).
void SetExtraLines(ojson& data, int kind, const StringList* lines) {
  const std::string key = std::to_string(kind);
  const int n = lines ? hsaStringList_getCount(lines) : 0;
  // A null list, or one with no members, removes that kind's lines and then the whole extraData
  // member once it is empty.
  if (n == 0) {
    if (data.contains("extraData") && data["extraData"].is_object()) {
      data["extraData"].erase(key);
      if (data["extraData"].empty()) data.erase("extraData");
    }
    return;
  }
  ojson a = ojson::array();
  for (int i = 0; i < n; ++i) {
    const wchar_t* s = hsaStringList_getMember(lines, i);
    // A null member becomes an empty line, so every line keeps its position.
    a.push_back(Utf8(s ? s : L""));
  }
  // Any extraData value that is not an object is replaced.
  if (!data.contains("extraData") || !data["extraData"].is_object()) data["extraData"] = ojson::object();
  data["extraData"][key] = std::move(a);
}
}  // namespace

// Recipes already made from this element keep the copy of the extra data they took in AddRecipes
// and do not see this change.
StatusInt hsaVNForm_setExtraData(KCElementDescr* d, int kind, const StringList* lines) {
  if (!d || kind < 0) return HSA_ERROR;
  SetExtraLines(Data(d), kind, lines);
  return HSA_SUCCESS;
}

StatusInt hsaVNFormRecipe_setExtraData(vnformrecipe* r, int kind, const StringList* lines) {
  if (!r || kind < 0) return HSA_ERROR;
  SetExtraLines(r->Edit(), kind, lines);
  return HSA_SUCCESS;
}

// End and clip planes.
namespace {
// Parses into a slot of the recipe itself and returns a pointer to it. The pointer lasts while the
// recipe does, and the next read of the same plane overwrites it. A missing member, or one cleared
// to null, gives null.
vnplane* PlaneOf(const vnformrecipe* r, const char* key, vnplane vnformrecipe::*slot) {
  if (!r) return nullptr;
  auto it = r->Record().find(key);
  auto* self = const_cast<vnformrecipe*>(r);
  if (it == r->Record().end() || !ReadPlane(*it, self->*slot)) return nullptr;
  return &(self->*slot);
}
// A null plane stores JSON null, which PlaneOf then reads as "no plane". Any other plane must have
// a normal of non-zero length and is stored with a unit normal.
StatusInt SetPlane(vnformrecipe* r, const char* key, const vnplane* p) {
  if (!r) return HSA_ERROR;
  if (!p) {
    r->Edit()[key] = nullptr;
  } else {
    DVec3d n = p->normal;
    if (n.Normalize() == 0) return HSA_ERROR;
    r->Edit()[key] = PlaneJson(vnplane{p->origin, n});
  }
  MarkStale(r);
  return HSA_SUCCESS;
}
}  // namespace

vnplane* hsaVNFormRecipe_getPPlane(const vnformrecipe* r) { return PlaneOf(r, "pPlane", &vnformrecipe::pPlane); }
vnplane* hsaVNFormRecipe_getQPlane(const vnformrecipe* r) { return PlaneOf(r, "qPlane", &vnformrecipe::qPlane); }
StatusInt hsaVNFormRecipe_setPPlane(vnformrecipe* r, const vnplane* p) { return SetPlane(r, "pPlane", p); }
StatusInt hsaVNFormRecipe_setQPlane(vnformrecipe* r, const vnplane* p) { return SetPlane(r, "qPlane", p); }

// A plane is kept when its kind shares a bit with `mask`: kind 2 passes mask 3 and fails mask 1. A
// plane with no kind (0) never passes. The call succeeds even when the list is empty.
StatusInt hsaVNFormRecipe_getClipPlanes(const vnformrecipe* r, int mask, vnplanelist** out) {
  if (!r || !out) return HSA_ERROR;
  auto l = std::make_unique<vnplanelist>();
  if (r->Record().contains("clipPlanes") && r->Record()["clipPlanes"].is_array())
    for (const auto& c : r->Record()["clipPlanes"]) {
      vnplane p;
      if ((c.value("kind", 0) & mask) && ReadPlane(c, p)) l->planes.push_back(p);
    }
  *out = l.release();
  return HSA_SUCCESS;
}

// Every plane is checked before the record is touched, so a single zero normal fails the call with
// nothing written. An empty input succeeds without marking the recipe stale.
StatusInt hsaVNFormRecipe_addClipPlanes(vnformrecipe* r, const vnplanelist* planes, int kind) {
  if (!r || !planes) return HSA_ERROR;
  ojson added = ojson::array();
  for (const vnplane& p : planes->planes) {
    DVec3d n = p.normal;
    if (n.Normalize() == 0) return HSA_ERROR;
    ojson plane = PlaneJson(vnplane{p.origin, n});
    plane["kind"] = kind;
    added.push_back(std::move(plane));
  }
  if (added.empty()) return HSA_SUCCESS;
  if (!r->Record().contains("clipPlanes") || !r->Record()["clipPlanes"].is_array())
    r->Edit()["clipPlanes"] = ojson::array();
  for (auto& plane : added) r->Edit()["clipPlanes"].push_back(std::move(plane));
  MarkStale(r);
  return HSA_SUCCESS;
}

int hsaVNPlaneList_getCount(const vnplanelist* l) { return l ? l->Count() : 0; }
const vnplane* hsaVNPlaneList_getPlane(const vnplanelist* l, int i) {
  return l && i >= 0 && i < l->Count() ? &l->planes[i] : nullptr;
}
void hsaVNPlaneList_free(vnplanelist** l) {
  if (!l) return;
  delete *l;
  *l = nullptr;
}

// Linear and arc recipes.
StatusInt hsaVNFormRecipeLinear_getEndPoints(const vnformrecipe* r, DPoint3d* start, DPoint3d* end) {
  // The same as getBaseLine.
  return hsaVNFormRecipeLinear_getBaseLine(r, start, end);
}

StatusInt hsaVNFormRecipeLinear_getBaseLine(const vnformrecipe* r, DPoint3d* start, DPoint3d* end) {
  DPoint3d a, b;
  if (!BaseLine(r, a, b)) return HSA_ERROR;
  if (start) *start = a;
  if (end) *end = b;
  return HSA_SUCCESS;
}

// Rejects recipes that are not linear and coincident end points.
StatusInt hsaVNFormRecipeLinear_setBaseLine(vnformrecipe* r, const DPoint3d* start, const DPoint3d* end) {
  if (!hsaVNFormRecipe_isLinearRecipe(r) || !start || !end || start->Distance(*end) == 0) return HSA_ERROR;
  r->Edit()["base"] = ojson{{"start", PointJson(*start)}, {"end", PointJson(*end)}};
  MarkStale(r);
  return HSA_SUCCESS;
}

namespace {
// Offsets of the left and right faces from the baseline (left = +y of the local frame).
void SideOffsets(const vnformrecipe* r, double t, double& left, double& right) {
  // Example: thickness 0.3, offset type 2 and baseOffset 0.05 give right = -0.1 and left = 0.2.
  const int ot = hsaVNFormRecipe_getOffsetType(r);
  const double shift = Num(r->Record(), "baseOffset", 0);
  // offset type 1 puts the body at -t, 2 centres it, 3 (and none) at +t.
  double lo = ot == 1 ? -t : ot == 2 ? -t / 2 : 0;
  lo += shift;
  right = lo;
  left = lo + t;
}
}  // namespace

// `hi` receives the left offset and `lo` the right one. Each face's normal points away from the
// body, and only the XY position shifts, so both planes keep the base start's z.
StatusInt hsaVNFormRecipeLinear_getLeftAndRightPlane(const vnformrecipe* r, vnplane* left, vnplane* right) {
  DPoint3d a, b;
  double t = 0;
  if (!BaseLine(r, a, b) || hsaVNFormRecipe_getThickness(r, &t) != HSA_SUCCESS) return HSA_ERROR;
  DVec3d x{b.x - a.x, b.y - a.y, 0};
  if (x.Normalize() == 0) return HSA_ERROR;
  const DVec3d y{-x.y, x.x, 0};
  double lo = 0, hi = 0;
  SideOffsets(r, t, hi, lo);
  if (left) *left = vnplane{DPoint3d{a.x + y.x * hi, a.y + y.y * hi, a.z}, y};
  if (right) *right = vnplane{DPoint3d{a.x + y.x * lo, a.y + y.y * lo, a.z}, DVec3d{-y.x, -y.y, 0}};
  return HSA_SUCCESS;
}

// Radius 10, a positive sweep, thickness 0.3 and offset type 2 give left 0.15 and right -0.15, so
// leftRadius is 9.85 and rightRadius is 10.15.
StatusInt hsaVNFormRecipeArc_getLeftAndRightCylinder(const vnformrecipe* r, double* leftRadius, double* rightRadius) {
  double radius = 0, sweep = 0, t = 0;
  if (!hsaVNFormRecipe_isArcRecipe(r, nullptr, &radius, &sweep) || hsaVNFormRecipe_getThickness(r, &t) != HSA_SUCCESS)
    return HSA_ERROR;
  double left = 0, right = 0;
  SideOffsets(r, t, left, right);
  // Left of a counter-clockwise arc is towards the centre.
  const double s = sweep >= 0 ? -1 : 1;
  if (leftRadius) *leftRadius = radius + s * left;
  if (rightRadius) *rightRadius = radius + s * right;
  return HSA_SUCCESS;
}

StatusInt hsaVNFormRecipeArc_setBase(vnformrecipe* r, const DPoint3d* centre, double radius, double start,
                                     double sweep) {
  constexpr double kTurn = 2 * std::numbers::pi;
  // The sweep must be non-zero and at most one full turn, with a relative tolerance of 1e-12; the
  // radius must be positive and finite.
  if (!hsaVNFormRecipe_isArcRecipe(r) || !centre || !std::isfinite(radius) || !(radius > 0) || !std::isfinite(start) ||
      !std::isfinite(sweep) || sweep == 0 || std::fabs(sweep) > kTurn * (1 + 1e-12))
    return HSA_ERROR;
  r->Edit()["base"] = ojson{{"centre", PointJson(*centre)}, {"radius", radius}, {"start", start}, {"sweep", sweep}};
  MarkStale(r);
  return HSA_SUCCESS;
}

StatusInt hsaVNFormRecipeArc_setLineString(vnformrecipe* r, const DPoint3d* points, int n) {
  // Turns an arc recipe into a line-string recipe made of at least two points.
  if (!r || Kind(r) != "arc" || !points || n < 2) return HSA_ERROR;
  ojson pts = ojson::array();
  for (int i = 0; i < n; ++i) pts.push_back(PointJson(points[i]));
  r->Edit()["kind"] = "lineString";
  // An explicit type would otherwise keep getType reporting the old kind.
  r->Edit().erase("type");
  r->Edit()["base"] = ojson{{"points", std::move(pts)}};
  MarkStale(r);
  return HSA_SUCCESS;
}

// Features on recipes.
StatusInt hsaVNFormRecipe_getFeatureList(const vnformrecipe* r, vnfeaturelist** out) {
  // A record with no features array gives an empty list and success.
  if (!r || !out) return HSA_ERROR;
  auto l = std::make_unique<vnfeaturelist>();
  if (const ojson* features = NamedMember(r->Record(), RKeys().features); features && features->is_array()) {
    // A recipe asked again and again (once per quantity of each of its openings) shares one copy
    // until its record is edited (Edit drops the copy) or what else the copy holds differs. A copy's
    // staleness and generation are never read: a recipe only marked changed (its features written
    // back as they were) keeps its copy.
    const vnformrecipe* kept = r->featureHost.get();
    if (!kept || !SameOrigin(kept->origin, r->origin) || !SameJson(kept->elementExtraData, r->elementExtraData))
      r->featureHost = SharedCopy(*r);
    // Each feature shares its record with that copy until the feature is written.
    const std::shared_ptr<const vnformrecipe>& host = r->featureHost;
    if (const ojson* shared = NamedMember(host->Record(), RKeys().features)) {
      l->items.reserve(shared->size());
      // Each feature reads its record in place within the host copy and keeps that copy as its
      // host.
      for (const auto& f : *shared) l->items.push_back(std::make_unique<vnfeature>(host->SharePart(f), host));
    }
  }
  *out = l.release();
  return HSA_SUCCESS;
}

namespace {
// Whether the record's features are exactly the list's records: writing those back would leave
// the record as it is, so what is kept of it (its key, its bodies) stays and it is not copied.
bool HoldsFeatures(const ojson& rec, const vnfeaturelist* list) {
  // An absent features member matches only an empty list on an object record. A present but empty
  // array never matches, so setFeatureList rewrites it and erases the empty member.
  const size_t n = list ? list->items.size() : 0;
  const ojson* features = NamedMember(rec, RKeys().features);
  if (!features) return n == 0 && rec.is_object();
  if (!features->is_array() || features->size() != n || n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (!SameJson((*features)[i], list->items[i]->J())) return false;
  return true;
}
}  // namespace

// Marks the recipe stale even when the list matches the record and nothing is rewritten. An empty
// or null list removes the features member.
StatusInt hsaVNFormRecipe_setFeatureList(vnformrecipe* r, const vnfeaturelist* list) {
  if (!r) return HSA_ERROR;
  if (HoldsFeatures(r->Record(), list)) {
    MarkStale(r);
    return HSA_SUCCESS;
  }
  ojson a = ojson::array();
  if (list)
    for (const auto& f : list->items) a.push_back(f->J());
  if (a.empty())
    r->Edit().erase("features");
  else
    r->Edit()["features"] = std::move(a);
  MarkStale(r);
  return HSA_SUCCESS;
}

namespace {
// Changes nothing, and keeps the record as it is, when no feature matches `drop`. An empty
// features array falls through and is erased without marking the recipe stale.
template <class Pred>
StatusInt DropFeatures(vnformrecipe* r, Pred drop) {
  if (!r) return HSA_ERROR;
  if (!r->Record().contains("features") || !r->Record()["features"].is_array()) return HSA_SUCCESS;
  const ojson& all = r->Record()["features"];
  // Nothing to drop: the record stays as it is, and so does what is kept of it.
  if (!all.empty() && std::none_of(all.begin(), all.end(), drop)) return HSA_SUCCESS;
  ojson kept = ojson::array();
  for (const auto& f : all)
    if (!drop(f)) kept.push_back(f);
  // Only a real drop marks the recipe stale.
  if (kept.size() != r->Record()["features"].size()) MarkStale(r);
  if (kept.empty())
    r->Edit().erase("features");
  else
    r->Edit()["features"] = std::move(kept);
  return HSA_SUCCESS;
}
}  // namespace

StatusInt hsaVNFormRecipe_freeUnusedFeatures(vnformrecipe* r) {
  // Drops the suppressed features.
  return DropFeatures(r, [](const ojson& f) { return f.value("suppressed", false); });
}

StatusInt hsaVNFormRecipe_stripFeaturesByTypeId(vnformrecipe* r, int typeId) {
  // A missing typeId reads as 0, so typeId 0 also drops features that have none.
  return DropFeatures(r, [typeId](const ojson& f) { return f.value("typeId", 0) == typeId; });
}

// The copy loses its ids and its element and gets a new unique id, so saving it makes a new
// element with a new identity. It is returned as a list of one.
StatusInt hsaVNFormRecipe_duplicate(vnformrecipelist** out, const vnformrecipe* r) {
  if (!out || !r) return HSA_ERROR;
  auto c = CopyRecipe(*r);
  if (!c->Record().is_object()) c->Edit() = hsa::fw::ojson::object();  // a recipe made empty by the caller
  c->Edit().erase("ids");
  c->Edit()["uniqueId"] = NextUniqueId();
  c->origin.elementId = 0;
  auto l = std::make_unique<vnformrecipelist>();
  l->items.push_back(std::move(c));
  *out = l.release();
  return HSA_SUCCESS;
}

// Unlike duplicate, this copy keeps the ids, the unique id and the element id of `r`.
StatusInt hsaVNFormRecipe_duplicateId(vnformrecipe** out, const vnformrecipe* r) {
  if (!out || !r) return HSA_ERROR;
  *out = CopyRecipe(*r).release();
  return HSA_SUCCESS;
}

StatusInt hsaVNFormRecipe_transform(vnformrecipe* r, const Transform* t) {
  if (!r || !t) return HSA_ERROR;
  TransformRecord(r->Edit(), *t);
  MarkStale(r);
  return HSA_SUCCESS;
}

void hsaVNFormRecipe_free(vnformrecipe** r) {
  if (!r) return;
  delete *r;
  *r = nullptr;
}

// Features.
vnfeaturelist* hsaVNFeatureList_construct() { return new vnfeaturelist; }

StatusInt hsaVNFeatureList_prepend(vnfeaturelist* list, vnfeature* f) {
  if (!list || !f) return HSA_ERROR;
  list->items.insert(list->items.begin(), std::unique_ptr<vnfeature>(f));
  return HSA_SUCCESS;
}

StatusInt hsaVNFeatureList_append(vnfeaturelist* list, vnfeature* f) {
  if (!list || !f) return HSA_ERROR;
  list->items.emplace_back(f);
  return HSA_SUCCESS;
}

vnfeature* hsaVNFeatureList_getFeature(vnfeaturelist* list, int index) { return list ? list->At(index) : nullptr; }

// Hands the feature back to the caller, who then owns it; null when it is not in the list.
vnfeature* hsaVNFeatureList_unlink(vnfeaturelist* list, vnfeature* f) {
  if (!list) return nullptr;
  for (auto it = list->items.begin(); it != list->items.end(); ++it)
    if (it->get() == f) {
      vnfeature* raw = it->release();
      list->items.erase(it);
      return raw;
    }
  return nullptr;
}

void vnfeature::ApplyHostMoves() const {
  // One copy takes every move in turn: what a copy per move would hold at the end.
  auto h = SharedCopy(*host);
  // The moves are applied in the order they were queued. The original host, which other features
  // may share, is not edited.
  for (const Transform& t : hostMoves) TransformRecord(h->Edit(), t);
  hostMoves.clear();
  host = std::move(h);
}

namespace {
// The host copy moves with the feature (copied on write: duplicates share it).
void TransformHost(vnfeature* f, const Transform& t) {
  // A feature without a host copy has nothing to move.
  const auto& host = f->Host();
  if (!host) return;
  auto h = SharedCopy(*host);
  TransformRecord(h->Edit(), t);
  f->SetHost(std::move(h));
}

// Moves the features and their host copies by t. A copy that features of the list share is moved
// once and stays shared. `moved`, when given, is a recipe just moved by t, and `sharedBefore` the
// copies that held its record before: those take its moved record instead of moving it again.
using Hosts = std::vector<std::shared_ptr<const vnformrecipe>>;

// The feature `part` of the record `rec` as another record with the same features holds it (the
// record moved as a whole); null when `part` is not one of the features of `rec`.
const ojson* SameFeatureIn(const ojson& rec, const ojson& part, const ojson& other) {
  // Finds `part` by its address among the features of `rec` and returns the feature at the same
  // index in `other`. Both arrays must be the same length.
  const auto features = rec.is_object() ? rec.find("features") : rec.end();
  const auto others = other.is_object() ? other.find("features") : other.end();
  if (features == rec.end() || others == other.end() || !features->is_array() || !others->is_array() ||
      features->size() != others->size())
    return nullptr;
  for (size_t k = 0; k < features->size(); ++k)
    if (&(*features)[k] == &part) return &(*others)[k];
  return nullptr;
}

// `from` and `to` pair each host already handled with its result, so that features sharing one
// host still share one moved host.
void TransformFeatures(vnfeaturelist& list, const Transform& t, const vnformrecipe* moved = nullptr,
                       const Hosts& sharedBefore = {}) {
  Hosts from, to;  // each host moved so far, and what it became
  for (auto& f : list.items) {
    const std::shared_ptr<const vnformrecipe> before = f->Host();
    if (before) {
      // A host seen before is not moved again: for example, three features of one recipe end up on
      // one moved copy.
      const auto done = std::find(from.begin(), from.end(), before);
      if (done != from.end()) {
        f->SetHost(to[static_cast<size_t>(done - from.begin())]);
      } else {
        from.push_back(before);
        // A host that shared the recipe's record before the move takes the already moved record
        // instead of being transformed a second time.
        if (moved && std::find(sharedBefore.begin(), sharedBefore.end(), before) != sharedBefore.end()) {
          auto h = SharedCopy(*before);
          h->TakeRecordOf(*moved);
          f->SetHost(std::move(h));
        } else {
          TransformHost(f.get(), t);
        }
        to.push_back(f->Host());
      }
    }
    // A feature still read in place in a copy that took the recipe's moved record is moved there
    // already: a feature object moves as it does inside its recipe's record.
    const auto& host = f->Host();
    const ojson* movedPart = nullptr;
    // Only a feature read in place inside the old record can be found there. Its counterpart in
    // the moved record is already transformed; any other feature has its own record transformed.
    if (moved && host && host->SharesRecordWith(*moved) && f->J().is_object())
      movedPart = SameFeatureIn(before->Record(), f->J(), host->Record());
    if (movedPart)
      f->ShareRecord(host->SharePart(*movedPart));
    else
      TransformRecord(f->Edit(), t);
  }
}
}  // namespace

StatusInt hsaVNFeatureList_transform(vnfeaturelist* list, const Transform* t) {
  if (!list || !t) return HSA_ERROR;
  TransformFeatures(*list, *t);
  return HSA_SUCCESS;
}

// The sharing hosts are collected before the recipe moves, since afterwards its record no longer
// matches theirs.
StatusInt hsaVNFormRecipe_transformWithFeatures(vnformrecipe* r, vnfeaturelist* list, const Transform* t) {
  if (!r || !t) return HSA_ERROR;
  Hosts sharedBefore;
  if (list)
    for (const auto& f : list->items)
      if (f->Host() && f->Host()->SharesRecordWith(*r)) sharedBefore.push_back(f->Host());
  hsaVNFormRecipe_transform(r, t);
  if (list) TransformFeatures(*list, *t, r, sharedBefore);
  return HSA_SUCCESS;
}

void hsaVNFeatureList_free(vnfeaturelist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

// A new feature holds only its type id and has no host.
vnfeature* hsaVNFeature_construct(int typeId) { return new vnfeature{ojson{{"typeId", typeId}}, nullptr}; }

namespace {
// The feature keys read most, by their shared text: an object's member names are one text per
// name, so that a member is found by the address of its name without comparing letters.
struct FeatureKeys {
  const std::string& typeId = hsa::core::MemberName("typeId");
  const std::string& mode = hsa::core::MemberName("mode");
  const std::string& sweep = hsa::core::MemberName("sweep");
  const std::string& sweepMode = hsa::core::MemberName("sweepMode");
  const std::string& suppressed = hsa::core::MemberName("suppressed");
  const std::string& infinite = hsa::core::MemberName("infinite");
  const std::string& clipPlane = hsa::core::MemberName("clipPlane");
  const std::string& plane = hsa::core::MemberName("plane");
  const std::string& faceId = hsa::core::MemberName("faceId");
  const std::string& sequence = hsa::core::MemberName("sequence");
  const std::string& name = hsa::core::MemberName("name");
};
const FeatureKeys& FKeys() {
  static const FeatureKeys keys;
  return keys;
}
const ojson* FMember(const vnfeature* f, const std::string& key) { return f ? NamedMember(f->J(), key) : nullptr; }
// Only integers count: a stored 2.0 reads as the default.
int FInt(const vnfeature* f, const std::string& key, int dflt) {
  const ojson* v = FMember(f, key);
  return v && v->is_number_integer() ? v->get<int>() : dflt;
}
bool FBool(const vnfeature* f, const std::string& key) {
  const ojson* v = FMember(f, key);
  return v && v->is_boolean() && v->get<bool>();
}
// Both bounds are inclusive.
StatusInt FSetInt(vnfeature* f, const char* key, int v, int lo, int hi) {
  if (!f || v < lo || v > hi) return HSA_ERROR;
  f->Edit()[key] = v;
  return HSA_SUCCESS;
}
StatusInt FSetBool(vnfeature* f, const char* key, bool v) {
  if (!f) return HSA_ERROR;
  f->Edit()[key] = v;
  return HSA_SUCCESS;
}
}  // namespace

int hsaVNFeature_getTypeId(const vnfeature* f) { return FInt(f, FKeys().typeId, 0); }
StatusInt hsaVNFeature_setTypeId(vnfeature* f, int typeId) {
  return FSetInt(f, "typeId", typeId, INT32_MIN, INT32_MAX);
}
bool hsaVNFeature_hasMatchingTypeId(const vnfeature* f, int typeId) { return f && hsaVNFeature_getTypeId(f) == typeId; }
int hsaVNFeature_getMode(const vnfeature* f) { return FInt(f, FKeys().mode, 0); }
// Modes 1 to 6 are accepted and sweeps 1 to 3; anything else is rejected with the feature
// unchanged.
StatusInt hsaVNFeature_setMode(vnfeature* f, int mode) { return FSetInt(f, "mode", mode, 1, 6); }
int hsaVNFeature_getSweep(const vnfeature* f) { return FInt(f, FKeys().sweep, 0); }
StatusInt hsaVNFeature_setSweep(vnfeature* f, int sweep) { return FSetInt(f, "sweep", sweep, 1, 3); }
int hsaVNFeature_getSweepMode(const vnfeature* f) { return FInt(f, FKeys().sweepMode, 0); }

StatusInt hsaVNFeature_getDirection(const vnfeature* f, DVec3d* dir) {
  const ojson* direction = f && dir ? NamedMember(f->J(), RKeys().direction) : nullptr;
  return direction && ReadVec(*direction, *dir) ? HSA_SUCCESS : HSA_ERROR;
}

// The direction is stored as given: neither normalized nor checked for zero length.
StatusInt hsaVNFeature_setDirection(vnfeature* f, const DVec3d* dir) {
  if (!f || !dir || !std::isfinite(dir->x) || !std::isfinite(dir->y) || !std::isfinite(dir->z)) return HSA_ERROR;
  f->Edit()["direction"] = ojson::array({dir->x, dir->y, dir->z});
  return HSA_SUCCESS;
}

bool hsaVNFeature_getSuppressed(const vnfeature* f) { return FBool(f, FKeys().suppressed); }
StatusInt hsaVNFeature_setSuppressed(vnfeature* f, bool on) { return FSetBool(f, "suppressed", on); }
bool hsaVNFeature_getInfinite(const vnfeature* f) { return FBool(f, FKeys().infinite); }
StatusInt hsaVNFeature_setInfinite(vnfeature* f, bool on) { return FSetBool(f, "infinite", on); }
bool hsaVNFeature_isClipPlane(const vnfeature* f) { return FBool(f, FKeys().clipPlane); }
StatusInt hsaVNFeature_setClipPlane(vnfeature* f, bool on) { return FSetBool(f, "clipPlane", on); }
// A null plane gives a zero normal and fails. The plane is written first, then the flag.
StatusInt hsaVNFeature_setClipPlane(vnfeature* f, const vnplane* plane) {
  DVec3d n = plane ? plane->normal : DVec3d{0, 0, 0};
  if (!f || n.Normalize() == 0) return HSA_ERROR;
  f->Edit()["plane"] = PlaneJson(vnplane{plane->origin, n});
  return FSetBool(f, "clipPlane", true);
}
// Needs both the clip-plane flag and a readable plane.
StatusInt hsaVNFeature_getClipPlane(const vnfeature* f, vnplane* plane) {
  const ojson* read = FMember(f, FKeys().plane);
  vnplane p{};
  if (!plane || !hsaVNFeature_isClipPlane(f) || !read || !ReadPlane(*read, p)) return HSA_ERROR;
  *plane = p;
  return HSA_SUCCESS;
}

// A missing or non-text name copies as empty text.
StatusInt hsaVNFeature_getName(const vnfeature* f, wchar_t* buffer, int size) {
  if (!f) return HSA_ERROR;
  const ojson* name = FMember(f, FKeys().name);
  return CopyText(buffer, size, name && name->is_string() ? Wide(name->get_ref<const std::string&>()) : std::wstring());
}

StatusInt hsaVNFeature_setName(vnfeature* f, const wchar_t* name) {
  if (!f || !name) return HSA_ERROR;
  f->Edit()["name"] = Utf8(name);
  return HSA_SUCCESS;
}

int hsaVNFeature_getFaceId(const vnfeature* f) { return FInt(f, FKeys().faceId, 0); }
int hsaVNFeature_getSequenceNumber(const vnfeature* f) { return FInt(f, FKeys().sequence, 0); }

StatusInt hsaVNFeature_duplicate(vnfeature** out, const vnfeature* f) {
  if (!out || !f) return HSA_ERROR;
  *out = new vnfeature(*f);  // shares the record until either is written
  return HSA_SUCCESS;
}

// Moves the feature's record and its host by the same transform.
StatusInt hsaVNFeature_transform(vnfeature* f, const Transform* t) {
  if (!f || !t) return HSA_ERROR;
  TransformRecord(f->Edit(), *t);
  f->MoveHost(*t);
  return HSA_SUCCESS;
}

StatusInt hsaVNFeature_move(vnfeature* f, const DVec3d* delta) {
  if (!f || !delta) return HSA_ERROR;
  // A pure translation: the delta fills the fourth column of the 3×4 matrix.
  Transform t = Transform::Identity();
  t.form3d[0][3] = delta->x;
  t.form3d[1][3] = delta->y;
  t.form3d[2][3] = delta->z;
  TransformRecord(f->Edit(), t);
  f->MoveHost(t);
  return HSA_SUCCESS;
}

void hsaVNFeature_free(vnfeature** f) {
  if (!f) return;
  delete *f;
  *f = nullptr;
}

// Compound forms.
namespace {
// The compound record is copied into the result, not shared; the label and the description are
// optional.
std::unique_ptr<vncompoundform> CompoundOf(const KCElementDescr* d) {
  const ojson* c = Record(d, "compoundForm");
  if (!c || !c->is_object()) return nullptr;
  auto cf = std::make_unique<vncompoundform>();
  cf->j = *c;
  cf->origin = OriginOf(d);
  if (const ojson* l = Record(d, "label")) {
    cf->family = WText(*l, "family");
    cf->part = WText(*l, "part");
  }
  if (const ojson* n = Record(d, "description"))
    if (n->is_string()) cf->name = Wide(n->get<std::string>());
  return cf;
}

// When shallow, only `d` itself is read. When deep, each descriptor is read, then its components
// recursively, then the next sibling.
void CollectCompounds(const KCElementDescr* d, vncompoundformlist& out, bool deep) {
  for (; d; d = d->next) {
    if (auto cf = CompoundOf(d)) out.items.push_back(std::move(cf));
    if (deep) CollectCompounds(d->components, out, true);
    if (!deep) break;
  }
}
}  // namespace

StatusInt hsaVNCompoundFormList_constructFromElmdscr(vncompoundformlist** out, const KCElementDescr* d) {
  if (!out || !d) return HSA_ERROR;
  auto l = std::make_unique<vncompoundformlist>();
  // Only the first descriptor is read, not those chained after it.
  CollectCompounds(d, *l, false);
  if (l->items.empty()) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNCompoundFormList_constructFromElmdscrDeep(vncompoundformlist** out, const KCElementDescr* d) {
  if (!out || !d) return HSA_ERROR;
  auto l = std::make_unique<vncompoundformlist>();
  // Each top-level descriptor is read itself, and its components are read in depth.
  for (const KCElementDescr* e = d; e; e = e->next) {
    if (auto cf = CompoundOf(e)) l->items.push_back(std::move(cf));
    CollectCompounds(e->components, *l, true);
  }
  if (l->items.empty()) return HSA_ERROR;
  *out = l.release();
  return HSA_SUCCESS;
}

namespace hsa::fw {
// True with a null `owner` when the recipe has no model or element or is not a member of a
// compound form. False only when it is a member whose compound form cannot be read.
bool ReadOwnerCompoundForm(const vnformrecipe* r, std::unique_ptr<vncompoundform>& owner) {
  owner.reset();
  uint64_t cid = 0;
  if (!r->origin.model || !r->origin.elementId ||
      !hsaVNModelRef_isCompoundFormMember(r->origin.model, r->origin.elementId, &cid))
    return true;
  vncompoundform* cf = nullptr;
  if (hsaVNModelRef_readCompoundFormById(r->origin.model, cid, &cf) != HSA_SUCCESS) return false;
  owner.reset(cf);
  return true;
}
}  // namespace hsa::fw

StatusInt hsaVNCompoundFormList_constructFromFormRecipe(vncompoundformlist** out, const vnformrecipe* r) {
  if (!out || !r) return HSA_ERROR;
  auto l = std::make_unique<vncompoundformlist>();
  std::unique_ptr<vncompoundform> cf;
  if (!ReadOwnerCompoundForm(r, cf)) return HSA_ERROR;
  // kOwnFormCorner marks the one-leaf compound made here.
  if (!cf) {
    // A form of its own is a compound form of one layer, so that its joints qualify as a
    // layered wall's do.
    cf = std::make_unique<vncompoundform>();
    cf->origin = r->origin;
    cf->j = ojson{{"id", 0}, {"corner", kOwnFormCorner}, {"leaves", ojson::array({r->Record()})}};
  }
  l->items.push_back(std::move(cf));
  *out = l.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNCompoundFormList_constructFromForms(vncompoundformlist** out, const vnformrecipelist* recipes,
                                                   uint32_t level, int colour, int style, int weight,
                                                   const wchar_t* family, const wchar_t* part, const wchar_t* name) {
  // The leaves are copies of the recipes' records, in list order. Id 0 lets addCompoundFormList
  // give the form its element's id.
  if (!out || !recipes || recipes->items.empty()) return HSA_ERROR;
  auto cf = std::make_unique<vncompoundform>();
  cf->origin.level = level;
  cf->origin.colour = colour;
  cf->origin.style = style;
  cf->origin.weight = weight;
  if (family) cf->family = family;
  if (part) cf->part = part;
  if (name) cf->name = name;
  cf->j = ojson{{"id", 0}, {"corner", "mitre"}, {"leaves", ojson::array()}};
  for (const auto& r : recipes->items) cf->j["leaves"].push_back(r->Record());
  auto l = std::make_unique<vncompoundformlist>();
  l->items.push_back(std::move(cf));
  *out = l.release();
  return HSA_SUCCESS;
}

vncompoundform* hsaVNCompoundFormList_getCompoundForm(vncompoundformlist* list, int index) {
  return list ? list->At(index) : nullptr;
}

void hsaVNCompoundFormList_free(vncompoundformlist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

StatusInt hsaVNCompoundForm_getLeaves(const vncompoundform* cf, vnformrecipelist** out) {
  if (!cf || !out || !cf->j.contains("leaves") || !cf->j["leaves"].is_array()) return HSA_ERROR;
  auto l = std::make_unique<vnformrecipelist>();
  // Each leaf becomes a recipe with its own copy of the leaf record and the compound form's
  // origin.
  for (const auto& leaf : cf->j["leaves"]) l->items.push_back(NewRecipe(leaf, cf->origin));
  *out = l.release();
  return HSA_SUCCESS;
}

int hsaVNCompoundForm_getLeafCount(const vncompoundform* cf) {
  if (!cf) return 0;
  const auto leaves = cf->j.find("leaves");
  return leaves != cf->j.end() && leaves->is_array() ? static_cast<int>(leaves->size()) : 0;
}

StatusInt hsaVNCompoundForm_transform(vncompoundform* cf, const Transform* t) {
  if (!cf || !t) return HSA_ERROR;
  // Only the compound form's record moves; recipes made from it earlier keep their own copies.
  TransformRecord(cf->j, *t);
  return HSA_SUCCESS;
}

StatusInt hsaVNCompoundForm_duplicate(vncompoundform** out, const vncompoundform* cf) {
  if (!out || !cf) return HSA_ERROR;
  *out = new vncompoundform(*cf);
  return HSA_SUCCESS;
}

uint64_t hsaVNCompoundForm_getId(const vncompoundform* cf) {
  // Only an unsigned integer id counts; anything else reads as 0.
  return cf && cf->j.contains("id") && cf->j["id"].is_number_unsigned() ? cf->j["id"].get<uint64_t>() : 0;
}

void hsaVNCompoundForm_free(vncompoundform** cf) {
  if (!cf) return;
  delete *cf;
  *cf = nullptr;
}

// Model lookups.

StatusInt hsaVNModelRef_readCompoundFormById(PlxModelRef* model, uint64_t id, vncompoundform** out) {
  // Deleted elements are skipped, and the first element in model order that matches wins. A
  // compound form with no id of its own (0) matches by its element's id.
  hsa::core::Model* m = ModelOf(model);
  if (!m || !out) return HSA_ERROR;
  for (const auto& e : m->elements) {
    if (e->deleted) continue;
    const ojson* c = Record(e->descr, "compoundForm");
    if (!c) continue;
    const uint64_t cid = c->contains("id") && (*c)["id"].is_number_unsigned() ? (*c)["id"].get<uint64_t>() : 0;
    if (cid == id || (cid == 0 && e->id == id)) {
      auto cf = CompoundOf(e->descr);
      if (!cf) return HSA_ERROR;
      *out = cf.release();
      return HSA_SUCCESS;
    }
  }
  return HSA_ERROR;
}

// The fourth argument is ignored.
StatusInt hsaVNModelRef_readFormRecipeListById(PlxModelRef* model, uint64_t id, vnformrecipelist** out, int) {
  hsa::core::Model* m = ModelOf(model);
  if (!m || !out) return HSA_ERROR;
  ElementRefBase* ref = m->FindId(id);
  if (!ref || ref->deleted) return HSA_ERROR;
  return hsaVNFormRecipeList_constructFromElmdscr(out, ref->descr);
}

StatusInt hsaVNModelRef_readFormRecipeListByIdList(PlxModelRef* model, const vnidlist* ids, vnformrecipelist** out) {
  KCElementDescr* d = nullptr;
  // The descriptor chain read for the ids is freed once the recipes are built from it.
  if (!out || hsaVNIdList_getModelData2(ids, model, &d) != HSA_SUCCESS) return HSA_ERROR;
  const StatusInt s = hsaVNFormRecipeList_constructFromElmdscr(out, d);
  hsaElmdscr_freeAll(&d);
  return s;
}

bool hsa::fw::CompoundIdOfMember(const KCElementDescr* d, uint64_t* compoundId) {
  const ojson* f = Record(d, EKeys().form);
  if (f && f->contains("compoundId") && (*f)["compoundId"].is_number_unsigned()) {
    if (compoundId) *compoundId = (*f)["compoundId"].get<uint64_t>();
    return true;
  }
  return false;
}

bool hsaVNModelRef_isCompoundFormMember(PlxModelRef* model, uint64_t elementId, uint64_t* compoundId) {
  hsa::core::Model* m = ModelOf(model);
  if (!m) return false;
  ElementRefBase* ref = m->FindId(elementId);
  if (!ref || ref->deleted) return false;
  return CompoundIdOfMember(ref->descr, compoundId);
}

// Adds one element per recipe. A recipe without a unique id gets one written into its record. When
// an add fails, false is returned, and the recipes before it stay added.
bool hsaVNModelRef_saveFormRecipeList(PlxModelRef* model, vnformrecipelist* list) {
  hsa::core::Model* m = ModelOf(model);
  if (!m || !list || list->items.empty() || !Writable(m)) return false;
  for (auto& r : list->items) {
    KCElementDescr* d =
        FrameworkCell(r->origin, "form", WText(r->Record(), "partFamily"), WText(r->Record(), "partName"));
    if (!r->Record().contains("uniqueId")) r->Edit()["uniqueId"] = NextUniqueId();
    // One copy of the record, without its ids (the element's own apply).
    ojson rec = r->Record().is_object() ? ojson::object() : r->Record();
    if (r->Record().is_object())
      for (auto it = r->Record().begin(); it != r->Record().end(); ++it)
        if (it.key() != "ids") rec[it.key()] = it.value();
    ojson recipes = ojson::array();
    recipes.push_back(std::move(rec));
    ojson& form = Data(d)["form"];
    form = ojson::object();
    form["recipes"] = std::move(recipes);
    // The ids go on the element itself, outside the form record.
    if (r->Record().contains("ids")) Data(d)["ids"] = r->Record()["ids"];
    d->el.graphicGroup = r->graphicGroup;
    uint64_t id = 0;
    const StatusInt s = hsaElmdscr_add(d, m, &id, nullptr);
    hsa::core::FreeChain(d);
    if (s != HSA_SUCCESS) return false;
    NameWrittenElementIds(m, id);
    if (r->Record().contains("ids")) NameWrittenIds(r->Edit()["ids"], id);
    // The recipe now refers to the element just written.
    r->origin.model = m;
    r->origin.elementId = id;
  }
  return true;
}

StatusInt hsaVNModelRef_addCompoundFormList(PlxModelRef* model, vncompoundformlist* list, int) {
  hsa::core::Model* m = ModelOf(model);
  if (!m || !list || list->items.empty() || !Writable(m)) return HSA_ERROR;
  for (auto& cf : list->items) {
    KCElementDescr* d = FrameworkCell(cf->origin, "compoundForm", cf->family, cf->part);
    if (!cf->name.empty()) Data(d)["description"] = Utf8(cf->name);
    Data(d)["compoundForm"] = cf->j;
    // The layers of one product keep its identity, and so does the compound form they make.
    if (cf->j.contains("leaves") && cf->j["leaves"].is_array() && !cf->j["leaves"].empty() &&
        cf->j["leaves"][0].is_object() && cf->j["leaves"][0].contains("ids"))
      Data(d)["ids"] = cf->j["leaves"][0]["ids"];
    uint64_t id = 0;
    uint32_t pos = 0;
    const StatusInt s = hsaElmdscr_add(d, m, &id, &pos);
    hsa::core::FreeChain(d);
    if (s != HSA_SUCCESS) return HSA_ERROR;
    // The compound form's id is its element's id unless it had one; leaves whose identity names
    // no element yet name this one.
    const bool ownId = hsaVNCompoundForm_getId(cf.get()) == 0;
    if (ownId) cf->j["id"] = id;
    if (cf->j.contains("leaves") && cf->j["leaves"].is_array())
      for (ojson& leaf : cf->j["leaves"])
        if (leaf.is_object() && leaf.contains("ids")) NameWrittenIds(leaf["ids"], id);
    // The id is known only after the add, so the stored record is rewritten with it and with the
    // leaves' names.
    if (ElementRefBase* ref = m->FindId(id)) {
      Data(ref->descr)["compoundForm"] = cf->j;
      ref->Changed();
    }
    NameWrittenElementIds(m, id);
    cf->origin.model = m;
    cf->origin.elementId = id;
  }
  return HSA_SUCCESS;
}

// Kept only on the recipe until hsaVNModelRef_saveFormRecipeList writes it to the element; copies
// made by Copied start with 0.
StatusInt hsaVNFormRecipe_setGraphicGroup(vnformrecipe* r, uint32_t group) {
  if (!r) return HSA_ERROR;
  r->graphicGroup = group;
  return HSA_SUCCESS;
}

// Reads the next group without taking it.
uint32_t hsaModelRef_getNextGraphicGroup(PlxModelRef* model) {
  hsa::core::Model* m = ModelOf(model);
  return m ? m->nextGraphicGroup : 0;
}

// Returns the current group, advances the counter and marks the model's file dirty.
uint32_t hsaModelRef_advanceGraphicGroup(PlxModelRef* model) {
  hsa::core::Model* m = ModelOf(model);
  if (!m) return 0;
  const uint32_t g = m->nextGraphicGroup++;
  if (m->file) m->file->dirty = true;
  return g;
}
