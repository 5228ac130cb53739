/*
 * Keeps an element's data groups, which are a GUID, (catalog type, item) pairs and XPath-to-text
 * values, in the element's "dataGroups" JSON record, and offers two views of that record.
 * CInstanceData copies the record into Impl, edits it through Initialize,
 * UpdateInstanceDataDefaults and UpdateValueByXPath, and writes it back through the append and
 * attach methods. It renders an XML document on demand and rebuilds it only when the stale flag is
 * set. CCatalogCollection reads the same record and, through Build, pairs each instance with the
 * catalog's schema items so that values become properties. Record keys are matched by the address
 * of shared member-name texts, and a registered checker validates each "dataGroups" record.
 */
#include <hsa/datagroups/instance.h>

#include <hsa/core/model.h>
#include <hsa/port/guid.h>
#include <hsa/port/text.h>

#include <hsa/core/internal/elements.h>
#include <hsa/port/textutil.h>
#include "model.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cwctype>
#include <iterator>
#include <string_view>
#include <unordered_map>

using hsa::core::ojson;
using hsa::datagroups::TheCatalog;

namespace hsa::datagroups {

namespace {

// The record's keys by their shared texts: an object's member names are one text per name, so that
// a key is known by its address without comparing letters.
struct RecordKeys {
  // Each pointer is the shared text that MemberName gives for that name. Member compares keys by
  // address against these pointers, so a lookup finds a key only when the object's key is that
  // same shared text.
  const std::string* dataGroups = &hsa::core::MemberName("dataGroups");
  const std::string* guid = &hsa::core::MemberName("guid");
  const std::string* instances = &hsa::core::MemberName("instances");
  const std::string* values = &hsa::core::MemberName("values");
  const std::string* catalogType = &hsa::core::MemberName("catalogType");
  const std::string* catalogItem = &hsa::core::MemberName("catalogItem");
};

// Built once, on first use.
const RecordKeys& Keys() {
  static const RecordKeys keys;
  return keys;
}

// The member of an object by its shared name, null when absent or not an object: every element asks.
const ojson* Member(const ojson& j, const std::string* name) {
  if (!j.is_object()) return nullptr;
  // Scans the members in order and compares addresses only, never letters.
  for (const auto& [key, value] : *j.get_ptr<const ojson::object_t*>())
    if (&key == name) return &value;
  return nullptr;
}

// Gives null for a null element, missing data, a missing key or a non-object value, so callers
// test only the pointer.
const ojson* Record(const KCElementDescr* element) {
  if (!element) return nullptr;
  const ojson* data = hsa::core::Data(element->el);
  const ojson* r = data ? Member(*data, Keys().dataGroups) : nullptr;
  return r && r->is_object() ? r : nullptr;
}

// A missing or non-string member gives an empty text.
std::wstring Text(const ojson& j, const std::string* name) {
  const ojson* text = Member(j, name);
  return text && text->is_string() ? pw::FromUtf8(text->get_ref<const std::string&>()) : L"";
}

// As Text, into `out` and its room.
void ReadText(std::wstring& out, const ojson& j, const std::string* name) {
  const ojson* text = Member(j, name);
  if (text && text->is_string())
    pw::AssignFromUtf8(out, text->get_ref<const std::string&>());
  else
    out.clear();
}

// The first character must be a letter or '_'; the rest may be letters, digits, '_', '-' or '.'.
// For example, "bValue-2" passes, while "2x" and "" fail. Letter tests follow the current locale.
bool IsName(const std::wstring& s) {
  if (s.empty() || !(std::iswalpha(s[0]) || s[0] == L'_')) return false;
  for (wchar_t c : s)
    if (!(std::iswalnum(c) || c == L'_' || c == L'-' || c == L'.')) return false;
  return true;
}

// Steps of "A/B/@c" (the last may be an attribute); empty when the path is not of that form.
std::vector<std::wstring> Steps(const std::wstring& xpath) {
  // Splits at every '/', so "A//B" and "A/" produce an empty step that IsName rejects. For
  // example, "A/B/@c" gives {"A", "B", "@c"}. The '@' is stripped only on a copy for checking, so
  // the returned step keeps it. A lone "@c" fails, because '@' is allowed only on a step after the
  // first.
  std::vector<std::wstring> steps;
  size_t start = 0;
  while (true) {
    const size_t slash = xpath.find(L'/', start);
    steps.push_back(xpath.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
    if (slash == std::wstring::npos) break;
    start = slash + 1;
  }
  for (size_t k = 0; k < steps.size(); ++k) {
    std::wstring s = steps[k];
    if (k + 1 == steps.size() && k > 0 && !s.empty() && s[0] == L'@') s.erase(0, 1);
    if (!IsName(s)) return {};
  }
  return steps;
}

bool Refuse(hsa::core::JsonPath& where, hsa::core::JsonPath path, const char* text, std::string& message) {
  where = std::move(path);
  message = text;
  return false;
}

// A GUID text as the port reads it, widened in place: the port takes only ASCII hex digits and
// dashes, so a text beyond ASCII is never one.
bool IsGuid(const std::string& text) {
  GUID g;
  wchar_t wide[40];
  // Texts longer than the buffer are rejected before copying, so the loop cannot write past
  // `wide`.
  if (text.size() > std::size(wide)) return false;
  size_t n = 0;
  for (const char c : text) {
    // A byte of 0x80 or above is part of a multi-byte UTF-8 character, and widening it byte by
    // byte would not give that character.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    wide[n++] = static_cast<wchar_t>(c);
  }
  return pw::GuidFromString(std::wstring_view(wide, n), &g);
}

// The element key "dataGroups": {guid, instances [{catalogType, catalogItem}], values {xpath: text}}.
// Checked for every element that holds it: its members are found in one pass.
bool CheckRecord(const ojson& r, hsa::core::JsonPath& where, std::string& message) {
  const RecordKeys& keys = Keys();
  if (!r.is_object()) return Refuse(where, {}, "an object expected", message);
  const ojson *guid = nullptr, *instances = nullptr, *values = nullptr;
  for (const auto& [key, value] : *r.get_ptr<const ojson::object_t*>()) {
    if (&key == keys.guid)
      guid = &value;
    else if (&key == keys.instances)
      instances = &value;
    else if (&key == keys.values)
      values = &value;
    else
      return Refuse(where, {key}, "unknown key", message);
  }
  if (guid && (!guid->is_string() || !IsGuid(guid->get_ref<const std::string&>())))
    return Refuse(where, {std::string("guid")}, "a GUID expected", message);
  if (instances) {
    if (!instances->is_array()) return Refuse(where, {std::string("instances")}, "an array expected", message);
    for (size_t k = 0; k < instances->size(); ++k) {
      const ojson& i = (*instances)[k];
      if (!i.is_object()) return Refuse(where, {std::string("instances"), k}, "an object expected", message);
      const ojson* type = nullptr;
      for (const auto& [key, value] : *i.get_ptr<const ojson::object_t*>()) {
        if (&key != keys.catalogType && &key != keys.catalogItem)
          return Refuse(where, {std::string("instances"), k, key}, "unknown key", message);
        if (!value.is_string()) return Refuse(where, {std::string("instances"), k, key}, "a text expected", message);
        if (&key == keys.catalogType) type = &value;
      }
      // catalogItem may be absent or empty; only catalogType is required.
      if (!type || type->get_ref<const std::string&>().empty())
        return Refuse(where, {std::string("instances"), k}, "\"catalogType\" missing", message);
    }
  }
  if (values) {
    if (!values->is_object()) return Refuse(where, {std::string("values")}, "an object expected", message);
    for (const auto& [key, value] : *values->get_ptr<const ojson::object_t*>())
      if (!value.is_string()) return Refuse(where, {std::string("values"), key}, "a text expected", message);
  }
  return true;
}

// Registered during static initialisation; the bool only holds the result.
const bool g_checker = (hsa::core::RegisterElementKeyChecker("dataGroups", &CheckRecord), true);

}  // namespace
}  // namespace hsa::datagroups

// The working copy of one element's record. `values` keeps XPaths in their first-stored spelling,
// and `stale` tells GetInternalDOM to rebuild.
struct CInstanceData::Impl {
  std::wstring guid;
  std::vector<std::pair<std::wstring, std::wstring>> instances;  // type, item
  std::vector<std::pair<std::wstring, std::wstring>> values;     // xpath, text
  // Owned by this object. It is destroyed on rebuild and in the destructor.
  XmlDomP dom = nullptr;
  std::wstring error;
  PlxModelRef* model = nullptr;  // the element's, for unit conversions
  // Starts true, so the first GetInternalDOM call builds the document. Clear leaves the old
  // document in place but marks it stale.
  bool stale = true;             // the document no longer shows the data

