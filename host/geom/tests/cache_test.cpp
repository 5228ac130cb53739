// What the host keeps of its computations (recipe bodies and their ranges, quantities, element and
// model ranges) is what computing them again gives, and a changed element is computed again.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/bodycache.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/quantities.h>
#include <hsa/testhost.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/framework/internal/objects.h>

#include "form_fixture.h"
#include "src/keptcache.h"
#include "src/recipebody.h"

namespace {

std::string Text(const DRange3d& r) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g %.17g %.17g %.17g", r.low.x, r.low.y, r.low.z, r.high.x, r.high.y,
                r.high.z);
  return buf;
}

std::string Text(const vntallyrainfo& q) {
  std::ostringstream s;
  s.precision(17);
  s << q.volume << ' ' << q.length << ' ' << q.pathLength << ' ' << q.leftArea << ' ' << q.rightArea << ' ' << q.topArea
    << ' ' << q.baseArea << ' ' << q.width;
  for (const vntallyraopening& o : q.openings) s << " (" << o.volume << ' ' << o.area1 << ' ' << o.area2 << ')';
  return s.str();
}

// Every polygon of the bodies, point by point.
std::string Text(vnbreplist* body) {
  vnpolylist* polys = nullptr;
  if (hsaVNBrepList_getPolyList(body, &polys, 0) != HSA_SUCCESS) {
    DRange3d r;
    return hsaVNBrepList_getRange(body, &r) == HSA_SUCCESS ? "exact " + Text(r) : "no polygons";
  }
  std::ostringstream s;
  s.precision(17);
  for (int i = 0; i < hsaVNPolyList_getCount(polys); ++i) {
    vnpoly* p = hsaVNPolyList_getPoly(polys, i);
    std::vector<DPoint3d> pts(static_cast<size_t>(hsaVNPoly_getPoints(p, nullptr, 0)));
    hsaVNPoly_getPoints(p, pts.data(), static_cast<int>(pts.size()));
    s << '[';
    for (const DPoint3d& q : pts) s << q.x << ',' << q.y << ',' << q.z << ' ';
    s << ']';
  }
  hsaVNPolyList_free(&polys);
  return s.str();
}

// Before each question when answers are to be fresh: nothing kept.
void Forget(bool fresh) {
  if (fresh) VNHandlerRegistry_clearHandlerCaches(0);
}

// What a feature removes, as its opening asks it: the gross body and the body with that feature
// alone.
std::string Measure(const vnfeature* f, bool fresh) {
  vntallyramonitorlist* list = nullptr;
  Forget(fresh);
  if (hsaVNFeature_getTallyra(f, &list) != HSA_SUCCESS) return "[failed]";
  std::ostringstream s;
  s.precision(17);
  const vntallyramonitor* m = hsaVNTallyraMonitorList_getTallyraMonitor(list, 0);
  s << '[';
  for (auto get : {hsaVNTallyraMonitor_getVolume, hsaVNTallyraMonitor_getAreaLeft, hsaVNTallyraMonitor_getAreaRight,
                   hsaVNTallyraMonitor_getAreaTop, hsaVNTallyraMonitor_getAreaBase}) {
    double first = 0, second = 0;
    get(m, &first, &second);
    s << first << ' ' << second << ' ';
  }
  s << ']';
  hsaVNTallyraMonitorList_free(&list);
  return s.str();
}

// What each feature of a list removes.
std::string Measures(vnfeaturelist* features, bool fresh) {
  std::string s;
  for (int i = 0; vnfeature* f = hsaVNFeatureList_getFeature(features, i); ++i) s += Measure(f, fresh);
  return s;
}

// What each feature of a recipe removes.
std::string FeatureMeasures(const vnformrecipe* r, bool fresh) {
  vnfeaturelist* features = nullptr;
  if (hsaVNFormRecipe_getFeatureList(r, &features) != HSA_SUCCESS) return "none";
  const std::string s = Measures(features, fresh);
  hsaVNFeatureList_free(&features);
  return s;
}

// The quantities of a recipe made of the recipe a feature was read from with that feature alone,
// through the calls a pass makes; false when one of them fails.
bool AloneQuantities(const vnfeature* f, vntallyrainfo& out) {
  vnformrecipe* alone = nullptr;
  vnfeature* copy = nullptr;
  vnfeaturelist* only = hsaVNFeatureList_construct();
  vntallyrainfo* q = nullptr;
  const bool made = hsaVNFormRecipe_duplicateId(&alone, f->Host().get()) == HSA_SUCCESS &&
                    hsaVNFeature_duplicate(&copy, f) == HSA_SUCCESS &&
                    hsaVNFeatureList_append(only, copy) == HSA_SUCCESS &&
                    hsaVNFormRecipe_setFeatureList(alone, only) == HSA_SUCCESS &&
                    hsaVNFormRecipe_getTallyra(alone, &q) == HSA_SUCCESS;
  if (made) out = *q;
  hsaVNTallyraInfo_free(&q);
  hsaVNFeatureList_free(&only);
  hsaVNFormRecipe_free(&alone);
  return made;
}

// A recipe's base sheet clipped by its trim features.
std::string ClippedBase(const vnformrecipe* r, bool fresh) {
  vnbreplist* base = nullptr;
  Forget(fresh);
  const std::string s = hsaVNFormRecipe_generateBaseBrepClipped(r, 1, &base) == HSA_SUCCESS ? Text(base) : "failed";
  hsaVNBrepList_free(&base);
  return s;
}

// The clipped bases of an element's recipes, then what trimming them to the tools of its features
// of `type` answers and leaves of them; on a list of its own, as trimming writes the recipes.
std::string TrimmedBases(const KCElementDescr* d, int type, bool fresh) {
  vnformrecipelist* recipes = nullptr;
  if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, d) != HSA_SUCCESS) return "none";
  std::string s;
  for (int i = 0; i < hsaVNFormRecipeList_getCount(recipes); ++i)
    s += ClippedBase(hsaVNFormRecipeList_getFormRecipe(recipes, i), fresh) + ' ';
  Forget(fresh);
  s += "trimmed to " + std::to_string(type) + ": " +
       std::to_string(hsaVNFormRecipeList_trimBaseToFeatures(recipes, type));
  for (int i = 0; i < hsaVNFormRecipeList_getCount(recipes); ++i)
    s += ' ' + ClippedBase(hsaVNFormRecipeList_getFormRecipe(recipes, i), fresh);
  hsaVNFormRecipeList_free(&recipes);
  return s;
}

// What the geometry answers for the active model: its range, and per element its bodies, the
// bodies' range, the quantities of each of its recipes, what each of their features removes and
// their clipped and trimmed bases; `fresh`: each computed with nothing kept.
std::vector<std::string> Answers(bool fresh = false) {
  std::vector<std::string> out;
  PlxModelRef* m = hsaModelRef_getActive();
  DRange3d range;
  Forget(fresh);
  out.push_back("model " + std::to_string(hsaModelRef_getRange(m, &range)) + " " + Text(range));
  for (uint32_t pos = 1; pos < hsaModelRef_getEof(m); ++pos) {
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, pos, m) != HSA_SUCCESS) continue;
    const std::string at = "element " + std::to_string(d->el.id) + ": ";
    vnbreplist* body = nullptr;
    Forget(fresh);
    if (hsaVNBrepList_constructFromElmdscr(&body, d) == HSA_SUCCESS) out.push_back(at + "body " + Text(body));
    hsaVNBrepList_free(&body);
    vnformrecipelist* recipes = nullptr;
    if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, d) == HSA_SUCCESS) {
      Forget(fresh);
      if (hsaVNFormRecipeList_getRange(recipes, &range) == HSA_SUCCESS) out.push_back(at + "range " + Text(range));
      for (int i = 0; i < hsaVNFormRecipeList_getCount(recipes); ++i) {
        vntallyrainfo *gross = nullptr, *net = nullptr;
        Forget(fresh);
        if (hsaVNFormRecipe_getTallyraGrossAndNet(hsaVNFormRecipeList_getFormRecipe(recipes, i), &gross, &net) ==
            HSA_SUCCESS)
          out.push_back(at + "gross " + Text(*gross) + " net " + Text(*net));
        hsaVNTallyraInfo_free(&gross);
        hsaVNTallyraInfo_free(&net);
        out.push_back(at + "features " + FeatureMeasures(hsaVNFormRecipeList_getFormRecipe(recipes, i), fresh));
      }
      for (const int type : {-100016, -100009}) out.push_back(at + "bases " + TrimmedBases(d, type, fresh));
    }
    hsaVNFormRecipeList_free(&recipes);
    hsaElmdscr_freeAll(&d);
  }
  return out;
}

// A design of one 3D model with one level holding these elements (JSON objects joined by commas).
std::string Design(const std::string& elements) {
  return R"({"format": "hsa-design/1", "nextElementId": 9000, "models": [{"id": 0, "name": "M", "type": 0,
    "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}, "levels": [{"id": 1,
    "name": "L"}], "elements": [)" +
         elements + "]}]}";
}

