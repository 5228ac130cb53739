/*
 * Builds and serves the data-group catalog: catalog types with their items and definition
 * references, and schema definitions with their XPath items. The entries are merged from the
 * active design's "catalog" section and from the semicolon-separated files in the catalog
 * configuration variable. TheCatalog keeps one cached Catalog and rebuilds it only when the
 * design, its section or the file list changes. A rebuild runs Merge over each source in order and
 * then BuildDom, which mirrors the result into an XML DOM whose nodes the quillstore_ iterators
 * pass to callbacks. CheckCatalog validates a section's JSON shape for both files and design
 * sections. Nodes and pointers handed out point into the current catalog, which the next rebuild
 * destroys.
 */
#include <hsa/datagroups/catalog.h>

#include <hsa/core/cfg.h>
#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>

#include "model.h"

#include <cwctype>

namespace hsa::datagroups {
namespace {

using hsa::core::JsonPath;
using hsa::core::ojson;

bool g_caching = true;

// Records the inputs the cached catalog was built from, which TheCatalog compares to decide
// whether to rebuild.
struct CatalogState {
  std::unique_ptr<Catalog> catalog;
  const void* design = nullptr;
  std::wstring designPath, files;
  bool hasSection = false;
  uint64_t generation = 0;
  uint64_t cfgRevision = 0;  // of the configuration the files were last taken from
};

// Bumped whenever a design's catalog section is read, so that the catalog is rebuilt without
// comparing sections on every query (a design without the section is told by its absence).
uint64_t g_sectionGeneration = 0;

CatalogState& S() {
  static CatalogState s;
  return s;
}

// Registers, during static initialisation, a reset hook that drops the cached catalog and all
// recorded inputs, so the next query rebuilds.
const bool g_resetHook = (hsa::core::RegisterResetHook([] { S() = CatalogState(); }), true);

// Expects j to hold a string.
std::wstring W(const ojson& j) { return pw::FromUtf8(j.get<std::string>()); }

// Records the offending path and message and returns false, so a check can end with return
// Fail(...).
bool Fail(JsonPath& where, JsonPath path, std::string message, std::string& out) {
  where = std::move(path);
  out = std::move(message);
  return false;
}

// Fails at the first key of j that is not in keys, with path extended by that key.
bool OnlyKeys(const ojson& j, std::initializer_list<const char*> keys, JsonPath& path, std::string& message,
              JsonPath& where) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) {
      JsonPath p = path;
      p.emplace_back(it.key());
      return Fail(where, p, "unknown key", message);
    }
  }
  return true;
}

// Example: "a/b/@id" gives "id", and "name" stays "name". Used as an item's default name.
std::wstring LastStep(const std::wstring& xpath) {
  const size_t slash = xpath.rfind(L'/');
  std::wstring step = slash == std::wstring::npos ? xpath : xpath.substr(slash + 1);
  if (!step.empty() && step[0] == L'@') step.erase(0, 1);
  return step;
}

