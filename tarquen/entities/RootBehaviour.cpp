// Base bodies of the added operations of IfcRoot and IfcObject, and the
// release of owned added members.
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>

#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>

#include "engine/CurrentModel.h"
#include "engine/ElementQuantities.h"
#include "engine/Model.h"
#include "engine/ScriptMapping.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcRoot.h"

void HostIdList_release(vnidlist* ids) { hsaVNIdList_free(&ids); }

void CatalogList_release(ListModel* list) { hsaListModel_destroy(list); }
void BrepList_release(vnbreplist* breps) { hsaVNBrepList_free(&breps); }

void ElementQuantities_release(ElementQuantities* monitor) { delete monitor; }

namespace ifc2x3 {

VNTarquenResult IfcRoot::SetFromListModel(ListModel* properties) {
  return SetFromListModelWithType(properties, nullptr);
}

VNTarquenResult IfcRoot::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  const CurrentModelContext* context = CurrentModelContext_get();
  // Only an object stands for the host element of the call.
  KCElementDescr* element = rose_cast<IfcObject>(this) ? context->element : nullptr;
  if (context->model && context->model->scriptMapping)
    context->model->scriptMapping->ExportEntity(this, type, properties, element);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcRoot::GetHashKey(IfcHashKey* out) {
  if (!out) return VNTarquen_FAILURE;
  *out = IfcHashKey{};
  return VNTarquen_SUCCESS;
}

namespace {
// The block the last type step was done with: every opening asks for a type, and a 4 KB block
// made and freed each time costs more than the rest of the request.
thread_local std::unique_ptr<RequestedTypeBlock> t_spareRequestedType;
}  // namespace

void IfcObject::DropRequestedType() {
  if (!m_requestedType) return;
  t_spareRequestedType.reset(m_requestedType);
  m_requestedType = nullptr;
}

void IfcObject::SetRequestedType(const wchar_t* typeClass, const wchar_t* predefinedType) {
  if (!typeClass || !*typeClass) return;
  if (!m_requestedType)
    m_requestedType = t_spareRequestedType ? t_spareRequestedType.release() : new RequestedTypeBlock;
  // At most 511 characters and the end (the rest of the block is never read).
  const auto copy = [](wchar_t(&out)[512], const wchar_t* text) {
    const size_t n = std::min(std::wcslen(text), std::size(out) - 1);
    std::wmemcpy(out, text, n);
    out[n] = L'\0';
  };
  copy(m_requestedType->typeClass, typeClass);
  copy(m_requestedType->predefinedType, predefinedType ? predefinedType : L"");
}

}  // namespace ifc2x3
