// Host property sets and symbology records.
#include <hsa/core/level.h>
#include <hsa/framework/props.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

#include <hsa/framework/internal/objects.h>

using namespace hsa::fw;
using hsa::core::Utf8;
using hsa::core::Wide;

// Type codes follow ParseValue: 1 is text, 2 and 3 are integers range-checked against int16 and
// int32, and 4 is a finite double. For the numeric types, number holds the parsed value and text
// keeps the spelling it was parsed from.
struct vnpropertyvalue {
  int type = 1;
  std::wstring text;
  double number = 0;
  std::wstring units;
  // hasUnits tells absent units apart from units given as an empty string, so getUnits can return
  // null for the first and "" for the second.
  bool hasUnits = false;
};

struct vnproperty {
  std::wstring name;
  // When hasValue is false the property carries only a name, and hsaVNProperty_getValue returns
  // null for it even if value has fields set.
  bool hasValue = false;
  vnpropertyvalue value;
};

// A node of a set's property list; the set owns its nodes.
struct vnpropertylist {
  // Not owning: it points into the set's properties vector, which keeps the property alive.
  vnproperty* property = nullptr;
  vnpropertylist* next = nullptr;
};

struct vnpropertyset {
  std::string name;  // UTF-8
  std::vector<std::unique_ptr<vnproperty>> properties;
  // Rebuilt from scratch by Link, so any node pointer handed out earlier is destroyed by the next
  // Link call.
  std::vector<std::unique_ptr<vnpropertylist>> nodes;

  // Must run after every change to properties. SetFromJson and addProperty both call it, and it is
  // what makes getProperties see the new list.
  void Link() {
    nodes.clear();
    for (auto& p : properties) nodes.push_back(std::make_unique<vnpropertylist>(vnpropertylist{p.get(), nullptr}));
    // The bound i + 1 < size is safe on an empty vector. For three properties, node0 links to
    // node1 and node1 to node2, and node2 keeps next null to end the walk.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->next = nodes[i + 1].get();
  }
};

struct vnpropertysetlist : OwningList<vnpropertyset> {};

namespace {
template <class T>
void FreeHandle(T** p) {
  if (!p) return;
  delete *p;
  *p = nullptr;
}

// Parses a value of a type; false when it does not fit.
bool ParseValue(int type, const std::wstring& text, vnpropertyvalue& v) {
  v.type = type;
  if (type == 1) {
    v.text = text;
    return true;
  }
  // Only numeric types reach this point, so an empty string fails for types 2 to 4 but is accepted
  // as type 1 text.
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  // errno is cleared first so that an ERANGE left by this conversion, and not one left by an
  // earlier call, causes the failure.
  errno = 0;
  if (type == 4) {
    const double d = std::wcstod(text.c_str(), &end);
    // A non-null *end means characters were left over, so "3.5m" fails. Text for infinity or NaN
    // parses but is rejected by isfinite.
    if (*end || errno || !std::isfinite(d)) return false;
    v.number = d;
  } else {
    const long long i = std::wcstoll(text.c_str(), &end, 10);
    if (*end || errno) return false;
    // For example, "40000" fails as type 2 because it is above 32767, but it passes as type 3.
    if (type == 2 && (i < INT16_MIN || i > INT16_MAX)) return false;
    if (type == 3 && (i < INT32_MIN || i > INT32_MAX)) return false;
    // Any type code outside 1 to 4 fails here, after the integer parse has already run.
    if (type != 2 && type != 3) return false;
    v.number = static_cast<double>(i);
  }
  // The original spelling is kept, so "007" as type 3 stores number 7 and text "007".
  v.text = text;
  return true;
}

// Reads a record shaped like {"name", "properties": [...]}. A property whose value is missing,
// null or unparsable is still kept, with hasValue false.
std::unique_ptr<vnpropertyset> SetFromJson(const ojson& j) {
  auto s = std::make_unique<vnpropertyset>();
  s->name = j.value("name", std::string());
  if (j.contains("properties") && j["properties"].is_array())
    for (const auto& pj : j["properties"]) {
      auto p = std::make_unique<vnproperty>();
      p->name = WText(pj, "name");
      if (pj.contains("value") && !pj["value"].is_null()) {
        // A missing type is treated as 1, text.
        const int type = pj.value("type", 1);
        std::wstring text;
        // Every JSON value is turned into text and parsed again. A JSON double goes through
        // to_wstring, which prints six decimals, so 2.5 becomes "2.500000" and then fails as type
        // 2 or 3 because of the '.'.
        if (pj["value"].is_string())
          text = Wide(pj["value"].get<std::string>());
        else if (pj["value"].is_number_integer())
          text = std::to_wstring(pj["value"].get<long long>());
        else if (pj["value"].is_number())
          text = std::to_wstring(pj["value"].get<double>());
        // Units below are stored even when parsing failed, but getValue hides them in that case
        // because hasValue is false.
        p->hasValue = ParseValue(type, text, p->value);
        if (pj.contains("units") && pj["units"].is_string()) {
          p->value.units = WText(pj, "units");
          p->value.hasUnits = true;
        }
      }
      s->properties.push_back(std::move(p));
    }
  s->Link();
  return s;
}

// Writes the shape SetFromJson reads. A property without a value gets only its name. Types 2 and 3
// are written as JSON integers truncated from number.
ojson SetToJson(const vnpropertyset& s) {
  ojson props = ojson::array();
  for (const auto& p : s.properties) {
    ojson pj{{"name", Utf8(p->name)}};
    if (p->hasValue) {
      if (p->value.hasUnits) pj["units"] = Utf8(p->value.units);
      pj["type"] = p->value.type;
      if (p->value.type == 1)
        pj["value"] = Utf8(p->value.text);
      else if (p->value.type == 4)
        pj["value"] = p->value.number;
      else
        pj["value"] = static_cast<long long>(p->value.number);
    }
    props.push_back(std::move(pj));
  }
  return ojson{{"name", s.name}, {"properties", std::move(props)}};
}
}  // namespace

