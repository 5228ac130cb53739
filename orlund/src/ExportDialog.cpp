// The export dialog: the Export button and its checks, the output-file item, the spreadsheet items
// that follow the view definition, the workset label and the tolerance scales.
#include <orlund/Plugin.h>

#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/port/format.h>
#include <orlund/ExportDriver.h>
#include <orlund/Messages.h>
#include <orlund/Records.h>

namespace {

// The right checked on the master file before the Export button does anything else.
constexpr uint32_t kExportRight = 2;
constexpr int kMessageBoxIcon = 3;

// Item ids are looked up together with their item type, so one id can name different items: 10 is
// both the spreadsheet toggle and the workset group box, and 1 is both the comments text and the
// workset label.
constexpr int kSpreadsheetToggle = 10;
constexpr int kSpreadsheetOptionToggle = 12;
constexpr int kCommentsItem = 1;
constexpr int kWorksetLabel = 1;
constexpr int kWorksetGroup = 10;
constexpr int kToleranceScale = 14;
constexpr int kToleranceShownScale = 15;
constexpr size_t kPathUnits = 1024;
// The only scale sub-code that VNIfcHook_toleranceScale answers; other requests pass through.
constexpr int kValueTextRequest = 50;

// A missing item yields whatever the lookup returns, and callers hand that straight to the item
// setters.
HsaDialogItem* Item(HsaDialogBox* dialog, int type, int id) { return hsaDialog_getItemByTypeAndId(dialog, type, id); }

// Accepts a null message and reports false for it.
bool Is(const DialogHookMessage* m, int type) { return m && m->messageType == type; }

// The label message of each workset mode, without and with the spreadsheet option (0: none).
int WorksetMessage(bool spreadsheetOption) {
  // Modes -1 and -2 always get a label. Mode 0 gets a label either way, mode 1 only with the
  // spreadsheet option, and mode 2 never; 0 makes VNIfcExportDlg_setWorksetLabel clear the label
  // and hide its group.
  switch (VNIfcExport_getWorksetMode()) {
    case -1:
      return kVNIfcMsgWorksetUndefined;
    case -2:
      return kVNIfcMsgWorksetUnknown;
    case 0:
      return spreadsheetOption ? kVNIfcMsgWorksetsPerSheet : kVNIfcMsgWorksetsNone;
    case 1:
      return spreadsheetOption ? kVNIfcMsgWorksetsPerSheet : 0;
    default:
      return 0;
  }
}

// Sheet models are exported only when IFC_EXPORTSHEETMODEL is exactly "1".
bool SheetsPermitted() {
  std::wstring value;
  return hsaSystem_getCfgVar(value, L"IFC_EXPORTSHEETMODEL") == HSA_SUCCESS && value == L"1";
}

// The spreadsheet's file chosen and usable; its path is emptied when no spreadsheet is asked for.
bool SpreadsheetReady() {
  // Clearing the path means the exporter is handed an empty spreadsheet path when no spreadsheet
  // is wanted.
  if (!g_exportInfo.cobieSpreadsheet) {
    VNIfcText_set(g_exportInfo.spreadsheetPath, L"");
    return true;
  }
  // The pick's result is ignored because the field is read back: a cancelled pick has emptied it,
  // which leads to the message below.
  VNIfcExport_pickSpreadsheetFile();
  const std::wstring path = VNIfcText_get(g_exportInfo.spreadsheetPath);
  if (path.empty()) {
    hsaDialog_openMessageBox(HSA_MSGBOX_OK, kMessageBoxIcon, VNIfcApp_loadMessage(kVNIfcMsgNoSpreadsheet).c_str());
    return false;
  }
  // The running-program check comes first, so the folder is probed only after the user has closed
  // the program or never had it open.
  return VNIfcExport_checkExcelNotRunning() && VNIfcExport_checkOutputFolder(path.c_str());
}

}  // namespace

