// The import road end to end, measured pair by pair against another reader: per round, web-ifc
// opening and meshing the file (the peers' ifc-peek.js under node), the host program importing it
// into an empty design, then exporting that design to IFC2x3 CV, to IFC4 RV and to the IFC4 Design
// Transfer View; each a whole process, its processor time (user and system: web-ifc meshes on more
// than one thread) and peak.
// Ratios are taken within each round and their medians printed, so a busy machine slows both
// sides of a pair alike. The storey work files of the import are summed against the file.
//   bench_orlund_import_export [--runs N] [file [factor ...]]
//     (default: 5 runs; duplex.ifc of the samples as it is and with 5 and 10 times its storeys)
// The peers' folder is HSA_PEERS_DIR when set; without node or web-ifc the ratios to it are left out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "empty_design.h"
#include "repeat_storeys.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

struct Measure {
  bool ok = false;
  double wall = 0.0, cpu = 0.0;
  long peakKb = 0;
};

// One round: the five runs on one file.
struct Round {
  Measure web, import, ifc2x3, ifc4, dtv;
  unsigned long long workBytes = 0;
};

Measure Run(const std::vector<std::string>& args) {
  Measure m;
  m.ok = RunProgram(args, &m.wall, &m.peakKb, &m.cpu, true);
  return m;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string PeersDir() {
  if (const char* env = std::getenv("HSA_PEERS_DIR"); env && *env) return env;
  return HSA_PEERS_DIR;
}

// The work files the import made beside the design: every other design file of its folder.
unsigned long long WorkFileBytes(const fs::path& design) {
  unsigned long long total = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(design.parent_path(), ec))
    if (entry.path().extension() == ".plx" && entry.path() != design) total += entry.file_size(ec);
  return total;
}

Round RunRound(const std::string& file, const fs::path& folder, bool web) {
  Round r;
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path design = folder / "design.plx";
  WriteEmptyDesign(design, HSA_SOURCE_DIR "/examples/settings/");
  const std::string prefs = "ORLUND_PREFS=" + folder.string() + "/";
  if (web) r.web = Run({"node", PeersDir() + "/ifc-peek.js", file});
  r.import = Run({HSAHOST_PROGRAM, design.string(), "--app", ORLUND_LIBRARY, "--cfg", prefs, "--keyin",
                  "ifc import \"" + file + "\"", "--save", "--quiet"});
  r.workBytes = WorkFileBytes(design);
  r.ifc2x3 = Run({HSAHOST_PROGRAM, design.string(), "--app", ORLUND_LIBRARY, "--cfg", prefs, "--keyin",
                  "ifc export \"" + (folder / "back.ifc").string() + "\" M:IFC2x3_CV", "--quiet"});
  r.ifc4 = Run({HSAHOST_PROGRAM, design.string(), "--app", ORLUND_LIBRARY, "--cfg", prefs, "--keyin",
                "ifc export \"" + (folder / "back4.ifc").string() + "\" M:IFC4_RV", "--quiet"});
  r.dtv = Run({HSAHOST_PROGRAM, design.string(), "--app", ORLUND_LIBRARY, "--cfg", prefs, "--keyin",
               "ifc export \"" + (folder / "back4dtv.ifc").string() + "\" M:IFC4_DTV", "--quiet"});
  return r;
}

