#pragma once
// The loops of a planar area as a profile holds them: each a simple closed curve. Faces united along
// edges whose corners differ by less than the point tolerance (the layers of a wall, the pieces of a
// composite) leave slits of no width: an outline that runs out and back over the same points (a
// whisker), a hole that encloses nothing. Taking those out loses nothing of the area; anything else
// that is not simple (edges crossing or touching, a hole on the outline) is an area no profile holds.

#include <vector>

#include <hsa/geomtypes.h>

// A loop's corners in order (x and y; z is not read), its first not repeated at its end.
using ProfileLoop = std::vector<DPoint3d>;

// The loop without its runs back over itself: a corner whose next edge turns back along the edge
// before it (the next corner within the tolerance of that edge's line) is left out, and a corner
// within the tolerance of the one before, until neither is left. Empty when what is left encloses
// no area: fewer than three corners, or an area of at most the tolerance times half its perimeter.
ProfileLoop ProfileLoop_WithoutWhiskers(const ProfileLoop& loop, double tolerance);

// Every edge of the loops lies farther than the tolerance from every other, but for two that follow
// one another in a loop; each hole lies within the outline and outside every other hole.
bool ProfileLoops_AreSimple(const ProfileLoop& outer, const std::vector<ProfileLoop>& holes, double tolerance);
