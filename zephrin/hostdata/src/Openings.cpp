#include <hostdata/Openings.h>

#include <algorithm>

namespace hostdata {

std::optional<size_t> VoidedHost(const DRange3d& opening, const std::vector<DRange3d>& hosts, double tolerance) {
  std::optional<size_t> best;
  double most = 0;
  for (size_t i = 0; i < hosts.size(); ++i) {
    const DRange3d& host = hosts[i];
    const double dx = std::min(host.high.x, opening.high.x) - std::max(host.low.x, opening.low.x);
    const double dy = std::min(host.high.y, opening.high.y) - std::max(host.low.y, opening.low.y);
    const double dz = std::min(host.high.z, opening.high.z) - std::max(host.low.z, opening.low.z);
    if (dx <= tolerance || dy <= tolerance || dz <= tolerance) continue;
    if (dx * dy * dz > most) {
      most = dx * dy * dz;
      best = i;
    }
  }
  return best;
}

}  // namespace hostdata
