#pragma once
// Key-ins, command numbers, tasks, locate tool, application descriptors, callbacks.
#include <hsa/core/status.h>
#include <hsa/port/wstring.h>
#include <cstdint>
#include <string>
#include <vector>

using HsaCommandFunc = void (*)(const wchar_t* args);

struct HsaCommandNumber {
  HsaCommandFunc handler;
  uint64_t number;
};

// Registers the caller's commands; the table ends with {null, 0}. A number listed twice is an
// alias of the same handler.
HSA_HOST_API StatusInt hsaSystem_registerCommandNumbers(const HsaCommandNumber* table);
// Loads command table `tableId` (0 = first) of the caller's resource file: key-in words -> numbers.
HSA_HOST_API StatusInt hsaParse_loadCommandTable(int tableId);
// Queued: runs after the current command returns (or at once when no command is running).
HSA_HOST_API StatusInt hsaInput_sendKeyin(const wchar_t* text, int literal = 1, int inputSource = -1, int flags = 0);
// Runs before returning.
HSA_HOST_API StatusInt hsaInput_sendSynchronizedKeyin(const wchar_t* text, int literal = 1, int inputSource = -1,
                                                      int flags = 0);
// True when the text can stand between double quotes in a key-in: it holds no double quote and no
// control or line-separator character that would end the argument or the key-in. Null is false.
HSA_HOST_API bool hsaInput_isQuotableArgument(const wchar_t* text);
// 0 when a task of that name (ignoring case) is loaded.
HSA_HOST_API StatusInt hsaSystem_getTaskStatistics(void* stats, const wchar_t* taskName);

// Locate tool.
using HsaStateFunc = void (*)();
HSA_HOST_API StatusInt hsaLocate_init();
HSA_HOST_API StatusInt hsaState_startModifyCommand(HsaStateFunc reset, HsaStateFunc accept, void* = nullptr,
                                                   void* = nullptr, int = 0, int = 0, bool = false, int = 0);
HSA_HOST_API StatusInt hsaState_startDefaultCommand();
class PlxModelRef;
HSA_HOST_API PlxModelRef* hsaLocate_getModel();
HSA_HOST_API uint32_t hsaLocate_getFilePos();

// Application descriptors (no-op switch).
HSA_HOST_API void* hsaSystem_setCurrHsaDesc(void* desc);
HSA_HOST_API void* hsaSystem_getCurrHsaDesc();
HSA_HOST_API void* hsaVNSystem_getVarnelHsaDesc();

using HsaNewDesignFileFunc = void (*)(const wchar_t* fileName, int reason);

class HSA_HOST_API SystemCallback {
 public:
  // Called with reason 1 after a design file opens.
  static HsaNewDesignFileFunc SetNewDesignFileFunction(HsaNewDesignFileFunc function);
};

class HSA_HOST_API CvStringUtilities {
 public:
  // Splits at blanks; double quotes group (removed; "" inside is one quote); the last of `max`
  // takes the rest. Answers the count.
  static int ParseArguments(const wchar_t* text, WString* args, int max);
};
