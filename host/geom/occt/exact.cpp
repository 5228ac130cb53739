// Exact shapes: revolutions, B-spline sheets, regions and sweeps of arcs, their tessellation,
// topology and curve/surface read-back. Every kernel failure answers HSA_ERROR.
#include <hsa/core/status.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Line.hxx>
#include <GeomConvert.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir2d.hxx>
#include <gp_Elips.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/arcs.h"
#include "occt/kernel.h"
#include "occt/shapes.h"

namespace hsa::geom::occt {

// Indexes the shape once for the numbered access used by the functions below. Faces go into the
// 1-based map e->faces in explorer order. Non-degenerate edges go into e->edges and e->edgeIndex
// in the same order, so edge number n is e->edges[n-1] and edgeIndex.FindIndex(edge) == n.
// Degenerated edges, such as those collapsed to a point, get no number.
ExactShape Wrap(const TopoDS_Shape& s) {
  auto e = std::make_shared<Exact>();
  e->shape = s;
  TopExp::MapShapes(s, TopAbs_FACE, e->faces);
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(s, TopAbs_EDGE, edges);
  for (int i = 1; i <= edges.Extent(); ++i) {
    const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
    if (!BRep_Tool::Degenerated(edge)) e->edges.push_back(edge), e->edgeIndex.Add(edge);
  }
  return e;
}

namespace {

constexpr double kTwoPi = 2 * M_PI;

gp_Pnt P(const DPoint3d& p) { return gp_Pnt(p.x, p.y, p.z); }
DPoint3d D(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }
gp_Vec V(const DVec3d& v) { return gp_Vec(v.x, v.y, v.z); }
DVec3d Dv(const gp_Dir& d) { return {d.X(), d.Y(), d.Z()}; }

// Runs f and turns its bool into a status: true gives Succeeded, false gives a failure with no
// reason, and an OCC or standard exception gives a failure carrying its message. Code run through
// Guard therefore never lets an exception out to the host.
template <class F>
int Guard(const char* operation, F&& f) {
  try {
    return f() ? Succeeded() : Failed(operation, {});
  } catch (const Standard_Failure& e) {
    return Failed(operation, Message(e));
  } catch (const std::exception& e) {
    return Failed(operation, e.what());
  }
}

// A null shape is never valid; otherwise BRepCheck_Analyzer runs the full geometric and
// topological check.
bool Valid(const TopoDS_Shape& s) { return !s.IsNull() && BRepCheck_Analyzer(s).IsValid(); }

// Flat knot vector -> distinct knots and multiplicities.
void Knots(const std::vector<double>& flat, TColStd_Array1OfReal*& knots, TColStd_Array1OfInteger*& mults) {
  // Collapses a flat knot vector into distinct values and multiplicities. Two knots count as the
  // same when they differ by at most 1e-12 of max(1, |x|). For example {0,0,0,1,2,2,2} gives knots
  // {0,1,2} with multiplicities {3,1,3}. The arrays are 1-based and allocated with new; the caller
  // owns them.
  std::vector<double> k;
  std::vector<int> m;
  for (double x : flat) {
    if (!k.empty() && std::fabs(x - k.back()) <= 1e-12 * std::max(1.0, std::fabs(x))) {
      ++m.back();
    } else {
      k.push_back(x);
      m.push_back(1);
    }
  }
  knots = new TColStd_Array1OfReal(1, static_cast<int>(k.size()));
  mults = new TColStd_Array1OfInteger(1, static_cast<int>(k.size()));
  for (size_t i = 0; i < k.size(); ++i)
    knots->SetValue(static_cast<int>(i) + 1, k[i]), mults->SetValue(static_cast<int>(i) + 1, m[i]);
}

// The inverse of Knots: each knot is repeated by its multiplicity, so knots {0,1,2} with
// multiplicities {3,1,3} give {0,0,0,1,2,2,2} again.
std::vector<double> Flat(const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& m) {
  std::vector<double> out;
  for (int i = k.Lower(); i <= k.Upper(); ++i)
    for (int j = 0; j < m(i); ++j) out.push_back(k(i));
  return out;
}

// Order is degree + 1. The flat knot vector must hold poles + order values; for example, order 4
// with 5 poles needs 9 knots. Weights are either absent (non-rational) or one per pole. A mismatch
// throws, and Guard turns that into a failure.
Handle(Geom_BSplineCurve) CurveOf(const Spline& s) {
  const int n = static_cast<int>(s.poles.size());
  if (s.order < 2 || n < s.order || static_cast<int>(s.knots.size()) != n + s.order ||
      (!s.weights.empty() && static_cast<int>(s.weights.size()) != n))
    throw Standard_Failure("spline");
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int i = 0; i < n; ++i) {
    poles.SetValue(i + 1, P(s.poles[static_cast<size_t>(i)]));
    weights.SetValue(i + 1, s.weights.empty() ? 1.0 : s.weights[static_cast<size_t>(i)]);
  }
  TColStd_Array1OfReal* k = nullptr;
  TColStd_Array1OfInteger* m = nullptr;
  Knots(s.knots, k, m);
  // The knot arrays from Knots are owned here and freed when the function returns.
  std::unique_ptr<TColStd_Array1OfReal> kk(k);
  std::unique_ptr<TColStd_Array1OfInteger> mm(m);
  // An empty weight list builds a non-rational curve, so SplineOf gives back no weights and a
  // round trip keeps the curve polynomial.
  if (s.weights.empty()) return new Geom_BSplineCurve(poles, *k, *m, s.order - 1);
  return new Geom_BSplineCurve(poles, weights, *k, *m, s.order - 1);
}

// Answers the same flat form that CurveOf accepts. Weights are listed only for a rational curve.
Spline SplineOf(const Handle(Geom_BSplineCurve) & c) {
  Spline s;
  s.order = c->Degree() + 1;
  for (int i = 1; i <= c->NbPoles(); ++i) s.poles.push_back(D(c->Pole(i)));
  if (c->IsRational())
    for (int i = 1; i <= c->NbPoles(); ++i) s.weights.push_back(c->Weight(i));
  s.knots = Flat(c->Knots(), c->Multiplicities());
  return s;
}

// Open B-spline surface; throws on inconsistent sizes.
Handle(Geom_BSplineSurface) SurfaceOf(const SplineSurface& s) {
  // Same size rules as CurveOf, applied in each direction; the pole count must be exactly uPoles *
  // vPoles.
  const int nu = s.uPoles, nv = s.vPoles;
  if (s.uOrder < 2 || s.vOrder < 2 || nu < s.uOrder || nv < s.vOrder ||
      static_cast<long>(s.poles.size()) != static_cast<long>(nu) * nv ||
      static_cast<int>(s.uKnots.size()) != nu + s.uOrder || static_cast<int>(s.vKnots.size()) != nv + s.vOrder ||
      (!s.weights.empty() && s.weights.size() != s.poles.size()))
    throw Standard_Failure("surface");
  TColgp_Array2OfPnt poles(1, nu, 1, nv);
  TColStd_Array2OfReal weights(1, nu, 1, nv);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      // Poles are stored row by row, with u varying fastest: pole (i, j) sits at j * uPoles + i,
      // the same layout FaceGeometry writes.
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(nu) + static_cast<size_t>(i);
      poles.SetValue(i + 1, j + 1, P(s.poles[k]));
      weights.SetValue(i + 1, j + 1, s.weights.empty() ? 1.0 : s.weights[k]);
    }
  TColStd_Array1OfReal *uk = nullptr, *vk = nullptr;
  TColStd_Array1OfInteger *um = nullptr, *vm = nullptr;
  Knots(s.uKnots, uk, um);
  Knots(s.vKnots, vk, vm);
  std::unique_ptr<TColStd_Array1OfReal> a(uk), b(vk);
  std::unique_ptr<TColStd_Array1OfInteger> c(um), d(vm);
  if (s.weights.empty()) return new Geom_BSplineSurface(poles, *uk, *vk, *um, *vm, s.uOrder - 1, s.vOrder - 1);
  return new Geom_BSplineSurface(poles, weights, *uk, *vk, *um, *vm, s.uOrder - 1, s.vOrder - 1);
}

