// The plug-in's message texts come from its own resource file, kept open while the plug-in runs.
#include <orlund/Messages.h>

#include <hsa/core/resource.h>
#include <hsa/port/text.h>
#include <zephrin/LogMsg.h>

namespace {
// Stays null while no file is open; VNIfcApp_loadMessage passes it as it is.
RscFileHandle g_resources = nullptr;
}  // namespace

bool VNIfcApp_openResources() {
  // Closing first means a second open does not leave the earlier handle open.
  VNIfcApp_closeResources();
  return hsaResource_openFile(&g_resources, nullptr, HSA_RSC_READ) == HSA_SUCCESS;
}

void VNIfcApp_closeResources() {
  if (g_resources) hsaResource_closeFile(g_resources);
  g_resources = nullptr;
}

std::wstring VNIfcApp_loadMessage(int number) {
  wchar_t text[1024];
  if (hsaResource_loadFromStringList(text, g_resources, 1, number) != HSA_SUCCESS)
    return pw::FormatW(L"Message %d", number);
  return text;
}

std::wstring VNIfcApp_bounded(const std::wstring& text, size_t units) {
  // Lengths are counted in UTF-16 units; longer text is cut at the character index
  // pw::CharIndexOfUtf16 gives for the limit.
  if (pw::Utf16Length(text) <= units) return text;
  return text.substr(0, pw::CharIndexOfUtf16(text, units));
}

void VNIfcApp_bound(std::wstring& text, size_t units) {
  if (pw::Utf16Length(text) > units) text.resize(pw::CharIndexOfUtf16(text, units));
}

std::wstring VNIfcApp_formatMessageArgs(int number, size_t units, const pw::FmtArg* args, size_t count) {
  const std::wstring format = VNIfcApp_loadMessage(number);
  return VNIfcApp_bounded(pw::FormatWArgs(format.c_str(), args, count), units);
}

void VNIfcApp_logText(VNIfcPriority priority, int number, const std::wstring& text, const wchar_t* details) {
  // The same text fills both of LogMsg_Add's text arguments.
  LogMsg_Add(priority, text.c_str(), number, text.c_str(), details, uint64_t{0}, nullptr);
}
