// The export context: one pooled record per export run with the settings the exporter reads.
#include <orlund/ExportContext.h>

#include <cstring>

#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <tarquen/TarquenApi.h>

#include "ContextClass.h"

namespace {

// One class descriptor shared by all export contexts. Records are drawn from it and pooled back
// into it.
vnclassdescr g_exportContextClass{};

// Maps the postal list index k to its field in the address block. This order sets the order of
// `personAddress->postal`.
constexpr int kPostalFields[kVNIfcPostalLists] = {VNIfcAddress_label,  VNIfcAddress_line1,  VNIfcAddress_postalBox,
                                                  VNIfcAddress_town,   VNIfcAddress_region, VNIfcAddress_postalCode,
                                                  VNIfcAddress_country};

// Null text gives a null list, so a field that is not supplied stays empty.
vnwstringlist* NewText(const wchar_t* text) {
  vnwstringlist* list = nullptr;
  if (text) hsaVNWStringList_constructFromWideCharString(&list, text);
  return list;
}

// The field is a fixed-width UTF-16 buffer of `units` code units, converted to a wide string
// first.
vnwstringlist* NewText(const char16_t* field, size_t units) { return NewText(VNIfcText_get(field, units).c_str()); }

// Frees each list, then the array itself, which was allocated with `new[]`.
void FreeLists(vnwstringlist** lists, int count) {
  for (int k = 0; k < count; ++k) hsaVNWStringList_free(&lists[k]);
  delete[] lists;
}

// Takes the pointer by reference so the settings field is nulled after the free.
void FreePersonAddress(VNIfcPersonAddress*& address) {
  if (!address) return;
  if (address->postal) FreeLists(address->postal, kVNIfcPostalLists);
  if (address->telecom) FreeLists(address->telecom, kVNIfcTelecomLists);
  delete address;
  address = nullptr;
}

// Writes the texts into consecutive slots starting at `first`, so the list order must match the
// slot order. Each old list is freed before it is replaced, and a null text leaves its slot empty.
void ReplaceTexts(VNIfcExportSettings* s, int first, std::initializer_list<const wchar_t*> texts) {
  int k = first;
  for (const wchar_t* text : texts) {
    hsaVNWStringList_free(&s->texts[k]);
    s->texts[k++] = NewText(text);
  }
}

// Each telecom entry is 65 code units. The entries count as present if any of them has a non-empty
// first unit.
bool AnyTelecom(const char16_t (*telecom)[65]) {
  if (!telecom) return false;
  for (int k = 0; k < kVNIfcTelecomLists; ++k)
    if (telecom[k][0]) return true;
  return false;
}

}  // namespace

vnclassdescr* VNIfcExporter_initContextClass() {
  return VNIfcApp_fillContextClass(g_exportContextClass, sizeof(VNIfcExportContext));
}

// Also closes the display-name cache that `VNIfcExporter_createContext` opens.
void VNIfcExporter_releaseContextClass() {
  VNIfcApp_releaseContextClass(g_exportContextClass);
  VNIfcDataGroup_closeDisplayNameCache();
  g_exportContextClass.active = 0;
}

VNIfcExportContext* VNIfcExporter_createContext() {
  auto* context = static_cast<VNIfcExportContext*>(hsaVNEntityClass_newRecord(&g_exportContextClass));
  if (!context) return nullptr;
  VNIfcExportSettings& s = context->settings;
  // The parser is built first because the model is constructed from it.
  s.parser = VNTarquenParser_construct();
  s.model = VNTarquenModel_construct(s.parser);
  s.maxFacetLength = 0.0;
  s.tolerance = 1000.0;
  s.useDataGroupGuid = true;
  s.schema = 2;
  s.useModelView = true;
  s.outputWritten = false;
  s.textsLeftOut = 0;
  VNIfcDataGroup_openDisplayNameCache();
  return context;
}

// Walks the whole `next` chain. Each record's parser, model, texts and address are freed, and the
// record is returned to the pool for reuse. If the pool refuses it, the record is freed outright.
// The caller's pointer is then nulled.
int VNIfcExporter_freeContext(VNIfcExportContext** context) {
  if (!context) return HSA_ERROR;
  VNIfcExportContext* record = *context;
  while (record) {
    VNIfcExportContext* next = record->next;
    VNIfcExportSettings& s = record->settings;
    VNTarquenModel_free(&s.model);
    VNTarquenParser_free(&s.parser);
    for (vnwstringlist*& text : s.texts) hsaVNWStringList_free(&text);
    FreePersonAddress(s.personAddress);
    if (hsaVNEntityClass_addToScrapYard(&g_exportContextClass, record) != HSA_SUCCESS) hsaVNEntityClass_freeMem(record);
    record = next;
  }
  *context = nullptr;
  return 0;
}

