// Computes the body of every form element of a generated design twice (cold, then from the
// per-element cache) and prints the element count, times and total volume.
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/geom/bodies.h>
#include <hsa/testhost.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "gen_design.h"

int main(int argc, char** argv) {
  const int storeys = argc > 1 ? std::atoi(argv[1]) : 10;
  const int perStorey = argc > 2 ? std::atoi(argv[2]) : 1500;
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "bench-geom.plx").string();
  if (!hsa::Session::Get().LoadDesignText(GenerateDesign(storeys, perStorey), path, &error)) {
    std::fprintf(stderr, "design does not load: %s\n", error.c_str());
    return 1;
  }
  PlxModelRef* m = hsaModelRef_getActive();
  std::vector<KCElementDescr*> elements;
  for (uint32_t pos = 1; pos < hsaModelRef_getEof(m); ++pos) {
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, pos, m) == HSA_SUCCESS) elements.push_back(d);
  }
  for (int pass = 0; pass < 2; ++pass) {
    auto t0 = std::chrono::steady_clock::now();
    int bodies = 0, failed = 0, faces = 0;
    double volume = 0;
    for (KCElementDescr* d : elements) {
      vnbreplist* l = nullptr;
      StatusInt s = hsaVNBrepList_constructFromElmdscr(&l, d);
      if (s != 0) continue;  // elements without a framework body
      double v = 0;
      if (hsaVNBrepList_getMassProperties(l, &v, nullptr, nullptr) == 0) {
        ++bodies;
        volume += v;
        faces += hsaVNBrepList_getFaceCount(l);
      } else {
        ++failed;
      }
      hsaVNBrepList_free(&l);
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %zu elements, %d bodies (%d faces, %d failed), %.3f s, volume %.6g\n",
                pass == 0 ? "cold" : "cached", elements.size(), bodies, faces, failed, s, volume);
  }
  std::printf("cache: %zu bodies, %zu hits\n", hsa::geom::BodyCacheSize(), hsa::geom::BodyCacheHits());
  for (KCElementDescr* d : elements) hsaElmdscr_freeAll(&d);
  return 0;
}
