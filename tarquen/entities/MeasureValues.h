// The value of a single-value property (an IfcValue select, reached by its
// active member) from a host property value, and back as row cells, script
// value and "PROPERTY,..." text line. Numbers move without unit conversion;
// texts move as UTF-8 through the STEP string codec.
#pragma once

#include <string>

#include <tarquen/EntityTypes.h>

class CMapValue;
class RoseSelect;

// A new IfcValue of the host value in the current design, its member chosen by
// the value's unit text (an IFC measure type name, any case) or, without
// one, by the host type; null for a value that leaves the property without
// one (none, or a null text). False when the property is not to be written:
// the value of a measure that is no number, or a compound angle that is not
// three or four integers, after message 267 with the set and property names.
bool MeasureValue_fromHost(vnpropertyvalue* value, const wchar_t* setName, const wchar_t* propertyName,
                           RoseSelect** out);

// The value and value-type cells of a property row; both empty for a member
// without a text (a logical).
void MeasureValue_toCells(const RoseSelect* value, std::wstring* text, std::wstring* type);

// The script value: numbers and truth values as numbers, texts as texts;
// undefined for a null text, an unknown logical and the two list members.
void MeasureValue_toMapValue(const RoseSelect* value, CMapValue& out);

// "PROPERTY,<type>,<name>,<value>" for the members that have a line, else empty.
std::wstring MeasureValue_toLine(const RoseSelect* value, const char* name);
