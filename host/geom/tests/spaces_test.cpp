// Space footprints, shells, boundaries with mates, containment and members, on a small storey
// worked out by hand: two walls with openings, a slab, two columns and two spaces.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/spaceboundaries.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/spaces.h>
#include <hsa/testhost.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace {

// A storey whose areas the tests below work out by hand. The expectations treat each wall as
// centred on its base line, so wall 1 spans y -100..100 and wall 2 spans x 5900..6100. Wall 1's
// opening is 900 x 2100 (x 1000..1900) and wall 2's is 1200 x 1200 (y 1500..2700, z 900..2100).
// The slab lies under z = 0. Column 1401 stands wholly inside room 1501 and column 1402 crosses
// its side y = 4000. Space 1502 starts at x = 6100 and has a 1000 x 1000 hole.
const char* kDesign = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
  "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
  "levels": [{"id": 1, "name": "L"}], "elements": [
  {"id": 1101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
   "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0], "end": [6000, 0, 0]}, "thickness": 200,
     "height": 2800, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
     "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}}]}]}},
  {"id": 1102, "pos": 2, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
   "form": {"recipes": [{"kind": "linear", "base": {"start": [6000, 0, 0], "end": [6000, 4000, 0]}, "thickness": 200,
     "height": 2800, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2, "sweep": 3, "direction": [150, 0, 0],
     "tool": {"profile": [[6000, 1500, 900], [6000, 2700, 900], [6000, 2700, 2100], [6000, 1500, 2100]]}}]}]}},
  {"id": 1301, "pos": 3, "type": 2, "level": 1, "label": {"kind": "form", "family": "Slab", "part": "S"},
   "form": {"recipes": [{"kind": "slab", "base": {"outline": [[-100, -100, 0], [6100, -100, 0], [6100, 4100, 0],
     [-100, 4100, 0]]}, "thickness": 200, "sweepDirection": [0, 0, -1]}]}},
  {"id": 1401, "pos": 4, "type": 2, "level": 1, "label": {"kind": "form", "family": "Column", "part": "C"},
   "form": {"recipes": [{"kind": "extrusion", "base": {"profile": [[2850, 2850, 0], [3150, 2850, 0], [3150, 3150, 0],
     [2850, 3150, 0]]}, "height": 2800}]}},
  {"id": 1402, "pos": 5, "type": 2, "level": 1, "label": {"kind": "form", "family": "Column", "part": "C"},
   "form": {"recipes": [{"kind": "extrusion", "base": {"profile": [[2000, 3850, 0], [2200, 3850, 0], [2200, 4050, 0],
     [2000, 4050, 0]]}, "height": 2800}]}},
  {"id": 1501, "pos": 6, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"spaceType": 1, "height": 2800, "footprint": [[0, 100, 0], [5900, 100, 0], [5900, 4000, 0], [0, 4000, 0]]}},
  {"id": 1502, "pos": 7, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"spaceType": 1, "height": 2800, "footprint": [[6100, 0, 0], [9000, 0, 0], [9000, 4000, 0], [6100, 4000, 0]],
     "holes": [[[7000, 1000, 0], [8000, 1000, 0], [8000, 2000, 0], [7000, 2000, 0]]]}}
  ]}]})";

// Fixture that loads kDesign before each test and lets a test fetch a space by element position;
// the lists behind those spaces stay in lists_ until TearDown.
class Spaces : public geomtest::FormFixture {
 protected:
  Spaces() : FormFixture("hsageom-spaces.plx") {}
  void SetUp() override {
    FormFixture::SetUp();
    // SetUp runs before every test, so each test loads kDesign after the base set-up.
    LoadDesign(kDesign);
  }
  void TearDown() override {
    // Freed before the base tear-down; from here on every space that Space returned is invalid.
    for (auto* l : lists_) hsaVNSpaceList_free(&l);
    FormFixture::TearDown();
  }
  // Builds a fresh space list from the element at pos on every call, even for a position already
  // asked for, and returns its first space. The list is kept so the space stays usable until
  // TearDown. On failure it keeps nothing and returns nullptr.
  vnspace* Space(uint32_t pos) {
    vnspacelist* l = nullptr;
    if (hsaVNSpaceList_constructFromElmdscr(&l, Element(pos)) != HSA_SUCCESS) return nullptr;
    lists_.push_back(l);
    return hsaVNSpaceList_getSpace(l, 0);
  }
  // Every list Space made, owned by the fixture.
  std::vector<vnspacelist*> lists_;
};

