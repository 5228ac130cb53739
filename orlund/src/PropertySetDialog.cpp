// The property-set dialog: the named set of typed values of a located form element, shown as rows
// of name and "measure type(value)", edited through two text items and written back to the element
// as its kind-40 extra data, which the export turns into a property set.
#include <orlund/Plugin.h>

#include <cstring>
#include <string>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/forms.h>
#include <orlund/Messages.h>
#include <orlund/Records.h>

// File position of the element last located by VNIfcPsetDlg_fillFromElement; VNIfcHook_psetAttach
// reads the element again at this position, so the set is written there and not to whatever
// element is selected when Attach is pressed.
uint32_t g_propertySetElementPos = 0;
// The set text built by the last accepted Update, owned here until it is destroyed; it is dropped
// when another element is shown, when the list is destroyed, and after each Attach attempt, and
// Attach does nothing while it is null.
StringList* g_pendingPropertySetText = nullptr;

namespace {

constexpr int kExtraDataPropertySets = 40;
constexpr int kPropertyList = 1;
constexpr int kNameItem = 4;
constexpr int kValueItem = 5;
constexpr int kAttachButton = 6;
constexpr int kMessageBoxIcon = 3;
constexpr size_t kSetNameUnits = 255;
constexpr size_t kTextUnits = 1024;
constexpr const wchar_t* kNewName = L"Property";
// The "measure(value)" form every row's second member follows; it fills new rows and stands in for
// a missing second member, so buildPropertyText then writes "PROPERTY,Units,<name>,value".
constexpr const wchar_t* kNewValue = L"Units(value)";
constexpr const wchar_t* kListError = L"Error in attaching the string list to the list box of report dialog...";
constexpr const wchar_t* kAttachError = L"Error in attaching the Property Set to the element...";

// The model and id of the element shown beside its position: Attach writes to that element only.
PlxModelRef* g_propertySetElementModel = nullptr;
// Zero until an element is read. Attach compares it with the element it finds at the stored
// position, so if the position now holds another element, nothing is written.
uint64_t g_propertySetElementId = 0;

// Null-safe, so each button hook can return early on a null message or on any message that is not
// a button press.
bool Is(const DialogHookMessage* m, int type) { return m && m->messageType == type; }

HsaDialogItem* PropertyList(HsaDialogBox* dialog) {
  return hsaDialog_getItemByTypeAndId(dialog, HSA_ITEM_LISTBOX, kPropertyList);
}

void Prompt(const wchar_t* text) { hsaOutput_messageCenter(HSA_MSG_ERROR, text, nullptr); }

void ShowMessageBox(const std::wstring& text) {
  hsaDialog_openMessageBox(HSA_MSGBOX_OK, kMessageBoxIcon, text.c_str());
}

void DropPendingText() {
  hsaStringList_destroy(g_pendingPropertySetText);
  g_pendingPropertySetText = nullptr;
}

// The list becomes the list box's; the one it replaces is destroyed.
void AttachRows(HsaDialogItem* item, StringList* rows) {
  StringList* old = hsaListBox_getStringList(item);
  if (hsaListBox_setStringList(item, rows) != 0) {
    Prompt(kListError);
    // On failure the list box did not take the list, so it is destroyed here, except when it is
    // the box's own list (Add and Update re-attach the list they edited in place), which the box
    // still holds.
    if (rows != old) hsaStringList_destroy(rows);
    return;
  }
  // Callers that edited the box's own list pass it back only to refresh the box, so old == rows
  // there and the list now attached must not be destroyed.
  if (old != rows) hsaStringList_destroy(old);
}

// A missing member, such as the value of a row past the end, becomes empty text rather than a null
// pointer.
std::wstring Member(const StringList* list, int index) {
  const wchar_t* text = hsaStringList_getMember(list, index);
  return text ? text : L"";
}

std::wstring ItemText(HsaDialogBox* dialog, int id) {
  // The zeroed 1024-unit buffer means an item that writes nothing reads as empty text.
  wchar_t text[kTextUnits] = {};
  hsaDialogItem_getText(hsaDialog_getItemByTypeAndId(dialog, HSA_ITEM_TEXT, id), text, kTextUnits);
  return text;
}

// The two text items show the fields of g_propertySetInfo, so both fields are set first and then
// each item is synchronized to display the row.
void ShowInItems(HsaDialogBox* dialog, const std::wstring& name, const std::wstring& measureAndValue) {
  VNIfcText_set(g_propertySetInfo.name, name.c_str());
  VNIfcText_set(g_propertySetInfo.value, measureAndValue.c_str());
  hsaDialogItem_synchronize(hsaDialog_getItemByTypeAndId(dialog, HSA_ITEM_TEXT, kNameItem));
  hsaDialogItem_synchronize(hsaDialog_getItemByTypeAndId(dialog, HSA_ITEM_TEXT, kValueItem));
}

// Whether the model is still one of the active design's, so a model of a design closed since the
// element was shown is never used.
bool IsOpenModel(PlxModelRef* model) {
  HsaModelRefIterator* it = nullptr;
  bool open = false;
  // A null model, or an iterator that cannot be created, counts as not open, so Attach reports the
  // element as gone.
  if (!model || hsaModelRefIterator_create(&it, hsaModelRef_getActive(), 3, -1) != HSA_SUCCESS) return false;
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it)) open = open || m == model;
  hsaModelRefIterator_free(&it);
  return open;
}