  void Clear() {
    stale = true;
    model = nullptr;
    guid.clear();
    instances.clear();
    values.clear();
    error.clear();
  }
  // Case-insensitive, first match wins. Set therefore overwrites an existing entry under its
  // stored spelling: Set("a/b", "x") when "A/B" is stored updates "A/B".
  std::wstring* Find(const std::wstring& xpath) {
    for (auto& [p, v] : values)
      if (pw::EqualNoCase(p, xpath)) return &v;
    return nullptr;
  }
  void Set(const std::wstring& xpath, const std::wstring& text) {
    stale = true;
    if (std::wstring* v = Find(xpath))
      *v = text;
    else
      values.emplace_back(xpath, text);
  }
  // The first instance whose type the catalog knows and which has an item for this XPath decides
  // the schema item.
  const HsaXmlSchemaItem* Item(const std::wstring& xpath) const {
    const auto& c = TheCatalog();
    for (const auto& [type, item] : instances)
      if (const auto* t = c.FindType(type))
        if (const auto* i = c.FindItem(xpath, t)) return i;
    return nullptr;
  }
  // All three keys are always written, even when they are empty, so the element's record is
  // replaced entirely.
  ojson Json() const {
    ojson r = ojson::object();
    r["guid"] = pw::ToUtf8(guid);
    r["instances"] = ojson::array();
    for (const auto& [type, item] : instances)
      r["instances"].push_back({{"catalogType", pw::ToUtf8(type)}, {"catalogItem", pw::ToUtf8(item)}});
    r["values"] = ojson::object();
    for (const auto& [p, v] : values) r["values"][pw::ToUtf8(p)] = pw::ToUtf8(v);
    return r;
  }
  // The GUID and the instances, without the values.
  void ReadInstances(const ojson& r) {
    const auto& keys = hsa::datagroups::Keys();
    // Clear runs first, so no earlier instance, value or error text survives the read.
    Clear();
    guid = hsa::datagroups::Text(r, keys.guid);
    if (const ojson* list = hsa::datagroups::Member(r, keys.instances); list && list->is_array())
      for (const ojson& i : *list)
        instances.emplace_back(hsa::datagroups::Text(i, keys.catalogType), hsa::datagroups::Text(i, keys.catalogItem));
  }
  // Only string values are taken, in the JSON object's iteration order. The caller has already
  // checked that the record is an object.
  void Read(const ojson& r) {
    ReadInstances(r);
    if (const ojson* texts = hsa::datagroups::Member(r, hsa::datagroups::Keys().values); texts && texts->is_object())
      for (auto it = texts->begin(); it != texts->end(); ++it)
        if (it.value().is_string())
          values.emplace_back(pw::FromUtf8(it.key()), pw::FromUtf8(it.value().get_ref<const std::string&>()));
  }
};

CInstanceData::CInstanceData() : m(std::make_unique<Impl>()) {}
// Destroys the document, which may be null if none was built.
CInstanceData::~CInstanceData() { hsaXMLDom_destroy(m->dom); }

// True only when "instances" is a non-empty array; a record holding only values counts as none.
bool CInstanceData::HasDataGroupData(const KCElementDescr* element) const {
  const ojson* r = hsa::datagroups::Record(element);
  const ojson* instances = r ? hsa::datagroups::Member(*r, hsa::datagroups::Keys().instances) : nullptr;
  return instances && instances->is_array() && !instances->empty();
}

// Clear runs before the test, so a failed read leaves the object empty. The element's model is
// kept for the unit conversions in GetValueByXPath.
StatusInt CInstanceData::UpdateFromDescr(const KCElementDescr* element, bool) {
  m->Clear();
  if (!HasDataGroupData(element)) return HSA_ERROR;
  m->Read(*hsa::datagroups::Record(element));
  m->model = element->modelRef;
  return HSA_SUCCESS;
}

StatusInt CInstanceData::UpdateFromDescr2(const KCElementDescr* element, bool a, bool) {
  return UpdateFromDescr(element, a);
}

// Builds InternalDOM/DataGroupInstances with the guid and one DataGroup per instance, then
// ElementFragments with one Fragment per distinct first step. For example, "Wall/Height" = "3000"
// and "Wall/@id" = "w1" give one Fragment holding a Wall element with id="w1" and a child Height
// with the text 3000. Values whose XPath fails Steps are left out.
XmlDomP CInstanceData::GetInternalDOM() {
  if (m->dom && !m->stale) return m->dom;
  m->stale = false;
  // Destroying the old document invalidates every node handle taken from it.
  hsaXMLDom_destroy(m->dom);
  m->dom = hsaXMLDom_createWithParameters(1, 0, 0, false, false);
  XmlDomNodeP root = hsaXMLDom_appendElement(m->dom, nullptr, L"InternalDOM");
  XmlDomNodeP list = hsaXMLDom_appendElement(m->dom, root, L"DataGroupInstances");
  hsaXMLDomElement_setAttribute(list, L"guid", m->guid.c_str());
  for (const auto& [type, item] : m->instances) {
    XmlDomNodeP g = hsaXMLDom_appendElement(m->dom, list, L"DataGroup");
    hsaXMLDomElement_setAttribute(g, L"catalogType", type.c_str());
    hsaXMLDomElement_setAttribute(g, L"catalogItem", item.c_str());
  }
  XmlDomNodeP fragments = hsaXMLDom_appendElement(m->dom, root, L"ElementFragments");
  std::vector<std::pair<std::wstring, XmlDomNodeP>> roots;  // one fragment per first step
  for (const auto& [xpath, text] : m->values) {
    const auto steps = hsa::datagroups::Steps(xpath);
    if (steps.empty()) continue;
    XmlDomNodeP node = nullptr;
    for (const auto& [name, n] : roots)
      if (name == steps[0]) node = n;
    if (!node) {
      XmlDomNodeP fragment = hsaXMLDom_appendElement(m->dom, fragments, L"Fragment");
      node = hsaXMLDom_appendElement(m->dom, fragment, steps[0].c_str());
      roots.emplace_back(steps[0], node);
    }
    // Steps keeps the '@' on the last step and never returns an empty step, so indexing [0] is
    // valid.
    const bool attribute = steps.size() > 1 && steps.back()[0] == L'@';
    const size_t elements = attribute ? steps.size() - 1 : steps.size();
    for (size_t k = 1; k < elements; ++k) {
      // Reuses an existing child of that name, so XPaths that share a prefix share their elements.
      XmlDomNodeP child = hsaXMLDom_selectSingleNode(node, steps[k].c_str());
      node = child ? child : hsaXMLDom_appendElement(m->dom, node, steps[k].c_str());
    }
    if (attribute)
      hsaXMLDomElement_setAttribute(node, steps.back().c_str() + 1, text.c_str());
    else
      hsaXMLDomNode_setValue(node, text.c_str());
  }
  return m->dom;
}

XmlDomNodeP CInstanceData::LoadDataGroupInstancesNode() {
  // Gives null when there are no instances, without building the document.
  if (m->instances.empty()) return nullptr;
  return hsaXMLDom_selectSingleNode(GetInternalDOM(), L"InternalDOM/DataGroupInstances");
}

StatusInt CInstanceData::GetRawValueByXPath(const wchar_t* xpath, WString& value) const {
  // The value is cleared first, so every failure returns an empty text.
  value.clear();
  if (!xpath) return HSA_ERROR;
  const std::wstring* v = m->Find(xpath);
  if (!v) return HSA_ERROR;
  value = *v;
  return HSA_SUCCESS;
}

// Divides the stored UOR number by uor raised to the power 1, 2 or 3. For example, "2000" for a
// bWorkingUnitsType item with 1000 UOR per master gives "2", and for an area it gives "0.002". The
// text is returned as stored when there is no schema item, no unit type, no positive uor, or a
// non-numeric text. The element's model is used, else the active one.
StatusInt CInstanceData::GetValueByXPath(const wchar_t* xpath, WString& value) const {
  if (GetRawValueByXPath(xpath, value) != HSA_SUCCESS) return HSA_ERROR;
  const HsaXmlSchemaItem* item = m->Item(xpath);
  if (!item) return HSA_SUCCESS;
  int power = 0;
  if (item->dataType == L"bWorkingUnitsType") power = 1;
  if (item->dataType == L"bAreaUnitsType") power = 2;
  if (item->dataType == L"bVolumeUnitsType") power = 3;
  const double uor = hsaModelRef_getUorPerMaster(m->model ? m->model : hsaModelRef_getActive());
  if (power == 0 || !(uor > 0)) return HSA_SUCCESS;
  const std::string text = pw::ToUtf8(value);
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars must consume the whole text, so "12 mm" is returned unchanged.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return HSA_SUCCESS;  // not a number: as stored
  value = pw::ShortestText(v / std::pow(uor, power));
  return HSA_SUCCESS;
}

StatusInt CInstanceData::Initialize(const wchar_t* catalogType, bool) {
  // Everything earlier is discarded. The new instance has an empty catalog item until
  // UpdateInstanceDataDefaults sets one.
  m->Clear();
  if (!catalogType || !TheCatalog().FindType(catalogType)) {
    m->error = std::wstring(L"Unknown catalog type ") + (catalogType ? catalogType : L"(null)");
    return HSA_ERROR;
  }
  GUID g;
  if (CoCreateGuid(&g) != S_OK) {
    m->error = L"No GUID could be made";
    return HSA_ERROR;
  }
  m->guid = pw::GuidToString(g, true);
  m->instances.emplace_back(catalogType, L"");
  return HSA_SUCCESS;
}

StatusInt CInstanceData::UpdateInstanceDataDefaults(const wchar_t* catalogType, const wchar_t* catalogItem,
                                                    const wchar_t*) {
  // The item must belong to the type. It is set on every instance of that type, or appended as a
  // new instance. Then each catalog value is copied in through Set, overwriting any value stored
  // under the same XPath in a different case. The scope is ignored.
  if (!catalogType || !catalogItem) return HSA_ERROR;
  const auto* t = TheCatalog().FindType(catalogType);
  const hsa::datagroups::CatalogItem* item = nullptr;
  if (t)
    for (const auto& i : t->items)
      if (i.name == catalogItem) item = &i;
  if (!item) {
    m->error = std::wstring(L"Catalog item ") + catalogItem + L" of catalog type " + catalogType + L" not found";
    return HSA_ERROR;
  }
  bool found = false;
  for (auto& [type, it] : m->instances)
    if (type == catalogType) {
      it = catalogItem;
      found = true;
    }
  if (!found) m->instances.emplace_back(catalogType, catalogItem);
  m->stale = true;
  for (const auto& [xpath, text] : item->values) m->Set(xpath, text);
  return HSA_SUCCESS;
}

bool CInstanceData::IsValidItemXPath(const wchar_t* xpath) const {
  // Requires both a schema item in one of the instances' types and an XPath of the form Steps
  // accepts.
  return xpath && m->Item(xpath) && !hsa::datagroups::Steps(xpath).empty();
}

StatusInt CInstanceData::UpdateValueByXPath(const wchar_t* xpath, const KCValueDescr& value) {
  if (!IsValidItemXPath(xpath)) {
    m->error = std::wstring(L"XPath ") + (xpath ? xpath : L"(null)") + L" is not an item of the data group";
    return HSA_ERROR;
  }
  // The value is stored under the schema item's spelling of the XPath, not the caller's. maxLength
  // counts wide characters, and a negative maxLength means no limit.
  const HsaXmlSchemaItem* item = m->Item(xpath);
  std::wstring text;
  switch (value.formatType) {
    case HSA_VALUE_INTEGER:
      // For example, 42 becomes "42".
      text = std::to_wstring(value.value.valLong);
      break;
    case HSA_VALUE_DOUBLE:
      if (!std::isfinite(value.value.valDouble)) {
        m->error = L"Value of " + item->xpath + L" is not a finite number";
        return HSA_ERROR;
      }
      text = pw::ShortestText(value.value.valDouble);
      break;
    case HSA_VALUE_TEXT:
      if (!value.value.valText) {
        m->error = L"No text for " + item->xpath;
        return HSA_ERROR;
      }
      text = value.value.valText;
      break;
    default:
      m->error = L"Unknown value format " + std::to_wstring(value.formatType);
      return HSA_ERROR;
  }
  if (item->maxLength >= 0 && static_cast<int>(text.size()) > item->maxLength) {
    m->error = L"Value of " + item->xpath + L" is longer than " + std::to_wstring(item->maxLength) + L" characters";
    return HSA_ERROR;
  }
  m->Set(item->xpath, text);
  return HSA_SUCCESS;
}

StatusInt CInstanceData::AppendInternalDOMLinkages(KCElementDescr* element) {
  // With no instances here, nothing is written. When the element has no data groups yet, this is
  // the same as attach. Otherwise the element's record is read into a temporary and merged: the
  // element's guid is kept, each instance here replaces the item of the same type or is appended,
  // and each value here overwrites by XPath or is appended.
  if (!element || m->instances.empty()) return HSA_ERROR;
  if (!HasDataGroupData(element)) return AttachInternalDOMLinkages(element, false);
  Impl merged;
  merged.Read(*hsa::datagroups::Record(element));
  for (const auto& inst : m->instances) {
    bool present = false;
    for (auto& [type, item] : merged.instances)
      if (type == inst.first) {
        item = inst.second;
        present = true;
      }
    if (!present) merged.instances.push_back(inst);
  }
  for (const auto& [xpath, text] : m->values) merged.Set(xpath, text);
  // Replaces the whole record in the element's data. The caller must then rewrite the element.
  hsa::core::Data(element)["dataGroups"] = merged.Json();
  return HSA_SUCCESS;
}

StatusInt CInstanceData::AttachInternalDOMLinkages(KCElementDescr* element, bool) {
  if (!element || m->instances.empty()) return HSA_ERROR;
  // Replaces the record with this object's guid, instances and values, dropping whatever the
  // element held.
  hsa::core::Data(element)["dataGroups"] = m->Json();
  return HSA_SUCCESS;
}

StatusInt CInstanceData::DeleteLinkages(KCElementDescr* element, bool) {
  if (!element) return HSA_ERROR;
  const ojson* data = hsa::core::Data(element->el);
  // Only the key's presence is tested, whatever its value is.
  if (!data || !data->contains("dataGroups")) return HSA_ERROR;
  hsa::core::Data(element).erase("dataGroups");
  return HSA_SUCCESS;
}

// Gives null rather than an empty text when there is no error. The text persists until Clear runs
// in UpdateFromDescr or Initialize.
const wchar_t* CInstanceData::GetLastErrorText() const { return m->error.empty() ? nullptr : m->error.c_str(); }

namespace Corvane::Building {

namespace CatalogInstance {

// Case-insensitive; the first match wins.
const CatalogProperty* CCatalogInstanceT::FindCatalogSchemaItem(const wchar_t* path) const {
  if (!path) return nullptr;
  for (const auto& p : m_properties)
    if (pw::EqualNoCase(p.path, path)) return &p;
  return nullptr;
}

}  // namespace CatalogInstance

namespace CatalogCollection {

namespace {

using CatalogInstance::CatalogProperty;
using CatalogInstance::CCatalogInstanceT;

// Exact match by name. A null type gives null.
const hsa::datagroups::CatalogItem* FindItem(const hsa::datagroups::CatalogType* t, const std::wstring& item) {
  if (t)
    for (const auto& i : t->items)
      if (i.name == item) return &i;
  return nullptr;
}

// Builds the instances from (type, item) pairs and the element's values; a value no schema item
// of any instance claims goes to the instance whose definitions hold its first step, else the first.
using Texts = std::vector<std::pair<std::wstring, std::wstring>>;

// The values of an element by their XPath, compared as Lower gives them: an element has a few,
// searched in place; a map is made only for many.
class ValuesByPath {
 public:
  // Up to kScanned values are searched by a linear scan that lowers each character as it goes;
  // more values get a map from lowered XPath to index. emplace keeps the first index for a
  // duplicate, which matches the scan's first-hit rule. Only a reference to `values` is kept, so
  // that list must outlive this object unchanged.
  explicit ValuesByPath(const Texts& values) : m_values(values) {
    if (values.size() <= kScanned) return;
    for (size_t k = 0; k < values.size(); ++k) m_index.emplace(hsa::datagroups::Lower(values[k].first), k);
  }
  // The first value whose XPath lowered is `lowerXPath`; values.size() when none is.
  size_t Find(const std::wstring& lowerXPath) const {
    if (m_values.size() > kScanned) {
      const auto found = m_index.find(lowerXPath);
      return found == m_index.end() ? m_values.size() : found->second;
    }
    for (size_t k = 0; k < m_values.size(); ++k)
      if (SameLowered(m_values[k].first, lowerXPath)) return k;
    return m_values.size();
  }

