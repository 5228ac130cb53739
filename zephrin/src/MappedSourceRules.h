#pragma once
// The rules of mapped property sources over the host's catalog, apart from the
// catalog queries themselves (passed in), so that they hold for any catalog.

#include <functional>
#include <string>

namespace Corvane::IFC::MappedSourceRules {

// Whether the catalog type has a DataGroup path.
using HasPath = std::function<bool(const std::wstring& path)>;
// The display name of a DataGroup path; false when the catalog knows none.
using ToDisplayName = std::function<bool(const std::wstring& path, std::wstring& out)>;

// A "HasDG" condition and an optional ("?") path must name paths the type has.
bool IsApplicable(const wchar_t* condition, const wchar_t* expression, const HasPath& hasPath);

std::wstring SourceText(bool evaluated, const wchar_t* expression, const wchar_t* targetDisplayName,
                        const ToDisplayName& toDisplayName);

}  // namespace Corvane::IFC::MappedSourceRules