// A closed polygon of (u, v) pairs as a wire of straight pcurves on the surface: counter-clockwise
// in (u, v) for an outer bound, clockwise for a hole, so the face keeps the surface's normal.
// Throws when a pair lies outside the parameter range or fewer than three distinct corners remain.
TopoDS_Wire ParameterWire(const Handle(Geom_BSplineSurface) & s, const Loop& pairs, bool hole) {
  double u0, u1, v0, v1;
  s->Bounds(u0, u1, v0, v1);
  // A slack of 1e-9 of each parameter span accepts pairs that miss the range only by rounding;
  // such pairs are then clamped onto it.
  const double eu = 1e-9 * (u1 - u0), ev = 1e-9 * (v1 - v0);
  Loop uv;
  for (const DPoint3d& p : pairs) {
    if (!(p.x >= u0 - eu && p.x <= u1 + eu && p.y >= v0 - ev && p.y <= v1 + ev)) throw Standard_Failure("outside");
    uv.push_back(DPoint3d{std::clamp(p.x, u0, u1), std::clamp(p.y, v0, v1), 0});
  }
  // Cleaned at 1e-9 of the parameter box's diagonal before its signed area decides the
  // orientation.
  uv = CleanLoop(uv, 1e-9 * std::hypot(u1 - u0, v1 - v0));
  const double area = AreaVector(uv).z;
  if (uv.size() < 3 || area == 0) throw Standard_Failure("degenerate boundary");
  // After this, an outer bound has positive signed area in (u, v) and a hole has negative signed
  // area.
  if ((area < 0) != hole) std::reverse(uv.begin(), uv.end());
  std::vector<TopoDS_Vertex> corners;
  // Each corner vertex is made once, so edge i ends on the very vertex edge i+1 starts from, and
  // the wire is joined topologically and not only by distance.
  for (const DPoint3d& p : uv) corners.push_back(BRepBuilderAPI_MakeVertex(s->Value(p.x, p.y)).Vertex());
  BRepBuilderAPI_MakeWire mk;
  for (size_t i = 0; i < uv.size(); ++i) {
    const size_t j = (i + 1) % uv.size();
    const gp_Pnt2d a(uv[i].x, uv[i].y), b(uv[j].x, uv[j].y);
    // The 2D line's parameter is the distance from a, so the edge spans 0 to |ab|. The edge has
    // only a pcurve; SheetOfSurface adds the 3D curves later.
    const Handle(Geom2d_Line) line = new Geom2d_Line(a, gp_Dir2d(gp_Vec2d(a, b)));
    BRepBuilderAPI_MakeEdge edge(line, Handle(Geom_Surface)(s), corners[i], corners[j], 0, a.Distance(b));
    if (!edge.IsDone()) throw Standard_Failure("boundary edge");
    mk.Add(edge.Edge());
    if (!mk.IsDone()) throw Standard_Failure("boundary wire");
  }
  return mk.Wire();
}

// frame * (r1 cos t, r2 sin t, 0) as an OCC conic with the same parameter (up to a shift).
TopoDS_Edge ConicEdge(const Conic& c) {
  // The two axes are sent through the frame and scaled by r1 and r2, so any scale in the frame
  // ends up in the lengths la and lb.
  const DVec3d a = Scale(c.frame.MultiplyVector(DVec3d{1, 0, 0}), c.r1);
  const DVec3d b = Scale(c.frame.MultiplyVector(DVec3d{0, 1, 0}), c.r2);
  const double la = a.Magnitude(), lb = b.Magnitude();
  // Both axes must be nonzero and perpendicular to within 1e-9 relative, since an OCC conic cannot
  // represent a skewed frame.
  if (!(la > 0) || !(lb > 0) || std::fabs(Dot(a, b)) > 1e-9 * la * lb) throw Standard_Failure("conic");
  const gp_Pnt o = P(c.frame.Multiply(DPoint3d{0, 0, 0}));
  double shift = 0;
  gp_Dir x(V(a)), y(V(b));
  if (lb > la) {  // OCC wants the major axis first: turn the frame a quarter, shift the parameter
    x = gp_Dir(V(b));
    y = gp_Dir(V(Scale(a, -1)));
    // Example: r1 = 1, r2 = 2 gives x along b and y along -a. OCC's point at s is then b cos s - a
    // sin s, and s = t - pi/2 turns this into a cos t + b sin t, the requested point at t.
    shift = -M_PI / 2;
  }
  // The normal is x cross y, which keeps the conic's sense of travel.
  const gp_Ax2 ax(o, x.Crossed(y), x);
  Handle(Geom_Curve) curve;
  if (std::fabs(la - lb) <= 1e-12 * std::max(la, lb))
    curve = new Geom_Circle(ax, la);
  else
    curve = new Geom_Ellipse(ax, std::max(la, lb), std::min(la, lb));
  double t0 = c.start + shift, t1 = c.end + shift;
  // A span of a full turn or more gives the whole closed curve; start and end are then not used.
  if (std::fabs(t1 - t0) >= kTwoPi - 1e-12) return BRepBuilderAPI_MakeEdge(curve).Edge();
  const bool backwards = t1 < t0;
  // OCC needs an ascending range, so a backwards arc is built over the swapped range and then
  // reversed. For example, start pi/2 and end 0 builds [0, pi/2] and runs it from pi/2 to 0.
  if (backwards) std::swap(t0, t1);
  TopoDS_Edge e = BRepBuilderAPI_MakeEdge(curve, t0, t1).Edge();
  if (backwards) e.Reverse();
  return e;
}

// Pieces of kind 0 are point strings, kind 1 is a conic and any other kind is a spline. Each edge
// must join the wire built so far, otherwise this throws. Closure is not checked here.
TopoDS_Wire WireOf(const PieceLoop& loop) {
  BRepBuilderAPI_MakeWire mk;
  auto add = [&](const TopoDS_Edge& e) {
    mk.Add(e);
    if (!mk.IsDone()) throw Standard_Failure("disconnected profile");
  };
  for (const Piece& p : loop) {
    if (p.kind == 0) {
      // Steps of 1e-9 or less are skipped, so no zero-length edge enters the wire.
      for (size_t i = 0; i + 1 < p.points.size(); ++i)
        if (p.points[i].Distance(p.points[i + 1]) > 1e-9)
          add(BRepBuilderAPI_MakeEdge(P(p.points[i]), P(p.points[i + 1])).Edge());
    } else if (p.kind == 1) {
      add(ConicEdge(p.conic));
    } else {
      add(BRepBuilderAPI_MakeEdge(Handle(Geom_Curve)(CurveOf(p.spline))).Edge());
    }
  }
  return mk.Wire();
}

