/*
 * Reads and writes the attributes of one toolkit instance by attribute name for the mapping
 * script. A name first passes LookupName, which in the IFC2x3 build strips a leading "?" that
 * silences the report. It is then resolved through AttributeOf, a small recent-answer cache in
 * front of a per-class map. Reads dispatch on the attribute's kind through ReadByKind, over either
 * an instance slot or an aggregate element, and inverse attributes are answered from the instances
 * that refer to the instance. Writes call the toolkit's put and append functions, which return 1
 * on success; any other result is reported through CMessageOut when m_report is set.
 */
#include <velmora/script/EntityAttrAccess.h>

#include <functional>
#include <map>
#include <vector>
#include <string>
#include <string_view>

#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/script/RecentByName.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

// Every text crosses between the script's wide strings and the toolkit's narrow strings in UTF-8.
constexpr unsigned kUtf8 = 65001;

// A null text becomes the empty text, so the codec never receives null.
std::string Encode(const wchar_t* text) { return wcs2ifc_Encode(text ? text : L"", kUtf8); }
WString Decode(const char* text) { return wcs2ifc_Decode(text ? text : "", kUtf8); }

// Gives the empty name when the instance or its class is missing; it is used only in messages.
WString ClassName(const RoseObject* instance) {
  return Decode(instance && instance->Domain() ? instance->Domain()->Name() : "");
}

// The enumeration an attribute (or its aggregate's elements) takes, else null.
const RoseDomain* EnumerationOf(const RoseAttribute* attribute) {
  // For an aggregate attribute the resolved element type counts, so a LIST of an enumeration
  // yields that enumeration.
  const RoseDomain* type = attribute ? attribute->Underlying() : nullptr;
  if (type && type->IsAggregate() && type->ElementType()) type = type->ElementType()->Resolved();
  return type && type->Kind() == RoseKind::Enum ? type : nullptr;
}

// The details of a value an enumeration refused: the value, the enumeration and the schema that
// defines it (a value of one schema's enumeration may be missing from the other's); empty for an
// attribute of another kind.
WString RefusedEnumerator(const wchar_t* value, const RoseAttribute* attribute) {
  const RoseDomain* enumeration = EnumerationOf(attribute);
  if (!enumeration) return {};
  const RoseSchema* schema = enumeration->Schema();
  // The result reads as "<value> is no value of <enum> in schema <schema> (<enumerators>)", and a
  // null value shows as NULL.
  WString details = WString(value ? value : L"NULL") + L" is no value of " + Decode(enumeration->Name()) +
                    L" in schema " + Decode(schema ? schema->Name().c_str() : "") + L" (";
  const std::vector<std::string>& values = enumeration->Enumerators();
  for (size_t i = 0; i < values.size(); ++i) details += (i ? L", " : L"") + Decode(values[i].c_str());
  return details + L")";
}

// The attribute of the class by its name, kept per class and name: the mapping tables and the
// script name the same few attributes for every exported element.
RoseAttribute* AttributeOf(const RoseDomain* domain, const wchar_t* name) {
  // Two levels. The recent cache answers repeated questions without a map search, and the
  // per-class map below it stores misses as null too, so the class's FindAttribute runs once per
  // class and name. The domain must not be null.
  const std::wstring_view key(name ? name : L"");
  static script::RecentByName<RoseDomain, RoseAttribute*> recent;
  if (RoseAttribute* const* kept = recent.Find(domain, key)) return *kept;
  // The transparent std::less<> lets find take the string_view without building a wstring; a
  // wstring key is built only on a miss.
  static std::map<const RoseDomain*, std::map<std::wstring, RoseAttribute*, std::less<>>> attributes;
  std::map<std::wstring, RoseAttribute*, std::less<>>& ofClass = attributes[domain];
  auto found = ofClass.find(key);
  if (found == ofClass.end()) found = ofClass.emplace(key, domain->FindAttribute(Encode(name))).first;
  recent.Keep(domain, key, found->second);
  return found->second;
}

