// Computes the body of every form element of two generated designs twice (cold, then from the
// per-element cache) and prints the element count, times and total volume: the large design
// (walls with box openings, slabs, plain elements; no kernel) and a design whose every body
// goes through the kernel (openings through walls from profile tools, arc walls with openings,
// sloped clip and end planes).
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/geom/bodies.h>
#include <hsa/testhost.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gen_design.h"
#include "kernel_design.h"

namespace {

bool RunCase(const char* name, const std::string& design) {
  hsa::Session::Get().Reset();
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "bench-geom.plx").string();
  if (!hsa::Session::Get().LoadDesignText(design, path, &error)) {
    std::fprintf(stderr, "%s: design does not load: %s\n", name, error.c_str());
    return false;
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
    std::printf("%s %s: %zu elements, %d bodies (%d faces, %d failed), %.3f s, volume %.9g\n", name,
                pass == 0 ? "cold" : "cached", elements.size(), bodies, faces, failed, s, volume);
  }
  std::printf("%s cache: %zu bodies, %zu hits\n", name, hsa::geom::BodyCacheSize(), hsa::geom::BodyCacheHits());
  for (KCElementDescr* d : elements) hsaElmdscr_freeAll(&d);
  return true;
}

}  // namespace

// bench_geom_bodies [storeys] [elements per storey] [kernel storeys] [kernel elements per storey]
int main(int argc, char** argv) {
  const int storeys = argc > 1 ? std::atoi(argv[1]) : 10;
  const int perStorey = argc > 2 ? std::atoi(argv[2]) : 1500;
  const int kernelStoreys = argc > 3 ? std::atoi(argv[3]) : 2;
  const int kernelPerStorey = argc > 4 ? std::atoi(argv[4]) : 150;
  if (!RunCase("plain", GenerateDesign(storeys, perStorey))) return 1;
  if (!RunCase("kernel", GenerateKernelDesign(kernelStoreys, kernelPerStorey))) return 1;
  return 0;
}
