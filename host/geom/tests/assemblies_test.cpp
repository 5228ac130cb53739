// Embedded bodies, space elements from bodies, frame assemblies and stair parts, against values
// worked out by hand.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/spaces.h>
#include <hsa/testhost.h>

#include "form_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives List ownership of a B-rep list, so the list is handed to hsaVNBrepList_free on every way
// out of a test, including an early return from a failed ASSERT.
struct ListDeleter {
  void operator()(vnbreplist* l) const { hsaVNBrepList_free(&l); }
};
using List = std::unique_ptr<vnbreplist, ListDeleter>;
// Gives Descr ownership of an element descriptor and hands it to hsaElmdscr_freeAll when the Descr
// goes out of scope.
struct DescrDeleter {
  void operator()(KCElementDescr* d) const { hsaElmdscr_freeAll(&d); }
};
using Descr = std::unique_ptr<KCElementDescr, DescrDeleter>;

// Returns the first mass property of the list. That is the volume of a solid, or the area of a
// sheet, as the tests use it for footprints and polygon sheets. On a failed call the EXPECT
// records the failure and -1 is returned.
double Volume(const vnbreplist* l) {
  double v = -1;
  EXPECT_EQ(0, hsaVNBrepList_getMassProperties(l, &v, nullptr, nullptr));
  return v;
}

// Builds an axis-aligned box from two corners. For example, {0, 0, 0} to {1000, 2000, 3000} gives
// a volume of 6e9.
List Slab(DPoint3d low, DPoint3d high) {
  DRange3d r;
  r.low = low, r.high = high;
  vnbreplist* l = nullptr;
  EXPECT_EQ(0, hsaVNBrepList_constructSlab(&l, &r));
  return List(l);
}

// 4000 x 3000 with a 1000 x 1000 hole: a sheet at z, or that sheet swept up by h.
List Tube(double z, double h) {
  // Outer rectangle of 4000 x 3000 = 12e6 and a hole of 1000 x 1000 = 1e6, so the sheet's area is
  // 11e6. Swept by 2500, the solid's volume is 2.75e10.
  DPoint3d p[4] = {{0, 0, z}, {4000, 0, z}, {4000, 3000, z}, {0, 3000, z}};
  DPoint3d q[4] = {{1000, 1000, z}, {2000, 1000, z}, {2000, 2000, z}, {1000, 2000, z}};
  vnpolylist* pl = nullptr;
  EXPECT_EQ(0, hsaVNPolyList_construct(&pl, p, 4));
  // The hole is added to the polygon list before the sheet is made, so the sheet and any solid
  // swept from it keep the hole.
  EXPECT_EQ(0, hsaVNPolyList_appendHoleSingle(pl, q, 4));
  vnbreplist* sheet = nullptr;
  EXPECT_EQ(0, hsaVNBrepList_constructFromPolyList(&sheet, &pl));
  // A height of 0 returns the flat sheet itself, as the sheet and space cases require.
  if (h == 0) return List(sheet);
  const DVec3d v{0, 0, h};
  vnbreplist* solid = nullptr;
  // The sweep writes a new list, so the sheet is freed right after it and only the solid is
  // returned.
  EXPECT_EQ(0, hsaVNBrepList_sweepByVector(&solid, sheet, &v, true));
  hsaVNBrepList_free(&sheet);
  return List(solid);
}

// Builds an exact circle of radius r. The embedding test compares it against its stroked polygons,
// not the true circle area.
List Circle(double r) {
  vnbreplist* l = nullptr;
  EXPECT_EQ(0, hsaVNBrepList_constructCircle(&l, r));
  return List(l);
}

// Counts the descriptors reached by following next; a null chain gives 0.
int Count(const KCElementDescr* chain) {
  int n = 0;
  for (; chain; chain = chain->next) ++n;
  return n;
}

// Returns the label's type only when the element has a label of the EBrep kind, and -1 otherwise.
// The label read here is freed before returning.
int LabelType(const KCElementDescr* d) {
  vnlabel* l = nullptr;
  if (hsaVNLabel_getFromElement(&l, d) != 0) return -1;
  const int t = hsaVNLabel_isEBrepType(l) ? hsaVNLabel_getType(l) : -1;
  hsaVNLabel_free(&l);
  return t;
}

// Fixture whose tests load their own designs through Load or the base fixture. They read elements
// back by position with Element.
class Assemblies : public geomtest::FormFixture {
 protected:
  Assemblies() : FormFixture("hsageom-assemblies.plx") {}
  // Elements of type 2 with the given keys (framework records), at positions 1, 2, ...
  void Load(const std::vector<std::string>& elements, const char* name) {
    // Each record gets id 300 + i and position i + 1. For example, three records become ids 300,
    // 301, 302 at positions 1, 2, 3, which is how the tests address them.
    std::string els;
    for (size_t i = 0; i < elements.size(); ++i)
      els += std::string(i ? "," : "") + R"({"id": )" + std::to_string(300 + i) + R"(, "pos": )" +
             std::to_string(i + 1) + R"(, "type": 2, "level": 1, "colour": 3, )" + elements[i] + "}";
    // The records sit in one 3D model with the single level 1 that every record refers to.
    const std::string design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
      "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
      "levels": [{"id": 1, "name": "L"}], "elements": [)" +
                               els + "]}]}";
    std::string error;
    // The path is kept in path_ so a test can save the design to the same place and load it again.
    path_ = (std::filesystem::temp_directory_path() / name).string();
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path_, &error)) << error;
  }
  std::string path_;
};