// Closed solids turned inside out (a profile turned the other way) are reoriented.
TopoDS_Shape Outward(const TopoDS_Shape& s) {
  TopoDS_Shape out = s;
  GProp_GProps g;
  BRepGProp::VolumeProperties(out, g);
  // The volume integral of a solid whose faces point inward is negative, so a negative mass means
  // the shape must be reversed.
  if (g.Mass() < 0) out.Reverse();
  return out;
}

gp_Trsf Similarity(const Transform& t, bool& ok) {
  // The columns are the images of the unit axes. The map is a similarity when all three have the
  // same length s and are pairwise perpendicular, each to within 1e-12 relative.
  const DVec3d c[3] = {t.MultiplyVector({1, 0, 0}), t.MultiplyVector({0, 1, 0}), t.MultiplyVector({0, 0, 1})};
  const double s = c[0].Magnitude();
  ok = s > 0;
  for (int i = 0; i < 3 && ok; ++i) {
    ok = std::fabs(c[i].Magnitude() - s) <= 1e-12 * s;
    for (int j = i + 1; j < 3 && ok; ++j) ok = std::fabs(Dot(c[i], c[j])) <= 1e-12 * s * s;
  }
  gp_Trsf trsf;
  if (!ok) return trsf;
  const double d = t.Determinant();
  // Dividing by -s for a mirror leaves a proper rotation, which gp_Trsf accepts. Example: the
  // mirror diag(-1,1,1) has s = 1 and determinant -1, giving f = -1, the rotation diag(1,-1,-1),
  // and scale -1, whose product is diag(-1,1,1) again.
  const double f = d < 0 ? -s : s;  // a mirror: negative scale of a rotation
  trsf.SetValues(t.form3d[0][0] / f, t.form3d[0][1] / f, t.form3d[0][2] / f, 0, t.form3d[1][0] / f, t.form3d[1][1] / f,
                 t.form3d[1][2] / f, 0, t.form3d[2][0] / f, t.form3d[2][1] / f, t.form3d[2][2] / f, 0);
  trsf.SetScaleFactor(f);
  // The translation is taken from the fourth column as is.
  trsf.SetTranslationPart(gp_Vec(t.form3d[0][3], t.form3d[1][3], t.form3d[2][3]));
  return trsf;
}

DPoint3d At(const gp_Pnt& p, const TopLoc_Location& loc) {
  // Locations are applied only when they are not the identity.
  return D(loc.IsIdentity() ? p : p.Transformed(loc.Transformation()));
}

// A mesh copy: triangulations never go back to the shared shape, so results do not depend on
// what was meshed before.
TopoDS_Shape Meshed(const TopoDS_Shape& s, double deflection, double angle) {
  // Copies the geometry as well and drops any existing mesh, so the new triangulation is attached
  // only to the copy.
  TopoDS_Shape copy = BRepBuilderAPI_Copy(s, Standard_True, Standard_False).Shape();
  IMeshTools_Parameters p;
  p.Deflection = deflection;
  p.Angle = angle;
  // The deflection is absolute, in model units. Meshing runs on the calling thread.
  p.Relative = Standard_False;
  p.InParallel = Standard_False;
  BRepMesh_IncrementalMesh mesh(copy, p);
  if (!mesh.IsDone()) throw Standard_Failure("mesh");
  return copy;
}

// The largest loop is the outer one, turned counter-clockwise about `normal`, the others holes.
bool FaceOfLoops(std::vector<Loop> loops, const DVec3d& normal, Face& out) {
  if (loops.empty()) return false;
  size_t outer = 0;
  for (size_t i = 1; i < loops.size(); ++i)
    if (AreaVector(loops[i]).Magnitude() > AreaVector(loops[outer]).Magnitude()) outer = i;
  out = Face{};
  for (size_t i = 0; i < loops.size(); ++i) {
    Loop& l = loops[i];
    // The sign of the area vector against the normal gives each loop's turning sense. A loop is
    // reversed when that sense does not match its role: counter-clockwise for the outer loop,
    // clockwise for holes.
    const bool ccw = Dot(AreaVector(l), normal) > 0;
    if (ccw != (i == outer)) std::reverse(l.begin(), l.end());
    if (i == outer)
      out.outer = std::move(l);
    else
      out.holes.push_back(std::move(l));
  }
  return true;
}

// A planar face's boundary from the mesh's edge polygons: seams left out, each closed run a loop;
// the largest loop is the outer one, turned counter-clockwise about `normal`, the others holes.
bool PlanarPolygon(const TopoDS_Face& face, const DVec3d& normal, Face& out) {
  TopLoc_Location loc;
  // Boundary points are read from the triangulation's nodes rather than resampled from the curves,
  // so the polygon matches the mesh of its neighbours exactly.
  const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
  if (tri.IsNull()) return false;
  std::vector<Loop> loops;
  for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
    Loop run;
    auto flush = [&] {
      while (run.size() > 1 && run.front().Distance(run.back()) <= 1e-12) run.pop_back();
      if (run.size() >= 3) loops.push_back(run);
      run.clear();
    };
    for (BRepTools_WireExplorer x(TopoDS::Wire(w.Current()), face); x.More(); x.Next()) {
      const TopoDS_Edge& e = x.Current();
      if (BRep_Tool::Degenerated(e)) continue;
      // A seam edge, closed on the face, ends the current run instead of adding to it, so a
      // periodic face's boundary splits into separate loops at its seams.
      if (BRep_Tool::IsClosed(e, face)) {
        flush();
        continue;
      }
      const Handle(Poly_PolygonOnTriangulation) poly = BRep_Tool::PolygonOnTriangulation(e, tri, loc);
      // An edge with no polygon on this face's triangulation fails the whole face.
      if (poly.IsNull()) return false;
      const TColStd_Array1OfInteger& nodes = poly->Nodes();
      // A reversed edge is walked from its last node back to its first, so the points follow the
      // direction of the wire.
      const bool forward = x.Orientation() != TopAbs_REVERSED;
      const int n = nodes.Length();
      for (int k = 0; k < n; ++k) {
        const int idx = nodes(nodes.Lower() + (forward ? k : n - 1 - k));
        const DPoint3d p = At(tri->Node(idx), loc);
        // Consecutive edges share their end node, and this test drops that repeat.
        if (run.empty() || run.back().Distance(p) > 1e-12) run.push_back(p);
      }
    }
    flush();
  }
  return FaceOfLoops(std::move(loops), normal, out);
}

// Planes, and other surfaces lying in one (a flat B-spline patch): the outward normal.
bool PlaneOf(const TopoDS_Face& face, DVec3d& normal) {
  TopLoc_Location loc;
  const Handle(Geom_Surface) s = BRep_Tool::Surface(face, loc);
  if (s.IsNull()) return false;
  // Any surface lying in a plane within 1e-9 counts as planar, such as a flat B-spline patch, not
  // only a Geom_Plane.
  GeomLib_IsPlanarSurface planar(s, 1e-9);
  if (!planar.IsPlanar()) return false;
  gp_Dir n = planar.Plan().Axis().Direction();
  if (!loc.IsIdentity()) n.Transform(loc.Transformation());
  normal = Dv(n);
  // The face's orientation decides the sign, so the answer is the face's outward normal, not the
  // surface's own normal.
  if (face.Orientation() == TopAbs_REVERSED) normal = Scale(normal, -1);
  return true;
}

