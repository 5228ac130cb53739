/*
 * Keeps a process-wide, in-memory document store and answers the vndvapi_* calls and the document
 * manager's dialogs from it. The state is set either explicitly (LoadJson, OpenFolder) or lazily
 * from the active design's "docStore" section, which Sync re-reads whenever the active design or
 * its path changes. Every query runs Sync first, and the vndvapi_* calls also need a workspace
 * variable through Ready. Incoming paths in any form are normalised by StorePath to a store path
 * relative to the working directory, then matched against the document list. Changes go through
 * Change, which writes docstore.json when the store lives in a folder and rolls back on a failed
 * write.
 */
#include <hsa/docstore/docstore.h>

#include <hsa/core/cfg.h>
#include <hsa/core/output.h>
#include <hsa/journal.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>

#include <hsa/core/internal/state.h>
#include <hsa/design/schema.h>
#include <hsa/port/textutil.h>

#include <memory>

namespace {

using hsa::core::JsonPath;
using hsa::core::ojson;
using hsa::docstore::Document;

const char* const kStateFile = "docstore.json";
const char* const kVaultPrefix = "dv://";

// The single store state, shared by every function below through S(). configured is set only by a
// successful Parse, and folder is empty unless the store was opened from a folder; that emptiness
// decides whether Change writes anything.
struct State {
  bool configured = false;
  bool explicitStore = false;  // LoadJson / OpenFolder rather than the active design
  bool enabled = true;
  std::string folder;      // the store's folder when kept in one (changes written back)
  std::string workingDir;  // absolute, "/" separators, no trailing "/"
  std::vector<Document> docs;
  // seenDesign and seenPath hold the design last examined by Sync, so an unchanged design is not
  // parsed again and a failing section is reported only once.
  const hsa::core::DesignFile* seenDesign = nullptr;
  std::wstring seenPath;
  // Owns every KCDocument handed out by the dialogs; the pointers stay valid until Store::Clear
  // empties this vector.
  std::vector<std::unique_ptr<KCDocument>> dialogDocs;
};

// A function-local static, so the state is built on first use whatever the order of static
// initialisation.
State& S() {
  static State s;
  return s;
}

// Every backslash becomes a slash, so both separators are accepted by everything below.
std::string Slashes(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Components without "", "." and resolved ".."; false when ".." climbs above the start.
bool Clean(const std::string& p, std::string& out) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Using <= lets the last component, after the final slash or the whole string, be handled too;
  // an empty input gives one empty part and an empty, successful result.
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    // ".." drops the previous component; e.g. "a/../../b" fails at the second ".." because nothing
    // is left to drop.
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  out.clear();
  // Rejoins with single slashes and no leading one, e.g. "//Project/./x/../a.ifc" becomes
  // "Project/a.ifc".
  for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
  return true;
}

// Resolves folder against base into an absolute, cleaned path with a leading slash: an empty
// folder gives base itself and a relative one is appended, e.g. "work" on base "/tmp/d" gives
// "/tmp/d/work". An empty result means ".." climbed above the root, which callers treat as an
// error.
std::string AbsoluteFolder(const std::string& folder, const std::string& base) {
  std::string f = Slashes(folder);
  if (f.empty())
    f = base;
  else if (f[0] != '/')
    f = base + "/" + f;
  std::string cleaned;
  if (!Clean(f, cleaned)) return {};
  return "/" + cleaned;
}

// The store path a path names, in any accepted form; nullopt when it is not one of the store's.
std::optional<std::string> StorePath(std::string_view utf8, const std::string& workingDir) {
  const std::string p = Slashes(std::string(utf8));
  std::string rest;
  if (pw::StartsWithNoCase(p, "dv:")) {
    rest = p.substr(3);
  } else if (!p.empty() && p[0] == '/') {
    std::string cleaned;
    if (!Clean(p, cleaned)) return std::nullopt;
    cleaned.insert(0, "/");
    // The working directory itself maps to the empty store path, which WorkingPath turns back into
    // the folder and the other callers refuse.
    if (cleaned == workingDir) return std::string();
    // The compared prefix includes the trailing slash, so a sibling such as "/work2/a" is not
    // taken as inside "/work"; with no working directory, no absolute path is accepted.
    if (workingDir.empty() || cleaned.compare(0, workingDir.size() + 1, workingDir + "/") != 0) return std::nullopt;
    return cleaned.substr(workingDir.size() + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    return std::nullopt;  // another machine's drive
  } else {
    // Anything else is a bare store path, e.g. "Project/./x/../a.ifc" gives "Project/a.ifc", while
    // "../a.ifc" is refused by Clean.
    rest = p;
  }
  std::string cleaned;
  if (!Clean(rest, cleaned)) return std::nullopt;
  return cleaned;
}

// Relies on Check having verified the value's type.
bool Bool(const ojson& j, const char* key, bool fallback) { return j.contains(key) ? j[key].get<bool>() : fallback; }

// Validates a "docStore" section without touching any state. The top level and each document may
// hold only their known keys with the right JSON types; every document needs a path, cannot be
// checked out both ways and must name a distinct store path. At the first problem it sets where to
// the offending JSON path and message to the reason, and returns false.
bool Check(const ojson& r, JsonPath& where, std::string& message) {
  auto fail = [&](JsonPath at, std::string why) {
    where = std::move(at);
    message = std::move(why);
    return false;
  };
  if (!r.is_object()) return fail({}, "must be an object");
  for (auto it = r.begin(); it != r.end(); ++it) {
    const std::string& k = it.key();
    if (k == "enabled") {
      if (!it->is_boolean()) return fail({k}, "must be true or false");
    } else if (k == "workingDirectory") {
      if (!it->is_string()) return fail({k}, "must be a text");
    } else if (k == "documents") {
      if (!it->is_array()) return fail({k}, "must be an array");
    } else {
      return fail({k}, "unknown key \"" + k + "\"");
    }
  }
  if (!r.contains("documents")) return true;
  const std::string dir = r.contains("workingDirectory") ? Slashes(r["workingDirectory"].get<std::string>()) : "";
  // Only an absolute working directory can be resolved here; a relative one depends on the
  // design's folder, which Check does not receive.
  const bool absoluteDir = !dir.empty() && dir[0] == '/';
  std::vector<std::string> seen;
  for (size_t i = 0; i < r["documents"].size(); ++i) {
    const ojson& d = r["documents"][i];
    const JsonPath at = {std::string("documents"), i};
    if (!d.is_object()) return fail(at, "must be an object");
    for (auto it = d.begin(); it != d.end(); ++it) {
      const std::string& k = it.key();
      JsonPath key = at;
      key.push_back(k);
      if (k == "path") {
        if (!it->is_string()) return fail(key, "must be a text");
      } else if (k == "inStore" || k == "checkedOutToMe" || k == "checkedOutByOther" || k == "upToDate") {
        if (!it->is_boolean()) return fail(key, "must be true or false");
      } else {
        return fail(key, "unknown key \"" + k + "\"");
      }
    }
    if (!d.contains("path")) return fail(at, "needs a path");
    if (Bool(d, "checkedOutToMe", false) && Bool(d, "checkedOutByOther", false))
      return fail(at, "cannot be checked out to this user and to another");
    const std::string path = d["path"].get<std::string>();
    // Relative and "dv:" paths, and absolute ones under an absolute working folder, are judged
    // now; an absolute path under a folder relative to the design waits for the design's folder.
    std::string key = path;
    const bool absolute = Slashes(path).rfind('/', 0) == 0;
    if (!absolute || absoluteDir) {
      const auto sp = StorePath(path, absoluteDir ? AbsoluteFolder(dir, "/") : std::string());
      if (!sp || sp->empty()) return fail(at, "\"" + path + "\" is not a path of the store");
      // Judged paths are compared in the normalised "dv:<store path>" form, so "a.ifc" and
      // "dv:./a.ifc", or "/ws/a.ifc" and "a.ifc" under working directory "/ws", count as
      // duplicates; unjudged absolute paths are compared as written.
      key = "dv:" + *sp;
    }
    for (const auto& s : seen)
      if (s == key) return fail(at, "duplicate path \"" + path + "\"");
    seen.push_back(key);
  }
  return true;
}

// Runs Check, then fills s: the working directory is resolved against base, and each document path
// against that directory, which is where absolute paths left open by Check are finally judged.
// Check's errors gain the prefix "docStore." and their JSON path, e.g.
// "docStore.documents[0].path: must be a text". On failure s may be partly filled, so callers
// unconfigure it; configured is set only after every document has been accepted.
bool Parse(const ojson& j, const std::string& base, State& s, std::string& error) {
  JsonPath where;
  if (!Check(j, where, error)) {
    if (!where.empty()) error = "docStore." + hsa::core::PathText(where) + ": " + error;
    return false;
  }
  s.enabled = Bool(j, "enabled", true);
  s.workingDir = AbsoluteFolder(j.contains("workingDirectory") ? j["workingDirectory"].get<std::string>() : "", base);
  // The comma expression stores the message and returns false.
  if (s.workingDir.empty()) return error = "docStore.workingDirectory: climbs above the root", false;
  s.docs.clear();
  if (j.contains("documents"))
    for (const ojson& d : j["documents"]) {
      const auto path = StorePath(d["path"].get<std::string>(), s.workingDir);
      if (!path || path->empty())
        return error = "docStore: \"" + d["path"].get<std::string>() + "\" is not a path of the store", false;
      Document doc;
      doc.path = pw::FromUtf8(*path);
      doc.inStore = Bool(d, "inStore", true);
      doc.checkedOutToMe = Bool(d, "checkedOutToMe", false);
      doc.checkedOutByOther = Bool(d, "checkedOutByOther", false);
      doc.upToDate = Bool(d, "upToDate", true);
      s.docs.push_back(doc);
    }
  s.configured = true;
  return true;
}

// Writes the state in the shape Parse reads, with every flag spelled out and the resolved absolute
// working directory, so a reloaded state no longer depends on its base folder.
ojson ToJson(const State& s) {
  ojson j = ojson::object();
  j["enabled"] = s.enabled;
  j["workingDirectory"] = s.workingDir;
  j["documents"] = ojson::array();
  for (const auto& d : s.docs)
    j["documents"].push_back({{"path", pw::ToUtf8(d.path)},
                              {"inStore", d.inStore},
                              {"checkedOutToMe", d.checkedOutToMe},
                              {"checkedOutByOther", d.checkedOutByOther},
                              {"upToDate", d.upToDate}});
  return j;
}

// Keeps explicitStore, the seen design and the dialog documents; enabled returns to its default of
// true.
void Unconfigure(State& s) {
  s.configured = false;
  s.enabled = true;
  s.folder.clear();
  s.workingDir.clear();
  s.docs.clear();
}

// Without an explicit store, the active design's section applies; re-read when the design changes.
void Sync() {
  State& s = S();
  // An explicit store stays in place, whatever design is active, until Store::Clear.
  if (s.explicitStore) return;
  const auto* active = hsa::core::H().active.get();
  const std::wstring path = active ? active->path : std::wstring();
  // Both the pointer and the path are compared, so a design saved under a new path is read again.
  if (active == s.seenDesign && path == s.seenPath) return;
  Unconfigure(s);
  // Recorded before parsing, so a failing section is reported once and not on every later call.
  s.seenDesign = active;
  s.seenPath = path;
  if (!active || !active->otherSections.contains("docStore")) return;
  std::string design = pw::NativePath(path), error;
  const size_t slash = design.rfind('/');
  // The design's folder is the base for a relative working directory; a path with no slash, or one
  // directly under the root, gives "/".
  const std::string base = slash == std::string::npos ? std::string("/") : design.substr(0, slash);
  if (!Parse(active->otherSections["docStore"], base.empty() ? "/" : base, s, error)) {
    Unconfigure(s);
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"The design's document store is not used", pw::FromUtf8(error).c_str(), 0);
  }
}

// A defined variable turns the calls on even when its value is empty; the query passes a null
// buffer and looks only at the status.
bool Managed() {
  return hsaSystem_getCfgVar(nullptr, L"DV_MANAGEDWORKSPACEENABLED") == HSA_SUCCESS ||
         hsaSystem_getCfgVar(nullptr, L"_DVEXPLORER") == HSA_SUCCESS;
}

// Checked by every vndvapi_* call; the variables are tested first, so the design's section is not
// read while the workspace is off.
bool Ready() {
  if (!Managed()) return false;
  Sync();
  return S().configured && S().enabled;
}

std::optional<std::string> Map(const wchar_t* path) {
  if (!path) return std::nullopt;
  return StorePath(pw::ToUtf8(path), S().workingDir);
}

// An exact match on the normalised store path; the empty store path, meaning the working directory
// itself, never names a document.
Document* FindDoc(const std::string& storePath) {
  if (storePath.empty()) return nullptr;
  const std::wstring w = pw::FromUtf8(storePath);
  for (auto& d : S().docs)
    if (d.path == w) return &d;
  return nullptr;
}

// Documents whose inStore flag is false are answered like unknown paths.
Document* InStore(const wchar_t* path) {
  const auto p = Map(path);
  Document* d = p ? FindDoc(*p) : nullptr;
  return d && d->inStore ? d : nullptr;
}

// Applies a change; a store kept in a folder writes it back, and a failed write undoes it.
template <class F>
StatusInt Change(F&& change) {
  // The whole list is copied before the change, so a failed write can restore it, including
  // entries the change appended.
  const std::vector<Document> before = S().docs;
  const StatusInt r = change();
  // A failing change, or a store with no folder (explicit JSON or the design's section), skips the
  // write.
  if (r != HSA_SUCCESS || S().folder.empty()) return r;
  const std::wstring file = pw::FromUtf8(S().folder + "/" + kStateFile);
  if (pw::WriteTextFile(file, pw::FromUtf8(ToJson(S()).dump(2) + "\n"))) return r;
  S().docs = before;
  return HSA_ERROR;
}

// Refuses rather than truncates when the text and its terminator do not fit outChars UTF-16 units;
// e.g. a 20-unit path needs outChars of at least 21.
StatusInt CopyPath(const std::string& utf8, wchar_t* out, int outChars) {
  if (!out || outChars <= 0) return HSA_ERROR;
  const std::wstring w = pw::FromUtf8(utf8);
  if (pw::Utf16Length(w) + 1 > static_cast<size_t>(outChars)) return HSA_ERROR;
  pw::CopyTruncUtf16(out, static_cast<size_t>(outChars), w.c_str());
  return HSA_SUCCESS;
}

// The store path is appended to the working directory; the empty store path gives the working
// directory itself.
StatusInt WorkingPath(const wchar_t* path, wchar_t* out, int outChars) {
  if (!Ready()) return HSA_ERROR;
  const auto p = Map(path);
  if (!p) return HSA_ERROR;
  return CopyPath(p->empty() ? S().workingDir : S().workingDir + "/" + *p, out, outChars);
}

// Takes the front entry of the host's queue of file choices if any; an empty queue or a queued
// cancel returns null with status untouched. Every call is journalled, with answer "cancel" when
// nothing is chosen, and a chosen file becomes a KCDocument owned by the store state.
KCDocument* Dialog(const char* which, int& status, const wchar_t* title, const wchar_t* filter, const wchar_t* folder,
                   const wchar_t* initialName) {
  auto& queue = hsa::core::H().fileChoices;
  std::optional<std::wstring> choice;
  if (!queue.empty()) {
    choice = queue.front();
    queue.pop_front();
  }
  hsa::TheJournal().Add(hsa::JournalRecord("fileDialog")
                            .Text("action", "document")
                            .Text("dialog", which)
                            .Text("title", title)
                            .Text("filter", filter)
                            .Text("folder", folder)
                            .Text("initialName", initialName)
                            .Text("answer", choice ? pw::ToUtf8(*choice) : std::string("cancel")));
  if (!choice) return nullptr;
  S().dialogDocs.push_back(std::make_unique<KCDocument>(*choice));
  status = HSA_SUCCESS;
  return S().dialogDocs.back().get();
}

// Registers Check under "docStore" while statics are initialised; the comma expression lets the
// registration produce a constant.
const bool kRegistered = (hsa::core::RegisterRecordChecker("docStore", &Check), true);

}  // namespace

