/*
 * Builds a whole design as one string in the design's JSON text format: a single 3D model with a
 * wall level and a slab level, holding storeys × perStorey elements. Ids run from 1 without gaps
 * across storeys, and nextElementId is set 10 above the total. Within a storey the element's index
 * picks both its place on a grid 100 cells wide with 5000-unit cells and its kind, cycling through
 * five kinds. Storeys are 3000 apart in z.
 */
#include "gen_design.h"

#include <sstream>

namespace {
std::string Pt(double x, double y, double z) {
  std::ostringstream s;
  // The stream keeps its default precision of six significant digits, so a coordinate of a million
  // or more prints in exponent form, for example 2495000 as 2.495e+06.
  s << "[" << x << ", " << y << ", " << z << "]";
  return s.str();
}
}  // namespace

std::string GenerateDesign(int storeys, int perStorey) {
  std::ostringstream out;
  out << R"({"format": "hsa-design/1", "nextElementId": )" << (storeys * perStorey + 10) << R"(,
"models": [{"id": 0, "name": "Generated", "type": 0, "is3d": true,
  "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000}, "globalOrigin": [0, 0, 0],
  "levels": [{"id": 1, "name": "A-WALL", "displayed": true, "colour": 3}, {"id": 2, "name": "A-SLAB", "displayed": true, "colour": 2}],
  "elements": [)";
  long id = 1;
  // `first` puts the comma separator before every element but the first, across all storeys.
  bool first = true;
  for (int s = 0; s < storeys; ++s) {
    const double z = s * 3000.0;
    for (int k = 0; k < perStorey; ++k, ++id) {
      if (!first) out << ",\n";
      first = false;
      // For example, k = 250 gives x = 50 * 5000 = 250000 and y = 2 * 5000 = 10000.
      const double x = (k % 100) * 5000.0, y = (k / 100) * 5000.0;
      // Each of the five kinds takes every fifth index, so walls are at k = 0, 5, 10 and so on,
      // and each kind makes up about a fifth of the design.
      switch (k % 5) {
        // The wall runs 4000 along x with an opening 900 wide and 2100 high, starting 1000 from
        // its start. The guid's last group is the id zero-padded to twelve digits, so id 42 gives
        // 000000000042.
        case 0:  // wall with an opening
          out << R"({"id": )" << id
              << R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W200"},
 "dataGroups": {"guid": "{00000000-0000-4000-8000-)"
              << std::string(12 - std::to_string(id).size(), '0') << id
              << R"(}", "instances": [{"catalogType": "Wall", "catalogItem": "Default"}], "values": {"ObjectIdentity/@Mark": "W)"
              << id << R"("}},
 "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": )"
              << Pt(x, y, z) << R"(, "end": )" << Pt(x + 4000, y, z) << R"(}, "thickness": 200, "height": 2800,
  "features": [{"typeId": -100009, "mode": 2, "direction": [0, 150, 0], "tool": {"profile": [)"
              << Pt(x + 1000, y, z) << ", " << Pt(x + 1900, y, z) << ", " << Pt(x + 1900, y, z + 2100) << ", "
              << Pt(x + 1000, y, z + 2100) << "]}}]}]}}";
          break;
        // The slab outline is 4000 square at the storey's height, 200 thick, swept downward.
        case 1:  // slab
          out << R"({"id": )" << id
              << R"(, "type": 2, "level": 2, "form": {"recipes": [{"kind": "slab", "base": {"outline": [)"
              << Pt(x, y, z) << ", " << Pt(x + 4000, y, z) << ", " << Pt(x + 4000, y + 4000, z) << ", "
              << Pt(x, y + 4000, z) << R"(]}, "thickness": 200, "sweepDirection": [0, 0, -1]}]}})";
          break;
        case 2:  // shape
          out << R"({"id": )" << id << R"(, "type": 6, "level": 2, "vertices": [)" << Pt(x, y, z) << ", "
              << Pt(x + 300, y, z) << ", " << Pt(x + 300, y + 300, z) << ", " << Pt(x, y + 300, z) << "]}";
          break;
        case 3:  // line string
          out << R"({"id": )" << id << R"(, "type": 4, "level": 1, "vertices": [)" << Pt(x, y, z) << ", "
              << Pt(x + 1000, y, z) << ", " << Pt(x + 1000, y + 1000, z) << "]}";
          break;
        // The arc is a quarter circle of radius 900 with an identity rotation.
        default:  // arc
          out << R"({"id": )" << id << R"(, "type": 16, "level": 1, "centre": )" << Pt(x, y, z)
              << R"(, "axis1": 900, "axis2": 900, "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1], "start": 0, "sweep": 1.5707963267948966})";
      }
    }
  }
  out << "]}]}\n";
  return out.str();
}
