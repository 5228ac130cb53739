// Faces, loops, fins and edges of B-reps, numbered from the B-rep's own order: polygons and
// their edges, or the exact shape's faces and edges.
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include <hsa/framework/internal/objects.h>
#include "occt/kernel.h"
#include "src/brepimpl.h"

using namespace hsa::geom;

namespace {

// One edge between two points. faces holds the first two faces whose fins use it, with 0 where
// there is none. uses counts every fin. Wire edges add no fin, so their faces and uses stay 0.
struct Edge {
  DPoint3d a, b;
  int faces[2] = {0, 0};
  int uses = 0;      // fins in faces
  bool arc = false;  // the B-rep's exact arc
};

// The edges and loops of polygons are linked when first asked: a face list asked for its faces'
// materials alone (every body the export splits by material) needs none of them.
struct Topology {
  vnbrep brep;
  const hsa::geom::occt::Exact* exact = nullptr;  // kept alive by brep.exact
  // Mutable so that Linked can fill edges, loops and degenerate through a const Topology held by a
  // shared_ptr.
  mutable bool linked = false;
  mutable std::vector<Edge> edges;
  // Indexed as loops[face number - 1][loop], and loop 0 comes first from the face's outer
  // boundary. Each fin's edge is a 1-based index into edges.
  mutable std::vector<std::vector<std::vector<vnbrepfin>>> loops;  // per face, per loop
  // Same shape as loops. For polygons a loop is marked when fewer than three distinct points
  // remain. For exact shapes no loop is ever marked.
  mutable std::vector<std::vector<bool>> degenerate;
  std::vector<std::vector<int>> loopTypes;  // exact shapes: the kernel's loop types
};

using Key = std::tuple<long long, long long, long long>;

// Snaps a point to an integer grid of step tol, so points closer than about tol usually share a
// key. For example, with tol 0.001 the point (1.0004, 2, 3) becomes (1000, 2000, 3000).
Key Quantize(const DPoint3d& p, double tol) {
  return {std::llround(p.x / tol), std::llround(p.y / tol), std::llround(p.z / tol)};
}

// Consecutive repeated points dropped (the loop taken as closed when `closed`).
Loop Distinct(const Loop& l, double tol, bool closed) {
  // Example: with closed set, the loop A, A', B, C, A, where A' lies within tol of A, becomes A,
  // B, C. A' is dropped as a repeat, and the final A is dropped because it closes back onto the
  // front.
  Loop out;
  for (const auto& p : l)
    if (out.empty() || out.back().Distance(p) > tol) out.push_back(p);
  while (closed && out.size() > 1 && out.back().Distance(out.front()) <= tol) out.pop_back();
  return out;
}

// Exact shapes: faces, loops and fins as the kernel numbers them; an edge's faces from its first two fins.
bool BuildExact(Topology& t) {
  occt::ExactTopology x;
  // Any nonzero status from the kernel fails the build, and Build then falls back to the polygons.
  if (occt::Topology(*t.exact, x) != 0) return false;
  for (const auto& f : x.faces) {
    auto& loops = t.loops.emplace_back();
    auto& types = t.loopTypes.emplace_back();
    for (const auto& l : f) {
      auto& fins = loops.emplace_back();
      for (const auto& fin : l.fins) fins.push_back({fin.edge, fin.sense});
      types.push_back(l.type);
    }
    // The kernel gives no degenerate flag, so every loop of an exact face reads as not degenerate.
    t.degenerate.emplace_back(f.size(), false);
  }
  // Exact edges keep no points; their geometry is always asked of the kernel. An edge counts as
  // two uses when it has a second face (nonzero), otherwise one.
  for (const auto& faces : x.edgeFaces) t.edges.push_back(Edge{{}, {}, {faces[0], faces[1]}, faces[1] ? 2 : 1});
  return true;
}

std::shared_ptr<const Topology> Build(const vnbrep& b) {
  auto t = std::make_shared<Topology>();
  t->brep = b;
  // ExactOf is read from t->brep rather than b, so that exact points into the B-rep this Topology
  // owns.
  t->exact = ExactOf(t->brep);
  if (t->exact) {
    if (BuildExact(*t)) {
      // The exact build fills edges and loops at once, so Linked never runs its polygon pass on
      // it.
      t->linked = true;
      return t;
    }
    // On the retry ExactOf returns null, so the recursion goes at most one level deep.
    vnbrep plain = b;  // the kernel failed: the stand-in's polygons
    plain.exact.reset();
    return Build(plain);
  }
  return t;
}

// Exact loops are filled by Build, but polygon loops only by Linked. Counting the B-rep's faces
// instead lets a face list be made without linking.
size_t FaceCount(const Topology& t) { return t.exact ? t.loops.size() : t.brep.faces.size(); }

// Polygons: edges shared by the points they join, within the B-rep's tolerance, and each face's
// loops of fins.
const Topology& Linked(const Topology& topology) {
  if (topology.linked) return topology;
  // Set before the work is done. The build then runs once per Topology, and any face list or edge
  // list sharing it sees the same edge numbers.
  topology.linked = true;
  const Topology* t = &topology;
  const vnbrep& b = t->brep;
  const double tol = Tolerance(BrepRange(b));
  // Maps each pair of quantized end keys to a 1-based edge number. The lower key goes first, so
  // that p→q and q→p find the same edge.
  std::map<std::pair<Key, Key>, int> index;  // undirected, keyed low first
  // Finds or makes the edge from p to q and returns a fin for it. Example: face 1 walks p→q and
  // creates edge 5 with a = p, giving sense true. Face 2 then walks q→p, finds edge 5 and gets
  // sense false. Edge 5's faces become {1, 2}, with uses 2.
  auto use = [&](const DPoint3d& p, const DPoint3d& q, int face) {
    Key kp = Quantize(p, tol), kq = Quantize(q, tol);
    const bool forward = kp < kq;
    auto [it, fresh] = index.emplace(forward ? std::pair{kp, kq} : std::pair{kq, kp}, 0);
    if (fresh) {
      // The number is stored 1-based, matching the fin and face-list numbering, so that 0 can mean
      // "no edge".
      it->second = static_cast<int>(t->edges.size()) + 1;
      t->edges.push_back(Edge{p, q});
    }
    Edge& e = t->edges[static_cast<size_t>(it->second - 1)];
    if (face > 0) {
      // Only the first two faces are recorded, but every use is counted. hsaVNBrepFace_getLoopType
      // reads a count above 2 as non-manifold.
      if (e.uses < 2) e.faces[e.uses] = face;
      ++e.uses;
    }
    // Sense: the loop runs from the edge's first point to its second.
    return vnbrepfin{it->second, Quantize(e.a, tol) == kp};
  };
  // When non-null, each loop of each face is replaced by one closed edge on this arc, and each
  // wire by one open arc edge.
  const ArcCurve* arc = ExactArc(b);
  for (size_t f = 0; f < b.faces.size(); ++f) {
    const int number = static_cast<int>(f) + 1;
    auto& loops = t->loops.emplace_back();
    auto& bad = t->degenerate.emplace_back();
    std::vector<const Loop*> all{&b.faces[f].outer};
    for (const Loop& h : b.faces[f].holes) all.push_back(&h);
    for (const Loop* l : all) {
      auto& fins = loops.emplace_back();
      if (arc) {  // a circle sheet: one closed arc edge
        // The edge starts and ends at the arc's start angle, evaluated as in hsaVNArc_evaluate. It
        // is made fresh for each loop, so it is never shared between faces.
        t->edges.push_back(
            Edge{arc->frame.Multiply(DPoint3d{arc->r1 * std::cos(arc->start), arc->r2 * std::sin(arc->start), 0}),
                 {},
                 {number, 0},
                 1,
                 true});
        t->edges.back().b = t->edges.back().a;
        fins.push_back({static_cast<int>(t->edges.size()), true});
        bad.push_back(false);
        continue;
      }
      const Loop pts = Distinct(*l, tol, true);
      // With only two points left, the loop still gets fins p→q and q→p on the same edge, one with
      // each sense, and is flagged degenerate.
      bad.push_back(pts.size() < 3);
      for (size_t i = 0; pts.size() >= 2 && i < pts.size(); ++i)
        fins.push_back(use(pts[i], pts[(i + 1) % pts.size()], number));
    }
  }
  // Wire edges are numbered after every face edge. A wire segment that matches a face edge reuses
  // that edge without adding a fin.
  for (const Loop& w : b.wires) {
    if (arc) {
      t->edges.push_back(Edge{w.front(), w.back(), {0, 0}, 0, true});
      continue;
    }
    const Loop pts = Distinct(w, tol, false);
    // Wires are open, so n points give n−1 segments with no wrap back to the front.
    for (size_t i = 0; i + 1 < pts.size(); ++i) use(pts[i], pts[i + 1], 0);
  }
  return topology;
}

}  // namespace

