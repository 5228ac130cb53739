// Attribute rules of the export overrides file ("*Class, Attribute, Source"),
// read when the model is made and applied to each entity exported from a host
// element after its attributes were set from the element's rows; and the label
// tokens ("$PartName", ...) that the rules and the row values share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tarquen/EntityTypes.h>

struct VNTarquenModel;
class RoseObject;
class RoseAttribute;
class RoseDomain;
class RoseSchema;

// The part and family names of an element's host label (empty without one, or without an
// element), each read from the element when first asked: most tokens need one of them.
class ElementLabelNames {
 public:
  ElementLabelNames() = default;
  explicit ElementLabelNames(KCElementDescr* element) : m_element(element) {}
  ElementLabelNames(const ElementLabelNames&) = delete;
  ElementLabelNames& operator=(const ElementLabelNames&) = delete;

  const std::wstring& Part() const { return Name(m_part, false); }
  const std::wstring& Family() const { return Name(m_family, true); }

 private:
  const std::wstring& Name(std::optional<std::wstring>& name, bool family) const;

  KCElementDescr* m_element = nullptr;
  mutable std::optional<std::wstring> m_part, m_family;
};

// The value of a label token, names compared without case. The catalog tokens
// ("$DGCatItem", ...) have a value only with a row's catalog type and item;
// false, `out` untouched, for them without one and for any other text.
bool LabelToken_value(std::wstring_view token, const ElementLabelNames& names, const wchar_t* catalogType,
                      const wchar_t* catalogItem, std::wstring& out);

// The label value of a token from the element's label, at most size - 1
// characters; false for the tokens without a value.
bool ResolveElementLabelToken(wchar_t* out, unsigned size, const wchar_t* token, KCElementDescr* element,
                              ListModel* rows);

class EntityAttributeOverrides {
 public:
  enum Kind : uint16_t { kEntityRule = 0, kPropertyValue = 1 };
  struct Record {
    Kind kind = kPropertyValue;
    std::wstring entityClass, attribute, source;
    // The class's type, looked up on first use in the schema of the entities.
    mutable const RoseSchema* schema = nullptr;
    mutable RoseDomain* domain = nullptr;
    // The attribute as the entities of the last class it was applied to have it.
    mutable const RoseDomain* attributeOf = nullptr;
    mutable const RoseAttribute* found = nullptr;
  };

  // Reads the file; none gives no records.
  explicit EntityAttributeOverrides(VNTarquenModel* model);

  // Sets the attributes the rules name on an entity of their class or a
  // subclass, in file order; messages 157 (no value) and 156 (no such
  // attribute, or the value does not fit it).
  void Apply(RoseObject* entity, KCElementDescr* element, ListModel* rows) const;
  // Whether Apply sets the attribute of this entity whatever its element and rows: a text
  // attribute that a rule of its class sets from a label name or a plain text, with no rule
  // before reading it. A value given to it before Apply is then never seen.
  bool AlwaysSets(RoseObject* entity, std::string_view attribute) const;
  // The value of a rule's source: "$token", "*attribute" of the entity,
  // ".property" of the rows, or the text itself; false when it gives none.
  bool ResolveSource(wchar_t out[256], const wchar_t* source, RoseObject* entity, KCElementDescr* element,
                     ListModel* rows) const;

  const std::vector<Record>& Records() const { return m_records; }

 private:
  // Whether the record's rule applies to entities of that class.
  static bool AppliesTo(const Record& record, const RoseDomain* own);

  VNTarquenModel* m_model;
  std::vector<Record> m_records;
  // The answers of AlwaysSets: every element of a class asks the same.
  struct Asked {
    const RoseDomain* domain = nullptr;
    std::string attribute;
    bool sets = false;
  };
  mutable std::vector<Asked> m_asked;
};
