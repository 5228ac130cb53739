#pragma once
// Design files: the JSON format of DESIGN-FORMAT.md, loaded into and saved from host models.
#include <memory>
#include <string>

#include <hsa/core/internal/designformat.h>

namespace hsa::core {

inline constexpr const char* kDesignFormat = "hsa-design/1";

// Parses and checks a whole design; on failure answers null and one message
// "file:line:column: json.path: what".
std::unique_ptr<DesignFile> ParseDesign(const std::string& text, const std::string& path, std::string& error);
std::unique_ptr<DesignFile> LoadDesignFile(const std::string& path, std::string& error);
// Canonical text: keys in the documented order, two-space indentation, shortest round-trip numbers.
std::string SerializeDesign(const DesignFile& file);
// Writes to the file's path through a temporary name and a rename.
bool SaveDesignFile(DesignFile& file, std::string& error);

// One element (and its components) from / to its design-file form (shared-cell definitions).
KCElementDescr* ElementFromJson(const ojson& element, std::string& error);
ojson ElementToJson(const KCElementDescr* element);
// As ElementToJson, moving out the payload values no other element shares: the element is left
// fit only for freeing.
ojson TakeElementJson(KCElementDescr* element);

}  // namespace hsa::core
