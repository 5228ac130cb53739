#pragma once
// Visibility of the STEP string codec and the instance services. The IFC2x3
// library compiles the same sources a second time with
// VELMORA_STEP_BRIDGE_PRIVATE defined, so that each library keeps its own copy
// hidden instead of one interposing on the other.

#if defined(VELMORA_STEP_BRIDGE_PRIVATE) && defined(__GNUC__)
#define VELMORA_BRIDGE_API __attribute__((visibility("hidden")))
#elif defined(__GNUC__)
#define VELMORA_BRIDGE_API __attribute__((visibility("default")))
#else
#define VELMORA_BRIDGE_API
#endif
