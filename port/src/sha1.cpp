#include "sha1.h"

#include <cstring>

namespace pw::detail {
namespace {
inline std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline std::uint32_t Choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
inline std::uint32_t Parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
inline std::uint32_t Majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return (b & c) | (d & (b | c)); }

// One round; the caller turns the roles of the five words instead of moving them.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t), std::uint32_t K>
inline void Round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                  std::uint32_t w) {
  e += Rol(a, 5) + F(b, c, d) + K + w;
  b = Rol(b, 30);
}

// Twenty rounds of one function, five at a time so that the roles come round again.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t), std::uint32_t K>
inline void Rounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                   const std::uint32_t* w) {
  for (int i = 0; i < 20; i += 5) {
    Round<F, K>(a, b, c, d, e, w[i]);
    Round<F, K>(e, a, b, c, d, w[i + 1]);
    Round<F, K>(d, e, a, b, c, w[i + 2]);
    Round<F, K>(c, d, e, a, b, w[i + 3]);
    Round<F, K>(b, c, d, e, a, w[i + 4]);
  }
}
}  // namespace

// A name is hashed per exported instance: the rounds go without a branch or a move per round.
void Sha1::Block(const std::uint8_t* p) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t{p[4 * i]} << 24) | (std::uint32_t{p[4 * i + 1]} << 16) | (std::uint32_t{p[4 * i + 2]} << 8) |
           p[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
  Rounds<Choose, 0x5A827999u>(a, b, c, d, e, w);
  Rounds<Parity, 0x6ED9EBA1u>(a, b, c, d, e, w + 20);
  Rounds<Majority, 0x8F1BBCDCu>(a, b, c, d, e, w + 40);
  Rounds<Parity, 0xCA62C1D6u>(a, b, c, d, e, w + 60);
  h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e;
}

void Sha1::Update(const std::uint8_t* data, std::size_t n) {
  bytes_ += n;
  while (n > 0) {
    const std::size_t take = n < 64 - used_ ? n : 64 - used_;
    std::memcpy(buf_ + used_, data, take);
    used_ += take, data += take, n -= take;
    if (used_ == 64) Block(buf_), used_ = 0;
  }
}

void Sha1::Final(std::uint8_t digest[20]) {
  const std::uint64_t bits = bytes_ * 8;
  // 0x80 and the zeros up to 8 bytes before a block's end, in one piece (a name is hashed per
  // exported instance).
  std::uint8_t pad[64] = {0x80};
  Update(pad, used_ < 56 ? 56 - used_ : 120 - used_);
  std::uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Update(len, 8);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
}

}  // namespace pw::detail
