// The part-mapping dialog: the table of IFC classes by part family and part (the mapping services'
// part-mapping setting file), edited beside the framework's families and parts and the classes its
// family "ifc" offers.
#include <orlund/Plugin.h>

#include <string>
#include <string_view>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/core/output.h>
#include <hsa/framework/labels.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <orlund/DocumentManagement.h>
#include <orlund/Messages.h>
#include <orlund/Records.h>
#include <zephrin/PartMappingLine.h>
#include <zephrin/SetFilePath.h>

namespace {

using Corvane::IFC::CMapping;
using Corvane::IFC::CSetFilePath;

// These are the item ids of the three list boxes: the mapping table, the family and part choices,
// and the IFC classes.
constexpr int kTableList = 2;
constexpr int kChoiceList = 3;
constexpr int kClassList = 4;
// Each table row takes three list members in the order family, part, class, so row r starts at
// member 3r.
constexpr int kTableMembers = 3;
constexpr int kAnswerYes = 6;
constexpr int kQuestionIcon = 2;
constexpr int kExistsIcon = 3;

bool Pushed(const DialogHookMessage* m) { return m && m->messageType == HSA_DMSG_ITEM_BUTTON; }

HsaDialogItem* ListBox(HsaDialogBox* dialog, int id) {
  return hsaDialog_getItemByTypeAndId(dialog, HSA_ITEM_LISTBOX, id);
}

// The list becomes the list box's; the one it replaces is destroyed.
void Replace(HsaDialogItem* item, StringList* list) {
  // When setting fails, the new list is destroyed and the old one stays. Passing the list already
  // attached only redraws it, since the old list is destroyed only when it differs.
  StringList* old = hsaListBox_getStringList(item);
  if (hsaListBox_setStringList(item, list) != 0) {
    hsaStringList_destroy(list);
    return;
  }
  if (old != list) hsaStringList_destroy(old);
  hsaListBox_redraw(item);
}

// The table's list, attached first when the list box has none.
StringList* TableRows(HsaDialogBox* dialog) {
  HsaDialogItem* item = ListBox(dialog, kTableList);
  // Callers can always insert into the list this returns.
  if (!hsaListBox_getStringList(item)) Replace(item, hsaStringList_create(0, kTableMembers));
  return hsaListBox_getStringList(item);
}

std::wstring Member(const StringList* list, int index) {
  const wchar_t* text = hsaStringList_getMember(list, index);
  return text ? text : L"";
}

CMapping::Scheme Scheme() {
  // The IFC4 reference view and later pick the IFC4 scheme, lower ones IFC2x3; the scheme chooses
  // which mapping file is found or made.
  return g_exportInfo.viewDefinition >= VNIfcView_ifc4Reference ? CMapping::SchemeIfc4 : CMapping::SchemeIfc2x3;
}

bool AskedYes(int message) {
  const std::wstring text = VNIfcApp_loadMessage(message);
  return hsaDialog_openMessageBox(HSA_MSGBOX_YESNO, kQuestionIcon, text.c_str()) == kAnswerYes;
}

// The file a save writes: the one a load reads, else the scheme's own name in the first setting
// folder (never the search's report, which names no file).
std::wstring SaveTarget() {
  CStringList folders;
  CSetFilePath::GetSearchPaths(folders, nullptr, nullptr);
  CString path;
  if (CSetFilePath::Find(CSetFilePath::FILE_NAMES[CSetFilePath::PartMapping].name, folders, Scheme(), false, path))
    return path.str();
  CSetFilePath::MakeFilePath(CSetFilePath::PartMapping, folders.GetHead(), Scheme(), false, path);
  return path.str();
}

// One row a line: family, part and class (the rest of the line), as the export reads them; empty
// columns kept as empty members so that later rows keep their places.
void AppendRows(const std::wstring& text, StringList* rows) {
  // Lines end at a newline, the last one needs none, and empty lines are skipped. A text of two
  // filled lines and a blank one gives two rows, six members.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring_view line = std::wstring_view(text).substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const Corvane::IFC::PartMappingLine columns = Corvane::IFC::PartMappingLine_split(line);
    for (std::wstring_view column : {columns.family, columns.part, columns.cls})
      hsaStringList_insertMember(rows, std::wstring(column).c_str(), -1);
  }
}

}  // namespace

