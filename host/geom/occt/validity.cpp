// Whether a shape passes the kernel analyzer's checks, in time growing with its edges. The
// analyzer asks of each vertex, edge and loop of a face whether the face holds it by walking the
// face's sub-shapes, and of each edge of a shell how its two faces hold it by walking both faces:
// a face of thousands of edges (a slab of many round holes, cut by an opening) costs the square of
// them, several seconds a cut. Here the analyzer's own checks are made in its own order, but a
// plane face's vertices, edges and loops are checked against a face of that plane holding only
// their own loop (every check made of them there reads the face's plane, place, sense and
// tolerance alone, and the loop's own edges), and the orientation of a shell's faces is read
// through one index of their edges.
#include "occt/validity.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_Edge.hxx>
#include <BRepCheck_Face.hxx>
#include <BRepCheck_IndexedDataMapOfShapeResult.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepCheck_Solid.hxx>
#include <BRepCheck_Vertex.hxx>
#include <BRepCheck_Wire.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TFace.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

namespace hsa::geom::occt {

namespace {

// A face of more edges is checked loop by loop; below it the analyzer's square costs little.
constexpr int kManyEdges = 256;

bool IsOriented(const TopoDS_Shape& s) {
  return s.Orientation() == TopAbs_FORWARD || s.Orientation() == TopAbs_REVERSED;
}

bool HasManyEdgedFace(const TopoDS_Shape& s) {
  for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next()) {
    int edges = 0;
    for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next())
      if (++edges > kManyEdges) return true;
  }
  return false;
}

// Whether the face's vertices, edges and loops may be checked against a face of its plane holding
// their loop alone: a plane (no bounds of the face read), loops alone below it, no edge closed on
// it (a seam is looked for among all the face's edges) and no triangulation.
bool ByLoops(const TopoDS_Face& f) {
  TopLoc_Location at;
  const Handle(Geom_Surface)& surface = BRep_Tool::Surface(f, at);
  if (surface.IsNull() || surface->DynamicType() != STANDARD_TYPE(Geom_Plane) ||
      !BRep_Tool::Triangulation(f, at).IsNull())
    return false;
  for (TopoDS_Iterator it(f); it.More(); it.Next())
    if (it.Value().ShapeType() != TopAbs_WIRE) return false;
  for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next())
    if (BRep_Tool::IsClosed(TopoDS::Edge(e.Current()), f)) return false;
  return true;
}

// A face of `f`'s plane, place, sense and tolerance holding the one loop `raw` (a child of `f`
// as it is stored), so that its sub-shapes are the loop's as `f` gives them.
TopoDS_Face LoopFace(const TopoDS_Face& f, const TopoDS_Shape& raw) {
  // The face's own place of its surface: BRep_Tool gives it composed with where `f` stands, which
  // the loop face takes apart, as `f` does.
  const Handle(BRep_TFace) tf = Handle(BRep_TFace)::DownCast(f.TShape());
  BRep_Builder b;
  TopoDS_Face face;
  b.MakeFace(face, tf->Surface(), tf->Location(), tf->Tolerance());
  b.NaturalRestriction(face, tf->NaturalRestriction());
  b.Add(face, raw);
  face.Location(f.Location());
  face.Orientation(f.Orientation());
  return face;
}

