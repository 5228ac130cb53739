// Prints the cost of the IFC4 geometry's hot paths: shared points of the geometry cache (new
// points, then the same points again), the bodies of every form element of a generated
// design written as polygonal face sets and as facetted B-reps, and the whole product shape of
// every element (body split by material, styles, layers, bounding box), and swept solids of
// footprints under every element (rectangles and L-shaped outlines extruded by the element's height),
// the forms' footprints (walls and slabs) with form features (a sloped top clip, a box opening
// and a window profile swept across), each followed by the save.
//   bench_velmora_geometry [storeys] [elements per storey] [points]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportContext.h>
#include <velmora/geometry/FaceSets.h>
#include <velmora/geometry/FacetedBodies.h>
#include <velmora/geometry/FormFeatures.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/SweptSolids.h>

#include "gen_design.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Report(const char* what, size_t count, double seconds) {
  std::printf("%-40s %9zu  %8.3f s  %9.1f ns each\n", what, count, seconds, seconds * 1e9 / double(count));
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// One export over a fresh geometry cache, written to `path`.
struct Export {
  explicit Export(const std::string& path) : context(&cache) {
    context.BeginExport(pw::FromUtf8(path).c_str(), nullptr);
  }
  CGeometryCache cache{1.0, 0.0};
  CExportContext context;
};

void Save(Export& e, const std::string& path) {
  const auto start = Clock::now();
  const size_t instances = e.context.Design()->InstanceCount();
  const bool saved = e.context.FinishExport();
  Report("  save", 1, Seconds(start));
  std::error_code ignored;
  std::printf("  %zu instances, %.1f MB written%s\n", instances,
              double(std::filesystem::file_size(path, ignored)) / 1e6, saved ? "" : " (NOT SAVED)");
}

// The footprint of a range, every second one L-shaped; null when the host gives no sheet.
vnbreplist* Footprint(const DRange3d& r, bool lShaped) {
  const double lx = r.low.x, ly = r.low.y, hx = r.high.x, hy = r.high.y, z = r.low.z;
  const double mx = (lx + hx) / 2, my = (ly + hy) / 2;
  const std::vector<DPoint3d> outline =
      lShaped ? std::vector<DPoint3d>{{lx, ly, z}, {hx, ly, z}, {hx, my, z}, {mx, my, z}, {mx, hy, z}, {lx, hy, z}}
              : std::vector<DPoint3d>{{lx, ly, z}, {hx, ly, z}, {hx, hy, z}, {lx, hy, z}};
  vnpolylist* polygons = nullptr;
  vnbreplist* sheet = nullptr;
  if (hsaVNPolyList_construct(&polygons, outline.data(), int(outline.size())) != HSA_SUCCESS ||
      hsaVNBrepList_constructFromPolyList(&sheet, &polygons) != HSA_SUCCESS)
    return nullptr;
  return sheet;
}

// The features of one bench body: a top plane sloping along x, a door-sized box through the
// body and a window profile in its middle plane swept across both ways.
class BenchForm : public IFeatureForm {
 public:
  explicit BenchForm(const DRange3d& r) : m_features(hsaVNFeatureList_construct()) {
    const double dx = r.high.x - r.low.x, dy = r.high.y - r.low.y, dz = r.high.z - r.low.z;
    m_origin = {r.low.x, r.low.y, r.low.z + 0.8 * dz};
    m_normal = {0.1 * dz / dx, 0, -1};
    const DRange3d door{{r.low.x + 0.2 * dx, r.low.y - dy, r.low.z},
                        {r.low.x + 0.4 * dx, r.high.y + dy, r.low.z + 0.6 * dz}};
    vnbreplist* box = nullptr;
    if (hsaVNBrepList_constructSlab(&box, &door) == HSA_SUCCESS) Add(-100010, box, {0, 0, 0}, 0);
    const double y = r.low.y + 0.5 * dy;
    const DPoint3d window[] = {{r.low.x + 0.6 * dx, y, r.low.z + 0.3 * dz},
                               {r.low.x + 0.8 * dx, y, r.low.z + 0.3 * dz},
                               {r.low.x + 0.8 * dx, y, r.low.z + 0.6 * dz},
                               {r.low.x + 0.6 * dx, y, r.low.z + 0.6 * dz}};
    vnpolylist* polygon = nullptr;
    vnbreplist* sheet = nullptr;
    if (hsaVNPolyList_construct(&polygon, window, 4) == HSA_SUCCESS &&
        hsaVNBrepList_constructFromPolyList(&sheet, &polygon) == HSA_SUCCESS)
      Add(-100010, sheet, {0, dy, 0}, 3);
  }
  ~BenchForm() override { hsaVNFeatureList_free(&m_features); }
  BenchForm(const BenchForm&) = delete;
  BenchForm& operator=(const BenchForm&) = delete;

