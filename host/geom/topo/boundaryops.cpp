// Clean-up steps of the space-boundary pipeline: sealing slivers, fragmenting where the mate
// changes, merging coplanar boundaries of one element.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "src/clip2d.h"
#include "topo/spaceboundary.h"

using namespace hsa::geom;

namespace hsa::geom::space {
namespace {

// The foot's parameter t is clamped to [0, 1], so past an end the distance is to that end: p = (3,
// 1), a = (0, 0), b = (2, 0) gives t = 1.5, clamped to 1, and √2. A zero-length segment measures
// to a.
double SegmentDistance(const DPoint3d& p, const DPoint3d& a, const DPoint3d& b) {
  const DVec3d ab = Sub(b, a);
  const double len2 = Dot(ab, ab);
  const double t = len2 > 0 ? std::clamp(Dot(Sub(p, a), ab) / len2, 0.0, 1.0) : 0.0;
  return Sub(p, Add(a, Scale(ab, t))).Magnitude();
}

// The last point pairs with the first to close the loop; an empty loop gives infinity.
double LoopDistance(const DPoint3d& p, const Loop& l) {
  double d = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < l.size(); ++i) d = std::min(d, SegmentDistance(p, l[i], l[(i + 1) % l.size()]));
  return d;
}

// Mean distance of the piece's vertices from the boundary's edges.
double Closeness(const Face& piece, const vnspaceboundary& b) {
  // Each vertex counts its distance to the nearest loop, outer or hole, of any part; a piece with
  // no vertices gets 0.
  double sum = 0;
  for (const DPoint3d& p : piece.outer) {
    double d = std::numeric_limits<double>::infinity();
    for (const Face& f : b.parts) {
      d = std::min(d, LoopDistance(p, f.outer));
      for (const Loop& h : f.holes) d = std::min(d, LoopDistance(p, h));
    }
    sum += d;
  }
  return piece.outer.empty() ? sum : sum / static_cast<double>(piece.outer.size());
}

double Perimeter(const Face& f) {
  double p = LoopLength(f.outer, true);
  for (const Loop& h : f.holes) p += LoopLength(h, true);
  return p;
}

// Removes faces of area at most tol squared, e.g. 1e-4 for a tol of 0.01.
void DropSlivers(std::vector<Face>& faces, double tol) {
  faces.erase(std::remove_if(faces.begin(), faces.end(),
                             [&](const Face& f) { return FaceAreaVector(f).Magnitude() <= tol * tol; }),
              faces.end());
}

bool SamePath(const vnidlist& a, const vnidlist& b) {
  if (a.ids.size() != b.ids.size()) return false;
  for (size_t i = 0; i < a.ids.size(); ++i)
    if (a.ids[i].value != b.ids[i].value) return false;
  return true;
}

}  // namespace

// The normals must not point opposite past kAntiparallel, and p must lie within tol of the plane
// through o, measured along n.
bool SamePlane(const DPoint3d& o, const DVec3d& n, const DPoint3d& p, const DVec3d& m, double tol) {
  return Dot(n, m) >= -kAntiparallel && std::fabs(Dot(Sub(p, o), n)) <= tol;
}