// For a sheet list the first mass property is the area, while for a solid shell that slot holds
// the volume. area starts at 0, and a failing call is only a non-fatal failure.
double SheetArea(vnbreplist* l) {
  double area = 0, unused = 0;
  DPoint3d c;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(l, &area, &unused, &c), 0);
  return area;
}

// Copies the id list's text and frees the library's buffer with hsaVNIdClass_freeMem; on failure
// it returns "?", so the comparison that follows fails with a readable value.
std::wstring IdText(const vnidlist* ids) {
  wchar_t* text = nullptr;
  if (hsaVNIdList_getString(ids, &text) != HSA_SUCCESS) return L"?";
  std::wstring s = text;
  hsaVNIdClass_freeMem(text);
  return s;
}

// Space 1501 is a 5900 x 3900 box with 6 faces. Space 1502 is 2900 x 4000 less its hole,
// 11,600,000 - 1,000,000 = 10,600,000, and its shell has a bottom, a top, four outer sides and
// four sides round the hole.
TEST_F(Spaces, FootprintAndShellWithHoles) {
  struct Case {
    uint32_t pos;
    double area;
    int faces;
  } cases[] = {{6, 5900.0 * 3900, 6}, {7, 2900.0 * 4000 - 1000.0 * 1000, 2 + 4 + 4}};
  for (const auto& c : cases) {
    vnspace* s = Space(c.pos);
    ASSERT_NE(s, nullptr);
    vnbreplist *foot = nullptr, *shell = nullptr;
    ASSERT_EQ(hsaVNSpace_getFootprintBrepList(s, &foot), 0);
    // A footprint reports type 2, a sheet; the shell below reports type 1.
    EXPECT_EQ(hsaVNBrepList_getType(foot), 2);
    EXPECT_NEAR(SheetArea(foot), c.area, 1e-3);
    vnplane plane;
    ASSERT_EQ(hsaVNBrepList_getSheetIsPlanar(foot, &plane), 0);
    EXPECT_NEAR(plane.normal.z, 1, 1e-12);  // up
    ASSERT_EQ(hsaVNSpace_getShellBrepList(s, &shell), 0);
    EXPECT_EQ(hsaVNBrepList_getType(shell), 1);
    EXPECT_EQ(hsaVNBrepList_getFaceCount(shell), c.faces);
    double volume = 0, area = 0;
    DPoint3d centroid;
    ASSERT_EQ(hsaVNBrepList_getMassProperties(shell, &volume, &area, &centroid), 0);
    // Volume is footprint area times the height 2800, e.g. 23,010,000 x 2800 for the room; a
    // tolerance of 1 is tiny against values of this size.
    EXPECT_NEAR(volume, c.area * 2800, 1);
    // The footprint lies at z = 0 and the hole runs the full height, so in both cases the centroid
    // sits at half of 2800.
    EXPECT_NEAR(centroid.z, 1400, 1e-6);
    // The element, which has no graphics of its own, drops to the footprint's sheet.
    vnbreplist* dropped = nullptr;
    ASSERT_EQ(hsaVNBrepList_constructFromElmdscrDropped(&dropped, Element(c.pos)), 0);
    EXPECT_EQ(hsaVNBrepList_getType(dropped), 2);
    EXPECT_NEAR(SheetArea(dropped), c.area, 1e-3);
    hsaVNBrepList_free(&dropped);
    hsaVNBrepList_free(&foot);
    hsaVNBrepList_free(&shell);
  }
  // A null space is refused with HSA_ERROR.
  EXPECT_EQ(hsaVNSpace_getShellBrepList(nullptr, nullptr), HSA_ERROR);
}

