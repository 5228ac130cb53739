// Export options: the view-definition filter file and the cached switches.
#include <climits>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/testing/ExportFixture.h>

namespace {

// Collects the brief text of every journal entry of kind "messageCentre" with priority 10, in
// journal order, so each test can compare the errors it expects against them one by one.
std::vector<std::string> MessageTexts() {
  std::vector<std::string> texts;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    if (e.Number("priority") == 10) texts.push_back(e.Get("brief"));
  return texts;
}

// Looks a schema class up by name; the result goes straight to the options' queries, which these
// tests expect to answer false for a null class.
RoseDomain* Class(const char* name) { return RoseDomain::Find(name); }

class FilterFile : public vtest::ExportContextFixture {
 protected:
  // The options read from a filter file of this text, found through
  // IFC_EXP_FILTER in the settings folder.
  std::unique_ptr<CExportOptions> Read(const std::string& text) {
    // The file must exist, and both settings must be defined, before the constructor on the last
    // line runs, because constructing CExportOptions is what reads the filter file.
    const auto folder = Scratch().Path() / "settings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_TestFilter.set") << text;
    // The folder is given with a trailing slash because IFC_EXP_FILTER names only the file inside
    // it.
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/"));
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_TestFilter.set");
    // Clearing the journal just before construction leaves only this read's messages for
    // MessageTexts.
    hsa::TheJournal().Clear();
    return std::make_unique<CExportOptions>();
  }
  // Wall and Slab give real instances of two classes for the property-set rules that are tied to
  // one class with FOR.
  RoseObject* Wall() { return IfcExp_CreateInstance(ifc4::IfcWall::Domain()); }
  RoseObject* Slab() { return IfcExp_CreateInstance(ifc4::IfcSlab::Domain()); }
};

struct FilterCase {
  const char* what;
  const char* text;
  // Each check gets the freshly read options plus one wall and one slab, which are shared by all
  // cases.
  std::function<void(const CExportOptions&, RoseObject* wall, RoseObject* slab)> check;
  std::vector<std::string> errors;  // beginnings of the error messages shown, in order
};

