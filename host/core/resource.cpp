/*
 * Reads, checks, caches and edits JSON resource files whose resources hold base64 data. A file is
 * parsed with the design format's fast reader when it succeeds, or with the JSON library
 * otherwise, then validated by Check, and the application's own file is cached by path together
 * with its file stamp. Open handles either share the cached parse read-only or own a document of
 * their own. Loaded resources become decoded byte blocks keyed by their own buffer address, which
 * write, delete, free and closeFile look up, and every edit rewrites the whole file.
 */
#include <hsa/core/output.h>
#include <hsa/core/resource.h>

#include <hsa/port/files.h>
#include <hsa/port/text.h>

#include <cstring>
#include <map>
#include <string_view>

#include <hsa/core/internal/designformat.h>
#include <hsa/core/internal/fileio.h>
#include "resources.h"
#include <hsa/core/internal/state.h>

using namespace hsa::core;

namespace {

// The standard base64 alphabet; the decoder maps a character back to its value by its offset in
// this string.
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Written into its exact room: the preferences image is encoded at every export.
std::string Base64Encode(std::string_view in) {
  // Sized to ceil(n/3)*4 and prefilled with '=', so padding is already in place: 4 input bytes
  // give 8 characters, of which the last two stay '='.
  std::string out((in.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  size_t i = 0;
  // Each full triple is packed into 24 bits and split into four 6-bit indexes.
  for (; i + 2 < in.size(); i += 3, o += 4) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    o[0] = kB64[(v >> 18) & 63];
    o[1] = kB64[(v >> 12) & 63];
    o[2] = kB64[(v >> 6) & 63];
    o[3] = kB64[v & 63];
  }
  // One or two bytes are left over: two bytes fill three characters and leave one '=', while one
  // byte fills two characters and leaves "==".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    o[0] = kB64[(v >> 18) & 63];
    o[1] = kB64[(v >> 12) & 63];
    if (i + 1 < in.size()) o[2] = kB64[(v >> 6) & 63];
  }
  return out;
}

// Accumulates 6 bits per character and emits a byte whenever 8 are available, so "TQ==" gives 19
// and 16, 12 bits in all, then the byte 77 ('M') with 4 bits left unused. Padding may only end the
// text, and more than two '=' fail.
bool Base64Decode(const std::string& in, std::string& out) {
  out.clear();
  unsigned v = 0;
  int bits = 0;
  size_t pad = 0;
  for (char c : in) {
    if (c == '=') {
      ++pad;
      continue;
    }
    if (pad) return false;
    const char* p = std::strchr(kB64, c);
    // strchr would find the alphabet's terminator for a NUL byte, so NUL has to be rejected
    // explicitly.
    if (!p || !c) return false;
    v = (v << 6) | static_cast<unsigned>(p - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return pad <= 2;
}

// Keyed by path; shared ownership lets handles and callers keep a parse alive after its entry is
// replaced or the cache is cleared.
std::map<std::string, std::shared_ptr<ResourceFile>>& Cache() {
  static std::map<std::string, std::shared_ptr<ResourceFile>> c;
  return c;
}

// Top-level keys outside the fixed set are rejected. The resources, message lists and command
// tables are checked down to their entries, while dialogs, icons and types are checked only for
// their container kind. On failure, error names the offending key path.
bool Check(const ojson& doc, std::string& error) {
  if (!doc.is_object()) {
    error = "must be a JSON object";
    return false;
  }
  static const char* keys[] = {"fileType",      "title",   "resources", "messageLists",
                               "commandTables", "dialogs", "types",     "icons"};
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    bool ok = false;
    for (const char* k : keys) ok = ok || it.key() == k;
    if (!ok) {
      error = it.key() + ": unknown key";
      return false;
    }
  }
  if (doc.contains("resources")) {
    if (!doc["resources"].is_array()) {
      error = "resources: must be an array";
      return false;
    }
    for (const auto& r : doc["resources"])
      if (!r.is_object() || !r.value("type", ojson()).is_number_integer() ||
          !r.value("id", ojson()).is_number_integer() || !r.value("data", ojson()).is_string()) {
        error = "resources: each needs an integer type and id and a base64 data text";
        return false;
      }
  }
  if (doc.contains("messageLists")) {
    if (!doc["messageLists"].is_object()) {
      error = "messageLists: must be an object";
      return false;
    }
    for (const auto& [list, texts] : doc["messageLists"].items()) {
      if (!texts.is_object()) {
        error = "messageLists." + list + ": must be an object";
        return false;
      }
      for (const auto& [n, t] : texts.items())
        if (!t.is_string()) {
          error = "messageLists." + list + "." + n + ": must be a string";
          return false;
        }
    }
  }
  if (doc.contains("commandTables")) {
    if (!doc["commandTables"].is_array()) {
      error = "commandTables: must be an array";
      return false;
    }
    for (const auto& t : doc["commandTables"]) {
      if (!t.is_object() || !t.value("entries", ojson()).is_array()) {
        error = "commandTables: each needs entries";
        return false;
      }
      for (const auto& e : t["entries"])
        if (!e.is_object() || !e.value("words", ojson()).is_string() ||
            !e.value("command", ojson()).is_number_unsigned()) {
          error = "commandTables: each entry needs words and a command number";
          return false;
        }
    }
  }
  for (const char* k : {"dialogs", "icons"})
    if (doc.contains(k) && !doc[k].is_array()) {
      error = std::string(k) + ": must be an array";
      return false;
    }
  if (doc.contains("types") && !doc["types"].is_object()) {
    error = "types: must be an object";
    return false;
  }
  return true;
}

}  // namespace

namespace hsa::core {

std::unique_ptr<ResourceFile> ReadResourceFile(const std::string& path, std::string& error) {
  std::string text;
  // Files larger than 256 MiB are refused by the read itself.
  if (!ReadFileBytes(path, text, &error, 256ull << 20)) return nullptr;
  auto f = std::make_unique<ResourceFile>();
  f->path = path;
  try {
    const auto read = TheDesignFormat().readJson;  // faster, and the same values as the library gives
    // The fast reader is used first; the library parse runs when that reader is missing or returns
    // false, and any exception it throws becomes the error text.
    if (!read || !read(text, f->doc)) f->doc = ojson::parse(text);
  } catch (const std::exception& e) {
    error = path + ": invalid JSON: " + e.what();
    return nullptr;
  }
  std::string why;
  if (!Check(f->doc, why)) {
    error = path + ": " + why;
    return nullptr;
  }
  return f;
}

std::shared_ptr<ResourceFile> CachedResourceFile(const std::string& path, std::string& error) {
  auto& cache = Cache();
  pw::FileStamp stamp;
  // The stamp is taken before the lookup, so a cached entry is reused only when stamping succeeds
  // and matches; otherwise the entry is dropped and the file read again.
  const bool stamped = pw::StampFile(Wide(path), &stamp);
  auto it = cache.find(path);
  if (it != cache.end()) {
    if (stamped && it->second->stamp == stamp) return it->second;
    cache.erase(it);
  }
  std::shared_ptr<ResourceFile> f = ReadResourceFile(path, error);
  if (!f) return nullptr;
  // The stamp is stored even if stamping failed, but such an entry can never match, because a
  // failed stamp skips the comparison.
  f->stamp = stamp;
  return cache[path] = std::move(f);
}

// The returned pointer is owned by the cache and stays valid only while the cache keeps that
// entry. Every failed call reports a fresh message-centre error.
ResourceFile* AppResources(App* app) {
  if (!app || app->resourceFile.empty()) return nullptr;
  std::string error;
  std::shared_ptr<ResourceFile> f = CachedResourceFile(Utf8(app->resourceFile), error);
  if (!f) hsaOutput_messageCenter(HSA_MSG_ERROR, L"Resource file not read", Wide(error).c_str(), 0);
  return f.get();
}

void ForgetResourceFiles() { Cache().clear(); }

// Entries are appended to the caller's vector without clearing it first.
bool LoadCommandTable(App* app, int tableId, std::vector<std::pair<std::wstring, uint64_t>>& entries) {
  ResourceFile* f = AppResources(app);
  if (!f || !f->doc.contains("commandTables")) return false;
  const ojson& tables = f->doc["commandTables"];
  const ojson* table = nullptr;
  for (size_t k = 0; k < tables.size(); ++k) {
    // A table without an "id" takes its index as its id, and because the loop does not stop early,
    // the last table matching tableId wins.
    const int id = tables[k].value("id", static_cast<int>(k));
    if (id == tableId) table = &tables[k];
  }
  if (!table) return false;
  for (const auto& e : (*table)["entries"])
    entries.emplace_back(Wide(e["words"].get<std::string>()), e["command"].get<uint64_t>());
  return true;
}

}  // namespace hsa::core

struct HsaRscFile {
  std::string path;
  ojson doc;
  // A read-only handle on the application's own file reads the parsed file kept for it.
  std::shared_ptr<const hsa::core::ResourceFile> shared;
  // A read-only handle on the application's own file answers from the shared parse, and every
  // other handle from its own document.
  const ojson& Doc() const { return shared ? shared->doc : doc; }
  bool writable = false;
  bool own = false;  // the caller's cached file: not written
};

namespace {
// The decoded bytes of one loaded resource, with the handle and keys needed to write or delete it
// later.
struct ResourceBlock {
  HsaRscFile* file;
  uint32_t type;
  int32_t id;
  std::string bytes;
};
// Keyed by the address of each block's byte buffer, which stays fixed because the string is never
// resized after insertion.
std::map<void*, std::unique_ptr<ResourceBlock>>& Blocks() {
  static std::map<void*, std::unique_ptr<ResourceBlock>> b;
  return b;
}

bool Save(HsaRscFile* f) {
  std::string error;
  // The owned document is written pretty-printed with a two-space indent and a trailing newline,
  // and a failure is reported to the message centre.
  if (!WriteFileAtomic(f->path, f->doc.dump(2) + "\n", &error)) {
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"Resource file not written", Wide(error).c_str(), 0);
    return false;
  }
  return true;
}

// In a checked document: every resource has its integer type and id.
template <class Json>
Json* FindResource(Json& doc, uint32_t type, int32_t id) {
  // The type and id are compared as int64_t, and the first match is returned; the template serves
  // both const and mutable documents.
  if (!doc.contains("resources")) return nullptr;
  for (auto& r : doc["resources"])
    if (r["type"].template get<int64_t>() == type && r["id"].template get<int64_t>() == id) return &r;
  return nullptr;
}
}  // namespace

