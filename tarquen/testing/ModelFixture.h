// Shared fixture of the Tarquen tests: a fresh host session with the
// example's settings, the toolkit set up from the application folder, and one
// model with its parser, freed at the end.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/framework/ids.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <scratch_folder.h>
#include <shared_data.h>
#include <stepkit/rose.h>
#include <tarquen/TarquenApi.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/ReadNotices.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcProductDefinitionShape.h"

namespace tarquen::testing {

// The example's settings: the default filter file of the IFC2x3 views is there.
inline constexpr const char* SETTINGS_DIR = HSA_SOURCE_DIR "/examples/settings/";
// What that filter file announces in the file header.
inline constexpr const char* VIEW_DESCRIPTION = "ViewDefinition [CoordinationView_V2.0, QuantityTakeOffAddOnView]";

// Host units (UOR) per metre of the fixture's model.
inline constexpr double UORS_PER_METRE = 10000.0;

// A design of one empty model with two levels: 5 "A-WALL" drawn in colour 3,
// 6 "A-SLAB" in colour 4.
inline constexpr const char* LEVELS_DESIGN = R"({"format": "hsa-design/1", "models": [{"name": "m", "units":
  {"master": 2075, "storage": 2075, "uorPerStorage": 10000}, "levels": [{"id": 5, "name": "A-WALL", "colour": 3},
  {"id": 6, "name": "A-SLAB", "colour": 4}], "elements": []}]})";

// Numbered messages shown in the host's message centre, as "priority: text".
inline std::vector<std::string> Messages() {
  std::vector<std::string> out;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    out.push_back(std::to_string(e.Number("priority")) + ": " + e.Get("brief"));
  return out;
}

// The messages without the notes that a setting file was read (the model
// reads its mapping script when it first needs it, a save among others).
inline std::vector<std::string> Problems() {
  std::vector<std::string> out;
  for (std::string& m : Messages())
    if (m.rfind("12: Load setting file", 0) != 0) out.push_back(std::move(m));
  return out;
}

// A private folder, removed at the end.
using Scratch = hsa::testing::ScratchFolder;

class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HSA_REQUIRE_SCHEMAS();
    hsa::Session::Get().Reset();
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(SETTINGS_DIR));
    RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);
    ASSERT_EQ(VNTarquenParserClass_initialize(pw::FromUtf8(HSA_APPS_DIR).c_str()), 0);
    ASSERT_EQ(VNTarquenModelClass_initialize(), 0);
    m_parser = VNTarquenParser_construct();
    m_model = VNTarquenModel_construct(m_parser);
    ASSERT_NE(m_model, nullptr);
    VNTarquenModel_setScaleUORsToMeters(m_model, UORS_PER_METRE);
    // The filter file is read here, so that the tests start without its message.
    m_model->viewDefinition->Load();
    hsa::TheJournal().Clear();
    // The notices of a test's items are its own: a design of an earlier test may have stood at the
    // same address, its items at the same numbers.
    ReadNotices_forget();
  }
  void TearDown() override {
    m_current.reset();
    for (vnidlist*& ids : m_lists) hsaVNIdList_free(&ids);
    if (m_model) VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false);
    VNTarquenModel_free(&m_model);
    VNTarquenParser_free(&m_parser);
    hsa::TheJournal().Clear();
  }
  // A design whose active model has that global origin (UOR) and one element of id 17.
  void LoadDesign(const std::string& globalOrigin = "[0, 0, 0]") {
    const std::string text = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
      "storage": 2075, "uorPerStorage": 10000}, "globalOrigin": )" +
                             globalOrigin + R"(, "elements": [{"id": 17, "pos": 1, "type": 3,
      "vertices": [[0, 0, 0], [1, 0, 0]]}]}]})";
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, "", &error)) << error;
  }
  // An empty design whose file length unit is that host standard unit, with that many host units per metre.
  static void LoadDesignInUnits(int master, double uorPerMetre) {
    const std::string text = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": )" +
                             std::to_string(master) + R"(, "storage": 2075, "uorPerStorage": )" +
                             std::to_string(uorPerMetre) + R"(}, "elements": []}]})";
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, "", &error)) << error;
  }
  // Opens the model for writing to a file of that name in a scratch folder of the test.
  void OpenForWrite(const std::string& name) {
    m_scratch = std::make_unique<Scratch>(name);
    ASSERT_EQ(VNTarquenModel_open(m_model, m_scratch->W(name + ".ifc").c_str(), true), 0);
    hsa::TheJournal().Clear();
  }
  // Opens the model for writing and makes it the engine's current model until the test ends.
  void OpenAsCurrent(const std::string& name) {
    OpenForWrite(name);
    m_current = std::make_unique<CurrentModelScope>(m_model, nullptr);
  }
  // The owner history's user and the model's default objects, as an export sets them up first.
  void AddOwnerAndDefaults() {
    ASSERT_EQ(
        VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"", L"", nullptr, nullptr),
        0);
    VNTarquenModel_addDefaultObjs(m_model);
  }
  RoseDesign* Design() const { return m_model->design; }
  // A named proxy at the origin that shows the shape: in a valid file every
  // product shape belongs to exactly one product.
  ifc2x3::IfcBuildingElementProxy* ShowOnProduct(ifc2x3::IfcProductRepresentation* shape) {
    auto* proxy = ifc2x3::IfcBuildingElementProxy::Create(Design());
    proxy->InitGlobalIdAndOwner();
    proxy->Name("Holder");
    EXPECT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, proxy, nullptr), 0);
    proxy->Representation(shape);
    return proxy;
  }
  // An id list from its text form, freed at the end of the test.
  vnidlist* Ids(const std::wstring& text) {
    vnidlist* ids = nullptr;
    hsaVNIdList_constructFromString(&ids, text.c_str());
    m_lists.push_back(ids);
    return ids;
  }

  std::unique_ptr<Scratch> m_scratch;
  std::unique_ptr<CurrentModelScope> m_current;
  std::vector<vnidlist*> m_lists;
  VNTarquenParser* m_parser = nullptr;
  VNTarquenModel* m_model = nullptr;
};

}  // namespace tarquen::testing
