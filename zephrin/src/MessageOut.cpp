/*
 * Turns message ids into log entries: each id's catalogue text is formatted with the caller's
 * arguments and handed to LogMsg_Add, together with the element set on top of the stack kept by
 * State. Show and Format each come in a va_list form and an argument-array form that differ only
 * in the formatter used. An id without catalogue text yields a placeholder naming the id, and its
 * arguments go unused. Pushes and pops must pair, because the stack depth decides which set
 * GetCurrentElement returns. Popped sets stay allocated for reuse by later pushes. The debug trace
 * functions do nothing except report process memory.
 */
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include <zephrin/LogMsg.h>

#include <cstring>

#include <hsa/core/element.h>
#include <hsa/port/format.h>
#include <hsa/port/system.h>

#include "MessageCatalogue.h"
#include "State.h"

namespace Corvane::IFC {

namespace {

// Message 170 is tagged so that log readers can tell loaded setting files apart.

CString MissingText(int id) {
  CString text;
  text.Format(L"ERROR RESOURCE IDS %d\n", id);
  return text;
}

// The raw catalogue text is the category; the formatted one the brief text.
void Deliver(OutputMessagePriority priority, const wchar_t* details, int id, const wchar_t* raw, const CString& brief) {
  // The category is the unformatted catalogue text, or the placeholder when there is none.
  CString category = raw ? CString(raw) : MissingText(id);
  // The prefix goes on the category only; the brief text stays as formatted.
  if (id == MSG_LOAD_SETTING_FILE) category = L"!!!!" + category;
  // The current set is null when nothing is pushed.
  LogMsg_Add(priority, category, id, brief, details, CMessageOut::GetCurrentElement());
}

// The set pushed next, emptied: one kept from an earlier push where there is one.
LogMsgElemSet& PushElementSet(PlxModelRef* model) {
  State::ElementSets& stack = State::ElementStack();
  // `depth` counts live sets, while `sets` may hold more from earlier pushes. Push, push, pop,
  // push reuses the second object and the vector stays at two.
  if (stack.depth == stack.sets.size()) stack.sets.push_back(std::make_unique<LogMsgElemSet>());
  LogMsgElemSet& set = *stack.sets[stack.depth++];
  set.model = model;
  // A reused set is cleared so that ids from its earlier use do not appear in new messages.
  set.elementIds.clear();
  return set;
}

}  // namespace

LogMsgElemSet::LogMsgElemSet(uint64_t elementId, PlxModelRef* modelRef) : model(modelRef) {
  // An id of 0 means no element, giving an empty set.
  if (elementId != 0) elementIds.push_back(elementId);
}

void CMessageOut::ShowV(OutputMessagePriority priority, const wchar_t* details, int id, va_list args) {
  const wchar_t* raw = MessageCatalogue_Find(id);
  Deliver(priority, details, id, raw, raw ? CString(pw::VFormatW(raw, args)) : MissingText(id));
}

void CMessageOut::ShowArgs(OutputMessagePriority priority, const wchar_t* details, int id, const pw::FmtArg* args,
                           std::size_t count) {
  const wchar_t* raw = MessageCatalogue_Find(id);
  Deliver(priority, details, id, raw, raw ? CString(pw::FormatWArgs(raw, args, count)) : MissingText(id));
}

void CMessageOut::FormatV(CString& out, int id, va_list args) {
  const wchar_t* raw = MessageCatalogue_Find(id);
  out = raw ? CString(pw::VFormatW(raw, args)) : MissingText(id);
}

void CMessageOut::FormatArgs(CString& out, int id, const pw::FmtArg* args, std::size_t count) {
  const wchar_t* raw = MessageCatalogue_Find(id);
  out = raw ? CString(pw::FormatWArgs(raw, args, count)) : MissingText(id);
}

void CMessageOut::PushCurrentElement(uint64_t elementId, PlxModelRef* model) {
  LogMsgElemSet& set = PushElementSet(model);
  if (elementId != 0) set.elementIds.push_back(elementId);
}

void CMessageOut::PushCurrentElement(const KCElementDescr* element) {
  // A null element still pushes an empty set, so the matching pop is still needed.
  LogMsgElemSet& set = PushElementSet(element ? element->modelRef : nullptr);
  if (element && element->el.id != 0) set.elementIds.push_back(element->el.id);
}

void CMessageOut::PopCurrentElement() {
  State::ElementSets& stack = State::ElementStack();
  // A pop without a push is ignored.
  if (stack.depth > 0) --stack.depth;
}

LogMsgElemSet* CMessageOut::GetCurrentElement() {
  const State::ElementSets& stack = State::ElementStack();
  // The set is owned through a unique_ptr, so the pointer survives later pushes. Its contents
  // change, however, once a pop and a push reuse it.
  return stack.depth == 0 ? nullptr : stack.sets[stack.depth - 1].get();
}

void CMessageOut::AddToCurrentElementSet(uint64_t elementId) {
  if (LogMsgElemSet* top = GetCurrentElement()) top->elementIds.push_back(elementId);
}

void CMessageOut::Init() {}

CDebugTraceLifeTime::CDebugTraceLifeTime(const char* name) : m_start(std::clock()) {
  // The name is cut to the buffer's size and always terminated. A null name gives an empty one.
  std::strncpy(m_name, name ? name : "", sizeof m_name - 1);
  m_name[sizeof m_name - 1] = '\0';
}

CDebugTraceLifeTime& CDebugTraceLifeTime::operator=(const CDebugTraceLifeTime& other) {
  // The whole buffer is copied, including bytes after the terminator.
  std::memcpy(m_name, other.m_name, sizeof m_name);
  m_start = other.m_start;
  return *this;
}

CDebugTraceLifeTime::~CDebugTraceLifeTime() {
  // The elapsed time was only ever written to a debugger; nothing to write here.
  (void)std::clock();
}

}  // namespace Corvane::IFC

void DebugTrace_ShowTrace(const char*, ...) {}
void DebugTrace_PrintMyMemoryUsage() {}
void DebugTrace_ShowAssertion(const char*, const char*, int) {}

double DebugTrace_GetMyCurrentMemoryUsageMB() { return pw::ProcessMemoryMB(); }
