// Prints the time and peak memory of one import run through the host program and the plug-in's
// import key-in: an IFC2x3 file as it is and files of `factor` times its storeys (each copy of
// a storey with everything in it renumbered, new GlobalIds and the storey's name numbered), with
// the time per copy of the file, so that the growth with the file's size shows (linear: the same
// time per copy at every size).
//   bench_orlund_import [file [factor ...]]   (default duplex.ifc of the samples, 5 and 10)
// The files stay in the printed folder for timing the host program on its own or beside another
// reader of the same files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "repeat_storeys.h"
#include "run_program.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const std::string source = argc > 1 ? argv[1] : HSA_SAMPLES_DIR "/duplex.ifc";
  std::vector<int> factors{1};
  for (int k = 2; k < argc; ++k) factors.push_back(std::atoi(argv[k]));
  if (argc <= 2) factors.insert(factors.end(), {5, 10});
  if (std::any_of(factors.begin(), factors.end(), [](int f) { return f < 1; }) || !fs::exists(source)) {
    std::fprintf(stderr, "usage: bench_orlund_import [file [factor ...]]\n");
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("bench-orlund-import-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string design = (folder / "empty.plx").string();
  std::ofstream(design, std::ios::binary)
      << R"({"format": "hsa-design/1", "session": {}, "models": [{"name": "Default", "elements": []}]})";
  std::printf("folder: %s\n", folder.c_str());
  int failures = 0;
  for (const int factor : factors) {
    const std::string file = (folder / ("times" + std::to_string(factor) + ".ifc")).string();
    if (factor == 1 ? !fs::copy_file(source, file) : !repeat_storeys::Repeat(source, file, factor)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
    double seconds = 0.0;
    long peakKb = 0;
    // A design of its own for each run, so that every run starts from an empty one.
    const std::string runDesign = file + ".plx";
    fs::copy_file(design, runDesign, fs::copy_options::overwrite_existing);
    const bool ran =
        RunProgram({HSAHOST_PROGRAM, runDesign, "--app", ORLUND_LIBRARY, "--cfg",
                    "ORLUND_PREFS=" + folder.string() + "/", "--cfg", "VNDIR_IFC=" + folder.string() + "/", "--cfg",
                    "KQ_FLOORMASTER_PLX=" + runDesign, "--keyin", "ifc import \"" + file + "\"", "--quiet"},
                   &seconds, &peakKb);
    std::error_code ignored;
    const auto bytes = fs::file_size(file, ignored);
    std::printf("%-14s %s  %7.2f s  %6.3f s per copy  peak %7.1f MB  file %10llu bytes\n",
                fs::path(file).filename().c_str(), ran ? "ok    " : "FAILED", seconds, seconds / factor,
                peakKb / 1024.0, static_cast<unsigned long long>(bytes));
    if (!ran) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
