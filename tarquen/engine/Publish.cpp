// Hands a written IFC2x3 file to the host's optimiser add-in: optimising
// (compressing) it and converting it to a spreadsheet, by key-ins only.
#include "engine/Publish.h"

#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/input.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/SavePasses.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

bool CfgOn(const wchar_t* name) {
  std::wstring value;
  return hsaSystem_getCfgVar(value, name) == 0 && _wtoi(value.c_str()) != 0;
}

void Send(const std::wstring& keyin) { hsaInput_sendSynchronizedKeyin(keyin.c_str(), 1, -1, 0); }

// The paths go into the key-ins between double quotes: a quote or a control
// character would end the argument and add key-in text of its own.
bool Quotable(const wchar_t* path) {
  if (hsaInput_isQuotableArgument(path)) return true;
  CMessageOut::Show(Priority::Error, path, MSG_TEXT,
                    L"The IFC file is not handed to the optimiser add-in: a path holds a double quote or a "
                    L"control character");
  return false;
}

}  // namespace

void Publish_afterExport(const wchar_t* ifcPath, wchar_t* spreadsheetPath, bool, bool flagB, bool* flagC, bool flagD) {
  const bool compress = CfgOn(L"IFC_EXP_COMPRESS");
  const bool spreadsheet = CfgOn(L"IFC_COBIE_SPREADSHEET") && spreadsheetPath;
  const bool sync = flagD || (flagC && *flagC);
  if (!compress && !spreadsheet) return;
  if (!Quotable(ifcPath) || (spreadsheet && !Quotable(spreadsheetPath))) return;
  Publish_loadAddin();
  if (compress) Publish_optimize(ifcPath, spreadsheet || sync);
  if (spreadsheet) Publish_convertToSpreadsheet(ifcPath, spreadsheetPath, flagB, sync);
}

void Publish_loadAddin() {
  if (hsaSystem_getTaskStatistics(nullptr, L"BrightpressAddin") != 0) Send(L"hsa load Corvane.Building.Brightpress");
}

void Publish_optimize(const wchar_t* ifcPath, bool withS) {
  Send(pw::FormatW(L"brightpress optimize %s-h \"%s\"", withS ? L"-s " : L"", ifcPath));
}

void Publish_convertToSpreadsheet(const wchar_t* ifcPath, const wchar_t* spreadsheetPath, bool noOutputOption,
                                  bool sync) {
  CMessageOut::Show(Priority::Info, MSG_CONVERTING, ifcPath, spreadsheetPath);
  Send(pw::FormatW(L"brightpress convert sync:%s", sync ? L"on" : L"off"));
  Send(pw::FormatW(L"brightpress convert \"%s\"", ifcPath));
  Send(pw::FormatW(L"brightpress convert \"%s\"%s", spreadsheetPath, noOutputOption ? L"" : L" -o "));
}
