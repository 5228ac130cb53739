#pragma once
// The one value type of the mapping script: undefined, a number, a text or an
// IFC instance. Every operator and built-in reaches a value only through the
// conversions and the comparison here, and the export carries property and
// attribute values in it as well.

#include <cstdint>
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
  CMapValue(const CString& text) : m_kind(CMapValueKind::STRING), m_text(text) {}
  CMapValue(const wchar_t* text);  // null: undefined
  CMapValue(int number) : m_kind(CMapValueKind::DOUBLE), m_number(number) {}
  CMapValue(double number) : m_kind(CMapValueKind::DOUBLE), m_number(number) {}
  CMapValue(RoseObject* entity);  // null: undefined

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
  void SetTyped(double number, const wchar_t* text, const wchar_t* valueType);

  CMapValueKind m_kind = CMapValueKind::UNDEF;
  mutable CString m_text;  // the text of a STRING, else the last conversion
  double m_number = 0.0;
  RoseObject* m_entity = nullptr;  // not owned: the toolkit's design holds it
};

using CMapValueList = std::vector<CMapValue>;

// Every value undefined or of empty text; true for an empty list.
VELMORA_SCRIPT_API bool CMapValueList_AllEmpty(const CMapValueList& list);
// True at the first pair that differs over the shorter length; false when
// either list is empty.
VELMORA_SCRIPT_API bool CMapValueList_Differ(const CMapValueList& a, const CMapValueList& b);
// The same number of values, no pair of which differs.
VELMORA_SCRIPT_API bool CMapValueList_Equal(const CMapValueList& a, const CMapValueList& b);
// The first value; for an empty list only the kind of out becomes undefined.
VELMORA_SCRIPT_API void CMapValueList_First(const CMapValueList& list, CMapValue& out);
