// Prints the cost of the IFC2x3 import's steps on one file: the header scan
// without and with its re-encoded copy, the read of the file, the product
// walk alone, and the walk with each of the readers of names, containment
// and attribute rows that the plug-in calls for every product, and the shape
// readers: form recipes, body breps with openings cut out, and recipes with
// breps where there are none (per product, averaged over the rounds).
//   bench_tarquen_import [file.ifc] [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <hsa/core/list.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/port/text.h>
#include <hsa/geom/brep.h>
#include <hsa/port/wstring.h>
#include <stepkit/rose.h>
#include <tarquen/TarquenApi.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Divides the total by the count for the last column, so 0.5 s over 1000 products prints 500.0 us
// each.
void Report(const char* what, int count, double seconds) {
  std::printf("%-40s %8d  %9.4f s  %10.1f us each\n", what, count, seconds, seconds * 1e6 / count);
}

// Selects the reader that Walk calls for each product. kNone reads only the class and GlobalId;
// kShapes tries form recipes first and falls back to body breps.
enum Reader { kNone, kContainment, kNames, kRows, kRecipes, kBreps, kShapes };

// Products that gave recipes and breps in the last walk.
int g_recipes = 0, g_breps = 0;

// True only when the call returns 0 and gives a non-null list. The list is freed either way, so
// only the count survives.
bool BodyBreps(VNTarquenModel* model, void** iterator) {
  vnbreplist* breps = nullptr;
  bool shared = false;
  Transform mapping = Transform::Identity();
  const bool made = VNTarquenModel_getBrep(model, &breps, nullptr, iterator, &shared, &mapping, nullptr) == 0 && breps;
  hsaVNBrepList_free(&breps);
  return made;
}

