#pragma once
// Host-private state: the process-wide session (single-threaded like the real host).
#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/input.h>
#include <hsa/core/model.h>
#include <hsa/journal.h>

#include <hsa/core/internal/ojson.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A stored element's range as last computed (hsa::core::StoredElementRange), with the revision and
// epoch it was computed for.
struct StoredRange {
  DRange3d range;
  uint64_t revision = 0, epoch = 0;
  static void* operator new(size_t bytes) { return hsa::core::AllocateSmallBlock(bytes); }
  static void operator delete(void* block, size_t bytes) noexcept { hsa::core::FreeSmallBlock(block, bytes); }
};

class ElementRefBase {
 public:
  ElementRefBase() = default;
  ElementRefBase(const ElementRefBase&) = delete;
  ElementRefBase& operator=(const ElementRefBase&) = delete;
  ~ElementRefBase();
  hsa::core::Model* model = nullptr;
  uint32_t pos = 0;
  bool deleted = false;  // beside pos: the ref is 48 bytes, not 56
  uint64_t id = 0;
  KCElementDescr* descr = nullptr;  // stored chain (one top-level descriptor), owned
  // Counts the changes of the stored element: what is computed from it is kept with the revision
  // it was computed for (Changed() after every change in place, which leaves its file unsaved).
  uint64_t revision = 0;
  void Changed();
  // Made when the element's range is first asked: no export asks, and in every ref these 64 bytes
  // were more than the rest of it.
  std::unique_ptr<StoredRange> range;
  // One per stored element, from the small blocks as its payload: malloc's header and rounding
  // took a fifth more.
  static void* operator new(size_t bytes) { return hsa::core::AllocateSmallBlock(bytes); }
  static void operator delete(void* block, size_t bytes) noexcept { hsa::core::FreeSmallBlock(block, bytes); }
};

namespace hsa::core {

// Everything of an element that is not its header or components: the type's payload and the
// element's other design-file keys, kept as written.
// Copies of a descriptor share it until one of them is changed (Data(descriptor) gives that one a
// copy of its own first), so reading an element copies none of its data.
struct ElementPayload {
  std::shared_ptr<ojson> data = SharedJson(ojson::object());
  // One per element, from the small blocks as the values it holds.
  static void* operator new(size_t bytes) { return AllocateSmallBlock(bytes); }
  static void operator delete(void* block, size_t bytes) noexcept { FreeSmallBlock(block, bytes); }
};

struct Level {
  uint32_t id = 0;
  std::wstring name;
  bool displayed = true;
  int colour = 0;
  int style = 0;
  int weight = 0;
};

struct NamedGroupMemberData {
  uint64_t elementId = 0;
  uint64_t attachmentId = 0;  // 0 = this model
};

struct NamedGroupData {
  uint64_t elementId = 0;
  std::wstring name, description, type;
  uint32_t flags = 0;
  std::vector<NamedGroupMemberData> members;
};

// Element ids to their refs, as a map that overwrites. Ids come in ascending order (read in file
// order, new ones above every other), so they are kept as a sorted array and found by halving: a
// hash map of 10,000 ids took 0.4 MB. The first id out of order moves them into a hash map.
class ElementIdIndex {
 public:
  void Set(uint64_t id, ElementRefBase* ref);
  ElementRefBase* Find(uint64_t id) const;
  bool Contains(uint64_t id) const { return Find(id) != nullptr; }

 private:
  std::vector<std::pair<uint64_t, ElementRefBase*>> m_sorted;
  std::unordered_map<uint64_t, ElementRefBase*> m_hashed;
  bool m_isHashed = false;
};

struct Model final : PlxModelRef {
  DesignFile* file = nullptr;
  int id = 0;
  std::wstring name;
  int type = 0;
  bool is3d = true;
  bool readOnly = false;
  bool hasUnits = false;
  int masterUnit = 0, storageUnit = 0;
  double uorPerStorage = 0;
  DPoint3d globalOrigin;
  std::vector<Level> levels;
  std::map<int, RgbColorDef> colourOverrides;
  uint32_t nextGraphicGroup = 1;
  std::vector<std::unique_ptr<ElementRefBase>> elements;  // ascending positions
  ElementIdIndex byId;
  std::vector<NamedGroupData> namedGroups;
  ojson extra = ojson::object();                         // model keys kept as written (grids, shared-cell definitions)
  std::vector<std::unique_ptr<Attachment>> attachments;  // of the active model only

