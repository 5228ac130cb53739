/*
 * Writes and reads a text block that ties each product's GlobalId to a key for its host element.
 * Dump writes a header with the count, then one line per product that has both an element and a
 * GlobalId. Read matches each line to a product by GlobalId, resolves the key's attachment path to
 * a model through ModelAt, and looks up the element by id.
 */
#include "engine/HostElements.h"

#include <cwchar>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "engine/MechanicalConnections.h"
#include "ifc2x3/IfcProduct.h"

using Corvane::CvConsole;

namespace {

// Read parses only up to the count, so this prefix must stay as it is.
constexpr const wchar_t* kHeader = L"** Host elements %d (GlobalID element@model) **\n";
constexpr int kLineChars = 1024;

// The model the attachment ids name, from the master model down; null when one is gone.
PlxModelRef* ModelAt(const std::vector<uint64_t>& attachments) {
  // Each id goes one level down, among the current model's references, to the one with that
  // attachment id; an empty list gives the active model.
  PlxModelRef* model = hsaModelRef_getActive();
  for (const uint64_t id : attachments) {
    HsaModelRefIterator* iterator = nullptr;
    if (!model || hsaModelRefIterator_create(&iterator, model, HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS)
      return nullptr;
    PlxModelRef* next = nullptr;
    while (PlxModelRef* ref = hsaModelRefIterator_getNext(iterator))
      if (hsaModelRef_getAttachmentID(ref) == id) {
        next = ref;
        break;
      }
    hsaModelRefIterator_free(&iterator);
    model = next;
  }
  return model;
}

}  // namespace

void HostElements_Dump(RoseDesign* design, FILE* stream) {
  if (!design || !stream) return;
  std::vector<std::pair<const char*, std::wstring>> lines;
  RoseCursor cursor(design, ifc2x3::IfcProduct::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* product = rose_cast<ifc2x3::IfcProduct>(object);
    // Products without an element or GlobalId are skipped, so the count matches the lines written.
    if (!product || !product->m_elementRef || !product->GlobalId()) continue;
    lines.emplace_back(product->GlobalId(), MechanicalConnections::EndText(MechanicalConnections::EndOf(
                                                product->m_elementRef, product->m_modelRef)));
  }
  CvConsole::FWPrintf(stream, kHeader, static_cast<int>(lines.size()));
  for (const auto& [globalId, key] : lines)
    CvConsole::FWPrintf(stream, L"%ls %ls\n", wcs2ifc_Decode(globalId, CP_UTF8).c_str(), key.c_str());
}

bool HostElements_Read(RoseDesign* design, FILE* stream) {
  wchar_t line[kLineChars];
  int count = 0;
  if (!design || !stream || !pw::Fgetws(line, kLineChars, stream) ||
      std::swscanf(line, L"** Host elements %d", &count) != 1)
    return false;
  std::unordered_map<std::string, ifc2x3::IfcProduct*> products;
  if (count > 0) {
    RoseCursor cursor(design, ifc2x3::IfcProduct::Domain());
    while (RoseObject* object = cursor.Next())
      if (auto* product = rose_cast<ifc2x3::IfcProduct>(object); product && product->GlobalId())
        products.try_emplace(product->GlobalId(), product);
  }
  // Each attachment path is resolved once; a null result is cached too, so a missing model is not
  // searched again.
  std::map<std::vector<uint64_t>, PlxModelRef*> models;
  for (int i = 0; i < count; ++i) {
    wchar_t globalId[256] = {}, text[kLineChars] = {};
    MechanicalConnections::End key;
    // A malformed line ends the read with false, and products already updated keep their elements.
    if (!pw::Fgetws(line, kLineChars, stream) || std::swscanf(line, L"%255ls %1023ls", globalId, text) != 2 ||
        !MechanicalConnections::ParseEnd(text, key))
      return false;
    const auto found = products.find(wcs2ifc_Utf8(globalId));
    // A line whose GlobalId matches no product is consumed and skipped.
    if (found == products.end()) continue;
    const auto [at, added] = models.try_emplace(key.model, nullptr);
    if (added) at->second = ModelAt(key.model);
    const HsaAssociation association{key.elementId, 0};
    KCElementDescr* element = nullptr;
    if (at->second && hsaAssoc_getElementDescr(&element, &association, at->second) == HSA_SUCCESS && element) {
      found->second->m_elementRef = element->elementRef;
      found->second->m_modelRef = at->second;
    }
    hsaElmdscr_freeAll(&element);
  }
  return true;
}
