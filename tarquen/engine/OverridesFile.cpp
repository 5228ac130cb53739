#include "engine/OverridesFile.h"

#include <hsa/core/cfg.h>
#include <hsa/port/cstring.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>

namespace {

constexpr size_t kLineChars = 1024;

}  // namespace

bool OverridesFile_readLines(Corvane::IFC::CSetFilePath::File which, std::vector<std::array<std::wstring, 3>>& lines) {
  lines.clear();
  // No settings folder, no file: the search would report the variable as an error of the run
  // (an import makes a model too) and fall back to the current folder.
  std::wstring folders;
  if (hsaSystem_getCfgVar(folders, L"IFCDIR_SETTING") != 0 || folders.find_first_not_of(L';') == std::wstring::npos)
    return false;
  CString path;
  if (!Corvane::IFC::CSetFilePath::Find(which, Corvane::IFC::CMapping::SchemeIfc2x3, false, path)) return false;
  CStdioFile file;
  if (!file.Open(path.GetString(), CFile::modeRead | CFile::typeText)) return false;
  CString line;
  while (file.ReadString(line)) {
    // Longer lines are not supported by the file's format.
    const std::wstring text = std::wstring(line.GetString()).substr(0, kLineChars);
    if (text.empty() || text[0] == L'#') continue;
    std::array<std::wstring, 3> fields;
    size_t start = 0, count = 0;
    for (size_t comma; count < 2 && (comma = text.find(L',', start)) != std::wstring::npos; start = comma + 1)
      fields[count++] = text.substr(start, comma - start);
    if (count < 2) continue;
    fields[2] = text.substr(start);
    for (auto& f : fields) f = pw::Trim(f);
    lines.push_back(std::move(fields));
  }
  return true;
}
