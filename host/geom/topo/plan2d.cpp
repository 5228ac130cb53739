// Plan bodies: footprints imprinted, split into faces that do not overlap, adjacency and shared
// boundaries of faces; range trees over bodies.
#include <hsa/geom/topology.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <tuple>
#include <utility>

#include "src/brepimpl.h"
#include "src/clip2d.h"
#include "topo/rangetree.h"

using namespace hsa::geom;

namespace {

// One straight boundary edge from a to b. Boundary fills these for each face, Shared compares them
// between two faces, and Chains joins the pieces Shared returns.
struct Seg {
  DPoint3d a, b;
};

// Adds the absolute z component of each part's area vector, so a part wound clockwise adds to the
// total rather than cancelling another part.
double AreaOf(const std::vector<Face>& parts) {
  double a = 0;
  for (const Face& f : parts) a += std::fabs(FaceAreaVector(f).z);
  return a;
}

// Only outer loops are read. An empty list gives DRange3d::Empty().
DRange3d RangeOf(const std::vector<Face>& parts) {
  DRange3d r = DRange3d::Empty();
  for (const Face& f : parts) r.Extend(LoopRange(f.outer));
  return r;
}

// Exact point equality, in the same order and count. An outline that starts at a different vertex,
// or has one more point, counts as different.
bool SameOutline(const std::vector<Face>& a, const std::vector<Face>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Face& x, const Face& y) { return x.outer == y.outer && x.holes == y.holes; });
}

// For each footprint, the first one of the same outline (itself when none before it has it).
std::vector<size_t> FirstOfSameOutline(const std::vector<std::vector<Face>>& footprints) {
  // Hashes the part count and every x and y of the outer and hole loops. z is ignored. Equal
  // hashes can still belong to different outlines, so each bucket entry is confirmed with
  // SameOutline.
  const auto hash = [](const std::vector<Face>& parts) {
    size_t h = parts.size();
    const auto mix = [&h](const Loop& loop) {
      for (const DPoint3d& p : loop)
        for (double c : {p.x, p.y}) h = (h ^ std::hash<double>{}(c)) * 1099511628211u;
    };
    for (const Face& f : parts) {
      mix(f.outer);
      for (const Loop& l : f.holes) mix(l);
    }
    return h;
  };
  // byHash maps a hash to the indices that first showed each distinct outline with it. For
  // outlines A, B, A the result is {0, 1, 0}.
  std::vector<size_t> first(footprints.size());
  std::unordered_map<size_t, std::vector<size_t>> byHash;
  for (size_t i = 0; i < footprints.size(); ++i) {
    std::vector<size_t>& same = byHash[hash(footprints[i])];
    auto it =
        std::find_if(same.begin(), same.end(), [&](size_t k) { return SameOutline(footprints[k], footprints[i]); });
    first[i] = it == same.end() ? i : *it;
    if (it == same.end()) same.push_back(i);
  }
  return first;
}

}  // namespace

// One face of the plan partition: the part of footprint `footprint` that is left after the
// better-ranked footprints are cut away. area and range are cached from parts, tol is the body's
// tolerance at inference, and segs is filled by Boundary. user is never read here.
struct vnface2d {
  int footprint = 0;
  std::vector<Face> parts;  // at z = 0
  double area = 0, tol = 0;
  DRange3d range;
  std::vector<Seg> segs;
  void* user = nullptr;
};

// footprints grows by one entry per successful imprint. tol stays 0.1 until inference sets it. The
// body owns faces, and both faces and tree are reset by each imprint and each inference, which
// leaves earlier vnface2d pointers dangling.
struct vnbody2dlist {
  std::vector<std::vector<Face>> footprints;
  double tol = 0.1;
  bool inferred = false;
  std::vector<std::unique_ptr<vnface2d>> faces;
  RangeTree tree;
};

// Holds borrowed pointers, so freeing the list leaves the faces to their body. Entries dangle once
// the body's faces are cleared.
struct vnface2dlist {
  std::vector<vnface2d*> faces;
};

