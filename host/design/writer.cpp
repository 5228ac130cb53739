#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <cstring>
#include <cmath>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/fileio.h>
#include <hsa/design/design.h>
#include <hsa/design/schema.h>

namespace hsa::core {

namespace {

// One member of an object being written: a key and its value, or the components of an element.
struct Member {
  std::string_view key;
  const ojson* value = nullptr;
  const KCElementDescr* components = nullptr;  // an element's first component, in place of a value
  bool payload = false;                        // the value lies in the element's payload
};

template <class F>
void ForEachMember(const ojson& j, F&& f) {
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!f(Member{it.key(), &it.value()})) return;
}

template <class F>
void ForEachMember(const std::vector<Member>& members, F&& f) {
  for (const Member& m : members)
    if (!f(m)) return;
}

// An element's members in the order they are written: its header values held here, its payload
// by reference (a save writes the payload where it lies, never a copy of it).
struct ElementMembers {
  ojson header[kComponentsKey];
  std::vector<Member> members;
};

void CollectMembers(const KCElementDescr* d, bool topLevel, ElementMembers& out) {
  const KCElement& el = d->el;
  out.members.clear();
  auto put = [&](size_t key, ojson value) {
    out.header[key] = std::move(value);
    out.members.push_back(Member{kElementKeys[key], &out.header[key]});
  };
  if (el.id) put(0, el.id);
  if (topLevel) put(1, d->filePos);
  put(2, el.type);
  if (el.level) put(3, el.level);
  if (el.symbologyFlags & HSA_SYMB_COLOUR_BYLEVEL)
    put(4, -1);
  else if (el.colour)
    put(4, el.colour);
  if (el.symbologyFlags & HSA_SYMB_WEIGHT_BYLEVEL)
    put(5, -1);
  else if (el.weight)
    put(5, el.weight);
  if (el.style) put(6, el.style);
  if (!(el.properties & HSA_PROP_GRAPHIC)) put(7, false);
  if (el.properties & HSA_PROP_HIDDEN) put(8, true);
  if (el.elementClass) put(9, el.elementClass);
  if (el.graphicGroup) put(10, el.graphicGroup);
  if (const ojson* data = Data(el)) {
    // Payload keys in their canonical order (each key's number looked up once); a key no element
    // holds is not written.
    thread_local std::vector<std::pair<size_t, Member>> payload;
    payload.clear();
    for (auto it = data->begin(); it != data->end(); ++it)
      if (const size_t number = ElementKeyNumber(it.key()); number > kComponentsKey && number < kElementKeyCount)
        payload.emplace_back(number, Member{it.key(), &it.value(), nullptr, true});
    std::sort(payload.begin(), payload.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [number, member] : payload) out.members.push_back(member);
  }
  if (d->components) out.members.push_back(Member{kElementKeys[kComponentsKey], nullptr, d->components});
}

// `take`: payload values no other element shares are moved out rather than copied (the element is
// only freed afterwards).
ojson ElementJson(const KCElementDescr* d, bool topLevel, bool take = false) {
  ElementMembers m;
  CollectMembers(d, topLevel, m);
  const bool movable = take && d->el.payload && d->el.payload->data.use_count() == 1;
  ojson e = ojson::object();
  for (const Member& member : m.members) {
    if (member.value) {
      if (member.payload && movable)
        e[std::string(member.key)] = std::move(*const_cast<ojson*>(member.value));
      else
        e[std::string(member.key)] = *member.value;
      continue;
    }
    ojson comps = ojson::array();
    for (const KCElementDescr* c = member.components; c; c = c->next) comps.push_back(ElementJson(c, false, take));
    e[std::string(member.key)] = std::move(comps);
  }
  return e;
}

ojson AttachmentsJson(const std::vector<std::unique_ptr<Attachment>>& v) {
  ojson out = ojson::array();
  for (const auto& a : v) {
    ojson r = ojson::object();
    r["attachmentId"] = a->attachmentId;
    r["number"] = a->number;
    r["file"] = Utf8(a->file);
    if (!a->modelName.empty()) r["model"] = Utf8(a->modelName);
    if (!a->logicalName.empty()) r["logicalName"] = Utf8(a->logicalName);
    if (!a->description.empty()) r["description"] = Utf8(a->description);
    ojson t = ojson::array();
    for (int k = 0; k < 12; ++k) t.push_back(a->transform.form3d[k / 4][k % 4]);
    r["transform"] = std::move(t);
    r["displayed"] = a->displayed;
    r["children"] = AttachmentsJson(a->children);
    out.push_back(std::move(r));
  }
  return out;
}

// A model's elements and the larger sections (a model's shared-cell definitions: a sixth of a work
// file) are written where they lie, the whole document never copied: the document holds a marker
// in their place, a binary value that no design text can hold, numbered by its place here.
struct Placed {
  std::vector<const Model*> elementsOf;  // a model, or null for a section
  std::vector<const ojson*> sections;

