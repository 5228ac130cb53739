// GUIDs: random ones, text forms, name-based ones and the 22-character IFC
// form. Byte order: the fields of GUID are numbers; "RFC 4122 order" is
// Data1, Data2, Data3 big-endian followed by Data4.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "hsa/port/types.h"

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using UUID = GUID;
using RPC_STATUS = long;
using RPC_WSTR = wchar_t*;

inline constexpr RPC_STATUS RPC_S_OK = 0;
inline constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
inline constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// A random version-4 GUID from getrandom. S_OK, else E_FAIL with *guid
// untouched (a failure is reported, never turned into a weak value).
HRESULT CoCreateGuid(GUID* guid);

// Lower-case "8-4-4-4-12", no braces; *text freed with RpcStringFreeW.
RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text);
RPC_STATUS RpcStringFreeW(RPC_WSTR* text);  // sets *text to null
// Exactly "8-4-4-4-12" hexadecimal, either case, nothing else;
// RPC_S_INVALID_STRING_UUID otherwise (uuid untouched). Null text gives the
// nil GUID, as on the host.
RPC_STATUS UuidFromStringW(const wchar_t* text, UUID* uuid);

// Version 5 (SHA-1) GUID of the UTF-8 name in the project's fixed namespace
// 6f1a3c52-9d0e-5b7a-8c41-2e9b7d03a8f5; a null name is the empty name.
GUID SkyrnUtil_GUIDfromName(const char* name);

namespace pw {

std::array<std::uint8_t, 16> GuidToBytes(const GUID& guid);  // RFC 4122 order
GUID GuidFromBytes(const std::uint8_t* bytes);               // 16 bytes, RFC 4122 order

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case) when braces, else the
// lower-case plain form. Parsing accepts either case, braces optional (both
// or none); false (guid untouched) for anything else.
std::wstring GuidToString(const GUID& guid, bool braces);
bool GuidFromString(std::wstring_view text, GUID* guid);

// The IFC GlobalId text: alphabet "0-9 A-Z a-z _ $", one character of 2 bits
// then 21 of 6 bits over the bytes in RFC 4122 order. Decoding rejects other
// lengths, characters and a first character above 3.
std::wstring GuidToIfc22(const GUID& guid);
// The same text in UTF-8, that is in its ASCII characters.
std::string GuidToIfc22Utf8(const GUID& guid);
// The same characters without a string, for a GlobalId made per written instance.
using Ifc22Chars = std::array<char, 22>;
Ifc22Chars GuidToIfc22Chars(const GUID& guid);
bool Ifc22ToGuid(std::wstring_view text, GUID* guid);
// The same of the text in UTF-8, as a file's GlobalId is read.
bool Ifc22ToGuid(std::string_view text, GUID* guid);

}  // namespace pw
