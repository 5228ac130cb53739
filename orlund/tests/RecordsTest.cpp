// The published records: the layout the dialogs bind to, the defaults, the export variables read
// at start-up and the export context.
#include <cmath>
#include <cstring>
#include <vector>

#include <hsa/framework/ids.h>
#include <orlund/ExportContext.h>
#include <orlund/Plugin.h>
#include <orlund/Records.h>

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;

// Handed to RegisterApp below as the app's entry point. It ignores its arguments and only opens
// the property-set dialog, so the property-set bindings have an open dialog to set items on, as
// the two key-ins give the export and import bindings.
void OpenPropertySetDialog(int, wchar_t**) { hsaDialog_open(kVNIfcPropertySetDialog); }

class Records : public PluginFixture {
 protected:
  // Runs the base set-up first and stops if it failed fatally, so nothing is defined or started on
  // a half-built fixture.
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    // Defined before the start because the start-up reads it. The default application name checked
    // in DefaultsOfAFreshStart is this product name followed by the version.
    Define(L"_KRCD_PRODUCT_NAME", L"HSA Host");
    StartNormally();
  }
};

// One dialog item and the byte range [offset, offset + width) of the record field it should write.
// The width follows the field's type: 1 for a byte flag, 4 for an int, 8 for a double, and two
// bytes per char16_t for text. For example, applicationName is 102 bytes, which is 50 characters
// plus the terminator.
struct Binding {
  int dialog;
  const char* itemType;
  int itemId;
  // The text set on the item headless. It has to differ from the field's current content, or the
  // changed check below fails.
  std::wstring value;
  size_t offset;
  size_t width;
};

