// The space-boundary pipeline on two rooms either side of one wall (mates worked out by hand), its
// step order, one space read with its boundaries, and the plan projection of an ADF cell.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/spaceboundaries.h>
#include <hsa/geom/spaces.h>
#include <hsa/testhost.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace {

// Room A (x 0..2900) and room B (x 3100..6000), 4000 deep and 2800 high; wall 1101 (x 2900..3100)
// between them, wall 1102 (x -200..0) outside A; an ADF cell with a horizontal outline at z 3000.
const char* kDesign = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
  "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
  "levels": [{"id": 1, "name": "L"}], "elements": [
  {"id": 1101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
   "form": {"recipes": [{"kind": "linear", "base": {"start": [3000, 0, 0], "end": [3000, 4000, 0]}, "thickness": 200,
     "height": 2800, "offsetType": 2}]}},
  {"id": 1102, "pos": 2, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
   "form": {"recipes": [{"kind": "linear", "base": {"start": [-100, 0, 0], "end": [-100, 4000, 0]}, "thickness": 200,
     "height": 2800, "offsetType": 2}]}},
  {"id": 1501, "pos": 3, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"height": 2800, "footprint": [[0, 0, 0], [2900, 0, 0], [2900, 4000, 0], [0, 4000, 0]]}},
  {"id": 1502, "pos": 4, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"height": 2800, "footprint": [[3100, 0, 0], [6000, 0, 0], [6000, 4000, 0], [3100, 4000, 0]]}},
  {"id": 1901, "pos": 5, "type": 2, "level": 1, "label": {"kind": "adfCell", "family": "Opening", "part": "Shaft"},
   "adfCell": {"outline": [[4000, 2500, 3000], [5000, 2500, 3000], [5000, 3800, 3000], [4000, 3800, 3000]],
     "localCoords": [1, 0, 0, 4000, 0, 1, 0, 2500, 0, 0, 1, 2000], "perforators": [{"profile": [[4000, 2500, 3000],
     [5000, 2500, 3000], [5000, 3800, 3000], [4000, 3800, 3000]], "depth": 200}]}},
  {"id": 1902, "pos": 6, "type": 2, "level": 1, "label": {"kind": "adfCell", "family": "Opening", "part": "Shaft"},
   "adfCell": {"perforators": [{"profile": [[0, 0, 0], [10, 0, 0], [10, 10, 0]], "depth": 200}]}}
  ]}]})";

// Fixture for the two-room design. Its constructor and SetUp load kDesign under the given file
// name. It keeps every list a test hands to Keep, plus the adjacency graph made by Read, and frees
// them all in TearDown. Tests then free only what they do not keep.
class SpacePipeline : public geomtest::FormFixture {
 protected:
  SpacePipeline() : FormFixture("hsageom-spacepipeline.plx") {}
  // The base SetUp runs first and only then is kDesign loaded, so every test in this fixture
  // starts from the same two rooms, two walls and two ADF cells.
  void SetUp() override {
    FormFixture::SetUp();
    LoadDesign(kDesign);
  }
  void TearDown() override {
    // Kept lists are freed first and the graph after them. The base TearDown runs last, so nothing
    // is freed after the fixture's session state is gone.
    for (auto* l : lists_) hsaVNSpaceList_free(&l);
    hsaVNAdjacencyGraphList_free(&graph_);
    FormFixture::TearDown();
  }
  // Records a non-null list for TearDown and hands it back unchanged, so a call can be wrapped
  // inline. A null list is not recorded.
  vnspacelist* Keep(vnspacelist* l) {
    if (l) lists_.push_back(l);
    return l;
  }
  // Builds a new adjacency graph into graph_ and reads every space, with kinds mask 255 and type
  // mask 13, into a kept list. The graph is passed to the read, so later steps and the pair check
  // see the same graph. Each test here calls it at most once.
  vnspacelist* Read() {
    vnspacelist* l = nullptr;
    EXPECT_EQ(hsaVNAdjacencyGraphList_construct(&graph_), HSA_SUCCESS);
    // EXPECT rather than ASSERT lets Read still return, possibly null. Each caller then asserts
    // the result is non-null before going on.
    EXPECT_EQ(hsaVNModelRef_readSpacesWithBoundaries(hsaModelRef_getActive(), 255, 13, &l, graph_,
                                                     hsaVNCfg_getSpaceSenseDistance(), 0, 2),
              HSA_SUCCESS);
    return Keep(l);
  }
  // Lists owned by the fixture until TearDown; entries are never null because Keep skips null.
  std::vector<vnspacelist*> lists_;
  // Graph filled by Read and passed on to populateShellGeometryOnSpaces in the full run.
  vnadjacencygraphlist* graph_ = nullptr;
};

// One boundary as the tests compare it: its unique id, whether it is marked exterior, and the mate
// it found.
struct Seen {
  std::wstring id;
  bool exterior;
  uint64_t mate;  // the mate space's first id, 0 when exterior
};

// Lists a space's boundaries in the library's own order. An empty result means either no
// boundaries or a failed getBoundaries, as for a space record never run through the pipeline.
std::vector<Seen> Boundaries(const vnspace* s) {
  std::vector<Seen> out;
  vnspaceboundarylist* l = nullptr;
  if (hsaVNSpace_getBoundaries(s, &l) != HSA_SUCCESS) return out;
  for (int i = 0; i < hsaVNSpaceBoundaryList_getCount(l); ++i) {
    vnspaceboundary* b = hsaVNSpaceBoundaryList_getBoundary(l, i);
    // The unique ids in this file, such as "1501-1101-3-2", fit well inside 64 wide characters.
    wchar_t id[64];
    EXPECT_EQ(hsaVNSpaceBoundary_getUniqueId(b, id, 64), HSA_SUCCESS);
    // The mate starts at 0 and stays 0 when the boundary has no mate path. Summary relies on that
    // to check exterior against mate.
    Seen seen{id, hsaVNSpaceBoundary_isExterior(b), 0};
    vnidlist* mate = nullptr;
    // Only a boundary with a mate yields a mate path. Its first id (index 0) is the mate space's
    // element id, such as 1502, and the path list is freed right after.
    if (hsaVNSpaceBoundary_getIdPathMate(b, &mate) == HSA_SUCCESS) {
      EXPECT_EQ(hsaVNId_getValueAssoc(hsaVNIdList_getId(mate, 0), &seen.mate), HSA_SUCCESS);
      hsaVNIdList_free(&mate);
    }
    out.push_back(seen);
  }
  return out;
}