void VNIfcPartMapDlg_fillPartLists(HsaDialogBox* dialog) {
  if (!dialog) return;
  StringList* families = nullptr;
  // A failed family read is treated as empty, so both lists are still set, empty.
  if (hsaVNFamilyMgr_getFamilyStrList(&families, 1) != HSA_SUCCESS) families = nullptr;
  StringList* choices = hsaStringList_create(0, 2);
  StringList* classes = hsaStringList_create(0, 1);
  const int count = hsaStringList_getCount(families);
  // Families are taken from member 1 of each group of four. A count of 8 reads members 1 and 5.
  for (int k = 1; count >= 2 && k < count; k += 4) {
    const std::wstring family = Member(families, k);
    StringList* parts = nullptr;
    if (hsaVNData_getPartNames(family.c_str(), &parts) != HSA_SUCCESS) parts = nullptr;
    // The family named ifc, in any letter case, fills the class list instead of the choices.
    const bool ifcClasses = _wcsicmp(family.c_str(), L"ifc") == 0;
    if (!ifcClasses) {
      // Each other family first gets a row with "*", then one row per part. Choice rows have two
      // members: family, then part.
      hsaStringList_insertMember(choices, family.c_str(), -1);
      hsaStringList_insertMember(choices, L"*", -1);
    }
    for (int p = 0; p < hsaStringList_getCount(parts); ++p) {
      const std::wstring part = Member(parts, p);
      if (ifcClasses) {
        hsaStringList_insertMember(classes, part.c_str(), -1);
      } else {
        hsaStringList_insertMember(choices, family.c_str(), -1);
        hsaStringList_insertMember(choices, part.c_str(), -1);
      }
    }
    hsaStringList_destroy(parts);
  }
  hsaStringList_destroy(families);
  Replace(ListBox(dialog, kChoiceList), choices);
  Replace(ListBox(dialog, kClassList), classes);
}

void VNIfcPartMapDlg_loadMappingFile(HsaDialogBox* dialog) {
  // Acts only on the dialog open under the part-mapping id.
  if (!dialog || dialog != hsaDialog_find(kVNIfcPartMappingDialog)) return;
  CString found;
  CSetFilePath::Find(CSetFilePath::PartMapping, Scheme(), true, found);
  std::wstring text;
  // A file that cannot be read is logged and leaves the table as it was.
  if (!pw::ReadTextFile(found.str(), &text)) {
    VNIfcApp_logMessage(VNIfcPriority::Info, kVNIfcMsgPartMappingNotOpened, 1023, found.str());
    return;
  }
  // Rows are appended to what the table holds; Reload empties the table first so a load does not
  // double them.
  AppendRows(text, TableRows(dialog));
  hsaListBox_redraw(ListBox(dialog, kTableList));
}

void VNIfcHook_mappingReload(DialogHookMessage* m) {
  if (!Pushed(m)) return;
  m->handled = true;
  // Declining leaves the table as it is, and the message still counts as handled.
  if (!AskedYes(kVNIfcMsgReloadQuestion)) return;
  Replace(ListBox(m->dialog, kTableList), hsaStringList_create(0, kTableMembers));
  VNIfcPartMapDlg_loadMappingFile(m->dialog);
}

void VNIfcHook_mappingSave(DialogHookMessage* m) {
  if (!Pushed(m)) return;
  m->handled = true;
  if (!AskedYes(kVNIfcMsgSaveQuestion)) return;
  const std::wstring path = SaveTarget();
  const StringList* rows = TableRows(m->dialog);
  std::wstring text;
  // Each row becomes its three members joined by tabs, one row a line.
  for (int i = 0; i < hsaStringList_getCount(rows); i += kTableMembers)
    text.append(Member(rows, i))
        .append(L"\t")
        .append(Member(rows, i + 1))
        .append(L"\t")
        .append(Member(rows, i + 2))
        .append(L"\n");
  const bool managed = VNIfcDms_isManagedWorkspace();
  // In a managed workspace, the file is checked out before writing and checked in after, also when
  // the write fails.
  if (managed) VNIfcDms_checkoutFile(path.c_str());
  if (!pw::WriteTextFile(path, text))
    VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgPartMappingNotOpened, 1023, path);
  if (managed) VNIfcDms_checkinFile(path.c_str());
}

