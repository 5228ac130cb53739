// A whole file read into a block of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pw {

// The bytes of a file and a NUL after them (not counted), so that a scan may stop at that NUL
// instead of comparing its place with the end. The block is filled by the reading alone: a
// std::string sized to the file is filled with zeros first, a pass over every byte of a large file.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view View() const { return {data.get(), size}; }
};

// ReadFileBytes into `bytes`: the same refusals and reasons; `bytes` is empty (null data) on failure.
bool ReadFileBytes(const std::string& nativePath, FileBytes* bytes, std::string* error = nullptr,
                   std::uint64_t maxBytes = std::uint64_t{1} << 30);

}  // namespace pw
