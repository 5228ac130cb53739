/*
 * Converts GUIDs between their struct fields, a 16-byte big-endian array, the 8-4-4-4-12
 * hexadecimal text and a 22-character text over a 64-symbol alphabet, and provides Windows-style
 * create, to-string, from-string and free calls on top of these conversions. GuidToBytes and
 * GuidFromBytes fix the byte order: the hex text is written and parsed through that array, and the
 * 22-character writer packs the fields in the same order. Random GUIDs come from getrandom, and
 * name-based ones from SHA-1 over a fixed namespace followed by the name; both are stamped with
 * version and variant bits. Strings returned by UuidToStringW are allocated with malloc and are
 * released by RpcStringFreeW.
 */
#include "hsa/port/guid.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <type_traits>
#include <sys/random.h>
#include <uuid/uuid.h>

#include "hsa/port/sha1.h"

namespace pw {

std::array<std::uint8_t, 16> GuidToBytes(const GUID& g) {
  std::array<std::uint8_t, 16> b{};
  // Data1 goes out most significant byte first, so 0x12345678 becomes 12 34 56 78 and the text
  // shows its digits in their natural order.
  b[0] = static_cast<std::uint8_t>(g.Data1 >> 24);
  b[1] = static_cast<std::uint8_t>(g.Data1 >> 16);
  b[2] = static_cast<std::uint8_t>(g.Data1 >> 8);
  b[3] = static_cast<std::uint8_t>(g.Data1);
  b[4] = static_cast<std::uint8_t>(g.Data2 >> 8);
  b[5] = static_cast<std::uint8_t>(g.Data2);
  b[6] = static_cast<std::uint8_t>(g.Data3 >> 8);
  b[7] = static_cast<std::uint8_t>(g.Data3);
  std::memcpy(&b[8], g.Data4, 8);
  return b;
}

GUID GuidFromBytes(const std::uint8_t* b) {
  GUID g{};
  // A null array yields the all-zero GUID rather than a failure.
  if (!b) return g;
  g.Data1 = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  g.Data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  g.Data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
  std::memcpy(g.Data4, b + 8, 8);
  return g;
}

namespace {

std::string PlainLower(const GUID& g) {
  const auto b = GuidToBytes(g);
  char text[37];
  // uuid_unparse_lower writes 36 characters plus a terminator, which fills text exactly.
  uuid_unparse_lower(b.data(), text);
  return text;
}

// Each hexadecimal digit's value by its character below 0x80; 16 for every other character.
constexpr std::array<std::uint8_t, 0x80> kHexDigits = [] {
  std::array<std::uint8_t, 0x80> v{};
  v.fill(16);
  for (int c = '0'; c <= '9'; ++c) v[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) v[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) v[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  return v;
}();

// Exactly 8-4-4-4-12 hexadecimal digits: the bytes in the order of their digits.
bool ParsePlain(std::wstring_view t, GUID* out) {
  if (t.size() != 36 || t[8] != L'-' || t[13] != L'-' || t[18] != L'-' || t[23] != L'-') return false;
  // Offset of each byte's first digit, skipping the dashes at 8, 13, 18 and 23; for example, byte
  // 4 starts at 9, just past the first dash.
  static constexpr std::uint8_t kByteAt[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
  const auto digit = [](wchar_t c) -> unsigned {
    return c >= 0 && c < 0x80 ? kHexDigits[static_cast<std::size_t>(c)] : 16;
  };
  std::uint8_t b[16];
  for (std::size_t k = 0; k < 16; ++k) {
    const unsigned high = digit(t[kByteAt[k]]), low = digit(t[kByteAt[k] + 1u]);
    // A non-hex character maps to 16, so one test on the OR of both digits rejects either one.
    if ((high | low) > 15) return false;
    b[k] = static_cast<std::uint8_t>(high << 4 | low);
  }
  *out = GuidFromBytes(b);
  return true;
}

constexpr char kIfcAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";

// The 22 characters of the GlobalId text, into `out`: two digits of the top byte (its upper two bits
// the first), then ten of each 60-bit part below it.
template <class Char>
void WriteIfc22(const GUID& g, Char* out) {
  // hi holds the first eight bytes and lo the last eight, in the same big-endian order as
  // GuidToBytes.
  const std::uint64_t hi = std::uint64_t{g.Data1} << 32 | std::uint64_t{g.Data2} << 16 | g.Data3;
  std::uint64_t lo = 0;
  for (const std::uint8_t byte : g.Data4) lo = lo << 8 | byte;
  const auto put = [out](std::uint64_t v, int first, int count) {
    for (int i = first + count - 1; i >= first; --i, v >>= 6) out[i] = static_cast<Char>(kIfcAlphabet[v & 63]);
  };
  constexpr std::uint64_t kLow60 = (std::uint64_t{1} << 60) - 1;
  // 8 + 60 + 60 bits cover all 128. The top byte fills two 6-bit characters, so the first
  // character is at most 3, which DecodeIfc22 requires.
  put(hi >> 56, 0, 2);
  put((hi << 4 | lo >> 60) & kLow60, 2, 10);
  put(lo & kLow60, 12, 10);
}

int IfcDigit(wchar_t c) {
  // Only characters 1 to 0x7F are looked up, and excluding 0 keeps strchr from matching the
  // terminator.
  const char* p = c > 0 && c < 0x80 ? std::strchr(kIfcAlphabet, static_cast<char>(c)) : nullptr;
  return p ? static_cast<int>(p - kIfcAlphabet) : -1;
}

template <class Char>
bool DecodeIfc22(std::basic_string_view<Char> text, GUID* guid) {
  if (!guid || text.size() != 22) return false;
  // 22 digits of 6 bits each make 132 bits. Limiting the first digit to 0..3 makes the value fit
  // in 128 bits, the reverse of WriteIfc22's packing.
  unsigned __int128 v = 0;
  for (std::size_t i = 0; i < 22; ++i) {
    // A byte of a multi-byte character is no digit (nor negative).
    const int d = IfcDigit(static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(text[i])));
    if (d < 0 || (i == 0 && d > 3)) return false;
    v = (v << 6) | static_cast<unsigned>(d);
  }
  std::uint8_t b[16];
  // The last byte takes the lowest 8 bits, which restores the big-endian order.
  for (int i = 15; i >= 0; --i) {
    b[i] = static_cast<std::uint8_t>(v & 0xFF);
    v >>= 8;
  }
  *guid = GuidFromBytes(b);
  return true;
}

}  // namespace

std::wstring GuidToString(const GUID& g, bool braces) {
  std::string s = PlainLower(g);
  if (braces) {
    // Only the braced form is upper-cased; the plain form stays lower case.
    for (auto& c : s)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
    s = "{" + s + "}";
  }
  return std::wstring(s.begin(), s.end());
}

bool GuidFromString(std::wstring_view text, GUID* guid) {
  if (!guid) return false;
  if (!text.empty() && text.front() == L'{') {
    // A lone "{" or a missing closing brace fails here. Any other malformed text falls to
    // ParsePlain's length and digit checks.
    if (text.size() < 2 || text.back() != L'}') return false;
    text = text.substr(1, text.size() - 2);
  }
  return ParsePlain(text, guid);
}

std::wstring GuidToIfc22(const GUID& g) {
  // The text is preset to 22 characters so that WriteIfc22 can store by index.
  std::wstring out(22, L'0');
  WriteIfc22(g, out.data());
  return out;
}

std::string GuidToIfc22Utf8(const GUID& g) {
  std::string out(22, '0');
  WriteIfc22(g, out.data());
  return out;
}

Ifc22Chars GuidToIfc22Chars(const GUID& g) {
  Ifc22Chars out;
  WriteIfc22(g, out.data());
  return out;
}

bool Ifc22ToGuid(std::wstring_view text, GUID* guid) { return DecodeIfc22(text, guid); }

bool Ifc22ToGuid(std::string_view text, GUID* guid) { return DecodeIfc22(text, guid); }

}  // namespace pw

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  std::uint8_t b[16];
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than requested or be interrupted, so the loop refills from
  // the count already received and retries on EINTR.
  while (got < sizeof b) {
    const ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    got += static_cast<std::size_t>(n);
  }
  // Through GuidFromBytes these land in Data3's top nibble and the top bits of Data4[0].
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  *guid = pw::GuidFromBytes(b);
  return S_OK;
}

RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text) {
  if (!uuid || !text) return RPC_S_INVALID_STRING_UUID;
  const std::wstring s = pw::GuidToString(*uuid, false);
  // The buffer is allocated with malloc to match the free in RpcStringFreeW.
  auto* out = static_cast<wchar_t*>(std::malloc((s.size() + 1) * sizeof(wchar_t)));
  if (!out) return RPC_S_OUT_OF_MEMORY;
  std::wmemcpy(out, s.c_str(), s.size() + 1);
  *text = out;
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* text) {
  if (text) {
    std::free(*text);
    *text = nullptr;
  }
  return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(const wchar_t* text, UUID* uuid) {
  if (!uuid) return RPC_S_INVALID_STRING_UUID;
  // A null text gives the nil GUID and success.
  if (!text) {
    *uuid = GUID{};
    return RPC_S_OK;
  }
  // The text must be NUL-terminated. Unlike GuidFromString, braces are not stripped, so braced
  // text fails.
  return pw::ParsePlain(text, uuid) ? RPC_S_OK : RPC_S_INVALID_STRING_UUID;
}

GUID SkyrnUtil_GUIDfromName(const char* text) {
  // A null name hashes the same as the empty name.
  const std::string_view name = text ? text : "";
  static constexpr std::uint8_t kNamespace[16] = {0x6f, 0x1a, 0x3c, 0x52, 0x9d, 0x0e, 0x5b, 0x7a,
                                                  0x8c, 0x41, 0x2e, 0x9b, 0x7d, 0x03, 0xa8, 0xf5};
  constexpr std::size_t kShort = 512;
  std::uint8_t digest[20];
  // Names longer than kShort would not fit the stack message, so they take the incremental Update
  // path instead.
  if (name.size() <= kShort) {
    // A name per exported instance: namespace and name hashed in one piece, the padding behind them.
    std::uint8_t message[sizeof kNamespace + kShort + 72];
    std::memcpy(message, kNamespace, sizeof kNamespace);
    std::memcpy(message + sizeof kNamespace, name.data(), name.size());
    pw::Sha1::Digest(message, sizeof kNamespace + name.size(), digest);
  } else {
    pw::Sha1 sha;
    sha.Update(kNamespace, sizeof kNamespace);
    sha.Update(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    sha.Final(digest);
  }
  // The same stamping as CoCreateGuid, with version 5; digest bytes 16 to 19 are dropped because
  // GuidFromBytes reads only 16.
  digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0F) | 0x50);  // version 5
  digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3F) | 0x80);
  return pw::GuidFromBytes(digest);
}