// A design of several storeys of walls with one or two openings, slabs, columns, arc walls and
// doors, as a benchmark generates them.
std::string Generated(int storeys, int perStorey) {
  std::ostringstream e;
  int id = 100;
  for (int s = 0; s < storeys; ++s)
    for (int k = 0; k < perStorey; ++k, ++id) {
      const double x = (k % 10) * 5000.0, y = (k / 10) * 5000.0, z = s * 3000.0;
      const auto pt = [](double a, double b, double c) {
        std::ostringstream p;
        p << '[' << a << ", " << b << ", " << c << ']';
        return p.str();
      };
      if (id > 100) e << ",\n";
      e << R"({"id": )" << id << R"(, "type": 2, "level": 1, )";
      switch (k % 5) {
        case 0:
        case 1: {  // a wall with one or two openings
          e << R"("label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [{"kind": "linear",
            "base": {"start": )"
            << pt(x, y, z) << R"(, "end": )" << pt(x + 4000, y, z)
            << R"(}, "thickness": 200, "height": 2800, "offsetType": 2, "features": [)";
          for (int o = 0; o <= k % 5; ++o) {
            const double a = x + 500 + o * 1500;
            e << (o ? ", " : "") << R"({"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
              "tool": {"profile": [)"
              << pt(a, y, z) << ", " << pt(a + 900, y, z) << ", " << pt(a + 900, y, z + 2100) << ", "
              << pt(a, y, z + 2100) << "]}}";
          }
          e << "]}]}}";
          break;
        }
        case 2:  // a slab
          e << R"("label": {"kind": "form", "family": "Slab", "part": "S"}, "form": {"recipes": [{"kind": "slab",
            "base": {"outline": [)"
            << pt(x, y, z) << ", " << pt(x + 4000, y, z) << ", " << pt(x + 4000, y + 4000, z) << ", "
            << pt(x, y + 4000, z) << R"(]}, "thickness": 200, "sweepDirection": [0, 0, -1]}]}})";
          break;
        case 3:  // a column
          e << R"("label": {"kind": "form", "family": "Column", "part": "C"}, "form": {"recipes": [{"kind": "extrusion",
            "structural": true, "base": {"profile": [)"
            << pt(x, y, z) << ", " << pt(x + 300, y, z) << ", " << pt(x + 300, y + 300, z) << ", " << pt(x, y + 300, z)
            << R"(]}, "height": 2800, "sweepDirection": [0, 0, 1]}]}})";
          break;
        default:  // a curved wall
          e << R"("label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [{"kind": "arc",
            "base": {"centre": )"
            << pt(x, y, z) << R"(, "radius": 2000, "start": 0, "sweep": 1.5}, "thickness": 200, "height": 2800,
            "offsetType": 2}]}})";
      }
    }
  return Design(e.str());
}

class KeptGeometry : public ::testing::Test {
 protected:
  // Room for every body of these designs, so that asking again computes nothing anew.
  void SetUp() override {
    hsa::Session::Get().Reset();
    budget_ = hsa::geom::SetBodyCacheBudget(size_t{64} << 20);
  }
  void TearDown() override {
    hsaVNFormRecipeList_free(&recipes_);
    hsaElmdscr_freeAll(&wall_);
    hsa::geom::SetBodyCacheBudget(budget_);
    hsa::Session::Get().Reset();
  }
  size_t budget_ = 0;
  KCElementDescr* wall_ = nullptr;
  vnformrecipelist* recipes_ = nullptr;
  // The recipe of the generated wall with two openings, read from the design saved as `file`;
  // null when it cannot be read.
  vnformrecipe* WallWithTwoOpenings(const char* file) {
    geomtest::LoadText(Generated(1, 2), file);
    if (HasFatalFailure() || hsaElmdscr_read(&wall_, 2, hsaModelRef_getActive()) != HSA_SUCCESS ||
        hsaVNFormRecipeList_constructFromElmdscr(&recipes_, wall_) != HSA_SUCCESS)
      return nullptr;
    return hsaVNFormRecipeList_getFormRecipe(recipes_, 0);
  }
  // Loads, as `file`, a design of one form element per case, made of the case's record, at
  // positions 1, 2 and on.
  template <class Case, size_t N>
  void LoadForms(const Case (&cases)[N], const char* file) {
    std::string elements;
    for (size_t i = 0; i < N; ++i)
      elements += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(100 + i) +
                  R"(, "type": 2, "level": 1, "form": {"recipes": [)" + cases[i].record + "]}}";
    geomtest::LoadText(Design(elements), file);
  }
  // The recipe of the form element at `pos` of the active model (held until the next is read);
  // null when it cannot be read.
  vnformrecipe* FormAt(uint32_t pos) {
    hsaVNFormRecipeList_free(&recipes_);
    hsaElmdscr_freeAll(&wall_);
    if (hsaElmdscr_read(&wall_, pos, hsaModelRef_getActive()) != HSA_SUCCESS ||
        hsaVNFormRecipeList_constructFromElmdscr(&recipes_, wall_) != HSA_SUCCESS)
      return nullptr;
    return hsaVNFormRecipeList_getFormRecipe(recipes_, 0);
  }
  // The answers computed each from nothing kept, computed in turn (each keeping what the next may
  // use), asked again (kept), and computed again once the kept ones are dropped.
  void ExpectKeptAsComputed() {
    const std::vector<std::string> fresh = Answers(true);
    VNHandlerRegistry_clearHandlerCaches(0);
    const std::vector<std::string> computed = Answers();
    const size_t bodies = hsa::geom::BodyCacheSize();
    const size_t hits = hsa::geom::BodyCacheHits();
    const std::vector<std::string> kept = Answers();
    EXPECT_EQ(hsa::geom::BodyCacheSize(), bodies);  // nothing computed anew
    EXPECT_GT(hsa::geom::BodyCacheHits(), hits);
    VNHandlerRegistry_clearHandlerCaches(0);
    EXPECT_EQ(hsa::geom::BodyCacheSize(), 0u);
    const std::vector<std::string> again = Answers();
    ASSERT_EQ(kept.size(), computed.size());
    ASSERT_EQ(again.size(), computed.size());
    ASSERT_EQ(fresh.size(), computed.size());
    for (size_t i = 0; i < computed.size(); ++i) {
      EXPECT_EQ(computed[i], fresh[i]);
      EXPECT_EQ(kept[i], computed[i]);
      EXPECT_EQ(again[i], computed[i]);
    }
  }
};

TEST_F(KeptGeometry, ExampleDesign) {
  const std::string example = geomtest::ExampleText();
  if (example.empty()) GTEST_SKIP() << "example design absent";
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(example, "hsageom-kept-house.plx"));
  ExpectKeptAsComputed();
}

TEST_F(KeptGeometry, GeneratedDesign) {
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(Generated(3, 20), "hsageom-kept-generated.plx"));
  ExpectKeptAsComputed();
}

// A recipe whose local frame is no frame (an axis not of unit length) has no quantities, and its
// features measure nothing, whatever was asked and kept before: its bodies build, and the same
// wall with a frame measures.
TEST_F(KeptGeometry, ARecipeWithoutAFrameMeasuresNothingWhateverIsKept) {
  const std::string wall = R"("label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [
    {"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 200, "height": 2800,
    "offsetType": 2, "features": [{"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
    "tool": {"profile": [[500, 0, 0], [1400, 0, 0], [1400, 0, 2100], [500, 0, 2100]]}}])";
  const char* frames[] = {"", R"(, "localCoords": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0])",
                          R"(, "localCoords": [1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1, 0])"};
  std::string elements;
  for (int i = 0; i < 3; ++i)
    elements += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(100 + i) + R"(, "type": 2, "level": 1, )" +
                wall + frames[i] + "}]}}";
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(Design(elements), "hsageom-kept-frameless.plx"));
  ExpectKeptAsComputed();
  const std::vector<std::string> answers = Answers();
  for (int i = 0; i < 3; ++i) {
    const std::string at = "element " + std::to_string(100 + i) + ": ";
    auto has = [&](const std::string& what) {
      return std::count_if(answers.begin(), answers.end(),
                           [&](const std::string& a) { return a.rfind(at + what, 0) == 0; }) == 1;
    };
    EXPECT_TRUE(has("body ")) << i;
    EXPECT_EQ(has("gross "), i == 0) << i;
    EXPECT_EQ(has("features [failed]"), i != 0) << i;
  }
}

// Bases clipped and trimmed by trim features (a slab's outline cut to a profile's shadow, a wall's
// base line to a box, a tool beside the base), beside a wall with a door: what is kept of them is
// what computing gives, whichever features trim them.
TEST_F(KeptGeometry, TrimmedBasesAreTheFreshOnes) {
  const std::string wall = R"("label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [
    {"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 200, "height": 2800,
    "offsetType": 2, "features": [)";
  const char* features[] = {
      R"({"typeId": -100016, "mode": 2, "tool": {"box": {"low": [1000, -500, -10], "high": [3000, 500, 4000]}}})",
      R"({"typeId": -100016, "mode": 2, "tool": {"box": {"low": [9000, -500, -10], "high": [9500, 500, 4000]}}})",
      R"({"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
      "tool": {"profile": [[500, 0, 0], [1400, 0, 0], [1400, 0, 2100], [500, 0, 2100]]}})"};
  std::string elements = R"({"id": 100, "type": 2, "level": 1, "form": {"recipes": [{"kind": "slab",
    "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]]}, "thickness": 200,
    "features": [{"typeId": -100016, "mode": 2, "direction": [0, 0, 500],
      "tool": {"profile": [[-500, -500, -100], [2000, -500, -100], [2000, 1000, -100], [-500, 1000, -100]]}}]}]}})";
  for (int i = 0; i < 3; ++i)
    elements +=
        R"(, {"id": )" + std::to_string(101 + i) + R"(, "type": 2, "level": 1, )" + wall + features[i] + "]}]}}";
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(Design(elements), "hsageom-kept-trimmed.plx"));
  ExpectKeptAsComputed();
}

// A recipe's body with its features, made after its body without them, takes that body's base
// prism: point for point it is the body made with nothing kept, whether box cuts make it, the
// kernel (a triangular window), clip or end planes, or no feature; for arc walls and slabs too.
TEST_F(KeptGeometry, ABodyMadeAfterItsGrossBodyIsTheFreshOne) {
  const std::string wall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
    "thickness": 200, "height": 3000, "offsetType": 2)";
  const std::string door = R"({"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
    "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}})";
  const std::string window = R"({"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
    "tool": {"profile": [[3000, 0, 1000], [4000, 0, 1000], [3500, 0, 2000]]}})";
  const std::string records[] = {
      wall + R"(, "features": [)" + door + "]}",
      wall + R"(, "features": [)" + door + ", " + window + "]}",
      wall + R"(, "clipPlanes": [{"origin": [0, 0, 2000], "normal": [1, 0, -1]}], "features": [)" + door + "]}",
      wall + R"(, "pPlane": {"origin": [0, 0, 0], "normal": [1, 0, 0]}, "qPlane": {"origin": [5000, 0, 0],
        "normal": [-1, 1, 0]}, "features": [)" +
          door + "]}",
      wall + "}",
      R"({"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 5000, "start": 0, "sweep": 1.5707963267948966},
        "thickness": 200, "height": 3000, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2,
        "direction": [424.26406871192853, 424.26406871192853, 0], "tool": {"profile": [
          [3040.5591591021546, 3747.6659402887, 1000], [3747.6659402887, 3040.5591591021546, 1000],
          [3747.6659402887, 3040.5591591021546, 2000], [3040.5591591021546, 3747.6659402887, 2000]]}}]})",
      R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]]},
        "thickness": 200, "sweepDirection": [0, 0, -1], "features": [{"typeId": 1, "mode": 2,
        "tool": {"box": {"low": [1000, 1000, -500], "high": [2000, 2000, 500]}}}]})"};
  std::string elements;
  for (size_t i = 0; i < std::size(records); ++i)
    elements += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(100 + i) +
                R"(, "type": 2, "level": 1, "form": {"recipes": [)" + records[i] + "]}}";
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(Design(elements), "hsageom-kept-gross-first.plx"));
  for (uint32_t pos = 1; pos <= std::size(records); ++pos) {
    const vnformrecipe* r = FormAt(pos);
    ASSERT_NE(r, nullptr) << pos;
    const auto body = [&](int features) {
      vnbreplist* l = nullptr;
      const std::string s = hsaVNFormRecipe_getBrepList(r, &l, features, 1, 1) == HSA_SUCCESS ? Text(l) : "failed";
      hsaVNBrepList_free(&l);
      return s;
    };
    VNHandlerRegistry_clearHandlerCaches(0);
    const std::string fresh = body(1);
    EXPECT_NE(fresh, "failed") << pos;
    VNHandlerRegistry_clearHandlerCaches(0);
    body(0);
    EXPECT_EQ(body(1), fresh) << pos;
    hsaVNFormRecipeList_free(&recipes_);
    hsaElmdscr_freeAll(&wall_);
  }
}

