/*
 * Builds the test environment: the small design's text, file readers, the example loader, a header
 * list owning a host list model, and the set-up and tear-down of both fixtures. DesignFixture
 * resets the host, loads the design text as small.plx in the scratch folder and defines the
 * settings before calling Configure. ExportContextFixture then starts the toolkit and begins an
 * export. Tear-down destroys the context, then the geometry cache, then resets the host.
 */
#include <velmora/testing/ExportFixture.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <hsa/core/list.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

namespace vtest {

std::string SmallDesign() {
  // Wall 101's data group GUID must stay equal to kSmallWallGuid in the header.
  return R"({"format": "hsa-design/1",
  "session": {"frameworkLoaded": true, "frameworkVersion": "10.12.00.45"},
  "models": [{"id": 0, "name": "Default", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "Walls", "displayed": true}],
    "elements": [
      {"id": 101, "pos": 1, "type": 2, "level": 1, "colour": 3,
       "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
       "dataGroups": {"guid": "{5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10}",
         "instances": [{"catalogType": "Wall", "catalogItem": "Default"}],
         "values": {"WallData/@FireRating": "F90"}},
       "form": {"recipes": [{"kind": "linear", "floorType": 50, "uniqueId": 1,
         "base": {"start": [0, 0, 0], "end": [6000, 0, 0]}, "thickness": 200, "height": 2800, "offsetType": 2}]}},
      {"id": 102, "pos": 2, "type": 2, "level": 1, "colour": 4,
       "label": {"kind": "form", "family": "Slab", "part": "Concrete 200"},
       "form": {"recipes": [{"kind": "slab", "floorType": 56, "uniqueId": 2,
         "base": {"outline": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]]}, "thickness": 200,
         "sweepDirection": [0, 0, -1]}]}}]}],
  "catalog": {"types": [{"name": "Wall", "items": [{"name": "Default", "values": {}}],
      "definitions": [{"name": "WallData"}]}],
    "definitions": {"WallData": {"displayName": "Wall data", "items": [{"xpath": "WallData/@FireRating",
      "itemType": 4097, "dataType": "string", "displayName": "Fire rating", "maxLength": 32}]}}},
  "spatial": {"project": {"name": ["Small Project"], "ids": [{"value": 9001}],
    "site": {"name": ["Site"], "ids": [{"value": 9002}], "buildings": [
      {"name": ["Block"], "ids": [{"value": 9003}], "baseElevation": 0, "floors": [
        {"name": ["Ground Floor"], "description": "GF", "ids": [{"value": 9004}], "floorType": 1,
         "elevation": 0, "baseElevation": 0},
        {"name": ["First Floor"], "description": "1F", "ids": [{"value": 9005}], "floorType": 1,
         "elevation": 3000, "baseElevation": 3000}]}]}}}
})";
}

std::string ReadFile(const std::string& path) {
  // Read in binary so the bytes are kept as they are; a file that cannot be opened gives an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The log bytes are decoded as UTF-8.
std::wstring ReadExportLog(const std::string& path) { return pw::FromUtf8(ReadFile(path)); }

bool LoadExampleDesign(std::string* error) {
  hsa::Session& host = hsa::Session::Get();
  // On failure the reason is in error and no setting is defined.
  if (!host.LoadDesign(HSA_SOURCE_DIR "/examples/house.plx", error)) return false;
  host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/"));
  host.DefineCfg(L"IFCDIR_PSD4", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/psd/"));
  host.DefineCfg(L"KQ_FLOORMASTER_PLX", pw::FromUtf8(HSA_SOURCE_DIR "/examples/house.plx"));
  return true;
}

HeaderList::HeaderList(std::initializer_list<std::pair<std::wstring, std::wstring>> fields)
    : m_list(hsaListModel_create(4)) {
  for (const auto& [field, value] : fields) Add(field, value);
}

// The model is destroyed with its HeaderList; copying is deleted, so it is destroyed only once.
HeaderList::~HeaderList() { hsaListModel_destroy(m_list, true); }

void HeaderList::Add(const std::wstring& field, const std::wstring& value) {
  ListRow* row = hsaListRow_create(m_list);
  hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, 2), field.c_str());
  hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, 3), value.c_str());
  hsaListModel_insertRow(m_list, row, -1);
}

void DesignFixture::SetUp() {
  // Without the schemas the test is skipped before the host is touched.
  HSA_REQUIRE_SCHEMAS();  // every user exports, and the toolkit reads them when it starts
  hsa::Session& host = hsa::Session::Get();
  // Reset first, so nothing from an earlier test is left in the host.
  host.Reset();
  std::string error;
  // A design that fails to load stops SetUp before any setting is defined.
  ASSERT_TRUE(host.LoadDesignText(DesignText(), ScratchPath("small.plx"), &error)) << error;
  host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/"));
  host.DefineCfg(L"IFCDIR_PSD4", pw::FromUtf8(HSA_SOURCE_DIR "/examples/settings/psd/"));
  // The view that excludes no class.
  host.DefineCfg(L"IFC_EXP_FILTER", L"IFC_DTV4bsFilter.set");
  // The design is its own floor master: a storey assignment file would lie beside it.
  host.DefineCfg(L"KQ_FLOORMASTER_PLX", ScratchPathW("small.plx"));
  // Called last, so a fixture's own definitions override those above, as UnitsFile does with
  // IFCDIR_SETTING.
  Configure();
}

void DesignFixture::TearDown() { hsa::Session::Get().Reset(); }

std::wstring DesignFixture::ScratchPathW(const std::string& name) const { return pw::FromUtf8(ScratchPath(name)); }

void ExportContextFixture::SetUp() {
  DesignFixture::SetUp();
  // When the base set-up failed or skipped, the toolkit is never started.
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(IfcExp_StartToolkit());
  BeginNewExport();
  // BeginExport must have made the export's design.
  ASSERT_NE(m_context->Design(), nullptr);
}

void ExportContextFixture::BeginNewExport() {
  // The old context goes first: the new one becomes the current one. The
  // geometry cache is renewed with it, as its instances belong to the old design.
  m_context.reset();
  // Read through the virtual GeometryTolerances, so a derived fixture can change them.
  const auto [tolerance, maxFacetLength] = GeometryTolerances();
  m_geometryCache = std::make_unique<CGeometryCache>(tolerance, maxFacetLength);
  m_context = std::make_unique<CExportContext>(m_geometryCache.get());
  m_context->BeginExport(pw::FromUtf8(OutputPath()).c_str(), m_header.Get());
}

void ExportContextFixture::TearDown() {
  // The context goes before the cache it was given, and the host is reset last.
  m_context.reset();
  m_geometryCache.reset();
  DesignFixture::TearDown();
}

}  // namespace vtest
