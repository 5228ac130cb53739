// Property providers: libraries named by IFC_EXP_PropertiesProviders that add
// rows of their own to the property rows of every element whose data groups
// are read for export.
#pragma once

#include <hsa/port/cstring.h>
#include <tarquen/EntityTypes.h>

// Loads the providers once per host session: each name of the ","-separated
// list, trimmed, empty ones skipped, through the host's loader (full paths and
// names in the application folder only); messages 247, 244, 245 and 246.
void PropertiesProviders_load();

// Every provider's properties of the element into the rows (a row of the same
// set and name is updated, values of the unit types divided by the scale); the
// provider's catalog type and item only while the rows are empty. Answers the
// enumeration steps of all providers, incomplete properties included.
int PropertiesProviders_addRows(ListModel* rows, KCElementDescr* element, double scale);

// The text of the calling thread's last loader error; empty when there is none.
void FormatLastErrorText(CString& out);
