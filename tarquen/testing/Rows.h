// Property rows held by a test and destroyed with their rows at its end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/port/text.h>

namespace tarquen::testing {

struct ListDeleter {
  void operator()(ListModel* list) const { hsaListModel_destroy(list, true); }
};
using Rows = std::unique_ptr<ListModel, ListDeleter>;

// Each row as its first `columns` cells joined by "|": "type|item|name|value|value type|set|guid"
// for the seven columns of the export rows (an eighth: "|xpath").
inline std::vector<std::string> RowLines(ListModel* rows, int columns = 7) {
  std::vector<std::string> out;
  for (int r = 0; r < hsaListModel_getRowCount(rows); ++r) {
    std::string line;
    for (int c = 0; c < columns; ++c) {
      const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, r, c));
      if (c) line.append("|");
      if (text) line.append(pw::ToUtf8(text));
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace tarquen::testing
