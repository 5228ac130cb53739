#include <zephrin/MessageNumbers.h>
#include <zephrin/SetFilePath.h>

#include <zephrin/MessageOut.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/port/crt.h>
#include <hsa/port/pathwatch.h>

namespace Corvane::IFC {

namespace {

constexpr const wchar_t* DEFAULT_SEARCH_VARIABLE = L"IFCDIR_SETTING";

const wchar_t* SchemeWord(CMapping::Scheme scheme) {
  switch (scheme) {
    case CMapping::SchemeIfc2x3:
      return L"Tarquen";
    case CMapping::SchemeIfc4:
      return L"Velmora";
    case CMapping::SchemeImport:
      return L"ifcImport";
    default:
      return nullptr;
  }
}

// The host's separator; the platform layer accepts it in every path.
constexpr wchar_t PATH_SEPARATOR = L'\\';
constexpr int ACCESS_READ = 4;
// Searches kept at once: the setting files times the schemes asked in a session.
constexpr std::size_t kKeptSearches = 32;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder trimmed, a separator unless it ends in one, then the name; true
// when that file exists and may be read.
bool TryInFolder(const CString& name, const wchar_t* folder, CString& path, const CSetFilePath::Probe& present) {
  CString dir(folder ? folder : L"");
  dir.Trim();
  path = dir;
  if (!dir.IsEmpty() && !IsSeparator(dir.str().back())) path += PATH_SEPARATOR;
  path += name;
  return present ? present(path) : _waccess(path, ACCESS_READ) == 0;
}

}  // namespace

const CSetFilePath::FileNameDef CSetFilePath::FILE_NAMES[] = {
    {L"IFC_MappingScript.set", L"IFC_MAPPING_SCRIPT"},
    {L"IFC_Mapping.set", L"IFC_EXP_DGMAP"},
    {L"IFC_Mapping_overrides.set", L"IFC_EXP_DGMAP_OVERRIDE"},
    {L"IFC_CV20-QTOFilter.set", L"IFC_EXP_FILTER"},
    {L"IFC_ExportOverrides.set", nullptr},
    {L"IFC_ImportOverrides.set", nullptr},
    {L"IFC_PartMapping.set", nullptr},
    {L"IFC_UnitAssignments.set", nullptr},
    {L"IFC_PsetsByClass.xml", nullptr},
};

const int CSetFilePath::N_FILE_NAMES = static_cast<int>(std::size(CSetFilePath::FILE_NAMES));

namespace {

// The paths a search tries, in order, worked out from the folders and the name searched: a setting
// searched again and again (the part mapping, per element) only probes them, and only after the
// watch saw something change on the way to them.
struct SearchPaths {
  CMapping::Scheme scheme = CMapping::SchemeNone;
  std::wstring name, folders;
  std::vector<CString> paths;
  CString notFound;  // the answer of a reported search that finds none of them
  // The watch's count when the paths were last probed, every one of them watched, and the index
  // of the path found then (paths.size(): none): the answer while the count stays.
  std::optional<std::uint64_t> probedAt;
  std::size_t found = 0;
  // The count at the last search that asked whether nothing changed: a search by another caller in
  // between may have probed the change, which that one's caller has not seen.
  std::optional<std::uint64_t> toldAt;
};

}  // namespace

bool CSetFilePath::Find(File file, CMapping::Scheme scheme, bool reportSearch, CString& path, const Probe& present,
                        bool* unchanged) {
  if (unchanged) *unchanged = false;
  // The search asked last, while no variable has changed since: elements ask the same one again
  // and again.
  thread_local std::shared_ptr<SearchPaths> last;
  thread_local File lastFile = Mapping;
  thread_local CMapping::Scheme lastScheme = CMapping::SchemeNone;
  thread_local std::uint64_t lastRevision = 0;
  const std::uint64_t revision = hsaSystem_getCfgRevision();
  std::shared_ptr<SearchPaths> search;
  if (last && lastRevision == revision && lastFile == file && lastScheme == scheme) {
    search = last;
  } else {
    CString value;
    const wchar_t* name = FileName(file, value);
    thread_local std::wstring variable;
    // An undefined or empty variable is searched in full, which shows its message on every search.
    if (hsaSystem_getCfgVar(variable, DEFAULT_SEARCH_VARIABLE) != 0 ||
        variable.find_first_not_of(L';') == variable.npos) {
      CStringList folders;
      GetSearchPaths(folders, nullptr, nullptr);
      return Find(name, folders, scheme, reportSearch, path, present);
    }
    thread_local std::vector<std::shared_ptr<SearchPaths>> kept;
    const std::wstring_view named(name);
    auto at = std::find_if(kept.begin(), kept.end(), [&](const auto& k) {
      return k->scheme == scheme && k->name == named && k->folders == variable;
    });
    if (at == kept.end()) {
      if (kept.size() >= kKeptSearches) kept.clear();
      auto made = std::make_shared<SearchPaths>(SearchPaths{scheme, name, variable, {}, {}, {}, 0, {}});
      CStringList folders;
      GetSearchPaths(folders, nullptr, nullptr);
      Find(name, folders, scheme, true, made->notFound, [&made](const CString& tried) {
        made->paths.push_back(tried);
        return false;
      });
      at = kept.insert(kept.end(), std::move(made));
    }
    search = *at;
    last = search;
    lastFile = file;
    lastScheme = scheme;
    lastRevision = revision;
  }
  // `search` is held while probing: a probe may search too.
  thread_local pw::PathWatch watch;
  const std::uint64_t changes = watch.Changes();
  if (search->probedAt == changes) {
    if (unchanged) *unchanged = search->toldAt == changes;
  } else {
    search->probedAt.reset();
    std::size_t found = search->paths.size();
    bool watched = true;
    for (std::size_t i = 0; i < search->paths.size() && found == search->paths.size(); ++i) {
      const CString& tried = search->paths[i];
      // Watched before it is probed: a change after the probe moves the count.
      watched = watch.Watch(tried.str()) && watched;
      if (present ? present(tried) : _waccess(tried, ACCESS_READ) == 0) found = i;
    }
    search->found = found;
    if (watched) search->probedAt = changes;
  }
  if (unchanged) search->toldAt = search->probedAt;
  if (search->found < search->paths.size()) {
    path = search->paths[search->found];
    return true;
  }
  // Not found: the search's own answer, worked out when the search was kept.
  if (!reportSearch) {
    path.Empty();
    return false;
  }
  path = search->notFound;
  return true;
}

bool CSetFilePath::Find(const wchar_t* name, CStringList& folders, CMapping::Scheme scheme, bool reportSearch,
                        CString& path, const Probe& present) {
  for (POSITION pos = folders.GetHeadPosition(); pos;) {
    const CString& folder = folders.GetNext(pos);
    if (MakeFilePath(name, folder, scheme, true, path, present)) return true;
  }
  if (!reportSearch) {
    path.Empty();
    return false;
  }
  if (folders.GetCount() < 2) {
    // The path tried last is already in path; with no folder at all only the name is left.
    if (folders.IsEmpty()) path = name ? name : L"";
    return true;
  }
  path = name ? name : L"";
  path += L" (";
  bool first = true;
  for (POSITION pos = folders.GetHeadPosition(); pos;) {
    if (!first) path += L", ";
    path += folders.GetNext(pos);
    first = false;
  }
  path += L")";
  return true;
}

void CSetFilePath::GetSearchPaths(CStringList& folders, IUserMessage* reporter, const wchar_t* variable) {
  const wchar_t* name = variable ? variable : DEFAULT_SEARCH_VARIABLE;
  std::wstring value;
  const bool defined = hsaSystem_getCfgVar(value, name) == 0;
  bool appended = false;
  if (defined) {
    std::size_t start = 0;
    while (start <= value.size()) {
      const std::size_t end = std::min(value.find(L';', start), value.size());
      // Pieces are kept as they stand; blanks are trimmed when a path is built.
      if (end > start) {
        folders.AddTail(CString(value.substr(start, end - start)));
        appended = true;
      }
      start = end + 1;
    }
  }
  if (appended) return;
  if (reporter) {
    CString text;
    CMessageOut::Format(text, MSG_UNDEFINED_VARIABLE, name);
    reporter->Show(OutputMessagePriority::Error, text, nullptr);
  } else {
    CMessageOut::Show(OutputMessagePriority::Error, MSG_UNDEFINED_VARIABLE, name);
  }
  folders.AddTail(CString(L"."));
}

void CSetFilePath::MakeFilePath(File file, const wchar_t* folder, CMapping::Scheme scheme, bool fallback,
                                CString& path) {
  CString value;
  MakeFilePath(FileName(file, value), folder, scheme, fallback, path);
}

const wchar_t* CSetFilePath::FileName(File file, CString& value) {
  const int index = std::clamp(static_cast<int>(file), 0, N_FILE_NAMES - 1);
  const FileNameDef& def = FILE_NAMES[index];
  std::wstring defined;
  if (!def.variable || hsaSystem_getCfgVar(defined, def.variable) != 0) return def.name;
  value = defined;
  return value;
}

bool CSetFilePath::MakeFilePath(const wchar_t* name, const wchar_t* folder, CMapping::Scheme scheme, bool fallback,
                                CString& path, const Probe& present) {
  if (!name || !*name) {
    path.Empty();
    return false;
  }
  CString schemeName;
  if (scheme != CMapping::SchemeNone && MakeSchemeFileName(name, scheme, schemeName)) {
    if (TryInFolder(schemeName, folder, path, present)) return true;
    if (!fallback) return false;
  }
  return TryInFolder(CString(name), folder, path, present);
}

bool CSetFilePath::MakeSchemeFileName(const wchar_t* name, CMapping::Scheme scheme, CString& out) {
  const wchar_t* word = SchemeWord(scheme);
  if (!word || !name) return false;
  std::wstring base(name);
  // Drive and folder are dropped: the name is joined to each search folder.
  std::size_t cut = base.find_last_of(L"\\/");
  if (cut == std::wstring::npos && base.size() >= 2 && base[1] == L':') cut = 1;
  if (cut != std::wstring::npos) base.erase(0, cut + 1);
  const std::size_t dot = base.rfind(L'.');
  std::wstring extension;
  if (dot != std::wstring::npos) {
    extension = base.substr(dot);
    base.erase(dot);
  }
  out = base + L"." + word + extension;
  return true;
}

}  // namespace Corvane::IFC