// For each shell face, the area no boundary on it covers is split into pieces; each narrow piece
// is merged into the boundary whose edges it lies nearest on average. True when there are no
// boundaries, false when the shell or a clip fails.
bool SealBoundaries(const vnspace& s, double gap) {
  if (!s.boundaries || s.boundaries->items.empty()) return true;
  std::vector<Face> shell;
  if (!ShellFaces(&s, shell)) return false;
  for (size_t k = 0; k < shell.size(); ++k) {
    std::vector<vnspaceboundary*> on;
    for (auto& b : s.boundaries->items)
      if (b->face == static_cast<int>(k)) on.push_back(b.get());
    if (on.empty()) continue;  // nothing on the face to close up to
    const Face& sf = shell[k];
    // The frame needs the face's first vertex, so each shell face must have an outer loop.
    const Transform frame = PlaneFrame(sf.outer[0], FaceNormal(sf));
    const double tol = on.front()->tol;
    std::vector<Face> covered, open;
    for (const vnspaceboundary* b : on) covered.insert(covered.end(), b->parts.begin(), b->parts.end());
    if (!Clip2d({sf}, covered, 2, false, frame, tol, open)) return false;
    for (const Face& piece : open) {
      // A strip of width w and length l has 2 area / perimeter = w l / (w + l), just under w.
      const double area = FaceAreaVector(piece).Magnitude(), perimeter = Perimeter(piece);
      // A strip 0.05 by 10 gives 2 · 0.5 / 20.1 ≈ 0.0498, so a gap of 0.05 seals it; a perimeter
      // of zero or NaN fails the test and the piece stays open.
      if (area <= tol * tol || !(perimeter > 0) || 2 * area / perimeter > gap + tol) continue;
      vnspaceboundary* best = on.front();
      double bestCloseness = Closeness(piece, *best);
      // A later boundary must be closer by more than tol to take the piece, so ties go to the
      // first in `on`.
      for (vnspaceboundary* b : on)
        if (const double c = Closeness(piece, *b); c < bestCloseness - tol) {
          best = b;
          bestCloseness = c;
        }
      std::vector<Face> joined = best->parts, merged;
      joined.push_back(piece);
      if (!Clip2d(joined, {}, 0, false, frame, tol, merged)) return false;
      DropSlivers(merged, tol);
      best->parts = std::move(merged);
    }
  }
  return true;
}

bool FragmentBoundaries(const std::vector<vnspaceboundarylist*>& lists, double reach) {
  // Reach and every list are checked before anything is read or changed.
  if (!std::isfinite(reach) || reach < 0) return false;
  std::vector<const vnspaceboundary*> all;
  for (const vnspaceboundarylist* l : lists) {
    if (!l) return false;
    for (const auto& b : l->items) all.push_back(b.get());
  }
  // New lists are built from the unchanged old ones and swapped in at the end.
  std::vector<std::vector<std::unique_ptr<vnspaceboundary>>> result(lists.size());
  for (size_t li = 0; li < lists.size(); ++li) {
    for (const auto& a : lists[li]->items) {
      struct Candidate {
        double distance;
        const vnspaceboundary* b;
      };
      std::vector<Candidate> candidates;
      // Mates are boundaries of another space on the same element whose normals face a's within
      // kAntiparallel.
      for (const vnspaceboundary* b : all) {
        if (b == a.get() || SameSpace(*a, *b) || !SameElement(*a, *b) || Dot(a->normal, b->normal) > kAntiparallel)
          continue;
        const double d = Dot(Sub(b->origin, a->origin), a->normal);  // b lies beyond a's face
        const double tol = std::max(a->tol, b->tol);
        // With reach 0.5 and tol 0.01, a mate 0.3 beyond a's face is kept, one 0.6 beyond is not.
        if (d >= -tol && d <= reach + tol) candidates.push_back({d, b});
      }
      // Nearest first, ties in list order: the nearest mate claims its overlap before farther ones
      // see what is left in rest.
      std::stable_sort(candidates.begin(), candidates.end(),
                       [](const Candidate& x, const Candidate& y) { return x.distance < y.distance; });
      const Transform frame = PlaneFrame(a->origin, a->normal);
      std::vector<Face> rest = a->parts;
      struct Piece {
        std::vector<Face> faces;
        const vnspaceboundary* mate;
        double distance;
      };
      std::vector<Piece> pieces;
      for (const Candidate& c : candidates) {
        const double tol = std::max(a->tol, c.b->tol);
        std::vector<Face> overlap, left;
        // overlap is the part of rest the mate covers, seen in a's plane; a failed clip skips this
        // mate rather than failing the call.
        if (rest.empty() || !Clip2d(rest, Projected(c.b->parts, a->origin, a->normal), 1, false, frame, tol, overlap))
          continue;
        DropSlivers(overlap, tol);
        if (overlap.empty() || !Clip2d(rest, overlap, 2, false, frame, tol, left)) continue;
        DropSlivers(left, tol);
        rest = std::move(left);
        // A piece faces one plane of its mate: the nearer part of a space facing it on two shell faces
        // of one plane takes the rest of its overlap too, while faces of other planes (a space stepping
        // back from the element, a footprint bent along it) make pieces of their own, each with one
        // counterpart.
        auto same = std::find_if(pieces.begin(), pieces.end(), [&](const Piece& p) {
          return SameSpace(*p.mate, *c.b) && SamePlane(p.mate->origin, p.mate->normal, c.b->origin, c.b->normal, tol);
        });
        if (same != pieces.end())
          same->faces.insert(same->faces.end(), overlap.begin(), overlap.end());
        else
          pieces.push_back({std::move(overlap), c.b, c.distance});
      }
      // Area no mate covers, or a boundary with no mate at all, becomes an exterior piece of
      // distance 0.
      if (!rest.empty() || pieces.empty()) pieces.push_back({std::move(rest), nullptr, 0});
      int number = 0;
      for (Piece& p : pieces) {
        auto nb = std::make_unique<vnspaceboundary>(*a);
        // A boundary left whole keeps its parts as they were; several pieces are each merged anew.
        if (pieces.size() > 1) {
          std::vector<Face> merged;
          if (!Clip2d(p.faces, {}, 0, false, frame, a->tol, merged)) return false;
          nb->parts = std::move(merged);
        }
        nb->piece = number++;
        nb->exterior = p.mate == nullptr;
        nb->mateDistance = p.distance;
        // Mate data is copied, so nothing points into the old lists once they are replaced.
        nb->matePath = p.mate ? p.mate->spacePath : vnidlist{};
        nb->mateOrigin = p.mate ? p.mate->origin : DPoint3d{0, 0, 0};
        nb->mateNormal = p.mate ? p.mate->normal : DVec3d{0, 0, 0};
        result[li].push_back(std::move(nb));
      }
    }
  }
  // The old items live until here, which keeps the pointers in all and each piece's mate valid
  // while the new lists are built.
  for (size_t li = 0; li < lists.size(); ++li) {
    lists[li]->items = std::move(result[li]);
    SortBoundaries(*lists[li]);
  }
  return true;
}

