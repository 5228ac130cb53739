// The model import: the opening with the schema check, the scales, the loop over the products
// with its completion bar, and the object log.
#include <orlund/ImportFlow.h>

#include <cmath>
#include <string>

#include <hostdata/Units.h>
#include <hsa/core/cfg.h>
#include <hsa/core/file.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/core/units.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/framework/spatial.h>
#include <hsa/port/crt.h>
#include <orlund/ImportDispatch.h>
#include <orlund/ImportTrees.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/LogMsg.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include "ImportWholes.h"

namespace {

constexpr int kMessageBoxIcon = 4;
constexpr int kTempPathChars = 1024;

int g_loadFileMode = -1;

// The engine's lengths are multiplied by units of resolution per file length unit. A length unit
// that cannot be used gives no length at all: the file is refused (message 158), and 32768.
int SetScales(VNTarquenModel* model) {
  int unit = 0;
  double k = 1.0;
  if (VNTarquenModel_getKcProjectUnit(model, 1, &unit, &k) != 0) return HSA_ERROR;
  PlxModelRef* active = hsaModelRef_getActive();
  double f = 1.0, factor = 1.0;
  UnitDefinition master{}, standard{};
  if (hsaModelRef_getMasterUnit(active, &master) == HSA_SUCCESS &&
      hsaUnits_getStandard(&standard, unit) == HSA_SUCCESS &&
      hsaUnits_getConversionFactor(&factor, &master, &standard) == HSA_SUCCESS)
    f = factor;
  double scale = f * hsaModelRef_getUorPerMaster(active) * k;
  // A design without units is read into at the size an export of it writes, not at no size at all.
  UnitDefinition metre{};
  double metres = 0.0;
  if (hsaModelRef_getMasterUnit(active, &master) != HSA_SUCCESS &&
      hsaUnits_getStandard(&standard, unit) == HSA_SUCCESS && hsaUnits_getStandard(&metre, HSA_UNIT_METRE) == 0 &&
      hsaUnits_getConversionFactor(&metres, &metre, &standard) == HSA_SUCCESS)
    scale = hostdata::UorsPerMetre(active) * metres * k;
  if (!std::isfinite(scale)) {
    Corvane::IFC::CMessageOut::Show(VNIfcPriority::Error, MSG_UNITS_NOT_CONVERTED);
    return HSA_ERROR;
  }
  int result = VNTarquenModel_setScaleUORsToMeters(model, scale);
  double angle = 1.0;
  result += VNTarquenModel_computeScaleAngleToRadians(model, &angle);
  result += VNTarquenModel_setScaleAngleToRadians(model, angle);
  return result;
}

// The bar is drawn again only when its percent changes.
class ImportProgress {
 public:
  explicit ImportProgress(int count)
      : m_count(count), m_bar(hsaDialog_completionBarOpen(VNIfcApp_loadMessage(kVNIfcMsgImportingObjects).c_str())) {}
  ImportProgress(const ImportProgress&) = delete;
  ImportProgress& operator=(const ImportProgress&) = delete;
  ~ImportProgress() { hsaDialog_completionBarClose(m_bar); }
  void Step() {
    ++m_done;
    if (m_count == 0) return;
    const int percent = static_cast<int>(static_cast<double>(m_done) / m_count * 100.0);
    if (percent == m_shown) return;
    m_shown = percent;
    hsaDialog_completionBarUpdate(m_bar, nullptr, percent);
  }

 private:
  int m_count;
  int m_done = 0;
  int m_shown = 0;
  HsaCompletionBar* m_bar;
};

// The work files first, then the design that attaches them. A run whose files cannot all be saved
// (a full disk, no memory left to write them) keeps none of them, so that no design is saved
// with a work file that is missing or empty: its work files are removed and its changes to the
// design given up (the host names the file it could not save).
bool SaveAll(VNIfcImportSettings* settings) {
  if (VNIfcStoreyTree_saveWorkFiles(settings->storeyTree) == HSA_SUCCESS && hsaSystem_saveDesignFile() == HSA_SUCCESS)
    return true;
  VNIfcStoreyTree_dropWorkFiles(settings->storeyTree);
  hsaSystem_discardDesignChanges();
  wchar_t design[1024] = {};
  hsaModelRef_getFileName(hsaModelRef_getActive(), design, 1024);
  VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgImportNotKept, 1023, std::wstring(design));
  return false;
}

