/*
 * Builds the test fixtures and design texts the collection and export tests share.
 * ReferencingFixture writes the referenced design files into the scratch folder before the base
 * setup loads the design that names them. ExportingFixture turns element ids into export items and
 * exporters and keeps both alive until TearDown, which frees the exporters, then the items, then
 * the base fixture. WrittenDesignFixture exports the loaded design through the API entry point
 * into OutputPath() and reads the file back into m_design. Design and the spatial helpers assemble
 * JSON text by string concatenation.
 */
#include "CollectionTestSupport.h"

#include <filesystem>
#include <fstream>

#include <hsa/core/cfg.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <velmora/VelmoraAPI.h>

namespace ctest {

// Binary mode writes the text byte for byte; a failed write returns from SetUp before the base
// fixture loads anything.
void ReferencingFixture::SetUp() {
  for (const auto& [name, text] : ReferencedFiles()) {
    std::ofstream out(Scratch().Path() / name, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << name;
  }
  vtest::ExportContextFixture::SetUp();
}

void WrittenDesignFixture::SetUp() {
  vtest::DesignFixture::SetUp();
  // Skips the export when the base setup failed or skipped, or when BeforeExport failed fatally.
  if (HasFatalFailure() || IsSkipped()) return;
  BeforeExport();
  if (HasFatalFailure()) return;
  vtest::HeaderList header;
  VelmoraAPI_Export(pw::FromUtf8(OutputPath()).c_str(), 1.0, 1000.0, header.Get(), false, false);
  m_design = RoseDesign::Read(OutputPath());
  ASSERT_NE(m_design, nullptr);
}

void WrittenDesignFixture::TearDown() {
  // Trashes the read-back design before emptying the trash, then lets the base fixture tear down.
  if (m_design) RoseInterface::Trash(m_design);
  RoseInterface::EmptyTrash();
  vtest::DesignFixture::TearDown();
}

std::string WrittenDesignFixture::NameOf(ifc4::IfcRoot* root) { return root && root->isset_Name() ? root->Name() : ""; }

std::string WrittenDesignFixture::IdOf(ifc4::IfcRoot* root) {
  // Keeps the text up to the first '*', so "42*a.dgn!Main" gives "42"; with no '*', find gives
  // npos and the whole Description is returned.
  const std::string text = root && root->isset_Description() ? root->Description() : "";
  return text.substr(0, text.find('*'));
}

// The EXCLUDE_DOMAIN line is written only for a non-empty list. The folder is put in front of
// IFCDIR_SETTING with "/;" so it is searched before the existing folders. The temporary stream is
// closed at the end of its statement, before the settings point at the file.
void ReferencingFixture::UseTestFilter(const std::string& excluded) {
  const auto folder = Scratch().Path() / "settings";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "IFC_TestFilter.set")
      << "VERSION 3.0\nFILE_DESCRIPTION \"ViewDefinition [Test]\"\n"
      << (excluded.empty() ? std::string() : "EXCLUDE_DOMAIN " + excluded + ";\n");
  std::wstring settings;
  hsaSystem_getCfgVar(settings, L"IFCDIR_SETTING");
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/;") + settings);
  hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_TestFilter.set");
}

std::unique_ptr<CExportItem> ExportingFixture::ItemOf(uint64_t id) {
  auto item = std::make_unique<CExportItem>();
  KCElementDescr* element = ReadElement(id);
  // Null when no element has the id or the item cannot be initialised from it.
  if (!element || !item->InitFromElement(element, nullptr)) return nullptr;
  return item;
}

CExpKemEntity* ExportingFixture::ExporterOf(uint64_t id) {
  std::unique_ptr<CExportItem> item = ItemOf(id);
  if (!item) return nullptr;
  // The item is stored beside the exporter made from it, so both live until TearDown.
  m_exporters.emplace_back(CExpKemEntity::Create(item.get()));
  m_items.push_back(std::move(item));
  return m_exporters.back().get();
}

// Each item lives only for its own Export call; ids without an item are skipped silently.
void ExportingFixture::Export(std::initializer_list<uint64_t> ids) {
  for (const uint64_t id : ids)
    if (std::unique_ptr<CExportItem> item = ItemOf(id)) item->Export(nullptr, nullptr, false);
}

void ExportingFixture::TearDown() {
  // Exporters are cleared before the items they were made from.
  m_exporters.clear();
  m_items.clear();
  ReferencingFixture::TearDown();
}

std::string Design(const std::string& elements, const std::string& levels, const std::string& topLevel,
                   const std::string& session, const std::string& model) {
  // The session, model and top-level parts, each with its separator, are added only when
  // non-empty; with an empty model, "elements" follows the levels directly.
  return R"({"format": "hsa-design/1",
  "session": {"frameworkLoaded": true, "frameworkVersion": "10.12.00.45")" +
         (session.empty() ? "" : ", " + session) + R"(},
  "models": [{"id": 0, "name": "Main", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [)" +
         levels + R"(],
    )" + (model.empty() ? "" : model + ",\n    ") +
         R"("elements": [)" + elements + R"(]}])" + (topLevel.empty() ? "" : ",\n  " + topLevel) + "\n}";
}

namespace {

// A "spatial" section of the project, its site and building "Block" holding the floors given.
std::string SpatialOf(const std::string& project, const std::string& floors) {
  return R"("spatial": {"project": {"name": [")" + project + R"("], "ids": [{"value": 9001}],
    "site": {"name": ["Site"], "ids": [{"value": 9002}], "buildings": [
      {"name": ["Block"], "ids": [{"value": 9003}], "baseElevation": 0, "floors": [
        {"name": ["Ground Floor"], "ids": [{"value": 9004}], "floorType": 1, "elevation": 0, "baseElevation": 0})" +
         floors + "]}]}}}";
}

}  // namespace

std::string OneStoreySpatial(const std::string& project) { return SpatialOf(project, ""); }

std::string TwoStoreySpatial(double upperElevation) {
  // to_string gives six decimals, so 3000 becomes "3000.000000", used for both elevation and
  // baseElevation.
  const std::string elevation = std::to_string(upperElevation);
  return SpatialOf("Project", R"(,
        {"name": ["Upper Floor"], "ids": [{"value": 9005}], "floorType": 1, "elevation": )" +
                                  elevation + R"(, "baseElevation": )" + elevation + "}");
}

}  // namespace ctest
