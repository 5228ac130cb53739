// Shared elements of an import become instances of one shared cell per key.
#include <orlund/ImportContext.h>
#include <orlund/ImportTrees.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>

#include <hsa/core/cell.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/framework/labels.h>

namespace {

constexpr wchar_t kSharedPrefix[] = L"#IFC#";
constexpr size_t kSharedPrefixLength = 5;

// The whole tail as a signed 64-bit number.
bool ParseKey(const wchar_t* text, int64_t* key) {
  wchar_t* end = nullptr;
  errno = 0;
  const long long value = std::wcstoll(text, &end, 10);
  if (end == text || *end != 0 || errno == ERANGE) return false;
  *key = value;
  return true;
}

struct LabelHolder {
  vnlabel* label = nullptr;
  ~LabelHolder() { hsaVNLabel_free(&label); }
};

}  // namespace

int VNIfcImporter_makeSharedCell(VNIfcImportSettings* settings, KCElementDescr** chain, PlxModelRef* model,
                                 const Transform* transform) {
  if (!settings || !chain || !*chain || (*chain)->el.type != HSA_CELL_HEADER_ELM) return HSA_ERROR;
  KCElementDescr* element = *chain;
  wchar_t name[512] = {};
  int64_t key = 0;
  if (hsaCell_getName(element, name, 512) != HSA_SUCCESS ||
      std::wcsncmp(name, kSharedPrefix, kSharedPrefixLength) != 0 || !ParseKey(name + kSharedPrefixLength, &key))
    return HSA_ERROR;
  const VNIfcSharedElementRecord* record = VNIfcElementTree_find(settings->elementTree, key);
  if (!record) return HSA_ERROR;
  const std::wstring sharedName = std::wstring(kSharedPrefix) + (name + kSharedPrefixLength);

  const Transform placement = transform ? *transform : Transform::Identity();
  Transform translation, rotation;
  if (hsaVNCell_buildMatrices(element, &translation, &rotation) != HSA_SUCCESS) return HSA_ERROR;
  const DPoint3d origin{translation.form3d[0][3], translation.form3d[1][3], translation.form3d[2][3]};
  RotMatrix matrix;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) matrix.form3d[r][c] = rotation.form3d[r][c];
  KCElementDescr* instance = nullptr;
  if (hsaVNSharedCell_create(&instance, sharedName.c_str(), &origin, &matrix, nullptr, model) != HSA_SUCCESS)
    return HSA_ERROR;
  // The instance stands on the product's level: the export leaves out what lies on no displayed level.
  instance->el.level = element->el.level;
  LabelHolder label;
  const bool hasLabel = hsaVNLabel_getFromElement(&label.label, element) == HSA_SUCCESS;
  if (hasLabel) hsaVNLabel_setOnElement(label.label, instance);

  // A frame stands where its placement puts it relative to the first product of that key.
  Transform relative = Transform::Identity();
  if (hasLabel && hsaVNLabel_isFrameType(label.label)) {
    Transform inverse;
    if (!inverse.InverseOf(record->placement)) {
      hsaElmdscr_freeAll(&instance);
      return HSA_ERROR;
    }
    relative = placement * inverse;
    hsaElmdscr_transform(instance, &relative);
  }

  if (hsaSharedCell_findDefinition(model, sharedName.c_str()) == 0) {
    // The definition holds the element in the instance's own coordinates: the host expands an
    // instance by its origin and matrix (after the relative transform for a frame).
    Transform cell, toLocal, fromRelative;
    if (hsaElmdscr_extractCellTMatrix(&cell, element) != HSA_SUCCESS || !toLocal.InverseOf(cell) ||
        !fromRelative.InverseOf(relative)) {
      hsaElmdscr_freeAll(&instance);
      return HSA_ERROR;
    }
    KCElementDescr* rest = element->next;
    element->next = nullptr;
    KCElementDescr* copy = nullptr;
    const StatusInt copied = hsaElmdscr_duplicate(&copy, element);
    element->next = rest;
    if (copied != HSA_SUCCESS) {
      hsaElmdscr_freeAll(&instance);
      return HSA_ERROR;
    }
    const Transform local = toLocal * fromRelative;
    hsaElmdscr_transform(copy, &local);
    KCElementDescr* definition = nullptr;
    if (hsaSharedCell_createDefinition(&definition, sharedName.c_str(), copy, nullptr, model) != HSA_SUCCESS) {
      hsaElmdscr_freeAll(&instance);
      return HSA_ERROR;
    }
    // The model keeps the definition; its cell is not drawn.
    hsaElmdscr_freeAll(&definition);
  }

  instance->next = element->next;
  element->next = nullptr;
  hsaElmdscr_freeAll(&element);
  *chain = instance;
  return HSA_SUCCESS;
}