// Adds the entries of one catalog section; names already present are kept (first source wins).
void Merge(Catalog& c, const ojson& section) {
  // Definitions are keyed by name in a JSON object, and missing displayName and schema default to
  // that name.
  if (section.contains("definitions"))
    for (auto it = section["definitions"].begin(); it != section["definitions"].end(); ++it) {
      const std::wstring name = pw::FromUtf8(it.key());
      // An existing name is skipped whole, items included.
      if (c.FindDefinition(name)) continue;
      auto def = std::make_unique<HsaXmlSchemaCache>();
      const ojson& d = it.value();
      def->definition = name;
      def->displayName = d.contains("displayName") ? W(d["displayName"]) : name;
      def->schema = d.contains("schema") ? W(d["schema"]) : name;
      if (d.contains("items"))
        for (const ojson& i : d["items"]) {
          auto item = std::make_unique<HsaXmlSchemaItem>();
          item->xpath = W(i["xpath"]);
          item->lowerXPath = Lower(item->xpath);
          // Defaults: the name comes from the xpath's last step, the item type is attribute, the
          // data type is "string", the display name is the item name, and both lengths are -1.
          item->name = i.contains("name") ? W(i["name"]) : LastStep(item->xpath);
          item->itemType = i.value("itemType", HSA_XML_ITEM_ATTRIBUTE);
          item->dataType = i.contains("dataType") ? W(i["dataType"]) : L"string";
          item->displayName = i.contains("displayName") ? W(i["displayName"]) : item->name;
          item->minLength = i.value("minLength", -1);
          item->maxLength = i.value("maxLength", -1);
          if (i.contains("classificationSystem")) item->classificationSystem = W(i["classificationSystem"]);
          item->definition = name;
          def->items.push_back(std::move(item));
        }
      // The index records the position the definition is about to take, keeping index and vector
      // in step.
      c.definitionIndex.emplace(name, c.definitions.size());
      c.definitions.push_back(std::move(def));
    }
  if (section.contains("types"))
    for (const ojson& t : section["types"]) {
      const std::wstring name = W(t["name"]);
      if (c.FindType(name)) continue;
      CatalogType type;
      type.name = name;
      if (t.contains("items"))
        for (const ojson& i : t["items"]) {
          CatalogItem item;
          item.name = W(i["name"]);
          if (i.contains("values"))
            for (auto v = i["values"].begin(); v != i["values"].end(); ++v)
              item.values.emplace_back(pw::FromUtf8(v.key()), W(v.value()));
          type.items.push_back(std::move(item));
        }
      if (t.contains("definitions"))
        for (const ojson& d : t["definitions"])
          type.definitions.push_back({W(d["name"]), nullptr, d.value("custom", false)});
      c.typeIndex.emplace(name, c.types.size());
      c.types.push_back(std::move(type));
    }
}

// Builds a fresh DOM with a Catalog root. Under it come one CatalogType element per type, holding
// its CatalogItem and Definition elements, then an XPaths list with one XPath element per distinct
// xpath. Each created node is stored back in the catalog so the iterators can return it.
void BuildDom(Catalog& c) {
  c.dom = hsaXMLDom_createWithParameters(1, 0, 0, false, false);
  XmlDomNodeP root = hsaXMLDom_appendElement(c.dom, nullptr, L"Catalog");
  for (CatalogType& t : c.types) {
    t.node = hsaXMLDom_appendElement(c.dom, root, L"CatalogType");
    hsaXMLDomElement_setAttribute(t.node, L"name", t.name.c_str());
    for (CatalogItem& i : t.items) {
      i.node = hsaXMLDom_appendElement(c.dom, t.node, L"CatalogItem");
      hsaXMLDomElement_setAttribute(i.node, L"name", i.name.c_str());
    }
    for (TypeDefinition& d : t.definitions) {
      d.node = hsaXMLDom_appendElement(c.dom, t.node, L"Definition");
      hsaXMLDomElement_setAttribute(d.node, L"definition", d.name.c_str());
      hsaXMLDomElement_setAttribute(d.node, L"custom", d.custom ? L"true" : L"false");
    }
  }
  XmlDomNodeP list = hsaXMLDom_appendElement(c.dom, root, L"XPaths");
  auto add = [&](const std::wstring& xpath, const std::wstring& display) {
    // The first occurrence of an xpath wins. Because emplace does not overwrite, xpaths differing
    // only in case share one lower-case entry, which points at the first of them.
    if (c.xpathIndex.count(xpath)) return;
    c.xpathIndex[xpath] = c.xpaths.size();
    c.xpathIndexLower.emplace(Lower(xpath), c.xpaths.size());
    c.xpaths.emplace_back(xpath, display);
    XmlDomNodeP n = hsaXMLDom_appendElement(c.dom, list, L"XPath");
    hsaXMLDomElement_setAttribute(n, L"name", xpath.c_str());
    hsaXMLDomElement_setAttribute(n, L"displayName", display.c_str());
    // xpathNodes stays parallel to xpaths, index for index.
    c.xpathNodes.push_back(n);
  };
  for (const auto& d : c.definitions) {
    // A definition's own name is listed as an xpath too, shown by the definition's displayName.
    add(d->definition, d->displayName);
    for (const auto& i : d->items) add(i->xpath, i->displayName);
  }
}

