// The corrections of top-level placements: the shift to the model's global
// origin, and the transformation of IFC4 files read back.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBuilding.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcSite.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/SpatialStructure.h>
#include <zephrin/SpatialStructure.h>
#include <velmora/testing/ExportFixture.h>

#include "ExportTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

// Returns the coordinates of the product's 3D axis-placement location. The result is empty when
// there is no product, the placement is not an IfcLocalPlacement, its relative placement is not
// 3D, or no location is set.
std::vector<double> LocationOf(const ifc4::IfcProduct* product) {
  std::vector<double> out;
  auto* placement = product ? product->ObjectPlacement<ifc4::IfcLocalPlacement>() : nullptr;
  auto* axes = placement ? placement->RelativePlacement()._IfcAxis2Placement3D() : nullptr;
  if (!axes || !axes->Location()) return out;
  const auto coordinates = axes->Location()->Coordinates();
  for (size_t i = 0; i < coordinates.size(); ++i) out.push_back(coordinates[i]);
  return out;
}

// One global-origin case: a printable name, the origin written into the design, and the site
// location expected after the shift.
struct OriginCase {
  const char* what;
  DPoint3d origin;  // host units; the small design has 1 mm per host unit
  std::vector<double> siteLocation;
};

// gtest calls this to print a parameter, so a failure shows the case's name instead of its bytes.
void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.what; }

class GlobalOrigin : public vtest::ExportContextFixture, public ::testing::WithParamInterface<OriginCase> {
 protected:
  // Inserts a "globalOrigin" key right after the model's name key. std::to_string prints six
  // decimals, so 0.5 becomes "0.500000".
  std::string DesignText() const override {
    const DPoint3d& o = GetParam().origin;
    std::string text = vtest::SmallDesign();
    const std::string model = R"("name": "Default", )";
    text.insert(text.find(model) + model.size(), "\"globalOrigin\": [" + std::to_string(o.x) + ", " +
                                                     std::to_string(o.y) + ", " + std::to_string(o.z) + "], ");
    return text;
  }
};

// The cases run through ShiftToGlobalOrigin as follows. An origin of (0.5, 0, 0) leaves the site
// at zero. An origin of (1, 0, 0) moves it to (-1, 0, 0). An origin of (0, -0.5, -2500) moves it
// to (0, 0.5, 2500), so the y part of -0.5 is applied alongside the large z.
TEST_P(GlobalOrigin, MovesTopLevelPlacementsFromOneHostUnit) {
  CSpatialStructure& spatial = *Context().Spatial();
  // Creates the spatial node for id path 9003 so that an IfcSite and an IfcBuilding exist. Without
  // it, the two at(0) calls below would throw.
  spatial.FindOrCreateNode(spatial.FloorServices()->GetSpatialStructureElement(etest::IdPath(L"9003").get()));
  auto* site = etest::All<ifc4::IfcSite>(Design()).at(0);
  auto* building = etest::All<ifc4::IfcBuilding>(Design()).at(0);
  // The site and building pointers are taken first and read after the shift, which changes their
  // placements in place.
  Context().ShiftToGlobalOrigin();
  EXPECT_EQ(LocationOf(site), GetParam().siteLocation);
  // Placed relative to the site, the building moves with it.
  EXPECT_EQ(LocationOf(building), (std::vector<double>{0.0, 0.0, 0.0}));
}