TEST_F(FilterFile, EdgeCases) {
  const FilterCase cases[] = {
      {"a keyword stays in force for the next names",
       "EXCLUDE_DOMAIN IfcSpace IfcZone;",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         // Both names after EXCLUDE_DOMAIN are excluded, and a class not named stays allowed.
         EXPECT_FALSE(o.IsClassAllowed(Class("IfcSpace")));
         EXPECT_FALSE(o.IsClassAllowed(Class("IfcZone")));
         EXPECT_TRUE(o.IsClassAllowed(Class("IfcWall")));
         EXPECT_FALSE(o.IsClassAllowed(nullptr));
       },
       {}},
      {"an excluded class keeps its subtypes",
       "EXCLUDE_DOMAIN IfcWall",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         EXPECT_FALSE(o.IsClassAllowed(Class("IfcWall")));
         // Exclusion hits only the named class: its subtype IfcWallStandardCase stays allowed.
         EXPECT_TRUE(o.IsClassAllowed(Class("IfcWallStandardCase")));
       },
       {}},
      {"every type of the schema but the excluded ones is allowed",
       "EXCLUDE_DOMAIN IfcSpace, IfcRelSpaceBoundary2ndLevel, IfcActor, IfcZone;",
       [](const CExportOptions& o, RoseObject* wall, RoseObject*) {
         const std::set<std::string> excluded{"IfcSpace", "IfcRelSpaceBoundary2ndLevel", "IfcActor", "IfcZone"};
         // Walks every domain of the wall's schema, so any class wrongly excluded or wrongly
         // allowed is reported by name; commas separate names as spaces do.
         for (const RoseDomain* type : wall->Domain()->Schema()->Domains())
           EXPECT_EQ(o.IsClassAllowed(type), !excluded.count(type->Name())) << type->Name();
       },
       {}},
      {"version 1: an allowed set name is a prefix",
       "ALLOW_PROPERTY_SET Pset_Wall;",
       [](const CExportOptions& o, RoseObject* wall, RoseObject*) {
         EXPECT_TRUE(o.IsPropertySetAllowed(L"Pset_WallCommon", wall));
         // Without a VERSION line, a name is a case-insensitive prefix: "Pset_Wall" allows both
         // "Pset_WallCommon" and "PSET_WALL".
         EXPECT_TRUE(o.IsPropertySetAllowed(L"PSET_WALL", wall));
         EXPECT_FALSE(o.IsPropertySetAllowed(L"Pset_SlabCommon", wall));
       },
       {}},
      {"version 2: an allowed set name is exact",
       "VERSION 2.0\nALLOW_PROPERTY_SET Pset_Wall;",
       [](const CExportOptions& o, RoseObject* wall, RoseObject*) {
         EXPECT_TRUE(o.IsPropertySetAllowed(L"Pset_Wall", wall));
         // From VERSION 2.0 a plain name must match the whole set name, so the longer
         // "Pset_WallCommon" is refused.
         EXPECT_FALSE(o.IsPropertySetAllowed(L"Pset_WallCommon", wall));
       },
       {}},
      {"version 2: a trailing star in any case",
       "VERSION 2.0\nALLOW_PROPERTY_SET Pset_*;",
       [](const CExportOptions& o, RoseObject* wall, RoseObject*) {
         EXPECT_TRUE(o.IsPropertySetAllowed(L"PSET_anything", wall));
         EXPECT_FALSE(o.IsPropertySetAllowed(L"Qto_WallBaseQuantities", wall));
       },
       {}},
      {"an excluded ending for one class only",
       "EXCLUDE_PROPERTY_SET *Quantities FOR IfcWall;",
       [](const CExportOptions& o, RoseObject* wall, RoseObject* slab) {
         // "*Quantities" matches a name ending in Quantities, only for IfcWall: the slab keeps
         // "BaseQuantities", and "BaseQuantities2" does not end that way.
         EXPECT_FALSE(o.IsPropertySetAllowed(L"BaseQuantities", wall));
         EXPECT_TRUE(o.IsPropertySetAllowed(L"BaseQuantities", slab));
         EXPECT_TRUE(o.IsPropertySetAllowed(L"BaseQuantities2", wall));
       },
       {}},
      {"an excluded part on both sides, for two classes",
       "EXCLUDE_PROPERTY_SET *Common* FOR IfcSlab, IfcWall",
       [](const CExportOptions& o, RoseObject* wall, RoseObject* slab) {
         EXPECT_FALSE(o.IsPropertySetAllowed(L"Pset_WallCommon", wall));
         // Stars on both sides match any part of the name in any case, so "xcommonx" on the slab
         // is excluded.
         EXPECT_FALSE(o.IsPropertySetAllowed(L"xcommonx", slab));
         EXPECT_TRUE(o.IsPropertySetAllowed(L"Pset_Wall", wall));
         // With no object, the FOR-limited rule does not apply and the set is allowed.
         EXPECT_TRUE(o.IsPropertySetAllowed(L"Pset_WallCommon", nullptr));
       },
       {}},
      {"an exact exclusion with an at sign",
       "EXCLUDE_PROPERTY_SET @Pset_Wall",
       [](const CExportOptions& o, RoseObject* wall, RoseObject*) {
         // The at sign asks for an exact, case-insensitive match: "pset_wall" is excluded, the
         // longer name is not.
         EXPECT_FALSE(o.IsPropertySetAllowed(L"pset_wall", wall));
         EXPECT_TRUE(o.IsPropertySetAllowed(L"Pset_WallCommon", wall));
       },
       {}},
      {"systems with and without a class",
       "SYSTEMS \"Pipe/@System\" : IfcBuildingSystem; \"Duct/@System\"; Other : IfcWall; Last",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         // Four entries are read but only three kept: "Other : IfcWall" is dropped with the one
         // expected error, and "Last" is still read after it.
         ASSERT_EQ(o.Systems().size(), 3u);
         EXPECT_EQ(o.Systems()[0].name, L"Pipe/@System");
         EXPECT_EQ(o.Systems()[0].cls, Class("IfcBuildingSystem"));
         EXPECT_EQ(o.Systems()[1].name, L"Duct/@System");
         // A system given without a class takes IfcSystem.
         EXPECT_EQ(o.Systems()[1].cls, Class("IfcSystem"));
         EXPECT_EQ(o.Systems()[2].name, L"Last");
       },
       {"Error in mapping file: IfcWall is not valid IFC class"}},
      {"a version above 3 is refused whole",
       "VERSION 3.5\nEXCLUDE_DOMAIN IfcWall",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         EXPECT_TRUE(o.IsClassAllowed(Class("IfcWall")));
         // The refused file leaves every default in force, including the default description; the
         // error shows the version with two decimals, as "3.50".
         EXPECT_EQ(o.Descriptions(), std::vector<WString>{L"ViewDefinition [ReferenceView_V1.1]"});
       },
       {"Unsupported version 3.50 of file "}},
      {"descriptions in file order",
       "FILE_DESCRIPTION \"ViewDefinition [DesignTransferView_V1.0]\" FILE_DESCRIPTION \"Option [Mine]\";",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         EXPECT_EQ(o.Descriptions(),
                   (std::vector<WString>{L"ViewDefinition [DesignTransferView_V1.0]", L"Option [Mine]"}));
       },
       {}},
      {"a semicolon after a classification switch is skipped",
       "ONLY_ONE_CLASSIFICATION; PREFERRED_CLASSIFICATION Uniclass",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         // ONLY_ONE_CLASSIFICATION sets the limit to 1, and preferred names compare
         // case-insensitively.
         EXPECT_EQ(o.GetClassificationLimit(), 1u);
         EXPECT_TRUE(o.IsPreferredClassification(L"UNICLASS"));
         EXPECT_FALSE(o.IsPreferredClassification(L"OmniClass"));
       },
       {}},
      {"no classification",
       "NO_CLASSIFICATION",
       [](const CExportOptions& o, RoseObject*, RoseObject*) { EXPECT_EQ(o.GetClassificationLimit(), 0u); },
       {}},
      {"an unknown word after a classification switch stops the reader",
       "NO_CLASSIFICATION Unknown EXCLUDE_DOMAIN IfcWall",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         // The limit set before the bad word is kept, but reading stops there, so the later
         // EXCLUDE_DOMAIN never applies.
         EXPECT_EQ(o.GetClassificationLimit(), 0u);
         EXPECT_TRUE(o.IsClassAllowed(Class("IfcWall")));
       },
       {"Expected: ';' "}},
      {"text before any keyword stops the reader",
       "IfcWall EXCLUDE_DOMAIN IfcSlab",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         EXPECT_TRUE(o.IsClassAllowed(Class("IfcSlab")));
         // Nothing of the file is applied, and the limit keeps its default of UINT_MAX.
         EXPECT_EQ(o.GetClassificationLimit(), UINT_MAX);
       },
       {"Expected: 'FILE_DESCRIPTION' "}},
      {"an unknown class is skipped and reading goes on",
       "EXCLUDE_DOMAIN IfcNoSuchClass IfcSlab",
       [](const CExportOptions& o, RoseObject*, RoseObject*) { EXPECT_FALSE(o.IsClassAllowed(Class("IfcSlab"))); },
       {"Error in mapping file: IfcNoSuchClass is not valid IFC class"}},
      {"representations, solids and space boundaries",
       "EXCLUDE_REPRESENTATION SurveyPoints WANT_SOLID_FOR IfcBuildingElement "
       "EXCLUDE_DOMAIN IfcRelSpaceBoundary2ndLevel",
       [](const CExportOptions& o, RoseObject*, RoseObject*) {
         // Representation names compare case-insensitively.
         EXPECT_FALSE(o.IsRepresentationAllowed(L"surveypoints"));
         EXPECT_TRUE(o.IsRepresentationAllowed(L"Body"));
         // Unlike EXCLUDE_DOMAIN, WANT_SOLID_FOR also reaches subtypes such as IfcWallStandardCase
         // under IfcBuildingElement.
         EXPECT_TRUE(o.WantsSolidFor(Class("IfcWallStandardCase")));
         EXPECT_FALSE(o.WantsSolidFor(Class("IfcSpace")));
         // Excluding IfcRelSpaceBoundary2ndLevel lowers the space-boundary level from its default
         // of 2 (shown in MissingFileAllowsEverything) to 1.
         EXPECT_EQ(o.GetSpaceBoundaryLevel(), 1);
       },
       {}},
  };
  RoseObject* wall = Wall();
  RoseObject* slab = Slab();
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets new options, so no rule from an earlier case carries over.
    const auto options = Read(c.text);
    c.check(*options, wall, slab);
    const std::vector<std::string> shown = MessageTexts();
    // The count must match exactly; on a mismatch the first shown message is printed to help.
    ASSERT_EQ(shown.size(), c.errors.size()) << (shown.empty() ? "" : shown[0]);
    // rfind(prefix, 0) == 0 is a starts-with test, and messages are compared by position, so their
    // order matters.
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].rfind(c.errors[i], 0), 0u) << shown[i];
  }
}

