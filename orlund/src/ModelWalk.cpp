// The IFC2x3 model walk: every visible model scanned for its drawn elements, each element that
// passes the kind filter handed to the element exporter, with the completion bar and the logs.
#include <orlund/ModelWalk.h>

#include <algorithm>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <hsa/port/system.h>
#include <hostdata/ElementTypes.h>
#include <hostdata/Texts.h>
#include <orlund/DocumentManagement.h>
#include <orlund/Exporter.h>
#include <orlund/ElementExport.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/LogMsg.h>
#include <zephrin/VnHelper.h>

namespace {

// This is the capacity of the position buffer for each scan call. A scan with more to give returns
// HSA_SCAN_MORE and is resumed for the next batch.
constexpr int kScanBatch = 1024;
// Every fifteenth counted element, the bar measures how long the last fifteen took. The 15000
// divisor in Counted is this count times a thousand milliseconds.
constexpr int kEstimateEvery = 15;
// Five minutes in milliseconds: only a scan running longer than this replaces the label in the bar
// text with the time left.
constexpr uint64_t kEstimateAfterMs = 300000;
constexpr uint32_t kHiddenMask = 128;
constexpr size_t kPathUnits = 1024;

// Progress of the walk: models announced, the number of the model being exported.
int g_announcedModels = 0;
// Both are reset by VNIfcExporter_exportPlxModels before a walk. The number rises for each visible
// model visited, also for one that CrashRecover_exportModel does not let through.
int g_modelNumber = 0;

// Reads into a zeroed fixed buffer, so a read that fills nothing gives an empty string.
std::wstring ModelFileName(PlxModelRef* model) {
  wchar_t file[kPathUnits] = {};
  hsaModelRef_getFileName(model, file, kPathUnits);
  return file;
}

std::wstring ModelName(PlxModelRef* model) {
  wchar_t name[kPathUnits] = {};
  hsaModelRef_getModelName(model, name, kPathUnits);
  return name;
}

bool ReferencesExcluded() {
  std::wstring value;
  // True only when the variable is set and reads as a nonzero integer; unset, 0, or text _wtoi
  // cannot read keeps references in the walk. The variable is read again for each model visited.
  return hsaSystem_getCfgVar(value, L"IFC_EXP_EXCLUDE_REFERENCES") == HSA_SUCCESS && _wtoi(value.c_str()) != 0;
}

// An element just read from a model that is no reference is what is stored: it has no move to undo,
// and the identifier a conversion drops is given back, so it is not converted.
bool ReadsAsStored(PlxModelRef* model) { return !hsaModelRef_isReference(model); }

// Reads an element converted from its reference, keeping its identifier.
StatusInt ReadConverted(KCElementDescr** descr, uint32_t position, PlxModelRef* model, uint32_t* readPos, bool keep) {
  const StatusInt status = hsaElmdscr_read(descr, position, model, 0, readPos);
  // A read that succeeds without giving a descriptor still counts as a failure, so on success
  // callers can use *descr.
  if (status != HSA_SUCCESS || !*descr) return status == HSA_SUCCESS ? HSA_ERROR : status;
  // The identifier is saved before the conversion and written back after it, so the converted
  // element keeps the one it was stored with.
  const uint64_t id = (*descr)->el.id;
  hsaElmdscr_convertFromReference(*descr, model, keep, 1);
  (*descr)->el.id = id;
  return HSA_SUCCESS;
}

// An element whose descriptor could not be read is named by its place in its model.
void LogUnread(uint32_t position, PlxModelRef* model) {
  // Only the verbose log hears of unread elements; otherwise they drop out without a word.
  if (!VNIfcExporter_isVerboseLog()) return;
  VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgLeftOutUnread, 1023, static_cast<int>(position),
                      ModelName(model));
}

