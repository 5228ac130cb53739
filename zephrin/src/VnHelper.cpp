/*
 * Helpers the exporter calls on host elements: an angle split into degrees, minutes, seconds and
 * millionths, a 22-character IFC global id written as GUID text, an element colour as RGB
 * fractions, one configuration switch cached until the host resets, and visibility tests.
 * Visibility first asks a framework label, and only when the label is no compound form or form
 * type does it walk the element chain and its components for a displayed level.
 */
#include <zephrin/VnHelper.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/level.h>
#include <hsa/core/model.h>
#include <hsa/core/reset.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/port/crt.h>
#include <hsa/port/guid.h>

#include "GeoAngle.h"

namespace Corvane::IFC::detail {

// Each part is cut, not rounded, and carries the angle's sign: -12.5 gives {-12, -30, 0, 0}.
void ToCompoundPlaneAngle(double degrees, int out[4]) {
  double a = std::fabs(degrees);
  const double d = std::trunc(a);
  a = (a - d) * 60;
  const double m = std::trunc(a);
  a = (a - m) * 60;
  const double s = std::trunc(a);
  a = (a - s) * 1e6;
  const double u = std::trunc(a);
  const int sign = degrees < 0 ? -1 : 1;
  out[0] = sign * static_cast<int>(d);
  out[1] = sign * static_cast<int>(m);
  out[2] = sign * static_cast<int>(s);
  out[3] = sign * static_cast<int>(u);
}

}  // namespace Corvane::IFC::detail

namespace {

// Cut, not rounded, after 12 decimals.
double Fraction(unsigned char byte) { return static_cast<double>(static_cast<uint64_t>(byte / 255.0 * 1e12)) / 1e12; }

bool ReadSwitch(const wchar_t* name) {
  std::wstring value;
  // An undefined variable counts as on; a defined one is on unless it reads as zero.
  if (hsaSystem_getCfgVar(value, name) != HSA_SUCCESS) return true;
  return _wtoi(value.c_str()) != 0;
}

// Read on first use in a host session.
std::optional<bool> g_ignoreConstructionElems;
void ForgetSwitches() { g_ignoreConstructionElems.reset(); }
// Registered at load, so each host reset makes the next call read the switch again.
const hsa::ResetHookRegistration g_forgetSwitches(&ForgetSwitches);

}  // namespace

extern "C" {

bool vnhelper_IFC2GUID(const char* globalId, char* out) {
  if (!globalId || !out) return false;
  std::wstring text;
  for (const char* c = globalId; *c; ++c) {
    if (text.size() > 22) return false;
    text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
  }
  GUID guid;
  if (!pw::Ifc22ToGuid(text, &guid)) return false;
  // Writes 36 characters and a terminator, so out must hold at least 37 chars.
  std::snprintf(out, 37, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned long>(guid.Data1),
                static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return true;
}

void vnhelper_GetRBGFractions(int colour, int level, PlxModelRef* model, DPoint3d* rgb) {
  if (!rgb) return;
  // A colour of -1 takes the element colour of the given level.
  if (colour == -1) colour = hsaLevel_getElementColor(model, static_cast<uint32_t>(level));
  RgbColorDef bytes;
  if (hsaColor_elementColorToRGB(colour, hsaModelRef_getActive(), &bytes, nullptr, false) != HSA_SUCCESS) {
    *rgb = DPoint3d{0, 0, 0};
    return;
  }
  *rgb = DPoint3d{Fraction(bytes.red), Fraction(bytes.green), Fraction(bytes.blue)};
}

bool vnhelper_config_IgnoreConstructionElems() {
  if (!g_ignoreConstructionElems) g_ignoreConstructionElems = ReadSwitch(L"IFC_EXP_IgnoreConctructionElems");
  return *g_ignoreConstructionElems;
}

bool vnhelper_isOnVisibleLevel(const KCElementDescr* element) {
  // Follows the chain by next and descends into components, so one element on a displayed level
  // anywhere makes the whole descriptor visible.
  for (const KCElementDescr* e = element; e; e = e->next) {
    bool shown = false;
    if (hsaLevel_getDisplay(&shown, e->modelRef, e->el.level) == HSA_SUCCESS && shown) return true;
    if (e->components && vnhelper_isOnVisibleLevel(e->components)) return true;
  }
  return false;
}

bool vnhelper_isVisibleForExport(const KCElementDescr* element) {
  vnlabel* label = nullptr;
  if (element && hsaVNLabel_getFromElement(&label, element) != HSA_SUCCESS) hsaVNLabel_free(&label);
  const bool visible = vnhelper_isVisibleForExportLabelled(element, label);
  hsaVNLabel_free(&label);
  return visible;
}

bool vnhelper_isVisibleForExportLabelled(const KCElementDescr* element, const vnlabel* label) {
  // A label of compound form or form type makes the element visible regardless of its levels.
  if (label && (hsaVNLabel_isCompoundForm(label) || hsaVNLabel_isFormType(label))) return true;
  return vnhelper_isOnVisibleLevel(element);
}

}  // extern "C"

std::wstring vnhelper_FirstText(const vnwstringlist* list) {
  const wchar_t* text = hsaVNWStringList_getFirst(list);
  return text ? text : L"";
}

std::wstring vnhelper_LabelPartName(const vnlabel* label, bool family) {
  // Read in place: every exported element asks, some twice.
  const wchar_t* name = hsaVNLabel_getName(label, family);
  return name ? name : L"";
}