// Every bound item of the dialogs against the records' layout: setting an item headless changes
// exactly the bytes of its field.
TEST_F(Records, DialogItemsChangeExactlyTheirFieldsBytes) {
  // The export dialog's items. A text width such as 62 bytes is 31 char16_t, and 2048 bytes is
  // 1024.
  std::vector<Binding> exportItems = {
      {1, "Text", 1, L"c:/x/y.ifc", offsetof(exportinfo, outputPath), 2048},
      {1, "MultilineText", 1, L"a comment", offsetof(exportinfo, comment), 512},
      {1, "OptionButton", 1, L"4", offsetof(exportinfo, viewDefinition), 4},
      {1, "OptionButton", 2, L"1", offsetof(exportinfo, ifcVersion), 4},
      {1, "Toggle", 1, L"0", offsetof(exportinfo, compress), 1},
      {1, "Toggle", 2, L"0", offsetof(exportinfo, spaces3D), 1},
      {1, "Toggle", 3, L"1", offsetof(exportinfo, overrideDataGroups), 1},
      {1, "Toggle", 4, L"8", offsetof(exportinfo, zip), 4},
      {1, "Toggle", 5, L"1", offsetof(exportinfo, dataGroupGuid), 1},
      {1, "Toggle", 6, L"1", offsetof(exportinfo, useGcs), 1},
      {1, "Toggle", 7, L"1", offsetof(exportinfo, logProblemElements), 1},
      {1, "Toggle", 8, L"1", offsetof(exportinfo, optimise), 4},
      {1, "Toggle", 10, L"1", offsetof(exportinfo, cobieSpreadsheet), 4},
      {1, "Toggle", 11, L"1", offsetof(exportinfo, spreadsheetOption1), 4},
      {1, "Toggle", 12, L"1", offsetof(exportinfo, spreadsheetOption2), 4},
      {1, "Text", 2, L"c:/x/y.xlsx", offsetof(exportinfo, spreadsheetPath), 2048},
      {1, "Scale", 14, L"1000", offsetof(exportinfo, toleranceScale), 8},
      {1, "Scale", 15, L"250", offsetof(exportinfo, toleranceShown), 8},
      {1, "Text", 3, L"12.5", offsetof(exportinfo, maxFacetLength), 8},
      {1, "Text", 4, L"Designer", offsetof(exportinfo, applicationName), 102},
      {1, "Text", 5, L"Writer", offsetof(exportinfo, authorText), 62},
      {1, "Text", 6, L"Firm", offsetof(exportinfo, organizationText), 62},
      {1, "Text", 7, L"Signed", offsetof(exportinfo, authorization), 62},
      {1, "Text", 8, L"House", offsetof(exportinfo, projectName), 130},
      {1, "Text", 9, L"Main", offsetof(exportinfo, buildingName), 62},
      {1, "Text", 10, L"Plot", offsetof(exportinfo, siteName), 130},
      {1, "Text", 18, L"4", offsetof(exportinfo, role), 4},
  };
  // The person's text fields, in the order of dialog items 11 to 17.
  const size_t person[] = {offsetof(exportinfo, firstName),    offsetof(exportinfo, lastName),
                           offsetof(exportinfo, organization), offsetof(exportinfo, identifier),
                           offsetof(exportinfo, middleNames),  offsetof(exportinfo, prefixTitles),
                           offsetof(exportinfo, suffixTitles)};
  // k = 0..6 pairs item 11 + k with person[k], each field 62 bytes wide.
  for (int k = 0; k < 7; ++k) exportItems.push_back({1, "Text", 11 + k, L"Name", person[k], 62});
  // Each address block is taken as eight contiguous 130-byte fields.
  const size_t blocks[] = {offsetof(exportinfo, buildingAddress), offsetof(exportinfo, siteAddress),
                           offsetof(exportinfo, personAddress)};
  for (int b = 0; b < 3; ++b)
    for (int k = 0; k < 8; ++k)
      exportItems.push_back({1, "Text", 20 + 10 * b + k, L"Street 1", blocks[b] + 130u * k, 130});
  // The five telecom entries, items 50 to 54, at 130-byte steps from telecom.
  for (int k = 0; k < 5; ++k)
    exportItems.push_back({1, "Text", 50 + k, L"0123", offsetof(exportinfo, telecom) + 130u * k, 130});

  // The import record. Its path field is 2052 bytes wide, unlike the export's 2048.
  const std::vector<Binding> importItems = {
      {2, "Text", 1, L"c:/in/a.ifc", offsetof(importinfo, filePath), 2052},
      {2, "Toggle", 1, L"1", offsetof(importinfo, frameOption), 1},
      {2, "Toggle", 2, L"8", offsetof(importinfo, materialForPartFamily), 4},
      {2, "Toggle", 3, L"8", offsetof(importinfo, partFamilySymbology), 4},
      {2, "Toggle", 4, L"8", offsetof(importinfo, ifcOverride), 4},
      {2, "Toggle", 5, L"8", offsetof(importinfo, ignoreStorey), 4},
      {2, "Text", 2, L"77", offsetof(importinfo, debugOnlyEntityId), 4},
      {2, "Text", 3, L"8", offsetof(importinfo, debugEntityIdAsPart), 4},
  };
  const std::vector<Binding> propertySetItems = {
      {4, "Text", 4, L"Width", offsetof(propertysetinfo, name), 512},
      {4, "Text", 5, L"IfcLengthMeasure(0.9)", offsetof(propertysetinfo, value), 512},
  };

  // Opens the export and import dialogs so that Set below finds their items.
  ASSERT_TRUE(Keyin(L"ifc export"));
  ASSERT_TRUE(Keyin(L"ifc import"));
  hsa::Session::Get().RegisterApp(L"dialogs", nullptr, OpenPropertySetDialog, nullptr,
                                  pw::FromUtf8(std::string(HSA_APPS_DIR) + "/Orlund.rsc"));
  // Pairs each list of bindings with the global record it writes. The record is seen as raw bytes,
  // so every byte can be compared.
  struct Record {
    const std::vector<Binding>& items;
    unsigned char* bytes;
    size_t size;
  } records[] = {{exportItems, reinterpret_cast<unsigned char*>(&g_exportInfo), sizeof g_exportInfo},
                 {importItems, reinterpret_cast<unsigned char*>(&g_importInfo), sizeof g_importInfo},
                 {propertySetItems, reinterpret_cast<unsigned char*>(&g_propertySetInfo), sizeof g_propertySetInfo}};
  for (const Record& r : records)
    for (const Binding& b : r.items) {
      // Labels any failure with the item and dialog being checked.
      SCOPED_TRACE(std::string(b.itemType) + " " + std::to_string(b.itemId) + " of dialog " + std::to_string(b.dialog));
      // The snapshot is taken before each Set, so each binding is judged only by its own change.
      // Earlier bindings may already have changed other fields.
      const std::vector<unsigned char> before(r.bytes, r.bytes + r.size);
      // A refused Set stops the test and prints the dialog manager's last error.
      ASSERT_TRUE(hsa::Session::Get().Dialogs().Set(b.dialog, b.itemType, b.itemId, b.value))
          << hsa::Session::Get().Dialogs().LastError();
      bool changed = false;
      // Scans the whole record. Any changed byte outside the binding's range fails and prints its
      // index. For Text 1 of dialog 1, only bytes outputPath to outputPath + 2047 may differ.
      for (size_t k = 0; k < r.size; ++k) {
        if (before[k] == r.bytes[k]) continue;
        changed = true;
        ASSERT_TRUE(k >= b.offset && k < b.offset + b.width) << "byte " << k;
      }
      // At least one byte must change. A binding that writes nothing, or writes a value equal to
      // the current one, fails here.
      EXPECT_TRUE(changed);
    }
}

