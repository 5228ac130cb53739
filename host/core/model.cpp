/*
 * Answers model-reference queries and edits over the host state from H(). A reference is either a
 * Model or an Attachment. AsModel turns an attachment into a model on first use: it loads the
 * attachment's design file read-only into the shared referencedFiles cache and picks a model in
 * it, so most queries work alike on both. Attachments form a tree below the active model, which
 * the iterator flattens and attach and detach change, with each change journaled. Work files live
 * in H().workFiles, and saving the design saves them too.
 */
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/core/units.h>

#include <algorithm>
#include <filesystem>
#include <type_traits>
#include <typeinfo>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/fileio.h>
#include <hsa/core/internal/state.h>
#include <hsa/core/internal/designformat.h>

using namespace hsa::core;

// ---- identity ----

int PlxBaseMoniker::Compare(const PlxBaseMoniker& other) const { return m_path.compare(other.m_path); }
const PlxBaseMoniker* PlxDocument::GetMoniker() const { return owner ? owner->moniker.get() : nullptr; }
PlxDocument* PlxFile::GetDocument() const { return owner ? &owner->document : nullptr; }

PlxModelRef::~PlxModelRef() = default;

const PlxAttachment* PlxModelRef::AsPlxAttachmentCP() const { return dynamic_cast<const PlxAttachment*>(this); }
PlxAttachment* PlxModelRef::AsPlxAttachmentP() { return dynamic_cast<PlxAttachment*>(this); }

namespace hsa::core {

// Model and Attachment are final: a reference's own type tells, without a search of its bases.
template <class T>
T* Exactly(PlxModelRef* ref) {
  // Because T is final, no object can have a type derived from T, so comparing the dynamic type
  // with T alone finds every T.
  static_assert(std::is_final_v<T>);
  return ref && typeid(*ref) == typeid(T) ? static_cast<T*>(ref) : nullptr;
}

// Most references asked about are models (an export asks of the active model per element): a
// model's own type is told by the address of its name, before names are compared.
Attachment* AsAttachment(PlxModelRef* ref) {
  if (!ref || typeid(*ref) == typeid(Model)) return nullptr;
  return Exactly<Attachment>(ref);
}

// Equal strings match at once; otherwise the filesystem decides whether both name one file, and an
// error such as a missing path counts as different.
static bool SameFile(const std::wstring& a, const std::wstring& b) {
  if (a == b) return true;
  std::error_code ignored;
  return std::filesystem::equivalent(Utf8(a), Utf8(b), ignored);
}

// The design of an attachment's parent, or of one of its parents, or the active design: loading it
// again would bring its elements in twice.
static bool InChain(const Attachment* a) {
  // Compares each parent attachment's file with this one, then stops at the first parent that is
  // not an attachment and compares the root model's file; a chain ending on a null parent is no
  // repeat.
  for (PlxModelRef* p = a->parent; p;) {
    if (auto* parent = dynamic_cast<Attachment*>(p)) {
      if (SameFile(parent->fullPath, a->fullPath)) return true;
      p = parent->parent;
    } else {
      auto* model = dynamic_cast<Model*>(p);
      return model && model->file && SameFile(model->file->path, a->fullPath);
    }
  }
  return false;
}

// resolved is set before any work, so each attachment is tried once: a later call returns at once
// even when the load failed or no model matched, and target then stays as it was.
static void Resolve(Attachment* a) {
  if (a->resolved) return;
  a->resolved = true;
  if (InChain(a)) {
    hsaOutput_messageCenter(HSA_MSG_WARNING, (L"Reference not loaded: " + a->file).c_str(),
                            (a->fullPath + L" is already loaded in this chain of references").c_str(), 0);
    return;
  }
  // The cache is keyed by full path and shared by all attachments, so two attachments to one file
  // share its loaded models.
  auto& cache = H().referencedFiles;
  auto it = cache.find(a->fullPath);
  if (it == cache.end()) {
    std::string error;
    auto f = TheDesignFormat().load(Utf8(a->fullPath), error);
    if (!f) {
      hsaOutput_messageCenter(HSA_MSG_WARNING, (L"Reference not loaded: " + a->file).c_str(), Wide(error).c_str(), 0);
      // A failed load is cached as null, so later attachments to the same file neither load it
      // again nor warn again.
      cache[a->fullPath] = nullptr;
      return;
    }
    f->readOnly = true;
    for (auto& m : f->models) m->readOnly = true;
    it = cache.emplace(a->fullPath, std::move(f)).first;
  }
  if (!it->second) return;
  // The first model that fits wins: an empty name takes the first model, otherwise names must
  // match, and Default also takes the model with id 0, so asking for Default in a file whose id 0
  // model is called Main gets Main.
  for (auto& m : it->second->models)
    if (a->modelName.empty() || m->name == a->modelName || (a->modelName == L"Default" && m->id == 0)) {
      a->target = m.get();
      return;
    }
  hsaOutput_messageCenter(HSA_MSG_WARNING, (L"Reference model not found: " + a->modelName).c_str(), a->file.c_str(), 0);
}

// A Model is returned as it is; an Attachment is resolved on demand, which may load its file, and
// gives its target or null; anything else, null included, gives null.
Model* AsModel(PlxModelRef* ref) {
  if (auto* m = Exactly<Model>(ref)) return m;
  if (auto* a = Exactly<Attachment>(ref)) {
    Resolve(a);
    return a->target;
  }
  return nullptr;
}

}  // namespace hsa::core

