#pragma once
// The one door to OpenCASCADE (private; no kernel header here). Operands are polygonal; results
// come back polygonal. Every kernel failure or invalid result answers HSA_ERROR.
#include <vector>

#include "geom/core/polygon.h"

namespace hsa::geom::occt {

// A solid operand: a closed polyhedron (faces oriented outward) or a planar profile swept by a vector.
struct Solid {
  bool prism = false;
  std::vector<Face> faces;  // polyhedron
  Face profile;             // prism, or pipe when `path` is set
  DVec3d sweep;
  Loop path;                // pipe: the profile swept along this open polyline
};
using Operand = std::vector<Solid>;
using Polyhedra = std::vector<std::vector<Face>>;

struct Step {
  int op = 2;  // 0 union, 1 intersection, 2 difference
  Operand tool;
};

// base, then each step in order; out: the result's solids, each as oriented polygonal faces
// (planar faces with holes; curved faces stroked at the tolerance).
int Evaluate(const Operand& base, const std::vector<Step>& steps, double tol, Polyhedra& out);
// Volume common to a and b.
int CommonVolume(const Operand& a, const Operand& b, double tol, double& volume);

}  // namespace hsa::geom::occt
