#pragma once
// Element type codes (KCElement::type) that callers name.

inline constexpr int HSA_CELL_HEADER_ELM = 2;   // a cell: its components are the element's parts
inline constexpr int HSA_SHARED_CELL_ELM = 35;  // an instance of a shared cell definition