// Walks every product once, calling one of the per-product readers.
int Walk(VNTarquenModel* model, Reader reader, ListModel* rows) {
  void* iterator = nullptr;
  VNTarquenModel_initIterator(model, &iterator);
  int products = 0;
  // Reset here so that each walk counts from zero.
  g_recipes = g_breps = 0;
  do {
    int number = 0;
    vnwstringlist *className = nullptr, *globalId = nullptr;
    // Stops at the first product whose info fails or has no class. The two lists are freed at once
    // because only the count is kept.
    if (VNTarquenModel_getIteratorInfo(model, &iterator, &number, &className, &globalId) != 0 || !className) break;
    ++products;
    hsaVNWStringList_free(&className);
    hsaVNWStringList_free(&globalId);
    // Each of the four lists is freed, including any the call left null.
    if (reader == kContainment) {
      vnwstringlist *storey = nullptr, *building = nullptr, *found = nullptr, *sets = nullptr;
      VNTarquenModel_getObjectInfoFromIterator(model, &iterator, &storey, &building, &found, &sets);
      for (vnwstringlist** list : {&storey, &building, &found, &sets}) hsaVNWStringList_free(list);
    } else if (reader == kNames) {
      Corvane::WString name, type;
      VNTarquenModel_getNameAndType(model, &iterator, &name, &type);
      vnid* id = nullptr;
      VNTarquenModel_getId(model, &id, &iterator);
    } else if (reader == kRows) {
      // Appends to the caller's list, which grows across rounds; main divides its row count by the
      // rounds.
      VNTarquenModel_getObjectInfoModel(model, &iterator, rows);
    } else if (reader == kRecipes || reader == kShapes) {
      vnformrecipelist* recipes = nullptr;
      // A product counts as having a recipe only when the call returns 0 and gives a list. For
      // kShapes, breps are tried only when there is no recipe.
      if (VNTarquenModel_getFormRecipe(model, &recipes, &iterator, nullptr) == 0 && recipes)
        ++g_recipes;
      else if (reader == kShapes && BodyBreps(model, &iterator))
        ++g_breps;
      // Freed in every case, so a partial list is not left behind.
      hsaVNFormRecipeList_free(&recipes);
    } else if (reader == kBreps && BodyBreps(model, &iterator)) {
      ++g_breps;
    }
  } while (VNTarquenModel_nextIterator(model, &iterator) == 0);
  VNTarquenModel_freeIterator(model, &iterator);
  return products;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : std::string(HSA_SAMPLES_DIR) + "/duplex.ifc";
  // std::max keeps at least one round, so the per-round divisions below never divide by zero.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!std::filesystem::exists(file)) {
    std::fprintf(stderr, "no file %s\n", file.c_str());
    return 1;
  }
  // Set before the classes are initialized.
  RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);
  if (VNTarquenParserClass_initialize(pw::FromUtf8(HSA_APPS_DIR).c_str()) != 0 ||
      VNTarquenModelClass_initialize() != 0) {
    std::fprintf(stderr, "the IFC2x3 classes cannot be started (schemas in %s?)\n", HSA_SCHEMA_DIR);
    return 1;
  }
  std::wstring path = pw::FromUtf8(file);
  std::printf("%s, %ju bytes, %d rounds\n", file.c_str(), static_cast<uintmax_t>(std::filesystem::file_size(file)),
              rounds);

  auto start = Clock::now();
  // A null copy argument asks for the schema scan alone.
  for (int i = 0; i < rounds; ++i) VNTarquenModel_preloadFile(path.data(), nullptr);
  Report("header scan, schema only", rounds, Seconds(start));

  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Zeroed so that an empty path remains if no copy is written. The copy is removed each round
    // so rounds leave no files behind.
    wchar_t copy[1023] = {};
    VNTarquenModel_preloadFile(path.data(), copy);
    std::filesystem::remove(pw::ToUtf8(copy));
  }
  Report("header scan with the re-encoded copy", rounds, Seconds(start));

  VNTarquenParser* parser = VNTarquenParser_construct();
  VNTarquenModel* model = VNTarquenModel_construct(parser);
  VNTarquenModel_setScaleUORsToMeters(model, 10000.0);
  start = Clock::now();
  // The read is timed once, not per round.
  if (VNTarquenModel_open(model, path.c_str(), false) != 0) {
    std::fprintf(stderr, "%s cannot be read\n", file.c_str());
    return 1;
  }
  Report("read and register the roots", 1, Seconds(start));

  int products = 0;
  start = Clock::now();
  // The product count from the last round becomes the per-item count for every later report, and
  // the time is divided by the rounds to give one walk's cost.
  for (int i = 0; i < rounds; ++i) products = Walk(model, kNone, nullptr);
  Report("walk with class and GlobalId", products, Seconds(start) / rounds);

  ListModel* rows = hsaListModel_create(3);
  const struct {
    Reader reader;
    const char* what;
  } readers[] = {{kContainment, "walk with class, storey, building"},
                 {kNames, "walk with name, type, id"},
                 {kRows, "walk with attribute rows"}};
  for (const auto& r : readers) {
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) Walk(model, r.reader, rows);
    Report(r.what, products, Seconds(start) / rounds);
  }
  // Only the kRows walk is given the list, so this is that reader's rows per walk. For example, 5
  // rounds giving 400 rows prints 80.
  std::printf("attribute rows per round: %d\n", hsaListModel_getRowCount(rows) / rounds);
  hsaListModel_destroy(rows, true);

  double angleScale = 1.0;
  // The model's own angle scale is computed and applied before the shape readers, which run only
  // after the attribute walks.
  VNTarquenModel_computeScaleAngleToRadians(model, &angleScale);
  VNTarquenModel_setScaleAngleToRadians(model, angleScale);
  const struct {
    Reader reader;
    const char* what;
  } shapes[] = {{kRecipes, "walk with form recipes"},
                {kBreps, "walk with body breps, openings cut"},
                {kShapes, "walk with recipes, else breps"}};
  for (const auto& r : shapes) {
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) Walk(model, r.reader, nullptr);
    Report(r.what, products, Seconds(start) / rounds);
    // These are the counts from the last round.
    std::printf("  products with recipes %d, with breps %d\n", g_recipes, g_breps);
  }

  // The model is closed and freed before the parser it was constructed from.
  VNTarquenModel_close(model, nullptr, false, false, nullptr, false);
  VNTarquenModel_free(&model);
  VNTarquenParser_free(&parser);
  return 0;
}
