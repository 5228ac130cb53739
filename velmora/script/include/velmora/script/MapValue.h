#pragma once
// The one value type of the mapping script: undefined, a number, a text or an
// IFC instance. Every operator and built-in reaches a value only through the
// conversions and the comparison here, and the export carries property and
// attribute values in it as well.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <hsa/port/cstring.h>
#include <velmora/script/ScriptApi.h>

class RoseObject;
struct ListModel;

// The names are also the words the script's trace printer shows.
enum class CMapValueKind : uint32_t { UNDEF = 0, DOUBLE = 1, STRING = 2, ROSE_PTR = 3 };

class VELMORA_SCRIPT_API CMapValue {
 public:
  CMapValue() = default;
  CMapValue(const CString& text) : m_kind(CMapValueKind::STRING), m_text(text.str()) {}
  CMapValue(const wchar_t* text);  // null: undefined
  CMapValue(int number) : m_kind(CMapValueKind::DOUBLE), m_number(number) {}
  CMapValue(double number) : m_kind(CMapValueKind::DOUBLE), m_number(number) {}
  CMapValue(RoseObject* entity);  // null: undefined
  // A text read from the toolkit in UTF-8 (null: undefined).
  static CMapValue FromUtf8(const char* text);
  // The text of the first value followed by that of the second.
  static CMapValue Concatenated(const CMapValue& first, const CMapValue& second);

  CMapValueKind Kind() const { return m_kind; }
  bool IsUndefined() const { return m_kind == CMapValueKind::UNDEF; }
  // Undefined, or its text is empty (an instance without GlobalId too).
  bool IsEmpty() const;
  // Only the kind changes; what the value held is no longer read.
  void SetUndefined() { m_kind = CMapValueKind::UNDEF; }
  RoseObject* GetEntity() const { return m_kind == CMapValueKind::ROSE_PTR ? m_entity : nullptr; }

  double ToDouble() const;
  // Rounded half away from zero.
  int ToInt() const;
  bool ToBool() const;
  // Valid until the value changes: numbers ("%g") and instances (their
  // GlobalId) keep their text in the value.
  const wchar_t* ToString() const;

  static CMapValueKind CommonKind(CMapValueKind a, CMapValueKind b);
  // Compared under the common kind: numbers within 1e-7, texts without regard
  // to case, instances by identity; two undefined values are equal.
  bool Differs(const CMapValue& other) const;
  // Both are texts in one shared block, and so the same text: a text never changes once made.
  bool SharesTextWith(const CMapValue& other) const {
    return m_kind == CMapValueKind::STRING && other.m_kind == CMapValueKind::STRING && m_text.SameBlock(other.m_text);
  }

  // A value from a data-group value and the name of its value type (compared
  // with case): working, area and volume units are scaled into the file's
  // units, "boolean" gives 0 or 1, any other type keeps the text.
  void SetFromTypedText(const wchar_t* text, const wchar_t* valueType);
  // The same from a number, which keeps every digit.
  void SetFromTypedDouble(double number, const wchar_t* valueType);
#ifdef VELMORA_SCRIPT_IFC2X3
  // The value of the property row at the data-group path, typed by the row's
  // value type (given back when asked); false, the value unchanged, when the
  // rows have no such property.
  bool SetFromDataGroupPath(ListModel* rows, const wchar_t* path, CString* valueType);
  // The same as a door or window style keeps it: lengths, areas and volumes
  // unscaled, rounded to 6 decimals; a row without text gives an undefined
  // value and true. Its body is the IFC2x3 engine's (its rounding).
  bool SetFromPropertyPath(ListModel* rows, const wchar_t* path, CString* valueType);
#endif

 private:
  // Text that never changes once made, shared by the values copied from one
  // another: variables, constants and value lists hand values on per element,
  // and a copy then costs no allocation.
  class Text {
   public:
    Text() = default;
    explicit Text(std::wstring_view text) { Make(text); }
    Text(std::wstring_view first, std::wstring_view second) {
      if (first.empty() && second.empty()) return;
      wchar_t* chars = Room(first.size() + second.size());
      chars = std::copy(first.begin(), first.end(), chars);
      *std::copy(second.begin(), second.end(), chars) = L'\0';
    }
    // Bytes below 0x80 only: each is its own character.
    explicit Text(std::string_view ascii) { Make(ascii); }
    Text(const Text& other) noexcept : m_block(other.m_block) {
      if (m_block) m_block->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Text(Text&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    Text& operator=(const Text& other) noexcept {
      Text(other).Swap(*this);
      return *this;
    }
    Text& operator=(Text&& other) noexcept {
      Text(std::move(other)).Swap(*this);
      return *this;
    }
    ~Text() {
      if (m_block && m_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_block->~Block();
        ::operator delete(m_block);
      }
    }
    const wchar_t* c_str() const { return m_block ? m_block->Chars() : L""; }
    bool empty() const { return !m_block; }
    bool SameBlock(const Text& other) const { return m_block == other.m_block; }

   private:
    // The characters and their terminator follow the block.
    struct Block {
      std::atomic<uint32_t> refs;
      wchar_t* Chars() { return reinterpret_cast<wchar_t*>(this + 1); }
    };
    // A block for the length and a terminator; its characters are the caller's to write.
    wchar_t* Room(std::size_t length) {
      void* room = ::operator new(sizeof(Block) + (length + 1) * sizeof(wchar_t));
      m_block = new (room) Block{{1}};
      return m_block->Chars();
    }
    template <class Char>
    void Make(std::basic_string_view<Char> text) {
      if (text.empty()) return;
      wchar_t* chars = Room(text.size());
      for (const Char c : text) *chars++ = static_cast<wchar_t>(c);
      *chars = L'\0';
    }
    void Swap(Text& other) noexcept { std::swap(m_block, other.m_block); }
    Block* m_block = nullptr;  // null for the empty text
  };

  static Text DecodedText(const char* utf8);
  void SetTyped(const double* number, const wchar_t* text, const wchar_t* valueType);

  CMapValueKind m_kind = CMapValueKind::UNDEF;
  mutable Text m_text;  // the text of a STRING, else the last conversion
  double m_number = 0.0;
  RoseObject* m_entity = nullptr;  // not owned: the toolkit's design holds it
};

using CMapValueList = std::vector<CMapValue>;

// An empty value list lent by the thread's pool, its room kept for the next
// loan: statements and conditions evaluate a few small lists per element.
class VELMORA_SCRIPT_API CMapValueListLoan {
 public:
  CMapValueListLoan();
  ~CMapValueListLoan();
  CMapValueListLoan(const CMapValueListLoan&) = delete;
  CMapValueListLoan& operator=(const CMapValueListLoan&) = delete;

  CMapValueList& operator*() const { return *m_list; }

 private:
  std::unique_ptr<CMapValueList> m_list;
  std::vector<std::unique_ptr<CMapValueList>>* m_pool;  // the thread's, found once per loan
};

// Every value undefined or of empty text; true for an empty list.
VELMORA_SCRIPT_API bool CMapValueList_AllEmpty(const CMapValueList& list);
// True at the first pair that differs over the shorter length; false when
// either list is empty.
VELMORA_SCRIPT_API bool CMapValueList_Differ(const CMapValueList& a, const CMapValueList& b);
// The same number of values, no pair of which differs.
VELMORA_SCRIPT_API bool CMapValueList_Equal(const CMapValueList& a, const CMapValueList& b);
// The first value; for an empty list only the kind of out becomes undefined.
VELMORA_SCRIPT_API void CMapValueList_First(const CMapValueList& list, CMapValue& out);
