// The door to the modelling kernel: a failure keeps its reason for the caller and the journal.
#include <gtest/gtest.h>
#include <link.h>

#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/polygon.h"
#include "occt/kernel.h"

namespace {

using namespace hsa::geom;

struct KernelFailure : ::testing::Test {
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }
};

occt::Solid Prism(Loop profile, DVec3d sweep) {
  occt::Solid s;
  s.prism = true;
  s.profile = Face(std::move(profile));
  s.sweep = sweep;
  return s;
}

// Whether a shared object whose file name holds `part` is loaded in this process.
bool Loaded(const char* part) {
  auto found = [](dl_phdr_info* info, size_t, void* data) {
    return info->dlpi_name && std::strstr(info->dlpi_name, static_cast<const char*>(data)) ? 1 : 0;
  };
  return dl_iterate_phdr(found, const_cast<char*>(part)) != 0;
}

// The kernel and its library are loaded by the first kernel operation, not with the host. (Under
// CTest each case runs in a process of its own; in one run of the whole program an earlier case
// may have loaded them.)
TEST(KernelLibrary, LoadedByTheFirstKernelOperation) {
  if (Loaded("libhsageomkernel")) GTEST_SKIP() << "an earlier case of this process loaded the kernel";
  hsa::Session::Get().Reset();
  EXPECT_FALSE(Loaded("libTKernel"));
  occt::Solid box;
  box.prism = true;
  box.profile = Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  box.sweep = {0, 0, 1};
  occt::Polyhedra out;
  EXPECT_EQ(occt::Evaluate({box}, {}, 1e-6, out), 0) << hsaVNGeom_getLastFailure();
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(Loaded("libhsageomkernel"));
  EXPECT_TRUE(Loaded("libTKernel"));
}

TEST_F(KernelFailure, ReasonIsKeptJournalledAndClearedByTheNextSuccess) {
  EXPECT_STREQ(hsaVNGeom_getLastFailure(), "");
  // A pipe's profile of two points sweeps nothing.
  occt::Solid pipe = Prism({{0, 0, 0}, {1, 0, 0}}, {});
  pipe.path = {{0, 0, 0}, {0, 0, 5}};
  occt::Polyhedra out;
  EXPECT_EQ(occt::Evaluate({pipe}, {}, 1e-6, out), HSA_ERROR);
  EXPECT_STREQ(hsaVNGeom_getLastFailure(), "solid: pipe profile");
  const auto journal = hsa::Session::Get().Journal("geometry");
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].Get("action"), "failure");
  EXPECT_EQ(journal[0].Get("operation"), "solid");
  EXPECT_EQ(journal[0].Get("reason"), "solid: pipe profile");

  const occt::Solid box = Prism({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1});
  EXPECT_EQ(occt::Evaluate({box}, {}, 1e-6, out), 0);
  EXPECT_STREQ(hsaVNGeom_getLastFailure(), "");

  // Exact shapes answer the same way: a revolution of no profile has no result.
  occt::ExactShape shape;
  EXPECT_EQ(occt::Revolve({}, true, {0, 0, 0}, {0, 0, 1}, 1.0, shape), HSA_ERROR);
  EXPECT_STREQ(hsaVNGeom_getLastFailure(), "revolution: no valid result");
  EXPECT_EQ(hsa::Session::Get().Journal("geometry").size(), 2u);

  hsa::Session::Get().Reset();
  EXPECT_STREQ(hsaVNGeom_getLastFailure(), "");
}

bool SameBits(const Loop& a, const Loop& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

// Both results hold the same solids, faces, loops and points, bit for bit, in the same order.
bool SameBits(const occt::Polyhedra& a, const occt::Polyhedra& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t j = 0; j < a[i].size(); ++j) {
      const Face &f = a[i][j], &g = b[i][j];
      if (!SameBits(f.outer, g.outer) || f.holes.size() != g.holes.size()) return false;
      for (size_t k = 0; k < f.holes.size(); ++k)
        if (!SameBits(f.holes[k], g.holes[k])) return false;
    }
  }
  return true;
}

