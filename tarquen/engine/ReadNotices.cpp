/*
 * Names items of the file being read once each, and tracks on each thread which product is being
 * read. Show keys every notice on a thread-local set of message and entity-number pairs tied to
 * one design; a notice for another design, or ReadNotices_forget, empties it. ProductReading
 * objects nest as a stack through the thread-local Reading pointer, each restoring the one before
 * it when destroyed, and ProductReading_current turns a product shape held there into its product.
 */
#include "engine/ReadNotices.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "ifc2x3/IfcProduct.h"

namespace {

struct Shown {
  RoseDesign* design = nullptr;
  std::set<std::pair<int, unsigned long>> items;  // message, instance number
};

Shown& ShownSoFar() {
  // One per thread, so readers on different threads neither share nor reset each other's record of
  // what was named.
  thread_local Shown shown;
  return shown;
}

RoseObject*& Reading() {
  thread_local RoseObject* reading = nullptr;
  return reading;
}

// "#<entity number> <class>".
std::wstring Named(RoseObject* object) {
  return L"#" + std::to_wstring(object->EntityId()) + L" " + pw::FromUtf8(object->Domain()->Name());
}

void Show(RoseObject* item, int message, RoseObject* part, Corvane::PlxPlatform::OutputMessagePriority priority) {
  if (!item) return;
  Shown& shown = ShownSoFar();
  // Another design is another file; the same address may come back for a later file, which is why
  // opening a file forgets too.
  if (item->Design() != shown.design) {
    shown.design = item->Design();
    shown.items.clear();
  }
  // Keyed by message as well as entity number: an item can be named under two messages, but under
  // each only once, and a repeat returns before any text is built.
  if (!shown.items.emplace(message, static_cast<unsigned long>(item->EntityId())).second) return;
  std::wstring name = Named(item);
  if (part && part != item) name += L" of " + Named(part);
  Corvane::IFC::CMessageOut::Show(priority, message, name.c_str());
}

}  // namespace

void ReadNotices_forget() { ShownSoFar() = Shown{}; }

void ItemLeftOut_show(RoseObject* item, int message, RoseObject* part) {
  Show(item, message, part, Corvane::PlxPlatform::OutputMessagePriority::Warning);
}

void ItemFailed_show(RoseObject* item, int message, RoseObject* part) {
  Show(item, message, part, Corvane::PlxPlatform::OutputMessagePriority::Error);
}

void GlobalIdReplaced_show(RoseObject* entity, const char* given, const char* fresh) {
  if (!entity || !rose_cast<ifc2x3::IfcProduct>(entity)) return;
  Corvane::IFC::CMessageOut::Show(Corvane::PlxPlatform::OutputMessagePriority::Warning, MSG_GLOBAL_ID_REPLACED,
                                  Named(entity).c_str(), pw::FromUtf8(given ? given : "").c_str(),
                                  pw::FromUtf8(fresh ? fresh : "").c_str());
}

ProductReading::ProductReading(RoseObject* productOrShape) : m_previous(Reading()) {
  // A null argument keeps the enclosing reading current; the destructor still restores m_previous,
  // so the stack stays balanced.
  if (productOrShape) Reading() = productOrShape;
}

ProductReading::~ProductReading() { Reading() = m_previous; }

RoseObject* ProductReading_current() {
  RoseObject* reading = Reading();
  if (!reading || rose_cast<ifc2x3::IfcProduct>(reading)) return reading;
  // A product shape gives one product.
  const std::vector<RoseObject*> products = reading->UsedIn(ifc2x3::IfcProduct::Domain(), "Representation");
  // Of several products using the shape, the first in the list is named.
  return products.empty() ? nullptr : products.front();
}
