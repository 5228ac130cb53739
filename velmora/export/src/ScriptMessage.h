#pragma once
// Messages of the property export. They are the messages of the mapping that
// gave the property, so they take the script's way to the log: one place, so
// that the mapping's location and the script's call stack can be added to
// every one of them.

#include <zephrin/MessageOut.h>

template <class... A>
void ScriptMessage_Show(Corvane::PlxPlatform::OutputMessagePriority priority, const wchar_t* details, int id,
                        const A&... args) {
  Corvane::IFC::CMessageOut::Show(priority, details, id, args...);
}
