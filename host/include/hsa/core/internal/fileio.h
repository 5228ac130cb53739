#pragma once
// Whole-file reads and atomic writes (temporary name in the same folder, then rename).
#include <string>

namespace hsa::core {
// Regular files only (a FIFO or device is refused at once); see pw::ReadFileBytes.
bool ReadFileBytes(const std::string& path, std::string& out, std::string* error = nullptr,
                   unsigned long long maxBytes = (1ull << 30));
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);
std::string AbsolutePath(const std::string& path);
std::string FolderOf(const std::string& path);  // with trailing "/", "" when none
}  // namespace hsa::core
