#include <hsa/core/internal/ojson.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using hsa::core::AllocateSmallBlock;
using hsa::core::FreeSmallBlock;
using hsa::core::kLargestSmallBlock;

struct Live {
  unsigned char* block;
  size_t bytes;
  unsigned char mark;
};

bool Intact(const Live& l) {
  for (size_t k = 0; k < l.bytes; ++k)
    if (l.block[k] != l.mark) return false;
  return true;
}

// Blocks of every size, small and large, taken and given back in random order across many slabs:
// no live block shares a byte with another (each keeps what was written into it).
TEST(SmallBlocks, LiveBlocksKeepTheirBytes) {
  std::mt19937 rng(62);
  std::vector<Live> live;
  for (int round = 0; round < 40000; ++round) {
    if (!live.empty() && rng() % 3 == 0) {
      const size_t at = rng() % live.size();
      ASSERT_TRUE(Intact(live[at])) << "block of " << live[at].bytes << " bytes, round " << round;
      FreeSmallBlock(live[at].block, live[at].bytes);
      live[at] = live.back();
      live.pop_back();
    } else {
      const size_t bytes = rng() % (kLargestSmallBlock + 64);
      auto* block = static_cast<unsigned char*>(AllocateSmallBlock(bytes));
      ASSERT_NE(block, nullptr);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
      const auto mark = static_cast<unsigned char>(round);
      std::memset(block, mark, bytes);
      live.push_back({block, bytes, mark});
    }
  }
  for (const Live& l : live) {
    EXPECT_TRUE(Intact(l)) << "block of " << l.bytes << " bytes";
    FreeSmallBlock(l.block, l.bytes);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// A block given back serves the next request that rounds to its size.
TEST(SmallBlocks, FreedBlockServesItsSize) {
  void* block = AllocateSmallBlock(40);
  FreeSmallBlock(block, 40);
  EXPECT_EQ(AllocateSmallBlock(33), block);
  FreeSmallBlock(block, 33);
  void* larger = AllocateSmallBlock(48);
  EXPECT_NE(larger, block);
  FreeSmallBlock(larger, 48);
}
#endif

}  // namespace