TEST_F(Assemblies, EmbeddedBodyGivesTheSameBodyBack) {
  // One body to embed, with what the embedded element and the body rebuilt from it must show.
  struct Case {
    const char* name;
    List body;
    int elementType, faces, bodyType;
    double measure;  // volume of a solid, area of a sheet; 0: that of the body's polygons
  };
  // Tube faces: 4 outer sides + 4 hole sides + top + bottom = 10. The sheet is one face, and each
  // sheet has measure 11e6.
  Case cases[] = {
      {"tube with a hole through it", Tube(0, 2500), 19, 10, 1, (12e6 - 1e6) * 2500},
      {"sheet with a hole", Tube(500, 0), 18, 1, 2, 12e6 - 1e6},
      // An exact circle embeds its stroke: the polygon comes back, not the circle.
      {"circle", Circle(1000), 18, 1, 2, 0},
  };
  for (Case& c : cases) {
    vnpolylist* polys = nullptr;
    // The body's polygons are made into a sheet list that serves as the reference the rebuilt body
    // is compared with.
    ASSERT_EQ(0, hsaVNBrepList_getPolyList(c.body.get(), &polys, 0)) << c.name;
    vnbreplist* sheets = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&sheets, &polys)) << c.name;
    List polygons(sheets);
    // A measure of 0 (the circle) takes the area of those polygons, since the embedded body is the
    // stroke, not the exact circle.
    if (c.measure == 0) c.measure = Volume(polygons.get());
    vnbrep* b = hsaVNBrepList_getBrep(c.body.get(), 0);
    // The values 5, 2 and 3 set here come back below as colour, style and weight.
    ASSERT_EQ(0, hsaVNBrep_setSymbology(b, 5, 2, 3, 1)) << c.name;
    KCElementDescr* raw = nullptr;
    // The last argument, 4, is the label type that LabelType reads back; calls passing 2 read back
    // 2.
    ASSERT_EQ(0, hsaVNBrep_getEmbeddedElmdscr(&raw, b, 0, 1, 4)) << c.name;
    Descr d(raw);
    EXPECT_EQ(c.elementType, d->el.type) << c.name;
    EXPECT_TRUE(hsaElement_isEmbeddedBRepAttached(&d->el)) << c.name;
    EXPECT_EQ(c.faces, Count(d->components)) << c.name;
    EXPECT_EQ(4, LabelType(d.get())) << c.name;
    int colour = 0, weight = 0, style = 0;
    ASSERT_EQ(0, hsaElement_getSymbology(&colour, &weight, &style, &d->el));
    EXPECT_EQ(5, colour);
    EXPECT_EQ(2, style);
    EXPECT_EQ(3, weight);
    EXPECT_EQ(1u, d->el.level);
    vnbreplist* back = nullptr;
    // Rebuilding from the descriptor must give exactly one body of the case's type, face count and
    // measure.
    ASSERT_EQ(0, hsaVNBrepList_constructFromElmdscr(&back, d.get())) << c.name;
    List l(back);
    ASSERT_EQ(1, hsaVNBrepList_getCount(back));
    EXPECT_EQ(c.bodyType, hsaVNBrep_getType(hsaVNBrepList_getBrep(back, 0))) << c.name;
    EXPECT_EQ(c.faces, hsaVNBrepList_getFaceCount(back)) << c.name;
    // The tolerance is relative: 1e-6 of the expected measure.
    EXPECT_NEAR(c.measure, Volume(back), 1e-6 * c.measure) << c.name;
    // Equal mass properties with the polygon sheets shows that the polygons, not an exact surface,
    // come back.
    EXPECT_TRUE(hsaVNBrepList_haveEqualMassProps(back, polygons.get())) << c.name;
  }
  // A wire has no faces to embed; null arguments are refused.
  DPoint3d line[2] = {{0, 0, 0}, {1000, 0, 0}};
  vnbreplist* wire = nullptr;
  // A two-point line string gives a wire: a body with no faces.
  ASSERT_EQ(0, hsaVNBrepList_constructFromLineStringList(&wire, line, 2));
  List w(wire);
  KCElementDescr* none = nullptr;
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_getEmbeddedElmdscr(&none, wire, 0, 0, 2));
  EXPECT_EQ(HSA_ERROR, hsaVNBrep_getEmbeddedElmdscr(&none, nullptr, 0, 0, 2));
  // None of the refused calls writes a descriptor, so none stays null.
  EXPECT_EQ(nullptr, none);
}

