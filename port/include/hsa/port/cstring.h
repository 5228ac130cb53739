// CString and CStringList stand-ins. Text is UTF-32 wchar_t; every position
// and length (GetLength, GetAt, Left, Mid, Right, Find, ReverseFind, Delete,
// Insert) counts UTF-16 units as on the host. GetAt/operator[] answer the
// UTF-16 unit (a surrogate for a character above U+FFFF); a position inside
// such a character is rounded down to its start. Out-of-range positions are
// clamped, never a crash.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

#include "hsa/port/format.h"
#include "hsa/port/types.h"

class CString {
 public:
  CString() = default;
  CString(const wchar_t* s) : s_(s ? s : L"") {}
  CString(const wchar_t* s, int length);
  CString(const char* utf8);  // narrow text is UTF-8
  CString(wchar_t c, int repeat = 1);
  CString(std::wstring s) : s_(std::move(s)) {}
  CString(std::wstring_view s) : s_(s) {}

  template <class... A>
  void Format(const wchar_t* fmt, const A&... a) {
    s_ = pw::FormatW(fmt, a...);
  }
  void FormatV(const wchar_t* fmt, va_list ap) { s_ = pw::VFormatW(fmt, ap); }
  template <class... A>
  void AppendFormat(const wchar_t* fmt, const A&... a) {
    s_ += pw::FormatW(fmt, a...);
  }

  int GetLength() const;  // UTF-16 units
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  wchar_t GetAt(int index) const;  // 0 when out of range
  void SetAt(int index, wchar_t c);
  // Any integer index (a template, so it never competes with the built-in
  // subscript through the pointer conversion).
  template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
  wchar_t operator[](I index) const {
    if constexpr (std::is_signed_v<I>) {
      if (index < 0) return L'\0';
    }
    return static_cast<unsigned long long>(index) > 0x7FFFFFFFull ? L'\0' : GetAt(static_cast<int>(index));
  }

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  int Find(wchar_t c, int start = 0) const;
  int Find(const wchar_t* sub, int start = 0) const;
  int ReverseFind(wchar_t c) const;
  int FindOneOf(const wchar_t* chars) const;
  int Replace(wchar_t from, wchar_t to);
  int Replace(const wchar_t* from, const wchar_t* to);
  int Remove(wchar_t c);
  int Insert(int index, wchar_t c);
  int Insert(int index, const wchar_t* text);
  int Delete(int index, int count = 1);

  // Blanks are the C locale's (space, \t \n \v \f \r).
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim(wchar_t c);
  CString& TrimLeft(wchar_t c);
  CString& TrimRight(wchar_t c);
  CString& Trim(const wchar_t* chars);
  CString& TrimLeft(const wchar_t* chars);
  CString& TrimRight(const wchar_t* chars);
  CString& MakeLower();  // ASCII letters only
  CString& MakeUpper();
  CString& MakeReverse();

  // <0, 0, >0: code-unit order; CompareNoCase folds ASCII letters.
  int Compare(const wchar_t* other) const;
  int CompareNoCase(const wchar_t* other) const;

  // The buffer holds at least minLength characters plus a terminator; after
  // writing, ReleaseBuffer(-1) takes the text up to the first terminator,
  // ReleaseBuffer(n) keeps n wchar_t elements.
  wchar_t* GetBuffer(int minLength = 0);
  wchar_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  const wchar_t* GetString() const { return s_.c_str(); }
  operator const wchar_t*() const { return s_.c_str(); }
  const std::wstring& str() const { return s_; }
  std::wstring& str() { return s_; }

  CString& operator=(const wchar_t* s) {
    s_ = s ? s : L"";
    return *this;
  }
  CString& operator=(const char* utf8) { return *this = CString(utf8); }
  CString& operator=(wchar_t c) {
    s_.assign(1, c);
    return *this;
  }
  CString& operator=(const std::wstring& s) {
    s_ = s;
    return *this;
  }
  CString& operator+=(const CString& s) {
    s_ += s.s_;
    return *this;
  }
  CString& operator+=(const wchar_t* s) {
    if (s) s_ += s;
    return *this;
  }
  CString& operator+=(const std::wstring& s) {
    s_ += s;
    return *this;
  }
  // A low surrogate following a high one joins it into one character, so
  // copying GetAt() units one by one rebuilds the text.
  CString& operator+=(wchar_t c);

  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const wchar_t* b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const wchar_t* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString& a, wchar_t b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(wchar_t a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }

  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.s_ == (b ? b : L""); }
  friend bool operator==(const wchar_t* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
  friend bool operator!=(const wchar_t* a, const CString& b) { return !(b == a); }
  // Code-unit order, so CString works as an ordered-map key.
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b.s_.c_str()) < 0; }
  friend bool operator>(const CString& a, const CString& b) { return b < a; }
  friend bool operator<=(const CString& a, const CString& b) { return !(b < a); }
  friend bool operator>=(const CString& a, const CString& b) { return !(a < b); }

 private:
  std::wstring s_;
};

// MFC list position: opaque; null ends an iteration.
struct __POSITION;
using POSITION = __POSITION*;

class CStringList {
 public:
  CStringList() = default;
  ~CStringList() { RemoveAll(); }
  CStringList(const CStringList&) = delete;  // as MFC: lists are not copied
  CStringList& operator=(const CStringList&) = delete;

  POSITION AddHead(const CString& s);
  POSITION AddTail(const CString& s);
  void AddTail(const CStringList& other);

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  // Answers the element at pos and moves pos to the next (null at the end).
  CString& GetNext(POSITION& pos);
  const CString& GetNext(POSITION& pos) const;
  CString& GetPrev(POSITION& pos);
  const CString& GetPrev(POSITION& pos) const;
  CString& GetAt(POSITION pos);
  const CString& GetAt(POSITION pos) const;
  void SetAt(POSITION pos, const CString& s);
  void RemoveAt(POSITION pos);
  POSITION InsertBefore(POSITION pos, const CString& s);
  POSITION InsertAfter(POSITION pos, const CString& s);

  CString& GetHead();
  const CString& GetHead() const;
  CString& GetTail();
  const CString& GetTail() const;
  CString RemoveHead();
  CString RemoveTail();

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  void RemoveAll();
  // Exact (case-sensitive) match from startAfter's successor (or the head).
  POSITION Find(const wchar_t* value, POSITION startAfter = nullptr) const;
  POSITION FindIndex(int index) const;

 private:
  // Positions must stay valid while other elements come and go, so the list
  // keeps its own nodes. A null position or an empty list never crashes: the
  // accessors then answer an empty string.
  struct Node;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};