// The cast drops const because resolving writes the attachment's resolved and target fields.
hsa::core::Model* PlxModelRef::Target() const { return AsModel(const_cast<PlxModelRef*>(this)); }

PlxFile* PlxModelRef::GetPlxFileP() const {
  Model* m = Target();
  return m && m->file ? &m->file->fileObj : nullptr;
}

int PlxAttachment::GetReferenceNum() const { return static_cast<const Attachment*>(this)->number; }
std::wstring PlxAttachment::GetAttachFullFileSpec(bool) const { return static_cast<const Attachment*>(this)->fullPath; }
std::wstring PlxAttachment::GetAttachDescription() const { return static_cast<const Attachment*>(this)->description; }
std::wstring PlxAttachment::GetLogicalName() const { return static_cast<const Attachment*>(this)->logicalName; }
Transform PlxAttachment::GetTransformToParent() const { return static_cast<const Attachment*>(this)->transform; }

// ---- queries ----

PlxModelRef* hsaModelRef_getActive() {
  // The active model is the first model of the active design; with no design or no models there is
  // none.
  auto& a = H().active;
  return a && !a->models.empty() ? a->models[0].get() : nullptr;
}

PlxModelRef* hsaModelRef_getParent(PlxModelRef* model) {
  // Only attachments have a parent and an attachment id; a model or null gives null here and 0
  // below.
  if (auto* a = AsAttachment(model)) return a->parent;
  return nullptr;
}

uint64_t hsaModelRef_getAttachmentID(PlxModelRef* model) {
  if (auto* a = AsAttachment(model)) return a->attachmentId;
  return 0;
}

bool hsaModelRef_isReference(PlxModelRef* model) { return AsAttachment(model) != nullptr; }

bool hsaModelRef_isNestedReference(PlxModelRef* model) {
  auto* a = AsAttachment(model);
  return a && AsAttachment(a->parent) != nullptr;
}

// An attachment reports the path of the file it resolved to; when nothing resolves, a buffer with
// room is emptied before HSA_ERROR, so the caller does not read old text.
StatusInt hsaModelRef_getFileName(PlxModelRef* model, wchar_t* buffer, int size) {
  Model* m = AsModel(model);
  if (!m || !m->file) {
    if (buffer && size > 0) buffer[0] = 0;
    return HSA_ERROR;
  }
  return CopyOut(buffer, size, m->file->path);
}

