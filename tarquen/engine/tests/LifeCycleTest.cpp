// Model life cycle: open, save, close and free through the exported
// interface, the current-model scope, and the shift to the global origin.
#include <filesystem>
#include <functional>
#include <stepkit/instances.h>

#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/Products.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcWall.h"
#include "testing/ModelFixture.h"

namespace fs = std::filesystem;
using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {

// All three instances are created in the given design, and the axes reach the local placement only
// through the IfcAxis2Placement select set to its 3D variant, which is the one Location reads
// back.
class LifeCycle : public ModelFixture {};

// A top-level placement at (x, y, z) in file units, and one placed relative to it.
ifc2x3::IfcLocalPlacement* Placement(RoseDesign* design, double x, double y, double z,
                                     ifc2x3::IfcLocalPlacement* relativeTo) {
  auto* point = ifc2x3::IfcCartesianPoint::Create(design);
  auto coordinates = point->init_Coordinates();
  coordinates.push_back(x);
  coordinates.push_back(y);
  coordinates.push_back(z);
  auto* axes = ifc2x3::IfcAxis2Placement3D::Create(design);
  axes->Location(point);
  auto* placement = ifc2x3::IfcLocalPlacement::Create(design);
  auto select = ifc2x3::IfcAxis2Placement::Create(design);
  select._IfcAxis2Placement3D(axes);
  placement->RelativePlacement(select);
  // A null relativeTo leaves PlacementRelTo unset, which makes the placement top level for the
  // global-origin shift tested below.
  if (relativeTo) placement->PlacementRelTo(relativeTo);
  return placement;
}

// Precondition: the 3D variant is set and its location has at least three coordinates, as in every
// placement that Placement makes.
std::vector<double> Location(ifc2x3::IfcLocalPlacement* placement) {
  auto* location = placement->RelativePlacement()._IfcAxis2Placement3D()->Location();
  auto c = location->Coordinates();
  return {c[0], c[1], c[2]};
}

}  // namespace

TEST_F(LifeCycle, APathWithoutExtensionIsWrittenAsIfc) {
  Scratch scratch("noext");
  // Passing true creates a model to write, while false reads an existing file, as the missing-file
  // test shows.
  ASSERT_EQ(VNTarquenModel_open(m_model, scratch.W("house").c_str(), true), 0);
  // fileName keeps only the name with ".ifc" appended, without the scratch folder that the path
  // carried.
  EXPECT_STREQ(m_model->fileName, L"house.ifc");
  EXPECT_EQ(VNTarquenModel_save(m_model), 0);
  EXPECT_TRUE(fs::exists(scratch.Path() / "house.ifc"));
  EXPECT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
}

TEST_F(LifeCycle, NamesOutsideAsciiReachTheFileSystem) {
  Scratch scratch("utf8");
  // The names carry non-ASCII UTF-8 bytes. Open gets them widened, and the existence check uses
  // the same bytes narrow, so it passes only if the written name converts back unchanged.
  const std::string folder = scratch.Path().string() + "/B\xC3\xBCro \xE6\x97\xA5";
  fs::create_directory(folder);
  ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(folder + "/Pl\xC3\xA4ne").c_str(), true), 0);
  EXPECT_EQ(VNTarquenModel_save(m_model), 0);
  EXPECT_TRUE(fs::exists(folder + "/Pl\xC3\xA4ne.ifc"));
}

TEST_F(LifeCycle, ReadingAMissingFileLeavesTheModelClosed) {
  Scratch scratch("missing");
  // A failed read must leave neither the open flag nor a design, so the close that follows finds
  // nothing open and fails with the same 32768.
  EXPECT_EQ(VNTarquenModel_open(m_model, scratch.W("absent.ifc").c_str(), false), 32768);
  EXPECT_EQ(m_model->open, 0);
  EXPECT_EQ(m_model->design, nullptr);
  EXPECT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 32768);
}

TEST_F(LifeCycle, NullHandlesAndSecondCloses) {
  Scratch scratch("twice");
  ASSERT_EQ(VNTarquenModel_open(m_model, scratch.W("a.ifc").c_str(), true), 0);
  EXPECT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  EXPECT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 32768);
  EXPECT_EQ(VNTarquenModel_save(m_model), 32768);  // not open

  // Open, save and close refuse a null model, whereas free reports success for a null argument,
  // for a pointer to a null model and for a null parser.
  EXPECT_EQ(VNTarquenModel_open(nullptr, L"x.ifc", true), 32768);
  EXPECT_EQ(VNTarquenModel_save(nullptr), 32768);
  EXPECT_EQ(VNTarquenModel_close(nullptr, nullptr, false, false, nullptr, false), 32768);
  EXPECT_EQ(VNTarquenModel_free(nullptr), 0);
  VNTarquenModel* none = nullptr;
  EXPECT_EQ(VNTarquenModel_free(&none), 0);
  EXPECT_EQ(VNTarquenParser_free(nullptr), 0);

  // A constructed model starts with both scales at -1.0, and free takes the variable's address so
  // it can null the caller's pointer.
  VNTarquenModel* other = VNTarquenModel_construct(m_parser);
  EXPECT_EQ(other->uorScale, -1.0);
  EXPECT_EQ(other->angleScale, -1.0);
  EXPECT_EQ(VNTarquenModel_free(&other), 0);
  EXPECT_EQ(other, nullptr);
}

