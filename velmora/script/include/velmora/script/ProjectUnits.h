#pragma once
// The project units of one export: the length unit follows the host model's
// master unit, further units come from the unit-assignment file (or fixed
// defaults without one). Keeps the factors with which host coordinates become
// file numbers. In read mode it takes the units of a file already read.
//
// The IFC2x3 library's build (VELMORA_SCRIPT_IFC2X3) keeps only the unit set
// and the templates: no scale, length factor or precision; its read mode takes
// only the unit set.

#include <memory>

#include <velmora/script/ScriptApi.h>

class RoseAggregate;
class RoseObject;
class RoseSelect;

namespace Corvane::IFC {
class CScriptParser;
}

class VELMORA_SCRIPT_API CProjectUnits {
 public:
  // Unit kinds of the lookups.
  enum Kind : int { KIND_NONE = 0, KIND_NAMED = 1, KIND_DERIVED = 2, KIND_MONETARY = 3 };

  // Export mode makes the units in the toolkit's current design; read mode
  // takes the current design's unit assignment.
  explicit CProjectUnits(bool exportMode);
  ~CProjectUnits();
  CProjectUnits(const CProjectUnits&) = delete;
  CProjectUnits& operator=(const CProjectUnits&) = delete;

  // Project length units per host unit of resolution.
  double Scale() const { return m_scale; }
  // Metres per project length unit.
  double LengthFactor() const { return m_lengthFactor; }
  // Geometric precision in project length units.
  double Precision() const { return m_precision; }
  // Factors from host areas and volumes to file values.
  double AreaScale() const;
  double VolumeScale() const;
  // The set of IfcUnit selects that becomes the project's unit assignment
  // (null in read mode when the file has none).
  RoseAggregate* UnitSet() const { return m_unitSet; }

  // The IfcUnit select of the set for a unit-type name (an IfcUnitEnum or
  // IfcDerivedUnitEnum value, or MONETARYUNIT); null when the set has none.
  // The select is the set's own: wrap its unit in a new select to put it elsewhere.
  RoseSelect* FindUnitByType(const wchar_t* unitType);
  // One TIMEUNIT "years" for the warranty and service-life properties (the
  // same each time; not in the unit set); null for other names.
  RoseSelect* GetDurationUnit(const wchar_t* propertyName);

  // A new length unit of a host standard unit number, as the length unit of
  // the project is made (not added to the set); metre for an unknown number.
  RoseObject* LengthUnitForHostStandard(int number);

  // The first unit of the set of that kind whose type is the value (any
  // monetary unit for KIND_MONETARY).
  RoseSelect* FindUnit(int kind, int value) const;
  // The kind and enumeration value of a unit-type name; message 229 (with the
  // lexer's position when given) and false for an unknown name.
  bool UnitKindFromText(const wchar_t* text, Corvane::IFC::CScriptParser* lexer, int& kind, int& value);

  // Reads the unit-assignment file into the set; false when there is none.
  bool ReadUnitsFile();

 private:
  struct UnitElement;
  void ExportSetUp();
  void AddLengthAreaVolume();
  void AddDefaultUnits();
  void ReadSetUp();
  // The unit set of the current design's unit assignment; false without design or schema.
  bool ReadUnitSet();

  bool ParseUnitsFile(Corvane::IFC::CScriptParser& lexer);
  bool ReadNamedEntry(Corvane::IFC::CScriptParser& lexer, int unitType);
  bool ReadSIEntry(Corvane::IFC::CScriptParser& lexer, int unitType);
  bool ReadSIConversionEntry(Corvane::IFC::CScriptParser& lexer, int unitType);
  bool ReadDerivedEntry(Corvane::IFC::CScriptParser& lexer, int unitType);
  bool ReadDerivedElement(Corvane::IFC::CScriptParser& lexer, int sign, UnitElement& element);
  bool ReadMonetaryEntry(Corvane::IFC::CScriptParser& lexer);

  // Unit instances in the current design; names and labels are wide texts.
  RoseObject* MakeSIUnit(Corvane::IFC::CScriptParser* lexer, int unitType, const wchar_t* name, const wchar_t* prefix);
  RoseObject* MakeConversionBasedUnit(int unitType, const wchar_t* label, int lengthExponent, RoseObject* siUnit,
                                      const char* valueType, double factor);
  RoseObject* MakeDimensions(int lengthExponent);
  void AddNamedUnit(RoseObject* unit);
  void AddConversionBasedUnit(RoseObject* unit) { AddNamedUnit(unit); }
  void AddDerivedUnit(RoseObject* unit);
  void AddMonetaryUnit(RoseObject* unit);
  RoseSelect* AddUnit(RoseObject* unit);
  RoseSelect* WrapUnit(RoseObject* unit);

  double m_scale = 1.0;
  double m_lengthFactor = 1.0;
  double m_precision = 1e-5;
  RoseAggregate* m_unitSet = nullptr;
  // Instances outside any design that only translate unit-type names into
  // enumeration values.
  std::unique_ptr<RoseObject> m_siTemplate;
  std::unique_ptr<RoseObject> m_derivedTemplate;
  RoseSelect* m_durationUnit = nullptr;
};
