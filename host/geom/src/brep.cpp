// B-rep lists and B-reps: construction, list handling, queries, single B-reps, sewing.
#include <hsa/framework/types.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

#include "core/arcs.h"
#include "occt/kernel.h"
#include "src/brepimpl.h"
#include "src/clip2d.h"

using namespace hsa::geom;

namespace hsa::geom {

// The tolerance follows the larger diagonal of the two ranges, with an empty range counting as
// zero, and never drops below 1e-9. For example, diagonals of 100 and 40 give 1e-4, and two empty
// ranges give 1e-9.
double Tolerance(const DRange3d& a, const DRange3d& b) {
  double d = std::max(a.IsEmpty() ? 0 : a.DiagonalDistance(), b.IsEmpty() ? 0 : b.DiagonalDistance());
  return std::max(1e-6 * d, 1e-9);
}

// Only the outer loops are read, so hole points never widen the range.
DRange3d FacesRange(const std::vector<Face>& faces) {
  DRange3d r = DRange3d::Empty();
  for (const Face& f : faces) r.Extend(LoopRange(f.outer));
  return r;
}

// Wire points are added on top of the face range, so a wire-only B-rep still has a range.
DRange3d BrepRange(const vnbrep& b) {
  DRange3d r = FacesRange(b.faces);
  for (const Loop& w : b.wires) r.Extend(LoopRange(w));
  return r;
}

DRange3d ListRange(const vnbreplist& l) {
  DRange3d r = DRange3d::Empty();
  for (const auto& b : l.breps) r.Extend(BrepRange(*b));
  return r;
}

// The caller owns the new list and releases it through hsaVNBrepList_free, or hands it on through
// hsaVNBrepList_append.
vnbreplist* NewList() { return new vnbreplist; }

namespace {
// Only the four symbology fields are filled. The returned B-rep serves as a carrier that
// CopySymbology later reads from.
vnbrep SymbologyOf(int colour, int style, int weight, uint32_t level) {
  vnbrep b;
  b.colour = colour, b.style = style, b.weight = weight, b.level = level;
  return b;
}
void CopySymbology(const vnbrep& from, vnbrep& to) {
  to.colour = from.colour, to.style = from.style, to.weight = from.weight, to.level = from.level;
}
}  // namespace

// Type 1 marks a solid. The faces are taken as they are, with no check that they close.
std::unique_ptr<vnbrep> SolidOf(std::vector<Face> faces) {
  auto b = std::make_unique<vnbrep>();
  b->type = 1;
  b->faces = std::move(faces);
  return b;
}

namespace {
// FNV-1a over the stand-in's coordinates: any operation that changes the polygons in place
// (reversal, merging, editing) leaves the exact shape behind.
uint64_t StandInStamp(const vnbrep& b) {
  // The hash is seeded and then mixes every value one byte at a time, low byte first.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) {
    for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
  };
  auto loop = [&](const Loop& l) {
    // The point count is mixed in before the points. Two loops that split the same coordinates at
    // a different place therefore hash differently.
    mix(l.size());
    for (const auto& p : l)
      for (double c : {p.x, p.y, p.z}) {
        uint64_t bits;
        // Coordinates are hashed by their bit pattern rather than their value, so any change to a
        // stored double changes the hash.
        std::memcpy(&bits, &c, sizeof bits);
        mix(bits);
      }
  };
  // Face, hole and wire counts are mixed in as well, so moving a loop from one face or list to
  // another changes the hash.
  mix(b.faces.size());
  for (const Face& f : b.faces) {
    loop(f.outer);
    mix(f.holes.size());
    for (const Loop& l : f.holes) loop(l);
  }
  mix(b.wires.size());
  for (const Loop& w : b.wires) loop(w);
  return h;
}

// This is the angular deflection handed to Tessellate when ExactBrep builds polygons from a kernel
// shape.
constexpr double kStandInAngle = 5 * M_PI / 180;
}  // namespace

// The exact shape counts only when it was attached as a full shape rather than for measuring, when
// it maps one source entry to each polygon face, and when the polygons still hash to the stamp
// taken at attachment. Any edit to the polygons changes the hash, so this returns null and callers
// fall back to the polygons.
const occt::Exact* ExactOf(const vnbrep& b) {
  return b.exact && !b.measureOnly && b.exactFaces.size() == b.faces.size() && StandInStamp(b) == b.exactStamp
             ? b.exact.get()
             : nullptr;
}

const occt::Exact* MeasureOf(const vnbrep& b) {
  // This check is looser than ExactOf's. A measure-only attachment with an empty face map also
  // passes, but the stamp must still match the current polygons.
  if (!b.exact || (b.exactFaces.size() != b.faces.size() && !(b.measureOnly && b.exactFaces.empty()))) return nullptr;
  return StandInStamp(b) == b.exactStamp ? b.exact.get() : nullptr;
}

// The chord is reported only while it is positive and the measuring shape is still valid.
// Otherwise the result is zero.
double RuledChord(const vnbrep& b) { return b.ruledChord > 0 && MeasureOf(b) ? b.ruledChord : 0; }

// The stamp is taken from the polygons as they stand now. Call this only after the faces are
// final, because any later edit detaches the measure.
void AttachMeasure(vnbrep& b, std::shared_ptr<const occt::Exact> shape, std::vector<int> faces) {
  b.exact = std::move(shape);
  b.exactFaces = std::move(faces);
  b.measureOnly = true;
  b.exactStamp = StandInStamp(b);
}

int FaceCount(const vnbrep& b) {
  // A valid exact shape reports the kernel's face count, which can differ from the number of
  // polygon faces.
  const occt::Exact* e = ExactOf(b);
  return e ? occt::ExactFaceCount(*e) : static_cast<int>(b.faces.size());
}

std::unique_ptr<vnbrep> ExactBrep(std::shared_ptr<const occt::Exact> e) {
  // The deflection scales with the shape's diagonal; a diagonal of 10 gives kStandInDeflection *
  // 10. The function returns null when the shape is null, when its range or tessellation fails, or
  // when tessellation yields no faces.
  DRange3d r;
  occt::Facets facets;
  if (!e || occt::ExactRange(*e, r) != 0 ||
      occt::Tessellate(*e, kStandInDeflection * std::max(r.DiagonalDistance(), 1e-9), kStandInAngle, facets) != 0 ||
      facets.faces.empty())
    return nullptr;
  auto b = std::make_unique<vnbrep>();
  b->type = occt::ExactType(*e);
  b->faces = std::move(facets.faces);
  b->exactFaces = std::move(facets.source);
  b->exact = std::move(e);
  // The stamp is computed only after the faces have been moved in, so ExactOf accepts the new
  // B-rep.
  b->exactStamp = StandInStamp(*b);
  return b;
}

}  // namespace hsa::geom

