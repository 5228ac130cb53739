#pragma once
// Configuration variables: name (case counts), value (possibly empty), level 0-7.
// "Undefined" and "defined but empty" are different answers everywhere.
#include <hsa/core/status.h>

#include <cstdint>
#include <string>

inline constexpr int HSA_CFG_LEVEL_USER = 6;  // level of new definitions

// 0 when defined: copies at most maxChars - 1 UTF-16 units, terminated (null value = existence
// test); HSA_ERROR when undefined, value untouched.
HSA_HOST_API StatusInt hsaSystem_getCfgVar(wchar_t* value, const wchar_t* name, int maxChars = 1024);
HSA_HOST_API StatusInt hsaSystem_getCfgVar(std::wstring& value, const wchar_t* name);
HSA_HOST_API StatusInt hsaSystem_getCfgVarLevel(int* level, const wchar_t* name);
HSA_HOST_API StatusInt hsaSystem_defineCfgVar(const wchar_t* name, const wchar_t* value,
                                              int level = HSA_CFG_LEVEL_USER);
HSA_HOST_API StatusInt hsaSystem_undefineCfgVar(const wchar_t* name);
// Grows with every definition or removal of a variable and every host reset: what a caller
// worked out from the variables stands while this keeps the value it had then.
HSA_HOST_API std::uint64_t hsaSystem_getCfgRevision();