// Passed to hsaState_startModifyCommand in fillFromElement as the command's restart function.
void RestartAttachPropertySet() { VNIfcCommand_attachPropertySet(nullptr); }

}  // namespace

// Reads one stored line into a row. The fields are split at commas, at most four are kept, and any
// that are missing stay empty. For example, "PROPERTY,Length,Width,300" gives the name "Width" and
// "Length(300)", while "PROPERTY,Length" gives "" and "Length()".
void VNIfcPsetDlg_parseLine(const wchar_t* line, std::wstring& name, std::wstring& measureAndValue) {
  std::wstring fields[4];
  const std::wstring text = line ? line : L"";
  for (size_t start = 0, k = 0; k < 4 && start <= text.size(); ++k) {
    const size_t comma = text.find(L',', start);
    fields[k] = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  name = fields[2];
  measureAndValue = fields[1] + L"(" + fields[3] + L")";
}

// The reverse of parseLine. It writes the header line "PROPERTYNAME,<dialog title>" and then one
// line per row. For example, the name "Width" with "Length(300)" becomes
// "PROPERTY,Length,Width,300", and "Area" with no parenthesis becomes "PROPERTY,Area,Width,".
void VNIfcPsetDlg_buildPropertyText(HsaDialogBox* dialog, const StringList* rows, StringList* out) {
  wchar_t title[kTextUnits] = {};
  hsaDialog_getTitle(dialog, title, kTextUnits);
  hsaStringList_insertMember(out, (L"PROPERTYNAME," + VNIfcApp_bounded(title, kSetNameUnits)).c_str(), -1);
  const int members = hsaStringList_getCount(rows);
  // Rows hold two members each (name, then measure-and-value). A trailing name without a second
  // member still gets a line, using kNewValue.
  for (int r = 0; 2 * r < members; ++r) {
    const wchar_t* name = hsaStringList_getMember(rows, 2 * r);
    const wchar_t* shown = hsaStringList_getMember(rows, 2 * r + 1);
    const std::wstring measureAndValue = shown ? shown : kNewValue;
    const size_t open = measureAndValue.find(L'(');
    std::wstring value;
    if (open != std::wstring::npos) {
      // The last ')' closes the value, so "A(b(c))" gives "b(c)". If no ')' follows '(', the value
      // runs to the end: "Length(300" gives "300".
      const size_t close = measureAndValue.rfind(L')');
      const bool closed = close != std::wstring::npos && close > open;
      value = measureAndValue.substr(open + 1, closed ? close - open - 1 : std::wstring::npos);
    }
    const std::wstring line =
        L"PROPERTY," + measureAndValue.substr(0, open) + L"," + (name ? name : kNewName) + L"," + value;
    hsaStringList_insertMember(out, line.c_str(), -1);
  }
}

// Shows the located element's set. It records where the element is, reads the element's kind-40
// lines, makes the first line the dialog title and turns the remaining lines into rows. It then
// shows the first property in the text items and restarts the command that locates the next
// element.
void VNIfcPsetDlg_fillFromElement(HsaDialogBox* dialog) {
  PlxModelRef* model = hsaLocate_getModel();
  g_propertySetElementPos = hsaLocate_getFilePos();
  g_propertySetElementModel = nullptr;
  g_propertySetElementId = 0;
  // A set built for the element shown before is never attached to this one.
  DropPendingText();
  KCElementDescr* element = nullptr;
  // Model and id are recorded only when the read succeeds, so for an unreadable element a later
  // Attach finds no model and reports the element gone.
  if (model && VNElmdscr_readToMasterGirderlySafe(&element, g_propertySetElementPos, model) == HSA_SUCCESS && element) {
    g_propertySetElementModel = model;
    g_propertySetElementId = element->el.id;
  }
  StringList* lines = nullptr;
  // Any failure leaves no lines, so the element shows an empty list and the default title.
  if (!element || hsaVNForm_getExtraData(element, kExtraDataPropertySets, &lines) != HSA_SUCCESS) lines = nullptr;
  if (!lines) hsaDialog_setTitle(dialog, L"Property Set");
  // Clears the name and value fields, so an element without properties shows empty items instead
  // of the previous element's first property.
  std::memset(&g_propertySetInfo, 0, sizeof g_propertySetInfo);
  StringList* rows = hsaStringList_create(0, 2);
  for (int k = 0; k < hsaStringList_getCount(lines); ++k) {
    const std::wstring line = Member(lines, k);
    if (k == 0) {
      const size_t comma = line.find(L',');
      if (comma != std::wstring::npos) hsaDialog_setTitle(dialog, line.substr(comma + 1).c_str());
      continue;
    }
    std::wstring name, measureAndValue;
    VNIfcPsetDlg_parseLine(line.c_str(), name, measureAndValue);
    // Only the first property fills the text items; it matches row 0, which the list shows first.
    if (hsaStringList_getCount(rows) == 0) {
      VNIfcText_set(g_propertySetInfo.name, name.c_str());
      VNIfcText_set(g_propertySetInfo.value, measureAndValue.c_str());
    }
    hsaStringList_insertMember(rows, name.c_str(), -1);
    hsaStringList_insertMember(rows, measureAndValue.c_str(), -1);
  }
  AttachRows(PropertyList(dialog), rows);
  hsaDialog_synchronizeItems(dialog);
  hsaElmdscr_freeAll(&element);
  hsaStringList_destroy(lines);
  hsaState_startDefaultCommand();
  // VNIfcPsetDlg_open is the command's function. With the dialog open, it refills that dialog
  // rather than opening another.
  hsaState_startModifyCommand(RestartAttachPropertySet, VNIfcPsetDlg_open);
}

void VNIfcPsetDlg_open() {
  if (HsaDialogBox* dialog = hsaDialog_find(kVNIfcPropertySetDialog))
    VNIfcPsetDlg_fillFromElement(dialog);
  else
    hsaDialog_open(kVNIfcPropertySetDialog);
}

void VNIfcHook_psetListSelect(DialogHookMessage* m) {
  if (!m || !m->item) return;
  switch (m->messageType) {
    case HSA_DMSG_ITEM_CREATE:
      VNIfcPsetDlg_fillFromElement(m->dialog);
      break;
    case HSA_DMSG_ITEM_STATECHANGED: {
      int row = 0;
      // With no selection, row 0 is shown. On an empty list, Member returns empty text, so both
      // items clear.
      if (hsaListBox_getSelection(m->item, &row, 1) < 1) row = 0;
      const StringList* rows = hsaListBox_getStringList(m->item);
      ShowInItems(m->dialog, Member(rows, 2 * row), Member(rows, 2 * row + 1));
      break;
    }
    case HSA_DMSG_ITEM_DESTROY: {
      // Edits not attached when the dialog closes are given up.
      StringList* rows = hsaListBox_getStringList(m->item);
      // The list is detached before it is destroyed, so the box never holds the freed list.
      hsaListBox_setStringList(m->item, nullptr);
      hsaStringList_destroy(rows);
      DropPendingText();
      break;
    }
    default:
      return;
  }
  // Only the three handled message types mark the message handled; any other type returns above
  // and leaves it unhandled.
  m->handled = true;
}

void VNIfcHook_psetAddProperty(DialogHookMessage* m) {
  if (!Is(m, HSA_DMSG_ITEM_BUTTON)) return;
  m->handled = true;
  HsaDialogItem* list = PropertyList(m->dialog);
  StringList* rows = hsaListBox_getStringList(list);
  // A box without a list gets a new one, which AttachRows then gives to the box.
  if (!rows) rows = hsaStringList_create(0, 2);
  hsaStringList_insertMember(rows, kNewName, -1);
  hsaStringList_insertMember(rows, kNewValue, -1);
  AttachRows(list, rows);
  hsaDialog_synchronizeItems(m->dialog);
  // This selects the new row, the last one. For example, 6 members give row (6-1)/2 = 2.
  hsaListBox_selectRow(list, (hsaStringList_getCount(rows) - 1) / 2, true);
  // The new row is not in the pending set text, so Attach stays disabled until Update builds that
  // text again.
  hsaDialogItem_setEnabled(hsaDialog_getItemByTypeAndId(m->dialog, HSA_ITEM_PUSHBUTTON, kAttachButton), false);
}

void VNIfcHook_psetUpdateProperty(DialogHookMessage* m) {
  if (!Is(m, HSA_DMSG_ITEM_BUTTON)) return;
  m->handled = true;
  HsaDialogItem* list = PropertyList(m->dialog);
  StringList* rows = hsaListBox_getStringList(list);
  int row = -1;
  // Without a list or a selected row, nothing changes.
  if (!rows || hsaListBox_getSelection(list, &row, 1) < 1 || row < 0) return;
  const wchar_t* name = hsaStringList_getMember(rows, 2 * row);
  const wchar_t* measureAndValue = hsaStringList_getMember(rows, 2 * row + 1);
  const std::wstring newName = ItemText(m->dialog, kNameItem);
  const std::wstring newMeasureAndValue = ItemText(m->dialog, kValueItem);
  // An unchanged row rebuilds nothing and leaves the pending text and the Attach button as they
  // are.
  if (name && measureAndValue && newName == name && newMeasureAndValue == measureAndValue) return;
  // The stored text separates its fields by commas: a comma would cut the property when it is read.
  for (const std::wstring* text : {&newName, &newMeasureAndValue}) {
    if (text->find(L',') == std::wstring::npos) continue;
    ShowMessageBox(VNIfcApp_formatMessage(kVNIfcMsgCommaInProperty, 1023, *text));
    return;
  }
  hsaStringList_setMember(rows, 2 * row, newName.c_str());
  hsaStringList_setMember(rows, 2 * row + 1, newMeasureAndValue.c_str());
  AttachRows(list, rows);
  hsaDialog_synchronizeItems(m->dialog);
  hsaListBox_selectRow(list, row, true);
  // The whole set is rebuilt from every row and the current title, not only the edited row.
  StringList* text = hsaStringList_create(0, 1);
  VNIfcPsetDlg_buildPropertyText(m->dialog, rows, text);
  DropPendingText();
  g_pendingPropertySetText = text;
  hsaDialogItem_setEnabled(hsaDialog_getItemByTypeAndId(m->dialog, HSA_ITEM_PUSHBUTTON, kAttachButton), true);
}

void VNIfcHook_psetAttach(DialogHookMessage* m) {
  if (!Is(m, HSA_DMSG_ITEM_BUTTON)) return;
  m->handled = true;
  if (!g_pendingPropertySetText) return;
  // A model of a design no longer open becomes null, which leads to the element-gone message below
  // rather than a use of that model.
  PlxModelRef* model = IsOpenModel(g_propertySetElementModel) ? g_propertySetElementModel : nullptr;
  if (model && hsaModelRef_isReadOnly(model)) {
    ShowMessageBox(VNIfcApp_loadMessage(kVNIfcMsgPropertySetReadOnly));
    return;
  }
  KCElementDescr* element = nullptr;
  // The id check catches a position that now holds a different element.
  if (!model || hsaElmdscr_read(&element, g_propertySetElementPos, model) != HSA_SUCCESS || !element ||
      element->el.id != g_propertySetElementId) {
    // The read may have allocated a descriptor even when the id does not match, so it is freed
    // before returning.
    hsaElmdscr_freeAll(&element);
    ShowMessageBox(VNIfcApp_loadMessage(kVNIfcMsgPropertySetElementGone));
    return;
  }
  if (hsaVNForm_setExtraData(element, kExtraDataPropertySets, g_pendingPropertySetText) != HSA_SUCCESS ||
      hsaElmdscr_rewriteByModelRef(element, element, model, g_propertySetElementPos) != HSA_SUCCESS)
    Prompt(kAttachError);
  hsaElmdscr_freeAll(&element);
  // The text is dropped whether or not the write succeeded, so attaching again needs another
  // Update. The read-only and element-gone returns above keep the text instead.
  DropPendingText();
}
