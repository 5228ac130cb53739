// Reader and writer throughput and peak memory of the STEP toolkit.
//   stepkit-bench [SAMPLES_DIR] [BIG_MB]
//   stepkit-bench FILE.ifc
// Prints, per sample file and for a synthetic file of about BIG_MB (default
// 100) made at run time by repeating duplex.ifc's DATA section with
// renumbered instances (or for the one file given): read MB/s (best, and the
// first read of the process; by the clock and by the processor time), write MB/s (to memory and to a file), the peak
// resident memory of a read relative to the file size, and what the store
// holds after the read (instances with their slots, aggregate headers and
// elements, selects, texts). Each measurement of memory runs in a child
// process so that peaks do not mix.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stepkit/rose.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// Processor time of the process (user and system): on a loaded machine the wall clock also counts the
// time spent waiting for a processor.
static double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

static long RssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
static long PeakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Repeats the DATA section, adding k * (largest number) to every "#n".
static std::string MakeBig(const std::string& src, size_t targetBytes) {
  size_t data = src.find("DATA;");
  size_t end = src.rfind("ENDSEC;");
  std::string head = src.substr(0, data + 5) + "\n";
  std::string body = src.substr(data + 5, end - data - 5);
  uint64_t maxId = 0;
  for (size_t p = body.find('#'); p != std::string::npos; p = body.find('#', p + 1))
    maxId = std::max<uint64_t>(maxId, std::strtoull(body.c_str() + p + 1, nullptr, 10));
  std::string out = head;
  out.reserve(targetBytes + body.size() * 2);
  for (uint64_t k = 0; out.size() < targetBytes; ++k) {
    uint64_t off = k * maxId;
    const char* p = body.data();
    const char* e = p + body.size();
    bool inString = false;
    while (p < e) {
      char c = *p++;
      out += c;
      if (c == '\'') inString = !inString;
      if (c == '#' && !inString && p < e && *p >= '0' && *p <= '9') {
        char* q;
        uint64_t n = std::strtoull(p, &q, 10);
        out += std::to_string(n + off);
        p = q;
      }
    }
  }
  out += "ENDSEC;\nEND-ISO-10303-21;\n";
  return out;
}

// Bytes of the store's parts, by walking a design (values held in two places count twice).
struct Layout {
  double instances = 0, aggregateHeaders = 0, elements = 0, selects = 0, texts = 0;
  uint64_t aggregateCount = 0, selectCount = 0;
};

static void AddValue(Layout& l, uint64_t raw, RoseKind k, int depth) {
  if (!raw || depth > 64) return;
  switch (k) {
    case RoseKind::String:
    case RoseKind::Binary:
      l.texts += static_cast<double>(std::strlen(reinterpret_cast<const char*>(raw)) + 1);
      break;
    case RoseKind::Select: {
      const auto* s = reinterpret_cast<const RoseSelect*>(raw);
      ++l.selectCount;
      l.selects += sizeof(RoseSelect);
      AddValue(l, s->Raw(), s->Kind(), depth + 1);
      break;
    }
    case RoseKind::Aggregate: {
      const auto* a = reinterpret_cast<const RoseAggregate*>(raw);
      // Elements in place take the room of the header's last word.
      const auto* after = reinterpret_cast<const char*>(a) + sizeof(RoseAggregate) - sizeof(uint64_t);
      ++l.aggregateCount;
      l.aggregateHeaders += static_cast<double>(sizeof(RoseAggregate)) -
                            (a->Size() && a->Data() == reinterpret_cast<const uint64_t*>(after) ? 8 : 0);
      l.elements += static_cast<double>(a->Size() * 8);
      for (size_t i = 0; i < a->Size(); ++i) AddValue(l, a->Raw(i), a->ElementKind(), depth + 1);
      break;
    }
    default:
      break;
  }
}

static Layout Walk(RoseDesign* d) {
  Layout l;
  for (RoseObject* o : d->Instances()) {
    l.instances += static_cast<double>(sizeof(RoseObject) + 8 * o->SlotCount());
    const auto& attrs = o->Domain()->Attributes();
    for (size_t i = 0; i < attrs.size(); ++i) AddValue(l, o->Slots()[i], attrs[i]->Kind(), 0);
  }
  return l;
}

struct Figures {
  double readMBs = 0, firstReadMBs = 0, readCpuMBs = 0, firstReadCpuMBs = 0, writeMemMBs = 0, writeFileMBs = 0,
         peakRatio = 0;
  uint64_t instances = 0;
  Layout layout;
};

