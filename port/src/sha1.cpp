/*
 * Computes SHA-1 digests with one block function chosen once per process: a version using the x86
 * SHA instructions when the processor reports them, otherwise a portable one. Update gathers input
 * into 64-byte blocks and passes whole blocks to the chosen function, while bytes_ counts
 * everything seen. Final pads the buffered tail with 0x80, zeros and the bit length, runs the last
 * one or two blocks and writes the five state words big-endian. The static Digest pads a caller's
 * buffer in place and hashes it in one call, so that buffer needs room for the padding.
 */
#include "hsa/port/sha1.h"

#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#define PW_SHA1_NATIVE 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace pw {
namespace {
// n is 1, 5 or 30 at every call here, so neither shift reaches 32.
inline std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Takes c's bit where b has a 1 and d's where b has a 0, with one fewer operation than (b & c) |
// (~b & d).
inline std::uint32_t Choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
inline std::uint32_t Parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
inline std::uint32_t Majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return (b & c) | (d & (b | c)); }

// One round; the caller turns the roles of the five words instead of moving them.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t), std::uint32_t K>
inline void Round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                  std::uint32_t w) {
  // Only e and b change: e takes the round's sum and becomes the next round's a, and b is rotated
  // in place.
  e += Rol(a, 5) + F(b, c, d) + K + w;
  b = Rol(b, 30);
}

// Twenty rounds of one function, five at a time so that the roles come round again.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t), std::uint32_t K>
inline void Rounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                   const std::uint32_t* w) {
  // After five calls every variable is back in its role, and 20 is a multiple of five, so a to e
  // hold the right words on return.
  for (int i = 0; i < 20; i += 5) {
    Round<F, K>(a, b, c, d, e, w[i]);
    Round<F, K>(e, a, b, c, d, w[i + 1]);
    Round<F, K>(d, e, a, b, c, w[i + 2]);
    Round<F, K>(c, d, e, a, b, w[i + 3]);
    Round<F, K>(b, c, d, e, a, w[i + 4]);
  }
}

#ifdef PW_SHA1_NATIVE
// The target attribute enables the SHA and SSE instructions in these functions only; always_inline
// folds each Group into NiBlocks, which has the same target.
#define PW_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline

// Rounds 4i .. 4i + 3. Lanes hold words high to low: a in the top lane of abcd, the first message
// word in the top lane of its group. prev is the abcd before the previous group (the e of group 0).
template <int I>
PW_SHA_TARGET void Group(__m128i& abcd, __m128i& prev, __m128i (&w)[4], const std::uint8_t* p) {
  __m128i& words = w[I % 4];
  if constexpr (I < 4) {
    const __m128i bigEndian = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
    words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * I)), bigEndian);
  } else {
    words =
        _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(words, w[(I - 3) % 4]), w[(I - 2) % 4]), w[(I - 1) % 4]);
  }
  // Group 0 adds the real e plainly; every later group derives e from the abcd before the previous
  // group (a rotated by 30) with sha1nexte.
  const __m128i e = I == 0 ? _mm_add_epi32(prev, words) : _mm_sha1nexte_epu32(prev, words);
  prev = abcd;
  // I / 5 picks the function and constant: groups 0 to 4 are rounds 0 to 19, and so on.
  abcd = _mm_sha1rnds4_epu32(abcd, e, I / 5);
}

// The fold runs Group<0> to Group<19> in order, the block's 80 rounds.
template <int... I>
PW_SHA_TARGET void Groups(std::integer_sequence<int, I...>, __m128i& abcd, __m128i& prev, __m128i (&w)[4],
                          const std::uint8_t* p) {
  (Group<I>(abcd, prev, w, p), ...);
}