namespace {

// Rounds x and y to multiples of g and sets z to 0. For g = 0.1, (0.04, 0.26) becomes (0, 0.3).
// Consecutive duplicate points are dropped, so the result may have fewer than 3 points, and
// callers discard such loops.
Loop Snap(const Loop& l, double g) {
  Loop out;
  for (const auto& p : l) {
    DPoint3d q{std::round(p.x / g) * g, std::round(p.y / g) * g, 0};
    if (out.empty() || out.back().Distance(q) > 0) out.push_back(q);
  }
  while (out.size() > 1 && out.front().Distance(out.back()) == 0) out.pop_back();
  return out;
}

// Each outer and hole loop is cleaned at a quarter of the face tolerance. A loop left with at
// least 3 points adds one segment per vertex, the last one wrapping back to the first point.
void Boundary(vnface2d& f) {
  f.segs.clear();
  auto add = [&](const Loop& raw) {
    Loop l = CleanLoop(raw, f.tol / 4);
    for (size_t i = 0; i < l.size() && l.size() >= 3; ++i) f.segs.push_back({l[i], l[(i + 1) % l.size()]});
  };
  for (const Face& p : f.parts) {
    add(p.outer);
    for (const Loop& h : p.holes) add(h);
  }
}

// Shared pieces of the boundaries of a and b: collinear within the tolerance, longer than it.
std::vector<Seg> Shared(const vnface2d& a, const vnface2d& b) {
  std::vector<Seg> out;
  // The larger tolerance of the two faces decides, so the test gives the same answer whichever
  // face has the finer tolerance.
  const double tol = std::max(a.tol, b.tol);
  if (!RangeTree::Meets(a.range, b.range, tol)) return out;
  for (const Seg& s : a.segs) {
    DVec3d d = Sub(s.b, s.a);
    // len is the length Normalize returns, and d becomes the unit direction of s.
    const double len = d.Normalize();
    if (len <= tol) continue;
    DRange3d rs = DRange3d::Empty();
    rs.Extend(s.a);
    rs.Extend(s.b);
    for (const Seg& t : b.segs) {
      DRange3d rt = DRange3d::Empty();
      rt.Extend(t.a);
      rt.Extend(t.b);
      if (!RangeTree::Meets(rs, rt, tol)) continue;
      const DVec3d ua = Sub(t.a, s.a), ub = Sub(t.b, s.a);
      // With d a unit vector, these cross products are the perpendicular distances of t's ends
      // from s's line, and both must be within tol.
      if (std::fabs(d.x * ua.y - d.y * ua.x) > tol || std::fabs(d.x * ub.y - d.y * ub.x) > tol) continue;
      const double p = Dot(ua, d), q = Dot(ub, d);
      // p and q are t's ends projected along s, and the overlap is clamped to s's extent. For s
      // from (0,0) to (10,0) and t from (12,0) to (4,0.05), lo is 4 and hi is 10, giving the piece
      // (4,0)–(10,0). Pieces therefore always lie on a's segments.
      const double lo = std::max(0.0, std::min(p, q)), hi = std::min(len, std::max(p, q));
      if (hi - lo > tol) out.push_back({Add(s.a, Scale(d, lo)), Add(s.a, Scale(d, hi))});
    }
  }
  return out;
}

// Pieces joined end to end into open polylines; collinear inner points dropped.
std::vector<Loop> Chains(std::vector<Seg> pieces, double tol) {
  std::vector<Loop> out;
  while (!pieces.empty()) {
    Loop chain{pieces.front().a, pieces.front().b};
    pieces.erase(pieces.begin());
    for (bool grown = true; grown;) {
      grown = false;
      for (size_t i = 0; i < pieces.size(); ++i) {
        const Seg& s = pieces[i];
        if (chain.back().Distance(s.a) <= tol)
          chain.push_back(s.b);
        else if (chain.back().Distance(s.b) <= tol)
          chain.push_back(s.a);
        else if (chain.front().Distance(s.b) <= tol)
          chain.insert(chain.begin(), s.a);
        else if (chain.front().Distance(s.a) <= tol)
          chain.insert(chain.begin(), s.b);
        else
          continue;
        // Erasing and then breaking keeps the index valid, because the scan restarts from the
        // front after each attachment.
        pieces.erase(pieces.begin() + static_cast<long>(i));
        grown = true;
        break;
      }
    }
    // Inner points are rebuilt. A point within tol of the last kept point is skipped, and so is a
    // point where the next step goes on in the same direction. For (0,0), (5,0), (10,0) only the
    // two ends remain. Both chain ends are always kept.
    Loop clean{chain.front()};
    for (size_t i = 1; i + 1 < chain.size(); ++i) {
      const DVec3d u = Sub(chain[i], clean.back()), v = Sub(chain[i + 1], chain[i]);
      const double lu = u.Magnitude(), lv = v.Magnitude();
      if (lu <= tol) continue;
      if (lv > tol && std::fabs(u.x * v.y - u.y * v.x) <= tol * std::max(lu, lv) && Dot(u, v) > 0) continue;
      clean.push_back(chain[i]);
    }
    clean.push_back(chain.back());
    out.push_back(std::move(clean));
  }
  return out;
}

// A part holds the point unless Parity2d is negative for its outer loop or positive for one of its
// holes. A zero result therefore counts as inside the outer loop and not inside a hole. The first
// part that holds the point decides.
bool Holds(const vnface2d& f, double x, double y) {
  for (const Face& p : f.parts) {
    if (Parity2d(x, y, p.outer, f.tol) < 0) continue;
    bool inHole = false;
    for (const Loop& h : p.holes)
      if (Parity2d(x, y, h, f.tol) > 0) inHole = true;
    if (!inHole) return true;
  }
  return false;
}

}  // namespace

