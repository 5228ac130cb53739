#pragma once
// The message centre's priorities as the host's scoped type (the values of HSA_MSG_* in output.h).
namespace Corvane::PlxPlatform {

enum class OutputMessagePriority : int {
  Error = 10,
  Warning = 11,
  Info = 12,
  Alert = 17,  // an error that also opens a modal message box
};

}  // namespace Corvane::PlxPlatform
