// Systems, connection ends, named groups and grid systems of the host as both engines read them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <hsa/geomtypes.h>

class IGridSystem;
struct NamedGroup;
namespace Corvane::Building::Mechanical {
struct ConnectionCursor;
}

namespace hostdata {

// The system a data-group value names: a final "*" is dropped, then trailing digits, then one "-" or
// "." that ends what is left, never the first character ("Supply Air-12" and "Supply Air.3*" name
// "Supply Air", "HW01" names "HW").
std::wstring SystemName(std::wstring_view value);

// The frame of the port at a connection end, in the cursor's coordinates: x along the cursor's third
// rotation column, y along its second one reversed, z along its first one, at the cursor's origin.
Transform PortFrame(const Corvane::Building::Mechanical::ConnectionCursor& cursor);

// What an export writes of a named group: its name and description (512 characters each) and type.
struct NamedGroupTexts {
  std::wstring name;
  std::wstring description;
  std::wstring type;
};
// False for a group that is never exported: one flagged so (0x20) or the host's "Quickset1".
bool ReadExportedNamedGroup(const NamedGroup* group, NamedGroupTexts& texts);

// The name of the storey a grid system stands on: the second container text when the third equals it,
// else the first.
std::wstring GridStoreyName(const IGridSystem& grid);
// The two description parts as "first, second"; the second alone when the first is empty.
std::wstring GridDescription(const IGridSystem& grid);

enum class GridAxisSet { kU, kV, kW };
// Kinds 1, 3 and 5 are U axes, 2, 4 and 6 V axes, any other W.
GridAxisSet GridAxisSetOfKind(int kind);
// Both axis lists of a grid are required and never empty: false, with warning 138 naming the grid,
// when either count is 0 (the grid is then not written).
bool GridHasUAndVAxes(const std::wstring& name, size_t uAxes, size_t vAxes);

}  // namespace hostdata
