// The import's end tells the truth: a product nothing can be made of is named as an error with
// the reason the readers found and is not counted, a length unit that cannot be used refuses the
// file, a design that is not saved fails the run; a run in which anything failed ends with message
// 28 as an error, one without failure with message 20.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/testhost.h>
#include <orlund/ImportFlow.h>

#include "ImportFixtures.h"
#include "PluginFixture.h"

namespace {

namespace fs = std::filesystem;
using otest::IfcFile;

class ImportStatus : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    // Millimetres, so that the files' lengths are host lengths.
    StartNormally();
    LoadDesignWithUnits(Path("house.plx"));
    Define(L"KQ_FLOORMASTER_PLX", W("house.plx"));
  }
  void LoadDesignWithUnits(const std::string& path) {
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
        R"({"format": "hsa-design/1", "session": {}, "models": [{"name": "Default", "elements": [],
            "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}}]})",
        path, &error))
        << error;
  }
  // Imports the text as a file; the key-in's answer.
  bool Import(const std::string& text) {
    std::ofstream(Path("in.ifc"), std::ios::binary) << text;
    hsa::TheJournal().Clear();
    return Keyin(L"ifc import \"" + W("in.ifc") + L"\"");
  }
  static hsa::JournalEntry Last() { return hsa::TheJournal().OfKind("messageCentre").back(); }
  // The details of the message-centre entry with that brief; empty when there is none.
  static std::string DetailsOf(const std::string& brief) {
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
      if (e.Get("brief") == brief) return e.Get("details");
    return "";
  }
};

TEST_F(ImportStatus, AProductNothingCanBeMadeOfIsAnErrorWithItsReasonAndIsNotCounted) {
  const struct {
    const char* what;
    std::string wall;  // wall 2, #207
    const char* reason;
  } cases[] = {
      {"a mapped item that maps itself", otest::WallMappingItself(2),
       "#233 IfcMappedItem: its mapped representation maps itself"},
      {"a boolean result that is its own operand", otest::WallOfABooleanCycle(2),
       "IfcBooleanResult: its operands lead back to it"},
      {"a representation not in the file", otest::WallOf(2, "Dangling", "#99999"),
       "#207 IfcWall: its Representation #99999 is not in the file"},
      // Maps shared level after level would map 2^24 bodies.
      {"mapped representations sharing their maps", otest::WallOfSharedMaps(2, 24),
       "IfcMappedItem: its mapped representations share their maps so often that reading them takes more than "
       "20000 mappings"},
      // A depth that is no length sweeps no body, however the body is read.
      {"a depth of 0", otest::Extrusion(2, "0.") + otest::WallWithBody(2, "Flat", "#204"),
       "#204 IfcExtrudedAreaSolid: its depth 0 is no finite positive length"},
      {"a negative depth", otest::Extrusion(2, "-3000.") + otest::WallWithBody(2, "Down", "#204"),
       "#204 IfcExtrudedAreaSolid: its depth -3000 is no finite positive length"},
      // An outline of two points bounds no area: no reader makes anything of it.
      {"an outline of two points",
       otest::Extrusion(2, "3000.", {"(0.,0.)", "(4000.,0.)"}) + otest::WallWithBody(2, "Flat", "#204"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Import(IfcFile(otest::GoodWall(1) + c.wall)));
    const std::string notMade = Text(119, 207, std::wstring(L"IfcWall"));
    // (A reference not in the file is the reader's error besides.)
    const std::vector<std::string> errors = Messages(10);
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(errors.end() - 2, errors.end()), (std::vector<std::string>{notMade, Text(28)}));
    const std::string details = DetailsOf(notMade);
    EXPECT_EQ(details.rfind("GlobalId 0CWvcVUKr0kugbFTf53O9L", 0), 0u) << details;
    EXPECT_NE(details.find(c.reason), std::string::npos) << details;
    // The good wall: the site, without a shape, is no element.
    const std::vector<std::string> info = Messages(12);
    EXPECT_NE(std::find(info.begin(), info.end(), Text(45, 1)), info.end());
    EXPECT_EQ(Last().Get("brief"), Text(28));
    EXPECT_EQ(Last().Number("priority"), 10);
  }
  // Boolean results that each name the one below twice, read path by path, would take 2^16 booleans:
  // each is evaluated once.
  EXPECT_TRUE(Import(IfcFile(otest::GoodWall(1) + otest::WallOfSharedOperands(2, 16))));
  EXPECT_EQ(Messages(12).back(), Text(20));
  const std::vector<std::string> info = Messages(12);
  EXPECT_NE(std::find(info.begin(), info.end(), Text(45, 2)), info.end());  // both walls
  // A product without any representation has nothing to import: noted, and the run is whole.
  EXPECT_TRUE(Import(IfcFile(otest::GoodWall(1) + otest::WallOf(2, "Bare", "$"))));
  EXPECT_EQ(Messages(12).back(), Text(20));
  EXPECT_TRUE(Messages(10).empty());
}

