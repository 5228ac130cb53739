#pragma once
// Where a mapping was found: the location index in bits 0 to 3 (1 to 14 the
// overrides tables of the search folders in order, 15 the base table), plus 16
// for a mapping of the TYPE itself or 32 for one of an ITEM; 0 means not mapped.

#include <cstdint>

namespace Corvane::IFC {

using CMappingLevel = std::uint16_t;

inline constexpr CMappingLevel MappingLevelNone = 0;
inline constexpr CMappingLevel MappingLevelLocationMask = 15;
inline constexpr CMappingLevel MappingLevelBaseLocation = 15;
inline constexpr CMappingLevel MappingLevelType = 16;
inline constexpr CMappingLevel MappingLevelItem = 32;

}  // namespace Corvane::IFC