// The status of a recipe's quantities, asked alone, is what measuring them answers, from a frame
// that is none, bodies that fail or have no face with area, an opening whose body alone fails, or
// exact bodies; it measures no body of polygons and keeps nothing, so that measuring after it gives
// what measuring alone gives, and asked again it reads what was kept.
TEST_F(KeptGeometry, QuantityStatusAloneIsTheMeasuresStatus) {
  const std::string wall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]},
    "thickness": 200, "height": 3000, "offsetType": 2)";
  const std::string window = R"({"typeId": -100009, "mode": 2, "tool": {"box": {"low": [500, -100, 1000],
    "high": [1500, 100, 2000]}}})";
  const std::string all = R"({"typeId": 1, "mode": 2, "tool": {"box": {"low": [-100, -200, -100],
    "high": [4100, 200, 3100]}}})";
  const std::string slab = R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0],
    [0, 3000, 0]])";
  const std::string ell = R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 2000, 0],
    [3000, 2000, 0], [3000, 4000, 0], [0, 4000, 0]]}, "height": 300)";
  struct Case {
    const char* name;
    std::string record;
    bool measures, builds;  // the quantities, and the body with its features
    bool shown;             // the gross body's answer from the ends of its base prism
  };
  const Case cases[] = {
      {"plain wall", wall + "}", true, true, true},
      {"one opening", wall + R"(, "features": [)" + window + "]}", true, true, true},
      {"window and niche", wall + R"(, "features": [)" + window + R"(, {"typeId": 1, "mode": 2, "tool": {"box":
        {"low": [2000, -100, 500], "high": [3000, 0, 1500]}}}]})",
       true, true, true},
      {"no frame", wall + R"(, "localCoords": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0]})", false, true, true},
      {"outline in a line", R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [1000, 0, 0], [2000, 0, 0]]},
        "thickness": 200, "sweepDirection": [0, 0, -1]})",
       false, false, false},
      {"nothing left", wall + R"(, "features": [)" + all + "]}", false, false, true},
      // The union outside the wall is left, but the cut alone leaves nothing.
      {"an opening alone leaves nothing", wall + R"(, "features": [)" + all + R"(, {"typeId": 1, "mode": 1, "tool":
        {"box": {"low": [5000, -100, 0], "high": [6000, 100, 1000]}}}]})",
       false, true, true},
      {"faces without area", R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]},
        "thickness": 1e-12, "height": 1e-12, "offsetType": 2})",
       false, true, false},
      // Box cuts splitting the wall: its status from the two solids, not from its faces at once.
      {"cut in two", wall + R"(, "features": [{"typeId": 1, "mode": 2, "tool": {"box": {"low": [1000, -200, -100],
        "high": [1500, 200, 3100]}}}]})",
       true, true, true},
      // Bottom and top too thin for a triangle: the sides have the area.
      {"ends without area", R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]},
        "thickness": 1e-6, "height": 3000, "offsetType": 2})",
       true, true, false},
      {"clip planes", wall + R"(, "pPlane": {"origin": [100, 0, 0], "normal": [1, 0, 0]}})", true, true, false},
      {"slab", slab + R"(}, "thickness": 200, "sweepDirection": [0, 0, -1]})", true, true, true},
      {"slab with a hole", slab + R"(, "holes": [[[1000, 1000, 0], [2000, 1000, 0], [2000, 2000, 0], [1000, 2000, 0]]]},
        "thickness": 200, "sweepDirection": [0, 0, -1]})",
       true, true, false},
      // An L-shape cut but for a strip along one end, which no point tried lies in, and cut away.
      {"L-shaped slab cut but for a strip", ell + R"(, "features": [{"typeId": 1, "mode": 2, "tool": {"box":
        {"low": [-10, -10, -10], "high": [5990, 4010, 400]}}}]})",
       true, true, true},
      {"L-shaped slab cut away", ell + R"(, "features": [{"typeId": 1, "mode": 2, "tool": {"box":
        {"low": [-10, -10, -10], "high": [6010, 4010, 400]}}}]})",
       false, false, true},
      {"arc wall with a window", R"({"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 5000, "start": 0,
        "sweep": 1.5707963267948966}, "thickness": 200, "height": 3000, "offsetType": 2, "features": [
        {"typeId": -100009, "mode": 2, "direction": [424.26406871192853, 424.26406871192853, 0], "tool": {"profile": [
          [3040.5591591021546, 3747.6659402887, 1000], [3747.6659402887, 3040.5591591021546, 1000],
          [3747.6659402887, 3040.5591591021546, 2000], [3040.5591591021546, 3747.6659402887, 2000]]}}]})",
       true, true, false},
  };
  ASSERT_NO_FATAL_FAILURE(LoadForms(cases, "hsageom-kept-status.plx"));
  for (uint32_t pos = 1; pos <= std::size(cases); ++pos) {
    const Case& c = cases[pos - 1];
    const vnformrecipe* r = FormAt(pos);
    ASSERT_NE(r, nullptr) << c.name;
    const auto measure = [&] {
      vntallyrainfo *gross = nullptr, *net = nullptr;
      const std::string s = hsaVNFormRecipe_getTallyraGrossAndNet(r, &gross, &net) == HSA_SUCCESS
                                ? Text(*gross) + " net " + Text(*net)
                                : "failed";
      hsaVNTallyraInfo_free(&gross);
      hsaVNTallyraInfo_free(&net);
      return s;
    };
    VNHandlerRegistry_clearHandlerCaches(0);
    const std::string alone = measure();
    EXPECT_EQ(alone != "failed", c.measures) << c.name;
    VNHandlerRegistry_clearHandlerCaches(0);
    const size_t measured = hsa::geom::TallyraBodyMeasures(), bytes = hsa::geom::BodyCacheBytes();
    EXPECT_EQ(hsaVNFormRecipe_getTallyraStatus(r), c.measures ? HSA_SUCCESS : HSA_ERROR) << c.name;
    const bool exact = pos == std::size(cases);  // the last, measured in full
    EXPECT_EQ(hsa::geom::TallyraBodyMeasures() != measured, exact) << c.name;
    EXPECT_EQ(hsa::geom::BodyCacheBytes() != bytes, exact) << c.name;  // no other body kept
    EXPECT_EQ(hsaVNFormRecipe_buildsBody(r), c.builds) << c.name;
    EXPECT_EQ(measure(), alone) << c.name;
    EXPECT_EQ(hsaVNFormRecipe_getTallyraStatus(r), c.measures ? HSA_SUCCESS : HSA_ERROR) << c.name;
    // Shown: the gross body is its base prism, which measures, and its range is the one given.
    DRange3d prism = DRange3d::Empty();
    EXPECT_EQ(hsa::geom::recipe::BasePrismShowsArea(r->Record(), prism), c.shown) << c.name;
    if (c.shown) {
      const auto gross = hsa::geom::recipe::BodyOf(*r, false, true, true);
      ASSERT_EQ(gross->status, 0) << c.name;
      ASSERT_EQ(gross->solids.size(), 1u) << c.name;
      EXPECT_TRUE(hsa::geom::FacesMeasure(gross->solids[0], hsa::geom::Tolerance(gross->range))) << c.name;
      EXPECT_EQ(Text(gross->prismRange), Text(prism)) << c.name;
      EXPECT_EQ(Text(gross->range), Text(prism)) << c.name;
    }
    hsaVNFormRecipeList_free(&recipes_);
    hsaElmdscr_freeAll(&wall_);
  }
  EXPECT_EQ(HSA_ERROR, hsaVNFormRecipe_getTallyraStatus(nullptr));
}

// Once a recipe has given its body with features (asked whether it builds, as an export asks before
// the status of its quantities, where that is not answered without the body), that status reads the
// body: only the other bodies it needs are made (the gross one where its base prism does not show
// it, one per opening of several). A record without features has its gross body in that one. Where
// whether it builds was answered without the body, the status makes it: as many bodies in all. A
// body its cuts and clip planes surely leave some of is answered without the kernel.
TEST_F(KeptGeometry, QuantityStatusReadsTheBodyGiven) {
  const std::string wall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]},
    "thickness": 200, "height": 3000, "offsetType": 2)";
  const std::string window = R"({"typeId": -100009, "mode": 2, "tool": {"box": {"low": [500, -100, 1000],
    "high": [1500, 100, 2000]}}})";
  const std::string niche = R"({"typeId": 1, "mode": 2, "tool": {"box": {"low": [2000, -100, 500],
    "high": [3000, 0, 1500]}}})";
  const std::string all = R"({"typeId": 1, "mode": 2, "tool": {"box": {"low": [-100, -200, -100],
    "high": [4100, 200, 3100]}}})";
  const std::string slab = R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0],
    [0, 4000, 0]]}, "height": 300)";
  const std::string ell = R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 2000, 0],
    [3000, 2000, 0], [3000, 4000, 0], [0, 4000, 0]]}, "height": 300)";
  const std::string shaft = R"({"typeId": -100006, "mode": 2, "tool": {"box": {"low": [500, 500, -10],
    "high": [1500, 1500, 400]}}})";
  const std::string shaft2 = R"({"typeId": -100006, "mode": 2, "tool": {"box": {"low": [4000, 500, -10],
    "high": [5000, 1500, 400]}}})";
  struct Case {
    const char* name;
    std::string record;
    bool measures;
    size_t made;    // bodies the status makes (or answers without their faces)
    size_t kernel;  // of them, cut by the kernel
  };
  const Case cases[] = {
      // A wall its openings and clip planes surely leave some of builds: its whole body is made here.
      {"one opening", wall + R"(, "features": [)" + window + "]}", true, 1, 0},
      {"window and niche", wall + R"(, "features": [)" + window + ", " + niche + "]}", true, 3, 0},
      {"clip planes", wall + R"(, "features": [)" + window + R"(], "pPlane": {"origin": [100, 0, 0], "normal":
        [1, 0, 0]}})",
       true, 2, 0},
      {"nothing left", wall + R"(, "features": [)" + all + "]}", false, 0, 0},
      {"clip planes, no features", wall + R"(, "pPlane": {"origin": [100, 0, 0], "normal": [1, 0, 0]}})", true, 0, 0},
      // A rectangle's cuts by boxes measure as a wall's do, and an L-shape's, which its shafts surely
      // leave some of, as well: without the kernel.
      {"slab with two shafts", slab + R"(, "features": [)" + shaft + ", " + shaft2 + "]}", true, 3, 0},
      {"L-shaped slab with two shafts", ell + R"(, "features": [)" + shaft + ", " + shaft2 + "]}", true, 3, 0},

  };
  ASSERT_NO_FATAL_FAILURE(LoadForms(cases, "hsageom-status-given.plx"));
  for (uint32_t pos = 1; pos <= std::size(cases); ++pos) {
    const Case& c = cases[pos - 1];
    const vnformrecipe* r = FormAt(pos);
    ASSERT_NE(r, nullptr) << c.name;
    VNHandlerRegistry_clearHandlerCaches(0);
    EXPECT_EQ(hsaVNFormRecipe_buildsBody(r), c.measures) << c.name;
    const size_t made = hsa::geom::BodiesComputed(), kernel = hsa::geom::KernelOperations();
    EXPECT_EQ(hsaVNFormRecipe_getTallyraStatus(r), c.measures ? HSA_SUCCESS : HSA_ERROR) << c.name;
    EXPECT_EQ(hsa::geom::BodiesComputed() - made, c.made) << c.name;
    EXPECT_EQ(hsa::geom::KernelOperations() - kernel, c.kernel) << c.name;
    hsaVNFormRecipeList_free(&recipes_);
    hsaElmdscr_freeAll(&wall_);
  }
}

// The status of a copy of a recipe whose whole body the cache keeps, made for another copy, reads
// that body: it is not made again. Here the kernel alone finds that nothing is left of the wall (a
// slanted tool covers it), so a status made afresh would make the body a second time.
TEST_F(KeptGeometry, StatusOfACopyReadsTheBodyKeptForAnother) {
  const hsa::fw::ojson record = hsa::fw::ojson::parse(R"({"kind": "linear", "base": {"start": [0, 0, 0],
    "end": [4000, 0, 0]}, "thickness": 200, "height": 3000, "offsetType": 2, "features": [{"typeId": 1,
    "mode": 2, "sweep": 2, "tool": {"profile": [[-1000, -300, -1000], [6000, -300, -500], [6000, -300, 5000],
    [-1000, -300, 4500]]}, "direction": [0, 600, 0]}]})");
  vnformrecipe first, copy;  // as an export asks: a copy laid in the product's frame, then the element's
  first.Edit() = record;
  copy.Edit() = record;
  VNHandlerRegistry_clearHandlerCaches(0);
  const auto body = hsa::geom::recipe::BodyOf(first, true, true, true);
  EXPECT_EQ(body->status, HSA_ERROR);  // nothing left
  const size_t made = hsa::geom::BodiesComputed();
  EXPECT_EQ(hsaVNFormRecipe_getTallyraStatus(&copy), HSA_ERROR);
  EXPECT_EQ(hsa::geom::BodiesComputed() - made, 0u);
}