namespace {

using Key = std::tuple<long long, long long, long long>;

// Components tests the capacity of its hash table against twice this count, that is 8192 slots, in
// the predicate it passes to ScratchTrim.
constexpr size_t kKeptVertices = 4096;  // room for more is not kept past the call (a large mesh)

[[gnu::always_inline]] inline Key Quantize(const DPoint3d& p, double tol) {
  // VertexKey's triple is repacked as a tuple so that keys can be compared, sorted and
  // binary-searched as whole values.
  const auto [x, y, z] = VertexKey(p, tol);
  return {x, y, z};
}

// Whether every directed edge of the cleaned loops, split at each of their vertices lying along it
// within tol (a face split where something meets it, its neighbour left whole), is met once by its
// reverse. The vertices are searched by x.
bool IsClosedAcrossSplitEdges(const std::vector<Loop>& loops, double tol) {
  // All vertices from every loop go into one pool, sorted by x. The candidates for each edge then
  // form a contiguous run found by binary search.
  std::vector<DPoint3d> vertices;
  for (const Loop& l : loops) vertices.insert(vertices.end(), l.begin(), l.end());
  std::sort(vertices.begin(), vertices.end(), [](const DPoint3d& a, const DPoint3d& b) { return a.x < b.x; });
  std::vector<std::pair<Key, Key>> edges;
  std::vector<std::pair<double, DPoint3d>> along;
  for (const Loop& l : loops)
    for (size_t i = 0; i < l.size(); ++i) {
      const DPoint3d& a = l[i];
      const DPoint3d& b = l[(i + 1) % l.size()];
      const DVec3d ab = Sub(b, a);
      const double length = ab.Magnitude();
      along.clear();
      const auto first = std::lower_bound(vertices.begin(), vertices.end(), std::min(a.x, b.x) - tol,
                                          [](const DPoint3d& p, double x) { return p.x < x; });
      // Edges no longer than tol are not searched. The scan stops once x passes the larger end's x
      // plus tol.
      for (auto p = first; length > tol && p != vertices.end() && p->x <= std::max(a.x, b.x) + tol; ++p) {
        // t is the distance from a along the edge. Trace: for the edge (0,0,0)-(2,0,0) and a
        // neighbour's vertex (1,0,0), t = 1 and the perpendicular distance is 0, so the edge is
        // split into 0→1 and 1→2. These match the neighbour's two reversed edges.
        const double t = Dot(Sub(*p, a), ab) / length;
        // Points within tol of either end are excluded, so the edge's own endpoints never split
        // it.
        if (t > tol && t < length - tol && Cross(ab, Sub(*p, a)).Magnitude() / length <= tol) along.emplace_back(t, *p);
      }
      std::sort(along.begin(), along.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
      Key from = Quantize(a, tol);
      for (const auto& [t, p] : along)
        if (const Key k = Quantize(p, tol); k != from) edges.emplace_back(std::exchange(from, k), k);
      if (const Key to = Quantize(b, tol); to != from) edges.emplace_back(from, to);
    }
  // A set of loops that produces no edges at all does not count as closed.
  if (edges.empty()) return false;
  std::sort(edges.begin(), edges.end());
  // A directed edge that appears twice means two faces run along it the same way, so the surface
  // cannot be consistently oriented.
  if (std::adjacent_find(edges.begin(), edges.end()) != edges.end()) return false;
  // Every directed edge needs its reverse in the sorted list, found by binary search.
  return std::all_of(edges.begin(), edges.end(), [&](const std::pair<Key, Key>& e) {
    return std::binary_search(edges.begin(), edges.end(), std::pair<Key, Key>{e.second, e.first});
  });
}

// Faces forming a closed, consistently oriented surface: every directed edge met once by its reverse,
// or so once edges are split where a vertex of the surface lies along them.
bool IsClosedOriented(const std::vector<Face>& faces, double tol) {
  // The directed edges sorted (one allocation, not a tree node per edge), each vertex quantized once.
  size_t count = 0;
  // Total vertex count, so the edge and key buffers are each allocated once.
  for (const Face& f : faces) {
    count += f.outer.size();
    for (const auto& h : f.holes) count += h.size();
  }
  std::vector<std::pair<Key, Key>> edges;
  std::vector<Key> keys;
  edges.reserve(count);
  keys.reserve(count);
  // Each vertex is quantized once per loop. Edge i runs from key i to key i+1, and the last edge
  // wraps back to key 0.
  auto addLoop = [&](const Loop& l) {
    keys.clear();
    for (const DPoint3d& p : l) keys.push_back(Quantize(p, tol));
    for (size_t i = 0; i < keys.size(); ++i) edges.emplace_back(keys[i], keys[(i + 1) % keys.size()]);
  };
  Loop cleaned;
  for (const Face& f : faces) {
    // The cleaning form that writes into a buffer reuses cleaned for every loop, so the loop is
    // added at once before the buffer is overwritten.
    CleanLoop(f.outer, tol, cleaned);
    addLoop(cleaned);
    for (const auto& h : f.holes) {
      CleanLoop(h, tol, cleaned);
      addLoop(cleaned);
    }
  }
  if (edges.empty()) return false;
  std::sort(edges.begin(), edges.end());
  // Fast path: no duplicated directed edge, and each edge has its reverse.
  if (std::adjacent_find(edges.begin(), edges.end()) == edges.end() &&
      std::all_of(edges.begin(), edges.end(), [&](const std::pair<Key, Key>& e) {
        return std::binary_search(edges.begin(), edges.end(), std::pair<Key, Key>{e.second, e.first});
      }))
    return true;
  // Only a surface that is not closed as it stands pays for the search along its edges.
  std::vector<Loop> loops;
  // The loops are cleaned again into separate storage, because the shared buffer above held only
  // one loop at a time.
  for (const Face& f : faces) {
    loops.push_back(CleanLoop(f.outer, tol));
    for (const auto& h : f.holes) loops.push_back(CleanLoop(h, tol));
  }
  return IsClosedAcrossSplitEdges(loops, tol);
}

}  // namespace

// Groups of faces connected through shared vertices, in face order of their first member.
namespace hsa::geom {
// The table is never cleared. A slot counts as empty when its call number differs from this
// call's, and since every call increments the counter first, slots that are zero-filled or left
// from earlier calls always read as empty.
std::vector<std::vector<size_t>> Components(const std::vector<Face>& faces, double tol) {
  // Every vertex's quantized key goes into a hash table holding the first face met with it; a
  // face meeting a key already there is joined to that face (no sort of all the vertices).
  struct Slot {
    Key key;
    size_t face = 0;
    uint64_t call = 0;  // the call that filled it: a slot of an earlier one is empty
  };
  constexpr size_t kNone = static_cast<size_t>(-1);
  // The work lists, kept per thread for the next body (a wall's faces are grouped per body built).
  struct Scratch {
    std::vector<Slot> table;
    uint64_t calls = 0;
    std::vector<size_t> parent, slot, sizes;
  };
  Scratch& work = ThreadScratch<Scratch>();
  // ScratchTrim receives a predicate that reports a table over 8192 slots. That predicate is how a
  // large mesh's table is kept from persisting.
  const ScratchTrim trim{work, [](const Scratch& w) { return w.table.capacity() > 2 * kKeptVertices; }};
  size_t count = 0;
  for (const Face& f : faces) {
    count += f.outer.size();
    for (const auto& h : f.holes) count += h.size();
  }
  // The room is a power of two, at least 16 and at least twice the vertex count, so masking
  // replaces modulo and at least half the slots stay free. For example, 100 vertices give 256
  // slots and a mask of 255.
  size_t room = 16;
  while (room < 2 * count) room *= 2;
  std::vector<Slot>& table = work.table;
  // The table only grows. Slots added by resize carry call 0, which no live call number equals.
  if (table.size() < room) table.resize(room);
  const size_t mask = room - 1;
  const uint64_t call = ++work.calls;
  std::vector<size_t>& parent = work.parent;
  parent.resize(faces.size());
  std::iota(parent.begin(), parent.end(), 0);
  // find uses path halving: each step links a node to its grandparent.
  auto find = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  auto add = [&](const DPoint3d& p, size_t face) {
    const Key key = Quantize(p, tol);
    const auto& [x, y, z] = key;
    const uint64_t mixed = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                           static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                           static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
    // This is linear probing. It always ends, because fewer vertices exist than half the slots, so
    // an empty slot is reachable.
    for (size_t at = (mixed ^ (mixed >> 29)) & mask;; at = (at + 1) & mask) {
      Slot& s = table[at];
      if (s.call != call) {
        s = {key, face, call};
        return;
      }
      if (s.key == key) {
        // The root of the current face is linked under the root of the first face that carried
        // this key. Faces sharing any quantized vertex end up in one set.
        parent[find(face)] = find(s.face);
        return;
      }
    }
  };
  for (size_t i = 0; i < faces.size(); ++i) {
    for (const auto& p : faces[i].outer) add(p, i);
    for (const auto& h : faces[i].holes)
      for (const auto& p : h) add(p, i);
  }
  // Groups in the order of their first face, each face in order, each made at its size.
  std::vector<size_t>&slot = work.slot, &sizes = work.sizes;
  // slot is indexed by set root and holds that set's group number. Groups are numbered in the
  // order their lowest-indexed face is met.
  slot.assign(faces.size(), kNone);
  sizes.clear();
  for (size_t i = 0; i < faces.size(); ++i) {
    size_t& s = slot[find(i)];
    if (s == kNone) {
      s = sizes.size();
      sizes.push_back(0);
    }
    ++sizes[s];
  }
  // Each group is reserved at its counted size before filling. No faces give an empty result.
  std::vector<std::vector<size_t>> out(sizes.size());
  for (size_t g = 0; g < sizes.size(); ++g) out[g].reserve(sizes[g]);
  for (size_t i = 0; i < faces.size(); ++i) out[slot[find(i)]].push_back(i);
  return out;
}

}  // namespace hsa::geom

namespace {

DPoint3d LowestVertex(const vnbrep& b) {
  // The minimum is lexicographic in x, then y, then z, over outer loops and wires only. A B-rep
  // with no such points returns the 1e300 triple and so sorts after all others.
  DPoint3d best{1e300, 1e300, 1e300};
  auto less = [](const DPoint3d& a, const DPoint3d& c) { return std::tie(a.x, a.y, a.z) < std::tie(c.x, c.y, c.z); };
  for (const Face& f : b.faces)
    for (const auto& p : f.outer)
      if (less(p, best)) best = p;
  for (const Loop& w : b.wires)
    for (const auto& p : w)
      if (less(p, best)) best = p;
  return best;
}

// An arc wire or a circle sheet by its exact curve: circles in own code, ellipses by the kernel.
StatusInt ArcMass(const vnbrep& b, const ArcCurve& a, double& first, double& second, DPoint3d& c) {
  // Type 2 is measured as a region and any other type as a curve. For a region, first and second
  // both receive the region's measure, and for a curve second stays zero.
  const bool region = b.type == 2;
  second = 0;
  if (CircleMeasure(a.frame, a.r1, a.r2, a.start, a.end, region, first, c)) {
    if (region) second = first;
    return 0;
  }
  occt::PieceLoop loop(1);
  loop[0].kind = 1;
  loop[0].conic = occt::Conic{a.frame, a.r1, a.r2, a.start, a.end};
  // An arc short of a full turn, by 1e-12 or more, is closed with a straight piece for a region.
  // This reads faces[0]'s outer loop, so that loop must exist and be non-empty.
  if (region && std::fabs(a.end - a.start) < 2 * M_PI - 1e-12) {  // an open arc's region is closed by its chord
    occt::Piece chord;
    chord.points = {b.faces[0].outer.back(), b.faces[0].outer.front()};
    loop.push_back(chord);
  }
  occt::ExactShape shape;
  // The kind code given to PieceShape follows region: 2 for a region, 3 for a curve.
  if (occt::PieceShape({loop}, region ? 2 : 3, DVec3d{}, shape) != 0) return HSA_ERROR;
  return occt::ExactMass(*shape, first, second, c) == 0 ? 0 : HSA_ERROR;
}

// The last one-face sheet measured on this thread and its measure: the openings of copied elements
// measure the same tool again and again. Known by the bits of its range and loops, so the measure
// is the one worked out.
struct LastSheetMass {
  // The last one-face sheet's loops and range are stored bit for bit along with their mass
  // properties, one per thread.
  Loop outer;
  std::vector<Loop> holes;
  DRange3d own;
  MassProps mp;
  bool set = false;
};
// Longer loops are measured each time and never stored. IsRectangleLoop uses the same limit.
constexpr size_t kKeptLoopPoints = 64;  // the most points a kept answer keeps

bool SameBits(const Loop& a, const Loop& b) {
  // Points are compared bit by bit with memcmp rather than by value, so a hit means the input is
  // identical to the stored one.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

bool IsLastSheet(const LastSheetMass& last, const Face& f, const DRange3d& own) {
  // The range is also compared bit by bit, since the measuring tolerance is derived from it.
  return last.set && std::memcmp(&last.own, &own, sizeof own) == 0 && SameBits(last.outer, f.outer) &&
         last.holes.size() == f.holes.size() &&
         std::equal(f.holes.begin(), f.holes.end(), last.holes.begin(), SameBits);
}

// A solid's (1) or sheet's (2) polygons measured within the tolerance of their range `own`.
StatusInt PolygonalMass(const std::vector<Face>& faces, int type, const DRange3d& own, double& first, double& second,
                        DPoint3d& c, double& weight) {
  MassProps mp;
  size_t points = 0;
  // Only a sheet with exactly one face counts points. Solids and multi-face sheets leave points at
  // zero and skip the stored answer.
  if (type == 2 && faces.size() == 1) {
    points = faces[0].outer.size();
    for (const Loop& h : faces[0].holes) points += h.size();
  }
  LastSheetMass* last = points > 0 && points <= kKeptLoopPoints ? &ThreadScratch<LastSheetMass>() : nullptr;
  if (last && IsLastSheet(*last, faces[0], own)) {
    mp = last->mp;
  } else {
    // On failure the stored answer is left unchanged, so a failed input is never recorded.
    if (!FaceMassProps(faces, mp, Tolerance(own))) return HSA_ERROR;
    if (last) {
      last->outer = faces[0].outer;
      last->holes = faces[0].holes;
      last->own = own;
      last->mp = mp;
      last->set = true;
    }
  }
  // Solids report volume and surface area and weigh their centroid by volume. Sheets report area
  // twice and weigh by area.
  if (type == 1) {
    first = mp.volume;
    second = mp.area;
    c = mp.volumeCentroid;
    weight = mp.volume;
  } else {
    first = second = mp.area;
    c = mp.areaCentroid;
    weight = mp.area;
  }
  return 0;
}

// `range`: the B-rep's range too, when asked (polygonal ones measure with it).
StatusInt BrepMass(const vnbrep& b, double& first, double& second, DPoint3d& c, double& weight,
                   DRange3d* range = nullptr) {
  // The precedence is a valid measuring shape first, then an exact arc, then wires, then polygons.
  // In the first two cases the weight is the first measure.
  if (const occt::Exact* e = MeasureOf(b)) {
    if (range) *range = BrepRange(b);
    if (occt::ExactMass(*e, first, second, c) != 0) return HSA_ERROR;
    weight = first;
    return 0;
  }
  if (const ArcCurve* a = ExactArc(b)) {
    if (range) *range = BrepRange(b);
    if (ArcMass(b, *a, first, second, c) != 0) return HSA_ERROR;
    weight = first;
    return 0;
  }
  const DRange3d own = BrepRange(b);
  if (range) *range = own;
  // Wires use total segment length, with each segment's midpoint weighted by its length. Trace:
  // (0,0,0)-(2,0,0) gives length 2 and centroid (1,0,0). No closing segment is added, and zero
  // length gives the origin.
  if (b.type == 3) {
    first = 0;
    DVec3d m{};
    for (const Loop& w : b.wires)
      for (size_t i = 0; i + 1 < w.size(); ++i) {
        double len = w[i].Distance(w[i + 1]);
        first += len;
        m = {m.x + len * (w[i].x + w[i + 1].x) / 2, m.y + len * (w[i].y + w[i + 1].y) / 2,
             m.z + len * (w[i].z + w[i + 1].z) / 2};
      }
    second = 0;
    c = first > 0 ? DPoint3d{m.x / first, m.y / first, m.z / first} : DPoint3d{};
    weight = first;
    return 0;
  }
  return PolygonalMass(b.faces, b.type, own, first, second, c, weight);
}

}  // namespace

namespace hsa::geom {
// Only type 1 B-reps become kernel solids. Sheets and wires add nothing to the operand.
occt::Operand OperandOf(const vnbreplist& l) {
  occt::Operand o;
  for (const auto& b : l.breps)
    if (b->type == 1) o.push_back(occt::Solid{false, b->faces, {}, {}, {}});
  return o;
}

int CommonType(const vnbreplist* l) {
  // Returns 0 for null, empty or mixed lists, which every caller treats as an error.
  if (!l || l->breps.empty()) return 0;
  int t = l->breps[0]->type;
  for (const auto& b : l->breps)
    if (b->type != t) return 0;
  return t;
}

// Common plane of all faces of the sheets of both lists.
bool CommonPlane(std::initializer_list<const vnbreplist*> lists, double tol, Transform& frame) {
  // The first face fixes the normal and origin. Each later face must be parallel within 1e-7, and
  // facing the opposite way passes because the cross product is zero. Each of its outer points
  // must also lie within tol of the plane. Hole points are not tested.
  bool have = false;
  DVec3d n{};
  DPoint3d o{};
  for (const auto* l : lists)
    for (const auto& b : l->breps)
      for (const Face& f : b->faces) {
        DVec3d fn = FaceNormal(f);
        if (fn.Magnitude() == 0) return false;
        if (!have) {
          n = fn;
          o = f.outer[0];
          have = true;
          continue;
        }
        if (Cross(n, fn).Magnitude() > 1e-7) return false;
        for (const auto& p : f.outer)
          if (std::fabs(Dot(Sub(p, o), n)) > tol) return false;
      }
  // Lists without a single face have no plane.
  if (!have) return false;
  frame = PlaneFrame(o, n);
  return true;
}

std::vector<Face> AllFaces(const vnbreplist& l) {
  std::vector<Face> out;
  for (const auto& b : l.breps) out.insert(out.end(), b->faces.begin(), b->faces.end());
  return out;
}

std::unique_ptr<vnbrep> SheetOf(Face face) {
  // Type 2 marks a sheet, and each face passed in becomes its own single-face sheet.
  auto b = std::make_unique<vnbrep>();
  b->type = 2;
  b->faces.push_back(std::move(face));
  return b;
}

vnbreplist* SheetsOf(std::vector<Face> faces) {
  auto* out = NewList();
  for (auto& f : faces) out->breps.push_back(SheetOf(std::move(f)));
  return out;
}
}  // namespace hsa::geom

// --- construction ---

StatusInt hsaVNBrepList_constructRectangle(vnbreplist** out, double w, double h) {
  // Written as !(w > 0), the check also rejects NaN. The corners run counterclockwise in the xy
  // plane from the origin.
  if (!out || !(w > 0) || !(h > 0)) return HSA_ERROR;
  // The face made in place: a list of faces would be copied out of its initializer.
  *out = NewList();
  (*out)->breps.push_back(SheetOf(Face{{{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}}, {}, 0}));
  return 0;
}

StatusInt hsaVNBrepList_constructSlab(vnbreplist** out, const DRange3d* r) {
  // Each axis needs a positive extent, so a flat or degenerate range is refused.
  if (!out || !r || r->IsEmpty() || r->high.x - r->low.x <= 0 || r->high.y - r->low.y <= 0 || r->high.z - r->low.z <= 0)
    return HSA_ERROR;
  *out = NewList();
  (*out)->breps.push_back(SolidOf(BoxFaces(*r)));
  return 0;
}

StatusInt hsaVNBrepList_constructFromPolyList(vnbreplist** out, vnpolylist** polys, int) {
  // After these checks the polygon list is consumed: its faces are moved out and the list is
  // deleted and set to null. On an early error it is left untouched.
  if (!out || !polys || !*polys || (*polys)->polys.empty()) return HSA_ERROR;
  // The new B-reps take the polygons' symbology (a list of one body's polygons shares one).
  const vnpoly& first = (*polys)->polys.front();
  const vnbrep symbology = SymbologyOf(first.colour, first.style, first.weight, first.level);
  std::vector<Face> faces;
  for (auto& p : (*polys)->polys) faces.push_back(std::move(p.face));
  delete *polys;
  *polys = nullptr;
  const DRange3d r = FacesRange(faces);
  const double tol = Tolerance(r);
  auto* list = NewList();
  // A closed, consistently oriented set becomes one solid. A negative signed volume, measured from
  // the range's low corner, means the faces point inward, so every loop is reversed.
  if (IsClosedOriented(faces, tol)) {
    if (SignedVolume(faces, r.low) < 0)
      for (Face& f : faces) {
        std::reverse(f.outer.begin(), f.outer.end());
        for (auto& h : f.holes) std::reverse(h.begin(), h.end());
      }
    list->breps.push_back(SolidOf(std::move(faces)));
  } else {
    // One face is one component.
    const std::vector<std::vector<size_t>> groups =
        faces.size() == 1 ? std::vector<std::vector<size_t>>{{0}} : Components(faces, tol);
    for (const auto& group : groups) {
      auto b = std::make_unique<vnbrep>();
      b->type = 2;
      for (size_t i : group) b->faces.push_back(faces[i]);
      list->breps.push_back(std::move(b));
    }
  }
  // Every resulting B-rep takes the first polygon's symbology.
  for (auto& b : list->breps) CopySymbology(symbology, *b);
  *out = list;
  return 0;
}

StatusInt hsaVNBrepList_constructFromPolyListPlanar(vnbreplist** out, const vnpolylist* polys, double, double) {
  // The input list is only read: faces are copied, not moved.
  if (!out || !polys || polys->polys.empty()) return HSA_ERROR;
  std::vector<Face> faces;
  DRange3d r = DRange3d::Empty();
  for (const auto& p : polys->polys) {
    faces.push_back(p.face);
    r.Extend(LoopRange(p.face.outer));
  }
  // A temporary one-B-rep list lets CommonPlane test the faces together.
  vnbreplist tmp;
  tmp.breps.push_back(std::make_unique<vnbrep>());
  tmp.breps[0]->faces = faces;
  Transform frame;
  if (!CommonPlane({&tmp}, Tolerance(r), frame)) return HSA_ERROR;
  std::vector<Face> res;
  // The clip runs in the common plane's frame with an empty second set. Failure or an empty result
  // is an error, and each result face becomes its own sheet.
  if (!Clip2d(faces, {}, 0, true, frame, Tolerance(r), res) || res.empty()) return HSA_ERROR;
  *out = SheetsOf(std::move(res));
  return 0;
}

StatusInt hsaVNBrepList_constructFromLineStringList(vnbreplist** out, const DPoint3d* points, int n) {
  // At least two points are required. They are copied into one open wire of type 3.
  if (!out || !points || n < 2) return HSA_ERROR;
  auto b = std::make_unique<vnbrep>();
  b->type = 3;
  b->wires.emplace_back(points, points + n);
  *out = NewList();
  (*out)->breps.push_back(std::move(b));
  return 0;
}

// --- list handling ---

int hsaVNBrepList_getCount(const vnbreplist* l) { return l ? static_cast<int>(l->breps.size()) : 0; }

vnbrep* hsaVNBrepList_getBrep(vnbreplist* l, int i) {
  // Out-of-range indices, negative ones included, give null.
  if (!l || i < 0 || i >= static_cast<int>(l->breps.size())) return nullptr;
  return l->breps[static_cast<size_t>(i)].get();
}

vnbrep* hsaVNBrepList_getNext(vnbreplist* l, vnbrep* b) {
  // A null b yields the first B-rep. Passing the last B-rep, or one not in the list, yields null.
  // Each call searches from the start, so walking a whole list costs quadratic time.
  if (!l || l->breps.empty()) return nullptr;
  if (!b) return l->breps[0].get();
  for (size_t i = 0; i + 1 < l->breps.size(); ++i)
    if (l->breps[i].get() == b) return l->breps[i + 1].get();
  return nullptr;
}

int hsaVNBrepList_getFaceCount(const vnbreplist* l) {
  // B-reps with a valid exact shape contribute the kernel's face count.
  int n = 0;
  if (l)
    for (const auto& b : l->breps) n += FaceCount(*b);
  return n;
}

StatusInt hsaVNBrepList_append(vnbreplist* l, vnbreplist** other) {
  // Appending a list to itself is refused, since deleting *other would then destroy l. On success
  // *other is deleted and set to null.
  if (!l || !other || !*other || l == *other) return HSA_ERROR;
  for (auto& b : (*other)->breps) l->breps.push_back(std::move(b));
  delete *other;
  *other = nullptr;
  return 0;
}

void hsaVNBrepList_free(vnbreplist** l) {
  if (!l) return;
  delete *l;
  *l = nullptr;
}

StatusInt hsaVNBrepList_duplicate(vnbreplist** out, const vnbreplist* l) {
  if (!out || !l) return HSA_ERROR;
  auto* d = NewList();
  // Each B-rep is copy-constructed into a new list owned by the caller.
  for (const auto& b : l->breps) d->breps.push_back(std::make_unique<vnbrep>(*b));
  *out = d;
  return 0;
}

namespace {
// Whether the matrix turns, mirrors and moves only: its columns orthonormal.
bool IsMotion(const Transform& t) {
  // Only the 3x3 part is tested, and the translation is ignored. Each pair of columns, including
  // each column with itself, must give the identity's dot product within 1e-12. Mirrors therefore
  // pass.
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      const double dot =
          t.form3d[0][i] * t.form3d[0][j] + t.form3d[1][i] * t.form3d[1][j] + t.form3d[2][i] * t.form3d[2][j];
      if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-12) return false;
    }
  return true;
}

// An arc moved by a transform that scales, evenly or not: a circle becomes an ellipse, and an
// ellipse another, whose axes are not the old ones moved. Its points c + M (cos t, sin t) with M the
// 3 x 2 matrix of the moved axes times the radii; M = U S V' (V a turn by phi) gives the new frame U,
// the radii S and the parameters shifted by phi. False when it collapses into a line.
bool StretchedArc(ArcCurve& a, const Transform& t) {
  // Columns 0 and 1 of the moved frame, scaled by r1 and r2, form M.
  const Transform moved = t * a.frame;
  DVec3d m[2];
  for (int k = 0; k < 2; ++k) {
    const double r = k == 0 ? a.r1 : a.r2;
    m[k] = DVec3d{moved.form3d[0][k] * r, moved.form3d[1][k] * r, moved.form3d[2][k] * r};
  }
  // M'M = V S^2 V': the eigenvectors of a symmetric 2 x 2 matrix.
  const double p = m[0].x * m[0].x + m[0].y * m[0].y + m[0].z * m[0].z;
  const double q = m[0].x * m[1].x + m[0].y * m[1].y + m[0].z * m[1].z;
  const double r = m[1].x * m[1].x + m[1].y * m[1].y + m[1].z * m[1].z;
  const double phi = 0.5 * std::atan2(2.0 * q, p - r);
  const double c = std::cos(phi), s = std::sin(phi);
  // The columns of M rotated by phi are orthogonal. Their lengths become the new radii.
  DVec3d u[2] = {DVec3d{m[0].x * c + m[1].x * s, m[0].y * c + m[1].y * s, m[0].z * c + m[1].z * s},
                 DVec3d{-m[0].x * s + m[1].x * c, -m[0].y * s + m[1].y * c, -m[0].z * s + m[1].z * c}};
  // Trace: a unit circle in xy stretched 2x along x gives m0=(2,0,0) and m1=(0,1,0). Then p=4,
  // q=0, r=1 and phi=0, so r1=2, r2=1, and the parameters are unchanged.
  const double r1 = u[0].Normalize(), r2 = u[1].Normalize();
  if (!(r1 > 1e-12 * (r1 + r2)) || !(r2 > 1e-12 * (r1 + r2))) return false;
  // The frame's third axis is u0 × u1, so the new frame is right-handed.
  const DVec3d z{u[0].y * u[1].z - u[0].z * u[1].y, u[0].z * u[1].x - u[0].x * u[1].z,
                 u[0].x * u[1].y - u[0].y * u[1].x};
  // The origin is the translation column of t * frame.
  a.frame.InitFromOriginAndVectors(DPoint3d{moved.form3d[0][3], moved.form3d[1][3], moved.form3d[2][3]}, u[0], u[1], z);
  a.r1 = r1, a.r2 = r2;
  a.start -= phi, a.end -= phi;
  return true;
}
}  // namespace