void VNIfcHook_mappingAdd(DialogHookMessage* m) {
  if (!Pushed(m)) return;
  m->handled = true;
  HsaDialogItem* choiceList = ListBox(m->dialog, kChoiceList);
  const StringList* choices = hsaListBox_getStringList(choiceList);
  // There is one slot per choice row plus one: 10 members give 5 rows and 6 slots. The vector then
  // shrinks to the number of selections reported.
  std::vector<int> selected(static_cast<size_t>(hsaStringList_getCount(choices) / 2 + 1));
  selected.resize(
      static_cast<size_t>(hsaListBox_getSelection(choiceList, selected.data(), static_cast<int>(selected.size()))));
  // Nothing chosen adds nothing; the choices stay listed.
  if (selected.empty()) return;
  HsaDialogItem* classList = ListBox(m->dialog, kClassList);
  int classRow = -1;
  // A single class row is read. With none selected, ifcClass stays null and every chosen row is
  // skipped.
  const wchar_t* ifcClass = hsaListBox_getSelection(classList, &classRow, 1) == 1
                                ? hsaStringList_getMember(hsaListBox_getStringList(classList), classRow)
                                : nullptr;
  StringList* table = TableRows(m->dialog);
  std::wstring existing;
  for (int row : selected) {
    // Selected row r maps to members 2r and 2r+1, so row 3 gives members 6 and 7.
    const wchar_t* family = hsaStringList_getMember(choices, 2 * row);
    const wchar_t* part = hsaStringList_getMember(choices, 2 * row + 1);
    if (!family || !part || !ifcClass) continue;
    bool exists = false;
    // A row with the same family and part counts as existing whatever its class. It is gathered
    // for the message and not added.
    for (int i = 0; !exists && i + 1 < hsaStringList_getCount(table); i += kTableMembers) {
      exists = Member(table, i) == family && Member(table, i + 1) == part;
      if (exists)
        existing.append(L"\n")
            .append(Member(table, i))
            .append(L"\t")
            .append(Member(table, i + 1))
            .append(L"\t")
            .append(Member(table, i + 2));
    }
    if (exists) continue;
    for (const wchar_t* member : {family, part, ifcClass}) hsaStringList_insertMember(table, member, -1);
    hsaListBox_redraw(ListBox(m->dialog, kTableList));
  }
  if (!existing.empty()) {
    const std::wstring text = L"\nMapping already exists for : " + existing;
    hsaDialog_openMessageBox(HSA_MSGBOX_INFORMATION, kExistsIcon, text.c_str());
  }
  // table is already the list box's own list, so this only redraws it.
  Replace(ListBox(m->dialog, kTableList), table);
}

void VNIfcHook_mappingDelete(DialogHookMessage* m) {
  if (!Pushed(m)) return;
  m->handled = true;
  HsaDialogItem* item = ListBox(m->dialog, kTableList);
  StringList* table = hsaListBox_getStringList(item);
  int row = -1;
  if (!table || hsaListBox_getSelection(item, &row, 1) < 1) return;
  // Members go from last to first so a deletion does not shift those still to go: row 2 removes 8,
  // then 7, then 6.
  for (int k = kTableMembers - 1; k >= 0; --k) hsaStringList_deleteMember(table, kTableMembers * row + k);
  Replace(item, table);
}

void VNIfcHook_mappingClearList(DialogHookMessage* m) {
  if (!Pushed(m)) return;
  m->handled = true;
  // Only the table in the dialog is emptied; the file keeps its rows until Save.
  Replace(ListBox(m->dialog, kTableList), hsaStringList_create(0, kTableMembers));
}
