// One-time class set-up of the parser and model types, and the parser token.
#include <atomic>
#include <string>
#include <vector>

#include <velmora/step/StepCodec.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/schema.h"

namespace {
std::atomic<bool> g_classesPending{false};
}  // namespace

int VNTarquenParserClass_initialize(const wchar_t* schemaDir) {
  RoseErrorReporter::SetDetailLevel(3);
  const int folder = VNTarquenParserClass_setRoseDir(schemaDir);
  if (RoseInterface::IsInitialized())
    RoseInterface::Reset();
  else
    RoseInterface::Initialize();
  if (RoseDesign* current = RoseDesign::Current()) current->SetFormat("step");
  g_classesPending.store(true);
  return folder;
}

// The library's classes must make the instances before the first IFC2x3 design is made or read:
// a file read before any class was first used would otherwise hold plain instances.
void VNTarquenParserClass_installClasses() {
  if (g_classesPending.load(std::memory_order_relaxed) && g_classesPending.exchange(false)) ifc2x3::InstallFactories();
}

// The application folder goes first on the toolkit's schema path; its three
// dictionary files must be there and fit the classes this library was built
// with, otherwise the set-up is refused with the name of the first bad file.
int VNTarquenParserClass_setRoseDir(const wchar_t* dir) {
  if (!dir) return 0;
  const std::string folder = wcs2ifc_Encode(dir, CP_UTF8);
  if (!ifc2x3::CheckDictionaryFiles(folder)) return VNTarquen_FAILURE;
  RoseInterface::SchemaPath::Insert(0, folder);
  return 0;
}

int VNTarquenModelClass_initialize() {
  CurrentModelScope scope(nullptr, nullptr);
  return 0;
}

VNTarquenParser* VNTarquenParser_construct() { return new VNTarquenParser(); }

int VNTarquenParser_free(VNTarquenParser** parser) {
  if (!parser) return 0;
  delete *parser;
  *parser = nullptr;
  return 0;
}
