// Prints the cost of the data-group queries an export makes per element: the catalog
// collection of the element, display names of its properties, and formatted values.
//   bench_datagroups [elements] [types] [definitions per type] [items per definition]
#include <hsa/core/model.h>
#include <hsa/datagroups/catalog.h>
#include <hsa/datagroups/instance.h>
#include <hsa/testhost.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using Corvane::Building::Elements::BuildingEditElemHandle;

// Reads up to four positional counts, each taking its default when absent; atoi gives 0 for text
// that is not a number.
int main(int argc, char** argv) {
  const int elements = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int types = argc > 2 ? std::atoi(argv[2]) : 50;
  const int defsPerType = argc > 3 ? std::atoi(argv[3]) : 4;
  const int itemsPerDef = argc > 4 ? std::atoi(argv[4]) : 15;

  // Builds one design document as JSON text: one model holding the elements, then a catalog of
  // types, then the definitions those types list.
  std::string d =
      R"({"format": "hsa-design/1", "models": [{"units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000}, "elements": [)";
  for (int e = 0; e < elements; ++e) {
    // Elements cycle through the types, so with 50 types elements 0, 50 and 100 all share type T0.
    const int t = e % types;
    d += e ? "," : "";
    d += R"({"id": )" + std::to_string(1000 + e) +
         R"(, "type": 3, "vertices": [[0,0,0],[1000,0,0]], "dataGroups": {"guid": "{00000000-0000-0000-0000-)" +
         std::to_string(100000000000LL + e) + R"(}", "instances": [{"catalogType": "T)" + std::to_string(t) +
         R"(", "catalogItem": "Default"}], "values": {)";
    for (int k = 0; k < defsPerType * itemsPerDef; ++k) {
      // Each element of type t gets a value for every item of its type's definitions; with the
      // defaults, t = 1 and k = 17 give def 4 + 17/15 = 5, key "D5/@p2" and value "170".
      const int def = t * defsPerType + k / itemsPerDef;
      d += k ? "," : "";
      d += "\"D" + std::to_string(def) + "/@p" + std::to_string(k % itemsPerDef) + "\": \"" + std::to_string(k * 10) +
           "\"";
    }
    d += "}}}";
  }
  d += R"(]}], "catalog": {"types": [)";
  for (int t = 0; t < types; ++t) {
    d += t ? "," : "";
    d += R"({"name": "T)" + std::to_string(t) + R"(", "items": [{"name": "Default", "values": {}}], "definitions": [)";
    for (int k = 0; k < defsPerType; ++k)
      d.append(k ? "," : "").append(R"({"name": "D)").append(std::to_string(t * defsPerType + k)) += "\"}";
    d += "]}";
  }
  d += R"(], "definitions": {)";
  // Each definition declares itemsPerDef items whose xpaths match the value keys above, with
  // display names "P0", "P1" and so on.
  for (int def = 0; def < types * defsPerType; ++def) {
    d += def ? "," : "";
    d += "\"D" + std::to_string(def) + R"(": {"items": [)";
    for (int i = 0; i < itemsPerDef; ++i)
      d.append(i ? "," : "")
          .append(R"({"xpath": "D)")
          .append(std::to_string(def))
          .append("/@p")
          .append(std::to_string(i))
          .append(R"(", "dataType": "bWorkingUnitsType", "displayName": "P)")
          .append(std::to_string(i)) += "\"}";
    d += "]}";
  }
  d += "}}}";

  std::string error;
  if (!hsa::Session::Get().LoadDesignText(d, "bench.plx", &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  // The first timed pass walks the catalog collection of each element, counting its properties and
  // how many of them get a display name.
  const auto t0 = Clock::now();
  size_t props = 0, named = 0, values = 0;
  wchar_t display[1024];
  for (int e = 0; e < elements; ++e) {
    // The handle is built from the same id, 1000 + e, that the document gave the element.
    BuildingEditElemHandle h(static_cast<uint64_t>(1000 + e), hsaModelRef_getActive());
    for (const auto& inst : h.GetCatalogCollection().GetInstances())
      for (const auto& p : inst.GetProperties()) {
        ++props;
        if (quillstore_convertXPathToDisplayName(display, 1024, p.path.c_str()) == HSA_SUCCESS) ++named;
      }
  }
  const auto t1 = Clock::now();
  for (int e = 0; e < elements; ++e) {
    BuildingEditElemHandle h(static_cast<uint64_t>(1000 + e), hsaModelRef_getActive());
    CInstanceData data;
    data.UpdateFromDescr2(h.GetElementDescrCP(), false, true);
    WString v;
    // Only the first definition of the element's type is queried, so at most itemsPerDef values
    // are counted per element.
    for (int k = 0; k < itemsPerDef; ++k)
      if (data.GetValueByXPath(
              (L"D" + std::to_wstring((e % types) * defsPerType) + L"/@p" + std::to_wstring(k)).c_str(), v) ==
          HSA_SUCCESS)
        ++values;
  }
  const auto t2 = Clock::now();
  // Both passes are reported as elapsed microseconds divided by the element count.
  auto us = [&](Clock::duration dt) { return std::chrono::duration<double, std::micro>(dt).count() / elements; };
  std::printf("elements %d, catalog %d types x %d definitions x %d items\n", elements, types, defsPerType, itemsPerDef);
  std::printf("collection + display names: %.1f us/element (%zu properties, %zu named)\n", us(t1 - t0), props, named);
  std::printf("instance data + %d formatted values: %.1f us/element (%zu values)\n", itemsPerDef, us(t2 - t1), values);
  return 0;
}
