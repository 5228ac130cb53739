/*
 * Runs dialogs without a display. hsaDialog_open builds a dialog from the current app's resource
 * JSON, and items with an "access" of the form "variable.field" mirror a field of a record
 * published through hsaDialog_publishComplexVariable, located by the resource type's offsets.
 * Hooks are registered per app and hook id and receive every message through Send, and every
 * action is journaled. Closing is deferred: a dialog is marked closing, and ProcessCloses removes
 * it only once no hook call is in progress (depth 0). The Drive* functions inject user actions,
 * and the tree and list functions keep item contents in memory.
 */
#include <hsa/core/dialog.h>
#include <hsa/core/list.h>

#include <hsa/port/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include <hsa/core/internal/dialogs.h>
#include "resources.h"
#include <hsa/core/internal/state.h>

using namespace hsa::core;
using hsa::JournalRecord;
using hsa::TheJournal;

// texts holds exactly one entry per column of the owning model; children are owned and kept in
// insertion order.
struct HsaTreeNode {
  std::vector<std::wstring> texts;
  HsaIconSpec icon{};
  std::vector<std::unique_ptr<HsaTreeNode>> children;
};

struct HsaTreeModel {
  int columns = 1;
  HsaTreeNode root;
};

// Which value member is live depends on type: state for toggles and option buttons, scaleValue for
// scales, and text otherwise. `list` and `tree` are not owned by the item.
struct HsaDialogItem {
  HsaDialogBox* dialog = nullptr;
  int type = 0;
  int id = 0;
  std::wstring label;
  std::string access;  // "variable.field"
  int hookId = 0;
  bool enabled = true, visible = true;
  std::wstring text;
  int state = 0;
  double scaleValue = 0, scaleMin = 0, scaleMax = 100;
  std::vector<std::pair<std::wstring, int>> options;
  StringList* list = nullptr;
  std::vector<int> selection;
  HsaTreeModel* tree = nullptr;
  // The last clicked or selected row and column, or -1 for none; Send uses them when no explicit
  // row or column is given.
  int row = -1, column = -1;
  // Set by a hook through hsaScaleItem_setValueText.
  std::wstring valueText;
};

struct HsaDialogBox {
  int id = 0;
  std::wstring title;
  int hookId = 0;
  App* app = nullptr;
  std::vector<std::unique_ptr<HsaDialogItem>> items;
  // A closing dialog stays in the open list until ProcessCloses, but Find and OpenDialogIds
  // already skip it.
  bool closing = false;
};