// The document number is its list position plus one, e.g. the fifth entry answers 5.
StatusInt vndvapi_fileExistsInDV(const wchar_t* path, const wchar_t* vaultPath, int* documentId) {
  if (!Ready()) return HSA_ERROR;
  Document* d = InStore(vaultPath && *vaultPath ? vaultPath : path);
  if (!d) return HSA_ERROR;
  if (documentId) *documentId = static_cast<int>(d - S().docs.data()) + 1;
  return HSA_SUCCESS;
}

StatusInt vndvapi_isDocumentCopyUptoDate(const wchar_t* path, bool* upToDate) {
  if (!Ready() || !upToDate) return HSA_ERROR;
  Document* d = InStore(path);
  if (!d) return HSA_ERROR;
  *upToDate = d->upToDate;
  return HSA_SUCCESS;
}

StatusInt vndvapi_isFileCheckoutToMe(const wchar_t* path, bool* mine) {
  if (!Ready() || !mine) return HSA_ERROR;
  Document* d = InStore(path);
  if (!d) return HSA_ERROR;
  *mine = d->checkedOutToMe;
  return HSA_SUCCESS;
}

// status receives the result even when the workspace is off. A copy-out (checkOut 0) is allowed on
// a document another user holds; only a check-out is refused.
StatusInt vndvapi_checkoutOrCopyoutFile(int* status, int checkOut, const wchar_t* path) {
  StatusInt r = HSA_ERROR;
  if (Ready())
    r = Change([&]() {
      Document* d = InStore(path);
      if (!d || (checkOut && d->checkedOutByOther)) return HSA_ERROR;
      if (checkOut) d->checkedOutToMe = true;
      d->upToDate = true;
      return HSA_SUCCESS;
    });
  if (status) *status = r;
  return r;
}

