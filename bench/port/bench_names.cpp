// Prints the cost of a name-based GUID of the kind the exports make per property set and relation
// ("<class>.<name>.<owner's GlobalId>", two blocks of SHA-1 with the namespace): the digest through
// each block path, then the whole GUID through the path the process chose.
//   bench_port_names [names]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <hsa/port/guid.h>
#include <hsa/port/sha1.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Report(const char* what, std::size_t count, double seconds) {
  std::printf("%-40s %9zu  %8.3f s  %7.1f ns each\n", what, count, seconds, seconds * 1e9 / double(count));
}

// Digests of every name behind a 16-byte namespace; the bytes summed so that nothing is left out.
unsigned Digests(pw::Sha1Blocks blocks, const std::vector<std::string>& names) {
  static constexpr std::uint8_t kSpace[16] = {};  // stands for the namespace: its bytes change nothing here
  unsigned sum = 0;
  for (const std::string& name : names) {
    pw::Sha1 sha(blocks);
    sha.Update(kSpace, sizeof kSpace);
    sha.Update(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    std::uint8_t digest[20];
    sha.Final(digest);
    sum += digest[0] + digest[19];
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string owner(22, '0');
    for (std::size_t v = i / 2, k = 21; v > 0; v /= 64, --k) owner[k] = kDigits[v % 64];
    names.push_back((i % 2 ? "IfcRelDefinesByProperties.Pset_WallCommon." : "IfcPropertySet.Pset_WallCommon.") + owner);
  }
  std::printf("SHA instructions: %s\n", pw::Sha1::NativeBlocks() ? "yes" : "no");

  auto start = Clock::now();
  unsigned portable = Digests(&pw::Sha1::PortableBlocks, names);
  Report("digest, portable blocks", count, Seconds(start));
  if (pw::Sha1Blocks native = pw::Sha1::NativeBlocks()) {
    start = Clock::now();
    const unsigned sum = Digests(native, names);
    Report("digest, SHA instructions", count, Seconds(start));
    if (sum != portable) {
      std::fprintf(stderr, "the two paths differ\n");
      return 1;
    }
  }
  start = Clock::now();
  unsigned sum = 0;
  for (const std::string& name : names) sum += SkyrnUtil_GUIDfromName(name.c_str()).Data1;
  Report("SkyrnUtil_GUIDfromName", count, Seconds(start));
  std::printf("(sums %u %u)\n", portable, sum);
  return 0;
}
