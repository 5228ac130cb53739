/*
 * Validates the `mechanical` record in an element's data and turns it into BMElement's per-end
 * cursors and connections. At static initialisation it registers the checker for that key and a
 * transformer that moves each end's origin and rotation with the element. BMElement reads the
 * stored element when a reference is given and brings its ends into active-model coordinates. It
 * keeps a connection only when the other element's named end points back at this one.
 */
#include <hsa/mech/mech.h>

#include <hsa/core/model.h>

#include <cmath>
#include <set>

#include <hsa/core/internal/elements.h>
#include <hsa/design/recordcheck.h>
#include <hsa/design/schema.h>

namespace {
using hsa::core::JsonPath;
using hsa::core::ojson;
using Bad = hsa::core::RecordError;
using hsa::core::Sub;

// Inclusive on both ends; only integer JSON numbers pass, so 2.0 is rejected.
bool IsCount(const ojson& v, long long lo, long long hi) {
  return v.is_number_integer() && v.get<long long>() >= lo && v.get<long long>() <= hi;
}

// Error paths are relative to the mechanical value itself, an empty path naming the value.
void CheckMechanical(const ojson& m) {
  if (!m.is_object()) throw Bad{{}, "must be an object"};
  for (auto it = m.begin(); it != m.end(); ++it)
    if (it.key() != "type" && it.key() != "ends") throw Bad{{it.key()}, "unknown key"};
  if (!m.contains("type")) throw Bad{{}, "needs type"};
  if (!IsCount(m["type"], 1, 65535)) throw Bad{{std::string("type")}, "must be an integer between 1 and 65535"};
  // Without ends the element is mechanical but has no ends.
  if (!m.contains("ends")) return;
  const ojson& ends = m["ends"];
  const JsonPath ep{std::string("ends")};
  if (!ends.is_array()) throw Bad{ep, "must be an array"};
  for (size_t i = 0; i < ends.size(); ++i) {
    const ojson& e = ends[i];
    const JsonPath p = Sub(ep, i);
    if (!e.is_object()) throw Bad{p, "must be an object"};
    for (auto it = e.begin(); it != e.end(); ++it)
      if (it.key() != "origin" && it.key() != "rotation" && it.key() != "connectedTo")
        throw Bad{Sub(p, it.key()), "unknown key"};
    if (!e.contains("origin")) throw Bad{p, "needs origin"};
    // null: an end the component has but does not place (no cursor).
    if (!e["origin"].is_null()) hsa::core::CheckNumbers(e["origin"], Sub(p, "origin"), 3, "[x, y, z]");
    if (e.contains("rotation")) hsa::core::CheckNumbers(e["rotation"], Sub(p, "rotation"), 9, "9 numbers");
    if (e.contains("connectedTo") && !e["connectedTo"].is_null()) {
      const ojson& c = e["connectedTo"];
      const JsonPath cp = Sub(p, "connectedTo");
      if (!c.is_object()) throw Bad{cp, "must be an object or null"};
      for (auto it = c.begin(); it != c.end(); ++it)
        if (it.key() != "elementId" && it.key() != "end") throw Bad{Sub(cp, it.key()), "unknown key"};
      if (!c.contains("elementId") || !c["elementId"].is_number_unsigned() || c["elementId"].get<uint64_t>() == 0)
        throw Bad{cp, "needs an elementId (a positive integer)"};
      // end indexes the other element's ends, from 0 to 1 << 20 (1048576); whether that end exists
      // is checked only when the element is read.
      if (!c.contains("end") || !IsCount(c["end"], 0, 1 << 20)) throw Bad{cp, "needs an end (a non-negative integer)"};
    }
  }
}

const bool kRegistered = [] {
  hsa::core::RegisterElementKeyChecker("mechanical", [](const ojson& value, JsonPath& where, std::string& message) {
    return hsa::core::RunRecordCheck([&] { CheckMechanical(value); }, where, message);
  });
  // Moving an element moves its ends.
  hsa::core::RegisterPayloadTransformer([](ojson& data, const Transform& t) {
    auto m = data.find("mechanical");
    if (m == data.end() || !m->contains("ends")) return;
    for (ojson& end : (*m)["ends"]) {
      DPoint3d o;
      // An end whose origin ReadPoint cannot read keeps its rotation untransformed too.
      if (!hsa::core::ReadPoint(end["origin"], o)) continue;
      end["origin"] = hsa::core::PointJson(t.Multiply(o));
      if (!end.contains("rotation")) continue;
      double r[9];
      for (int i = 0; i < 9; ++i) r[i] = end["rotation"][i].get<double>();
      ojson out = ojson::array();
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
          out.push_back(t.form3d[row][0] * r[col] + t.form3d[row][1] * r[3 + col] + t.form3d[row][2] * r[6 + col]);
      end["rotation"] = std::move(out);
    }
  });
  return true;
}();

// The record of a checked element; null when it has none.
const ojson* Record(const KCElementDescr* d) {
  if (!d) return nullptr;
  const ojson* data = hsa::core::Data(d->el);
  if (!data) return nullptr;
  auto m = data->find("mechanical");
  return m == data->end() || !m->is_object() ? nullptr : &*m;
}

// True only when connectedTo names exactly this id and end; the fallbacks 0 and -1 never equal a
// non-zero id or a real index.
bool Connects(const ojson& end, uint64_t id, int endIndex) {
  auto c = end.find("connectedTo");
  return c != end.end() && c->is_object() && c->value("elementId", uint64_t{0}) == id &&
         c->value("end", -1) == endIndex;
}
}  // namespace

