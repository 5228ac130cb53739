// The preferences file: its folder, load and save, the checks of a stored image, the import
// overrides and debug values.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <hsa/core/resource.h>
#include <orlund/Plugin.h>
#include <orlund/Preferences.h>

#include "PluginFixture.h"

namespace {

namespace fs = std::filesystem;
using otest::PluginFixture;
using Image = std::vector<unsigned char>;

class Preferences : public PluginFixture {
 protected:
  // Found through ORLUND_PREFS, which DefineFolders points at the scratch "prefs" folder.
  std::wstring PrefsFile() const { return W("prefs/orlundprefs.rsc"); }

  // A preferences file holding `image` as its record (another size when the image has one).
  void WriteFile(const Image& image, uint32_t fileType = kVNIfcPrefsFileType) {
    // Creating the file with another type lets a test check that a file of the wrong kind is
    // rejected.
    ASSERT_EQ(hsaResource_createFile(PrefsFile().c_str(), L"test", fileType), 0);
    RscFileHandle file = nullptr;
    ASSERT_EQ(hsaResource_openFile(&file, PrefsFile().c_str(), HSA_RSC_READWRITE), 0);
    EXPECT_EQ(hsaResource_add(file, kVNIfcPrefsResourceType, kVNIfcPrefsResourceId, image.data(),
                              static_cast<uint32_t>(image.size())),
              0);
    hsaResource_closeFile(file);
  }
  // The record stored in the file, empty when there is none.
  Image ReadFile() const {
    RscFileHandle file = nullptr;
    if (hsaResource_openFile(&file, PrefsFile().c_str(), HSA_RSC_READ) != 0) return {};
    Image image;
    if (void* r = hsaResource_load(file, kVNIfcPrefsResourceType, kVNIfcPrefsResourceId)) {
      uint32_t size = 0;
      hsaResource_query(&size, r, HSA_RSC_QUERY_SIZE);
      image.assign(static_cast<unsigned char*>(r), static_cast<unsigned char*>(r) + size);
      hsaResource_free(r);
    }
    hsaResource_closeFile(file);
    return image;
  }
  // The layout the plug-in stores: the export image, then the import image, in a buffer of the
  // record's size.
  static Image Current() {
    Image image(kVNIfcPrefsRecordSize);
    std::memcpy(image.data(), &g_exportInfo, sizeof(exportinfo));
    std::memcpy(image.data() + sizeof(exportinfo), &g_importInfo, sizeof(importinfo));
    return image;
  }
  // Lets a test change stored export fields in place before writing the image out.
  static exportinfo& ExportPart(Image& image) { return *reinterpret_cast<exportinfo*>(image.data()); }
};

TEST_F(Preferences, SurviveARestart) {
  StartNormally();
  EXPECT_EQ(Messages(), std::vector<std::string>{});  // the start's message 54 was before the clear
  ASSERT_TRUE(fs::exists(Path("prefs/orlundprefs.rsc")));
  g_exportInfo.viewDefinition = VNIfcView_ifc4Reference;
  g_exportInfo.role = 4;
  VNIfcText_set(g_exportInfo.firstName, L"Ada");
  VNIfcText_set(g_exportInfo.personAddress.fields[VNIfcAddress_town], L"London");
  g_importInfo.ignoreStorey = 8;
  VNIfcText_set(g_importInfo.filePath, L"in/a.ifc");
  // Non-default values in both images and in a nested address field show that the whole record
  // round-trips.
  ASSERT_EQ(VNIfcPrefs_save(), 0);

  // The stored record is exactly the two images back to back.
  const Image saved = ReadFile();
  EXPECT_EQ(saved, Current());
  // The plug-in's record buffer holds the same bytes as the file after a save.
  EXPECT_EQ(std::memcmp(g_preferencesRecord, saved.data(), saved.size()), 0);

  // The reset drops all state in memory, so the values checked next can only come from the file.
  hsa::Session::Get().Reset();
  StartNormally();
  EXPECT_EQ(g_exportInfo.viewDefinition, VNIfcView_ifc4Reference);
  EXPECT_EQ(g_exportInfo.role, 4);
  EXPECT_EQ(VNIfcText_get(g_exportInfo.firstName), L"Ada");
  EXPECT_EQ(VNIfcText_get(g_exportInfo.personAddress.fields[VNIfcAddress_town]), L"London");
  EXPECT_EQ(g_importInfo.ignoreStorey, 8);
  EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), L"in/a.ifc");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Preferences, OutputPathOfTheSessionKeptSpreadsheetPathEmptied) {
  StartNormally();
  Image image = Current();
  VNIfcText_set(ExportPart(image).outputPath, L"stored/elsewhere.ifc");
  VNIfcText_set(ExportPart(image).spreadsheetPath, L"stored/sheet.xlsx");
  VNIfcText_set(ExportPart(image).comment, L"stored comment");
  WriteFile(image);
  hsa::Session::Get().Reset();
  StartNormally();
  // The output path is rebuilt from the session's output folder and the design's name, "house.plx"
  // becoming "house.ifc". The stored spreadsheet path is cleared, while other texts such as the
  // comment are used as stored.
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), W("out/house.ifc"));
  EXPECT_EQ(VNIfcText_get(g_exportInfo.spreadsheetPath), L"");
  EXPECT_EQ(VNIfcText_get(g_exportInfo.comment), L"stored comment");
}

