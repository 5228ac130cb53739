#include <velmora/VelmoraAPI.h>

#include <hsa/core/cfg.h>
#include <hsa/core/input.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <velmora/export/ExportContext.h>
#include <velmora/geometry/GeometryCache.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

// IFC_EXP_COMPRESS (read at every export) hands the written file to the
// optimiser add-in, loading the add-in first when it is not loaded.
void SendOptimiserKeyins(const wchar_t* outputFile, bool smallSwitch) {
  std::wstring value;
  if (hsaSystem_getCfgVar(value, L"IFC_EXP_COMPRESS") != HSA_SUCCESS || _wtoi(value.c_str()) == 0) return;
  // The path goes into the key-in between double quotes: a quote or a control
  // character in it would let the rest of the path be read as key-in text.
  if (!hsaInput_isQuotableArgument(outputFile)) {
    CMessageOut::Show(OutputMessagePriority::Error, outputFile, 138,
                      L"The IFC file is not handed to the optimiser add-in: its path holds a double quote or a "
                      L"control character");
    return;
  }
  if (hsaSystem_getTaskStatistics(nullptr, L"BrightpressAddin") != 0)
    hsaInput_sendSynchronizedKeyin(L"hsa load Corvane.Building.Brightpress", 1, -1, 0);
  const std::wstring keyin = pw::FormatW(L"brightpress optimize %s-h \"%s\"", smallSwitch ? L"-s " : L"", outputFile);
  hsaInput_sendSynchronizedKeyin(keyin.c_str(), 1, -1, 0);
}

}  // namespace

int VelmoraAPI_Export(const wchar_t* outputFile, double tolerance, double maxFacetLength, HeaderInfoListModel* header,
                      bool flag1, bool flag2) {
  if (!outputFile) outputFile = L"";
  if (!IfcExp_StartToolkit()) {
    CMessageOut::Show(OutputMessagePriority::Error, 161, outputFile);
    return HSA_ERROR;
  }
  // The cache outlives the context made over it.
  CGeometryCache geometryCache(tolerance, maxFacetLength);
  CExportContext context(&geometryCache);
  // Only a file that exists is handed on.
  if (!context.Export(outputFile, header)) return HSA_ERROR;
  SendOptimiserKeyins(outputFile, flag1 || flag2);
  return HSA_SUCCESS;
}

void VelmoraAPI_TransfromIFCFile(const wchar_t* input, const wchar_t* output, const Transform& transform) {
  if (!input) input = L"";
  if (!IfcExp_StartToolkit()) {
    Corvane::IFC::CMessageOut::Show(OutputMessagePriority::Error, 162, input);
    return;
  }
  CGeometryCache geometryCache(1.0, 1.0);
  CExportContext context(&geometryCache);
  context.TransformIfcFile(input, output, transform);
}