namespace {

struct Published {
  std::string typeName;
  void* record = nullptr;
  App* app = nullptr;
};

// Hooks are keyed by (app, hookId), so the same id can belong to different apps. Published
// variables are one global namespace. depth counts the hook calls in progress.
struct DialogState {
  std::map<std::pair<App*, int>, HsaDialogHookFunc> hooks;
  std::map<std::string, Published> variables;
  std::vector<std::unique_ptr<HsaDialogBox>> open;
  int depth = 0;
};

DialogState& D() {
  static DialogState s;
  return s;
}

// These names are the "type" strings of resource items; ItemTypeFromName maps them back by
// scanning HSA_ITEM_TEXT..HSA_ITEM_GROUPBOX.
const char* TypeName(int t) {
  switch (t) {
    case HSA_ITEM_TEXT:
      return "Text";
    case HSA_ITEM_MULTILINETEXT:
      return "MultilineText";
    case HSA_ITEM_LABEL:
      return "Label";
    case HSA_ITEM_TOGGLE:
      return "Toggle";
    case HSA_ITEM_OPTIONBUTTON:
      return "OptionButton";
    case HSA_ITEM_PUSHBUTTON:
      return "PushButton";
    case HSA_ITEM_LISTBOX:
      return "ListBox";
    case HSA_ITEM_TREE:
      return "Tree";
    case HSA_ITEM_SCALE:
      return "Scale";
    case HSA_ITEM_GROUPBOX:
      return "GroupBox";
    default:
      return "?";
  }
}

// A field of a published record: where it lies and how it is stored.
struct FieldRef {
  unsigned char* at = nullptr;
  std::string type;  // byte, int32, double, utf16[N]
  size_t units = 0;  // N of utf16[N]
};

// Splits access at the first dot into variable and field, then reads the field's type and offset
// from the publishing app's resource type. The field must fit within the type's "size". For
// example, an int32 at offset 8 in a 12-byte type fits, but at offset 10 it needs bytes up to 14
// and is rejected.
bool ResolveField(const HsaDialogItem& item, FieldRef& f) {
  if (item.access.empty()) return false;
  const auto dot = item.access.find('.');
  if (dot == std::string::npos) return false;
  auto v = D().variables.find(item.access.substr(0, dot));
  if (v == D().variables.end()) return false;
  ResourceFile* rsc = AppResources(v->second.app);
  if (!rsc || !rsc->doc.contains("types") || !rsc->doc["types"].contains(v->second.typeName)) return false;
  const ojson& type = rsc->doc["types"][v->second.typeName];
  const size_t size = type.value("size", 0u);
  const std::string field = item.access.substr(dot + 1);
  for (const auto& fj : type.value("fields", ojson::array())) {
    if (fj.value("name", "") != field) continue;
    f.type = fj.value("type", "");
    const size_t offset = fj.value("offset", 0u);
    size_t width = 0;
    if (f.type == "byte")
      width = 1;
    else if (f.type == "int32")
      width = 4;
    else if (f.type == "double")
      width = 8;
    else if (f.type.rfind("utf16[", 0) == 0 && f.type.back() == ']') {
      // "utf16[32]" gives 32 units, or 64 bytes, and the type is normalized to "utf16". "utf16[0]"
      // gives width 0 and is rejected.
      f.units = std::strtoul(f.type.c_str() + 6, nullptr, 10);
      width = 2 * f.units;
      f.type = "utf16";
    }
    if (width == 0 || offset + width > size) return false;  // never outside the record
    f.at = static_cast<unsigned char*>(v->second.record) + offset;
    return true;
  }
  return false;
}

// Numbers are formatted as text: int32 is copied in host byte order, and double is formatted
// through ojson::dump. utf16 is read as little-endian and stops at the first NUL or after N units.
std::wstring ReadField(const FieldRef& f) {
  if (f.type == "byte") return std::to_wstring(*f.at);
  if (f.type == "int32") {
    int32_t v;
    std::memcpy(&v, f.at, 4);
    return std::to_wstring(v);
  }
  if (f.type == "double") {
    double v;
    std::memcpy(&v, f.at, 8);
    return hsa::core::Wide(ojson(v).dump());
  }
  std::u16string s;
  for (size_t k = 0; k < f.units; ++k) {
    const char16_t c = static_cast<char16_t>(f.at[2 * k] | (f.at[2 * k + 1] << 8));
    if (!c) break;
    s.push_back(c);
  }
  return pw::FromU16(s);
}

// The whole string must parse; empty or trailing text returns false and leaves the field
// untouched. A byte must lie in 0..255 and an int32 in its range. A double must be finite.
bool WriteField(const FieldRef& f, const std::wstring& value) {
  const std::string v = Utf8(value);
  char* end = nullptr;
  if (f.type == "byte" || f.type == "int32") {
    const long long n = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || *end) return false;
    if (f.type == "byte") {
      if (n < 0 || n > 255) return false;
      *f.at = static_cast<unsigned char>(n);
    } else {
      if (n < INT32_MIN || n > INT32_MAX) return false;
      const int32_t x = static_cast<int32_t>(n);
      std::memcpy(f.at, &x, 4);
    }
    return true;
  }
  if (f.type == "double") {
    const double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end || !std::isfinite(d)) return false;
    std::memcpy(f.at, &d, 8);
    return true;
  }
  // UTF-16LE, terminated, truncated without splitting a pair.
  std::vector<wchar_t> buf(f.units ? f.units : 1);
  // For example, with 4 units "hello" is stored as "hel" plus the terminator, and the remaining
  // bytes are zeroed, so the field always ends in NUL.
  pw::CopyTruncUtf16(buf.data(), f.units, value.c_str());
  const std::u16string s = pw::ToU16(buf.data());
  std::memset(f.at, 0, 2 * f.units);
  for (size_t k = 0; k < s.size() && k + 1 < f.units; ++k) {
    f.at[2 * k] = static_cast<unsigned char>(s[k] & 0xFF);
    f.at[2 * k + 1] = static_cast<unsigned char>(s[k] >> 8);
  }
  return true;
}

