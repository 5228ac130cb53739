// Perturbed copies of the example design: every one is either refused with its place or goes
// through every body, feature, recipe, frame, stair, roof and the space pipeline without a
// crash, a hang or a non-finite measure.
#include <gtest/gtest.h>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/spaceboundaries.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/features.h>
#include <hsa/geom/quantities.h>
#include <hsa/geom/recipegen.h>
#include <hsa/geom/roofs.h>
#include <hsa/testhost.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "form_fixture.h"

namespace {
using json = nlohmann::ordered_json;

// Measures of what was computed; a non-finite one is a fault.
struct Tally {
  // bodies counts the lists whose measure could be taken; bad counts those among them whose first
  // measure came back NaN or infinite.
  int bodies = 0, bad = 0;
  // Takes ownership of the list: it is freed whether or not the measure succeeded, and a null list
  // is only passed to the free call without being counted.
  void Add(vnbreplist* l) {
    double first = 0;
    // Only the first measure is requested; the other outputs are passed as null.
    if (l && hsaVNBrepList_getMassProperties(l, &first, nullptr, nullptr) == 0) {
      ++bodies;
      if (!std::isfinite(first)) ++bad;
    }
    hsaVNBrepList_free(&l);
  }
};

// Reaches each feature's tool geometry with and without the recipe's gross body, then applies the
// whole feature list to that body.
void Features(vnformrecipe* r, Tally& t) {
  vnfeaturelist* fl = nullptr;
  if (hsaVNFormRecipe_getFeatureList(r, &fl) != 0) return;
  vnbreplist* gross = nullptr;
  // If the gross body cannot be built it is set back to null, so the apply below is skipped and
  // the free at the end receives null.
  if (hsaVNFormRecipe_getBrepList(r, &gross, 0, 1, 1) != 0) gross = nullptr;
  for (int k = 0; k < hsaVNEntityList_getCount(fl); ++k) {
    vnfeature* f = hsaVNFeatureList_getFeature(fl, k);
    vnbreplist* l = nullptr;
    if (hsaVNFeature_getToolGeom(f, &l) == 0) t.Add(l);
    if (hsaVNFeature_getToolGeometry(f, gross, &l) == 0) t.Add(l);
    if (hsaVNFeature_getClosestResult(f, gross, &l) == 0) t.Add(l);
  }
  vnbreplist* l = nullptr;
  // The same result pointer is reused for every call; each success hands the list to Tally::Add,
  // which frees it.
  if (gross && hsaVNFeatureList_apply(fl, gross, &l) == 0) t.Add(l);
  hsaVNBrepList_free(&gross);
  hsaVNFeatureList_free(&fl);
}

// Each recipe of the element is taken through its axis, its clipped base body, a slab polygon
// list, its features and its full bodies, in that order.
void Recipes(const KCElementDescr* d, Tally& t) {
  vnformrecipelist* rl = nullptr;
  if (hsaVNFormRecipeList_constructFromElmdscr(&rl, d) != 0) return;
  for (int i = 0; i < hsaVNEntityList_getCount(rl); ++i) {
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(rl, i);
    vnbreplist* l = nullptr;
    if (hsaVNFormRecipe_getAxis(r, &l) == 0) t.Add(l);
    if (hsaVNFormRecipe_generateBaseBrepClipped(r, 1, &l) == 0) t.Add(l);
    vnpolylist* p = nullptr;
    if (hsaVNFormRecipeSlab_getPolyList(r, &p) == 0) hsaVNPolyList_free(&p);
    Features(r, t);
    if (hsaVNFormRecipe_generateBreps(r, &l) == 0) t.Add(l);
  }
  // Runs once after every recipe has been visited and before the list is freed.
  hsaVNFormRecipeList_synchronize(rl);
  hsaVNFormRecipeList_free(&rl);
}

// Every frame is visited, but only the first staircase and the first roof; the null checks cover a
// list that was built with no entries.
void Assemblies(const KCElementDescr* d, Tally& t) {
  vnbreplist* l = nullptr;
  vnframelist* frames = nullptr;
  if (hsaVNFrameList_constructFromElmdscr(&frames, d) == 0) {
    for (int i = 0; i < hsaVNEntityList_getCount(frames); ++i) {
      vnframe* f = hsaVNFrameList_getFrame(frames, i);
      KCElementDescr* left = nullptr;
      // The leftover descriptor chain is freed on every path, whether or not the brep call
      // succeeded.
      if (hsaVNFrame_getBrepList3(f, 0, 1, 0, 1, &l, &left) == 0) t.Add(l);
      hsaElmdscr_freeAll(&left);
      vnpolylist* p = nullptr;
      if (hsaVNFrame_getPerfoList(f, &p) == 0) hsaVNPolyList_free(&p);
    }
    hsaVNFrameList_free(&frames);
  }
  vnstaircaselist* stairs = nullptr;
  if (hsaVNStairCaseList_constructFromElmdscr(&stairs, d) == 0) {
    vnstaircase* s = hsaVNStairCaseList_getStairCase(stairs, 0);
    if (s && hsaVNStairCase_synchronize(s) == 0 && hsaVNStairCase_getBrepList(s, &l) == 0) t.Add(l);
    hsaVNStairCaseList_free(&stairs);
  }
  vnrooflist* roofs = nullptr;
  if (hsaVNRoofList_constructFromElmdscr(&roofs, d) == 0) {
    vnroof* r = hsaVNRoofList_getRoof(roofs, 0);
    if (r && hsaVNRoof_getFaceBrepList(r, &l) == 0) t.Add(l);
    hsaVNRoofList_free(&roofs);
  }
}

// Builds the element's own body, its embedded descriptors, a tallyra pass, then all recipes and
// assemblies.
void Element(KCElementDescr* d, Tally& t) {
  vnbreplist* l = nullptr;
  if (hsaVNBrepList_constructFromElmdscr(&l, d) == 0) {
    KCElementDescr* embedded = nullptr;
    if (hsaVNBrepList_getEmbeddedElmdscr(&embedded, l, 0, 0, 4) == 0) hsaElmdscr_freeAll(&embedded);
    // The degraded list is what gets measured, so the degrade step itself must leave finite
    // measures.
    hsaVNBrepList_degrade(l, 1.0, 500);
    t.Add(l);
  }
  vntallyrainfo* q = nullptr;
  if (hsaVNTallyraInfo_construct(&q) == 0) {
    // The result of this call is not checked; it only has to return.
    hsaVNElmdscr_getTallyra(d, q, 1e-4);
    hsaVNTallyraInfo_free(&q);
  }
  Recipes(d, t);
  Assemblies(d, t);
}

// Runs the space pipeline once over the whole model: spaces are read with boundaries, their
// adjacencies become a second space list that is built, sealed and fragmented, and its boundaries
// are transferred back before that list is freed.
void SpacePipeline(PlxModelRef* m) {
  vnadjacencygraphlist* g = nullptr;
  // An ASSERT in a void helper returns from this function only; the test goes on to its own
  // expectations.
  ASSERT_EQ(hsaVNAdjacencyGraphList_construct(&g), 0);
  vnspacelist *spaces = nullptr, *adj = nullptr;
  if (hsaVNModelRef_readSpacesWithBoundaries(m, 255, 13, &spaces, g, 300, 0, 2) == 0) {
    hsaVNSpaceList_setIsSealable(spaces, true);
    if (hsaVNSpaceList_getAdjacenciesAsSpaces(spaces, 247, &adj) == 0) {
      hsaVNModelRef_populateShellGeometryOnSpaces(m, adj, g, 0);
      hsaVNSpaceList_findAdjacencies(adj, 300, 10);
      hsaVNSpaceList_seal(adj, 10, true);
      hsaVNSpaceList_fragmentBoundaries(adj, 500);
      hsaVNSpaceList_transferBoundaries(adj, spaces, 12);
      hsaVNSpaceList_markBoundariesExterior(spaces, adj);
      hsaVNSpaceList_free(&adj);
      // Runs on the original spaces after the adjacency list has been freed.
      hsaVNSpaceList_optimizeBoundaries(spaces);
    }
    hsaVNSpaceList_free(&spaces);
  }
  hsaVNAdjacencyGraphList_free(&g);
}

// Dimensions and coordinates inside framework records scaled (zero, sign flip, tiny, huge) and
// lists of points or records with an entry duplicated, dropped or the order reversed.
class Perturber {
 public:
  // Each seed gives the same sequence of perturbations, so a failing seed can be replayed.
  explicit Perturber(unsigned seed) : rnd_(seed) {}
  void Walk(json& j) {
    // Only the values under these keys are mutated; every other key is walked until one of them is
    // found.
    static const std::set<std::string> records = {"form",  "compoundForm", "frame",   "space",
                                                  "stair", "roof",         "adfCell", "curtainWall"};
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it)
        // The cell libraries' frames are no geometry of the model; perturbed, they would only
        // have the design refused.
        if (it.key() == "cellLibraries")
          continue;
        else if (records.count(it.key()))
          Mutate(it.value(), false);
        else
          Walk(it.value());
    } else if (j.is_array()) {
      for (auto& e : j) Walk(e);
    }
  }

 private:
  // One fresh uniform draw per call, true with probability p.
  bool Chance(double p) { return std::uniform_real_distribution<>(0, 1)(rnd_) < p; }
  // dimension is true while the value sits under a dimension key or inside a point, so integers
  // there become eligible as well as floats.
  void Mutate(json& j, bool dimension) {
    static const std::set<std::string> dims = {
        "thickness",     "height",      "width",      "depth",  "radius",        "sweep",      "liningThickness",
        "leafThickness", "riserHeight", "treadDepth", "nosing", "carriageDepth", "baseOffset", "slope"};
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) Mutate(it.value(), dims.count(it.key()) > 0);
    } else if (j.is_array()) {
      // Three numbers in a row count as a coordinate, so their integer entries may be scaled too.
      const bool point = j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number();
      // Restructuring is tried, with 1 percent chance, only on lists whose first entry is a list
      // or object (points or records).
      if (!j.empty() && (j[0].is_array() || j[0].is_object()) && Chance(0.01)) {
        const size_t i = std::uniform_int_distribution<size_t>(0, j.size() - 1)(rnd_);
        switch (rnd_() % 3) {
          case 0:
            j.insert(j.begin() + static_cast<long>(i), j[i]);
            break;
          case 1:
            // A list of one is left as it is, so a list is never emptied.
            if (j.size() > 1) j.erase(j.begin() + static_cast<long>(i));
            break;
          default:
            std::reverse(j.begin(), j.end());
        }
      }
      // Runs after any restructuring, so duplicated entries are walked and may be mutated again
      // independently.
      for (auto& e : j) Mutate(e, point || dimension);
    } else if (j.is_number() && (dimension || j.is_number_float()) && Chance(0.03)) {
      static const double factors[] = {0, -1, 1e-9, 1e6, 0.5, 2, 1.0000001, 0.999999};
      // For example a thickness of 250 with factor -1 becomes -250.0; the result is always stored
      // as a float.
      j = j.get<double>() * factors[rnd_() % std::size(factors)];
    }
  }
  std::mt19937 rnd_;
};

