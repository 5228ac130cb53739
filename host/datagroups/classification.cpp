/*
 * Reads classification systems, which are named lists of code, label, table and source nodes,
 * either from a JSON file named by a folder and file or from the active design's
 * "classificationSystems" section, and caches them per (folder, file) pair. A record checker
 * validates the section's shape and increments a generation counter each time it runs. GetCache
 * stores a snapshot with each Entry: the active design pointer, its path, whether it has the
 * section, and the generation. It rebuilds the entry when any of these differ. A reset hook
 * empties every entry. Files that fail to read or validate are reported to the message centre and
 * add no systems.
 */
#include <hsa/datagroups/classification.h>

#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>

#include <hsa/core/internal/state.h>
#include <hsa/design/schema.h>

#include <map>

namespace Corvane::Classification {

namespace {

using hsa::core::JsonPath;
using hsa::core::ojson;

// Stores the failing path and message for the caller and returns false, so that every check can
// end with `return Fail(...)`.
bool Fail(JsonPath& where, JsonPath path, std::string message, std::string& out) {
  where = std::move(path);
  out = std::move(message);
  return false;
}

// Accepts only an object whose keys all come from `keys` and whose values are all strings; any key
// may be absent. The first offending key is reported at p plus that key. For example, {"path": 3}
// under a system's context reports [k, "context", "path"] with "a text expected".
bool StringKeys(const ojson& j, std::initializer_list<const char*> keys, const JsonPath& p, JsonPath& where,
                std::string& message) {
  if (!j.is_object()) return Fail(where, p, "an object expected", message);
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    JsonPath q = p;
    q.emplace_back(it.key());
    if (!known) return Fail(where, q, "unknown key", message);
    if (!it.value().is_string()) return Fail(where, q, "a text expected", message);
  }
  return true;
}

// Validates an array of systems and stops at the first error. Each system must be an object with
// only name, context and nodes, and must have a string name. A context, if present, holds string
// path and file. Nodes, if present, must be an array of objects with string code, label, table and
// source, and code is required.
bool CheckSystems(const ojson& systems, JsonPath& where, std::string& message) {
  if (!systems.is_array()) return Fail(where, {}, "an array expected", message);
  for (size_t k = 0; k < systems.size(); ++k) {
    const ojson& s = systems[k];
    JsonPath p{k};
    if (!s.is_object()) return Fail(where, p, "an object expected", message);
    // Unknown keys are tested before "name", so an object with a stray key and no name reports the
    // stray key.
    for (auto it = s.begin(); it != s.end(); ++it)
      if (it.key() != "name" && it.key() != "context" && it.key() != "nodes") {
        p.emplace_back(it.key());
        return Fail(where, p, "unknown key", message);
      }
    if (!s.contains("name") || !s["name"].is_string()) return Fail(where, p, "\"name\" (a text) missing", message);
    if (s.contains("context") &&
        !StringKeys(s["context"], {"path", "file"}, {k, std::string("context")}, where, message))
      return false;
    if (!s.contains("nodes")) continue;
    if (!s["nodes"].is_array()) return Fail(where, {k, std::string("nodes")}, "an array expected", message);
    for (size_t n = 0; n < s["nodes"].size(); ++n) {
      JsonPath np{k, std::string("nodes"), n};
      if (!StringKeys(s["nodes"][n], {"code", "label", "table", "source"}, np, where, message)) return false;
      if (!s["nodes"][n].contains("code")) return Fail(where, np, "\"code\" missing", message);
    }
  }
  return true;
}

// Bumped whenever a design's section is read (see the catalog's cache).
uint64_t g_generation = 0;

// The call runs during static initialisation, and the bool exists only to hold its result. Each
// check of a "classificationSystems" record increments g_generation, so no cache built from
// earlier design data matches afterwards.
const bool g_checker = (hsa::core::RegisterRecordChecker("classificationSystems",
                                                         [](const ojson& s, JsonPath& where, std::string& message) {
                                                           ++g_generation;
                                                           return CheckSystems(s, where, message);
                                                         }),
                        true);

// An absent key gives an empty text. The value is read as a string, which CheckSystems has already
// required.
std::wstring W(const ojson& j, const char* key) {
  return j.contains(key) ? pw::FromUtf8(j[key].get<std::string>()) : std::wstring();
}

// Without blanks (C locale) at both ends; a view, so that lookups in large trees do not allocate.
std::wstring_view Trimmed(std::wstring_view s) {
  const wchar_t* blanks = L" \t\n\r\f\v";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::wstring_view::npos) return {};
  // Example: "  A1 " gives first = 2 and last = 3, so substr(2, 2) is "A1". A text of only blanks
  // gives an empty view.
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Appends one tree per system, in source order, to whatever the cache already holds. With
// onlyContext, a system is kept only when its context path and file equal the context's folder and
// file. A system without a context compares as two empty texts, so it matches only the empty
// context.
void Add(ClassificationCache& cache, const ojson& systems, const ClassificationCacheContext* onlyContext) {
  for (const ojson& s : systems) {
    if (onlyContext) {
      const ojson ctx = s.value("context", ojson::object());
      if (W(ctx, "path") != onlyContext->GetFolder() || W(ctx, "file") != onlyContext->GetFile()) continue;
    }
    auto tree = std::make_unique<AbstractOmniClassTree>();
    tree->m_name = W(s, "name");
    if (s.contains("nodes"))
      for (const ojson& n : s["nodes"]) {
        AbstractOmniClassTreeNode node;
        node.m_code = W(n, "code");
        node.m_label = W(n, "label");
        node.m_table = W(n, "table");
        node.m_source = W(n, "source");
        tree->m_nodes.push_back(std::move(node));
      }
    cache.m_systems.push_back(std::move(tree));
  }
}

// A relative file name is joined to the folder, with '/' added when the folder ends in neither
// separator. For example, folder "C:\data" and file "sys.json" give "C:\data/sys.json". A name
// starting with '/' or '\', or with ':' as its second character, is used as it stands.
void ReadFile(ClassificationCache& cache, const ClassificationCacheContext& context) {
  std::wstring path = context.GetFile();
  const bool absolute = !path.empty() && (path[0] == L'/' || path[0] == L'\\' || (path.size() > 1 && path[1] == L':'));
  if (!absolute && !context.GetFolder().empty()) {
    std::wstring folder = context.GetFolder();
    if (folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
    path = folder + path;
  }
  std::string error;
  ojson doc;
  std::string text;
  if (pw::ReadFileBytes(pw::NativePath(path), &text, &error)) {
    // Parsing does not throw, and malformed text gives a discarded value. Both a bare array and an
    // object wrapping the array under "classificationSystems" are accepted.
    doc = ojson::parse(text, nullptr, false);
    if (doc.is_object() && doc.contains("classificationSystems")) doc = ojson(doc["classificationSystems"]);
    JsonPath where;
    if (doc.is_discarded())
      error = "not JSON";
    else if (!CheckSystems(doc, where, error))
      error = hsa::core::PathText(where) + ": " + error;
  }
  // Any error text ends the read here with a level-10 message-centre report, and no system of the
  // file is added.
  if (!error.empty()) {
    hsaOutput_messageCenter(10, (L"Classification file " + path + L" is not used").c_str(),
                            pw::FromUtf8(error).c_str());
    return;
  }
  Add(cache, doc, nullptr);
}

// The cached systems together with the snapshot that GetCache compares to decide whether the
// systems are still current.
struct Entry {
  ClassificationCache cache;
  const void* design = nullptr;
  std::wstring designPath;
  bool hasSection = false;
  uint64_t generation = 0;
};

// A function-local static, built on first use, so it exists before the reset hook or GetCache
// first touches it.
std::map<std::pair<std::wstring, std::wstring>, Entry>& Caches() {
  static std::map<std::pair<std::wstring, std::wstring>, Entry> c;
  return c;
}

// Clearing destroys every cached ClassificationCache, so a reference that GetCache returned before
// a reset must not be used after it.
const bool g_resetHook = (hsa::core::RegisterResetHook([] { Caches().clear(); }), true);

}  // namespace

// Both codes are trimmed before comparing, so " 23-13 " finds a node coded "23-13". The first
// match wins. A null code or an all-blank code gives false.
bool AbstractOmniClassTree::FindNodeByCode(const wchar_t* code, AbstractOmniClassTreeNode& node) const {
  if (!code) return false;
  const std::wstring_view wanted = Trimmed(code);
  if (wanted.empty()) return false;
  for (const auto& n : m_nodes)
    if (Trimmed(n.m_code) == wanted) {
      node = n;
      return true;
    }
  return false;
}

// The comparison is exact and case-sensitive. When several systems share a name, the first one
// added wins.
AbstractOmniClassTree* ClassificationCache::SystemType(const wchar_t* name) {
  if (!name) return nullptr;
  for (auto& s : m_systems)
    if (s->m_name == name) return s.get();
  return nullptr;
}

// Keyed by (folder, file). A stored entry is reused only when the design pointer, design path,
// section presence and generation all still match. Otherwise the entry is rebuilt: first the
// context's file, then the design's systems for this context. An empty context reads no file but
// still gets the section's systems that have no context. The reference stays valid until this key
// is rebuilt or the session is reset.
ClassificationCache& ClassificationSystem::GetCache(const ClassificationCacheContext& context) {
  const auto* active = hsa::core::H().active.get();
  const bool hasSection = active && active->otherSections.contains("classificationSystems");
  static const std::wstring kNoPath;
  const std::wstring& path = active ? active->path : kNoPath;
  auto key = std::make_pair(std::wstring(context.GetFolder()), std::wstring(context.GetFile()));
  auto it = Caches().find(key);
  if (it != Caches().end() && it->second.design == active && it->second.designPath == path &&
      it->second.hasSection == hasSection && it->second.generation == g_generation)
    return it->second.cache;
  Entry& e = Caches()[key];
  // Resetting the entry drops the old systems; without it, Add would append duplicates to them.
  e = Entry();
  e.design = active;
  e.designPath = path;
  e.hasSection = hasSection;
  e.generation = g_generation;
  if (!context.IsEmpty()) ReadFile(e.cache, context);
  if (hasSection) Add(e.cache, active->otherSections["classificationSystems"], &context);
  return e.cache;
}

}  // namespace Corvane::Classification