// The spaces' boundaries as "<unique id>:<mate or x>" in order, for one comparison per list.
std::string Summary(vnspacelist* l) {
  std::string out;
  // The loop ends when getSpace returns null rather than at a count, so it works for any list
  // length.
  for (int i = 0; hsaVNSpaceList_getSpace(l, i); ++i)
    for (const Seen& s : Boundaries(hsaVNSpaceList_getSpace(l, i))) {
      // Each wchar_t is narrowed to char by copying, which keeps the ids' digits and hyphens as
      // they are.
      out += std::string(s.id.begin(), s.id.end()) + ":" + (s.exterior ? "x" : std::to_string(s.mate)) + " ";
      // The invariant behind every summary: a boundary is exterior exactly when it has no mate.
      EXPECT_EQ(s.exterior, s.mate == 0);
    }
  return out;
}

TEST_F(SpacePipeline, FullRunFindsTheMatesAcrossTheSharedWall) {
  // The configured sense distance and gap tolerance, used by the read and by the matching and
  // sealing steps below.
  const double sense = hsaVNCfg_getSpaceSenseDistance(), gap = hsaVNCfg_getSpaceGapTolerance();
  vnspacelist* spaces = Read();
  ASSERT_NE(spaces, nullptr);
  // Only the two rooms are spaces. The walls and ADF cells appear only as boundaries of those
  // rooms.
  ASSERT_EQ(hsaVNEntityList_getCount(spaces), 2);
  // Read: boundaries exist but none has a mate yet. The ADF cells bound the rooms by the volumes
  // they cut: 1901 above B's ceiling, 1902 below a corner of A's floor.
  EXPECT_EQ(Summary(spaces), "1501-1101-3:x 1501-1102-5:x 1501-1902-0:x 1502-1101-5:x 1502-1901-1:x ");
  vnspacelist* adj = nullptr;
  // Marking the list sealable must come first; the out-of-order test shows getAdjacenciesAsSpaces
  // is refused before it.
  ASSERT_EQ(hsaVNSpaceList_setIsSealable(spaces, true), HSA_SUCCESS);
  // Builds a second list, adj, on which shells are made and matched. The boundaries reach the read
  // list only through transferBoundaries below.
  ASSERT_EQ(hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, 247, &adj), HSA_SUCCESS);
  // Gives the adjacency spaces their shell geometry, using the same graph that Read filled.
  ASSERT_EQ(hsaVNModelRef_populateShellGeometryOnSpaces(hsaModelRef_getActive(), adj, graph_, 0), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_findAdjacencies(adj, sense, gap), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_seal(adj, gap, true), HSA_SUCCESS);
  // Fragments with the configured mate reach. The journal check further down expects this to be
  // 500.
  ASSERT_EQ(hsaVNSpaceList_fragmentBoundaries(adj, hsaVNCfg_getAsmMateReach()), HSA_SUCCESS);
  // Moves the fragmented and matched boundaries from adj back onto the spaces that were read.
  ASSERT_EQ(hsaVNSpaceList_transferBoundaries(adj, spaces, 12), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_markBoundariesExterior(spaces, adj), HSA_SUCCESS);
  // adj is freed before optimizeBoundaries, which works on the read list alone.
  hsaVNSpaceList_free(&adj);
  ASSERT_EQ(hsaVNSpaceList_optimizeBoundaries(spaces), HSA_SUCCESS);
  // The shared wall's two faces are each other's mates; the outer wall stays exterior.
  EXPECT_EQ(Summary(spaces), "1501-1101-3:1502 1501-1102-5:x 1501-1902-0:x 1502-1101-5:1501 1502-1901-1:x ");
  // The graph ends with exactly one pair, 1501 then 1502.
  ASSERT_EQ(hsaVNAdjacencyGraphList_getCount(graph_), 1);
  uint64_t a = 0, b = 0;
  EXPECT_EQ(hsaVNAdjacencyGraphList_getPair(graph_, 0, &a, &b), HSA_SUCCESS);
  EXPECT_EQ(a, 1501u);
  EXPECT_EQ(b, 1502u);
  // A wall boundary has no parent (only an element hosted by a wall has one).
  vnspaceboundarylist* l = nullptr;
  ASSERT_EQ(hsaVNSpace_getBoundaries(hsaVNSpaceList_getSpace(spaces, 0), &l), HSA_SUCCESS);
  // n carries the capacity of parents, 4, into the call. The first boundary of room 1501 is its
  // face of wall 1101, which has no parent, so the call fails.
  int n = 4;
  vnspaceboundary* parents[4];
  EXPECT_EQ(hsaVNSpace_findParentBoundaries(hsaVNSpaceList_getSpace(spaces, 0),
                                            hsaVNSpaceBoundaryList_getBoundary(l, 0), parents, &n),
            HSA_ERROR);
  // Every step is journalled in its order with its status.
  std::vector<std::string> calls;
  // Every entry in the "space" journal carries the call name and its status, and some carry
  // arguments or counts.
  for (const auto& e : hsa::Session::Get().Journal("space")) {
    calls.push_back(e.Get("call"));
    if (e.Get("call") == "fragmentBoundaries") {
      EXPECT_EQ(e.Get("arguments"), "reach=500");
    }
    if (e.Get("call") == "readSpacesWithBoundaries") {
      EXPECT_EQ(e.Number("spaces"), 2);
    }
    // A missing status reads as -1 and so fails this check; every step in a good run must journal
    // 0.
    EXPECT_EQ(e.Number("status", -1), 0) << e.Get("call");
  }
  EXPECT_EQ(calls,
            (std::vector<std::string>{"readSpacesWithBoundaries", "setIsSealable", "getAdjacenciesAsSpaces",
                                      "populateShellGeometryOnSpaces", "findAdjacencies", "seal", "fragmentBoundaries",
                                      "transferBoundaries", "markBoundariesExterior", "optimizeBoundaries"}));
}