// Copies the bound field into the item, parsing it by item type. An item whose access does not
// resolve is left unchanged.
void Synchronize(HsaDialogItem& item) {
  FieldRef f;
  if (!ResolveField(item, f)) return;
  const std::wstring v = ReadField(f);
  switch (item.type) {
    case HSA_ITEM_TOGGLE:
    case HSA_ITEM_OPTIONBUTTON:
      item.state = static_cast<int>(std::wcstol(v.c_str(), nullptr, 10));
      break;
    case HSA_ITEM_SCALE:
      item.scaleValue = std::wcstod(v.c_str(), nullptr);
      break;
    default:
      item.text = v;
      break;
  }
}

// Declared ahead because Send and ProcessCloses call each other.
void ProcessCloses();

// Delivers a message to the item's hook, or to the dialog's hook when `item` is null; hook id 0
// means none. depth is raised around the call, so closes requested inside a hook wait. Afterward,
// at depth 0, pending closes run, so `db` may be destroyed once Send returns; callers check Find
// again before reusing it.
void Send(HsaDialogBox* db, HsaDialogItem* item, int type, int state, int subCode = 0, int row = -1, int column = -1) {
  DialogHookMessage m;
  m.messageType = type;
  m.subCode = subCode;
  m.dialog = db;
  m.dialogId = db->id;
  m.item = item;
  m.itemType = item ? item->type : 0;
  m.itemId = item ? item->id : 0;
  m.state = state;
  // An explicit row or column overrides the item's stored cursor.
  m.row = row >= 0 ? row : (item ? item->row : -1);
  m.column = column >= 0 ? column : (item ? item->column : -1);
  const int hookId = item ? item->hookId : db->hookId;
  HsaDialogHookFunc fn = nullptr;
  auto it = D().hooks.find({db->app, hookId});
  if (hookId && it != D().hooks.end()) fn = it->second;
  if (fn) {
    ++D().depth;
    WithApp(db->app, [&] { fn(&m); });
    --D().depth;
  }
  JournalRecord r("dialog");
  r.Text("action", "message").Num("dialog", db->id).Num("message", type).Num("state", state);
  if (item) r.Text("itemType", TypeName(item->type)).Num("itemId", item->id);
  r.Num("hook", fn ? hookId : 0).Num("handled", m.handled ? 1 : 0);
  if (subCode) r.Num("subCode", subCode);
  TheJournal().Add(std::move(r));
  if (D().depth == 0) ProcessCloses();
}

// Removes each closing dialog, sends HSA_DMSG_ITEM_DESTROY to its hooked items and journals the
// close. k is not advanced after an erase, because the next dialog has moved into that slot. The
// dialog is destroyed when `db` goes out of scope at the end of each pass.
void ProcessCloses() {
  auto& open = D().open;
  for (size_t k = 0; k < open.size();) {
    if (!open[k]->closing) {
      ++k;
      continue;
    }
    std::unique_ptr<HsaDialogBox> db = std::move(open[k]);
    open.erase(open.begin() + static_cast<long>(k));
    ++D().depth;  // a hook closing again during destruction changes nothing
    for (auto& item : db->items)
      if (item->hookId) Send(db.get(), item.get(), HSA_DMSG_ITEM_DESTROY, 0);
    --D().depth;
    TheJournal().Add(JournalRecord("dialog").Text("action", "close").Num("dialog", db->id));
  }
}

// The first open, non-closing dialog with that id.
HsaDialogBox* Find(int id) {
  for (auto& d : D().open)
    if (d->id == id && !d->closing) return d.get();
  return nullptr;
}

// A type of 0 matches an item of any type with that id.
HsaDialogItem* FindItem(HsaDialogBox* db, int type, int id) {
  if (!db) return nullptr;
  for (auto& i : db->items)
    if (i->id == id && (type == 0 || i->type == type)) return i.get();
  return nullptr;
}

// Only a missing dialog is journaled as "dropped"; a missing item just sets the error.
bool Locate(int dialogId, int type, int itemId, HsaDialogBox*& db, HsaDialogItem*& item, std::string& error) {
  db = Find(dialogId);
  if (!db) {
    TheJournal().Add(JournalRecord("dialog").Text("action", "dropped").Num("dialog", dialogId).Num("itemId", itemId));
    error = "dialog " + std::to_string(dialogId) + " is not open";
    return false;
  }
  item = FindItem(db, type, itemId);
  if (!item) {
    error = "dialog " + std::to_string(dialogId) + " has no " + TypeName(type) + " item " + std::to_string(itemId);
    return false;
  }
  return true;
}

