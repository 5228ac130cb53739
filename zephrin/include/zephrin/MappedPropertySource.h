#pragma once
// Where the value of one mapped IFC property comes from: a DataGroup path
// (a leading "?" makes it optional) or, with the EVALUATE flag, an expression
// of the mapping script; under a condition, with the property's definition and
// the place where the mapping was written down.

#include <hsa/port/cstring.h>
#include <hsa/port/wstring.h>
#include <zephrin/MappingLevel.h>
#include <zephrin/PropDef.h>

namespace Corvane::IFC {

// Sources are owned by the mapping tables; consumers never delete one, hence
// no public destructor. The order of the operations is kept for outside callers.
class CMappedPropertySource {
 public:
  // Empty for a property mapped to "Ifc_Lock_NotMapped".
  virtual const wchar_t* Expression() const = 0;
  // True: the expression is a script expression; false: a DataGroup path.
  virtual bool IsEvaluated() const = 0;
  // Empty when the mapping holds always.
  virtual const wchar_t* Condition() const = 0;
  virtual CMappingLevel Level() const = 0;
  // Set by an edit and not saved yet.
  virtual bool IsModified() const = 0;
  // Where the mapping was written down, for message details; "not saved" for an edit.
  virtual const wchar_t* Origin() const = 0;
  virtual CPropDef& PropDef() = 0;
  // False when a "HasDG" condition names, or an optional path is, a DataGroup
  // path that the catalog type lacks; other conditions are the engines' to test.
  virtual bool IsApplicable(const wchar_t* catalogType) const = 0;
  // The value source in display terms, for a property shown as targetDisplayName.
  virtual WString& GetSourceText(WString& out, const wchar_t* targetDisplayName) const = 0;
  // Either output may be null; the ITEM key is null for a TYPE mapping.
  virtual void GetDataGroupKeys(const wchar_t** type, const wchar_t** item) const = 0;

  // The names the engines know two of the operations by.
  bool IsExpression() const { return IsEvaluated(); }
  const wchar_t* Location() const { return Origin(); }

 protected:
  CMappedPropertySource() = default;
  CMappedPropertySource(const CMappedPropertySource&) = default;
  CMappedPropertySource& operator=(const CMappedPropertySource&) = default;
  ~CMappedPropertySource() = default;
};

class MapPropDef final : public CMappedPropertySource {
 public:
  // The keys point into the location's stored names and must outlive the mapping.
  MapPropDef(CMappingLevel level, const wchar_t* typeKey, const wchar_t* itemKey);
  MapPropDef(const MapPropDef& other);
  MapPropDef& operator=(const MapPropDef& other);
  ~MapPropDef();

  const wchar_t* Expression() const override { return m_expression.c_str(); }
  bool IsEvaluated() const override { return m_evaluate; }
  const wchar_t* Condition() const override { return m_condition; }
  CMappingLevel Level() const override { return m_level; }
  bool IsModified() const override { return m_modified; }
  const wchar_t* Origin() const override { return m_origin; }
  CPropDef& PropDef() override { return m_propDef; }
  bool IsApplicable(const wchar_t* catalogType) const override;
  WString& GetSourceText(WString& out, const wchar_t* targetDisplayName) const override;
  void GetDataGroupKeys(const wchar_t** type, const wchar_t** item) const override;

  // What the mapping-file readers fill in.
  void SetExpression(const wchar_t* expression, bool evaluate);
  void SetCondition(const wchar_t* condition) { m_condition = condition; }
  void SetOrigin(const wchar_t* origin) { m_origin = origin; }
  // A value set by the mapping editor: a DataGroup path, not saved yet.
  void SetEditedValue(const wchar_t* value);

 private:
  bool m_evaluate = false;
  WString m_expression;
  CString m_condition;
  CPropDef m_propDef;
  CString m_origin;
  CMappingLevel m_level;
  const wchar_t* m_typeKey;
  const wchar_t* m_itemKey;
  bool m_modified = false;
};

}  // namespace Corvane::IFC