 private:
  static constexpr size_t kScanned = 8;
  static bool SameLowered(const std::wstring& text, const std::wstring& lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
      if (static_cast<wchar_t>(std::towlower(text[i])) != lower[i]) return false;
    return true;
  }
  const Texts& m_values;
  std::unordered_map<std::wstring, size_t> m_index;
};

// Which values a schema item took: a word for the few an element has, a list only beyond that.
class TakenValues {
 public:
  // Up to 64 values use the bits of one word; more use a list. Take and Taken need k < count.
  explicit TakenValues(size_t count) {
    if (count > kInWord) m_many.assign(count, false);
  }
  void Take(size_t k) {
    if (m_many.empty())
      m_few |= uint64_t{1} << k;
    else
      m_many[k] = true;
  }
  bool Taken(size_t k) const { return m_many.empty() ? ((m_few >> k) & 1) != 0 : m_many[k]; }

 private:
  static constexpr size_t kInWord = 64;
  uint64_t m_few = 0;
  std::vector<bool> m_many;
};

// The texts are moved out of `instances` and `values`; their lists are left to the caller.
std::vector<CCatalogInstanceT> Build(const hsa::datagroups::Catalog& c, Texts& instances, Texts& values,
                                     const std::wstring& guid) {
  // For each instance, walks the type's definitions and each definition's schema items in order.
  // The element's value, found by lowered XPath, wins over the catalog item's value, and items
  // with neither are skipped. A value claimed by items of several instances is copied into each of
  // them.
  std::vector<CCatalogInstanceT> out;
  TakenValues used(values.size());
  const ValuesByPath byPath(values);
  for (auto& [type, item] : instances) {
    CCatalogInstanceT inst;
    inst.m_type = std::move(type);
    inst.m_item = std::move(item);
    // Every instance gets the same guid.
    inst.m_guid = guid;
    const auto* t = c.FindType(inst.m_type);
    const auto* catItem = FindItem(t, inst.m_item);
    if (t)
      for (const auto& td : t->definitions) {
        const auto* def = c.FindDefinition(td.name);
        if (!def) continue;
        for (const auto& si : def->items) {
          const std::wstring* value = nullptr;
          if (const size_t found = byPath.Find(si->lowerXPath); found < values.size()) {
            value = &values[found].second;
            used.Take(found);
          }
          if (!value && catItem)
            for (const auto& [p, v] : catItem->values)
              if (!value && pw::EqualNoCase(p, si->xpath)) value = &v;
          if (!value) continue;
          inst.m_properties.push_back({si->xpath, *value, si->dataType, def->definition, si.get()});
        }
      }
    out.push_back(std::move(inst));
  }
  // With no instances the unclaimed values are dropped.
  if (out.empty()) return out;
  for (size_t k = 0; k < values.size(); ++k) {
    if (used.Taken(k)) continue;
    std::wstring& xpath = values[k].first;
    // The first step is the text before the first '/': "Door/Width" gives "Door", and a path
    // without '/' is used whole.
    std::wstring first = xpath.substr(0, xpath.find(L'/'));
    CCatalogInstanceT* target = &out.front();
    if (out.size() > 1)  // a single instance takes every value
      for (auto& inst : out)
        if (const auto* t = c.FindType(inst.m_type))
          for (const auto& td : t->definitions)
            if (td.name == first) target = &inst;
    // An unclaimed value has an empty data type, no schema item, and its first step as the
    // definition.
    target->m_properties.push_back({std::move(xpath), std::move(values[k].second), L"", std::move(first), nullptr});
  }
  return out;
}

// One element's record at a time, read into lists that keep their room for the next element: the
// texts are moved out, the lists stay. Nothing that could read another record runs while it is filled.
CInstanceData::Impl& Scratch() {
  // thread_local, so each thread has its own lists. Build moves the texts out and leaves the
  // lists' room, and the next Read starts with Clear.
  thread_local CInstanceData::Impl impl;
  return impl;
}

}  // namespace

// Only a known type and item give instances. With no element values, each property comes from the
// catalog item. The scope is ignored.
CCatalogCollection::CCatalogCollection(const wchar_t* type, const wchar_t* item, const wchar_t*) {
  if (!type || !item) return;
  const auto& c = TheCatalog();
  if (!FindItem(c.FindType(type), item)) return;
  Texts instances{{type, item}}, values;
  m_instances = Build(c, instances, values, L"");
}

CCatalogCollection::CCatalogCollection(const KCElementDescr* element) {
  const ojson* r = hsa::datagroups::Record(element);
  if (!r) return;
  // The record read gives instances exactly when this list has items.
  const ojson* list = hsa::datagroups::Member(*r, hsa::datagroups::Keys().instances);
  if (!list || !list->is_array() || list->empty()) return;
  const auto& c = TheCatalog();  // before the scratch is filled: a rebuilt catalog reads files and reports
  CInstanceData::Impl& impl = Scratch();
  impl.Read(*r);
  m_instances = Build(c, impl.instances, impl.values, impl.guid);
  // Moved out only after Build has copied the guid into every instance.
  m_identifier = std::move(impl.guid);
}

CCatalogCollection CCatalogCollection::TypesOf(const KCElementDescr* element) {
  CCatalogCollection out;
  out.ReadTypesOf(element);
  return out;
}

bool CCatalogCollection::ReadTypesOf(const KCElementDescr* element) {
  // Read straight from the record as the instance data reads it (every element with data groups
  // asks): the members of an array of instances, each instance's texts, the GUID. The texts and
  // instances already here are written over, keeping their room.
  const auto& keys = hsa::datagroups::Keys();
  const ojson* r = hsa::datagroups::Record(element);
  const ojson* list = r ? hsa::datagroups::Member(*r, keys.instances) : nullptr;
  if (!list || !list->is_array() || list->empty()) return false;
  hsa::datagroups::ReadText(m_identifier, *r, keys.guid);
  // Shrinking or growing the list keeps the earlier instance objects, so their texts reuse their
  // room. Each instance's properties are cleared.
  m_instances.resize(list->size());
  auto instance = m_instances.begin();
  for (const ojson& i : *list) {
    hsa::datagroups::ReadText(instance->m_type, i, keys.catalogType);
    hsa::datagroups::ReadText(instance->m_item, i, keys.catalogItem);
    instance->m_guid = m_identifier;
    instance->m_properties.clear();
    ++instance;
  }
  return true;
}

// An exact match is tried first and a case-insensitive one after it, so an exact match wins when
// both exist.
const CatalogInstance::CCatalogInstanceT* CCatalogCollection::FindInstance(const wchar_t* type) const {
  if (!type) return nullptr;
  for (const auto& i : m_instances)
    if (i.GetCatalogType() == type) return &i;
  for (const auto& i : m_instances)
    if (pw::EqualNoCase(i.GetCatalogType(), type)) return &i;
  return nullptr;
}

}  // namespace CatalogCollection

namespace Elements {

namespace {

ElementRefBase* FindRef(uint64_t id, PlxModelRef* model) {
  // A null model means the active model. An unknown id, or a reference that is not a model, gives
  // a null element ref.
  hsa::core::Model* m = hsa::core::AsModel(model ? model : hsaModelRef_getActive());
  return m ? m->FindId(id) : nullptr;
}

}  // namespace

BuildingEditElemHandle::BuildingEditElemHandle(KCElementDescr* descr, bool, bool, bool, bool)
    : ElementHandle(descr, false, false) {
  // descr is passed to FreeChain right after the base has been built from it, so the caller must
  // not use it afterwards.
  hsa::core::FreeChain(descr);
}

BuildingEditElemHandle::BuildingEditElemHandle(ElementRefBase* ref, PlxModelRef* model) : ElementHandle(ref, model) {}

BuildingEditElemHandle::BuildingEditElemHandle(uint64_t elementId, PlxModelRef* model)
    : ElementHandle(FindRef(elementId, model), model) {}

BuildingEditElemHandle::~BuildingEditElemHandle() = default;

CatalogCollection::CCatalogCollection& BuildingEditElemHandle::GetCatalogCollection() {
  // Built on the first call from the element's descriptor. Later calls return the same collection
  // even if the element has changed since.
  if (!m_collection) m_collection.emplace(GetElementDescrCP());
  return *m_collection;
}

}  // namespace Elements

}  // namespace Corvane::Building
