// How finely the import strokes the curves it reads.
#pragma once

#include "engine/CurrentModel.h"

namespace ifc2x3 {

// The farthest the chords of a curve read from a file may lie from it where the host keeps the
// curve as straight pieces (a profile's sheet, a cut tool, facets): a millimetre. The host strokes
// 15 degrees a chord at most, so small radii come in finer than this; a stroke at the arc's own
// point tolerance gave a 10 mm corner hundreds of chords and the work files twenty times the file,
// 5 degrees a chord still more than four times.
inline constexpr double kCurveChordMetres = 0.001;
// Without a model being read, host units of a millimetre at a micrometre each.
inline constexpr double kCurveChordWithoutModel = 1000.0;

// The chord tolerance in host units of the model being read.
inline double CurveChordTolerance() {
  const CurrentModelContext* context = CurrentModelContext_get();
  if (!context || !context->model) return kCurveChordWithoutModel;
  return kCurveChordMetres * CurrentModelContext_getScaleUORsToMeters(context);
}

}  // namespace ifc2x3