  ojson Elements(const Model& m) { return Mark(&m, nullptr); }
  ojson Section(const ojson& section) { return Mark(nullptr, &section); }

 private:
  ojson Mark(const Model* m, const ojson* section) {
    elementsOf.push_back(m);
    sections.push_back(section);
    return ojson::binary({}, elementsOf.size() - 1);
  }
};

ojson ModelJson(const Model& m, Placed& placed) {
  ojson j = ojson::object();
  j["id"] = m.id;
  j["name"] = Utf8(m.name);
  j["type"] = m.type;
  j["is3d"] = m.is3d;
  if (m.readOnly) j["readOnly"] = true;
  if (m.hasUnits)
    j["units"] = ojson{{"master", m.masterUnit}, {"storage", m.storageUnit}, {"uorPerStorage", m.uorPerStorage}};
  j["globalOrigin"] = PointJson(m.globalOrigin);
  ojson levels = ojson::array();
  for (const auto& l : m.levels) {
    ojson lv = ojson::object();
    lv["id"] = l.id;
    lv["name"] = Utf8(l.name);
    lv["displayed"] = l.displayed;
    lv["colour"] = l.colour;
    if (l.style) lv["style"] = l.style;
    if (l.weight) lv["weight"] = l.weight;
    levels.push_back(std::move(lv));
  }
  j["levels"] = std::move(levels);
  if (!m.colourOverrides.empty()) {
    ojson table = ojson::object();
    for (const auto& [index, c] : m.colourOverrides) table[std::to_string(index)] = {c.red, c.green, c.blue};
    j["colourTable"] = std::move(table);
  }
  j["nextGraphicGroup"] = m.nextGraphicGroup;
  j["elements"] = placed.Elements(m);
  if (!m.namedGroups.empty()) {
    ojson groups = ojson::array();
    for (const auto& g : m.namedGroups) {
      ojson gj = ojson::object();
      gj["elementId"] = g.elementId;
      gj["name"] = Utf8(g.name);
      gj["description"] = Utf8(g.description);
      gj["type"] = Utf8(g.type);
      gj["flags"] = g.flags;
      ojson members = ojson::array();
      for (const auto& mem : g.members)
        members.push_back({{"elementId", mem.elementId}, {"attachmentId", mem.attachmentId}});
      gj["members"] = std::move(members);
      groups.push_back(std::move(gj));
    }
    j["namedGroups"] = std::move(groups);
  }
  for (const char* k : {"grids", "sharedCellDefinitions"})
    if (m.extra.contains(k)) j[k] = placed.Section(m.extra[k]);
  return j;
}

bool IsScalar(const ojson& j) { return !j.is_array() && !j.is_object(); }

void AppendString(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  // Most texts (every member name) need no escape: written whole.
  if (std::none_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; })) {
    out += s;
    out += '"';
    return;
  }
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// A finite real as the JSON library's own conversion writes it (shortest round-trip text), without
// a serializer made per number, written at `p` (room for 64 characters); answers the end. Reals come
// again and again (a vertex in each face that holds it, a storey's height in every point of it:
// nearly two in three in the work files of an import), so the text made last for each of 4096
// slots of a real's bits is written again while it lasts.
char* WriteReal(char* p, double v) {
  struct Texts {
    uint64_t bits[4096] = {};
    uint8_t length[4096] = {};  // 0: no text yet
    char text[4096][24];
  };
  thread_local std::unique_ptr<Texts> texts = std::make_unique<Texts>();
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const size_t slot = static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 52);
  if (texts->length[slot] != 0 && texts->bits[slot] == bits) {
    std::memcpy(p, texts->text[slot], texts->length[slot]);
    return p + texts->length[slot];
  }
  char* end = nlohmann::detail::to_chars(p, p + 64, v);
  const size_t n = static_cast<size_t>(end - p);
  if (n <= sizeof texts->text[slot]) {
    texts->bits[slot] = bits;
    texts->length[slot] = static_cast<uint8_t>(n);
    std::memcpy(texts->text[slot], p, n);
  }
  return end;
}

