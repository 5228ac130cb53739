// The import dialog's Import and browse buttons and file-name item, and the zip-contents dialog:
// the files of the unpacked archive with a tick box each, imported one run each on OK.
#include <orlund/Plugin.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <hsa/core/file.h>
#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>
#include <orlund/DocumentManagement.h>
#include <orlund/ExportDriver.h>
#include <orlund/ImportFlow.h>
#include <orlund/Messages.h>
#include <orlund/Records.h>

namespace {

constexpr int kMessageBoxIcon = 3;
// Id of the zip-contents tree that the OK hook looks up by item type and id.
constexpr int kZipContentsTreeItem = 5;
// Buffer size, in wide characters, of every path passed to and from the dialogs and
// document-management calls.
constexpr size_t kPathUnits = 1026;
// The tick icons of the plug-in's resources: resource type "Icon", 1 ticked, 2 not ticked.
constexpr uint32_t kIconType = 0x49636F6Eu;
constexpr int kIconTicked = 1;
constexpr int kIconNotTicked = 2;

// Counts only item-activate messages; a null message is not activated.
bool Activated(const DialogHookMessage* m) { return m && m->messageType == HSA_DMSG_ITEM_ACTIVATE; }

void ShowMessageBox(const std::wstring& text) {
  hsaDialog_openMessageBox(HSA_MSGBOX_OK, kMessageBoxIcon, text.c_str());
}

// Start folder for the browse dialog; empty when the export's default folder cannot be read.
std::wstring DefaultFolder() {
  wchar_t folder[kPathUnits] = {};
  if (!VNIfcExport_getDefaultFolder(folder, std::size(folder), nullptr)) return L"";
  return folder;
}

// Builds a two-column model: column 0 holds the file name and column 1 holds empty text with the
// tick icon, which starts not ticked. If the tree refuses the model, the tree does not own it, so
// it is destroyed here.
void FillZipContents(HsaDialogItem* item) {
  HsaTreeModel* model = hsaTreeModel_create(2);
  if (hsaTree_setModel(item, model) != HSA_SUCCESS) {
    hsaTreeModel_destroy(model);
    return;
  }
  for (const std::wstring& file : VNIfcImport_archiveFiles(g_unzipFolder)) {
    const wchar_t* texts[2] = {file.c_str(), L""};
    hsaTreeModel_appendChild(model, nullptr, texts, HsaIconSpec{kIconType, kIconNotTicked});
  }
}

// Acts only on state 1 in column 1, the tick column. Rows whose icon is not of the plug-in's icon
// type are left alone. The icon flips between 1 and 2 and the tree is redrawn to show it.
void ToggleTick(DialogHookMessage* m) {
  int row = -1, column = -1;
  if (m->state != 1 || hsaTree_getLocationCursor(m->item, &row, &column) != HSA_SUCCESS || column != 1) return;
  HsaTreeModel* model = hsaTree_getModel(m->item);
  HsaIconSpec icon{};
  if (hsaTreeModel_getIcon(model, row, &icon) != HSA_SUCCESS || icon.type != kIconType) return;
  icon.id = icon.id == kIconTicked ? kIconNotTicked : kIconTicked;
  hsaTreeModel_setIcon(model, row, icon);
  hsaTree_redraw(m->item);
}

void DropZipContents(HsaDialogItem* item) {
  HsaTreeModel* model = hsaTree_getModel(item);
  // The model is detached from the tree before it is destroyed, so the tree never holds a freed
  // model.
  hsaTree_setModel(item, nullptr);
  hsaTreeModel_destroy(model);
  if (g_unzipFolder.empty()) return;
  // The whole folder goes, sub-folders of the archive included.
  VNIfcImport_removeUnzipFolder(g_unzipFolder.c_str());
  g_unzipFolder.clear();
}

}  // namespace

