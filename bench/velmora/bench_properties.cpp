// Prints the cost of the IFC4 export's data-group properties for every element it writes: the
// property sets, quantity sets and classification reference of a wall's data groups, first
// without a type object, then against a type object that carries some of them; then the save.
//   bench_velmora_properties [walls]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcWall.h>
#include <ifc4/IfcWallType.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportPropsDG.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/geometry/GeometryCache.h>

namespace {

using Clock = std::chrono::steady_clock;
using Corvane::Building::Elements::BuildingEditElemHandle;

// Elapsed steady-clock time since `since`, in seconds.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Label padded to 44 columns, count, total and average in nanoseconds; e.g. 20000 walls in 1.2 s
// print 60000.0 ns each.
void Report(const char* what, size_t count, double seconds) {
  std::printf("%-44s %9zu  %8.3f s  %9.1f ns each\n", what, count, seconds, seconds * 1e9 / double(count));
}

// Walls (ids 1..n, each with its data-group GUID) of one catalog item, each with a fire rating, a mark, three base quantities
// and a classification code; the item's fire rating equals every second wall's.
std::string Design(int walls) {
  // One JSON text: session, one model with one level and the walls, then the catalog, definitions,
  // classification system and spatial tree.
  std::ostringstream out;
  out << R"({"format": "hsa-design/1", "session": {"frameworkLoaded": true, "frameworkVersion": "10.12.00.45"},
"models": [{"id": 0, "name": "Generated", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
  "levels": [{"id": 1, "name": "A-WALL"}], "elements": [)";
  // Ids run from 1, and each element's position equals its id.
  for (int id = 1; id <= walls; ++id) {
    // A comma goes before every element but the first; the GUID's last group is padded with zeros
    // to 12 digits, so id 42 gives ten zeros followed by 42. Odd ids get F90, the catalog item's
    // rating, even ids F30.
    out << (id > 1 ? ",\n" : "") << R"({"id": )" << id << R"(, "pos": )" << id
        << R"(, "type": 3, "level": 1, "vertices": [[0, 0, 0], [4000, 0, 0]], "dataGroups": {
  "guid": "{00000000-0000-4000-8000-)"
        << std::string(12 - std::to_string(id).size(), '0') << id << R"(}",
  "instances": [{"catalogType": "Wall", "catalogItem": "Default"}], "values": {"WallData/@FireRating": ")"
        << (id % 2 ? "F90" : "F30") << R"(", "ObjectIdentity/@Mark": "W)" << id
        << R"(", "Qto_WallBaseQuantities/@Length": "4000", "Qto_WallBaseQuantities/@Height": "2800",
  "Qto_WallBaseQuantities/@Width": "200", "Classification/@Code": "EF_25_10"}}})";
  }
  // One catalog type, Wall, with the single item Default that every wall names, its four
  // definitions, and the one classification code every wall uses.
  out << R"(]}],
"catalog": {"types": [{"name": "Wall", "items": [{"name": "Default", "values": {"WallData/@FireRating": "F90"}}],
    "definitions": [{"name": "WallData"}, {"name": "ObjectIdentity"}, {"name": "Qto_WallBaseQuantities"},
      {"name": "Classification"}]}],
  "definitions": {
    "WallData": {"items": [{"xpath": "WallData/@FireRating", "dataType": "string"}]},
    "ObjectIdentity": {"items": [{"xpath": "ObjectIdentity/@Mark", "dataType": "string"}]},
    "Qto_WallBaseQuantities": {"items": [
      {"xpath": "Qto_WallBaseQuantities/@Length", "dataType": "bWorkingUnitsType"},
      {"xpath": "Qto_WallBaseQuantities/@Height", "dataType": "bWorkingUnitsType"},
      {"xpath": "Qto_WallBaseQuantities/@Width", "dataType": "bWorkingUnitsType"}]},
    "Classification": {"items": [
      {"xpath": "Classification/@Code", "dataType": "bClassificationType", "classificationSystem": "Codes"}]}}},
"classificationSystems": [{"name": "Codes", "nodes": [{"code": "EF_25_10", "label": "Walls", "table": "Elements"}]}],
"spatial": {"project": {"name": ["Bench"], "ids": [{"value": 1}], "site": {"name": ["Site"], "ids": [{"value": 2}]}}}
}
)";
  return out.str();
}

// The data groups of every wall onto a new IfcWall with its element's GlobalId, against the
// type's exporter (null: none).
void ExportAll(int walls, const CExportProps* type, CExportContext& context) {
  // Each call creates a new IfcWall per element, so a second call adds as many walls again rather
  // than reusing the first ones.
  for (int id = 1; id <= walls; ++id) {
    BuildingEditElemHandle element(static_cast<uint64_t>(id), hsaModelRef_getActive());
    auto* wall = ifc4::IfcWall::Create(context.Design());
    // The GlobalId is assigned from the element before its properties are exported onto the wall.
    context.GlobalIds()->AssignForCatalogItem(wall, element);
    CExportPropsDGofElem properties(&element, true);
    properties.Export(wall, type);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Number of walls from the first argument, 20000 when none is given.
  const int walls = argc > 1 ? std::atoi(argv[1]) : 20000;
  const auto folder = std::filesystem::temp_directory_path() / "bench-velmora-properties";
  std::filesystem::create_directories(folder);
  std::string error;
  // A count below 1 stops the run before any load; otherwise the generated text is loaded under
  // the path of design.plx in the temp folder.
  if (walls < 1 || !hsa::Session::Get().LoadDesignText(Design(walls), (folder / "design.plx").string(), &error)) {
    std::fprintf(stderr, "the design does not load: %s\n", error.c_str());
    return 1;
  }
  if (!IfcExp_StartToolkit()) {
    std::fprintf(stderr, "the IFC4 classes cannot be started (schemas?)\n");
    return 1;
  }
  const std::string path = (folder / "properties.ifc").string();
  // Unlike the objects bench, the context gets a geometry cache here.
  CGeometryCache cache(1.0, 0.0);
  CExportContext context(&cache);
  context.BeginExport(pw::FromUtf8(path).c_str(), nullptr);
  RoseDesign* design = context.Design();

  auto start = Clock::now();
  ExportAll(walls, nullptr, context);
  Report("data groups of a wall, no type object", static_cast<size_t>(walls), Seconds(start));

  // Wall 1 and its catalog collection feed the type's exporter; the key set names only the
  // classification code.
  BuildingEditElemHandle first(1, hsaModelRef_getActive());
  const std::set<std::wstring> keys = {L"Classification/@Code"};
  CExportPropsDGofElemType type(&keys, &first, &first.GetCatalogCollection());
  // The type object is exported once, before the timing, so the second run measures only the walls
  // written against it.
  type.Export(ifc4::IfcWallType::Create(design), nullptr);
  type.Detach();
  start = Clock::now();
  ExportAll(walls, &type, context);
  Report("data groups of a wall against its type object", static_cast<size_t>(walls), Seconds(start));

  start = Clock::now();
  // Counted before the save, so the figure is the instances the design holds when it is written.
  const size_t instances = design->InstanceCount();
  const bool saved = context.FinishExport();
  Report("save", 1, Seconds(start));
  std::error_code ignored;
  // The error code keeps a missing output file from throwing; the size is printed in megabytes of
  // 10^6 bytes.
  std::printf("  %zu instances, %.1f MB written%s\n", instances,
              double(std::filesystem::file_size(path, ignored)) / 1e6, saved ? "" : " (NOT SAVED)");
  std::filesystem::remove_all(folder, ignored);
  return saved ? 0 : 1;
}
