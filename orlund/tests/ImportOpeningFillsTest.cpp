// What fills the openings of a wall imported into an empty design and exported to IFC2x3, the IFC4
// Reference View and the Design Transfer View, in the test's own process: the doors and windows that
// lie in them, whether or not the file relates them; never a railing across a passage nor a piece of
// furniture standing in an opening, which a product of several bodies brings in as a frame.
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>

#include "FixtureFile.h"
#include "ImportExportFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::FixtureFile;
using F = FixtureFile;
using Point = FixtureFile::Point;

// The products a written file relates by IfcRelFillsElement, by GlobalId: the opening each fills
// ("#n"), "assembly" for a product an IfcElementAssembly gathers with others into an opening.
std::map<std::string, std::string> FillsByFiller(const std::string& text) {
  const std::map<std::string, std::string> lines = otest::InstanceLines(text);
  const auto globalId = [&](const std::string& ref) {
    const auto found = lines.find(ref);
    if (found == lines.end()) return std::string();
    const std::string quoted = otest::Attributes(found->second)[0];
    return quoted.size() > 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
  };
  std::map<std::string, std::string> fills;
  for (const auto& [ref, line] : lines) {
    if (line.rfind("IFCRELFILLSELEMENT(", 0) != 0) continue;
    const std::vector<std::string> a = otest::Attributes(line);
    fills[globalId(a[5])] = a[4];
    // The parts of an assembly filling the opening.
    for (const auto& [other, relation] : lines) {
      if (relation.rfind("IFCRELAGGREGATES(", 0) != 0) continue;
      const std::vector<std::string> r = otest::Attributes(relation);
      if (r[4] != a[5]) continue;
      const std::regex part(R"(#\d+)");
      for (auto it = std::sregex_iterator(r[5].begin(), r[5].end(), part); it != std::sregex_iterator(); ++it)
        fills[globalId(it->str())] = "assembly";
    }
  }
  return fills;
}

class ImportOpeningFills : public otest::ImportExport {
 protected:
  FixtureFile f;

  // The body representation of faceted boxes (between pairs of corners) or of extrusions (rectangles
  // at a corner, each swept up by its height), as the writer gives a product of several parts.
  int Boxes(const std::vector<std::pair<Point, Point>>& boxes) {
    std::vector<int> items;
    for (const auto& [a, b] : boxes) items.push_back(f.Box(a, b));
    return f.Shape(items, "Brep");
  }
  int Extrusions(const std::vector<std::pair<Point, Point>>& boxes) {
    std::vector<int> items;
    for (const auto& [a, b] : boxes) {
      const int position = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(a)) + ",$,$)");
      items.push_back(f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(f.Rectangle(b.x - a.x, b.y - a.y)) + "," +
                            F::Ref(position) + "," + F::Ref(f.Up()) + "," + F::Real(b.z - a.z) + ")"));
    }
    return f.Shape(items, "SweptSolid");
  }
  // An opening of the wall at `x` along it from `sill` up, through its thickness (y 0 to 200).
  int Opening(int wall, int wallAt, double x, double sill, double width, double height) {
    const int opening =
        f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxFillsOpening") + "',#20,$,$,'Opening'," +
              F::Ref(f.Add("IFCLOCALPLACEMENT(" + F::Ref(wallAt) + "," +
                           F::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3({x, 0, sill})) + ",$,$)")) + ")")) +
              "," + F::Ref(f.Shape({f.Extrusion(f.Rectangle(width, 200), height)}, "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxFillsVoids") + "',#20,$,$," + F::Ref(wall) + "," + F::Ref(opening) +
          ")");
    return opening;
  }
  void Fills(int opening, int filler) {
    f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxFillsFills") + "',#20,$,$," + F::Ref(opening) + "," +
          F::Ref(filler) + ")");
  }
};

