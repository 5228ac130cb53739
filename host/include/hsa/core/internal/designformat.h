#pragma once
// The design-file format lives in the design module, above the core. It plugs its reader and
// writer in here when the library loads, so that the core can open references and work files and
// keep shared-cell definitions without depending on the module that reads them.
#include <memory>
#include <string>
#include <string_view>

#include <hsa/core/internal/state.h>

namespace hsa::core {

struct DesignFormat {
  // A whole design from its file; null with one message "file:line:column: json.path: what".
  std::unique_ptr<DesignFile> (*load)(const std::string& path, std::string& error) = nullptr;
  // Writes to the file's path through a temporary name and a rename.
  bool (*save)(DesignFile& file, std::string& error) = nullptr;
  // One element (and its components) from / to its design-file form.
  KCElementDescr* (*elementFromJson)(const ojson& element, std::string& error) = nullptr;
  ojson (*elementToJson)(const KCElementDescr* element) = nullptr;
  // Any JSON text, which a NUL follows, into `doc` as ojson::parse reads it; false where it cannot
  // tell (the caller then parses the text itself, also for the message of a text that is no JSON).
  bool (*readJson)(std::string_view text, ojson& doc) = nullptr;
};

void RegisterDesignFormat(const DesignFormat& format);
const DesignFormat& TheDesignFormat();

// An empty design (one model "Default", metres with 1000 UOR, millimetre master unit).
std::unique_ptr<DesignFile> NewDesign(const std::wstring& path);
// Makes `file` the active design (calls the new-design-file callbacks with reason 1).
void ActivateDesign(std::unique_ptr<DesignFile> file);

}  // namespace hsa::core