StatusInt hsaVNBrepList_transform(vnbreplist* l, const Transform* t) {
  if (!l || !t) return HSA_ERROR;
  // A negative determinant means the transform mirrors. Face loops are then reversed so that they
  // keep facing outward. Wires are not reversed.
  const bool mirror = t->Determinant() < 0;
  const bool motion = IsMotion(*t);
  auto apply = [&](Loop& loop) {
    for (auto& p : loop) p = t->Multiply(p);
    if (mirror) std::reverse(loop.begin(), loop.end());  // faces keep pointing outward
  };
  for (auto& b : l->breps) {
    // The stamp is checked before the points move, because moving them changes the hash.
    const bool exact = MeasureOf(*b) != nullptr;  // asked before the stand-in moves
    for (Face& f : b->faces) {
      apply(f.outer);
      for (auto& h : f.holes) apply(h);
    }
    for (auto& w : b->wires)
      for (auto& p : w) p = t->Multiply(p);
    // The placement is premultiplied, so the transform applies after the existing placement.
    if (b->hasPlacement) b->placement = *t * b->placement;
    if (b->hasArc) {
      // A rigid move carries the arc's frame along. Under any other transform the arc is refitted,
      // and the B-rep stops being an arc if the refit collapses.
      if (motion)
        b->arc.frame = *t * b->arc.frame;
      else
        b->hasArc = StretchedArc(b->arc, *t);
    }
    if (!motion) b->ruledChord = 0;  // its chords are heights no longer
    if (b->exact) {
      // The exact shape moves with its stand-in; one the kernel cannot move is dropped.
      occt::ExactShape moved;
      // A moved shape is restamped against the moved polygons. A shape that was already invalid,
      // or that the kernel fails to move, is released.
      if (exact && occt::Transformed(b->exact, *t, moved) == 0) {
        b->exact = std::move(moved);
        b->exactStamp = StandInStamp(*b);
      } else {
        b->exact.reset();
      }
    }
  }
  return 0;
}