// Returns 0 and a new empty body. The caller releases it with hsaVNBody2dList_free.
StatusInt hsaVNBody2dList_construct(vnbody2dlist** out) {
  if (!out) return HSA_ERROR;
  *out = new vnbody2dlist;
  return 0;
}

// Setting the handle to null makes a second free through the same handle do nothing. The faces go
// with the body.
void hsaVNBody2dList_free(vnbody2dlist** body) {
  if (!body) return;
  delete *body;
  *body = nullptr;
}

// Adds one footprint: every face of every non-wire B-rep, flattened to z = 0, combined by Clip2d
// into `united`. On any error return the body is left unchanged, because the footprint is appended
// only at the end.
StatusInt hsaVNBody2d_imprintBrepList(vnbody2dlist* body, const vnbreplist* breps, double tolerance) {
  if (!body || !breps || !std::isfinite(tolerance)) return HSA_ERROR;
  // The floor keeps the tol * tol area thresholds positive: a tolerance of 0 becomes 1e-9. With a
  // tolerance of 0.01, faces of area up to 1e-4 are dropped.
  const double tol = std::max(tolerance, 1e-9);
  std::vector<Face> projected;
  for (const auto& b : breps->breps) {
    // Type 3 is the wire kind, the same kind getCommonGeom builds, so wires add no area.
    if (b->type == 3) continue;
    for (const Face& f : b->faces) {
      Face p;
      for (const auto& q : f.outer) p.outer.push_back({q.x, q.y, 0});
      const double az = AreaVector(p.outer).z;
      if (std::fabs(az) <= tol * tol) continue;  // vertical in plan
      // After this every outer loop has a positive z area. Holes are flattened without
      // reorientation.
      if (az < 0) std::reverse(p.outer.begin(), p.outer.end());
      for (const Loop& h : f.holes) {
        Loop hp;
        for (const auto& q : h) hp.push_back({q.x, q.y, 0});
        p.holes.push_back(std::move(hp));
      }
      projected.push_back(std::move(p));
    }
  }
  std::vector<Face> united;
  if (projected.empty() || !Clip2d(projected, {}, 0, false, Transform::Identity(), tol, united)) return HSA_ERROR;
  united.erase(std::remove_if(united.begin(), united.end(),
                              [&](const Face& f) { return std::fabs(FaceAreaVector(f).z) <= tol * tol; }),
               united.end());
  if (united.empty()) return HSA_ERROR;
  body->footprints.push_back(std::move(united));
  body->inferred = false;
  // Any earlier inference is dropped, so the caller must infer again before asking for faces.
  body->faces.clear();
  body->tree = RangeTree();
  return 0;
}

