#pragma once
// The preferences file "orlundprefs.rsc": one host resource holding the byte images of the export
// and import records back to back. Loaded once at start-up, saved before every export and import.
#include <cstddef>
#include <cstdint>

#include <orlund/Records.h>

inline constexpr uint32_t kVNIfcPrefsFileType = 800012;
inline constexpr uint32_t kVNIfcPrefsResourceType = 0x62727857;  // "brxW"
inline constexpr int32_t kVNIfcPrefsResourceId = 1000001;
inline constexpr size_t kVNIfcPrefsRecordSize = sizeof(exportinfo) + sizeof(importinfo);
static_assert(kVNIfcPrefsRecordSize == 11584);

// The image last read or written.
extern unsigned char g_preferencesRecord[kVNIfcPrefsRecordSize];
// Import debug values: a toggle (0 or 8) and an instance number (0 when undefined).
extern int32_t g_debugEntityIdAsPart;
extern int32_t g_debugOnlyEntityId;

// 0, or 32768 without a preferences folder or file. A missing, wrongly sized or damaged record
// leaves both records as they were.
int VNIfcPrefs_load();
// 0, or 32768 without a folder or an existing file (the save never creates it).
int VNIfcPrefs_save();
void VNIfcPrefs_applyImportOverrides();
// A defined variable whose value reads as the integer 0 sets the field to 0, as 1 sets it to 8;
// anything else leaves it.
void VNIfcPrefs_getCfgToggle(const wchar_t* name, int32_t* field);
// The path of the preferences file (false when no folder variable gives one).
bool VNIfcPrefs_getFilePath(std::wstring& path);
// Checks an image before it is used: terminates every text field at its last character and
// answers whether its numbers are sound (finite doubles, IFC version 0-2, view definition 0-5).
bool VNIfcPrefs_validateImage(unsigned char* image, size_t size);

// New-design-file callback: reason 1 (a design was opened) resets the default output path.
void VNIfcPrefs_onNewDesignFile(const wchar_t* fileName, int reason);
