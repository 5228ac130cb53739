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
extern int g_demoIdListsFreed;
// Bodies that ran and have no other visible effect.
extern std::vector<std::string> g_demoTrace;
