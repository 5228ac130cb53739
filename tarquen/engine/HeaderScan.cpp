// The schema a file declares, read from its header before an import without
// parsing STEP, and optionally a copy of the file in which every string's
// ISO 8859-1 escapes are rewritten as "\X\" escapes and code-page switches
// dropped.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr char kKeyword[] = "FILE_SCHEMA";
const size_t kKeywordLength = std::strlen(kKeyword);
// The caller's buffer holds 1,023 characters and the terminator.
constexpr size_t kTempPathChars = 1023;

class HeaderScan {
 public:
  HeaderScan() = default;
  HeaderScan(const HeaderScan&) = delete;
  HeaderScan& operator=(const HeaderScan&) = delete;
  ~HeaderScan() { Close(); }

  VNIFCSchemaEnum Open(const wchar_t* path, wchar_t* tempPathOut) {
    if (tempPathOut) {
      std::wstring temp;
      if (!MakeTempName(&temp)) {
        tempPathOut[0] = L'\0';
        CMessageOut::Show(Priority::Error, MSG_NO_TEMPORARY);
        return VNIFCSchema_NONE;
      }
      std::wcscpy(tempPathOut, temp.c_str());
      // The name was made with the file, owner-only, in our private folder:
      // it is opened again without following a link and without creating.
      const int fd = open(pw::NativePath(temp).c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
      m_copy = fd < 0 ? nullptr : fdopen(fd, "w");
      if (!m_copy) {
        if (fd >= 0) close(fd);
        CMessageOut::Show(Priority::Error, MSG_WRITE_FAILED, temp);
        return VNIFCSchema_NONE;
      }
    }
    const int fd = pw::OpenRegularFile(pw::NativePath(path));
    m_input = fd < 0 ? nullptr : fdopen(fd, "r");
    if (!m_input) {
      if (fd >= 0) close(fd);
      CMessageOut::Show(Priority::Error, MSG_READ_FAILED, std::wstring(path));
      return VNIFCSchema_NONE;
    }
    Run();
    // A copy cut short by a full disk would be imported as if it were whole.
    if (!Close() && tempPathOut) {
      CMessageOut::Show(Priority::Error, MSG_WRITE_FAILED, std::wstring(tempPathOut));
      return VNIFCSchema_NONE;
    }
    return m_schema;
  }

  // False when writing the copy failed.
  bool Close() {
    if (m_input) std::fclose(m_input);
    m_input = nullptr;
    bool written = true;
    if (m_copy) written = !std::ferror(m_copy) && std::fclose(m_copy) == 0;
    m_copy = nullptr;
    return written;
  }

 private:
  // A fresh file of our own, made at once with its name: never a name that
  // is tested first and opened afterwards.
  static bool MakeTempName(std::wstring* out) {
    if (!pw::CreateTempFile(L"VNDecode", L".ifc", out)) return false;
    if (out->size() < kTempPathChars) return true;
    std::remove(pw::NativePath(*out).c_str());
    return false;
  }

  void Run() {
    int c;
    while (m_input && (c = getc_unlocked(m_input)) != EOF) {
      if (m_copy) putc_unlocked(c, m_copy);
      if (c == '\'') {
        std::string text;
        const bool closed = ReadString(&text);
        if (m_matched == kKeywordLength) {
          DetectSchema(text);
          m_matched = kKeywordLength + 1;
        }
        if (m_copy) {
          WriteReencoded(text);
          if (closed) putc_unlocked('\'', m_copy);
        }
      } else {
        MatchKeyword(static_cast<char>(c));
      }
    }
  }

  void MatchKeyword(char c) {
    if (m_matched >= kKeywordLength) return;
    m_matched = c == kKeyword[m_matched] ? m_matched + 1 : 0;
  }

  // The content up to the closing apostrophe, a doubled apostrophe kept as
  // two; false when the input ended first.
  bool ReadString(std::string* text) {
    int c;
    while ((c = getc_unlocked(m_input)) != EOF) {
      if (c != '\'') {
        text->push_back(static_cast<char>(c));
        continue;
      }
      const int next = getc_unlocked(m_input);
      if (next != '\'') {
        if (next != EOF) ungetc(next, m_input);
        return true;
      }
      text->append("''");
    }
    return false;
  }

  void DetectSchema(const std::string& text) {
    static constexpr struct {
      const char* name;
      VNIFCSchemaEnum schema;
    } kSchemas[] = {{"IFC4", VNIFCSchema_IFC4},
                    {"IFC2X3", VNIFCSchema_IFC2X3},
                    {"IFC2X2", VNIFCSchema_IFC2X2},
                    {"IFC2X", VNIFCSchema_IFC2X}};
    m_schema = VNIFCSchema_NONE;
    for (const auto& known : kSchemas)
      if (text.find(known.name) != std::string::npos) {
        m_schema = known.schema;
        break;
      }
    if (m_schema == VNIFCSchema_NONE) {
      CMessageOut::Show(Priority::Error, MSG_UNKNOWN_SCHEMA, pw::FromUtf8OrLatin1(text));
      CloseInput();
    } else if (!m_copy) {
      CloseInput();
    }
  }

  void CloseInput() {
    if (m_input) std::fclose(m_input);
    m_input = nullptr;
  }

  void WriteReencoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
      if (text[i] != '\\' || i + 1 >= n) {
        putc_unlocked(text[i++], m_copy);
        continue;
      }
      const char kind = text[i + 1];
      if (kind == '\\') {  // an escaped backslash starts no directive
        putc_unlocked('\\', m_copy);
        putc_unlocked('\\', m_copy);
        i += 2;
      } else if (kind == 'S' && (i + 2 >= n || text[i + 2] == '\\')) {
        if (i + 3 >= n) return;
        const unsigned value = (static_cast<unsigned char>(text[i + 3]) + 128u) % 256u;
        std::fputs("\\X\\", m_copy);
        putc_unlocked(kHex[value >> 4], m_copy);
        putc_unlocked(kHex[value & 15], m_copy);
        i += 4;
      } else if (kind == 'P') {
        if (i + 3 >= n) return;
        i += 4;
      } else {
        putc_unlocked(text[i++], m_copy);
      }
    }
  }

  FILE* m_copy = nullptr;
  FILE* m_input = nullptr;
  VNIFCSchemaEnum m_schema = VNIFCSchema_NONE;
  size_t m_matched = 0;
};

}  // namespace

VNIFCSchemaEnum VNTarquenModel_preloadFile(wchar_t* path, wchar_t* tempPathOut) {
  if (!path) return VNIFCSchema_NONE;
  HeaderScan scan;
  return scan.Open(path, tempPathOut);
}
