#pragma once
// Visibility of the script, its values, the attribute access and the units.
// The IFC2x3 library compiles the same sources a second time with
// VELMORA_SCRIPT_IFC2X3 defined (its build differences are switched on that
// name); there the classes stay hidden, so that neither library's copy
// interposes on the other's in one process.

#if defined(VELMORA_SCRIPT_IFC2X3) && defined(__GNUC__)
#define VELMORA_SCRIPT_API __attribute__((visibility("hidden")))
#elif defined(__GNUC__)
#define VELMORA_SCRIPT_API __attribute__((visibility("default")))
#else
#define VELMORA_SCRIPT_API
#endif
