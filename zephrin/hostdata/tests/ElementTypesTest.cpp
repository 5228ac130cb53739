/*
 * Pins, for each listed type code, the curve family and five yes or no sorts given by the
 * ElementTypes helpers. Each row is checked against all six functions, with the type code printed
 * when a check fails.
 */
#include <gtest/gtest.h>

#include <hostdata/ElementTypes.h>

namespace {

using hostdata::CurveFamily;

// Each family of a type code, as the export walk, the curve readers and the body readers sort them.
TEST(ElementTypes, EachTypeFallsIntoItsFamilies) {
  // One-letter families keep each row of the table on one short line.
  constexpr CurveFamily C = CurveFamily::kComponents, L = CurveFamily::kLinear, A = CurveFamily::kArc,
                        B = CurveFamily::kBspline, N = CurveFamily::kNone;
  const struct {
    int type;
    CurveFamily curves;
    // In row order: curve family, then curve, mapped-only, refused, handler and body.
    bool curve, mappedOnly, refused, handler, body;
  } cases[] = {
      {0, N, false, false, false, false, false},  {1, N, false, false, false, false, false},
      {2, C, false, false, false, true, false},   {3, L, true, true, false, false, false},
      {4, L, true, true, false, false, false},    {6, L, true, true, false, false, false},
      {7, N, false, true, false, false, false},   {11, L, true, true, false, false, false},
      {12, C, true, true, false, false, false},   {13, L, false, false, false, false, false},
      {14, C, true, true, false, false, true},    {15, A, true, true, false, false, false},
      {16, A, true, true, false, false, false},   {17, L, false, true, false, false, false},
      {18, N, false, false, false, false, true},  {19, N, false, false, false, false, true},
      {21, B, false, false, false, false, false}, {22, L, false, false, false, false, false},
      {23, N, false, false, false, false, true},  {24, N, false, false, false, false, true},
      {27, B, false, false, true, false, false},  {33, N, false, false, false, false, false},
      {35, N, false, false, false, false, false}, {36, L, false, false, false, false, false},
      {37, N, false, false, true, false, false},  {105, N, false, false, false, false, true},
      {106, N, false, false, false, true, false},
  };
  // Family and flags vary on their own: 13 has the linear family but is no curve type, 7 has no
  // family yet is mapped-only, and 14 is curve, mapped-only and body at once.
  for (const auto& c : cases) {
    EXPECT_EQ(hostdata::CurveFamilyOf(c.type), c.curves) << c.type;
    EXPECT_EQ(hostdata::IsCurveType(c.type), c.curve) << c.type;
    EXPECT_EQ(hostdata::IsMappedOnlyType(c.type), c.mappedOnly) << c.type;
    EXPECT_EQ(hostdata::IsRefusedType(c.type), c.refused) << c.type;
    EXPECT_EQ(hostdata::IsHandlerType(c.type), c.handler) << c.type;
    EXPECT_EQ(hostdata::IsBodyType(c.type), c.body) << c.type;
  }
}

}  // namespace