// What the shell's faces' orientation answers (BRepCheck_Shell::Orientation), the shell being
// closed: each face once, and each edge held the other way by the second face that holds it (or
// as often each way by more). The faces are walked once, into an index of their edges.
BRepCheck_Status ShellOrientation(const TopoDS_Shape& shell) {
  TopTools_IndexedMapOfShape faces;
  for (TopExp_Explorer f(shell, TopAbs_FACE); f.More(); f.Next()) {
    if (faces.Contains(f.Current())) return BRepCheck_RedundantFace;
    faces.Add(f.Current());
  }
  // Edges held some way that is no sense by a face with one are not read, as closing leaves them.
  TopTools_MapOfShape avoid;
  for (int i = 1; i <= faces.Extent(); ++i)
    if (IsOriented(faces(i)))
      for (TopExp_Explorer e(faces(i), TopAbs_EDGE); e.More(); e.Next())
        if (!IsOriented(e.Current())) avoid.Add(e.Current());
  // Each edge's holdings by the faces with a sense, in the order the faces and their edges come.
  struct Holding {
    int face;
    TopAbs_Orientation sense;
  };
  NCollection_IndexedDataMap<TopoDS_Shape, std::vector<Holding>, TopTools_ShapeMapHasher> held;
  for (int i = 1; i <= faces.Extent(); ++i) {
    if (!IsOriented(faces(i))) continue;
    for (TopExp_Explorer e(faces(i), TopAbs_EDGE); e.More(); e.Next()) {
      if (avoid.Contains(e.Current())) continue;
      std::vector<Holding>* h = held.ChangeSeek(e.Current());
      if (!h) h = &held.ChangeFromIndex(held.Add(e.Current(), {}));
      h->push_back({i, e.Current().Orientation()});
    }
  }
  // The sense of the n-th holding of the edge by `face`; none where it holds it fewer times.
  const auto sense = [](const std::vector<Holding>& h, int face, int n, TopAbs_Orientation& out) {
    for (const Holding& one : h)
      if (one.face == face && n-- == 0) {
        out = one.sense;
        return true;
      }
    return false;
  };
  for (int i = 1; i <= held.Extent(); ++i) {
    if (BRep_Tool::Degenerated(TopoDS::Edge(held.FindKey(i)))) continue;
    const std::vector<Holding>& h = held(i);
    if (h.size() <= 2) {
      // Held by two faces: the second holds it the other way (a face holding it twice is a seam).
      if (h.size() == 2 && h[1].face != h[0].face) {
        TopAbs_Orientation second = TopAbs_FORWARD;
        if (h[1].sense == h[0].sense && (!sense(h, h[1].face, 1, second) || second == h[0].sense))
          return BRepCheck_BadOrientationOfSubshape;
      }
      continue;
    }
    // Held by more: as often one way as the other, a face met again read at its second holding.
    int forward = 0, other = 0;
    std::vector<int> met;
    for (const Holding& one : h) {
      const bool again = std::find(met.begin(), met.end(), one.face) != met.end();
      TopAbs_Orientation s = TopAbs_FORWARD;
      if (!sense(h, one.face, again ? 1 : 0, s)) return BRepCheck_CheckFail;
      ++(s == TopAbs_FORWARD ? forward : other);
      met.push_back(one.face);
    }
    if (forward != other) return BRepCheck_BadOrientationOfSubshape;
  }
  return BRepCheck_NoError;
}

class LoopChecker {
 public:
  explicit LoopChecker(const TopoDS_Shape& s) { Put(s); }

  bool Run(const TopoDS_Shape& s) {
    for (int i = 1; i <= results_.Extent(); ++i) {
      const TopoDS_Shape& key = results_.FindKey(i);
      const Handle(BRepCheck_Result)& r = results_.FindFromIndex(i);
      switch (key.ShapeType()) {
        case TopAbs_EDGE:
          EdgeStep(key, r);
          break;
        case TopAbs_FACE:
          FaceStep(key, r);
          break;
        case TopAbs_SOLID:
          SolidStep(key, r);
          break;
        default:
          break;
      }
    }
    return Valid(s);
  }

 private:
  // The contexts a sub-shape of a face was checked in: the face, or the face of its own loop.
  using Contexts = std::unordered_map<const BRepCheck_Result*, TopoDS_Shape>;
  // What a shell was found to be in a solid.
  using ShellStatus = std::unordered_map<const BRepCheck_Result*, BRepCheck_Status>;

