#pragma once
// The representation items a builder appends to, in collection order.

#include <vector>

#include <ifc4/fwd.h>

using ItemList = std::vector<ifc4::IfcRepresentationItem*>;

// Every item moved to the toolkit's trash, the list emptied.
void ItemList_Discard(ItemList& items);