TEST_F(SpacePipeline, StepsOutOfOrderAreRefused) {
  // Only the gap tolerance is needed here: the matching steps are called with a fixed sense of
  // 300.
  const double gap = hsaVNCfg_getSpaceGapTolerance();
  vnspacelist* spaces = Read();
  ASSERT_NE(spaces, nullptr);
  vnspacelist* adj = nullptr;
  // Not sealable yet: no adjacency list.
  EXPECT_EQ(hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, 247, &adj), HSA_ERROR);
  EXPECT_EQ(adj, nullptr);
  ASSERT_EQ(hsaVNSpaceList_setIsSealable(spaces, true), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, 247, &adj), HSA_SUCCESS);
  // adj is kept for TearDown from here on, since the test goes on using it after the refused
  // calls.
  Keep(adj);
  struct Case {
    const char* what;
    StatusInt status;
  };
  // Each call runs as the array is built, in the listed order, because a braced list is evaluated
  // left to right. So the last journal entry comes from the null-list seal, and even a call on a
  // null list is journalled.
  const Case cases[] = {
      {"seal before findAdjacencies", hsaVNSpaceList_seal(adj, gap, true)},
      {"fragment before seal", hsaVNSpaceList_fragmentBoundaries(adj, 500)},
      {"transfer before fragment", hsaVNSpaceList_transferBoundaries(adj, spaces, 12)},
      {"optimise before mark", hsaVNSpaceList_optimizeBoundaries(spaces)},
      {"sealable after the adjacency list", hsaVNSpaceList_setIsSealable(spaces, true)},
      {"a second adjacency list", hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, 247, &adj)},
      {"findAdjacencies before the shells", hsaVNSpaceList_findAdjacencies(adj, 300, gap)},
      {"null list", hsaVNSpaceList_seal(nullptr, gap, true)},
  };
  // Every one of these steps is refused: the list has only reached the adjacency stage, and repeat
  // steps, premature steps and a null list are all rejected.
  for (const Case& c : cases) EXPECT_EQ(c.status, HSA_ERROR) << c.what;
  const auto journal = hsa::Session::Get().Journal("space");
  // Each refused call added an entry, so the journal holds at least as many entries as there are
  // cases.
  ASSERT_GE(journal.size(), std::size(cases));
  EXPECT_EQ(journal.back().Get("call"), "seal");
  EXPECT_EQ(journal.back().Number("status"), HSA_ERROR);
  // The refused steps left the list where it was: the run goes on from there.
  EXPECT_EQ(hsaVNModelRef_populateShellGeometryOnSpaces(nullptr, adj, nullptr, 0), HSA_SUCCESS);
}

TEST_F(SpacePipeline, FailedFragmentingLeavesEveryBoundaryExterior) {
  const double sense = hsaVNCfg_getSpaceSenseDistance(), gap = hsaVNCfg_getSpaceGapTolerance();
  vnspacelist* spaces = Read();
  ASSERT_NE(spaces, nullptr);
  vnspacelist* adj = nullptr;
  ASSERT_EQ(hsaVNSpaceList_setIsSealable(spaces, true), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, 247, &adj), HSA_SUCCESS);
  Keep(adj);
  // As in the refusal test, the shells are made with no model and no graph, and the run still
  // reaches seal.
  ASSERT_EQ(hsaVNModelRef_populateShellGeometryOnSpaces(nullptr, adj, nullptr, 0), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_findAdjacencies(adj, sense, gap), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_seal(adj, gap, true), HSA_SUCCESS);
  // A negative reach is refused.
  EXPECT_EQ(hsaVNSpaceList_fragmentBoundaries(adj, -1), HSA_ERROR);
  // The caller skips the transfer on failure.
  ASSERT_EQ(hsaVNSpaceList_markBoundariesExterior(spaces, adj), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_optimizeBoundaries(spaces), HSA_SUCCESS);
  // The result matches the plain read: no boundary got a mate because nothing was transferred.
  EXPECT_EQ(Summary(spaces), "1501-1101-3:x 1501-1102-5:x 1501-1902-0:x 1502-1101-5:x 1502-1901-1:x ");
}

TEST_F(SpacePipeline, OneSpaceReadWithItsBoundaries) {
  const double sense = hsaVNCfg_getSpaceSenseDistance();
  vnspacelist* l = nullptr;
  // The single-space read of Element(4). The expected ids show that Element(4) is room 1502. Type
  // mask 15 includes zones, unlike the full read's 13.
  ASSERT_EQ(hsaVNModelRef_readSpaceWithBoundaries2(hsaModelRef_getActive(), Element(4), &l, 1, 255, 15, 0, sense, 0, 2),
            HSA_SUCCESS);
  Keep(l);
  ASSERT_EQ(hsaVNEntityList_getCount(l), 1);
  // This read already gives 1502's wall face its mate 1501, so it does the matching itself. Only
  // 1502's own boundaries are listed.
  EXPECT_EQ(Summary(l), "1502-1101-5:1501 1502-1901-1:x ");
  EXPECT_EQ(hsaVNSpace_getElementIdFromPath(hsaVNSpaceList_getSpace(l, 0)), 1502u);
  // A finished list takes no pipeline step.
  EXPECT_EQ(hsaVNSpaceList_setIsSealable(l, true), HSA_ERROR);
  struct Case {
    const char* what;
    const KCElementDescr* element;
    double sense;
  };
  // A wall, no element and a negative sense are each refused, and the output list stays null in
  // all three cases.
  const Case refused[] = {
      {"a wall", Element(1), sense}, {"no element", nullptr, sense}, {"negative sense", Element(3), -1}};
  for (const Case& c : refused) {
    vnspacelist* none = nullptr;
    EXPECT_EQ(
        hsaVNModelRef_readSpaceWithBoundaries2(hsaModelRef_getActive(), c.element, &none, 1, 255, 15, 0, c.sense, 0, 2),
        HSA_ERROR)
        << c.what;
    EXPECT_EQ(none, nullptr) << c.what;
  }
  // A space record never run through the pipeline has no boundaries to hand out.
  vnspacelist* plain = nullptr;
  // A space list made straight from the element descriptor of room 1501 carries no boundaries. So
  // getBoundaries fails on it, and Boundaries would give an empty result.
  ASSERT_EQ(hsaVNSpaceList_constructFromElmdscr(&plain, Element(3)), HSA_SUCCESS);
  Keep(plain);
  vnspaceboundarylist* b = nullptr;
  EXPECT_EQ(hsaVNSpace_getBoundaries(hsaVNSpaceList_getSpace(plain, 0), &b), HSA_ERROR);
}

TEST_F(SpacePipeline, ModelWithoutSpacesReadsNothing) {
  const char* empty = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
    "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}], "elements": []}]})";
  // Reset drops the design the fixture loaded, so only the empty model is active. TearDown then
  // finds no kept lists and a null graph.
  hsa::Session::Get().Reset();
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "hsageom-spacepipeline-empty.plx").string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(empty, path, &error)) << error;
  vnspacelist* l = nullptr;
  // With no spaces to read, the call fails even though a null graph is allowed, and the output
  // stays null.
  EXPECT_EQ(hsaVNModelRef_readSpacesWithBoundaries(hsaModelRef_getActive(), 255, 13, &l, nullptr, 300, 0, 2),
            HSA_ERROR);
  EXPECT_EQ(l, nullptr);
}

