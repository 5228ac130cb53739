/*
 * Turns host data for distribution systems, named groups and grids into export values. Port GUIDs
 * are made from a text built from the port name and the element's global id. Named-group texts are
 * read through one fixed-size buffer helper. Grid axes are sorted into U, V and W sets, either by
 * kind code or by direction compared with the first non-zero direction.
 */
#include <hostdata/Systems.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include <hsa/core/namedgroup.h>
#include <hsa/grids/grids.h>
#include <hsa/mech/mech.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

namespace hostdata {

namespace {

constexpr int TEXT_CHARS = 512;
constexpr std::wstring_view NEVER_EXPORTED = L"Quickset1";

std::wstring GroupText(StatusInt (*read)(const NamedGroup*, wchar_t*, int), const NamedGroup* group) {
  wchar_t buffer[TEXT_CHARS] = {};
  if (read(group, buffer, TEXT_CHARS) != HSA_SUCCESS) return {};
  // Ends the text even if the host filled the whole buffer, so longer texts are cut to 511
  // characters.
  buffer[TEXT_CHARS - 1] = L'\0';
  return buffer;
}

}  // namespace

std::wstring SystemName(std::wstring_view value) {
  if (value.empty()) return {};
  size_t end = value.size();
  // Strips, in this order, a trailing *, then digits, then one - or ., and keeps at least the
  // first character: L"SUPPLY-12*" gives L"SUPPLY", L"A.3" gives L"A" and L"7" stays L"7".
  if (end > 1 && value[end - 1] == L'*') --end;
  while (end > 1 && std::iswdigit(value[end - 1])) --end;
  if (end > 1 && (value[end - 1] == L'-' || value[end - 1] == L'.')) --end;
  return std::wstring(value.substr(0, end));
}

Transform PortFrame(const Corvane::Building::Mechanical::ConnectionCursor& cursor) {
  const RotMatrix& r = cursor.GetRotation();
  const auto column = [&r](int c) { return DVec3d{r.form3d[0][c], r.form3d[1][c], r.form3d[2][c]}; };
  const DVec3d x = column(0), y = column(1), z = column(2);
  Transform frame;
  // The frame's vectors are the cursor rotation's columns passed in the order z, negated y, x.
  frame.InitFromOriginAndVectors(cursor.GetOrigin(), z, DVec3d{-y.x, -y.y, -y.z}, x);
  return frame;
}

std::string PortName(int end) { return "Port " + std::to_string(end); }

GUID PortGuid(int end, std::string_view elementGlobalId) {
  std::string text("IfcDistributionPort.");
  text.append(PortName(end)).append(".").append(elementGlobalId);
  // End 2 with id "abc" names "IfcDistributionPort.Port 2.abc".
  return SkyrnUtil_GUIDfromName(text.c_str());
}

std::vector<std::wstring> ValueList(std::wstring_view text) {
  std::vector<std::wstring> values;
  const auto blank = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
  // begin runs up to size() so the piece after the last separator is read. L" a, ;b " gives {L"a",
  // L"b"} because blank pieces are dropped, and empty text gives no value.
  for (size_t begin = 0; begin <= text.size();) {
    const size_t end = std::min(text.find_first_of(L",;", begin), text.size());
    std::wstring_view piece = text.substr(begin, end - begin);
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    if (!piece.empty()) values.emplace_back(piece);
    begin = end + 1;
  }
  return values;
}

bool ReadExportedNamedGroup(const NamedGroup* group, NamedGroupTexts& texts) {
  if (!group || (hsaNamedGroup_getFlags(group) & HSA_NAMEDGROUP_NOT_EXPORTED)) return false;
  texts.name = GroupText(hsaNamedGroup_getName, group);
  // Quickset1 is skipped like a flagged group, though texts.name has already been overwritten.
  if (texts.name == NEVER_EXPORTED) return false;
  texts.description = GroupText(hsaNamedGroup_getDescription, group);
  texts.type = GroupText(hsaNamedGroup_getType, group);
  return true;
}

std::wstring GridStoreyName(const IGridSystem& grid) {
  std::wstring first, second, third;
  grid.GetContainerInfo(first, second, third);
  // When second and third are both empty, the empty second is still returned.
  return second == third ? second : first;
}

std::wstring GridDescription(const IGridSystem& grid) {
  std::wstring first, second;
  grid.GetDescription1(first);
  grid.GetDescription2(second);
  // The ", " is added whenever the first is non-empty, so ("A", "") gives "A, ".
  return first.empty() ? second : first.append(L", ").append(second);
}

// Kinds 1, 3, 5 are U and 2, 4, 6 are V; every other kind, 0 and negatives included, is W.
GridAxisSet GridAxisSetOfKind(int kind) {
  switch (kind) {
    case 1:
    case 3:
    case 5:
      return GridAxisSet::kU;
    case 2:
    case 4:
    case 6:
      return GridAxisSet::kV;
    default:
      return GridAxisSet::kW;
  }
}

bool GridHasUAndVAxes(const std::wstring& name, size_t uAxes, size_t vAxes) {
  if (uAxes > 0 && vAxes > 0) return true;
  // For grid "G1" the warning reads "Grid G1 is not exported: it needs U and V axes".
  Corvane::IFC::CMessageOut::Show(
      Corvane::PlxPlatform::OutputMessagePriority::Warning, MSG_TEXT,
      std::wstring(L"Grid ").append(name).append(L" is not exported: it needs U and V axes"));
  return false;
}

std::vector<GridAxisSet> GridAxisSetsOfDirections(const std::vector<DPoint2d>& directions) {
  constexpr double kParallel = 1e-6;  // the sine of the angle between two parallel lines
  std::vector<GridAxisSet> sets;
  sets.reserve(directions.size());
  const DPoint2d* first = nullptr;
  for (const DPoint2d& d : directions) {
    const double length = std::hypot(d.x, d.y);
    // A zero-length direction goes to W and never becomes the reference.
    if (length == 0) {
      sets.push_back(GridAxisSet::kW);
      continue;
    }
    if (!first) first = &d;
    // Sine through the 2-D cross product against the first non-zero direction: with first (1,0),
    // (-2,0) gives 0 and is U, while (1,1) gives 0.707 and is V. The first direction is always U.
    const double sine = (first->x * d.y - first->y * d.x) / (std::hypot(first->x, first->y) * length);
    sets.push_back(std::abs(sine) <= kParallel ? GridAxisSet::kU : GridAxisSet::kV);
  }
  return sets;
}

}  // namespace hostdata
