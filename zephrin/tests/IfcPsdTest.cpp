/*
 * Tests the cache of IFC property set definitions returned by CIfcPsd::GetCache. For a scheme and
 * set name it reads the set's XML file once and keeps its applicable classes and property
 * definitions. An IFC4 standard set can fall back to the IFC2x3 folders. The tests read the
 * cache's messages through the PsdTest helpers: Shown(12) lists the files loaded, Shown(10) the
 * not-found and failure texts, and MessageCentre gives each message's fields. Covered here are
 * value kinds, duplicates, scheme fallback, missing sets, unreadable and broken files, external
 * entities, FreeCache and copies.
 */
#include <zephrin/IfcPsd.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <hsa/xml/xml.h>

#include "PsdFixture.h"

using Corvane::IFC::CIfcPsd;
using Corvane::IFC::CMapping;
using Corvane::IFC::PsdPropertyDef;

namespace {

class IfcPsdTest : public ztest::PsdTest {
 protected:
  // Each helper goes through the shared cache, so a first call may read files and add messages.
  static const PsdPropertyDef& Def(CMapping::Scheme scheme, const wchar_t* set, const wchar_t* prop) {
    return CIfcPsd::GetCache()->GetPropertyDefinition(scheme, set, prop);
  }
  static std::vector<std::wstring> Classes(CMapping::Scheme scheme, const wchar_t* set) {
    std::vector<std::wstring> out;
    // Names are kept in the cache's order, duplicates included.
    for (const auto& entry : CIfcPsd::GetCache()->GetApplicableClasses(scheme, set).entries)
      out.push_back(entry.name.str());
    return out;
  }
  static bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first so the start given to compare can never underflow.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
};

// Each row names a property of Pset_KindsCommon with the property type and the data and unit types
// of its two columns. Every row must have currentColumn 0 and count as defined by the set's own
// file.
TEST_F(IfcPsdTest, EveryValueKindIsReadAsWritten) {
  struct Case {
    const wchar_t* property;
    const wchar_t* propertyType;
    const wchar_t* dataType0;
    const wchar_t* unitType0;
    const wchar_t* dataType1;
    const wchar_t* unitType1;
  };
  const Case cases[] = {
      {L"Width", L"IfcPropertySingleValue", L"IfcPositiveLengthMeasure", L"LENGTHUNIT", L"", L""},
      // A DataType without type attribute is a label.
      {L"Note", L"IfcPropertySingleValue", L"IfcLabel", L"", L"", L""},
      {L"Range", L"IfcPropertyBoundedValue", L"IfcThermodynamicTemperatureMeasure", L"THERMODYNAMICTEMPERATUREUNIT",
       L"", L""},
      {L"Owner", L"IfcPropertyReferenceValue", L"IfcPerson", L"", L"", L""},
      {L"Status", L"IfcPropertyEnumeratedValue", L"IfcPropertyEnumeratedValue", L"", L"", L""},
      // Written DefinedValue first: the element names, not their order, decide the columns.
      {L"PowerCurve", L"IfcPropertyTableValue", L"IfcPowerMeasure", L"POWERUNIT", L"IfcThermodynamicTemperatureMeasure",
       L"THERMODYNAMICTEMPERATUREUNIT"},
      {L"Layers", L"IfcPropertyListValue", L"IfcLabel", L"", L"", L""},
      // The single value is tried before the list value.
      {L"Mixed", L"IfcPropertySingleValue", L"IfcInteger", L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.property));
    const PsdPropertyDef& def = Def(CMapping::SchemeIfc4, L"Pset_KindsCommon", c.property);
    EXPECT_EQ(def.propertyType, c.propertyType);
    EXPECT_EQ(def.dataType[0], c.dataType0);
    EXPECT_EQ(def.unitType[0], c.unitType0);
    EXPECT_EQ(def.dataType[1], c.dataType1);
    EXPECT_EQ(def.unitType[1], c.unitType1);
    EXPECT_EQ(def.currentColumn, 0);
    EXPECT_TRUE(def.definedByPsd);
  }
  // Read once, with no message but the load.
  const auto info = Shown(12);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_TRUE(EndsWith(info[0], "Pset_KindsCommon.xml"));
  EXPECT_TRUE(Shown(10).empty());
}

