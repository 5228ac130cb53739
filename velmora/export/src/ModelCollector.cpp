/*
 * Gathers the models to export, scans each one for drawn elements into its item list, and runs
 * export passes over them model by model, showing a message and a host completion bar for each.
 * CollectModels takes the active model, and with references included it adds every visible
 * reference depth first; CollectElements then fills the item lists, and ExportPass exports them
 * one pass at a time. While those loops run, m_current marks the record being worked on, and it is
 * reset to the end afterwards so Current() returns null outside them. Clear drops the records and
 * frees the space list they point into.
 */
#include <velmora/export/ModelCollector.h>

#include <array>

#include <hsa/core/element.h>
#include <hsa/core/file.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/RelationshipCollector.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

// Characters read for file and model names, terminator included.
constexpr int kNameBuffer = 256;
// File positions read per scan call.
constexpr int kScanBatch = 1024;

// The host's completion bar, closed at the end of a scope.
class CompletionBar {
 public:
  explicit CompletionBar(const wchar_t* text) : m_bar(hsaDialog_completionBarOpen(text)) {}
  ~CompletionBar() { hsaDialog_completionBarClose(m_bar); }
  // Copying is deleted and no move is declared, so a bar leaves OpenModelBar only through
  // guaranteed copy elision and is closed once.
  CompletionBar(const CompletionBar&) = delete;
  CompletionBar& operator=(const CompletionBar&) = delete;
  HsaCompletionBar* Get() const { return m_bar; }
  void Update(int percent) const { hsaDialog_completionBarUpdate(m_bar, nullptr, percent); }

 private:
  HsaCompletionBar* m_bar;
};

// Shows a per-model message as information and opens a completion bar with it.
CompletionBar OpenModelBar(int messageId, int index, int count, const CModelRecord& record) {
  CString text;
  CMessageOut::Format(text, messageId, index, count, record.baseName.c_str(), record.modelName.c_str());
  CMessageOut::Show(OutputMessagePriority::Info, messageId, index, count, record.baseName.c_str(),
                    record.modelName.c_str());
  return CompletionBar(text);
}

// Message shown for the models of each export pass; other passes share one message.
int PassMessage(int pass) {
  switch (pass) {
    case kPassSpaces:
      return 254;
    case kPassElements:
      return 251;
    default:
      return 255;
  }
}

// Resets the collector's current record when a loop over the records ends.
template <class Iterator>
class CurrentRecordScope {
 public:
  // Putting m_current back to the end in the destructor also covers loops left early.
  CurrentRecordScope(Iterator& current, Iterator end) : m_current(current), m_end(end) {}
  ~CurrentRecordScope() { m_current = m_end; }
  CurrentRecordScope(const CurrentRecordScope&) = delete;
  CurrentRecordScope& operator=(const CurrentRecordScope&) = delete;

 private:
  Iterator& m_current;
  Iterator m_end;
};

}  // namespace

// Starts at the end so Current() is null before any loop.
CModelCollector::CModelCollector() : m_current(m_models.end()) {}

CModelCollector::~CModelCollector() { Clear(); }

void CModelCollector::CollectModels() {
  PlxModelRef* active = hsaModelRef_getActive();
  if (!active) return;
  if (CExportOptions::ExcludeReferences())
    AddModel(active);
  else
    AddModelTree(active);
}

// Each name stays empty when its lookup fails; the base name is parsed from the file name.
void ModelRef_GetNames(PlxModelRef* model, WString& fileName, WString& baseName, WString& modelName) {
  fileName.clear();
  baseName.clear();
  modelName.clear();
  if (!model) return;
  std::array<wchar_t, kNameBuffer> buffer{};
  if (hsaModelRef_getFileName(model, buffer.data(), kNameBuffer) == HSA_SUCCESS) fileName = buffer.data();
  std::array<wchar_t, HSA_FILE_BUFFER> base{};
  hsaFile_parseName(fileName.c_str(), nullptr, nullptr, base.data(), nullptr);
  baseName = base.data();
  buffer.fill(L'\0');
  if (hsaModelRef_getModelName(model, buffer.data(), kNameBuffer) == HSA_SUCCESS) modelName = buffer.data();
}

// Null when there is no export context, no model or no record for the model.
const CModelRecord* ModelRef_KeptRecord(PlxModelRef* model) {
  const CExportContext* context = CExportContext::GetCurrent();
  CModelCollector* collector = context && model ? context->Collector() : nullptr;
  return collector ? collector->FindRecord(model) : nullptr;
}

// Names kept at collection time win over fresh lookups from the host.
void ModelRef_GetKeptNames(PlxModelRef* model, WString& fileName, WString& baseName, WString& modelName) {
  if (const CModelRecord* record = ModelRef_KeptRecord(model)) {
    fileName = record->fileName;
    baseName = record->baseName;
    modelName = record->modelName;
    return;
  }
  ModelRef_GetNames(model, fileName, baseName, modelName);
}

const DRange3d& CModelRecord::Range() const {
  // Computed on first use and cached; a failed lookup is cached as an empty range.
  if (!m_range) {
    DRange3d range;
    if (hsaModelRef_getRange(model, &range, -1, nullptr, false) != HSA_SUCCESS) range = DRange3d::Empty();
    m_range = range;
  }
  return *m_range;
}

CModelRecord& CModelCollector::AddModel(PlxModelRef* model) {
  auto record = std::make_unique<CModelRecord>();
  record->model = model;
  ModelRef_GetNames(model, record->fileName, record->baseName, record->modelName);
  m_models.push_back(std::move(record));
  ++m_count;
  // Reset after the push so m_current never keeps a position from before it.
  m_current = m_models.end();
  return *m_models.back();
}

