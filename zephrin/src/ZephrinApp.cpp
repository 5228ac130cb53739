#include <zephrin/ZephrinApp.h>

#include "State.h"

namespace Corvane::IFC {

CZephrinApp::CZephrinApp() : CWinApp(L"Zephrin") {}

CZephrinApp::~CZephrinApp()
{
    ExitInstance();
}

CZephrinApp& TheZephrinApp() { return State::App(); }

}  // namespace Corvane::IFC