// Each boundary absorbs every later one on the same element and plane, of the same exterior flag
// and, when interior, the same mate path and mate plane; absorbed ones are marked gone and dropped
// at the end, the rest keeping their order.
bool OptimizeBoundaries(vnspaceboundarylist& list) {
  auto& items = list.items;
  std::vector<bool> gone(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    if (gone[i]) continue;
    vnspaceboundary& a = *items[i];
    for (size_t j = i + 1; j < items.size(); ++j) {
      const vnspaceboundary& b = *items[j];
      if (gone[j] || !SameElement(a, b) || a.exterior != b.exterior ||
          (!a.exterior && !SamePath(a.matePath, b.matePath)))
        continue;
      const double tol = std::max(a.tol, b.tol);
      // Pieces facing two planes of the mate keep a counterpart each.
      if (!SamePlane(a.origin, a.normal, b.origin, b.normal, tol) ||
          (!a.exterior && !SamePlane(a.mateOrigin, a.mateNormal, b.mateOrigin, b.mateNormal, tol)))
        continue;
      std::vector<Face> joined = a.parts, merged;
      // b's parts are laid onto a's plane before merging.
      const std::vector<Face> moved = Projected(b.parts, a.origin, a.normal);
      joined.insert(joined.end(), moved.begin(), moved.end());
      if (!Clip2d(joined, {}, 0, false, PlaneFrame(a.origin, a.normal), tol, merged)) return false;
      DropSlivers(merged, tol);
      a.parts = std::move(merged);
      a.mateDistance = std::min(a.mateDistance, b.mateDistance);
      gone[j] = true;
    }
  }
  std::vector<std::unique_ptr<vnspaceboundary>> kept;
  for (size_t i = 0; i < items.size(); ++i)
    if (!gone[i]) kept.push_back(std::move(items[i]));
  items = std::move(kept);
  return true;
}

}  // namespace hsa::geom::space
