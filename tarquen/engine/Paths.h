// The model's file path: folder and file name kept apart, ".ifc" added to a
// name without extension.
#pragma once

#include <string>

struct SplitPath {
  std::wstring directory;  // without a trailing separator; empty for a bare name
  std::wstring fileName;   // name and extension
};

SplitPath SplitModelPath(const wchar_t* path);
// Copies into a model path buffer (1,024 characters), cut at 1,023.
void CopyPathText(wchar_t* buffer, const std::wstring& text);
std::wstring JoinModelPath(const wchar_t* directory, const wchar_t* fileName);
