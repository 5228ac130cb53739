// The rule lines of the export and import overrides files: "set, property, value" per line.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <zephrin/SetFilePath.h>

// The lines of the overrides file in file order, each as three fields stripped of blanks ("#"
// comments and lines of fewer fields left out; a last line without line break counts whole);
// false when there is no settings folder or no file.
bool OverridesFile_readLines(Corvane::IFC::CSetFilePath::File file, std::vector<std::array<std::wstring, 3>>& lines);
