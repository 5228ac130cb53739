#pragma once
// The export log: a UTF-8 file (LF line ends, no BOM) of message records
// beside the output file, open around one export; without it messages go to
// the host's message centre.

#include <cstdint>

#include <zephrin/MessageOut.h>

class PlxModelRef;

// Opens base + ".log" (an open log is closed first).
void LogMsg_Open(const wchar_t* base);
// One message; every pointer may be null.
void LogMsg_Add(Corvane::PlxPlatform::OutputMessagePriority priority, const wchar_t* category, long id,
                const wchar_t* brief, const wchar_t* details, Corvane::IFC::LogMsgElemSet* set);
// An element id of 0 logs without element set.
void LogMsg_Add(Corvane::PlxPlatform::OutputMessagePriority priority, const wchar_t* category, long id,
                const wchar_t* brief, const wchar_t* details, uint64_t elementId, PlxModelRef* model);
// The number of errors and alerts added since the process started, into a log or the message
// centre.
uint64_t LogMsg_FailureCount();
// One run of an import or export, from its making: it failed when an error or alert was added
// since, whether that changed the run's result or only told the user. An error is what lost or
// changed something the run was to make; what loses nothing is a warning.
class LogMsgRun {
 public:
  LogMsgRun() : m_failuresBefore(LogMsg_FailureCount()) {}
  bool Failed() const { return LogMsg_FailureCount() != m_failuresBefore; }

 private:
  uint64_t m_failuresBefore;
};
// Notes a text cut to the length its field allows, and the number of such notes since the process
// started: a run tells the user of its cuts, which its log lists.
void LogMsg_NoteCut();
uint64_t LogMsg_CutCount();
// Closes the log; batch 0 hands it to the optimiser add-in, otherwise the
// message centre names it. With a failure text, the run failed: the message
// centre shows that text as an error naming the log instead, in both modes.
void LogMsg_Close(int batch, const wchar_t* failure = nullptr);
