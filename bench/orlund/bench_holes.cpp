// The import road on slabs of many round holes: per count, a slab with one opening and that many
// round holes, each a closed polyline of POINTS points (generate_ifc.h), imported into an empty
// design, then that design exported to IFC2x3 CV and to IFC4 RV; each a whole process, its
// processor time (user and system). The medians of the rounds are printed with their growth per
// hole over the first count (1.00 = linear in the holes).
//   bench_orlund_holes [--runs N] [--points P] [--before FOLDER] [count ...]
//     (default 3 runs, 1500 points, 10 20 40 80 holes)
// With --before, each round runs another build first on the same file, pair by pair: FOLDER holds
// its host/hsahost, hsaapps/libOrlund.so and lib/ (its libraries, found through LD_LIBRARY_PATH),
// such as a copy of an earlier commit's build folder; the medians of both and of the ratios within
// each round are printed, so that a busy machine slows both sides of a pair alike.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "empty_design.h"
#include "generate_ifc.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// The programs of one build and the environment they run in.
struct Build {
  std::string host, plugin;
  std::vector<std::string> env;  // empty: this process's
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool WriteSlab(const std::string& file, int holes, int points) {
  const std::string part = file + ".part";
  std::FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) return false;
  generate_ifc::WriteHeader(out, fs::path(file).filename().c_str());
  generate_ifc::Writer w(out);
  generate_ifc::HolesSlab(w, holes, points);
  generate_ifc::WriteFooter(out);
  std::error_code ec;
  if (std::fclose(out) != 0 || (fs::rename(part, file, ec), ec)) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

// Processor seconds of the import, the IFC2x3 and the IFC4 export of `file` by `build`; negative
// where a run failed.
std::vector<double> Round(const Build& build, const std::string& file, const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path design = folder / "design.plx";
  WriteEmptyDesign(design, HSA_SOURCE_DIR "/examples/settings/");
  std::vector<char*> env;
  for (const std::string& e : build.env) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  const std::vector<std::vector<std::string>> keyins{
      {"--keyin", "ifc import \"" + file + "\"", "--save"},
      {"--keyin", "ifc export \"" + (folder / "back.ifc").string() + "\" M:IFC2x3_CV"},
      {"--keyin", "ifc export \"" + (folder / "back4.ifc").string() + "\" M:IFC4_RV"}};
  std::vector<double> cpu;
  for (const auto& keyin : keyins) {
    std::vector<std::string> args{build.host,   design.string(), "--app",
                                  build.plugin, "--cfg",         "ORLUND_PREFS=" + folder.string() + "/",
                                  "--quiet"};
    args.insert(args.end(), keyin.begin(), keyin.end());
    double wall = 0.0, seconds = 0.0;
    long peakKb = 0;
    const bool ok = RunProgram(args, &wall, &peakKb, &seconds, true, build.env.empty() ? nullptr : env.data());
    cpu.push_back(ok ? seconds : -1.0);
  }
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3, points = 1500;
  std::string before;
  std::vector<int> counts;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--runs") == 0 && k + 1 < argc)
      runs = std::atoi(argv[++k]);
    else if (std::strcmp(argv[k], "--points") == 0 && k + 1 < argc)
      points = std::atoi(argv[++k]);
    else if (std::strcmp(argv[k], "--before") == 0 && k + 1 < argc)
      before = argv[++k];
    else
      counts.push_back(std::atoi(argv[k]));
  }
  if (counts.empty()) counts = {10, 20, 40, 80};
  if (runs < 1 || points < 3 || std::any_of(counts.begin(), counts.end(), [](int c) { return c < 1; }) ||
      (!before.empty() && !fs::exists(fs::path(before) / "host/hsahost"))) {
    std::fprintf(stderr, "usage: bench_orlund_holes [--runs N] [--points P] [--before FOLDER] [count ...]\n");
    return 2;
  }
  std::vector<Build> builds;
  if (!before.empty()) {
    Build b{(fs::path(before) / "host/hsahost").string(), (fs::path(before) / "hsaapps/libOrlund.so").string(), {}};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0) b.env.emplace_back(*e);
    b.env.push_back("LD_LIBRARY_PATH=" + (fs::path(before) / "lib").string());
    builds.push_back(std::move(b));
  }
  builds.push_back(Build{HSAHOST_PROGRAM, ORLUND_LIBRARY, {}});
  const fs::path folder = fs::temp_directory_path() / ("bench-orlund-holes-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::printf("folder: %s, %d runs a count, holes of %d points; processor time (user + system)%s\n", folder.c_str(),
              runs, points, before.empty() ? "" : ", before (the build of --before) / after");
  std::printf("  holes         import      IFC2x3        IFC4    growth per hole (import, IFC2x3, IFC4)\n");
  static const char* const kRoads[] = {"import", "IFC2x3", "IFC4"};
  int failures = 0;
  std::vector<std::vector<double>> first(builds.size(), std::vector<double>(3, 0.0));
  for (const int count : counts) {
    const std::string file = (folder / ("holes" + std::to_string(count) + ".ifc")).string();
    if (!WriteSlab(file, count, points)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
    // cpu[build][road] over the rounds; ratio[road] after / before within each round.
    std::vector<std::vector<std::vector<double>>> cpu(builds.size(), std::vector<std::vector<double>>(3));
    std::vector<std::vector<double>> ratio(3);
    for (int run = 0; run < runs; ++run) {
      std::vector<std::vector<double>> round;
      for (const Build& b : builds) round.push_back(Round(b, file, folder / "run"));
      for (size_t b = 0; b < builds.size(); ++b)
        for (int i = 0; i < 3; ++i) {
          if (round[b][i] < 0) {
            std::fprintf(stderr, "%d holes: %s FAILED (%s)\n", count, kRoads[i], builds[b].host.c_str());
            ++failures;
          }
          cpu[b][i].push_back(round[b][i]);
        }
      if (builds.size() == 2)
        for (int i = 0; i < 3; ++i)
          if (round[0][i] > 0 && round[1][i] >= 0) ratio[i].push_back(round[1][i] / round[0][i]);
    }
    for (size_t b = 0; b < builds.size(); ++b) {
      std::printf("  %5d %-6s", count, builds.size() == 1 ? "" : b == 0 ? "before" : "after");
      double median[3];
      for (int i = 0; i < 3; ++i) {
        median[i] = Median(cpu[b][i]);
        std::printf("  %8.3f s", median[i]);
      }
      if (count == counts.front()) {
        std::copy(median, median + 3, first[b].begin());
      } else {
        const double k = static_cast<double>(count) / counts.front();
        std::printf("    %.2f %.2f %.2f", median[0] / first[b][0] / k, median[1] / first[b][1] / k,
                    median[2] / first[b][2] / k);
      }
      std::printf("\n");
    }
    if (builds.size() == 2)
      std::printf("        after / before (pair by pair): import %.2fx, IFC2x3 %.2fx, IFC4 %.2fx\n", Median(ratio[0]),
                  Median(ratio[1]), Median(ratio[2]));
  }
  fs::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
