#include "hsa/port/sha1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::uint8_t digest[20]) {
  std::string hex;
  for (int i = 0; i < 20; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// The digest of message fed in pieces of `piece` bytes, in hexadecimal.
std::string Hex(pw::Sha1 sha, const std::string& message, std::size_t piece) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(message.data());
  for (std::size_t at = 0; at < message.size(); at += piece) sha.Update(p + at, std::min(piece, message.size() - at));
  std::uint8_t digest[20];
  sha.Final(digest);
  return Hex(digest);
}

// The digest of message in one piece, the padding written behind it; null blocks: the process's choice.
std::string OnePiece(pw::Sha1Blocks blocks, const std::string& message) {
  std::vector<std::uint8_t> room(message.begin(), message.end());
  room.resize(message.size() + 72, 0xEE);
  std::uint8_t digest[20];
  if (blocks)
    pw::Sha1::Digest(blocks, room.data(), message.size(), digest);
  else
    pw::Sha1::Digest(room.data(), message.size(), digest);
  return Hex(digest);
}

// Bytes that differ from word to word and block to block.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + i / 64 * 7 + 1);
  return s;
}

// The process's choice (null), the portable blocks and the processor's where it has them.
std::vector<pw::Sha1Blocks> EveryPath() {
  std::vector<pw::Sha1Blocks> paths = {nullptr, &pw::Sha1::PortableBlocks};
  if (pw::Sha1Blocks native = pw::Sha1::NativeBlocks()) paths.push_back(native);
  return paths;
}

pw::Sha1 Streaming(pw::Sha1Blocks blocks) { return blocks ? pw::Sha1(blocks) : pw::Sha1(); }

TEST(Sha1, KnownDigestsOnEveryPath) {
  struct Case {
    std::string message;
    const char* digest;
  } const cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases)
    for (pw::Sha1Blocks path : EveryPath()) {
      EXPECT_EQ(Hex(Streaming(path), c.message, c.message.size() + 1), c.digest);
      EXPECT_EQ(OnePiece(path, c.message), c.digest);
    }
}

// The processor's blocks against the portable ones, bit for bit, at the lengths where the padding
// changes (a byte short of the length field, at it, at a block's end) and on names as the export hashes
// them behind the 16 bytes of the GUID namespace; fed whole, in pieces that cross the blocks, and in one
// piece with the padding written behind it.
TEST(Sha1, EveryPathGivesThePortableDigestWhateverThePieces) {
  const std::string space(16, '\x6f');
  std::vector<std::string> messages;
  for (std::size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000}) messages.push_back(Pattern(n));
  for (const char* name : {"IfcPropertySet.Pset_WallCommon.0000000010080000000001",
                           "IfcRelDefinesByProperties.Example_Location.0000000010080000000001", "IfcWall.Wall-1.",
                           "IfcRelAggregates.Storey \xC3\x84 1.3R$2YxRE9JARXOr0iguq2O"})
    messages.push_back(space + name);
  for (const std::string& message : messages) {
    const std::string portable = Hex(pw::Sha1(&pw::Sha1::PortableBlocks), message, message.size() + 1);
    for (pw::Sha1Blocks path : EveryPath()) {
      for (std::size_t piece :
           {std::size_t{1}, std::size_t{16}, std::size_t{63}, std::size_t{64}, std::size_t{65}, message.size() + 1})
        EXPECT_EQ(Hex(Streaming(path), message, piece), portable) << message.size() << " bytes in pieces of " << piece;
      EXPECT_EQ(OnePiece(path, message), portable) << message.size() << " bytes in one piece";
    }
  }
}

// Where the system lists the SHA instructions among the processor's flags, they are taken.
TEST(Sha1, TheProcessorsInstructionsAreFoundWhereItHasThem) {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line) && line.rfind("flags", 0) != 0) {}
  if ((line + ' ').find(" sha_ni ") == std::string::npos) GTEST_SKIP() << "the processor lists no SHA instructions";
  EXPECT_NE(pw::Sha1::NativeBlocks(), nullptr);
}

}  // namespace