// One optional "-" and digits only; the empty text and a lone "-" are 0.
bool IsIntegerText(const wchar_t* text) {
  // The text must not be null. For example "-12" passes and "1-2" fails; "" and "-" pass and later
  // convert to 0.
  if (*text == L'-') ++text;
  for (; *text; ++text)
    if (*text < L'0' || *text > L'9') return false;
  return true;
}

// An inverse attribute of the class or of one of its supertypes.
const RoseDomain::Inverse* FindInverse(const RoseDomain* domain, const std::string& name) {
  // The search runs from the class up its supertype chain and compares names without case, so a
  // subtype's inverse wins over a supertype's inverse of the same name.
  for (; domain; domain = domain->Supertype())
    for (const RoseDomain::Inverse& inverse : domain->Inverses())
      if (_stricmp(inverse.name.c_str(), name.c_str()) == 0) return &inverse;
  return nullptr;
}

// An attribute of an instance and an element of an aggregate, read alike.
struct AttributeSlot {
  // AttributeSlot and ElementSlot offer the same six readers, so ReadByKind serves both instance
  // attributes and aggregate elements.
  const RoseObject* instance;
  const RoseAttribute* attribute;
  int64_t Integer() const { return instance->GetInteger(attribute); }
  uint8_t Boolean() const { return instance->GetBoolean(attribute); }
  int Enum() const { return instance->GetEnum(attribute); }
  double Real() const { return instance->GetDouble(attribute); }
  const char* String() const { return instance->GetString(attribute); }
  RoseObject* Entity() const { return instance->GetObject(attribute); }
};
struct ElementSlot {
  const RoseAggregate* aggregate;
  std::size_t index;
  int64_t Integer() const { return aggregate->GetInteger(index); }
  uint8_t Boolean() const { return aggregate->GetBoolean(index); }
  int Enum() const { return aggregate->GetEnum(index); }
  double Real() const { return aggregate->GetDouble(index); }
  const char* String() const { return aggregate->GetString(index); }
  RoseObject* Entity() const { return aggregate->GetObject(index); }
};

// The value of a slot by its kind: numbers, texts (undefined when unset) and
// instances; false for a kind a value cannot hold.
template <class Slot>
bool ReadByKind(RoseKind kind, const Slot& slot, CMapValue& out) {
  switch (kind) {
    case RoseKind::Integer:
      // Integers become doubles, because CMapValue keeps numbers as double here.
      out = CMapValue(static_cast<double>(slot.Integer()));
      return true;
    case RoseKind::Boolean:
      out = CMapValue(static_cast<int>(slot.Boolean()));
      return true;
    case RoseKind::Enum:
      out = CMapValue(slot.Enum());
      return true;
    case RoseKind::Real:
      out = CMapValue(slot.Real());
      return true;
    case RoseKind::String:
      // An unset string still counts as read: out keeps whatever the caller set, which is
      // undefined in every caller here.
      if (const char* text = slot.String()) out = CMapValue::FromUtf8(text);
      return true;
    case RoseKind::Entity:
      out = CMapValue(slot.Entity());
      return true;
    default:
      return false;
  }
}

// A BOOLEAN takes the integers 0 and 1 as the toolkit's truth bytes.
template <class Put>
int PutTruth(int n, Put put) {
  // Any other integer, for example 2, returns 0, and callers treat that as a failed put.
  if (n == 0) return put(ROSE_FALSE);
  if (n == 1) return put(ROSE_TRUE);
  return 0;
}

// Puts at the end of an aggregate append; inside it they overwrite.
template <class Append, class Put>
int PutElement(RoseAggregate* aggregate, int index, Append append, Put put) {
  // With a size of 3, index 3 appends and index 1 overwrites; a negative index fails with 0.
  if (index < 0) return 0;
  return static_cast<std::size_t>(index) == aggregate->Size() ? append() : put(static_cast<std::size_t>(index));
}

}  // namespace

bool CEntityAttrAccess::Reports() const { return m_report != 0; }

