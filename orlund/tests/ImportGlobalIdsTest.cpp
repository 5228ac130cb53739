// Products of a file whose GlobalIds are no GUIDs' texts, imported and exported again: each comes in
// with a fresh GlobalId, named, and every file written holds each GlobalId once.
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/guid.h>
#include <hsa/port/text.h>

#include "FixtureFile.h"
#include "ImportExportFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::FixtureFile;
using otest::ImportExport;
using otest::OpeningKindsByHost;

// Walls whose GlobalIds a careless writer gave (21 or 23 characters, a character off the alphabet,
// a first character past 3, none), each with a door in an opening through it. A wall read under a
// GlobalId of a count the export counts again shared it with an opening or its relation there.
TEST_F(ImportExport, AProductOfNoValidGlobalIdComesInWithAFreshOneAndNoneIsWrittenTwice) {
  const char* careless[] = {
      "0fxWall00000000000001", "0fxWall000000000000002x", "0fxWall-00000000000003", "4fxWall000000000000004", "",
      "0fxWall00000000000005"};
  FixtureFile f;
  std::vector<int> walls;
  for (size_t k = 0; k < std::size(careless); ++k) {
    const std::string n = std::to_string(k + 1);
    const double y = 3000.0 * static_cast<double>(k);
    const int wall = f.Product("IFCWALL", careless[k], "wall " + n, f.Placement({0, y, 0}),
                               f.Shape({f.Extrusion(f.Rectangle(5000, 200), 3000)}, "SweptSolid"));
    const int opening =
        f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxOpening") + "',#20,'Opening',$,'Opening'," +
              FixtureFile::Ref(f.Placement({1000, y - 100, 0})) + "," +
              FixtureFile::Ref(f.Shape({f.Extrusion(f.Rectangle(900, 400), 2100)}, "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxVoids") + "',#20,$,$," + FixtureFile::Ref(wall) + "," +
          FixtureFile::Ref(opening) + ")");
    const int door = f.Product("IFCDOOR", f.NumberedId("0fxDoor"), "door " + n, f.Placement({1000, y + 50, 0}),
                               f.Shape({f.Extrusion(f.Rectangle(900, 100), 2100)}, "SweptSolid"), ",2100.,900.");
    f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxFills") + "',#20,$,$," + FixtureFile::Ref(opening) + "," +
          FixtureFile::Ref(door) + ")");
    walls.push_back(wall);
  }

  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  // Each wall named once, with the GlobalId it comes in with.
  std::map<int, std::string> fresh;  // by the wall's instance number
  const std::regex named(R"(Product #(\d+) IfcWall has no valid GlobalId \('([^']*)'\): it comes in with the new )"
                         R"(GlobalId (\S{22})$)");
  for (const std::string& m : Messages()) {
    std::smatch match;
    if (!std::regex_search(m, match, named)) continue;
    EXPECT_TRUE(fresh.emplace(std::stoi(match[1]), match[3]).second) << m;
    EXPECT_EQ(match[2], careless[std::find(walls.begin(), walls.end(), std::stoi(match[1])) - walls.begin()]) << m;
  }
  ASSERT_EQ(fresh.size(), walls.size());

  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    hsa::testing::ExpectValidIfcFile(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")),
                                     view == L"IFC2x3_CV" ? "IFC2X3" : "IFC4", false, true);
    std::map<std::string, int> uses;
    const std::regex root(R"(^#\d+=IFC\w+\('([^']*)')");
    for (const auto& [ref, line] : otest::InstanceLines(text)) {
      std::smatch match;
      const std::string instance = ref + "=" + line;
      if (std::regex_search(instance, match, root)) ++uses[match[1]];
    }
    for (const auto& [globalId, count] : uses) EXPECT_EQ(count, 1) << globalId << " written " << count << " times";
    // Each wall is written under the GlobalId it came in with, its door in its opening.
    std::map<std::string, std::multiset<std::string>> expected;
    for (const auto& [wall, globalId] : fresh) {
      GUID guid{};
      EXPECT_TRUE(pw::Ifc22ToGuid(std::string_view(globalId), &guid)) << globalId;
      expected[globalId] = {"Opening filled"};
    }
    EXPECT_EQ(OpeningKindsByHost(text), expected);
  }
}

}  // namespace
