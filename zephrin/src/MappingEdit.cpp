// Editing of the overrides mapping tables: start, set, dirty and used
// locations, save (merge, write, check-out and check-in) and finish.

#include <zephrin/Mapping.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>
#include <zephrin/SetFilePath.h>
#include <zephrin/UserMessage.h>

#include <filesystem>
#include <string>

#include <hsa/docstore/docstore.h>
#include <hsa/port/files.h>

#include "MapTables.h"
#include "State.h"

namespace Corvane::IFC {

namespace {

constexpr OutputMessagePriority PRIORITY_ERROR = OutputMessagePriority::Error;
constexpr OutputMessagePriority PRIORITY_WARNING = OutputMessagePriority::Warning;
// Masks are unsigned int, and bits 0 to 30 are used: the location at index 31 and any later one
// are left out.
constexpr std::size_t MAX_MASK_BITS = 31;
// Document-store paths are cut to this many characters.
constexpr std::size_t DOCSTORE_PATH_MAX = 255;
constexpr const wchar_t* MERGE_PREFIX = L"KEM.IFC.MapTabe";

// With no message sink given, messages go to the default shower (message 138).
IUserMessage& Reporter(IUserMessage* message) { return message ? *message : CMapTables::DefaultShower(); }

template <class... A>
void Report(IUserMessage& message, int id, const A&... args) {
  CString text;
  CMessageOut::Format(text, id, args...);
  message.Show(PRIORITY_ERROR, text, nullptr);
}

// An entry has changes when its class or sets are flagged as changed, or when any mapping reports
// itself modified, as SetEditedValue makes it.
bool HasChanges(const CMapTables::CEntry& entry) {
  if (entry.classChanged || entry.setsChanged) return true;
  for (const auto& [name, set] : entry.sets)
    for (const auto& [property, mappings] : set.rows)
      for (const MapPropDef& mapping : mappings)
        if (mapping.IsModified()) return true;
  return false;
}

bool HasChanges(const CMapTables::CLocation& location) {
  for (const auto& [name, type] : location.types) {
    if (HasChanges(type.entry)) return true;
    for (const auto& item : type.items)
      if (HasChanges(item.entry)) return true;
  }
  return false;
}

// Bit i for each location i for which the test holds; message 227 past the 31st.
template <class Test>
unsigned int LocationMask(const CMapTables::CSchemeTable& table, Test test) {
  unsigned int mask = 0;
  for (std::size_t i = 0; i < table.locations.size(); ++i) {
    // Example: with 40 locations, bits 0 to 30 are tested, the warning is shown once at i = 31,
    // and the rest are left out.
    if (i == MAX_MASK_BITS) {
      CMessageOut::Show(PRIORITY_WARNING, MSG_TOO_MANY_FOLDERS);
      break;
    }
    if (test(*table.locations[i])) mask |= 1u << i;
  }
  return mask;
}

// False, with a message, when a saved file would not give back a text of the edit.
bool Writable(CMapping::Scheme scheme, IUserMessage* message, const wchar_t* type, const wchar_t* item,
              const wchar_t* classText, const wchar_t* set = nullptr, const wchar_t* property = nullptr,
              const wchar_t* value = nullptr) {
  // An empty result means every given text reads back unchanged; then nothing is shown.
  const std::wstring text = CMapTables::UnwritableText(scheme, type, item, classText, set, property, value);
  if (text.empty()) return true;
  const std::wstring shown =
      L"The mapping is not changed: its " + text + L" would not read back the same from a saved mapping table";
  Reporter(message).Show(PRIORITY_ERROR, shown.c_str(), nullptr);
  return false;
}

}  // namespace

unsigned int CMapping::StartEdit(Scheme scheme, IUserMessage* message) {
  // Building for editing comes first; the mask then has bit i set for each writable location i.
  CMapTables::CSchemeTable& table = CMapTables::Instance().GetTable(scheme);
  CMapTables::BuildLocations(table, true, message);
  return LocationMask(table, [](const CMapTables::CLocation& l) { return l.writable; });
}

bool CMapping::SetIfcClassAndType(Scheme scheme, const wchar_t* type, const wchar_t* item, const wchar_t* classAndType,
                                  IUserMessage* message) {
  CMapTables::CSchemeTable& table = CMapTables::Instance().GetTable(scheme);
  // No locations means the tables were not built, as StartEdit builds them, and nothing changes.
  if (table.locations.empty()) return false;
  const wchar_t* typeName = type ? type : L"";
  // A class is always set in the first location of the search order, creating the entry there. An
  // empty class instead clears the first location, in search order, whose entry has a class.
  if (classAndType && *classAndType) {
    if (!Writable(scheme, message, typeName, item, classAndType)) return false;
    CMapTables::CEntry* entry = nullptr;
    CMapTables::FindOrCreateEntry(*table.locations.front(), typeName, item, entry, &Reporter(message), nullptr,
                                  nullptr);
    // The entry stays null when FindOrCreateEntry cannot make it; the edit then fails with no
    // change.
    if (!entry) return false;
    entry->classText = classAndType;
    entry->classChanged = true;
    return true;
  }
  for (auto& location : table.locations) {
    CMapTables::CEntry* entry = nullptr;
    CMapTables::FindEntry(*location, typeName, item, entry);
    if (entry && !entry->classText.IsEmpty()) {
      entry->classText.Empty();
      entry->classChanged = true;
      CMapTables::Changed();
      return true;
    }
  }
  return false;
}

bool CMapping::SetPropertyMapping(Scheme scheme, const wchar_t* type, const wchar_t* item, const wchar_t* propertySet,
                                  const wchar_t* property, const wchar_t* value, IUserMessage* message) {
  CMapTables::CSchemeTable& table = CMapTables::Instance().GetTable(scheme);
  const std::wstring setName = propertySet ? propertySet : L"";
  const std::wstring propertyName = property ? property : L"";
  // Entries are made on the way, also for an empty value: their names are written too.
  const bool setting = value && *value;
  // Only a non-empty value is set; a null or empty value removes the row. Texts are checked only
  // when the locations are built, and without a value only the type and item are checked.
  if (!table.locations.empty() &&
      !Writable(scheme, message, type ? type : L"", item, nullptr, setting ? setName.c_str() : nullptr,
                setting ? propertyName.c_str() : nullptr, setting ? value : nullptr))
    return false;
  for (auto& location : table.locations) {
    CMapTables::CEntry* entry = nullptr;
    const wchar_t* typeKey = nullptr;
    const wchar_t* itemKey = nullptr;
    const CMappingLevel level = CMapTables::FindOrCreateEntry(*location, type ? type : L"", item, entry,
                                                              &Reporter(message), &typeKey, &itemKey);
    if (!entry) return false;
    CMapTables::CPropertySetEntry& set = entry->sets[setName];
    if (setting) {
      CMappingList& row = set.rows[propertyName];
      // The edited value replaces every mapping of the property in this location, including those
      // under an IF condition.
      row.clear();
      MapPropDef& mapping = row.emplace_back(level, typeKey, itemKey);
      mapping.PropDef().Construct(location->scheme, setName.c_str(), propertyName.c_str(), nullptr, true);
      mapping.PropDef().IfcDataType();
      mapping.SetEditedValue(value);
      // A value is always set in the first location only.
      return true;
    }
    // Removing goes through the locations in search order until one has the row. Entries are
    // created in each location passed on the way.
    auto row = set.rows.find(propertyName);
    if (row == set.rows.end()) continue;
    set.rows.erase(row);
    entry->setsChanged = true;
    return true;
  }
  return false;
}

unsigned int CMapping::GetDirtyLocations(Scheme scheme, IUserMessage*) {
  const CMapTables::CSchemeTable& table = CMapTables::Instance().GetTable(scheme);
  return LocationMask(table, [](const CMapTables::CLocation& l) { return HasChanges(l); });
}

unsigned int CMapping::GetUsedLocations(Scheme scheme, IUserMessage* message) {
  IUserMessage& reporter = Reporter(message);
  CStringList folders;
  CSetFilePath::GetSearchPaths(folders, &reporter, nullptr);
  unsigned int mask = 0;
  std::size_t i = 0;
  // Each search folder is read, not for editing, into a temporary location with index 1. Its bit
  // is set when the read yields any TYPE; the location is not kept.
  for (POSITION pos = folders.GetHeadPosition(); pos; ++i) {
    const CString& folder = folders.GetNext(pos);
    if (i == MAX_MASK_BITS) {
      CMessageOut::Show(PRIORITY_WARNING, MSG_TOO_MANY_FOLDERS);
      break;
    }
    CMapTables::CLocation location;
    location.index = 1;
    location.folder = folder;
    location.scheme = scheme;
    CMapTables::CLocationContext context{&location, &reporter, {}};
    CMapTables::LoadLocation(context, false);
    if (!location.types.empty()) mask |= 1u << i;
  }
  return mask;
}

bool CMapping::SaveEdit(Scheme scheme, short locationIndex, bool emptyEarlier, IUserMessage* message) {
  CMapTables::CSchemeTable& table = CMapTables::Instance().GetTable(scheme);
  std::size_t target = 0;
  while (target < table.locations.size() && table.locations[target]->index < locationIndex) ++target;
  // The first location whose index is not below the one asked for is taken, and it must match
  // exactly; otherwise nothing is saved and false is returned.
  if (target == table.locations.size() || table.locations[target]->index != locationIndex) return false;

  IUserMessage& reporter = Reporter(message);
  CMapTables::CLocation& targetLocation = *table.locations[target];
  // A merge that fails leaves the target incomplete: nothing is written then.
  bool ok = true;
  // Every location before the target in search order is merged into it, stopping at the first
  // merge that fails.
  for (std::size_t i = 0; i < target && ok; ++i)
    ok = CMapTables::MergeLocation(targetLocation, *table.locations[i], &reporter);
  if (ok) {
    CMapTables::CLocationContext context{&targetLocation, &reporter, {}};
    ok = CMapTables::SaveLocation(context);
  }
  // The earlier tables are emptied only once their mappings are safely in the
  // target, and never one saved into the target's own file (the base table's
  // folder is the last search folder): that would empty the target.
  if (ok && emptyEarlier) {
    // Paths are compared by FileIdentity, so two spellings of one file count as the same file.
    const std::wstring targetFile = CMapTables::FileIdentity(CMapTables::SavePath(targetLocation));
    for (std::size_t i = 0; i < target; ++i) {
      CMapTables::CLocation& earlier = *table.locations[i];
      if (CMapTables::FileIdentity(CMapTables::SavePath(earlier)) == targetFile) continue;
      earlier.types.clear();
      CMapTables::Changed();
      CMapTables::CLocationContext context{&earlier, &reporter, {}};
      // SaveLocation is called before ok is read, so each earlier location is still saved after an
      // earlier save has failed.
      ok = CMapTables::SaveLocation(context) && ok;
    }
  }
  // The built locations are cleared whatever the outcome, so the next edit builds them again.
  CMapTables::ClearLocations(table);
  return ok;
}

void CMapping::FinishEdit(Scheme scheme, IUserMessage*) {
  CMapTables::CSchemeTable& table = CMapTables::Instance().GetTable(scheme);
  // The writable flags are reset before the locations are cleared.
  for (auto& location : table.locations) location->writable = false;
  CMapTables::ClearLocations(table);
}

bool CMapTables::MergeLocation(CLocation& target, CLocation& source, IUserMessage* message) {
  IUserMessage& reporter = Reporter(message);
  std::wstring temp;
  // The source goes through a temporary file and back: it is written as a file would be, read
  // back, and parsed into the target.
  if (!pw::CreateTempFile(MERGE_PREFIX, L".set", &temp)) {
    Report(reporter, MSG_WRITE_FAILED, MERGE_PREFIX);
    return false;
  }
  std::wstring text;
  const bool written = pw::WriteTextFile(temp, MappingText(source));
  const bool read = written && pw::ReadTextFile(temp, &text);
  std::error_code ignored;
  // The temporary file is removed before the results are checked, so it is gone on every path; a
  // failed removal is ignored.
  std::filesystem::remove(pw::NativePath(temp), ignored);
  if (!written) {
    Report(reporter, MSG_WRITE_FAILED, temp.c_str());
    return false;
  }
  if (!read) {
    Report(reporter, MSG_READ_FAILED, temp.c_str());
    return false;
  }
  CNullMessage quiet;
  // Messages from parsing go to a null sink. Rows of the source are appended to the target's rows
  // of the same name, since ReadRows appends.
  CLocationContext context{&target, &quiet, {}};
  CScriptParser parser;
  parser.SetString(text.c_str(), source.folder, 0, 0);
  ParseMappingText(context, parser);
  Changed();
  return true;
}

bool CMapTables::SaveLocation(CLocationContext& context) {
  CLocation& location = *context.location;
  IUserMessage& reporter = Reporter(context.message);
  const CString path = SavePath(location);
  // The store path is the save path cut to 255 characters; the file itself is written to the full
  // path.
  const std::wstring storePath = std::wstring(path.GetString()).substr(0, DOCSTORE_PATH_MAX);
  const bool managed = State::ManagedWorkspace();

  bool checkedOut = false;
  bool isNew = false;
  if (managed) {
    // A zero result is taken to mean the file is already in the store; otherwise it is created
    // there after it is written.
    if (vndvapi_fileExistsInDV(storePath.c_str(), nullptr, nullptr) == 0) {
      bool mine = false;
      // A file already checked out to this user is written without a new checkout.
      if (vndvapi_isFileCheckoutToMe(storePath.c_str(), &mine) == 0 && mine) {
        checkedOut = true;
      } else {
        bool upToDate = true;
        // upToDate starts true, so a call that does not set it gives no warning. A newer copy on
        // the server is only reported.
        vndvapi_isDocumentCopyUptoDate(storePath.c_str(), &upToDate);
        if (!upToDate) Report(reporter, MSG_SERVER_NEWER);
        int result = 0;
        vndvapi_checkoutOrCopyoutFile(&result, 1, storePath.c_str());
        // Another user's document is never written over.
        if (result != 0) {
          Report(reporter, MSG_CHECKED_OUT_BY_OTHER);
          return false;
        }
        checkedOut = true;
      }
    } else {
      // A file new to the store is written and then created in the store, with no checkout.
      isNew = true;
    }
  }

  if (!pw::WriteTextFile(path.GetString(), MappingText(location))) {
    Report(reporter, MSG_WRITE_FAILED, path);
    return false;
  }

  if (!managed) return true;
  bool ok = true;
  if (isNew && vndvapi_createFileNoAssoc(storePath.c_str(), 0, 1) != 0) ok = false;
  if (checkedOut && vndvapi_checkinFile(storePath.c_str()) != 0) ok = false;
  // A location that was not checked out counts as checked in only when it is writable. A newly
  // created file of a read-only location therefore reports message "not checked in".
  if (!checkedOut && !location.writable) ok = false;
  if (!ok) Report(reporter, MSG_NOT_CHECKED_IN);
  return ok;
}

}  // namespace Corvane::IFC
