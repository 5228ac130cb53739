#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <hsa/core/units.h>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/fileio.h>
#include <hsa/design/design.h>
#include <hsa/design/locate.h>
#include <hsa/design/schema.h>
#include <hsa/port/filebytes.h>

#include "jsonread.h"

namespace hsa::core {

namespace {

struct DesignError {
  JsonPath path;
  std::string message;
};

// A place in the document, made into a path only when a check fails there: every value of every
// element is checked, and copying the path down to each of them was a tenth of a design's load.
// Three words, made for every value checked: a whole path (no parent), a key (its letters and
// length) or an index (no letters) below the parent.
class Place {
 public:
  Place(const JsonPath& path) : m_what(&path) {}  // NOLINT(google-explicit-constructor)
  Place(const Place& parent, std::string_view key) : m_parent(&parent), m_what(key.data()), m_n(key.size()) {
    if (!m_what) m_what = "";  // an empty key is still a key
  }
  Place(const Place& parent, size_t index) : m_parent(&parent), m_n(index) {}
  operator JsonPath() const {  // NOLINT(google-explicit-constructor)
    if (!m_parent) return *static_cast<const JsonPath*>(m_what);
    JsonPath p = *m_parent;
    if (!m_what)
      p.emplace_back(m_n);
    else
      p.emplace_back(std::string(static_cast<const char*>(m_what), m_n));
    return p;
  }

 private:
  const Place* m_parent = nullptr;
  const void* m_what = nullptr;  // the path without a parent, the key's letters below one
  size_t m_n = 0;                // the key's length or the index
};

[[noreturn]] void Fail(const Place& path, std::string message) { throw DesignError{path, std::move(message)}; }

// What a sub-place names (a key, a text) lives as long as the expression that checks it.
Place Sub(const Place& p, std::string_view key) { return Place(p, key); }
Place Sub(const Place& p, size_t index) { return Place(p, index); }

void ExpectObject(const ojson& j, const Place& p) {
  if (!j.is_object()) Fail(p, "must be an object");
}
void ExpectArray(const ojson& j, const Place& p) {
  if (!j.is_array()) Fail(p, "must be an array");
}

void CheckKeys(const ojson& j, const Place& p, std::initializer_list<const char*> allowed) {
  ExpectObject(j, p);
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed)
      if (it.key() == a) ok = true;
    if (!ok) Fail(Sub(p, it.key()), "unknown key");
  }
}

const std::string& Str(const ojson& j, const Place& p) {
  if (!j.is_string()) Fail(p, "must be a string");
  return j.get_ref<const std::string&>();
}

bool Bool(const ojson& j, const Place& p) {
  if (!j.is_boolean()) Fail(p, "must be true or false");
  return j.get<bool>();
}

double Num(const ojson& j, const Place& p) {
  if (!j.is_number()) Fail(p, "must be a number");
  const double v = NumberValue(j);
  if (!std::isfinite(v)) Fail(p, "must be a finite number");
  return v;
}

