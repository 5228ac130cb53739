// End to end through hsahost: duplex.ifc imported by the import key-in into a copy of the example
// design whose catalog types also define property sets of the file (one by its own name, the
// others by their display names). Every imported wall, door, window and space carries the values
// of its own property sets, lengths, areas and volumes in host units, and each door and window its
// overall size.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <nlohmann/json.hpp>

#include "HostRun.h"
#include "PluginFixture.h"

namespace {

namespace fs = std::filesystem;
using Tally = std::map<std::wstring, int>;

// Definitions the example's catalog lacks, added to its Wall, Door and Space types.
constexpr const char* kDefinitions = R"({
  "Pset_WallCommon": {"items": [{"xpath": "Pset_WallCommon/@Reference", "dataType": "string"}]},
  "Pset_DoorCommon": {"items": [{"xpath": "Pset_DoorCommon/@Reference", "dataType": "string"}]},
  "RevitIdentity": {"displayName": "PSet_Revit_Identity Data", "items": [
    {"xpath": "RevitIdentity/@Number", "dataType": "string", "displayName": "Number"}]},
  "RevitDimensions": {"displayName": "PSet_Revit_Dimensions", "items": [
    {"xpath": "RevitDimensions/@Perimeter", "dataType": "bWorkingUnitsType", "displayName": "Perimeter"},
    {"xpath": "RevitDimensions/@Area", "dataType": "bAreaUnitsType", "displayName": "Area"},
    {"xpath": "RevitDimensions/@Volume", "dataType": "bVolumeUnitsType", "displayName": "Volume"}]}})";

void AddDefinitions(const fs::path& design) {
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(std::ifstream(design));
  auto& catalog = json["catalog"];
  const std::map<std::string, std::vector<std::string>> added{
      {"Wall", {"Pset_WallCommon"}}, {"Door", {"Pset_DoorCommon"}}, {"Space", {"RevitIdentity", "RevitDimensions"}}};
  for (auto& type : catalog["types"])
    if (const auto found = added.find(type["name"].get<std::string>()); found != added.end())
      for (const std::string& name : found->second) type["definitions"].push_back({{"name", name}});
  const nlohmann::ordered_json definitions = nlohmann::ordered_json::parse(kDefinitions);
  for (const auto& [name, definition] : definitions.items()) catalog["definitions"][name] = definition;
  std::ofstream(design) << json.dump(1);
}

struct Imported {
  std::map<std::wstring, Tally> byType;                           // catalog type: its elements by their key values
  std::map<std::wstring, std::map<std::wstring, double>> spaces;  // number: measures in master units
};

std::wstring Value(const CInstanceData& data, const wchar_t* xpath) {
  WString value;
  return data.GetValueByXPath(xpath, value) == HSA_SUCCESS ? std::wstring(value.c_str()) : L"(none)";
}

// A size in whole master units (millimetres), as "width x height".
std::wstring Size(const CInstanceData& data, const std::wstring& dimensions) {
  const auto rounded = [&](const wchar_t* which) {
    return std::to_wstring(std::lround(std::wcstod(Value(data, (dimensions + which).c_str()).c_str(), nullptr)));
  };
  return rounded(L"width") + L" x " + rounded(L"height");
}

void Collect(Imported* out) {
  PlxModelRef* model = hsaModelRef_getActive();
  for (uint32_t position = 0; position < hsaModelRef_getEof(model); ++position) {
    KCElementDescr* element = nullptr;
    if (hsaElmdscr_read(&element, position, model) != HSA_SUCCESS) continue;
    CInstanceData data;
    const Corvane::Building::CatalogCollection::CCatalogCollection groups(element);
    if (data.UpdateFromDescr(element) == HSA_SUCCESS && !groups.GetInstances().empty()) {
      const std::wstring type = groups.GetInstances()[0].GetCatalogType().c_str();
      std::wstring key;
      if (type == L"Wall") key = Value(data, L"Pset_WallCommon/@Reference");
      if (type == L"Door")
        key = Value(data, L"Pset_DoorCommon/@Reference") + L" " + Size(data, L"ArchDoor/Dimensions/@");
      if (type == L"Window")
        key = Value(data, L"Pset_WindowCommon/@Reference") + L" " + Size(data, L"ArchWindow/Dimensions/@");
      if (type == L"Space") {
        key = Value(data, L"RevitIdentity/@Number");
        for (const wchar_t* measure : {L"Perimeter", L"Area", L"Volume"})
          out->spaces[key][measure] =
              std::wcstod(Value(data, (std::wstring(L"RevitDimensions/@") + measure).c_str()).c_str(), nullptr);
      }
      ++out->byType[type][key];
    }
    hsaElmdscr_freeAll(&element);
  }
}

