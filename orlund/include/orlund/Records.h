#pragma once
// The four settings records the plug-in publishes to the host's dialog manager. The export and
// import records are also the byte image of the preferences file, so their layouts are a stored
// format: little-endian, naturally aligned, texts as zero-terminated UTF-16 fields; bytes not
// named are reserved and hold zero.
#include <cstddef>
#include <cstdint>
#include <string>

// Eight texts of 65 characters: 0 (no label), 1 address line 1, 2 address line 2, 3 postal box,
// 4 town, 5 region, 6 postal code, 7 country.
struct VNIfcAddressBlock {
  char16_t fields[8][65];
};
static_assert(sizeof(VNIfcAddressBlock) == 1040);

enum VNIfcAddressField : int {
  VNIfcAddress_label = 0,
  VNIfcAddress_line1 = 1,
  VNIfcAddress_line2 = 2,
  VNIfcAddress_postalBox = 3,
  VNIfcAddress_town = 4,
  VNIfcAddress_region = 5,
  VNIfcAddress_postalCode = 6,
  VNIfcAddress_country = 7,
};

enum VNIfcTelecomField : int { VNIfcTelecom_telephone = 0, VNIfcTelecom_email = 3 };

// View definitions of an export; 3 and above run the IFC4 engine.
enum VNIfcViewDefinition : int32_t {
  VNIfcView_custom = 0,
  VNIfcView_cobie = 1,
  VNIfcView_coordination2 = 2,
  VNIfcView_ifc4Reference = 3,
  VNIfcView_ifc4DesignTransfer = 4,
  VNIfcView_ifc4DesignTransferBSplines = 5,
};

struct exportinfo {
  double maxFacetLength;          // host units
  double toleranceShown;          // when IFC_EXP_TOLERANCE is defined
  double toleranceScale;          // slider position p: tolerance 6225.0 - 1.225 p
  uint8_t compress;               // start-up value of IFC_EXP_COMPRESS
  uint8_t spaces3D;               //
  uint8_t overrideDataGroups;     //
  uint8_t reserved1B;             //
  int32_t zip;                    //
  uint8_t dataGroupGuid;          // set before every export
  uint8_t useGcs;                 //
  uint8_t reserved22[6];          //
  char16_t outputPath[1024];      //
  char16_t applicationName[51];   // "System" header row
  char16_t authorText[31];        // dialog text only
  char16_t organizationText[31];  // dialog text only
  char16_t authorization[31];     //
  char16_t projectName[65];       //
  char16_t buildingName[31];      //
  char16_t siteName[65];          //
  char16_t comment[256];          //
  uint8_t reservedC8A[2];         //
  VNIfcAddressBlock buildingAddress;
  VNIfcAddressBlock siteAddress;
  char16_t firstName[31];
  char16_t lastName[31];
  char16_t organization[31];
  char16_t identifier[31];
  char16_t middleNames[31];
  char16_t prefixTitles[31];
  char16_t suffixTitles[31];
  uint8_t reserved165E[2];
  int32_t role;  // IFC actor role enumeration order
  VNIfcAddressBlock personAddress;
  char16_t telecom[5][65];  // 0 telephone, 3 e-mail
  uint8_t reserved1CFE[2];
  uint8_t logProblemElements;
  uint8_t reserved1D01[3];
  int32_t ifcVersion;  // 0 IFC2x, 1 IFC2x2, 2 IFC2x3
  int32_t viewDefinition;
  int32_t cobieSpreadsheet;
  int32_t spreadsheetOption1;
  int32_t spreadsheetOption2;
  int32_t optimise;
  char16_t spreadsheetPath[1024];
  uint8_t reserved251C[4];
};