bool CEntityAttrAccess::HasAttribute(const wchar_t* name) const { return Lookup(name) != nullptr; }

RoseAttribute* CEntityAttrAccess::Lookup(const wchar_t* name) const {
  return m_instance && m_instance->Domain() ? AttributeOf(m_instance->Domain(), name) : nullptr;
}

// The report flag starts from Reports(). Only the IFC2x3 build honours a leading "?", which drops
// the report for that name; the returned pointer skips past the "?".
const wchar_t* CEntityAttrAccess::LookupName(const wchar_t* name, bool& report) const {
  const wchar_t* lookup = name ? name : L"";
  report = Reports();
#ifdef VELMORA_SCRIPT_IFC2X3
  if (*lookup == L'?') {
    ++lookup;
    report = false;
  }
#endif
  return lookup;
}

void CEntityAttrAccess::ReportMissing(const wchar_t* name) const {
  // The message carries the name as the caller gave it, including any "?", together with the class
  // name.
  CMessageOut::Show(OutputMessagePriority::Error, 199, name ? name : L"", ClassName(m_instance).c_str());
}

RoseAttribute* CEntityAttrAccess::FindAttribute(const wchar_t* name) const {
  // LookupName overwrites this initial value, so whether a report appears depends on m_report and
  // the "?" prefix.
  bool report = true;
  RoseAttribute* attribute = Lookup(LookupName(name, report));
  if (!attribute && report) ReportMissing(name);
  return attribute;
}

bool CEntityAttrAccess::GetValue(const wchar_t* name, int index, CMapValue& out) const {
  // Setting out to undefined first means every path that reads nothing leaves it undefined,
  // including out-of-range indexes that still return true.
  out.SetUndefined();
  bool report = true;
  const wchar_t* lookup = LookupName(name, report);
  const RoseAttribute* attribute = Lookup(lookup);
  if (!attribute) {
    // Inverse attributes are no slots of the instance: their values are the
    // instances that refer to it.
    const RoseDomain::Inverse* inverse = m_instance ? FindInverse(m_instance->Domain(), Encode(lookup)) : nullptr;
    if (inverse) return GetInverse(*inverse, index, out);
    if (report) ReportMissing(name);
    return false;
  }
  if (attribute->Kind() == RoseKind::Aggregate) return GetAggregateElement(attribute, index, out);
  // A scalar has only index 0; any other index returns false.
  if (index != 0) return false;
  return GetScalarValue(attribute, out);
}

// A set of inverses reads like an aggregate, a single inverse like a scalar.
bool CEntityAttrAccess::GetInverse(const RoseDomain::Inverse& inverse, int index, CMapValue& out) const {
  // A single inverse accepts only index 0. For a set of inverses, an index past the referring list
  // returns true with out left undefined.
  if (!inverse.aggregate && index != 0) return false;
  // The referring list is rebuilt on each call, so reading n elements one by one searches n times.
  const std::vector<RoseObject*> referring = m_instance->UsedIn(inverse.entity, inverse.attribute);
  if (index >= 0 && static_cast<std::size_t>(index) < referring.size()) out = CMapValue(referring[index]);
  return true;
}

bool CEntityAttrAccess::GetScalarValue(const RoseAttribute* attribute, CMapValue& out) const {
  // An unreadable kind is reported but still returns true, with out left undefined.
  if (!ReadByKind(attribute->Kind(), AttributeSlot{m_instance, attribute}, out))
    ReportUnsupported(attribute->Domain(), attribute);
  return true;
}

bool CEntityAttrAccess::GetAggregateElement(const RoseAttribute* attribute, int index, CMapValue& out) const {
  const RoseAggregate* aggregate = m_instance->GetAggregate(attribute);
  // A missing aggregate or an index outside 0..Size-1 is no failure: the result is true with out
  // undefined.
  if (!aggregate || index < 0 || static_cast<std::size_t>(index) >= aggregate->Size()) return true;
  return GetElementValue(attribute, aggregate, index, out);
}

