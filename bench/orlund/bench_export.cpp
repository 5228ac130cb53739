// Prints the time (wall and processor) and peak memory of one export run through the host program
// and the plug-in's export key-in, for a generated design, per view definition.
//   bench_orlund_export [storeys [elements per storey]]   (default 10 x 1,000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gen_design.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

int main(int argc, char** argv) {
  const int storeys = argc > 1 ? std::atoi(argv[1]) : 10;
  const int perStorey = argc > 2 ? std::atoi(argv[2]) : 1000;
  if (storeys < 1 || perStorey < 1) {
    std::fprintf(stderr, "usage: bench_orlund_export [storeys [elements per storey]]\n");
    return 2;
  }
  // The folder is named after the process id, so runs started at the same time write to separate
  // folders. It is removed with all its contents at the end.
  const fs::path folder = fs::temp_directory_path() / ("bench-orlund-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string design = (folder / "generated.plx").string();
  // The design is written in full before any export runs, and every view exports that same file.
  std::ofstream(design, std::ios::binary) << GenerateDesign(storeys, perStorey);
  std::printf("design: %d storeys x %d elements\n", storeys, perStorey);
  int failures = 0;
  for (const char* view : {"IFC4_RV", "IFC2x3_CV"}) {
    const std::string output = (folder / (std::string(view) + ".ifc")).string();
    double seconds = 0.0, cpuSeconds = 0.0;
    long peakKb = 0;
    // The host program loads the plug-in library, points the preference and IFC folders at this
    // run's folder and the settings at the source tree, then runs one export key-in. That key-in
    // names the output file and the view with the M: prefix. `RunProgram` fills in wall seconds,
    // peak kilobytes and processor seconds.
    const bool ran =
        RunProgram({HSAHOST_PROGRAM, design, "--app", ORLUND_LIBRARY, "--cfg", "ORLUND_PREFS=" + folder.string() + "/",
                    "--cfg", "IFCDIR_SETTING=" HSA_SOURCE_DIR "/examples/settings/", "--cfg",
                    "IFCDIR_PSD=" HSA_SOURCE_DIR "/examples/settings/psd/", "--cfg",
                    "IFCDIR_PSD4=" HSA_SOURCE_DIR "/examples/settings/psd/", "--cfg",
                    "VNDIR_IFC=" + folder.string() + "/", "--keyin", "ifc export \"" + output + "\" M:" + view},
                   &seconds, &peakKb, &cpuSeconds);
    std::error_code ignored;
    // With an error code, `file_size` reports a missing output instead of throwing, and the
    // printed size is then 0.
    const auto bytes = fs::file_size(output, ignored);
    std::printf("%-10s %s  %7.2f s  cpu %7.2f s  peak %7.1f MB  file %10llu bytes\n", view, ran ? "ok    " : "FAILED",
                seconds, cpuSeconds, peakKb / 1024.0, static_cast<unsigned long long>(ignored ? 0 : bytes));
    if (!ran) ++failures;
  }
  fs::remove_all(folder);
  // Only a failed run makes the exit status 1; a missing or empty output file alone does not.
  return failures == 0 ? 0 : 1;
}
