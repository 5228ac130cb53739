// Material names read back on import: a material's name without its family
// part, and the names of a layer set joined into one string.
#include "entities/MaterialNames.h"

#include <string>

#include <hsa/framework/ids.h>
#include <velmora/step/StepCodec.h>

#include "ifc2x3/IfcMaterial.h"
#include "ifc2x3/IfcMaterialLayer.h"
#include "ifc2x3/IfcMaterialLayerSet.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialSelect.h"

namespace {

// The name after the first ":-:" (family and material written together), else the whole name.
std::wstring MaterialName(const char* stored) {
  const std::wstring name = wcs2ifc_Decode(stored ? stored : "", CP_UTF8);
  const size_t separator = name.find(L":-:");
  return separator == std::wstring::npos ? name : name.substr(separator + 3);
}

}  // namespace

namespace ifc2x3 {

VNTarquenResult IfcMaterial::GetNames(vnwstringlist** out) {
  if (!out) return VNTarquen_FAILURE;
  const char* name = isset_Name() ? Name() : nullptr;
  if (!name || !*name) return VNTarquen_SUCCESS;
  return hsaVNWStringList_constructFromWideCharString(out, MaterialName(name).c_str()) == 0 ? VNTarquen_SUCCESS
                                                                                            : VNTarquen_FAILURE;
}

VNTarquenResult IfcMaterialLayerSet::GetMaterialNames(vnwstringlist** out) {
  if (!out) return VNTarquen_FAILURE;
  const auto layers = MaterialLayers();
  if (layers.empty()) return VNTarquen_SUCCESS;
  // One string: each layer's material name followed by a blank.
  std::wstring joined;
  if (*out && hsaVNWStringList_getFirst(*out)) joined = hsaVNWStringList_getFirst(*out);
  for (size_t i = 0; i < layers.size(); ++i) {
    IfcMaterial* material = layers[i] ? layers[i]->Material() : nullptr;
    const char* name = material && material->isset_Name() ? material->Name() : nullptr;
    if (name && *name) joined.append(MaterialName(name)).append(L" ");
  }
  hsaVNWStringList_free(out);
  return hsaVNWStringList_constructFromWideCharString(out, joined.c_str()) == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcMaterialLayerSetUsage::GetMaterialNames(vnwstringlist** out) {
  IfcMaterialLayerSet* set = ForLayerSet();
  return set ? set->GetMaterialNames(out) : VNTarquen_FAILURE;
}

}  // namespace ifc2x3

VNTarquenResult IfcMaterialSelect_getMaterialNames(const ifc2x3::IfcMaterialSelect& select, vnwstringlist** out) {
  if (auto* usage = select._IfcMaterialLayerSetUsage()) return usage->GetMaterialNames(out);
  if (auto* material = select._IfcMaterial()) return material->GetNames(out);
  return VNTarquen_SUCCESS;
}
