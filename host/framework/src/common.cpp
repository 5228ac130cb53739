/*
 * Shared helpers for framework elements whose data is stored as JSON records on element
 * descriptors. Id lists move between JSON and vnidlist, and ElementIds also puts the ids of
 * enclosing attachments in front of them. A geometric transform is applied by walking a record's
 * JSON tree, where the key of each array or object decides how it moves: as a point, a direction,
 * a local frame, a box tool or a nested element. TransformFrameworkRecords is registered as a core
 * payload transformer when this unit is statically initialized, so core calls it on its own. The
 * remaining helpers build label cells, copy text and resolve or check models.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <hsa/design/design.h>
#include <hsa/framework/internal/objects.h>

namespace hsa::fw {

// A null descriptor yields a default-constructed Origin; otherwise the model and the element's id
// and symbology are copied.
Origin OriginOf(const KCElementDescr* d) {
  Origin o;
  if (!d) return o;
  o.model = d->modelRef;
  o.elementId = d->el.id;
  o.level = d->el.level;
  o.colour = d->el.colour;
  o.style = d->el.style;
  o.weight = d->el.weight;
  return o;
}

// Each entry needs an unsigned "value", and a "guid" string is optional. On the first bad entry it
// returns false, and out keeps the entries already read, since the list is cleared before parsing.
bool IdsFromJson(const ojson& j, vnidlist& out) {
  if (!j.is_array()) return false;
  out.ids.clear();
  for (const auto& e : j) {
    if (!e.is_object() || !e.contains("value") || !e["value"].is_number_unsigned()) return false;
    vnid id;
    id.value = e["value"].get<uint64_t>();
    if (e.contains("guid")) {
      if (!e["guid"].is_string() || !pw::GuidFromString(core::Wide(e["guid"].get<std::string>()), &id.guid))
        return false;
      id.hasGuid = true;
    }
    out.ids.push_back(id);
  }
  return true;
}

// An "ids" member wins and must parse to at least one id. Without it the origin's element id is
// appended as a single id without a guid, and an id of 0 counts as missing.
bool RecordIds(const ojson& record, const Origin& origin, vnidlist& out) {
  if (record.contains("ids")) return IdsFromJson(record["ids"], out) && !out.ids.empty();
  if (!origin.elementId) return false;
  out.ids.push_back(vnid{origin.elementId, false, {}});
  return true;
}

// Only a first id whose value is exactly 0 is renamed to elementId; any other list is left as it
// is.
void NameWrittenIds(ojson& ids, uint64_t elementId) {
  if (ids.is_array() && !ids.empty() && ids[0].is_object() && ids[0].contains("value") &&
      ids[0]["value"].is_number_unsigned() && ids[0]["value"].get<uint64_t>() == 0)
    ids[0]["value"] = elementId;
}

// The element's own ids record is rewritten in place, and Changed is called only when that record
// exists.
void NameWrittenElementIds(core::Model* model, uint64_t elementId) {
  ElementRefBase* ref = model ? model->FindId(elementId) : nullptr;
  if (!ref || !ref->descr || !Record(ref->descr, EKeys().ids)) return;
  NameWrittenIds(core::Data(ref->descr)["ids"], elementId);
  ref->Changed();
}

// Members are emplaced straight into the object's member list under the shared key names, so
// `value` is always first and `guid` follows only for ids that have one.
ojson IdsToJson(const vnidlist& ids) {
  // Members put by their shared names: an export writes every element's ids back.
  const ElementKeys& k = EKeys();
  ojson a = ojson::array();
  for (const auto& id : ids.ids) {
    ojson e = ojson::object();
    auto& members = *e.get_ptr<ojson::object_t*>();
    members.emplace_back(core::SharedName{k.value}, id.value);
    if (id.hasGuid) members.emplace_back(core::SharedName{k.guid}, core::Utf8(pw::GuidToString(id.guid, false)));
    a.push_back(std::move(e));
  }
  return a;
}

// Function-local static, built once on first use and shared by every caller.
const ElementKeys& EKeys() {
  static const ElementKeys keys;
  return keys;
}

// A member that is absent or explicitly JSON null both give nullptr, so callers need only a single
// check.
const ojson* Record(const KCElementDescr* d, const std::string& sharedName) {
  const ojson* data = d ? core::Data(d->el) : nullptr;
  const ojson* value = data ? NamedMember(*data, sharedName) : nullptr;
  return value && !value->is_null() ? value : nullptr;
}

const ojson* Record(const KCElementDescr* d, const char* key) { return d ? Record(d, core::MemberName(key)) : nullptr; }

// Example: the element's ids record holds [5], and the model is attachment 7 inside attachment 3.
// The loop inserts 7 and then 3 at the front, so out becomes [3, 7, 5]. When the record is missing
// or empty, the element id is used instead; an id of 0 then makes the call fail.
bool ElementIds(const KCElementDescr* d, vnidlist& out, PlxModelRef* model) {
  if (!d) return false;
  bool found = false;
  if (const ojson* ids = Record(d, EKeys().ids)) found = IdsFromJson(*ids, out) && !out.ids.empty();
  if (!found) {
    if (d->el.id == 0) return false;
    out.ids.assign(1, vnid{d->el.id, false, {}});
  }
  // Elements of references: the attachment ids, outermost first, lead the path.
  std::vector<vnid> path;
  for (core::Attachment* a = core::AsAttachment(model ? model : d->modelRef); a; a = core::AsAttachment(a->parent))
    path.insert(path.begin(), vnid{a->attachmentId, false, {}});
  out.ids.insert(out.ids.begin(), path.begin(), path.end());
  return true;
}

// All 12 numbers are checked before t is touched, so a failed read leaves t unchanged.
bool ReadTransform(const ojson& j, Transform& t) {
  if (!j.is_array() || j.size() != 12) return false;
  for (size_t i = 0; i < 12; ++i)
    if (!j[i].is_number()) return false;
  // The values fill the 3x4 matrix row by row: index i goes to row i/4, column i%4, so index 7
  // lands in row 1, column 3. TransformJson writes them back in the same order.
  for (int i = 0; i < 12; ++i) t.form3d[i / 4][i % 4] = j[i].get<double>();
  return true;
}

ojson TransformJson(const Transform& t) {
  ojson a = ojson::array();
  for (int i = 0; i < 12; ++i) a.push_back(t.form3d[i / 4][i % 4]);
  return a;
}

// A missing member, or one that is not a string, gives an empty wide string.
std::wstring WText(const ojson& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? core::Wide(it->get<std::string>()) : std::wstring();
}

// The text is truncated to size-1 characters and always null-terminated. Example: size 4 with
// "hello" copies "hel" and writes 0 at index 3.
StatusInt CopyText(wchar_t* buffer, int size, const std::wstring& text) {
  if (!buffer || size < 1) return HSA_ERROR;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return HSA_SUCCESS;
}

namespace {
bool IsPoint(const ojson& j) {
  return j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number();
}

// The keys a walk looks at, by their shared text: an object's member names are one text per name,
// so that a key is known by its address without comparing letters.
struct WalkKeys {
  const std::string* localCoords = &core::MemberName("localCoords");
  const std::string* tool = &core::MemberName("tool");
  const std::string* box = &core::MemberName("box");
  const std::string* element = &core::MemberName("element");
  const std::string* kind = &core::MemberName("kind");
  const std::string* normal = &core::MemberName("normal");
  // Keys whose 3-number arrays are directions, not positions.
  std::array<const std::string*, 7> vectors = {
      normal,
      &core::MemberName("direction"),
      &core::MemberName("sweepDirection"),
      &core::MemberName("uAxis"),
      &core::MemberName("vAxis"),
      &core::MemberName("extrude"),
      &core::MemberName("axis"),
  };
};
// Built once; the member names are interned here so Walk can compare keys by pointer.
const WalkKeys& Keys() {
  static const WalkKeys keys;
  return keys;
}

const ojson* Member(const ojson& j, const std::string* key) { return NamedMember(j, *key); }

// An arc's start angle is a number, not a point: it turns with the transform,
// and a mirror reverses the sweep.
void TurnArc(ojson& j, const Transform& t) {
  // Only objects whose "kind" is "arc" and whose base has a numeric "start" are changed.
  const ojson* kind = Member(j, Keys().kind);
  if (!kind || !kind->is_string() || kind->get_ref<const std::string&>() != "arc") return;
  const auto base = j.find("base");
  if (base == j.end() || !base->is_object()) return;
  const auto start = base->find("start");
  if (start == base->end() || !start->is_number()) return;
  const double s = start->get<double>();
  // The start direction is turned as a vector, so translation does not affect it.
  const DVec3d along = t.MultiplyVector(DVec3d{std::cos(s), std::sin(s), 0});
  // If the transform sends the direction out of the xy plane entirely, no angle can be taken and
  // start is kept.
  if (along.x == 0 && along.y == 0) return;
  *start = std::atan2(along.y, along.x);
  const auto sweep = base->find("sweep");
  // A negative 2D determinant means a mirror in xy. Example: x mirrored, start 0 becomes
  // atan2(0,-1)=π, and a sweep of 1.5 becomes -1.5.
  if (t.form3d[0][0] * t.form3d[1][1] - t.form3d[0][1] * t.form3d[1][0] < 0 && sweep != base->end() &&
      sweep->is_number())
    *sweep = -sweep->get<double>();
}

void Walk(ojson& j, const Transform& t, const std::string* key);

// A box tool is no pair of points: a turn or a mirror would leave its low
// corner above its high one. Turned square to the axes it stays a box of
// sorted corners; turned otherwise it becomes the solid it is, a mesh.
void TransformBox(ojson& tool, const Transform& t) {
  const ojson& box = tool["box"];
  DRange3d r;
  if (!box.is_object() || !box.contains("low") || !box.contains("high") || !core::ReadPoint(box["low"], r.low) ||
      !core::ReadPoint(box["high"], r.high)) {
    // A malformed box is walked member by member, like any other object.
    for (auto& [k, v] : *tool.get_ptr<ojson::object_t*>()) Walk(v, t, &k);
    return;
  }
  DPoint3d corners[8];
  DRange3d moved = DRange3d::Empty();
  for (int i = 0; i < 8; ++i) {
    corners[i] =
        t.Multiply(DPoint3d{i & 1 ? r.high.x : r.low.x, i & 2 ? r.high.y : r.low.y, i & 4 ? r.high.z : r.low.z});
    moved.Extend(corners[i]);
  }
  const double size = std::max({moved.high.x - moved.low.x, moved.high.y - moved.low.y, moved.high.z - moved.low.z});
  // The tolerance scales with the box size and its distance from the origin, so rounding in large
  // coordinates still counts as lying on a side.
  const double tol =
      1e-9 * (size + std::max({std::fabs(moved.low.x), std::fabs(moved.low.y), std::fabs(moved.low.z),
                               std::fabs(moved.high.x), std::fabs(moved.high.y), std::fabs(moved.high.z)}));
  const auto onSide = [tol](double v, double low, double high) {
    return std::fabs(v - low) <= tol || std::fabs(v - high) <= tol;
  };
  bool square = true;
  // After a 90° turn every moved corner sits on a face of the new range. After a 45° turn about z,
  // some corners land inside the x and y ranges, so square becomes false.
  for (const DPoint3d& c : corners)
    square = square && onSide(c.x, moved.low.x, moved.high.x) && onSide(c.y, moved.low.y, moved.high.y) &&
             onSide(c.z, moved.low.z, moved.high.z);
  if (square) {
    tool["box"] = ojson{{"low", core::PointJson(moved.low)}, {"high", core::PointJson(moved.high)}};
    return;
  }
  // Corner i has bit 0 for x, 1 for y, 2 for z; the faces run counter-clockwise seen from outside.
  static constexpr int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  // A negative 3D determinant reverses each face's vertex order so the faces still wind
  // counter-clockwise from outside.
  const bool mirrored = t.form3d[0][0] * (t.form3d[1][1] * t.form3d[2][2] - t.form3d[1][2] * t.form3d[2][1]) -
                            t.form3d[0][1] * (t.form3d[1][0] * t.form3d[2][2] - t.form3d[1][2] * t.form3d[2][0]) +
                            t.form3d[0][2] * (t.form3d[1][0] * t.form3d[2][1] - t.form3d[1][1] * t.form3d[2][0]) <
                        0;
  ojson vertices = ojson::array(), faces = ojson::array();
  for (const DPoint3d& c : corners) vertices.push_back(core::PointJson(c));
  for (const auto& face : kFaces) {
    ojson ids = ojson::array();
    for (int k = 0; k < 4; ++k) ids.push_back(face[mirrored ? 3 - k : k]);
    faces.push_back(std::move(ids));
  }
  KCElementDescr* mesh = core::NewDescr(105);
  core::Data(mesh)["vertices"] = std::move(vertices);
  core::Data(mesh)["faces"] = std::move(faces);
  // The tool is replaced by an object holding only the mesh's JSON; its other members are dropped.
  // The temporary descriptor is freed once it has been converted.
  tool = ojson{{"element", core::ElementToJson(mesh)}};
  core::FreeChain(mesh);
}

// A number written in place when it is a fraction already: the value it gets is the same.
void SetNumber(ojson& n, double v) {
  // An integer is replaced by a float value; a float keeps its node.
  if (auto* d = n.get_ptr<ojson::number_float_t*>())
    *d = v;
  else
    n = v;
}

// Texts and numbers alone stay as they are: only arrays and objects are looked at, by their key.
void Walk(ojson& j, const Transform& t, const std::string* key) {
  const WalkKeys& keys = Keys();
  if (auto* list = j.get_ptr<ojson::array_t*>()) {
    auto& items = *list;
    // A local frame is composed as t*m, so t is applied after the frame. A malformed 12-array is
    // left unchanged.
    if (key == keys.localCoords && items.size() == 12) {
      Transform m;
      if (ReadTransform(j, m)) j = TransformJson(t * m);
      return;
    }
    if (items.size() == 3 && items[0].is_number() && items[1].is_number() && items[2].is_number()) {
      // In place: the three numbers take the moved values (as numbers with a fraction), no new array.
      DVec3d v{core::NumberValue(items[0]), core::NumberValue(items[1]), core::NumberValue(items[2])};
      // Direction keys skip the translation, and a normal is rescaled to unit length. Every other
      // three-number array moves as a point.
      if (std::find(keys.vectors.begin(), keys.vectors.end(), key) != keys.vectors.end()) {
        v = t.MultiplyVector(v);
        if (key == keys.normal) v.Normalize();
      } else {
        const DPoint3d p = t.Multiply(DPoint3d{v.x, v.y, v.z});
        v = DVec3d{p.x, p.y, p.z};
      }
      SetNumber(items[0], v.x);
      SetNumber(items[1], v.y);
      SetNumber(items[2], v.z);
      return;
    }
    // Nested arrays keep the parent key, so a list of points under "normal" is treated as normals.
    // Plain numbers in longer arrays are not changed.
    for (auto& e : items)
      if (e.is_structured()) Walk(e, t, key);
    return;
  }
  auto* members = j.get_ptr<ojson::object_t*>();
  if (!members) return;
  // Only a tool that has a box member takes the box path; other tools are walked normally.
  if (key == keys.tool && Member(j, keys.box)) {
    TransformBox(j, t);
    return;
  }
  if (key == keys.element) {  // an element of its own (a frame's 3D geometry, a feature's tool)
    core::TransformElementJson(j, t);
    return;
  }
  // The arc's angles are fixed before its members are walked. "start" is a number, so the walk
  // itself never moves it.
  TurnArc(j, t);
  for (auto& [k, v] : *members)
    if (v.is_structured()) Walk(v, t, &k);
}
}  // namespace

// The root has no key, so it only matches the generic rules.
void TransformRecord(ojson& rec, const Transform& t) { Walk(rec, t, nullptr); }

void TransformRecordMember(ojson& member, const Transform& t, std::string_view key) {
  // The key is interned so it compares equal by pointer to the names in WalkKeys.
  if (member.is_structured()) Walk(member, t, &core::MemberName(key));
}

void TransformRecordPoint(const ojson& j, DPoint3d& p, const Transform& t) {
  // Only p is transformed, and only when j has the shape of a point; j itself is not changed.
  if (IsPoint(j)) p = t.Multiply(p);
}

KCElementDescr* FrameworkCell(const Origin& o, const char* labelKind, const std::wstring& family,
                              const std::wstring& part) {
  // The new graphic element takes the origin's symbology narrowed to the element's field widths.
  // Its label stores family and part as UTF-8.
  KCElementDescr* d = core::NewDescr(2);
  d->el.level = o.level;
  d->el.colour = static_cast<uint8_t>(o.colour);
  d->el.style = static_cast<int8_t>(o.style);
  d->el.weight = static_cast<uint8_t>(o.weight);
  d->el.properties = HSA_PROP_GRAPHIC;
  ojson& data = core::Data(d);
  data["label"] = ojson{{"kind", labelKind}, {"family", core::Utf8(family)}, {"part", core::Utf8(part)}};
  return d;
}

void TransformFrameworkRecords(ojson& data, const Transform& t) {
  // Only listed keys holding objects are transformed; missing keys and non-objects are skipped.
  for (const char* key : {"form", "compoundForm", "space", "stair", "roof", "adfCell", "curtainWall", "frame"}) {
    auto it = data.find(key);
    if (it == data.end() || !it->is_object()) continue;
    TransformRecord(*it, t);
  }
}

namespace {
// The comma expression runs the registration during static initialization and stores true.
const bool kTransformerRegistered = (core::RegisterPayloadTransformer([](ojson& payload, const Transform& t) {
                                       TransformFrameworkRecords(payload, t);
                                     }),
                                     true);
}  // namespace

// A null model means the active model.
core::Model* ModelOf(PlxModelRef* m) { return core::AsModel(m ? m : hsaModelRef_getActive()); }

// A model is writable only when neither the model nor its file is marked read-only.
bool Writable(const core::Model* m) { return m && !m->readOnly && !(m->file && m->file->readOnly); }

}  // namespace hsa::fw
