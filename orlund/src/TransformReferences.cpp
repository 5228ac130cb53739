// The transform-references command: every IFC file attached directly to the
// active model is written again beside it, with the attachment's transform
// applied, by the engine of the schema its header names.
#include <orlund/Plugin.h>

#include <iterator>
#include <string>

#include <hostdata/Units.h>
#include <hsa/core/file.h>
#include <hsa/core/input.h>
#include <hsa/core/model.h>
#include <hsa/port/format.h>
#include <hsa/port/textutil.h>
#include <tarquen/TarquenApi.h>
#include <velmora/VelmoraAPI.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr size_t kFileNameChars = 1024;

// The name the attachment gives, without loading the file: an IFC file is
// no design the host can open.
std::wstring AttachedFileName(PlxModelRef* reference) {
  std::wstring name;
  if (const PlxAttachment* attachment = reference->AsPlxAttachmentCP()) {
    name = attachment->GetAttachFullFileSpec();
  } else {
    wchar_t buffer[kFileNameChars + 1] = {};
    hsaModelRef_getFileName(reference, buffer, static_cast<int>(std::size(buffer)));
    name = buffer;
  }
  if (name.size() > kFileNameChars) name.resize(kFileNameChars);
  return name;
}

// "<folder>/<name>.transformed.ifc" beside the attached file.
std::wstring TransformedPath(const std::wstring& fileName) {
  const std::wstring folder = CvFileName::GetDirectoryName(fileName.c_str());
  std::wstring name = fileName.substr(folder.size());
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
  return CvFileName::AppendExtension(CvFileName::AppendToPath(folder.c_str(), name.c_str()).c_str(),
                                     L"transformed.ifc");
}

// True when a file was written.
bool TransformFile(const std::wstring& fileName, const std::wstring& outputPath, const Transform& transform,
                   double uorsPerMeter) {
  std::wstring path = fileName;
  const VNIFCSchemaEnum schema = VNTarquenModel_preloadFile(path.data(), nullptr);
  if (schema == VNIFCSchema_IFC2X3) {
    VNTarquenParser* parser = VNTarquenParser_construct();
    VNTarquenModel* model = VNTarquenModel_construct(parser);
    VNTarquenModel_setScaleUORsToMeters(model, uorsPerMeter);
    VNTarquenModel_TransfromIFCFile(model, fileName.c_str(), outputPath.c_str(), transform);
    VNTarquenModel_free(&model);
    VNTarquenParser_free(&parser);
    return true;
  }
  if (schema == VNIFCSchema_IFC4) {
    VelmoraAPI_TransfromIFCFile(fileName.c_str(), outputPath.c_str(), transform);
    return true;
  }
  CMessageOut::Show(Priority::Error, MSG_UNSUPPORTED_VERSION, static_cast<double>(schema), fileName);
  return false;
}

// The paths go into the key-in between double quotes: a quote or a control
// character in them would end the argument and add key-in text of its own.
void SendKeyin(const wchar_t* verb, const std::wstring& fileName, const std::wstring& outputPath) {
  if (!hsaInput_isQuotableArgument(fileName.c_str()) || !hsaInput_isQuotableArgument(outputPath.c_str())) {
    CMessageOut::Show(Priority::Error, fileName.c_str(), MSG_TEXT,
                      pw::FormatW(L"No key-in is sent for the transformed file %s: its name or output path holds a "
                                  L"double quote or a control character",
                                  fileName));
    return;
  }
  hsaInput_sendSynchronizedKeyin(pw::FormatW(L"%s \"%s\" \"%s\"", verb, fileName, outputPath).c_str(), 1, -1, 0);
}

}  // namespace

int VNIfcApp_transformReferences(const wchar_t* keyin) {
  CMessageOut::Show(Priority::Info, MSG_TRANSFORM_START);
  PlxModelRef* active = hsaModelRef_getActive();
  const double uorsPerMeter = hostdata::UorsPerMetre(active);

  HsaModelRefIterator* references = nullptr;
  if (hsaModelRefIterator_create(&references, active, HSA_MODELREF_ITERATE_REFERENCES, 0) == HSA_SUCCESS) {
    while (PlxModelRef* reference = hsaModelRefIterator_getNext(references)) {
      const std::wstring fileName = AttachedFileName(reference);
      CMessageOut::Show(Priority::Info, MSG_PROCESSING_REFERENCE, fileName);
      const PlxAttachment* attachment = reference->AsPlxAttachmentCP();
      if (!attachment) continue;
      const Transform transform = attachment->GetTransformToParent();
      if (fileName.size() <= 4 || !pw::EndsWithNoCase(fileName, L".ifc")) continue;
      const std::wstring outputPath = TransformedPath(fileName);
      if (TransformFile(fileName, outputPath, transform, uorsPerMeter) && keyin && *keyin)
        SendKeyin(keyin, fileName, outputPath);
    }
    hsaModelRefIterator_free(&references);
  }
  CMessageOut::Show(Priority::Info, MSG_TRANSFORM_DONE);
  return 0;
}