// A null or empty path means the current application's own resource file, and with no application
// and no path the open fails.
StatusInt hsaResource_openFile(RscFileHandle* handle, const wchar_t* path, int mode) {
  if (!handle) return HSA_ERROR;
  const App* app = H().currentApp;
  const std::string own = app ? Utf8(app->resourceFile) : std::string();
  const std::string p = path && *path ? Utf8(path) : own;
  if (p.empty()) return HSA_ERROR;
  // The application's own file is parsed once for its handles, command tables and messages.
  std::string error;
  // Only the application's own file goes through the cache; any other path is read fresh each time
  // it is opened.
  std::shared_ptr<ResourceFile> f = p == own ? CachedResourceFile(p, error) : ReadResourceFile(p, error);
  if (!f) {
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"Resource file not opened", Wide(error).c_str(), 0);
    return HSA_ERROR;
  }
  auto* h = new HsaRscFile;
  h->path = p;
  h->writable = mode == HSA_RSC_READWRITE;
  // Moving the document is possible here because a freshly read parse is shared with no one, while
  // a writable handle copies the cached parse so its edits never reach the cache.
  if (p != own)
    h->doc = std::move(f->doc);
  else if (h->writable)
    h->doc = f->doc;
  else
    h->shared = std::move(f);
  *handle = h;
  return HSA_SUCCESS;
}