// A face of no area among an embedded body's faces (a sliver a file's surface model held) bounds
// nothing: the body is that of the other faces, not lost with it.
TEST_F(Assemblies, EmbeddedBodyLeavesOutAFaceOfNoArea) {
  // Each sliver has three points but no area: either all on one line or with a repeated point.
  const struct {
    const char* name;
    std::vector<DPoint3d> sliver;
  } cases[] = {
      {"three points on a line", {{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}}},
      {"two points the same", {{0, 0, 0}, {0, 0, 0}, {1000, 0, 0}}},
  };
  for (const auto& c : cases) {
    // The box measures 1000 x 2000 x 3000, so its volume is 6e9 with 6 faces.
    List box = Slab({0, 0, 0}, {1000, 2000, 3000});
    KCElementDescr* raw = nullptr;
    ASSERT_EQ(0, hsaVNBrep_getEmbeddedElmdscr(&raw, hsaVNBrepList_getBrep(box.get(), 0), 0, 0, 2)) << c.name;
    Descr d(raw);
    KCElementDescr* sliver = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaElmdscr_createFromVertices(&sliver, c.sliver.data(), static_cast<int>(c.sliver.size()),
                                                         true, d->components))
        << c.name;
    // The sliver must be built as a type 6 element before it is linked in among the body's faces.
    ASSERT_EQ(6, hsaElement_getType(&sliver->el)) << c.name;
    // Walks to the last face descriptor and links the sliver after it, so the rebuilt body reads
    // seven faces.
    KCElementDescr* last = d->components;
    while (last->next) last = last->next;
    last->next = sliver;
    vnbreplist* back = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_constructFromElmdscr(&back, d.get())) << c.name;
    List l(back);
    // Six faces and the full 6e9 show that the sliver was dropped and the body was not lost with
    // it.
    EXPECT_EQ(6, hsaVNBrepList_getFaceCount(back)) << c.name;
    EXPECT_NEAR(6e9, Volume(back), 1e-3) << c.name;
  }
}

TEST_F(Assemblies, EmbeddedChainSurvivesTheDesignFile) {
  // An empty design at path_, so the two embedded elements added below take positions 1 and 2.
  Load({}, "hsageom-assemblies-embedded.plx");
  List body = Tube(0, 2500);
  List box = Slab({5000, 0, 0}, {6000, 2000, 3000});
  // release() hands the box's list to append, which takes it by address; box no longer owns it.
  vnbreplist* b = box.release();
  ASSERT_EQ(0, hsaVNBrepList_append(body.get(), &b));
  KCElementDescr* raw = nullptr;
  // One embedded element per body in the list, so two elements for the tube and the box.
  ASSERT_EQ(0, hsaVNBrepList_getEmbeddedElmdscr(&raw, body.get(), 0, 0, 2));
  Descr chain(raw);
  ASSERT_EQ(2, Count(raw));
  EXPECT_EQ(2, LabelType(raw->next));
  // Tube 11e6 x 2500 = 2.75e10 plus box 1000 x 2000 x 3000 = 6e9, a total of 3.35e10.
  const double total = (12e6 - 1e6) * 2500 + 1000.0 * 2000 * 3000;
  vnbreplist* back = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromElmdscrChain(&back, raw, nullptr));
  List l(back);
  EXPECT_EQ(2, hsaVNBrepList_getCount(back));
  EXPECT_NEAR(total, Volume(back), 1e-3);
  // Written, saved and loaded again, each element still carries its body.
  for (KCElementDescr* e = raw; e; e = e->next) {
    KCElementDescr* one = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaElmdscr_duplicate(&one, e));
    hsaElmdscr_freeAll(&one->next);
    ASSERT_EQ(HSA_SUCCESS, hsaElmdscr_add(one, hsaModelRef_getActive()));
    hsaElmdscr_freeAll(&one);
  }
  std::string error;
  // Saved, then read back as text and loaded again, so the bodies read at positions 1 and 2 have
  // come through the file.
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(path_, &error)) << error;
  std::ifstream in(path_);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text.str(), path_, &error)) << error;
  double sum = 0;
  for (uint32_t pos = 1; pos <= 2; ++pos) {
    KCElementDescr* d = Element(pos);
    ASSERT_NE(nullptr, d);
    vnbreplist* one = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_constructFromElmdscr(&one, d)) << pos;
    sum += Volume(one);
    hsaVNBrepList_free(&one);
  }
  EXPECT_NEAR(total, sum, 1e-3);
}

