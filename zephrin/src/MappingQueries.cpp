// The read-only questions of the export engines to the mapping tables.

#include "MapTables.h"

#include <zephrin/MappedPropertySets.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/PartMappingLine.h>
#include <zephrin/SetFilePath.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/textmap.h>

namespace Corvane::IFC {

namespace {

constexpr OutputMessagePriority PRIORITY_ERROR = OutputMessagePriority::Error;
constexpr OutputMessagePriority PRIORITY_INFO = OutputMessagePriority::Info;
constexpr std::size_t CLASS_PART_MAX = 511;
constexpr std::size_t PART_CLASS_MAX = 255;
constexpr std::size_t PART_LINE_MAX = 1023;
constexpr int ACCESS_READ = 4;

void CopyPart(wchar_t* out, std::wstring_view text, std::size_t max) {
  if (!out) return;
  const std::size_t n = std::min(text.size(), max);
  text.copy(out, n);
  out[n] = L'\0';
}

// One-time messages of the part-mapping file: only the first call of the process gives them.
bool g_partFileReported = false;

// Lines of the part-mapping file as a line-by-line read of at most 1023 characters gives
// them, each without one trailing carriage return or line feed.
std::vector<std::wstring> PartLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    for (std::size_t piece = start;; piece += PART_LINE_MAX) {
      std::wstring line = text.substr(piece, std::min(PART_LINE_MAX, end - piece));
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      lines.push_back(std::move(line));
      if (end - piece <= PART_LINE_MAX) break;
    }
    start = end + 1;
  }
  return lines;
}

// One line of the part-mapping file: the exact pass takes the class to the end of the line,
// the pattern pass up to the next tab. Family and part are compared as they stand, empty or not.
struct PartLine {
  std::wstring family, part, cls, patternClass;
  // The characters the texts compare by (up to a first null): texts of other lengths never match.
  std::size_t familyChars = 0, partChars = 0;
};

// The parsed part-mapping file, read again when the file found is another one or has changed.
struct PartFile {
  bool loaded = false;
  std::wstring path;
  pw::FileStamp stamp;
  std::int64_t changedNs = 0;  // when its status last changed: a change of its mode asks the system again
  std::vector<PartLine> lines;
  // The last family and part asked and the class text they found in `lines` (null: none): the
  // elements in a row mostly share them. Made anew with the lines.
  bool asked = false;
  std::wstring lastFamily, lastPart;
  const std::wstring* lastClass = nullptr;
};
PartFile g_partFile;

// The class text of a family and part: the exact line first, then the family's "*" line.
const std::wstring* PartClass(const std::vector<PartLine>& lines, const wchar_t* family, const wchar_t* part) {
  const std::size_t familyChars = std::wcslen(family), partChars = std::wcslen(part);
  for (const PartLine& line : lines) {
    if (line.familyChars == familyChars && line.partChars == partChars && _wcsicmp(line.family.c_str(), family) == 0 &&
        _wcsicmp(line.part.c_str(), part) == 0)
      return &line.cls;
  }
  for (const PartLine& line : lines) {
    if (line.familyChars == familyChars && _wcsicmp(line.family.c_str(), family) == 0 && line.part == L"*")
      return &line.patternClass;
  }
  return nullptr;
}

bool LoadPartFile(const std::wstring& path) {
  pw::FileStamp stamp;
  std::int64_t changedNs = 0;
  if (!pw::StampFile(path, &stamp, &changedNs)) {
    g_partFile = PartFile{};
    return false;
  }
  if (g_partFile.loaded && g_partFile.path == path && g_partFile.stamp == stamp) {
    g_partFile.changedNs = changedNs;
    return true;
  }
  g_partFile = PartFile{};
  std::wstring text;
  if (!pw::ReadTextFile(path, &text)) return false;
  for (const std::wstring& text : PartLines(text)) {
    const PartMappingLine columns = PartMappingLine_split(text);
    PartLine line{std::wstring(columns.family), std::wstring(columns.part), std::wstring(columns.cls), {}};
    line.patternClass = line.cls.substr(0, line.cls.find(L'\t'));
    line.familyChars = std::wcslen(line.family.c_str());
    line.partChars = std::wcslen(line.part.c_str());
    // A line without a class (an empty class column) maps nothing.
    if (!line.patternClass.empty()) g_partFile.lines.push_back(std::move(line));
  }
  g_partFile.loaded = true;
  g_partFile.path = path;
  g_partFile.stamp = stamp;
  g_partFile.changedNs = changedNs;
  return true;
}

