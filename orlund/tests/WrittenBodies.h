// Checks of the bodies of a written file: every profile bounded by points is a simple closed curve,
// and web-ifc meshes every body without an error and to some vertices.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WrittenText.h"
#include "ifccheck.h"

namespace otest {
namespace written {

using Loop = std::vector<std::array<double, 2>>;

inline std::vector<std::array<double, 2>> Pairs(const std::string& text) {
  std::vector<std::array<double, 2>> out;
  const std::regex pair(R"(\(\s*([-+0-9.Ee]+)\s*,\s*([-+0-9.Ee]+)\s*(?:,[^()]*)?\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return out;
}

inline std::vector<long> Numbers(const std::string& text) {
  std::vector<long> out;
  const std::regex number(R"(\d+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    out.push_back(std::stol(it->str()));
  return out;
}

// The instance names ("#n") a text refers to, in order.
inline std::vector<std::string> Refs(const std::string& text) {
  std::vector<std::string> out;
  for (long k : Numbers(text)) out.push_back("#" + std::to_string(k));
  return out;
}

// The corners of a profile's curve, its closing corner left out: an indexed poly-curve's points in the
// order of its segments (an arc by its three points), a polyline's points. Where a corner comes twice,
// `why` says so; `read` is false for a curve of another kind.
inline Loop CurveLoop(const std::map<std::string, std::string>& lines, const std::string& ref, bool& read,
                      std::string& why) {
  read = false;
  Loop loop;
  const auto found = lines.find(ref);
  if (found == lines.end()) return loop;
  const std::string& curve = found->second;
  const std::vector<std::string> a = Attributes(curve);
  if (curve.rfind("IFCINDEXEDPOLYCURVE(", 0) == 0 && a.size() == 3 && lines.count(a[0])) {
    read = true;
    if (a[2] != ".F.") why = "declared self-intersecting (" + a[2] + ")";
    const auto points = Pairs(lines.at(a[0]).substr(lines.at(a[0]).find('(') + 1));
    std::vector<long> order;
    if (a[1] == "$") {
      for (size_t i = 1; i <= points.size(); ++i) order.push_back(static_cast<long>(i));
    } else {
      for (long k : Numbers(a[1])) {
        if (!order.empty() && order.back() == k) continue;  // a segment starts where the one before ends
        order.push_back(k);
      }
    }
    if (order.size() > 1 && order.front() == order.back()) order.pop_back();
    std::set<long> seen;
    for (long k : order) {
      if (!seen.insert(k).second && why.empty()) why = "corner " + std::to_string(k) + " comes twice";
      if (k >= 1 && static_cast<size_t>(k) <= points.size()) loop.push_back(points[static_cast<size_t>(k - 1)]);
    }
    return loop;
  }
  if (curve.rfind("IFCPOLYLINE(", 0) == 0) {
    read = true;
    const std::regex point(R"(#\d+)");
    for (auto it = std::sregex_iterator(curve.begin(), curve.end(), point); it != std::sregex_iterator(); ++it)
      if (const auto p = lines.find(it->str()); p != lines.end()) {
        const auto xy = Pairs(p->second.substr(p->second.find('(') + 1));
        if (!xy.empty()) loop.push_back(xy.front());
      }
    if (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
  }
  return loop;
}

inline double PointToSegment(const std::array<double, 2>& p, const std::array<double, 2>& a,
                             const std::array<double, 2>& b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1], length = dx * dx + dy * dy;
  const double t = length > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length, 0.0, 1.0) : 0.0;
  return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

inline bool Meet(const std::array<double, 2>& a, const std::array<double, 2>& b, const std::array<double, 2>& c,
                 const std::array<double, 2>& d, double tolerance) {
  const auto side = [](const auto& p, const auto& q, const auto& r) {
    return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
  };
  const double s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
  if (s1 * s2 < 0 && s3 * s4 < 0) return true;
  return std::min({PointToSegment(a, c, d), PointToSegment(b, c, d), PointToSegment(c, a, b),
                   PointToSegment(d, a, b)}) <= tolerance;
}

}  // namespace written

// Every IfcArbitraryClosedProfileDef (with voids too) whose curves are bounded by points has loops
// that are simple closed curves: at least three corners, none twice, none declared self-intersecting,
// no edge meeting another but its neighbours in its loop, in it or in another loop of the profile.
inline void ExpectSimpleProfiles(const std::string& text) {
  const std::map<std::string, std::string> lines = InstanceLines(text);
  for (const auto& [ref, line] : lines) {
    if (line.rfind("IFCARBITRARYCLOSEDPROFILEDEF(", 0) != 0 && line.rfind("IFCARBITRARYPROFILEDEFWITHVOIDS(", 0) != 0)
      continue;
    const std::vector<std::string> a = Attributes(line);
    if (a.size() < 3) continue;
    std::vector<std::string> curves{a[2]};
    if (a.size() > 3)
      for (const std::string& curve : written::Refs(a[3])) curves.push_back(curve);
    std::vector<written::Loop> loops;
    for (const std::string& curve : curves) {
      bool read = false;
      std::string why;
      written::Loop loop = written::CurveLoop(lines, curve, read, why);
      if (!read) continue;
      EXPECT_TRUE(why.empty()) << "profile " << ref << ", curve " << curve << ": " << why;
      EXPECT_GE(loop.size(), 3u) << "profile " << ref << ", curve " << curve << ": bounds no area";
      loops.push_back(std::move(loop));
    }
    double extent = 0;
    for (const auto& loop : loops)
      for (const auto& p : loop) extent = std::max({extent, std::fabs(p[0]), std::fabs(p[1])});
    const double tolerance = 1e-9 * std::max(extent, 1.0);
    for (size_t l = 0; l < loops.size(); ++l)
      for (size_t m = l; m < loops.size(); ++m)
        for (size_t i = 0; i < loops[l].size(); ++i)
          for (size_t j = l == m ? i + 1 : 0; j < loops[m].size(); ++j) {
            const size_t n = loops[l].size();
            if (l == m && (j == i + 1 || (i == 0 && j + 1 == n))) continue;  // neighbours
            const auto& la = loops[l];
            const auto& lb = loops[m];
            if (written::Meet(la[i], la[(i + 1) % la.size()], lb[j], lb[(j + 1) % lb.size()], tolerance)) {
              ADD_FAILURE() << "profile " << ref << ": edge " << i << " of loop " << l << " meets edge " << j
                            << " of loop " << m;
              return;
            }
          }
  }
}

// web-ifc meshes every body of the file without an error: each product with a 'Body' representation
// of solids or surfaces (openings aside, which it does not mesh) to some vertices. A body of curves (a
// line list's lines) has nothing to mesh and is left aside. What it meshed, for a test to measure.
inline hsa::testing::ProductMeshes ExpectEveryBodyMeshed(const std::string& path, const std::string& text) {
  const hsa::testing::ProductMeshes meshes = hsa::testing::ReadProductMeshes(path);
  if (!meshes.available) {
    std::printf("note: web-ifc is not set up; the bodies written are not meshed\n");
    return meshes;
  }
  EXPECT_TRUE(meshes.read) << path;
  EXPECT_TRUE(meshes.errors.empty()) << path << ": " << ::testing::PrintToString(meshes.errors);
  const std::map<std::string, std::string> lines = InstanceLines(text);
  static const std::set<std::string> kCurveTypes = {"'Curve2D'", "'Curve3D'", "'Curve'", "'GeometricCurveSet'",
                                                    "'GeometricSet'"};
  const auto solidBody = [&](const std::string& shape) {
    const auto found = lines.find(shape);
    if (found == lines.end() || found->second.rfind("IFCPRODUCTDEFINITIONSHAPE(", 0) != 0) return false;
    for (const std::string& representation : written::Refs(Attributes(found->second)[2]))
      if (const auto r = lines.find(representation); r != lines.end()) {
        const std::vector<std::string> a = Attributes(r->second);
        if (a.size() > 2 && a[1] == "'Body'" && !kCurveTypes.count(a[2])) return true;
      }
    return false;
  };
  for (const auto& [ref, line] : lines) {
    if (line.rfind("IFCOPENINGELEMENT(", 0) == 0 || line.rfind("IFCOPENINGSTANDARDCASE(", 0) == 0) continue;
    const std::vector<std::string> a = Attributes(line);
    if (a.size() < 7 || a[0].size() != 24 || a[0].front() != '\'' || !solidBody(a[6])) continue;
    const std::string globalId = a[0].substr(1, 22);
    const std::string what = path + ": " + ref + " " + line.substr(0, line.find('(')) + " " + globalId;
    const auto mesh = meshes.byGlobalId.find(globalId);
    int vertices = 0;
    if (mesh != meshes.byGlobalId.end()) {
      for (const auto& g : mesh->second.geometries) vertices += g.vertices;
      EXPECT_TRUE(mesh->second.errors.empty()) << what << ": " << ::testing::PrintToString(mesh->second.errors);
    }
    EXPECT_GT(vertices, 0) << what << " meshes to nothing";
  }
  return meshes;
}

// Each product's web-ifc volume within `relative` of its figure in cubic metres. False where the
// meshes were not read or a product is not among them, for the caller to stop at.
inline bool ExpectVolumes(const hsa::testing::ProductMeshes& meshes, const std::map<std::string, double>& volumes,
                          double relative) {
  EXPECT_TRUE(meshes.read);
  if (!meshes.read) return false;
  for (const auto& [id, volume] : volumes) {
    const auto found = meshes.byGlobalId.find(id);
    if (found == meshes.byGlobalId.end()) {
      ADD_FAILURE() << id << ": not written or not meshed";
      return false;
    }
    EXPECT_NEAR(found->second.volume, volume, relative * volume) << id << ": cubic metres";
  }
  return true;
}

}  // namespace otest