// A cut whose tool lies well apart from all the body may hold (its base and what unions add) is
// not run: the body is the one the other steps give, bit for bit. A tool within the kernel's reach
// of the body, one a union before it reaches, one of a profile crossing itself, and an intersection,
// which a far tool empties, are run.
TEST(KernelSteps, CutFarFromTheBodyIsNotRun) {
  // A wall 1000 long, 200 thick, 3000 high; tools are swept across it (y), either way.
  const occt::Solid wall = Prism({{0, 0, 0}, {1000, 0, 0}, {1000, 200, 0}, {0, 200, 0}}, {0, 0, 3000});
  const auto across = [](double x0, double x1, double z0, double z1, bool back) {
    return back ? Prism({{x0, 210, z0}, {x1, 210, z0}, {x1, 210, z1}, {x0, 210, z1}}, {0, -220, 0})
                : Prism({{x0, -10, z0}, {x1, -10, z0}, {x1, -10, z1}, {x0, -10, z1}}, {0, 220, 0});
  };
  const occt::Step door{2, {across(400, 600, 0, 2100, false)}};
  const occt::Solid farRight = across(1500, 1600, 0, 500, false), farAbove = across(100, 300, 3500, 3600, true);
  // Apart by less than the kernel's reach of 100 tolerances (some 0.3 here).
  const occt::Solid grazing = across(1000.1, 1100, 0, 500, false);
  const occt::Step extension{0, {Prism({{1000, 0, 0}, {1700, 0, 0}, {1700, 200, 0}, {1000, 200, 0}}, {0, 0, 3000})}};
  const double tol = 1e-6 * std::sqrt(1000.0 * 1000 + 200 * 200 + 3000 * 3000);
  occt::Polyhedra doorOnly;
  ASSERT_EQ(occt::Evaluate({wall}, {door}, tol, doorOnly), 0) << hsaVNGeom_getLastFailure();
  ASSERT_EQ(doorOnly.size(), 1u);

  const struct {
    const char* name;
    std::vector<occt::Step> steps;
    size_t booleans;
    bool asDoorOnly;
  } cases[] = {
      {"far to the right, after", {door, {2, {farRight}}}, 1, true},
      {"far above, swept back, first", {{2, {farAbove}}, door}, 1, true},
      {"two far tools in one step", {door, {2, {farRight, farAbove}}}, 1, true},
      {"one tool of the step near", {door, {2, {farRight, across(900, 950, 0, 500, false)}}}, 2, false},
      {"grazing the end", {door, {2, {grazing}}}, 2, false},
      {"reached by a union before", {door, extension, {2, {farRight}}}, 3, false},
      {"far intersection", {door, {1, {farRight}}}, 2, false},
      // A profile that crosses itself may make a solid inside out, which takes all outside it.
      {"far, crossing itself",
       {door, {2, {Prism({{1500, -10, 0}, {1600, -10, 500}, {1600, -10, 0}, {1500, -10, 500}}, {0, 220, 0})}}},
       2,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = occt::Booleans();
    occt::Polyhedra out;
    const int status = occt::Evaluate({wall}, c.steps, tol, out);
    EXPECT_EQ(occt::Booleans() - before, c.booleans);
    if (c.asDoorOnly) {
      EXPECT_EQ(status, 0) << hsaVNGeom_getLastFailure();
      EXPECT_TRUE(SameBits(out, doorOnly));
    }
  }
  // A far tool that cannot be made fails the steps as one that is cut with does.
  occt::Polyhedra out;
  EXPECT_EQ(occt::Evaluate({wall}, {door, {2, {Prism({{1500, -10, 0}, {1600, -10, 0}}, {0, 220, 0})}}}, tol, out),
            HSA_ERROR);
}

}  // namespace
