/*
 * Finds element positions in a model that pass a set of filters, and answers selection queries. A
 * criteria object collects a model and its filters, and each scan walks the model's elements in
 * position order from the stored resume position, filling the caller's buffer with the positions
 * of non-deleted elements that pass. When the buffer fills, the next passing position is stored so
 * that a resumed scan continues there. The selection queries look for element ids in the active
 * design's session "selection" array.
 */
#include <hsa/core/element.h>

#include <algorithm>
#include <vector>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>

using namespace hsa::core;

struct HsaScanCriteria {
  PlxModelRef* model = nullptr;
  bool graphicOnly = false;  // drawn elements
  bool graphicSection = false;
  uint32_t stopPos = UINT32_MAX;
  bool propertiesTest = false;
  uint32_t propValue = 0, propMask = 0;
  std::vector<int> types;
  bool cellNameTest = false;
  std::string cellName;
  // A finished scan sets this to UINT32_MAX, so a resumed scan after completion returns nothing.
  uint32_t resumePos = 0;  // first position not yet returned
};

HsaScanCriteria* hsaScanCriteria_create() { return new HsaScanCriteria; }
void hsaScanCriteria_free(HsaScanCriteria* c) { delete c; }

StatusInt hsaScanCriteria_setModel(HsaScanCriteria* c, PlxModelRef* model) {
  if (!c || !model) return HSA_ERROR;
  c->model = model;
  // Changing the model restarts the scan from position 0.
  c->resumePos = 0;
  return HSA_SUCCESS;
}

StatusInt hsaScanCriteria_setReturnType(HsaScanCriteria* c, int returnType, int, int) {
  // The two trailing arguments are ignored.
  if (!c || returnType != 1) return HSA_ERROR;  // positions are the only kind returned
  return HSA_SUCCESS;
}

StatusInt hsaScanCriteria_setDrawnElements(HsaScanCriteria* c) {
  if (!c) return HSA_ERROR;
  c->graphicOnly = true;
  return HSA_SUCCESS;
}

StatusInt hsaScanCriteria_setStopFilePos(HsaScanCriteria* c, uint32_t position) {
  if (!c) return HSA_ERROR;
  c->stopPos = position;
  return HSA_SUCCESS;
}

StatusInt hsaScanCriteria_setModelSections(HsaScanCriteria* c, int sections) {
  if (!c) return HSA_ERROR;
  // Only bit 4 of the sections value is read, and it turns on the same graphic-only filter as
  // drawn elements.
  c->graphicSection = (sections & 4) != 0;  // the graphic section
  return HSA_SUCCESS;
}

StatusInt hsaScanCriteria_setPropertiesTest(HsaScanCriteria* c, uint32_t value, uint32_t mask) {
  if (!c) return HSA_ERROR;
  c->propertiesTest = true;
  c->propValue = value;
  c->propMask = mask;
  return HSA_SUCCESS;
}

StatusInt hsaScanCriteria_setElementTypeTest(HsaScanCriteria* c, const int* types, int n) {
  if (!c || n < 0 || (n > 0 && !types)) return HSA_ERROR;
  // Replaces the whole list, so n == 0 clears it and switches the type test off.
  c->types.assign(types, types + n);
  return HSA_SUCCESS;
}

StatusInt hsaScanCriteria_setCellNameTest(HsaScanCriteria* c, const wchar_t* name) {
  if (!c) return HSA_ERROR;
  // A null name switches the test off, while an empty name matches only cells whose name is empty.
  c->cellNameTest = name != nullptr;
  c->cellName = name ? Utf8(name) : std::string();
  return HSA_SUCCESS;
}

// The filters apply in order: graphic, properties under mask, type list, then cell name, which
// requires element type 2 and a string "name" in the data equal to the wanted name.
static bool Passes(const HsaScanCriteria& c, const ElementRefBase& e) {
  const KCElement& el = e.descr->el;
  if ((c.graphicOnly || c.graphicSection) && !(el.properties & HSA_PROP_GRAPHIC)) return false;
  if (c.propertiesTest && (el.properties & c.propMask) != c.propValue) return false;
  if (!c.types.empty() && std::find(c.types.begin(), c.types.end(), el.type) == c.types.end()) return false;
  if (c.cellNameTest) {
    const ojson* data = Data(el);
    if (el.type != 2 || !data) return false;
    auto it = data->find("name");
    if (it == data->end() || !it->is_string() || it->get<std::string>() != c.cellName) return false;
  }
  return true;
}

// sizeInOut is the buffer capacity on entry and the count written on return. With capacity 2 and
// passing positions 10, 20 and 30, the first call returns 10 and 20 with HSA_SCAN_MORE and resume
// position 30, and a resumed call then returns 30 with success. Exactly capacity matches return
// success, because MORE is only reported when another passing element is found.
StatusInt hsaScanCriteria_scan(HsaScanCriteria* c, uint32_t* buffer, int* sizeInOut, bool resume) {
  if (!c || !buffer || !sizeInOut || *sizeInOut < 1) return HSA_ERROR;
  Model* m = AsModel(c->model);
  if (!m) {
    *sizeInOut = 0;
    return HSA_ERROR;
  }
  if (!resume) c->resumePos = 0;
  const int cap = *sizeInOut;
  int n = 0;
  // A binary search that relies on the model's elements being sorted by position.
  auto it = std::lower_bound(m->elements.begin(), m->elements.end(), c->resumePos,
                             [](const std::unique_ptr<ElementRefBase>& e, uint32_t p) { return e->pos < p; });
  for (; it != m->elements.end(); ++it) {
    const ElementRefBase& e = **it;
    // The stop position is exclusive.
    if (e.pos >= c->stopPos) break;
    if (e.deleted || !Passes(*c, e)) continue;
    if (n == cap) {
      c->resumePos = e.pos;
      *sizeInOut = n;
      return HSA_SCAN_MORE;
    }
    buffer[n++] = e.pos;
  }
  c->resumePos = UINT32_MAX;
  *sizeInOut = n;
  return HSA_SUCCESS;
}

bool hsaSelect_isActive() {
  auto& a = H().active;
  // Only the presence of the "selection" key counts, even when its array is empty.
  return a && a->session.contains("selection");
}

bool hsaSelect_isElementSelected(uint32_t position, PlxModelRef* model) {
  auto& a = H().active;
  Model* m = AsModel(model);
  if (!a || !m || !a->session.contains("selection")) return false;
  ElementRefBase* e = m->FindPos(position);
  if (!e) return false;
  // Only unsigned-integer entries are compared with the element's id; entries of any other kind
  // are skipped.
  for (const auto& id : a->session["selection"])
    if (id.is_number_unsigned() && id.get<uint64_t>() == e->id) return true;
  return false;
}
