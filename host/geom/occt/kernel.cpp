#include "occt/kernel.h"

#include "occt/shapes.h"
#include "occt/validity.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GProp_GProps.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <Standard_Type.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>

namespace hsa::geom::occt {
namespace {

gp_Pnt P(const DPoint3d& p) { return gp_Pnt(p.x, p.y, p.z); }

TopoDS_Wire MakeWire(const Loop& l) {
  BRepBuilderAPI_MakePolygon poly;
  for (const auto& p : l) poly.Add(P(p));
  poly.Close();
  if (!poly.IsDone()) throw Standard_Failure("polygon");
  return poly.Wire();
}

// Moves the loop's points onto the plane through `origin` normal to the unit `n`; false when one
// lies farther from it than tol.
bool Flatten(Loop& l, const DPoint3d& origin, const DVec3d& n, double tol) {
  for (DPoint3d& p : l) {
    const double off = Dot(n, Sub(p, origin));
    if (std::fabs(off) > tol) return false;
    p = Add(p, Scale(n, -off));
  }
  return true;
}

TopoDS_Face MakeFace(const Face& f, double tol) {
  Loop outer = CleanLoop(f.outer, tol);
  if (outer.size() < 3) throw Standard_Failure("degenerate face");
  DVec3d n = AreaVector(outer);
  std::optional<BRepBuilderAPI_MakeFace> mk(std::in_place, MakeWire(outer), Standard_True);
  // A face of an earlier boolean keeps its vertices within the fuzzy tolerance of its plane, not
  // within the kernel's own precision: it is made again on its plane.
  DVec3d unit = n;
  DPoint3d origin{0, 0, 0};
  const bool flat = !mk->IsDone() && unit.Normalize() > 0;
  if (flat) {
    for (const DPoint3d& p : outer) origin = Add(origin, Scale(DVec3d{p.x, p.y, p.z}, 1.0 / outer.size()));
    if (!Flatten(outer, origin, unit, tol)) throw Standard_Failure("face");
    mk.emplace(MakeWire(outer), Standard_True);
  }
  if (!mk->IsDone()) throw Standard_Failure("face");
  for (const Loop& h : f.holes) {
    Loop c = CleanLoop(h, tol);
    if (c.size() < 3) continue;
    if (Dot(AreaVector(c), n) > 0) std::reverse(c.begin(), c.end());  // holes run against the outer loop
    if (flat && !Flatten(c, origin, unit, tol)) throw Standard_Failure("face holes");
    mk->Add(MakeWire(c));
  }
  if (!mk->IsDone()) throw Standard_Failure("face holes");
  return mk->Face();
}

TopoDS_Wire MakeOpenWire(const Loop& l) {
  BRepBuilderAPI_MakePolygon poly;
  for (const auto& p : l) poly.Add(P(p));
  if (!poly.IsDone()) throw Standard_Failure("path");
  return poly.Wire();
}

TopoDS_Shape MakeSolid(const Solid& s, double tol) {
  if (s.prism && s.path.size() >= 2) {
    // Mitred corners (right-corner transitions); the profile keeps its angle to the path.
    BRepOffsetAPI_MakePipeShell pipe(MakeOpenWire(s.path));
    pipe.SetMode(Standard_False);
    pipe.SetTransitionMode(BRepBuilderAPI_RightCorner);
    Loop outer = CleanLoop(s.profile.outer, tol);
    if (outer.size() < 3 || !s.profile.holes.empty()) throw Standard_Failure("pipe profile");
    pipe.Add(MakeWire(outer));
    pipe.Build();
    if (!pipe.IsDone() || !pipe.MakeSolid()) throw Standard_Failure("pipe");
    TopExp_Explorer ex(pipe.Shape(), TopAbs_SOLID);
    if (!ex.More()) throw Standard_Failure("pipe");
    TopoDS_Solid solid = TopoDS::Solid(ex.Current());
    BRepLib::OrientClosedSolid(solid);
    return solid;
  }
  if (s.prism) {
    BRepPrimAPI_MakePrism pr(MakeFace(s.profile, tol), gp_Vec(s.sweep.x, s.sweep.y, s.sweep.z));
    if (!pr.IsDone()) throw Standard_Failure("prism");
    TopoDS_Shape sh = pr.Shape();
    TopExp_Explorer ex(sh, TopAbs_SOLID);
    if (!ex.More()) throw Standard_Failure("prism");
    TopoDS_Solid solid = TopoDS::Solid(ex.Current());
    BRepLib::OrientClosedSolid(solid);
    return solid;
  }
  BRepBuilderAPI_Sewing sew(tol);
  for (const Face& f : s.faces) sew.Add(MakeFace(f, tol));
  sew.Perform();
  TopoDS_Shape sewn = sew.SewedShape();
  TopExp_Explorer ex(sewn, TopAbs_SHELL);
  if (!ex.More()) throw Standard_Failure("not closed");
  BRepBuilderAPI_MakeSolid ms(TopoDS::Shell(ex.Current()));
  if (!ms.IsDone()) throw Standard_Failure("solid");
  TopoDS_Solid solid = ms.Solid();
  BRepLib::OrientClosedSolid(solid);
  return solid;
}

TopTools_ListOfShape MakeOperand(const Operand& o, double tol) {
  TopTools_ListOfShape l;
  for (const Solid& s : o) l.Append(MakeSolid(s, tol));
  return l;
}

std::atomic<size_t> g_booleans{0};

TopoDS_Shape Run(int op, const TopTools_ListOfShape& args, const TopTools_ListOfShape& tools, double tol) {
  g_booleans.fetch_add(1, std::memory_order_relaxed);
  auto run = [&](BRepAlgoAPI_BooleanOperation& b) {
    b.SetArguments(args);
    b.SetTools(tools);
    b.SetFuzzyValue(tol);
    b.SetRunParallel(Standard_False);
    b.SetToFillHistory(Standard_False);  // nothing asks which faces came of which
    b.Build();
    if (!b.IsDone() || b.HasErrors()) throw Standard_Failure("boolean");
    return b.Shape();
  };
  if (op == 0) {
    BRepAlgoAPI_Fuse b;
    return run(b);
  }
  if (op == 1) {
    BRepAlgoAPI_Common b;
    return run(b);
  }
  BRepAlgoAPI_Cut b;
  return run(b);
}

Loop WireLoop(const TopoDS_Wire& w, const TopoDS_Face& f, double tol) {
  Loop l;
  for (BRepTools_WireExplorer ex(w, f); ex.More(); ex.Next()) {
    const TopoDS_Edge& e = ex.Current();
    BRepAdaptor_Curve c(e);
    bool forward = e.Orientation() != TopAbs_REVERSED;
    if (c.GetType() == GeomAbs_Line) {
      gp_Pnt p = BRep_Tool::Pnt(ex.CurrentVertex());
      l.push_back({p.X(), p.Y(), p.Z()});
      continue;
    }
    GCPnts_QuasiUniformDeflection d(c, std::max(tol, 1e-9));
    if (!d.IsDone()) throw Standard_Failure("stroke");
    const int n = d.NbPoints();
    for (int i = 0; i < n - 1; ++i) {
      gp_Pnt p = d.Value(forward ? i + 1 : n - i);
      l.push_back({p.X(), p.Y(), p.Z()});
    }
  }
  return l;
}

void ToPolyhedra(const TopoDS_Shape& shape, double tol, Polyhedra& out) {
  for (TopExp_Explorer sx(shape, TopAbs_SOLID); sx.More(); sx.Next()) {
    std::vector<Face> faces;
    for (TopExp_Explorer fx(sx.Current(), TopAbs_FACE); fx.More(); fx.Next()) {
      const bool reversed = fx.Current().Orientation() == TopAbs_REVERSED;
      // Loops of the forward face run counter-clockwise about the surface normal.
      TopoDS_Face f = TopoDS::Face(fx.Current().Oriented(TopAbs_FORWARD));
      Face face;
      TopoDS_Wire outer = BRepTools::OuterWire(f);
      face.outer = WireLoop(outer, f, tol);
      for (TopExp_Explorer wx(f, TopAbs_WIRE); wx.More(); wx.Next())
        if (!wx.Current().IsSame(outer)) face.holes.push_back(WireLoop(TopoDS::Wire(wx.Current()), f, tol));
      if (reversed) {
        std::reverse(face.outer.begin(), face.outer.end());
        for (auto& h : face.holes) std::reverse(h.begin(), h.end());
      }
      faces.push_back(std::move(face));
    }
    if (!faces.empty()) out.push_back(std::move(faces));
  }
}

// The range of a solid's polygons or of its profile swept to both its ends; empty for a pipe, whose
// profile turns along its path.
DRange3d SolidRange(const Solid& s) {
  DRange3d r = DRange3d::Empty();
  if (!s.path.empty()) return r;
  for (const Face& f : s.faces)
    for (const DPoint3d& p : f.outer) r.Extend(p);
  for (const DPoint3d& p : s.profile.outer) {
    r.Extend(p);
    r.Extend(DPoint3d{p.x + s.sweep.x, p.y + s.sweep.y, p.z + s.sweep.z});
  }
  return r;
}

// The range of an operand's solids; empty where one has none.
DRange3d OperandRange(const Operand& o) {
  DRange3d r = DRange3d::Empty();
  for (const Solid& s : o) {
    const DRange3d one = SolidRange(s);
    if (one.IsEmpty()) return one;
    r.Extend(one);
  }
  return r;
}

// The distance between segments ab and cd of a plane.
double SegmentsDistance(const DPoint2d& a, const DPoint2d& b, const DPoint2d& c, const DPoint2d& d) {
  const auto cross = [](const DPoint2d& o, const DPoint2d& p, const DPoint2d& q) {
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
  };
  const double c1 = cross(a, b, c), c2 = cross(a, b, d), c3 = cross(c, d, a), c4 = cross(c, d, b);
  if (((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0))) return 0;
  const auto toSegment = [](const DPoint2d& p, const DPoint2d& u, const DPoint2d& v) {
    const double dx = v.x - u.x, dy = v.y - u.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - u.x) * dx + (p.y - u.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - u.x - t * dx, p.y - u.y - t * dy);
  };
  return std::min({toSegment(a, c, d), toSegment(b, c, d), toSegment(c, a, b), toSegment(d, a, b)});
}

// Whether a tool solid surely encloses its material and nothing beyond its range: a prism swept
// clear of its profile's plane, of a profile without holes whose edges keep more than `gap` from
// each other (a small one: the test takes each pair). One that crosses itself makes a solid the
// kernel may take inside out, which a cut takes everything outside of.
bool SurelyBounded(const Solid& s, double tol, double gap) {
  constexpr size_t kMostCorners = 64;
  if (!s.prism || !s.path.empty() || !s.profile.holes.empty()) return false;
  const Loop l = CleanLoop(s.profile.outer, tol);
  const size_t n = l.size();
  if (n < 3 || n > kMostCorners) return false;
  DVec3d normal = AreaVector(l);
  if (normal.Normalize() == 0 || !(std::fabs(Dot(normal, s.sweep)) > gap)) return false;
  // The profile seen along its normal's largest component: no distance grows.
  const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  std::vector<DPoint2d> p(n);
  for (size_t i = 0; i < n; ++i)
    p[i] = az >= ax && az >= ay ? DPoint2d{l[i].x, l[i].y}
           : ay >= ax           ? DPoint2d{l[i].z, l[i].x}
                                : DPoint2d{l[i].y, l[i].z};
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours
      if (!(SegmentsDistance(p[i], p[i + 1], p[j], p[(j + 1) % n]) > gap)) return false;
    }
  return true;
}