TEST_F(SpacePipeline, AdfCellOutlineAndProjection) {
  vnadfcelllist* cells = nullptr;
  // Element(5) is cell 1901, the one with both an outline and local coordinates.
  ASSERT_EQ(hsaVNAdfCellList_constructFromElmdscr(&cells, Element(5)), HSA_SUCCESS);
  vnadfcell* c = hsaVNAdfCellList_getAdfCell(cells, 0);
  int n = 2;
  DPoint3d pts[8];
  // With room for only 2 points the call fails but writes the needed count, 4, back into n. A
  // caller can then size its buffer and call again.
  EXPECT_EQ(hsaVNAdfCell_getOutline(c, pts, &n), HSA_ERROR);  // too small: tells the need
  EXPECT_EQ(n, 4);
  n = 8;
  // With room for 8 the call succeeds, and n is set to the 4 points actually written.
  ASSERT_EQ(hsaVNAdfCell_getOutline(c, pts, &n), HSA_SUCCESS);
  ASSERT_EQ(n, 4);
  // The third outline vertex comes back as given, at (5000, 3800).
  EXPECT_EQ(pts[2].x, 5000);
  EXPECT_EQ(pts[2].y, 3800);
  // Projected onto the plane through the local origin (4000, 2500, 2000) across the direction.
  struct Case {
    DVec3d dir;
    StatusInt status;
    // The first and third outline vertices, after projection, that each case expects.
    DPoint3d first, third;  // the projections of (4000, 2500, 3000) and (5000, 3800, 3000)
  };
  // Worked oblique case: the plane through (4000, 2500, 2000) with normal (1, 0, -1) is x - z =
  // 2000. Point (4000, 2500, 3000) has x - z = 1000, so it moves t = 500 along the normal to
  // (4500, 2500, 2500). Point (5000, 3800, 3000) already lies on the plane. A direction of (0, 0,
  // 5) gives the same result as (0, 0, -1), so only the direction's line counts, not its length.
  const Case cases[] = {
      {{0, 0, -1}, HSA_SUCCESS, {4000, 2500, 2000}, {5000, 3800, 2000}},
      {{0, 0, 5}, HSA_SUCCESS, {4000, 2500, 2000}, {5000, 3800, 2000}},
      {{1, 0, -1}, HSA_SUCCESS, {4500, 2500, 2500}, {5000, 3800, 3000}},  // oblique: a slanted plane
      {{1, 0, 0}, HSA_ERROR, {}, {}},                                     // edge-on: no area
      {{0, 0, 0}, HSA_ERROR, {}, {}},
  };
  for (const Case& k : cases) {
    KCElementDescr* out = nullptr;
    ASSERT_EQ(hsaVNAdfCell_getProjectionDescrByDir2(c, &k.dir, 1, 0, &out), k.status) << k.dir.x << " " << k.dir.z;
    if (k.status != HSA_SUCCESS) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    // Each projection is a single element descriptor of type 6 with nothing chained after it.
    EXPECT_EQ(hsaElement_getType(&out->el), 6);
    EXPECT_EQ(out->next, nullptr);
    DPoint3d got[8];
    int m = 8;
    // Reads the projected element's points back, with m as capacity in and count out. A 0 return
    // is success, and at least the four outline corners must come back.
    ASSERT_EQ(hsaLinear_extract(got, &m, &out->el, hsaModelRef_getActive()), 0);
    ASSERT_GE(m, 4);
    EXPECT_NEAR(got[0].x, k.first.x, 1e-6);
    EXPECT_NEAR(got[0].y, k.first.y, 1e-6);
    EXPECT_NEAR(got[0].z, k.first.z, 1e-6);
    EXPECT_NEAR(got[2].x, k.third.x, 1e-6);
    EXPECT_NEAR(got[2].y, k.third.y, 1e-6);
    EXPECT_NEAR(got[2].z, k.third.z, 1e-6);
    // Each successful projection is freed inside the loop, since every case allocates its own.
    hsaElmdscr_freeAll(&out);
  }
  hsaVNAdfCellList_free(&cells);
  // A cell without an outline has neither outline nor projection.
  ASSERT_EQ(hsaVNAdfCellList_constructFromElmdscr(&cells, Element(6)), HSA_SUCCESS);
  c = hsaVNAdfCellList_getAdfCell(cells, 0);
  n = 8;
  EXPECT_EQ(hsaVNAdfCell_getOutline(c, pts, &n), HSA_ERROR);
  const DVec3d down{0, 0, -1};
  KCElementDescr* out = nullptr;
  // Without an outline there is nothing to project, even along a valid downward direction.
  EXPECT_EQ(hsaVNAdfCell_getProjectionDescrByDir2(c, &down, 1, 0, &out), HSA_ERROR);
  hsaVNAdfCellList_free(&cells);
}

TEST(SpaceNode, AnswersTheElementsOwnSpaceNotTheSpacesAroundIt) {
  // Room 1501 lies inside zone 1503; a wall lies inside both.
  const char* design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
    "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}], "elements": [
    {"id": 1101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
     "form": {"recipes": [{"kind": "linear", "base": {"start": [500, 500, 0], "end": [1500, 500, 0]}, "thickness": 200,
       "height": 2800}]}},
    {"id": 1501, "pos": 2, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
     "space": {"height": 2800, "footprint": [[0, 0, 0], [2900, 0, 0], [2900, 4000, 0], [0, 4000, 0]]}},
    {"id": 1503, "pos": 3, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Zone"},
     "space": {"spaceType": 2, "height": 3000, "footprint": [[-1000, -1000, 0], [9000, -1000, 0], [9000, 9000, 0],
       [-1000, 9000, 0]]}}]}]})";
  // Runs outside the fixture, so the session is reset before this design loads and again at the
  // end.
  hsa::Session::Get().Reset();
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "hsageom-spacenode.plx").string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path, &error)) << error;
  struct Case {
    uint32_t pos;
    StatusInt status;
    uint64_t space;  // the one space answered
  };
  // Room and zone each answer themselves, even though room 1501 lies inside zone 1503. The wall at
  // pos 1 lies inside both, yet gets no space and an error.
  for (const Case& c : {Case{2, HSA_SUCCESS, 1501}, Case{3, HSA_SUCCESS, 1503}, Case{1, HSA_ERROR, 0}}) {
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, c.pos, hsaModelRef_getActive()), HSA_SUCCESS);
    vnspacelist* node = nullptr;
    // The last argument, 1, is passed the same in every case.
    EXPECT_EQ(hsaVNElmdscr_getSpaceNode(d, &node, 1), c.status) << c.pos;
    if (c.status == HSA_SUCCESS) {
      EXPECT_EQ(hsaVNEntityList_getCount(node), 1) << c.pos;
      EXPECT_EQ(hsaVNSpace_getElementIdFromPath(hsaVNSpaceList_getSpace(node, 0)), c.space);
    }
    // The node list is freed in every case, including the failing wall case, where it is expected
    // to stay null.
    hsaVNSpaceList_free(&node);
    hsaElmdscr_freeAll(&d);
  }
  hsa::Session::Get().Reset();
}

