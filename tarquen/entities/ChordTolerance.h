// How finely the import strokes the curves it reads.
#pragma once

namespace ifc2x3 {

// The farthest (host units) the chords of a curve read from a file may lie from it where the host
// keeps the curve as straight pieces (a profile's sheet, a cut tool, facets): the deviation this
// engine facets curves to when it writes them. The host strokes 5 degrees a chord at most, so
// small radii come in finer than this; a stroke at the arc's own point tolerance gave a 10 mm
// corner hundreds of chords and the work files twenty times the file.
inline constexpr double kCurveChordTolerance = 1000.0;

}  // namespace ifc2x3
