// GlobalIds of products imported and exported again. Products of a file whose GlobalIds are no
// GUIDs' texts: each comes in with a fresh GlobalId, named, and every file written holds each
// GlobalId once. The parts of wholes without a shape: each keeps its GlobalId in every view.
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

// Wholes without a shape of their own, as a writer of such files gives them, each part placed in its
// whole's placement: a stair of a flight and a railing, a stair of one flight, a stair of a stair
// with a body, a flight and a railing, a roof of two slabs and a curtain wall of a plate and two
// members. Some parts have a body of two solids, which come in as two forms of one product, and two
// slabs, one of each stair and roof, two layers, which come in as one compound form. Each
// part comes in as an element of its own, gathered in its whole's group, and every view writes it
// once, as its class, with its whole body, under the GlobalId it came in with. The IFC4 views fold a
// group holding one stair into that stair, its other members its parts: a part of several forms was
// written once per form there, only the first under its GlobalId, the parts of a stair of several
// forms each under a GlobalId made afresh, and a layered part without its layers' materials.
TEST_F(ImportExport, APartOfAWholeKeepsItsGlobalIdAndBodyInEveryView) {
  struct Solid {
    double x, y, height, dy;  // a box of x by y from (0, dy), that high
  };
  struct Part {
    const char* cls;
    const char* tail;  // the attributes after Tag
    const char* globalId;
    const char* ifc4;  // the class the IFC4 views write it as
    std::vector<Solid> body;
    const char* in4 = "";  // the GlobalId of the product the IFC4 views aggregate it in
    bool layered = false;  // of two layers of concrete and screed
  };
  struct Whole {
    const char* cls;
    const char* tail;
    const char* globalId;
    const char* name;
    std::vector<Part> parts;
  };
  const std::vector<Solid> flight = {{2000, 300, 1000, 0}};
  const std::vector<Solid> railing = {{50, 50, 1000, 0}, {2000, 50, 50, 100}};
  const std::vector<Solid> slab = {{2000, 1000, 200, 0}};  // as thick as its layers
  const std::vector<Solid> twoFlights = {{2000, 300, 1000, 0}, {2000, 300, 1000, 400}};
  const std::vector<Whole> wholes = {
      {"IFCSTAIR",
       ",.STRAIGHT_RUN_STAIR.",
       "0fxStairA0000000000001",
       "Stair A",
       {{"IFCSTAIRFLIGHT", ",8,7,175.,280.", "0fxFlightA000000000001", "IFCSTAIRFLIGHT", flight},
        {"IFCRAILING", ",.HANDRAIL.", "0fxRailingA00000000001", "IFCRAILING", railing}}},
      {"IFCSTAIR",
       ",.STRAIGHT_RUN_STAIR.",
       "0fxStairB0000000000001",
       "Stair B",
       {{"IFCSTAIRFLIGHT", ",8,7,175.,280.", "0fxFlightB000000000001", "IFCSTAIRFLIGHT", flight}}},
      {"IFCSTAIR",
       ",.STRAIGHT_RUN_STAIR.",
       "0fxStairC0000000000001",
       "Stair C",
       {{"IFCSTAIR", ",.STRAIGHT_RUN_STAIR.", "0fxInnerStairC00000001", "IFCSTAIR", twoFlights},
        {"IFCSTAIRFLIGHT", ",8,7,175.,280.", "0fxFlightC000000000001", "IFCSTAIRFLIGHT", twoFlights,
         "0fxInnerStairC00000001"},
        {"IFCRAILING", ",.HANDRAIL.", "0fxRailingC00000000001", "IFCRAILING", railing, "0fxInnerStairC00000001"},
        {"IFCSLAB", ",.LANDING.", "0fxLandingC00000000001", "IFCSLAB", slab, "0fxInnerStairC00000001", true}}},
      {"IFCROOF",
       ",.GABLE_ROOF.",
       "0fxRoofD00000000000001",
       "Roof D",
       {{"IFCSLAB", ",.ROOF.", "0fxSlabD10000000000001", "IFCSLAB", slab, "", true},
        {"IFCSLAB", ",.ROOF.", "0fxSlabD20000000000001", "IFCSLAB", flight}}},
      {"IFCCURTAINWALL",
       "",
       "0fxCurtainE00000000001",
       "Curtain wall E",
       {{"IFCPLATE", "", "0fxPlateE0000000000001", "IFCPLATE", flight},
        {"IFCMEMBER", "", "0fxMemberE100000000001", "IFCMEMBER", railing},
        {"IFCMEMBER", "", "0fxMemberE200000000001", "IFCMEMBER", flight}}},
  };
  FixtureFile f;
  const auto solid = [&](const Solid& s) {
    const int position = f.Add("IFCAXIS2PLACEMENT2D(" + FixtureFile::Ref(f.Point2(s.x / 2, s.dy + s.y / 2)) + ",$)");
    return f.Extrusion(f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,$," + FixtureFile::Ref(position) + "," +
                             FixtureFile::Real(s.x) + "," + FixtureFile::Real(s.y) + ")"),
                       s.height);
  };
  const int concrete = f.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(f.Add("IFCMATERIAL('Concrete')")) + ",150.,$)");
  const int screed = f.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(f.Add("IFCMATERIAL('Screed')")) + ",50.,$)");
  const int layers =
      f.Add("IFCMATERIALLAYERSETUSAGE(" +
            FixtureFile::Ref(f.Add("IFCMATERIALLAYERSET((" + FixtureFile::Refs({concrete, screed}) + "),'Slab')")) +
            ",.AXIS3.,.POSITIVE.,0.)");
  std::vector<int> layered;
  for (size_t w = 0; w < wholes.size(); ++w) {
    const Whole& whole = wholes[w];
    const int placement = f.Placement({0, 5000.0 * static_cast<double>(w), 0});
    const int made = f.Contained(std::string(whole.cls) + "('" + whole.globalId + "',#20,'" + whole.name + "',$,$," +
                                 FixtureFile::Ref(placement) + ",$,$" + whole.tail + ")");
    std::vector<int> parts;
    for (size_t p = 0; p < whole.parts.size(); ++p) {
      const Part& part = whole.parts[p];
      const int axes =
          f.Add("IFCAXIS2PLACEMENT3D(" + FixtureFile::Ref(f.Point3({0, 1000.0 * static_cast<double>(p), 0})) + ",$,$)");
      const int in = f.Add("IFCLOCALPLACEMENT(" + FixtureFile::Ref(placement) + "," + FixtureFile::Ref(axes) + ")");
      std::vector<int> items;
      for (const Solid& s : part.body) items.push_back(solid(s));
      parts.push_back(f.Add(std::string(part.cls) + "('" + part.globalId + "',#20,'" + part.cls + "',$,$," +
                            FixtureFile::Ref(in) + "," + FixtureFile::Ref(f.Shape(items, "SweptSolid")) + ",$" +
                            part.tail + ")"));
      if (part.layered) layered.push_back(parts.back());
    }
    f.Add("IFCRELAGGREGATES('" + f.NumberedId("0fxParts") + "',#20,$,$," + FixtureFile::Ref(made) + ",(" +
          FixtureFile::Refs(parts) + "))");
  }

  f.Add("IFCRELASSOCIATESMATERIAL('0fxLayers0000000000001',#20,$,$,(" + FixtureFile::Refs(layered) + ")," +
        FixtureFile::Ref(layers) + ")");

  const std::map<std::wstring, std::string> written =
      ImportAndExport(f, {{L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}});
  ASSERT_FALSE(HasFailure());
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const bool ifc4 = view != L"IFC2x3_CV";
    const std::map<std::string, std::string> lines = otest::InstanceLines(text);
    // Each product of the fixture's GlobalIds by its class, what it is aggregated in, and the
    // classes of its materials (a layered part keeps its layers' materials, folded or not).
    std::multimap<std::string, std::string> classes, expectedClasses;
    std::map<std::string, std::string> in, expectedIn;
    std::map<std::string, std::set<std::string>> materials;
    const auto globalIdOf = [&](const std::string& ref) {
      const std::string& line = lines.at(ref);
      const size_t open = line.find("('");
      return open == std::string::npos ? std::string() : line.substr(open + 2, 22);
    };
    for (const auto& [ref, line] : lines) {
      const size_t open = line.find("('");
      if (open != std::string::npos && line.compare(open + 2, 3, "0fx") == 0)
        classes.emplace(line.substr(open + 2, 22), line.substr(0, open));
      const bool aggregates = line.rfind("IFCRELAGGREGATES(", 0) == 0;
      if (!aggregates && line.rfind("IFCRELASSOCIATESMATERIAL(", 0) != 0) continue;
      const std::vector<std::string> a = otest::Attributes(line);
      for (const std::string& part : otest::written::Refs(a[aggregates ? 5 : 4]))
        if (aggregates && globalIdOf(part).rfind("0fx", 0) == 0)
          in[globalIdOf(part)] = globalIdOf(a[4]);
        else if (!aggregates)
          materials[globalIdOf(part)].insert(lines.at(a[5]).substr(0, lines.at(a[5]).find('(')));
    }
    for (const char* slab : {"0fxLandingC00000000001", "0fxSlabD10000000000001"})
      EXPECT_EQ(materials[slab], (std::set<std::string>{ifc4 ? "IFCMATERIALCONSTITUENTSET" : "IFCMATERIAL"})) << slab;
    for (const Whole& whole : wholes)
      for (const Part& part : whole.parts) {
        expectedClasses.emplace(part.globalId, ifc4 ? part.ifc4 : part.cls);
        if (ifc4 && *part.in4) expectedIn[part.globalId] = part.in4;
        // web-ifc's volume of the part's mesh: its solids', which do not overlap.
        double volume = 0;
        for (const Solid& s : part.body) volume += s.x * s.y * s.height * 1e-9;
        const auto& meshes = m_meshes[view];
        if (!meshes.available) continue;
        const auto mesh = meshes.byGlobalId.find(part.globalId);
        if (mesh == meshes.byGlobalId.end()) {
          ADD_FAILURE() << "no mesh of " << part.globalId;
          continue;
        }
        EXPECT_NEAR(mesh->second.volume, volume, 1e-6) << part.globalId << ", cubic metres";
      }
    EXPECT_EQ(classes, expectedClasses);
    EXPECT_EQ(in, expectedIn);
  }
}

}  // namespace
