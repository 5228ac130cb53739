/*
 * Exercises gridSystem_Create against design texts loaded into the test session. The tests cover a
 * full read of two grid systems, a model without grids, and malformed records that the loader
 * refuses with a path into the file. Design wraps a grids array in a one-model design, and the
 * fixture resets the session around each test.
 */
#include <hsa/grids/grids.h>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/testhost.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// An empty argument leaves out the `grids` key entirely, which the empty-list test relies on.
std::string Design(const std::string& grids) {
  return R"({"format": "hsa-design/1", "models": [{"name": "M")" +
         (grids.empty() ? std::string() : ", \"grids\": " + grids) + "}]}";
}

// The first system fills every field and has three axes, including kind 7. The second has only a
// braced uppercase GUID and a name, to check the defaults.
const char* const kGrids = R"([
  {"guid": "3f2a1b00-0000-4000-8000-00000000a001", "name": "Main grid", "descriptions": ["Structural", "Level 0"],
   "container": ["Ground Floor", "House", "Site"],
   "axes": [
     {"tag": "A", "kind": 1, "line": [[0, -1000, 0], [0, 5000, 0]]},
     {"tag": "1", "kind": 2, "line": [[-1000, 0, 0], [7000, 0, 0]]},
     {"tag": "X", "kind": 7, "line": [[0, 0, 0], [4000, 4000, 0]]}
   ]},
  {"guid": "{3F2A1B00-0000-4000-8000-00000000A002}", "name": "Annex"}
])";

class Grids : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps a loaded design from leaking into the next test.
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }
  void Load(const std::string& grids) {
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(Design(grids), "g.plx", &error)) << error;
  }
};

TEST_F(Grids, SystemsAxesAndLinesOfTheActiveModel) {
  Load(kGrids);
  // unique_ptr deletes the list, since every object handed out belongs to the caller.
  std::unique_ptr<IGridSystemList> list(gridSystem_Create());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 2);
  std::unique_ptr<IGridSystem> grid(list->Get(0));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->Prepare(), HSA_SUCCESS);
  std::wstring a, b, c;
  grid->GetIdentifier(a);
  EXPECT_EQ(a, L"3f2a1b00-0000-4000-8000-00000000a001");
  grid->GetName(a);
  EXPECT_EQ(a, L"Main grid");
  grid->GetDescription1(a);
  grid->GetDescription2(b);
  EXPECT_EQ(a, L"Structural");
  EXPECT_EQ(b, L"Level 0");
  grid->GetContainerInfo(a, b, c);
  EXPECT_EQ(a + L"|" + b + L"|" + c, L"Ground Floor|House|Site");

  std::unique_ptr<IGridAxisList> axes(grid->GetAxes());
  ASSERT_TRUE(axes);
  ASSERT_EQ(axes->Count(), 3);
  const struct {
    const wchar_t* tag;
    int kind;
    DPoint3d p, q;
  } want[] = {{L"A", 1, {0, -1000, 0}, {0, 5000, 0}},
              {L"1", 2, {-1000, 0, 0}, {7000, 0, 0}},
              {L"X", 7, {0, 0, 0}, {4000, 4000, 0}}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    std::unique_ptr<IGridAxis> axis(axes->Get(i));
    ASSERT_TRUE(axis);
    std::wstring tag;
    axis->GetTag(tag);
    EXPECT_EQ(tag, want[i].tag);
    EXPECT_EQ(axis->GetKind(), want[i].kind);
    KCElementDescr* line = axis->GetGeometry();
    ASSERT_NE(line, nullptr);
    // Type 3 is the line element that GetGeometry promises.
    EXPECT_EQ(hsaElement_getType(&line->el), 3);
    DPoint3d pts[2];
    int n = 2;
    ASSERT_EQ(hsaLinear_extract(pts, &n, &line->el, hsaModelRef_getActive()), HSA_SUCCESS);
    ASSERT_EQ(n, 2);
    // The end points come back in file order, and exactly as given, with no scaling.
    EXPECT_EQ(pts[0], want[i].p);
    EXPECT_EQ(pts[1], want[i].q);
    // Each geometry is freed with hsaElmdscr_freeAll, as the interface requires.
    hsaElmdscr_freeAll(&line);
  }
  // An index past the end or below zero yields null, so there is nothing to delete.
  EXPECT_EQ(axes->Get(3), nullptr);
  EXPECT_EQ(axes->Get(-1), nullptr);

  // The second system: braces kept, no axes, absent texts empty.
  std::unique_ptr<IGridSystem> annex(list->Get(1));
  annex->GetIdentifier(a);
  EXPECT_EQ(a, L"{3F2A1B00-0000-4000-8000-00000000A002}");
  annex->GetContainerInfo(a, b, c);
  EXPECT_TRUE(a.empty() && b.empty() && c.empty());
  std::unique_ptr<IGridAxisList> none(annex->GetAxes());
  EXPECT_EQ(none->Count(), 0);
  // Index 2 is one past the two systems.
  EXPECT_EQ(list->Get(2), nullptr);
}

TEST_F(Grids, ModelWithoutGridsGivesAnEmptyList) {
  Load("");
  std::unique_ptr<IGridSystemList> list(gridSystem_Create());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(Grids, MalformedRecordsRefuseTheDesignWithThePath) {
  // Each case expects the loader's error to contain the path and message from the checker. The
  // kind case with 9223372036854775808 shows that a huge integer fails the magnitude bound.
  const struct {
    const char* grids;
    const char* details;
  } cases[] = {
      {R"([{"name": "G"}])", "models[0].grids[0]: needs guid"},
      {R"([{"guid": "not-a-guid"}])", "models[0].grids[0].guid: must be a GUID"},
      {R"([{"guid": "3f2a1b00-0000-4000-8000-00000000a001", "axes": [{"tag": "A", "kind": 1, "line": [[0, 0, 0]]}]}])",
       "models[0].grids[0].axes[0].line: must be two points"},
      {R"([{"guid": "3f2a1b00-0000-4000-8000-00000000a001", "axes": [{"tag": "A", "kind": 1, "line": [[1, 2, 3], [1, 2, 3]]}]}])",
       "models[0].grids[0].axes[0].line: the two points must differ"},
      {R"([{"guid": "3f2a1b00-0000-4000-8000-00000000a001", "axes": [{"tag": "A", "kind": "U", "line": [[0, 0, 0], [1, 0, 0]]}]}])",
       "models[0].grids[0].axes[0].kind: must be an integer"},
      {R"([{"guid": "3f2a1b00-0000-4000-8000-00000000a001", "axes": [{"tag": "A", "kind": 9223372036854775808, "line": [[0, 0, 0], [1, 0, 0]]}]}])",
       "models[0].grids[0].axes[0].kind: must be an integer"},
      {R"([{"guid": "3f2a1b00-0000-4000-8000-00000000a001", "container": ["a", "b", "c", "d"]}])",
       "models[0].grids[0].container: must be at most 3 texts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grids);
    // Resetting per case keeps a refused load from depending on the previous one.
    hsa::Session::Get().Reset();
    std::string error;
    // The loader refuses the file, naming the path inside it; nothing is loaded.
    EXPECT_FALSE(hsa::Session::Get().LoadDesignText(Design(c.grids), "g.plx", &error));
    // This is a substring match, so "must be a GUID" matches the longer message that also shows
    // the expected format.
    EXPECT_NE(error.find(c.details), std::string::npos) << error;
  }
}

}  // namespace
