#pragma once
// Private: the framework objects. Records stay the JSON of the design file, so what an object
// does not interpret round-trips untouched.
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/framework/props.h>
#include <hsa/framework/spatial.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>

namespace hsa::fw {
using core::ojson;

// Every framework list handle starts with this base, so hsaVNEntityList_getCount can count any.
struct ListBase {
  virtual ~ListBase() = default;
  virtual int Count() const = 0;
};

template <class T>
struct OwningList : ListBase {
  std::vector<std::unique_ptr<T>> items;
  int Count() const override { return static_cast<int>(items.size()); }
  T* At(int i) const { return i >= 0 && i < Count() ? items[i].get() : nullptr; }
};

// Symbology and identity carried by framework objects taken from an element.
struct Origin {
  PlxModelRef* model = nullptr;
  uint64_t elementId = 0;
  uint32_t level = 0;
  int colour = 0, style = 0, weight = 0;
};
Origin OriginOf(const KCElementDescr* d);

// Ids <-> JSON ({value, guid "8-4-4-4-12"}).
bool IdsFromJson(const ojson& j, vnidlist& out);
ojson IdsToJson(const vnidlist& ids);
// An identity whose first value is 0 names no element yet (the import gives a product's GUID
// so): the id of the element written with it takes that place, the GUID kept.
void NameWrittenIds(ojson& ids, uint64_t elementId);
// Applies NameWrittenIds to the `ids` of the stored element `elementId` of the model.
void NameWrittenElementIds(core::Model* model, uint64_t elementId);
// A record's own `ids`, else the id of the element it was read from; false without any.
bool RecordIds(const ojson& record, const Origin& origin, vnidlist& out);
// The element's `ids`, else its id alone, behind the attachment ids of its model (default: the
// descriptor's); false without any.
bool ElementIds(const KCElementDescr* d, vnidlist& out, PlxModelRef* model = nullptr);

// JSON helpers.
// The number under `key`, else `dflt` (absent, or not a number).
inline double Num(const ojson& j, const char* key, double dflt = 0) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : dflt;
}
// The number under `key` into v; false when absent, not a number or not finite.
inline bool FiniteNum(const ojson& j, const char* key, double& v) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return false;
  v = it->get<double>();
  return std::isfinite(v);
}
bool ReadTransform(const ojson& j, Transform& t);
ojson TransformJson(const Transform& t);
std::wstring WText(const ojson& j, const char* key);
StatusInt CopyText(wchar_t* buffer, int size, const std::wstring& text);
// Equal values of equal types, numbers bit for bit, keys in the same order: what a copy holds
// (records that are the same so encode the same).
bool SameJson(const ojson& a, const ojson& b);
// The first member of that name (as find gives it) found by the name's shared text: member names
// are one text per name (core::MemberName), so no letters are compared. Null for none or no object.
// Inline: bodies and frames ask it some hundred times per element.
inline const ojson* NamedMember(const ojson& j, const std::string& name) {
  const auto* members = j.get_ptr<const ojson::object_t*>();
  if (!members) return nullptr;
  for (const auto& member : *members)
    if (&member.first == &name) return &member.second;
  return nullptr;
}
// A name that is not the shared text (a literal, a temporary) would never match: it does not compile.
const ojson* NamedMember(const ojson&, const char*) = delete;
const ojson* NamedMember(const ojson&, std::string&&) = delete;
// A flag of a record (a feature's "suppressed"), found by its shared text: true only when it is
// there and true.
inline bool FlagOf(const ojson& j, const std::string& name) {
  const ojson* m = NamedMember(j, name);
  const bool* b = m ? m->get_ptr<const bool*>() : nullptr;
  return b && *b;
}
bool FlagOf(const ojson&, const char*) = delete;
bool FlagOf(const ojson&, std::string&&) = delete;
// The recipe and feature keys read most, by their shared text: NamedMember finds one comparing no
// letters, where a record has a dozen members and a body reads some dozens of them.
struct RecipeKeys {
  const std::string& kind = core::MemberName("kind");
  const std::string& base = core::MemberName("base");
  const std::string& start = core::MemberName("start");
  const std::string& end = core::MemberName("end");
  const std::string& floorType = core::MemberName("floorType");
  const std::string& sweepDirection = core::MemberName("sweepDirection");
  const std::string& height = core::MemberName("height");
  const std::string& thickness = core::MemberName("thickness");
  const std::string& localCoords = core::MemberName("localCoords");
  const std::string& features = core::MemberName("features");
  const std::string& direction = core::MemberName("direction");
  const std::string& points = core::MemberName("points");
  const std::string& outline = core::MemberName("outline");
  const std::string& profile = core::MemberName("profile");
  const std::string& holes = core::MemberName("holes");
  const std::string& offsetType = core::MemberName("offsetType");
  const std::string& baseOffset = core::MemberName("baseOffset");
  const std::string& suppressed = core::MemberName("suppressed");
  const std::string& typeId = core::MemberName("typeId");
  const std::string& mode = core::MemberName("mode");
  const std::string& clipPlane = core::MemberName("clipPlane");
  const std::string& plane = core::MemberName("plane");
  const std::string& origin = core::MemberName("origin");
  const std::string& normal = core::MemberName("normal");
  const std::string& tool = core::MemberName("tool");
  const std::string& box = core::MemberName("box");
  const std::string& low = core::MemberName("low");
  const std::string& high = core::MemberName("high");
  const std::string& sweep = core::MemberName("sweep");
  const std::string& infinite = core::MemberName("infinite");
  const std::string& pPlane = core::MemberName("pPlane");
  const std::string& qPlane = core::MemberName("qPlane");
  const std::string& clipPlanes = core::MemberName("clipPlanes");
  const std::string& centre = core::MemberName("centre");
  const std::string& path = core::MemberName("path");
  const std::string& symbology = core::MemberName("symbology");
};
const RecipeKeys& RKeys();
// The element record keys asked most (kinds, labels, flags, forms), by their shared text.
struct ElementKeys {
  const std::string& flags = core::MemberName("flags");
  const std::string& label = core::MemberName("label");
  const std::string& stair = core::MemberName("stair");
  const std::string& roof = core::MemberName("roof");
  const std::string& space = core::MemberName("space");
  const std::string& dataGroups = core::MemberName("dataGroups");
  const std::string& instances = core::MemberName("instances");
  const std::string& ids = core::MemberName("ids");
  const std::string& form = core::MemberName("form");
  const std::string& compoundForm = core::MemberName("compoundForm");
  const std::string& holes = core::MemberName("holes");
  const std::string& extraData = core::MemberName("extraData");
  const std::string& kind = core::MemberName("kind");
  const std::string& family = core::MemberName("family");
  const std::string& part = core::MemberName("part");
  const std::string& type = core::MemberName("type");
  const std::string& externalType = core::MemberName("externalType");
  const std::string& recipes = core::MemberName("recipes");
  const std::string& leaves = core::MemberName("leaves");
  // An id's members.
  const std::string& value = core::MemberName("value");
  const std::string& guid = core::MemberName("guid");
};
const ElementKeys& EKeys();
// A framework record or element key of the element: null for none or a null value. Asked many
// times of every element on export: by its shared text (EKeys) no letters are compared.
const ojson* Record(const KCElementDescr* d, const std::string& sharedName);
const ojson* Record(const KCElementDescr* d, const char* key);
// FiniteNum of the member found by its shared text (NamedMember).
inline bool FiniteMember(const ojson& j, const std::string& name, double& v) {
  const ojson* m = NamedMember(j, name);
  if (!m || !m->is_number()) return false;
  v = core::NumberValue(*m);
  return std::isfinite(v);
}
bool FiniteMember(const ojson&, const char*, double&) = delete;
bool FiniteMember(const ojson&, std::string&&, double&) = delete;
// What j.value(name, fallback) answers, read in place where the member (found by its shared text)
// is absent from an object or of the fallback's kind; value() itself answers, or throws, otherwise.
template <class T>
T MemberOr(const ojson& j, const std::string& name, T fallback) {
  if (const ojson* m = NamedMember(j, name); !m) {
    if (j.is_object()) return fallback;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (const bool* b = m->get_ptr<const bool*>()) return *b;
  } else if constexpr (std::is_same_v<T, double>) {
    if (m->is_number()) return core::NumberValue(*m);
  } else if constexpr (std::is_same_v<T, int>) {
    if (const auto* i = m->get_ptr<const ojson::number_integer_t*>()) return static_cast<int>(*i);
    if (const auto* u = m->get_ptr<const ojson::number_unsigned_t*>()) return static_cast<int>(*u);
  }
  return j.value(name, fallback);
}
template <class T>
T MemberOr(const ojson&, const char*, T) = delete;
template <class T>
T MemberOr(const ojson&, std::string&&, T) = delete;
// Transforms every point-like value of a record (points, outlines, planes, local coordinates).
void TransformRecord(ojson& rec, const Transform& t);
// Transforms `member` as TransformRecord transforms the record's member of that key.
void TransformRecordMember(ojson& member, const Transform& t, std::string_view key);
// How TransformRecord moves the position `p` read from `j`: a point of three numbers moves, anything else stays.
void TransformRecordPoint(const ojson& j, DPoint3d& p, const Transform& t);