StatusInt vndvapi_checkinFile(const wchar_t* path) {
  if (!Ready()) return HSA_ERROR;
  return Change([&]() {
    Document* d = InStore(path);
    if (!d || !d->checkedOutToMe) return HSA_ERROR;
    d->checkedOutToMe = false;
    d->upToDate = true;
    return HSA_SUCCESS;
  });
}

// A path listed with inStore false is reused and an unlisted one appended; either way the flags
// become, in Document's field order, in store, not checked out, not held by another, up to date.
StatusInt vndvapi_createFileNoAssoc(const wchar_t* path, int, int) {
  if (!Ready()) return HSA_ERROR;
  return Change([&]() {
    const auto p = Map(path);
    if (!p || p->empty()) return HSA_ERROR;
    Document* d = FindDoc(*p);
    if (d && d->inStore) return HSA_ERROR;
    if (!d) {
      S().docs.push_back({});
      d = &S().docs.back();
      d->path = pw::FromUtf8(*p);
    }
    *d = Document{d->path, true, false, false, true};
    return HSA_SUCCESS;
  });
}

StatusInt vndvapi_getFileDVPathName(const wchar_t* path, wchar_t* out, int outChars) {
  return WorkingPath(path, out, outChars);
}

StatusInt vndvapi_adjustDVPathToCurrentUsersWorkingDirectory(const wchar_t* path, wchar_t* out, int outChars) {
  return WorkingPath(path, out, outChars);
}