bool CEntityAttrAccess::GetElementValue(const RoseAttribute* attribute, const RoseAggregate* aggregate, int index,
                                        CMapValue& out) const {
  if (!ReadByKind(aggregate->ElementKind(), ElementSlot{aggregate, static_cast<std::size_t>(index)}, out))
    ReportUnsupported(aggregate->ElementType(), attribute);
  return true;
}

bool CEntityAttrAccess::SetValues(const wchar_t* name, int index, const CMapValueList& values) {
  RoseAttribute* attribute = FindAttribute(name);
  if (!attribute) return false;
  if (attribute->Kind() == RoseKind::Aggregate) return SetAggregate(attribute, index, values);
  return SetScalar(attribute, values);
}

bool CEntityAttrAccess::SetScalar(RoseAttribute* attribute, const CMapValueList& values) {
  // Only the first value is written. With an empty list, integers and reals get 0, strings get "",
  // entities get null and booleans get FALSE.
  if (values.size() > 1)
    CMessageOut::Show(OutputMessagePriority::Warning, 180, Decode(attribute->Name()).c_str(),
                      ClassName(m_instance).c_str());
  const CMapValue* first = values.empty() ? nullptr : &values.front();
  int done = 0;
  switch (attribute->Kind()) {
    case RoseKind::Integer:
      done = m_instance->PutInteger(attribute, first ? first->ToInt() : 0);
      break;
    case RoseKind::Boolean:
      done =
          PutTruth(first ? first->ToInt() : 0, [&](uint8_t truth) { return m_instance->PutBoolean(attribute, truth); });
      break;
    case RoseKind::Enum:
      // An empty list or empty text leaves the enumeration as it is and counts as success.
      if (!first || *first->ToString() == L'\0') return true;
#ifdef VELMORA_SCRIPT_IFC2X3
      // The IFC2x3 build skips the range test, so a numeric text outside the enumerators is
      // written anyway.
      done = SetEnumeration(first->ToString(), attribute, nullptr, 0, true, false);
#else
      done = SetEnumeration(first->ToString(), attribute, nullptr, 0, true, true);
#endif
      break;
    case RoseKind::Real:
      done = m_instance->PutDouble(attribute, first ? first->ToDouble() : 0.0);
      break;
    case RoseKind::String:
      done = m_instance->PutString(attribute, Encode(first ? first->ToString() : L""));
      break;
    case RoseKind::Entity:
      done = m_instance->PutObject(attribute, first ? first->GetEntity() : nullptr);
      break;
    default:
      ReportUnsupported(attribute->Domain(), attribute);
      return true;
  }
  if (done == 1) return true;
  // Only a put result of 1 is success; the report shows the first value's text or NULL.
  ReportFailedValue(first ? first->ToString() : L"NULL", attribute);
  return false;
}

bool CEntityAttrAccess::SetAggregate(RoseAttribute* attribute, int index, const CMapValueList& values) {
  RoseAggregate* aggregate = m_instance->GetAggregate(attribute);
  if (!aggregate) {
    // Only an instance of a design can hold a new aggregate.
    RoseDesign* design = m_instance->Design();
    aggregate = design ? RoseAggregate::Create(attribute->Domain(), design) : nullptr;
    if (!aggregate || !m_instance->PutAggregate(attribute, aggregate)) {
      ReportFailedValue(values.empty() ? L"NULL" : values.front().ToString(), attribute);
      return false;
    }
  }
  // A negative index means appending after the current last element.
  if (index < 0) index = static_cast<int>(aggregate->Size());
  return SetAggregateElements(attribute, aggregate, index, values);
}

bool CEntityAttrAccess::SetAggregateElements(RoseAttribute* attribute, RoseAggregate* aggregate, int index,
                                             const CMapValueList& values) {
  // Values go to consecutive indexes, so index 2 with three values writes elements 2, 3 and 4.
  // Writing stops at the first failure, and elements written before it stay.
  for (const CMapValue& value : values)
    if (!SetAggregateElement(attribute, aggregate, index++, value)) return false;
  return true;
}