// Any message above 0 is loaded and shown with its group box. Zero or a negative value clears the
// label and hides the group.
void VNIfcExportDlg_setWorksetLabel(int message) {
  HsaDialogBox* dialog = hsaDialog_find(kVNIfcExportDialog);
  if (!dialog) return;
  const std::wstring text = message > 0 ? VNIfcApp_loadMessage(message) : std::wstring();
  hsaDialogItem_setText(Item(dialog, HSA_ITEM_LABEL, kWorksetLabel), text.c_str());
  hsaDialogItem_setVisible(Item(dialog, HSA_ITEM_GROUPBOX, kWorksetGroup), message >= 1);
}

// With the spreadsheet on, only the option toggle is enabled. Otherwise option 1 is cleared even
// when the toggle item is absent; option 2 and the toggle's shown state are reset only when it
// exists.
void VNIfcExportDlg_enableSpreadsheetItems(HsaDialogBox* dialog) {
  if (!dialog) return;
  exportinfo& e = g_exportInfo;
  HsaDialogItem* option = Item(dialog, HSA_ITEM_TOGGLE, kSpreadsheetOptionToggle);
  if (e.cobieSpreadsheet) {
    hsaDialogItem_setEnabled(option, true);
    return;
  }
  e.spreadsheetOption1 = 0;
  if (!option) return;
  hsaDialogItem_setEnabled(option, false);
  e.spreadsheetOption2 = 0;
  hsaDialogItem_synchronize(option);
}

void VNIfcExportDlg_enableSpreadsheetOption(HsaDialogBox* dialog) {
  if (!dialog) return;
  // Enables the spreadsheet toggle itself, leaving its state alone.
  hsaDialogItem_setEnabled(Item(dialog, HSA_ITEM_TOGGLE, kSpreadsheetToggle), true);
  VNIfcExportDlg_setWorksetLabel(WorksetMessage(true));
}

void VNIfcExportDlg_disableSpreadsheetOption(HsaDialogBox* dialog) {
  if (!dialog) return;
  HsaDialogItem* toggle = Item(dialog, HSA_ITEM_TOGGLE, kSpreadsheetToggle);
  hsaDialogItem_setEnabled(toggle, false);
  // Turning the spreadsheet off here, then synchronising, makes the greyed toggle show off, so a
  // later VNIfcExportDlg_enableSpreadsheetItems also disables the option toggle.
  if (g_exportInfo.cobieSpreadsheet) {
    g_exportInfo.cobieSpreadsheet = 0;
    hsaDialogItem_synchronize(toggle);
  }
  VNIfcExportDlg_setWorksetLabel(WorksetMessage(false));
}

void VNIfcExportDlg_updateItems(HsaDialogBox* dialog) {
  const int view = g_exportInfo.viewDefinition;
  // The COBie view is tested first, so the range test below never applies to it. Views outside
  // both tests leave the toggle as it was, yet the option items are still brought in line with the
  // record.
  if (view == VNIfcView_cobie)
    VNIfcExportDlg_enableSpreadsheetOption(dialog);
  else if (view >= VNIfcView_custom && view <= VNIfcView_ifc4DesignTransferBSplines)
    VNIfcExportDlg_disableSpreadsheetOption(dialog);
  VNIfcExportDlg_enableSpreadsheetItems(dialog);
}

void VNIfcExportDlg_initTolerance(HsaDialogBox* dialog) {
  exportinfo& e = g_exportInfo;
  double tolerance = 0;
  // A configured IFC_EXP_TOLERANCE replaces the shown tolerance and hides the scale with id 14;
  // without it the scale with id 15 is hidden. Either way the stored scale is recomputed from the
  // shown tolerance.
  const bool fixed = VNIfcPrefs_getCfgDouble(L"IFC_EXP_TOLERANCE", &tolerance);
  if (fixed) e.toleranceShown = tolerance;
  if (dialog)
    hsaDialogItem_setVisible(Item(dialog, HSA_ITEM_SCALE, fixed ? kToleranceScale : kToleranceShownScale), false);
  e.toleranceScale = VNIfcExport_scaleOfTolerance(e.toleranceShown);
}

