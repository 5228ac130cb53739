// Systems, connection ends, named groups and grid systems of the host as both engines read them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/geomtypes.h>
#include <hsa/port/guid.h>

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

// The name of the port at an end whose element's data group names none: "Port <end>".
std::string PortName(int end);
// The GUID of the port at an end of an element whose product has that GlobalId, in every schema:
// made from the text "IfcDistributionPort.<PortName>.<the element's GlobalId>", so that a port keeps
// its GlobalId across the schemas and from one export to the next, as its element does.
GUID PortGuid(int end, std::string_view elementGlobalId);

// The data-group properties that give the ports of an element their attributes, in the order they
// are set: each holds a list value (ValueList) of one value per end, value e being end e's (an end
// without a port still counts). An attribute the schema's port lacks is left out.
struct PortAttribute {
  const wchar_t* path;
  const wchar_t* attribute;
};
inline constexpr PortAttribute PORT_ATTRIBUTES[] = {
    {L"MEP_PortNesting/@Flow", L"FlowDirection"},
    {L"MEP_PortNesting/@PortName", L"Name"},
    {L"MEP_PortNesting/@SystemType", L"SystemType"},
};

// The values of a list value: the text cut at every "," and ";", each piece trimmed of white space,
// empty pieces dropped ("In; Out," gives In and Out).
std::vector<std::wstring> ValueList(std::wstring_view text);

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
// The sets of the axes of a grid known only by its lines (a grid an import drew), from the direction
// of each line in plan: the lines parallel to the first are U axes, the others V. A line of no length
// is no axis: W.
std::vector<GridAxisSet> GridAxisSetsOfDirections(const std::vector<DPoint2d>& directions);

}  // namespace hostdata