  void Put(const TopoDS_Shape& s) {
    if (results_.Contains(s)) return;
    Handle(BRepCheck_Result) r;
    switch (s.ShapeType()) {
      case TopAbs_VERTEX:
        r = new BRepCheck_Vertex(TopoDS::Vertex(s));
        break;
      case TopAbs_EDGE: {
        Handle(BRepCheck_Edge) e = new BRepCheck_Edge(TopoDS::Edge(s));
        e->GeometricControls(Standard_True);
        r = e;
        break;
      }
      case TopAbs_WIRE: {
        Handle(BRepCheck_Wire) w = new BRepCheck_Wire(TopoDS::Wire(s));
        w->GeometricControls(Standard_True);
        r = w;
        break;
      }
      case TopAbs_FACE: {
        Handle(BRepCheck_Face) f = new BRepCheck_Face(TopoDS::Face(s));
        f->GeometricControls(Standard_True);
        r = f;
        break;
      }
      case TopAbs_SHELL:
        r = new BRepCheck_Shell(TopoDS::Shell(s));
        break;
      case TopAbs_SOLID:
        r = new BRepCheck_Solid(TopoDS::Solid(s));
        break;
      default:
        break;
    }
    if (!r.IsNull()) r->SetParallel(Standard_False);
    results_.Add(s, r);
    for (TopoDS_Iterator it(s); it.More(); it.Next()) Put(it.Value());
  }

  void EdgeStep(const TopoDS_Shape& edge, const Handle(BRepCheck_Result) & r) {
    try {
      OCC_CATCH_SIGNALS
      Handle(BRepCheck_Edge) e = Handle(BRepCheck_Edge)::DownCast(r);
      const BRepCheck_Status st = e->CheckPolygonOnTriangulation(TopoDS::Edge(edge));
      if (st != BRepCheck_NoError) e->SetStatus(st);
    } catch (const Standard_Failure&) {
      if (!r.IsNull()) r->SetFailStatus(edge);
    }
    TopTools_MapOfShape seen;
    for (TopExp_Explorer v(edge, TopAbs_VERTEX); v.More(); v.Next()) {
      const Handle(BRepCheck_Result)& rv = results_.FindFromKey(v.Current());
      try {
        OCC_CATCH_SIGNALS
        if (seen.Add(v.Current())) rv->InContext(edge);
      } catch (const Standard_Failure&) {
        if (!r.IsNull()) r->SetFailStatus(edge);
        if (!rv.IsNull()) {
          rv->SetFailStatus(v.Current());
          rv->SetFailStatus(edge);
        }
      }
    }
  }

  // The face's sub-shapes of one kind with the context each is checked in, in the order the face
  // gives them.
  void Each(const TopoDS_Shape& face, const std::vector<TopoDS_Shape>& loops, const std::vector<TopoDS_Shape>& faces,
            TopAbs_ShapeEnum kind, const std::function<void(const TopoDS_Shape&, const TopoDS_Shape&)>& fn) {
    if (loops.empty()) {
      for (TopExp_Explorer e(face, kind); e.More(); e.Next()) fn(e.Current(), face);
      return;
    }
    for (size_t k = 0; k < loops.size(); ++k) {
      if (kind == TopAbs_WIRE) {
        fn(loops[k], faces[k]);
        continue;
      }
      for (TopExp_Explorer e(loops[k], kind); e.More(); e.Next()) fn(e.Current(), faces[k]);
    }
  }

  // Checks `r` in `context` once for the face, as the analyzer checks a sub-shape once in a face;
  // the context it was checked in.
  const TopoDS_Shape& InContext(Contexts& done, const Handle(BRepCheck_Result) & r, const TopoDS_Shape& context) {
    auto [it, fresh] = done.try_emplace(r.get(), context);
    if (fresh) r->InContext(context);
    return it->second;
  }

  void Fail(Contexts& done, const Handle(BRepCheck_Result) & r, const TopoDS_Shape& sub, const TopoDS_Shape& context) {
    if (r.IsNull()) return;
    r->SetFailStatus(sub);
    r->SetFailStatus(done.try_emplace(r.get(), context).first->second);
  }

  static bool AnyOf(const Handle(BRepCheck_Result) & r, const TopoDS_Shape& context,
                    const std::function<bool(BRepCheck_Status)>& bad) {
    if (!r->IsStatusOnShape(context)) return false;
    for (BRepCheck_ListIteratorOfListOfStatus it(r->StatusOnShape(context)); it.More(); it.Next())
      if (bad(it.Value())) return true;
    return false;
  }

