#pragma once
// Files and folders that a process killed before it removed them leaves behind carry their owner
// in their names, so that a later process removes those whose owner has ended and no others.
//
// The owner tag is "<pid>-<start time>-<place>-": the start time (clock ticks since boot) tells the
// owner from a later process that took its pid; the place (eight hex digits, a digest of the
// system's boot and the pid namespace) tells a name made here from one made on another machine
// sharing the folder, or in another container, whose owner cannot be seen from here: such a name
// is never taken for one whose owner ended.
#include <cstddef>
#include <string>
#include <string_view>

namespace hsa {

// This process's tag; empty when it cannot tell its own start time or place (what it makes then
// carries no owner, and it removes nothing of others).
std::string OwnerTag();
// The tag of the process `pid` that started at `start`, at this place.
std::string OwnerTagOf(long pid, unsigned long long start);
// Whether `text` is an owner tag followed by exactly `rest` more characters, whose owner has ended
// here. False for any other text and whenever it cannot be told (another place, a process that
// exists but cannot be read).
bool OwnerHasEnded(std::string_view text, std::size_t rest);

}  // namespace hsa
