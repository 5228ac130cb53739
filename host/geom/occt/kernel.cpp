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

TopoDS_Shape Run(int op, const TopTools_ListOfShape& args, const TopTools_ListOfShape& tools, double tol) {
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

// The steps applied in order; faces of one surface merged when anything was applied.
TopoDS_Shape Apply(TopoDS_Shape result, const std::vector<Step>& steps, double tol) {
  for (const Step& st : steps) {
    if (st.tool.empty()) continue;
    TopTools_ListOfShape args;
    args.Append(result);
    result = Run(st.op, args, MakeOperand(st.tool, tol), tol);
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
    ToPolyhedra(Apply(result, steps, tol), tol, out);
    return Succeeded();
  } catch (const Standard_Failure& e) {
    return Failed(operation, Message(e));
  } catch (const std::exception& e) {
    return Failed(operation, e.what());
  }
}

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
