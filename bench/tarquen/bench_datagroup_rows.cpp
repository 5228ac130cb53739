// Prints the cost of an element's property rows from its data groups, as the export asks them
// for every element: without and with the export overrides file (value overrides and label
// tokens), and with a new export started every so many elements.
//   bench_datagroup_rows [elements] [overrides lines] [items per element]   (default 5,000 x 200 x 12)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <tarquen/TarquenApi.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Elements of one catalog type "Door" (item "Wide") whose definition "ArchDoor" has that many
// items, lengths and texts in turn.
std::string Design(int elements, int items) {
  std::string d = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075, "storage": 2075,)"
                  R"( "uorPerStorage": 1000}, "elements": [)";
  for (int e = 0; e < elements; ++e) {
    d.append(e ? ",\n" : "").append(R"({"id": )").append(std::to_string(1000 + e));
    d.append(R"(, "pos": )").append(std::to_string(e + 1));
    d.append(R"(, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]], "label": {"kind": "form", "family": "Door",)"
             R"( "part": "Oak"}, "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-)");
    const std::string id = std::to_string(e);
    d.append(std::string(12 - id.size(), '0')).append(id);
    d.append(R"(}", "instances": [{"catalogType": "Door", "catalogItem": "Wide"}], "values": {)");
    for (int k = 0; k < items; ++k)
      d.append(k ? ", " : "")
          .append("\"ArchDoor/@p")
          .append(std::to_string(k))
          .append("\": \"")
          .append(k == 1 ? "$PartName:.P0" : std::to_string(900 + k)) += "\"";
    d += "}}}";
  }
  d += R"(]}], "catalog": {"types": [{"name": "Door", "items": [{"name": "Wide", "values": {}}],)"
       R"( "definitions": [{"name": "ArchDoor"}]}], "definitions": {"ArchDoor": {"displayName": "Door", "items": [)";
  for (int k = 0; k < items; ++k)
    d.append(k ? ", " : "")
        .append(R"({"xpath": "ArchDoor/@p)")
        .append(std::to_string(k))
        .append(R"(", "dataType": ")")
        .append(k % 2 ? "string" : "bWorkingUnitsType")
        .append(R"(", "displayName": "P)")
        .append(std::to_string(k)) += "\"}";
  d += "]}}}}\n";
  return d;
}

// Rules and value lines that match nothing but the last, which overrides the item P2.
std::string Overrides(int lines) {
  std::string text = "# export overrides\n";
  for (int k = 0; k + 1 < lines; ++k)
    text += k % 2 ? std::string("*IfcWall, Tag, $PartName\n")
                  : std::string("Other").append(std::to_string(k)) + ", P1, x\n";
  return text + "ArchDoor, P2, 1234\n";
}

// Microseconds per element of building its rows, each export every `perExport` elements.
double RowsPerElement(int elements, bool overrides, int perExport, size_t* rowCount) {
  const auto start = Clock::now();
  *rowCount = 0;
  for (int e = 0; e < elements; ++e) {
    if (perExport > 0 && e % perExport == 0) {
      VNTarquenParser* parser = VNTarquenParser_construct();
      VNTarquenModel* model = VNTarquenModel_construct(parser);
      VNTarquenModel_free(&model);
      VNTarquenParser_free(&parser);
    }
    KCElementDescr* element = nullptr;
    if (hsaElmdscr_read(&element, static_cast<uint32_t>(e + 1), hsaModelRef_getActive()) != 0) continue;
    ListModel* rows = hsaListModel_create(7);
    VNIfcDataGroup_buildListModelFromDataGroup(rows, element, overrides, 1000.0, false);
    *rowCount += static_cast<size_t>(hsaListModel_getRowCount(rows));
    hsaListModel_destroy(rows, true);
    hsaElmdscr_freeAll(&element);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / elements;
}

}  // namespace

int main(int argc, char** argv) {
  const int elements = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 200;
  const int items = argc > 3 ? std::atoi(argv[3]) : 12;
  if (elements < 1 || lines < 1 || items < 3) {
    std::fprintf(stderr, "usage: bench_datagroup_rows [elements [overrides lines [items per element (3+)]]]\n");
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("bench-dgrows-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "IFC_ExportOverrides.set", std::ios::binary) << Overrides(lines);
  std::string error;
  if (!hsa::Session::Get().LoadDesignText(Design(elements, items), "bench.plx", &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/"));
  VNIfcDataGroup_openDisplayNameCache();
  std::printf("elements %d, %d items each, overrides file of %d lines\n", elements, items, lines);
  size_t rows = 0;
  const struct {
    const char* what;
    bool overrides;
    int perExport;
  } runs[] = {{"rows without overrides", false, 0},
              {"rows with overrides, one export", true, 0},
              {"rows with overrides, an export per 100", true, 100}};
  for (const auto& run : runs) {
    const double us = RowsPerElement(elements, run.overrides, run.perExport, &rows);
    std::printf("%-40s %9.1f us/element  (%zu rows)\n", run.what, us, rows);
  }
  VNIfcDataGroup_closeDisplayNameCache();
  fs::remove_all(folder);
  return 0;
}