// `kept` false when the run gave up what it made (SaveAll).
int ImportProducts(VNIfcImportSettings* settings, int openResult, bool& kept) {
  VNTarquenModel* model = settings->model;
  int result = SetScales(model);
  if (result != 0) {
    VNTarquenModel_close(model, nullptr, false, false, nullptr, false);
    return HSA_ERROR;
  }
  settings->makeFloors = !settings->ignoreStorey && !hsaVNApplication_getProject(nullptr);
  void* iterator = nullptr;
  VNTarquenModel_initIterator(model, &iterator);
  int imported = 0;
  VNIfcImportWholes wholes;
  settings->wholes = &wholes;
  {
    ImportProgress progress(VNTarquenModel_getProductCount(model));
    VNIfcDataGroup_initialDataGroupCatalogTypes();
    // The first object is dispatched before the iterator moves, so a file without products still
    // makes one call.
    do {
      const int r = VNIfcImporter_importObject(settings, &iterator, 0, openResult);
      if (r == 0 && !settings->nothingMade) ++imported;
      result += r;
      progress.Step();
    } while (VNTarquenModel_nextIterator(model, &iterator) == 0);
    settings->wholes = nullptr;
    VNIfcImporter_groupWholes(wholes);
    // The file's instances are given back before the work files are written: the host elements
    // are all made, and the two at once were the import's peak.
    VNTarquenModel_freeIterator(model, &iterator);
    result += VNTarquenModel_close(model, nullptr, false, false, nullptr, false);
    kept = SaveAll(settings);
    if (!kept) result += HSA_ERROR;
    VNIfcDataGroup_freeDataGroupCatalogTypesString();
  }
  VNIfcApp_logMessage(VNIfcPriority::Info, kVNIfcMsgObjectsImported, 1023, imported);
  return result;
}

int Open(VNIfcImportSettings* settings, const wchar_t* path) {
  return VNTarquenModel_open(settings->model, path, false) == 0 ? kVNIfcOpenedAsIfc2x3 : kVNIfcOpenFailed;
}

void RefuseIfc4(const wchar_t* path) {
  const std::wstring text = VNIfcApp_formatMessage(kVNIfcMsgIsIfc4, 1023, std::wstring(path));
  hsaDialog_openMessageBox(HSA_MSGBOX_OK, kMessageBoxIcon, text.c_str());
  const std::wstring category = VNIfcApp_loadMessage(kVNIfcMsgIfc4Refused);
  const std::wstring brief = VNIfcApp_loadMessage(kVNIfcMsgIfc4NotImported);
  LogMsg_Add(VNIfcPriority::Error, category.c_str(), kVNIfcMsgIfc4Refused, brief.c_str(), text.c_str(), uint64_t{0},
             nullptr);
}

}  // namespace

int VNIfcImporter_getLoadFileMode() {
  if (g_loadFileMode < 0) {
    std::wstring value;
    g_loadFileMode = hsaSystem_getCfgVar(value, L"IFC_IMP_LoadFileMode") == HSA_SUCCESS ? _wtoi(value.c_str()) : 0;
    // Negative values act as 0; held as 0 so that the variable is read once.
    if (g_loadFileMode < 0) g_loadFileMode = 0;
  }
  return g_loadFileMode;
}

void VNIfcImporter_resetLoadFileMode() { g_loadFileMode = -1; }

int VNIfcImporter_importWithPartSymbology(VNIfcImportSettings* settings) {
  bool colour = false, style = false, weight = false, level = false;
  hsaVNActiveLabel_getByPart(&colour, &style, &weight, &level);
  hsaVNActiveLabel_setByPart(true, true, true, true);
  const int result = VNIfcImporter_importModel(settings);
  hsaVNActiveLabel_setByPart(colour, style, weight, level);
  return result;
}