// Small plans for the clean-up steps: walls are 200 thick (centred on their base), 2800 high;
// spaces are rectangles (or given outlines) 2800 high.
std::string WallJson(uint64_t id, int pos, double x0, double y0, double x1, double y1) {
  std::ostringstream o;
  // offsetType 2 is the setting the header comment describes as centring the 200 thickness on the
  // base line. Doubles go through the default stream format, which keeps six significant digits;
  // that is enough for these coordinates.
  o << R"({"id": )" << id << R"(, "pos": )" << pos
    << R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [{"kind": "linear", "base": {"start": [)"
    << x0 << ", " << y0 << ", 0], \"end\": [" << x1 << ", " << y1
    << R"(, 0]}, "thickness": 200, "height": 2800, "offsetType": 2}]}})";
  return o.str();
}

// type goes into spaceType and defaults to 1, a room. The footprint points are written at z 0.
std::string SpaceJson(uint64_t id, int pos, const std::vector<std::pair<double, double>>& outline, int type = 1) {
  std::ostringstream o;
  o << R"({"id": )" << id << R"(, "pos": )" << pos
    << R"(, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"}, "space": {"spaceType": )"
    << type << R"(, "height": 2800, "footprint": [)";
  for (size_t i = 0; i < outline.size(); ++i)
    o << (i ? ", [" : "[") << outline[i].first << ", " << outline[i].second << ", 0]";
  o << "]}}";
  return o.str();
}

std::vector<std::pair<double, double>> Rect(double x0, double y0, double x1, double y1) {
  // Corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1), which is counter-clockwise when x0 < x1
  // and y0 < y1.
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Wraps the element JSON strings in a one-model, one-level design, resets the session and loads it
// from a temp file under the given name. A failed ASSERT ends only LoadPlan, and the calling test
// goes on.
void LoadPlan(const std::vector<std::string>& elements, const char* name) {
  std::string design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
    "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}], "elements": [)";
  for (size_t i = 0; i < elements.size(); ++i) design += (i ? ", " : "") + elements[i];
  design += "]}]}";
  hsa::Session::Get().Reset();
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / name).string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path, &error)) << error;
}

struct Piece {
  // The same "<unique id>:<mate or x>" text Summary writes, so the two compare alike.
  std::string id;  // "<unique id>:<mate or x>"
  // Area of the boundary's geometry, from the B-rep mass properties.
  double area;
};

std::vector<Piece> Pieces(vnspacelist* l) {
  std::vector<Piece> out;
  for (int i = 0; vnspace* s = hsaVNSpaceList_getSpace(l, i); ++i) {
    vnspaceboundarylist* b = nullptr;
    // Spaces that have no boundaries are skipped, so they add no pieces.
    if (hsaVNSpace_getBoundaries(s, &b) != HSA_SUCCESS) continue;
    // seen[k] is paired with boundary k, which needs Boundaries to list them in getBoundary order.
    const std::vector<Seen> seen = Boundaries(s);
    for (int k = 0; k < hsaVNSpaceBoundaryList_getCount(b); ++k) {
      vnbreplist* g = nullptr;
      double area = 0, second = 0;
      EXPECT_EQ(hsaVNSpaceBoundary_getGeometry(hsaVNSpaceBoundaryList_getBoundary(b, k), &g), HSA_SUCCESS);
      EXPECT_EQ(hsaVNBrepList_getMassProperties(g, &area, &second, nullptr), HSA_SUCCESS);
      hsaVNBrepList_free(&g);
      const Seen& x = seen[static_cast<size_t>(k)];
      out.push_back({std::string(x.id.begin(), x.id.end()) + ":" + (x.exterior ? "x" : std::to_string(x.mate)), area});
    }
  }
  return out;
}

// The whole pipeline as the exporter runs it; `stop` names the step after which it stops.
vnspacelist* RunPipeline(const std::string& stop = "", int typeMask = 13, int adjacencyMask = 247) {
  PlxModelRef* m = hsaModelRef_getActive();
  const double sense = hsaVNCfg_getSpaceSenseDistance(), gap = hsaVNCfg_getSpaceGapTolerance();
  vnspacelist *spaces = nullptr, *adj = nullptr;
  // A failed read returns null before anything is allocated. A null graph is passed here and to
  // the shell step.
  if (hsaVNModelRef_readSpacesWithBoundaries(m, 255, typeMask, &spaces, nullptr, sense, 0, 2) != HSA_SUCCESS)
    return nullptr;
  // The && chain stops at the first step that does not return 0, so no later step runs on a
  // half-built list.
  bool ok = hsaVNSpaceList_setIsSealable(spaces, true) == 0 &&
            hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, adjacencyMask, &adj) == 0 &&
            hsaVNModelRef_populateShellGeometryOnSpaces(m, adj, nullptr, 0) == 0 &&
            hsaVNSpaceList_findAdjacencies(adj, sense, gap) == 0 && hsaVNSpaceList_seal(adj, gap, true) == 0;
  if (ok && stop != "seal")
    ok = hsaVNSpaceList_fragmentBoundaries(adj, hsaVNCfg_getAsmMateReach()) == 0 &&
         hsaVNSpaceList_transferBoundaries(adj, spaces, 12) == 0 &&
         hsaVNSpaceList_markBoundariesExterior(spaces, adj) == 0 &&
         (stop == "mark" || hsaVNSpaceList_optimizeBoundaries(spaces) == 0);
  // adj is freed whether or not the steps succeeded. The read list is returned even after a failed
  // step, and the caller owns and frees it.
  hsaVNSpaceList_free(&adj);
  EXPECT_TRUE(ok) << "stopped after " << stop;
  return spaces;
}

void ExpectPieces(vnspacelist* l, const std::vector<Piece>& expected, const std::string& what) {
  const std::vector<Piece> got = Pieces(l);
  // The number of pieces must match before any comparison, since the check below goes by position.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].id, expected[i].id) << what;
    // Areas here are in millions of square units, so a 1e-2 tolerance only absorbs floating-point
    // noise.
    EXPECT_NEAR(got[i].area, expected[i].area, 1e-2) << what << " " << got[i].id;
  }
}

