/*
 * Records, for the references attached to the active design, which spatial structure element id
 * list each is assigned to and how that assignment is used. The assignments are stored as one
 * section per design and model in a shared text file, in the folder of the file named by the floor
 * master configuration variable. A model's key is its chain of attachment ids from the root down,
 * headed by a 0, and a lookup walks up the parents until some key is found. Load fills the map
 * from the design's section, falling back to the first building (else the site) when the file,
 * section or an id is missing, and keeps problems until ReportLoadProblems. Save rewrites the
 * file, keeping every other section. In a managed workspace, Load records the checkout request,
 * and the destructor checks the file back in (or adds it when absent) when that request was 1.
 */
#include <zephrin/MessageNumbers.h>
#include <zephrin/ModelRef2Spatial.h>

#include <zephrin/MessageOut.h>
#include <zephrin/SpatialStructure.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <filesystem>

#include <hsa/core/cfg.h>
#include <hsa/core/file.h>
#include <hsa/core/model.h>
#include <hsa/docstore/docstore.h>
#include <hsa/framework/ids.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>

namespace Corvane::IFC {

namespace {

constexpr OutputMessagePriority PRIORITY_ERROR = OutputMessagePriority::Error;
constexpr OutputMessagePriority PRIORITY_WARNING = OutputMessagePriority::Warning;
constexpr const wchar_t* UNKNOWN_ELEMENT_DETAILS =
    L"No project, site, building or storey of the design has this id: the first building (else the site) is used "
    L"instead, its storeys fitted to the model, or to each element when so assigned";
// Buffer size for file and model names read from the model.
constexpr int PATH_CHARS = 256;
// Leaves room for the terminator at index 254 of the 256-character output buffer.
constexpr int DISPLAY_NAME_MAX = 254;
constexpr const wchar_t* FILE_NAME = L"SpatialAssignment.floors";
constexpr const wchar_t* FLOOR_MASTER = L"KQ_FLOORMASTER_PLX";
// Five characters: every `substr(5)` below takes the design path after this prefix.
constexpr const wchar_t* SECTION_START = L"FILE ";
constexpr int ITERATE_REFERENCES = 2;

// Without the floor master the bare name is used (the current folder), with message 197: an error
// where the file is written, noted for the caller where it is only read (undefined is set then).
std::wstring AssignmentFilePath(bool* undefined = nullptr) {
  std::wstring master;
  // A nonzero return means the variable is undefined.
  if (hsaSystem_getCfgVar(master, FLOOR_MASTER) != 0) {
    if (undefined)
      *undefined = true;
    else
      CMessageOut::Show(PRIORITY_ERROR, MSG_UNDEFINED_VARIABLE, FLOOR_MASTER);
    return FILE_NAME;
  }
  const std::size_t cut = master.find_last_of(L"\\/");
  // Keeps the folder with its final separator: "dir/sub/master.x" gives
  // "dir/sub/SpatialAssignment.floors". A value without a separator gives the bare file name.
  return (cut == std::wstring::npos ? std::wstring() : master.substr(0, cut + 1)) + FILE_NAME;
}

bool FileExists(const std::wstring& path) {
  std::error_code ignored;
  // With an error_code, exists does not throw, and an error counts as absent.
  return std::filesystem::exists(pw::NativePath(path), ignored);
}

std::wstring BaseName(const std::wstring& path) {
  wchar_t name[HSA_FILE_BUFFER] = L"";
  hsaFile_parseName(path.c_str(), nullptr, nullptr, name, nullptr);
  return name;
}

// Tests for a prefix: rfind at position 0 can only match there.
bool StartsSection(const std::wstring& line) { return line.rfind(SECTION_START, 0) == 0; }

bool IsBlank(const std::wstring& line) {
  // An empty line counts as blank.
  return std::all_of(line.begin(), line.end(), [](wchar_t c) { return std::iswspace(c) != 0; });
}

// Whether the lines from `from` to the next section's start (or the end) are all blank.
bool BlankToSectionEnd(const std::vector<std::wstring>& lines, std::size_t from) {
  // Looks no further than the next section's start.
  for (std::size_t k = from; k < lines.size() && !StartsSection(lines[k]); ++k)
    if (!IsBlank(lines[k])) return false;
  return true;
}

// Splits on '\n' only. A last line without a newline is kept, and a final newline adds no empty
// line.
std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::wstring> Fields(const std::wstring& line) {
  std::vector<std::wstring> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::iswspace(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::iswspace(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A decimal number at the start of the text (leading blanks and a sign allowed).
template <class T, class Parse>
bool ReadNumber(const std::wstring& text, T& value, Parse parse) {
  wchar_t* end = nullptr;
  // errno is cleared first so that an ERANGE left by an earlier call is not taken for this one.
  errno = 0;
  const auto read = parse(text.c_str(), &end, 10);
  // Fails when no digits were read or the value is out of range. Text after the number is ignored.
  if (end == text.c_str() || errno == ERANGE) return false;
  value = static_cast<T>(read);
  return true;
}

// Owns one model reference iterator. A failed create leaves it null so that Next returns null at
// once. Copying is deleted so the iterator is freed exactly once.
struct Iterator {
  HsaModelRefIterator* it = nullptr;
  Iterator(PlxModelRef* model, int depth) {
    if (hsaModelRefIterator_create(&it, model, ITERATE_REFERENCES, depth) != 0) it = nullptr;
  }
  ~Iterator() {
    if (it) hsaModelRefIterator_free(&it);
  }
  Iterator(const Iterator&) = delete;
  Iterator& operator=(const Iterator&) = delete;
  PlxModelRef* Next() { return it ? hsaModelRefIterator_getNext(it) : nullptr; }
};

}  // namespace

// The workspace counts as managed when the configuration variable exists, since a return of 0
// means found.
CModelRef2Spatial::CModelRef2Spatial() : m_managed(hsaSystem_getCfgVar(nullptr, L"DV_MANAGEDWORKSPACEENABLED") == 0) {}

CModelRef2Spatial::~CModelRef2Spatial() {
  if (m_managed && m_checkOut == 1) {
    const std::wstring path = AssignmentFilePath();
    bool mine = false;
    // A nonzero result means the file is not yet in the managed store, so it is added. Otherwise
    // it is checked in only when checked out to this user.
    if (vndvapi_fileExistsInDV(path.c_str(), nullptr, nullptr) != 0)
      vndvapi_createFileNoAssoc(path.c_str(), 0, 0);
    else if (vndvapi_isFileCheckoutToMe(path.c_str(), &mine) == 0 && mine)
      vndvapi_checkinFile(path.c_str());
  }
  // The map owns the id lists Store duplicated.
  for (auto& [key, record] : m_assignments) hsaVNIdList_free(&record.ids);
}

CModelRef2Spatial::Key CModelRef2Spatial::KeyOf(PlxModelRef* model) {
  Key key;
  FillKey(model, key);
  return key;
}

void CModelRef2Spatial::FillKey(PlxModelRef* model, Key& key) {
  // `assign` reuses the key's storage. The leading 0 marks the root, and a null model gives just
  // {0}.
  key.assign(1, 0);
  for (PlxModelRef* m = model; m; m = hsaModelRef_getParent(m))
    if (const std::uint64_t id = hsaModelRef_getAttachmentID(m)) key.push_back(id);
  std::reverse(key.begin() + 1, key.end());
}

void CModelRef2Spatial::Store(const Key& key, vnidlist* ids, HowToUse how) {
  vnidlist* copy = nullptr;
  // The caller keeps its list, because the map stores a duplicate. Null ids, or a failed
  // duplicate, store a null list.
  if (ids && hsaVNIdList_duplicate(&copy, ids) != 0) copy = nullptr;
  auto [it, inserted] = m_assignments.try_emplace(key);
  // Replacing a record frees its old list first.
  if (!inserted) hsaVNIdList_free(&it->second.ids);
  it->second.ids = copy;
  it->second.how = how;
}

void CModelRef2Spatial::Remove(const Key& key) {
  auto it = m_assignments.find(key);
  if (it == m_assignments.end()) return;
  hsaVNIdList_free(&it->second.ids);
  m_assignments.erase(it);
}

void CModelRef2Spatial::SetAssignment(PlxModelRef* model, vnidlist* spatialId, HowToUse how, int recursive) {
  Store(KeyOf(model), spatialId, how);
  // Recursive: every key below the model is removed, so all of its descendants inherit this
  // assignment.
  if (recursive) {
    Iterator all(model, -1);
    while (PlxModelRef* child = all.Next()) Remove(KeyOf(child));
    return;
  }
  Iterator direct(model, 0);
  // Not recursive: each direct child without a key of its own receives the assignment recursively,
  // which clears that child's own subtree.
  while (PlxModelRef* child = direct.Next())
    if (!m_assignments.count(KeyOf(child))) SetAssignment(child, spatialId, how, 1);
}

int CModelRef2Spatial::GetAssignment(PlxModelRef* model, vnidlist*& spatialId, HowToUse& how) {
  thread_local Key key;  // asked for every exported element: its room is kept
  // Walks from the model to the root. With `m` null, FillKey gives {0}, the key of an active model
  // without attachment id, which thus serves as the catch-all.
  for (PlxModelRef* m = model;; m = hsaModelRef_getParent(m)) {
    FillKey(m, key);
    auto it = m_assignments.find(key);
    if (it != m_assignments.end()) {
      spatialId = it->second.ids;
      how = it->second.how;
      return 1;
    }
    if (!m) break;
  }
  // On a miss `how` is left unchanged.
  spatialId = nullptr;
  return 0;
}

// Returns 1 only when the iterator could be created, at least one descendant exists and none has a
// key of its own.
int CModelRef2Spatial::Inherits(PlxModelRef* model) {
  Iterator all(model, -1);
  if (!all.it) return 0;
  bool any = false;
  while (PlxModelRef* child = all.Next()) {
    if (m_assignments.count(KeyOf(child))) return 0;
    any = true;
  }
  return any ? 1 : 0;
}

vnidlist* CModelRef2Spatial::GetDefaultAssignment(CFloorServices& services) {
  // The services are initialised lazily, on the first call that finds no project.
  if (!services.GetProject()) services.Init();
  CProject* project = services.GetProject();
  CSite* site = project ? project->GetSite() : nullptr;
  if (!site) return nullptr;
  CBuildingIterator* buildings = site->GetBuildingIterator();
  // The first building's id, else the site's. Null without a project or site.
  if (CBuilding* first = buildings ? buildings->GetFirstBuildingObj() : nullptr) return first->GetID();
  return site->GetID();
}

void CModelRef2Spatial::InitNew() {
  CFloorServices services;
  vnidlist* fallback = GetDefaultAssignment(services);
  if (!fallback) return;
  PlxModelRef* active = hsaModelRef_getActive();
  // The active model and each direct child get the default, and each child's subtree is cleared,
  // so every reference inherits.
  SetAssignment(active, fallback, BestFitPerModel, 0);
  Iterator direct(active, 0);
  while (PlxModelRef* child = direct.Next()) SetAssignment(child, fallback, BestFitPerModel, 1);
}

void CModelRef2Spatial::ActiveNames(std::wstring& path, std::wstring& baseName, std::wstring& modelName) const {
  PlxModelRef* active = hsaModelRef_getActive();
  wchar_t buffer[PATH_CHARS] = L"";
  hsaModelRef_getFileName(active, buffer, PATH_CHARS);
  path = buffer;
  if (m_managed) {
    wchar_t mapped[1024] = L"";
    // In a managed workspace the path becomes the store's path when the mapping succeeds.
    if (vndvapi_getFileDVPathName(path.c_str(), mapped, 1024) == 0) path = mapped;
  }
  baseName = BaseName(path);
  wchar_t name[PATH_CHARS] = L"";
  hsaModelRef_getModelName(active, name, PATH_CHARS);
  modelName = name;
}

// Returns false only when a managed checkout fails. Every other problem is noted and the defaults
// are used.
bool CModelRef2Spatial::Load(int checkOut) {
  bool undefined = false;
  const std::wstring file = AssignmentFilePath(&undefined);
  if (undefined) m_loadProblems.push_back({MSG_UNDEFINED_VARIABLE, FLOOR_MASTER});
  constexpr const wchar_t* kMissing = L"does not exist";
  if (m_managed) {
    m_checkOut = checkOut;
    if (vndvapi_fileExistsInDV(file.c_str(), nullptr, nullptr) != 0) {
      NoteLoadProblem(file, 0, kMissing);
      InitNew();
      return true;
    }
    m_checkOutStatus = 0;
    vndvapi_checkoutOrCopyoutFile(&m_checkOutStatus, checkOut, file.c_str());
    // On a failed checkout the defaults are set only when no checkout was asked for (0).
    if (m_checkOutStatus == HSA_ERROR) {
      NoteLoadProblem(file, 0, L"could not be checked out");
      if (checkOut == 0) InitNew();
      return false;
    }
  }
  std::wstring text, error;
  if (!pw::ReadTextFile(file, &text, &error)) {
    // An existing but unreadable file is told apart from a missing one.
    NoteLoadProblem(file, 0, FileExists(file) ? L"cannot be read (" + error + L")" : std::wstring(kMissing));
    InitNew();
    return true;
  }
  std::wstring path, baseName, modelName;
  ActiveNames(path, baseName, modelName);
  const std::vector<std::wstring> lines = Lines(text);
  // The design's own section; else the first of a file of the same base name,
  // so that a moved design finds its assignments.
  std::size_t i = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // A section counts only when its next line is this model's name. An exact path wins at once,
    // and otherwise the first base-name match is kept.
    if (!StartsSection(lines[k]) || k + 1 == lines.size() || lines[k + 1] != modelName) continue;
    if (lines[k].substr(5) == path) {
      i = k;
      break;
    }
    if (i == lines.size() && BaseName(lines[k].substr(5)) == baseName) i = k;
  }
  if (i == lines.size()) {
    NoteLoadProblem(file, 0, L"holds no section of the design " + path + L" (model " + modelName + L")");
    InitNew();
    return true;
  }
  CFloorServices services;
  // Starting 2 lines on skips the "FILE " line and the model line. Reading stops at the next
  // section.
  for (i += 2; i < lines.size() && !StartsSection(lines[i]); ++i) {
    const std::vector<std::wstring> fields = Fields(lines[i]);
    if (fields.size() < 3) {
      // A blank line that ends the section where it ends anyway loses nothing.
      if (!fields.empty() || !BlankToSectionEnd(lines, i + 1))
        NoteLoadProblem(file, i + 1,
                        L"is no assignment (attachment path, spatial element id, how to use): this line and the "
                        L"section's lines after it are not read");
      // The first line with fewer than three fields ends the section, and nothing after it in the
      // section is read.
      break;
    }
    // Rebuilt as FillKey builds it: "0-3-7" gives {0,3,7}. A bad piece is reported and left out,
    // but the line is still stored.
    Key key{0};
    std::size_t start = 0;
    const std::wstring& keyText = fields[0];
    while (start <= keyText.size()) {
      std::size_t end = keyText.find(L'-', start);
      if (end == std::wstring::npos) end = keyText.size();
      std::uint64_t id = 0;
      if (!ReadNumber(keyText.substr(start, end - start), id, std::wcstoull))
        NoteLoadProblem(file, i + 1, L"names the attachment path " + keyText + L", a piece of which is no number");
      else if (id != 0)
        key.push_back(id);
      start = end + 1;
    }
    vnidlist* ids = nullptr;
    // A list that cannot be parsed stays null, which KnownOrDefault replaces by the default.
    if (hsaVNIdList_constructFromString(&ids, fields[1].c_str()) != 0) ids = nullptr;
    long how = 0;
    if (!ReadNumber(fields[2], how, std::wcstol)) {
      how = 0;
      NoteLoadProblem(file, i + 1, L"tells how to use the assignment by " + fields[2] + L", which is no number");
    }
    // 0 is AsAssigned and 2 is BestFitPerElement. Any other number, including one that fails to
    // parse, is BestFitPerModel.
    HowToUse mode = how == 0 ? AsAssigned : how == 2 ? BestFitPerElement : BestFitPerModel;
    vnidlist* known = KnownOrDefault(ids, fields[1],
                                     L"the spatial structure element of model " + fields[0] + L" in " + file, services);
    // The default is a building, whose storeys are fitted as for a model without assignment.
    if (known != ids && mode == AsAssigned) mode = BestFitPerModel;
    Store(key, known, mode);
    // Store kept its own copy, so the parsed list is freed here even when the default replaced it.
    hsaVNIdList_free(&ids);
  }
  return true;
}

void CModelRef2Spatial::NoteLoadProblem(const std::wstring& file, std::size_t line, const std::wstring& what) {
  std::wstring text = L"The spatial assignment file " + file;
  if (line > 0) text += L", line " + std::to_wstring(line) + L",";
  text += L" " + what +
          L": a model without an assignment of its own is placed in the first building, on its "
          L"storey that best fits the model";
  m_loadProblems.push_back({MSG_TEXT, std::move(text)});
}

bool CModelRef2Spatial::HasUnreportedLoadProblems() const { return !m_loadProblemsReported && !m_loadProblems.empty(); }

// Only the first call acts. Called with `matter` false, it discards the problems, and they are
// never shown later.
void CModelRef2Spatial::ReportLoadProblems(bool matter) {
  if (m_loadProblemsReported) return;
  m_loadProblemsReported = true;
  if (!matter) return;
  for (const auto& [number, text] : m_loadProblems) CMessageOut::Show(PRIORITY_WARNING, number, text.c_str());
}

vnidlist* CModelRef2Spatial::KnownOrDefault(vnidlist* ids, const std::wstring& text, const std::wstring& what,
                                            CFloorServices& services) {
  if (!services.GetProject()) services.Init();
  if (ids && services.GetSpatialStructureElement(ids)) return ids;
  // An id that names nothing would leave the model, and with it the storeys it fills, out of the
  // spatial structure: the default takes its place.
  vnidlist* fallback = GetDefaultAssignment(services);
  CMessageOut::Show(PRIORITY_WARNING, UNKNOWN_ELEMENT_DETAILS, MSG_WRONG_VALUE, text.c_str(), what.c_str());
  // Without a default the unknown ids are returned as they are.
  return fallback ? fallback : ids;
}

std::wstring CModelRef2Spatial::SectionText() const {
  std::wstring path, baseName, modelName;
  ActiveNames(path, baseName, modelName);
  std::wstring text = SECTION_START + path + L"\n" + modelName + L"\n";
  for (const auto& [key, record] : m_assignments) {
    std::wstring keyText;
    // Written as "0-3-7 <ids> <how>", with the key's leading 0 first.
    for (const std::uint64_t id : key) keyText += (keyText.empty() ? L"" : L"-") + std::to_wstring(id);
    wchar_t* ids = nullptr;
    if (!record.ids || hsaVNIdList_getString(record.ids, &ids) != 0 || !ids)
      continue;  // no identity to write: the model inherits on the next load
    text += keyText + L" " + ids + L" " + std::to_wstring(static_cast<int>(record.how)) + L"\n";
    hsaVNIdClass_freeMem(ids);
  }
  return text;
}

bool CModelRef2Spatial::Save() {
  const std::wstring file = AssignmentFilePath();
  if (m_managed && vndvapi_fileExistsInDV(file.c_str(), nullptr, nullptr) == 0) {
    bool mine = false;
    // A file in the managed store must be checked out to this user before it is written.
    if (vndvapi_isFileCheckoutToMe(file.c_str(), &mine) != 0 || !mine) {
      CMessageOut::Show(PRIORITY_ERROR, MSG_CHECKED_OUT_BY_OTHER);
      return false;
    }
  }
  std::wstring kept;
  if (FileExists(file)) {
    std::wstring text;
    if (!pw::ReadTextFile(file, &text)) {
      CMessageOut::Show(PRIORITY_ERROR, MSG_READ_FAILED, file.c_str());
      return false;
    }
    std::wstring path, baseName, modelName;
    ActiveNames(path, baseName, modelName);
    const std::vector<std::wstring> lines = Lines(text);
    // Only the section of this very file and model: another design's, even of
    // the same name in another folder, is never touched.
    bool skipping = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (StartsSection(lines[i]))
        skipping = lines[i].substr(5) == path && i + 1 < lines.size() && lines[i + 1] == modelName;
      if (!skipping) kept += lines[i] + L"\n";
    }
  }
  // The design's new section is appended after every kept line.
  if (!pw::WriteTextFile(file, kept + SectionText())) {
    CMessageOut::Show(PRIORITY_ERROR, MSG_WRITE_FAILED, file.c_str());
    return false;
  }
  return true;
}

void CModelRef2Spatial::Compact() {
  const std::wstring file = AssignmentFilePath();
  std::wstring text;
  // An unreadable file is left as it is, without a message.
  if (!pw::ReadTextFile(file, &text)) return;
  std::wstring kept;
  bool dropping = false;
  bool dropped = false;
  for (const std::wstring& line : Lines(text)) {
    if (StartsSection(line)) {
      const std::wstring path = line.substr(5);
      if (m_managed) {
        wchar_t mapped[1024] = L"";
        // A section is dropped when its design file cannot be found: in the managed store after
        // mapping the path to the user's working folder, and otherwise by hsaFile_find. Lines
        // before the first section are always kept.
        dropping = vndvapi_adjustDVPathToCurrentUsersWorkingDirectory(path.c_str(), mapped, 1024) == 0 &&
                   vndvapi_fileExistsInDV(mapped, nullptr, nullptr) != 0;
      } else {
        dropping = hsaFile_find(nullptr, path.c_str(), nullptr, nullptr, 0) != 0;
      }
      dropped = dropped || dropping;
    }
    if (!dropping) kept += line + L"\n";
  }
  // The file is rewritten only when some section was dropped.
  if (dropped && !pw::WriteTextFile(file, kept)) CMessageOut::Show(PRIORITY_ERROR, MSG_WRITE_FAILED, file.c_str());
}

void CModelRef2Spatial::GetModelDisplayName(PlxModelRef* model, wchar_t out[256]) {
  std::wstring reference, description, logical;
  PlxAttachment* attachment = model ? hsaRefFile_getInfo(model) : nullptr;
  if (attachment) {
    reference = std::to_wstring(attachment->GetReferenceNum()) + L":";
    description = attachment->GetAttachDescription();
    logical = attachment->GetLogicalName();
  }
  wchar_t fileName[PATH_CHARS] = L"";
  std::wstring file;
  if (model && hsaModelRef_getFileName(model, fileName, PATH_CHARS - 1) == 0)
    file = fileName;
  else if (attachment)
    file = attachment->GetAttachFullFileSpec(true);
  std::wstring base = L"???", extension = L"???";
  if (!file.empty()) {
    wchar_t name[HSA_FILE_BUFFER] = L"";
    wchar_t ext[HSA_FILE_BUFFER] = L"";
    hsaFile_parseName(file.c_str(), nullptr, nullptr, name, ext);
    base = name;
    extension = ext;
  }
  wchar_t modelName[PATH_CHARS] = L"";
  std::wstring modelText = L"-Unknown model";
  if (model && hsaModelRef_getModelName(model, modelName, PATH_CHARS) == 0 && modelName[0]) modelText = modelName;
  const std::wstring label = reference + base + L"." + extension + modelText + description + logical;
  // Cut to 254 characters so the terminator fits the 256-character buffer.
  const std::size_t length = std::min<std::size_t>(label.size(), DISPLAY_NAME_MAX);
  label.copy(out, length);
  out[length] = L'\0';
}

}  // namespace Corvane::IFC
