#pragma once
// Numbered messages of every library: a catalogue text formatted printf-style,
// shown with a priority, tagged with the host element being worked on, and
// delivered to the open export log or else to the host's message centre.

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include <hsa/port/cstring.h>
#include <hsa/port/format.h>
#include <zephrin/Priority.h>

class PlxModelRef;
struct KCElementDescr;

namespace Corvane::IFC {

using OutputMessagePriority = Corvane::PlxPlatform::OutputMessagePriority;

// The element context of a message: a model (may be null) and element ids.
struct LogMsgElemSet {
  PlxModelRef* model = nullptr;
  std::vector<uint64_t> elementIds;

  LogMsgElemSet() = default;
  // An id of 0 leaves the list empty.
  LogMsgElemSet(uint64_t elementId, PlxModelRef* modelRef);
};

// Details text supplied by a caller outside the system.
class IMessageDetails {
 public:
  virtual ~IMessageDetails() = default;
  virtual void GetDetails(CString& out) = 0;
};

// Arguments are typed: a conversion that does not fit its argument is copied
// as it stands instead of reading garbage (the host's formatter). ShowV and
// FormatV take a va_list for callers that have one.
class CMessageOut {
 public:
  CMessageOut() = delete;
  CMessageOut& operator=(const CMessageOut&) { return *this; }
  CMessageOut& operator=(CMessageOut&&) { return *this; }

  template <class... A>
  static void Show(OutputMessagePriority priority, int id, const A&... args) {
    const std::array<pw::FmtArg, sizeof...(A)> packed{pw::detail::MakeFmtArg(args)...};
    ShowArgs(priority, nullptr, id, packed.data(), packed.size());
  }
  template <class... A>
  static void Show(OutputMessagePriority priority, const wchar_t* details, int id, const A&... args) {
    const std::array<pw::FmtArg, sizeof...(A)> packed{pw::detail::MakeFmtArg(args)...};
    ShowArgs(priority, details, id, packed.data(), packed.size());
  }
  // A null object gives an empty details text.
  template <class... A>
  static void Show(OutputMessagePriority priority, IMessageDetails* details, int id, const A&... args) {
    CString text;
    if (details) details->GetDetails(text);
    const std::array<pw::FmtArg, sizeof...(A)> packed{pw::detail::MakeFmtArg(args)...};
    ShowArgs(priority, text, id, packed.data(), packed.size());
  }
  static void ShowV(OutputMessagePriority priority, const wchar_t* details, int id, va_list args);
  static void ShowArgs(OutputMessagePriority priority, const wchar_t* details, int id, const pw::FmtArg* args,
                       std::size_t count);

  // Replaces out by the formatted catalogue text, without showing it.
  template <class... A>
  static void Format(CString& out, int id, const A&... args) {
    const std::array<pw::FmtArg, sizeof...(A)> packed{pw::detail::MakeFmtArg(args)...};
    FormatArgs(out, id, packed.data(), packed.size());
  }
  static void FormatV(CString& out, int id, va_list args);
  static void FormatArgs(CString& out, int id, const pw::FmtArg* args, std::size_t count);

  // Current-element stack: callers push and pop in pairs around one element.
  static void PushCurrentElement(uint64_t elementId, PlxModelRef* model);
  static void PushCurrentElement(const KCElementDescr* element);
  static void PopCurrentElement();
  static LogMsgElemSet* GetCurrentElement();
  static void AddToCurrentElementSet(uint64_t elementId);

  static void Init();
};

// Scope timer kept for outside callers; it writes nothing.
class CDebugTraceLifeTime {
 public:
  explicit CDebugTraceLifeTime(const char* name);
  CDebugTraceLifeTime(const CDebugTraceLifeTime& other) = default;
  CDebugTraceLifeTime& operator=(const CDebugTraceLifeTime& other);
  ~CDebugTraceLifeTime();

  const char* Name() const { return m_name; }
  std::clock_t Start() const { return m_start; }

 private:
  char m_name[80];
  std::clock_t m_start;
};

}  // namespace Corvane::IFC

// Diagnostic entry points kept for outside callers; only the memory query answers.
void DebugTrace_ShowTrace(const char* format, ...);
void DebugTrace_PrintMyMemoryUsage();
void DebugTrace_ShowAssertion(const char* expression, const char* file, int line);
double DebugTrace_GetMyCurrentMemoryUsageMB();