StatusInt vndvapi_convertPathToVault(const wchar_t* path, wchar_t* vaultPath, int* vaultId, int vaultChars) {
  if (vaultId) *vaultId = 0;
  if (!Ready()) return HSA_ERROR;
  const auto p = Map(path);
  if (!p) return HSA_ERROR;
  if (vaultPath && CopyPath(kVaultPrefix + *p, vaultPath, vaultChars) != HSA_SUCCESS) return HSA_ERROR;
  if (vaultId) *vaultId = 1;
  return HSA_SUCCESS;
}

// Unlike vndvapi_createFileNoAssoc, a document already in the store is accepted and taken over
// unless another user holds it.
StatusInt KCDocument::OnNewFileCreated() {
  if (!Ready()) return HSA_ERROR;
  return Change([&]() {
    const auto p = StorePath(pw::ToUtf8(m_fileName), S().workingDir);
    if (!p || p->empty()) return HSA_ERROR;
    Document* d = FindDoc(*p);
    if (d && d->checkedOutByOther) return HSA_ERROR;
    if (!d) {
      S().docs.push_back({});
      d = &S().docs.back();
      d->path = pw::FromUtf8(*p);
    }
    *d = Document{d->path, true, true, false, true};
    return HSA_SUCCESS;
  });
}

