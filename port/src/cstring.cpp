/*
 * Implements CString over a std::wstring in which a character above 0xFFFF is one wchar_t element,
 * while every index and length the methods take or return is counted in UTF-16 code units. ToChar
 * and ToUnit convert between the two counts. They take a fast path, where units and elements
 * coincide, when no character lies above 0xFFFF. Methods that cut or search turn the caller's unit
 * position into an element index, work on s_, and convert any found index back. CStringList is a
 * doubly linked list that hands out node pointers as opaque POSITION values and answers a null
 * position with a shared empty string.
 */
#include "hsa/port/cstring.h"

#include <algorithm>
#include <cwchar>

#include "hsa/port/ctype.h"
#include "hsa/port/text.h"

namespace {

// Scans the whole string on each call, so every position conversion costs a linear pass. With no
// character above 0xFFFF, each element is exactly one UTF-16 unit.
bool HasAstral(const std::wstring& s) {
  for (wchar_t c : s)
    if (static_cast<char32_t>(c) > 0xFFFF) return true;
  return false;
}

// UTF-16 unit position -> wchar_t index (clamped, rounded down to a character).
std::size_t ToChar(const std::wstring& s, int unit) {
  // Negative units clamp to the start. Past the end, the fast path clamps to size(): unit 9 in a
  // 4-element string gives 4.
  if (unit <= 0) return 0;
  if (!HasAstral(s)) return std::min<std::size_t>(static_cast<std::size_t>(unit), s.size());
  return pw::CharIndexOfUtf16(s, static_cast<std::size_t>(unit));
}

int ToUnit(const std::wstring& s, std::size_t index) {
  // An npos from a failed search becomes -1, the not-found answer of the Find methods below.
  if (index == std::wstring::npos) return -1;
  if (!HasAstral(s)) return static_cast<int>(index);
  return static_cast<int>(pw::Utf16IndexOfChar(s, index));
}

bool IsBlank(wchar_t c) { return pw::IsSpace(c); }

// Copies both sides so that lowering for noCase leaves the operands untouched. A null b compares
// as empty. The raw result is folded to -1, 0 or 1, so a raw 7 becomes 1.
int CompareUnits(const std::wstring& a, const wchar_t* b, bool noCase) {
  std::wstring x = a;
  std::wstring y = b ? b : L"";
  if (noCase) {
    for (auto& c : x) c = pw::ToLower(c);
    for (auto& c : y) c = pw::ToLower(c);
  }
  const int r = pw::CompareUtf16(x, y);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

// A null pointer or a non-positive length leaves the string empty. Otherwise exactly length
// elements are copied, embedded NULs included.
CString::CString(const wchar_t* s, int length) {
  if (s && length > 0) s_.assign(s, static_cast<std::size_t>(length));
}

CString::CString(const char* utf8) {
  if (utf8) s_ = pw::FromUtf8OrLatin1(utf8);
}

CString::CString(wchar_t c, int repeat) {
  if (repeat > 0) s_.assign(static_cast<std::size_t>(repeat), c);
}

// Counts UTF-16 units, so a string holding one character above 0xFFFF reports 2 although s_ has
// one element.
int CString::GetLength() const { return static_cast<int>(pw::Utf16Length(s_)); }

// For a character above 0xFFFF, the surrogate halves are computed on the fly: 0x1F600 gives 0xD83D
// at its first unit and 0xDE00 at its second. Indexes outside the string give 0.
wchar_t CString::GetAt(int index) const {
  if (index < 0) return 0;
  if (!HasAstral(s_)) return static_cast<std::size_t>(index) < s_.size() ? s_[index] : 0;
  int unit = 0;
  for (wchar_t wc : s_) {
    const auto c = static_cast<char32_t>(wc);
    if (c > 0xFFFF) {
      if (unit == index) return static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      if (unit + 1 == index) return static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      unit += 2;
    } else {
      if (unit == index) return wc;
      ++unit;
    }
  }
  return 0;
}

// ToChar rounds down, so an index naming the low surrogate of a character above 0xFFFF overwrites
// that whole character.
void CString::SetAt(int index, wchar_t c) {
  if (index < 0 || index >= GetLength()) return;
  s_[ToChar(s_, index)] = c;
}

// ToChar's clamping makes a non-positive count give an empty string and a count past the length
// give the whole string.
CString CString::Left(int count) const { return CString(s_.substr(0, ToChar(s_, count))); }

CString CString::Mid(int first) const { return CString(s_.substr(ToChar(s_, first))); }

// The end is computed in long long and clamped to GetLength(), so first + count cannot overflow
// int. With first 2 and count INT_MAX on a 5-unit string, the cut ends at unit 5.
CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count <= 0) return CString();
  const std::size_t b = ToChar(s_, first);
  const std::size_t e = ToChar(s_, static_cast<int>(std::min<long long>(0LL + first + count, GetLength())));
  return CString(s_.substr(b, e > b ? e - b : 0));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  const int len = GetLength();
  if (count >= len) return *this;
  // Round up: a cut inside a character drops that whole character.
  const std::size_t b = ToChar(s_, len - count);
  // Take 'A' followed by one character above 0xFFFF (3 units) and call Right(1). Unit 2 maps to
  // element 1, whose unit position 1 is below 2. So start becomes 2 and the result is empty.
  const std::size_t start = ToUnit(s_, b) < len - count ? b + 1 : b;
  return CString(s_.substr(std::min(start, s_.size())));
}

