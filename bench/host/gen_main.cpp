// hsa_gen_design STOREYS ELEMENTS_PER_STOREY OUT.plx: writes a large design for benchmarks.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "gen_design.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hsa_gen_design STOREYS ELEMENTS_PER_STOREY OUT.plx\n");
    return 2;
  }
  // `atoi` gives 0 for text that is not a number, which the positive check below then rejects.
  const int storeys = std::atoi(argv[1]), per = std::atoi(argv[2]);
  if (storeys < 1 || per < 1) {
    std::fprintf(stderr, "hsa_gen_design: counts must be positive\n");
    return 2;
  }
  // The stream is a temporary, closed at the end of this statement, and its state is not checked,
  // so the exit status is 0 whenever the counts pass.
  std::ofstream(argv[3], std::ios::binary) << GenerateDesign(storeys, per);
  return 0;
}