TEST_F(Records, DefaultsOfAFreshStart) {
  const exportinfo& e = g_exportInfo;
  const struct {
    std::wstring actual;
    std::wstring expected;
  } texts[] = {
      {VNIfcText_get(e.outputPath), W("out/house.ifc")},
      {VNIfcText_get(e.applicationName), L"HSA Host10.12.00.45"},
      {VNIfcText_get(e.authorText), L"Author"},
      {VNIfcText_get(e.organizationText), VNIfcApp_loadMessage(76)},
      {VNIfcText_get(e.authorization), L"Administrator"},
      {VNIfcText_get(e.comment), L"Comments"},
      {VNIfcText_get(e.projectName), L"Project"},
      {VNIfcText_get(e.buildingName), L"Building"},
      {VNIfcText_get(e.siteName), L"Site"},
      {VNIfcText_get(e.firstName), VNIfcApp_loadMessage(85)},
      {VNIfcText_get(e.lastName), VNIfcApp_loadMessage(86)},
      {VNIfcText_get(e.organization), VNIfcApp_loadMessage(89)},
      {VNIfcText_get(e.identifier), L""},
      {VNIfcText_get(e.middleNames), L""},
      {VNIfcText_get(e.prefixTitles), L""},
      {VNIfcText_get(e.suffixTitles), L""},
      {VNIfcText_get(e.telecom[VNIfcTelecom_email]), VNIfcApp_loadMessage(77)},
      {VNIfcText_get(e.telecom[VNIfcTelecom_telephone]), VNIfcApp_loadMessage(78)},
      {VNIfcText_get(e.personAddress.fields[VNIfcAddress_country]), VNIfcApp_loadMessage(79)},
      {VNIfcText_get(e.personAddress.fields[VNIfcAddress_postalCode]), VNIfcApp_loadMessage(80)},
      {VNIfcText_get(e.personAddress.fields[VNIfcAddress_town]), VNIfcApp_loadMessage(81)},
      {VNIfcText_get(e.personAddress.fields[VNIfcAddress_region]), VNIfcApp_loadMessage(82)},
      {VNIfcText_get(e.personAddress.fields[VNIfcAddress_line1]), VNIfcApp_loadMessage(83)},
      {VNIfcText_get(e.personAddress.fields[VNIfcAddress_line2]), VNIfcApp_loadMessage(84)},
      {VNIfcText_get(e.spreadsheetPath), L""},
      {VNIfcText_get(e.siteAddress.fields[VNIfcAddress_town]), L""},
  };
  for (const auto& t : texts) {
    EXPECT_EQ(t.actual, t.expected);
    // rfind at position 0 only matches a prefix. Both sides of the EXPECT_EQ come from the same
    // loader, so only this check shows that each loaded message resolved to real text.
    EXPECT_NE(t.expected.rfind(L"Message ", 0), 0u) << "a message without text";
  }
  EXPECT_EQ(e.maxFacetLength, 0.0);
  // Matches the tolerance that toleranceOfScale gives for the default scale position in
  // ToleranceAndScalePosition.
  EXPECT_EQ(e.toleranceShown, 1000.0);
  EXPECT_EQ(e.toleranceScale, kVNIfcDefaultScalePosition);
  EXPECT_EQ(e.zip, 0);
  EXPECT_EQ(e.role, 0);
  EXPECT_EQ(e.viewDefinition, 0);
  // With IFC_VERSION undefined, the default is 2, the same as after the start-up configuration in
  // the test below.
  EXPECT_EQ(e.ifcVersion, 2);
  EXPECT_EQ(e.compress, 1);  // undefined IFC_EXP_COMPRESS and IFC_EXP_3DSPACES are on
  EXPECT_EQ(e.spaces3D, 1);
  // A fresh start leaves the import and property-set records byte-equal to value-initialised
  // records.
  const importinfo zeroImport{};
  EXPECT_EQ(std::memcmp(&g_importInfo, &zeroImport, sizeof zeroImport), 0);
  const propertysetinfo zeroPropertySet{};
  EXPECT_EQ(std::memcmp(&g_propertySetInfo, &zeroPropertySet, sizeof zeroPropertySet), 0);
  // The reserved bytes hold zero.
  for (size_t k :
       {offsetof(exportinfo, reserved1B), offsetof(exportinfo, reservedC8A), offsetof(exportinfo, reserved251C)})
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&e)[k], 0) << k;
}