// A record whose base has no holes has one body with holes and without, and one without features
// has one body with features and without: an export asks for both (whether it builds, then its
// body without holes; a wall's body, then its gross body), and it is made once, as either would be
// made afresh. A base with holes, or features, make two bodies.
TEST_F(KeptGeometry, AFlagReadingNothingOfTheRecordAsksForTheSameBody) {
  const std::string cut = R"("features": [{"typeId": -100006, "mode": 2, "tool": {"box": {"low": [1500, 1500, -10],
    "high": [2500, 2500, 400]}}}])";
  const std::string rect = R"([[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]])";
  const std::string hole = R"([[4000, 1000, 0], [5000, 1000, 0], [5000, 2000, 0], [4000, 2000, 0]])";
  const std::string wall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [6000, 0, 0]}, "thickness": 200,
    "height": 3000, "offsetType": 2, "pPlane": {"origin": [100, 0, 0], "normal": [1, 0, 0]})";
  const std::string window = R"(, "features": [{"typeId": -100009, "mode": 2, "tool": {"box": {"low":
    [500, -100, 1000], "high": [1500, 100, 2000]}}}]})";
  struct Case {
    const char* name;
    std::string record;
    bool features, holes;  // the second question's: the first asks with both
    size_t made;           // bodies made for both questions
  };
  const Case cases[] = {
      {"extrusion", R"({"kind": "extrusion", "base": {"profile": )" + rect + R"(}, "height": 300, )" + cut + "}", true,
       false, 1},
      {"empty holes",
       R"({"kind": "slab", "base": {"outline": )" + rect + R"(, "holes": []}, "thickness": 300, )" + cut + "}", true,
       false, 1},
      {"wall", wall + window, true, false, 1},
      {"a hole",
       R"({"kind": "extrusion", "base": {"profile": )" + rect + R"(, "holes": [)" + hole + R"(]}, "height": 300, )" +
           cut + "}",
       true, false, 2},
      {"no features", wall + "}", false, true, 1},
      {"empty features", wall + R"(, "features": []})", false, true, 1},
      {"features", wall + window, false, true, 2},
  };
  ASSERT_NO_FATAL_FAILURE(LoadForms(cases, "hsageom-flags.plx"));
  const auto body = [](const vnformrecipe* r, bool features, bool holes) {
    vnbreplist* breps = nullptr;
    const std::string text =
        hsaVNFormRecipe_getBrepList(r, &breps, features, holes, 1) == HSA_SUCCESS ? Text(breps) : "failed";
    hsaVNBrepList_free(&breps);
    return text;
  };
  for (uint32_t pos = 1; pos <= std::size(cases); ++pos) {
    const Case& c = cases[pos - 1];
    const vnformrecipe* r = FormAt(pos);
    ASSERT_NE(r, nullptr) << c.name;
    VNHandlerRegistry_clearHandlerCaches(0);
    const size_t made = hsa::geom::BodiesComputed();
    EXPECT_TRUE(hsaVNFormRecipe_buildsBody(r)) << c.name;
    const std::string first = body(r, true, true), second = body(r, c.features, c.holes);
    EXPECT_EQ(hsa::geom::BodiesComputed() - made, c.made) << c.name;
    EXPECT_EQ(first == second, c.made == 1) << c.name;
    VNHandlerRegistry_clearHandlerCaches(0);
    EXPECT_EQ(second, body(r, c.features, c.holes)) << c.name;  // as made afresh
  }
}

// An export aligns a wall on its centre line before writing it, which notes the alignment in its
// record and moves its offsets so that the body stays where it is: the body and its quantities
// are those made before, not made again. A wall moved across makes a body of its own.
TEST_F(KeptGeometry, AligningAWallWhereItIsKeepsItsBody) {
  const std::string wall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]},
    "thickness": 200, "height": 3000, "features": [{"typeId": -100009, "mode": 2, "tool": {"box": {"low":
    [500, -100, 1000], "high": [1500, 100, 2000]}}}, {"typeId": 1, "mode": 2, "tool": {"box": {"low":
    [2000, -100, 500], "high": [3000, 0, 1500]}}}], )";
  const auto centre = [](vnformrecipe* r) { return hsaVNFormRecipe_changeAlignment(r, 2); };
  const auto across = [](vnformrecipe* r) { return hsaVNFormRecipe_offsetBase(r, 50); };
  struct Case {
    const char* name;
    std::string record;
    std::function<StatusInt(vnformrecipe*)> change;
    size_t made;  // bodies made once changed: the whole, gross and one per opening of two
  };
  const Case cases[] = {
      {"centred", wall + R"("offsetType": 2, "baseOffset": 0.0})", centre, 0},
      {"on its left side", wall + R"("offsetType": 3, "baseOffset": -100})", centre, 0},
      {"no offsets", wall + R"("partFamily": "Wall"})", centre, 0},
      {"moved across", wall + R"("offsetType": 2, "baseOffset": 0.0})", across, 4},
  };
  ASSERT_NO_FATAL_FAILURE(LoadForms(cases, "hsageom-aligned.plx"));
  for (uint32_t pos = 1; pos <= std::size(cases); ++pos) {
    const Case& c = cases[pos - 1];
    vnformrecipe* r = FormAt(pos);
    ASSERT_NE(r, nullptr) << c.name;
    VNHandlerRegistry_clearHandlerCaches(0);
    vnbreplist* body = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getBrepList(r, &body)) << c.name;
    const std::string before = Text(body);
    hsaVNBrepList_free(&body);
    vntallyrainfo *gross = nullptr, *net = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getTallyraGrossAndNet(r, &gross, &net)) << c.name;
    const std::string measured = Text(*gross) + " / " + Text(*net);
    hsaVNTallyraInfo_free(&gross);
    hsaVNTallyraInfo_free(&net);
    ASSERT_EQ(HSA_SUCCESS, c.change(r)) << c.name;
    const size_t made = hsa::geom::BodiesComputed();
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getBrepList(r, &body)) << c.name;
    const std::string changed = Text(body);
    hsaVNBrepList_free(&body);
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getTallyraGrossAndNet(r, &gross, &net)) << c.name;
    const std::string remeasured = Text(*gross) + " / " + Text(*net);
    hsaVNTallyraInfo_free(&gross);
    hsaVNTallyraInfo_free(&net);
    EXPECT_EQ(hsa::geom::BodiesComputed() - made, c.made) << c.name;
    EXPECT_EQ(changed == before, c.made == 0) << c.name;
    // As made afresh.
    VNHandlerRegistry_clearHandlerCaches(0);
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getBrepList(r, &body)) << c.name;
    EXPECT_EQ(Text(body), changed) << c.name;
    hsaVNBrepList_free(&body);
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getTallyraGrossAndNet(r, &gross, &net)) << c.name;
    EXPECT_EQ(Text(*gross) + " / " + Text(*net), remeasured) << c.name;
    hsaVNTallyraInfo_free(&gross);
    hsaVNTallyraInfo_free(&net);
    EXPECT_EQ(remeasured == measured, c.made == 0) << c.name;
    hsaVNFormRecipeList_free(&recipes_);
    hsaElmdscr_freeAll(&wall_);
  }
}

// Synchronizing an extrusion or slab that is a plain prism, a rectangle cut by boxes alone, or one
// or a wall with features that its features and clip planes surely leave some of (a point well
// inside it well within every intersecting tool and well outside every cutting one; a profile that
// crosses itself is left to the kernel), and asking whether it builds a body, answer without making
// a body (one asked for later is made as
// before, the kernel's where it cuts); any other recipe gets its body made once. The status is the
// one the body gives.
TEST_F(KeptGeometry, SynchronizingAnExtrusionItsCutsSurelyLeaveMakesNoBody) {
  const std::string slab = R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0],
    [0, 4000, 0]]}, "height": 300)";
  const std::string turned = R"({"kind": "slab", "base": {"outline": [[1000, 1000, 0], [1000, 5000, 0],
    [7000, 5000, 0], [7000, 1000, 0], [1000, 1000, 0]]}, "thickness": 250)";
  const std::string ell = R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 2000, 0],
    [3000, 2000, 0], [3000, 4000, 0], [0, 4000, 0]]}, "height": 300)";
  const std::string shaft = R"({"typeId": -100006, "mode": 2, "tool": {"box": {"low": [1500, 1500, -10],
    "high": [2500, 2500, 400]}}})";
  const std::string all = R"({"typeId": 1, "mode": 2, "tool": {"box": {"low": [-100, -100, -100],
    "high": [8000, 6000, 500]}}})";
  // A tool given as a polyhedron (an element), as imported cut tools are: the parallelepiped
  // `origin` + u `a` + v `b` for u, v in [0, 1], from -50 to 350 high.
  const auto element = [](DPoint3d o, DVec3d a, DVec3d b) {
    std::string vertices;
    for (const double z : {-50.0, 350.0})
      for (const DVec3d& v : {DVec3d{0, 0, 0}, a, b, DVec3d{a.x + b.x, a.y + b.y, 0}})
        vertices.append(vertices.empty() ? "[" : ", [")
            .append(std::to_string(o.x + v.x))
            .append(", ")
            .append(std::to_string(o.y + v.y))
            .append(", ")
            .append(std::to_string(z))
            .append("]");
    return std::string(R"({"typeId": -100008, "mode": 2, "tool": {"element": {"type": 105, "vertices": [)")
        .append(vertices)
        .append(
            R"(], "faces": [[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4], [2, 6, 7, 3], [0, 4, 6, 2], [1, 3, 7, 5]]}}})");
  };
  const std::string hole = element({2000, 1000, 0}, {1000, 0, 0}, {0, 2000, 0});
  // A plan the body is kept within (an intersection), one of its corners given.
  const auto plan = [](const std::string& corner) {
    return std::string(R"({"typeId": -100016, "mode": 2, "direction": [0, 0, 400], "tool": {"profile": [[-10, -10,
      -10], [5000, -10, -10], [5000, 1500, -10], [)")
        .append(corner)
        .append(R"(, -10], [-10, 3800, -10]]}})");
  };
  const std::string beside = R"({"typeId": -100016, "mode": 2, "direction": [0, 0, 400], "tool": {"profile": [[7000, 0,
    -10], [8000, 0, -10], [7500, 1000, -10]]}})";
  const std::string wall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 200,
    "height": 3000, "offsetType": 2)";
  const std::string window = R"({"typeId": -100009, "mode": 2, "tool": {"box": {"low": [500, -100, 1000],
    "high": [1500, 100, 2000]}}})";
  const std::string notched = R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0],
    [0, 4000, 0]], "holes": [[[5000, 1000, 0], [7000, 1000, 0], [7000, 2000, 0], [5000, 2000, 0]]]}, "height": 300)";
  const std::string crossed = R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 4000, 0], [6000, 0, 0],
    [0, 4000, 0]]}, "height": 300)";
  // A band along the rectangle's diagonal, whose range covers the whole of it.
  const std::string band = element({-100, -200, 0}, {6200, 4300, 0}, {-200, 200, 0});
  const std::string cover = element({-100, -100, 0}, {6200, 0, 0}, {0, 4200, 0});
  // The rectangle with `count` round holes of radius 60 and `points` points each, in rows of ten
  // 200 apart from (200, 200), the last one moved `shift` towards the one before it (80: touching it,
  // more: crossing it): too many triangles to try each, so tried along lines across.
  const auto plate = [](int count, int points, double shift) {
    std::string holes;
    for (int k = 0; k < count; ++k) {
      const double cx = 200.0 * (1 + k % 10) + (k + 1 == count ? -shift : 0), cy = 200.0 * (1 + k / 10);
      std::string hole;
      for (int i = 0; i < points; ++i) {
        const double a = -2 * std::numbers::pi * i / points;
        hole.append(hole.empty() ? "[" : ", [")
            .append(std::to_string(cx + 60 * std::cos(a)))
            .append(", ")
            .append(std::to_string(cy + 60 * std::sin(a)))
            .append(", 0]");
      }
      holes.append(holes.empty() ? "[" : ", [").append(hole).append("]");
    }
    return std::string(R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0],
      [0, 4000, 0]], "holes": [)")
        .append(holes)
        .append(R"(]}, "height": 300)");
  };
  struct Case {
    const char* name;
    std::string record;
    int status;
    size_t made;  // bodies the synchronization makes
  };
  const Case cases[] = {
      {"rectangle with a shaft", slab + R"(, "features": [)" + shaft + "]}", HSA_SUCCESS, 0},
      {"clockwise closed outline with a shaft", turned + R"(, "features": [)" + shaft + "]}", HSA_SUCCESS, 0},
      {"rectangle cut away", slab + R"(, "features": [)" + all + "]}", HSA_ERROR, 0},
      {"L-shape with a shaft", ell + R"(, "features": [)" + shaft + "]}", HSA_SUCCESS, 0},
      {"plain L-shape", ell + "}", HSA_SUCCESS, 0},
      {"L-shape swept in its own plane", ell + R"(, "sweepDirection": [1, 0, 0]})", HSA_ERROR, 0},
      {"rectangle with a clip plane",
       slab + R"(, "features": [)" + shaft + R"(], "pPlane": {"origin": [100, 0, 0], "normal": [1, 0, 0]}})",
       HSA_SUCCESS, 0},
      {"rectangle with a polyhedron hole", slab + R"(, "features": [)" + hole + "]}", HSA_SUCCESS, 0},
      {"L-shape with a polyhedron hole and a box", ell + R"(, "features": [)" + hole + ", " + shaft + "]}", HSA_SUCCESS,
       0},
      // Every point tried lies within the band's range: the kernel tells.
      {"rectangle cut in two by a band", slab + R"(, "features": [)" + band + "]}", HSA_SUCCESS, 1},
      {"L-shape cut away by a polyhedron", ell + R"(, "features": [)" + cover + "]}", HSA_ERROR, 1},
      {"L-shape cut away by a clip plane",
       ell + R"(, "features": [)" + hole + R"(], "pPlane": {"origin": [7000, 0, 0], "normal": [1, 0, 0]}})", HSA_ERROR,
       1},
      {"L-shape kept within a plan holding some of it", ell + R"(, "features": [)" + plan("2000, 3800") + "]}",
       HSA_SUCCESS, 0},
      {"L-shape kept within a plan beside it", ell + R"(, "features": [)" + beside + "]}", HSA_ERROR, 1},
      {"wall with a window and a sloped clip plane",
       wall + R"(, "features": [)" + window + R"(], "pPlane": {"origin": [100, 0, 0], "normal": [1, 0, 1]}})",
       HSA_SUCCESS, 0},
      {"crossed profile with a shaft", crossed + R"(, "features": [)" + shaft + "]}", HSA_ERROR, 1},
      {"rectangle with a hole across its side and a shaft", notched + R"(, "features": [)" + shaft + "]}", HSA_SUCCESS,
       1},
      {"L-shape left by a slanted clip plane",
       ell + R"(, "features": [)" + shaft + R"(], "pPlane": {"origin": [5990, 0, 0], "normal": [1, 0, 1]}})",
       HSA_SUCCESS, 1},
      {"rectangle of 30 round holes with a shaft", plate(30, 16, 0) + R"(, "features": [)" + shaft + "]}", HSA_SUCCESS,
       0},
      {"rectangle of 30 round holes with a polyhedron hole", plate(30, 16, 0) + R"(, "features": [)" + hole + "]}",
       HSA_SUCCESS, 0},
      {"rectangle of round holes cut away", plate(12, 16, 0) + R"(, "features": [)" + all + "]}", HSA_ERROR, 1},
      {"rectangle of round holes, two crossing, with a shaft", plate(12, 16, 100) + R"(, "features": [)" + shaft + "]}",
       HSA_ERROR, 1},
  };
  ASSERT_NO_FATAL_FAILURE(LoadForms(cases, "hsageom-sync-rectangles.plx"));
  for (uint32_t pos = 1; pos <= std::size(cases); ++pos) {
    const Case& c = cases[pos - 1];
    vnformrecipe* r = FormAt(pos);
    ASSERT_NE(r, nullptr) << c.name;
    VNHandlerRegistry_clearHandlerCaches(0);
    const size_t made = hsa::geom::BodiesComputed();
    EXPECT_EQ(hsaVNFormRecipe_synchronize(r), c.status) << c.name;
    EXPECT_EQ(hsaVNFormRecipe_buildsBody(r), c.status == HSA_SUCCESS) << c.name;
    EXPECT_EQ(hsa::geom::BodiesComputed() - made, c.made) << c.name;
    vnbreplist* breps = nullptr;
    EXPECT_EQ(hsaVNFormRecipe_getBrepList(r, &breps) == HSA_SUCCESS && breps && !breps->breps.empty(),
              c.status == HSA_SUCCESS)
        << c.name;
    hsaVNBrepList_free(&breps);
    hsaVNFormRecipeList_free(&recipes_);
    hsaElmdscr_freeAll(&wall_);
  }
}

