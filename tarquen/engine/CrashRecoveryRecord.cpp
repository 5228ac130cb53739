// Crash recovery of an IFC2x3 export: at the start of each model the data set
// is saved beside the output with the spatial and quantity tables, and a crash
// file names the model; the next export to that file can restore them.
#include "engine/CrashRecoveryRecord.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/mfc.h>
#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/format.h>
#include <hsa/port/system.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/HostElements.h"
#include "engine/MechanicalConnections.h"
#include "engine/Model.h"
#include "engine/Paths.h"
#include "engine/PlacementContext.h"
#include "engine/ProjectUnits.h"
#include "engine/RepresentationContexts.h"
#include "engine/SavePassTexts.h"
#include "engine/SharedGeometryMap.h"
#include "engine/SiteStoreyQuantities.h"
#include "engine/SpatialStructureData.h"
#include "engine/SystemGroups.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcProject.h"

using Corvane::CvConsole;
using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr const wchar_t* VARIABLE = L"IFC_EXPORT_RECOVERY";
constexpr const wchar_t* STATE_HEADER =
    L"======== EXPORT STATE FOR CRASH RECOVERING (file format version Sep  9 2021)  =========\n";
constexpr int STATE_HEADER_CHARS = 255;
constexpr const wchar_t* COUNTERS = L"** Next instance number %llu, last record name %llu **\n";
constexpr size_t COUNT_CHARS = 78;
constexpr size_t TIME_CHARS = 127;
// The longest name a folder holds (UTF-8 bytes).
constexpr size_t NAME_BYTES = 255;

std::string Native(const std::wstring& path) { return pw::NativePath(path); }

void RemoveFile(const std::wstring& path) {
  if (!path.empty()) std::remove(Native(path).c_str());
}

// A regular file opened for reading; null otherwise (never blocks on a FIFO).
FILE* OpenForReading(const std::wstring& path) {
  const int fd = pw::OpenRegularFile(Native(path));
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "r");
  if (!file) ::close(fd);
  return file;
}

// The state file's header line (the tables follow it).
bool ReadStateHeader(FILE* file) {
  wchar_t line[STATE_HEADER_CHARS];
  return file && pw::Fgetws(line, STATE_HEADER_CHARS, file) && std::wcscmp(line, STATE_HEADER) == 0;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = text.find(L'\n', begin);
    lines.push_back(text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin));
    if (end == std::wstring::npos) break;
    begin = end + 1;
  }
  return lines;
}

std::wstring Cut(const std::wstring& text, size_t chars) { return text.size() > chars ? text.substr(0, chars) : text; }

// The header lists of the copy become those of the data set it replaces: the writer gives an
// empty list one empty text, which the export's own header texts would follow.
void TakeHeaderLists(RoseDesign* from, RoseDesign* to) {
  const std::pair<RoseObject* (RoseDesign::*)(), const char*> lists[] = {
      {&RoseDesign::HeaderDescription, "description"},
      {&RoseDesign::HeaderName, "author"},
      {&RoseDesign::HeaderName, "organization"}};
  for (const auto& [header, attribute] : lists) {
    RoseObject* source = (from->*header)();
    RoseObject* target = (to->*header)();
    RoseAggregate* list = target ? target->GetAggregate(attribute) : nullptr;
    if (!list) continue;
    while (list->Size() > 0) list->Remove(list->Size() - 1);
    if (const RoseAggregate* old = source ? source->GetAggregate(attribute) : nullptr)
      for (size_t i = 0; i < old->Size(); ++i) list->AppendString(old->GetString(i) ? old->GetString(i) : "");
  }
}

// The crash question: the dialog's own form is never shown while it has a text.
class CDlgCrashRecover : public CDialog {
 public:
  static constexpr UINT IDD = 101;
  CDlgCrashRecover() : CDialog(IDD) {}

