#include "kernel_design.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

std::string Pt(double x, double y, double z) {
  std::ostringstream s;
  s.precision(17);
  s << "[" << x << ", " << y << ", " << z << "]";
  return s.str();
}

std::string Element(long id, const std::string& recipe) {
  std::ostringstream s;
  s << R"({"id": )" << id << R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W200"},
 "form": {"recipes": [)"
    << recipe << "]}}";
  return s.str();
}

// A door and a gable-topped window through a straight wall (the window is no box in the wall's frame).
std::string OpeningsWall(double x, double y, double z) {
  std::ostringstream s;
  s << R"({"kind": "linear", "base": {"start": )" << Pt(x, y, z) << R"(, "end": )" << Pt(x + 4000, y, z)
    << R"(}, "thickness": 200, "height": 2800, "offsetType": 2, "features": [
  {"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0], "tool": {"profile": [)"
    << Pt(x + 500, y, z) << ", " << Pt(x + 1400, y, z) << ", " << Pt(x + 1400, y, z + 2100) << ", "
    << Pt(x + 500, y, z + 2100) << R"(]}},
  {"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0], "tool": {"profile": [)"
    << Pt(x + 2200, y, z + 900) << ", " << Pt(x + 3400, y, z + 900) << ", " << Pt(x + 3400, y, z + 1900) << ", "
    << Pt(x + 2800, y, z + 2300) << ", " << Pt(x + 2200, y, z + 1900) << "]}}]}";
  return s.str();
}

// A quarter-circle wall with a window through it, square to the wall at its middle.
std::string ArcWall(double x, double y, double z) {
  const double r = 3000, mid = std::numbers::pi / 4;
  const double cx = std::cos(mid), cy = std::sin(mid);
  // The window's profile lies in the radial plane at the middle angle, centred on the wall line.
  const double tx = -cy, ty = cx;  // tangent at the middle
  auto at = [&](double along, double h) { return Pt(x + r * cx + along * tx, y + r * cy + along * ty, z + h); };
  std::ostringstream s;
  s << R"({"kind": "arc", "base": {"centre": )" << Pt(x, y, z)
    << R"(, "radius": 3000, "start": 0, "sweep": 1.5707963267948966}, "thickness": 200, "height": 2800,
  "offsetType": 2, "features": [{"typeId": -100009, "mode": 2, "sweep": 3, "direction": )"
    << Pt(150 * cx, 150 * cy, 0) << R"(, "tool": {"profile": [)" << at(-600, 900) << ", " << at(600, 900) << ", "
    << at(600, 2100) << ", " << at(-600, 2100) << "]}}]}";
  return s.str();
}

// A straight wall under a sloped roof plane (keeping the side below it) and a sloped end plane.
std::string ClippedWall(double x, double y, double z) {
  std::ostringstream s;
  s << R"({"kind": "linear", "base": {"start": )" << Pt(x, y, z) << R"(, "end": )" << Pt(x + 4000, y, z)
    << R"(}, "thickness": 200, "height": 3500, "offsetType": 2,
  "qPlane": {"origin": )"
    << Pt(x + 4000, y, z) << R"(, "normal": [-1, 0.2, 0]},
  "clipPlanes": [{"origin": )"
    << Pt(x, y, z + 2600) << R"(, "normal": [-0.25, 0, -1], "kind": 16}]})";
  return s.str();
}

}  // namespace

std::string GenerateKernelDesign(int storeys, int perStorey) {
  std::ostringstream out;
  out << R"({"format": "hsa-design/1", "nextElementId": )" << (storeys * perStorey + 10) << R"(,
"models": [{"id": 0, "name": "Kernel", "type": 0, "is3d": true,
  "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000}, "globalOrigin": [0, 0, 0],
  "levels": [{"id": 1, "name": "A-WALL", "displayed": true, "colour": 3}],
  "elements": [)";
  long id = 1;
  for (int s = 0; s < storeys; ++s) {
    const double z = s * 4000.0;
    for (int k = 0; k < perStorey; ++k, ++id) {
      if (id > 1) out << ",\n";
      const double x = (k % 50) * 8000.0, y = (k / 50) * 8000.0;
      switch (k % 3) {
        case 0:
          out << Element(id, OpeningsWall(x, y, z));
          break;
        case 1:
          out << Element(id, ArcWall(x, y, z));
          break;
        default:
          out << Element(id, ClippedWall(x, y, z));
      }
    }
  }
  out << "]}]}\n";
  return out.str();
}