// Whether the search finds the part-mapping file at a path. The file parsed before is known there
// by one look at its stamp while neither its contents nor its status changed; any other path, or a
// changed or deleted file, is asked of the system as every search asks.
bool PartFileAt(const CString& path, bool* unchanged) {
  if (g_partFile.loaded && path.str() == g_partFile.path) {
    pw::FileStamp stamp;
    std::int64_t changedNs = 0;
    if (pw::StampFile(g_partFile.path, &stamp, &changedNs) && stamp == g_partFile.stamp &&
        changedNs == g_partFile.changedNs)
      return *unchanged = true;
  }
  return _waccess(path, ACCESS_READ) == 0;
}

}  // namespace

void DropPartMappingFile() { g_partFile = PartFile{}; }

const wchar_t* CMapping::GetIfcClassAndType(Scheme scheme, const wchar_t* type, const wchar_t* item,
                                            CMappingLevel* level, bool* changed) {
  if (level) *level = MappingLevelNone;
  if (changed) *changed = false;
  CMapTables::CSchemeTable& table = CMapTables::Instance().GetBuiltTable(scheme);
  for (auto& location : table.locations) {
    CMapTables::CEntry* entry = nullptr;
    const CMappingLevel found = CMapTables::FindEntry(*location, type ? type : L"", item, entry);
    if (found == MappingLevelNone || !entry || entry->classText.IsEmpty()) continue;
    if (entry->classText == CMapTables::LOCK_NOT_MAPPED) return nullptr;
    if (level) *level = found;
    if (changed) *changed = entry->classChanged;
    return entry->classText;
  }
  return nullptr;
}

void CMapping::ParseClassAndType(const wchar_t* text, wchar_t* cls, wchar_t* type, wchar_t* predefined) {
  for (wchar_t* out : {cls, type, predefined})
    if (out) *out = L'\0';
  if (!text || !*text) return;
  const std::wstring_view all(text);
  const std::size_t dot = all.find(L'.');
  if (dot == std::wstring_view::npos) {
    CopyPart(cls, all, CLASS_PART_MAX);
    return;
  }
  CopyPart(cls, all.substr(0, dot), CLASS_PART_MAX);
  std::wstring_view rest = all.substr(dot + 1);
  if (rest.starts_with(L"Ifc")) {
    const std::size_t next = rest.find(L'.');
    if (next == std::wstring_view::npos) {
      CopyPart(type, rest, CLASS_PART_MAX);
      rest = {};
    } else {
      CopyPart(type, rest.substr(0, next), CLASS_PART_MAX);
      rest.remove_prefix(next + 1);
    }
  }
  if (!rest.empty() && predefined) CopyPart(predefined, rest.substr(0, rest.find(L':')), CLASS_PART_MAX);
}

bool CMapping::GetIfcClassByPartFam(Scheme scheme, const wchar_t* family, const wchar_t* part, wchar_t* ifcClass) {
  if (!family || !part) return false;
  const bool report = !g_partFileReported;
  g_partFileReported = true;
  // In room kept per thread: every exported element asks.
  thread_local CString path;
  bool unchanged = false, sameSearch = false;
  CSetFilePath::Find(
      CSetFilePath::PartMapping, scheme, true, path,
      [&unchanged](const CString& candidate) { return PartFileAt(candidate, &unchanged); }, &sameSearch);
  // Nothing on the way to the file or in it changed since the last search: the file parsed from
  // that path, if it still is the one kept, answers as the probe's look at its stamp then did.
  if (sameSearch && g_partFile.loaded && path.str() == g_partFile.path) unchanged = true;
  if (report) CMessageOut::Show(PRIORITY_INFO, MSG_LOAD_SETTING_FILE, path);
  if (!unchanged && !LoadPartFile(path.str())) {
    if (report) CMessageOut::Show(PRIORITY_ERROR, MSG_READ_FAILED, path);
    return false;
  }
  PartFile& file = g_partFile;
  if (!file.asked || file.lastFamily != family || file.lastPart != part) {
    file.lastClass = PartClass(file.lines, family, part);
    file.lastFamily = family;
    file.lastPart = part;
    file.asked = true;
  }
  if (!file.lastClass) return false;
  if (ifcClass) CopyPart(ifcClass, *file.lastClass, PART_CLASS_MAX);
  return true;
}

