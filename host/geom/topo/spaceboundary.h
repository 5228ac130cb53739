#pragma once
// Private: space boundaries and the elements that bound spaces, shared by the boundary code
// (spaces.cpp), its clean-up steps (boundaryops.cpp) and the pipeline (spacepipeline.cpp).
#include <hsa/geom/spaces.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"

struct vnspaceboundary {
  // Identity: the model reference (an attachment or the active model) and the element id, since
  // ids repeat across attached models.
  PlxModelRef* spaceModel = nullptr;
  PlxModelRef* elementModel = nullptr;
  uint64_t spaceId = 0, elementId = 0;
  int face = 0;
  int piece = 0;  // fragments of one (element, face) count from 0
  vnidlist spacePath, elementPath, matePath;
  bool exterior = true;
  double mateDistance = 0;
  // The plane of the mate's boundary: a piece faces one plane of its mate, so that each piece has
  // one counterpart across the element.
  DPoint3d mateOrigin{0, 0, 0};
  DVec3d mateNormal{0, 0, 0};
  std::vector<hsa::geom::Face> parts;  // on the shell face
  DPoint3d origin;                     // of the shell face's plane
  DVec3d normal;                       // outward
  double tol = 0;
};

struct vnspaceboundarylist {
  std::vector<std::unique_ptr<vnspaceboundary>> items;
};

namespace hsa::geom::space {

constexpr double kAntiparallel = -0.99999;  // cosine: within about 0.26 degrees

// Element-kind mask bits (the first mask of the space reads).
constexpr int kKindForms = 1;   // forms and compound forms
constexpr int kKindFrames = 2;  // doors, windows
constexpr int kKindOthers = 4;  // other framework elements: stairs, roofs, curtain walls, ...
constexpr int kKindPlain = 8;   // elements without a framework label

// Space-type mask bit of a space type (1 << (type - 1)); 0 outside 1..30.
int SpaceTypeBit(int spaceType);

// An element that can bound spaces: its faces in the coordinates the spaces are read in.
struct Bounding {
  PlxModelRef* model = nullptr;
  uint64_t id = 0;
  vnidlist path;
  std::vector<Face> faces;
  DRange3d range;
};

// The bodies of the model's elements of the kinds in the mask (spaces never bound), moved by t.
bool CollectBounding(PlxModelRef* model, const Transform& t, int kindMask, std::vector<Bounding>& out);
bool ShellFaces(const vnspace* s, std::vector<Face>& faces);
// Boundaries of the space against these elements (see hsaVNSpace_computeBoundaries).
StatusInt ComputeBoundaries(const vnspace* s, const std::vector<Bounding>& elements, double sense,
                            vnspaceboundarylist** out);
// A space's own model reference (null origin: the active model).
PlxModelRef* SpaceModelRef(const vnspace* s);
bool SameSpace(const vnspaceboundary& a, const vnspaceboundary& b);
bool SameElement(const vnspaceboundary& a, const vnspaceboundary& b);
// Faces projected onto the plane through o with unit normal n.
std::vector<Face> Projected(const std::vector<Face>& faces, const DPoint3d& o, const DVec3d& n);
double PlanarArea(const std::vector<Face>& parts);
void SortBoundaries(vnspaceboundarylist& list);

// The clean-up steps of the pipeline (boundaryops.cpp).
// Uncovered slivers of the shell faces (mean width 2 area / perimeter at most the gap) join the
// boundary nearest to them on the same face.
bool SealBoundaries(const vnspace& s, double gap);
// Splits every boundary where its mate changes: one piece per plane of a neighbouring space's
// boundaries across the same element (nearest first), the rest exterior.
bool FragmentBoundaries(const std::vector<vnspaceboundarylist*>& lists, double reach);
// Merges boundaries of one element in one plane facing one plane of the same mate (or both
// exterior).
bool OptimizeBoundaries(vnspaceboundarylist& list);
// Whether the planes through o and p with the unit normals n and m are one, facing one way.
bool SamePlane(const DPoint3d& o, const DVec3d& n, const DPoint3d& p, const DVec3d& m, double tol);

}  // namespace hsa::geom::space
