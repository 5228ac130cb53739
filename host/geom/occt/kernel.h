#pragma once
// The one door to OpenCASCADE (private; no kernel header here). Operands are polygonal; results
// come back polygonal. Every kernel failure or invalid result answers HSA_ERROR, its reason kept
// for hsaVNGeom_getLastFailure and journalled.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/polygon.h"

class Standard_Failure;

namespace hsa::geom::occt {

// Every call through this door answers with one of these (src/failure.cpp): a success clears the
// last reason, a failure keeps "operation: message" and journals it; both answer the status.
int Succeeded();
int Failed(const char* operation, std::string_view message);
// The kernel's message of one of its exceptions, else the exception's type.
std::string Message(const Standard_Failure& e);

// A solid operand: a closed polyhedron (faces oriented outward) or a planar profile swept by a vector.
struct Solid {
  bool prism = false;
  std::vector<Face> faces;  // polyhedron
  Face profile;             // prism, or pipe when `path` is set
  DVec3d sweep;
  Loop path;  // pipe: the profile swept along this open polyline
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
// Booleans the kernel ran so far, one per step it applied (for tests and benchmarks).
size_t Booleans();

// --- exact shapes (exact.cpp) ---
// An exact shape (arcs, cylinders, B-spline surfaces), immutable and shared by copies of a B-rep.
struct Exact;
using ExactShape = std::shared_ptr<const Exact>;

// frame * (r1 cos t, r2 sin t, 0), t from start to end (end < start runs backwards).
struct Conic {
  Transform frame;
  double r1 = 0, r2 = 0, start = 0, end = 0;
};
// Open B-spline curve: natural poles, weights empty when not rational, full knot vector (poles + order).
struct Spline {
  int order = 0;
  std::vector<DPoint3d> poles;
  std::vector<double> weights, knots;
};
// Open B-spline surface: pole (i, j) at j * uPoles + i; knot vectors of poles + order values.
struct SplineSurface {
  int uOrder = 0, vOrder = 0, uPoles = 0, vPoles = 0;
  std::vector<DPoint3d> poles;
  std::vector<double> weights, uKnots, vKnots;
};
// A profile piece: kind 0 polyline (`points`), 1 conic, 2 B-spline.
struct Piece {
  int kind = 0;
  Loop points;
  Conic conic;
  Spline spline;
};
using PieceLoop = std::vector<Piece>;

// Profile loops (first outer, the rest holes of a region when `solid`) turned by `angle` about
// the axis (a full turn at 2 pi or more): solid = a solid of the region, else a sheet of the curves.
int Revolve(const std::vector<PieceLoop>& profile, bool solid, const DPoint3d& point, const DVec3d& axis, double angle,
            ExactShape& out);
// Closed piece loops (first outer, the rest holes of the region) or their curves, by `kind`: 1 the
// region swept by `sweep` (a solid), 2 the region (a sheet), 3 the first loop (a wire), 4 the loops
// swept by `sweep` (a sheet of their curves).
int PieceShape(const std::vector<PieceLoop>& loops, int kind, const DVec3d& sweep, ExactShape& out);
// `base`, then each step in order, as Evaluate does, kept exact (an empty result has no lumps).
int EvaluateExact(const ExactShape& base, const std::vector<Step>& steps, double tol, ExactShape& out);
// A B-spline surface as a one-face sheet. Trimming boundaries are closed polygons of (u, v) pairs
// (x = u, y = v) inside the parameter range: `outer` is the one bounding the face (-1: the parameter
// range itself), every other one a hole. No boundaries: the untrimmed patch.
int SheetOfSurface(const SplineSurface& s, const std::vector<Loop>& boundaries, int outer, ExactShape& out);
int Transformed(const ExactShape& in, const Transform& t, ExactShape& out);
// 1 solid, 2 sheet, 3 wire.
int ExactType(const Exact& e);
int ExactFaceCount(const Exact& e);
// Solids: volume, area, volume centroid; sheets: area, area, area centroid.
int ExactMass(const Exact& e, double& first, double& second, DPoint3d& centroid);
// The area of each face (in the shape's order) that lies in a plane; -1 for curved faces.
int PlanarFaceAreas(const Exact& e, std::vector<double>& areas);
int ExactRange(const Exact& e, DRange3d& range);
// Solids (else connected sheets) as their own shapes, in the shape's order.
int ExactLumps(const Exact& e, std::vector<ExactShape>& out);

// Tessellation: linear deflection, angle (radians). Per face of the shape, in its order: planar
// faces one polygon with holes (curved = false), curved faces triangles; all oriented outward.
struct Facets {
  std::vector<Face> faces;
  std::vector<bool> curved;
  std::vector<int> source;  // the face number each facet comes from
};
int Tessellate(const Exact& e, double deflection, double angle, Facets& out);
// As Tessellate; shapes whose faces are planes or lie on surfaces ruled over a circle (a cylinder,
// a circle swept along a vector) get their curved faces in planar strips between rulings, chords
// within `deflection` and bounded per turn as arcs are (`angle` is then not used).
int TessellateRuled(const Exact& e, double deflection, double angle, Facets& out);

// Faces and edges numbered 1... in the shape's order (degenerate edges left out).
struct ExactTopology {
  struct Fin {
    int edge = 0;
    bool sense = true;
  };
  struct LoopFins {
    int type = 0;  // 5410 vertex loop, 5411 seam loop, 5412 outer, 5413 inner
    std::vector<Fin> fins;
  };
  std::vector<std::vector<LoopFins>> faces;
  std::vector<std::array<int, 2>> edgeFaces;  // face numbers of the first two fins; seam a = b
};
int Topology(const Exact& e, ExactTopology& out);
// kind 3 line (a, b), 16 conic (circle or ellipse), 27 B-spline curve.
struct EdgeCurve {
  int kind = 0;
  DPoint3d a, b;
  Conic conic;
  Spline spline;
};
int EdgeGeometry(const Exact& e, int edge, EdgeCurve& out);
// A face as a sheet of its own; a face's surface: planar (its polygon at the deflection) or a B-spline.
int FaceSheet(const Exact& e, int face, ExactShape& out);
int FaceGeometry(const Exact& e, int face, double deflection, bool& planar, Face& polygon, SplineSurface& surface);

}  // namespace hsa::geom::occt