StatusInt hsaModelRef_getModelName(PlxModelRef* model, wchar_t* buffer, int size) {
  Model* m = AsModel(model);
  if (!m || m->name.empty()) {
    if (buffer && size > 0) buffer[0] = 0;
    return HSA_ERROR;
  }
  return CopyOut(buffer, size, m->name);
}

int hsaModelRef_getModelType(PlxModelRef* model) {
  Model* m = AsModel(model);
  return m ? m->type : 0;
}

bool hsaModelRef_isSheet(PlxModelRef* model) { return hsaModelRef_getModelType(model) == 1; }

// Every reference is read-only whatever its target; a model is read-only by its own flag or its
// file's, and a null or unresolvable one counts as read-only too.
bool hsaModelRef_isReadOnly(PlxModelRef* model) {
  if (!model) return true;
  if (hsaModelRef_isReference(model)) return true;
  Model* m = AsModel(model);
  return !m || m->readOnly || (m->file && m->file->readOnly);
}

StatusInt hsaModelRef_getRange(PlxModelRef* model, DRange3d* range, int, void*, bool) {
  Model* m = AsModel(model);
  if (!m || !range) return HSA_ERROR;
  DRange3d r;
  // Each element's range, computed once while the element stays as it is.
  for (const auto& e : m->elements)
    if (!e->deleted && (e->descr->el.properties & HSA_PROP_GRAPHIC)) r.Extend(StoredElementRange(*e));
  // With no live graphic element nothing extends r; when it is empty the call fails and *range is
  // left unwritten.
  if (r.IsEmpty()) return HSA_ERROR;
  *range = r;
  return HSA_SUCCESS;
}

uint32_t hsaModelRef_getEof(PlxModelRef* model) {
  Model* m = AsModel(model);
  return m ? m->Eof() : 0;
}

// Counts the same elements getRange spans, not deleted and carrying HSA_PROP_GRAPHIC; an
// unresolved reference gives 0.
int hsaVNModelRef_getElementCount(PlxModelRef* model, int) {
  Model* m = AsModel(model);
  if (!m) return 0;
  int n = 0;
  for (const auto& e : m->elements)
    if (!e->deleted && (e->descr->el.properties & HSA_PROP_GRAPHIC)) ++n;
  return n;
}

StatusInt hsaModelRef_getGlobalOrigin(PlxModelRef* model, DPoint3d* origin) {
  Model* m = AsModel(model);
  if (!m || !origin) return HSA_ERROR;
  *origin = m->globalOrigin;
  return HSA_SUCCESS;
}

StatusInt hsaModelRef_getMasterUnit(PlxModelRef* model, UnitDefinition* unit) {
  Model* m = AsModel(model);
  // Units are known only when the model has them; otherwise each unit query fails, and so do the
  // factors derived from it below.
  if (!m || !m->hasUnits) return HSA_ERROR;
  return hsaUnits_getStandard(unit, m->masterUnit);
}

StatusInt hsaModelRef_getStorageUnit(PlxModelRef* model, UnitDefinition* unit) {
  Model* m = AsModel(model);
  if (!m || !m->hasUnits) return HSA_ERROR;
  return hsaUnits_getStandard(unit, m->storageUnit);
}

StatusInt hsaModelRef_getUorPerStorage(PlxModelRef* model, double* uorPerStorage) {
  Model* m = AsModel(model);
  if (!m || !m->hasUnits || !uorPerStorage) return HSA_ERROR;
  *uorPerStorage = m->uorPerStorage;
  return HSA_SUCCESS;
}

// Each status is tested as nonzero for failure, and any failure yields 0. For example, 10 UOR per
// storage unit, storage in millimetres and master in metres give 10 times 1000, that is 10000 UOR
// per master unit.
double hsaModelRef_getUorPerMaster(PlxModelRef* model) {
  UnitDefinition master, storage;
  double perStorage = 0, f = 0;
  if (hsaModelRef_getMasterUnit(model, &master) || hsaModelRef_getStorageUnit(model, &storage) ||
      hsaModelRef_getUorPerStorage(model, &perStorage) || hsaUnits_getConversionFactor(&f, &storage, &master))
    return 0;
  return perStorage * f;  // UOR per storage unit times storage units per master unit
}