// Read in place: asked for several keys of every element.
long long Int(const ojson& j, const Place& p, long long lo, long long hi) {
  if (const auto* u = j.get_ptr<const ojson::number_unsigned_t*>()) {
    if (*u <= static_cast<uint64_t>(hi) && static_cast<long long>(*u) >= lo) return static_cast<long long>(*u);
  } else if (const auto* i = j.get_ptr<const ojson::number_integer_t*>()) {
    if (*i >= lo && *i <= hi) return *i;
  }
  Fail(p, "must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
}

// Ids stay below 2^63 so that the next free id never wraps round. Read in place, as Int.
uint64_t Id(const ojson& j, const Place& p) {
  constexpr uint64_t kMax = (uint64_t{1} << 63) - 1;
  if (const auto* u = j.get_ptr<const ojson::number_unsigned_t*>()) {
    if (*u <= kMax) return *u;
  } else if (const auto* i = j.get_ptr<const ojson::number_integer_t*>()) {
    if (*i >= 0) return static_cast<uint64_t>(*i);
  }
  Fail(p, "must be an integer from 0 to 9223372036854775807");
}

// Lists are read in place: the library's indexed access is a call per item.
const ojson::array_t* Items(const ojson& j) { return j.get_ptr<const ojson::array_t*>(); }

// Each coordinate's kind asked once, in place; Num gives the refusal of one that is no finite number.
DPoint3d Point(const ojson& j, const Place& p) {
  const auto* items = Items(j);
  if (!items || items->size() != 3) Fail(p, "must be a point [x, y, z]");
  const ojson* v = items->data();
  double c[3];
  for (size_t k = 0; k < 3; ++k)
    if (!TryNumberValue(v[k], c[k]) || !std::isfinite(c[k])) Num(v[k], Sub(p, k));
  return {c[0], c[1], c[2]};
}

void Points(const ojson& j, const Place& p, size_t minCount = 0) {
  ExpectArray(j, p);
  const auto& items = *Items(j);
  // Point, and the place of its message, only for a point it refuses.
  for (size_t k = 0; k < items.size(); ++k)
    if (!IsFinitePoint(Items(items[k]))) Point(items[k], Sub(p, k));
  if (items.size() < minCount) Fail(p, "must hold at least " + std::to_string(minCount) + " points");
}

void Numbers(const ojson& j, const Place& p, size_t count) {
  const auto* items = Items(j);
  if (!items || items->size() != count) Fail(p, "must be " + std::to_string(count) + " numbers");
  for (size_t k = 0; k < count; ++k)
    if (!IsFiniteNumber((*items)[k])) Num((*items)[k], Sub(p, k));
}

Transform ReadTransform(const ojson& j, const Place& p) {
  Numbers(j, p, 12);
  const auto& items = *Items(j);
  Transform t;
  for (size_t k = 0; k < 12; ++k) t.form3d[k / 4][k % 4] = NumberValue(items[k]);
  return t;
}

// Element key numbers by the name an object holds: a name is one text for the whole process, so
// that its address stands for it, and a few dozen names stand in every element. A name probes from
// the slot of its address to its own or a free one, so that names whose slots collide do not take
// each other's place at every element.
class KeyNumbers {
 public:
  size_t operator()(const std::string& name) {
    constexpr size_t kProbes = 8;
    size_t s = (reinterpret_cast<uintptr_t>(&name) * 0x9E3779B97F4A7C15ull) >> 57;
    for (size_t k = 0; k < kProbes; ++k, s = (s + 1) % m_slots.size()) {
      Slot& slot = m_slots[s];
      if (slot.name == &name) return slot.key;
      if (!slot.name) {
        slot = {&name, ElementKeyNumber(name)};
        return slot.key;
      }
    }
    return ElementKeyNumber(name);  // a crowded neighbourhood: asked, not kept
  }

 private:
  struct Slot {
    const std::string* name = nullptr;
    size_t key = 0;
  };
  std::array<Slot, 128> m_slots{};
};

using KeySet = std::bitset<kElementKeyCount>;

template <class Names>
KeySet KeysOf(const Names& keys) {
  KeySet set;
  for (const std::string_view key : keys) set[FindElementKey(key)] = true;
  return set;
}

// The keys CheckPayload reads. It names each through PayloadKey, so that a key read there and
// missing here does not compile: elements holding none of these keys skip its checks.
constexpr std::string_view kPayloadKeys[] = {
    "vertices", "poles", "holes", "origin", "centre",     "extrude",   "base", "top",  "matrix", "rotation", "axis1",
    "axis2",    "start", "sweep", "scale",  "baseRadius", "topRadius", "name", "text", "font",   "profile"};
consteval size_t PayloadKey(std::string_view key) {
  for (const std::string_view k : kPayloadKeys)
    if (k == key) return ElementKey(key);
  throw "not one of kPayloadKeys";
}

// An element's members, as an object holds them or as the reader hands them over.
using ObjectMember = ojson::object_t::value_type;
const std::string& NameOf(const ObjectMember& m) { return m.first; }
const std::string& NameOf(const ElementMember& m) { return *m.name; }
ojson& ValueOf(ObjectMember& m) { return m.second; }
ojson& ValueOf(ElementMember& m) { return m.value; }

// An element's values by key number, found in one pass over its keys (an object's keys are distinct).
class ElementValues {
 public:
  // Refuses the first key that no element holds.
  template <class Members>
  ElementValues(Members& members, const Place& p, KeyNumbers& numbers) {
    for (auto& member : members) {
      const std::string& name = NameOf(member);
      const size_t key = numbers(name);
      if (key == kElementKeyCount) Fail(Sub(p, name), "unknown key");
      m_at[key] = &ValueOf(member);
      m_order[m_count++] = static_cast<uint8_t>(key);
      m_held[key] = true;
    }
  }
  ojson* operator[](size_t key) const { return m_at[key]; }
  // Whether the element holds any of `keys`: a group of checks none of whose keys stands is passed
  // over at once.
  bool Any(const KeySet& keys) const { return (m_held & keys).any(); }
  // The key numbers in the order the keys stand.
  const uint8_t* begin() const { return m_order.data(); }
  const uint8_t* end() const { return m_order.data() + m_count; }

 private:
  std::array<ojson*, kElementKeyCount> m_at{};
  std::array<uint8_t, kElementKeyCount> m_order;  // the first m_count are set
  size_t m_count = 0;
  KeySet m_held;
};

// The element ids of a file, each once. A file is written in ascending ids: while they come so,
// they are kept in a sorted list, where an id above the last is new without a look-up. The first id
// out of order moves them into open addressing in a table at most half full, without a node per id;
// 0, never an element's id, marks a free slot there.
class IdSet {
 public:
  bool Insert(uint64_t id) {
    if (!m_hashed) {
      if (m_sorted.empty() || id > m_sorted.back()) {
        m_sorted.push_back(id);
        return true;
      }
      if (std::binary_search(m_sorted.begin(), m_sorted.end(), id)) return false;
      m_hashed = true;
      for (const uint64_t held : std::exchange(m_sorted, {})) Add(held);
    }
    return Add(id);
  }
  bool Contains(uint64_t id) const {
    if (!m_hashed) return std::binary_search(m_sorted.begin(), m_sorted.end(), id);
    if (id == 0 || m_slots.empty()) return false;
    for (size_t s = Slot(id); m_slots[s] != 0; s = (s + 1) & (m_slots.size() - 1))
      if (m_slots[s] == id) return true;
    return false;
  }

 private:
  bool Add(uint64_t id) {
    if (2 * (m_count + 1) > m_slots.size()) Grow();
    size_t s = Slot(id);
    for (; m_slots[s] != 0; s = (s + 1) & (m_slots.size() - 1))
      if (m_slots[s] == id) return false;
    m_slots[s] = id;
    ++m_count;
    return true;
  }
  size_t Slot(uint64_t id) const { return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> m_shift); }
  void Grow() {
    std::vector<uint64_t> held(m_slots.size() < 16 ? 16 : 2 * m_slots.size());
    held.swap(m_slots);
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(m_slots.size()));
    m_count = 0;
    for (const uint64_t id : held)
      if (id != 0) Add(id);
  }
  std::vector<uint64_t> m_sorted;  // while the ids ascend
  bool m_hashed = false;
  std::vector<uint64_t> m_slots;
  size_t m_count = 0;
  unsigned m_shift = 64;
};

struct Loader : ElementSink {
  explicit Loader(DesignFile& f) : file(f) {}
  DesignFile& file;
  IdSet ids;  // element ids of the whole file
  std::set<uint64_t> attachmentIds;
  uint64_t maxId = 0;
  bool withoutId = false;  // a top-level element without an id was read
  // Elements taken while the text is read: by model, and the first refusal among them, answered
  // where a reading in document order meets it (after the model's own keys).
  bool streaming = false;
  std::vector<std::unique_ptr<Model>> streamed;
  std::vector<uint32_t> streamedLastPos;
  std::exception_ptr elementFailure;
  const Model* failedModel = nullptr;
  std::vector<size_t> checkerKeys;  // the key number of each element key checker
  KeySet checkedKeys;               // and those numbers as a set
  const KeySet recordKeys = KeysOf(kFrameworkRecords);
  const KeySet payloadKeys = KeysOf(kPayloadKeys);
  KeyNumbers keyNumbers;