  void FaceStep(const TopoDS_Shape& face, const Handle(BRepCheck_Result) & r) {
    Contexts& done = contexts_.Of(face);
    std::vector<TopoDS_Shape> loops, faces;
    if (ByLoops(TopoDS::Face(face)))
      for (TopoDS_Iterator given(face), raw(face, Standard_False, Standard_False); given.More();
           given.Next(), raw.Next()) {
        loops.push_back(given.Value());
        faces.push_back(LoopFace(TopoDS::Face(face), raw.Value()));
      }
    TopTools_MapOfShape seen;
    Each(face, loops, faces, TopAbs_VERTEX, [&](const TopoDS_Shape& v, const TopoDS_Shape& context) {
      const Handle(BRepCheck_Result)& rv = results_.FindFromKey(v);
      try {
        OCC_CATCH_SIGNALS
        if (seen.Add(v)) InContext(done, rv, context);
      } catch (const Standard_Failure&) {
        if (!r.IsNull()) r->SetFailStatus(face);
        Fail(done, rv, v, context);
      }
    });
    bool loopsRead = true;  // every edge has a curve on the face: the loops can be read
    seen.Clear();
    Each(face, loops, faces, TopAbs_EDGE, [&](const TopoDS_Shape& e, const TopoDS_Shape& context) {
      const Handle(BRepCheck_Result)& re = results_.FindFromKey(e);
      try {
        OCC_CATCH_SIGNALS
        if (seen.Add(e)) {
          const TopoDS_Shape& in = InContext(done, re, context);
          if (loopsRead && AnyOf(re, in, [](BRepCheck_Status st) {
                return st == BRepCheck_NoCurveOnSurface || st == BRepCheck_InvalidCurveOnSurface ||
                       st == BRepCheck_InvalidRange || st == BRepCheck_InvalidCurveOnClosedSurface;
              }))
            loopsRead = false;
        }
      } catch (const Standard_Failure&) {
        if (!r.IsNull()) r->SetFailStatus(face);
        Fail(done, re, e, context);
      }
    });
    bool loopsSound = loopsRead;
    Each(face, loops, faces, TopAbs_WIRE, [&](const TopoDS_Shape& w, const TopoDS_Shape& context) {
      const Handle(BRepCheck_Result)& rw = results_.FindFromKey(w);
      try {
        OCC_CATCH_SIGNALS
        const TopoDS_Shape& in = InContext(done, rw, context);
        if (loopsSound && AnyOf(rw, in, [](BRepCheck_Status st) { return st != BRepCheck_NoError; }))
          loopsSound = false;
      } catch (const Standard_Failure&) {
        if (!r.IsNull()) r->SetFailStatus(face);
        Fail(done, rw, w, context);
      }
    });
    try {
      OCC_CATCH_SIGNALS
      Handle(BRepCheck_Face) f = Handle(BRepCheck_Face)::DownCast(r);
      if (loopsRead && loopsSound)
        f->OrientationOfWires(Standard_True);
      else
        f->SetUnorientable();
    } catch (const Standard_Failure&) {
      if (!r.IsNull()) r->SetFailStatus(face);
      Each(face, loops, faces, TopAbs_WIRE, [&](const TopoDS_Shape& w, const TopoDS_Shape& context) {
        const Handle(BRepCheck_Result)& rw = results_.FindFromKey(w);
        if (rw.IsNull()) return;
        Fail(done, rw, w, context);
        r->SetFailStatus(w);
      });
    }
  }

  void SolidStep(const TopoDS_Shape& solid, const Handle(BRepCheck_Result) & r) {
    ShellStatus& found = shells_.Of(solid);
    for (TopExp_Explorer s(solid, TopAbs_SHELL); s.More(); s.Next()) {
      const Handle(BRepCheck_Result)& rs = results_.FindFromKey(s.Current());
      auto [it, fresh] = found.try_emplace(rs.get(), BRepCheck_NoError);
      if (!fresh) continue;  // checked in this solid already
      try {
        OCC_CATCH_SIGNALS
        Handle(BRepCheck_Shell) shell = Handle(BRepCheck_Shell)::DownCast(rs);
        const BRepCheck_Status closed = shell->Closed();
        if (closed != BRepCheck_NoError)
          it->second = closed;
        else if (!shell->IsUnorientable())
          it->second = ShellOrientation(s.Current());
      } catch (const Standard_Failure&) {
        if (!r.IsNull()) r->SetFailStatus(solid);
        if (!rs.IsNull()) rs->SetFailStatus(s.Current());
        it->second = BRepCheck_CheckFail;
      }
    }
  }