StatusInt hsaVNModelRef_getUORsPerMeter(PlxModelRef* model, double* uorPerMeter) {
  UnitDefinition storage, metre;
  double perStorage = 0, f = 0;
  // The same product with metres in place of the master unit: storage in millimetres at 10 UOR
  // each gives 10000 UOR per metre.
  if (!uorPerMeter || hsaModelRef_getStorageUnit(model, &storage) || hsaModelRef_getUorPerStorage(model, &perStorage) ||
      hsaUnits_getStandard(&metre, HSA_UNIT_METRE) || hsaUnits_getConversionFactor(&f, &storage, &metre))
    return HSA_ERROR;
  *uorPerMeter = perStorage * f;
  return HSA_SUCCESS;
}

StatusInt hsaCnv_masterUnitsToUors(double* uors, double masterValue, PlxModelRef* model) {
  const double perMaster = hsaModelRef_getUorPerMaster(model);
  // A factor of 0 means hsaModelRef_getUorPerMaster failed, so it is refused; 2.5 master units at
  // 10000 UOR each give 25000.
  if (!uors || perMaster <= 0) return HSA_ERROR;
  *uors = masterValue * perMaster;
  return HSA_SUCCESS;
}

// ---- lists and iterators ----

struct KCModelRefList::Impl {
  std::vector<PlxModelRef*> models;
};
KCModelRefList::KCModelRefList() : m_impl(new Impl) {}
KCModelRefList::~KCModelRefList() { delete m_impl; }
int KCModelRefList::GetCount() const { return static_cast<int>(m_impl->models.size()); }
PlxModelRef* KCModelRefList::Get(int i) const {
  return i >= 0 && i < GetCount() ? m_impl->models[static_cast<size_t>(i)] : nullptr;
}
void KCModelRefList::Append(PlxModelRef* model) {
  if (model) m_impl->models.push_back(model);
}
KCModelRefList* hsaModelRefList_create() { return new KCModelRefList; }
void hsaModelRefList_free(KCModelRefList** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

// An attachment's children are its nested attachments, a model's are its direct attachments, and
// any other reference has none.
static const std::vector<std::unique_ptr<Attachment>>* ChildrenOf(PlxModelRef* model) {
  if (auto* a = AsAttachment(model)) return &a->children;
  if (auto* m = dynamic_cast<Model*>(model)) return &m->attachments;
  return nullptr;
}

// Depth first, each child before its descendants. A negative depth means no limit, 0 only direct
// children, and each level below uses one less: depth 1 gives children and grandchildren, since
// each child's call runs with depth 0.
static void Collect(PlxModelRef* model, int depth, std::vector<PlxModelRef*>& out) {
  const auto* children = ChildrenOf(model);
  if (!children) return;
  for (const auto& c : *children) {
    out.push_back(c.get());
    if (depth != 0) Collect(c.get(), depth < 0 ? -1 : depth - 1, out);
  }
}

// A snapshot: the list is built once at creation, so attachments added or removed later are not
// seen by it.
struct HsaModelRefIterator {
  std::vector<PlxModelRef*> models;
  size_t next = 0;
};

StatusInt hsaModelRefIterator_create(HsaModelRefIterator** iterator, PlxModelRef* model, int option, int depth) {
  if (!iterator || !model ||
      (option != HSA_MODELREF_ITERATE_REFERENCES && option != HSA_MODELREF_ITERATE_ROOT_AND_REFS))
    return HSA_ERROR;
  auto* it = new HsaModelRefIterator;
  if (option == HSA_MODELREF_ITERATE_ROOT_AND_REFS) it->models.push_back(model);
  Collect(model, depth < 0 ? -1 : depth, it->models);
  *iterator = it;
  return HSA_SUCCESS;
}

PlxModelRef* hsaModelRefIterator_getNext(HsaModelRefIterator* it) {
  if (!it || it->next >= it->models.size()) return nullptr;
  return it->models[it->next++];
}

void hsaModelRefIterator_free(HsaModelRefIterator** it) {
  if (!it) return;
  delete *it;
  *it = nullptr;
}

StatusInt hsaModelRef_appendChildList(KCModelRefList* list, PlxModelRef* model, int option, int depth) {
  HsaModelRefIterator* it = nullptr;
  if (!list || hsaModelRefIterator_create(&it, model, option, depth) != HSA_SUCCESS) return HSA_ERROR;
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it)) list->Append(m);
  hsaModelRefIterator_free(&it);
  return HSA_SUCCESS;
}