// A start past the end clamps to size(); find then returns npos, which becomes -1.
int CString::Find(wchar_t c, int start) const {
  if (start < 0) start = 0;
  return ToUnit(s_, s_.find(c, ToChar(s_, start)));
}

int CString::Find(const wchar_t* sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  // An empty sub is found at start itself, provided start is at most the length.
  if (start > GetLength()) return -1;
  return ToUnit(s_, s_.find(sub, ToChar(s_, start)));
}

// Searches whole elements, so a surrogate value never matches half of a character above 0xFFFF.
int CString::ReverseFind(wchar_t c) const { return ToUnit(s_, s_.rfind(c)); }

int CString::FindOneOf(const wchar_t* chars) const {
  if (!chars || !*chars) return -1;
  return ToUnit(s_, s_.find_first_of(chars));
}

// Compares whole elements; the count returned is of characters replaced, not of units.
int CString::Replace(wchar_t from, wchar_t to) {
  int n = 0;
  for (auto& c : s_)
    if (c == from) c = to, ++n;
  return n;
}

// Builds the result in out and swaps it in only when something matched; otherwise s_ is untouched.
// The search resumes after each match, so matches never overlap: 'aaa' with from 'aa' and to 'b'
// gives 'ba' and returns 1.
int CString::Replace(const wchar_t* from, const wchar_t* to) {
  if (!from || !*from) return 0;
  const std::wstring f(from);
  const std::wstring t(to ? to : L"");
  std::wstring out;
  int n = 0;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s_.find(f, pos)) != std::wstring::npos; pos = hit + f.size()) {
    out.append(s_, pos, hit - pos);
    out += t;
    ++n;
  }
  if (n) {
    out.append(s_, pos, std::wstring::npos);
    s_.swap(out);
  }
  return n;
}

// Returns the number of elements removed, so a character above 0xFFFF counts once.
int CString::Remove(wchar_t c) {
  const auto old = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
  return static_cast<int>(old - s_.size());
}

// The index goes through ToChar, so out-of-range values clamp to the start or the end instead of
// throwing. The return is the new length in units.
int CString::Insert(int index, wchar_t c) {
  s_.insert(ToChar(s_, index), 1, c);
  return GetLength();
}

int CString::Insert(int index, const wchar_t* text) {
  if (text) s_.insert(ToChar(s_, index), text);
  return GetLength();
}

// A negative index clamps to 0. The end is widened and clamped as in Mid, so a huge count deletes
// through the end.
int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0) {
    const std::size_t b = ToChar(s_, index);
    const std::size_t e = ToChar(s_, static_cast<int>(std::min<long long>(0LL + index + count, GetLength())));
    if (e > b) s_.erase(b, e - b);
  }
  return GetLength();
}

