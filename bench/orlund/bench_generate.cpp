// Writes an IFC2x3 file of a chosen shape for the import benchmarks (generate_ifc.h):
//   bench_orlund_generate chain DEPTH FILE   a decomposition chain DEPTH assemblies deep
//   bench_orlund_generate walls COUNT FILE   COUNT walls over ten storeys
//   bench_orlund_generate frame COUNT FILE   COUNT hollow-section beams with rounded corners
//   bench_orlund_generate holes COUNT FILE [POINTS]   a slab with one opening and COUNT round holes,
//     each a polyline of POINTS points (1500 unless given)
//   bench_orlund_generate clipped DEPTH FILE 100 walls and 100 spaces clipped by DEPTH half-spaces
//   bench_orlund_generate arcs COUNT FILE    COUNT curved walls of two layers, each with a door and a window
// Time the import of the file with bench_orlund_import_export FILE.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "generate_ifc.h"

int main(int argc, char** argv) {
  const bool holes = argc >= 2 && std::strcmp(argv[1], "holes") == 0;
  const int count = argc == 4 || (holes && argc == 5) ? std::atoi(argv[2]) : 0;
  const int points = holes && argc == 5 ? std::atoi(argv[4]) : 1500;
  if (count < 1 || points < 3 ||
      (std::strcmp(argv[1], "chain") != 0 && std::strcmp(argv[1], "walls") != 0 && std::strcmp(argv[1], "frame") != 0 &&
       std::strcmp(argv[1], "clipped") != 0 && std::strcmp(argv[1], "arcs") != 0 && !holes)) {
    std::fprintf(stderr,
                 "usage: bench_orlund_generate chain|walls|frame|clipped|arcs COUNT FILE\n"
                 "       bench_orlund_generate holes COUNT FILE [POINTS]\n");
    return 2;
  }
  const std::string file = argv[3];
  const std::string part = file + ".part";
  std::FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", part.c_str());
    return 1;
  }
  generate_ifc::WriteHeader(out, std::filesystem::path(file).filename().c_str());
  generate_ifc::Writer w(out);
  if (std::strcmp(argv[1], "chain") == 0)
    generate_ifc::Chain(w, count);
  else if (std::strcmp(argv[1], "walls") == 0)
    generate_ifc::Walls(w, count);
  else if (holes)
    generate_ifc::HolesSlab(w, count, points);
  else if (std::strcmp(argv[1], "clipped") == 0)
    generate_ifc::Clipped(w, count);
  else if (std::strcmp(argv[1], "arcs") == 0)
    generate_ifc::Arcs(w, count);
  else
    generate_ifc::SteelFrame(w, count);
  generate_ifc::WriteFooter(out);
  const bool written = std::fclose(out) == 0;
  std::error_code ec;
  if (!written || (std::filesystem::rename(part, file, ec), ec)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    std::filesystem::remove(part, ec);
    return 1;
  }
  std::printf("%s: %ju bytes\n", file.c_str(), static_cast<uintmax_t>(std::filesystem::file_size(file)));
  return 0;
}
