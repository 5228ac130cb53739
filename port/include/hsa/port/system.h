// Clock, process memory, random numbers and the process list. The clock can
// be fixed by the host's test session so that logs and journals repeat.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

// Fixes the clock: Now() answers `now` and TickMs() answers `tickMs`, both
// advanced only by AdvanceClock. ResetClock returns to the real clock.
void SetClock(std::time_t now, std::uint64_t tickMs = 0);
void AdvanceClock(std::uint64_t ms);
void ResetClock();
bool ClockIsFixed();

std::time_t Now();       // seconds since 1970 (time)
std::uint64_t TickMs();  // milliseconds of a monotonic clock (GetTickCount)

// asctime in the C locale without the line feed: "Www Mmm dd hh:mm:ss yyyy"
// (local time of t; day of month padded with a blank as asctime does).
std::wstring AscTime(std::time_t t);
// wcsftime in the C locale of the host's runtime for the local time of t:
// %a %A %b %B %c (= "%m/%d/%y %H:%M:%S") %d %H %I %j %m %M %p %S %U %w %W %x
// ("%m/%d/%y") %X ("%H:%M:%S") %y %Y %Z %%; other conversions copied.
std::wstring FormatTime(std::wstring_view fmt, std::time_t t);

// Resident memory of this process in MB (1 MB = 1,048,576 bytes), from
// /proc/self/statm; 0.0 when unknown.
double ProcessMemoryMB();

// A non-negative pseudo-random int from getrandom. Callers that name files
// with it still create them exclusively.
int RandomInt();

// True when a process with this name runs: /proc/*/comm and the base name of
// /proc/*/exe, ignoring ASCII case. Tests replace the list with
// SetRunningProcesses; ClearRunningProcesses returns to /proc.
bool IsProcessRunning(std::wstring_view name);
void SetRunningProcesses(std::vector<std::wstring> names);
void ClearRunningProcesses();

}  // namespace pw