// One manager instance, created on first use.
KCDocumentManager& KCDocumentManager::GetManager() {
  static KCDocumentManager manager;
  return manager;
}

KCDocument* KCDocumentManager::OpenDocumentDialog(int& status, const KCDocumentOpenParams& params, int, int) {
  return Dialog("open", status, params.title, params.filter, params.defaultFolder, nullptr);
}

KCDocument* KCDocumentManager::CreateNewDocumentDialog(int& status, int, const KCDocumentCreateParams& params) {
  return Dialog("create", status, params.title, params.filter, params.defaultFolder, params.defaultFile);
}

namespace hsa::docstore {

// explicitStore is set before parsing and stays set on failure, so a failed load leaves no store
// instead of falling back to the design's section. The base folder is made absolute, the JSON's
// depth is checked, then it is parsed and handed to Parse; any reason empties the state again.
bool Store::LoadJson(std::string_view json, const std::wstring& baseFolder, std::string* error) {
  State& s = S();
  Unconfigure(s);
  s.explicitStore = true;
  std::string why;
  const std::string base = AbsoluteFolder(pw::NativePath(baseFolder), "/");
  constexpr size_t kMaxDepth = 16;  // the state nests 3 deep; refuse before the recursive parser
  const bool tooDeep = hsa::core::NestingDepth(std::string(json), kMaxDepth) > kMaxDepth;
  // Parsing with exceptions off yields a discarded value on malformed input.
  const ojson j = tooDeep ? ojson(ojson::value_t::discarded) : ojson::parse(json.begin(), json.end(), nullptr, false);
  if (tooDeep)
    why = "the store state nests too deeply";
  else if (j.is_discarded())
    why = "the store state is not valid JSON";
  else if (base.empty())
    why = "the base folder climbs above the root";
  else
    Parse(j, base, s, why);
  if (!why.empty()) {
    Unconfigure(s);
    if (error) *error = why;
    return false;
  }
  return true;
}

// Reads <folder>/docstore.json when it exists, or uses "{}", which gives an empty store whose
// working directory is the folder. folder is recorded only after LoadJson succeeds, because
// LoadJson unconfigures the state and clears it; errors are prefixed with the file's path.
bool Store::OpenFolder(const std::wstring& folder, std::string* error) {
  const std::string native = AbsoluteFolder(pw::NativePath(folder), "/");
  std::wstring text;
  const std::wstring file = pw::FromUtf8(native + "/" + kStateFile);
  std::string json = "{}";
  if (_waccess(file.c_str(), 0) == 0) {
    if (!pw::ReadTextFile(file, &text)) {
      if (error) *error = pw::ToUtf8(file) + ": cannot be read";
      Unconfigure(S());
      return false;
    }
    json = pw::ToUtf8(text);
  }
  std::string why;
  if (!LoadJson(json, pw::FromUtf8(native), &why)) {
    if (error) *error = pw::ToUtf8(file) + ": " + why;
    return false;
  }
  S().folder = native;
  return true;
}

// Also forgets the seen design, so the next Sync re-reads the active design, and destroys every
// dialog document, so earlier KCDocument pointers must not be used afterwards.
void Store::Clear() {
  State& s = S();
  Unconfigure(s);
  s.explicitStore = false;
  s.seenDesign = nullptr;
  s.seenPath.clear();
  s.dialogDocs.clear();
}

// Unlike Ready, ignores the workspace variables.
bool Store::Enabled() {
  Sync();
  return S().configured && S().enabled;
}

std::wstring Store::WorkingDirectory() {
  Sync();
  return pw::FromUtf8(S().workingDir);
}

std::vector<Document> Store::Documents() {
  Sync();
  return S().docs;
}

// Unlike the vndvapi_* queries, this also returns documents whose inStore flag is false.
std::optional<Document> Store::Find(std::wstring_view path) {
  Sync();
  const auto p = StorePath(pw::ToUtf8(path), S().workingDir);
  const Document* d = p ? FindDoc(*p) : nullptr;
  if (!d) return std::nullopt;
  return *d;
}

std::string Store::StateJson() {
  Sync();
  return ToJson(S()).dump(2);
}

// All members work on the shared state from S(), so this object holds nothing of its own.
Store& TheStore() {
  static Store store;
  return store;
}

namespace {
// A reset host forgets every store state loaded through TheStore().
const bool g_resetHook = (hsa::core::RegisterResetHook([] { TheStore().Clear(); }), true);
}  // namespace

}  // namespace hsa::docstore
