#pragma once
// Private: pieces of recipe bodies shared by the recipe and feature code (records are the JSON of
// the design file; operands go to the kernel adapter).
#include <hsa/geom/brep.h>
#include <hsa/core/internal/ojson.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "occt/kernel.h"
#include "src/brepimpl.h"

struct vnformrecipe;

namespace hsa::geom::recipe {

using Json = hsa::core::ojson;

struct Body {
  StatusInt status = HSA_ERROR;
  occt::Polyhedra solids;
  // Arc recipes: the exact solid each polygonal one is the tessellation of, and the exact face of
  // each of its polygons (empty for bodies of polygons alone).
  std::vector<occt::ExactShape> exact;
  std::vector<std::vector<int>> exactFaces;
  double chord = 0;                    // arc recipes: the chord height the solids were ruled with
  DRange3d range = DRange3d::Empty();  // of the solids' faces' outer loops, face after face
  // Of the record's base prism, as every body of the record works it out (empty when it has none).
  DRange3d prismRange = DRange3d::Empty();
  // What the quantities measured of the body (volume, side, top and base areas), by the tolerance
  // they measured with: a kept body is measured once. The frame they measure in comes from the
  // record, as the body does.
  struct Measured {
    double cosTol = 0;
    StatusInt status = HSA_ERROR;
    double volume = 0, left = 0, right = 0, top = 0, base = 0;
  };
  mutable std::vector<Measured> measured;
  // Per solid, the triangles of its faces, made at the first ray test of a recipe with the body:
  // openings test the same host body again and again (walls of one type in their own frame).
  mutable std::vector<FaceTriangles> triangles;
};

// An arc recipe's base between the radii of its two sides (`lo`, `hi` across the base line): the
// annular sector as a polygon stroked within the point tolerance of the body it sweeps (a full
// turn: the outer circle with the inner one as its hole) and as exact piece loops.
struct ArcBase {
  Face polygon;
  std::vector<occt::PieceLoop> loops;
  double outer = 0;  // the larger radius
  double tol = 0;    // point tolerance of the swept body
  double chord = 0;  // chord height of its arcs' strokes and facets, the recipe's arc's
};
// The solids of an exact shape appended to the body, each ruled within `chord` (TessellateRuled)
// and kept with its exact shape to be measured by; an empty shape has none. False where a lump is
// no solid or cannot be ruled.
bool AppendRuledSolids(const occt::ExactShape& shape, double chord, Body& body);
// False without such a base, or for a sweep that is 0 or beyond a full turn.
bool ArcBaseOf(const Json& base, double lo, double hi, const DVec3d& sweep, ArcBase& out);
// The planar profile and the sweep vector of a recipe's base prism, and of an arc recipe its
// exact base when `arc` is given; false for path and free recipes.
bool BaseProfile(const Json& rec, bool holes, Face& prof, DVec3d& sweep, ArcBase* arc = nullptr);

// A path recipe's path given as an arc {centre, axis1, axis2, start, sweep}: frame * (axis1 cos t,
// axis2 sin t, 0) from start to start + sweep, in the horizontal plane of its centre; false for a
// path of points.
bool PathArcOf(const Json& base, ArcCurve& out);
// A path recipe's path as points: its points, or its arc stroked; false without a path.
bool PathPoints(const Json& base, Loop& out);

// Whether the record's base has holes, which a body made without holes leaves out: a record
// without them has one body with holes and without, made and kept once.
bool ReadsHoles(const Json& rec);
// The same of its features: a record without any has one body with features and without.
bool ReadsFeatures(const Json& rec);
// The body of a recipe record with (features, holes, clip planes), from the cache.
std::shared_ptr<const Body> BodyOf(const Json& rec, bool features, bool holes, bool clip);
// The same of a recipe's record, looked up by the key the recipe keeps (RecordKey).
std::shared_ptr<const Body> BodyOf(const vnformrecipe& r, bool features, bool holes, bool clip);
// The body computed afresh, neither looked up nor kept: a body asked for once (its own value). `prism`: the range
// of the record's base prism when the caller has it (as a body without features gives it).
// `measures`, when given: where what FacesMeasure answers of the body's one solid within the
// tolerance of its range is known without making its faces (BoxMinusBoxesMeasures), that answer,
// and the body is not made (no solids, status failed); otherwise nullopt.
Body FreshBody(const Json& rec, bool features, bool holes, bool clip, const DRange3d* prism = nullptr,
               std::optional<bool>* measures = nullptr);
// How many times the geometry's kept bodies and bases were dropped: what a caller keeps of them
// beside the caches holds while the count stays the same.
uint64_t CacheClearings();
// The body with features, holes and clip planes BodyOf last gave for the recipe while its record
// and the cache stay as they were; null when none was asked for since. Nothing is computed.
std::shared_ptr<const Body> WholeBodyGiven(const vnformrecipe& r);
// The body of the recipe's record with (features, holes, clip planes) while the cache keeps one,
// made for this recipe or another of an equal record; null otherwise. Nothing is computed, and what
// the cache keeps and drops next stays as it was.
std::shared_ptr<const Body> KeptBodyOf(const vnformrecipe& r, bool features, bool holes, bool clip);
// The status of the recipe's body with features, holes and clip planes: the kept body's, else
// worked out exactly for an extrusion or slab that is a plain prism or a rectangle cut by boxes (no
// body made or kept), else BodyOf's.
int WholeStatus(const vnformrecipe& r);
// Keeps a body of the recipe's record computed afresh, as BodyOf would have kept it.
void KeepBody(const vnformrecipe& r, bool features, bool holes, bool clip, std::shared_ptr<const Body> body);
// Whether the record's body without features (with holes and clip planes) is its base prism alone
// and the first faces of that prism show it has area (FacesShowArea within the tolerance of its
// range): then its one solid measures (FacesMeasure). `prism` is then that range, as every body
// of the record works it out. False says nothing; nothing is built or kept beyond those faces.
bool BasePrismShowsArea(const Json& rec, DRange3d& prism);
// The body kept for the recipe's record holds `bytes` more than it was kept with (nothing when it
// is gone).
void BodyGrew(const vnformrecipe& r, bool features, bool holes, bool clip, size_t bytes);
// Appends the record's exact content (types, keys in order by their shared texts, values' bits) as
// the cache's key; its own member "alignment", which nothing computed of it reads, is left out,
// its finite offsets key as the offset of the body's side they make, and its own whole numbers key
// alike signed or unsigned: records differing in these alone share what was computed of them.
void EncodeRecord(const Json& j, std::string& out);
// A recipe's record encoded, kept with the recipe until its record is edited, and the hash of
// that text (KeptCache::HashOf), kept with it: the caches' keys start with it.
const std::string& RecordKey(const vnformrecipe& r);
size_t RecordKeyHash(const vnformrecipe& r);
// What a list of faces holds in memory, as the kept caches count it.
size_t FacesBytes(const std::vector<Face>& faces);
// The half-space a plane cuts away: the side its normal points away from, large enough to cover
// `range`. The body keeps the side the normal points to.
occt::Solid HalfSpace(const DPoint3d& o, DVec3d n, const DRange3d& range);
bool IsCutType(int typeId);
// How a feature acts on a body: 0 adds, 1 intersects (mode 3, -100016), 2 cuts.
int FeatureOp(const Json& f);
// The planar profile (holes kept) of a `tool` record; false when it has none.
bool ToolProfile(const Json& tool, Face& prof);
// A profile or box tool swept along its direction (infinite ones through `range`); false when the
// feature has no such tool.
bool FeatureTool(const Json& f, const DRange3d& range, occt::Solid& tool);
// FeatureTool, or the solids of an element tool; false when the feature has no usable tool.
bool FeatureOperand(const Json& f, const DRange3d& range, occt::Operand& tool);
// The bodies of an element tool (`{element}`); false when it has none.
bool ElementTool(const Json& tool, vnbreplist** out);
// The local range of a tool when it is a box aligned with `toLocal`'s axes.
bool AlignedBox(const occt::Solid& tool, const Transform& toLocal, double tol, DRange3d& out);

}  // namespace hsa::geom::recipe