TEST_F(Spaces, BoundariesAndMates) {
  vnspace *room = Space(6), *next = Space(7);
  ASSERT_TRUE(room && next);
  vnspaceboundarylist *a = nullptr, *b = nullptr;
  // A distance of 300 reaches column 1402, whose face y = 3850 lies 150 inside the room's side y =
  // 4000.
  ASSERT_EQ(hsaVNSpace_computeBoundaries(room, 300, &a), 0);
  ASSERT_EQ(hsaVNSpace_computeBoundaries(next, 300, &b), 0);
  // Shell faces of the room: 0 bottom, 1 top, 2 side y = 100, 3 side x = 5900, 4 side y = 4000.
  struct Expected {
    // Ids read as space id, bounding element id and shell face index: 1501-1101-2 is room 1501
    // against wall 1101 on face 2.
    const wchar_t* id;
    const wchar_t* element;
    int face;
    // Wall 1: 16,520,000 - 1,890,000 = 14,630,000. Wall 2: 10,920,000 - 1,440,000 = 9,480,000.
    // Column: the 200 width of it that the side y = 4000 cuts.
    double area;
  } room_[] = {
      {L"1501-1101-2", L"1101", 2, 5900.0 * 2800 - 900.0 * 2100},   // wall 1 less the door opening
      {L"1501-1102-3", L"1102", 3, 3900.0 * 2800 - 1200.0 * 1200},  // wall 2 less the window opening
      {L"1501-1301-0", L"1301", 0, 5900.0 * 3900},                  // the slab under the floor
      {L"1501-1402-4", L"1402", 4, 200.0 * 2800},                   // a column through the room's side
  };
  // The loop below relies on this order, which here runs by bounding element id: 1101, 1102, 1301,
  // 1402.
  ASSERT_EQ(hsaVNSpaceBoundaryList_getCount(a), 4);
  for (int i = 0; i < 4; ++i) {
    vnspaceboundary* bd = hsaVNSpaceBoundaryList_getBoundary(a, i);
    wchar_t id[64];
    ASSERT_EQ(hsaVNSpaceBoundary_getUniqueId(bd, id, 64), 0);
    EXPECT_EQ(std::wstring(id), room_[i].id);
    EXPECT_EQ(hsaVNSpaceBoundary_getShellFace(bd), room_[i].face);
    vnidlist* path = nullptr;
    // With no attachments, the path holds just the bounding element's id.
    ASSERT_EQ(hsaVNSpaceBoundary_getIdPathBoundingCompound(bd, &path), 0);
    EXPECT_EQ(IdText(path), room_[i].element);
    hsaVNIdList_free(&path);
    vnbreplist* g = nullptr;
    ASSERT_EQ(hsaVNSpaceBoundary_getGeometry(bd, &g), 0);
    EXPECT_NEAR(SheetArea(g), room_[i].area, 1e-3) << i;
    // Before findMates runs, every boundary is exterior.
    EXPECT_TRUE(hsaVNSpaceBoundary_isExterior(bd));
    hsaVNBrepList_free(&g);
  }
  // The neighbour: wall 2's other face (4000 long less the window). Wall 1's end face, 100 behind
  // it inside wall 2, is hidden; the slab stops at x = 6100.
  ASSERT_EQ(hsaVNSpaceBoundaryList_getCount(b), 1);
  vnbreplist* g = nullptr;
  ASSERT_EQ(hsaVNSpaceBoundary_getGeometry(hsaVNSpaceBoundaryList_getBoundary(b, 0), &g), 0);
  // 11,200,000 - 1,440,000 = 9,760,000: the whole 4000 length of wall 2's east face less the
  // window.
  EXPECT_NEAR(SheetArea(g), 4000.0 * 2800 - 1200.0 * 1200, 1e-3);
  hsaVNBrepList_free(&g);

  // Mates: the wall is 200 thick; a reach of 100 finds none, 500 pairs the two faces of wall 2.
  vnspaceboundarylist* both[] = {a, b};
  // The two faces of wall 2 (x 5900 and 6100) are 200 apart, beyond a reach of 100, so nothing
  // pairs.
  ASSERT_EQ(hsaVNSpaceBoundaryList_findMates(both, 2, 100), 0);
  EXPECT_TRUE(hsaVNSpaceBoundary_isExterior(hsaVNSpaceBoundaryList_getBoundary(b, 0)));
  // Now the room's boundary 1 (wall 2) and the neighbour's only boundary mate; each mate path is
  // the other space's id.
  ASSERT_EQ(hsaVNSpaceBoundaryList_findMates(both, 2, 500), 0);
  vnidlist* mate = nullptr;
  ASSERT_EQ(hsaVNSpaceBoundary_getIdPathMate(hsaVNSpaceBoundaryList_getBoundary(a, 1), &mate), 0);
  EXPECT_EQ(IdText(mate), L"1502");
  hsaVNIdList_free(&mate);
  ASSERT_EQ(hsaVNSpaceBoundary_getIdPathMate(hsaVNSpaceBoundaryList_getBoundary(b, 0), &mate), 0);
  EXPECT_EQ(IdText(mate), L"1501");
  hsaVNIdList_free(&mate);
  // Wall 1, the slab and the column have no space across them within 500, so they stay exterior
  // and asking for their mate is an error.
  for (int i : {0, 2, 3}) {
    EXPECT_TRUE(hsaVNSpaceBoundary_isExterior(hsaVNSpaceBoundaryList_getBoundary(a, i))) << i;
    EXPECT_EQ(hsaVNSpaceBoundary_getIdPathMate(hsaVNSpaceBoundaryList_getBoundary(a, i), &mate), HSA_ERROR);
  }
  // A sense distance of 0 still finds the faces the shell lies on, not the column 150 inside.
  vnspaceboundarylist* tight = nullptr;
  ASSERT_EQ(hsaVNSpace_computeBoundaries(room, 0, &tight), 0);
  // Wall 1, wall 2 and the slab; the column's boundary is gone.
  EXPECT_EQ(hsaVNSpaceBoundaryList_getCount(tight), 3);
  hsaVNSpaceBoundaryList_free(&tight);
  // A negative sense distance is refused.
  EXPECT_EQ(hsaVNSpace_computeBoundaries(room, -1, &tight), HSA_ERROR);
  hsaVNSpaceBoundaryList_free(&a);
  hsaVNSpaceBoundaryList_free(&b);
}

