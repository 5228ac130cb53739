#pragma once
// The host's priority of a shown message.

namespace Corvane::PlxPlatform {

enum class OutputMessagePriority : int {
    Error = 10,
    Warning = 11,
    Info = 12,
    Alert = 17,  // an error that also opens a modal message box
};

}  // namespace Corvane::PlxPlatform
