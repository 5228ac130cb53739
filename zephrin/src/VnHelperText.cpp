// Texts cut to a fixed length, each cut reported.
#include <zephrin/LogMsg.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include <hsa/port/format.h>
#include <hsa/port/text.h>

namespace {

// Counts the cut with LogMsg_NoteCut before showing the warning. A null field or owner is shown as
// "Text" or "an element".
void ReportCut(const wchar_t* field, const wchar_t* owner, std::size_t limit, const wchar_t* unit) {
  LogMsg_NoteCut();
  Corvane::IFC::CMessageOut::Show(Corvane::IFC::OutputMessagePriority::Warning, MSG_TEXT,
                                  pw::FormatW(L"%ls of %ls cut to %d %ls", field ? field : L"Text",
                                              owner ? owner : L"an element", static_cast<int>(limit), unit));
}

}  // namespace

std::wstring vnhelper_CutText(std::wstring_view text, std::size_t units, const wchar_t* field, const wchar_t* owner) {
  // The index returned for the unit count is where the copy ends. Only an index before the end
  // counts as a cut.
  const std::size_t keep = pw::CharIndexOfUtf16(text, units);
  if (keep < text.size()) ReportCut(field, owner, units, L"characters");
  return std::wstring(text.substr(0, keep));
}

bool vnhelper_CopyCutText(wchar_t* out, std::size_t units, const wchar_t* text, const wchar_t* field,
                          const wchar_t* owner) {
  const bool cut = pw::CopyTruncUtf16(out, units, text);
  // The reported limit is one less than units. The units > 0 test keeps units - 1 from wrapping
  // around.
  if (cut && units > 0) ReportCut(field, owner, units - 1, L"characters");
  return cut;
}

std::string vnhelper_CutUtf8(std::string_view text, std::size_t bytes, const wchar_t* field, const wchar_t* owner) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t keep = bytes;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;  // never inside a character
  ReportCut(field, owner, bytes, L"bytes");
  return std::string(text.substr(0, keep));
}

std::string vnhelper_CutUtf8Chars(std::string_view text, std::size_t chars, const wchar_t* field,
                                  const wchar_t* owner) {
  std::size_t seen = 0;
  // Counts only lead bytes. The character whose number equals chars is where the cut falls. For
  // example, "aéb" with chars = 2 cuts at the b (index 3), giving "aé". With chars = 0, any
  // non-empty text becomes empty.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen++ == chars) {
      ReportCut(field, owner, chars, L"characters");
      return std::string(text.substr(0, at));
    }
  }
  return std::string(text);
}
