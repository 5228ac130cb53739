// Space footprints, shells, boundaries and mates, containment and members.
#include <hsa/framework/bodycache.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/spaces.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"
#include "src/clip2d.h"
#include "topo/spaceboundary.h"

using namespace hsa::geom;
using namespace hsa::geom::space;
using hsa::core::ojson;

namespace {

// Gives the live descriptor of the space's element, or null when the model is unknown, the path
// gives id 0, or the element is deleted.
const KCElementDescr* SpaceElement(const vnspace* s) {
  hsa::core::Model* m = hsa::fw::ModelOf(hsaVNSpace_getModelRef(s));
  const uint64_t id = hsaVNSpace_getElementIdFromPath(s);
  if (!m || !id) return nullptr;
  const ElementRefBase* e = m->FindId(id);
  return e && !e->deleted ? e->descr : nullptr;
}

// The footprint with the holes its element's record gives.
bool FootprintOf(const vnspace* s, Face& f, double& height) {
  int n = 0;
  hsaVNSpace_getFootprint(s, nullptr, &n);
  // Fails when there are fewer than three points or when the height is not positive and finite.
  // The zero-length normal check at the end fails the rest.
  if (n < 3 || hsaVNSpace_getHeight(s, &height) != 0 || !(height > 0) || !std::isfinite(height)) return false;
  f.outer.resize(static_cast<size_t>(n));
  // The first call asked only for the count; this one fills the outer loop sized from it.
  if (hsaVNSpace_getFootprint(s, f.outer.data(), &n) != 0) return false;
  // The holes of the space's own record: a record read into master coordinates carries them moved.
  if (s->j.contains("holes") && s->j["holes"].is_array())
    for (const auto& hj : s->j["holes"]) {
      Loop h;
      // Hole entries that cannot be read, or that have fewer than three points, are dropped
      // without notice.
      if (hsa::core::ReadPoints(hj, h) && h.size() >= 3) f.holes.push_back(std::move(h));
    }
  return FaceNormal(f).Magnitude() > 0;
}

// Falls back to a one-id path of the space's own element when the element or its id path cannot be
// read.
void SpacePath(const vnspace* s, vnidlist& out) {
  if (const KCElementDescr* d = SpaceElement(s))
    if (hsa::fw::ElementIds(d, out, hsaVNSpace_getModelRef(s))) return;
  out.ids.clear();
  out.ids.push_back(vnid{hsaVNSpace_getElementIdFromPath(s), false, {}});
}

bool IsSpace(const KCElementDescr* d) { return hsa::fw::Record(d, "space") != nullptr; }

vnbreplist* BodyOf(const KCElementDescr* d) {
  vnbreplist* l = nullptr;
  if (hsaVNBrepList_constructFromElmdscr(&l, d) != 0) return nullptr;
  return l;
}

// Boundaries also come from frames (doors, windows), so their boundaries can find the host wall's.
vnbreplist* BoundingBodyOf(const KCElementDescr* d) {
  // An element's own body comes first. Only elements without one that carry a "frame" record go
  // through the frame list, and then only its first frame.
  if (vnbreplist* l = BodyOf(d)) return l;
  vnframelist* frames = nullptr;
  if (!hsa::fw::Record(d, "frame") || hsaVNFrameList_constructFromElmdscr(&frames, d) != 0) return nullptr;
  vnbreplist* l = nullptr;
  // On failure l is reset to null, so the caller sees no body. The frame list is freed either way.
  if (hsaVNFrame_getBrepList3(hsaVNFrameList_getFrame(frames, 0), 0, 1, 0, 1, &l, nullptr) != 0) l = nullptr;
  hsaVNFrameList_free(&frames);
  return l;
}

// Point inside or on a vertical prism of the footprint.
bool InPrism(const DPoint3d& p, const Face& foot, double z0, double height, double tol) {
  // The z band is widened by tol at both ends.
  if (p.z < z0 - tol || p.z > z0 + height + tol) return false;
  // Only a negative parity for the outer loop, or a positive one for a hole, rejects the point; a
  // zero answer for either keeps it.
  if (Parity2d(p.x, p.y, foot.outer, tol) < 0) return false;
  for (const Loop& h : foot.holes)
    if (Parity2d(p.x, p.y, h, tol) > 0) return false;
  return true;
}

// Point within tol of a planar face (its plane and its area).
bool OnFace(const DPoint3d& p, const Face& f, double tol) {
  const DVec3d n = FaceNormal(f);
  // Checks the plane first: a point more than tol from the plane through the first outer point is
  // off the face.
  if (n.Magnitude() == 0 || std::fabs(Dot(Sub(p, f.outer[0]), n)) > tol) return false;
  // Moves the loops and the point into the plane's frame, so the 2D parity test works in its local
  // x and y.
  Transform frame = PlaneFrame(f.outer[0], n), toLocal;
  if (!toLocal.InverseOf(frame)) return false;
  auto local = [&](const Loop& l) {
    Loop r;
    for (const auto& q : l) r.push_back(toLocal.Multiply(q));
    return r;
  };
  const DPoint3d q = toLocal.Multiply(p);
  if (Parity2d(q.x, q.y, local(f.outer), tol) < 0) return false;
  for (const Loop& h : f.holes)
    if (Parity2d(q.x, q.y, local(h), tol) > 0) return false;
  return true;
}

// The shell is owned here and freed by the destructor, so early returns do not leak it.
struct SpaceShape {
  Face foot;
  double z0 = 0, height = 0;
  vnbreplist* shell = nullptr;
  ~SpaceShape() { hsaVNBrepList_free(&shell); }
};

bool ShapeOfSpaceElement(const KCElementDescr* d, SpaceShape& out) {
  vnspacelist* spaces = nullptr;
  if (!d || hsaVNSpaceList_constructFromElmdscr(&spaces, d) != 0) return false;
  // Only the first space the descriptor yields is used.
  const vnspace* s = hsaVNSpaceList_getSpace(spaces, 0);
  bool ok = FootprintOf(s, out.foot, out.height) && hsaVNSpace_getShellBrepList(s, &out.shell) == 0;
  if (ok) out.z0 = LoopRange(out.foot.outer).low.z;
  // A tilted footprint: the prism test below does not hold.
  ok = ok && LoopRange(out.foot.outer).high.z - out.z0 <= Tolerance(LoopRange(out.foot.outer));
  hsaVNSpaceList_free(&spaces);
  return ok;
}

// 0..3 as hsaVNElmdscr_isContained; fraction of the element's volume inside (or of its vertices).
int Containment(const SpaceShape& sp, const vnbreplist& body, double& fraction) {
  fraction = 0;
  const DRange3d rs = ListRange(*sp.shell), re = ListRange(body);
  // One tolerance, taken from both ranges, serves the volume, vertex and touching tests alike.
  const double tol = Tolerance(rs, re);
  double volume = 0, area = 0;
  DPoint3d c;
  // The body counts as a solid only when its type is 1, its mass properties can be read, and its
  // volume exceeds tol cubed; anything else takes the vertex test.
  const bool solid = hsaVNBrepList_getType(&body) == 1 &&
                     hsaVNBrepList_getMassProperties(&body, &volume, &area, &c) == 0 && volume > tol * tol * tol;
  if (solid) {
    vnbreplist* common = nullptr;
    double inside = 0;
    // The common part is computed only when the ranges meet; otherwise inside stays 0.
    if (rs.IntersectsWith(re) && hsaVNBrepList_boolean(&common, &body, sp.shell, 1) == 0) {
      if (hsaVNBrepList_getCount(common) > 0) hsaVNBrepList_getMassProperties(common, &inside, &area, &c);
      hsaVNBrepList_free(&common);
    }
    // volume exceeds tol cubed here. With volume 2 and inside 1, fraction is 0.5 and the result is
    // 2.
    fraction = inside / volume;
    // The relative 1e-9 and the tol-cubed allowance let a body lying wholly inside count as 3
    // despite rounding in the boolean.
    if (inside >= volume * (1 - 1e-9) - tol * tol * tol) return 3;
    if (inside > tol * tol * tol) return 2;
  } else {
    // A non-solid counts every vertex of its face loops, holes and wires. With 3 of 4 vertices in
    // the prism, fraction is 0.75 and the result is 2; with 4 of 4 it is 3.
    size_t in = 0, all = 0;
    for (const auto& b : body.breps) {
      auto count = [&](const Loop& l) {
        for (const auto& p : l) {
          ++all;
          if (InPrism(p, sp.foot, sp.z0, sp.height, tol)) ++in;
        }
      };
      for (const Face& f : b->faces) {
        count(f.outer);
        for (const Loop& h : f.holes) count(h);
      }
      for (const Loop& w : b->wires) count(w);
    }
    fraction = all ? static_cast<double>(in) / static_cast<double>(all) : 0;
    if (all && in == all) return 3;
    if (in) return 2;
  }
  // Touching: a vertex of either lies on a face of the other.
  const vnbrep& shell = *sp.shell->breps.front();
  for (const auto& b : body.breps)
    for (const Face& f : b->faces) {
      // Tests both ways: the element's outer-loop vertices against shell faces, then the shell's
      // outer-loop vertices against element faces. Hole vertices are not tested.
      for (const auto& p : f.outer)
        for (const Face& g : shell.faces)
          if (OnFace(p, g, tol)) return 1;
      for (const Face& g : shell.faces)
        for (const auto& p : g.outer)
          if (OnFace(p, f, tol)) return 1;
    }
  return 0;
}

}  // namespace

