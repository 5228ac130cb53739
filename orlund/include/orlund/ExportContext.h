#pragma once
// The record of one export run: taken from the export context class's pool, filled from the
// export settings record by the export driver and handed to the exporter.
#include <cstdint>

#include <hsa/framework/types.h>
#include <orlund/Records.h>

struct VNTarquenModel;
struct VNTarquenParser;
class PlxModelRef;

// The texts of the export settings, in this order.
enum VNIfcExportText : int {
  VNIfcExportText_outputPath = 0,
  VNIfcExportText_applicationName,
  VNIfcExportText_author,
  VNIfcExportText_organization,
  VNIfcExportText_authorization,
  VNIfcExportText_comment,
  VNIfcExportText_firstName,
  VNIfcExportText_lastName,
  VNIfcExportText_personOrganization,
  VNIfcExportText_identifier,
  VNIfcExportText_middleNames,
  VNIfcExportText_prefixTitles,
  VNIfcExportText_suffixTitles,
  VNIfcExportText_count
};

// Postal lists hold address fields 0, 1, 3, 4, 5, 6 and 7 (address line 2 is not copied).
inline constexpr int kVNIfcPostalLists = 7;
inline constexpr int kVNIfcTelecomLists = 5;

struct VNIfcPersonAddress {
  vnwstringlist** postal = nullptr;   // 7 lists, or null
  vnwstringlist** telecom = nullptr;  // 5 lists, or null
};

struct VNIfcExportSettings {
  double maxFacetLength;
  double tolerance;
  bool spaces3D;
  bool overrideDataGroups;
  bool zip;
  bool useGcs;
  bool useDataGroupGuid;
  vnwstringlist* texts[VNIfcExportText_count];  // each null or one text
  VNIfcPersonAddress* personAddress;            // null when none
  PlxModelRef* problemFile;                     // work file of failing elements, made on the first
  bool logProblemElements;
  int32_t schema;  // 2 IFC2x3, 3 IFC4
  bool useModelView;
  VNTarquenModel* model;
  VNTarquenParser* parser;
  bool outputWritten;  // set by the exporter: the output file was written whole
  int textsLeftOut;    // counted by the walk: no export writes text
};

struct VNIfcExportContext {
  VNIfcExportContext* next;  // the pool's chain
  void* poolWord;
  VNIfcExportSettings settings;
};

inline constexpr int kVNIfcContextPoolSize = 50;

// The export context class: filled once, registered by the application object.
vnclassdescr* VNIfcExporter_initContextClass();
// Compresses and unregisters the class, closes the display-name cache, clears the active flag.
void VNIfcExporter_releaseContextClass();

VNIfcExportContext* VNIfcExporter_createContext();
int VNIfcExporter_freeContext(VNIfcExportContext** context);

VNIfcExportSettings* VNIfcExporter_getSettings(VNIfcExportContext* context);
int32_t VNIfcExporter_getSchema(const VNIfcExportSettings* settings);

int VNIfcExporter_setMaxFacetLength(VNIfcExportSettings* settings, double length);
int VNIfcExporter_setTolerance(VNIfcExportSettings* settings, double tolerance);
int VNIfcExporter_setSpaces3D(VNIfcExportSettings* settings, bool on);
int VNIfcExporter_setOverrideDataGroups(VNIfcExportSettings* settings, bool on);
int VNIfcExporter_setZip(VNIfcExportSettings* settings, bool on);
int VNIfcExporter_setUseGcs(VNIfcExportSettings* settings, bool on);
int VNIfcExporter_setUseDataGroupGuid(VNIfcExportSettings* settings, bool on);
int VNIfcExporter_setSchema(VNIfcExportSettings* settings, int32_t schema, bool useModelView);
int VNIfcExporter_setLogProblemElements(VNIfcExportSettings* settings, bool on);
int VNIfcExporter_setFileInfo(VNIfcExportSettings* settings, const wchar_t* outputPath, const wchar_t* applicationName,
                              const wchar_t* author, const wchar_t* organization, const wchar_t* authorization,
                              const wchar_t* comment);
// The address record is made whenever a block is given.
int VNIfcExporter_setPersonInfo(VNIfcExportSettings* settings, const wchar_t* firstName, const wchar_t* lastName,
                                const wchar_t* organization, const wchar_t* identifier, const wchar_t* middleNames,
                                const wchar_t* prefixTitles, const wchar_t* suffixTitles,
                                const VNIfcAddressBlock* address, const char16_t (*telecom)[65]);
// Fields 0, 1, 3, 4, 5, 6 and 7 all empty.
bool VNIfcExporter_isAddressEmpty(const VNIfcAddressBlock* address);
