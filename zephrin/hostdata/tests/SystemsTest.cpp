/*
 * Checks the helpers that cut the trailing numbering off a system name, split a list value and
 * name ports, and checks how the directions of a grid's lines are sorted into axis sets.
 */
#include <gtest/gtest.h>

#include <hostdata/Systems.h>
#include <hsa/port/text.h>

namespace {

// A final "*", then trailing digits, then one "-" or "." ending what is left; never the first character.
TEST(Systems, TheSystemNameDropsTheTrailingNumbering) {
  // Traced cases: "Return-12*" loses "*", then "12", then "-". "123" loses only "23", because the
  // first character always stays. "A-1-2" loses "2" and a single "-".
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Supply Air-12", L"Supply Air"},
      {L"Supply Air.3*", L"Supply Air"},
      {L"Return3*", L"Return"},
      {L"Return-12*", L"Return"},
      {L"HW01", L"HW"},
      {L"A-1-2", L"A-1"},
      {L"A-", L"A"},
      {L"Return", L"Return"},
      {L"Supply 2a", L"Supply 2a"},
      {L"123", L"1"},
      {L"7", L"7"},
      {L"*", L"*"},
      {L"-", L"-"},
      {L"", L""},
  };
  // Values are turned into UTF-8 only so that a failure message can show them.
  for (const auto& [value, name] : cases) EXPECT_EQ(hostdata::SystemName(value), name) << pw::ToUtf8(value);
}

// A list value gives one value per piece between "," and ";", trimmed; empty pieces go.
TEST(Systems, AListValueIsCutAtCommasAndSemicolons) {
  // The " , ;" row gives no values, because every piece is empty once trimmed.
  const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
      {L"Inlet,Outlet", {L"Inlet", L"Outlet"}},
      {L" SINK ; SOURCE ", {L"SINK", L"SOURCE"}},
      {L"In;;Out,", {L"In", L"Out"}},
      {L"Supply Air", {L"Supply Air"}},
      {L" , ;", {}},
      {L"", {}},
  };
  for (const auto& [text, values] : cases) EXPECT_EQ(hostdata::ValueList(text), values) << pw::ToUtf8(text);
  // Ports are numbered in plain decimal, starting from 0.
  EXPECT_EQ(hostdata::PortName(0), "Port 0");
  EXPECT_EQ(hostdata::PortName(12), "Port 12");
}

}  // namespace

// The first direction that is not zero fixes U. A direction is U if it lies along U in either
// sense, so (-2, -2) joins (1, 1); a direction that lies across U is V, however skewed; a zero
// direction gets W.
TEST(Systems, TheAxesOfAGridDrawnByLinesAreUAlongTheFirstAndVAcrossIt) {
  using S = hostdata::GridAxisSet;
  const struct {
    const char* what;
    std::vector<DPoint2d> directions;
    std::vector<S> sets;
  } cases[] = {
      {"two and two", {{0, 10}, {0, 10}, {5, 0}, {5, 0}}, {S::kU, S::kU, S::kV, S::kV}},
      {"drawn the other way and mixed", {{1, 1}, {-2, -2}, {1, -1}, {3, 3}}, {S::kU, S::kU, S::kV, S::kU}},
      {"a skewed V axis", {{10, 0}, {1, 10}}, {S::kU, S::kV}},
      {"a point first", {{0, 0}, {0, 3}, {4, 0}}, {S::kW, S::kU, S::kV}},
      {"none", {}, {}},
  };
  // Each row's list of sets is compared whole, so a wrong count also fails.
  for (const auto& c : cases) EXPECT_EQ(hostdata::GridAxisSetsOfDirections(c.directions), c.sets) << c.what;
}