// The planar region of closed piece loops: the first bounds it, the others are its holes.
TopoDS_Face RegionOf(const std::vector<PieceLoop>& loops) {
  // The first loop must close; the remaining loops are added as holes, and MakeFace with the
  // plane-only flag accepts only a planar outer wire.
  const TopoDS_Wire outer = WireOf(loops[0]);
  if (!BRep_Tool::IsClosed(outer)) throw Standard_Failure("open profile");
  BRepBuilderAPI_MakeFace mk(outer, Standard_True);
  for (size_t i = 1; i < loops.size() && mk.IsDone(); ++i) mk.Add(WireOf(loops[i]));
  if (!mk.IsDone()) throw Standard_Failure("profile face");
  // ShapeFix_Face orients the hole wires against the outer one, so callers need not give holes any
  // particular turning sense.
  ShapeFix_Face fix(mk.Face());
  fix.FixOrientation();
  fix.Perform();
  return fix.Face();
}

// The loops' curves: one wire, or a compound of them.
TopoDS_Shape CurvesOf(const std::vector<PieceLoop>& loops) {
  // A single loop gives a plain wire; several give a compound of wires, which revolving or
  // sweeping turns into several faces.
  if (loops.size() == 1) return WireOf(loops[0]);
  TopoDS_Compound c;
  BRep_Builder bb;
  bb.MakeCompound(c);
  for (const PieceLoop& l : loops) bb.Add(c, WireOf(l));
  return c;
}

// --- planar strips of ruled faces ---

// The radius of the circle a face's surface is ruled over (its rulings the u iso-lines): a
// cylinder, a circle swept along a vector; 0 for any other surface.
double RuledRadius(const TopoDS_Face& face) {
  // Both surface types are treated as ruled along their u iso-lines, and u measures angle, which
  // the chord count in RuledFacets relies on. A radius of 0 makes RuledFacets reject the face.
  const BRepAdaptor_Surface s(face, Standard_False);
  if (s.GetType() == GeomAbs_Cylinder) return s.Cylinder().Radius();
  if (s.GetType() == GeomAbs_SurfaceOfExtrusion && s.BasisCurve()->GetType() == GeomAbs_Circle)
    return s.BasisCurve()->Circle().Radius();
  return 0;
}

// A boundary point of a ruled face: its v, where it is, the u line it lies on.
struct UvNode {
  // v is the pcurve's v at the point, p the 3D point and line the index of its u line in the
  // face's sorted lines.
  double v = 0;
  DPoint3d p;
  size_t line = 0;
};

// Parameters where a pcurve's u reaches each of the sorted `lines` strictly between its ends (u
// monotonic along the edge), by bisection.
void ParamsAtLines(const Handle(Geom2d_Curve) & c, double f, double l, const std::vector<double>& lines, double eps,
                   std::vector<double>& out) {
  // Uses the u values at the ends. An edge whose u barely changes is a ruling and crosses no line
  // between its ends.
  const double ua = c->Value(f).X(), ub = c->Value(l).X();
  if (std::fabs(ub - ua) <= eps) return;  // a ruling
  // Lines within eps of either end are left out, because the edge's ends are already sampled at
  // its vertices.
  const double lo = std::min(ua, ub) + eps, hi = std::max(ua, ub) - eps;
  for (auto it = std::upper_bound(lines.begin(), lines.end(), lo); it != lines.end() && *it < hi; ++it) {
    double a = f, b = l;
    const bool rising = ub > ua;
    for (int k = 0; k < 100 && b - a > 1e-15 * (std::fabs(a) + std::fabs(b) + 1); ++k) {
      const double m = (a + b) / 2;
      ((c->Value(m).X() < *it) == rising ? a : b) = m;
    }
    // Results are appended in line order, which is descending parameter order for an edge whose u
    // falls; the caller sorts them.
    out.push_back((a + b) / 2);
  }
}

// A ruled face as planar strips between consecutive u lines: each boundary segment crossing a
// strip pairs with the next one above it (a vertical line meets the region between them); the
// region between is a quad, or, where other points lie on its sides (the corners of a neighbour),
// triangles through them, so neighbours share whole edges and no polygon has a straight corner.
bool Strips(const std::vector<std::vector<UvNode>>& loops, size_t lines, bool reversed, std::vector<Face>& out) {
  // A boundary step crossing the strip from line `left` to the next line; mid, its mean v, orders
  // the steps along the strip.
  struct Segment {
    const UvNode *left, *right;
    double mid;
  };
  std::vector<std::vector<Segment>> strips(lines);
  std::vector<std::vector<const UvNode*>> onLine(lines);
  for (const auto& loop : loops)
    for (size_t k = 0; k < loop.size(); ++k) {
      const UvNode &a = loop[k], &b = loop[(k + 1) % loop.size()];
      // Every boundary node is listed on its u line, so the sides of the quads can pick up the
      // corners of neighbouring faces that lie on them.
      onLine[a.line].push_back(&a);
      if (a.line == b.line) continue;  // along a ruling
      // A step may cross only one strip; any other step means the boundary does not follow the
      // lines, and the caller falls back.
      if (std::max(a.line, b.line) - std::min(a.line, b.line) != 1) return false;
      const UvNode *l = a.line < b.line ? &a : &b, *r = a.line < b.line ? &b : &a;
      strips[l->line].push_back({l, r, (a.v + b.v) / 2});
    }
  for (auto& nodes : onLine) std::sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) { return a->v < b->v; });
  for (size_t i = 0; i + 1 < lines; ++i) {
    auto& s = strips[i];
    // As in a scanline fill, the crossings of a strip must pair up. An odd count means the region
    // is not closed across the strip.
    if (s.size() % 2) return false;
    // Sorted by mid, the crossings pair as (0,1), (2,3) and so on, each pair bounding one piece of
    // the face inside the strip.
    std::sort(s.begin(), s.end(), [](const Segment& a, const Segment& b) { return a.mid < b.mid; });
    auto emit = [&](Loop poly) {
      // Repeated points are removed, then a polygon with fewer than three points is skipped, and
      // the winding is reversed for a reversed face so facets keep the outward normal.
      poly.erase(std::unique(poly.begin(), poly.end(),
                             [](const DPoint3d& a, const DPoint3d& b) { return a.Distance(b) == 0; }),
                 poly.end());
      if (poly.size() > 1 && poly.front().Distance(poly.back()) == 0) poly.pop_back();
      if (poly.size() < 3) return;
      if (reversed) std::reverse(poly.begin(), poly.end());
      out.push_back(Face{std::move(poly)});
    };
    for (size_t k = 0; k < s.size(); k += 2) {
      const Segment &lower = s[k], &upper = s[k + 1];
      // Each side bottom to top: its ends and the points between them.
      auto side = [&](size_t line, const UvNode* from, const UvNode* to) {
        std::vector<const UvNode*> chain{from};
        for (const UvNode* n : onLine[line])
          if (n->v > from->v && n->v < to->v) chain.push_back(n);
        chain.push_back(to);
        return chain;
      };
      const auto left = side(i, lower.left, upper.left), right = side(i + 1, lower.right, upper.right);
      if (left.size() == 2 && right.size() == 2) {
        // Plain quad, lower left, lower right, upper right, upper left: counter-clockwise in (u,
        // v) before any reversal.
        emit({lower.left->p, lower.right->p, upper.right->p, upper.left->p});
        continue;
      }
      // Up the strip, always on the side whose next point is lower.
      for (size_t a = 0, b = 0; a + 1 < left.size() || b + 1 < right.size();) {
        if (b + 1 < right.size() && (a + 1 == left.size() || right[b + 1]->v <= left[a + 1]->v)) {
          emit({left[a]->p, right[b]->p, right[b + 1]->p});
          ++b;
        } else {
          emit({left[a]->p, right[b]->p, left[a + 1]->p});
          ++a;
        }
      }
    }
  }
  return true;
}