// Pre-order, depth first: each node's children follow it before its next sibling. There is no
// collapsed state, so every node counts as a row.
void AppendRows(const HsaTreeNode& n, std::vector<const HsaTreeNode*>& rows) {
  for (const auto& c : n.children) {
    rows.push_back(c.get());
    AppendRows(*c, rows);
  }
}

}  // namespace

namespace hsa::core {

int ItemTypeFromName(const std::string& name) {
  for (int t = HSA_ITEM_TEXT; t <= HSA_ITEM_GROUPBOX; ++t)
    if (name == TypeName(t)) return t;
  return 0;
}

// A bar dialog has no app, hook or items, and opens without messages or a journal entry.
HsaDialogBox* CreateBarDialog(int id, const std::wstring& text) {
  auto db = std::make_unique<HsaDialogBox>();
  db->id = id;
  db->title = text;
  HsaDialogBox* raw = db.get();
  D().open.push_back(std::move(db));
  return raw;
}

void DestroyBarDialog(HsaDialogBox* dialog) {
  auto& open = D().open;
  // Removes the dialog at once, with no destroy messages or journaled close.
  open.erase(std::remove_if(open.begin(), open.end(), [&](const auto& d) { return d.get() == dialog; }), open.end());
}

HsaDialogBox* FindOpenDialog(int id) { return Find(id); }

std::vector<int> OpenDialogIds() {
  std::vector<int> ids;
  for (auto& d : D().open)
    if (!d->closing) ids.push_back(d->id);
  return ids;
}

// A bound item has the value written to its field and is then re-read, so the item shows the
// stored form; for example, "007" into an int32 reads back as "7". An unbound item parses the
// value directly, where non-numeric text becomes 0. A value that does not fit the field fails
// before any message is sent.
bool DriveSet(int dialogId, int itemType, int itemId, const std::wstring& value, std::string& error) {
  HsaDialogBox* db;
  HsaDialogItem* item;
  if (!Locate(dialogId, itemType, itemId, db, item, error)) return false;
  FieldRef f;
  if (ResolveField(*item, f)) {
    if (!WriteField(f, value)) {
      error = "value \"" + Utf8(value) + "\" does not fit field " + item->access;
      return false;
    }
    Synchronize(*item);
  } else {
    switch (item->type) {
      case HSA_ITEM_TOGGLE:
      case HSA_ITEM_OPTIONBUTTON:
        item->state = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
        break;
      case HSA_ITEM_SCALE:
        item->scaleValue = std::wcstod(value.c_str(), nullptr);
        break;
      default:
        item->text = value;
        break;
    }
  }
  // Text items get HSA_DMSG_ITEM_TEXTCHANGED; all other types get HSA_DMSG_ITEM_STATECHANGED with
  // their state.
  if (item->type == HSA_ITEM_TEXT || item->type == HSA_ITEM_MULTILINETEXT) {
    Send(db, item, HSA_DMSG_ITEM_TEXTCHANGED, 0);
  } else {
    Send(db, item, HSA_DMSG_ITEM_STATECHANGED, item->state);
    // A scale also requests its value text, with subCode 50, but only if the first message left
    // the dialog open.
    if (item->type == HSA_ITEM_SCALE && Find(dialogId) == db) Send(db, item, HSA_DMSG_SCALE_VALUETEXT, 0, 50);
  }
  return true;
}

bool DrivePush(int dialogId, int itemType, int itemId, std::string& error) {
  HsaDialogBox* db;
  HsaDialogItem* item;
  if (!Locate(dialogId, itemType, itemId, db, item, error)) return false;
  // Sends HSA_DMSG_ITEM_BUTTON with state 1, then HSA_DMSG_ITEM_ACTIVATE only if the dialog is
  // still open.
  Send(db, item, HSA_DMSG_ITEM_BUTTON, 1);
  if (Find(dialogId) == db) Send(db, item, HSA_DMSG_ITEM_ACTIVATE, 0);
  return true;
}

bool DriveSelect(int dialogId, int itemId, const std::vector<int>& rows, std::string& error) {
  HsaDialogBox* db;
  HsaDialogItem* item;
  if (!Locate(dialogId, HSA_ITEM_LISTBOX, itemId, db, item, error)) return false;
  const int count = item->list ? hsaStringList_getCount(item->list) : 0;
  // Every row is checked before anything changes, so one bad row leaves the old selection intact.
  for (int r : rows)
    if (r < 0 || r >= count) {
      error = "row " + std::to_string(r) + " is outside the list";
      return false;
    }
  // The selection is replaced as given, in its order and with any duplicates; the cursor row is
  // the first entry, or -1 when the list is empty.
  item->selection = rows;
  item->row = rows.empty() ? -1 : rows.front();
  Send(db, item, HSA_DMSG_ITEM_STATECHANGED, 0);
  return true;
}

bool DriveClick(int dialogId, int itemId, int row, int column, std::string& error) {
  HsaDialogBox* db;
  HsaDialogItem* item;
  if (!Locate(dialogId, HSA_ITEM_TREE, itemId, db, item, error)) return false;
  // Row and column are stored without being checked against the tree model.
  item->row = row;
  item->column = column;
  Send(db, item, HSA_DMSG_ITEM_BUTTON, 1, 0, row, column);
  return true;
}

bool DriveSend(int dialogId, int itemType, int itemId, int message, int state, std::string& error) {
  HsaDialogBox* db = Find(dialogId);
  if (!db) {
    TheJournal().Add(JournalRecord("dialog").Text("action", "dropped").Num("dialog", dialogId).Num("message", message));
    error = "dialog " + std::to_string(dialogId) + " is not open";
    return false;
  }
  HsaDialogItem* item = nullptr;
  // With both itemId and itemType zero, the message goes to the dialog's own hook.
  if (itemId != 0 || itemType != 0) {
    item = FindItem(db, itemType, itemId);
    if (!item) {
      error = "no such item";
      return false;
    }
  }
  Send(db, item, message, state);
  return true;
}

bool DriveClose(int dialogId, std::string& error) {
  HsaDialogBox* db = Find(dialogId);
  if (!db) {
    error = "dialog " + std::to_string(dialogId) + " is not open";
    return false;
  }
  // Closing goes through the deferred path, so a call made from inside a hook takes effect when
  // the outermost Send returns.
  hsaDialog_closeCommandQueue(db);
  return true;
}

// Formats values the same way DriveSet accepts them, so a read value can be set back unchanged.
bool ItemValue(int dialogId, int itemType, int itemId, std::wstring& value) {
  HsaDialogItem* item = FindItem(Find(dialogId), itemType, itemId);
  if (!item) return false;
  switch (item->type) {
    case HSA_ITEM_TOGGLE:
    case HSA_ITEM_OPTIONBUTTON:
      value = std::to_wstring(item->state);
      break;
    case HSA_ITEM_SCALE:
      value = Wide(ojson(item->scaleValue).dump());
      break;
    default:
      value = item->text;
      break;
  }
  return true;
}

void* PublishedRecord(const std::string& variableName) {
  auto it = D().variables.find(variableName);
  return it == D().variables.end() ? nullptr : it->second.record;
}

// Drops everything without sending destroy messages or journaling closes.
void ResetDialogs() {
  D().open.clear();
  D().hooks.clear();
  D().variables.clear();
  D().depth = 0;
}

}  // namespace hsa::core