TEST_F(LifeCycle, RegistrationNeedsTheTreeThatSaveFrees) {
  Scratch scratch("tree");
  ASSERT_EQ(VNTarquenModel_open(m_model, scratch.W("t.ifc").c_str(), true), 0);
  CurrentModelScope scope(m_model, nullptr);
  auto* wall = ifc2x3::IfcWall::Create(m_model->design);
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  // Save leaves globalIds null, so RegisterRoot fails until RebuildGlobalIdTree makes a new tree.
  // That tree already counts the wall created before save, and one more registered wall brings the
  // count to 2.
  EXPECT_EQ(m_model->globalIds, nullptr);
  EXPECT_EQ(VNTarquenModel::RegisterRoot(m_model, wall, 0), 32768);
  VNTarquenModel::RebuildGlobalIdTree(m_model);
  ASSERT_NE(m_model->globalIds, nullptr);
  EXPECT_EQ(GlobalIdTree_getCount(m_model->globalIds), 1);
  EXPECT_EQ(VNTarquenModel::RegisterRoot(m_model, ifc2x3::IfcWall::Create(m_model->design), 0), 0);
  EXPECT_EQ(GlobalIdTree_getCount(m_model->globalIds), 2);
}

TEST_F(LifeCycle, MessagesAreTaggedWithTheScopesElement) {
  KCElementDescr element;
  element.el.id = 4242;
  ASSERT_EQ(Corvane::IFC::CMessageOut::GetCurrentElement(), nullptr);
  {
    CurrentModelScope outer(m_model, nullptr);
    {
      // While the inner scope lives, the context points at its element and the message tag lists
      // exactly that element's id, 4242.
      CurrentModelScope inner(m_model, &element);
      EXPECT_EQ(CurrentModelContext_get()->element, &element);
      Corvane::IFC::LogMsgElemSet* tag = Corvane::IFC::CMessageOut::GetCurrentElement();
      ASSERT_NE(tag, nullptr);
      EXPECT_EQ(tag->elementIds, std::vector<uint64_t>{4242});
    }
    // Leaving the inner scope restores the outer scope's state: the same model, no element and no
    // tag.
    EXPECT_EQ(CurrentModelContext_get()->model, m_model);
    EXPECT_EQ(CurrentModelContext_get()->element, nullptr);
    EXPECT_EQ(Corvane::IFC::CMessageOut::GetCurrentElement(), nullptr);
  }
  EXPECT_EQ(CurrentModelContext_get()->model, nullptr);
  // With no scope left, no model is current, and the empty context scales UORs to meters by 1.0.
  EXPECT_EQ(CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()), 1.0);
}