// Framework records of an element payload follow a transform of the element.
void TransformFrameworkRecords(ojson& data, const Transform& t);
// Body bookkeeping: setters call it so that computed bodies are rebuilt.
void MarkStale(vnformrecipe* r);
// A value worked out from the object that holds it and made again for any copy of it: a copy
// starts empty, as it may be written after.
template <class T>
struct Kept {
  Kept() = default;
  Kept(const Kept&) {}
  Kept& operator=(const Kept&) {
    value = T();
    return *this;
  }
  mutable T value;
};
// A stair's record (its copy held by the stair object) and the rebuild of its flights, landings
// and stringers after a change to it.
ojson* StairRecord(vnstaircase* s);
void RefillStair(vnstaircase* s);

}  // namespace hsa::fw

struct vnid {
  vnid() = default;
  vnid(uint64_t v, bool g, const GUID& id, std::wstring n = {}) : value(v), hasGuid(g), guid(id), name(std::move(n)) {}
  uint64_t value = 0;
  bool hasGuid = false;
  GUID guid{};
  std::wstring name;  // a virtual id (value 0) standing for a named part of an element
};

struct vnidlist : hsa::fw::ListBase {
  std::vector<vnid> ids;
  int Count() const override { return static_cast<int>(ids.size()); }
};