StatusInt hsaDialog_hookPublish(int count, const HsaDialogHookInfo* table) {
  if (count < 0 || (count && !table)) return HSA_ERROR;
  for (int k = 0; k < count; ++k)
    if (table[k].function) D().hooks[{H().currentApp, table[k].hookId}] = table[k].function;
  return HSA_SUCCESS;
}

void* hsaCExpression_initializeSet(int, int, int) {
  // Every call returns the address of this same static int, whatever the arguments.
  static int symbolSet;
  return &symbolSet;
}

// The first argument is ignored. The type must exist in the current app's resources. Only the
// record pointer is kept, so the record must stay alive while items are bound to it; publishing
// the same name again replaces the entry.
StatusInt hsaDialog_publishComplexVariable(void*, const char* typeName, const char* variableName, void* record) {
  if (!typeName || !variableName || !record) return HSA_ERROR;
  ResourceFile* rsc = AppResources(H().currentApp);
  if (!rsc || !rsc->doc.contains("types") || !rsc->doc["types"].contains(typeName)) return HSA_ERROR;
  D().variables[variableName] = {typeName, record, H().currentApp};
  return HSA_SUCCESS;
}

HsaDialogBox* hsaDialog_open(int dialogId, void*, void*) {
  ResourceFile* rsc = AppResources(H().currentApp);
  if (!rsc || !rsc->doc.contains("dialogs")) return nullptr;
  const ojson* def = nullptr;
  for (const auto& d : rsc->doc["dialogs"])
    if (d.is_object() && d.value("id", 0) == dialogId) def = &d;
  if (!def) return nullptr;
  auto db = std::make_unique<HsaDialogBox>();
  db->id = dialogId;
  db->title = Wide(def->value("title", ""));
  db->hookId = def->value("hook", 0);
  db->app = H().currentApp;
  for (const auto& ij : def->value("items", ojson::array())) {
    if (!ij.is_object()) continue;
    auto item = std::make_unique<HsaDialogItem>();
    item->dialog = db.get();
    item->type = ItemTypeFromName(ij.value("type", ""));
    // Items of an unknown type are skipped entirely.
    if (!item->type) continue;
    item->id = ij.value("id", 0);
    item->label = Wide(ij.value("label", ""));
    item->access = ij.value("access", "");
    item->hookId = ij.value("hook", 0);
    item->scaleMin = ij.value("min", 0.0);
    item->scaleMax = ij.value("max", 100.0);
    for (const auto& o : ij.value("options", ojson::array()))
      if (o.is_object()) item->options.emplace_back(Wide(o.value("label", "")), o.value("value", 0));
    // Item values are filled from bound fields before any hook sees the dialog.
    Synchronize(*item);
    db->items.push_back(std::move(item));
  }
  HsaDialogBox* raw = db.get();
  D().open.push_back(std::move(db));
  TheJournal().Add(
      JournalRecord("dialog").Text("action", "open").Num("dialog", dialogId).Text("title", Utf8(raw->title)));
  // depth is held raised so that a hook closing the dialog during creation does not destroy it
  // while items are still being sent messages.
  ++D().depth;
  for (auto& item : raw->items)
    if (item->hookId) Send(raw, item.get(), HSA_DMSG_ITEM_CREATE, 0);
  Send(raw, nullptr, HSA_DMSG_DIALOG_INIT, 0);
  --D().depth;
  // Computed before ProcessCloses, which may destroy `raw`; a dialog closed during init returns
  // nullptr.
  const bool stillOpen =
      std::any_of(D().open.begin(), D().open.end(), [&](const auto& d) { return d.get() == raw && !d->closing; });
  ProcessCloses();
  return stillOpen ? raw : nullptr;
}

