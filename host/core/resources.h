#pragma once
// Host-private access to parsed resource files.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <hsa/core/internal/state.h>
#include <hsa/port/files.h>

namespace hsa::core {

struct ResourceFile {
  std::string path;
  ojson doc = ojson::object();
  pw::FileStamp stamp;  // of the file read, for CachedResourceFile
};

// The parsed resource file of `app` (null when it has none or it is invalid: message-centre error).
ResourceFile* AppResources(App* app);
// Parsed and checked; null with `error` when malformed.
std::unique_ptr<ResourceFile> ReadResourceFile(const std::string& path, std::string& error);
// ReadResourceFile's answer, kept while the file keeps its stamp (a failure is not kept).
std::shared_ptr<ResourceFile> CachedResourceFile(const std::string& path, std::string& error);
bool LoadCommandTable(App* app, int tableId, std::vector<std::pair<std::wstring, uint64_t>>& entries);
void ForgetResourceFiles();

}  // namespace hsa::core