TEST_F(FilterFile, TheExampleViewsReadWithoutError) {
  const struct {
    const wchar_t* file;
    std::vector<WString> descriptions;
    bool openings, facetedBreps, bsplines;
  } views[] = {
      {L"IFC_RV4Filter.set", {L"ViewDefinition [ReferenceView_V1.2]"}, false, false, false},
      {L"IFC_DTV4Filter.set",
       {L"ViewDefinition [DesignTransferView_V1.0]", L"Option [B-spline geometry: off]"},
       true,
       true,
       false},
      {L"IFC_DTV4bsFilter.set",
       {L"ViewDefinition [DesignTransferView_V1.0]", L"Option [B-spline geometry: on]"},
       true,
       true,
       true},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(pw::ToUtf8(view.file));
    // Only the file name is set, so the file is looked up in whatever settings folder the fixture
    // defined.
    hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", view.file);
    hsa::TheJournal().Clear();
    CExportOptions options;
    // gtest streams the message only on failure, so the [0] index is evaluated only when the list
    // is not empty.
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
    EXPECT_EQ(options.Descriptions(), view.descriptions);
    // Openings, faceted breps and B-spline surfaces tell the three views apart; walls are allowed
    // in all of them.
    EXPECT_EQ(options.IsClassAllowed(Class("IfcOpeningElement")), view.openings);
    EXPECT_EQ(options.IsClassAllowed(Class("IfcFacetedBrep")), view.facetedBreps);
    EXPECT_EQ(options.IsClassAllowed(Class("IfcBSplineSurfaceWithKnots")), view.bsplines);
    EXPECT_TRUE(options.IsClassAllowed(Class("IfcWall")));
    // The design-transfer views (those with openings) put the example's own
    // classification system first.
    EXPECT_EQ(options.IsPreferredClassification(L"Uniclass 2015"), view.openings);
  }
}

