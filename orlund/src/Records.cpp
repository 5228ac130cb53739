// The published settings records: their defaults and the export variables read at start-up.
#include <orlund/Records.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <hsa/core/cfg.h>
#include <hsa/framework/ids.h>
#include <hsa/platform.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>
#include <orlund/ExportDriver.h>
#include <orlund/Messages.h>

exportinfo g_exportInfo{};
importinfo g_importInfo{};
propertysetinfo g_propertySetInfo{};
address g_address{};

// Fills a fixed UTF-16 field. The field is zeroed, the text is truncated to the field's width and
// converted, and at most units-1 code units are copied, so the last unit always stays a
// terminator.
void VNIfcText_set(char16_t* field, size_t units, const wchar_t* text) {
  if (!field || units == 0) return;
  std::memset(field, 0, units * sizeof(char16_t));
  std::wstring copy(units, L'\0');
  pw::CopyTruncUtf16(copy.data(), units, text);
  const std::u16string u16 = pw::ToU16(copy.c_str());
  std::memcpy(field, u16.data(), std::min(u16.size(), units - 1) * sizeof(char16_t));
}

// Stops at the first zero or at units, so a field filled to its end is still read within bounds.
std::wstring VNIfcText_get(const char16_t* field, size_t units) {
  if (!field) return {};
  size_t n = 0;
  while (n < units && field[n]) ++n;
  return pw::FromU16(std::u16string_view(field, n));
}

// Linear map between scale position and tolerance; scaleOfTolerance below is its inverse. For
// example, position 0 gives 6225, and tolerance 1000 gives (1000-6225)/-1.225 ≈ 4265.3.
double VNIfcExport_toleranceOfScale(double position) { return 6225.0 - 1.225 * position; }
double VNIfcExport_scaleOfTolerance(double tolerance) { return (tolerance - 6225.0) / -1.225; }

namespace {

std::wstring ProductName() {
  WString name;
  // If the variable cannot be read, the name is empty.
  if (Corvane::PlxPlatform::ConfigurationManager::GetVariable(name, L"_KRCD_PRODUCT_NAME", 6) != HSA_SUCCESS) return {};
  return name;
}

void SetMessageText(char16_t* field, size_t units, int number) {
  VNIfcText_set(field, units, VNIfcApp_loadMessage(number).c_str());
}
// N is deduced from the array, so the copy is bounded by the field's own size.
template <size_t N>
void SetMessageText(char16_t (&field)[N], int number) {
  SetMessageText(field, N, number);
}

// |value| > 0.5 for a defined variable, else the fallback.
uint8_t CfgFlag(const wchar_t* name, bool fallback) {
  double value = 0.0;
  // An unset variable gives the fallback. A set one is read with _wtof, so "yes" reads as 0 and
  // gives 0, while "-1" gives 1.
  if (!VNIfcPrefs_getCfgDouble(name, &value)) return fallback ? 1 : 0;
  return std::fabs(value) > 0.5 ? 1 : 0;
}

}  // namespace

bool VNIfcPrefs_getCfgDouble(const wchar_t* name, double* out) {
  std::wstring value;
  if (!out || hsaSystem_getCfgVar(value, name) != HSA_SUCCESS) return false;
  *out = _wtof(value.c_str());
  return true;
}

bool VNIfcPrefs_getCfgString(const wchar_t* name, wchar_t* out, size_t units) {
  std::wstring value;
  // An empty value counts as unset, so the caller keeps its own default.
  if (!out || units == 0 || hsaSystem_getCfgVar(value, name) != HSA_SUCCESS || value.empty()) return false;
  pw::CopyTruncUtf16(out, units, value.c_str());
  return true;
}

void VNIfcPrefs_setDefaults() {
  exportinfo& e = g_exportInfo;
  std::memset(&e, 0, sizeof e);
  VNIfcText_set(e.applicationName, ProductName().c_str());
  VNIfcText_set(e.authorText, L"Author");
  SetMessageText(e.organizationText, 76);
  VNIfcText_set(e.authorization, L"Administrator");
  VNIfcText_set(e.comment, L"Comments");
  VNIfcExport_setDefaultOutputPath();
  VNIfcText_set(e.projectName, L"Project");
  VNIfcText_set(e.buildingName, L"Building");
  VNIfcText_set(e.siteName, L"Site");
  SetMessageText(e.firstName, 85);
  SetMessageText(e.lastName, 86);
  SetMessageText(e.organization, 89);
  // The person's identifier, middle names and titles stay empty until the user gives them: the
  // IFC2x3 owner history writes what they hold.
  SetMessageText(e.telecom[VNIfcTelecom_email], 77);
  SetMessageText(e.telecom[VNIfcTelecom_telephone], 78);
  SetMessageText(e.personAddress.fields[VNIfcAddress_country], 79);
  SetMessageText(e.personAddress.fields[VNIfcAddress_postalCode], 80);
  SetMessageText(e.personAddress.fields[VNIfcAddress_town], 81);
  SetMessageText(e.personAddress.fields[VNIfcAddress_region], 82);
  SetMessageText(e.personAddress.fields[VNIfcAddress_line1], 83);
  SetMessageText(e.personAddress.fields[VNIfcAddress_line2], 84);
  e.maxFacetLength = 0.0;
  e.toleranceShown = 1000.0;
  e.toleranceScale = kVNIfcDefaultScalePosition;

  std::memset(&g_importInfo, 0, sizeof g_importInfo);

  std::wstring version;
  // Version 2 unless IFC_VERSION names "2x" (0) or "2x2" (1), compared without regard to case; any
  // other value keeps 2.
  e.ifcVersion = 2;
  if (hsaSystem_getCfgVar(version, L"IFC_VERSION") == HSA_SUCCESS) {
    if (_wcsicmp(version.c_str(), L"2x") == 0)
      e.ifcVersion = 0;
    else if (_wcsicmp(version.c_str(), L"2x2") == 0)
      e.ifcVersion = 1;
  }

  std::memset(&g_propertySetInfo, 0, 1024);
}

void VNIfcPrefs_readExportConfig() {
  exportinfo& e = g_exportInfo;
  e.ifcVersion = 2;
  e.maxFacetLength = 0.0;
  // When the variable is unset, getCfgDouble leaves the value untouched, so the 0 set just above
  // remains.
  VNIfcPrefs_getCfgDouble(L"IFC_EXP_MAXFACETLENGTH", &e.maxFacetLength);
  // Compression and 3D spaces default on; data-group override and GCS use default off.
  e.compress = CfgFlag(L"IFC_EXP_COMPRESS", true);
  e.spaces3D = CfgFlag(L"IFC_EXP_3DSPACES", true);
  e.overrideDataGroups = CfgFlag(L"IFC_EXP_OVRDG", false);
  e.useGcs = CfgFlag(L"IFC_EXP_USEGCS", false);

  // The field holds 50 characters: a longer IFC_EXP_SYSTEM is cut there, never run past it.
  wchar_t system[51];
  if (VNIfcPrefs_getCfgString(L"IFC_EXP_SYSTEM", system, 51)) {
    VNIfcText_set(e.applicationName, system);
    // A configured system name replaces the product name and version entirely.
    return;
  }
  wchar_t version[256];
  std::wstring name = ProductName();
  // The version string is appended with no separator, and the result is bounded to 49 characters
  // before being stored.
  if (hsaVNSystem_getVNVersionString(version, 256) == HSA_SUCCESS) name += version;
  VNIfcText_set(e.applicationName, VNIfcApp_bounded(name, 49).c_str());
}
