// Whether a kernel result passes the analyzer's checks, asked loop by loop: the same answer as the
// analyzer on plates of many round holes cut by an opening, sound or spoilt in each way a check
// catches (a loop's edge or vertex off its face, a loop crossing itself or turning the outer loop's
// way, a face turned over, missing or given twice).
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeSegment.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>

#include <gp_Vec2d.hxx>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "occt/validity.h"

namespace {

using hsa::geom::occt::Valid;
using hsa::geom::occt::ValidByLoops;

constexpr int kHoles = 4;
constexpr int kPoints = 70;  // four holes: a top and bottom face of 284 edges

TopoDS_Wire Polygon(const std::vector<gp_Pnt>& points) {
  BRepBuilderAPI_MakePolygon poly;
  for (const gp_Pnt& p : points) poly.Add(p);
  poly.Close();
  return poly.Wire();
}

// `n` points on a circle about (cx, cy), clockwise (a hole's way) unless `ccw`.
std::vector<gp_Pnt> Circle(double cx, double cy, double r, int n, bool ccw = false) {
  std::vector<gp_Pnt> l;
  for (int i = 0; i < n; ++i) {
    const double a = (ccw ? 2 : -2) * std::numbers::pi * i / n;
    l.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a), 0);
  }
  return l;
}

// How a plate's holes are drawn.
enum class Holes { Round, Crossing, SameWayAsOuter };

// A plate of 1000 x 300 x 20 with round holes of radius 60 in a row, 200 apart from (150, 150),
// cut by an opening of 100 x 100 through it beside them, its faces of one plane merged, as a cut
// of the kernel leaves it.
TopoDS_Shape Plate(Holes holes) {
  BRepBuilderAPI_MakeFace mk(Polygon({{0, 0, 0}, {1000, 0, 0}, {1000, 300, 0}, {0, 300, 0}}), Standard_True);
  for (int i = 0; i < kHoles; ++i) {
    std::vector<gp_Pnt> l = Circle(150 + 200 * i, 150, 60, kPoints, holes == Holes::SameWayAsOuter && i == 1);
    if (holes == Holes::Crossing && i == 2) std::swap(l[10], l[40]);  // the loop crosses itself
    mk.Add(Polygon(l));
  }
  const TopoDS_Shape prism = BRepPrimAPI_MakePrism(mk.Face(), gp_Vec(0, 0, 20)).Shape();
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(850, 100, -10), 100, 100, 40).Shape();
  ShapeUpgrade_UnifySameDomain u(BRepAlgoAPI_Cut(prism, box).Shape(), Standard_True, Standard_True, Standard_False);
  u.Build();
  return u.Shape();
}

// The sound plate, made once (a case that changes its shapes copies it first).
const TopoDS_Shape& Sound() {
  static const TopoDS_Shape plate = Plate(Holes::Round);
  return plate;
}

// The face of the plate's top, the one of most edges.
TopoDS_Face Top(const TopoDS_Shape& s) {
  TopoDS_Face top;
  int most = 0;
  for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next()) {
    int edges = 0;
    for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) ++edges;
    if (edges > most) most = edges, top = TopoDS::Face(f.Current());
  }
  return top;
}

// An edge of a hole of the top face (many edges on: past the outer loop's).
TopoDS_Edge HoleEdge(const TopoDS_Shape& s) {
  TopExp_Explorer e(Top(s), TopAbs_EDGE);
  for (int i = 0; i < 200 && e.More(); ++i) e.Next();
  return TopoDS::Edge(e.Current());
}

// The solid's faces again in one shell, `change` given the list to spoil.
TopoDS_Shape Reshelled(const TopoDS_Shape& s, const std::function<void(std::vector<TopoDS_Shape>&)>& change) {
  std::vector<TopoDS_Shape> faces;
  for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next()) faces.push_back(f.Current());
  change(faces);
  BRep_Builder b;
  TopoDS_Shell shell;
  b.MakeShell(shell);
  for (const TopoDS_Shape& f : faces) b.Add(shell, f);
  TopoDS_Solid solid;
  b.MakeSolid(solid);
  b.Add(solid, shell);
  return solid;
}

// A side face of a hole: a face of four edges, not standing on the outer loop.
size_t HoleSide(const std::vector<TopoDS_Shape>& faces) {
  for (size_t i = 0; i < faces.size(); ++i) {
    int edges = 0;
    for (TopExp_Explorer e(faces[i], TopAbs_EDGE); e.More(); e.Next()) ++edges;
    TopExp_Explorer v(faces[i], TopAbs_VERTEX);
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v.Current()));
    if (edges == 4 && p.X() > 50 && p.X() < 750 && p.Y() > 50 && p.Y() < 250) return i;
  }
  return 0;
}

