// SHA-1 for name-based GUIDs (not for security). Blocks go through the processor's SHA instructions
// where it has them (chosen once per process), else through portable code: the same digests either way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw {

// Hashes `blocks` blocks of 64 bytes at p into the five state words.
using Sha1Blocks = void (*)(std::uint32_t state[5], const std::uint8_t* p, std::size_t blocks);

class Sha1 {
 public:
  Sha1();  // the processor's blocks where it has them
  explicit Sha1(Sha1Blocks blocks) : blocks_(blocks) {}

  void Update(const std::uint8_t* data, std::size_t n);
  void Final(std::uint8_t digest[20]);

  static void PortableBlocks(std::uint32_t state[5], const std::uint8_t* p, std::size_t blocks);
  // The blocks through the processor's SHA instructions; null where the processor or the build lacks them.
  static Sha1Blocks NativeBlocks();

 private:
  Sha1Blocks blocks_;
  std::uint32_t h_[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::uint8_t buf_[128];  // the bytes short of a block; the padding may take two
  std::size_t used_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace pw