// Compares the non-wire B-reps of both lists in order, face by face and point by point, on exact x
// and y only. Two lists with no non-wire B-reps are the same, and a null list makes the result
// false.
bool hsaVNBrepList_isSameFootprint(const vnbreplist* a, const vnbreplist* b) {
  if (!a || !b) return false;
  // The place of the first B-rep from `i` on that is not a wire (the end when none is).
  const auto area = [](const vnbreplist& list, size_t i) {
    while (i < list.breps.size() && list.breps[i]->type == 3) ++i;
    return i;
  };
  const auto sameLoop = [](const Loop& p, const Loop& q) {
    return std::equal(p.begin(), p.end(), q.begin(), q.end(),
                      [](const DPoint3d& u, const DPoint3d& v) { return u.x == v.x && u.y == v.y; });
  };
  const auto sameFace = [&](const Face& f, const Face& g) {
    return sameLoop(f.outer, g.outer) &&
           std::equal(f.holes.begin(), f.holes.end(), g.holes.begin(), g.holes.end(), sameLoop);
  };
  // Walked in step, without a list of either's areas (the storey plan asks this per product).
  size_t i = area(*a, 0), j = area(*b, 0);
  for (; i < a->breps.size() && j < b->breps.size(); i = area(*a, i + 1), j = area(*b, j + 1)) {
    const std::vector<Face>& x = a->breps[i]->faces;
    const std::vector<Face>& y = b->breps[j]->faces;
    if (!std::equal(x.begin(), x.end(), y.begin(), y.end(), sameFace)) return false;
  }
  // Both lists must run out together, so a longer list with a matching start is not the same.
  return i == a->breps.size() && j == b->breps.size();
}

