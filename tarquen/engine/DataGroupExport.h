// The element's data groups read into property rows for export: the export
// overrides file and the label tokens of the values.
#pragma once

#include <tarquen/EntityTypes.h>

// The override value of a property from the export overrides file (its first
// line "set, property, value" matching without case); 0 when found.
int DataGroup_lookupExportOverride(wchar_t* out, size_t size, const wchar_t* propertySet, const wchar_t* property);
// Values beginning with "$" or "." have their ":"-separated tokens replaced by
// label names, catalog names or other rows' values. Always 32768.
int DataGroupListModel_expandLabelTokens(ListModel* rows, KCElementDescr* element);