TEST_F(Assemblies, SpaceElementFromBodies) {
  // Bodies for a space element, and the height, footprint area and footprint base z that the space
  // must show.
  struct Case {
    const char* name;
    List bodies;
    double area, height, z;
    StatusInt status;
  };
  // Room 4000 x 3000 from z 1000 to 3500, so the height is 2500.
  List l = Slab({0, 0, 1000}, {4000, 3000, 3500});
  // The wing covers x 3000 to 6000, y 0 to 1000, z 1000 to 3000. The plan union is 12e6 + 3e6 -
  // 1e6 overlap = 14e6, and the taller room sets the height.
  vnbreplist* wing = Slab({3000, 0, 1000}, {6000, 1000, 3000}).release();  // overlaps the room by 1000 x 1000
  ASSERT_EQ(0, hsaVNBrepList_append(l.get(), &wing));
  Case cases[] = {
      {"L-shaped plan of two overlapping slabs", std::move(l), 12e6 + 2e6, 2500, 1000, 0},
      {"tube: the footprint keeps the hole", Tube(200, 2700), 12e6 - 1e6, 2700, 200, 0},
      {"a flat sheet has no height", Tube(0, 0), 0, 0, 0, HSA_ERROR},
  };
  for (Case& c : cases) {
    KCElementDescr* raw = nullptr;
    // A failure that the case expects ends the case here; only the cases that succeed are
    // measured.
    ASSERT_EQ(c.status, hsaVNBrepList_getElmdscr(&raw, c.bodies.get(), 1)) << c.name;
    if (c.status != 0) continue;
    Descr d(raw);
    vnspacelist* node = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNElmdscr_getSpaceNode(d.get(), &node, 1)) << c.name;
    const vnspace* s = hsaVNSpaceList_getSpace(node, 0);
    double h = 0;
    ASSERT_EQ(HSA_SUCCESS, hsaVNSpace_getHeight(s, &h));
    EXPECT_NEAR(c.height, h, 1e-6) << c.name;
    vnbreplist* fp = nullptr;
    ASSERT_EQ(0, hsaVNSpace_getFootprintBrepList(s, &fp)) << c.name;
    double area = 0;
    // The footprint is a sheet, so its first mass property is its area.
    ASSERT_EQ(0, hsaVNBrepList_getMassProperties(fp, &area, nullptr, nullptr));
    EXPECT_NEAR(c.area, area, 1e-3) << c.name;
    DRange3d r;
    ASSERT_EQ(0, hsaVNBrepList_getRange(fp, &r));
    // The footprint lies at the bodies' lowest z: 1000 for the L, 200 for the tube.
    EXPECT_NEAR(c.z, r.low.z, 1e-9) << c.name;
    hsaVNBrepList_free(&fp);
    hsaVNSpaceList_free(&node);
  }
  KCElementDescr* raw = nullptr;
  List box = Slab({0, 0, 0}, {1000, 1000, 1000});
  // A last argument of 0 is refused even for a plain box, as is a null list.
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_getElmdscr(&raw, box.get(), 0));
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_getElmdscr(&raw, nullptr, 1));
}

// x along world y, y along world -x, origin (8100, 1500, 900).
const char* kCoords = R"("localCoords": [0, -1, 0, 8100, 1, 0, 0, 1500, 0, 0, 1, 900])";