// Mesh triangles of a curved face, flipped for a reversed face so they face outward; triangles of
// zero area are dropped. A face without a triangulation throws.
void Triangles(const TopoDS_Face& face, std::vector<Face>& out) {
  TopLoc_Location loc;
  const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
  if (tri.IsNull()) throw Standard_Failure("no triangulation");
  const bool reversed = face.Orientation() == TopAbs_REVERSED;
  for (int i = 1; i <= tri->NbTriangles(); ++i) {
    int a, b, c;
    tri->Triangle(i).Get(a, b, c);
    if (reversed) std::swap(b, c);
    Face f{{At(tri->Node(a), loc), At(tri->Node(b), loc), At(tri->Node(c), loc)}};
    if (FaceAreaVector(f).Magnitude() > 0) out.push_back(std::move(f));
  }
}

}  // namespace

int Revolve(const std::vector<PieceLoop>& profile, bool solid, const DPoint3d& point, const DVec3d& axis, double angle,
            ExactShape& out) {
  return Guard("revolution", [&] {
    // An empty profile, a zero axis, or an angle that is zero or not finite is refused before any
    // OCC call.
    if (profile.empty() || axis.Magnitude() == 0 || !std::isfinite(angle) || angle == 0) return false;
    // For a solid, the profile's planar region is revolved into a solid; otherwise its curves are
    // revolved into a sheet.
    const TopoDS_Shape base = solid ? TopoDS_Shape(RegionOf(profile)) : CurvesOf(profile);
    const gp_Ax1 ax(P(point), gp_Dir(V(axis)));
    // An angle within 1e-12 of a full turn takes the full-revolution constructor, so the seam
    // closes exactly instead of leaving a sliver.
    const bool full = std::fabs(angle) >= kTwoPi - 1e-12;
    BRepPrimAPI_MakeRevol revol = full ? BRepPrimAPI_MakeRevol(base, ax) : BRepPrimAPI_MakeRevol(base, ax, angle);
    if (!revol.IsDone()) return false;
    TopoDS_Shape s = solid ? Outward(revol.Shape()) : revol.Shape();
    if (!Valid(s)) return false;
    // A solid was asked for, so a result without any solid fails.
    if (solid && TopExp_Explorer(s, TopAbs_SOLID).More() == Standard_False) return false;
    out = Wrap(s);
    return true;
  });
}

int PieceShape(const std::vector<PieceLoop>& loops, int kind, const DVec3d& sweep, ExactShape& out) {
  return Guard("piece shape", [&] {
    // Kinds: 1 is the region swept into a solid prism, 2 the planar region, 3 the first loop's
    // wire only, 4 the curves swept into a sheet. Kinds 1 and 4 need a nonzero sweep.
    if (loops.empty() || kind < 1 || kind > 4) return false;
    if ((kind == 1 || kind == 4) && !(sweep.Magnitude() > 0)) return false;
    TopoDS_Shape s;
    if (kind == 3) {
      s = WireOf(loops[0]);
    } else if (kind == 4) {
      BRepPrimAPI_MakePrism prism(CurvesOf(loops), V(sweep));
      if (!prism.IsDone()) return false;
      s = prism.Shape();
    } else if (kind == 2) {
      s = RegionOf(loops);
    } else {
      BRepPrimAPI_MakePrism prism(RegionOf(loops), V(sweep));
      if (!prism.IsDone()) return false;
      s = Outward(prism.Shape());
      if (!TopExp_Explorer(s, TopAbs_SOLID).More()) return false;
    }
    if (!Valid(s)) return false;
    out = Wrap(s);
    return true;
  });
}

int SheetOfSurface(const SplineSurface& s, const std::vector<Loop>& boundaries, int outer, ExactShape& out) {
  return Guard("surface sheet", [&] {
    // An outer of -1 means no boundary encloses the sheet: the whole patch, with every boundary
    // given taken as a hole.
    if (outer < -1 || outer >= static_cast<int>(boundaries.size())) return false;
    const Handle(Geom_BSplineSurface) surface = SurfaceOf(s);
    const BRepBuilderAPI_MakeFace mk =
        outer < 0
            ? BRepBuilderAPI_MakeFace(surface, 1e-7)
            : BRepBuilderAPI_MakeFace(surface, ParameterWire(surface, boundaries[static_cast<size_t>(outer)], false));
    if (!mk.IsDone()) return false;
    TopoDS_Face face = mk.Face();
    // Holes are added only when there are boundaries other than the outer one.
    if (boundaries.size() > (outer < 0 ? 0u : 1u)) {
      BRepBuilderAPI_MakeFace holes(face);
      for (size_t i = 0; i < boundaries.size(); ++i)
        if (static_cast<int>(i) != outer) holes.Add(ParameterWire(surface, boundaries[i], true));
      if (!holes.IsDone()) return false;
      face = holes.Face();
    }
    // The boundary edges carry only pcurves; their 3D curves are built here, and the validity
    // check and callers need them.
    if (!boundaries.empty() && !BRepLib::BuildCurves3d(face)) return false;
    if (!Valid(face)) return false;
    out = Wrap(face);
    return true;
  });
}

int Transformed(const ExactShape& in, const Transform& t, ExactShape& out) {
  // A null shape is refused before Guard, with its own reason.
  if (!in) return Failed("transform", "no shape");
  return Guard("transform", [&] {
    bool similar = false;
    const gp_Trsf trsf = Similarity(t, similar);
    TopoDS_Shape s;
    // A similarity keeps exact geometry through gp_Trsf. Any other affine map goes through
    // GTransform with the full 3x4 matrix, form3d rows for the linear part and the last column for
    // the translation.
    if (similar) {
      s = BRepBuilderAPI_Transform(in->shape, trsf, Standard_True).Shape();
    } else {
      gp_GTrsf g;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) g.SetValue(i + 1, j + 1, t.form3d[i][j]);
        g.SetValue(i + 1, 4, t.form3d[i][3]);
      }
      s = BRepBuilderAPI_GTransform(in->shape, g, Standard_True).Shape();
    }
    if (!Valid(s)) return false;
    out = Wrap(s);
    return true;
  });
}

int ExactType(const Exact& e) {
  // 1 when the shape holds any solid, 2 for faces without a solid, 3 otherwise, such as wires or
  // vertices.
  if (TopExp_Explorer(e.shape, TopAbs_SOLID).More()) return 1;
  return e.faces.Extent() > 0 ? 2 : 3;
}

int ExactFaceCount(const Exact& e) { return e.faces.Extent(); }

