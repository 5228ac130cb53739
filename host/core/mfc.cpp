/*
 * Answers message boxes and modal dialogs without showing a window: AfxMessageBox asks AnswerBox
 * with a default picked from its button set and keeps the reply within those buttons, and DoModal
 * records the request in the journal and reports IDCANCEL.
 */
#include <hsa/core/mfc.h>

#include <hsa/core/internal/state.h>

namespace hsa::core {
int AnswerBox(const char* source, int boxId, int iconCode, const wchar_t* text, int defaultAnswer);
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT) {
  const UINT buttons = type & 0xF;
  const int icon = static_cast<int>(type & 0xF0);
  if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) {
    int answer = hsa::core::AnswerBox("AfxMessageBox", 0, icon, text, IDNO);
    // A reply outside the box's buttons, such as IDCANCEL to a yes/no box, becomes IDNO.
    if (answer != IDYES && answer != IDNO && !(buttons == MB_YESNOCANCEL && answer == IDCANCEL)) answer = IDNO;
    return answer;
  }
  if (buttons == MB_OKCANCEL) {
    const int answer = hsa::core::AnswerBox("AfxMessageBox", 0, icon, text, IDCANCEL);
    return answer == IDOK ? IDOK : IDCANCEL;
  }
  hsa::core::AnswerBox("AfxMessageBox", 0, icon, text, IDOK);
  return IDOK;
}

long CDialog::DoModal() {
  hsa::TheJournal().Add(
      hsa::JournalRecord("dialog").Text("action", "doModal").Num("dialog", m_templateId).Num("answer", IDCANCEL));
  return IDCANCEL;
}
