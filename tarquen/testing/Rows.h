// Property rows held by a test and destroyed with their rows at its end.
#pragma once

#include <memory>

#include <hsa/core/list.h>

namespace tarquen::testing {

struct ListDeleter {
  void operator()(ListModel* list) const { hsaListModel_destroy(list, true); }
};
using Rows = std::unique_ptr<ListModel, ListDeleter>;

}  // namespace tarquen::testing