int ExactMass(const Exact& e, double& first, double& second, DPoint3d& centroid) {
  // Computed once per Exact and cached, even when it fails: later calls return the same values, or
  // the same failure, without integrating again.
  std::call_once(e.massOnce, [&] {
    Exact::Mass& m = e.mass;
    try {
      // Adaptive integration to a relative error of 1e-9: fixed Gauss orders miss on B-splines.
      constexpr double kEps = 1e-9;
      GProp_GProps area;
      BRepGProp::SurfaceProperties(e.shape, area, kEps);
      // second is always the surface area. first is the volume for a solid, the area again for a
      // sheet, and the length for a wire, whose second is then 0.
      m.second = area.Mass();
      if (ExactType(e) == 1) {
        GProp_GProps vol;
        BRepGProp::VolumeProperties(e.shape, vol, kEps);
        m.first = vol.Mass();
        m.centroid = D(vol.CentreOfMass());
      } else if (ExactType(e) == 2) {
        m.first = m.second;
        m.centroid = D(area.CentreOfMass());
      } else {
        GProp_GProps len;
        BRepGProp::LinearProperties(e.shape, len);
        m.first = len.Mass(), m.second = 0;
        m.centroid = D(len.CentreOfMass());
      }
      // A result is accepted only when both values are finite.
      m.ok = std::isfinite(m.first) && std::isfinite(m.second);
    } catch (const Standard_Failure& x) {
      m.failure = Message(x);
    } catch (const std::exception& x) {
      m.failure = x.what();
    }
  });
  // The outputs are written even on failure, taking whatever the cache holds.
  first = e.mass.first, second = e.mass.second, centroid = e.mass.centroid;
  return e.mass.ok ? Succeeded() : Failed("mass properties", e.mass.failure);
}

int PlanarFaceAreas(const Exact& e, std::vector<double>& areas) {
  return Guard("planar face areas", [&] {
    // One slot per face, in face-number order. A non-planar face keeps -1, which separates it from
    // a planar face of zero area.
    areas.assign(static_cast<size_t>(e.faces.Extent()), -1);
    for (int i = 1; i <= e.faces.Extent(); ++i) {
      const TopoDS_Face& face = TopoDS::Face(e.faces(i));
      DVec3d normal;
      if (!PlaneOf(face, normal)) continue;
      GProp_GProps g;
      BRepGProp::SurfaceProperties(face, g, 1e-9);
      areas[static_cast<size_t>(i - 1)] = std::fabs(g.Mass());
    }
    return true;
  });
}

int ExactRange(const Exact& e, DRange3d& range) {
  return Guard("range", [&] {
    Bnd_Box box;
    // Uses the geometry only, neither triangulation nor tolerances, so the box is tight and does
    // not depend on meshing done earlier.
    BRepBndLib::AddOptimal(e.shape, box, Standard_False, Standard_False);
    // An empty shape gives a void box and fails.
    if (box.IsVoid()) return false;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    range = DRange3d::Empty();
    range.Extend(DPoint3d{x0, y0, z0});
    range.Extend(DPoint3d{x1, y1, z1});
    return true;
  });
}

int ExactLumps(const Exact& e, std::vector<ExactShape>& out) {
  return Guard("lumps", [&] {
    out.clear();
    // The first kind present wins: solids, else shells, else faces. When solids exist, their
    // shells and faces are not listed separately. A shape holding only wires fails.
    for (TopAbs_ShapeEnum kind : {TopAbs_SOLID, TopAbs_SHELL, TopAbs_FACE}) {
      for (TopExp_Explorer x(e.shape, kind); x.More(); x.Next()) out.push_back(Wrap(x.Current()));
      if (!out.empty()) return true;
    }
    return false;
  });
}

int Tessellate(const Exact& e, double deflection, double angle, Facets& out) {
  // Checked before meshing, because zero or negative values leave BRepMesh without a usable limit.
  if (!(deflection > 0) || !(angle > 0)) return Failed("facets", "deflection and angle must be positive");
  return Guard("facets", [&] {
    out = Facets{};
    const TopoDS_Shape copy = Meshed(e.shape, deflection, angle);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(copy, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
      const TopoDS_Face& face = TopoDS::Face(faces(i));
      DVec3d normal;
      // A planar face gives one polygon with holes, read from its boundary nodes. A curved face
      // gives its triangles, marked curved. source holds the face number in the copy's map for
      // each facet.
      if (PlaneOf(face, normal)) {
        Face f;
        if (!PlanarPolygon(face, normal, f)) return false;
        out.faces.push_back(std::move(f));
        out.curved.push_back(false);
        out.source.push_back(i);
      } else {
        const size_t before = out.faces.size();
        Triangles(face, out.faces);
        out.curved.resize(out.faces.size(), true);
        out.source.resize(out.faces.size(), i);
        // A curved face that gives no triangles fails the whole tessellation.
        if (out.faces.size() == before) return false;
      }
    }
    return true;
  });
}