// The good wall with `from` replaced by `to` in its text.
std::string GoodWallWith(const std::string& from, const std::string& to) {
  std::string wall = otest::GoodWall(1);
  return wall.replace(wall.find(from), from.size(), to);
}

// What the reader met in the file reaches the user: errors (the instances they touch are left out)
// fail the run, warnings (a text repaired, '*' read as unset where an optional attribute is not
// derived) do not.
TEST_F(ImportStatus, TheReadersProblemsAreToldWithTheirInstances) {
  const struct {
    const char* what;
    std::string products;
    int priority;
    const char* brief;
    const char* details;
  } cases[] = {
      {"a name with a bad escape", otest::GoodWall(1, "Bad\\X2\\00F\\X0\\name"), 11, "was read with 1 warning",
       "#107 Name \\X2\\ group not of four hex digits; replaced by U+FFFD"},
      {"an instance of the other schema",
       otest::GoodWall(1) + "#300=IFCWALL('0ZWvcVUKr0kugbFTf53O9L',#9,'W',$,$,#10,$,$,.SOLIDWALL.);\n", 10,
       "was read with 1 error", "#300 too many parameters for IfcWall"},
      {"'*' in optional attributes that are not derived", GoodWallWith("'Good',$,$,", "'Good',*,*,"), 11,
       "was read with 1 warning", "#107 Description '*' in 2 optional attributes that are not derived: read as unset"},
      {"'*' in a mandatory attribute that is not derived", GoodWallWith(",#9,'Good'", ",*,'Good'"), 10,
       "was read with 1 error", "#107 OwnerHistory '*' for OwnerHistory, which is not derived"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Import(IfcFile(c.products)), c.priority != 10);
    bool told = false;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
      told = told || (e.Number("priority") == c.priority && e.Get("brief").find(c.brief) != std::string::npos &&
                      e.Get("details").find(c.details) != std::string::npos);
    EXPECT_TRUE(told);
    EXPECT_EQ(Last().Get("brief"), Text(c.priority == 10 ? 28 : 20));
  }
}

TEST_F(ImportStatus, ALengthUnitThatCannotBeUsedRefusesTheFile) {
  const struct {
    const char* what;
    std::string unit;
    bool refused;
  } cases[] = {
      {"a factor of 0", otest::ConvertedLengthUnit("IFCREAL(0.)"), true},
      {"a negative factor", otest::ConvertedLengthUnit("IFCREAL(-0.001)"), true},
      {"a conversion without its unit",
       "#1=IFCCONVERSIONBASEDUNIT(#30,.LENGTHUNIT.,'x',$);\n"
       "#30=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n",
       true},
      {"a foot", otest::ConvertedLengthUnit("IFCREAL(0.3048)"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Import(IfcFile(otest::GoodWall(1), c.unit)), !c.refused);
    const std::vector<std::string> errors = Messages(10), info = Messages(12);
    const bool walked = std::find(info.begin(), info.end(), Text(45, 1)) != info.end();
    if (c.refused) {
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.front(), "Failed to convert project units");
      EXPECT_FALSE(walked);
      EXPECT_EQ(Last().Get("brief"), Text(28));
    } else {
      EXPECT_TRUE(errors.empty());
      EXPECT_TRUE(walked);
      EXPECT_EQ(Last().Get("brief"), Text(20));
    }
  }
}