int hsaVNBrepList_getType(const vnbreplist* l) { return CommonType(l); }

StatusInt hsaVNBrepList_stripBrepsByType(vnbreplist* l, int type) {
  if (!l) return HSA_ERROR;
  // Every B-rep of the given type is destroyed. Unknown types match nothing.
  std::erase_if(l->breps, [&](const auto& b) { return b->type == type; });
  return 0;
}

StatusInt hsaVNBrepList_splitByType(const vnbreplist* l, vnbreplist** solids, vnbreplist** sheets, vnbreplist** wires) {
  if (!l) return HSA_ERROR;
  vnbreplist* parts[3] = {NewList(), NewList(), NewList()};
  // Each B-rep is copied into the list for its type: index 0 for type 1, 1 for type 2, 2 for type
  // 3.
  for (const auto& b : l->breps) parts[b->type - 1]->breps.push_back(std::make_unique<vnbrep>(*b));
  vnbreplist** outs[3] = {solids, sheets, wires};
  // Lists whose output pointer is null are deleted, so only the requested lists are handed to the
  // caller.
  for (int i = 0; i < 3; ++i) {
    if (outs[i])
      *outs[i] = parts[i];
    else
      delete parts[i];
  }
  return 0;
}

StatusInt hsaVNBrepList_isFacetted(const vnbreplist* l, bool* facetted) {
  if (!l || !facetted) return HSA_ERROR;
  *facetted = std::none_of(l->breps.begin(), l->breps.end(), [](const auto& b) { return ExactOf(*b) != nullptr; });
  return 0;
}