namespace {

// The planar strips of TessellateRuled; false (or a throw) when a face is of another surface or
// its boundary does not follow the strips.
bool RuledFacets(const Exact& e, double deflection, Facets& out) {
  // Arrays are sized n + 1 so they can be indexed by OCC's 1-based face and edge numbers directly.
  out = Facets{};
  const int nf = e.faces.Extent();
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(e.shape, TopAbs_EDGE, edges);
  std::vector<DVec3d> normal(static_cast<size_t>(nf) + 1);
  std::vector<std::vector<double>> lines(static_cast<size_t>(nf) + 1);  // empty for planar faces
  std::vector<double> eps(static_cast<size_t>(nf) + 1, 0);
  std::vector<int> owner(static_cast<size_t>(edges.Extent()) + 1, 0);  // the ruled face sampling an edge
  // The u lines of each ruled face: an even grid over its u range by the chord rule, and the u
  // of every end of its edges.
  for (int i = 1; i <= nf; ++i) {
    const TopoDS_Face& face = TopoDS::Face(e.faces(i));
    // A planar face records its normal and gets no u lines; an empty lines entry marks it as
    // planar later.
    if (PlaneOf(face, normal[static_cast<size_t>(i)])) continue;
    const double radius = RuledRadius(face);
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    // ArcChords derives the chord count from the radius, the u span (an angle) and the deflection.
    // A count of 0, including every surface RuledRadius does not know, refuses the whole shape.
    const int n = radius > 0 ? ArcChords(radius, u1 - u0, deflection) : 0;
    if (n == 0) return false;
    std::vector<double>& u = lines[static_cast<size_t>(i)];
    const double step = (u1 - u0) / n;
    std::vector<double> grid, ends;
    for (int k = 0; k <= n; ++k) grid.push_back(u0 + step * k);
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(x.Current());
      if (BRep_Tool::Degenerated(edge)) continue;
      int& o = owner[static_cast<size_t>(edges.FindIndex(edge))];
      if (o != 0 && o != i) return false;  // an edge between two curved faces
      o = i;
      double f, l;
      const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(edge, face, f, l);
      if (c.IsNull()) return false;
      // The u of each end of each edge, so every vertex of the face lies on a line.
      ends.push_back(c->Value(f).X());
      ends.push_back(c->Value(l).X());
    }
    // A grid line within half a step of an edge's end moves onto it: no strip narrower than half
    // a step, so no stroke point lies within the tolerance of its neighbours' chord.
    const double tol = eps[static_cast<size_t>(i)] = 1e-9 * std::max(1.0, u1 - u0);
    std::vector<bool> moved(grid.size(), false);
    for (double end : ends) {
      // Example: u from 0 to pi/2 with n = 4 gives a step of about 0.3927. An end at 0.5 rounds to
      // k = 1, lies 0.107 away (less than half a step) and moves grid[1] to 0.5. A second end at
      // 0.45 also rounds to 1, finds it moved, and becomes an extra line.
      const size_t k = static_cast<size_t>(std::clamp(std::lround((end - u0) / step), 0l, static_cast<long>(n)));
      if (std::fabs(grid[k] - end) <= tol) continue;
      // The first and last grid lines never move, because they are the face's u bounds.
      if (!moved[k] && k != 0 && k != grid.size() - 1 && std::fabs(grid[k] - end) < step / 2) {
        grid[k] = end, moved[k] = true;
      } else {
        u.push_back(end);
      }
    }
    u.insert(u.end(), grid.begin(), grid.end());
    std::sort(u.begin(), u.end());
    // Lines within the tolerance merge into one, so two ends that meet do not leave a strip of
    // zero width.
    u.erase(std::unique(u.begin(), u.end(), [&](double a, double b) { return b - a <= tol; }), u.end());
  }
  // Each edge sampled once, in its own direction: where it crosses the u lines of its ruled face,
  // else lines by their ends and curves by the deflection; ends at its vertices.
  std::vector<std::vector<double>> params(static_cast<size_t>(edges.Extent()) + 1);
  // The points of edge k, shared by both faces that use it, so neighbouring facets meet on
  // identical points.
  std::vector<Loop> points(params.size());
  for (int k = 1; k <= edges.Extent(); ++k) {
    const TopoDS_Edge& edge = TopoDS::Edge(edges(k));
    if (BRep_Tool::Degenerated(edge)) continue;
    const BRepAdaptor_Curve c(edge);
    const double f = c.FirstParameter(), l = c.LastParameter();
    std::vector<double>& t = params[static_cast<size_t>(k)];
    t.push_back(f);
    if (const int o = owner[static_cast<size_t>(k)]) {
      double pf, pl;
      const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, TopoDS::Face(e.faces(o)), pf, pl);
      ParamsAtLines(pc, f, l, lines[static_cast<size_t>(o)], eps[static_cast<size_t>(o)], t);
      // The crossings are sorted after the first parameter, because bisection yields them in line
      // order, which is descending for an edge whose u falls.
      std::sort(t.begin() + 1, t.end());
    } else if (c.GetType() != GeomAbs_Line) {
      GCPnts_QuasiUniformDeflection d(c, deflection);
      if (!d.IsDone()) return false;
      // Only interior points are kept, since the first and last are f and l. A straight edge not
      // on a ruled face keeps only its ends.
      for (int j = 2; j < d.NbPoints(); ++j) t.push_back(d.Parameter(j));
    }
    t.push_back(l);
    TopoDS_Vertex a, b;
    TopExp::Vertices(edge, a, b);
    Loop& p = points[static_cast<size_t>(k)];
    for (double x : t) p.push_back(D(c.Value(x)));
    // The ends are replaced by the vertex points, so edges meeting at a vertex agree exactly
    // despite curve tolerances.
    if (!a.IsNull()) p.front() = D(BRep_Tool::Pnt(a));
    if (!b.IsNull()) p.back() = D(BRep_Tool::Pnt(b));
  }
  for (int i = 1; i <= nf; ++i) {
    const TopoDS_Face& face = TopoDS::Face(e.faces(i));
    const std::vector<double>& u = lines[static_cast<size_t>(i)];
    const bool ruled = !u.empty();
    std::vector<Loop> loops;
    std::vector<std::vector<UvNode>> nodes;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
      Loop loop;
      std::vector<UvNode> uv;
      for (BRepTools_WireExplorer x(TopoDS::Wire(w.Current()), face); x.More(); x.Next()) {
        const TopoDS_Edge& edge = x.Current();
        if (BRep_Tool::Degenerated(edge)) continue;
        const size_t k = static_cast<size_t>(edges.FindIndex(edge));
        const bool forward = x.Orientation() != TopAbs_REVERSED;
        const Loop& p = points[k];
        const std::vector<double>& t = params[k];
        Handle(Geom2d_Curve) pc;
        double pf, pl;
        // A ruled face needs each edge's pcurve to place its points on the u lines.
        if (ruled && (pc = BRep_Tool::CurveOnSurface(edge, face, pf, pl)).IsNull()) return false;
        for (size_t j = 0; j + 1 < p.size(); ++j) {  // the edge's last point starts the next edge
          const size_t at = forward ? j : p.size() - 1 - j;
          loop.push_back(p[at]);
          if (!ruled) continue;
          const gp_Pnt2d q = pc->Value(t[at]);
          // Each point must lie on one of the face's lines within a thousand times the tolerance.
          // Otherwise the boundary does not follow the strips, and the whole shape falls back to
          // the general tessellation.
          auto line = std::lower_bound(u.begin(), u.end(), q.X() - eps[static_cast<size_t>(i)]);
          if (line == u.end() || std::fabs(*line - q.X()) > eps[static_cast<size_t>(i)] * 1e3) return false;
          uv.push_back(UvNode{q.Y(), p[at], static_cast<size_t>(line - u.begin())});
        }
      }
      // Loops with fewer than three points and node lists with fewer than two are dropped.
      if (loop.size() >= 3) loops.push_back(std::move(loop));
      if (uv.size() >= 2) nodes.push_back(std::move(uv));
    }
    // A planar face becomes one polygon from the shared samples, so its edges carry the same
    // points as its ruled neighbours' strips.
    if (!ruled) {
      Face f;
      if (!FaceOfLoops(std::move(loops), normal[static_cast<size_t>(i)], f)) return false;
      out.faces.push_back(std::move(f));
      out.curved.push_back(false);
      out.source.push_back(i);
      continue;
    }
    const size_t before = out.faces.size();
    // A ruled face that gives no strip fails the whole strip path.
    if (!Strips(nodes, u.size(), face.Orientation() == TopAbs_REVERSED, out.faces) || out.faces.size() == before)
      return false;
    out.curved.resize(out.faces.size(), true);
    out.source.resize(out.faces.size(), i);
  }
  return true;
}

}  // namespace

int TessellateRuled(const Exact& e, double deflection, double angle, Facets& out) {
  // Every failure of the strip path, whether false, a thrown exception or a deflection that is not
  // positive, falls through to Tessellate. Tessellate overwrites out and reports its own failure.
  try {
    if (deflection > 0 && RuledFacets(e, deflection, out)) return Succeeded();
  } catch (const Standard_Failure&) {
  } catch (const std::exception&) {}
  return Tessellate(e, deflection, angle, out);  // other surfaces, or boundaries the strips cannot follow
}