struct Case {
  std::string name;
  std::function<TopoDS_Shape()> make;
  bool valid;  // the analyzer's answer, held here too so that a case spoils what it says
};

std::vector<Case> Cases() {
  return {
      {"sound plate", [] { return Sound(); }, true},
      {"a hole's edge lifted off its face",
       [] {
         TopoDS_Shape s = BRepBuilderAPI_Copy(Sound()).Shape();
         const TopoDS_Edge e = HoleEdge(s);
         gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(e)), b = BRep_Tool::Pnt(TopExp::LastVertex(e));
         a.SetZ(a.Z() + 0.5), b.SetZ(b.Z() + 0.5);
         double first = 0, last = 0;
         BRep_Tool::Range(e, first, last);
         BRep_Builder().UpdateEdge(e, new Geom_TrimmedCurve(GC_MakeSegment(a, b).Value()->BasisCurve(), first, last),
                                   BRep_Tool::Tolerance(e));
         return s;
       },
       false},
      {"a hole's edge drawn beside itself on the top",
       [] {
         TopoDS_Shape s = BRepBuilderAPI_Copy(Sound()).Shape();
         const TopoDS_Face top = Top(s);
         const TopoDS_Edge e = HoleEdge(s);
         double first = 0, last = 0;
         const Handle(Geom2d_Curve) on = BRep_Tool::CurveOnSurface(e, top, first, last);
         const Handle(Geom2d_Curve) beside = Handle(Geom2d_Curve)::DownCast(on->Translated(gp_Vec2d(0.5, 0)));
         BRep_Builder().UpdateEdge(e, beside, top, BRep_Tool::Tolerance(e));
         return s;
       },
       false},
      {"a hole's vertex moved off its edges",
       [] {
         TopoDS_Shape s = BRepBuilderAPI_Copy(Sound()).Shape();
         const TopoDS_Vertex v = TopExp::FirstVertex(HoleEdge(s));
         gp_Pnt p = BRep_Tool::Pnt(v);
         p.SetX(p.X() + 0.5);
         BRep_Builder().UpdateVertex(v, p, BRep_Tool::Tolerance(v));
         return s;
       },
       false},
      {"a hole crossing itself", [] { return Plate(Holes::Crossing); }, false},
      {"a hole turning the outer loop's way", [] { return Plate(Holes::SameWayAsOuter); }, false},
      {"a hole's side turned over",
       [] {
         return Reshelled(Sound(), [](std::vector<TopoDS_Shape>& f) {
           const size_t i = HoleSide(f);
           f[i].Reverse();
         });
       },
       false},
      {"a hole's side left out",
       [] {
         return Reshelled(Sound(),
                          [](std::vector<TopoDS_Shape>& f) { f.erase(f.begin() + static_cast<long>(HoleSide(f))); });
       },
       false},
      {"the top given twice",
       [] { return Reshelled(Sound(), [](std::vector<TopoDS_Shape>& f) { f.push_back(Top(Sound())); }); }, false},
      {"the faces again in a shell of their own", [] { return Reshelled(Sound(), [](auto&) {}); }, true},
      {"a cylinder (faces of no plane)",
       [] {
         const TopoDS_Shape c = BRepPrimAPI_MakeCylinder(50, 100).Shape();
         return BRepAlgoAPI_Cut(c, BRepPrimAPI_MakeBox(gp_Pnt(-10, -10, -1), 20, 20, 102).Shape()).Shape();
       },
       true},
  };
}

TEST(KernelValidity, LoopByLoopAnswersAsTheAnalyzer) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const TopoDS_Shape s = c.make();
    ASSERT_FALSE(s.IsNull());
    EXPECT_EQ(BRepCheck_Analyzer(s).IsValid(), c.valid);
    EXPECT_EQ(ValidByLoops(s), c.valid);
    EXPECT_EQ(Valid(s), c.valid);
  }
}

// The analyzer refuses a null shape by throwing, which the kernel's caller reports as a failure.
TEST(KernelValidity, ANullShapeIsRefused) {
  EXPECT_THROW(Valid(TopoDS_Shape()), Standard_Failure);
  EXPECT_FALSE(ValidByLoops(TopoDS_Shape()));
}

}  // namespace