// Runs in a child: one read (peak memory), then timed reads and writes.
static Figures Measure(const std::string& path, int reps) {
  Figures f;
  double mb = static_cast<double>(fs::file_size(path)) / 1e6;
  RoseSchema::Find("IFC2X3");
  RoseSchema::Find("IFC4");
  RoseSchema::Find("HEADER_SECTION_SCHEMA");
  long before = RssKb();
  double best = 1e30, bestCpu = 1e30;
  RoseDesign* d = nullptr;
  for (int i = 0; i < reps; ++i) {
    if (d) {
      RoseInterface::Trash(d);
      RoseInterface::EmptyTrash();
    }
    const double c0 = CpuSeconds();
    auto t0 = Clock::now();
    d = RoseDesign::Read(path);
    auto t1 = Clock::now();
    const double cpu = CpuSeconds() - c0;
    if (!d) return f;
    if (i == 0) {
      f.peakRatio = static_cast<double>(PeakKb() - before) * 1024.0 / (mb * 1e6);
      f.firstReadMBs = mb / Seconds(t0, t1);  // memory not yet used by an earlier design
      f.firstReadCpuMBs = mb / cpu;
    }
    best = std::min(best, Seconds(t0, t1));
    bestCpu = std::min(bestCpu, cpu);
  }
  f.instances = d->InstanceCount();
  f.layout = Walk(d);
  f.readMBs = mb / best;
  f.readCpuMBs = mb / bestCpu;
  best = 1e30;
  std::string out;  // kept across repetitions: its pages are touched once
  for (int i = 0; i < reps; ++i) {
    out.clear();
    auto t0 = Clock::now();
    d->WriteTo(out);
    auto t1 = Clock::now();
    best = std::min(best, Seconds(t0, t1));
  }
  f.writeMemMBs = mb / best;
  std::string tmp = "/tmp/stepkit-bench-" + std::to_string(getpid()) + ".ifc";
  best = 1e30;
  for (int i = 0; i < reps; ++i) {
    auto t0 = Clock::now();
    d->SaveAs(tmp);
    auto t1 = Clock::now();
    best = std::min(best, Seconds(t0, t1));
  }
  fs::remove(tmp);
  f.writeFileMBs = mb / best;
  return f;
}

static void Run(const std::string& path, int reps) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    RoseErrorReporter::SetDetailLevel(1);
    Figures f = Measure(path, reps);
    (void)!write(pipefd[1], &f, sizeof f);
    _exit(0);
  }
  close(pipefd[1]);
  Figures f;
  bool got = read(pipefd[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
  close(pipefd[0]);
  waitpid(pid, nullptr, 0);
  double mb = static_cast<double>(fs::file_size(path)) / 1e6;
  if (!got || !f.instances) {
    std::printf("%-48s read failed\n", fs::path(path).filename().c_str());
    return;
  }
  std::printf(
      "%-48s %8.1f MB %9llu inst  read %7.1f MB/s (first %7.1f; processor time %7.1f, first %7.1f)  write %7.1f "
      "MB/s (memory) %7.1f MB/s (file)  peak %.3f x size\n",
      fs::path(path).filename().c_str(), mb, static_cast<unsigned long long>(f.instances), f.readMBs, f.firstReadMBs,
      f.readCpuMBs, f.firstReadCpuMBs, f.writeMemMBs, f.writeFileMBs, f.peakRatio);
  const Layout& l = f.layout;
  std::printf(
      "  store: instances %.1f MB, aggregates %llu (headers %.1f MB, elements %.1f MB), selects %llu (%.1f MB), "
      "texts %.1f MB\n",
      l.instances / 1e6, static_cast<unsigned long long>(l.aggregateCount), l.aggregateHeaders / 1e6, l.elements / 1e6,
      static_cast<unsigned long long>(l.selectCount), l.selects / 1e6, l.texts / 1e6);
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : HSA_SAMPLES_DIR;
  if (fs::is_regular_file(dir)) {
    Run(dir, 3);
    return 0;
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "usage: stepkit-bench [FILE.ifc | FOLDER [BIG_MB]]\n%s: no such file or folder\n",
                 dir.c_str());
    return 2;
  }
  size_t bigMB = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".ifc") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) Run(f, 5);
  std::ifstream in(dir + "/duplex.ifc", std::ios::binary);
  if (!in) return 0;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string big = MakeBig(ss.str(), bigMB << 20);
  std::string bigPath = "/tmp/stepkit-bench-big-" + std::to_string(getpid()) + ".ifc";
  {
    std::ofstream out(bigPath, std::ios::binary);
    out << big;
  }
  big.clear();
  big.shrink_to_fit();
  Run(bigPath, 3);
  fs::remove(bigPath);
  return 0;
}