// Whether the ranges lie apart by more than `gap` along some axis.
bool Apart(const DRange3d& a, const DRange3d& b, double gap) {
  return a.low.x - b.high.x > gap || b.low.x - a.high.x > gap || a.low.y - b.high.y > gap || b.low.y - a.high.y > gap ||
         a.low.z - b.high.z > gap || b.low.z - a.high.z > gap;
}

// The steps applied in order; faces of one surface merged when anything was applied. `reach`, when
// known: a range the body never leaves (its base's and its unions' tools'). A cut whose tool lies
// well outside it and surely bounds its material meets nothing and hands the body back as it was:
// its tool is made (one that cannot be fails the steps, as before) but not cut with.
TopoDS_Shape Apply(TopoDS_Shape result, const std::vector<Step>& steps, double tol,
                   const DRange3d& reach = DRange3d::Empty()) {
  // Far beyond the fuzzy value and the tolerances the kernel's earlier steps give their vertices.
  const double gap = 100 * tol;
  for (const Step& st : steps) {
    if (st.tool.empty()) continue;
    TopTools_ListOfShape tool = MakeOperand(st.tool, tol);
    const auto apart = [&](const Solid& t) {
      const DRange3d range = SolidRange(t);
      return !range.IsEmpty() && Apart(reach, range, gap) && SurelyBounded(t, tol, gap);
    };
    if (st.op == 2 && !reach.IsEmpty() && std::all_of(st.tool.begin(), st.tool.end(), apart)) continue;
    TopTools_ListOfShape args;
    args.Append(result);
    result = Run(st.op, args, tool, tol);
  }
  if (!steps.empty()) {
    ShapeUpgrade_UnifySameDomain u(result, Standard_True, Standard_True, Standard_False);
    u.History().Nullify();               // as for the booleans: no history asked for
    u.SetSafeInputMode(Standard_False);  // the booleans' result is this step's own
    u.Build();
    result = u.Shape();
  }
  if (!Valid(result)) throw Standard_Failure("invalid result");
  return result;
}

}  // namespace

