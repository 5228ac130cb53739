// The exporter: the IFC4 engine in one call, the IFC2x3 engine step by step.
#include <orlund/Exporter.h>

#include <string>

#include <hostdata/Units.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/ids.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>
#include <velmora/VelmoraAPI.h>

namespace {

// Pi over 180, which the engine applies to angles so that a value in degrees, such as 90, becomes
// radians, about 1.5708.
constexpr double kDegreesToRadians = 0.017453292519943295;
// The digit count passed to the engine's rounding step, which runs after relationship inference
// and before the model is saved.
constexpr int kRoundDigits = 6;

// The bar of the relationship inference, which the engine's progress calls update.
HsaCompletionBar* g_inferenceBar = nullptr;
// The text of the bar's last step without counts, kept for as long as the bar is open: a step
// reports once per item it handles.
struct StepText {
  int number = 0;  // no message has the number 0
  std::wstring text;
} g_stepText;

// Returns the first string of the chosen settings text list, or an empty string when the list has
// none, so callers can pass the result on without checking for null.
const wchar_t* Text(const VNIfcExportSettings* settings, VNIfcExportText which) {
  const wchar_t* text = hsaVNWStringList_getFirst(settings->texts[which]);
  return text ? text : L"";
}

double UorsPerMeter() { return hostdata::UorsPerMetre(hsaModelRef_getActive()); }

// The 7 postal and 5 telecom texts of the person's address, each null when absent.
struct OwnerAddress {
  // Postal texts fill the first kVNIfcPostalLists slots and telecom texts follow them. A slot
  // stays null when the address, or the postal or telecom array, is missing.
  const vnwstring* texts[kVNIfcPostalLists + kVNIfcTelecomLists] = {};
  explicit OwnerAddress(const VNIfcPersonAddress* address) {
    if (!address) return;
    for (int k = 0; k < kVNIfcPostalLists; ++k)
      if (address->postal) texts[k] = hsaVNWStringList_getFirst(address->postal[k]);
    for (int k = 0; k < kVNIfcTelecomLists; ++k)
      if (address->telecom) texts[kVNIfcPostalLists + k] = hsaVNWStringList_getFirst(address->telecom[k]);
  }
};

// The return codes of the engine steps are added into the result. Whether output was written is
// decided from the open and save steps alone.
int ExportIfc2x3(VNIfcExportSettings* settings, HeaderInfoListModel* header, wchar_t* spreadsheetPath, bool option1,
                 bool option2, bool* zip, bool managed) {
  VNTarquenModel* model = settings->model;
  const wchar_t* outputPath = Text(settings, VNIfcExportText_outputPath);
  OwnerAddress address(settings->personAddress);
  int result = 0;
  result += VNTarquenModel_setScaleUORsToMeters(model, UorsPerMeter());
  result += VNTarquenModel_setScaleAngleToRadians(model, kDegreesToRadians);
  result += VNTarquenModel_setUseWCS(model, settings->useGcs);
  result += VNTarquenModel_setUseMVD(model, settings->useModelView);
  const int opened = VNTarquenModel_open(model, outputPath, true);
  result += opened;
  // No reference model: the one stored in "_IFC1" cells would only keep form and frame products
  // out of the storeys, so it is not read.
  result += VNIfcExporter_exportModels(settings, nullptr, 2);
  VNTarquenModel_setFileInfo(model, Text(settings, VNIfcExportText_applicationName),
                             Text(settings, VNIfcExportText_author), Text(settings, VNIfcExportText_organization),
                             Text(settings, VNIfcExportText_authorization), Text(settings, VNIfcExportText_comment));
  result += VNTarquenModel_transactionData(
      model, Text(settings, VNIfcExportText_firstName), Text(settings, VNIfcExportText_lastName),
      Text(settings, VNIfcExportText_personOrganization), Text(settings, VNIfcExportText_identifier),
      Text(settings, VNIfcExportText_middleNames), Text(settings, VNIfcExportText_prefixTitles),
      Text(settings, VNIfcExportText_suffixTitles), settings->personAddress ? address.texts : nullptr, header);
  // The cached step text is cleared before the bar opens, so text cached during an earlier export
  // is not shown when a message number comes up again.
  g_stepText = {};
  g_inferenceBar = hsaDialog_completionBarOpen(VNIfcApp_loadMessage(kVNIfcMsgInferring).c_str());
  const int inferred = VNTarquenModel_inferRelationShips(model, VNIfcExport_relationshipProgress);
  if (inferred != 0) VNIfcApp_logMessage(VNIfcPriority::Info, kVNIfcMsgInferenceFailed, 1023);
  result += inferred;
  hsaDialog_completionBarClose(g_inferenceBar);
  // The pointer is nulled after the bar closes, so later progress calls return at once instead of
  // updating a closed bar.
  g_inferenceBar = nullptr;
  result += VNTarquenModel_round(model, kRoundDigits);
  const int saved = VNTarquenModel_save(model);
  result += saved;
  result += VNTarquenModel_close(model, spreadsheetPath, option1, option2, zip, managed);
  settings->outputWritten = opened == 0 && saved == 0;
  return result;
}

}  // namespace

int VNIfcExporter_export(VNIfcExportSettings* settings, HeaderInfoListModel* header, wchar_t* spreadsheetPath,
                         bool option1, bool option2, bool* zip, bool managed) {
  if (!settings) return HSA_ERROR;
  // Memory usage is checked on entry and again on exit under the same name, around both export
  // paths.
  CrashRecover_CheckMemoryUsage(L"VNIfcExporter_export", true, -1);
  int result = 0;
  // This is cleared first, so a failed export on either path leaves outputWritten false.
  settings->outputWritten = false;
  // Any schema but 2 goes to the one-call engine. It takes the output path, tolerance, facet
  // length and header, and reads the zip flag through the pointer only when the pointer is
  // non-null.
  if (settings->schema != 2) {
    result = VelmoraAPI_Export(Text(settings, VNIfcExportText_outputPath), settings->tolerance,
                               settings->maxFacetLength, header, zip && *zip, managed);
    settings->outputWritten = result == 0;
  } else {
    result = ExportIfc2x3(settings, header, spreadsheetPath, option1, option2, zip, managed);
  }
  CrashRecover_CheckMemoryUsage(L"VNIfcExporter_export", false, 0);
  return result;
}

void VNIfcExport_relationshipProgress(double percent, int messageNumber, int current, int total) {
  // Does nothing when no inference bar is open or the completion bar dialog can no longer be
  // found.
  if (!g_inferenceBar || !hsaDialog_find(HSA_COMPLETION_BAR_ID)) return;
  // When both counts are given, the message is formatted with them on every call. The percent is
  // truncated, so 42.9 shows as 42.
  if (current != 0 && total != 0) {
    const std::wstring text = VNIfcApp_formatMessage(messageNumber, 1023, current, total);
    hsaDialog_completionBarUpdate(g_inferenceBar, text.c_str(), static_cast<int>(percent));
    return;
  }
  // Without counts, the message text is loaded only when the step number changes, and it is reused
  // for that step's repeated reports.
  if (g_stepText.number != messageNumber)
    g_stepText = {messageNumber, VNIfcApp_bounded(VNIfcApp_loadMessage(messageNumber), 1023)};
  hsaDialog_completionBarUpdate(g_inferenceBar, g_stepText.text.c_str(), static_cast<int>(percent));
}
