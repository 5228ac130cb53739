// An empty design in millimetres for the end-to-end benchmarks of the import road: its work files
// go beside it, its settings are the example's, so that the import and both exports find what they
// look for.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

inline void WriteEmptyDesign(const std::filesystem::path& design, const std::string& settings) {
  const std::string folder = design.parent_path().string() + "/";
  std::ofstream(design, std::ios::binary)
      << R"({"format": "hsa-design/1", "configuration": [)"
      << R"({"name": "VNDIR_IFC", "value": ")" << folder << R"("}, {"name": "IFCDIR_SETTING", "value": ")" << settings
      << R"("}, {"name": "IFCDIR_PSD", "value": ")" << settings << R"(psd/"}, {"name": "IFCDIR_PSD4", "value": ")"
      << settings << R"(psd/"}, {"name": "KQ_FLOORMASTER_PLX", "value": ")" << design.string()
      << R"("}], "models": [{"id": 0, "name": "Building", "is3d": true, )"
      << R"("units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}, "elements": []}]})";
}