namespace Corvane::Building::Mechanical {

ComponentApi::BMComponent::~BMComponent() = default;

BMElement::BMElement(const KCElementDescr* descr, ElementRefBase* ref, uint32_t, PlxModelRef* model, bool) {
  try {
    if (ref && ref->deleted) return;
    // The stored element's descriptor takes precedence over the one passed in.
    const KCElementDescr* d = ref && ref->descr ? ref->descr : descr;
    const ojson* rec = Record(d);
    if (!rec) return;
    m_type = rec->value("type", 0);
    // A stored element of an attachment is in that file's coordinates.
    Transform toActive;
    // If the attachment transform cannot be read, the identity is used; without a reference the
    // transform is never applied.
    if (ref && model && hsaRefFile_getTransformToParent(&toActive, model) != HSA_SUCCESS) toActive = Transform();
    const uint64_t ownId = ref ? ref->id : d->el.id;
    hsa::core::Model* m = model ? hsa::core::AsModel(model) : nullptr;
    if (!rec->contains("ends")) return;
    const ojson& ends = (*rec)["ends"];
    for (size_t i = 0; i < ends.size(); ++i) {
      const ojson& e = ends[i];
      ConnectionCursor c;
      // An end without origin still gets a cursor, so m_cursors, m_placed and m_connected stay
      // index-aligned.
      m_placed.push_back(!e["origin"].is_null());
      hsa::core::ReadPoint(e["origin"], c.origin);
      if (e.contains("rotation"))
        for (int k = 0; k < 9; ++k) c.rotation.form3d[k / 3][k % 3] = e["rotation"][k].get<double>();
      if (ref) {
        c.origin = toActive.Multiply(c.origin);
        RotMatrix t;
        for (int r = 0; r < 3; ++r)
          for (int k = 0; k < 3; ++k) t.form3d[r][k] = toActive.form3d[r][k];
        RotMatrix rotated;
        // Same product as the payload transformer: the transform's 3x3 part times the end's
        // rotation.
        rotated.multiply(t, c.rotation);
        c.rotation = rotated;
      }
      m_cursors.push_back(c);

      ConnectedElement other;
      auto to = e.find("connectedTo");
      // Without a model or a non-zero own id, every end reads as free.
      if (m && ownId != 0 && to != e.end() && to->is_object()) {
        ElementRefBase* o = m->FindId(to->value("elementId", uint64_t{0}));
        const int otherEnd = to->value("end", -1);
        const ojson* orec = o && !o->deleted ? Record(o->descr) : nullptr;
        // For example, end 1 of element 7 naming element 7 end 1 is refused, but its end 0 may
        // name its own end 1 if end 1 names end 0 back.
        const bool itself = o && o->id == ownId && otherEnd == static_cast<int>(i);  // an end cannot meet itself
        // The other end must exist and name this element and end i back.
        if (orec && !itself && orec->contains("ends") && otherEnd >= 0 &&
            static_cast<size_t>(otherEnd) < (*orec)["ends"].size() &&
            Connects((*orec)["ends"][static_cast<size_t>(otherEnd)], ownId, static_cast<int>(i))) {
          other.elementRef = o;
          other.modelRef = model;
          other.end = otherEnd;
        }
      }
      m_connected.push_back(other);
    }
  } catch (const std::exception&) {  // a record not checked by the loader: no ends
    // Cleared together so a throw mid-loop cannot leave the per-end vectors at different lengths.
    m_type = 0;
    m_cursors.clear();
    m_placed.clear();
    m_connected.clear();
  }
}

const ConnectionCursor* BMElement::GetNthConnectionCursor(int index) const {
  const auto i = static_cast<size_t>(index);
  return index < 0 || index >= GetEndCount() || !m_placed[i] ? nullptr : &m_cursors[i];
}

const ConnectedElement* BMElement::GetNthConnectedElement(int index) const {
  if (index < 0 || index >= GetEndCount()) return nullptr;
  const ConnectedElement& c = m_connected[static_cast<size_t>(index)];
  // Free, dangling or one-sided connections were stored invalid, so they answer null.
  return c.IsValid() ? &c : nullptr;
}

}  // namespace Corvane::Building::Mechanical

// Reads the stored descriptor without building a BMElement; a non-integer type answers 0.
int hsaBMechElementRef_getType(ElementRefBase* elementRef) {
  if (!elementRef || elementRef->deleted) return 0;
  const ojson* rec = Record(elementRef->descr);
  if (!rec) return 0;
  auto t = rec->find("type");
  return t != rec->end() && t->is_number_integer() ? t->get<int>() : 0;
}
