#include <velmora/export/VelmoraApp.h>

CVelmoraApp::CVelmoraApp() : CWinApp(L"Velmora") {}

BOOL CVelmoraApp::InitInstance() { return CWinApp::InitInstance(); }

namespace {
CVelmoraApp theApp;
}  // namespace
