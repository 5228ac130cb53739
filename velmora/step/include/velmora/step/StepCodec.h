#pragma once
// Wide host text to the narrow text that the STEP toolkit keeps and writes, and
// back. Every caller passes code page 65001 (UTF-8); 0 and 1 (the current and
// the system code page) are UTF-8 here as well, any other page fails.
//
// A failure is not signalled apart: the result is an error text
// ("ERROR: wcs2ifc_Encode", "ERROR: wcs2ifc_Decode") that ends up where the
// text was meant to go. A code point UTF-8 cannot carry (a surrogate, above
// U+10FFFF) and an invalid UTF-8 sequence become U+FFFD.

#include <string>

#include <hsa/port/text.h>
#include <hsa/port/wstring.h>

std::string wcs2ifc_Encode(const wchar_t* text, unsigned codePage);
std::string& wcs2ifc_Encode(std::string& out, const wchar_t* text, unsigned codePage);
// Host text as the toolkit's UTF-8 text; a null text is empty.
inline std::string wcs2ifc_Utf8(const wchar_t* text) { return wcs2ifc_Encode(text ? text : L"", CP_UTF8); }
inline std::string wcs2ifc_Utf8(const WString& text) { return wcs2ifc_Utf8(text.c_str()); }
inline std::string wcs2ifc_Utf8(const std::wstring& text) { return wcs2ifc_Utf8(text.c_str()); }
WString wcs2ifc_Decode(const char* text, unsigned codePage);
WString& wcs2ifc_Decode(WString& out, const char* text, unsigned codePage);
// The toolkit's UTF-8 text as host text; a null text is empty.
inline std::wstring wcs2ifc_Wide(const char* text) {
  WString decoded = wcs2ifc_Decode(text ? text : "", CP_UTF8);
  return decoded;  // its text moved out, not measured and copied again
}
