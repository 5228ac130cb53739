// Stand-ins for the system's own types used by the demonstration extension
// manifest (demo_extensions.def): enough to show declarations, default
// bodies, overrides and owned members.
#pragma once

#include <string>
#include <vector>

using DemoResult = int;  // 0 success, 32768 failure

struct DemoListModel {
  std::vector<std::string> trace;  // which bodies ran, in order
};
struct DemoBrepList;
struct DemoTransform;

// An owned id list released by its own function (counted by the tests).
struct DemoIdList {
  std::vector<long> ids;
};
DemoIdList* DemoIdList_new();
void DemoIdList_free(DemoIdList* list);
// The library's own state, reached through calls: its data is bound within the library, so a
// program using an exported variable directly would see a copy of its own.
int& DemoIdListsFreed();
// Bodies that ran and have no other visible effect.
std::vector<std::string>& DemoTrace();
