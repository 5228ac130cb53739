#pragma once
// Instances of IFC classes known only at run time, made in the toolkit's
// current design. Schema-neutral (classes are looked up by name in the design's
// own schema), so that the IFC2x3 library builds the same source.

#include <stepkit/rose.h>
#include <velmora/export/StepBridge.h>

// A new instance of `cls` in the current design; null (after the toolkit's own
// report) when the class is no entity, is abstract or there is no design. The
// size attributes of doors, windows, their lining and panel properties and of
// mechanical fasteners are left unset, so that they are written "$" unless
// set later.
VELMORA_BRIDGE_API RoseObject* IfcExp_CreateInstance(RoseDomain* cls);
