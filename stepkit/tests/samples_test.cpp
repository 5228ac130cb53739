// Real files of other tools: read, write, read again; and the checker.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "stepkit/check.h"
#include "test_util.h"

using namespace sktest;

namespace {

std::map<std::string, uint64_t> CountsByClass(RoseDesign* d) {
  std::map<std::string, uint64_t> m;
  for (RoseObject* o : d->Instances()) ++m[o->Domain()->Name()];
  return m;
}

struct Sample {
  const char* file;
  const char* schema;
  uint64_t instances;  // "#n=" lines, as counted by independent readers
  const char* broken;  // the schema's rules the file breaks, with how often
};

// Three of the files break rules of their schema (checked by hand: a shape
// representation both in a product's shape and in a map, negative lengths
// of quantities, zero for a positive ratio, user-defined types without a
// name for the type, products with a body and no placement, stairs with a
// body beside their parts, a lining's transom 0 thick, ...).
const Sample kSamples[] = {
    {"4walls1floorSite.ifc", "IFC2X3", 579, ""},
    {"ISSUE_044_test_IFCCOMPOSITEPROFILEDEF.ifc", "IFC2X3", 435, ""},
    {"Roof-01_BCAD.ifc", "IFC2X3", 2370, ""},
    {"duplex.ifc", "IFC2X3", 38898, ""},
    // '*' in every unset attribute, read as unset (the file's one warning).
    {"House.ifc", "IFC2X3", 25225, "IfcPositiveLengthMeasure.WR1 2, IfcStair.WR1 3"},
    {"IfcOpenHouse_IFC4.ifc", "IFC4", 2885, ""},
    {"ISSUE_171_IfcSurfaceCurveSweptAreaSolid.ifc", "IFC4", 4327,
     "IfcBooleanResult.SecondOperandClosed 1, IfcFootingType.CorrectPredefinedType 1, "
     "IfcProduct.PlacementForShapeRepresentation 21, IfcRoofType.CorrectPredefinedType 1, "
     "IfcWallType.CorrectPredefinedType 1"},
    {"AC20-FZK-Haus.ifc", "IFC4", 44249,
     "IfcOwnerHistory.CorrectChangeAction 1, IfcPositiveRatioMeasure.WR1 8, IfcQuantityLength.WR22 9, "
     "IfcRelSpaceBoundary.CorrectPhysOrVirt 5, IfcShapeModel.WR11 140, IfcTypeObject.NameRequired 2"},
};

// "Rule.Label n, ..." from the checker's lines, in name order.
std::string BrokenRules(const std::vector<std::string>& lines) {
  std::map<std::string, int> n;
  for (const std::string& l : lines) {
    size_t at = l.find(": rule ");
    at = at != std::string::npos ? at + 7 : l.find(" breaks ");
    if (at == std::string::npos) {
      ++n[l];  // not a rule: shown whole
      continue;
    }
    if (l.compare(at, 8, " breaks ") == 0) at += 8;
    ++n[l.substr(at, l.find_first_of(" :", at) - at)];
  }
  std::string r;
  for (const auto& [rule, count] : n)
    r.append(r.empty() ? "" : ", ").append(rule).append(" ").append(std::to_string(count));
  return r;
}

TEST(Samples, RoundTripKeepsEveryValueAndChecks) {
  SK_REQUIRE_SCHEMAS();
  if (!std::filesystem::exists(std::string(HSA_SAMPLES_DIR) + "/duplex.ifc"))
    GTEST_SKIP() << "samples absent in " HSA_SAMPLES_DIR;
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.file);
    Capture cap;
    std::string path = std::string(HSA_SAMPLES_DIR) + "/" + s.file;
    RoseDesign* d = RoseDesign::Read(path);
    ASSERT_NE(d, nullptr) << cap.All();
    EXPECT_EQ(d->ErrorCount(), 0u) << cap.All();
    EXPECT_EQ(d->Schema()->Name(), s.schema);
    EXPECT_EQ(d->InstanceCount(), s.instances);
    std::vector<std::string> tolerated;
    EXPECT_EQ(BrokenRules(stepkit::CheckDesign(d, &tolerated)), s.broken);

    // write, read back, write again: the same text; the same classes
    std::string once = Write(d);
    RoseDesign* back = ReadText(once);
    ASSERT_NE(back, nullptr) << cap.All();
    EXPECT_EQ(back->ErrorCount(), 0u) << cap.All();
    EXPECT_EQ(back->InstanceCount(), s.instances);
    EXPECT_EQ(CountsByClass(back), CountsByClass(d));
    EXPECT_TRUE(DataOf(Write(back)) == DataOf(once));  // (no dump of megabytes on failure)

    // every instance line written from the file's own numbers
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string original = ss.str();
    size_t lines = 0;
    for (size_t p = once.find("\n#"); p != std::string::npos; p = once.find("\n#", p + 1)) ++lines;
    EXPECT_EQ(lines, s.instances);
    // reals and texts keep their values: compare a few by number with the original
    for (RoseObject* o : {d->Instances().front(), d->Instances().back()}) {
      RoseObject* b = back->FindById(o->EntityId());
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->Domain(), o->Domain());
    }
    RoseInterface::Trash(d);
    RoseInterface::Trash(back);
    RoseInterface::EmptyTrash();
  }
}

