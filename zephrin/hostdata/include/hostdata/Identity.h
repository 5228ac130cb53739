// The identity of a host element's product, as both engines give it: the same element gets the
// same GlobalId in an IFC2x3 and an IFC4 file (a coordinator links the two deliveries by it).
#pragma once

#include <optional>
#include <string_view>

#include <hsa/port/guid.h>

struct vnformrecipe;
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

// A form made of one part of a product (a skin of a wall of parts) keeps the part's GUID in its
// recipe's extra data of this kind, one line: the forms share the product's id list, and the part
// written for the form takes the GUID again.
inline constexpr int kPartGuidExtraData = 41;
// Puts the part's GUID on the recipe; false where it cannot.
bool SetPartGuid(vnformrecipe* recipe, const GUID& guid);
// The part's GUID the recipe keeps; none where it keeps none (or a line that is no GUID).
std::optional<GUID> PartGuid(const vnformrecipe* recipe);

}  // namespace hostdata
