// The view-definition options: the filter file's grammar and the questions
// the engine asks of it.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <hsa/port/text.h>

#include "engine/Model.h"
#include "engine/Products.h"
#include "engine/ViewDefinitionOptions.h"
#include "testing/ModelFixture.h"

using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

// Each test reads its options through Read. Each call replaces m_folder, so a test that reads in a
// loop checks each result before the next Read drops the previous folder.
class ViewDefinition : public ModelFixture {
 protected:
  // Options read from a filter file of that text, named by IFC_EXP_FILTER in
  // a settings folder of its own; the journal holds what the reading showed.
  std::unique_ptr<ViewDefinitionOptions> Read(const std::string& text) {
    // Each reading gets a fresh Scratch folder, so no filter file from an earlier case can be read
    // again.
    m_folder = std::make_unique<Scratch>("filter");
    // The file is written in binary so its newlines reach the reader unchanged. The temporary
    // stream is closed at the end of this statement, before Load reads the file.
    std::ofstream(m_folder->Path() / "IFC_Test.set", std::ios::binary) << text;
    // Both settings are defined before the options are made and loaded. The folder setting ends in
    // a slash, and the file name is given separately in IFC_EXP_FILTER.
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", m_folder->Path().wstring() + L"/");
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_Test.set");
    // Clearing the journal here means Problems() reports only what this one reading produced.
    hsa::TheJournal().Clear();
    auto options = std::make_unique<ViewDefinitionOptions>(m_model);
    options->Load();
    return options;
  }
  // The numbered messages, without the note that the file was read.
  static std::vector<std::string> Problems() {
    // Collects every journal message except the note that the file was read. rfind with position 0
    // is a prefix test: "12: Load setting file …" is dropped, while "10: Expected: …" is kept.
    std::vector<std::string> out;
    for (const std::string& m : Messages())
      if (m.rfind("12: Load setting file", 0) != 0) out.push_back(m);
    return out;
  }
  // The class is looked up by its wide name, converted from the UTF-8 literal the tables use.
  static const RoseDomain* Class(const char* name) { return FindIfcClass(pw::FromUtf8(name).c_str()); }

  std::unique_ptr<Scratch> m_folder;
};

}  // namespace