StatusInt hsaVNSpace_getFootprintBrepList(const vnspace* s, vnbreplist** out) {
  Face f;
  double h = 0;
  if (!s || !out || !FootprintOf(s, f, h)) return HSA_ERROR;
  // Turns the loops so the face points up, so the footprint reads the same whichever winding the
  // record uses.
  if (FaceNormal(f).z < 0) {
    std::reverse(f.outer.begin(), f.outer.end());
    for (Loop& l : f.holes) std::reverse(l.begin(), l.end());
  }
  auto l = std::make_unique<vnbreplist>();
  auto b = std::make_unique<vnbrep>();
  b->type = 2;
  b->faces.push_back(std::move(f));
  l->breps.push_back(std::move(b));
  *out = l.release();
  return 0;
}

StatusInt hsaVNSpace_getShellBrepList(const vnspace* s, vnbreplist** out) {
  std::vector<Face> faces;
  // The footprint is extruded into a prism and wrapped as one solid; 0 means success.
  if (!s || !out || !ShellFaces(s, faces)) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  l->breps.push_back(SolidOf(std::move(faces)));
  *out = l.release();
  return 0;
}

namespace hsa::geom::space {

// Type 3 gives 1 << 2, which is 4; types outside 1..30 give 0.
int SpaceTypeBit(int spaceType) { return spaceType >= 1 && spaceType <= 30 ? 1 << (spaceType - 1) : 0; }

PlxModelRef* SpaceModelRef(const vnspace* s) {
  // A space without an origin model is taken to be in the active model.
  return s && s->origin.model ? s->origin.model : hsaModelRef_getActive();
}

// Identity is the id together with the model, because ids repeat across files.
bool SameSpace(const vnspaceboundary& a, const vnspaceboundary& b) {
  return a.spaceId == b.spaceId && a.spaceModel == b.spaceModel;
}
bool SameElement(const vnspaceboundary& a, const vnspaceboundary& b) {
  return a.elementId == b.elementId && a.elementModel == b.elementModel;
}

std::vector<Face> Projected(const std::vector<Face>& faces, const DPoint3d& o, const DVec3d& n) {
  std::vector<Face> out;
  auto proj = [&](const Loop& l) {
    Loop r;
    // Moves each point along n by its signed distance to the plane through o. With n (0,0,1) and o
    // at z 0, the point (1,2,5) becomes (1,2,0).
    for (const auto& p : l) r.push_back(Add(p, Scale(n, -Dot(Sub(p, o), n))));
    return r;
  };
  for (const Face& f : faces) {
    Face g{proj(f.outer), {}, 0};
    for (const Loop& h : f.holes) g.holes.push_back(proj(h));
    out.push_back(std::move(g));
  }
  return out;
}

double PlanarArea(const std::vector<Face>& parts) {
  double a = 0;
  // Adds the magnitudes of the area vectors of the parts.
  for (const Face& f : parts) a += FaceAreaVector(f).Magnitude();
  return a;
}

void SortBoundaries(vnspaceboundarylist& list) {
  // Orders by element id, then shell face, then piece; the stable sort keeps equal keys in their
  // original order.
  std::stable_sort(list.items.begin(), list.items.end(), [](const auto& a, const auto& b) {
    if (a->elementId != b->elementId) return a->elementId < b->elementId;
    return a->face != b->face ? a->face < b->face : a->piece < b->piece;
  });
}

bool ShellFaces(const vnspace* s, std::vector<Face>& faces) {
  Face f;
  double h = 0;
  // The shell is the footprint extruded upward by its height.
  return FootprintOf(s, f, h) && Prism(f, DVec3d{0, 0, h}, faces);
}

namespace {
// A "compoundForm" label gives kKindForms and "frame" gives kKindFrames. Any other non-empty kind
// gives kKindOthers, and a missing or empty kind gives kKindPlain.
int KindOf(const KCElementDescr* d) {
  const ojson* label = hsa::fw::Record(d, "label");
  const std::string kind = label && label->is_object() && label->contains("kind") && (*label)["kind"].is_string()
                               ? (*label)["kind"].get<std::string>()
                               : std::string();
  if (kind.empty()) return kKindPlain;
  if (kind == "form" || kind == "compoundForm") return kKindForms;
  return kind == "frame" ? kKindFrames : kKindOthers;
}
}  // namespace

// Gathers the faces of every non-space element of ref's model whose kind is in kindMask, moved by
// t into the active model's coordinates. It returns false only when the model is unknown.
bool CollectBounding(PlxModelRef* ref, const Transform& t, int kindMask, std::vector<Bounding>& out) {
  hsa::core::Model* model = hsa::fw::ModelOf(ref);
  if (!model) return false;
  // A negative determinant means the transform mirrors, which would turn the faces inside out
  // without the reversal below.
  const bool move = !t.IsIdentity(0), mirror = t.Determinant() < 0;
  auto moved = [&](Loop l) {
    for (auto& p : l) p = t.Multiply(p);
    if (mirror) std::reverse(l.begin(), l.end());  // faces stay outward
    return l;
  };
  for (const auto& e : model->elements) {
    if (e->deleted || !e->descr || IsSpace(e->descr) || !(KindOf(e->descr) & kindMask)) continue;
    vnbreplist* body = BoundingBodyOf(e->descr);
    if (!body) continue;  // no body: bounds nothing
    Bounding b;
    // The element's model is recorded as the reference when one is given, so ComputeBoundaries can
    // compare it with the space's model.
    b.model = ref ? ref : model;
    b.id = e->id;
    // Without readable ids, the path falls back to the element's own id.
    if (!hsa::fw::ElementIds(e->descr, b.path, b.model)) b.path.ids.push_back(vnid{e->id, false, {}});
    b.range = DRange3d::Empty();
    for (const auto& br : body->breps)
      for (const Face& f : br->faces) {
        // Faces with an empty outer loop are skipped.
        if (f.outer.empty()) continue;
        Face g = f;
        if (move) {
          g.outer = moved(f.outer);
          for (Loop& h : g.holes) h = moved(h);
        }
        // The range covers outer loops only.
        b.range.Extend(LoopRange(g.outer));
        b.faces.push_back(std::move(g));
      }
    hsaVNBrepList_free(&body);
    // Elements whose body gave no usable face are left out.
    if (!b.faces.empty()) out.push_back(std::move(b));
  }
  return true;
}

StatusInt ComputeBoundaries(const vnspace* s, const std::vector<Bounding>& elements, double sense,
                            vnspaceboundarylist** out) {
  std::vector<Face> shell;
  // Fails on a null input, a sense that is negative or not finite, or a footprint that cannot make
  // a shell.
  if (!s || !out || !std::isfinite(sense) || sense < 0 || !ShellFaces(s, shell)) return HSA_ERROR;
  DRange3d shellRange = DRange3d::Empty();
  for (const Face& f : shell) shellRange.Extend(LoopRange(f.outer));
  const uint64_t spaceId = hsaVNSpace_getElementIdFromPath(s);
  PlxModelRef* spaceModel = SpaceModelRef(s);
  vnidlist spacePath;
  SpacePath(s, spacePath);
  std::vector<const Bounding*> near;
  DRange3d all = shellRange;
  for (const Bounding& b : elements) {
    const DRange3d& r = b.range;
    // A space's own element never bounds it.
    if (b.model == spaceModel && b.id == spaceId) continue;
    // The box test is widened by sense on each axis. A wall whose range ends 0.05 from the shell
    // is kept with sense 0.1 and dropped with sense 0.
    if (!r.IsEmpty() && r.low.x <= shellRange.high.x + sense && shellRange.low.x <= r.high.x + sense &&
        r.low.y <= shellRange.high.y + sense && shellRange.low.y <= r.high.y + sense &&
        r.low.z <= shellRange.high.z + sense && shellRange.low.z <= r.high.z + sense) {
      near.push_back(&b);
      all.Extend(r);
    }
  }
  // The tolerance comes from the range of the shell and all nearby elements together.
  const double tol = Tolerance(all);
  auto list = std::make_unique<vnspaceboundarylist>();
  for (size_t k = 0; k < shell.size(); ++k) {
    const Face& sf = shell[k];
    const DVec3d n = FaceNormal(sf);
    const DPoint3d o = sf.outer[0];
    // The shell face's plane frame, used by every 2D clip on this face.
    const Transform frame = PlaneFrame(o, n);
    // Element faces turned towards this shell face, nearest first: a nearer face hides what lies
    // behind it (the end of a wall inside the wall that bounds the room).
    struct Facing {
      double distance;
      size_t element;
      const Face* face;
    };
    std::vector<Facing> facing;
    for (size_t i = 0; i < near.size(); ++i)
      for (const Face& g : near[i]->faces) {
        // Only element faces whose normal points against the shell face's normal, with a dot at or
        // below kAntiparallel, can bound it.
        if (Dot(FaceNormal(g), n) > kAntiparallel) continue;
        const double d = std::fabs(Dot(Sub(g.outer[0], o), n));
        // The distance is measured from the element face's first outer point. With sense 0.3, a
        // face 0.25 from the shell plane is kept.
        if (d <= sense + tol) facing.push_back({d, i, &g});
      }
    std::stable_sort(facing.begin(), facing.end(),
                     [](const Facing& a, const Facing& b) { return a.distance < b.distance; });
    std::vector<Face> covered;
    std::vector<std::vector<Face>> parts(near.size());
    for (const Facing& f : facing) {
      std::vector<Face> on, visible;
      // on is the part of the shell face that the projected element face overlaps; a face with no
      // overlap is skipped.
      if (!Clip2d({sf}, Projected({*f.face}, o, n), 1, false, frame, tol, on) || on.empty()) continue;
      // The nearest face takes all of its overlap, and each later face takes only what Clip2d
      // leaves of its overlap against the faces already covered.
      if (covered.empty())
        visible = on;
      else if (!Clip2d(on, covered, 2, false, frame, tol, visible))
        continue;
      parts[f.element].insert(parts[f.element].end(), visible.begin(), visible.end());
      // The whole overlap joins covered, even the part an earlier face had already claimed.
      covered.insert(covered.end(), on.begin(), on.end());
    }
    for (size_t i = 0; i < near.size(); ++i) {
      if (parts[i].empty()) continue;
      std::vector<Face> merged;
      // The pieces one element gives on this face are passed through Clip2d together. Results with
      // an area at or below tol squared are dropped as slivers.
      if (!Clip2d(parts[i], {}, 0, false, frame, tol, merged)) continue;
      merged.erase(std::remove_if(merged.begin(), merged.end(),
                                  [&](const Face& f) { return FaceAreaVector(f).Magnitude() <= tol * tol; }),
                   merged.end());
      if (merged.empty()) continue;
      // One boundary per element and shell face; piece is left as the boundary is constructed.
      auto bd = std::make_unique<vnspaceboundary>();
      bd->spaceModel = spaceModel;
      bd->elementModel = near[i]->model;
      bd->spaceId = spaceId;
      bd->elementId = near[i]->id;
      bd->face = static_cast<int>(k);
      bd->spacePath = spacePath;
      bd->elementPath = near[i]->path;
      bd->parts = std::move(merged);
      bd->origin = o;
      bd->normal = n;
      bd->tol = tol;
      list->items.push_back(std::move(bd));
    }
  }
  // Sorting makes the list order follow element, face and piece, whatever order the elements were
  // found in.
  SortBoundaries(*list);
  *out = list.release();
  return 0;
}

}  // namespace hsa::geom::space