TEST_F(IfcPsdTest, FirstDefinitionOfANameWinsAndIncompleteOnesAreSkipped) {
  EXPECT_EQ(Def(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Width").dataType[0], L"IfcPositiveLengthMeasure");
  // A PropertyDef without PropertyType defines nothing; the standard set then
  // asks the IFC2x3 file, which lacks it too.
  const PsdPropertyDef& none = Def(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"NoType");
  EXPECT_TRUE(none.propertyType.IsEmpty());
  EXPECT_TRUE(none.dataType[0].IsEmpty());
  // The miss is reported once, as a property not found.
  EXPECT_EQ(Shown(10), std::vector<std::string>{"Property definition for Pset_KindsCommon.NoType is not found"});
}

TEST_F(IfcPsdTest, ApplicableClassesKeepOrderAndDuplicatesAndDropTheirPath) {
  // IfcWall appears twice because the file lists it twice. readScheme 1 marks the set as read from
  // its own IFC4 file.
  EXPECT_EQ(Classes(CMapping::SchemeIfc4, L"Pset_KindsCommon"),
            (std::vector<std::wstring>{L"IfcWall", L"IfcSlab", L"IfcWall"}));
  EXPECT_EQ(CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, L"Pset_KindsCommon").readScheme, 1);
  // The IFC2x3 scheme reads its own file, with other classes.
  EXPECT_EQ(Classes(CMapping::SchemeIfc2x3, L"Pset_KindsCommon"), std::vector<std::wstring>{L"IfcWallStandardCase"});
  // Without ApplicableClasses container, class names count wherever they stand.
  EXPECT_EQ(Classes(CMapping::SchemeIfc4, L"Custom_Loose"), (std::vector<std::wstring>{L"IfcSpace", L"IfcZone"}));
  EXPECT_EQ(Def(CMapping::SchemeIfc4, L"Custom_Loose", L"Area").dataType[0], L"IfcAreaMeasure");
}

// The IFC4 entry borrows the IFC2x3 file. readScheme 0 and a false definedByPsd mark it as
// borrowed.
TEST_F(IfcPsdTest, FileOfTheOtherSchemeIsReadButDoesNotCountAsDefining) {
  // IFC4 finds the set only in the IFC2x3 folders.
  const CIfcPsd::IFCClasses& classes4 =
      CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, L"Pset_Only2x3");
  EXPECT_EQ(classes4.readScheme, 0);
  const PsdPropertyDef& def4 = Def(CMapping::SchemeIfc4, L"Pset_Only2x3", L"IsExternal");
  EXPECT_EQ(def4.dataType[0], L"IfcBoolean");
  EXPECT_FALSE(def4.definedByPsd);
  // IFC2x3 has its own entry, read again from its own folders.
  EXPECT_TRUE(Def(CMapping::SchemeIfc2x3, L"Pset_Only2x3", L"IsExternal").definedByPsd);
  // The IFC2x3 lookup loads the same file again, so there are two load messages.
  EXPECT_EQ(Shown(12).size(), 2u);
  // Import shares the IFC4 entry.
  EXPECT_EQ(&CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeImport, L"Pset_Only2x3"), &classes4);
  EXPECT_EQ(Shown(12).size(), 2u);
}

// The IFC4 file lacks Extra2x3, so it is taken from the IFC2x3 file with its unit. This gives no
// not-found message but is marked as not defined by the own file.
TEST_F(IfcPsdTest, StandardSetTakesAMissingPropertyFromTheOtherScheme) {
  const PsdPropertyDef& extra = Def(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Extra2x3");
  EXPECT_EQ(extra.dataType[0], L"IfcAreaMeasure");
  EXPECT_EQ(extra.unitType[0], L"AREAUNIT");
  EXPECT_FALSE(extra.definedByPsd);
  EXPECT_TRUE(Shown(10).empty());
  // The own file's definition stays its own.
  EXPECT_TRUE(Def(CMapping::SchemeIfc2x3, L"Pset_KindsCommon", L"Extra2x3").definedByPsd);
}

TEST_F(IfcPsdTest, MissingStandardSetIsReportedOncePerSchemeAndProperty) {
  // Four lookups of one missing property in a missing standard set.
  const PsdPropertyDef& a = Def(CMapping::SchemeIfc4, L"PSET_Absent", L"A");
  EXPECT_TRUE(a.propertyType.IsEmpty());
  Def(CMapping::SchemeIfc4, L"PSET_Absent", L"A");
  Def(CMapping::SchemeIfc2x3, L"PSET_Absent", L"A");
  Def(CMapping::SchemeIfc2x3, L"PSET_Absent", L"A");
  EXPECT_TRUE(CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, L"PSET_Absent").entries.empty());
  const std::string setMissing = "IFC property set definition for PSET_Absent is not found";
  const std::string propMissing = "Property definition for PSET_Absent.A is not found";
  // The set of each scheme is looked for once; the property once per scheme.
  EXPECT_EQ(Shown(10), (std::vector<std::string>{setMissing, setMissing, propMissing, propMissing}));
  EXPECT_TRUE(Shown(12).empty());
}

