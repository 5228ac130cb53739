#pragma once
// Loading of property-provider libraries by name (the Windows calls the system makes), from
// trusted locations only: never a search of the current folder or the loader's path.
#include <hsa/core/status.h>
#include <hsa/port/types.h>

#include <cstdarg>
#include <cstdint>

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HINSTANCE = HMODULE;
using HLOCAL = void*;
// void (*)() so that casting to the real signature draws no warning.
using FARPROC = void (*)();

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x0400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;

// A full path (the file and every folder above it not writable by others), or a bare name looked
// up in the folders of VNDIR_HSAAPPS (";"-separated, absolute ones only) as given, with ".so" and
// as "lib" + name + ".so"; a trailing ".dll" becomes ".so". Other relative paths fail
// (ERROR_ACCESS_DENIED). dlopen with RTLD_NOW | RTLD_LOCAL; every attempt is journalled (kind
// "library": name, path, result, error).
HSA_HOST_API HMODULE LoadLibraryW(const wchar_t* name);
// dlsym; null with ERROR_PROC_NOT_FOUND and the loader's text.
HSA_HOST_API FARPROC GetProcAddress(HMODULE module, const char* procName);
// Libraries are never unloaded (providers live until the process ends); TRUE for a module.
HSA_HOST_API BOOL FreeLibrary(HMODULE module);

// The calling thread's last error of these calls.
HSA_HOST_API DWORD GetLastError();
HSA_HOST_API void SetLastError(DWORD code);
// FORMAT_MESSAGE_FROM_SYSTEM only: the text of the last error when messageId is its code (the
// loader's text or "not found in the application folder"), else a fixed text of the known codes;
// 0 with ERROR_MR_MID_NOT_FOUND for others. With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is a
// wchar_t** receiving text freed by LocalFree; otherwise `size` counts UTF-16 units. Answers
// the number of characters written, without the terminator.
HSA_HOST_API DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId, wchar_t* buffer,
                                  DWORD size, va_list* arguments);
// Frees a FormatMessageW buffer; answers null.
HSA_HOST_API HLOCAL LocalFree(HLOCAL memory);