StatusInt hsaVNSpace_computeBoundaries(const vnspace* s, double sense, vnspaceboundarylist** out) {
  std::vector<Bounding> elements;
  // Uses only the bounding elements of the space's own model, of all kinds (~0), with no
  // transform.
  if (!s || !out || !CollectBounding(SpaceModelRef(s), Transform(), ~0, elements)) return HSA_ERROR;
  return ComputeBoundaries(s, elements, sense, out);
}

StatusInt hsaVNSpaceBoundaryList_findMates(vnspaceboundarylist* const* lists, int count, double reach) {
  if (!lists || count < 0 || !std::isfinite(reach) || reach < 0) return HSA_ERROR;
  std::vector<vnspaceboundary*> all;
  for (int i = 0; i < count; ++i) {
    if (!lists[i]) return HSA_ERROR;
    for (auto& b : lists[i]->items) {
      // Every boundary starts exterior with no mate path, so a second run forgets earlier mates.
      b->exterior = true;
      b->matePath.ids.clear();
      all.push_back(b.get());
    }
  }
  for (vnspaceboundary* a : all) {
    for (vnspaceboundary* b : all) {
      // A candidate mate is a boundary of another space on the same element, with its normal
      // pointing against this one's.
      if (a == b || SameSpace(*a, *b) || !SameElement(*a, *b) || Dot(a->normal, b->normal) > kAntiparallel) continue;
      const double d = Dot(Sub(b->origin, a->origin), a->normal);  // b lies beyond a's face
      const double tol = std::max(a->tol, b->tol);
      // Accepts b when it lies between -tol and reach plus tol beyond a's plane. With reach 0.3, a
      // wall 0.25 thick passes; with reach 0.2 it does not.
      if (d < -tol || d > reach + tol) continue;
      // A later candidate replaces the current mate only when it is strictly nearer.
      if (!a->exterior && d >= a->mateDistance) continue;
      std::vector<Face> overlap;
      // The overlap must have an area above tol squared in a's plane.
      if (!Clip2d(a->parts, Projected(b->parts, a->origin, a->normal), 1, false, PlaneFrame(a->origin, a->normal), tol,
                  overlap) ||
          PlanarArea(overlap) <= tol * tol)
        continue;
      // Only a's mate is set here. b gets its own in its turn of the outer loop, so the test runs
      // once from each side.
      a->exterior = false;
      a->mateDistance = d;
      a->matePath = b->spacePath;
      a->mateOrigin = b->origin;
      a->mateNormal = b->normal;
    }
  }
  return 0;
}