TEST_F(IfcPsdTest, MissingOwnSetIsSilent) {
  EXPECT_TRUE(CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, L"MySet").entries.empty());
  // readScheme -1 marks a set that no file supplied.
  EXPECT_EQ(CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, L"MySet").readScheme, -1);
  EXPECT_TRUE(Def(CMapping::SchemeIfc4, L"MySet", L"A").propertyType.IsEmpty());
  // For a set not counted as standard, nothing at all is reported.
  EXPECT_TRUE(ztest::MessageCentre().empty());
}

// A folder or a FIFO in a definition file's place is refused at once: nothing
// blocks, and no exception of the file layer leaves the call.
TEST_F(IfcPsdTest, WhatIsNoRegularFileIsRefusedAtOnce) {
  ztest::ScratchFolder folder("psd-special");
  std::filesystem::create_directory(folder.Path() / "Pset_Folder.xml");
  // A FIFO opened for reading waits for a writer, so it must be refused before any open.
  ASSERT_EQ(mkfifo((folder.Path() / "Pset_Pipe.xml").c_str(), 0600), 0);
  hsaSystem_defineCfgVar(L"IFCDIR_PSD4", folder.W().c_str());
  for (const wchar_t* set : {L"Pset_Folder", L"Pset_Pipe"}) {
    SCOPED_TRACE(ztest::U8(set));
    // Clearing the journal lets index 1 refer to this set's messages.
    hsa::TheJournal().Clear();
    EXPECT_TRUE(Def(CMapping::SchemeIfc4, set, L"Width").propertyType.IsEmpty());
    const std::string file = ztest::U8(set) + ".xml";
    const auto messages = ztest::MessageCentre();
    ASSERT_GE(messages.size(), 2u);
    // The brief joins folder and file with a backslash, while the details use the platform's path
    // join.
    EXPECT_EQ(messages[1].Get("brief"), "Failed to read from file " + folder.Path().string() + "\\" + file);
    EXPECT_EQ(messages[1].Get("details"), (folder.Path() / file).string() + ": not a regular file");
  }
}

TEST_F(IfcPsdTest, BrokenFilesKeepWhatWasReadAndSayWhy) {
  struct Case {
    const wchar_t* set;
    const char* detailsStart;          // the failure text
    std::vector<const wchar_t*> kept;  // properties read before the failure
    std::vector<const wchar_t*> lost;  // and after it
  };
  // Each row gives the set, how its failure text starts, the properties that must survive and
  // those that must not.
  const Case cases[] = {
      {L"Pset_BrokenUnit", "Attribute type not found in <UnitType", {L"Span"}, {L"Load", L"After"}},
      {L"Pset_UnknownKind", "Unknown node type: <PropertyType>", {}, {L"Odd"}},
      {L"Pset_TableWithoutDefining", "DefiningValue not found in <TypePropertyTableValue>", {}, {L"Curve"}},
      {L"Pset_ListWithoutValue", "ListValue not found in <TypePropertyListValue", {}, {L"Items"}},
      {L"Pset_Malformed", "line ", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.set));
    hsa::TheJournal().Clear();
    CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, c.set);
    const auto messages = ztest::MessageCentre();
    // Exactly two messages per file, the second being the failure at priority 10.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].Number("priority"), 10);
    EXPECT_EQ(messages[1].Get("brief").rfind("Failed to read from file ", 0), 0u);
    EXPECT_TRUE(EndsWith(messages[1].Get("brief"), ztest::U8(c.set) + ".xml"));
    EXPECT_EQ(messages[1].Get("details").rfind(c.detailsStart, 0), 0u) << messages[1].Get("details");
    for (const wchar_t* p : c.kept)
      EXPECT_FALSE(Def(CMapping::SchemeIfc4, c.set, p).propertyType.IsEmpty()) << ztest::U8(p);
    for (const wchar_t* p : c.lost)
      EXPECT_TRUE(Def(CMapping::SchemeIfc4, c.set, p).propertyType.IsEmpty()) << ztest::U8(p);
  }
  // A broken file is not read again until the cache is freed.
  hsa::TheJournal().Clear();
  CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, L"Pset_Malformed");
  EXPECT_TRUE(ztest::MessageCentre().empty());
}

