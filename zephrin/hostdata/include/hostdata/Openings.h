// Openings as both engines find them: whether a cut goes through its element or is a recess in it;
// the element an element of its own mapped to an opening voids (an opening that no element's feature
// made is related to the element it lies in); the holes of that element's profile the opening cuts
// already; and the holes a body read from a file has already where its openings lie.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <hsa/geomtypes.h>

class PlxModelRef;
struct vnbreplist;
struct vnfeature;

namespace hostdata {

// Whether a cut from `low` to `high` across an element whose faces lie at `faceLow` and `faceHigh`
// (along its thickness) is a recess: it stops short of a face by more than the tolerance. A cut
// reaching both faces goes through, however it was drawn.
bool IsRecessAcross(double low, double high, double faceLow, double faceHigh, double tolerance);

// A feature's cut as the engines read it: the centroid of its tool and its sweep (the length its
// depth).
struct CutTool {
  DPoint3d centroid{0, 0, 0};
  DVec3d sweep{0, 0, 0};
};

// What is read of a cut only where the ray along its sweep does not settle it: the range of what it
// sweeps, the vertices of its tool and of the element's body.
struct CutSpan {
  DRange3d swept = DRange3d::Empty();
  std::vector<DPoint3d> toolPoints, elementPoints;
};

// Whether a ray from the point along the direction meets a face of the element with the cut made;
// where `faces` is given, how many faces it crosses (an odd number from a point within the element).
using MeetsFace = std::function<bool(const DPoint3d& origin, const DVec3d& direction, int* faces)>;

// Whether a cut goes through its element (an opening) rather than stopping inside it (a recess):
// a ray from its tool along its sweep leaves the element through the hole; or, whatever direction
// it was swept in, it cuts the element clean across its thickness, the axis across the sweep along
// which the element is thinner: rays both ways along it from the middle of what the cut sweeps meet
// no face (a door drawn as a box swept up its wall). A ray leaves through the hole too where the
// face it meets is where the cut stops and no more of the element than the tolerance lies beyond
// (a box as deep as a curved wall is thick, flush with both faces at its middle: its end only
// touches the far face there, whose chords lie within the tolerance). A niche reaching one face is
// a recess.
bool CutGoesThrough(const CutTool& cut, const MeetsFace& meets, const std::function<CutSpan()>& span, double tolerance);

// How much of an element may lie beyond where a cut stops, in host units of the model, for the cut
// to reach the element's face: a millimetre.
double CutReachTolerance(PlxModelRef* model);

// Whether two pieces that cuts take from an element's layers (their ranges in the element's frame,
// y across it) make one opening: they share some volume (`clash`); or they only meet, one behind the
// other across the element (sharing more than the tolerance along it and up it), and united they are
// fewer pieces than the `apartPieces` they were (`unitedPieces`, read where they do not clash), as
// the pieces one cut takes from neighbouring layers are. Pieces side by side that share a jamb (a
// door between two windows) stay openings of their own.
bool PiecesOfOneOpening(const DRange3d& a, const DRange3d& b, bool clash, int unitedPieces, int apartPieces,
                        double tolerance);

// How the tool of a cut, swept from its profile along its sweep, meets its element: it cuts into it
// (or may: the ranges of both along the sweep and across it overlap), it stands against a face of the
// element and is swept away from it (the element ends where the tool starts), it is swept up to a face
// and stops there (the element starts where the tool ends), or it misses the element (apart along
// the sweep, or beside it across). A tool that only touches its element cuts nothing of it: swept the
// other way from that face, or moved on by its sweep, it cuts into it by its depth.
enum class CutContact { kCuts, kTouchesAtStart, kTouchesAtEnd, kMisses };
CutContact ContactOfCut(const std::vector<DPoint3d>& toolPoints, const DVec3d& sweep,
                        const std::vector<DPoint3d>& elementPoints, double tolerance);
// The same for an opening that voids several elements, each given by its points (an element of
// none, whose body could not be read, counts for nothing): the cut cuts where it may cut any of
// them; it touches where it touches one and every other it touches the same way or misses (turned or
// moved, it cuts into each it touches by its depth); it misses where it misses them all, or touches
// one at its start and another at its end (turned either way it would still cut nothing of one).
CutContact ContactOfCutWithElements(const std::vector<DPoint3d>& toolPoints, const DVec3d& sweep,
                                    const std::vector<std::vector<DPoint3d>>& elements, double tolerance);

// The cut of a feature with its tool (as hsaVNFeature_getToolGeom gives it, in the feature's
// coordinates); none without a sweep or tool.
std::optional<CutTool> CutToolOf(const vnfeature* feature, const vnbreplist* tool);
// The span of that cut in the element whose body is given (in the same coordinates).
CutSpan CutSpanOf(const vnfeature* feature, const vnbreplist* tool, const vnbreplist* element);

// The vertices of a body; none for none.
std::vector<DPoint3d> VerticesOf(const vnbreplist* body);

// The index of the host range that shares the most volume with the opening's range (both in world
// coordinates; the first of equals); none when no range overlaps it by more than the tolerance along
// every axis (ranges that only touch, a wall below a slab, share nothing).
std::optional<size_t> VoidedHost(const DRange3d& opening, const std::vector<DRange3d>& hosts, double tolerance);

// Which opening a door or window fills, of the `count` openings whose ranges share some of its range:
// the only one; else the one whose cut (what it takes of the element it voids) holds the most of the
// filler's range, as `within` measures it (a volume, negative where it cannot be measured), the
// first of equals; none where no cut holds any of it, the engine then going by the ranges. Ranges
// alone take an opening for the one a filler stands in where its range box holds the filler's: a
// wedge from the centre of a curved wall out past it, a gable in a wall turned in plan, whose boxes
// hold the windows beside them.
std::optional<size_t> FilledOpening(size_t count, const std::function<double(size_t)>& within);
// The volume of the range within the solids, both in the same coordinates: what a filler, taken as
// its range, shares with an opening's cut; -1 where it cannot be measured (a flat range, no solids).
double VolumeWithin(const DRange3d& range, const vnbreplist* solids);

// The points bounding an arc given by three points of it (its ends and a point between, in the
// plane z 0), appended: its ends and the points between where it turns along x or y, so that their
// range is the arc's. Three points in a line are appended as they are.
void AppendArcBounds(const DPoint3d& start, const DPoint3d& middle, const DPoint3d& end, std::vector<DPoint3d>& out);

// Whether a hole of an extruded profile is the hole the opening cuts: the prism the hole sweeps fills
// the opening's range within the tolerance. The hole's points lie in the profile's plane (z 0),
// `toWorld` places them and `sweep` (in the profile's frame) sweeps them, all in host units. A host
// drawn with the hole of an opening of its own is written with its outline alone, so that the
// receiver, which cuts the opening from it, cuts that place once.
bool IsHoleOfOpening(const std::vector<DPoint3d>& hole, const Transform& toWorld, const DVec3d& sweep,
                     const DRange3d& opening, double tolerance);

// Whether a hole a body already has (a solid a boolean result takes away, given by its corners) lies
// within the cut of an opening, so that the opening takes all the hole takes from the body: the hole
// is the opening's. The cut is the opening's outline (`profile`, a polygon in its plane) swept along
// `sweep`, both ways where `bothWays`. What of the hole lies beyond the body (`body`, the points of the
// body without the hole) takes nothing: each corner is measured where it lies along the sweep and
// along the outline's first edge and across it, within the body's span on each. All within the
// tolerance.
bool IsHoleWithinCut(const std::vector<DPoint3d>& hole, const std::vector<DPoint3d>& profile, const DVec3d& sweep,
                     bool bothWays, const std::vector<DPoint3d>& body, double tolerance);

}  // namespace hostdata