// A missing, non-array or empty "propertySets" returns an error and leaves *out unchanged. Entries
// that are not objects are skipped, so the result can be an empty list that still reports success.
StatusInt hsaVNPropertySetList_constructFromElmdscr(vnpropertysetlist** out, const KCElementDescr* descr) {
  const ojson* sets = Record(descr, "propertySets");
  if (!out || !sets || !sets->is_array() || sets->empty()) return HSA_ERROR;
  auto l = std::make_unique<vnpropertysetlist>();
  for (const auto& s : *sets)
    if (s.is_object()) l->items.push_back(SetFromJson(s));
  *out = l.release();
  return HSA_SUCCESS;
}

vnpropertysetlist* hsaVNPropertySetList_create() { return new vnpropertysetlist; }

StatusInt hsaVNPropertySetList_append(vnpropertysetlist* list, vnpropertyset* set) {
  if (!list || !set) return HSA_ERROR;
  // The list's unique_ptr takes ownership of set, so the caller must not free set after a
  // successful append.
  list->items.emplace_back(set);
  return HSA_SUCCESS;
}

vnpropertyset* hsaVNPropertySetList_getPropertySet(vnpropertysetlist* list, int index) {
  return list ? list->At(index) : nullptr;
}

void hsaVNPropertySetList_free(vnpropertysetlist** list) { FreeHandle(list); }

// A null or empty list erases the key instead of writing []. Reading that element back with
// constructFromElmdscr then fails.
StatusInt hsaVNPropertySetList_setOnElement(const vnpropertysetlist* list, KCElementDescr* descr) {
  if (!descr) return HSA_ERROR;
  ojson& data = hsa::core::Data(descr);
  if (!list || list->items.empty()) {
    data.erase("propertySets");
    return HSA_SUCCESS;
  }
  ojson a = ojson::array();
  for (const auto& s : list->items) a.push_back(SetToJson(*s));
  data["propertySets"] = std::move(a);
  return HSA_SUCCESS;
}

vnpropertyset* hsaVNPropertySet_create(const wchar_t* name) {
  auto* s = new vnpropertyset;
  // The name is stored as UTF-8, which is why getName returns char text.
  if (name) s->name = Utf8(name);
  return s;
}

void hsaVNPropertySet_free(vnpropertyset** set) { FreeHandle(set); }

const char* hsaVNPropertySet_getName(const vnpropertyset* set) { return set ? set->name.c_str() : nullptr; }