TEST_F(IfcPsdTest, ExternalEntitiesAreNeverResolved) {
  // The entity stays as written; the file it names is never read.
  CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, L"Pset_ExternalEntity");
  // No message may carry text from the entity's target.
  for (const auto& m : ztest::MessageCentre()) {
    EXPECT_EQ(m.Get("brief").find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(m.Get("details").find("TOPSECRET"), std::string::npos);
  }
  // The entity reference stays literal as a property name and reads as a label.
  EXPECT_EQ(Def(CMapping::SchemeIfc4, L"Pset_ExternalEntity", L"&secret;").dataType[0], L"IfcLabel");
  EXPECT_TRUE(Def(CMapping::SchemeIfc4, L"Pset_ExternalEntity", L"TOPSECRET").propertyType.IsEmpty());
}

TEST_F(IfcPsdTest, FreeCacheReadsEveryFileAgain) {
  Def(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Width");
  Def(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Range");
  // Two lookups in one set load its file once.
  EXPECT_EQ(Shown(12).size(), 1u);
  CIfcPsd* before = CIfcPsd::GetCache();
  // GetCache hands back the same object until FreeCache.
  EXPECT_EQ(CIfcPsd::GetCache(), before);
  CIfcPsd::FreeCache();
  EXPECT_EQ(Def(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Width").dataType[0], L"IfcPositiveLengthMeasure");
  // After FreeCache the next lookup loads the file again.
  EXPECT_EQ(Shown(12).size(), 2u);
}

TEST_F(IfcPsdTest, CopiesAreIndependent) {
  CIfcPsd* cache = CIfcPsd::GetCache();
  cache->GetApplicableClasses(CMapping::SchemeIfc4, L"Pset_KindsCommon");
  // The copy is taken after the set was read. After the original is freed and the journal cleared,
  // the copy answers from its own entries with no new messages.
  CIfcPsd copy(*cache);
  CIfcPsd::FreeCache();
  hsa::TheJournal().Clear();
  // Three classes, duplicate included, as in the applicable-classes test.
  EXPECT_EQ(copy.GetApplicableClasses(CMapping::SchemeIfc4, L"Pset_KindsCommon").GetCount(), 3);
  EXPECT_EQ(copy.GetPropertyDefinition(CMapping::SchemeIfc4, L"Pset_KindsCommon", L"Layers").propertyType,
            L"IfcPropertyListValue");
  EXPECT_TRUE(ztest::MessageCentre().empty());
}

TEST_F(IfcPsdTest, UndefinedFolderVariablesAreReported) {
  hsaSystem_undefineCfgVar(L"IFCDIR_PSD");
  hsaSystem_undefineCfgVar(L"IFCDIR_PSD4");
  EXPECT_TRUE(CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc2x3, L"Pset_Nowhere").entries.empty());
  // An IFC2x3 lookup consults both folder variables, reporting each missing one before the set
  // itself.
  EXPECT_EQ(Shown(10), (std::vector<std::string>{"Undefined configuration variable IFCDIR_PSD",
                                                 "Undefined configuration variable IFCDIR_PSD4",
                                                 "IFC property set definition for Pset_Nowhere is not found"}));
}

TEST_F(IfcPsdTest, ExampleDefinitionsReadCleanly) {
  const std::filesystem::path folder = std::filesystem::path(HSA_SOURCE_DIR) / "examples" / "settings" / "psd";
  hsaSystem_defineCfgVar(L"IFCDIR_PSD4", folder.wstring().c_str());
  int files = 0;
  // Each .xml file is read as the IFC4 set named by its stem, so the order of the walk does not
  // matter.
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (file.path().extension() != ".xml") continue;
    ++files;
    const std::wstring set = file.path().stem().wstring();
    SCOPED_TRACE(ztest::U8(set));
    EXPECT_GT(CIfcPsd::GetCache()->GetApplicableClasses(CMapping::SchemeIfc4, set.c_str()).GetCount(), 0);
    // Every property the file lists is defined, with a data type.
    pw::XmlDocument doc;
    ASSERT_TRUE(doc.Load(file.path().wstring()));
    const auto defs = doc.GetElementsByTagName(L"PropertyDef");
    EXPECT_FALSE(defs.empty());
    // Each PropertyDef name in the file must resolve with a data type and as defined by this file.
    for (const pw::XmlNode& def : defs) {
      const std::wstring name = def.ChildByName(L"Name").Text();
      const PsdPropertyDef& read = Def(CMapping::SchemeIfc4, set.c_str(), name.c_str());
      EXPECT_FALSE(read.dataType[0].IsEmpty()) << ztest::U8(name);
      EXPECT_TRUE(read.definedByPsd) << ztest::U8(name);
    }
  }
  // Guards against a folder with no .xml files passing without checks.
  EXPECT_GT(files, 0);
  // Reading all example files gives no failure or not-found messages.
  EXPECT_TRUE(Shown(10).empty());
}

}  // namespace