// On failure error says why; shape errors are prefixed with their JSON path.
bool ReadCatalogFile(const std::wstring& path, ojson& out, std::string& error) {
  std::string text;
  if (!pw::ReadFileBytes(pw::NativePath(path), &text, &error)) return false;
  // Parses without exceptions: malformed JSON comes back discarded.
  out = ojson::parse(text, nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    error = "not a JSON object";
    return false;
  }
  JsonPath where;
  if (!CheckCatalog(out, where, error)) {
    error = hsa::core::PathText(where) + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

std::wstring Lower(std::wstring s) {
  // Unlike LowerAscii, towlower may change letters beyond A to Z.
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The catalog owns its DOM and destroys it when it is destroyed.
Catalog::~Catalog() { hsaXMLDom_destroy(dom); }

const CatalogType* Catalog::FindType(std::wstring_view name) const {
  auto it = typeIndex.find(name);
  return it == typeIndex.end() ? nullptr : &types[it->second];
}

const HsaXmlSchemaCache* Catalog::FindDefinition(std::wstring_view name) const {
  auto it = definitionIndex.find(name);
  return it == definitionIndex.end() ? nullptr : definitions[it->second].get();
}

// With a type, only the definitions that type references are searched, in their listed order, and
// names with no definition are skipped. Without a type, every definition is searched in merge
// order. xpaths compare case-insensitively, and the first match wins.
const HsaXmlSchemaItem* Catalog::FindItem(const std::wstring& xpath, const CatalogType* type) const {
  auto search = [&](const HsaXmlSchemaCache* d) -> const HsaXmlSchemaItem* {
    if (!d) return nullptr;
    for (const auto& i : d->items)
      if (pw::EqualNoCase(i->xpath, xpath)) return i.get();
    return nullptr;
  };
  if (type) {
    for (const auto& td : type->definitions)
      if (auto* i = search(FindDefinition(td.name))) return i;
    return nullptr;
  }
  for (const auto& d : definitions)
    if (auto* i = search(d.get())) return i;
  return nullptr;
}

// Checks shape only and stops at the first problem. It sets where to its JSON path, e.g. types, 2,
// items, 0, and message to the reason. Unknown keys are errors at every level. Merge relies on
// these checks when it reads values as strings.
bool CheckCatalog(const ojson& section, JsonPath& where, std::string& message) {
  JsonPath root;
  if (!section.is_object()) return Fail(where, root, "an object expected", message);
  if (!OnlyKeys(section, {"types", "definitions"}, root, message, where)) return false;
  // Through ||, str is true for a string; otherwise it records the failure and yields false.
  auto str = [&](const ojson& j, JsonPath p) { return j.is_string() || Fail(where, p, "a string expected", message); };
  if (section.contains("types")) {
    const ojson& types = section["types"];
    if (!types.is_array()) return Fail(where, {std::string("types")}, "an array expected", message);
    for (size_t k = 0; k < types.size(); ++k) {
      JsonPath p{std::string("types"), k};
      const ojson& t = types[k];
      if (!t.is_object()) return Fail(where, p, "an object expected", message);
      if (!OnlyKeys(t, {"name", "items", "definitions"}, p, message, where)) return false;
      if (!t.contains("name")) return Fail(where, p, "\"name\" missing", message);
      if (!str(t["name"], {std::string("types"), k, std::string("name")})) return false;
      for (const char* list : {"items", "definitions"}) {
        if (!t.contains(list)) continue;
        JsonPath lp{std::string("types"), k, std::string(list)};
        if (!t[list].is_array()) return Fail(where, lp, "an array expected", message);
        for (size_t n = 0; n < t[list].size(); ++n) {
          JsonPath ip = lp;
          ip.emplace_back(n);
          const ojson& e = t[list][n];
          if (!e.is_object()) return Fail(where, ip, "an object expected", message);
          // Item entries take name and values, while definition entries take name and custom.
          const bool items = std::string(list) == "items";
          if (!OnlyKeys(e,
                        items ? std::initializer_list<const char*>{"name", "values"}
                              : std::initializer_list<const char*>{"name", "custom"},
                        ip, message, where))
            return false;
          if (!e.contains("name") || !e["name"].is_string())
            return Fail(where, ip, "\"name\" (a string) missing", message);
          if (!items && e.contains("custom") && !e["custom"].is_boolean())
            return Fail(where, ip, "\"custom\" must be true or false", message);
          if (items && e.contains("values")) {
            if (!e["values"].is_object()) return Fail(where, ip, "\"values\" must be an object", message);
            for (auto v = e["values"].begin(); v != e["values"].end(); ++v)
              if (!v.value().is_string()) return Fail(where, ip, "values must be texts", message);
          }
        }
      }
    }
  }
  if (section.contains("definitions")) {
    const ojson& defs = section["definitions"];
    if (!defs.is_object()) return Fail(where, {std::string("definitions")}, "an object expected", message);
    for (auto it = defs.begin(); it != defs.end(); ++it) {
      JsonPath p{std::string("definitions"), it.key()};
      const ojson& d = it.value();
      if (!d.is_object()) return Fail(where, p, "an object expected", message);
      if (!OnlyKeys(d, {"displayName", "schema", "items"}, p, message, where)) return false;
      for (const char* k : {"displayName", "schema"})
        if (d.contains(k) && !str(d[k], p)) return false;
      if (!d.contains("items")) continue;
      if (!d["items"].is_array()) return Fail(where, p, "\"items\" must be an array", message);
      for (size_t n = 0; n < d["items"].size(); ++n) {
        JsonPath ip = p;
        ip.emplace_back(std::string("items"));
        ip.emplace_back(n);
        const ojson& i = d["items"][n];
        if (!i.is_object()) return Fail(where, ip, "an object expected", message);
        if (!OnlyKeys(i,
                      {"xpath", "name", "itemType", "dataType", "displayName", "minLength", "maxLength",
                       "classificationSystem"},
                      ip, message, where))
          return false;
        // An empty xpath is rejected as well as a missing one.
        if (!i.contains("xpath") || !i["xpath"].is_string() || i["xpath"].get<std::string>().empty())
          return Fail(where, ip, "\"xpath\" (a text) missing", message);
        for (const char* k : {"name", "dataType", "displayName", "classificationSystem"})
          if (i.contains(k) && !i[k].is_string())
            return Fail(where, ip, std::string("\"") + k + "\" must be a text", message);
        if (i.contains("itemType") && (!i["itemType"].is_number_integer() || (i["itemType"] != HSA_XML_ITEM_ATTRIBUTE &&
                                                                              i["itemType"] != HSA_XML_ITEM_ELEMENT)))
          return Fail(where, ip, "\"itemType\" must be 4097 or 16387", message);
        // Lengths must be integers from 0 to 1 << 30, i.e. 1073741824, a range that fits the int
        // lengths Merge stores.
        for (const char* k : {"minLength", "maxLength"})
          if (i.contains(k) && (!i[k].is_number_integer() || i[k].get<int64_t>() < 0 || i[k].get<int64_t>() > 1 << 30))
            return Fail(where, ip, std::string("\"") + k + "\" must be a count", message);
      }
    }
  }
  return true;
}

// sameDesign holds when a catalog exists that was built for the same design pointer and path, the
// same presence of a section and the same section generation. If the configuration revision is
// also unchanged, the cache is returned without looking at configuration.
const Catalog& TheCatalog() {
  CatalogState& s = S();
  const hsa::core::Host& h = hsa::core::H();
  const auto* active = h.active.get();
  const bool hasSection = active && active->otherSections.contains("catalog");
  static const std::wstring kNoPath;
  const std::wstring& path = active ? active->path : kNoPath;
  const bool sameDesign = s.catalog && s.design == active && s.designPath == path && s.hasSection == hasSection &&
                          s.generation == g_sectionGeneration;
  // The files' variable is looked up again only after a configuration change (queries come per element).
  if (sameDesign && s.cfgRevision == h.cfgRevision) return *s.catalog;
  const auto var = h.cfg.find(std::wstring_view(HSA_CFG_DATAGROUP_CATALOGS));
  const std::wstring* files = var == h.cfg.end() ? nullptr : &var->second.first;
  static const std::wstring kNoFiles;
  if (!files) files = &kNoFiles;
  // The revision is recorded before the file comparison, so a configuration change that leaves the
  // file list alone costs one lookup, not a rebuild.
  s.cfgRevision = h.cfgRevision;
  if (sameDesign && s.files == *files) return *s.catalog;
  static const ojson kNone = ojson::object();
  // Without a section an empty object is merged, which adds nothing; the design section still
  // merges before any file, so it wins over them.
  const ojson& section = hasSection ? active->otherSections["catalog"] : kNone;
  auto c = std::make_unique<Catalog>();
  Merge(*c, section);
  size_t start = 0;
  // start <= size lets the last part be read. Each part is trimmed and empty parts are skipped,
  // e.g. " a.json ; ;b.json" reads a.json and then b.json.
  while (start <= files->size()) {
    size_t end = files->find(L';', start);
    if (end == std::wstring::npos) end = files->size();
    std::wstring file = files->substr(start, end - start);
    start = end + 1;
    while (!file.empty() && std::iswspace(file.back())) file.pop_back();
    while (!file.empty() && std::iswspace(file.front())) file.erase(0, 1);
    if (file.empty()) continue;
    ojson extra;
    std::string error;
    // A file that cannot be read or fails validation is reported to the message center and
    // skipped, while the other files still merge.
    if (ReadCatalogFile(file, extra, error))
      Merge(*c, extra);
    else
      hsaOutput_messageCenter(10, (L"Catalog file " + file + L" is not used").c_str(), pw::FromUtf8(error).c_str());
  }
  BuildDom(*c);
  // Replacing the pointer destroys the previous catalog, so nodes and pointers from earlier
  // queries must not be used after a rebuild.
  s.catalog = std::move(c);
  s.design = active;
  s.designPath = path;
  s.files = *files;
  s.hasSection = hasSection;
  s.generation = g_sectionGeneration;
  return *s.catalog;
}

}  // namespace hsa::datagroups

using hsa::core::CopyOut;
using hsa::datagroups::Catalog;
using hsa::datagroups::TheCatalog;

namespace {

// Registers the catalog record checker during static initialisation. Every check bumps the
// generation, even a failing one, so the next TheCatalog call rebuilds.
const bool g_checker = (hsa::core::RegisterRecordChecker(
                            "catalog",
                            [](const hsa::core::ojson& section, hsa::core::JsonPath& where, std::string& message) {
                              ++hsa::datagroups::g_sectionGeneration;
                              return hsa::datagroups::CheckCatalog(section, where, message);
                            }),
                        true);

// Calls callback on each node in order and stops early when it returns HSA_ERROR. The result is
// HSA_SUCCESS either way.
StatusInt Walk(const std::vector<XmlDomNodeP>& nodes, QuillstoreNodeFunc callback, void* data) {
  for (XmlDomNodeP n : nodes)
    if (callback(n, data) == HSA_ERROR) break;
  return HSA_SUCCESS;
}

// Passes on the type's definition nodes whose custom flag equals custom. An unknown type is an
// error; a type with no match succeeds without calling back.
StatusInt WalkDefinitions(const wchar_t* type, bool custom, QuillstoreNodeFunc callback, void* data) {
  if (!type || !callback) return HSA_ERROR;
  const auto* t = TheCatalog().FindType(type);
  if (!t) return HSA_ERROR;
  std::vector<XmlDomNodeP> nodes;
  for (const auto& d : t->definitions)
    if (d.custom == custom) nodes.push_back(d.node);
  return Walk(nodes, callback, data);
}

// Strips directories at either slash and a case-insensitive .xsd suffix: "C:\s\Wall.XSD" gives
// "Wall". A bare ".xsd" is kept, since the name must be longer than four characters.
std::wstring SchemaName(std::wstring file) {
  const size_t slash = file.find_last_of(L"/\\");
  if (slash != std::wstring::npos) file.erase(0, slash + 1);
  if (file.size() > 4 && pw::EqualNoCase(file.substr(file.size() - 4), L".xsd")) file.resize(file.size() - 4);
  return file;
}

}  // namespace

bool quillstore_isEnabledCatalogCaching() { return hsa::datagroups::g_caching; }
void quillstore_enableCatalogCaching(bool enable) { hsa::datagroups::g_caching = enable; }

StatusInt quillstore_iterateAllCatalogTypes(QuillstoreNodeFunc callback, void* data) {
  if (!callback) return HSA_ERROR;
  std::vector<XmlDomNodeP> nodes;
  for (const auto& t : TheCatalog().types) nodes.push_back(t.node);
  return Walk(nodes, callback, data);
}

StatusInt quillstore_iterateCatalogItemsByCatalogType(const wchar_t* type, QuillstoreNodeFunc callback, void* data) {
  if (!type || !callback) return HSA_ERROR;
  const auto* t = TheCatalog().FindType(type);
  if (!t) return HSA_ERROR;
  std::vector<XmlDomNodeP> nodes;
  for (const auto& i : t->items) nodes.push_back(i.node);
  return Walk(nodes, callback, data);
}

StatusInt quillstore_iterateCatalogTypeDefinitionsByName(const wchar_t* type, QuillstoreNodeFunc callback, void* data) {
  return WalkDefinitions(type, false, callback, data);
}

StatusInt quillstore_iterateCustomCatalogTypeDefinitionsByName(const wchar_t* type, QuillstoreNodeFunc callback,
                                                               void* data) {
  return WalkDefinitions(type, true, callback, data);
}

// *node is cleared first so callers see null on every failure. Item names compare exactly, case
// included.
StatusInt quillstore_findCatalogItemNode(const wchar_t* type, const wchar_t* item, XmlDomNodeP* node) {
  if (!node) return HSA_ERROR;
  *node = nullptr;
  if (!type || !item) return HSA_ERROR;
  const auto* t = TheCatalog().FindType(type);
  if (!t) return HSA_ERROR;
  for (const auto& i : t->items)
    if (i.name == item) {
      *node = i.node;
      return HSA_SUCCESS;
    }
  return HSA_ERROR;
}

void quillstore_freeNode(XmlDomNodeP* node) {
  if (node) *node = nullptr;  // catalog nodes belong to the catalog's document
}

// out is emptied first. With size 9, "Wall.xsd" (8 characters plus terminator) fits, while
// "Walls.xsd" is refused.
StatusInt quillstore_findSchemaFile(const wchar_t* definition, wchar_t* out, int size) {
  if (!out || size < 1) return HSA_ERROR;
  out[0] = 0;
  const auto* d = definition ? TheCatalog().FindDefinition(definition) : nullptr;
  if (!d) return HSA_ERROR;
  const std::wstring file = d->schema + L".xsd";
  if (static_cast<int>(file.size()) >= size) return HSA_ERROR;  // a cut name would name another schema
  return CopyOut(out, size, file);
}

// The schema name is matched exactly against each definition's schema, and the first match is
// returned, so definitions sharing a schema resolve to the earliest merged. The returned cache is
// the definition itself.
StatusInt quillstore_getSchemaCacheRef(const wchar_t* schemaFile, XmlSchemaCacheP* cache) {
  if (!cache) return HSA_ERROR;
  *cache = nullptr;
  if (!schemaFile) return HSA_ERROR;
  const std::wstring schema = SchemaName(schemaFile);
  for (const auto& d : TheCatalog().definitions)
    if (d->schema == schema) {
      *cache = d.get();
      return HSA_SUCCESS;
    }
  return HSA_ERROR;
}

StatusInt quillstore_iterateSchemaItemBySchemaCache(XmlSchemaCacheP cache, QuillstoreSchemaItemFunc callback,
                                                    void* data) {
  if (!cache || !callback) return HSA_ERROR;
  for (const auto& i : cache->items)
    if (callback(i.get(), i->xpath.c_str(), data) == HSA_ERROR) break;
  return HSA_SUCCESS;
}

// An exact xpath is tried first, then a lower-case match, so "A/B" finds an entry for "a/b". The
// display name is copied with truncation to size.
StatusInt quillstore_convertXPathToDisplayName(wchar_t* out, int size, const wchar_t* xpath) {
  if (!out || size < 1) return HSA_ERROR;
  out[0] = 0;
  if (!xpath) return HSA_ERROR;
  const Catalog& c = TheCatalog();
  auto it = c.xpathIndex.find(xpath);
  if (it != c.xpathIndex.end()) return CopyOut(out, size, c.xpaths[it->second].second);
  it = c.xpathIndexLower.find(hsa::datagroups::Lower(xpath));
  if (it == c.xpathIndexLower.end()) return HSA_ERROR;
  return CopyOut(out, size, c.xpaths[it->second].second);
}

// An empty match is an error, even though Walk itself never fails.
StatusInt quillstore_iterateXPathsByDisplayName(const wchar_t* displayName, QuillstoreNodeFunc callback, void* data) {
  if (!displayName || !callback) return HSA_ERROR;
  const Catalog& c = TheCatalog();
  std::vector<XmlDomNodeP> nodes;
  for (size_t k = 0; k < c.xpaths.size(); ++k)
    if (c.xpaths[k].second == displayName) nodes.push_back(c.xpathNodes[k]);
  if (nodes.empty()) return HSA_ERROR;
  return Walk(nodes, callback, data);
}

// A matching item needs the xpath (compared case-insensitively) or its exact name, the data type
// bClassificationType and a non-empty classification system. The first such item's system is
// copied out.
StatusInt quillstore_getClassificationType(const wchar_t* definition, const wchar_t* path, wchar_t* out, int size) {
  if (!out || size < 1) return HSA_ERROR;
  out[0] = 0;
  if (!definition || !path) return HSA_ERROR;
  const auto* d = TheCatalog().FindDefinition(definition);
  if (!d) return HSA_ERROR;
  for (const auto& i : d->items)
    if ((pw::EqualNoCase(i->xpath, path) || i->name == path) && i->dataType == L"bClassificationType" &&
        !i->classificationSystem.empty())
      return CopyOut(out, size, i->classificationSystem);
  return HSA_ERROR;
}

// A schema cache and its schema are the same object here, so the handle is passed straight
// through.
StatusInt hsaXMLSchemaCache_getSchema(XmlSchemaCacheP cache, XmlSchemaP* schema) {
  if (!schema) return HSA_ERROR;
  *schema = cache;
  return cache ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaXMLSchemaCache_getSchemaItemByXPath(XmlSchemaP schema, const wchar_t* xpath, XmlSchemaItemP* item) {
  if (!item) return HSA_ERROR;
  *item = nullptr;
  if (!schema || !xpath) return HSA_ERROR;
  for (const auto& i : schema->items)
    if (pw::EqualNoCase(i->xpath, xpath)) {
      *item = i.get();
      return HSA_SUCCESS;
    }
  return HSA_ERROR;
}

StatusInt hsaXMLSchemaItem_getName(XmlSchemaItemP item, WString* name) {
  if (!item || !name) return HSA_ERROR;
  *name = item->name;
  return HSA_SUCCESS;
}

StatusInt hsaXMLSchemaItem_getXPath(XmlSchemaItemP item, WString* xpath) {
  if (!item || !xpath) return HSA_ERROR;
  *xpath = item->xpath;
  return HSA_SUCCESS;
}

int hsaXMLSchemaItem_getItemType(XmlSchemaItemP item) { return item ? item->itemType : 0; }

StatusInt hsaXMLSchemaItem_getDataTypeName(XmlSchemaItemP item, WString* name) {
  if (!item || !name) return HSA_ERROR;
  *name = item->dataType;
  return HSA_SUCCESS;
}

// Either output may be null to skip it. A facet absent from the source comes out as -1.
StatusInt hsaXMLSchemaItem_getLengthFacets(XmlSchemaItemP item, int* minLength, int* maxLength) {
  if (!item) return HSA_ERROR;
  if (minLength) *minLength = item->minLength;
  if (maxLength) *maxLength = item->maxLength;
  return HSA_SUCCESS;
}

namespace Corvane::Building::CatalogSchemaItem {

// A non-empty definition must be one the type references, or nothing is returned; a null or empty
// one skips that check. All items sharing the name are searched, and the first values key that
// matches the xpath case-insensitively wins.
StatusInt CCatalogSchemaItemT::GetCatalogValue(const wchar_t* type, const wchar_t* item, const wchar_t* definition,
                                               const wchar_t* xpath, WString& value) {
  value.clear();
  if (!type || !item || !xpath) return HSA_ERROR;
  const Catalog& c = TheCatalog();
  const auto* t = c.FindType(type);
  if (!t) return HSA_ERROR;
  if (definition && *definition) {
    bool ofType = false;
    for (const auto& d : t->definitions) ofType = ofType || d.name == definition;
    if (!ofType) return HSA_ERROR;
  }
  for (const auto& i : t->items) {
    if (i.name != item) continue;
    for (const auto& [path, text] : i.values)
      if (pw::EqualNoCase(path, xpath)) {
        value = text;
        return HSA_SUCCESS;
      }
  }
  return HSA_ERROR;
}

// Copies catalogValue into value. When the schema item for the xpath has data type
// bClassificationType, value is cut before the first | and then Trim is applied, e.g. " 12.3 |
// Wall" becomes " 12.3 " before Trim.
StatusInt CCatalogSchemaItemT::CatalogValueToDefaultValue(const wchar_t* definition, const wchar_t* xpath,
                                                          const wchar_t* catalogValue, WString& value) {
  value = catalogValue ? catalogValue : L"";
  // A null catalogValue leaves value empty and fails.
  if (!catalogValue) return HSA_ERROR;
  const Catalog& c = TheCatalog();
  const auto* d = definition ? c.FindDefinition(definition) : nullptr;
  const HsaXmlSchemaItem* i = nullptr;
  // A named but unknown definition falls back to a search of all definitions.
  if (xpath) i = d ? nullptr : c.FindItem(xpath);
  // Within a known definition the last matching item wins, because the loop does not stop at a
  // match.
  if (d && xpath)
    for (const auto& s : d->items)
      if (pw::EqualNoCase(s->xpath, xpath)) i = s.get();
  if (i && i->dataType == L"bClassificationType") {
    const size_t bar = value.find(L'|');
    if (bar != std::wstring::npos) value.resize(bar);
    value.Trim();
  }
  return HSA_SUCCESS;
}

}  // namespace Corvane::Building::CatalogSchemaItem
