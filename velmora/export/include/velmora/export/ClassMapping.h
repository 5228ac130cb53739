#pragma once
// The class decision of one element: the IFC class it becomes (none: it is not
// exported), the class of its type object and its predefined type, with the
// catalog type and item names through which the mapping was found.

#include <memory>

#include <hsa/port/wstring.h>
#include <stepkit/rose.h>

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

class CExpKemEntity;
class CRepresentations;
struct KCElementDescr;
struct vnlabel;

class CClassMapping {
 public:
  CClassMapping() = default;
  // A mapping decided beforehand (the process-wide opening mapping).
  explicit CClassMapping(RoseDomain* ifcClass) : m_ifcClass(ifcClass) {}
  virtual ~CClassMapping() = default;
  CClassMapping(const CClassMapping&) = delete;
  CClassMapping& operator=(const CClassMapping&) = delete;

  // By the catalog names alone: the class of the mapping tables, else
  // IfcBuildingElementProxy. False without a catalog type.
  virtual bool ResolveClass();
  // The part and family names of the element; false (outputs untouched) here.
  virtual bool GetPartNames(WString& part, WString& family);
  // Narrows the decision once the representations are known (`bodyInParts`: the element's body is
  // that of the parts it is written with); nothing here.
  virtual void CheckRepresentations(const CRepresentations& /*representations*/, bool /*bodyInParts*/) {}
  // After CheckRepresentations, with the element's exporter and whether its body is its own (not
  // that of its parts, nor none): see CClassMappingElem.
  virtual void CheckWallClass(CExpKemEntity* /*exporter*/, bool /*ownBody*/) {}

  // Applies one class text "Ifc<Class>[.Ifc<Type>][.<Predefined>]". False when
  // the class is "Ifc_VOID", unknown or excluded by the export's filter; the
  // type class is then left as it was.
  bool SetClassAndType(const wchar_t* classText);
  // The type-object class of an entity class: its name without a trailing
  // "StandardCase", followed by "Type"; null when the schema has none.
  static RoseDomain* ResolveTypeClass(RoseDomain* ifcClass);
  // True without an expected class or when the class is one of its kind;
  // otherwise message 215.
  bool CheckMappedClass(RoseDomain* expected) const;
  // The class is `domain` or a subtype of it.
  bool IsKindOf(const RoseDomain* domain) const;

  // The names point into the element's catalog data, which must outlive the
  // mapping; null when none.
  const wchar_t* CatalogType() const { return m_catalogType; }
  const wchar_t* CatalogItem() const { return m_catalogItem; }
  void SetCatalogNames(const wchar_t* type, const wchar_t* item) {
    m_catalogType = type;
    m_catalogItem = item;
  }
  RoseDomain* IfcClass() const { return m_ifcClass; }
  RoseDomain* TypeClass() const { return m_typeClass; }
  // Empty when the mapping gives none.
  const WString& PredefinedType() const { return m_predefinedType; }

 protected:
  const wchar_t* m_catalogType = nullptr;
  const wchar_t* m_catalogItem = nullptr;
  RoseDomain* m_ifcClass = nullptr;
  RoseDomain* m_typeClass = nullptr;
  WString m_predefinedType;
};

// The class decision of a host element: its catalog instances (an IFC4
// override, else the mapping tables), a host space, its part family and part,
// catalog type or part names that are IFC classes, and the proxy as the last
// resort. Elements of kinds that are never exported get no class.
class CClassMappingElem : public CClassMapping {
 public:
  // The element is not owned; it must outlive the mapping.
  explicit CClassMappingElem(Corvane::Building::Elements::BuildingEditElemHandle* element) : m_element(element) {}

  bool ResolveClass() override;
  // From the element's framework label: the first family and part names.
  // True when `part` is not empty afterwards.
  bool GetPartNames(WString& part, WString& family) override;
  // A proxy without body, in itself or in its parts, is not exported; a standard case without body
  // (other than a wall's) is written as its general class.
  void CheckRepresentations(const CRepresentations& representations, bool bodyInParts) override;
  // A standard wall is written as the import and the IFC2x3 export write it (hostdata/WallClass.h):
  // one whose forms are no layers across an axis (an element of a body of its own), or whose body
  // is not its own, has no layer set usage to write, as the schema asks of it, and is a wall.
  void CheckWallClass(CExpKemEntity* exporter, bool ownBody) override;
  // The element's framework label, read once (the element does not change while mapped); null
  // when it has none. Owned by the mapping.
  const vnlabel* Label();
  // Takes over the element's label read already (null: it has none); Label() answers it.
  void AdoptLabel(vnlabel* label);
  // True when ResolveClass would surely give no class and show nothing, judged without a handle:
  // no framework label, no catalog instance, not a space, and no proxy allowed (most drawing
  // elements). `label` is the element's, null when it has none.
  static bool SurelyUnmapped(const KCElementDescr* descr, const vnlabel* label);

 private:
  struct LabelFree {
    void operator()(vnlabel* label) const;
  };

  bool IsMappable();

  Corvane::Building::Elements::BuildingEditElemHandle* m_element;
  std::unique_ptr<vnlabel, LabelFree> m_label;
  bool m_labelRead = false;
};