// A recipe's ray test keeps the triangles of its body's faces at its first test (its cache entry
// holding their bytes), and every test answers as the ray test of the body's B-rep list, which
// triangulates afresh: rays through each body's middle along the axes and a diagonal, from within
// and from far off, and rays passing beside it, asked with the count and without, first (making the
// triangles), again (taking them) and once the kept bodies are dropped.
TEST_F(KeptGeometry, ARecipesRayTestOnKeptTrianglesIsTheFreshOne) {
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(Generated(1, 5), "hsageom-kept-rays.plx"));
  int tested = 0, hit = 0;
  for (uint32_t pos = 1; pos <= 5; ++pos) {
    const vnformrecipe* r = FormAt(pos);
    ASSERT_NE(r, nullptr) << pos;
    vnbreplist* body = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getBrepList(r, &body)) << pos;
    DRange3d range;
    ASSERT_EQ(HSA_SUCCESS, hsaVNBrepList_getRange(body, &range));
    const DPoint3d mid{(range.low.x + range.high.x) / 2, (range.low.y + range.high.y) / 2,
                       (range.low.z + range.high.z) / 2};
    const double far = 4 * range.DiagonalDistance();
    auto at = [&](const DVec3d& v, double s) { return DPoint3d{mid.x + v.x * s, mid.y + v.y * s, mid.z + v.z * s}; };
    for (int round = 0; round < 3; ++round) {
      if (round == 2) VNHandlerRegistry_clearHandlerCaches(0);
      bool first = round == 0;
      for (const DVec3d& d : {DVec3d{1, 0, 0}, DVec3d{0, 1, 0}, DVec3d{0, 0, -1}, DVec3d{0.6, 0.48, 0.64}})
        for (const DPoint3d& o : {mid, at(d, -far), at(DVec3d{-d.y, d.x + d.z, 0}, far)}) {
          const size_t bytes = hsa::geom::BodyCacheBytes();
          int fromList = -1, fromRecipe = -2;
          const bool listHit = hsaVNBrepList_rayTestFaces(body, &o, &d, &fromList);
          EXPECT_EQ(hsaVNFormRecipe_rayTestFaces(r, &o, &d), listHit) << pos << " " << round;
          if (first) {
            EXPECT_GT(hsa::geom::BodyCacheBytes(), bytes) << pos;  // the triangles made
          }
          first = false;
          EXPECT_EQ(hsaVNFormRecipe_rayTestFaces(r, &o, &d, &fromRecipe), listHit) << pos << " " << round;
          EXPECT_EQ(fromRecipe, fromList) << pos << " " << round;
          ++tested;
          hit += listHit;
        }
    }
    hsaVNBrepList_free(&body);
    hsaVNFormRecipeList_free(&recipes_);
    hsaElmdscr_freeAll(&wall_);
  }
  EXPECT_GT(hit, tested / 4);
  EXPECT_LT(hit, tested * 3 / 4);
}

// Past its budget the cache lets the bodies used least recently go: it answers what computing
// gives, asked once and asked again, and keeps no more than its budget.
TEST_F(KeptGeometry, ABoundedCacheAnswersAsComputed) {
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(Generated(2, 10), "hsageom-kept-bounded.plx"));
  const std::vector<std::string> fresh = Answers(true);
  VNHandlerRegistry_clearHandlerCaches(0);
  Answers();
  const size_t all = hsa::geom::BodyCacheSize();
  constexpr size_t kBudget = size_t{256} << 10;  // an arc wall's body is most of it
  hsa::geom::SetBodyCacheBudget(kBudget);
  VNHandlerRegistry_clearHandlerCaches(0);
  EXPECT_EQ(Answers(), fresh);
  EXPECT_LE(hsa::geom::BodyCacheBytes(), kBudget);
  EXPECT_GT(hsa::geom::BodyCacheSize(), 0u);
  EXPECT_LT(hsa::geom::BodyCacheSize(), all);
  EXPECT_EQ(Answers(), fresh);
}

// The entries of a bounded cache: the least recently used go first past the budget; an entry
// larger than the budget stays alone; a smaller budget lets entries go at once.
TEST(KeptCache, LeastRecentlyUsedGoPastTheBudget) {
  hsa::geom::KeptCache<int> probe(SIZE_MAX);
  probe.Insert("a", 0, 1000);
  const size_t one = probe.Bytes();  // an entry of 1000 bytes under a short key
  hsa::geom::KeptCache<int> c(3 * one);
  for (int i = 0; i < 3; ++i) c.Insert(std::string(1, static_cast<char>('a' + i)), i, 1000);
  ASSERT_EQ(c.Size(), 3u);
  ASSERT_NE(c.Find("a"), nullptr);  // now the most recent: b is the least
  c.Insert("d", 3, 1000);
  EXPECT_EQ(c.Find("b"), nullptr);
  for (const char* k : {"a", "c", "d"}) EXPECT_NE(c.Find(k), nullptr) << k;
  EXPECT_EQ(*c.Find("d"), 3);
  EXPECT_EQ(c.Bytes(), 3 * one);
  c.Insert("big", 4, 10 * one);
  EXPECT_EQ(c.Size(), 1u);
  ASSERT_NE(c.Find("big"), nullptr);
  EXPECT_EQ(*c.Find("big"), 4);
  c.SetBudget(one);
  EXPECT_EQ(c.Size(), 0u);
  EXPECT_EQ(c.Bytes(), 0u);
  c.Insert("e", 5, 1000);
  c.Clear();
  EXPECT_EQ(c.Find("e"), nullptr);
  EXPECT_EQ(c.Bytes(), 0u);
}

// A record's key tells apart what may build another body (a number's type and bits, the order and
// the bounds of keys and values), as comparing the records does, and is appended to what the key
// string already holds, at any size; a recipe's key is that encoding, whatever was keyed before.
TEST(RecordKey, RecordsThatMayDifferHaveKeysThatDiffer) {
  using hsa::fw::ojson;
  const auto key = [](const ojson& j) {
    std::string k;
    hsa::geom::recipe::EncodeRecord(j, k);
    return k;
  };
  const std::pair<const char*, const char*> differ[] = {
      {R"({"a": 1})", R"({"a": 1.0})"},
      {R"({"a": 1})", R"({"a": -1})"},
      {R"({"a": 0.0})", R"({"a": -0.0})"},
      {R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1})"},
      {R"({"a": 1})", R"({"b": 1})"},
      {R"({"ab": "c"})", R"({"a": "bc"})"},
      {R"({"a": [1, 2], "b": []})", R"({"a": [1], "b": [2]})"},
      {R"([[1, 2], [3]])", R"([[1], [2, 3]])"},
      {R"({"a": true})", R"({"a": "1"})"},
      {R"({"a": null})", R"({"a": {}})"},
      {R"({"a": {}})", R"({"a": []})"},
      {R"({"a": "x"})", R"({"a": "x\u0000"})"},
  };
  for (const auto& [a, b] : differ) {
    SCOPED_TRACE(std::string(a) + " / " + b);
    EXPECT_NE(key(ojson::parse(a)), key(ojson::parse(b)));
    EXPECT_EQ(key(ojson::parse(a)), key(ojson::parse(a)));
    // Records compared as their keys are: the same pairs differ.
    EXPECT_FALSE(hsa::fw::SameJson(ojson::parse(a), ojson::parse(b)));
    EXPECT_TRUE(hsa::fw::SameJson(ojson::parse(a), ojson::parse(a)));
    // A recipe's key is its record's encoding, whichever record was keyed just before.
    for (const char* text : {a, a, b, a}) {
      vnformrecipe r;
      r.Edit() = ojson::parse(text);
      EXPECT_EQ(hsa::geom::recipe::RecordKey(r), key(r.Record())) << text;
      EXPECT_EQ(hsa::geom::recipe::RecordKeyHash(r), hsa::geom::KeptCache<int>::HashOf(key(r.Record()))) << text;
    }
  }
  // Appended after what is there, past any first guess of its size.
  ojson big = ojson::object();
  for (int i = 0; i < 300; ++i) big[std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i)] = i + 0.5;
  const std::string alone = key(big);
  std::string after = "held";
  hsa::geom::recipe::EncodeRecord(big, after);
  EXPECT_EQ(after, "held" + alone);
  size_t size = 5;                                                                 // the object's tag and count
  for (size_t i = 0; i < big.size(); ++i) size += sizeof(const std::string*) + 9;  // a name by its shared text
  size += sizeof(const std::string*) + 9;  // the offset of the side the (default) offsets make
  EXPECT_EQ(alone.size(), size);
}

