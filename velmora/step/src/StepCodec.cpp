/*
 * Converts between wide host text and the UTF-8 text of the toolkit. Each function first checks
 * the text and the code page and otherwise returns its error text. The two-argument forms write
 * into a caller's string, and the one-argument Decode is built on its two-argument form.
 */
#include <velmora/step/StepCodec.h>

#include <hsa/port/text.h>

namespace {

// CP_ACP and CP_OEMCP are accepted and converted as UTF-8 as well.
bool IsUtf8Page(unsigned codePage) { return codePage == CP_UTF8 || codePage == CP_ACP || codePage == CP_OEMCP; }

}  // namespace

std::string& wcs2ifc_Encode(std::string& out, const wchar_t* text, unsigned codePage) {
  if (!text || !IsUtf8Page(codePage)) {
    out = "ERROR: wcs2ifc_Encode";
    return out;
  }
  // Into the room `out` has: a caller that keeps it allocates nothing.
  pw::AssignToUtf8(out, text);
  return out;
}

std::string wcs2ifc_Encode(const wchar_t* text, unsigned codePage) {
  if (!text || !IsUtf8Page(codePage)) return "ERROR: wcs2ifc_Encode";
  return pw::ToUtf8(text);
}

WString& wcs2ifc_Decode(WString& out, const char* text, unsigned codePage) {
  if (!text || !IsUtf8Page(codePage)) {
    out = L"ERROR: wcs2ifc_Decode";
    return out;
  }
  out = pw::FromUtf8(text);
  return out;
}

WString wcs2ifc_Decode(const char* text, unsigned codePage) {
  WString out;
  wcs2ifc_Decode(out, text, codePage);
  return out;
}