void CMapping::TraverseClassMapping(Scheme scheme, TraverseClassMappingCB* cb) {
  if (!cb) return;
  CMapTables::CSchemeTable& table = CMapTables::Instance().GetBuiltTable(scheme);
  auto sets = [cb](const CMapTables::CEntry& entry) {
    for (const auto& [setName, set] : entry.sets) {
      cb->OnPropertySet(setName.c_str());
      for (const auto& [property, row] : set.rows)
        for (const MapPropDef& mapping : row)
          cb->OnProperty(property.c_str(), mapping.Expression(), mapping.IsEvaluated());
    }
  };
  for (auto& location : table.locations) {
    cb->OnLocation(location->index);
    for (const auto& [typeName, type] : location->types) {
      cb->OnType(typeName.c_str());
      cb->OnClass(nullptr, type.entry.classText);
      sets(type.entry);
      for (const CMapTables::CItemEntry& item : type.items) {
        cb->OnClass(item.name.c_str(), item.entry.classText);
        sets(item.entry);
      }
    }
  }
}

bool CMapping::ForEachBuiltMapping(Scheme scheme, const std::function<void(const CMappedPropertySource&)>& visit) {
  const CMapTables::CSchemeTable& table = CMapTables::Instance().GetTable(scheme);
  if (table.locations.empty()) return false;
  auto sets = [&visit](const CMapTables::CEntry& entry) {
    for (const auto& [setName, set] : entry.sets)
      for (const auto& [property, row] : set.rows)
        for (const MapPropDef& mapping : row)
          if (*mapping.Expression()) visit(mapping);
  };
  for (const auto& location : table.locations) {
    for (const auto& [typeName, type] : location->types) {
      sets(type.entry);
      for (const CMapTables::CItemEntry& item : type.items) sets(item.entry);
    }
  }
  return true;
}

void CMapping::TraversePartFamilyMapping(TraversePartFamilyMappingCB*) {}

// ---------------------------------------------------------------------------
// Merged property sets

namespace {

// Sets whose sources give different domains: the message each view of them shows.
struct DomainProblem {
  std::wstring details, set;
};

void MergeEntry(CMappedPropertySetsIterator::MergedView& view, CMapTables::CEntry& entry,
                std::vector<DomainProblem>& problems) {
  for (auto& [setName, set] : entry.sets) {
    auto [it, inserted] = view.try_emplace(setName.c_str());
    CMappedPropertySetsIterator::CMergedSet& merged = it->second;
    if (!set.domain.IsEmpty()) {
      if (!merged.domain) {
        merged.domain = set.domain;
      } else if (set.domain != merged.domain) {
        std::wstring details;
        for (const auto& [name, rows] : merged.rows)
          for (const MapPropDef& mapping : *rows) details += std::wstring(mapping.Origin()) + L"\n";
        for (const auto& [name, row] : set.rows)
          for (const MapPropDef& mapping : row) details += std::wstring(mapping.Origin()) + L"\n";
        problems.push_back({std::move(details), setName});
      }
    }
    for (auto& [property, row] : set.rows) merged.rows.try_emplace(property.c_str(), &row);
  }
}

bool HasValue(const CMappingList& row) {
  for (const MapPropDef& mapping : row)
    if (*mapping.Expression()) return true;
  return false;
}

// A view with the messages its making gives.
struct ViewData {
  CMappedPropertySetsIterator::MergedView view;
  std::vector<DomainProblem> problems;
};

struct KeptView {
  bool hasItem = false;
  std::wstring item;
  std::shared_ptr<const ViewData> data;
};

// The views made since the tables last changed, per table and TYPE: every element asks the view
// of its TYPE and ITEM, and most elements share a few of them.
struct ViewCache {
  std::uint64_t revision = 0;
  bool valid = false;
  pw::WTextMap<std::vector<KeptView>> byType[3];
};

std::shared_ptr<const ViewData> MakeView(CMapTables::CSchemeTable& table, const std::wstring& typeName,
                                         const wchar_t* item) {
  auto data = std::make_shared<ViewData>();
  auto& view = data->view;
  for (auto& location : table.locations) {
    auto contribute = [&](const std::wstring& name) {
      auto found = location->types.find(name);
      if (found == location->types.end()) return;
      CMapTables::CTypeEntry& typeEntry = found->second;
      if (item) {
        auto it = CMapTables::FindItem(typeEntry.items, item);
        if (it != typeEntry.items.end()) MergeEntry(view, it->entry, data->problems);
      }
      MergeEntry(view, typeEntry.entry, data->problems);
    };
    contribute(typeName);
    if (typeName != L"*") contribute(L"*");
  }
  // Mappings to "Ifc_Lock_NotMapped" hide the property from later sources; a
  // row left without a value, and a set left without rows, are not in the view.
  // The tables keep them, so that a later save keeps the locks.
  for (auto set = view.begin(); set != view.end();) {
    auto& rows = set->second.rows;
    for (auto row = rows.begin(); row != rows.end();) row = HasValue(*row->second) ? std::next(row) : rows.erase(row);
    set = rows.empty() ? view.erase(set) : std::next(set);
  }
  return data;
}

std::shared_ptr<const ViewData> FindOrMakeView(CMapping::Scheme scheme, const wchar_t* type, const wchar_t* item) {
  CMapTables::CSchemeTable& table = CMapTables::Instance().GetBuiltTable(scheme);
  thread_local ViewCache cache;
  if (!cache.valid || cache.revision != CMapTables::Revision()) {
    for (auto& views : cache.byType) views.clear();
    cache.revision = CMapTables::Revision();
    cache.valid = true;
  }
  auto& byType = cache.byType[std::clamp(static_cast<int>(scheme), 0, 2)];
  const std::wstring_view typeName(type ? type : L"");
  auto views = byType.find(typeName);
  if (views == byType.end()) views = byType.try_emplace(std::wstring(typeName)).first;
  for (const KeptView& kept : views->second)
    if (kept.hasItem == (item != nullptr) && (!item || kept.item == item)) return kept.data;
  KeptView& kept = views->second.emplace_back();
  kept.hasItem = item != nullptr;
  if (item) kept.item = item;
  kept.data = MakeView(table, views->first, item);
  return kept.data;
}

}  // namespace