// Returns true only when some group of nearby footprints holds two that
// hsaVNBrepList_isSameFootprint tells apart. Null footprints, and those whose range cannot be
// read, take part in no group. For tolerances 0.01 and 0.1, reach is 0.22.
bool hsaVNBrepList_footprintsMayMeet(const vnbreplist* const* footprints, size_t count, double imprintTolerance,
                                     double topologyTolerance) {
  if (!footprints) return false;
  // A footprint's face keeps within its range widened by the imprint tolerance (more than the
  // imprint moves a point) and half the topology tolerance (snapping), and faces and points meet
  // within the topology tolerance: ranges further apart than this are never adjacent, nor does
  // one's inside point find the other's face.
  const double reach = 2 * (imprintTolerance + topologyTolerance);
  std::vector<std::pair<size_t, DRange3d>> ranged;
  DRange3d all = DRange3d::Empty();
  for (size_t i = 0; i < count; ++i) {
    DRange3d range;
    if (footprints[i] && hsaVNBrepList_getRange(footprints[i], &range) == 0) {
      ranged.emplace_back(i, range);
      all.Extend(range);
    }
  }
  // Groups of footprints near one another, found by a sweep along the longer side of the whole (a
  // row of walls along it meets few at a time).
  const bool alongX = all.high.x - all.low.x >= all.high.y - all.low.y;
  struct Span {
    double low, high, acrossLow, acrossHigh;
    size_t index;
  };
  std::vector<Span> spans;
  spans.reserve(ranged.size());
  for (const auto& [i, r] : ranged)
    spans.push_back(alongX ? Span{r.low.x, r.high.x, r.low.y, r.high.y, i}
                           : Span{r.low.y, r.high.y, r.low.x, r.high.x, i});
  const auto key = [](const Span& s) { return std::tie(s.low, s.high, s.acrossLow, s.acrossHigh); };
  // Sorting by low lets the sweep below stop at the first span that starts beyond high + reach.
  // Equal keys end up next to each other, which the duplicate pass relies on.
  std::sort(spans.begin(), spans.end(), [&](const Span& a, const Span& b) { return key(a) < key(b); });
  // Union-find over footprint indices. Indices without a range stay alone and are never read.
  std::vector<size_t> group(count);
  for (size_t i = 0; i < count; ++i) group[i] = i;
  const auto root = [&group](size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  // Footprints of one range (walls stacked storey on storey) are one group at once, and the sweep
  // meets their range once: otherwise a stack of n would be n x n meetings.
  std::vector<Span> distinct;
  for (const Span& span : spans) {
    if (!distinct.empty() && key(distinct.back()) == key(span))
      group[root(span.index)] = root(distinct.back().index);
    else
      distinct.push_back(span);
  }
  // Spans [0,5] and [5.1,9] with reach 0.22 are compared, since 5.1 <= 5.22, and joined if their
  // across extents also come within reach.
  for (size_t i = 0; i < distinct.size(); ++i)
    for (size_t j = i + 1; j < distinct.size() && distinct[j].low <= distinct[i].high + reach; ++j)
      if (distinct[i].acrossLow <= distinct[j].acrossHigh + reach &&
          distinct[j].acrossLow <= distinct[i].acrossHigh + reach)
        group[root(distinct[i].index)] = root(distinct[j].index);
  // Keyed by group root: the first footprint of each group, in sweep order, is the one every other
  // member is compared with.
  std::vector<const vnbreplist*> firstOf(count, nullptr);
  for (const Span& span : spans) {
    const size_t i = span.index;
    const vnbreplist*& first = firstOf[root(i)];
    if (!first)
      first = footprints[i];
    else if (!hsaVNBrepList_isSameFootprint(first, footprints[i]))
      return true;
  }
  return false;
}

// The unnamed int and trailing double are ignored. Each footprint is snapped, ranked, and clipped
// against all better-ranked footprints whose ranges meet its own, and what remains becomes one
// face. Existing faces are cleared first, so earlier face pointers dangle.
StatusInt hsaVNBody2d_inferTopology(vnbody2dlist* body, int, double tolerance, double) {
  if (!body || !std::isfinite(tolerance)) return HSA_ERROR;
  const double tol = std::max(tolerance, 1e-9);
  body->tol = tol;
  body->faces.clear();
  body->tree = RangeTree();
  const size_t n = body->footprints.size();
  // The footprints are snapped in place: snapping again (a later inference) gives the same points,
  // and no copy of the imprinted ones is kept beside the snapped ones.
  std::vector<std::vector<Face>>& snapped = body->footprints;
  // Footprints that snap to nothing keep their slot as empty lists with area 0. They rank first
  // but add nothing to `better`, and footprint indices stay aligned.
  std::vector<double> areas(n);
  std::vector<DRange3d> ranges(n);
  for (size_t i = 0; i < n; ++i) {
    std::vector<Face> kept;
    kept.reserve(snapped[i].size());
    for (const Face& f : snapped[i]) {
      Face s;
      s.outer = Snap(f.outer, tol);
      if (s.outer.size() < 3) continue;
      for (const Loop& h : f.holes) {
        Loop sh = Snap(h, tol);
        if (sh.size() >= 3) s.holes.push_back(std::move(sh));
      }
      kept.push_back(std::move(s));
    }
    snapped[i] = std::move(kept);
    areas[i] = AreaOf(snapped[i]);
    ranges[i] = RangeOf(snapped[i]);
  }
  // Rank: smaller footprints first, then imprint order; each keeps what no better-ranked one covers.
  auto before = [&](size_t a, size_t b) { return areas[a] < areas[b] || (areas[a] == areas[b] && a < b); };
  const std::vector<size_t> firstSame = FirstOfSameOutline(snapped);
  RangeTree tree;
  tree.Build(ranges, 8);
  for (size_t i = 0; i < n; ++i) {
    if (snapped[i].empty()) continue;
    // A better-ranked footprint of the same outline leaves this one nothing: stacked copies of a
    // footprint (walls of storeys sharing one plan) are neither clipped nor looked through.
    if (firstSame[i] != i && before(firstSame[i], i)) continue;
    std::vector<Face> better;
    tree.Query(ranges[i], tol, [&](int j) {
      if (static_cast<size_t>(j) != i && before(static_cast<size_t>(j), i))
        better.insert(better.end(), snapped[j].begin(), snapped[j].end());
    });
    std::vector<Face> region;
    if (better.empty())
      region = snapped[i];
    else if (!Clip2d(snapped[i], better, 2, false, Transform::Identity(), tol, region))
      return HSA_ERROR;
    region.erase(std::remove_if(region.begin(), region.end(),
                                [&](const Face& f) { return std::fabs(FaceAreaVector(f).z) <= tol * tol; }),
                 region.end());
    // A footprint fully covered by better-ranked ones gets no face, so face indices need not match
    // footprint indices. Use hsaVNFace2d_getFootprintIndex instead.
    if (region.empty()) continue;
    auto f = std::make_unique<vnface2d>();
    f->footprint = static_cast<int>(i);
    f->parts = std::move(region);
    f->area = AreaOf(f->parts);
    f->range = RangeOf(f->parts);
    f->tol = tol;
    Boundary(*f);
    body->faces.push_back(std::move(f));
  }
  body->inferred = true;
  return 0;
}

// Optional: without the tree, hsaVNBody2d_getSmallestContainingFace tests every face. The tree
// must be rebuilt after each inference, since inference resets it. Tree item i is body->faces[i].
StatusInt hsaVNBody2d_buildFaceRangeTree(vnbody2dlist* body) {
  if (!body || !body->inferred) return HSA_ERROR;
  std::vector<DRange3d> ranges;
  for (const auto& f : body->faces) ranges.push_back(f->range);
  body->tree.Build(ranges, 4);
  return 0;
}

// Returns the least-area face that holds the point, keeping the first found on equal areas. It
// returns null when no face holds the point or the body has not been inferred. The point's z is
// ignored.
vnface2d* hsaVNBody2d_getSmallestContainingFace(vnbody2dlist* body, const DPoint3d* point) {
  if (!body || !point || !body->inferred) return nullptr;
  vnface2d* best = nullptr;
  auto consider = [&](vnface2d* f) {
    if (Holds(*f, point->x, point->y) && (!best || f->area < best->area)) best = f;
  };
  DRange3d q;
  q.low = q.high = DPoint3d{point->x, point->y, 0};
  if (!body->tree.Empty())
    body->tree.Query(q, body->tol, [&](int i) { consider(body->faces[i].get()); });
  else
    for (auto& f : body->faces) consider(f.get());
  return best;
}

// Faces are numbered in inference order, which follows footprint order with covered and stacked
// footprints left out.
int hsaVNBody2d_getFaceCount(const vnbody2dlist* body) { return body ? static_cast<int>(body->faces.size()) : 0; }
vnface2d* hsaVNBody2d_getFace(vnbody2dlist* body, int index) {
  return body && index >= 0 && index < static_cast<int>(body->faces.size()) ? body->faces[index].get() : nullptr;
}

void hsaVNFace2d_setUserData(vnface2d* face, void* data) {
  if (face) face->user = data;
}
void* hsaVNFace2d_getUserData(const vnface2d* face) { return face ? face->user : nullptr; }
// Returns -1 for a null face.
int hsaVNFace2d_getFootprintIndex(const vnface2d* face) { return face ? face->footprint : -1; }
double hsaVNFace2d_getArea(const vnface2d* face) { return face ? face->area : 0; }

// One type-2 B-rep per part, each holding a copy of that part. The caller owns the new list.
StatusInt hsaVNFace2d_getBrepList(const vnface2d* face, vnbreplist** out) {
  if (!face || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (const Face& p : face->parts) {
    auto b = std::make_unique<vnbrep>();
    b->type = 2;
    b->faces.push_back(p);
    l->breps.push_back(std::move(b));
  }
  *out = l.release();
  return 0;
}

// Builds every shared piece just to test for one.
bool hsaVNFace2d_isAdjacent(const vnface2d* a, const vnface2d* b) {
  return a && b && a != b && !Shared(*a, *b).empty();
}

// Returns an error when no boundary piece is shared. Otherwise each chain becomes a type-3 B-rep
// holding one wire, and its points lie on a's boundary.
StatusInt hsaVNFace2d_getCommonGeom(const vnface2d* a, const vnface2d* b, vnbreplist** out) {
  if (!a || !b || !out || a == b) return HSA_ERROR;
  std::vector<Seg> pieces = Shared(*a, *b);
  if (pieces.empty()) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (Loop& c : Chains(std::move(pieces), std::max(a->tol, b->tol))) {
    auto w = std::make_unique<vnbrep>();
    w->type = 3;
    w->wires.push_back(std::move(c));
    l->breps.push_back(std::move(w));
  }
  *out = l.release();
  return 0;
}

StatusInt hsaVNFace2dList_construct(vnface2dlist** out) {
  if (!out) return HSA_ERROR;
  *out = new vnface2dlist;
  return 0;
}
// Duplicates are allowed. hsaVNFace2dList_getAdjacentPairs reads only the first place of each
// face.
StatusInt hsaVNFace2dList_append(vnface2dlist* list, vnface2d* face) {
  if (!list || !face) return HSA_ERROR;
  list->faces.push_back(face);
  return 0;
}
int hsaVNFace2dList_getCount(const vnface2dlist* list) { return list ? static_cast<int>(list->faces.size()) : 0; }
vnface2d* hsaVNFace2dList_getFace(vnface2dlist* list, int index) {
  return list && index >= 0 && index < static_cast<int>(list->faces.size()) ? list->faces[index] : nullptr;
}
void hsaVNFace2dList_free(vnface2dlist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

// Fills two lists of equal length, where a[k] and b[k] are adjacent. Each unordered pair appears
// once, ordered by the first input place, then by the partner's place. Empty input gives two empty
// lists owned by the caller.
StatusInt hsaVNFace2dList_getAdjacentPairs(const vnface2dlist* faces, vnface2dlist** a, vnface2dlist** b) {
  if (!faces || !a || !b) return HSA_ERROR;
  std::vector<DRange3d> ranges;
  double tol = 0;
  for (const vnface2d* f : faces->faces) {
    ranges.push_back(f->range);
    tol = std::max(tol, f->tol);
  }
  RangeTree tree;
  tree.Build(ranges, 8);
  auto la = std::make_unique<vnface2dlist>(), lb = std::make_unique<vnface2dlist>();
  std::set<std::pair<const vnface2d*, const vnface2d*>> seen;
  // A face listed again finds no pair its first place has not found (walls stacked on one face).
  std::unordered_set<const vnface2d*> listed;
  for (size_t i = 0; i < faces->faces.size(); ++i) {
    if (!listed.insert(faces->faces[i]).second) continue;
    std::vector<int> near;
    tree.Query(ranges[i], tol, [&](int j) {
      // Only later indices are kept, so each index pair is tried once. Sorting makes the output
      // independent of the tree's visiting order.
      if (static_cast<size_t>(j) > i) near.push_back(j);
    });
    std::sort(near.begin(), near.end());
    for (int j : near) {
      vnface2d *f = faces->faces[i], *g = faces->faces[j];
      // Also skips a face paired with its own later copy, and a pair already reached through
      // another copy.
      if (f == g || !seen.insert({std::min(f, g), std::max(f, g)}).second) continue;
      if (!hsaVNFace2d_isAdjacent(f, g)) continue;
      la->faces.push_back(f);
      lb->faces.push_back(g);
    }
  }
  *a = la.release();
  *b = lb.release();
  return 0;
}

// Range trees.
struct vnrangenode {
  std::unique_ptr<vnbrep> brep;
  DRange3d range;
};

struct vnrangenodelist {
  // Item i of tree is leaves[i].
  std::vector<std::unique_ptr<vnrangenode>> leaves;
  RangeTree tree;
};

// B-reps with an empty range get no leaf, so leaf positions can differ from the input's. The
// caller owns the result and releases it with hsaVNRangeNodeList_free.
StatusInt hsaVNRangeNodeList_construct(vnrangenodelist** out, const vnbreplist* bodies) {
  if (!out || !bodies) return HSA_ERROR;
  auto t = std::make_unique<vnrangenodelist>();
  std::vector<DRange3d> ranges;
  for (const auto& b : bodies->breps) {
    auto leaf = std::make_unique<vnrangenode>();
    leaf->brep = std::make_unique<vnbrep>(*b);
    leaf->range = BrepRange(*b);
    if (leaf->range.IsEmpty()) continue;
    ranges.push_back(leaf->range);
    t->leaves.push_back(std::move(leaf));
  }
  t->tree.Build(ranges, 8);
  *out = t.release();
  return 0;
}

// Rebuilds the tree with at most `size` leaves per node. The leaves themselves stay as they are.
StatusInt hsaVNRangeNodeList_enforceGroupSize(vnrangenodelist* tree, int size) {
  if (!tree || size < 1) return HSA_ERROR;
  std::vector<DRange3d> ranges;
  for (const auto& l : tree->leaves) ranges.push_back(l->range);
  tree->tree.Build(ranges, size);
  return 0;
}

// Among leaves whose ranges meet the query, the smallest-volume one that contains it (within
// Tolerance of the query) wins. When none contains it, the leaf with the largest common volume is
// taken. For query [0,1]^3, leaf [-1,2]^3 (volume 27) beats [0.5,3]^3.
vnrangenode* hsaVNRangeNodeList_findLeafByRange(vnrangenodelist* tree, const DRange3d* range) {
  if (!tree || !range || range->IsEmpty()) return nullptr;
  const double tol = Tolerance(*range);
  auto volume = [](const DRange3d& r) {
    return std::max(0.0, r.high.x - r.low.x) * std::max(0.0, r.high.y - r.low.y) * std::max(0.0, r.high.z - r.low.z);
  };
  vnrangenode *holder = nullptr, *overlap = nullptr;
  // Starting at -1 lets a leaf that only touches the query, with common volume 0, still be
  // returned.
  double holderVolume = 0, overlapVolume = -1;
  tree->tree.Query(*range, 0, [&](int i) {
    vnrangenode* leaf = tree->leaves[i].get();
    const DRange3d& r = leaf->range;
    const bool holds = r.low.x <= range->low.x + tol && r.low.y <= range->low.y + tol &&
                       r.low.z <= range->low.z + tol && r.high.x >= range->high.x - tol &&
                       r.high.y >= range->high.y - tol && r.high.z >= range->high.z - tol;
    if (holds) {
      if (!holder || volume(r) < holderVolume) {
        holder = leaf;
        holderVolume = volume(r);
      }
      return;
    }
    DRange3d common;
    common.low = {std::max(r.low.x, range->low.x), std::max(r.low.y, range->low.y), std::max(r.low.z, range->low.z)};
    common.high = {std::min(r.high.x, range->high.x), std::min(r.high.y, range->high.y),
                   std::min(r.high.z, range->high.z)};
    const double v = volume(common);
    if (v > overlapVolume) {
      overlap = leaf;
      overlapVolume = v;
    }
  });
  return holder ? holder : overlap;
}

void hsaVNRangeNodeList_free(vnrangenodelist** tree) {
  if (!tree) return;
  delete *tree;
  *tree = nullptr;
}

// The node owns the B-rep, and it is freed with the list.
vnbrep* hsaVNRangeNode_getBrep(vnrangenode* node) { return node ? node->brep.get() : nullptr; }
// Returns 0 for a null node or a node without a B-rep.
uint64_t hsaVNRangeNode_getUserData(const vnrangenode* node) { return node && node->brep ? node->brep->userData : 0; }
