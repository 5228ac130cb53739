#include "engine/ReadNotices.h"

#include <set>
#include <string>
#include <utility>

#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <zephrin/MessageOut.h>

namespace {

struct Shown {
  RoseDesign* design = nullptr;
  std::set<std::pair<int, unsigned long>> items;  // message, instance number
};

Shown& ShownSoFar() {
  thread_local Shown shown;
  return shown;
}

}  // namespace

void ReadNotices_forget() { ShownSoFar() = Shown{}; }

void ItemLeftOut_show(RoseObject* item, int message, RoseObject* part) {
  if (!item) return;
  Shown& shown = ShownSoFar();
  // Another design is another file; the same address may come back for a later file, which is why
  // opening a file forgets too.
  if (item->Design() != shown.design) {
    shown.design = item->Design();
    shown.items.clear();
  }
  if (!shown.items.emplace(message, static_cast<unsigned long>(item->EntityId())).second) return;
  const auto named = [](RoseObject* object) {
    return L"#" + std::to_wstring(object->EntityId()) + L" " + pw::FromUtf8(object->Domain()->Name());
  };
  std::wstring name = named(item);
  if (part && part != item) name += L" of " + named(part);
  Corvane::IFC::CMessageOut::Show(Corvane::PlxPlatform::OutputMessagePriority::Warning, message, name.c_str());
}