  // The payload keys of other element types, by the type of a known element, made when the type is
  // first met; null for an unknown type. Asked for every element.
  std::vector<std::pair<bool, KeySet>> refusedKeys;  // by type: whether made, and the keys
  const KeySet* RefusedKeys(int type) {
    const auto at = static_cast<size_t>(type);
    if (at < refusedKeys.size() && refusedKeys[at].first) return &refusedKeys[at].second;
    if (!IsElementType(type)) return nullptr;
    if (refusedKeys.size() <= at) refusedKeys.resize(at + 1);
    auto& [made, keys] = refusedKeys[at];
    for (size_t key = 0; key < kElementKeyCount; ++key) keys[key] = IsPayloadKey(key) && !PayloadKeyAllowed(type, key);
    made = true;
    return &keys;
  }

  void TakeElement(size_t model, size_t index, std::span<ElementMember> e) override {
    if (elementFailure) return;
    while (streamed.size() <= model) {
      auto m = std::make_unique<Model>();
      m->file = &file;
      m->id = static_cast<int>(streamed.size());
      streamed.push_back(std::move(m));
      streamedLastPos.push_back(0);
    }
    const JsonPath root;
    const Place top(root), models(top, "models"), holder(models, model), elements(holder, "elements");
    try {
      TopElement(e, Sub(elements, index), *streamed[model], streamedLastPos[model]);
    } catch (...) {
      elementFailure = std::current_exception();
      failedModel = streamed[model].get();
    }
  }

  // A top-level element, kept in its model in file order: an object, or the members the reader
  // hands over.
  template <class Element>
  void TopElement(Element& e, const Place& p, Model& m, uint32_t& lastPos) {
    KCElementDescr* d = this->Element(e, p, m, true, lastPos);
    auto ref = std::make_unique<ElementRefBase>();
    ref->model = &m;
    ref->pos = d->filePos;
    ref->id = d->el.id;
    ref->descr = d;
    d->modelRef = &m;
    d->elementRef = ref.get();
    // Indexed while the element is at hand: a pass over every element after the reading found
    // each one gone from the cache.
    if (ref->id != 0)
      m.byId.Set(ref->id, ref.get());
    else
      withoutId = true;
    m.elements.push_back(std::move(ref));
  }

  void Session(const ojson& s, const JsonPath& p) {
    CheckKeys(s, p,
              {"language", "frameworkLoaded", "frameworkVersion", "formDisplayMode", "tasks", "active",
               "activeLabelByPart", "selection", "rights", "locate"});
    if (s.contains("language")) Str(s["language"], Sub(p, "language"));
    if (s.contains("frameworkLoaded")) Bool(s["frameworkLoaded"], Sub(p, "frameworkLoaded"));
    if (s.contains("frameworkVersion")) Str(s["frameworkVersion"], Sub(p, "frameworkVersion"));
    if (s.contains("tasks")) {
      ExpectArray(s["tasks"], Sub(p, "tasks"));
      for (size_t k = 0; k < s["tasks"].size(); ++k) Str(s["tasks"][k], Sub(Sub(p, "tasks"), k));
    }
    if (s.contains("active")) {
      const JsonPath q = Sub(p, "active");
      CheckKeys(s["active"], q, {"level", "colour", "style", "weight"});
      for (auto it = s["active"].begin(); it != s["active"].end(); ++it)
        Int(it.value(), Sub(q, it.key()), -1, 0xFFFFFFFFll);
    }
    if (s.contains("activeLabelByPart")) {
      // Switches; the framework module writes them as 0/1.
      const JsonPath q = Sub(p, "activeLabelByPart");
      CheckKeys(s["activeLabelByPart"], q, {"level", "colour", "style", "weight"});
      for (auto it = s["activeLabelByPart"].begin(); it != s["activeLabelByPart"].end(); ++it) {
        const ojson& v = it.value();
        if (!v.is_boolean() && !(v.is_number_integer() && (v.get<long long>() == 0 || v.get<long long>() == 1)))
          Fail(Sub(q, it.key()), "must be true, false, 0 or 1");
      }
    }
    if (s.contains("selection")) {
      ExpectArray(s["selection"], Sub(p, "selection"));
      for (size_t k = 0; k < s["selection"].size(); ++k) Id(s["selection"][k], Sub(Sub(p, "selection"), k));
    }
    if (s.contains("rights")) {
      const JsonPath q = Sub(p, "rights");
      CheckKeys(s["rights"], q, {"denied"});
      if (s["rights"].contains("denied")) {
        ExpectArray(s["rights"]["denied"], Sub(q, "denied"));
        for (size_t k = 0; k < s["rights"]["denied"].size(); ++k)
          Int(s["rights"]["denied"][k], Sub(Sub(q, "denied"), k), 0, 0xFFFFFFFFll);
      }
    }
    if (s.contains("locate")) {
      const JsonPath q = Sub(p, "locate");
      CheckKeys(s["locate"], q, {"elementId", "attachmentId"});
      if (s["locate"].contains("elementId")) Id(s["locate"]["elementId"], Sub(q, "elementId"));
      if (s["locate"].contains("attachmentId")) Id(s["locate"]["attachmentId"], Sub(q, "attachmentId"));
    }
    file.session = s;
  }

  void Configuration(const ojson& c, const JsonPath& p) {
    ExpectArray(c, p);
    for (size_t k = 0; k < c.size(); ++k) {
      const JsonPath q = Sub(p, k);
      CheckKeys(c[k], q, {"name", "value", "level"});
      if (!c[k].contains("name") || Str(c[k]["name"], Sub(q, "name")).empty()) Fail(q, "needs a non-empty name");
      if (!c[k].contains("value")) Fail(q, "needs a value");
      Str(c[k]["value"], Sub(q, "value"));
      if (c[k].contains("level")) Int(c[k]["level"], Sub(q, "level"), 0, 7);
    }
    file.configuration = c;
  }