  void SetCrashInfo(const wchar_t* modelName, const wchar_t* fileName, int defaultChoice) {
    CMessageOut::Format(m_text, MSG_CRASH_INFO, modelName, fileName);
    m_choice = defaultChoice;
  }
  long DoModal() override {
    if (m_text.IsEmpty()) return CDialog::DoModal();
    CString question;
    CMessageOut::Format(question, MSG_RESUME_QUESTION, static_cast<const wchar_t*>(m_text));
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) return IDOK;
    m_choice = 0;
    return IDCANCEL;
  }
  int Choice() const { return m_choice; }

 private:
  CString m_text;
  int m_choice = 0;
};

}  // namespace

CrashRecoveryRecord::CrashRecoveryRecord(VNTarquenModel* owner) : m_owner(owner) {
  std::wstring value;
  m_enabled = hsaSystem_getCfgVar(value, VARIABLE) == 0 && _wtoi(value.c_str()) != 0;
  const std::wstring output = JoinModelPath(owner->directory, owner->fileName);
  // The longest extension decides whether every recovery path fits, in the texts and as a name in
  // the folder.
  const size_t extension = 1 + std::wcslen(L"tmp_ifc");
  const std::wstring name = output.substr(output.find_last_of(L"/\\") + 1);
  const bool pathFits = output.size() + extension <= TEXT_CHARS;
  if (!pathFits || pw::ToUtf8(name).size() + extension > NAME_BYTES) {
    if (m_enabled)
      CMessageOut::Show(Priority::Warning, output.c_str(), MSG_TEXT,
                        pathFits ? pw::FormatW(L"The export of %s is not recoverable: recovery file names beside it "
                                               L"would be longer than %d bytes",
                                               output, static_cast<int>(NAME_BYTES))
                                 : pw::FormatW(L"The export of %s is not recoverable: recovery file paths beside it "
                                               L"would be longer than %d characters",
                                               output, static_cast<int>(TEXT_CHARS)));
    m_enabled = false;
    return;
  }
  m_crashPath = output + L".crash";
  m_copyPath = output + L".tmp_ifc";
  m_statePath = output + L".state";
  m_tracePath = output + L".trace";
  // Without recovery no file beside the output is touched: a file of those names is another's.
  if (!m_enabled) return;
  pw::WriteTextFile(m_tracePath, m_trace);
  AskUser();
}

CrashRecoveryRecord::~CrashRecoveryRecord() {
  DropCopy();
  if (!m_enabled) return;
  RemoveFile(m_crashPath);
  RemoveFile(m_copyPath);
  RemoveFile(m_statePath);
  RemoveFile(m_tracePath);
  CMessageOut::Show(Priority::Info, MSG_RECOVERABLE_MODE, VARIABLE);
}

void CrashRecoveryRecord::AskUser() {
  m_answer = kNormal;
  if (!ReadCrashFile() || !m_inProgress) return;
  // A resume or skip without its data set would give a file without the models before the recorded one.
  if (!RecoveryReadable()) return;
  CDlgCrashRecover dialog;
  dialog.SetCrashInfo(m_modelName.c_str(), m_fileName.c_str(), m_stepCount < 2 ? kResume : kSkip);
  dialog.DoModal();
  m_answer = dialog.Choice();
  if (m_answer == kNormal) DropCopy();
}

bool CrashRecoveryRecord::ReadCrashFile() {
  m_stepCount = 1;
  m_modelIndex = -1;
  m_modelName.clear();
  m_fileName.clear();
  m_inProgress = 0;
  std::wstring text;
  if (!pw::ReadTextFile(m_crashPath, &text)) return false;
  std::vector<std::wstring> lines = Lines(text);
  lines.resize(5);
  m_inProgress = Cut(lines[0], TEXT_CHARS).rfind(L"MODEL", 0) == 0 ? 1 : 0;
  m_stepCount = _wtoi(Cut(lines[1], COUNT_CHARS).c_str());
  m_modelIndex = _wtoi(Cut(lines[2], COUNT_CHARS).c_str());
  m_modelName = Cut(lines[3], TEXT_CHARS);
  m_fileName = Cut(lines[4], TEXT_CHARS);
  return true;
}