std::string Message(const Standard_Failure& e) {
  const char* text = e.GetMessageString();
  return text && *text ? std::string(text) : std::string(e.DynamicType()->Name());
}

int Evaluate(const Operand& base, const std::vector<Step>& steps, double tol, Polyhedra& out) {
  out.clear();
  const char* operation = steps.empty() ? "solid" : "boolean";
  try {
    TopTools_ListOfShape cur = MakeOperand(base, tol);
    TopoDS_Shape result;
    if (cur.Size() == 1)
      result = cur.First();
    else {
      BRep_Builder bb;
      TopoDS_Compound c;
      bb.MakeCompound(c);
      for (const auto& s : cur) bb.Add(c, s);
      result = c;
    }
    // Every step but a union only takes from the body.
    DRange3d reach = OperandRange(base);
    for (const Step& st : steps) {
      if (st.op != 0 || reach.IsEmpty()) continue;
      const DRange3d added = OperandRange(st.tool);
      reach = added.IsEmpty() ? added : (reach.Extend(added), reach);
    }
    ToPolyhedra(Apply(result, steps, tol, reach), tol, out);
    return Succeeded();
  } catch (const Standard_Failure& e) {
    return Failed(operation, Message(e));
  } catch (const std::exception& e) {
    return Failed(operation, e.what());
  }
}

size_t Booleans() { return g_booleans.load(std::memory_order_relaxed); }

int EvaluateExact(const ExactShape& base, const std::vector<Step>& steps, double tol, ExactShape& out) {
  if (!base) return Failed("boolean", "no shape");
  try {
    out = Wrap(Apply(base->shape, steps, tol));
    return Succeeded();
  } catch (const Standard_Failure& e) {
    return Failed("boolean", Message(e));
  } catch (const std::exception& e) {
    return Failed("boolean", e.what());
  }
}

int CommonVolume(const Operand& a, const Operand& b, double tol, double& volume) {
  volume = 0;
  try {
    TopoDS_Shape r = Run(1, MakeOperand(a, tol), MakeOperand(b, tol), tol);
    GProp_GProps g;
    BRepGProp::VolumeProperties(r, g);
    volume = g.Mass();
    return Succeeded();
  } catch (const Standard_Failure& e) {
    return Failed("common volume", Message(e));
  } catch (const std::exception& e) {
    return Failed("common volume", e.what());
  }
}

}  // namespace hsa::geom::occt