// Room 1501 faces rooms 1502 (y 0..1500) and 1503 (y 1500..3500) across wall 1101; the last 500 of
// its wall face have no room behind them.
TEST(SpaceBoundaryCleanUp, FragmentingSplitsWhereTheMateChanges) {
  // Wall face of 1501 is 4000 long. Against 1502 the piece is 1500 × 2800 = 4,200,000. Against
  // 1503 it is 2000 × 2800 = 5,600,000. From y 3500 to 4000 it is 500 × 2800 = 1,400,000 with no
  // mate. The extra pieces keep the face id and add -1, -2.
  LoadPlan({WallJson(1101, 1, 3000, 0, 3000, 4000), SpaceJson(1501, 2, Rect(0, 0, 2900, 4000)),
            SpaceJson(1502, 3, Rect(3100, 0, 6000, 1500)), SpaceJson(1503, 4, Rect(3100, 1500, 6000, 3500))},
           "hsageom-fragment.plx");
  vnspacelist* spaces = RunPipeline();
  ASSERT_NE(spaces, nullptr);
  ExpectPieces(spaces,
               {{"1501-1101-3:1502", 1500.0 * 2800},
                {"1501-1101-3-1:1503", 2000.0 * 2800},
                {"1501-1101-3-2:x", 500.0 * 2800},
                {"1502-1101-5:1501", 1500.0 * 2800},
                {"1503-1101-5:1501", 2000.0 * 2800}},
               "fragmented");
  // The single-space read cuts the same pieces.
  KCElementDescr* d = nullptr;
  // The element at pos 2 is room 1501.
  ASSERT_EQ(hsaElmdscr_read(&d, 2, hsaModelRef_getActive()), HSA_SUCCESS);
  vnspacelist* one = nullptr;
  ASSERT_EQ(hsaVNModelRef_readSpaceWithBoundaries2(hsaModelRef_getActive(), d, &one, 1, 255, 15, 0,
                                                   hsaVNCfg_getSpaceSenseDistance(), 0, 2),
            HSA_SUCCESS);
  // Only 1501's pieces come back, split at the same y values and with the same mates as in the
  // full run.
  ExpectPieces(
      one,
      {{"1501-1101-3:1502", 1500.0 * 2800}, {"1501-1101-3-1:1503", 2000.0 * 2800}, {"1501-1101-3-2:x", 500.0 * 2800}},
      "single read");
  hsaVNSpaceList_free(&one);
  hsaElmdscr_freeAll(&d);
  hsaVNSpaceList_free(&spaces);
  hsa::Session::Get().Reset();
}

// East of room 1501 walls 1101 and 1102 leave a 5 gap (under the gap tolerance, 10), west walls
// 1103 and 1104 leave 50.
TEST(SpaceBoundaryCleanUp, SealingClosesGapsUnderTheTolerance) {
  // East walls end at 1995 and start at 2000, leaving a 5 gap. West walls end at 1950 and start at
  // 2000, leaving a 50 gap. Only the first gap is under the tolerance of 10.
  LoadPlan({WallJson(1101, 1, 3000, 0, 3000, 1995), WallJson(1102, 2, 3000, 2000, 3000, 4000),
            WallJson(1103, 3, -100, 0, -100, 1950), WallJson(1104, 4, -100, 2000, -100, 4000),
            SpaceJson(1501, 5, Rect(0, 0, 2900, 4000))},
           "hsageom-seal.plx");
  // After the plain read each wall face keeps its own length: 1995, 2000, 1950 and 2000, times
  // 2800.
  const std::vector<Piece> open = {{"1501-1101-3:x", 1995.0 * 2800},
                                   {"1501-1102-3:x", 2000.0 * 2800},
                                   {"1501-1103-5:x", 1950.0 * 2800},
                                   {"1501-1104-5:x", 2000.0 * 2800}};
  vnspacelist* read = nullptr;
  ASSERT_EQ(hsaVNModelRef_readSpacesWithBoundaries(hsaModelRef_getActive(), 255, 13, &read, nullptr,
                                                   hsaVNCfg_getSpaceSenseDistance(), 0, 2),
            HSA_SUCCESS);
  ExpectPieces(read, open, "read");
  hsaVNSpaceList_free(&read);
  // This run stops after sealing, so nothing is fragmented or matched and every piece stays
  // exterior. The spaces list still shows the sealed width.
  vnspacelist* sealed = RunPipeline("seal");
  ASSERT_NE(sealed, nullptr);
  // The 5 strip joins the first wall next to it; the 50 gap stays open.
  ExpectPieces(sealed, {{"1501-1101-3:x", 2000.0 * 2800}, open[1], open[2], open[3]}, "sealed");
  hsaVNSpaceList_free(&sealed);
  hsa::Session::Get().Reset();
}

// A collinear footprint vertex on the shared wall gives room 1501 two shell faces in its plane.
TEST(SpaceBoundaryCleanUp, OptimisingMergesCoplanarPiecesWithOneMate) {
  // Vertex (2900, 2000) lies on the line from (2900, 0) to (2900, 4000). It splits 1501's east
  // side into faces 3 and 4, each 2000 long.
  LoadPlan({WallJson(1101, 1, 3000, 0, 3000, 4000),
            SpaceJson(1501, 2, {{0, 0}, {2900, 0}, {2900, 2000}, {2900, 4000}, {0, 4000}}),
            SpaceJson(1502, 3, Rect(3100, 0, 6000, 4000))},
           "hsageom-optimise.plx");
  // Stopping after marking shows both halves already mated to 1502, before optimising runs.
  vnspacelist* marked = RunPipeline("mark");
  ASSERT_NE(marked, nullptr);
  ExpectPieces(
      marked,
      {{"1501-1101-3:1502", 2000.0 * 2800}, {"1501-1101-4:1502", 2000.0 * 2800}, {"1502-1101-5:1501", 4000.0 * 2800}},
      "before");
  hsaVNSpaceList_free(&marked);
  // A second full run on the same plan reads the spaces anew. The two coplanar pieces with one
  // mate merge into one of 4000 and keep the id ending in -3.
  vnspacelist* done = RunPipeline();
  ASSERT_NE(done, nullptr);
  ExpectPieces(done, {{"1501-1101-3:1502", 4000.0 * 2800}, {"1502-1101-5:1501", 4000.0 * 2800}}, "merged");
  hsaVNSpaceList_free(&done);
  hsa::Session::Get().Reset();
}

// Each piece faces one plane of its mate, so that each has one counterpart across the wall: room
// 1502 steps back from wall 1101 half way along it (its faces at x 3100 and 3250, both within
// reach), or room 1501's face bends 5 along it (two planes, 0.14 degrees apart; the ends of its
// faces, seen across them, leave a strip 0.5 wide that faces no room).
TEST(SpaceBoundaryCleanUp, FragmentingGivesAPieceForEachPlaneOfTheMate) {
  // Worked numbers: hypot(2000, 5) = 2000.00625, times 2800 is 5,600,017.5. Less the 0.5-wide
  // strip of 1,400, that leaves 5,598,617.5 for each bent piece that has a mate.
  const double strip = 0.5 * 2800, bent = std::hypot(2000.0, 5.0) * 2800 - strip;
  const struct {
    const char* name;
    std::vector<std::pair<double, double>> a, b;
    std::vector<Piece> pieces;
  } cases[] = {
      {"stepped",
       Rect(0, 0, 2900, 4000),
       {{3100, 0}, {6000, 0}, {6000, 4000}, {3250, 4000}, {3250, 2000}, {3100, 2000}},
       {{"1501-1101-3:1502", 2000.0 * 2800},
        {"1501-1101-3-1:1502", 2000.0 * 2800},
        {"1502-1101-5:1501", 2000.0 * 2800},
        {"1502-1101-7:1501", 2000.0 * 2800}}},
      {"bent",
       {{0, 0}, {2900, 0}, {2905, 2000}, {2900, 4000}, {0, 4000}},
       Rect(3100, 0, 6000, 4000),
       {{"1501-1101-3:1502", bent},
        {"1501-1101-3-1:x", strip},
        {"1501-1101-4:1502", bent},
        {"1501-1101-4-1:x", strip},
        {"1502-1101-5:1501", 2000.0 * 2800},
        {"1502-1101-5-1:1501", 2000.0 * 2800}}},
  };
  for (const auto& c : cases) {
    // The same file name serves every case because LoadPlan resets the session and reloads each
    // time.
    LoadPlan({WallJson(1101, 1, 3000, 0, 3000, 4000), SpaceJson(1501, 2, c.a), SpaceJson(1502, 3, c.b)},
             "hsageom-planes.plx");
    vnspacelist* done = RunPipeline();
    ASSERT_NE(done, nullptr) << c.name;
    ExpectPieces(done, c.pieces, c.name);
    hsaVNSpaceList_free(&done);
  }
  hsa::Session::Get().Reset();
}