// A number written at `p` (room for 64 characters): integers by to_chars, reals as the JSON library
// writes them (null for what is not finite); answers the end, or null for a value that is no number.
char* WriteNumber(char* p, const ojson& j) {
  switch (j.type()) {
    case ojson::value_t::number_unsigned:
      return std::to_chars(p, p + 64, *j.get_ptr<const ojson::number_unsigned_t*>()).ptr;
    case ojson::value_t::number_integer:
      return std::to_chars(p, p + 64, *j.get_ptr<const ojson::number_integer_t*>()).ptr;
    case ojson::value_t::number_float:
      if (const double v = *j.get_ptr<const ojson::number_float_t*>(); std::isfinite(v)) return WriteReal(p, v);
      std::memcpy(p, "null", 4);
      return p + 4;
    default:
      return nullptr;
  }
}

// Scalars: strings escaped here, numbers as above.
void AppendScalar(std::string& out, const ojson& j) {
  char buf[64];
  if (const char* end = WriteNumber(buf, j)) {
    out.append(buf, static_cast<size_t>(end - buf));
    return;
  }
  switch (j.type()) {
    case ojson::value_t::string:
      AppendString(out, *j.get_ptr<const std::string*>());
      return;
    case ojson::value_t::boolean:
      out += *j.get_ptr<const ojson::boolean_t*>() ? "true" : "false";
      return;
    default:
      out += "null";
  }
}

// An array of scalars on one line, "[1.5, 2, 3]": a short one of numbers alone (a point) made in
// one piece and appended once.
void AppendScalars(std::string& out, const ojson& items) {
  constexpr size_t kMost = 8;
  if (items.size() <= kMost) {
    char buf[kMost * 66 + 2];
    char* p = buf;
    *p++ = '[';
    bool numbers = true;
    for (size_t k = 0; numbers && k < items.size(); ++k) {
      if (k) *p++ = ',', *p++ = ' ';
      char* end = WriteNumber(p, items[k]);
      numbers = end != nullptr;
      p = end;
    }
    if (numbers) {
      *p++ = ']';
      out.append(buf, static_cast<size_t>(p - buf));
      return;
    }
  }
  out += '[';
  for (size_t k = 0; k < items.size(); ++k) {
    if (k) out += ", ";
    AppendScalar(out, items[k]);
  }
  out += ']';
}

// Small flat objects ({"id": 1, "name": "A-WALL"}) and arrays of scalars go on one line: written
// straight into `out`, taken back when the object turns out not to be one.
template <class Members>
bool Inline(const Members& members, std::string& out) {
  const size_t start = out.size();
  out.push_back('{');
  bool first = true;
  bool flat = true;
  ForEachMember(members, [&](const Member& m) {
    const ojson* v = m.value;
    if (!v || v->is_binary() || (!IsScalar(*v) && !(v->is_array() && v->size() <= 4))) return flat = false;
    if (v->is_array()) {
      for (const auto& x : *v)
        if (!IsScalar(x)) return flat = false;
    }
    if (!first) out += ", ";
    first = false;
    AppendString(out, m.key);
    out += ": ";
    if (v->is_array()) {
      AppendScalars(out, *v);
    } else {
      AppendScalar(out, *v);
    }
    return flat = out.size() - start <= 100;
  });
  if (!flat) {
    out.resize(start);
    return false;
  }
  out += '}';
  return true;
}

void Dump(const ojson& j, std::string& out, int indent, const Placed* placed);
void DumpElement(const KCElementDescr* d, bool topLevel, std::string& out, int indent);

// Elements written one after another at one indentation, as an array of objects is.
void DumpElementList(const KCElementDescr* first, bool topLevel, std::string& out, int indent) {
  out += "[\n";
  for (const KCElementDescr* d = first; d; d = d->next) {
    if (d != first) out += ",\n";
    out.append(static_cast<size_t>(indent + 2), ' ');
    DumpElement(d, topLevel, out, indent + 2);
  }
  out += '\n';
  out.append(static_cast<size_t>(indent), ' ');
  out += ']';
}

template <class Members>
void DumpObject(const Members& members, std::string& out, int indent, const Placed* placed) {
  if (Inline(members, out)) return;
  out += "{\n";
  bool first = true;
  ForEachMember(members, [&](const Member& m) {
    if (!first) out += ",\n";
    first = false;
    out.append(static_cast<size_t>(indent + 2), ' ');
    AppendString(out, m.key);
    out += ": ";
    if (m.value)
      Dump(*m.value, out, indent + 2, placed);
    else
      DumpElementList(m.components, false, out, indent + 2);
    return true;
  });
  out += '\n';
  out.append(static_cast<size_t>(indent), ' ');
  out += '}';
}

void DumpElement(const KCElementDescr* d, bool topLevel, std::string& out, int indent) {
  ElementMembers members;
  CollectMembers(d, topLevel, members);
  DumpObject(members.members, out, indent, nullptr);
}