void CrashRecoveryRecord::WriteCrashFile() {
  pw::WriteTextFile(m_crashPath, pw::FormatW(L"%s\n%d\n%d\n%s\n%s\n", m_inProgress ? L"MODEL" : L"", m_stepCount,
                                             m_modelIndex, m_modelName, m_fileName));
}

void CrashRecoveryRecord::WriteState() {
  RoseDesign* design = m_owner->design;
  // Nothing waits across the copy: a resumed export has only what the copy holds.
  m_owner->mechanicalConnections->PlaceWaitingPorts();
  bool written = design && design->SaveAs(Native(m_copyPath));
  char* bytes = nullptr;
  size_t size = 0;
  if (FILE* stream = written ? open_memstream(&bytes, &size) : nullptr) {
    pw::Fputws(STATE_HEADER, stream);
    m_owner->spatialStructure->Dump(stream);
    m_owner->siteStoreyQuantities->Dump(stream);
    m_owner->systemGroups->Dump(stream);
    m_owner->mechanicalConnections->Dump(stream);
    SavePassTexts_Dump(design, stream);
    HostElements_Dump(design, stream);
    CvConsole::FWPrintf(stream, COUNTERS, static_cast<unsigned long long>(design->NextEntityId()),
                        static_cast<unsigned long long>(m_owner->lastRecordName));
    written = std::fclose(stream) == 0 && pw::WriteTextFile(m_statePath, pw::FromUtf8(std::string_view(bytes, size)));
  } else {
    written = false;
  }
  std::free(bytes);
  // A copy without its tables (or older than the crash file) must never be resumed from.
  if (!written) {
    RemoveFile(m_copyPath);
    RemoveFile(m_statePath);
  }
}

bool CrashRecoveryRecord::RecoveryReadable() {
  FILE* state = OpenForReading(m_statePath);
  const bool stateReadable = ReadStateHeader(state);
  if (state) std::fclose(state);
  if (!stateReadable) return false;
  DropCopy();
  VNTarquenParserClass_installClasses();
  m_copy = RoseDesign::Read(Native(m_copyPath));
  if (m_copy && m_copy->ErrorCount() == 0) return true;
  DropCopy();
  return false;
}

void CrashRecoveryRecord::DropCopy() {
  if (!m_copy) return;
  RoseInterface::Trash(m_copy);
  RoseInterface::EmptyTrash();
  m_copy = nullptr;
}

bool CrashRecoveryRecord::RestoreState() {
  FILE* state = OpenForReading(m_statePath);
  if (!ReadStateHeader(state) || !m_copy) {
    if (state) std::fclose(state);
    return false;
  }
  VNTarquenModel* model = m_owner;
  RoseDesign* restored = m_copy;
  m_copy = nullptr;
  if (RoseDesign* old = model->design) {
    // The materials made so far are found again by their instance numbers, kept by the copy.
    for (auto& [text, object] : model->materialKeys) object = object ? restored->FindById(object->EntityId()) : nullptr;
    old->CopySettingsTo(restored);
    TakeHeaderLists(old, restored);
    RoseInterface::Trash(old);
  }
  restored->MakeCurrent();
  model->design = restored;
  VNTarquenModel::RebuildGlobalIdTree(model);
  RoseInterface::EmptyTrash();
  model->ownerHistory = nullptr;
  RoseCursor histories(restored, ifc2x3::IfcOwnerHistory::Domain());
  if (RoseObject* first = histories.Next()) model->ownerHistory = rose_cast<ifc2x3::IfcOwnerHistory>(first);
  model->representationContexts->RebuildFromDesign();
  SharedGeometryMap_free(&model->sharedGeometry);
  model->sharedGeometry = SharedGeometryMap_construct();
  // The placements made before the crash are shared again, as an export that never stopped shares them.
  model->placementContext->Adopt(restored, CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()));
  model->spatialStructure->Read(state);
  // Read adds to the table: the entries of the discarded data set must go first.
  delete model->siteStoreyQuantities;
  model->siteStoreyQuantities = new SiteStoreyQuantities(model, model->spatialStructure);
  model->siteStoreyQuantities->Read(state);
  // The systems and connections that models walked before will still make at save.
  bool complete = model->systemGroups->Read(state) && model->mechanicalConnections->Read(state);
  SavePassTexts_Read(restored, state);
  // The passes before the save read the host elements of products made before the copy too.
  complete = complete && HostElements_Read(restored, state);
  // Numbers and GlobalId names of instances dropped before the copy stay used, as they are in an
  // export that never stopped.
  wchar_t line[STATE_HEADER_CHARS];
  unsigned long long nextEntityId = 0, lastRecordName = 0;
  complete = complete && pw::Fgetws(line, STATE_HEADER_CHARS, state) &&
             std::swscanf(line, COUNTERS, &nextEntityId, &lastRecordName) == 2;
  if (complete) {
    restored->ContinueEntityIdsFrom(nextEntityId);
    model->lastRecordName = lastRecordName;
  }
  std::fclose(state);
  ProjectUnits_Free(model->projectUnits);
  model->projectUnits = ProjectUnits_FindForProject(restored, model->spatialStructure->GetProject());
  return complete;
}