// --- queries ---

StatusInt hsaVNBrepList_getRange(const vnbreplist* l, DRange3d* r) {
  // A list with no points has an empty range and reports an error.
  if (!l || !r) return HSA_ERROR;
  DRange3d x = ListRange(*l);
  if (x.IsEmpty()) return HSA_ERROR;
  *r = x;
  return 0;
}

namespace {
// Exact shapes by their own geometry, polygonal ones by their vertices; false when the kernel fails.
bool ExtendTighter(const vnbrep& b, DRange3d& x) {
  // For a valid exact shape the kernel's range is used, and its two corners extend the range.
  // Otherwise the polygon and wire range is used.
  DRange3d e;
  if (const occt::Exact* exact = ExactOf(b)) {
    if (occt::ExactRange(*exact, e) != 0) return false;
    x.Extend(e.low), x.Extend(e.high);
  } else {
    x.Extend(BrepRange(b));
  }
  return true;
}

StatusInt GiveRange(const DRange3d& x, DRange3d* r) {
  if (x.IsEmpty()) return HSA_ERROR;
  *r = x;
  return 0;
}
}  // namespace

// Any kernel failure fails the whole list. Ranges found so far are not returned.
StatusInt hsaVNBrepList_getRangeTighter(const vnbreplist* l, DRange3d* r) {
  if (!l || !r) return HSA_ERROR;
  DRange3d x = DRange3d::Empty();
  for (const auto& b : l->breps)
    if (!ExtendTighter(*b, x)) return HSA_ERROR;
  return GiveRange(x, r);
}

