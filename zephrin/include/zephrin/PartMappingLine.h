#pragma once
// The columns of a line of the part-mapping setting file: part family, part and IFC class, each of
// the first two ended by one tab, the class the rest of the line. Every tab ends a column, so an
// empty column (the part-mapping dialog saves one as two tabs in a row) moves no other; a column
// the line lacks is empty.

#include <string_view>

namespace Corvane::IFC {

struct PartMappingLine {
  std::wstring_view family, part, cls;
};

inline PartMappingLine PartMappingLine_split(std::wstring_view line) {
  PartMappingLine columns;
  const std::size_t first = line.find(L'\t');
  columns.family = line.substr(0, first);
  if (first == std::wstring_view::npos) return columns;
  const std::size_t second = line.find(L'\t', first + 1);
  columns.part = line.substr(first + 1, second == std::wstring_view::npos ? second : second - first - 1);
  if (second != std::wstring_view::npos) columns.cls = line.substr(second + 1);
  return columns;
}

}  // namespace Corvane::IFC