// The whole trace again, as every file beside the output is written: a few lines per model.
void CrashRecoveryRecord::Trace(const std::wstring& entry) {
  if (!m_enabled) return;
  m_trace.append(Cut(pw::FormatTime(L"%c: ", pw::Now()), TIME_CHARS)).append(entry).append(L"\n");
  pw::WriteTextFile(m_tracePath, m_trace);
}

bool CrashRecoveryRecord::BeginModel(int modelIndex, const wchar_t* fileName, const wchar_t* modelName) {
  if (!m_enabled) return true;
  if (m_failed) return false;
  if (m_answer != kNormal) {
    // The models before the recorded one are in the copy.
    if (!m_inProgress || modelIndex != m_modelIndex) return false;
    const bool resume = m_answer == kResume;
    m_answer = kNormal;
    if (!RestoreState()) {
      m_failed = true;
      CMessageOut::Show(Priority::Error, MSG_RECOVERY_FAILED);
      return false;
    }
    if (!resume) return false;
    ++m_stepCount;
  } else {
    m_modelIndex = modelIndex;
    m_inProgress = 1;
    m_stepCount = 1;
    m_modelName = Cut(modelName ? modelName : L"", TEXT_CHARS);
    m_fileName = Cut(fileName ? fileName : L"", TEXT_CHARS);
  }
  WriteState();
  WriteCrashFile();
  Trace(pw::FormatW(L"starting conversion model %d: %s, file %s", m_modelIndex, m_modelName, m_fileName));
  return true;
}

bool CrashRecoveryRecord::ReadyToSave() {
  if (m_answer != kNormal && !m_failed) {
    m_failed = true;
    CMessageOut::Show(Priority::Error, MSG_RECOVERY_FAILED);
  }
  return !m_failed;
}

void CrashRecoveryRecord::FinishStep() {
  if (!m_enabled) return;
  RemoveFile(m_crashPath);
  Trace(L"finish the step");
}

// --- the exported calls -------------------------------------------------------

namespace {

CrashRecoveryRecord* RecordOf(VNTarquenModel* model) {
  if (!model->crashRecovery) model->crashRecovery = new CrashRecoveryRecord(model);
  return model->crashRecovery;
}

}  // namespace

void CrashRecover_CheckMemoryUsage(const wchar_t*, bool, int) {}

bool CrashRecover_exportModel(VNTarquenModel* model, int modelIndex, const wchar_t* fileName,
                              const wchar_t* modelName) {
  if (!model || !model->open || !model->design) return true;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CurrentModelScope scope(model, nullptr);
  const bool walked = RecordOf(model)->BeginModel(modelIndex, fileName, modelName);
  if (!walked && model->spatialStructure) model->spatialStructure->SkipCurrentModel();
  return walked;
}

void CrashRecover_finishStep(VNTarquenModel* model) {
  if (!model || !model->open || !model->design) return;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CurrentModelScope scope(model, nullptr);
  RecordOf(model)->FinishStep();
}
