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
// centre: a run that compares it before and after tells whether anything in it failed.
uint64_t LogMsg_FailureCount();
// Notes an element written without part of itself (its body), and the number of such notes since
// the process started: an export that wrote its file compares it before and after.
void LogMsg_NoteLoss();
uint64_t LogMsg_LossCount();
// Notes a text cut to the length its field allows, and the number of such notes since the process
// started: a run tells the user of its cuts, which its log lists.
void LogMsg_NoteCut();
uint64_t LogMsg_CutCount();
// Closes the log; batch 0 hands it to the optimiser add-in, otherwise the
// message centre names it. With a failure text, the run failed: the message
// centre shows that text as an error naming the log instead, in both modes.
void LogMsg_Close(int batch, const wchar_t* failure = nullptr);