// The cases grade the result: 3 wholly inside, 2 partly inside, 1 only touching the space, 0
// apart, and -1 when the first element is no space.
TEST_F(Spaces, ContainmentAndMembers) {
  KCElementDescr* room = Element(6);
  struct Case {
    uint32_t pos;
    int expected;
  } cases[] = {
      {4, 3},  // the column in the middle
      {5, 2},  // the column through the side: 150 of its 200 inside
      {1, 1},  // wall 1 touches the side y = 100
      {3, 1},  // the slab under the floor
      {7, 0},  // the neighbouring space, 200 away
  };
  for (const auto& c : cases) EXPECT_EQ(hsaVNElmdscr_isContained(room, Element(c.pos)), c.expected) << c.pos;
  EXPECT_EQ(hsaVNElmdscr_isContained(Element(1), Element(4)), -1);  // a wall is no space

  // Asked how many there are, then for them: worked out once (the column through the side is
  // measured by the kernel), until an element changes.
  PlxModelRef* m = hsaModelRef_getActive();
  // ids holds up to 8; n carries the buffer size in and the count out.
  uint64_t ids[8];
  int n = 1;
  // Snapshot of the kernel operation counter, used to show that the later call adds none.
  const size_t operations = hsa::geom::KernelOperations();
  // With room for 1 but 2 members, the call fails and writes the count it needs into n.
  EXPECT_EQ(hsaVNModelRef_findSpaceMembers(m, room, 0, 0, ids, &n), HSA_ERROR);
  EXPECT_EQ(n, 2);  // too small a buffer: the count needed
  // The work of the first call alone; it is above 0 because column 1402 has to be measured.
  const size_t counted = hsa::geom::KernelOperations() - operations;
  EXPECT_GT(counted, 0u);
  n = 8;
  ASSERT_EQ(hsaVNModelRef_findSpaceMembers(m, room, 0, 0, ids, &n), 0);
  // No new kernel work: the second call answers from what the first worked out.
  EXPECT_EQ(hsa::geom::KernelOperations() - operations, counted);
  ASSERT_EQ(n, 2);
  // The two columns. Wall 1 and the slab only touch, and space 1502 is apart, so none of them is a
  // member.
  EXPECT_EQ(ids[0], 1401u);
  EXPECT_EQ(ids[1], 1402u);
  KCElementDescr* column = Element(5);
  Transform out = Transform::Identity();
  // Moves column 1402 by 1000 in y, from 3850..4050 to 4850..5050, wholly past the side y = 4000;
  // the translation sits in the last column of the y row.
  out.form3d[1][3] = 1000;  // wholly beyond the side
  ASSERT_EQ(hsaElmdscr_transform(column, &out), HSA_SUCCESS);
  // Writing the moved element back at position 5 is the change that makes the next call work the
  // members out again, leaving only 1401.
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(column, nullptr, m, 5), HSA_SUCCESS);
  n = 8;
  ASSERT_EQ(hsaVNModelRef_findSpaceMembers(m, room, 0, 0, ids, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(ids[0], 1401u);
}

// Runs outside the fixture on the example design, so it resets the session itself before and
// after, and it is skipped when ExampleText gives nothing.
TEST(SpacesExample, GroundFloorRoomBoundedByItsWallsAndSlabs) {
  const std::string example = geomtest::ExampleText();
  if (example.empty()) GTEST_SKIP() << "example design absent";
  hsa::Session::Get().Reset();
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(example, "hsageom-spaces-house.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  KCElementDescr* room = nullptr;
  // Positions start at 1. The loop stops once element 1501 is found, and every other descriptor it
  // read is freed.
  for (uint32_t pos = 1; pos < hsaModelRef_getEof(m) && !room; ++pos) {
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, pos, m) != HSA_SUCCESS) continue;
    if (d->el.id == 1501)
      room = d;
    else
      hsaElmdscr_freeAll(&d);
  }
  ASSERT_NE(room, nullptr);
  vnspacelist* spaces = nullptr;
  ASSERT_EQ(hsaVNSpaceList_constructFromElmdscr(&spaces, room), HSA_SUCCESS);
  vnspaceboundarylist* bounds = nullptr;
  ASSERT_EQ(hsaVNSpace_computeBoundaries(hsaVNSpaceList_getSpace(spaces, 0), hsaVNCfg_getSpaceSenseDistance(), &bounds),
            0);
  // An element may bound the room through more than one boundary, so areas are summed per id.
  std::map<uint64_t, double> area;  // bounding element id -> boundary area
  for (int i = 0; i < hsaVNSpaceBoundaryList_getCount(bounds); ++i) {
    vnspaceboundary* b = hsaVNSpaceBoundaryList_getBoundary(bounds, i);
    vnidlist* path = nullptr;
    vnbreplist* g = nullptr;
    ASSERT_EQ(hsaVNSpaceBoundary_getIdPathBoundingCompound(b, &path), 0);
    ASSERT_EQ(hsaVNSpaceBoundary_getGeometry(b, &g), 0);
    uint64_t id = 0;
    // The last id in the path is taken as the bounding element's own id.
    ASSERT_EQ(hsaVNId_getValueAssoc(hsaVNIdList_getId(path, hsaVNEntityList_getCount(path) - 1), &id), HSA_SUCCESS);
    area[id] += SheetArea(g);
    hsaVNBrepList_free(&g);
    hsaVNIdList_free(&path);
  }
  // The room (7800 x 5800 x 2800 between the wall faces) and the walls on its four sides, the
  // floor slab under it and the upper slab over it.
  for (uint64_t id : {1101u, 1102u, 1103u, 1104u, 1301u, 1302u}) EXPECT_TRUE(area.count(id)) << id;
  // 7800 x 2800 = 21,840,000 less 900 x 2100 = 1,890,000.
  EXPECT_NEAR(area[1101], 7800.0 * 2800 - 900.0 * 2100, 1e-3);   // less the door opening
  EXPECT_NEAR(area[1102], 5800.0 * 2800 - 1200.0 * 1200, 1e-3);  // less the window opening
  EXPECT_NEAR(area[1104], 5800.0 * 2800, 1e-3);
  // The slab under the whole 7800 x 5800 floor, 45,240,000.
  EXPECT_NEAR(area[1301], 7800.0 * 5800, 1e-3);
  hsaVNSpaceBoundaryList_free(&bounds);
  hsaVNSpaceList_free(&spaces);
  hsaElmdscr_freeAll(&room);
  hsa::Session::Get().Reset();
}