// Runs 24 seeded perturbations of the example design through loading and every geometry path.
TEST(Robustness, PerturbedExampleDesignsNeverBreakTheGeometry) {
  const std::string folder = std::string(HSA_SOURCE_DIR) + "/examples/";
  const std::string example = geomtest::ExampleText();
  if (example.empty()) GTEST_SKIP() << "example design absent";
  const json original = json::parse(example);
  int loaded = 0;
  // Each seed perturbs a fresh copy of the unchanged original.
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    json design = original;
    Perturber(seed).Walk(design);
    std::string error;
    // Beside the original, so its references (site, structure) are found.
    if (!hsa::Session::Get().LoadDesignText(design.dump(), folder + "perturbed.plx", &error)) {
      EXPECT_NE(error.find("perturbed.plx:1:"), std::string::npos) << error;  // refused with its place
      continue;
    }
    ++loaded;
    Tally t;
    PlxModelRef* m = hsaModelRef_getActive();
    // Positions run from 1 up to, not including, the end of the model; positions that cannot be
    // read are skipped.
    for (uint32_t pos = 1; pos < hsaModelRef_getEof(m); ++pos) {
      KCElementDescr* d = nullptr;
      if (hsaElmdscr_read(&d, pos, m) != HSA_SUCCESS) continue;
      Element(d, t);
      hsaElmdscr_freeAll(&d);
    }
    SpacePipeline(m);
    // A loaded design must yield at least one measured body and no non-finite one.
    EXPECT_GT(t.bodies, 0);
    EXPECT_EQ(t.bad, 0);
  }
  hsa::Session::Get().Reset();
  // More than 4 of the 24 must load, so the geometry is actually exercised.
  EXPECT_GT(loaded, 4) << "the perturbations must reach the geometry, not only the loader";
  std::printf("%d of 24 perturbed designs loaded\n", loaded);
}

}  // namespace
