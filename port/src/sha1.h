// SHA-1 for name-based GUIDs (not for security).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::detail {

class Sha1 {
 public:
  void Update(const std::uint8_t* data, std::size_t n);
  void Final(std::uint8_t digest[20]);

 private:
  void Block(const std::uint8_t* p);
  std::uint32_t h_[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::uint8_t buf_[64] = {};
  std::size_t used_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace pw::detail