// The elements of the storey work files the import attached, with their ranges.
std::vector<DRange3d> RangesOfTheWorkFiles() {
  std::vector<DRange3d> out;
  HsaModelRefIterator* it = nullptr;
  if (hsaModelRefIterator_create(&it, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS)
    return out;
  while (PlxModelRef* model = hsaModelRefIterator_getNext(it))
    for (uint32_t position = 0; position < hsaModelRef_getEof(model); ++position) {
      KCElementDescr* element = nullptr;
      DRange3d range;
      if (hsaElmdscr_read(&element, position, model) == HSA_SUCCESS &&
          hsaElmdscr_computeRange(&range.low, &range.high, element) == HSA_SUCCESS)
        out.push_back(range);
      hsaElmdscr_freeAll(&element);
    }
  hsaModelRefIterator_free(&it);
  return out;
}

// A wall made of parts comes in once, as the forms of its parts, each where and as large as the
// file has it; the parts come with it and are no failure of their own. A part the wall cannot take
// as a form (a brep) comes in by itself.
TEST_F(ImportStatus, AWallOfPartsComesInOnceAsItsPartsForms) {
  const struct {
    const char* what;
    bool plateAsBrep;
    int imported;
  } cases[] = {{"parts of extrusions", false, 1}, {"a part of a brep", true, 2}};
  const DRange3d expected[] = {{{10000, 20030.25, 3000}, {11300, 20042.75, 5100}},
                               {{10000, 20000, 2910}, {11300, 20060, 3000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadDesignWithUnits(Path("house.plx"));  // without the work files of the case before
    ASSERT_TRUE(RangesOfTheWorkFiles().empty());
    EXPECT_TRUE(Import(IfcFile(otest::WallOfParts(2, c.plateAsBrep))));
    EXPECT_TRUE(Messages(10).empty());
    const std::vector<std::string> info = Messages(12);
    EXPECT_NE(std::find(info.begin(), info.end(), Text(45, c.imported)), info.end());
    EXPECT_EQ(Last().Get("brief"), Text(20));
    const std::vector<DRange3d> ranges = RangesOfTheWorkFiles();
    for (const DRange3d& want : expected) {
      const bool found = std::any_of(ranges.begin(), ranges.end(), [&](const DRange3d& got) {
        return want.low.Distance(got.low) < 1e-3 && want.high.Distance(got.high) < 1e-3;
      });
      EXPECT_TRUE(found) << want.low.x << " " << want.low.y << " " << want.low.z << " .. " << want.high.x << " "
                         << want.high.y << " " << want.high.z;
    }
  }
  // Another tool's wall of seven parts, one of them of two outlines.
  std::ifstream sample(std::string(HSA_SAMPLES_DIR) + "/ISSUE_044_test_IFCCOMPOSITEPROFILEDEF.ifc", std::ios::binary);
  if (!sample) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  EXPECT_TRUE(Import(std::string(std::istreambuf_iterator<char>(sample), {})));
  EXPECT_TRUE(Messages(10).empty());
  EXPECT_EQ(Messages(12).end()[-2], Text(45, 1));
  EXPECT_EQ(Last().Get("brief"), Text(20));
}

// Standard wall n: an axis from (0, 0) to (4000, 0) mm, one layer of 200 mm left of it, and a
// body swept 3 m up from the outline of points `points` ("(x,y)" each).
std::string StandardWall(int n, const std::vector<std::string>& points) {
  const int b = n * 100;
  const std::string id = std::string(1, static_cast<char>('A' + n % 26));
  using otest::Ref;
  return otest::Extrusion(n, "3000.", points) + Ref(b + 30) + "=IFCCARTESIANPOINT((0.,0.));\n" + Ref(b + 31) +
         "=IFCCARTESIANPOINT((4000.,0.));\n" + Ref(b + 32) + "=IFCPOLYLINE((" + Ref(b + 30) + "," + Ref(b + 31) +
         "));\n" + Ref(b + 33) + "=IFCSHAPEREPRESENTATION(#7,'Axis','Curve2D',(" + Ref(b + 32) + "));\n" + Ref(b + 5) +
         "=IFCSHAPEREPRESENTATION(#7,'Body','SweptSolid',(" + Ref(b + 4) + "));\n" + Ref(b + 6) +
         "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + Ref(b + 33) + "," + Ref(b + 5) + "));\n" + Ref(b + 7) +
         "=IFCWALLSTANDARDCASE('0" + id + "WvcVUKr0kugbFTf53O9L',#9,'W',$,$,#10," + Ref(b + 6) + ",$);\n" + Ref(b + 8) +
         "=IFCRELCONTAINEDINSPATIALSTRUCTURE('0" + id + "RvcVUKr0kugbFTf53O9L',#9,$,$,(" + Ref(b + 7) + "),#13);\n" +
         Ref(b + 40) + "=IFCMATERIAL('Brick');\n" + Ref(b + 41) + "=IFCMATERIALLAYER(" + Ref(b + 40) + ",200.,$);\n" +
         Ref(b + 42) + "=IFCMATERIALLAYERSET((" + Ref(b + 41) + "),'Set');\n" + Ref(b + 43) +
         "=IFCMATERIALLAYERSETUSAGE(" + Ref(b + 42) + ",.AXIS2.,.POSITIVE.,0.);\n" + Ref(b + 44) +
         "=IFCRELASSOCIATESMATERIAL('0" + id + "MvcVUKr0kugbFTf53O9L',#9,$,$,(" + Ref(b + 7) + ")," + Ref(b + 43) +
         ");\n";
}

// The part each form recipe of the storey work files' elements names, with the element's range.
std::vector<std::pair<std::wstring, DRange3d>> FormsOfTheWorkFiles() {
  std::vector<std::pair<std::wstring, DRange3d>> out;
  HsaModelRefIterator* it = nullptr;
  if (hsaModelRefIterator_create(&it, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS)
    return out;
  while (PlxModelRef* model = hsaModelRefIterator_getNext(it))
    for (uint32_t position = 0; position < hsaModelRef_getEof(model); ++position) {
      KCElementDescr* element = nullptr;
      vnformrecipelist* recipes = nullptr;
      DRange3d range;
      wchar_t part[64] = {};
      if (hsaElmdscr_read(&element, position, model) == HSA_SUCCESS &&
          hsaElmdscr_computeRange(&range.low, &range.high, element) == HSA_SUCCESS &&
          hsaVNFormRecipeList_constructFromElmdscr(&recipes, element) == HSA_SUCCESS &&
          hsaVNFormRecipe_getPartName(hsaVNFormRecipeList_getFormRecipe(recipes, 0), part, 64) == HSA_SUCCESS)
        out.emplace_back(part, range);
      hsaVNFormRecipeList_free(&recipes);
      hsaElmdscr_freeAll(&element);
    }
  hsaModelRefIterator_free(&it);
  return out;
}

// A standard wall whose body is no standard wall (shifted off its layer) keeps its outline and comes
// in as a wall of the general class, which asks for no layers it lacks; one whose body is a
// standard wall stays one.
TEST_F(ImportStatus, AStandardWallKeptByItsOutlineIsAWall) {
  EXPECT_TRUE(Import(IfcFile(StandardWall(2, {"(0.,0.)", "(4000.,0.)", "(4000.,200.)", "(0.,200.)"}) +
                             StandardWall(3, {"(0.,500.)", "(4000.,500.)", "(4000.,700.)", "(0.,700.)"}))));
  EXPECT_EQ(Last().Get("brief"), Text(20));
  std::vector<std::pair<std::wstring, DRange3d>> forms = FormsOfTheWorkFiles();
  std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.second.low.y < b.second.low.y; });
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0].first, L"IfcWallStandardCase");
  EXPECT_EQ(forms[1].first, L"IfcWall");
  EXPECT_NEAR(forms[1].second.low.y, 500, 1e-6);
  EXPECT_NEAR(forms[1].second.high.y, 700, 1e-6);
}

TEST_F(ImportStatus, ADesignThatIsNotSavedFailsTheRun) {
  // The design's folder is gone by the time the import saves it.
  fs::create_directories(Path("gone"));
  LoadDesignWithUnits(Path("gone/house.plx"));
  fs::remove_all(Path("gone"));
  EXPECT_FALSE(Import(IfcFile(otest::GoodWall(1))));
  EXPECT_EQ(Last().Get("brief"), Text(28));
  EXPECT_EQ(Last().Number("priority"), 10);
}

}  // namespace
