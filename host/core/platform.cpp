/*
 * Connects the platform's configuration, element-handle and handler classes to the host's element
 * store. An ElementHandle owns a private copy of one element descriptor, which it copies on
 * construction and assignment and frees on destruction, and it also keeps the ref and model that
 * the copy came from. GetHandler chooses one of three file-static handlers from the element's
 * graphic property and an "extended" flag in its JSON data. GetHandlerId reads a major number from
 * the data's "handler" key, and each configuration read is journalled before the host's cfg lookup
 * answers it.
 */
#include <hsa/core/cfg.h>
#include <hsa/platform.h>

#include <cmath>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>

using namespace hsa::core;

namespace Corvane::PlxPlatform {

// The level is journalled but plays no part in the lookup.
StatusInt ConfigurationManager::GetVariable(WString& value, const wchar_t* name, int level) {
  hsa::TheJournal().Add(hsa::JournalRecord("cfg").Text("name", name).Num("level", level));
  return hsaSystem_getCfgVar(value, name);
}

void DisplayHandler::GetElemDisplayParams(const ElementHandle& element, ElemDisplayParams& params) const {
  const KCElementDescr* d = element.GetElementDescrCP();
  // Only the low four bits of the element class reach the display params, so class 0x23 gives 3; a
  // handle without a descriptor gets 0.
  params = ElemDisplayParams(d ? (d->el.elementClass & 0x0f) : 0);
}

namespace {
DisplayHandler g_display;
Handler g_plain;
// The graphic and extended handlers share the one display handler, while g_plain is left as a
// default-constructed Handler.
Handler g_graphic = [] {
  Handler h;
  h.m_display = &g_display;
  return h;
}();
ExtendedElementHandler g_extended = [] {
  ExtendedElementHandler h;
  h.m_display = &g_display;
  h.m_extended = true;
  return h;
}();

// True only when the element's data has a "flags" member holding the given flag as a string entry;
// non-string entries are skipped, and a null descriptor or missing data gives false.
bool Flagged(const KCElementDescr* d, const char* flag) {
  const ojson* data = d ? Data(d->el) : nullptr;
  if (!data || !data->contains("flags")) return false;
  for (const auto& f : (*data)["flags"])
    if (f.is_string() && f.get<std::string>() == flag) return true;
  return false;
}
}  // namespace

// The copied descriptor is stamped with the model passed in, falling back to the ref's own model,
// and the handle takes the same model; a null ref or a ref without a descriptor copies nothing.
ElementHandle::ElementHandle(ElementRefBase* ref, PlxModelRef* model) : m_ref(ref), m_model(model) {
  if (ref && ref->descr) {
    m_descr = CopyOne(ref->descr);
    m_descr->modelRef = model ? model : ref->model;
    if (!m_model) m_model = ref->model;
  }
}

// The two bool arguments are not used; ref and model are both taken from the descriptor itself.
ElementHandle::ElementHandle(const KCElementDescr* descr, bool, bool) {
  if (!descr) return;
  m_descr = CopyOne(descr);
  m_ref = descr->elementRef;
  m_model = descr->modelRef;
}

ElementHandle::~ElementHandle() { FreeChain(m_descr); }

ElementHandle::ElementHandle(const ElementHandle& o)
    : m_descr(CopyOne(o.m_descr)), m_ref(o.m_ref), m_model(o.m_model) {}

ElementHandle& ElementHandle::operator=(const ElementHandle& o) {
  // Without this check, self-assignment would free the descriptor chain before copying it.
  if (this != &o) {
    FreeChain(m_descr);
    m_descr = CopyOne(o.m_descr);
    m_ref = o.m_ref;
    m_model = o.m_model;
  }
  return *this;
}

uint64_t ElementHandle::GetElementId() const { return m_descr ? m_descr->el.id : 0; }

// The range is rounded outward, with lows floored and highs ceiled, so a low x of 1.5 and a high x
// of 3.2 give 1 and 4; no descriptor, a null array or an empty range is an error.
StatusInt ElementHandle::GetIndexRange(int64_t range[6]) const {
  if (!m_descr || !range) return HSA_ERROR;
  const DRange3d r = ElementRange(m_descr);
  if (r.IsEmpty()) return HSA_ERROR;
  range[0] = static_cast<int64_t>(std::floor(r.low.x));
  range[1] = static_cast<int64_t>(std::floor(r.low.y));
  range[2] = static_cast<int64_t>(std::floor(r.low.z));
  range[3] = static_cast<int64_t>(std::ceil(r.high.x));
  range[4] = static_cast<int64_t>(std::ceil(r.high.y));
  range[5] = static_cast<int64_t>(std::ceil(r.high.z));
  return HSA_SUCCESS;
}

Handler& ElementHandle::GetHandler() const {
  // The graphic property is tested first, so an "extended" flag on a non-graphic element still
  // yields the plain handler.
  if (!m_descr || !(m_descr->el.properties & HSA_PROP_GRAPHIC)) return g_plain;
  if (Flagged(m_descr, "extended")) return g_extended;
  return g_graphic;
}

uint32_t ElementHandlerManager::GetHandlerId(const ElementHandle& element) {
  return GetHandlerId(element.GetElementDescrCP());
}

// The major number goes into the upper 16 bits: the default 1 gives 65536, and "handler": 3 gives
// 196608; a missing or non-integer value keeps the default.
uint32_t ElementHandlerManager::GetHandlerId(const KCElementDescr* d) {
  const ojson* data = d ? Data(d->el) : nullptr;
  uint32_t major = 1;
  if (data && data->contains("handler") && (*data)["handler"].is_number_integer())
    major = (*data)["handler"].get<uint32_t>();
  return major << 16;
}

}  // namespace Corvane::PlxPlatform