// A whole number keys as itself whatever its sign type, at any depth: a feature's sweep set to 3
// (signed, as stretching it through its body sets it) keys as 3 read from a file (unsigned), so the
// body of the one is the body of the other, not made again.
TEST(RecordKey, AWholeNumberKeysAsItselfWhateverItsSignType) {
  using hsa::fw::ojson;
  const auto key = [](const ojson& j) {
    std::string k;
    hsa::geom::recipe::EncodeRecord(j, k);
    return k;
  };
  // Every whole number of the record made signed, as a program sets it.
  const std::function<void(ojson&)> set = [&](ojson& j) {
    if (j.is_number_unsigned())
      j = static_cast<int64_t>(j.get<uint64_t>());
    else if (j.is_object() || j.is_array())
      for (auto& v : j) set(v);
  };
  const char* records[] = {
      R"({"a": 3})",
      R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]]},
        "height": 300, "features": [{"typeId": -100006, "mode": 2, "sweep": 3, "tool": {"box": {"low": [500, 500,
        -10], "high": [1500, 1500, 400]}}}]})",
      R"({"a": [[0, 1], {"b": [2]}]})",
  };
  for (const char* text : records) {
    SCOPED_TRACE(text);
    const ojson read = ojson::parse(text);
    ojson signedOnes = read;
    set(signedOnes);
    ASSERT_FALSE(hsa::fw::SameJson(read, signedOnes));  // the records differ in their numbers' types
    EXPECT_EQ(key(signedOnes), key(read));
  }
  // -3 is another number than 3.
  EXPECT_NE(key(ojson::parse(R"({"a": [-3]})")), key(ojson::parse(R"({"a": [3]})")));
  const ojson read = ojson::parse(records[1]);
  ojson signedOnes = read;
  set(signedOnes);
  const auto body = hsa::geom::recipe::BodyOf(read, true, true, true);
  const size_t made = hsa::geom::BodiesComputed();
  EXPECT_EQ(hsa::geom::recipe::BodyOf(signedOnes, true, true, true), body);
  EXPECT_EQ(hsa::geom::BodiesComputed(), made);
  EXPECT_EQ(body->status, 0);
}

// The whole bodies given last on a thread are kept beside the cache, the two most recent: an
// element's body, then that of a copy of it moved with its feature, then the element's again (as
// an export asks) is made twice where the cache keeps one body alone (a slab of many round holes);
// a third record between makes the first again.
TEST_F(KeptGeometry, TheLastTwoWholeBodiesAreKeptBesideTheCache) {
  using hsa::fw::ojson;
  const auto slab = [](int x) {
    return ojson::parse(R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0],
      [0, 4000, 0]]}, "height": 300, "features": [{"typeId": -100006, "mode": 2, "tool": {"box": {"low": [)" +
                        std::to_string(x) + R"(, 500, -10], "high": [1500, 1500, 400]}}}]})");
  };
  hsa::geom::SetBodyCacheBudget(1);  // the most recent entry alone
  const auto made = [&](const std::vector<ojson>& records) {
    VNHandlerRegistry_clearHandlerCaches(0);
    const size_t before = hsa::geom::BodiesComputed();
    for (const ojson& record : records) {
      vnformrecipe r;  // each asked through a recipe of its own, as copies are
      r.Edit() = record;
      EXPECT_EQ(hsa::geom::recipe::BodyOf(r, true, true, true)->status, 0);
    }
    return hsa::geom::BodiesComputed() - before;
  };
  EXPECT_EQ(made({slab(500), slab(600), slab(500)}), 2u);
  EXPECT_EQ(made({slab(500), slab(600), slab(500), slab(600), slab(600)}), 2u);
  EXPECT_EQ(made({slab(500), slab(600), slab(700), slab(500)}), 4u);
}

// A key hashed once by its caller finds and keeps what a key hashed at each call does, and the
// entries it keeps go past the budget as the others do.
TEST(KeptCache, AKeyHashedOnceIsTheKeyHashedEachTime) {
  using Cache = hsa::geom::KeptCache<int>;
  Cache probe(SIZE_MAX);
  probe.Insert("a", 0, 1000);
  Cache c(3 * probe.Bytes());
  for (int i = 0; i < 6; ++i) {
    const std::string key(1, static_cast<char>('a' + i));
    if (i % 2)
      c.Insert(key, Cache::HashOf(key), i, 1000);
    else
      c.Insert(key, i, 1000);
  }
  EXPECT_EQ(c.Size(), 3u);
  for (int i = 0; i < 6; ++i) {
    const std::string key(1, static_cast<char>('a' + i));
    const int* plain = c.Find(key);
    const int* hashed = c.Find(key, Cache::HashOf(key));
    EXPECT_EQ(plain, hashed) << key;
    EXPECT_EQ(plain != nullptr, i >= 3) << key;
    if (plain) {
      EXPECT_EQ(*plain, i);
    }
  }
}

// An element written anew is measured anew: the model's range follows a wall moved out of it.
TEST_F(KeptGeometry, ARewrittenElementIsComputedAgain) {
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(Generated(1, 5), "hsageom-kept-rewritten.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  DRange3d before;
  ASSERT_EQ(HSA_SUCCESS, hsaModelRef_getRange(m, &before));
  KCElementDescr* wall = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaElmdscr_read(&wall, 1, m));
  Transform shift = Transform::Identity();
  shift.form3d[2][3] = 10000;
  ASSERT_EQ(HSA_SUCCESS, hsaElmdscr_transform(wall, &shift));
  ASSERT_EQ(HSA_SUCCESS, hsaElmdscr_rewriteByModelRef(wall, nullptr, m, 1));
  hsaElmdscr_freeAll(&wall);
  DRange3d after;
  ASSERT_EQ(HSA_SUCCESS, hsaModelRef_getRange(m, &after));
  EXPECT_DOUBLE_EQ(after.high.z, 12800);  // the wall's top, 2800 up from 10000
  EXPECT_DOUBLE_EQ(after.low.z, before.low.z);
  ExpectKeptAsComputed();
}

// The features read of one recipe again and again share the recipe they carry while it stays as it
// was (its features written back as they were only mark it changed): they measure what the features
// of a fresh copy measure, after a change too, and features read before the change keep the recipe
// as it was.
TEST_F(KeptGeometry, FeaturesCarryTheirRecipeAsItWasWhenRead) {
  vnformrecipe* r = WallWithTwoOpenings("hsageom-kept-features.plx");
  ASSERT_NE(nullptr, r);
  const auto ofCopy = [&] {
    vnformrecipe* copy = nullptr;
    if (hsaVNFormRecipe_duplicateId(&copy, r) != HSA_SUCCESS) return std::string("no copy");
    const std::string s = FeatureMeasures(copy, true);
    hsaVNFormRecipe_free(&copy);
    return s;
  };
  const std::string before = FeatureMeasures(r, false);
  EXPECT_EQ(FeatureMeasures(r, false), before);
  EXPECT_EQ(ofCopy(), before);
  {
    vnfeaturelist *read = nullptr, *again = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &read));
    const uint64_t generation = hsa::framework::ParameterGeneration(r);
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_setFeatureList(r, read));
    EXPECT_GT(hsa::framework::ParameterGeneration(r), generation);
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &again));
    EXPECT_EQ(hsaVNFeatureList_getFeature(again, 0)->Host(), hsaVNFeatureList_getFeature(read, 0)->Host());
    EXPECT_EQ(Measures(again, false), before);
    EXPECT_EQ(ofCopy(), before);
    hsaVNFeatureList_free(&again);
    hsaVNFeatureList_free(&read);
  }
  vnfeaturelist* held = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &held));
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_setThicknessAbsolute(r, 450));
  const std::string thicker = FeatureMeasures(r, false);
  EXPECT_NE(thicker, before);
  EXPECT_EQ(ofCopy(), thicker);
  EXPECT_EQ(Measures(held, false), before);
  hsaVNFeatureList_free(&held);
}

// The cache key a feature's recipe copy keeps is what encoding that copy afresh gives. A change to
// the recipe, through a setter or written directly, gives features a new copy with the key of the
// changed record, while features held from before keep theirs; a copy of a keyed recipe (which may
// be written) starts without the key.
TEST_F(KeptGeometry, FeatureRecipeKeyIsThatOfTheRecordAsItIs) {
  using hsa::geom::recipe::EncodeRecord;
  using hsa::geom::recipe::RecordKey;
  vnformrecipe* r = WallWithTwoOpenings("hsageom-kept-key.plx");
  ASSERT_NE(nullptr, r);
  const auto fresh = [](const vnformrecipe& host) {
    std::string key;
    EncodeRecord(host.Record(), key);
    return key;
  };
  const auto change = [&](int i) {
    if (i == 0) return hsaVNFormRecipe_setThicknessAbsolute(r, 450);
    r->Edit()["baseOffset"] = 12.5;  // as passes write records, without marking the body stale
    return HSA_SUCCESS;
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "setter" : "direct write");
    vnfeaturelist* held = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &held));
    const vnformrecipe* before = hsaVNFeatureList_getFeature(held, 0)->Host().get();
    ASSERT_NE(nullptr, before);
    const std::string keyBefore = fresh(*before);
    vntallyramonitorlist* m = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_getTallyra(hsaVNFeatureList_getFeature(held, 0), &m));
    hsaVNTallyraMonitorList_free(&m);
    EXPECT_EQ(RecordKey(*before), keyBefore);

    ASSERT_EQ(HSA_SUCCESS, change(i));
    vnfeaturelist* after = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &after));
    const vnformrecipe* changed = hsaVNFeatureList_getFeature(after, 0)->Host().get();
    EXPECT_EQ(RecordKey(*changed), fresh(*changed));
    EXPECT_NE(RecordKey(*changed), keyBefore);
    EXPECT_EQ(RecordKey(*before), keyBefore);

    vnformrecipe copy = *changed;
    EXPECT_TRUE(copy.key.value.empty());
    copy.Edit()["height"] = 1234.5;
    EXPECT_EQ(RecordKey(copy), fresh(copy));
    EXPECT_NE(RecordKey(copy), RecordKey(*changed));
    hsaVNFeatureList_free(&after);
    hsaVNFeatureList_free(&held);
  }
}

// What a feature's opening measures is kept with the recipe copy the feature carries: asked again
// it is what a fresh computation gives, and a feature whose record changed since is measured anew.
TEST_F(KeptGeometry, AChangedFeatureOfAKeptRecipeCopyIsMeasuredAnew) {
  const vnformrecipe* r = WallWithTwoOpenings("hsageom-kept-only.plx");
  ASSERT_NE(nullptr, r);
  vnfeaturelist* held = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &held));
  vnfeature* f = hsaVNFeatureList_getFeature(held, 0);
  ASSERT_NE(nullptr, f);
  const std::pair<const char*, std::function<StatusInt()>> changes[] = {
      {"as read", [] { return HSA_SUCCESS; }},
      {"shallower",
       [&] {
         DVec3d d;
         if (hsaVNFeature_getDirection(f, &d) != HSA_SUCCESS) return HSA_ERROR;
         d = DVec3d{d.x / 4, d.y / 4, d.z / 4};
         return hsaVNFeature_setDirection(f, &d);
       }},
      {"suppressed", [&] { return hsaVNFeature_setSuppressed(f, true); }},
  };
  std::string previous;
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    ASSERT_EQ(HSA_SUCCESS, change());
    const std::string got = Measures(held, false), again = Measures(held, false), fresh = Measures(held, true);
    EXPECT_EQ(got, fresh);
    EXPECT_EQ(again, fresh);
    // The body with the feature alone, made through the calls a pass would make.
    vntallyrainfo q;
    ASSERT_TRUE(AloneQuantities(f, q));
    vntallyramonitorlist* m = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_getTallyra(f, &m));
    double gross = 0, withOnly = 0;
    hsaVNTallyraMonitor_getVolume(hsaVNTallyraMonitorList_getTallyraMonitor(m, 0), &gross, &withOnly);
    EXPECT_EQ(withOnly, q.volume);
    hsaVNTallyraMonitorList_free(&m);
    if (!previous.empty()) {
      EXPECT_NE(got, previous);
    }
    previous = Measures(held, false);  // kept again for the next change to find
  }
  hsaVNFeatureList_free(&held);
}

