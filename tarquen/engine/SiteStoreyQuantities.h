// Site, building and storey outlines and quantities recorded during an export,
// turned into elevations, base quantities and property sets at its end.
#pragma once

#include <cstdio>
#include <vector>

struct KCElementDescr;
struct ListModel;
struct VNTarquenModel;
struct vnbreplist;
namespace ifc2x3 {
class IfcBuilding;
class IfcBuildingStorey;
class IfcSite;
class IfcSpatialStructureElement;
}  // namespace ifc2x3

// What the quantities ask of the spatial structure: the element the current
// host element goes into, and the site.
class SpatialStructureSource {
 public:
  virtual ifc2x3::IfcSpatialStructureElement* GetCurrentStructure() = 0;
  virtual ifc2x3::IfcSite* GetSite() = 0;

 protected:
  ~SpatialStructureSource() = default;
};

// Plan quantities of one spatial element in host units (areas in square host
// units). An elevation is set when above kUnsetElevation, an area or
// perimeter when above 1e-7.
struct SpatialMetrics {
  static constexpr double kUnsetElevation = -3.4028234663852886e38;
  bool fromShape = false;
  double elevation = kUnsetElevation;
  double topElevation = kUnsetElevation;
  double grossPerimeter = -1.0;
  double netPerimeter = -1.0;
  double grossArea = -1.0;
  double netArea = -1.0;

  // Measures the first shape of the chain (cells entered); messages 135 to 137.
  void SetFromShape(KCElementDescr* chain, bool report);
  // Area and centroid of the sheets, perimeter of the first sheet.
  void SetFromBrepList(vnbreplist* sheets);
  // The footprint of the first of the element's framework spaces that gives one.
  void SetFromSpaceFootprint(KCElementDescr* element);
};

class SiteStoreyQuantities {
 public:
  // The structure (may be null) is the model's, kept beside it.
  SiteStoreyQuantities(VNTarquenModel* model, SpatialStructureSource* structure);
  ~SiteStoreyQuantities();
  SiteStoreyQuantities(const SiteStoreyQuantities&) = delete;
  SiteStoreyQuantities& operator=(const SiteStoreyQuantities&) = delete;

  // The property rows of the site, a building or a storey, kept for the end of
  // the export; each takes the rows over. A building or storey is recorded with
  // its elevation (host units) also without rows (null).
  void AddSiteRows(ListModel* rows);
  void AddBuildingRows(ifc2x3::IfcBuilding* building, ListModel* rows, double elevation);
  void AddStoreyRows(ifc2x3::IfcBuildingStorey* storey, ListModel* rows, double elevation);
  // A plan outline carrying a site or floor data group; true when taken or reported.
  bool AddDescriptiveShape(KCElementDescr* shape, ListModel* rows);
  // Elevations, quantities and property sets of the recorded elements; storey
  // and space elevations made relative to the first building.
  void FinishExport();
  // The table in the crash-recovery state file, and read back on the restored
  // data set (entries of entities it no longer holds are skipped).
  void Dump(FILE* stream);
  void Read(FILE* stream);

 private:
  struct Entry {
    ListModel* rows = nullptr;
    SpatialMetrics metrics;
  };
  Entry& EntryOf(ifc2x3::IfcSpatialStructureElement* entity);
  static void Keep(Entry& entry, ListModel* rows);
  void WriteQuantities(ifc2x3::IfcSpatialStructureElement* entity, Entry& entry);
  void CollectFromParts(ifc2x3::IfcSpatialStructureElement* building, SpatialMetrics& metrics);
  void MakeElevationsRelative();
  void SortEntries();

  VNTarquenModel* m_model;
  SpatialStructureSource* m_structure;
  Entry m_site;
  std::vector<std::pair<ifc2x3::IfcSpatialStructureElement*, Entry>> m_entries;
  bool m_absoluteStoreyElevation = false;
};
