/*
 * Keeps the mapping tables, one per scheme slot, in one process-wide CMapTables. A table is built
 * on first use from the session's search folders: each folder, up to MAX_OVERRIDE_LOCATIONS,
 * becomes an override location numbered from 1, and a base location in the last folder closes the
 * list. Each location's file is parsed into type entries with their item entries. A lookup returns
 * a CMappingLevel that adds the location's index to a type or item flag. Each change to locations
 * or entries bumps a global counter read by Revision(), and the session reset hook drops every
 * table together with the part mapping file.
 */
#include "MapTables.h"

#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>
#include <zephrin/SetFilePath.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <system_error>

#include <hsa/core/reset.h>
#include <hsa/docstore/docstore.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>

#include "State.h"

namespace Corvane::IFC {

namespace {

constexpr OutputMessagePriority PRIORITY_ERROR = OutputMessagePriority::Error;
constexpr OutputMessagePriority PRIORITY_WARNING = OutputMessagePriority::Warning;
constexpr std::size_t DOCSTORE_PATH_MAX = 255;

// The name begins with the stem of a stored "stem*" item, as _wcsnicmp compares.
bool MatchesStem(const std::wstring& text, const std::wstring& prefix) {
  // Compares only the stem's length, ignoring case: a stored "Wall*" matches "WALLSTANDARD" and
  // "Wall", but not "Wal".
  return text.size() >= prefix.size() && _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool ItemMatches(const std::wstring& stored, const wchar_t* name) {
  if (!stored.empty() && stored.back() == L'*') return MatchesStem(name, stored.substr(0, stored.size() - 1));
  return _wcsicmp(stored.c_str(), name) == 0;
}

}  // namespace

void CMapTables::CMessageShower::Show(OutputMessagePriority priority, const wchar_t* text, const wchar_t* details) {
  CMessageOut::Show(priority, details, MSG_TEXT, text ? text : L"");
}

IUserMessage& CMapTables::DefaultShower() {
  // A function-local static, made on first use and shared by every caller that passes no message
  // sink.
  static CMessageShower shower;
  return shower;
}

CMapTables& CMapTables::Instance() {
  // Never destroyed: pointers handed out stay valid until the tables are dropped.
  static CMapTables* instance = new CMapTables();
  return *instance;
}

CMapTables::CSchemeTable& CMapTables::GetTable(CMapping::Scheme scheme) {
  // Three slots; out-of-range schemes share the first or the last one.
  const int index = std::clamp(static_cast<int>(scheme), 0, 2);
  if (!m_tables[index]) {
    m_tables[index] = std::make_unique<CSchemeTable>();
    m_tables[index]->scheme = scheme;
  }
  return *m_tables[index];
}

CMapTables::CSchemeTable& CMapTables::GetBuiltTable(CMapping::Scheme scheme) {
  CSchemeTable& table = GetTable(scheme);
  // A built table is never empty, since the base location is always added, so the build runs once
  // until the table is cleared or dropped.
  if (table.locations.empty()) BuildLocations(table, false, nullptr);
  return table;
}

namespace {
std::atomic<std::uint64_t> g_revision{0};
}  // namespace

std::uint64_t CMapTables::Revision() { return g_revision.load(std::memory_order_relaxed); }

// Relaxed ordering: the counter only has to change; it orders no other memory.
void CMapTables::Changed() { g_revision.fetch_add(1, std::memory_order_relaxed); }

void CMapTables::DropAll() {
  for (auto& table : m_tables) table.reset();
  Changed();
}

void CMapping::Refresh() {
  CMapTables::Instance().DropAll();
  DropPartMappingFile();
}

namespace {
// The tables come from the session's settings folders.
const hsa::ResetHookRegistration g_dropTables(&CMapping::Refresh);
}  // namespace

void CMapTables::ClearLocations(CSchemeTable& table) {
  table.locations.clear();
  Changed();
}

void CMapTables::BuildLocations(CSchemeTable& table, bool editing, IUserMessage* message) {
  ClearLocations(table);
  IUserMessage* shower = message ? message : &DefaultShower();
  CStringList folders;
  // With no folders, no override locations are made and the base location gets an empty folder.
  CSetFilePath::GetSearchPaths(folders, shower, nullptr);

  // The level keeps the location in 4 bits, 15 being the base table: folders
  // past the 14th could not be told apart and would overlap the TYPE and ITEM flags.
  CString ignored;
  int count = 0;
  CString last;
  for (POSITION pos = folders.GetHeadPosition(); pos;) {
    const CString& folder = folders.GetNext(pos);
    if (count == MAX_OVERRIDE_LOCATIONS) {
      ignored += folder;
      ignored += L"\n";
      continue;
    }
    ++count;
    last = folder;
    auto location = std::make_unique<CLocation>();
    // Override locations are numbered 1 to count in search order.
    location->index = static_cast<std::uint8_t>(count);
    location->folder = folder;
    location->scheme = table.scheme;
    CLocationContext context{location.get(), shower, {}};
    LoadLocation(context, editing);
    table.locations.push_back(std::move(location));
  }
  if (!ignored.IsEmpty()) {
    CString text;
    CMessageOut::Format(text, MSG_TOO_MANY_FOLDERS);
    shower->Show(PRIORITY_WARNING, text, ignored);
  }

  auto base = std::make_unique<CLocation>();
  base->index = MappingLevelBaseLocation;
  base->folder = last;
  base->scheme = table.scheme;
  CLocationContext context{base.get(), shower, {}};
  // The base location is always loaded as not editable.
  LoadLocation(context, false);
  table.locations.push_back(std::move(base));
  Changed();
}

CString CMapTables::SavePath(const CLocation& location) {
  CString path;
  CSetFilePath::MakeFilePath(CSetFilePath::MappingOverrides, location.folder, location.scheme, false, path);
  return path;
}

std::wstring CMapTables::FileIdentity(const wchar_t* path) {
  std::error_code ec;
  const std::filesystem::path native(pw::NativePath(path ? path : L""));
  std::filesystem::path canonical = std::filesystem::weakly_canonical(native, ec);
  // When the path cannot be resolved, only its text is normalised, so two spellings of one file
  // may then give different identities.
  if (ec) canonical = native.lexically_normal();
  // Decoded by hand: the library's wide conversion follows the locale and
  // throws on a name it cannot convert (any non-ASCII name in the "C" locale).
  return pw::FromUtf8OrLatin1(canonical.string());
}

void CMapTables::RefreshLocalCopy(const wchar_t* path) {
  if (!State::ManagedWorkspace() || !path) return;
  // Paths are cut to 255 characters before they reach the document store.
  const std::wstring cut = std::wstring(path).substr(0, DOCSTORE_PATH_MAX);
  bool upToDate = true;
  // A local copy is fetched only when the store answers the query and reports the copy out of
  // date.
  if (vndvapi_isDocumentCopyUptoDate(cut.c_str(), &upToDate) == 0 && !upToDate)
    vndvapi_checkoutOrCopyoutFile(nullptr, 0, cut.c_str());
}

void CMapTables::LoadLocation(CLocationContext& context, bool editing) {
  CLocation& location = *context.location;
  const CSetFilePath::File file =
      location.index < MappingLevelBaseLocation ? CSetFilePath::MappingOverrides : CSetFilePath::Mapping;
  CString path;
  CSetFilePath::MakeFilePath(file, location.folder, location.scheme, true, path);
  location.writable = false;
  if (State::ManagedWorkspace()) {
    RefreshLocalCopy(path);
    location.writable = editing;
  } else if (editing) {
    // Outside a managed workspace a location is writable when its file does not exist yet or can
    // be written.
    location.writable = _waccess(path, 0) != 0 || _waccess(path, 2) == 0;
  }
  CScriptParser parser;
  try {
    if (parser.SetFile(path, false)) ParseMappingText(context, parser);
  } catch (const std::exception& e) {
    // Nothing a dependency throws leaves the library: the location keeps what was read.
    CString text;
    CMessageOut::Format(text, MSG_READ_FAILED, path);
    (context.message ? context.message : &DefaultShower())
        ->Show(PRIORITY_ERROR, text, pw::FromUtf8OrLatin1(e.what()).c_str());
  }
  // Counted as a change even when no file was found or parsing failed.
  Changed();
}

CMapTables::Items::iterator CMapTables::FindItem(Items& items, const wchar_t* name) {
  const wchar_t* wanted = name ? name : L"";
  return std::find_if(items.begin(), items.end(),
                      [wanted](const CItemEntry& e) { return ItemMatches(e.name, wanted); });
}

CMappingLevel CMapTables::FindEntry(CLocation& location, const wchar_t* type, const wchar_t* item, CEntry*& entry) {
  entry = nullptr;
  auto found = location.types.find(type ? type : L"");
  if (found == location.types.end()) return MappingLevelNone;
  CTypeEntry& typeEntry = found->second;
  if (item) {
    auto it = FindItem(typeEntry.items, item);
    // An item whose entry has no class text falls back to its type's entry and level.
    if (it != typeEntry.items.end() && !it->entry.classText.IsEmpty()) {
      entry = &it->entry;
      return static_cast<CMappingLevel>(location.index + MappingLevelItem);
    }
  }
  entry = &typeEntry.entry;
  return static_cast<CMappingLevel>(location.index + MappingLevelType);
}

CMappingLevel CMapTables::FindOrCreateEntry(CLocation& location, const wchar_t* type, const wchar_t* item,
                                            CEntry*& entry, IUserMessage* message, const wchar_t** typeKey,
                                            const wchar_t** itemKey) {
  entry = nullptr;
  // The caller writes into the entry it gets.
  Changed();
  auto [found, inserted] = location.types.try_emplace(type ? type : L"");
  CTypeEntry& typeEntry = found->second;
  if (typeKey) *typeKey = found->first.c_str();
  if (!item) {
    if (itemKey) *itemKey = nullptr;
    entry = &typeEntry.entry;
    return static_cast<CMappingLevel>(location.index + MappingLevelType);
  }
  auto it = FindItem(typeEntry.items, item);
  // The match differs from the asked name when it is a wildcard or differs only in case: with
  // "Wall*" stored, asking for "WallA" is reported as a conflict and makes nothing.
  if (it != typeEntry.items.end() && it->name != item) {
    CString text;
    CMessageOut::Format(text, MSG_WILDCARDS_CONFLICT, item, it->name.c_str());
    (message ? message : &DefaultShower())->Show(PRIORITY_ERROR, text, nullptr);
    return MappingLevelNone;
  }
  // New items go to the end, so lookups keep finding earlier entries first.
  if (it == typeEntry.items.end()) it = typeEntry.items.insert(typeEntry.items.end(), CItemEntry{item, {}});
  entry = &it->entry;
  if (itemKey) *itemKey = it->name.c_str();
  return static_cast<CMappingLevel>(location.index + MappingLevelItem);
}

}  // namespace Corvane::IFC