  KCElementDescr* Element(ojson& e, const Place& p, Model& m, bool topLevel, uint32_t& lastPos) {
    ExpectObject(e, p);
    return Element(e.get_ref<ojson::object_t&>(), p, m, topLevel, lastPos);
  }
  template <class Members>
  KCElementDescr* Element(Members& members, const Place& p, Model& m, bool topLevel, uint32_t& lastPos) {
    const ElementValues v(members, p, keyNumbers);
    if (!v[ElementKey("type")]) Fail(p, "needs a type");
    const int type = static_cast<int>(Int(*v[ElementKey("type")], Sub(p, "type"), 1, 65535));
    const KeySet* refused = RefusedKeys(type);
    if (!refused) Fail(Sub(p, "type"), "unknown element type " + std::to_string(type));
    if (v.Any(*refused))
      for (const size_t key : v)
        if ((*refused)[key]) Fail(Sub(p, kElementKeys[key]), "not a key of element type " + std::to_string(type));
    if (!topLevel && v[ElementKey("pos")]) Fail(Sub(p, "pos"), "only top-level elements have a position");

    KCElementDescr* d = NewDescr(type);
    std::unique_ptr<KCElementDescr, void (*)(KCElementDescr*)> guard(d, FreeChain);
    KCElement& el = d->el;
    uint64_t id = 0;
    if (const ojson* j = v[ElementKey("id")]) {
      id = Id(*j, Sub(p, "id"));
      if (id == 0) Fail(Sub(p, "id"), "must not be 0");
      if (id > kMaxElementId)
        Fail(Sub(p, "id"),
             "leaves no room for the next element id (element ids go up to " + std::to_string(kMaxElementId) + ")");
      if (!ids.Insert(id)) Fail(Sub(p, "id"), "duplicate element id " + std::to_string(id));
      maxId = std::max(maxId, id);
    }
    el.id = id;
    if (topLevel) {
      if (const ojson* j = v[ElementKey("pos")]) {
        const uint32_t pos = static_cast<uint32_t>(Int(*j, Sub(p, "pos"), 1, 0xFFFFFFFEll));
        if (pos <= lastPos) Fail(Sub(p, "pos"), "positions must ascend in file order (duplicate or out of order)");
        lastPos = pos;
      } else {
        ++lastPos;
      }
      d->filePos = lastPos;
    }
    if (const ojson* j = v[ElementKey("level")])
      el.level = static_cast<uint32_t>(Int(*j, Sub(p, "level"), 0, 0xFFFFFFFFll));
    if (const ojson* j = v[ElementKey("colour")]) {
      const long long c = Int(*j, Sub(p, "colour"), -1, 255);
      if (c < 0)
        el.symbologyFlags |= HSA_SYMB_COLOUR_BYLEVEL;
      else
        el.colour = static_cast<uint8_t>(c);
    }
    if (const ojson* j = v[ElementKey("weight")]) {
      const long long w = Int(*j, Sub(p, "weight"), -1, 31);
      if (w < 0)
        el.symbologyFlags |= HSA_SYMB_WEIGHT_BYLEVEL;
      else
        el.weight = static_cast<uint8_t>(w);
    }
    if (const ojson* j = v[ElementKey("style")]) el.style = static_cast<int8_t>(Int(*j, Sub(p, "style"), -1, 127));
    el.properties = 0;
    if (const ojson* j = v[ElementKey("graphic")]; !j || Bool(*j, Sub(p, "graphic"))) el.properties |= HSA_PROP_GRAPHIC;
    if (const ojson* j = v[ElementKey("hidden")]; j && Bool(*j, Sub(p, "hidden"))) el.properties |= HSA_PROP_HIDDEN;
    if (const ojson* j = v[ElementKey("class")])
      el.elementClass = static_cast<uint8_t>(Int(*j, Sub(p, "class"), 0, 255));
    if (const ojson* j = v[ElementKey("graphicGroup")])
      el.graphicGroup = static_cast<uint32_t>(Int(*j, Sub(p, "graphicGroup"), 0, 0xFFFFFFFFll));
    if (const ojson* j = v[ElementKey("handler")]) Int(*j, Sub(p, "handler"), 0, 65535);
    if (const ojson* j = v[ElementKey("description")]) Str(*j, Sub(p, "description"));
    if (const ojson* flags = v[ElementKey("flags")]) {
      const Place q = Sub(p, "flags");
      ExpectArray(*flags, q);
      for (size_t k = 0; k < flags->size(); ++k) {
        const std::string& f = Str((*flags)[k], Sub(q, k));
        if (!IsElementFlag(f)) Fail(Sub(q, k), "unknown flag \"" + f + "\"");
      }
    }
    CheckPayload(v, p, type);
    const auto& checkers = ElementKeyCheckers();
    if (checkerKeys.size() != checkers.size()) {
      checkerKeys.clear();
      checkedKeys.reset();
      for (const auto& checker : checkers) {
        checkerKeys.push_back(ElementKeyNumber(checker.key));
        if (checkerKeys.back() < kElementKeyCount) checkedKeys[checkerKeys.back()] = true;
      }
    }
    if (v.Any(checkedKeys))
      for (size_t k = 0; k < checkers.size(); ++k)
        if (checkerKeys[k] < kElementKeyCount && v[checkerKeys[k]])
          Run(checkers[k], *v[checkerKeys[k]], Sub(p, checkers[k].key));
    static constexpr auto kRecordKeys = [] {
      std::array<size_t, std::size(kFrameworkRecords)> keys{};
      for (size_t k = 0; k < keys.size(); ++k) keys[k] = FindElementKey(kFrameworkRecords[k]);
      return keys;
    }();
    if (v.Any(recordKeys)) {
      int records = 0;
      for (const size_t key : kRecordKeys)
        if (const ojson* r = v[key]) {
          ++records;
          ExpectObject(*r, Sub(p, kElementKeys[key]));
          CheckRecord(kElementKeys[key], *r, Sub(p, kElementKeys[key]));
        }
      if (records > 1) Fail(p, "holds more than one framework record");
    }

    // The checked values move into the payload (the parsed document is not kept). The payload is
    // new and an object's keys are distinct: each is appended, none looked for.
    auto& payload = Data(d).get_ref<ojson::object_t&>();
    payload.reserve(
        static_cast<size_t>(std::count_if(v.begin(), v.end(), [](size_t key) { return key > kComponentsKey; })));
    auto member = members.begin();
    for (const size_t key : v) {
      if (key > kComponentsKey) payload.emplace_back(SharedName{NameOf(*member)}, std::move(ValueOf(*member)));
      ++member;
    }
    if (payload.empty()) {
      delete el.payload;
      el.payload = nullptr;
    }

    if (ojson* components = v[kComponentsKey]) {
      const Place q = Sub(p, "components");
      ExpectArray(*components, q);
      KCElementDescr** tail = &d->components;
      uint32_t none = 0;
      for (size_t k = 0; k < components->size(); ++k) {
        *tail = Element((*components)[k], Sub(q, k), m, false, none);
        tail = &(*tail)->next;
      }
    }
    return guard.release();
  }