StatusInt hsaVNPropertySet_addProperty(vnpropertyset* set, const wchar_t* name, const wchar_t* units, int type,
                                       const wchar_t* value) {
  // The type range 1 to 4 is checked here up front, whereas SetFromJson leaves an out-of-range
  // type to fail inside ParseValue.
  if (!set || !name || type < 1 || type > 4) return HSA_ERROR;
  auto p = std::make_unique<vnproperty>();
  p->name = name;
  if (value) {
    // A value that does not parse rejects the whole call and adds nothing. Units are ignored when
    // value is null.
    if (!ParseValue(type, value, p->value)) return HSA_ERROR;
    p->hasValue = true;
    if (units) {
      p->value.units = units;
      p->value.hasUnits = true;
    }
  }
  set->properties.push_back(std::move(p));
  // Relinks on every add, so node pointers from an earlier getProperties become invalid.
  set->Link();
  return HSA_SUCCESS;
}

vnpropertylist* hsaVNPropertySet_getProperties(vnpropertyset* set) {
  // Returns the head of the chain, or null for a set with no properties. Walk the chain with
  // getNext until it returns null.
  return set && !set->nodes.empty() ? set->nodes.front().get() : nullptr;
}
vnproperty* hsaVNPropertyList_getProperty(vnpropertylist* node) { return node ? node->property : nullptr; }
vnpropertylist* hsaVNPropertyList_getNext(vnpropertylist* node) { return node ? node->next : nullptr; }
const wchar_t* hsaVNProperty_getName(const vnproperty* p) { return p ? p->name.c_str() : nullptr; }
vnpropertyvalue* hsaVNProperty_getValue(vnproperty* p) { return p && p->hasValue ? &p->value : nullptr; }
int hsaVNPropertyValue_getType(const vnpropertyvalue* v) { return v ? v->type : 0; }
const wchar_t* hsaVNPropertyValue_getStringValue(const vnpropertyvalue* v) {
  return v && v->type == 1 ? v->text.c_str() : nullptr;
}
// The typed getters overlap. A type 2 value of 12 reads as 12 from the int16, int32 and double
// getters, while a type 3 value gives 0 from the int16 getter.
int16_t hsaVNPropertyValue_getInt16Value(const vnpropertyvalue* v) {
  return v && v->type == 2 ? static_cast<int16_t>(v->number) : 0;
}
int32_t hsaVNPropertyValue_getInt32Value(const vnpropertyvalue* v) {
  return v && (v->type == 2 || v->type == 3) ? static_cast<int32_t>(v->number) : 0;
}
double hsaVNPropertyValue_getDoubleValue(const vnpropertyvalue* v) { return v && v->type != 1 ? v->number : 0; }
const wchar_t* hsaVNPropertyValue_getUnits(const vnpropertyvalue* v) {
  return v && v->hasUnits ? v->units.c_str() : nullptr;
}

// Symbology.
struct vnsymbologylist : OwningList<vnsymbology> {};

// The new list always holds one default-constructed symbology record.
StatusInt hsaVNSymbologyList_construct(vnsymbologylist** out) {
  if (!out) return HSA_ERROR;
  auto l = std::make_unique<vnsymbologylist>();
  l->items.push_back(std::make_unique<vnsymbology>());
  *out = l.release();
  return HSA_SUCCESS;
}

vnsymbology* hsaVNSymbologyList_getSymbology(vnsymbologylist* list, int index) {
  return list ? list->At(index) : nullptr;
}

// Sets every record in the list. The range here is 0 to 255, whereas hsaVNSymbology_setColor also
// accepts -1.
StatusInt hsaVNSymbologyList_setColor(vnsymbologylist* list, int colour) {
  if (!list || colour < 0 || colour > 255) return HSA_ERROR;
  for (auto& s : list->items) s->colour = colour;
  return HSA_SUCCESS;
}

StatusInt hsaVNSymbologyList_setStyle(vnsymbologylist* list, int style) {
  if (!list || style < -1 || style > 127) return HSA_ERROR;
  for (auto& s : list->items) s->style = style;
  return HSA_SUCCESS;
}

void hsaVNSymbologyList_free(vnsymbologylist** list) { FreeHandle(list); }

StatusInt hsaVNSymbologyList_append(vnsymbologylist* list, vnsymbologylist** other) {
  // Appending a list to itself is refused. Moving the items out and then freeing *other would
  // destroy the very list being appended to.
  if (!list || !other || !*other || *other == list) return HSA_ERROR;
  // The moved-from slots in other are left as null pointers, and the free below disposes of them
  // and sets *other to null.
  for (auto& s : (*other)->items) list->items.push_back(std::move(s));
  hsaVNSymbologyList_free(other);
  return HSA_SUCCESS;
}

