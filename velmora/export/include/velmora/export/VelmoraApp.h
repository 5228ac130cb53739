#pragma once
// The library's application object; it holds no export state.

#include <hsa/port/app.h>

class CVelmoraApp : public CWinApp {
 public:
  CVelmoraApp();
  BOOL InitInstance() override;
};