// Space types are mask bits 1 << (type - 1): the full read (13) leaves zones (type 2) out.
TEST(SpaceBoundaryCleanUp, MasksSelectSpaceTypesAndElementKinds) {
  // Rooms of type 1 and type 3 lie either side of the wall. A zone of type 2 covers them both.
  LoadPlan({WallJson(1101, 1, 3000, 0, 3000, 4000), SpaceJson(1501, 2, Rect(0, 0, 2900, 4000), 1),
            SpaceJson(1502, 3, Rect(3100, 0, 6000, 4000), 3), SpaceJson(1503, 4, Rect(-1000, -1000, 9000, 9000), 2)},
           "hsageom-masks.plx");
  PlxModelRef* m = hsaModelRef_getActive();
  const double sense = hsaVNCfg_getSpaceSenseDistance();
  struct ReadCase {
    int kinds, types;
    std::vector<uint64_t> spaces;  // empty: HSA_ERROR
    int boundaries;                // of the first space
  };
  // With bits 1 << (type - 1), mask 13 = 1 + 4 + 8 takes types 1 and 3, 15 adds the zone, 2 takes
  // the zone alone, and 0 takes nothing and is refused. Kinds mask 2 reads both rooms but gives
  // the first no boundary from wall 1101, while kinds 1 with type 1 keeps it.
  const ReadCase reads[] = {
      {255, 13, {1501, 1502}, 1}, {255, 15, {1501, 1502, 1503}, 1},
      {255, 2, {1503}, 0},        {255, 0, {}, 0},
      {2, 13, {1501, 1502}, 0},   {1, 1, {1501}, 1},
  };
  for (const ReadCase& c : reads) {
    vnspacelist* l = nullptr;
    const StatusInt st = hsaVNModelRef_readSpacesWithBoundaries(m, c.kinds, c.types, &l, nullptr, sense, 0, 2);
    ASSERT_EQ(st, c.spaces.empty() ? HSA_ERROR : HSA_SUCCESS) << c.kinds << "/" << c.types;
    if (c.spaces.empty()) continue;
    std::vector<uint64_t> ids;
    for (int i = 0; vnspace* s = hsaVNSpaceList_getSpace(l, i); ++i) ids.push_back(hsaVNSpace_getElementIdFromPath(s));
    EXPECT_EQ(ids, c.spaces) << c.kinds << "/" << c.types;
    vnspaceboundarylist* b = nullptr;
    // A space read this way gives a boundary list even when it is empty, unlike the plain record
    // at the end of OneSpaceReadWithItsBoundaries.
    ASSERT_EQ(hsaVNSpace_getBoundaries(hsaVNSpaceList_getSpace(l, 0), &b), HSA_SUCCESS);
    EXPECT_EQ(hsaVNSpaceBoundaryList_getCount(b), c.boundaries) << c.kinds << "/" << c.types;
    hsaVNSpaceList_free(&l);
  }
  // The adjacency mask: spaces left out of the adjacency list find no mates.
  struct AdjacencyCase {
    int mask;
    const char* summary;
  };
  // Adjacency mask 247 and mask 5 let both rooms find each other. With mask 1 both wall faces stay
  // exterior.
  const AdjacencyCase adjacency[] = {{247, "1501-1101-3:1502 1502-1101-5:1501 "},
                                     {1, "1501-1101-3:x 1502-1101-5:x "},
                                     {5, "1501-1101-3:1502 1502-1101-5:1501 "}};
  for (const AdjacencyCase& c : adjacency) {
    vnspacelist* l = RunPipeline("", 13, c.mask);
    ASSERT_NE(l, nullptr) << c.mask;
    EXPECT_EQ(Summary(l), c.summary) << c.mask;
    hsaVNSpaceList_free(&l);
  }
  // A single space read outside its type mask is refused.
  KCElementDescr* zone = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&zone, 4, m), HSA_SUCCESS);
  vnspacelist* one = nullptr;
  // The zone at pos 4 is refused when read alone under type mask 13 and accepted under 15. The
  // same type mask rules hold for the single-space read.
  EXPECT_EQ(hsaVNModelRef_readSpaceWithBoundaries2(m, zone, &one, 1, 255, 13, 0, sense, 0, 2), HSA_ERROR);
  EXPECT_EQ(hsaVNModelRef_readSpaceWithBoundaries2(m, zone, &one, 1, 255, 15, 0, sense, 0, 2), HSA_SUCCESS);
  hsaVNSpaceList_free(&one);
  hsaElmdscr_freeAll(&zone);
  hsa::Session::Get().Reset();
}

