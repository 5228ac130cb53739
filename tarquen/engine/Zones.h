// The zones that spaces name, made (or found in the data set) at save time and
// each grouping its spaces.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct VNTarquenModel;
namespace ifc2x3 {
class IfcRelAssignsToGroup;
class IfcSpace;
class IfcZone;
}  // namespace ifc2x3

// The names of a list separated by "," or ";", trimmed, empty ones left out.
std::vector<std::wstring> SplitNameList(std::wstring_view text);

class ZoneCollector {
 public:
  // The zones already in the model's data set, by name (message 208 for a second one).
  explicit ZoneCollector(VNTarquenModel* model);
  ~ZoneCollector();
  ZoneCollector(const ZoneCollector&) = delete;
  ZoneCollector& operator=(const ZoneCollector&) = delete;

  // The space joins the zone of every name it carries; a missing zone is made (message 209
  // when the catalog has no item of that name).
  void AddSpace(ifc2x3::IfcSpace* space);

 private:
  struct ZoneEntry {
    ifc2x3::IfcZone* zone = nullptr;
    ifc2x3::IfcRelAssignsToGroup* assignment = nullptr;
  };
  ZoneEntry& MakeZone(const std::wstring& name, ifc2x3::IfcSpace* space);

  VNTarquenModel* m_model;
  std::map<std::wstring, ZoneEntry> m_zones;
};