TEST_F(Assemblies, FramePerforationRangeAndChain) {
  // Door: 900 wide, 2100 high, 200 deep, lining 50, leaf 40, placed by kCoords.
  const std::string door = std::string(R"("label": {"kind": "frame", "family": "Door", "part": "D"}, "frame":
    {"frameType": 52, "width": 900, "height": 2100, "depth": 200, "liningThickness": 50, "leafThickness": 40, )") +
                           kCoords + "}";
  // The window has no local coordinates; its perforator gives the opening profile directly.
  const std::string window = R"("label": {"kind": "frame", "family": "Window", "part": "W"}, "frame":
    {"frameType": 54, "width": 1200, "height": 1200, "depth": 200, "liningThickness": 60, "perforator":
    {"profile": [[0, 0, 1000], [1200, 0, 1000], [1200, 0, 2200], [0, 0, 2200]], "depth": 250}})";
  // This frame has no size, only one slab part of 1000 x 100, 2000 thick.
  const std::string parts = R"("label": {"kind": "frame", "family": "Door", "part": "P"}, "frame": {"frameType": 36,
    "parts": [{"kind": "slab", "base": {"outline": [[0, 0, 0], [1000, 0, 0], [1000, 100, 0], [0, 100, 0]]},
    "thickness": 2000}]})";
  Load({door, window, parts}, "hsageom-assemblies-frames.plx");
  vnframelist* frames = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFrameList_constructFromElmdscr(&frames, Element(1)));
  vnframe* f = hsaVNFrameList_getFrame(frames, 0);

  // Perforation: the 900 x 2100 rectangle in the local x-z plane, placed in the world.
  vnpolylist* perf = nullptr;
  ASSERT_EQ(0, hsaVNFrame_getPerfoList(f, &perf));
  ASSERT_EQ(1, hsaVNPolyList_getCount(perf));
  DPoint3d pts[8];
  int n = hsaVNPoly_getPoints(hsaVNPolyList_getPoly(perf, 0), pts, 8);
  // Local x runs along world y, so width 900 takes y from 1500 to 2400. Local z adds to 900, so z
  // runs to 3000. Local y is 0, so x stays 8100.
  const DPoint3d want[4] = {{8100, 1500, 900}, {8100, 2400, 900}, {8100, 2400, 3000}, {8100, 1500, 3000}};
  ASSERT_EQ(4, n);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(0, pts[i].Distance(want[i]), 1e-9) << i;
  hsaVNPolyList_free(&perf);

  // Range of the lining and leaf: local x 0..900, y 0..200, z 0..2100; then moved with the frame.
  DRange3d r;
  ASSERT_EQ(0, hsaVNFrame_getRange(f, &r));
  // Depth 200 along local y runs to world -x, so x goes from 8100 down to 7900.
  EXPECT_NEAR(0, r.low.Distance(DPoint3d{7900, 1500, 900}), 1e-9);
  EXPECT_NEAR(0, r.high.Distance(DPoint3d{8100, 2400, 3000}), 1e-9);
  Transform t = Transform::Identity();
  // A shift of (-8100, 0, -900) moves the range to x -200..0, z 0..2100, with y unchanged.
  t.form3d[0][3] = -8100, t.form3d[2][3] = -900;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFrame_transform(f, &t));
  ASSERT_EQ(0, hsaVNFrame_getRange(f, &r));
  EXPECT_NEAR(0, r.low.Distance(DPoint3d{-200, 1500, 0}), 1e-9);
  EXPECT_NEAR(0, r.high.Distance(DPoint3d{0, 2400, 2100}), 1e-9);

  // Without a 3D element, the chain embeds the computed bodies as door elements.
  KCElementDescr* raw = nullptr;
  ASSERT_EQ(0, hsaVNFrame_get3DElmdscr(f, &raw));
  Descr chain(raw);
  EXPECT_EQ(4, Count(raw));
  for (const KCElementDescr* e = raw; e; e = e->next) {
    EXPECT_EQ(19, e->el.type);
    EXPECT_EQ(4, LabelType(e));
  }
  vnbreplist* body = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromElmdscrChain(&body, raw, nullptr));
  // Two jambs 50 x 200 x 2050 (2100 less the 50 head), the head 900 x 200 x 50, and the leaf 800
  // (900 less two linings) x 40 x 2050.
  EXPECT_NEAR(2 * 50.0 * 200 * 2050 + 900.0 * 200 * 50 + 800.0 * 40 * 2050, Volume(body), 1e-3);

  // A frame made from that chain answers the chain back.
  vnframelist* made = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFrame_constructFrom3DElmdscr(&made, raw, L"IFC", L"IfcDoor", 0, 0, 0, 1));
  KCElementDescr* again = nullptr;
  ASSERT_EQ(0, hsaVNFrame_get3DElmdscr(hsaVNFrameList_getFrame(made, 0), &again));
  Descr againChain(again);
  EXPECT_EQ(4, Count(again));
  vnbreplist* againBody = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromElmdscrChain(&againBody, again, nullptr));
  EXPECT_TRUE(hsaVNBrepList_haveEqualMassProps(body, againBody));
  // The range carries the earlier shift, because the chain was taken from the moved frame.
  ASSERT_EQ(0, hsaVNFrame_getRange(hsaVNFrameList_getFrame(made, 0), &r));
  EXPECT_NEAR(0, r.high.Distance(DPoint3d{0, 2400, 2100}), 1e-9);
  hsaVNBrepList_free(&againBody);
  hsaVNBrepList_free(&body);
  hsaVNFrameList_free(&made);
  hsaVNFrameList_free(&frames);

  // The window's perforator profile as written; its chain holds the glazing as a surface.
  ASSERT_EQ(HSA_SUCCESS, hsaVNFrameList_constructFromElmdscr(&frames, Element(2)));
  f = hsaVNFrameList_getFrame(frames, 0);
  ASSERT_EQ(0, hsaVNFrame_getPerfoList(f, &perf));
  n = hsaVNPoly_getPoints(hsaVNPolyList_getPoly(perf, 0), pts, 8);
  ASSERT_EQ(4, n);
  // The third profile point comes back unchanged, since no local coordinates move it.
  EXPECT_NEAR(0, pts[2].Distance(DPoint3d{1200, 0, 2200}), 1e-9);
  hsaVNPolyList_free(&perf);
  ASSERT_EQ(0, hsaVNFrame_get3DElmdscr(f, &raw));
  Descr windowChain(raw);
  std::vector<int> types;
  for (const KCElementDescr* e = raw; e; e = e->next) {
    types.push_back(e->el.type);
    EXPECT_EQ(2, LabelType(e));
  }
  // Three solids, then a surface element for the glazing.
  EXPECT_EQ((std::vector<int>{19, 19, 19, 18}), types);
  hsaVNFrameList_free(&frames);

  // A frame whose parts are its body: the parts' range, and no 3D chain.
  ASSERT_EQ(HSA_SUCCESS, hsaVNFrameList_constructFromElmdscr(&frames, Element(3)));
  f = hsaVNFrameList_getFrame(frames, 0);
  ASSERT_EQ(0, hsaVNFrame_getRange(f, &r));
  EXPECT_NEAR(0, r.low.Distance(DPoint3d{0, 0, 0}), 1e-9);
  // Outline 1000 x 100 thickened by 2000, seen from the origin.
  EXPECT_NEAR(0, r.high.Distance(DPoint3d{1000, 100, 2000}), 1e-9);
  raw = nullptr;
  EXPECT_EQ(HSA_ERROR, hsaVNFrame_get3DElmdscr(f, &raw));
  EXPECT_EQ(HSA_ERROR, hsaVNFrame_getPerfoList(f, &perf));  // no size, no perforator
  hsaVNFrameList_free(&frames);
  // A null frame is refused rather than read.
  EXPECT_EQ(HSA_ERROR, hsaVNFrame_getRange(nullptr, &r));
}

