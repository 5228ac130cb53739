#pragma once
// Internal form of the host's bodies.
#include <hsa/geom/brep.h>

#include <memory>
#include <vector>

#include "geom/core/polygon.h"

namespace hsa::geom {
// An exact elliptic arc beside its stroke: frame * (r1 cos t, r2 sin t, 0), t from start to end.
struct ArcCurve {
  Transform frame;
  double r1 = 0, r2 = 0, start = 0, end = 0;
};
}  // namespace hsa::geom

struct vnbrep {
  int type = 1;  // 1 solid, 2 sheet, 3 wire
  std::vector<hsa::geom::Face> faces;
  std::vector<hsa::geom::Loop> wires;
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  uint64_t userData = 0;
  bool hasPlacement = false;
  Transform placement;
  // Set on arc wires and circle sheets made from arc parameters (one loop: the stroke).
  bool hasArc = false;
  hsa::geom::ArcCurve arc;
};

struct vnbreplist {
  std::vector<std::unique_ptr<vnbrep>> breps;
};

struct vnpoly {
  hsa::geom::Face face;
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
};

struct vnpolylist {
  std::vector<vnpoly> polys;
};

namespace hsa::geom {

// Point tolerance of operands: 1e-6 of the larger range diagonal, at least 1e-9.
double Tolerance(const DRange3d& a, const DRange3d& b = DRange3d::Empty());
DRange3d BrepRange(const vnbrep& b);
DRange3d ListRange(const vnbreplist& l);
vnbreplist* NewList();
std::unique_ptr<vnbrep> SolidOf(std::vector<Face> faces);
// Groups of faces connected through shared vertices, in face order of their first member.
// Open polylines as lines or line strings, several under a complex chain; HSA_ERROR when none.
StatusInt PolylinesToElement(const std::vector<Loop>& lines, KCElementDescr** out);
// Bodies of plain elements (not framework records); HSA_ERROR for kinds without one.
StatusInt PlainElementBody(const KCElementDescr* d, vnbreplist** out);
// Every face of the list takes the rendering material of the element's part, when it names one.
void ApplyPartMaterial(const KCElementDescr* d, vnbreplist* list);
// Single curve elements (16 or 15; 3) with the B-rep's symbology.
KCElementDescr* ArcElement(const vnbrep& symbology, const ArcCurve& arc);
KCElementDescr* LineElement(const vnbrep& symbology, const DPoint3d& a, const DPoint3d& b);
// The exact arc of a B-rep when it still describes its single loop; null otherwise.
const ArcCurve* ExactArc(const vnbrep& b);
std::vector<std::vector<size_t>> Components(const std::vector<Face>& faces, double tol);

}  // namespace hsa::geom
