// Which elements fill the openings they lie in where the model names no fill of its own: both exports
// then find the opening from where the element lies (FilledOpening), and only for these elements.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace hostdata {

// The classes whose elements fill the opening they lie in, in the order the IFC2x3 engine relates
// them (of a window and a door in one opening, the window is its fill).
inline constexpr std::array<std::string_view, 2> kFillerClasses{"IfcWindow", "IfcDoor"};

// Whether an element written in `classes` (its class and its supertypes, by name in any case) fills
// the opening it lies in: one of them is a filler class, or the element cuts what holds it by
// perforators of its own (a parametric cell's, a frame's perforation outline; asked only where the
// classes do not settle it, as reading them takes time). Anything else lies in an opening by chance:
// a railing across a passage, a chair standing in a niche (a product of several bodies comes in as a
// frame, but one that cuts nothing).
bool FillsOpeningItLiesIn(const std::vector<std::string_view>& classes, const std::function<bool()>& ownPerforators);

}  // namespace hostdata