TEST_F(FilterFile, MissingFileAllowsEverything) {
  hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_NoSuchFilter.set");
  hsa::TheJournal().Clear();
  CExportOptions options;
  const std::vector<std::string> errors = MessageTexts();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Failed to read from file ", 0), 0u) << errors[0];
  // A missing file yields exactly one error, and every query falls back to its default.
  EXPECT_EQ(options.Descriptions(), std::vector<WString>{L"ViewDefinition [ReferenceView_V1.1]"});
  EXPECT_TRUE(options.IsClassAllowed(Class("IfcSpace")));
  EXPECT_TRUE(options.IsPropertySetAllowed(L"Anything", nullptr));
  EXPECT_EQ(options.GetClassificationLimit(), UINT_MAX);
  EXPECT_TRUE(options.Systems().empty());
  EXPECT_EQ(options.GetSpaceBoundaryLevel(), 2);
}

TEST_F(FilterFile, SwitchIsFixedByItsFirstRead) {
  hsa::Session::Get().DefineCfg(L"IFC_EXPORT_NO_PROXIES", L"abc");
  // "abc" reads as 0 and that value is cached, so defining "1" later does not change it.
  EXPECT_EQ(CExportOptions::NoProxies(), 0);
  hsa::Session::Get().DefineCfg(L"IFC_EXPORT_NO_PROXIES", L"1");
  EXPECT_EQ(CExportOptions::NoProxies(), 0);
  // A negative value is not kept.
  hsa::Session::Get().DefineCfg(L"IFC_EXP_RELOCATE_ORIGIN", L"-2");
  EXPECT_EQ(CExportOptions::RelocateOrigin(), -2);
  hsa::Session::Get().DefineCfg(L"IFC_EXP_RELOCATE_ORIGIN", L" 7 metres");
  // A negative value was not cached, so this call reads the setting again; the leading space and
  // the trailing text are ignored, giving 7.
  EXPECT_EQ(CExportOptions::RelocateOrigin(), 7);
  hsa::Session::Get().UndefineCfg(L"IFC_EXP_RELOCATE_ORIGIN");
  // Once 7 is cached, removing the setting does not change the answer.
  EXPECT_EQ(CExportOptions::RelocateOrigin(), 7);
  hsa::Session::Get().UndefineCfg(L"ORLUND_APPLY_GO");
  // With the setting undefined, ApplyGlobalOrigin defaults to 1.
  EXPECT_EQ(CExportOptions::ApplyGlobalOrigin(), 1);
}