  // The analyzer's reading of its checks (BRepCheck_Analyzer::IsValid): the shape's own first
  // status, its children, then the statuses of its sub-shapes in it, up to the first that was not
  // checked in it.
  bool Valid(const TopoDS_Shape& s) {
    const Handle(BRepCheck_Result)& r = results_.FindFromKey(s);
    if (!r.IsNull() && r->Status().First() != BRepCheck_NoError) return false;
    for (TopoDS_Iterator it(s); it.More(); it.Next())
      if (!Valid(it.Value())) return false;
    switch (s.ShapeType()) {
      case TopAbs_EDGE:
        return ValidSub(s, TopAbs_VERTEX);
      case TopAbs_FACE:
        return ValidSub(s, TopAbs_WIRE) && ValidSub(s, TopAbs_EDGE) && ValidSub(s, TopAbs_VERTEX);
      case TopAbs_SOLID:
        return ValidSub(s, TopAbs_SHELL);
      default:
        return true;
    }
  }

  bool ValidSub(const TopoDS_Shape& s, TopAbs_ShapeEnum kind) {
    const Contexts* done = s.ShapeType() == TopAbs_FACE ? contexts_.Find(s) : nullptr;
    const ShellStatus* found = s.ShapeType() == TopAbs_SOLID ? shells_.Find(s) : nullptr;
    for (TopExp_Explorer e(s, kind); e.More(); e.Next()) {
      const Handle(BRepCheck_Result)& r = results_.FindFromKey(e.Current());
      if (s.ShapeType() == TopAbs_SOLID) {
        const auto it = found ? found->find(r.get()) : ShellStatus::const_iterator();
        if (!found || it == found->end()) break;
        if (it->second != BRepCheck_NoError) return false;
        continue;
      }
      const TopoDS_Shape* context = &s;
      if (s.ShapeType() == TopAbs_FACE) {
        const auto it = done ? done->find(r.get()) : Contexts::const_iterator();
        context = done && it != done->end() ? &it->second : nullptr;
      }
      if (!context || !r->IsStatusOnShape(*context)) break;
      if (AnyOf(r, *context, [](BRepCheck_Status st) { return st != BRepCheck_NoError; })) return false;
    }
    return true;
  }

  // The records of a face or solid, kept per shape as the analyzer keys its statuses: itself,
  // where it is, whatever its sense.
  template <class T>
  class PerShape {
   public:
    T& Of(const TopoDS_Shape& s) {
      if (const int* i = index_.Seek(s)) return records_[static_cast<size_t>(*i)];
      index_.Bind(s, static_cast<int>(records_.size()));
      return records_.emplace_back();
    }
    const T* Find(const TopoDS_Shape& s) const {
      const int* i = index_.Seek(s);
      return i ? &records_[static_cast<size_t>(*i)] : nullptr;
    }

   private:
    TopTools_DataMapOfShapeInteger index_;
    std::deque<T> records_;
  };

  BRepCheck_IndexedDataMapOfShapeResult results_;
  PerShape<Contexts> contexts_;
  PerShape<ShellStatus> shells_;
};

}  // namespace

bool ValidByLoops(const TopoDS_Shape& s) {
  if (s.IsNull()) return false;
  LoopChecker checker(s);
  return checker.Run(s);
}

bool Valid(const TopoDS_Shape& s) {
  // A null shape goes to the analyzer too, which refuses it as it always did.
  if (s.IsNull() || !HasManyEdgedFace(s)) return BRepCheck_Analyzer(s).IsValid();
  return ValidByLoops(s);
}

}  // namespace hsa::geom::occt