  void CheckPayload(const ElementValues& v, const Place& p, int type) {
    // Most elements (walls, slabs) hold none of the keys read here; an arc must hold its centre.
    if (!v.Any(payloadKeys) && type != 15 && type != 16) return;
    constexpr size_t kVertices = PayloadKey("vertices");
    for (const size_t k : {kVertices, PayloadKey("poles")})
      if (v[k]) Points(*v[k], Sub(p, kElementKeys[k]), (type == 3 && k == kVertices) ? 2 : 0);
    if (type == 3 && v[kVertices] && v[kVertices]->size() != 2) Fail(Sub(p, "vertices"), "a line has 2 vertices");
    if (const ojson* holes = v[PayloadKey("holes")]) {
      const Place q = Sub(p, "holes");
      ExpectArray(*holes, q);
      for (size_t k = 0; k < holes->size(); ++k) Points((*holes)[k], Sub(q, k), 3);
    }
    for (const size_t k : {PayloadKey("origin"), PayloadKey("centre"), PayloadKey("extrude")})
      if (v[k]) Point(*v[k], Sub(p, kElementKeys[k]));
    if (type == 23)
      for (const size_t k : {PayloadKey("base"), PayloadKey("top")})
        if (v[k]) Point(*v[k], Sub(p, kElementKeys[k]));
    for (const size_t k : {PayloadKey("matrix"), PayloadKey("rotation")})
      if (v[k]) Numbers(*v[k], Sub(p, kElementKeys[k]), 9);
    for (const size_t k : {PayloadKey("axis1"), PayloadKey("axis2"), PayloadKey("start"), PayloadKey("sweep"),
                           PayloadKey("scale"), PayloadKey("baseRadius"), PayloadKey("topRadius")})
      if (v[k] && !IsFiniteNumber(*v[k])) Num(*v[k], Sub(p, kElementKeys[k]));
    if (type == 16 || type == 15) {
      if (!v[PayloadKey("centre")]) Fail(p, "an arc needs a centre");
      for (const size_t k : {PayloadKey("axis1"), PayloadKey("axis2")})
        if (v[k] && NumberValue(*v[k]) < 0) Fail(Sub(p, kElementKeys[k]), "must not be negative");
      // More than a full turn would be stroked into more chords than any curve holds.
      const ojson* sweepValue = v[PayloadKey("sweep")];
      const double sweep = sweepValue ? std::fabs(NumberValue(*sweepValue)) : 1;
      if (!(sweep > 0 && sweep <= 2 * M_PI * (1 + 1e-12)))
        Fail(Sub(p, "sweep"), "must be more than 0 and at most a full turn (2 pi) either way");
    }
    for (const size_t k : {PayloadKey("name"), PayloadKey("text"), PayloadKey("font")})
      if (v[k]) Str(*v[k], Sub(p, kElementKeys[k]));
    if (const ojson* given = v[PayloadKey("profile")]; given && (type == 18 || type == 19)) {
      uint32_t none = 0;
      Model dummy;
      ojson profile = *given;
      FreeChain(Element(profile, Sub(p, "profile"), dummy, false, none));
    }
  }

  // The module that owns the record or section checks its contents.
  void CheckRecord(std::string_view key, const ojson& r, const Place& p) {
    for (const auto& checker : RecordCheckers())
      if (checker.key == key) Run(checker, r, p);
  }

  static void Run(const RecordChecker& checker, const ojson& value, const Place& p) {
    std::string message;
    JsonPath where;
    if (checker.check(value, where, message)) return;
    JsonPath q = p;
    q.insert(q.end(), where.begin(), where.end());
    Fail(q, message.empty() ? std::string("refused") : message);
  }

