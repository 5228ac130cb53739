#include "engine/ImportRefusals.h"

#include <algorithm>

#include <hsa/framework/ids.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <tarquen/TarquenApi.h>

#include "engine/ImportCurrent.h"
#include "ifc2x3/IfcMaterialDefinitionRepresentation.h"
#include "ifc2x3/IfcProduct.h"

namespace {

// The getters of one product run on one thread, one product after the other.
std::vector<std::wstring>& Notes() {
  thread_local std::vector<std::wstring> notes;
  return notes;
}

}  // namespace

void ImportRefusal_note(const RoseObject* item, const std::wstring& why) {
  std::wstring text;
  if (item) text = L"#" + std::to_wstring(item->EntityId()) + L" " + pw::FromUtf8(item->Domain()->Name()) + L": ";
  text += why;
  std::vector<std::wstring>& notes = Notes();
  // Each getter that reads the same item meets the same fault.
  if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.push_back(std::move(text));
}

std::vector<std::wstring> ImportRefusal_take() {
  std::vector<std::wstring> taken;
  taken.swap(Notes());
  return taken;
}

VNTarquenResult VNTarquenModel_takeRefusals(VNTarquenModel* model, vnwstringlist** reasons) {
  if (reasons) *reasons = nullptr;
  const std::vector<std::wstring> notes = ImportRefusal_take();
  if (!model) return VNTarquen_FAILURE;
  if (!reasons || notes.empty()) return VNTarquen_SUCCESS;
  if (hsaVNWStringList_constructFromWideCharString(reasons, notes.front().c_str()) != 0) return VNTarquen_FAILURE;
  for (size_t i = 1; i < notes.size(); ++i) hsaVNWStringList_append(*reasons, notes[i].c_str());
  return VNTarquen_SUCCESS;
}

bool VNTarquenModel_hasRepresentation(VNTarquenModel* model, void** iterator) {
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  // Set also when its reference could not be resolved: the file gave the product a shape.
  if (!product || !product->isset_Representation()) return false;
  RoseObject* given = product->RoseObject::GetObject("Representation");
  if (given && !rose_resolve(given))
    ImportRefusal_note(product, L"its Representation #" + std::to_wstring(given->EntityId()) + L" is not in the file");
  // The schema lets a product's representation be a material's definition, which no reader takes.
  else if (rose_cast<ifc2x3::IfcMaterialDefinitionRepresentation>(given))
    ImportRefusal_note(product, L"its Representation #" + std::to_wstring(given->EntityId()) +
                                    L" IfcMaterialDefinitionRepresentation is a material's, which holds no shape");
  return true;
}