struct vnwstringlist : hsa::fw::ListBase {
  std::vector<std::wstring> items;
  int Count() const override { return static_cast<int>(items.size()); }
};

struct vnlabel {
  std::string kind;  // "form", "compoundForm", "frame", "adfCell", "stair", "space", "ebrep", "roof" or ""
  std::wstring family, part;
  int type = 0;
  int externalType = 0;
};

namespace hsa::fw {
// A copy of `rec` to write, equal to SharedJson(rec) in every value, name and order: made in the
// blocks of the record a recipe let go last on this thread where its shape allows (a wall's
// record moved into its frame, freed, and the next wall's copied to be moved the same way).
std::shared_ptr<ojson> CopyRecord(const ojson& rec);
// Keeps `rec`, a whole record (as SharedJson or CopyRecord made it) that nothing else holds, for
// the next CopyRecord on this thread, in place of the one kept before; leaves it where the thread
// keeps none any more (it is ending).
void KeepFreedRecord(std::shared_ptr<ojson>&& rec);
}  // namespace hsa::fw

struct vnformrecipe {
  vnformrecipe() = default;
  vnformrecipe(const vnformrecipe&) = default;
  vnformrecipe& operator=(const vnformrecipe&) = default;
  // The record's blocks serve the next record copied on this thread when nothing else holds it
  // (the copy the features read, let go first, shares it; so do features and keys kept of it).
  ~vnformrecipe() {
    featureHost.reset();
    if (ownRecord && record.use_count() == 1) hsa::fw::KeepFreedRecord(std::move(record));
  }
  // The recipe record, to read.
  const hsa::fw::ojson& Record() const { return *record; }
  // The recipe record, to write: what is kept of the record as it was is dropped. Take it for one
  // change at a time; what is kept is made again from the record as it is when next asked.
  hsa::fw::ojson& Edit() {
    key.value.clear();
    body.value = {};
    onlyMeasures.value.reset();
    featureHost.reset();
    // Copies share the record until one of them is written: this one then takes a copy of its own.
    if (record.use_count() > 1) {
      record = hsa::fw::CopyRecord(*record);
      ownRecord = true;
    }
    return *record;
  }
  // Takes `rec`, a record inside the value `owner` holds (an element's payload), without copying
  // it: the two share it until either is written (a payload is copied before it is written while
  // shared).
  void ShareRecord(std::shared_ptr<hsa::fw::ojson> owner, const hsa::fw::ojson& rec) {
    Edit();
    record = std::shared_ptr<hsa::fw::ojson>(std::move(owner), const_cast<hsa::fw::ojson*>(&rec));
    ownRecord = false;
  }
  // Holds the very record `other` holds (not an equal one).
  bool SharesRecordWith(const vnformrecipe& other) const { return record == other.record; }
  // Takes the record `other` holds, shared, as an edit that wrote that record would: what is kept
  // of the record as it was is dropped.
  void TakeRecordOf(const vnformrecipe& other) {
    key.value.clear();
    body.value = {};
    onlyMeasures.value.reset();
    featureHost.reset();
    record = other.record;
    ownRecord = other.ownRecord;
  }
  // A part of the record (one of its features), owning the record with the recipe: written only
  // through a copy while shared, as the record is.
  std::shared_ptr<hsa::fw::ojson> SharePart(const hsa::fw::ojson& part) const {
    return std::shared_ptr<hsa::fw::ojson>(record, const_cast<hsa::fw::ojson*>(&part));
  }
  // The extra data of the element the recipe was read from, answered for a kind the record's own
  // extra data lacks.
  hsa::fw::ojson elementExtraData;
  hsa::fw::Origin origin;
  vnplane pPlane, qPlane;  // answered by pointer
  bool stale = false;
  uint64_t generation = 0;
  uint32_t graphicGroup = 0;  // of the element a save writes
  // The copy the features read last carry (the recipe as it was then), handed again until the
  // record is edited or what else the copy holds changes.
  mutable std::shared_ptr<const vnformrecipe> featureHost;
  // The record encoded as the body cache's key, made when first asked (hsa::geom::recipe::RecordKey),
  // and the hash of that text, made with it.
  hsa::fw::Kept<std::string> key;
  hsa::fw::Kept<size_t> keyHash;
  // The body with features, holes and clip planes the body cache last gave for the record (the
  // geometry's own type), and the cache's clearing it was given in: asked several times while an
  // element is written, it is handed again until the record is edited or the cache is cleared.
  struct LastBody {
    std::shared_ptr<const void> body;
    uint64_t clearing = 0;
  };
  hsa::fw::Kept<LastBody> body;
  // Of a copy features carry (never written), what its body with one feature alone measured, per
  // feature record (the quantities' own type).
  hsa::fw::Kept<std::shared_ptr<void>> onlyMeasures;