// Builds a stair record around one flight. rest is placed after the flights array inside the stair
// object, for example a stringers array.
std::string Stair(const std::string& flight, const std::string& rest = "") {
  return R"("label": {"kind": "stair", "family": "Stair", "part": "S"}, "stair": {"flights": [)" + flight + "]" + rest +
         "}";
}

// 16 risers climbing 2800 over a run of 4500; the record's riser height and tread depth are stale.
const char* kClimbing = R"({"p1": [0, 0, 0], "p2": [4500, 0, 2800], "width": 1000, "risers": 16,
  "riserHeight": 100, "treadDepth": 100, "nosing": 30})";

TEST_F(Assemblies, StairSynchronize) {
  // Element 1 climbs 2800 over 4500; element 2 is flat (p2 at z 0); element 3 rises straight up
  // with no run.
  Load(
      {Stair(kClimbing), Stair(R"({"p1": [0, 0, 0], "p2": [4500, 0, 0], "width": 1000, "risers": 16, "riserHeight": 175,
          "treadDepth": 250})"),
       Stair(R"({"p1": [0, 0, 0], "p2": [0, 0, 2800], "width": 1000, "risers": 16, "riserHeight": 175,
          "treadDepth": 250})")},
      "hsageom-assemblies-stairsync.plx");
  struct Case {
    uint32_t pos;
    StatusInt status;
    int treads;
    double riser, tread;
  };
  // Climbing: 2800 / 16 = 175 and 4500 / 15 = 300; flat: the riser height stays, 4500 / 15 = 300;
  // a vertical run line has no run.
  for (const Case& c : {Case{1, 0, 15, 175, 300}, Case{2, 0, 15, 175, 300}, Case{3, HSA_ERROR, 0, 0, 0}}) {
    vnstaircaselist* stairs = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNStairCaseList_constructFromElmdscr(&stairs, Element(c.pos)));
    vnstaircase* s = hsaVNStairCaseList_getStairCase(stairs, 0);
    // Synchronising works on this in-memory staircase only; the element in the design is read
    // again below and still holds its old values.
    ASSERT_EQ(c.status, hsaVNStairCase_synchronize(s)) << c.pos;
    vnflight* f = hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(s), 0);
    if (c.status == 0) {
      EXPECT_EQ(16, hsaVNFlight_getRiserCount(f)) << c.pos;
      EXPECT_EQ(c.treads, hsaVNFlight_getTreadCount(f)) << c.pos;
      EXPECT_NEAR(c.riser, hsaVNRiser_getActualHeight(hsaVNFlight_getTemplateRiser(f)), 1e-9) << c.pos;
      EXPECT_NEAR(c.tread, hsaVNFlight_getTreadDepth(f), 1e-9) << c.pos;
      // The flight body now reaches the head of the run line: 15 x 300 long, 16 x 175 at the top
      // riser's foot (15 steps of 175 built, the last riser is the upper floor's edge).
      vnbreplist* body = nullptr;
      ASSERT_EQ(0, hsaVNStairCase_getBrepList(s, &body));
      DRange3d r;
      ASSERT_EQ(0, hsaVNBrepList_getRange(body, &r));
      EXPECT_NEAR(4500, r.high.x, 1e-6);
      EXPECT_NEAR(15 * 175.0, r.high.z, 1e-6);
      hsaVNBrepList_free(&body);
    } else {
      // A refused synchronisation leaves the recorded riser height of 175.
      EXPECT_NEAR(175, hsaVNRiser_getActualHeight(hsaVNFlight_getTemplateRiser(f)), 1e-9);  // untouched
    }
    hsaVNStairCaseList_free(&stairs);
  }
  // The design keeps what it held.
  vnstaircaselist* stairs = nullptr;
  // The design's record keeps its stale riser height of 100 even though element 1 was synchronised
  // above.
  ASSERT_EQ(HSA_SUCCESS, hsaVNStairCaseList_constructFromElmdscr(&stairs, Element(1)));
  vnflight* f = hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(hsaVNStairCaseList_getStairCase(stairs, 0)), 0);
  EXPECT_NEAR(100, hsaVNRiser_getActualHeight(hsaVNFlight_getTemplateRiser(f)), 1e-9);
  hsaVNStairCaseList_free(&stairs);
  EXPECT_EQ(HSA_ERROR, hsaVNStairCase_synchronize(nullptr));
}

