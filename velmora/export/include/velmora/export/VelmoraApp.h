#pragma once
// The library's application object; it holds no export state. Beside it the
// fixed tables the library makes when it is loaded.

#include <set>
#include <string>

#include <hsa/port/app.h>

class CVelmoraApp : public CWinApp {
 public:
  CVelmoraApp();
  BOOL InitInstance() override;
};

// Catalog paths of the frame dimensions that tell door (window) type objects
// apart, in code-unit order.
const std::set<std::wstring>& DoorFrameParameters();
const std::set<std::wstring>& WindowFrameParameters();