TEST_F(LifeCycle, GlobalOriginMovesTopLevelPlacements) {
  // Worked case three: the origin (0, -20000, 30000) divided by 10000 is (0, -2, 3), and the top
  // placement at (5, 1, 0) minus it gives (5, 3, -3). The child at (2, 0, 0), relative to it,
  // keeps its values.
  struct Case {
    const char* origin;
    std::vector<double> top, child;
  } cases[] = {
      {"[0.5, 0, 0]", {5, 1, 0}, {2, 0, 0}},        // below 1.0: nothing moves
      {"[1000000, 0, 0]", {-95, 1, 0}, {2, 0, 0}},  // -g / 10000 on the top level only
      {"[0, -20000, 30000]", {5, 3, -3}, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    // The origin is loaded before each open, and the close that ends the round lets the next round
    // open afresh.
    LoadDesign(c.origin);
    Scratch scratch("origin");
    ASSERT_EQ(VNTarquenModel_open(m_model, scratch.W("o.ifc").c_str(), true), 0);
    auto* top = Placement(m_model->design, 5, 1, 0, nullptr);
    auto* child = Placement(m_model->design, 2, 0, 0, top);
    ASSERT_EQ(VNTarquenModel_save(m_model), 0);
    // Save applies the shift to the instances already made, so their locations are read
    // afterwards.
    EXPECT_EQ(Location(top), c.top) << c.origin;
    EXPECT_EQ(Location(child), c.child) << c.origin;
    ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  }
}

TEST_F(LifeCycle, GlobalOriginSwitchedOff) {
  LoadDesign("[1000000, 0, 0]");
  // With this setting at "0", the origin that moved the top placement to (-95, 1, 0) above now
  // leaves it at (5, 1, 0).
  hsa::Session::Get().DefineCfg(L"ORLUND_APPLY_GO", L"0");
  Scratch scratch("nogo");
  ASSERT_EQ(VNTarquenModel_open(m_model, scratch.W("o.ifc").c_str(), true), 0);
  auto* top = Placement(m_model->design, 5, 1, 0, nullptr);
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  EXPECT_EQ(Location(top), (std::vector<double>{5, 1, 0}));
}

TEST_F(LifeCycle, AFailedWriteIsReported) {
  Scratch scratch("unwritable");
  // The folder does not exist, yet opening for writing succeeds; only save, which writes the file,
  // fails.
  const std::wstring path = scratch.W("missing-folder/out.ifc");
  ASSERT_EQ(VNTarquenModel_open(m_model, path.c_str(), true), 0);
  // The journal is cleared just before save, so Problems lists only the failed write, named by the
  // UTF-8 form of the wide path.
  hsa::TheJournal().Clear();
  EXPECT_EQ(VNTarquenModel_save(m_model), 32768);
  EXPECT_EQ(tarquen::testing::Problems(), std::vector<std::string>{"10: Failed to write to file " + pw::ToUtf8(path)});
  EXPECT_FALSE(fs::exists(pw::ToUtf8(path)));
}

namespace {

// The class set-up leaves the library's classes to the first IFC2x3 design: a wall read or made by
// its class name is of the library's class, and a file read for a transform has its placement
// moved, even where another library's classes (here none) made the instances since the set-up.
TEST_F(LifeCycle, ClassesAreInstalledBeforeTheFirstDesignIsMadeOrRead) {
  // Wraps the given DATA lines in a minimal exchange file that names the IFC2X3 schema.
  const auto file = [](const std::string& data) {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('f.ifc','',(''),(''),'','','');\n"
           "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" +
           data + "ENDSEC;\nEND-ISO-10303-21;\n";
  };
  // True only when the design holds exactly one IfcWall-domain instance and rose_cast yields a
  // non-null ifc2x3::IfcWall for it.
  const auto typedWall = [](RoseDesign* design) {
    std::vector<RoseObject*> walls;
    for (RoseCursor cursor(design, ifc2x3::IfcWall::Domain()); RoseObject* object = cursor.Next();)
      walls.push_back(object);
    return walls.size() == 1 && rose_cast<ifc2x3::IfcWall>(walls[0]);
  };
  const std::vector<std::pair<const char*, std::function<bool(const Scratch&)>>> uses{
      {"read",
       [&](const Scratch& scratch) {
         const std::string path = scratch.Write("w.ifc", file("#1=IFCWALL('2AbcdefghijklmnopqrsTU',$,$,$,$,$,$,$);\n"));
         return VNTarquenModel_open(m_model, pw::FromUtf8(path).c_str(), false) == 0 && typedWall(m_model->design);
       }},
      {"made by its class name",
       [&](const Scratch&) {
         return rose_cast<ifc2x3::IfcWall>(RoseObject::Create(FindIfcClass(L"IfcWall"), RoseDesign::Current()));
       }},
      {"read for a transform",
       [&](const Scratch& scratch) {
         const std::string path =
             scratch.Write("p.ifc", file("#1=IFCCARTESIANPOINT((0.,0.,0.));\n#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
                                         "#3=IFCLOCALPLACEMENT($,#2);\n"));
         // The transform moves x by 1000.0, so a nonzero first coordinate on the re-read
         // placement, which was made at the origin, shows that the transform reached the written
         // file.
         Transform move = Transform::Identity();
         move.form3d[0][3] = 1000.0;
         VNTarquenModel_TransfromIFCFile(m_model, pw::FromUtf8(path).c_str(), scratch.W("moved.ifc").c_str(), move);
         if (VNTarquenModel_open(m_model, scratch.W("moved.ifc").c_str(), false) != 0) return false;
         RoseCursor cursor(m_model->design, ifc2x3::IfcLocalPlacement::Domain());
         auto* placement = rose_cast<ifc2x3::IfcLocalPlacement>(cursor.Next());
         return placement && Location(placement)[0] != 0.0;
       }},
  };
  // The installed factories of both domains are kept here and restored after each round, so later
  // rounds and tests have them.
  RoseDomain* const domains[] = {ifc2x3::IfcWall::Domain(), ifc2x3::IfcLocalPlacement::Domain()};
  std::vector<RoseFactory> installed;
  for (RoseDomain* domain : domains) installed.push_back(domain->Factory());
  for (const auto& [what, use] : uses) {
    SCOPED_TRACE(what);
    // Each use gets a fresh fixture, and the factories are emptied only after initialization. A
    // use therefore passes only if the classes are installed again when the first design is made
    // or read.
    TearDown();
    SetUp();
    ASSERT_EQ(VNTarquenParserClass_initialize(pw::FromUtf8(HSA_APPS_DIR).c_str()), 0);
    for (RoseDomain* domain : domains) domain->SetFactory(RoseFactory{});
    Scratch scratch("classes");
    EXPECT_TRUE(use(scratch));
    for (size_t i = 0; i < installed.size(); ++i) domains[i]->SetFactory(installed[i]);
  }
}

}  // namespace