TEST_F(Spaces, IsSpaceFollowsTheLabelKind) {
  struct Case {
    const KCElementDescr* element;
    bool space;
  };
  const Case cases[] = {
      {Element(6), true}, {Element(7), true}, {Element(1), false}, {Element(4), false}, {nullptr, false}};
  for (const Case& c : cases) {
    // A null element becomes a default-constructed handle.
    const Corvane::PlxPlatform::ElementHandle h =
        c.element ? Corvane::PlxPlatform::ElementHandle(c.element) : Corvane::PlxPlatform::ElementHandle();
    EXPECT_EQ(hsaVNElemHandle_isSpace(h), c.space) << (c.element ? c.element->el.id : 0);
  }
}

// A master model with room 1501 east of wall 1101 (x 2900..3100); attachment 7 shows the file
// of two rooms either side of the same wall moved by (10000, 0, 0), its child 71 moves it by
// (0, 10000, 0) more; attachment 8 (hidden) is not read. Ids repeat across the files.
class AttachedSpaces : public ::testing::Test {
 protected:
  // Resets the session, writes the two reference files to the temporary directory, then loads the
  // master from text.
  void SetUp() override {
    hsa::Session::Get().Reset();
    const std::string units = R"("type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075,
      "uorPerStorage": 1000.0}, "levels": [{"id": 1, "name": "L"}])";
    // The rooms meet this wall on its faces at x = 2900 and x = 3100.
    const std::string wall =
        R"({"id": 1101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall",
      "part": "W"}, "form": {"recipes": [{"kind": "linear", "base": {"start": [3000, 0, 0], "end": [3000, 4000, 0]},
      "thickness": 200, "height": 2800, "offsetType": 2}]}})";
    const std::string room = R"({"id": 1501, "pos": 2, "type": 2, "level": 1, "label": {"kind": "space",
      "family": "Space", "part": "Room"}, "space": {"height": 2800, "footprint": [[0, 0, 0], [2900, 0, 0],
      [2900, 4000, 0], [0, 4000, 0]]}})";
    const std::string second = R"({"id": 1502, "pos": 3, "type": 2, "level": 1, "label": {"kind": "space",
      "family": "Space", "part": "Room"}, "space": {"height": 2800, "footprint": [[3100, 0, 0], [6000, 0, 0],
      [6000, 4000, 0], [3100, 4000, 0]]}})";
    const auto dir = std::filesystem::temp_directory_path();
    // The nested attachment names a copy: a chain does not load a design it holds already.
    for (const char* name : {"hsageom-spaces-ref.plx", "hsageom-spaces-ref2.plx"})
      std::ofstream(dir / name)
          << R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "R", )" << units
          << R"(, "elements": [)" << wall << ", " << room << ", " << second << "]}]}";
    // The master holds only the wall and room 1501. Each transform is three rows of four with the
    // translation last: 7 shifts x by 10000, 71 shifts y by a further 10000, 8 shifts x by 20000.
    const std::string master =
        R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M", )" + units +
        R"(, "elements": [)" + wall + ", " + room + R"(]}], "references": [
      {"attachmentId": 7, "file": "hsageom-spaces-ref.plx", "transform": [1, 0, 0, 10000, 0, 1, 0, 0, 0, 0, 1, 0],
       "children": [{"attachmentId": 71, "file": "hsageom-spaces-ref2.plx",
         "transform": [1, 0, 0, 0, 0, 1, 0, 10000, 0, 0, 1, 0]}]},
      {"attachmentId": 8, "file": "hsageom-spaces-ref.plx", "displayed": false,
       "transform": [1, 0, 0, 20000, 0, 1, 0, 0, 0, 0, 1, 0]}]})";
    std::string error;
    // The master's path lies in the same directory as the two files it names by bare file name.
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(master, (dir / "hsageom-spaces-master.plx").string(), &error))
        << error;
  }
  void TearDown() override { hsa::Session::Get().Reset(); }
  // Walks the model refs reached from the active model and returns the last one with this
  // attachment id, or nullptr. It reaches the hidden attachment 8 as well, and a later test relies
  // on that.
  static PlxModelRef* Attachment(uint64_t id) {
    HsaModelRefIterator* it = nullptr;
    PlxModelRef* found = nullptr;
    if (hsaModelRefIterator_create(&it, hsaModelRef_getActive(), 2, -1) != HSA_SUCCESS) return nullptr;
    while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
      if (hsaModelRef_getAttachmentID(m) == id) found = m;
    hsaModelRefIterator_free(&it);
    return found;
  }
};

