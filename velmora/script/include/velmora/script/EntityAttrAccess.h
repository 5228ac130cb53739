#pragma once
// Reads and writes an attribute of an IFC instance by a name known only at run
// time (script, units, ports, class writers), converting between script values
// and the attribute's EXPRESS kind and reporting each failure as a numbered
// message. Constructed on the stack for each use; the instance is the design's.
//
// Kinds: INTEGER, BOOLEAN (the toolkit's truth byte) and ENUMERATION (the
// enumerator's number) read as numbers; REAL as a number; STRING as text;
// entity references as instances. Other kinds (LOGICAL, BINARY, SELECT, nested
// aggregates) are reported (200) and count as success. Inverse attributes can
// be read like aggregates (or, for a single inverse, like an entity reference).
//
// The IFC2x3 library's build (VELMORA_SCRIPT_IFC2X3) looks names beginning
// with "?" up quietly and writes enumerations by its own rules.

#include <cstdint>

#include <stepkit/rose.h>
#include <velmora/script/MapValue.h>
#include <velmora/script/ScriptApi.h>

class VELMORA_SCRIPT_API CEntityAttrAccess {
 public:
  // With report 0, messages 199, 198 and 201 are not shown.
  explicit CEntityAttrAccess(RoseObject* instance, uint8_t report = 1) : m_instance(instance), m_report(report) {}

  // The class has an explicit attribute of that name; no message.
  bool HasAttribute(const wchar_t* name) const;
  // The explicit attribute of that name, else null after message 199.
  RoseAttribute* FindAttribute(const wchar_t* name) const;

  // An aggregate element out of range (or no aggregate) gives true and an
  // undefined value; a scalar attribute accepts only index 0.
  bool GetValue(const wchar_t* name, int index, CMapValue& out) const;
  // An aggregate attribute (made when missing) takes the values from index on
  // (-1 appends); a scalar attribute takes the first value.
  bool SetValues(const wchar_t* name, int index, const CMapValueList& values);
  // A STRING or ENUMERATION attribute from text (an enumerator name, an
  // integer in the enumeration's range, or "NULL" to clear it); 198 on failure.
  bool SetText(const wchar_t* name, const wchar_t* text);
  // The same for an attribute already looked up, without messages.
  bool SetAttributeText(const wchar_t* text, RoseAttribute* attribute);
  bool SetInteger(const wchar_t* name, int value);
  bool SetDouble(const wchar_t* name, double value);

 private:
  RoseAttribute* Lookup(const wchar_t* name) const;
  bool Reports() const;
  // The name to look up and whether its absence is reported.
  const wchar_t* LookupName(const wchar_t* name, bool& report) const;
  void ReportMissing(const wchar_t* name) const;
  bool GetInverse(const RoseDomain::Inverse& inverse, int index, CMapValue& out) const;
  bool GetScalarValue(const RoseAttribute* attribute, CMapValue& out) const;
  bool GetAggregateElement(const RoseAttribute* attribute, int index, CMapValue& out) const;
  bool GetElementValue(const RoseAttribute* attribute, const RoseAggregate* aggregate, int index, CMapValue& out) const;
  bool SetScalar(RoseAttribute* attribute, const CMapValueList& values);
  bool SetAggregate(RoseAttribute* attribute, int index, const CMapValueList& values);
  bool SetAggregateElements(RoseAttribute* attribute, RoseAggregate* aggregate, int index, const CMapValueList& values);
  bool SetAggregateElement(RoseAttribute* attribute, RoseAggregate* aggregate, int index, const CMapValue& value);
  // The toolkit's put result (1 done, 0 refused); 0 also for a number out of
  // range or an unknown enumerator.
  int SetEnumeration(const wchar_t* text, RoseAttribute* attribute, RoseAggregate* aggregate, int index,
                     bool nullKeyword, bool rangeTest);
  static bool IsEnumValueInRange(const RoseDomain* enumeration, int n);
  void ReportUnsupported(const RoseDomain* type, const RoseAttribute* attribute) const;
  void ReportFailedValue(const wchar_t* value, const RoseAttribute* attribute) const;

  RoseObject* m_instance;
  uint8_t m_report;
};
