// The door to the modelling kernel: a failure keeps its reason for the caller and the journal.
#include <gtest/gtest.h>
#include <link.h>

#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include <cstring>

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

}  // namespace