  void Model_(ojson& j, const JsonPath& p, Model& m) {
    CheckKeys(j, p,
              {"id", "name", "type", "is3d", "readOnly", "units", "globalOrigin", "levels", "colourTable",
               "nextGraphicGroup", "elements", "namedGroups", "grids", "sharedCellDefinitions"});
    if (j.contains("id")) m.id = static_cast<int>(Int(j["id"], Sub(p, "id"), 0, 1 << 30));
    if (j.contains("name")) m.name = Wide(Str(j["name"], Sub(p, "name")));
    if (j.contains("type")) m.type = static_cast<int>(Int(j["type"], Sub(p, "type"), 0, 1));
    if (j.contains("is3d")) m.is3d = Bool(j["is3d"], Sub(p, "is3d"));
    if (j.contains("readOnly")) m.readOnly = Bool(j["readOnly"], Sub(p, "readOnly"));
    if (j.contains("units")) {
      const JsonPath q = Sub(p, "units");
      CheckKeys(j["units"], q, {"master", "storage", "uorPerStorage"});
      for (const char* k : {"master", "storage", "uorPerStorage"})
        if (!j["units"].contains(k)) Fail(q, std::string("needs ") + k);
      UnitDefinition u;
      m.masterUnit = static_cast<int>(Int(j["units"]["master"], Sub(q, "master"), 0, 1 << 20));
      if (hsaUnits_getStandard(&u, m.masterUnit)) Fail(Sub(q, "master"), "unknown standard unit number");
      m.storageUnit = static_cast<int>(Int(j["units"]["storage"], Sub(q, "storage"), 0, 1 << 20));
      if (hsaUnits_getStandard(&u, m.storageUnit)) Fail(Sub(q, "storage"), "unknown standard unit number");
      m.uorPerStorage = Num(j["units"]["uorPerStorage"], Sub(q, "uorPerStorage"));
      if (!(m.uorPerStorage > 0)) Fail(Sub(q, "uorPerStorage"), "must be a positive number");
      m.hasUnits = true;
    }
    if (j.contains("globalOrigin")) m.globalOrigin = Point(j["globalOrigin"], Sub(p, "globalOrigin"));
    if (j.contains("levels")) {
      const JsonPath q = Sub(p, "levels");
      ExpectArray(j["levels"], q);
      std::set<uint32_t> levelIds;
      for (size_t k = 0; k < j["levels"].size(); ++k) {
        const ojson& l = j["levels"][k];
        const JsonPath r = Sub(q, k);
        CheckKeys(l, r, {"id", "name", "displayed", "colour", "style", "weight"});
        Level lv;
        if (!l.contains("id")) Fail(r, "needs an id");
        lv.id = static_cast<uint32_t>(Int(l["id"], Sub(r, "id"), 0, 0xFFFFFFFFll));
        if (!levelIds.insert(lv.id).second) Fail(Sub(r, "id"), "duplicate level id");
        if (l.contains("name")) lv.name = Wide(Str(l["name"], Sub(r, "name")));
        if (l.contains("displayed")) lv.displayed = Bool(l["displayed"], Sub(r, "displayed"));
        if (l.contains("colour")) lv.colour = static_cast<int>(Int(l["colour"], Sub(r, "colour"), 0, 255));
        if (l.contains("style")) lv.style = static_cast<int>(Int(l["style"], Sub(r, "style"), -1, 7));
        if (l.contains("weight")) lv.weight = static_cast<int>(Int(l["weight"], Sub(r, "weight"), 0, 31));
        m.levels.push_back(lv);
      }
    }
    if (j.contains("colourTable")) {
      const JsonPath q = Sub(p, "colourTable");
      ExpectObject(j["colourTable"], q);
      for (auto it = j["colourTable"].begin(); it != j["colourTable"].end(); ++it) {
        const JsonPath r = Sub(q, it.key());
        int index = -1;
        try {
          size_t used = 0;
          index = std::stoi(it.key(), &used);
          if (used != it.key().size()) index = -1;
        } catch (...) {
          index = -1;
        }
        if (index < 0 || index > 255) Fail(r, "colour index must be 0 to 255");
        if (!it.value().is_array() || it.value().size() != 3) Fail(r, "must be [r, g, b]");
        RgbColorDef c;
        c.red = static_cast<unsigned char>(Int(it.value()[0], Sub(r, 0), 0, 255));
        c.green = static_cast<unsigned char>(Int(it.value()[1], Sub(r, 1), 0, 255));
        c.blue = static_cast<unsigned char>(Int(it.value()[2], Sub(r, 2), 0, 255));
        if (!m.colourOverrides.emplace(index, c).second) Fail(r, "duplicate colour index");
      }
    }
    if (j.contains("nextGraphicGroup"))
      m.nextGraphicGroup =
          static_cast<uint32_t>(Int(j["nextGraphicGroup"], Sub(p, "nextGraphicGroup"), 0, 0xFFFFFFFFll));
    if (j.contains("elements")) {
      const JsonPath q = Sub(p, "elements");
      ExpectArray(j["elements"], q);
      if (streaming) {
        if (failedModel == &m) std::rethrow_exception(elementFailure);
      } else {
        uint32_t lastPos = 0;
        m.elements.reserve(j["elements"].size());
        for (size_t k = 0; k < j["elements"].size(); ++k) TopElement(j["elements"][k], Sub(q, k), m, lastPos);
      }
    }
    for (const char* k : {"grids", "sharedCellDefinitions"})
      if (j.contains(k)) {
        ExpectArray(j[k], Sub(p, k));
        CheckRecord(k, j[k], Sub(p, k));
        m.extra[k] = j[k];
      }
  }

  void NamedGroups(const ojson& j, const JsonPath& p, Model& m) {
    ExpectArray(j, p);
    std::set<uint64_t> groups;
    for (size_t k = 0; k < j.size(); ++k) {
      const ojson& g = j[k];
      const JsonPath q = Sub(p, k);
      CheckKeys(g, q, {"elementId", "name", "description", "type", "flags", "members"});
      NamedGroupData d;
      if (!g.contains("elementId")) Fail(q, "needs an elementId");
      d.elementId = Id(g["elementId"], Sub(q, "elementId"));
      if (!m.FindId(d.elementId))
        Fail(Sub(q, "elementId"), "no element " + std::to_string(d.elementId) + " in this model");
      if (!groups.insert(d.elementId).second) Fail(Sub(q, "elementId"), "duplicate named group");
      if (g.contains("name")) d.name = Wide(Str(g["name"], Sub(q, "name")));
      if (g.contains("description")) d.description = Wide(Str(g["description"], Sub(q, "description")));
      if (g.contains("type")) d.type = Wide(Str(g["type"], Sub(q, "type")));
      if (g.contains("flags")) d.flags = static_cast<uint32_t>(Int(g["flags"], Sub(q, "flags"), 0, 0xFFFFFFFFll));
      if (g.contains("members")) {
        const JsonPath r = Sub(q, "members");
        ExpectArray(g["members"], r);
        for (size_t n = 0; n < g["members"].size(); ++n) {
          const JsonPath s = Sub(r, n);
          CheckKeys(g["members"][n], s, {"elementId", "attachmentId"});
          NamedGroupMemberData mem;
          if (!g["members"][n].contains("elementId")) Fail(s, "needs an elementId");
          mem.elementId = Id(g["members"][n]["elementId"], Sub(s, "elementId"));
          if (g["members"][n].contains("attachmentId"))
            mem.attachmentId = Id(g["members"][n]["attachmentId"], Sub(s, "attachmentId"));
          if (mem.attachmentId == 0 && !m.FindId(mem.elementId))
            Fail(Sub(s, "elementId"), "no element " + std::to_string(mem.elementId) + " in this model");
          d.members.push_back(mem);
        }
      }
      m.namedGroups.push_back(std::move(d));
    }
  }