__attribute__((target("sha,sse4.1,ssse3"))) void NiBlocks(std::uint32_t state[5], const std::uint8_t* p,
                                                          std::size_t blocks) {
  // Reversing the four lanes puts state[0], a, in the top lane, as sha1rnds4 expects.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; blocks > 0; --blocks, p += 64) {
    const __m128i abcdBefore = abcd, eBefore = e;
    __m128i w[4];
    __m128i prev = e;
    Groups(std::make_integer_sequence<int, 20>(), abcd, prev, w, p);
    // The last e comes from the abcd before the final group, plus the e before the block.
    e = _mm_sha1nexte_epu32(prev, eBefore);
    abcd = _mm_add_epi32(abcd, abcdBefore);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

bool HasShaInstructions() {
  unsigned a, b, c, d;
  // CPUID leaf 1 reports SSSE3 and SSE4.1 in ECX; leaf 7, subleaf 0 reports SHA in EBX.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}
#endif

Sha1Blocks ChosenBlocks() {
  // A function-local static is set up once, even with several threads, so the CPU check runs at
  // most once.
  static const Sha1Blocks chosen = [] {
    const Sha1Blocks native = Sha1::NativeBlocks();
    return native ? native : &Sha1::PortableBlocks;
  }();
  return chosen;
}

}  // namespace

Sha1::Sha1() : blocks_(ChosenBlocks()) {}

Sha1Blocks Sha1::NativeBlocks() {
#ifdef PW_SHA1_NATIVE
  static const bool has = HasShaInstructions();
  return has ? &NiBlocks : nullptr;
#else
  return nullptr;
#endif
}

// A name is hashed per exported instance: the rounds go without a branch or a move per round.
void Sha1::PortableBlocks(std::uint32_t state[5], const std::uint8_t* p, std::size_t blocks) {
  for (; blocks > 0; --blocks, p += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (std::uint32_t{p[4 * i]} << 24) | (std::uint32_t{p[4 * i + 1]} << 16) |
             (std::uint32_t{p[4 * i + 2]} << 8) | p[4 * i + 3];
    // Each of words 16 to 79 is the XOR of four earlier words rotated left by one.
    for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    Rounds<Choose, 0x5A827999u>(a, b, c, d, e, w);
    Rounds<Parity, 0x6ED9EBA1u>(a, b, c, d, e, w + 20);
    Rounds<Majority, 0x8F1BBCDCu>(a, b, c, d, e, w + 40);
    Rounds<Parity, 0xCA62C1D6u>(a, b, c, d, e, w + 60);
    // The block's result is added to the state it started from.
    state[0] += a, state[1] += b, state[2] += c, state[3] += d, state[4] += e;
  }
}

// Example: used_ 60, n 10. Four bytes complete the buffer, which is hashed; the other six are kept
// and used_ becomes 6.
void Sha1::Update(const std::uint8_t* data, std::size_t n) {
  bytes_ += n;
  if (used_ > 0) {
    const std::size_t take = n < 64 - used_ ? n : 64 - used_;
    std::memcpy(buf_ + used_, data, take);
    used_ += take, data += take, n -= take;
    if (used_ < 64) return;
    blocks_(h_.data(), buf_, 1);
    used_ = 0;
  }
  // Whole blocks straight from the data, the rest kept.
  if (n >= 64) blocks_(h_.data(), data, n / 64);
  // n & ~63 is where the whole blocks end; the remaining n % 64 bytes, possibly none, are kept.
  std::memcpy(buf_, data + (n & ~std::size_t{63}), n % 64);
  used_ = n % 64;
}

std::size_t Sha1::Pad(std::uint8_t* p, std::size_t used, std::uint64_t bytes) {
  // Example: used 55 gives end 64, with 0x80 at 55, no zeros and the length in 56 to 63. Used 56
  // gives end 128, with zeros in 57 to 119. Up to 72 bytes past used are written.
  const std::size_t end = used % 64 < 56 ? used / 64 * 64 + 64 : used / 64 * 64 + 128;
  p[used] = 0x80;
  std::memset(p + used + 1, 0, end - 8 - used - 1);
  const std::uint64_t bits = bytes * 8;
  // The bit length is stored big-endian in the last eight bytes.
  for (int i = 0; i < 8; ++i) p[end - 8 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  return end;
}

void Sha1::Put(const std::uint32_t h[5], std::uint8_t digest[20]) {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
}

// Pad appends to the kept tail in buf_, and the result is one or two blocks.
void Sha1::Final(std::uint8_t digest[20]) {
  blocks_(h_.data(), buf_, Pad(buf_, used_, bytes_) / 64);
  Put(h_.data(), digest);
}

// The whole message is in the buffer, so n serves as both the tail length and the total length. h
// starts from kStart, not from any object's state.
void Sha1::Digest(Sha1Blocks blocks, std::uint8_t* message, std::size_t n, std::uint8_t digest[20]) {
  std::array<std::uint32_t, 5> h = kStart;
  blocks(h.data(), message, Pad(message, n, n) / 64);
  Put(h.data(), digest);
}

void Sha1::Digest(std::uint8_t* message, std::size_t n, std::uint8_t digest[20]) {
  Digest(ChosenBlocks(), message, n, digest);
}

}  // namespace pw