TEST_F(Records, IfcVersionDefaultFollowsTheVariableUntilTheStartUpConfiguration) {
  const struct {
    const wchar_t* value;  // null: undefined
    int32_t version;
  } cases[] = {{L"2x", 0}, {L"2X2", 1}, {L"2x3", 2}, {L"4", 2}, {nullptr, 2}};
  for (const auto& c : cases) {
    if (c.value)
      Define(L"IFC_VERSION", c.value);
    else
      Undefine(L"IFC_VERSION");
    // Rebuilds the defaults, which reread IFC_VERSION.
    VNIfcPrefs_setDefaults();
    EXPECT_EQ(g_exportInfo.ifcVersion, c.version) << (c.value ? pw::ToUtf8(c.value) : "undefined");
    // Whatever the variable gave, reading the start-up configuration leaves 2 in every case. The
    // variable's choice lasts only until then.
    VNIfcPrefs_readExportConfig();
    EXPECT_EQ(g_exportInfo.ifcVersion, 2);
  }
}

TEST_F(Records, StartUpConfigurationFlags) {
  const wchar_t* names[] = {L"IFC_EXP_COMPRESS", L"IFC_EXP_3DSPACES", L"IFC_EXP_OVRDG", L"IFC_EXP_USEGCS"};
  // In the same order as names, so index k pairs a variable with its field.
  const uint8_t* fields[] = {&g_exportInfo.compress, &g_exportInfo.spaces3D, &g_exportInfo.overrideDataGroups,
                             &g_exportInfo.useGcs};
  const struct {
    const wchar_t* value;  // null: undefined
    uint8_t expected[4];
  } cases[] = {
      {nullptr, {1, 1, 0, 0}}, {L"0.4", {0, 0, 0, 0}}, {L"-1", {1, 1, 1, 1}},
      {L"0.6", {1, 1, 1, 1}},  {L"yes", {0, 0, 0, 0}}, {L"", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Every case gives the same value to all four variables at once.
    for (const wchar_t* name : names) {
      if (c.value)
        Define(name, c.value);
      else
        Undefine(name);
    }
    VNIfcPrefs_readExportConfig();
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(*fields[k], c.expected[k])
          << pw::ToUtf8(names[k]) << " = " << (c.value ? pw::ToUtf8(c.value) : "undefined");
  }
  // The facet length is read as a number that keeps its fraction.
  Define(L"IFC_EXP_MAXFACETLENGTH", L"250.5");
  VNIfcPrefs_readExportConfig();
  EXPECT_EQ(g_exportInfo.maxFacetLength, 250.5);
}

TEST_F(Records, ApplicationNameFromTheSystemVariableOrTheProduct) {
  // Exactly fills the 50 characters of the application name.
  const std::wstring fifty(50, L's');
  const struct {
    const wchar_t* system;  // null: undefined
    std::wstring expected;
  } cases[] = {
      {L"Tallbrook Designer", L"Tallbrook Designer"},
      {L"", L"HSA Host10.12.00.45"},  // empty counts as undefined
      {nullptr, L"HSA Host10.12.00.45"},
  };
  // An empty IFC_EXP_SYSTEM gives the same product-and-version name as an undefined one.
  for (const auto& c : cases) {
    if (c.system)
      Define(L"IFC_EXP_SYSTEM", c.system);
    else
      Undefine(L"IFC_EXP_SYSTEM");
    VNIfcPrefs_readExportConfig();
    EXPECT_EQ(VNIfcText_get(g_exportInfo.applicationName), c.expected);
  }
  // A longer system name is cut at the field's 50 characters; the product name and version at 49.
  Define(L"IFC_EXP_SYSTEM", fifty + L"tail");
  VNIfcPrefs_readExportConfig();
  EXPECT_EQ(VNIfcText_get(g_exportInfo.applicationName), fifty);
  Undefine(L"IFC_EXP_SYSTEM");
  Define(L"_KRCD_PRODUCT_NAME", fifty);
  VNIfcPrefs_readExportConfig();
  // A 50-character product name is cut to its first 49 characters, so none of the version is left.
  EXPECT_EQ(VNIfcText_get(g_exportInfo.applicationName), fifty.substr(0, 49));
}

TEST_F(Records, ToleranceAndScalePosition) {
  // The default position maps to a tolerance of 1000, within rounding.
  EXPECT_NEAR(VNIfcExport_toleranceOfScale(kVNIfcDefaultScalePosition), 1000.0, 1e-9);
  EXPECT_DOUBLE_EQ(VNIfcExport_toleranceOfScale(1000.0), 5000.0);
  // The inverse maps 1000 back to the default position, so the two functions round-trip there.
  EXPECT_NEAR(VNIfcExport_scaleOfTolerance(1000.0), kVNIfcDefaultScalePosition, 1e-9);
}

TEST_F(Records, TextFieldsAreBoundedAndTerminated) {
  // Five units hold at most four characters and the terminator.
  char16_t field[5];
  // Filled with 0xFF so that a missing terminator or a stray write would show.
  std::memset(field, 0xFF, sizeof field);
  VNIfcText_set(field, L"abcdefgh");
  EXPECT_EQ(VNIfcText_get(field), L"abcd");
  // Even a too-long text is terminated in the last unit.
  EXPECT_EQ(field[4], 0);
  // A character outside the basic plane is never split.
  VNIfcText_set(field, L"abc\U0001F600");
  EXPECT_EQ(VNIfcText_get(field), L"abc");
  // Here the pair fits at indices 2 and 3, with the terminator at 4.
  VNIfcText_set(field, L"ab\U0001F600");
  EXPECT_EQ(VNIfcText_get(field), L"ab\U0001F600");
  // An unterminated field is read up to its end, no further.
  for (char16_t& c : field) c = u'x';
  // With no terminator, reading stops at the array's five units.
  EXPECT_EQ(VNIfcText_get(field), L"xxxxx");
}

TEST_F(Records, ExportContextDefaultsAndSetters) {
  // Takes a context from the bounded pool checked in the last test.
  VNIfcExportContext* context = VNIfcExporter_createContext();
  ASSERT_NE(context, nullptr);
  VNIfcExportSettings* s = VNIfcExporter_getSettings(context);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->maxFacetLength, 0.0);
  EXPECT_EQ(s->tolerance, 1000.0);
  EXPECT_FALSE(s->spaces3D || s->overrideDataGroups || s->zip || s->useGcs || s->logProblemElements);
  EXPECT_TRUE(s->useDataGroupGuid);
  // The schema default, 2, matches the export record's ifcVersion default.
  EXPECT_EQ(VNIfcExporter_getSchema(s), 2);
  EXPECT_TRUE(s->useModelView);
  EXPECT_NE(s->model, nullptr);
  EXPECT_NE(s->parser, nullptr);

  // Each setter returns 0 on success.
  EXPECT_EQ(VNIfcExporter_setTolerance(s, 5000.0), 0);
  EXPECT_EQ(VNIfcExporter_setMaxFacetLength(s, 20.0), 0);
  EXPECT_EQ(VNIfcExporter_setZip(s, true), 0);
  // The third argument drives useModelView, which becomes false below.
  EXPECT_EQ(VNIfcExporter_setSchema(s, 3, false), 0);
  EXPECT_EQ(s->tolerance, 5000.0);
  EXPECT_EQ(s->maxFacetLength, 20.0);
  EXPECT_TRUE(s->zip);
  EXPECT_EQ(VNIfcExporter_getSchema(s), 3);
  EXPECT_FALSE(s->useModelView);

  // A null text leaves its list null; a new call replaces the old lists.
  EXPECT_EQ(VNIfcExporter_setFileInfo(s, L"a.ifc", L"System", nullptr, L"Firm", L"", L"Note"), 0);
  EXPECT_STREQ(hsaVNWStringList_getFirst(s->texts[VNIfcExportText_outputPath]), L"a.ifc");
  // The third text, passed as null, leaves the author list null.
  EXPECT_EQ(s->texts[VNIfcExportText_author], nullptr);
  EXPECT_STREQ(hsaVNWStringList_getFirst(s->texts[VNIfcExportText_comment]), L"Note");
  EXPECT_EQ(VNIfcExporter_setFileInfo(s, L"b.ifc", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_STREQ(hsaVNWStringList_getFirst(s->texts[VNIfcExportText_outputPath]), L"b.ifc");
  // The second call passes a null comment, so the comment list from the first call is gone rather
  // than kept.
  EXPECT_EQ(s->texts[VNIfcExportText_comment], nullptr);

  // Freeing takes the pointer's address and nulls the caller's copy.
  EXPECT_EQ(VNIfcExporter_freeContext(&context), 0);
  EXPECT_EQ(context, nullptr);
}

TEST_F(Records, PersonAddressListsOnlyForFilledFields) {
  VNIfcExportContext* context = VNIfcExporter_createContext();
  ASSERT_NE(context, nullptr);
  VNIfcExportSettings* s = VNIfcExporter_getSettings(context);
  VNIfcAddressBlock block{};
  // Five entries of 65 char16_t, the 130 bytes each telecom entry takes in the export record.
  char16_t telecom[5][65] = {};

  // Only address line 2: the record is made, without postal or telecom lists.
  VNIfcText_set(block.fields[VNIfcAddress_line2], L"Second line");
  EXPECT_TRUE(VNIfcExporter_isAddressEmpty(&block));
  ASSERT_EQ(
      VNIfcExporter_setPersonInfo(s, L"Ada", L"Lovelace", nullptr, nullptr, nullptr, nullptr, nullptr, &block, telecom),
      0);
  ASSERT_NE(s->personAddress, nullptr);
  EXPECT_EQ(s->personAddress->postal, nullptr);
  EXPECT_EQ(s->personAddress->telecom, nullptr);
  EXPECT_STREQ(hsaVNWStringList_getFirst(s->texts[VNIfcExportText_lastName]), L"Lovelace");

  // A town and an e-mail: seven postal lists of fields 0, 1, 3, 4, 5, 6, 7 and five telecom lists.
  VNIfcText_set(block.fields[VNIfcAddress_town], L"London");
  VNIfcText_set(telecom[VNIfcTelecom_email], L"ada@example.org");
  ASSERT_EQ(
      VNIfcExporter_setPersonInfo(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &block, telecom),
      0);
  ASSERT_NE(s->personAddress->postal, nullptr);
  EXPECT_STREQ(hsaVNWStringList_getFirst(s->personAddress->postal[3]), L"London");
  for (int k = 0; k < kVNIfcPostalLists; ++k)
    EXPECT_NE(hsaVNWStringList_getFirst(s->personAddress->postal[k]), std::wstring(L"Second line")) << k;
  ASSERT_NE(s->personAddress->telecom, nullptr);
  EXPECT_STREQ(hsaVNWStringList_getFirst(s->personAddress->telecom[3]), L"ada@example.org");
  // The null first name clears the list set by nothing in this call. Each call replaces the text
  // lists, as setFileInfo does.
  EXPECT_EQ(s->texts[VNIfcExportText_firstName], nullptr);

  // Without a block no record.
  ASSERT_EQ(
      VNIfcExporter_setPersonInfo(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      0);
  // A null block removes the record made by the earlier calls.
  EXPECT_EQ(s->personAddress, nullptr);
  EXPECT_EQ(VNIfcExporter_freeContext(&context), 0);
}

TEST_F(Records, ContextCallsRefuseNullAndThePoolIsBounded) {
  EXPECT_EQ(VNIfcExporter_getSettings(nullptr), nullptr);
  EXPECT_EQ(VNIfcExporter_getSchema(nullptr), -1);
  // The setters and free all report the same nonzero status for a null argument.
  EXPECT_EQ(VNIfcExporter_setTolerance(nullptr, 1.0), 32768);
  EXPECT_EQ(VNIfcExporter_setUseGcs(nullptr, true), 32768);
  EXPECT_EQ(VNIfcExporter_setSchema(nullptr, 2, true), 32768);
  EXPECT_EQ(VNIfcExporter_setFileInfo(nullptr, L"", L"", L"", L"", L"", L""), 32768);
  EXPECT_EQ(VNIfcExporter_freeContext(nullptr), 32768);

  std::vector<VNIfcExportContext*> taken;
  for (int k = 0; k < kVNIfcContextPoolSize; ++k) {
    taken.push_back(VNIfcExporter_createContext());
    ASSERT_NE(taken.back(), nullptr) << k;
  }
  // Once all kVNIfcContextPoolSize contexts are taken, a further create returns null.
  EXPECT_EQ(VNIfcExporter_createContext(), nullptr);
  for (VNIfcExportContext*& c : taken) EXPECT_EQ(VNIfcExporter_freeContext(&c), 0);
  // Freeing the contexts returns their slots, so a create succeeds again.
  VNIfcExportContext* again = VNIfcExporter_createContext();
  EXPECT_NE(again, nullptr);
  VNIfcExporter_freeContext(&again);
}

}  // namespace
