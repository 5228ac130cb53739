#pragma once
// Element type codes (KCElement::type) that callers name, as the design format lists them.

inline constexpr int HSA_CELL_HEADER_ELM = 2;       // a cell: its components are the element's parts
inline constexpr int HSA_LINE_ELM = 3;              // a line of two vertices
inline constexpr int HSA_LINE_STRING_ELM = 4;       // an open line string
inline constexpr int HSA_SHAPE_ELM = 6;             // a closed planar shape
inline constexpr int HSA_TEXT_NODE_ELM = 7;         // texts held together
inline constexpr int HSA_COMPLEX_CHAIN_ELM = 12;    // an open chain of components
inline constexpr int HSA_COMPLEX_SHAPE_ELM = 14;    // a closed chain of components
inline constexpr int HSA_ELLIPSE_ELM = 15;          // a full ellipse
inline constexpr int HSA_ARC_ELM = 16;              // an elliptic arc
inline constexpr int HSA_TEXT_ELM = 17;             // one text
inline constexpr int HSA_SURFACE_ELM = 18;          // a profile extruded or revolved into a surface
inline constexpr int HSA_SOLID_ELM = 19;            // a profile extruded or revolved into a solid
inline constexpr int HSA_BSPLINE_POLES_ELM = 21;    // the poles of a B-spline as vertices
inline constexpr int HSA_CONE_ELM = 23;             // a cone or cylinder
inline constexpr int HSA_BSPLINE_SURFACE_ELM = 24;  // a B-spline surface
inline constexpr int HSA_BSPLINE_CURVE_ELM = 27;    // a B-spline curve
inline constexpr int HSA_SHARED_CELL_ELM = 35;      // an instance of a shared cell definition
inline constexpr int HSA_NEVER_EXPORTED_ELM = 37;   // other data, never exported
inline constexpr int HSA_MESH_ELM = 105;            // a mesh of vertices and faces
inline constexpr int HSA_EXTENDED_ELM = 106;        // an extended element, its parts as components
