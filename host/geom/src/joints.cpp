// How two walls (compound forms) meet, from their axes and thicknesses.
#include <hsa/geom/bodies.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <hsa/framework/internal/objects.h>
#include "core/polygon.h"

using namespace hsa::geom;

namespace {

// A wall's base line in plan, with the summed thickness of its layers.
struct Axis {
  DPoint3d a, b;  // start, end (XY)
  double thickness = 0;
};

// The first leaf's base line and the layers' total thickness; nothing for other kinds. The line's ends
// are moved as hsaVNCompoundForm_transform by moves[0], moves[1], ... would move them, before z is dropped.
std::optional<Axis> AxisOf(std::span<const hsa::fw::ojson> leaves, const Transform* moves, int count) {
  if (leaves.empty()) return std::nullopt;
  Axis ax;
  // Every leaf must be "linear" with a numeric thickness; any other leaf makes the whole form
  // unqualifiable. Leaf thicknesses of 0.1 and 0.05 sum to 0.15.
  for (const auto& leaf : leaves) {
    if (leaf.value("kind", std::string()) != "linear") return std::nullopt;
    auto t = leaf.find("thickness");
    if (t == leaf.end() || !t->is_number()) return std::nullopt;
    ax.thickness += t->get<double>();
  }
  const auto& base = leaves[0]["base"];
  const auto read = [&](const char* key, DPoint3d& p) {
    const auto it = base.find(key);
    if (it == base.end() || !hsa::core::ReadPoint(*it, p)) return false;
    // The moves are applied in array order, each to the point already moved by the earlier ones.
    for (int i = 0; i < count; ++i) hsa::fw::TransformRecordPoint(*it, p, moves[i]);
    return true;
  };
  if (!base.is_object() || !read("start", ax.a) || !read("end", ax.b)) return std::nullopt;
  // Flattening happens after the moves, so any vertical shift they add does not affect the plan.
  ax.a.z = ax.b.z = 0;
  // A zero-length line is rejected, which also keeps Dot(d, d) in DistanceToSegment from being
  // zero.
  if (ax.a.Distance(ax.b) == 0) return std::nullopt;
  return ax;
}

// The axis of a compound form of these leaves; `form` its record, null for a form of its own.
StatusInt AxisInto(std::span<const hsa::fw::ojson> leaves, const hsa::fw::ojson* form, const Transform* moves,
                   int count, VNJointAxis* out) {
  if (!out || count < 0 || (count > 0 && !moves)) return HSA_ERROR;
  *out = VNJointAxis{};
  if (auto ax = AxisOf(leaves, moves, count)) {
    out->start = ax->a;
    out->end = ax->b;
    out->thickness = ax->thickness;
    // A form record defaults to "mitre", while a form of its own uses kOwnFormCorner. Only the
    // exact value "butt" sets the flag.
    out->butt = (form ? form->value("corner", std::string("mitre")) : std::string(hsa::fw::kOwnFormCorner)) == "butt";
    out->qualifiable = true;
  }
  return 0;
}

// Projects p onto the segment and clamps the parameter to 0..1. For a=(0,0), b=(10,0) and
// p=(12,3), t=1.2 is clamped to 1, giving a distance of about 3.61 to (10,0).
double DistanceToSegment(const DPoint3d& p, const Axis& s, double* param) {
  DVec3d d = Sub(s.b, s.a);
  double t = std::clamp(Dot(Sub(p, s.a), d) / Dot(d, d), 0.0, 1.0);
  if (param) *param = t;
  return p.Distance(Add(s.a, Scale(d, t)));
}

// 0 left of the axis, 1 right.
int Side(const Axis& ax, const DPoint3d& p) { return Cross(Sub(ax.b, ax.a), Sub(p, ax.a)).z >= 0 ? 0 : 1; }

// Uses a strict sign test, so touching at an end or overlapping collinearly does not count as a
// cross.
bool ProperCross(const Axis& p, const Axis& q) {
  auto o = [](const DPoint3d& a, const DPoint3d& b, const DPoint3d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  double d1 = o(p.a, p.b, q.a), d2 = o(p.a, p.b, q.b), d3 = o(q.a, q.b, p.a), d4 = o(q.a, q.b, p.b);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

// Codes of every meeting of the related axis r with the relating axis g, in code order.
std::vector<int> Codes(const Axis& r, const Axis& g, bool butt, double tol) {
  std::vector<int> codes;
  // A related end counts as meeting when it lies within the relating wall's half-thickness plus
  // tol, and the other way round. End-to-end meetings use the larger half-thickness.
  const double reachR = g.thickness / 2 + tol, reachG = r.thickness / 2 + tol;
  const double endReach = std::max(r.thickness, g.thickness) / 2 + tol;
  const DPoint3d rEnds[2] = {r.a, r.b}, gEnds[2] = {g.a, g.b};
  bool endUsedR[2] = {false, false}, endUsedG[2] = {false, false};
  // End-to-end meetings are found first, and each end joins at most one of them. The related end
  // meeting the relating start (i=1, k=0) gives 8+2=10, or 15 when butt.
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k)
      if (!endUsedR[i] && !endUsedG[k] && rEnds[i].Distance(gEnds[k]) <= endReach) {
        codes.push_back((butt ? 13 : 8) + 2 * i + k);  // start-start, start-end, end-start, end-end
        endUsedR[i] = endUsedG[k] = true;
      }
  // A free related end on the relating axis gives codes 0..3 from its end and the side of the
  // related wall's other end. For example, the start with the far end on the left gives 0.
  for (int i = 0; i < 2; ++i)
    if (!endUsedR[i] && DistanceToSegment(rEnds[i], g, nullptr) <= reachR)
      codes.push_back(2 * i + Side(g, rEnds[1 - i]));  // the related wall comes from that side
  // A free relating end on the related axis gives codes 4..7 in the same way, with the roles
  // swapped.
  for (int k = 0; k < 2; ++k)
    if (!endUsedG[k] && DistanceToSegment(gEnds[k], r, nullptr) <= reachG)
      codes.push_back(4 + 2 * k + Side(r, gEnds[1 - k]));
  // Code 12 is used only when no end meets anything and the axes cross strictly.
  if (codes.empty() && ProperCross(r, g)) codes.push_back(12);
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace

StatusInt hsaVNCompoundForm_getJointAxis(const vncompoundform* cf, VNJointAxis* out) {
  return hsaVNCompoundForm_getMovedJointAxis(cf, nullptr, 0, out);
}

StatusInt hsaVNCompoundForm_getMovedJointAxis(const vncompoundform* cf, const Transform* moves, int count,
                                              VNJointAxis* out) {
  if (!cf) return HSA_ERROR;
  const auto& j = cf->j;
  // Missing or non-array leaves give an empty span, so the result is an unqualifiable axis rather
  // than an error.
  const bool hasLeaves = j.contains("leaves") && j["leaves"].is_array();
  return AxisInto(hasLeaves ? std::span<const hsa::fw::ojson>(j["leaves"].get_ref<const hsa::fw::ojson::array_t&>())
                            : std::span<const hsa::fw::ojson>(),
                  &j, moves, count, out);
}

StatusInt hsaVNFormRecipe_getMovedJointAxis(const vnformrecipe* r, const Transform* moves, int count,
                                            VNJointAxis* out) {
  if (!r) return HSA_ERROR;
  std::unique_ptr<vncompoundform> owner;
  if (!hsa::fw::ReadOwnerCompoundForm(r, owner)) return HSA_ERROR;
  // If the recipe has no owning compound form, its own record serves as a single leaf, and the
  // own-form corner rule applies.
  return owner ? hsaVNCompoundForm_getMovedJointAxis(owner.get(), moves, count, out)
               : AxisInto(std::span<const hsa::fw::ojson>(&r->Record(), 1), nullptr, moves, count, out);
}

StatusInt hsaVNJointAxis_qualifyRelationships(const VNJointAxis* related, const VNJointAxis* relating, int* codes,
                                              int count) {
  if (!related || !relating || !codes || count < 1) return HSA_ERROR;
  // Unfilled slots keep 17. When either axis cannot be qualified, the first slot is set to -1
  // instead.
  for (int i = 0; i < count; ++i) codes[i] = 17;
  if (!related->qualifiable || !relating->qualifiable) {
    codes[0] = -1;
    return 0;
  }
  const Axis r{related->start, related->end, related->thickness},
      g{relating->start, relating->end, relating->thickness};
  DRange3d range = DRange3d::Empty();
  for (const auto& p : {r.a, r.b, g.a, g.b}) range.Extend(p);
  // The tolerance scales with the extent of the four ends: a diagonal of 10 gives 1e-5, with a
  // floor of 1e-9. Either wall being butt makes the meeting butt.
  auto found = Codes(r, g, related->butt || relating->butt, std::max(1e-6 * range.DiagonalDistance(), 1e-9));
  // Codes beyond count are dropped. Because the codes are sorted, the lowest ones are the ones
  // kept.
  for (int i = 0; i < count && i < static_cast<int>(found.size()); ++i) codes[i] = found[static_cast<size_t>(i)];
  return 0;
}

StatusInt hsaVNCompoundForm_qualifyRelationships(const vncompoundform* related, const vncompoundform* relating,
                                                 int* codes, int count, int) {
  if (!related || !relating || !codes || count < 1) return HSA_ERROR;
  VNJointAxis r, g;
  // The statuses can be ignored here: both forms are non-null, so AxisInto always resets each
  // axis, and an axis without a line reaches the next call as unqualifiable.
  hsaVNCompoundForm_getJointAxis(related, &r);
  hsaVNCompoundForm_getJointAxis(relating, &g);
  return hsaVNJointAxis_qualifyRelationships(&r, &g, codes, count);
}

StatusInt hsaVNCompoundForm_qualifyRelationship(const vncompoundform* related, const vncompoundform* relating,
                                                int* code) {
  // Returns only the lowest code, or 17 when there is none.
  return hsaVNCompoundForm_qualifyRelationships(related, relating, code, 1, 0);
}
