// SHA-1 for name-based GUIDs (not for security). Blocks go through the processor's SHA instructions
// where it has them (chosen once per process), else through portable code: the same digests either way.
#pragma once

#include <array>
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
  // The digest of the n bytes at message in one piece; the padding is written behind them, where
  // message has room for 72 bytes more.
  static void Digest(std::uint8_t* message, std::size_t n, std::uint8_t digest[20]);
  static void Digest(Sha1Blocks blocks, std::uint8_t* message, std::size_t n, std::uint8_t digest[20]);

  static void PortableBlocks(std::uint32_t state[5], const std::uint8_t* p, std::size_t blocks);
  // The blocks through the processor's SHA instructions; null where the processor or the build lacks them.
  static Sha1Blocks NativeBlocks();

 private:
  // 0x80, zeros and the length in bits behind the used bytes at p; the bytes to hash (64 or 128).
  static std::size_t Pad(std::uint8_t* p, std::size_t used, std::uint64_t bytes);
  static void Put(const std::uint32_t h[5], std::uint8_t digest[20]);

  static constexpr std::array<std::uint32_t, 5> kStart = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                                          0xC3D2E1F0u};
  Sha1Blocks blocks_;
  std::array<std::uint32_t, 5> h_ = kStart;
  std::uint8_t buf_[128];  // the bytes short of a block; the padding may take two
  std::size_t used_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace pw
