// Questions the plug-in asks of the current object of an import iteration,
// answered for one object.
#pragma once

class RoseObject;

// An object that other objects decompose and that carries no shape of its
// own (an IfcObject; a product only without a Representation).
bool IsAggregateWithNoGeometry(RoseObject* object);
// A product with a styled item in any of its representations.
bool IsRepresentationStyled(RoseObject* object);