// The completion bar of one model's scan, with the remaining time after five minutes.
class ScanProgress {
 public:
  ScanProgress(const std::wstring& label, int elementCount)
      : m_label(label), m_elementCount(elementCount), m_timeFormat(VNIfcApp_loadMessage(kVNIfcMsgTimeLeft)) {
    // The bar starts with the model's label as its text; Counted swaps in the time left once the
    // estimate begins.
    m_text = VNIfcApp_formatMessage(kVNIfcMsgExportingModel, 1023, g_modelNumber, g_announcedModels, m_label);
    m_bar = hsaDialog_completionBarOpen(m_text.c_str());
    m_start = m_last = pw::TickMs();
  }
  ~ScanProgress() { hsaDialog_completionBarClose(m_bar); }
  ScanProgress(const ScanProgress&) = delete;
  ScanProgress& operator=(const ScanProgress&) = delete;

  // Takes the running count of handled elements, not an increment. The percent is count over the
  // model's element count, and 0 when that count is 0.
  void Counted(int count) {
    if (count % kEstimateEvery == 0) {
      const uint64_t now = pw::TickMs();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
      if (now - m_start > kEstimateAfterMs) {
        // Example: 10000 elements, count 3000 and a longest stretch of 4500 ms per fifteen give
        // 7000 * 4500 / 15000 = 2100 seconds, shown as 0 h 35 min 0 s. Because the longest stretch
        // is used rather than the average, the estimate leans high.
        const int seconds = static_cast<int>((m_elementCount - count) * static_cast<double>(m_longest) / 15000.0);
        const std::wstring left =
            VNIfcApp_bounded(pw::FormatW(m_timeFormat.c_str(), seconds / 3600, (seconds / 60) % 60, seconds % 60), 79);
        m_text = VNIfcApp_formatMessage(kVNIfcMsgExportingModel, 1023, g_modelNumber, g_announcedModels, left);
      }
    }
    const double percent = m_elementCount > 0 ? count * 100.0 / m_elementCount : 0.0;
    hsaDialog_completionBarUpdate(m_bar, m_text.c_str(), static_cast<int>(percent));
  }

 private:
  std::wstring m_label;
  int m_elementCount;
  std::wstring m_timeFormat;
  std::wstring m_text;
  HsaCompletionBar* m_bar = nullptr;
  uint64_t m_start = 0, m_last = 0, m_longest = 1;
};

}  // namespace

// Runs the export in a fixed order: default objects, the model walk, the report of texts left out,
// finishing the output model, then closing the problem file. The result is the walk's sum plus the
// finishing status.
int VNIfcExporter_exportModels(VNIfcExportSettings* settings, VNTarquenModel* refModel, int structureLevel) {
  if (!settings) return HSA_ERROR;
  VNTarquenModel_addDefaultObjs(settings->model);  // reports failure whatever it did
  const int walked = VNIfcExporter_exportPlxModels(settings, refModel, structureLevel);
  hostdata::ShowTextsLeftOut(settings->textsLeftOut);
  const int finished = VNTarquenModel_finishExport(settings->model);
  VNIfcExporter_closeProblemFile(settings);
  return walked + finished;
}

int VNIfcExporter_exportPlxModels(VNIfcExportSettings* settings, VNTarquenModel* refModel, int level) {
  // The total is counted before the walk, so every model's bar text carries it from the first
  // model on.
  g_announcedModels = VNIfcExporter_countVisibleModels();
  g_modelNumber = 0;
  int index = 0;
  return VNIfcExporter_exportPlxModelsTree(settings, refModel, level, hsaModelRef_getActive(), &index);
}