  IBodySource* FeatureExporter() override { return nullptr; }
  vnplanelist* GetClipPlanes(bool* unusableEndPlane) override {
    if (unusableEndPlane) *unusableEndPlane = false;
    vnplanelist* planes = nullptr;
    if (hsaVNPlaneList_construct(&planes) == HSA_SUCCESS)
      hsaVNPlane_initFromNormalAndOrigin(hsaVNPlaneList_getPlane(planes, 0), &m_normal, &m_origin);
    return planes;
  }
  int GetFaceFeatureCount() override { return m_count; }
  vnfeature* GetFaceFeature(int index) override { return hsaVNFeatureList_getFeature(m_features, index); }

 private:
  // Takes the tool over.
  void Add(int type, vnbreplist* tool, const DVec3d& direction, int sweep) {
    vnfeature* f = hsaVNFeature_construct(type);
    hsaVNFeature_setMode(f, 2);
    hsaVNFeature_setToolGeom(f, tool);
    if (sweep) {
      hsaVNFeature_setDirection(f, &direction);
      hsaVNFeature_setSweep(f, sweep);
    }
    hsaVNFeatureList_append(m_features, f);
    hsaVNBrepList_free(&tool);
    ++m_count;
  }

  vnfeaturelist* m_features;
  int m_count = 0;
  DPoint3d m_origin{};
  DVec3d m_normal{};
};

}  // namespace

