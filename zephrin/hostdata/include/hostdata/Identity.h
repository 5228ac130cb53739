// The identity of a host element's product, as both engines give it: the same element gets the
// same GlobalId in an IFC2x3 and an IFC4 file (a coordinator links the two deliveries by it).
#pragma once

#include <optional>
#include <string_view>

#include <hsa/port/guid.h>

struct vnidlist;

namespace hostdata {

// The GUID an element's id list carries: the first id's (an imported product's, or one the caller
// put there); for an element of a reference (the attachments' ids before its own), its own id's.
// None when neither carries one.
std::optional<GUID> OwnGuid(const vnidlist* ids);

// The GUID made from an id list's text form: the same list, the same GUID in every export.
GUID NameGuid(const vnidlist* ids);

// The GUID of a host element's product: its own (OwnGuid), else its catalog instance's (the data
// group's GUID text, braces allowed; empty or malformed gives none), else NameGuid.
GUID ElementGuid(const vnidlist* ids, std::wstring_view catalogGuid);

}  // namespace hostdata
