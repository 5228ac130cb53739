#include "CatalogQueries.h"

namespace Corvane::IFC::CatalogQueries {

// The substitute host has no catalog library yet. Until it has, these answer
// as for a catalog without definitions and display names: no path is found,
// so a mapping that needs one is not applicable and paths show as written.

bool TypeHasPath(const wchar_t*, const std::wstring&) { return false; }

bool DisplayName(const std::wstring&, std::wstring&) { return false; }

}  // namespace Corvane::IFC::CatalogQueries
