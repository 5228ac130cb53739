/*
 * Keeps configuration variables in H().cfg as name → (value, level) pairs. Every successful define
 * or undefine increments cfgRevision, so a caller can detect any change by comparing the revision
 * it saw last.
 */
#include <hsa/core/cfg.h>

#include <hsa/port/text.h>

#include <string_view>

#include <hsa/core/internal/state.h>

using hsa::core::H;

StatusInt hsaSystem_getCfgVar(wchar_t* value, const wchar_t* name, int maxChars) {
  if (!name) return HSA_ERROR;
  auto it = H().cfg.find(std::wstring_view(name));
  if (it == H().cfg.end()) return HSA_ERROR;
  // A null `value` or a non-positive maxChars makes the call a pure existence test; otherwise the
  // value is truncated to maxChars.
  if (value && maxChars > 0) pw::CopyTruncUtf16(value, static_cast<size_t>(maxChars), it->second.first.c_str());
  return HSA_SUCCESS;
}

StatusInt hsaSystem_getCfgVar(std::wstring& value, const wchar_t* name) {
  if (!name) return HSA_ERROR;
  auto it = H().cfg.find(std::wstring_view(name));
  if (it == H().cfg.end()) return HSA_ERROR;
  value = it->second.first;
  return HSA_SUCCESS;
}

StatusInt hsaSystem_getCfgVarLevel(int* level, const wchar_t* name) {
  if (!name) return HSA_ERROR;
  auto it = H().cfg.find(std::wstring_view(name));
  if (it == H().cfg.end()) return HSA_ERROR;
  if (level) *level = it->second.second;
  return HSA_SUCCESS;
}

StatusInt hsaSystem_defineCfgVar(const wchar_t* name, const wchar_t* value, int level) {
  // Levels are limited to 0..7. A null value defines an empty one, and redefining a name
  // overwrites it.
  if (!name || !*name || level < 0 || level > 7) return HSA_ERROR;
  H().cfg[name] = {value ? value : L"", level};
  ++H().cfgRevision;
  return HSA_SUCCESS;
}

StatusInt hsaSystem_undefineCfgVar(const wchar_t* name) {
  // erase returns the number removed, so an unknown name fails and leaves the revision unchanged.
  if (!name || !H().cfg.erase(name)) return HSA_ERROR;
  ++H().cfgRevision;
  return HSA_SUCCESS;
}

std::uint64_t hsaSystem_getCfgRevision() { return H().cfgRevision; }
