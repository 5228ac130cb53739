#include <hostdata/Openings.h>

#include <algorithm>
#include <cmath>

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

bool IsHoleOfOpening(const std::vector<DPoint3d>& hole, const Transform& toWorld, const DVec3d& sweep,
                     const DRange3d& opening, double tolerance) {
  DRange3d prism = DRange3d::Empty();
  for (const DPoint3d& p : hole) {
    prism.Extend(toWorld.Multiply(p));
    prism.Extend(toWorld.Multiply(DPoint3d{p.x + sweep.x, p.y + sweep.y, p.z + sweep.z}));
  }
  if (prism.IsEmpty()) return false;
  const double a[6] = {prism.low.x, prism.low.y, prism.low.z, prism.high.x, prism.high.y, prism.high.z};
  const double b[6] = {opening.low.x, opening.low.y, opening.low.z, opening.high.x, opening.high.y, opening.high.z};
  for (int i = 0; i < 6; ++i)
    if (std::fabs(a[i] - b[i]) > tolerance) return false;
  return true;
}

}  // namespace hostdata