CMappedPropertySetsIterator::CMappedPropertySetsIterator(CMapping::Scheme scheme, const wchar_t* type,
                                                         const wchar_t* item) {
  std::shared_ptr<const ViewData> data = FindOrMakeView(scheme, type, item);
  for (const DomainProblem& problem : data->problems)
    CMessageOut::Show(PRIORITY_ERROR, problem.details.c_str(), MSG_DIFFERENT_DOMAINS, problem.set.c_str());
  const MergedView* view = &data->view;
  m_view = std::shared_ptr<const MergedView>(std::move(data), view);
  m_cursor = m_view->end();
}

CMappedPropertySetsIterator::~CMappedPropertySetsIterator() = default;

bool CMappedPropertySetsIterator::MoveNext() {
  if (!m_started) {
    m_started = true;
    m_cursor = m_view->begin();
  } else if (m_cursor != m_view->end()) {
    ++m_cursor;
  }
  return m_cursor != m_view->end();
}

const CMappedPropertySetsIterator::CMergedSet* CMappedPropertySetsIterator::Current() const {
  return m_started && m_cursor != m_view->end() ? &m_cursor->second : nullptr;
}

const wchar_t* CMappedPropertySetsIterator::Name() const { return Current() ? m_cursor->first : nullptr; }

const wchar_t* CMappedPropertySetsIterator::Domain() const {
  const CMergedSet* set = Current();
  if (!set) return nullptr;
  return set->domain ? set->domain : L"";
}

void CMappedPropertySetsIterator::Reset() {
  m_started = false;
  m_cursor = m_view->end();
}

namespace {

const CMappedPropertiesIterator::Rows& EmptyRows() {
  static const CMappedPropertiesIterator::Rows empty;
  return empty;
}

}  // namespace

CMappedPropertiesIterator::CMappedPropertiesIterator(CMappedPropertySetsIterator& sets) {
  const CMappedPropertySetsIterator::CMergedSet* set = sets.Current();
  m_rows = set ? &set->rows : &EmptyRows();
  m_row = m_rows->end();
}

CMappedPropertiesIterator::~CMappedPropertiesIterator() = default;

bool CMappedPropertiesIterator::MoveNext() {
  if (!m_started) {
    m_started = true;
    m_row = m_rows->begin();
    if (m_row != m_rows->end()) m_mapping = m_row->second->begin();
  } else if (m_row != m_rows->end()) {
    ++m_mapping;
  }
  // Mappings without a value (locks) are not visited.
  while (m_row != m_rows->end()) {
    if (m_mapping == m_row->second->end()) {
      if (++m_row != m_rows->end()) m_mapping = m_row->second->begin();
      continue;
    }
    if (*m_mapping->Expression()) return true;
    ++m_mapping;
  }
  return false;
}

const wchar_t* CMappedPropertiesIterator::PropertyName() const {
  return m_started && m_row != m_rows->end() ? m_row->first : nullptr;
}

CMappedPropertySource* CMappedPropertiesIterator::Source() const {
  return m_started && m_row != m_rows->end() ? &*m_mapping : nullptr;
}

void CMappedPropertiesIterator::Reset() {
  m_started = false;
  m_row = m_rows->end();
}

}  // namespace Corvane::IFC
