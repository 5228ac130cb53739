#pragma once
// Property definitions and script values become IFC4 properties (single,
// bounded, enumerated, reference and table values), the IfcValue inside them
// with its unit, and physical quantities. Everything is made in the toolkit's
// current design; a builder that fails returns null after its message, and
// the caller writes nothing for that property. Numbers are written as given:
// the value sources have already converted host lengths, areas and volumes.
//
// The IFC2x3 library builds the same code a second time for its own classes
// (VELMORA_SCRIPT_IFC2X3) with its two entries at the end, hidden there as the
// script values are, so that neither library's copy interposes on the other's.

#include <hsa/port/cstring.h>
#include <velmora/script/MapValue.h>
#include <velmora/script/ScriptApi.h>

#ifdef VELMORA_SCRIPT_IFC2X3
#include <ifc2x3/fwd.h>
namespace property_schema = ifc2x3;
#else
#include <ifc4/fwd.h>
namespace property_schema = ifc4;
#endif

class RoseSelect;

namespace Corvane::IFC {
class CPropDef;
}

// The IFC value type of a host data-group value-type word (exact, with
// case); "IfcText" for an unknown word or none. The map is made on first use.
VELMORA_SCRIPT_API const wchar_t* ValueTypeWord_ToIfcType(const wchar_t* word);

// The property that the definition's property type asks for, named by its
// property name; null when the values give none.
VELMORA_SCRIPT_API property_schema::IfcProperty* IfcExp_CreateProperty(const Corvane::IFC::CPropDef& definition,
                                                                       const CMapValueList& values);

// A length, area or volume quantity of the first value; null for a number
// below 1e-7 and for any other data type.
VELMORA_SCRIPT_API property_schema::IfcPhysicalSimpleQuantity* IfcExp_CreateQuantity(
    const Corvane::IFC::CPropDef& definition, const CMapValueList& values);
// The quantity of a measure type name ("IfcLengthMeasure" or "Q_LENGTH", and
// the same for areas and volumes); null for any other type.
VELMORA_SCRIPT_API property_schema::IfcPhysicalSimpleQuantity* IfcExp_CreatePhysicalQuantity(const wchar_t* name,
                                                                                             const wchar_t* type,
                                                                                             double number);

// A new IfcValue select of the definition's data type (the current table
// column) holding the value; null when the value does not fit.
VELMORA_SCRIPT_API RoseSelect* IfcExp_CreateIfcValue(const Corvane::IFC::CPropDef& definition, const CMapValue& value);
// Puts the value into the select as its member (name with the leading "_"):
// range tests of the positive and normalised measures, integers, reals
// rounded to 11 significant digits, or texts. False after the message that
// says why (none for a value below the precision, which is dropped silently).
VELMORA_SCRIPT_API bool IfcExp_PutSelectValue(RoseSelect* select, const char* member, const CMapValue& value,
                                              const Corvane::IFC::CPropDef& definition);
// A new IfcUnit select of the property's unit: its duration unit, else the
// project's unit of the definition's unit type; null when it has none.
VELMORA_SCRIPT_API RoseSelect* IfcExp_GetPropertyUnit(const Corvane::IFC::CPropDef& definition);
// A date text as the file writes it: ":" becomes "-", a text beginning with
// "-" becomes empty.
VELMORA_SCRIPT_API CString IfcExp_NormalizeDateText(const wchar_t* text);

#ifdef VELMORA_SCRIPT_IFC2X3
struct ListRow;

// What one run of the IFC2x3 builder reports back: the error flag is set
// after message 230 for a property type it cannot build. A caller that has
// shown message 180 for its list of values says so, and the builders of one
// value then take the first without showing it again.
struct IfcExpPropertyBuilder {
  bool error = false;
  bool scalarReported = false;
  CString setName;
  CString propertyName;
};

// The property of the values named by the definition; null when the type
// object already holds an equal property in a set of that name.
VELMORA_SCRIPT_API ifc2x3::IfcProperty* IfcExp_CreateProperty(IfcExpPropertyBuilder& builder, const wchar_t* setName,
                                                              const wchar_t* propertyName,
                                                              const Corvane::IFC::CPropDef& definition,
                                                              const CMapValueList& values, ifc2x3::IfcTypeObject* type);
// The property of one data-group row (name, value text and value-type word);
// null for a row without value.
VELMORA_SCRIPT_API ifc2x3::IfcProperty* IfcExp_CreatePropertyFromRow(IfcExpPropertyBuilder& builder,
                                                                     const wchar_t* setName, ListRow* row,
                                                                     ifc2x3::IfcTypeObject* type);
#endif
