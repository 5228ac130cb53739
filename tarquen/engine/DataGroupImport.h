// Typed values of data-group items from the text of a property row.
#pragma once

#include <hsa/datagroups/instance.h>

// The kind of the data-group item at the XPath (3 integer, 4 double, 19 text, -1 none) and its
// length facets; a length, area or volume value in metres is converted to host units in place
// (value holds 512 characters). 32768 when the XPath names no schema item.
int DataGroup_getSchemaValueKind(int* kind, int* minLength, int* maxLength, const wchar_t* xpath, wchar_t* value,
                                 double scale);
// The typed value of the text for the item at the XPath; a text value points into text.
int DataGroup_parseTypedValue(valuedescr* out, wchar_t* text, const wchar_t* ifcTypeName, const wchar_t* xpath,
                              double scale);
