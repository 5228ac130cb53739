#pragma once
// Internal form of the host's bodies.
#include <hsa/geom/brep.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/polygon.h"
#include "occt/kernel.h"

namespace hsa::geom {
// An exact elliptic arc beside its stroke: frame * (r1 cos t, r2 sin t, 0), t from start to end.
struct ArcCurve {
  Transform frame;
  double r1 = 0, r2 = 0, start = 0, end = 0;
};
}  // namespace hsa::geom
namespace hsa::geom::occt {
struct Exact;
struct Spline;
struct SplineSurface;
}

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
  // Implementation 1: the exact shape beside its polygonal stand-in in `faces`. It belongs to the
  // B-rep only while the stand-in is unchanged (`exactStamp`, see ExactOf); `exactFaces` gives the
  // exact face number of each stand-in face.
  std::shared_ptr<const hsa::geom::occt::Exact> exact;
  uint64_t exactStamp = 0;
  std::vector<int> exactFaces;
  // Set when `exact` only measures a polygonal B-rep (implementation 2, arcs stroked within the
  // point tolerance): mass properties and planar face areas come from it, all else from the
  // polygons. `exactFaces` may then be empty (no face numbers known).
  bool measureOnly = false;
  // Arc recipes' solids: the chord height their polygons were ruled from `exact` with
  // (TessellateRuled); it holds while MeasureOf does (see RuledChord). 0 for any other B-rep.
  double ruledChord = 0;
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
// The range of the faces' outer loops; of a B-rep with its wires.
DRange3d FacesRange(const std::vector<Face>& faces);
DRange3d BrepRange(const vnbrep& b);
DRange3d ListRange(const vnbreplist& l);
// The lumps of one B-rep, as the list call gives them for a list of it (without copying it into one).
StatusInt BrepLumps(const vnbrep& b, vnbreplist** out);
// What Triangulate gave each face of a B-rep within `tol`, one face after another: the triangles of
// face i are [ends[i - 1], ends[i]) (none where it failed).
struct FaceTriangles {
  double tol = 0;
  std::vector<std::array<DPoint3d, 3>> triangles;
  std::vector<size_t> ends;
};
// hsaVNBrepList_rayTestFaces of the B-reps of these faces (in order) whose list range is `range`.
// `kept`: per B-rep, the triangles of its faces, kept for the next test of the same faces: made
// (every face) when it is empty, taken when they were made within the tolerance the test works in.
bool RayTestFaces(const std::vector<const std::vector<Face>*>& breps, const DRange3d& range, const DPoint3d* origin,
                  const DVec3d* dir, int* hits, double* nearest, std::vector<FaceTriangles>* kept = nullptr);
// hsaVNBrepList_getMassProperties, and when `range` is given the list's ListRange with it.
StatusInt MassProperties(const vnbreplist* l, double* first, double* second, DPoint3d* centroid, DRange3d* range);
// The volume and range MassProperties answers for a list of these solids as polygonal B-reps (no
// exact shape), measured where they are. `facesRange`: the range of all their faces' outer loops
// as FacesRange of all the faces gives it, when the caller has it (that of one solid alone).
// Without `volume`, the answer and the range alone: each solid's triangles only until one has area.
StatusInt SolidsVolume(const std::vector<std::vector<Face>>& solids, double* volume, DRange3d& range,
                       const DRange3d* facesRange = nullptr);
vnbreplist* NewList();
std::unique_ptr<vnbrep> SolidOf(std::vector<Face> faces);
// Groups of faces connected through shared vertices, in face order of their first member.
// Open polylines as lines or line strings, several under a complex chain; HSA_ERROR when none.
StatusInt PolylinesToElement(const std::vector<Loop>& lines, KCElementDescr** out);
// Bodies of plain elements (not framework records); HSA_ERROR for kinds without one.
StatusInt PlainElementBody(const KCElementDescr* d, vnbreplist** out);
// A shape (6) whose points read but enclose no area: a face that bounds nothing.
bool IsShapeOfNoArea(const KCElementDescr* d);
// The B-rep an embedded-body element (18 or 19 flagged "embeddedBrep") carries as face shapes; a
// shape of no area among them is left out.
StatusInt EmbeddedBody(const KCElementDescr* d, std::unique_ptr<vnbrep>& out);
// Every face of the list takes the rendering material of the element's part, when it names one.
void ApplyPartMaterial(const KCElementDescr* d, vnbreplist* list);
// Single curve elements (16 or 15; 3) with the B-rep's symbology.
KCElementDescr* ArcElement(const vnbrep& symbology, const ArcCurve& arc);
KCElementDescr* LineElement(const vnbrep& symbology, const DPoint3d& a, const DPoint3d& b);
// B-spline curves (27) and surfaces (24) in the host's element form.
KCElementDescr* SplineElement(const vnbrep& symbology, const occt::Spline& s);
KCElementDescr* SplineSurfaceElement(const vnbrep& symbology, const occt::SplineSurface& s);
// Faces of a B-rep as numbered by its topology: the exact shape's faces, else its polygons.
int FaceCount(const vnbrep& b);
// `polys` becomes the B-rep's faces, each with the B-rep's symbology; polygons already in it lend
// their storage.
void FillPolys(const vnbrep& b, std::vector<vnpoly>& polys);
// Stand-ins of exact B-reps are coarse (the B-spline stroke deviation of the house, relative to the
// diagonal; 5-degree arcs): degrade makes the fine polygons on request.
inline constexpr double kStandInDeflection = 1e-3;
// Helpers of the list operations (brep.cpp) shared with booleans.cpp.
occt::Operand OperandOf(const vnbreplist& l);  // the solids as kernel operands
int CommonType(const vnbreplist* l);           // 0 mixed or empty
// The common plane of every face of the lists' sheets, as a plane frame.
bool CommonPlane(std::initializer_list<const vnbreplist*> lists, double tol, Transform& frame);
std::vector<Face> AllFaces(const vnbreplist& l);
// Whether the loop, cleaned with `tol`, has four corners at right angles: sides and the frame at
// its first corner (hsaVNBrep_isRectangle of a sheet with that one loop).
bool IsRectangleLoop(const Loop& outer, double tol, double* x, double* y, Transform* t);
std::unique_ptr<vnbrep> SheetOf(Face face);     // a sheet of the one face
vnbreplist* SheetsOf(std::vector<Face> faces);  // one single-face sheet per face
// The exact arc of a B-rep when it still describes its single loop; null otherwise.
const ArcCurve* ExactArc(const vnbrep& b);
std::vector<std::vector<size_t>> Components(const std::vector<Face>& faces, double tol);
// The exact shape of a B-rep while its stand-in is the one made with it; null otherwise.
const occt::Exact* ExactOf(const vnbrep& b);
// The exact shape a B-rep is measured by while its polygons are the ones made with it: that of an
// exact B-rep, or the measure of a polygonal one; null otherwise.
const occt::Exact* MeasureOf(const vnbrep& b);
// The chord height a solid's polygons were ruled from its exact shape with, while they are the
// ones made with it; 0 otherwise.
double RuledChord(const vnbrep& b);
// `shape` becomes the measure of the polygonal B-rep `b` as its polygons stand now; `faces` gives
// the shape's face number of each polygon (or is empty).
void AttachMeasure(vnbrep& b, std::shared_ptr<const occt::Exact> shape, std::vector<int> faces = {});
// A B-rep of an exact shape with its stand-in (deflection 1e-3 of its diagonal, 5 degrees); null
// when the shape cannot be tessellated.
std::unique_ptr<vnbrep> ExactBrep(std::shared_ptr<const occt::Exact> e);

}  // namespace hsa::geom