// The body with one feature alone is measured as a recipe made of that feature alone measures its
// body with features (made through the calls a pass makes, with nothing kept): for a wall with one
// opening (whose own body with features is that body) and with two, with the feature as read and
// changed since, as the opening asks it and as the wall's quantities take it.
TEST_F(KeptGeometry, TheBodyWithOneFeatureIsThatOfARecipeOfItAlone) {
  geomtest::LoadText(Generated(1, 2), "hsageom-kept-alone.plx");
  ASSERT_FALSE(HasFatalFailure());
  for (uint32_t pos : {1u, 2u}) {
    for (bool shallower : {false, true}) {
      SCOPED_TRACE(std::to_string(pos) + (shallower ? " shallower" : " as read"));
      ASSERT_EQ(HSA_SUCCESS, hsaElmdscr_read(&wall_, pos, hsaModelRef_getActive()));
      ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipeList_constructFromElmdscr(&recipes_, wall_));
      const vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes_, 0);
      vnfeaturelist* held = nullptr;
      ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &held));
      ASSERT_EQ(static_cast<int>(pos), hsaVNEntityList_getCount(held));
      vntallyrainfo *gross = nullptr, *net = nullptr;
      ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getTallyraGrossAndNet(r, &gross, &net));
      ASSERT_EQ(pos, gross->openings.size());
      for (int i = 0; vnfeature* f = hsaVNFeatureList_getFeature(held, i); ++i) {
        if (shallower) {
          const DVec3d d{0, 50, 0};
          ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_setDirection(f, &d));
        }
        vntallyramonitorlist* asked = nullptr;
        ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_getTallyra(f, &asked));
        const vntallyramonitor* m = hsaVNTallyraMonitorList_getTallyraMonitor(asked, 0);
        VNHandlerRegistry_clearHandlerCaches(0);
        vntallyrainfo q;
        ASSERT_TRUE(AloneQuantities(f, q));
        const std::pair<StatusInt (*)(const vntallyramonitor*, double*, double*), double> measures[] = {
            {hsaVNTallyraMonitor_getVolume, q.volume},
            {hsaVNTallyraMonitor_getAreaLeft, q.leftArea},
            {hsaVNTallyraMonitor_getAreaRight, q.rightArea},
            {hsaVNTallyraMonitor_getAreaTop, q.topArea},
            {hsaVNTallyraMonitor_getAreaBase, q.baseArea}};
        for (const auto& [get, want] : measures) {
          double first = 0, second = 0;
          ASSERT_EQ(HSA_SUCCESS, get(m, &first, &second));
          EXPECT_EQ(second, want) << i;
        }
        if (!shallower) {
          const vntallyraopening& o = gross->openings[static_cast<size_t>(i)];
          EXPECT_EQ(o.volume, gross->volume - q.volume) << i;
          EXPECT_EQ(o.area1, gross->leftArea - q.leftArea) << i;
          EXPECT_EQ(o.area2, gross->rightArea - q.rightArea) << i;
        }
        hsaVNTallyraMonitorList_free(&asked);
      }
      hsaVNTallyraInfo_free(&gross);
      hsaVNTallyraInfo_free(&net);
      hsaVNFeatureList_free(&held);
      hsaVNFormRecipeList_free(&recipes_);
      hsaElmdscr_freeAll(&wall_);
    }
  }
}

// What a live recipe answers (its bodies, range, quantities and what its features remove).
std::string RecipeAnswers(const vnformrecipe* r) {
  std::string out;
  vnbreplist* body = nullptr;
  out += hsaVNFormRecipe_getBrepList(r, &body) == HSA_SUCCESS ? "body " + Text(body) : "no body";
  hsaVNBrepList_free(&body);
  DRange3d range;
  out += hsaVNFormRecipe_getRange(r, &range) == HSA_SUCCESS ? " range " + Text(range) : " no range";
  vntallyrainfo *gross = nullptr, *net = nullptr;
  if (hsaVNFormRecipe_getTallyraGrossAndNet(r, &gross, &net) == HSA_SUCCESS)
    out += " gross " + Text(*gross) + " net " + Text(*net);
  hsaVNTallyraInfo_free(&gross);
  hsaVNTallyraInfo_free(&net);
  return out + " features " + FeatureMeasures(r, false);
}

// What a recipe made afresh of the same record answers with nothing kept.
std::string AnswersAfresh(const vnformrecipe* r) {
  vnformrecipe afresh;
  afresh.Edit() = r->Record();
  afresh.origin = r->origin;
  afresh.stale = r->stale;
  afresh.generation = r->generation;
  VNHandlerRegistry_clearHandlerCaches(0);
  return RecipeAnswers(&afresh);
}

// A recipe keeps its record's key and the copy its features carry until its record is edited:
// after each kind of change the kept key is a fresh encoding of the record (and its kept hash that
// of the encoding; a copy takes both), what the recipe answers
// from the caches is what a recipe made afresh of the same record answers with nothing kept, and
// features read before the change (whose copy shared the record) measure what they did.
TEST_F(KeptGeometry, ARecipeKeepsTheKeyOfItsRecordUntilItIsEdited) {
  vnformrecipe* r = WallWithTwoOpenings("hsageom-kept-live.plx");
  ASSERT_NE(nullptr, r);
  const auto suppressFirst = [&] {
    vnfeaturelist* features = nullptr;
    if (hsaVNFormRecipe_getFeatureList(r, &features) != HSA_SUCCESS) return HSA_ERROR;
    hsaVNFeature_setSuppressed(hsaVNFeatureList_getFeature(features, 0), true);
    const StatusInt s = hsaVNFormRecipe_setFeatureList(r, features);
    hsaVNFeatureList_free(&features);
    return s;
  };
  const std::pair<const char*, std::function<StatusInt()>> changes[] = {
      {"as read", [] { return HSA_SUCCESS; }},
      {"setter", [&] { return hsaVNFormRecipe_setThicknessAbsolute(r, 450); }},
      {"edited, not marked stale",
       [&] {
         r->Edit()["height"] = 2500.0;
         return HSA_SUCCESS;
       }},
      {"transformed",
       [&] {
         Transform t = Transform::Identity();
         t.form3d[1][3] = 700;
         return hsaVNFormRecipe_transform(r, &t);
       }},
      {"sweeps through the body", [&] { return hsaVNFormRecipe_adjustCutSweeps(r); }},
      {"feature list set", suppressFirst},
      {"clip plane added",
       [&] {
         vnplanelist planes;
         planes.planes.push_back(vnplane{DPoint3d{0, 0, 1800}, DVec3d{0, 0, -1}});
         return hsaVNFormRecipe_addClipPlanes(r, &planes, 1);
       }},
  };
  std::string previous;
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    RecipeAnswers(r);  // keeps the key, the bodies and the features' copy of the record as it is
    vnfeaturelist* held = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &held));
    const std::string heldBefore = Measures(held, false);
    ASSERT_EQ(HSA_SUCCESS, change());
    std::string fresh;
    hsa::geom::recipe::EncodeRecord(r->Record(), fresh);
    EXPECT_EQ(hsa::geom::recipe::RecordKey(*r), fresh);
    EXPECT_EQ(hsa::geom::recipe::RecordKeyHash(*r), hsa::geom::KeptCache<int>::HashOf(fresh));
    // Features read before the change keep the record as it was, and its key.
    const vnformrecipe* heldHost = hsaVNFeatureList_getFeature(held, 0)->Host().get();
    fresh.clear();
    hsa::geom::recipe::EncodeRecord(heldHost->Record(), fresh);
    EXPECT_EQ(hsa::geom::recipe::RecordKey(*heldHost), fresh);
    EXPECT_EQ(hsa::geom::recipe::RecordKeyHash(*heldHost), hsa::geom::KeptCache<int>::HashOf(fresh));
    EXPECT_EQ(Measures(held, true), heldBefore);
    hsaVNFeatureList_free(&held);
    const std::string kept = RecipeAnswers(r);
    EXPECT_EQ(kept, AnswersAfresh(r));
    if (!previous.empty()) {
      EXPECT_NE(kept, previous);  // the change shows
    }
    previous = kept;
  }
}

// A recipe hands the body it was given again while its record stays as it is and the caches are
// not cleared: after a clearing it is made anew (as the same body), after an edit it is the body
// of the edited record.
TEST_F(KeptGeometry, ARecipeHandsItsBodyAgainUntilEditedOrCleared) {
  using hsa::geom::recipe::BodyOf;
  vnformrecipe* r = WallWithTwoOpenings("hsageom-kept-handed.plx");
  ASSERT_NE(nullptr, r);
  const auto first = BodyOf(*r, true, true, true);
  ASSERT_EQ(first->status, 0);
  EXPECT_EQ(BodyOf(*r, true, true, true), first);
  VNHandlerRegistry_clearHandlerCaches(0);
  const auto rebuilt = BodyOf(*r, true, true, true);
  EXPECT_NE(rebuilt, first);
  EXPECT_EQ(Text(rebuilt->range), Text(first->range));
  EXPECT_EQ(BodyOf(*r, true, true, true), rebuilt);
  r->Edit()["height"] = 2500.0;
  const auto edited = BodyOf(*r, true, true, true);
  EXPECT_NE(Text(edited->range), Text(first->range));
  EXPECT_EQ(RecipeAnswers(r), AnswersAfresh(r));
}

// Features written back as the recipe holds them, or none of them dropped, leave its record as it
// is (the element's, with its key) and mark it as any write does; a list that differs only in what
// an equality of values overlooks (a whole number as a fraction, the sign of zero) is written.
TEST_F(KeptGeometry, FeaturesWrittenBackAsTheyAreLeaveTheRecord) {
  vnformrecipe* r = WallWithTwoOpenings("hsageom-kept-written-back.plx");
  ASSERT_NE(nullptr, r);
  const auto written = [&](const std::function<void(vnfeaturelist*)>& alter) {
    return [&, alter] {
      vnfeaturelist* features = nullptr;
      if (hsaVNFormRecipe_getFeatureList(r, &features) != HSA_SUCCESS) return HSA_ERROR;
      alter(features);
      const StatusInt s = hsaVNFormRecipe_setFeatureList(r, features);
      hsaVNFeatureList_free(&features);
      return s;
    };
  };
  const auto direction = [](vnfeaturelist* l) -> hsa::fw::ojson& {
    return hsaVNFeatureList_getFeature(l, 0)->Edit()["direction"];
  };
  struct Case {
    const char* name;
    bool kept;    // the record as it was
    bool marked;  // the recipe marked stale
    std::function<StatusInt()> write;
  };
  const Case cases[] = {
      {"the list as read", true, true, written([](vnfeaturelist*) {})},
      {"nothing suppressed to free", true, false, [&] { return hsaVNFormRecipe_freeUnusedFeatures(r); }},
      {"no feature of the type to strip", true, false, [&] { return hsaVNFormRecipe_stripFeaturesByTypeId(r, 77); }},
      {"a whole number as a fraction", false, true, written([&](vnfeaturelist* l) { direction(l)[0] = 0.0; })},
      {"zero with its sign", false, true, written([&](vnfeaturelist* l) { direction(l)[0] = -0.0; })},
      {"the same again", true, true, written([](vnfeaturelist*) {})},
      {"one feature fewer", false, true, written([](vnfeaturelist* l) {
         vnfeature* last = hsaVNFeatureList_unlink(l, hsaVNFeatureList_getFeature(l, 1));
         hsaVNFeature_free(&last);
       })},
      {"none", false, true, written([](vnfeaturelist* l) { l->items.clear(); })},
      {"none again", true, true, written([](vnfeaturelist*) {})},
  };
  EXPECT_EQ(&r->Record(), &(*hsa::core::Data(wall_->el))["form"]["recipes"][0]);  // as read: the element's
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = hsa::geom::recipe::RecordKey(*r);
    const hsa::fw::ojson* record = &r->Record();
    const uint64_t generation = r->generation;
    r->stale = false;
    ASSERT_EQ(HSA_SUCCESS, c.write());
    if (c.kept) {
      EXPECT_EQ(&r->Record(), record);
      EXPECT_EQ(r->key.value, before);  // not encoded again
    }
    std::string fresh;
    hsa::geom::recipe::EncodeRecord(r->Record(), fresh);
    EXPECT_EQ(hsa::geom::recipe::RecordKey(*r), fresh);
    EXPECT_EQ(fresh == before, c.kept);
    EXPECT_EQ(r->stale, c.marked);
    EXPECT_EQ(r->generation, generation + (c.marked ? 1 : 0));
    const std::string kept = RecipeAnswers(r);
    EXPECT_EQ(kept, AnswersAfresh(r));
  }
}