// In a managed workspace the typed path is first moved to the working directory, but only when the
// adjustment returns 0. An empty path shows a message, and a path that is not found shows the path
// in its message. Only an existing file is imported.
void VNIfcHook_importButton(DialogHookMessage* m) {
  if (!Activated(m)) return;
  m->handled = true;
  if (VNIfcDms_isManagedWorkspace()) {
    wchar_t working[kPathUnits];
    if (VNIfcDms_adjustToWorkingDirectory(VNIfcText_get(g_importInfo.filePath).c_str(), working, kPathUnits) == 0)
      VNIfcText_set(g_importInfo.filePath, working);
  }
  const std::wstring path = VNIfcText_get(g_importInfo.filePath);
  if (path.empty()) {
    ShowMessageBox(VNIfcApp_loadMessage(kVNIfcMsgNoFileName));
  } else if (hsaFile_find(nullptr, path.c_str(), nullptr, nullptr) == HSA_SUCCESS) {
    VNIfcImport_importFile();
  } else {
    ShowMessageBox(VNIfcApp_formatMessage(kVNIfcMsgFileNotFound, 1023, path));
  }
}

// Opens the document dialog filtered to ifc, stp and zip files. The path is stored only when the
// dialog returns 0, and in a managed workspace it is replaced by the working path. The items are
// synchronized even when the browse is cancelled.
void VNIfcHook_importFileButton(DialogHookMessage* m) {
  if (!Activated(m)) return;
  m->handled = true;
  const std::wstring folder = DefaultFolder();
  const std::wstring title = VNIfcApp_loadMessage(kVNIfcMsgImportTitle);
  wchar_t chosen[kPathUnits] = {};
  if (VNIfcDms_openDocumentDialog(chosen, kPathUnits, title.c_str(), L"*.ifc;*.stp;*.zip", folder.c_str()) == 0) {
    VNIfcText_set(g_importInfo.filePath, chosen);
    wchar_t working[kPathUnits];
    if (VNIfcDms_isManagedWorkspace() && VNIfcDms_getWorkingPath(chosen, working, kPathUnits) == 0)
      VNIfcText_set(g_importInfo.filePath, working);
  }
  hsaDialog_synchronizeItems(m->dialog);
}

// On each text change the typed path is completed. Empty text, or text that cannot be completed,
// is left as typed. Otherwise the stored path is written back into the item.
void VNIfcHook_importFileName(DialogHookMessage* m) {
  if (!m || m->messageType != HSA_DMSG_ITEM_TEXTCHANGED || !m->item) return;
  m->handled = true;
  wchar_t text[kPathUnits] = {};
  if (hsaDialogItem_getText(m->item, text, kPathUnits) != HSA_SUCCESS || !text[0]) return;
  std::wstring completed;
  if (!VNIfcExport_completeIfcPath(text, nullptr, true, completed)) return;
  VNIfcText_set(g_importInfo.filePath, completed.c_str());
  hsaDialogItem_setText(m->item, VNIfcText_get(g_importInfo.filePath).c_str());
}

void VNIfcHook_zipContentsTree(DialogHookMessage* m) {
  if (!m || !m->item) return;
  switch (m->messageType) {
    case HSA_DMSG_ITEM_CREATE:
      FillZipContents(m->item);
      break;
    case HSA_DMSG_ITEM_BUTTON:
      ToggleTick(m);
      break;
    case HSA_DMSG_ITEM_DESTROY:
      DropZipContents(m->item);
      break;
    // Other messages are left unhandled for the dialog's default processing.
    default:
      return;
  }
  m->handled = true;
}

void VNIfcHook_zipContentsOk(DialogHookMessage* m) {
  if (!Activated(m)) return;
  m->handled = true;
  HsaDialogItem* tree = hsaDialog_getItemByTypeAndId(m->dialog, HSA_ITEM_TREE, kZipContentsTreeItem);
  HsaTreeModel* model = hsaTree_getModel(tree);
  // The ticked files first, so that an import cannot change the rows being read.
  std::vector<std::wstring> ticked;
  HsaIconSpec icon{};
  // Rows are read until the model has no cell 0. A row counts as ticked only when its icon is of
  // the plug-in's type and has the ticked id.
  for (int row = 0; const wchar_t* file = hsaTreeModel_getCell(model, row, 0); ++row)
    if (hsaTreeModel_getIcon(model, row, &icon) == HSA_SUCCESS && icon.type == kIconType && icon.id == kIconTicked)
      ticked.emplace_back(file);
  // Each ticked file is a separate import run, in row order; the dialog closes after the last one.
  for (const std::wstring& file : ticked) VNIfcImport_run(file.c_str());
  hsaDialog_closeCommandQueue(m->dialog);
}