void VNIfcHook_exportButton(DialogHookMessage* m) {
  if (!Is(m, HSA_DMSG_ITEM_ACTIVATE)) return;
  // Marked as handled before any check, so a refused export never reaches another handler. Each
  // failed step returns with the dialog still open.
  m->handled = true;
  const bool sheetsPermitted = SheetsPermitted();
  if (hsaPlxFileObj_checkRights(hsaSystem_getMasterFile(), kExportRight, 1) != HSA_SUCCESS) return;
  if (hsaModelRef_isSheet(hsaModelRef_getActive()) && !sheetsPermitted) {
    VNIfcApp_logMessage(VNIfcPriority::Info, kVNIfcMsgSheetRefused, 1023);
    return;
  }
  // The file chooser opens on every click; a cancel empties the output path and stops here.
  if (!VNIfcExport_pickOutputFile()) return;
  // An empty path gets message 11 from the folder check.
  if (!VNIfcExport_checkOutputFolder(VNIfcText_get(g_exportInfo.outputPath).c_str())) return;
  wchar_t comments[kPathUnits] = {};
  // The comment is captured into the record before the spreadsheet step, so it is kept even if
  // that step stops the export.
  hsaDialogItem_getText(Item(m->dialog, HSA_ITEM_MULTILINETEXT, kCommentsItem), comments, kPathUnits);
  VNIfcText_set(g_exportInfo.comment, comments);
  if (!SpreadsheetReady()) return;
  // 0 marks a run started from the dialog; the log then carries no keyin note.
  VNIfcExport_run(0);
  // The dialog is closed only after the run has returned.
  hsaDialog_closeCommandQueue(m->dialog);
}

void VNIfcHook_exportFolder(DialogHookMessage* m) {
  if (!Is(m, HSA_DMSG_ITEM_TEXTCHANGED) || !m->item) return;
  m->handled = true;
  wchar_t text[kPathUnits] = {};
  if (hsaDialogItem_getText(m->item, text, kPathUnits) != HSA_SUCCESS || !text[0]) return;
  std::wstring completed;
  // The item is rewritten only when completion changed the text. Text that is already complete
  // comes back unchanged, so a repeat of this hook stops at the false return.
  if (!VNIfcExport_completeIfcPath(text, L"IFC_EXP_OUT", false, completed)) return;
  VNIfcText_set(g_exportInfo.outputPath, completed.c_str());
  // The item shows the stored field, not the completed string, so both hold the same text.
  hsaDialogItem_setText(m->item, VNIfcText_get(g_exportInfo.outputPath).c_str());
}

void VNIfcHook_viewDefinitionChanged(DialogHookMessage* m) {
  if (!Is(m, HSA_DMSG_ITEM_STATECHANGED)) return;
  m->handled = true;
  VNIfcExportDlg_updateItems(m->dialog);
}

void VNIfcHook_exportDialogInit(DialogHookMessage* m) {
  if (!Is(m, HSA_DMSG_DIALOG_INIT)) return;
  m->handled = true;
  // Spreadsheet items are set first, then the tolerance scales; the saved comment is put back into
  // the comments box last.
  VNIfcExportDlg_updateItems(m->dialog);
  VNIfcExportDlg_initTolerance(m->dialog);
  hsaDialogItem_setText(Item(m->dialog, HSA_ITEM_MULTILINETEXT, kCommentsItem),
                        VNIfcText_get(g_exportInfo.comment).c_str());
}

void VNIfcHook_spreadsheetToggled(DialogHookMessage* m) {
  if (!Is(m, HSA_DMSG_ITEM_STATECHANGED)) return;
  m->handled = true;
  VNIfcExportDlg_enableSpreadsheetItems(m->dialog);
}

void VNIfcHook_toleranceScale(DialogHookMessage* m) {
  // Does not mark the message as handled. The shown text is the tolerance derived from the scale
  // with no decimals: 12.6 shows as "13".
  if (!Is(m, HSA_DMSG_SCALE_VALUETEXT) || m->subCode != kValueTextRequest) return;
  const std::wstring text = pw::FormatW(L"%.0lf", VNIfcExport_toleranceOfScale(g_exportInfo.toleranceScale));
  hsaScaleItem_setValueText(m, text.c_str());
}
