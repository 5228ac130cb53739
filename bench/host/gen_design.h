#pragma once
// Large designs for benchmarks: N storeys of M elements (walls with openings, slabs, columns,
// spaces, plain lines and arcs), written in the design format.
#include <string>

std::string GenerateDesign(int storeys, int elementsPerStorey);
