#pragma once
// Reporting interface of the setting-file search and the mapping editing:
// a caller can take the texts instead of the message service.

#include <zephrin/Priority.h>

namespace Corvane::IFC {

class IUserMessage {
 public:
  virtual ~IUserMessage() = default;
  // details may be null.
  virtual void Show(Corvane::PlxPlatform::OutputMessagePriority priority, const wchar_t* text,
                    const wchar_t* details) = 0;
};

// Swallows every message.
class CNullMessage : public IUserMessage {
 public:
  void Show(Corvane::PlxPlatform::OutputMessagePriority, const wchar_t*, const wchar_t*) override {}
};

}  // namespace Corvane::IFC
