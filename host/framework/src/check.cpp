// Checks of the framework records and sections when a design file is read: a wrong record is
// refused with the path inside it, so that the objects built from records never meet bad data.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include <hsa/design/recordcheck.h>
#include <hsa/design/schema.h>
#include <hsa/framework/internal/objects.h>

namespace {
using hsa::core::JsonPath;
using hsa::core::NumberValue;
using hsa::core::ojson;

using Bad = hsa::core::RecordError;

// Walks one record and throws a RecordError at the first value it refuses. Each At call pushes a
// path step for the nested check it runs. The checks are member functions that call one another,
// from a whole record down to single numbers, and they share only top_, the innermost step.
// Nothing is collected, so a record that passes has had every member it holds checked. A record
// that fails names only its first fault.
class Checker {
 public:
  // The path is built from the step chain as it stands at the throw. That chain is the key or
  // index of every enclosing At, so the error names the exact value. Since it never returns, no
  // check after a failing one runs.
  [[noreturn]] void Fail(const std::string& m) { throw Bad{Path(), m}; }

  // The path is a chain of steps on the stack, views of the keys (literals and the values' shared
  // names, which outlive the step), made into a JsonPath only when a check fails: every value of
  // every record is checked on load. A failure ends the check, so a step left by it is never read.
  template <class F>
  void At(std::string_view key, F&& f) {
    // The step lives in this frame and links to the previous top. top_ is put back after f
    // returns, so the next sibling sees its parent's path. For example, At("recipes") then At(2)
    // then At("base") gives recipes/2/base while the base is checked, and recipes/2 again
    // afterwards.
    const Step step{key, 0, false, top_};
    top_ = &step;
    f();
    top_ = step.up;
  }
  template <class F>
  void At(size_t i, F&& f) {
    // The same as the key step, with isIndex set so Path writes the number rather than the empty
    // key.
    const Step step{{}, i, true, top_};
    top_ = &step;
    f();
    top_ = step.up;
  }

  // Refuses a non-object, then any member whose key is not among `keys`. The unknown key is pushed
  // as a step, so the error points at it rather than at the object. Presence of keys is left to
  // Require or Opt. Every member is compared with every key, which is fine for the short lists
  // given here.
  void Object(const ojson& j, std::initializer_list<std::string_view> keys) {
    if (!j.is_object()) Fail("must be an object");
    for (const auto& member : *j.get_ptr<const ojson::object_t*>())
      if (std::none_of(keys.begin(), keys.end(), [&](std::string_view k) { return member.first == k; }))
        At(member.first, [&] { Fail("unknown key"); });
  }
  // Checks only that the key is there; a null value counts as present. A missing key fails at the
  // object's own path with a message such as "needs origin".
  void Require(const ojson& j, std::string_view key) {
    if (!Get(j, key)) Fail(std::string("needs ").append(key));
  }
  // Linear search over the members, answering the first with that key. A non-object answers null,
  // so Opt on it checks nothing; the callers run Object before it.
  const ojson* Get(const ojson& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    for (const auto& [k, v] : *j.get_ptr<const ojson::object_t*>())
      if (k == key) return &v;
    return nullptr;
  }
  // For the records every wall holds (recipes, features): an object's members by the place of their
  // key in `keys`, found in the one pass that refuses the first key not among them, as Object does;
  // the checks then ask by place (Key, at compile time) instead of searching the object again.
  // The keys are known by their shared texts (an object's member names are one text per name), so
  // that a member is matched by its name's address without comparing letters.
  template <size_t N>
  struct Found {
    // The key table of the record kind, kept so that Opt can name a found member's path step by
    // its key.
    const std::array<std::string_view, N>& keys;
    // One slot per key, null while that key is absent from the object.
    std::array<const ojson*, N> at{};
    const ojson* operator[](size_t k) const { return at[k]; }
  };
  // The shared names are placed in a table by their address, so that a member's place is found in
  // a probe or two rather than by going through the keys.
  static constexpr size_t kSlots = 64;
  // Mixes two shifted copies of the name's address and keeps the low six bits, giving a slot from
  // 0 to 63. For example, address 0x1230 gives (0x123 ^ 0x4) & 63 = 0x27 = 39.
  static size_t Slot(const std::string* name) {
    const auto a = reinterpret_cast<uintptr_t>(name);
    return ((a >> 4) ^ (a >> 10)) & (kSlots - 1);
  }
  // An open-addressed table in which a null name marks an empty slot. place holds the key's index
  // in the key array for the name in the same slot.
  struct NameTable {
    std::array<const std::string*, kSlots> name{};
    std::array<uint8_t, kSlots> place{};
  };
  // kKeys must be a static array of keys, because the table below is built once for each such
  // array.
  template <const auto& kKeys, size_t N = std::size(kKeys)>
  Found<N> Members(const ojson& j) {
    // At most half of the 64 slots are filled, so a probe always reaches an empty slot and ends.
    // The largest table here, the recipe's 26 keys, stays within the 32 allowed.
    static_assert(N <= kSlots / 2);
    // Built on the first call for each key array, as a function-local static. It stores the
    // address of the shared text MemberName gives for each key.
    static const NameTable names = [] {
      NameTable table;
      for (size_t k = 0; k < N; ++k) {
        const std::string* name = &hsa::core::MemberName(kKeys[k]);
        size_t s = Slot(name);
        while (table.name[s]) s = (s + 1) & (kSlots - 1);
        table.name[s] = name;
        table.place[s] = static_cast<uint8_t>(k);
      }
      return table;
    }();
    // Checked before the members are read, as in Object.
    if (!j.is_object()) Fail("must be an object");
    Found<N> found{kKeys};
    for (const auto& member : *j.get_ptr<const ojson::object_t*>()) {
      // Matching is by address only, so a member is found only when its name is the same shared
      // text MemberName answered. A name held in any other string would be refused as unknown even
      // with the same letters.
      size_t s = Slot(&member.first);
      while (names.name[s] && names.name[s] != &member.first) s = (s + 1) & (kSlots - 1);
      // Fail throws, so the place lookup below is reached only for a known key.
      if (!names.name[s]) At(member.first, [&] { Fail("unknown key"); });
      const size_t k = names.place[s];
      // Keeps the first member for a key should one appear twice.
      if (!found.at[k]) found.at[k] = &member.second;
    }
    return found;
  }
  // Runs at compile time, so an F("...") or R("...") naming a key not in the table stops the
  // build: the throw cannot be part of a constant evaluation.
  template <size_t N>
  static consteval size_t Key(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (size_t k = 0; k < N; ++k)
      if (keys[k] == key) return k;
    throw "not one of the keys";
  }