// Medians of one file's rounds, processor seconds.
struct Summary {
  double web = 0, import = 0, ifc2x3 = 0, ifc4 = 0, dtv = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int at = 1;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::atoi(argv[2]);
    at = 3;
  }
  const std::string source = argc > at ? argv[at] : HSA_SAMPLES_DIR "/duplex.ifc";
  // 1 always comes first (the growth is measured over it); a factor named again is measured once.
  std::vector<int> factors{1};
  for (int k = at + 1; k < argc; ++k)
    if (const int f = std::atoi(argv[k]); std::find(factors.begin(), factors.end(), f) == factors.end())
      factors.push_back(f);
  if (argc <= at + 1) factors.insert(factors.end(), {5, 10});
  if (runs < 1 || std::any_of(factors.begin(), factors.end(), [](int f) { return f < 1; }) || !fs::exists(source)) {
    std::fprintf(stderr, "usage: bench_orlund_import_export [--runs N] [file [factor ...]]\n");
    return 2;
  }
  const bool web = fs::exists(PeersDir() + "/ifc-peek.js") && fs::exists(PeersDir() + "/node_modules/web-ifc");
  const fs::path folder = fs::temp_directory_path() / ("bench-orlund-import-export-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::printf("folder: %s, %d runs a file; processor time (user + system), peak resident memory\n", folder.c_str(),
              runs);
  if (!web) std::printf("web-ifc: not found in %s, its ratios left out\n", PeersDir().c_str());
  int failures = 0;
  Summary first;
  for (const int factor : factors) {
    const std::string file = (folder / ("times" + std::to_string(factor) + ".ifc")).string();
    std::error_code ec;
    if (factor == 1 ? !fs::copy_file(source, file, fs::copy_options::overwrite_existing, ec)
                    : !repeat_storeys::Repeat(source, file, factor)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
    const auto fileBytes = fs::file_size(file);
    std::printf("\n%s: %llu bytes\n", fs::path(file).filename().c_str(), static_cast<unsigned long long>(fileBytes));
    std::printf(
        "  run  web-ifc cpu/peak     import cpu/peak      IFC2x3 cpu/peak      IFC4 RV cpu/peak     "
        "IFC4 DTV cpu/peak    work files\n");
    std::vector<double> web_, import_, ifc2x3_, ifc4_, dtv_, webPeak, importPeak, ifc2x3Peak, ifc4Peak, dtvPeak;
    std::vector<double> importRatio, ifc2x3Ratio, ifc4Ratio, dtvRatio, ifc2x3ToImport, ifc4ToImport, dtvToImport;
    std::vector<double> peakRatio, work;
    for (int run = 1; run <= runs; ++run) {
      const Round r = RunRound(file, folder / "run", web);
      auto show = [](const Measure& m) {
        std::printf("  %7.3f s %7.1f MB%s", m.cpu, m.peakKb / 1024.0, m.ok ? "" : " FAILED");
      };
      std::printf("  %3d", run);
      if (web) {
        show(r.web);
      } else {
        std::printf("  %19s", "-");
      }
      show(r.import);
      show(r.ifc2x3);
      show(r.ifc4);
      show(r.dtv);
      std::printf("  %6.2fx\n", static_cast<double>(r.workBytes) / static_cast<double>(fileBytes));
      for (const Measure* m : {&r.import, &r.ifc2x3, &r.ifc4, &r.dtv})
        if (!m->ok) ++failures;
      import_.push_back(r.import.cpu);
      ifc2x3_.push_back(r.ifc2x3.cpu);
      ifc4_.push_back(r.ifc4.cpu);
      dtv_.push_back(r.dtv.cpu);
      importPeak.push_back(r.import.peakKb / 1024.0);
      ifc2x3Peak.push_back(r.ifc2x3.peakKb / 1024.0);
      ifc4Peak.push_back(r.ifc4.peakKb / 1024.0);
      dtvPeak.push_back(r.dtv.peakKb / 1024.0);
      ifc2x3ToImport.push_back(r.ifc2x3.cpu / r.import.cpu);
      ifc4ToImport.push_back(r.ifc4.cpu / r.import.cpu);
      dtvToImport.push_back(r.dtv.cpu / r.import.cpu);
      work.push_back(static_cast<double>(r.workBytes) / static_cast<double>(fileBytes));
      if (web && r.web.ok) {
        web_.push_back(r.web.cpu);
        webPeak.push_back(r.web.peakKb / 1024.0);
        importRatio.push_back(r.import.cpu / r.web.cpu);
        ifc2x3Ratio.push_back(r.ifc2x3.cpu / r.web.cpu);
        ifc4Ratio.push_back(r.ifc4.cpu / r.web.cpu);
        dtvRatio.push_back(r.dtv.cpu / r.web.cpu);
        peakRatio.push_back(static_cast<double>(r.import.peakKb) / static_cast<double>(r.web.peakKb));
      }
    }
    const Summary s{Median(web_), Median(import_), Median(ifc2x3_), Median(ifc4_), Median(dtv_)};
    if (factor == factors.front()) first = s;
    std::printf(
        "  medians: import %.3f s (peak %.1f MB), IFC2x3 %.3f s (%.1f MB), IFC4 RV %.3f s (%.1f MB), "
        "IFC4 DTV %.3f s (%.1f MB)",
        s.import, Median(importPeak), s.ifc2x3, Median(ifc2x3Peak), s.ifc4, Median(ifc4Peak), s.dtv, Median(dtvPeak));
    if (!web_.empty()) std::printf(", web-ifc %.3f s (%.1f MB)", s.web, Median(webPeak));
    std::printf("\n  export / import: IFC2x3 %.2fx, IFC4 RV %.2fx, IFC4 DTV %.2fx; work files %.2fx the file\n",
                Median(ifc2x3ToImport), Median(ifc4ToImport), Median(dtvToImport), Median(work));
    if (!web_.empty())
      std::printf(
          "  / web-ifc (pair by pair): import %.2fx, IFC2x3 %.2fx, IFC4 RV %.2fx, IFC4 DTV %.2fx; import peak %.2fx\n",
          Median(importRatio), Median(ifc2x3Ratio), Median(ifc4Ratio), Median(dtvRatio), Median(peakRatio));
    if (factor != factors.front()) {
      const double k = static_cast<double>(factor) / factors.front();
      std::printf(
          "  growth over %dx, per copy (1.00 = linear): import %.2f, IFC2x3 %.2f, IFC4 RV %.2f, IFC4 DTV %.2f\n",
          factors.front(), s.import / first.import / k, s.ifc2x3 / first.ifc2x3 / k, s.ifc4 / first.ifc4 / k,
          s.dtv / first.dtv / k);
    }
  }
  fs::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