struct vnbrepface {
  // A face is a shared Topology plus its 1-based number. All faces listed from one B-rep share one
  // Topology, so linking happens at most once for them.
  std::shared_ptr<const Topology> topo;
  int number = 0;
};
struct vnbrepfacelist {
  std::vector<vnbrepface> faces;
};
struct vnbrepedge {
  std::shared_ptr<const Topology> topo;
  int number = 0;
};
struct vnbrepedgelist {
  std::vector<vnbrepedge> edges;
};

namespace {

void AddFaces(vnbrepfacelist& out, const vnbrep& b) {
  auto t = Build(b);
  // Each call builds a new Topology, so face numbers restart at 1 for every B-rep added to the
  // list.
  for (size_t i = 0; i < FaceCount(*t); ++i) out.faces.push_back({t, static_cast<int>(i) + 1});
}

void AddEdges(vnbrepedgelist& out, const vnbrep& b) {
  auto t = Build(b);
  // Edges exist only after linking. Asking for the count here forces the polygon pass for this
  // B-rep.
  for (size_t i = 0; i < Linked(*t).edges.size(); ++i) out.edges.push_back({t, static_cast<int>(i) + 1});
}

const Edge* EdgeOf(const vnbrepedge* e) {
  // Returns null for a null handle or for a number outside 1..edge count. Every edge accessor
  // relies on this, and it also links the topology on first use.
  return e && e->topo && e->number >= 1 && e->number <= static_cast<int>(Linked(*e->topo).edges.size())
             ? &e->topo->edges[static_cast<size_t>(e->number - 1)]
             : nullptr;
}

const std::vector<vnbrepfin>* LoopOf(const vnbrepface* f, int loop) {
  if (!f || !f->topo || loop < 0) return nullptr;
  // loop is 0-based, with 0 as the outer loop; face->number is 1-based.
  const auto& loops = Linked(*f->topo).loops[static_cast<size_t>(f->number - 1)];
  return loop < static_cast<int>(loops.size()) ? &loops[static_cast<size_t>(loop)] : nullptr;
}

}  // namespace