// A recipe moved together with the features read from it gives what moving each afresh gives: the
// recipe's record, every feature's record and the recipe copy each feature carries, for features
// read from the recipe as it is, read before the recipe was written, and moved on their own
// before. Copies the recipe still shared are moved once: they take the recipe's moved record.
TEST_F(KeptGeometry, ARecipeMovedWithItsFeaturesIsWhatMovingEachGives) {
  ASSERT_NE(nullptr, WallWithTwoOpenings("hsageom-kept-moved.plx"));
  const Transform t = [] {
    Transform m = Transform::Identity();
    m.form3d[0][0] = m.form3d[1][1] = std::cos(0.3);
    m.form3d[0][1] = -std::sin(0.3);
    m.form3d[1][0] = std::sin(0.3);
    m.form3d[0][3] = -1234.5;
    m.form3d[1][3] = 77.25;
    m.form3d[2][3] = -3000;
    return m;
  }();
  const auto moved = [&t](hsa::fw::ojson j) {
    hsa::fw::TransformRecord(j, t);
    return j;
  };
  const DVec3d shift{10, 0, 0};
  const struct {
    const char* name;
    std::function<void(vnformrecipe*, vnfeaturelist*)> before;
    std::vector<bool> shared;   // per feature: its copy takes the recipe's moved record
    std::vector<bool> inPlace;  // per feature: read in that moved record, not copied
  } cases[] = {
      {"as read", [](vnformrecipe*, vnfeaturelist*) {}, {true, true}, {true, true}},
      {"recipe written after",
       [](vnformrecipe* r, vnfeaturelist*) {
         vnfeaturelist* copy = nullptr;
         ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &copy));
         hsaVNFeature_setSuppressed(hsaVNFeatureList_getFeature(copy, 0), true);
         ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_setFeatureList(r, copy));
         hsaVNFeatureList_free(&copy);
       },
       {false, false},
       {false, false}},
      {"one feature moved before",
       [&shift](vnformrecipe*, vnfeaturelist* f) {
         ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_move(hsaVNFeatureList_getFeature(f, 1), &shift));
       },
       {true, false},
       {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vnformrecipelist* list = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipeList_constructFromElmdscr(&list, wall_));
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
    vnfeaturelist* features = nullptr;
    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &features));
    ASSERT_EQ(hsaVNFeatureList_getFeature(features, 2), nullptr);
    ASSERT_NO_FATAL_FAILURE(c.before(r, features));
    const hsa::fw::ojson recipe = moved(r->Record());
    std::vector<hsa::fw::ojson> records, hosts;
    std::vector<const vnformrecipe*> hostsBefore;
    for (int i = 0; vnfeature* f = hsaVNFeatureList_getFeature(features, i); ++i) {
      records.push_back(moved(f->J()));
      hosts.push_back(moved(f->Host()->Record()));
      hostsBefore.push_back(f->Host().get());
    }
    const uint64_t generation = hostsBefore[0]->generation;

    ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_transformWithFeatures(r, features, &t));
    EXPECT_EQ(r->Record(), recipe);
    for (int i = 0; vnfeature* f = hsaVNFeatureList_getFeature(features, i); ++i) {
      const size_t k = static_cast<size_t>(i);
      EXPECT_EQ(f->J(), records[k]) << i;
      EXPECT_EQ(f->Host()->Record(), hosts[k]) << i;
      EXPECT_EQ(f->Host()->generation, generation) << i;
      EXPECT_TRUE(f->Host()->key.value.empty()) << i;
      EXPECT_EQ(f->Host()->SharesRecordWith(*r), c.shared[k]) << i;
      EXPECT_EQ(&f->J() == &f->Host()->Record()["features"][k], c.inPlace[k]) << i;
    }
    // A feature written after the move leaves the recipe as it is.
    ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_setSuppressed(hsaVNFeatureList_getFeature(features, 0), true));
    EXPECT_EQ(r->Record(), recipe);
    // Features that shared a copy before share its moved one.
    const vnformrecipe* first = hsaVNFeatureList_getFeature(features, 0)->Host().get();
    EXPECT_EQ(hsaVNFeatureList_getFeature(features, 1)->Host().get() == first, hostsBefore[1] == hostsBefore[0]);
    hsaVNFeatureList_free(&features);
    hsaVNFormRecipeList_free(&list);
  }
}

// A feature moved on its own carries its recipe moved with it, move after move: read afterwards
// (also through a duplicate made between two moves), the feature and its recipe copy are what the
// recipe moved the same way gives, and so is what the feature measures; the recipe it was read
// from and its other features stay as they were.
TEST_F(KeptGeometry, AFeatureMovedAloneIsThatOfItsRecipeMovedAlike) {
  ASSERT_NE(nullptr, WallWithTwoOpenings("hsageom-kept-alone.plx"));
  Transform turn = Transform::Identity();
  turn.form3d[0][0] = turn.form3d[1][1] = std::cos(0.3);
  turn.form3d[0][1] = -std::sin(0.3);
  turn.form3d[1][0] = std::sin(0.3);
  turn.form3d[0][3] = -1234.5;
  turn.form3d[2][3] = 77.25;
  const DVec3d delta{10, -2.5, 0};
  Transform shift = Transform::Identity();
  shift.form3d[0][3] = delta.x;
  shift.form3d[1][3] = delta.y;
  shift.form3d[2][3] = delta.z;
  const struct {
    const char* name;
    std::vector<bool> turns;  // per move: turned (hsaVNFeature_transform), else shifted (hsaVNFeature_move)
    int duplicateAfter;       // the moves after this one go to a duplicate; -1: none
  } cases[] = {
      {"turned", {true}, -1},
      {"shifted", {false}, -1},
      {"turned then shifted", {true, false}, -1},
      {"shifted, duplicated, turned", {false, true}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = [this](vnformrecipelist** list, vnfeaturelist** features, const std::vector<bool>& turns,
                             const Transform& turn, const Transform& shift) {
      ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipeList_constructFromElmdscr(list, wall_));
      vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(*list, 0);
      for (bool turned : turns) ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_transform(r, turned ? &turn : &shift));
      ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, features));
    };
    vnformrecipelist* list = nullptr;
    vnfeaturelist* features = nullptr;
    ASSERT_NO_FATAL_FAILURE(read(&list, &features, {}, turn, shift));
    const vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
    const hsa::fw::ojson asRead = r->Record();
    vnfeature* f = hsaVNFeatureList_getFeature(features, 1);
    vnfeature* moving = f;
    vnfeature* dup = nullptr;
    for (size_t i = 0; i < c.turns.size(); ++i) {
      ASSERT_EQ(HSA_SUCCESS, c.turns[i] ? hsaVNFeature_transform(moving, &turn) : hsaVNFeature_move(moving, &delta));
      if (static_cast<int>(i) == c.duplicateAfter) {
        ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_duplicate(&dup, f));
        moving = dup;
      }
    }
    vnformrecipelist* movedList = nullptr;
    vnfeaturelist* movedFeatures = nullptr;
    ASSERT_NO_FATAL_FAILURE(read(&movedList, &movedFeatures, c.turns, turn, shift));
    const vnfeature* expected = hsaVNFeatureList_getFeature(movedFeatures, 1);
    EXPECT_EQ(moving->J(), expected->J());
    EXPECT_EQ(moving->Host()->Record(), hsaVNFormRecipeList_getFormRecipe(movedList, 0)->Record());
    EXPECT_EQ(Measure(moving, true), Measure(expected, true));
    if (dup) {  // the feature duplicated keeps the moves made before
      vnformrecipelist* firstList = nullptr;
      vnfeaturelist* firstFeatures = nullptr;
      const std::vector<bool> first(c.turns.begin(), c.turns.begin() + c.duplicateAfter + 1);
      ASSERT_NO_FATAL_FAILURE(read(&firstList, &firstFeatures, first, turn, shift));
      EXPECT_EQ(f->Host()->Record(), hsaVNFormRecipeList_getFormRecipe(firstList, 0)->Record());
      hsaVNFeatureList_free(&firstFeatures);
      hsaVNFormRecipeList_free(&firstList);
      hsaVNFeature_free(&dup);
    }
    EXPECT_EQ(r->Record(), asRead);
    EXPECT_EQ(hsaVNFeatureList_getFeature(features, 0)->Host()->Record(), asRead);
    hsaVNFeatureList_free(&movedFeatures);
    hsaVNFormRecipeList_free(&movedList);
    hsaVNFeatureList_free(&features);
    hsaVNFormRecipeList_free(&list);
  }
}

// Features read from a recipe share their records with it until either is written: a write to a
// feature (a setter, a transform, through a duplicate) leaves the recipe, the other features read
// with it and the features read before as they were, and a write to the recipe leaves the features.
TEST_F(KeptGeometry, FeaturesShareTheirRecipesRecordUntilEitherIsWritten) {
  vnformrecipe* r = WallWithTwoOpenings("hsageom-kept-features.plx");
  ASSERT_NE(nullptr, r);
  const hsa::fw::ojson asRead = r->Record()["features"];
  const auto text = [](const vnfeaturelist* l) {
    hsa::fw::ojson a = hsa::fw::ojson::array();
    for (const auto& f : l->items) a.push_back(f->J());
    return a.dump();
  };
  vnfeaturelist *read = nullptr, *again = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &read));
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_getFeatureList(r, &again));
  ASSERT_EQ(read->Count(), 2);
  EXPECT_EQ(&hsaVNFeatureList_getFeature(read, 0)->J(), &r->Record()["features"][0]);  // not copied

  vnfeature* dup = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_duplicate(&dup, hsaVNFeatureList_getFeature(read, 1)));
  ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_setName(dup, L"copy"));
  ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_setSuppressed(hsaVNFeatureList_getFeature(read, 0), true));
  Transform t = Transform::Identity();
  t.form3d[0][3] = 300;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFeature_transform(hsaVNFeatureList_getFeature(read, 1), &t));
  EXPECT_EQ(r->Record()["features"], asRead);
  EXPECT_EQ(text(again), asRead.dump());
  EXPECT_TRUE(hsaVNFeature_getSuppressed(hsaVNFeatureList_getFeature(read, 0)));
  EXPECT_EQ(hsaVNFeatureList_getFeature(read, 1)->J()["tool"]["profile"][0][0],
            asRead[1]["tool"]["profile"][0][0].get<double>() + 300);
  EXPECT_EQ(dup->J()["name"], "copy");
  EXPECT_FALSE(hsaVNFeatureList_getFeature(read, 1)->J().contains("name"));
  hsaVNFeature_free(&dup);

  // Written back, the recipe takes the changed features; those read before stay as they were.
  const std::string written = text(read);
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_setFeatureList(r, read));
  EXPECT_EQ(r->Record()["features"].dump(), written);
  EXPECT_EQ(text(again), asRead.dump());
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_stripFeaturesByTypeId(r, -100009));
  EXPECT_EQ(text(read), written);
  hsaVNFeatureList_free(&read);
  hsaVNFeatureList_free(&again);
}

// A recipe read from an element shares the element's record until either is written: a change to
// the recipe leaves the element as it was, and a change to the element leaves the recipe.
TEST_F(KeptGeometry, ARecipeSharesItsElementsRecordUntilEitherIsWritten) {
  vnformrecipe* r = WallWithTwoOpenings("hsageom-kept-shared.plx");
  ASSERT_NE(nullptr, r);
  const auto stored = [&]() -> const hsa::fw::ojson& { return (*hsa::core::Data(wall_->el))["form"]["recipes"][0]; };
  const hsa::fw::ojson asRead = stored();
  EXPECT_EQ(&r->Record(), &stored());  // not copied
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipe_setThicknessAbsolute(r, 450));
  EXPECT_EQ(stored(), asRead);
  EXPECT_EQ(r->Record()["thickness"], 450.0);

  vnformrecipelist* again = nullptr;
  ASSERT_EQ(HSA_SUCCESS, hsaVNFormRecipeList_constructFromElmdscr(&again, wall_));
  const vnformrecipe* other = hsaVNFormRecipeList_getFormRecipe(again, 0);
  hsa::core::Data(wall_)["form"]["recipes"][0]["height"] = 1000.0;
  EXPECT_EQ(other->Record(), asRead);
  EXPECT_EQ(stored()["height"], 1000.0);
  hsaVNFormRecipeList_free(&again);
}

}  // namespace