static_assert(offsetof(exportinfo, maxFacetLength) == 0x0000);
static_assert(offsetof(exportinfo, toleranceShown) == 0x0008);
static_assert(offsetof(exportinfo, toleranceScale) == 0x0010);
static_assert(offsetof(exportinfo, compress) == 0x0018);
static_assert(offsetof(exportinfo, spaces3D) == 0x0019);
static_assert(offsetof(exportinfo, overrideDataGroups) == 0x001A);
static_assert(offsetof(exportinfo, zip) == 0x001C);
static_assert(offsetof(exportinfo, dataGroupGuid) == 0x0020);
static_assert(offsetof(exportinfo, useGcs) == 0x0021);
static_assert(offsetof(exportinfo, outputPath) == 0x0028 && sizeof(exportinfo::outputPath) == 2048);
static_assert(offsetof(exportinfo, applicationName) == 0x0828 && sizeof(exportinfo::applicationName) == 102);
static_assert(offsetof(exportinfo, authorText) == 0x088E && sizeof(exportinfo::authorText) == 62);
static_assert(offsetof(exportinfo, organizationText) == 0x08CC && sizeof(exportinfo::organizationText) == 62);
static_assert(offsetof(exportinfo, authorization) == 0x090A && sizeof(exportinfo::authorization) == 62);
static_assert(offsetof(exportinfo, projectName) == 0x0948 && sizeof(exportinfo::projectName) == 130);
static_assert(offsetof(exportinfo, buildingName) == 0x09CA && sizeof(exportinfo::buildingName) == 62);
static_assert(offsetof(exportinfo, siteName) == 0x0A08 && sizeof(exportinfo::siteName) == 130);
static_assert(offsetof(exportinfo, comment) == 0x0A8A && sizeof(exportinfo::comment) == 512);
static_assert(offsetof(exportinfo, buildingAddress) == 0x0C8C);
static_assert(offsetof(exportinfo, siteAddress) == 0x109C);
static_assert(offsetof(exportinfo, firstName) == 0x14AC && sizeof(exportinfo::firstName) == 62);
static_assert(offsetof(exportinfo, lastName) == 0x14EA);
static_assert(offsetof(exportinfo, organization) == 0x1528);
static_assert(offsetof(exportinfo, identifier) == 0x1566);
static_assert(offsetof(exportinfo, middleNames) == 0x15A4);
static_assert(offsetof(exportinfo, prefixTitles) == 0x15E2);
static_assert(offsetof(exportinfo, suffixTitles) == 0x1620);
static_assert(offsetof(exportinfo, role) == 0x1660);
static_assert(offsetof(exportinfo, personAddress) == 0x1664);
static_assert(offsetof(exportinfo, telecom) == 0x1A74 && sizeof(exportinfo::telecom) == 650);
static_assert(offsetof(exportinfo, logProblemElements) == 0x1D00);
static_assert(offsetof(exportinfo, ifcVersion) == 0x1D04);
static_assert(offsetof(exportinfo, viewDefinition) == 0x1D08);
static_assert(offsetof(exportinfo, cobieSpreadsheet) == 0x1D0C);
static_assert(offsetof(exportinfo, spreadsheetOption1) == 0x1D10);
static_assert(offsetof(exportinfo, spreadsheetOption2) == 0x1D14);
static_assert(offsetof(exportinfo, optimise) == 0x1D18);
static_assert(offsetof(exportinfo, spreadsheetPath) == 0x1D1C && sizeof(exportinfo::spreadsheetPath) == 2048);
static_assert(sizeof(exportinfo) == 9504);

struct importinfo {
  uint8_t frameOption;  // handed to the importer
  uint8_t reserved01[3];
  int32_t materialForPartFamily;  // toggles: 8 on, 0 off
  int32_t partFamilySymbology;
  int32_t ifcOverride;
  int32_t ignoreStorey;
  char16_t filePath[1026];
  int32_t debugOnlyEntityId;
  int32_t debugEntityIdAsPart;
};

static_assert(offsetof(importinfo, frameOption) == 0x0000);
static_assert(offsetof(importinfo, materialForPartFamily) == 0x0004);
static_assert(offsetof(importinfo, partFamilySymbology) == 0x0008);
static_assert(offsetof(importinfo, ifcOverride) == 0x000C);
static_assert(offsetof(importinfo, ignoreStorey) == 0x0010);
static_assert(offsetof(importinfo, filePath) == 0x0014 && sizeof(importinfo::filePath) == 2052);
static_assert(offsetof(importinfo, debugOnlyEntityId) == 0x0818);
static_assert(offsetof(importinfo, debugEntityIdAsPart) == 0x081C);
static_assert(sizeof(importinfo) == 2080);

// Fields of the property-set dialog; the record is what its type definition names.
struct propertysetinfo {
  char16_t name[256];
  char16_t value[256];  // measure type with the value in parentheses
};
static_assert(offsetof(propertysetinfo, value) == 0x0200 && sizeof(propertysetinfo) == 1024);

// Fields of the address dialog; no code of the plug-in reads them.
struct address {
  VNIfcAddressBlock block;
};
static_assert(sizeof(address) == 1040);

extern exportinfo g_exportInfo;
extern importinfo g_importInfo;
extern propertysetinfo g_propertySetInfo;
extern address g_address;

// Text fields: copied truncated without splitting a character, terminated, the rest of the field
// zero; read up to the terminator or the end of the field, whichever comes first.
void VNIfcText_set(char16_t* field, size_t units, const wchar_t* text);
std::wstring VNIfcText_get(const char16_t* field, size_t units);
template <size_t N>
void VNIfcText_set(char16_t (&field)[N], const wchar_t* text) {
  VNIfcText_set(field, N, text);
}
template <size_t N>
std::wstring VNIfcText_get(const char16_t (&field)[N]) {
  return VNIfcText_get(field, N);
}

// The export tolerance of a slider position and the reverse.
inline constexpr double kVNIfcDefaultScalePosition = 4265.306122448979;
double VNIfcExport_toleranceOfScale(double position);
double VNIfcExport_scaleOfTolerance(double tolerance);

// Defaults of all four records (start-up, before the preferences are read).
void VNIfcPrefs_setDefaults();
// The export variables read at start-up, after the preferences were loaded.
void VNIfcPrefs_readExportConfig();
// _wtof of a defined variable into out (unchanged when undefined).
bool VNIfcPrefs_getCfgDouble(const wchar_t* name, double* out);
// A defined, non-empty variable copied into out (at most units - 1 characters, terminated).
bool VNIfcPrefs_getCfgString(const wchar_t* name, wchar_t* out, size_t units);