TEST_F(Preferences, ARecordOfAnotherSizeIsIgnoredThenReplaced) {
  // A record of the wrong length is skipped without a message, and the defaults stay in force.
  WriteFile(Image(100, 0x41));
  StartNormally();
  EXPECT_EQ(VNIfcText_get(g_exportInfo.comment), L"Comments");
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(VNIfcPrefs_save(), 0);
  // The next save writes a record of the right size over it.
  EXPECT_EQ(ReadFile(), Current());
}

TEST_F(Preferences, AFileOfAnotherTypeIsMadeAnew) {
  Image image(kVNIfcPrefsRecordSize, 0);
  WriteFile(image, 1);
  LoadDesign();
  DefineFolders();
  ASSERT_TRUE(Start());
  // A file of the wrong type counts as no file: it is made again, and the information message 54
  // of a first load is reported.
  EXPECT_EQ(Messages(12), std::vector<std::string>{Text(54)});
  EXPECT_TRUE(ReadFile().empty());
  EXPECT_EQ(VNIfcText_get(g_exportInfo.comment), L"Comments");
}

TEST_F(Preferences, AStoredImageIsCheckedBeforeUse) {
  StartNormally();
  const Image good = Current();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    void (*damage)(exportinfo&, importinfo&, double, double);
    bool used;
  } cases[] = {
      {"texts without terminators",
       [](exportinfo& e, importinfo& i, double, double) {
         for (char16_t& c : e.comment) c = u'c';
         for (char16_t& c : e.outputPath) c = u'o';
         for (auto& field : e.telecom)
           for (char16_t& c : field) c = u't';
         for (char16_t& c : i.filePath) c = u'f';
       },
       true},
      {"NaN tolerance", [](exportinfo& e, importinfo&, double n, double) { e.toleranceScale = n; }, false},
      {"infinite facet length", [](exportinfo& e, importinfo&, double, double i) { e.maxFacetLength = i; }, false},
      {"view definition 9", [](exportinfo& e, importinfo&, double, double) { e.viewDefinition = 9; }, false},
      {"view definition -1", [](exportinfo& e, importinfo&, double, double) { e.viewDefinition = -1; }, false},
      {"IFC version 3", [](exportinfo& e, importinfo&, double, double) { e.ifcVersion = 3; }, false},
      {"all at once",
       [](exportinfo& e, importinfo&, double n, double) {
         for (char16_t& c : e.comment) c = u'c';
         e.toleranceShown = n;
         e.viewDefinition = 9;
       },
       false},
      {"sound: view 5, version 0",
       [](exportinfo& e, importinfo&, double, double) {
         e.viewDefinition = 5;
         e.ifcVersion = 0;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the good image with a marked site name; the site name later shows
    // whether the image was taken or the default "Site" kept.
    Image image = good;
    exportinfo e;
    importinfo i;
    std::memcpy(&e, image.data(), sizeof e);
    std::memcpy(&i, image.data() + sizeof e, sizeof i);
    VNIfcText_set(e.siteName, L"from the file");
    c.damage(e, i, nan, inf);
    std::memcpy(image.data(), &e, sizeof e);
    std::memcpy(image.data() + sizeof e, &i, sizeof i);
    WriteFile(image);
    // Resetting to defaults first means a rejected image leaves the default site name, whatever
    // the previous case loaded.
    VNIfcPrefs_setDefaults();
    hsa::TheJournal().Clear();
    ASSERT_EQ(VNIfcPrefs_load(), 0);
    EXPECT_EQ(VNIfcText_get(g_exportInfo.siteName), c.used ? L"from the file" : L"Site");
    if (c.used) {
      // Every text ends at its field's last character at the latest.
      EXPECT_EQ(g_exportInfo.comment[255], 0);
      EXPECT_EQ(g_exportInfo.telecom[4][64], 0);
      EXPECT_EQ(g_importInfo.filePath[1025], 0);
      EXPECT_LE(VNIfcText_get(g_exportInfo.comment).size(), 255u);
      EXPECT_TRUE(Messages().empty());
    } else {
      // A rejected image gives one warning (priority 11) naming the file. Non-finite numbers never
      // reach the settings.
      EXPECT_EQ(Messages(11), std::vector<std::string>{Text(kVNIfcMsgPreferencesDamaged, PrefsFile())});
      EXPECT_TRUE(std::isfinite(g_exportInfo.toleranceScale));
    }
  }
}

TEST_F(Preferences, FolderFromTheFirstVariableThatGivesOne) {
  LoadDesign();
  const struct {
    // An empty value counts as giving no folder, and the search moves on to the next variable.
    const wchar_t* own;    // ORLUND_PREFS, null undefined
    const wchar_t* vndir;  // VNDIR_PREFS
    const wchar_t* home;   // _KRCD_HOMEPREFS
    const wchar_t* path;   // null: none
  } cases[] = {
      {L"a/", L"b/", L"c/", L"a/orlundprefs.rsc"},
      {nullptr, L"b/", L"c/", L"b/orlundprefs.rsc"},
      {L"", L"b/", L"c/", L"b/orlundprefs.rsc"},
      {nullptr, nullptr, L"c/", L"c/orlundprefs.rsc"},
      {nullptr, nullptr, nullptr, nullptr},
      {L"d", nullptr, nullptr, L"dorlundprefs.rsc"},  // the folder as it stands
  };
  for (const auto& c : cases) {
    const std::pair<const wchar_t*, const wchar_t*> variables[] = {
        {L"ORLUND_PREFS", c.own}, {L"VNDIR_PREFS", c.vndir}, {L"_KRCD_HOMEPREFS", c.home}};
    for (const auto& [name, value] : variables) {
      if (value)
        Define(name, value);
      else
        Undefine(name);
    }
    std::wstring path;
    EXPECT_EQ(VNIfcPrefs_getFilePath(path), c.path != nullptr);
    if (c.path) {
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST_F(Preferences, WithoutFolderOrFileNothingIsWritten) {
  StartNormally();
  fs::remove(Path("prefs/orlundprefs.rsc"));
  hsa::TheJournal().Clear();
  // Only the load creates the file.
  EXPECT_EQ(VNIfcPrefs_save(), 32768);
  EXPECT_EQ(Messages(12), std::vector<std::string>{Text(55)});
  EXPECT_FALSE(fs::exists(Path("prefs/orlundprefs.rsc")));

  Undefine(L"ORLUND_PREFS");
  Undefine(L"VNDIR_PREFS");
  Undefine(L"_KRCD_HOMEPREFS");
  hsa::TheJournal().Clear();
  EXPECT_EQ(VNIfcPrefs_save(), 32768);
  EXPECT_EQ(Messages(12), std::vector<std::string>{Text(55)});
  hsa::TheJournal().Clear();
  // A load without a folder reports 55 as an error (priority 10), unlike the information message
  // of a save.
  EXPECT_EQ(VNIfcPrefs_load(), 32768);
  EXPECT_EQ(Messages(10), std::vector<std::string>{Text(55)});
}

TEST_F(Preferences, TheFirstLoadCreatesTheFile) {
  LoadDesign();
  DefineFolders();
  ASSERT_TRUE(Start());
  EXPECT_EQ(Messages(12), std::vector<std::string>{Text(54)});
  EXPECT_TRUE(fs::exists(Path("prefs/orlundprefs.rsc")));
  EXPECT_TRUE(ReadFile().empty());  // no record until the first save
}

TEST_F(Preferences, ToggleValues) {
  LoadDesign();
  const struct {
    const wchar_t* value;  // null: undefined
    int32_t from;
    int32_t to;
  } cases[] = {{L"0", 8, 0},   {L"1", 0, 8},  {L"2", 8, 8},    {L"2", 0, 0}, {L"yes", 8, 8},
               {L"yes", 0, 0}, {L" 1", 0, 8}, {nullptr, 8, 8}, {L"", 8, 8}};
  for (const auto& c : cases) {
    if (c.value)
      Define(L"ORLUND_PREF_IMP_IgnoreStorey", c.value);
    else
      Undefine(L"ORLUND_PREF_IMP_IgnoreStorey");
    int32_t field = c.from;
    VNIfcPrefs_getCfgToggle(L"ORLUND_PREF_IMP_IgnoreStorey", &field);
    EXPECT_EQ(field, c.to) << (c.value ? pw::ToUtf8(c.value) : "undefined") << " from " << c.from;
  }
}

TEST_F(Preferences, ImportOverridesAndDebugValuesAfterTheLoad) {
  StartNormally();
  g_importInfo.materialForPartFamily = 8;
  g_importInfo.partFamilySymbology = 0;
  // Already 8, so the "yes" defined below, which a toggle ignores, leaves it at 8.
  g_importInfo.ifcOverride = 8;
  g_importInfo.ignoreStorey = 8;
  ASSERT_EQ(VNIfcPrefs_save(), 0);
  Define(L"ORLUND_PREF_IMP_MaterialForPartfamilyList", L"0");
  Define(L"ORLUND_PREF_IMP_PartFamilySymbology", L"1");
  Define(L"ORLUND_PREF_IMP_IfcOverride", L"yes");
  Define(L"IFC_DBG_ImportEntityIdAsPart", L"1");
  Define(L"IFC_DBG_ImportOnlyEntityId", L"42");
  // The load applies the variables over the values just saved: materialForPartFamily goes from 8
  // to 0 and partFamilySymbology from 0 to 8. The debug values are read too, "1" giving 8 and "42"
  // read as a number.
  ASSERT_EQ(VNIfcPrefs_load(), 0);
  EXPECT_EQ(g_importInfo.materialForPartFamily, 0);
  EXPECT_EQ(g_importInfo.partFamilySymbology, 8);
  EXPECT_EQ(g_importInfo.ifcOverride, 8);
  EXPECT_EQ(g_importInfo.ignoreStorey, 8);
  EXPECT_EQ(g_debugEntityIdAsPart, 8);
  EXPECT_EQ(g_debugOnlyEntityId, 42);
  Undefine(L"IFC_DBG_ImportEntityIdAsPart");
  Undefine(L"IFC_DBG_ImportOnlyEntityId");
  // Unlike toggles, undefined debug variables reset their values to 0 instead of keeping them.
  VNIfcPrefs_applyImportOverrides();
  EXPECT_EQ(g_debugEntityIdAsPart, 0);
  EXPECT_EQ(g_debugOnlyEntityId, 0);
}

}  // namespace
