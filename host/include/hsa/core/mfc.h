#pragma once
// MFC message boxes and modal dialogs, answered without a screen (journalled as message boxes).
#include <hsa/core/status.h>
#include <hsa/port/app.h>

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Journalled with box id 0. MB_YESNO answers IDYES or IDNO from the queue, default IDNO;
// MB_OK answers IDOK.
HSA_HOST_API int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);

class HSA_HOST_API CDialog : public CCmdTarget {
 public:
  explicit CDialog(UINT templateId = 0) : m_templateId(templateId) {}
  // Never shown: journalled, answers IDCANCEL.
  virtual long DoModal();

 protected:
  UINT m_templateId;
};
