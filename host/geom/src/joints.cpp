// How two walls (compound forms) meet, from their axes and thicknesses.
#include <hsa/geom/bodies.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <hsa/framework/internal/objects.h>
#include "core/polygon.h"

using namespace hsa::geom;

namespace {

struct Axis {
  DPoint3d a, b;  // start, end (XY)
  double thickness = 0;
};

// The first leaf's base line and the layers' total thickness; nothing for other kinds.
std::optional<Axis> AxisOf(const vncompoundform* cf) {
  const auto& j = cf->j;
  if (!j.contains("leaves") || !j["leaves"].is_array() || j["leaves"].empty()) return std::nullopt;
  Axis ax;
  for (const auto& leaf : j["leaves"]) {
    if (leaf.value("kind", std::string()) != "linear") return std::nullopt;
    auto t = leaf.find("thickness");
    if (t == leaf.end() || !t->is_number()) return std::nullopt;
    ax.thickness += t->get<double>();
  }
  const auto& base = j["leaves"][0]["base"];
  if (!base.is_object() || !hsa::core::ReadPoint(base.value("start", hsa::core::ojson()), ax.a) ||
      !hsa::core::ReadPoint(base.value("end", hsa::core::ojson()), ax.b))
    return std::nullopt;
  ax.a.z = ax.b.z = 0;
  if (ax.a.Distance(ax.b) == 0) return std::nullopt;
  return ax;
}

double DistanceToSegment(const DPoint3d& p, const Axis& s, double* param) {
  DVec3d d = Sub(s.b, s.a);
  double t = std::clamp(Dot(Sub(p, s.a), d) / Dot(d, d), 0.0, 1.0);
  if (param) *param = t;
  return p.Distance(Add(s.a, Scale(d, t)));
}

// 0 left of the axis, 1 right.
int Side(const Axis& ax, const DPoint3d& p) { return Cross(Sub(ax.b, ax.a), Sub(p, ax.a)).z >= 0 ? 0 : 1; }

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
  const double reachR = g.thickness / 2 + tol, reachG = r.thickness / 2 + tol;
  const double endReach = std::max(r.thickness, g.thickness) / 2 + tol;
  const DPoint3d rEnds[2] = {r.a, r.b}, gEnds[2] = {g.a, g.b};
  bool endUsedR[2] = {false, false}, endUsedG[2] = {false, false};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k)
      if (!endUsedR[i] && !endUsedG[k] && rEnds[i].Distance(gEnds[k]) <= endReach) {
        codes.push_back((butt ? 13 : 8) + 2 * i + k);  // start-start, start-end, end-start, end-end
        endUsedR[i] = endUsedG[k] = true;
      }
  for (int i = 0; i < 2; ++i)
    if (!endUsedR[i] && DistanceToSegment(rEnds[i], g, nullptr) <= reachR)
      codes.push_back(2 * i + Side(g, rEnds[1 - i]));  // the related wall comes from that side
  for (int k = 0; k < 2; ++k)
    if (!endUsedG[k] && DistanceToSegment(gEnds[k], r, nullptr) <= reachG)
      codes.push_back(4 + 2 * k + Side(r, gEnds[1 - k]));
  if (codes.empty() && ProperCross(r, g)) codes.push_back(12);
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace

StatusInt hsaVNCompoundForm_qualifyRelationships(const vncompoundform* related, const vncompoundform* relating,
                                                 int* codes, int count, int) {
  if (!related || !relating || !codes || count < 1) return HSA_ERROR;
  for (int i = 0; i < count; ++i) codes[i] = 17;
  auto r = AxisOf(related), g = AxisOf(relating);
  if (!r || !g) {
    codes[0] = -1;
    return 0;
  }
  const bool butt = related->j.value("corner", std::string("mitre")) == "butt" ||
                    relating->j.value("corner", std::string("mitre")) == "butt";
  DRange3d range = DRange3d::Empty();
  for (const auto& p : {r->a, r->b, g->a, g->b}) range.Extend(p);
  auto found = Codes(*r, *g, butt, std::max(1e-6 * range.DiagonalDistance(), 1e-9));
  for (int i = 0; i < count && i < static_cast<int>(found.size()); ++i) codes[i] = found[static_cast<size_t>(i)];
  return 0;
}

StatusInt hsaVNCompoundForm_qualifyRelationship(const vncompoundform* related, const vncompoundform* relating,
                                                int* code) {
  return hsaVNCompoundForm_qualifyRelationships(related, relating, code, 1, 0);
}

StatusInt hsaVNCompoundForm_duplicateForQualify(vncompoundform** out, const vncompoundform* cf) {
  if (!out || !cf) return HSA_ERROR;
  using hsa::core::ojson;
  const ojson& j = cf->j;
  auto copy = std::make_unique<vncompoundform>();
  // Whatever AxisOf and the corner test do not look at is left out; what they look at is
  // copied as it stands, odd types included, so that they decide as on the original.
  if (auto corner = j.find("corner"); corner != j.end()) copy->j["corner"] = *corner;
  if (auto leaves = j.find("leaves"); leaves != j.end()) {
    if (!leaves->is_array()) {
      copy->j["leaves"] = *leaves;
    } else {
      ojson& kept = copy->j["leaves"] = ojson::array();
      for (const ojson& leaf : *leaves) {
        if (!leaf.is_object()) {
          kept.push_back(leaf);
          continue;
        }
        ojson& k = kept.emplace_back(ojson::object());
        for (const char* key : {"kind", "thickness"})
          if (auto it = leaf.find(key); it != leaf.end()) k[key] = *it;
        if (kept.size() > 1) continue;
        auto base = leaf.find("base");
        if (base == leaf.end()) continue;
        if (!base->is_object()) {
          k["base"] = *base;
          continue;
        }
        ojson& b = k["base"] = ojson::object();
        for (const char* key : {"start", "end"})
          if (auto it = base->find(key); it != base->end()) b[key] = *it;
      }
    }
  }
  *out = copy.release();
  return HSA_SUCCESS;
}