  void Attachments(const ojson& j, const JsonPath& p, PlxModelRef* parent,
                   std::vector<std::unique_ptr<Attachment>>& out) {
    ExpectArray(j, p);
    for (size_t k = 0; k < j.size(); ++k) {
      const ojson& r = j[k];
      const JsonPath q = Sub(p, k);
      CheckKeys(r, q,
                {"attachmentId", "number", "file", "model", "logicalName", "description", "transform", "displayed",
                 "children"});
      auto a = std::make_unique<Attachment>();
      if (!r.contains("attachmentId")) Fail(q, "needs an attachmentId");
      a->attachmentId = Id(r["attachmentId"], Sub(q, "attachmentId"));
      if (a->attachmentId == 0) Fail(Sub(q, "attachmentId"), "must not be 0");
      if (!attachmentIds.insert(a->attachmentId).second)
        Fail(Sub(q, "attachmentId"), "duplicate attachment id " + std::to_string(a->attachmentId));
      if (r.contains("number")) a->number = static_cast<int>(Int(r["number"], Sub(q, "number"), 0, 1 << 30));
      if (!r.contains("file")) Fail(q, "needs a file");
      a->file = Wide(Str(r["file"], Sub(q, "file")));
      if (a->file.empty()) Fail(Sub(q, "file"), "must not be empty");
      const std::string f = Utf8(a->file);
      a->fullPath =
          Wide(std::filesystem::path(f).is_absolute() ? AbsolutePath(f) : AbsolutePath(FolderOf(Utf8(file.path)) + f));
      if (r.contains("model")) a->modelName = Wide(Str(r["model"], Sub(q, "model")));
      if (r.contains("logicalName")) a->logicalName = Wide(Str(r["logicalName"], Sub(q, "logicalName")));
      if (r.contains("description")) a->description = Wide(Str(r["description"], Sub(q, "description")));
      if (r.contains("transform")) a->transform = ReadTransform(r["transform"], Sub(q, "transform"));
      if (r.contains("displayed")) a->displayed = Bool(r["displayed"], Sub(q, "displayed"));
      a->parent = parent;
      if (r.contains("children")) Attachments(r["children"], Sub(q, "children"), a.get(), a->children);
      out.push_back(std::move(a));
    }
  }

  void Document(ojson& doc) {
    const JsonPath root;
    CheckKeys(
        doc, root,
        {"format", "nextElementId", "session", "configuration", "framework", "models", "references", "spatial",
         "catalog", "classificationSystems", "materials", "parts", "families", "cellLibraries", "gcs", "docStore"});
    if (!doc.contains("format")) Fail(root, "needs \"format\": \"" + std::string(kDesignFormat) + "\"");
    if (Str(doc["format"], JsonPath{std::string("format")}) != kDesignFormat)
      Fail(JsonPath{std::string("format")},
           "unsupported format (this host reads \"" + std::string(kDesignFormat) + "\")");
    if (doc.contains("nextElementId"))
      file.nextElementId = Id(doc["nextElementId"], JsonPath{std::string("nextElementId")});
    if (doc.contains("session")) Session(doc["session"], {std::string("session")});
    if (doc.contains("configuration")) Configuration(doc["configuration"], {std::string("configuration")});
    if (doc.contains("framework")) {
      const JsonPath q{std::string("framework")};
      CheckKeys(doc["framework"], q, {"spaceSenseDistance", "asmMateReach", "spaceGapTolerance"});
      for (auto it = doc["framework"].begin(); it != doc["framework"].end(); ++it) Num(it.value(), Sub(q, it.key()));
      file.framework = doc["framework"];
    }
    if (!doc.contains("models")) Fail(root, "needs \"models\" (at least one)");
    const JsonPath mp{std::string("models")};
    ExpectArray(doc["models"], mp);
    if (doc["models"].empty()) Fail(mp, "needs at least one model");
    std::set<int> modelIds;
    for (size_t k = 0; k < doc["models"].size(); ++k) {
      auto m = k < streamed.size() ? std::move(streamed[k]) : std::make_unique<Model>();
      m->file = &file;
      m->id = static_cast<int>(k);
      Model_(doc["models"][k], Sub(mp, k), *m);
      if (!modelIds.insert(m->id).second) Fail(Sub(Sub(mp, k), "id"), "duplicate model id");
      file.models.push_back(std::move(m));
    }
    for (size_t k = 0; k < doc["models"].size(); ++k) {
      Model& m = *file.models[k];
      if (doc["models"][k].contains("namedGroups"))
        NamedGroups(doc["models"][k]["namedGroups"], Sub(Sub(mp, k), "namedGroups"), m);
    }
    if (doc.contains("references"))
      Attachments(doc["references"], {std::string("references")}, file.models[0].get(), file.models[0]->attachments);
    if (file.session.contains("selection"))
      for (size_t k = 0; k < file.session["selection"].size(); ++k)
        if (!ids.Contains(file.session["selection"][k].get<uint64_t>()))
          Fail(JsonPath{std::string("session"), std::string("selection"), k}, "no element with this id");
    for (const char* key : {"spatial", "catalog", "classificationSystems", "materials", "parts", "families",
                            "cellLibraries", "gcs", "docStore"}) {
      if (!doc.contains(key)) continue;
      const bool isArray = std::string(key) == "classificationSystems" || std::string(key) == "materials" ||
                           std::string(key) == "parts" || std::string(key) == "families" ||
                           std::string(key) == "cellLibraries";
      if (isArray)
        ExpectArray(doc[key], JsonPath{std::string(key)});
      else
        ExpectObject(doc[key], JsonPath{std::string(key)});
      CheckRecord(key, doc[key], JsonPath{std::string(key)});
      file.otherSections[key] = doc[key];
    }
    // Elements without an id get the next free ones, in file order; the counter stays above every id.
    if (file.nextElementId <= maxId) file.nextElementId = maxId + 1;
    for (size_t k = 0; withoutId && k < file.models.size(); ++k) {
      Model& m = *file.models[k];
      for (size_t n = 0; n < m.elements.size(); ++n) {
        auto& e = m.elements[n];
        if (e->id != 0) continue;
        if (file.nextElementId > kMaxElementId)
          Fail(JsonPath{std::string("models"), k, std::string("elements"), n},
               "no element id is left for it (nextElementId " + std::to_string(file.nextElementId) + ")");
        e->id = e->descr->el.id = file.nextElementId++;
        m.byId.Set(e->id, e.get());
      }
    }
  }
};

