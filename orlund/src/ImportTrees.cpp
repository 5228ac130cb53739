// The element, frame and storey trees of an import run, and the storeys' work files.
#include <orlund/ImportTrees.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstddef>
#include <cwchar>
#include <cwctype>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/spatial.h>
#include <hsa/geom/brep.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <zephrin/ModelRef2Spatial.h>
#include <zephrin/VnHelper.h>

namespace {

// Held through a cell so that freeing can null the caller's pointer.
AvlTree** NewTree(size_t keyOffset, AvlCompareFunc compare, AvlReleaseFunc release) {
  // The tree is made before the heap cell, so a failed init allocates nothing and the caller gets
  // null, which every find and insert below answers as "no tree".
  AvlTree* tree = nullptr;
  if (hsaAvlTree_initExtended(&tree, 7, keyOffset, compare, release) != HSA_SUCCESS) return nullptr;
  return new AvlTree*(tree);
}

// Frees the tree, then the cell, and nulls the caller's handle, so a second call finds null and
// does nothing.
void FreeTree(AvlTree*** cell) {
  if (!cell || !*cell) return;
  hsaAvlTree_free(*cell);
  delete *cell;
  *cell = nullptr;
}

template <class Key>
int CompareKeys(const void* a, const void* b) {
  // Reads both keys by value from the pointers the tree passes and returns -1, 0 or 1 from
  // comparisons alone: for keys 5 and 3 it gives 1.
  const Key x = *static_cast<const Key*>(a), y = *static_cast<const Key*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Takes the record: inserted, or freed with the caller's pointer nulled either way.
template <class Record>
int Insert(AvlTree** tree, Record** record, void (*freeRecord)(Record**)) {
  // A null record pointer or null record fails without touching the tree.
  if (!record || !*record) return HSA_ERROR;
  Record* r = *record;
  *record = nullptr;
  // The caller's pointer is already null here, so it never holds the record after this call: on
  // success the tree owns it and frees it with the tree's release callback; with no tree, or any
  // nonzero insert status, it is freed here.
  if (!tree || !*tree || hsaAvlTree_insert(*tree, r) != 0) {
    freeRecord(&r);
    return HSA_ERROR;
  }
  return HSA_SUCCESS;
}

// A null transform is stored as the identity, so every record carries a usable placement.
Transform PlacementOrIdentity(const Transform* t) { return t ? *t : Transform::Identity(); }

// The tree's release callback: it turns the untyped pointer into the typed free function's
// argument.
void ReleaseElementRecord(void* r) {
  auto* record = static_cast<VNIfcSharedElementRecord*>(r);
  VNIfcElementTree_freeRecord(&record);
}

void ReleaseFrameRecord(void* r) {
  auto* record = static_cast<VNIfcSharedFrameRecord*>(r);
  VNIfcFrameTree_freeRecord(&record);
}

// Frees the four name lists before the record itself; a null pointer or null record returns at
// once.
void FreeStoreyRecord(VNIfcStoreyRecord** record) {
  if (!record || !*record) return;
  hsaVNWStringList_free(&(*record)->storeyName);
  hsaVNWStringList_free(&(*record)->buildingName);
  hsaVNWStringList_free(&(*record)->floorBuilding);
  hsaVNWStringList_free(&(*record)->floorName);
  delete *record;
  *record = nullptr;
}

void ReleaseStoreyRecord(void* r) {
  auto* record = static_cast<VNIfcStoreyRecord*>(r);
  FreeStoreyRecord(&record);
}

// By name (equal when either is missing), then by the storey's number.
int CompareStoreys(const void* a, const void* b) {
  const auto* x = static_cast<const VNIfcStoreyRecord*>(a);
  const auto* y = static_cast<const VNIfcStoreyRecord*>(b);
  // When either record lacks a name, the names are skipped and the storey number alone decides;
  // with equal names "Level 1", numbers 2 and 3 give -1.
  if (x->storeyName && y->storeyName)
    if (const int byName = hsaVNWStringList_compare(x->storeyName, y->storeyName); byName != 0) return byName;
  return CompareKeys<int32_t>(&x->storeyNumber, &y->storeyNumber);
}

// Member by member: the host joins them with a separator no name holds.
vnwstringlist* CopyNames(const vnwstringlist* list) {
  wchar_t* joined = nullptr;
  // A missing or empty list, or a failed join, gives null rather than an empty list.
  if (!list || hsaVNEntityList_getCount(list) == 0 ||
      hsaVNWStringList_getWideCharString(list, L"\x1f", &joined) != HSA_SUCCESS || !joined)
    return nullptr;
  const std::wstring all = joined;
  hsaVNWStringClass_freeMem(joined);
  vnwstringlist* copy = nullptr;
  // Splits the joined text at each separator: "Ground", separator, "East" gives the members
  // "Ground" then "East"; the first constructs the copy and later ones append, and a text with no
  // separator gives a one-member copy.
  for (size_t start = 0;;) {
    const size_t end = all.find(L'\x1f', start);
    const std::wstring member = all.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    const StatusInt s = copy ? hsaVNWStringList_append(copy, member.c_str())
                             : hsaVNWStringList_constructFromWideCharString(&copy, member.c_str());
    // A failed append frees what was built, so the copy is whole or null.
    if (s != HSA_SUCCESS) {
      hsaVNWStringList_free(&copy);
      return nullptr;
    }
    if (end == std::wstring::npos) return copy;
    start = end + 1;
  }
}

int DefaultNumber() {
  // Seeded once per process; the mask clears the top bit, so the int is never negative.
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<int>(generator() & 0x7fffffffu);
}
// When set by VNIfcStoreyTree_setNumberSource it replaces the random numbers in work file names;
// null means the random default.
VNIfcWorkFileNumberSource g_numberSource = nullptr;
int NextNumber() { return g_numberSource ? g_numberSource() : DefaultNumber(); }

// Control characters too: a file name that holds them is one no user can type.
bool IsReplacedInFileNames(wchar_t c) {
  // NUL is kept out of the wcschr test, since wcschr finds the terminator for 0; "Level 1/2"
  // becomes "Level 1_2".
  return (c > 0 && c < 0x20) || c == 0x7f || (c != 0 && std::wcschr(L"/\\:*?<>|\";,=+[]", c) != nullptr);
}

// The bytes a file name in the folder may hold (255 where the folder does not say).
size_t FileNameBytes(const std::wstring& folder) {
  // An empty folder is asked about as the current directory; a nonpositive answer (an error or no
  // limit) falls back to 255.
  const long most = ::pathconf(folder.empty() ? "." : pw::ToUtf8(folder).c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<size_t>(most) : 255;
}
size_t Utf8Bytes(const std::wstring& text) { return pw::ToUtf8(text).size(); }
// The longest start of the text (never cut inside a character) of at most `room` bytes.
std::wstring Fitted(const std::wstring& text, size_t room) {
  // Adds whole characters while their UTF-8 size fits and stops at the first that does not: with
  // room 4, "aé€" keeps a (1 byte) and é (2) and stops at € (3), giving "aé".
  std::wstring out;
  size_t bytes = 0;
  for (const wchar_t c : text) {
    const size_t n = Utf8Bytes(std::wstring(1, c));
    if (bytes + n > room) break;
    out.push_back(c);
    bytes += n;
  }
  return out;
}

// The active model's direct attachments of the file at `path`.
std::vector<PlxAttachment*> AttachmentsOf(const std::wstring& path) {
  // Only references of the active model, matched by exact full file spec; with no active model or
  // no iterator the list is empty.
  std::vector<PlxAttachment*> matching;
  PlxModelRef* active = hsaModelRef_getActive();
  HsaModelRefIterator* it = nullptr;
  if (!active || hsaModelRefIterator_create(&it, active, HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS)
    return matching;
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
    if (PlxAttachment* a = hsaRefFile_getInfo(m); a && a->GetAttachFullFileSpec() == path) matching.push_back(a);
  hsaModelRefIterator_free(&it);
  return matching;
}

// Used before a work file is made at a path, so no earlier attachment of that path remains.
void DetachAttachmentsOf(const std::wstring& path) {
  // Collected first: detaching while iterating would leave the iterator on freed attachments.
  for (PlxAttachment* a : AttachmentsOf(path)) hsaRefFile_detach(a);
}

std::wstring FirstName(vnwstringlist* names) {
  // Frees the list it is given, so only a list the caller owns may be passed.
  std::wstring name = vnhelper_FirstText(names);
  hsaVNWStringList_free(&names);
  return name;
}

// Each floor of the active design's spatial structure with its building's name, in order.
template <class Fn>
void ForEachFloor(Fn fn) {
  // Walks project, site, buildings, then each building's floors; with no project or site, `fn` is
  // never called. The building's name is read once for all its floors.
  vnloadableentity* project = hsaVNLoadableProjectList_getLoadableProject(hsaVNApplication_getProject(nullptr));
  vnloadableentity* site =
      project ? hsaVNLoadableSiteList_getLoadableSite(hsaVNLoadableProject_getSite(project)) : nullptr;
  for (vnloadableentitylist* b = site ? hsaVNLoadableSite_getBuildingList(site) : nullptr; b;
       b = hsaVNLoadableBuildingList_getNext(b)) {
    vnloadableentity* building = hsaVNLoadableBuildingList_getLoadableBuilding(b);
    const std::wstring name = FirstName(hsaVNLoadableBuilding_getName(building));
    for (vnloadableentitylist* f = hsaVNLoadableBuilding_getFloorList(building); f;
         f = hsaVNLoadableFloorList_getNext(f))
      fn(name, hsaVNLoadableFloorList_getLoadableFloor(f));
  }
}

// The identity of the floor named `floor` in the building named `building` of the active design's
// spatial structure (owned by the host); null when there is none.
vnidlist* FloorIds(const std::wstring& building, const std::wstring& floor) {
  vnidlist* found = nullptr;
  // The first floor matching both names wins; the walk goes on but later matches are ignored.
  ForEachFloor([&](const std::wstring& in, vnloadableentity* level) {
    if (!found && in == building && FirstName(hsaVNLoadableFloor_getName(level)) == floor)
      found = hsaVNLoadableFloor_getIdList(level);
  });
  return found;
}

uint64_t FloorId(vnloadableentity* floor) {
  // The value of the floor's first id, or 0 when it has none or it cannot be read, so 0 means "no
  // floor" to the matching and assigning below.
  vnid* id = hsaVNIdList_getId(hsaVNLoadableFloor_getIdList(floor), 0);
  uint64_t value = 0;
  return id && hsaVNId_getValueAssoc(id, &value) == HSA_SUCCESS ? value : 0;
}

// The ids of the floor of that id.
vnidlist* FloorIdsOf(uint64_t id) {
  vnidlist* found = nullptr;
  // Like FloorIds, the first floor with that id wins.
  ForEachFloor([&](const std::wstring&, vnloadableentity* floor) {
    if (!found && FloorId(floor) == id) found = hsaVNLoadableFloor_getIdList(floor);
  });
  return found;
}

vnwstringlist* NameList(const std::wstring& text) {
  vnwstringlist* list = nullptr;
  // Null when the host cannot build the list.
  hsaVNWStringList_constructFromWideCharString(&list, text.c_str());
  return list;
}

template <class Fn>
void ForEachStorey(AvlTree** tree, Fn fn) {
  if (!tree || !*tree) return;
  // The lambda has no captures, so it converts to the plain callback; the caller's functor rides
  // in the data pointer and is handed each record, returning 0 every time.
  hsaAvlTree_traverse(
      *tree,
      [](void* record, void* data) {
        (*static_cast<Fn*>(data))(static_cast<VNIfcStoreyRecord*>(record));
        return 0;
      },
      &fn);
}

}  // namespace

// ---- element tree ----

AvlTree** VNIfcElementTree_create() {
  // Keyed by the record's int64 key field; records still in the tree are freed with it.
  return NewTree(offsetof(VNIfcSharedElementRecord, key), CompareKeys<int64_t>, ReleaseElementRecord);
}

int VNIfcElementTree_insert(AvlTree** tree, VNIfcSharedElementRecord** record) {
  return Insert(tree, record, VNIfcElementTree_freeRecord);
}

VNIfcSharedElementRecord* VNIfcElementTree_find(AvlTree** tree, int64_t key) {
  // Key 0 is answered with null before any search, so a record keyed 0 can be inserted but is
  // never found.
  if (!tree || !*tree || key == 0) return nullptr;
  return static_cast<VNIfcSharedElementRecord*>(hsaAvlTree_search(*tree, &key));
}

VNIfcSharedElementRecord* VNIfcElementTree_findForBrep(AvlTree** tree, const vnbrep* brep) {
  // The brep's second user data, taken as an int64, is the key.
  return brep ? VNIfcElementTree_find(tree, static_cast<int64_t>(hsaVNBrep_getUserData2(brep))) : nullptr;
}

VNIfcSharedElementRecord* VNIfcElementTree_newRecord(int64_t key, const KCElementDescr* chain,
                                                     const Transform* transform) {
  // When the chain cannot be duplicated the record is still returned, with no elements.
  auto* r = new VNIfcSharedElementRecord{key, nullptr, PlacementOrIdentity(transform)};
  if (chain && hsaElmdscr_duplicate(&r->elements, chain) != HSA_SUCCESS) r->elements = nullptr;
  return r;
}

void VNIfcElementTree_freeRecord(VNIfcSharedElementRecord** record) {
  if (!record || !*record) return;
  hsaElmdscr_freeAll(&(*record)->elements);
  delete *record;
  *record = nullptr;
}

void VNIfcElementTree_free(AvlTree*** tree) { FreeTree(tree); }

// ---- frame tree ----

AvlTree** VNIfcFrameTree_create() {
  // Keyed by the record's int32 key, which comes from the frame's name
  // (VNIfcFrameTree_keyOfFrame).
  return NewTree(offsetof(VNIfcSharedFrameRecord, key), CompareKeys<int32_t>, ReleaseFrameRecord);
}

int VNIfcFrameTree_insert(AvlTree** tree, VNIfcSharedFrameRecord** record) {
  return Insert(tree, record, VNIfcFrameTree_freeRecord);
}

VNIfcSharedFrameRecord* VNIfcFrameTree_find(AvlTree** tree, int32_t key) {
  // As with elements, key 0 is never looked up.
  if (!tree || !*tree || key == 0) return nullptr;
  return static_cast<VNIfcSharedFrameRecord*>(hsaAvlTree_search(*tree, &key));
}

VNIfcSharedFrameRecord* VNIfcFrameTree_findForFrame(AvlTree** tree, const vnframe* frame) {
  return VNIfcFrameTree_find(tree, VNIfcFrameTree_keyOfFrame(frame));
}

int32_t VNIfcFrameTree_keyOfFrame(const vnframe* frame) {
  wchar_t name[256] = {};
  // The key is the text after the first ten characters, which must be a whole decimal integer
  // within int32: a ten-character name followed by "42" gives 42, by "-7" gives -7, by "42x" or by
  // twelve digits gives 0.
  if (!frame || hsaVNFrame_getName(frame, name, 256) != HSA_SUCCESS || std::wcslen(name) <= 10) return 0;
  const wchar_t* tail = name + 10;
  // wcstol would skip leading white space, so the first character of the tail must be a digit or a
  // sign.
  if (!std::iswdigit(*tail) && *tail != L'-' && *tail != L'+') return 0;
  wchar_t* end = nullptr;
  errno = 0;
  const long value = std::wcstol(tail, &end, 10);
  if (end == tail || *end != 0 || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

VNIfcSharedFrameRecord* VNIfcFrameTree_newRecord(const vnframe* frame, const Transform* transform) {
  vnframelist* copy = nullptr;
  // No frame, or a failed copy, gives no record; a frame whose name yields no key makes a record
  // keyed 0, which finds never return.
  if (!frame || hsaVNFrame_duplicate(&copy, frame) != HSA_SUCCESS) return nullptr;
  return new VNIfcSharedFrameRecord{VNIfcFrameTree_keyOfFrame(frame), copy, PlacementOrIdentity(transform)};
}

void VNIfcFrameTree_freeRecord(VNIfcSharedFrameRecord** record) {
  if (!record || !*record) return;
  hsaVNFrameList_free(&(*record)->frame);
  delete *record;
  *record = nullptr;
}

void VNIfcFrameTree_free(AvlTree*** tree) { FreeTree(tree); }

// ---- storey tree ----

AvlTree** VNIfcStoreyTree_create() { return NewTree(0, CompareStoreys, ReleaseStoreyRecord); }

int VNIfcStoreyTree_insert(AvlTree** tree, VNIfcStoreyRecord** record) {
  return Insert(tree, record, FreeStoreyRecord);
}

VNIfcStoreyRecord* VNIfcStoreyTree_find(AvlTree** tree, const vnwstringlist* storeyName, int32_t storeyNumber) {
  if (!tree || !*tree || !storeyName) return nullptr;
  // The probe only borrows the caller's name list for the search.
  VNIfcStoreyRecord probe{};
  probe.storeyName = const_cast<vnwstringlist*>(storeyName);
  probe.storeyNumber = storeyNumber;
  return static_cast<VNIfcStoreyRecord*>(hsaAvlTree_search(*tree, &probe));
}

VNIfcStoreyRecord* VNIfcImporter_getStoreyFile(AvlTree** tree, const vnwstringlist* storeyName,
                                               const vnwstringlist* buildingName, bool makeFile, int32_t storeyNumber) {
  // A missing name, or one whose first member is missing, makes no record.
  if (!storeyName || !hsaVNWStringList_getFirst(storeyName)) return nullptr;
  // An existing record is returned as it is, even when `makeFile` is asked and it was made without
  // a work file.
  if (VNIfcStoreyRecord* found = VNIfcStoreyTree_find(tree, storeyName, storeyNumber)) return found;
  auto* record = new VNIfcStoreyRecord{};
  record->storeyNumber = storeyNumber;
  // With a work file the names are copied by VNIfcStoreyTree_createWorkFile; without one they are
  // copied here.
  if (makeFile) {
    if (VNIfcStoreyTree_createWorkFile(record, storeyName, buildingName) != HSA_SUCCESS) {
      FreeStoreyRecord(&record);
      return nullptr;
    }
  } else {
    record->storeyName = CopyNames(storeyName);
    record->buildingName = CopyNames(buildingName);
  }
  // Insert has taken the record, and freed it on failure, so the tree's copy is found again by
  // name and number.
  if (VNIfcStoreyTree_insert(tree, &record) != HSA_SUCCESS) return nullptr;
  return VNIfcStoreyTree_find(tree, storeyName, storeyNumber);
}

PlxModelRef* VNIfcStoreyTree_modelOf(const VNIfcStoreyRecord* record) {
  // A record with no model (none made, closed, or dropped) stands for the active design.
  return record && record->model ? record->model : hsaModelRef_getActive();
}

void VNIfcStoreyTree_setNumberSource(VNIfcWorkFileNumberSource source) { g_numberSource = source; }

int VNIfcStoreyTree_createWorkFile(VNIfcStoreyRecord* record, const vnwstringlist* storeyName,
                                   const vnwstringlist* buildingName) {
  PlxModelRef* active = hsaModelRef_getActive();
  wchar_t activePath[kVNIfcStoreyPathUnits] = {};
  if (!record || !active || hsaModelRef_getFileName(active, activePath, kVNIfcStoreyPathUnits) != HSA_SUCCESS)
    return HSA_ERROR;
  // Device and directory stay as they are; the base name loses the extension.
  const std::wstring path0 = activePath;
  // "/d/proj/site.plx" gives folder "/d/proj/" and base "site"; a path without a slash leaves the
  // folder empty.
  const size_t slash = path0.find_last_of(L"/\\");
  const std::wstring folder = slash == std::wstring::npos ? L"" : path0.substr(0, slash + 1);
  std::wstring base = slash == std::wstring::npos ? path0 : path0.substr(slash + 1);
  if (const size_t dot = base.find_last_of(L'.'); dot != std::wstring::npos) base.resize(dot);
  const wchar_t* first = storeyName ? hsaVNWStringList_getFirst(storeyName) : nullptr;
  // At most 255 characters of the first name, with each character that file names refuse replaced
  // by "_".
  std::wstring storey = first ? std::wstring(first).substr(0, 255) : L"";
  for (wchar_t& c : storey)
    if (IsReplacedInFileNames(c)) c = L'_';

  // A killed import leaves the names it claimed: they go before this one claims any.
  pw::RemoveClaimsOfEndedOwners(folder.empty() ? L"." : folder);
  // Measured in UTF-8 bytes, as the file system counts them.
  const size_t nameBytes = FileNameBytes(folder);
  std::wstring path;
  for (int attempt = 0;; ++attempt) {
    // Each attempt draws a new number; after 100 names that are taken the file is not made.
    if (attempt == 100) return HSA_ERROR;
    // The storey's part, then the design's, is cut to what the name has room for (the names
    // themselves stay in the record); the number, which keeps the name unique, is never cut.
    const std::wstring number = std::to_wstring(NextNumber());
    // The 6 bytes are the two underscores and ".plx". With number "12345" and 255 bytes, fixed is
    // 11 and room 244: the base gets up to 244 bytes, and the storey gets what the base left
    // (never negative, as the base is at most `room`).
    const size_t fixed = Utf8Bytes(number) + 6, room = fixed < nameBytes ? nameBytes - fixed : 0;
    const std::wstring design = Fitted(base, room);
    // For instance "/d/proj/site_Level 2_12345.plx".
    path = folder + design + L"_" + Fitted(storey, room - Utf8Bytes(design)) + L"_" + number + L".plx";
    // The path must fit the record's path buffer, or it is refused rather than cut.
    if (path.size() >= kVNIfcStoreyPathUnits) return HSA_ERROR;
    // A name that happens to equal the active design's path uses the design itself and claims
    // nothing.
    if (path == path0) break;
    // Claimed for this run: an existing file is never taken over.
    const pw::Claim claim = pw::ClaimFile(path);
    // A failed claim ends the work file; a name that already exists goes round again with a new
    // number.
    if (claim == pw::Claim::Failed) return HSA_ERROR;
    if (claim == pw::Claim::Made) break;
  }
  if (path == path0) {
    record->model = active;
    // State 0 is the active design; state 1 marks a work file this run made, the only kind that is
    // saved, dropped and attached below.
    record->state = 0;
  } else {
    DetachAttachmentsOf(path);
    PlxModelRef* model = nullptr;
    const int status = hsaWorkPlx_createFile(&model, path.c_str(), 2, active, 0x7fe7ffff, 0, 0, 1);
    if (status != HSA_SUCCESS) {
      ::unlink(pw::ToUtf8(path).c_str());
      return status;
    }
    record->model = model;
    record->state = 1;
  }
  pw::CopyTruncUtf16(record->workFilePath, kVNIfcStoreyPathUnits, path.c_str());
  // The names are replaced only once the file exists; lists the record already held are freed
  // first.
  hsaVNWStringList_free(&record->storeyName);
  hsaVNWStringList_free(&record->buildingName);
  record->storeyName = CopyNames(storeyName);
  record->buildingName = CopyNames(buildingName);
  return HSA_SUCCESS;
}

int VNIfcStoreyTree_saveWorkFiles(AvlTree** tree) {
  int result = HSA_SUCCESS;
  ForEachStorey(tree, [&](VNIfcStoreyRecord* r) {
    // Every state-1 file is tried; one failure makes the result an error without stopping the
    // rest.
    if (r->state == 1 && r->model && hsaWorkPlx_saveChanges(r->model) != HSA_SUCCESS) result = HSA_ERROR;
  });
  return result;
}

void VNIfcStoreyTree_dropWorkFiles(AvlTree** tree) {
  ForEachStorey(tree, [&](VNIfcStoreyRecord* r) {
    // Abandoned, deleted, and set back to state 0 with no model, so closing, attaching and floor
    // assignment all skip it afterwards.
    if (r->state != 1) return;
    if (r->model) hsaWorkPlx_abandonFile(r->model);
    ::unlink(pw::ToUtf8(r->workFilePath).c_str());
    r->model = nullptr;
    r->state = 0;
  });
}

int VNIfcStoreyTree_closeWorkFiles(AvlTree** tree) {
  PlxModelRef* active = hsaModelRef_getActive();
  int result = HSA_SUCCESS;
  ForEachStorey(tree, [&](VNIfcStoreyRecord* r) {
    // Skips records without a model, the active design and references; the model is nulled after
    // closing, so VNIfcStoreyTree_modelOf gives the active design from then on.
    if (!r->model || r->model == active || hsaModelRef_isReference(r->model)) return;
    // Closing saves the file.
    if (hsaWorkPlx_closeFile(r->model) != HSA_SUCCESS) result = HSA_ERROR;
    r->model = nullptr;
  });
  return result;
}

int VNIfcStoreyTree_attachWorkFiles(AvlTree** tree) {
  int result = HSA_SUCCESS;
  ForEachStorey(tree, [&](VNIfcStoreyRecord* r) {
    // Only work files this run made are attached; a failed attachment is reported but the rest are
    // still tried.
    if (r->state != 1) return;
    PlxAttachment* attachment = nullptr;
    if (hsaRefFile_attachCoincident(&attachment, r->workFilePath, nullptr, nullptr, nullptr, 1, 1) != HSA_SUCCESS)
      result = HSA_ERROR;
  });
  return result;
}

const wchar_t* VNIfcStoreyTree_buildingName(const vnwstringlist* building) {
  const wchar_t* first = building ? hsaVNWStringList_getFirst(building) : nullptr;
  // A missing or empty name gives "AnonymousBuilding", so every nameless building is the same one.
  return first && *first ? first : L"AnonymousBuilding";
}

void VNIfcStoreyTree_makeFloor(VNIfcStoreyRecord* record, double elevation) {
  const wchar_t* first = record && record->storeyName ? hsaVNWStringList_getFirst(record->storeyName) : nullptr;
  // A storey without a name makes no floor; the host writes the new floor's id into the record.
  if (!first || !*first) return;
  hsaVNSpatial_addNewFloor(VNIfcStoreyTree_buildingName(record->buildingName), first, elevation, &record->floorId);
}

void VNIfcStoreyTree_matchFloor(AvlTree** tree, VNIfcStoreyRecord* record, double elevation) {
  const wchar_t* first = record && record->storeyName ? hsaVNWStringList_getFirst(record->storeyName) : nullptr;
  if (!first || !*first) return;
  // Floors already matched by other storeys are skipped, so two storeys never share a floor.
  std::set<uint64_t> taken;
  ForEachStorey(tree, [&](const VNIfcStoreyRecord* other) {
    if (other != record && other->floorId != 0) taken.insert(other->floorId);
  });
  const std::wstring storey = first, building = VNIfcStoreyTree_buildingName(record->buildingName);
  std::wstring byName, byNameAnywhere, byElevation, floorOfElevation;
  uint64_t idByName = 0, idByNameAnywhere = 0, idByElevation = 0;
  // Elevations of a file and of a design agree to a millionth (a file's 3.100000000000378 m is 3.1 m).
  double nearest = 1e-6 * std::max(1.0, std::fabs(elevation));
  ForEachFloor([&](const std::wstring& in, vnloadableentity* floor) {
    const uint64_t id = FloorId(floor);
    if (taken.count(id)) return;
    const std::wstring name = FirstName(hsaVNLoadableFloor_getName(floor));
    // The first free floor of the same name in the same building, the first of that name in any
    // building, and the nearest by elevation are all kept from one walk.
    if (name == storey && in == building && byName.empty()) {
      byName = in;
      idByName = id;
    }
    if (name == storey && byNameAnywhere.empty()) {
      byNameAnywhere = in;
      idByNameAnywhere = id;
    }
    if (const double off = std::fabs(hsaVNLoadableFloor_getElevation(floor) - elevation); off <= nearest) {
      nearest = off;
      byElevation = in;
      floorOfElevation = name;
      idByElevation = id;
    }
  });
  // The preference is name and building, then name anywhere, then elevation (taking that floor's
  // own name), and only then a new floor in the file's building; a storey "Level 2" at 6 m with no
  // floor of that name matches a free floor within 6e-6 m of 6 m, whatever it is called.
  std::wstring inBuilding = !byName.empty() ? byName : byNameAnywhere, floor = storey;
  uint64_t id = !byName.empty() ? idByName : idByNameAnywhere;
  if (inBuilding.empty() && !byElevation.empty()) {
    inBuilding = byElevation;
    floor = floorOfElevation;
    id = idByElevation;
  }
  if (inBuilding.empty()) {
    inBuilding = building;
    // The host writes the new floor's id into `id`.
    hsaVNSpatial_addNewFloor(building.c_str(), storey.c_str(), elevation, &id);
  }
  record->floorId = id;
  hsaVNWStringList_free(&record->floorBuilding);
  hsaVNWStringList_free(&record->floorName);
  // The record keeps the chosen floor's building and name, which may differ from the file's.
  record->floorBuilding = NameList(inBuilding);
  record->floorName = NameList(floor);
}

int VNIfcStoreyTree_assignFloors(AvlTree** tree) {
  Corvane::IFC::CModelRef2Spatial assignments;
  assignments.Load(0);
  bool assigned = false;
  ForEachStorey(tree, [&](VNIfcStoreyRecord* r) {
    // Only work files this run made have attachments to assign; other records get none and are
    // skipped.
    const std::vector<PlxAttachment*> attachments =
        r->state == 1 ? AttachmentsOf(r->workFilePath) : std::vector<PlxAttachment*>();
    const wchar_t* storey = r->floorName    ? hsaVNWStringList_getFirst(r->floorName)
                            : r->storeyName ? hsaVNWStringList_getFirst(r->storeyName)
                                            : nullptr;
    const wchar_t* building =
        r->floorBuilding ? hsaVNWStringList_getFirst(r->floorBuilding) : VNIfcStoreyTree_buildingName(r->buildingName);
    // A matched floor is found by its id; otherwise by the floor's or the storey's name in the
    // floor's or the record's building.
    vnidlist* floor = attachments.empty()    ? nullptr
                      : r->floorId != 0      ? FloorIdsOf(r->floorId)
                      : !storey || !building ? nullptr
                                             : FloorIds(building, storey);
    if (!floor) return;
    // Only the first attachment of the work file is assigned.
    assignments.SetAssignment(attachments.front(), floor, Corvane::IFC::CModelRef2Spatial::AsAssigned, 1);
    assigned = true;
  });
  // Nothing assigned saves nothing and counts as success.
  return !assigned || assignments.Save() ? 0 : HSA_ERROR;
}

void VNIfcStoreyTree_keepHolder(VNIfcOutsideStoreys& outside, VNTarquenHolder holder, const std::wstring& building) {
  // Only the first named building is kept and added; a site is added once, as a building with no
  // name.
  if (holder == VNTarquenHolder::kBuilding && outside.building.empty() && !building.empty()) {
    outside.building = building;
    hsaVNSpatial_addBuilding(building.c_str());
  } else if (holder == VNTarquenHolder::kSite && !outside.site) {
    outside.site = true;
    hsaVNSpatial_addBuilding(nullptr);
  }
}

int VNIfcStoreyTree_assignOutside(const VNIfcOutsideStoreys& outside) {
  vnloadableentity* project = hsaVNLoadableProjectList_getLoadableProject(hsaVNApplication_getProject(nullptr));
  vnloadableentity* site =
      project ? hsaVNLoadableSiteList_getLoadableSite(hsaVNLoadableProject_getSite(project)) : nullptr;
  vnidlist* holder = nullptr;  // owned by the host
  for (vnloadableentitylist* b = site ? hsaVNLoadableSite_getBuildingList(site) : nullptr; b && !holder;
       b = hsaVNLoadableBuildingList_getNext(b)) {
    vnloadableentity* building = hsaVNLoadableBuildingList_getLoadableBuilding(b);
    // A kept building is looked for by name; the site is used only when no building was kept.
    if (!outside.building.empty() && FirstName(hsaVNLoadableBuilding_getName(building)) == outside.building)
      holder = hsaVNLoadableBuilding_getIdList(building);
  }
  if (!holder && outside.building.empty() && outside.site && site) holder = hsaVNLoadableSite_getIdList(site);
  if (!holder) return HSA_SUCCESS;
  Corvane::IFC::CModelRef2Spatial assignments;
  assignments.Load(0);
  PlxModelRef* active = hsaModelRef_getActive();
  vnidlist* own = nullptr;
  auto how = Corvane::IFC::CModelRef2Spatial::AsAssigned;
  // An active design that already has an assignment keeps it.
  if (assignments.GetAssignment(active, own, how)) return HSA_SUCCESS;
  assignments.SetAssignment(active, holder, Corvane::IFC::CModelRef2Spatial::AsAssigned, 0);
  return assignments.Save() ? HSA_SUCCESS : HSA_ERROR;
}

void VNIfcStoreyTree_free(AvlTree*** tree) { FreeTree(tree); }