// Kept for one host session only: a reset forgets them (and so one test's
// switches never reach the next).
TEST(Switches, AreForgottenWhenTheHostIsReset) {
  hsa::Session::Get().Reset();
  hsa::Session::Get().DefineCfg(L"IFC_EXP_DecomposeCurtainWalls", L"1");
  EXPECT_EQ(CExportOptions::DecomposeCurtainWalls(), 1);
  hsa::Session::Get().Reset();
  // The reset drops both the cached value and the defined setting, so this read gives 0, and 0 is
  // then cached.
  EXPECT_EQ(CExportOptions::DecomposeCurtainWalls(), 0);
  hsa::Session::Get().DefineCfg(L"IFC_EXP_DecomposeCurtainWalls", L"1");
  // The cached 0 hides the newly defined 1 until ForgetSwitches clears the cache without a reset.
  EXPECT_EQ(CExportOptions::DecomposeCurtainWalls(), 0);
  CExportOptions::ForgetSwitches();
  EXPECT_EQ(CExportOptions::DecomposeCurtainWalls(), 1);
  // The final reset keeps this test's setting from reaching later tests.
  hsa::Session::Get().Reset();
}

TEST_F(FilterFile, SurveyPointSignIsInHostUnits) {
  hsa::Session::Get().DefineCfg(L"IFC_EXP_MaxSurvayPointSign", L"2.5");
  EXPECT_DOUBLE_EQ(CExportOptions::GetMaxSurveyPointSign(), 2500.0);  // the small design: 1000 UOR per metre
  hsa::Session::Get().UndefineCfg(L"IFC_EXP_MaxSurvayPointSign");
  // The value is re-read on each call rather than cached; unset, it is 1000 UOR, which is one
  // metre in this design.
  EXPECT_DOUBLE_EQ(CExportOptions::GetMaxSurveyPointSign(), 1000.0);
}

}  // namespace