void hsaDialog_closeCommandQueue(HsaDialogBox* dialog) {
  for (auto& d : D().open)
    if (d.get() == dialog) d->closing = true;
  // Inside a hook, the dialog is only marked; Send performs the close once depth returns to 0.
  if (D().depth == 0) ProcessCloses();
}

// Answers come in FIFO order from H().fileChoices, and an empty queue means cancel. An answer is
// consumed and journaled even when pathOut is null. It is copied truncated to 1024 units, so
// pathOut must hold that many.
static StatusInt FileDialog(const char* action, wchar_t* pathOut, const wchar_t* title, const wchar_t* filter,
                            const wchar_t* initialName, const wchar_t* defaultFolder) {
  std::optional<std::wstring> choice;
  bool queued = !H().fileChoices.empty();
  if (queued) {
    choice = H().fileChoices.front();
    H().fileChoices.pop_front();
  }
  TheJournal().Add(JournalRecord("fileDialog")
                       .Text("action", action)
                       .Text("title", title)
                       .Text("filter", filter)
                       .Text("folder", defaultFolder)
                       .Text("initialName", initialName)
                       .Text("answer", choice ? Utf8(*choice) : std::string("cancel")));
  if (!choice || !pathOut) return HSA_ERROR;
  pw::CopyTruncUtf16(pathOut, 1024, choice->c_str());
  return HSA_SUCCESS;
}

StatusInt hsaDialog_fileOpen(wchar_t* pathOut, const wchar_t* title, const wchar_t* filter, const wchar_t* initialName,
                             const wchar_t* defaultFolder, int) {
  return FileDialog("open", pathOut, title, filter, initialName, defaultFolder);
}

