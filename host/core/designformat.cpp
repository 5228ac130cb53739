/*
 * Holds one process-wide DesignFormat, made up of a reader, a writer, JSON-to-element and
 * element-to-JSON functions, in a function-local static. Until RegisterDesignFormat replaces it,
 * reading, writing and elementFromJson fail with "no design-file format", and elementToJson yields
 * null JSON. NewDesign builds an in-memory design with one default model.
 */
#include <hsa/core/internal/designformat.h>

namespace hsa::core {

namespace {
DesignFormat& Format() {
  // Until the design module registers itself nothing can be read or written.
  static DesignFormat format{[](const std::string&, std::string& error) -> std::unique_ptr<DesignFile> {
                               error = "no design-file format";
                               return nullptr;
                             },
                             [](DesignFile&, std::string& error) {
                               error = "no design-file format";
                               return false;
                             },
                             [](const ojson&, std::string& error) -> KCElementDescr* {
                               error = "no design-file format";
                               return nullptr;
                             },
                             [](const KCElementDescr*) { return ojson(); }};
  return format;
}
}  // namespace

// Copies the given functions over the static; references already returned by TheDesignFormat see
// them from then on.
void RegisterDesignFormat(const DesignFormat& format) { Format() = format; }
const DesignFormat& TheDesignFormat() { return Format(); }

// The model, fileObj and document all point back to the DesignFile, and the returned unique_ptr
// owns the models. Those back-pointers are therefore valid only while the returned object lives
// and is not moved out of its allocation.
std::unique_ptr<DesignFile> NewDesign(const std::wstring& path) {
  auto f = std::make_unique<DesignFile>();
  f->path = path;
  auto m = std::make_unique<Model>();
  m->file = f.get();
  m->name = L"Default";
  m->hasUnits = true;
  m->masterUnit = 2125;
  m->storageUnit = 2075;
  m->uorPerStorage = 1000;
  f->models.push_back(std::move(m));
  f->fileObj.owner = f.get();
  f->document.owner = f.get();
  f->moniker = std::make_unique<PlxBaseMoniker>(path);
  return f;
}

}  // namespace hsa::core
