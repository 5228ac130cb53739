// Design-file load, scan and save times for generated designs of growing size.
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/port/system.h>
#include <hsa/testhost.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gen_design.h"

namespace {
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
}  // namespace

int main() {
  hsa::Session& s = hsa::Session::Get();
  const std::string path = (std::filesystem::temp_directory_path() / "hsa-bench-design.plx").string();
  std::printf("%10s %10s %10s %12s %10s %14s %12s\n", "elements", "file MB", "load s", "scan+read s", "save s",
              "RSS load MB", "RSS end MB");
  // Three sizes of four storeys each give 4000, 40000 and 200000 elements. `Reset` at the end of
  // each iteration makes the next load start from an empty session.
  for (int per : {1000, 10000, 50000}) {
    const int storeys = 4;
    const std::string text = GenerateDesign(storeys, per);
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!s.LoadDesignText(text, path, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const double load = Seconds(t0);
    // The resident memory is taken right after loading, before the scan reads any element.
    const double rssLoad = pw::ProcessMemoryMB();
    t0 = std::chrono::steady_clock::now();
    HsaScanCriteria* c = hsaScanCriteria_create();
    hsaScanCriteria_setModel(c, hsaModelRef_getActive());
    // The scan fills up to 1024 positions a call: `n` goes in as the buffer's capacity and comes
    // back as the count filled.
    std::vector<uint32_t> buf(1024);
    long read = 0;
    bool resume = false;
    for (;;) {
      int n = 1024;
      // The first call starts the scan and later calls pass `resume` to continue it. The batch
      // returned with the final status is still read, because the break test comes after the read
      // loop.
      const int rc = hsaScanCriteria_scan(c, buf.data(), &n, resume);
      for (int k = 0; k < n; ++k) {
        KCElementDescr* d = nullptr;
        if (hsaElmdscr_read(&d, buf[static_cast<size_t>(k)], hsaModelRef_getActive()) == HSA_SUCCESS) ++read;
        hsaElmdscr_freeAll(&d);
      }
      if (rc != HSA_SCAN_MORE) break;
      resume = true;
    }
    hsaScanCriteria_free(c);
    const double scan = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    // The design is saved over the same file it was loaded from.
    if (!s.SaveDesign(path, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const double save = Seconds(t0);
    // The first column counts only the reads that succeeded, not the generated elements. File MB
    // is the size of the design text in millions of bytes.
    std::printf("%10ld %10.1f %10.3f %12.3f %10.3f %14.0f %12.0f\n", read, text.size() / 1e6, load, scan, save, rssLoad,
                pw::ProcessMemoryMB());
    s.Reset();
  }
  // The temporary design file is removed once, after all sizes have run.
  std::filesystem::remove(path);
  return 0;
}
