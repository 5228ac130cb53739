// Nearest-point queries on curve elements (arc, ellipse, B-spline curve), as the curve
// approximation of the mapping services asks them: prints microseconds per call.
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/testhost.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Each pass reads one curve from the loaded design and times `calls` nearest-point queries on it
// (20000 unless an argument is given).
int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
  // The three curves must sit at positions 1 to 3 in this order, since the loop reads them by
  // position and labels them with `names`: an arc (type 16) of sweep 4.5 radians, an ellipse (type
  // 15) with axes 2000 and 700, and an order-4 B-spline curve (type 27) on seven poles.
  const char* design = R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "type": 0, "is3d": true,
    "elements": [
      {"id": 1, "pos": 1, "type": 16, "centre": [0, 0, 0], "axis1": 1000, "axis2": 1000, "start": 0, "sweep": 4.5},
      {"id": 2, "pos": 2, "type": 15, "centre": [0, 0, 0], "axis1": 2000, "axis2": 700},
      {"id": 3, "pos": 3, "type": 27, "order": 4, "poles": [[0, 0, 0], [1000, 2000, 0], [2000, -500, 0], [3000, 800, 0],
                                                            [4000, 0, 0], [5000, 1500, 0], [6000, 0, 0]]}]}]})";
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "bench-distance.plx").string();
  if (!hsa::Session::Get().LoadDesignText(design, path, &error)) {
    std::fprintf(stderr, "design does not load: %s\n", error.c_str());
    return 1;
  }
  const char* names[] = {"arc", "ellipse", "B-spline curve"};
  for (uint32_t pos = 1; pos <= 3; ++pos) {
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, pos, hsaModelRef_getActive()) != HSA_SUCCESS) return 1;
    double sum = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
      // The query points walk a circle of radius 3000 at height 10, 0.001 radians apart; 20000
      // calls cover 20 radians, a little over three turns, so each curve is approached from every
      // side.
      const double a = 0.001 * i;
      const DPoint3d p{3000 * std::cos(a), 3000 * std::sin(a), 10};
      DPoint3d closest;
      double distance = 0;
      // Only successful queries add their distance, so the checksum printed below changes if a
      // query starts failing or returns other distances.
      if (hsaElmdscr_distanceAtPoint(d, &p, 0.1, &closest, &distance) == HSA_SUCCESS) sum += distance;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    // The time per call is the whole loop's time divided by the call count, so it includes
    // building the query point.
    std::printf("%-15s %8d calls  %8.2f us/call  (checksum %.3f)\n", names[pos - 1], calls, us / calls, sum);
    hsaElmdscr_freeAll(&d);
  }
  return 0;
}