// One B-rep read where it is, not copied into a list.
StatusInt hsaVNBrep_getRangeTighter(const vnbrep* b, DRange3d* r) {
  if (!b || !r) return HSA_ERROR;
  DRange3d x = DRange3d::Empty();
  if (!ExtendTighter(*b, x)) return HSA_ERROR;
  return GiveRange(x, r);
}

StatusInt hsaVNBrepList_getMassProperties(const vnbreplist* l, double* first, double* second, DPoint3d* centroid) {
  // This is the list-wide measure without a range.
  return hsa::geom::MassProperties(l, first, second, centroid, nullptr);
}

StatusInt hsa::geom::MassProperties(const vnbreplist* l, double* first, double* second, DPoint3d* centroid,
                                    DRange3d* range) {
  // Mixed, empty or null lists have type 0 and fail.
  int type = CommonType(l);
  if (type == 0) return HSA_ERROR;
  double f = 0, s = 0, w = 0;
  DVec3d m{};
  if (range) *range = DRange3d::Empty();
  for (const auto& b : l->breps) {
    double bf, bs, bw;
    DPoint3d c;
    DRange3d br;
    // One failing B-rep fails the whole call, and no outputs are written.
    if (BrepMass(*b, bf, bs, c, bw, range ? &br : nullptr) != 0) return HSA_ERROR;
    if (range) range->Extend(br);  // as ListRange
    f += bf;
    s += bs;
    w += bw;
    // Centroids are averaged by weight. Trace: unit-volume cubes centred at (0,0,0) and (2,0,0)
    // give (1,0,0). A total weight of zero gives the origin.
    m = {m.x + bw * c.x, m.y + bw * c.y, m.z + bw * c.z};
  }
  if (first) *first = f;
  if (second) *second = s;
  if (centroid) *centroid = w != 0 ? DPoint3d{m.x / w, m.y / w, m.z / w} : DPoint3d{};
  return 0;
}

StatusInt hsa::geom::SolidsVolume(const std::vector<std::vector<Face>>& solids, double* volume, DRange3d& range,
                                  const DRange3d* facesRange) {
  // With no solids there is no type, matching an empty list.
  if (solids.empty()) return HSA_ERROR;  // as an empty list, which has no type
  double v = 0;
  range = DRange3d::Empty();
  for (const auto& faces : solids) {
    // The caller's range is reused only when there is exactly one solid.
    const DRange3d own = facesRange && solids.size() == 1 ? *facesRange : FacesRange(faces);
    double first = 0;  // as PolygonalMass measures a solid, without its centroid
    // With no volume requested, only FacesMeasure's success is checked. Its outcome decides the
    // error.
    if (!(volume ? FaceVolume(faces, first, Tolerance(own)) : FacesMeasure(faces, Tolerance(own)))) return HSA_ERROR;
    range.Extend(own);
    v += first;
  }
  if (volume) *volume = v;
  return 0;
}

StatusInt hsaVNBrepList_sheetGetMassProperties(const vnbreplist* l, double* perimeter, double* area,
                                               DPoint3d* centroid) {
  // The perimeter counts every loop as closed, holes included, across all faces.
  if (CommonType(l) != 2) return HSA_ERROR;
  double per = 0;
  for (const auto& b : l->breps)
    for (const Face& f : b->faces) {
      per += LoopLength(f.outer, true);
      for (const auto& h : f.holes) per += LoopLength(h, true);
    }
  double a = 0;
  // For sheets the first measure is area, which is passed on as area.
  if (hsaVNBrepList_getMassProperties(l, &a, nullptr, centroid) != 0) return HSA_ERROR;
  if (perimeter) *perimeter = per;
  if (area) *area = a;
  return 0;
}

bool hsaVNBrepList_haveEqualMassProps(const vnbreplist* a, const vnbreplist* b) {
  double a1, a2, b1, b2;
  DPoint3d ac, bc;
  if (!a || !b || hsaVNBrepList_getMassProperties(a, &a1, &a2, &ac) != 0 ||
      hsaVNBrepList_getMassProperties(b, &b1, &b2, &bc) != 0)
    return false;
  // The tolerance comes from both lists' ranges, and the scale from a's diagonal with a floor of
  // 1. Trace with both diagonals 10: tol is 1e-5 and scale is 10, so the limits are 1e-3 for the
  // first measure, 1e-4 for the second and 1e-5 for the centroid distance.
  double tol = Tolerance(ListRange(*a), ListRange(*b));
  double scale = std::max(ListRange(*a).DiagonalDistance(), 1.0);
  // Volume and area compared relative to the body's size.
  return std::fabs(a1 - b1) <= tol * scale * scale && std::fabs(a2 - b2) <= tol * scale && ac.Distance(bc) <= tol;
}

StatusInt hsaVNBrepList_getPolyList(const vnbreplist* l, vnpolylist** out, int mode) {
  if (!l || !out) return HSA_ERROR;
  // If any B-rep has a valid exact shape, the whole list fails before anything is allocated.
  for (const auto& b : l->breps)
    if (ExactOf(*b)) return HSA_ERROR;  // exact B-reps are degraded first
  auto* pl = new vnpolylist;
  for (const auto& b : l->breps) {
    double tol = Tolerance(BrepRange(*b));
    for (const Face& f : b->faces) {
      // Mode 1 splits each face into triangles, and a face that fails to triangulate is skipped.
      // Other modes copy faces whole. Each poly carries its B-rep's symbology, and wires produce
      // nothing.
      if (mode == 1) {
        std::vector<std::array<DPoint3d, 3>> tris;
        if (!Triangulate(f, tris, tol)) continue;
        for (const auto& t : tris)
          pl->polys.push_back(vnpoly{Face{{t[0], t[1], t[2]}, {}, f.type}, b->colour, b->style, b->weight, b->level});
      } else {
        pl->polys.push_back(vnpoly{f, b->colour, b->style, b->weight, b->level});
      }
    }
  }
  *out = pl;
  return 0;
}

StatusInt hsaVNBrepList_getVertexLocations(const vnbreplist* l, DPoint3d** points, int* n) {
  if (!l || !points || !n) return HSA_ERROR;
  // Points are deduplicated by quantized key. The first point met for each key is kept, in the
  // order met.
  double tol = Tolerance(ListRange(*l));
  std::map<Key, DPoint3d> seen;
  std::vector<DPoint3d> pts;
  auto add = [&](const Loop& loop) {
    for (const auto& p : loop)
      if (seen.emplace(Quantize(p, tol), p).second) pts.push_back(p);
  };
  for (const auto& b : l->breps) {
    for (const Face& f : b->faces) {
      add(f.outer);
      for (const auto& h : f.holes) add(h);
    }
    for (const auto& w : b->wires) add(w);
  }
  *points = static_cast<DPoint3d*>(std::malloc(std::max<size_t>(1, pts.size()) * sizeof(DPoint3d)));
  if (!*points) return HSA_ERROR;
  if (!pts.empty()) std::memcpy(*points, pts.data(), pts.size() * sizeof(DPoint3d));
  *n = static_cast<int>(pts.size());
  return 0;
}

