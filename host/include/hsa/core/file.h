#pragma once
// Files and paths.
#include <hsa/core/status.h>
#include <string>

// Output buffers of these calls hold at least MAX_PATH (260) units; longer results are
// truncated there (never overrun).
inline constexpr int HSA_FILE_BUFFER = 260;

// 0 when the file exists: directly, then in the folders of `searchVariable` (";"-separated);
// `defaultExtension` (".x" or "x") is added when the name has none. Full path into `found`.
HSA_HOST_API StatusInt hsaFile_find(wchar_t* found, const wchar_t* path, const wchar_t* searchVariable,
                                    const wchar_t* defaultExtension, int = 0);
// As _wsplitpath; the extension without its dot. Each output may be null.
HSA_HOST_API StatusInt hsaFile_parseName(const wchar_t* path, wchar_t* device, wchar_t* folder, wchar_t* name,
                                         wchar_t* extension);
// Joined with "/", "." before the extension.
HSA_HOST_API StatusInt hsaFile_buildName(wchar_t* out, const wchar_t* device, const wchar_t* folder,
                                         const wchar_t* name, const wchar_t* extension);
// Creates "<base><n><ext>" exclusively (first free n) in the folder of `folderVariable`, or in the
// private temporary folder when it is undefined.
HSA_HOST_API StatusInt hsaFile_create(wchar_t* out, const wchar_t* baseName, const wchar_t* folderVariable,
                                      const wchar_t* extension);
// Creates the folder with missing parents.
HSA_HOST_API StatusInt hsaFile_mkdir(const wchar_t* path);

class HSA_HOST_API CvFileName {
 public:
  // 0 also when the file is absent.
  static StatusInt CvDeleteFile(const wchar_t* path, bool = false);
  // The folder with a trailing separator ("" when none).
  static std::wstring GetDirectoryName(const wchar_t* path);
  static std::wstring AppendToPath(const wchar_t* folder, const wchar_t* name);
  static std::wstring AppendExtension(const wchar_t* path, const wchar_t* extension);
};