TEST_F(Assemblies, FlightPartsAddUpToTheFlight) {
  // After synchronising: riser 175, tread 300, 15 treads, width 1000, nosing 30.
  const std::string flight = R"({"p1": [0, 0, 0], "p2": [4500, 0, 2800], "width": 1000, "risers": 16,
    "riserHeight": 100, "treadDepth": 100, "nosing": 30)";
  // Four stairs from the same flight: no carriage, carriage 400, carriage 200, and finally no
  // nosing.
  Load({Stair(flight + "}"), Stair(flight + R"(, "carriageDepth": 400})"), Stair(flight + R"(, "carriageDepth": 200})"),
        Stair(R"({"p1": [0, 0, 0], "p2": [4500, 0, 2800], "width": 1000, "risers": 16, "riserHeight": 100,
          "treadDepth": 100})")},
       "hsageom-assemblies-flights.plx");
  struct Case {
    uint32_t pos;
    int risers;        // riser boards
    double carriage;   // by hand; < 0: not checked
    bool wholeBlocks;  // the carriage holds every step block, so treads and boards are boxes
  };
  // Without a carriage the flight is 15 columns 300 wide, column i (i + 1) x 175 high: 300 x 175 x
  // 120 x 1000; its steps (300 x 175 blocks) leave 300 x 175 x 105 x 1000 of carriage. A thick
  // carriage holds every block; a thin one (200 square to the pitch, 231.5 vertically, less than
  // two risers) cuts the blocks' lower back corners, so only the sum is checked.
  for (const Case& c : {Case{1, 15, 300.0 * 175 * 105 * 1000, true}, Case{2, 15, -1, true}, Case{3, 15, -1, false},
                        Case{4, 0, -1, true}}) {
    vnstaircaselist* stairs = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNStairCaseList_constructFromElmdscr(&stairs, Element(c.pos)));
    vnstaircase* s = hsaVNStairCaseList_getStairCase(stairs, 0);
    ASSERT_EQ(0, hsaVNStairCase_synchronize(s));
    vnflight* f = hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(s), 0);
    vnbreplist *whole = nullptr, *carriage = nullptr, *treads = nullptr, *risers = nullptr;
    ASSERT_EQ(0, hsaVNStairCase_getBrepList(s, &whole)) << c.pos;
    ASSERT_EQ(0, hsaVNFlight_getFilteredBrepList(f, 0, &carriage)) << c.pos;
    ASSERT_EQ(0, hsaVNFlight_getTreadBreps(f, &treads)) << c.pos;
    EXPECT_EQ(15, hsaVNBrepList_getCount(treads)) << c.pos;
    double sum = Volume(carriage) + Volume(treads);
    if (c.risers > 0) {
      ASSERT_EQ(0, hsaVNFlight_getRiserBreps(f, &risers)) << c.pos;
      EXPECT_EQ(c.risers, hsaVNBrepList_getCount(risers)) << c.pos;
      if (c.wholeBlocks) {
        // With nosing 30, each 300-deep block splits into a 30-deep riser board and a 270-deep
        // tread, each 175 x 1000, for all 15 steps.
        EXPECT_NEAR(15 * 30.0 * 175 * 1000, Volume(risers), 1e-3) << c.pos;
        EXPECT_NEAR(15 * 270.0 * 175 * 1000, Volume(treads), 1e-3) << c.pos;
      }
      sum += Volume(risers);
    } else {
      EXPECT_EQ(HSA_ERROR, hsaVNFlight_getRiserBreps(f, &risers)) << c.pos;  // no nosing, no boards
      // Without nosing there are no boards, so each tread is the whole 300 x 175 x 1000 block.
      EXPECT_NEAR(15 * 300.0 * 175 * 1000, Volume(treads), 1e-3) << c.pos;
    }
    if (c.carriage > 0) {
      EXPECT_NEAR(c.carriage, Volume(carriage), 1e-3) << c.pos;
    }
    // Carriage, treads and any boards must add up to the whole stair body within 1e-6 of the sum.
    EXPECT_NEAR(Volume(whole), sum, 1e-6 * sum) << c.pos;
    // The fourth case never fills risers, so that list is still null when the loop hands it to the
    // free call.
    for (vnbreplist* l : {whole, carriage, treads, risers}) hsaVNBrepList_free(&l);
    hsaVNStairCaseList_free(&stairs);
  }
  EXPECT_EQ(HSA_ERROR, hsaVNFlight_getTreadBreps(nullptr, nullptr));
}

