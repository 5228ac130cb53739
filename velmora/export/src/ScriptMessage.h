#pragma once
// Messages of the property export. They are the messages of the mapping that
// gave the property, so they take the script's way to the log: through the
// run context of the export's script, which adds the mapping's location and
// the script's call stack; outside an export straight to the message output.

#include <velmora/script/MapScript.h>
#include <zephrin/MessageOut.h>

template <class... A>
void ScriptMessage_Show(Corvane::PlxPlatform::OutputMessagePriority priority, const wchar_t* details, int id,
                        const A&... args) {
  if (CMapRunContext* run = MapRunContext_Current())
    run->ShowMessage(priority, details, id, args...);
  else
    Corvane::IFC::CMessageOut::Show(priority, details, id, args...);
}