bool CEntityAttrAccess::SetAggregateElement(RoseAttribute* attribute, RoseAggregate* aggregate, int index,
                                            const CMapValue& value) {
  int done = 0;
  switch (aggregate->ElementKind()) {
    case RoseKind::Integer: {
      const int n = value.ToInt();
      done = PutElement(
          aggregate, index, [&] { return aggregate->AppendInteger(n); },
          [&](std::size_t i) { return aggregate->PutInteger(i, n); });
      break;
    }
    // No IFC aggregate holds truth values or enumerations, and the toolkit
    // has no put inside one: they can only be appended.
    case RoseKind::Boolean:
      // PutTruth turns the integer into a truth byte; the overwrite branch yields 0, so only an
      // index equal to Size succeeds.
      done = PutTruth(value.ToInt(), [&](uint8_t truth) {
        return PutElement(
            aggregate, index, [&] { return aggregate->AppendBoolean(truth); }, [](std::size_t) { return 0; });
      });
      break;
    case RoseKind::Enum:
#ifdef VELMORA_SCRIPT_IFC2X3
      // The IFC2x3 build appends the value's integer without any name lookup or range test.
      done = PutElement(
          aggregate, index, [&] { return aggregate->AppendEnum(value.ToInt()); }, [](std::size_t) { return 0; });
#else
      done = SetEnumeration(value.ToString(), attribute, aggregate, index, true, true);
#endif
      break;
    case RoseKind::Real: {
      const double x = value.ToDouble();
      done = PutElement(
          aggregate, index, [&] { return aggregate->AppendDouble(x); },
          [&](std::size_t i) { return aggregate->PutDouble(i, x); });
      break;
    }
    case RoseKind::String: {
      const std::string text = Encode(value.ToString());
      done = PutElement(
          aggregate, index, [&] { return aggregate->AppendString(text); },
          [&](std::size_t i) { return aggregate->PutString(i, text); });
      break;
    }
    case RoseKind::Entity: {
      RoseObject* entity = value.GetEntity();
      done = PutElement(
          aggregate, index, [&] { return aggregate->AppendObject(entity); },
          [&](std::size_t i) { return aggregate->PutObject(i, entity); });
      break;
    }
    default:
      ReportUnsupported(aggregate->ElementType(), attribute);
      return true;
  }
  if (done == 1) return true;
  ReportFailedValue(value.ToString(), attribute);
  return false;
}

int CEntityAttrAccess::SetEnumeration(const wchar_t* text, RoseAttribute* attribute, RoseAggregate* aggregate,
                                      int index, bool nullKeyword, bool rangeTest) {
  // For an aggregate the enumeration is the resolved element type; otherwise it is the attribute's
  // underlying type.
  const RoseDomain* enumeration = aggregate ? aggregate->ElementType()->Resolved() : attribute->Underlying();
  int number = ROSE_NULL_ENUM;
  // A null text always writes the null enumerator; the text "NULL" in any case does so only when
  // nullKeyword is set.
  if (!text || (nullKeyword && _wcsicmp(text, L"NULL") == 0)) {
    number = ROSE_NULL_ENUM;
  } else if (IsIntegerText(text)) {
    // Numeric text is taken as the enumerator's position, so "2" selects the third enumerator.
    number = _wtoi(text);
    if (rangeTest && !IsEnumValueInRange(enumeration, number)) return 0;
  } else {
    // Otherwise the text is matched against the enumerator names; a negative index means no match
    // and returns 0.
    number = enumeration->EnumeratorIndex(Encode(text));
    if (number < 0) return 0;
  }
  if (!aggregate) return m_instance->PutEnum(attribute, number);
  return PutElement(
      aggregate, index, [&] { return aggregate->AppendEnum(number); }, [](std::size_t) { return 0; });
}