// ---- attachments ----

PlxAttachment* hsaRefFile_getInfo(PlxModelRef* model) { return AsAttachment(model); }

// A reference is visible only if it and every attachment above it are displayed; the walk ends
// with true at the first reference that is not an attachment, so a model is always visible.
bool hsaVNModelRef_isReferenceVisible(PlxModelRef* model, PlxModelRef*) {
  if (!model) return false;
  for (PlxModelRef* m = model; m;) {
    auto* a = AsAttachment(m);
    if (!a) return true;
    if (!a->displayed) return false;
    m = a->parent;
  }
  return true;
}

StatusInt Corvane::hsaRefFile_getTransformToParent(Transform* transform, PlxModelRef* model, bool) {
  if (!transform || !model) return HSA_ERROR;
  Transform t;
  for (PlxModelRef* m = model; m;) {
    auto* a = AsAttachment(m);
    if (!a) break;
    // Each parent's transform is applied after the child's, so the result maps this reference all
    // the way to the root model: a child with T1 under a parent with T2 gives T1, then T2 * T1. A
    // model gives t as default constructed.
    t = a->transform * t;
    m = a->parent;
  }
  *transform = t;
  return HSA_SUCCESS;
}

// Searches the whole tree, nested attachments included, so the new id and number below are larger
// than any in use.
static void MaxIds(const std::vector<std::unique_ptr<Attachment>>& v, uint64_t& id, int& number) {
  for (const auto& a : v) {
    id = std::max(id, a->attachmentId);
    number = std::max(number, a->number);
    MaxIds(a->children, id, number);
  }
}

// Attaches at the top level of the active model. With largest id 7 and largest number 3 in the
// tree, the new attachment gets id 8 and number 4; a relative path is taken from the folder of the
// active design's file.
StatusInt hsaRefFile_attachCoincident(PlxAttachment** attachment, const wchar_t* path, const wchar_t* modelName,
                                      const wchar_t* logical, const wchar_t* description, int, int) {
  Model* active = dynamic_cast<Model*>(hsaModelRef_getActive());
  if (!active || !path || !*path) return HSA_ERROR;
  if (active->file->readOnly) return HSA_ERROR;
  uint64_t maxId = 0;
  int maxNumber = 0;
  MaxIds(active->attachments, maxId, maxNumber);
  auto a = std::make_unique<Attachment>();
  a->attachmentId = maxId + 1;
  a->number = maxNumber + 1;
  a->file = path;
  std::filesystem::path p(Utf8(path));
  a->fullPath =
      Wide(p.is_absolute() ? AbsolutePath(p.string()) : AbsolutePath(FolderOf(Utf8(active->file->path)) + p.string()));
  a->modelName = modelName ? modelName : L"";
  a->logicalName = logical ? logical : L"";
  a->description = description ? description : L"";
  a->parent = active;
  a->displayed = true;
  hsa::TheJournal().Add(hsa::JournalRecord("design")
                            .Text("action", "attach")
                            .Text("path", Utf8(a->fullPath))
                            .Num("attachmentId", static_cast<long long>(a->attachmentId)));
  // The pointer is taken before the move; the vector's unique_ptr then owns the same object, so it
  // stays valid until the attachment is detached.
  if (attachment) *attachment = a.get();
  active->attachments.push_back(std::move(a));
  active->file->dirty = true;
  return HSA_SUCCESS;
}