// Each row names a filter text, a property set and a class, and says whether the set is admitted
// on that class. No row may leave a problem in the journal.
TEST_F(ViewDefinition, PropertySetRules) {
  struct Case {
    const char* filter;
    const char* set;
    const char* objectClass;
    bool admitted;
  } cases[] = {
      // clang-format off
      // Below version 2.0 an allowed name is a prefix.
      {"VERSION 1.0\nALLOW_PROPERTY_SET Pset_Wall;", "Pset_WallCommon", "IfcWall", true},
      {"ALLOW_PROPERTY_SET Pset_Wall;", "pset_wallcommon", "IfcWall", true},
      {"ALLOW_PROPERTY_SET Pset_Wall;", "Pset_DoorCommon", "IfcWall", false},
      // From version 2.0 the four forms of the full rule.
      {"VERSION 2.0\nALLOW_PROPERTY_SET Pset_Wall;", "Pset_WallCommon", "IfcWall", false},
      {"VERSION 2.0\nALLOW_PROPERTY_SET Pset_Wall;", "PSET_WALL", "IfcWall", true},
      {"VERSION 2.0\nALLOW_PROPERTY_SET Pset_*;", "Pset_SpaceCommon", "IfcSpace", true},
      {"VERSION 2.0\nALLOW_PROPERTY_SET Pset_*;", "MyPset_", "IfcSpace", false},
      {"VERSION 2.0\nALLOW_PROPERTY_SET *Common;", "Pset_WallCOMMON", "IfcWall", true},
      {"VERSION 2.0\nALLOW_PROPERTY_SET *Common;", "CommonSet", "IfcWall", false},
      {"VERSION 2.0\nALLOW_PROPERTY_SET *Wall*;", "Pset_WallCommon", "IfcWall", true},
      {"VERSION 2.0\nALLOW_PROPERTY_SET *Wall*;", "Pset_Door", "IfcWall", false},
      // A limited exclusion keeps its sets away from those classes and their subclasses only.
      {"VERSION 2.0\nEXCLUDE_PROPERTY_SET Pset_* FOR IfcSpace, IfcZone;", "PSET_SpaceCommon", "IfcSpace", false},
      {"VERSION 2.0\nEXCLUDE_PROPERTY_SET Pset_* FOR IfcSpace, IfcZone;", "Pset_ZoneCommon", "IfcZone", false},
      {"VERSION 2.0\nEXCLUDE_PROPERTY_SET Pset_* FOR IfcSpace, IfcZone;", "Pset_WallCommon", "IfcWall", true},
      {"VERSION 2.0\nEXCLUDE_PROPERTY_SET Pset_* FOR IfcSpace, IfcZone;", "Other", "IfcSpace", true},
      {"VERSION 2.0\nEXCLUDE_PROPERTY_SET Pset_* FOR IfcBuildingElement;", "Pset_WallCommon", "IfcWallStandardCase", false},
      // Without an allowed rule every set that no rule excludes is admitted;
      // exclusions take the full form in every version.
      {"VERSION 2.0\nEXCLUDE_PROPERTY_SET Pset_Door;", "Anything", "IfcWall", true},
      {"EXCLUDE_PROPERTY_SET *Common;", "Pset_WallCommon", "IfcWall", false},
      {"EXCLUDE_PROPERTY_SET *Common;", "Pset_WallCommonX", "IfcWall", true},
      // The first allowed and the first excluded match decide together.
      {"VERSION 2.0\nALLOW_PROPERTY_SET Pset_*;\nEXCLUDE_PROPERTY_SET *Common;", "Pset_WallCommon", "IfcWall", false},
      // A data-group path that no data group names stands for itself.
      {"VERSION 2.0\nALLOW_PROPERTY_SET @ArchDoor;", "archdoor", "IfcDoor", true},
      // clang-format on
  };
  // The filter is read anew for each row, so no rule carries over from one case to the next.
  for (const Case& c : cases) {
    auto options = Read(c.filter);
    EXPECT_EQ(options->IsPropertySetAllowed(pw::FromUtf8(c.set).c_str(), Class(c.objectClass)), c.admitted)
        << c.filter << " / " << c.set << " on " << c.objectClass;
    // gtest evaluates the streamed message only on failure, so Problems()[0] is reached only when
    // the list is not empty.
    EXPECT_TRUE(Problems().empty()) << c.filter << ": " << Problems()[0];
  }
}

TEST_F(ViewDefinition, ClassesAreExcludedExactlyAndAnUnknownOneDropsOnlyItsEntry) {
  // IfcWall and IfcDoor each appear twice, and IfcNoSuchClass appears in two rules. The test shows
  // that duplicates are harmless and that the unknown name is dropped from each list it appears
  // in.
  auto options = Read(
      "VERSION 2.2;\nEXCLUDE_DOMAIN IfcWall, IfcNoSuchClass, IfcSlab, IfcBeam, IfcColumn, IfcWall, IfcStair, IfcRoof,\n"
      "  IfcRamp, IfcPlate, IfcMember, IfcFooting, IfcPile, IfcCovering;\n"
      "EXCLUDE_TYPE_FOR IfcDoor, IfcBeam, IfcDoor, IfcRamp\nEXCLUDE_PROPERTY_SET Pset_* FOR IfcNoSuchClass, IfcSpace;");
  // Exclusion is exact: IfcWallStandardCase, a subclass of IfcWall, is still allowed (checked
  // below).
  for (const char* excluded : {"IfcWall", "IfcSlab", "IfcBeam", "IfcColumn", "IfcStair", "IfcRoof", "IfcRamp",
                               "IfcPlate", "IfcMember", "IfcFooting", "IfcPile", "IfcCovering"})
    EXPECT_FALSE(options->IsEntityTypeAllowed(Class(excluded))) << excluded;
  for (const char* allowed : {"IfcWallStandardCase", "IfcDoor", "IfcWindow", "IfcRailing", "IfcSpace"})
    EXPECT_TRUE(options->IsEntityTypeAllowed(Class(allowed))) << allowed;
  for (const char* without : {"IfcDoor", "IfcBeam", "IfcRamp"})
    EXPECT_FALSE(options->IsTypeObjectAllowed(Class(without))) << without;
  // Excluding a class as an entity does not take away its type objects; for example, IfcWall stays
  // allowed here. The two lists are kept separately.
  for (const char* with : {"IfcWindow", "IfcWall", "IfcColumn"}) EXPECT_TRUE(options->IsTypeObjectAllowed(Class(with)));
  // The rule stays with the class that names one.
  EXPECT_FALSE(options->IsPropertySetAllowed(L"Pset_SpaceCommon", Class("IfcSpace")));
  EXPECT_TRUE(options->IsPropertySetAllowed(L"Pset_WallCommon", Class("IfcWall")));
  const std::vector<std::string> problems = Problems();
  // Exactly two messages are expected, one for each place IfcNoSuchClass appears. The repeated
  // valid names raise none.
  ASSERT_EQ(problems.size(), 2u);
  for (const std::string& p : problems)
    EXPECT_EQ(p, "10: Error in mapping file: IfcNoSuchClass is not valid IFC class");
}