// The int argument is ignored. Only the element types listed below are accepted, and each yields a
// list with exactly one record.
StatusInt hsaVNElement_getSymbology(const KCElementDescr* d, int, vnsymbologylist** out) {
  if (!d || !out) return HSA_ERROR;
  const int t = d->el.type;
  if (!(t == 3 || t == 4 || t == 11 || t == 12 || t == 15 || t == 16 || t == 27)) return HSA_ERROR;
  auto l = std::make_unique<vnsymbologylist>();
  auto s = std::make_unique<vnsymbology>();
  // The value -1 marks colour or weight taken from the level. Style and level are copied from the
  // element as they are.
  s->colour = (d->el.symbologyFlags & HSA_SYMB_COLOUR_BYLEVEL) ? -1 : d->el.colour;
  s->weight = (d->el.symbologyFlags & HSA_SYMB_WEIGHT_BYLEVEL) ? -1 : d->el.weight;
  s->style = d->el.style;
  s->level = d->el.level;
  l->items.push_back(std::move(s));
  *out = l.release();
  return HSA_SUCCESS;
}

int hsaVNSymbology_getColor(const vnsymbology* s) { return s ? s->colour : 0; }

StatusInt hsaVNSymbology_setColor(vnsymbology* s, int colour) {
  if (!s || colour < -1 || colour > 255) return HSA_ERROR;
  s->colour = colour;
  return HSA_SUCCESS;
}

uint32_t hsaVNSymbology_getLevel(const vnsymbology* s) { return s ? s->level : 0; }

// With no level name, returns the stored level. Otherwise looks the name up in model, or in the
// active model when model is null, and creates the level only when create is 1. A found or created
// id is cached into level; a failure returns 0 and leaves level unchanged.
uint32_t hsaVNSymbology_getLevelId(vnsymbology* s, PlxModelRef* model, int create) {
  if (!s) return 0;
  PlxModelRef* m = model ? model : hsaModelRef_getActive();
  if (s->levelName.empty()) return s->level;
  uint32_t id = 0;
  if (hsaLevel_getIdByName(m, s->levelName.c_str(), &id) == HSA_SUCCESS ||
      (create == 1 && hsaLevel_create(m, s->levelName.c_str(), &id) == HSA_SUCCESS)) {
    s->level = id;
    return id;
  }
  return 0;
}

StatusInt hsaVNSymbology_setLevelNameWideCharString(vnsymbology* s, const wchar_t* name) {
  if (!s || !name || !*name) return HSA_ERROR;
  // Empty names are refused, so an empty levelName always means that no name is set.
  s->levelName = name;
  return HSA_SUCCESS;
}

StatusInt hsaVNSymbology_setLevelNameCharString(vnsymbology* s, const char* name) {
  // A null name is rejected here, before any conversion to wide text.
  return name ? hsaVNSymbology_setLevelNameWideCharString(s, Wide(name).c_str()) : HSA_ERROR;
}

StatusInt hsaVNSymbology_getMaterialName(const vnsymbology* s, wchar_t* buffer, int size) {
  // An empty material returns an error without touching buffer.
  if (!s || s->material.empty()) return HSA_ERROR;
  return CopyText(buffer, size, s->material);
}

// Each null output pointer is skipped, so callers can ask for only the fields they need.
StatusInt hsaVNSymbology_getAll(const vnsymbology* s, int* colour, int* style, int* weight, uint32_t* level) {
  if (!s) return HSA_ERROR;
  if (colour) *colour = s->colour;
  if (style) *style = s->style;
  if (weight) *weight = s->weight;
  if (level) *level = s->level;
  return HSA_SUCCESS;
}

StatusInt hsaVNSymbology_setAll2(vnsymbology* s, int colour, int style, int weight, uint32_t level) {
  // The value -1 is accepted for by-level colour, style or weight. Clearing levelName makes
  // getLevelId return the level given here.
  if (!s || colour < -1 || colour > 255 || style < -1 || style > 127 || weight < -1 || weight > 31) return HSA_ERROR;
  s->colour = colour;
  s->style = style;
  s->weight = weight;
  s->level = level;
  s->levelName.clear();
  return HSA_SUCCESS;
}