int Topology(const Exact& e, ExactTopology& out) {
  return Guard("topology", [&] {
    out = ExactTopology{};
    // For each edge, the numbers of the first two faces using it; 0 where fewer faces use it, and
    // uses beyond two are not recorded. A seam edge is used twice by the same face and gets that
    // face in both slots.
    out.edgeFaces.assign(e.edges.size(), {0, 0});
    std::vector<int> uses(e.edges.size(), 0);
    auto number = [&](const TopoDS_Edge& edge) { return e.edgeIndex.FindIndex(edge); };
    for (int f = 1; f <= e.faces.Extent(); ++f) {
      const TopoDS_Face& face = TopoDS::Face(e.faces(f));
      const TopoDS_Wire outer = BRepTools::OuterWire(face);
      std::vector<ExactTopology::LoopFins> loops;
      for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
        const TopoDS_Wire& wire = TopoDS::Wire(w.Current());
        ExactTopology::LoopFins loop;
        bool onlySeams = true;
        for (BRepTools_WireExplorer x(wire, face); x.More(); x.Next()) {
          const TopoDS_Edge& edge = x.Current();
          if (BRep_Tool::Degenerated(edge)) continue;
          const int n = number(edge);
          // An edge missing from the index fails the whole topology.
          if (n == 0) return false;
          onlySeams = onlySeams && BRep_Tool::IsClosed(edge, face);
          loop.fins.push_back({n, x.Orientation() != TopAbs_REVERSED});
          int& u = uses[static_cast<size_t>(n - 1)];
          if (u < 2) out.edgeFaces[static_cast<size_t>(n - 1)][static_cast<size_t>(u)] = f;
          ++u;
        }
        // One of four codes, picked in this order: a loop with no fins, a loop made only of seams,
        // the face's outer wire, and any other loop.
        loop.type = loop.fins.empty() ? 5410 : onlySeams ? 5411 : wire.IsSame(outer) ? 5412 : 5413;
        // The outer loop first, the others in the face's order.
        if (loop.type == 5412)
          loops.insert(loops.begin(), std::move(loop));
        else
          loops.push_back(std::move(loop));
      }
      out.faces.push_back(std::move(loops));
    }
    return true;
  });
}

int EdgeGeometry(const Exact& e, int edge, EdgeCurve& out) {
  // Edge numbers are 1-based and count only non-degenerate edges, as numbered by Wrap.
  if (edge < 1 || edge > static_cast<int>(e.edges.size())) return Failed("edge geometry", "no such edge");
  return Guard("edge geometry", [&] {
    const TopoDS_Edge& ed = e.edges[static_cast<size_t>(edge - 1)];
    BRepAdaptor_Curve c(ed);
    const double t0 = c.FirstParameter(), t1 = c.LastParameter();
    out = EdgeCurve{};
    // The same convention ConicEdge reads: the OCC axis frame, with radii along x and y (major
    // first for an ellipse) and the edge's parameter range as start and end.
    auto conic = [&](const gp_Ax2& ax, double r1, double r2) {
      out.kind = 16;
      const DVec3d x = Dv(ax.XDirection()), y = Dv(ax.YDirection()), z = Dv(ax.Direction());
      out.conic.frame.InitFromOriginAndVectors(D(ax.Location()), x, y, z);
      out.conic.r1 = r1, out.conic.r2 = r2, out.conic.start = t0, out.conic.end = t1;
    };
    switch (c.GetType()) {
      case GeomAbs_Line:
        out.kind = 3;
        // A line is given by its end points only.
        out.a = D(c.Value(t0));
        out.b = D(c.Value(t1));
        return true;
      case GeomAbs_Circle:
        conic(c.Circle().Position(), c.Circle().Radius(), c.Circle().Radius());
        return true;
      case GeomAbs_Ellipse:
        conic(c.Ellipse().Position(), c.Ellipse().MajorRadius(), c.Ellipse().MinorRadius());
        return true;
      default:
        break;
    }
    double f, l;
    TopLoc_Location loc;
    Handle(Geom_Curve) curve = BRep_Tool::Curve(ed, loc, f, l);
    if (curve.IsNull()) return false;
    // Any other curve is trimmed to the edge's range and converted to a B-spline.
    Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(curve, f, l));
    if (bs.IsNull()) return false;
    // A periodic B-spline is made non-periodic so its flat knot vector has poles + order entries,
    // the form CurveOf accepts back.
    if (bs->IsPeriodic()) bs->SetNotPeriodic();
    // BRep_Tool::Curve returns the curve in the edge's local frame, so the location is applied to
    // give world coordinates.
    if (!loc.IsIdentity()) bs->Transform(loc.Transformation());
    out.kind = 27;
    out.spline = SplineOf(bs);
    return true;
  });
}

int FaceSheet(const Exact& e, int face, ExactShape& out) {
  // Face numbers are 1-based, as in e.faces.
  if (face < 1 || face > e.faces.Extent()) return Failed("face sheet", "no such face");
  return Guard("face sheet", [&] {
    out = Wrap(e.faces(face));
    return true;
  });
}

int FaceGeometry(const Exact& e, int face, double deflection, bool& planar, Face& polygon, SplineSurface& surface) {
  // The face number and the deflection are checked before any OCC call.
  if (face < 1 || face > e.faces.Extent() || !(deflection > 0))
    return Failed("face geometry", "no such face or no positive deflection");
  return Guard("face geometry", [&] {
    const TopoDS_Face& f = TopoDS::Face(e.faces(face));
    DVec3d normal;
    // For a planar face only polygon is filled, from a mesh of this face alone at the given
    // deflection and an angle of 0.5; surface is left untouched.
    planar = PlaneOf(f, normal);
    if (planar) {
      const TopoDS_Face m = TopoDS::Face(Meshed(f, deflection, 0.5));
      return PlanarPolygon(m, normal, polygon);
    }
    double u0, u1, v0, v1;
    // For a curved face, the surface is trimmed to the face's (u, v) bounds and converted to a
    // B-spline; the face's boundary loops are not returned.
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    TopLoc_Location loc;
    Handle(Geom_Surface) s = BRep_Tool::Surface(f, loc);
    if (s.IsNull()) return false;
    Handle(Geom_BSplineSurface) bs =
        GeomConvert::SurfaceToBSplineSurface(new Geom_RectangularTrimmedSurface(s, u0, u1, v0, v1));
    if (bs.IsNull()) return false;
    // Periodicity is removed so the flat knot vectors take the clamped form that SurfaceOf checks.
    if (bs->IsUPeriodic()) bs->SetUNotPeriodic();
    if (bs->IsVPeriodic()) bs->SetVNotPeriodic();
    if (!loc.IsIdentity()) bs->Transform(loc.Transformation());
    if (f.Orientation() == TopAbs_REVERSED) bs->UReverse();  // the normal points outward
    surface = SplineSurface{};
    surface.uOrder = bs->UDegree() + 1, surface.vOrder = bs->VDegree() + 1;
    surface.uPoles = bs->NbUPoles(), surface.vPoles = bs->NbVPoles();
    const bool rational = bs->IsURational() || bs->IsVRational();
    // Poles are written u fastest within each v row, the layout SurfaceOf reads, with weights only
    // when the surface is rational in either direction.
    for (int j = 1; j <= surface.vPoles; ++j)
      for (int i = 1; i <= surface.uPoles; ++i) {
        surface.poles.push_back(D(bs->Pole(i, j)));
        if (rational) surface.weights.push_back(bs->Weight(i, j));
      }
    TColStd_Array1OfReal uk(1, bs->NbUKnots()), vk(1, bs->NbVKnots());
    TColStd_Array1OfInteger um(1, bs->NbUKnots()), vm(1, bs->NbVKnots());
    bs->UKnots(uk), bs->VKnots(vk), bs->UMultiplicities(um), bs->VMultiplicities(vm);
    surface.uKnots = Flat(uk, um);
    surface.vKnots = Flat(vk, vm);
    return true;
  });
}

}  // namespace hsa::geom::occt