// Every footprint in these files starts at a corner with y = 0, so the first point shows where the
// attachment transforms moved a space.
DPoint3d FirstFootprintPoint(const vnspace* s) {
  DPoint3d pts[8];
  int n = 8;
  EXPECT_EQ(hsaVNSpace_getFootprint(s, pts, &n), HSA_SUCCESS);
  return pts[0];
}

// Each step works on what the one before left. adj comes from spaces and gets shell geometry
// before its adjacencies are found, sealed and fragmented. The boundaries then go back to spaces,
// and adj is freed only after markBoundariesExterior has read it.
TEST_F(AttachedSpaces, PipelineReadsVisibleAttachmentsThroughTheirTransforms) {
  vnspacelist* spaces = nullptr;
  ASSERT_EQ(hsaVNModelRef_readSpacesWithBoundaries(hsaModelRef_getActive(), 255, 13, &spaces, nullptr,
                                                   hsaVNCfg_getSpaceSenseDistance(), 0, 2),
            HSA_SUCCESS);
  vnspacelist* adj = nullptr;
  ASSERT_EQ(hsaVNSpaceList_setIsSealable(spaces, true), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, 247, &adj), HSA_SUCCESS);
  ASSERT_EQ(hsaVNModelRef_populateShellGeometryOnSpaces(hsaModelRef_getActive(), adj, nullptr, 0), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_findAdjacencies(adj, 300, 10), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_seal(adj, 10, true), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_fragmentBoundaries(adj, 500), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_transferBoundaries(adj, spaces, 12), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpaceList_markBoundariesExterior(spaces, adj), HSA_SUCCESS);
  hsaVNSpaceList_free(&adj);
  ASSERT_EQ(hsaVNSpaceList_optimizeBoundaries(spaces), HSA_SUCCESS);
  struct Expected {
    PlxModelRef* model;
    DPoint3d first;       // footprint
    const wchar_t* id;    // its one boundary
    const wchar_t* mate;  // the mate's id path, empty when exterior
    double wallX;         // the boundary's plane
  };
  PlxModelRef *a7 = Attachment(7), *a71 = Attachment(71);
  ASSERT_NE(a7, nullptr);
  ASSERT_NE(a71, nullptr);
  // Five spaces: room 1501 of the master, which has no 1502, and both rooms of 7 and of 71; hidden
  // 8 adds none. In 7 the boundaries lie at 2900 + 10000 = 12900 and 3100 + 10000 = 13100.
  const Expected expected[] = {
      {hsaModelRef_getActive(), {0, 0, 0}, L"1501-1101-3", L"", 2900},
      {a7, {10000, 0, 0}, L"7:1501-1101-3", L"7-1502", 12900},
      {a7, {13100, 0, 0}, L"7:1502-1101-5", L"7-1501", 13100},
      {a71, {10000, 10000, 0}, L"7:71:1501-1101-3", L"7-71-1502", 12900},
      {a71, {13100, 10000, 0}, L"7:71:1502-1101-5", L"7-71-1501", 13100},
  };
  ASSERT_EQ(hsaVNEntityList_getCount(spaces), static_cast<int>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    vnspace* s = hsaVNSpaceList_getSpace(spaces, static_cast<int>(i));
    EXPECT_EQ(hsaVNSpace_getModelRef(s), e.model) << i;
    const DPoint3d p = FirstFootprintPoint(s);
    EXPECT_NEAR(p.x, e.first.x, 1e-9) << i;
    EXPECT_NEAR(p.y, e.first.y, 1e-9) << i;
    vnspaceboundarylist* l = nullptr;
    ASSERT_EQ(hsaVNSpace_getBoundaries(s, &l), HSA_SUCCESS);
    ASSERT_EQ(hsaVNSpaceBoundaryList_getCount(l), 1) << i;
    vnspaceboundary* b = hsaVNSpaceBoundaryList_getBoundary(l, 0);
    wchar_t id[64] = {};
    ASSERT_EQ(hsaVNSpaceBoundary_getUniqueId(b, id, 64), HSA_SUCCESS);
    EXPECT_EQ(std::wstring(id), e.id);
    vnidlist* mate = nullptr;
    // An empty mate marks an exterior boundary: the master's room has no room beyond its wall.
    if (*e.mate) {
      ASSERT_EQ(hsaVNSpaceBoundary_getIdPathMate(b, &mate), HSA_SUCCESS) << i;
      EXPECT_EQ(IdText(mate), e.mate);
      hsaVNIdList_free(&mate);
    } else {
      EXPECT_TRUE(hsaVNSpaceBoundary_isExterior(b)) << i;
    }
    // The boundary lies on the wall's face in master coordinates: 4000 x 2800 at x = wallX.
    vnbreplist* g = nullptr;
    ASSERT_EQ(hsaVNSpaceBoundary_getGeometry(b, &g), HSA_SUCCESS);
    DRange3d r;
    ASSERT_EQ(hsaVNBrepList_getRange(g, &r), HSA_SUCCESS);
    // Low and high x are both at wallX, so the boundary is a flat sheet on the wall's face.
    EXPECT_NEAR(r.low.x, e.wallX, 1e-6) << i;
    EXPECT_NEAR(r.high.x, e.wallX, 1e-6) << i;
    // y starts where the footprint does: 0, or 10000 after attachment 71's shift.
    EXPECT_NEAR(r.low.y, e.first.y, 1e-6) << i;
    // 4000 x 2800 = 11,200,000: the whole wall face, since these walls have no openings.
    EXPECT_NEAR(SheetArea(g), 4000.0 * 2800, 1e-2) << i;
    hsaVNBrepList_free(&g);
  }
  hsaVNSpaceList_free(&spaces);
}