int hsaVNSpaceBoundaryList_getCount(const vnspaceboundarylist* list) {
  return list ? static_cast<int>(list->items.size()) : 0;
}
vnspaceboundary* hsaVNSpaceBoundaryList_getBoundary(vnspaceboundarylist* list, int index) {
  return list && index >= 0 && index < static_cast<int>(list->items.size()) ? list->items[index].get() : nullptr;
}
void hsaVNSpaceBoundaryList_free(vnspaceboundarylist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

StatusInt hsaVNSpaceBoundary_getUniqueId(const vnspaceboundary* b, wchar_t* buffer, int size) {
  if (!b) return HSA_ERROR;
  // Spaces of attachments lead with the attachment ids ("7:1501-..."), as ids repeat across files.
  std::wstring text = std::to_wstring(b->spaceId);
  for (auto* a = hsa::core::AsAttachment(b->spaceModel); a; a = hsa::core::AsAttachment(a->parent))
    text = std::to_wstring(a->attachmentId) + L":" + text;
  text += L"-" + std::to_wstring(b->elementId) + L"-" + std::to_wstring(b->face);
  if (b->piece > 0) text += L"-" + std::to_wstring(b->piece);
  return hsa::fw::CopyText(buffer, size, text);
}

StatusInt hsaVNSpaceBoundary_getIdPathBoundingCompound(const vnspaceboundary* b, vnidlist** out) {
  return b ? hsaVNIdList_duplicate(out, &b->elementPath) : HSA_ERROR;
}

StatusInt hsaVNSpaceBoundary_getIdPathMate(const vnspaceboundary* b, vnidlist** out) {
  // An exterior boundary has no mate path, so the call fails for it.
  if (!b || b->exterior) return HSA_ERROR;
  return hsaVNIdList_duplicate(out, &b->matePath);
}

StatusInt hsaVNSpaceBoundary_getGeometry(const vnspaceboundary* b, vnbreplist** out) {
  if (!b || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (Face f : b->parts) {
    // Each part is turned to follow the boundary's normal and becomes a brep of its own.
    if (Dot(FaceAreaVector(f), b->normal) < 0) {
      std::reverse(f.outer.begin(), f.outer.end());
      for (Loop& h : f.holes) std::reverse(h.begin(), h.end());
    }
    auto s = std::make_unique<vnbrep>();
    s->type = 2;
    s->faces.push_back(std::move(f));
    l->breps.push_back(std::move(s));
  }
  *out = l.release();
  return 0;
}

// A null boundary gives -1 here and counts as exterior below.
int hsaVNSpaceBoundary_getShellFace(const vnspaceboundary* b) { return b ? b->face : -1; }
bool hsaVNSpaceBoundary_isExterior(const vnspaceboundary* b) { return !b || b->exterior; }

int hsaVNElmdscr_isContained(const KCElementDescr* space, const KCElementDescr* element) {
  SpaceShape sp;
  // Answers -1 when the element is null, the space shape cannot be built, or the element has no
  // body; otherwise 0 to 3 from Containment.
  if (!element || !ShapeOfSpaceElement(space, sp)) return -1;
  vnbreplist* body = BodyOf(element);
  if (!body) return -1;
  double fraction = 0;
  const int r = Containment(sp, *body, fraction);
  hsaVNBrepList_free(&body);
  return r;
}

int hsaVNElemHandle_isContained(const Corvane::PlxPlatform::ElementHandle& space,
                                const Corvane::PlxPlatform::ElementHandle& element) {
  return hsaVNElmdscr_isContained(space.GetElementDescrCP(), element.GetElementDescrCP());
}

namespace {
bool SameLoop(const Loop& a, const Loop& b) {
  // Compares the points byte for byte, so only exactly equal points match.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}
bool SameFace(const Face& a, const Face& b) {
  return SameLoop(a.outer, b.outer) && a.holes.size() == b.holes.size() &&
         std::equal(a.holes.begin(), a.holes.end(), b.holes.begin(), SameLoop);
}

// The members found last, with what they were found of: a caller asks how many there are, then for
// them with room for them, and the second answer is the first while the model's elements stay as
// they were (each the same, of the same revision, as deleted as it was) and the space has the same
// id, footprint, height and shell. Dropped when the host is reset or its kept bodies are.
struct FoundMembers {
  // A snapshot of one element, used to notice any change to it since the members were found.
  struct Seen {
    const ElementRefBase* element;
    uint64_t id, revision;
    bool deleted;
  };
  const hsa::core::Model* model = nullptr;
  uint64_t space = 0;
  Face foot;
  double height = 0;
  std::vector<std::vector<Face>> shell;
  std::vector<Seen> seen;
  std::vector<uint64_t> found;

  // True only when the same model, space id, height, footprint and shell faces meet elements that
  // match the snapshot position by position.
  bool Answers(const hsa::core::Model& m, uint64_t id, const SpaceShape& sp) const {
    if (model != &m || space != id || height != sp.height || !SameFace(foot, sp.foot) ||
        shell.size() != sp.shell->breps.size() || seen.size() != m.elements.size())
      return false;
    for (size_t i = 0; i < shell.size(); ++i) {
      const std::vector<Face>& faces = sp.shell->breps[i]->faces;
      if (shell[i].size() != faces.size() || !std::equal(faces.begin(), faces.end(), shell[i].begin(), SameFace))
        return false;
    }
    for (size_t i = 0; i < seen.size(); ++i) {
      const ElementRefBase& e = *m.elements[i];
      // Element, id, revision and deleted flag must all match at each position. An added or
      // removed element already fails the size check above.
      if (seen[i].element != &e || seen[i].id != e.id || seen[i].revision != e.revision || seen[i].deleted != e.deleted)
        return false;
    }
    return true;
  }
  void Keep(const hsa::core::Model& m, uint64_t id, const SpaceShape& sp, std::vector<uint64_t> members) {
    // Records the shape, a snapshot of every element and the answer, replacing any earlier answer
    // for another space.
    model = &m, space = id, foot = sp.foot, height = sp.height;
    shell.clear();
    for (const auto& b : sp.shell->breps) shell.push_back(b->faces);
    seen.clear();
    for (const auto& e : m.elements) seen.push_back({e.get(), e->id, e->revision, e->deleted});
    found = std::move(members);
  }
};
// Guards g_members between callers and the drop hooks.
std::mutex g_membersMutex;
FoundMembers g_members;

void DropMembers() {
  std::lock_guard<std::mutex> lock(g_membersMutex);
  g_members = FoundMembers{};
}

// Registers DropMembers at static initialisation with both the reset hook and the body cache
// clearer.
[[maybe_unused]] const bool g_membersRegistered = [] {
  hsa::core::RegisterResetHook(&DropMembers);
  hsa::framework::RegisterBodyCacheClearer(&DropMembers);
  return true;
}();
}  // namespace

// Lists the ids of the active model's non-space elements that lie mostly inside the space. The
// unnamed ints are not read.
StatusInt hsaVNModelRef_findSpaceMembers(PlxModelRef* model, const KCElementDescr* space, int, int, uint64_t* ids,
                                         int* n) {
  hsa::core::Model* m = hsa::fw::ModelOf(model);
  SpaceShape sp;
  if (!m || !n || !ShapeOfSpaceElement(space, sp)) return HSA_ERROR;
  // The lock is held across the search, so a concurrent call waits and then reads the kept answer.
  std::lock_guard<std::mutex> lock(g_membersMutex);
  if (!g_members.Answers(*m, space->el.id, sp)) {
    const DRange3d rs = ListRange(*sp.shell);
    std::vector<uint64_t> found;
    for (const auto& e : m->elements) {
      if (e->deleted || !e->descr || e->id == space->el.id || IsSpace(e->descr)) continue;
      vnbreplist* body = BodyOf(e->descr);
      if (!body) continue;
      double fraction = 0;
      // An element with 0.6 of its volume inside is a member and one with 0.4 is not; an element
      // that only touches (result 1) never is.
      if (ListRange(*body).IntersectsWith(rs) && Containment(sp, *body, fraction) >= 2 && fraction >= 0.5)
        found.push_back(e->id);
      hsaVNBrepList_free(&body);
    }
    g_members.Keep(*m, space->el.id, sp, std::move(found));
  }
  const std::vector<uint64_t>& found = g_members.found;
  const int need = static_cast<int>(found.size());
  // Uses a two-call size protocol. With 3 members, ids null and *n 0, the call sets *n to 3 and
  // fails; ids may stay null when there are no members.
  if (*n < need || (need && !ids)) {
    *n = need;
    return HSA_ERROR;
  }
  std::copy(found.begin(), found.end(), ids);
  *n = need;
  return 0;
}