TEST_F(ViewDefinition, VersionsAndSections) {
  struct Case {
    const char* filter;
    std::string description;  // after reading
    // The mode is -1 when no classification keyword is read, 1 after ONLY_ONE_CLASSIFICATION and 0
    // after NO_CLASSIFICATION.
    int classificationMode;
    std::vector<std::string> problems;
  } cases[] = {
      {"VERSION 2.2;\nFILE_DESCRIPTION \"ViewDefinition [Mine]\"", "ViewDefinition [Mine]", -1, {}},
      {"VERSION 2.3\nFILE_DESCRIPTION \"ViewDefinition [Mine]\"",
       "ViewDefinition [CoordinationView_V2.0, QuantityTakeOffAddOnView, FMHandOverView]",
       -1,
       {"10: Unsupported version 2.30 of file IFC_Test.set"}},
      {"FILE_DESCRIPTION A, FILE_DESCRIPTION B;", "B", -1, {}},
      {"ONLY_ONE_CLASSIFICATION;",
       "ViewDefinition [CoordinationView_V2.0, QuantityTakeOffAddOnView, FMHandOverView]",
       1,
       {}},
      // A stray word after a keyword without entries is stepped over.
      {"NO_CLASSIFICATION stray words;\nFILE_DESCRIPTION After", "After", 0, {}},
      // Reading stops at a leading word that is no keyword; what came before stays.
      {"FILE_DESCRIPTION First\n", "First", -1, {}},
      {"NoKeyword\nFILE_DESCRIPTION Never",
       "ViewDefinition [CoordinationView_V2.0, QuantityTakeOffAddOnView, FMHandOverView]",
       -1,
       {"10: Expected: 'FILE_DESCRIPTION' "}},
  };
  for (const Case& c : cases) {
    // Rows with an unsupported version or an unknown leading word expect the default description,
    // not anything the text set.
    auto options = Read(c.filter);
    EXPECT_EQ(pw::ToUtf8(options->Description()), c.description) << c.filter;
    EXPECT_EQ(options->GetClassificationMode(), c.classificationMode) << c.filter;
    std::vector<std::string> problems = Problems();
    // The version message names the file by its path.
    for (std::string& p : problems)
      if (const size_t at = p.find(m_folder->Path().string()); at != std::string::npos)
        p.erase(at, m_folder->Path().string().size() + 1);
    EXPECT_EQ(problems, c.problems) << c.filter;
  }
}

TEST_F(ViewDefinition, ClassificationsAndSystems) {
  // The quotes keep the blank inside "Uniclass 2015" and the slash inside the system path as part
  // of a single entry.
  auto options = Read(
      "VERSION 2.2\nPREFERRED_CLASSIFICATION \"Uniclass 2015\", OmniClass;\n"
      "SYSTEMS \"Pset_Distribution/@System\", SystemName;");
  // Preferred names match whole and regardless of case: "uniclass 2015" and "OMNICLASS" match,
  // while "Uniclass" alone does not.
  EXPECT_TRUE(options->IsPreferredClassification(L"uniclass 2015"));
  EXPECT_TRUE(options->IsPreferredClassification(L"OMNICLASS"));
  EXPECT_FALSE(options->IsPreferredClassification(L"Uniclass"));
  // System paths are kept as written, with their quotes removed and their case unchanged.
  EXPECT_EQ(options->SystemPaths(), (std::set<std::wstring>{L"Pset_Distribution/@System", L"SystemName"}));
  // Naming preferred classifications leaves the mode at -1.
  EXPECT_EQ(options->GetClassificationMode(), -1);
}