class ImportDataGroupsEndToEnd : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    if (!fs::exists(fs::path(HSA_SAMPLES_DIR) / "duplex.ifc"))
      GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  }
};

TEST_F(ImportDataGroupsEndToEnd, ImportedElementsCarryTheValuesOfTheirPropertySets) {
  const fs::path dir = Scratch() / "duplex";
  fs::create_directories(dir);
  for (const char* design : {"house.plx", "structure.plx", "site.plx"})
    fs::copy_file(fs::path(HSA_SOURCE_DIR) / "examples" / design, dir / design);
  AddDefinitions(dir / "house.plx");
  const std::string journal = (dir / "journal.jsonl").string();
  // The copy is its own floor master: the import assigns its work files to floors there.
  ASSERT_EQ(otest::RunHost({(dir / "house.plx").string(), "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg",
                            "ORLUND_PREFS=" + dir.string() + "/", "--cfg",
                            "KQ_FLOORMASTER_PLX=" + (dir / "house.plx").string(), "--keyin",
                            "ifc import " + (fs::path(HSA_SAMPLES_DIR) / "duplex.ifc").string(), "--journal", journal,
                            "--save", "--quiet"}),
            0)
      << otest::ReadFile(journal);

  Imported imported;
  std::string error;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("house_", 0) == 0) {
      ASSERT_TRUE(hsa::Session::Get().LoadDesign(entry.path().string(), &error)) << error;
      Collect(&imported);
    }

  // Each element's own values: the references of its common property set, the sizes of doors
  // and windows from their overall width and height (millimetres).
  const std::map<std::wstring, Tally> expected{
      {L"Wall",
       {{L"Basic Wall:Exterior - Brick on Block", 12},
        {L"Basic Wall:Foundation - Concrete (417mm)", 4},
        {L"Basic Wall:Foundation - Concrete (435mm)", 3},
        {L"Basic Wall:Interior - Furring (152 mm Stud)", 6},
        {L"Basic Wall:Interior - Furring (38 mm Stud)", 8},
        {L"Basic Wall:Interior - Partition (92mm Stud)", 18},
        {L"Basic Wall:Interior - Plumbing (152mm Stud)", 2},
        {L"Basic Wall:Party Wall - CMU Residential Unit Dimising Wall", 4}}},
      {L"Door",
       {{L"M_Single-Flush:0762 x 2032mm 762 x 2032", 4},
        {L"M_Single-Flush:0864 x 2032mm 864 x 2032", 6},
        {L"M_Single-Flush:1250mm x 2010mm 1250 x 2010", 2},
        {L"M_Single-Glass 1:0813 x 2420mm 813 x 2420", 2}}},
      {L"Window",
       {{L"M_Casement:819mm x 759mm 819 x 759", 4},
        {L"M_Fixed:2800mm x 2410mm 2800 x 2410", 4},
        {L"M_Fixed:4835mm x 2420mm 4835 x 2420", 2},
        {L"M_Fixed:750mm x 2200mm 750 x 2200", 4},
        {L"M_Fixed:819mm x 759mm 819 x 759", 8},
        {L"M_Skylight:1180 x 1170mm 1173 x 635", 2}}},
  };
  for (const auto& [type, tally] : expected) EXPECT_EQ(imported.byType[type], tally) << pw::ToUtf8(type);

  // Every space its own number, and its measures from metres into millimetres.
  Tally numbers;
  for (const char* unit : {"A", "B"})
    for (int storey = 1; storey <= 2; ++storey)
      for (int room = 1; room <= 5; ++room) numbers[pw::FromUtf8(unit + std::to_string(storey * 100 + room))] = 1;
  numbers[L"R301"] = 1;
  EXPECT_EQ(imported.byType[L"Space"], numbers);
  const std::map<std::wstring, double> foyer = imported.spaces[L"A101"];
  EXPECT_NEAR(foyer.at(L"Perimeter"), 24216.0, 1e-6);
  EXPECT_NEAR(foyer.at(L"Area"), 17.936237e6, 1.0);
  EXPECT_NEAR(foyer.at(L"Volume") / 1e9, 40.241254, 1e-6) << "cubic metres into cubic millimetres";
}

}  // namespace