void CModelCollector::AddModelTree(PlxModelRef* model) {
  // An invisible reference is skipped together with all the references under it.
  if (!hsaVNModelRef_isReferenceVisible(model, model)) return;
  const CModelRecord& record = AddModel(model);
  CMessageOut::Show(OutputMessagePriority::Info, 252, record.modelName.c_str(), record.fileName.c_str());
  HsaModelRefIterator* iterator = nullptr;
  // If the iterator cannot be made, the model stays but its references are not visited.
  if (hsaModelRefIterator_create(&iterator, model, HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS) return;
  while (PlxModelRef* child = hsaModelRefIterator_getNext(iterator)) AddModelTree(child);
  hsaModelRefIterator_free(&iterator);
}

void CModelCollector::CollectElements() {
  // Spaces are placed in the item lists before any element is scanned.
  CollectSpacesWithBoundaries();
  CurrentRecordScope scope(m_current, m_models.end());
  int index = 0;
  for (m_current = m_models.begin(); m_current != m_models.end(); ++m_current) {
    CModelRecord& record = **m_current;
    const CompletionBar bar = OpenModelBar(218, ++index, m_count, record);
    ScanModel(record, bar.Get());
  }
}

void CModelCollector::CollectSpacesWithBoundaries() {
  const CExportContext* context = CExportContext::GetCurrent();
  // Runs only for space boundary level 2.
  if (!context || !context->Options() || context->Options()->GetSpaceBoundaryLevel() != 2) return;
  CString text;
  CMessageOut::Format(text, 256);
  const CompletionBar bar(text);
  bar.Update(1);
  ComputeSpacesWithBoundaries(&m_spaces);
  const int n = hsaVNEntityList_getCount(m_spaces);
  for (int i = 0; i < n; ++i) {
    // With 20 spaces, space 5 shows 25 percent.
    bar.Update(static_cast<int>(i * 100.0 / n));
    vnspace* space = hsaVNSpaceList_getSpace(m_spaces, i);
    // Spaces whose model was not collected are dropped.
    if (CModelRecord* record = space ? FindRecord(hsaVNSpace_getModelRef(space)) : nullptr)
      ItemList_AddSpace(record->items, space);
  }
}

void CModelCollector::ScanModel(CModelRecord& record, HsaCompletionBar* bar) {
  const uint32_t eof = hsaModelRef_getEof(record.model);
  HsaScanCriteria* criteria = hsaScanCriteria_create();
  hsaScanCriteria_setModel(criteria, record.model);
  hsaScanCriteria_setReturnType(criteria, 1, 0, 1);
  hsaScanCriteria_setDrawnElements(criteria);
  hsaScanCriteria_setStopFilePos(criteria, eof);
  hsaScanCriteria_setModelSections(criteria, 4);
  hsaScanCriteria_setPropertiesTest(criteria, 0, HSA_PROP_HIDDEN);
  std::array<uint32_t, kScanBatch> positions{};
  bool haveFirst = false;
  uint32_t first = 0;
  bool resume = false;
  StatusInt status;
  do {
    int size = kScanBatch;
    // The first call starts a scan; every later one resumes it until the scan stops reporting
    // more.
    status = hsaScanCriteria_scan(criteria, positions.data(), &size, resume);
    resume = true;
    for (int i = 0; i < size; ++i) {
      const uint32_t position = positions[static_cast<size_t>(i)];
      // A position at or past the end of file ends the scan; setting success also ends the outer
      // loop.
      if (position >= eof) {
        status = HSA_SUCCESS;
        break;
      }
      if (!haveFirst) {
        first = position;
        haveFirst = true;
      }
      // Progress runs from the first position found: with first 100 and eof 1100, position 600
      // shows 50 percent.
      if (bar && eof > first)
        hsaDialog_completionBarUpdate(bar, nullptr,
                                      static_cast<int>((position - first) * 100.0 / static_cast<double>(eof - first)));
      ItemList_AddElement(record.items, record.model, position);
    }
  } while (status == HSA_SCAN_MORE);
  hsaScanCriteria_free(criteria);
}

int CModelCollector::ExportPass(int pass) {
  CurrentRecordScope scope(m_current, m_models.end());
  int count = 0;
  int index = 0;
  for (m_current = m_models.begin(); m_current != m_models.end(); ++m_current) {
    CModelRecord& record = **m_current;
    const CompletionBar bar = OpenModelBar(PassMessage(pass), ++index, m_count, record);
    // Counts from every model are summed.
    count += ExportItemList_Export(record.items, pass, bar.Get(), nullptr, nullptr, false);
  }
  return count;
}

void CModelCollector::ExportNamedGroups() {
  const CExportContext* context = CExportContext::GetCurrent();
  CRelationshipCollector* relationships = context ? context->Relationships() : nullptr;
  if (!relationships) return;
  for (const auto& record : m_models) relationships->ExportNamedGroups(record->model);
}

DRange3d CModelCollector::GetRange() const {
  DRange3d range = DRange3d::Empty();
  // An empty range when there are no models.
  for (const auto& record : m_models) range.Extend(record->Range());
  return range;
}

CModelRecord* CModelCollector::FindRecord(const PlxModelRef* model) {
  // Linear search; the first record for the model wins.
  for (const auto& record : m_models)
    if (record->model == model) return record.get();
  return nullptr;
}

CModelRecord* CModelCollector::Current() const { return m_current == m_models.end() ? nullptr : m_current->get(); }

void CModelCollector::Clear() {
  // Space items point into the space list.
  m_models.clear();
  m_count = 0;
  m_textsLeftOut = 0;
  // Clearing the records leaves the old position stale, so it is set to the new end.
  m_current = m_models.end();
  hsaVNSpaceList_free(&m_spaces);
}