// Writes a new file at once, containing the type, the title and an empty resources array, and
// returns no handle.
StatusInt hsaResource_createFile(const wchar_t* path, const wchar_t* title, uint32_t fileType) {
  if (!path || !*path) return HSA_ERROR;
  HsaRscFile f;
  f.path = Utf8(path);
  f.doc = ojson::object();
  f.doc["fileType"] = fileType;
  f.doc["title"] = title ? Utf8(title) : std::string();
  f.doc["resources"] = ojson::array();
  return Save(&f) ? HSA_SUCCESS : HSA_ERROR;
}

// Only the file-type query is answered, and a file without "fileType" reports 0.
StatusInt hsaResource_queryFile(void* value, RscFileHandle handle, int query) {
  if (!value || !handle || query != HSA_RSC_QUERY_FILETYPE) return HSA_ERROR;
  *static_cast<uint32_t*>(value) = handle->Doc().value("fileType", 0u);
  return HSA_SUCCESS;
}

// Each call creates a new block, so loading the same resource twice gives two independent copies;
// undecodable data returns null.
void* hsaResource_load(RscFileHandle handle, uint32_t type, int32_t id) {
  if (!handle) return nullptr;
  const ojson* r = FindResource(handle->Doc(), type, id);
  if (!r) return nullptr;
  auto block = std::make_unique<ResourceBlock>();
  block->file = handle;
  block->type = type;
  block->id = id;
  if (!Base64Decode((*r)["data"].get<std::string>(), block->bytes)) return nullptr;
  block->bytes.push_back('\0');  // the copy is always terminated; the size leaves it out
  // The buffer's address is both the caller's pointer to the bytes and the key under which the
  // block is kept.
  void* key = block->bytes.data();
  Blocks()[key] = std::move(block);
  return key;
}