// Searches depth first at every level; erasing the owning pointer destroys the attachment together
// with its nested attachments.
static bool RemoveFrom(std::vector<std::unique_ptr<Attachment>>& v, PlxAttachment* target) {
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->get() == target) {
      v.erase(it);
      return true;
    }
    if (RemoveFrom((*it)->children, target)) return true;
  }
  return false;
}

StatusInt hsaRefFile_detach(PlxAttachment* attachment) {
  Model* active = dynamic_cast<Model*>(hsaModelRef_getActive());
  auto* a = dynamic_cast<Attachment*>(attachment);
  if (!active || !a || active->file->readOnly) return HSA_ERROR;
  // Id and path are copied first: removal destroys the attachment, and the journal entry is
  // written after it.
  const long long id = static_cast<long long>(a->attachmentId);
  const std::string path = Utf8(a->fullPath);
  if (!RemoveFrom(active->attachments, a)) return HSA_ERROR;
  hsa::TheJournal().Add(
      hsa::JournalRecord("design").Text("action", "detach").Text("path", path).Num("attachmentId", id));
  active->file->dirty = true;
  return HSA_SUCCESS;
}

PlxFile* hsaSystem_getMasterFile() {
  auto& a = H().active;
  return a ? &a->fileObj : nullptr;
}

// A right is denied when the session's rights.denied array holds it as an integer; other entries
// are ignored. Denied [4] makes right 4 fail, and report 1 also posts an error message.
StatusInt hsaPlxFileObj_checkRights(PlxFile* file, uint32_t right, int report) {
  if (!file || !file->owner) return HSA_ERROR;
  const auto& s = file->owner->session;
  bool denied = false;
  if (s.contains("rights") && s["rights"].contains("denied"))
    for (const auto& r : s["rights"]["denied"])
      if (r.is_number_integer() && r.get<long long>() == static_cast<long long>(right)) denied = true;
  if (!denied) return HSA_SUCCESS;
  if (report == 1) hsaOutput_messageCenter(HSA_MSG_ERROR, L"Access denied", L"", 0);
  return HSA_ERROR;
}

// ---- work files ----

StatusInt hsaWorkPlx_createFile(PlxModelRef** model, const wchar_t* path, int, PlxModelRef* seed, uint32_t, int, int,
                                int) {
  if (!model || !path || !*path) return HSA_ERROR;
  const std::wstring full = Wide(AbsolutePath(Utf8(path)));
  auto& h = H();
  // Creation is refused when the absolute path is the active design or an open work file.
  if (h.active && h.active->path == full) return HSA_ERROR;
  for (const auto& w : h.workFiles)
    if (w->path == full) return HSA_ERROR;
  auto f = NewDesign(full);
  f->isWorkFile = true;
  Model* nm = f->models[0].get();
  // Units, levels, colour overrides, dimension and global origin come from the seed, or from the
  // active model when no seed is given; if neither resolves, the new model keeps what NewDesign
  // gave it.
  if (Model* s = AsModel(seed ? seed : hsaModelRef_getActive())) {
    nm->hasUnits = s->hasUnits;
    nm->masterUnit = s->masterUnit;
    nm->storageUnit = s->storageUnit;
    nm->uorPerStorage = s->uorPerStorage;
    nm->levels = s->levels;
    nm->colourOverrides = s->colourOverrides;
    nm->is3d = s->is3d;
    nm->globalOrigin = s->globalOrigin;
  }
  f->dirty = true;
  hsa::TheJournal().Add(hsa::JournalRecord("design").Text("action", "createWorkFile").Text("path", Utf8(full)));
  *model = nm;
  h.workFiles.push_back(std::move(f));
  return HSA_SUCCESS;
}

