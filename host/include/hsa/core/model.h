#pragma once
// Models, reference attachments, work files, rights.
#include <hsa/core/status.h>
#include <hsa/geomtypes.h>
#include <cstdint>
#include <string>

namespace hsa::core {
struct Model;
struct Attachment;
struct DesignFile;
}  // namespace hsa::core

class PlxAttachment;
class PlxFile;
class PlxDocument;
class KCModelRefList;
struct KCElementDescr;

// Document identity: the normalised full path; Compare answers 0 for the same file.
class HSA_HOST_API PlxBaseMoniker {
 public:
  explicit PlxBaseMoniker(std::wstring path) : m_path(std::move(path)) {}
  const std::wstring& GetPath() const { return m_path; }
  int Compare(const PlxBaseMoniker& other) const;

 private:
  std::wstring m_path;
};

class HSA_HOST_API PlxDocument {
 public:
  const PlxBaseMoniker* GetMoniker() const;
  hsa::core::DesignFile* owner = nullptr;  // host side
};

class HSA_HOST_API PlxFile {
 public:
  PlxDocument* GetDocument() const;
  hsa::core::DesignFile* owner = nullptr;  // host side
};

// A model of a design file or a reference attachment (PlxAttachment).
class HSA_HOST_API PlxModelRef {
 public:
  const PlxAttachment* AsPlxAttachmentCP() const;
  PlxAttachment* AsPlxAttachmentP();
  PlxFile* GetPlxFileP() const;
  // Host side: the model whose elements this reference shows (null for an attachment whose file is
  // missing or invalid).
  hsa::core::Model* Target() const;
  virtual ~PlxModelRef();

 protected:
  PlxModelRef() = default;
};

class HSA_HOST_API PlxAttachment : public PlxModelRef {
 public:
  int GetReferenceNum() const;
  std::wstring GetAttachFullFileSpec(bool resolved = true) const;
  std::wstring GetAttachDescription() const;
  std::wstring GetLogicalName() const;
  Transform GetTransformToParent() const;

 protected:
  PlxAttachment() = default;
};