 private:
  std::shared_ptr<hsa::fw::ojson> record = hsa::core::SharedJson(hsa::fw::ojson());
  bool ownRecord = true;  // `record` is a whole value of its own, no part of another (an element's payload)
};
struct vnformrecipelist : hsa::fw::OwningList<vnformrecipe> {};

struct vnfeature {
  vnfeature(hsa::fw::ojson rec, std::shared_ptr<const vnformrecipe> from)
      : host(std::move(from)), record(hsa::core::SharedJson(std::move(rec))) {}
  // `rec`: shared with what else holds it (a feature read from a recipe, its place in the record).
  vnfeature(std::shared_ptr<hsa::fw::ojson> rec, std::shared_ptr<const vnformrecipe> from)
      : host(std::move(from)), record(std::move(rec)) {}
  // The feature record, to read.
  const hsa::fw::ojson& J() const { return *record; }
  // The feature record, to write: a record still shared is copied first, so that the recipe it was
  // read from and the other copies keep it as it was.
  hsa::fw::ojson& Edit() {
    if (record.use_count() > 1) record = hsa::core::SharedJson(*record);
    return *record;
  }
  // The recipe the feature was read from, as it was then (moved with the feature), so that what
  // the feature removes can be measured later; null for a feature made on its own.
  const std::shared_ptr<const vnformrecipe>& Host() const {
    if (!hostMoves.empty()) ApplyHostMoves();
    return host;
  }
  void SetHost(std::shared_ptr<const vnformrecipe> h) {
    host = std::move(h);
    hostMoves.clear();
  }
  // The host's symbology, which no move changes: read without making the moved copy.
  const hsa::fw::Origin* HostOrigin() const { return host ? &host->origin : nullptr; }
  // Moves the host copy with the feature. The copy is the whole recipe and most moved features
  // are never measured: the moves are applied, in their order, when the host is first read.
  void MoveHost(const Transform& t) {
    if (host) hostMoves.push_back(t);
  }
  // Takes `rec` as the feature's record, shared with what holds it: a record equal to the
  // feature's own after the change the holder went through.
  void ShareRecord(std::shared_ptr<hsa::fw::ojson> rec) { record = std::move(rec); }