// On the example house: every space read through the pipeline has the boundaries and mates the
// single-space read gives it.
TEST(SpacePipelineExample, PipelineAgreesWithTheSingleSpaceRead) {
  const std::string example = geomtest::ExampleText();
  // The test is skipped when no example text is available, rather than failing.
  if (example.empty()) GTEST_SKIP() << "example design absent";
  hsa::Session::Get().Reset();
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(example, "hsageom-spacepipeline-house.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  const double sense = hsaVNCfg_getSpaceSenseDistance(), gap = hsaVNCfg_getSpaceGapTolerance();
  vnspacelist *spaces = nullptr, *adj = nullptr;
  ASSERT_EQ(hsaVNModelRef_readSpacesWithBoundaries(m, 255, 13, &spaces, nullptr, sense, 0, 2), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_setIsSealable(spaces, true), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, 247, &adj), HSA_SUCCESS);
  ASSERT_EQ(hsaVNModelRef_populateShellGeometryOnSpaces(m, adj, nullptr, 0), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_findAdjacencies(adj, sense, gap), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_seal(adj, gap, true), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_fragmentBoundaries(adj, hsaVNCfg_getAsmMateReach()), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_transferBoundaries(adj, spaces, 12), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_markBoundariesExterior(spaces, adj), HSA_SUCCESS);
  hsaVNSpaceList_free(&adj);
  ASSERT_EQ(hsaVNSpaceList_optimizeBoundaries(spaces), HSA_SUCCESS);
  ASSERT_GE(hsaVNEntityList_getCount(spaces), 1);
  for (int i = 0; vnspace* s = hsaVNSpaceList_getSpace(spaces, i); ++i) {
    const uint64_t id = hsaVNSpace_getElementIdFromPath(s);
    KCElementDescr* d = nullptr;
    // Scans positions from 1 up to the model's end for the element with the space's id. The !d
    // test stops the scan at the first match.
    for (uint32_t pos = 1; pos < hsaModelRef_getEof(m) && !d; ++pos) {
      // A descriptor that does not match is freed, which leaves d null, so the scan only stops on
      // a match.
      if (hsaElmdscr_read(&d, pos, m) == HSA_SUCCESS && d->el.id != id) hsaElmdscr_freeAll(&d);
    }
    ASSERT_NE(d, nullptr) << id;
    vnspacelist* one = nullptr;
    ASSERT_EQ(hsaVNModelRef_readSpaceWithBoundaries2(m, d, &one, 1, 255, 15, 0, sense, 0, 2), HSA_SUCCESS) << id;
    std::vector<Seen> a = Boundaries(s), b = Boundaries(hsaVNSpaceList_getSpace(one, 0));
    // Each space in the example must have at least one boundary. Ids and mates must then agree
    // pair by pair, in the same order, with its single-space read.
    EXPECT_FALSE(a.empty()) << id;
    ASSERT_EQ(a.size(), b.size()) << id;
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].id, b[k].id);
      EXPECT_EQ(a[k].mate, b[k].mate) << id;
    }
    hsaVNSpaceList_free(&one);
    hsaElmdscr_freeAll(&d);
  }
  hsaVNSpaceList_free(&spaces);
  hsa::Session::Get().Reset();
}

// A door in a wall: the door's lining and leaf bound the room through the wall's opening, and its
// boundary finds the host wall's boundary on the same shell face as parent.
TEST(SpaceBoundaryFrames, DoorBoundaryFindsItsHostWall) {
  // Wall 1101 runs along x 0..5000, centred on y 0. Its box feature cuts an opening at x
  // 1000..1900, z 0..2100. The door sits in that opening, and the room starts at y 100, on the
  // wall's face.
  const char* design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
    "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}], "elements": [
    {"id": 1101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
     "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 200,
       "height": 2800, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2,
       "tool": {"box": {"low": [1000, -100, 0], "high": [1900, 100, 2100]}}}]}]}},
    {"id": 1201, "pos": 2, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Door", "part": "D"},
     "frame": {"frameType": 52, "name": "D01", "host": 1101, "localCoords": [1, 0, 0, 1000, 0, 1, 0, -100, 0, 0, 1, 0],
       "width": 900, "height": 2100, "depth": 200, "liningThickness": 50, "leafThickness": 40}},
    {"id": 1501, "pos": 3, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
     "space": {"height": 2800, "footprint": [[0, 100, 0], [5000, 100, 0], [5000, 4100, 0], [0, 4100, 0]]}}
    ]}]})";
  hsa::Session::Get().Reset();
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "hsageom-spacepipeline-door.plx").string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path, &error)) << error;
  vnadjacencygraphlist* graph = nullptr;
  vnspacelist* spaces = nullptr;
  ASSERT_EQ(hsaVNAdjacencyGraphList_construct(&graph), HSA_SUCCESS);
  // Only the read is run, not the rest of the pipeline, and the door boundary already finds its
  // parent from that.
  ASSERT_EQ(hsaVNModelRef_readSpacesWithBoundaries(hsaModelRef_getActive(), 255, 13, &spaces, graph,
                                                   hsaVNCfg_getSpaceSenseDistance(), 0, 2),
            HSA_SUCCESS);
  vnspace* room = hsaVNSpaceList_getSpace(spaces, 0);
  vnspaceboundarylist* l = nullptr;
  ASSERT_EQ(hsaVNSpace_getBoundaries(room, &l), HSA_SUCCESS);
  vnspaceboundary *door = nullptr, *wall = nullptr;
  for (int i = 0; i < hsaVNSpaceBoundaryList_getCount(l); ++i) {
    vnspaceboundary* b = hsaVNSpaceBoundaryList_getBoundary(l, i);
    wchar_t id[64] = {};
    ASSERT_EQ(hsaVNSpaceBoundary_getUniqueId(b, id, 64), HSA_SUCCESS);
    // rfind with start 0 is a starts-with test. If several ids share a prefix, the last one wins.
    if (std::wstring(id).rfind(L"1501-1201-", 0) == 0) door = b;
    if (std::wstring(id).rfind(L"1501-1101-", 0) == 0) wall = b;
  }
  ASSERT_NE(door, nullptr);
  ASSERT_NE(wall, nullptr);
  // Door and wall boundaries lie on the same shell face of the room, which is how the parent is
  // found.
  EXPECT_EQ(hsaVNSpaceBoundary_getShellFace(door), hsaVNSpaceBoundary_getShellFace(wall));
  // What the room sees of the door: the opening, 900 x 2100 (lining and leaf), none of the wall.
  vnbreplist *doorGeom = nullptr, *wallGeom = nullptr;
  double doorArea = 0, wallArea = 0, second = 0;
  ASSERT_EQ(hsaVNSpaceBoundary_getGeometry(door, &doorGeom), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceBoundary_getGeometry(wall, &wallGeom), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_getMassProperties(doorGeom, &doorArea, &second, nullptr), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_getMassProperties(wallGeom, &wallArea, &second, nullptr), HSA_SUCCESS);
  EXPECT_NEAR(doorArea, 900.0 * 2100, 1e-3);
  // Wall face 5000 × 2800 = 14,000,000, minus the opening 900 × 2100 = 1,890,000, gives
  // 12,110,000.
  EXPECT_NEAR(wallArea, 5000.0 * 2800 - 900.0 * 2100, 1e-3);
  hsaVNBrepList_free(&doorGeom);
  hsaVNBrepList_free(&wallGeom);
  int n = 0;
  // With no buffer and n = 0 the call fails but sets n to the number of parents, here 1.
  EXPECT_EQ(hsaVNSpace_findParentBoundaries(room, door, nullptr, &n), HSA_ERROR);  // asks for the room needed
  ASSERT_EQ(n, 1);
  vnspaceboundary* parents[1] = {};
  // Called again with room for one, it returns the wall's boundary as the door's parent.
  ASSERT_EQ(hsaVNSpace_findParentBoundaries(room, door, parents, &n), HSA_SUCCESS);
  EXPECT_EQ(parents[0], wall);
  hsaVNSpaceList_free(&spaces);
  hsaVNAdjacencyGraphList_free(&graph);
  hsa::Session::Get().Reset();
}

}  // namespace
