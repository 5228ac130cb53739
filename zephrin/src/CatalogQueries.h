#pragma once
// The queries of the host's catalog that mapped property sources make.

#include <string>

namespace Corvane::IFC::CatalogQueries {

// Whether a definition (ordinary or custom) of the catalog type holds a schema
// item of that path, case ignored.
bool TypeHasPath(const wchar_t* catalogType, const std::wstring& path);
// The catalog's display name of a DataGroup path; false when it has none.
bool DisplayName(const std::wstring& path, std::wstring& out);

}  // namespace Corvane::IFC::CatalogQueries
