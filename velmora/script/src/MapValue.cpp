#include <velmora/script/MapValue.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cwchar>
#include <string>
#include <string_view>
#include <type_traits>

#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <hsa/port/textutil.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/RecentByName.h>
#include <velmora/script/ScriptEngine.h>

namespace {

constexpr double kZero = 1e-7;

// Texts made again and again (read from the model, data-group values) are kept in this many
// slots, picked by the text's length and ends.
constexpr std::size_t kRecentTexts = 32;
template <class Char>
std::size_t RecentSlot(std::basic_string_view<Char> text) {
  return script::RecentTextPick(text, kRecentTexts);
}

// The GlobalId of an IfcRoot, else null.
const char* GlobalId(const RoseObject* entity) {
  const RoseDomain* domain = entity->Domain();
  if (!domain) return nullptr;
  const RoseDomain* root = RoseDomain::Find(domain->Schema(), "IfcRoot");
  if (!root || !domain->IsSubtypeOf(root)) return nullptr;
  return entity->GetString("GlobalId");
}

}  // namespace

CMapValue::CMapValue(const wchar_t* text) {
  if (!text) return;
  m_kind = CMapValueKind::STRING;
  m_text = Text(text);
}

CMapValue::CMapValue(RoseObject* entity) {
  if (!entity) return;
  m_kind = CMapValueKind::ROSE_PTR;
  m_entity = entity;
}

// Texts read from the model repeat from element to element (the names of sets, relationships
// and storeys): the last few decoded are handed out again, checked byte for byte.
CMapValue CMapValue::FromUtf8(const char* text) {
  CMapValue value;
  if (!text) return value;
  value.m_kind = CMapValueKind::STRING;
  struct Recent {
    std::string bytes;
    Text text;
  };
  static std::array<Recent, kRecentTexts> recent;
  const std::string_view bytes(text);
  Recent& slot = recent[RecentSlot(bytes)];
  if (slot.bytes != bytes) {
    slot.text = DecodedText(text);
    slot.bytes.assign(bytes);
  }
  value.m_text = slot.text;
  return value;
}

CMapValue CMapValue::Concatenated(const CMapValue& first, const CMapValue& second) {
  CMapValue value;
  value.m_kind = CMapValueKind::STRING;
  const wchar_t* text = first.ToString();
  const Text held = first.m_text;  // a number's text stays while the second value (maybe the same) converts
  value.m_text = Text(text, second.ToString());
  return value;
}

CMapValue::Text CMapValue::DecodedText(const char* utf8) {
  const std::string_view bytes(utf8);
  // Names, tags and GlobalIds are mostly ASCII, which decodes to itself: widened in place.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return Text(bytes);
  return Text(wcs2ifc_Decode(utf8, 65001));
}

bool CMapValue::IsEmpty() const { return IsUndefined() || *ToString() == L'\0'; }

double CMapValue::ToDouble() const {
  switch (m_kind) {
    case CMapValueKind::DOUBLE:
      return m_number;
    case CMapValueKind::STRING:
      return std::wcscmp(m_text.c_str(), L"true") == 0 ? 1.0 : _wtof(m_text.c_str());
    default:
      return 0.0;
  }
}

int CMapValue::ToInt() const {
  const double x = ToDouble();
  const double rounded = x > 0 ? x + 0.5 : x - 0.5;
  // Beyond int the conversion would be undefined.
  if (std::isnan(rounded)) return 0;
  if (rounded >= 2147483648.0) return INT_MAX;
  if (rounded <= -2147483649.0) return INT_MIN;
  return static_cast<int>(rounded);
}

bool CMapValue::ToBool() const {
#ifdef VELMORA_SCRIPT_IFC2X3
  // Every kind through its text: a text that is wholly a number is true above 0.0001. A number
  // far from that bound decides without formatting its text ("%g" moves it by less than a
  // hundred-thousandth of itself); conditions test numbers per exported element.
  if (m_kind == CMapValueKind::DOUBLE && std::isfinite(m_number)) {
    if (std::fabs(m_number) > 2e-4) return true;
    if (std::fabs(m_number) < 5e-5) return false;
  }
  const wchar_t* text = ToString();
  if (*text == L'\0') return false;
  wchar_t* end = nullptr;
  const double number = pw::Wcstod(text, &end);
  return *end != L'\0' || std::fabs(number) > 1e-4;
#else
  switch (m_kind) {
    case CMapValueKind::DOUBLE:
      return std::fabs(m_number) > kZero;
    case CMapValueKind::STRING: {
      if (m_text.empty()) return false;
      wchar_t* end = nullptr;
      const double number = pw::Wcstod(m_text.c_str(), &end);
      // A text that is not wholly a number is true.
      if (*end != L'\0') return true;
      return std::fabs(number) > kZero;
    }
    case CMapValueKind::ROSE_PTR:
      return true;
    default:
      return false;
  }
#endif
}

const wchar_t* CMapValue::ToString() const {
  switch (m_kind) {
    case CMapValueKind::DOUBLE:
      m_text = Text(pw::FormatW(L"%g", m_number));
      return m_text.c_str();
    case CMapValueKind::STRING:
      return m_text.c_str();
    case CMapValueKind::ROSE_PTR:
      if (const char* id = GlobalId(m_entity))
        m_text = DecodedText(id);
      else
        m_text = Text();
      return m_text.c_str();
    default:
      return L"";
  }
}