StatusInt hsaResource_query(void* value, void* resource, int query) {
  auto it = Blocks().find(resource);
  if (!value || it == Blocks().end() || query != HSA_RSC_QUERY_SIZE) return HSA_ERROR;
  *static_cast<uint32_t*>(value) = static_cast<uint32_t>(it->second->bytes.size() - 1);
  return HSA_SUCCESS;
}

// Re-encodes the block's current bytes, including any edits made through the caller's pointer,
// into the matching entry and saves the whole file; read-only handles are refused.
StatusInt hsaResource_write(void* resource) {
  auto it = Blocks().find(resource);
  if (it == Blocks().end() || !it->second->file->writable) return HSA_ERROR;
  ResourceBlock& b = *it->second;
  ojson* r = FindResource(b.file->doc, b.type, b.id);
  if (!r) return HSA_ERROR;
  (*r)["data"] = Base64Encode(std::string_view(b.bytes).substr(0, b.bytes.size() - 1));
  return Save(b.file) ? HSA_SUCCESS : HSA_ERROR;
}

// Removes the first matching entry and saves the file; the block itself stays registered until it
// is freed or its file is closed.
StatusInt hsaResource_delete(void* resource) {
  auto it = Blocks().find(resource);
  if (it == Blocks().end() || !it->second->file->writable) return HSA_ERROR;
  ResourceBlock& b = *it->second;
  auto& list = b.file->doc["resources"];
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k]["type"].get<int64_t>() == b.type && list[k]["id"].get<int64_t>() == b.id) {
      list.erase(k);
      return Save(b.file) ? HSA_SUCCESS : HSA_ERROR;
    }
  return HSA_ERROR;
}

StatusInt hsaResource_add(RscFileHandle handle, uint32_t type, int32_t id, const void* data, uint32_t size, int) {
  // Data may be null only when size is 0, an existing type and id pair is refused, and the final
  // argument is ignored.
  if (!handle || !handle->writable || (!data && size)) return HSA_ERROR;
  if (FindResource(handle->doc, type, id)) return HSA_ERROR;
  if (!handle->doc.contains("resources")) handle->doc["resources"] = ojson::array();
  handle->doc["resources"].push_back(
      {{"type", type}, {"id", id}, {"data", Base64Encode(std::string_view(static_cast<const char*>(data), size))}});
  return Save(handle) ? HSA_SUCCESS : HSA_ERROR;
}

void hsaResource_free(void* resource) { Blocks().erase(resource); }

StatusInt hsaResource_closeFile(RscFileHandle handle) {
  if (!handle) return HSA_ERROR;
  // Every block loaded through this handle is freed first, so pointers from hsaResource_load
  // become invalid at close.
  for (auto it = Blocks().begin(); it != Blocks().end();)
    it = it->second->file == handle ? Blocks().erase(it) : std::next(it);
  delete handle;
  return HSA_SUCCESS;
}

// With no handle, the current application's file is used. The buffer is emptied first, so every
// failure after the null check leaves an empty string.
StatusInt hsaResource_loadFromStringList(wchar_t* buffer, RscFileHandle handle, int listId, int number) {
  if (!buffer) return HSA_ERROR;
  buffer[0] = 0;
  const ojson* doc = nullptr;
  if (handle) {
    doc = &handle->Doc();
  } else if (ResourceFile* f = AppResources(H().currentApp)) {
    doc = &f->doc;
  }
  if (!doc || !doc->contains("messageLists")) return HSA_ERROR;
  // Numbers are looked up as decimal keys, so list 3, number 12 reads messageLists["3"]["12"], and
  // the text is cut to fit 1024 wide characters.
  const std::string list = std::to_string(listId), n = std::to_string(number);
  const ojson& lists = (*doc)["messageLists"];
  if (!lists.contains(list) || !lists[list].contains(n)) return HSA_ERROR;
  pw::CopyTruncUtf16(buffer, 1024, Wide(lists[list][n].get<std::string>()).c_str());
  return HSA_SUCCESS;
}