int main(int argc, char** argv) {
  const int storeys = argc > 1 ? std::atoi(argv[1]) : 4;
  const int perStorey = argc > 2 ? std::atoi(argv[2]) : 2500;
  const size_t points = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000000;
  const auto folder = std::filesystem::temp_directory_path() / "bench-velmora-geometry";
  std::filesystem::create_directories(folder);
  std::string error;
  if (!hsa::Session::Get().LoadDesignText(GenerateDesign(storeys, perStorey), (folder / "design.plx").string(),
                                          &error)) {
    std::fprintf(stderr, "the design does not load: %s\n", error.c_str());
    return 1;
  }
  if (!IfcExp_StartToolkit()) {
    std::fprintf(stderr, "the IFC4 classes cannot be started (schemas?)\n");
    return 1;
  }

  // Bodies of the form elements (not timed: the host's part).
  PlxModelRef* model = hsaModelRef_getActive();
  std::vector<vnbreplist*> bodies;
  size_t breps = 0, faces = 0;
  for (uint32_t pos = 1; pos < hsaModelRef_getEof(model); ++pos) {
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, pos, model) != HSA_SUCCESS) continue;
    vnbreplist* l = nullptr;
    if (hsaVNBrepList_constructFromElmdscr(&l, d) == HSA_SUCCESS) {
      bodies.push_back(l);
      breps += size_t(hsaVNBrepList_getCount(l));
      faces += size_t(hsaVNBrepList_getFaceCount(l));
    }
    hsaElmdscr_freeAll(&d);
  }
  std::printf("%zu form elements: %zu B-reps, %zu faces\n", bodies.size(), breps, faces);

  {
    const std::string path = (folder / "points.ifc").string();
    Export e(path);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-50000.0, 50000.0);
    std::vector<DPoint3d> requests(points);
    for (DPoint3d& p : requests) p = {coordinate(random), coordinate(random), coordinate(random) / 10};
    auto start = Clock::now();
    for (DPoint3d p : requests) e.cache.CartesianPoint(p, 3);
    Report("CartesianPoint (new points)", points, Seconds(start));
    start = Clock::now();
    for (DPoint3d p : requests) e.cache.CartesianPoint(p, 3);
    Report("CartesianPoint (the same again)", points, Seconds(start));
  }

  const struct {
    const char* name;
    bool (*build)(vnbrep*, ItemList&);
  } kinds[] = {
      {"face sets", [](vnbrep* b, ItemList& items) { return FaceSetBodies(b, false, items); }},
      {"face sets, solids wanted", [](vnbrep* b, ItemList& items) { return FaceSetBodies(b, true, items); }},
      {"facetted B-reps", [](vnbrep* b, ItemList& items) { return FacetedBody(b, items); }},
  };
  int k = 0;
  for (const auto& kind : kinds) {
    const std::string path = (folder / ("bodies" + std::to_string(k++) + ".ifc")).string();
    Export e(path);
    ItemList items;
    const auto start = Clock::now();
    for (vnbreplist* l : bodies)
      for (vnbrep* b = hsaVNBrepList_getNext(l, nullptr); b; b = hsaVNBrepList_getNext(l, b)) kind.build(b, items);
    const double seconds = Seconds(start);
    std::printf("%s: %zu items\n", kind.name, items.size());
    Report("  per B-rep", breps, seconds);
    Report("  per face", faces, seconds);
    Save(e, path);
  }
  {
    const std::string path = (folder / "shapes.ifc").string();
    Export e(path);
    const auto start = Clock::now();
    for (vnbreplist* l : bodies) {
      CRepresentations shape;
      shape.AddElementBody(l, ifc4::IfcWall::Domain());
      DRange3d range;
      if (BrepList_GetRange(l, range) == 0) shape.SetRange(range);
      shape.Write(ifc4::IfcWall::Create(e.context.Design()), false, nullptr);
    }
    const double seconds = Seconds(start);
    std::printf("product shapes:\n");
    Report("  per element", bodies.size(), seconds);
    Report("  per face", faces, seconds);
    Save(e, path);
  }
  // Footprints of the bodies' ranges, every second one L-shaped (not timed: the host's part),
  // swept alone and then with their features.
  for (const bool withFeatures : {false, true}) {
    SweepBodyList sweeps;
    std::vector<std::unique_ptr<BenchForm>> forms;
    for (vnbreplist* l : bodies) {
      DRange3d r;
      // Features need a body with a length and a height: the forms (walls and slabs).
      if (BrepList_GetRange(l, r) != 0 || (withFeatures && !(r.high.x > r.low.x && r.high.z > r.low.z))) continue;
      vnbreplist* sheet = Footprint(r, sweeps.size() % 2);
      if (!sheet) continue;
      auto* body = new CSweepBody(sheet, L"Footprint");
      body->SetPath(new CSweepBodyPathLine({0, 0, 1}, r.high.z - r.low.z));
      if (withFeatures) {
        forms.push_back(std::make_unique<BenchForm>(r));
        body->SetFeatures(new CFormFeatures(forms.back().get()));
      }
      sweeps.push_back(body);
    }
    const std::string path = (folder / (withFeatures ? "features.ifc" : "sweeps.ifc")).string();
    Export e(path);
    size_t made = 0;
    const auto start = Clock::now();
    for (CSweepBody* body : sweeps) {
      ItemList items;
      made += SweptBodies(SweepBodyList{body}, items) ? items.size() : 0;
    }
    const double seconds = Seconds(start);
    std::printf("swept solids%s: %zu of %zu bodies\n", withFeatures ? " with a clip plane and two openings" : "", made,
                sweeps.size());
    Report("  per body", sweeps.size(), seconds);
    Save(e, path);
    SweepBodyList_DeleteBodies(sweeps);
  }
  for (vnbreplist*& l : bodies) hsaVNBrepList_free(&l);
  std::printf("peak memory %.0f MB\n", PeakMegabytes());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