bool CEntityAttrAccess::IsEnumValueInRange(const RoseDomain* enumeration, int n) {
  // The toolkit numbers enumerators from 0 in schema order.
  const int count = static_cast<int>(enumeration->Enumerators().size());
  // With three enumerators the range is 0..2. With none, lower 1 exceeds upper -1, so no number
  // passes.
  const int lower = count > 0 ? 0 : 1;
  const int upper = count - 1;
  return lower <= n && n <= upper;
}

bool CEntityAttrAccess::SetText(const wchar_t* name, const wchar_t* text) {
  RoseAttribute* attribute = FindAttribute(name);
  if (!attribute) return false;
  const bool enumeration = attribute->Kind() == RoseKind::Enum;
  int done = 0;
  if (enumeration) {
#ifdef VELMORA_SCRIPT_IFC2X3
    // In the IFC2x3 build SetText treats "NULL" as an ordinary enumerator name, not as the null
    // keyword.
    done = SetEnumeration(text, attribute, nullptr, 0, false, true);
#else
    done = SetEnumeration(text, attribute, nullptr, 0, true, true);
#endif
  } else {
    done = m_instance->PutString(attribute, Encode(text));
  }
  if (done == 1) return true;
  if (Reports())
    CMessageOut::Show(OutputMessagePriority::Error, RefusedEnumerator(text, attribute).c_str(),
                      MSG_ATTRIBUTE_NOT_SET_AS, Decode(attribute->Name()).c_str(), ClassName(m_instance).c_str(),
                      enumeration ? L"enumeration" : L"string");
  return false;
}

bool CEntityAttrAccess::SetAttributeText(const wchar_t* text, RoseAttribute* attribute) {
  // This entry takes an attribute already found, reports nothing and writes only string and
  // enumeration attributes; every other kind returns false.
  if (!attribute || !m_instance) return false;
  switch (attribute->Kind()) {
    case RoseKind::String:
      return m_instance->PutString(attribute, Encode(text)) == 1;
    case RoseKind::Enum:
      return SetEnumeration(text, attribute, nullptr, 0, true, true) == 1;
    default:
      return false;
  }
}

bool CEntityAttrAccess::SetInteger(const wchar_t* name, int value) {
  RoseAttribute* attribute = FindAttribute(name);
  if (!attribute) return false;
  if (m_instance->PutInteger(attribute, value) == 1) return true;
  // The failure is shown only when m_report is set.
  if (Reports())
    CMessageOut::Show(OutputMessagePriority::Error, MSG_ATTRIBUTE_NOT_SET_AS, Decode(attribute->Name()).c_str(),
                      ClassName(m_instance).c_str(), L"integer");
  return false;
}

bool CEntityAttrAccess::SetDouble(const wchar_t* name, double value) {
  RoseAttribute* attribute = FindAttribute(name);
  if (!attribute) return false;
  if (m_instance->PutDouble(attribute, value) == 1) return true;
  CMessageOut::Show(OutputMessagePriority::Error, MSG_ATTRIBUTE_NOT_SET_AS, Decode(attribute->Name()).c_str(),
                    ClassName(m_instance).c_str(), L"real");
  return false;
}

void CEntityAttrAccess::ReportUnsupported(const RoseDomain* type, const RoseAttribute* attribute) const {
  // Message 200 names the unreadable type, the attribute and the instance's class.
  CMessageOut::Show(OutputMessagePriority::Error, 200, Decode(type ? type->Name() : "").c_str(),
                    Decode(attribute->Name()).c_str(), ClassName(m_instance).c_str());
}

void CEntityAttrAccess::ReportFailedValue(const wchar_t* value, const RoseAttribute* attribute) const {
  // The report stays silent unless m_report is set, and for an enumeration attribute it adds the
  // enumeration's permitted values.
  if (!Reports()) return;
  CMessageOut::Show(OutputMessagePriority::Error, RefusedEnumerator(value, attribute).c_str(), MSG_SET_VALUE_FAILED,
                    value, Decode(attribute->Name()).c_str(), ClassName(m_instance).c_str());
}
