// The recovery state of a recoverable export (made by the first recovery call
// of an export, freed with the model): four files beside the output file that
// let the next export to the same file resume or skip the model it crashed in.
#pragma once

#include <string>

struct VNTarquenModel;
class RoseDesign;

class CrashRecoveryRecord {
 public:
  // Longest recovery path and recorded name, in characters.
  static constexpr size_t TEXT_CHARS = 254;
  enum Answer : int { kNormal = 0, kResume = 1, kSkip = 2 };

  // Reads IFC_EXPORT_RECOVERY; with recovery on, empties the trace file and
  // asks whether to resume after a crash. Without it no file is touched.
  explicit CrashRecoveryRecord(VNTarquenModel* owner);
  // Removes the four files (with recovery on).
  ~CrashRecoveryRecord();
  CrashRecoveryRecord(const CrashRecoveryRecord&) = delete;
  CrashRecoveryRecord& operator=(const CrashRecoveryRecord&) = delete;

  // Whether the plug-in exports this model.
  bool BeginModel(int modelIndex, const wchar_t* fileName, const wchar_t* modelName);
  void FinishStep();
  bool Enabled() const { return m_enabled; }
  // False after a resume or skip that could not restore its data set, or whose model never
  // came (message 195): the file would lack the models before it.
  bool ReadyToSave();
  int Answer() const { return m_answer; }

  void AskUser();
  // False when there is no crash file.
  bool ReadCrashFile();
  void WriteCrashFile();
  void WriteState();
  // False when the state file or the data-set copy could not be read.
  bool RestoreState();
  void Trace(const std::wstring& entry);

 private:
  // The data-set copy and the state file can both be read; the copy is kept for the restore.
  bool RecoveryReadable();
  void DropCopy();

  VNTarquenModel* m_owner;
  bool m_enabled = false;
  bool m_failed = false;
  std::wstring m_crashPath, m_copyPath, m_statePath, m_tracePath;
  int m_inProgress = 0;
  int m_stepCount = -1;
  int m_modelIndex = -1;
  std::wstring m_modelName, m_fileName;
  std::wstring m_trace;  // the trace file's text
  int m_answer = kNormal;
  RoseDesign* m_copy = nullptr;  // read when the question was put, until the restore
};
