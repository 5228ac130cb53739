// Property providers: the libraries named by IFC_EXP_PropertiesProviders,
// loaded from trusted places only, with messages 244 to 247; their rows in the
// rows of an element's data groups.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/dl/library.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <scratch_folder.h>
#include <tarquen/TarquenApi.h>

#include "engine/DataGroupExport.h"
#include "engine/PropertiesProviders.h"
#include "testing/Rows.h"

using tarquen::testing::RowLines;
using tarquen::testing::Rows;
using Scratch = hsa::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// The three test libraries are resolved to canonical paths once, so the paths in the loader's
// journal and in the messages compare exactly with these; fs::canonical throws when a library is
// missing, which stops the test binary before any test runs.
const fs::path kProvider = fs::canonical(HSA_TEST_PROVIDER);
const fs::path kProviderNone = fs::canonical(HSA_TEST_PROVIDER_NONE);
const fs::path kProviderNoEntry = fs::canonical(HSA_TEST_PROVIDER_NO_ENTRY);

// 1: no data groups; 2: a door data group with a width and a supplier in the provider's set.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units":
  {"master": 2075, "storage": 2075, "uorPerStorage": 1000}, "elements": [
  {"id": 3101, "pos": 1, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]},
  {"id": 3201, "pos": 2, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D3201}", "instances": [{"catalogType": "Door", "catalogItem": "Wide"}],
     "values": {"ArchDoor/Dimensions/@width": "2500", "Pset_HsaTestProvider/@Supplier": "Old Supplies"}}}]}],
  "catalog": {"types": [{"name": "Door", "items": [{"name": "Wide", "values": {}}],
     "definitions": [{"name": "ArchDoor"}, {"name": "Pset_HsaTestProvider"}]}],
   "definitions": {
    "ArchDoor": {"displayName": "Door", "items": [
      {"xpath": "ArchDoor/Dimensions/@width", "dataType": "bWorkingUnitsType", "displayName": "Width"}]},
    "Pset_HsaTestProvider": {"displayName": "Pset_HsaTestProvider", "items": [
      {"xpath": "Pset_HsaTestProvider/@Supplier", "dataType": "string", "displayName": "Supplier"}]}}}})";

// Each test starts on a fresh session with the design loaded and the providers variable undefined.
// Descriptors read through Element are kept in m_elements until the next restart or teardown. A
// test that changes the current folder stores the old one in m_cwd.
class PropertiesProviders : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  // Teardown mirrors Restart: elements are freed, then the folder is restored, then the session is
  // reset.
  void TearDown() override {
    FreeElements();
    // m_cwd is set only by a test that changes the current folder; an empty path means there is
    // nothing to restore.
    if (!m_cwd.empty()) fs::current_path(m_cwd);
    hsa::Session::Get().Reset();
  }
  // A new host session (the providers are read once per session) on the design, with the
  // provider's folder as application folder and the variable defined when given.
  void Restart(const std::optional<std::wstring>& providers = std::nullopt) {
    // Descriptors from the previous session are freed before Reset. The design is then reloaded,
    // so positions 1 and 2 exist again in every case.
    FreeElements();
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
    // Bare provider names are looked up in the application folder, which is the folder of the real
    // test provider, not the current folder.
    hsa::Session::Get().DefineCfg(L"VNDIR_HSAAPPS", W(kProvider.parent_path()));
    // With std::nullopt the variable stays undefined, which is the case
    // UndefinedVariableGivesNoStepsAndNoMessageOnEveryCall relies on.
    if (providers) hsa::Session::Get().DefineCfg(L"IFC_EXP_PropertiesProviders", *providers);
    // The journal is cleared last, so Shown and Loaded report only what the test itself triggers
    // after setup.
    hsa::TheJournal().Clear();
  }
  // A nonzero read status is recorded as a failure, but the pointer is still kept, so even a
  // failed read is later passed to hsaElmdscr_freeAll.
  KCElementDescr* Element(uint32_t position) {
    KCElementDescr* e = nullptr;
    EXPECT_EQ(hsaElmdscr_read(&e, position, hsaModelRef_getActive()), 0);
    m_elements.push_back(e);
    return e;
  }
  void FreeElements() {
    // hsaElmdscr_freeAll takes the slot by address, so each stored pointer is bound by reference.
    for (KCElementDescr*& e : m_elements) hsaElmdscr_freeAll(&e);
    m_elements.clear();
  }
  // The path goes through its narrow string, taken as UTF-8, to the wide text that the session's
  // configuration calls take.
  static std::wstring W(const fs::path& path) { return pw::FromUtf8(path.string()); }
  // The messages shown, as "priority: text", with " [details]" when there are any.
  static std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre")) {
      // For example, an entry of priority 10 with brief "X" and details "Y" becomes "10: X [Y]";
      // without details it is "10: X".
      std::string line = std::to_string(e.Number("priority")) + ": " + e.Get("brief");
      if (!e.Get("details").empty()) line.append(" [").append(e.Get("details")).append("]");
      out.push_back(line);
    }
    return out;
  }
  // The paths the loader opened.
  static std::vector<std::string> Loaded() {
    std::vector<std::string> out;
    // Only entries whose result is "loaded" count. A name that is never opened leaves no path, so
    // the "planted" and relative-path cases expect an empty list.
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("library"))
      if (e.Get("result") == "loaded") out.push_back(e.Get("path"));
    return out;
  }

  // Every descriptor handed out by Element; FreeElements frees them together.
  std::vector<KCElementDescr*> m_elements;
  fs::path m_cwd;
};

}  // namespace

