#pragma once
// A generated design whose every body goes through the kernel: walls with openings through them
// from non-rectangular profile tools, arc walls with openings, walls clipped by sloped planes.
#include <string>

std::string GenerateKernelDesign(int storeys, int elementsPerStorey);