TEST_F(AttachedSpaces, ReadSpaceListToMasterMovesThroughTheAttachments) {
  struct Case {
    PlxModelRef* model;
    uint64_t id;
    StatusInt status;
    DPoint3d first;
  };
  // Attachment 71's room 1502 starts at (3100 + 10000, 0 + 10000) = (13100, 10000).
  const Case cases[] = {
      {hsaModelRef_getActive(), 1501, HSA_SUCCESS, {0, 0, 0}},
      {Attachment(7), 1501, HSA_SUCCESS, {10000, 0, 0}},
      {Attachment(71), 1502, HSA_SUCCESS, {13100, 10000, 0}},
      {Attachment(8), 1501, HSA_SUCCESS, {20000, 0, 0}},  // asked for by id: hidden or not
      {hsaModelRef_getActive(), 1101, HSA_ERROR, {}},     // a wall
      {hsaModelRef_getActive(), 999, HSA_ERROR, {}},      // no such element
  };
  for (const Case& c : cases) {
    vnspacelist* l = nullptr;
    ASSERT_EQ(hsaVNModelRef_readSpaceListToMaster(c.model, c.id, 2, &l), c.status) << c.id;
    // On failure the list stays null.
    if (c.status != HSA_SUCCESS) {
      EXPECT_EQ(l, nullptr);
      continue;
    }
    ASSERT_EQ(hsaVNEntityList_getCount(l), 1);
    vnspace* s = hsaVNSpaceList_getSpace(l, 0);
    // Ids repeat across the files, so the model ref checked next tells the spaces apart.
    EXPECT_EQ(hsaVNSpace_getElementIdFromPath(s), c.id);
    EXPECT_EQ(hsaVNSpace_getModelRef(s), c.model);
    const DPoint3d p = FirstFootprintPoint(s);
    EXPECT_NEAR(p.x, c.first.x, 1e-9) << c.id;
    EXPECT_NEAR(p.y, c.first.y, 1e-9) << c.id;
    EXPECT_NEAR(p.z, c.first.z, 1e-9) << c.id;
    hsaVNSpaceList_free(&l);
  }
  // With no list pointer to fill, the call fails.
  EXPECT_EQ(hsaVNModelRef_readSpaceListToMaster(hsaModelRef_getActive(), 1501, 2, nullptr), HSA_ERROR);
}

}  // namespace
