// The export rows of the example's first window, as the console dump prints
// them: its two data groups in node order (a catalog and a custom definition,
// a length, an area, an element value, the "Pset_" fallback name), the value
// override of the example's overrides file, label tokens, then the rows of the
// test provider.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <tarquen/TarquenApi.h>

#include "engine/DataGroupListModel.h"
#include "testing/Rows.h"

namespace {

constexpr const char* kHouse = HSA_SOURCE_DIR "/examples/house.plx";
constexpr const char* kSettings = HSA_SOURCE_DIR "/examples/settings/";
constexpr const char* kFixture = HSA_SOURCE_DIR "/tarquen/engine/tests/data/example-window-rows.txt";
constexpr uint32_t kWindow = 1202;

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(ExampleRows, TheFirstWindowDumpsAsTheFixture) {
  hsa::Session::Get().Reset();
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(kHouse, &error)) << error;
  // The design names its settings relative to the repository root.
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(kSettings));
  hsa::Session::Get().DefineCfg(L"IFC_EXP_PropertiesProviders",
                                pw::FromUtf8(std::filesystem::canonical(HSA_TEST_PROVIDER).string()));
  hsa::Owned<hsaElmdscr_freeAll> window;
  for (uint32_t position = 1; !window; ++position) {
    hsa::Owned<hsaElmdscr_freeAll> element;
    ASSERT_EQ(hsaElmdscr_read(element.Out(), position, hsaModelRef_getActive()), 0) << "no element " << kWindow;
    if (element->el.id == kWindow) *window.Out() = element.Release();
  }
  tarquen::testing::Rows rows(DataGroupListModel_create(false));
  // As the plug-in asks: overrides on, lengths in metres (1000 units of resolution per metre).
  EXPECT_EQ(VNIfcDataGroup_buildListModelFromDataGroup(rows.get(), window, true, 1000.0, false), 0);
  hsa::TheJournal().Clear();
  DataGroupListModel_dump(rows.get());
  std::string dump;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("console")) dump += e.Get("text");
  EXPECT_EQ(dump, ReadFile(kFixture));
  hsa::Session::Get().Reset();
}
