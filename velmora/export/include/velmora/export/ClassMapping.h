#pragma once
// The class decision of one element.

#include <stepkit/rose.h>
#include <velmora/export/StepBridge.h>

class CClassMapping {
 public:
  // The entity class `name` of the current design's schema when it is `base`
  // or a subtype of it and is not abstract; otherwise null, with message 164
  // (abstract) or 148 (unknown, or not a kind of base) when `report` is set.
  // A null or empty name gives null without a message.
  VELMORA_BRIDGE_API static RoseDomain* FindIfcEntity(const wchar_t* name, RoseDomain* base, bool report);
};
