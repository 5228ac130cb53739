// The far-from-origin check: models far from the origin, compared with their
// size, are written relative to the low corner of their range.
#include <string>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/testhost.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ModelCollector.h>
#include "CollectionTestSupport.h"

namespace {

constexpr const char* kMessage194 = "Origin position was changed to avoid huge coordinates ";

struct OriginCase {
  const char* name;
  double distance;  // of the range's centre from the origin, along x (UOR)
  double diagonal;  // of the range (UOR)
  // The model's storage unit and UOR per storage unit.
  int storageUnit;
  double uorPerStorage;
  bool relocated;
};

// One line along x whose range has that centre and diagonal.
std::string LineDesign(const OriginCase& c) {
  const double low = c.distance - c.diagonal / 2, high = c.distance + c.diagonal / 2;
  const std::string design = ctest::Design(R"({"id": 1, "pos": 1, "type": 3, "level": 1, "vertices": [[)" +
                                           std::to_string(low) + ", 0, 0], [" + std::to_string(high) + ", 0, 0]]}");
  std::string units = R"("storage": 2075, "uorPerStorage": 1000.0)";
  const std::string wanted =
      R"("storage": )" + std::to_string(c.storageUnit) + R"(, "uorPerStorage": )" + std::to_string(c.uorPerStorage);
  std::string text = design;
  text.replace(text.find(units), units.size(), wanted);
  return text;
}

// Named in test listings.
void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.name; }

class FarFromOrigin : public ctest::ReferencingFixture, public ::testing::WithParamInterface<OriginCase> {
 protected:
  std::string DesignText() const override { return LineDesign(GetParam()); }
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXP_RELOCATE_ORIGIN", L"1"); }
};

TEST_P(FarFromOrigin, RelocatesOnlyFarAndSmallModels) {
  const OriginCase& c = GetParam();
  Context().Collector()->CollectModels();
  hsa::TheJournal().Clear();
  Context().CheckFarFromOrigin();
  EXPECT_NEAR(Context().Centre().x, c.distance, 1e-6);
  if (c.relocated) {
    EXPECT_NEAR(Context().RelocationOrigin().x, c.distance - c.diagonal / 2, 1e-6);
    EXPECT_EQ(etest::Briefs(), std::vector<std::string>{kMessage194});
  } else {
    EXPECT_EQ(Context().RelocationOrigin().x, 0.0);
    EXPECT_TRUE(etest::Briefs().empty());
  }
  EXPECT_EQ(Context().RelocationOrigin().y, 0.0);
  // A new export starts at the origin again.
  Context().CleanUp();
  EXPECT_EQ(Context().RelocationOrigin().x, 0.0);
  EXPECT_EQ(Context().Centre().x, 0.0);
}

// Millimetre UOR of metre storage units unless the case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, FarFromOrigin,
    ::testing::Values(OriginCase{"At250mWith20m", 250000, 20000, 2075, 1000, true},
                      OriginCase{"At150mWith20km", 150000, 20000000, 2075, 1000, false},
                      OriginCase{"At50mWith1m", 50000, 1000, 2075, 1000, false},
                      // The size limit: more than ten diagonals away.
                      OriginCase{"At150mWith14m", 150000, 14000, 2075, 1000, true},
                      OriginCase{"At150mWith16m", 150000, 16000, 2075, 1000, false},
                      OriginCase{"At150mWith20m", 150000, 20000, 2075, 1000, false},
                      // Moved to its low corner (-550 m) this site would reach 1400 m instead of 850 m.
                      OriginCase{"At150mWith1400m", 150000, 1400000, 2075, 1000, false},
                      // Metres through the storage unit: 150000 UOR of 1 mm is 150 m, of 1 um 150 mm.
                      OriginCase{"MillimetreStorage", 150000, 10000, 2125, 1, true},
                      OriginCase{"MicrometreUors", 150000, 10000, 2125, 1000, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without IFC_EXP_RELOCATE_ORIGIN nothing is checked.
class OriginKept : public ctest::ReferencingFixture {
 protected:
  std::string DesignText() const override { return LineDesign({"", 250000, 20000, 2075, 1000, true}); }
};

TEST_F(OriginKept, WithoutTheSwitch) {
  Context().Collector()->CollectModels();
  hsa::TheJournal().Clear();
  Context().CheckFarFromOrigin();
  EXPECT_EQ(Context().RelocationOrigin().x, 0.0);
  EXPECT_EQ(Context().Centre().x, 0.0);
  EXPECT_TRUE(etest::Briefs().empty());
}

// Nothing collected: no range, nothing moves.
class OriginOfNoModels : public OriginKept {
 protected:
  void Configure() override { hsa::Session::Get().DefineCfg(L"IFC_EXP_RELOCATE_ORIGIN", L"1"); }
};

TEST_F(OriginOfNoModels, NothingToCheck) {
  hsa::TheJournal().Clear();
  Context().CheckFarFromOrigin();
  EXPECT_EQ(Context().RelocationOrigin().x, 0.0);
  EXPECT_EQ(Context().Centre().x, 0.0);
  EXPECT_TRUE(etest::Briefs().empty());
}

}  // namespace
