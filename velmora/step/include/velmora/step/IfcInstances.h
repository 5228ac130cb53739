#pragma once
// Instances of IFC classes known only at run time, made in the toolkit's
// current design, and entity classes found by name. Schema-neutral (classes are
// looked up by name in the design's own schema), so both engines use them.

#include <stepkit/rose.h>

// A new instance of `cls` in the current design; null (after the toolkit's own
// report) when the class is no entity, is abstract or there is no design. The
// size attributes of doors, windows, their lining and panel properties and of
// mechanical fasteners are left unset, so that they are written "$" unless
// set later.
RoseObject* IfcExp_CreateInstance(RoseDomain* cls);

// The entity class `name` of the current design's schema when it is `base`
// or a subtype of it and is not abstract; otherwise null, with message 164
// (abstract) or 148 (unknown, or not a kind of base) when `report` is set.
// A null or empty name gives null without a message.
RoseDomain* IfcExp_FindEntity(const wchar_t* name, RoseDomain* base, bool report);

// The instance's first attribute (Coordinates, DirectionRatios) made of `count` numbers at once, at
// their size, instead of grown number by number.
void IfcExp_PutNumbers(RoseObject* instance, const double* numbers, int count);