CString& CString::TrimLeft() {
  std::size_t i = 0;
  while (i < s_.size() && IsBlank(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  std::size_t n = s_.size();
  while (n > 0 && IsBlank(s_[n - 1])) --n;
  s_.resize(n);
  return *this;
}

// Trimming the right first leaves fewer elements for TrimLeft's erase to shift.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

// Wraps c in a one-element NUL-terminated set so that the set overloads do the work.
CString& CString::TrimLeft(wchar_t c) {
  const wchar_t set[2] = {c, 0};
  return TrimLeft(set);
}

CString& CString::TrimRight(wchar_t c) {
  const wchar_t set[2] = {c, 0};
  return TrimRight(set);
}

CString& CString::Trim(wchar_t c) { return TrimRight(c).TrimLeft(c); }

// A null or empty set trims nothing. When every element is in the set, find_first_not_of yields
// npos and the whole string is erased.
CString& CString::TrimLeft(const wchar_t* chars) {
  if (!chars || !*chars) return *this;
  const std::size_t i = s_.find_first_not_of(chars);
  s_.erase(0, i == std::wstring::npos ? s_.size() : i);
  return *this;
}

CString& CString::TrimRight(const wchar_t* chars) {
  if (!chars || !*chars) return *this;
  const std::size_t i = s_.find_last_not_of(chars);
  s_.resize(i == std::wstring::npos ? 0 : i + 1);
  return *this;
}

CString& CString::Trim(const wchar_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::MakeLower() {
  for (auto& c : s_) c = pw::ToLower(c);
  return *this;
}

CString& CString::MakeUpper() {
  for (auto& c : s_) c = pw::ToUpper(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

int CString::Compare(const wchar_t* other) const { return CompareUnits(s_, other, false); }

int CString::CompareNoCase(const wchar_t* other) const { return CompareUnits(s_, other, true); }

// Pairs with ReleaseBuffer. The pointer is into s_ and stays valid only until s_ next changes. The
// string only grows here, padded with NULs.
wchar_t* CString::GetBuffer(int minLength) {
  // The string's own terminator follows the last element, so the caller may
  // write minLength characters plus a terminator.
  if (minLength > 0 && static_cast<std::size_t>(minLength) > s_.size())
    s_.resize(static_cast<std::size_t>(minLength), L'\0');
  return s_.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
  s_.resize(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
  return s_.data();
}

// With a negative length, the text ends at the first NUL written into the buffer. A non-negative
// length only ever shortens the string, so a length past size() leaves it as it is.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    s_.resize(std::wcslen(s_.c_str()));
  } else if (static_cast<std::size_t>(newLength) < s_.size()) {
    s_.resize(static_cast<std::size_t>(newLength));
  }
}

// Rebuilds one character when a low surrogate follows a high one already at the end: 0xD83D then
// 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 in the last element. A lone surrogate
// stays as its own element.
CString& CString::operator+=(wchar_t c) {
  const auto u = static_cast<char32_t>(c);
  if (u >= 0xDC00 && u <= 0xDFFF && !s_.empty()) {
    const auto h = static_cast<char32_t>(s_.back());
    if (h >= 0xD800 && h <= 0xDBFF) {
      s_.back() = static_cast<wchar_t>(0x10000 + ((h - 0xD800) << 10) + (u - 0xDC00));
      return *this;
    }
  }
  s_ += c;
  return *this;
}

// ---------------------------------------------------------------------------
// CStringList

struct CStringList::Node {
  CString value;
  Node* prev = nullptr;
  Node* next = nullptr;
};

namespace {

// The string is thread_local, so each thread has its own. A reference handed out earlier is
// emptied again by that thread's next call here.
CString& Dummy() {
  // Answer of an accessor given no element; reset each time so a caller
  // writing into it cannot leak text to the next one.
  thread_local CString dummy;
  dummy.Empty();
  return dummy;
}

}  // namespace

// POSITION values are Node pointers; a null POSITION marks the end of a walk.
#define NODE(pos) reinterpret_cast<Node*>(pos)
#define POS(node) reinterpret_cast<POSITION>(node)

POSITION CStringList::AddHead(const CString& s) {
  Node* n = new Node{s, nullptr, head_};
  if (head_)
    head_->prev = n;
  else
    tail_ = n;
  head_ = n;
  ++count_;
  return POS(n);
}

POSITION CStringList::AddTail(const CString& s) {
  Node* n = new Node{s, tail_, nullptr};
  if (tail_)
    tail_->next = n;
  else
    head_ = n;
  tail_ = n;
  ++count_;
  return POS(n);
}

// When other is this list, the count is captured first. Appending grows the list, so walking to
// its end would never finish.
void CStringList::AddTail(const CStringList& other) {
  if (&other == this) {
    const int n = count_;
    Node* p = head_;
    for (int i = 0; i < n && p; ++i, p = p->next) AddTail(p->value);
    return;
  }
  for (Node* p = other.head_; p; p = p->next) AddTail(p->value);
}

POSITION CStringList::GetHeadPosition() const { return POS(head_); }
POSITION CStringList::GetTailPosition() const { return POS(tail_); }

// Returns the value at pos and moves pos to the next node; pos becomes null after the tail. The
// loop while (pos) s = GetNext(pos) visits each element once.
CString& CStringList::GetNext(POSITION& pos) {
  Node* n = NODE(pos);
  if (!n) return Dummy();
  pos = POS(n->next);
  return n->value;
}

// The const overloads reuse the mutable ones through const_cast and never modify the list.
const CString& CStringList::GetNext(POSITION& pos) const { return const_cast<CStringList*>(this)->GetNext(pos); }

CString& CStringList::GetPrev(POSITION& pos) {
  Node* n = NODE(pos);
  if (!n) return Dummy();
  pos = POS(n->prev);
  return n->value;
}

const CString& CStringList::GetPrev(POSITION& pos) const { return const_cast<CStringList*>(this)->GetPrev(pos); }

CString& CStringList::GetAt(POSITION pos) {
  Node* n = NODE(pos);
  return n ? n->value : Dummy();
}

const CString& CStringList::GetAt(POSITION pos) const { return const_cast<CStringList*>(this)->GetAt(pos); }

void CStringList::SetAt(POSITION pos, const CString& s) {
  if (Node* n = NODE(pos)) n->value = s;
}

// The conditional picks either the neighbour's link or head_/tail_ as the lvalue to rewrite, so
// removing the first or last node also moves the list's ends. pos must be a node of this list.
void CStringList::RemoveAt(POSITION pos) {
  Node* n = NODE(pos);
  if (!n) return;
  (n->prev ? n->prev->next : head_) = n->next;
  (n->next ? n->next->prev : tail_) = n->prev;
  delete n;
  --count_;
}

// A null pos inserts at the head, just as InsertAfter falls back to the tail.
POSITION CStringList::InsertBefore(POSITION pos, const CString& s) {
  Node* at = NODE(pos);
  if (!at) return AddHead(s);
  Node* n = new Node{s, at->prev, at};
  (at->prev ? at->prev->next : head_) = n;
  at->prev = n;
  ++count_;
  return POS(n);
}

POSITION CStringList::InsertAfter(POSITION pos, const CString& s) {
  Node* at = NODE(pos);
  if (!at) return AddTail(s);
  Node* n = new Node{s, at, at->next};
  (at->next ? at->next->prev : tail_) = n;
  at->next = n;
  ++count_;
  return POS(n);
}

CString& CStringList::GetHead() { return head_ ? head_->value : Dummy(); }
const CString& CStringList::GetHead() const { return head_ ? head_->value : Dummy(); }
CString& CStringList::GetTail() { return tail_ ? tail_->value : Dummy(); }
const CString& CStringList::GetTail() const { return tail_ ? tail_->value : Dummy(); }

// The value is copied before RemoveAt deletes the node. An empty list gives an empty string.
CString CStringList::RemoveHead() {
  if (!head_) return CString();
  CString v = head_->value;
  RemoveAt(POS(head_));
  return v;
}

CString CStringList::RemoveTail() {
  if (!tail_) return CString();
  CString v = tail_->value;
  RemoveAt(POS(tail_));
  return v;
}

// Resets both ends and the count after freeing, leaving the list reusable.
void CStringList::RemoveAll() {
  for (Node* p = head_; p;) {
    Node* next = p->next;
    delete p;
    p = next;
  }
  head_ = tail_ = nullptr;
  count_ = 0;
}

// Matches by exact equality with no case folding, and a null value searches for an empty string.
// The search begins at the node after startAfter, so repeated calls find later duplicates.
POSITION CStringList::Find(const wchar_t* value, POSITION startAfter) const {
  const std::wstring_view v(value ? value : L"");
  for (Node* p = startAfter ? NODE(startAfter)->next : head_; p; p = p->next)
    if (std::wstring_view(p->value.str()) == v) return POS(p);
  return nullptr;
}

// Follows index links from the head; an index at or past the count ends on null.
POSITION CStringList::FindIndex(int index) const {
  if (index < 0) return nullptr;
  Node* p = head_;
  for (int i = 0; p && i < index; ++i) p = p->next;
  return POS(p);
}
