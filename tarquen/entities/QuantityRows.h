// Element quantities read back as rows of the import.
#pragma once

#include <hsa/core/list.h>

namespace ifc2x3 {
class IfcPhysicalQuantity;
}

// Appends the row (kind, name, "-", value) of one quantity: "Area", "Length",
// "Volume", "Count" or "Weight" with the value as "%lf", any other kind "-"
// and "-". The name is the file's UTF-8 text.
void QuantityRows_append(ifc2x3::IfcPhysicalQuantity* quantity, ListModel* rows);