namespace {
// The lumps of the B-reps (pointers to them), ordered by their lowest vertex.
template <class BrepPointers>
StatusInt LumpsOf(const BrepPointers& breps, vnbreplist** out) {
  // Wires give one lump per wire. Each lump is a copy of its B-rep that keeps a single wire.
  std::vector<std::unique_ptr<vnbrep>> lumps;
  for (const auto& b : breps) {
    if (b->type == 3) {
      for (const auto& w : b->wires) {
        auto x = std::make_unique<vnbrep>(*b);
        x->wires = {w};
        lumps.push_back(std::move(x));
      }
      continue;
    }
    // Exact shapes are split by the kernel, and each part is rebuilt with new polygons. Symbology,
    // user data and placement are copied over. The polygon faces' material is applied only when
    // all of them share one.
    if (const occt::Exact* e = ExactOf(*b)) {
      std::vector<occt::ExactShape> parts;
      // On a failure partway through, *out is not set, and the lumps built so far are freed.
      if (occt::ExactLumps(*e, parts) != 0) return HSA_ERROR;
      for (auto& part : parts) {
        auto x = ExactBrep(std::move(part));
        if (!x) return HSA_ERROR;
        x->colour = b->colour, x->style = b->style, x->weight = b->weight, x->level = b->level;
        x->userData = b->userData;
        x->hasPlacement = b->hasPlacement, x->placement = b->placement;
        const bool uniform = std::all_of(b->faces.begin(), b->faces.end(),
                                         [&](const Face& f) { return f.material == b->faces[0].material; });
        if (uniform && !b->faces.empty())
          for (Face& f : x->faces) f.material = b->faces[0].material;
        lumps.push_back(std::move(x));
      }
      continue;
    }
    // Polygonal B-reps are split into groups of faces that share vertices. Each group keeps the
    // source's other fields.
    for (const auto& group : Components(b->faces, Tolerance(BrepRange(*b)))) {
      auto x = std::make_unique<vnbrep>(*b);
      x->faces.clear();
      for (size_t i : group) x->faces.push_back(b->faces[i]);
      lumps.push_back(std::move(x));
    }
  }
  if (lumps.size() > 1)  // one needs no sorting, nor the buffer a stable sort takes
    std::stable_sort(lumps.begin(), lumps.end(), [](const auto& a, const auto& c) {
      DPoint3d p = LowestVertex(*a), q = LowestVertex(*c);
      return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
    });
  auto* res = NewList();
  res->breps = std::move(lumps);
  *out = res;
  return 0;
}
}  // namespace

StatusInt hsaVNBrepList_getLumps(const vnbreplist* l, vnbreplist** out) {
  if (!l || !out) return HSA_ERROR;
  return LumpsOf(l->breps, out);
}

StatusInt hsa::geom::BrepLumps(const vnbrep& b, vnbreplist** out) {
  if (!out) return HSA_ERROR;
  // A one-element pointer array lets a single B-rep go through the same template.
  const vnbrep* const one[] = {&b};
  return LumpsOf(one, out);
}

// --- single B-reps ---

int hsaVNBrep_getType(const vnbrep* b) { return b ? b->type : 0; }
// Returns 1 for a valid exact shape, 2 for polygons only, and 0 for null.
int hsaVNBrep_getImplementation(const vnbrep* b) { return b ? (ExactOf(*b) ? 1 : 2) : 0; }
bool hsaVNBrep_isFacetted(const vnbrep* b) { return b != nullptr && !ExactOf(*b); }
int hsaVNBrep_getFaceCount(const vnbrep* b) { return b ? FaceCount(*b) : 0; }

StatusInt hsaVNBrep_duplicate(vnbreplist** out, const vnbrep* b) {
  if (!out || !b) return HSA_ERROR;
  *out = NewList();
  (*out)->breps.push_back(std::make_unique<vnbrep>(*b));
  return 0;
}

StatusInt hsaVNBrep_getRange(const vnbrep* b, DRange3d* r) {
  if (!b || !r) return HSA_ERROR;
  DRange3d x = BrepRange(*b);
  if (x.IsEmpty()) return HSA_ERROR;
  *r = x;
  return 0;
}

StatusInt hsaVNBrep_getMassProperties(const vnbrep* b, double* first, double* second, DPoint3d* centroid) {
  if (!b) return HSA_ERROR;
  double f, s, w;
  DPoint3d c;
  if (BrepMass(*b, f, s, c, w) != 0) return HSA_ERROR;
  if (first) *first = f;
  if (second) *second = s;
  if (centroid) *centroid = c;
  return 0;
}

void hsa::geom::FillPolys(const vnbrep& b, std::vector<vnpoly>& polys) {
  // Resizing reuses the polys already present, and each face is assigned over the old one.
  polys.resize(b.faces.size());
  for (size_t i = 0; i < b.faces.size(); ++i) {
    vnpoly& p = polys[i];
    p.face = b.faces[i];  // assigned: loops already there keep their storage
    p.colour = b.colour, p.style = b.style, p.weight = b.weight, p.level = b.level;
  }
}

StatusInt hsaVNBrep_getPolyList(const vnbrep* b, vnpolylist** out, int) {
  // B-reps with a valid exact shape are refused, and only polygonal ones are converted.
  if (!b || !out || ExactOf(*b)) return HSA_ERROR;
  auto* pl = new vnpolylist;
  FillPolys(*b, pl->polys);
  *out = pl;
  return 0;
}

StatusInt hsaVNBrep_getTransform(const vnbrep* b, Transform* t) {
  if (!b || !t) return HSA_ERROR;
  *t = b->hasPlacement ? b->placement : Transform::Identity();
  return 0;
}

StatusInt hsaVNBrep_getSymbology(const vnbrep* b, int* colour, int* style, int* weight, uint32_t* level) {
  if (!b) return HSA_ERROR;
  if (colour) *colour = b->colour;
  if (style) *style = b->style;
  if (weight) *weight = b->weight;
  if (level) *level = b->level;
  return 0;
}

StatusInt hsaVNBrep_setSymbology(vnbrep* b, int colour, int style, int weight, uint32_t level) {
  if (!b) return HSA_ERROR;
  b->colour = colour, b->style = style, b->weight = weight, b->level = level;
  return 0;
}

StatusInt hsaVNBrep_setUserData2(vnbrep* b, uint64_t data) {
  if (!b) return HSA_ERROR;
  b->userData = data;
  return 0;
}

uint64_t hsaVNBrep_getUserData2(const vnbrep* b) { return b ? b->userData : 0; }

namespace {

// A loop a rectangle test answered and its answer: openings of one size test the same moved tool,
// copied walls the same profile, again and again, one after the other. Known by the bits of its
// points and tolerance, so the answer is the one worked out.
struct KeptRectangle {
  // The answer for one loop is stored with its points and tolerance bit for bit. It holds the
  // extents and frame whether or not the loop was a rectangle.
  Loop outer;
  double tol = 0, x = 0, y = 0;
  Transform t;
  bool set = false, rectangle = false;
};

// Room of the rectangle tests, kept per thread (CleanLoop keeps a Loop of its own), and the last
// few answers, the oldest made over first.
struct RectangleRoom {
  // Each thread holds buffers reused across calls and a ring of four stored answers. next is the
  // slot overwritten by the next new loop.
  Loop moved, clean, corners;
  std::array<KeptRectangle, 4> kept;
  size_t next = 0;
};

bool RectangleOf(const Loop& outer, double tol, Loop& l, double& x, double& y, Transform& t) {
  // The loop is cleaned first. It must then have exactly four corners and a non-zero area vector.
  CleanLoop(outer, tol, l);
  if (l.size() != 4) return false;
  DVec3d n = AreaVector(l);
  if (n.Normalize() == 0) return false;
  for (size_t i = 0; i < 4; ++i) {
    DVec3d e1 = Sub(l[(i + 1) % 4], l[i]), e2 = Sub(l[(i + 2) % 4], l[(i + 1) % 4]);
    // Each corner must be square within tol scaled by the longer of its two edges.
    if (std::fabs(Dot(e1, e2)) > tol * std::max(e1.Magnitude(), e2.Magnitude())) return false;
  }
  // x and y are the lengths of the edges leaving l[0]. Trace: (0,0,0),(3,0,0),(3,2,0),(0,2,0)
  // gives x=3, y=2, origin (0,0,0), x-axis along the first edge and normal +z.
  DVec3d ex = Sub(l[1], l[0]), ey = Sub(l[3], l[0]);
  x = ex.Magnitude();
  y = ey.Magnitude();
  ex.Normalize();
  // The frame's y axis is n × ex rather than the measured second edge, so the frame is exactly
  // orthonormal.
  DVec3d yy = Cross(n, ex);
  t.InitFromOriginAndVectors(l[0], ex, yy, n);
  return true;
}

}  // namespace

