/*
 * Defines the module's single CWinApp object and two fixed sets of attribute paths, one for door
 * frames and one for window and louver frames, which the accessor functions return by reference.
 */
#include <velmora/export/VelmoraApp.h>

CVelmoraApp::CVelmoraApp() : CWinApp(nullptr) {}

BOOL CVelmoraApp::InitInstance() { return CWinApp::InitInstance(); }

namespace {
// The one application object, constructed during static initialisation.
CVelmoraApp theApp;

const std::set<std::wstring> doorFrameParameters = {
    L"ArchDoor/Frame/@depth",
    L"ArchDoor/Frame/@thickness",
    L"ElevatorDoor/Parametrics/@FrameDepth",
    L"ElevatorDoor/Parametrics/@FrameThickness",
};

const std::set<std::wstring> windowFrameParameters = {
    L"ArchWindow/Frame/@depth",          L"ArchWindow/Frame/@thickness",          L"Louver/Dimension/@FrameThickness",
    L"Louver/Dimension/@MullionSpacing", L"Louver/Dimension/@RoughOpeningOffset",
};
}  // namespace

// The sets have static storage, so the returned references stay valid for the life of the module.
const std::set<std::wstring>& DoorFrameParameters() { return doorFrameParameters; }
const std::set<std::wstring>& WindowFrameParameters() { return windowFrameParameters; }