TEST_F(ViewDefinition, AQuotedDescriptionGoesUnchangedIntoTheHeader) {
  // The model is opened for writing before the options are read, so a header exists to receive the
  // description.
  OpenForWrite("header");
  auto options = Read("FILE_DESCRIPTION \"ViewDefinition [CoordinationView_V2.0], Option [Drawings: on]\"");
  options->AddHeaderDescription();
  RoseAggregate* texts = m_model->design->HeaderDescription()->GetAggregate("description");
  // The commas inside the quotes do not split the text, so the header gets one string, word for
  // word.
  ASSERT_EQ(texts->Size(), 1u);
  EXPECT_STREQ(texts->GetString(0), "ViewDefinition [CoordinationView_V2.0], Option [Drawings: on]");
}

TEST_F(ViewDefinition, AMissingFileAdmitsEverythingUnderTheDefaultDescription) {
  OpenForWrite("missing");
  // Only the filter name changes here. The options are made without calling Load, and the journal
  // is not cleared.
  hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_None.set");
  ViewDefinitionOptions options(m_model);
  EXPECT_TRUE(options.IsEntityTypeAllowed(Class("IfcWall")));
  EXPECT_TRUE(options.IsPropertySetAllowed(L"Pset_WallCommon", Class("IfcWall")));
  EXPECT_TRUE(options.IsTypeObjectAllowed(Class("IfcWall")));
  const std::vector<std::string> problems = Problems();
  ASSERT_EQ(problems.size(), 1u);
  // The message holds a path, so only its prefix and the file name are checked.
  EXPECT_EQ(problems[0].rfind("10: Failed to read from file ", 0), 0u) << problems[0];
  EXPECT_NE(problems[0].find("IFC_None.set"), std::string::npos) << problems[0];
  options.AddHeaderDescription();
  RoseAggregate* texts = m_model->design->HeaderDescription()->GetAggregate("description");
  ASSERT_EQ(texts->Size(), 1u);
  // With nothing read, the header gets the default description.
  EXPECT_STREQ(texts->GetString(0), "ViewDefinition [CoordinationView_V2.0, QuantityTakeOffAddOnView, FMHandOverView]");
}

TEST_F(ViewDefinition, TheOptionsMadeLastAreCurrentUntilFreed) {
  // The model's own options are current at the start.
  ViewDefinitionOptions* modelOptions = m_model->viewDefinition;
  EXPECT_EQ(ViewDefinitionOptions::GetCurrent(), modelOptions);
  {
    // Making new options makes them current in place of the model's options.
    ViewDefinitionOptions newer(m_model);
    EXPECT_EQ(ViewDefinitionOptions::GetCurrent(), &newer);
  }
  // Freeing the newest leaves none current, also while an older one lives.
  EXPECT_EQ(ViewDefinitionOptions::GetCurrent(), nullptr);
}

TEST_F(ViewDefinition, TheExampleFiltersReadWithoutProblems) {
  struct Case {
    const wchar_t* file;
    const char* description;
    const char* excluded;
    const char* kept;
    int classificationMode;
  } cases[] = {
      {L"IFC_CV20-QTOFilter.set", "ViewDefinition [CoordinationView_V2.0, QuantityTakeOffAddOnView]",
       "IfcStructuralCurveMember", "IfcElementQuantity", -1},
      {L"IFC_CV20Filter.set", "ViewDefinition [CoordinationView_V2.0]", "IfcElementQuantity", "IfcWall", -1},
      {L"IFC_COBieFilter.set", "ViewDefinition [FMHandOverView]", "IfcWallStandardCase", "IfcDoor", 1},
  };
  // The example files are read from the shared settings folder; only the file name changes from
  // case to case.
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(tarquen::testing::SETTINGS_DIR));
  for (const Case& c : cases) {
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", c.file);
    // The journal is cleared for each file, so a problem is charged to the file that raised it.
    hsa::TheJournal().Clear();
    ViewDefinitionOptions options(m_model);
    options.Load();
    const std::string file = pw::ToUtf8(c.file);
    EXPECT_EQ(pw::ToUtf8(options.Description()), c.description) << file;
    EXPECT_FALSE(options.IsEntityTypeAllowed(Class(c.excluded))) << file;
    EXPECT_TRUE(options.IsEntityTypeAllowed(Class(c.kept))) << file;
    // Only the COBie filter asks for a single classification (mode 1); the other two leave the
    // mode at -1.
    EXPECT_EQ(options.GetClassificationMode(), c.classificationMode) << file;
    EXPECT_TRUE(Problems().empty()) << file << ": " << Problems()[0];
  }
}