// Parses as ojson::parse does, and keeps where the failing token starts: the
// library's out-of-range error (a number such as 1e309) carries no position.
// It also counts the keys read for each object: an object left with fewer holds a key twice (the
// parser lets the last one win).
struct PositionedDomParser : nlohmann::detail::json_sax_dom_parser<ojson> {
  explicit PositionedDomParser(ojson& result) : json_sax_dom_parser(result, true) {}
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    errorOffset = position >= token.size() ? position - token.size() : 0;
    return json_sax_dom_parser::parse_error(position, token, e);
  }
  bool start_object(std::size_t length) {
    open.push_back(keyCounts.size());
    keyCounts.push_back(0);
    return json_sax_dom_parser::start_object(length);
  }
  bool key(std::string& k) {
    ++keyCounts[open.back()];
    return json_sax_dom_parser::key(k);
  }
  bool end_object() {
    open.pop_back();
    return json_sax_dom_parser::end_object();
  }
  // Whether every object of the document kept all its keys (objects in the order they started).
  bool KeptEveryKey(const ojson& j, size_t& next) const {
    if (j.is_object()) {
      if (next >= keyCounts.size() || keyCounts[next++] != j.size()) return false;
      for (const ojson& v : j)
        if (!KeptEveryKey(v, next)) return false;
    } else if (j.is_array()) {
      for (const ojson& v : j)
        if (!KeptEveryKey(v, next)) return false;
    }
    return true;
  }
  size_t errorOffset = 0;
  std::vector<uint32_t> keyCounts;
  std::vector<size_t> open;
};

std::string Where(const std::string& path, std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  LineColumn(text, offset == std::string::npos ? 0 : offset, line, column);
  return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::unique_ptr<DesignFile> NewFile(const std::string& path) {
  auto file = std::make_unique<DesignFile>();
  file->path = Wide(path.empty() ? std::string() : AbsolutePath(path));
  return file;
}

// The loader's checks on the parsed document: the design, or null with the message.
std::unique_ptr<DesignFile> Finish(Loader& loader, std::unique_ptr<DesignFile> file, ojson& doc,
                                   const std::string& shown, std::string_view text, std::string& error) {
  try {
    loader.Document(doc);
  } catch (const DesignError& e) {
    error = Where(shown, text, LocateJsonPath(text, e.path)) + PathText(e.path) + ": " + e.message;
    return nullptr;
  } catch (const std::exception& e) {
    error = shown + ":1:1: " + e.what();
    return nullptr;
  }
  file->fileObj.owner = file.get();
  file->document.owner = file.get();
  file->moniker = std::make_unique<PlxBaseMoniker>(file->path);
  return file;
}

// ParseDesign of a text that a NUL follows (text.data()[text.size()]).
std::unique_ptr<DesignFile> ParseText(std::string_view text, const std::string& path, std::string& error) {
  const std::string shown = path.empty() ? std::string("(design)") : path;
  constexpr size_t kMaxDepth = 256;
  {
    // One pass, each element checked and made a payload as soon as it is read. Text that is not
    // plain valid JSON is read again below, the library's way, for its exact answer.
    auto file = NewFile(path);
    Loader loader(*file);
    loader.streaming = true;
    ojson doc;
    bool read = false;
    try {
      read = ReadDesignJson(text, kMaxDepth, doc, loader);
    } catch (const std::exception&) {
      read = false;
    }
    if (read) return Finish(loader, std::move(file), doc, shown, text, error);
  }
  if (NestingDepth(text, kMaxDepth) > kMaxDepth) {
    error = shown + ":1:1: (document): nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return nullptr;
  }
  ojson doc;
  PositionedDomParser parser(doc);
  try {
    ojson::sax_parse(text, &parser);
  } catch (const ojson::parse_error& e) {
    const size_t offset = e.byte > 0 ? e.byte - 1 : 0;
    std::string what = e.what();
    const auto colon = what.find("syntax error");
    error = Where(shown, text, offset) + "invalid JSON: " + (colon == std::string::npos ? what : what.substr(colon));
    return nullptr;
  } catch (const ojson::exception& e) {
    // A number out of range: where it stands, without the library's tag.
    const std::string what = e.what();
    const auto tag = what.find("] ");
    error = Where(shown, text, parser.errorOffset) +
            "invalid JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2));
    return nullptr;
  } catch (const std::exception& e) {
    error = shown + ":1:1: invalid JSON: " + e.what();
    return nullptr;
  }
  // The parser lets the last of two equal keys win, and keeps a text's U+0000, where every wide
  // text made from it would end: both refused instead. The text is searched for the position and
  // path only when the parsed objects lost a key or the text holds the escape at all.
  size_t objects = 0;
  JsonPath faultPath;
  JsonTextFault fault = JsonTextFault::None;
  const bool suspect = !parser.KeptEveryKey(doc, objects) || text.find("\\u0000") != std::string::npos;
  if (const size_t at = suspect ? FindTextFault(text, faultPath, fault) : std::string::npos; at != std::string::npos) {
    error = Where(shown, text, at) + PathText(faultPath) +
            (fault == JsonTextFault::DuplicateKey ? ": duplicate key (a key stands once in an object)"
                                                  : ": a text must not hold the character U+0000");
    return nullptr;
  }
  auto file = NewFile(path);
  Loader loader(*file);
  return Finish(loader, std::move(file), doc, shown, text, error);
}

}  // namespace

std::unique_ptr<DesignFile> ParseDesign(const std::string& text, const std::string& path, std::string& error) {
  return ParseText(text, path, error);
}

KCElementDescr* ElementFromJson(const ojson& element, std::string& error) {
  ojson copy = element;
  DesignFile scratch;
  Model model;
  model.file = &scratch;
  Loader loader(scratch);
  uint32_t none = 0;
  try {
    const JsonPath root;
    return loader.Element(copy, root, model, false, none);
  } catch (const DesignError& e) {
    error = PathText(e.path) + ": " + e.message;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return nullptr;
}

std::unique_ptr<DesignFile> LoadDesignFile(const std::string& path, std::string& error) {
  // Taken before the read: a save elsewhere while it reads shows as a change, never the other way.
  const DiskStamp stamp = StampOf(path);
  pw::FileBytes text;
  if (!pw::ReadFileBytes(path, &text, &error)) return nullptr;
  std::unique_ptr<DesignFile> f = ParseText(text.View(), path, error);
  if (f) f->stamp = stamp;
  return f;
}

// The core opens references and work files, keeps shared-cell definitions and reads resource
// files through this module.
const bool kFormatRegistered =
    (RegisterDesignFormat({&LoadDesignFile, &SaveDesignFile, &ElementFromJson, &ElementToJson, &ReadJsonText}), true);

}  // namespace hsa::core
