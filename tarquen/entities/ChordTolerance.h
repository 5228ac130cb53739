// How finely the import strokes the curves it reads, and what a metre is in host units.
#pragma once

#include <hostdata/Units.h>
#include <hsa/core/model.h>

namespace ifc2x3 {

// The farthest the chords of a curve read from a file may lie from it where the host keeps the
// curve as straight pieces (a profile's sheet, a cut tool, facets): a millimetre. The host strokes
// 15 degrees a chord at most, so small radii come in finer than this; a stroke at the arc's own
// point tolerance gave a 10 mm corner hundreds of chords and the work files twenty times the file,
// 5 degrees a chord still more than four times.
inline constexpr double kCurveChordMetres = 0.001;

// Host units a metre of the active design: the design an import reads into and an export writes
// from. Neither the file's length unit nor the model being read (if any) has a say: the lengths the
// readers are given are host units of that design (a design without units is read and written at
// the size hostdata::UorsPerMetre gives it).
inline double HostUnitsPerMetre() { return hostdata::UorsPerMetre(hsaModelRef_getActive()); }

// The chord tolerance in host units of the active design.
inline double CurveChordTolerance() { return kCurveChordMetres * HostUnitsPerMetre(); }

}  // namespace ifc2x3