  ElementRefBase* FindPos(uint32_t pos) const;
  ElementRefBase* FindId(uint64_t id) const { return byId.Find(id); }
  uint32_t Eof() const { return elements.empty() ? 1 : elements.back()->pos + 1; }
  const Level* FindLevel(uint32_t levelId) const;
};

struct Attachment final : PlxAttachment {
  uint64_t attachmentId = 0;
  int number = 0;
  std::wstring file;  // as written
  std::wstring fullPath;
  std::wstring modelName;
  std::wstring logicalName, description;
  Transform transform;
  bool displayed = true;
  PlxModelRef* parent = nullptr;
  std::vector<std::unique_ptr<Attachment>> children;
  Model* target = nullptr;  // resolved when first needed
  bool resolved = false;
};

// The largest element id: it leaves room for the next one, which a saved design
// writes and a design file holds below 2^63.
inline constexpr uint64_t kMaxElementId = (uint64_t{1} << 63) - 2;

// What a design file on disk was when this process last read or wrote it: a save elsewhere (a new
// file renamed over it) changes it.
struct DiskStamp {
  bool known = false;
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modifiedNs = 0;
  bool operator==(const DiskStamp&) const = default;
};
DiskStamp StampOf(const std::string& path);

struct DesignFile {
  std::wstring path;  // full path
  DiskStamp stamp;    // of the file as read or last saved here
  std::string format = "hsa-design/1";
  uint64_t nextElementId = 1;
  ojson session = ojson::object();
  ojson configuration = ojson::array();
  ojson framework;                        // null when absent
  ojson otherSections = ojson::object();  // spatial, catalog, ... kept as written, in order
  std::vector<std::unique_ptr<Model>> models;
  bool readOnly = false;
  bool dirty = false;  // changed since it was loaded or last saved
  bool saved = false;  // saved by this session: the file holds it unless it is dirty
  bool isWorkFile = false;
  // A command gave up the changes made since the file was read or saved: they are never saved.
  bool changesDiscarded = false;
  PlxFile fileObj;
  PlxDocument document;
  std::unique_ptr<PlxBaseMoniker> moniker;
};

}  // namespace hsa::core

inline void ElementRefBase::Changed() {
  ++revision;
  if (model && model->file) model->file->dirty = true;
}

namespace hsa::core {

struct App {
  std::wstring name;          // task name
  std::wstring resourceFile;  // its resource file (may be empty)
  std::wstring libraryPath;   // full path of a loaded library
  void* handle = nullptr;     // dlopen handle
};

struct CommandEntry {
  HsaCommandFunc handler = nullptr;
  App* app = nullptr;
};

struct KeyinWords {
  std::vector<std::wstring> words;  // lower case
  uint64_t number = 0;
};

// Configuration names ordered by length first: most names differ in length, so a lookup (the
// export asks a few per element) seldom compares characters. Nothing lists them in order.
struct CfgNameLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const noexcept {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  }
};

struct Host {
  // name -> (value, level); looked up by a view of the name, without a copy of it.
  std::map<std::wstring, std::pair<std::wstring, int>, CfgNameLess> cfg;
  std::uint64_t cfgRevision = 0;  // grows with every change of cfg; never goes back, not even at a reset
  std::unique_ptr<DesignFile> active;
  std::vector<std::unique_ptr<DesignFile>> workFiles;
  std::map<std::wstring, std::unique_ptr<DesignFile>> referencedFiles;  // by full path
  // input
  std::map<uint64_t, CommandEntry> commands;
  std::vector<KeyinWords> keyinTable;
  std::deque<std::wstring> keyinQueue;
  int commandDepth = 0;
  bool keyinFailed = false;
  // The key-in dispatched last at the top (not one a command sent) was run by nothing; a run that
  // asks for it fails such a key-in.
  bool keyinUnknown = false;
  bool unknownKeyinsFail = false;
  bool outOfMemory = false;  // a command was stopped for want of memory: no other runs
  // A script directive is running: what its hooks show fails its line as a command fails its key-in.
  bool directiveRunning = false;
  std::vector<std::wstring> tasks;
  std::vector<std::unique_ptr<App>> apps;
  App* currentApp = nullptr;
  std::vector<HsaNewDesignFileFunc> newDesignCallbacks;
  void* currentDesc = nullptr;
  // output
  std::deque<int> answers;
  std::deque<std::optional<std::wstring>> fileChoices;
  int cursor = 0;
  int lastError = 0;
  // locate
  HsaStateFunc locateReset = nullptr, locateAccept = nullptr;
  App* locateApp = nullptr;  // the application that started the tool: its functions run as its own
  PlxModelRef* locatedModel = nullptr;
  uint32_t locatedPos = 0;
};

Host& H();
// This process's lock of the design (beside it, "<design>.lock"): taken once and held until the
// design is closed or the process ends. Refused, with a message naming the design and why (its text
// in `refusal` when given), while another process holds it, when the lock file cannot be made,
// opened, locked or written or is a link, or when the file changed on disk since it was read or
// saved here.
bool LockDesign(DesignFile& f, std::wstring* refusal = nullptr);
void ReleaseDesignLock();
// Empties every registry, journal and model.
void ResetHost();
// Modules with process-wide state of their own clear it when the host is reset.
void RegisterResetHook(void (*hook)());
void UnregisterResetHook(void (*hook)());

// Runs a key-in now (host words, then registered tables); answers whether it was handled.
bool DispatchKeyin(const std::wstring& text, bool synchronized);
void DrainKeyinQueue();

// Calls fn with `app` as the current application.
template <class F>
void WithApp(App* app, F&& fn) {
  App* saved = H().currentApp;
  H().currentApp = app;
  fn();
  H().currentApp = saved;
}

std::string Utf8(const std::wstring& w);
std::wstring Wide(const std::string& s);
std::wstring LowerAscii(std::wstring s);
// Copies into a buffer of `size` UTF-16 units; HSA_ERROR when buffer is null or size < 1.
StatusInt CopyOut(wchar_t* buffer, int size, const std::wstring& text);

Model* AsModel(PlxModelRef* ref);  // the model whose elements the reference shows
Attachment* AsAttachment(PlxModelRef* ref);

}  // namespace hsa::core