StatusInt hsaDialog_fileCreate(wchar_t* pathOut, const wchar_t* title, const wchar_t* filter,
                               const wchar_t* initialName, const wchar_t* defaultFolder, int) {
  return FileDialog("create", pathOut, title, filter, initialName, defaultFolder);
}

void hsaDialogMessage_setHandled(DialogHookMessage* message, bool handled) {
  if (message) message->handled = handled;
}

HsaDialogItem* hsaDialog_getItemByTypeAndId(HsaDialogBox* dialog, int itemType, int itemId) {
  return FindItem(dialog, itemType, itemId);
}

int hsaDialog_getId(const HsaDialogBox* dialog) { return dialog ? dialog->id : 0; }

StatusInt hsaDialog_getTitle(const HsaDialogBox* dialog, wchar_t* buffer, int size) {
  if (!dialog) return HSA_ERROR;
  return CopyOut(buffer, size, dialog->title);
}

StatusInt hsaDialog_setTitle(HsaDialogBox* dialog, const wchar_t* title) {
  if (!dialog) return HSA_ERROR;
  dialog->title = title ? title : L"";
  TheJournal().Add(JournalRecord("dialog").Text("action", "setTitle").Num("dialog", dialog->id).Text("title", title));
  return HSA_SUCCESS;
}

StatusInt hsaDialog_synchronizeItems(HsaDialogBox* dialog) {
  if (!dialog) return HSA_ERROR;
  for (auto& i : dialog->items) Synchronize(*i);
  return HSA_SUCCESS;
}

static StatusInt JournalItem(HsaDialogItem* item, const char* action, const std::wstring& value) {
  TheJournal().Add(JournalRecord("dialog")
                       .Text("action", action)
                       .Num("dialog", item->dialog->id)
                       .Text("itemType", TypeName(item->type))
                       .Num("itemId", item->id)
                       .Text("value", Utf8(value)));
  return HSA_SUCCESS;
}

StatusInt hsaDialogItem_setEnabled(HsaDialogItem* item, bool enabled) {
  if (!item) return HSA_ERROR;
  item->enabled = enabled;
  return JournalItem(item, "setEnabled", enabled ? L"1" : L"0");
}

StatusInt hsaDialogItem_setVisible(HsaDialogItem* item, bool visible) {
  if (!item) return HSA_ERROR;
  item->visible = visible;
  return JournalItem(item, "setVisible", visible ? L"1" : L"0");
}

StatusInt hsaDialogItem_setLabel(HsaDialogItem* item, const wchar_t* label) {
  if (!item) return HSA_ERROR;
  item->label = label ? label : L"";
  return JournalItem(item, "setLabel", item->label);
}

StatusInt hsaDialogItem_getText(const HsaDialogItem* item, wchar_t* buffer, int size) {
  if (!item) return HSA_ERROR;
  return CopyOut(buffer, size, item->text);
}

StatusInt hsaDialogItem_setText(HsaDialogItem* item, const wchar_t* text) {
  if (!item) return HSA_ERROR;
  item->text = text ? text : L"";
  return JournalItem(item, "setText", item->text);
}

StatusInt hsaDialogItem_synchronize(HsaDialogItem* item) {
  if (!item) return HSA_ERROR;
  Synchronize(*item);
  return HSA_SUCCESS;
}

// Returns 0 on success and 1 for a missing or non-listbox item. The list is not owned, and the
// selection is cleared.
int hsaListBox_setStringList(HsaDialogItem* item, StringList* list) {
  if (!item || item->type != HSA_ITEM_LISTBOX) return 1;
  item->list = list;
  item->selection.clear();
  return 0;
}

StringList* hsaListBox_getStringList(HsaDialogItem* item) {
  return item && item->type == HSA_ITEM_LISTBOX ? item->list : nullptr;
}

int hsaListBox_getSelection(HsaDialogItem* item, int* rows, int max) {
  if (!item || item->type != HSA_ITEM_LISTBOX) return 0;
  // Returns how many rows are selected, capped at max, even when `rows` is null.
  const int n = std::min<int>(static_cast<int>(item->selection.size()), std::max(max, 0));
  for (int k = 0; k < n && rows; ++k) rows[k] = item->selection[static_cast<size_t>(k)];
  return n;
}