int VNIfcExporter_exportPlxModelsTree(VNIfcExportSettings* settings, VNTarquenModel* refModel, int level,
                                      PlxModelRef* model, int* modelIndex) {
  // An invisible model is skipped together with every reference below it.
  if (!settings || !model || !modelIndex || !hsaVNModelRef_isReferenceVisible(model)) return 0;
  const std::wstring fileName = ModelFileName(model), modelName = ModelName(model);
  // The index is shared through the pointer, so models are numbered depth-first across the whole
  // tree. For example, the active model is 1, its first reference 2, and that reference's own
  // first reference 3.
  ++*modelIndex;
  // At the structure level, the output model is told that this model begins; the nullptr call
  // after the export ends it.
  if (level == kVNIfcStructureLevel) VNTarquenModel_modelRefStartEnd(settings->model, model);
  ++g_modelNumber;
  int result = 0;
  // The model is exported and its step finished only when this returns true. Either way, its
  // references are still walked.
  if (CrashRecover_exportModel(settings->model, *modelIndex, fileName.c_str(), modelName.c_str())) {
    result += VNIfcExporter_exportModel(settings, refModel, model, level);
    VNHandlerRegistry_clearHandlerCaches(0);
    CrashRecover_finishStep(settings->model);
  }
  if (level == kVNIfcStructureLevel) VNTarquenModel_modelRefStartEnd(settings->model, nullptr);
  if (ReferencesExcluded()) return result;
  HsaModelRefIterator* references = nullptr;
  // When the references cannot be iterated, the model's own result is still returned.
  if (hsaModelRefIterator_create(&references, model, HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS) return result;
  while (PlxModelRef* reference = hsaModelRefIterator_getNext(references))
    result += VNIfcExporter_exportPlxModelsTree(settings, refModel, level, reference, modelIndex);
  hsaModelRefIterator_free(&references);
  return result;
}

// Counts each visible model the root-and-references iteration yields. For each visible one other
// than the active model, it also adds every model the references iteration below it yields,
// without testing those for visibility.
int VNIfcExporter_countVisibleModels() {
  PlxModelRef* active = hsaModelRef_getActive();
  HsaModelRefIterator* models = nullptr;
  if (!active || hsaModelRefIterator_create(&models, active, HSA_MODELREF_ITERATE_ROOT_AND_REFS, 0) != HSA_SUCCESS)
    return 0;
  int count = 0;
  while (PlxModelRef* model = hsaModelRefIterator_getNext(models)) {
    if (!hsaVNModelRef_isReferenceVisible(model)) continue;
    ++count;
    if (model == active) continue;
    HsaModelRefIterator* below = nullptr;
    if (hsaModelRefIterator_create(&below, model, HSA_MODELREF_ITERATE_REFERENCES, -1) != HSA_SUCCESS) continue;
    while (hsaModelRefIterator_getNext(below)) ++count;
    hsaModelRefIterator_free(&below);
  }
  hsaModelRefIterator_free(&models);
  return count;
}

// Scans one model's drawn elements up to its end at the start and filters each by the selection
// and by whyLeftOut. The result adds up nonzero returns of VNIfcExporter_exportElement other than
// VNTarquen_NO_PRODUCT, plus the form-recipe pass.
int VNIfcExporter_exportModel(VNIfcExportSettings* settings, VNTarquenModel* refModel, PlxModelRef* model, int level) {
  if (!settings || !model) return HSA_ERROR;
  // Elements written after this point, also by the export itself, are not exported.
  const uint32_t end = hsaModelRef_getEof(model);
  const int elementCount = hsaVNModelRef_getElementCount(model, 4);
  HsaScanCriteria* scan = hsaScanCriteria_create();
  if (!scan) return HSA_ERROR;
  hsaScanCriteria_setModel(scan, model);
  hsaScanCriteria_setReturnType(scan, 1, 0, 1);
  hsaScanCriteria_setDrawnElements(scan);
  hsaScanCriteria_setStopFilePos(scan, end);
  hsaScanCriteria_setModelSections(scan, 4);
  hsaScanCriteria_setPropertiesTest(scan, 0, kHiddenMask);

  wchar_t name[kPathUnits] = {};
  // Only the bare file name is taken, without folder or extension. A file folder\plan.xyz with
  // model Main gives the label plan::Main.
  _wsplitpath_s(ModelFileName(model).c_str(), nullptr, 0, nullptr, 0, name, kPathUnits, nullptr, 0);
  const std::wstring label = std::wstring(name) + L"::" + ModelName(model);
  const bool selection = hsaSelect_isActive();
  const bool asStored = ReadsAsStored(model);
  // The collector gathers what VNIfcExporter_exportElement puts into it during the scan. A second
  // pass runs only when it is not empty, after the scan is freed.
  VNIfcFormRecipeCollector* collector = VNIfcExporter_createFormRecipeCollector();
  int result = 0, counted = 0, exported = 0;
  {
    // The bar lives in this block, so it is closed before the summary is logged.
    ScanProgress progress(label, elementCount);
    StatusInt status = HSA_SCAN_MORE;
    for (bool resume = false; status == HSA_SCAN_MORE; resume = true) {
      uint32_t positions[kScanBatch];
      // found goes in as the buffer capacity and comes back as the number of positions filled;
      // resume is false only on the first call.
      int found = kScanBatch;
      status = hsaScanCriteria_scan(scan, positions, &found, resume);
      for (int k = 0; k < found; ++k) {
        const uint32_t position = positions[k];
        // With a selection active, only selected elements go on. Positions at or past end were
        // written after the scan began.
        if ((selection && !hsaSelect_isElementSelected(position, model)) || position >= end) continue;
        // Most scanned elements are left out: where a read gives the element as it is stored, that is
        // decided on the stored element itself, and only what goes on (or is logged) is read.
        int why = -1;
        // why stays -1 when no peek was made or the peek gave nothing, which makes the code below
        // judge the element after reading it.
        if (asStored) {
          const KCElementDescr* stored = hsaElmdscr_peek(position, model);
          // In the verbose log, a left-out element is still read so it can be logged, with why
          // already set.
          if (stored && (why = VNIfcExporter_whyLeftOut(stored)) != 0 && !VNIfcExporter_isVerboseLog()) {
            progress.Counted(++counted);
            continue;
          }
        }
        KCElementDescr* descr = nullptr;
        uint32_t readPos = 0;
        // Both the raw read and the in-place conversion by VNIfcExporter_readElement must succeed;
        // on failure whatever was read is freed.
        if (hsaElmdscr_read(&descr, position, model, 0, &readPos) != HSA_SUCCESS ||
            !VNIfcExporter_readElement(&descr, position, model, &readPos, true)) {
          LogUnread(position, model);
          hsaElmdscr_freeAll(&descr);
          continue;
        }
        // An unread element is not counted, so the bar does not move for it.
        ++counted;
        if (why < 0) why = VNIfcExporter_whyLeftOut(descr);
        if (why == 0) {
          const int one = VNIfcExporter_exportElement(settings, refModel, &descr, collector, level);
          // A return of 0 counts as exported. VNTarquen_NO_PRODUCT is neither counted nor added,
          // and any other value adds to the result.
          if (one == 0)
            ++exported;
          else if (one != VNTarquen_NO_PRODUCT)
            result += one;
        } else if (VNIfcExporter_isVerboseLog()) {  // the type's text only for the log that shows it
          VNIfcExporter_logLeftOut(descr, why, std::to_wstring(descr->el.type));
        }
        hsaElmdscr_freeAll(&descr);
        progress.Counted(counted);
      }
    }
    hsaScanCriteria_free(scan);
    if (!VNIfcExporter_isFormRecipeCollectorEmpty(collector))
      result += VNIfcExporter_runFormRecipePass(settings, refModel, collector, level);
    VNIfcExporter_freeFormRecipeCollector(&collector);
  }
  // exported counts only elements whose export returned 0.
  VNIfcApp_logMessage(VNIfcPriority::Info, kVNIfcMsgModelExported, 1023, exported, label);
  return result;
}

// Returns 1 when *descr holds an element and 0 otherwise. With justRead, the descriptor just read
// is converted in place; without it, the descriptor is freed and filePos is read again.
int VNIfcExporter_readElement(KCElementDescr** descr, uint32_t filePos, PlxModelRef* model, uint32_t* readPos,
                              bool justRead) {
  if (!descr || !*descr || !model) return 0;
  // The element just read at this position is converted in place, as the same read again would
  // give it; any other descriptor (one converted already, say) is read again.
  // Whether it is a stair decides only for a feature solid, or for a descriptor read again.
  const bool featureSolid = hsaVNElmdscr_isFeatureSolid(*descr);
  // Example: an element that is not a feature solid and was just read skips the stair test and
  // takes the non-stair path.
  const bool stair = (featureSolid || !justRead) && hsaVNElement_isStairType(*descr);
  const bool converted = justRead && !ReadsAsStored(model);
  StatusInt status;
  if (!stair && featureSolid) {
    // A feature solid just read from a model that is no reference is returned as it is. One read
    // from a reference is converted, keeping its identifier, and the result follows the
    // conversion's status.
    if (justRead) return !converted || hsaElmdscr_convertFromReference(*descr, model, true, 1) == HSA_SUCCESS ? 1 : 0;
    hsaElmdscr_freeAll(descr);
    status = hsaVNElmdscr_readAndTransformToMaster(descr, filePos, model);
  } else {
    // The identifier and element reference are saved before the descriptor can be freed.
    const uint64_t id = (*descr)->el.id;
    ElementRefBase* noted = (*descr)->elementRef;
    if (justRead) {
      if (converted) hsaElmdscr_convertFromReference(*descr, model, !hsaVNElmdscr_isGirderly(*descr, 1), 1);
      (*descr)->el.id = id;
      // readPos is set from the descriptor's own file position.
      if (readPos) *readPos = (*descr)->filePos;
      return 1;
    }
    // The girder test needs the old descriptor, so keep is taken before it is freed.
    const bool keep = !hsaVNElmdscr_isGirderly(*descr, 1);
    hsaElmdscr_freeAll(descr);
    status = ReadConverted(descr, filePos, model, readPos, keep);
    // A reread stair gets back the old identifier. Any other element gets back the old element
    // reference only when the reread one has none.
    if (status == HSA_SUCCESS && stair) (*descr)->el.id = id;
    if (status == HSA_SUCCESS && !stair && !(*descr)->elementRef) (*descr)->elementRef = noted;
  }
  return status == HSA_SUCCESS && *descr ? 1 : 0;
}

bool VNIfcExporter_hasPrimaryGraphic(const KCElementDescr* element) {
  for (const KCElementDescr* e = element; e; e = e->next) {
    // Searches the chain and every component tree for an element with the graphic property and the
    // low four bits of elementClass zero; the first match ends the search.
    if ((e->el.properties & HSA_PROP_GRAPHIC) && (e->el.elementClass & 0x0F) == 0) return true;
    if (VNIfcExporter_hasPrimaryGraphic(e->components)) return true;
  }
  return false;
}

bool VNIfcExporter_isElementToExport(const KCElementDescr* element) { return VNIfcExporter_whyLeftOut(element) == 0; }

// Returns 0 for an element to export, otherwise the message number of the reason. The tests run in
// order: the construction setting (an element without a primary graphic stays only when labelled),
// refused types, handler types judged by their handler, and mapped-only types, which need a label
// or a DataGroupInstances data group. Every other type is exported.
int VNIfcExporter_whyLeftOut(const KCElementDescr* element) {
  if (vnhelper_config_IgnoreConstructionElems() && !VNIfcExporter_hasPrimaryGraphic(element)) {
    vnlabel* label = nullptr;
    // The label is freed whatever the lookup returned; only success counts.
    const bool labelled = hsaVNLabel_getFromElement(&label, element) == HSA_SUCCESS;
    hsaVNLabel_free(&label);
    return labelled ? 0 : kVNIfcMsgLeftOutConstruction;
  }
  if (!element) return 0;
  const int type = element->el.type;
  if (hostdata::IsRefusedType(type)) return kVNIfcMsgLeftOutType;
  if (hostdata::IsHandlerType(type)) return VNIfcExport_isExportableHandler(element) ? 0 : kVNIfcMsgLeftOutByHandler;
  if (!hostdata::IsMappedOnlyType(type)) return 0;
  vnlabel* label = nullptr;
  const bool labelled = hsaVNLabel_getFromElement2(&label, element) == HSA_SUCCESS;
  hsaVNLabel_free(&label);
  return labelled || hsaVNElement_hasDGData(element, L"DataGroupInstances") ? 0 : kVNIfcMsgLeftOutPlainGraphics;
}