int VNIfcImporter_importModel(VNIfcImportSettings* settings) {
  if (!settings) return HSA_ERROR;
  // Another process importing into or saving the design would lose this run's work or its own
  // (the host names the design and the process).
  if (hsaSystem_lockDesignFile() != HSA_SUCCESS) return HSA_ERROR;
  const std::wstring path = vnhelper_FirstText(settings->fileName);
  const int openResult = VNIfcImporter_openFile(settings, path.c_str());
  int result = 0;
  bool kept = true;
  VNIfcOutsideStoreys outside;
  if (openResult == kVNIfcOpenedAsIfc2x3) {
    // Whether the design has a spatial structure of its own is known before the first product.
    settings->outside = !settings->ignoreStorey && !hsaVNApplication_getProject(nullptr) ? &outside : nullptr;
    result = ImportProducts(settings, openResult, kept);
    settings->outside = nullptr;
  } else if (openResult == kVNIfcOpenRefused) {
    VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgImportNotOpened, 1023, path);
    // A refused file is a run that imported nothing of what was asked.
    result = HSA_ERROR;
  } else {
    // Nothing read is nothing to walk: the run ends and says that it failed.
    VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgImportNotOpened, 1023, path);
    result = HSA_ERROR;
  }
  result += VNIfcStoreyTree_closeWorkFiles(settings->storeyTree);
  // A run that kept nothing gave up the floors and buildings it made with the design's changes:
  // an assignment to them would name what the design does not hold, so the assignments stay as
  // they were.
  if (!settings->ignoreStorey && kept) {
    result += VNIfcStoreyTree_attachWorkFiles(settings->storeyTree);
    result += VNIfcStoreyTree_assignFloors(settings->storeyTree);
    result += VNIfcStoreyTree_assignOutside(outside);
  }
  return result;
}

int VNIfcImporter_openFile(VNIfcImportSettings* settings, const wchar_t* path) {
  if (!settings || !path) return kVNIfcOpenFailed;
  const int mode = VNIfcImporter_getLoadFileMode();
  if (mode >= 2) return Open(settings, path);
  return VNIfcImporter_preloadAndOpen(settings, path, mode);
}

int VNIfcImporter_preloadAndOpen(VNIfcImportSettings* settings, const wchar_t* path, int mode) {
  if (!settings || !path) return kVNIfcOpenFailed;
  wchar_t temp[kTempPathChars] = {};
  std::wstring scanned = path;
  const VNIFCSchemaEnum schema = VNTarquenModel_preloadFile(scanned.data(), mode == 1 ? temp : nullptr);
  // No schema, IFC2X and IFC2X2 are read as IFC2x3; only IFC4 is refused.
  const bool ifc4 = schema == VNIFCSchema_IFC4;
  VNIfcApp_logMessage(VNIfcPriority::Info, kVNIfcMsgReadAs, 1023, std::wstring(ifc4 ? L"IFC4x" : L"IFC2x3"));
  int result = kVNIfcOpenRefused;
  if (ifc4)
    RefuseIfc4(path);
  else
    result = Open(settings, mode == 1 ? temp : path);
  if (temp[0] && CvFileName::CvDeleteFile(temp) != HSA_SUCCESS)
    VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgTempNotDeleted, 1023, std::wstring(temp));
  return result;
}

int VNIfcImporter_logObjectMessage(VNIfcImportSettings* settings, void** iterator, VNIfcPriority priority, int brief,
                                   int detail, int, const wchar_t* more) {
  if (!settings) return HSA_ERROR;
  if (!iterator) {
    const std::wstring details = VNIfcApp_loadMessage(detail);
    VNIfcApp_logText(priority, brief, VNIfcApp_loadMessage(brief), details.c_str());
    return 0;
  }
  int entityNumber = 0;
  vnwstringlist* className = nullptr;
  vnwstringlist* globalId = nullptr;
  const int got = VNTarquenModel_getIteratorInfo(settings->model, iterator, &entityNumber, &className, &globalId);
  const std::wstring cls = vnhelper_FirstText(className), guid = vnhelper_FirstText(globalId);
  hsaVNWStringList_free(&className);
  hsaVNWStringList_free(&globalId);
  if (got != 0) return got;
  // A site is not named for having nothing to import; a site lost is.
  if (_wcsicmp(cls.c_str(), L"IfcSite") == 0 && priority != VNIfcPriority::Error) return 0;
  std::wstring details = VNIfcApp_formatMessage(detail, 100, guid);
  if (more && *more) details.append(L"\n").append(more);
  VNIfcApp_logText(priority, brief, VNIfcApp_formatMessage(brief, 100, entityNumber, cls), details.c_str());
  return priority == VNIfcPriority::Error ? HSA_ERROR : 0;
}
