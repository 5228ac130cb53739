/*
 * Thin narrow-string file helpers for hsa::core: reads and atomic writes pass straight through to
 * pw and hsa, AbsolutePath returns the input unchanged when std::filesystem::absolute fails, and
 * FolderOf keeps the trailing '/' and ignores backslashes.
 */
#include <hsa/core/internal/fileio.h>

#include <filesystem>

#include <hsa/atomicfile.h>
#include <hsa/port/files.h>

namespace hsa::core {

bool ReadFileBytes(const std::string& path, std::string& out, std::string* error, unsigned long long maxBytes) {
  return pw::ReadFileBytes(path, &out, error, maxBytes);
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
  return hsa::WriteFileAtomic(path, bytes, error);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace hsa::core