HSA_HOST_API PlxModelRef* hsaModelRef_getActive();
HSA_HOST_API PlxModelRef* hsaModelRef_getParent(PlxModelRef* model);
HSA_HOST_API uint64_t hsaModelRef_getAttachmentID(PlxModelRef* model);
HSA_HOST_API bool hsaModelRef_isReference(PlxModelRef* model);
HSA_HOST_API bool hsaModelRef_isNestedReference(PlxModelRef* model);
HSA_HOST_API StatusInt hsaModelRef_getFileName(PlxModelRef* model, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaModelRef_getModelName(PlxModelRef* model, wchar_t* buffer, int size);
HSA_HOST_API int hsaModelRef_getModelType(PlxModelRef* model);  // 0 design, 1 sheet
HSA_HOST_API bool hsaModelRef_isSheet(PlxModelRef* model);
HSA_HOST_API bool hsaModelRef_isReadOnly(PlxModelRef* model);
// Range of all graphic elements; HSA_ERROR when there are none.
HSA_HOST_API StatusInt hsaModelRef_getRange(PlxModelRef* model, DRange3d* range, int view = -1, void* = nullptr,
                                            bool = false);
HSA_HOST_API uint32_t hsaModelRef_getEof(PlxModelRef* model);
HSA_HOST_API int hsaVNModelRef_getElementCount(PlxModelRef* model, int section = 4);
HSA_HOST_API StatusInt hsaModelRef_getGlobalOrigin(PlxModelRef* model, DPoint3d* origin);
HSA_HOST_API StatusInt hsaModelRef_getMasterUnit(PlxModelRef* model, UnitDefinition* unit);
HSA_HOST_API StatusInt hsaModelRef_getStorageUnit(PlxModelRef* model, UnitDefinition* unit);
HSA_HOST_API StatusInt hsaModelRef_getUorPerStorage(PlxModelRef* model, double* uorPerStorage);
HSA_HOST_API double hsaModelRef_getUorPerMaster(PlxModelRef* model);
HSA_HOST_API StatusInt hsaVNModelRef_getUORsPerMeter(PlxModelRef* model, double* uorPerMeter);
HSA_HOST_API StatusInt hsaCnv_masterUnitsToUors(double* uors, double masterValue, PlxModelRef* model);

// A list of model references (hsaModelRef_appendChildList).
class HSA_HOST_API KCModelRefList {
 public:
  KCModelRefList();
  ~KCModelRefList();
  KCModelRefList(const KCModelRefList&) = delete;
  KCModelRefList& operator=(const KCModelRefList&) = delete;
  int GetCount() const;
  PlxModelRef* Get(int index) const;
  void Append(PlxModelRef* model);

 private:
  struct Impl;
  Impl* m_impl;
};
HSA_HOST_API KCModelRefList* hsaModelRefList_create();
HSA_HOST_API void hsaModelRefList_free(KCModelRefList** list);
// Appends the model and its attachments (option 3, depth -1: all).
HSA_HOST_API StatusInt hsaModelRef_appendChildList(KCModelRefList* list, PlxModelRef* model, int option = 3,
                                                   int depth = -1);

inline constexpr int HSA_MODELREF_ITERATE_REFERENCES = 2;     // the attachments
inline constexpr int HSA_MODELREF_ITERATE_ROOT_AND_REFS = 3;  // the model, then its attachments

struct HsaModelRefIterator;
using ModelRefIteratorP = HsaModelRefIterator*;
// depth 0 direct attachments, 1 one more level, -1 all (depth-first, file order).
HSA_HOST_API StatusInt hsaModelRefIterator_create(HsaModelRefIterator** iterator, PlxModelRef* model, int option,
                                                  int depth);
HSA_HOST_API PlxModelRef* hsaModelRefIterator_getNext(HsaModelRefIterator* iterator);
HSA_HOST_API void hsaModelRefIterator_free(HsaModelRefIterator** iterator);

HSA_HOST_API PlxAttachment* hsaRefFile_getInfo(PlxModelRef* model);
HSA_HOST_API bool hsaVNModelRef_isReferenceVisible(PlxModelRef* model, PlxModelRef* viewRoot = nullptr);
namespace Corvane {
// Product of the attachment transforms up to the active model.
HSA_HOST_API StatusInt hsaRefFile_getTransformToParent(Transform* transform, PlxModelRef* model, bool = true);
}
HSA_HOST_API StatusInt hsaRefFile_attachCoincident(PlxAttachment** attachment, const wchar_t* path,
                                                   const wchar_t* modelName = nullptr, const wchar_t* logical = nullptr,
                                                   const wchar_t* description = nullptr, int = 1, int = 1);
HSA_HOST_API StatusInt hsaRefFile_detach(PlxAttachment* attachment);

HSA_HOST_API PlxFile* hsaSystem_getMasterFile();
// 0 granted; a refusal with report 1 adds "Access denied" to the message centre.
HSA_HOST_API StatusInt hsaPlxFileObj_checkRights(PlxFile* file, uint32_t right, int report);

HSA_HOST_API StatusInt hsaWorkPlx_createFile(PlxModelRef** model, const wchar_t* path, int = 2,
                                             PlxModelRef* seed = nullptr, uint32_t = 0x7fe7ffff, int = 0, int = 0,
                                             int = 1);
HSA_HOST_API StatusInt hsaWorkPlx_write(PlxModelRef* model, KCElementDescr* chain);
HSA_HOST_API StatusInt hsaWorkPlx_saveChanges(PlxModelRef* model);
HSA_HOST_API StatusInt hsaWorkPlx_closeFile(PlxModelRef* model);
// Closes a work file without saving it: what was written into it since its last save is dropped.
HSA_HOST_API StatusInt hsaWorkPlx_abandonFile(PlxModelRef* model);
// Writes the active design file (its lock taken first, as by hsaSystem_lockDesignFile) and the open
// work files.
HSA_HOST_API StatusInt hsaSystem_saveDesignFile();
// Takes this process's lock of the active design file, which a process takes before it imports into
// or saves a design, and holds until the design is closed or the process ends (a lock of a process
// that has ended is taken over). Refused (32768, with a message naming the design and why) while
// another process holds it, when its lock file cannot serve (it cannot be made, opened, locked or
// written, or a link is in its place, which is never followed), or when the file was changed on
// disk since this process read or saved it.
HSA_HOST_API StatusInt hsaSystem_lockDesignFile();
// Gives the lock back (at the end of a run; closing the design does too).
HSA_HOST_API void hsaSystem_releaseDesignFile();
// Gives up the active design's changes since it was read or last saved, when a command could not
// keep them whole: none of them is saved later (a save of the design is refused), and the design
// no longer counts as changed. The file stays as it was.
HSA_HOST_API void hsaSystem_discardDesignChanges();