// Test names are built from the index because gtest accepts only letters, digits and underscores,
// and the case names contain spaces.
INSTANTIATE_TEST_SUITE_P(Origins, GlobalOrigin,
                         ::testing::Values(OriginCase{"below one host unit", {0.5, 0, 0}, {0.0, 0.0, 0.0}},
                                           OriginCase{"one host unit", {1.0, 0, 0}, {-1.0, 0.0, 0.0}},
                                           OriginCase{"below the origin", {0, -0.5, -2500.0}, {0.0, 0.5, 2500.0}}),
                         [](const ::testing::TestParamInfo<OriginCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// Transformations through the entry point, with the small design's host
// units (1000 per metre) and a fresh journal.
class FileTransform : public vtest::DesignFixture {
 protected:
  // Clears the journal first, so Count and etest::Messages see only this call's messages. Each
  // call must also leave no current export context behind.
  void Transform(const std::string& input, const std::string& output, const ::Transform& transform) {
    hsa::TheJournal().Clear();
    VelmoraAPI_TransfromIFCFile(pw::FromUtf8(input).c_str(), pw::FromUtf8(output).c_str(), transform);
    EXPECT_EQ(CExportContext::GetCurrent(), nullptr);
  }
  // Counts the journal briefs that equal the given text exactly.
  size_t Count(const std::string& brief) const {
    size_t n = 0;
    for (const std::string& b : etest::Briefs()) n += b == brief;
    return n;
  }
};

// A rotation by a quarter turn about z and a move by (1000, 2000, 0) host units.
::Transform QuarterTurn() {
  ::Transform t;
  // With these entries, x' = -y + 1000 and y' = x + 2000. The point (0, 0, 0) goes to (1000, 2000,
  // 0), and the direction (1, 0, 0) goes to (0, 1, 0). The other entries keep ::Transform's
  // default.
  t.form3d[0][0] = 0;
  t.form3d[0][1] = -1;
  t.form3d[1][0] = 1;
  t.form3d[1][1] = 0;
  t.form3d[0][3] = 1000;
  t.form3d[1][3] = 2000;
  return t;
}

// One top-level placement, with its location, axis and reference direction each as three doubles.
struct TopPlacement {
  double location[3];
  double axis[3];
  double refDirection[3];
};

// The top-level 3D placements of a file, in file order.
std::vector<TopPlacement> TopPlacements(const std::string& path) {
  // Reads the file afresh and returns an empty list if it cannot be read. Placements that have a
  // PlacementRelTo or a 2D relative placement are skipped.
  std::vector<TopPlacement> out;
  RoseDesign* design = RoseDesign::Read(path);
  if (!design) return out;
  const auto read = [](const RoseAggregate* values, double* into) {
    // Missing entries read as 0, so a two-coordinate point gets z = 0.
    for (size_t i = 0; i < 3; ++i) into[i] = values && i < values->Size() ? values->GetDouble(i) : 0.0;
  };
  for (auto* placement : etest::All<ifc4::IfcLocalPlacement>(design)) {
    auto* axes = placement->isset_PlacementRelTo() ? nullptr : placement->RelativePlacement()._IfcAxis2Placement3D();
    if (!axes) continue;
    // Unset axes stand for z up and x east.
    TopPlacement p{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    read(axes->Location()->Coordinates().get(), p.location);
    if (auto* axis = axes->Axis()) read(axis->DirectionRatios().get(), p.axis);
    if (auto* ref = axes->RefDirection()) read(ref->DirectionRatios().get(), p.refDirection);
    out.push_back(p);
  }
  // Releases the design that was read, so repeated reads do not accumulate designs.
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  return out;
}

TEST_F(FileTransform, SampleFileIsRotatedAndMoved) {
  // HSA_SAMPLES_DIR is joined to the name by string-literal concatenation.
  const std::string sample = HSA_SAMPLES_DIR "/IfcOpenHouse_IFC4.ifc";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample file " << sample;
  const std::string output = ScratchPath("turned.ifc");
  Transform(sample, output, QuarterTurn());
  ASSERT_TRUE(std::filesystem::exists(output));
  EXPECT_EQ(Count("Saving transformed IFC file to " + output), 1u);
  EXPECT_EQ(Count("Failed to convert project units"), 0u);

  // Placements are compared by index, so the transform must keep the file order of top-level
  // placements.
  const std::vector<TopPlacement> before = TopPlacements(sample);
  const std::vector<TopPlacement> after = TopPlacements(output);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(after.size(), before.size());
  // The file is in millimetres: the move of 1 and 2 metres is (1000, 2000, 0);
  // directions turn with the rotation.
  const auto turned = [](const double* v, double dx, double dy) {
    // Applies the quarter turn plus a move. For example, a location of (0, 0, 0) becomes (1000,
    // 2000, 0), an axis of (0, 0, 1) stays the same, and a reference direction of (1, 0, 0)
    // becomes (0, 1, 0).
    return std::vector<double>{-v[1] + dx, v[0] + dy, v[2]};
  };
  for (size_t i = 0; i < before.size(); ++i) {
    const std::vector<std::pair<std::vector<double>, const double*>> expected{
        {turned(before[i].location, 1000.0, 2000.0), after[i].location},
        {turned(before[i].axis, 0, 0), after[i].axis},
        {turned(before[i].refDirection, 0, 0), after[i].refDirection}};
    for (const auto& [want, got] : expected)
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << "placement " << i;
  }
  hsa::testing::ExpectValidIfcFile(output, "IFC4");
}

// A file with one top-level placement of each dimension and one below them.
constexpr const char* kPlacements2D3D = R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION((''),'2;1');
FILE_NAME('','',(''),(''),'','','');
FILE_SCHEMA(('IFC4'));
ENDSEC;
DATA;
#1=IFCCARTESIANPOINT((0.,0.,0.));
#2=IFCAXIS2PLACEMENT3D(#1,$,$);
#3=IFCLOCALPLACEMENT($,#2);
#4=IFCCARTESIANPOINT((5.,5.));
#5=IFCAXIS2PLACEMENT2D(#4,$);
#6=IFCLOCALPLACEMENT($,#5);
#7=IFCCARTESIANPOINT((1.,0.,0.));
#8=IFCAXIS2PLACEMENT3D(#7,$,$);
#9=IFCLOCALPLACEMENT(#3,#8);
ENDSEC;
END-ISO-10303-21;
)";

// The 2D placement #6 gives the one report, yet the file is still saved. Only #3 is a top-level 3D
// placement, because #9 is placed relative to #3. The move of (1000, 2000, 0) host units appears
// here as (1, 2, 0), and the reference direction turns from (1, 0, 0) to (0, 1, 0).
TEST_F(FileTransform, PlacementsThatCannotBeReadAreReportedAndTheFileSaved) {
  const std::string input = ScratchPath("placements.ifc");
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before Transform reads it.
  std::ofstream(input) << kPlacements2D3D;
  const std::string output = ScratchPath("placements-moved.ifc");
  Transform(input, output, QuarterTurn());
  ASSERT_TRUE(std::filesystem::exists(output));
  // Only the 2D placement is reported; the 3D one keeps the world's axes
  // (left out in the file) and is moved; the one below moves with it.
  EXPECT_EQ(Count("Failed to convert project units"), 1u);
  EXPECT_EQ(Count("Saving transformed IFC file to " + output), 1u);
  const std::vector<TopPlacement> moved = TopPlacements(output);
  ASSERT_EQ(moved.size(), 1u);
  const TopPlacement expected{{1, 2, 0}, {0, 0, 1}, {0, 1, 0}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(moved[0].location[k], expected.location[k], 1e-9);
    EXPECT_NEAR(moved[0].axis[k], expected.axis[k], 1e-9);
    EXPECT_NEAR(moved[0].refDirection[k], expected.refDirection[k], 1e-9);
  }
}

// Covers a missing file, a non-IFC text and an IFC2X3 sample when one is present. Each must give
// exactly one message of priority 10 and no output file. Reusing one output path works because no
// input ever writes it.
TEST_F(FileTransform, UnreadableInputGivesNoOutput) {
  const std::string garbage = ScratchPath("garbage.ifc");
  std::ofstream(garbage) << "this is no IFC file\n";
  std::vector<std::string> inputs{ScratchPath("missing.ifc"), garbage};
  // An IFC2X3 file is not understood by this engine either.
  if (std::filesystem::exists(HSA_SAMPLES_DIR "/4walls1floorSite.ifc"))
    inputs.push_back(HSA_SAMPLES_DIR "/4walls1floorSite.ifc");
  for (const std::string& input : inputs) {
    const std::string output = ScratchPath("out.ifc");
    Transform(input, output, QuarterTurn());
    EXPECT_FALSE(std::filesystem::exists(output)) << input;
    const auto messages = etest::Messages();
    ASSERT_EQ(messages.size(), 1u) << input;
    EXPECT_EQ(messages[0].brief, "Failed to read from file " + input);
    EXPECT_EQ(messages[0].priority, 10);
  }
}

// The output's folder does not exist, so the write fails and exactly one write failure is
// reported.
TEST_F(FileTransform, OutputThatCannotBeWrittenIsReported) {
  const std::string input = ScratchPath("placements.ifc");
  std::ofstream(input) << kPlacements2D3D;
  const std::string output = ScratchPath("no-such-folder/out.ifc");
  Transform(input, output, QuarterTurn());
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(Count("Failed to write to file " + output), 1u);
}

}  // namespace