StatusInt hsaListBox_selectRow(HsaDialogItem* item, int row, bool select) {
  // The row is removed and then re-added only when selecting, so the selection stays sorted and
  // without duplicates.
  if (!item || item->type != HSA_ITEM_LISTBOX || row < 0 || row >= hsaStringList_getCount(item->list)) return HSA_ERROR;
  auto& s = item->selection;
  s.erase(std::remove(s.begin(), s.end(), row), s.end());
  if (select) s.push_back(row);
  std::sort(s.begin(), s.end());
  return HSA_SUCCESS;
}

StatusInt hsaListBox_redraw(HsaDialogItem* item) {
  return item && item->type == HSA_ITEM_LISTBOX ? HSA_SUCCESS : HSA_ERROR;
}

HsaTreeModel* hsaTreeModel_create(int columns) {
  if (columns < 1) return nullptr;
  auto* m = new HsaTreeModel;
  m->columns = columns;
  return m;
}

void hsaTreeModel_destroy(HsaTreeModel* model) { delete model; }

HsaTreeNode* hsaTreeModel_appendChild(HsaTreeModel* model, HsaTreeNode* parent, const wchar_t* const* texts,
                                      HsaIconSpec icon) {
  if (!model) return nullptr;
  auto node = std::make_unique<HsaTreeNode>();
  // Reads exactly model->columns entries from texts; a null texts array or a null entry gives an
  // empty cell.
  for (int k = 0; k < model->columns; ++k) node->texts.emplace_back(texts && texts[k] ? texts[k] : L"");
  node->icon = icon;
  HsaTreeNode* raw = node.get();
  (parent ? parent : &model->root)->children.push_back(std::move(node));
  return raw;
}

namespace {
// Rows are numbered in AppendRows order over all nodes; for example, the first top-level node is
// row 0 and its first child is row 1. The row list is rebuilt on every call.
HsaTreeNode* VisibleRow(HsaTreeModel* model, int row) {
  if (!model) return nullptr;
  std::vector<const HsaTreeNode*> rows;
  AppendRows(model->root, rows);
  if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
  return const_cast<HsaTreeNode*>(rows[static_cast<size_t>(row)]);
}
}  // namespace

const wchar_t* hsaTreeModel_getCell(HsaTreeModel* model, int row, int column) {
  if (!model || column < 0 || column >= model->columns) return nullptr;
  const HsaTreeNode* node = VisibleRow(model, row);
  return node ? node->texts[static_cast<size_t>(column)].c_str() : nullptr;
}

StatusInt hsaTreeModel_getIcon(HsaTreeModel* model, int row, HsaIconSpec* icon) {
  const HsaTreeNode* node = VisibleRow(model, row);
  if (!node || !icon) return HSA_ERROR;
  *icon = node->icon;
  return HSA_SUCCESS;
}

StatusInt hsaTreeModel_setIcon(HsaTreeModel* model, int row, HsaIconSpec icon) {
  HsaTreeNode* node = VisibleRow(model, row);
  if (!node) return HSA_ERROR;
  node->icon = icon;
  return HSA_SUCCESS;
}

StatusInt hsaTree_setModel(HsaDialogItem* item, HsaTreeModel* model) {
  if (!item || item->type != HSA_ITEM_TREE) return HSA_ERROR;
  item->tree = model;
  return HSA_SUCCESS;
}

HsaTreeModel* hsaTree_getModel(HsaDialogItem* item) {
  return item && item->type == HSA_ITEM_TREE ? item->tree : nullptr;
}

StatusInt hsaTree_getLocationCursor(HsaDialogItem* item, int* row, int* column) {
  if (!item || item->type != HSA_ITEM_TREE) return HSA_ERROR;
  if (row) *row = item->row;
  if (column) *column = item->column;
  return HSA_SUCCESS;
}

StatusInt hsaTree_redraw(HsaDialogItem* item) { return item && item->type == HSA_ITEM_TREE ? HSA_SUCCESS : HSA_ERROR; }

void hsaScaleItem_setValueText(DialogHookMessage* message, const wchar_t* text) {
  if (!message || !message->item) return;
  message->item->valueText = text ? text : L"";
  // Marks the message handled, so the journal entry that Send writes afterward records it as
  // handled.
  message->handled = true;
  JournalItem(message->item, "setValueText", message->item->valueText);
}