void DumpElements(const Model& m, std::string& out, int indent) {
  bool any = false;
  for (const auto& e : m.elements) {
    if (e->deleted) continue;
    out += any ? ",\n" : "[\n";
    any = true;
    out.append(static_cast<size_t>(indent + 2), ' ');
    DumpElement(e->descr, true, out, indent + 2);
  }
  if (!any) {
    out += "[]";
    return;
  }
  out += '\n';
  out.append(static_cast<size_t>(indent), ' ');
  out += ']';
}

void Dump(const ojson& j, std::string& out, int indent, const Placed* placed) {
  if (const auto* marker = j.get_ptr<const ojson::binary_t*>();
      marker && placed && marker->has_subtype() && marker->subtype() < placed->sections.size()) {
    if (const Model* m = placed->elementsOf[marker->subtype()])
      DumpElements(*m, out, indent);
    else
      Dump(*placed->sections[marker->subtype()], out, indent, nullptr);
    return;
  }
  if (j.is_object()) {
    if (j.empty()) {
      out += "{}";
      return;
    }
    DumpObject(j, out, indent, placed);
  } else if (j.is_array()) {
    if (j.empty()) {
      out += "[]";
      return;
    }
    bool scalars = true;
    for (const auto& v : j)
      if (!IsScalar(v)) scalars = false;
    if (scalars) {
      AppendScalars(out, j);
      return;
    }
    out += "[\n";
    for (size_t k = 0; k < j.size(); ++k) {
      if (k) out += ",\n";
      out.append(static_cast<size_t>(indent + 2), ' ');
      Dump(j[k], out, indent + 2, placed);
    }
    out += '\n';
    out.append(static_cast<size_t>(indent), ' ');
    out += ']';
  } else {
    AppendScalar(out, j);
  }
}

}  // namespace

ojson ElementToJson(const KCElementDescr* element) { return element ? ElementJson(element, false) : ojson(); }
ojson TakeElementJson(KCElementDescr* element) { return element ? ElementJson(element, false, true) : ojson(); }

namespace {
// The text of the design appended to `out`.
void SerializeInto(const DesignFile& f, std::string& out) {
  Placed placed;
  ojson doc = ojson::object();
  doc["format"] = kDesignFormat;
  doc["nextElementId"] = f.nextElementId;
  if (!f.session.empty()) doc["session"] = placed.Section(f.session);
  if (!f.configuration.empty()) doc["configuration"] = placed.Section(f.configuration);
  if (!f.framework.is_null()) doc["framework"] = placed.Section(f.framework);
  ojson models = ojson::array();
  for (const auto& m : f.models) models.push_back(ModelJson(*m, placed));
  doc["models"] = std::move(models);
  if (!f.models.empty() && !f.models[0]->attachments.empty())
    doc["references"] = AttachmentsJson(f.models[0]->attachments);
  for (const char* key : {"spatial", "catalog", "classificationSystems", "materials", "parts", "families",
                          "cellLibraries", "gcs", "docStore"})
    if (f.otherSections.contains(key)) doc[key] = placed.Section(f.otherSections[key]);
  Dump(doc, out, 0, &placed);
  out += '\n';
}
}  // namespace

std::string SerializeDesign(const DesignFile& f) {
  std::string out;
  out.reserve(1 << 20);
  SerializeInto(f, out);
  return out;
}

bool SaveDesignFile(DesignFile& f, std::string& error) {
  if (f.path.empty()) {
    error = "the design has no file name";
    return false;
  }
  if (f.readOnly) {
    error = Utf8(f.path) + ": the design file is read-only";
    return false;
  }
  // The text is made in room kept from the last save: an import saves one work file after
  // another, each megabytes long, and room grown afresh for each copied its text over and over
  // into pages touched for the first time.
  thread_local std::string text;
  text.clear();
  bool written = false;
  // Out of memory, the design is not saved and the file stays as it was: the caller hears it as any
  // other failure to save, and the run goes on to its end.
  try {
    SerializeInto(f, text);
    written = WriteFileAtomic(Utf8(f.path), text, &error);
  } catch (const std::bad_alloc&) {
    error = Utf8(f.path) + ": not enough memory to write it";
    std::string().swap(text);
  }
  if (text.capacity() > (std::size_t{64} << 20)) std::string().swap(text);  // a rare huge design keeps no room
  if (!written) return false;
  f.dirty = false;
  f.saved = true;
  f.stamp = StampOf(Utf8(f.path));
  return true;
}

}  // namespace hsa::core