  // IsNumber refuses infinities and NaN, so every number that passes is finite.
  double Number(const ojson& j) {
    if (!IsNumber(j)) Fail("must be a number");
    return NumberValue(j);
  }
  // Zero is refused along with negatives: Number(j) <= 0 fails.
  void Positive(const ojson& j) {
    if (Number(j) <= 0) Fail("must be a positive number");
  }
  void NonNegative(const ojson& j) {
    if (Number(j) < 0) Fail("must not be negative");
  }
  // Floating values such as 2.0 are refused even when whole. An unsigned value above INT64_MAX is
  // clamped to INT64_MAX, so reading it as long long cannot wrap to a negative number. The range
  // check then refuses it unless hi is INT64_MAX. For example, 2^64-1 checked against 0 and 65535
  // fails with "must be between 0 and 65535".
  long long Integer(const ojson& j, long long lo, long long hi) {
    if (!j.is_number_integer()) Fail("must be an integer");
    const long long v =
        j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : j.get<long long>();
    if (v < lo || v > hi) Fail("must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return v;
  }
  // Only the JSON unsigned integer kind passes; floats and texts fail.
  void Unsigned(const ojson& j) {
    if (!j.is_number_unsigned()) Fail("must be a non-negative integer");
  }
  void Text(const ojson& j) {
    if (!j.is_string()) Fail("must be a text");
  }
  void Bool(const ojson& j) {
    if (!j.is_boolean()) Fail("must be true or false");
  }
  // The match is exact and case-sensitive; the refused text is quoted in the message.
  void OneOf(const ojson& j, std::initializer_list<std::string_view> values) {
    Text(j);
    const std::string& text = j.get_ref<const std::string&>();
    for (const std::string_view v : values)
      if (text == v) return;
    Fail("unknown value \"" + text + "\"");
  }
  // Lists are read in place: the library's indexed access is a call per item.
  const ojson::array_t* Items(const ojson& j) { return j.get_ptr<const ojson::array_t*>(); }
  // A finite number, asked without a step of the path: Number then refuses one that is not.
  static bool IsNumber(const ojson& j) { return hsa::core::IsFiniteNumber(j); }
  // Fast path: IsFinitePoint judges the whole list at once. Only when it fails are the items
  // walked again, so the failing coordinate gets its own index step. A non-array gives null items
  // and the point message.
  void Point(const ojson& j) {
    const auto* items = Items(j);
    if (hsa::core::IsFinitePoint(items)) return;
    if (!items || items->size() != 3) Fail("must be a point [x, y, z]");
    for (size_t i = 0; i < 3; ++i) At(i, [&] { Number((*items)[i]); });
  }
  // Point has passed, so Items is non-null and holds three finite numbers. Only an exact zero
  // vector is refused; a tiny non-zero one passes.
  void Vector(const ojson& j) {
    Point(j);
    const ojson* v = Items(j)->data();
    if (NumberValue(v[0]) == 0 && NumberValue(v[1]) == 0 && NumberValue(v[2]) == 0) Fail("must not be a zero vector");
  }
  // More than a full turn would be stroked into more chords than any body holds.
  void Sweep(const ojson& j) {
    // The absolute value lets negative sweeps through, so either direction is accepted. The 1e-12
    // relative margin accepts a full turn stored a little above 2 pi. For example, -2 pi and 1.5
    // pass, while 0 and 7 fail.
    const double s = std::fabs(Number(j));
    if (!(s > 0 && s <= 2 * M_PI * (1 + 1e-12))) Fail("must be more than 0 and at most a full turn (2 pi) either way");
  }
  // `least` is the fewest points accepted: 2 for lines and paths, 3 for outlines and profiles.
  // Each point takes the fast check first and falls back to Point, with its index step, only on
  // failure.
  void Points(const ojson& j, size_t least) {
    const auto* items = Items(j);
    if (!items) Fail("must be a list of points");
    if (items->size() < least) Fail("needs at least " + std::to_string(least) + " points");
    for (size_t i = 0; i < items->size(); ++i)
      if (!hsa::core::IsFinitePoint(Items((*items)[i]))) At(i, [&] { Point((*items)[i]); });
  }
  // Every polygon needs at least three points; an empty list of polygons is accepted.
  void Polygons(const ojson& j) {
    if (!j.is_array()) Fail("must be a list of polygons");
    for (size_t i = 0; i < j.size(); ++i) At(i, [&] { Points(j[i], 3); });
  }
  // Exactly n finite numbers, each with its own index step on failure.
  void Numbers(const ojson& j, size_t n) {
    const auto* items = Items(j);
    if (!items || items->size() != n) Fail("must be " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < n; ++i) At(i, [&] { Number((*items)[i]); });
  }
  // The twelve numbers must pass before ReadTransform reads them. A transform whose determinant is
  // within 1e-12 of zero is refused, so no singular transform reaches the objects built from the
  // record.
  void Transform(const ojson& j) {
    Numbers(j, 12);
    ::Transform t;
    hsa::fw::ReadTransform(j, t);
    if (std::fabs(t.Determinant()) < 1e-12) Fail("must not be singular");
  }
  // Each item is checked under its index step. With nonEmpty, an empty list fails; without it, []
  // passes.
  template <class F>
  void List(const ojson& j, F&& each, bool nonEmpty = false) {
    const auto* items = Items(j);
    if (!items) Fail("must be a list");
    if (nonEmpty && items->empty()) Fail("must not be empty");
    for (size_t i = 0; i < items->size(); ++i) At(i, [&] { each((*items)[i]); });
  }
  // Optional keys with their checks.
  template <class F>
  void Opt(const ojson& j, std::string_view key, F&& f) {
    // An absent key is skipped. A present one, even null, is checked, so null fails every check
    // except the ones that allow it, such as sweepDirection, pPlane and qPlane.
    if (const ojson* v = Get(j, key)) At(key, [&] { f(*v); });
  }
  // The same for a member found by Members, named in the error path by its key in the table.
  template <size_t N, class F>
  void Opt(const Found<N>& found, size_t k, F&& f) {
    // k is a place from F, R or a literal index into the same key table given to Members.
    if (const ojson* v = found[k]) At(found.keys[k], [&] { f(*v); });
  }

  // Each id is {value, guid?}: value is a required non-negative integer, and guid, when present,
  // is a text that must parse as a GUID.
  void Ids(const ojson& j) {
    List(j, [&](const ojson& id) {
      Object(id, {"value", "guid"});
      Require(id, "value");
      At("value", [&] { Unsigned(id["value"]); });
      Opt(id, "guid", [&](const ojson& g) {
        Text(g);
        GUID guid;
        // The UTF-8 text is widened before parsing, because the parser takes wide text.
        if (!pw::GuidFromString(hsa::core::Wide(g.get<std::string>()), &guid)) Fail("must be a GUID \"8-4-4-4-12\"");
      });
    });
  }
  // withKind is set only for clip planes, whose optional kind must fit in 0 to 65535.
  void Plane(const ojson& j, bool withKind) {
    if (withKind)
      Object(j, {"origin", "normal", "kind"});
    else
      Object(j, {"origin", "normal"});
    Require(j, "origin");
    Require(j, "normal");
    At("origin", [&] { Point(j["origin"]); });
    At("normal", [&] { Vector(j["normal"]); });
    if (withKind) Opt(j, "kind", [&](const ojson& k) { Integer(k, 0, 0xFFFF); });
  }
  // Every member is optional, so {} passes. -1 is accepted for colour, style and weight, and level
  // spans the full unsigned 32-bit range.
  void Symbology(const ojson& j) {
    Object(j, {"colour", "style", "weight", "level"});
    Opt(j, "colour", [&](const ojson& v) { Integer(v, -1, 255); });
    Opt(j, "style", [&](const ojson& v) { Integer(v, -1, 127); });
    Opt(j, "weight", [&](const ojson& v) { Integer(v, -1, 31); });
    Opt(j, "level", [&](const ojson& v) { Integer(v, 0, 0xFFFFFFFFll); });
  }
  // Both names are optional texts; whether they name a known part is not checked here.
  void PartRef(const ojson& j) {
    Object(j, {"family", "part"});
    Opt(j, "family", [&](const ojson& v) { Text(v); });
    Opt(j, "part", [&](const ojson& v) { Text(v); });
  }

  static constexpr std::array<std::string_view, 2> kProfileKeys = {"profile", "holes"};
  static constexpr std::array<std::string_view, 13> kFeatureKeys = {
      "typeId",     "name",   "mode",     "sweep",     "sweepMode", "direction", "infinite",
      "suppressed", "faceId", "sequence", "clipPlane", "plane",     "tool"};
  static consteval size_t F(std::string_view key) { return Key(kFeatureKeys, key); }
  // typeId is the only required member of a feature, and any 32-bit integer passes.
  void Feature(const ojson& j) {
    const auto at = Members<kFeatureKeys>(j);
    if (!at[F("typeId")]) Fail("needs typeId");
    At("typeId", [&] { Integer(*at[F("typeId")], INT32_MIN, INT32_MAX); });
    Opt(at, F("name"), [&](const ojson& v) { Text(v); });
    Opt(at, F("mode"), [&](const ojson& v) { Integer(v, 1, 6); });
    Opt(at, F("sweep"), [&](const ojson& v) { Integer(v, 1, 3); });
    Opt(at, F("sweepMode"), [&](const ojson& v) { Integer(v, 1, 3); });
    Opt(at, F("direction"), [&](const ojson& v) { Point(v); });
    Opt(at, F("infinite"), [&](const ojson& v) { Bool(v); });
    Opt(at, F("suppressed"), [&](const ojson& v) { Bool(v); });
    Opt(at, F("clipPlane"), [&](const ojson& v) { Bool(v); });
    Opt(at, F("plane"), [&](const ojson& v) { Plane(v, false); });
    Opt(at, F("faceId"), [&](const ojson& v) { Integer(v, 0, INT32_MAX); });
    Opt(at, F("sequence"), [&](const ojson& v) { Integer(v, 0, INT32_MAX); });
    // The tool is judged by the first of profile, box or element it holds, in that order. A tool
    // holding two of them fails the key check of the chosen branch.
    Opt(at, F("tool"), [&](const ojson& t) {
      if (!t.is_object()) Fail("must be an object");
      if (const ojson* profile = Get(t, "profile")) {
        // Members refuses any key besides profile and holes, as Object does.
        const auto at = Members<kProfileKeys>(t);
        At("profile", [&] { Points(*profile, 3); });
        Opt(at, 1, [&](const ojson& h) { Polygons(h); });
      } else if (t.contains("box")) {
        Object(t, {"box"});
        At("box", [&] {
          Object(t["box"], {"low", "high"});
          Require(t["box"], "low");
          Require(t["box"], "high");
          At("low", [&] { Point(t["box"]["low"]); });
          At("high", [&] { Point(t["box"]["high"]); });
          // Point has passed for both corners, so the reads below are finite numbers. The box must
          // be strictly positive in size: low [0,0,0] with high [1,1,0] fails on the third axis.
          for (int i = 0; i < 3; ++i)
            if (t["box"]["low"][i].get<double>() >= t["box"]["high"][i].get<double>())
              Fail("low must lie below high on every axis");
        });
      } else if (t.contains("element")) {
        Object(t, {"element"});
        At("element", [&] {
          // Only object-ness is checked; the element's contents are not.
          if (!t["element"].is_object()) Fail("must be an element object");
        });
      } else {
        Fail("needs profile, box or element");
      }
    });
  }

  // 26 keys, within the 32 that Members allows.
  static constexpr std::array<std::string_view, 26> kRecipeKeys = {
      "kind",   "type",       "floorType",  "structural",   "sectionName",    "base",        "thickness",
      "height", "offsetType", "alignment",  "baseOffset",   "sweepDirection", "localCoords", "pPlane",
      "qPlane", "clipPlanes", "features",   "symbology",    "symbology2",     "partFamily",  "partName",
      "ids",    "uniqueId",   "properties", "roofPolygons", "extraData"};
  static consteval size_t R(std::string_view key) { return Key(kRecipeKeys, key); }
  // kind is read first because whether base is required, and how it is checked, depends on it.
  // Without a kind the recipe is "free".
  void Recipe(const ojson& j) {
    const auto at = Members<kRecipeKeys>(j);
    std::string_view kind = "free";
    Opt(at, R("kind"), [&](const ojson& v) {
      OneOf(v, {"linear", "lineString", "arc", "slab", "extrusion", "path", "free"});
      // The view points into the record's own text, which outlives this check.
      kind = v.get_ref<const std::string&>();
    });
    Opt(at, R("type"), [&](const ojson& v) { Integer(v, 0, 1000); });
    Opt(at, R("floorType"), [&](const ojson& v) { Integer(v, 0, 1000); });
    Opt(at, R("structural"), [&](const ojson& v) { Bool(v); });
    Opt(at, R("sectionName"), [&](const ojson& v) { Text(v); });
    Opt(at, R("partFamily"), [&](const ojson& v) { Text(v); });
    Opt(at, R("partName"), [&](const ojson& v) { Text(v); });
    // Every kind but "free" needs a base.
    if (kind != "free" && !at[R("base")]) Fail("needs base");
    Opt(at, R("base"), [&](const ojson& b) { Base(kind, b); });
    Opt(at, R("thickness"), [&](const ojson& v) { Positive(v); });
    Opt(at, R("height"), [&](const ojson& v) { Positive(v); });
    Opt(at, R("offsetType"), [&](const ojson& v) { Integer(v, 1, 3); });
    Opt(at, R("alignment"), [&](const ojson& v) { Integer(v, 0, 10); });
    Opt(at, R("baseOffset"), [&](const ojson& v) { Number(v); });
    // Null means no sweep direction; any other value must be a non-zero vector.
    Opt(at, R("sweepDirection"), [&](const ojson& v) {
      if (!v.is_null()) Vector(v);
    });
    Opt(at, R("localCoords"), [&](const ojson& v) { Transform(v); });
    Opt(at, R("pPlane"), [&](const ojson& v) {
      if (!v.is_null()) Plane(v, false);
    });
    Opt(at, R("qPlane"), [&](const ojson& v) {
      if (!v.is_null()) Plane(v, false);
    });
    Opt(at, R("clipPlanes"), [&](const ojson& v) { List(v, [&](const ojson& p) { Plane(p, true); }); });
    Opt(at, R("features"), [&](const ojson& v) { List(v, [&](const ojson& f) { Feature(f); }); });
    Opt(at, R("symbology"), [&](const ojson& v) { Symbology(v); });
    Opt(at, R("symbology2"), [&](const ojson& v) { Symbology(v); });
    Opt(at, R("ids"), [&](const ojson& v) { Ids(v); });
    Opt(at, R("uniqueId"), [&](const ojson& v) { Unsigned(v); });
    // Each recipe property needs a text name; unitType is 0 to 100 and values is a list of texts.
    Opt(at, R("properties"), [&](const ojson& v) {
      List(v, [&](const ojson& p) {
        Object(p, {"name", "unitType", "values"});
        Require(p, "name");
        At("name", [&] { Text(p["name"]); });
        Opt(p, "unitType", [&](const ojson& u) { Integer(u, 0, 100); });
        Opt(p, "values", [&](const ojson& vs) { List(vs, [&](const ojson& s) { Text(s); }); });
      });
    });
    Opt(at, R("roofPolygons"), [&](const ojson& v) { Polygons(v); });
    Opt(at, R("extraData"), [&](const ojson& v) { ExtraData(v); });
  }

  // The bases every wall and slab holds, their members found as a recipe's are.
  static constexpr std::array<std::string_view, 2> kLinearBaseKeys = {"start", "end"};
  static constexpr std::array<std::string_view, 2> kOutlineKeys = {"outline", "holes"};
  // Dispatches on the recipe's kind, which OneOf has already limited to the seven names. The last
  // branch takes "free".
  void Base(std::string_view kind, const ojson& b) {
    if (kind == "linear") {
      const auto at = Members<kLinearBaseKeys>(b);
      const ojson* start = at[0];
      if (!start) Fail("needs start");
      const ojson* end = at[1];
      if (!end) Fail("needs end");
      At("start", [&] { Point(*start); });
      At("end", [&] { Point(*end); });
      // Only identical points are refused; points apart by any amount pass.
      if (*start == *end) Fail("start and end must differ");
    } else if (kind == "lineString") {
      Object(b, {"points"});
      Require(b, "points");
      At("points", [&] { Points(b["points"], 2); });
    } else if (kind == "arc") {
      Object(b, {"centre", "radius", "start", "sweep"});
      for (const char* k : {"centre", "radius", "start", "sweep"}) Require(b, k);
      At("centre", [&] { Point(b["centre"]); });
      At("radius", [&] { Positive(b["radius"]); });
      At("start", [&] { Number(b["start"]); });
      At("sweep", [&] { Sweep(b["sweep"]); });
    } else if (kind == "slab") {
      const auto at = Members<kOutlineKeys>(b);
      if (!at[0]) Fail("needs outline");
      At("outline", [&] { Points(*at[0], 3); });
      Opt(at, 1, [&](const ojson& h) { Polygons(h); });
    } else if (kind == "extrusion") {
      Object(b, {"profile", "holes"});
      Require(b, "profile");
      At("profile", [&] { Points(b["profile"], 3); });
      Opt(b, "holes", [&](const ojson& h) { Polygons(h); });
    } else if (kind == "path") {
      Object(b, {"profile", "path"});
      Require(b, "profile");
      Require(b, "path");
      At("profile", [&] { Points(b["profile"], 3); });
      At("path", [&] {
        const ojson& path = b["path"];
        // A non-object goes to Points, which refuses anything but a list of two or more points.
        if (!path.is_object()) return Points(path, 2);
        // An arc in the horizontal plane of its centre.
        Object(path, {"centre", "axis1", "axis2", "start", "sweep"});
        for (const char* k : {"centre", "axis1", "axis2", "start", "sweep"}) Require(path, k);
        At("centre", [&] { Point(path["centre"]); });
        At("axis1", [&] { Positive(path["axis1"]); });
        At("axis2", [&] { Positive(path["axis2"]); });
        At("start", [&] { Number(path["start"]); });
        At("sweep", [&] { Sweep(path["sweep"]); });
      });
    } else {
      // A free recipe's base is only required to be an object.
      if (!b.is_object()) Fail("must be an object");
    }
  }

  // Keys must be 1 to 9 decimal digits. So "12" passes, while "", "1a" and "1234567890" fail,
  // which keeps every kind at most 999999999. Each value is a list of texts.
  void ExtraData(const ojson& v) {
    if (!v.is_object()) Fail("must be an object of kind: [texts]");
    for (auto it = v.begin(); it != v.end(); ++it)
      At(it.key(), [&] {
        const std::string& k = it.key();
        if (k.empty() || k.size() > 9 || k.find_first_not_of("0123456789") != std::string::npos)
          Fail("kind must be a number");
        List(it.value(), [&](const ojson& s) { Text(s); });
      });
  }

  // A set's name and properties are optional, and type is 1 to 4. The value's JSON kind is not
  // matched against the type here: type 2 with a text value passes.
  void PropertySets(const ojson& v) {
    List(v, [&](const ojson& set) {
      Object(set, {"name", "properties"});
      Opt(set, "name", [&](const ojson& n) { Text(n); });
      Opt(set, "properties", [&](const ojson& ps) {
        List(ps, [&](const ojson& p) {
          Object(p, {"name", "units", "type", "value"});
          Opt(p, "name", [&](const ojson& n) { Text(n); });
          Opt(p, "units", [&](const ojson& u) { Text(u); });
          Opt(p, "type", [&](const ojson& t) { Integer(t, 1, 4); });
          // A null value is a property without one.
          Opt(p, "value", [&](const ojson& x) {
            if (!x.is_null() && !x.is_string() && !x.is_number()) Fail("must be a text or a number");
          });
        });
      });
    });
  }

  // A form needs a non-empty list of recipes; compoundId is an optional non-negative integer.
  static constexpr std::array<std::string_view, 2> kFormKeys = {"recipes", "compoundId"};
  void Form(const ojson& j) {
    const auto at = Members<kFormKeys>(j);
    const ojson* recipes = at[0];
    if (!recipes) Fail("needs recipes");
    At("recipes", [&] {
      List(
          *recipes, [&](const ojson& r) { Recipe(r); }, true);
    });
    Opt(at, 1, [&](const ojson& v) { Unsigned(v); });
  }

  // leaves is required and must not be empty; each leaf is checked as a recipe.
  void CompoundForm(const ojson& j) {
    Object(j, {"id", "corner", "leaves"});
    Opt(j, "id", [&](const ojson& v) { Unsigned(v); });
    Opt(j, "corner", [&](const ojson& v) { OneOf(v, {"mitre", "butt"}); });
    Require(j, "leaves");
    At("leaves", [&] {
      List(
          j["leaves"], [&](const ojson& r) { Recipe(r); }, true);
    });
  }

  // frameType is bounded to 0 to 1000 by Integer, then must be one of the seven listed values.
  // Sizes must be positive; thicknesses and senseDistance may be zero.
  void Frame(const ojson& j) {
    Object(j, {"frameType", "name", "host", "localCoords", "width", "height", "depth", "liningThickness",
               "leafThickness", "swing", "senseDistance", "perforator", "parts", "element", "shared", "level"});
    Require(j, "frameType");
    At("frameType", [&] {
      const long long t = Integer(j["frameType"], 0, 1000);
      if (t != 36 && t != 51 && t != 52 && t != 53 && t != 54 && t != 57 && t != 58)
        Fail("must be 36, 51, 52, 53, 54, 57 or 58");
    });
    Opt(j, "name", [&](const ojson& v) { Text(v); });
    Opt(j, "host", [&](const ojson& v) { Unsigned(v); });
    Opt(j, "localCoords", [&](const ojson& v) { Transform(v); });
    for (const char* k : {"width", "height", "depth"}) Opt(j, k, [&](const ojson& v) { Positive(v); });
    for (const char* k : {"liningThickness", "leafThickness", "senseDistance"})
      Opt(j, k, [&](const ojson& v) { NonNegative(v); });
    Opt(j, "swing", [&](const ojson& v) { OneOf(v, {"left", "right", "double", "none"}); });
    Opt(j, "perforator", [&](const ojson& p) {
      Object(p, {"profile", "depth", "direction"});
      Require(p, "profile");
      At("profile", [&] { Points(p["profile"], 3); });
      Opt(p, "depth", [&](const ojson& v) { Positive(v); });
      Opt(p, "direction", [&](const ojson& v) { Vector(v); });
    });
    // parts may be an empty list; each item is a full recipe.
    Opt(j, "parts", [&](const ojson& v) { List(v, [&](const ojson& r) { Recipe(r); }); });
    Opt(j, "element", [&](const ojson& v) {
      if (!v.is_object()) Fail("must be an element object");
    });
    Opt(j, "shared", [&](const ojson& v) { Bool(v); });
    Opt(j, "level", [&](const ojson& v) { Integer(v, 0, 0xFFFFFFFFll); });
  }

  // footprint (at least three points) and a positive height are required; spaceType, when given,
  // is 1 to 3.
  void Space(const ojson& j) {
    Object(j, {"spaceType", "footprint", "holes", "height", "floor"});
    Opt(j, "spaceType", [&](const ojson& v) { Integer(v, 1, 3); });
    Require(j, "footprint");
    At("footprint", [&] { Points(j["footprint"], 3); });
    Opt(j, "holes", [&](const ojson& v) { Polygons(v); });
    Require(j, "height");
    At("height", [&] { Positive(j["height"]); });
    Opt(j, "floor", [&](const ojson& v) { Text(v); });
  }

  // flights is required and must not be empty; landings, stringers and the part references are
  // optional.
  void Stair(const ojson& j) {
    Object(j, {"flights", "landings", "stringers", "part", "landingPart"});
    Require(j, "flights");
    At("flights", [&] {
      List(
          j["flights"],
          [&](const ojson& f) {
            Object(f, {"p1", "p2", "width", "risers", "treads", "riserHeight", "treadDepth", "nosing", "carriageDepth",
                       "symbology", "recipes"});
            // Riser height and tread depth follow from a climbing run line when the stair is
            // recomputed; a flat one without them cannot be.
            for (const char* k : {"p1", "p2", "width", "risers"}) Require(f, k);
            At("p1", [&] { Point(f["p1"]); });
            At("p2", [&] { Point(f["p2"]); });
            // Both points have passed Point, so equality is of two valid points: identical ones
            // are refused.
            if (f["p1"] == f["p2"]) Fail("p1 and p2 must differ");
            At("width", [&] { Positive(f["width"]); });
            for (const char* k : {"riserHeight", "treadDepth"}) Opt(f, k, [&](const ojson& v) { Positive(v); });
            // A flight needs at least one riser and at most 1000; treads may be 0.
            At("risers", [&] { Integer(f["risers"], 1, 1000); });
            Opt(f, "treads", [&](const ojson& v) { Integer(v, 0, 1000); });
            for (const char* k : {"nosing", "carriageDepth"}) Opt(f, k, [&](const ojson& v) { NonNegative(v); });
            Opt(f, "symbology", [&](const ojson& v) { Symbology(v); });
            Opt(f, "recipes", [&](const ojson& v) { List(v, [&](const ojson& r) { Recipe(r); }); });
          },
          true);
    });
    Opt(j, "landings", [&](const ojson& v) {
      List(v, [&](const ojson& l) {
        Object(l, {"outline", "thickness", "symbology"});
        Require(l, "outline");
        Require(l, "thickness");
        At("outline", [&] { Points(l["outline"], 3); });
        At("thickness", [&] { Positive(l["thickness"]); });
        Opt(l, "symbology", [&](const ojson& s) { Symbology(s); });
      });
    });
    Opt(j, "stringers", [&](const ojson& v) {
      List(v, [&](const ojson& s) {
        Object(s, {"side", "height", "thickness"});
        Opt(s, "side", [&](const ojson& x) { OneOf(x, {"left", "right"}); });
        for (const char* k : {"height", "thickness"}) Opt(s, k, [&](const ojson& x) { Positive(x); });
      });
    });
    Opt(j, "part", [&](const ojson& v) { PartRef(v); });
    Opt(j, "landingPart", [&](const ojson& v) { PartRef(v); });
  }

  // Only the outline is required. With slopes given, one angle is needed per outline point, since
  // a closed outline has as many edges as points.
  void Roof(const ojson& j) {
    Object(j, {"outline", "slopes", "eaveHeight", "thickness"});
    Require(j, "outline");
    At("outline", [&] { Points(j["outline"], 3); });
    Opt(j, "slopes", [&](const ojson& v) {
      List(v, [&](const ojson& s) {
        const double a = Number(s);
        // A slope of pi/2 or more is refused; 0 (a flat edge) is allowed.
        if (a < 0 || a >= M_PI / 2) Fail("must be an angle from 0 to below pi/2");
      });
      if (v.size() != j["outline"].size()) Fail("needs one slope per outline edge");
    });
    Opt(j, "eaveHeight", [&](const ojson& v) { Number(v); });
    Opt(j, "thickness", [&](const ojson& v) { Positive(v); });
  }

  // Every member of a cell is optional, so {} passes.
  void AdfCell(const ojson& j) {
    Object(j, {"outline", "localCoords", "perforators"});
    Opt(j, "outline", [&](const ojson& v) { Points(v, 3); });
    Opt(j, "localCoords", [&](const ojson& v) { Transform(v); });
    Opt(j, "perforators", [&](const ojson& v) {
      List(v, [&](const ojson& p) {
        Object(p, {"profile", "direction", "depth"});
        Require(p, "profile");
        At("profile", [&] { Points(p["profile"], 3); });
        Opt(p, "direction", [&](const ojson& d) { Vector(d); });
        Opt(p, "depth", [&](const ojson& d) { Positive(d); });
      });
    });
  }

  // offset and thickness are pairs of numbers, and type is 0 to 2.
  void Panel(const ojson& p) {
    Object(p, {"offset", "thickness", "type", "cell", "material", "externalId", "mirrorH", "mirrorV"});
    Opt(p, "offset", [&](const ojson& v) { Numbers(v, 2); });
    Opt(p, "thickness", [&](const ojson& v) { Numbers(v, 2); });
    Opt(p, "type", [&](const ojson& v) { Integer(v, 0, 2); });
    for (const char* k : {"cell", "material", "externalId"}) Opt(p, k, [&](const ojson& v) { Text(v); });
    for (const char* k : {"mirrorH", "mirrorV"}) Opt(p, k, [&](const ojson& v) { Bool(v); });
  }

  void Mullion(const ojson& m) {
    Object(m, {"offset", "thickness", "type", "cell", "material", "externalId", "windowSupport", "semiRange",
               "dihedralAngle", "profileArea"});
    Opt(m, "offset", [&](const ojson& v) { Numbers(v, 2); });
    Opt(m, "thickness", [&](const ojson& v) { Numbers(v, 2); });
    Opt(m, "type", [&](const ojson& v) { Integer(v, 0, 5); });
    for (const char* k : {"cell", "material", "externalId"}) Opt(m, k, [&](const ojson& v) { Text(v); });
    // windowSupport is either true or false or a finite number.
    Opt(m, "windowSupport", [&](const ojson& v) {
      if (!v.is_boolean()) Number(v);
    });
    Opt(m, "semiRange", [&](const ojson& v) { Numbers(v, 2); });
    Opt(m, "dihedralAngle", [&](const ojson& v) { Number(v); });
    Opt(m, "profileArea", [&](const ojson& v) { NonNegative(v); });
  }

  // Origin, both axes and both cell lists are required. Each cell list holds positive widths and
  // must not be empty.
  void CurtainWall(const ojson& j) {
    Object(j, {"origin", "uAxis", "vAxis", "uCells", "vCells", "panels", "defaultPanel", "mullions", "defaultMullion"});
    for (const char* k : {"origin", "uAxis", "vAxis", "uCells", "vCells"}) Require(j, k);
    At("origin", [&] { Point(j["origin"]); });
    At("uAxis", [&] { Vector(j["uAxis"]); });
    At("vAxis", [&] { Vector(j["vAxis"]); });
    for (const char* k : {"uCells", "vCells"})
      At(k, [&] {
        List(
            j[k], [&](const ojson& w) { Positive(w); }, true);
      });
    {
      ::DVec3d u{j["uAxis"][0].get<double>(), j["uAxis"][1].get<double>(), j["uAxis"][2].get<double>()};
      ::DVec3d v{j["vAxis"][0].get<double>(), j["vAxis"][1].get<double>(), j["vAxis"][2].get<double>()};
      u.Normalize();
      v.Normalize();
      const double cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z, cz = u.x * v.y - u.y * v.x;
      if (std::sqrt(cx * cx + cy * cy + cz * cz) < 1e-9) At("vAxis", [&] { Fail("must not be parallel to uAxis"); });
    }
    // Cell counts are list sizes, so their product fits in a long long. The cap of one million
    // cells bounds the panel and mullion ids below.
    const long long nu = static_cast<long long>(j["uCells"].size()), nv = static_cast<long long>(j["vCells"].size());
    if (nu * nv > 1000000) Fail("too many cells");
    // faces is the number of cells, and edges counts the grid lines between and around them. For
    // example, with 2 and 3 cells: faces = 6 and edges = 3*3 + 4*2 = 17.
    const long long faces = nu * nv, edges = (nu + 1) * nv + (nv + 1) * nu;
    // Panels are keyed by face id 1 to faces, mullions by edge id 1 to edges.
    Opt(j, "panels", [&](const ojson& v) { IdMap(v, faces, [&](const ojson& p) { Panel(p); }); });
    Opt(j, "mullions", [&](const ojson& v) { IdMap(v, edges, [&](const ojson& m) { Mullion(m); }); });
    Opt(j, "defaultPanel", [&](const ojson& v) { Panel(v); });
    Opt(j, "defaultMullion", [&](const ojson& v) { Mullion(v); });
  }

  // Keys are checked for 1 to 9 digits before stoll, so stoll never meets an empty, non-digit or
  // overflowing text. With most = 6, "0" and "7" are refused and "06" passes as 6. "6" and "06"
  // both pass, and each value is checked.
  template <class F>
  void IdMap(const ojson& v, long long most, F&& each) {
    if (!v.is_object()) Fail("must be an object of id: definition");
    for (auto it = v.begin(); it != v.end(); ++it)
      At(it.key(), [&] {
        const std::string& k = it.key();
        if (k.empty() || k.size() > 9 || k.find_first_not_of("0123456789") != std::string::npos || std::stoll(k) < 1 ||
            std::stoll(k) > most)
          Fail("id must be a number from 1 to " + std::to_string(most));
        each(it.value());
      });
  }

  // Sections.
  void Named(const ojson& j) {
    // A name is a text or a list of texts. The caller's Object call has already limited the keys.
    Opt(j, "name", [&](const ojson& v) {
      if (v.is_string()) return;
      List(v, [&](const ojson& s) { Text(s); });
    });
    Opt(j, "ids", [&](const ojson& v) { Ids(v); });
    Opt(j, "elementId", [&](const ojson& v) { Unsigned(v); });
  }
  // Sub-floors are checked by the same function, one call per level of nesting.
  void Floor(const ojson& f) {
    Object(f, {"name", "description", "ids", "elementId", "floorType", "elevation", "baseElevation", "subFloors"});
    Named(f);
    Opt(f, "description", [&](const ojson& v) { Text(v); });
    Opt(f, "floorType", [&](const ojson& v) { Integer(v, 0, 100); });
    for (const char* k : {"elevation", "baseElevation"}) Opt(f, k, [&](const ojson& v) { Number(v); });
    Opt(f, "subFloors", [&](const ojson& v) { List(v, [&](const ojson& s) { Floor(s); }); });
  }
  // Every level (project, site, buildings, floors) is optional, so {} and a project without a site
  // both pass.
  void Spatial(const ojson& j) {
    Object(j, {"project"});
    Opt(j, "project", [&](const ojson& p) {
      Object(p, {"name", "ids", "elementId", "site"});
      Named(p);
      Opt(p, "site", [&](const ojson& s) {
        Object(s, {"name", "ids", "elementId", "buildings"});
        Named(s);
        Opt(s, "buildings", [&](const ojson& bs) {
          List(bs, [&](const ojson& b) {
            Object(b, {"name", "ids", "elementId", "baseElevation", "floors"});
            Named(b);
            Opt(b, "baseElevation", [&](const ojson& v) { Number(v); });
            Opt(b, "floors", [&](const ojson& fs) { List(fs, [&](const ojson& f) { Floor(f); }); });
          });
        });
      });
    });
  }
  // Each part needs family and part texts; material, palette and symbology are optional.
  void Parts(const ojson& j) {
    List(j, [&](const ojson& p) {
      Object(p, {"family", "part", "renderMaterial", "palette", "symbology"});
      Require(p, "family");
      Require(p, "part");
      for (const char* k : {"family", "part", "renderMaterial", "palette"}) Opt(p, k, [&](const ojson& v) { Text(v); });
      Opt(p, "symbology", [&](const ojson& v) { Symbology(v); });
    });
  }
  // Each family needs a name; description and kind are optional texts.
  void Families(const ojson& j) {
    List(j, [&](const ojson& f) {
      Object(f, {"name", "description", "kind"});
      Require(f, "name");
      for (const char* k : {"name", "description", "kind"}) Opt(f, k, [&](const ojson& v) { Text(v); });
    });
  }
  // Each library needs a name, and each frame entry needs a name and a frame checked as a frame
  // record.
  void CellLibraries(const ojson& j) {
    List(j, [&](const ojson& l) {
      Object(l, {"name", "frames"});
      Require(l, "name");
      At("name", [&] { Text(l["name"]); });
      Opt(l, "frames", [&](const ojson& fs) {
        List(fs, [&](const ojson& f) {
          Object(f, {"name", "frame"});
          Require(f, "name");
          Require(f, "frame");
          At("name", [&] { Text(f["name"]); });
          At("frame", [&] { Frame(f["frame"]); });
        });
      });
    });
  }

 private:
  // One path step: a key or an index, chosen by isIndex, linked to the enclosing step by up.
  struct Step {
    std::string_view key;
    size_t index;
    bool isIndex;
    const Step* up;
  };
  // The chain runs from the innermost step outwards, so the depth is counted first and the path is
  // filled from the back. For the chain "base" -> 2 -> "recipes": depth 3 gives p[2] = "base",
  // p[1] = 2 and p[0] = "recipes".
  JsonPath Path() const {
    size_t depth = 0;
    for (const Step* s = top_; s; s = s->up) ++depth;
    JsonPath p(depth);
    for (const Step* s = top_; s; s = s->up)
      if (s->isIndex)
        p[--depth] = s->index;
      else
        p[--depth] = std::string(s->key);
    return p;
  }
  // Null at the record's root, where Path gives an empty path.
  const Step* top_ = nullptr;
};

// A fresh Checker for each record, so its path starts empty. RunRecordCheck runs the member check
// and reports through where and message.
template <void (Checker::*M)(const ojson&)>
bool Run(const ojson& record, JsonPath& where, std::string& message) {
  Checker c;
  return hsa::core::RunRecordCheck([&] { (c.*M)(record); }, where, message);
}

// Registers the checks while this file's statics are initialised, before any design is read. Whole
// records and sections are registered by kind name, and single element keys by their key.
const bool kRegistered = [] {
  using hsa::core::RegisterRecordChecker;
  RegisterRecordChecker("form", &Run<&Checker::Form>);
  RegisterRecordChecker("compoundForm", &Run<&Checker::CompoundForm>);
  RegisterRecordChecker("frame", &Run<&Checker::Frame>);
  RegisterRecordChecker("space", &Run<&Checker::Space>);
  RegisterRecordChecker("stair", &Run<&Checker::Stair>);
  RegisterRecordChecker("roof", &Run<&Checker::Roof>);
  RegisterRecordChecker("adfCell", &Run<&Checker::AdfCell>);
  RegisterRecordChecker("curtainWall", &Run<&Checker::CurtainWall>);
  RegisterRecordChecker("spatial", &Run<&Checker::Spatial>);
  RegisterRecordChecker("parts", &Run<&Checker::Parts>);
  RegisterRecordChecker("families", &Run<&Checker::Families>);
  RegisterRecordChecker("cellLibraries", &Run<&Checker::CellLibraries>);
  using hsa::core::RegisterElementKeyChecker;
  RegisterElementKeyChecker("ids", &Run<&Checker::Ids>);
  RegisterElementKeyChecker("part", &Run<&Checker::PartRef>);
  RegisterElementKeyChecker("extraData", &Run<&Checker::ExtraData>);
  RegisterElementKeyChecker("propertySets", &Run<&Checker::PropertySets>);
  return true;
}();
}  // namespace