bool hsa::geom::IsRectangleLoop(const Loop& outer, double tol, double* x, double* y, Transform* t) {
  RectangleRoom& room = ThreadScratch<RectangleRoom>();
  const auto same = [&](const KeptRectangle& k) {
    // A hit needs the same tolerance bit for bit and the same points bit for bit.
    return k.set && std::memcmp(&k.tol, &tol, sizeof tol) == 0 && SameBits(k.outer, outer);
  };
  const KeptRectangle* found = std::find_if(room.kept.begin(), room.kept.end(), same);
  KeptRectangle fresh;  // a long loop's answer: answered, not kept, the kept ones left as they are
  if (found == room.kept.end()) {
    // Loops over 64 points are answered into a local and stored nowhere. The ring is left as it
    // was.
    const bool keep = outer.size() <= kKeptLoopPoints;
    KeptRectangle& k = keep ? room.kept[room.next] : fresh;
    k.rectangle = RectangleOf(outer, tol, room.corners, k.x, k.y, k.t);
    if (keep) {
      k.set = true;
      k.outer = outer;
      k.tol = tol;
      // The ring advances only after a loop is stored, so the oldest of the four is replaced next.
      room.next = (room.next + 1) % room.kept.size();
    }
    found = &k;
  }
  if (!found->rectangle) return false;
  if (x) *x = found->x;
  if (y) *y = found->y;
  if (t) *t = found->t;
  return true;
}

bool hsaVNBrep_isRectangle(const vnbrep* b, double tol, double* x, double* y, Transform* t) {
  // Only a single face with no holes can qualify. An exact shape is not checked here.
  if (!b || b->faces.size() != 1 || !b->faces[0].holes.empty()) return false;
  return IsRectangleLoop(b->faces[0].outer, tol, x, y, t);
}

bool hsaVNBrep_isMovedRectangle(const vnbrep* b, const Transform* move, double clean, double tol, double* x, double* y,
                                Transform* t) {
  // Unlike the plain test, this one refuses B-reps with a valid exact shape. The check on clean
  // also rejects NaN.
  if (!b || ExactOf(*b) || b->faces.size() != 1 || !b->faces[0].holes.empty() || !(clean >= 0)) return false;
  RectangleRoom& room = ThreadScratch<RectangleRoom>();
  const Loop* outer = &b->faces[0].outer;
  // The moved points go into the thread's buffer, so the B-rep itself is not changed.
  if (move) {
    room.moved.clear();
    room.moved.reserve(outer->size());
    for (const DPoint3d& p : *outer) room.moved.push_back(move->Multiply(p));
    outer = &room.moved;
  }
  // Cleaning with clean happens here. IsRectangleLoop then cleans again with tol, into its own
  // corners buffer.
  CleanLoop(*outer, clean, room.clean);
  return IsRectangleLoop(room.clean, tol, x, y, t);
}

// --- sewing, thickening, comparisons ---

StatusInt hsaVNBrepList_upgradeToBody(vnbreplist* l) {
  // Sheets are pooled. Other B-reps keep their order, and the sewn bodies are appended after them.
  if (!l) return HSA_ERROR;
  std::vector<Face> faces;
  std::vector<std::unique_ptr<vnbrep>> others;
  vnbrep symbology;  // of the first sheet
  for (auto& b : l->breps) {
    if (b->type == 2) {
      if (faces.empty()) CopySymbology(*b, symbology);
      faces.insert(faces.end(), b->faces.begin(), b->faces.end());
    } else {
      others.push_back(std::move(b));
    }
  }
  // With no sheets, the list keeps its B-reps in their original order.
  if (faces.empty()) {
    l->breps = std::move(others);
    return 0;
  }
  DRange3d r = DRange3d::Empty();
  for (const Face& f : faces) r.Extend(LoopRange(f.outer));
  // One tolerance, from all sheet outer loops, serves grouping, closure and orientation.
  const double tol = Tolerance(r);
  for (const auto& group : Components(faces, tol)) {
    std::vector<Face> g;
    for (size_t i : group) g.push_back(faces[i]);
    auto b = std::make_unique<vnbrep>();
    // A closed, consistently oriented group becomes a solid, its loops reversed if its signed
    // volume from the shared low corner is negative. Any other group stays a sheet.
    b->type = IsClosedOriented(g, tol) ? 1 : 2;
    if (b->type == 1 && SignedVolume(g, r.low) < 0)
      for (Face& f : g) {
        std::reverse(f.outer.begin(), f.outer.end());
        for (auto& h : f.holes) std::reverse(h.begin(), h.end());
      }
    b->faces = std::move(g);
    // Every sewn body takes the first sheet's symbology.
    CopySymbology(symbology, *b);  // the sewn bodies keep the sheets' symbology
    others.push_back(std::move(b));
  }
  l->breps = std::move(others);
  return 0;
}

StatusInt hsaVNBrepList_sheetOffsetUniform(vnbreplist** out, const vnbreplist* sheets, double thickness) {
  // Only lists made wholly of sheets are accepted, with a thickness above zero.
  if (!out || !sheets || CommonType(sheets) != 2 || !(thickness > 0)) return HSA_ERROR;
  // A unique_ptr holds the result, so a failing prism frees the solids already made.
  auto l = std::make_unique<vnbreplist>();
  for (const auto& b : sheets->breps)
    for (const Face& f : b->faces) {
      std::vector<Face> faces;
      // Each face becomes its own solid, swept along FaceNormal scaled by thickness, with its
      // sheet's symbology.
      if (!Prism(f, Scale(FaceNormal(f), thickness), faces)) return HSA_ERROR;
      auto s = SolidOf(std::move(faces));
      s->colour = b->colour, s->style = b->style, s->weight = b->weight, s->level = b->level;
      l->breps.push_back(std::move(s));
    }
  *out = l.release();
  return 0;
}

bool hsaVNBrepList_haveEqualVertexLocations(const vnbreplist* a, const vnbreplist* b, double tolerance) {
  DPoint3d *pa = nullptr, *pb = nullptr;
  int na = 0, nb = 0;
  // Each list's vertices are first deduplicated at its own tolerance. After the first allocation,
  // every return path frees the buffers.
  if (hsaVNBrepList_getVertexLocations(a, &pa, &na) != 0) return false;
  if (hsaVNBrepList_getVertexLocations(b, &pb, &nb) != 0) {
    std::free(pa);
    return false;
  }
  // Every vertex of each side has one of the other within the tolerance.
  auto covered = [&](const DPoint3d* p, int n, const DPoint3d* q, int m) {
    for (int i = 0; i < n; ++i) {
      bool found = false;
      for (int j = 0; j < m && !found; ++j) found = p[i].Distance(q[j]) <= tolerance;
      if (!found) return false;
    }
    return true;
  };
  bool equal = covered(pa, na, pb, nb) && covered(pb, nb, pa, na);
  std::free(pa);
  std::free(pb);
  return equal;
}

StatusInt hsaVNBrepList_getSheetIsPlanar(const vnbreplist* l, vnplane* plane) {
  // All faces of the sheets must share one plane.
  if (!l || !plane || CommonType(l) != 2) return HSA_ERROR;
  Transform frame;
  if (!CommonPlane({l}, Tolerance(ListRange(*l)), frame)) return HSA_ERROR;
  // The origin is the frame's translation column, and the normal is its third axis column.
  plane->origin = {frame.form3d[0][3], frame.form3d[1][3], frame.form3d[2][3]};
  plane->normal = {frame.form3d[0][2], frame.form3d[1][2], frame.form3d[2][2]};
  return 0;
}

StatusInt hsaVNBrepList_setSymbology(vnbreplist* l, int colour, int style, int weight, uint32_t level) {
  if (!l) return HSA_ERROR;
  for (auto& b : l->breps) {
    // Colour and style are always set. Weight and level change only when they differ from their
    // keep values.
    b->colour = colour, b->style = style;
    if (weight != HSA_VN_KEEP) b->weight = weight;
    if (level != HSA_VN_KEEP_LEVEL) b->level = level;
  }
  return 0;
}

StatusInt hsaVNBrepList_setUserData2(vnbreplist* l, uint64_t data) {
  if (!l) return HSA_ERROR;
  // Every B-rep in the list receives the same value.
  for (auto& b : l->breps) b->userData = data;
  return 0;
}