 private:
  void ApplyHostMoves() const;
  mutable std::shared_ptr<const vnformrecipe> host;
  mutable std::vector<Transform> hostMoves;  // not yet applied to `host`
  std::shared_ptr<hsa::fw::ojson> record;
};
struct vnfeaturelist : hsa::fw::OwningList<vnfeature> {};

struct vncompoundform {
  hsa::fw::ojson j;  // {id, corner, leaves}
  hsa::fw::Origin origin;
  std::wstring family, part, name;
};
struct vncompoundformlist : hsa::fw::OwningList<vncompoundform> {};

struct vnplanelist : hsa::fw::ListBase {
  std::vector<vnplane> planes;
  int Count() const override { return static_cast<int>(planes.size()); }
};

// Symbology records; the geometry fills `material` from the part of the body it describes.
struct vnsymbology {
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  std::wstring levelName;  // when set, names the level instead of the id
  std::wstring material;
};

struct vnpartref {
  std::wstring family, part;
};

namespace hsa::fw {
// A framework element: a cell with a label of that kind and the object's symbology. It gets no
// handler id: 109 and 22272 mark the framework's own helper elements, which the export skips, and
// the forms, frames and spaces made here (by the import among others) are building elements.
KCElementDescr* FrameworkCell(const Origin& o, const char* labelKind, const std::wstring& family,
                              const std::wstring& part);
core::Model* ModelOf(PlxModelRef* m);  // null model = the active one
// A member form element names its compound form in its record's `compoundId`: true with it then.
bool CompoundIdOfMember(const KCElementDescr* d, uint64_t* compoundId);
bool Writable(const core::Model* m);
// The compound form a recipe belongs to: true with it read into `owner`, or with `owner` null for a
// form of its own; false when the compound form cannot be read.
bool ReadOwnerCompoundForm(const vnformrecipe* r, std::unique_ptr<vncompoundform>& owner);
// The corner of a form of its own taken as a compound form of one layer.
inline constexpr char kOwnFormCorner[] = "mitre";
}  // namespace hsa::fw

// Frames, their projections and perforators (the geometry reads them too).
struct vnprojectionlist {
  struct Projection {
    KCElementDescr* chain = nullptr;
    std::wstring name;
    int typeId = 0;
    bool visible = true;
  };
  std::vector<Projection> items;
  vnprojectionlist() = default;
  vnprojectionlist(const vnprojectionlist& o) : items(o.items) {
    for (auto& p : items) p.chain = hsa::core::CopyChain(p.chain);
  }
  vnprojectionlist& operator=(const vnprojectionlist&) = delete;
  ~vnprojectionlist() {
    for (auto& p : items) hsa::core::FreeChain(p.chain);
  }
};

struct vnframe {
  hsa::fw::ojson j;  // the frame record
  hsa::fw::Origin origin;
  std::wstring family, part;
  std::unique_ptr<vnprojectionlist> projections;
  vnframe() = default;
  vnframe(const vnframe& o) : j(o.j), origin(o.origin), family(o.family), part(o.part) {
    if (o.projections) projections = std::make_unique<vnprojectionlist>(*o.projections);
  }
};
struct vnframelist : hsa::fw::OwningList<vnframe> {};

struct vnperforatorlist : hsa::fw::ListBase {
  struct Perforator {
    std::vector<DPoint3d> profile;
    DVec3d direction{0, 1, 0};
    double depth = 0;
  };
  std::vector<Perforator> items;
  int Count() const override { return static_cast<int>(items.size()); }
};

// Spaces. Boundaries are computed by the geometry's pipeline and shared between a space and its
// copies in the pipeline's adjacency list, so transferring them back is an assignment.
struct vnspaceboundarylist;
struct vnadjacencygraphlist;
struct vnspace {
  hsa::fw::ojson j;
  hsa::fw::Origin origin;
  std::shared_ptr<vnspaceboundarylist> boundaries;
};
struct vnspacelist : hsa::fw::OwningList<vnspace> {
  // Pipeline state: which step ran last on this list (the steps must run in their order).
  int step = 0;
  bool sealable = false;
  vnadjacencygraphlist* graph = nullptr;  // not owned
};

// ADF cells (the geometry projects them).
struct vnadfcell {
  hsa::fw::ojson j;
  hsa::fw::Origin origin;
};
struct vnadfcelllist : hsa::fw::OwningList<vnadfcell> {};