TEST_F(PropertiesProviders, NamesAreLoadedFromTrustedPlacesOnlyWithTheirMessages) {
  // The current folder holds copies of the provider, under its own name and another one.
  Scratch here("providers-cwd");
  // One copy has the provider's own file name and one has a name found nowhere else. The first
  // case checks that the bare name still loads kProvider and not this copy. The "planted" case
  // checks that a name only the current folder holds is not found.
  fs::copy_file(kProvider, here.Path() / kProvider.filename());
  fs::copy_file(kProvider, here.Path() / "libplanted.so");
  // The old folder is saved before the change, so TearDown restores it even when an expectation
  // fails later.
  m_cwd = fs::current_path();
  fs::current_path(here.Path());

  const std::string provider = kProvider.string(), none = kProviderNone.string(), noEntry = kProviderNoEntry.string();
  struct Case {
    const char* name;
    std::wstring value;
    // steps is what PropertiesProviders_addRows returns. In these cases it is 3 for each provider
    // that loads and gives a provider: 3 for one, 6 for the two of the trimmed list. rows stays 2
    // there because the second provider updates the rows rather than adding to them.
    int steps;
    size_t rows;
    std::vector<std::string> messages;
    std::vector<std::string> loaded;
  };
  const Case cases[] = {
      {"a bare name from the application folder, not the copy in the current folder; three properties, one "
       "incomplete",
       L"hsatestprovider",
       3,
       2,
       {"12: Load hsatestprovider"},
       {provider}},
      {"names trimmed, an empty one skipped without a message; the second provider updates the rows",
       L" hsatestprovider ,, hsatestprovider\t",
       6,
       2,
       {"12: Load hsatestprovider", "12: Load hsatestprovider"},
       {provider, provider}},
      {"a name only the current folder holds",
       L"planted",
       0,
       0,
       {"12: Load planted",
        "10: Failed to load IFC export properties provider planted [planted: not found in the application folder]"},
       {}},
      {"a relative path",
       L"./libhsatestprovider.so",
       0,
       0,
       {"12: Load ./libhsatestprovider.so",
        "10: Failed to load IFC export properties provider ./libhsatestprovider.so [./libhsatestprovider.so: a "
        "relative path is not loaded (give a full path or a bare name)]"},
       {}},
      {"a full path, then a library whose entry gives no provider and one without the entry",
       pw::FromUtf8(provider + "," + none + "," + noEntry),
       3,
       2,
       {"12: Load " + provider, "12: Load " + none,
        "10: Failed to create IFC export properties provider by CreateProvider from " + none, "12: Load " + noEntry,
        "10: Can not get address of CreateProvider from " + noEntry + " [" + noEntry +
            ": undefined symbol: CreateProvider]"},
       {provider, none, noEntry}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts the session, so the variable is read and the libraries are loaded anew,
    // as on the first call of a session.
    Restart(c.value);
    Rows rows(hsaListModel_create(7));
    // Element 1 has no data groups, so every row in the list comes from providers.
    EXPECT_EQ(PropertiesProviders_addRows(rows.get(), Element(1), 1.0), c.steps);
    EXPECT_EQ(static_cast<size_t>(hsaListModel_getRowCount(rows.get())), c.rows);
    EXPECT_EQ(Shown(), c.messages);
    EXPECT_EQ(Loaded(), c.loaded);
    // Loaded once per session: the next element loads nothing and shows nothing.
    hsa::TheJournal().Clear();
    Rows again(hsaListModel_create(7));
    EXPECT_EQ(PropertiesProviders_addRows(again.get(), Element(1), 1.0), c.steps);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(Loaded().empty());
  }
}

TEST_F(PropertiesProviders, UndefinedVariableGivesNoStepsAndNoMessageOnEveryCall) {
  for (int call = 0; call < 2; ++call) {
    Rows rows(hsaListModel_create(7));
    // With the variable undefined at the first read, the call returns 0 steps and adds no rows, on
    // both passes of the loop.
    EXPECT_EQ(PropertiesProviders_addRows(rows.get(), Element(1), 1.0), 0);
    EXPECT_EQ(hsaListModel_getRowCount(rows.get()), 0);
    // Defined after the first read of the session: not seen.
    hsa::Session::Get().DefineCfg(L"IFC_EXP_PropertiesProviders", L"hsatestprovider");
  }
  // Neither pass produced a message or a library entry, so the value defined after the first call
  // was never read in this session.
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(hsa::TheJournal().OfKind("library").empty());
}

TEST_F(PropertiesProviders, ProviderRowsComeLastInTheDataGroupRows) {
  struct Case {
    const char* name;
    bool provider;
    uint32_t position;  // 0: no element
    int result;
    std::vector<std::string> lines;
  };
  // The status 32768 is expected when there are neither data-group rows nor provider rows: element
  // 1 without a provider, and a null element. Otherwise the status is 0. On element 2 the
  // provider's Supplier takes the place of "Old Supplies" in the existing row, and its Length is
  // appended last, taking the row's type and item but no guid.
  const Case cases[] = {
      {"no data groups, no provider: failure, table unchanged", false, 1, 32768, {}},
      {"no data groups, a provider: its catalog type and item on an empty table",
       true,
       1,
       0,
       {"HsaTestType|Default|Supplier|HSA Test Supplies|string|Pset_HsaTestProvider|",
        "HsaTestType|Default|Length|2.5|bWorkingUnitsType|Pset_HsaTestProvider|"}},
      {"data-group rows keep their type and item; the provider's supplier replaces the row's value",
       true,
       2,
       0,
       {"Door|Wide|Width|2.500000|bWorkingUnitsType|Door|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D3201}",
        "Door|Wide|Supplier|HSA Test Supplies|string|Pset_HsaTestProvider|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D3201}",
        "Door|Wide|Length|2.5|bWorkingUnitsType|Pset_HsaTestProvider|"}},
      {"no element: the provider has nothing for it", true, 0, 32768, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The provider is named only when the case asks for it, so the first case shows the data-group
    // builder alone.
    Restart(c.provider ? std::optional<std::wstring>(L"hsatestprovider") : std::nullopt);
    Rows rows(hsaListModel_create(7));
    EXPECT_EQ(VNIfcDataGroup_buildListModelFromDataGroup(rows.get(), c.position ? Element(c.position) : nullptr, false,
                                                         1000.0, false),
              c.result);
    EXPECT_EQ(RowLines(rows.get()), c.lines);
  }
}

TEST_F(PropertiesProviders, LastErrorTextOfTheLoader) {
  // The same CString is reused across the three calls; the empty result for an error code with no
  // text shows that earlier text is replaced, not appended to.
  CString text;
  SetLastError(ERROR_SUCCESS);
  FormatLastErrorText(text);
  EXPECT_EQ(pw::ToUtf8(text.GetString()), "The operation completed successfully.");
  SetLastError(ERROR_MOD_NOT_FOUND);
  FormatLastErrorText(text);
  EXPECT_EQ(pw::ToUtf8(text.GetString()), "The specified module could not be found.");
  SetLastError(4242);  // no text for it
  FormatLastErrorText(text);
  EXPECT_TRUE(text.IsEmpty());
}