// A wall 12 m long with five openings, as one writer gives them: each product placed relative to the
// storey, its body faceted breps or extrusions of several parts. A door its file relates to the first
// opening, a chair of two parts standing inside that opening beside it; a passage the file leaves
// unfilled, a railing of posts and a top rail across it and a chair standing in it, all breps; a door
// in an opening the file leaves unfilled (a door lies in it: it fills it); a window the file relates
// to its opening; a second passage with a railing of extrusions across it. Each export that writes
// openings relates the three doors and windows to their own openings and nothing else; the Reference
// View writes no openings. The Design Transfer View related the railing and the chair of the passage
// to it, gathered in an assembly, and placed them in the opening's coordinates.
TEST_F(ImportOpeningFills, OnlyTheDoorsAndWindowsLyingInOpeningsFillThem) {
  const int wallAt = f.Placement({0, 0, 0});
  const int wall = f.Product("IFCWALL", "0fxFillsWall0000000001", "wall", wallAt,
                             f.Shape({f.Extrusion(f.Rectangle(12000, 200), 3000)}, "SweptSolid"));
  const int doorOpening = Opening(wall, wallAt, 500, 0, 900, 2100);
  Opening(wall, wallAt, 2500, 0, 1500, 2400);
  const int unfilledDoorOpening = Opening(wall, wallAt, 5000, 0, 900, 2100);
  const int windowOpening = Opening(wall, wallAt, 7000, 900, 1200, 1200);
  Opening(wall, wallAt, 9000, 0, 1500, 2400);
  struct Product {
    const char* cls;
    std::string globalId;
    Point at;
    int shape;
    std::string tail;
  };
  const std::vector<Product> products = {
      {"IFCDOOR", "0fxFillsDoor0000000001", {500, 75, 0}, Boxes({{{0, 0, 0}, {900, 50, 2100}}}), ",2100.,900."},
      {"IFCFURNISHINGELEMENT",
       "0fxFillsChairInDoor001",
       {1050, 40, 0},
       Boxes({{{0, 0, 0}, {300, 120, 450}}, {{0, 100, 450}, {300, 120, 900}}}),
       ""},
      {"IFCRAILING",
       "0fxFillsRailing0000001",
       {2400, 75, 0},
       Boxes({{{0, 0, 0}, {50, 50, 1000}}, {{1650, 0, 0}, {1700, 50, 1000}}, {{0, 0, 950}, {1700, 50, 1000}}}),
       ",.GUARDRAIL."},
      {"IFCFURNISHINGELEMENT",
       "0fxFillsChairInPassage",
       {2900, 10, 0},
       Boxes({{{0, 0, 0}, {500, 180, 450}}, {{0, 140, 450}, {500, 180, 900}}}),
       ""},
      {"IFCDOOR", "0fxFillsDoorUnfilled01", {5000, 75, 0}, Boxes({{{0, 0, 0}, {900, 50, 2100}}}), ",2100.,900."},
      {"IFCWINDOW", "0fxFillsWindow00000001", {7000, 50, 900}, Boxes({{{0, 0, 0}, {1200, 100, 1200}}}), ",1200.,1200."},
      {"IFCRAILING",
       "0fxFillsSweptRailing01",
       {8900, 75, 0},
       Extrusions({{{0, 0, 0}, {50, 50, 1000}}, {{0, 0, 950}, {1700, 50, 1000}}}),
       ",.GUARDRAIL."},
  };
  std::map<std::string, int> made;
  for (const Product& p : products)
    made[p.globalId] = f.Product(p.cls, p.globalId, "part", f.Placement(p.at), p.shape, p.tail);
  Fills(doorOpening, made["0fxFillsDoor0000000001"]);
  Fills(windowOpening, made["0fxFillsWindow00000001"]);
  (void)unfilledDoorOpening;

  const std::map<std::wstring, std::string> written =
      ImportAndExport(f, {{L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}});
  ASSERT_FALSE(HasFailure());
  const hsa::testing::ProductMeshes file = hsa::testing::ReadProductMeshes(Path("fixture.ifc"));
  if (!file.available) std::printf("note: web-ifc is not set up; the bodies written are not measured\n");
  const std::set<std::string> fillers = {"0fxFillsDoor0000000001", "0fxFillsDoorUnfilled01", "0fxFillsWindow00000001"};
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const bool openings = std::wstring(view) != L"IFC4_RV";
    const std::map<std::string, std::string> fills = FillsByFiller(text);
    std::set<std::string> related, openingsFilled;
    for (const auto& [filler, opening] : fills) {
      related.insert(filler);
      openingsFilled.insert(opening);
    }
    EXPECT_EQ(related, openings ? fillers : std::set<std::string>{});
    EXPECT_EQ(openingsFilled.size(), related.size()) << "each fills an opening of its own";
    EXPECT_EQ(otest::OpeningsByHost(text)["0fxFillsWall0000000001"], openings ? 5 : 0);
    EXPECT_EQ(text.find("IFCELEMENTASSEMBLY("), std::string::npos);
    // Each product stands where its file places it, whatever opening it fills.
    const hsa::testing::ProductMeshes& meshes = m_meshes[view];
    if (!meshes.available || !file.available) continue;
    for (const Product& p : products) {
      SCOPED_TRACE(p.globalId);
      ASSERT_EQ(meshes.byGlobalId.count(p.globalId), 1u);
      const hsa::testing::ProductMesh& mesh = meshes.byGlobalId.at(p.globalId);
      const hsa::testing::ProductMesh& own = file.byGlobalId.at(p.globalId);
      EXPECT_NEAR(mesh.volume, own.volume, 1e-6) << "cubic metres";
      std::array<double, 6> box{HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, ownBox = box;
      for (const auto& [from, into] : {std::pair{&mesh, &box}, std::pair{&own, &ownBox}})
        for (const auto& g : from->geometries)
          for (int k = 0; k < 3; ++k)
            (*into)[k] = std::min((*into)[k], g.box[k]), (*into)[k + 3] = std::max((*into)[k + 3], g.box[k + 3]);
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], ownBox[k], 1.0) << "the world box, bound " << k;
    }
  }
}

}  // namespace
