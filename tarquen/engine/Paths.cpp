/*
 * Splits a model path into folder and file name, copies path text into fixed buffers, and joins a
 * folder and a name back with a forward slash; every piece is kept below VNTarquenModel_PATH_CHARS
 * characters.
 */
#include "engine/Paths.h"

#include <algorithm>

#include "engine/Model.h"

namespace {

// Each part of a path is kept to the host's path length.
std::wstring Cut(std::wstring text) {
  if (text.size() > VNTarquenModel_PATH_CHARS - 1) text.resize(VNTarquenModel_PATH_CHARS - 1);
  return text;
}

}  // namespace

SplitPath SplitModelPath(const wchar_t* path) {
  const std::wstring text = path ? path : L"";
  const size_t slash = text.find_last_of(L"/\\");
  SplitPath parts;
  std::wstring name;
  if (slash == std::wstring::npos) {
    name = text;
  } else {
    // A separator at index 0 keeps "/" itself as the folder; "a/b" gives folder "a" and name
    // "b.ifc".
    parts.directory = Cut(text.substr(0, slash == 0 ? 1 : slash));
    name = text.substr(slash + 1);
  }
  const size_t dot = name.find_last_of(L'.');
  std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
  std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
  if (extension.empty()) extension = L".ifc";
  // Stem and extension are cut on their own and then once more joined, so a stem at the limit
  // leaves no room for the extension.
  parts.fileName = Cut(Cut(stem) + Cut(extension));
  return parts;
}

void CopyPathText(wchar_t* buffer, const std::wstring& text) {
  const size_t n = std::min(text.size(), static_cast<size_t>(VNTarquenModel_PATH_CHARS - 1));
  std::copy_n(text.c_str(), n, buffer);
  buffer[n] = L'\0';
}

std::wstring JoinModelPath(const wchar_t* directory, const wchar_t* fileName) {
  std::wstring path = directory ? directory : L"";
  if (!path.empty() && path.back() != L'/') path += L'/';
  return path + (fileName ? fileName : L"");
}