namespace {

constexpr CMapValueKind Common(CMapValueKind a, CMapValueKind b) {
  const CMapValueKind lo = a < b ? a : b;
  const CMapValueKind hi = a < b ? b : a;
  if (lo == CMapValueKind::UNDEF || lo == hi) return hi;
  return CMapValueKind::STRING;  // DOUBLE or STRING with a higher kind
}

}  // namespace

CMapValueKind CMapValue::CommonKind(CMapValueKind a, CMapValueKind b) { return Common(a, b); }

bool CMapValue::Differs(const CMapValue& other) const {
  // Conditions compare per element, most often two texts: read where they are held.
  if (m_kind == CMapValueKind::STRING && other.m_kind == CMapValueKind::STRING)
    return !pw::EqualNoCase(m_text.c_str(), other.m_text.c_str());
  const auto text = [](const CMapValue& v) {
    return v.m_kind == CMapValueKind::STRING ? v.m_text.c_str() : v.ToString();
  };
  switch (Common(m_kind, other.m_kind)) {
    case CMapValueKind::DOUBLE:
      return std::fabs(ToDouble() - other.ToDouble()) > kZero;
    case CMapValueKind::STRING:
      return !pw::EqualNoCase(text(*this), text(other));
    case CMapValueKind::ROSE_PTR:
      return GetEntity() != other.GetEntity();
    default:
      return false;
  }
}

void CMapValue::SetFromTypedText(const wchar_t* text, const wchar_t* valueType) {
  if (!text) text = L"";
  SetTyped(nullptr, text, valueType);
}

void CMapValue::SetFromTypedDouble(double number, const wchar_t* valueType) {
  SetTyped(&number, CString(pw::ShortestText(number)), valueType);
}

// The number, when not given, is read from the text only for the unit types that take it.
void CMapValue::SetTyped(const double* number, const wchar_t* text, const wchar_t* valueType) {
  using namespace std::string_view_literals;
  m_kind = CMapValueKind::UNDEF;
  m_number = 0.0;
  m_entity = nullptr;
  const std::wstring_view type(valueType ? valueType : L"");
  ScriptEngineScales scales;
  if (type == L"bWorkingUnitsType"sv || type == L"bAreaUnitsType"sv || type == L"bVolumeUnitsType"sv) {
    ScriptEngine_GetScales(scales);
    const double factor = type == L"bWorkingUnitsType"sv ? scales.length
                          : type == L"bAreaUnitsType"sv  ? scales.area
                                                         : scales.volume;
    m_kind = CMapValueKind::DOUBLE;
    m_number = (number ? *number : _wtof(text)) * factor;
  } else if (type == L"boolean"sv) {
    m_kind = CMapValueKind::DOUBLE;
    m_number = _wcsicmp(text, L"false") == 0 ? 0.0 : 1.0;
  } else {
    m_kind = CMapValueKind::STRING;
    // Data-group texts repeat from element to element: the last few made are handed out again.
    static std::array<Text, kRecentTexts> recent;
    Text& kept = recent[RecentSlot(std::wstring_view(text))];
    if (std::wcscmp(kept.c_str(), text) != 0) kept = Text(std::wstring_view(text));
    m_text = kept;
  }
}

#ifdef VELMORA_SCRIPT_IFC2X3
bool CMapValue::SetFromDataGroupPath(ListModel* rows, const wchar_t* path, CString* valueType) {
  const wchar_t* text = nullptr;
  const wchar_t* type = nullptr;
  if (!ScriptEngine_GetDataGroupProperty(rows, path, &text, &type)) return false;
  if (valueType) *valueType = type ? type : L"";
  SetFromTypedText(text, type);
  return true;
}
#endif

namespace {

// The lists given back, for the next loans of the thread.
std::vector<std::unique_ptr<CMapValueList>>& ReturnedLists() {
  thread_local std::vector<std::unique_ptr<CMapValueList>> lists;
  return lists;
}

}  // namespace

CMapValueListLoan::CMapValueListLoan() : m_pool(&ReturnedLists()) {
  std::vector<std::unique_ptr<CMapValueList>>& returned = *m_pool;
  if (returned.empty()) {
    m_list = std::make_unique<CMapValueList>();
    return;
  }
  m_list = std::move(returned.back());
  returned.pop_back();
}

CMapValueListLoan::~CMapValueListLoan() {
  // Loans nest only as deep as statements and procedures do; a long list's room is not kept.
  constexpr std::size_t kKeptLists = 32;
  constexpr std::size_t kKeptRoom = 64;
  m_list->clear();
  std::vector<std::unique_ptr<CMapValueList>>& returned = *m_pool;
  if (returned.size() < kKeptLists && m_list->capacity() <= kKeptRoom) returned.push_back(std::move(m_list));
}

bool CMapValueList_AllEmpty(const CMapValueList& list) {
  for (const CMapValue& value : list)
    if (!value.IsEmpty()) return false;
  return true;
}

bool CMapValueList_Differ(const CMapValueList& a, const CMapValueList& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i)
    if (a[i].Differs(b[i])) return true;
  return false;
}

bool CMapValueList_Equal(const CMapValueList& a, const CMapValueList& b) {
  return a.size() == b.size() && !CMapValueList_Differ(a, b);
}

void CMapValueList_First(const CMapValueList& list, CMapValue& out) {
  if (list.empty())
    out.SetUndefined();
  else
    out = list.front();
}
