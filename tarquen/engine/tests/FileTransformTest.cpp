// The rewrite of an IFC file with its top-level placements moved: a sample
// file of another tool, in millimetres, moved by a host translation.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifccheck_gtest.h"
#include "testing/ModelFixture.h"

using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

// Fixture that compares an IFC file before and after a placement rewrite, using the engine model
// that ModelFixture provides as m_model.
class FileTransform : public ModelFixture {
 protected:
  // The sample sits outside the test data, so the test below skips when the file is absent instead
  // of failing.
  static std::string Sample() { return std::string(HSA_SAMPLES_DIR) + "/4walls1floorSite.ifc"; }

  // Instances per type name, and the world location (file units) of every
  // top-level placement and the relative location of every other one, by number.
  struct Snapshot {
    // Instance counts keyed by entity type name, such as "IfcDirection".
    std::map<std::string, size_t> types;
    // Both maps are keyed by entity id, so a placement read before the rewrite can be matched to
    // the same placement after it; each point is the translation column of that placement's
    // transform.
    std::map<uint64_t, DPoint3d> topLevel, nested;
  };
  // Returns an empty snapshot when the file cannot be read, which the test's non-empty check on
  // topLevel then catches.
  static Snapshot Take(const std::string& path) {
    Snapshot s;
    RoseDesign* design = RoseDesign::Read(path);
    if (!design) return s;
    for (RoseObject* o : design->Instances()) ++s.types[o->Domain()->Name()];
    RoseCursor cursor(design, ifc2x3::IfcLocalPlacement::Domain());
    while (RoseObject* o = cursor.Next()) {
      auto* placement = rose_cast<ifc2x3::IfcLocalPlacement>(o);
      Transform own;
      // A placement relative to another keeps only its own axes, so its point is local; one that
      // is not a 3D axis placement, or whose transform fails, is left out of both maps.
      if (placement->isset_PlacementRelTo()) {
        auto* axes = placement->RelativePlacement()._IfcAxis2Placement3D();
        if (!axes || axes->GetTransform(&own, 1.0) != 0) continue;
        s.nested[o->EntityId()] = DPoint3d{own.form3d[0][3], own.form3d[1][3], own.form3d[2][3]};
      } else {
        // Scale 1.0 keeps the point in file units (millimetres for the sample).
        placement->GetTransform(&own, 1.0);
        s.topLevel[o->EntityId()] = DPoint3d{own.form3d[0][3], own.form3d[1][3], own.form3d[2][3]};
      }
    }
    // The read design is discarded before returning; the snapshot holds only names, counts and
    // points, never objects from it.
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
    return s;
  }
};

}  // namespace

TEST_F(FileTransform, TopLevelPlacementsMoveAndNothingElseChanges) {
  if (!std::filesystem::exists(Sample())) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  Scratch scratch("transform");
  const std::string out = (scratch.Path() / "4walls1floorSitetransformed.ifc").string();
  Transform move = Transform::Identity();
  // With 10 host units per millimetre, 50000 becomes 5000 mm in the file, -20000 becomes -2000 and
  // 1000 becomes 100, as checked below.
  const DPoint3d by{50000, -20000, 1000};  // host units: 5 m, -2 m, 0.1 m
  cvxTransform_setTranslation(&move, &by);

  VNTarquenModel_TransfromIFCFile(m_model, pw::FromUtf8(Sample()).c_str(), pw::FromUtf8(out).c_str(), move);
  EXPECT_DOUBLE_EQ(m_model->uorScale, 10.0);  // host units per millimetre
  // The call leaves no design open on the model and no current placement context.
  EXPECT_EQ(m_model->design, nullptr);
  EXPECT_EQ(PlacementContext::GetCurrent(), nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"12: Saving transformed IFC file to " + out});
  ASSERT_TRUE(std::filesystem::exists(out));

  const Snapshot before = Take(Sample());
  const Snapshot after = Take(out);
  ASSERT_FALSE(before.topLevel.empty());
  ASSERT_EQ(after.topLevel.size(), before.topLevel.size());
  // Each top-level placement keeps its entity id and moves by exactly the translation in
  // millimetres.
  for (const auto& [id, at] : before.topLevel) {
    const DPoint3d moved = after.topLevel.at(id);
    EXPECT_NEAR(moved.x, at.x + 5000, 1e-9) << "#" << id;
    EXPECT_NEAR(moved.y, at.y - 2000, 1e-9) << "#" << id;
    EXPECT_NEAR(moved.z, at.z + 100, 1e-9) << "#" << id;
  }
  EXPECT_EQ(after.nested.size(), before.nested.size());
  // Nested placements must keep their relative points bit for bit.
  for (const auto& [id, at] : before.nested) EXPECT_EQ(after.nested.at(id), at) << "#" << id;
  // Every top-level placement has a new axis placement (the old one stays);
  // the other types keep their counts.
  for (const auto& [type, count] : before.types) {
    if (type == "IfcAxis2Placement3D") {
      EXPECT_EQ(after.types.at(type), count + before.topLevel.size());
    } else if (type != "IfcCartesianPoint" && type != "IfcDirection") {
      EXPECT_EQ(after.types.at(type), count) << type;
    }
  }
  EXPECT_LE(after.types.at("IfcCartesianPoint"), before.types.at("IfcCartesianPoint") + before.topLevel.size());
  // A 3D axis placement can carry two directions (axis and reference), hence at most two new ones
  // per top-level placement.
  EXPECT_LE(after.types.at("IfcDirection"), before.types.at("IfcDirection") + 2 * before.topLevel.size());

  // The original is only counted, not required to pass; the rewritten file must pass as IFC2X3.
  const hsa::testing::IfcFileReport original = hsa::testing::CheckIfcFile(Sample(), false);
  const hsa::testing::IfcFileReport moved = hsa::testing::ExpectValidIfcFile(out, "IFC2X3", false);
  if (moved.webIfc.available) {
    EXPECT_EQ(moved.webIfc.withSubtypes, original.webIfc.withSubtypes);
    for (const auto& [type, count] : original.webIfc.types) {
      if (type != "IfcAxis2Placement3D" && type != "IfcCartesianPoint" && type != "IfcDirection") {
        EXPECT_EQ(moved.Count(type), count) << type;
      }
    }
  }
}

TEST_F(FileTransform, AFileThatCannotBeReadIsReported) {
  Scratch scratch("unreadable");
  const std::wstring missing = scratch.W("absent.ifc");
  VNTarquenModel_TransfromIFCFile(m_model, missing.c_str(), scratch.W("out.ifc").c_str(), Transform::Identity());
  EXPECT_EQ(Messages(), std::vector<std::string>{"10: Failed to read from file " + pw::ToUtf8(missing)});
  // The scale here is 10000, not the 10 that reading a millimetre file gives.
  EXPECT_EQ(m_model->uorScale, 10000.0);
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "out.ifc"));
  // A null model is called too, and the test only needs that call to return.
  VNTarquenModel_TransfromIFCFile(nullptr, missing.c_str(), missing.c_str(), Transform::Identity());
}