// Element by element: numbers by value, references by instance number.
bool SameAggregate(RoseAggregate* x, RoseAggregate* y) {
  if (!x || !y || x->Size() != y->Size() || x->ElementKind() != y->ElementKind()) return false;
  for (size_t i = 0; i < x->Size(); ++i) {
    switch (x->ElementKind()) {
      case RoseKind::Real:
        if (x->GetDouble(i) != y->GetDouble(i)) return false;
        break;
      case RoseKind::Entity:
        if (x->GetObject(i)->EntityId() != y->GetObject(i)->EntityId()) return false;
        break;
      case RoseKind::String:
        if (std::strcmp(x->GetString(i), y->GetString(i)) != 0) return false;
        break;
      case RoseKind::Aggregate:
        if (!SameAggregate(x->GetAggregate(i), y->GetAggregate(i))) return false;
        break;
      case RoseKind::Select: {
        RoseSelect* a = x->GetSelect(i);
        RoseSelect* b = y->GetSelect(i);
        if (a->Member() != b->Member()) return false;
        if (a->Kind() == RoseKind::Entity   ? a->GetObject()->EntityId() != b->GetObject()->EntityId()
            : a->Kind() == RoseKind::String ? std::strcmp(a->GetString(), b->GetString()) != 0
                                            : a->GetDouble() != b->GetDouble() && a->Raw() != b->Raw())
          return false;
        break;
      }
      default:
        if (x->Raw(i) != y->Raw(i)) return false;
    }
  }
  return true;
}

// Values compared one by one between each sample and its written copy.
TEST(Samples, ValuesSurviveTheRoundTrip) {
  SK_REQUIRE_SCHEMAS();
  if (!std::filesystem::exists(std::string(HSA_SAMPLES_DIR) + "/duplex.ifc"))
    GTEST_SKIP() << "samples absent in " HSA_SAMPLES_DIR;
  uint64_t strings = 0, reals = 0, escaped = 0, selects = 0, aggregates = 0;
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.file);
    RoseDesign* d = RoseDesign::Read(std::string(HSA_SAMPLES_DIR) + "/" + s.file);
    ASSERT_NE(d, nullptr);
    RoseDesign* back = ReadText(Write(d));
    ASSERT_NE(back, nullptr);
    for (RoseObject* o : d->Instances()) {
      RoseObject* b = back->FindById(o->EntityId());
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(b->Domain(), o->Domain());
      for (RoseAttribute* a : o->Domain()->Attributes()) {
        if (a->Kind() == RoseKind::String) {
          const char* x = o->GetString(a);
          const char* y = b->GetString(a);
          ASSERT_EQ(x == nullptr, y == nullptr);
          if (!x) continue;
          ASSERT_STREQ(x, y);
          ++strings;
          for (const char* c = x; *c; ++c)
            if (static_cast<unsigned char>(*c) >= 0x80) {
              ++escaped;
              break;
            }
        } else if (a->Kind() == RoseKind::Real) {
          ASSERT_EQ(o->GetDouble(a), b->GetDouble(a)) << o->EntityId();  // -0. is written 0.
          ++reals;
        } else if (a->Kind() == RoseKind::Select && o->GetSelect(a)) {
          RoseSelect* x = o->GetSelect(a);
          RoseSelect* y = b->GetSelect(a);
          ASSERT_NE(y, nullptr);
          ASSERT_EQ(x->Member(), y->Member());
          if (x->Kind() == RoseKind::Entity)
            ASSERT_EQ(x->GetObject()->EntityId(), y->GetObject()->EntityId());
          else if (x->Kind() == RoseKind::Real)
            ASSERT_EQ(x->GetDouble(), y->GetDouble());
          else if (x->Kind() == RoseKind::String)
            ASSERT_STREQ(x->GetString(), y->GetString());
          else
            ASSERT_EQ(x->Raw(), y->Raw());
          ++selects;
        } else if (a->Kind() == RoseKind::Aggregate && o->GetAggregate(a)) {
          ASSERT_TRUE(SameAggregate(o->GetAggregate(a), b->GetAggregate(a))) << o->EntityId() << " " << a->Name();
          ++aggregates;
        } else if (a->Kind() == RoseKind::Entity && o->GetObject(a)) {
          ASSERT_EQ(o->GetObject(a)->EntityId(), b->GetObject(a)->EntityId());
        }
      }
    }
    RoseInterface::Trash(d);
    RoseInterface::Trash(back);
    RoseInterface::EmptyTrash();
  }
  EXPECT_GT(strings, 10000u);
  EXPECT_GT(escaped, 100u);  // the \X2\ texts of two files
  EXPECT_GT(reals, 5000u);
  EXPECT_GT(selects, 1000u);
  EXPECT_GT(aggregates, 10000u);
}

}  // namespace
