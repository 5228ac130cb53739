#pragma once
// Resource files (JSON "*.rsc"): raw resources, message lists, command tables, dialogs, types.
#include <hsa/core/status.h>
#include <cstdint>

struct HsaRscFile;
using RscFileHandle = HsaRscFile*;

inline constexpr int HSA_RSC_READ = 0;
inline constexpr int HSA_RSC_READWRITE = 1;
inline constexpr int HSA_RSC_QUERY_FILETYPE = 9;  // hsaResource_queryFile
inline constexpr int HSA_RSC_QUERY_SIZE = 1;      // hsaResource_query

// Null path: the calling application's own resource file.
HSA_HOST_API StatusInt hsaResource_openFile(RscFileHandle* handle, const wchar_t* path, int mode);
// Creates an empty resource file (replaces one).
HSA_HOST_API StatusInt hsaResource_createFile(const wchar_t* path, const wchar_t* title, uint32_t fileType);
HSA_HOST_API StatusInt hsaResource_queryFile(void* value, RscFileHandle handle, int query);
// A copy of the resource's bytes, or null; free with hsaResource_free.
HSA_HOST_API void* hsaResource_load(RscFileHandle handle, uint32_t type, int32_t id);
HSA_HOST_API StatusInt hsaResource_query(void* value, void* resource, int query);
// Writes the (changed) copy back / removes the resource; read-write files only.
HSA_HOST_API StatusInt hsaResource_write(void* resource);
HSA_HOST_API StatusInt hsaResource_delete(void* resource);
// Fails when (type, id) exists.
HSA_HOST_API StatusInt hsaResource_add(RscFileHandle handle, uint32_t type, int32_t id, const void* data, uint32_t size,
                                       int = 0);
HSA_HOST_API void hsaResource_free(void* resource);
HSA_HOST_API StatusInt hsaResource_closeFile(RscFileHandle handle);
// Text `number` of message list `listId` (handle null = the caller's file); HSA_ERROR and an
// empty buffer when absent. The buffer holds at least 1,024 units.
HSA_HOST_API StatusInt hsaResource_loadFromStringList(wchar_t* buffer, RscFileHandle handle, int listId, int number);