StatusInt hsaVNBrep_getFaces(const vnbrep* b, vnbrepfacelist** out) {
  // On error *out is left as it was. On success the caller owns the list and releases it with
  // hsaVNBrepFaceList_free.
  if (!b || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbrepfacelist>();
  AddFaces(*l, *b);
  *out = l.release();
  return 0;
}

StatusInt hsaVNBrepList_getFaces(const vnbreplist* list, vnbrepfacelist** out) {
  if (!list || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbrepfacelist>();
  // Faces of all B-reps go into one list, each keeping its own B-rep's numbering. A later face's
  // number can therefore repeat an earlier one's.
  for (const auto& b : list->breps) AddFaces(*l, *b);
  *out = l.release();
  return 0;
}

int hsaVNBrepFaceList_getCount(const vnbrepfacelist* list) { return list ? static_cast<int>(list->faces.size()) : 0; }

vnbrepface* hsaVNBrepFaceList_getFace(vnbrepfacelist* list, int index) {
  // index is 0-based and distinct from the 1-based face number. The pointer stays valid until the
  // list is freed.
  if (!list || index < 0 || index >= static_cast<int>(list->faces.size())) return nullptr;
  return &list->faces[static_cast<size_t>(index)];
}

void hsaVNBrepFaceList_free(vnbrepfacelist** list) {
  if (!list) return;
  // *list is set to null afterwards, so a second call with the same handle deletes nothing.
  delete *list;
  *list = nullptr;
}

namespace {
const std::wstring& MaterialOf(const vnbrepface& f);

std::unique_ptr<vnbrep> SheetOf(const vnbrepface& f) {
  const vnbrep& b = f.topo->brep;
  // Symbology and placement copied member by member: copying the B-rep would copy all its faces.
  std::unique_ptr<vnbrep> s;
  occt::ExactShape face;
  if (f.topo->exact) {
    // An exact face stays exact, with its material.
    if (occt::FaceSheet(*f.topo->exact, f.number, face) != 0 || !(s = ExactBrep(std::move(face)))) return nullptr;
    for (Face& x : s->faces) x.material = MaterialOf(f);
  } else {
    s = std::make_unique<vnbrep>();
    // A polygon sheet is one copy of the source face, with its holes and material.
    s->faces = {b.faces[static_cast<size_t>(f.number - 1)]};
  }
  s->type = 2;
  s->colour = b.colour, s->style = b.style, s->weight = b.weight, s->level = b.level;
  s->userData = b.userData;
  s->hasPlacement = b.hasPlacement, s->placement = b.placement;
  // The B-rep's arc describes a sheet's outline only when the source had a single face, so the
  // flag is dropped otherwise.
  s->hasArc = b.hasArc && b.faces.size() == 1;
  s->arc = b.arc;
  return s;
}
}  // namespace

StatusInt hsaVNBrepFaceList_constructSheetBreps(const vnbrepfacelist* list, vnbreplist** out) {
  if (!list || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (const auto& f : list->faces) {
    auto s = SheetOf(f);
    // Returning here frees the sheets built so far along with l, and *out is left untouched.
    if (!s) return HSA_ERROR;
    l->breps.push_back(std::move(s));
  }
  *out = l.release();
  return 0;
}

StatusInt hsaVNBrepFace_constructSheetBreps(const vnbrepface* face, vnbreplist** out) {
  if (!face || !face->topo || !out) return HSA_ERROR;
  auto s = SheetOf(*face);
  if (!s) return HSA_ERROR;
  *out = NewList();
  (*out)->breps.push_back(std::move(s));
  return 0;
}

int hsaVNBrepFace_getNumber(const vnbrepface* face) { return face ? face->number : 0; }

StatusInt hsaVNBrepFace_getLoops(const vnbrepface* face, int* count) {
  if (!face || !face->topo || !count) return HSA_ERROR;
  *count = static_cast<int>(Linked(*face->topo).loops[static_cast<size_t>(face->number - 1)].size());
  return *count > 0 ? 0 : HSA_ERROR;
}

int hsaVNBrepFace_getLoopType(const vnbrepface* face, int loop) {
  const auto* fins = LoopOf(face, loop);
  if (!fins) return 0;
  // Exact loops return the kernel's type unchanged. The checks below apply only to polygons, in
  // order: degenerate first, then non-manifold, then outer or inner by position.
  if (face->topo->exact) return face->topo->loopTypes[static_cast<size_t>(face->number - 1)][static_cast<size_t>(loop)];
  if (face->topo->degenerate[static_cast<size_t>(face->number - 1)][static_cast<size_t>(loop)])
    return HSA_VN_LOOP_DEGENERATE;
  for (const auto& fin : *fins)
    if (face->topo->edges[static_cast<size_t>(fin.edge - 1)].uses > 2) return HSA_VN_LOOP_NONMANIFOLD;
  return loop == 0 ? HSA_VN_LOOP_OUTER : HSA_VN_LOOP_INNER;
}

StatusInt hsaVNBrepFace_getLoopFins(const vnbrepface* face, int loop, const vnbrepfin** fins, int* n) {
  // The fins stay owned by the face's Topology. They remain valid while any face or edge list
  // sharing it lives.
  const auto* l = LoopOf(face, loop);
  if (!l || !fins || !n) return HSA_ERROR;
  *fins = l->data();
  *n = static_cast<int>(l->size());
  return 0;
}

StatusInt hsaVNSolid_finGetEdge(const vnbrepfin* fin, int* edge, bool* sense) {
  if (!fin) return HSA_ERROR;
  // edge and sense may each be null and are then skipped. edge is 1-based; sense is true when the
  // loop runs from the edge's first point to its second.
  if (edge) *edge = fin->edge;
  if (sense) *sense = fin->sense;
  return 0;
}

StatusInt hsaVNBrep_getEdges(const vnbrep* b, vnbrepedgelist** out) {
  if (!b || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbrepedgelist>();
  // Numbering follows Linked's walk: face edges in face order, then wire edges. Rebuilding the
  // same B-rep therefore gives the same numbers that fins report.
  AddEdges(*l, *b);
  *out = l.release();
  return 0;
}

StatusInt hsaVNBrepList_getEdges(const vnbreplist* list, vnbrepedgelist** out) {
  if (!list || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbrepedgelist>();
  for (const auto& b : list->breps) AddEdges(*l, *b);
  *out = l.release();
  return 0;
}

StatusInt hsaVNBrepEdgeList_constructFromEdge(vnbrepedgelist** out, const vnbrep* b, int edge) {
  if (!out || !b) return HSA_ERROR;
  // A new Topology is built only to check the number. The returned list holds that Topology, and a
  // Topology is never shared between lists.
  auto t = Build(*b);
  if (edge < 1 || edge > static_cast<int>(Linked(*t).edges.size())) return HSA_ERROR;
  *out = new vnbrepedgelist{{vnbrepedge{t, edge}}};
  return 0;
}

int hsaVNBrepEdgeList_getCount(const vnbrepedgelist* list) { return list ? static_cast<int>(list->edges.size()) : 0; }

vnbrepedge* hsaVNBrepEdgeList_getBrepEdge(vnbrepedgelist* list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->edges.size())) return nullptr;
  return &list->edges[static_cast<size_t>(index)];
}

void hsaVNBrepEdgeList_free(vnbrepedgelist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

// Returns 0 both for a null handle and for a number that is out of range.
int hsaVNBrepEdge_getNumber(const vnbrepedge* edge) { return EdgeOf(edge) ? edge->number : 0; }

StatusInt hsaVNBrepEdge_getElmdscr(const vnbrepedge* edge, KCElementDescr** out) {
  const Edge* e = EdgeOf(edge);
  if (!e || !out) return HSA_ERROR;
  const vnbrep& b = edge->topo->brep;
  // Kind 3 is built as a line, 16 as an arc from the kernel's conic, and any other kind as a
  // spline. A null element from the builder becomes HSA_ERROR.
  if (edge->topo->exact) {
    occt::EdgeCurve c;
    if (occt::EdgeGeometry(*edge->topo->exact, edge->number, c) != 0) return HSA_ERROR;
    const occt::Conic& k = c.conic;
    *out = c.kind == 3    ? LineElement(b, c.a, c.b)
           : c.kind == 16 ? ArcElement(b, ArcCurve{k.frame, k.r1, k.r2, k.start, k.end})
                          : SplineElement(b, c.spline);
    return *out ? 0 : HSA_ERROR;
  }
  *out = e->arc ? ArcElement(b, b.arc) : LineElement(b, e->a, e->b);
  return 0;
}

StatusInt hsaVNBrepEdge_getFins(const vnbrepedge* edge, int* a, int* b) {
  const Edge* e = EdgeOf(edge);
  if (!e) return HSA_ERROR;
  // Face numbers are 1-based, and 0 means no face: one side of a boundary edge, or both sides of a
  // wire edge.
  if (a) *a = e->faces[0];
  if (b) *b = e->faces[1];
  return 0;
}

StatusInt hsaVNBrepEdge_getLineParameters(const vnbrepedge* edge, DPoint3d* start, DPoint3d* end) {
  const Edge* e = EdgeOf(edge);
  if (!e || e->arc) return HSA_ERROR;
  // Preset with the polygon endpoints. For exact shapes the kernel overwrites them, and any kind
  // other than 3 is rejected.
  occt::EdgeCurve c{3, e->a, e->b, {}, {}};
  if (edge->topo->exact && (occt::EdgeGeometry(*edge->topo->exact, edge->number, c) != 0 || c.kind != 3))
    return HSA_ERROR;
  if (start) *start = c.a;
  if (end) *end = c.b;
  return 0;
}

StatusInt hsaVNBrepEdge_getArcParameters(const vnbrepedge* edge, Transform* frame, double* r1, double* r2,
                                         double* start, double* end) {
  const Edge* e = EdgeOf(edge);
  if (!e) return HSA_ERROR;
  // The B-rep's own arc is the default for polygon arc edges. Exact edges replace it with the
  // kernel's conic, which must be of kind 16.
  ArcCurve a = edge->topo->brep.arc;
  if (edge->topo->exact) {
    occt::EdgeCurve c;
    if (occt::EdgeGeometry(*edge->topo->exact, edge->number, c) != 0 || c.kind != 16) return HSA_ERROR;
    a = ArcCurve{c.conic.frame, c.conic.r1, c.conic.r2, c.conic.start, c.conic.end};
  } else if (!e->arc) {
    return HSA_ERROR;
  }
  if (frame) *frame = a.frame;
  if (r1) *r1 = a.r1;
  if (r2) *r2 = a.r2;
  if (start) *start = a.start;
  if (end) *end = a.end;
  return 0;
}

// Rendering materials of faces. A face's names are its material's name alone, or no names for a
// face without one; B-reps without any material therefore read as uniform.
namespace {
// An exact face's material is that of its stand-in polygons.
const std::wstring& MaterialOf(const vnbrepface& f) {
  // A static empty string, so the returned reference never dangles when no polygon face maps to
  // the exact face.
  static const std::wstring none;
  const vnbrep& b = f.topo->brep;
  if (!f.topo->exact) return b.faces[static_cast<size_t>(f.number - 1)].material;
  // Polygon faces map to kernel faces through exactFaces. The first polygon face that maps to
  // f.number supplies the material.
  for (size_t i = 0; i < b.faces.size(); ++i)
    if (b.exactFaces[i] == f.number) return b.faces[i].material;
  return none;
}
vnwstringlist* NamesOf(const std::wstring& material) {
  // The caller owns the list. An empty material gives an empty list, not a list holding one empty
  // name.
  auto* l = new vnwstringlist;
  if (!material.empty()) l->items.push_back(material);
  return l;
}
}  // namespace

StatusInt hsaVNBrepFace_getRenderingMaterialName(const vnbrepface* face, vnwstringlist** names) {
  if (!face || !face->topo || !names) return HSA_ERROR;
  *names = NamesOf(MaterialOf(*face));
  return 0;
}

namespace {
// Whether every face's material (materialOf) is the first's; its names then in *names. No faces (a
// wire) share "no material", so callers keep such a B-rep whole.
template <class Faces, class MaterialOfFace>
bool UniformMaterial(const Faces& faces, MaterialOfFace materialOf, vnwstringlist** names) {
  static const std::wstring none;
  // With no faces, first is the empty string and the loop does not run. The result is then true
  // with an empty name list.
  const std::wstring& first = faces.empty() ? none : materialOf(faces.front());
  for (const auto& f : faces)
    if (materialOf(f) != first) return false;
  if (names) *names = NamesOf(first);
  return true;
}
}  // namespace

bool hsaVNBrepFaceList_hasUniformRenderingMaterial(const vnbrepfacelist* list, vnwstringlist** names) {
  // Cleared first, so a caller that gets false always reads null and has nothing to free.
  if (names) *names = nullptr;
  if (!list) return false;
  return UniformMaterial(
      list->faces, [](const vnbrepface& f) -> const std::wstring& { return MaterialOf(f); }, names);
}

bool hsaVNBrep_hasUniformRenderingMaterial(const vnbrep* b, vnwstringlist** names) {
  if (names) *names = nullptr;
  if (!b) return false;
  if (ExactOf(*b)) {  // the kernel's faces, as a face list numbers them
    vnbrepfacelist faces;
    // A temporary face list gives MaterialOf the kernel face numbers it maps through exactFaces.
    AddFaces(faces, *b);
    return hsaVNBrepFaceList_hasUniformRenderingMaterial(&faces, names);
  }
  // Polygons: a face list holds the B-rep's faces in order; read them without building it.
  return UniformMaterial(
      b->faces, [](const Face& f) -> const std::wstring& { return f.material; }, names);
}

StatusInt hsaVNBrep_setRenderingMaterialName(vnbrep* b, int face, const wchar_t* name) {
  // face 0 targets every face; otherwise face is 1-based.
  if (!b || face < 0 || face > FaceCount(*b)) return HSA_ERROR;
  const std::wstring m = name ? name : L"";
  const bool exact = ExactOf(*b) != nullptr;
  for (size_t i = 0; i < b->faces.size(); ++i)
    if (face == 0 || (exact ? b->exactFaces[i] == face : static_cast<int>(i) + 1 == face)) b->faces[i].material = m;
  return 0;
}