VNIfcExportSettings* VNIfcExporter_getSettings(VNIfcExportContext* context) {
  return context ? &context->settings : nullptr;
}

// A null settings pointer gives -1.
int32_t VNIfcExporter_getSchema(const VNIfcExportSettings* settings) { return settings ? settings->schema : -1; }

namespace {
// Generic setter through a pointer to member. It returns HSA_ERROR when the settings pointer is
// null and 0 otherwise.
template <class T>
int Store(VNIfcExportSettings* settings, T VNIfcExportSettings::*field, T value) {
  if (!settings) return HSA_ERROR;
  settings->*field = value;
  return 0;
}
}  // namespace

int VNIfcExporter_setMaxFacetLength(VNIfcExportSettings* settings, double length) {
  return Store(settings, &VNIfcExportSettings::maxFacetLength, length);
}
int VNIfcExporter_setTolerance(VNIfcExportSettings* settings, double tolerance) {
  return Store(settings, &VNIfcExportSettings::tolerance, tolerance);
}
int VNIfcExporter_setSpaces3D(VNIfcExportSettings* settings, bool on) {
  return Store(settings, &VNIfcExportSettings::spaces3D, on);
}
int VNIfcExporter_setOverrideDataGroups(VNIfcExportSettings* settings, bool on) {
  return Store(settings, &VNIfcExportSettings::overrideDataGroups, on);
}
int VNIfcExporter_setZip(VNIfcExportSettings* settings, bool on) {
  return Store(settings, &VNIfcExportSettings::zip, on);
}
int VNIfcExporter_setUseGcs(VNIfcExportSettings* settings, bool on) {
  return Store(settings, &VNIfcExportSettings::useGcs, on);
}
int VNIfcExporter_setUseDataGroupGuid(VNIfcExportSettings* settings, bool on) {
  return Store(settings, &VNIfcExportSettings::useDataGroupGuid, on);
}
int VNIfcExporter_setLogProblemElements(VNIfcExportSettings* settings, bool on) {
  return Store(settings, &VNIfcExportSettings::logProblemElements, on);
}

// The schema and the model-view choice are always set together.
int VNIfcExporter_setSchema(VNIfcExportSettings* settings, int32_t schema, bool useModelView) {
  if (!settings) return HSA_ERROR;
  settings->schema = schema;
  settings->useModelView = useModelView;
  return 0;
}

int VNIfcExporter_setFileInfo(VNIfcExportSettings* settings, const wchar_t* outputPath, const wchar_t* applicationName,
                              const wchar_t* author, const wchar_t* organization, const wchar_t* authorization,
                              const wchar_t* comment) {
  if (!settings) return HSA_ERROR;
  // Six consecutive text slots are filled, starting at the output-path slot.
  ReplaceTexts(settings, VNIfcExportText_outputPath,
               {outputPath, applicationName, author, organization, authorization, comment});
  return 0;
}

// True for a null block or when every postal field is empty. Telecom entries are not checked.
bool VNIfcExporter_isAddressEmpty(const VNIfcAddressBlock* address) {
  if (!address) return true;
  for (int field : kPostalFields)
    if (address->fields[field][0]) return false;
  return true;
}

int VNIfcExporter_setPersonInfo(VNIfcExportSettings* settings, const wchar_t* firstName, const wchar_t* lastName,
                                const wchar_t* organization, const wchar_t* identifier, const wchar_t* middleNames,
                                const wchar_t* prefixTitles, const wchar_t* suffixTitles,
                                const VNIfcAddressBlock* address, const char16_t (*telecom)[65]) {
  if (!settings) return HSA_ERROR;
  // Seven consecutive text slots are filled, starting at the first-name slot.
  ReplaceTexts(settings, VNIfcExportText_firstName,
               {firstName, lastName, organization, identifier, middleNames, prefixTitles, suffixTitles});
  FreePersonAddress(settings->personAddress);
  // `FreePersonAddress` has already nulled the address, so with no address block the telecom
  // entries are ignored and no address is kept.
  if (!address) return 0;
  settings->personAddress = new VNIfcPersonAddress;
  // Postal lists are built only when some postal field has text. The telecom lists below are built
  // only when some telecom entry has text.
  if (!VNIfcExporter_isAddressEmpty(address)) {
    settings->personAddress->postal = new vnwstringlist*[kVNIfcPostalLists];
    for (int k = 0; k < kVNIfcPostalLists; ++k)
      settings->personAddress->postal[k] = NewText(address->fields[kPostalFields[k]], 65);
  }
  if (AnyTelecom(telecom)) {
    settings->personAddress->telecom = new vnwstringlist*[kVNIfcTelecomLists];
    for (int k = 0; k < kVNIfcTelecomLists; ++k) settings->personAddress->telecom[k] = NewText(telecom[k], 65);
  }
  return 0;
}