StatusInt hsaWorkPlx_write(PlxModelRef* model, KCElementDescr* chain) {
  Model* m = dynamic_cast<Model*>(model);
  if (!m || !chain || !m->file || m->file->readOnly) return HSA_ERROR;
  ElementRefBase* ref = StoreNew(m, chain);
  if (!ref) return HSA_ERROR;
  hsa::TheJournal().Add(hsa::JournalRecord("design")
                            .Text("action", "write")
                            .Text("path", Utf8(m->file->path))
                            .Num("elementId", static_cast<long long>(ref->id)));
  return HSA_SUCCESS;
}

static StatusInt Saved(const DesignFile& f) {
  hsa::TheJournal().Add(hsa::JournalRecord("design").Text("action", "save").Text("path", Utf8(f.path)));
  return HSA_SUCCESS;
}

static StatusInt SaveFile(DesignFile& f) {
  std::string error;
  // After hsaSystem_discardDesignChanges sets this flag, a save of the file fails here and nothing
  // is written to disk.
  if (f.changesDiscarded) {
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"Design file not saved",
                            (f.path + L": a command gave up its changes, which could not be kept; the file is as it "
                                      L"was")
                                .c_str(),
                            0);
    return HSA_ERROR;
  }
  if (!TheDesignFormat().save(f, error)) {
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"Design file not saved", Wide(error).c_str(), 0);
    return HSA_ERROR;
  }
  return Saved(f);
}

StatusInt hsaWorkPlx_saveChanges(PlxModelRef* model) {
  Model* m = dynamic_cast<Model*>(model);
  if (!m || !m->file || !m->file->isWorkFile) return HSA_ERROR;
  return SaveFile(*m->file);
}

StatusInt hsaWorkPlx_closeFile(PlxModelRef* model) {
  Model* m = dynamic_cast<Model*>(model);
  if (!m || !m->file || !m->file->isWorkFile) return HSA_ERROR;
  // A work file saved since its last change is on disk as it stands (an import saves the design
  // and its work files, then closes them): written again, it would be the same bytes.
  const StatusInt rc = m->file->saved && !m->file->dirty ? Saved(*m->file) : SaveFile(*m->file);
  // The file owns `m`: the one to drop is named before the first move over it destroys both.
  const DesignFile* const file = m->file;
  // Erasing the owning pointer destroys the file and its models, so the model passed in cannot be
  // used after this call.
  auto& w = H().workFiles;
  w.erase(std::remove_if(w.begin(), w.end(), [file](const auto& f) { return f.get() == file; }), w.end());
  return rc;
}

StatusInt hsaWorkPlx_abandonFile(PlxModelRef* model) {
  Model* m = dynamic_cast<Model*>(model);
  if (!m || !m->file || !m->file->isWorkFile) return HSA_ERROR;
  const DesignFile* const file = m->file;
  hsa::TheJournal().Add(hsa::JournalRecord("design").Text("action", "abandon").Text("path", Utf8(file->path)));
  auto& w = H().workFiles;
  w.erase(std::remove_if(w.begin(), w.end(), [file](const auto& f) { return f.get() == file; }), w.end());
  return HSA_SUCCESS;
}

StatusInt hsaSystem_saveDesignFile() {
  auto& h = H();
  if (!h.active || !LockDesign(*h.active)) return HSA_ERROR;
  StatusInt rc = SaveFile(*h.active);
  // A work file saved since its last change is on disk as it stands.
  for (auto& w : h.workFiles)
    if (!(w->saved && !w->dirty) && SaveFile(*w) != HSA_SUCCESS) rc = HSA_ERROR;
  return rc;
}

void hsaSystem_discardDesignChanges() {
  auto& a = H().active;
  if (!a) return;
  // Marks the design clean and blocks any later save of it through SaveFile; the elements in
  // memory are not touched here.
  a->changesDiscarded = true;
  a->dirty = false;
  hsa::TheJournal().Add(hsa::JournalRecord("design").Text("action", "discard").Text("path", Utf8(a->path)));
}