TEST_F(Assemblies, StringerBoards) {
  // A left stringer 50 thick, a right one 40 thick, and a third with no side. Element 2 is the
  // same flight with no stringers.
  Load({Stair(kClimbing, R"(, "stringers": [{"side": "left", "height": 250, "thickness": 50},
        {"side": "right", "height": 250, "thickness": 40}, {"height": 250, "thickness": 40}])"),
        Stair(kClimbing, "")},
       "hsageom-assemblies-stringers.plx");
  vnstaircaselist* stairs = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNStairCaseList_constructFromElmdscr(&stairs, Element(1)));
  vnstaircase* s = hsaVNStairCaseList_getStairCase(stairs, 0);
  ASSERT_EQ(0, hsaVNStairCase_synchronize(s));
  // A board 4500 long whose depth 250 square to the pitch (175 / 300) is 250 x hypot(300, 175) /
  // 300 vertically; beside the flight's left edge (y 500..550) or right edge (y -540..-500).
  const double up = 250 * std::hypot(300.0, 175.0) / 300;
  struct Case {
    int index;
    double thickness, yLow, yHigh;
  };
  // The flight is 1000 wide about y 0, so its edges are at ±500. The left board runs outward
  // 500..550 and the right board -540..-500.
  for (const Case& c : {Case{0, 50, 500, 550}, Case{1, 40, -540, -500}}) {
    vnformrecipelist *boards = nullptr, *landings = nullptr, *ends = nullptr;
    ASSERT_EQ(0, hsaVNStringer_createFormRecipeList(s, c.index, &boards, &landings, &ends)) << c.index;
    EXPECT_EQ(1, hsaVNFormRecipeList_getCount(boards));
    EXPECT_EQ(nullptr, landings);
    EXPECT_EQ(nullptr, ends);
    vnbreplist* body = nullptr;
    ASSERT_EQ(0, hsaVNFormRecipeList_getBrepList(boards, &body)) << c.index;
    // Board volume: length 4500 times vertical depth up times the stringer's thickness.
    EXPECT_NEAR(4500 * up * c.thickness, Volume(body), 1e-3) << c.index;
    DRange3d r;
    ASSERT_EQ(0, hsaVNBrepList_getRange(body, &r));
    EXPECT_NEAR(c.yLow, r.low.y, 1e-6) << c.index;
    EXPECT_NEAR(c.yHigh, r.high.y, 1e-6) << c.index;
    // The run head is at z 4500 x 175 / 300 = 2625 = 15 x 175, and the board's top is up above it.
    EXPECT_NEAR(2625 + up, r.high.z, 1e-6) << c.index;  // 4500 x 175 / 300 at the head
    hsaVNBrepList_free(&body);
    hsaVNFormRecipeList_free(&boards);
  }
  // The stair's body holds both boards beside its flight (the stringer without a side has none).
  vnstaircaselist* bare = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNStairCaseList_constructFromElmdscr(&bare, Element(2)));
  ASSERT_EQ(0, hsaVNStairCase_synchronize(hsaVNStairCaseList_getStairCase(bare, 0)));
  vnbreplist *whole = nullptr, *flight = nullptr;
  ASSERT_EQ(0, hsaVNStairCase_getBrepList(s, &whole));
  ASSERT_EQ(0, hsaVNStairCase_getBrepList(hsaVNStairCaseList_getStairCase(bare, 0), &flight));
  // Only the two sided stringers add bodies, so the count grows by 2 and the volume by 4500 x up x
  // (50 + 40).
  EXPECT_EQ(hsaVNBrepList_getCount(flight) + 2, hsaVNBrepList_getCount(whole));
  EXPECT_NEAR(Volume(flight) + 4500 * up * 90, Volume(whole), 1e-3);
  DRange3d r;
  ASSERT_EQ(0, hsaVNBrepList_getRange(whole, &r));
  EXPECT_NEAR(-540, r.low.y, 1e-6);
  EXPECT_NEAR(550, r.high.y, 1e-6);
  hsaVNBrepList_free(&whole);
  hsaVNBrepList_free(&flight);
  hsaVNStairCaseList_free(&bare);
  // A stringer without a side, and one that does not exist.
  vnformrecipelist* boards = nullptr;
  // Index 2 has no side and index 3 does not exist; both calls are refused.
  EXPECT_EQ(HSA_ERROR, hsaVNStringer_createFormRecipeList(s, 2, &boards, nullptr, nullptr));
  EXPECT_EQ(HSA_ERROR, hsaVNStringer_createFormRecipeList(s, 3, &boards, nullptr, nullptr));
  // Neither refused call writes a list, so boards stays null.
  EXPECT_EQ(nullptr, boards);
  hsaVNStairCaseList_free(&stairs);
}

}  // namespace
