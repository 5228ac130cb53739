#pragma once
// Data groups of elements: catalog instances (catalog type, item) with one GUID and values by
// XPath, kept in the element's "dataGroups" record. "A/B/@c" is attribute c of element A/B, "A/B"
// the text of that element. Lengths, areas and volumes are stored in UOR (UOR², UOR³).
#include <hsa/core/element.h>
#include <hsa/datagroups/catalog.h>
#include <hsa/platform.h>
#include <hsa/port/wstring.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A typed value: formatType 3 integer, 4 double, 19 text (valText not owned).
struct KCValueDescr {
  int formatType = 0;
  union {
    int64_t valLong;
    double valDouble;
    const wchar_t* valText;
  } value{};
};
using valuedescr = KCValueDescr;
inline constexpr int HSA_VALUE_INTEGER = 3;
inline constexpr int HSA_VALUE_DOUBLE = 4;
inline constexpr int HSA_VALUE_TEXT = 19;

class HSA_HOST_API CInstanceData {
 public:
  CInstanceData();
  ~CInstanceData();
  CInstanceData(const CInstanceData&) = delete;
  CInstanceData& operator=(const CInstanceData&) = delete;

  // Whether the element carries data-group instances.
  bool HasDataGroupData(const KCElementDescr* element) const;
  // Reads the element's data groups (HSA_ERROR when it has none; the object is then empty). The real
  // host's flags change nothing here.
  StatusInt UpdateFromDescr(const KCElementDescr* element, bool flag = false);
  StatusInt UpdateFromDescr2(const KCElementDescr* element, bool flag = false, bool flag2 = true);
  // "<InternalDOM><DataGroupInstances guid=..."; owned by this object and rebuilt after the data
  // changes (earlier node handles are then invalid).
  XmlDomP GetInternalDOM();
  // The "DataGroupInstances" element of the document (null when empty).
  XmlDomNodeP LoadDataGroupInstancesNode();

  // The value formatted (lengths, areas, volumes in master units); HSA_ERROR when unset.
  StatusInt GetValueByXPath(const wchar_t* xpath, WString& value) const;
  StatusInt GetRawValueByXPath(const wchar_t* xpath, WString& value) const;

  // Import: one new instance of the catalog type with a new GUID, no values (the flag changes nothing).
  StatusInt Initialize(const wchar_t* catalogType, bool flag = false);
  // Sets the item and copies its catalog values into the instance.
  StatusInt UpdateInstanceDataDefaults(const wchar_t* catalogType, const wchar_t* catalogItem,
                                       const wchar_t* scope = L"USER");
  // Refused (HSA_ERROR, error text set) for an XPath outside the instances' definitions, an
  // unknown format or a text beyond the item's maximum length.
  StatusInt UpdateValueByXPath(const wchar_t* xpath, const KCValueDescr& value);
  bool IsValidItemXPath(const wchar_t* xpath) const;
  // Writes into the element's record (the caller rewrites the element): append adds the
  // instances and values to those it has, attach replaces them.
  StatusInt AppendInternalDOMLinkages(KCElementDescr* element);
  StatusInt AttachInternalDOMLinkages(KCElementDescr* element, bool flag = false);  // the flag changes nothing
  // Removes the element's data groups; HSA_ERROR when it had none (the flag changes nothing).
  StatusInt DeleteLinkages(KCElementDescr* element, bool flag = true);
  const wchar_t* GetLastErrorText() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m;
};

namespace Corvane::Building {

namespace CatalogInstance {

struct CatalogProperty {
  WString path;        // the XPath
  WString value;       // stored text
  WString valueType;   // data-type word of the schema item ("" when the catalog has none)
  WString definition;  // catalog definition (the XPath's first step when the catalog has none)
  XmlSchemaItemP schemaItem = nullptr;
};

class HSA_HOST_API CCatalogInstanceT {
 public:
  const WString& GetCatalogType() const { return m_type; }
  const WString& GetCatalogItem() const { return m_item; }
  const WString& GetGuid() const { return m_guid; }
  // Schema items of the type's definitions that have a value (the element's, else the catalog
  // item's), in definition order, then the element's other values.
  const std::vector<CatalogProperty>& GetProperties() const { return m_properties; }
  // The property of that path (case ignored), null when absent.
  const CatalogProperty* FindCatalogSchemaItem(const wchar_t* path) const;

  WString m_type, m_item, m_guid;
  std::vector<CatalogProperty> m_properties;
};

}  // namespace CatalogInstance

namespace CatalogCollection {

class HSA_HOST_API CCatalogCollection {
 public:
  CCatalogCollection() = default;
  // One catalog item's defaults (no element, no GUID).
  CCatalogCollection(const wchar_t* type, const wchar_t* item, const wchar_t* scope = L"USER");
  // The element's data groups (empty for none).
  explicit CCatalogCollection(const KCElementDescr* element);
  // The element's instances (catalog type, item, GUID) and its GUID, as the collection above
  // gives them, without their properties: for callers that need no value.
  static CCatalogCollection TypesOf(const KCElementDescr* element);
  // The element's instances as TypesOf gives them, read into this collection, whose instances and
  // texts keep their room for the next element; false, leaving the collection as it was, for an
  // element without any.
  bool ReadTypesOf(const KCElementDescr* element);

  const std::vector<CatalogInstance::CCatalogInstanceT>& GetInstances() const { return m_instances; }
  const CatalogInstance::CCatalogInstanceT* FindInstance(const wchar_t* type) const;
  // The data-group GUID; a change stays in memory.
  const WString& GetIdentifier() const { return m_identifier; }
  void SetIdentifier(const wchar_t* identifier) { m_identifier = identifier ? identifier : L""; }

 private:
  std::vector<CatalogInstance::CCatalogInstanceT> m_instances;
  WString m_identifier;
};

}  // namespace CatalogCollection

namespace Elements {

class HSA_HOST_API BuildingEditElemHandle : public Corvane::PlxPlatform::ElementHandle {
 public:
  // Takes the descriptor over.
  BuildingEditElemHandle(KCElementDescr* descr, bool, bool, bool, bool);
  BuildingEditElemHandle(ElementRefBase* ref, PlxModelRef* model);
  BuildingEditElemHandle(uint64_t elementId, PlxModelRef* model);
  virtual ~BuildingEditElemHandle();
  BuildingEditElemHandle(const BuildingEditElemHandle&) = delete;
  BuildingEditElemHandle& operator=(const BuildingEditElemHandle&) = delete;

  // The model the handle answers for (set by SetModel, else the element's).
  PlxModelRef* GetModelRef() const { return m_modelOverride ? m_modelOverride : ElementHandle::GetModelRef(); }
  void SetModel(PlxModelRef* model) { m_modelOverride = model; }
  CatalogCollection::CCatalogCollection& GetCatalogCollection();

 private:
  PlxModelRef* m_modelOverride = nullptr;
  // Made on the first ask, in place: every exported element asks, most only once.
  std::optional<CatalogCollection::CCatalogCollection> m_collection;
};

}  // namespace Elements

namespace Internal {

// Implemented by handlers that refresh an element's data groups before they are read; the
// host's own handlers do not, so the data is read as stored.
class IPropertyInstanceUpdateStrategy {
 public:
  virtual ~IPropertyInstanceUpdateStrategy() = default;
  virtual StatusInt UpdateInstances(const Corvane::PlxPlatform::ElementHandle& element,
                                    CatalogCollection::CCatalogCollection& collection) = 0;
};

}  // namespace Internal

}  // namespace Corvane::Building
