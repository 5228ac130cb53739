// The recovery state of a recoverable export; made by crash recovery only.
#pragma once

class CrashRecoveryRecord {
 public:
  CrashRecoveryRecord() = default;
};
